// Fragments and the ids of a page: a scan of start tags that skips comments, declarations and
// the raw text of script, style, textarea and title, and decodes character references in values.
#include "QxeAnchors.h"

#include "QxeText.h"

namespace qxe {
namespace {

// An attribute value with its character references decoded (numeric ones and the five of XML;
// others stay as written, as no id worth linking to holds them).
std::string decodeValue(std::string_view v)
{
    if (v.find('&') == std::string_view::npos)
        return std::string(v);
    static const std::pair<std::string_view, char> named[] = {
        {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '&') {
            out += v[i];
            continue;
        }
        const std::string_view rest = v.substr(i + 1);
        bool done = false;
        if (!rest.empty() && rest[0] == '#') {
            const bool hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
            size_t j = hex ? 2 : 1;
            uint32_t cp = 0;
            const size_t first = j;
            while (j < rest.size() && cp <= 0x10FFFF) {
                const int d = hex ? hexDigit(rest[j]) : (rest[j] >= '0' && rest[j] <= '9' ? rest[j] - '0' : -1);
                if (d < 0)
                    break;
                cp = cp * (hex ? 16 : 10) + uint32_t(d);
                ++j;
            }
            if (j > first) {
                // A code point that stands for no character reads as U+FFFD.
                appendUtf8(out, cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ? U'\uFFFD' : char32_t(cp));
                i += j + (j < rest.size() && rest[j] == ';' ? 1 : 0);
                done = true;
            }
        } else {
            for (const auto& [name, c] : named)
                if (rest.substr(0, name.size()) == name) {
                    out += c;
                    i += name.size();
                    done = true;
                    break;
                }
        }
        if (!done)
            out += '&';
    }
    return out;
}

// Where the raw text of an element ends: the start of "</name" (any case), or the end.
size_t rawTextEnd(std::string_view page, size_t from, std::string_view name)
{
    for (size_t at = page.find("</", from); at != std::string_view::npos; at = page.find("</", at + 2))
        if (iequals(page.substr(at + 2, name.size()), name))
            return at;
    return page.size();
}

}  // namespace

std::optional<std::string> fragmentToFind(std::u16string_view address)
{
    const size_t hash = address.find(u'#');
    if (hash == std::u16string_view::npos)
        return std::nullopt;
    const std::u16string_view fragment = address.substr(hash + 1);
    if (fragment.empty() || iequals(fragment, u"top") || fragment.substr(0, 3) == u":~:" || fragment[0] == u'!' ||
        fragment[0] == u'/')
        return std::nullopt;
    return percentDecoded(toUtf8(fragment));
}

namespace {

// Calls found(place) for each id, and each name of an "a" element, in page order, until it
// returns true.
template <typename Found>
void scanAnchors(std::string_view page, Found found)
{
    size_t i = 0;
    while ((i = page.find('<', i)) != std::string_view::npos) {
        if (page.compare(i, 4, "<!--") == 0) {
            const size_t end = page.find("-->", i + 2);
            if (end == std::string_view::npos)
                return;
            i = end + 3;
            continue;
        }
        if (i + 1 >= page.size() || !isAsciiAlpha(page[i + 1])) {
            // "</x>", "<!DOCTYPE>", "<?xml?>": nothing to look at; a lone "<" is text.
            if (i + 1 < page.size() && (page[i + 1] == '/' || page[i + 1] == '!' || page[i + 1] == '?')) {
                const size_t end = page.find('>', i + 1);
                if (end == std::string_view::npos)
                    return;
                i = end + 1;
            } else {
                ++i;
            }
            continue;
        }
        size_t j = i + 1;
        while (j < page.size() && !isHtmlSpace(page[j]) && page[j] != '/' && page[j] != '>')
            ++j;
        const std::string_view tag = page.substr(i + 1, j - i - 1);
        const bool anchor = iequals(tag, "a");
        // The attributes, up to the tag's end.
        while (j < page.size() && page[j] != '>') {
            if (isHtmlSpace(page[j]) || page[j] == '/') {
                ++j;
                continue;
            }
            const size_t nameStart = j;
            while (j < page.size() && !isHtmlSpace(page[j]) && page[j] != '=' && page[j] != '>' && page[j] != '/')
                ++j;
            const std::string_view name = page.substr(nameStart, j - nameStart);
            while (j < page.size() && isHtmlSpace(page[j]))
                ++j;
            if (j >= page.size() || page[j] != '=')
                continue;
            ++j;
            while (j < page.size() && isHtmlSpace(page[j]))
                ++j;
            std::string_view value;
            if (j < page.size() && (page[j] == '"' || page[j] == '\'')) {
                const size_t close = page.find(page[j], j + 1);
                if (close == std::string_view::npos)
                    return;
                value = page.substr(j + 1, close - j - 1);
                j = close + 1;
            } else {
                const size_t start = j;
                while (j < page.size() && !isHtmlSpace(page[j]) && page[j] != '>')
                    ++j;
                value = page.substr(start, j - start);
            }
            if ((iequals(name, "id") || (anchor && iequals(name, "name"))) && found(decodeValue(value)))
                return;
        }
        i = j;
        for (std::string_view raw : {"script", "style", "textarea", "title"})
            if (iequals(tag, raw)) {
                i = rawTextEnd(page, i, raw);
                break;
            }
    }
}

}  // namespace

std::unordered_set<std::string> pageAnchors(std::string_view page)
{
    std::unordered_set<std::string> places;
    scanAnchors(page, [&](std::string place) {
        places.insert(std::move(place));
        return false;
    });
    return places;
}

bool isHtmlType(std::string_view mediaType)
{
    const std::string type = lowerAsciiCopy(mediaType.substr(0, mediaType.find(';')));
    size_t start = 0, end = type.size();
    while (start < end && isHtmlSpace(type[start]))
        ++start;
    while (end > start && isHtmlSpace(type[end - 1]))
        --end;
    const std::string_view t = std::string_view(type).substr(start, end - start);
    return t == "text/html" || t == "application/xhtml+xml";
}

}  // namespace qxe
