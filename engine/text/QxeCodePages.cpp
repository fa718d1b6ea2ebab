#include "QxeCodePages.h"

#include "QxeDeclaredEncoding.h"
#include "QxeText.h"

#include <algorithm>
#include <vector>

namespace qxe {

namespace {

bool isAsciiSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

// The end of the attribute value starting at `at` (after "="): its quotes, or the next space or ">".
void valueBounds(std::u16string_view t, size_t at, size_t limit, size_t& begin, size_t& end)
{
    while (at < limit && isAsciiSpace(t[at]))
        ++at;
    if (at < limit && (t[at] == u'"' || t[at] == u'\'')) {
        const char16_t q = t[at];
        begin = at + 1;
        end = begin;
        while (end < limit && t[end] != q)
            ++end;
        return;
    }
    begin = end = at;
    while (end < limit && !isAsciiSpace(t[end]) && t[end] != u'>' && t[end] != u';' && t[end] != u'"' &&
           t[end] != u'\'')
        ++end;
}

struct Edit {
    size_t begin, end;
};

}  // namespace

std::u16string codePageLabel(int32_t codePage)
{
    switch (codePage) {
    case CodePageUtf16LittleEndian: case CodePageUtf16BigEndian: return u"utf-16";
    case CodePageDefault: return u"windows-1252";
    default: break;
    }
    const EncodingInfo encoding = encodingOfCodePage(codePage);
    return encoding.name ? lowerAsciiCopy(fromAscii(encoding.name)) : std::u16string();
}

std::u16string withDeclaredEncoding(std::u16string_view text, std::u16string_view label)
{
    std::vector<Edit> edits;
    // An XML declaration first in the text.
    if (text.substr(0, 5) == u"<?xml") {
        const size_t close = text.find(u"?>");
        const size_t at = text.substr(0, close).find(u"encoding");
        if (close != std::u16string_view::npos && at != std::u16string_view::npos) {
            size_t eq = at + 8;
            while (eq < close && isAsciiSpace(text[eq]))
                ++eq;
            if (eq < close && text[eq] == u'=') {
                size_t b = 0, e = 0;
                valueBounds(text, eq + 1, close, b, e);
                edits.push_back({b, e});
            }
        }
    }
    // A style sheet's @charset rule.
    if (text.substr(0, 9) == u"@charset ") {
        const size_t open = text.find(u'"');
        const size_t close = open == std::u16string_view::npos ? open : text.find(u'"', open + 1);
        if (close != std::u16string_view::npos && text.substr(0, close).find(u'\n') == std::u16string_view::npos)
            edits.push_back({open + 1, close});
    }
    // The meta element the HTML standard's prescan takes as the page's declaration, and no other:
    // not one in a comment or a script's string. The prescan reads a page's first 1,024 bytes,
    // which hold at most as many characters: the UTF-8 of that many units holds them.
    const std::string head = toUtf8(text.substr(0, std::min(text.size(), PrescanWindow)));
    const DeclaredEncoding meta = findMetaDeclaration(head, head.size(), true);
    if (meta.from == DeclaredEncoding::From::MetaCharset || meta.from == DeclaredEncoding::From::HttpEquiv) {
        const size_t b = fromUtf8(std::string_view(head).substr(0, meta.labelOffset)).size();
        edits.push_back({b, b + fromUtf8(meta.label).size()});
    }
    if (edits.empty())
        return std::u16string(text);
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
    std::u16string out;
    size_t at = 0;
    for (const Edit& e : edits) {
        if (e.begin < at)
            continue;
        out.append(text.substr(at, e.begin - at));
        out.append(label);
        at = e.end;
    }
    out.append(text.substr(at));
    return out;
}

}  // namespace qxe
