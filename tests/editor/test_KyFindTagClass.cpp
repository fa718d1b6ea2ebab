// The tag and bracket scanner and the match built on it, over plain texts. In the cases '|' marks
// the caret and '^' where the partner's name or character begins; both are taken out of the text.
#include "KyFindTagClass.h"
#include "KyMatchTag.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A case text with its marks taken out and their places noted. A column of -1 means the mark was
// absent; the line cannot tell, since it starts at 0.
struct Marked {
    std::u16string text;
    uint32_t caretLine = 0, matchLine = 0;
    int64_t caretColumn = -1, matchColumn = -1;
};

// Marks are not copied and do not advance the column, so positions refer to the cleaned text:
// "f(a)|" gives "f(a)" with the caret at column 4. A text under test can therefore not contain '|'
// or '^' itself, and a repeated mark keeps its last place.
Marked mark(std::u16string_view in)
{
    Marked m;
    uint32_t line = 0;
    int64_t column = 0;
    for (const char16_t c : in) {
        if (c == u'|') {
            m.caretLine = line;
            m.caretColumn = column;
        } else if (c == u'^') {
            m.matchLine = line;
            m.matchColumn = column;
        } else {
            m.text += c;
            if (c == u'\n') {
                ++line;
                column = 0;
            } else {
                ++column;
            }
        }
    }
    return m;
}

// Cuts each UTF-16 unit down to one char, which is faithful only for ASCII, as used in these
// cases.
std::string narrow(const std::u16string& s)
{
    return std::string(s.begin(), s.end());
}

using F = KyFindTagClass;

// ---- what the caret is on ----

struct InTagCase {
    const char16_t* text;
    uint32_t mode;
    bool found;
    // In the rows below 0x8 is set for both kinds of bracket, joined by 0x10 for an opening and
    // 0x20 for a closing one. 0x40 stands alone for quotes and 0x2 for an end tag; a start tag has
    // none of them.
    uint32_t flags;          // expected bits among 0x2, 0x8, 0x10, 0x20, 0x40
    const char* name;        // tag name, or "" for a character
    char16_t punc;           // the character, for brackets and self-matching ones
    int64_t column;          // bracket / character column, or the tag's "<" column
};

// A bracket counts whether the caret is just before or just after it: in "f(a)|" the caret is at 4
// and the bracket found is at 3. A tag counts from anywhere inside it, even from a later line than
// its "<". Between two tags, as in "<p>|<b>", the one after the caret wins. A "<" followed by a
// space starts no tag.
TEST(KyFindTagClass, ClassifiesWhatTheCaretIsOn)
{
    const InTagCase cases[] = {
        {u"f(a)|", F::ModeAnyPlace, true, 0x28, "", u')', 3},
        {u"|(x)", F::ModeAnyPlace, true, 0x18, "", u'(', 0},
        {u"a[|b]", F::ModeAnyPlace, true, 0x18, "", u'[', 1},
        {u"<a title=|\"x\">", F::ModeAnyPlace, true, 0x40, "", u'"', 9},
        {u"<a title=\"x|\">", F::ModeAnyPlace, true, 0x40, "", u'"', 11},
        {u"<td cl|ass=\"x\">", F::ModeAnyPlace, true, 0x0, "td", 0, 0},
        {u"x</t|d>", F::ModeAnyPlace, true, 0x2, "td", 0, 1},
        {u"|<p>", F::ModeAnyPlace, true, 0x0, "p", 0, 0},
        {u"<p|>", F::ModeInsideTagOnly, true, 0x0, "p", 0, 0},
        {u"<h1 id=x\n  cl|ass>", F::ModeAnyPlace, true, 0x0, "h1", 0, 0},
        {u"<x:ns-a b|>", F::ModeAnyPlace, true, 0x0, "x:ns-a", 0, 0},
        {u"<p>te|xt</p>", F::ModeInsideTagOnly, false, 0x0, "", 0, 0},
        {u"<p>|<b>", F::ModeInsideTagOnly, true, 0x0, "b", 0, 3},
        {u"a < b a|nd", F::ModeAnyPlace, false, 0x0, "", 0, 0},
        {u"plain te|xt", F::ModeAnyPlace, false, 0x0, "", 0, 0},
    };
    for (const InTagCase& c : cases) {
        SCOPED_TRACE(narrow(c.text));
        const Marked m = mark(c.text);
        const KyStringLines doc(m.text);
        F f(doc, m.caretLine, m.caretColumn);
        ASSERT_EQ(f.findTagInTag(c.mode), c.found);
        // A failed search must put the scanner back on the caret, so that a caller can go on from
        // the same place.
        if (!c.found) {
            EXPECT_EQ(f.line, m.caretLine);
            EXPECT_EQ(f.cur, m.caretColumn);
            continue;
        }
        // The mask covers bits 0x2 to 0x40, so 0x4 has to be clear as well; bits outside it are
        // not compared.
        EXPECT_EQ(f.flags & 0x7Eu, c.flags);
        EXPECT_EQ(narrow(f.tagName), c.name);
        // Where the result is stored depends on the kind: opening brackets and quotes use the left
        // fields, closing brackets the right ones, and a tag leaves the column of its "<" in
        // rightColumn.
        if (c.flags & F::FlagOpening) {
            EXPECT_EQ(f.puncLeft, c.punc);
            EXPECT_EQ(f.leftColumn, c.column);
        } else if (c.flags & F::FlagClosing) {
            EXPECT_EQ(f.puncRight, c.punc);
            EXPECT_EQ(f.rightColumn, c.column);
        } else if (c.flags & F::FlagSelfMatching) {
            EXPECT_EQ(f.puncLeft, c.punc);
            EXPECT_EQ(f.leftColumn, c.column);
        } else {
            EXPECT_EQ(f.rightColumn, c.column);
        }
    }
}

