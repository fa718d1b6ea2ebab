/*
 * Exercises an error record made of a number and a text: setting, chaining, copying, printing and
 * showing it. Most tests change a record and compare its printed form, a number, a colon and the
 * text, which printed() fetches through getError. A record that has a text but no number carries
 * TextOnly and prints the text alone, while 0 means no error. Static add works through a pointer
 * to a record pointer and creates the record on demand, so those tests delete it themselves. The
 * two message box tests differ in whether a recorder is alive: with one, boxes are collected, and
 * without one they go to standard error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ErrorStore2.h"
#include "KyErrorNumbers.h"
#include "KyMessageBox.h"
#include "KyWide.h"
#include "StrStore.h"

namespace {

std::u16string printed(const ErrorStore2& e)
{
    StrStore out(0, static_cast<size_t>(0));
    e.getError(out);
    return out.c_str();
}

using BoxRecorder = KyMessageBoxRecorder;

}  // namespace

TEST(ErrorStore2, ChainingPrintsNumbersAndTexts)
{
    ErrorStore2 e;
    e.add(7, u"x");
    EXPECT_EQ(printed(e), u"7: x");
    // The newest number takes the front and the old printed form moves into the text: "7: x" plus
    // 8 and "y" is stored as number 8 with text "7: x; y".
    e.add(8, u"y");
    EXPECT_EQ(printed(e), u"8: 7: x; y");
    EXPECT_EQ(e.number, 8);

    ErrorStore2* record = nullptr;
    ErrorStore2::add(&record, u"a");
    ASSERT_NE(record, nullptr);
    // Neither text has a number, so the old one gets no prefix and the two are joined by "; "
    // alone.
    ErrorStore2::add(&record, u"b");
    EXPECT_EQ(printed(*record), u"a; b");
    EXPECT_EQ(record->number, ErrorStore2::TextOnly);
    delete record;
}

TEST(ErrorStore2, SettingAndPrintingStates)
{
    // The stored number is listed apart from the given one because setError changes it in one
    // case: 0 with a real text becomes TextOnly. 0 with an empty or null text stays 0, the state
    // without an error.
    struct Case {
        int number;
        const char16_t* text;
        int storedNumber;
        const char16_t* print;
    };
    const Case cases[] = {
        {0, u"plain", KyErr::TextOnly, u"plain"},
        {KyErr::TextOnly, u"alone", KyErr::TextOnly, u"alone"},
        {5, u"", 5, u"5: (no error text)"},
        {5, nullptr, 5, u"5: (no error text)"},
        {-3, u"negative", -3, u"-3: negative"},
        {KyErr::TextOnly, u"", KyErr::TextOnly, u"(no error)"},
        {0, u"", 0, u""},
        {0, nullptr, 0, u""},
    };
    for (const Case& c : cases) {
        ErrorStore2 e;
        e.setError(c.number, c.text);
        EXPECT_EQ(e.number, c.storedNumber) << c.number;
        EXPECT_EQ(printed(e), c.print) << c.number;

        // The same row goes through the StrStore overload, which must agree with the pointer
        // overload even for the rows whose text is null.
        ErrorStore2 viaString;
        viaString.setError(c.number, StrStore(c.text));
        EXPECT_EQ(viaString.number, c.storedNumber) << c.number;
        EXPECT_EQ(printed(viaString), c.print) << c.number;
    }
}

TEST(ErrorStore2, ClearingAndNumbers)
{
    ErrorStore2 e;
    e.setError(5, u"t");
    // Number 0 together with an empty text is the clearing call. It releases the old text too, so
    // the pointer is null afterwards and not an empty string.
    e.setError(0, u"");
    EXPECT_EQ(e.number, 0);
    EXPECT_EQ(e.text, nullptr);
    e.setError(0, nullptr);   // nothing to clear
    EXPECT_EQ(e.number, 0);

    e.setError(5, u"t");
    // Changing the number alone keeps the text "t"; changing it to 0 clears both.
    e.setErrorNumber(9);
    EXPECT_EQ(printed(e), u"9: t");
    e.setErrorNumber(0);
    EXPECT_EQ(e.number, 0);
    EXPECT_EQ(e.text, nullptr);
    e.setErrorNumber(0);
    EXPECT_EQ(e.number, 0);
    e.setErrorNumber(4);
    EXPECT_EQ(printed(e), u"4: (no error text)");
    e.reset();
    EXPECT_FALSE(e.hasError());

    // Setting an empty text drops the old one.
    e.setError(5, u"old");
    e.setError(6, u"");
    EXPECT_EQ(printed(e), u"6: (no error text)");
}

TEST(ErrorStore2, FormattedSetting)
{
    ErrorStore2 e;
    e.setError(3, u"100% of %s", nullptr, nullptr, 0, 0);   // no arguments: the format as it stands
    EXPECT_EQ(printed(e), u"3: 100% of %s");

    // The arguments come as two texts and then two numbers, while the format takes them in turn:
    // %s, %d, %s, %d. So "a.htm", "bad", 12, -1 fill the places as a.htm, 12, bad, -1.
    e.setError(4, u"file %s line %d: %s (%d)", u"a.htm", u"bad", 12, -1);
    EXPECT_EQ(printed(e), u"4: file a.htm line 12: bad (-1)");

    // One non-empty argument is enough for the format to be expanded, so the null text and the 0
    // are filled in as well.
    e.setError(0, u"[%s|%d|%s|%d]", nullptr, u"two", 0, 9);   // a null text is empty
    EXPECT_EQ(e.number, ErrorStore2::TextOnly);
    EXPECT_EQ(printed(e), u"[|0|two|9]");

    // A null format leaves nothing to report even though arguments are given, and with number 0
    // the record ends without an error.
    e.setError(0, static_cast<const char16_t*>(nullptr), u"x", nullptr, 1, 2);
    EXPECT_FALSE(e.hasError());

    // Texts far longer than format + texts + 100 cannot overflow anything.
    const std::u16string longText(5000, u'z');
    e.setError(2, u"%s%200d%s%300d", longText.c_str(), longText.c_str(), 7, 8);
    // The field widths pad 7 to 200 characters and 8 to 300, so the stored text has 10500
    // characters; the "2: " prefix is added in printing and is not counted.
    EXPECT_EQ(e.text->length, 5000u + 200u + 5000u + 300u);
    EXPECT_EQ(printed(e).substr(0, 6), u"2: zzz");
}

TEST(ErrorStore2, ChainingFromRecordsAndPointers)
{
    ErrorStore2 a, b;
    a.setError(1, u"one");
    b << a;
    EXPECT_EQ(printed(b), u"1: one");
    ErrorStore2 empty;
    // An empty source must leave the target alone, without a stray "; " or placeholder.
    b << empty;
    EXPECT_EQ(printed(b), u"1: one");
    ErrorStore2 numberOnly;
    numberOnly.setErrorNumber(2);
    // A source with a number and no text contributes the placeholder as its text, and its number 2
    // moves to the front.
    b << numberOnly;
    EXPECT_EQ(printed(b), u"2: 1: one; (no error text)");
    // Source and target are the same record, so its old text must still be readable while the new
    // one is built: the whole print "2: 1: one; (no error text)" becomes the first part and the
    // old text is added after it.
    b << b;
    EXPECT_EQ(printed(b), u"2: 2: 1: one; (no error text); 1: one; (no error text)");

    ErrorStore2* record = nullptr;
    EXPECT_FALSE(ErrorStore2::add_Prepare(nullptr));
    ErrorStore2::add(&record, u"");
    ErrorStore2::add(&record, static_cast<const char16_t*>(nullptr));
    ErrorStore2::add(&record, StrStore(u""));
    EXPECT_EQ(record, nullptr);   // empty texts make no record
    // A null address is tolerated and does nothing; the number 5 in the next call is enough to
    // create a record where the empty texts were not.
    ErrorStore2::add(nullptr, 5);
    ErrorStore2::add(&record, 5);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(printed(*record), u"5: (no error text)");
    // Adding a text without a number keeps 5 in front, and the placeholder becomes a stored part
    // of the text.
    ErrorStore2::add(&record, StrStore(u"more"));
    EXPECT_EQ(printed(*record), u"5: (no error text); more");
    delete record;

    record = nullptr;
    // add_Prepare only makes sure that a record exists: it reports true and leaves a new record
    // without an error. With a null address, as above, it reports false.
    EXPECT_TRUE(ErrorStore2::add_Prepare(&record));
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->hasError());
    delete record;
}

TEST(ErrorStore2, AssignmentCopiesTheText)
{
    ErrorStore2 a;
    a.setError(7, u"seven");
    ErrorStore2 b;
    b.setError(1, u"gone");
    b = a;
    // The copy must own a separate text. With a shared pointer the change to a below would show up
    // in b.
    ASSERT_NE(b.text, a.text);
    a.setError(8, u"changed");
    EXPECT_EQ(printed(b), u"7: seven");
    // Self-assignment must not release the text before it has been copied.
    b = b;
    EXPECT_EQ(printed(b), u"7: seven");
    ErrorStore2 c(b);
    EXPECT_EQ(printed(c), u"7: seven");
    b = ErrorStore2();
    EXPECT_FALSE(b.hasError());
    EXPECT_EQ(b.text, nullptr);
}

TEST(ErrorStore2, StreamingIntoStrings)
{
    ErrorStore2 e;
    StrStore out(u"[");
    // The empty record and the null pointer together put a single "(no error)" into the result;
    // then the record with a text and no number adds just "t".
    out << e;
    out << static_cast<const ErrorStore2*>(nullptr);
    e.setError(0, u"t");
    out << &e;
    out << u"|";
    e.setError(3, u"u");
    out << e;
    EXPECT_EQ(std::u16string(out.c_str()), u"[(no error)t|3: u");

    // getError appends to nothing: it sets.
    StrStore set(u"old text");
    e.getError(set);
    EXPECT_EQ(std::u16string(set.c_str()), u"3: u");
    // A record without an error empties the target, so an old message cannot survive in it.
    ErrorStore2().getError(set);
    EXPECT_EQ(set.length, 0u);
}

TEST(ErrorStore2, GetErrorKeepsTheSameBufferWhenUnchanged)
{
    ErrorStore2 e;
    e.setError(12, u"same");
    // The string already holds exactly what the record prints, with spare room. Comparing the
    // buffer address and the capacity shows that an unchanged message causes no new allocation.
    StrStore out(static_cast<size_t>(100), u"12: same");
    const char16_t* before = out.buffer;
    e.getError(out);
    EXPECT_EQ(out.buffer, before);
    EXPECT_EQ(out.capacity, 100u);
    e.setError(12, u"different");
    e.getError(out);
    EXPECT_EQ(std::u16string(out.c_str()), u"12: different");
}

TEST(ErrorStore2, ShowErrorUsesTheMessageBoxLayer)
{
    // The recorder is declared before the first showError so that boxes end up in recorder.boxes,
    // where their order and contents can be checked.
    BoxRecorder recorder;
    ErrorStore2 e;
    e.showError(u"Caption", nullptr);
    EXPECT_TRUE(recorder.boxes.empty());   // no error, no box

    int owner = 0;
    e.setError(KyErr::FileWriteFailed, u"went wrong");
    e.showError(u"Caption", &owner);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    // For this number the message shows the text that KyErr has for it in place of the digits,
    // followed by the record's own text.
    EXPECT_EQ(recorder.boxes[0].text, KyErr::text(KyErr::FileWriteFailed) + u": went wrong");
    EXPECT_EQ(recorder.boxes[0].caption, u"Caption");
    // The owner is passed on as a plain address; the test compares it and gives it no window
    // behind it.
    EXPECT_EQ(recorder.boxes[0].owner, &owner);
    EXPECT_EQ(recorder.boxes[0].flags, MB_TOPMOST | MB_SETFOREGROUND | MB_ICONERROR);

    // Longer than the 256 characters the printing starts with.
    const std::u16string longText(1000, u'q');
    e.setError(0, longText.c_str());
    e.showError(nullptr, nullptr);
    ASSERT_EQ(recorder.boxes.size(), 2u);
    EXPECT_EQ(recorder.boxes[1].text, longText);
    EXPECT_EQ(recorder.boxes[1].caption, u"");
}

TEST(ErrorStore2, WithoutHandlerTheBoxGoesToStandardError)
{
    ErrorStore2 e;
    e.setError(5, u"caf\u00e9");
    testing::internal::CaptureStderr();
    e.showError(u"Quillmark", nullptr);
    // Without a recorder the caption, ": " and the message are written as one line in UTF-8, so
    // U+00E9 comes out as the two bytes C3 A9.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Quillmark: 5: caf\xc3\xa9\n");

    // A box with a choice says which answer it takes for want of anyone to ask; a box with one
    // button has nothing to choose.
    struct Case {
        unsigned int flags;
        int answer;
        const char* printed;
    };
    // The answer is the default button: the first one unless MB_DEFBUTTON2 or MB_DEFBUTTON3 moves
    // it. With Yes, No and Cancel, the third is Cancel. MB_OK prints no extra line.
    for (Case c : {Case{MB_OK, IDOK, "text\n"},
                   Case{MB_OKCANCEL, IDOK, "text\nNobody can answer here: the answer is \"OK\".\n"},
                   Case{MB_YESNO | MB_ICONQUESTION, IDYES, "text\nNobody can answer here: the answer is \"Yes\".\n"},
                   Case{MB_YESNO | MB_DEFBUTTON2, IDNO, "text\nNobody can answer here: the answer is \"No\".\n"},
                   Case{MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL,
                        "text\nNobody can answer here: the answer is \"Cancel\".\n"},
                   Case{MB_RETRYCANCEL, IDRETRY, "text\nNobody can answer here: the answer is \"Retry\".\n"}}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(KyMessageBox(nullptr, u"text", nullptr, c.flags), c.answer) << c.flags;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.printed) << c.flags;
    }
}
