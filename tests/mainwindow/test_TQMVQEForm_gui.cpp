// The main window: its parts carry their form names, it loads the engine and hands it its window
// (or fails with the load's message), applies or defers a style, its first idle stage completes
// start-up and closes the splash, a queued "-Quit" closes it after the close query, a refused close
// is asked again, a failed engine load ends the program, the desktop shows each caption alone, the
// split views dock the browser window beside or below the editors, and it is a real picture.
#include "MainWindowTestSupport.h"
#include "KyEditView.h"
#include "KyStatusBar.h"
#include "TResultsWindow.h"
#include "interfaceclass.h"
#include "tabinfoclass.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDockWidget>
#include <QImage>
#include <QLabel>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

#include <algorithm>
#include <fstream>
#include <stdexcept>

using namespace coretest;
using mwtest::runUntil;

namespace {

using MainWindow = mwtest::MainWindowTest;

TEST_F(MainWindow, ThePartsCarryTheirFormNames)
{
    form = std::make_unique<TQMVQEForm>();
    struct Part {
        const char* name;
        const char* kind;
    };
    // The second column is a Qt base class. It is compared with inherits(), so a part may be of a
    // class derived from it.
    const Part parts[] = {
        {"EditorMainMenuSPX", "QMenuBar"}, {"MainToolbarSPX", "QToolBar"}, {"FileToolbarSPX", "QToolBar"},
        {"EditorToolbarSPX", "QToolBar"}, {"EditorResultsSplitter", "QSplitter"}, {"LMDEditsSplitter", "QSplitter"},
        {"MainTabControl", "QTabBar"}, {"MainPageControl", "QTabWidget"}, {"LMDTabControl1", "QTabBar"},
        {"LMDTabControl2", "QTabBar"}, {"LMDEdit1", "QsciScintilla"}, {"LMDEdit2", "QsciScintilla"},
        {"ResultsPageControl", "QTabWidget"}, {"MessagePanelSPX", "QDockWidget"},
        {"OpenDockablePanelSPX", "QDockWidget"}, {"StructureDockablePanelSPX", "QDockWidget"},
        {"Shell1DockablePanelSPX", "QDockWidget"}, {"Shell2DockablePanelSPX", "QDockWidget"},
        {"WebBrowserPanelSPX", "QDockWidget"}, {"HTMLStatusBar", "QStatusBar"}, {"ResultsMessageEdit", "QsciScintilla"},
    };
    for (const Part& part : parts) {
        // The search is by name alone, for any QObject, so that a part of the wrong class is
        // reported with its real class below and not as missing.
        QObject* found = form->findChild<QObject*>(QString::fromLatin1(part.name));
        ASSERT_NE(found, nullptr) << part.name;
        EXPECT_TRUE(found->inherits(part.kind)) << part.name << " is a " << found->metaObject()->className();
    }
    EXPECT_EQ(form->MessagePanelSPX->widget()->objectName(), QStringLiteral("ResultsMessageEdit"));
    EXPECT_EQ(form->MessagePanelSPX->windowTitle(), QStringLiteral("Message Window"));
    // Both panes start on the master document, one tab "Untitled" each, and each tab row names its
    // pane's record.
    EXPECT_EQ(form->LMDEdit1->editDocument(), form->MasterEditDocument.get());
    EXPECT_EQ(form->LMDEdit2->editDocument(), form->MasterEditDocument.get());
    EXPECT_EQ(form->activeEdit, form->LMDEdit1);
    // Checked fatally, together with the size, because the lines below go straight into the list.
    ASSERT_NE(KyGetMainWindowTabs()->tabRecords(), nullptr);
    ASSERT_EQ(KyGetMainWindowTabs()->tabRecords()->size(), 2u);
    EXPECT_EQ(KyGetMainWindowTabs()->tabRecords()->at(0)->editView, form->LMDEdit1);
    EXPECT_EQ(form->currentTabRecord(), KyGetMainWindowTabs()->tabRecords()->at(0));
    auto* tabs = form->findChild<QTabBar*>(QStringLiteral("LMDTabControl2"));
    EXPECT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Untitled"));
    EXPECT_EQ(form->getCurrentTabControl()->objectName(), QStringLiteral("LMDTabControl1"));
    // Menus and toolbars show the commands of the registry, with the menu's keys.
    ASSERT_NE(form->actions.find(u"FileExit"), nullptr);
    EXPECT_EQ(form->actions.find(u"FileExit")->shortcut(), QKeySequence(QStringLiteral("Alt+F4")));
    EXPECT_EQ(form->actions.find(u"FileSave")->text(), QStringLiteral("&Save"));
    EXPECT_TRUE(form->MainToolbarSPX->actions().contains(form->actions.find(u"ValidateBigBtn")));

    // The window is destroyed here and not left to the fixture, so that what it leaves behind can
    // be looked at.
    form.reset();
    // The lists went with the window, and so did the role that answered them.
    EXPECT_EQ(KyGetMainWindowTabs(), nullptr);
}

// The run-time state reports its own failures (and queues the quit); an engine that is missing
// without such a report ends the construction with the load's message.
TEST_F(MainWindow, AnEngineMissingWithoutAReportFailsTheConstruction)
{
    struct Case {
        const char* what;
        std::function<int(QWidget*)> loader;
    };
    // Two ways for the engine to be absent with no message box shown: the loader throws, or it
    // returns 0 for success although no library was loaded. The second shows that the constructor
    // does not go by the return value alone.
    const Case cases[] = {
        {"an exception", [](QWidget*) -> int { throw std::runtime_error("lost"); }},
        {"success without a library", [](QWidget*) { return 0; }},
    };
    for (const Case& c : cases) {
        // The loader is a static hook that the constructor uses, so it must be in place before the
        // window is made.
        TQMVQEForm::engineLoader = c.loader;
        try {
            TQMVQEForm broken;
            // Reached only if the constructor returns. Both cases must come out as an Exception
            // with the same text, the one thrown as a std::runtime_error included.
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(u8(e.ToString()), "Cannot continue - cannot load required DLL - please try reinstalling")
                << c.what;
        }
        // The hook outlives the failed window, so it is cleared before any other window is made.
        TQMVQEForm::engineLoader = nullptr;
        // A constructor that throws gets no destructor call, so the global pointers and the
        // under-construction flag have to be undone on the way out.
        EXPECT_EQ(QMVQEForm, nullptr);
        EXPECT_EQ(KyGetMainWindowStatus(), nullptr);
        EXPECT_EQ(program->runtime.flags & volatileclass::FlagMainFormUnderConstruction, 0u) << c.what;
        EXPECT_TRUE(sandbox.boxes.boxes.empty()) << c.what;
        // Each case gets a fresh program. The pointer must be taken again, and the new program
        // told again to use the spy engine.
        program = &sandbox.make();
        mwtest::useSpyEngine(*program);
    }
}

TEST_F(MainWindow, AStyleChangeAsksForARestartUnlessToldToApply)
{
    form = std::make_unique<TQMVQEForm>();
    bindSpy();
    const std::string styleCall = spyCall("QXESetInteger3", QXEGlobalIntVisualStyle, 0);
    // Says whether the style call was recorded and clears the record, so it answers once per call.
    // rfind with position 0 matches only at the start of the string, which makes it a prefix test:
    // whatever follows the prefix in the recorded call is not compared.
    auto applied = [this, &styleCall] {
        const std::vector<std::string> calls = spy.calls();
        spy.reset();
        return std::any_of(calls.begin(), calls.end(),
                           [&](const std::string& c) { return c.rfind(styleCall, 0) == 0; });
    };
    struct Case {
        int chosen;
        unsigned int flags;
        bool dialog;
    };
    // Style 0 is in use in each case. Choosing -1 or 0 applies without a question. Choosing 2
    // brings the restart message and no engine call, unless flag 2 is passed, which applies it at
    // once.
    const Case cases[] = {{-1, 0, false}, {0, 0, false}, {2, 0, true}, {2, 2, false}};
    for (const Case& c : cases) {
        // Boxes, recorded calls and the style in use are set back for each case, so that no result
        // carries over from the one before.
        sandbox.boxes.boxes.clear();
        spy.reset();
        program->styleInUse = 0;
        program->styleChosen = c.chosen;
        form->updateStyles(c.flags | 1);
        // The engine call and the restart message exclude each other: each case must give exactly
        // one of them.
        EXPECT_EQ(applied(), !c.dialog) << c.chosen << "/" << c.flags;
        ASSERT_EQ(sandbox.boxes.boxes.size(), c.dialog ? 1u : 0u) << c.chosen << "/" << c.flags;
        if (c.dialog) {
            EXPECT_EQ(u8(sandbox.boxes.boxes[0].caption), "Quillmark: Program Restart Required");
            EXPECT_EQ(u8(sandbox.boxes.boxes[0].text),
                      "Please restart the program for style/theme changes to take effect.");
        }
    }
}

TEST_F(MainWindow, ConstructionLoadsTheEngineAndHandsItTheWindow)
{
    form = std::make_unique<TQMVQEForm>();
    EXPECT_EQ(QMVQEForm, form.get());
    EXPECT_EQ(KyGetMainWindowStatus(), form.get());
    EXPECT_TRUE(program->runtime.isEngineLoaded());
    EXPECT_EQ(program->runtime.flags & volatileclass::FlagMainFormUnderConstruction, 0u);
    // Already set when the constructor returns, before the window is shown or any event has run.
    EXPECT_EQ(program->runtime.viewUpdatesReady, 1);

    bindSpy();
    // The spy is bound only after construction, yet the calls made during it are listed: the
    // recording does not depend on the binding.
    const std::vector<std::string> calls = spy.calls();
    // The expected call carries this window's own native handle, so handing over some other window
    // would not match.
    const std::string handover =
        spyCall("QXESetInteger3", QXEGlobalIntApplicationWindow, static_cast<int64_t>(form->winId()));
    // Exactly one handover: none would leave the engine without its window, and a second would
    // mean that construction repeats the step.
    EXPECT_EQ(
        std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(handover, 0) == 0; }), 1)
        << handover;
    spy.reset();

    form.reset();
    EXPECT_EQ(QMVQEForm, nullptr);
    EXPECT_EQ(KyGetMainWindowStatus(), nullptr);
    EXPECT_EQ(program->interfaceRecord, nullptr) << "the records go with the main window";
    EXPECT_EQ(program->configRecord, nullptr);
}

