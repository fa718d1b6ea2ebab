// The results window's commands: their rows and menus, when the views are refreshed, showing and
// hiding the window and its optional tabs, the tab change, the active message and the Message
// Window with its lock.
#include "KyTaskDialogMBW.h"
#include "QXEWrappers.h"
#include "interfaceclass.h"
#include "prgclass.h"
#include "prgconfigclass.h"

#include "KyEdit.h"
#include "KyEditDocument.h"
#include "KyEditSetup.h"
#include "KyEditView.h"
#include "KyEditViewSetup.h"
#include "KyResultsViews.h"
#include "KyWindowHelpers.h"
#include "TResultsWindow.h"
#include "fileinfoclass.h"
#include "msginfoclass.h"

#include "KyEventHook.h"
#include "KyFormCommands.h"
#include "KyFormMessages.h"
#include "KyResultsFeature.h"
#include "KyEditFiles.h"
#include "KyWindowTips.h"
#include "KyValidateFeature.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDockWidget>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

namespace {

using Sheet = KyResultsViews::Sheet;

// The hook belongs to owner: a target may go first.
void hookEvents(QObject* target, QObject* owner, std::function<bool(QEvent*)> hook)
{
    // A null target is skipped, so a panel or view that was not created needs no test by the
    // caller.
    if (target) new KyEventHook(target, std::move(hook), owner);
}

// The optional tabs in the order they are shown or hidden, with their item and option bit.
struct OptionalTab {
    Sheet sheet;
    // Name of the tab's menu item. With "Click" added it is the name of the command, and
    // ViewResultsPagesClick finds the tab by it.
    const char16_t* item;
    // A pointer to a member, because the option bits are spread over flags3, flags4 and flags5.
    // One loop can then serve every tab.
    uint32_t interfaceclass::*word;
    uint32_t bit;
};
// Main and Errors are absent and so cannot be hidden through this table. Main must stay out,
// because updateResultsWindowVisibleTabs falls back to it when the active tab goes.
const OptionalTab optionalTabs[] = {
    {KyResultsViews::WarningsSheet, u"ViewResultsPagesWarnings", &interfaceclass::flags5,
     interfaceclass::Flags5WarningsTab},
    {KyResultsViews::LineSheet, u"ViewResultsPagesLine", &interfaceclass::flags4, interfaceclass::Flags4LineTab},
    {KyResultsViews::GroupedSheet, u"ViewResultsPagesGrouped", &interfaceclass::flags3,
     interfaceclass::Flags3GroupedTab},
    {KyResultsViews::AccessibilitySheet, u"ViewResultsPagesAccessibility", &interfaceclass::flags3,
     interfaceclass::Flags3AccessTab},
    {KyResultsViews::StylesSheet, u"ViewResultsPagesStyles", &interfaceclass::flags3, interfaceclass::Flags3StylesTab},
    {KyResultsViews::LinksSheet, u"ViewResultsPagesLinks", &interfaceclass::flags3, interfaceclass::Flags3LinksTab},
    {KyResultsViews::StructureSheet, u"ViewResultsPagesStructure", &interfaceclass::flags3,
     interfaceclass::Flags3StructureTab},
    {KyResultsViews::ScratchSheet, u"ViewResultsPagesScratch", &interfaceclass::flags3,
     interfaceclass::Flags3ScratchTab},
};

msginfoclass* messageOf(const QModelIndex& row)
{
    return static_cast<msginfoclass*>(KyResultsViews::rowData(row));
}

}  // namespace

