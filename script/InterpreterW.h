// InterpreterW: the interpreter of user-function scripts, the system's small dollar-variable language.
//
// One interpreter belongs to one host (the Batch Wizard job, or a test or the command-line script
// runner). The host loads the user-function files once (setFunctionProgram) and then calls named
// functions without arguments (processUserFunctionRP); data passes both ways through the global
// variables (`globals`), which persist between calls until the interpreter is destroyed.
//
// Errors of a script are recorded, not thrown: the first error goes into the program's error record
// (during a host call: the host's record) and every operation does nothing while that record holds
// an error, so the call ends. Exceptions are left for internal failures; their text starts with a
// ten-digit number and ": ", and they pass through processUserFunctionRP to the host after the cursor
// and the return-seen flag were put back.
//
// Limits (a script is untrusted input): nested user-function calls, eval and function-value calls
// are limited to MaxCallDepth levels, nested expressions and statements to MaxNestingDepth levels;
// every loop back-edge, user-function call and function-value call checks the host's stop request
// and the step limit. Each limit records an error of its own.
//
// Speed: the simple expressions and one-call statements of the loaded program are recognised once
// (KyFastExpressions.h) and run without the general evaluator while their values allow it, with the
// same results, errors and limits.
//
// Not thread-safe and not re-entrant across threads: the host serialises its calls.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "ErrorStore2.h"
#include "FileStore.h"
#include "IntStoreW.h"
#include "KyFastExpressions.h"
#include "KyStringChecks.h"
#include "KyToken.h"
#include "StrStore.h"
#include "StrStoreEx.h"
#include "SymbolValueStoreW.h"
#include "VarStore.h"

class KyScriptHost;

// The resolved form of a variable expression: the variable's name and the keys and indexes of its
// steps, with every index expression already evaluated. A path is walked again after anything that
// may have freed the values on the way (an assignment's right side, a method's arguments), so no
// pointer into the variables is held across an evaluation.
class KyVariablePath {
public:
    struct Step {
        bool isKey = false;
        StrStore key{0, 0, 0};   // isKey
        long long index = 0;     // !isKey
    };
    StrStore computedName{0, 0, 0};
    const KyStuff::StringBase* name = nullptr;   // the name token's text or computedName
    const KyToken::KyTokenClass* nameToken = nullptr;   // null for a computed name
    std::vector<Step> steps;
};

class InterpreterW {
public:
    // processUserFunctionRP flags.
    static constexpr unsigned CallUndefinedIsNoError = 0x1;   // an undefined name answers 1
    static constexpr unsigned CallKeepError = 0x2;            // err is not cleared first
    static constexpr unsigned CallLogProgress = 0x10;         // verbose progress line before the call
    // processUserFunctionRP results.
    static constexpr int CallRan = 0;
    static constexpr int CallUndefined = 1;
    static constexpr int CallNoProgram = 2;
    // setFunctionProgram flag: names is a ";"-separated list of files.
    static constexpr unsigned LoadFileList = 0x1;
    // Permission word bit: the file and process built-ins may act.
    static constexpr uint32_t PermitFileFunctions = 0x1;
    // processBlockLoop flags.
    static constexpr unsigned BlockOneStatement = 0x1;
    static constexpr unsigned BlockValueWanted = 0x2;

    static constexpr unsigned MaxCallDepth = 256;
    static constexpr unsigned MaxNestingDepth = 2000;
    // The growth limits' defaults (setGrowthLimits): the longest string "+" and "+=" build
    // (characters) and the highest array index a script may write.
    static constexpr size_t MaxStringLength = size_t(1) << 27;
    static constexpr long long MaxArrayIndex = 10000000;
    // The read limit's default (setReadFileLimit): the most bytes readFile takes from one file.
    static constexpr uint64_t DefaultReadFileLimit = uint64_t(32) << 20;

    InterpreterW();
    ~InterpreterW();
    InterpreterW(const InterpreterW&) = delete;
    InterpreterW& operator=(const InterpreterW&) = delete;

