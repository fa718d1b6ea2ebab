// InterpreterW: the built-ins that convert and format values, read the host-bound values, test and
// set global variables, evaluate text as code, draw random numbers and choose among alternatives
// by equality or by regular expression; and the argument-list helpers every built-in shares.
#include <cstdint>
#include <random>
#include <string>

#include "InterpreterW.h"
#include "KyErrorNumbers.h"
#include "KyHtmlText.h"
#include "KyRegex.h"
#include "KyWide.h"

using namespace KyToken;

namespace {

// The text comes from the call's own token, so one method serving several built-ins names the
// right one in its errors: a token with the text isSet gives " for isSet()".
std::u16string contextOf(const KyTokenClass* t)
{
    std::u16string context(u" for ");
    context.append(t->text.c_str(), t->text.length);
    context += u"()";
    return context;
}

// The text of a string, integer or float value; empty for every other type.
const StrStore& stringForm(const VarStore& v)
{
    // Static because the function returns a reference: a local empty text would be gone by the
    // time the caller reads it.
    static const StrStore empty(0, 0, 0);
    const StrStore* text = v.getValueString2_Ptr();
    return text ? *text : empty;
}

// The options of matchRegEx and replaceRegEx: bit 0 ignore case, bit 1 multi-line, bit 2 the dot
// matches line ends.
TRegExOptions regexOptions(long long flags)
{
    TRegExOptions options;
    if (flags & 1) options.include(roIgnoreCase);
    if (flags & 2) options.include(roMultiLine);
    if (flags & 4) options.include(roSingleLine);
    return options;
}

// The same three flag bits as regexOptions() reads, here for KyRegex, which matchRegEx uses;
// replaceRegEx goes through regexOptions(). A flag added to one belongs in the other too. Flags of
// 5 give ignore case and single line in both.
unsigned regexBits(long long flags)
{
    unsigned bits = 0;
    if (flags & 1) bits |= KyRegex::IgnoreCase;
    if (flags & 2) bits |= KyRegex::MultiLine;
    if (flags & 4) bits |= KyRegex::SingleLine;
    return bits;
}

// Rewords the error the code of eval() recorded: number, text: "<prefix><number>: <text>".
void rewordEvalError(ErrorStore2& err, int number, const char16_t* prefix)
{
    // The new text is put together completely before setError(), because it is built from the
    // number and text that the record still holds.
    StrStore text(prefix);
    text << StrStore(static_cast<long long>(err.number)) << u": ";
    if (err.text) text << *err.text;
    err.setError(number, text);
}

// Each thread draws from its own generator, which starts from the same seed in every thread and
// every run, so a script's sequence can be repeated.
std::mt19937& randomGenerator()
{
    // The seed is used at a thread's first draw only; later programs on the same thread carry on
    // with the sequence instead of starting it again.
    thread_local std::mt19937 generator(1);
    return generator;
}

}  // namespace

// ---- argument lists ----

bool InterpreterW::builtinOpen(KyProgramStore& prg, const KyTokenClass* t)
{
    // The string from contextOf() is a temporary that lives until the whole call has returned, so
    // the pointer stays valid for the callee but must not be kept beyond it.
    return openArguments(prg, t, contextOf(t).c_str());
}

bool InterpreterW::builtinComma(KyProgramStore& prg, const KyTokenClass* t)
{
    return expectComma(prg, contextOf(t).c_str());
}

// An error already recorded by an argument ends the call here, before the parenthesis is looked
// at. That is why built-ins can read several arguments in a row and test only once, at the close.
bool InterpreterW::builtinClose(KyProgramStore& prg, const KyTokenClass* t)
{
    if (prg.isError()) return false;
    return prg.checkForRightPar(contextOf(t).c_str());
}

// Takes the comma when there is one. Otherwise the cursor stays where it was and no error is
// recorded, so the caller can go on to builtinClose().
bool InterpreterW::nextIsComma(KyProgramStore& prg)
{
    const KyTokenClass* next = prg.peekToken();
    if (!next || next->kind != tkComma) return false;
    ++prg.cursor;
    return true;
}

