// TResultsWindow: the results window the main window embeds: the page control ResultsPageControl
// with its sheets (Main, Errors, Warnings, Line, Grouped, Access, CSS, Links, Structure, Scratch,
// Response), the message lists and trees, the tag counts, the structure and response views, the
// prompt panel MessagesPanel and the Message Window, plus the open-documents list.
//
// Constructing it registers its views for the document records (KyResultsViews); destroying it
// unregisters them. The trees show rich text ("idx:N" images of the five result images, coloured
// squares) through TResultsHtmlDelegate. A click on a column header of a message list, the tag
// counts or the open-documents list sorts it by that column (the record shown keeps the sort state;
// the open documents' is the program's). The open-documents rows show the desktop's small icon
// for text files. User-interface thread only.
#pragma once

#include <QStyledItemDelegate>
#include <QWidget>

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

class TResultsWindow : public QWidget {
public:
    explicit TResultsWindow(QWidget* parent = nullptr);
    ~TResultsWindow() override;

    KyResultsViews views;

private:
    KyEditDocument* master;   // owned: what the structure views show without a result
    // Owned: the texts of the Message Window, the Response sheet and the scratch pad.
    KyEditDocument* own[3];
};
