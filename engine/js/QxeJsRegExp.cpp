// Regular expression patterns: one pass over the pattern with a bounded stack of groups.
#include "QxeJsRegExp.h"

#include "QxeJsKeywords.h"
#include "QxeJsParser.h"
#include "QxeText.h"

#include <vector>

namespace qxe::js {

namespace {

// Checks a pattern by recursive descent and stops at its first fault, building no tree. A first
// scan counts the capturing groups, then run() walks disjunction, alternatives and terms with one
// shared cursor, i, which each method leaves just past what it read or on the delimiter its caller
// expects. A fault is thrown as Bad from any depth, caught in checkRegExpPattern and returned as a
// RegExpFault, which validateRegExp passes to the parser as an early error. References by name are
// collected on the way and resolved at the end. This limit bounds the recursion of groups and of
// nested `v` classes together.
constexpr int MaxRegExpNesting = 500;

// Thrown to leave the whole recursion at once, so state such as depth or path is not restored on a
// fault. The offset counts UTF-16 units from the start of the pattern.
struct Bad {
    uint32_t at;
    std::string text;
};

bool isSyntaxChar(char32_t c)
{
    // The range test must come before the cast: U+10028 cut to 16 bits would become 0x28, which is
    // "(".
    return c < 0x80 && std::u16string_view(u"^$\\.*+?()[]{}|/").find(static_cast<char16_t>(c)) != std::u16string_view::npos;
}


// Serves for one pattern: the cursor, depth and collected names are not reset after run().
class RegExpReader {
public:
    // Keeps a view of the pattern, not a copy, so the text must outlive the reader. The group
    // count has to be ready before run(), because a back reference may come before its group.
    RegExpReader(std::u16string_view p, std::u16string_view flags) : s(p)
    {
        vMode = flags.find('v') != std::u16string_view::npos;
        // The `v` mode keeps the strict rules of `u` and adds class sets, so code that tests
        // unicode covers both modes.
        unicode = vMode || flags.find('u') != std::u16string_view::npos;
        // Named groups make \k a reference everywhere.
        namedGroups = unicode || s.find(u"(?<") != std::u16string_view::npos;
        countGroups();
    }
    void run()
    {
        disjunction();
        if (i < s.size())
            bad(s[i] == ')' ? "A \")\" closes no group." : "This may not stand here.");
        // Resolved after the whole pattern is read, since \k<a> may stand before (?<a>...). The
        // reported offset is the one saved with the reference, not the cursor, which is at the end
        // by now.
        for (const auto& [name, at] : references) {
            bool found = false;
            for (const Named& g : names)
                found = found || g.name == name;
            if (!found)
                throw Bad{at, "\\k names a group the pattern does not have."};
        }
    }

private:
    // A declared group name with the place where it stood, kept so that a later group of the same
    // name can be compared with it.
    struct Named {
        std::u16string name;
        std::vector<std::pair<uint32_t, uint32_t>> path;  // (disjunction, alternative) from the outside in
    };
    std::u16string_view s;
    size_t i = 0;
    bool unicode = false, vMode = false, namedGroups = false;
    // Counts open disjunctions and open `v` class bodies together, against the one limit.
    int depth = 0;
    // Capturing groups of the whole pattern, named ones included, not just those read so far.
    uint32_t groupCount = 0;
    // Gives each disjunction its own number, so two paths share an entry's first half only inside
    // the same disjunction.
    uint32_t disjunctions = 0;
    // The disjunctions open at the cursor, each with its current alternative. groupName copies it
    // into names.
    std::vector<std::pair<uint32_t, uint32_t>> path;
    std::vector<Named> names;
    std::vector<std::pair<std::u16string, uint32_t>> references;

    // Reports at the cursor. Callers that want the fault shown at the start of a construct move i
    // back first.
    [[noreturn]] void bad(const std::string& text) const { throw Bad{static_cast<uint32_t>(i), text}; }
    // Past the end this gives a value above U+10FFFF, which equals no character of a pattern, so
    // comparisons there fail without a length test of their own.
    char32_t peek(size_t k = 0) const { return i + k < s.size() ? s[i + k] : 0xFFFFFFFF; }
    bool eat(char32_t c)
    {
        if (peek() != c)
            return false;
        ++i;
        return true;
    }
    // Reads s[i] without a length test, so a unit must be left. In the Unicode modes a surrogate
    // pair is one character; outside them each half counts by itself, which also decides how class
    // ranges are compared.
    char32_t codePoint()
    {
        char32_t c = s[i++];
        if (unicode && c >= 0xD800 && c <= 0xDBFF && i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i++] - 0xDC00);
        return c;
    }

