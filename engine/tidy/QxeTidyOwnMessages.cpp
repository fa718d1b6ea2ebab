// The engine's own messages on a page's source, beside libtidy's: how it is encoded, its document
// type, start-tag syntax libtidy reads past, the built tree's findings, and the refusal of a page
// nested too deep.
#include "QxeTidyOwnMessages.h"

#include "QxeDepthGuard.h"
#include "QxeText.h"
#include "QxeTidyReports.h"
#include "QxeA11yRules.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace qxe::tidyrun {

// The message refusing a document nested deeper than libtidy can take, at the start tag (byte
// offset `at`) that nests too deep (npos: where libtidy was stopped is not known).
Message tooDeepMessage(const Source& src, size_t at)
{
    Message m;
    m.type = QXETypeError;
    m.text = u"The document is nested more than " + number(MaxNesting) + u" elements deep and was not checked.";
    const auto next = std::upper_bound(src.lineStarts.begin(), src.lineStarts.end(), at);
    if (at != std::string_view::npos && next != src.lineStarts.begin()) {
        m.line = int64_t(next - src.lineStarts.begin());
        const std::string_view line = src.lineBytes(m.line);
        const size_t offset = at - *(next - 1);
        int32_t units = 0;
        for (size_t i = 0; i < offset && i < line.size(); ++i) {
            const auto b = static_cast<unsigned char>(line[i]);
            if ((b & 0xC0) != 0x80)
                units += b >= 0xF0 ? 2 : 1;
        }
        m.character = units + 1;
        m.span = spanAt(line, offset);
    }
    return m;
}

std::u16string tooDeepForTidy()
{
    return u"HTML Tidy did not change the document because it is nested more than " + number(MaxNesting) +
           u" elements deep.";
}

namespace {

std::u16string hexBytes(std::string_view bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::u16string out;
    for (const char b : bytes) {
        const auto v = static_cast<unsigned char>(b);
        out += (out.empty() ? u"0x" : u" 0x");
        out += char16_t(digits[v >> 4]);
        out += char16_t(digits[v & 15]);
    }
    return out;
}

}  // namespace

void mergeSameFaults(std::vector<Message>& messages)
{
    const auto placeOf = [](const Message& m) { return (uint64_t(m.line) << 32) | uint32_t(m.character); };
    std::unordered_multimap<uint64_t, size_t> markupAt;  // markup messages at the places of accessibility ones
    for (const Message& m : messages)
        if ((m.flags & QXEMessageAccessibility) && m.line > 0)
            markupAt.emplace(placeOf(m), SIZE_MAX);
    if (markupAt.empty())
        return;
    for (size_t i = 0; i < messages.size(); ++i)
        if (!(messages[i].flags & QXEMessageAccessibility) && markupAt.count(placeOf(messages[i])))
            markupAt.emplace(placeOf(messages[i]), i);
    std::vector<bool> gone(messages.size(), false);
    bool any = false;
    for (size_t i = 0; i < messages.size(); ++i) {
        const Message& a = messages[i];
        const A11yRuleRow* row = (a.flags & QXEMessageAccessibility) ? a11yRuleById(a.id) : nullptr;
        if (!row || a.line <= 0)
            continue;
        const auto [from, to] = markupAt.equal_range(placeOf(a));
        for (auto it = from; it != to; ++it) {
            if (it->second == SIZE_MAX)
                continue;
            Message& m = messages[it->second];
            if ((m.flags & QXEMessageAccessibility) || !sameFault(toUtf8(m.rule), a.id))
                continue;
            if (!m.text.empty() && m.text.back() != u'.')
                m.text += u'.';
            m.text += u' ' + fromUtf8(a11yReference(*row));
            m.flags |= QXEMessageAccessibility;
            m.group = a.group;
            if (m.category.empty())
                m.category = a.category;
            m.type = std::min(m.type, a.type);  // the graver of the two
            gone[i] = any = true;
            break;
        }
    }
    if (!any)
        return;
    size_t kept = 0;
    for (size_t i = 0; i < messages.size(); ++i)
        if (!gone[i]) {
            if (kept != i)
                messages[kept] = std::move(messages[i]);
            ++kept;
        }
    messages.resize(kept);
}

