// The parse errors of the standard's tokenizer and tree construction, as gumbo records them, in
// the words of the standard's parse errors.
#include "QxeTreeCheck.h"

#include "QxeConformanceForeign.h"
#include "QxeConformanceValues.h"
#include "QxeHtmlAttributes.h"
#include "QxeHtmlObsolete.h"
#include "QxeValueSyntaxes.h"

#include "QxeEngine.h"
#include "QxeText.h"

#include <algorithm>
#include <cctype>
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
        std::string m;
        switch (e->type) {
        case ErrNumericNoDigits:
            m = "\"&#\" did not start a character reference. (\"&\" probably should have been escaped as \"&amp;\".)";
            break;
        case ErrNumericWithoutSemicolon:
            m = "Character reference was not terminated by a semicolon.";
            break;
        case ErrNumericInvalid:
            m = e->v.codepoint == 0 ? "Character reference expands to zero."
                                    : "Character reference expands to a code point that is not allowed.";
            break;
        case ErrNamedWithoutSemicolon:
            m = "Named character reference was not terminated by a semicolon. (Or \"&\" should have been escaped as "
                "\"&amp;\".)";
            break;
        case ErrNamedInvalid:
            m = "\"&\" did not start a character reference. (\"&\" probably should have been escaped as \"&amp;\".)";
            break;
        case ErrTagStartsWithQuestion:
            m = "Saw \"<?\". Probably a comment or an XML processing instruction.";
            break;
        case ErrTagInvalid:
            m = "Bad character after \"<\". Probably an unescaped \"<\". Try escaping it as \"&lt;\".";
            break;
        case ErrCloseTagEmpty:
            m = "Saw \"</>\". Probably a typo.";
            break;
        case ErrCloseTagInvalid:
            m = "Garbage after \"</\".";
            break;
        case ErrTagEof:
        case ErrCloseTagEof:
        case ErrAttrNameEof:
        case ErrAttrDoubleQuoteEof:
        case ErrAttrSingleQuoteEof:
        case ErrAttrUnquotedEof:
        case ErrAttrAfterEof:
        case ErrSolidusEof:
            m = "End of file seen inside a tag.";
            break;
        case ErrScriptEof:
            m = "End of file seen inside script text.";
            break;
        case ErrCommentEof:
        case ErrCommentEndBangEof:
            m = "End of file inside comment.";
            break;
        case ErrAttrNameInvalid:
            m = "Quote or \"<\" in attribute name. Probably a missing space or quote.";
            break;
        case ErrAttrUnquotedEquals:
            m = "\"=\", \"<\", a quote or a backquote in an unquoted attribute value. Probably a missing quote.";
            break;
        case ErrSolidusInvalid:
            m = "A slash was not immediately followed by \">\".";
            break;
        case ErrDashesOrDoctype:
            m = "Bogus comment.";
            break;
        case ErrCommentInvalid:
            // gumbo follows the older tokenizer, which refused "--" inside a comment; the standard
            // now allows it ("<!-- a -- b -->") and refuses only a comment closed at once by
            // "<!-->" or "<!--->" (abrupt-closing-of-empty-comment).
            if (at < text.size() && text[at] == '>')
                m = "Premature end of comment. Use \"-->\" to end a comment properly.";
            break;
        case ErrCommentBangAfterDoubleDash:
            // "--!>" ends the comment, an incorrectly-closed-comment parse error; "--!" followed
            // by anything else is part of the comment.
            if (text.substr(at, 2) == "!>")
                m = "Comment closed by \"--!>\". Use \"-->\" to end a comment properly.";
            break;
        case ErrSelfClosingNonVoid:
            // gumbo also says it of a void element whose tag it reprocesses in another insertion
            // mode ("<table><col/>" goes through an implied colgroup), where "/>" is allowed.
            if (htmlElementFlags(tagNameAt(e->originalText, text.size() - std::min(at, text.size()))) & VoidElement)
                break;
            m = "Self-closing syntax (\"/>\") used on a non-void HTML element. Ignoring the slash and treating as a "
                "start tag.";
            break;
        case ErrParser: {
            const GumboParserErrorRecord& p = e->v.parser;
            if (p.parserState == ModeInitial)
                break;  // the document type declaration is judged on its own
            auto open = [&](GumboTag tag) {
                for (unsigned k = 0; k < p.tagStack.length; ++k)
                    if (GumboTag(reinterpret_cast<intptr_t>(p.tagStack.data[k])) == tag)
                        return true;
                return false;
            };
            const std::string name = p.inputTag != GUMBO_TAG_UNKNOWN
                                         ? std::string(gumbo_normalized_tagname(p.inputTag))
                                         : tagNameAt(e->originalText, text.size() - std::min(at, text.size()));
            if (p.inputType == TokEndTag) {
                endTags.push_back(at);  // said here: strayFormattingEndTags must not say it again
                if (p.inputTag == GUMBO_TAG_P && !open(GUMBO_TAG_P)) {
                    add(at, QXEMessageIdStrayParagraphEnd, "No <p> element is open, but a </p> end tag is seen.");
                    continue;
                }
                const bool headingOpen = open(GUMBO_TAG_H1) || open(GUMBO_TAG_H2) || open(GUMBO_TAG_H3) ||
                                         open(GUMBO_TAG_H4) || open(GUMBO_TAG_H5) || open(GUMBO_TAG_H6);
                if (p.inputTag == GUMBO_TAG_BR)
                    m = "End tag \"br\".";
                else if ((p.inputTag != GUMBO_TAG_UNKNOWN && open(p.inputTag)) ||
                         ((htmlElementFlags(name) & Heading) && headingOpen))
                    m = "End tag \"" + name + "\" seen, but there were open elements.";
                else
                    m = "Stray end tag \"" + name + "\".";
            } else if (p.inputType == TokStartTag) {
                if (p.inputTag == GUMBO_TAG_ISINDEX) {
                    // The parser turns it into a form of its own making; it is an obsolete element.
                    add(at, QXEMessageIdObsolete,
                        std::string("The \"isindex\" element is obsolete. ") + obsoleteElementAdvice("isindex"));
                    continue;
                }
                if (p.inputTag == GUMBO_TAG_HTML || p.inputTag == GUMBO_TAG_BODY || p.inputTag == GUMBO_TAG_HEAD ||
                    p.inputTag == GUMBO_TAG_FRAMESET)
                    m = "Stray start tag \"" + name + "\".";
                else if (((p.inputTag == GUMBO_TAG_A || p.inputTag == GUMBO_TAG_NOBR || p.inputTag == GUMBO_TAG_FORM ||
                           p.inputTag == GUMBO_TAG_BUTTON) && open(p.inputTag)) ||
                         // an a that an end tag of another element closed stays among the
                         // formatting elements, to be closed at the next a
                         (p.inputTag == GUMBO_TAG_A && p.parserState == ModeInBody))
                    m = "An \"" + name + "\" start tag seen but an element of the same type was already open.";
                else if ((htmlElementFlags(name) & Heading) && p.tagStack.length > 0 &&
                         (htmlElementFlags(gumbo_normalized_tagname(GumboTag(reinterpret_cast<intptr_t>(
                              p.tagStack.data[p.tagStack.length - 1])))) & Heading))
                    m = "Heading cannot be a child of another heading.";
                else if (p.parserState == ModeInBody && open(GUMBO_TAG_P) && inWordList(ClosingParagraph, name))
                    m = "End tag \"p\" implied, but there were open elements.";
                else if (p.parserState == ModeInHead || p.parserState == ModeInHeadNoscript ||
                         p.parserState == ModeAfterHead)
                    m = "Bad start tag \"" + name + "\" in \"head\".";
                else if (p.parserState >= ModeInTable && p.parserState <= ModeInRow)
                    m = "Start tag \"" + name + "\" seen in \"table\".";
                else if (p.parserState == ModeInSelect || p.parserState == ModeInSelectInTable) {
                    if (p.inputTag != GUMBO_TAG_HR)   // a separator between options, as the standard now allows
                        m = "Start tag \"" + name + "\" seen in \"select\".";
                }
                else if (p.parserState >= ModeAfterBody)
                    m = "Stray start tag \"" + name + "\".";
                else
                    m = "Start tag \"" + name + "\" seen where it is not allowed.";
            } else if (p.inputType == TokEof) {
                m = "End of file seen and there were open elements.";
            } else if (p.inputType == TokCharacter || p.inputType == TokWhitespace) {
                if (p.parserState >= ModeInTable && p.parserState <= ModeInRow)
                    m = "Misplaced non-space characters inside a table.";
                else if (p.parserState >= ModeAfterBody)
                    m = "Non-space character after body.";
                else
                    m = "Text seen where it is not allowed.";
            } else if (p.inputType == TokDoctype && p.parserState > ModeBeforeHtml) {
                m = "Stray doctype.";  // the first one is judged on its own
            }
            break;
        }
        default:
            break;  // bytes and NUL characters, duplicate attributes, doctypes: judged elsewhere
        }
        if (!m.empty())
            add(at, QXEMessageIdParseError, std::move(m));
    }
}

}  // namespace qxe::treecheck