TEST_F(MainWindow, TheFirstIdleStageCompletesStartUpAndClosesTheSplash)
{
    // The splash has to exist before the window, because its disappearance is the sign the test
    // waits for.
    CreateSplashForm();
    ASSERT_NE(SplashForm, nullptr);
    form = std::make_unique<TQMVQEForm>();
    form->show();
    // Making and showing the window does not complete start-up; that waits for the event loop to
    // go idle, which happens inside runUntil below.
    EXPECT_FALSE(form->isStartupComplete());
    EXPECT_TRUE(runUntil([] { return SplashForm == nullptr; }, 5000));
    EXPECT_EQ(program->runtime.startupComplete, 1);
    EXPECT_TRUE(form->isVisible());
}

// A message box of the engine load runs a nested loop while the window is being made: start-up
// is not complete then, and the splash stays.
TEST_F(MainWindow, NoIdleStageWhileTheWindowIsBeingMade)
{
    CreateSplashForm();
    form = std::make_unique<TQMVQEForm>();
    // The flag is raised by hand to put the finished window back into the state it has inside its
    // constructor, and the idle handler is called directly, so no timing is involved.
    program->runtime.flags |= volatileclass::FlagMainFormUnderConstruction;
    program->runtime.addCommand(u"-Quit", 0);
    form->ApplicationEvents1Idle();
    EXPECT_EQ(program->runtime.startupComplete, 0);
    EXPECT_NE(SplashForm, nullptr);
    // The queued "-Quit" must still be there: an idle call during construction may not take
    // commands from the queue either.
    EXPECT_EQ(program->runtime.commandCount(), 1u);
    program->runtime.flags &= ~volatileclass::FlagMainFormUnderConstruction;
    // With the flag cleared, a single idle call is enough to complete start-up and close the
    // splash.
    form->ApplicationEvents1Idle();
    EXPECT_EQ(program->runtime.startupComplete, 1);
    EXPECT_EQ(SplashForm, nullptr);
}

