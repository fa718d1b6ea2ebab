// InterpreterW: the object, program loading, user-function calls, run limits and the host-bound
// value tables.
#include "InterpreterW.h"

#include "KyClock.h"
#include "KyErrorNumbers.h"
#include "KyScriptHost.h"
#include "KyURL.h"
#include "KyWide.h"
#include "QXEBinding.h"

using KyToken::KyTokenClass;

InterpreterW::InterpreterW() : runCounter(1, 0) {}

InterpreterW::~InterpreterW()
{
    if (program) program->deleteStuff(0);
    delete program;
}

// Without an engine or with a negative handle the permission word becomes 0, so
// PermitFileFunctions is clear. Any earlier setPermissions value is overwritten either way.
void InterpreterW::initializeFromConfig(int64_t configHandle)
{
    if (configHandle < 0 || !QXEIsBound()) {
        permissions = 0;
        return;
    }
    permissions = static_cast<uint32_t>(QXEGetFlag(configHandle, QXEConfigWordScriptPermissions, 0));
}

// Joins the files and the extra lines into one text and tokenizes it once, so all definitions
// share one function table. The old program goes first: when a file fails to load, none is left
// and processUserFunctionRP answers CallNoProgram.
void InterpreterW::setFunctionProgram(ErrorStore2& err, const StrStore& names, const FileStore* extra, unsigned flags)
{
    // The fast-expression operands point at the old program's tokens, so they must be dropped
    // before those tokens are deleted.
    fastExpressions.forget();
    if (program) program->deleteStuff(0);
    delete program;
    program = nullptr;

    FileStore all;
    const auto load = [&](const char16_t* name) {
        FileStore file;
        if (file.loadFileEx(name, u"rb", 65001, 0) == FileStore::LoadSucceeded) {
            all << file;
            return true;
        }
        if (file.errorRecord) err = *file.errorRecord;
        else err.reset();
        return false;
    };
    if (flags & LoadFileList) {
        const char16_t* text = names.c_str();
        // Empty pieces are skipped: "a;;b" gives a (0 to 1), nothing at 2, then b (3 to 4), and
        // start 5 ends the loop. StrStore takes a pointer to the last character, not past it,
        // hence end - 1 and the test that the piece is not empty.
        for (size_t start = 0; start <= names.length;) {
            size_t end = start;
            while (end < names.length && text[end] != u';') ++end;
            if (end > start) {
                const StrStore piece(text + start, text + end - 1, 0);
                if (!load(piece.c_str())) return;
            }
            start = end + 1;
        }
    } else if (!load(names.c_str())) {
        return;
    }
    // Appended last, so where extra defines a name that a file also defines, its definition runs
    // after the file's.
    if (extra) all << *extra;

    StrStoreEx text;
    all.getWholeFile(text, 0);
    program = new KyProgramStore();
    program->tokenize(&text, KyProgramStore::TokenizeFunctionTable);
    if (program->isError()) err = *program->error;
}

// ---- calls ----

InterpreterW::CallDepthGuard::CallDepthGuard(InterpreterW& interpreter, KyProgramStore& prg) : owner(interpreter)
{
    // With 256 levels alive the next guard records the error and leaves entered false, so its
    // destructor does not lower a count it never raised.
    if (owner.callDepth >= MaxCallDepth) {
        StrStore text(u"user-function calls, eval or function values nested deeper than ");
        text << static_cast<unsigned long long>(MaxCallDepth) << u" levels";
        prg.setErrorWithSource(KyErr::ScriptCallsTooDeep, text);
        return;
    }
    ++owner.callDepth;
    entered = true;
}

InterpreterW::CallDepthGuard::~CallDepthGuard()
{
    if (entered) --owner.callDepth;
}

// Folds every negative answer into -1, which processUserFunctionRP takes as "look it up", so a
// missing function passed on from here still ends as undefined there.
int64_t InterpreterW::functionStartIndex(const char16_t* name) const
{
    if (!program || !name) return -1;
    const long long index = program->getFunctionStartIndex(name, 0);
    return index >= 0 ? index : -1;
}

