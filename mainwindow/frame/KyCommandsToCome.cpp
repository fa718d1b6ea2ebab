// The handlers that the window's items name and no feature binds yet, each with the feature folder
// that will own it. Their items stay disabled. A feature that binds one removes its line here (a
// test fails while a bound handler is listed, and for an unbound one that is not).
#include "KyMenuTables.h"

namespace {

const KyCommandToCome handlers[] = {
    {u"ViewMenusDynamicHelpClick", "browser"},
    {u"ToolsHelpClick", "help"},
    {u"HelpContentsClick", "help"},
    {u"HelpOnlineClick", "help"},
    {u"LinksQXEHomeClick", "help"},
    {u"HelpStartupTipsClick", "help"},
    {u"CopyProgramInfoToClipboardClick", "help"},
    {u"HelpAboutQXEClick", "help"},
    {u"LinksRecommendedResourcesClick", "help"},
    {u"LinksSupportForumClick", "help"},
    {u"LinksSupportClick", "help"},
    {u"LinksWhatsNewClick", "help"},
    {u"LinksPlayBtnClick", "links"},
    {u"LinksStopBtnClick", "links"},
    {u"LinksNetworkOptionsBtnClick", "links"},
    {u"LinksHelpBtnClick", "links"},
    {u"EditorPopupHelpClick", "help"},
    {u"ResultsListClearClick", "results"},
    {u"ResultsPopupDisableMessageUsingIDClick", "results"},
    {u"ResultsPopupDisableMessageUsingExactMatchClick", "results"},
    {u"ResultsPopupFlagOptionsClick", "results"},
    {u"ResultsPopupMessageIDOptionsClick", "results"},
    {u"ResultsPopupQuickHelpClick", "results"},
    {u"ResultsPopupChangeToErrorClick", "results"},
    {u"ResultsPopupOptionsJumpToFirstClick", "results"},
    {u"ResultsWindowSelectBtnClick", "results"},
    {u"ResultsWindowMsgSingleClickBtnClick", "results"},
    {u"ResultsPopupOptionsUseLargerFontClick", "results"},
    {u"ResultsPopupOptionsMsgWindowShowsAllClick", "results"},
    {u"HideResultsWindowClick", "results"},
    {u"ResultsListRefreshClick", "results"},
    {u"ResultsPopupExportLinksAllClick", "links"},
    {u"ResultsPopupExportLinksBadClick", "links"},
    {u"ResultsPopupExportLinksCSVAllClick", "links"},
    {u"ResultsPopupShowOnlyBadLinksClick", "links"},
    {u"ResultsPopupResetLinkCacheClick", "links"},
    {u"LinksColumnsOrderClick", "links"},
    {u"LinksColumnsLinkClick", "links"},
    {u"LinksColumnsAbsoluteURLClick", "links"},
    {u"LinksColumnsTypeClick", "links"},
    {u"LinksColumnsBytesClick", "links"},
    {u"LinksColumnsContentTypeClick", "links"},
    {u"LinksColumnsCommentClick", "links"},
    {u"LinksColumnsAllClick", "links"},
    {u"LinksColumnsDefaultClick", "links"},
    {u"ResultsPopupCopyToClipboardInCSVClick", "results"},
    {u"ResultsPopupCopyToClipboardClick", "results"},
    {u"ResultsPopupCopyToClipboardInXMLClick", "results"},
    {u"ResultsPopupCopySelectedToClipboardInTextClick", "results"},
    {u"ResultsPopupSaveToFileAsCSVClick", "results"},
    {u"ResultsPopupSaveToFileAsTextClick", "results"},
    {u"ResultsPopupSaveToFileAsXMLClick", "results"},
    {u"ResultsTabsPopupPopup", "results"},
    {u"ResultsPopupMenuPopup", "results"},
    {u"DynamicHelpClick", "browser"},
    {u"AskQuestionClick", "help"},
};

}  // namespace

std::span<const KyCommandToCome> KyCommandsToCome()
{
    return handlers;
}