// ---- stepping through tags ----

TEST(KyFindTagClass, BackwardTagsPassOverCommentsAndQuotedGreaterThan)
{
    const KyStringLines doc(u"<p>a</p><!-- <p> -->\n<b title=\"a>b\">x<br />");
    // Column 100 lies far beyond the line and serves as its end. Each call goes on from where the
    // last one stopped, so the tags come out in reverse, from the last line to the first.
    F f(doc, 1, 100);
    std::string seen;
    while (f.findBackwards_Tag())
        seen += (f.isEndTag() ? "/" : "") + narrow(f.tagName) + (f.isSelfClosing() ? "!" : "") + " ";
    EXPECT_EQ(seen, "br! b /p p ");
}

TEST(KyFindTagClass, ForwardTagsPassOverCommentsAcrossLines)
{
    const KyStringLines doc(u"<div><!-- <p>\n</p> --><!DOCTYPE x></div>\n<!-- open");
    F f(doc, 0, 0);
    std::string seen;
    while (f.findForwards_Tag()) seen += (f.isEndTag() ? "/" : "") + narrow(f.tagName) + " ";
    // The two spaces are intended: the DOCTYPE is reported as a tag with an empty name, which adds
    // only its separator. The comment that never closes ends the scan.
    EXPECT_EQ(seen, "div  /div ");
}

struct GtCase {
    const char16_t* text;   // '|' where the scan starts
    bool found;
    uint32_t line;
    int64_t gtColumn;
    bool selfClosing;
};

// The scan starts behind the tag name and ignores ">" inside either kind of quote, even when the
// quoted part runs on to the next line: in the fourth case the ">" at column 3 is skipped and the
// one at 5 found. A slash counts as self-closing with a space after it too. A quote that never
// closes gives no result.
TEST(KyFindTagClass, GoToGTSkipsQuotedPartsAndSeesSelfClosing)
{
    const GtCase cases[] = {
        {u"<br|/>", true, 0, 4, true},
        {u"<br| / >", true, 0, 6, true},
        {u"<a| title=\"x>y\" b='>'>", true, 0, 20, false},
        {u"<a| title=\"one\ntwo>\">", true, 1, 5, false},
        {u"<a| title=\"x>", false, 0, 0, false},
    };
    for (const GtCase& c : cases) {
        SCOPED_TRACE(narrow(c.text));
        const Marked m = mark(c.text);
        const KyStringLines doc(m.text);
        F f(doc, m.caretLine, m.caretColumn);
        ASSERT_EQ(f.goToGT(), c.found);
        if (!c.found) continue;
        EXPECT_EQ(f.line, c.line);
        EXPECT_EQ(f.leftColumn, c.gtColumn);
        EXPECT_EQ(f.isSelfClosing(), c.selfClosing);
        // The scanner stops one past the ">", ready to go on forwards, while leftColumn keeps the
        // place of the ">" itself.
        EXPECT_EQ(f.cur, c.gtColumn + 1);
    }
}

// ---- brackets ----

TEST(KyFindTagClass, ForwardBracketsSkipCommentsButNotAddresses)
{
    const KyStringLines doc(u"( /* ) */\n// )\nx = 1; // )\nurl(http://a.b/c)");
    // Starts at column 1, behind the first bracket, so that bracket is not found again.
    // setPunc_Left then tells the scan which pair to look for.
    F f(doc, 0, 1);
    f.setPunc_Left(u'(');
    ASSERT_TRUE(f.findForwards_Punc());
    EXPECT_EQ(f.line, 3u);
    EXPECT_TRUE(f.flags & F::FlagOpening);   // the "(" of url(
    ASSERT_TRUE(f.findForwards_Punc());
    EXPECT_EQ(f.line, 3u);
    // A forward scan leaves cur one past its find, so the bracket is at cur - 1. Column 16 is the
    // last character of the line, which shows that the "//" after "http:" did not start a comment.
    EXPECT_EQ(f.cur - 1, 16);
    EXPECT_TRUE(f.flags & F::FlagClosing);
    EXPECT_FALSE(f.findForwards_Punc());
}

