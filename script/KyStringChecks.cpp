// The attribute-value checks of single texts (checkString, checkStringEx) and their built-ins.
#include "KyStringChecks.h"

#include <vector>

#include "ErrorStore2.h"
#include "InterpreterW.h"
#include "KyErrorNumbers.h"
#include "KyHtmlText.h"
#include "KyTextPredicates.h"
#include "KyURL.h"
#include "KyWide.h"
#include "QXEBinding.h"

using KyStringChecks::setDetail;
using KyToken::KyTokenClass;

// Answers questions about single attribute values, for scripts and for other C++ callers. The
// built-ins at the end parse flags, a check number where there is one, and the text; they then
// call checkStringRP(), which combines tests by flag bits, or checkStringExRP(), which runs one
// check by number. The answer is an integer, and further findings go into named variables of the
// details store, for which the built-ins pass the interpreter's globals. The helpers read the text
// through Text, a view that owns nothing. The regex pattern here is compiled at its first use and
// kept in its KyRegexSyntaxCheck object.
const char16_t KyRegexSyntaxCheck::Pattern[] =
    uR"(^((?:(?:[^?+*{}()[\]\\|]+|\\.|\[(?:\^?\\.|\^[^\\]|[^\\^])(?:[^\]\\]+|\\.)*\]|\((?:\?[:=!]|\?<[=!]|\?>)?(?1)??\)|\(\?(?:R|[+-]?\d+)\))(?:(?:[?+*]|\{\d+(?:,\d*)?\})[?+]?)?|\|)*)$)";
// Pins the pattern to 176 code units plus the NUL, so an accidental edit stops the build.
static_assert(sizeof(KyRegexSyntaxCheck::Pattern) / sizeof(char16_t) == 176 + 1);

// Returns 1 only when the search reports exactly 1. No match, a search that fails and a pattern
// that could not be prepared all give 0.
int KyRegexSyntaxCheck::matches(std::u16string_view text)
{
    // A failed preparation is remembered in unusable and not tried again at each call.
    if (!regex && !unusable) {
        auto compiled = std::make_unique<KyRegex::Regex>();
        KyRegex::Error error;
        // The pattern recurses into its own group under nested repeats, which can backtrack
        // heavily on some texts. It is therefore used only if the limits could be set as well.
        if (compiled->compile(Pattern, KyRegex::Compiled, error)
            && compiled->setLimits(KyRegex::Regex::Limits{MatchLimit, DepthLimit, JitStackBytes}))
            regex = std::move(compiled);
        else
            unusable = true;
    }
    if (!regex) return 0;
    KyRegex::Error error;
    return regex->search(text, error) == 1 ? 1 : 0;
}

