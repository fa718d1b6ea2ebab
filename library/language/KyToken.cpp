// Tokens, the lexer and the program store's cursor, error helpers and ownership.
#include "KyToken.h"

#include <cstring>

#include "KyErrorNumbers.h"
#include "KyWide.h"

using KyToken::KyTokenClass;

// ---------------------------------------------------------------------------------------------
// token record

KyTokenClass::ExtraClass::ExtraClass(const ExtraClass& other)
    : intParams(other.intParams ? new IntStoreW(*other.intParams) : nullptr), floatValue(other.floatValue)
{
}

KyTokenClass::ExtraClass& KyTokenClass::ExtraClass::operator=(const ExtraClass& other)
{
    if (this == &other) return *this;
    // The copy is made before the old store is deleted, so a failed allocation leaves this object
    // as it was.
    IntStoreW* copy = other.intParams ? new IntStoreW(*other.intParams) : nullptr;
    delete intParams;
    intParams = copy;
    floatValue = other.floatValue;
    return *this;
}

// A deep copy: `child` is copied through this same constructor, so a whole chain of children is
// duplicated and no two tokens share one.
KyTokenClass::KyTokenClass(const KyTokenClass& other)
    : text(other.text), flags(other.flags), state(other.state), hasValue(other.hasValue), isCall(other.isCall),
      firstChar(other.firstChar), firstCharAlways(other.firstCharAlways), sourceIndex(other.sourceIndex),
      kind(other.kind), value(other.value)
{
    // When a constructor throws, the object's destructor does not run, so `child` has to be freed
    // by hand. `extra` is the last allocation and cannot be left over.
    try {
        if (other.child) child = new KyTokenClass(*other.child);
        if (other.extra) extra = new ExtraClass(*other.extra);
    } catch (...) {
        delete child;
        throw;
    }
}

KyTokenClass& KyTokenClass::operator=(const KyTokenClass& other)
{
    if (this == &other) return *this;
    // All copying happens in a local token first. If it throws, this token is unchanged; and
    // `other` may even be this token's own child, because nothing more is read from it once the
    // old child is deleted.
    KyTokenClass copy(other);
    text = std::move(copy.text);
    flags = copy.flags;
    state = copy.state;
    hasValue = copy.hasValue;
    isCall = copy.isCall;
    firstChar = copy.firstChar;
    firstCharAlways = copy.firstCharAlways;
    sourceIndex = copy.sourceIndex;
    kind = copy.kind;
    value = copy.value;
    delete child;
    child = copy.child;
    // The pointers now belong to this token; without clearing them the destructor of `copy` would
    // delete them again.
    copy.child = nullptr;
    delete extra;
    extra = copy.extra;
    copy.extra = nullptr;
    return *this;
}

KyTokenClass::~KyTokenClass()
{
    delete extra;
    delete child;
}

// Created on first use and owned by the token, so tokens without extra data carry only a null
// pointer.
KyTokenClass::ExtraClass& KyTokenClass::getExtra()
{
    if (!extra) extra = new ExtraClass();
    return *extra;
}

// ---------------------------------------------------------------------------------------------
// lexer