// The engine's own findings about how the page is encoded: bytes that are no character of its
// encoding, a declaration its mark or bytes contradict or no browser knows, an encoding other
// than UTF-8, NUL characters. Each makes the document non-conforming: errors, unless a message
// option retypes them.
void encodingMessages(const Settings& s, int32_t mode, const Source& src, std::vector<Message>& out)
{
    auto add = [&](int32_t id, int64_t line, int32_t character, std::u16string text) {
        if (auto it = s.idEnabled.find(id); it != s.idEnabled.end() && it->second == 0)
            return;
        Message m;
        m.type = QXETypeError;
        if (auto it = s.typeOverride.find(id);
            it != s.typeOverride.end() && it->second >= QXETypeError && it->second <= QXETypeMessage)
            m.type = it->second;
        if ((mode == QXEModeErrorsOnly && m.type != QXETypeError) ||
            (mode == QXEModeErrorsWarnings && m.type > QXETypeWarning))
            return;
        m.id = id;
        m.line = line;
        m.character = character;
        m.text = templateText(std::move(text), u"message " + number(id));
        out.push_back(std::move(m));
    };
    auto places = [&](int32_t id, const std::vector<Source::NotUtf8>& list, size_t total, auto&& text,
                      const std::u16string& more) {
        for (const Source::NotUtf8& place : list)
            add(id, place.line, place.character, text(place));
        if (total > list.size() && !list.empty()) {
            const Source::NotUtf8& last = list.back();
            add(id, last.line, last.character + 1, number(int64_t(total - list.size())) + more);
        }
    };
    const std::u16string readAs = fromAscii(src.readAs);
    if (src.declaredUtf8Line > 0 && src.notUtf8Runs > 0)
        add(QXEMessageIdDeclaredUtf8, src.declaredUtf8Line, 0,
            u"The page declares its encoding as UTF-8, but " + number(int64_t(src.notUtf8Runs)) +
                (src.notUtf8Runs == 1 ? u" place holds bytes" : u" places hold bytes") +
                u" that are not UTF-8; the page was read as Windows-1252.");
    places(QXEMessageIdBytesNotUtf8, src.notUtf8, src.notUtf8Runs,
           [](const Source::NotUtf8& p) {
               return u"Bytes that are not UTF-8 (" + hexBytes(p.bytes) + u"), read as \"" + from1252(p.bytes) + u"\".";
           },
           u" more places hold bytes that are not UTF-8.");
    places(QXEMessageIdUndecodable, src.undecodable, src.undecodableRuns,
           [&](const Source::NotUtf8& p) {
               return u"Bytes that are not " + readAs + u" (" + hexBytes(p.bytes) + u"), read as U+FFFD.";
           },
           u" more places hold bytes that are not " + readAs + u".");
    const DeclaredEncoding& declared = src.declared;
    const bool byMark = declared.from == DeclaredEncoding::From::ByteOrderMark;
    const DeclaredEncoding& contradicted = src.contradicted;
    if (contradicted.from != DeclaredEncoding::From::None) {
        const std::u16string label = fromUtf8(contradicted.label);
        add(QXEMessageIdContradicted, contradicted.line, contradicted.character,
            byMark ? u"The byte-order mark says the page is " + readAs + u", but the page declares \"" + label + u"\"."
                   : u"The page declares its encoding as \"" + label + u"\", but its bytes are " + readAs +
                         u"; the page was read as " + readAs + u".");
    }
    if (src.unknownDeclared)
        add(QXEMessageIdUnknownEncoding, declared.line, declared.character,
            u"The page declares the encoding \"" + fromUtf8(declared.label) +
                u"\", which browsers do not know; the page was read as " + readAs + u".");
    // The meta element that names the encoding, the byte-order mark aside.
    const DeclaredEncoding& meta = byMark ? contradicted : declared;
    if ((meta.from == DeclaredEncoding::From::MetaCharset || meta.from == DeclaredEncoding::From::HttpEquiv) &&
        meta.encoding.codePage >= 0 && meta.encoding.codePage != CodePageUtf8)
        add(QXEMessageIdLegacyEncoding, meta.line, meta.character,
            u"The page declares the encoding \"" + fromUtf8(meta.label) + u"\"; HTML documents must be encoded in UTF-8.");
    places(QXEMessageIdNulCharacter, src.nulPlaces, src.nulCount,
           [](const Source::NotUtf8&) {
               return std::u16string(u"A NUL character (U+0000), which HTML documents must not hold.");
           },
           u" more NUL characters.");
}

