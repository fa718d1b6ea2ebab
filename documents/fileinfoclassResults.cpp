// The document record's side of the results window: the refresh dispatcher, the message lists,
// the Line list, the message trees, structure, response, sheet captions, the open-documents list,
// line styles and the first-error jump.
#include "fileinfoclass.h"

#include <QHeaderView>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "FileStore.h"
#include "KyCharRef.h"
#include "KyEdit.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyMainWindowStatus.h"
#include "KyMainWindowTabs.h"
#include "KyMessageListModel.h"
#include "KyMessageNavigation.h"
#include "KyResultsViews.h"
#include "KyWide.h"
#include "QXEBinding.h"
#include "WindowControl.h"
#include "fileinfoextraclass.h"
#include "interfaceclass.h"
#include "parserclass.h"
#include "prgclass.h"
#include "prgconfigclass.h"

namespace {

using Sheet = KyResultsViews::Sheet;

// A null pointer gives an empty QString, so callers can pass engine strings straight through
// without a test of their own.
QString resultsText(const char16_t* text) { return QString::fromUtf16(text ? text : u""); }
QString resultsText(const StrStore& text) { return QString::fromUtf16(text.c_str()); }
QString resultsText(const KyMessageText& text)
{
    // The stored length is passed along, so the text is not scanned for its terminator and a null
    // character inside it would not cut it short.
    return QString::fromUtf16(text.c_str(), static_cast<qsizetype>(text.getLength()));
}

void* tagOf(const QObject* view) { return KyResultsViews::viewTag(view); }
void setTag(QObject* view, void* record) { KyResultsViews::setViewTag(view, record); }

// A missing prg counts as shutting down too, so updateResults leaves before it touches any window.
bool shuttingDown() { return !prg || prg->runtime.exiting; }

// Without a configuration record the result is 0, which makes each option tested against it read
// as switched off.
uint32_t flags40() { return prg && prg->configRecord ? prg->configRecord->flags40 : 0; }

// Builds a row that belongs to no list yet; the caller has to add it to one. RoleData holds the
// bare message pointer, not a copy, so the row must be cleared before its message is destroyed.
// The const_cast is there because the variant stores a plain void*.
QTreeWidgetItem* messageRow(const msginfoclass* m, const QString& third)
{
    auto* item = new QTreeWidgetItem(QStringList{resultsText(m->typeName), QString::fromStdU16String(m->lineText()), third});
    item->setData(0, KyResultsViews::RoleData, QVariant::fromValue(static_cast<void*>(const_cast<msginfoclass*>(m))));
    item->setData(0, KyResultsViews::RoleImage, m->imageIndex);
    return item;
}

// A row of the tag counts: the name, then used, start tags, end tags and the percent of end tags
// (start tags 0: "-"), written out only when the view or a sort asks.
class TagCountRow : public QTreeWidgetItem {
public:
    // Passing the list to the base constructor appends the row at once. The name is the one text
    // stored; the counts stay as numbers until data() is asked for them.
    TagCountRow(QTreeWidget* list, const QString& name, uint64_t used, uint64_t start, uint64_t end)
        : QTreeWidgetItem(list), used(used), start(start), end(end)
    {
        setText(0, name);
    }