namespace {

using KyWide::isSpace;
using KyWide::isSpaceHTML5;

// ---- fixed lists (each ends with an empty text) ----
const char16_t* const FileLikeEndings[] = {u"html", u"htm", u"jpg", u"gif", u"pl", u"zip", u"au", u"py", u""};
const char16_t* const DomainEndings[] = {u"com", u"org", u"net", u"edu", u""};
const char16_t* const DefaultDocumentNames[] = {u"index.htm", u"index.html", u"index.asp", u"index.php",
                                                u"index.jsp", u"index.wml", u"default.htm", u""};
// lengthUnit() compares exactly two characters, so a longer unit added here would never match.
const char16_t* const LengthUnits[] = {u"em", u"ex", u"px", u"in", u"cm", u"mm", u"pt", u"pc", u""};
const char16_t* const SchemePrefixes[] = {u"http:", u"https:", u"mailto:", u"ftp:", u"mms:", u"rtsp:",
                                          u"telnet:", u"gopher:", u""};
const char16_t* const RobotsNames[] = {u"googlebot", u"mediapartners-google", u"adsbot-google", u"mediapartners",
                                       u""};
// robotsName() accepts these only while flag 0x1 is clear.
const char16_t* const RobotsNamesOfOthers[] = {u"robots", u"slurp", u"msnbot", u"teoma", u""};
const char16_t* const AnySize[] = {u"any", u""};
const char16_t* const CompatibilityModes[] = {u"IE=edge", u"IE=11", u"IE=EmulateIE11", u"IE=10", u"IE=EmulateIE10",
                                              u"IE=9", u"IE=EmulateIE9", u"IE=8", u"IE=EmulateIE8", u"IE=7",
                                              u"IE=EmulateIE7", u"IE=5", u""};

// A text as a range; the checks read lengths, so a NUL inside a script string is an ordinary character.
struct Text {
    // Borrowed from the text's owner, which must outlive the view and stay unchanged while it is
    // used.
    const char16_t* s;
    size_t n;
    explicit Text(const StrStore& t) : s(t.c_str()), n(t.length) {}
    Text(const char16_t* p, size_t count) : s(p), n(count) {}
    // Gives 0 past the end, which looks the same as a NUL in the text. Callers that must tell them
    // apart compare the index with n as well.
    char16_t at(size_t i) const { return i < n ? s[i] : 0; }
    bool empty() const { return n == 0; }
    char16_t last() const { return n ? s[n - 1] : 0; }
    size_t count(char16_t c) const
    {
        size_t k = 0;
        for (size_t i = 0; i < n; ++i) k += s[i] == c;
        return k;
    }
    size_t find(char16_t c, size_t from = 0) const
    {
        for (size_t i = from; i < n; ++i)
            if (s[i] == c) return i;
        return npos;
    }
    size_t find(std::u16string_view what, size_t from = 0) const
    {
        const std::u16string_view v(s, n);
        return from > n ? npos : v.find(what, from);
    }
    bool contains(char16_t c) const { return find(c) != npos; }
    // from is checked against n first, because n - from is unsigned and would wrap.
    bool startsWithNoCase(std::u16string_view prefix, size_t from = 0) const
    {
        return from <= n && n - from >= prefix.size()
               && KyWide::nicmp(s + from, std::u16string(prefix).c_str(), prefix.size()) == 0;
    }
    // Returns n when the rest of the text matches, and from unchanged when it is already at or
    // past the end.
    template <typename Pred> size_t skip(size_t from, Pred pred) const
    {
        while (from < n && pred(s[from])) ++from;
        return from;
    }
    // The length without trailing characters of the class.
    template <typename Pred> size_t trimmedEnd(Pred pred) const
    {
        size_t e = n;
        while (e > 0 && pred(s[e - 1])) --e;
        return e;
    }
    // True for an empty text, so checks that need at least one character also test empty().
    template <typename Pred> bool all(Pred pred) const
    {
        for (size_t i = 0; i < n; ++i)
            if (!pred(s[i])) return false;
        return true;
    }
    static constexpr size_t npos = std::u16string_view::npos;
};

bool isSpaceChar(char16_t c)
{
    return isSpace(c);
}

bool isHtmlSpaceChar(char16_t c)
{
    return isSpaceHTML5(c);
}

bool isLowerAsciiOrDigit(char16_t c)
{
    return (c >= u'a' && c <= u'z') || KyWide::isDigit(c);
}

// Whether the text equals an entry of a list, without regard to case.
bool inListNoCase(Text t, const char16_t* const* list)
{
    // The empty text ends the loop, so an empty t matches no list. Lengths are compared first, so
    // "co" does not match "com".
    for (; **list; ++list)
        if (KyWide::len(*list) == t.n && KyWide::nicmp(t.s, *list, t.n) == 0) return true;
    return false;
}

// ---- checkString ----

// The bare domain test: 1 or 0 when it decides the result, -1 when the other flags go on.
int bareDomain(SymbolValueStoreW& details, const StrStore& text)
{
    // Decoding works on a copy. Character references go first, so a "%" written as a reference can
    // still take part in the percent decoding.
    StrStore copy(text);
    copy.replaceCharacterReferences(0);
    copy.percentDecode_utf8(StrStore::PercentDecodeKeepPlus);
    const Text t(copy);
    bool dotSeen = false;
    size_t labelStart = 0;
    size_t i = 0;
    for (; i < t.n; ++i) {
        const char16_t c = t.s[i];
        if (c == u'.') {
            dotSeen = true;
            labelStart = i + 1;
        } else if (!KyWide::isAsciiAlnum(c) && c != u'-') {
            break;
        }
    }
    // The first-character test reads the text as passed in, not the decoded copy.
    if (!dotSeen || (text.length > 0 && text.buffer[0] > 0xFF)) return 0;
    const Text label(t.s + labelStart, i - labelStart);
    // "example." has an empty last label and "page.html" ends like a file name, so neither is a
    // domain.
    if (label.empty() || inListNoCase(label, FileLikeEndings)) return 0;
    if (inListNoCase(label, DomainEndings)) {
        // This StrStore constructor is given the address of the last character, not one past it.
        // The label is known not to be empty here, so that address is valid.
        setDetail(details, u"checkstring4domain", StrStore(label.s, label.s + label.n - 1, 0));
        return 1;
    }
    // An ending in neither list, as in "example.de", leaves the result to the other flags.
    return -1;
}

// 0x2000: a name of a file or a drive path: lower-case letters, digits, ".", ":", "\" and "_"
// (an upper-case letter only first, before ":"), at most one "." and one ":".
bool isPlainPathName(Text t)
{
    // "C:\temp\a.txt" passes: the "C" is first and before a ":", and there is one dot and one
    // colon. "c:\Temp" fails at its "T". An empty text passes.
    for (size_t i = 0; i < t.n; ++i) {
        const char16_t c = t.s[i];
        if (isLowerAsciiOrDigit(c) || c == u'.' || c == u':' || c == u'\\' || c == u'_') continue;
        if (i == 0 && c >= u'A' && c <= u'Z' && t.at(1) == u':') continue;
        return false;
    }
    return t.count(u'.') <= 1 && t.count(u':') <= 1;
}

// 0x4000: lower-case letters, digits, "_" and at most one ".".
bool isPlainFileName(Text t)
{
    return t.all([](char16_t c) { return isLowerAsciiOrDigit(c) || c == u'_' || c == u'.'; }) && t.count(u'.') <= 1;
}

// 0x100000: white space, zeros, white space, then ";".
bool isZeroBeforeSemicolon(Text t)
{
    // The zeros may be missing and the text after the ";" is not read: " 00 ;x" and ";" both pass,
    // while "10;" stops at the "1" and fails.
    size_t i = t.skip(0, isHtmlSpaceChar);
    i = t.skip(i, [](char16_t c) { return c == u'0'; });
    i = t.skip(i, isHtmlSpaceChar);
    return t.at(i) == u';' && i < t.n;
}

// Gives 0 when the engine is not bound. out starts at 0, so it stays 0 if the query writes
// nothing.
long long engineScriptTextQuery(const StrStore& text)
{
    if (!QXEIsBound()) return 0;
    int64_t out = 0;
    QXEGetInteger5W(QXEIsScriptText, text.c_str(), &out);
    return out;
}

// ---- checkStringEx ----

int fragment(uint32_t flags, Text t)
{
    // The result is a sum of bits. For " # " with flags 0x3, the first visible character is "#"
    // (1), so is the last (2), and white space touches it (4), which gives 7.
    const size_t hash = t.find(u'#');
    if (hash == Text::npos) return 0;
    int r = 0;
    if ((flags == 0 || (flags & 0x2)) && t.at(t.skip(0, isHtmlSpaceChar)) == u'#') r |= 1;
    // The bits 2, 4 and 8 are only looked for when there is exactly one "#", so hash is the
    // position of the one they concern.
    if ((flags & 0x1) && t.count(u'#') == 1) {
        const size_t end = t.trimmedEnd(isSpaceChar);
        if (end > 0 && t.s[end - 1] == u'#') r |= 2;
        if ((hash > 0 && isSpace(t.s[hash - 1])) || (hash + 1 < t.n && isSpace(t.s[hash + 1]))) r |= 4;
        if (t.find(u":~:text=", hash + 1) == hash + 1) r |= 8;
    }
    return r;
}

// Check 8: items that occur more than once; details in repeatedlist and numemptywords.
int repeatedItems(SymbolValueStoreW& details, Text t)
{
    std::vector<StrStore> items;
    // A blank text has no items at all, so it also counts no empty ones. Otherwise each comma
    // separates two pieces: "a,,b" has one empty item, and so does "a,".
    if (!t.all(isSpaceChar)) {
        for (size_t start = 0;;) {
            size_t end = t.find(u',', start);
            const bool lastPiece = end == Text::npos;
            if (lastPiece) end = t.n;
            StrStore item(0, end - start + 1);
            item.append(t.s + start, static_cast<long long>(end - start));
            // Items are compared after this clean-up of their white space, not as they were
            // written.
            item.replaceSpaces(0);
            item.chopSpaces();
            items.push_back(std::move(item));
            if (lastPiece) break;
            start = end + 1;
        }
    }
    long long empty = 0;
    int repeated = 0;
    StrStore list;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].length == 0) {
            ++empty;
            continue;
        }
        // An item is reported at its second occurrence, once.
        size_t before = 0;
        // Counting stops at 2, as only "exactly one earlier match" matters. In "a, b, A, a" the
        // "A" has one and is listed as "A" (3x); the last "a" has two and is passed over, so the
        // result is 1.
        for (size_t j = 0; j < i && before < 2; ++j) before += items[j].matchNoCase(items[i]) ? 1 : 0;
        if (before != 1) continue;
        long long total = 0;
        for (const StrStore& other : items) total += other.matchNoCase(items[i]) ? 1 : 0;
        ++repeated;
        if (list.length) list << u", ";
        list << u'"' << items[i] << u"\" (" << static_cast<unsigned long long>(total) << u"x)";
    }
    // repeatedlist is written only when something repeats, whereas numemptywords is written at
    // each call.
    if (repeated > 0) setDetail(details, u"repeatedlist", list);
    setDetail(details, u"numemptywords", empty);
    return repeated;
}

