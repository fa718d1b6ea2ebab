/*
 * Scans a page for start tags with too many attributes for libtidy to take at once, and works out
 * what libtidy would have said about the surplus. findCrowdedTags records each such tag as byte
 * offsets into the page, so the functions that take the tag list need the same text and the list
 * in page order. The two blanking functions use those offsets to thin the page, while
 * checkCrowdedAttributes copies the surplus into small documents, runs libtidy on them and
 * collects its messages through a callback. The repeatedEarlier mark set during the scan decides
 * which attributes are left out of those documents and reported directly. crowdedTagPlaces turns
 * the tags' offsets into lines and columns.
 */
#include "QxeCrowdedTags.h"

#include "QxeText.h"
#include "QxeTidyReports.h"

#include <tidy/tidyenum.h>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <unordered_map>

namespace qxe {

namespace {

// Where the end tag `</name` (any case) starts at or after `from`, or npos.
size_t findEndTag(const std::string& html, std::string_view name, size_t from)
{
    // Only the page's letters are folded, so `name` must already be in lower case.
    for (size_t at = html.find("</", from); at != std::string::npos; at = html.find("</", at + 2)) {
        // Any later "</" would have even less room after it, so the search can end here.
        if (html.size() - at - 2 < name.size())
            return std::string::npos;
        size_t k = 0;
        while (k < name.size() && char(std::tolower(static_cast<unsigned char>(html[at + 2 + k]))) == name[k])
            ++k;
        if (k == name.size())
            return at;
    }
    return std::string::npos;
}

size_t sliceOf(size_t attribute)
{
    // With 256 at once, attribute 255 falls in slice 0, 256 in slice 1 and 600 in slice 2.
    return attribute < AttributesAtOnce ? 0 : attribute / AttributesAtOnce;
}

// Attribute names compared as libtidy compares them, ASCII letters in any case.
struct CaseBlindHash {
    // Names that CaseBlindEqual takes as equal must hash alike, or the map would miss a repeat;
    // hence each letter is folded before it is mixed in.
    size_t operator()(std::string_view s) const
    {
        size_t h = 14695981039346656037ull;
        for (char c : s)
            h = (h ^ static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)))) * 1099511628211ull;
        return h;
    }
};
struct CaseBlindEqual {
    bool operator()(std::string_view a, std::string_view b) const { return iequals(a, b); }
};

// Marks each attribute of the tag that libtidy must not see: its name (in any case) came in an
// earlier slice, where libtidy could not compare the two. The first is kept, as browsers keep it.
void markRepeatedEarlier(std::string_view html, CrowdedTag& tag)
{
    // The keys are views into html, not copies, so html has to outlive the map.
    std::unordered_map<std::string_view, size_t, CaseBlindHash, CaseBlindEqual> firstSlice;
    firstSlice.reserve(tag.attributes.size());
    const auto name = [&](const CrowdedTag::Attribute& a) { return html.substr(a.begin, a.nameEnd - a.begin); };
    // try_emplace leaves an existing entry alone, so a name keeps the slice of its first
    // appearance.
    for (size_t i = 0; i < tag.attributes.size(); ++i)
        firstSlice.try_emplace(name(tag.attributes[i]), sliceOf(i));
    // A name at 3 and 300 has first slice 0, and 300 lies in slice 1, so 300 is marked. At 300 and
    // 310 both lie in slice 1: neither is marked, since libtidy sees them together and reports the
    // repeat itself.
    for (size_t i = 0; i < tag.attributes.size(); ++i)
        tag.attributes[i].repeatedEarlier = firstSlice[name(tag.attributes[i])] < sliceOf(i);
}

// Appends text[begin, end) with a blank for each character but line breaks and tabs (which keep
// libtidy's lines and columns).
void appendBlanked(std::string& out, std::string_view text, size_t begin, size_t end)
{
    for (size_t i = begin; i < end; ++i) {
        // UTF-8 continuation bytes add nothing, so a two-byte letter gives one blank: columns
        // hold, but the output may have fewer bytes than the input.
        const char c = text[i];
        if (c == '\n' || c == '\r' || c == '\t')
            out.push_back(c);
        else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            out.push_back(' ');
    }
}