// Ties the command names to this object's methods. The handlers capture this, so the feature must
// live as long as the commands can be called.
void KyResultsFeature::registerCommands(KyFormCommands& commands)
{
    // View: message navigation (KyMessageNavigation.cpp)
    commands.handle(u"ViewNextMessageClick", [this](QAction* sender) { ViewNextMessageClick(sender); });
    commands.handle(u"ViewPreviousMessageClick", [this](QAction* sender) { ViewPreviousMessageClick(sender); });
    commands.handle(u"ViewNextResultsPageClick", [this](QAction*) { ViewNextResultsPageClick(); });
    commands.handle(u"ViewPreviousResultsPageClick", [this](QAction*) { ViewPreviousResultsPageClick(); });
    // View > Windows: the results window, its tabs and the Message Window
    commands.handle(u"ViewWindowsResultsClick", [this](QAction*) { ViewWindowsResultsClick(); });
    commands.handle(u"ViewFocusResultsWindowClick", [this](QAction*) { ViewFocusResultsWindowClick(); });
    commands.handle(u"ViewMessageClick", [this](QAction*) { ViewMessageClick(); });
    commands.handle(u"ViewResultsPagesWarningsClick", [this](QAction*) { ViewResultsPagesWarningsClick(); });
    // These tabs share one handler that is told the item's name. The lambda keeps just the
    // pointer, which stays valid because string literals last as long as the program.
    for (const char16_t* name : {u"ViewResultsPagesLine", u"ViewResultsPagesGrouped", u"ViewResultsPagesAccessibility",
                                 u"ViewResultsPagesStyles", u"ViewResultsPagesLinks", u"ViewResultsPagesStructure",
                                 u"ViewResultsPagesScratch"})
        commands.handle(std::u16string(name) + u"Click", [this, name](QAction*) { ViewResultsPagesClick(name); });
    commands.handle(u"ViewResultsTabsAllClick", [this](QAction*) { ViewResultsTabsAllClick(); });
    commands.handlePopup(u"ViewWindowsResultsWindowTabsPopup", [this](QMenu*) { ViewWindowsResultsWindowTabsPopup(); });
    // The results window's popup menus
    commands.handle(u"ResultsTabPopupHideResultsWindowClick", [this](QAction*) { ResultsTabPopupHideResultsWindowClick(); });
    commands.handle(u"ResultsPopupOptionsAlwaysShowMsgWindowClick",
                    [this](QAction*) { ResultsPopupOptionsAlwaysShowMsgWindowClick(); });
    registerPopupCommands(commands);
    registerOptionCommands(commands);
    resultsWindowTabsMenu = commands.menu(u"ViewWindowsResultsWindowTabs");
    // Connecting is put off to this callback because it reads the results window's views.
    commands.afterLayOut([this] { connectResultsWindow(); });
}

// ---- the results window ----

void KyResultsFeature::connectResultsWindow()
{
    // Connects the tab control, the Message Window's panel and its text view. The main window is
    // the context of the connections and the owner of the hooks, so they end with it.
    QMainWindow* window = &context.frame.mainWindow();
    KyResultsViews& views = context.parts.resultsWindow->views;
    QTabWidget* pages = views.pageControl;
    // A tab's close button hides the whole window; no tab goes.
    pages->setTabsClosable(true);
    // Connected before the tabs are shown or hidden below, so a tab change caused by that already
    // reaches ResultsPageControlChange.
    QObject::connect(pages, &QTabWidget::currentChanged, window, [this] { ResultsPageControlChange(); });
    QObject::connect(pages, &QTabWidget::tabCloseRequested, window,
                     [this](int index) { ResultsPageControlClose(index); });
    // Ctrl+C in the results views is the navigation's (ResultsViewKeyPress).
    hookEvents(context.parts.MessagePanelSPX, window, [this](QEvent* event) {
        // While the panel is locked, the user is asked first. A refusal needs both steps: ignoring
        // the event tells Qt to keep the panel open, and returning true ends its handling here.
        if (event->type() != QEvent::Close || canCloseMessageWindow()) return false;
        event->ignore();
        return true;
    });
    hookEvents(views.messagesPanel, window, [this](QEvent* event) {
        // The click is passed on when the button is released, and false leaves the event to the
        // panel as well.
        if (event->type() == QEvent::MouseButtonRelease)
            context.features.validate->MessagesPanelClick(context.parts.resultsWindow->views.messagesPanel);
        return false;
    });
    // A right click in the Message Window first puts its caret on the clicked character.
    if (KyEditView* memo = views.messageEdit) {
        hookEvents(memo->viewport(), window, [memo](QEvent* event) {
            if (event->type() != QEvent::MouseButtonPress) return false;
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::RightButton) return false;
            const QPoint at = mouse->position().toPoint();
            // Scintilla expects the point in pixels of the text area, which is what an event of
            // the viewport delivers. Going to the position also drops an existing selection, and
            // false lets the press continue.
            const long position = memo->SendScintilla(QsciScintilla::SCI_POSITIONFROMPOINT,
                                                      static_cast<unsigned long>(at.x()), static_cast<long>(at.y()));
            memo->SendScintilla(QsciScintilla::SCI_GOTOPOS, position);
            return false;
        });
    }
    // Brings the tabs in line with the saved options from the start.
    updateResultsWindowVisibleTabs();
}

