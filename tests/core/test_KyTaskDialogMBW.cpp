// The task-dialog layer without a display: what each call hands to the back end, the record's
// one-shot texts and write-backs, the recorder, the standard-error back end and the plain form.
#include "CoreTestSupport.h"
#include "GlobalConfigClass.h"
#include "KyMessageBox.h"
#include "KyProcess.h"
#include "KyTaskDialogMBW.h"

#include <sys/stat.h>
#include <vector>

using namespace coretest;

namespace {

std::vector<int> ids(const KyMessageBoxContent& box)
{
    std::vector<int> out;
    for (const KyMessageBoxButton& b : box.buttons) out.push_back(b.id);
    return out;
}

}  // namespace

TEST(KyTaskDialogMBW, ButtonsDefaultsAndEscapeFromFlagsAndRecord)
{
    struct Case {
        unsigned int mb;
        uint32_t record;                       // record flags; 0xFFFFFFFF: no record
        std::vector<const char16_t*> custom;
        int32_t defaultButton;
        std::vector<int> buttons;
        int expectedDefault;
        int escape;
    };
    const uint32_t none = 0xFFFFFFFF;
    const Case cases[] = {
        {MB_OK, none, {}, -1, {IDOK}, IDOK, IDOK},
        {MB_OKCANCEL, none, {}, -1, {IDOK, IDCANCEL}, IDOK, IDCANCEL},
        {MB_YESNO, 0x10, {}, -1, {IDYES, IDNO}, IDYES, IDNO},
        {MB_OK, 0x8, {}, -1, {IDOK, IDCANCEL}, IDOK, IDCANCEL},
        {MB_YESNOCANCEL, none, {}, -1, {IDYES, IDNO, IDCANCEL}, IDYES, IDCANCEL},
        {MB_ABORTRETRYIGNORE, none, {}, -1, {IDRETRY, IDCANCEL}, IDRETRY, IDCANCEL},
        {MB_CANCELTRYCONTINUE, none, {}, -1, {IDRETRY, IDCANCEL}, IDRETRY, IDCANCEL},
        {MB_OK, 0x201, {}, -1, {100, 101, IDCANCEL}, 100, IDCANCEL},
        {MB_OK, 0x601, {}, -1, {100, 101}, 100, 0},
        {MB_OK, 0x1801, {}, -1, {100, 101, 102, IDCANCEL}, 100, IDCANCEL},
        {MB_OK, 0x201, {u"Keep"}, 101, {100, 101, 102, IDCANCEL}, 101, IDCANCEL},
        {MB_OK, 0x1, {u"One", u"Two"}, 101, {100, 101, IDOK}, 101, IDOK},
        {MB_OK, 0x1, {u"One", u"Two"}, 0, {100, 101, IDOK}, 100, IDOK},
        {MB_YESNO, 0x1, {}, IDNO, {IDYES, IDNO}, IDNO, IDNO},
        {MB_OK, 0x1, {}, 55, {IDOK}, IDOK, IDOK},           // an id not shown: the first button
        {0x7, 0x1, {u"Only"}, -1, {100}, 100, 0},           // above 6: no common buttons
    };
    for (const Case& c : cases) {
        KyMessageBoxRecorder recorder;
        KyTDInfo info;
        if (c.record != none) info.flags = c.record;
        for (const char16_t* caption : c.custom) info.addButton_Custom(caption);
        info.defaultButton = c.defaultButton;
        const int answer = KyTaskDialogMBW(nullptr, u"text", u"Caption", c.mb, nullptr, c.record == none ? nullptr : &info);
        ASSERT_EQ(recorder.boxes.size(), 1u);
        const KyMessageBoxContent& box = recorder.boxes[0];
        const std::string what = std::to_string(c.mb) + "/" + std::to_string(c.record);
        EXPECT_EQ(ids(box), c.buttons) << what;
        EXPECT_EQ(box.defaultButton, c.expectedDefault) << what;
        EXPECT_EQ(answer, c.expectedDefault) << what << ": the recorder answers the default";
        EXPECT_EQ(box.escapeButton, c.escape) << what;
        EXPECT_TRUE(box.taskDialog);
    }
}

