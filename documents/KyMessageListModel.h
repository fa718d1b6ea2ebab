// KyMessageListModel: the rows of the Main, Errors and Warnings lists, one message pointer each.
//
// A result has thousands of messages: a row is only its message (not owned), whose texts the view
// reads when it paints. The columns are "Type" (the type name, with the type's image), "Line" (the
// line, empty for none) and "Message" (the text); column 0 answers KyResultsViews::RoleData (the
// message as void*) and RoleImage (its image index). The messages belong to their document record,
// which empties the lists showing them (KyResultsViews::forgetRecord) before they go. Rows are
// read-only. User-interface thread only.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>

#include <cstddef>
#include <functional>
#include <vector>

class QAbstractItemView;
class msginfoclass;

class KyMessageListModel : public QAbstractTableModel {
public:
    // images: the five images of the types (error, warning, message, comment, none), which outlive
    // the model; null shows none.
    explicit KyMessageListModel(const QIcon* images, QObject* parent = nullptr);

    // The model of a message list view, null when it shows another kind of model.
    static KyMessageListModel* of(const QAbstractItemView* view);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The rows become the messages, in their order (a reset: selection and current row go).
    void setMessages(std::vector<const msginfoclass*> messages);
    void clear();
    // The messages' lines changed (they follow their marks after an edit): the Line column is read
    // again; rows, selection and order stay.
    void linesChanged();
    const msginfoclass* message(int row) const;
    // Orders the rows by before, which compares two rows by their numbers before the sort; rows
    // that compare equal keep their order. The selection and current row stay on their messages.
    void sortRows(const std::function<bool(size_t a, size_t b)>& before);

private:
    std::vector<const msginfoclass*> rows;
    const QIcon* images;
};