    // Counts "(" and "(?<name>" but not "(?:", lookarounds or modifier groups:
    // "(a)(?:b)(?<n>c)(?<=d)" gives 2. A backslash skips the unit after it, so "\(" does not
    // count, and neither does a "(" inside a class.
    void countGroups()
    {
        bool inClass = false;
        for (size_t k = 0; k < s.size(); ++k) {
            if (s[k] == '\\')
                ++k;
            else if (s[k] == '[')
                inClass = true;
            else if (s[k] == ']')
                inClass = false;
            else if (s[k] == '(' && !inClass && (k + 1 >= s.size() || s[k + 1] != '?' || (k + 2 < s.size() && s[k + 2] == '<' &&
                                                                                     k + 3 < s.size() && s[k + 3] != '=' && s[k + 3] != '!')))
                ++groupCount;
        }
    }

    void disjunction()
    {
        // Nested groups recurse on the call stack, which this bounds. The outermost disjunction is
        // level 1, so 499 groups inside one another pass and the 500th is refused.
        if (++depth > MaxRegExpNesting)
            bad("The pattern is nested too deeply to be checked.");
        const uint32_t id = disjunctions++;
        uint32_t alternative = 0;
        path.emplace_back(id, alternative);
        alternativeTerms();
        while (eat('|')) {
            // The entry is changed in place, so groups of the next alternative get the same
            // disjunction number with a new alternative number.
            path.back().second = ++alternative;
            alternativeTerms();
        }
        path.pop_back();
        --depth;
    }

    void alternativeTerms()
    {
        // An empty alternative is valid, as in "a|". The ")" is left for the caller: a group eats
        // it, while run() reports it as closing nothing.
        while (i < s.size() && peek() != '|' && peek() != ')')
            term();
    }