TEST_F(MainWindow, AQueuedQuitClosesTheWindowAfterTheCloseQuery)
{
    form = std::make_unique<TQMVQEForm>();
    form->show();
    // Queued ahead of the quit to show that a file still waiting is not opened once the quit is
    // taken; it is found in the queue at the end.
    program->runtime.addCommand(u"later.html", 0);
    program->runtime.addCommand(u"-Quit", 0x1);
    // Checked before any event has been processed, so the message comes from queuing the command
    // and not from the idle stage that carries it out.
    EXPECT_TRUE(form->HTMLStatusBar->panelText(3).contains(QStringLiteral("Quit signal received.")));
    EXPECT_TRUE(runUntil([this] { return !form->isVisible(); }, 5000));
    EXPECT_EQ(closeQueries, 1);
    EXPECT_EQ(program->runtime.flags & (volatileclass::FlagQuitRequested | volatileclass::FlagQuietStart),
              volatileclass::FlagQuitRequested | volatileclass::FlagQuietStart);
    EXPECT_EQ(texts(program->runtime.queuedCommands()), (std::vector<std::string>{"later.html"}));
    // The condition is never true, so this simply lets the event loop run for 100 ms, long enough
    // for a wrongly repeated close query to show up in the count.
    runUntil([] { return false; }, 100);
    EXPECT_EQ(closeQueries, 1) << "an agreed close is not asked again";
}

