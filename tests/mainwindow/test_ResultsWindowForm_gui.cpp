// The main window's results window with the real engine: F6 end to end (the window shows, the
// sheet captions and the status bar carry the engine's counts, the first message is asked for,
// fewer counts after a fix, a real picture); its stored height, closing a tab, the optional tabs,
// the Links tip, the Message Window's lock, Ctrl+C and the sheet that has nothing to show.
#include "MainWindowTestSupport.h"

#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyFakeServices.h"
#include "KyResultsViews.h"
#include "KyStatusBar.h"
#include "KyWindowHelpers.h"
#include "TResultsWindow.h"
#include "fileinfoclass.h"
#include "interfaceclass.h"
#include "msginfoclass.h"
#include "prgconfigclass.h"

#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <type_traits>

using namespace coretest;
using Sheet = KyResultsViews::Sheet;

namespace {

// The byte-order mark the scratch pads' files start with.
const std::string Utf8Mark = "\xEF\xBB\xBF";

// The window with its message navigation and tips recorded.
class ProbeForm : public TQMVQEForm, public KyWindowTips {
public:
    // The roles are set from this object, so the second ProbeForm that the scratch pad test makes
    // after the first one is gone sets them again for itself.
    ProbeForm() { KySetMainWindowRoles(KyMainWindowRoles::of(this)); }
    // Records the flags before calling the base, so a request counts even if the base then finds
    // nothing to jump to. The base call has to stay: the F6 test also checks where the caret
    // lands.
    void ViewNextMessageAux(QObject* sender, unsigned int flags) override
    {
        jumps.push_back(flags);
        TQMVQEForm::ViewNextMessageAux(sender, flags);
    }
    // Only records the tip as its text, a slash and the bit, so a tip with bit 1 ends in "/1". The
    // base is not called, and the text must not be null because a string is built from it.
    void showTipOnForm(const char16_t* text, unsigned int bit) override
    {
        tips.push_back(u8(std::u16string(text)) + "/" + std::to_string(bit));
    }
    // Left empty so that start-up tips add nothing to the tips list, whose exact size the Links
    // test checks.
    void showStartupTips(unsigned int) override {}
    std::vector<unsigned int> jumps;
    std::vector<std::string> tips;
};

class ResultsWindowForm : public mwtest::MainWindowTest {
protected:
    void SetUp() override
    {
        // Has to come first, since the program and sandbox used below belong to the base fixture.
        MainWindowTest::SetUp();
        // The real engine: its counts are what the window must show.
        program->runtime.engineFolder.setString(KyWide::fromUtf8(QXE_ENGINE_DIR).c_str());
        probe = new ProbeForm();
        // From here form owns the window and probe is only a second pointer to it, so resetting
        // form leaves probe dangling until it is set again.
        form.reset(probe);
        form->resize(1000, 800);
        form->show();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        withoutAccessibilityGroup();
        program->runtime.startupComplete = 1;
        settings = program->interfaceRecord;
        ASSERT_NE(settings, nullptr);
        // Full validation (the stored default reports errors only).
        settings->setDefaultJobSubtype(0);
    }
    KyResultsViews& views() { return form->resultsWindow->views; }
    // The Scratch sheet shown with pad 1 kept in the file (or not): the pad.
    KyEditView* showScratchPad1(const std::string& file, bool kept)
    {
        // The option and the path must be in place before the sheet is activated below, because
        // the first activation is what loads a pad from its file. With the option off the pad
        // stays empty.
        if (kept)
            program->configRecord->flags40 |= prgconfigclass::Flags40ScratchPads;
        else
            program->configRecord->flags40 &= ~prgconfigclass::Flags40ScratchPads;
        program->configRecord->scratchPad1File.setString(KyWide::fromUtf8(file).c_str());
        settings->flags3 |= interfaceclass::Flags3ScratchTab;
        form->results().updateResultsWindowVisibleTabs();
        views().setActiveSheet(KyResultsViews::ScratchSheet);
        // The result is null when the sheet has no child of that name, so callers check it before
        // use.
        return views().sheets[KyResultsViews::ScratchSheet]->findChild<KyEditView*>(QStringLiteral("LMDScratchPad1Edit"));
    }
    std::string caption(Sheet sheet) { return views().pageControl->tabText(views().tabIndex(sheet)).toStdString(); }
    bool tabShown(Sheet sheet) { return views().pageControl->isTabVisible(views().tabIndex(sheet)); }
    // Works on a copy in the sandbox's home folder, so the shared fixture is not the file being
    // edited. A missing fixture makes copy_file throw. The record returned is that of the active
    // tab, which relies on the new tab having become the active one.
    fileinfoclass* open(const std::string& fixtureName)
    {
        const std::string target = sandbox.sandbox.path("home") + "/" + fixtureName;
        std::filesystem::copy_file(std::string(QM_TEST_DATA) + "/fixtures/validate/" + fixtureName, target,
                                   std::filesystem::copy_options::overwrite_existing);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. After a failed open the caller still gets whatever record is active.
        EXPECT_EQ(form->file().addNewFileTab(KyWide::fromUtf8(target).c_str(), 0), 0);
        return form->getActiveFileInfoClassPtr();
    }
    void pressF6()
    {
        form->activateWindow();
        // The result is dropped on purpose: where the window does not become active, the wait just
        // times out and the key is still sent to the editor widget.
        static_cast<void>(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form->LMDEdit1, Qt::Key_F6);
    }
    ProbeForm* probe = nullptr;
    // Points at the current program's record, so it has to be taken again whenever a test replaces
    // the program.
    interfaceclass* settings = nullptr;
};

TEST_F(ResultsWindowForm, F6ShowsTheEnginesCountsAndAsksForTheFirstMessage)
{
    fileinfoclass* page = open("errors-and-warnings.html");
    ASSERT_NE(page, nullptr);
    // The window starts hidden with its bit cleared, so finding it shown later proves that F6 did
    // it.
    settings->flags40 &= ~interfaceclass::Flags40ResultsWindow;
    form->updateView(0);
    ASSERT_TRUE(form->ResultsPanel->isHidden());

    pressF6();
    // results is the handle the counts below are read through; a negative value means there is no
    // result.
    ASSERT_GE(page->results, 0) << "F6 validated the page";
    EXPECT_FALSE(form->ResultsPanel->isHidden()) << "the results window shows";
    EXPECT_TRUE(settings->flags40 & interfaceclass::Flags40ResultsWindow);
    // The expected numbers come from the engine's own result rather than from constants, so the
    // test checks that window and engine agree and does not depend on the exact counts for the
    // fixture.
    const int64_t errors = QXEGetIntegerEZ(page->results, QXEResultIntErrors);
    const int64_t warnings = QXEGetIntegerEZ(page->results, QXEResultIntWarnings);
    const int64_t typeMessages = QXEGetIntegerEZ(page->results, QXEResultIntTypeMessages);
    const int64_t comments = QXEGetIntegerEZ(page->results, QXEResultIntComments);
    // The page must give at least one error and one warning: the check after the fix needs an
    // error count that can fall.
    ASSERT_GT(errors, 0);
    ASSERT_GT(warnings, 0);
    EXPECT_EQ(caption(KyResultsViews::ErrorsSheet), "Errors (" + std::to_string(errors) + ")");
    // Main counts all four kinds together: 3 errors, 2 warnings, 1 type message and 4 comments
    // would read "Main (10)".
    EXPECT_EQ(caption(KyResultsViews::MainSheet),
              "Main (" + std::to_string(errors + warnings + typeMessages + comments) + ")");
    EXPECT_EQ(views().resultsList->model()->rowCount(), errors + warnings + typeMessages + comments);
    // Builds the wording with its plurals, so 1 and 2 give "1 error, 2 warnings".
    std::ostringstream counts;
    counts << errors << " error" << (errors == 1 ? "" : "s") << ", " << warnings << " warning"
           << (warnings == 1 ? "" : "s");
    // The panel's text carries colour markup around the counts, so the checks search in it instead
    // of comparing the whole.
    const QString status = form->HTMLStatusBar->panelText(3);
    EXPECT_TRUE(status.contains(QString::fromStdString(counts.str()))) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("#008000"))) << "green: " << status.toStdString();
    // The first error or warning of the Main sheet is asked for once.
    ASSERT_EQ(probe->jumps.size(), 1u);
    // Both bits of 0x6 must be set and other bits are ignored: 0x7 would pass, 0x2 would not.
    EXPECT_EQ(probe->jumps[0] & 0x6u, 0x6u);
    EXPECT_EQ(views().activeSheet(), KyResultsViews::MainSheet);
    {
        // Row 0 is taken as the jump's target, which holds only while the fixture's first message
        // is an error or a warning.
        const auto* first =
            static_cast<const msginfoclass*>(KyResultsViews::rowData(views().resultsList->model()->index(0, 0)));
        ASSERT_NE(first, nullptr);
        int line = 0, index = 0;
        form->LMDEdit1->getCursorPosition(&line, &index);
        EXPECT_EQ(line + 1, first->line);
    }
    EXPECT_FALSE(isBlank(form->grab().toImage()));

    // The fix: the unknown element goes.
    std::u16string text = page->editDoc->text();
    const size_t bogus = text.find(u"<bogus>x</bogus>");
    ASSERT_NE(bogus, std::u16string::npos);
    // 16 is the length of the searched text: 7 for the start tag, 1 for the x and 8 for the end
    // tag. The x itself is put back, so only the tags go.
    page->editDoc->setText(text.substr(0, bogus) + u"x" + text.substr(bogus + 16));
    pressF6();
    // The handle is read from the page again, because the second validation may have stored a
    // different one.
    EXPECT_LT(QXEGetIntegerEZ(page->results, QXEResultIntErrors), errors);
    EXPECT_EQ(caption(KyResultsViews::ErrorsSheet),
              "Errors (" + std::to_string(QXEGetIntegerEZ(page->results, QXEResultIntErrors)) + ")");
}

