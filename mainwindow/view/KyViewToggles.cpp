// The View menu's toggles, its submenus' check marks and the style choice. Each toggle flips its
// bit of the interface option words and applies it through the layout refresh; the words are
// stored with every other setting, so the layout survives a restart.
//
// The library's headers come first: Qt defines "slots" as a macro, which the containers use as a name.
#include "interfaceclass.h"
#include "KyFormCommands.h"
#include "KyOptionsSettings.h"
#include "KyViewLayout.h"

#include "KyViewFeature.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QTabBar>

namespace {

using L = KyViewLayout;

// Toggle and Clear work on the row's own word and bit. The other three ignore both and change a
// fixed set of bits: SetAll and ClearAll the toolbarBits rows, AllGutterBars the three bits that
// allGutterBars tests.
enum class Op { Toggle, Clear, SetAll, ClearAll, AllGutterBars };

// One menu command as data: which option bit it changes, how, when it may run and which refresh
// follows. runToggle interprets the row, so a plain toggle needs a new row here and no new code.
struct Toggle {
    const char16_t* handler;
    // A pointer to member, since the bits are spread over several option words; runToggle applies
    // it to the current record with ui->*word.
    uint32_t interfaceclass::*word;
    // A mask within that word, 0 in the rows whose op does not read it.
    uint32_t bit;
    Op op;
    // A click that comes too early is dropped, not kept for later: runToggle returns before it
    // touches the bit.
    bool whenReady;          // ignored until the window is ready
    bool view2;              // refresh with updateView2(flags), else updateView(flags)
    // Read against the flag set that view2 selects. The two sets share numbers: 0x20 is
    // ViewBrowserControls for updateView but View2ValidateModes for updateView2, so a constant
    // from the wrong set compiles and refreshes something else.
    unsigned int flags;
};

// The three toolbars of All and None.
const struct {
    // The three bits lie in three different words, so no single mask can cover them; code that
    // treats the toolbars as a group has to loop over these rows.
    uint32_t interfaceclass::*word;
    uint32_t bit;
} toolbarBits[] = {
    {&interfaceclass::flags40, interfaceclass::Flags40MainToolbar},
    {&interfaceclass::flags3, interfaceclass::Flags3FileToolbar},
    {&interfaceclass::flags2, interfaceclass::Flags2EditorToolbar},
};

// The handler name is the key, and runToggle stops at the first match, so a second row with the
// same name would never run. Rows with ViewEditorOnly limit the refresh to the editor panes and
// check marks; a 0 in the last column with view2 false asks for the ordinary full layout refresh.
const Toggle toggles[] = {
    {u"ViewFullScreenClick", &interfaceclass::flags40, interfaceclass::Flags40FullScreen, Op::Toggle, true, false, 0},
    {u"ViewSplitViewClick", &interfaceclass::flags40, interfaceclass::Flags40SplitView, Op::Toggle, false, false, 0},
    {u"ViewHorzSplitBtnClick", &interfaceclass::flags40, interfaceclass::Flags40HorizontalSplit, Op::Toggle, false,
     false, 0},
    {u"ViewLineNumbersClick", &interfaceclass::flags40, interfaceclass::Flags40LineNumbers, Op::Toggle, false, false,
     L::ViewEditorOnly},
    {u"ViewGutterClick", &interfaceclass::flags40, interfaceclass::Flags40Gutter, Op::Toggle, false, false,
     L::ViewEditorOnly},
    {u"ViewRightMarginClick", &interfaceclass::flags40, interfaceclass::Flags40RightMarginLine, Op::Toggle, false,
     false, L::ViewEditorOnly},
    {u"ViewSymbolsButtonClick", &interfaceclass::flags2, interfaceclass::Flags2SpecialSymbols, Op::Toggle, false, false,
     L::ViewEditorOnly},
    {u"ViewWrapBookmarkClick", &interfaceclass::flags3, interfaceclass::Flags3WrapSymbol, Op::Toggle, false, false,
     L::ViewEditorOnly},
    {u"ViewFoldBarClick", &interfaceclass::flags4, interfaceclass::Flags4FoldingBar, Op::Toggle, false, false,
     L::ViewEditorOnly},
    {u"ViewBookmarkGutterClick", &interfaceclass::flags4, interfaceclass::Flags4BookmarkBar, Op::Toggle, false, false,
     L::ViewEditorOnly},
    {u"ViewAllGutterBarsClick", &interfaceclass::flags4, 0, Op::AllGutterBars, false, false, L::ViewEditorOnly},
    {u"OptionsWordWrapClick", &interfaceclass::flags40, interfaceclass::Flags40WordWrap, Op::Toggle, true, false, 0},
    {u"ViewMultiLineTabsClick", &interfaceclass::flags5, interfaceclass::Flags5MultiLineTabs, Op::Toggle, false, true,
     L::View2TabLook},
    {u"ViewEditorMainTabsClick", &interfaceclass::flags4, interfaceclass::Flags4TopTabs, Op::Toggle, false, false,
     L::ViewBrowserControls},
    {u"ViewMenusDragAndDropClick", &interfaceclass::flags4, interfaceclass::Flags4DragAndDropMenu, Op::Toggle, false,
     true, L::View2Menus},
    {u"ViewMenusTagClick", &interfaceclass::flags4, interfaceclass::Flags4TagsMenu, Op::Toggle, false, true,
     L::View2Menus},
    {u"ViewStructureClick", &interfaceclass::flags3, interfaceclass::Flags3DocumentStructure, Op::Toggle, true, false,
     0},
    {u"ViewOpenDocumentsClick", &interfaceclass::flags3, interfaceclass::Flags3OpenDocumentsWindow, Op::Toggle, true,
     false, 0},
    {u"ViewToolbarsMainClick", &interfaceclass::flags40, interfaceclass::Flags40MainToolbar, Op::Toggle, false, false,
     0},
    {u"ViewToolbarsFileClick", &interfaceclass::flags3, interfaceclass::Flags3FileToolbar, Op::Toggle, false, false, 0},
    {u"ViewToolbarsEditorClick", &interfaceclass::flags2, interfaceclass::Flags2EditorToolbar, Op::Toggle, false, false,
     0},
    {u"ViewToolbarsAllClick", &interfaceclass::flags40, 0, Op::SetAll, false, false, 0},
    {u"ViewToolbarsNoneClick", &interfaceclass::flags40, 0, Op::ClearAll, false, false, 0},
    {u"ViewToolbarsLockToolbarsClick", &interfaceclass::flags4, interfaceclass::Flags4ToolbarsLocked, Op::Toggle, false,
     true, L::View2ToolbarLock},
    {u"ViewLinkInfoPanelClick", &interfaceclass::flags2, interfaceclass::Flags2LinkInfoPanel, Op::Toggle, false, false,
     0},
    {u"ViewStatusBarClick", &interfaceclass::flags40, interfaceclass::Flags40StatusBar, Op::Toggle, false, false, 0},
    {u"HideStatusBarClick", &interfaceclass::flags40, interfaceclass::Flags40StatusBar, Op::Clear, false, false, 0},
};

const struct {
    const char16_t* handler;
    const char16_t* item;
    // The number that is stored as the chosen style and that the style submenu compares to place
    // its check mark, so both uses must keep to the same value.
    int style;
} styleItems[] = {
    {u"ViewStyleNormalClick", u"ViewStyleNormal", 0},
    {u"ViewStyleDarkClick", u"ViewStyleDark", 1},
    {u"ViewStyleSlateGrayClick", u"ViewStyleSlateGray", 2},
    {u"ViewStyleGlowClick", u"ViewStyleGlow", 3},
};

// True only when folding bar, bookmark bar and line numbers are all on. The two bars share flags4
// and are compared with the whole mask, because a plain non-zero test would already pass with one
// of them. The menu's check mark and the AllGutterBars op both use this test, so the mark always
// tells which way the next click goes.
bool allGutterBars(const interfaceclass& ui)
{
    return (ui.flags4 & (interfaceclass::Flags4FoldingBar | interfaceclass::Flags4BookmarkBar))
               == (interfaceclass::Flags4FoldingBar | interfaceclass::Flags4BookmarkBar)
           && (ui.flags40 & interfaceclass::Flags40LineNumbers);
}

}  // namespace

