// The update checks' pure parts: the full check's request and what its answer lines do (messages
// recorded, addresses opened recorded), the quick check's address, answer tokens and schedule.
#include "../core/CoreTestSupport.h"
#include "KyMessageBox.h"
#include "KyQuickUpdateCheck.h"
#include "KyWide.h"
#include "UpdateCheckControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using coretest::u8;

// Feeds answer lines of the server to one UpdateCheckControl and reads back what they did: the
// message boxes from boxes, the addresses from opened. Both lists and the state of the control
// carry over from one process() call to the next within a test, so later indexes and counts
// include the earlier calls.
class AnswerLines : public ::testing::Test {
protected:
    void SetUp() override
    {
        control.serverOverride = u"https://127.0.0.1:4443";
        // Keeps the address as UTF-8 instead of opening it, and returns true as a successful
        // opening would.
        control.openAddress = [this](const std::u16string& address) {
            opened.push_back(u8(address));
            return true;
        };
    }
    // outOfDate goes in with its present value and comes back changed by UPTODATE and OUTOFDATE
    // lines, so a test can preset it to see which way a line moves it.
    void process(const std::vector<std::u16string>& lines) { control.updateCheckProcessLines(nullptr, lines, outOfDate); }

    KyMessageBoxRecorder boxes;
    UpdateCheckControl control;
    std::vector<std::string> opened;
    bool outOfDate = false;
};

TEST_F(AnswerLines, InformationUpTo80CharactersIsTheInstructionLongerIsTheText)
{
    // The boundary itself: exactly 80 characters go to the main instruction with an empty text,
    // while 81 go to the text under the stock instruction "Information...". The second line also
    // has its key in lower case, so this key matches in either case.
    const std::u16string eighty(80, u'a');
    process({u"DISPLAYINFOMESSAGE=" + eighty, u"displayinfomessage=" + eighty + u"b"});
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].mainInstruction, eighty);
    EXPECT_EQ(boxes.boxes[0].text, u"");
    EXPECT_EQ(boxes.boxes[0].caption, u"Quillmark: Information (Update Check)");
    EXPECT_EQ(boxes.boxes[1].mainInstruction, u"Information...");
    EXPECT_EQ(KyMessageBoxLinksAsText(boxes.boxes[1].text), eighty + u"b");
}

TEST_F(AnswerLines, QuestionAnsweredNoSkipsExactlyTheNextLine)
{
    // The answer has to be set before process(), since the question is put while the lines are
    // being run. With No, the address ending in /skipped is passed over and the one ending in
    // /next, one line further, is opened again as usual.
    boxes.answer(IDNO);
    process({u"DISPLAYQUESTIONMESSAGE=Open the page?", u"GOTOURL=https://www.brightfold.example/skipped",
             u"GOTOURL=https://www.brightfold.example/next"});
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, u"Quillmark: Question (Update Check)");
    EXPECT_EQ(boxes.boxes[0].mainInstruction, u"Question...");
    EXPECT_EQ(opened, (std::vector<std::string>{"https://www.brightfold.example/next"}));

    // Only opened is emptied here; the box of the first question stays recorded. With Yes the line
    // right after the question is carried out.
    opened.clear();
    boxes.answer(IDYES);
    process({u"DISPLAYQUESTIONMESSAGE=Open the page?", u"GOTOURL=https://www.brightfold.example/yes"});
    EXPECT_EQ(opened, (std::vector<std::string>{"https://www.brightfold.example/yes"}));
}

