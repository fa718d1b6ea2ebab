// Tokens of the script language, the lexer and the program store.
//
// A script's source is compiled (tokenize, KyTokenCompiler.cpp) into a flat array of tokens held by
// a KyProgramStore; the interpreter walks that array with the store's cursor. The lexer (the static
// KyProgramStore::getToken) reads one token at a time from a located text and is also used directly
// by ParserW and the interpreter's template functions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ErrorStore2.h"
#include "IntStoreW.h"
#include "KyException.h"
#include "PointerArrayManagerT.h"
#include "StrStore.h"
#include "StrStoreEx.h"
#include "StrStore_WithCounter.h"

namespace KyToken {

// Token kinds. Every token starts as tkName; the compiler sets the others from the text. The
// numbers are shared with the interpreter and must not change.
enum KyTokenType : uint32_t {
    tkName = 1,
    tkAssign = 2,             // =
    tkAndAssign = 3,          // &=
    tkShlAssign = 4,          // <<=
    tkOrAssign = 5,           // |=
    tkShrAssign = 6,          // >>=
    tkXorAssign = 7,          // ^=
    tkDivAssign = 8,          // /=
    tkSubAssign = 9,          // -=
    tkModAssign = 10,         // %=
    tkMulAssign = 11,         // *=
    tkAddAssign = 12,         // +=
    tkMul = 13,               // *
    tkBitAnd = 14,            // &
    tkShl = 15,               // <<
    tkBitOr = 16,             // |
    tkShr = 17,               // >>
    tkBitXor = 18,            // ^
    tkComma = 19,             // ,
    tkDecrement = 20,         // --
    tkEqual = 21,             // ==
    tkArrow = 22,             // =>
    tkNot = 23,               // !
    tkFloat = 24,             // float constant
    tkDiv = 25,               // /
    tkGreater = 26,           // >
    tkGreaterEqual = 27,      // >=
    tkIdentical = 28,         // ===
    tkNotIdentical = 29,      // !==
    tkIncrement = 30,         // ++
    tkNotEqual = 31,          // != and <>
    tkInt = 32,               // integer constant (named constants too)
    tkLeftBrace = 33,         // {
    tkLeftPar = 34,           // (
    tkLeftBracket = 35,       // [
    tkLess = 36,              // <
    tkLessEqual = 37,         // <=
    tkLogicalAnd = 38,        // &&
    tkLogicalOr = 39,         // ||
    tkMinus = 40,             // -
    tkMod = 41,               // %
    tkDot = 42,               // . (every token starting with ".")
    tkMethodDot = 43,         // . before a name that is followed by "("
    tkPlus = 44,              // +
    tkString = 45,            // quoted string
    tkRightBrace = 46,        // }
    tkRightPar = 47,          // )
    tkRightBracket = 48,      // ]
    tkSemicolon = 49,         // ;
    tkVar = 50,               // $ or #
    tkVarBeforeSeparator = 51,// marker of a plain name followed by , { ) or ;
    tkVarBeforeAssign = 52,   // marker of a plain name followed by =