// The document type declaration the page starts with (after a byte order mark, blanks and
// comments), on one line; empty when it has none.
std::string leadingDoctype(const std::string& html)
{
    size_t at = html.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (;;) {
        while (at < html.size() && isHtmlSpace(html[at]))
            ++at;
        if (html.compare(at, 4, "<!--") != 0)
            break;
        // Searching from at + 2 lets the opening dashes count as the closing ones, so "<!-->" is a
        // whole comment.
        const size_t end = html.find("-->", at + 2);
        if (end == std::string::npos)
            return std::string();
        at = end + 3;
    }
    if (html.size() - at < 9 || lowerAsciiCopy(std::string_view(html).substr(at, 9)) != "<!doctype")
        return std::string();
    const size_t close = html.find('>', at);
    if (close == std::string::npos)
        return std::string();
    // The caller puts the tag on the line after this text and looks for messages there, so a line
    // break left inside would move the tag down.
    std::string out = html.substr(at, close + 1 - at);
    for (char& c : out)
        if (c == '\n' || c == '\r')
            c = ' ';
    return out;
}

// An attribute's value as libtidy reads it: line breaks and tabs as blanks; "NULL" for none.
std::string valueAsRead(std::string_view text, const CrowdedTag::Attribute& a)
{
    // end goes past nameEnd as soon as a "=" follows the name, so a="" gives an empty string here
    // and a bare a gives "NULL".
    if (a.end == a.nameEnd)
        return "NULL";
    std::string out;
    for (size_t i = a.valueBegin; i < a.valueEnd; ++i) {
        // A CR before an LF is dropped and the LF becomes the blank, so a CR LF pair counts as one
        // blank, not two.
        const char c = text[i];
        if (c == '\r' && i + 1 < a.valueEnd && text[i + 1] == '\n')
            continue;
        out.push_back(c == '\n' || c == '\r' || c == '\t' ? ' ' : c);
    }
    return out;
}

struct Heard {
    int line;
    int column;
    uint32_t code;
    TidyReportLevel level;
    std::string text;
    std::string named;
};

// Runs inside libtidy's calls and finds its list through the document's app data, which must be
// set before the callback can fire. Texts are copied into strings, so they outlast the document.
// Returning no keeps libtidy from also writing the message to its own output.
Bool TIDY_CALL hearMessage(TidyMessage message)
{
    auto* heard = static_cast<std::vector<Heard>*>(tidyGetAppData(tidyGetMessageDoc(message)));
    const char* text = tidyGetMessageDefault(message);
    heard->push_back(Heard{tidyGetMessageLine(message), tidyGetMessageColumn(message), tidyGetMessageCode(message),
                           tidyGetMessageLevel(message), text ? text : "", tidyrun::namedBy(message)});
    return no;
}

// libtidy's messages at line 1 + `line0`, column 1 of a small document.
std::vector<Heard> messagesAtStart(const std::string& document, int line, const std::function<void(TidyDoc)>& configure)
{
    std::vector<Heard> heard;
    TidyDoc doc = tidyCreate();
    // The options go in before the app data and the callback, so the list and hearMessage stay in
    // force whatever configure sets.
    configure(doc);
    tidySetAppData(doc, &heard);
    tidySetMessageCallback(doc, hearMessage);
    // Each step runs only if the one before did not fail (a negative result); messages heard up to
    // a failure are kept.
    if (tidyParseString(doc, document.c_str()) >= 0 && tidyCleanAndRepair(doc) >= 0)
        tidyRunDiagnostics(doc);
    tidyRelease(doc);
    // The tag under test starts at column 1 of `line`; messages placed elsewhere are not about it.
    heard.erase(std::remove_if(heard.begin(), heard.end(),
                               [line](const Heard& h) { return h.line != line || h.column != 1; }),
                heard.end());
    return heard;
}

}  // namespace