    QVariant data(int column, int role) const override
    {
        // Anything stored in the item wins, which covers the name in column 0.
        // QTreeWidgetItem::text() also comes through here, so sortTagCount can compare the count
        // columns although no text was ever set for them.
        QVariant set = QTreeWidgetItem::data(column, role);
        if (set.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return set;
        switch (column) {
        case 1: return QString::number(used);
        case 2: return QString::number(start);
        case 3: return QString::number(end);
        case 4: {
            if (start == 0) return QStringLiteral("-");
            // With 3 start tags and 2 end tags this gives 66.67. More end tags than start tags
            // give a value above 100. The zero test above keeps the division defined, and
            // sortTagCount relies on its "-" text.
            const float percent = static_cast<float>(end) / static_cast<float>(start) * 100.0f;
            return QString::asprintf("%.2f", static_cast<double>(percent));
        }
        default: return set;
        }
    }

private:
    uint64_t used;
    uint64_t start;
    uint64_t end;
};

// The index is stored under RoleImage whatever its value, while an icon is set just for 0 to 4. A
// row with another index, or one made while there are no results views, therefore has no icon but
// still reports its index.
void setRowImage(QTreeWidgetItem* item, int imageIndex)
{
    item->setData(0, KyResultsViews::RoleImage, imageIndex);
    if (KyResultsViews* views = KyGetResultsViews(); views && imageIndex >= 0 && imageIndex < 5)
        item->setIcon(0, views->images[imageIndex]);
}

// One bracket around a list's changes, ended exactly once.
class UpdateBracket {
public:
    // Painting is off for the life of the object, and the destructor turns it back on at each
    // early return as well. Qt keeps this as a flag and not as a count, so a second bracket nested
    // on the same widget would switch painting on again when the inner one ends.
    explicit UpdateBracket(QWidget* view) : widget(view)
    {
        if (widget) widget->setUpdatesEnabled(false);
    }
    ~UpdateBracket()
    {
        if (widget) widget->setUpdatesEnabled(true);
    }
    UpdateBracket(const UpdateBracket&) = delete;
    UpdateBracket& operator=(const UpdateBracket&) = delete;

private:
    QWidget* widget;
};

// The first of four counters above 0 (0 .. 3), or 4.
int firstNonZero(const fileinfoclass& record, int first)
{
    // The offset is used directly as a sheet image, so the order of the four counters is also
    // their rank: counts of 0, 3, 5, 0 give image 1, whatever the later counts are.
    for (int i = 0; i < 4; ++i)
        if (record.messageCounter(first + i) > 0) return i;
    return msginfoclass::ImageNone;
}

std::u16string capped(const char16_t* format, long long value, long long cap)
{
    // The limit is applied before the cast to int, so a count too large for an int cannot wrap. A
    // value of 250 with a cap of 99 is written as 99.
    return KyWide::format(format, static_cast<int>(std::min(value, cap)));
}

}  // namespace

// ---- line styles ----

int fileinfoclass::getLineStyle(int64_t line) const
{
    // Lines are counted from 0 here, one less than msginfoclass::line. No editor document gives 0,
    // which reads the same as a line without a style.
    return editDoc ? editDoc->lineMarkerData(KyEditDocument::MarkerSetLineStyles, line) : 0;
}

void fileinfoclass::setLineStyle(int64_t line, int style)
{
    if (!editDoc) return;
    // setMarker replaces the line's marker (numbered by its line).
    editDoc->setMarker(KyEditDocument::MarkerSetLineStyles, static_cast<int>(line), line, style);
}

// Gives each line the style of its strongest message: 1 for an error, 2 for a warning, 3 for a
// plain message. A type whose option is off is passed over and leaves the line open to the weaker
// types.
void fileinfoclass::updateLineHighlighting()
{
    if (!editDoc) return;
    const uint32_t options = flags40();
    // If the messages are not saved, highlighting is off or there are no counters, the markers are
    // all removed, so styles from an earlier run do not stay behind.
    if (!messages.isSaved() || !(options & prgconfigclass::Flags40LineHighlighting) || !messages.options
        || !messages.options->count) {
        editDoc->clearMarkers(KyEditDocument::MarkerSetLineStyles);
    } else {
        // The lines that keep their style keep their marker; the others are marked anew.
        editDoc->retireLineStyles();
        // The styles set in the loop have to fall between this call and endLineStyles, so an early
        // return must not be put between the two.
        editDoc->beginLineStyles();
        // This counter and the size of the message array are separate values; the loop below stops
        // at whichever is smaller.
        const int64_t count = messages.options->values[CounterMessages];
        const int64_t lines = editDoc->lineCount();
        // Every style was taken off above, so the styles set here are the lines' current ones: kept
        // here, they need no asking of the control.
        std::vector<uint8_t> styles(static_cast<size_t>(std::max<int64_t>(lines, 0)), 0);
        // Writes the local copy together with the marker. Without the copy, a later message on the
        // same line would not see the style just set and could replace a stronger one.
        auto set = [&](int64_t index, int style) {
            styles[static_cast<size_t>(index)] = static_cast<uint8_t>(style);
            setLineStyle(index, style);
        };
        for (int64_t i = 0; i < count && static_cast<size_t>(i) < messages.size(); ++i) {
            const msginfoclass* m = messages.at(static_cast<size_t>(i));
            // Message lines start at 1, and this test is what keeps the index into styles in
            // range: in a document of 10 lines, 1 to 10 pass and become 0 to 9. A message without
            // a line, or past the end of the text, marks nothing.
            if (!m || m->line < 1 || m->line > lines) continue;
            const int64_t index = m->line - 1;
            const int current = styles[static_cast<size_t>(index)];
            // A stronger style may replace a weaker one but not the reverse. With all three
            // options on, a line that gets a message, a warning and then an error goes 3, 2, 1; in
            // the opposite order it stays at 1.
            if (m->type == msginfoclass::TypeError && (options & prgconfigclass::Flags40ErrorLinesMaroon)
                && current != 1)
                set(index, 1);
            else if (m->type == msginfoclass::TypeWarning && current != 1 && current != 2
                     && (options & prgconfigclass::Flags40WarningLinesYellow))
                set(index, 2);
            else if (m->type == msginfoclass::TypeMessage && (options & prgconfigclass::Flags40MessageLinesBlue)
                     && current != 1 && current != 2)
                set(index, 3);
        }
        editDoc->endLineStyles();
    }
}

// ---- the dispatcher ----

void fileinfoclass::updateResults(uint32_t flags)
{
    // Refreshes what is on screen and leaves hidden sheets for the time they are shown. The update
    // methods in this document return 0 when filled, 1 when there are no results, 2 when the view
    // already shows this record, and a negative value on failure. A negative value skips the
    // remaining views and the status bar, but the captions and the selected message are still
    // handled.
    if (shuttingDown()) return;
    KyResultsViews* views = KyGetResultsViews();
    if (!views) return;
    const Sheet active = views->activeSheet();
    // The short way for the Line sheet alone: it returns before the links, captions and other
    // views are touched. On any other sheet the call does nothing.
    if (flags & 0x80) {
        if (active == KyResultsViews::LineSheet) updateLineResults(flags);
        return;
    }
    // Notes which status bar part belongs to the active sheet: 8 for the links, 0x10 for the
    // general text. It is acted on near the end, after the views have been filled without a
    // failure.
    uint32_t s = 0;
    if (flags & 0x10) {
        if (active == KyResultsViews::LinksSheet)
            s = 8;
        else if (active == KyResultsViews::MainSheet || active == KyResultsViews::ErrorsSheet
                 || active == KyResultsViews::WarningsSheet || active == KyResultsViews::LineSheet
                 || active == KyResultsViews::GroupedSheet || active == KyResultsViews::StylesSheet
                 || active == KyResultsViews::AccessibilitySheet || active == KyResultsViews::ResponseSheet)
            s = 0x10;
    }
    // The message array and the links are refreshed before the views below are filled, since those
    // read from them. Moving this block down would fill the sheets from the earlier state.
    update2(Update2Links | Update2KeepLinks);
    update_msginfoarray();
    loadLinkArrayIntoValidator(links, nullptr);
    updateLinkArray(links, (flags & ResultsRecountLinks) ? LinkArrayReadAndCount | LinkArrayForce
                                                         : LinkArrayReadAndCount);

    int rc = 0;
    // The structure panel can be visible beside any sheet, so it is refreshed whichever sheet is
    // active. updateStructureResults itself leaves out the tag counts when their sheet is not
    // showing.
    const bool structurePanel = views->structurePanel && views->structurePanel->isVisible();
    if (structurePanel || active == KyResultsViews::StructureSheet) rc = updateStructureResults(flags);
    // Flag 8 asks for the links list even while another sheet is in front.
    if (rc >= 0 && views->linksList && (active == KyResultsViews::LinksSheet || (flags & 8)))
        rc = updateLinksResults(flags);
    if (rc >= 0) {
        // Three sheets share one fill method: 0x100 narrows it to errors and 0x200 to warnings,
        // while neither bit means the main list.
        if (active == KyResultsViews::MainSheet)
            rc = updateMessageResults(views->resultsList, flags);
        else if (active == KyResultsViews::ErrorsSheet)
            rc = updateMessageResults(views->errorsList, flags | 0x100);
        else if (active == KyResultsViews::WarningsSheet)
            rc = updateMessageResults(views->warningsList, flags | 0x200);
    }
    if (rc >= 0 && active == KyResultsViews::LineSheet) rc = updateLineResults(flags);
    if (rc >= 0 && active == KyResultsViews::GroupedSheet) rc = updateTreeViewNewResults(0, flags);
    if (rc >= 0 && active == KyResultsViews::AccessibilitySheet) rc = updateTreeViewNewResults(1, flags);
    if (rc >= 0 && active == KyResultsViews::StylesSheet) rc = updateTreeViewNewResults(2, flags);
    if (rc >= 0 && active == KyResultsViews::ResponseSheet) rc = updateProgressResults(flags);
    if (rc >= 0 && (s & 8)) updateStatusBar_Links();
    if (rc >= 0 && (s & 0x10))
        if (KyMainWindowStatus* window = KyGetMainWindowStatus()) window->updateStatusBarText();
    // Runs even when a view failed, because the captions show the counts of several sheets and not
    // just the active one.
    updateResults_WindowTabCaptions();
    KyMessageNavigation* navigation = KyGetMessageNavigation();
    // Sheets without an entry here, such as Line, Links and Response, leave f at 0, and then no
    // message is looked up.
    if ((flags & 0x10) && navigation) {
        using Nav = KyMessageNavigation;
        // The selected message of the sheet's view, quietly.
        constexpr unsigned int selected = Nav::MessageOfView | Nav::MessageQuietly;
        unsigned int f = 0;
        if (active == KyResultsViews::GroupedSheet)
            f = selected | Nav::MessageOfGroupedTree;
        else if (active == KyResultsViews::StylesSheet)
            f = selected | Nav::MessageOfStylesTree;
        else if (active == KyResultsViews::AccessibilitySheet)
            f = selected | Nav::MessageOfAccessTree;
        else if (active == KyResultsViews::MainSheet || active == KyResultsViews::ErrorsSheet
                 || active == KyResultsViews::WarningsSheet)
            f = selected | Nav::MessageOfActiveSheet;
        if (f) navigation->updateForSelectedMessage(nullptr, f);
    }
}

// Shows either the view or the one shared panel that stands in for it when there are no results.
// The panel is moved from parent to parent as needed, so at any moment it covers at most one
// sheet.
void fileinfoclass::updateMessagePanel(QWidget* view)
{
    KyResultsViews* views = KyGetResultsViews();
    if (!views || !view) return;
    QWidget* panel = views->messagesPanel;
    if (results >= 0) {
        // The panel may be standing in for a view on another sheet; it is hidden just when it
        // shares this view's parent.
        if (panel && panel->parentWidget() == view->parentWidget()) panel->hide();
        view->show();
        if (views->structureSplitter && view == views->structureSplitter) {
            // The split position is a percentage of the width, 40 if there is no interface record:
            // a width of 1000 gives 400 and 600. The second size is the remainder, so rounding
            // loses no pixel, and a splitter with no width yet counts as 1.
            const int whole = std::max(1, views->structureSplitter->width());
            const int first = whole * (prg && prg->interfaceRecord ? prg->interfaceRecord->structureSplitPosition : 40) / 100;
            views->structureSplitter->setSizes({first, whole - first});
            view->raise();
        }
        return;
    }
    view->hide();
    if (panel) {
        // Qt hides a widget when its parent changes, so show() must come after this. The geometry
        // is also taken from the new parent and would be wrong if it were set earlier.
        panel->setParent(view->parentWidget());
        panel->setProperty("text", resultsText(volatileclass::getString2(1)));
        if (panel->parentWidget()) panel->setGeometry(panel->parentWidget()->rect());
        panel->raise();
        panel->show();
    }
    // Without results there is no message to describe, so the text of the last one is taken away.
    setMessageWindowText(u"", 0);
}

// ---- message lists ----

void fileinfoclass::showMovedMessageLines()
{
    // For edits that shift lines without changing the messages. Just the views tagged with this
    // record are touched; the others belong to another document or are already due for a refill.
    KyResultsViews* views = KyGetResultsViews();
    if (!views || !editDoc) return;
    // The message lists read a row's line when they paint it: they keep their rows and selection.
    for (QTreeView* list : {views->resultsList, views->errorsList, views->warningsList})
        if (list && tagOf(list) == this)
            if (KyMessageListModel* model = KyMessageListModel::of(list)) model->linesChanged();
    // Taking over the new line count here keeps updateMessageResults from seeing a difference and
    // rebuilding lists that were just brought up to date, which would lose their selection.
    resultsLineCount = editDoc->lineCount();
    if (views->messageEdit && tagOf(views->messageEdit) == this && currentMessage) setMessageWindowText(currentMessage);
    // The Line list holds its rows' texts: it is made again (the trees show no lines).
    if (views->lineList && tagOf(views->lineList) == this) {
        // The tag is dropped even when the Line sheet is hidden, so the next refresh of that sheet
        // cannot answer that it is up to date. The rebuild itself happens now just for the sheet
        // in front.
        setTag(views->lineList, nullptr);
        if (views->activeSheet() == KyResultsViews::LineSheet) updateLineResults(ResultsForce);
    }
}

// Fills one of the three message lists. The view's tag names the record it shows, and a match ends
// the call with 2 before any work is done. Flag 2 forces a refill, and flag 1 takes changed lines
// over from the bookmarks first.
int fileinfoclass::updateMessageResults(QTreeView* view, uint32_t flags)
{
    KyMessageListModel* model = KyMessageListModel::of(view);
    if (!model || !editDoc) return -1;
    const int64_t lines = editDoc->lineCount();
    // A changed number of lines means the line numbers may have moved, so the list is treated as
    // stale even without the force flag.
    if ((flags & 2) || lines != resultsLineCount) setTag(view, nullptr);
    if (tagOf(view) == this) return 2;
    resultsLineCount = lines;
    if (flags & 1) updateMessagesFromBookmarks();
    UpdateBracket bracket(view);
    model->clear();
    // The tag stays null until the rows are in. The return for missing results therefore leaves
    // the list marked as unfilled, and a later call tries again instead of returning 2.
    setTag(view, nullptr);
    updateMessagePanel(view);
    if (results < 0) return 1;
    update_msginfoarray();
    std::vector<const msginfoclass*> rows;
    rows.reserve(messages.size());
    bool wideLine = false;
    for (size_t i = 0; i < messages.size(); ++i) {
        const msginfoclass* m = messages.at(i);
        if (!m) continue;
        // The error flag is tested first and wins if both are given. With neither, the message's
        // own inMainList decides and its type plays no part.
        const bool wanted = (flags & 0x100) ? m->type == msginfoclass::TypeError
                                            : (flags & 0x200) ? m->type == msginfoclass::TypeWarning : m->inMainList != 0;
        if (!wanted) continue;
        rows.push_back(m);
        // A line number of 10000 or more takes at least five digits; one such row is enough to
        // have column 1 fitted to its contents at the end.
        if (m->line > 9999) wideLine = true;
    }
    model->setMessages(std::move(rows));
    setTag(view, this);
    if (messageSort & 0x4) SortMessages(view, -1, 0);
    if (wideLine) view->resizeColumnToContents(1);
    return 0;
}

// Lists the messages of the line the caret is on. What is shown depends on the record and the line
// together, so lineResultsLine is compared along with the tag: moving the caret within one line
// costs nothing, while another line means a refill.
int fileinfoclass::updateLineResults(uint32_t flags)
{
    KyResultsViews* views = KyGetResultsViews();
    QTreeWidget* view = views ? views->lineList : nullptr;
    if (!view || !editDoc) return -1;
    if (flags & 2) setTag(view, nullptr);
    KyEditView* active = activeView && activeView->editDocument() == editDoc ? activeView : nullptr;
    const int64_t line = active ? KyEdit::getPLine(active) + 1 : 1;
    if (tagOf(view) == this && line == lineResultsLine) return 2;
    updateMessagesFromBookmarks();
    UpdateBracket bracket(view);
    view->clear();
    updateMessagePanel(view);
    if (results < 0) return 1;
    update_msginfoarray();
    bool any = false;
    for (size_t i = 0; i < messages.size(); ++i) {
        const msginfoclass* m = messages.at(i);
        if (!m || m->line != line) continue;
        StrStore text;
        m->getMessageExportText(text, false);
        QTreeWidgetItem* row = messageRow(m, resultsText(text));
        setRowImage(row, m->imageIndex);
        view->addTopLevelItem(row);
        // The first message found for the line also goes to the message window, and any, which is
        // set right after, keeps later ones from replacing it.
        if (!any) setMessageWindowText(m);
        any = true;
    }
    if (!any) {
        auto* row = new QTreeWidgetItem();
        row->setText(0, QStringLiteral("Message"));
        row->setText(1, QString::number(line));
        row->setText(2, QStringLiteral("No messages for this line."));
        setRowImage(row, msginfoclass::ImageMessage);
        view->addTopLevelItem(row);
        setMessageWindowText(u"No messages for this line.", 0);
    }
    setTag(view, this);
    lineResultsLine = static_cast<int32_t>(line);
    if (messageSort & 0x4) SortMessages(view, -1, 0);
    return 0;
}

// ---- message trees ----

void fileinfoclass::updateTreeViewNewResults_GetColoredSquare(StrStore& out, int imageIndex)
{
    // Makes the small markup put before a row's text: an image reference at 96 dpi, a coloured
    // square character at other resolutions. No status window is treated as 96 dpi. The string
    // ends in a space, so callers append their text directly.
    out.setString(u"");
    const KyMainWindowStatus* window = KyGetMainWindowStatus();
    const bool normalDpi = !window || window->currentDPI() == 96;
    if (normalDpi) {
        out.setString((u"<img src=\"idx:" + KyWide::decimal(imageIndex) + u"\"> ").c_str());
        return;
    }
    static const char16_t* const colors[5] = {u"#e60000", u"#ffff00", u"#0000ff", u"#00e600", u"#c0c0c0"};
    // An index without a colour leaves the empty string set at the top, so the row simply has no
    // square.
    if (imageIndex < 0 || imageIndex > 4) return;
    out.setString((std::u16string(u"<font color=\"") + colors[imageIndex] + u"\">\u25A0</font> ").c_str());
}

// Fills one of three trees in two passes: first a node for each category that belongs to the tree,
// then the messages below their nodes. The value of which is 0 for grouped, 1 for accessibility
// and 2 for styles, and it picks the tree, the category flag and the slot in options.
int fileinfoclass::updateTreeViewNewResults(int which, uint32_t flags)
{
    if (which < 0 || which > 2) return -7;
    KyResultsViews* views = KyGetResultsViews();
    QTreeWidget* tree = !views ? nullptr : which == 0 ? views->groupedTree : which == 1 ? views->accessibilityTree : views->styleTree;
    if (!tree || !editDoc) return -1;
    static const int catFlags[3] = {msginfoclass::CatGrouped, msginfoclass::CatAccessibility, msginfoclass::CatStyle};
    if (flags & 2) setTag(tree, nullptr);
    if (tagOf(tree) == this) return 2;
    if (flags & 1) updateMessagesFromBookmarks();
    UpdateBracket bracket(tree);
    tree->clear();
    setTag(tree, nullptr);
    updateMessagePanel(tree);
    if (results < 0) return 1;
    WindowControl guard(1, nullptr);
    guard.setCursor(WindowControl::Hourglass);
    update_msginfoarray();
    // Category entry index -> its node.
    std::vector<QTreeWidgetItem*> nodes(categories.size(), nullptr);
    for (size_t c = 0; c < categories.size(); ++c) {
        KyMessageCategory& entry = categories[c];
        // The four options have two uses: the last holds the flags of the trees a category belongs
        // to, the first three hold the worst image found for each tree. The range check on which
        // keeps the writes below away from the flags.
        if (!(entry.options[3] & catFlags[which])) continue;
        entry.options[which] = -1;
        nodes[c] = new QTreeWidgetItem(tree, QStringList(resultsText(entry.boldName)));
    }
    StrStore square;
    for (size_t i = 0; i < messages.size(); ++i) {
        const msginfoclass* m = messages.at(i);
        if (!m || !m->category.getLength()) continue;
        const bool style = m->flags & msginfoclass::FlagStyle;
        const bool access = m->flags & msginfoclass::FlagAccessibility;
        // A message with both flags appears in the accessibility tree and in the style tree; the
        // grouped tree takes those with neither.
        const bool passes = which == 0 ? (!style && !access) : which == 1 ? access : style;
        if (!passes) continue;
        // A binary search, so categories must be sorted by name in the order of KyWide::icmp.
        // Another order would make messages disappear from the tree without an error.
        const auto at = std::lower_bound(
            categories.begin(), categories.end(), m->category.c_str(),
            [](const KyMessageCategory& c, const char16_t* name) { return KyWide::icmp(c.name.c_str(), name) < 0; });
        // lower_bound gives the first name that is not smaller, which may be a different category,
        // so equality has to be tested as well.
        if (at == categories.end() || KyWide::icmp(at->name.c_str(), m->category.c_str()) != 0) continue;
        QTreeWidgetItem* node = nodes[static_cast<size_t>(at - categories.begin())];
        if (!node) continue;
        StrStore escaped;
        // The row text is markup because of the square in front, so characters such as < in the
        // message are escaped; otherwise they would be read as tags. The square is joined
        // afterwards and keeps its own markup.
        KyStuff::replaceHTMLSpecialCharsEx(escaped, StrStore(m->text.c_str()), nullptr, KyStuff::EscapeNoQuotes);
        updateTreeViewNewResults_GetColoredSquare(square, m->imageIndex);
        auto* child = new QTreeWidgetItem(node, QStringList(resultsText(square) + resultsText(escaped)));
        child->setData(0, KyResultsViews::RoleData, QVariant::fromValue(static_cast<void*>(const_cast<msginfoclass*>(m))));
        child->setData(0, KyResultsViews::RoleImage, m->imageIndex);
        // A lower image index is more serious. Children with images 2, 0 and 1 take the node from
        // -1 to 2 and then to 0, where it stays. The reference points into the category entry, so
        // the result outlives this call.
        int& worst = at->options[which];
        if (m->imageIndex >= 0 && (worst < 0 || m->imageIndex < worst)) {
            worst = m->imageIndex;
            updateTreeViewNewResults_GetColoredSquare(square, worst);
            node->setText(0, resultsText(square) + resultsText(at->boldName));
            node->setData(0, KyResultsViews::RoleImage, worst);
        }
    }
    // This counts category nodes, not messages: a category left without children still prevents
    // the placeholder.
    if (tree->topLevelItemCount() == 0) {
        updateTreeViewNewResults_GetColoredSquare(square, msginfoclass::ImageNone);
        new QTreeWidgetItem(tree, QStringList(resultsText(square) + QStringLiteral("<b>No messages here</b>")));
    }
    setTag(tree, this);
    tree->clearSelection();
    tree->expandAll();
    tree->scrollToTop();
    return 0;
}

// ---- structure and response ----

int fileinfoclass::updateStructureResults(uint32_t flags)
{
    // Serves two views: the structure editors, which are updated at each refill, and the tag count
    // list, which is filled just when its own sheet is active.
    KyResultsViews* views = KyGetResultsViews();
    QTreeWidget* list = views ? views->tagCountList : nullptr;
    if (!list) return -1;
    if (flags & 2) setTag(list, nullptr);
    if (tagOf(list) == this) return 2;
    UpdateBracket bracket(list);
    list->clear();
    setTag(list, nullptr);
    // This must come before shown is chosen, since it can change resultDoc.
    loadEditFromResult(results, LoadStructure | LoadKeepText);
    KyEditDocument* shown = resultDoc && results >= 0 ? resultDoc : views->masterDocument;
    for (KyEditView* view : {views->structureEdit, views->structureEdit2}) {
        if (!view) continue;
        view->showDocument(shown);
        // The result document is shown unwrapped, so its lines stay as they are; the master
        // document that stands in for it wraps at words.
        view->setWrapMode(shown == resultDoc ? QsciScintilla::WrapNone : QsciScintilla::WrapWord);
    }
    if (views->structureSplitter) updateMessagePanel(views->structureSplitter);
    if (results < 0 || !QXEIsBound()) return 1;
    // The tag counts cost the engine a pass over the document and a row per element: they are made
    // when their sheet shows (its activation refreshes the results), not for the structure panel.
    if (views->activeSheet() != KyResultsViews::StructureSheet) return 0;
    WindowControl guard(1, nullptr);
    guard.setCursor(WindowControl::Hourglass);
    // The engine is told to count before the number of entries is read; the loop depends on that
    // order.
    QXESetInteger(results, QXEResultIntCountTags, 1);
    const int64_t n = QXEGetIntegerEZ(results, QXEResultIntTagEntries);
    for (int64_t i = 0; i < n; ++i) {
        const char16_t* name = QXEGetString2W(results, QXETagName, i);
        // An entry without a name is left out, so the list may hold fewer rows than the engine
        // reported.
        if (!name) continue;
        const QString tag = resultsText(name);
        const uint64_t start = static_cast<uint64_t>(QXEGetInteger2EZ(results, QXETagStarts, i));
        const uint64_t end = static_cast<uint64_t>(QXEGetInteger2EZ(results, QXETagEnds, i));
        const uint64_t used = static_cast<uint64_t>(QXEGetInteger2EZ(results, QXETagUses, i));
        new TagCountRow(list, tag, used, start, end);
    }
    // Set after the rows are in. The earlier return for a hidden sheet leaves the tag null, so
    // showing the sheet later fills the list instead of stopping at the test near the top.
    setTag(list, this);
    sortTagCount(-1, 0);
    return 0;
}

// With flag 1 the call is a click on a column header and changes the order; without it the current
// order is applied again, as after a refill.
void fileinfoclass::sortTagCount(int column, uint32_t flags)
{
    KyResultsViews* views = KyGetResultsViews();
    QTreeWidget* list = views ? views->tagCountList : nullptr;
    if (!list || (column < 0 && (flags & 1))) return;
    // tagCountSort keeps one bit for the column and bit 0 for ascending. A click on a new number
    // column starts with the largest first, and the name column starts ascending. Clicking column
    // 1 gives 0x20, and clicking it again gives 0x21.
    if (column >= 0 && (flags & 1)) {
        static const uint32_t keys[5] = {0x2, 0x20, 0x4, 0x8, 0x10};
        if (column > 4) return;
        const uint32_t key = keys[column];
        if (tagCountSort & key)
            tagCountSort ^= 1;
        else
            tagCountSort = column == 0 ? (key | 1) : key;
    }
    const uint32_t state = tagCountSort;
    // Reads the numbers back from the row texts, which TagCountRow writes on request. A percent of
    // "-" becomes -1 and so ranks below a real 0.00.
    auto value = [state](const QTreeWidgetItem* item) -> double {
        if (state & 0x20) return item->text(1).toDouble();
        if (state & 0x4) return item->text(2).toDouble();
        if (state & 0x8) return item->text(3).toDouble();
        const QString p = item->text(4);
        // Rounded to whole hundredths: "12.35" read back may lie a hair below 1235, and a truncated
        // difference would then tie it with "12.34".
        return p == QStringLiteral("-") ? -1.0 : static_cast<double>(std::llround(p.toDouble() * 100));
    };
    auto compare = [&](const QTreeWidgetItem* a, const QTreeWidgetItem* b) -> long long {
        long long d = 0;
        if (state & 0x2)
            d = a->text(0).compare(b->text(0), Qt::CaseSensitive);
        else if (state & (0x20 | 0x4 | 0x8 | 0x10))
            d = static_cast<long long>(value(a) - value(b));
        else
            return 0;
        // Descending order negates the difference, so equal rows still compare as 0 and the stable
        // sort keeps their order in both directions.
        return (state & 1) ? d : -d;
    };
    // takeChildren detaches the rows and hands them over; until addTopLevelItems runs, nothing but
    // this list holds them, so a return in between would leak them and leave the view empty.
    QList<QTreeWidgetItem*> rows = list->invisibleRootItem()->takeChildren();
    std::stable_sort(rows.begin(), rows.end(), [&](const QTreeWidgetItem* a, const QTreeWidgetItem* b) { return compare(a, b) < 0; });
    list->addTopLevelItems(rows);
}

// Besides choosing the text in updateProgressResults, this decides whether the Response tab is
// visible at all.
bool fileinfoclass::hasProgressLog() const
{
    return webOrigin && !webOrigin->progressLog.empty();
}

// The tag test means a log that grows after the first fill is not shown until a call with flag 2
// clears the tag.
int fileinfoclass::updateProgressResults(uint32_t flags)
{
    KyResultsViews* views = KyGetResultsViews();
    KyEditView* view = views ? views->progressEdit : nullptr;
    if (!view) return -1;
    if (flags & 2) setTag(view, nullptr);
    if (tagOf(view) == this) return 2;
    // The exchange of the fetch that brought the document from the web.
    FileStore lines;
    if (hasProgressLog()) {
        for (const std::u16string& line : webOrigin->progressLog) lines.addLine_Raw(StrStore(line.c_str()));
    } else {
        lines.addLine_Raw(StrStore(u"No progress to show."));
    }
    KyEdit::set(view, lines, 0);
    setTag(view, this);
    return 0;
}

// ---- captions ----

void fileinfoclass::updateResults_WindowTabCaptions()
{
    KyResultsViews* views = KyGetResultsViews();
    if (!views) return;
    views->setSheetImage(KyResultsViews::LineSheet, -1);
    update_msginfoarray();
    struct Caption {
        Sheet sheet;
        const char16_t* name;
        int counter;
    };
    // The sum for the main list is followed by those for grouped, style and accessibility
    // messages, in that order. jumpToFirstErrorOrWarning_Prepare uses the same offsets, so the
    // order of the counters must not change in one place alone.
    static const Caption captions[] = {
        {KyResultsViews::MainSheet, u"Main", CounterMainSum},
        {KyResultsViews::ErrorsSheet, u"Errors", CounterErrors},
        {KyResultsViews::WarningsSheet, u"Warnings", CounterWarnings},
        {KyResultsViews::GroupedSheet, u"Grouped", CounterMainSum + 1},
        {KyResultsViews::StylesSheet, u"CSS", CounterMainSum + 2},
        {KyResultsViews::AccessibilitySheet, u"Access", CounterMainSum + 3},
    };
    // Without results, or with too few counters, the captions read like "Errors ()" and get the
    // neutral image; with three errors the caption is "Errors (3)". Empty brackets thus mean not
    // checked, while a 0 means checked with nothing found.
    const bool counted = results >= 0 && messages.options && messages.options->count >= CounterCount;
    for (const Caption& c : captions) {
        std::u16string text = std::u16string(c.name) + u" (";
        if (counted) text += KyWide::decimal(messageCounter(c.counter));
        text += u")";
        views->setSheetCaption(c.sheet, text.c_str());
        if (!counted) views->setSheetImage(c.sheet, msginfoclass::ImageNone);
    }
    if (counted) {
        // These two sheets hold one type of message each, so a single count settles the image. The
        // four sheets below mix types and take the image of the first counter above 0.
        views->setSheetImage(KyResultsViews::ErrorsSheet, messageCounter(CounterErrors) > 0 ? 0 : 4);
        views->setSheetImage(KyResultsViews::WarningsSheet, messageCounter(CounterWarnings) > 0 ? 1 : 4);
        views->setSheetImage(KyResultsViews::MainSheet, firstNonZero(*this, CounterMainFirst));
        views->setSheetImage(KyResultsViews::GroupedSheet, firstNonZero(*this, CounterGroupedFirst));
        views->setSheetImage(KyResultsViews::StylesSheet, firstNonZero(*this, CounterStyleFirst));
        views->setSheetImage(KyResultsViews::AccessibilitySheet, firstNonZero(*this, CounterAccessFirst));
    }
    updateResults_LinksSheetImageIndex(0);
    const int response = views->tabIndex(KyResultsViews::ResponseSheet);
    // The page control lays itself out again at every setTabVisible, changed or not.
    const bool progress = hasProgressLog();
    if (response >= 0 && views->pageControl->isTabVisible(response) != progress)
        views->pageControl->setTabVisible(response, progress);
}

// ---- open documents ----

StrStore& fileinfoclass::getOpenDocs_Results(StrStore& out)
{
    // A replaceCount below 0 means there is no find or replace count, and the column shows the
    // validation result. From 0 on, the count takes its place until reset_ResultsAux sets it back.
    // The same out is returned so the call can be used inside an expression.
    out.setString(u"");
    if (replaceCount < 0) {
        if (results >= 0 && QXEIsBound()) {
            const int64_t errors = QXEGetIntegerEZ(results, QXEResultIntErrors);
            // A negative error count leaves the text empty, and openedRowsBefore treats such a row
            // specially.
            if (errors >= 0) {
                const int64_t warnings = QXEGetIntegerEZ(results, QXEResultIntWarnings);
                // 3 errors and 120 warnings give "03e,99w". The leading zeros matter for sorting:
                // the list compares these texts as strings, and "03e" has to come before "12e".
                out.setString((capped(u"%02de", errors, 99) + capped(u",%02dw", warnings, 99)).c_str());
            }
        }
    } else if (state & FIS_COUNT_IS_FINDS) {
        out.setString(capped(u"%02d finds", replaceCount, 99).c_str());
    } else {
        out.setString(capped(u"%03d repl.", replaceCount, 999).c_str());
    }
    return out;
}

void fileinfoclass::setNumFinds_Done()
{
    state |= FIS_COUNT_IS_FINDS;
    // Raises -1 to 0, so a search without hits shows "00 finds" rather than the validation result.
    if (replaceCount < 0) replaceCount = 0;
    updateOpenDocuments(this, OpenRowsRefresh);
}

// Returns each record to showing its validation result. The rows of the list are not redrawn here,
// so the caller has to refresh them.
void fileinfoclass::reset_ResultsAux(PointerArrayManagerT<fileinfoclass>* list)
{
    if (!list) return;
    for (size_t i = 0; i < list->size(); ++i)
        if (fileinfoclass* record = list->at(i)) record->replaceCount = -1;
}

StrStore fileinfoclass::getTypeName() const
{
    // The two line-based JSON kinds are named before the parser table is consulted. Plain JSON
    // gets its fixed name just when the table has no parser for it, and a parser's description
    // takes precedence.
    const int k = getFileType();
    if (k == KindJSONLines) return StrStore(u"JSON Lines");
    if (k == KindNDJSON) return StrStore(u"NDJSON");
    if (parserclass* parser = parserclass::getParserClassPointer(parserclass::table(), 2, k, nullptr))
        return StrStore(parser->description.c_str());
    return StrStore(k == KindJSON ? u"JSON" : u"Unknown");
}

namespace {

// The Open Documents list's sort state (bit 0 ascending; 0x2 name, 0x4 type, 0x8 path, 0x10
// results).
int32_t openedRowsSortState()
{
    // The fallback 3 is the name bit plus the ascending bit.
    return prg && prg->interfaceRecord ? prg->interfaceRecord->openedFilesSortBy : 3;
}

// Whether row a goes before row b in that order.
std::function<bool(const QTreeWidgetItem*, const QTreeWidgetItem*)> openedRowsBefore(int32_t s)
{
    // The state is captured by value, so the returned function stays valid after this call and
    // does not notice later changes to the stored order.
    return [s](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        const bool ascending = s & 1;
        // Descending order swaps the operands instead of negating the result. Negation would say
        // true for two equal rows, which std::stable_sort does not allow, and the insertion in
        // updateOpenedFiles_Add would no longer place a row after its equals.
        if (!ascending) std::swap(a, b);
        if (s & 0x2) return a->text(0).compare(b->text(0), Qt::CaseSensitive) < 0;
        if (s & 0x4) return a->text(2).compare(b->text(2), Qt::CaseSensitive) < 0;
        if (s & 0x8) return a->text(3).compare(b->text(3), Qt::CaseSensitive) < 0;
        if (s & 0x10) {
            const QString empty = ascending ? QStringLiteral("zzzzzz") : QStringLiteral("000000");
            const QString x = a->text(1).isEmpty() ? empty : a->text(1);
            const QString y = b->text(1).isEmpty() ? empty : b->text(1);
            return x.compare(y, Qt::CaseInsensitive) < 0;
        }
        // With no column bit set all rows count as equal, so a stable sort leaves them where they
        // are.
        return false;
    };
}

// Writes all columns of a row: name, results, type, path. openedRowsBefore and sortOpenedFiles
// depend on this column order. RoleData holds the bare record pointer by which rows are found
// again, so the row has to be removed or given a new pointer before the record is destroyed.
void fillOpenedRow(QTreeWidgetItem* row, fileinfoclass* record)
{
    StrStore text;
    row->setData(0, KyResultsViews::RoleData, QVariant::fromValue(static_cast<void*>(record)));
    // The same buffer serves several calls; this works because each text is turned into a QString
    // before the next call overwrites it.
    row->setText(0, resultsText(record->getFilename(text, fileinfoclass::NameTabCaption)));
    row->setText(1, resultsText(record->getOpenDocs_Results(text)));
    row->setText(2, resultsText(record->getTypeName()));
    row->setText(3, resultsText(record->getFilename(text, fileinfoclass::NamePath | fileinfoclass::NameAddress)));
    record->updateOpenedFilesImageIndex(row);
}

}  // namespace

void fileinfoclass::updateOpenedFilesImageIndex(QTreeWidgetItem* row) const
{
    if (!row) return;
    KyResultsViews* views = KyGetResultsViews();
    const QIcon icon = views ? views->textFileIcon : QIcon();
    row->setIcon(0, icon);
    // Records -1 when there is no icon, which is also the case when the results views do not
    // exist.
    row->setData(0, KyResultsViews::RoleImage, icon.isNull() ? -1 : 0);
}

// Without flag 8 the row goes to the end and the caller must sort later, as updateResource does.
void fileinfoclass::updateOpenedFiles_Add(uint32_t flags)
{
    KyResultsViews* views = KyGetResultsViews();
    QTreeWidget* list = views ? views->openedList : nullptr;
    if (!list) return;
    auto* row = new QTreeWidgetItem();
    fillOpenedRow(row, this);
    if (!(flags & 8)) {
        list->addTopLevelItem(row);
        return;
    }
    // Opening many documents adds rows one by one: a sorted list takes the row where a stable sort
    // would put it (after its equals) instead of being sorted whole each time.
    const auto before = openedRowsBefore(openedRowsSortState());
    const int count = list->topLevelItemCount();
    // The binary search below needs a sorted list, and a row refreshed without sorting may have
    // broken the order. Each neighbouring pair is checked first, and a list out of order gets the
    // row at its end and a full sort.
    bool sorted = true;
    for (int i = 1; sorted && i < count; ++i)
        sorted = !before(list->topLevelItem(i), list->topLevelItem(i - 1));
    if (!sorted) {
        list->addTopLevelItem(row);
        sortOpenedFiles(-1, 0);
        return;
    }
    // Finds the position behind the last equal row. With names a, b, b, c and a new b, the middle
    // is 2, which moves low to 3; the middle is then 3, where b goes before c, so the row is
    // inserted at 3.
    int low = 0, high = count;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (before(row, list->topLevelItem(middle)))
            high = middle;
        else
            low = middle + 1;
    }
    list->insertTopLevelItem(low, row);
}

