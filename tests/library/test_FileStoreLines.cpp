// The text file store: adding and fetching lines, the whole text, bulk edits and type sniffing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "LibraryTestText.h"
#include "FileStore.h"
#include "FileStoreTestLines.h"
#include "KyWide.h"

namespace {

// Adds a text to the store as a heap string. addLine_DeletesPointer takes ownership and sets the
// caller's pointer to null, which the check confirms, so there is no delete here and none may be
// added.
void add(FileStore& store, const std::u16string& text, unsigned int flags)
{
    StrStore* piece = new StrStore(text);
    store.addLine_DeletesPointer(piece, flags);
    EXPECT_EQ(piece, nullptr);
}

using librarytest::utf8;

}  // namespace

// ---------------------------------------------------------------- adding lines

TEST(FileStoreLines, ChunksContinueTheOpenLineUntilALineEnd)
{
    FileStore store;
    add(store, u"ab", FileStore::AddLineOpenUnlessLF);
    add(store, u"cd", FileStore::AddLineOpenUnlessLF);
    // The part before the line feed completes the open line, and "gh" starts a new one that stays
    // open because no line end follows.
    add(store, u"ef\ngh", FileStore::AddLineOpenUnlessLF);
    EXPECT_EQ(linesOf(store), (Lines{u"abcdef", u"gh"}));
    EXPECT_EQ(store.lineState[FileStore::StateLastLineOpen], 1);
    EXPECT_EQ(store.getNextAddLineIndex(), 1u);
    add(store, u"ij\n", FileStore::AddLineOpenUnlessLF);
    EXPECT_EQ(linesOf(store), (Lines{u"abcdef", u"ghij"}));
    EXPECT_EQ(store.lineState[FileStore::StateLastLineOpen], 0);
    EXPECT_EQ(store.getNextAddLineIndex(), 2u);
}

TEST(FileStoreLines, SplittingTable)
{
    // A line end closes a line and does not start another: "a\n" gives one line, but an empty text
    // still gives one empty line. AddLineEntities decodes "&lt;", "&gt;" and "&amp;" in a single
    // pass, so "&amp;amp;" becomes "&amp;" and is not decoded again, and "&quot;" is left as it
    // is.
    struct Case {
        std::u16string text;
        unsigned int flags;
        Lines lines;
    } cases[] = {
        {u"a\r\n\rb", 0, {u"a", u"", u"b"}},  // CR LF is one line end, the lone CR another
        {u"a\n\rb", 0, {u"a", u"b"}},         // LF CR too
        {u"a\n\nb", 0, {u"a", u"", u"b"}},
        {u"\na", 0, {u"", u"a"}},
        {u"a\n", 0, {u"a"}},
        {u"", 0, {u""}},
        {std::u16string(u"ab\0\ncd", 6), 0, {u"ab"}},  // the text ends at a zero character
        {u"x &lt;y&gt; &amp;amp; &quot;", FileStore::AddLineEntities, {u"x <y> &amp; &quot;"}},
        {u"a &lt;\nb &gt;", FileStore::AddLineEntities, {u"a <", u"b >"}},
        {u"&#x41;&lt;",
         FileStore::AddLineEntities | FileStore::AddLineCharRefs,
         {u"A<"}},  // references decoded, AddLineEntities then ignored
    };
    for (const auto& c : cases) {
        // Names the row in failure messages, which would otherwise show only the differing lines.
        SCOPED_TRACE(utf8(c.text) + " flags " + std::to_string(c.flags));
        FileStore store;
        add(store, c.text, c.flags);
        EXPECT_EQ(linesOf(store), c.lines);
    }
}