// Moves past the remaining arguments and the call's own ")" without evaluating anything. The
// matching built-ins call it once an alternative has matched, in place of builtinClose(), which
// would find the cursor still in the middle of the list.
void InterpreterW::skipRestOfArguments(KyProgramStore& prg)
{
    // Calls inside the skipped arguments whose "(" the compiler removed end at a ")" of their own.
    unsigned opened = 0;
    while (prg.cursor < prg.count) {
        const KyTokenClass* t = prg.getTokenAt(prg.cursor++);
        // Passed over before its kind is looked at, so a quoted token can neither open nor close a
        // level.
        if (t->isQuoted()) continue;
        if ((t->kind == tkLeftPar || t->kind == tkLeftBrace) && t->isLinked()) {
            // The value of a linked opening token is used as the index of its partner: with a
            // value of 12 the scan goes on at 13, so neither the inside of the group nor its
            // closing token is seen here.
            prg.setCurrentTokenIndex(static_cast<uint64_t>(t->value) + 1);
        } else if (t->isCall && compilerRemovesLeftPar(t->kind)) {
            // For the rest "f 1 ) , 2 )", where f lost its "(", the count rises to 1 at f, the
            // first ")" takes it back to 0 and the second one ends the scan.
            ++opened;
        } else if (t->kind == tkRightPar) {
            // The cursor was advanced when the token was fetched, so it already stands behind the
            // ")".
            if (opened == 0) return;
            --opened;
        }
    }
}

// ---- conversions ----

bool InterpreterW::process_toInt(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    result.reset();
    if (!builtinOpen(prg, t)) return false;
    getVar(result, prg, true);
    if (!builtinClose(prg, t)) return false;
    // Converted in place, and only after the close has succeeded, so a failed argument is never
    // converted.
    result.convertToInt();
    return true;
}

bool InterpreterW::process_toFloat(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    result.reset();
    if (!builtinOpen(prg, t)) return false;
    getVar(result, prg, true);
    if (!builtinClose(prg, t)) return false;
    result.convertToFloat();
    return true;
}

bool InterpreterW::process_toString(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    result.reset();
    if (!builtinOpen(prg, t)) return false;
    getVar(result, prg, true);
    if (!builtinClose(prg, t)) return false;
    if (result.type != VarStore::DATATYPE_STRING) {
        // Copied first: stringForm() can return a reference into result itself, which setValue()
        // is about to replace. An array or an undefined value becomes the empty text.
        const StrStore text(stringForm(result));
        result.setValue(&text);
    }
    return true;
}

bool InterpreterW::process_toStringF(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    VarStore value;
    result.reset();
    if (!builtinOpen(prg, t)) return false;
    getVar(value, prg, true);
    StrStore format(u"%.2f");
    // The error test comes first so that a format is not evaluated after the value has failed.
    if (!prg.isError() && nextIsComma(prg)) getString(format, prg);
    if (!builtinClose(prg, t)) return false;
    // Only integer and float values count as numbers here. A string, even "12", leaves 0.0 and
    // gives "0.00" with the default format.
    double number = 0.0;
    if (value.type == VarStore::DATATYPE_INT64) number = static_cast<double>(value.payload.i64);
    else if (value.type == VarStore::DATATYPE_DOUBLE) number = value.payload.dbl;
    // The number is formatted in single precision, as scripts have always seen it.
    number = static_cast<double>(static_cast<float>(number));
    // Only a format of one floating-point conversion is handed to the formatter: "%s", "%n" or a
    // second conversion would read or write through arguments that are not there.
    StrStore text;
    StrStore reason;
    if (!text.setStringToFloat(number, format.c_str(), reason)) {
        StrStore message(u"toStringF(): the format \"");
        message << format << u"\" is not supported: " << reason;
        prg.setErrorWithSource(KyErr::ScriptToStringFFormat, message);
        return false;
    }
    result.setValue(&text);
    return true;
}

// ---- host-bound values ----

bool InterpreterW::process_getValue(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    result.reset();
    long long code = 0;
    const IntStoreW* constants = t->getIntParams();
    // In this case the token stream holds no argument list for the call, so the cursor must not be
    // moved and builtinOpen() must not be called.
    if ((t->flags & KyTokenClass::FlagIntParams) && constants && constants->count > 0) {
        // The compiler took a constant argument, its parentheses and its comma out of the tokens.
        code = constants->values[0];
    } else {
        if (!builtinOpen(prg, t)) return false;
        code = getInteger(prg);
        if (!builtinClose(prg, t)) return false;
    }
    // The record is dereferenced below, so a program without one cannot go on.
    if (prg.isError() || !prg.error) return false;
    // A code that does not fit an int is replaced by -1 instead of being cut: 4294967297 would
    // otherwise turn into 1 and ask for a different value.
    const int number = static_cast<int>(code) == code ? static_cast<int>(code) : -1;
    if (t->kind == kw_getValueInt) {
        result.setValueInt(getValueIntRP(*prg.error, number));
    } else if (t->kind == kw_getValueString) {
        StrStore text;
        getValueStringRP(*prg.error, text, number);
        result.setValue(&text);
    } else {
        result.setValueFloat(-1.0);
    }
    return true;
}