// ---- refreshing ----

void KyResultsFeature::updateResults(fileinfoclass* document, unsigned int flags, unsigned int jumpFlags)
{
    // Refreshes the views for the given document, or for the active one when it is null. While the
    // results panel is hidden nothing happens, and a pending jump stays pending.
    if (context.frame.shuttingDown()) return;
    fileinfoclass* record = document ? document : context.tabs.getActiveFileInfoClassPtr();
    if (!record || context.parts.ResultsPanel->isHidden()) return;
    // Decided once, before the refresh, so the preparation and the jump after it either both run
    // or both stay out, even if the refresh changes the state.
    const bool jump = prg->interfaceRecord && (prg->interfaceRecord->flags2 & interfaceclass::Flags2JumpToFirst)
                      && (record->state & fileinfoclass::FIS_JUMP_PENDING);
    if (jump) record->jumpToFirstErrorOrWarning_Prepare();
    // Only the bits in 0x27 get through: 0x11, for example, arrives as 0x01.
    record->updateResults(flags & 0x27);
    // A document never validated, or valid, has no message to show: the Message Window keeps none
    // of another validation's, nor another document's message.
    KyEditView* memo = context.parts.resultsWindow->views.messageEdit;
    // The tag tells which document the shown message belongs to, and null means none. The text is
    // cleared only when the refreshed document is the active one, so a refresh of a document in
    // the background leaves it alone. The tag is reset with the text, or it would still name the
    // old document.
    const void* shown = memo ? KyResultsViews::viewTag(memo) : nullptr;
    if (memo && record == context.tabs.getActiveFileInfoClassPtr()
        && (record->results < 0 || record->messages.size() == 0 || (shown && shown != record))) {
        KyEdit::reset(memo);
        KyResultsViews::setViewTag(memo, nullptr);
    }
    // Comes last, when the views already show the refreshed results.
    if (jump) record->jumpToFirstErrorOrWarning(nullptr, jumpFlags);
}

// ---- showing and hiding ----

void KyResultsFeature::updateResultsView(int show, unsigned int flags)
{
    // A show value of 0 hides the panel, 1 shows it, and other values change nothing. Bit 0x1
    // forces the work even if the panel is already in the wanted state.
    QMainWindow* window = &context.frame.mainWindow();
    if (context.frame.shuttingDown() || !prg->interfaceRecord) return;
    interfaceclass& settings = *prg->interfaceRecord;
    const bool visible = !context.parts.ResultsPanel->isHidden();
    if (show == 0 && (visible || (flags & 0x1))) {
        // The height is saved before hiding so that the next show can restore it, and only from a
        // visible panel. It is normalized for the screen's scaling and scaled back on showing.
        if (visible) settings.horzSplit1Position = KyDPI::scale_normalize(window, context.parts.ResultsPanel->height());
        context.parts.ResultsPanel->hide();
        return;
    }
    // A panel already on screen keeps the height the user gave it, unless the call is forced.
    if (visible && show != 0 && !(flags & 0x1)) return;
    if (show != 1) return;
    context.parts.ResultsPanel->show();
    int height = settings.horzSplit1Position;
    // A saved 150 becomes 200. With a central area of 1000, a saved 900 is cut to 850, so the
    // editor keeps some room. An area of 0 sets no upper limit, as the height would otherwise
    // shrink to nothing.
    if (height <= 199) {
        height = 200;
    } else if (const int area = KyDPI::scale_normalize(window, window->centralWidget()->height()); area > 0) {
        height = std::min(height, static_cast<int>(0.85 * area));
    }
    settings.horzSplit1Position = height;
    const int pixels = KyDPI::scale(window, height);
    const int whole = context.parts.EditorResultsSplitter->height();
    // If the splitter is not taller than the wanted height, the editor's share would be zero or
    // negative, so the sizes are left as they are.
    if (whole > pixels) context.parts.EditorResultsSplitter->setSizes({whole - pixels, pixels});
    // Only a real change from hidden to shown counts, and not the one made during startup.
    if (!visible && context.frame.isStartupComplete())
        prg->runtime.addCommand(u"-IFACETIPFLAGRESULTSMESSAGETAB", 2);
}

