// The exported C entry points. Compiled once per library variant:
//   plain            - forwards to the engine;
//   QXE_SPY          - records every call and can answer with scripted values or throw (qxespy.h);
//   QXE_VERSION_FROM_ENV - reports the engine version named by $QXE_TEST_ENGINE_VERSION.
// Every exported function runs its work inside `guarded`, so no C++ exception reaches a caller.
#include "QxeDialogs.h"
#include "QxeEngine.h"
#include "QxeImpl.h"
#include "QxeText.h"

#ifdef QXE_SPY
#include "qxespy.h"

#include <optional>
#include <stdexcept>
#endif

#include <cxxabi.h>
#include <unwind.h>

#include <cstdlib>
#include <type_traits>

namespace qxe {
namespace {

// What an entry point answers when its work fails with an exception: null for a text or an
// object, QXEFailBadHandle for a number (as for a handle it does not know).
template <class R>
R failureResult()
{
    if constexpr (std::is_pointer_v<R>)
        return nullptr;
    else if constexpr (!std::is_void_v<R>)
        return R(QXEFailBadHandle);
}

// Runs the work of one exported function. An exception (no memory, a failure inside libtidy's
// callers, a throwing callback of the caller) becomes the function's failure result: a C caller
// cannot catch it, and unwinding through its frames is undefined. Thread cancellation is not an
// error and goes on unwinding.
template <class R, class Work>
R guarded(Work&& work)
{
    try {
        return work();
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        return failureResult<R>();
    }
}

// The library carries its own copy of the unwinder (static libgcc, so that a run need not load
// libgcc_s). That copy fills its table of register sizes on its first unwinding; an exception
// raised by another copy (a caller's throwing callback, the cancellation of a thread) whose
// handler is in this library would meet the table empty and abort. Walking one frame at load
// fills it.
_Unwind_Reason_Code stopAtFirstFrame(_Unwind_Context*, void*)
{
    return _URC_END_OF_STACK;
}
[[maybe_unused]] const _Unwind_Reason_Code unwinderReady = _Unwind_Backtrace(stopAtFirstFrame, nullptr);

#ifdef QXE_SPY

struct Script {
    std::string function;
    int32_t id;
    int64_t value;
    std::optional<std::u16string> text;
    int32_t times;
    bool throws = false;
};

struct Spy {
    std::mutex m;
    std::vector<std::string> calls;
    std::vector<Script> scripts;
};

Spy& spy()
{
    static Spy s;
    return s;
}

std::string show(int32_t v) { return std::to_string(v); }
std::string show(int64_t v) { return std::to_string(v); }
std::string show(QXEOwner v) { return std::to_string(v); }
std::string show(const char16_t* s) { return s ? "\"" + toUtf8(s) + "\"" : std::string("null"); }
template <class T>
std::string show(T* p)
{
    return p ? std::string("ptr") : std::string("null");
}

template <class... A>
std::string showArgs(A... a)
{
    std::string out;
    ((out += (out.empty() ? "" : ", ") + show(a)), ...);
    return out;
}

template <class... A>
int32_t firstId(A... a)
{
    int32_t id = QXE_SPY_ANY_ID;
    bool found = false;
    auto take = [&](auto v) {
        if constexpr (std::is_same_v<decltype(v), int32_t>) {
            if (!found) {
                id = v;
                found = true;
            }
        }
    };
    (take(a), ...);
    (void)take;  // unused for entry points without arguments
    return id;
}

std::optional<Script> takeScript(const char* function, int32_t id)
{
    Spy& s = spy();
    std::lock_guard<std::mutex> lock(s.m);
    for (auto it = s.scripts.begin(); it != s.scripts.end(); ++it) {
        if (it->function != function || (it->id != QXE_SPY_ANY_ID && it->id != id))
            continue;
        Script found = *it;
        if (it->times > 0 && --it->times == 0)
            s.scripts.erase(it);
        return found;
    }
    return std::nullopt;
}

template <class R>
R scripted(const Script& s)
{
    if constexpr (std::is_same_v<R, const char16_t*>)
        return s.text ? giveText(*s.text) : nullptr;
    else if constexpr (std::is_same_v<R, void*>)
        return s.text ? makeCookieObject(*s.text) : nullptr;
    else
        return R(s.value);
}

template <class R>
std::string showResult(R r)
{
    if constexpr (std::is_same_v<R, void*>)
        return r ? "object" : "null";
    else
        return show(r);
}

void record(std::string line)
{
    Spy& sp = spy();
    std::lock_guard<std::mutex> lock(sp.m);
    sp.calls.push_back(std::move(line));
}

template <class R, class... P, class... A>
R call(const char* name, R (*fn)(P...), A... a)
{
    const std::string args = showArgs(a...);
    const std::optional<Script> s = takeScript(name, firstId(a...));
    if (s && s->throws) {
        record(std::string(name) + "(" + args + ") -> threw");
        throw std::runtime_error("scripted failure");
    }
    R r = s ? scripted<R>(*s) : fn(a...);
    record(std::string(name) + "(" + args + ") -> " + showResult(r));
    return r;
}

#else

template <class R, class... P, class... A>
inline R call(const char*, R (*fn)(P...), A... a)
{
    return fn(a...);
}

#endif

#ifdef QXE_SPY
// The spy answers scripted tests: it opens no dialog of its own.
__attribute__((constructor)) void spyShowsNoDialogs()
{
    setDialogsOff();
}
#endif

#ifdef QXE_VERSION_FROM_ENV
// Test variant: the version comes from the environment when the library is loaded.
__attribute__((constructor)) void versionFromEnvironment()
{
    if (const char* v = std::getenv("QXE_TEST_ENGINE_VERSION"))
        globals().versionOverride.store(int32_t(std::strtol(v, nullptr, 10)));
}
#endif

}  // namespace
}  // namespace qxe