TEST(KyTaskDialogMBW, FixedButtonsCaptionsAndTheFlagsTheyWriteIntoTheRecord)
{
    KyMessageBoxRecorder recorder;
    KyTDInfo save;
    save.flags = 0x201;
    KyTaskDialogMBW(nullptr, u"t", u"c", MB_OK, nullptr, &save);
    EXPECT_EQ(save.flags, 0x201u | KyTDInfo::RemoveOK | KyTDInfo::AddCancel);
    EXPECT_EQ(recorder.boxes[0].buttons,
              (std::vector<KyMessageBoxButton>{{100, u"&Save"}, {101, u"Do&n't Save"}, {IDCANCEL, u"Cancel"}}));

    KyTDInfo reload;
    reload.flags = 0x1C01;
    reload.addButton_Custom(u"&Compare");
    reload.addButton_Custom(nullptr);
    KyTaskDialogMBW(nullptr, u"t", u"c", MB_OK, nullptr, &reload);
    EXPECT_EQ(reload.flags, 0x1C01u | KyTDInfo::RemoveOK);
    EXPECT_EQ(recorder.boxes[1].buttons, (std::vector<KyMessageBoxButton>{{100, u"&Reload"},
                                                                          {101, u"Do&n't Reload"},
                                                                          {102, u"Reload &All"},
                                                                          {103, u"&Compare"}}));
}

TEST(KyTaskDialogMBW, TextsInstructionAndIcons)
{
    KyMessageBoxRecorder recorder;
    KyTaskDialogMBW(nullptr, nullptr, u"Caption", MB_ICONWARNING | MB_TOPMOST, nullptr, nullptr);
    KyTaskDialogMBW(nullptr, u"text", u"Caption", MB_ICONQUESTION, u"Instruction", nullptr);
    KyTDInfo info;
    info.mainInstruction.setString(u"Record's");
    info.flags |= KyTDInfo::ClearMainInstruction;
    KyTaskDialogMBW(nullptr, u"text", u"Caption", MB_ICONINFORMATION, u"Instruction", &info);
    KyTaskDialogMBW(nullptr, u"text", u"Caption", MB_ICONERROR, u"Instruction", &info);
    ASSERT_EQ(recorder.boxes.size(), 4u);
    EXPECT_EQ(recorder.boxes[0].text, u"");
    EXPECT_EQ(recorder.boxes[0].mainInstruction, u"Caption");
    EXPECT_EQ(recorder.boxes[0].icon, KyMessageBoxIcon::Warning);
    EXPECT_TRUE(recorder.boxes[0].topmost);
    EXPECT_EQ(recorder.boxes[1].mainInstruction, u"Instruction");
    EXPECT_EQ(recorder.boxes[1].icon, KyMessageBoxIcon::Question);
    EXPECT_FALSE(recorder.boxes[1].topmost);
    EXPECT_EQ(recorder.boxes[2].mainInstruction, u"Record's");
    EXPECT_EQ(recorder.boxes[2].icon, KyMessageBoxIcon::Information);
    EXPECT_EQ(recorder.boxes[3].mainInstruction, u"Instruction") << "the record's instruction is used once";
    EXPECT_EQ(recorder.boxes[3].icon, KyMessageBoxIcon::Error);
    EXPECT_TRUE(recorder.boxes[3].linksActive) << "a record's links are on by default";
    EXPECT_FALSE(recorder.boxes[1].linksActive) << "no record, no links";
}

