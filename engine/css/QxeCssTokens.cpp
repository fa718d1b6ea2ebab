// The tokenizer of style sheets: CSS Syntax Level 3's "consume a token", one token at a time.
#include "QxeCssTokens.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace qxe::css {

namespace {

// U+FFFD is a real character, so a decoded Replacement may also come from the source itself;
// take() tells the two apart. EndOfInput lies above U+10FFFF, where no decoded character can be.
constexpr char32_t Replacement = 0xFFFD;
constexpr char32_t EndOfInput = 0xFFFFFFFF;

// The end has to be left out by name because it is above 0x80 too: take() does not move at the
// end, so consumeName() would loop there for good. U+FFFD counts as a name character, so a NUL
// inside a name does not split it.
bool isNameStart(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 0x80 && c != EndOfInput);
}
bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool isHex(char32_t c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isName(char32_t c) { return isNameStart(c) || isDigit(c) || c == '-'; }
// CR and FF need no test here, since decodeAt() already gives them as '\n'. The raw bytes of s_
// have not been through that step.
bool isSpace(char32_t c) { return c == ' ' || c == '\t' || c == '\n'; }
bool isNonPrintable(char32_t c) { return c <= 8 || c == 0xB || (c >= 0xE && c <= 0x1F) || c == 0x7F; }

}  // namespace

Tokenizer::Tokenizer(std::string_view utf8, int64_t line, int32_t column) : s_(utf8), p_{0, line, column}
{
    // The byte-order mark is passed without moving line or column, while token offsets still count
    // its three bytes.
    if (s_.substr(0, 3) == "\xEF\xBB\xBF")
        p_.at = 3;
}

// The code point at a byte offset after the input stream's preprocessing (CR LF, CR and FF are one
// newline; NUL and bytes that are not UTF-8 are U+FFFD), and how many bytes it took.
char32_t Tokenizer::decodeAt(size_t at, size_t& width) const
{
    // The width stays 1 for whatever is not a whole character, so reading goes on at the very next
    // byte. E2 82 41 gives U+FFFD, U+FFFD and 'A': the broken sequence does not swallow the
    // letter.
    width = 1;
    if (at >= s_.size())
        return EndOfInput;
    const auto b = static_cast<unsigned char>(s_[at]);
    if (b < 0x80) {
        if (b == '\r') {
            if (at + 1 < s_.size() && s_[at + 1] == '\n')
                width = 2;
            return '\n';
        }
        if (b == '\f')
            return '\n';
        return b == 0 ? Replacement : b;
    }
    // The length of the sequence by its first byte. 80 to BF only continue a sequence, and C0 and
    // C1 could only begin overlong forms, so these get 0.
    size_t n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    if (n == 0 || at + n > s_.size())
        return Replacement;
    // The mask keeps the payload bits of the first byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. C3 A9 starts with 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
    char32_t c = b & (0xFF >> (n + 1));
    for (size_t i = 1; i < n; ++i) {
        const auto f = static_cast<unsigned char>(s_[at + i]);
        if ((f & 0xC0) != 0x80)
            return Replacement;
        c = (c << 6) | (f & 0x3F);
    }
    // Refuses overlong forms, surrogates and values past U+10FFFF. Two bytes need no test, as the
    // lowest pair let through, C2 80, is already 0x80.
    if ((n == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)))
        return Replacement;
    width = n;
    return c;
}

// Counts code points, not bytes, with CR LF as one, and decodes again from the current place on
// each call, so a long look ahead costs its length. Past the end it keeps giving EndOfInput. It
// reports no faults; that is left to take(), so looking twice does not say a thing twice.
char32_t Tokenizer::peek(size_t ahead) const
{
    size_t at = p_.at, w = 0;
    char32_t c = decodeAt(at, w);
    for (; ahead > 0 && c != EndOfInput; --ahead) {
        at += w;
        c = decodeAt(at, w);
    }
    return c;
}

// Moves the position by one code point and keeps line and column right. At the end it returns
// EndOfInput without moving, so a call too many does no harm.
char32_t Tokenizer::take()
{
    size_t w;
    const char32_t c = decodeAt(p_.at, w);
    if (c == EndOfInput)
        return c;
    // The source byte says where the U+FFFD came from: 0 is a NUL, a width of 1 a byte that is not
    // UTF-8, and a width of 3 a U+FFFD written in the sheet, which is no fault.
    if (c == Replacement) {
        const auto b = static_cast<unsigned char>(s_[p_.at]);
        if (b == 0 && !saidNul_) {
            saidNul_ = true;
            fault(TokenFault::NulCharacter, p_);
        } else if (b != 0 && w == 1 && !saidNotUtf8_) {
            saidNotUtf8_ = true;
            fault(TokenFault::NotUtf8, p_);
        }
    }
    p_.at += w;
    if (c == '\n') {
        ++p_.line;
        p_.column = 1;
    } else {
        // Columns are UTF-16 units, so a character such as U+1F600 moves the column by 2.
        p_.column += c >= 0x10000 ? 2 : 1;
    }
    return c;
}

