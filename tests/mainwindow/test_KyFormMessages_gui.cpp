// The main window's message display against the box recorder: dialog styles, answers, the status
// echo, the stock messages; and the close query's decisions.
#include "../editor/GuiTestSupport.h"
#include "../editor/ProgramTestSupport.h"
#include "KyFakeServices.h"
#include "KyMessageBox.h"
#include "QMVEditorLinks.h"

#include "KyFormCloseQuery.h"
#include "KyFormMessages.h"
#include "KyStatusBar.h"

#include <QTextDocument>

#include <stdexcept>

namespace {

using coretest::u8;

// The box recorder and the clock are declared before the bar, so they exist when it is built and
// outlive it.
class FormMessages : public ::testing::Test {
protected:
    // What the status bar shows, as plain text.
    std::string status() const
    {
        // The panel holds markup; loading it into a document and reading it back as plain text
        // drops the tags and resolves the entities.
        QTextDocument document;
        document.setHtml(bar.panelText(3));
        return document.toPlainText().toStdString();
    }
    std::string markup() const { return bar.panelText(3).toStdString(); }
    // Past the hold of a coloured echo.
    void quiet() { clock.advance(KyStatusBar::HoldMs + 1000); }

    KyMessageBoxRecorder boxes;
    KyFakeClock clock;
    QWidget window;
    KyStatusBar bar;
};

TEST_F(FormMessages, FlagsChooseTheDialogStyleAndWhetherItsAnswerIsReturned)
{
    // Each row gives the flags, the style the box must get, the user's answer and the value
    // returned. Flags 0x1 and 0x401 open the same style 0x10010, but the first returns 0 whatever
    // was pressed and the second hands back IDCANCEL.
    const struct {
        unsigned int flags;
        unsigned int style;
        int answer;
        int result;
    } cases[] = {
        {0x4, 0x10024, IDYES, IDYES},    {0x4, 0x10024, IDNO, IDNO},     {0xC, 0x10034, IDNO, IDNO},
        {0x2, 0x10040, IDCANCEL, 0},     {0x1, 0x10010, IDOK, 0},        {0x3, 0x10040, IDOK, 0},
        {0x0, 0x10000, IDOK, 0},         {0x401, 0x10010, IDCANCEL, IDCANCEL},
        {0x8, 0x10030, IDOK, 0},         {0x9, 0x10030, IDOK, 0},        {0xA, 0x10030, IDOK, 0},
        {0x104, 0x10024, IDNO, IDNO},
    };
    for (const auto& c : cases) {
        // The recorder gathers boxes over the whole loop, so each row checks that exactly one was
        // added.
        const size_t before = boxes.count();
        // The answer has to be set beforehand, as the call returns after the box was answered.
        boxes.answer(c.answer);
        EXPECT_EQ(displayMessage(&window, &bar, u"Text", u"Caption", c.flags, u"Instruction", nullptr), c.result)
            << std::hex << c.flags;
        ASSERT_EQ(boxes.count(), before + 1);
        const KyMessageBoxContent& box = boxes.boxes.back();
        EXPECT_EQ(box.flags, c.style) << std::hex << c.flags;
        EXPECT_EQ(box.owner, &window);
        EXPECT_EQ(u8(box.text), "Text");
        EXPECT_EQ(u8(box.caption), "Caption");
        EXPECT_EQ(u8(box.mainInstruction), "Instruction");
        // Lets a coloured echo of this row run out, so that it cannot hold back the echo of the
        // next.
        quiet();
    }
}

TEST_F(FormMessages, StatusEchoAndTheNoDialogFlag)
{
    // 0x201 shows the text in red in the status bar, opens no box and returns 0.
    EXPECT_EQ(displayMessage(&window, &bar, u"Only in the status bar.", nullptr, 0x201, nullptr, nullptr), 0);
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(markup(), "<b><font color=\"#FF0000\">Only in the status bar.</font></b>");

    // No echo: the status bar keeps its text.
    quiet();
    // The hold has run out before this call, so the old text staying in the bar is due to the
    // flags and not to a message being held back.
    boxes.answer(IDYES);
    EXPECT_EQ(displayMessage(&window, &bar, u"Continue?", nullptr, 0x104, nullptr, nullptr), IDYES);
    EXPECT_EQ(status(), "Only in the status bar.");

    // An empty text echoes the instruction, red for an error; the caption defaults.
    quiet();
    // Empty strings are passed here and null pointers further down; both make the instruction the
    // echoed text. The box itself keeps its empty text.
    displayMessage(&window, &bar, u"", u"", 0x1, u"Cannot save the file.", nullptr);
    EXPECT_EQ(markup(), "<b><font color=\"#FF0000\">Cannot save the file.</font></b>");
    EXPECT_EQ(u8(boxes.boxes.back().caption), "Quillmark Orvane");
    EXPECT_EQ(u8(boxes.boxes.back().text), "");
    quiet();
    displayMessage(&window, &bar, nullptr, nullptr, 0x2, u"Done.", nullptr);
    EXPECT_EQ(markup(), "Done.");

    // Without a status bar only the dialog shows.
    EXPECT_EQ(displayMessage(nullptr, nullptr, u"x", nullptr, 0x1, nullptr, nullptr), 0);
    // The four boxes come from the calls with 0x104, 0x1 and 0x2 and from the one without a status
    // bar; 0x201 added none.
    EXPECT_EQ(boxes.count(), 4u);
}

TEST_F(FormMessages, EscapedNewLinesAreDoubledForTheDialogOnly)
{
    // With 0x800 each backslash directly followed by n gets a second backslash. In the last row a
    // space stands between the two, so nothing is doubled.
    const struct {
        const char16_t* text;
        unsigned int flags;
        const char* shown;
    } cases[] = {{u"C:\\new\\notes.txt", 0x800, "C:\\\\new\\\\notes.txt"},
                 {u"C:\\new\\notes.txt", 0x0, "C:\\new\\notes.txt"},
                 {u"a\\nb\\n", 0x800, "a\\\\nb\\\\n"},
                 {u"no pair \\ n", 0x800, "no pair \\ n"}};
    for (const auto& c : cases) {
        displayMessage(&window, &bar, c.text, nullptr, c.flags, nullptr, nullptr);
        EXPECT_EQ(u8(boxes.boxes.back().text), c.shown);
        // The echo keeps the text as it was passed. The clock stands still through the loop, so
        // these uncoloured echoes replace each other without any hold.
        EXPECT_EQ(status(), KyWide::toUtf8(c.text));
    }
}

TEST_F(FormMessages, StockMessagesShowOnePerBitInOrder)
{
    // Five bits are set but three boxes open, for 0x1, 0x2 and 0x10 in that order; 0x4 and 0x20
    // add none.
    displayMessageAux(&window, &bar, 0x1 | 0x2 | 0x10 | 0x4 | 0x20);
    ASSERT_EQ(boxes.count(), 3u);
    const char* captions[] = {"Quillmark: No Messages", "Quillmark: Feature Not Available", "Quillmark: Not Available"};
    const char* instructions[] = {"No messages available.", "Feature not yet available.",
                                  "HTML Tidy is not available in this DLL version."};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(u8(boxes.boxes[i].caption), captions[i]);
        EXPECT_EQ(u8(boxes.boxes[i].mainInstruction), instructions[i]);
        EXPECT_EQ(boxes.boxes[i].flags, MB_SETFOREGROUND | MB_ICONINFORMATION);
    }
    EXPECT_EQ(u8(boxes.boxes[0].text), "There are no messages available.");
    displayMessageAux(&window, &bar, 0x4 | 0x8);
    EXPECT_EQ(boxes.count(), 3u);
}

