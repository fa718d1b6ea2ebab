// The handlers that the window's items name and no feature binds yet, each with the feature folder
// that will own it. Their items stay disabled. A feature that binds one removes its line here (a
// test fails while a bound handler is listed, and for an unbound one that is not).
#include "KyMenuTables.h"

namespace {

const KyCommandToCome handlers[] = {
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
