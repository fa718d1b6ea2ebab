#include "KyDynLib.h"

#include "KyPath.h"

#include <dlfcn.h>

namespace {

thread_local std::string lastFailure;

void noteResult(bool ok)
{
    // dlerror() also clears the pending error, so it is read exactly once per call.
    const char* e = dlerror();
    lastFailure = ok ? std::string() : std::string(e ? e : "unknown error");
}

}  // namespace

KyDynLib::Handle KyDynLib::load(const std::string& path)
{
    dlerror();
    if (path.empty()) {
        lastFailure = "empty library path";
        return nullptr;
    }
    Handle h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    noteResult(h != nullptr);
    return h;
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