    void term();
    bool quantifier(bool repeatable);
    void group();
    void groupName(bool declare);
    void atomEscape();
    char32_t characterEscape(bool inClass);
    char32_t unicodeEscape();
    void propertyEscape();
    void characterClass();
    void classSet();
    char32_t classAtom(bool& isSet);
    void classSetOperand(bool& isSet);
    char32_t classSetOperandChar(bool& isSet);
};

// Assertions are handled first, since most of them take no quantifier; what remains is one atom
// with an optional quantifier after it.
void RegExpReader::term()
{
    const char32_t c = peek();
    if (c == '^' || c == '$') {
        ++i;
        if (quantifier(false))
            bad("Nothing to repeat.");
        return;
    }
    if (c == '\\' && (peek(1) == 'b' || peek(1) == 'B')) {
        i += 2;
        if (quantifier(false))
            bad("Nothing to repeat.");
        return;
    }
    // Lookarounds must be told apart before group() is called, which would take the "<" of "(?<="
    // for the start of a name.
    if (c == '(' && peek(1) == '?' && (peek(2) == '=' || peek(2) == '!' || (peek(2) == '<' && (peek(3) == '=' || peek(3) == '!')))) {
        const bool lookbehind = peek(2) == '<';
        // Steps over "(?<=" or "(?<!" (four units), or "(?=" or "(?!" (three).
        i += lookbehind ? 4 : 3;
        disjunction();
        if (!eat(')'))
            bad("A group is not closed (\")\" is missing).");
        // Outside the Unicode modes a lookahead may be repeated, as browsers always allowed.
        quantifier(!unicode && !lookbehind);
        return;
    }
    // A second quantifier ends up here too: in "a**" the first star belongs to "a" and the next
    // term starts with the other.
    if (c == '*' || c == '+' || c == '?')
        bad("Nothing to repeat.");
    // Outside the Unicode modes a "{" is a plain character unless it forms a whole quantifier:
    // "{1}" at the start of a term is refused, while "{a" is read as text and its "{" may itself
    // be repeated.
    if (c == '{') {
        if (unicode)
            bad("\"{\" must be escaped in a Unicode pattern.");
        const size_t at = i;
        if (quantifier(false)) {
            i = at;
            bad("Nothing to repeat.");
        }
        ++i;
        quantifier(true);
        return;
    }
    if (c == '(') {
        group();
    } else if (c == '[') {
        characterClass();
    } else if (c == '\\') {
        atomEscape();
    } else if (unicode && (c == ')' || c == ']' || c == '}')) {
        bad("\"" + std::string(1, static_cast<char>(c)) + "\" must be escaped in a Unicode pattern.");
    } else {
        codePoint();
    }
    quantifier(true);
}

// Reads a quantifier if one stands here; false when none does.
bool RegExpReader::quantifier(bool repeatable)
{
    const size_t start = i;
    const char32_t c = peek();
    if (c == '*' || c == '+' || c == '?') {
        ++i;
    } else if (c == '{') {
        ++i;
        auto number = [&](uint64_t& v) {
            const size_t from = i;
            v = 0;
            while (peek() >= '0' && peek() <= '9') {
                // The cap keeps v * 10 within 64 bits however many digits the pattern has.
                v = std::min<uint64_t>(v * 10 + (s[i] - '0'), uint64_t{1} << 53);
                ++i;
            }
            return i > from;
        };
        uint64_t low = 0, high = 0;
        bool ok = number(low);
        bool open = false;
        // "{2}" makes high equal low, "{2,}" leaves the upper end open, and "{,5}" has no first
        // number and so is no quantifier.
        if (ok && eat(',')) {
            open = !number(high);
        } else {
            high = low;
        }
        if (!ok || !eat('}')) {
            if (unicode)
                bad("A quantifier \"{...}\" is not complete.");
            // Gives back what was read, so that outside the Unicode modes the "{" can be taken as
            // text by the next term.
            i = start;
            return false;
        }
        if (!open && high < low)
            bad("A quantifier's numbers are out of order.");
    } else {
        return false;
    }
    if (!repeatable)
        bad("Nothing to repeat.");
    // A "?" straight after a quantifier makes it lazy, as in "a+?"; it belongs to the quantifier
    // and is not a second one.
    eat('?');
    return true;
}

// Called at a "(" that opens no lookaround. Reads the kind of group, then its body.
void RegExpReader::group()
{
    const size_t open = i;
    ++i;
    if (eat('?')) {
        if (peek() == '<') {
            ++i;
            // The name is recorded before the body opens its own disjunction, so its path is that
            // of the place around the group. A group with the same name inside the body, as in
            // "(?<a>(?<a>x))", is therefore a duplicate.
            groupName(true);
        } else if (!eat(':')) {
            // Modifiers: (?ims-ims:...), each flag once, not both sides empty.
            std::u16string seen;
            bool minus = false, any = false;
            while (peek() == 'i' || peek() == 'm' || peek() == 's' || peek() == '-') {
                if (peek() == '-') {
                    if (minus)
                        bad("A group's modifiers have \"-\" twice.");
                    minus = true;
                } else {
                    // One list serves both sides of the "-", so "(?i-i:a)" is refused like
                    // "(?ii:a)".
                    if (seen.find(static_cast<char16_t>(peek())) != std::u16string::npos)
                        bad("A group's modifier is given twice.");
                    seen.push_back(static_cast<char16_t>(peek()));
                    any = true;
                }
                ++i;
            }
            if (!eat(':'))
                bad("This is not a kind of group: \"(?\" must be followed by \":\", \"=\", \"!\", \"<\" or modifiers.");
            // Reached with no flag by "(?-:a)"; "(?i-:a)" passes, as one side is enough.
            if (!any)
                bad("A group's modifiers are empty.");
        }
    }
    disjunction();
    if (!eat(')')) {
        // Points at the group's "(" rather than at the end of the pattern, where the missing ")"
        // was noticed.
        i = open;
        bad("A group is not closed (\")\" is missing).");
    }
}

void RegExpReader::groupName(bool declare)
{
    const size_t start = i;
    std::u16string name;
    bool first = true;
    while (true) {
        if (i >= s.size())
            bad("A group name is not closed (\">\" is missing).");
        if (eat('>'))
            break;
        char32_t c;
        if (peek() == '\\') {
            ++i;
            if (!eat('u'))
                bad("Only \\u escapes may stand in a group name.");
            if (eat('{')) {
                c = 0;
                int n = 0;
                // Stopping once the value passes U+10FFFF keeps a long run of digits from
                // overflowing c.
                while (hexDigit(peek()) >= 0 && c <= 0x10FFFF) {
                    c = c * 16 + static_cast<char32_t>(hexDigit(s[i++]));
                    ++n;
                }
                if (!n || c > 0x10FFFF || !eat('}'))
                    bad("A \\u{...} escape in a group name is not complete.");
            } else {
                c = 0;
                for (int k = 0; k < 4; ++k) {
                    if (hexDigit(peek()) < 0)
                        bad("A \\u escape needs four hexadecimal digits.");
                    c = c * 16 + static_cast<char32_t>(hexDigit(s[i++]));
                }
                // Two escapes may form one character in a name, in any mode. The second is only
                // looked at first, and the cursor moves over its six units when it proves to be a
                // low surrogate.
                if (c >= 0xD800 && c <= 0xDBFF && peek() == '\\' && peek(1) == 'u') {
                    char32_t low = 0;
                    bool ok = true;
                    for (int k = 0; k < 4 && ok; ++k)
                        ok = hexDigit(peek(2 + k)) >= 0 && ((low = low * 16 + static_cast<char32_t>(hexDigit(peek(2 + k)))), true);
                    if (ok && low >= 0xDC00 && low <= 0xDFFF) {
                        i += 6;
                        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    }
                }
            }
        } else {
            c = s[i++];
            if (c >= 0xD800 && c <= 0xDBFF && i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF)
                c = 0x10000 + ((c - 0xD800) << 10) + (s[i++] - 0xDC00);
        }
        if (!(first ? isIdStart(c) : isIdPart(c))) {
            i = start;
            bad("A group name must be a name.");
        }
        // Names are kept as UTF-16, so a character above U+FFFF goes back to a pair: U+1D400
        // becomes D835 DC00.
        if (c < 0x10000) {
            name.push_back(static_cast<char16_t>(c));
        } else {
            name.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            name.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
        first = false;
    }
    if (!declare) {
        references.emplace_back(name, static_cast<uint32_t>(start));
        return;
    }
    for (const Named& g : names) {
        if (g.name != name)
            continue;
        // Allowed only when some disjunction holds the two in different alternatives.
        bool apart = false;
        // Walks both paths while they are in the same disjunctions. In "(?<a>x)|(?<a>y)" they are
        // (0,0) and (0,1), different alternatives, so both may stand; in "(?<a>x)(?<a>y)" both are
        // (0,0) and the second is refused.
        for (size_t k = 0; k < g.path.size() && k < path.size() && g.path[k].first == path[k].first; ++k)
            if (g.path[k].second != path[k].second) {
                apart = true;
                break;
            }
        if (!apart) {
            i = start;
            bad("The group name is given twice in one alternative.");
        }
    }
    names.push_back({name, path});
}

void RegExpReader::atomEscape()
{
    ++i;  // backslash
    if (i >= s.size())
        bad("A pattern may not end with \"\\\".");
    const char32_t c = peek();
    if (c >= '1' && c <= '9') {
        const size_t start = i;
        uint64_t n = 0;
        while (peek() >= '0' && peek() <= '9') {
            // The cap lies above what the 32-bit groupCount can hold, so a huge number still
            // compares as too large instead of wrapping round to a valid one.
            n = std::min<uint64_t>(n * 10 + (s[i] - '0'), uint64_t{1} << 32);
            ++i;
        }
        if (n > groupCount) {
            if (unicode) {
                i = start;
                bad("A back reference names a group the pattern does not have.");
            }
            // A legacy octal or identity escape outside the Unicode modes.
        }
        return;
    }
    if (c == 'k') {
        ++i;
        // Without named groups "\k" is just the letter, and a "<" after it is read as ordinary
        // text by the next terms.
        if (namedGroups) {
            if (!eat('<'))
                bad("\\k must be followed by a group name in \"<...>\".");
            groupName(false);
        }
        return;
    }
    if (c == 'd' || c == 'D' || c == 's' || c == 'S' || c == 'w' || c == 'W') {
        ++i;
        return;
    }
    if ((c == 'p' || c == 'P') && unicode) {
        ++i;
        propertyEscape();
        return;
    }
    characterEscape(false);
}

// At the "u" of "\u": four digits, a surrogate pair of two escapes, or (Unicode modes) "{...}".
char32_t RegExpReader::unicodeEscape()
{
    const size_t start = i;
    ++i;
    if (unicode && eat('{')) {
        char32_t v = 0;
        int n = 0;
        while (hexDigit(peek()) >= 0) {
            v = v * 16 + static_cast<char32_t>(hexDigit(s[i++]));
            // Tested at each digit, before v could grow past 32 bits.
            if (v > 0x10FFFF)
                bad("A code point escape is beyond U+10FFFF.");
            ++n;
        }
        if (!n || !eat('}'))
            bad("A \\u{...} escape is not complete.");
        return v;
    }
    char32_t v = 0;
    for (int k = 0; k < 4; ++k) {
        if (hexDigit(peek()) < 0) {
            if (unicode)
                bad("\\u needs four hexadecimal digits.");
            i = start + 1;
            return 'u';
        }
        v = v * 16 + static_cast<char32_t>(hexDigit(s[i++]));
    }
    if (unicode && v >= 0xD800 && v <= 0xDBFF && peek() == '\\' && peek(1) == 'u') {
        char32_t low = 0;
        bool ok = true;
        for (int k = 0; k < 4; ++k)
            ok = ok && hexDigit(peek(2 + k)) >= 0 && ((low = low * 16 + static_cast<char32_t>(hexDigit(peek(2 + k)))), true);
        if (ok && low >= 0xDC00 && low <= 0xDFFF) {
            i += 6;
            v = 0x10000 + ((v - 0xD800) << 10) + (low - 0xDC00);
        }
    }
    return v;
}

// After the backslash; the character it stands for.
char32_t RegExpReader::characterEscape(bool inClass)
{
    const char32_t c = peek();
    switch (c) {
    case 'f': ++i; return 12;
    case 'n': ++i; return 10;
    case 'r': ++i; return 13;
    case 't': ++i; return 9;
    case 'v': ++i; return 11;
    default: break;
    }
    if (c == 'c') {
        const char32_t letter = peek(1);
        // Setting bit 0x20 folds upper case to lower, and the remainder by 32 gives the control
        // character: "J" is 74, so "\cJ" is 10.
        if ((letter | 0x20) >= 'a' && (letter | 0x20) <= 'z') {
            i += 2;
            return letter % 32;
        }
        if (!unicode && inClass && ((letter >= '0' && letter <= '9') || letter == '_')) {
            i += 2;
            return letter % 32;
        }
        if (unicode)
            bad("\\c must be followed by a letter.");
        // The cursor stays on the "c", so the backslash is taken as the character here and "c" is
        // read next as one of its own.
        return '\\';  // "\c" stands for itself
    }
    // "\0" is the null character only when no digit follows; "\01" goes on to the octal rule or,
    // in a Unicode pattern, is refused.
    if (c == '0' && !(peek(1) >= '0' && peek(1) <= '9')) {
        ++i;
        return 0;
    }
    if (c == 'x') {
        if (hexDigit(peek(1)) >= 0 && hexDigit(peek(2)) >= 0) {
            i += 3;
            return static_cast<char32_t>(hexDigit(s[i - 2]) * 16 + hexDigit(s[i - 1]));
        }
        if (unicode)
            bad("\\x needs two hexadecimal digits.");
        ++i;
        return 'x';
    }
    if (c == 'u')
        return unicodeEscape();
    // The Unicode modes have no identity escapes for ordinary characters: "\/" passes but "\a" is
    // refused, and "\-" is accepted just inside a class.
    if (unicode) {
        if (isSyntaxChar(c) || (inClass && c == '-')) {
            ++i;
            return c;
        }
        if (c >= '0' && c <= '9')
            bad("A digit escape may not stand here in a Unicode pattern.");
        bad("This escape is not allowed in a Unicode pattern.");
    }
    if (c >= '0' && c <= '7') {
        // A legacy octal escape: up to three digits, at most \377.
        char32_t v = 0;
        int n = 0;
        // Stops before the value would pass 255: "\400" is read as "\40" (32), since 32 * 8 is
        // 256, and the last "0" is left as text.
        while (n < 3 && peek() >= '0' && peek() <= '7' && v * 8 + (peek() - '0') <= 0377) {
            v = v * 8 + (s[i++] - '0');
            ++n;
        }
        return v;
    }
    return codePoint();
}

namespace {

// Lone property names: the General_Category values (long and short) and the binary properties.
constexpr std::u16string_view LoneProperties[] = {
    u"C", u"Other", u"Cc", u"Control", u"cntrl", u"Cf", u"Format", u"Cn", u"Unassigned", u"Co", u"Private_Use",
    u"Cs", u"Surrogate", u"L", u"Letter", u"LC", u"Cased_Letter", u"Ll", u"Lowercase_Letter", u"Lm",
    u"Modifier_Letter", u"Lo", u"Other_Letter", u"Lt", u"Titlecase_Letter", u"Lu", u"Uppercase_Letter", u"M",
    u"Mark", u"Combining_Mark", u"Mc", u"Spacing_Mark", u"Me", u"Enclosing_Mark", u"Mn", u"Nonspacing_Mark",
    u"N", u"Number", u"Nd", u"Decimal_Number", u"digit", u"Nl", u"Letter_Number", u"No", u"Other_Number", u"P",
    u"Punctuation", u"punct", u"Pc", u"Connector_Punctuation", u"Pd", u"Dash_Punctuation", u"Pe",
    u"Close_Punctuation", u"Pf", u"Final_Punctuation", u"Pi", u"Initial_Punctuation", u"Po",
    u"Other_Punctuation", u"Ps", u"Open_Punctuation", u"S", u"Symbol", u"Sc", u"Currency_Symbol", u"Sk",
    u"Modifier_Symbol", u"Sm", u"Math_Symbol", u"So", u"Other_Symbol", u"Z", u"Separator", u"Zl",
    u"Line_Separator", u"Zp", u"Paragraph_Separator", u"Zs", u"Space_Separator",
    u"ASCII", u"ASCII_Hex_Digit", u"AHex", u"Alphabetic", u"Alpha", u"Any", u"Assigned", u"Bidi_Control",
    u"Bidi_C", u"Bidi_Mirrored", u"Bidi_M", u"Case_Ignorable", u"CI", u"Cased", u"Changes_When_Casefolded",
    u"CWCF", u"Changes_When_Casemapped", u"CWCM", u"Changes_When_Lowercased", u"CWL",
    u"Changes_When_NFKC_Casefolded", u"CWKCF", u"Changes_When_Titlecased", u"CWT", u"Changes_When_Uppercased",
    u"CWU", u"Dash", u"Default_Ignorable_Code_Point", u"DI", u"Deprecated", u"Dep", u"Diacritic", u"Dia",
    u"Emoji", u"Emoji_Component", u"EComp", u"Emoji_Modifier", u"EMod", u"Emoji_Modifier_Base", u"EBase",
    u"Emoji_Presentation", u"EPres", u"Extended_Pictographic", u"ExtPict", u"Extender", u"Ext",
    u"Grapheme_Base", u"Gr_Base", u"Grapheme_Extend", u"Gr_Ext", u"Hex_Digit", u"Hex", u"IDS_Binary_Operator",
    u"IDSB", u"IDS_Trinary_Operator", u"IDST", u"ID_Continue", u"IDC", u"ID_Start", u"IDS", u"Ideographic",
    u"Ideo", u"Join_Control", u"Join_C", u"Logical_Order_Exception", u"LOE", u"Lowercase", u"Lower", u"Math",
    u"Noncharacter_Code_Point", u"NChar", u"Pattern_Syntax", u"Pat_Syn", u"Pattern_White_Space", u"Pat_WS",
    u"Quotation_Mark", u"QMark", u"Radical", u"Regional_Indicator", u"RI", u"Sentence_Terminal", u"STerm",
    u"Soft_Dotted", u"SD", u"Terminal_Punctuation", u"Term", u"Unified_Ideograph", u"UIdeo", u"Uppercase",
    u"Upper", u"Variation_Selector", u"VS", u"White_Space", u"space", u"XID_Continue", u"XIDC", u"XID_Start",
    u"XIDS"};
// These match sequences of several characters, so they are accepted in the `v` mode alone and not
// with \P.
constexpr std::u16string_view StringProperties[] = {
    u"Basic_Emoji", u"Emoji_Keycap_Sequence", u"RGI_Emoji_Modifier_Sequence", u"RGI_Emoji_Flag_Sequence",
    u"RGI_Emoji_Tag_Sequence", u"RGI_Emoji_ZWJ_Sequence", u"RGI_Emoji"};
// Names that need a value after "=". They are not among the lone names, so \p{Script} by itself is
// refused.
constexpr std::u16string_view ValuedProperties[] = {
    u"General_Category", u"gc", u"Script", u"sc", u"Script_Extensions", u"scx"};

// Compares exactly, case included: "Sc" is a lone property while "sc" needs a value.
template <size_t N>
bool listed(const std::u16string_view (&list)[N], std::u16string_view name)
{
    for (std::u16string_view x : list)
        if (x == name)
            return true;
    return false;
}

}  // namespace

void RegExpReader::propertyEscape()
{
    // The caller has already stepped over the letter, so the one just before the cursor tells \p
    // from \P.
    const bool negated = s[i - 1] == 'P';
    if (!eat('{'))
        bad("\\p and \\P must be followed by a property in \"{...}\".");
    const size_t start = i;
    auto word = [&] {
        const size_t from = i;
        while (i < s.size() && (isIdPart(s[i]) && s[i] < 0x80))
            ++i;
        return s.substr(from, i - from);
    };
    const std::u16string_view name = word();
    std::u16string_view value;
    const bool valued = eat('=');
    if (valued)
        value = word();
    if (!eat('}') || name.empty() || (valued && value.empty())) {
        i = start;
        bad("A property escape is not complete.");
    }
    bool known = valued ? listed(ValuedProperties, name) : listed(LoneProperties, name);
    if (!valued && !known && vMode && listed(StringProperties, name)) {
        known = true;
        if (negated) {
            i = start;
            bad("\\P may not name a property of strings.");
        }
    }
    if (!known) {
        i = start;
        bad("\"" + utf8Of(name) + "\" is not a Unicode property a pattern may name.");
    }
}

// Reads one member of a class. Sets isSet, with 0 as the value, when the member stands for many
// characters and so has no single value to compare as the end of a range.
char32_t RegExpReader::classAtom(bool& isSet)
{
    isSet = false;
    if (peek() != '\\')
        return codePoint();
    ++i;
    if (i >= s.size())
        bad("A pattern may not end with \"\\\".");
    const char32_t c = peek();
    if (c == 'd' || c == 'D' || c == 's' || c == 'S' || c == 'w' || c == 'W') {
        ++i;
        isSet = true;
        return 0;
    }
    if ((c == 'p' || c == 'P') && unicode) {
        ++i;
        propertyEscape();
        isSet = true;
        return 0;
    }
    // Inside a class "\b" is the backspace character, not a word boundary.
    if (c == 'b') {
        ++i;
        return 8;
    }
    if (c == '-' && unicode) {
        ++i;
        return '-';
    }
    if (!unicode && (c == '8' || c == '9' || c == 'k')) {
        ++i;
        return c;
    }
    return characterEscape(true);
}

void RegExpReader::characterClass()
{
    const size_t open = i;
    ++i;
    eat('^');
    if (vMode) {
        classSet();
    } else {
        // "[]" and "[^]" are valid and empty here. At the end of the pattern peek() also differs
        // from "]", so the length is tested inside the loop.
        while (peek() != ']') {
            if (i >= s.size()) {
                i = open;
                bad("A character class is not closed (\"]\" is missing).");
            }
            bool setA = false, setB = false;
            const size_t atA = i;
            const char32_t a = classAtom(setA);
            // A "-" right before the "]" is an ordinary member, as in "[a-]".
            if (peek() == '-' && i + 1 < s.size() && peek(1) != ']') {
                ++i;
                const char32_t b = classAtom(setB);
                // Outside the Unicode modes "[\w-a]" is accepted, with no order to compare since
                // one end is a set.
                if (setA || setB) {
                    if (unicode) {
                        i = atA;
                        bad("A class escape may not be an end of a range.");
                    }
                } else if (a > b) {
                    i = atA;
                    bad("A range of a character class is out of order.");
                }
            }
        }
    }
    // Both branches stop on the "]", which is passed here.
    ++i;
}

// The body of a class in the `v` mode, up to its "]": a union, an intersection (&&) or a
// difference (--) of operands, never mixed.
void RegExpReader::classSet()
{
    if (++depth > MaxRegExpNesting)
        bad("The pattern is nested too deeply to be checked.");
    int mode = 0;  // 0 a union, 1 an intersection, 2 a difference
    int items = 0;
    bool lastRange = false;
    while (true) {
        if (i >= s.size())
            bad("A character class is not closed (\"]\" is missing).");
        if (peek() == ']')
            break;
        const bool andAnd = peek() == '&' && peek(1) == '&';
        const bool minusMinus = peek() == '-' && peek(1) == '-';
        if (andAnd || minusMinus) {
            const int wanted = andAnd ? 1 : 2;
            // An operator can follow exactly one operand that is no range, or earlier uses of the
            // same operator. So "[a--b--c]" passes, while "[ab--c]", "[a-z--b]" and "[a&&b--c]"
            // are refused; "[[a-z]--b]" passes because the nested class is one operand.
            if (items == 0 || lastRange || (mode == 0 && items > 1) || (mode != 0 && mode != wanted))
                bad("A class set may not mix its operators, nor join ranges or unions with them.");
            mode = wanted;
            i += 2;
            if (andAnd && peek() == '&')
                bad("\"&&&\" may not stand in a class set.");
            bool isSet = false;
            classSetOperand(isSet);
            ++items;
            continue;
        }
        // Once an operator is used, each further operand needs it too: "[a&&bc]" fails at the "c".
        if (mode != 0)
            bad("A class set may not mix its operators, nor join ranges or unions with them.");
        bool isSetA = false;
        const size_t atA = i;
        const char32_t a = classSetOperandChar(isSetA);
        lastRange = false;
        // "--" is the difference operator, so a single "-" alone makes a range.
        if (peek() == '-' && peek(1) != '-') {
            ++i;
            bool isSetB = false;
            const char32_t b = classSetOperandChar(isSetB);
            if (isSetA || isSetB) {
                i = atA;
                bad("A range's ends must be characters.");
            }
            if (a > b) {
                i = atA;
                bad("A range of a character class is out of order.");
            }
            lastRange = true;
        }
        ++items;
    }
    --depth;
}

void RegExpReader::classSetOperand(bool& isSet)
{
    classSetOperandChar(isSet);
}

// Reads one operand: a nested class, a \q{...} list, an escape or a plain character. The first two
// set isSet, so they cannot be the end of a range.
char32_t RegExpReader::classSetOperandChar(bool& isSet)
{
    isSet = false;
    const char32_t c = peek();
    if (c == '[') {
        ++i;
        eat('^');
        classSet();
        ++i;
        isSet = true;
        return 0;
    }
    // The strings of the list are divided by "|", and an empty one is accepted. Quantifier signs,
    // ".", "^" and "$" may stand unescaped here, unlike brackets, parentheses and "/".
    if (c == '\\' && peek(1) == 'q' && peek(2) == '{') {
        i += 3;
        while (peek() != '}') {
            if (i >= s.size())
                bad("A \\q{...} is not closed.");
            if (peek() == '\\') {
                ++i;
                characterEscape(true);
            } else if (peek() != '|' && isSyntaxChar(peek()) && peek() != '.' && peek() != '^' && peek() != '$' &&
                       peek() != '*' && peek() != '+' && peek() != '?') {
                bad("This character must be escaped in \\q{...}.");
            } else {
                codePoint();
            }
        }
        ++i;
        isSet = true;
        return 0;
    }
    if (c == '\\') {
        const char32_t e = peek(1);
        // Punctuators that this mode lets a backslash precede, beyond those characterEscape
        // accepts; other escapes go on to classAtom.
        if (e != 0xFFFFFFFF && std::u16string_view(u"&-!#%,:;<=>@`~").find(static_cast<char16_t>(e)) != std::u16string_view::npos) {
            i += 2;
            return e;
        }
        return classAtom(isSet);
    }
    // One such sign is an ordinary character and two in a row are refused: "[a!b]" passes,
    // "[a!!b]" does not.
    if (c == peek(1) && c < 0x80 && std::u16string_view(u"&!#$%*+,.:;<=>?@^`~").find(static_cast<char16_t>(c)) != std::u16string_view::npos)
        bad("A doubled punctuator is reserved in a class set: escape it.");
    if (c < 0x80 && std::u16string_view(u"()[]{}/-|").find(static_cast<char16_t>(c)) != std::u16string_view::npos)
        bad("\"" + std::string(1, static_cast<char>(c)) + "\" must be escaped in a class set.");
    return codePoint();
}

}  // namespace

// Turns the thrown Bad into a plain result, so callers get no exception for a faulty pattern. With
// no fault, found stays false.
RegExpFault checkRegExpPattern(std::u16string_view pattern, std::u16string_view flags)
{
    RegExpFault fault;
    try {
        RegExpReader(pattern, flags).run();
    } catch (const Bad& b) {
        fault.found = true;
        fault.at = b.at;
        fault.text = b.text;
    }
    return fault;
}

// The fault's offset counts from the start of the body, so `at` has to be the place of the body's
// first character for the sum to point at the fault.
void Parser::validateRegExp(uint32_t at, std::u16string_view body, std::u16string_view flags)
{
    const RegExpFault fault = checkRegExpPattern(body, flags);
    if (fault.found)
        earlyError(at + fault.at, "regexp", "Invalid regular expression: " + fault.text);
}

}  // namespace qxe::js
