// Expressions and statements that run again and again read the values as they are at each run:
// after the program was replaced, after the host changed or deleted globals between calls, and
// after a script deleted and created a variable in the middle of a loop.
#include "KyErrorNumbers.h"
#include "ScriptTestSupport.h"

using namespace scripttest;

namespace {

TEST(InterpreterRepeatedEvaluation, AReplacedProgramIsReadAfresh)
{
    // The same token positions name other variables and constants in the second program.
    InterpreterW interpreter;
    TempDir dir;
    interpreter.globals.getVar_WithCreate(u"a")->setValueInt(1);
    interpreter.globals.getVar_WithCreate(u"b")->setValueInt(100);
    ASSERT_FALSE(loadScript(interpreter, dir, "function f() { $r = $a + 1; $a += 2; }", "one.qms").hasError());
    ErrorStore2 err;
    call(interpreter, err, u"f");
    ASSERT_FALSE(err.hasError());
    EXPECT_EQ(global(interpreter, u"r"), "2");
    ASSERT_FALSE(loadScript(interpreter, dir, "function f() { $r = $b + 5; $b += 7; }", "two.qms").hasError());
    call(interpreter, err, u"f");
    ASSERT_FALSE(err.hasError());
    EXPECT_EQ(global(interpreter, u"r"), "105");
    EXPECT_EQ(global(interpreter, u"a"), "3");
    EXPECT_EQ(global(interpreter, u"b"), "107");
}

TEST(InterpreterRepeatedEvaluation, GlobalsTheHostChangesBetweenCallsAreRead)
{
    InterpreterW interpreter;
    TempDir dir;
    ASSERT_FALSE(loadScript(interpreter, dir, "function f() { $r = $a * 2 + 1; $a++; $text += 'x'; }").hasError());
    interpreter.globals.getVar_WithCreate(u"a")->setValueInt(5);
    const StrStore text(u"t");
    interpreter.globals.getVar_WithCreate(u"text")->setValue(&text);
    ErrorStore2 err;
    call(interpreter, err, u"f");
    ASSERT_FALSE(err.hasError());
    EXPECT_EQ(global(interpreter, u"r"), "15");   // grouped from the right
    EXPECT_EQ(global(interpreter, u"text"), "\"tx\"");

    // Deleted and made again: a new variable in another place.
    interpreter.globals.deleteSymbol(u"a");
    interpreter.globals.deleteSymbol(u"text");
    interpreter.globals.getVar_WithCreate(u"a")->setValueInt(-3);
    interpreter.globals.getVar_WithCreate(u"text")->setValueInt(4);
    call(interpreter, err, u"f");
    ASSERT_FALSE(err.hasError());
    EXPECT_EQ(global(interpreter, u"r"), "-9");
    EXPECT_EQ(global(interpreter, u"a"), "-2");
    EXPECT_EQ(global(interpreter, u"text"), "\"4x\"");

    // Deleted for good: the read is an error of the script, with its source excerpt.
    interpreter.globals.deleteSymbol(u"a");
    call(interpreter, err, u"f");
    EXPECT_EQ(err.number, KyErr::ScriptUndefinedVariable);
    ASSERT_TRUE(err.text);
    EXPECT_NE(KyWide::toUtf8(err.text->c_str()).find("undefined variable '$a'"), std::string::npos);
}

}  // namespace
