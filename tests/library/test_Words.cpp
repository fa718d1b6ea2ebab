// Words, tokens, command-line arguments and the small text builders.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "KyConsole.h"
#include "KyWide.h"
#include "KyWords.h"
#include "StrStore.h"

namespace {

// The copy uses the stored length and not the terminator, so a length that no longer fits the text
// makes a comparison fail.
std::u16string str(const KyStuff::StringBase& s)
{
    return std::u16string(s.c_str(), s.length);
}

// Null is replaced by a visible marker, because the text goes into failure messages and a null
// pointer could not be converted.
std::string trace(const char16_t* text)
{
    return KyWide::toUtf8(text ? text : u"(null)");
}

}  // namespace

// ---- words and tokens ----

TEST(GetNextWord, FlagsTable)
{
    struct Case {
        const char16_t* source;
        // As the rows show, 0x01 takes the word off the source, 0x02 lets a quoted stretch keep
        // its spaces, and 0x04 returns just what stands between two quotes. With 0x05 the word
        // from "ab"cd e is ab, and the cd behind the closing quote is consumed with it. The blank
        // after a word stays in the source and is skipped by the next call.
        unsigned int flags;
        const char16_t* word;
        const char16_t* rest;
    } cases[] = {
        {u"x.exe \"a b\" c", 0x03, u"x.exe", u" \"a b\" c"},
        {u" \"a b\" c", 0x03, u"\"a b\"", u" c"},
        {u" \"a b\" c", 0x07, u"a b", u" c"},
        {u" \"a b\" c", 0x01, u"\"a", u" b\" c"},           // without 0x02 a quote is ordinary
        {u" \"a b\" c", 0x05, u"\"a", u" b\" c"},           // no second quote inside the word
        {u"\"ab\"cd e", 0x05, u"ab", u" e"},
        {u"ab\"c d\"ef g", 0x03, u"ab\"c d\"", u"ef g"},     // the closing quote ends the word
        {u"\"a\tb\" c", 0x03, u"\"a", u"\tb\" c"},           // only a space is kept inside quotes
        {u"\"open quote", 0x07, u"\"open quote", u""},
        {u"  word  ", 0x00, u"word", u"word"},              // trimmed, not consumed
        {u"\"", 0x07, u"\"", u""},
        {u" \t ", 0x07, u"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(trace(c.source) + " flags " + std::to_string(c.flags));
        // The word starts with old text so that a call which finds nothing, as with a blank
        // source, is seen to empty it.
        StrStore word(u"old");
        StrStore source(c.source);
        StrStore::getNextWord(word, source, c.flags);
        EXPECT_EQ(str(word), c.word);
        EXPECT_EQ(str(source), c.rest);
    }
}

TEST(GetNextWord, CommandQueueEntry)
{
    StrStore source(u"  -open \"/home/u/my file.html\"   other.css ");
    std::vector<std::u16string> words;
    StrStore word;
    // The loop is bounded, so if a call stopped consuming the source the test would fail on the
    // word list instead of running forever.
    for (int guard = 0; guard < 10; ++guard) {
        // The value 7 combines the three flags, so the quoted path comes out as one word without
        // its quotes and is removed from the source. An empty word is the signal that nothing is
        // left.
        StrStore::getNextWord(word, source, 7);
        if (word.length == 0)
            break;
        words.push_back(str(word));
    }
    const std::vector<std::u16string> expected = {u"-open", u"/home/u/my file.html", u"other.css"};
    EXPECT_EQ(words, expected);
}

TEST(GetNumWords, Counts)
{
    EXPECT_EQ(StrStore::getNumWords(u"  a\tb"), 2);
    EXPECT_EQ(StrStore::getNumWords(u""), 0);
    EXPECT_EQ(StrStore::getNumWords(nullptr), 0);
    EXPECT_EQ(StrStore::getNumWords(u" \r\n "), 0);
    EXPECT_EQ(StrStore::getNumWords(u"one"), 1);
    // Words are separated by white space alone, so the three words are "x,", "y;z" and "w". The
    // double line end and the trailing blank add no empty words.
    EXPECT_EQ(StrStore::getNumWords(u"x, y;z\n\nw "), 3);
}

TEST(GetWord, Table)
{
    struct Case {
        const char16_t* text;
        // The result is 1 for a plain word and 2 for an address with a known scheme. "News:x"
        // counts as an address even without slashes, while "a:b" ends at the colon as a plain
        // word.
        int result;
        const char16_t* word;
    } cases[] = {
        {u"don't stop", 1, u"don't"},
        {u"ftp://x/y z", 2, u"ftp://x/y"},
        {u"HTTPS://a.b/c?d=e f", 2, u"HTTPS://a.b/c?d=e"},
        {u"News:x", 2, u"News:x"},
        {u"a:b", 1, u"a"},
        {u"  abc123-def", 1, u"abc123"},
        {u"&amp; x", 1, u"&amp"},
        {u"a&b", 1, u"a"},
        {u"'quoted'", 1, u"'"},          // a leading apostrophe is not part of a word
        {u"it'", 1, u"it"},             // nor one that no letter follows
        {u"!x", 1, u"!"},               // no word character: end stays on start
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(trace(c.text));
        // The call moves start past leading blanks and sets end on the last character of the word,
        // not behind it, so the range runs to end + 1. For "  abc123-def" start moves by 2 and end
        // lands on the 3.
        const char16_t* start = c.text;
        const char16_t* end = nullptr;
        EXPECT_EQ(StrStore::getWord(start, end, 1), c.result);
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(std::u16string(start, end + 1), c.word);
    }
    const char16_t* start = u"  ";
    const char16_t* end = nullptr;
    EXPECT_EQ(StrStore::getWord(start, end, 1), -1);
    start = u"abc";
    // With 0 as the last argument the result is 0, although the same text is a word that gives 1
    // when that argument is 1. Blank or null text gives -1.
    EXPECT_EQ(StrStore::getWord(start, end, 0), 0);
    start = nullptr;
    EXPECT_EQ(StrStore::getWord(start, end, 1), -1);
}

TEST(GetStringToken, Table)
{
    struct Case {
        const char16_t* text;
        // The result tells how the token ended: 0 for a bare token, 1 for a closed quoted one, 2
        // for a quote that is still open at the end of the text.
        int result;
        const char16_t* token;
        // The offset lies behind the closing quote but before any following blank. In "'a b' c"
        // the closing quote has offset 4, so the next position is 5.
        size_t nextOffset;   // from the start of the text
    } cases[] = {
        {u"'a b' c", 1, u"a b", 5},
        {u"  \"x y\"z", 1, u"x y", 7},
        {u"plain rest", 0, u"plain", 5},
        {u"\"open", 2, u"open", 5},
        {u"tail", 0, u"tail", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(trace(c.text));
        const char16_t* cursor = c.text;
        const char16_t* last = nullptr;
        const char16_t* next = nullptr;
        EXPECT_EQ(StrStore::getStringToken(cursor, last, next), c.result);
        // The cursor is moved to the first character inside the quotes, and last points at the
        // final character itself, so one is added to form the range.
        EXPECT_EQ(std::u16string(cursor, last + 1), c.token);
        EXPECT_EQ(static_cast<size_t>(next - c.text), c.nextOffset);
    }
    const char16_t* cursor = u" \t";
    // Both pointers start non-null, so the checks below prove that a failed call resets them
    // instead of leaving them alone.
    const char16_t* last = u"x";
    const char16_t* next = u"x";
    EXPECT_EQ(StrStore::getStringToken(cursor, last, next), -1);
    EXPECT_EQ(last, nullptr);
    EXPECT_EQ(next, nullptr);
    cursor = nullptr;
    EXPECT_EQ(StrStore::getStringToken(cursor, last, next), -1);
}

TEST(GetStringToken, EmptyQuotedTokenDoesNotSwallowTheNext)
{
    const char16_t* text = u"'' 'a' \"\" b";
    std::vector<std::u16string> tokens;
    const char16_t* cursor = text;
    const char16_t* last = nullptr;
    const char16_t* next = nullptr;
    for (int guard = 0; guard < 10; ++guard) {
        const int r = StrStore::getStringToken(cursor, last, next);
        if (r < 0)
            break;
        // An empty quoted token leaves cursor on its closing quote.
        const bool empty = r == 1 && (*cursor == u'\'' || *cursor == u'"') && next == cursor + 1;
        tokens.push_back(empty ? std::u16string() : std::u16string(cursor, last + 1));
        cursor = next;
    }
    const std::vector<std::u16string> expected = {u"", u"a", u"", u"b"};
    EXPECT_EQ(tokens, expected);
}

TEST(SmallReaders, FirstLetterLastCharLineAndLineEnds)
{
    // Blanks and digits are skipped before the first letter. The second argument set to 1 asks for
    // upper case, which also works for an accented letter, and 0 is returned when there is no
    // letter.
    EXPECT_EQ(StrStore::getFirstAlphaChar(u" 12 éa", 0), u'é');
    EXPECT_EQ(StrStore::getFirstAlphaChar(u" 12 éa", 1), u'É');
    EXPECT_EQ(StrStore::getFirstAlphaChar(u"123", 1), 0);
    EXPECT_EQ(StrStore::getFirstAlphaChar(nullptr, 1), 0);

    EXPECT_EQ(StrStore(u"ab c \t\n").getLastNonWhitespaceChar(), u'c');
    EXPECT_EQ(StrStore(u" \t").getLastNonWhitespaceChar(), 0);
    EXPECT_EQ(StrStore(0, 0, 0).getLastNonWhitespaceChar(), 0);

    StrStore out(u"old");
    EXPECT_EQ(&StrStore::getStringToEOL(out, u"first\r\nsecond"), &out);
    EXPECT_EQ(str(out), u"first");
    StrStore::getStringToEOL(out, u"only\nx");
    EXPECT_EQ(str(out), u"only");
    StrStore::getStringToEOL(out, u"no end");
    EXPECT_EQ(str(out), u"no end");
    StrStore::getStringToEOL(out, nullptr);
    EXPECT_EQ(out.length, 0u);
    out.setString(u"abc\rdef");
    // The source points into the buffer of the target, one character in. The result must be taken
    // before that buffer is overwritten, or "bc" would be lost.
    StrStore::getStringToEOL(out, out.c_str() + 1);   // from its own text
    EXPECT_EQ(str(out), u"bc");

    EXPECT_EQ(StrStore::getNumEOLBytes(0), 0);
    EXPECT_EQ(StrStore::getNumEOLBytes(1), 1);
    EXPECT_EQ(StrStore::getNumEOLBytes(2), 1);
    // Of the kinds tried here, 3 is the one with a line end of two bytes. Zero means no line end,
    // and the others, even -1, count as one byte.
    EXPECT_EQ(StrStore::getNumEOLBytes(3), 2);
    EXPECT_EQ(StrStore::getNumEOLBytes(-1), 1);
}

TEST(GetStringBetween, Table)
{
    struct Case {
        const char16_t* text;
        const char16_t* from;
        const char16_t* to;
        // Flag 1 makes the search for both markers ignore case; with 0 they must match exactly.
        unsigned int flags;
        const char16_t* result;
    } cases[] = {
        {u"x<b>y</b>", u"<b>", u"</b>", 0, u"y"},
        {u"x<b>y</b>", u"<B>", u"</B>", 0, u""},
        {u"x<b>y</b>", u"<B>", u"</B>", 1, u"y"},
        {u"<b></b>", u"<b>", u"</b>", 0, u""},
        {u"</b>x<b>y", u"<b>", u"</b>", 0, u""},      // the end marker must follow the start
        {u"[a][b]", u"[", u"]", 0, u"a"},
        {u"aXa", u"a", u"a", 0, u"X"},
        {u"abc", u"", u"c", 0, u""},
        {u"abc", u"a", u"", 0, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(trace(c.text));
        StrStore text(c.text);
        StrStore out(u"old");
        EXPECT_EQ(&text.getStringBetween(out, StrStore(c.from), StrStore(c.to), c.flags), &out);
        EXPECT_EQ(str(out), c.result);
    }
    StrStore self(u"key=(value) rest");
    // The target is the string being searched, so the found part must survive the clearing of the
    // target.
    self.getStringBetween(self, StrStore(u"("), StrStore(u")"), 0);
    EXPECT_EQ(str(self), u"value");
}

TEST(GetCSVPointer, DoublesQuotesOnlyWhenNeeded)
{
    StrStore work;
    StrStore quoted(u"a\"b");
    // The work buffer is used only if there is a quote to double; otherwise the argument itself is
    // returned. Callers must go on with the returned pointer, since the work buffer may hold
    // nothing about this text. The quotes that surround a field are not added here: three quotes
    // become six, no more.
    const KyStuff::StringBase* p = StrStore::getCSVPointer(work, &quoted);
    EXPECT_EQ(p, &work);
    EXPECT_EQ(str(work), u"a\"\"b");
    StrStore many(u"\"\"x\"");
    StrStore::getCSVPointer(work, &many);
    EXPECT_EQ(str(work), u"\"\"\"\"x\"\"");

    StrStore plain(u"ab");
    EXPECT_EQ(StrStore::getCSVPointer(work, &plain), &plain);
    StrStore empty(u"");
    EXPECT_EQ(StrStore::getCSVPointer(work, &empty), &empty);
    EXPECT_EQ(StrStore::getCSVPointer(work, nullptr), nullptr);
}

TEST(KyMidAndFunctionName, Table)
{
    StrStore text(u"abcdef");
    StrStore out;
    // Both positions are inclusive and count from 0, so 1 to 3 gives three characters. An end of
    // -1 means up to the last character, an end beyond the text is cut to it, and a negative start
    // becomes 0, as the call with -5 and 0 shows.
    KyStuff::getMidString(out, text, 1, 3);
    EXPECT_EQ(str(out), u"bcd");
    KyStuff::getMidString(out, text, 1, -1);
    EXPECT_EQ(str(out), u"bcdef");
    KyStuff::getMidString(out, text, 4, 100);
    EXPECT_EQ(str(out), u"ef");
    KyStuff::getMidString(out, text, 6, -1);
    EXPECT_EQ(str(out), u"");
    KyStuff::getMidString(out, text, 3, 2);
    EXPECT_EQ(str(out), u"");
    KyStuff::getMidString(out, text, -5, 0);
    EXPECT_EQ(str(out), u"a");
    KyStuff::getMidString(text, text, 2, 4);   // into itself
    EXPECT_EQ(str(text), u"cde");

    // The name is whatever precedes the opening parenthesis. Without a parenthesis the text is not
    // taken as a call and the name is empty.
    EXPECT_EQ(str(KyStuff::getFunctionName(u"max(a, b)")), u"max");
    EXPECT_EQ(str(KyStuff::getFunctionName(u"(x)")), u"");
    EXPECT_EQ(str(KyStuff::getFunctionName(u"noparen")), u"");
    EXPECT_EQ(str(KyStuff::getFunctionName(nullptr)), u"");
}

// ---- command-line arguments ----

TEST(RemoveArg, Table)
{
    struct Case {
        const char16_t* line;
        const char16_t* name;
        // With 0 the value behind the name is removed too; with 1 just the name goes and its value
        // stays in the line.
        unsigned int flags;
        // 2 means that the argument was found and removed, 1 that the line is unchanged. An empty
        // or null name also counts as not found.
        int result;
        const char16_t* after;
    } cases[] = {
        {u"-o \"a b\" -x", u"-o", 0, 2, u"-x"},
        {u"-o \"a b\" -x", u"-o", 1, 2, u"\"a b\" -x"},
        {u"-q -x", u"-o", 0, 1, u"-q -x"},
        {u"a -O v b", u"-o", 0, 2, u"a b"},
        {u"a -o v", u"-o", 0, 2, u"a "},
        {u"a -o", u"-o", 0, 2, u"a "},
        {u"a\t-minimize  b", u"-MINIMIZE", 1, 2, u"a\tb"},
        {u"x \"-debuglog\" y", u"-debuglog", 1, 2, u"x y"},
        {u"-o \"unterminated value", u"-o", 0, 2, u""},
        // A name inside a longer word or inside a quoted path is not an argument.
        {u"\"/tmp/a -o b/file.html\" -o out.txt", u"-o", 0, 2, u"\"/tmp/a -o b/file.html\" "},
        {u"\"/tmp/a -o b/file.html\"", u"-o", 0, 1, u"\"/tmp/a -o b/file.html\""},
        {u"-output x -o y z", u"-o", 0, 2, u"-output x z"},
        {u"x-o y", u"-o", 0, 1, u"x-o y"},
        {u"-ox", u"-o", 0, 1, u"-ox"},
        {u"", u"-o", 0, 1, u""},
        {u"-o", u"", 0, 1, u"-o"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(trace(c.line) + " / " + trace(c.name) + " flags " + std::to_string(c.flags));
        StrStore line(c.line);
        EXPECT_EQ(line.removeArg(c.name, c.flags), c.result);
        EXPECT_EQ(str(line), c.after);
    }
    StrStore line(u"-o x");
    EXPECT_EQ(line.removeArg(nullptr, 0), 1);
    EXPECT_EQ(str(line), u"-o x");
}

TEST(RemoveArg, NewBufferOfOldLengthPlusOne)
{
    StrStore line(u"a -minimize b");
    line.removeArg(u"-minimize", StrStore::ArgNameOnly);
    EXPECT_EQ(str(line), u"a b");
    // The old line has 13 characters, so the new buffer has room for these and a terminator, 14 in
    // total, although just three characters remain in it.
    EXPECT_EQ(line.capacity, 14u);
}

TEST(AddBoolArg, Table)
{
    struct Case {
        const char16_t* line;
        bool value;
        bool defaultValue;
        // 3 means that the option was written, because the value differs from the default. If they
        // are equal nothing is written, and the result is 1 when both are true and 2 when both are
        // false.
        int result;
        const char16_t* after;
    } cases[] = {
        {u"-v 0 -q", true, false, 3, u"-q -v 1"},
        {u"-v 0 -q", false, true, 3, u"-q -v 0"},
        {u"-v 0 -q", true, true, 1, u"-q"},
        {u"-v 1 -q", false, false, 2, u"-q"},
        {u"", true, false, 3, u"-v 1"},
        {u"\"c:/my -v dir\"", true, false, 3, u"\"c:/my -v dir\" -v 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(trace(c.line));
        StrStore line(c.line);
        EXPECT_EQ(line.addBoolArg(u"-v", c.value, c.defaultValue), c.result);
        EXPECT_EQ(str(line), c.after);
    }
}

TEST(GetArgValue, Table)
{
    struct Case {
        const char16_t* line;
        const char16_t* name;
        // An option that stands last with no value is still found and gives an empty text, so
        // callers must look at the result to tell it from an absent option.
        bool found;
        const char16_t* value;
    } cases[] = {
        {u"-o out.txt -x", u"-O", true, u"out.txt"},
        {u"-o \"a b\" -x", u"-o", true, u"a b"},
        {u"-o \"open", u"-o", true, u"open"},
        {u"-x -o", u"-o", true, u""},
        {u"\"/p -o q\" -o r", u"-o", true, u"r"},
        {u"-output x", u"-o", false, u""},
        {u"-a b", u"-o", false, u""},
        {u"-o x", nullptr, false, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(trace(c.line));
        const StrStore line(c.line);
        StrStore value(u"old");
        EXPECT_EQ(line.getArgValue(value, c.name), c.found);
        EXPECT_EQ(str(value), c.value);
        EXPECT_EQ(str(line), c.line);
    }
    StrStore self(u"-o x.txt");
    // The value is written into the line that is being read, so it has to be picked out before the
    // line is replaced.
    EXPECT_TRUE(self.getArgValue(self, u"-o"));
    EXPECT_EQ(str(self), u"x.txt");
}

TEST(ExtractDashLetter, Table)
{
    struct Case {
        const char16_t* line;
        const char16_t* letters;
        // Flag 1 also removes the blanks behind the option, and flag 2 demands a digit right after
        // the letter; 3 asks for both.
        unsigned int flags;
        bool taken;
        const char16_t* option;
        const char16_t* after;
    } cases[] = {
        {u"-b12 rest", u"ab", 0, true, u"-b12", u" rest"},
        {u"-b12 rest", u"ab", 1, true, u"-b12", u"rest"},
        {u"  -a_x9 \t y", u"ab", 1, true, u"-a_x9", u"y"},
        {u"-B12 rest", u"ab", 0, false, u"", u"-B12 rest"},     // case-sensitive
        {u"-bx rest", u"ab", 2, false, u"", u"-bx rest"},       // a digit must follow
        {u"-b rest", u"ab", 2, false, u"", u"-b rest"},
        {u"-R12abc.txt", u"RrVvXx", 3, true, u"-R12abc", u".txt"},
        {u"-", u"ab", 0, false, u"", u"-"},
        {u"x -a", u"ab", 0, false, u"", u"x -a"},
        {u"-a", u"ab", 1, true, u"-a", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(trace(c.line) + " flags " + std::to_string(c.flags));
        StrStore line(c.line);
        StrStore option(u"old");
        EXPECT_EQ(line.extractDashLetter(option, StrStore(c.letters), c.flags), c.taken);
        EXPECT_EQ(str(option), c.option);
        EXPECT_EQ(str(line), c.after);
    }
}

TEST(ExtractDashStringOption, Table)
{
    // No count is passed along with the names, so the empty string at the end is what stops the
    // search and must be kept when names are added.
    const char16_t* outNames[] = {u"out", u"outfile", u""};
    const char16_t* cmdNames[] = {u"bwofile", u"inifile", u"outputfile", u"msgwindow", u"veofile", u""};
    struct Case {
        const char16_t** names;
        const char16_t* line;
        unsigned int flags;
        int result;
        const char16_t* name;
        const char16_t* value;
        const char16_t* after;
    } cases[] = {
        // The longest name is taken, not the first that is a prefix.
        {outNames, u"-OUTFILE x.txt y", 0, 1, u"outfile", u"x.txt", u" y"},
        {outNames, u"-OUTFILE x.txt y", 1, 1, u"outfile", u"x.txt", u"y"},
        {outNames, u"-out x.txt", 0, 1, u"out", u"x.txt", u""},
        {outNames, u"-outx.txt y", 0, 1, u"out", u"x.txt", u" y"},
        {cmdNames, u"  -inifile \"/a b/c.ini\" -x", 1, 1, u"inifile", u"/a b/c.ini", u"-x"},
        {cmdNames, u"-msgwindow 'My Win' rest", 0, 1, u"msgwindow", u"My Win", u" rest"},
        {cmdNames, u"-veofile \"\" next", 1, 1, u"veofile", u"", u"next"},
        {cmdNames, u"-bwofile 'open end", 0, 1, u"bwofile", u"open end", u""},
        {cmdNames, u"-outputfile", 0, 1, u"outputfile", u"", u""},
        {cmdNames, u"-outputfile   ", 1, 1, u"outputfile", u"", u""},
        {cmdNames, u"-other x", 0, 0, u"", u"", u"-other x"},
        {cmdNames, u"inifile x", 0, 0, u"", u"", u"inifile x"},
        {cmdNames, u"", 0, 0, u"", u"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(trace(c.line) + " flags " + std::to_string(c.flags));
        StrStore line(c.line);
        // Name and value start with old text to show that a call which takes no option clears both
        // while leaving the line as it was.
        StrStore name(u"oldname");
        StrStore value(u"oldvalue");
        EXPECT_EQ(line.extractDashStringOption(name, value, c.names, c.flags), c.result);
        EXPECT_EQ(str(name), c.name);
        EXPECT_EQ(str(value), c.value);
        EXPECT_EQ(str(line), c.after);
    }
}

TEST(ExtractDashStringOption, RepeatedOptionsLastWins)
{
    const char16_t* names[] = {u"inifile", u""};
    StrStore line(u"-inifile a.ini -INIFILE \"b c.ini\" -x y");
    StrStore name, value, last;
    // Each successful call shortens the line from the front, so the loop ends when it reaches -x,
    // which is not in the list. Skipping the blanks behind each value is what leaves the line
    // starting directly with -x. A later value overwrites the earlier one.
    while (line.extractDashStringOption(name, value, names, StrStore::DashSkipBlanks) == 1)
        last = value;
    EXPECT_EQ(str(last), u"b c.ini");
    EXPECT_EQ(str(line), u"-x y");
}

// ---- small builders ----

TEST(Pluralize, Table)
{
    // Exactly 1 gives the singular, so zero and negative counts get the plural.
    EXPECT_EQ(str(StrStore::pluralize(u"file", 0)), u"files");
    EXPECT_EQ(str(StrStore::pluralize(u"file", 1)), u"file");
    EXPECT_EQ(str(StrStore::pluralize(u"file", -1)), u"files");
    EXPECT_EQ(str(StrStore::pluralize(u"file", 2)), u"files");
    EXPECT_EQ(str(StrStore::pluralize(nullptr, 2)), u"");
    // This variant takes the stem without its ending and adds y or ies, so callers must pass
    // "entr" and not "entry".
    EXPECT_EQ(str(StrStore::pluralize2(u"entr", 1)), u"entry");
    EXPECT_EQ(str(StrStore::pluralize2(u"entr", 0)), u"entries");
    EXPECT_EQ(str(StrStore::pluralize2(u"entr", 5)), u"entries");
}

TEST(GetAOrAn, Table)
{
    EXPECT_EQ(std::u16string(StrStore::getAOrAn(u" Apple")), u"an");
    // The article follows the first letter, not the sound, so "hour" gets a. Blanks and digits are
    // skipped on the way to that letter, which makes "3 eggs" follow its e.
    EXPECT_EQ(std::u16string(StrStore::getAOrAn(u"hour")), u"a");
    EXPECT_EQ(std::u16string(StrStore::getAOrAn(u"Umbrella")), u"an");
    EXPECT_EQ(std::u16string(StrStore::getAOrAn(u"3 eggs")), u"an");
    EXPECT_EQ(std::u16string(StrStore::getAOrAn(u"123")), u"a");
    EXPECT_EQ(std::u16string(StrStore::getAOrAn(nullptr)), u"a");
}

TEST(GetSizeString, Table)
{
    struct Case {
        unsigned long long bytes;
        const char16_t* text;
    } cases[] = {
        {0, u"0 B"},
        {999, u"999 B"},
        {1000, u"0.98 KB"},
        {1536, u"1.50 KB"},
        {1023000, u"999.02 KB"},
        {1023999, u"1000.00 KB"},   // rounds up in the display, as single precision gives it
        {1048576, u"1.00 MB"},
        {1024000, u"0.98 MB"},
        {1073741824ULL, u"1.00 GB"},
        {5ULL * 1099511627776ULL, u"5120.00 GB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        StrStore out(u"old");
        StrStore::getSizeString(out, c.bytes);
        EXPECT_EQ(str(out), c.text);
    }
}

TEST(SystemErrors, ErrorStringAndLastError)
{
    StrStore text;
    text.getErrorString(ENOENT);
    EXPECT_EQ(str(text), u"No such file or directory");
    // This number belongs to no system error, so the fallback text is stored instead of leaving
    // the string empty.
    text.getErrorString(987654);
    EXPECT_EQ(str(text), u"StrStore::getErrorString(): FormatMessage() failed");

    StrStore message(u"Open failed");
    // The error code is set right before it is read, since other calls in between could replace
    // it. The message already has text, so the addition is joined with a semicolon; the empty
    // string further down gets none.
    KyConsole::setLastError(5);
    message.appendGetLastError();
    EXPECT_EQ(str(message), u"Open failed; GetLastError() returned 5: \"Input/output error\"");

    StrStore bare;
    KyConsole::setLastError(ENOENT);
    bare.appendGetLastError();
    EXPECT_EQ(str(bare), u"GetLastError() returned 2: \"No such file or directory\"");
}

TEST(AppendUnquoted, Table)
{
    struct Case {
        const char16_t* text;
        const char16_t* result;
    } cases[] = {
        {u"\"a b\"", u">a b"}, {u"\"a b", u">a b"}, {u"a b\"", u">a b\""},
        {u"\"", u">"},         {u"\"\"", u">"},     {u"", u">"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(trace(c.text));
        StrStore s(u">");
        EXPECT_EQ(&s.append_Unquoted(StrStore(c.text)), &s);
        EXPECT_EQ(str(s), c.result);
    }
    StrStore self(u"\"xy\"");
    // The text appended to itself loses its quotes only in the appended copy; the part already
    // there is unchanged.
    self.append_Unquoted(self);
    EXPECT_EQ(str(self), u"\"xy\"xy");
}

TEST(OutputString, Escapes)
{
    StrStore out(u"v=");
    // The quoted text is added behind what the target already holds, so the tests below reset it
    // between calls. Null is written as an empty pair of quotes, and the é is not escaped.
    KyStuff::outputString(out, u"a\"b\t");
    EXPECT_EQ(str(out), u"v=\"a\\\"b\\t\"");
    out.reset();
    KyStuff::outputString(out, u"\\\n\r");
    EXPECT_EQ(str(out), u"\"\\\\\\n\\r\"");
    out.reset();
    KyStuff::outputString(out, nullptr);
    EXPECT_EQ(str(out), u"\"\"");
    out.reset();
    KyStuff::outputString(out, u"plain é");
    EXPECT_EQ(str(out), u"\"plain é\"");
}

TEST(GetDwFlags, Table)
{
    EXPECT_EQ(KyStuff::get_dwFlags(65001, 8), 8u);
    EXPECT_EQ(KyStuff::get_dwFlags(65001, 1), 0u);
    EXPECT_EQ(KyStuff::get_dwFlags(54936, 8), 8u);
    // For this code page 9 gives 0 and not 8: a combination that is not accepted is dropped as a
    // whole, not reduced to the permitted bit. Code page 1252 below shows that 1 passes elsewhere.
    EXPECT_EQ(KyStuff::get_dwFlags(54936, 9), 0u);
    EXPECT_EQ(KyStuff::get_dwFlags(1252, 1), 1u);
    EXPECT_EQ(KyStuff::get_dwFlags(932, 8), 8u);
    for (codepage_t cp : {42, 50220, 50221, 50222, 50225, 50227, 50229, 57002, 57006, 57011, 65000})
        EXPECT_EQ(KyStuff::get_dwFlags(cp, 8), 0u) << cp;
    // 57001 and 57012 lie just outside the range whose ends, 57002 and 57011, are tested above, so
    // these two calls pin down both borders.
    EXPECT_EQ(KyStuff::get_dwFlags(57001, 8), 8u);
    EXPECT_EQ(KyStuff::get_dwFlags(57012, 8), 8u);
}

TEST(KyMatchValue, Profiles)
{
    // The array is left uninitialised, so the first call has to set every entry and not just those
    // for the letters it finds. The index is the character code, which limits the profile to codes
    // up to 255.
    unsigned int profile[256];
    StrStore::getKyMatchValueGetArray(profile, u"hello");
    EXPECT_EQ(profile[u'l'], 2u);
    EXPECT_EQ(profile[u'h'], 1u);
    EXPECT_EQ(StrStore::getKyMatchValue(profile, u"hello"), 5);
    EXPECT_EQ(StrStore::getKyMatchValue(profile, u"olleh"), 5);
    // h e l: 3 in common; the missing l and o cost 2; the extra x costs 1.
    EXPECT_EQ(StrStore::getKyMatchValue(profile, u"helx"), 3 - 2 - 1);
    // Characters above 255 are not counted.
    EXPECT_EQ(StrStore::getKyMatchValue(profile, u"hello\u4e2d"), 5);
    // A null text must clear the profile. If the counts from "hello" were still there, the empty
    // text would miss five characters and score -5 instead of 0.
    StrStore::getKyMatchValueGetArray(profile, nullptr);
    EXPECT_EQ(StrStore::getKyMatchValue(profile, u""), 0);
}

// ---- the length-prefixed wide record ----

class SaveW : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name into its argument, so this must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/qm_words_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // The stream buffer iterators deliver every byte, white space included. Unsigned elements let
    // values such as 0xE9 be compared directly.
    std::vector<unsigned char> bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string folder;
};

TEST_F(SaveW, FormatAndRoundTrip)
{
    const std::string path = folder + "/lines.bin";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(KyStuff::saveW(f, u"Aé\u4e2d", 3, false));
    EXPECT_TRUE(KyStuff::saveW(f, u"xy", 2, true));
    EXPECT_TRUE(KyStuff::saveW(f, nullptr, 0, false));
    std::fclose(f);
    // A record is a count of 16-bit units in four bytes, lowest byte first, followed by two bytes
    // per unit. The first text has three units and so takes 4 + 6 bytes. With true as the last
    // argument the count is written twice, and a null text of length 0 leaves just a zero count.
    const std::vector<unsigned char> expected = {3, 0, 0, 0, 0x41, 0, 0xE9, 0, 0x2D, 0x4E,
                                                 2, 0, 0, 0, 2, 0, 0, 0, u'x', 0, u'y', 0,
                                                 0, 0, 0, 0};
    EXPECT_EQ(bytes(path), expected);

    f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    StrStore a, b, c(u"old");
    EXPECT_TRUE(a.load(f, true, false));
    // Records carry no mark of their kind, so they must be read in the order written and with the
    // matching last argument. Without true here, the second count would be taken for the first two
    // characters.
    EXPECT_TRUE(b.load(f, true, true));
    EXPECT_TRUE(c.load(f, true, false));
    std::fclose(f);
    EXPECT_EQ(str(a), u"Aé\u4e2d");
    EXPECT_EQ(str(b), u"xy");
}

TEST_F(SaveW, Failures)
{
    EXPECT_FALSE(KyStuff::saveW(nullptr, u"x", 1, false));
    const std::string path = folder + "/ro.bin";
    { std::ofstream(path) << "existing"; }
    std::FILE* f = std::fopen(path.c_str(), "rb");   // writes fail on a read-only stream
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(KyStuff::saveW(f, u"x", 1, false));
    EXPECT_FALSE(KyStuff::saveW(f, u"x", 1, true));
    std::fclose(f);

    // A count the 32-bit field cannot hold writes nothing.
    f = std::fopen((folder + "/big.bin").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // This count is 2^32, one more than the field can hold, and cut to 32 bits it would become 0.
    // It must be refused before the text is touched, as the text has just one character.
    EXPECT_FALSE(KyStuff::saveW(f, u"x", 0x100000000ULL, true));
    // Null is accepted with a count of 0, but a null text that claims three characters is refused.
    EXPECT_FALSE(KyStuff::saveW(f, nullptr, 3, false));
    std::fclose(f);
    EXPECT_TRUE(bytes(folder + "/big.bin").empty());
}

TEST_F(SaveW, ThroughAFileRenamedOverTheTarget)
{
    const std::string path = folder + "/store.bin";
    { std::ofstream(path) << "old"; }
    const std::u16string wpath = KyWide::fromUtf8(path);
    {
        // The inner block ends the life of the file object before the checks below, because its
        // destruction is what discards the uncommitted data.
        KyConsole::AtomicFile file;
        ASSERT_TRUE(file.open(wpath.c_str()));
        EXPECT_TRUE(KyStuff::saveW(file.file(), u"new", 3, false));
        // Not committed: the old file stays and the temporary one goes.
    }
    EXPECT_EQ(bytes(path), std::vector<unsigned char>({'o', 'l', 'd'}));
    // The folder must hold exactly one entry, which is the target; a second one would be a
    // temporary file left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

    KyConsole::AtomicFile file;
    ASSERT_TRUE(file.open(wpath.c_str()));
    EXPECT_TRUE(KyStuff::saveW(file.file(), u"new", 3, false));
    EXPECT_TRUE(file.commit());
    // The object is still alive here, so the new content must already be in place when commit
    // returns, not later in the destructor.
    EXPECT_EQ(bytes(path), std::vector<unsigned char>({3, 0, 0, 0, 'n', 0, 'e', 0, 'w', 0}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

    KyConsole::AtomicFile missing;
    // The parent folder does not exist, so opening fails. A commit after a failed open must report
    // failure too, so a caller that checks just the commit still notices.
    EXPECT_FALSE(missing.open(KyWide::fromUtf8(folder + "/no/such/dir/x.bin").c_str()));
    EXPECT_FALSE(missing.commit());
}
