// KyBatchTargetModel: the rows of the target list view, their order and their icons.
#include "KyBatchTargetModel.h"

#include <algorithm>

#include "KyFileName.h"
#include "KyQtText.h"

#include <QMimeDatabase>

namespace {

// getStringAux selectors of the row texts.
constexpr unsigned int TextFilePart = 0x1;
constexpr unsigned int TextProcess = 0x2;
constexpr unsigned int TextResults = 0x8;

// An empty result sorts last in both directions.
const QString EmptyResultsAscending = QStringLiteral("zzzzzz");
const QString EmptyResultsDescending = QStringLiteral("000000");

// Indexed by column number, so the order must follow the Column constants; the values are the
// header's column bits without the ascending bit.
constexpr int32_t ColumnBits[KyBatchTargetModel::ColumnCount] = {0x2, 0x4, 0x8, 0x10, 0x20};
// The sort word of a first click on each column: Target and Flags and Full Target ascending, Proc and
// Results descending.
constexpr int32_t FirstClickWord[KyBatchTargetModel::ColumnCount] = {0x3, 0x4, 0x9, 0x10, 0x21};

const char* const Captions[KyBatchTargetModel::ColumnCount] = {"Target", "Proc", "Flags", "Results", "Full Target"};

// Reduces a comparison to -1, 0 or 1, since QString::compare promises only the sign of its result.
int sign(int value)
{
    return (value > 0) - (value < 0);
}

// The name of the icon that stands for a target's kind of file.
QString iconNameOf(const BatchWizTargetClass& target)
{
    // MatchExtension decides by the name alone, so drawing a row opens no target file; the
    // database object is made once and shared by later calls.
    static const QMimeDatabase mimes;
    if (target.document) return {};
    if (target.flags & BatchWizTargetClass::FlagFolder) return QStringLiteral("folder");
    if (target.flags & BatchWizTargetClass::FlagFile)
        return mimes.mimeTypeForFile(toQ(target.target), QMimeDatabase::MatchExtension).iconName();
    if (target.flags & BatchWizTargetClass::FlagURL) {
        StrStore extension;
        KyStuff::getFilenameExtension2(extension, target.target,
                                       KyStuff::ExtensionStopAtSlash | KyStuff::ExtensionOfURL);
        // Only the extension matters to the lookup, so a made-up name "x" carries it. A URL
        // without an extension counts as a web page.
        const QString name = extension.length > 0 ? QStringLiteral("x.") + toQ(extension) : QStringLiteral("x.html");
        return mimes.mimeTypeForFile(name, QMimeDatabase::MatchExtension).iconName();
    }
    return {};
}

}  // namespace

KyBatchTargetModel::KyBatchTargetModel(QObject* parent) : QAbstractTableModel(parent) {}

KyBatchTargetModel::~KyBatchTargetModel()
{
    // Targets can outlive the model, and their binding records would otherwise point to rows that
    // are freed here. Rows dropped in a bulk change have no target and are skipped.
    for (const auto& row : rows)
        if (row->target && row->target->extra) row->target->extra->item = nullptr;
}

int KyBatchTargetModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows.size());
}

int KyBatchTargetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant KyBatchTargetModel::data(const QModelIndex& index, int role) const
{
    // The full target is made at each request and not kept, unlike the other four texts. During a
    // bulk change a row can be without its target, hence the second check.
    if (!index.isValid() || index.row() >= static_cast<int>(rows.size())) return {};
    const Row& row = *rows[static_cast<size_t>(index.row())];
    if (!row.target) return {};
    if (role == Qt::DisplayRole) {
        if (index.column() < ColumnFullTarget) return row.texts[index.column()];
        StrStore full;
        return toQ(row.target->getFullTarget(full));
    }
    if (role == Qt::DecorationRole && index.column() == ColumnTarget) {
        // The binding record caches the number; the model only asks for it on the first draw.
        const int icon = row.target->extra ? row.target->extra->getImageIndex() : -1;
        if (icon >= 0 && icon < static_cast<int>(icons.size())) return icons[static_cast<size_t>(icon)];
    }
    return {};
}

QVariant KyBatchTargetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return QString::fromLatin1(Captions[section]);
    return {};
}

// Besides a row number out of range, a row dropped during an open bulk change also gives null.
BatchWizTargetClass* KyBatchTargetModel::targetAt(int row) const
{
    if (row < 0 || row >= static_cast<int>(rows.size())) return nullptr;
    return rows[static_cast<size_t>(row)]->target;
}