TEST(FileStoreLines, EmptyTextAndSpaceRule)
{
    FileStore store;
    // In a store without an open line, an empty text does count as a line.
    add(store, u"", 0);
    EXPECT_EQ(linesOf(store), Lines{u""});

    add(store, u"open", FileStore::AddLineLeaveOpen);
    add(store, u"", 0);   // adds nothing and closes the line
    EXPECT_EQ(linesOf(store), (Lines{u"", u"open"}));
    EXPECT_EQ(store.lineState[FileStore::StateLastLineOpen], 0);
    add(store, u"next", 0);
    EXPECT_EQ(linesOf(store), (Lines{u"", u"open", u"next"}));

    FileStore spaced;
    add(spaced, u"word", FileStore::AddLineLeaveOpen);
    // A space is put in only if the line does not already end in one: "word" and "more" get it,
    // but "x" follows "end " directly. The last call lacks AddLineLeaveOpen and so closes the
    // line.
    add(spaced, u"more", FileStore::AddLineLeaveOpen | FileStore::AddLineSpaceBefore);
    add(spaced, u"end ", FileStore::AddLineLeaveOpen | FileStore::AddLineSpaceBefore);
    add(spaced, u"x", FileStore::AddLineSpaceBefore);
    EXPECT_EQ(linesOf(spaced), Lines{u"word more end x"});

    // Flag 0x20 starts a new line even after an open one.
    add(spaced, u"a", FileStore::AddLineLeaveOpen);
    add(spaced, u"b", FileStore::AddLineNewLine);
    EXPECT_EQ(linesOf(spaced), (Lines{u"word more end x", u"a", u"b"}));

    // A null text stands for an empty one.
    StrStore* none = nullptr;
    spaced.addLine_DeletesPointer(none, 0);
    // The three lines checked above and the empty one that the null text added.
    EXPECT_EQ(spaced.lines.size(), 4u);
}

TEST(FileStoreLines, SingleLineIsTakenOverWithoutACopy)
{
    FileStore store;
    StrStore* text = new StrStore(u"one line");
    // The address is saved before the call, since the string belongs to the store afterwards.
    // Finding the same address in the line shows that the characters were not copied.
    const char16_t* buffer = text->buffer;
    store.addLine_DeletesPointer(text, 0);
    EXPECT_EQ(store.lines.at(0)->buffer, buffer);
}

TEST(FileStoreLines, EolIndexAndEmptyTo)
{
    unsigned long long eol = 0;
    // CR LF and LF CR count as one line end of two characters, while the first of two CRs ends the
    // line alone. In these texts the line end's position and its length are the same number: 2 and
    // 2, then 1 and 1. A text without a line end, or a null one, gives -1.
    EXPECT_EQ(FileStore::addLine_DeletesPointer_GetEOLIndex(u"ab\r\ncd", eol), 2);
    EXPECT_EQ(eol, 2u);
    EXPECT_EQ(FileStore::addLine_DeletesPointer_GetEOLIndex(u"ab\n\rcd", eol), 2);
    EXPECT_EQ(eol, 2u);
    EXPECT_EQ(FileStore::addLine_DeletesPointer_GetEOLIndex(u"a\r\rb", eol), 1);
    EXPECT_EQ(eol, 1u);
    EXPECT_EQ(FileStore::addLine_DeletesPointer_GetEOLIndex(u"abc", eol), -1);
    EXPECT_EQ(FileStore::addLine_DeletesPointer_GetEOLIndex(nullptr, eol), -1);

    FileStore store = storeOf({u"x"});
    store.reset_EmptyTo(2, 3);
    EXPECT_EQ(linesOf(store), (Lines{u"", u"", u"   "}));
    EXPECT_EQ(store.lineState[FileStore::StateLastLineOpen], 1);
    add(store, u"y", 0);
    EXPECT_EQ(linesOf(store), (Lines{u"", u"", u"   y"}));
}

TEST(FileStoreLines, AppendingAStoreToItself)
{
    FileStore store = storeOf({u"a", u"b"});
    // The store grows while it is being read, so the copying must stop at the two lines present at
    // the start. Otherwise it would keep meeting its own additions.
    store << store;
    EXPECT_EQ(linesOf(store), (Lines{u"a", u"b", u"a", u"b"}));
}