int defaultDocument(SymbolValueStoreW& details, uint32_t flags, Text t)
{
    for (const char16_t* const* name = DefaultDocumentNames; **name; ++name) {
        const size_t length = KyWide::len(*name);
        // Compares the end of the text, so "index.html?x" does not match.
        if (t.n < length || KyWide::nicmp(t.s + t.n - length, *name, length) != 0) continue;
        const size_t rest = t.n - length;
        StrStore recommended;
        // What precedes the name is the recommended address: "dir/index.html" gives "dir/" and a
        // bare "index.html" gives "./". In "myindex.html" the name follows a "y", so it is no
        // default document.
        if (rest == 0) recommended = StrStore(u"./");
        else if (t.s[rest - 1] == u'/') recommended.append(t.s, static_cast<long long>(rest));
        else return 0;
        if (flags & 0x1) {
            setDetail(details, u"checkstringex12docname", StrStore(*name));
            setDetail(details, u"checkstringex12recommendedurl", recommended);
        }
        return 1;
    }
    return 0;
}

// Check 13: two e-mail addresses joined by ";" where a "," was meant.
int mailSeparator(Text t)
{
    if (!t.contains(u';') || t.at(0) == u'?') return 0;
    const size_t question = t.find(u'?');
    for (size_t first = t.find(u'@'); first != Text::npos;) {
        const size_t second = t.find(u'@', first + 1);
        if (second == Text::npos) return 0;
        // An "@" after the "?" belongs to the query, not to an address.
        if (question != Text::npos && second >= question) return 0;
        const size_t semicolon = t.find(u';', first + 1);
        const size_t dot = t.find(u'.', first + 1);
        const size_t comma = t.find(u',', first + 1);
        if (semicolon < second && dot < second && (comma == Text::npos || comma > second)) return 1;
        first = second;
    }
    return 0;
}

