// Many jobs from 8 threads at once give the results that one thread gives, and libtidy leaves
// the process locale alone.
#include "../../platform/SanitizerBuild.h"
#include "EngineTestSupport.h"

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <thread>

using namespace enginetest;

namespace {

struct Outcome {
    std::vector<Msg> messages;
    int64_t errors = 0, warnings = 0, links = 0, tags = 0;
    std::vector<std::u16string> report;
    bool operator==(const Outcome& o) const
    {
        return messages == o.messages && errors == o.errors && warnings == o.warnings && links == o.links &&
               tags == o.tags && report == o.report;
    }
};

Outcome runOnce(int64_t configuration, const std::string& path, bool inMemory)
{
    Outcome o;
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    QXESetInteger(job, QXEJobIntType, QXEJobTypeValidate);
    if (inMemory) {
        QXESetInteger(job, QXEJobIntSource, QXESourceMemory);
        QXESetStringW(job, QXEJobTextAppendLines, u16(readFile(path)).c_str());
    } else {
        QXESetFlag(job, QXEJobWordOptions, QXEJobOptSourceIsFile, 1);
        QXESetStringW(job, QXEJobTextFile, u16(path).c_str());
    }
    const int64_t results = QXERunJob(0, configuration, job, 0);
    if (results < 0) {
        o.errors = -1;
        return o;
    }
    o.messages = readMessages(results);
    o.errors = QXEGetIntegerEZ(results, QXEResultIntErrors);
    o.warnings = QXEGetIntegerEZ(results, QXEResultIntWarnings);
    o.links = QXEGetInteger2EZ(results, QXEVariableLength, QXEGetInteger4EZW(results, QXEVariableIndex, u"links"));
    o.tags = QXEGetIntegerEZ(results, QXEResultIntTagEntries);
    o.report = readLines(results, QXEResultIntLines, QXEResultLineOutput);
    QXEFreeHandle(results, QXEFreeOne);
    QXEFreeHandle(job, QXEFreeOne);
    return o;
}

}  // namespace

TEST(Threads, EightThreadsGiveTheResultsOfOne)
{
    ConfigFolder folder;
    // libtidy would set the locale from the environment on its first document.
    setenv("LC_ALL", "C.UTF-8", 1);
    BoundEngine engine(engineFileIn(QXE_ENGINE_DIR));
    ASSERT_TRUE(engine.ok());
    const int64_t configuration = QXEGetNewHandle(QXEKindCommandLineConfiguration);
    const std::vector<std::string> files = {
        fixture("tidy-messages/basic.html"), fixture("tidy-messages/xhtml.html"), fixture("tidy-messages/wide.html"),
        fixture("tidy-messages/crlf.html"), fixture("tidy-messages/many-errors.html")};
    std::vector<Outcome> reference;
    for (const auto& f : files)
        reference.push_back(runOnce(configuration, f, false));

    for (size_t i = 0; i < files.size(); ++i) {
        const Outcome memory = runOnce(configuration, files[i], true);
        EXPECT_EQ(memory.messages, reference[i].messages) << files[i];
        EXPECT_EQ(memory.tags, reference[i].tags) << files[i];
        EXPECT_EQ(memory.links, reference[i].links) << files[i];
        EXPECT_EQ(memory.report, reference[i].report) << files[i];
    }
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 40; ++round) {
                const size_t i = size_t(t + round) % files.size();
                const Outcome got = runOnce(configuration, files[i], (round & 1) != 0);
                if (!(got == reference[i])) {
                    ++mismatches;
                    ADD_FAILURE() << files[i] << " errors " << got.errors << "/" << reference[i].errors << " warnings "
                                  << got.warnings << "/" << reference[i].warnings << " messages "
                                  << got.messages.size() << "/" << reference[i].messages.size() << " links " << got.links
                                  << " tags " << got.tags << "/" << reference[i].tags << " report "
                                  << got.report.size() << "\n" << ::testing::PrintToString(got.messages);
                }
                // Texts of this thread are not disturbed by the others.
                const char16_t* name = QXEGetString2W(configuration, QXEConfigModeName, 2);
                std::this_thread::yield();
                if (std::u16string(name) != u"Errors only") {
                    ++mismatches;
                    ADD_FAILURE() << "text changed: " << u8(name);
                }
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(QXEGetNumberOfHandles(), 1) << "every job and result was freed";
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
    unsetenv("LC_ALL");
}

