// A thread with room for libtidy's recursion, and an allocator that stops libtidy before the
// stack runs out.
#include "QxeTidyStack.h"

#include "QxeDepthGuard.h"

#include <pthread.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace qxe {

namespace {

// libtidy 5.6 needs up to about 115 bytes of stack per level of nesting to parse, clean and print
// a document, 180 with the accessibility checks (tests/engine/tidy/bench_nesting.cpp measures nested
// lists, tables, block, inline and foreign elements). Elements libtidy adds of its own (rows,
// lists, list items, definition lists) are counted by the scanner; the heaviest random mixes
// measured come to about 350 bytes per level it counts. 512 bytes per level, four times over,
// leave room for what was not measured.
constexpr size_t StackPerLevel = 512;
constexpr size_t StackBase = size_t(1) << 20;
// Below this stack limit no other mapping can lie within the main thread's stack range (the
// kernel keeps at least 128 MB between the stack and the mappings below it).
constexpr size_t LargestPlainStackLimit = size_t(64) << 20;

struct Task {
    const std::function<void()>* work;
    std::exception_ptr error;
};

void* runTask(void* p)
{
    auto* task = static_cast<Task*>(p);
    try {
        (*task->work)();
    } catch (...) {
        task->error = std::current_exception();
    }
    return nullptr;
}

// The main thread's stack from what the kernel handed the process at its start, without reading
// /proc/self/maps (which pthread_getattr_np does for the main thread, costing a small validation
// more than its document): the kernel copies the program's file name (AT_EXECFN) to the very top
// of the stack's mapping, below one null pointer, and the stack may grow down to its limit below
// that top. false when this is not the main thread or the figures do not look like that (an
// unlimited or huge limit, whose low end other mappings may cut short; a top off a page boundary).
bool mainThreadStack(ThreadStack& t)
{
    if (::getpid() != ::gettid())
        return false;
    const auto* name = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
    rlimit limit{};
    if (!name || ::getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur > LargestPlainStackLimit)
        return false;
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const char* top = name + std::strlen(name) + 1 + sizeof(void*);
    const size_t size = static_cast<size_t>(limit.rlim_cur) / page * page;
    const char* here = reinterpret_cast<const char*>(__builtin_frame_address(0));
    if (page == 0 || reinterpret_cast<uintptr_t>(top) % page != 0 || size == 0 ||
        reinterpret_cast<uintptr_t>(top) < size || here >= top || static_cast<size_t>(top - here) >= size)
        return false;
    t.low = top - size;
    t.size = size;
    return true;
}

ThreadStack findThreadStack()
{
    ThreadStack t;
    return mainThreadStack(t) ? t : reportedThreadStack();
}

// The calling thread's stack, found once per thread.
const ThreadStack& threadStack()
{
    thread_local const ThreadStack stack = findThreadStack();
    return stack;
}

// Levels of nesting libtidy may reach below the caller's frame, by tidyStackBytes()'s measure.
int32_t levelsHere()
{
    const ThreadStack& stack = threadStack();
    const char* here = reinterpret_cast<const char*>(__builtin_frame_address(0));
    if (!stack.low || here <= stack.low || static_cast<size_t>(here - stack.low) > stack.size)
        return 0;
    const size_t room = static_cast<size_t>(here - stack.low);
    if (room <= StackBase)
        return 0;
    return static_cast<int32_t>(std::min<size_t>((room - StackBase) / (4 * StackPerLevel), MaxNesting));
}

// Threads kept idle for the next work beside a caller, each waiting for work of its own. They end
// and are joined when this object goes (the engine unloaded, the process ending). A process forked
// from the one that started them has none of them: there nothing is kept, not even locked, and
// what was kept is forgotten.
class KeptThreads {
public:
    static constexpr size_t Most = 8;

    ~KeptThreads()
    {
        if (::getpid() != owner_) {
            for (auto& w : workers_)
                static_cast<void>(w.release());
            return;
        }
        {
            std::lock_guard<std::mutex> hold(lock_);
            stopping_ = true;
            for (auto& w : workers_)
                w->wake.notify_one();
        }
        for (auto& w : workers_)
            w->thread.join();
    }

    bool run(std::function<void()>& work)
    {
        if (::getpid() != owner_)
            return false;
        std::lock_guard<std::mutex> hold(lock_);
        if (stopping_)
            return false;
        if (!idle_.empty()) {
            Worker* w = idle_.back();
            idle_.pop_back();
            w->work = std::move(work);
            w->wake.notify_one();
            return true;
        }
        if (workers_.size() >= Most)
            return false;
        auto made = std::make_unique<Worker>();
        Worker* w = made.get();
        w->work = std::move(work);
        try {
            workers_.reserve(workers_.size() + 1);
            w->thread = std::thread([this, w] { serve(*w); });
        } catch (const std::exception&) {
            work = std::move(w->work);
            return false;
        }
        workers_.push_back(std::move(made));
        return true;
    }

private:
    struct Worker {
        std::condition_variable wake;
        std::function<void()> work;
        std::thread thread;
    };

