// fileinfoclass: the Links list of the results window and the link summary of the status bar.
#include "fileinfoclass.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

#include "EditorLinkStore.h"
#include "KyException.h"
#include "KyMainWindowStatus.h"
#include "KyOptionsSettings.h"
#include "KyResultsViews.h"
#include "KyWindowFeatureCommands.h"
#include "KyWindowHelpers.h"
#include "KyWindowTips.h"
#include "KyWide.h"
#include "QXEBinding.h"
#include "StrStore.h"
#include "WindowControl.h"
#include "interfaceclass.h"

// Fills the results window's Links list from one document record's link array and sums up the link
// counters in the status bar. The list widget is shared, and its view tag names the record it
// shows: updateLinksResults clears the tag before it rebuilds the rows and sets it again only at
// the end. Long arrays can be cut down to the problem links, and linkImage turns each row's
// category into its icon. A completed fill ends with updateStatusBar_Links, which reads the
// counters kept in the link array's options.
bool fileinfoclass::linksTipShown = false;

namespace {

// The limit itself is still quiet: 200 links show no hourglass, 201 do.
constexpr size_t HourglassAboveLinks = 200;
constexpr int ClearingNoticeFromRows = 1001;
constexpr int CommentColumn = 7;
// Width before DPI scaling; it is applied only when a shown row has a comment.
constexpr int CommentColumnWidth = 600;

const char16_t* const tipOnlyBad =
    u"Because there are more than 500 links, only the known bad links will be shown. This is to improve performance "
    u"when populating the link list.\n\nTo change this so that all links are shown: 1) go to the Links tab in the "
    u"Results Window, 2) right-click to show the context menu, and 3) uncheck the 'Links->Show Only Bad Links When "
    u">500' option. Note that showing too many links could cause performance issues.";
const char16_t* const tipAll =
    u"There are more than 500 links that will be shown. This could create a slow-down while the list is populated "
    u"with all the links.\n\nTo improve performance and show only the known bad links: 1) go to the Links tab in the "
    u"Results Window, 2) right-click to show the context menu, and 3) check the 'Links->Show Only Bad Links When "
    u">500' option.";

// Without a main window the text is dropped silently.
void status(const std::u16string& text, unsigned int flags)
{
    if (KyMainWindowStatus* window = KyGetMainWindowStatus()) window->setStatusBarText(text.c_str(), flags);
}

// A null text becomes an empty cell, so callers can pass optional strings unchecked.
QString linkViewText(const char16_t* text) { return QString::fromUtf16(text ? text : u""); }

// Updates off while the list changes, and back on whichever way the fill ends.
struct ListUpdate {
    QTreeWidget* list;
    explicit ListUpdate(QTreeWidget* list) : list(list) { list->setUpdatesEnabled(false); }
    ~ListUpdate() { list->setUpdatesEnabled(true); }
};

}  // namespace

// A category outside the three named ones gets the not-checked image, so the result is always a
// usable image number.
int fileinfoclass::linkImage(int category)
{
    switch (category) {
    case EditorLinkStore_Main::CategoryGood: return LinkImageGood;
    case EditorLinkStore_Main::CategoryBad: return LinkImageBad;
    case EditorLinkStore_Main::CategoryWarning: return LinkImageWarning;
    default: return LinkImageNotChecked;
    }
}