// One forward pass: each turn of the outer loop moves `at` past a comment, a lone "<" or a whole
// tag, and the attribute loop always consumes at least one byte, so no byte sequence can stall it.
// Attributes are collected for every tag, but only a tag with more than AttributesAtOnce is marked
// for repeats and kept.
std::vector<CrowdedTag> findCrowdedTags(const std::string& html)
{
    std::vector<CrowdedTag> out;
    CrowdedTag tag;
    const size_t n = html.size();
    for (size_t at = html.find('<'); at != std::string::npos && at + 1 < n; at = html.find('<', at)) {
        if (html.compare(at, 4, "<!--") == 0) {
            // An unclosed comment swallows the rest of the page: `at` becomes n and the next find
            // ends the loop.
            const size_t end = html.find("-->", at + 2);
            at = end == std::string::npos ? n : end + 3;
            continue;
        }
        // End tags, declarations and a bare "<" come here; stepping one byte lets the next find go
        // on from there.
        if (!isAsciiAlpha(html[at + 1])) {
            ++at;
            continue;
        }
        tag.open = at;
        tag.attributes.clear();
        size_t i = at + 1;
        while (i < n && !isHtmlSpace(html[i]) && html[i] != '>' && html[i] != '/' && html[i] != '<')
            ++i;
        tag.nameEnd = i;
        bool whole = true;
        while (i < n) {
            while (i < n && isHtmlSpace(html[i]))
                ++i;
            // A "<" ends the tag without being consumed, so the outer loop reads it as the start
            // of the next one.
            if (i >= n || html[i] == '>' || html[i] == '<')
                break;
            // A stray slash, equals sign or quote between attributes starts no name. Skipping it
            // also ensures that the name read below has at least one byte.
            if (html[i] == '/' || html[i] == '=' || html[i] == '"' || html[i] == '\'') {
                ++i;
                continue;
            }
            CrowdedTag::Attribute a{i, i, i, i, i, false};
            // A slash belongs to the name unless ">" follows: a/b is one name, while checked/>
            // ends at the slash.
            while (i < n && !isHtmlSpace(html[i]) && html[i] != '=' && html[i] != '>' && html[i] != '<' &&
                   !(html[i] == '/' && i + 1 < n && html[i + 1] == '>'))
                ++i;
            a.nameEnd = a.end = a.valueBegin = a.valueEnd = i;
            // j looks ahead over blanks for a "="; i moves only if one is there. In `a b` it stays
            // after a, and b is read as an attribute of its own.
            size_t j = i;
            while (j < n && isHtmlSpace(html[j]))
                ++j;
            if (j < n && html[j] == '=') {
                ++j;
                while (j < n && isHtmlSpace(html[j]))
                    ++j;
                if (j < n && (html[j] == '"' || html[j] == '\'')) {
                    const size_t close = html.find(html[j], j + 1);
                    if (close == std::string::npos) {
                        whole = false;  // libtidy reads such a tag its own way: left to it
                        break;
                    }
                    a.valueBegin = j + 1;
                    a.valueEnd = close;
                    i = close + 1;
                } else {
                    a.valueBegin = j;
                    // Only a blank or ">" ends an unquoted value, so slashes stay in it: href=/a/
                    // has the value /a/.
                    while (j < n && !isHtmlSpace(html[j]) && html[j] != '>')
                        ++j;
                    a.valueEnd = j;
                    i = j;
                }
                // Past the closing quote, if any, so that blanking an attribute takes its quotes
                // too.
                a.end = i;
            }
            tag.attributes.push_back(a);
        }
        // An unclosed quote ends the whole scan, not just this tag; crowded tags found before it
        // are still returned.
        if (!whole)
            break;
        // Taken before the tag is moved from or reset, as the raw text check below still needs it.
        const std::string name = lowerAsciiCopy(std::string_view(html).substr(at + 1, tag.nameEnd - at - 1));
        if (tag.attributes.size() > AttributesAtOnce) {
            markRepeatedEarlier(html, tag);
            out.push_back(std::move(tag));
        }
        tag = CrowdedTag();
        at = i;
        // A "<" inside these elements is text, not a tag, so the scan jumps to the matching end
        // tag, or to the end of the page when there is none.
        if (name == "script" || name == "style" || name == "textarea" || name == "title" || name == "xmp") {
            const size_t end = findEndTag(html, name, at);
            at = end == std::string::npos ? n : end + 2;
        }
    }
    return out;
}