TEST(KyTaskDialogMBW, OneShotFooterAndExpandedTextShowOnce)
{
    KyMessageBoxRecorder recorder;
    KyTDInfo info;
    info.setFooterInfo(u"Once", KyTDInfo::TextUsedOnce);
    info.setExpandedText(u"Details", KyTDInfo::TextUsedOnce);
    KyTaskDialogMBW(nullptr, u"t", u"c", MB_OK, nullptr, &info);
    KyTaskDialogMBW(nullptr, u"t", u"c", MB_OK, nullptr, &info);
    EXPECT_EQ(recorder.boxes[0].footer, u"Once");
    EXPECT_EQ(recorder.boxes[0].footerIcon, KyMessageBoxIcon::Information);
    EXPECT_EQ(recorder.boxes[0].expandedText, u"Details");
    EXPECT_EQ(recorder.boxes[0].expandCaption, u"More...");
    EXPECT_EQ(recorder.boxes[0].collapseCaption, u"Less...");
    EXPECT_EQ(recorder.boxes[1].footer, u"");
    EXPECT_EQ(recorder.boxes[1].expandedText, u"");

    // Kept texts show every time, with the record's own control captions.
    KyTDInfo kept;
    kept.setFooterWarning(u"Careful", 0);
    kept.setExpandedText(u"More text", 0);
    kept.collapseCaption = std::make_unique<StrStore>(u"Show");
    kept.expandCaption = std::make_unique<StrStore>(u"Hide");
    KyTaskDialogMBW(nullptr, u"t", u"c", MB_OK, nullptr, &kept);
    KyTaskDialogMBW(nullptr, u"t", u"c", MB_OK, nullptr, &kept);
    for (size_t i : {2u, 3u}) {
        EXPECT_EQ(recorder.boxes[i].footer, u"Careful");
        EXPECT_EQ(recorder.boxes[i].footerIcon, KyMessageBoxIcon::Warning);
        EXPECT_EQ(recorder.boxes[i].expandCaption, u"Show");
        EXPECT_EQ(recorder.boxes[i].collapseCaption, u"Hide");
    }
}

TEST(KyTaskDialogMBW, RecorderAnswersAsScriptedThenWithTheDefault)
{
    KyMessageBoxRecorder recorder;
    recorder.answer(IDNO);
    recorder.answer(101);
    EXPECT_EQ(KyTaskDialogMBW(nullptr, u"Sure?", u"Q", MB_YESNO), IDNO);
    EXPECT_EQ(KyTaskDialogMBW(nullptr, u"Which?", u"Q", MB_OK), 101);
    EXPECT_EQ(KyTaskDialogMBW(nullptr, u"Sure?", u"Q", MB_YESNO), IDYES);
    EXPECT_EQ(KyMessageBox(nullptr, u"plain", u"P", MB_ABORTRETRYIGNORE | MB_DEFBUTTON2), IDRETRY);
    ASSERT_EQ(recorder.boxes.size(), 4u);
    EXPECT_EQ(recorder.boxes[1].text, u"Which?");
    EXPECT_FALSE(recorder.boxes[3].taskDialog);
    EXPECT_EQ(ids(recorder.boxes[3]), (std::vector<int>{IDABORT, IDRETRY, IDIGNORE}));
    EXPECT_EQ(recorder.boxes[3].escapeButton, 0);
}

TEST(KyTaskDialogMBW, VerificationBoxStartsFromTheRecordAndWritesItsFinalStateBack)
{
    struct Case {
        bool startChecked;
        std::optional<bool> answer;
        bool finalChecked;
    };
    for (const Case& c : {Case{true, false, false}, Case{false, true, true}, Case{true, std::nullopt, true},
                          Case{false, std::nullopt, false}}) {
        KyMessageBoxRecorder recorder;
        recorder.script({IDOK, c.answer, std::nullopt});
        KyTDInfo info;
        info.setVerificationText(u"Do not ask again");
        if (c.startChecked) info.flags |= KyTDInfo::VerificationChecked;
        info.resultBits = c.startChecked ? 0 : KyTDInfo::ResultVerified;   // set to match when shown
        KyTaskDialogMBW(nullptr, u"t", u"c", MB_OK, nullptr, &info);
        EXPECT_EQ(recorder.boxes[0].verificationText, u"Do not ask again");
        EXPECT_EQ(recorder.boxes[0].verificationChecked, c.startChecked);
        EXPECT_EQ((info.flags & KyTDInfo::VerificationChecked) != 0, c.finalChecked);
        EXPECT_EQ(info.resultBits & KyTDInfo::ResultVerified, c.finalChecked ? 1 : 0);
    }
    // Without a caption there is no box and the record's flag stays as it is.
    KyMessageBoxRecorder recorder;
    recorder.script({IDOK, false, std::nullopt});
    KyTDInfo info;
    info.flags |= KyTDInfo::VerificationChecked;
    KyTaskDialogMBW(nullptr, u"t", u"c", MB_OK, nullptr, &info);
    EXPECT_EQ(recorder.boxes[0].verificationText, u"");
    EXPECT_NE(info.flags & KyTDInfo::VerificationChecked, 0u);
}

