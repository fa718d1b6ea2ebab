// The line and selection tools on selected text: the rewritten text, whether the selection takes it
// and the status text, for CR LF and LF texts, empty selections and a last line without a break.
#include "KyLineTools.h"
#include "KyWide.h"
#include "StrStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

std::string lineU8(const std::u16string& text)
{
    return KyWide::toUtf8(text.c_str());
}

// One row of a tool's table. An unchanged out does not imply that replace is false: some tools
// take the selection over even when they changed nothing, such as unindenting with a tab width of
// 0.
struct LineToolCase {
    const char* name;
    std::u16string in;
    std::u16string out;   // the selection afterwards (the input when it is not replaced)
    std::u16string status;
    bool replace;
};

using Tool = std::function<KyLineToolResult(StrStore&)>;

// Each case gets its own store, which the tool rewrites in place, and then text, status and
// replace are compared. Every case must also report no failure, so a failing input needs a check
// of its own, as in NormalizesToFormC.
void runTable(const Tool& tool, const std::vector<LineToolCase>& cases)
{
    for (const LineToolCase& c : cases) {
        SCOPED_TRACE(c.name);
        StrStore selection(c.in);
        const KyLineToolResult result = tool(selection);
        EXPECT_EQ(lineU8(std::u16string(selection.c_str(), selection.length)), lineU8(c.out));
        EXPECT_EQ(lineU8(result.status), lineU8(c.status));
        EXPECT_EQ(result.replace, c.replace);
        EXPECT_FALSE(result.failed);
    }
}

// Binds the arguments of KyRewriteLines so that it fits Tool. The lambda copies the text pointer
// and not its characters, and builds a StrStore from it on each call, so text must outlive the
// returned tool; string literals do.
Tool rewrite(const char16_t* text, unsigned int flags, bool isXHTML = false, int tabWidth = 4)
{
    return [=](StrStore& s) { return KyRewriteLines(s, StrStore(text), flags, isXHTML, tabWidth); };
}

TEST(KyLineTools, EnclosesEachLine)
{
    // Breaks separate lines and a final one opens no further line, so the second case still counts
    // 2. The total takes in empty lines, which get no tag: 2 out of 3.
    runTable(rewrite(u"li", KyLinesEnclose), {
        {"no final break", u"a\r\nb", u"<li>a</li>\r\n<li>b</li>", u"2 out of 2 lines enclosed.", true},
        {"final break kept once", u"a\r\nb\r\n", u"<li>a</li>\r\n<li>b</li>\r\n", u"2 out of 2 lines enclosed.", true},
        {"LF and CR breaks become CR LF", u"a\nb\rc", u"<li>a</li>\r\n<li>b</li>\r\n<li>c</li>",
         u"3 out of 3 lines enclosed.", true},
        {"empty line stays and is not counted", u"a\r\n\r\nb", u"<li>a</li>\r\n\r\n<li>b</li>",
         u"2 out of 3 lines enclosed.", true},
        {"one line", u"a", u"<li>a</li>", u"1 out of 1 line enclosed.", true},
        {"empty selection", u"", u"", u"", false},
    });
    runTable(rewrite(u"  a href=\"x\" ", KyLinesEnclose), {
        {"attributes: end tag has the name alone", u"t", u"<a href=\"x\">t</a>", u"1 out of 1 line enclosed.", true},
    });
}

TEST(KyLineTools, EndsEachLineWithTag)
{
    runTable(rewrite(u"br", KyLinesEndWithTag, true), {
        {"XHTML", u"a\r\nb", u"a<br />\r\nb<br />", u"2 out of 2 lines affected.", true},
    });
    runTable(rewrite(u"br", KyLinesEndWithTag, false), {
        {"HTML", u"a\r\nb\r\n", u"a<br>\r\nb<br>\r\n", u"2 out of 2 lines affected.", true},
    });
}