// The flags combine and run in a fixed order: 1 adds a row, 2 removes the record's rows, 4
// refreshes them. Flag 8 keeps the list sorted while adding or refreshing. The record pointer is
// used for comparison when removing.
void fileinfoclass::updateOpenDocuments(fileinfoclass* record, uint32_t flags)
{
    KyResultsViews* views = KyGetResultsViews();
    QTreeWidget* list = views ? views->openedList : nullptr;
    if (!list || !record) return;
    if (flags & 1) record->updateOpenedFiles_Add(flags);
    if (flags & 2) {
        UpdateBracket bracket(list);
        // Goes backwards because taking a row out shifts those after it, and a forward loop would
        // skip one. takeTopLevelItem hands the row over, so it is deleted here.
        for (int i = list->topLevelItemCount() - 1; i >= 0; --i)
            if (KyResultsViews::rowData(list->topLevelItem(i)) == record) delete list->takeTopLevelItem(i);
    }
    if (flags & 4) {
        // Remembers whether the record had a row at all. If not, one is added in sorted position,
        // unless OpenRowsExistingOnly limits the call to rows already there.
        bool found = false;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = list->topLevelItem(i);
            if (KyResultsViews::rowData(row) != record) continue;
            fillOpenedRow(row, record);
            found = true;
        }
        // A new row is added in its place; a refreshed one may have to move.
        if (!found && !(flags & OpenRowsExistingOnly))
            record->updateOpenedFiles_Add(OpenRowsSort);
        else if (flags & 8)
            sortOpenedFiles(-1, 0);
    }
}

