// Tools that work on the markup as written (case of tags, stripping, quoting, mapping links), the
// start- and end-tag counts, and the spelling check of a document's text.
#include "QxeMarkup.h"
#include "QxeGlobals.h"
#include "QxeLinks.h"

#include "QxeNameLists.h"
#include "QxeText.h"

#include <algorithm>

namespace qxe {

namespace {

struct Attribute {
    size_t nameBegin = 0, nameEnd = 0;
    bool hasValue = false;
    size_t valueBegin = 0, valueEnd = 0;
    char16_t quote = 0;
};

struct Token {
    enum Kind { Text, StartTag, EndTag, Comment, Other, RawText } kind = Text;
    size_t begin = 0, end = 0;
    size_t nameBegin = 0, nameEnd = 0;
    std::vector<Attribute> attrs;
};

bool isNameChar(char16_t c)
{
    return isAsciiAlpha(c) || isAsciiDigit(c) || c == u'-' || c == u':' || c == u'_' || c == u'.';
}

size_t findFrom(std::u16string_view t, std::u16string_view what, size_t from)
{
    const size_t p = t.find(what, from);
    return p == std::u16string_view::npos ? t.size() : p;
}

size_t findCloseRaw(std::u16string_view t, size_t from, std::u16string_view name)
{
    for (size_t p = t.find(u"</", from); p != std::u16string_view::npos; p = t.find(u"</", p + 2)) {
        if (iequals(t.substr(p + 2, name.size()), name) &&
            (p + 2 + name.size() >= t.size() || !isNameChar(t[p + 2 + name.size()])))
            return p;
    }
    return t.size();
}

bool isIdentifierChar(char16_t c)
{
    return isAsciiAlpha(c) || isAsciiDigit(c) || c == u'_' || c >= 0x80;
}

// The end of a PHP block that starts at `i` ("<?php", "<?=", "<?"), read as PHP reads it: a "?>"
// inside a string, a heredoc or a block comment ends nothing; one inside a line comment ends the
// block, as in PHP. The text's end when the block does not end.
size_t endOfPhp(std::u16string_view t, size_t i)
{
    const size_t n = t.size();
    size_t k = i + 2;
    while (k < n) {
        const char16_t c = t[k];
        if (c == u'?' && k + 1 < n && t[k + 1] == u'>') return k + 2;
        if (c == u'\'' || c == u'"' || c == u'`') {
            for (++k; k < n && t[k] != c; ++k)
                if (t[k] == u'\\') ++k;
            k = std::min(n, k + 1);
        } else if (c == u'/' && k + 1 < n && t[k + 1] == u'*') {
            const size_t close = t.find(u"*/", k + 2);
            k = close == std::u16string_view::npos ? n : close + 2;
        } else if ((c == u'/' && k + 1 < n && t[k + 1] == u'/') || (c == u'#' && !(k + 1 < n && t[k + 1] == u'['))) {
            while (k < n && t[k] != u'\n' && t[k] != u'\r' && !(t[k] == u'?' && k + 1 < n && t[k + 1] == u'>'))
                ++k;
        } else if (t.substr(k, 3) == u"<<<") {
            // A heredoc or nowdoc: up to the line that starts with its identifier.
            size_t a = k + 3;
            while (a < n && (t[a] == u' ' || t[a] == u'\t'))
                ++a;
            if (a < n && (t[a] == u'\'' || t[a] == u'"')) ++a;
            size_t b = a;
            while (b < n && isIdentifierChar(t[b]))
                ++b;
            const std::u16string_view id = t.substr(a, b - a);
            k = b;
            if (id.empty()) continue;
            for (size_t line = t.find(u'\n', b);; line = t.find(u'\n', line + 1)) {
                if (line == std::u16string_view::npos) {
                    k = n;
                    break;
                }
                size_t start = line + 1;
                while (start < n && (t[start] == u' ' || t[start] == u'\t'))
                    ++start;
                if (t.substr(start, id.size()) == id
                    && (start + id.size() >= n || !isIdentifierChar(t[start + id.size()]))) {
                    k = start + id.size();
                    break;
                }
            }
        } else {
            ++k;
        }
    }
    return n;
}

// The end of server code or a processing instruction starting at `i` with "<?" or "<%": PHP as
// PHP reads it, an XML processing instruction and ASP or JSP code up to their first "?>" or "%>"
// (their languages end the block there whatever it is inside); the text's end when unended.
size_t endOfServerCode(std::u16string_view t, size_t i)
{
    const std::u16string_view close = t[i + 1] == u'%' ? u"%>" : u"?>";
    const bool php = t[i + 1] == u'?' && !iequals(t.substr(i + 2, 3), u"xml");
    if (php) return endOfPhp(t, i);
    const size_t at = t.find(close, i + 2);
    return at == std::u16string_view::npos ? t.size() : at + 2;
}

bool startsServerCode(std::u16string_view t, size_t i)
{
    return i + 1 < t.size() && t[i] == u'<' && (t[i + 1] == u'?' || t[i + 1] == u'%');
}

// Template syntax inside a tag ({{ ... }}, {% ... %}, {# ... #}): its end, or `i` when none starts.
size_t endOfTemplate(std::u16string_view t, size_t i)
{
    if (i + 1 >= t.size() || t[i] != u'{' || (t[i + 1] != u'{' && t[i + 1] != u'%' && t[i + 1] != u'#')) return i;
    const char16_t close[3] = {t[i + 1] == u'{' ? u'}' : t[i + 1], u'}', 0};
    const size_t at = t.find(close, i + 2);
    return at == std::u16string_view::npos ? t.size() : at + 2;
}

// The end of server code or template syntax starting at `i` inside a tag; `i` when none starts,
// or when it does not end: inside a tag an unended block would take the rest of the page.
size_t endOfEmbedded(std::u16string_view t, size_t i)
{
    const size_t end = startsServerCode(t, i) ? endOfServerCode(t, i) : endOfTemplate(t, i);
    if (end == i || end < t.size()) return end;
    const std::u16string_view last = t.substr(end - 2);
    const bool ended =
        end - i >= 4 && (last == u"?>" || last == u"%>" || last == u"}}" || last == u"%}" || last == u"#}");
    return ended ? end : i;
}

// Elements whose contents are text up to their end tag: raw text (script, style ...) and
// escapable raw text (textarea, title), which the page shows as written.
bool isRawTextElement(std::u16string_view name)
{
    for (const char16_t* e : {u"script", u"style", u"textarea", u"title", u"xmp", u"iframe", u"noembed",
                              u"noframes", u"plaintext"})
        if (iequals(name, e))
            return true;
    return false;
}

// Contents the Remove Tags tool drops with the markup: code and style, not text.
bool isCodeElement(std::u16string_view name)
{
    return iequals(name, u"script") || iequals(name, u"style");
}

// An attribute's value from `v` (just after the '='); where the tag goes on after it. Server code
// and template syntax inside a value belong to it whole.
size_t scanAttributeValue(std::u16string_view t, size_t v, Attribute& a)
{
    const size_t n = t.size();
    a.hasValue = true;
    if (v < n && (t[v] == u'"' || t[v] == u'\'')) {
        a.quote = t[v];
        a.valueBegin = v + 1;
        size_t close = v + 1;
        while (close < n && t[close] != a.quote) {
            const size_t embedded = endOfEmbedded(t, close);
            close = embedded != close ? embedded : close + 1;
        }
        a.valueEnd = std::min(close, n);
        return std::min(n, a.valueEnd + 1);
    }
    a.valueBegin = v;
    while (v < n && !isHtmlSpace(t[v]) && t[v] != u'>') {
        const size_t embedded = endOfEmbedded(t, v);
        v = embedded != v ? embedded : v + 1;
    }
    a.valueEnd = std::min(v, n);
    return a.valueEnd;
}

// An attribute from `k`, its name and any value; where the tag goes on after it.
size_t scanAttribute(std::u16string_view t, size_t k, Attribute& a)
{
    const size_t n = t.size();
    a.nameBegin = k;
    while (k < n && !isHtmlSpace(t[k]) && t[k] != u'/' && t[k] != u'>' && (t[k] != u'=' || k == a.nameBegin)
           && (k == a.nameBegin || endOfEmbedded(t, k) == k))
        ++k;
    a.nameEnd = k;
    size_t v = k;
    while (v < n && isHtmlSpace(t[v]))
        ++v;
    if (v < n && t[v] == u'=') {
        ++v;
        while (v < n && isHtmlSpace(t[v]))
            ++v;
        return scanAttributeValue(t, v, a);
    }
    return k;
}

// The name of a tag from `k`; where it ends.
size_t scanTagName(std::u16string_view t, size_t k, Token& tok)
{
    tok.nameBegin = k;
    while (k < t.size() && isNameChar(t[k]))
        ++k;
    tok.nameEnd = k;
    return k;
}

// A start tag's name and attributes, up to its '>' or the end of the text.
void scanStartTag(std::u16string_view t, size_t i, Token& tok)
{
    const size_t n = t.size();
    tok.kind = Token::StartTag;
    size_t k = scanTagName(t, i + 1, tok);
    for (;;) {
        while (k < n && (isHtmlSpace(t[k]) || t[k] == u'/'))
            ++k;
        if (k >= n) {
            tok.end = n;
            return;
        }
        if (t[k] == u'>') {
            tok.end = k + 1;
            return;
        }
        // Server code or template syntax where an attribute would stand: no attribute.
        if (const size_t embedded = endOfEmbedded(t, k); embedded != k) {
            k = embedded;
            continue;
        }
        Attribute a;
        k = scanAttribute(t, k, a);
        tok.attrs.push_back(a);
    }
}

// The markup that starts with the '<' at `i`; false when none does (the '<' is text).
bool scanMarkupAt(std::u16string_view t, size_t i, Token& tok)
{
    const size_t n = t.size();
    const char16_t c = t[i + 1];
    tok.begin = i;
    auto through = [&](std::u16string_view close, size_t from) {
        const size_t at = t.find(close, from);
        return at == std::u16string_view::npos ? n : at + close.size();
    };
    if (t.substr(i, 4) == u"<!--") {
        tok.kind = Token::Comment;
        tok.end = through(u"-->", i + 4);
    } else if (t.substr(i, 9) == u"<![CDATA[") {
        tok.kind = Token::Other;
        tok.end = through(u"]]>", i + 9);
    } else if (c == u'?' || c == u'%') {
        // A processing instruction or server code (PHP, ASP, JSP): whole, whatever it holds.
        tok.kind = Token::Other;
        tok.end = endOfServerCode(t, i);
    } else if (c == u'!') {
        tok.kind = Token::Other;
        tok.end = std::min(n, findFrom(t, u">", i + 2) + 1);
    } else if (c == u'/' && i + 2 < n && isAsciiAlpha(t[i + 2])) {
        tok.kind = Token::EndTag;
        const size_t k = scanTagName(t, i + 2, tok);
        tok.end = std::min(n, findFrom(t, u">", k) + 1);
    } else if (isAsciiAlpha(c)) {
        scanStartTag(t, i, tok);
    } else {
        return false;
    }
    return true;
}

// Where the text after a start tag goes on: past the raw text of script, style, textarea and their
// kin (given to `onToken`), or at once.
template <class F>
size_t skipRawText(std::u16string_view t, const Token& tok, F& onToken)
{
    const size_t i = tok.end;
    const std::u16string_view name = t.substr(tok.nameBegin, tok.nameEnd - tok.nameBegin);
    if (!isRawTextElement(name) || (tok.end >= 2 && t[tok.end - 2] == u'/'))
        return i;
    const size_t close = iequals(name, u"plaintext") ? t.size() : findCloseRaw(t, i, name);
    if (close > i) {
        Token raw;
        raw.kind = Token::RawText;
        raw.begin = i;
        raw.end = close;
        raw.nameBegin = tok.nameBegin;
        raw.nameEnd = tok.nameEnd;
        onToken(raw);
    }
    return close;
}

// Calls `onToken` for every piece of the text in order; the pieces cover the whole text.
template <class F>
void scanMarkup(std::u16string_view t, F&& onToken)
{
    const size_t n = t.size();
    size_t i = 0, textStart = 0;
    auto flushText = [&](size_t upTo) {
        if (upTo > textStart) {
            Token tok;
            tok.kind = Token::Text;
            tok.begin = textStart;
            tok.end = upTo;
            onToken(tok);
        }
    };
    while (i < n) {
        // Template syntax in text ({{ "<b>" }}, {# <p> #}) is text whatever it holds.
        if (t[i] == u'{') {
            const size_t end = endOfEmbedded(t, i);
            i = end != i ? end : i + 1;
            continue;
        }
        Token tok;
        if (t[i] != u'<' || i + 1 >= n || !scanMarkupAt(t, i, tok)) {
            ++i;  // a '<' that starts no markup is text
            continue;
        }
        flushText(i);
        onToken(tok);
        i = textStart = tok.end;
        if (tok.kind == Token::StartTag)
            i = textStart = skipRawText(t, tok, onToken);
    }
    flushText(n);
}

bool isLinkAttribute(std::u16string_view name)
{
    for (const char16_t* a : {u"href", u"src", u"action", u"poster", u"data", u"background", u"cite"})
        if (iequals(name, a))
            return true;
    return false;
}

struct Edit {
    size_t begin, end;
    std::u16string text;
};

// Attribute names of a template framework's syntax ([prop], (event), *directive, #ref, @event,
// :prop, v-if, on:click): its compiler reads them as written.
bool isFrameworkAttribute(std::u16string_view name)
{
    if (name.empty()) return false;
    if (std::u16string_view(u"[(*#@:").find(name[0]) != std::u16string_view::npos) return true;
    if (name.size() > 2 && lowerAscii(name[0]) == u'v' && name[1] == u'-') return true;
    if (name.find_first_of(u"[]()") != std::u16string_view::npos) return true;
    // A prefix other than XML's own (xml:lang, xlink:href, xmlns:svg) is a directive's.
    const size_t colon = name.find(u':');
    if (colon == std::u16string_view::npos) return false;
    const std::u16string_view prefix = name.substr(0, colon);
    return !iequals(prefix, u"xml") && !iequals(prefix, u"xlink") && !iequals(prefix, u"xmlns");
}

// HTML's names that are no longer in the language (the standard's obsolete elements, and older
// browsers' and drafts' names it does not list), and the foreign roots, which old pages still
// write in capitals.
bool isFormerHtmlElement(std::u16string_view name)
{
    std::string lower;
    for (char16_t c : name)
        lower += c < 0x80 ? char(c >= u'A' && c <= u'Z' ? c + 32 : c) : '?';
    if (names::anElement(lower))
        return true;
    for (const char16_t* e : {u"image", u"ilayer", u"layer", u"nolayer", u"svg", u"math"})
        if (iequals(name, e))
            return true;
    return false;
}

// An element name in capitals that is none of HTML's: a component's (MyComponent), which its
// framework finds by that very case.
bool isComponentName(std::u16string_view name)
{
    const bool capitals = std::any_of(name.begin(), name.end(), [](char16_t c) { return c >= u'A' && c <= u'Z'; });
    return capitals && !isKnownElement(name) && !isFormerHtmlElement(name);
}

std::u16string applyEdits(std::u16string_view text, const std::vector<Edit>& edits)
{
    std::u16string out;
    out.reserve(text.size() + edits.size() * 2);
    size_t at = 0;
    for (const Edit& e : edits) {
        out.append(text.substr(at, e.begin - at));
        out += e.text;
        at = e.end;
    }
    out.append(text.substr(at));
    return out;
}

bool isWordChar(char16_t c)
{
    if (isAsciiAlpha(c))
        return true;
    return c >= 0xC0 && c != 0xD7 && c != 0xF7 && !(c >= 0x2000 && c <= 0x2BFF) && !(c >= 0x3000 && c <= 0x303F) &&
           !(c >= 0xD800 && c <= 0xDFFF) && !(c >= 0xFE30 && c <= 0xFE4F) && !(c >= 0xFF00 && c <= 0xFF0F);
}

// The tools that edit tags (case, quotes, links made absolute), one tag at a time.
struct TagEditor {
    int32_t tool;
    std::u16string_view text;
    std::u16string_view base;
    int64_t& changedValues;
    std::vector<Edit> edits;
    // Inside svg or math the names are the foreign vocabulary's (viewBox, linearGradient): their
    // case is kept.
    std::u16string foreign;
    size_t foreignDepth = 0;