    // Keywords and built-ins, in case-insensitive alphabetical order of their texts.
    kw_ShellExecute = 53,
    kw_addValue_Internal = 54,        // interpreter built-in; no source text gives it
    kw_array = 55,
    kw_array_search = 56,
    kw_arrayLength = 57,
    kw_beginsWithCase = 58,
    kw_beginsWithNoCase = 59,
    kw_checkArray = 60,
    kw_checkArrayKeys = 61,
    kw_checkString = 62,
    kw_checkStringEx = 63,
    kw_checkVersion = 64,
    kw_clearCookies = 65,
    kw_collapseSpaces = 66,
    kw_convertString = 67,
    kw_convertStringEx = 68,
    kw_Unused69 = 69,
    kw_date = 70,
    kw_decodeUrl = 71,
    kw_deleteFile = 72,
    kw_dissect = 73,
    kw_do = 74,
    kw_else = 75,
    kw_elseif = 76,
    kw_encodeUrl = 77,
    kw_endsWithCase = 78,
    kw_endsWithNoCase = 79,
    kw_eval = 80,
    kw_existsFile = 81,
    kw_existsFolder = 82,
    kw_for = 83,
    kw_function = 84,
    kw_SingleStringArg85 = 85,        // no text has it; the compiler still binds its string argument
    kw_getFileInfo = 86,
    kw_getHashString = 87,
    kw_getMidString = 88,
    kw_getSourceLine = 89,
    kw_getStringBetween = 90,
    kw_getValueFloat = 91,
    kw_getValueInt = 92,
    kw_getValueString = 93,
    kw_hasValue = 94,
    kw_hasValueNoCase = 95,
    kw_htmlspecialchars = 96,
    kw_if = 97,
    kw_insert = 98,
    kw_isArray = 99,
    kw_Unused100 = 100,
    kw_isDefined = 101,
    kw_isDestructiveFunctionsEnabled = 102,
    kw_isEmpty = 103,
    kw_isEmpty2 = 104,
    kw_isInt = 105,
    kw_isNotEmpty = 106,
    kw_isNotSet = 107,
    kw_isSet = 108,
    kw_isSetAny = 109,
    kw_isString = 110,
    kw_isValueInArray_Internal = 111, // interpreter built-in; no source text gives it
    kw_isZero = 112,
    kw_json_decode = 113,
    kw_json_encode = 114,
    kw_lastIndex = 115,
    kw_ltrim = 116,
    kw_matchCase = 117,
    kw_matchNoCase = 118,
    kw_matchNumber = 119,
    kw_matchRegEx = 120,
    kw_playSound = 121,
    kw_pluralize = 122,
    kw_random = 123,
    kw_readFile = 124,
    kw_replaceRegEx = 125,
    kw_replaceStringCase = 126,
    kw_replaceStringNoCase = 127,
    kw_reset = 128,
    kw_resetArray = 129,
    kw_resetInt = 130,
    kw_resetLinkCache = 131,
    kw_resetStringSetCase = 132,
    kw_resetStringSetNoCase = 133,
    kw_resetString = 134,
    kw_return = 135,
    kw_rtrim = 136,
    kw_Unused137 = 137,
    kw_setInt = 138,
    kw_setPriority = 139,
    kw_setToVar = 140,
    kw_sleep = 141,
    kw_strcmp = 142,
    kw_stricmp = 143,
    kw_stringLength = 144,
    kw_stripos = 145,                 // also getStringStartIndex
    kw_strlen = 146,
    kw_strncmp = 147,
    kw_strnicmp = 148,
    kw_strpos = 149,
    kw_time = 150,
    kw_toFloat = 151,
    kw_toInt = 152,
    kw_toLower = 153,
    kw_toString = 154,
    kw_toStringF = 155,
    kw_toUpper = 156,
    kw_trim = 157,
    kw_unDefine = 158,
    kw_unset = 159,
    kw_while = 160,
    kw_writeFile = 161,

    // Names the Batch Wizard's interpreter handles.
    host_CurrentTarget = 20001,
    host_CurrentTargetWithRedirect = 20002,
    host_ProgressMessage = 20003,
    host_addTarget = 20004,
    host_addTarget_ASync = 20005,
    host_getEngineVar = 20006,
};

// True for the built-ins whose "(" the compiler removes when it follows their name (those that
// take a string or a value first: toInt, isSet, matchNoCase, strcmp ...). Their argument list
// then ends at a ")" that has no "(" before it.
bool compilerRemovesLeftPar(uint32_t kind);

// One token.
class KyTokenClass {
public:
    // flags
    static constexpr uint32_t FlagLinked = 0x01;           // value is the index of the partner / chain end
    static constexpr uint32_t FlagIntParams = 0x02;        // constant arguments moved to intParams, "(" removed
    static constexpr uint32_t FlagComparison = 0x04;
    static constexpr uint32_t FlagLogical = 0x08;
    static constexpr uint32_t FlagChild = 0x10;            // a string constant is bound as child
    static constexpr uint32_t FlagBinary = 0x20;
    static constexpr uint32_t FlagStringBeforeSep = 0x40;  // quoted string directly before , { or )

    // state (the lexer's state word)
    static constexpr uint32_t StateQuoted = 0x1;
    static constexpr uint32_t StateEnd = 0x2;              // only white space followed the token
    static constexpr uint32_t StateDoubleQuoted = 0x4;

    // Created for float constants and for constant parameter lists.
    class ExtraClass {
    public:
        IntStoreW* intParams = nullptr;   // owned, may be null
        double floatValue = 0.0;

