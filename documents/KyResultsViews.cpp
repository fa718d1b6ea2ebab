// The registered results views and the helpers of their tags, rows and sheet tabs.
#include "KyResultsViews.h"

#include <QItemSelectionModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVariant>

#include "KyEdit.h"
#include "KyEditView.h"
#include "KyMessageListModel.h"

namespace {
// Holds the one registered set of views and the shared ways to reach them: sheets by their tab,
// views by the record they are tagged with, rows by their data. The tab methods go through
// tabIndex(), which looks the page up by widget, so tabs may be moved or absent. Tags and row data
// are bare pointers that own nothing, so forgetRecord() has to run while the record's messages
// still exist.
KyResultsViews* registered = nullptr;
constexpr const char* TagProperty = "Tag";
}  // namespace

void KySetResultsViews(KyResultsViews* views) { registered = views; }
KyResultsViews* KyGetResultsViews() { return registered; }

int KyResultsViews::tabIndex(Sheet sheet) const
{
    // SheetCount, which activeSheet() answers for none, is out of range here and gives -1, so
    // passing it on to setActiveSheet() changes nothing.
    if (!pageControl || sheet < 0 || sheet >= SheetCount || !sheets[sheet]) return -1;
    return pageControl->indexOf(sheets[sheet]);
}

KyResultsViews::Sheet KyResultsViews::activeSheet() const
{
    if (!pageControl) return SheetCount;
    QWidget* current = pageControl->currentWidget();
    for (int i = 0; i < SheetCount; ++i)
        if (current && sheets[i] == current) return static_cast<Sheet>(i);
    return SheetCount;
}

void KyResultsViews::setActiveSheet(Sheet sheet)
{
    const int index = tabIndex(sheet);
    if (index >= 0) pageControl->setCurrentIndex(index);
}

void KyResultsViews::setSheetImage(Sheet sheet, int imageIndex)
{
    const int index = tabIndex(sheet);
    if (index < 0) return;
    // A tab that changes lays the tab row and the window out again: each validation sets every tab.
    const QIcon icon = imageIndex >= 0 && imageIndex < 5 ? images[imageIndex] : QIcon();
    const QVariant data = pageControl->tabBar()->tabData(index);
    // Validity is tested because unset tab data would read as 0, the same as the first image. The
    // icon's key is compared too, since images may be filled or replaced while the index stays the
    // same.
    if (data.isValid() && data.toInt() == imageIndex && pageControl->tabIcon(index).cacheKey() == icon.cacheKey())
        return;
    pageControl->tabBar()->setTabData(index, imageIndex);
    pageControl->setTabIcon(index, icon);
}

int KyResultsViews::sheetImage(Sheet sheet) const
{
    const int index = tabIndex(sheet);
    if (index < 0) return -1;
    const QVariant data = pageControl->tabBar()->tabData(index);
    return data.isValid() ? data.toInt() : -1;
}

void KyResultsViews::setSheetCaption(Sheet sheet, const char16_t* caption)
{
    const int index = tabIndex(sheet);
    if (index < 0) return;
    const QString text = QString::fromUtf16(caption);
    if (pageControl->tabText(index) != text) pageControl->setTabText(index, text);
}

void* KyResultsViews::viewTag(const QObject* view)
{
    // A view never tagged has no such property, and the invalid value reads as null.
    return view ? view->property(TagProperty).value<void*>() : nullptr;
}

void KyResultsViews::setViewTag(QObject* view, void* record)
{
    if (view) view->setProperty(TagProperty, QVariant::fromValue(record));
}

void* KyResultsViews::rowData(const QTreeWidgetItem* item)
{
    return item ? item->data(0, RoleData).value<void*>() : nullptr;
}

void* KyResultsViews::rowData(const QModelIndex& index)
{
    return index.isValid() ? index.siblingAtColumn(0).data(RoleData).value<void*>() : nullptr;
}

QModelIndex KyResultsViews::selectedRow(const QAbstractItemView* view)
{
    const QItemSelectionModel* selection = view ? view->selectionModel() : nullptr;
    if (!selection) return QModelIndex();
    // First in the selection model's order, which need not be the topmost row.
    const QModelIndexList selected = selection->selectedIndexes();
    return selected.isEmpty() ? QModelIndex() : selected.first().siblingAtColumn(0);
}

void KyResultsViews::clearView(QAbstractItemView* view)
{
    // Tree widgets own their items and are cleared directly; other views are emptied through their
    // message model, and a view with neither is left as it is.
    if (auto* widget = dynamic_cast<QTreeWidget*>(view))
        widget->clear();
    else if (KyMessageListModel* model = KyMessageListModel::of(view))
        model->clear();
}

// The record must not be null: a null tag is what untagged views report, so all of the untagged
// lists and the Message Window would be emptied.
void KyResultsViews::forgetRecord(void* record)
{
    QAbstractItemView* const lists[] = {resultsList, errorsList, warningsList, lineList,
                                        groupedTree, accessibilityTree, styleTree, tagCountList, linksList};
    for (QAbstractItemView* view : lists) {
        if (!view || viewTag(view) != record) continue;
        clearView(view);
        setViewTag(view, nullptr);
    }
    // These editors keep their text; only the tag goes, so that no pointer to the record stays
    // behind.
    for (KyEditView* view : {structureEdit, structureEdit2, progressEdit})
        if (view && viewTag(view) == record) setViewTag(view, nullptr);
    // The Message Window keeps no message of a record whose messages went.
    if (messageEdit && viewTag(messageEdit) == record) {
        KyEdit::reset(messageEdit);
        setViewTag(messageEdit, nullptr);
    }
    if (pageControl && viewTag(pageControl) == record) setViewTag(pageControl, nullptr);
}
