// The text file store's read cursor: peeking, tokens and cutting text up to a mark.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LibraryTestText.h"
#include "FileStore.h"
#include "FileStoreTestLines.h"
#include "KyWide.h"

namespace {

using librarytest::text;

// Every token of the store from its start, with the cursor after each.
std::vector<std::u16string> tokens(FileStore& store, int mode)
{
    std::vector<std::u16string> out;
    StrStore token;
    // An empty token marks the end. The limit of 100 keeps a cursor that stops advancing from
    // hanging the test, and it is also the most tokens this helper can return.
    for (int guard = 0; guard < 100; ++guard) {
        store.getToken(token, mode);
        if (token.length == 0) break;
        out.push_back(text(token));
    }
    return out;
}

}  // namespace

TEST(FileStoreCursor, PositioningAndPeeking)
{
    FileStore store = storeOf({u"a b", u"", u"xyz"});
    EXPECT_EQ(store.getCurrentChar(), 0);          // no line yet
    EXPECT_EQ(store.getCurrentCharPointer(), nullptr);
    store.setCurrentLocation(1, -5);                  // the column stays unset
    EXPECT_EQ(store.cursor.column, -1);
    EXPECT_EQ(store.getCurrentChar(), u'a');          // -1 and 1 both mean the first character
    // The search begins behind the current character: from "a" the next one is the space, and with
    // NextCharNotWhite it is "b".
    EXPECT_EQ(store.getNextChar(0), u' ');
    EXPECT_EQ(store.getNextChar(FileStore::NextCharNotWhite), u'b');
    store.setCurrentLocation(0, 3);
    EXPECT_EQ(store.cursor.line, 1);
    EXPECT_EQ(store.getCurrentChar(), u'b');
    EXPECT_EQ(store.getNextChar(0), 0);
    store.setCurrentLocation(1, 4);                   // one past the last character: the line end
    EXPECT_EQ(store.getCurrentChar(), 0);
    // At the line end the pointer is valid and points to the terminator. It is null only in the
    // state checked first, where the cursor is on no line.
    EXPECT_EQ(*store.getCurrentCharPointer(), 0);

    const char16_t* line = store.lines.at(0)->buffer;
    // A pointer into the current line becomes its offset plus 1, so line + 2 is column 3. A
    // pointer outside the line leaves the column untouched.
    store.setCurrentCharPointer(line + 2);
    EXPECT_EQ(store.cursor.column, 3);
    store.setCurrentCharPointer(line + 3);            // the terminator is inside
    EXPECT_EQ(store.cursor.column, 4);
    store.setCurrentCharPointer(line + 4);            // beyond it is not
    EXPECT_EQ(store.cursor.column, 4);
    store.setCurrentLocation(1, 1);
    EXPECT_TRUE(store.isCharOnLine(u'b', FileStore::ScanFromCursor));
    EXPECT_FALSE(store.isCharOnLine(u'a', FileStore::ScanFromCursor));  // only after the current character
    // Without ScanFromCursor nothing is searched and the answer is false, even though the
    // character is on the line.
    EXPECT_FALSE(store.isCharOnLine(u'b', 0));
    EXPECT_TRUE(store.isStringOnLine(u" b", FileStore::ScanFromCursor));
    // The match would have to start at the current character, which the search skips.
    EXPECT_FALSE(store.isStringOnLine(u"a ", FileStore::ScanFromCursor));
    EXPECT_FALSE(store.isStringOnLine(nullptr, FileStore::ScanFromCursor));
}

TEST(FileStoreCursor, EndOfFile)
{
    FileStore empty;
    empty.setCurrentLocation(0, 0);
    // The line is written directly because setCurrentLocation takes 0 as "leave the line alone".
    empty.cursor.line = 0;
    EXPECT_FALSE(empty.isAtEndOfFile());              // line 0 with no lines
    FileStore store = storeOf({u"ab", u"cd"});
    store.cursor.line = -1;
    EXPECT_TRUE(store.isAtEndOfFile());
    store.setCurrentLocation(1, 1);
    EXPECT_FALSE(store.isAtEndOfFile());
    store.setCurrentLocation(2, 2);
    EXPECT_FALSE(store.isAtEndOfFile());
    // The last line has two characters, so column 2 is still on text and column 3 is the end of
    // the file. The end of an earlier line would not count, since more lines follow.
    store.setCurrentLocation(2, 3);
    EXPECT_TRUE(store.isAtEndOfFile());
    store.setCurrentLocation(3, 1);
    EXPECT_TRUE(store.isAtEndOfFile());
}