TEST_F(ResultsWindowForm, ASheetWithNothingToShowGivesWayToMain)
{
    open("errors-and-warnings.html");
    // With the jump off, the return to Main is tested on its own, without a message being asked
    // for.
    settings->flags2 &= ~interfaceclass::Flags2JumpToFirst;
    // The sheet left active must be one that this fixture fills with nothing, or there would be no
    // reason to leave it.
    views().setActiveSheet(KyResultsViews::StylesSheet);
    pressF6();
    EXPECT_EQ(views().activeSheet(), KyResultsViews::MainSheet);
    EXPECT_TRUE(probe->jumps.empty()) << "no jump without the option";
}

TEST_F(ResultsWindowForm, TheStoredHeightIsAtLeast200AndAtMostMostOfTheArea)
{
    QAction* results = form->actions.find(u"ViewResults");
    results->trigger();  // hides: the height is stored
    ASSERT_TRUE(form->ResultsPanel->isHidden());
    // A hidden widget keeps its last size, so height() still gives the value that was stored on
    // hiding. The setting is kept in normalized units, hence the conversion from pixels.
    EXPECT_EQ(settings->horzSplit1Position, KyDPI::scale_normalize(form.get(), form->ResultsPanel->height()));
    // 150 lies below the minimum. Showing the window raises the setting itself to 200, not just
    // the height on screen.
    settings->horzSplit1Position = 150;
    results->trigger();
    ASSERT_FALSE(form->ResultsPanel->isHidden());
    EXPECT_EQ(settings->horzSplit1Position, 200);
    // The splitter's sizes are read only after pending layout events have run.
    QCoreApplication::processEvents();
    EXPECT_EQ(form->EditorResultsSplitter->sizes().at(1), KyDPI::scale(form.get(), 200));

    results->trigger();
    settings->horzSplit1Position = 5000;
    results->trigger();
    const int area = KyDPI::scale_normalize(form.get(), form->centralWidget()->height());
    // The cast cuts off the fraction: an area of 763 gives 648.55 and so 648.
    EXPECT_EQ(settings->horzSplit1Position, static_cast<int>(0.85 * area));
}

