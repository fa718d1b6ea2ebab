// The message lists' model: rows of message pointers, their texts read when shown, and their sort.
#include "KyMessageListModel.h"

#include <QAbstractItemView>

#include <algorithm>
#include <numeric>

#include "KyResultsViews.h"
#include "msginfoclass.h"

namespace {

// Feeds a Qt table view from a vector of message pointers, with each row number an index into that
// vector. data() looks the message up on every call, so a text that changed is seen at the next
// read. setMessages and clear replace the vector inside a model reset, sortRows reorders it inside
// a layout change, and linesChanged leaves it alone and only announces one column. The enumerators
// are the section numbers of the view, so their order is the column order, and ColumnCount has to
// stay last.
enum Column { ColumnType, ColumnLine, ColumnText, ColumnCount };

QString textOf(const KyMessageText& text)
{
    return QString::fromUtf16(text.c_str(), static_cast<qsizetype>(text.getLength()));
}

}  // namespace

KyMessageListModel::KyMessageListModel(const QIcon* images, QObject* parent)
    : QAbstractTableModel(parent), images(images)
{
}

KyMessageListModel* KyMessageListModel::of(const QAbstractItemView* view)
{
    // A view that shows this model through a proxy gives null too, as its model() is then the
    // proxy.
    return view ? dynamic_cast<KyMessageListModel*>(view->model()) : nullptr;
}

int KyMessageListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells have no rows below them.
    return parent.isValid() ? 0 : static_cast<int>(rows.size());
}

int KyMessageListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant KyMessageListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= rows.size()) return QVariant();
    const msginfoclass* m = rows[static_cast<size_t>(index.row())];
    const int column = index.column();
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (column) {
        case ColumnType: return textOf(m->typeName);
        case ColumnLine: return QString::fromStdU16String(m->lineText());
        case ColumnText: return textOf(m->text);
        default: return QVariant();
        }
    }
    // The roles below describe the whole row and are answered in column 0 alone.
    if (column != ColumnType) return QVariant();
    if (role == KyResultsViews::RoleData) return QVariant::fromValue(static_cast<void*>(const_cast<msginfoclass*>(m)));
    if (role == KyResultsViews::RoleImage) return m->imageIndex;
    // An index outside 0 to 4 gets no picture, while RoleImage above still reports it: -1 is
    // handed out as -1.
    if (role == Qt::DecorationRole && images && m->imageIndex >= 0 && m->imageIndex < 5) return images[m->imageIndex];
    return QVariant();
}

QVariant KyMessageListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
    switch (section) {
    case ColumnType: return QStringLiteral("Type");
    case ColumnLine: return QStringLiteral("Line");
    case ColumnText: return QStringLiteral("Message");
    default: return QVariant();
    }
}

Qt::ItemFlags KyMessageListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

void KyMessageListModel::setMessages(std::vector<const msginfoclass*> messages)
{
    beginResetModel();
    rows = std::move(messages);
    endResetModel();
}

void KyMessageListModel::clear()
{
    // An empty list causes no reset, so the view is left undisturbed.
    if (rows.empty()) return;
    beginResetModel();
    rows = {};
    endResetModel();
}

void KyMessageListModel::linesChanged()
{
    // Without rows the last index would be row -1, which is invalid.
    if (rows.empty()) return;
    Q_EMIT dataChanged(index(0, ColumnLine), index(static_cast<int>(rows.size()) - 1, ColumnLine), {Qt::DisplayRole});
}

const msginfoclass* KyMessageListModel::message(int row) const
{
    return row >= 0 && static_cast<size_t>(row) < rows.size() ? rows[static_cast<size_t>(row)] : nullptr;
}

void KyMessageListModel::sortRows(const std::function<bool(size_t a, size_t b)>& before)
{
    if (rows.size() < 2) return;
    std::vector<size_t> order(rows.size());
    // order[i] is the old row that moves to row i. The rows stay untouched during the sort, so
    // before may look messages up by the numbers it is given.
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), before);
    // This must come before the rows change, and the persistent indexes are read after it, since a
    // view may create some in answer to it.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<const msginfoclass*> sorted(rows.size());
    std::vector<int> newRow(rows.size());
    for (size_t i = 0; i < order.size(); ++i) {
        sorted[i] = rows[order[i]];
        // newRow is the inverse of order: if A B C becomes C A B, order is 2 0 1 and newRow is 1 2
        // 0.
        newRow[order[i]] = static_cast<int>(i);
    }
    rows.swap(sorted);
    // The view's selection and current row are persistent indexes: they move with their rows.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& at : from)
        to.append(index(newRow[static_cast<size_t>(at.row())], at.column()));
    changePersistentIndexList(from, to);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