// ---------------------------------------------------------------- fetching lines

TEST(FileStoreLines, FetchingLines)
{
    FileStore store = storeOf({u"first", u"", u"a\tb\tc", u"caf\u00e9 \U0001F600"});
    SpecificLocation where;
    EXPECT_EQ(std::u16string(store.getLine(2, &where)), u"a\tb\tc");
    EXPECT_EQ(where, SpecificLocation(-1, 3, -1));
    EXPECT_EQ(store.cursor, where);
    EXPECT_EQ(store.lineState[FileStore::StateLastLineNumber], 3);
    EXPECT_EQ(std::u16string(store.currentLineText), u"a\tb\tc");
    // Indexes past the last line return null, and the location may be null too.
    EXPECT_EQ(store.getLine(4, &where), nullptr);
    EXPECT_EQ(store.getLine(1000000, nullptr), nullptr);
    EXPECT_EQ(std::u16string(store.getLine(1, nullptr)), u"");   // an empty line is not a missing one

    store.setCurrentLocation(1, 4);
    EXPECT_EQ(std::u16string(store.getLine2(0)), u"first");
    EXPECT_EQ(store.cursor, SpecificLocation(-1, 1, 4));   // getLine2 leaves the cursor
    char16_t* copy = store.getLineCopy(0);
    EXPECT_EQ(std::u16string(copy), u"first");
    // getLineCopy hands over an array that the caller must release with delete[]; getLineA_Old
    // does the same, while getLineA puts its result into the unique_ptr.
    delete[] copy;
    EXPECT_EQ(store.getLineCopy(9), nullptr);

    std::unique_ptr<char[]> ansi;
    // The accented letter fits into one byte, but the emoji does not exist in that encoding. Its
    // two UTF-16 units together become a single "?".
    EXPECT_STREQ(store.getLineA(ansi, 3, nullptr), "caf\xE9 ?");
    const char* old = nullptr;
    EXPECT_STREQ(store.getLineA_Old(old, 0, nullptr), "first");
    delete[] old;

    StrStore tabs;
    EXPECT_EQ(std::u16string(store.getLineConvertTabs(tabs, 2).c_str()), u"a b c");
    // A line without tabs is returned as the stored line itself, not as a copy in tabs. A caller
    // has to use the returned reference, since tabs holds the text only if something was
    // converted.
    EXPECT_EQ(&store.getLineConvertTabs(tabs, 0), store.lines.at(0));
    // For a missing line the result is the caller's own string, emptied.
    EXPECT_EQ(&store.getLineConvertTabs(tabs, 7), &tabs);
    EXPECT_EQ(tabs.length, 0u);

    store.eolType = 3;
    // Counts UTF-8 bytes: 3 for "caf", 2 for the accented letter, 1 for the space, 4 for the emoji
    // and 2 for the line end of type 3, together 12.
    EXPECT_EQ(store.getLineSerializedBytes(3), 3u + 2 + 1 + 4 + 2);
    EXPECT_EQ(store.getLineSerializedBytes(8), 0u);
    EXPECT_EQ(std::u16string(store.getLine_FirstNonEmpty()), u"first");
    // The whole line is compared and case matters, as the next check shows.
    EXPECT_TRUE(store.hasLineCase(StrStore(u"first")));
    EXPECT_FALSE(store.hasLineCase(StrStore(u"First")));
    EXPECT_TRUE(store.replaceLine(u"changed", 0));
    EXPECT_FALSE(store.replaceLine(u"x", 9));
    EXPECT_EQ(linesOf(store)[0], u"changed");
}

// ---------------------------------------------------------------- whole text

