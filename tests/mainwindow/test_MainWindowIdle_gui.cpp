// The main window's idle passes: the start-up stages on the 2nd, 3rd, 5th and 10th pass and one
// log line on the 50th; a run-and-exit start runs the queue once and closes without any stage; a
// command that shrinks the queue ends the pass, a busy queue does not; the enabling rules reach
// the actions; deferred documents go at the clean-up; the last start-up text gives way after its hold.
#include "MainWindowTestSupport.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyFakeServices.h"
#include "KyStatusBar.h"

#include <QAction>
#include <QToolBar>

#include <sstream>

using namespace coretest;
using mwtest::runUntil;

namespace {

class MainWindowIdle : public mwtest::MainWindowTest {
protected:
    // Lines of the debug log that start with a stage's name.
    int logLines(const std::string& name)
    {
        const std::string log = readFile(KyWide::toUtf8(program->getDebugLogFilename().c_str()));
        std::istringstream lines(log);
        int count = 0;
        for (std::string line; std::getline(lines, line);)
            if (line.find(name) != std::string::npos) ++count;
        return count;
    }
};

TEST_F(MainWindowIdle, StagesRunOnTheirPassesOnce)
{
    program->flags |= GlobalConfigClass::FlagDebugLog;
    form = std::make_unique<TQMVQEForm>();
    CreateSplashForm();
    idle(1);
    EXPECT_EQ(program->runtime.startupComplete, 1);
    EXPECT_EQ(SplashForm, nullptr);
    EXPECT_TRUE(form->FiveMinuteTimer.isActive());
    EXPECT_FALSE(form->Timer1.isActive()) << "Timer1 starts with the second stage";
    EXPECT_EQ(form->windowTitle(), QStringLiteral("[Untitled] - Quillmark Orvane 2022")) << "the empty panes' placeholder";
    idle(1);
    EXPECT_TRUE(form->Timer1.isActive());
    EXPECT_EQ(logLines("goSecondTimeIdleStuff()"), 1);
    EXPECT_EQ(logLines("goThirdTimeIdleStuff()"), 0);
    idle(2);
    EXPECT_EQ(logLines("goThirdTimeIdleStuff()"), 1);
    EXPECT_EQ(form->formFlags & TQMVQEForm::FormFlagStage5Passed, 0u);
    idle(1);
    EXPECT_NE(form->formFlags & TQMVQEForm::FormFlagStage5Passed, 0u) << "the fifth pass";
    EXPECT_EQ(logLines("go10TimeIdleStuff()"), 0);
    idle(5);
    EXPECT_EQ(logLines("go10TimeIdleStuff()"), 1) << "the tenth pass";
    idle(50);
    for (const char* stage : {"goFirstTimeIdleStuff()", "goSecondTimeIdleStuff()", "goThirdTimeIdleStuff()",
                              "go5TimeIdleStuff()", "go10TimeIdleStuff()", "go50TimeIdleStuff()"})
        EXPECT_EQ(logLines(stage), 1) << stage;
    EXPECT_EQ(form->idleCount, 60u);
}

TEST_F(MainWindowIdle, TheLastStartUpTextGivesWayOnceItsHoldHasPassed)
{
    KyFakeClock clock;
    form = std::make_unique<TQMVQEForm>();
    form->show();
    idle(1);
    const QString finishing = QStringLiteral("Finishing up...");
    EXPECT_TRUE(form->HTMLStatusBar->panelText(3).contains(finishing));
    clock.advance(KyStatusBar::HoldMs / 2);
    idle(1);
    EXPECT_TRUE(form->HTMLStatusBar->panelText(3).contains(finishing)) << "held like any green text";
    clock.advance(KyStatusBar::HoldMs);
    idle(1);
    EXPECT_EQ(form->HTMLStatusBar->panelText(3), QString()) << "no document has results to show";

    // A text that replaced it stays.
    form.reset();
    form = std::make_unique<TQMVQEForm>();
    form->show();
    idle(1);
    form->setStatusBarText(u"Opened", KyStatusBar::Green);
    clock.advance(3 * KyStatusBar::HoldMs);
    idle(2);
    EXPECT_TRUE(form->HTMLStatusBar->panelText(3).contains(QStringLiteral("Opened")));
}

TEST_F(MainWindowIdle, ARunAndExitStartRunsTheQueueOnceAndClosesWithoutAStage)
{
    int runs = 0;
    QMVGetEditorLinks().processCommands = [&runs] { ++runs; };
    program->flags |= GlobalConfigClass::FlagDebugLog;
    program->runtime.flags |= TQMVQEForm::RuntimeFlagRunQueueAndExit;
    program->runtime.addCommand(u"page.html", 0);
    form = std::make_unique<TQMVQEForm>();
    form->show();
    idle(1);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(closeQueries, 1);
    EXPECT_EQ(program->runtime.startupComplete, 0);
    EXPECT_EQ(logLines("goFirstTimeIdleStuff()"), 0);
    EXPECT_EQ(form->idleCount, 0u);
}

// The pass after a command starts afresh; a queue the processor could not take (its lock was busy)
// leaves the pass to go on to the enabling.
TEST_F(MainWindowIdle, AShrunkQueueEndsThePassABusyLockDoesNot)
{
    form = std::make_unique<TQMVQEForm>();
    idle(12);
    bool takeOne = true;
    QMVGetEditorLinks().processCommands = [&takeOne] {
        StrStore taken;
        if (takeOne) prg->runtime.takeFirstCommand(taken);
    };
    QAction* selectAll = form->actions.find(u"EditSelectAll");
    ASSERT_NE(selectAll, nullptr);
    for (bool shrinks : {true, false}) {
        takeOne = shrinks;
        program->runtime.addCommand(u"-Something", 0);
        program->runtime.addCommand(u"-Other", 0);
        selectAll->setEnabled(false);
        idle(1);
        // Nothing has the focus offscreen: Select All is enabled by the rules.
        EXPECT_EQ(selectAll->isEnabled(), !shrinks) << (shrinks ? "shrunk" : "busy");
        EXPECT_EQ(program->runtime.commandCount(), shrinks ? 1u : 2u);
        program->runtime.clearCommands();
    }
}

TEST_F(MainWindowIdle, TheRulesReachTheActions)
{
    KyFakeKeyState keys;
    form = std::make_unique<TQMVQEForm>();
    form->show();
    idle(12);
    // The first stage gave the panes their placeholder document.
    KyEditDocument* shown = form->LMDEdit1->editDocument();
    ASSERT_NE(shown, nullptr);
    shown->setText(u"<p>text</p>");
    form->LMDEdit1->setFocus();
    ASSERT_TRUE(runUntil([this] { return form->LMDEdit1->hasFocus(); }, 3000)) << "the view takes the focus";
    form->LMDEdit1->setSelectionOffsets(0, 3);
    idle(1);
    QAction* cut = form->actions.find(u"EditCut");
    QAction* saveAll = form->actions.find(u"FileSaveAll");
    EXPECT_TRUE(cut->isEnabled());
    EXPECT_TRUE(form->actions.find(u"EditorPopupCut")->isEnabled());
    EXPECT_FALSE(saveAll->isEnabled()) << "no document is unsaved";
    EXPECT_TRUE(form->actions.find(u"ValidateBigBtn")->isEnabled()) << "the current document has text";
    shown->setReadOnly(true);
    keys.held = Qt::ShiftModifier;
    idle(1);
    EXPECT_FALSE(cut->isEnabled()) << "a read-only document";
    EXPECT_TRUE(saveAll->isEnabled()) << "Shift is down";
    shown->setReadOnly(false);
}

TEST_F(MainWindowIdle, DeferredDocumentsGoAtTheCleanUpAndTheirViewsShowTheMaster)
{
    form = std::make_unique<TQMVQEForm>();
    idle(1);
    auto* document = new KyEditDocument();
    bool gone = false;
    form->LMDEdit2->showDocument(document);
    ASSERT_EQ(KyGetDocumentDeferral(), form.get());
    EXPECT_TRUE(KyGetDocumentDeferral()->deferDeletion(document, [document, &gone] {
        delete document;
        gone = true;
    }));
    idle(98);
    EXPECT_FALSE(gone) << "the clean-up runs every 100th pass";
    idle(1);
    EXPECT_TRUE(gone);
    EXPECT_EQ(form->LMDEdit2->editDocument(), form->MasterEditDocument.get());
}

}  // namespace

QM_GUI_TEST_MAIN()