// ---- the close query ----

TEST(FormCloseQuery, AsksTheShutdownUntilItAgreesAndThenNoMore)
{
    KyCloseQuery query;
    int asked = 0;
    bool agree = false;
    query.shutdown = [&] {
        ++asked;
        return agree;
    };
    // A refusal is not remembered, so the next query asks the shutdown again.
    EXPECT_FALSE(query.FormCloseQuery());
    EXPECT_FALSE(query.isAgreed());
    agree = true;
    EXPECT_TRUE(query.FormCloseQuery());
    EXPECT_TRUE(query.FormCloseQuery());
    // Three queries ask twice: once refused, once agreed, and the third is answered from the
    // remembered agreement.
    EXPECT_EQ(asked, 2);
}

TEST(FormCloseQuery, ACloseAskedWhileTheShutdownRunsIsRefused)
{
    KyCloseQuery query;
    // Starts as true so that the check below fails if the nested query was never made or was
    // allowed.
    bool inner = true;
    query.shutdown = [&] {
        // The shut-down's dialogs run an event loop in which another close arrives.
        inner = query.FormCloseQuery();
        return true;
    };
    EXPECT_TRUE(query.FormCloseQuery());
    EXPECT_FALSE(inner);

    // A shut-down that throws leaves the query ready to be asked again.
    KyCloseQuery failing;
    // The return type is spelled out because a body that only throws would be deduced as void.
    failing.shutdown = [] () -> bool { throw std::runtime_error("broken"); };
    EXPECT_THROW(failing.FormCloseQuery(), std::runtime_error);
    // The asking mark must be cleared on the way out of an exception, or every later close would
    // be refused as a nested one.
    EXPECT_FALSE(failing.isAsking());
    failing.shutdown = [] { return true; };
    EXPECT_TRUE(failing.FormCloseQuery());
}

TEST(FormCloseQuery, WithoutItsOwnShutdownTheEditorLinksAreAsked)
{
    int asked = 0;
    // These links are shared by the whole program, not owned by the query, which is why the test
    // resets them at its end. The lambda refers to a local variable and must not stay installed
    // after it.
    QMVGetEditorLinks().shutdown = [&] {
        ++asked;
        return false;
    };
    KyCloseQuery query;
    EXPECT_FALSE(query.FormCloseQuery());
    EXPECT_EQ(asked, 1);
    QMVResetEditorLinks();
}

}  // namespace

QM_GUI_TEST_MAIN()
