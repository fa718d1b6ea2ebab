// The layout refresh: updateView, updateView2, the toggles' check marks, split view, the Document
// Structure and Open Documents windows, full screen and the window placement.
#include "KyException.h"
#include "interfaceclass.h"
#include "prgclass.h"
#include "prgconfigclass.h"

#include "KyEditView.h"
#include "KyEditViewSetup.h"
#include "KyResultsViews.h"
#include "KyWindowHelpers.h"
#include "TResultsWindow.h"
#include "fileinfoclass.h"

#include "KyBrowserFeature.h"
#include "KyDocks.h"
#include "KyEditorPane.h"
#include "KyFileFeature.h"
#include "KyResultsFeature.h"
#include "KyShellPanels.h"
#include "KySpellFeature.h"
#include "KyStatusBar.h"
#include "KyValidateFeature.h"
#include "KyViewLayout.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFont>
#include <QFrame>
#include <QMainWindow>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>

#include <string>

namespace {

// The smallest size a shown Document Structure or Open Documents window gets (pixels at 96 DPI).
constexpr int SmallestWindowSize = 100;

// Holds the main window's repainting while many parts change; they repaint once afterwards.
class UpdatesHeld {
public:
    // Remembers whether repainting was on instead of assuming it, so a hold inside another one
    // does not switch it back on too early. The destructor restores it on every way out of the
    // scope.
    explicit UpdatesHeld(QWidget& window) : window(window), wasEnabled(window.updatesEnabled())
    {
        window.setUpdatesEnabled(false);
    }
    ~UpdatesHeld() { window.setUpdatesEnabled(wasEnabled); }
    UpdatesHeld(const UpdatesHeld&) = delete;
    UpdatesHeld& operator=(const UpdatesHeld&) = delete;

private:
    QWidget& window;
    bool wasEnabled;
};

// Searches the window by object name only when the form has no pointer to the toolbar yet. The
// answer is null when the window has none by that name either, so callers must test it.
QToolBar* toolbar(QMainWindow& window, QToolBar* member, const char* name)
{
    return member ? member : window.findChild<QToolBar*>(QString::fromLatin1(name));
}

}  // namespace

KyViewLayout::KyViewLayout(KyFormContext context, prgclass* program, const int64_t& startupTick)
    : context(context), program(program), docksPart(std::make_unique<KyDocks>(context, program, startupTick))
{
}

KyViewLayout::~KyViewLayout() = default;

QAction* KyViewLayout::item(const char16_t* name) const
{
    return context.parts.actions.find(name);
}

// Checkable is set first, since an action that is not checkable shows no mark. Setting the mark
// emits toggled but not triggered, so it does not run a command that is connected to triggered. An
// unknown name is passed over.
void KyViewLayout::check(const char16_t* name, bool on) const
{
    if (QAction* action = item(name)) {
        action->setCheckable(true);
        action->setChecked(on);
    }
}

// ---- editor panes ----