// Hands the rows of one record over to another in place, so their position and selection stay. The
// texts remain those of the old record unless flag 1 asks for a refresh.
void fileinfoclass::updateOpenDocuments(fileinfoclass* oldRecord, fileinfoclass* newRecord, uint32_t flags)
{
    KyResultsViews* views = KyGetResultsViews();
    QTreeWidget* list = views ? views->openedList : nullptr;
    if (!list) return;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list->topLevelItem(i);
        if (KyResultsViews::rowData(row) == oldRecord)
            row->setData(0, KyResultsViews::RoleData, QVariant::fromValue(static_cast<void*>(newRecord)));
    }
    if ((flags & 1) && newRecord) updateOpenDocuments(newRecord, OpenRowsRefresh);
}

// Rebuilds the whole list from the window's records. Without flag 1 nothing happens while the
// panel is hidden, so showing the panel needs a call of its own to catch up.
void fileinfoclass::updateResource(uint32_t flags)
{
    KyResultsViews* views = KyGetResultsViews();
    if (!views || !views->openedList) return;
    if (!(flags & 1) && !(views->openedPanel && views->openedPanel->isVisible())) return;
    KyMainWindowTabs* window = KyGetMainWindowTabs();
    PointerArrayManagerT<fileinfoclass>* list = window ? window->documentRecords() : nullptr;
    UpdateBracket bracket(views->openedList);
    views->openedList->clear();
    try {
        // Rows are added unsorted and the list is sorted once at the end, which avoids a search
        // for each row.
        for (size_t i = 0; list && i < list->size(); ++i)
            if (fileinfoclass* record = list->at(i)) record->updateOpenedFiles_Add(0);
    } catch (const Exception& e) {
        if (KyMainWindowStatus* window = KyGetMainWindowStatus())
            window->setStatusBarText((u"2021061205: " + e.ToString()).c_str(), KyMainWindowStatus::StatusError);
    }
    // Also runs after an exception: the rows added up to that point stay in the list and are
    // sorted.
    sortOpenedFiles(-1, 0);
}