void KyResultsFeature::updateResultsWindowVisibleTabs()
{
    if (context.frame.shuttingDown() || !prg->interfaceRecord) return;
    KyResultsViews& views = context.parts.resultsWindow->views;
    // Read before the loop, because Qt moves to another tab when the current one is hidden, and
    // the comparison below would then miss it.
    const Sheet active = views.activeSheet();
    bool activeHidden = false;
    for (const OptionalTab& tab : optionalTabs) {
        const bool on = (prg->interfaceRecord->*tab.word & tab.bit) != 0;
        const int index = views.tabIndex(tab.sheet);
        if (index >= 0) views.pageControl->setTabVisible(index, on);
        if (!on && tab.sheet == active) activeHidden = true;
    }
    // Done after the loop, so the choice of Main replaces whatever neighbour Qt selected in the
    // meantime.
    if (activeHidden) views.setActiveSheet(KyResultsViews::MainSheet);
}

void KyResultsFeature::ViewWindowsResultsClick()
{
    if (context.frame.shuttingDown() || !context.frame.isStartupComplete() || !prg->interfaceRecord) return;
    // Only the option bit is flipped here; updateView then has to bring the panel in line with it.
    prg->interfaceRecord->flags40 ^= interfaceclass::Flags40ResultsWindow;
    context.frame.updateView(0);
    if (!context.tabs.getCurrentTabControl()) {
        QXEError(0, u"getCurrentTabControl", u"retval is nullptr");
        return;
    }
    // Has an effect only if the panel is now shown, since updateResults returns early for a hidden
    // one. The refresh catches up on what was skipped while it was hidden.
    updateResults(context.tabs.getActiveFileInfoClassPtr(), 0, 0);
}

void KyResultsFeature::ResultsTabPopupHideResultsWindowClick()
{
    if (context.frame.shuttingDown() || !prg->interfaceRecord) return;
    // The bit is cleared and not flipped, so calling this for a window that is already off cannot
    // bring it back.
    prg->interfaceRecord->flags40 &= ~interfaceclass::Flags40ResultsWindow;
    context.frame.updateView(0);
    updateResults(nullptr, 0, 0);
}

void KyResultsFeature::ResultsPageControlClose(int index)
{
    (void)index;
    if (context.frame.shuttingDown() || !prg->interfaceRecord) return;
    // The index does not matter, as every tab's button hides the whole window. With the option
    // already off there is nothing to do.
    if (prg->interfaceRecord->flags40 & interfaceclass::Flags40ResultsWindow) ResultsTabPopupHideResultsWindowClick();
}

void KyResultsFeature::ViewFocusResultsWindowClick()
{
    if (context.frame.shuttingDown() || !context.frame.isStartupComplete() || !prg->interfaceRecord) return;
    // Shown first, because the focus is given below only to a tab control that is visible.
    if (context.parts.ResultsPanel->isHidden()) {
        prg->interfaceRecord->flags40 |= interfaceclass::Flags40ResultsWindow;
        context.frame.updateView(0);
    }
    QTabWidget* pages = context.parts.resultsWindow->views.pageControl;
    if (pages->isVisible() && pages->isEnabled()) pages->setFocus(Qt::OtherFocusReason);
}