        ExtraClass() = default;
        ExtraClass(const ExtraClass& other);
        ExtraClass& operator=(const ExtraClass& other);
        ~ExtraClass() { delete intParams; }
    };

    StrStore text{0, 0, 0};
    uint32_t flags = 0;
    uint32_t state = 0;
    bool hasValue = false;
    bool isCall = false;
    char16_t firstChar = 0;          // 0 for a quoted string
    char16_t firstCharAlways = 0;
    KyTokenClass* child = nullptr;   // owned
    uint64_t sourceIndex = 0;
    KyTokenType kind = tkName;
    int64_t value = 0;
    ExtraClass* extra = nullptr;     // owned

    KyTokenClass() = default;
    KyTokenClass(const KyTokenClass& other);
    KyTokenClass& operator=(const KyTokenClass& other);
    ~KyTokenClass();

    bool isQuoted() const { return (state & StateQuoted) != 0; }
    bool isLinked() const { return (flags & FlagLinked) != 0; }
    double getFloatValue() const { return extra ? extra->floatValue : 0.0; }
    const IntStoreW* getIntParams() const { return extra ? extra->intParams : nullptr; }
    // The extra pair, created when missing.
    ExtraClass& getExtra();
};

}  // namespace KyToken

// Thrown by KyProgramStore::getNextToken_WithThrow at the end of the tokens.
class KyPrgStore_NoMoreTokens_Exception : public Exception {
public:
    explicit KyPrgStore_NoMoreTokens_Exception(const char16_t* message) : Exception(message) {}
    explicit KyPrgStore_NoMoreTokens_Exception(std::u16string message) : Exception(std::move(message)) {}
    const char16_t* ClassName() const override { return u"KyPrgStore_NoMoreTokens_Exception"; }
};

// A compiled program and its token cursor. A store either owns its parts (flags bits 0x1..0x8) or
// views another store's (a child made by copy_AsChild, which must not outlive its parent).
class KyProgramStore {
public:
    static constexpr uint32_t OwnsTokens = 0x1;
    static constexpr uint32_t OwnsError = 0x2;
    static constexpr uint32_t OwnsFunctions = 0x4;
    static constexpr uint32_t OwnsSource = 0x8;
    static constexpr uint32_t OwnershipBits = 0xF;

    // Lexer flag: "+" and "-" are always operators.
    static constexpr unsigned LexSignsAreOperators = 0x1;
    // tokenize flag: build the function table.
    static constexpr unsigned TokenizeFunctionTable = 0x1;

    ErrorStore2* error = nullptr;                                   // owned with OwnsError
    uint64_t cursor = 0;                                            // index of the next token
    uint64_t count = 0;                                             // number of tokens
    uint32_t flags = 0;
    PointerArrayManagerT<KyToken::KyTokenClass>* tokens = nullptr;   // owned with OwnsTokens
    PointerArrayManagerT<StrStore_WithCounter>* functions = nullptr; // owned with OwnsFunctions
    StrStore* source = nullptr;                                     // owned with OwnsSource
    bool returnSeen = false;                                        // set by the interpreter's return

    KyProgramStore() = default;
    // A store that reports into err without owning it.
    explicit KyProgramStore(ErrorStore2* err) : error(err) {}
    KyProgramStore(const KyProgramStore&) = delete;
    KyProgramStore& operator=(const KyProgramStore&) = delete;
    ~KyProgramStore() { deleteStuff(0); }

    // ---- lexer ----
    // Reads the token at src's cursor into token.text; false when an error is (or already was)
    // recorded in err. See KyToken.cpp for the rules.
    static bool getToken(KyToken::KyTokenClass& token, unsigned* state, StrStoreEx& src, ErrorStore2& err,
                         unsigned flags);

