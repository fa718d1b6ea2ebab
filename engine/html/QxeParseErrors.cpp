// The parse errors of the standard's tokenizer and tree construction, as gumbo records them, in
// the words of the standard's parse errors.
#include "QxeTreeCheck.h"

#include "QxeConformanceForeign.h"
#include "QxeConformanceValues.h"
#include "QxeHtmlAttributes.h"
#include "QxeHtmlObsolete.h"
#include "QxeValueSyntaxes.h"

#include "qxeapi.h"
#include "QxeText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace qxe::treecheck {

namespace {

// gumbo's record of a parse error (its error.h, which the library does not install): the kind, the
// place, the text there and, for an error of tree construction, the token, the insertion mode
// and the open elements.
enum GumboErrorKind : int {
    ErrUtf8Invalid = 0,
    ErrUtf8Null = 2,
    ErrNumericNoDigits = 3,
    ErrNumericWithoutSemicolon = 4,
    ErrNumericInvalid = 5,
    ErrNamedWithoutSemicolon = 6,
    ErrNamedInvalid = 7,
    ErrTagStartsWithQuestion = 8,
    ErrTagEof = 9,
    ErrTagInvalid = 10,
    ErrCloseTagEmpty = 11,
    ErrCloseTagEof = 12,
    ErrCloseTagInvalid = 13,
    ErrScriptEof = 14,
    ErrAttrNameEof = 15,
    ErrAttrNameInvalid = 16,
    ErrAttrDoubleQuoteEof = 17,
    ErrAttrSingleQuoteEof = 18,
    ErrAttrUnquotedEof = 19,
    ErrAttrUnquotedEquals = 21,
    ErrAttrAfterEof = 22,
    ErrDuplicateAttr = 24,
    ErrSolidusEof = 25,
    ErrSolidusInvalid = 26,
    ErrDashesOrDoctype = 27,
    ErrCommentEof = 28,
    ErrCommentInvalid = 29,
    ErrCommentBangAfterDoubleDash = 30,
    ErrCommentEndBangEof = 33,
    ErrDoctypeEof = 34,
    ErrParser = 40,
    ErrSelfClosingNonVoid = 41,
};
enum GumboTokenKind : int { TokDoctype, TokStartTag, TokEndTag, TokComment, TokWhitespace, TokCharacter, TokCdata, TokNull, TokEof };
enum GumboMode : int {
    ModeInitial = 0, ModeBeforeHtml = 1, ModeInHead = 3, ModeInHeadNoscript = 4, ModeAfterHead = 5, ModeInBody = 6,
    ModeInTable = 8, ModeInTableText = 9,
    ModeInColumnGroup = 11, ModeInTableBody = 12, ModeInRow = 13, ModeInSelect = 15, ModeInSelectInTable = 16,
    ModeAfterBody = 18, ModeInFrameset = 19, ModeAfterFrameset = 20, ModeAfterAfterBody = 21, ModeAfterAfterFrameset = 22,
};
struct GumboParserErrorRecord {
    int inputType;
    GumboTag inputTag;
    int parserState;
    GumboVector tagStack;
};
struct GumboErrorRecord {
    int type;
    GumboSourcePosition position;
    const char* originalText;
    union {
        uint64_t codepoint;
        GumboParserErrorRecord parser;
    } v;
};

// The tokenizer's errors whose words depend on nothing but their kind.
struct TokenizerError {
    int kind;
    const char* text;
};
constexpr TokenizerError TokenizerErrors[] = {
    {ErrNumericNoDigits,
     "\"&#\" did not start a character reference. (\"&\" probably should have been escaped as \"&amp;\".)"},
    {ErrNumericWithoutSemicolon, "Character reference was not terminated by a semicolon."},
    {ErrNamedWithoutSemicolon,
     "Named character reference was not terminated by a semicolon. (Or \"&\" should have been escaped as "
     "\"&amp;\".)"},
    {ErrNamedInvalid, "\"&\" did not start a character reference. (\"&\" probably should have been escaped as \"&amp;\".)"},
    {ErrTagStartsWithQuestion, "Saw \"<?\". Probably a comment or an XML processing instruction."},
    {ErrTagInvalid, "Bad character after \"<\". Probably an unescaped \"<\". Try escaping it as \"&lt;\"."},
    {ErrCloseTagEmpty, "Saw \"</>\". Probably a typo."},
    {ErrCloseTagInvalid, "Garbage after \"</\"."},
    {ErrTagEof, "End of file seen inside a tag."},
    {ErrCloseTagEof, "End of file seen inside a tag."},
    {ErrAttrNameEof, "End of file seen inside a tag."},
    {ErrAttrDoubleQuoteEof, "End of file seen inside a tag."},
    {ErrAttrSingleQuoteEof, "End of file seen inside a tag."},
    {ErrAttrUnquotedEof, "End of file seen inside a tag."},
    {ErrAttrAfterEof, "End of file seen inside a tag."},
    {ErrSolidusEof, "End of file seen inside a tag."},
    {ErrScriptEof, "End of file seen inside script text."},
    {ErrCommentEof, "End of file inside comment."},
    {ErrCommentEndBangEof, "End of file inside comment."},
    {ErrAttrNameInvalid, "Quote or \"<\" in attribute name. Probably a missing space or quote."},
    {ErrAttrUnquotedEquals, "\"=\", \"<\", a quote or a backquote in an unquoted attribute value. Probably a missing quote."},
    {ErrSolidusInvalid, "A slash was not immediately followed by \">\"."},
    {ErrDashesOrDoctype, "Bogus comment."},
};

// The code point gumbo refused at `at` when the text there is well-formed UTF-8 (a byte that is
// not is the encoding check's); 0 otherwise.
char32_t refusedCodePoint(std::string_view text, size_t at)
{
    if (at >= text.size())
        return 0;
    const auto byte = [&](size_t k) { return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0u; };
    const unsigned lead = byte(0);
    const size_t width = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                                                                        : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
    if (width == 0)
        return 0;
    char32_t c = width == 1 ? lead : lead & (0x7F >> width);
    for (size_t k = 1; k < width; ++k) {
        if ((byte(k) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (byte(k) & 0x3F);
    }
    return c;
}

// A control character other than whitespace or a noncharacter in the input stream.
std::string forbiddenCodePoint(std::string_view text, size_t at)
{
    const char32_t c = refusedCodePoint(text, at);
    char shown[16];
    std::snprintf(shown, sizeof shown, "U+%04X", unsigned(c));
    if ((c >= 0x01 && c < 0x20 && c != '\t' && c != '\n' && c != '\f' && c != '\r') || (c >= 0x7F && c <= 0x9F))
        return std::string("Forbidden code point ") + shown +
               ": a control character other than whitespace is not allowed in a document. Remove it.";
    if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE)
        return std::string("Forbidden code point ") + shown +
               ": a noncharacter is not allowed in a document. Remove it.";
    return {};
}

// A tokenizer's error in the standard's words; empty when it is none of the standard's or is
// judged elsewhere (bytes and NUL characters, duplicate attributes, doctypes).
std::string tokenizerError(const GumboErrorRecord& e, size_t at, std::string_view text)
{
    for (const TokenizerError& t : TokenizerErrors)
        if (t.kind == e.type)
            return t.text;
    switch (e.type) {
    case ErrUtf8Invalid:
        return forbiddenCodePoint(text, at);
    case ErrNumericInvalid:
        return e.v.codepoint == 0 ? "Character reference expands to zero."
                                  : "Character reference expands to a code point that is not allowed.";
    case ErrCommentInvalid:
        // gumbo follows the older tokenizer, which refused "--" inside a comment; the standard
        // now allows it ("<!-- a -- b -->") and refuses only a comment closed at once by
        // "<!-->" or "<!--->" (abrupt-closing-of-empty-comment).
        if (at < text.size() && text[at] == '>')
            return "Premature end of comment. Use \"-->\" to end a comment properly.";
        return {};
    case ErrCommentBangAfterDoubleDash:
        // "--!>" ends the comment, an incorrectly-closed-comment parse error; "--!" followed
        // by anything else is part of the comment.
        if (text.substr(at, 2) == "!>")
            return "Comment closed by \"--!>\". Use \"-->\" to end a comment properly.";
        return {};
    case ErrSelfClosingNonVoid:
        // gumbo also says it of a void element whose tag it reprocesses in another insertion
        // mode ("<table><col/>" goes through an implied colgroup), where "/>" is allowed.
        if (htmlElementFlags(tagNameAt(e.originalText, text.size() - std::min(at, text.size()))) & VoidElement)
            return {};
        return "Self-closing syntax (\"/>\") used on a non-void HTML element. Ignoring the slash and treating as a "
               "start tag.";
    default:
        return {};
    }
}

// What a tree-construction error says, and under which message id.
struct Said {
    int32_t id = QXEMessageIdParseError;
    std::string text;
    HtmlRule rule = HtmlRule::Count;  // the row that gives its rule and id, if any
};

bool openIn(const GumboParserErrorRecord& p, GumboTag tag)
{
    for (unsigned k = 0; k < p.tagStack.length; ++k)
        if (GumboTag(reinterpret_cast<intptr_t>(p.tagStack.data[k])) == tag)
            return true;
    return false;
}

// The parts of a customizable select the parser does not know yet: its button first, and the
// selectedcontent inside that button that shows the chosen option.
constexpr std::string_view CustomizableSelectParts[] = {"button", "selectedcontent"};

bool customizableSelectPart(const GumboParserErrorRecord& p, std::string_view name)
{
    return (p.parserState == ModeInSelect || p.parserState == ModeInSelectInTable) &&
           std::find(std::begin(CustomizableSelectParts), std::end(CustomizableSelectParts), name) !=
               std::end(CustomizableSelectParts);
}

Said endTagError(const GumboParserErrorRecord& p, const std::string& name)
{
    if (customizableSelectPart(p, name))
        return {};
    if (p.inputTag == GUMBO_TAG_P && !openIn(p, GUMBO_TAG_P))
        return {QXEMessageIdStrayParagraphEnd, "No <p> element is open, but a </p> end tag is seen."};
    const bool headingOpen = openIn(p, GUMBO_TAG_H1) || openIn(p, GUMBO_TAG_H2) || openIn(p, GUMBO_TAG_H3) ||
                             openIn(p, GUMBO_TAG_H4) || openIn(p, GUMBO_TAG_H5) || openIn(p, GUMBO_TAG_H6);
    if (p.inputTag == GUMBO_TAG_BR)
        return {QXEMessageIdParseError, "End tag \"br\"."};
    if ((p.inputTag != GUMBO_TAG_UNKNOWN && openIn(p, p.inputTag)) || ((htmlElementFlags(name) & Heading) && headingOpen))
        return {QXEMessageIdParseError, "End tag \"" + name + "\" seen, but there were open elements."};
    return {QXEMessageIdParseError, "Stray end tag \"" + name + "\"."};
}

// Start tags the parser calls out of place in a select that the standard now allows there: hr
// separates options.
constexpr GumboTag AllowedInSelect[] = {GUMBO_TAG_HR};

// A start tag inside a select (the parser in its select modes): an error unless the select may hold it.
std::string checkSelectContents(const std::string& name, GumboTag tag)
{
    for (GumboTag allowed : AllowedInSelect)
        if (tag == allowed)
            return {};
    if (std::find(std::begin(CustomizableSelectParts), std::end(CustomizableSelectParts), name) !=
        std::end(CustomizableSelectParts))
        return {};
    return "Start tag \"" + name + "\" seen in \"select\".";
}

Said startTagError(const GumboParserErrorRecord& p, const std::string& name)
{
    if (p.inputTag == GUMBO_TAG_ISINDEX)  // the parser makes a form of it; it is an obsolete element
        return {QXEMessageIdObsolete, std::string("The \"isindex\" element is obsolete. ") + obsoleteElementAdvice("isindex"),
                HtmlRule::Obsolete};
    std::string m;
    if (p.inputTag == GUMBO_TAG_HTML || p.inputTag == GUMBO_TAG_BODY || p.inputTag == GUMBO_TAG_HEAD ||
        p.inputTag == GUMBO_TAG_FRAMESET)
        m = "Stray start tag \"" + name + "\".";
    else if (((p.inputTag == GUMBO_TAG_A || p.inputTag == GUMBO_TAG_NOBR || p.inputTag == GUMBO_TAG_FORM ||
               p.inputTag == GUMBO_TAG_BUTTON) && openIn(p, p.inputTag)) ||
             // an a that an end tag of another element closed stays among the formatting elements,
             // to be closed at the next a
             (p.inputTag == GUMBO_TAG_A && p.parserState == ModeInBody))
        m = "An \"" + name + "\" start tag seen but an element of the same type was already open.";
    else if ((htmlElementFlags(name) & Heading) && p.tagStack.length > 0 &&
             (htmlElementFlags(gumbo_normalized_tagname(
                  GumboTag(reinterpret_cast<intptr_t>(p.tagStack.data[p.tagStack.length - 1])))) & Heading))
        m = "Heading cannot be a child of another heading.";
    else if (p.parserState == ModeInBody && openIn(p, GUMBO_TAG_P) && ClosingParagraph.has(name))
        m = "End tag \"p\" implied, but there were open elements.";
    else if (p.parserState == ModeInHead || p.parserState == ModeInHeadNoscript || p.parserState == ModeAfterHead)
        m = "Bad start tag \"" + name + "\" in \"head\".";
    else if (p.parserState >= ModeInTable && p.parserState <= ModeInRow)
        m = "Start tag \"" + name + "\" seen in \"table\".";
    else if (p.parserState == ModeInSelect || p.parserState == ModeInSelectInTable)
        m = checkSelectContents(name, p.inputTag);
    else if (p.parserState >= ModeAfterBody)
        m = "Stray start tag \"" + name + "\".";
    else
        m = "Start tag \"" + name + "\" seen where it is not allowed.";
    return {QXEMessageIdParseError, std::move(m)};
}

// The end of the file, text and doctypes where the tree's construction does not take them.
std::string otherTokenError(const GumboParserErrorRecord& p)
{
    if (p.inputType == TokEof)
        return "End of file seen and there were open elements.";
    if (p.inputType == TokCharacter || p.inputType == TokWhitespace) {
        if (p.parserState >= ModeInTable && p.parserState <= ModeInRow)
            return "Misplaced non-space characters inside a table.";
        if (p.parserState >= ModeAfterBody)
            return "Non-space character after body.";
        return "Text seen where it is not allowed.";
    }
    if (p.inputType == TokDoctype && p.parserState > ModeBeforeHtml)
        return "Stray doctype.";  // the first one is judged on its own
    return {};
}

}  // namespace

void Checker::parseErrors(const GumboOutput& output)
{
    size_t lastOffset = std::string_view::npos;
    int lastType = -1;
    for (unsigned i = 0; i < output.errors.length; ++i) {
        const auto* e = static_cast<const GumboErrorRecord*>(output.errors.data[i]);
        const size_t at = e->originalText && e->originalText >= text.data() && e->originalText <= text.data() + text.size()
                              ? size_t(e->originalText - text.data())
                              : size_t(e->position.offset);
        if (at == lastOffset && e->type == lastType)
            continue;  // the adoption agency says one misnested tag twice
        lastOffset = at;
        lastType = e->type;
        repeatedAttributes = repeatedAttributes || e->type == ErrDuplicateAttr;
        Said said;
        if (e->type != ErrParser) {
            said.text = tokenizerError(*e, at, text);
        } else if (e->v.parser.parserState != ModeInitial) {  // the doctype is judged on its own
            const GumboParserErrorRecord& p = e->v.parser;
            const std::string name = p.inputTag != GUMBO_TAG_UNKNOWN
                                         ? std::string(gumbo_normalized_tagname(p.inputTag))
                                         : tagNameAt(e->originalText, text.size() - std::min(at, text.size()));
            if (p.inputType == TokEndTag) {
                endTags.push_back(at);  // said here: strayFormattingEndTags must not say it again
                said = endTagError(p, name);
            } else if (p.inputType == TokStartTag) {
                said = startTagError(p, name);
            } else {
                said.text = otherTokenError(p);
            }
        }
        if (said.rule != HtmlRule::Count)
            add(at, said.rule, {}, said.text);
        else if (!said.text.empty())
            add(at, said.id, std::move(said.text));
    }
}

}  // namespace qxe::treecheck