TEST_F(AnswerLines, UpToDateWithTheQuietFlagShowsOnlyErrorsUntilOutOfDate)
{
    // The mark starts as true and is true at the end, because OUTOFDATE comes last. In between,
    // UPTODATE makes the run quiet: the information, the question and the address after it have no
    // effect, but the error is still shown. OUTOFDATE ends the quiet, so "loud" is the second and
    // last box.
    control.checkFlags = UpdateCheckControl::CheckQuietWhenUpToDate;
    outOfDate = true;
    process({u"UPTODATE", u"DISPLAYINFOMESSAGE=quiet", u"DISPLAYQUESTIONMESSAGE=skip me", u"GOTOURL=https://a.example/",
             u"DISPLAYERRORMESSAGE=shown", u"OUTOFDATE", u"DISPLAYINFOMESSAGE=loud"});
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].caption, u"Quillmark: Error (Update Check)");
    EXPECT_EQ(boxes.boxes[0].mainInstruction, u"Error!");
    EXPECT_EQ(boxes.boxes[1].mainInstruction, u"loud");
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(outOfDate);

    // Without the flag UPTODATE only clears the mark; "uptodate" is no key (whole line, exact case).
    control.checkFlags = 0;
    // The mark is still true from the call above, so false proves that UPTODATE was acted on. The
    // count of 3 is the two boxes from before plus "still shown".
    process({u"uptodate", u"UPTODATE", u"DISPLAYINFOMESSAGE=still shown"});
    EXPECT_FALSE(outOfDate);
    EXPECT_EQ(boxes.boxes.size(), 3u);
}

TEST_F(AnswerLines, OnlyAnHttpsDownloadAddressIsKept)
{
    struct Case {
        const char16_t* line;
        const char* kept;
    } const table[] = {
        {u"AU_DNLOADURL=https://dl.example/qm.deb", "https://dl.example/qm.deb"},
        {u"AU_DNLOADURL=http://dl.example/qm.deb", ""},
        {u"AU_DNLOADURL=file:///etc/passwd", ""},
        {u"AU_DNLOADURL=javascript:alert(1)", ""},
    };
    // A refused address costs only the address: the record is still made and the version line
    // after it is still read as the number 220400.
    for (const Case& c : table) {
        // Without the reset, the https address kept by the first case could still be there when
        // the next one is checked.
        control.au.reset();
        control.checkFlags = UpdateCheckControl::CheckAutoUpdateWanted;
        process({c.line, u"AU_VERSION=220400", u"AU_DESC=Version 22.04"});
        ASSERT_TRUE(control.au) << u8(c.line);
        EXPECT_EQ(u8(std::u16string(control.au->downloadAddress.c_str())), c.kept) << u8(c.line);
        EXPECT_EQ(control.au->version, 220400);
    }
    // Without the automatic-update flag the lines do nothing; "au_" is no automatic-update line.
    control.au.reset();
    // With the flag off no record is made at all, which differs from a record with an empty
    // address.
    control.checkFlags = 0;
    process({u"AU_DNLOADURL=https://dl.example/qm.deb"});
    EXPECT_FALSE(control.au);
    control.checkFlags = UpdateCheckControl::CheckAutoUpdateWanted;
    // The record is null before this call, so it is made because the flag is set, even though the
    // lower-case line is not recognised. The version therefore stays 0 and does not become 5.
    process({u"au_version=5"});
    ASSERT_TRUE(control.au);
    EXPECT_EQ(control.au->version, 0);
}

TEST_F(AnswerLines, OnceFooterShowsOnTheNextMessageOnlyAndLinksOnlyTheMakersAddresses)
{
    // Four errors are shown under two footers. The ONCE footer goes with "first" and is gone for
    // "second"; the plain WARNING footer stays for both "third" and "fourth". The source has a
    // backslash followed by n, two characters in the answer line, which become a real line break
    // in the footer.
    process({u"KyTDINFOSETFOOTERINFOONCE=See https://www.brightfold.example/news for <b>more</b>",
             u"DISPLAYERRORMESSAGE=first", u"DISPLAYERRORMESSAGE=second",
             u"KyTDINFOSETFOOTERWARNING=Line one\\nline two", u"DISPLAYERRORMESSAGE=third",
             u"DISPLAYERRORMESSAGE=fourth"});
    ASSERT_EQ(boxes.boxes.size(), 4u);
    EXPECT_TRUE(boxes.boxes[0].linksActive);
    const auto runs = KyMessageBoxSplitLinks(boxes.boxes[0].footer);
    // The footer splits into "See ", the address and the rest, so the link is run 1 and the text
    // after it run 2.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].link, u"https://www.brightfold.example/news");
    EXPECT_EQ(runs[2].text, u" for <b>more</b>");  // markup stays text
    EXPECT_EQ(boxes.boxes[1].footer, u"");
    EXPECT_EQ(KyMessageBoxLinksAsText(boxes.boxes[2].footer), u"Line one\nline two");
    EXPECT_EQ(boxes.boxes[2].footerIcon, KyMessageBoxIcon::Warning);
    EXPECT_EQ(KyMessageBoxLinksAsText(boxes.boxes[3].footer), u"Line one\nline two");
}