int lengthUnit(SymbolValueStoreW& details, Text t)
{
    // The digits are optional and only two characters of the unit are read: "12px", "12 px" and
    // "px" all give "px". "12.5px" stops at the dot and gives 0.
    size_t i = t.skip(0, isSpaceChar);
    i = t.skip(i, KyWide::isDigit);
    i = t.skip(i, isSpaceChar);
    if (i >= t.n || !KyWide::isAlpha(t.s[i]) || i + 2 > t.n) return 0;
    const Text unit(t.s + i, 2);
    if (!inListNoCase(unit, LengthUnits)) return 0;
    setDetail(details, u"checkstringex14unit", StrStore(unit.s, unit.s + 1, 0));
    return 1;
}

int unclosedQuote(uint32_t flags, Text t)
{
    // With flag 0x1, texts of more than 100 characters are not judged.
    if ((flags & 0x1) && t.n > 100) return 0;
    char16_t open = 0;
    for (size_t i = 0; i < t.n; ++i) {
        const char16_t c = t.s[i];
        // A backslash hides the next character, inside and outside quotes. The other kind of quote
        // has no effect while one is open: "it's" within double quotes is closed, but a bare it's
        // leaves the apostrophe open.
        if (c == u'\\') ++i;
        else if (open == 0 && (c == u'"' || c == u'\'')) open = c;
        else if (c == open) open = 0;
    }
    return open != 0 ? 1 : 0;
}

int backslashInLink(Text t)
{
    if (t.startsWithNoCase(u"javascript:") || !t.contains(u'\\')) return 0;
    // "C:\dir" is accepted as a drive path, while "dir\page" gives 1.
    const bool drivePath = KyWide::isAlpha(t.at(0)) && t.at(1) == u':' && t.at(2) == u'\\' && t.n >= 3;
    return drivePath ? 0 : 1;
}

// Check 17: a "//" inside the path of a link.
int doubleSlash(Text t)
{
    if (t.startsWithNoCase(u"javascript:")) return 0;
    // Starting at 1 passes over the "//" that opens an address such as "//host/a".
    size_t start = 1;
    if (t.startsWithNoCase(u"file:")) {
        start = t.skip(5, [](char16_t c) { return c == u'/'; });
    } else {
        const size_t scheme = t.find(u"://");
        if (scheme != Text::npos && scheme < 21) start = scheme + 4;
    }
    for (size_t from = start;;) {
        const size_t slashes = t.find(u"//", from);
        if (slashes == Text::npos) return 0;
        // Slashes after a "?" or "#" are no longer in the path, so the check ends with 0.
        for (size_t i = start; i <= slashes; ++i)
            if (t.s[i] == u'?' || t.s[i] == u'#') return 0;
        if (slashes == 0 || t.s[slashes - 1] != u':') return 1;
        from = slashes + 2;
    }
}