TEST(KyLineTools, IndentsAndUnindents)
{
    runTable(rewrite(u"\t", KyLinesPrefix), {
        {"indent skips empty lines", u"a\r\n\r\nb", u"\ta\r\n\r\n\tb", u"2 out of 3 lines affected.", true},
    });
    // One level is a single TAB or up to tabWidth spaces, not both: the TAB goes and the two
    // spaces after it stay. With width 4, six spaces leave two and two spaces leave none; a line
    // with nothing to remove is not counted.
    runTable(rewrite(u"", KyLinesUnindent, false, 4), {
        {"TAB before spaces", u"\t  a\r\n      b\r\nc", u"  a\r\n  b\r\nc", u"2 out of 3 lines affected.", true},
        {"fewer spaces than the width", u"  a\n", u"a\r\n", u"1 out of 1 line affected.", true},
    });
    runTable(rewrite(u"", KyLinesUnindent, false, 0), {
        {"no tab width removes no spaces", u"  a", u"  a", u"0 out of 1 line affected.", true},
    });
}

TEST(KyLineTools, TrimsLineEndsAndStarts)
{
    runTable(rewrite(u"", KyLinesTrimLineEnds), {
        {"ends", u" a \t\r\n b", u" a\r\n b", u"1 out of 2 lines affected.", true},
        {"nothing to trim still replaces", u"a\r\nb", u"a\r\nb", u"0 out of 2 lines affected.", true},
        {"white-space line becomes empty", u"  \r\nx", u"\r\nx", u"1 out of 2 lines affected.", true},
    });
    runTable(rewrite(u"", KyLinesTrimLineStarts), {
        {"starts", u" a \r\n\fb", u"a \r\nb", u"2 out of 2 lines affected.", true},
    });
    runTable(rewrite(u"", KyLinesTrimLineStartsAndEnds), {
        {"both", u" a \r\nb\r\n", u"a\r\nb\r\n", u"1 out of 2 lines affected.", true},
    });
}

TEST(KyLineTools, ChangesCase)
{
    runTable(KyToLowercase, {
        {"counts upper-case letters", u"AbC\r\nD", u"abc\r\nd", u"3 characters changed to lowercase.", true},
        {"one", u"aB", u"ab", u"1 character changed to lowercase.", true},
        {"none", u"abc 1", u"abc 1", u"No characters were changed to lowercase.", false},
        {"empty selection", u"", u"", u"", false},
    });
    runTable(KyToUppercase, {
        {"beyond ASCII", u"\u00e9a", u"\u00c9A", u"2 characters changed to uppercase.", true},
        {"none", u"AB\r\n", u"AB\r\n", u"No characters were changed to uppercase.", false},
    });
    runTable(KyInvertCase, {
        {"both ways", u"aB1", u"Ab1", u"2 characters inverted.", true},
        {"none", u"12", u"12", u"No characters were inverted.", false},
    });
    // The first letter of a word goes to upper case and the rest to lower case, so hELLO becomes
    // Hello. A word that begins with a digit is passed over whole, or 1ABC would come out as 1abc.
    runTable(KyCapitalizeWords, {
        {"words at line starts", u"hELLO wORLD\r\nnew line", u"Hello World\r\nNew Line",
         u"Each word of the selected text was capitalized.", true},
        {"a word beginning with a digit stays", u"1ABC", u"1ABC", u"No characters were changed.", false},
        {"already capitalized", u"Ab Cd", u"Ab Cd", u"No characters were changed.", false},
        {"empty selection", u"", u"", u"", false},
    });
}

