// Tools that work on the markup as written (case of tags, stripping, quoting, mapping links), the
// start- and end-tag counts, and the spelling check of a document's text.
#include "QxeEngine.h"

#include "QxeText.h"

#include <algorithm>

namespace qxe {

namespace {

// Offsets into the scanned text, with the end one past the last character. The value range leaves
// out the quotes; quote is 0 for an unquoted value. hasValue tells "a=" from a bare "a", as both
// have an empty range.
struct Attribute {
    size_t nameBegin = 0, nameEnd = 0;
    bool hasValue = false;
    size_t valueBegin = 0, valueEnd = 0;
    char16_t quote = 0;
};

// Like Attribute, holds offsets only and is useful just as long as the scanned text is at hand.
// The name range is set for tags and for RawText, and attrs for start tags.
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

// Gives the text's size when nothing is found, so callers that add the length of the match have to
// cap the sum.
size_t findFrom(std::u16string_view t, std::u16string_view what, size_t from)
{
    const size_t p = t.find(what, from);
    return p == std::u16string_view::npos ? t.size() : p;
}

// Finds the end tag of a raw text element. The name must not run on, so "</scripts>" does not
// close a script. Without an end tag the contents reach to the end of the text.
size_t findCloseRaw(std::u16string_view t, size_t from, std::u16string_view name)
{
    for (size_t p = t.find(u"</", from); p != std::u16string_view::npos; p = t.find(u"</", p + 2)) {
        if (iequals(t.substr(p + 2, name.size()), name) &&
            (p + 2 + name.size() >= t.size() || !isNameChar(t[p + 2 + name.size()])))
            return p;
    }
    return t.size();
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

// Calls `onToken` for every piece of the text in order; the pieces cover the whole text.
template <class F>
void scanMarkup(std::u16string_view t, F&& onToken)
{
    // One pass from left to right. Text is not reported as it is met: textStart marks where the
    // pending run began, and flushText hands it over once the next markup is certain. That keeps
    // the tokens in order and without gaps.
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
        // A '<' as the very last character cannot start markup and stays in the text run.
        if (t[i] != u'<' || i + 1 >= n) {
            ++i;
            continue;
        }
        const char16_t c = t[i + 1];
        Token tok;
        tok.begin = i;
        // Gives the position after the closing mark, or the end of the text if the mark is
        // missing, so an unclosed construct takes all the rest.
        auto through = [&](std::u16string_view close, size_t from) {
            const size_t at = t.find(close, from);
            return at == std::u16string_view::npos ? n : at + close.size();
        };
        // Comments and CDATA must be tried before the general "<!" case below, which would end
        // them at the first '>' inside.
        if (t.substr(i, 4) == u"<!--") {
            tok.kind = Token::Comment;
            tok.end = through(u"-->", i + 4);
        } else if (t.substr(i, 9) == u"<![CDATA[") {
            tok.kind = Token::Other;
            tok.end = through(u"]]>", i + 9);
        } else if (c == u'?') {
            // A processing instruction or server code (PHP): whole, whatever it holds.
            tok.kind = Token::Other;
            tok.end = through(u"?>", i + 2);
        } else if (c == u'%') {
            tok.kind = Token::Other;
            tok.end = through(u"%>", i + 2);
        } else if (c == u'!') {
            tok.kind = Token::Other;
            tok.end = std::min(n, findFrom(t, u">", i + 2) + 1);
        } else if (c == u'/' && i + 2 < n && isAsciiAlpha(t[i + 2])) {
            // A letter has to follow "</"; otherwise, as in "</3", the '<' is plain text.
            tok.kind = Token::EndTag;
            tok.nameBegin = i + 2;
            size_t k = tok.nameBegin;
            while (k < n && isNameChar(t[k]))
                ++k;
            tok.nameEnd = k;
            tok.end = std::min(n, findFrom(t, u">", k) + 1);
        } else if (isAsciiAlpha(c)) {
            tok.kind = Token::StartTag;
            tok.nameBegin = i + 1;
            size_t k = tok.nameBegin;
            while (k < n && isNameChar(t[k]))
                ++k;
            tok.nameEnd = k;
            for (;;) {
                // A slash between attributes is skipped like a space, so the one in "<br />" does
                // not become an attribute name.
                while (k < n && (isHtmlSpace(t[k]) || t[k] == u'/'))
                    ++k;
                if (k >= n) {
                    tok.end = n;
                    break;
                }
                if (t[k] == u'>') {
                    tok.end = k + 1;
                    break;
                }
                Attribute a;
                a.nameBegin = k;
                // An '=' is taken into the name only as its first character. Since spaces, '/' and
                // '>' were dealt with above, each attribute uses up at least one character, and
                // the loop cannot stall on input like "<a =x>".
                while (k < n && !isHtmlSpace(t[k]) && t[k] != u'/' && t[k] != u'>' && (t[k] != u'=' || k == a.nameBegin))
                    ++k;
                a.nameEnd = k;
                // Looks ahead with a second index, as spaces may stand before the '='. If none
                // follows, k stays at the end of the name and the spaces are skipped in the next
                // round.
                size_t v = k;
                while (v < n && isHtmlSpace(t[v]))
                    ++v;
                if (v < n && t[v] == u'=') {
                    ++v;
                    while (v < n && isHtmlSpace(t[v]))
                        ++v;
                    a.hasValue = true;
                    if (v < n && (t[v] == u'"' || t[v] == u'\'')) {
                        a.quote = t[v];
                        a.valueBegin = v + 1;
                        // A '>' inside quotes does not end the tag. If the closing quote is
                        // missing, the value and with it the tag run to the end of the text.
                        const size_t close = t.find(a.quote, v + 1);
                        a.valueEnd = close == std::u16string_view::npos ? n : close;
                        k = std::min(n, a.valueEnd + 1);
                    } else {
                        a.valueBegin = v;
                        // A slash belongs to an unquoted value, or href=a/b would be cut at "a".
                        while (v < n && !isHtmlSpace(t[v]) && t[v] != u'>')
                            ++v;
                        a.valueEnd = v;
                        k = v;
                    }
                }
                tok.attrs.push_back(a);
            }
        } else {
            ++i;  // a '<' that starts no markup is text
            continue;
        }
        // The pending text goes out before the tag, or callers that build output in order, such as
        // the strip tool, would get the pieces swapped.
        flushText(i);
        onToken(tok);
        i = tok.end;
        textStart = i;
        if (tok.kind == Token::StartTag) {
            const std::u16string_view name = t.substr(tok.nameBegin, tok.nameEnd - tok.nameBegin);
            // A tag ending in "/>" is taken to have no contents, so the markup after it is still
            // scanned.
            if (isRawTextElement(name) && !(tok.end >= 2 && t[tok.end - 2] == u'/')) {
                // Nothing closes plaintext, so it takes the rest of the text.
                const size_t close = iequals(name, u"plaintext") ? n : findCloseRaw(t, i, name);
                if (close > i) {
                    Token raw;
                    raw.kind = Token::RawText;
                    raw.begin = i;
                    raw.end = close;
                    // The name is that of the start tag before it, which lets callers tell a
                    // script from a textarea.
                    raw.nameBegin = tok.nameBegin;
                    raw.nameEnd = tok.nameEnd;
                    onToken(raw);
                }
                // Scanning goes on at the "</" itself, so the end tag is reported as a token of
                // its own.
                i = textStart = close;
            }
        }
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

// Replaces the range from begin up to, not including, end; an empty range inserts.
struct Edit {
    size_t begin, end;
    std::u16string text;
};

// The edits must be in ascending order and must not overlap, since the text between them is copied
// in one forward pass. markupTool meets this by adding them as the scan goes: the tag name first,
// then the attributes from left to right.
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

// Letters only; digits are not included, so they split words. From U+00C0 up everything counts
// except the multiplication and division signs, blocks of punctuation and symbols, and surrogates.
// Characters outside the basic plane thus end a word.
bool isWordChar(char16_t c)
{
    if (isAsciiAlpha(c))
        return true;
    return c >= 0xC0 && c != 0xD7 && c != 0xF7 && !(c >= 0x2000 && c <= 0x2BFF) && !(c >= 0x3000 && c <= 0x303F) &&
           !(c >= 0xD800 && c <= 0xDFFF) && !(c >= 0xFE30 && c <= 0xFE4F) && !(c >= 0xFF00 && c <= 0xFF0F);
}

}  // namespace

// Runs one tool over the text and returns the new text; what the tool does not touch is copied
// unchanged. changedValues counts attribute values that were quoted or mapped and stays 0 for the
// strip and case tools. The base is used for mapping links only.
std::u16string markupTool(int32_t tool, std::u16string_view text, std::u16string_view base, int64_t& changedValues)
{
    std::vector<Edit> edits;
    std::u16string stripped;
    changedValues = 0;
    // Inside svg or math the names are the foreign vocabulary's (viewBox, linearGradient): their
    // case is kept.
    std::u16string foreign;
    size_t foreignDepth = 0;
    scanMarkup(text, [&](const Token& tok) {
        // Stripping adds nothing in place of the tags, so "a<br>b" becomes "ab". The contents of a
        // textarea or title are kept, and those of script and style are dropped.
        if (tool == QXEJobTypeStrip) {
            const bool shownText = tok.kind == Token::RawText &&
                                   !isCodeElement(text.substr(tok.nameBegin, tok.nameEnd - tok.nameBegin));
            if (tok.kind == Token::Text || shownText)
                stripped.append(text.substr(tok.begin, tok.end - tok.begin));
            return;
        }
        if (tok.kind != Token::StartTag && tok.kind != Token::EndTag)
            return;
        const std::u16string_view name = text.substr(tok.nameBegin, tok.nameEnd - tok.nameBegin);
        const bool selfClosed = tok.end >= 2 && text[tok.end - 2] == u'/';
        // Holds the state before this tag, so the opening svg or math tag still counts as HTML and
        // has its own name recased.
        bool inForeign = !foreign.empty();
        if (inForeign && iequals(name, foreign)) {
            // Elements of the same name may be nested, so only the end tag that brings the depth
            // to 0 leaves the foreign part. In "<svg><svg></svg></svg>" the depth goes 1, 2, 1, 0.
            // A self-closed one has no end tag and must not be counted.
            if (tok.kind == Token::StartTag && !selfClosed)
                ++foreignDepth;
            else if (tok.kind == Token::EndTag && --foreignDepth == 0) {
                foreign.clear();
                inForeign = false;  // its end tag is the HTML element's
            }
        } else if (!inForeign && tok.kind == Token::StartTag && !selfClosed &&
                   (iequals(name, u"svg") || iequals(name, u"math"))) {
            foreign = lowerAsciiCopy(name);
            foreignDepth = 1;
        }
        if (tool == QXEJobTypeLowercase || tool == QXEJobTypeUppercase) {
            if (inForeign)
                return;
            auto recase = [&](size_t b, size_t e) {
                std::u16string s(text.substr(b, e - b));
                for (auto& c : s)
                    c = tool == QXEJobTypeLowercase ? lowerAscii(c) : upperAscii(c);
                // No edit is made if the case is right already. ASCII letters alone change, so the
                // length stays the same.
                if (s != text.substr(b, e - b))
                    edits.push_back(Edit{b, e, std::move(s)});
            };
            recase(tok.nameBegin, tok.nameEnd);
            // The svg and math elements' own attributes are foreign names too.
            if (foreign.empty() && !iequals(name, u"svg") && !iequals(name, u"math"))
                for (const Attribute& a : tok.attrs)
                    recase(a.nameBegin, a.nameEnd);
            return;
        }
        for (const Attribute& a : tok.attrs) {
            if (!a.hasValue)
                continue;
            const std::u16string_view value = text.substr(a.valueBegin, a.valueEnd - a.valueBegin);
            if (tool == QXEJobTypeQuote && a.quote == 0) {
                // Double quotes are used unless the value holds one: x becomes "x", while 5"
                // becomes '5"'. An empty value, as in "<a b=>", gets a pair of quotes.
                const char16_t q = value.find(u'"') == std::u16string_view::npos ? u'"' : u'\'';
                edits.push_back(Edit{a.valueBegin, a.valueEnd, q + std::u16string(value) + q});
                ++changedValues;
            } else if (tool == QXEJobTypeMapLinks &&
                       isLinkAttribute(text.substr(a.nameBegin, a.nameEnd - a.nameBegin))) {
                const std::u16string_view v = trim(value);
                // Links within the page and links already absolute stay as they are, down to the
                // spaces around them.
                if (v.empty() || v[0] == u'#' || hasScheme(v))
                    continue;
                const std::u16string abs = resolveUrl(base, v);
                // resolveUrl gives nothing when the base has no scheme; the link is then kept
                // rather than emptied.
                if (abs.empty())
                    continue;
                // The range leaves out existing quotes, so they are kept around the new address.
                // An unquoted value gets its own pair here.
                if (a.quote == 0)
                    edits.push_back(Edit{a.valueBegin, a.valueEnd, u"\"" + abs + u"\""});
                else
                    edits.push_back(Edit{a.valueBegin, a.valueEnd, abs});
                ++changedValues;
            }
        }
    });
    if (tool == QXEJobTypeStrip)
        return stripped;
    return applyEdits(text, edits);
}

// Joins two sources by element name: the uses handed in and the tags found in the source. An
// element with uses but no written tag still gets an entry, and so does a tag that has no uses.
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
        // Names are put in lower case here while the keys of uses are taken as given, so the two
        // meet in one entry only if those keys are in lower case too.
        const std::u16string name = lowerAsciiCopy(std::u16string_view(text).substr(tok.nameBegin, tok.nameEnd - tok.nameBegin));
        TagCount& c = counts[name];
        c.name = name;
        ++(tok.kind == Token::StartTag ? c.start : c.end);
    });
    std::vector<TagCount> out;
    out.reserve(counts.size());
    // The map is ordered by name, and so is the result. The entries are moved out, so counts must
    // not be read after this loop.
    for (auto& [name, c] : counts)
        out.push_back(std::move(c));
    return out;
}