int schemePrefix(Text t)
{
    const Text rest(t.s + t.skip(0, isHtmlSpaceChar), t.n - t.skip(0, isHtmlSpaceChar));
    for (const char16_t* const* p = SchemePrefixes; **p; ++p)
        if (rest.startsWithNoCase(*p)) return 1;
    return 0;
}

int isIdentifierLike(Text t)
{
    if (!KyWide::isAlpha(t.at(0)) || t.empty()) return 0;
    for (size_t i = 1; i < t.n; ++i)
        if (!KyWide::isAlpha(t.s[i]) && !KyWide::isDigit(t.s[i]) && t.s[i] != u'-' && t.s[i] != u'_') return 0;
    return 1;
}

int htmlWithCharset(Text t)
{
    if (!t.startsWithNoCase(u"text/html;")) return 0;
    // 10 is the length of "text/html;" and the 8 below that of "charset=". In "text/html;
    // charset=utf-8" i is 11 and n is 24, more than 19, so a value is present.
    const size_t i = t.skip(10, isHtmlSpaceChar);
    return t.startsWithNoCase(u"charset=", i) && t.n > i + 8 ? 1 : 0;
}

int robotsName(uint32_t flags, Text t)
{
    // The prefix with its hyphen covers names such as "Googlebot-Image", which the list does not
    // hold.
    if (t.startsWithNoCase(u"googlebot-") || inListNoCase(t, RobotsNames)) return 1;
    return !(flags & 0x1) && inListNoCase(t, RobotsNamesOfOthers) ? 1 : 0;
}

// Check 78: a URL that parses, with the scheme, query and fragment the flags ask for.
int urlCheck(SymbolValueStoreW& details, uint32_t flags, const StrStore& text)
{
    StrStore address(text);
    if (flags & 0x1) address.chopSpaces_HTML5();
    KyURL url;
    const bool parsed = url.parse(address.c_str(), nullptr);
    // A URL that parses but has recorded errors is refused too. The reason stays empty when there
    // is no error store.
    if (!parsed || (url.errors && url.errors->hasError())) {
        StrStore reason;
        if (url.errors) reason << *url.errors;
        setDetail(details, u"checkstringex78details", reason);
        return 0;
    }
    const auto schemeIs = [&url](const char16_t* name) { return url.scheme && url.scheme->matchNoCase(name); };
    const char16_t* problem = nullptr;
    // Only the first problem in this order is reported: an http address with a query and flags
    // 0x14 is said to contain a query string. An empty query is allowed, while a fragment counts
    // by being present.
    if ((flags & 0x2) && !schemeIs(u"http") && !schemeIs(u"https")) problem = u"not http or https";
    else if ((flags & 0x4) && url.query && url.query->length > 0) problem = u"contains a query string";
    else if ((flags & 0x8) && url.fragment) problem = u"contains a fragment identifier";
    else if ((flags & 0x10) && !schemeIs(u"https")) problem = u"not https";
    if (!problem) return 1;
    setDetail(details, u"checkstringex78details", StrStore(problem));
    return 0;
}

}  // namespace