TEST(KyLineTools, RemovesBlankLines)
{
    // A blank line is a CR LF directly after another: three in a row after a hold two blank lines,
    // and the pair after b one more, giving 3. A break at the very start follows no other and is
    // kept.
    runTable(KyRemoveAllBlankLines, {
        {"runs of blank lines", u"a\r\n\r\n\r\nb\r\n\r\nc", u"a\r\nb\r\nc", u"3 blank lines removed.", true},
        {"a line of spaces is not blank", u"a\r\n \r\nb", u"a\r\n \r\nb", u"No blank lines removed.", false},
        {"blank line at the very start stays", u"\r\na\r\n", u"\r\na\r\n", u"No blank lines removed.", false},
        {"LF alone is no break here", u"a\n\nb", u"a\n\nb", u"No blank lines removed.", false},
        {"empty selection", u"", u"", u"", false},
    });
    runTable(KyRemoveExtraBlankLines, {
        {"three blank lines leave one", u"a\r\n\r\n\r\n\r\nb", u"a\r\n\r\nb", u"2 blank lines removed.", true},
        {"one blank line stays", u"a\r\n\r\nb", u"a\r\n\r\nb", u"No blank lines removed.", false},
    });
    // CR CR LF has precedence: when one is found only those shrink, and the CR LF pair before c
    // stays. Otherwise each CR LF CR LF becomes one CR LF in a single pass, so the four breaks
    // after b leave two; with the pair after a that removes 1 + 2 = 3.
    runTable(KyRemoveDoubleLineBreaks, {
        {"CR CR LF first", u"a\r\r\nb\r\n\r\nc", u"a\r\nb\r\n\r\nc", u"1 blank line removed.", true},
        {"then CR LF CR LF, one pass", u"a\r\n\r\nb\r\n\r\n\r\n\r\nc", u"a\r\nb\r\n\r\nc",
         u"3 blank lines removed.", true},
        {"none", u"a\r\nb", u"a\r\nb", u"No blank lines removed.", false},
    });
}

TEST(KyLineTools, JoinsLines)
{
    // The kind of break is chosen for the whole selection: with a CR LF in it only CR LF is
    // joined, otherwise LF. A break at the end is neither changed nor counted, so the second case
    // reports 1.
    runTable(KyJoinLines, {
        {"CR LF", u"a\r\nb\r\nc", u"a b c", u"2 line breaks removed (changed to spaces).", true},
        {"final CR LF kept", u"a\r\nb\r\n", u"a b\r\n", u"1 line break removed (changed to spaces).", true},
        {"LF alone, final LF kept", u"a\nb\nc\n", u"a b c\n", u"2 line breaks removed (changed to spaces).", true},
        {"with CR LF present a lone LF stays", u"a\nb\r\nc", u"a\nb c", u"1 line break removed (changed to spaces).",
         true},
        {"only a final break", u"a\r\n", u"a\r\n", u"No line breaks removed.", false},
        {"empty selection", u"", u"", u"", false},
    });
}

TEST(KyLineTools, RemovesDuplicateLines)
{
    // The six lines are A, a, empty, A, empty, a. The second A and the second a go, both empty
    // lines stay, and the last one ends the text without a break of its own, so the result ends in
    // two CR LF.
    runTable(KyRemoveDuplicateLines, {
        {"first kept, case counts, empty lines stay", u"A\r\na\r\n\r\nA\r\n\r\na",
         u"A\r\na\r\n\r\n", u"2 duplicate lines removed.", true},
        {"final break kept", u"x\r\nx\r\n", u"x\r\n", u"1 duplicate line removed.", true},
        {"none still replaces", u"x\r\ny", u"x\r\ny", u"0 duplicate lines removed.", true},
        {"empty selection", u"", u"", u"", false},
    });
}

TEST(KyLineTools, RemovesTagsAndWhitespace)
{
    runTable(KyRemoveTags, {
        {"tags with a quoted >", u"<p class=\"a>b\">x</p>\r\ny", u"x\r\ny", u"2 tags removed.", true},
        {"one", u"a<br>b", u"ab", u"1 tag removed.", true},
        {"none", u"a > b", u"a > b", u"No tags removed.", false},
        {"empty selection", u"", u"", u"", false},
    });
    runTable(KyRemoveWhitespaceChars, {
        {"spaces, tabs and breaks", u" a\tb\r\nc \n", u"abc", u"Whitespace characters removed.", true},
        {"none still replaces", u"abc", u"abc", u"Whitespace characters removed.", true},
        {"empty selection", u"", u"", u"", false},
    });
}

