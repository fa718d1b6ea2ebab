// KyErrorNumbers: the system's error numbers, one name each.
//
// An error number says which check failed where. Most have ten digits, the day the check was
// written (yyyymmdd) and a serial; the oldest have seven or eight (yymmddn, yymmddnn), and the
// members of the pointer arrays eleven (the array's day and a member serial). Users see them in error records
// ("2011072605: write failed ..."), exception texts and the logs of other programs, so a number
// never changes and is never given to another check. Code and tests use the names, never the
// digits; KyErr::text gives the digits for a message.
#pragma once

#include <string>

namespace KyErr {

// The number's decimal digits, as messages begin with them ("2012121102").
inline std::u16string text(long long number)
{
    const std::string digits = std::to_string(number);
    return std::u16string(digits.begin(), digits.end());
}

// ---- error records ----
inline constexpr int TextOnly = 2019052500;                 // an error with a text and no number of its own

// ---- strings ----
inline constexpr int MatchNoCasePointer = 2014123000;       // StringBase::matchNoCase(const StringBase*) failed
inline constexpr int MatchNoCaseString = 2011041295;        // StringBase::matchNoCase(const StringBase&) failed
inline constexpr int MatchNoCaseText = 2011041294;          // StringBase::matchNoCase(const char16_t*) failed
inline constexpr int MatchNoCaseList = 2011041293;          // StringBase::matchNoCase(list) failed
inline constexpr int LocatedTextNoLocations = 2004020900;   // StrStoreEx::getLocation: the text has no locations
inline constexpr int LocatedTextIndexOutside = 9806043;     // StrStoreEx::getLocation: index past the text
inline constexpr int LocatedTextNullPointer = 9806044;      // StrStoreEx::getLocation: null pointer
inline constexpr int LocatedTextPointerOutside = 9806045;   // StrStoreEx::getLocation: pointer not in the text
inline constexpr int LocatedTextEndBeforeStart = 9806047;   // StrStoreEx::getStringWithLoc: end before start
inline constexpr int LocatedTextNoLocationsAt = 9806048;    // StrStoreEx::getStringWithLoc: the text has no locations
inline constexpr int LocatedTextStartOutside = 2006112700;  // StrStoreEx::getStringWithLoc: start not in the text
inline constexpr int LocatedTextEndOutside = 2006112701;    // StrStoreEx::getStringWithLoc: end not in the text
inline constexpr int StringListBadType = 2015123100;        // StringArrayStore: an entry type other than 1 or 2

// ---- pointer arrays (PointerArrayManagerT) ----
inline constexpr int PointerArrayCopy = 2014052802;             // copying an array failed
inline constexpr int PointerArrayMove = 2022030500;             // moving an array over another failed
inline constexpr long long PointerArrayClear = 20120817121;     // clear() failed
inline constexpr long long PointerArrayResize = 20120817122;    // resize() failed
inline constexpr long long PointerArraySearch = 20120817123;    // searchBinary() failed
inline constexpr long long PointerArrayReserve = 20120817124;   // reserve() failed (no memory)
inline constexpr long long PointerArraySetTo = 20120817126;     // setTo() failed
inline constexpr long long PointerArraySearchExact = 20120817128;  // searchBinary2() failed
inline constexpr long long PointerArraySet = 20120817129;       // setPointerNew() failed
inline constexpr int PointerArrayResetAfter = 2017030800;       // reset_After() failed

// ---- the editor control wrapper (KyEdit): an operation given a control it does not serve ----
inline constexpr int EditAddLine = 2017010900;            // addLine
inline constexpr int EditBeginUpdate = 2017010901;        // beginUpdate
inline constexpr int EditCanRedo = 2017010902;            // canRedo
inline constexpr int EditCanUndo = 2017010903;            // canUndo
inline constexpr int EditEndUpdate = 2017010904;          // endUpdate
inline constexpr int EditGetLine = 2017010905;            // getLine
inline constexpr int EditGetSelection = 2017010906;       // getSelection
inline constexpr int EditGetSource = 2017010907;          // getSource
inline constexpr int EditIsEmpty = 2017010908;            // isEmpty
inline constexpr int EditIsReadOnly = 2017010909;         // isReadOnly
inline constexpr int EditIsTextSelected = 2017010910;     // isTextSelected
inline constexpr int EditRedo = 2017010911;               // redo
inline constexpr int EditUndo = 2017010913;               // undo
inline constexpr int EditReset = 2017010914;              // reset
inline constexpr int EditGetCursorPoint = 2017010500;     // getCursorTPoint
inline constexpr int EditSetCursor = 2017012401;          // setCursor

// ---- files: loading (FileStore) ----
inline constexpr int FileNoStream = 9805261;                // loadFileEx without a file
inline constexpr int FileOpenFailed = 2006040600;           // cannot open the file for reading
inline constexpr int FileSeekEndFailed = 2006040601;        // fseek() to the end failed
inline constexpr int FileTellFailed = 2006040602;           // ftell() failed
inline constexpr int FileSeekStartFailed = 2006040603;      // fseek() back to the start failed
inline constexpr int FileReadFailed = 2006040604;           // fread() failed
inline constexpr int FileNoMemory = 2006040605;             // no memory for the file's bytes
inline constexpr int FileIsBinary = 2016103100;             // the stream is binary, not text
inline constexpr int FileInvalidUtf8 = 2017022700;          // the bytes are not valid UTF-8
inline constexpr int FileNotAnsiText = 2017030305;          // the bytes are not text in the ANSI code page
inline constexpr int FileDecodeFailed = 2012072400;         // converting from the file's code page failed

// ---- files: saving (FileStore) ----
inline constexpr int FileOpenModeFailed = 2011072604;       // cannot open the file for writing with that mode
inline constexpr int FileOpenWriteFailed = 2016062100;      // cannot open the file for writing
inline constexpr int FileWriteFailed = 2011072605;          // writing failed
inline constexpr int FileCommitFailed = 2011072606;         // completing the write (rename) failed
inline constexpr int FileConvertFailed = 2011072607;        // converting to the file's code page failed

// ---- files: lines in binary form (FileStore) ----
inline constexpr int LinesLoadNoFile = 2011012801;          // loadFromBinaryLines: no file
inline constexpr int LinesLoadCountFailed = 2011012802;     // loadFromBinaryLines: cannot read the line count
inline constexpr int LinesLoadLineFailed = 2011012803;      // loadFromBinaryLines: a line did not load
inline constexpr int LinesLoadLineThrew = 2011013000;       // loadFromBinaryLines: loading a line threw
inline constexpr int LinesSaveNoFile = 2011012805;          // saveToBinaryLines: no file
inline constexpr int LinesSaveCountFailed = 2011012806;     // saveToBinaryLines: cannot write the line count
inline constexpr int LinesSaveLineFailed = 2011012807;      // saveToBinaryLines: a line was not written

// ---- paths (PathProcessorW) ----
inline constexpr int PathModeRequired = 2012121100;         // getAbsolutePathFromRelative: flag 1 or 2 required
inline constexpr int PathDotsModeRequired = 2012121102;     // removeRelativeDirs: mode 1 or 2 required

// ---- XML reader (KyNodeClass) ----
inline constexpr int XmlEndTagLessThan = 2002071600;        // end tag: '<' expected
inline constexpr int XmlEndTagSlash = 2002071601;           // end tag: '/' expected
inline constexpr int XmlMisplacedEndTag = 2002071602;       // an end tag for another element
inline constexpr int XmlEndTagGreaterThan = 2002071603;     // end tag: '>' expected
inline constexpr int XmlChildFailed = 2002071604;           // a child node failed to load
inline constexpr int XmlLoadingChild = 2004120702;          // loading the children failed
inline constexpr int XmlMissingGreaterThan = 2004120703;    // a start tag without '>'
inline constexpr int XmlEndOfFileInElement = 2004120704;    // the text ends inside an element
inline constexpr int XmlMissingEquals = 2004120705;         // an attribute without '='
inline constexpr int XmlCommentNotClosed = 2004120900;      // '<!--' without '-->'
inline constexpr int XmlCDataNotClosed = 2004120901;        // '<![CDATA[' without ']]>'

// ---- script language: lexer and token compiler ----
inline constexpr int ScriptLeftParExpected = 98012902;      // '(' expected
inline constexpr int ScriptRightParExpected = 98012903;     // ')' expected
inline constexpr int ScriptCommaExpected = 98081402;        // ',' expected between arguments
inline constexpr int ScriptUnterminatedString = 98012904;   // a string without its closing quotation mark
inline constexpr int ScriptUnknownCharacter = 98012905;     // a character that starts no token
inline constexpr int ScriptUnterminatedComment = 98081601;  // '/*' without '*/'
inline constexpr int ScriptBlockExpected = 98081706;        // '{' expected to start a statement block
inline constexpr int ScriptBlockNotClosed = 98081707;       // the tokens end inside a skipped block
inline constexpr int ScriptStatementNotEnded = 2005032900;  // the tokens end inside a skipped statement
inline constexpr int ScriptNoMoreTokens = 2011062800;       // a token was wanted after the last
inline constexpr int ScriptNoMoreTokensThrown = 2013101802; // ... with no error record: thrown
inline constexpr int ScriptRightBraceWithoutLeft = 2011062900;  // '}' without '{'
inline constexpr int ScriptLeftBraceOpen = 2011062901;      // '{' without '}'
inline constexpr int ScriptRightParWithoutLeft = 2011070300;    // ')' without '('
inline constexpr int ScriptLeftParOpen = 2011070301;        // '(' without ')'
inline constexpr int ScriptElseWithoutBlock = 2016092101;   // "else" without a block before it

// ---- typed values and the symbol table ----
inline constexpr int SymbolNoMemory = 2012050801;           // SymbolValueStoreW: no memory for a value
inline constexpr int SymbolNullName = 2012051808;           // SymbolValueStoreW: a null name
inline constexpr int ValueUnknownOperator = 2012051701;     // an operator the values do not know
inline constexpr int ValueIntegerDivisionByZero = 2012051803;  // integer division by zero
inline constexpr int ValueFloatDivisionByZero = 2013020400;    // floating-point division by zero
inline constexpr int ValueModuloByZero = 2018062101;        // modulo by zero
inline constexpr int ValueArrayNullKey = 2012052500;        // an array element with a null key

// ---- script built-ins: values, matching and conversion; files, processes, time and system ----
inline constexpr int ScriptToStringFFormat = 2011041274;    // toStringF(): a format other than one float conversion
inline constexpr int ScriptReplaceRegExFailed = 2011071700; // replaceRegEx(): a pattern that does not compile
inline constexpr int ScriptIsSetNeedsVariable = 2012053002; // isSet() (and unset()) of something that is no variable
inline constexpr int ScriptIsSetAnyNeedsVariable = 2016090906;   // isSetAny() of something that is no variable
inline constexpr int ScriptEvalSyntax = 2014052101;         // eval(): the code does not tokenize
inline constexpr int ScriptEvalExecute = 2014052102;        // eval(): the code recorded an error while it ran
inline constexpr int ScriptRandomNegative = 2005081901;     // random() of a negative bound
inline constexpr int ScriptShellExecuteNeedsVariable = 2012061501;  // ShellExecute() of something that is no variable
inline constexpr int ScriptShellExecuteNeedsArray = 2012061502;     // ShellExecute() of a missing or non-array variable
inline constexpr int ScriptBadPriority = 98122401;          // setPriority() of a level other than 1, 2, 3

// ---- script interpreter ----
inline constexpr int ScriptUndefinedFunction = 99121301;    // a call of a user function that is not defined
inline constexpr int ScriptEndBracketExpected = 99072001;   // ']' expected after an array index
inline constexpr int ScriptForSemicolonExpected = 98081401; // ';' expected after a for loop's condition
inline constexpr int ScriptWhileExpected = 98081701;        // "while" expected after a do block
inline constexpr int ScriptEmptyVariableName = 2012051702;  // a computed variable name is empty
inline constexpr int ScriptCallWhereVariable = 2012051703;  // "(" directly after a variable
inline constexpr int ScriptUndefinedVariable = 2012051705;  // reading an undefined variable or element
inline constexpr int ScriptVariableException = 2012051706;  // an exception inside a variable expression
inline constexpr int ScriptBadToken = 2012051801;           // a token that starts no expression
inline constexpr int ScriptNoBinaryMeaning = 2012051804;    // an operator token without a binary meaning (thrown)
inline constexpr int ScriptExpressionException = 2012051805;   // an exception inside an expression
inline constexpr int ScriptBadIndexType = 2012052800;       // an index that is neither integer nor string
inline constexpr int ScriptNegativeIndex = 2012052900;      // a negative index
inline constexpr int ScriptKeyWithoutContainer = 2012053000;   // a key step without a container
inline constexpr int ScriptUnsetNeedsVariable = ScriptIsSetNeedsVariable;   // unset() of something that is no variable
inline constexpr int ScriptAddTargetNeedsVariable = 2012053100;   // addTarget() of something that is no variable
inline constexpr int ScriptAddTargetNeedsArray = 2012053101;      // addTarget() of a missing or non-array variable
inline constexpr int ScriptCompoundOnUndefined = 2012070400;    // a compound assignment to an undefined value
inline constexpr int ScriptUnknownMethod = 2012101000;      // a method name that is no method
inline constexpr int ScriptBoundOperator = 2013012901;      // a bound string on an operator other than == or != (thrown)
inline constexpr int ScriptMethodException = 2013090906;    // an exception inside a value method
inline constexpr int ScriptFastUndefinedVariable = 2013101801;  // a plain read of an undefined variable
inline constexpr int ScriptIfException = 2011041248;        // an exception inside an if statement
inline constexpr int ScriptNotAFunction = 2014052801;       // calling a value that is no function value
inline constexpr int ScriptEngineVarException = 2020121800; // an exception inside getEngineVar()
inline constexpr int ScriptStopped = 2026121402;            // the host asked the running script to stop
inline constexpr int ScriptCallsTooDeep = 2026121403;       // user-function, eval or function-value calls nested too deep
inline constexpr int ScriptNestingTooDeep = 2026121404;     // expressions or statements nested too deep
inline constexpr int ScriptStepLimit = 2026121405;          // the host's step limit was reached
inline constexpr int ScriptStringTooLong = 2026121406;      // "+" would build a string beyond the limit
inline constexpr int ScriptIndexTooLarge = 2026121407;      // an array index beyond the limit
inline constexpr int ScriptFileTooLarge = 2026121408;       // readFile() of a file beyond the read limit
// attribute-value checks
inline constexpr int ScriptCheckStringException = 2011041224;     // an exception inside checkString()
inline constexpr int ScriptCheckStringExException = 2011041225;   // an exception inside checkStringEx()
inline constexpr int ScriptCheckArrayNotArray = 2006051203;       // checkArray() of a value that is no array

// ---- script language: built-ins of arrays, JSON and text ----
inline constexpr int ScriptJsonEncodeNeedsVariable = 2014040400;   // json_encode() of something that is no variable
inline constexpr int ScriptJsonEncodeException = 2014040401;       // an exception inside json_encode()

// ---- application core ----
inline constexpr int DebugLogFailed = 2022060600;           // writing a debug-log line threw
inline constexpr int FormPlacementLoad = 2018031901;        // loadFormStuff failed
inline constexpr int FormPlacementApply = 2018031902;       // loadFormStuffAux failed
inline constexpr int UpdateInstalling = 2014090500;         // qmv's exit code when a downloaded update installs

// ---- main window: document tabs ----
inline constexpr int SelectTabFailed = 2021061204;          // an exception while a document tab was selected
inline constexpr int SelectTabWithIndexFailed = 2021061203; // ... while the tab at an index was looked up

// ---- main window: dynamic help ----
inline constexpr int DynamicHelpSuspendNegative = 2022031700;  // the suspension counter went below zero

// ---- command-line processor ----
inline constexpr int EngineJobFailed = 2010112300;          // the engine's last error of a failed job
inline constexpr int FastCGINoInput = 2014012300;           // a request with neither COMMANDLINEARGS nor data
inline constexpr int EngineConfigurationNotLoaded = 2014012301;  // the engine configuration did not load
inline constexpr int NotifyArgumentsMissing = 98110601;     // -E without window class or message
inline constexpr int NotifyWindowNotFound = 98110604;       // -E, -H: no window of the class
inline constexpr int NotifyFailed = 98110701;               // -E, -H: the window could not be told
inline constexpr int IniNotClosed = 2011062000;             // an options file is open where none may be
inline constexpr int IniValueExists = 2011061300;           // ValueExists without an open options file
inline constexpr int IniDeleteKey = 2011061704;             // DeleteKeyIni without an open options file
inline constexpr int IniDeleteKeyIfEmpty = 2011061705;      // DeleteKeyIfEmptyIni ...
inline constexpr int IniReadBool = 2011061706;              // ReadBool(bool&) ...
inline constexpr int IniReadBoolInt = 2011061707;           // ReadBool(int&) ...
inline constexpr int IniReadFloat = 2011061708;             // ReadFloatIni ...
inline constexpr int IniReadInteger = 2011061710;           // ReadInt64Ini ...
inline constexpr int IniReadString = 2011061711;            // ReadString(StrStore&) ...
inline constexpr int IniReadStringBuffer = 2011061712;      // ReadString(buffer) ...
inline constexpr int IniWriteBool = 2011061714;             // WriteBool ...
inline constexpr int IniWriteFloat = 2011061715;            // WriteFloat ...
inline constexpr int IniWriteInteger = 2011061716;          // WriteIntegerIni ...
inline constexpr int IniWriteText = 2011061717;             // WriteString(const char16_t*) ...
inline constexpr int IniWriteStrStore = 2011061718;         // WriteString(const StrStore&) ...
inline constexpr int IniWriteStdString = 2011061720;        // WriteString(const std::u16string&) ...


// ---- Batch Wizard ----
inline constexpr int BatchOptionNoSuchText = 2011092700;    // BatchWizClass::getString: no text for the selector
inline constexpr int BatchTargetNoSuchText = 2012091000;    // BatchWizTargetClass::getStringAux: bit 0x1000
inline constexpr int BatchTargetNoSuchSetter = 2012091001;  // BatchWizTargetClass::setString: bit 0x20
inline constexpr int BatchTargetProblem = 2008052802;       // a target's error recorded through setString 0x40
inline constexpr int BatchListNoRoot = 2004120706;          // a target list without its root element

// ---- inserters ----
inline constexpr int InserterNoRoot = 2004120701;           // an inserter file without its root element

// ---- Batch Wizard runs ----
inline constexpr int BatchJobPhaseFailed = 2011031502;      // an exception ended the phases of a run
inline constexpr int BatchJobEndFailed = 2021071600;        // an exception in the end steps of a run
inline constexpr int BatchWorkThreadFailed = 2011031800;    // an exception ended the engine work thread
inline constexpr int BatchTargetOutOfMemory = 2011032000;   // memory ran out while a target was processed
inline constexpr int BatchTargetFailed = 2011032001;        // an exception while a target was processed
inline constexpr int BatchQueueCountMismatch = 2011032401;  // the work queue's count differs from its slots
inline constexpr int BatchToolOutOfMemory = 2011031500;     // memory ran out while a target's tool ran
inline constexpr int BatchToolFailed = 2011020701;          // an exception while a target's tool ran
inline constexpr int BatchValidateFailed = 2011032404;      // an exception in go_Validate
inline constexpr int BatchValidateRun = 2011033101;         // ... while its engine job ran
inline constexpr int BatchValidateRunFailed = 2011033002;   // ... while its failed run was handled
inline constexpr int BatchResultsFailed = 2011032402;       // an exception while the results were read
inline constexpr int BatchMainPhaseFailed = 2011061703;     // an exception in the main phase
inline constexpr int BatchFinalizeFailed = 2011112800;      // an exception in the last phase
inline constexpr int BatchProcessFlagEmptySlot = 2011120604;  // setProcessFlag: an empty slot in the list

}  // namespace KyErr