// Copies the page in pieces, with `copied` marking how far the source has been used. It only moves
// forward, so tags and their attributes must come in page order. Blanks between attributes are
// copied as they are.
std::string withCrowdedAttributesBlanked(const std::string& html, const std::vector<CrowdedTag>& tags)
{
    std::string out;
    out.reserve(html.size());
    size_t copied = 0;
    for (const CrowdedTag& tag : tags) {
        for (size_t i = 0; i < tag.attributes.size(); ++i) {
            if (i < AttributesAtOnce && !tag.attributes[i].repeatedEarlier)
                continue;
            const CrowdedTag::Attribute& a = tag.attributes[i];
            out.append(html, copied, a.begin - copied);
            appendBlanked(out, html, a.begin, a.end);
            copied = a.end;
        }
    }
    out.append(html, copied, std::string::npos);
    return out;
}

// Writes one blank per byte where withCrowdedAttributesBlanked writes one per character: a
// two-byte letter becomes two blanks, which holds offsets but may shift columns. For an empty tag
// list the result is empty, not a copy, so the caller must go on with html itself.
std::string withCrowdedAttributesBlankedInPlace(const std::string& html, const std::vector<CrowdedTag>& tags)
{
    if (tags.empty())
        return std::string();
    std::string out = html;
    for (const CrowdedTag& tag : tags)
        for (size_t i = AttributesAtOnce; i < tag.attributes.size(); ++i)
            for (size_t k = tag.attributes[i].begin; k < tag.attributes[i].end; ++k)
                if (out[k] != '\n' && out[k] != '\r' && out[k] != '\t')
                    out[k] = ' ';
    return out;
}