TEST_F(ResultsWindowForm, ShiftF9ShowsTheWindowWithTheFocusAndTheLockShowsTheMessageWindow)
{
    form->actions.find(u"ResultsTabPopupHideResultsWindow")->trigger();
    ASSERT_TRUE(form->ResultsPanel->isHidden());
    form->activateWindow();
    static_cast<void>(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form->LMDEdit1, Qt::Key_F9, Qt::ShiftModifier);
    EXPECT_FALSE(form->ResultsPanel->isHidden());
    QWidget* focused = QApplication::focusWidget();
    QTabWidget* pages = views().pageControl;
    // The focus may sit on the tab widget itself or on something inside the active page; both
    // count. With no focus widget at all the check fails without a crash.
    EXPECT_TRUE(focused == pages || pages->isAncestorOf(focused));
    // The tip is not shown directly but queued as a command, so the last queued command has to be
    // this one.
    EXPECT_EQ(texts(program->runtime.queuedCommands()).back(), "-IFACETIPFLAGRESULTSMESSAGETAB")
        << "the one-time tip about the results window";

    // Turning the lock on shows the hidden Message Window, and says so.
    settings->flags3 &= ~(interfaceclass::Flags3MessageWindow | interfaceclass::Flags3MessageWindowAlways);
    // The bits were changed directly, so the view must be updated before the panel follows them.
    // The lock's bit was cleared too, since the next step is to turn it on.
    form->updateView(0);
    ASSERT_TRUE(form->MessagePanelSPX->isHidden());
    form->actions.find(u"ResultsPopupOptionsAlwaysShowMsgWindow")->trigger();
    EXPECT_TRUE(form->MessagePanelSPX->isVisible());
    EXPECT_TRUE(form->actions.find(u"ResultsPopupOptionsAlwaysShowMsgWindow")->isChecked());
    EXPECT_TRUE(form->HTMLStatusBar->panelText(3).contains(QStringLiteral("Showing the Message Window")));
    // View > Message asks first while locked.
    sandbox.boxes.script({IDOK, false, std::nullopt});
    form->actions.find(u"ViewMessage")->trigger();
    // The scripted answer is OK with the box unticked, which leaves the window open and locked.
    EXPECT_TRUE(form->MessagePanelSPX->isVisible());
    EXPECT_EQ(sandbox.boxes.boxes.size(), 1u);
}