// Follows the target's binding record to the row and accepts it only if that very row stands at
// its recorded index in this model. This needs item to be null or to point to a living row, so
// code that frees a row has to clear item first, and index has to be renumbered after each move.
int KyBatchTargetModel::rowOf(const BatchWizTargetClass& target) const
{
    if (!target.extra || !target.extra->item) return -1;
    const auto* row = static_cast<const Row*>(target.extra->item);
    const auto at = static_cast<size_t>(row->index);
    return at < rows.size() && rows[at].get() == row ? row->index : -1;
}

void KyBatchTargetModel::fillTexts(Row& row) const
{
    const BatchWizTargetClass& target = *row.target;
    StrStore text;
    // A target that stands for an open document has neither a name nor a process flag of its own.
    row.texts[ColumnTarget] = target.document ? QString() : toQ(target.getStringAux(text, TextFilePart));
    row.texts[ColumnProc] = target.document ? QString() : toQ(target.getStringAux(text, TextProcess));
    row.texts[ColumnFlags] = toQ(target.getFlagsString(text, false));
    row.texts[ColumnResults] = toQ(target.getStringAux(text, TextResults));
}

void KyBatchTargetModel::renumber(size_t from)
{
    for (size_t i = from; i < rows.size(); ++i) rows[i]->index = static_cast<int>(i);
}

void KyBatchTargetModel::addRow(BatchWizTargetClass& target)
{
    // A target has at most one row; a second one would leave the first row unreachable through
    // item.
    if (rowOf(target) >= 0) removeRow(target);
    auto row = std::make_unique<Row>();
    row->target = &target;
    row->index = static_cast<int>(rows.size());
    fillTexts(*row);
    target.getExtra().item = row.get();
    // Within a bulk change the model reset is already open, so the row goes in without an insert
    // signal. In both cases it lands at the end, not at its sorted place.
    if (inBulk()) {
        rows.push_back(std::move(row));
        return;
    }
    beginInsertRows(QModelIndex(), row->index, row->index);
    rows.push_back(std::move(row));
    endInsertRows();
}

void KyBatchTargetModel::removeRow(BatchWizTargetClass& target)
{
    // The row must be looked up before item is cleared, because rowOf goes through item.
    const int at = rowOf(target);
    if (target.extra) target.extra->item = nullptr;
    if (at < 0) return;
    if (inBulk()) {
        // The row is only marked, so the indexes of the others stay right and dropping many rows
        // moves none until compact runs.
        rows[static_cast<size_t>(at)]->target = nullptr;
        bulkDropped = true;
        return;
    }
    beginRemoveRows(QModelIndex(), at, at);
    rows.erase(rows.begin() + at);
    renumber(static_cast<size_t>(at));
    endRemoveRows();
}

// The row keeps its place even if its sort text changed; a later sortRows or endBulk puts it in
// order.
void KyBatchTargetModel::refreshRow(BatchWizTargetClass& target)
{
    const int at = rowOf(target);
    if (at < 0) return;
    fillTexts(*rows[static_cast<size_t>(at)]);
    if (!inBulk()) Q_EMIT dataChanged(index(at, 0), index(at, ColumnCount - 1));
}

void KyBatchTargetModel::clearRows()
{
    if (!inBulk()) beginResetModel();
    for (const auto& row : rows)
        if (row->target && row->target->extra) row->target->extra->item = nullptr;
    rows.clear();
    if (!inBulk()) endResetModel();
}

void KyBatchTargetModel::compact()
{
    // Erases all marked rows in one pass. The indexes of the remaining rows are stale until
    // renumber runs.
    if (!bulkDropped) return;
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const auto& row) { return row->target == nullptr; }),
               rows.end());
    bulkDropped = false;
}

void KyBatchTargetModel::beginBulk()
{
    // Only the outermost call opens the reset. From here until endBulk the views must not rely on
    // the rows.
    if (bulkDepth++ == 0) beginResetModel();
}

void KyBatchTargetModel::endBulk(int32_t sortWord)
{
    // An endBulk without its beginBulk is ignored. The order below matters: compact comes first
    // because compareRows calls a row without a target equal to any other, which is no usable sort
    // order, and renumber comes last because sorting moves the rows.
    if (bulkDepth == 0 || --bulkDepth > 0) return;
    compact();
    sortInPlace(sortWord);
    renumber(0);
    endResetModel();
}