// Goes tag by tag and slice by slice. Within a slice, the repeats found by the scan are reported
// first and libtidy's messages follow; `tag` in each report is the index into tags.
std::vector<CrowdedReport> checkCrowdedAttributes(const std::string& html, const std::vector<CrowdedTag>& tags,
                                                  const std::function<void(TidyDoc)>& configure)
{
    std::vector<CrowdedReport> out;
    const std::string doctype = leadingDoctype(html);
    const std::string prefix = doctype.empty() ? std::string() : doctype + "\n";
    const int line = doctype.empty() ? 1 : 2;
    bool joinStyles = true, joinClasses = false;
    {
        // A throwaway document, set up like the real check, tells whether repeated style and class
        // values are joined or dropped, so that the wording below fits the options.
        TidyDoc doc = tidyCreate();
        configure(doc);
        joinStyles = tidyOptGetBool(doc, TidyJoinStyles);
        joinClasses = tidyOptGetBool(doc, TidyJoinClasses);
        tidyRelease(doc);
    }
    const std::string_view text(html);
    for (size_t t = 0; t < tags.size(); ++t) {
        const CrowdedTag& tag = tags[t];
        const std::string_view name = text.substr(tag.open + 1, tag.nameEnd - tag.open - 1);
        const std::string element = lowerAsciiCopy(name);
        // What libtidy says of the tag without attributes is not about them.
        std::unordered_map<std::string, int> plain;
        // Counted by code and text, as the same message may come more than once.
        for (const Heard& h : messagesAtStart(prefix + "<" + std::string(name) + ">", line, configure))
            ++plain[std::to_string(h.code) + ' ' + h.text];
        // Rounded up, so a short last slice counts: 600 attributes give (600 + 255) / 256 = 3
        // slices, the last with 88.
        const size_t slices = (tag.attributes.size() + AttributesAtOnce - 1) / AttributesAtOnce;
        for (size_t s = 0; s < slices; ++s) {
            const size_t first = s * AttributesAtOnce, last = std::min(tag.attributes.size(), first + AttributesAtOnce);
            std::string document = prefix + "<" + std::string(name);
            for (size_t i = first; i < last; ++i) {
                const CrowdedTag::Attribute& a = tag.attributes[i];
                // An attribute that is not marked goes to libtidy with its slice; a marked one is
                // kept out of the document and reported here instead.
                if (!a.repeatedEarlier) {
                    if (s > 0)
                        document.append(" ").append(text.substr(a.begin, a.end - a.begin));
                    continue;
                }
                const std::string attribute = lowerAsciiCopy(text.substr(a.begin, a.nameEnd - a.begin));
                if ((attribute == "style" && joinStyles) || (attribute == "class" && joinClasses))
                    out.push_back({t, JOINING_ATTRIBUTE, TidyWarning,
                                   "<" + element + "> joining values of repeated attribute \"" + attribute + "\"",
                                   tidyrun::namedText(element, attribute)});
                else
                    out.push_back({t, REPEATED_ATTRIBUTE, TidyWarning,
                                   "<" + element + "> dropping value \"" + valueAsRead(text, a) +
                                       "\" for repeated attribute \"" + attribute + "\"",
                                   tidyrun::namedText(element, valueAsRead(text, a), attribute)});
            }
            if (s == 0)
                continue;  // the first slice is checked in the page itself
            document += ">";
            // A fresh copy for each slice, because every slice's document repeats the bare tag's
            // messages.
            std::unordered_map<std::string, int> unheard = plain;
            for (Heard& h : messagesAtStart(document, line, configure)) {
                auto it = unheard.find(std::to_string(h.code) + ' ' + h.text);
                // Each expected message is cancelled once: if the bare tag gives it once and the
                // slice twice, one is reported.
                if (it != unheard.end() && it->second > 0) {
                    --it->second;
                    continue;
                }
                out.push_back({t, h.code, h.level, std::move(h.text), std::move(h.named)});
            }
        }
    }
    return out;
}

// Carries line, offset and column from one tag to the next, so a long line with many crowded tags
// is walked once, not from its start for each. Relies on tags in page order and on lineStarts
// being sorted.
std::vector<std::pair<int, int>> crowdedTagPlaces(const Source& src, const std::vector<CrowdedTag>& tags)
{
    std::vector<std::pair<int, int>> out;
    out.reserve(tags.size());
    size_t lineIndex = 0, at = 0;
    int column = 1;
    for (const CrowdedTag& tag : tags) {
        // The first line start beyond the tag, less one, is the tag's line: with starts 0, 10 and
        // 25, offset 12 finds 25 and gives index 1.
        const auto next = std::upper_bound(src.lineStarts.begin() + lineIndex, src.lineStarts.end(), tag.open);
        const size_t index = next == src.lineStarts.begin() ? 0 : size_t(next - src.lineStarts.begin()) - 1;
        // A new line, or the first tag, starts counting afresh at the line's first byte; otherwise
        // the count goes on from the previous tag.
        if (index != lineIndex || at > tag.open || out.empty()) {
            lineIndex = index;
            at = index < src.lineStarts.size() ? src.lineStarts[index] : 0;
            column = 1;
        }
        for (; at < tag.open; ++at) {
            const auto b = static_cast<unsigned char>(src.utf8[at]);
            // A tab moves to the next stop: from column 3 to (2 / 8 + 1) * 8 + 1 = 9, and from 9
            // to 17. Continuation bytes below do not count, so a multi-byte character is one
            // column.
            if (b == '\t')
                column = ((column - 1) / 8 + 1) * 8 + 1;
            else if ((b & 0xC0) != 0x80)
                ++column;
        }
        out.emplace_back(int(lineIndex + 1), column);
    }
    return out;
}

}  // namespace qxe