TEST_F(ResultsWindowForm, ARightClickInTheMessageWindowMovesItsCaret)
{
    KyEditView* memo = views().messageEdit;
    settings->flags3 |= interfaceclass::Flags3MessageWindow;
    form->updateView(0);
    memo->editDocument()->setText(u"first line of the message\nsecond line of the message\n");
    memo->setCursorPosition(0, 0);
    QCoreApplication::processEvents();
    // Position 30 is on the second line: the first has 25 characters and a line break, so the
    // second starts at 26 and this is column 4. The click below goes 2 pixels further in, and
    // column 3 or more is accepted.
    const int x = static_cast<int>(memo->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, 30L));
    const int y = static_cast<int>(memo->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, 30L));
    QTest::mouseClick(memo->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(x + 2, y + 2));
    int line = -1, index = -1;
    memo->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 1);
    EXPECT_GE(index, 3);
}

TEST_F(ResultsWindowForm, TheScratchPadShowsItsFileOnItsFirstActivation)
{
    const std::string file = sandbox.sandbox.path("home") + "/scratch.txt";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // pad loads it. It has no byte-order mark, which loading must accept.
    std::ofstream(file, std::ios::binary) << "notes kept between runs\n";
    ASSERT_NE(program->configRecord, nullptr);
    program->configRecord->flags40 |= prgconfigclass::Flags40ScratchPads;
    program->configRecord->scratchPad1File.setString(KyWide::fromUtf8(file).c_str());
    settings->flags3 |= interfaceclass::Flags3ScratchTab;
    form->results().updateResultsWindowVisibleTabs();
    auto* pad =
        views().sheets[KyResultsViews::ScratchSheet]->findChild<KyEditView*>(QStringLiteral("LMDScratchPad1Edit"));
    ASSERT_NE(pad, nullptr);
    // The tab is visible by now but was not yet activated, so nothing may have been loaded.
    EXPECT_TRUE(pad->editDocument()->text().empty());
    views().setActiveSheet(KyResultsViews::ScratchSheet);
    EXPECT_FALSE(pad->isReadOnly());
    EXPECT_EQ(u8(pad->editDocument()->text()), "notes kept between runs\n");
    // Later activations leave what the user typed.
    pad->editDocument()->setText(u"typed");
    views().setActiveSheet(KyResultsViews::MainSheet);
    views().setActiveSheet(KyResultsViews::ScratchSheet);
    EXPECT_EQ(u8(pad->editDocument()->text()), "typed");
}