// Returns 0 after a fill, 2 when the list already shows this record, 1 when the record has no
// result (the list is left empty), -1 without a list and -3 when the link array can't be built.
int fileinfoclass::updateLinksResults(uint32_t flags)
{
    KyResultsViews* views = KyGetResultsViews();
    QTreeWidget* list = views ? views->linksList : nullptr;
    if (!list) return -1;
    // Dropping the tag makes the test below fail, which forces a refill even for the record
    // already on show.
    if (flags & LinksForce) KyResultsViews::setViewTag(list, nullptr);
    if (KyResultsViews::viewTag(list) == this) return 2;
    if (KyWindowFeatureCommands* window = KyGetWindowFeatureCommands()) window->updateLinkCheckButtons();

    const ListUpdate update(list);
    const int rows = list->topLevelItemCount();
    if (rows >= ClearingNoticeFromRows) {
        WindowControl hourglass(1, nullptr);
        hourglass.setCursor(WindowControl::Hourglass);
        status(u"Clearing " + KyWide::format(u"%d", rows) + u" links in the 'Links' tab... this could take awhile...",
               KyMainWindowStatus::StatusBlue);
        list->clear();
    } else {
        list->clear();
    }
    for (QLabel* label : {views->linkLabel, views->absoluteLabel})
        if (label) label->setText(QStringLiteral("NA"));
    // From here until the fill is complete the list belongs to no record, so an early return or an
    // exception leaves it open to another try on the next call.
    KyResultsViews::setViewTag(list, nullptr);
    updateMessagePanel(list);
    if (results < 0) return 1;

    // Held by pointer because it is needed only for larger arrays yet must last until the method
    // returns.
    std::unique_ptr<WindowControl> hourglass;
    if (numLinks > HourglassAboveLinks) {
        hourglass = std::make_unique<WindowControl>(1, nullptr);
        hourglass->setCursor(WindowControl::Hourglass);
    }
    if (buildLinkArray() < 0) return -3;
    updateLinkArray(links, LinkArrayReadAndCount);

    const interfaceclass* ui = KyOptionsSettings::interfaceRecord();
    // Filtering needs both the user's option and more links than the limit; a short list shows
    // every category.
    const bool onlyBad = ui && (ui->flags4 & interfaceclass::Flags4OnlyBadLinks) && numLinks > LinksOnlyBadAbove;
    // The flag is static, so the tip appears at most once per run, whichever record triggers it.
    if (!linksTipShown && ui && (ui->tipFlags & interfaceclass::TipFlagsLongLinkLists)
        && (onlyBad || numLinks > LinksOnlyBadAbove)) {
        if (KyWindowTips* tips = KyGetWindowTips())
            tips->showTipOnForm(onlyBad ? tipOnlyBad : tipAll, interfaceclass::TipFlagsLongLinkLists);
        linksTipShown = true;
        if (hourglass) hourglass->setCursor(WindowControl::Hourglass);
    }
    if (!onlyBad && numLinks > LinksOnlyBadAbove)
        status(u"Populating " + KyWide::format(u"%llu", static_cast<unsigned long long>(numLinks))
                   + u" links... this could take awhile...",
               KyMainWindowStatus::StatusBlue | KyMainWindowStatus::StatusStripMarkup);

    // Bounded by both counts, since numLinks comes from the result and may differ from the array's
    // size; a null array gives no rows.
    const size_t n = links ? std::min<size_t>(links->size(), numLinks) : 0;
    std::vector<QTreeWidgetItem*> made;
    bool anyComment = false;
    StrStore whole;
    for (size_t i = 0; i < n; ++i) {
        EditorLinkStore_Loc* location = links->at(i);
        if (!location || !location->link) throw Exception(u"fileinfoclass::updateLinksResults(): linkptr is nullptr");
        const EditorLinkStore_Main* link = location->link;
        if (!link->actualLink) continue;
        // Bad links and warnings pass the filter.
        if (onlyBad && (link->category == EditorLinkStore_Main::CategoryNotChecked
                        || link->category == EditorLinkStore_Main::CategoryGood))
            continue;
        // Tested after the filters, so only rows that would be shown count towards the limit, and
        // the notice appears only if at least one more showable link exists.
        if (made.size() >= LinksShownAtMost) {
            status(u"Only showing first 2500 showable links.", KyMainWindowStatus::StatusBlue);
            break;
        }
        link->getComment_Total(whole);
        anyComment = anyComment || whole.length > 0;
        auto* row = new QTreeWidgetItem();
        // Numbered by position in the array, not by row: if only the third and seventh links pass
        // the filter, the rows read 3 and 7.
        row->setText(0, QString::number(static_cast<qulonglong>(i + 1)));
        row->setText(1, linkViewText(link->getActualLink()));
        row->setText(2, linkViewText(link->absoluteLink.c_str()));
        row->setText(3, link->statusString ? linkViewText(link->statusString->c_str()) : QStringLiteral("[error]"));
        row->setText(4, link->linkType ? linkViewText(link->linkType->c_str()) : QStringLiteral("[error]"));
        // A size of zero is shown as a dash.
        row->setText(5, link->numBytes ? QString::number(static_cast<qulonglong>(link->numBytes)) : QStringLiteral("-"));
        row->setText(6, link->contentTypeString ? linkViewText(link->contentTypeString->c_str()) : QString());
        row->setText(CommentColumn, linkViewText(whole.c_str()));
        // The row keeps a bare pointer to the location and doesn't own it, so it must not be
        // followed once the location is gone.
        row->setData(0, KyResultsViews::RoleData, QVariant::fromValue(static_cast<void*>(location)));
        const int image = linkImage(link->category);
        row->setData(0, KyResultsViews::RoleImage, image);
        if (image >= 0 && image < 5) row->setIcon(0, views->images[image]);
        made.push_back(row);
    }
    // Added in one batch; the tree then owns the rows.
    QList<QTreeWidgetItem*> items(made.begin(), made.end());
    list->addTopLevelItems(items);
    // Shown in the list's order from the start: bad links first by default.
    SortLinks(list, linkSort);
    // Width 0 hides the comment column when no shown row has a comment.
    list->setColumnWidth(CommentColumn, anyComment ? KyDPI::scale(list, CommentColumnWidth) : 0);
    KyResultsViews::setViewTag(list, this);
    updateStatusBar_Links();
    return 0;
}

void fileinfoclass::updateStatusBar_Links() const
{
    // The size test protects the indexing below; counters that aren't marked as built leave the
    // status bar as it was.
    if (!links || !links->options || links->options->size() < EditorLinkCounter::Count) return;
    const IntStoreW& c = *links->options;
    if (c[EditorLinkCounter::Built] != 1) return;
    std::u16string text;
    if (QXEIsBound() && QXEGetInteger3EZ(QXEGlobalIntLinkThreads) > 0) text = u"[Still checking links...] ";
    // The noun follows the middle text, so 2 with " bad " gives "2 bad links", while the plain
    // space used for unchecked links gives "1 link" before " not checked".
    const auto count = [](int n, const char16_t* between) {
        return KyWide::format(u"%d", n) + between + StrStore::pluralize(u"link", n).c_str();
    };
    text += count(c[EditorLinkCounter::Bad], u" bad ") + u", " + count(c[EditorLinkCounter::Warning], u" warning ") + u", "
            + count(c[EditorLinkCounter::Good], u" good ") + u", " + count(c[EditorLinkCounter::NotChecked], u" ")
            + u" not checked, ";
    // The total is the array's size, not the sum of the four counters, and it includes links the
    // list filtered out.
    const auto total = static_cast<long long>(links->size());
    text += KyWide::format(u"%llu", static_cast<unsigned long long>(total)) + u" total "
            + StrStore::pluralize(u"link", total).c_str() + u".";
    status(text, KyMainWindowStatus::StatusGreen);
}
