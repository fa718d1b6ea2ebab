// The main window's change marks: marking the current document changed or saved shows in the
// status bar, tab and caption; a background document's mark shows only on its tab; without any
// document the marks throw; a view's document is marked edited since its validation once; a
// placeholder typed into stops being one. The file-change check in its report-only form: changed on
// disk answers 1, a gone file warns once, all documents are looked at only with the option and up to
// 30; a cancelled question leaves the change to be reported again.
#include "DocumentTabsTestSupport.h"

#include "KyException.h"
#include "KyFakeServices.h"
#include "interfaceclass.h"

#include <filesystem>

using namespace coretest;

namespace {

class ChangeMarks : public mwtest::DocumentTabsTest {
protected:
    // a and b open, a current.
    void openTwo()
    {
        makeShownForm();
        pathA = writeDocument("a.html", "<p>a</p>");
        pathB = writeDocument("b.html", "<p>b</p>");
        storeLastOpenFiles({{pathA, -1}, {pathB, -1}});
        idle(1);
        a = documentAt(1, 0);
        b = documentAt(1, 1);
        ASSERT_TRUE(a && b);
        ASSERT_EQ(form->getActiveFileInfoClassPtr(), a);
    }
    std::u16string pathA, pathB;
    fileinfoclass* a = nullptr;
    fileinfoclass* b = nullptr;
};

TEST_F(ChangeMarks, CurrentDocumentMarksShowInStatusBarTabAndCaption)
{
    openTwo();
    const std::string name = KyWide::toUtf8(pathA);
    EXPECT_EQ(form->file().setActiveFileChanged(), 1);
    EXPECT_EQ(changedPanel(), "UNCHANGED");
    form->file().setFileSaved(a);
    EXPECT_FALSE(a->editDoc->isModified()) << "marking an unchanged document saved changes nothing";

    form->file().setFileChanged(static_cast<fileinfoclass*>(nullptr));
    EXPECT_TRUE(a->editDoc->isModified()) << "null: the current document";
    EXPECT_EQ(changedPanel(), "CHANGED");
    EXPECT_EQ(tabTexts(tabs(1))[0], "a.html**");
    EXPECT_EQ(tabTexts(tabs(2))[0], "a.html**");
    EXPECT_EQ(caption(), name + "** - Quillmark Orvane 2022");
    EXPECT_EQ(form->file().setActiveFileChanged(), 0);

    form->file().setFileSaved(tabs(1), 0);
    EXPECT_FALSE(a->editDoc->isModified());
    EXPECT_EQ(changedPanel(), "UNCHANGED");
    EXPECT_EQ(tabTexts(tabs(1))[0], "a.html");
    EXPECT_EQ(caption(), name + " - Quillmark Orvane 2022");
}

TEST_F(ChangeMarks, ABackgroundDocumentsMarkShowsOnlyOnItsTab)
{
    openTwo();
    form->file().setFileChanged(tabs(2), 1);
    EXPECT_TRUE(b->editDoc->isModified());
    EXPECT_EQ(tabTexts(tabs(1)), (std::vector<std::string>{"a.html", "b.html**"}));
    EXPECT_EQ(changedPanel(), "UNCHANGED") << "the current document is a";
    EXPECT_EQ(caption(), KyWide::toUtf8(pathA) + " - Quillmark Orvane 2022");
    form->file().setFileSaved(b);
    EXPECT_EQ(tabTexts(tabs(1)), (std::vector<std::string>{"a.html", "b.html"}));
}

TEST_F(ChangeMarks, WithoutADocumentTheMarksThrowAndTheActiveAnswerIsMinusOne)
{
    form = std::make_unique<TQMVQEForm>();
    // Before the first stage the panes hold only their designed tab, which names no document.
    EXPECT_EQ(form->file().setActiveFileChanged(), -1);
    for (bool saved : {true, false}) {
        try {
            if (saved)
                form->file().setFileSaved(static_cast<fileinfoclass*>(nullptr));
            else
                form->file().setFileChanged(static_cast<fileinfoclass*>(nullptr));
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(u8(e.Message), saved ? "TQMVQEForm::setFileSaved(): file is nullptr"
                                           : "TQMVQEForm::setFileChanged(): file is nullptr");
        }
    }
}

TEST_F(ChangeMarks, EditedSinceValidationOnceAndOnlyForThePaneViews)
{
    openTwo();
    a->state &= ~fileinfoclass::FIS_CHANGED_SINCE_RESULTS;
    form->file().setDocChanged(form->HTMLStatusBar);
    EXPECT_EQ(a->state & fileinfoclass::FIS_CHANGED_SINCE_RESULTS, 0u) << "not a pane view";
    form->file().setDocChanged(form->LMDEdit1);
    EXPECT_NE(a->state & fileinfoclass::FIS_CHANGED_SINCE_RESULTS, 0u);
    EXPECT_EQ(b->state & fileinfoclass::FIS_CHANGED_SINCE_RESULTS, 0u);
    ASSERT_EQ(form->selectTab(tabs(2), b, TQMVQEForm::SelectNoActivate), 0);
    ASSERT_EQ(form->LMDEdit2->editDocument(), b->editDoc);
    program->runtime.exiting = 1;
    form->file().setDocChanged(form->LMDEdit2);
    program->runtime.exiting = 0;
    EXPECT_EQ(b->state & fileinfoclass::FIS_CHANGED_SINCE_RESULTS, 0u) << "nothing while shutting down";
    form->file().setDocChanged(form->LMDEdit2);
    EXPECT_NE(b->state & fileinfoclass::FIS_CHANGED_SINCE_RESULTS, 0u) << "the second pane's document";
}

TEST_F(ChangeMarks, APlaceholderTypedIntoIsAnOrdinaryDocument)
{
    makeShownForm();
    idle(1);
    fileinfoclass* placeholder = documentAt(1, 0);
    ASSERT_NE(placeholder->state & fileinfoclass::FIS_UNTITLED_PLACEHOLDER, 0u);
    form->LMDEdit1->setFocus();
    QTest::keyClicks(form->LMDEdit1, QStringLiteral("<p>"));
    EXPECT_EQ(placeholder->state & fileinfoclass::FIS_UNTITLED_PLACEHOLDER, 0u);
    EXPECT_EQ(tabTexts(tabs(1)), std::vector<std::string>{"[Untitled]**"});
    EXPECT_EQ(caption(), "[Untitled]** - Quillmark Orvane 2022");
    EXPECT_EQ(changedPanel(), "CHANGED");
}

TEST_F(ChangeMarks, TheReportOnlyFileCheck)
{
    KyFakeClock clock;
    openTwo();
    // A file is looked at again only after half a second.
    auto check = [&](unsigned int flags) {
        clock.advance(fileinfoclass::FileCheckInterval + 1);
        return form->file().checkForFileTimeChange(flags, nullptr);
    };
    EXPECT_EQ(check(0x1), 0) << "nothing changed";
    writeDocument("a.html", "<p>a, changed</p>");
    sandbox.boxes.answer(IDCANCEL);
    EXPECT_EQ(check(0x24), 0) << "asked and cancelled: the change is reported again";
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    sandbox.boxes.boxes.clear();
    EXPECT_EQ(check(0x1), 1);

    // All documents: only with the option; else the current one alone.
    writeDocument("b.html", "<p>b, changed</p>");
    a->setFileTime(pathA.c_str());
    prg->interfaceRecord->flags5 &= ~0x8000u;
    EXPECT_EQ(check(0x41), 0) << "b is not current";
    prg->interfaceRecord->flags5 |= 0x8000u;
    EXPECT_EQ(check(0x41), 1);

    // A current document whose file went away: one warning, answer 0.
    std::filesystem::remove(KyWide::toUtf8(pathA));
    EXPECT_EQ(boxes(), std::vector<std::string>{});
    EXPECT_EQ(check(0x1), 0);
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].mainInstruction), "Warning! Document inaccessible.");
    EXPECT_EQ(boxes()[0],
              "Quillmark: Warning: Document \"a.html\" is no longer accessible.\n\nIt may have been deleted, "
              "renamed, or moved, or the drive may have disconnected.");
    EXPECT_EQ(check(0x1), 0);
    EXPECT_EQ(sandbox.boxes.boxes.size(), 1u) << "the same loss is told once";

    program->runtime.exiting = 1;
    EXPECT_EQ(form->file().checkForFileTimeChange(0x1, nullptr), 3);
    program->runtime.exiting = 0;
}

}  // namespace

QM_GUI_TEST_MAIN()