// What is typed into the two scratch pads is saved in UTF-8 with a byte-order mark by the
// five-minute timer and at the window's close, and the next window shows it again; the splitter
// between them takes its stored position and keeps the one the user drags it to.
TEST_F(ResultsWindowForm, TheScratchPadsAreSavedByTheTimerAndAtCloseAndTheNextWindowShowsThem)
{
    const std::string files[2] = {sandbox.sandbox.path("home") + "/pad1.txt",
                                  sandbox.sandbox.path("home") + "/pad2.txt"};
    ASSERT_NE(program->configRecord, nullptr);
    EXPECT_TRUE(program->configRecord->flags40 & prgconfigclass::Flags40ScratchPads) << "on by default";
    program->configRecord->scratchPad1File.setString(KyWide::fromUtf8(files[0]).c_str());
    program->configRecord->scratchPad2File.setString(KyWide::fromUtf8(files[1]).c_str());
    settings->flags3 |= interfaceclass::Flags3ScratchTab;
    // The position is the first pad's share of the width or height in percent, as the check of the
    // sizes below shows.
    settings->scratchPadSplitPosition = 30;
    // Reads the form through this at each call, so the same lambda serves the first window and the
    // one made after it.
    const auto showPads = [this](KyEditView*(&pads)[2]) {
        form->results().updateResultsWindowVisibleTabs();
        views().setActiveSheet(KyResultsViews::ScratchSheet);
        QWidget* sheet = views().sheets[KyResultsViews::ScratchSheet];
        pads[0] = sheet->findChild<KyEditView*>(QStringLiteral("LMDScratchPad1Edit"));
        pads[1] = sheet->findChild<KyEditView*>(QStringLiteral("LMDScratchPad2Edit"));
        return sheet->findChild<QSplitter*>(QStringLiteral("ScratchSplitter"));
    };
    KyEditView* pads[2] = {};
    QSplitter* splitter = showPads(pads);
    ASSERT_TRUE(pads[0] && pads[1] && splitter);
    ASSERT_NE(pads[0]->editDocument(), pads[1]->editDocument());
    // Lets the layout settle before the sizes are read.
    QTest::qWait(0);
    const QList<int> sizes = splitter->sizes();
    ASSERT_EQ(sizes.size(), 2);
    // Three points of tolerance allow for sizes that are not exact: 290 and 610 give 32.2 and
    // pass.
    EXPECT_NEAR(sizes[0] * 100.0 / (sizes[0] + sizes[1]), 30.0, 3.0);
    // The flag says that the pads came from their files; pads that were never loaded are not
    // saved.
    EXPECT_TRUE(program->runtime.flags & volatileclass::FlagScratchPadsLoaded);

    pads[0]->setFocus();
    QTest::keyClicks(pads[0], QStringLiteral("first pad"));
    pads[1]->setFocus();
    QTest::keyClicks(pads[1], QStringLiteral("second pad"));
    // Calls the timer's handler directly instead of waiting five minutes.
    form->FiveMinuteTimerTimer();
    EXPECT_EQ(readFile(files[0]), Utf8Mark + "first pad");
    EXPECT_EQ(readFile(files[1]), Utf8Mark + "second pad");

    // Typed after the timer's save, so only the close can bring this text into the file.
    QTest::keyClicks(pads[0], QStringLiteral(" and more"));
    form->close();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form->isVisible(); }, 5000));
    EXPECT_EQ(readFile(files[0]), Utf8Mark + "first pad and more");

    // The next run: its settings as this run's shut-down stores them, a new program and window.
    ASSERT_TRUE(program->writeToRegistry());
    // The window goes before the program it works with, so its destruction can still reach that
    // program.
    form.reset();
    sandbox.program.reset();
    program = &sandbox.make();
    // The new program starts with a fresh runtime record, so the engine folder is set again by
    // hand. The pads' paths and the tab's bit are not: they must come back through
    // readRegistryInfo.
    program->runtime.engineFolder.setString(KyWide::fromUtf8(QXE_ENGINE_DIR).c_str());
    ASSERT_TRUE(program->readRegistryInfo());
    probe = new ProbeForm();
    form.reset(probe);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    program->runtime.startupComplete = 1;
    settings = program->interfaceRecord;
    ASSERT_TRUE(showPads(pads));
    ASSERT_TRUE(pads[0] && pads[1]);
    EXPECT_EQ(u8(pads[0]->editDocument()->text()), "first pad and more");
    EXPECT_EQ(u8(pads[1]->editDocument()->text()), "second pad");
    // Filling a pad from its file must not count as an edit.
    EXPECT_FALSE(pads[0]->editDocument()->isModified());
}