// ---- tabs ----

void KyResultsFeature::ViewWindowsResultsWindowTabsPopup()
{
    if (context.frame.shuttingDown() || !prg->interfaceRecord) return;
    // The check marks are set from the option bits each time the menu opens, so the commands that
    // change the bits need not update the items. An item that is not found is skipped.
    for (const OptionalTab& tab : optionalTabs)
        if (QAction* item = context.parts.actions.find(tab.item))
            item->setChecked((prg->interfaceRecord->*tab.word & tab.bit) != 0);
}

void KyResultsFeature::ViewResultsPagesWarningsClick()
{
    ViewResultsPagesClick(u"ViewResultsPagesWarnings");
}

void KyResultsFeature::ViewResultsPagesClick(const char16_t* itemName)
{
    if (context.frame.shuttingDown() || !prg->interfaceRecord || !itemName) return;
    // The names are compared as text, since equal literals in different places need not share an
    // address. An unknown name flips no bit, and the tabs are then just set again from the
    // options.
    for (const OptionalTab& tab : optionalTabs)
        if (std::u16string(tab.item) == itemName) prg->interfaceRecord->*tab.word ^= tab.bit;
    updateResultsWindowVisibleTabs();
}

// The bits are only added, so repeating the command changes nothing and no tab gets hidden. The
// Warnings bit is in flags5, which is not touched.
void KyResultsFeature::ViewResultsTabsAllClick()
{
    if (context.frame.shuttingDown() || !prg->interfaceRecord) return;
    // Every optional tab but Warnings.
    prg->interfaceRecord->flags3 |= interfaceclass::Flags3GroupedTab | interfaceclass::Flags3AccessTab
                                    | interfaceclass::Flags3StylesTab | interfaceclass::Flags3LinksTab
                                    | interfaceclass::Flags3StructureTab | interfaceclass::Flags3ScratchTab;
    prg->interfaceRecord->flags4 |= interfaceclass::Flags4LineTab;
    updateResultsWindowVisibleTabs();
}

void KyResultsFeature::ResultsPageControlChange()
{
    if (context.frame.shuttingDown() || (prg->runtime.flags & volatileclass::FlagMainFormUnderConstruction)) return;
    const Sheet active = context.parts.resultsWindow->views.activeSheet();
    // The scratch pads are set up when their tab is first opened. The mark is set before the call,
    // so setup runs once even if it ends early, and text typed later is not replaced by another
    // load.
    if (active == KyResultsViews::ScratchSheet && !scratchPadsReady) {
        scratchPadsReady = true;
        setUpScratchPad();
    }
    // The sheet that was just opened is refreshed here through the document itself, with no jump
    // to the first error.
    if (fileinfoclass* record = context.tabs.getActiveFileInfoClassPtr()) record->updateResults(0x11);
    // With the single click option on, the editor gets the focus back after a tab change, so
    // typing continues there.
    if (prg->interfaceRecord && (prg->interfaceRecord->flags2 & interfaceclass::Flags2SingleClickFocus)
        && context.parts.activeEdit)
        context.parts.activeEdit->setFocus(Qt::OtherFocusReason);
    // The counter rises only when Links is opened, because the sheet is tested first. The tip
    // comes at exactly the third opening and not at the fourth or later.
    if (active == KyResultsViews::LinksSheet && ++linksTabActivations == 3)
        if (KyWindowTips* tips = KyGetWindowTips())
            tips->showTipOnForm(u"Double-click on a link in the 'Links' tab to search for the link in the document.",
                                interfaceclass::TipFlagsLinksTab);
}

