// The main window's messages: the mouse's side buttons step through the messages and, with Ctrl,
// through the document tabs, wrapping at the ends; elsewhere they move the browser once the event
// loop turns; the clipboard watch opens page source copied in another program; activation queues
// the file-time check; hints reach the status bar.
#include "MainWindowTestSupport.h"

#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyFakeServices.h"
#include "KyResultsViews.h"
#include "KyWindowMessageSettings.h"
#include "TResultsWindow.h"
#include "fileinfoclass.h"
#include "interfaceclass.h"
#include "prgconfigclass.h"
#include "tabinfoclass.h"

#include "KyStatusBar.h"
#include "KyWindowMessages.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

using namespace coretest;

namespace {

// Each test gets its own form, clock and list of scripted documents, since googletest builds a new
// fixture for every TEST_F. The form is created but not shown: a test that needs focus or an
// active window calls showActive() first, and the clipboard tests rely on the window staying
// inactive until then.
class WindowMessages : public mwtest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        form = std::make_unique<TQMVQEForm>();
        form->resize(1000, 800);
        bindSpy();
        // Marks the program as started by hand. While this is 0 the side buttons change no tab and
        // FormActivate() queues nothing, so a test of the not-ready state sets it back to 0
        // itself.
        program->runtime.startupComplete = 1;
    }
    void TearDown() override
    {
        // The number 777 was made up by script() and never came from the engine, so each document
        // goes back to -1 while the pointers are still good, before the base class tears down.
        for (fileinfoclass* document : scripted)
            document->results = -1;
        MainWindowTest::TearDown();
        spy.reset();
    }
    // An ASSERT in a helper returns from the helper only, not from the calling test. The wait is
    // needed because activation is up to the window system and arrives later than
    // activateWindow().
    void showActive()
    {
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    fileinfoclass* open(const std::string& text, const std::string& name)
    {
        const std::string path = sandbox.sandbox.path("home") + "/" + name;
        // The stream is a temporary that ends with this statement, so the file is written out and
        // closed before the next line opens it. Binary mode keeps the line ends as given.
        std::ofstream(path, std::ios::binary) << text;
        // EXPECT rather than ASSERT, as a function that returns a value cannot use a fatal check.
        // The return below relies on the newly added tab being the active one.
        EXPECT_EQ(form->file().addNewFileTab(KyWide::fromUtf8(path).c_str(), 0), 0);
        return form->getActiveFileInfoClassPtr();
    }
    // A side-button press on the widget.
    static void side(QWidget* target, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The button is passed twice: once as the one that caused the event, once as the set of
        // buttons held down. The local point and its global counterpart must agree.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), target->mapToGlobal(QPointF(4, 4)), button, button,
                          modifiers);
        // sendEvent() delivers before it returns, so a test can check a direct effect on the next
        // line; only work put off to the event loop needs processEvents().
        QApplication::sendEvent(target, &press);
    }
    bool engineRanAJob()
    {
        for (const std::string& call : spy.calls())
            if (call.rfind("QXERunJob(", 0) == 0) return true;
        return false;
    }
    KyResultsViews& views() { return form->resultsWindow->views; }
    // A scripted result of error messages on the given lines (no jump).
    void script(fileinfoclass* document, const std::vector<int>& lines)
    {
        spy.scriptInteger("QXEGetFlag", QXEResultWordFlags, 0, -1);
        spy.scriptInteger("QXEGetIntegerEZ", QXEResultIntMessages, static_cast<int64_t>(lines.size()), -1);
        for (int line : lines) {
            spy.scriptInteger("QXEGetInteger2EZ", QXEMessageType, 1, 1);
            spy.scriptInteger("QXEGetInteger2EZ", QXEMessageLine, line, 1);
            spy.scriptText("QXEGetString2W", QXEMessageCategory, nullptr, 1);
        }
        document->results = 777;
        scripted.push_back(document);
        // Comes last, when the answers and the result number are all in place for it to pick up.
        document->update_msginfoarray();
    }
    // Gives -1 when no row is selected, so a comparison with an expected row fails cleanly instead
    // of using an invalid index.
    int selectedRow()
    {
        const QModelIndex selected = KyResultsViews::selectedRow(views().resultsList);
        return selected.isValid() ? selected.row() : -1;
    }
    std::string statusText() { return form->HTMLStatusBar->panelText(3).toStdString(); }
    static std::string u8(const std::u16string& text) { return KyWide::toUtf8(text); }

    KyFakeClock clock{0};
    // Not owned: script() adds to it and TearDown() only resets the documents' result numbers.
    std::vector<fileinfoclass*> scripted;
};

