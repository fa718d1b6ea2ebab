// The layout refresh on the real window, offscreen: each option bit shows or hides its part; the
// option to always show the Message Window forces its bit; a minimized window gets the editor
// settings and nothing else; full screen hides the status bar and, leaving it, gives back the
// window's geometry, state, docks and toolbars as they were; split view, on and off, and the split
// tabs keep both panes' documents; the toggles' check marks and the Bold/STRONG keys follow their
// bits; the placement is stored only for a normal window.
#include "DocumentTabsTestSupport.h"

#include "interfaceclass.h"
#include "prgconfigclass.h"

#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyViewLayout.h"
#include "KyWide.h"

#include <QDockWidget>
#include <QSplitter>
#include <QTabBar>
#include <QTest>
#include <QToolBar>

using namespace coretest;

namespace {

using L = KyViewLayout;

// Base fixture. A test writes option bits straight into the interface record, calls a refresh on
// the form or its layout, then reads the widgets. The bits are plain integers, so changing one
// does nothing until a refresh runs.
class ViewLayout : public mwtest::DocumentTabsTest {
protected:
    // Returns a reference, so |= and &= change the program's own record. SplitView uses it before
    // any window is made, so that the window starts with its bit already set.
    interfaceclass& ui() { return *program->interfaceRecord; }
    // Shown at a known normal size, the start-up done (or left to the first idle stage).
    void makeWindow(bool started = true)
    {
        // The window must exist before its state is cleared, and the state is cleared before the
        // size is set, so that the size applies to a normal window. The events are then run so
        // that later measurements see the finished layout.
        makeShownForm();
        form->setWindowState(Qt::WindowNoState);
        form->setGeometry(60, 50, 1000, 760);
        QCoreApplication::processEvents();
        // With false the flag is left alone, and the caller has to run the idle stage itself, as
        // SplitView does.
        if (started) program->runtime.startupComplete = 1;
    }
    // The action of a name, made when no menu carries it yet.
    QAction* action(const char16_t* name)
    {
        // Looking the name up first lets a test ask for the same action twice without registering
        // it again. The new action gets an empty handler, since these tests read only its check
        // mark, enabled state and shortcut.
        if (QAction* found = form->actions.find(name)) return found;
        std::u16string error;
        EXPECT_TRUE(form->actions.add({{name, name, "", [] {}}}, &error)) << u8(error);
        return form->actions.find(name);
    }
};

TEST_F(ViewLayout, EachBitShowsOrHidesItsPart)
{
    makeWindow();
    struct Case {
        const char* part;
        // A pointer to member names the flags word that holds the bit, so one loop can serve rows
        // from flags2, flags3, flags4 and flags40.
        uint32_t interfaceclass::*word;
        uint32_t bit;
        std::function<QWidget*(TQMVQEForm&)> widget;
    };
    const Case cases[] = {
        {"main toolbar", &interfaceclass::flags40, interfaceclass::Flags40MainToolbar,
         [](TQMVQEForm& f) { return f.MainToolbarSPX; }},
        {"file toolbar", &interfaceclass::flags3, interfaceclass::Flags3FileToolbar,
         [](TQMVQEForm& f) { return f.FileToolbarSPX; }},
        {"editor toolbar", &interfaceclass::flags2, interfaceclass::Flags2EditorToolbar,
         [](TQMVQEForm& f) { return f.EditorToolbarSPX; }},
        {"status bar", &interfaceclass::flags40, interfaceclass::Flags40StatusBar,
         [](TQMVQEForm& f) { return static_cast<QWidget*>(f.HTMLStatusBar); }},
        {"results window", &interfaceclass::flags40, interfaceclass::Flags40ResultsWindow,
         [](TQMVQEForm& f) { return f.ResultsPanel; }},
        {"Message Window", &interfaceclass::flags3, interfaceclass::Flags3MessageWindow,
         [](TQMVQEForm& f) { return f.MessagePanelSPX; }},
        {"Document Structure", &interfaceclass::flags3, interfaceclass::Flags3DocumentStructure,
         [](TQMVQEForm& f) { return f.StructureDockablePanelSPX; }},
        {"Open Documents", &interfaceclass::flags3, interfaceclass::Flags3OpenDocumentsWindow,
         [](TQMVQEForm& f) { return f.OpenDockablePanelSPX; }},
        {"Shell 1", &interfaceclass::flags4, interfaceclass::Flags4Shell1,
         [](TQMVQEForm& f) { return f.Shell1DockablePanelSPX; }},
        {"Shell 2", &interfaceclass::flags4, interfaceclass::Flags4Shell2,
         [](TQMVQEForm& f) { return f.Shell2DockablePanelSPX; }},
        {"second pane", &interfaceclass::flags40, interfaceclass::Flags40SplitView,
         [](TQMVQEForm& f) { return static_cast<QWidget*>(f.pane2); }},
    };
    // With the always option on, the refresh would set the Message Window bit again and that row's
    // "off" step would fail.
    ui().flags3 &= ~interfaceclass::Flags3MessageWindowAlways;
    for (const Case& c : cases) {
        // The first "on" gives a known start whatever the default was; the following "off" and
        // "on" are then both real changes. Each row leaves its part shown for the rows after it.
        for (bool on : {true, false, true}) {
            if (on) ui().*c.word |= c.bit;
            else ui().*c.word &= ~c.bit;
            form->updateView(0);
            // isHidden() reports the widget's own hidden state, while isVisible() would also
            // depend on its parents being shown.
            EXPECT_EQ(!c.widget(*form)->isHidden(), on) << c.part << (on ? " on" : " off");
        }
    }
    // The refresh left the guard as it found it: another refresh runs.
    EXPECT_EQ(program->runtime.viewUpdatesReady, 1);
}

TEST_F(ViewLayout, AlwaysShowingTheMessageWindowSetsItsBit)
{
    makeWindow();
    // Cleared first, so that finding the bit set afterwards proves that the refresh wrote it.
    ui().flags3 &= ~interfaceclass::Flags3MessageWindow;
    ui().flags3 |= interfaceclass::Flags3MessageWindowAlways;
    form->updateView(0);
    EXPECT_NE(ui().flags3 & interfaceclass::Flags3MessageWindow, 0u);
    EXPECT_FALSE(form->MessagePanelSPX->isHidden());
}

TEST_F(ViewLayout, AMinimizedWindowGetsTheEditorSettingsOnly)
{
    makeWindow();
    ui().flags40 |= interfaceclass::Flags40MainToolbar;
    form->updateView(0);
    ASSERT_FALSE(form->MainToolbarSPX->isHidden());
    form->setWindowState(Qt::WindowMinimized);
    // Two editor bits go on and the toolbar bit goes off in one step. While minimized the refresh
    // must apply the first two and leave the toolbar as it is, so bit and toolbar disagree on
    // purpose below.
    ui().flags40 = (ui().flags40 | interfaceclass::Flags40WordWrap | interfaceclass::Flags40RightMarginLine)
                   & ~interfaceclass::Flags40MainToolbar;
    form->updateView(0);
    EXPECT_EQ(form->LMDEdit1->wrapMode(), QsciScintilla::WrapWord);
    EXPECT_EQ(form->LMDEdit2->edgeMode(), QsciScintilla::EdgeLine);
    EXPECT_FALSE(form->MainToolbarSPX->isHidden()) << "panels wait for a window that shows";
    // The editor-only refresh never touches panels either.
    form->setWindowState(Qt::WindowNoState);
    // The window is normal again and the toolbar bit is still clear, so only the ViewEditorOnly
    // argument can keep the toolbar shown. Word wrap is turned off to show that this refresh did
    // run.
    ui().flags40 &= ~interfaceclass::Flags40WordWrap;
    form->updateView(L::ViewEditorOnly);
    EXPECT_EQ(form->LMDEdit1->wrapMode(), QsciScintilla::WrapNone);
    EXPECT_FALSE(form->MainToolbarSPX->isHidden());
}

TEST_F(ViewLayout, TheEditorBitsReachBothPanes)
{
    makeWindow();
    ui().flags40 |= interfaceclass::Flags40WordWrap | interfaceclass::Flags40WrapAtMargin
                    | interfaceclass::Flags40UseTabCharacter | interfaceclass::Flags40Gutter
                    | interfaceclass::Flags40LineNumbers;
    ui().flags4 |= interfaceclass::Flags4CaretLine;
    ui().flags2 |= interfaceclass::Flags2SpecialSymbols;
    form->updateView(L::ViewEditorOnly);
    for (KyEditView* view : {form->LMDEdit1, form->LMDEdit2}) {
        EXPECT_EQ(view->wrapMode(), QsciScintilla::WrapWord);
        // wrapMode() tells only the kind of wrapping, so the choice to wrap at the margin is read
        // from a property of the view.
        EXPECT_TRUE(view->property("WrapAtMargin").toBool());
        EXPECT_TRUE(view->indentationsUseTabs());
        EXPECT_GT(view->marginWidth(0), 0);
        EXPECT_EQ(view->whitespaceVisibility(), QsciScintilla::WsVisible);
    }
    // Only the gutter bit is cleared. The line number bit stays set, so a width of 0 shows that
    // the gutter bit overrides it.
    ui().flags40 &= ~interfaceclass::Flags40Gutter;
    form->updateView(L::ViewEditorOnly);
    EXPECT_EQ(form->LMDEdit1->marginWidth(0), 0) << "no line numbers without the gutter";
}

TEST_F(ViewLayout, EnterLeavesTrailingBlanksOnlyWhenTheOptionSaysSo)
{
    makeWindow();
    // The expected texts rely on auto indent: in the second row Enter drops the space, tab and
    // space after "one", breaks the line and repeats the two leading spaces.
    ui().flags40 |= interfaceclass::Flags40AutoIndent;
    struct Case {
        bool keep;
        const char16_t* text;
        const char16_t* expected;
    };
    const Case cases[] = {
        {true, u"  one \t ", u"  one \t \n  "},
        {false, u"  one \t ", u"  one\n  "},
        // A line of blanks only is emptied; the indent comes from the line above, as ever.
        {false, u"  a\n    ", u"  a\n\n  "},
    };
    // The view needs an open document, whose text each row then replaces.
    ASSERT_EQ(form->file().addNewFileTab(writeDocument("blanks.html", "").c_str(), 0), 0);
    KyEditView* view = form->activeEdit;
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->editDocument(), nullptr);
    for (const Case& c : cases) {
        if (c.keep)
            ui().flags3 |= interfaceclass::Flags3KeepTrailingBlanks;
        else
            ui().flags3 &= ~interfaceclass::Flags3KeepTrailingBlanks;
        form->updateView(L::ViewEditorOnly);
        view->editDocument()->setText(c.text);
        // Enter must be pressed at the very end of the text, behind the trailing blanks, for the
        // option to matter.
        view->setCursorOffsetRaw(view->editDocument()->length());
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Return);
        EXPECT_EQ(KyWide::toUtf8(view->editDocument()->text()), KyWide::toUtf8(c.expected)) << c.keep;
    }
}