    // Whether the tag stands inside svg or math (their own end tag is the HTML element's).
    bool followForeign(const Token& tok, std::u16string_view name)
    {
        const bool selfClosed = tok.end >= 2 && text[tok.end - 2] == u'/';
        const bool inForeign = !foreign.empty();
        if (inForeign && iequals(name, foreign)) {
            if (tok.kind == Token::StartTag && !selfClosed)
                ++foreignDepth;
            else if (tok.kind == Token::EndTag && --foreignDepth == 0) {
                foreign.clear();
                return false;
            }
        } else if (!inForeign && tok.kind == Token::StartTag && !selfClosed &&
                   (iequals(name, u"svg") || iequals(name, u"math"))) {
            foreign = lowerAsciiCopy(name);
            foreignDepth = 1;
        }
        return inForeign;
    }

    void recase(size_t b, size_t e)
    {
        std::u16string s(text.substr(b, e - b));
        for (auto& c : s)
            c = tool == QXEJobTypeLowercase ? lowerAscii(c) : upperAscii(c);
        if (s != text.substr(b, e - b))
            edits.push_back(Edit{b, e, std::move(s)});
    }

    // A prefixed name (jsp:useBean, c:forEach) belongs to a tag library or another vocabulary
    // whose names are case-sensitive, as a component's does: its tag stays as written.
    void recaseTag(const Token& tok, std::u16string_view name, bool inForeign)
    {
        if (inForeign || name.find(u':') != std::u16string_view::npos || isComponentName(name)) return;
        recase(tok.nameBegin, tok.nameEnd);
        // The svg and math elements' own attributes are foreign names too.
        if (foreign.empty() && !iequals(name, u"svg") && !iequals(name, u"math"))
            for (const Attribute& a : tok.attrs) {
                const std::u16string_view attribute = text.substr(a.nameBegin, a.nameEnd - a.nameBegin);
                if (attribute.find(u':') == std::u16string_view::npos && !isFrameworkAttribute(attribute))
                    recase(a.nameBegin, a.nameEnd);
            }
    }

