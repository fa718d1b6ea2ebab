#include "QxeCssLinks.h"

#include "QxeText.h"

#include <cstdint>

#include "qxeapi.h"

namespace qxe {

namespace {

bool cssSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool identChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
           c == u'_' || c >= 0x80;
}

// A backslash escape at text[at] ("\\41 ", "\\)"): appends what it stands for; the position after it.
size_t unescape(std::u16string_view text, size_t at, std::u16string& out)
{
    ++at;  // the backslash
    if (at >= text.size())
        return at;
    if (hexDigit(text[at]) < 0) {
        if (text[at] != u'\n')
            out += text[at];
        return at + 1;
    }
    uint32_t code = 0;
    for (size_t digits = 0; at < text.size() && digits < 6 && hexDigit(text[at]) >= 0; ++digits)
        code = code * 16 + uint32_t(hexDigit(text[at++]));
    if (at < text.size() && cssSpace(text[at]))
        ++at;
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    if (code >= 0x10000) {
        code -= 0x10000;
        out += char16_t(0xD800 + (code >> 10));
        out += char16_t(0xDC00 + (code & 0x3FF));
    } else {
        out += char16_t(code);
    }
    return at;
}

// A quoted string from its opening quote: its value and the position after it.
size_t quoted(std::u16string_view text, size_t at, std::u16string& value)
{
    const char16_t quote = text[at++];
    while (at < text.size() && text[at] != quote && text[at] != u'\n') {
        if (text[at] == u'\\')
            at = unescape(text, at, value);
        else
            value += text[at++];
    }
    return at < text.size() && text[at] == quote ? at + 1 : at;
}

}  // namespace

std::vector<CssReference> cssReferences(std::u16string_view css)
{
    std::vector<CssReference> found;
    bool importNext = false;  // after "@import": the next string or url() is the sheet it names
    size_t importAt = 0;
    size_t i = 0;
    while (i < css.size()) {
        const char16_t c = css[i];
        if (c == u'/' && i + 1 < css.size() && css[i + 1] == u'*') {
            const size_t end = css.find(u"*/", i + 2);
            i = end == std::u16string_view::npos ? css.size() : end + 2;
        } else if (c == u'"' || c == u'\'') {
            std::u16string value;
            i = quoted(css, i, value);
            if (importNext && !value.empty() && !istartsWith(value, u"data:"))
                found.push_back({value, importAt, true});
            importNext = false;
        } else if (c == u'@' && istartsWith(css.substr(i + 1), u"import") &&
                   (i + 7 >= css.size() || !identChar(css[i + 7]))) {
            importNext = true;
            importAt = i;
            i += 7;
        } else if ((c == u'u' || c == u'U') && istartsWith(css.substr(i), u"url(") && (i == 0 || !identChar(css[i - 1]))) {
            const size_t start = i;
            i += 4;
            while (i < css.size() && cssSpace(css[i]))
                ++i;
            std::u16string value;
            if (i < css.size() && (css[i] == u'"' || css[i] == u'\'')) {
                i = quoted(css, i, value);
                while (i < css.size() && css[i] != u')')
                    ++i;
            } else {
                while (i < css.size() && css[i] != u')') {
                    if (css[i] == u'\\')
                        i = unescape(css, i, value);
                    else
                        value += css[i++];
                }
                while (!value.empty() && cssSpace(value.back()))
                    value.pop_back();
            }
            if (i < css.size())
                ++i;  // ")"
            if (!value.empty() && !istartsWith(value, u"data:"))
                found.push_back({value, importNext ? importAt : start, importNext});
            importNext = false;
        } else {
            if (importNext && !cssSpace(c))
                importNext = false;  // "@import" followed by neither a string nor url()
            ++i;
        }
    }
    return found;
}

std::vector<Variable> cssLinkVariables(std::u16string_view css)
{
    Variable links{u"links", false, {}, {}}, types{u"linkstypes", false, {}, {}}, lines{u"links_line", true, {}, {}},
        chars{u"links_char", true, {}, {}}, flags{u"links_flags", true, {}, {}},
        media{u"links_expmediatype", false, {}, {}};
    for (const CssReference& ref : cssReferences(css)) {
        links.texts.push_back(ref.url);
        types.texts.push_back(ref.import ? u"@import" : u"url()");
        lines.ints.push_back(lineAt(css, ref.offset, 1));
        // The character of its line the reference starts at (1-based).
        size_t lineStart = 0;
        if (ref.offset > 0)
            if (const size_t newline = css.rfind(u'\n', ref.offset - 1); newline != std::u16string_view::npos)
                lineStart = newline + 1;
        chars.ints.push_back(int64_t(ref.offset - lineStart) + 1);
        flags.ints.push_back(ref.import ? QXELinkStyleSheet : 0);
        media.texts.emplace_back();
    }
    std::vector<Variable> out;
    for (Variable* v : {&links, &types, &lines, &chars, &flags, &media})
        out.push_back(std::move(*v));
    return out;
}

int64_t lineAt(std::u16string_view text, size_t offset, int64_t firstLine)
{
    int64_t line = firstLine;
    for (size_t i = 0; i < offset && i < text.size(); ++i)
        if (text[i] == u'\n')
            ++line;
    return line;
}

}  // namespace qxe