TEST_F(ViewLayout, FullScreenGivesBackTheWindowAsItWas)
{
    makeWindow();
    ui().flags40 |=
        interfaceclass::Flags40StatusBar | interfaceclass::Flags40ResultsWindow | interfaceclass::Flags40MainToolbar;
    // Results are shown in the normal window but not allowed in full screen, so the panel has to
    // disappear and come back.
    ui().flags40 &= ~interfaceclass::Flags40ResultsInFullScreen;
    ui().flags3 |= interfaceclass::Flags3OpenDocumentsWindow;
    form->updateView(0);
    form->resizeDocks({form->OpenDockablePanelSPX}, {260}, Qt::Horizontal);
    QCoreApplication::processEvents();
    // Measured after the events have run. The dock's real width is recorded instead of assuming
    // 260, because the main window's layout may not grant exactly what was asked.
    const QRect geometry = form->geometry();
    const int dockWidth = form->OpenDockablePanelSPX->width();
    const QRect toolbar = form->MainToolbarSPX->geometry();

    ui().flags40 |= interfaceclass::Flags40FullScreen;
    form->updateView(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->windowState() & Qt::WindowFullScreen);
    // The layout keeps its own full screen state beside the window's, and the two must agree both
    // on entering and on leaving.
    EXPECT_TRUE(form->layout().inFullScreen());
    EXPECT_TRUE(form->HTMLStatusBar->isHidden());
    EXPECT_TRUE(form->ResultsPanel->isHidden()) << "the results window stays only when told to";
    // Meanwhile the dock is dragged wider.
    form->resizeDocks({form->OpenDockablePanelSPX}, {400}, Qt::Horizontal);
    QCoreApplication::processEvents();

    // Leaving is the same refresh with the bit cleared. The status bar and results bits were never
    // touched, so both parts must show again.
    ui().flags40 &= ~interfaceclass::Flags40FullScreen;
    form->updateView(0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->windowState() & Qt::WindowFullScreen);
    EXPECT_FALSE(form->layout().inFullScreen());
    EXPECT_EQ(form->geometry(), geometry);
    EXPECT_EQ(form->OpenDockablePanelSPX->width(), dockWidth);
    EXPECT_EQ(form->MainToolbarSPX->geometry(), toolbar);
    EXPECT_FALSE(form->HTMLStatusBar->isHidden());
    EXPECT_FALSE(form->ResultsPanel->isHidden());
}

