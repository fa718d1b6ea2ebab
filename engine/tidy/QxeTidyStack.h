// libtidy on a stack of its own. libtidy recurses once per level of element nesting while it
// parses, cleans, checks and prints a document:
// - runOnTidyStack() runs the libtidy work on a thread whose stack holds libtidy's deepest
//   recursion for a document nested MaxNesting deep (QxeDepthGuard.h) several times over;
// - TidyStackGuard is the allocator of one libtidy document (its memory in a TidyArena): libtidy
//   allocates a node for every level it descends, and should it ever use more than a quarter of
//   the stack (the markup nests deeper than the scanner counted, or memory runs out), the guard
//   abandons the document: libtidy's work ends there, its memory is freed, and the caller refuses
//   the document instead of crashing. Everything libtidy allocated for the document is freed with
//   the guard: what the caller keeps of it must be copied before.
#pragma once

#include "QxeTidyArena.h"

#include <tidy/tidy.h>

#include <csetjmp>
#include <cstddef>
#include <functional>
#include <string_view>

namespace qxe {

// Runs `work` on a thread with a stack sized for libtidy and waits for it; an exception thrown by
// `work` is thrown again here. When no thread can be started, `work` runs on the calling thread
// (the stack guard still protects it).
void runOnTidyStack(const std::function<void()>& work);

// Runs `work` on a thread beside the caller's and returns at once: on a thread kept idle from
// earlier work when there is one (a thread started and ended for every page costs more than the
// tree of a small page), on a new one that is kept afterwards while fewer than a few are kept.
// false when no kept thread can be had (more work at once, or in a process forked from the one
// that kept them): `work` is then left as it was and has not run. `work` must not throw. The
// kept threads end when the engine is unloaded.
bool runBeside(std::function<void()>& work);

// The calling thread's stack: the lowest address it may grow down to and its size (a null low end
// when it cannot be known). Found once per thread; the main thread's without reading
// /proc/self/maps.
struct ThreadStack {
    const char* low = nullptr;
    size_t size = 0;
};
ThreadStack callingThreadStack();
// The calling thread's stack as the C library reports it (pthread_getattr_np, which reads
// /proc/self/maps on the main thread); callingThreadStack() asks it for other threads.
ThreadStack reportedThreadStack();

// The stack runOnTidyStack gives its thread, in bytes.
size_t tidyStackBytes();

// Runs `work`, libtidy on the markup `html`, where its recursion has room: on the calling thread
// when that thread's stack holds html's nesting by the measure tidyStackBytes() uses (ordinary
// documents; the markup is read once to know), otherwise through runOnTidyStack(). Returns npos
// when work ran; when html nests deeper than MaxNesting, work does not run and the result is
// where it does (nestingBeyond()).
size_t runTidyWork(std::string_view html, const std::function<void()>& work);

class TidyStackGuard {
public:
    // Guards the calling thread's stack; the arena is made for a document of documentBytes.
    explicit TidyStackGuard(size_t documentBytes = 0);
    ~TidyStackGuard() = default;  // the arena frees whatever the document still held
    TidyStackGuard(const TidyStackGuard&) = delete;
    TidyStackGuard& operator=(const TidyStackGuard&) = delete;

    // For tidyCreateWithAllocator().
    TidyAllocator* allocator() { return &base_; }
    const TidyArena& arena() const { return arena_; }

    // Runs `steps` (libtidy calls on a document made with allocator()); false when the guard
    // abandoned the document: it must then be neither used nor released.
    bool run(void (*steps)(void* context), void* context);

private:
    static void* TIDY_CALL allocate(TidyAllocator* self, size_t bytes);
    static void* TIDY_CALL reallocate(TidyAllocator* self, void* block, size_t bytes);
    static void TIDY_CALL release(TidyAllocator* self, void* block);
    static void TIDY_CALL panic(TidyAllocator* self, ctmbstr message);
    static TidyStackGuard& of(TidyAllocator* self);
    static const TidyAllocatorVtbl* table();
    void checkStack();
    void* given(void* p);  // no block gives the document up
    [[noreturn]] void abandon();

    TidyAllocator base_;        // first member: libtidy hands its address back
    TidyArena arena_;
    const char* lowest_ = nullptr;
    bool running_ = false;
    std::jmp_buf exit_;
};

}  // namespace qxe