    // A link attribute's relative address made absolute against the base.
    void mapLink(const Attribute& a, std::u16string_view value)
    {
        const std::u16string_view v = trim(value);
        if (v.empty() || v[0] == u'#' || hasScheme(v))
            return;
        const std::u16string abs = resolveUrl(base, v);
        if (abs.empty())
            return;
        if (a.quote == 0)
            edits.push_back(Edit{a.valueBegin, a.valueEnd, u"\"" + abs + u"\""});
        else
            edits.push_back(Edit{a.valueBegin, a.valueEnd, abs});
        ++changedValues;
    }

    void editValues(const Token& tok)
    {
        for (const Attribute& a : tok.attrs) {
            if (!a.hasValue)
                continue;
            const std::u16string_view value = text.substr(a.valueBegin, a.valueEnd - a.valueBegin);
            if (tool == QXEJobTypeQuote && a.quote == 0) {
                const char16_t q = value.find(u'"') == std::u16string_view::npos ? u'"' : u'\'';
                edits.push_back(Edit{a.valueBegin, a.valueEnd, q + std::u16string(value) + q});
                ++changedValues;
            } else if (tool == QXEJobTypeMapLinks &&
                       isLinkAttribute(text.substr(a.nameBegin, a.nameEnd - a.nameBegin))) {
                mapLink(a, value);
            }
        }
    }