namespace {

bool isLexSpace(char16_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}

// Reads characters by index; everything from the length on (and a NUL inside) is the terminator.
class LexText {
public:
    explicit LexText(const StrStore& s) : p(s.c_str()), n(s.length) {}
    // Reading past the end gives 0, which lets the scanners look one or two characters ahead
    // without testing the length.
    char16_t at(size_t i) const { return i < n ? p[i] : 0; }
    const char16_t* ptr(size_t i) const { return p + i; }
    size_t skipSpaces(size_t i) const
    {
        while (i < n && isLexSpace(p[i])) ++i;
        return i;
    }

private:
    const char16_t* p;
    size_t n;
};

bool isExponentMark(char16_t c)
{
    return c == u'e' || c == u'E';
}

// The decimal scan: digits and dots, at most one exponent mark (optionally signed), then digits and
// dots again. Returns the index after the number.
size_t scanDecimal(const LexText& t, size_t i)
{
    // Dots are not counted, so "1.5.2" is one token. A second exponent mark ends the number:
    // "1e5e3" stops at index 3.
    bool exponent = false;
    for (;;) {
        const char16_t c = t.at(i);
        if (KyWide::isDigit(c) || c == u'.') {
            ++i;
        } else if (!exponent && isExponentMark(c)) {
            exponent = true;
            ++i;
            // A sign belongs to the number only directly after the mark: "1e+5" is taken whole,
            // while "1+2" stops after "1".
            if (t.at(i) == u'+' || t.at(i) == u'-') ++i;
        } else {
            return i;
        }
    }
}

size_t scanNumber(const LexText& t, size_t i)
{
    // The prefix needs a hex digit behind it. In "0xg" only "0" is read as a number, and "xg" is
    // left for the next token.
    if (t.at(i) == u'0' && (t.at(i + 1) == u'x' || t.at(i + 1) == u'X') && KyWide::isXDigit(t.at(i + 2))) {
        i += 2;
        while (KyWide::isXDigit(t.at(i))) ++i;
        return i;
    }
    return scanDecimal(t, i);
}

// Length of the operator at i (longest match), 0 when none starts there.
size_t operatorLength(const LexText& t, size_t i)
{
    // Three characters are enough for the longest operators, such as "!==", "<<=" and "===". "&&="
    // is not one of them and splits into "&&" and "=". "+" and "-" are absent because getToken
    // treats them earlier, where they may begin a number.
    const char16_t c = t.at(i), c1 = t.at(i + 1), c2 = t.at(i + 2);
    switch (c) {
    case u'!':
        if (c1 == u'=') return c2 == u'=' ? 3 : 2;
        return 1;
    case u'%':
    case u'*':
    case u'^':
    case u'/':
        return c1 == u'=' ? 2 : 1;
    case u'&':
    case u'|':
        return (c1 == c || c1 == u'=') ? 2 : 1;
    case u'<':
        if (c1 == u'<') return c2 == u'=' ? 3 : 2;
        return (c1 == u'=' || c1 == u'>') ? 2 : 1;
    case u'>':
        if (c1 == u'>') return c2 == u'=' ? 3 : 2;
        return c1 == u'=' ? 2 : 1;
    case u'=':
        if (c1 == u'=') return c2 == u'=' ? 3 : 2;
        return c1 == u'>' ? 2 : 1;
    default:
        return 0;
    }
}

// These characters never join with a neighbour. "." is left out because it can start a number, so
// getToken tests for that first.
bool isSingleCharToken(char16_t c)
{
    switch (c) {
    case u'#': case u'$': case u'(': case u')': case u',': case u':': case u';':
    case u'[': case u']': case u'{': case u'}': case u'@':
        return true;
    default:
        return false;
    }
}

}  // namespace

