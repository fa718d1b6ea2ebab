/* Control functions of the spy variant of the validator engine (tests only).
 *
 * The spy library exports the same 60 entry points as the engine. Every call is recorded as one
 * line of text, "Name(arg, arg, ...) -> result", with texts in double quotes ("null" for a null
 * text or pointer, "ptr" for any other pointer). A call for which an answer was scripted returns
 * that answer; every other call is passed on to the real engine inside the library. A call
 * scripted to throw is recorded as "Name(...) -> threw" and throws inside the library, which then
 * answers with the entry point's failure result (qxeapi.h).
 *
 * Scripts are matched by entry-point name and by the call's first 32-bit integer argument (its
 * id, kind, word or operation); QXE_SPY_ANY_ID matches any. `times` counts how many calls the
 * answer is given for; a negative count gives it for every call.
 */
#ifndef QXESPY_H
#define QXESPY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QXE_SPY_ANY_ID INT32_MIN

typedef void (*QXESpyReset_t)(void);                  /* forgets calls and scripts, frees all handles */
typedef int64_t (*QXESpyCallCount_t)(void);
typedef const char* (*QXESpyCall_t)(int64_t index);   /* UTF-8; valid until the next spy call on this thread */
typedef void (*QXESpyScriptInteger_t)(const char* function, int32_t id, int64_t value, int32_t times);
/* A null text scripts a null result. For QXEGetCookies the text becomes the cookie object's text. */
typedef void (*QXESpyScriptText_t)(const char* function, int32_t id, const char16_t* text, int32_t times);
typedef void (*QXESpyScriptThrow_t)(const char* function, int32_t id, int32_t times);

#ifdef __cplusplus
}

#include <string>
#include <type_traits>
#include <vector>

/* The spy's control functions, looked up in a loaded spy library. */
struct QXESpyControl {
    QXESpyReset_t reset = nullptr;
    QXESpyCallCount_t callCount = nullptr;
    QXESpyCall_t call = nullptr;
    QXESpyScriptInteger_t scriptInteger = nullptr;
    QXESpyScriptText_t scriptText = nullptr;
    QXESpyScriptThrow_t scriptThrow = nullptr;

    /* `lookup(name)` returns the address of a symbol of the loaded library (or null). */
    template <class Lookup>
    bool bind(Lookup lookup)
    {
        reset = reinterpret_cast<QXESpyReset_t>(lookup("QXESpyReset"));
        callCount = reinterpret_cast<QXESpyCallCount_t>(lookup("QXESpyCallCount"));
        call = reinterpret_cast<QXESpyCall_t>(lookup("QXESpyCall"));
        scriptInteger = reinterpret_cast<QXESpyScriptInteger_t>(lookup("QXESpyScriptInteger"));
        scriptText = reinterpret_cast<QXESpyScriptText_t>(lookup("QXESpyScriptText"));
        scriptThrow = reinterpret_cast<QXESpyScriptThrow_t>(lookup("QXESpyScriptThrow"));
        return reset && callCount && call && scriptInteger && scriptText && scriptThrow;
    }

    std::vector<std::string> calls() const
    {
        std::vector<std::string> out;
        const int64_t n = callCount();
        for (int64_t i = 0; i < n; ++i)
            out.emplace_back(call(i));
        return out;
    }
};

/* A call as the spy records it, "Name(arg, arg, ...)", without its result: integers (and the
 * engine's names of qxeapi.h) in decimal, texts as given (quoted already, or "null", "job"...). */
inline std::string spyArg(const std::string& text) { return text; }
inline std::string spyArg(const char* text) { return text; }
template <class T>
    requires std::is_integral_v<T> || std::is_enum_v<T>
std::string spyArg(T value)
{
    return std::to_string(static_cast<int64_t>(value));
}
template <class... A>
std::string spyCall(const char* name, const A&... args)
{
    std::string list;
    bool first = true;
    ((list += (first ? "" : ", ") + spyArg(args), first = false), ...);
    return std::string(name) + "(" + list + ")";
}
#endif

#endif /* QXESPY_H */