// Prepares both pads, loads their files if the option asks for it, and restores the splitter.
// Whether the pads may later be saved depends on the outcome for both together.
void KyResultsFeature::setUpScratchPad()
{
    QWidget* sheet = context.parts.resultsWindow->views.sheets[KyResultsViews::ScratchSheet];
    prgclass* program = prg;
    if (!sheet || !program) return;
    const prgconfigclass* options = program->configRecord;
    const bool kept = options && (options->flags40 & prgconfigclass::Flags40ScratchPads);
    static const char* const names[2] = {"LMDScratchPad1Edit", "LMDScratchPad2Edit"};
    // Starts as false when the pads are not kept, so the flag set after the loop stays off for
    // them. From here on it can only turn false.
    bool loaded = kept;
    for (int pad = 0; pad < 2; ++pad) {
        KyEditDocument* document = KyScratchPadEditDoc[pad];
        auto* view = sheet->findChild<KyEditView*>(QString::fromLatin1(names[pad]));
        if (!document || !view) {
            // One pad without its document or view is enough to withhold the flag from both, but
            // the other pad is still set up.
            loaded = false;
            continue;
        }
        KyInitializeEditDoc(document, 0);
        KyInitializeEdit(view, pad == 0 ? EditRoleScratchPad1 : EditRoleScratchPad2);
        const StrStore* file = options ? (pad == 0 ? &options->scratchPad1File : &options->scratchPad2File) : nullptr;
        // A kept pad without a file name is not loaded, yet it does not count as a failure.
        if (kept && file && file->getLength()) {
            fileinfoclass::LoadArgsClass load;
            load.doc = document;
            load.fileName = file->c_str();
            const int result = fileinfoclass::load2(load);
            // A missing file leaves the pad empty; one that cannot be read is never saved over.
            if (result < 0 && result != -3) loaded = false;
            // Loading text is not an edit by the user, so the pad starts out as unmodified.
            document->setModified(false);
            KyNoteScratchPadFile(pad, file->c_str());
        }
        if (program->interfaceRecord)
            document->maxLineLengthToParse = static_cast<int>(program->interfaceRecord->maxLineLengthToParse);
    }
    // Only pads that show their files' text may be written back to them.
    if (loaded) program->runtime.flags |= volatileclass::FlagScratchPadsLoaded;

    auto* splitter = sheet->findChild<QSplitter*>(QStringLiteral("ScratchSplitter"));
    if (!splitter || splitter->count() < 2) return;
    if (program->interfaceRecord) {
        // Only the ratio matters to setSizes, which fits the values to the real space: a stored 30
        // gives 3000 and 7000. A stored value below 5 is raised so that the first pad keeps some
        // room.
        const int percent = std::clamp(static_cast<int>(program->interfaceRecord->scratchPadSplitPosition), 5, 100);
        splitter->setSizes({percent * 100, (100 - percent) * 100});
    }
    // The splitter is both sender and context, so the connection ends with it. The lambda holds
    // the program object and not this feature, and it tests the settings record at every move.
    QObject::connect(splitter, &QSplitter::splitterMoved, splitter, [splitter, program] {
        const QList<int> sizes = splitter->sizes();
        if (!program->interfaceRecord || sizes.size() < 2) return;
        // Sizes of 250 and 750 are stored as 25, while 20 and 980 give 2 and are raised to 5. The
        // test for a sum above zero prevents a division by zero.
        if (const int whole = sizes[0] + sizes[1]; whole > 0)
            program->interfaceRecord->scratchPadSplitPosition = std::clamp(sizes[0] * 100 / whole, 5, 100);
    });
}

// ---- the active message ----