TEST(FileStoreCursor, NextCurrentString)
{
    FileStore store = storeOf({u"  <!-- note -->"});
    store.setCurrentLocation(1, 1);
    EXPECT_FALSE(store.isNextCurrentString(u"<!--", 0));
    // Skipping white space serves the comparison alone: without NextMovePast the cursor stays in
    // column 1 after a match.
    EXPECT_TRUE(store.isNextCurrentString(u"<!--", FileStore::NextSkipWhiteSpace));
    EXPECT_EQ(store.cursor.column, 1);                // flag 0: the cursor stays
    store.setCurrentLocation(1, 3);
    EXPECT_TRUE(store.isNextCurrentString(u"<!--", FileStore::NextMovePast));
    // The mark starts in column 3 and has 4 characters, so the cursor lands in column 7, directly
    // behind it.
    EXPECT_EQ(store.cursor.column, 7);
    EXPECT_EQ(store.getCurrentChar(), u' ');
    store.setCurrentLocation(1, 1);
    EXPECT_TRUE(store.isNextCurrentString(u"<!--", FileStore::NextSkipWhiteSpace | FileStore::NextMovePast));
    EXPECT_EQ(store.cursor.column, 7);
    // The line has 15 characters, so column 16 is its end. Even an empty string does not match
    // there.
    store.setCurrentLocation(1, 16);
    EXPECT_FALSE(store.isNextCurrentString(u"", 0));  // at the end of the line
}

TEST(FileStoreCursor, NextLineWalksTheLines)
{
    FileStore store = storeOf({u"one", u"", u"three"});
    // The walk starts with the line the cursor is on, and starting in column 2 does not shorten
    // the first line. An empty line comes back as an empty string, so the loop ends only at the
    // null after the last line.
    store.setCurrentLocation(1, 2);
    SpecificLocation where;
    Lines seen;
    while (const char16_t* line = store.getNextLine(&where)) seen.push_back(line);
    EXPECT_EQ(seen, (Lines{u"one", u"", u"three"}));
    EXPECT_EQ(where, SpecificLocation(-1, 3, -1));
    EXPECT_EQ(store.cursor.line, 4);
    EXPECT_EQ(store.lineState[FileStore::StateLastLineNumber], 3);
    store.cursor.line = 0;
    EXPECT_EQ(store.getNextLine(nullptr), nullptr);
}

TEST(FileStoreCursor, ParseToNonWhitespace)
{
    FileStore store = storeOf({u"ab", u"", u"  x"});
    store.setCurrentLocation(1, 3);                   // the end of line 1
    EXPECT_EQ(store.parseToNonWhitespace(), 0);
    EXPECT_EQ(store.cursor.line, 3);
    EXPECT_EQ(store.cursor.column, 3);

    FileStore blank = storeOf({u"ab", u" ", u"\t"});
    blank.setCurrentLocation(1, 3);
    // With nothing but white space ahead the result is 1 and the cursor goes back to where it
    // started, so a caller can carry on from the old position.
    EXPECT_EQ(blank.parseToNonWhitespace(), 1);
    EXPECT_EQ(blank.cursor.line, 1);
    EXPECT_EQ(blank.cursor.column, 3);
    blank.cursor.line = -1;
    EXPECT_EQ(blank.parseToNonWhitespace(), 1);
}

