// KyBatchTargetModel: the rows of the Batch Wizard's target list view, one per target of the
// window's list, in the view's order (which the sort word chooses; the target array keeps the
// target order of its own). A row keeps the texts of its first four columns, made when the row is
// made or refreshed, so that sorting and scrolling many thousand rows reads no target; the icon is
// looked up once per target, when the row is first drawn.
//
// A target's binding record (batchwiztargetextraclass::item) points to its row. Between
// beginBulk and endBulk rows are added and dropped without signals; endBulk sorts once and resets
// the view. User-interface thread.
#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>

#include <memory>
#include <vector>

#include "BatchWizTargetClass.h"

class KyBatchTargetModel : public QAbstractTableModel {
public:
    static constexpr int ColumnCount = 5;
    static constexpr int ColumnTarget = 0;
    static constexpr int ColumnProc = 1;
    static constexpr int ColumnFlags = 2;
    static constexpr int ColumnResults = 3;
    static constexpr int ColumnFullTarget = 4;
    // Bits of the sort word (BatchWizClass::sortflags): one column bit and the ascending bit.
    static constexpr int32_t SortAscending = 0x1;
    static constexpr int32_t SortTarget = 0x2;
    static constexpr int32_t SortProc = 0x4;
    static constexpr int32_t SortFlags = 0x8;
    static constexpr int32_t SortResults = 0x10;
    static constexpr int32_t SortFullTarget = 0x20;
    static constexpr int32_t SortColumnBits = 0x3e;

    struct Row {
        BatchWizTargetClass* target = nullptr;  // null: dropped during a bulk change
        QString texts[4];                       // Target, Proc, Flags, Results
        int index = 0;                          // the row's place in the view
    };

    explicit KyBatchTargetModel(QObject* parent);
    ~KyBatchTargetModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The target of a row (null outside the rows).
    BatchWizTargetClass* targetAt(int row) const;
    // The row of a target, -1 when it has none in this model.
    int rowOf(const BatchWizTargetClass& target) const;

    // Makes the target's row (an existing one is dropped first), at the end.
    void addRow(BatchWizTargetClass& target);
    void removeRow(BatchWizTargetClass& target);
    // Makes the row's texts again (refresh of one column or of all, the same cost).
    void refreshRow(BatchWizTargetClass& target);
    // Drops every row and unbinds its target.
    void clearRows();
    // Nests; the outermost endBulk compacts, sorts by sortWord and resets the view.
    void beginBulk();
    void endBulk(int32_t sortWord);
    bool inBulk() const { return bulkDepth > 0; }

    // Sorts the rows by the sort word; the selection follows its rows.
    void sortRows(int32_t sortWord);
    // The row order of the view: negative, 0 or positive.
    static int compareRows(const Row& a, const Row& b, int32_t sortWord);
    // The word after a click on column (first-click direction, or the direction reversed).
    static int32_t sortWordAfterClick(int32_t sortWord, int column);
    static int32_t columnBit(int column);

    // The icon number of a target (an index into the model's icons), -1 when none.
    int iconIndex(const BatchWizTargetClass& target);

private:
    void fillTexts(Row& row) const;
    void renumber(size_t from);
    void compact();
    void sortInPlace(int32_t sortWord);

    std::vector<std::unique_ptr<Row>> rows;
    std::vector<QIcon> icons;
    QHash<QString, int> iconByName;
    int bulkDepth = 0;
    bool bulkDropped = false;
};