namespace {

// Where `tag` ("<template" or "</template", lower case) next starts in the text, ASCII case
// ignored; npos when nowhere.
size_t findTag(const std::string& text, std::string_view tag, size_t from)
{
    for (size_t at = text.find('<', from); at != std::string::npos; at = text.find('<', at + 1)) {
        if (text.size() - at < tag.size())
            return std::string::npos;
        size_t k = 1;
        while (k < tag.size() && char(std::tolower(static_cast<unsigned char>(text[at + k]))) == tag[k])
            ++k;
        if (k == tag.size())
            return at;
    }
    return std::string::npos;
}

}  // namespace

// The text with each template element's contents blanked (a blank per character, line breaks
// kept, so that places stay), or empty when it has no template.
std::string withoutTemplateContents(const std::string& utf8)
{
    size_t at = findTag(utf8, "<template", 0);
    if (at == std::string::npos)
        return std::string();
    std::string out;
    out.reserve(utf8.size());
    size_t copied = 0;
    while (at != std::string::npos) {
        const size_t open = utf8.find('>', at);
        if (open == std::string::npos)
            break;
        // Nested templates end with the outermost one.
        size_t depth = 1, k = open + 1, close = std::string::npos;
        while (depth > 0) {
            const size_t nextOpen = findTag(utf8, "<template", k), nextClose = findTag(utf8, "</template", k);
            if (nextClose == std::string::npos)
                break;
            if (nextOpen != std::string::npos && nextOpen < nextClose) {
                ++depth;
                k = nextOpen + 9;
            } else {
                --depth;
                close = nextClose;
                k = nextClose + 10;
            }
        }
        if (close == std::string::npos)
            break;
        out.append(utf8, copied, open + 1 - copied);
        for (size_t i = open + 1; i < close; ++i) {
            const char c = utf8[i];
            if (c == '\n' || c == '\r')
                out.push_back(c);
            else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
                out.push_back(' ');
        }
        copied = close;
        at = findTag(utf8, "<template", k);
    }
    out.append(utf8, copied, std::string::npos);
    return out;
}

// The text with each comment the standard's tokenizer closes at once ("<!-->", "<!--->") blanked,
// or empty when it has none: libtidy would read on to the next "-->" (or the end of the page).
// The built tree says that such a comment is an error.
std::string withAbruptCommentsBlanked(const std::string& utf8)
{
    std::string out;
    for (size_t at = utf8.find("<!--"); at != std::string::npos;) {
        const size_t end = utf8.find("-->", at + 2);
        if (end == std::string::npos)
            break;
        if (end <= at + 3) {
            if (out.empty())
                out = utf8;
            out.replace(at, end + 3 - at, end + 3 - at, ' ');
        }
        at = utf8.find("<!--", end + 3);
    }
    return out;
}