TEST(FileStoreCursor, TokensAcrossLines)
{
    // Mode 1 splits markup: brackets, "=" and "/" are tokens of their own. A quoted value is one
    // token without its quotes, and a line end inside it becomes a space, which joins "x y" and
    // "z" to "x y z".
    FileStore xml = storeOf({u"<h1>", u"  <a href = \"x y", u"z\" id='q'/>"});
    EXPECT_EQ(tokens(xml, 1),
              (std::vector<std::u16string>{u"<", u"h1", u">", u"<", u"a", u"href", u"=", u"x y z", u"id", u"=", u"q",
                                           u"/", u">"}));
    // Only white space left: an empty token, the cursor at the end of the last line.
    EXPECT_EQ(xml.cursor, SpecificLocation(-1, 3, 12));
    EXPECT_TRUE(xml.isAtEndOfFile());

    FileStore name = storeOf({u"h1>"});
    StrStore token;
    name.getToken(token, 1);
    EXPECT_EQ(text(token), u"h1");
    // The name ends before ">" and the cursor rests on it, so the next call delivers the bracket
    // and nothing is lost.
    EXPECT_EQ(name.getCurrentChar(), u'>');
    name.getToken(token, 1);
    EXPECT_EQ(text(token), u">");

    // Words: any character and the run of letters, digits and "-" after it; XML names take "." and ":".
    FileStore words = storeOf({u"ab-1.c:d"});
    // In mode 0 a "." or ":" ends a word but may begin the next one, which is why the dot stays
    // with "c" and the colon with "d".
    EXPECT_EQ(tokens(words, 0), (std::vector<std::u16string>{u"ab-1", u".c", u":d"}));
    FileStore names = storeOf({u"ab-1.c:d"});
    EXPECT_EQ(tokens(names, 1), std::vector<std::u16string>{u"ab-1.c:d"});

    // A quote the lines never close keeps what was collected.
    FileStore open = storeOf({u"\"abc", u"de"});
    open.getToken(token, 0);
    // A space is added for each of the two line ends, including the last, so the collected text
    // ends in a space.
    EXPECT_EQ(text(token), u"abc de ");
    EXPECT_EQ(open.cursor, SpecificLocation(-1, 2, 3));

    FileStore blank = storeOf({u"  ", u""});
    blank.getToken(token, 0);
    EXPECT_EQ(token.length, 0u);
    EXPECT_EQ(blank.cursor, SpecificLocation(-1, 2, 1));
    EXPECT_TRUE(blank.isAtEndOfFile());
}

TEST(FileStoreCursor, StringToChar)
{
    FileStore store = storeOf({u"ab<c"});
    store.setCurrentLocation(1, 1);
    StrStoreEx out;
    // The text up to the mark goes to out without the mark, and the cursor stops on the mark
    // itself.
    EXPECT_EQ(store.getStringToChar(&out, u'<', FileStore::ScanFromCursor), 1);
    EXPECT_EQ(text(out), u"ab");
    EXPECT_EQ(store.getCurrentChar(), u'<');
    EXPECT_EQ(store.getStringToChar(&out, u'<', FileStore::ScanFromCursor),
              0);  // the search starts after the current "<"
    // A failed search unsets the column and empties out, so a caller that wants to go on must set
    // the position again.
    EXPECT_EQ(store.cursor.column, -1);
    EXPECT_EQ(out.length, 0u);
    EXPECT_EQ(store.getStringToChar(nullptr, u'c', FileStore::ScanFromCursor), 1);
    EXPECT_EQ(store.cursor.column, 4);
    // Without ScanFromCursor the call fails before it looks at the line; the same holds below for
    // a cursor on no line.
    EXPECT_EQ(store.getStringToChar(&out, u'c', 0), 0);
    store.cursor.line = 0;
    EXPECT_EQ(store.getStringToChar(&out, u'c', FileStore::ScanFromCursor), 0);
}

TEST(FileStoreCursor, StringToString)
{
    FileStore store = storeOf({u"x <!-- a", u"  b   c -->tail", u"end"});
    StrStoreEx out;
    // A null mark has its own result, -2, to tell it from a mark that was not found, which gives
    // 0.
    EXPECT_EQ(store.getStringToString(out, nullptr, FileStore::ScanFromCursor), -2);
    store.setCurrentLocation(1, 3);
    ASSERT_TRUE(store.isNextCurrentString(u"<!--", FileStore::NextMovePast));
    EXPECT_EQ(store.getStringToString(out, u"-->", FileStore::ScanFromCursor), 0);  // not on this line, no 0x4
    EXPECT_EQ(out.length, 0u);

    // The column is set again before each search because the call moves the cursor. Column 7 is
    // the position right behind the "<!--" that starts in column 3.
    store.setCurrentLocation(1, 7);
    EXPECT_EQ(store.getStringToString(out, u"-->", FileStore::ScanFromCursor | FileStore::StringAcrossLines), 1);
    EXPECT_EQ(text(out), u"a   b   c ");
    // Unlike getStringToChar, this call moves behind the mark: "-->" fills columns 9 to 11 and the
    // cursor is on the "t" in 12.
    EXPECT_EQ(store.cursor, SpecificLocation(-1, 2, 12));
    EXPECT_EQ(store.getCurrentChar(), u't');

    store.setCurrentLocation(1, 7);
    EXPECT_EQ(store.getStringToString(out, u"-->",
                                      FileStore::ScanFromCursor | FileStore::StringCollapseSpaces
                                          | FileStore::StringAcrossLines),
              1);
    // Collapsing also covers the space that stands for the line end, so the three spaces after "a"
    // become one.
    EXPECT_EQ(text(out), u"a b c ");

    // A column below 1 searches from the first character.
    store.cursor.line = 2;
    store.cursor.column = -1;
    EXPECT_EQ(store.getStringToString(out, u"  b", FileStore::ScanFromCursor), 1);
    // The mark sits at the very start of the line, so nothing precedes it. The search still
    // succeeds, and the cursor moves behind its 3 characters to column 4.
    EXPECT_EQ(out.length, 0u);
    EXPECT_EQ(store.cursor.column, 4);

    // The lines end first: out is emptied.
    store.setCurrentLocation(2, 13);
    EXPECT_EQ(store.getStringToString(out, u"-->", FileStore::ScanFromCursor | FileStore::StringAcrossLines), 0);
    EXPECT_EQ(out.length, 0u);
}