TEST(FileStoreLines, WholeText)
{
    FileStore store = storeOf({u"a", u"b", u"c"});
    StrStore out(u"old");
    // The return value is null without WholeReturnText, although out has been filled and its old
    // content replaced.
    EXPECT_EQ(store.getWholeFile(out, 0), nullptr);
    EXPECT_EQ(std::u16string(out.c_str()), u"a\nb\nc");
    EXPECT_EQ(std::u16string(store.getWholeFile(out, FileStore::WholeCrLf | FileStore::WholeReturnText)),
              u"a\r\nb\r\nc");
    // Appending adds no separator, so the new "a" directly follows the old "c". Line ends stand
    // between lines and not after the last one.
    store.getWholeFile(out, FileStore::WholeAppend);
    EXPECT_EQ(std::u16string(out.c_str()), u"a\r\nb\r\nca\nb\nc");

    StrStore shown(u"[");
    // A null store is printed as "(nullptr)" and does not end the chain.
    shown << store << u"]" << static_cast<const FileStore*>(nullptr);
    EXPECT_EQ(std::u16string(shown.c_str()), u"[a\nb\nc](nullptr)");

    EXPECT_EQ(store.getNumBytes(0x2), 3u);
    // Three characters and three line ends of one byte make 6; flag 0x2 leaves the line ends out.
    // With type 3 below a line end takes 2 bytes, so the sum is 3 + 6 = 9.
    EXPECT_EQ(store.getNumBytes(0), 6u);
    // With 0x1 the characters count as 4.5, which together with the three line ends makes 7.5
    // before rounding.
    EXPECT_EQ(store.getNumBytes(0x1), 7u);   // 3 x 1.5, rounded down
    store.eolType = 3;
    EXPECT_EQ(store.getNumBytes(0), 9u);
    // The comparison is strict and ignores line ends: 3 characters are more than 2 but not more
    // than 3.
    EXPECT_TRUE(store.isBiggerThanChars(2));
    EXPECT_FALSE(store.isBiggerThanChars(3));

    FileStore same = storeOf({u"a", u"b", u"c"});
    // The two stores have different line end types by now, so equality depends on the lines and
    // not on that setting.
    EXPECT_TRUE(store == same);
    same.replaceLine(u"C", 2);
    EXPECT_FALSE(store == same);
}

TEST(FileStoreLines, WholeTextWithLocations)
{
    FileStore store = storeOf({u"ab", u"", u"cd"});
    StrStoreEx out;
    store.getWholeFileWithLoc(out, 0);
    EXPECT_EQ(std::u16string(out.c_str()), u"abcd");
    SpecificLocation loc;
    out.getLocation(loc, 2, StrStoreEx::LocationOnly);
    EXPECT_EQ(loc.line, 3);
    EXPECT_EQ(loc.column, 1);

    store.getWholeFileWithLoc(out, 0x2);
    EXPECT_EQ(std::u16string(out.c_str()), u"ab  cd");
    out.getLocation(loc, 1, StrStoreEx::LocationOnly);
    EXPECT_EQ(loc, SpecificLocation(-1, 1, 2));
    out.getLocation(loc, 3, StrStoreEx::LocationOnly);
    EXPECT_EQ(loc.line, 2);
    out.getLocation(loc, 5, StrStoreEx::LocationOnly);
    EXPECT_EQ(loc, SpecificLocation(-1, 3, 2));
}

// ---------------------------------------------------------------- bulk edits

TEST(FileStoreLines, BulkEdits)
{
    FileStore store = storeOf({u"  a b  ", u"\tx&amp;y&#65; "});
    store.trim();
    EXPECT_EQ(linesOf(store), (Lines{u"a b", u"x&amp;y&#65;"}));
    // Named and numeric references are both decoded: "&amp;" becomes "&" and "&#65;" becomes "A".
    store.convertCharacterReferences();
    EXPECT_EQ(linesOf(store), (Lines{u"a b", u"x&yA"}));
    // The search is case-sensitive, so the "A" in the second line is not touched and the count is
    // 1.
    EXPECT_EQ(store.replaceStringCase(u"a", u"AA"), 1);
    EXPECT_EQ(linesOf(store), (Lines{u"AA b", u"x&yA"}));

    // Writing a terminator into the buffer leaves the stored length at its old value; refresh
    // brings the two back in line and the text ends after "x".
    store.lines.at(1)->buffer[1] = 0;   // written from outside
    store.refresh();
    EXPECT_EQ(linesOf(store), (Lines{u"AA b", u"x"}));
}

