// The link run around the caret, the opening class of a link and the colour page's address.
#include "KyCaretLink.h"

#include "GlobalConfigClass.h"
#include "KyURL.h"
#include "KyWide.h"
#include "StrStore.h"

namespace KyCaretLink {

namespace {

// The scheme of a link ("http", "file"), or empty when the text starts with none.
std::u16string schemeOf(const std::u16string& link)
{
    if (link.empty() || !KyWide::isAsciiAlpha(link[0])) return {};
    for (size_t i = 1; i < link.size(); ++i) {
        const char16_t c = link[i];
        if (c == u':') return link.substr(0, i);
        if (!KyWide::isAsciiAlnum(c) && c != u'+' && c != u'-' && c != u'.') return {};
    }
    return {};
}

void dropFinal(std::u16string& run, char16_t c)
{
    if (!run.empty() && run.back() == c) run.pop_back();
}

bool isAttributeNameCharacter(char16_t c)
{
    return KyWide::isAsciiAlnum(c) || c == u'-' || c == u'_' || c == u':' || c == u'.';
}

bool startsAnAddress(const std::u16string& line, size_t at)
{
    const std::u16string rest = line.substr(at, 6);
    return rest.starts_with(u"//") || KyWide::startsWithNoCase(rest, u"http:") || KyWide::startsWithNoCase(rest, u"https:");
}

// The run of link characters around the column, without a "(" or an attribute's "name=" before an
// address; false for none.
bool runAround(const std::u16string& line, int64_t column, size_t& start, size_t& end)
{
    if (line.empty() || column < 0 || static_cast<size_t>(column) > line.size()) return false;
    start = static_cast<size_t>(column);
    end = start;
    while (start > 0 && isLinkCharacter(line[start - 1])) --start;
    while (end < line.size() && isLinkCharacter(line[end])) ++end;
    if (start == end) return false;
    // "(" and "=" are link characters, so the run of "(https://...", of a style sheet's
    // "url(https://...)" or of an unquoted attribute "href=https://..." begins before the address.
    size_t skip = start;
    while (skip < end && isAttributeNameCharacter(line[skip])) ++skip;
    skip = skip < end && (line[skip] == u'(' || line[skip] == u'=') ? skip + 1 - start : 0;
    if (skip && start + skip < end && startsAnAddress(line, start + skip)) start += skip;
    return true;
}

}  // namespace

bool isLinkCharacter(char16_t c)
{
    if (KyWide::isAsciiAlnum(c) || c == u'%' || c == u'#') return true;
    return c != u'\'' && KyURL::isURLcodepointAux(c);
}

std::u16string getLinkInLine(const std::u16string& line, int64_t column, unsigned int flags)
{
    size_t start = 0, end = 0;
    if (!runAround(line, column, start, end)) return {};
    std::u16string run = line.substr(start, end - start);
    const bool quoted = end < line.size() && (line[end] == u'"' || line[end] == u'\'');

    if (run.starts_with(u"//"))
        run.insert(0, u"https:");
    else if (!KyWide::startsWithNoCase(run, u"http:") && !KyWide::startsWithNoCase(run, u"https:"))
        return run;
    // Unquoted, an address may end a sentence or a remark in parentheses.
    if (!quoted) {
        dropFinal(run, u'.');
        dropFinal(run, u')');
    }
    if (!(flags & KeepReferences) && run.find(u'&') != std::u16string::npos) {
        StrStore decoded(run.c_str());
        decoded.replaceCharacterReferences(0);
        run.assign(decoded.c_str(), decoded.length);
    }
    return run;
}

bool isLinkAt(const std::u16string& line, int64_t column)
{
    size_t start = 0, end = 0;
    if (!runAround(line, column, start, end)) return false;
    const std::u16string run = line.substr(start, end - start);
    if (KyWide::startsWithNoCase(run, u"http:") || KyWide::startsWithNoCase(run, u"https:")) return true;
    // "//" alone is a path's start too, unless it is an attribute's value.
    return run.starts_with(u"//") && start > 0
           && (line[start - 1] == u'"' || line[start - 1] == u'\'' || line[start - 1] == u'=');
}

Target classify(const std::u16string& link)
{
    const std::u16string scheme = schemeOf(link);
    if (scheme.empty()) return Target::Local;
    for (const char16_t* web : {u"http", u"https", u"mailto"})
        if (scheme.size() == std::char_traits<char16_t>::length(web)
            && KyWide::nicmp(scheme.c_str(), web, scheme.size()) == 0)
            return Target::Web;
    if (scheme.size() == 4 && KyWide::nicmp(scheme.c_str(), u"file", 4) == 0) return Target::Local;
    return Target::Other;
}

std::u16string colorPageAddress(const std::u16string& pageTemplate, const std::u16string& color)
{
    std::u16string address = pageTemplate;
    if (address.empty()) address = std::u16string(GlobalConfigClass::MakerWebSite) + DefaultColorPage;
    const std::u16string value = color.starts_with(u'#') ? color.substr(1) : color;
    const std::u16string placeholder = ColorPlaceholder;
    for (size_t at = address.find(placeholder); at != std::u16string::npos;
         at = address.find(placeholder, at + value.size()))
        address.replace(at, placeholder.size(), value);
    return address;
}

}  // namespace KyCaretLink