void Tokenizer::fault(TokenFault::Kind kind, const Pos& where)
{
    faults.push_back({kind, where.line, where.column});
}

// A backslash at the very end counts as valid; consumeEscape() then gives U+FFFD for it.
bool Tokenizer::validEscape(size_t ahead) const
{
    return peek(ahead) == '\\' && peek(ahead + 1) != '\n';
}

// "-a", "--" and a minus before an escape start an identifier, "-5" does not.
bool Tokenizer::startsIdent(size_t ahead) const
{
    const char32_t c = peek(ahead);
    if (c == '-') {
        const char32_t d = peek(ahead + 1);
        return isNameStart(d) || d == '-' || validEscape(ahead + 1);
    }
    return isNameStart(c) || validEscape(ahead);
}

// "5", "+5", ".5" and "-.5" start a number; "+", "." and "+.a" do not.
bool Tokenizer::startsNumber(size_t ahead) const
{
    char32_t c = peek(ahead);
    if (c == '+' || c == '-')
        c = peek(++ahead);
    if (isDigit(c))
        return true;
    return c == '.' && isDigit(peek(ahead + 1));
}

void Tokenizer::skipComments()
{
    // A loop, because comments may follow one another directly.
    while (p_.at + 1 < s_.size() && s_[p_.at] == '/' && s_[p_.at + 1] == '*') {
        const Pos start = p_;
        const size_t end = s_.find("*/", p_.at + 2);
        const size_t stop = end == std::string_view::npos ? s_.size() : end + 2;
        // Goes through take() rather than jumping to stop, so that line breaks inside the comment
        // are counted and its bad bytes reported.
        while (p_.at < stop)
            (void)take();
        if (end == std::string_view::npos)
            fault(TokenFault::UnclosedComment, start);
    }
}