TEST_F(MainWindow, ARefusedCloseIsAskedAgain)
{
    // The first close query is refused and the second agreed. The quit is queued just once, so the
    // second query has to come from the window trying again by itself.
    refusals = 1;
    form = std::make_unique<TQMVQEForm>();
    form->show();
    program->runtime.addCommand(u"-Quit", 0);
    EXPECT_TRUE(runUntil([this] { return !form->isVisible(); }, 6000));
    EXPECT_EQ(closeQueries, 2);
}

TEST_F(MainWindow, AFailedEngineLoadEndsTheProgram)
{
    // The folder exists but is empty, and neither the library name nor its fallback can be found,
    // so every place the load may look in fails.
    std::filesystem::create_directories(sandbox.sandbox.root / "no-engine");
    program->runtime.engineFolder.setString(KyWide::fromUtf8(sandbox.sandbox.path("no-engine")).c_str());
    program->runtime.engineLibraryName.setString(u"qxevalidator-missing.so");
    program->runtime.engineLibraryFallback.setString(u"qxevalidator-missing-too.so");
    program->runtime.addCommand(u"page.html", 0);
    // Unlike the case of an engine missing without a report, construction succeeds here: the
    // failure has been reported in a message box and the window is left to close itself.
    form = std::make_unique<TQMVQEForm>();
    EXPECT_EQ(form->loadDLL(), -1) << "asked again, it still fails";
    // At least one box and not exactly one, because the load is tried twice in this test.
    ASSERT_GE(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].caption), "Quillmark: Can't Load Required DLL");
    EXPECT_FALSE(program->runtime.isEngineLoaded());
    form->show();
    // Nothing in the test asks for the close, and a page is queued besides; the window must go by
    // itself once events run.
    EXPECT_TRUE(runUntil([this] { return !form->isVisible(); }, 5000));
}