void fileinfoclass::sortOpenedFiles(int column, uint32_t flags)
{
    if (column < 0 && (flags & 1)) return;
    // Stands in when there is no interface record, so the list still sorts by name. A click then
    // has an effect just for this call, while otherwise the reference writes the new order into
    // the record.
    int32_t dummy = 3;
    int32_t& state = prg && prg->interfaceRecord ? prg->interfaceRecord->openedFilesSortBy : dummy;
    if (column >= 0 && (flags & 1)) {
        // Maps the clicked column to its sort bit. The order differs from the bit values because
        // results are in column 1 but use 0x10.
        static const int32_t keys[4] = {0x2, 0x10, 0x4, 0x8};
        // The state for the first click on a column: name, type and path start ascending, results
        // start with the highest. A second click on results turns 0x10 into 0x11.
        static const int32_t first[4] = {3, 0x10, 5, 9};
        if (column > 3) return;
        if (state & keys[column])
            state ^= 1;
        else
            state = first[column];
    }
    KyResultsViews* views = KyGetResultsViews();
    QTreeWidget* list = views ? views->openedList : nullptr;
    if (!list) return;
    QList<QTreeWidgetItem*> rows = list->invisibleRootItem()->takeChildren();
    std::stable_sort(rows.begin(), rows.end(), openedRowsBefore(state));
    list->addTopLevelItems(rows);
}