namespace KyStringChecks {

void setDetail(SymbolValueStoreW& details, const char16_t* name, const KyStuff::StringBase& text)
{
    // Creates the variable if needed, otherwise replaces its value. With the interpreter's globals
    // as store, the detail can be read as a global variable after the call.
    details.getVar_WithCreate(name)->setValue(&text);
}

void setDetail(SymbolValueStoreW& details, const char16_t* name, long long value)
{
    details.getVar_WithCreate(name)->setValueInt(value);
}

// The tests run in a fixed order. Most can only set b to 1, but 0x2000, 0x4000, 0x40000 and
// 0x100000 assign it and so drop earlier findings: for "a b" with 0x2800 the space sets 1, then
// the path-name test makes it 0.
int checkStringRP(SymbolValueStoreW& details, uint32_t flags, const StrStore& text)
{
    const Text t(text);
    int b = 0;
    if ((flags & 0x1) && isSpaceHTML5(t.at(0)) && !t.empty()) b = 1;
    if ((flags & 0x2) && isSpaceHTML5(t.last()) && !t.empty()) b = 1;
    if (flags & 0x4) {
        const int decided = bareDomain(details, text);
        // A decision here is returned at once, whatever the flags before it found and the later
        // ones would find.
        if (decided >= 0) return decided;
    }
    if ((flags & 0x10) && !t.empty() && KyWide::isAlpha(t.s[0])) b = 1;
    if ((flags & (0x40 | 0x80 | 0x100)) && t.count(u'#') == 1) {
        const size_t hash = t.find(u'#');
        if (flags & 0x40) {
            const size_t end = t.trimmedEnd(isSpaceChar);
            if (end > 0 && t.s[end - 1] == u'#') b = 1;
        }
        if ((flags & 0x80) && ((hash > 0 && isSpace(t.s[hash - 1])) || (hash + 1 < t.n && isSpace(t.s[hash + 1]))))
            b = 1;
        if (flags & 0x100) {
            const size_t first = t.skip(0, isSpaceChar);
            // The "#" must come first and have something behind it: "#top" gives 1, "#" alone 0.
            if (first == hash && t.n - first > 1) b = 1;
        }
    }
    if ((flags & 0x800) && t.contains(u' ')) b = 1;
    if ((flags & 0x1000) && text.percentDecodeCheck() > 0) b = 1;
    if (flags & 0x2000) b = isPlainPathName(t) ? 1 : 0;
    if (flags & 0x4000) b = isPlainFileName(t) ? 1 : 0;
    if (flags & 0x20000) {
        const size_t first = t.skip(0, isHtmlSpaceChar);
        // "top" gives 1, while " _blank" and a blank text leave b as it is.
        if (first < t.n && t.s[first] != u'_') b = 1;
    }
    if (flags & 0x40000) b = static_cast<int>(engineScriptTextQuery(text));
    if ((flags & 0x80000) && !t.all(isSpaceChar)) b = 1;
    if (flags & 0x100000) b = isZeroBeforeSemicolon(t) ? 1 : 0;
    return b;
}

// Runs the one check that the number names; flags only matter to the checks that receive them. A
// number without a case gives 0.
int checkStringExRP(SymbolValueStoreW& details, KyRegexSyntaxCheck& syntax, uint32_t flags, int32_t check,
                    const StrStore& text)
{
    const Text t(text);
    switch (check) {
    case 2: {
        const size_t end = t.trimmedEnd(isHtmlSpaceChar);
        return end > 0 && t.s[end - 1] == u',' ? 1 : 0;
    }
    case 4: return fragment(flags, t);
    case 6: {
        const size_t end = t.trimmedEnd(isSpaceChar);
        // White space must follow the two hyphens: "x-- " gives 1, but "x--" gives 0.
        return !t.empty() && isSpaceHTML5(t.last()) && end >= 2 && t.s[end - 1] == u'-' && t.s[end - 2] == u'-' ? 1 : 0;
    }
    case 7: return static_cast<int>(StrStore::getNumWords(text.c_str()));
    case 8: return repeatedItems(details, t);
    case 9: {
        StrStore trimmed(text);
        trimmed.chopSpaces_HTML5();
        return StrStore::isPercent(trimmed.c_str()) ? 1 : 0;
    }
    case 10: return KyStuff::isNumberEx(text.c_str(), flags);
    case 11: return !t.empty() && t.all(isSpaceChar) ? 1 : 0;
    case 12: return defaultDocument(details, flags, t);
    case 13: return mailSeparator(t);
    case 14: return lengthUnit(details, t);
    case 15: return unclosedQuote(flags, t);
    case 16: return backslashInLink(t);
    case 17: return doubleSlash(t);
    case 18: return static_cast<int>(t.count(u','));
    case 23: return schemePrefix(t);
    case 30: return t.contains(u'\n') || t.contains(u'\r') ? 1 : 0;
    case 31: return text.containsSpaces_HTML5(5) ? 1 : 0;
    // Unlike check 11, this one and check 42 also give 1 for an empty text.
    case 33: return t.all(isSpaceChar) ? 1 : 0;
    case 35: return !t.empty() && t.all([](char16_t c) { return !isSpaceHTML5(c); }) ? 1 : 0;
    case 36: return isIdentifierLike(t);
    case 37: return checkStringExRP_Aux37(details, text);
    case 38:
        return t.find(u"document.") != Text::npos
                       && (t.find(u"document.write(") != Text::npos || t.find(u"document.writeln(") != Text::npos)
                   ? 1
                   : 0;
    case 42: return t.all([](char16_t c) { return isSpace(c) || c == 0xA0; }) ? 1 : 0;
    case 43: return htmlWithCharset(t);
    case 44: return checkStringExRP_Aux44(details, text);
    case 64: return robotsName(flags, t);
    case 68:
    case 87: return 1;
    case 73: return inListNoCase(t, CompatibilityModes) ? 1 : 0;
    case 74: return checkStringExRP_Aux74(details, syntax, text);
    case 78: return urlCheck(details, flags, text);
    case 90:
        // The limit of 16 includes the "@", which leaves 15 characters for the name.
        return t.at(0) == u'@' && t.n >= 1 && t.n <= 16
                       && Text(t.s + 1, t.n - 1).all([](char16_t c) { return KyWide::isAsciiAlnum(c) || c == u'_'; })
                   ? 1
                   : 0;
    case 91: return !t.empty() && t.all(KyWide::isDigit) ? 1 : 0;
    default: return 0;
    }
}

// Checks a list of sizes such as "16x16 32x32" and returns 1 when it is acceptable. Malformed
// items are reported first; duplicates are looked for only when each item is well formed. Both
// messages use the same detail variable.
int checkStringExRP_Aux37(SymbolValueStoreW& details, const StrStore& text)
{
    const Text t(text);
    std::vector<Text> items;
    for (size_t i = t.skip(0, isHtmlSpaceChar); i < t.n;) {
        const size_t end = t.skip(i, [](char16_t c) { return !isSpaceHTML5(c); });
        items.emplace_back(t.s + i, end - i);
        i = t.skip(end, isHtmlSpaceChar);
    }
    if (items.empty()) return 1;
    // "any" is accepted only on its own. In "any 16x16" it is treated as a size and lands in the
    // bad list.
    if (items.size() == 1 && inListNoCase(items[0], AnySize)) return 1;
    // A decimal number without leading zero.
    const auto number = [](Text item, size_t& i) {
        // Moves the caller's i past the digits. A first digit of 0 is refused, so "016x16" is a
        // bad item.
        if (i >= item.n || item.s[i] < u'1' || item.s[i] > u'9') return false;
        i = item.skip(i, KyWide::isDigit);
        return true;
    };
    VarStore bad;
    // Makes the value an array up front, so that getArray() can be asked below even if nothing was
    // added.
    bad.setDataTypeAux(VarStore::DATATYPE_ARRAY);
    for (const Text& item : items) {
        size_t i = 0;
        // For "16x32" i goes to 2, past the "x" to 3, and then to 5, the item's length. "16x" has
        // no second number, and "16x32a" ends before its length; both are bad.
        const bool size = number(item, i) && (item.at(i) == u'x' || item.at(i) == u'X') && i < item.n
                          && number(item, ++i) && i == item.n;
        if (!size) bad.appendValueToArray(StrStore(item.s, item.s + item.n - 1, 0));
    }
    StrStore list;
    if (bad.getArray()->nextIndex > 0) {
        bad.getAsList(list, VarStore::ListAndBeforeLast);
        setDetail(details, u"checkstringex37badlist", list);
        return 0;
    }
    unsigned long long duplicates = 0;
    for (size_t i = 1; i < items.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            // An item counts once if any earlier one equals it, without regard to case: "16x16
            // 16X16 16x16" has 2 duplicates.
            if (items[i].n == items[j].n && KyWide::nicmp(items[i].s, items[j].s, items[i].n) == 0) {
                ++duplicates;
                break;
            }
        }
    }
    if (duplicates == 0) return 1;
    list << duplicates << StrStore::pluralize(u" duplicate size", static_cast<long long>(duplicates))
         << u"; each size should be unique";
    setDetail(details, u"checkstringex37badlist", list);
    return 0;
}