void KyViewFeature::registerToggles(KyFormCommands& commands)
{
    // The lambda keeps a reference to the row, which stays valid because the table has static
    // storage; a table local to this function would leave it dangling. Only the name is passed on,
    // and runToggle looks the row up again.
    for (const Toggle& toggle : toggles)
        commands.handle(toggle.handler, [this, &toggle](QAction*) { runToggle(toggle.handler); });
    // Kept out of the table because it can change two bits in one click, which no op there does.
    commands.handle(u"OptionsWrapAtMarginClick", [this](QAction*) { OptionsWrapAtMarginClick(); });
    commands.handle(u"ViewRefreshMainWindowClick", [this](QAction*) {
        if (context.frame.shuttingDown()) return;
        // update queues a paint for the event loop, while repaint paints at once, before the
        // handler returns.
        context.frame.mainWindow().update();
        context.frame.mainWindow().repaint();
    });
    for (const auto& style : styleItems) {
        // Copied so that the lambda holds the plain number and needs no reference to the loop's
        // row.
        const int number = style.style;
        commands.handle(style.handler, [this, number](QAction*) {
            if (context.frame.shuttingDown()) return;
            // The choice has to be stored before the refresh, as updateStyles is not told the
            // number.
            KyOptionsSettings::setStyleChosen(number);
            context.frame.updateStyles(0);
        });
    }
    commands.handlePopup(u"MainViewSubmenuPopup", [this](QMenu*) { MainViewSubmenuPopup(); });
    commands.handlePopup(u"ViewEditorSubmenuPopup", [this](QMenu*) { ViewEditorSubmenuPopup(); });
    // Like the other popup handlers, this sets the check marks from the option words each time the
    // menu opens, so they are right even when a bit was changed by something other than its menu
    // item.
    commands.handlePopup(u"ViewMenusPopup", [this](QMenu*) {
        const interfaceclass* ui = KyOptionsSettings::interfaceRecord();
        if (!ui) return;
        check(u"ViewMenusDragAndDrop", ui->flags4 & interfaceclass::Flags4DragAndDropMenu);
        check(u"ViewMenusTag", ui->flags4 & interfaceclass::Flags4TagsMenu);
        check(u"ViewMenusDynamicHelp", ui->flags5 & interfaceclass::Flags5DynamicHelp);
    });
    commands.handlePopup(u"ViewWindowsPopup", [this](QMenu*) {
        const interfaceclass* ui = KyOptionsSettings::interfaceRecord();
        if (!ui) return;
        check(u"ViewMessage", ui->flags3 & interfaceclass::Flags3MessageWindow);
        check(u"ViewResults", ui->flags40 & interfaceclass::Flags40ResultsWindow);
        check(u"ViewStructure", ui->flags3 & interfaceclass::Flags3DocumentStructure);
        check(u"ViewOpenDocuments", ui->flags3 & interfaceclass::Flags3OpenDocumentsWindow);
        check(u"ViewShell1", ui->flags4 & interfaceclass::Flags4Shell1);
        check(u"ViewShell2", ui->flags4 & interfaceclass::Flags4Shell2);
    });
    commands.handlePopup(u"ViewToolbarsPopup", [this](QMenu*) {
        const interfaceclass* ui = KyOptionsSettings::interfaceRecord();
        if (!ui) return;
        check(u"ViewToolbarsEditor", ui->flags2 & interfaceclass::Flags2EditorToolbar);
        check(u"ViewToolbarsFile", ui->flags3 & interfaceclass::Flags3FileToolbar);
        check(u"ViewToolbarsMain", ui->flags40 & interfaceclass::Flags40MainToolbar);
        check(u"ViewToolbarsLockToolbars", ui->flags4 & interfaceclass::Flags4ToolbarsLocked);
        // Counts the toolbars that are on. With 3 All is checked, with 0 None, and with 1 or 2
        // neither. The 3 is the number of toolbarBits rows and must change with that table.
        int on = 0;
        for (const auto& bar : toolbarBits) on += (ui->*bar.word & bar.bit) ? 1 : 0;
        check(u"ViewToolbarsAll", on == 3);
        check(u"ViewToolbarsNone", on == 0);
    });
    commands.handlePopup(u"SpTBXSubmenuItem3Popup", [this](QMenu*) {
        const interfaceclass* ui = KyOptionsSettings::interfaceRecord();
        if (context.frame.shuttingDown() || !ui) return;
        check(u"ViewOtherWBControls", ui->flags5 & interfaceclass::Flags5BrowserControls);
        check(u"ViewLinkInfoPanel", ui->flags2 & interfaceclass::Flags2LinkInfoPanel);
        check(u"ViewStatusBar", ui->flags40 & interfaceclass::Flags40StatusBar);
    });
    commands.handlePopup(u"ViewOtherStyleThemeSubmenuPopup", [this](QMenu*) {
        const int chosen = KyOptionsSettings::styleChosen();
        // A negative number means that no style was chosen, and the style in use is marked
        // instead. A number outside styleItems leaves every item unchecked.
        const int style = chosen >= 0 ? chosen : KyOptionsSettings::styleInUse();
        for (const auto& item : styleItems) check(item.item, item.style == style);
    });
}