// Adds a batch of rows and sorts once. Neither duplicates nor null entries are checked for, so the
// records must be valid and must not have a row yet.
void fileinfoclass::addOpenedRows(const std::vector<fileinfoclass*>& records)
{
    KyResultsViews* views = KyGetResultsViews();
    QTreeWidget* list = views ? views->openedList : nullptr;
    if (!list || records.empty()) return;
    // Into the list once: adding rows one by one costs the view a model change each.
    QList<QTreeWidgetItem*> rows = list->invisibleRootItem()->takeChildren();
    rows.reserve(rows.size() + static_cast<qsizetype>(records.size()));
    for (fileinfoclass* record : records) {
        auto* row = new QTreeWidgetItem();
        fillOpenedRow(row, record);
        rows.append(row);
    }
    // New rows were appended behind the existing ones, so the stable sort puts them after their
    // equals, the same place a single sorted insertion would choose.
    std::stable_sort(rows.begin(), rows.end(), openedRowsBefore(openedRowsSortState()));
    list->addTopLevelItems(rows);
}

// Finds the record that owns an editor document by comparing pointers. The result is null when no
// record has it, so callers need to test for that.
fileinfoclass* fileinfoclass::getFileInfoClassPtr(PointerArrayManagerT<fileinfoclass>* list, const KyEditDocument* document)
{
    if (!list || !document) return nullptr;
    for (size_t i = 0; i < list->size(); ++i)
        if (fileinfoclass* record = list->at(i); record && record->editDoc == document) return record;
    return nullptr;
}

