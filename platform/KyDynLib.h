// Loading shared libraries at run time. This is the only place that calls dlopen.
#pragma once

#include <string>

class KyDynLib {
public:
    using Handle = void*;

    // Loads a library by path (UTF-8, or UTF-16 below) with all its symbols resolved at once.
    // A name without "/" goes through the system's library search. Null on failure.
    static Handle load(const std::string& path);
    static Handle load(const std::u16string& path);
    // Address of an exported symbol, or null when the library has none of that name.
    static void* symbol(Handle module, const char* name);
    // Unloads a library loaded with load(); false for a null handle or a failure.
    static bool unload(Handle module);
    // Text of the last failure of load, symbol or unload on this thread (empty after a success).
    static std::string lastError();
};