// Takes the masked word itself, so callers can pass a bit at any position without turning it into
// a bool first. A name without an action is skipped. setChecked does not emit triggered, so
// setting a mark does not count as a click.
void KyViewFeature::check(const char16_t* name, uint32_t on) const
{
    if (QAction* action = context.parts.actions.find(name)) action->setChecked(on != 0);
}

// Changes the option bits first and refreshes afterwards, because the refresh takes what to show
// from those words. An unknown name, a null record or a shutdown in progress changes nothing.
void KyViewFeature::runToggle(const char16_t* handler)
{
    interfaceclass* ui = KyOptionsSettings::interfaceRecord();
    if (context.frame.shuttingDown() || !ui) return;
    for (const Toggle& toggle : toggles) {
        // The view makes this a comparison of the characters; comparing the two pointers would
        // depend on where the literals are stored.
        if (std::u16string_view(toggle.handler) != handler) continue;
        if (toggle.whenReady && !context.frame.isStartupComplete()) return;
        switch (toggle.op) {
            // XOR flips this bit and leaves its neighbours alone: with bit 0x4, a word of 0x5
            // becomes 0x1, and the next click makes it 0x5 again.
            case Op::Toggle: ui->*toggle.word ^= toggle.bit; break;
            // Unlike a toggle this can be repeated: hiding a status bar that is already hidden
            // leaves it hidden.
            case Op::Clear: ui->*toggle.word &= ~toggle.bit; break;
            case Op::SetAll:
                for (const auto& bar : toolbarBits) ui->*bar.word |= bar.bit;
                break;
            case Op::ClearAll:
                for (const auto& bar : toolbarBits) ui->*bar.word &= ~bar.bit;
                break;
            case Op::AllGutterBars:
                // All three off when they all show, else all three on.
                if (allGutterBars(*ui)) {
                    // A mixed state goes to all on first. With folding and bookmarks on but line
                    // numbers off, one click turns on all three and the next turns off all three.
                    ui->flags4 &= ~(interfaceclass::Flags4FoldingBar | interfaceclass::Flags4BookmarkBar);
                    ui->flags40 &= ~interfaceclass::Flags40LineNumbers;
                } else {
                    ui->flags4 |= interfaceclass::Flags4FoldingBar | interfaceclass::Flags4BookmarkBar;
                    ui->flags40 |= interfaceclass::Flags40LineNumbers;
                }
                break;
        }
        if (toggle.view2) context.frame.updateView2(toggle.flags);
        else context.frame.updateView(toggle.flags);
        return;
    }
}