// Expects the backslash to be taken already. Up to six hex digits make a code point, and one white
// space after them belongs to the escape: "\26 B" is "&B". Another character stands for itself.
char32_t Tokenizer::consumeEscape()
{
    const char32_t c = take();
    if (isHex(c)) {
        char32_t v = 0;
        int digits = 0;
        // The first digit is already taken, so the first pass only adds its value; later passes
        // take the digit they have peeked at.
        for (char32_t d = c; digits < 6; d = peek()) {
            if (digits > 0) {
                if (!isHex(d))
                    break;
                (void)take();
            }
            // d | 0x20 makes a letter lower case: 'F' becomes 'f', which gives 15.
            v = v * 16 + (isDigit(d) ? d - '0' : (d | 0x20) - 'a' + 10);
            ++digits;
        }
        if (isSpace(peek()))
            (void)take();
        // Six digits reach 0xFFFFFF at most, so v cannot overflow before this test.
        return v == 0 || (v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF ? Replacement : v;
    }
    return c == EndOfInput ? Replacement : c;
}

// Appends to out without clearing it, and adds nothing where no name stands, so callers look
// first. Escaped characters join the name whatever they are: "a\:b" gives "a:b".
void Tokenizer::consumeName(std::string& out)
{
    for (;;) {
        const char32_t c = peek();
        if (isName(c)) {
            // A run of ASCII name bytes goes at once: names are most of a sheet.
            if (c < 0x80) {
                const size_t from = p_.at;
                size_t at = from;
                // isName() would accept bytes from 0x80 too, so they are shut out here and go
                // through take(), which decodes them.
                while (at < s_.size() && s_[at] > 0 && isName(char32_t(static_cast<unsigned char>(s_[at]))) &&
                       static_cast<unsigned char>(s_[at]) < 0x80)
                    ++at;
                out.append(s_.substr(from, at - from));
                // One column a byte is right for ASCII, and a name byte is never a line break.
                p_.column += int32_t(at - from);
                p_.at = at;
            } else {
                appendUtf8(out, take());
            }
        } else if (validEscape()) {
            (void)take();
            appendUtf8(out, consumeEscape());
        } else {
            return;
        }
    }
}

// Collects the number's text and converts it at the end. A point or an exponent is taken only when
// a digit follows: "12." leaves the point, and "1.5e3" gives 1500 with integer false.
void Tokenizer::consumeNumber(Token& t)
{
    std::string repr;
    t.integer = true;
    if (peek() == '+' || peek() == '-') {
        t.signedNumber = true;
        repr.push_back(char(take()));
    }
    while (isDigit(peek()))
        repr.push_back(char(take()));
    if (peek() == '.' && isDigit(peek(1))) {
        t.integer = false;
        repr.push_back(char(take()));
        while (isDigit(peek()))
            repr.push_back(char(take()));
    }
    const char32_t e = peek();
    // Looks up to two places past the 'e', since it may begin a unit instead: "1e-3" is a number,
    // while "1em" and "1e-x" leave theirs to consumeNumeric().
    if ((e == 'e' || e == 'E') &&
        (isDigit(peek(1)) || ((peek(1) == '+' || peek(1) == '-') && isDigit(peek(2))))) {
        t.integer = false;
        repr.push_back(char(take()));
        if (peek() == '+' || peek() == '-')
            repr.push_back(char(take()));
        while (isDigit(peek()))
            repr.push_back(char(take()));
    }
    t.number = std::strtod(repr.c_str(), nullptr);
    // A number too large for a double, such as 1e999, ends as HUGE_VAL with the sign it was
    // written with.
    if (!std::isfinite(t.number))
        t.number = repr[0] == '-' ? -HUGE_VAL : HUGE_VAL;
}

// The unit goes to value, the number stays as written: "50%" gives 50, not 0.5.
void Tokenizer::consumeNumeric(Token& t)
{
    consumeNumber(t);
    if (startsIdent()) {
        t.type = TokenType::Dimension;
        consumeName(t.value);
    } else if (peek() == '%') {
        (void)take();
        t.type = TokenType::Percentage;
    } else {
        t.type = TokenType::Number;
    }
}

void Tokenizer::consumeString(Token& t, char32_t quote)
{
    // The quote is already taken; it is one byte and one column wide, so stepping back by one
    // finds it.
    const Pos start{p_.at - 1, p_.line, p_.column - 1};  // the opening quote
    t.type = TokenType::String;
    for (;;) {
        const char32_t c = peek();
        if (c == EndOfInput) {
            fault(TokenFault::StringAtEnd, start);  // browsers end the string with the text
            return;
        }
        if (c == quote) {
            (void)take();
            return;
        }
        // The line break is not taken, so next() makes a white space token of it and the sheet
        // goes on from there.
        if (c == '\n') {
            t.type = TokenType::BadString;
            fault(TokenFault::UnclosedString, start);
            return;
        }
        if (c == '\\') {
            (void)take();
            const char32_t n = peek();
            // A backslash at the end adds nothing; the next pass meets the end and reports it.
            if (n == EndOfInput)
                continue;
            // An escaped line break joins two lines and leaves nothing in the value.
            if (n == '\n')
                (void)take();
            else
                appendUtf8(t.value, consumeEscape());
            continue;
        }
        // Plain bytes of the string go at once.
        if (c < 0x80 && c != 0) {
            const size_t from = p_.at;
            size_t at = from;
            while (at < s_.size()) {
                const auto b = static_cast<unsigned char>(s_[at]);
                // The run works on raw bytes, so it must stop at CR and FF itself. Its first byte
                // has passed the tests above, so it is at least one byte long and the outer loop
                // moves on.
                if (b == 0 || b >= 0x80 || b == '\\' || b == '\n' || b == '\r' || b == '\f' || b == char(quote))
                    break;
                ++at;
            }
            t.value.append(s_.substr(from, at - from));
            p_.column += int32_t(at - from);
            p_.at = at;
            continue;
        }
        appendUtf8(t.value, take());
    }
}

void Tokenizer::consumeUrl(Token& t)
{
    // The fault points at the token's start, the name before the parenthesis. That name is in
    // value when this is called, and is cleared below.
    const Pos start{t.offset, t.line, t.column};
    t.type = TokenType::Url;
    t.value.clear();
    while (isSpace(peek()))
        (void)take();
    for (;;) {
        const char32_t c = peek();
        // The end of the text closes a URL as ")" does, without a fault.
        if (c == ')' || c == EndOfInput) {
            (void)take();
            return;
        }
        // White space may stand only before the end: "url(a )" is good, "url(a b)" falls through
        // to the bad URL below.
        if (isSpace(c)) {
            while (isSpace(peek()))
                (void)take();
            if (peek() == ')' || peek() == EndOfInput) {
                (void)take();
                return;
            }
        } else if (c == '"' || c == '\'' || c == '(' || isNonPrintable(c)) {
            (void)take();
        } else if (c == '\\' && validEscape()) {
            (void)take();
            appendUtf8(t.value, consumeEscape());
            continue;
        } else if (c != '\\') {
            appendUtf8(t.value, take());
            continue;
        } else {
            (void)take();
        }
        // The rest of a bad URL, up to its closing parenthesis.
        t.type = TokenType::BadUrl;
        fault(TokenFault::BadUrl, start);
        for (char32_t d = peek(); d != ')' && d != EndOfInput; d = peek()) {
            // Escapes are skipped whole, so that "\)" does not end the bad URL early.
            if (validEscape()) {
                (void)take();
                (void)consumeEscape();
            } else {
                (void)take();
            }
        }
        (void)take();
        return;
    }
}

void Tokenizer::consumeIdentLike(Token& t)
{
    consumeName(t.value);
    if (peek() != '(') {
        t.type = TokenType::Ident;
        return;
    }
    (void)take();
    if (iequals(t.value, "url")) {
        // White space is only looked over here. When a quote follows, the token is a function, and
        // the white space and the string come from later calls of next().
        size_t ahead = 0;
        while (isSpace(peek(ahead)))
            ++ahead;
        const char32_t q = peek(ahead);
        if (q != '"' && q != '\'') {
            consumeUrl(t);
            return;
        }
    }
    t.type = TokenType::Function;
}

namespace {

// The tokens of one code point of their own: brackets and separators.
constexpr std::pair<char32_t, TokenType> Punctuation[] = {
    {'(', TokenType::OpenParen},   {')', TokenType::CloseParen}, {'[', TokenType::OpenSquare},
    {']', TokenType::CloseSquare}, {'{', TokenType::OpenCurly},  {'}', TokenType::CloseCurly},
    {',', TokenType::Comma},       {':', TokenType::Colon},      {';', TokenType::Semicolon},
};

}  // namespace

// After '#': a hash when a name follows, else the delimiter.
void Tokenizer::consumeHash(Token& t)
{
    (void)take();
    if (isName(peek()) || validEscape()) {
        t.type = TokenType::Hash;
        // Has to be asked before the name is taken. "#abc" could be an id; "#123" is a hash but
        // could not.
        t.idHash = startsIdent();
        consumeName(t.value);
    } else {
        t.type = TokenType::Delim;
        t.delim = '#';
    }
}

// At '-': a number, "-->", an identifier, or the delimiter.
void Tokenizer::consumeMinus(Token& t)
{
    // The order matters: "-->" must be tried before the identifier, because "--" starts one as
    // well.
    if (startsNumber()) {
        consumeNumeric(t);
    } else if (peek(1) == '-' && peek(2) == '>') {
        (void)take(), (void)take(), (void)take();
        t.type = TokenType::Cdc;
    } else if (startsIdent()) {
        consumeIdentLike(t);
    } else {
        t.delim = take();
        t.type = TokenType::Delim;
    }
}

// After '@': an at-keyword when an identifier follows, else the delimiter.
void Tokenizer::consumeAtKeyword(Token& t)
{
    (void)take();
    if (startsIdent()) {
        t.type = TokenType::AtKeyword;
        consumeName(t.value);
    } else {
        t.type = TokenType::Delim;
        t.delim = '@';
    }
}

// At a backslash: an identifier when it starts a valid escape, else a fault and the delimiter.
void Tokenizer::consumeBackslash(Token& t)
{
    if (validEscape()) {
        consumeIdentLike(t);
        return;
    }
    fault(TokenFault::BadEscape, p_);
    t.delim = take();
    t.type = TokenType::Delim;
}

// A bracket or separator, else the code point as a delimiter.
void Tokenizer::consumeOther(Token& t)
{
    // Also gets '+' and '.' without a number, '<' without "!--" and '/' without a comment.
    const char32_t c = take();
    for (const auto& [mark, type] : Punctuation)
        if (mark == c) {
            t.type = type;
            return;
        }
    t.delim = c;
    t.type = TokenType::Delim;
}

// Comments go first, so the token's position is its own. Except at the end, each branch takes at
// least one code point, so calling until Eof comes to an end; after that Eof is given again. A
// comment between two spaces leaves two white space tokens.
Token Tokenizer::next()
{
    skipComments();
    Token t;
    t.line = p_.line;
    t.column = p_.column;
    t.offset = p_.at;
    const char32_t c = peek();
    if (c == EndOfInput) {
        t.type = TokenType::Eof;
    } else if (isSpace(c)) {
        while (isSpace(peek()))
            (void)take();
        t.type = TokenType::Whitespace;
    } else if (c == '"' || c == '\'') {
        (void)take();
        consumeString(t, c);
    } else if (c == '#') {
        consumeHash(t);
    } else if (isDigit(c) || ((c == '+' || c == '.') && startsNumber())) {
        consumeNumeric(t);
    } else if (c == '-') {
        consumeMinus(t);
    } else if (c == '<' && peek(1) == '!' && peek(2) == '-' && peek(3) == '-') {
        for (int i = 0; i < 4; ++i)
            (void)take();
        t.type = TokenType::Cdo;
    } else if (c == '@') {
        consumeAtKeyword(t);
    } else if (c == '\\') {
        consumeBackslash(t);
    } else if (isNameStart(c)) {
        consumeIdentLike(t);
    } else {
        consumeOther(t);
    }
    // Counts source bytes, quotes and escapes included, so it can differ from the size of value.
    t.length = p_.at - t.offset;
    return t;
}

}  // namespace qxe::css
