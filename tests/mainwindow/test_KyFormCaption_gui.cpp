// The main window's caption: the text for each state of the shown document, the out-of-date mark,
// shut-down, a document that is not the shown one, and the record taken from a real tab row.
#include "../editor/GuiTestSupport.h"
#include "../editor/ProgramTestSupport.h"
#include "KyEditDocument.h"
#include "fileinfoclass.h"
#include "interfaceclass.h"
#include "tabinfoclass.h"

#include "KyFormCaption.h"

#include <QVariant>

namespace {

using coretest::u8;

// Checks the main window's caption in two stages: getCaptionEx turns a KyCaptionState into text,
// and KyCaptionStateFor fills that state from a tab row, a given document record, a tick count and
// a shutting-down flag. The first test builds states by hand, while the fixture uses real tabs and
// a sandboxed program. This helper turns a missing result, which means the caption is to stay as
// it is, into "(unchanged)" so that both outcomes compare as plain strings.
std::string caption(const KyCaptionState& state)
{
    const std::optional<std::u16string> text = getCaptionEx(state);
    return text ? u8(*text) : "(unchanged)";
}

KyCaptionState documentState(const char16_t* name, bool modified, bool readOnly)
{
    KyCaptionState state;
    state.hasDocument = true;
    state.name = name;
    state.hasEditDocument = true;
    state.modified = modified;
    state.readOnly = readOnly;
    state.fiveMinuteTicks = 5;
    return state;
}

TEST(FormCaption, TextFollowsTheShownDocument)
{
    KyCaptionState none;
    KyCaptionState withoutEdit = documentState(u"/srv/a.html", true, true);
    // The modified and read-only flags stay true here, yet the expected caption shows neither
    // mark, because they count only when there is an edit document.
    withoutEdit.hasEditDocument = false;
    KyCaptionState outOfDate = documentState(u"[Untitled]", false, false);
    outOfDate.flags6 = interfaceclass::Flags6OutOfDate;
    KyCaptionState shuttingDown = documentState(u"/srv/a.html", true, false);
    shuttingDown.shuttingDown = true;
    KyCaptionState otherDocument = documentState(u"/srv/a.html", true, false);
    // The given document is not the shown one, so no text comes back, even though the state has a
    // name and a modified flag.
    otherDocument.givenNotShown = true;

    // The out-of-date mark depends on the tick count as well as on the flag: it appears at ticks 0
    // and 1 and is gone at 2.
    const struct {
        KyCaptionState state;
        int64_t ticks;
        const char* caption;
    } cases[] = {
        {documentState(u"/srv/a.html", true, false), 5, "/srv/a.html** - Quillmark Orvane 2022"},
        {documentState(u"/srv/a.html", false, true), 5, "/srv/a.html [READ-ONLY] - Quillmark Orvane 2022"},
        {documentState(u"/srv/a.html", true, true), 5, "/srv/a.html** [READ-ONLY] - Quillmark Orvane 2022"},
        {documentState(u"https://example.org/", false, false), 5, "https://example.org/ - Quillmark Orvane 2022"},
        {withoutEdit, 5, "/srv/a.html - Quillmark Orvane 2022"},
        {none, 5, "Quillmark Orvane 2022"},
        {outOfDate, 0, "[Untitled] - Quillmark Orvane 2022 (out-of-date)"},
        {outOfDate, 1, "[Untitled] - Quillmark Orvane 2022 (out-of-date)"},
        {outOfDate, 2, "[Untitled] - Quillmark Orvane 2022"},
        {shuttingDown, 5, "[shutting down]"},
        {otherDocument, 5, "(unchanged)"},
    };
    for (const auto& c : cases) {
        // The table is const, so the tick count is set on a copy.
        KyCaptionState state = c.state;
        state.fiveMinuteTicks = c.ticks;
        EXPECT_EQ(caption(state), c.caption);
    }
}

// Holds two document records behind a real tab row, with the first one shown. The sandbox is
// declared first and is therefore destroyed last, after the tabs and records.
class FormCaptionOfTabs : public ::testing::Test {
protected:
    void SetUp() override
    {
        prg = &sandbox.make();
        // The second record gets no path, which is why its caption reads [Untitled].
        first.localFile = true;
        first.path.setString(u"/srv/site/index.html");
        for (fileinfoclass* record : {&first, &second}) {
            const int index = tabs.addTab(QStringLiteral("tab"));
            // The tab stores a bare pointer to the record and does not own it. The type put in
            // must be void*, or a reader asking for that type would not get the pointer back.
            tabs.setTabData(index, QVariant::fromValue<void*>(record));
        }
        tabs.setCurrentIndex(0);
    }
    coretest::ProgramSandbox sandbox;
    prgclass* prg = nullptr;
    KyDocumentTabBar tabs;
    fileinfoclass first{nullptr};
    fileinfoclass second{nullptr};
};

TEST_F(FormCaptionOfTabs, RecordTakesTheShownDocumentsState)
{
    // With no record given, the caption follows the current tab.
    EXPECT_EQ(caption(KyCaptionStateFor(&tabs, nullptr, 3, false)), "/srv/site/index.html - Quillmark Orvane 2022");
    first.editDoc->setText(u"<p>");
    // Set after the text, so the mark does not depend on what setText does to the modified state.
    first.editDoc->setModified(true);
    first.setReadOnly(true);
    EXPECT_EQ(caption(KyCaptionStateFor(&tabs, &first, 3, false)),
              "/srv/site/index.html** [READ-ONLY] - Quillmark Orvane 2022");
    // Saving the background document leaves the caption as it is.
    EXPECT_EQ(caption(KyCaptionStateFor(&tabs, &second, 3, false)), "(unchanged)");
    // The call that gave no change a moment ago now yields a caption, because the second document
    // has become the shown one.
    tabs.setCurrentIndex(1);
    EXPECT_EQ(caption(KyCaptionStateFor(&tabs, &second, 3, false)), "[Untitled] - Quillmark Orvane 2022");

    // The flag is set in the program's own interface record, from which KyCaptionStateFor picks it
    // up. The or-assignment keeps the other bits.
    prg->interfaceRecord->flags6 |= interfaceclass::Flags6OutOfDate;
    EXPECT_EQ(caption(KyCaptionStateFor(&tabs, nullptr, 1, false)), "[Untitled] - Quillmark Orvane 2022 (out-of-date)");
    EXPECT_EQ(caption(KyCaptionStateFor(&tabs, nullptr, 2, false)), "[Untitled] - Quillmark Orvane 2022");
    // The first document is in the background here, so shutting down takes precedence over leaving
    // the caption unchanged.
    EXPECT_EQ(caption(KyCaptionStateFor(&tabs, &first, 2, true)), "[shutting down]");
    EXPECT_EQ(sandbox.boxes.count(), 0u);
}

TEST_F(FormCaptionOfTabs, WithoutTabControlTheErrorIsReportedAndTheProductNameShows)
{
    EXPECT_EQ(caption(KyCaptionStateFor(nullptr, nullptr, 3, false)), "Quillmark Orvane 2022");
    // Stops the test if no box was recorded, since the next line reads element 0.
    ASSERT_EQ(sandbox.boxes.count(), 1u);
    // Both parts of the box are joined so that the search works whichever of them holds the
    // wording.
    const std::string shown = u8(sandbox.boxes.boxes[0].text) + u8(sandbox.boxes.boxes[0].mainInstruction);
    EXPECT_NE(shown.find("getCurrentTabControl"), std::string::npos) << shown;
    EXPECT_NE(shown.find("retval is nullptr"), std::string::npos) << shown;
    // An empty tab row has no document: the product name alone, no error.
    KyDocumentTabBar empty;
    EXPECT_EQ(caption(KyCaptionStateFor(&empty, nullptr, 3, false)), "Quillmark Orvane 2022");
    // Still the one box from the null tab row, so the empty row added none.
    EXPECT_EQ(sandbox.boxes.count(), 1u);
}

TEST(FormCaption, ShuttingDownWithoutProgramOrWhileExiting)
{
    // Must run before the sandbox makes a program, because having no program at all counts as
    // shutting down.
    EXPECT_TRUE(KyFormIsShuttingDown());
    coretest::ProgramSandbox sandbox;
    prgclass& program = sandbox.make();
    EXPECT_FALSE(KyFormIsShuttingDown());
    program.runtime.exiting = 1;
    EXPECT_TRUE(KyFormIsShuttingDown());
}

}  // namespace

QM_GUI_TEST_MAIN()