TEST(FileStoreLines, RemoveDuplicateLines)
{
    FileStore store = storeOf({u"a", u"b", u"a", u"", u"", u"b"});
    // The first copy of a line stays in place and later ones go. Empty lines are exempt, so both
    // of them remain and the count covers just the second "a" and the second "b".
    EXPECT_EQ(store.removeDuplicateLines(), 2);
    EXPECT_EQ(linesOf(store), (Lines{u"a", u"b", u"", u""}));
    EXPECT_EQ(store.removeDuplicateLines(), 0);
}

TEST(FileStoreLines, CombineBlankLinesKeepsTheFileSettings)
{
    FileStore store = storeOf({u"a", u"", u" \t", u"b", u"", u""});
    // The string is not deleted here: the store holds it from now on. The settings below are set
    // to recognisable values because combining must not lose them along with the removed lines.
    store.fileName = new StrStore(u"/docs/page.html");
    store.codePage = 1252;
    store.hasBOM = false;
    store.eolType = 1;
    store.declarationMode = 1;
    // A line of white space counts as blank. The run in the middle shrinks to one empty line and
    // the two blanks at the end disappear entirely, so 1 + 2 = 3 lines are removed.
    EXPECT_EQ(store.combineBlankLines(), 3);
    EXPECT_EQ(linesOf(store), (Lines{u"a", u"", u"b"}));
    ASSERT_NE(store.fileName, nullptr);
    EXPECT_EQ(std::u16string(store.fileName->c_str()), u"/docs/page.html");
    EXPECT_EQ(store.codePage, 1252);
    EXPECT_FALSE(store.hasBOM);
    EXPECT_EQ(store.eolType, 1);
    EXPECT_EQ(store.declarationMode, 1);

    // Nothing to combine: unchanged, even with a blank last line.
    FileStore plain = storeOf({u"a", u"", u"b", u""});
    EXPECT_EQ(plain.combineBlankLines(), 0);
    EXPECT_EQ(linesOf(plain), (Lines{u"a", u"", u"b", u""}));
}

TEST(FileStoreLines, Sorting)
{
    FileStore store = storeOf({u"b", u"A", u"c"});
    // The sorts alternate in direction, so each call has to move lines. "A" comes before "b" with
    // or without regard to case, which is why both kinds give the same order here.
    store.sortNoCaseDescend();
    EXPECT_EQ(linesOf(store), (Lines{u"c", u"b", u"A"}));
    store.sortNoCase();
    EXPECT_EQ(linesOf(store), (Lines{u"A", u"b", u"c"}));
    store.sortCaseDescend();
    EXPECT_EQ(linesOf(store), (Lines{u"c", u"b", u"A"}));
    store.sortCase();
    EXPECT_EQ(linesOf(store), (Lines{u"A", u"b", u"c"}));
}

// ---------------------------------------------------------------- content tests