    void operator()(const Token& tok)
    {
        if (tok.kind != Token::StartTag && tok.kind != Token::EndTag)
            return;
        const std::u16string_view name = text.substr(tok.nameBegin, tok.nameEnd - tok.nameBegin);
        const bool inForeign = followForeign(tok, name);
        if (tool == QXEJobTypeLowercase || tool == QXEJobTypeUppercase)
            recaseTag(tok, name, inForeign);
        else
            editValues(tok);
    }
};

// The Remove Tags tool: the text the page shows, without code and style.
std::u16string stripMarkup(std::u16string_view text)
{
    std::u16string stripped;
    scanMarkup(text, [&](const Token& tok) {
        const bool shownText =
            tok.kind == Token::RawText && !isCodeElement(text.substr(tok.nameBegin, tok.nameEnd - tok.nameBegin));
        if (tok.kind == Token::Text || shownText)
            stripped.append(text.substr(tok.begin, tok.end - tok.begin));
    });
    return stripped;
}

}  // namespace

std::u16string markupTool(int32_t tool, std::u16string_view text, std::u16string_view base, int64_t& changedValues)
{
    changedValues = 0;
    if (tool == QXEJobTypeStrip)
        return stripMarkup(text);
    TagEditor editor{tool, text, base, changedValues, {}, {}, 0};
    scanMarkup(text, [&](const Token& tok) { editor(tok); });
    return applyEdits(text, editor.edits);
}

std::u16string frameworkSyntaxIn(std::u16string_view text)
{
    std::u16string found;
    scanMarkup(text, [&](const Token& tok) {
        if (!found.empty() || (tok.kind != Token::StartTag && tok.kind != Token::EndTag)) return;
        const std::u16string_view name = text.substr(tok.nameBegin, tok.nameEnd - tok.nameBegin);
        // A tag library's prefixed names (c:forEach) are left alone, and its pages are HTML to the browser.
        if (name.find(u':') == std::u16string_view::npos && isComponentName(name)) {
            found = u"<" + std::u16string(name) + u">";
            return;
        }
        for (const Attribute& a : tok.attrs)
            if (const std::u16string_view attribute = text.substr(a.nameBegin, a.nameEnd - a.nameBegin);
                isFrameworkAttribute(attribute)) {
                found = attribute;
                return;
            }
    });
    return found;
}

std::vector<TagCount> countTags(std::string_view sourceUtf8, const std::unordered_map<std::string, int64_t>& uses)
{
    std::map<std::u16string, TagCount> counts;
    for (const auto& [name, n] : uses) {
        const std::u16string wname = fromUtf8(name);
        counts[wname].name = wname;
        counts[wname].uses = n;
    }
    const std::u16string text = fromUtf8(sourceUtf8);
    scanMarkup(text, [&](const Token& tok) {
        if (tok.kind != Token::StartTag && tok.kind != Token::EndTag)
            return;
        const std::u16string name = lowerAsciiCopy(std::u16string_view(text).substr(tok.nameBegin, tok.nameEnd - tok.nameBegin));
        TagCount& c = counts[name];
        c.name = name;
        ++(tok.kind == Token::StartTag ? c.start : c.end);
    });
    std::vector<TagCount> out;
    out.reserve(counts.size());
    for (auto& [name, c] : counts)
        out.push_back(std::move(c));
    return out;
}

void spellCheck(const Source& src, Result& r)
{
    const QXESpellCheckCallbackW check = globals().spell.load();
    if (!check) {
        Message m;
        m.type = QXETypeMessage;
        m.text = u"Spelling cannot be checked: no spell checker is connected to the validator engine.";
        r.messages.push_back(std::move(m));
        return;
    }
    for (size_t li = 0; li < src.lines.size(); ++li) {
        // Words are looked for line by line; markup spanning lines is rare enough in text.
        const std::u16string& line = src.lines[li];
        scanMarkup(line, [&](const Token& tok) {
            const bool shownText = tok.kind == Token::RawText &&
                                   !isCodeElement(std::u16string_view(line).substr(tok.nameBegin, tok.nameEnd - tok.nameBegin));
            if (tok.kind != Token::Text && !shownText)
                return;
            size_t i = tok.begin;
            while (i < tok.end) {
                if (line[i] == u'&') {  // a character reference is no word
                    const size_t semi = line.find(u';', i);
                    i = (semi == std::u16string::npos || semi >= tok.end) ? i + 1 : semi + 1;
                    continue;
                }
                if (!isWordChar(line[i])) {
                    ++i;
                    continue;
                }
                const size_t start = i;
                while (i < tok.end && (isWordChar(line[i]) ||
                                       (line[i] == u'\'' && i + 1 < tok.end && isWordChar(line[i + 1]))))
                    ++i;
                const std::u16string word = line.substr(start, i - start);
                ++r.spellWords;
                if (check(word.c_str(), QXESpellCheckWord) == 0) {
                    ++r.spellMisses;
                    Message m;
                    m.type = QXETypeWarning;
                    m.line = int64_t(li + 1);
                    m.character = int32_t(start + 1);
                    m.span = int32_t(word.size());
                    m.text = u"The word \"" + word + u"\" may be misspelled.";
                    r.messages.push_back(std::move(m));
                }
            }
        });
    }
}

}  // namespace qxe
