// Helpers of the nesting tests and benchmark: documents made of a repeated unit, the deepest
// nesting the engine's scanner finds in them, and libtidy run through the engine's stack guard.
#pragma once

#include "QxeDepthGuard.h"
#include "QxeTidyStack.h"

#include <pthread.h>
#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <functional>
#include <string>

namespace nestingtest {

inline const std::string Head = "<!DOCTYPE html>\n<html><head><title>t</title></head><body>\n";
inline const std::string Tail = "\n</body></html>\n";

inline std::string repeated(const std::string& unit, size_t times)
{
    std::string s;
    s.reserve(unit.size() * times);
    for (size_t i = 0; i < times; ++i)
        s += unit;
    return s;
}

// The deepest nesting the scanner finds: the least limit the markup stays within.
inline int32_t deepest(std::string_view html)
{
    int32_t low = 0, high = 1 << 22;
    while (low < high) {
        const int32_t mid = low + (high - low) / 2;
        if (qxe::nestingBeyond(html, mid) == std::string_view::npos)
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

// Runs `work` on a thread with a stack of `bytes`; false when no such thread could be made.
inline bool onSmallStack(size_t bytes, const std::function<void()>& work)
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, bytes);
    pthread_t thread;
    auto body = [](void* p) -> void* {
        (*static_cast<const std::function<void()>*>(p))();
        return nullptr;
    };
    const bool made = pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&work)) == 0;
    if (made) pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    return made;
}

// libtidy parses, cleans and checks html through a stack guard made for a document of
// documentBytes; false when the guard gave the document up. Gives libtidy's report and what the
// guard's arena held while the document was open, when asked. The guard is gone when this returns.
inline bool tidyThroughGuard(const std::string& html, std::string* report, size_t* heldWhileOpen = nullptr,
                             size_t documentBytes = 0)
{
    qxe::TidyStackGuard guard(documentBytes);
    TidyDoc doc = tidyCreateWithAllocator(guard.allocator());
    TidyBuffer errors;
    tidyBufInit(&errors);
    tidySetErrorBuffer(doc, &errors);
    struct Steps {
        TidyDoc doc;
        const std::string& html;
    } steps{doc, html};
    const bool finished = guard.run(
        +[](void* c) {
            auto* st = static_cast<Steps*>(c);
            if (tidyParseString(st->doc, st->html.c_str()) >= 0 && tidyCleanAndRepair(st->doc) >= 0)
                tidyRunDiagnostics(st->doc);
        },
        &steps);
    if (heldWhileOpen) *heldWhileOpen = guard.arena().heldBytes();
    if (report) *report = errors.bp ? std::string(reinterpret_cast<const char*>(errors.bp), errors.size) : "";
    tidyBufFree(&errors);
    if (finished)
        tidyRelease(doc);
    return finished;
}

}  // namespace nestingtest