// Checks a text of the form "5; URL=page.htm", where the interval alone is enough. Problems are
// collected, and any of them makes the result 0.
int checkStringExRP_Aux44(SymbolValueStoreW& details, const StrStore& text)
{
    const Text t(text);
    ErrorStore2* problems = nullptr;
    int result = 1;
    // ErrorStore2::add() is given the pointer's address, as there is no store until the first
    // problem. The store is deleted before the return.
    const auto fail = [&](const char16_t* problem) {
        ErrorStore2::add(&problems, problem);
        result = 0;
    };
    int64_t time = 0;
    unsigned status = 0;
    const char16_t* next = nullptr;
    if (!KyStuff::getInt_NonNegative_HTML5(&time, text.c_str(), &status, &next, 0) || !next) {
        fail(u"missing or invalid time interval");
    } else {
        // Written as soon as the interval is read, so it is set even when a later part fails.
        setDetail(details, u"checkstringex44time", static_cast<long long>(time));
        // next points into the same buffer as t.s, so the difference is the index of the first
        // character after the number.
        size_t i = static_cast<size_t>(next - t.s);
        if (i < t.n) {
            if (t.s[i] != u';') {
                fail(u"missing semicolon");
            } else {
                ++i;
                // A missing space does not end the check. For "5;url='x'" both the space and the
                // quote are reported.
                if (!isSpaceHTML5(t.at(i)) || i >= t.n) fail(u"missing one or more space characters after the semicolon");
                i = t.skip(i, isHtmlSpaceChar);
                if (!t.startsWithNoCase(u"URL=", i)) {
                    fail(u"missing \"URL=\" string");
                } else {
                    // 4 is the length of "URL="; white space after it is allowed.
                    i = t.skip(i + 4, isHtmlSpaceChar);
                    if (i >= t.n) fail(u"missing URL after \"URL=\" string");
                    else if (t.s[i] == u'"' || t.s[i] == u'\'') fail(u"URL appears to be in quotes when it must not be");
                }
            }
        }
    }
    if (result == 0) {
        StrStore joined;
        if (problems) problems->getError(joined);
        setDetail(details, u"checkstringex44details", joined);
    }
    delete problems;
    return result;
}