// Adds a warning to the result for each word the connected checker rejects, and counts words and
// misses. Repeated words are checked and reported each time.
void spellCheck(const Source& src, Result& r)
{
    // Loaded once, so a single run uses the same checker throughout even if another is set
    // meanwhile. Without one, the user gets a message instead of a result that looks free of
    // mistakes.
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
        // Token offsets refer to this line alone, which is why they can serve as columns further
        // down.
        scanMarkup(line, [&](const Token& tok) {
            const bool shownText = tok.kind == Token::RawText &&
                                   !isCodeElement(std::u16string_view(line).substr(tok.nameBegin, tok.nameEnd - tok.nameBegin));
            if (tok.kind != Token::Text && !shownText)
                return;
            size_t i = tok.begin;
            while (i < tok.end) {
                if (line[i] == u'&') {  // a character reference is no word
                    // The semicolon must lie inside the same token; if there is none, just the '&'
                    // is passed over and the letters after it are read as a word.
                    const size_t semi = line.find(u';', i);
                    i = (semi == std::u16string::npos || semi >= tok.end) ? i + 1 : semi + 1;
                    continue;
                }
                if (!isWordChar(line[i])) {
                    ++i;
                    continue;
                }
                const size_t start = i;
                // An apostrophe belongs to a word only between word characters: "don't" is one
                // word, while the closing quote in 'dogs' is left out.
                while (i < tok.end && (isWordChar(line[i]) ||
                                       (line[i] == u'\'' && i + 1 < tok.end && isWordChar(line[i + 1]))))
                    ++i;
                // A copy, because the callback takes a pointer to text that ends in a null
                // character, which a slice of the line would not have.
                const std::u16string word = line.substr(start, i - start);
                ++r.spellWords;
                // A result of 0 means the checker does not accept the word.
                if (check(word.c_str(), QXESpellCheckWord) == 0) {
                    ++r.spellMisses;
                    Message m;
                    m.type = QXETypeWarning;
                    // Lines and columns are reported from 1, while the indexes here start at 0.
                    // Columns and spans count UTF-16 units.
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