// ---- global variables ----

bool InterpreterW::process_isDefined(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    result.reset();
    if (!builtinOpen(prg, t)) return false;
    StrStore name;
    getString(name, prg);
    if (!builtinClose(prg, t)) return false;
    // The name is computed text, and presence alone counts: a global that exists with an undefined
    // value gives 1 here, while isSet() on it gives 0.
    result.setValueInt(globals.getVar(&name) ? 1 : 0);
    return true;
}

bool InterpreterW::process_isSet(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    result.reset();
    if (!builtinOpen(prg, t)) return false;
    const bool any = t->kind == kw_isSetAny;
    // The starting values are the neutral ones for "and" and "or". With a set and b not, all ends
    // false and some ends true, so isSet(a, b) gives 0 and isSetAny(a, b) gives 1.
    bool all = true;
    bool some = false;
    // At least one reference is required. The loop does not stop once the answer is settled, since
    // every argument has to be consumed to reach the ")".
    do {
        if (!prg.checkForVar()) {
            if (any)
                prg.setErrorWithSource(KyErr::ScriptIsSetAnyNeedsVariable,
                                       StrStore(u"variable reference required for isSetAny()"));
            else
                prg.setErrorWithSource(KyErr::ScriptIsSetNeedsVariable,
                                       StrStore(u"variable reference required for isSet()"));
            result.setValueInt(0);
            return false;
        }
        StrStore name(0, 0, 0);
        const VarStore* value = processVariable_GetRef(name, prg, false);
        if (prg.isError()) return false;
        // A null reference and an undefined value both count as not set.
        const bool set = value && value->type != VarStore::DATATYPE_UNDEFINED;
        all = all && set;
        some = some || set;
    } while (nextIsComma(prg));
    if (!builtinClose(prg, t)) return false;
    result.setValueInt((any ? some : all) ? 1 : 0);
    return true;
}

bool InterpreterW::process_setInt(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    result.reset();
    if (!builtinOpen(prg, t)) return false;
    StrStore name;
    getString(name, prg);
    if (!builtinComma(prg, t)) return false;
    const long long value = getInteger(prg);
    if (!builtinClose(prg, t)) return false;
    // The variable is looked up after the value has been evaluated, so an expression that itself
    // changes the globals has finished before the pointer is taken. A missing global is created.
    globals.getVar_WithCreate(name)->setValueInt(value);
    result.setValueInt(value);
    return true;
}

// ---- code and chance ----

bool InterpreterW::process_eval(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    result.reset();
    if (!builtinOpen(prg, t)) return false;
    StrStore code;
    getString(code, prg);
    if (!builtinClose(prg, t) || !prg.error) return false;
    // Evaluated code can call eval() again, so each level counts towards the call depth. The guard
    // lives until the method returns and so covers both the tokenizing and the run.
    CallDepthGuard depth(*this, prg);
    if (!depth.ok() || !checkRunLimits(prg)) return false;
    // The code reports into the running program's record; its tokens go when the store does.
    KyProgramStore store(prg.error);
    StrStoreEx text(code.c_str());
    store.tokenize(&text, 0);
    // A syntax error ends the call before any of the code has run.
    if (store.isError()) {
        rewordEvalError(*prg.error, KyErr::ScriptEvalSyntax, u"eval() tokenize/syntax error: ");
        return false;
    }
    {
        // A return inside an if or a loop of the code gives its value to eval(), not to the
        // user function that called eval().
        struct ReturnTo {
            // A reference to the member, so that the destructor restores it on every way out of
            // the block, an exception included. Nested calls of eval() put back their targets in
            // reverse order.
            VarStore*& slot;
            VarStore* saved;
            ~ReturnTo() { slot = saved; }
        } returnTo{returnTarget, returnTarget};
        returnTarget = &result;
        processBlockLoop(result, store, BlockValueWanted);
    }
    // The code ran in store, but both programs share one error record, so an error raised there
    // shows up here.
    if (prg.isError()) {
        rewordEvalError(*prg.error, KyErr::ScriptEvalExecute, u"eval() execute error: ");
        return false;
    }
    return true;
}