TEST_F(MainWindow, AnOpenedDocumentNamesTheCaption)
{
    const std::string page = sandbox.sandbox.path("home") + "/page.html";
    {
        // The inner block closes the stream, so the text is on disk before the window opens the
        // file.
        std::ofstream out(page, std::ios::binary);
        out << "<p>text</p>\n";
    }
    form = std::make_unique<TQMVQEForm>();
    form->show();
    EXPECT_EQ(form->file().addNewFileTab(KyWide::fromUtf8(page).c_str(), 0), 0);
    // The caption holds the full path of the document, not just its file name.
    EXPECT_EQ(form->windowTitle(), QString::fromStdString(page + " - Quillmark Orvane 2022"));
}

// Under X11 Qt appends a display name the application set to every window title that does not
// end with it ("b.html - ... \u2014 a.html - ..."): the title the desktop shows is the caption alone.
QString titleOnTheDesktop(const QString& title)
{
    const QString name = QGuiApplication::applicationDisplayName();
    if (name == QCoreApplication::applicationName() || title.endsWith(name)) return title;
    return title + QString::fromUtf8(" \u2014 ") + name;
}

// Records every title change of the window it filters, both as set and as the desktop would show
// it. Both are taken at the moment of the change, because a display name set later would give a
// different result for the same title.
class TitleRecorder : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowTitleChange) {
            // The cast relies on the recorder being installed on a widget only, as it is on the
            // main window below.
            const QString title = static_cast<QWidget*>(watched)->windowTitle();
            captions.push_back(title.toStdString());
            shown.push_back(titleOnTheDesktop(title).toStdString());
        }
        // False lets the event go on to the window, so that recording does not change its
        // behaviour.
        return false;
    }
    std::vector<std::string> captions;
    std::vector<std::string> shown;
};

TEST_F(MainWindow, TheDesktopShowsEachCaptionAlone)
{
    for (const char* name : {"a.html", "b.html"})
        std::ofstream(sandbox.sandbox.path("home") + "/" + name, std::ios::binary) << "<p>text</p>\n";
    form = std::make_unique<TQMVQEForm>();
    form->show();
    TitleRecorder titles;
    form->installEventFilter(&titles);
    // Two documents are needed: a display name taken from the first caption would only show once
    // the second caption differs from it.
    for (const char* name : {"a.html", "b.html"})
        ASSERT_EQ(form->file().addNewFileTab(KyWide::fromUtf8(sandbox.sandbox.path("home") + "/" + name).c_str(), 0),
                  0);
    // With these flags the text goes into the window title as well, giving a caption that does not
    // end in the program's name. updateCaption() then brings the document's caption back.
    form->setStatusBarText(u"Reopening", 0x4 | 0x100);
    form->updateCaption();
    const std::string home = sandbox.sandbox.path("home");
    // The whole lists are compared, so a title that stood only for a moment counts as well as the
    // last one.
    EXPECT_EQ(titles.shown, titles.captions);
    for (const std::string& caption : {home + "/a.html - Quillmark Orvane 2022", std::string("Reopening")})
        EXPECT_NE(std::find(titles.captions.begin(), titles.captions.end(), caption), titles.captions.end()) << caption;
    ASSERT_FALSE(titles.shown.empty());
    EXPECT_EQ(titles.shown.back(), home + "/b.html - Quillmark Orvane 2022");
    // The recorder is a local object while the window belongs to the fixture and lives longer, so
    // the filter is taken off before the recorder goes.
    form->removeEventFilter(&titles);
}