TEST(KyFindTagClass, BackwardBracketsCutLinesAtDoubleSlash)
{
    const KyStringLines doc(u"(\nsee http://x.y/( here\n/* ( */ )");
    F f(doc, 2, 7);
    f.setPunc_Right(u')');
    ASSERT_TRUE(f.findBackwards_Punc());
    EXPECT_EQ(f.line, 0u);
    // A backward scan leaves cur one before its find, so a bracket at column 0 gives -1 here.
    EXPECT_EQ(f.cur + 1, 0);
    EXPECT_TRUE(f.flags & F::FlagOpening);
    EXPECT_TRUE(f.flags & F::FlagAtDocStart);
}

// ---- whole matches ----

using O = KyTagMatch::Outcome;

struct MatchCase {
    const char16_t* text;
    O outcome;
    // For tags this is the deepest nesting of the same name passed on the way, not the number of
    // pairs: two divs inside each other give 2, two side by side give 1. In the bracket cases it
    // stays 0 even with inner pairs.
    int skipped;
};

TEST(KyMatchTag, FindsThePartnerWithNestingCounted)
{
    const MatchCase cases[] = {
        // tags, both directions
        {u"<|div><p>x</p></^div>", O::Found, 0},
        {u"<^div><p>x</p></div|>", O::Found, 0},
        {u"<|div><div><div></div></div></^div>", O::Found, 2},
        {u"<|div><div></div><div></div></^div>", O::Found, 1},
        {u"<^div><div><div></div></div></d|iv>", O::Found, 2},
        {u"<|DIV>\n  text\n</^div>", O::Found, 0},
        {u"<|p class=\"a>b\">x</^p>", O::Found, 0},
        // comments hide tags
        {u"<|p><!-- </p> -->x</^p>", O::Found, 0},
        {u"<^p>x<!-- <p> --></p|>", O::Found, 0},
        // no partner
        {u"<|p>x", O::NotFound, 0},
        {u"x</|p>", O::NotFound, 0},
        {u"<|br>text", O::NotFound, 0},
        {u"<|br/>", O::SelfClosing, 0},
        {u"<|img src=\"a\" />", O::SelfClosing, 0},
        {u"<|p title=\"x", O::NoTagEnd, 0},
        {u"te|xt", O::NothingAtCaret, 0},
        {u"<|/>", O::NothingAtCaret, 0},
        // brackets and quotes
        {u"f(|a, (b)^)", O::Found, 0},
        {u"|(a /* ) */ (b) ^)", O::Found, 0},
        {u"^{ [ ] // }\n { } }|", O::Found, 0},
        {u"(a]|", O::NotFound, 0},
        {u"|(a (b)", O::NotFound, 0},
        {u"<a title=|\"x /* y ^\">", O::Found, 0},
        {u"a|; b", O::NotFound, 0},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(narrow(c.text));
        const Marked m = mark(c.text);
        const KyStringLines doc(m.text);
        const KyTagMatch r = kyFindMatch(doc, m.caretLine, m.caretColumn);
        EXPECT_EQ(r.outcome, c.outcome);
        // The other outcomes have no partner, so position and skipped are compared only for a
        // find.
        if (c.outcome != O::Found) continue;
        EXPECT_EQ(r.matchLine, m.matchLine);
        EXPECT_EQ(r.matchColumn, m.matchColumn);
        EXPECT_EQ(r.skipped, c.skipped);
    }
}

TEST(KyMatchTag, ReportsTheCaretTagAndItsName)
{
    const Marked m = mark(u"<ul>\n  <li>a</l|i>\n</ul>");
    const KyStringLines doc(m.text);
    const KyTagMatch r = kyFindMatch(doc, m.caretLine, m.caretColumn);
    ASSERT_EQ(r.outcome, O::Found);
    EXPECT_EQ(r.kind, KyTagMatch::Kind::EndTag);
    EXPECT_EQ(narrow(r.name), "li");
    EXPECT_EQ(r.caretLine, 1);
    // The reported column is where the tag's name begins, not the caret: in "  <li>a</li>" the
    // "</" is at 7 and the name at 9, though the caret stood at 10. The partner follows the same
    // rule, with its "<" at 2 and its name at 3.
    EXPECT_EQ(r.caretColumn, 9);
    EXPECT_EQ(r.matchLine, 1);
    EXPECT_EQ(r.matchColumn, 3);
}

}  // namespace