void KyBatchTargetModel::sortRows(int32_t sortWord)
{
    if (inBulk()) return;  // endBulk sorts
    // Emitted before the persistent indexes are read, since views may create theirs in answer to
    // this signal.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<const Row*> rowsBefore;
    rowsBefore.reserve(static_cast<size_t>(before.size()));
    // Remembers each index's row object, which keeps its address while the vector is sorted. If a
    // selected row moves from 7 to 2, its object then says index 2 and the persistent index is
    // changed to match.
    for (const QModelIndex& index : before) rowsBefore.push_back(rows[static_cast<size_t>(index.row())].get());
    sortInPlace(sortWord);
    renumber(0);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after.push_back(index(rowsBefore[static_cast<size_t>(i)]->index, before[i].column()));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void KyBatchTargetModel::sortInPlace(int32_t sortWord)
{
    const auto before = [sortWord](const auto& a, const auto& b) { return compareRows(*a, *b, sortWord) < 0; };
    // Rows mostly come in order already (a list is read in the target order, which the default word
    // shows): one pass finds that out.
    if (std::is_sorted(rows.begin(), rows.end(), before)) return;
    // A stable sort leaves rows that compare equal in the order they had, so sorting by Flags
    // after Target keeps equal flags in target order.
    std::stable_sort(rows.begin(), rows.end(), before);
}

int KyBatchTargetModel::compareRows(const Row& a, const Row& b, int32_t sortWord)
{
    const bool ascending = sortWord & SortAscending;
    // Swapping the operands reverses the whole comparison, the kind rank of targets included, so
    // the cases below are written for ascending order only.
    const Row& x = ascending ? a : b;
    const Row& y = ascending ? b : a;
    if (!x.target || !y.target) return 0;
    // The column bits are tested from Target on and the first one set decides. Target compares the
    // kind first and the name only within one kind.
    if (sortWord & SortTarget) {
        const int rank = BatchWizTargetClass::kindRank(x.target->flags) - BatchWizTargetClass::kindRank(y.target->flags);
        if (rank != 0) return rank;
        return sign(x.texts[ColumnTarget].compare(y.texts[ColumnTarget], Qt::CaseSensitive));
    }
    if (sortWord & SortProc) return sign(x.texts[ColumnProc].compare(y.texts[ColumnProc], Qt::CaseSensitive));
    if (sortWord & SortFlags) return sign(x.texts[ColumnFlags].compare(y.texts[ColumnFlags], Qt::CaseSensitive));
    if (sortWord & SortResults) {
        const QString& empty = ascending ? EmptyResultsAscending : EmptyResultsDescending;
        const QString& left = x.texts[ColumnResults].isEmpty() ? empty : x.texts[ColumnResults];
        const QString& right = y.texts[ColumnResults].isEmpty() ? empty : y.texts[ColumnResults];
        return sign(left.compare(right, Qt::CaseInsensitive));
    }
    if (sortWord & SortFullTarget) return BatchWizTargetClass::sortFunctionAux(x.target, y.target, 0);
    return 0;
}

int32_t KyBatchTargetModel::columnBit(int column)
{
    return column >= 0 && column < ColumnCount ? ColumnBits[column] : 0;
}

int32_t KyBatchTargetModel::sortWordAfterClick(int32_t sortWord, int column)
{
    const int32_t bit = columnBit(column);
    if (!bit) return sortWord;
    // A click on the sorted column flips only the ascending bit: 0x3 becomes 0x2. A click on
    // another column takes that column's first word: from 0x3, column 3 gives 0x10 and a further
    // click 0x11. A column out of range leaves the word as it is.
    if (sortWord & bit) return sortWord ^ SortAscending;
    return FirstClickWord[column];
}

int KyBatchTargetModel::iconIndex(const BatchWizTargetClass& target)
{
    const QString name = iconNameOf(target);
    if (name.isEmpty()) return -1;
    // Targets of one kind share an icon, so the theme is asked once per name. The vector only
    // grows, which keeps numbers handed out earlier valid.
    if (const auto found = iconByName.constFind(name); found != iconByName.constEnd()) return found.value();
    QIcon icon = QIcon::fromTheme(name);
    // A theme without this icon gets the plain text icon instead, stored under the requested name
    // so that the search is not repeated.
    if (icon.isNull()) icon = QIcon::fromTheme(name == QStringLiteral("folder") ? name : QStringLiteral("text-x-generic"));
    const int at = static_cast<int>(icons.size());
    icons.push_back(icon);
    iconByName.insert(name, at);
    return at;
}