// ---- first-error jump ----

void fileinfoclass::jumpToFirstErrorOrWarning_Prepare()
{
    // Brings a sheet with something to show to the front, so the jump that follows finds messages
    // there. An Errors or Warnings sheet that already has entries is kept.
    update_msginfoarray();
    KyResultsViews* views = KyGetResultsViews();
    if (!views || results < 0) return;
    const Sheet active = views->activeSheet();
    if ((active == KyResultsViews::ErrorsSheet && messageCounter(CounterErrors) > 0)
        || (active == KyResultsViews::WarningsSheet && messageCounter(CounterWarnings) > 0))
        return;
    // The first two main counters are those for errors and warnings, so a main list holding just
    // plain messages does not count. The other sheets are then tried in turn by their totals,
    // where any message is enough; if all are empty, the active sheet stays.
    if (messageCounter(CounterMainFirst) + messageCounter(CounterMainFirst + 1) > 0)
        views->setActiveSheet(KyResultsViews::MainSheet);
    else if (messageCounter(CounterMainSum + 1) > 0 && views->tabIndex(KyResultsViews::GroupedSheet) >= 0)
        views->setActiveSheet(KyResultsViews::GroupedSheet);
    else if (messageCounter(CounterMainSum + 2) > 0)
        views->setActiveSheet(KyResultsViews::StylesSheet);
    else if (messageCounter(CounterMainSum + 3) > 0)
        views->setActiveSheet(KyResultsViews::AccessibilitySheet);
}