TEST_F(MainWindow, TheSplitViewsDockTheBrowserBesideOrBelowTheEditors)
{
    form = std::make_unique<TQMVQEForm>();
    form->resize(1000, 800);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    program->runtime.startupComplete = 1;
    auto* browser = form->findChild<QDockWidget*>(QStringLiteral("WebBrowserPanelSPX"));
    ASSERT_NE(browser, nullptr);
    // The bit of flags40 that must be set while a split shows the browser window and clear again
    // afterwards.
    const uint32_t browserShown = 0x100000;
    EXPECT_FALSE(browser->isVisible());

    form->MainTabControl->setCurrentIndex(3);   // "Vertical Split"
    // Lets the docking and layout settle before positions and sizes are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(form->MainPageControl->currentIndex(), 0) << "the editors' sheet";
    EXPECT_TRUE(browser->isVisible());
    EXPECT_EQ(form->dockWidgetArea(browser), Qt::RightDockWidgetArea);
    // About 45 percent of the window, give or take 5: at a width of 1000, anything from 400 to 500
    // passes.
    EXPECT_NEAR(browser->width(), form->width() * 0.45, form->width() * 0.05);
    EXPECT_NE(program->interfaceRecord->flags40 & browserShown, 0u);
    EXPECT_EQ(texts(program->runtime.queuedCommands()), (std::vector<std::string>{"-MaximizeWebBrowserPanelSPX"}));
    EXPECT_TRUE(form->activeEdit->hasFocus());
    const QRect beside = browser->geometry();
    // The editor's right edge is mapped into the main window's coordinates, the same ones the
    // docked panel's geometry uses, so the two can be compared: the browser may not begin to the
    // left of that edge.
    EXPECT_GE(beside.left(), form->LMDEdit1->mapTo(form.get(), QPoint(form->LMDEdit1->width(), 0)).x());

    // Back to the editor: the split's browser window goes.
    form->MainTabControl->setCurrentIndex(0);
    // No events are processed in between, so the panel has to be hidden by the tab change itself.
    EXPECT_FALSE(browser->isVisible());
    EXPECT_EQ(program->interfaceRecord->flags40 & browserShown, 0u);

    // Going through the editor's tab first means that this split has to show the browser window
    // again and move it from the right to the bottom.
    form->MainTabControl->setCurrentIndex(4);   // "Horizontal Split"
    QCoreApplication::processEvents();
    EXPECT_TRUE(browser->isVisible());
    EXPECT_EQ(form->dockWidgetArea(browser), Qt::BottomDockWidgetArea);
    const QRect below = browser->geometry();
    // The same comparison turned on its side: the browser's top may not lie above the editor's
    // bottom edge.
    EXPECT_GE(below.top(), form->LMDEdit1->mapTo(form.get(), QPoint(0, form->LMDEdit1->height())).y());
    EXPECT_GT(below.width(), below.height()) << "a band under the editors, not a column beside them";
    EXPECT_NE(beside, below);
    form->MainTabControl->setCurrentIndex(0);
    EXPECT_FALSE(browser->isVisible());
}

TEST_F(MainWindow, TheWindowIsARealPicture)
{
    form = std::make_unique<TQMVQEForm>();
    form->show();
    // The texts reach the status bar's message panel (its rules have their own tests).
    form->setStatusBarText(u"<b>Validated</b>", 0x20 | 0x4);
    EXPECT_TRUE(form->HTMLStatusBar->panelText(3).contains(QStringLiteral("Validated")));
    // The markup has to be taken as formatting: the word arrives in the panel, but the literal tag
    // in front of it does not.
    EXPECT_FALSE(form->HTMLStatusBar->panelText(3).contains(QStringLiteral("<b>Validated")));
    form->setStatusBarText(u"Failed", 0x2 | 0x100);
    EXPECT_TRUE(form->HTMLStatusBar->panelText(3).contains(QStringLiteral("Failed")));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Failed"));
    // The window is painted into an image, so a window whose parts exist but draw nothing would
    // still fail.
    EXPECT_FALSE(isBlank(form->grab().toImage()));
}

}  // namespace

QM_GUI_TEST_MAIN()