void KyViewLayout::applyEditorSettings(KyEditView* view)
{
    if (!view || !program || !program->interfaceRecord) return;
    const interfaceclass& ui = *program->interfaceRecord;
    const uint32_t f40 = ui.flags40;
    // Without a configuration record the margin is 80 columns. The same value places the edge line
    // and, further down, the wrap at the margin.
    const int margin = program->configRecord ? program->configRecord->rightMargin : 80;
    view->setEdgeColumn(margin);
    view->setEdgeMode((f40 & interfaceclass::Flags40RightMarginLine) ? QsciScintilla::EdgeLine
                                                                     : QsciScintilla::EdgeNone);
    view->setBackspaceUnindents((f40 & interfaceclass::Flags40BackspaceUnindents) != 0);
    // Bound to characters: the caret stops at the line end; else it may stand in the space beyond.
    view->SendScintilla(QsciScintillaBase::SCI_SETVIRTUALSPACEOPTIONS, (f40 & interfaceclass::Flags40CaretInText)
                                                                           ? QsciScintillaBase::SCVS_NONE
                                                                           : QsciScintillaBase::SCVS_USERACCESSIBLE);
    view->setIndentationsUseTabs((f40 & interfaceclass::Flags40UseTabCharacter) != 0);
    view->autoIndentOn = (f40 & interfaceclass::Flags40AutoIndent) != 0;
    view->setCaretLineVisible((ui.flags4 & interfaceclass::Flags4CaretLine) != 0);
    view->keepTrailingBlanks = (ui.flags3 & interfaceclass::Flags3KeepTrailingBlanks) != 0;
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // Gutter bars: line numbers (margin 0), bookmarks (1) and folding (2), all under the gutter.
    const bool gutter = (f40 & interfaceclass::Flags40Gutter) != 0;
    // Each bar needs its own bit and the gutter bit; with the gutter off all three are off, and
    // their own bits stay as they were for when it returns.
    const bool numbers = gutter && (f40 & interfaceclass::Flags40LineNumbers);
    view->setMarginLineNumbers(0, numbers);
    // The width is measured from the sample text, which leaves room for five digits.
    view->setMarginWidth(0, numbers ? QStringLiteral("00000") : QString());
    view->setMarginWidth(1, gutter && (ui.flags4 & interfaceclass::Flags4BookmarkBar) ? 16 : 0);
    view->setFolding(gutter && (ui.flags4 & interfaceclass::Flags4FoldingBar) ? QsciScintilla::BoxedTreeFoldStyle
                                                                              : QsciScintilla::NoFoldStyle,
                     2);
    const bool symbols = (ui.flags2 & interfaceclass::Flags2SpecialSymbols) != 0;
    view->setWhitespaceVisibility(symbols ? QsciScintilla::WsVisible : QsciScintilla::WsInvisible);
    view->setEolVisibility(symbols);

    // Wrap: none, at the window edge, or at the right margin line (a right text margin that leaves
    // the margin's number of columns).
    view->setWrapVisualFlags(QsciScintilla::WrapFlagNone, (ui.flags3 & interfaceclass::Flags3WrapSymbol)
                                                              ? QsciScintilla::WrapFlagInMargin
                                                              : QsciScintilla::WrapFlagNone);
    int rightTextMargin = 0;
    if (!(f40 & interfaceclass::Flags40WordWrap)) {
        view->setWrapMode(QsciScintilla::WrapNone);
    } else {
        view->setWrapMode(QsciScintilla::WrapWord);
        if (f40 & interfaceclass::Flags40WrapAtMargin) {
            // The width of one M in the default style serves as the column width, which is exact
            // for a font of fixed pitch.
            const long column = view->SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH, QsciScintillaBase::STYLE_DEFAULT, "M");
            int gutterWidth = 0;
            // Reads the margin widths set earlier in this method, so the gutter must be set up
            // before the wrap.
            for (int m = 0; m < 3; ++m) gutterWidth += view->marginWidth(m);
            // With a viewport of 1000 pixels, a gutter of 60, columns of 8 and a margin of 80,
            // 1000 - 60 - 640 leaves 300 pixels blank on the right. A window too narrow for the
            // margin gives 0 and wraps at its edge. The result holds for the viewport's width at
            // this moment only.
            rightTextMargin = std::max(0, view->viewport()->width() - gutterWidth - static_cast<int>(column * margin));
        }
    }
    // Sent in every case, with 0 when there is no wrap at the margin, so that the blank space of
    // an earlier setting goes away.
    view->SendScintilla(QsciScintillaBase::SCI_SETMARGINRIGHT, 0UL, static_cast<long>(rightTextMargin));
    view->setProperty("WrapAtMargin",
                      (f40 & interfaceclass::Flags40WordWrap) && (f40 & interfaceclass::Flags40WrapAtMargin));
}

// ---- updateView ----