// Flips wrapping at the margin, and turns word wrap on with it when both were off. From both off,
// the first click sets both bits; the second clears only the margin bit, so word wrap stays on.
void KyViewFeature::OptionsWrapAtMarginClick()
{
    interfaceclass* ui = KyOptionsSettings::interfaceRecord();
    if (context.frame.shuttingDown() || !ui || !context.frame.isStartupComplete()) return;
    // Must be tested before the flip below. When the margin bit is already set, this click turns
    // it off, so word wrap is left as it is.
    if (!(ui->flags40 & (interfaceclass::Flags40WordWrap | interfaceclass::Flags40WrapAtMargin))) {
        ui->flags40 |= interfaceclass::Flags40WordWrap;
        context.frame.setStatusBarText(u"Turning on word wrap too.", 0);
    }
    ui->flags40 ^= interfaceclass::Flags40WrapAtMargin;
    context.frame.updateView(0);
}

void KyViewFeature::MainViewSubmenuPopup()
{
    const interfaceclass* ui = KyOptionsSettings::interfaceRecord();
    if (context.frame.shuttingDown() || !ui) return;
    check(u"ViewFullScreen", ui->flags40 & interfaceclass::Flags40FullScreen);
    // Without a tab control the count is 0 and the index -1, which disables all four navigation
    // items.
    QTabBar* control = context.tabs.getCurrentTabControl();
    const int count = control ? control->count() : 0;
    const int index = control ? control->currentIndex() : -1;
    const auto enable = [this](const char16_t* name, bool on) {
        if (QAction* action = context.parts.actions.find(name)) action->setEnabled(on);
    };
    enable(u"ViewNextDocument", count > 1);
    enable(u"ViewPreviousDocument", count > 1);
    // First and Last also depend on the position. With three tabs and the first one current, First
    // is disabled and Last enabled, since 0 < 2; on the third tab, index 2, it is the reverse.
    // Next and Previous need only a second tab.
    enable(u"ViewFirstDocument", count > 1 && index > 0);
    enable(u"ViewLastDocument", count > 1 && index < count - 1);
}