// Syntax errors of start tags that libtidy reads past without a word: an attribute straight after a
// quoted value ("class="x"href=..."). Comments and the raw text of script, style, textarea and
// title are skipped.
void tagSyntaxMessages(const Settings& s, int32_t mode, const Source& src, std::vector<Message>& out)
{
    const std::string& t = src.utf8;
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    // Where the end tag of a raw text element starts, from `from` on (npos: none).
    auto endTag = [&](size_t from, const std::string& name) {
        for (size_t at = t.find("</", from); at != std::string::npos; at = t.find("</", at + 2))
            if (lowerAsciiCopy(std::string_view(t).substr(at + 2, name.size())) == name)
                return at;
        return std::string::npos;
    };
    size_t i = 0;
    while ((i = t.find('<', i)) != std::string::npos) {
        if (t.compare(i, 4, "<!--") == 0) {
            const size_t end = t.find("-->", i + 2);
            if (end == std::string::npos)
                return;
            i = end + 3;
            continue;
        }
        if (i + 2 < t.size() && t[i + 1] == '/' && std::isalpha(static_cast<unsigned char>(t[i + 2]))) {
            size_t k = i + 2;
            while (k < t.size() && !isBlank(t[k]) && t[k] != '>' && t[k] != '/')
                ++k;
            i = k;
            continue;
        }
        if (i + 1 >= t.size() || !std::isalpha(static_cast<unsigned char>(t[i + 1]))) {
            ++i;
            continue;
        }
        size_t k = i + 1;
        while (k < t.size() && !isBlank(t[k]) && t[k] != '>' && t[k] != '/')
            ++k;
        const std::string name = lowerAsciiCopy(std::string_view(t).substr(i + 1, k - i - 1));
        while (k < t.size() && t[k] != '>') {
            if (isBlank(t[k]) || t[k] == '/') {
                ++k;
                continue;
            }
            while (k < t.size() && !isBlank(t[k]) && t[k] != '=' && t[k] != '>' && t[k] != '/')
                ++k;  // the name
            size_t v = k;
            while (v < t.size() && isBlank(t[v]))
                ++v;
            if (v >= t.size() || t[v] != '=')
                continue;
            k = v + 1;
            while (k < t.size() && isBlank(t[k]))
                ++k;
            if (k < t.size() && (t[k] == '"' || t[k] == '\'')) {
                const size_t close = t.find(t[k], k + 1);
                if (close == std::string::npos)
                    return;
                k = close + 1;
                if (k < t.size() && !isBlank(t[k]) && t[k] != '>' && t[k] != '/') {
                    const auto next = std::upper_bound(src.lineStarts.begin(), src.lineStarts.end(), k);
                    const int64_t line = int64_t(next - src.lineStarts.begin());
                    int32_t units = 0;
                    for (size_t x = line > 0 ? *(next - 1) : 0; x < k; ++x)
                        if ((static_cast<unsigned char>(t[x]) & 0xC0) != 0x80)
                            units += static_cast<unsigned char>(t[x]) >= 0xF0 ? 2 : 1;
                    addOwnMessage(s, mode, QXEMessageIdNoSpaceBetweenAttributes, line, units + 1, 0,
                                  u"No space between attributes.", out);
                }
            } else {
                while (k < t.size() && !isBlank(t[k]) && t[k] != '>')
                    ++k;
            }
        }
        i = k;
        if (name == "script" || name == "style" || name == "textarea" || name == "title") {
            i = endTag(k, name);
            if (i == std::string::npos)
                return;
        }
    }
}