void KyViewLayout::updateView(unsigned int flags)
{
    // viewUpdatesReady is also the guard against re-entry: it is 0 while the panels change below,
    // so a call that comes back here from one of their signals returns at once.
    if (!program || context.frame.shuttingDown() || !program->interfaceRecord || !program->runtime.viewUpdatesReady)
        return;
    QMainWindow& window = context.frame.mainWindow();
    KyFormParts& parts = context.parts;
    interfaceclass& ui = *program->interfaceRecord;
    if (context.features.file) context.features.file->shellPanels().applyRefreshOption();
    // Comes before both early returns below, so the editors take their settings even when only
    // they were asked for or the window is minimized.
    for (KyEditView* view : {parts.LMDEdit1, parts.LMDEdit2}) applyEditorSettings(view);
    if (flags & ViewEditorOnly) {
        updateCheckedMenuItems();
        return;
    }
    if (window.windowState() & Qt::WindowMinimized) return;

    // Lasts to the end of the method, so the window repaints once, after the last panel has its
    // place.
    UpdatesHeld held(window);
    if (!(flags & ViewKeepDocumentKind))
        if (fileinfoclass* active = context.tabs.getActiveFileInfoClassPtr()) active->update();
    program->runtime.viewUpdatesReady = 0;
    // Must come before full screen is entered: saveFormPosition does nothing once fullScreen is
    // set, so this is the last chance to record the normal placement.
    if (!(flags & ViewKeepPlacement)) saveFormPosition();

    applyPanels();
    if (ui.flags40 & interfaceclass::Flags40FullScreen) {
        enterFullScreen();
    } else {
        // Leaving full screen restores saved docks, so it precedes the lines below, which then set
        // the link panel, status bar and results window by their current bits.
        if (fullScreen) leaveFullScreen();
        if (auto* linkInfo = window.findChild<QWidget*>(QStringLiteral("LinkInfoPanel")))
            linkInfo->setVisible((ui.flags2 & interfaceclass::Flags2LinkInfoPanel) != 0);
        if (parts.HTMLStatusBar) parts.HTMLStatusBar->setVisible((ui.flags40 & interfaceclass::Flags40StatusBar) != 0);
        if (context.features.results)
            context.features.results->updateResultsView((ui.flags40 & interfaceclass::Flags40ResultsWindow) ? 1 : 0, 0);
    }
    // Follows the panels because some marks, such as those of Shell 1 and the browser, read the
    // state of the widgets and not only the bits.
    updateCheckedMenuItems();
    updateView_SplitView();
    // The browser's own refresh and its controls come with the browser window's content.
    if (context.features.results) context.features.results->update_LineHighlighting();
    // updateView2 does not test viewUpdatesReady, so it runs here although the flag is still 0.
    if (flags & ViewThenAllSettings) updateView2(View2All);
    program->runtime.viewUpdatesReady = 1;
}

void KyViewLayout::applyPanels()
{
    QMainWindow& window = context.frame.mainWindow();
    KyFormParts& parts = context.parts;
    interfaceclass& ui = *program->interfaceRecord;
    if (QToolBar* bar = toolbar(window, parts.MainToolbarSPX, "MainToolbarSPX"))
        bar->setVisible((ui.flags40 & interfaceclass::Flags40MainToolbar) != 0);
    if (QToolBar* bar = toolbar(window, parts.FileToolbarSPX, "FileToolbarSPX"))
        bar->setVisible((ui.flags3 & interfaceclass::Flags3FileToolbar) != 0);
    if (QToolBar* bar = toolbar(window, parts.EditorToolbarSPX, "EditorToolbarSPX"))
        bar->setVisible((ui.flags2 & interfaceclass::Flags2EditorToolbar) != 0);
    // The "always" option sets the window's own bit in the settings, so hiding the Message Window
    // lasts only until the next refresh.
    if (ui.flags3 & interfaceclass::Flags3MessageWindowAlways) ui.flags3 |= interfaceclass::Flags3MessageWindow;
    if (parts.MessagePanelSPX)
        parts.MessagePanelSPX->setVisible((ui.flags3 & interfaceclass::Flags3MessageWindow) != 0);
    // This window and the open documents have their own methods because they are also resized and
    // filled when they appear.
    updateView_Window_DocumentStructure();
    if (parts.Shell1DockablePanelSPX)
        parts.Shell1DockablePanelSPX->setVisible((ui.flags4 & interfaceclass::Flags4Shell1) != 0);
    if (parts.Shell2DockablePanelSPX)
        parts.Shell2DockablePanelSPX->setVisible((ui.flags4 & interfaceclass::Flags4Shell2) != 0);
    updateView_Window_OpenDocuments();
}

// ---- full screen ----

