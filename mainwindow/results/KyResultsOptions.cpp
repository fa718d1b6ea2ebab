// The results window's own options, the toggles of the results popup's "&Other Options", and
// hiding the window from its popups.
#include "KyResultsFeature.h"

#include "KyEditView.h"
#include "KyFormCommands.h"
#include "KyOptionsSettings.h"
#include "KyViewLayout.h"
#include "interfaceclass.h"

#include <QAction>
#include <QMenu>

// Connects the results popup's display toggles and its hide command to the shared interface
// settings record. Each toggle names a flags word, a bit and a menu item, and toggleResultsOption
// flips the bit and sets the check mark from the result. Only the larger font also passes a view
// flag, because the other bits are just stored here for code that reads them later. Hiding the
// window works the same way: it changes the settings bit first and then has the frame bring the
// view into line.
void KyResultsFeature::registerOptionCommands(KyFormCommands& commands)
{
    commands.handle(u"ResultsPopupOptionsJumpToFirstClick", [this](QAction*) {
        toggleResultsOption(&interfaceclass::flags2, interfaceclass::Flags2JumpToFirst,
                            u"ResultsPopupOptionsJumpToFirst", 0);
    });
    // The document reads the select-text bit each time it goes to a message.
    commands.handle(u"ResultsWindowSelectBtnClick", [this](QAction*) {
        toggleResultsOption(&interfaceclass::flags2, interfaceclass::Flags2SelectText, u"ResultsPopupOptionsSelectText",
                            0);
    });
    commands.handle(u"ResultsWindowMsgSingleClickBtnClick", [this](QAction*) {
        toggleResultsOption(&interfaceclass::flags2, interfaceclass::Flags2SingleClickFocus,
                            u"ResultsPopupOptionsSingleClickFocus", 0);
    });
    commands.handle(u"ResultsPopupOptionsUseLargerFontClick", [this](QAction*) {
        toggleResultsOption(&interfaceclass::flags4, interfaceclass::Flags4LargerResultsFont,
                            u"ResultsPopupOptionsUseLargerFont", KyViewLayout::View2ResultsFont);
    });
    commands.handle(u"ResultsPopupOptionsMsgWindowShowsAllClick", [this](QAction*) {
        toggleResultsOption(&interfaceclass::flags5, interfaceclass::Flags5MsgWindowShowsAll,
                            u"ResultsPopupOptionsMsgWindowShowsAll", 0);
    });
    commands.handle(u"HideResultsWindowClick", [this](QAction*) { HideResultsWindowClick(); });
    commands.handlePopup(u"ResultsTabsPopupPopup", [this](QMenu* menu) { ResultsTabsPopupPopup(menu); });
}

// The pointer to member lets one routine serve flags2, flags4 and flags5. The XOR makes a second
// click undo the first: with bit 0x4, a word of 0x5 becomes 0x1 and then 0x5 again.
void KyResultsFeature::toggleResultsOption(uint32_t interfaceclass::*word, uint32_t bit, const char16_t* item,
                                           unsigned int view2)
{
    interfaceclass* settings = KyOptionsSettings::interfaceRecord();
    if (context.frame.shuttingDown() || !settings) return;
    uint32_t& flags = settings->*word;
    flags ^= bit;
    // The mark comes from the stored bit, not from the action's own checked state, so the two
    // cannot drift apart. A missing item still leaves the option changed.
    if (QAction* action = context.parts.actions.find(item)) action->setChecked((flags & bit) != 0);
    if (view2) context.frame.updateView2(view2);
}

void KyResultsFeature::HideResultsWindowClick()
{
    interfaceclass* settings = KyOptionsSettings::interfaceRecord();
    if (context.frame.shuttingDown() || !context.frame.isStartupComplete() || !settings) return;
    // The bit must be cleared before updateView, which is called with no flags and so is told
    // nothing about the change.
    settings->flags40 &= ~interfaceclass::Flags40ResultsWindow;
    context.frame.updateView(0);
    if (context.parts.activeEdit) context.parts.activeEdit->setFocus(Qt::OtherFocusReason);
}

void KyResultsFeature::ResultsTabsPopupPopup(QMenu* menu)
{
    // The tabs popup shares its items with the results popup; only the window's own stay.
    if (!menu) return;
    // Items are recognised by their exact caption, mnemonic included, and only when they carry a
    // submenu. Changing either caption elsewhere would leave that submenu visible here.
    for (QAction* action : menu->actions())
        if (action->menu() && (action->text() == QStringLiteral("&Links") || action->text() == QStringLiteral("&Options")))
            action->setVisible(false);
}
