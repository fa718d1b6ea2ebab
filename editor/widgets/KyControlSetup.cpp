// The common set-up of list views, page and tab controls, toolbars, docks and trees, and a shell
// list's saved columns (KyControlHelpers.h, "set-up of controls" and "a shell list's columns").
#include "IntStoreW.h"
#include "KyMainWindowTabs.h"
#include "PointerArrayManagerT.h"
#include "StrStoreEx.h"
#include "interfaceclass.h"
#include "prgclass.h"

#include "KyControlHelpers.h"
#include "KyWindowHelpers.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QTreeView>
#include <QTreeWidget>

#include <cstdlib>

namespace {

// Styles drawn light on dark: their tab text is white.
constexpr int StyleGlow = 3;
constexpr int DefaultTreeItemHeight = 16;
// Only floating panels are held to this minimum. One below it grows to GrownPanel rather than to
// the minimum itself, so 99 becomes 200 while 100 stays 100.
constexpr int SmallestPanel = 100;
constexpr int GrownPanel = 200;
constexpr double DesktopShare = 0.9;
// Column widths outside (5, 1024) at 96 DPI are not taken.
constexpr int NarrowestColumn = 5;
constexpr int WidestColumn = 1024;
// The two placeholders between the sort column and the widths.
constexpr int ColumnPlaceholder = -1;
constexpr size_t FirstWidth = 3;

// Without a program object the answer is 0, so a tab row set up that early gets the ordinary text
// colour.
int styleInUse()
{
    return prg ? prg->styleInUse : 0;
}

// A size equal to the desktop's is kept; only a larger one shrinks, with the fraction dropped:
// 2000 on a desktop of 1920 gives 1728.
int cut(int size, int desktop)
{
    return size > desktop ? static_cast<int>(DesktopShare * desktop) : size;
}

}  // namespace

void KyInitializeListView(QAbstractItemView* list, unsigned int flags)
{
    if (!list) return;
    if (!(flags & ListViewKeepItems)) {
        // The item widgets are tested first because each has its own way of emptying; a table
        // loses its rows but keeps its columns. For other views it is up to the model: one that
        // does not support removeRows keeps its rows.
        if (auto* tree = qobject_cast<QTreeWidget*>(list))
            tree->clear();
        else if (auto* items = qobject_cast<QListWidget*>(list))
            items->clear();
        else if (auto* table = qobject_cast<QTableWidget*>(list))
            table->setRowCount(0);
        else if (QAbstractItemModel* model = list->model())
            model->removeRows(0, model->rowCount());
    }
    list->setAttribute(Qt::WA_Hover, false);
    // The viewport is a separate widget on which the items are drawn, so the attribute has to be
    // cleared there too.
    list->viewport()->setAttribute(Qt::WA_Hover, false);
}

// The limit is inclusive: with a maximum of 10, ten open documents still give rows and the
// eleventh brings back the single row.
bool KyTabsInRows(uint32_t flags5, size_t openDocuments, uint32_t maxDocuments)
{
    return (flags5 & interfaceclass::Flags5MultiLineTabs) && openDocuments <= maxDocuments;
}

