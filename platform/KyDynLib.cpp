/*
 * Wraps dlopen, dlsym and dlclose so that each call leaves its outcome as text for lastError().
 * KyLazyLib builds on these calls: its first symbol() loads the library, and the first failure is
 * copied into the object, where error() can read it from another thread.
 */
#include "KyDynLib.h"

#include "KyPath.h"

#include <dlfcn.h>

namespace {

// One text per thread, so a failure elsewhere cannot replace the one a caller is about to read.
thread_local std::string lastFailure;

void noteResult(bool ok)
{
    // dlerror() also clears the pending error, so it is read exactly once per call.
    const char* e = dlerror();
    lastFailure = ok ? std::string() : std::string(e ? e : "unknown error");
}

// Sanitizer run-times replace the allocator in the program's scope; a library that looked in its
// own first would bypass them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KY_OWN_SCOPE_FIRST 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define KY_OWN_SCOPE_FIRST 0
#endif
#endif
#ifndef KY_OWN_SCOPE_FIRST
// RTLD_DEEPBIND searches the library's own scope before the global one; the value 0 above simply
// adds no flag.
#define KY_OWN_SCOPE_FIRST RTLD_DEEPBIND
#endif

KyDynLib::Handle openLibrary(const std::string& path, int flags)
{
    // Discards an error left by an earlier dl call, so that noteResult() reports only this one.
    dlerror();
    if (path.empty()) {
        lastFailure = "empty library path";
        return nullptr;
    }
    KyDynLib::Handle h = dlopen(path.c_str(), flags);
    noteResult(h != nullptr);
    return h;
}

}  // namespace

KyDynLib::Handle KyDynLib::load(const std::string& path)
{
    // RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL
    // keeps the library's symbols from resolving references in libraries loaded later.
    return openLibrary(path, RTLD_NOW | RTLD_LOCAL);
}

KyDynLib::Handle KyDynLib::loadSelfContained(const std::u16string& path)
{
    return openLibrary(KyPath::toBytes(path), RTLD_NOW | RTLD_LOCAL | KY_OWN_SCOPE_FIRST);
}

KyDynLib::Handle KyDynLib::load(const std::u16string& path)
{
    return load(KyPath::toBytes(path));
}

void* KyDynLib::symbol(Handle module, const char* name)
{
    if (!module || !name) {
        lastFailure = "no library or no symbol name";
        return nullptr;
    }
    dlerror();
    void* p = dlsym(module, name);
    noteResult(p != nullptr);
    return p;
}

bool KyDynLib::unload(Handle module)
{
    if (!module) {
        lastFailure = "no library";
        return false;
    }
    dlerror();
    const bool ok = dlclose(module) == 0;
    noteResult(ok);
    return ok;
}

std::string KyDynLib::lastError()
{
    return lastFailure;
}

void* KyLazyLib::symbol(const char* name)
{
    // A failed load is not tried again. The handle is written only inside call_once, so it can be
    // read below without the mutex; failure can change later and needs it.
    std::call_once(loaded, [this] {
        handle = KyDynLib::load(std::string(soname));
        if (!handle) {
            std::lock_guard<std::mutex> hold(guard);
            failure = KyDynLib::lastError();
        }
    });
    if (!handle)
        return nullptr;
    void* address = KyDynLib::symbol(handle, name);
    if (!address) {
        std::lock_guard<std::mutex> hold(guard);
        // The first reason is kept; later missing symbols do not overwrite it.
        if (failure.empty())
            failure = KyDynLib::lastError();
    }
    return address;
}

std::string KyLazyLib::error() const
{
    std::lock_guard<std::mutex> hold(guard);
    return failure;
}

#undef KY_OWN_SCOPE_FIRST