// Two editors keep the same pads: what the other one saved while this window was open (here
// written as it writes it) is still in the file after this window's timer and close, with what was
// typed here after it.
TEST_F(ResultsWindowForm, AnotherEditorsScratchPadTextSurvivesThisWindowsSaves)
{
    const std::string file = sandbox.sandbox.path("home") + "/pad1.txt";
    std::ofstream(file, std::ios::binary) << Utf8Mark << "shared\n";
    KyEditView* pad = showScratchPad1(file, true);
    ASSERT_NE(pad, nullptr);
    ASSERT_EQ(u8(pad->editDocument()->text()), "shared\n");
    pad->setFocus();
    // An empty selection at the end puts the caret after "shared" and its line break, so the typed
    // text starts a line of its own.
    pad->setSelectionOffsets(pad->editDocument()->length(), pad->editDocument()->length());
    QTest::keyClicks(pad, QStringLiteral("typed here"));
    // Plays the other editor's save, between this pad's load and its own first save.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << Utf8Mark << "shared\ntyped there\n";
    form->FiveMinuteTimerTimer();
    // At the timer the other editor's text stays as it is and "typed here" is not yet in the file;
    // the close then adds it after "typed there".
    EXPECT_EQ(readFile(file), Utf8Mark + "shared\ntyped there\n");
    form->close();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form->isVisible(); }, 5000));
    EXPECT_EQ(readFile(file), Utf8Mark + "shared\ntyped there\ntyped here");
}

// With the option off the pads load nothing and are never saved over their files.
TEST_F(ResultsWindowForm, WithTheOptionOffTheScratchPadsNeverWriteTheirFiles)
{
    const std::string file = sandbox.sandbox.path("home") + "/pad1.txt";
    std::ofstream(file, std::ios::binary) << "earlier notes";
    KyEditView* pad = showScratchPad1(file, false);
    ASSERT_NE(pad, nullptr);
    EXPECT_TRUE(pad->editDocument()->text().empty());
    pad->setFocus();
    QTest::keyClicks(pad, QStringLiteral("typed"));
    // Turned on later in the run: the pads were not loaded from their files, so they stay unsaved.
    program->configRecord->flags40 |= prgconfigclass::Flags40ScratchPads;
    form->FiveMinuteTimerTimer();
    form->close();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form->isVisible(); }, 5000));
    // The same bytes, still without a byte-order mark, show that neither the timer nor the close
    // wrote the file.
    EXPECT_EQ(readFile(file), "earlier notes");
}