TEST(KyLineTools, SortsLines)
{
    const auto sortWith = [](unsigned int flags) { return [flags](StrStore& s) { return KySortLines(s, flags); }; };
    // Ordinal order goes by code unit, so capitals come before small letters: A, B, a, b. LF CR is
    // read as one break; as two it would add an empty fifth line to c, b, a, d.
    runTable(sortWith(KySortCaseSensitive), {
        {"ordinal", u"b\r\nB\r\na\r\nA", u"A\r\nB\r\na\r\nb", u"4 lines sorted.", true},
        {"final break kept", u"b\r\na\r\n", u"a\r\nb\r\n", u"2 lines sorted.", true},
        {"LF, CR and LF CR breaks", u"c\nb\ra\n\rd", u"a\r\nb\r\nc\r\nd", u"4 lines sorted.", true},
        {"final LF kept as CR LF", u"b\na\n", u"a\r\nb\r\n", u"2 lines sorted.", true},
        {"one line", u"x", u"x", u"1 line sorted.", true},
        {"empty selection", u"", u"", u"", false},
    });
    runTable(sortWith(KySortCaseSensitive | KySortDescending), {
        {"ordinal descending", u"A\r\nb\r\nB", u"b\r\nB\r\nA", u"3 lines sorted.", true},
    });
    // Flags of 0 sort upwards and ignore case, so b and B tie and keep their input order, for
    // which the sort must be stable. A equals the start of ab and is shorter, so it comes first.
    runTable(sortWith(0), {
        {"ignoring case, ties keep order", u"b\r\nB\r\na\r\nA", u"a\r\nA\r\nb\r\nB", u"4 lines sorted.", true},
        {"shorter first", u"ab\r\nA", u"A\r\nab", u"2 lines sorted.", true},
    });
    runTable(sortWith(KySortDescending), {
        {"ignoring case descending", u"a\r\nC\r\nb\r\n", u"C\r\nb\r\na\r\n", u"3 lines sorted.", true},
    });
}

TEST(KyLineTools, EncodesAndDecodesURLs)
{
    // Each UTF-8 byte is escaped by itself, so U+00E9 gives %C3%A9. The two URL tools report a
    // status for an empty selection, where the other tools here leave it empty.
    runTable(KyURLEncode, {
        {"unreserved stay, the rest as UTF-8 escapes", u"aZ9-._~ /\u00e9\r\n", u"aZ9-._~%20%2F%C3%A9%0D%0A",
         u"URL encode complete.", true},
        {"empty selection", u"", u"", u"Nothing to URL encode.", false},
    });
    // A plus and %20 both decode to a space, though the encoder writes %20. A percent sign without
    // two hexadecimal digits after it is copied as it is, and the tool still reports completion.
    runTable(KyURLDecode, {
        {"escapes and plus", u"a+b%20c%C3%A9%0D%0A", u"a b c\u00e9\r\n", u"URL decode complete.", true},
        {"a broken escape stays", u"100%\r\n%zz", u"100%\r\n%zz", u"URL decode complete.", true},
        {"empty selection", u"", u"", u"Nothing to URL decode.", false},
    });
}

TEST(KyLineTools, NormalizesToFormC)
{
    runTable(KyNormalizeFormC, {
        {"composes", u"e\u0301\r\nA\u030a", u"\u00e9\r\n\u00c5", u"Normalization successful.", true},
        {"already normalised", u"\u00e9 abc\r\n", u"\u00e9 abc\r\n", u"Already normalized; no change.", false},
        {"text after a NUL is kept", std::u16string(u"a\0e\u0301", 4), std::u16string(u"a\0\u00e9", 3),
         u"Normalization successful.", true},
        {"empty selection", u"", u"", u"", false},
    });

    // A surrogate without its partner is not valid UTF-16, so normalization fails. The case stands
    // outside the table because runTable expects failed to be false; the store keeps its one code
    // unit.
    StrStore lone(std::u16string(1, char16_t(0xD800)));
    const KyLineToolResult result = KyNormalizeFormC(lone);
    EXPECT_TRUE(result.failed);
    EXPECT_FALSE(result.replace);
    EXPECT_EQ(lineU8(result.status), "Failed to normalize string (unknown error).");
    EXPECT_EQ(lone.length, 1u);
}

}  // namespace