TEST(KyTaskDialogMBW, InputDialogReturnsTheEnteredText)
{
    KyMessageBoxRecorder recorder;
    recorder.script({IDOK, true, u"new text"});
    KyTDInfo info;
    info.inputKind = 8;
    info.setInputText(u"old");
    info.flags = 0x201 | KyTDInfo::CommandLinks;
    info.addButton_Custom(u"Mine");
    info.setVerificationText(u"ignored");
    EXPECT_EQ(KyTaskDialogMBW(nullptr, u"Password?", u"Log in", MB_OKCANCEL, nullptr, &info), IDOK);
    const KyMessageBoxContent& box = recorder.boxes[0];
    EXPECT_EQ(box.inputKind, 8);
    EXPECT_EQ(box.inputText, u"old");
    EXPECT_EQ(ids(box), (std::vector<int>{100, IDOK, IDCANCEL})) << "custom buttons only, no fixed ones";
    EXPECT_EQ(box.verificationText, u"");
    EXPECT_FALSE(box.linksActive);
    EXPECT_FALSE(box.commandLinks);
    ASSERT_TRUE(info.inputText);
    EXPECT_EQ(u8(*info.inputText), "new text");

    // Without a record the input form has an edit field and the text goes nowhere.
    KyInputTaskDialogMBW(nullptr, u"Name?", u"c", MB_OK);
    EXPECT_EQ(recorder.boxes[1].inputKind, 0);
}

TEST(KyTaskDialogMBW, StandardErrorBackEndPrintsCaptionInstructionAndText)
{
    struct Case {
        const char16_t* caption;
        const char16_t* instruction;
        const char16_t* text;
        const char16_t* footer;
        std::string expected;
    };
    // A question nobody can click says the answer the program takes.
    const std::string Answer = "Nobody can answer here: the answer is \"Yes\".\n";
    const Case cases[] = {
        {u"Caption", u"Instruction", u"The text.", nullptr, "Caption: Instruction\nThe text.\n" + Answer},
        {u"Caption", nullptr, u"The text.", nullptr, "Caption: The text.\n" + Answer},
        {u"Caption", u"Caption", u"Text", nullptr, "Caption: Text\n" + Answer},
        {u"Caption", u"Instruction", nullptr, nullptr, "Caption: Instruction\n" + Answer},
        {u"", u"Instruction", u"T\u00e9xt", nullptr, "Instruction\nT\xC3\xA9xt\n" + Answer},
        {u"C", u"I", u"T", u"Please <a href=\"https://x.example/c\">contact us</a>.",
         "C: I\nT\nPlease contact us (https://x.example/c).\n" + Answer},
    };
    for (const Case& c : cases) {
        KyTDInfo info;
        if (c.footer) info.setFooterInfo(c.footer, KyTDInfo::TextLinksActive);
        testing::internal::CaptureStderr();
        EXPECT_EQ(KyTaskDialogMBW(nullptr, c.text, c.caption, MB_YESNO, c.instruction, &info), IDYES);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
    }
}

