// The token compiler: source text to a linked token array with its function table, and the two
// block-skipping operations the interpreter runs over that array.
#include <string_view>
#include <unordered_map>
#include <vector>

#include "KyErrorNumbers.h"
#include "KyTextPredicates.h"
#include "KyToken.h"
#include "KyWide.h"

using KyToken::KyTokenClass;
using namespace KyToken;

namespace {

// For keywords, built-ins and host names only kind is used. For a named constant isConstant is
// set, and classifyToken passes value to setInt, which turns the token into a tkInt.
struct WordEntry {
    KyTokenType kind;
    bool isConstant;
    int value;
};

// Keywords, built-ins, host names and named constants; exact (case-sensitive) texts.
const std::unordered_map<std::u16string_view, WordEntry>& wordTable()
{
    // Built once, on the first call. The keys are views, not copies, which works because they view
    // string literals that live as long as the program; a key made from a temporary string would
    // dangle.
    static const std::unordered_map<std::u16string_view, WordEntry> table = [] {
        std::unordered_map<std::u16string_view, WordEntry> t;
        const struct {
            const char16_t* text;
            KyTokenType kind;
        } words[] = {
            {u"ShellExecute", kw_ShellExecute}, {u"array", kw_array}, {u"array_search", kw_array_search},
            {u"arrayLength", kw_arrayLength}, {u"beginsWithCase", kw_beginsWithCase},
            {u"beginsWithNoCase", kw_beginsWithNoCase}, {u"checkArray", kw_checkArray},
            {u"checkArrayKeys", kw_checkArrayKeys}, {u"checkString", kw_checkString},
            {u"checkStringEx", kw_checkStringEx}, {u"checkVersion", kw_checkVersion},
            {u"clearCookies", kw_clearCookies}, {u"collapseSpaces", kw_collapseSpaces},
            {u"convertString", kw_convertString}, {u"convertStringEx", kw_convertStringEx}, {u"date", kw_date},
            {u"decodeUrl", kw_decodeUrl}, {u"deleteFile", kw_deleteFile}, {u"dissect", kw_dissect}, {u"do", kw_do},
            {u"else", kw_else}, {u"elseif", kw_elseif}, {u"encodeUrl", kw_encodeUrl},
            {u"endsWithCase", kw_endsWithCase}, {u"endsWithNoCase", kw_endsWithNoCase}, {u"eval", kw_eval},
            {u"existsFile", kw_existsFile}, {u"existsFolder", kw_existsFolder}, {u"for", kw_for},
            {u"function", kw_function}, {u"getFileInfo", kw_getFileInfo}, {u"getHashString", kw_getHashString},
            {u"getMidString", kw_getMidString}, {u"getSourceLine", kw_getSourceLine},
            {u"getStringBetween", kw_getStringBetween}, {u"getValueFloat", kw_getValueFloat},
            {u"getValueInt", kw_getValueInt}, {u"getValueString", kw_getValueString}, {u"hasValue", kw_hasValue},
            {u"hasValueNoCase", kw_hasValueNoCase}, {u"htmlspecialchars", kw_htmlspecialchars}, {u"if", kw_if},
            {u"insert", kw_insert}, {u"isArray", kw_isArray}, {u"isDefined", kw_isDefined},
            {u"isDestructiveFunctionsEnabled", kw_isDestructiveFunctionsEnabled}, {u"isEmpty", kw_isEmpty},
            {u"isEmpty2", kw_isEmpty2}, {u"isInt", kw_isInt}, {u"isNotEmpty", kw_isNotEmpty},
            {u"isNotSet", kw_isNotSet}, {u"isSet", kw_isSet}, {u"isSetAny", kw_isSetAny},
            {u"isString", kw_isString}, {u"isZero", kw_isZero}, {u"json_decode", kw_json_decode},
            {u"json_encode", kw_json_encode}, {u"lastIndex", kw_lastIndex}, {u"ltrim", kw_ltrim},
            {u"matchCase", kw_matchCase}, {u"matchNoCase", kw_matchNoCase}, {u"matchNumber", kw_matchNumber},
            {u"matchRegEx", kw_matchRegEx}, {u"playSound", kw_playSound}, {u"pluralize", kw_pluralize},
            {u"random", kw_random}, {u"readFile", kw_readFile}, {u"replaceRegEx", kw_replaceRegEx},
            {u"replaceStringCase", kw_replaceStringCase}, {u"replaceStringNoCase", kw_replaceStringNoCase},
            {u"reset", kw_reset}, {u"resetArray", kw_resetArray}, {u"resetInt", kw_resetInt},
            {u"resetLinkCache", kw_resetLinkCache}, {u"resetStringSetCase", kw_resetStringSetCase},
            {u"resetStringSetNoCase", kw_resetStringSetNoCase}, {u"resetString", kw_resetString},
            {u"return", kw_return}, {u"rtrim", kw_rtrim}, {u"setInt", kw_setInt}, {u"setPriority", kw_setPriority},
            {u"setToVar", kw_setToVar}, {u"sleep", kw_sleep}, {u"strcmp", kw_strcmp}, {u"stricmp", kw_stricmp},
            {u"stringLength", kw_stringLength}, {u"stripos", kw_stripos}, {u"getStringStartIndex", kw_stripos},
            {u"strlen", kw_strlen}, {u"strncmp", kw_strncmp}, {u"strnicmp", kw_strnicmp}, {u"strpos", kw_strpos},
            {u"time", kw_time}, {u"toFloat", kw_toFloat}, {u"toInt", kw_toInt}, {u"toLower", kw_toLower},
            {u"toString", kw_toString}, {u"toStringF", kw_toStringF}, {u"toUpper", kw_toUpper},
            {u"trim", kw_trim}, {u"unDefine", kw_unDefine}, {u"unset", kw_unset}, {u"while", kw_while},
            {u"writeFile", kw_writeFile}, {u"CurrentTarget", host_CurrentTarget},
            {u"CurrentTargetWithRedirect", host_CurrentTargetWithRedirect},
            {u"ProgressMessage", host_ProgressMessage}, {u"addTarget", host_addTarget},
            {u"addTarget_ASync", host_addTarget_ASync}, {u"getEngineVar", host_getEngineVar},
        };
        for (const auto& w : words) t.emplace(w.text, WordEntry{w.kind, false, 0});
        const struct {
            const char16_t* text;
            int value;
        } constants[] = {
            {u"TRUE", 1}, {u"true", 1}, {u"t", 1}, {u"FALSE", 0}, {u"false", 0}, {u"f", 0},
            {u"MSG_WARNING", 8}, {u"MSG_ERROR", 16}, {u"MSG_COMMENT", 32}, {u"MSG_MESSAGE", 64},
            {u"MSGBOX_INFORMATION", 1}, {u"MSGBOX_ERROR", 2}, {u"MSGBOX_WARNING", 4},
            {u"MSGBOX_YESNOQUESTION", 128}, {u"SET_ATTRIBUTE", 1}, {u"SET_ATTVALUE", 2},
            {u"SET_ATTANDATTVALUE", 3}, {u"SET_NOCASECHECK", 4}, {u"SET_NOVALUEREQUIRED", 8},
        };
        // emplace keeps the entry that is already there, so a constant spelled like a word above
        // would be dropped silently. Case matters as well: TRUE, true and t are three entries, and
        // True is an ordinary name.
        for (const auto& c : constants) t.emplace(c.text, WordEntry{tkInt, true, c.value});
        return t;
    }();
    return table;
}

// One operator text with the kind it gives and the flag bits that classifyToken ORs into the
// token. Two texts may share a kind, as != and <> do.
struct OperatorEntry {
    const char16_t* text;
    KyTokenType kind;
    uint32_t flags;
};

// The comparison and logical bits also steer the compiler: a "-" after an operator that carries
// either of them is folded into the integer constant that follows.
constexpr uint32_t CompareFlags = KyTokenClass::FlagComparison | KyTokenClass::FlagBinary;   // 0x24
constexpr uint32_t LogicFlags = KyTokenClass::FlagLogical | KyTokenClass::FlagBinary;        // 0x28

// Brackets ( ) { } and the dot are absent because classifyToken handles them before it looks here.
// An entry with flags 0 can still become binary, since the later operator pass in tokenize_Main
// sets FlagBinary by kind.
const OperatorEntry operators[] = {
    {u"=", tkAssign, 0}, {u"&=", tkAndAssign, 0}, {u"<<=", tkShlAssign, CompareFlags}, {u"|=", tkOrAssign, 0},
    {u">>=", tkShrAssign, CompareFlags}, {u"^=", tkXorAssign, 0}, {u"/=", tkDivAssign, 0},
    {u"-=", tkSubAssign, 0}, {u"%=", tkModAssign, 0}, {u"*=", tkMulAssign, 0}, {u"+=", tkAddAssign, 0},
    {u"*", tkMul, 0}, {u"&", tkBitAnd, 0}, {u"<<", tkShl, CompareFlags}, {u"|", tkBitOr, 0},
    {u">>", tkShr, CompareFlags}, {u"^", tkBitXor, 0}, {u",", tkComma, 0}, {u"--", tkDecrement, 0},
    {u"==", tkEqual, CompareFlags}, {u"=>", tkArrow, 0}, {u"!", tkNot, LogicFlags}, {u"/", tkDiv, 0},
    {u">", tkGreater, CompareFlags}, {u">=", tkGreaterEqual, CompareFlags}, {u"===", tkIdentical, 0},
    {u"!==", tkNotIdentical, CompareFlags}, {u"++", tkIncrement, 0}, {u"!=", tkNotEqual, CompareFlags},
    {u"<>", tkNotEqual, CompareFlags}, {u"[", tkLeftBracket, 0}, {u"<", tkLess, CompareFlags},
    {u"<=", tkLessEqual, CompareFlags}, {u"&&", tkLogicalAnd, LogicFlags}, {u"||", tkLogicalOr, LogicFlags},
    {u"-", tkMinus, 0}, {u"%", tkMod, 0}, {u"+", tkPlus, 0}, {u"]", tkRightBracket, 0},
    {u";", tkSemicolon, 0}, {u"$", tkVar, 0}, {u"#", tkVar, 0},
};

const OperatorEntry* findOperator(const StrStore& text)
{
    // The longest operator has three characters, so longer names skip the scan. Raise this limit
    // if a longer operator is added.
    if (text.length == 0 || text.length > 3) return nullptr;
    for (const OperatorEntry& op : operators)
        if (KyWide::cmp(op.text, text.c_str()) == 0) return &op;
    return nullptr;
}

bool isBinaryOperatorKind(uint32_t kind)
{
    // The ranges rely on the enum numbers: 13 to 18, 21, 25 to 28, 31 and 36 to 41. tkPlus (44) is
    // left out because the caller first tries to fold two strings around it, and tkNotIdentical
    // (29) because its table entry already carries FlagBinary.
    return (kind >= tkMul && kind <= tkBitXor) || kind == tkEqual || (kind >= tkDiv && kind <= tkIdentical)
           || kind == tkNotEqual || (kind >= tkLess && kind <= tkMod);
}

bool isStringArgBuiltin(uint32_t kind)
{
    // Names whose "(" is taken out of the token array. The interpreter sees the same list through
    // compilerRemovesLeftPar, so adding or removing a kind changes the token layout it has to read
    // for that call.
    switch (kind) {
    case kw_beginsWithCase: case kw_beginsWithNoCase: case kw_checkString: case kw_checkStringEx:
    case kw_endsWithCase: case kw_endsWithNoCase: case kw_getHashString: case kw_getMidString:
    case kw_getStringBetween: case kw_isSet: case kw_isSetAny: case kw_matchNoCase: case kw_matchNumber:
    case kw_strcmp: case kw_stricmp: case kw_stripos: case kw_strncmp: case kw_strnicmp:
    case kw_toFloat: case kw_toInt: case kw_toLower: case kw_toString: case kw_toStringF: case kw_toUpper:
        return true;
    default:
        return false;
    }
}

bool isAsciiLetterOrUnderscore(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

void pushIndex(IntStoreW& stack, size_t index)
{
    // The stacks grow to exactly what they need plus a little.
    if (stack.count >= stack.capacity) stack.kyrealloc_exact_aux(stack.count + 4);
    stack.push_back(static_cast<int>(index));
}

int popIndex(IntStoreW& stack)
{
    // The stack must not be empty; closeBracket checks count before it calls this.
    return stack.values[--stack.count];
}


}  // namespace

// ---------------------------------------------------------------------------------------------
// slots

KyTokenClass* KyProgramStore::slot(size_t index) const
{
    // There is no check against count here. Callers ask for slots past the last token, such as i +
    // 2 in tokenize_Finalize, and test the result for null.
    return tokens ? tokens->at(index) : nullptr;
}

void KyProgramStore::removeSlot(size_t index)
{
    // The slot becomes a null hole and nothing moves, so bracket links and loop indexes stay valid
    // until tokenize_Compact. The token itself is deleted, so pointers to it must not be used
    // afterwards.
    if (!tokens || index >= tokens->allocated) return;
    delete tokens->items[index];
    tokens->items[index] = nullptr;
}

long long KyProgramStore::nextNonEmpty(size_t index) const
{
    // Looks strictly after index, so index may itself be a slot that has just been emptied. The
    // search stops at count, which is why tokenize_Main sets count before it classifies.
    for (size_t i = index + 1; i < count; ++i)
        if (slot(i)) return static_cast<long long>(i);
    return -1;
}

long long KyProgramStore::prevNonEmpty(size_t index) const
{
    // The test runs before the decrement, so index 0 ends the loop at once and gives -1 instead of
    // wrapping the unsigned counter.
    for (size_t i = index; i-- > 0;)
        if (slot(i)) return static_cast<long long>(i);
    return -1;
}

// ---------------------------------------------------------------------------------------------
// compiling

void KyProgramStore::tokenize(StrStoreEx* src, unsigned tokenizeFlags)
{
    // The order matters. tokenize_Main leaves holes and links that use slot numbers with holes,
    // tokenize_Compact closes the holes and renumbers the links, and tokenize_Finalize then looks
    // at direct neighbours (i - 1, i + 1, i + 2), which works only without holes. Compaction also
    // runs after an error, so count agrees with the array in that case too.
    tokenize_Main(src);
    tokenize_Compact();
    if (!isError()) tokenize_Finalize();
    if (tokenizeFlags & TokenizeFunctionTable) {
        // A table of an earlier program would point into tokens that are gone.
        if (flags & OwnsFunctions) delete functions;
        functions = nullptr;
        flags &= ~OwnsFunctions;
        // Built last because its entries are token indexes, which are final only after compaction.
        // After a failed compile functions stays null.
        if (!isError()) buildFunctionTable();
    }
}

void KyProgramStore::tokenize_Main(StrStoreEx* src)
{
    // Compiling deletes the current token array, and in a store that only views its tokens this
    // would free the array of the store that owns them.
    if (tokens && !(flags & OwnsTokens))
        throw Exception(u"KyProgramStore::tokenize_Main(): the store views another store's tokens");
    // Creates the error record when there is none, so error can be dereferenced below without a
    // check.
    errorRecord();
    delete tokens;
    // Cleared before the new array is allocated, so an exception from new does not leave a
    // dangling pointer for the destructor.
    tokens = nullptr;
    tokens = new PointerArrayManagerT<KyTokenClass>(true);
    flags |= OwnsTokens;
    count = 0;
    cursor = 0;
    returnSeen = false;
    error->reset();

    if (flags & OwnsSource) delete source;
    source = nullptr;
    flags &= ~OwnsSource;
    // A null or empty source is not an error; it compiles to a program with no tokens.
    if (!src || src->length == 0) return;
    source = new StrStore(static_cast<const StrStore&>(*src));
    flags |= OwnsSource;
    src->cursor = 0;

    // Reading.
    for (;;) {
        KyTokenClass* token = new KyTokenClass();
        // The token joins the array before it is read, so when getToken fails, clear() drops it
        // together with the earlier ones.
        tokens->add(token);
        // Skipping the white space here makes sourceIndex point at the first character of the
        // token and not at the blanks before it.
        while (src->cursor < src->length) {
            const char16_t c = src->buffer[src->cursor];
            if (c != u'\t' && c != u'\n' && c != u'\r' && c != u' ') break;
            ++src->cursor;
        }
        token->sourceIndex = src->cursor;
        // With LexSignsAreOperators "-5" arrives as two tokens, "-" and "5". Whether the minus is
        // a sign or a subtraction is decided further down, when the token before it is known.
        if (!getToken(*token, &token->state, *src, *error, LexSignsAreOperators)) {
            tokens->clear();
            count = 0;
            return;
        }
        if (!token->text.buffer) token->text.setString(u"");
        token->firstCharAlways = token->text.c_str()[0];
        // A quoted string gets 0, so tests such as firstChar == '{' cannot mistake the string "{"
        // for a bracket. firstCharAlways keeps the real character.
        token->firstChar = token->isQuoted() ? 0 : token->firstCharAlways;
        if (token->state & KyTokenClass::StateEnd) break;
    }
    count = tokens->inarray;

    // Classification.
    IntStoreW braces;
    IntStoreW pars;
    for (size_t i = 0; i < count && !isError(); ++i) classifyToken(i, braces, pars);
    if (isError()) return;

    if (braces.count > 0) {
        // values[0] is the bottom of the stack, so the earliest unclosed brace is reported. The
        // cursor goes one past it because source excerpts are taken from the token before the
        // cursor. When a brace and a parenthesis are both open, the brace is the one reported.
        cursor = static_cast<uint64_t>(braces.values[0]) + 1;
        setErrorWithSource(KyErr::ScriptLeftBraceOpen,
                           StrStore(u"mismatched curly brackets; found left bracket(s) with no matching right bracket(s)"));
        return;
    }
    if (pars.count > 0) {
        cursor = static_cast<uint64_t>(pars.values[0]) + 1;
        setErrorWithSource(KyErr::ScriptLeftParOpen,
                           StrStore(u"mismatched parenthesis; found left parenthesis with no matching right parenthesis"));
        return;
    }

    // Negative constants: only after a separator, an opening parenthesis, a comparison or a
    // logical operator, where the "-" cannot be a binary minus.
    for (size_t i = 0; i < count; ++i) {
        // In "x < -3" the "-" follows a comparison, so the constant becomes -3 and the "-" slot is
        // emptied; in "x - 3" it follows a name and stays. Float constants do not set hasValue and
        // keep their minus as a token. This pass has to precede argument binding, so that
        // getValueInt(-1) is seen as a call with one constant.
        KyTokenClass* t = slot(i);
        if (!t || t->isQuoted() || t->kind != tkMinus) continue;
        const long long before = prevNonEmpty(i);
        const long long after = nextNonEmpty(i);
        if (before < 0 || after < 0) continue;
        KyTokenClass* constant = slot(static_cast<size_t>(after));
        if (!constant->hasValue) continue;
        const KyTokenClass* b = slot(static_cast<size_t>(before));
        if (b->kind == tkComma || b->kind == tkLeftPar
            || (b->flags & (KyTokenClass::FlagComparison | KyTokenClass::FlagLogical))) {
            // The value is cut to 32 bits and widened again before the negation, so negating the
            // smallest 32-bit integer does not overflow.
            constant->value = -static_cast<int64_t>(static_cast<int32_t>(constant->value));
            removeSlot(i);
        }
    }

    // Operators, string folding and argument binding.
    for (size_t i = 0; i < count; ++i) {
        KyTokenClass* t = slot(i);
        if (!t || t->isQuoted()) continue;
        const uint32_t kind = t->kind;
        if (kind == tkPlus) {
            const long long before = prevNonEmpty(i);
            const long long after = nextNonEmpty(i);
            KyTokenClass* b = before >= 0 ? slot(static_cast<size_t>(before)) : nullptr;
            KyTokenClass* a = after >= 0 ? slot(static_cast<size_t>(after)) : nullptr;
            // The left string takes the text and stays in its slot, so chains collapse from left
            // to right: in "a" + "b" + "c" the first plus gives "ab", and the second plus finds
            // that same token before it and gives "abc".
            if (b && a && b->kind == tkString && a->kind == tkString) {
                b->text << a->text;
                removeSlot(i);
                removeSlot(static_cast<size_t>(after));
            } else {
                t->flags |= KyTokenClass::FlagBinary;
            }
        } else if (isBinaryOperatorKind(kind)) {
            t->flags |= KyTokenClass::FlagBinary;
            // This happens before any plus further right is folded. In == "a" + "b" ) the token
            // after "a" is still the plus, so the string is not bound as child and stays in the
            // array after folding.
            if (kind == tkEqual || kind == tkNotEqual) tokenize_GetSingleStringArg2(i);
        } else if (isStringArgBuiltin(kind)) {
            // isCall was set when the "(" after the name was classified, so a name used without a
            // call keeps its neighbours.
            if (t->isCall) tokenize_RemoveLeftPar(i);
        } else if (kind == kw_elseif) {
            // Marks the elseif as not yet linked. tokenize_Finalize looks for -1 and replaces it
            // with the index of the chain's last closing brace.
            t->value = -1;
        } else if (kind == kw_getValueInt || kind == kw_getValueString) {
            tokenize_GetIntParamList(i);
        } else if (kind == kw_setToVar) {
            // Drops the marker in the second place after the name: setToVar($x, ...) becomes
            // setToVar(x, ...). The token between them, normally the "(", is stepped over without
            // a check.
            const long long first = nextNonEmpty(i);
            if (first >= 0) {
                const long long second = nextNonEmpty(static_cast<size_t>(first));
                if (second >= 0) {
                    const KyTokenClass* m = slot(static_cast<size_t>(second));
                    if (!m->isQuoted() && m->kind == tkVar) removeSlot(static_cast<size_t>(second));
                }
            }
        } else if (kind == kw_SingleStringArg85) {
            tokenize_GetSingleStringArg(i);
        }
    }
}

void KyProgramStore::classifyToken(size_t i, IntStoreW& braces, IntStoreW& pars)
{
    KyTokenClass* t = slot(i);
    if (!t) return;
    // Quoted text is settled first, so a string such as "(" or "if" never reaches the bracket,
    // operator or keyword rules.
    if (t->isQuoted()) {
        t->kind = tkString;
        return;
    }
    const StrStore& text = t->text;
    const char16_t c = t->firstChar;
    // A closing ")" or "}" links the opening one on top of open to itself.
    const auto closeBracket = [&](IntStoreW& open, KyTokenType kind, int error, const char16_t* message) {
        // On error the cursor is placed just past the offending bracket for the source excerpt,
        // and the recorded error ends the loop in tokenize_Main. On success only the opening token
        // receives the link; the closing one does not point back.
        if (open.count == 0) {
            cursor = i + 1;
            setErrorWithSource(error, StrStore(message));
            return;
        }
        t->kind = kind;
        if (KyTokenClass* opening = slot(static_cast<size_t>(popIndex(open)))) {
            opening->value = static_cast<int64_t>(i);
            opening->flags |= KyTokenClass::FlagLinked;
        }
    };
    // Empty tokens and a lone "@" leave no trace in the compiled program.
    if (text.length == 0 || (text.length == 1 && c == u'@')) {
        removeSlot(i);
        return;
    }
    if (text.length == 1) {
        switch (c) {
        case u'(': {
            t->kind = tkLeftPar;
            pushIndex(pars, i);
            // In obj.name( the "(" marks name as a call and turns the dot, already classified
            // because it stands further left, into tkMethodDot. Keywords are marked in the same
            // way, so isCall is also set for the if in "if (". A quoted string has firstChar 0 and
            // is not marked.
            const long long before = prevNonEmpty(i);
            if (before >= 0) {
                KyTokenClass* b = slot(static_cast<size_t>(before));
                if (KyWide::isAlpha(b->firstChar)) {
                    b->isCall = true;
                    const long long dot = prevNonEmpty(static_cast<size_t>(before));
                    if (dot >= 0) {
                        KyTokenClass* d = slot(static_cast<size_t>(dot));
                        if (d->kind == tkDot) d->kind = tkMethodDot;
                    }
                }
            }
            return;
        }
        case u')':
            closeBracket(pars, tkRightPar, KyErr::ScriptRightParWithoutLeft,
                         u"mismatched parenthesis; found right parenthesis with no matching left parenthesis(s)");
            return;
        case u'{':
            t->kind = tkLeftBrace;
            pushIndex(braces, i);
            return;
        case u'}':
            closeBracket(braces, tkRightBrace, KyErr::ScriptRightBraceWithoutLeft,
                         u"mismatched curly brackets; found right bracket(s) with no matching left bracket(s)");
            return;
        default:
            break;
        }
    }
    if (c == u'.') {
        t->kind = tkDot;
        return;
    }
    if (const OperatorEntry* op = findOperator(text)) {
        t->kind = op->kind;
        t->flags |= op->flags;
        return;
    }
    if (KyWide::isDigit(c)) {
        const char16_t* s = text.c_str();
        // Hexadecimal is tested first because its text also starts with a digit. Other whole
        // numbers are read with base 10 even with leading zeros, so 010 is ten and not eight.
        if (c == u'0' && (s[1] == u'x' || s[1] == u'X')) {
            t->kind = tkInt;
            t->hasValue = true;
            t->value = KyWide::toLong(s, nullptr, 16);
        } else if (KyStuff::isOnlyDigits(s + 1)) {
            t->kind = tkInt;
            t->hasValue = true;
            // What is left is a float or no number at all. A text starting with 0 must pass
            // isNumberEx with a decimal point, as 0.5 does; otherwise it keeps tkName and has no
            // value. A text starting with another digit is taken as a float without that test.
            t->value = KyWide::toLong(s, nullptr, 10);
        } else if (c != u'0' || KyStuff::isNumberEx(s + 1, KyStuff::NumPointRequired) > 0) {
            t->kind = tkFloat;
            t->getExtra().floatValue = KyWide::wtof(s);
        }
        return;
    }
    if (KyWide::isAlpha(c)) {
        const auto& table = wordTable();
        const auto found = table.find(std::u16string_view(text.c_str(), text.length));
        // Unknown words keep tkName; these are the script's own variables and functions.
        if (found == table.end()) return;
        if (found->second.isConstant) setInt(t, found->second.value, static_cast<long long>(i) - 1);
        else t->kind = found->second.kind;
    }
}

void KyProgramStore::setInt(KyTokenClass* token, int v, long long index)
{
    token->hasValue = true;
    token->value = v;
    token->kind = tkInt;
    // index is the slot directly before the token and is -1 for the first one. A "$" or "#" there
    // is removed, so $TRUE compiles to the single constant 1.
    if (index < 0) return;
    const KyTokenClass* marker = slot(static_cast<size_t>(index));
    if (marker && !marker->isQuoted() && (marker->kind == tkVar || marker->kind == tkVarBeforeSeparator))
        removeSlot(static_cast<size_t>(index));
}

void KyProgramStore::tokenize_GetSingleStringArg(size_t index)
{
    KyTokenClass* t = slot(index);
    if (!t) throw Exception(u"KyProgramStore::tokenize_GetSingleStringArg: functoken is nullptr");
    const long long open = nextNonEmpty(index);
    // Binds only the exact shape name ( "text" ). Any other shape returns before something has
    // been changed.
    if (open < 0 || slot(open)->kind != tkLeftPar || slot(open)->isQuoted()) return;
    const long long str = nextNonEmpty(static_cast<size_t>(open));
    if (str < 0 || slot(str)->kind != tkString) return;
    const long long close = nextNonEmpty(static_cast<size_t>(str));
    if (close < 0 || slot(close)->kind != tkRightPar) return;
    delete t->child;
    t->child = slot(str);
    // The string now belongs to t->child, so the slot is cleared by hand; removeSlot would delete
    // the token that child points to. Both parentheses go together, which leaves no link to a
    // deleted token.
    tokens->items[str] = nullptr;
    removeSlot(static_cast<size_t>(open));
    removeSlot(static_cast<size_t>(close));
    t->flags |= KyTokenClass::FlagChild | KyTokenClass::FlagIntParams;
}

void KyProgramStore::tokenize_GetSingleStringArg2(size_t index)
{
    KyTokenClass* t = slot(index);
    if (!t) throw Exception(u"KyProgramStore::tokenize_GetSingleStringArg2: functoken is nullptr");
    const long long str = nextNonEmpty(index);
    if (str < 0 || slot(str)->kind != tkString) return;
    const long long after = nextNonEmpty(static_cast<size_t>(str));
    if (after < 0) return;
    const KyTokenClass* a = slot(after);
    // The string must be the whole right side, as in if ($x == "abc"), where ")" follows. This
    // token is only looked at and stays in the array. A quoted "{" does not match because its
    // firstChar is 0.
    if (a->firstChar != u'{' && a->kind != tkRightPar) return;
    delete t->child;
    t->child = slot(str);
    tokens->items[str] = nullptr;
    t->flags |= KyTokenClass::FlagChild;
}

void KyProgramStore::tokenize_GetIntParamList(size_t index)
{
    KyTokenClass* t = slot(index);
    if (!t) throw Exception(u"KyProgramStore::tokenize_GetIntParamList(): functoken is nullptr");
    const long long open = nextNonEmpty(index);
    if (open < 0) return;
    const KyTokenClass* o = slot(open);
    if (o->isQuoted() || o->kind != tkLeftPar) return;

    // Remembered so that the clean-up at the end deletes only an extra pair created here, not one
    // the token already had.
    const bool hadExtra = t->extra != nullptr;
    KyTokenClass::ExtraClass& extra = t->getExtra();
    delete extra.intParams;
    extra.intParams = new IntStoreW();

    size_t at = static_cast<size_t>(open);
    // Moves leading constants, one per round with the separator behind it. getValueInt(1, 2) ends
    // with intParams 1, 2 and no argument tokens. getValueInt(1, $x) stores 1, then stops at the
    // "$" and leaves ( $ x ) in the array without FlagIntParams. In getValueInt(1 + 2) the plus is
    // no separator, so nothing is moved.
    for (;;) {
        const long long arg = nextNonEmpty(at);
        if (arg < 0) break;
        const KyTokenClass* a = slot(arg);
        if (!a->hasValue) break;
        const long long sep = nextNonEmpty(static_cast<size_t>(arg));
        if (sep < 0) break;
        const KyTokenClass* s = slot(sep);
        const bool isClose = s->kind == tkRightPar;
        if (s->kind != tkComma && !isClose) break;
        extra.intParams->push_back(static_cast<int>(a->value));
        removeSlot(static_cast<size_t>(arg));
        removeSlot(static_cast<size_t>(sep));
        if (isClose) {
            removeSlot(static_cast<size_t>(open));
            t->flags |= KyTokenClass::FlagIntParams;
            break;
        }
        // This slot has just been emptied, but its index still serves as the starting point for
        // nextNonEmpty.
        at = static_cast<size_t>(sep);
    }
    if (extra.intParams->count == 0) {
        delete extra.intParams;
        extra.intParams = nullptr;
        if (!hadExtra) {
            delete t->extra;
            t->extra = nullptr;
        }
    }
}

void KyProgramStore::tokenize_RemoveLeftPar(size_t index)
{
    const long long open = nextNonEmpty(index);
    if (open < 0) return;
    const KyTokenClass* o = slot(open);
    // The matching ")" stays and marks the end of the arguments. The link was stored in the "("
    // and disappears with it, so compaction finds no stale reference.
    if (!o->isQuoted() && o->kind == tkLeftPar) removeSlot(static_cast<size_t>(open));
}

void KyProgramStore::tokenize_Compact()
{
    if (!tokens) return;
    const size_t n = tokens->size();
    // removedBefore[i]: empty slots below i.
    std::vector<size_t> removedBefore(n + 1, 0);
    size_t removed = 0;
    for (size_t i = 0; i < n; ++i) {
        // With slots 1 and 2 of 0 to 4 empty, the counts are 0, 0, 1, 2, 2, and a link to slot 4
        // becomes 4 - 2 = 2.
        removedBefore[i] = removed;
        if (!tokens->items[i]) ++removed;
    }
    removedBefore[n] = removed;
    if (removed > 0) {
        for (size_t i = 0; i < n; ++i) {
            KyTokenClass* t = tokens->items[i];
            // Only linked tokens hold an index in value. For the others it is a constant or the -1
            // of an elseif and must not be shifted.
            if (!t || !(t->flags & KyTokenClass::FlagLinked)) continue;
            if (t->value < 0 || static_cast<uint64_t>(t->value) >= n || !tokens->items[t->value])
                throw Exception(u"KyProgramStore::tokenize_Compact(): reference to deleted token");
            t->value -= static_cast<int64_t>(removedBefore[t->value]);
        }
        size_t w = 0;
        // Works in place because w never runs ahead of i, so no token is overwritten before it has
        // been moved.
        for (size_t i = 0; i < n; ++i) {
            if (tokens->items[i]) tokens->items[w++] = tokens->items[i];
        }
        // Without this the moved tokens would still be listed in their old slots and could be
        // deleted twice.
        for (size_t i = w; i < tokens->allocated; ++i) tokens->items[i] = nullptr;
        tokens->inarray = w;
    }
    tokens->sparse = false;
    count = tokens->inarray;
}

void KyProgramStore::tokenize_Finalize()
{
    // Starts at 1 because each step looks at the token before. A "$" in slot 0 is therefore not
    // reclassified and stays tkVar.
    for (size_t i = 1; i < count && !isError(); ++i) {
        KyTokenClass* t = slot(i);
        KyTokenClass* prev = slot(i - 1);
        if (!t) continue;
        if (t->isQuoted()) continue;
        const uint32_t kind = t->kind;
        if (kind == tkComma || kind == tkLeftBrace || kind == tkRightPar) {
            if (prev && prev->kind == tkString) prev->flags |= KyTokenClass::FlagStringBeforeSep;
        } else if (kind == tkVar) {
            const KyTokenClass* name = slot(i + 1);
            const KyTokenClass* after = slot(i + 2);
            // "$name," and "$name;" turn the marker into tkVarBeforeSeparator and "$name =" into
            // tkVarBeforeAssign. When something else follows, such as "[" or "+", the marker stays
            // tkVar.
            if (name && after && isAsciiLetterOrUnderscore(name->firstCharAlways) && after->kind < tkVar) {
                const uint32_t k = after->kind;
                if (k == tkComma || k == tkLeftBrace || k == tkRightPar || k == tkSemicolon)
                    t->kind = tkVarBeforeSeparator;
                else if (k == tkAssign)
                    t->kind = tkVarBeforeAssign;
            }
        } else if (kind == kw_elseif && t->value == -1) {
            tokenize_Finalize_elseif(i);
        }
    }
}

void KyProgramStore::tokenize_Finalize_elseif(size_t index)
{
    // Collects this elseif and each else or elseif that directly follows a closing brace, then
    // gives all of them the index of the chain's last "}". In if {} elseif {} elseif {} else {}
    // the first elseif links three tokens. The second no longer holds -1 afterwards, so
    // tokenize_Finalize does not walk the chain again.
    std::vector<size_t> members{index};
    size_t i = index + 1;
    for (;;) {
        // Steps over the condition to the brace that opens the block. The brace's own link then
        // gives the end of the block, so nested braces need no counting.
        while (i < count) {
            const KyTokenClass* t = slot(i);
            if (t && t->firstChar == u'{') break;
            ++i;
        }
        const KyTokenClass* brace = i < count ? slot(i) : nullptr;
        if (!brace || !brace->isLinked() || brace->value < 0 || static_cast<uint64_t>(brace->value) >= count) {
            cursor = index + 1;
            setErrorWithSource(KyErr::ScriptElseWithoutBlock,
                               StrStore(u"missing token or statement block after 'else' or 'elseif'"));
            return;
        }
        const size_t close = static_cast<size_t>(brace->value);
        const KyTokenClass* after = slot(close + 1);
        if (after && !after->isQuoted() && (after->kind == kw_else || after->kind == kw_elseif)) {
            members.push_back(close + 1);
            i = close + 2;
            continue;
        }
        for (size_t m : members) {
            KyTokenClass* t = slot(m);
            t->value = static_cast<int64_t>(close);
            t->flags |= KyTokenClass::FlagLinked;
        }
        return;
    }
}

void KyProgramStore::buildFunctionTable()
{
    functions = new PointerArrayManagerT<StrStore_WithCounter>(true);
    flags |= OwnsFunctions;
    for (size_t i = 0; i + 1 < count; ++i) {
        const KyTokenClass* t = slot(i);
        if (!t || t->isQuoted() || t->kind != kw_function) continue;
        const KyTokenClass* name = slot(i + 1);
        if (!name) continue;
        // The stored index is the token after the name: with function in slot 10 and its name in
        // slot 11 the entry holds 12, normally the "(" of the parameter list. It can equal count
        // when the name is the last token.
        functions->add(new StrStore_WithCounter(name->text, static_cast<uint64_t>(i + 2)));
    }
}

// ---------------------------------------------------------------------------------------------
// skipping

void KyProgramStore::skipBlockAux(const KyTokenClass* first)
{
    // first is the token the caller has already read, with the cursor behind it; null is accepted
    // and the search then starts at the cursor. On success the cursor stands just after the ";"
    // that ends the statement.
    if (first && first->isQuoted()) {
        printErrorMessage(KyErr::ScriptBlockExpected, u"found token '%s' where { expected to start a statement block",
                          first->text.c_str(), KyProgramStore::ErrorPattern);
        return;
    }
    uint64_t depth = 0;
    const KyTokenClass* t = first;
    for (;;) {
        if (t && !t->isQuoted()) {
            if (t->kind == tkLeftPar) {
                ++depth;
            } else if (t->kind == tkRightPar) {
                // A ")" can come without its "(", because the compiler removes that of calls such
                // as toInt. In x = toInt(y); the depth is already 0 at the ")". Without the test
                // the unsigned depth would wrap, and the ";" would not be recognised as the end.
                if (depth > 0) --depth;
            } else if (t->kind == tkSemicolon && depth == 0) {
                return;
            }
        }
        if (cursor >= count) {
            getTokenError();
            break;
        }
        t = getTokenAt(cursor);
        if (!t) break;
        ++cursor;
    }
    StrStore message(u"can't find end of skipped single statement; looking for ';'; inpar is ");
    message << static_cast<unsigned long long>(depth);
    errorRecord().setError(KyErr::ScriptStatementNotEnded, message);
}

void KyProgramStore::skipBlockUntilFast(char16_t close, char16_t open)
{
    // Starts at 1 because the caller has already consumed the opening bracket. On success the
    // cursor stands just after the matching closing one. Braces stay balanced in the compiled
    // array, since the compiler removes neither half of a pair.
    uint64_t depth = 1;
    for (;;) {
        if (cursor >= count) {
            getTokenError();
            break;
        }
        const KyTokenClass* t = getTokenAt(cursor);
        if (!t) break;
        ++cursor;
        if (t->isQuoted() || t->text.length != 1) continue;
        const char16_t c = t->text.buffer[0];
        if (c == close) {
            if (depth == 1) return;
            --depth;
        } else if (c == open) {
            ++depth;
        }
    }
    StrStore message(u"ran out of tokens trying to skip a block looking for '");
    message << close << u"'";
    errorRecord().setError(KyErr::ScriptBlockNotClosed, message);
}

bool KyToken::compilerRemovesLeftPar(uint32_t kind)
{
    // Passes on the compiler's own list, so the interpreter cannot disagree with it about which
    // calls have lost their "(".
    return isStringArgBuiltin(kind);
}