void KyViewLayout::enterFullScreen()
{
    QMainWindow& window = context.frame.mainWindow();
    KyFormParts& parts = context.parts;
    const interfaceclass& ui = *program->interfaceRecord;
    // updateView comes here on every refresh while the bit is set. Saving on the first entry only
    // keeps a later call from recording full screen itself as the state to return to.
    if (!fullScreen) {
        stateBeforeFullScreen = window.windowState();
        docksBeforeFullScreen = window.saveState();
        geometryBeforeFullScreen = window.saveGeometry();
    }
    if (parts.HTMLStatusBar) parts.HTMLStatusBar->hide();
    if (parts.activeEdit) parts.activeEdit->setFocus(Qt::OtherFocusReason);
    if (!fullScreen) {
        // Set before the window state changes, so that code reacting to the change, such as
        // saveFormPosition, already sees full screen.
        fullScreen = true;
        // The minimized bit is dropped because a minimized window would not show; a maximized
        // state is kept beside full screen.
        window.setWindowState((stateBeforeFullScreen & ~Qt::WindowMinimized) | Qt::WindowFullScreen);
    }
    // The results window needs both bits in full screen: the one that shows it at all and the one
    // that allows it here.
    const bool results = (ui.flags40 & interfaceclass::Flags40ResultsInFullScreen)
                         && (ui.flags40 & interfaceclass::Flags40ResultsWindow);
    if (context.features.results) context.features.results->updateResultsView(results ? 1 : 0, 0);
}

void KyViewLayout::leaveFullScreen()
{
    QMainWindow& window = context.frame.mainWindow();
    fullScreen = false;
    // The full screen bit is taken out even of the saved state, in case the window had it before
    // entering; otherwise it would not leave.
    window.setWindowState(stateBeforeFullScreen & ~Qt::WindowFullScreen);
    // The geometry first: the docks' sizes are kept relative to the window they were saved in.
    window.restoreGeometry(geometryBeforeFullScreen);
    window.restoreState(docksBeforeFullScreen);
    // Docks and toolbars shown or hidden meanwhile follow their bits, not the saved state.
    applyPanels();
}

bool KyViewLayout::restoreWindowState(const QByteArray& state)
{
    QMainWindow& window = context.frame.mainWindow();
    if (!program) return window.restoreState(state);
    const uint8_t ready = program->runtime.viewUpdatesReady;
    // Restoring shows and hides docks. With the flag at 0, updateView returns at once if their
    // signals reach it, so it does not work on a half restored window.
    program->runtime.viewUpdatesReady = 0;
    const bool restored = window.restoreState(state);
    // The former value goes back, not 1, because this can run before view updates were first
    // allowed.
    program->runtime.viewUpdatesReady = ready;
    return restored;
}

// ---- split view, structure and open documents ----

void KyViewLayout::updateView_SplitView()
{
    if (!program || !program->interfaceRecord) return;
    KyFormParts& parts = context.parts;
    if (!parts.pane2 || !parts.LMDEditsSplitter) return;
    const uint32_t f40 = program->interfaceRecord->flags40;
    if (f40 & interfaceclass::Flags40SplitView) {
        const bool stacked = (f40 & interfaceclass::Flags40HorizontalSplit) != 0;
        parts.LMDEditsSplitter->setOrientation(stacked ? Qt::Vertical : Qt::Horizontal);
        parts.pane2->show();
        // The second pane's edge toward the first is marked: its top when stacked, else its left.
        parts.pane2->setProperty("BevelEdge", stacked ? QStringLiteral("top") : QStringLiteral("left"));
        const QList<int> sizes = parts.LMDEditsSplitter->sizes();
        // Only a second pane of size 0 gets the stored position, so a split that was dragged by
        // hand survives later refreshes.
        if (sizes.size() == 2 && sizes[1] == 0) {
            const int whole = sizes[0] + sizes[1];
            const int split = program->interfaceRecord->editorSplitPosition;
            // The position is the first pane's share in percent, and the second pane takes the
            // rest, so no pixel is lost to rounding: 905 pixels at 33 give 298 and 607.
            parts.LMDEditsSplitter->setSizes({whole * split / 100, whole - whole * split / 100});
        }
    } else if (!parts.pane2->isHidden()) {
        // The first pane takes over from the hidden one; a focus elsewhere stays where it is.
        const bool hadFocus = parts.pane2->isAncestorOf(QApplication::focusWidget());
        const bool wasActive = parts.activeEdit == parts.LMDEdit2;
        // Hiding can move the focus out of the pane, so both questions above are answered before
        // it.
        parts.pane2->hide();
        if (parts.LMDEdit1 && wasActive) parts.activeEdit = parts.LMDEdit1;
        if (parts.LMDEdit1 && hadFocus) parts.LMDEdit1->setFocus(Qt::OtherFocusReason);
    }
}