#define QXE_ARGS(...) __VA_OPT__(, ) __VA_ARGS__
#define QXE_DEFINE_EXPORT(no, name, ret, params, args)                                                   \
    extern "C" QXE_EXPORT ret name params                                                                \
    {                                                                                                    \
        return qxe::guarded<ret>([&] { return qxe::call(#name, &qxe::impl_##name QXE_ARGS args); }); \
    }
QXE_ENTRY_POINTS(QXE_DEFINE_EXPORT)
#undef QXE_DEFINE_EXPORT

#ifdef QXE_SPY

namespace qxe {
namespace {

void addScript(Script script)
{
    if (script.function.empty() || script.times == 0)
        return;
    Spy& s = spy();
    std::lock_guard<std::mutex> lock(s.m);
    s.scripts.push_back(std::move(script));
}

}  // namespace
}  // namespace qxe

extern "C" QXE_EXPORT void QXESpyReset(void)
{
    qxe::guarded<void>([] {
        qxe::Spy& s = qxe::spy();
        {
            std::lock_guard<std::mutex> lock(s.m);
            s.calls.clear();
            s.scripts.clear();
        }
        qxe::handles().clear();
    });
}

extern "C" QXE_EXPORT int64_t QXESpyCallCount(void)
{
    return qxe::guarded<int64_t>([] {
        qxe::Spy& s = qxe::spy();
        std::lock_guard<std::mutex> lock(s.m);
        return int64_t(s.calls.size());
    });
}

extern "C" QXE_EXPORT const char* QXESpyCall(int64_t index)
{
    const char* line = qxe::guarded<const char*>([index]() -> const char* {
        thread_local std::string text;
        qxe::Spy& s = qxe::spy();
        std::lock_guard<std::mutex> lock(s.m);
        text = (index >= 0 && index < int64_t(s.calls.size())) ? s.calls[size_t(index)] : std::string();
        return text.c_str();
    });
    return line ? line : "";
}

extern "C" QXE_EXPORT void QXESpyScriptInteger(const char* function, int32_t id, int64_t value, int32_t times)
{
    qxe::guarded<void>([&] {
        if (function)
            qxe::addScript(qxe::Script{function, id, value, std::nullopt, times});
    });
}

extern "C" QXE_EXPORT void QXESpyScriptText(const char* function, int32_t id, const char16_t* text, int32_t times)
{
    qxe::guarded<void>([&] {
        if (function)
            qxe::addScript(qxe::Script{function, id, 0, text ? std::optional<std::u16string>(text) : std::nullopt,
                                       times});
    });
}

extern "C" QXE_EXPORT void QXESpyScriptThrow(const char* function, int32_t id, int32_t times)
{
    qxe::guarded<void>([&] {
        if (function)
            qxe::addScript(qxe::Script{function, id, 0, std::nullopt, times, true});
    });
}

#endif