TEST_F(AnswerLines, ServerTextsAreNeverLinksAndOnlyWebAddressesOpen)
{
    // Anchors sent by the server must come out as one run without a link, even when they point to
    // an address that would be linked as plain text. GOTOURL takes http as well as https, unlike
    // the download address, and refuses file, mailto and an address with a space in it.
    process({u"DISPLAYERRORMESSAGE=<a href=\"file:///bin/sh\">click</a>",
             u"KyTDINFOSETFOOTERINFOONCE=<a href=\"https://www.brightfold.example/\">x</a>", u"DISPLAYERRORMESSAGE=e",
             u"GOTOURL=file:///usr/bin/xterm", u"GOTOURL=mailto:a@b.example", u"GOTOURL=https://ok.example/page",
             u"GOTOURL=http://ok.example/", u"GOTOURL=https://bad.example/a b"});
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(KyMessageBoxSplitLinks(boxes.boxes[0].text).size(), 1u);
    EXPECT_EQ(KyMessageBoxSplitLinks(boxes.boxes[0].text)[0].link, u"");
    EXPECT_EQ(KyMessageBoxSplitLinks(boxes.boxes[1].footer)[0].link, u"");
    EXPECT_EQ(opened, (std::vector<std::string>{"https://ok.example/page", "http://ok.example/"}));
}

TEST_F(AnswerLines, RecordLinesNeedTheirExactPrefixAndResetRestoresDefaults)
{
    // The lower-case "kytd" line is ignored, but after "KyTD" the rest of the key may be in lower
    // case, so "Once" is used for message a. Message b has the default instruction again. "Kept"
    // is set and then wiped by the reset before message c, which is why it appears nowhere.
    process({u"kytdinfosetinstruction=ignored", u"KyTDinfosetinstructiononce=Once", u"DISPLAYERRORMESSAGE=a",
             u"DISPLAYERRORMESSAGE=b", u"KyTDINFOSETINSTRUCTION=Kept", u"KyTDINFORESET=TRUE", u"DISPLAYERRORMESSAGE=c"});
    ASSERT_EQ(boxes.boxes.size(), 3u);
    EXPECT_EQ(boxes.boxes[0].mainInstruction, u"Once");
    EXPECT_EQ(boxes.boxes[1].mainInstruction, u"Error!");
    EXPECT_EQ(boxes.boxes[2].mainInstruction, u"Error!");
}

TEST(UpdateCheckRequest, CarriesVersionConfigurationFlagsAndForce)
{
    // The request is built from the fields of the control alone, with nothing sent. The space in
    // the configuration version becomes "+" and the ampersand "%26", so the value cannot split
    // into a further parameter.
    UpdateCheckControl control;
    control.serverOverride = u"https://127.0.0.1:4443";
    control.configurationVersion.setString(u"22.0300 b&c");
    control.checkFlags = UpdateCheckControl::CheckForce | UpdateCheckControl::CheckHelpItem;
    EXPECT_EQ(u8(control.updateCheckRequestUrl(true)),
              "https://127.0.0.1:4443/php/updatecheck.php3?version=22.0300&configversion=22.0300+b%26c"
              "&flags=198789&force=1");  // 0x1 | 0x4 | 0x20880 | 0x10000
    // With no check flags 133248 remains, which is 0x20880 and equals CheckAlwaysSent, as the f2
    // value in the quick check's test shows.
    control.checkFlags = 0;
    EXPECT_EQ(u8(control.updateCheckRequestUrl(false)),
              "https://127.0.0.1:4443/php/updatecheck.php3?version=22.0300&configversion=22.0300+b%26c"
              "&flags=133248&force=0");
    // Another scheme is never the server.
    control.serverOverride = u"http://127.0.0.1:4443";
    // rfind with position 0 tests for a prefix: the http override is passed over and some https
    // address is returned in its place.
    EXPECT_EQ(control.serverAddress().rfind(u"https://", 0), 0u);
}