bool InterpreterW::process_random(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    result.reset();
    if (!builtinOpen(prg, t)) return false;
    const long long bound = getInteger(prg);
    if (!builtinClose(prg, t)) return false;
    result.setValueInt(0);
    if (bound < 0) {
        prg.setErrorWithSource(KyErr::ScriptRandomNegative, StrStore(u"argument must be non-negative for random()"));
        return false;
    }
    // A bound of 0 keeps the 0 set above and stays clear of a division by zero.
    if (bound > 0) {
        const long long drawn = static_cast<long long>(randomGenerator()() >> 1);   // 0 .. 2^31 - 1
        // The remainder lies between 0 and bound - 1: a draw of 20 with a bound of 6 gives 2.
        result.setValueInt(drawn % bound);
    }
    return true;
}

// ---- choosing ----

bool InterpreterW::process_matchCase(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    result.reset();
    if (!builtinOpen(prg, t)) return false;
    VarStore subject;
    getVar(subject, prg, true);
    long long found = 0;
    // Positions start at 1 so that 0 can mean no match. Alternatives are evaluated one by one
    // until one fits: for the subject "b" and the alternatives "a", "b", "c" the result is 2 and
    // "c" is never evaluated.
    for (long long position = 1; !prg.isError() && nextIsComma(prg); ++position) {
        VarStore candidate;
        getVar(candidate, prg, true);
        if (prg.isError()) return false;
        bool equal = false;
        if (t->kind == kw_matchNumber) {
            equal = integerReading(subject) == integerReading(candidate);
        } else {
            // Compared as text, so the integer 5 equals the string "5". Arrays and undefined
            // values read as empty and therefore equal an empty string and each other.
            const StrStore& a = stringForm(subject);
            const StrStore& b = stringForm(candidate);
            equal = t->kind == kw_matchNoCase
                        ? a.matchNoCase(b)
                        : a.length == b.length
                              && std::char_traits<char16_t>::compare(a.c_str(), b.c_str(), a.length) == 0;
        }
        if (equal) {
            found = position;
            skipRestOfArguments(prg);
            result.setValueInt(found);
            return true;
        }
    }
    // Also reports a failure in the subject itself, for which the loop above does not run at all.
    if (!builtinClose(prg, t)) return false;
    result.setValueInt(0);
    return true;
}

bool InterpreterW::process_matchRegEx(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    result.reset();
    if (!builtinOpen(prg, t)) return false;
    StrStore pattern;
    getString(pattern, prg);
    if (!builtinComma(prg, t)) return false;
    const long long flags = getInteger(prg);
    // Tested here because the loop below goes straight on to look for a comma.
    if (prg.isError()) return false;
    // Compiled once for all the texts; a pattern that does not compile matches nothing.
    KyRegex::Regex regex;
    KyRegex::Error error;
    const bool compiled = regex.compile(std::u16string_view(pattern.c_str(), pattern.length), regexBits(flags), error);
    for (long long position = 1; nextIsComma(prg); ++position) {
        StrStore text;
        getString(text, prg);
        if (prg.isError()) return false;
        // Only a result of 1 counts as a match. With a pattern that did not compile the texts are
        // still evaluated, which brings the cursor to the ")" and leads to the result 0, not to an
        // error.
        if (compiled && regex.search(std::u16string_view(text.c_str(), text.length), error) == 1) {
            skipRestOfArguments(prg);
            result.setValueInt(position);
            return true;
        }
    }
    if (!builtinClose(prg, t)) return false;
    result.setValueInt(0);
    return true;
}

bool InterpreterW::process_replaceRegEx(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    result.reset();
    if (!builtinOpen(prg, t)) return false;
    StrStore subject;
    getString(subject, prg);
    if (!builtinComma(prg, t)) return false;
    StrStore pattern;
    getString(pattern, prg);
    if (!builtinComma(prg, t)) return false;
    StrStore replacement;
    getString(replacement, prg);
    const long long flags = optionalInteger(prg, 0);
    if (!builtinClose(prg, t)) return false;
    // Unlike matchRegEx, a failure of the expression is a script error here: the exception is
    // caught and recorded, and result stays reset because it is set only after a successful
    // replacement.
    try {
        subject.replaceRegEx(pattern, replacement, regexOptions(flags));
    } catch (const ERegularExpressionError& e) {
        StrStore message(u"replaceRegEx(): ");
        message << e.Message;
        prg.setErrorWithSource(KyErr::ScriptReplaceRegExFailed, message);
        return false;
    }
    result.setValue(&subject);
    return true;
}