void KyViewLayout::updateView_Window_DocumentStructure()
{
    if (!program || !program->interfaceRecord || !context.parts.StructureDockablePanelSPX) return;
    QDockWidget* panel = context.parts.StructureDockablePanelSPX;
    // Keeps the dock's own signals, such as visibilityChanged, from its listeners while this
    // method shows or hides it.
    const QSignalBlocker quiet(panel);
    if (!(program->interfaceRecord->flags3 & interfaceclass::Flags3DocumentStructure)) {
        panel->hide();
    } else if (panel->isHidden()) {
        // Reached only when the dock goes from hidden to shown. A dock already shown keeps the
        // size it has and is not filled again.
        panel->show();
        KyDocks::growToAtLeast(context.frame.mainWindow(), panel, SmallestWindowSize);
        if (context.features.results) context.features.results->updateResults(nullptr, 0, 0);
    }
}

void KyViewLayout::updateView_Window_OpenDocuments()
{
    if (!program || !program->interfaceRecord || !context.parts.OpenDockablePanelSPX) return;
    QDockWidget* panel = context.parts.OpenDockablePanelSPX;
    {
        // The inner block ends the blocking before the caption is set, so the signal of the title
        // change goes out.
        const QSignalBlocker quiet(panel);
        if (!(program->interfaceRecord->flags3 & interfaceclass::Flags3OpenDocumentsWindow)) {
            panel->hide();
        } else if (panel->isHidden()) {
            panel->show();
            KyDocks::growToAtLeast(context.frame.mainWindow(), panel, SmallestWindowSize);
            if (context.features.results) context.features.results->updateResults(nullptr, 0, 0);
        }
    }
    updateView_OpenCaption();
}

void KyViewLayout::updateView_OpenCaption()
{
    QDockWidget* panel = context.parts.OpenDockablePanelSPX;
    // A hidden panel's count is not kept up to date; updateView_Window_OpenDocuments calls this
    // after showing the panel, which brings it up to date.
    if (!panel || panel->isHidden()) return;
    const PointerArrayManagerT<fileinfoclass>& documents = context.frame.openDocuments();
    // The array can hold empty slots, which do not count: three entries with one null give "(2)
    // Open Documents".
    unsigned int count = 0;
    for (size_t i = 0; i < documents.size(); ++i)
        if (documents.at(i)) ++count;
    panel->setWindowTitle(QStringLiteral("(%1) Open Documents").arg(count));
}

// ---- check marks ----

void KyViewLayout::updateCheckedMenuItems()
{
    if (!program || !program->interfaceRecord) return;
    const interfaceclass& ui = *program->interfaceRecord;
    const uint32_t f40 = ui.flags40;
    KyFormParts& parts = context.parts;
    const bool split = (f40 & interfaceclass::Flags40SplitView) != 0;
    for (const char16_t* name : {u"ViewSplitViewBtn", u"ViewSplitView"}) check(name, split);
    for (const char16_t* name : {u"ViewHorzSplitBtn", u"ViewHorzSplit"}) {
        check(name, (f40 & interfaceclass::Flags40HorizontalSplit) != 0);
        // Without a split view the direction cannot be chosen, but its mark stays and tells how
        // the next split will lie.
        if (QAction* action = item(name)) action->setEnabled(split);
    }
    // On a sheet of the main pages the browser shows only while its sheet is the current page.
    const bool offPage = context.features.browser && context.features.browser->isWBDockedInTab()
                         && parts.WebBrowserPanelSPX && !parts.WebBrowserPanelSPX->isVisible();
    // The bit alone is not enough: with the browser docked in a tab and another page in front, the
    // mark is off although the bit is set.
    const bool browser = (f40 & interfaceclass::Flags40WebBrowser) != 0 && !offPage;
    for (const char16_t* name : {u"ViewWebBrowser", u"ViewBrowserBtn"}) check(name, browser);
    check(u"ViewGutterBtn", (f40 & interfaceclass::Flags40Gutter) != 0);
    for (const char16_t* name : {u"ViewLineNumbersBtn", u"ViewLineNumbers"})
        check(name, (f40 & interfaceclass::Flags40LineNumbers) != 0);
    // The dock is asked instead of its bit in the settings, so the mark tells whether the panel is
    // really open.
    const bool shell1 = parts.Shell1DockablePanelSPX && !parts.Shell1DockablePanelSPX->isHidden();
    for (const char16_t* name : {u"ViewShell1Btn", u"ViewShell1"}) check(name, shell1);
    for (const char16_t* name : {u"ViewFullScreenBtn", u"ViewFullScreen"})
        check(name, (f40 & interfaceclass::Flags40FullScreen) != 0);
    for (const char16_t* name : {u"OptionsWordWrapBtn", u"OptionsWordWrap", u"ViewWordWrap"})
        check(name, (f40 & interfaceclass::Flags40WordWrap) != 0);
    for (const char16_t* name : {u"ViewSymbolsBtn", u"ViewSpecialSymbols"})
        check(name, (ui.flags2 & interfaceclass::Flags2SpecialSymbols) != 0);
    // This bit lives in the configuration record, not in the interface settings; without that
    // record the mark is off.
    const bool lines =
        program->configRecord && (program->configRecord->flags40 & prgconfigclass::Flags40LineHighlighting);
    for (const char16_t* name : {u"LineHighlightButton", u"ViewLineHighlighting"}) check(name, lines);
}