bool InterpreterW::checkRunLimits(KyProgramStore& prg)
{
    // An error already recorded is kept; a stop or step error would otherwise replace the first
    // cause.
    if (prg.isError()) return false;
    if (stopRequested()) {
        prg.setErrorWithSource(KyErr::ScriptStopped, StrStore(u"script stopped by request"));
        return false;
    }
    // Counts before comparing: with a limit of 3 three checks pass and the fourth fails. Without a
    // limit nothing is counted.
    if (stepLimit != 0 && ++steps > stepLimit) {
        StrStore text(u"script stopped after ");
        text << static_cast<unsigned long long>(stepLimit) << u" loop passes and calls (the host's limit)";
        prg.setErrorWithSource(KyErr::ScriptStepLimit, text);
        return false;
    }
    return true;
}

// Runs the bodies inside the loaded program by moving its cursor, then puts the cursor back. Host
// calls and nested script calls both come through here, so anything changed for one call must be
// restored for the caller's.
int InterpreterW::processUserFunctionRP(VarStore& result, ErrorStore2& err, const KyStuff::StringBase& name,
                                        int64_t startIndex, unsigned flags)
{
    if (!program) return CallNoProgram;
    KyProgramStore& prg = *program;
    const long long first = startIndex == -1 ? prg.getFunctionStartIndex(name, 0) : startIndex;
    if (!(flags & CallKeepError)) err.reset();
    // Errors must land in the caller's record. A record the program owned is deleted and OwnsError
    // cleared, so that the program does not later delete one that belongs to the caller. When err
    // is already the program's record, nothing changes.
    if (prg.error != &err) {
        if (prg.flags & KyProgramStore::OwnsError) delete prg.error;
        prg.flags &= ~KyProgramStore::OwnsError;
        prg.error = &err;
    }
    // Only the outermost call starts a new step count and epoch; nested calls share the host
    // call's budget.
    if (callDepth == 0) {
        steps = 0;
        ++symbolEpoch;
    }
    const uint64_t savedCursor = prg.cursor;
    VarStore* const savedTarget = returnTarget;
    returnTarget = &result;
    // Runs on the normal and the exception path. Clearing returnSeen keeps a return in the called
    // function from also ending the caller's statements.
    const auto restore = [&] {
        if (savedCursor <= prg.count) prg.cursor = savedCursor;
        prg.returnSeen = false;
        returnTarget = savedTarget;
    };

    if ((flags & CallLogProgress) && first >= 0 && host && host->displayProgressLineVerbosity(3)) {
        StrStore line(u"Executing user function ");
        line << name << u"()...";
        host->progress_AddLine(KyScriptHost::KindVerbose, line, KyScriptHost::LinePlain);
    }

    bool ran = false;
    try {
        // startIndex may come from the host, so the entry is checked before it is used.
        if (first >= 0 && functionsHaveEntry(prg, first)) {
            CallDepthGuard depth(*this, prg);
            if (depth.ok() && checkRunLimits(prg)) {
                // One depth level and one counted step cover all definitions of the name. With
                // definitions at entries 2 and 5, entry 2 runs, the search from 3 finds 5, and the
                // search from 6 ends the loop.
                for (long long entry = first; entry >= 0;
                     entry = prg.getFunctionStartIndex(name, static_cast<size_t>(entry) + 1)) {
                    prg.setCurrentTokenIndex(prg.getFunctionTokenIndexFast(static_cast<size_t>(entry)));
                    if (!prg.checkForLeftPar(u" for function definition")
                        || !prg.checkForRightPar(u" for function definition"))
                        break;
                    // Emptied before each definition, so the caller gets the value of the last one
                    // run, not a leftover of an earlier one.
                    result.reset();
                    processProgramStatement(result, prg, false);
                    if (prg.isError()) break;
                }
            }
            ran = true;
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
    if (ran) return CallRan;
    if (flags & CallUndefinedIsNoError) return CallUndefined;
    // Recorded after restore, when the cursor is back where the call was made. The answer is
    // CallRan because the failure is reported through err.
    StrStore text(u"call to undefined function '");
    text << name << u"()'";
    prg.setErrorWithSource(err, KyErr::ScriptUndefinedFunction, text);
    return CallRan;
}

bool InterpreterW::functionsHaveEntry(const KyProgramStore& prg, long long index)
{
    return prg.functions && index >= 0 && static_cast<size_t>(index) < prg.functions->size()
           && prg.functions->at(static_cast<size_t>(index)) != nullptr;
}

// The callee runs before the call's own "()" is read: processUserFunctionRP leaves the cursor
// after the name, and the parentheses are consumed afterwards. CallKeepError is passed because err
// is the running script's own record.
void InterpreterW::processUserFunction(VarStore& result, KyProgramStore& prg, const KyTokenClass* nameToken)
{
    if (prg.isError() || !prg.error) return;
    if (!program) {
        StrStore text(u"call to undefined function '");
        text << nameToken->text << u"()'";
        prg.setErrorWithSource(KyErr::ScriptUndefinedFunction, text);
        return;
    }
    processUserFunctionRP(result, *prg.error, nameToken->text, -1, CallKeepError);
    if (prg.isError()) return;
    if (prg.checkForLeftPar(u" for function call")) prg.checkForRightPar(u" for function call");
}

// ---- host-bound values ----

int InterpreterW::getValueIntRP(ErrorStore2& err, int code)
{
    (void)err;
    // Answers -1 without a host, a current target or a bound engine, the same value as for an
    // unknown code.
    const auto targetInteger = [&](int id) -> int {
        if (!host || !host->hasCurrentTarget() || !QXEIsBound()) return -1;
        return static_cast<int>(QXEGetIntegerEZ(host->currentTargetResultsHandle(), id));
    };
    SYSTEMTIME now;
    // The clock is read only for the codes that use it, and anew for each call, so an hour and a
    // minute fetched by two calls can fall on either side of a change of hour.
    if (code >= 100 && code <= 107) KyClock::getLocalTime(now);
    switch (code) {
    case 1: return targetInteger(QXEResultIntErrors);
    case 2: return targetInteger(QXEResultIntWarnings);
    case 3: return targetInteger(QXEResultIntTypeMessages);
    case 4: return targetInteger(QXEResultIntComments);
    case 5: return 1;
    case 13: return runCounter.count > 0 ? runCounter.values[0] : 0;
    case 100: return now.wYear;
    case 101: return now.wMonth;
    case 102: return now.wDay;
    case 103: return now.wHour;
    case 104: return now.wMinute;
    case 105: return now.wSecond;
    case 106: return now.wMilliseconds;
    case 107: return now.wDayOfWeek;
    default: return -1;
    }
}

// Codes other than 5 and 70, or a missing target, give an empty text. Both codes give the target's
// name; 70 also normalises it when it is a web address.
StrStore& InterpreterW::getValueStringRP(ErrorStore2& err, StrStore& out, int code)
{
    (void)err;
    out.reset();
    if ((code != 5 && code != 70) || !host || !host->hasCurrentTarget()) return out;
    // The job's file name when the engine has one; a target without an engine job (qmvscript's
    // stand-in) is its own name.
    const char16_t* jobName = QXEIsBound() ? QXEGetStringW(host->currentTargetJobHandle(), QXEJobTextFile) : nullptr;
    // Declared outside the branch because name may point into it until out has been set.
    StrStore target;
    if (!jobName) host->currentTargetFullName(target);
    const char16_t* name = jobName ? jobName : target.c_str();
    if (!name || !*name) return out;
    out.setString(name);
    if (code == 70
        && (KyWide::nicmp(name, u"http:", 5) == 0 || KyWide::nicmp(name, u"https:", 6) == 0)) {
        KyURL url;
        // A name that does not parse cleanly stays in out as it was; only a clean parse replaces
        // it with the form without its fragment.
        if (url.parse(name, nullptr) && !(url.errors && url.errors->hasError())) {
            StrStore serialized;
            url.serialize(serialized, KyURL::SerializeNoFragment, nullptr);
            out = std::move(serialized);
        }
    }
    return out;
}

// Each token maps by its address to one of 256 slots, and a colliding token simply overwrites the
// entry. The epoch is compared before entry.variable is followed, since the variable may have been
// deleted under an older epoch.
VariableStoreWithName* InterpreterW::findGlobal(const KyTokenClass* nameToken, bool create)
{
    GlobalCacheEntry& entry = globalCache[(reinterpret_cast<uintptr_t>(nameToken) / sizeof(KyTokenClass)) % GlobalCacheSize];
    const StrStore& name = nameToken->text;
    // The name is compared as well: the tokens of a function value that is gone may be reused.
    if (entry.token == nameToken && entry.epoch == symbolEpoch && entry.variable->name.length == name.length
        && std::char_traits<char16_t>::compare(entry.variable->name.c_str(), name.c_str(), name.length) == 0)
        return entry.variable;
    VariableStoreWithName* variable = create ? globals.getVar_WithCreate(name) : globals.getVar(&name);
    // A missing variable is not cached, so one created later is found by the next lookup.
    if (variable) entry = GlobalCacheEntry{nameToken, variable, symbolEpoch};
    return variable;
}