// The text must first compile as a regex and then also match the stricter syntax pattern. As
// matches() gives 0 when it cannot decide, such a text is refused as well.
int checkStringExRP_Aux74(SymbolValueStoreW& details, KyRegexSyntaxCheck& syntax, const StrStore& text)
{
    const std::u16string_view pattern(text.c_str(), text.length);
    {
        KyRegex::Regex compiled;
        KyRegex::Error error;
        if (!compiled.compile(pattern, 0, error)) {
            // Only this failure has a message of the regex library to pass on.
            setDetail(details, u"checkstringex74details", StrStore(error.message));
            return 0;
        }
    }
    if (syntax.matches(pattern) == 1) return 1;
    setDetail(details, u"checkstringex74details", StrStore(u""));
    return 0;
}

}  // namespace KyStringChecks

// ---- the built-ins ----

bool InterpreterW::expectComma(KyProgramStore& prg, const char16_t* context)
{
    // An error already recorded stays the one reported; no complaint about the comma is added.
    if (prg.isError()) return false;
    if (nextIsComma(prg)) return true;
    return prg.printErrorMessage(KyErr::ScriptCommaExpected, context, u"comma", KyProgramStore::ErrorMisplaced);
}

bool InterpreterW::process_checkString(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    const char16_t* const context = u" for checkString()";
    result.reset();
    // The compiler has taken away the "(" of a call written checkString(...).
    if (!t->isCall && !prg.checkForLeftPar(context)) return false;
    // Keeps the low 32 bits, so a script's -1 sets all flags. The error state must be tested
    // before the value is used.
    const auto flags = static_cast<uint32_t>(getInteger(prg));
    if (prg.isError() || !expectComma(prg, context)) return false;
    StrStore text;
    getString(text, prg);
    if (prg.isError() || !prg.checkForRightPar(context)) return false;
    try {
        result.setValueInt(KyStringChecks::checkStringRP(globals, flags, text));
    } catch (const Exception& e) {
        // The new exception puts this built-in's own error text before the original message, so
        // the failure can be traced to the call.
        throw Exception(KyErr::text(KyErr::ScriptCheckStringException) + u": " + e.Message);
    }
    return true;
}

bool InterpreterW::process_checkStringEx(VarStore& result, KyProgramStore& prg, const KyTokenClass* t, bool)
{
    const char16_t* const context = u" for checkStringEx()";
    result.reset();
    if (!t->isCall && !prg.checkForLeftPar(context)) return false;
    const auto flags = static_cast<uint32_t>(getInteger(prg));
    if (prg.isError() || !expectComma(prg, context)) return false;
    // Going through uint32_t keeps the low 32 bits before the sign is applied: -1 stays -1, which
    // has no case and gives 0.
    const auto check = static_cast<int32_t>(static_cast<uint32_t>(getInteger(prg)));
    if (prg.isError() || !expectComma(prg, context)) return false;
    StrStore text;
    getString(text, prg);
    if (prg.isError() || !prg.checkForRightPar(context)) return false;
    try {
        // regexSyntaxCheck belongs to the interpreter, so check 74 compiles its pattern once and
        // not at each call.
        result.setValueInt(KyStringChecks::checkStringExRP(globals, regexSyntaxCheck, flags, check, text));
    } catch (const Exception& e) {
        throw Exception(KyErr::text(KyErr::ScriptCheckStringExException) + u": " + e.Message);
    }
    return true;
}