msginfoclass* KyResultsFeature::getActiveMsgInfoPtr() const
{
    // Returns the message for the active sheet, or null for Links, Structure and Scratch and for a
    // category. The results window must exist, as it is not tested here.
    const KyResultsViews& views = context.parts.resultsWindow->views;
    QAbstractItemView* list = nullptr;
    switch (views.activeSheet()) {
    case KyResultsViews::MainSheet: list = views.resultsList; break;
    case KyResultsViews::ErrorsSheet: list = views.errorsList; break;
    case KyResultsViews::WarningsSheet: list = views.warningsList; break;
    case KyResultsViews::LineSheet: list = views.lineList; break;
    case KyResultsViews::GroupedSheet:
    case KyResultsViews::StylesSheet:
    case KyResultsViews::AccessibilitySheet: {
        const QAbstractItemView* tree = views.activeSheet() == KyResultsViews::GroupedSheet  ? views.groupedTree
                                        : views.activeSheet() == KyResultsViews::StylesSheet ? views.styleTree
                                                                                             : views.accessibilityTree;
        const QModelIndex node = KyResultsViews::selectedRow(tree);
        // Top-level nodes are categories.
        return node.parent().isValid() ? messageOf(node) : nullptr;
    }
    default: return nullptr;
    }
    if (!list) return nullptr;
    const QModelIndex selected = KyResultsViews::selectedRow(list);
    // A list can have a current row without a selected one, and that row then serves instead. The
    // trees above use just the selection.
    return messageOf(selected.isValid() ? selected : list->currentIndex());
}

// ---- the Message Window ----

bool KyResultsFeature::canCloseMessageWindow()
{
    // Not a mere question: when the window is visible and locked, this opens a dialog and may
    // remove the lock. In every other case it returns true without asking.
    if (!prg->interfaceRecord || context.parts.MessagePanelSPX->isHidden()
        || !(prg->interfaceRecord->flags3 & interfaceclass::Flags3MessageWindowAlways))
        return true;
    KyTDInfo info;
    info.setExpandedText(u"The Message Window displays the full text of the currently selected validator message. "
                         u"Note that it can also be docked, undocked, and moved.",
                         0);
    info.setVerificationText(u"Disable the lock and close the Message Window");
    context.frame.displayMessage(
        u"The Message Window is important and is locked (cannot be closed) when the option to always show "
        u"it is enabled (which it is now).",
        u"Quillmark: Can't Close", KyMessageFlags::Information, u"Can't close the Message Window.", &info);
    // The answer lies in the check box and not in the button: unless it is ticked, the window
    // stays open and locked.
    if (!(info.flags & KyTDInfo::VerificationChecked)) return false;
    prg->interfaceRecord->flags3 &= ~interfaceclass::Flags3MessageWindowAlways;
    return true;
}

void KyResultsFeature::ViewMessageClick()
{
    // The lock is tested last, so its dialog cannot appear when the command would be dropped
    // anyway. A hidden window passes without a question, so showing it is never held up.
    if (context.frame.shuttingDown() || !context.frame.isStartupComplete() || !prg->interfaceRecord
        || !canCloseMessageWindow())
        return;
    prg->interfaceRecord->flags3 ^= interfaceclass::Flags3MessageWindow;
    context.frame.updateView(0);
}

void KyResultsFeature::ResultsPopupOptionsAlwaysShowMsgWindowClick()
{
    if (context.frame.shuttingDown() || !prg->interfaceRecord) return;
    interfaceclass& settings = *prg->interfaceRecord;
    // Taken before the bit is flipped, because only switching the option on should open the
    // window. Switching it off leaves the window as it is.
    const bool wasOff = !(settings.flags3 & interfaceclass::Flags3MessageWindowAlways);
    settings.flags3 ^= interfaceclass::Flags3MessageWindowAlways;
    if (wasOff && context.parts.MessagePanelSPX->isHidden()) {
        context.frame.setStatusBarText(
            u"Showing the Message Window because the option to always show it is being turned on.", 4);
        // The panel is hidden at this point, so the call returns true without its dialog, although
        // the lock was just set.
        if (context.frame.isStartupComplete() && canCloseMessageWindow()) {
            // The bit is flipped, so this shows the window provided that a hidden panel goes with
            // a cleared bit.
            settings.flags3 ^= interfaceclass::Flags3MessageWindow;
            context.frame.updateView(0);
        }
    }
    // Read back from the settings after all changes, so the check mark matches what is stored.
    if (QAction* item = context.parts.actions.find(u"ResultsPopupOptionsAlwaysShowMsgWindow"))
        item->setChecked((settings.flags3 & interfaceclass::Flags3MessageWindowAlways) != 0);
}