void KyViewFeature::ViewEditorSubmenuPopup()
{
    const interfaceclass* ui = KyOptionsSettings::interfaceRecord();
    if (!ui) return;
    check(u"ViewAllGutterBars", allGutterBars(*ui));
    check(u"ViewHorzSplit", ui->flags40 & interfaceclass::Flags40HorizontalSplit);
    // The split direction can be changed only while split view is on; its check mark still shows
    // the stored bit when the item is disabled.
    if (QAction* action = context.parts.actions.find(u"ViewHorzSplit"))
        action->setEnabled((ui->flags40 & interfaceclass::Flags40SplitView) != 0);
    check(u"ViewSplitView", ui->flags40 & interfaceclass::Flags40SplitView);
    check(u"ViewBookmarkGutter", ui->flags4 & interfaceclass::Flags4BookmarkBar);
    check(u"ViewFoldBar", ui->flags4 & interfaceclass::Flags4FoldingBar);
    check(u"ViewLineNumbers", ui->flags40 & interfaceclass::Flags40LineNumbers);
    check(u"ViewMultiLineTabs", ui->flags5 & interfaceclass::Flags5MultiLineTabs);
    check(u"ViewRightMargin", ui->flags40 & interfaceclass::Flags40RightMarginLine);
    check(u"ViewSpecialSymbols", ui->flags2 & interfaceclass::Flags2SpecialSymbols);
    check(u"ViewEditorMainTabs", 1);
    check(u"ViewWordWrap", ui->flags40 & interfaceclass::Flags40WordWrap);
    check(u"ViewWordWrapAtMargin", ui->flags40 & interfaceclass::Flags40WrapAtMargin);
    check(u"ViewWrapBookmark", ui->flags3 & interfaceclass::Flags3WrapSymbol);
}