    // ---- reading tokens ----
    // The token at cursor (the cursor moves past it), or getTokenError() at the end.
    KyToken::KyTokenClass* getNextToken()
    {
        if (cursor < count && tokens) return tokens->at(cursor++);
        return getTokenError();
    }
    KyToken::KyTokenClass* getNextToken_WithThrow();
    // The token at cursor without moving, or null at the end.
    KyToken::KyTokenClass* peekToken() const;
    // Steps the cursor back one token (not below 0).
    void ungetToken()
    {
        if (cursor > 0) --cursor;
    }
    KyToken::KyTokenClass* getTokenAt(uint64_t index) const
    {
        return (tokens && index < count) ? tokens->at(index) : nullptr;
    }
    // Records KyErr::ScriptNoMoreTokens (when there is an error record); null.
    KyToken::KyTokenClass* getTokenError();
    // Records KyErr::ScriptNoMoreTokens, or without a record throws KyPrgStore_NoMoreTokens_Exception.
    [[noreturn]] void getTokenError_WithThrow();

    // ---- cursor and state ----
    bool isError() const { return error && error->hasError(); }
    void setCurrentTokenIndex(uint64_t index)
    {
        if (index <= count) cursor = index;
    }
    uint64_t getFunctionTokenIndexFast(size_t n) const { return functions->at_Fast(n)->counter; }
    long long getFunctionStartIndex(const char16_t* name, size_t start) const;
    long long getFunctionStartIndex(const KyStuff::StringBase& name, size_t start) const
    {
        return getFunctionStartIndex(name.c_str(), start);
    }

    // ---- checks (each reads the next token) ----
    bool checkForLeftPar(const char16_t* extra);
    bool checkForRightPar(const char16_t* extra);
    bool checkForVar();

    // ---- error helpers ----
    // ErrorMisplaced: "misplaced or missing <expected> where token '<t>' found<extra>" + source part;
    // ErrorPattern: extra is a pattern whose %s receives expected, + source part. Always false.
    static constexpr unsigned int ErrorMisplaced = 0x1;
    static constexpr unsigned int ErrorPattern = 0x2;
    bool printErrorMessage(int number, const char16_t* extra, const char16_t* expected, unsigned flags);
    void setErrorWithSource(ErrorStore2& err, int number, const KyStuff::StringBase& text);
    void setErrorWithSource(int number, const KyStuff::StringBase& text)
    {
        if (error) setErrorWithSource(*error, number, text);
    }
    void addSourceToError();
    // SourceWrapped wraps the excerpt as " (source: ...excerpt...)". token null: the token before cursor.
    static constexpr unsigned int SourceWrapped = 0x1;
    void compileSourceString(StrStore& out, const KyToken::KyTokenClass* token, unsigned flags) const;
    void compileSourceString_UsingIndexes(StrStore& out, size_t first, size_t last) const;
    void getCurrentVariableName(StrStore& out) const;
    // out = pattern with its "%s" filled with arg ("%%" gives "%"); a pattern holding any other
    // conversion is taken as plain text. Never hands the pattern to a formatter.
    static void fillStringPattern(StrStore& out, const char16_t* pattern, const char16_t* arg);

    // ---- lifetime ----
    // keep bit 0x1 keeps an owned error record.
    void deleteStuff(unsigned keep);
    void copy_AsChild(const KyProgramStore& other);
    void copy_AsIndependent(const KyProgramStore& other);

    // ---- compiler (KyTokenCompiler.cpp) ----
    void tokenize(StrStoreEx* src, unsigned flags);
    void tokenize_Main(StrStoreEx* src);
    void tokenize_Compact();
    void tokenize_Finalize();
    void tokenize_Finalize_elseif(size_t index);
    void tokenize_GetSingleStringArg(size_t index);
    void tokenize_GetSingleStringArg2(size_t index);
    void tokenize_GetIntParamList(size_t index);
    void tokenize_RemoveLeftPar(size_t index);
    void setInt(KyToken::KyTokenClass* token, int v, long long index);

    // ---- skipping ----
    void skipBlockAux(const KyToken::KyTokenClass* first);
    void skipBlockUntilFast(char16_t close, char16_t open);

private:
    // Records number with text in the store's error record (created when missing).
    ErrorStore2& errorRecord();
    // Compiler helpers: slot access and removal during classification (slots may be empty).
    KyToken::KyTokenClass* slot(size_t index) const;
    void removeSlot(size_t index);
    long long nextNonEmpty(size_t index) const;   // index of the next non-empty slot after index, or -1
    long long prevNonEmpty(size_t index) const;   // index of the nearest non-empty slot before index, or -1
    void classifyToken(size_t index, IntStoreW& braces, IntStoreW& pars);
    void buildFunctionTable();
};