void fileinfoclass::jumpToFirstErrorOrWarning(QObject* sender, uint32_t flags)
{
    KyMessageNavigation* navigation = KyGetMessageNavigation();
    const KyMainWindowTabs* tabs = KyGetMainWindowTabs();
    KyResultsViews* views = KyGetResultsViews();
    // Cleared before the checks below, so a jump that cannot be made now is dropped and does not
    // stay pending.
    state &= ~FIS_JUMP_PENDING;
    if (!navigation || !views || results < 0) return;
    // The jump moves within the editor, so it is made just when the editors sheet or one of the
    // split tabs is in front. Without a tabs object this check is passed over.
    if (tabs && !tabs->isEditorsSheetActive() && tabs->mainTabIndex() != KyMainWindowTabs::MainTabVerticalSplit
        && tabs->mainTabIndex() != KyMainWindowTabs::MainTabHorizontalSplit)
        return;
    update_msginfoarray();
    const Sheet active = views->activeSheet();
    // Stays 0 when the active sheet offers no target, and then nothing moves. Errors, Warnings and
    // Main are tested against their counters here, while the three trees are handed to the
    // navigation without a count. The caller's flags are passed on in each case.
    unsigned int f = 0;
    if ((active == KyResultsViews::ErrorsSheet && messageCounter(CounterErrors) > 0)
        || (active == KyResultsViews::WarningsSheet && messageCounter(CounterWarnings) > 0))
        f = flags | KyMessageNavigation::NextErrorsAndWarnings;
    else if (active == KyResultsViews::MainSheet && messageCounter(CounterMainFirst) + messageCounter(CounterMainFirst + 1) > 0)
        f = flags | KyMessageNavigation::NextErrorsAndWarnings | KyMessageNavigation::NextMainSheet;
    else if (active == KyResultsViews::GroupedSheet)
        f = flags | KyMessageNavigation::NextErrorsAndWarnings | KyMessageNavigation::NextGroupedSheet;
    else if (active == KyResultsViews::StylesSheet)
        f = flags | KyMessageNavigation::NextErrorsAndWarnings | KyMessageNavigation::NextStylesSheet;
    else if (active == KyResultsViews::AccessibilitySheet)
        f = flags | KyMessageNavigation::NextErrorsAndWarnings | KyMessageNavigation::NextAccessSheet;
    if (f) navigation->ViewNextMessageAux(sender, f);
}