// A thread that has just read a result (the engine remembers the handle it looked up last) must
// see it gone once another thread frees it, one handle or all of them.
// The engine keeps the thread that builds a page's tree for the next page. A process forked from
// one that validated has none of those threads: it validates as its parent did, without waiting
// for a thread that is not there.
TEST(Threads, AProcessForkedAfterValidationsValidatesAsItsParent)
{
    ConfigFolder folder;
    BoundEngine engine(engineFileIn(QXE_ENGINE_DIR));
    ASSERT_TRUE(engine.ok());
    const int64_t configuration = QXEGetNewHandle(QXEKindCommandLineConfiguration);
    const std::string page = fixture("tidy-messages/many-errors.html");
    const Outcome reference = runOnce(configuration, page, false);
    ASSERT_FALSE(reference.messages.empty());
    ASSERT_EQ(runOnce(configuration, page, true), reference);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(60);  // a child waiting for a thread it does not have ends here
        bool same = true;
        for (int round = 0; round < 3; ++round)
            same = same && runOnce(configuration, page, (round & 1) != 0) == reference;
        _exit(same ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's results differ from its parent's";
    // The parent still validates on the threads it kept.
    EXPECT_EQ(runOnce(configuration, page, false), reference);
    QXEFreeHandle(configuration, QXEFreeOne);
}

TEST(Threads, AHandleFreedOnAnotherThreadIsGoneForTheThreadThatReadItLast)
{
    BoundEngine engine(engineFileIn(QXE_ENGINE_DIR));
    ASSERT_TRUE(engine.ok());
    for (const int32_t freeing : {QXEFreeOne, QXEFreeAll}) {
        const int64_t job = QXEGetNewHandle(QXEKindJob);
        QXESetStringW(job, QXEJobTextAppendLines, u"<p><b>x</p><foo>");
        const int64_t results = QXERunJob(0, -1, job, 0);
        ASSERT_GE(results, 0);
        ASSERT_GT(QXEGetIntegerEZ(results, QXEResultIntMessages), 0);
        const int64_t type = QXEGetInteger2EZ(results, QXEMessageType, 1);
        EXPECT_GT(type, 0);
        EXPECT_EQ(QXEGetInteger2EZ(results, QXEMessageType, 1), type) << "read again, as remembered";
        std::thread([&] { QXEFreeHandle(freeing == QXEFreeOne ? results : 0, freeing); }).join();
        EXPECT_EQ(QXEGetInteger2EZ(results, QXEMessageType, 1), QXEFailBadHandle) << "freeing " << freeing;
        EXPECT_EQ(QXEGetString2W(results, QXEMessageText, 1), nullptr);
        QXEFreeHandle(job, QXEFreeOne);
    }
    // Another result read after one that went is its own.
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    QXESetStringW(job, QXEJobTextAppendLines, u"<p>fine</p>");
    const int64_t results = QXERunJob(0, -1, job, 0);
    EXPECT_GE(QXEGetIntegerEZ(results, QXEResultIntMessages), 0);
    EXPECT_EQ(QXEGetInteger2EZ(job, QXEMessageType, 1), QXEFailBadId) << "a job is no result";
    QXEFreeHandle(0, QXEFreeAll);
}

namespace {

// The memory the C library has handed out.
double memoryInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// A document whose results hold over 4,000 messages.
std::u16string manyMessagesDocument()
{
    std::u16string many;
    for (int i = 0; i < 4000; ++i)
        many += u"<p><bogus" + u16(std::to_string(i)) + u">x</p>\n";
    return many;
}

}  // namespace

// The engine keeps the result a thread last read field by field, to spare each read a reference
// count: freeing it, on that thread or another, still gives its memory back.
TEST(Threads, AResultReadFieldByFieldGivesItsMemoryBackWhenFreed)
{
    if (!QmTestRealAllocator) GTEST_SKIP() << "a sanitizer's allocator keeps freed memory aside";
    BoundEngine engine(engineFileIn(QXE_ENGINE_DIR));
    ASSERT_TRUE(engine.ok());
    const std::u16string many = manyMessagesDocument();
    const auto inUse = memoryInUse;
    // Its findings are errors: every one of them is reported.
    const int64_t allErrors = QXEGetNewHandle(QXEKindCommandLineConfiguration);
    ASSERT_EQ(QXESetInteger(allErrors, QXEConfigIntMaxErrors, 1000000), 0);
    // The first run leaves the engine's lasting caches.
    for (const int run : {0, 1, 2}) {
        const bool otherThread = run == 2;
        const int64_t job = QXEGetNewHandle(QXEKindJob);
        QXESetStringW(job, QXEJobTextAppendLines, many.c_str());
        const double before = inUse();
        const int64_t results = QXERunJob(0, allErrors, job, 0);
        ASSERT_GE(results, 0);
        const double held = inUse() - before;
        ASSERT_GT(QXEGetIntegerEZ(results, QXEResultIntMessages), 4000);
        EXPECT_GT(QXEGetInteger2EZ(results, QXEMessageLine, 2), 0);
        const std::u16string expected = QXEGetString2W(results, QXEMessageText, 2);
        const char16_t* text = QXEGetString2W(results, QXEMessageText, 2);
        ASSERT_NE(text, nullptr);
        if (otherThread) {
            std::thread([&] { QXEFreeHandle(results, QXEFreeOne); }).join();
            // A given text stays valid until this thread's next call.
            EXPECT_EQ(std::u16string(text), expected);
            // Gone for this thread, which lets the result go as it looks again.
            EXPECT_EQ(QXEGetInteger2EZ(results, QXEMessageLine, 2), QXEFailBadHandle);
        } else {
            QXEFreeHandle(results, QXEFreeOne);
        }
        if (run > 0) {
            EXPECT_LT(inUse() - before, held / 10) << (otherThread ? "freed on another thread" : "freed here");
        }
        QXEFreeHandle(job, QXEFreeOne);
    }
}

namespace {

// A spell checker that, at its first word, has another thread free a result and notes the memory
// in use just after.
struct FreeDuringJob {
    int64_t results = -1;
    double inUseAfterFree = -1;
};
FreeDuringJob* freeDuringJob = nullptr;

int64_t freeingSpellChecker(const char16_t*, uint32_t)
{
    if (freeDuringJob && freeDuringJob->results >= 0) {
        std::thread([] {
            // Read first, as the table writer does: the reading thread holds the result too.
            QXEGetInteger2EZ(freeDuringJob->results, QXEMessageLine, 2);
            QXEFreeHandle(freeDuringJob->results, QXEFreeOne);
        }).join();
        freeDuringJob->results = -1;
        freeDuringJob->inUseAfterFree = memoryInUse();
    }
    return 1;
}

}  // namespace

// A result comes from the heap of the thread that ran its job. Let go of on another thread while
// that thread runs its next job, it is freed when that job ends, by the thread that made it; let
// go of while the maker runs no job, it is freed at once (the test above).
TEST(Threads, AResultLetGoOfElsewhereDuringItsMakersNextJobIsFreedWhenThatJobEnds)
{
    if (!QmTestRealAllocator) GTEST_SKIP() << "a sanitizer's allocator keeps freed memory aside";
    BoundEngine engine(engineFileIn(QXE_ENGINE_DIR));
    ASSERT_TRUE(engine.ok());
    const int64_t validation = QXEGetNewHandle(QXEKindJob);
    QXESetStringW(validation, QXEJobTextAppendLines, manyMessagesDocument().c_str());
    const int64_t spelling = QXEGetNewHandle(QXEKindJob);
    QXESetInteger(spelling, QXEJobIntType, QXEJobTypeSpelling);
    QXESetStringW(spelling, QXEJobTextAppendLines, u"<p>some words</p>");
    ASSERT_EQ(QXESetPointer(QXECallbackSpellCheck, reinterpret_cast<void*>(&freeingSpellChecker)), 0);
    // The first round leaves the engine's lasting caches.
    for (const int round : {0, 1}) {
        const double before = memoryInUse();
        FreeDuringJob state;
        state.results = QXERunJob(0, -1, validation, 0);
        ASSERT_GE(state.results, 0);
        const double held = memoryInUse() - before;
        freeDuringJob = &state;
        const int64_t spelled = QXERunJob(0, -1, spelling, 0);
        freeDuringJob = nullptr;
        ASSERT_GE(spelled, 0);
        QXEFreeHandle(spelled, QXEFreeOne);
        ASSERT_GE(state.inUseAfterFree, 0) << "the spell checker was called";
        if (round == 0)
            continue;
        EXPECT_GT(state.inUseAfterFree - before, held / 2) << "kept while its maker runs a job";
        EXPECT_LT(memoryInUse() - before, held / 10) << "freed when the job ended";
    }
    QXESetPointer(QXECallbackSpellCheck, nullptr);
    QXEFreeHandle(spelling, QXEFreeOne);
    QXEFreeHandle(validation, QXEFreeOne);
}

TEST(Threads, FreeingEverythingWhileJobsRunGivesEachCallItsOwnAnswerOrTheHandleGone)
{
    BoundEngine engine(engineFileIn(QXE_ENGINE_DIR));
    ASSERT_TRUE(engine.ok());
    const std::u16string page = u"<p><b>x</p><foo>";
    // What a job of the page gives when nothing frees it.
    const int64_t referenceJob = QXEGetNewHandle(QXEKindJob);
    QXESetStringW(referenceJob, QXEJobTextAppendLines, page.c_str());
    const int64_t referenceResults = QXERunJob(0, -1, referenceJob, 0);
    ASSERT_GE(referenceResults, 0);
    const int64_t messages = QXEGetIntegerEZ(referenceResults, QXEResultIntMessages);
    ASSERT_GT(messages, 0);
    const std::u16string firstText = QXEGetString2W(referenceResults, QXEMessageText, 1);
    QXEFreeHandle(0, QXEFreeAll);

    std::atomic<bool> stop{false};
    std::atomic<int> jobsDone{0}, wrongAnswers{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            while (!stop) {
                const int64_t job = QXEGetNewHandle(QXEKindJob);
                QXESetStringW(job, QXEJobTextAppendLines, page.c_str());
                const int64_t results = QXERunJob(0, -1, job, 0);
                // Each answer is the page's own, or says its handle went (freed meanwhile).
                const int64_t count = QXEGetIntegerEZ(results, QXEResultIntMessages);
                const char16_t* text = QXEGetString2W(results, QXEMessageText, 1);
                if ((count != messages && count != QXEFailBadHandle) || (text && std::u16string(text) != firstText))
                    ++wrongAnswers;
                QXEFreeHandle(results, QXEFreeOne);
                QXEFreeHandle(job, QXEFreeOne);
                ++jobsDone;
            }
        });
    }
    // Each freeing of everything comes while the threads run jobs.
    for (int i = 0; i < 50; ++i) {
        const int done = jobsDone.load();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (jobsDone.load() == done && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        QXEFreeHandle(0, QXEFreeAll);
    }
    stop = true;
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrongAnswers.load(), 0);
    EXPECT_GE(jobsDone.load(), 50);
    // The engine works on as before.
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    QXESetStringW(job, QXEJobTextAppendLines, page.c_str());
    const int64_t results = QXERunJob(0, -1, job, 0);
    EXPECT_EQ(QXEGetIntegerEZ(results, QXEResultIntMessages), messages);
    QXEFreeHandle(0, QXEFreeAll);
    EXPECT_EQ(QXEGetNumberOfHandles(), 0);
}