    void serve(Worker& w)
    {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            w.wake.wait(hold, [&] { return w.work || stopping_; });
            if (!w.work)
                return;
            std::function<void()> work = std::move(w.work);
            w.work = nullptr;
            hold.unlock();
            work();
            work = nullptr;  // what it holds goes before the thread is handed out again
            hold.lock();
            idle_.push_back(&w);
        }
    }

    const pid_t owner_ = ::getpid();
    std::mutex lock_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<Worker*> idle_;
    bool stopping_ = false;
};

}  // namespace

bool runBeside(std::function<void()>& work)
{
    static KeptThreads threads;
    return threads.run(work);
}

ThreadStack reportedThreadStack()
{
    ThreadStack t;
    pthread_attr_t attr;
    void* low = nullptr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstack(&attr, &low, &t.size);
        pthread_attr_destroy(&attr);
    }
    t.low = static_cast<const char*>(low);
    return t;
}

ThreadStack callingThreadStack()
{
    return threadStack();
}

size_t runTidyWork(std::string_view html, const std::function<void()>& work)
{
    // A thread of its own costs more than libtidy's work on most documents: one is started only
    // for markup nested deeper than this thread has room for.
    const int32_t here = levelsHere();
    const size_t beyondHere = here > 0 ? nestingBeyond(html, here) : 0;
    if (beyondHere == std::string_view::npos) {
        work();
        return std::string_view::npos;
    }
    const size_t beyond = here == MaxNesting ? beyondHere : nestingBeyond(html);
    if (beyond != std::string_view::npos)
        return beyond;
    runOnTidyStack(work);
    return std::string_view::npos;
}

size_t tidyStackBytes()
{
    return StackBase + 4 * size_t(MaxNesting) * StackPerLevel;
}

void runOnTidyStack(const std::function<void()>& work)
{
    Task task{&work, nullptr};
    pthread_attr_t attr;
    pthread_t thread;
    bool started = false;
    if (pthread_attr_init(&attr) == 0) {
        started = pthread_attr_setstacksize(&attr, tidyStackBytes()) == 0 &&
                  pthread_create(&thread, &attr, runTask, &task) == 0;
        pthread_attr_destroy(&attr);
    }
    if (started)
        pthread_join(thread, nullptr);
    else
        runTask(&task);
    if (task.error)
        std::rethrow_exception(task.error);
}

TidyStackGuard::TidyStackGuard(size_t documentBytes) : arena_(documentBytes)
{
    base_.vtbl = table();
    // libtidy may use a quarter of what is left below this frame while it parses: cleaning and
    // printing a tree take at most about three times as much per level as parsing it.
    const ThreadStack& stack = threadStack();
    const char* here = reinterpret_cast<const char*>(__builtin_frame_address(0));
    const char* bottom = stack.low;
    if (bottom && here > bottom && size_t(here - bottom) <= stack.size)
        lowest_ = here - size_t(here - bottom) / 4;
}

bool TidyStackGuard::run(void (*steps)(void*), void* context)
{
    // Nothing with a destructor lives between here and libtidy's calls into the allocator.
    if (setjmp(exit_) != 0) {
        running_ = false;
        return false;
    }
    running_ = true;
    steps(context);
    running_ = false;
    return true;
}

TidyStackGuard& TidyStackGuard::of(TidyAllocator* self)
{
    return *reinterpret_cast<TidyStackGuard*>(reinterpret_cast<char*>(self) - offsetof(TidyStackGuard, base_));
}

void TidyStackGuard::checkStack()
{
    const char* here = reinterpret_cast<const char*>(__builtin_frame_address(0));
    if (running_ && lowest_ && here < lowest_)
        abandon();
}

void TidyStackGuard::abandon()
{
    std::longjmp(exit_, 1);
}

void* TidyStackGuard::given(void* p)
{
    if (!p && running_)
        abandon();
    return p;
}

void* TIDY_CALL TidyStackGuard::allocate(TidyAllocator* self, size_t bytes)
{
    TidyStackGuard& g = of(self);
    g.checkStack();
    return g.given(g.arena_.allocate(bytes));
}

void* TIDY_CALL TidyStackGuard::reallocate(TidyAllocator* self, void* block, size_t bytes)
{
    TidyStackGuard& g = of(self);
    g.checkStack();
    return g.given(g.arena_.reallocate(block, bytes));  // on failure the block stays the arena's
}

void TIDY_CALL TidyStackGuard::release(TidyAllocator* self, void* block)
{
    of(self).arena_.release(block);
}

void TIDY_CALL TidyStackGuard::panic(TidyAllocator* self, ctmbstr)
{
    // libtidy found its own tree broken: give the document up rather than go on with it.
    TidyStackGuard& g = of(self);
    if (g.running_)
        g.abandon();
    std::abort();
}

const TidyAllocatorVtbl* TidyStackGuard::table()
{
    static const TidyAllocatorVtbl functions = {allocate, reallocate, release, panic};
    return &functions;
}

}  // namespace qxe