TEST(FileStoreLines, ContentTests)
{
    EXPECT_FALSE(storeOf({u" ", u"\t"}).containsNonWhitespace());
    EXPECT_TRUE(storeOf({u" ", u"\t"}).containsOnlyWhitespace());
    EXPECT_TRUE(storeOf({u" ", u"x"}).containsNonWhitespace());
    // A vertical tab is white space, but not HTML white space.
    EXPECT_FALSE(storeOf({u"\v"}).containsNonWhitespace());
    EXPECT_TRUE(storeOf({u"\v"}).containsNonWhitespace_HTML5());
    EXPECT_FALSE(storeOf({u"\f \r"}).containsNonWhitespace_HTML5());

    FileStore store = storeOf({u"intro", u"  <Body class=x>", u"<p>body text"});
    // Results are line indexes from 0, with -1 for no match and -2 for a null text.
    EXPECT_EQ(store.getFirstLineStartsWithIndex(nullptr, 0), -2);
    EXPECT_EQ(store.getFirstLineStartsWithIndex(u"<body", 0), 1);
    EXPECT_EQ(store.getFirstLineStartsWithIndex(u"<body", FileStore::StartsCaseSensitive), -1);
    EXPECT_EQ(store.getFirstLineStartsWithIndex(u"body", FileStore::StartsCaseSensitive | FileStore::StartsAnywhere),
              2);
    EXPECT_EQ(store.getFirstLineStartsWithIndex(u"body", FileStore::StartsSetCursor | FileStore::StartsAnywhere), 1);
    EXPECT_EQ(store.cursor.line, 2);
    // The cursor counts from 1 and includes the indentation: "<" is in column 3 and "Body" begins
    // in column 4.
    EXPECT_EQ(store.cursor.column, 4);
    EXPECT_EQ(store.getFirstLineStartsWithIndex(u"<Body", FileStore::StartsSetCursor), 1);
    EXPECT_EQ(store.cursor.column, 3);

    Lines many(60, u"x");
    many[55] = u"target";
    FileStore long_ = storeOf(many);
    EXPECT_EQ(long_.getFirstLineStartsWithIndex(u"target", 0), 55);
    EXPECT_EQ(long_.getFirstLineStartsWithIndex(u"target", FileStore::StartsFirst50Lines), -1);
}

// ---------------------------------------------------------------- type sniffing

