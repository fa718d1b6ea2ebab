// The handlers that the window's items name and no feature binds yet, each with the feature folder
// that will own it. Their items stay disabled. A feature that binds one removes its line here (a
// test fails while a bound handler is listed, and for an unbound one that is not).
#include "KyMenuTables.h"

namespace {

const KyCommandToCome handlers[] = {
    {u"ViewWebBrowserClick", "browser"},
    {u"ViewOtherWBControlsClick", "browser"},
    {u"WBBackBtnClick", "browser"},
    {u"WBForwardBtnClick", "browser"},
    {u"WBStopButtonClick", "browser"},
    {u"WBRefreshBtnClick", "browser"},
    {u"ViewWBSourceBtnClick", "browser"},
    {u"WBOptionsPopup", "browser"},
    {u"WBOptionsBrowseClick", "browser"},
    {u"WBOptionsPreviewClick", "browser"},
    {u"WBOptionsAutoRefreshClick", "browser"},
    {u"WBOptionsAutoValidateClick", "browser"},
    {u"WBOptionsPathMappingSubmenuPopup", "browser"},
    {u"WBOptionsQuickDockSubmenuPopup", "browser"},
    {u"WBOptionsHideWhenInactiveClick", "browser"},
    {u"WBOptionsSilentModeClick", "browser"},
    {u"WBOptionsUndockedStatusBarClick", "browser"},
    {u"WBOptionsStatusBarClick", "browser"},
    {u"WBOptionsFindClick", "browser"},
    {u"WBOptionsPrintClick", "browser"},
    {u"WBOptionsClearHistoryClick", "browser"},
    {u"WBHelpBtnClick", "browser"},
    {u"WBOptionsQuickHelpClick", "browser"},
    {u"WBOptionsPathMappingEnableClick", "browser"},
    {u"WBOptionsPathMappingInternalLinksClick", "browser"},
    {u"WBOptionsPathMappingNavUrlClick", "browser"},
    {u"WBOptionsPathMappingOptionsClick", "browser"},
    {u"WBOptionsQuickDockBottomClick", "browser"},
    {u"WBOptionsQuickDockLeftClick", "browser"},
    {u"WBOptionsQuickDockRightClick", "browser"},
    {u"WBOptionsQuickDockTabClick", "browser"},
    {u"WBOptionsQuickDockUndockClick", "browser"},
    {u"ResultsPopupOptionsJumpToFirstClick", "results"},
    {u"ResultsWindowSelectBtnClick", "results"},
    {u"ResultsWindowMsgSingleClickBtnClick", "results"},
    {u"ResultsPopupOptionsUseLargerFontClick", "results"},
    {u"ResultsPopupOptionsMsgWindowShowsAllClick", "results"},
    {u"HideResultsWindowClick", "results"},
    {u"ResultsTabsPopupPopup", "results"},
};

}  // namespace

std::span<const KyCommandToCome> KyCommandsToCome()
{
    return handlers;
}