// ---- placement ----

void KyViewLayout::saveFormPosition()
{
    if (!program || context.frame.shuttingDown() || !context.frame.isStartupComplete()) return;
    QMainWindow& window = context.frame.mainWindow();
    // fullScreen is tested beside the window state below because it is set before the state
    // changes and covers that moment.
    if (!window.isVisible() || fullScreen) return;
    // A maximized or minimized window keeps its last normal placement.
    if (window.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    // The mark is only set here and not taken back, so a later call that answers zero leaves an
    // earlier change marked.
    if (KyStuff::saveFormStuff(program->runtime.mainFormPlacement, &window, 0)) program->runtime.placementChanged = 1;
}

// ---- updateView2 ----

int KyViewLayout::updateView2(unsigned int flags)
{
    // 2 tells the caller that nothing was done; 0 comes back after the groups have run, whichever
    // were asked for.
    if (!program || context.frame.shuttingDown()) return 2;
    QMainWindow& window = context.frame.mainWindow();
    KyFormParts& parts = context.parts;
    // Docks carry no minimize buttons here: the first group only widens the flags.
    if (flags & View2All) flags |= View2AllGroups;
    // May be null from here on. The groups that need the settings test it, and the others run
    // without it.
    const interfaceclass* ui = program->interfaceRecord;
    // The mode items exist before the menu first opens: their keys (Alt+0 ...) work from the start.
    if ((flags & View2ValidateModes) && context.features.validate)
        context.features.validate->updateView_ValidationModePopup();
    // View2Templates: the New from Template menu has no items to rebuild yet.
    if (flags & View2OpenCaption) updateView_OpenCaption();
    if ((flags & View2RightMargin) && program->configRecord)
        for (KyEditView* view : {parts.LMDEdit1, parts.LMDEdit2})
            if (view) view->setEdgeColumn(program->configRecord->rightMargin);
    if (flags & View2DocumentKinds) {
        PointerArrayManagerT<fileinfoclass>& documents = context.frame.openDocuments();
        // Every open document is refreshed, not only the active one; empty slots of the array are
        // skipped.
        for (size_t i = 0; i < documents.size(); ++i)
            if (fileinfoclass* document = documents.at(i)) document->update();
    }
    if (flags & View2Fonts) {
        // Without a results window all of its views below are null and only the two editors are
        // left to update.
        KyResultsViews* views = parts.resultsWindow ? &parts.resultsWindow->views : nullptr;
        QWidget* scratchSheet = views ? views->sheets[KyResultsViews::ScratchSheet] : nullptr;
        // The list may hold null pointers; the loop below tests each one before use.
        QList<KyEditView*> editorLike = {parts.LMDEdit1, parts.LMDEdit2, views ? views->structureEdit : nullptr,
                                         views ? views->structureEdit2 : nullptr,
                                         views ? views->progressEdit : nullptr};
        // Both scratch pads.
        if (scratchSheet) editorLike += scratchSheet->findChildren<KyEditView*>();
        // The editor-like views take the configured font (name and size) and its colours again.
        for (KyEditView* view : editorLike) {
            // One try for each view, so a view that throws does not keep the ones after it from
            // taking the font.
            try {
                if (view) updateView2Aux(view, View2AuxFont);
            } catch (const std::exception&) {
                // A font that cannot be applied leaves the view's own.
            }
        }
        try {
            if (views && views->messageEdit) views->messageEdit->refreshSchemes();
        } catch (const std::exception&) {
            // As above: the Message Window keeps its own.
        }
    }
    if ((flags & View2LineHighlighting) && context.features.results) context.features.results->update_LineHighlighting();
    // The browser's place among the main tabs is settled first, because the check marks on the
    // next line depend on whether its page is in front.
    if (flags & View2Browser) docks().syncMainTabs();
    if (flags & (View2LineHighlighting | View2Browser)) updateCheckedMenuItems();
    if (flags & View2Placement) saveFormPosition();
    if ((flags & View2ResultsTabs) && context.features.results)
        context.features.results->updateResultsWindowVisibleTabs();
    if ((flags & View2Shortcuts) && ui) {
        // Qt treats a key that sits on two active items as ambiguous and triggers neither, so
        // which pair gets the keys must be settled by this one bit.
        const bool strong = (ui->flags3 & interfaceclass::Flags3StrongAndEm) != 0;
        // Off first, so that a key is never on two items at once.
        for (const char16_t* name : {u"TagsBold", u"TagsItalic", u"TextSTRONG", u"TextEM"})
            if (QAction* action = item(name)) action->setShortcut(QKeySequence());
        // Until the STRONG and EM items exist, the keys stay on Bold and Italic.
        QAction* bold = strong ? item(u"TextSTRONG") : nullptr;
        QAction* italic = strong ? item(u"TextEM") : nullptr;
        if (!bold) bold = item(u"TagsBold");
        if (!italic) italic = item(u"TagsItalic");
        if (bold) bold->setShortcut(QKeySequence(QStringLiteral("Ctrl+B")));
        if (italic) italic->setShortcut(QKeySequence(QStringLiteral("Ctrl+I")));
    }
    if ((flags & View2Menus) && ui) {
        // The menu bar holds the window's items of the two menus, not the menus' own actions.
        if (QAction* menu = item(u"DragAndDropMenu"))
            menu->setVisible((ui->flags4 & interfaceclass::Flags4DragAndDropMenu) != 0);
        if (QAction* menu = item(u"TagsMenu")) menu->setVisible((ui->flags4 & interfaceclass::Flags4TagsMenu) != 0);
    }
    if (flags & View2TabLook) {
        // Works on a copy of the bar's palette, so the colour roles not named here stay as they
        // are.
        QPalette colours = window.statusBar()->palette();
        colours.setColor(QPalette::Window, KyGetSystemColor(QPalette::Button));
        colours.setColor(QPalette::WindowText, KyGetSystemColor(QPalette::WindowText));
        window.statusBar()->setPalette(colours);
        window.statusBar()->update();
    }
    if ((flags & View2ResultsFont) && ui && parts.resultsWindow && parts.resultsWindow->views.pageControl) {
        // The results tabs take the results font of the settings.
        QTabWidget* pages = parts.resultsWindow->views.pageControl;
        QFont font = pages->font();
        // Without a font name in the settings the tabs keep their family and only the size
        // changes.
        if (ui->resultsWindowFontName.getLength())
            font.setFamily(QString::fromUtf16(ui->resultsWindowFontName.c_str(),
                                              static_cast<qsizetype>(ui->resultsWindowFontName.getLength())));
        font.setPointSize(ui->getResultsWindow_PageControlFontSize());
        // Set on the tab bar and not on the tab widget, so the font does not pass down to the
        // pages.
        pages->tabBar()->setFont(font);
    }
    // View2AllowDrag only qualifies this group; given without View2ToolbarLock it has no effect.
    if (flags & View2ToolbarLock) docks().updateView_ToolbarLock((flags & View2AllowDrag) != 0);
    if (flags & View2LinksColumns) docks().updateLinksColumns();
    if ((flags & View2LiveSpelling) && context.features.spell)
        context.features.spell->setLiveSpelling(ui && (ui->flags3 & interfaceclass::Flags3LiveSpelling) != 0);
    // View2Clipboard: the frame renews the clipboard watch.
    if (flags & View2Repaint)
        for (KyEditView* view : {parts.LMDEdit1, parts.LMDEdit2})
            if (view) view->viewport()->update();
    return 0;
}