    // ---- host side (InterpreterW.cpp) ----
    // Negative handle: permissions 0; else the engine's answer to QXEGetFlag(handle, QXEConfigWordScriptPermissions, 0).
    void initializeFromConfig(int64_t configHandle);
    // Loads and compiles the user functions; the outcome is in err (an error, or err unchanged).
    // extra lines (may be null) are appended after the files.
    void setFunctionProgram(ErrorStore2& err, const StrStore& names, const FileStore* extra, unsigned flags);
    // Runs every definition of name in source order. startIndex -1: looked up; else a function-table
    // index to start from. Returns CallRan (also after an error, which is then in err), CallUndefined
    // (flag CallUndefinedIsNoError) or CallNoProgram.
    int processUserFunctionRP(VarStore& result, ErrorStore2& err, const KyStuff::StringBase& name,
                              int64_t startIndex, unsigned flags);
    // The host-bound value tables of getValueInt and getValueString; out is emptied first.
    int getValueIntRP(ErrorStore2& err, int code);
    StrStore& getValueStringRP(ErrorStore2& err, StrStore& out, int code);

    // Null detaches the host. Not owned.
    void setHost(KyScriptHost* newHost) { host = newHost; }
    // Checked at every loop back-edge and call; null for none. Not owned; must outlive the calls.
    void setStopRequest(const std::atomic<bool>* flag) { stopRequest = flag; }
    // A second stop request: any of mask's bits set in word (a host's own control word); null for none.
    void setStopWord(const std::atomic<uint32_t>* word, uint32_t mask)
    {
        stopWord = word;
        stopMask = mask;
    }
    bool stopRequested() const
    {
        return (stopRequest && stopRequest->load(std::memory_order_relaxed))
               || (stopWord && (stopWord->load(std::memory_order_relaxed) & stopMask));
    }
    // Loop back-edges and calls a host call may take (0: no limit); counted afresh by each host call.
    void setStepLimit(uint64_t limit) { stepLimit = limit; }
    // Lower limits let a test reach them without building hundreds of megabytes.
    void setGrowthLimits(size_t stringLength, long long arrayIndex)
    {
        maxStringLength = stringLength;
        maxArrayIndex = arrayIndex;
    }
    // readFile refuses a file of more bytes than this with an error (ScriptFileTooLarge) that names
    // the file, its size and the limit; 0 restores the default.
    void setReadFileLimit(uint64_t bytes) { readFileLimit = bytes ? bytes : DefaultReadFileLimit; }
    uint64_t getReadFileLimit() const { return readFileLimit; }
    void setPermissions(uint32_t word) { permissions = word; }
    uint32_t getPermissions() const { return permissions; }
    // The function-table index of name's first definition in the loaded program, for
    // processUserFunctionRP's startIndex; -1 without a program or such a function.
    int64_t functionStartIndex(const char16_t* name) const;

    // ---- script calls (InterpreterW.cpp) ----
    // A script's call name() of a user function; the cursor is after the name.
    void processUserFunction(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* nameToken);
    // False (with an error recorded) when the stop request is set or the step limit is reached.
    bool checkRunLimits(KyProgramStore& prg);
    // Counts one nested user-function call, eval or function-value call while it lives; ok() is
    // false (with the depth error recorded) beyond MaxCallDepth.
    class CallDepthGuard {
    public:
        CallDepthGuard(InterpreterW& interpreter, KyProgramStore& prg);
        ~CallDepthGuard();
        CallDepthGuard(const CallDepthGuard&) = delete;
        CallDepthGuard& operator=(const CallDepthGuard&) = delete;
        bool ok() const { return entered; }

    private:
        InterpreterW& owner;
        bool entered = false;
    };