TEST_F(ViewLayout, FullScreenKeepsTheResultsWindowWhenToldAndReturnsToMaximized)
{
    makeWindow();
    // Maximized before full screen is entered, so leaving must go back to that state and not to a
    // normal window.
    form->setWindowState(Qt::WindowMaximized);
    QCoreApplication::processEvents();
    ui().flags40 |= interfaceclass::Flags40ResultsWindow | interfaceclass::Flags40ResultsInFullScreen
                    | interfaceclass::Flags40FullScreen;
    form->updateView(0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->ResultsPanel->isHidden());
    ui().flags40 &= ~interfaceclass::Flags40FullScreen;
    form->updateView(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(form->windowState() & Qt::WindowFullScreen);
}

// Starts the window with two stored documents in split view, a selected in the first pane and b in
// the second. Because the panes differ, a lost or swapped document shows up at once.
class SplitView : public ViewLayout {
protected:
    void SetUp() override
    {
        ViewLayout::SetUp();
        pathA = writeDocument("a.html", "<p>a</p>\n");
        pathB = writeDocument("b.html", "<p>b</p>\n");
        // The file list and the split bit must be in place before the window is made and the idle
        // stage runs, since that stage opens the stored files.
        storeLastOpenFiles({{pathA, -1}, {pathB, -1}});
        ui().flags40 |= interfaceclass::Flags40SplitView;
        makeWindow(false);
        bindSpy();
        idle(1);
        a = documentAt(1, 0);
        b = documentAt(1, 1);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use both
        // pointers unchecked.
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(form->selectTab(tabs(1), a, 0), 0);
        ASSERT_EQ(form->selectTab(tabs(2), b, 0), 0);
    }
    // Checks the views and also the second pane's current tab, since a view and its tab strip
    // could come to disagree. The text names the stage in a failure message.
    void expectBothDocuments(const char* when)
    {
        EXPECT_EQ(form->LMDEdit1->editDocument(), a->editDoc) << when;
        EXPECT_EQ(form->LMDEdit2->editDocument(), b->editDoc) << when;
        EXPECT_EQ(documentAt(2, tabs(2)->currentIndex()), b) << when;
    }
    std::u16string pathA, pathB;
    // Borrowed pointers: the fixture never deletes them and compares them by identity, so the same
    // document objects must stay open throughout.
    fileinfoclass* a = nullptr;
    fileinfoclass* b = nullptr;
};

TEST_F(SplitView, OffAndOnKeepsBothPanesDocuments)
{
    expectBothDocuments("split");
    // Focus goes to the pane about to be hidden, so the active editor has to move to the first
    // one.
    form->LMDEdit2->setFocus();
    ui().flags40 &= ~interfaceclass::Flags40SplitView;
    form->updateView(0);
    EXPECT_TRUE(form->pane2->isHidden());
    EXPECT_EQ(form->activeEdit, form->LMDEdit1) << "the first pane takes over";
    // The second pane is hidden now but must still hold b, ready for the next split.
    expectBothDocuments("one pane");

    ui().flags40 |= interfaceclass::Flags40SplitView | interfaceclass::Flags40HorizontalSplit;
    form->updateView(0);
    EXPECT_FALSE(form->pane2->isHidden());
    // Qt names the direction in which the widgets are laid out, the option the direction of the
    // dividing line, so a horizontal split is Qt::Vertical.
    EXPECT_EQ(form->LMDEditsSplitter->orientation(), Qt::Vertical) << "one above the other";
    expectBothDocuments("split again");
    ui().flags40 &= ~interfaceclass::Flags40HorizontalSplit;
    // Calls the split step directly, without the full refresh, to show that it sets the
    // orientation by itself.
    form->layout().updateView_SplitView();
    EXPECT_EQ(form->LMDEditsSplitter->orientation(), Qt::Horizontal);
}

TEST_F(SplitView, TheSplitTabsKeepBothPanesDocuments)
{
    // Tab 3 is the vertical split, 4 the horizontal one and 0 the editor. Going back to 0 in
    // between makes each split start from the plain editor and checks the way back too.
    for (int tab : {3, 0, 4, 0}) {
        form->MainTabControl->setCurrentIndex(tab);
        QCoreApplication::processEvents();
        expectBothDocuments(tab == 3 ? "vertical split" : tab == 4 ? "horizontal split" : "editor");
    }
}

TEST_F(ViewLayout, CheckMarksFollowTheirBits)
{
    makeWindow();
    struct Case {
        const char16_t* item;
        uint32_t interfaceclass::*word;
        uint32_t bit;
    };
    const Case cases[] = {
        {u"ViewSplitViewBtn", &interfaceclass::flags40, interfaceclass::Flags40SplitView},
        {u"ViewFullScreenBtn", &interfaceclass::flags40, interfaceclass::Flags40FullScreen},
        {u"OptionsWordWrapBtn", &interfaceclass::flags40, interfaceclass::Flags40WordWrap},
        {u"ViewLineNumbersBtn", &interfaceclass::flags40, interfaceclass::Flags40LineNumbers},
        {u"ViewGutterBtn", &interfaceclass::flags40, interfaceclass::Flags40Gutter},
        {u"ViewSymbolsBtn", &interfaceclass::flags2, interfaceclass::Flags2SpecialSymbols},
        {u"ViewBrowserBtn", &interfaceclass::flags40, interfaceclass::Flags40WebBrowser},
    };
    // The actions must exist before the marks are updated, because the checks below use what
    // find() returns without testing it.
    for (const Case& c : cases) action(c.item);
    QAction* horizontal = action(u"ViewHorzSplitBtn");
    for (bool on : {true, false}) {
        for (const Case& c : cases) ui().*c.word = on ? (ui().*c.word | c.bit) : (ui().*c.word & ~c.bit);
        // Called directly because updateView would also act on the bits, and with the full screen
        // bit set it would switch the window over.
        form->layout().updateCheckedMenuItems();
        for (const Case& c : cases) EXPECT_EQ(form->actions.find(c.item)->isChecked(), on) << u8(std::u16string(c.item));
        EXPECT_EQ(horizontal->isEnabled(), on) << "horizontal split only in split view";
    }
}

TEST_F(ViewLayout, CtrlBAndCtrlIGoToStrongAndEmWhenChosen)
{
    makeWindow();
    // Both pairs are needed, as the keys move between them. Qt treats one shortcut on two active
    // actions as ambiguous and triggers neither, so the pair not chosen must end up without keys.
    for (const char16_t* name : {u"TagsBold", u"TagsItalic", u"TextSTRONG", u"TextEM"}) action(name);
    ui().flags3 |= interfaceclass::Flags3StrongAndEm;
    ASSERT_EQ(form->updateView2(L::View2Shortcuts), 0);
    EXPECT_EQ(form->actions.find(u"TextSTRONG")->shortcut(), QKeySequence(QStringLiteral("Ctrl+B")));
    EXPECT_EQ(form->actions.find(u"TextEM")->shortcut(), QKeySequence(QStringLiteral("Ctrl+I")));
    EXPECT_TRUE(form->actions.find(u"TagsBold")->shortcut().isEmpty());
    ui().flags3 &= ~interfaceclass::Flags3StrongAndEm;
    form->updateView2(L::View2Shortcuts);
    EXPECT_EQ(form->actions.find(u"TagsBold")->shortcut(), QKeySequence(QStringLiteral("Ctrl+B")));
    EXPECT_EQ(form->actions.find(u"TagsItalic")->shortcut(), QKeySequence(QStringLiteral("Ctrl+I")));
    EXPECT_TRUE(form->actions.find(u"TextEM")->shortcut().isEmpty());
}

TEST_F(ViewLayout, ThePlacementIsStoredForANormalWindowOnly)
{
    makeWindow();
    // Both the text and the changed flag are cleared, so that the save is seen to write each of
    // them.
    program->runtime.mainFormPlacement.setString(u"");
    program->runtime.placementChanged = 0;
    form->layout().saveFormPosition();
    EXPECT_EQ(program->runtime.placementChanged, 1);
    EXPECT_GT(program->runtime.mainFormPlacement.getLength(), 0u);
    // A copy, because the next save could change the record's own text.
    const std::u16string normal(program->runtime.mainFormPlacement.c_str());

    form->setWindowState(Qt::WindowMaximized);
    QCoreApplication::processEvents();
    // The first save left the flag at 1; without this reset the check below could not tell whether
    // the second save stored anything.
    program->runtime.placementChanged = 0;
    form->layout().saveFormPosition();
    EXPECT_EQ(program->runtime.placementChanged, 0) << "a maximized window keeps its last normal placement";
    EXPECT_EQ(std::u16string(program->runtime.mainFormPlacement.c_str()), normal);
}

}  // namespace

QM_GUI_TEST_MAIN()