TEST_F(WindowMessages, CtrlWithTheSideButtonsStepsThroughTheTabsAndWraps)
{
    for (const char* name : {"a.html", "b.html", "c.html"})
        open("<p>", name);
    showActive();
    form->LMDEdit1->setFocus();
    QTabBar* tabs = form->getCurrentTabControl();
    ASSERT_EQ(tabs->count(), 3);
    struct Case {
        int from;
        Qt::MouseButton button;
        int to;
    };
    // With three tabs, Back goes to (from + 2) % 3 and Forward to (from + 1) % 3: Back from 0
    // gives 2 and from 2 gives 1, Forward from 2 gives 0 and from 0 gives 1.
    const Case cases[] = {
        {0, Qt::BackButton, 2},  // the first tab wraps to the last
        {2, Qt::BackButton, 1},
        {2, Qt::ForwardButton, 0},  // the last tab wraps to the first
        {0, Qt::ForwardButton, 1},
    };
    for (const Case& c : cases) {
        // Every case picks its own starting tab, so a failed case does not shift the ones after
        // it. The active editor is read again afterwards, as the selection may change it.
        form->selectTabWithIndex(tabs, c.from, 0, nullptr);
        form->activeEdit->setFocus();
        side(form->activeEdit->viewport(), c.button, Qt::ControlModifier);
        EXPECT_EQ(tabs->currentIndex(), c.to) << "from " << c.from;
        // The tab bar and the active document are checked apart: moving the index alone would
        // leave the editor on the old file.
        EXPECT_EQ(form->getActiveFileInfoClassPtr(), tabinfoclass::getFileInfoClassPtr(tabs, c.to))
            << "from " << c.from;
    }
}

TEST_F(WindowMessages, APressFromTheWindowSystemStepsOnceAndGoesNoFurther)
{
    for (const char* name : {"a.html", "b.html", "c.html"}) open("<p>", name);
    showActive();
    QTabBar* tabs = form->getCurrentTabControl();
    // Starting in the middle tells the outcomes apart: no step leaves 1, one step gives 0, and a
    // second step would wrap to 2. Qt offers an ignored press to the parent widget next, which is
    // how one press could be counted twice.
    form->selectTabWithIndex(tabs, 1, 0, nullptr);
    form->activeEdit->setFocus();
    QTest::mousePress(form->activeEdit->viewport(), Qt::BackButton, Qt::ControlModifier, QPoint(5, 5));
    QTest::mouseRelease(form->activeEdit->viewport(), Qt::BackButton, Qt::ControlModifier, QPoint(5, 5));
    EXPECT_EQ(tabs->currentIndex(), 0);
}

// Without Ctrl the directions differ from those of the tabs: Back moves down the list and Forward
// up. From row 0 the three presses give rows 1, 2 and 1.
TEST_F(WindowMessages, TheFirstSideButtonGoesToTheNextMessageTheSecondToThePrevious)
{
    fileinfoclass* document = open(std::string(12, '\n'), "page.html");
    script(document, {2, 4, 6});
    views().setActiveSheet(KyResultsViews::MainSheet);
    document->updateResults(0x11);
    showActive();
    {
        // Row 0 is made current with the selection model silent, so nothing reacts to it as to a
        // user's choice. The block ends with the braces, before the first press.
        const QSignalBlocker quiet(views().resultsList->selectionModel());
        views().resultsList->setCurrentIndex(views().resultsList->model()->index(0, 0));
    }
    // In the results pages as in the editors.
    views().resultsList->setFocus();
    // The fake clock moves only when told, so each press gets its own time, 1000 after the last,
    // without any real waiting.
    clock.advance(1000);
    side(views().resultsList->viewport(), Qt::BackButton);
    EXPECT_EQ(selectedRow(), 1);
    form->activeEdit->setFocus();
    clock.advance(1000);
    side(form->activeEdit->viewport(), Qt::BackButton);
    EXPECT_EQ(selectedRow(), 2);
    clock.advance(1000);
    side(form->activeEdit->viewport(), Qt::ForwardButton);
    EXPECT_EQ(selectedRow(), 1);
}

TEST_F(WindowMessages, BeforeTheWindowIsReadyTheButtonsAreTakenButDoNothing)
{
    for (const char* name : {"a.html", "b.html"})
        open("<p>", name);
    showActive();
    form->LMDEdit1->setFocus();
    QTabBar* tabs = form->getCurrentTabControl();
    program->runtime.startupComplete = 0;
    const int before = tabs->currentIndex();
    side(form->activeEdit->viewport(), Qt::ForwardButton, Qt::ControlModifier);
    // Lets anything the press may have queued run first; otherwise an unchanged index could just
    // mean that the step was still to come. With two tabs a single step either way would show.
    QCoreApplication::processEvents();
    EXPECT_EQ(tabs->currentIndex(), before);
}