TEST(KyTaskDialogMBW, PlainFormAppendsTheFooterAfterAnEmptyLine)
{
    KyMessageBoxRecorder recorder;
    KyTDInfo warning;
    warning.setFooterWarning(1);
    warning.mainInstruction.setString(u"not shown");
    KyTaskDialogMBWDisable(nullptr, u"Body", u"Caption", MB_YESNO, u"Instruction", &warning);
    KyTDInfo error;
    error.footerText = std::make_unique<StrStore>(u"Broken.");
    error.footerIcon = 3;
    KyTaskDialogMBWDisable(nullptr, u"Body", u"Caption", MB_OK, nullptr, &error);
    KyTDInfo info;
    info.setFooterInfo(u"Note.", 0);
    KyTaskDialogMBWDisable(nullptr, u"Body", u"Caption", MB_OK, nullptr, &info);
    KyTaskDialogMBWDisable(nullptr, u"Body", u"Caption", MB_OK, nullptr, nullptr);
    ASSERT_EQ(recorder.boxes.size(), 4u);
    EXPECT_EQ(recorder.boxes[0].text, u"Body\n\nWARNING! Changes will be lost if not saved.");
    EXPECT_EQ(recorder.boxes[0].mainInstruction, u"");
    EXPECT_EQ(ids(recorder.boxes[0]), (std::vector<int>{IDYES, IDNO}));
    EXPECT_FALSE(recorder.boxes[0].taskDialog);
    EXPECT_EQ(recorder.boxes[1].text, u"Body\n\nERROR! Broken.");
    EXPECT_EQ(recorder.boxes[2].text, u"Body\n\nNote.");
    EXPECT_EQ(recorder.boxes[3].text, u"Body");
}