TEST_F(ResultsWindowForm, ClosingATabHidesTheWindowAndKeepsTheTab)
{
    const int tabs = views().pageControl->count();
    // Sends the signal a click on a tab's close button would send, so no button position has to be
    // found.
    Q_EMIT views().pageControl->tabCloseRequested(1);
    EXPECT_TRUE(form->ResultsPanel->isHidden());
    EXPECT_FALSE(settings->flags40 & interfaceclass::Flags40ResultsWindow);
    EXPECT_EQ(views().pageControl->count(), tabs);
    // Closed again while hidden: nothing changes.
    Q_EMIT views().pageControl->tabCloseRequested(1);
    EXPECT_TRUE(form->ResultsPanel->isHidden());
}

TEST_F(ResultsWindowForm, OptionalTabsFollowTheirBits)
{
    // Grouped is first made visible and active, so that triggering its action below turns it off
    // while it is the active tab.
    settings->flags3 |= interfaceclass::Flags3GroupedTab;
    form->results().updateResultsWindowVisibleTabs();
    views().setActiveSheet(KyResultsViews::GroupedSheet);
    form->actions.find(u"ViewResultsPagesGrouped")->trigger();
    EXPECT_FALSE(tabShown(KyResultsViews::GroupedSheet));
    EXPECT_EQ(views().activeSheet(), KyResultsViews::MainSheet) << "hiding the active tab activates Main";

    // Warnings is hidden beforehand, otherwise All Tabs leaving it alone could not be told from
    // All Tabs showing it.
    settings->flags5 &= ~interfaceclass::Flags5WarningsTab;
    form->actions.find(u"ViewResultsTabsAll")->trigger();
    EXPECT_FALSE(tabShown(KyResultsViews::WarningsSheet)) << "All Tabs leaves Warnings alone";
    for (Sheet sheet : {KyResultsViews::LineSheet, KyResultsViews::GroupedSheet, KyResultsViews::AccessibilitySheet,
                        KyResultsViews::StylesSheet, KyResultsViews::LinksSheet, KyResultsViews::StructureSheet,
                        KyResultsViews::ScratchSheet})
        EXPECT_TRUE(tabShown(sheet)) << sheet;
    form->actions.find(u"ViewResultsPagesWarnings")->trigger();
    EXPECT_TRUE(tabShown(KyResultsViews::WarningsSheet));
    // setChecked does not emit triggered, so the check mark now disagrees with the setting's bit.
    // Announcing the menu's opening must bring it back in line.
    form->actions.find(u"ViewResultsPagesWarnings")->setChecked(false);
    Q_EMIT form->results().resultsWindowTabsMenu->aboutToShow();
    EXPECT_TRUE(form->actions.find(u"ViewResultsPagesWarnings")->isChecked()) << "checked from its bit as it opens";
}

TEST_F(ResultsWindowForm, TheThirdLinksActivationShowsTheTip)
{
    for (int i = 1; i <= 4; ++i) {
        views().setActiveSheet(KyResultsViews::LinksSheet);
        // Going back to Main makes the next round a new activation. Rounds 1 and 2 show no tip,
        // round 3 shows it and round 4 must not repeat it.
        views().setActiveSheet(KyResultsViews::MainSheet);
        EXPECT_EQ(probe->tips.size(), i >= 3 ? 1u : 0u) << "activation " << i;
    }
    ASSERT_EQ(probe->tips.size(), 1u);
    EXPECT_EQ(probe->tips[0], "Double-click on a link in the 'Links' tab to search for the link in the document./1")
        << "the links tip's own bit, not the start-up tips' bit";
}