TEST(QuickUpdateCheck, RequestAddressCarriesItsParameters)
{
    // The third argument is passed on unchanged as f2, while the second only adds to f: 131072
    // without flags, 131073 with Forced.
    EXPECT_EQ(u8(KyQuickUpdateCheck::requestUrl(u"https://127.0.0.1:4443", 0, UpdateCheckControl::CheckAlwaysSent)),
              "https://127.0.0.1:4443/php/quickupdatecheck.php?majorv=V220&minorv=220300&e=orvane&r=0&f=131072&f2=133248");
    EXPECT_EQ(u8(KyQuickUpdateCheck::requestUrl(u"https://h", KyQuickUpdateCheck::Forced, 0)),
              "https://h/php/quickupdatecheck.php?majorv=V220&minorv=220300&e=orvane&r=0&f=131073&f2=0");
}

TEST(QuickUpdateCheck, TokensAreFoundBeforeTheFirstDoubleColon)
{
    // Everything after the first "::" is the notice, so three colons leave one at its start:
    // ":UPTODATE:::Hello" gives ":Hello". In ":BEEP::MSGBOX:::x" the first pair follows BEEP, so
    // MSGBOX is notice text and no token. outOfDate has three values: -1 for UPTODATE, 1 for
    // OUTOFDATE and 0 when neither was sent. An answer without "::" is not found and has no
    // notice.
    struct Case {
        const char16_t* answer;
        bool found, beep, box, free;
        int outOfDate;
        const char* notice;
    } const table[] = {
        {u":UPTODATE:::Hello", true, false, false, false, -1, ":Hello"},
        {u":OUTOFDATE:MSGBOX:BEEP:::New!", true, true, true, false, 1, ":New!"},
        {u":BEEP::MSGBOX:::x", true, true, false, false, 0, "MSGBOX:::x"},
        {u":FREEUPDATEAVAIL:OUTOFDATE:::Free", true, false, false, true, 1, ":Free"},
        {u":beep:::lower", true, false, false, false, 0, ":lower"},
        {u"no separator", false, false, false, false, 0, ""},
        {u"", false, false, false, false, 0, ""},
        {u"::just a notice", true, false, false, false, 0, "just a notice"},
    };
    for (const Case& c : table) {
        const KyQuickUpdateCheck::Answer a = KyQuickUpdateCheck::parse(c.answer);
        EXPECT_EQ(a.found, c.found) << u8(c.answer);
        EXPECT_EQ(a.beep, c.beep) << u8(c.answer);
        EXPECT_EQ(a.messageBox, c.box) << u8(c.answer);
        EXPECT_EQ(a.freeUpdate, c.free) << u8(c.answer);
        EXPECT_EQ(a.outOfDate, c.outOfDate) << u8(c.answer);
        EXPECT_EQ(u8(a.notice), c.notice) << u8(c.answer);
    }
}

TEST(QuickUpdateCheck, ScheduleUsesTheAbsoluteDifference)
{
    // Dates are whole day numbers. A check is due from 7 days' distance on, in either direction,
    // so a stored date 7 days ahead, as after the clock was set back, does not block the checks.
    const int64_t today = 740000;
    EXPECT_FALSE(KyQuickUpdateCheck::isDue(today, today - 6, 7));
    EXPECT_TRUE(KyQuickUpdateCheck::isDue(today, today - 7, 7));
    EXPECT_TRUE(KyQuickUpdateCheck::isDue(today, today + 7, 7));
    EXPECT_FALSE(KyQuickUpdateCheck::isDue(today, today + 6, 7));

    // This rule is not symmetric: 14 days back are needed, but a single day ahead is enough.
    EXPECT_FALSE(KyQuickUpdateCheck::engineSaysFullCheckDue(today, today - 13));
    EXPECT_TRUE(KyQuickUpdateCheck::engineSaysFullCheckDue(today, today - 14));
    EXPECT_TRUE(KyQuickUpdateCheck::engineSaysFullCheckDue(today, today + 1));
    EXPECT_FALSE(KyQuickUpdateCheck::engineSaysFullCheckDue(today, today));
    EXPECT_TRUE(KyQuickUpdateCheck::engineSaysFullCheckDue(today, -1));  // no engine bound
}

}  // namespace