TEST(FileStoreCursor, FileStoreToChar)
{
    FileStore store = storeOf({u"a", u"b", u"c<d"});
    store.setCurrentLocation(1, 1);
    FileStore out;
    EXPECT_EQ(store.getFileStoreToChar(&out, u'<', FileStore::ScanFromCursor), 0);
    EXPECT_EQ(linesOf(out), (Lines{u"a", u"b", u"c"}));
    EXPECT_EQ(out.lineState[FileStore::StateLastLineOpen], 1);   // c stays open
    EXPECT_EQ(store.cursor, SpecificLocation(-1, 3, 2));

    // Out starts afresh; flag 0x8 decodes references.
    FileStore more = storeOf({u"&lt;x&amp;", u"y>"});
    more.setCurrentLocation(1, 1);
    // One flag word serves both the search and the adding of lines to out. The ">" is looked for
    // in the raw text, and "&lt;" and "&amp;" are decoded in what is stored.
    more.getFileStoreToChar(&out, u'>', FileStore::ScanFromCursor | FileStore::AddLineCharRefs);
    EXPECT_EQ(linesOf(out), (Lines{u"<x&", u"y"}));

    // Without 0x1 nothing happens; without out only the cursor moves.
    store.setCurrentLocation(1, 1);
    EXPECT_EQ(store.getFileStoreToChar(&out, u'<', 0), 0);
    EXPECT_EQ(store.cursor, SpecificLocation(-1, 1, 1));
    EXPECT_EQ(store.getFileStoreToChar(nullptr, u'<', FileStore::ScanFromCursor), 0);
    EXPECT_EQ(store.cursor, SpecificLocation(-1, 3, 2));

    // No mark: the walk ends at the end of the last line.
    store.setCurrentLocation(1, 1);
    store.getFileStoreToChar(&out, u'#', FileStore::ScanFromCursor);
    EXPECT_EQ(linesOf(out), (Lines{u"a", u"b", u"c<d"}));
    EXPECT_EQ(store.cursor, SpecificLocation(-1, 3, 4));
}

TEST(FileStoreCursor, FileStoreToString)
{
    FileStore store = storeOf({u"<![CDATA[ a", u"b &lt; ]]>rest"});
    // The opening "<![CDATA[" has 9 characters, so the content begins in column 10.
    store.setCurrentLocation(1, 10);
    FileStore out;
    EXPECT_EQ(store.getFileStoreToString(nullptr, u"]]>", FileStore::ScanFromCursor), -1);
    EXPECT_EQ(store.getFileStoreToString(&out, nullptr, FileStore::ScanFromCursor), -2);
    EXPECT_EQ(store.getFileStoreToString(&out, u"]]>", 0), 0);
    EXPECT_EQ(store.getFileStoreToString(&out, u"]]>", FileStore::ScanFromCursor | FileStore::AddLineEntities), 0);
    EXPECT_EQ(linesOf(out), (Lines{u" a", u"b < "}));
    // The cursor counts raw characters, not decoded ones: "b &lt; " takes 7 columns and "]]>"
    // takes 8 to 10, which leaves the cursor on the "r" in 11.
    EXPECT_EQ(store.cursor, SpecificLocation(-1, 2, 11));
    EXPECT_EQ(store.getCurrentChar(), u'r');
    // A missing mark gives -3, yet out still receives the text from the cursor to the end.
    EXPECT_EQ(store.getFileStoreToString(&out, u"]]>", FileStore::ScanFromCursor), -3);
    EXPECT_EQ(linesOf(out), Lines{u"rest"});
}
