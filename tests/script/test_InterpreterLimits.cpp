// The limits that keep an untrusted script from holding its thread or crashing the editor: the
// host's stop request, the depth of nested calls and expressions, the step limit, and statements
// that would otherwise run for ever or allocate without bound.
#include <atomic>
#include <chrono>
#include <thread>

#include "KyErrorNumbers.h"
#include "ScriptTestSupport.h"

using namespace scripttest;

namespace {

// The loop forms differ in what a pass does: nothing, an assignment, a call of a function value, a
// call of a named function. A stop check placed in just one of these paths would leave the others
// running.
TEST(InterpreterLimits, AnEndlessLoopEndsSoonAfterTheStopRequest)
{
    for (const char* loop : {"while (1) { }", "do { $i = 1; } while (1);", "for ($i = 0; 1; $i++) { }",
                             "$v = function() { $x = 1; }; while (1) { $v(); }", "while (1) { pass(); }"}) {
        InterpreterW interpreter;
        TempDir dir;
        ASSERT_FALSE(loadScript(interpreter, dir, std::string("function spin() { ") + loop + " } function pass() { }")
                         .hasError());
        // The interpreter is handed the address of this flag, so the flag has to stay alive until
        // the worker is joined.
        std::atomic<bool> stop{false};
        interpreter.setStopRequest(&stop);
        ErrorStore2 err;
        std::atomic<bool> done{false};
        std::chrono::steady_clock::time_point ended;
        // The worker writes ended before done, and the main thread reads ended after the join, so
        // a plain time_point needs no lock.
        std::thread worker([&] {
            call(interpreter, err, u"spin");
            ended = std::chrono::steady_clock::now();
            done = true;
        });
        // The pause lets the worker get into the loop. A script that failed at once would have set
        // done by now and would not pass for a stopped one.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(done) << loop;
        // Taken before the flag is raised: a loop that ended because of the stop has to end at or
        // after this moment on the same steady clock.
        const auto requested = std::chrono::steady_clock::now();
        stop = true;
        worker.join();
        // The loop never ends by itself: that the worker ended at all is the stop's doing.
        EXPECT_GE(ended, requested) << loop;
        EXPECT_EQ(err.number, KyErr::ScriptStopped) << loop;
        ASSERT_TRUE(err.text);
        EXPECT_NE(KyWide::toUtf8(err.text->c_str()).find("script stopped by request"), std::string::npos);
    }
}

TEST(InterpreterLimits, ALongSumIsEvaluatedWithoutRecursionPerOperator)
{
    std::string sum = "function total() { $sum = 1";
    // The loop adds 99999 operators to the first 1, which gives the 100000 checked below. One
    // nested call for each operator would go just as deep on the thread's stack.
    for (int i = 1; i < 100000; ++i) sum += " + 1";
    sum += "; }";
    InterpreterW interpreter;
    TempDir dir;
    ASSERT_FALSE(loadScript(interpreter, dir, sum).hasError());
    ErrorStore2 err;
    call(interpreter, err, u"total");
    EXPECT_FALSE(err.hasError());
    EXPECT_EQ(global(interpreter, u"sum"), "100000");
}

TEST(InterpreterLimits, DeepNestingIsARecordedError)
{
    struct Case {
        std::string body;
        // Zero stands for a run that must succeed.
        int number;
    };
    const auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    // The rows nest parentheses, blocks, conditions and calls separately, since each has its own
    // way to go deeper. In the last row every parenthesis follows an operator, and $x is assigned
    // first so that reading it is no error of its own.
    const Case cases[] = {
        {"$x = " + repeat("(", 100000) + "1" + repeat(")", 100000) + ";", KyErr::ScriptNestingTooDeep},
        {"$x = " + repeat("- ", 100000) + "1;", 0},   // unary operators wait on the operator stack
        {repeat("{ ", 100000) + repeat("} ", 100000), KyErr::ScriptNestingTooDeep},
        {repeat("if (1) ", 100000) + "$x = 1;", KyErr::ScriptNestingTooDeep},
        {"recurse();", KyErr::ScriptCallsTooDeep},
        {"$x = 1; $x = $x" + repeat(" + ($x", 5000) + repeat(")", 5000) + ";", KyErr::ScriptNestingTooDeep},
    };
    for (const Case& c : cases) {
        InterpreterW interpreter;
        TempDir dir;
        ASSERT_FALSE(loadScript(interpreter, dir, "function f() { " + c.body + " } function recurse() { recurse(); }")
                         .hasError());
        ErrorStore2 err;
        call(interpreter, err, u"f");
        // A body can be hundreds of thousands of characters long, so a failure shows its first 40.
        EXPECT_EQ(err.number, c.number) << c.body.substr(0, 40);
    }
}

TEST(InterpreterLimits, CallsNestUpToTheLimitAndNoFurther)
{
    InterpreterW interpreter;
    TempDir dir;
    // down() counts itself before it compares, so $limit is the number of calls nested at the
    // deepest point, the host's own call included. With 256 the last call sees 256 < 256 and
    // returns; 257 needs one call more and fails.
    ASSERT_FALSE(loadScript(interpreter, dir,
                            "function down() { $depth++; if ($depth < $limit) { down(); } }")
                     .hasError());
    for (const auto& [limit, number] : {std::pair{256, 0}, std::pair{257, KyErr::ScriptCallsTooDeep}}) {
        // Globals outlive a call. Without the reset the second round would start at 256, count to
        // 257 and return without nesting at all.
        interpreter.globals.getVar_WithCreate(u"depth")->setValueInt(0);
        interpreter.globals.getVar_WithCreate(u"limit")->setValueInt(limit);
        ErrorStore2 err;
        call(interpreter, err, u"down");
        EXPECT_EQ(err.number, number) << limit;
    }
    // The interpreter is usable after the error.
    interpreter.globals.getVar_WithCreate(u"depth")->setValueInt(0);
    // Three nested calls succeed only if the error above gave back the 256 levels it had used.
    interpreter.globals.getVar_WithCreate(u"limit")->setValueInt(3);
    ErrorStore2 err;
    call(interpreter, err, u"down");
    EXPECT_FALSE(err.hasError());
    EXPECT_EQ(global(interpreter, u"depth"), "3");
}

TEST(InterpreterLimits, TheStepLimitEndsEachHostCallAfresh)
{
    InterpreterW interpreter;
    TempDir dir;
    ASSERT_FALSE(loadScript(interpreter, dir,
                            "function count() { $i = 0; while ($i < $n) { $i++; } }")
                     .hasError());
    interpreter.setStepLimit(1000);
    // With a limit of 1000, 999 passes fit and 1000 do not. The last row repeats the first: a
    // count carried over from the earlier calls would already be used up.
    for (const auto& [n, number] : {std::pair{999, 0}, std::pair{1000, KyErr::ScriptStepLimit}, std::pair{999, 0}}) {
        interpreter.globals.getVar_WithCreate(u"n")->setValueInt(n);
        ErrorStore2 err;
        call(interpreter, err, u"count");
        EXPECT_EQ(err.number, number) << n;
    }
}

// The growth limits are lowered here so that reaching them takes kilobytes, not hundreds of
// megabytes; the product's defaults are checked where that costs nothing.
TEST(InterpreterLimits, StatementsThatReadNothingOrGrowWithoutBoundAreErrors)
{
    // Doubling 'x' twelve times gives 4096 characters, exactly the limit, and is accepted; the
    // thirteenth doubling would give 8192 and is refused. In the same way index 1000 is accepted
    // and 1001 is not.
    constexpr size_t StringLimit = 4096;
    constexpr long long IndexLimit = 1000;
    const struct {
        const char* body;
        int number;
    } cases[] = {
        {"{ ] }", KyErr::ScriptBadToken},                     // would otherwise be read again for ever
        {"$a[1001] = 1;", KyErr::ScriptIndexTooLarge},
        {"$a[1000] = 1; $n = $a.arrayLength();", 0},
        {"$s = 'x'; for ($i = 0; $i < 40; $i++) { $s = $s + $s; }", KyErr::ScriptStringTooLong},
        {"$s = 'x'; for ($i = 0; $i < 40; $i++) { $s += $s; }", KyErr::ScriptStringTooLong},
        {"$s = 'x'; for ($i = 0; $i < 12; $i++) { $s += $s; } $n = $s.stringLength();", 0},
    };
    for (const auto& c : cases) {
        InterpreterW interpreter;
        interpreter.setGrowthLimits(StringLimit, IndexLimit);
        TempDir dir;
        // Loading succeeds even for the row with the stray bracket: that error is found when the
        // function runs.
        ASSERT_FALSE(loadScript(interpreter, dir, std::string("function f() { ") + c.body + " }").hasError());
        ErrorStore2 err;
        call(interpreter, err, u"f");
        EXPECT_EQ(err.number, c.number) << c.body;
        if (c.number == KyErr::ScriptStringTooLong) {
            ASSERT_TRUE(err.text);
            EXPECT_NE(KyWide::toUtf8(err.text->c_str()).find("string longer than 4096 characters"), std::string::npos);
        }
    }

    // The defaults: an index past ten million is refused before anything is allocated.
    static_assert(InterpreterW::MaxArrayIndex == 10000000 && InterpreterW::MaxStringLength == size_t(1) << 27);
    // A fresh interpreter, because those in the loop had their limits lowered.
    InterpreterW interpreter;
    TempDir dir;
    ASSERT_FALSE(loadScript(interpreter, dir, "function f() { $a[10000001] = 1; }").hasError());
    ErrorStore2 err;
    call(interpreter, err, u"f");
    EXPECT_EQ(err.number, KyErr::ScriptIndexTooLarge);
    ASSERT_TRUE(err.text);
    EXPECT_NE(KyWide::toUtf8(err.text->c_str()).find("indexes above 10000000 are not allowed"), std::string::npos);
}

}  // namespace