// Reads the token at src.cursor and leaves the cursor on the next non-space character. State bits:
// 0x1 quoted, 0x4 double quotes, 0x2 nothing but white space follows. The end of the text is no
// failure: it gives true with an empty token and bit 0x2, so a calling loop must test for that. On
// failure the state is 0 and the reason is in `err`.
bool KyProgramStore::getToken(KyTokenClass& token, unsigned* state, StrStoreEx& src, ErrorStore2& err,
                              unsigned flags)
{
    auto fail = [&]() {
        src.tokenState = 0;
        if (state) *state = 0;
        return false;
    };
    // An error already recorded stops the lexer without moving the cursor, so the first error is
    // the one that stays.
    if (err.hasError()) {
        token.text.reset();
        return fail();
    }

    const LexText t(src);
    const size_t length = src.length;
    // A cursor beyond the text is pulled back to its end, where the empty token is returned.
    size_t i = src.cursor > length ? length : static_cast<size_t>(src.cursor);
    size_t start;
    size_t end;
    uint32_t tokenState = 0;
    char16_t quote = 0;
    bool escaped = false;

    // White space and comments may alternate any number of times, so both are skipped in turn
    // until something else begins.
    for (;;) {
        i = t.skipSpaces(i);
        const char16_t c = t.at(i);
        // Comments count as white space.
        if (c == u'/' && t.at(i + 1) == u'/') {
            i += 2;
            while (t.at(i) != 0 && t.at(i) != u'\r' && t.at(i) != u'\n') ++i;
            if (t.at(i) != 0) ++i;
            continue;
        }
        if (c == u'/' && t.at(i + 1) == u'*') {
            size_t j = i + 2;
            while (t.at(j) != 0 && !(t.at(j) == u'*' && t.at(j + 1) == u'/')) ++j;
            if (t.at(j) == 0) {
                // Points the cursor at the opening of the comment, since the end of the text would
                // not show where the mistake is.
                src.cursor = i;
                err.setError(KyErr::ScriptUnterminatedComment, u"cannot find the end of a comment; looking for '*/'");
                return fail();
            }
            i = j + 2;
            continue;
        }
        break;
    }

    start = i;
    const char16_t c = t.at(i);
    const char16_t next = t.at(i + 1);
    // A NUL inside the text ends it as well: the cursor stays there and later calls return the
    // empty token again.
    if (c == 0) {
        end = i;
    } else if (KyWide::isAlpha(c) || c == u'_') {
        end = i + 1;
        while (KyWide::isAlnum(t.at(end)) || t.at(end) == u'_') ++end;
    } else if (KyWide::isDigit(c) || (c == u'.' && KyWide::isDigit(next))) {
        end = scanNumber(t, i);
    } else if (c == u'+' || c == u'-') {
        // "+=" and "-=" are recognised in both modes. After that the flag decides: with it "a+1"
        // gives "a", "+", "1" and "++" is one token; without it the sign joins the digits, giving
        // "a" and "+1".
        if (next == u'=') {
            end = i + 2;
        } else if (flags & LexSignsAreOperators) {
            end = next == c ? i + 2 : i + 1;
        } else if (KyWide::isDigit(next) || next == u'.' || isExponentMark(next)) {
            end = scanDecimal(t, i + 1);
        } else {
            end = i + 1;
        }
    } else if (c == u'"' || c == u'\'') {
        quote = c;
        size_t j = i + 1;
        for (;;) {
            const char16_t s = t.at(j);
            if (s == 0) {
                src.cursor = i;
                err.setError(KyErr::ScriptUnterminatedString, u"missing closing quotation mark for a string");
                return fail();
            }
            // Only the same kind of quote closes the string, so the other kind may stand inside it
            // unescaped. Line ends are accepted too.
            if (s == quote) break;
            if (s == u'\\') {
                if (t.at(j + 1) == 0) {
                    src.cursor = i;
                    err.setError(KyErr::ScriptUnterminatedString, u"missing closing quotation mark for a string");
                    return fail();
                }
                escaped = true;
                // Steps over the escaped character as well, so that an escaped quote does not end
                // the string.
                j += 2;
                continue;
            }
            ++j;
        }
        end = j + 1;
        // 'a' gives 0x1 and "a" gives 0x5; bit 0x2 may be added below.
        tokenState = 0x1 | (quote == u'"' ? 0x4 : 0);
    } else if (size_t n = operatorLength(t, i); n > 0) {
        end = i + n;
    } else if (isSingleCharToken(c) || c == u'.') {
        end = i + 1;
    } else {
        // No token kind fits. The cursor is left on the character, and the message quotes the
        // source around it.
        src.cursor = i;
        StrStore excerpt(0, 0, 0);
        src.compileSourceString(excerpt, i, KyProgramStore::SourceWrapped);
        StrStore message(u"cannot determine token type in source \"");
        message << excerpt << u'"';
        err.setError(KyErr::ScriptUnknownCharacter, message);
        return fail();
    }

    if (quote) {
        // The quotes themselves are left out: "ab" has start 0 and end 4, so 2 characters from
        // index 1 are copied. An empty string gives length 0.
        token.text.setStringAndStringLength(t.ptr(start + 1), static_cast<long long>(end - start - 2));
        if (escaped) token.text.convertEscaped(quote == u'"' ? 0 : 1);
    } else {
        token.text.setStringAndStringLength(t.ptr(start), static_cast<long long>(end - start));
    }
    i = t.skipSpaces(end);
    src.cursor = i;
    // Only white space has been skipped here, not comments. For "a // x" the token "a" comes
    // without 0x2, and the next call returns an empty token that carries it.
    if (t.at(i) == 0) tokenState |= 0x2;
    src.tokenState = tokenState;
    if (state) *state = tokenState;
    return true;
}

// ---------------------------------------------------------------------------------------------
// reading tokens

namespace {
constexpr const char16_t* NoMoreTokensText = u"no more program tokens";
}  // namespace

KyTokenClass* KyProgramStore::getNextToken_WithThrow()
{
    // `tokens` is tested as well as the count, because deleteStuff clears the pointer and leaves
    // `count` alone.
    if (cursor < count && tokens) return tokens->at(cursor++);
    getTokenError_WithThrow();
}