    // ---- statements (InterpreterWStatements.cpp) ----
    void processProgramStatement(VarStore& result, KyProgramStore& prg, bool valueWanted);
    void processProgramStatement(KyProgramStore& prg);
    void processBlockLoop(VarStore& result, KyProgramStore& prg, unsigned flags);
    // Reached from getVar after the keyword; the result of a statement handler is whether the
    // expression goes on (see Handler).
    bool processBlock(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* brace, bool valueWanted);
    bool process_if(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool processWhile(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_do(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_for(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_return(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_function(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool processUnSet(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_unDefine(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    // Calls a function value; the "(" is consumed.
    void processVariable_Function(VarStore& result, KyProgramStore& prg, const VarStore& function);
    // Skips a body whose condition was false: a "{" block, or one statement up to its ";".
    void skipBody(KyProgramStore& prg);

    // ---- expressions (InterpreterWExpressions.cpp) ----
    void getVar(VarStore& result, KyProgramStore& prg, bool valueWanted);
    long long getInteger(KyProgramStore& prg);
    void getString(StrStore& out, KyProgramStore& prg);
    // Truth of a condition; the integer reading of an operand.
    static bool isTrue(const VarStore& v);
    static long long integerReading(const VarStore& v);
    // left = left <op> right, for every binary operator kind.
    void combine(VarStore& left, const KyToken::KyTokenClass* op, const VarStore& right, KyProgramStore& prg);

    // A handler of one token kind; the token is consumed. True when a value was produced and the
    // expression goes on with its postfix call and binary operator; false when it is complete.
    using Handler = bool (InterpreterW::*)(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t,
                                           bool valueWanted);
    // The handler of a kind, or null for the default path (a user-function call or a bad token).
    static Handler handlerFor(uint32_t kind);
    // Constants, "(" expression ")", "}" and ";" (no value), "]" (ends an index expression).
    bool processConstant(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool processParenthesis(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool processNoValue(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool processEndBracket(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    // Records an error and answers true when "+" of the two would build a string beyond the limit.
    bool addWouldBeTooLong(const VarStore& left, const VarStore& right, KyProgramStore& prg) const;
    // Records KyErr::ScriptBadToken for a token that starts no expression.
    static void recordBadToken(KyProgramStore& prg, const KyToken::KyTokenClass* t);

    // ---- variables (InterpreterWVariables.cpp) ----
    bool processVariable(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool processFastRead(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool processFastAssign(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    // Resolves the variable expression after a marker: its name and reference chain. With writing
    // every missing variable, key or element is created undefined and a non-array container becomes
    // an array; without it nothing is created and a missing step gives null. name receives the
    // variable's name.
    VarStore* processVariable_GetRef(StrStore& name, KyProgramStore& prg, bool writing);
    // The same, recording the resolved steps in path (for walkPath after an evaluation).
    VarStore* resolveReference(KyVariablePath& path, KyProgramStore& prg, bool writing);
    // The value a resolved path names now (created when writing), or null.
    VarStore* walkPath(const KyVariablePath& path, KyProgramStore& prg, bool writing);
    // var, found before an evaluation that began at symbolEpoch epoch, or the path walked again when
    // that evaluation may have freed it.
    VarStore* refind(VarStore* var, const KyVariablePath& path, uint64_t epoch, KyProgramStore& prg);
    // The variable of the next token's name, or of a computed name "(" expression ")".
    VarStore* processVariable_GetName(KyVariablePath& path, KyProgramStore& prg, bool writing);
    // Reads one "[" or "." step (its token consumed) into step and applies it to container.
    VarStore* processVariable_ProcessIndex(VarStore* container, KyToken::KyTokenType kind, KyProgramStore& prg,
                                           bool writing, KyVariablePath::Step& step);
    // Applies a resolved step; null when it names nothing (or on an error, then recorded).
    VarStore* applyStep(VarStore* container, KyVariablePath::Step& step, KyProgramStore& prg, bool writing);
    // A call "(" or a chain of methods after a value; true when handled (the expression is complete).
    // With a path the value is found again after each method.
    bool applyPostfix(VarStore& result, KyProgramStore& prg, VarStore* value, const KyVariablePath* path);
    void processVariable_VarUndefined(KyProgramStore& prg);
    // True: handled, the expression is complete; false: value changed in place, evaluation goes on.
    // path (when given) finds value again after a method's arguments were evaluated.
    bool processVariable_DotFunction(VarStore& result, KyProgramStore& prg, VarStore* value,
                                     const KyToken::KyTokenClass* method, const KyVariablePath* path = nullptr);
    // After an argument-less method's name: skips its "(" ... ")" (or, where the compiler removed the
    // "(", up to the ")" that closes it).
    void skipMethodParentheses(KyProgramStore& prg, const KyToken::KyTokenClass* method);

    // ---- host keywords (InterpreterWHost.cpp) ----
    bool process_CurrentTarget(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_ProgressMessage(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t,
                                 bool valueWanted);
    bool process_addTarget(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_getEngineVar(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);

    // ---- attribute-value checks, conversions and dissection (KyStringChecks, KyListChecks, KyConversions) ----
    bool process_checkString(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_checkStringEx(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t,
                               bool valueWanted);
    bool process_checkArray(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_checkArrayKeys(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t,
                                bool valueWanted);
    bool process_convertString(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t,
                               bool valueWanted);
    bool process_convertStringEx(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t,
                                 bool valueWanted);
    bool process_dissect(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    // Consumes the "," between two arguments, or records KyErr::ScriptCommaExpected with the context.
    static bool expectComma(KyProgramStore& prg, const char16_t* context);
    // The syntax pattern of checkStringEx's check 74, compiled on first use.
    KyRegexSyntaxCheck regexSyntaxCheck;
    // ---- built-ins of arrays, JSON, value tests (InterpreterWArraysJson.cpp) and text (InterpreterWStrings.cpp) ----
    bool process_json_decode(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_json_encode(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    // Value methods with arguments, reached from processVariable_DotFunction with the cursor on the
    // "(" after the method's name. path (when given) finds value again after an argument was
    // evaluated; value may be result itself. The results are those of processVariable_DotFunction.
    bool process_hasValue(VarStore& result, KyProgramStore& prg, VarStore* value, const KyToken::KyTokenClass* method,
                          const KyVariablePath* path);
    bool process_insert(VarStore& result, KyProgramStore& prg, VarStore* value, const KyToken::KyTokenClass* method,
                        const KyVariablePath* path);
    bool process_setToVar(VarStore& result, KyProgramStore& prg, VarStore* value, const KyToken::KyTokenClass* method,
                          const KyVariablePath* path);
    bool process_beginsWith(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_endsWith(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_strpos(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_stripos(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_strlen(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_strcmp(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_getMidString(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_getStringBetween(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t,
                                  bool valueWanted);
    bool process_replaceString(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_ltrim(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_rtrim(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_trim(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_toLower(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_toUpper(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_pluralize(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_htmlspecialchars(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t,
                                  bool valueWanted);
    bool process_encodeUrl(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_decodeUrl(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    // The "(" of a built-in's arguments (already removed by the compiler after some names) and the
    // "," between them; false with the error recorded when missing.
    bool openArguments(KyProgramStore& prg, const KyToken::KyTokenClass* t, const char16_t* context);
    // Opens the arguments and reads texts separated by ","; false when an error is recorded.
    bool readTexts(KyProgramStore& prg, const KyToken::KyTokenClass* t, std::initializer_list<StrStore*> texts);
    // A further integer argument after ",", or absent when none follows.
    long long optionalInteger(KyProgramStore& prg, long long absent);
    // The shared bodies: prefix or suffix tests, searching, and trimming or case mapping in place.
    bool testEnds(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool noCase, bool suffix);
    bool searchText(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool noCase);
    bool changeText(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t);
    // ---- built-ins: values and matching (InterpreterWValues.cpp), files and system (InterpreterWSystem.cpp) ----
    bool process_toInt(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_toFloat(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_toString(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_toStringF(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    // getValueInt, getValueString and getValueFloat.
    bool process_getValue(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_isDefined(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    // isSet and isSetAny.
    bool process_isSet(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_setInt(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_eval(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_random(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    // matchCase, matchNoCase and matchNumber.
    bool process_matchCase(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_matchRegEx(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_replaceRegEx(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_ShellExecute(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_deleteFile(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    // existsFile and existsFolder.
    bool process_existsFile(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_getFileInfo(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_readFile(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    // The bytes of a regular file up to the read limit, read in slices that watch the stop request.
    // False with bytes empty: unreadable (no error), too large or stopped (an error recorded).
    bool readBoundedFile(KyProgramStore& prg, const StrStore& path, std::string& bytes);
    bool writeFileRP(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    // date and time.
    bool processTime(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_sleep(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_setPriority(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_playSound(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_clearCookies(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_resetLinkCache(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t,
                                bool valueWanted);
    bool process_getSourceLine(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_checkVersion(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    bool process_isDestructiveFunctionsEnabled(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t,
                                               bool valueWanted);
    // The argument list of built-in t: its "(" (which the compiler removed after some names), a ","
    // between arguments, its ")"; each records the syntax error with " for NAME()" and answers false.
    bool builtinOpen(KyProgramStore& prg, const KyToken::KyTokenClass* t);
    bool builtinComma(KyProgramStore& prg, const KyToken::KyTokenClass* t);
    bool builtinClose(KyProgramStore& prg, const KyToken::KyTokenClass* t);
    // Consumes a "," when one is next.
    static bool nextIsComma(KyProgramStore& prg);
    // Skips the arguments left unread up to and including the ")" of the built-in's list.
    static void skipRestOfArguments(KyProgramStore& prg);
    // Waits in slices of the script clock (KyScriptClock.h); false, with the stop recorded, when the
    // host's stop request ended the wait.
    bool pauseFor(KyProgramStore& prg, unsigned long long milliseconds);

    // The global variable a name token names (created when create is true), through a small
    // cache by token; a cached entry is used only while no global was deleted since it was made.
    VariableStoreWithName* findGlobal(const KyToken::KyTokenClass* nameToken, bool create);

    // ---- state ----
    // Counts deletions of global variables; whatever deletes one (unDefine) increments it first.
    // Each host call increments it too, as the host may delete variables between calls.
    uint64_t symbolEpoch = 0;
    KyScriptHost* host = nullptr;        // not owned
    ErrorStore2 error;
    StrStore workText;                   // scratch of the built-ins
    StrStoreEx workLocatedText;          // scratch of the built-ins
    KyProgramStore* program = nullptr;   // owned; null when none is loaded
    uint32_t permissions = 0;
    StrStore checkText;                  // scratch of the attribute-value checks
    IntStoreW runCounter;                // one element; read by getValueInt(13)
    SymbolValueStoreW globals;

private:
    // Counts nested getVar levels while it lives; ok() false (error recorded) beyond MaxNestingDepth.
    class NestingGuard {
    public:
        NestingGuard(InterpreterW& interpreter, KyProgramStore& prg);
        ~NestingGuard() { --owner.nesting; }
        bool ok() const { return fine; }

    private:
        InterpreterW& owner;
        bool fine;
    };

    // Evaluates the simple expression at the cursor of the loaded program when its values allow
    // (KyFastExpressions.h); false, with nothing changed, for the general path.
    bool evaluateFast(VarStore& result, KyProgramStore& prg);
    // Runs the statement at the cursor of the loaded program when its first handler is all of it
    // (KyFastExpressions::statementAt), doing what getVar does around that handler; false, with
    // nothing changed, for the general path.
    bool runFastStatement(VarStore& result, KyProgramStore& prg, bool valueWanted);
    // The value of a single constant at the cursor of the loaded program, the cursor moved past it,
    // where getVar would evaluate it; else null with nothing changed. Lives as long as the program.
    const VarStore* fastConstant(KyProgramStore& prg);
    // A variable operand's global, or null when it is missing.
    VariableStoreWithName* fastVariable(KyFastExpressions::Operand& operand)
    {
        // The program's tokens stay while the table lives, so the name need not be compared.
        if (operand.variable && operand.epoch == symbolEpoch) return operand.variable;
        operand.variable = globals.getVar(&operand.token->text);
        operand.epoch = symbolEpoch;
        return operand.variable;
    }
    // findGlobal for the name token at index of prg, remembered by index in the loaded program.
    VariableStoreWithName* findGlobalAt(KyProgramStore& prg, uint64_t index, bool create);

    // True when index names an entry of the program's function table.
    static bool functionsHaveEntry(const KyProgramStore& prg, long long index);
    // Reads the next token as a value or statement into result (getVar step 3 and 4).
    bool dispatch(VarStore& result, KyProgramStore& prg, const KyToken::KyTokenClass* t, bool valueWanted);
    // The compound assignments, "++" and "--" on a resolved variable.
    void assignCompound(VarStore& var, const KyToken::KyTokenClass* op, VarStore& result, KyProgramStore& prg,
                        bool valueWanted, const KyVariablePath& path);

    struct GlobalCacheEntry {
        const KyToken::KyTokenClass* token = nullptr;
        VariableStoreWithName* variable = nullptr;
        uint64_t epoch = 0;
    };
    static constexpr size_t GlobalCacheSize = 256;
    GlobalCacheEntry globalCache[GlobalCacheSize];
    KyFastExpressions fastExpressions;   // of the loaded program

    const std::atomic<bool>* stopRequest = nullptr;
    const std::atomic<uint32_t>* stopWord = nullptr;
    uint32_t stopMask = 0;
    VarStore* returnTarget = nullptr;   // the running user-function call's result
    uint64_t stepLimit = 0;
    uint64_t steps = 0;
    size_t maxStringLength = MaxStringLength;
    uint64_t readFileLimit = DefaultReadFileLimit;
    long long maxArrayIndex = MaxArrayIndex;
    unsigned callDepth = 0;
    unsigned nesting = 0;
};