TEST(FileStoreLines, LooksLikeFileType)
{
    // With 39 lines of plain text in front, the doctype becomes the 40th line, a test of how far
    // the search for HTML reaches.
    Lines doctypeLate(39, u"text");
    doctypeLate.push_back(u"<!DOCTYPE html>");
    // The type numbers match those in the extension table at the end: 1 is html, 11 css, 13 js and
    // 38 json. -1 means that nothing was recognised, which is also the result for a lone "<p>"
    // line.
    struct Case {
        const char* name;
        Lines lines;
        int type;
    } cases[] = {
        {"json object", {u"{", u"  \"key\": 1", u"}"}, 38},
        {"json over blank lines", {u"{", u"", u"   ", u"\"k\": 2}"}, 38},
        {"css rule", {u"body {", u"  color: red;", u"}"}, 11},
        {"css rule on one line", {u"h1, h2 { margin: 0 }"}, 11},
        {"css comment", {u"/* site styles */", u"p { }"}, 11},
        {"css at-rule", {u"@import url(a.css);"}, 11},
        {"css at-rule in capitals", {u"@MEDIA screen"}, 11},
        {"unknown at-rule", {u"@foo"}, -1},
        {"brace at the end", {u"selector {"}, 11},
        {"var", {u"var x = 1;"}, 13},
        {"parenthesised function", {u"  ((function () {", u"})());"}, 13},
        {"jquery", {u"$(document).ready(f);"}, 13},
        {"line comment", {u"// helpers", u"http://example.com/"}, 13},
        {"link list", {u"https://a.example/", u"https://b.example/x"}, 8},
        {"paragraph", {u"<p>hello</p>"}, -1},
        {"doctype on line 40", doctypeLate, 1},
        {"html anywhere", {u"x", u"see <HTML> here"}, 1},
        {"blank", {u"", u"  "}, -1},
        {"empty", {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The store is const, so recognising a type must not move the cursor or change any line.
        const FileStore store = storeOf(c.lines);
        EXPECT_EQ(store.getLooksLikeFileType(), c.type);
        // Checks the CSS test against the general one: it must be true for the rows of type 11 and
        // false for the rest.
        EXPECT_EQ(store.looksLikeCSS(), c.type == 11);
    }
}

TEST(FileStoreLines, LinkListsAndMarkers)
{
    // The start value 7 is neither of the two possible answers, so the checks show that the call
    // really writes the marker.
    unsigned int marker = 7;
    // A marker in the first line decides the matter, and the line after it need not be a link. The
    // output is 1 in that case and 0 when the links themselves were the reason.
    EXPECT_TRUE(storeOf({u"QXEJOBTYPELINKCHECKTEXTLIST", u"not a url"}).looksLikeTextLinks_List(&marker));
    EXPECT_EQ(marker, 1u);
    EXPECT_TRUE(storeOf({u"http://a/", u"MAILTO:x@y", u""}).looksLikeTextLinks_List(&marker));
    EXPECT_EQ(marker, 0u);
    EXPECT_FALSE(storeOf({u"http://a/", u"", u"ftp://b/"}).looksLikeTextLinks_List(nullptr));
    EXPECT_FALSE(storeOf({u""}).looksLikeTextLinks_List(nullptr));
    EXPECT_FALSE(FileStore().looksLikeTextLinks_List(nullptr));
    Lines twelve(12, u"https://example.com/");
    twelve[11] = u"not a link";   // only the first 10 are looked at
    EXPECT_TRUE(storeOf(twelve).looksLikeTextLinks_List(nullptr));

    EXPECT_TRUE(storeOf({u"QMVJOBTYPELINKCHECKTEXTRANDOM"}).looksLikeTextLinks_Random(&marker));
    EXPECT_EQ(marker, 1u);
    EXPECT_TRUE(storeOf({u"QXEJOBTYPELINKCHECKTEXTRANDOM", u"x"}).looksLikeTextLinks_Random(&marker));
    // The marker must be the whole line: one more character makes it fail, and the output is set
    // back to 0.
    EXPECT_FALSE(storeOf({u"QXEJOBTYPELINKCHECKTEXTRANDOMX"}).looksLikeTextLinks_Random(&marker));
    EXPECT_EQ(marker, 0u);
    EXPECT_FALSE(FileStore().looksLikeTextLinks_Random(&marker));
}

TEST(FileStoreLines, OtherSniffers)
{
    // looksLikeHTML finds the doctype behind other text, whereas looksLikeHTML2 wants it first,
    // with nothing but white space before it.
    EXPECT_TRUE(storeOf({u"x", u"<!DocType html>"}).looksLikeHTML());
    EXPECT_FALSE(storeOf({u"<p>"}).looksLikeHTML());
    EXPECT_TRUE(storeOf({u"\f", u" \t<!doctype HTML>"}).looksLikeHTML2());
    EXPECT_FALSE(storeOf({u"<p>", u"<!doctype html>"}).looksLikeHTML2());
    EXPECT_TRUE(storeOf({u"", u"  <?xml version=\"1.0\"?>"}).looksLikeXML());
    // The XML declaration is compared with case, unlike the doctype.
    EXPECT_FALSE(storeOf({u"<?XML version=\"1.0\"?>"}).looksLikeXML());
    // A comment line is passed over and the word "function" may have any case. A first line such
    // as "a { }" settles the question before the function below it is seen.
    EXPECT_TRUE(storeOf({u"// c", u"  Function f() {}"}).looksLikeJavaScript());
    EXPECT_FALSE(storeOf({u"a { }", u"function f() {}"}).looksLikeJavaScript());

    // mkstemp writes the final name into this array and creates the file. The descriptor is closed
    // at once because the streams below open the file by name.
    char path[] = "/tmp/qm-sniff-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    std::ofstream(path, std::ios::binary) << "<!DOCTYPE html>\n<p>";
    // The start value must be overwritten, so the 0 checked after the call is a result and not a
    // leftover.
    unsigned int flags = 9;
    EXPECT_TRUE(FileStore::looksLikeHTML(KyWide::fromUtf8(path).c_str(), &flags));
    EXPECT_EQ(flags, 0u);
    // The explicit length 8 keeps the two zero characters behind the 6 characters of "<html>";
    // without it the string would end at the first zero and the content would not be binary.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string("<html>\0\0", 8);
    EXPECT_FALSE(FileStore::looksLikeHTML(KyWide::fromUtf8(path).c_str(), &flags));
    EXPECT_EQ(flags, 1u);   // "stream is binary"
    // A file that cannot be opened gives false with flags 0, so the flags do not tell it from a
    // readable text file that is not HTML.
    EXPECT_FALSE(FileStore::looksLikeHTML(u"/nonexistent/qm", &flags));
    EXPECT_EQ(flags, 0u);
    std::remove(path);
}

TEST(FileStoreLines, FileTypeTables)
{
    // Case is ignored, but the whole extension must match: "ht" and "jso" are not accepted as
    // beginnings of longer ones. An empty extension has a type of its own, 10, apart from -1 for
    // an unknown one.
    EXPECT_EQ(FileStore::getFileTypeForExtension(StrStore(u"PHP")), 1);
    EXPECT_EQ(FileStore::getFileTypeForExtension(StrStore(u"xhtml")), 1);
    EXPECT_EQ(FileStore::getFileTypeForExtension(StrStore(u"txt")), -1);
    EXPECT_EQ(FileStore::getFileTypeForExtension(StrStore(u"CSS")), 11);
    EXPECT_EQ(FileStore::getFileTypeForExtension(StrStore(u"ht")), -1);
    EXPECT_EQ(FileStore::getFileTypeForExtension(StrStore(u"")), 10);
    EXPECT_EQ(FileStore::getFileTypeForExtension(StrStore(u"js")), FileStore::TypeJavaScript);
    EXPECT_EQ(FileStore::getFileTypeForExtension(StrStore(u"MJS")), FileStore::TypeJavaScript);
    EXPECT_EQ(FileStore::getFileTypeForExtension(StrStore(u"cjs")), FileStore::TypeJavaScript);
    EXPECT_EQ(FileStore::getFileTypeForExtension(StrStore(u"json")), FileStore::TypeJSON);
    EXPECT_EQ(FileStore::getFileTypeForExtension(StrStore(u"webmanifest")), FileStore::TypeJSON);
    EXPECT_EQ(FileStore::getFileTypeForExtension(StrStore(u"jsonl")), FileStore::TypeJSONLines);
    EXPECT_EQ(FileStore::getFileTypeForExtension(StrStore(u"NDJSON")), FileStore::TypeNDJSON);
    EXPECT_EQ(FileStore::getFileTypeForExtension(StrStore(u"jso")), -1);
    // Case is ignored here too, and whatever follows the ";" does not take part in the comparison.
    EXPECT_EQ(FileStore::getFileTypeFromMimeType(StrStore(u"Text/HTML; charset=utf-8")), 1);
    EXPECT_EQ(FileStore::getFileTypeFromMimeType(StrStore(u"text/plain")), -1);
    // The reverse direction: the default extension for a type. Types 8, 10 and -1 have none and
    // must return null, not an empty string.
    const struct {
        int type;
        const char16_t* extension;
    } defaults[] = {{1, u"html"}, {11, u"css"}, {13, u"js"}, {22, u"xml"}, {38, u"json"}, {39, u"txt"},
                    {40, u"csv"}, {41, u"svg"}, {42, u"jsonl"}, {43, u"ndjson"}, {8, nullptr}, {10, nullptr},
                    {-1, nullptr}};
    for (const auto& d : defaults) {
        const char16_t* got = FileStore::getExtension_Default(d.type);
        // The null check comes first because a std::u16string cannot be built from a null pointer;
        // an unexpected null then shows up as "(null)" in the failure message and does not crash
        // the test.
        if (d.extension)
            EXPECT_EQ(std::u16string(got ? got : u"(null)"), d.extension) << d.type;
        else
            EXPECT_EQ(got, nullptr) << d.type;
    }
}
