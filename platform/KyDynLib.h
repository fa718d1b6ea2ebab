// Loading shared libraries at run time. This is the only place that calls dlopen.
//
// KyDynLib loads and unloads libraries by path. KyLazyLib binds a system library when a feature
// first needs it: the programs are not linked with libraries that a run may never use (the secret
// store, cryptography, regular expressions, Unicode data), so the dynamic loader does not load and
// relocate them at every start.
#pragma once

#include <mutex>
#include <string>

class KyDynLib {
public:
    using Handle = void*;

    // Loads a library by path (UTF-8, or UTF-16 below) with all its symbols resolved at once.
    // A name without "/" goes through the system's library search. Null on failure.
    static Handle load(const std::string& path);
    static Handle load(const std::u16string& path);
    // The same for a library that brings all it needs and shares nothing with the program but its
    // C entry points (the engine): its references find its own symbols and its dependencies' before
    // the program's, so the loader searches a few objects per symbol instead of every one loaded.
    static Handle loadSelfContained(const std::u16string& path);
    // Address of an exported symbol, or null when the library has none of that name.
    static void* symbol(Handle module, const char* name);
    // Unloads a library loaded with load(); false for a null handle or a failure.
    static bool unload(Handle module);
    // Text of the last failure of load, symbol or unload on this thread (empty after a success).
    static std::string lastError();
};

// One system library by its file name (soname), loaded on the first symbol asked for and kept for
// the rest of the process. Safe to use from several threads.
class KyLazyLib {
public:
    explicit KyLazyLib(const char* soname) : soname(soname) {}
    KyLazyLib(const KyLazyLib&) = delete;
    KyLazyLib& operator=(const KyLazyLib&) = delete;

    // The address of an exported symbol, or null when the library cannot be loaded or lacks it.
    void* symbol(const char* name);
    // Sets a function pointer to the library's function of that name; false when there is none.
    template <typename Function>
    bool bind(Function*& slot, const char* name)
    {
        slot = reinterpret_cast<Function*>(symbol(name));
        return slot != nullptr;
    }
    // Why the library or a symbol was not found (the loader's reason); empty while all went well.
    std::string error() const;

private:
    const char* soname;
    std::once_flag loaded;
    KyDynLib::Handle handle = nullptr;
    mutable std::mutex guard;
    std::string failure;
};

// A table of function pointers of one lazily bound library, filled on first use by a binder
// (KY_LAZY_BIND for each slot). get() gives the table, or null when the library or one of its
// functions is missing (error() says why). Thread-safe.
template <typename Table>
class KyLazyTable {
public:
    using Binder = bool (*)(KyLazyLib& library, Table& table);
    KyLazyTable(const char* soname, Binder binder) : library(soname), binder(binder) {}
    KyLazyTable(const KyLazyTable&) = delete;
    KyLazyTable& operator=(const KyLazyTable&) = delete;

    const Table* get()
    {
        std::call_once(bound, [this] { complete = binder(library, table); });
        return complete ? &table : nullptr;
    }
    std::string error() const { return library.error(); }

private:
    KyLazyLib library;
    Binder binder;
    std::once_flag bound;
    Table table{};
    bool complete = false;
};

// The name a library exports for a function after the header's renaming macros (ICU's version
// suffix, PCRE2's code unit width): KY_EXPORTED_NAME(unorm2_normalize) is "unorm2_normalize_72".
#define KY_EXPORTED_NAME(function) KY_EXPORTED_NAME_TEXT(function)
#define KY_EXPORTED_NAME_TEXT(function) #function
// Binds a function pointer declared as decltype(&function) to that function of the library.
#define KY_LAZY_BIND(library, slot, function) (library).bind(slot, KY_EXPORTED_NAME(function))
