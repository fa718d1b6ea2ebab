// The tokenizer of scripts: spaces and comments (HTML-like comments in scripts), names with their
// escapes, numbers, strings, templates, regular expressions and punctuators.
#include "QxeJsParser.h"

#include "QxeText.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace qxe::js {

namespace {

// Both ends belong to the range. A table must be sorted by first and its ranges may not overlap,
// as inIdRanges searches by halves.
struct IdRange {
    char32_t first, last;
};

#include "QxeJsIdentifierTables.inc"

template <size_t N>
bool inIdRanges(const IdRange (&ranges)[N], char32_t c)
{
    // Finds the first range that begins after c, so only the one before it can hold c. With ranges
    // 10-20 and 30-40, 25 lands on the second and fails against the 20 of the first; 5 lands on
    // the beginning, with nothing before it.
    const auto it = std::upper_bound(std::begin(ranges), std::end(ranges), c,
                                     [](char32_t v, const IdRange& r) { return v < r.first; });
    return it != std::begin(ranges) && c <= (it - 1)->last;
}

// Letters count for radix 16 alone; for the others the digit must be below the radix, so "8" is
// refused for radix 8.
bool isDigitOf(char32_t c, int radix)
{
    if (c >= '0' && c <= '9')
        return c - '0' < static_cast<char32_t>(radix);
    if (radix != 16)
        return false;
    return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// 99 is larger than any digit in use here. The callers test with isDigitOf first, so they do not
// add it into a number.
int digitValue(char32_t c)
{
    const int v = hexDigit(c);
    return v < 0 ? 99 : v;
}

// Splits a character above U+FFFF into a surrogate pair: U+1F600 less 0x10000 is 0xF600, which
// gives 0xD83D and 0xDE00. A lone surrogate is stored as it is.
void pushCodePoint(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

}  // namespace

// A backslash is not accepted here. Callers that allow an escaped name test for it themselves.
bool isIdStart(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '_';
    return inIdRanges(IdStartRanges, c);
}

bool isIdPart(char32_t c)
{
    if (c < 0x80)
        return isIdStart(c) || (c >= '0' && c <= '9');
    // The zero-width non-joiner and joiner may stand inside a name but not begin one.
    return c == 0x200C || c == 0x200D || inIdRanges(IdContinueRanges, c);
}

// Line breaks are not among these; skipSpace looks for them first, because they also matter for
// semicolons.
bool isJsSpace(char32_t c)
{
    return c == 9 || c == 11 || c == 12 || c == 32 || c == 0xA0 || c == 0xFEFF || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Limits how deep the parser may call itself, so that a script with endless nesting ends in a
// reported fault and not in an overflowing stack. at is where the fault is shown.
DepthGuard::DepthGuard(Parser& parser, uint32_t at) : p(parser)
{
    if (++p.depth > MaxNesting)
        p.fail(at, "The script is nested too deeply to be checked (more than " + std::to_string(MaxNesting) + " levels).",
               "js.syntax.nesting");
}

Parser::Parser(std::u16string_view text, Goal g, Tree& t) : src(text), tree(t), goal(g)
{
    inModule = goal == Goal::Module;
    strict = inModule;
    // A "#!" line counts only at the very start. pos is left on its line break, so the first token
    // is still seen as standing on a new line.
    if (src.size() >= 2 && src[0] == '#' && src[1] == '!')
        while (pos < src.size() && !isLineBreak(src[pos]))
            ++pos;
}

// Past the end it gives a value above every code point, so the name tests fail without a bounds
// check of their own. A surrogate without its partner comes back as itself.
char32_t Parser::codePointAt(uint32_t at) const
{
    if (at >= src.size())
        return 0xFFFFFFFF;
    const char16_t c = src[at];
    if (c >= 0xD800 && c <= 0xDBFF && at + 1 < src.size() && src[at + 1] >= 0xDC00 && src[at + 1] <= 0xDFFF)
        return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (src[at + 1] - 0xDC00);
    return c;
}

// Does not return: the throw ends the parse at the first such fault, and callers rely on that
// instead of returning after it. Faults the parse can outlive go to earlyError().
void Parser::fail(uint32_t at, const std::string& text, const char* rule)
{
    throw SyntaxFault{at, text, rule};
}

void Parser::unexpected()
{
    if (tok.type == T::Eof)
        fail(tok.start, "Unexpected end of the script.");
    // At most 40 units are shown, and all beyond ASCII becomes "?", so a surrogate pair cut in
    // half cannot spoil the message.
    std::u16string_view t = src.substr(tok.start, std::min<uint32_t>(tok.end - tok.start, 40));
    std::string shown;
    for (char16_t c : t)
        shown.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    fail(tok.start, "Unexpected token \"" + shown + "\".");
}

void Parser::next()
{
    // Must be saved before the next token overwrites tok; the nodes' ends and the places of
    // inserted semicolons come from it.
    lastEnd = tok.end;
    readToken();
}

// Reads one token ahead and puts back all that reading changes: tok, pos, lastEnd and
// afterLineBreak. State added to the tokenizer has to be saved here too. The token is read without
// knowing what the parser expects, so a regular expression ahead shows up as a slash, and a
// malformed token throws from here.
Token Parser::peekToken()
{
    const Token saved = tok;
    const uint32_t savedPos = pos, savedLast = lastEnd;
    const bool savedLine = afterLineBreak;
    next();
    Token ahead = tok;
    tok = saved;
    pos = savedPos;
    lastEnd = savedLast;
    afterLineBreak = savedLine;
    return ahead;
}

// Skips to the next token and notes in tok.nlBefore whether a line break was passed, on which
// inserted semicolons depend. readToken must clear the flag first.
void Parser::skipSpace()
{
    while (pos < src.size()) {
        const char16_t c = src[pos];
        if (isLineBreak(c)) {
            tok.nlBefore = true;
            afterLineBreak = true;
            ++pos;
        } else if (isJsSpace(c)) {
            ++pos;
        } else if (c == '/' && pos + 1 < src.size() && src[pos + 1] == '/') {
            while (pos < src.size() && !isLineBreak(src[pos]))
                ++pos;
        } else if (c == '/' && pos + 1 < src.size() && src[pos + 1] == '*') {
            const size_t close = src.find(u"*/", pos + 2);
            if (close == std::u16string_view::npos)
                fail(pos, "A comment is not closed (\"*/\" is missing).");
            // A comment that spans lines counts as a line break: with one between "return" and
            // "x", the return ends there.
            for (size_t i = pos + 2; i < close; ++i)
                if (isLineBreak(src[i]))
                    tok.nlBefore = afterLineBreak = true;
            pos = static_cast<uint32_t>(close + 2);
        } else if (!inModule && c == '<' && src.substr(pos, 4) == u"<!--") {
            while (pos < src.size() && !isLineBreak(src[pos]))
                ++pos;
        } else if (!inModule && c == '-' && afterLineBreak && src.substr(pos, 3) == u"-->") {
            while (pos < src.size() && !isLineBreak(src[pos]))
                ++pos;
        } else {
            break;
        }
    }
}

// Reads one token into tok. The value is not cleared for numbers and punctuators, which keep the
// text of an earlier token, so test the type before comparing tok.value.
void Parser::readToken()
{
    tok.nlBefore = false;
    tok.escaped = tok.legacyOctal = tok.invalidEscape = tok.tail = false;
    tok.op = Op::None;
    tok.prec = 0;
    // The start of the script counts as the start of a line, so a "-->" there opens a comment.
    if (pos == 0)
        afterLineBreak = true;
    skipSpace();
    afterLineBreak = false;
    tok.start = pos;
    if (pos >= src.size()) {
        tok.type = T::Eof;
        tok.end = pos;
        return;
    }
    // The first character alone picks the reader. A dot begins a number only when a digit follows,
    // so ".5" is a number while "." and "..." are left to readPunct.
    const char32_t c = codePointAt(pos);
    if (isIdStart(c) || c == '\\')
        readName(false);
    else if ((c >= '0' && c <= '9') || (c == '.' && pos + 1 < src.size() && src[pos + 1] >= '0' && src[pos + 1] <= '9'))
        readNumber(c == '.');
    else if (c == '"' || c == '\'')
        readString(static_cast<char16_t>(c));
    else if (c == '`') {
        ++pos;
        readTemplate(false);
    } else if (c == '#') {
        ++pos;
        if (pos < src.size() && (isIdStart(codePointAt(pos)) || src[pos] == '\\'))
            readName(true);
        else
            fail(tok.start, "\"#\" must begin a private name.");
    } else
        readPunct(static_cast<char16_t>(c));
    tok.end = pos;
}

// On return pos stands behind the escape. Faults are placed at the backslash, one before the "u".
char32_t Parser::readCodePointEscape()
{
    // At the "u" of "\u".
    const uint32_t at = pos - 1;
    ++pos;
    char32_t v = 0;
    if (pos < src.size() && src[pos] == '{') {
        ++pos;
        int digits = 0;
        while (pos < src.size() && isDigitOf(src[pos], 16)) {
            v = v * 16 + static_cast<char32_t>(digitValue(src[pos++]));
            ++digits;
            // Tested after each digit, so v cannot overflow however many digits are written, and
            // leading zeros do no harm.
            if (v > 0x10FFFF)
                fail(at, "A code point escape is beyond U+10FFFF.");
        }
        if (digits == 0 || pos >= src.size() || src[pos] != '}')
            fail(at, "A \\u{...} escape is not complete.");
        ++pos;
        return v;
    }
    // Half of a surrogate pair written this way is returned as it is; two such escapes in a row
    // join into one character in the UTF-16 text.
    for (int i = 0; i < 4; ++i) {
        if (pos >= src.size() || !isDigitOf(src[pos], 16))
            fail(at, "A \\u escape needs four hexadecimal digits.");
        v = v * 16 + static_cast<char32_t>(digitValue(src[pos++]));
    }
    return v;
}

void Parser::readName(bool privateName)
{
    tok.value.clear();
    bool first = true;
    while (pos < src.size()) {
        char32_t c = codePointAt(pos);
        if (c == '\\') {
            const uint32_t at = pos;
            if (pos + 1 >= src.size() || src[pos + 1] != 'u')
                fail(at, "Only \\u escapes may stand in a name.");
            ++pos;
            c = readCodePointEscape();
            // An escape may not bring in a character that could not stand there unescaped, so a
            // name cannot hold a space or begin with a digit.
            if (!(first ? isIdStart(c) : isIdPart(c)))
                fail(at, "The escape names a character a name cannot hold here.");
            tok.escaped = true;
        } else if (first ? isIdStart(c) : isIdPart(c)) {
            pos += c >= 0x10000 ? 2 : 1;
        } else {
            break;
        }
        pushCodePoint(tok.value, c);
        first = false;
    }
    tok.type = privateName ? T::PrivateName : T::Name;
}

// Appends the digits to text and leaves the separators out. Each call starts afresh, so a
// separator must have digits on both sides within its own part of the number: "1_0" passes,
// "1__0", "1_" and "1._5" fail.
void Parser::readDigits(int radix, bool separators, std::u16string& text)
{
    bool lastSeparator = false, any = false;
    while (pos < src.size()) {
        const char16_t c = src[pos];
        if (c == '_' && separators) {
            if (!any || lastSeparator)
                fail(pos, "A numeric separator \"_\" must stand between two digits.");
            lastSeparator = true;
            ++pos;
            continue;
        }
        if (!isDigitOf(c, radix))
            break;
        text.push_back(c);
        lastSeparator = false;
        any = true;
        ++pos;
    }
    if (lastSeparator)
        fail(pos - 1, "A numeric separator \"_\" must stand between two digits.");
}

// Enters at the "0" of "0x", "0o" or "0b" and skips both characters.
void Parser::readRadixNumber(int radix)
{
    pos += 2;
    std::u16string digits;
    readDigits(radix, true, digits);
    if (digits.empty())
        fail(tok.start, "A number needs digits after its prefix.");
    double v = 0;
    for (char16_t d : digits)
        v = v * radix + digitValue(d);
    tok.number = v;
    tok.type = T::Num;
    if (pos < src.size() && src[pos] == 'n') {
        ++pos;
        tok.type = T::BigInt;
    }
    // Also catches a digit the radix does not have: in "0b12" the digits end after "1", and the
    // "2" is refused here instead of beginning a new number.
    if (pos < src.size() && (isIdStart(codePointAt(pos)) || isDigitOf(src[pos], 10)))
        fail(pos, "A name or digit may not follow a number straight away.");
}

void Parser::readNumber(bool startsWithDot)
{
    // Setting bit 0x20 turns an upper-case letter into its lower-case form, so "0X" is taken like
    // "0x".
    const char16_t second = pos + 1 < src.size() ? src[pos + 1] : 0;
    if (!startsWithDot && src[pos] == '0' && (second | 0x20) == 'x')
        return readRadixNumber(16);
    if (!startsWithDot && src[pos] == '0' && (second | 0x20) == 'o')
        return readRadixNumber(8);
    if (!startsWithDot && src[pos] == '0' && (second | 0x20) == 'b')
        return readRadixNumber(2);
    std::u16string text;
    tok.type = T::Num;
    if (!startsWithDot && src[pos] == '0' && second >= '0' && second <= '9') {
        // 017 is octal, 08 and 019 decimal: both only outside strict code.
        tok.legacyOctal = true;
        readDigits(10, false, text);
        // One 8 or 9 makes the whole number decimal: "017" is 1 * 8 + 7 = 15, "019" is 19.
        const bool octal = text.find_first_of(u"89") == std::u16string::npos;
        double v = 0;
        for (char16_t d : text)
            v = v * (octal ? 8 : 10) + (d - '0');
        tok.number = v;
        if (pos < src.size() && (src[pos] == '_' || src[pos] == 'n'))
            fail(pos, "A legacy octal number may not have separators, a fraction or \"n\".");
        // An octal number ends here, so a dot after it is no fraction but begins the next token. A
        // decimal one such as "08.5" goes on below.
        if (octal) {
            if (pos < src.size() && isIdStart(codePointAt(pos)))
                fail(pos, "A name or digit may not follow a number straight away.");
            return;
        }
        text.clear();
        text = std::u16string(src.substr(tok.start, pos - tok.start));
    } else if (!startsWithDot) {
        readDigits(10, true, text);
        if (pos < src.size() && src[pos] == 'n') {
            // Just "0n" may begin with a zero; "0_1n" comes here as the digits "01" and is
            // refused.
            if (text.size() > 1 && text[0] == '0')
                fail(tok.start, "A BigInt may not begin with 0.");
            ++pos;
            tok.type = T::BigInt;
            if (pos < src.size() && (isIdStart(codePointAt(pos)) || isDigitOf(src[pos], 10)))
                fail(pos, "A name or digit may not follow a number straight away.");
            return;
        }
        if (text.size() > 1 && text[0] == '0' && pos < src.size() && src[pos] == '_')
            fail(pos, "A numeric separator may not follow a leading 0.");
    }
    // Digits are not required after the dot, so "1." is complete. A number that starts with the
    // dot comes here with text still empty.
    if (pos < src.size() && src[pos] == '.') {
        text.push_back('.');
        ++pos;
        if (pos < src.size() && src[pos] == '_')
            fail(pos, "A numeric separator \"_\" must stand between two digits.");
        readDigits(10, true, text);
    }
    if (pos < src.size() && (src[pos] | 0x20) == 'e') {
        text.push_back('e');
        ++pos;
        if (pos < src.size() && (src[pos] == '+' || src[pos] == '-'))
            text.push_back(src[pos++]);
        // The length shows whether any digit followed the "e" or its sign; "1e" and "1e+" fail.
        const size_t before = text.size();
        readDigits(10, true, text);
        if (text.size() == before)
            fail(tok.start, "A number's exponent has no digits.");
    }
    // "3in x" is refused although "3" and "in" are both tokens, since a number must be parted from
    // what follows.
    if (pos < src.size() && (isIdStart(codePointAt(pos)) || src[pos] == '\\' || isDigitOf(src[pos], 10)))
        fail(pos, "A name or digit may not follow a number straight away.");
    std::string ascii;
    for (char16_t ch : text)
        if (ch != '_')
            ascii.push_back(static_cast<char>(ch));
    // strtod gives infinity for a number too large, such as 1e999, which is its value in a script
    // as well.
    tok.number = std::strtod(ascii.c_str(), nullptr);
}

// At the backslash. False: an escape a template may not hold (only a tagged template may).
bool Parser::readEscape(std::u16string& out, bool inTemplate)
{
    const uint32_t at = pos;
    ++pos;
    if (pos >= src.size())
        fail(at, "A string is not closed.");
    const char16_t c = src[pos];
    switch (c) {
    case 'n': out.push_back('\n'); ++pos; return true;
    case 't': out.push_back('\t'); ++pos; return true;
    case 'r': out.push_back('\r'); ++pos; return true;
    case 'b': out.push_back('\b'); ++pos; return true;
    case 'f': out.push_back('\f'); ++pos; return true;
    case 'v': out.push_back('\v'); ++pos; return true;
    // A backslash before a line break joins the lines and adds nothing to the text; a carriage
    // return with its line feed counts as one break.
    case '\r':
        ++pos;
        if (pos < src.size() && src[pos] == '\n')
            ++pos;
        return true;
    case '\n': case 0x2028: case 0x2029: ++pos; return true;
    case 'x': {
        if (pos + 2 >= src.size() || !isDigitOf(src[pos + 1], 16) || !isDigitOf(src[pos + 2], 16)) {
            if (inTemplate) {
                // Moves past the "x" alone, so the scan goes on with what follows it as plain
                // text. The caller marks the token, so that text is not taken for a valid value.
                ++pos;
                return false;
            }
            fail(at, "A \\x escape needs two hexadecimal digits.");
        }
        out.push_back(static_cast<char16_t>(digitValue(src[pos + 1]) * 16 + digitValue(src[pos + 2])));
        pos += 3;
        return true;
    }
    case 'u': {
        if (inTemplate) {
            const uint32_t saved = pos;
            // The reader throws on a bad escape, but a tagged template may hold one, so the fault
            // is turned into false and pos goes back to just after the "u". Nothing was added to
            // out, since the throw comes before the push.
            try {
                pushCodePoint(out, readCodePointEscape());
                return true;
            } catch (const SyntaxFault&) {
                pos = saved + 1;
                return false;
            }
        }
        pushCodePoint(out, readCodePointEscape());
        return true;
    }
    default: break;
    }
    if (c >= '0' && c <= '9') {
        // "\0" is the NUL character only when no digit follows; "\01" is an old octal escape.
        const bool lone0 = c == '0' && !(pos + 1 < src.size() && src[pos + 1] >= '0' && src[pos + 1] <= '9');
        if (lone0) {
            out.push_back(0);
            ++pos;
            return true;
        }
        if (inTemplate) {
            ++pos;
            return false;
        }
        // Only noted here, as the string may come before the "use strict" that forbids it;
        // parseDirectives looks at the flag.
        tok.legacyOctal = true;
        if (c >= '8') {
            out.push_back(c);
            ++pos;
            return true;
        }
        int v = 0, n = 0;
        // Takes up to three digits while the value fits a byte: "\377" runs 3, 31, 255, but "\400"
        // stops after 32, since 256 is too large, and its last "0" stays as text.
        while (pos < src.size() && src[pos] >= '0' && src[pos] <= '7' && n < 3 && v * 8 + (src[pos] - '0') <= 255) {
            v = v * 8 + (src[pos++] - '0');
            ++n;
        }
        out.push_back(static_cast<char16_t>(v));
        return true;
    }
    // Any other character stands for itself, so "\q" is "q", and an escaped quote or backslash
    // loses its special meaning.
    const char32_t cp = codePointAt(pos);
    pushCodePoint(out, cp);
    pos += cp >= 0x10000 ? 2 : 1;
    return true;
}

void Parser::readString(char16_t quote)
{
    tok.value.clear();
    ++pos;
    while (true) {
        // Only these two end the line for a string; U+2028 and U+2029 may stand in it. A break
        // after a backslash does not come here, as readEscape has consumed it.
        if (pos >= src.size() || src[pos] == '\n' || src[pos] == '\r')
            fail(tok.start, "A string is not closed before the end of its line.");
        const char16_t c = src[pos];
        if (c == quote) {
            ++pos;
            break;
        }
        // The result can be dropped: outside a template readEscape either returns true or throws.
        if (c == '\\')
            readEscape(tok.value, false);
        else {
            tok.value.push_back(c);
            ++pos;
        }
    }
    tok.type = T::String;
}

// Reads one piece of template text, up to the closing backquote (tail set) or a "${" (tail clear).
// "`a${b}c`" gives "a" without tail, then the tokens of b, then "c" with tail from
// rescanTemplateContinuation.
void Parser::readTemplate(bool afterBrace)
{
    (void)afterBrace;
    tok.value.clear();
    while (true) {
        if (pos >= src.size())
            fail(tok.start, "A template is not closed (\"`\" is missing).");
        const char16_t c = src[pos];
        if (c == '`') {
            ++pos;
            tok.tail = true;
            break;
        }
        if (c == '$' && pos + 1 < src.size() && src[pos + 1] == '{') {
            pos += 2;
            break;
        }
        if (c == '\\') {
            if (!readEscape(tok.value, true))
                tok.invalidEscape = true;
        } else if (c == '\r') {
            // A template's line breaks are stored as a line feed however the source writes them.
            tok.value.push_back('\n');
            pos += (pos + 1 < src.size() && src[pos + 1] == '\n') ? 2 : 1;
        } else {
            tok.value.push_back(c);
            ++pos;
        }
    }
    tok.type = T::Template;
}

// The tokenizer cannot know that a "}" closes a substitution, so the parser calls this when it
// does, and the token becomes the next piece of the template.
void Parser::rescanTemplateContinuation()
{
    // The current token is the "}" that closes a substitution.
    pos = tok.start + 1;
    tok.escaped = tok.legacyOctal = tok.invalidEscape = tok.tail = false;
    readTemplate(true);
    tok.end = pos;
}

// A slash is first read as division, since only the parser knows whether a value is expected. It
// then calls this, which starts again just after the slash, so the "=" of "/=a/" is taken back
// into the body.
void Parser::rescanAsRegex()
{
    pos = tok.start + 1;
    bool inClass = false;
    const uint32_t bodyStart = pos;
    while (true) {
        if (pos >= src.size() || isLineBreak(src[pos]))
            fail(tok.start, "A regular expression is not closed before the end of its line.");
        const char16_t c = src[pos];
        // Steps over the backslash, and the increment at the loop's end over the escaped
        // character, so "\/" and "\]" have no effect here.
        if (c == '\\') {
            ++pos;
            if (pos >= src.size() || isLineBreak(src[pos]))
                fail(tok.start, "A regular expression is not closed before the end of its line.");
        } else if (c == '[') {
            inClass = true;
        } else if (c == ']') {
            inClass = false;
        } else if (c == '/' && !inClass) {
            break;
        }
        ++pos;
    }
    // bodyEnd stays on the closing slash while pos moves to the first flag.
    const uint32_t bodyEnd = pos++;
    const uint32_t flagsStart = pos;
    while (pos < src.size() && (isIdPart(codePointAt(pos)) || src[pos] == '\\')) {
        if (src[pos] == '\\')
            fail(pos, "A regular expression's flags may not be escaped.");
        pos += codePointAt(pos) >= 0x10000 ? 2 : 1;
    }
    const std::u16string_view flags = src.substr(flagsStart, pos - flagsStart);
    for (size_t i = 0; i < flags.size(); ++i) {
        if (std::u16string_view(u"dgimsuyv").find(flags[i]) == std::u16string_view::npos)
            fail(flagsStart + static_cast<uint32_t>(i), "\"" + std::string(1, flags[i] < 0x80 ? static_cast<char>(flags[i]) : '?') +
                                                       "\" is not a regular expression flag.");
        // Looks only at the flags after this one, which is enough to find each repeat once.
        if (flags.find(flags[i], i + 1) != std::u16string_view::npos)
            fail(flagsStart + static_cast<uint32_t>(i), "A regular expression flag is given twice.");
    }
    if (flags.find('u') != std::u16string_view::npos && flags.find('v') != std::u16string_view::npos)
        fail(flagsStart, "A regular expression may not have both the \"u\" and the \"v\" flag.");
    tok.type = T::Regex;
    // Set here because readToken, which does it for the other tokens, has already returned.
    tok.end = pos;
    tok.value = std::u16string(src.substr(tok.start, pos - tok.start));
    validateRegExp(bodyStart, src.substr(bodyStart, bodyEnd - bodyStart), flags);
}

namespace {

// prec is the binding strength of a binary operator, where a higher number binds tighter ("*" 10
// before "+" 9), and 0 means the token is none. Signs that can also be something else, such as "+"
// and "*", have types of their own but keep their strength.
struct PunctRow {
    const char16_t* text;
    T type;
    Op op;
    uint8_t prec;
};

// Longest first, so that the first match is the token.
constexpr PunctRow Puncts[] = {
    {u">>>=", T::AssignOp, Op::UShrAssign, 0}, {u"...", T::Ellipsis, Op::None, 0},
    {u"===", T::Binary, Op::StrictEq, 6}, {u"!==", T::Binary, Op::StrictNe, 6},
    {u"**=", T::AssignOp, Op::ExpAssign, 0}, {u"<<=", T::AssignOp, Op::ShlAssign, 0},
    {u">>=", T::AssignOp, Op::ShrAssign, 0}, {u">>>", T::Binary, Op::UShr, 8},
    {u"&&=", T::AssignOp, Op::LogAndAssign, 0}, {u"||=", T::AssignOp, Op::LogOrAssign, 0},
    {u"\?\?=", T::AssignOp, Op::CoalesceAssign, 0},
    {u"=>", T::Arrow, Op::None, 0}, {u"==", T::Binary, Op::Eq, 6}, {u"!=", T::Binary, Op::Ne, 6},
    {u"++", T::IncDec, Op::Inc, 0}, {u"--", T::IncDec, Op::Dec, 0}, {u"+=", T::AssignOp, Op::AddAssign, 0},
    {u"-=", T::AssignOp, Op::SubAssign, 0}, {u"**", T::Binary, Op::Exp, 11}, {u"*=", T::AssignOp, Op::MulAssign, 0},
    {u"/=", T::SlashAssign, Op::DivAssign, 0}, {u"%=", T::AssignOp, Op::ModAssign, 0},
    {u"<<", T::Binary, Op::Shl, 8}, {u"<=", T::Binary, Op::Le, 7}, {u">>", T::Binary, Op::Shr, 8},
    {u">=", T::Binary, Op::Ge, 7}, {u"&&", T::Binary, Op::And, 2}, {u"&=", T::AssignOp, Op::AndAssign, 0},
    {u"||", T::Binary, Op::Or, 1}, {u"|=", T::AssignOp, Op::OrAssign, 0}, {u"^=", T::AssignOp, Op::XorAssign, 0},
    {u"\?\?", T::Binary, Op::Coalesce, 1},
    {u"(", T::LParen, Op::None, 0}, {u")", T::RParen, Op::None, 0}, {u"[", T::LBracket, Op::None, 0},
    {u"]", T::RBracket, Op::None, 0}, {u"{", T::LBrace, Op::None, 0}, {u"}", T::RBrace, Op::None, 0},
    {u";", T::Semi, Op::None, 0}, {u",", T::Comma, Op::None, 0}, {u":", T::Colon, Op::None, 0},
    {u".", T::Dot, Op::None, 0}, {u"?", T::Question, Op::None, 0}, {u"~", T::Prefix, Op::BitNot, 0},
    {u"!", T::Prefix, Op::Not, 0}, {u"=", T::Eq, Op::Assign, 0}, {u"+", T::PlusMin, Op::Add, 9},
    {u"-", T::PlusMin, Op::Sub, 9}, {u"*", T::Star, Op::Mul, 10}, {u"/", T::Slash, Op::Div, 10},
    {u"%", T::Binary, Op::Mod, 10}, {u"<", T::Binary, Op::Lt, 7}, {u">", T::Binary, Op::Gt, 7},
    {u"&", T::Binary, Op::BitAnd, 5}, {u"|", T::Binary, Op::BitOr, 3}, {u"^", T::Binary, Op::BitXor, 4},
};

}  // namespace

void Parser::readPunct(char16_t c)
{
    // "?." before a digit is a conditional: "a?.5:1" reads as "a ? .5 : 1". The table cannot look
    // past its own text, so this is settled before it.
    if (c == '?' && src.substr(pos, 2) == u"?." && !(pos + 2 < src.size() && src[pos + 2] >= '0' && src[pos + 2] <= '9')) {
        tok.type = T::QuestionDot;
        pos += 2;
        return;
    }
    // Takes the first row that matches, so a new punctuator must be placed before every shorter
    // one that begins it, or it would be read in pieces.
    for (const PunctRow& row : Puncts) {
        const std::u16string_view text(row.text);
        if (src.substr(pos, text.size()) == text) {
            tok.type = row.type;
            tok.op = row.op;
            tok.prec = row.prec;
            pos += static_cast<uint32_t>(text.size());
            return;
        }
    }
    const char32_t cp = codePointAt(pos);
    std::string shown = cp < 0x80 ? std::string(1, static_cast<char>(cp)) : "U+" + std::to_string(cp);
    if (cp == 0)
        shown = "NUL";
    fail(pos, "The character \"" + shown + "\" may not stand here.");
}

}  // namespace qxe::js