// An error for a document without a document type declaration (browsers render it in quirks mode),
// or with one other than the standard's "<!DOCTYPE html>" (or its "about:legacy-compat" form):
// libtidy takes older ones as the document's version.
void doctypeMessage(const Settings& s, int32_t mode, const Source& src, std::vector<Message>& out)
{
    const std::string_view text = src.utf8;
    size_t at = 0;
    // Blanks, comments and an XML declaration may come first.
    for (;;) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r' ||
                                    text[at] == '\f'))
            ++at;
        if (text.substr(at, 4) == "<!--") {
            const size_t end = text.find("-->", at + 2);
            if (end == std::string_view::npos)
                return;
            at = end + 3;
        } else if (text.substr(at, 2) == "<?") {
            const size_t end = text.find('>', at);
            if (end == std::string_view::npos)
                return;
            at = end + 1;
        } else {
            break;
        }
    }
    const bool missing = lowerAsciiCopy(text.substr(at, 9)) != "<!doctype";
    const size_t end = missing ? at : text.find('>', at);
    if (end == std::string_view::npos)
        return;
    std::string words;
    for (const char c : missing ? std::string() : lowerAsciiCopy(text.substr(at + 9, end - at - 9))) {
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
        if (blank && (words.empty() || words.back() == ' '))
            continue;
        words.push_back(blank ? ' ' : c == '\'' ? '"' : c);
    }
    while (!words.empty() && words.back() == ' ')
        words.pop_back();
    const auto next = std::upper_bound(src.lineStarts.begin(), src.lineStarts.end(), at);
    // "<!DOCTYPEhtml>": a parse error of the tokenizer, whose doctype is judged here.
    const bool unspaced = !missing && at + 9 < end && !std::strchr(" \t\n\r\f", text[at + 9]);
    if (words == "html" || words == "html system \"about:legacy-compat\"") {
        if (unspaced && next != src.lineStarts.begin())
            addOwnMessage(s, mode, QXEMessageIdParseError, int64_t(next - src.lineStarts.begin()),
                          int32_t(at - *(next - 1)) + 1, 0, u"Missing space before doctype name.", out);
        return;
    }
    const int64_t line = int64_t(next - src.lineStarts.begin());
    int32_t character = 1;
    int32_t span = 0;
    if (line > 0) {
        const size_t start = *(next - 1);
        int32_t units = 0;
        for (size_t i = start; i < at; ++i)
            if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
                units += static_cast<unsigned char>(text[i]) >= 0xF0 ? 2 : 1;
        character = units + 1;
        span = spanAt(src.lineBytes(line), at - start);
    }
    if (missing)
        addOwnMessage(s, mode, QXEMessageIdMissingDoctype, line, character, 0,
                      u"Start tag seen without seeing a doctype first: an HTML document starts with <!DOCTYPE html>.", out);
    else
        addOwnMessage(s, mode, QXEMessageIdObsoleteDoctype, line, character, span,
                      u"Obsolete document type declaration: an HTML document starts with <!DOCTYPE html>.", out);
}

// The findings on the tree the standard's parsing algorithm builds, as the engine's own messages at
// their places. The places are measured in the order of their offsets, each going on from the one
// before on its line: a page on one line with many findings is walked once, not once per finding.
void treeMessages(const Settings& s, int32_t mode, const Source& src, const Conformance& tree, std::vector<Message>& out)
{
    const size_t n = tree.findings.size();
    std::vector<uint32_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = uint32_t(i);
    std::stable_sort(order.begin(), order.end(),
                     [&tree](uint32_t a, uint32_t b) { return tree.findings[a].offset < tree.findings[b].offset; });
    struct Place {
        int64_t line;
        int32_t units;
        int32_t span;
    };
    std::vector<Place> places(n);
    int64_t walkedLine = -1;
    size_t walked = 0;  // the byte the units below were counted to
    int32_t units = 0;
    for (const uint32_t i : order) {
        const size_t at = std::min(tree.findings[i].offset, src.utf8.size());
        const auto next = std::upper_bound(src.lineStarts.begin(), src.lineStarts.end(), at);
        const int64_t line = int64_t(next - src.lineStarts.begin());
        Place& p = places[i];
        p = Place{line, 0, 0};
        if (line <= 0)
            continue;
        const size_t start = *(next - 1);
        if (line != walkedLine) {
            walkedLine = line;
            walked = start;
            units = 0;
        }
        for (; walked < at; ++walked)
            if ((static_cast<unsigned char>(src.utf8[walked]) & 0xC0) != 0x80)
                units += static_cast<unsigned char>(src.utf8[walked]) >= 0xF0 ? 2 : 1;
        p.units = units;
        p.span = spanAt(src.lineBytes(line), at - start);
    }
    for (size_t i = 0; i < n; ++i) {
        const ConformanceFinding& f = tree.findings[i];
        const size_t before = out.size();
        addOwnMessage(s, mode, f.id, places[i].line, places[i].units + 1, places[i].span, fromUtf8(f.text), out, f.type);
        if (out.size() == before)
            continue;
        if (f.rule) {
            out.back().rule = fromUtf8(f.rule);
            out.back().text = templateText(std::move(out.back().text), out.back().rule);
        }
        if (f.flags) {
            out.back().flags = f.flags;
            out.back().category = fromUtf8(f.category);
            if (f.flags & QXEMessageAccessibility)
                out.back().group = u"accessibility";
        }
        if (f.group) {
            out.back().category = fromUtf8(f.category);
            out.back().group = fromUtf8(f.group);
        }
    }
}

}  // namespace qxe::tidyrun