TEST_F(ResultsWindowForm, TheLockedMessageWindowClosesOnlyWithTheBoxTicked)
{
    settings->flags3 |= interfaceclass::Flags3MessageWindow | interfaceclass::Flags3MessageWindowAlways;
    form->updateView(0);
    ASSERT_TRUE(form->MessagePanelSPX->isVisible());
    // First answer: OK with the box left unticked, which must keep both the window and the lock.
    sandbox.boxes.script({IDOK, false, std::nullopt});
    form->MessagePanelSPX->close();
    EXPECT_TRUE(form->MessagePanelSPX->isVisible());
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].mainInstruction), "Can't close the Message Window.");
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].caption), "Quillmark: Can't Close");
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].verificationText), "Disable the lock and close the Message Window");
    EXPECT_TRUE(settings->flags3 & interfaceclass::Flags3MessageWindowAlways);

    sandbox.boxes.script({IDOK, true, std::nullopt});
    form->MessagePanelSPX->close();
    EXPECT_FALSE(form->MessagePanelSPX->isVisible());
    EXPECT_FALSE(settings->flags3 & interfaceclass::Flags3MessageWindowAlways) << "ticking the box clears the lock";
    // Unlocked, it closes without a question.
    form->MessagePanelSPX->show();
    form->MessagePanelSPX->close();
    // The list of boxes keeps growing through the test, so a count still at 2 means the third
    // close asked nothing.
    EXPECT_EQ(sandbox.boxes.boxes.size(), 2u);
}

TEST_F(ResultsWindowForm, CtrlCCopiesOnlyTheSelectedMessage)
{
    // Made before the key press, so that the copy arrives in its content.
    KyFakeClipboard clipboard;
    fileinfoclass* page = open("errors-and-warnings.html");
    pressF6();
    QTreeView* list = views().resultsList;
    ASSERT_GE(list->model()->rowCount(), 2);
    // Row 1 rather than row 0, so copying the first message regardless of the selection would
    // fail.
    list->setCurrentIndex(list->model()->index(1, 0));
    const auto* chosen = static_cast<const msginfoclass*>(KyResultsViews::rowData(list->model()->index(1, 0)));
    const auto* other = static_cast<const msginfoclass*>(KyResultsViews::rowData(list->model()->index(0, 0)));
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    ASSERT_FALSE(clipboard.content.empty());
    EXPECT_NE(clipboard.content.find(chosen->text.c_str()), std::u16string::npos);
    // Holds only while the first message's text is not empty and not part of the second one's,
    // which the fixture has to provide.
    EXPECT_EQ(clipboard.content.find(other->text.c_str()), std::u16string::npos);
    EXPECT_EQ(page->currentMessage, chosen);
}

TEST_F(ResultsWindowForm, TheActiveMessageIsTheSelectedRowOrAMessageNodeOfATree)
{
    open("errors-and-warnings.html");
    pressF6();
    QTreeView* list = views().resultsList;
    ASSERT_GE(list->model()->rowCount(), 2);
    list->setCurrentIndex(list->model()->index(1, 0));
    EXPECT_EQ(form->results().getActiveMsgInfoPtr(), KyResultsViews::rowData(list->model()->index(1, 0)));
    settings->flags3 |= interfaceclass::Flags3GroupedTab;
    form->results().updateResultsWindowVisibleTabs();
    views().setActiveSheet(KyResultsViews::GroupedSheet);
    // A category node over a message node, as the record fills them.
    QTreeWidget* tree = views().groupedTree;
    auto* category = new QTreeWidgetItem(tree, QStringList(QStringLiteral("<b>Category</b>")));
    auto* node = new QTreeWidgetItem(category, QStringList(QStringLiteral("message")));
    // The node borrows the message of the list's row 0; the category gets no such data and so
    // stands for no message.
    node->setData(0, KyResultsViews::RoleData, list->model()->index(0, 0).data(KyResultsViews::RoleData));
    tree->setCurrentItem(category);
    EXPECT_EQ(form->results().getActiveMsgInfoPtr(), nullptr) << "a category is no message";
    tree->setCurrentItem(category->child(0));
    EXPECT_NE(form->results().getActiveMsgInfoPtr(), nullptr);
    EXPECT_EQ(form->results().getActiveMsgInfoPtr(), KyResultsViews::rowData(category->child(0)));
    // The list still has its current row here, yet the answer must be null because the active
    // sheet decides.
    views().setActiveSheet(KyResultsViews::StructureSheet);
    EXPECT_EQ(form->results().getActiveMsgInfoPtr(), nullptr);
}

}  // namespace

QM_GUI_TEST_MAIN()