TEST(KyTaskDialogMBW, DebugLogLineWithoutNonPrintableCharacters)
{
    Sandbox box;
    GlobalConfigClass config;
    config.initialize();
    KyMessageBoxRecorder recorder;
    KyTaskDialogMBW(nullptr, u"quiet", u"c", MB_OK, u"I");
    config.flags |= GlobalConfigClass::FlagDebugLog;
    KyTaskDialogMBW(nullptr, u"line 1\nline\t2", u"c", MB_OK, u"Instr\u00fcction");
    KyTaskDialogMBW(nullptr, nullptr, u"c", MB_OK, nullptr);
    const std::string log = readFile(u8(config.getDebugLogFilename()));
    EXPECT_EQ(log.find("quiet"), std::string::npos);
    EXPECT_NE(log.find(" (Editor): KyTaskDialogMBW(): Instr\xC3\xBC" "ction : line 1line2\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" (Editor): KyTaskDialogMBW():  : \r\n"), std::string::npos) << log;
}

TEST(KyTDInfo, SettersAndSmallMembers)
{
    KyTDInfo info;
    EXPECT_EQ(info.flags, KyTDInfo::LinksActive);
    EXPECT_EQ(info.defaultButton, -1);
    EXPECT_EQ(info.inputKind, 6);
    info.flags = 0;
    info.setFooterWarning(u"w", 0x2);
    EXPECT_EQ(info.flags, KyTDInfo::LinksActive);
    EXPECT_EQ(info.footerIcon, 2);
    info.setExpandedText(u"e", KyTDInfo::TextUsedOnce);
    EXPECT_EQ(info.flags, KyTDInfo::LinksActive | KyTDInfo::ClearExpandedText);
    info.setFooterWarning(2);
    EXPECT_EQ(u8(*info.footerText), "w") << "only code 1 sets a footer";
    for (auto [kind, icon] : {std::pair{0, 0}, {1, 4}, {2, 1}, {3, 3}, {4, 0}}) {
        info.footerIcon = kind;
        EXPECT_EQ(info.getTDFooterIcon(), icon);
    }
    QWidget* form = reinterpret_cast<QWidget*>(0x1000);
    QWidget* other = reinterpret_cast<QWidget*>(0x2000);
    QWidget* window = nullptr;
    KyTaskSetVars(form, window, nullptr);
    EXPECT_EQ(window, form);
    info.ownerWindow = other;
    KyTaskSetVars(form, window, &info);
    EXPECT_EQ(window, form) << "the owner window counts only with its flag";
    info.useOwnerWindow = true;
    KyTaskSetVars(form, window, &info);
    EXPECT_EQ(window, other);
    info.finalize(nullptr, 0);
    EXPECT_FALSE(info.plainForm);
    info.finalize(nullptr, 0x40000);
    EXPECT_TRUE(info.plainForm);
}

TEST(KyMessageBoxLinks, OnlyWellFormedAnchorsAreLinks)
{
    using Runs = std::vector<KyMessageBoxTextRun>;
    struct Case {
        std::u16string text;
        Runs runs;
    };
    const Case cases[] = {
        {u"plain", {{u"plain", u""}}},
        {u"a <a href=\"https://x.example/\">site</a> b",
         {{u"a ", u""}, {u"site", u"https://x.example/"}, {u" b", u""}}},
        {u"<A HREF='mailto:me@x.example' title=x>mail</A >", {{u"mail", u"mailto:me@x.example"}}},
        {u"<a href=\"https://x.example/\"></a>", {{u"https://x.example/", u"https://x.example/"}}},
        {u"<a href=\"u\">unclosed", {{u"<a href=\"u\">unclosed", u""}}},
        {u"<a name=\"n\">no href</a>", {{u"<a name=\"n\">no href</a>", u""}}},
        {u"<abbr href=\"u\">x</abbr>", {{u"<abbr href=\"u\">x</abbr>", u""}}},
        {u"1 < 2 <b>bold</b>", {{u"1 < 2 <b>bold</b>", u""}}},
        {u"<a href=\"1\">a</a><a href=\"2\">b</a>", {{u"a", u"1"}, {u"b", u"2"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(KyMessageBoxSplitLinks(c.text), c.runs) << u8(c.text);

    // A text from outside keeps its anchor as text, and shows unchanged.
    const std::u16string outside = u"<a href=\"https://evil.example/\">click</a>";
    const std::u16string shown = u"Error: " + KyMessageBoxLiteral(outside);
    EXPECT_EQ(KyMessageBoxSplitLinks(shown), (Runs{{u"Error: " + outside, u""}}));
    EXPECT_EQ(KyMessageBoxTextRuns(shown, false), (Runs{{u"Error: " + outside, u""}}));
}

TEST(KyMessageBoxLinks, OnlyWebAndMailAddressesOpen)
{
    struct Case {
        const char16_t* link;
        bool allowed;
    };
    for (const Case& c : {Case{u"http://x.example/", true}, Case{u"HTTPS://x.example/a?b=c", true},
                          Case{u"mailto:me@x.example", true}, Case{u"file:///etc/passwd", false},
                          Case{u"javascript:alert(1)", false}, Case{u"/usr/bin/xterm", false},
                          Case{u" https://x.example/", false}, Case{u"https://x.example/ -e", false},
                          Case{u"https://", false}, Case{u"smb://host/share", false}, Case{u"", false}})
        EXPECT_EQ(KyMessageBoxLinkAllowed(c.link), c.allowed) << u8(std::u16string(c.link));

    // A clicked link reaches the desktop's opener only when allowed.
    Sandbox box;
    const std::string opened = box.path("opened.txt");
    const std::string opener = box.path("opener.sh");
    std::ofstream(opener) << "#!/bin/sh\necho \"$1\" >> '" << opened << "'\n";
    ::chmod(opener.c_str(), 0755);
    const std::u16string previous = KyProcess::setDesktopOpener(KyWide::fromUtf8(opener));
    KyTDInfo info;
    info.TaskDialogDialogHyperlinkClick(nullptr, u"file:///etc/passwd");
    info.TaskDialogDialogHyperlinkClick(nullptr, u"https://www.example.org/page");
    info.TaskDialogDialogHyperlinkClick(nullptr, nullptr);
    KyProcess::setDesktopOpener(previous);
    EXPECT_EQ(readFile(opened), "https://www.example.org/page\n");
}
