// Many jobs from 8 threads at once give the results that one thread gives, and libtidy leaves
// the process locale alone.
#include "EngineTestSupport.h"

#include <atomic>
#include <clocale>
#include <thread>

using namespace enginetest;

namespace {

// Everything by which two runs are compared. A failed run is marked by errors = -1 and keeps its
// other fields empty or zero.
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

// Runs one job on the file, either by handing the engine its path or by reading it here and
// passing the text. The job belongs to this call alone, while the configuration is shared by all
// callers.
Outcome runOnce(int64_t configuration, const std::string& path, bool inMemory)
{
    Outcome o;
    const int64_t job = QXEGetNewHandle(2);
    QXESetInteger(job, 5001, 6);
    if (inMemory) {
        QXESetInteger(job, 5000, 2);
        QXESetStringW(job, 8002, u16(readFile(path)).c_str());
    } else {
        QXESetFlag(job, 2000, 16, 1);
        QXESetStringW(job, 8000, u16(path).c_str());
    }
    const int64_t results = QXERunJob(0, configuration, job, 0);
    if (results < 0) {
        o.errors = -1;
        return o;
    }
    o.messages = readMessages(results);
    o.errors = QXEGetIntegerEZ(results, 6000);
    o.warnings = QXEGetIntegerEZ(results, 6001);
    // The inner call turns the name "links" into the index at which the outer call reads the
    // number.
    o.links = QXEGetInteger2EZ(results, 15008, QXEGetInteger4EZW(results, 23000, u"links"));
    o.tags = QXEGetIntegerEZ(results, 6006);
    o.report = readLines(results, 6002, 12000);
    // Freed only after every value has been copied into o, which holds nothing of the engine's.
    QXEFreeHandle(results, 0);
    QXEFreeHandle(job, 0);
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
    const int64_t configuration = QXEGetNewHandle(9);
    const std::vector<std::string> files = {
        fixture("tidy-messages/basic.html"), fixture("tidy-messages/xhtml.html"), fixture("tidy-messages/wide.html"),
        fixture("tidy-messages/crlf.html"), fixture("tidy-messages/many-errors.html")};
    // The reference is made on this thread alone, before any other starts.
    std::vector<Outcome> reference;
    for (const auto& f : files)
        reference.push_back(runOnce(configuration, f, false));

    // Text passed in memory must give what the file gave, since the threads below compare both
    // kinds with the one reference. Fields are compared singly so that a failure shows which one
    // differs.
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
        // t is copied because the loop goes on changing it while the thread runs. The rest is
        // captured by reference and stays alive until the joins below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 40; ++round) {
                // The thread number shifts the start, so threads work on different files at the
                // same moment: t = 3 in round 4 gives 7 % 5 = 2, wide.html. Odd rounds run from
                // memory, and as 5 files and 2 modes share no factor, ten rounds cover all ten
                // pairs.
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
                const char16_t* name = QXEGetString2W(configuration, 11000, 2);
                // The pointer is held while other threads get a chance to ask for the same kind of
                // text. A buffer shared between threads could be overwritten here.
                std::this_thread::yield();
                if (std::u16string(name) != u"Errors only") {
                    ++mismatches;
                    ADD_FAILURE() << "text changed: " << u8(name);
                }
            }
        });
    }
    // All threads must have ended before the counts are read and before the engine and the
    // captured locals go.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(mismatches.load(), 0);
    // The one handle left is the configuration.
    EXPECT_EQ(QXEGetNumberOfHandles(), 1) << "every job and result was freed";
    // A null second argument only asks for the locale. A program starts in "C", so a setlocale
    // from the environment during the runs would show up here as C.UTF-8 where that locale exists.
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
    unsetenv("LC_ALL");
}

// Jobs and results can vanish between any two calls of a worker, so the return values are not
// checked; the engine only has to survive stale handles.
TEST(Threads, FreeingEverythingWhileJobsRunDoesNotCrash)
{
    BoundEngine engine(engineFileIn(QXE_ENGINE_DIR));
    ASSERT_TRUE(engine.ok());
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            while (!stop) {
                const int64_t job = QXEGetNewHandle(2);
                QXESetStringW(job, 8002, u"<p><b>x</p><foo>");
                const int64_t results = QXERunJob(0, -1, job, 0);
                QXEGetIntegerEZ(results, 6003);
                QXEGetString2W(results, 12001, 1);
                QXEFreeHandle(results, 0);
                QXEFreeHandle(job, 0);
            }
        });
    }
    for (int i = 0; i < 50; ++i) {
        // Frees the handles of all threads at once, not one that this thread made.
        QXEFreeHandle(0, 1);
        std::this_thread::yield();
    }
    // Must come before the joins, as the workers loop until they see it.
    stop = true;
    for (auto& th : threads)
        th.join();
    // Getting here without a crash or a hang is the result.
    SUCCEED();
}