KyTokenClass* KyProgramStore::peekToken() const
{
    return getTokenAt(cursor);
}

// Returns null so that a caller can hand the result straight on. The error is recorded only if a
// record already exists; none is created here.
KyTokenClass* KyProgramStore::getTokenError()
{
    if (error) error->setError(KyErr::ScriptNoMoreTokens, NoMoreTokensText);
    return nullptr;
}

// Throws on every path. With an error record the failure is stored there too, and the exception
// carries the record's text.
void KyProgramStore::getTokenError_WithThrow()
{
    if (!error) throw KyPrgStore_NoMoreTokens_Exception(KyErr::text(KyErr::ScriptNoMoreTokensThrown));
    error->setError(KyErr::ScriptNoMoreTokens, NoMoreTokensText);
    StrStore text;
    error->getError(text);
    throw KyPrgStore_NoMoreTokens_Exception(std::u16string(text.c_str(), text.length));
}

// The result is an index into `functions`, not a token position, or -1. The match is exact,
// including case. To find a further entry of the same name, call again with `start` one above the
// last result.
long long KyProgramStore::getFunctionStartIndex(const char16_t* name, size_t start) const
{
    if (!functions || !name) return -1;
    const size_t nameLength = KyWide::len(name);
    const size_t n = functions->size();
    for (size_t i = start; i < n; ++i) {
        const StrStore_WithCounter* entry = functions->at(i);
        // Comparing lengths first keeps "foo" from matching "foobar", and an empty name never
        // reaches memcmp, whose pointers must be valid even for zero bytes.
        if (entry && entry->length == nameLength
            && (nameLength == 0 || std::memcmp(entry->buffer, name, nameLength * sizeof(char16_t)) == 0))
            return static_cast<long long>(i);
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// checks

bool KyProgramStore::checkForLeftPar(const char16_t* extra)
{
    if (isError()) return false;
    const KyTokenClass* t = getNextToken();
    if (t && t->kind == KyToken::tkLeftPar) return true;
    // Must come before the message is built: printErrorMessage peeks at the cursor and would
    // otherwise name the token after the wrong one.
    if (t) ungetToken();
    return printErrorMessage(KyErr::ScriptLeftParExpected, extra, u"left parenthesis", KyProgramStore::ErrorMisplaced);
}

// The parenthesis is consumed only on success; any other token is put back. With an error already
// pending nothing is read and that error is kept.
bool KyProgramStore::checkForRightPar(const char16_t* extra)
{
    if (isError()) return false;
    const KyTokenClass* t = getNextToken();
    if (t && t->kind == KyToken::tkRightPar) return true;
    if (t) ungetToken();
    return printErrorMessage(KyErr::ScriptRightParExpected, extra, u"right parenthesis",
                             KyProgramStore::ErrorMisplaced);
}

bool KyProgramStore::checkForVar()
{
    // Peeked rather than read so that the end of the tokens records nothing.
    const KyTokenClass* t = peekToken();
    if (t && (t->kind == KyToken::tkVar || t->kind == KyToken::tkVarBeforeSeparator)) {
        ++cursor;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// error helpers

void KyProgramStore::fillStringPattern(StrStore& out, const char16_t* pattern, const char16_t* arg)
{
    // `out` is emptied first, so neither `pattern` nor `arg` may point into its text.
    out.reset();
    if (!pattern) return;
    // Only "%s" and "%%" are filled; a pattern with any other conversion is kept as it stands, so
    // no text ever reaches a formatter that could read arguments it was not given.
    const size_t n = KyWide::len(pattern);
    // This first pass only checks. "%d of %s" is copied unfilled, and so is "50%", whose last "%"
    // has nothing behind it.
    for (size_t i = 0; i < n; ++i) {
        if (pattern[i] != u'%') continue;
        if (i + 1 < n && (pattern[i + 1] == u's' || pattern[i + 1] == u'%')) {
            // Skips both characters, so that "%%s" is read as an escaped "%" and a plain "s".
            ++i;
            continue;
        }
        out.setString(pattern);
        return;
    }
    bool argUsed = false;
    // Second pass: "%s: 100%%" with "x" gives "x: 100%".
    for (size_t i = 0; i < n; ++i) {
        if (pattern[i] == u'%' && i + 1 < n) {
            if (pattern[i + 1] == u'%') {
                out << u'%';
                ++i;
                continue;
            }
            if (pattern[i + 1] == u's') {
                // A second "%s" has no text of its own: it is left empty.
                if (!argUsed && arg) out << arg;
                argUsed = true;
                ++i;
                continue;
            }
        }
        out << pattern[i];
    }
}

// Always returns false, so a check can report and fail in one statement. With flag 0x1 `extra` is
// a tail set behind the fixed sentence; with 0x2 alone it is a pattern whose "%s" takes
// `expected`. With neither flag nothing is recorded.
bool KyProgramStore::printErrorMessage(int number, const char16_t* extra, const char16_t* expected, unsigned flags)
{
    if (!(flags & 0x3)) return false;
    // Null at the end of the tokens. The message then says "(na)", and the source excerpt falls
    // back to the token before the cursor.
    const KyTokenClass* token = peekToken();
    StrStore sourcePart(0, 0, 0);
    compileSourceString(sourcePart, token, KyProgramStore::SourceWrapped);
    StrStore message;
    if (flags & 0x1) {
        message << u"misplaced or missing " << expected << u" where token '";
        if (token) message << token->text;
        else message << u"(na)";
        message << u"' found" << extra;
    } else {
        fillStringPattern(message, extra, expected);
    }
    message << sourcePart;
    errorRecord().setError(number, message);
    return false;
}

// Writes to the given record, not the store's own. The null token makes the excerpt show the token
// read last.
void KyProgramStore::setErrorWithSource(ErrorStore2& err, int number, const KyStuff::StringBase& text)
{
    StrStore sourcePart(0, 0, 0);
    compileSourceString(sourcePart, nullptr, KyProgramStore::SourceWrapped);
    StrStore message(text);
    message << u' ' << sourcePart;
    err.setError(number, message);
}

void KyProgramStore::addSourceToError()
{
    if (!isError()) return;
    const StrStore* text = error->text;
    // Both marks are those that compileSourceString writes with flag 0x1. Finding them means an
    // excerpt is already there, so repeated calls add it once; change the two places together.
    if (text && KyWide::str(text->c_str(), u" (source: ...") && KyWide::str(text->c_str(), u"...)")) return;
    StrStore sourcePart(0, 0, 0);
    compileSourceString(sourcePart, nullptr, KyProgramStore::SourceWrapped);
    StrStore message(0, 0, 0);
    if (text) message = *text;
    message << sourcePart;
    error->setError(error->number == 0 ? ErrorStore2::TextOnly : error->number, message);
}

void KyProgramStore::compileSourceString(StrStore& out, const KyTokenClass* token, unsigned flags) const
{
    out.reset();
    if (!source) return;
    if (!token) {
        // The cursor stands on the next token, so the one read last is one below it; at the very
        // start token 0 is used.
        const uint64_t index = cursor > 0 ? cursor - 1 : 0;
        token = getTokenAt(index);
        if (!token) return;
    }
    uint64_t length = token->text.length;
    // The token's text has lost its quotes, so the two characters are added back to cover them in
    // the source.
    if (token->isQuoted()) length += 2;
    StrStore excerpt(0, 0, 0);
    source->compileSourceString(excerpt, token->sourceIndex, length);
    if (flags & 0x1) out << u" (source: ..." << excerpt << u"...)";
    else out = std::move(excerpt);
}

// Both indexes are token numbers and `last` is included. With the first token at source index 4
// and the last at 10 with 3 characters, `end` is 13 and the range 4 to 12 is passed on.
void KyProgramStore::compileSourceString_UsingIndexes(StrStore& out, size_t first, size_t last) const
{
    out.reset();
    const KyTokenClass* a = getTokenAt(first);
    const KyTokenClass* b = getTokenAt(last);
    if (!a || !b || !source) return;
    uint64_t length = b->text.length;
    if (b->isQuoted()) length += 2;
    const uint64_t end = b->sourceIndex + length;
    // Rejects a reversed range, and also keeps `end - 1` from wrapping round at 0.
    if (end <= a->sourceIndex) return;
    source->compileSourceString2(out, a->sourceIndex, end - 1);
}

void KyProgramStore::getCurrentVariableName(StrStore& out) const
{
    out.reset();
    if (cursor == 0) return;
    size_t start = 1;
    // Walks back from the token read last to the nearest tkVar. With the cursor at 4 and tkVar at
    // 1, tokens 2 to 3 are taken. Without a tkVar the range begins at token 1.
    for (uint64_t i = cursor; i-- > 0;) {
        const KyTokenClass* t = getTokenAt(i);
        if (t && t->kind == KyToken::tkVar) {
            start = static_cast<size_t>(i) + 1;
            break;
        }
    }
    compileSourceString_UsingIndexes(out, start, static_cast<size_t>(cursor - 1));
}

ErrorStore2& KyProgramStore::errorRecord()
{
    if (!error) {
        error = new ErrorStore2();
        // The bit marks the record as made here; deleteStuff leaves a record without it alone.
        flags |= OwnsError;
    }
    return *error;
}

// ---------------------------------------------------------------------------------------------
// lifetime

void KyProgramStore::deleteStuff(unsigned keep)
{
    // Each pointer is freed only under its ownership bit, and both are cleared together, so a
    // second call does nothing more. Borrowed pointers stay as they are.
    if (flags & OwnsTokens) {
        delete tokens;
        tokens = nullptr;
        flags &= ~OwnsTokens;
    }
    // Bit 0x1 of `keep` spares the error record; both copy methods use it.
    if ((flags & OwnsError) && !(keep & 0x1)) {
        delete error;
        error = nullptr;
        flags &= ~OwnsError;
    }
    if (flags & OwnsFunctions) {
        delete functions;
        functions = nullptr;
        flags &= ~OwnsFunctions;
    }
    if (flags & OwnsSource) {
        delete source;
        source = nullptr;
        flags &= ~OwnsSource;
    }
}

// Shares the lists and the source without owning them, so `other` must keep them alive while this
// store is used. It must not borrow from this store, whose own data is released first. Reading
// starts at token 0.
void KyProgramStore::copy_AsChild(const KyProgramStore& other)
{
    if (&other == this) return;
    deleteStuff(1);
    cursor = 0;
    returnSeen = false;
    tokens = other.tokens;
    functions = other.functions;
    source = other.source;
    count = other.count;
    // Taking over the ownership bits of `other` would free the shared data twice. Only this
    // store's own error record stays owned.
    flags = (other.flags & ~OwnershipBits) | (flags & OwnsError);
}

void KyProgramStore::copy_AsIndependent(const KyProgramStore& other)
{
    if (&other == this) return;
    // Copies are made before anything of this store is released: other may be a child of it.
    PointerArrayManagerT<StrStore_WithCounter>* newFunctions = nullptr;
    StrStore* newSource = nullptr;
    PointerArrayManagerT<KyTokenClass>* newTokens = nullptr;
    try {
        if (other.functions) {
            newFunctions = new PointerArrayManagerT<StrStore_WithCounter>(true);
            const size_t n = other.functions->size();
            newFunctions->reserve(n);
            for (size_t i = 0; i < n; ++i)
                if (const StrStore_WithCounter* e = other.functions->at(i)) newFunctions->add(new StrStore_WithCounter(*e));
        }
        if (other.source) newSource = new StrStore(*other.source);
        if (other.tokens) {
            newTokens = new PointerArrayManagerT<KyTokenClass>(true);
            newTokens->reserve(other.count);
            for (uint64_t i = 0; i < other.count; ++i) {
                const KyTokenClass* t = other.tokens->at(i);
                // Null entries are kept, so that every token has the same index as before and the
                // copied cursor still fits.
                newTokens->add(t ? new KyTokenClass(*t) : nullptr);
            }
        }
    } catch (...) {
        // Whatever was not yet built is still null, and deleting null does nothing.
        delete newFunctions;
        delete newSource;
        delete newTokens;
        throw;
    }
    const uint64_t otherCursor = other.cursor;
    const uint64_t otherCount = other.count;
    const uint32_t otherFlags = other.flags;
    deleteStuff(1);
    functions = newFunctions;
    source = newSource;
    tokens = newTokens;
    cursor = otherCursor;
    count = otherCount;
    // Ownership follows what was really copied: a part that `other` lacks gets no bit. The error
    // record of `other` is not copied.
    flags = (otherFlags & ~OwnershipBits) | (flags & OwnsError) | (newTokens ? OwnsTokens : 0)
            | (newFunctions ? OwnsFunctions : 0) | (newSource ? OwnsSource : 0);
}