void KyInitializeTabControl(QTabBar* tabs, unsigned int flags)
{
    if (!tabs) return;
    if (flags & TabControlFirstSetUp) {
        // Tabs move down as one is removed, so taking index 0 until the count is zero reaches them
        // all.
        while (tabs->count() > 0)
            tabs->removeTab(0);
        tabs->setMovable(true);
        tabs->setShape(QTabBar::RoundedSouth);
        tabs->setFocusPolicy(Qt::NoFocus);
        tabs->setDrawBase(true);
        tabs->setExpanding(false);
        tabs->setDocumentMode(true);
        tabs->setAttribute(Qt::WA_AlwaysShowToolTips, true);
        // Lets a first set-up pass the test below and get its colours and row mode in the same
        // call.
        flags |= TabControlColours;
    }
    if (!(flags & TabControlColours)) return;
    QPalette colours = tabs->palette();
    colours.setColor(QPalette::Window, KyGetSystemColor(QPalette::Light));
    colours.setColor(QPalette::WindowText,
                     styleInUse() == StyleGlow ? QColor(Qt::white) : KyGetSystemColor(QPalette::WindowText));
    tabs->setPalette(colours);
    // The choice holds only for the document count at this moment, so a later change in that count
    // shows only after another call with TabControlColours. Without a main window record the count
    // is taken as 0.
    bool rows = false;
    if (prg && prg->interfaceRecord) {
        const KyMainWindowTabs* window = KyGetMainWindowTabs();
        const PointerArrayManagerT<fileinfoclass>* documents = window ? window->documentRecords() : nullptr;
        const size_t open = documents ? documents->size() : 0;
        rows = KyTabsInRows(prg->interfaceRecord->flags5, open, prg->interfaceRecord->maxDocsWithMultilineTabs);
    }
    // The two settings belong together: without scroll buttons the texts must be allowed to
    // shorten for the tabs to fit, and with them the texts stay whole.
    tabs->setUsesScrollButtons(!rows);
    tabs->setElideMode(rows ? Qt::ElideRight : Qt::ElideNone);
}

QRect KyPanelOnDesktop(const QRect& panel, bool floating, const QRect& desktop)
{
    QRect result = panel;
    int height = cut(panel.height(), desktop.height());
    int width = cut(panel.width(), desktop.width());
    if (floating) {
        if (height < SmallestPanel) height = GrownPanel;
        if (width < SmallestPanel) width = GrownPanel;
    }
    result.setSize(QSize(width, height));
    // Moving keeps the size worked out above, whereas setLeft or setTop would change it. Only the
    // left and top edges are checked.
    if (result.left() < desktop.left()) result.moveLeft(desktop.left());
    if (result.top() < desktop.top()) result.moveTop(desktop.top());
    return result;
}

// ---- a shell list's columns ----

void KyShellListSaveSettings(const QTreeView* list, StrStoreEx& text)
{
    if (!list) return;
    const QHeaderView* header = list->header();
    IntStoreW values;
    int sort = 0;
    if (header->isSortIndicatorShown() && header->sortIndicatorSection() >= 0) {
        // Counting from 1 leaves 0 free for "none" and lets the sign carry the order: section 2
        // descending is stored as -3.
        sort = header->sortIndicatorSection() + 1;
        if (header->sortIndicatorOrder() == Qt::DescendingOrder) sort = -sort;
    }
    values.push_back(sort);
    values.push_back(ColumnPlaceholder);
    values.push_back(ColumnPlaceholder);
    for (int column = 0; column < header->count(); ++column)
        values.push_back(header->sectionSize(column));
    text.setString(values);
}

void KyShellListLoadSettings(QTreeView* list, const StrStoreEx& text)
{
    if (!list) return;
    IntStoreW values;
    // Unreadable text is treated as holding no values, so the size test below returns before the
    // list is touched.
    if (text.setIntStoreFromString(values) < 0) values.count = 0;
    QHeaderView* header = list->header();
    const int columns = header->count();
    if (values.size() <= 4 || columns <= 3) return;
    const int sort = values[0];
    // The range check keeps abs(sort) - 1 a valid section. A stored 0 leaves the present sort
    // indicator as it is.
    if (sort != 0 && sort >= -columns && sort <= columns) {
        header->setSortIndicatorShown(true);
        header->setSortIndicator(std::abs(sort) - 1, sort < 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
    const int narrowest = KyDPI::scale(list, NarrowestColumn);
    const int widest = KyDPI::scale(list, WidestColumn);
    // Index 3 holds the width of column 0. Surplus widths end the loop, while a width out of range
    // only leaves its own column unchanged.
    for (size_t i = FirstWidth; i < values.size(); ++i) {
        const int column = static_cast<int>(i - FirstWidth);
        if (column >= columns) break;
        if (values[i] > narrowest && values[i] < widest) header->resizeSection(column, values[i]);
    }
}