TEST_F(WindowMessages, ElsewhereTheBrowserStepsOnlyAfterTheEventLoopTurns)
{
    showActive();
    std::vector<int> steps;
    // Stands in for the browser and records the directions: -1 for back, 1 for forward.
    form->windowMessages->browserNavigate = [&steps](int direction) { steps.push_back(direction); };
    QWidget* elsewhere = form->MainTabControl;
    elsewhere->setFocus();

    // The hidden case goes first and must leave the list empty, as the second half checks the same
    // list.
    program->interfaceRecord->flags40 &= ~interfaceclass::Flags40WebBrowser;
    side(elsewhere, Qt::BackButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(steps.empty()) << "the browser window is hidden";

    program->interfaceRecord->flags40 |= interfaceclass::Flags40WebBrowser;
    side(elsewhere, Qt::BackButton);
    side(elsewhere, Qt::ForwardButton);
    EXPECT_TRUE(steps.empty()) << "not while the press is dispatched";
    QCoreApplication::processEvents();
    // Both presses were waiting at once; each keeps its own step, and they run in the order
    // pressed.
    EXPECT_EQ(steps, (std::vector<int>{-1, 1}));
}

// ---- clipboard watch ----

class ClipboardWatch : public WindowMessages {
protected:
    void SetUp() override
    {
        WindowMessages::SetUp();
        program->configRecord->flags40 |= prgconfigclass::Flags40WatchClipboard;
        // Clears the options that would change what a copy does, so each test starts from the
        // plain watch and switches on just what it examines.
        program->configRecord->flags40 &=
            ~(prgconfigclass::Flags40ValidateClipboardDocuments | prgconfigclass::Flags40ClipboardToForeground
              | prgconfigclass::Flags40ClipboardOnlyQmvclip);
        // Changing the flag is not enough: this call makes the watch follow it, so a test that
        // turns the watch on or off repeats it.
        form->updateView2(TQMVQEForm::UpdateView2Clipboard);
    }
    size_t documentCount() { return form->openDocuments().size(); }
    // A copy made in another program: the editor's window is not the active one.
    void copyElsewhere(const QString& text) { QApplication::clipboard()->setText(text); }
};

TEST_F(ClipboardWatch, AWrapperCopiedElsewhereOpensItsSourceWithItsAddress)
{
    ASSERT_TRUE(form->windowMessages->isWatchingClipboard());
    // No active window is what makes the copy below count as one from another program.
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    const size_t before = documentCount();
    copyElsewhere(QStringLiteral("<qmvclip url=\"https://example.org/page\"><html><body>x</body></html>"));
    ASSERT_EQ(documentCount(), before + 1);
    fileinfoclass* opened = form->getActiveFileInfoClassPtr();
    ASSERT_NE(opened, nullptr);
    // The wrapper tag is stripped from the text, and its url becomes the document's base address.
    EXPECT_EQ(u8(opened->editDoc->text()), "<html><body>x</body></html>");
    EXPECT_EQ(KyWide::toUtf8(opened->get_basehref()), "https://example.org/page");
    EXPECT_EQ(statusText(), "Found \"qmvclip\" start tag in clipboard text.");
}

TEST_F(ClipboardWatch, NothingOpensWhenTheWatchIsOffOrTheCopyWasMadeInTheEditor)
{
    // Two separate reasons for opening nothing: first the option is off, then it is on again but
    // the editor's window is active. The copied text is a page in both halves, so the text itself
    // is not the reason.
    const size_t before = documentCount();
    program->configRecord->flags40 &= ~prgconfigclass::Flags40WatchClipboard;
    form->updateView2(TQMVQEForm::UpdateView2Clipboard);
    EXPECT_FALSE(form->windowMessages->isWatchingClipboard());
    copyElsewhere(QStringLiteral("<html><body>off</body></html>"));
    EXPECT_EQ(documentCount(), before);

    program->configRecord->flags40 |= prgconfigclass::Flags40WatchClipboard;
    form->updateView2(TQMVQEForm::UpdateView2Clipboard);
    showActive();
    copyElsewhere(QStringLiteral("<html><body>in the editor</body></html>"));
    EXPECT_EQ(documentCount(), before);
}

TEST_F(ClipboardWatch, ABusyClipboardIsReadAgainAndABadWrapperSaysSo)
{
    // While this object lives the watch reads its content, not the real clipboard's. The text
    // given to copyElsewhere() below serves only to signal a change.
    KyFakeClipboard clipboard;
    clipboard.hasText = true;
    clipboard.content = u"<html><body>late</body></html>";
    clipboard.busyReads = 2;
    const size_t before = documentCount();
    copyElsewhere(QStringLiteral("changed"));
    // Two busy reads cost one pause of 100 each, and the third read succeeds, so no pause follows
    // it.
    EXPECT_EQ(clipboard.pauses, (std::vector<int>{100, 100}));
    EXPECT_EQ(documentCount(), before + 1);
    EXPECT_EQ(statusText(), "Found \"html\" start tag in clipboard text.");

    clipboard.content = u"<qxeclip url=http://example.org/>source";
    copyElsewhere(QStringLiteral("changed again"));
    // Still one more than at the start: the bad wrapper opened nothing and only changed the status
    // text.
    EXPECT_EQ(documentCount(), before + 1);
    EXPECT_EQ(statusText(), "Detected clipboard change but error in \"qxeclip\" or \"qmvclip\" tag.");
}

TEST_F(ClipboardWatch, TheValidateOptionValidatesWhatOpens)
{
    KyFakeClipboard clipboard;
    clipboard.hasText = true;
    clipboard.content = u"<!DOCTYPE html><html><body>page</body></html>";
    // Drops the calls recorded so far, so that engineRanAJob() speaks only of what the copies
    // cause.
    spy.reset();
    copyElsewhere(QStringLiteral("changed"));
    fileinfoclass* opened = form->getActiveFileInfoClassPtr();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(u8(opened->editDoc->text()), "<!DOCTYPE html><html><body>page</body></html>");
    EXPECT_FALSE(engineRanAJob());

    // The order matters: once a job is recorded engineRanAJob() stays true, so the copy without
    // validation has to come first. The option counts from the next copy, with no updateView2()
    // call.
    program->configRecord->flags40 |= prgconfigclass::Flags40ValidateClipboardDocuments;
    copyElsewhere(QStringLiteral("changed again"));
    EXPECT_TRUE(engineRanAJob());
}

// ---- form and application events ----

TEST_F(WindowMessages, ActivationOfTheReadyWindowQueuesOneFileTimeCheckOfItsFiles)
{
    form->windowMessages->FormActivate();
    EXPECT_TRUE(program->runtime.queuedCommands().empty()) << "no file open";
    open("<p>", "a.html");
    program->runtime.startupComplete = 0;
    form->windowMessages->FormActivate();
    EXPECT_TRUE(program->runtime.queuedCommands().empty());
    program->runtime.startupComplete = 1;
    form->windowMessages->FormActivate();
    // Activated twice on purpose: the command already waiting must not be queued again, hence the
    // count of 1 below.
    form->windowMessages->FormActivate();
    const std::vector<std::u16string> queued = program->runtime.queuedCommands();
    EXPECT_EQ(std::count(queued.begin(), queued.end(), u"-CheckForFileTimeChange"), 1);
}

TEST_F(WindowMessages, HintsGoToTheStatusBar)
{
    QStatusTipEvent hint(QStringLiteral("Validate (check syntax) current document. (F6)"));
    QApplication::sendEvent(form.get(), &hint);
    EXPECT_EQ(statusText(), "Validate (check syntax) current document. (F6)");
    EXPECT_EQ(KyWide::toUtf8(form->windowMessages->lastHint().c_str()),
              "Validate (check syntax) current document. (F6)");
}

TEST_F(WindowMessages, EveryShowPutsTheValidatePromptOnTheMainSheet)
{
    // Starts on another sheet, so that finding the Main sheet afterwards proves that showing the
    // window switched to it.
    views().setActiveSheet(KyResultsViews::ErrorsSheet);
    showActive();
    EXPECT_EQ(views().activeSheet(), KyResultsViews::MainSheet);
    QWidget* prompt = views().messagesPanel;
    EXPECT_FALSE(prompt->isHidden());
    EXPECT_EQ(prompt->parentWidget(), views().sheets[KyResultsViews::MainSheet]);
    EXPECT_FALSE(prompt->property("text").toString().isEmpty());
    // A child's geometry is in its parent's coordinates, so equality with the sheet's rect means
    // that the prompt covers the whole sheet.
    EXPECT_EQ(prompt->geometry(), views().sheets[KyResultsViews::MainSheet]->rect()) << "over the list";
    EXPECT_EQ(form->MainTabControl->currentIndex(), 0);
}

}  // namespace

QM_GUI_TEST_MAIN()
