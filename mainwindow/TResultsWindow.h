// TResultsWindow: the results window the main window embeds: the page control ResultsPageControl
// with its sheets (Main, Errors, Warnings, Line, Grouped, Access, CSS, Links, Structure, Scratch,
// Response), the message lists and trees, the tag counts, the structure and response views, the
// prompt panel MessagesPanel and the Message Window, plus the open-documents list.
//
// Constructing it registers its views for the document records (KyResultsViews); destroying it
// unregisters them. The Main, Errors and Warnings lists are tree views over a KyMessageListModel
// each (a row is its message); the Line list, the trees and the other lists are QTreeWidgets. The
// trees show rich text ("idx:N" images of the five result images, coloured squares) through
// TResultsHtmlDelegate. A click on a column header of a message list, the tag counts or the
// open-documents list sorts it by that column (the record shown keeps the sort state; the open
// documents' is the program's). The open-documents rows show the desktop's small icon for text
// files. User-interface thread only.
#pragma once

#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>

#include "KyResultsViews.h"

class KyEditDocument;

// Paints a tree item's text as HTML with the result images as "idx:0" .. "idx:4".
class TResultsHtmlDelegate : public QStyledItemDelegate {
public:
    TResultsHtmlDelegate(const QIcon (&images)[5], QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const QIcon (&icons)[5];
};

// With deferSheets the views of the sheets other than Main (lists, trees, the structure, scratch
// and response views) are left out: their sheets and tabs exist but stay empty until
// completeViews() makes them, which the window does itself when one of those sheets is shown. An
// owner that defers makes them before anything can fill them (a start that only closes the
// program never needs them). onViewsCompleted tells the owner, which hooks the new views.
class TResultsWindow : public QWidget {
public:
    explicit TResultsWindow(QWidget* parent = nullptr, bool deferSheets = false);
    ~TResultsWindow() override;

    KyResultsViews views;

    // Makes the deferred views (once); false when there were none left to make.
    bool completeViews();
    bool viewsComplete() const { return complete; }
    std::function<void()> onViewsCompleted;

private:
    KyEditDocument* master;   // owned: what the structure views show without a result
    // Owned: the texts of the Message Window, the Response sheet and the two scratch pads (all but
    // the first made with their views; the pads' are KyScratchPadEditDoc while they live).
    KyEditDocument* own[4] = {};
    TResultsHtmlDelegate* delegate = nullptr;
    bool complete = false;
};
