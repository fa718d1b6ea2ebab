// KyLinksFeature: what is done with the Links list's rows: selecting, searching, copying.
#include "KyLinksFeature.h"

#include <QLabel>
#include <QTreeWidget>
#include <QMainWindow>

#include "KyEditView.h"
#include "KyEditorSearch.h"
#include "KyFormParts.h"
#include "KyMainWindowStatus.h"
#include "KyResultsViews.h"
#include "KyServices.h"
#include "KyWide.h"
#include "TResultsWindow.h"
#include "fileinfoclass.h"

namespace {

// Sub-items of a row (the caption is column 0).
constexpr int ColumnLink = 1;
// The columns are zero-based, so a row has one of them only when its columnCount() is greater than
// the constant; the tests below rely on that.
constexpr int ColumnAbsolute = 2;
constexpr int ColumnComment = 7;

std::u16string text(const QTreeWidgetItem* row, int column) { return row->text(column).toStdU16String(); }

}  // namespace

// Character references are resolved before percent escapes, so text that a percent escape produces
// is not read as a reference again: "%26amp;" ends as "&amp;", not "&". A plus sign stays a plus
// sign.
std::u16string KyLinksFeature::shownAddress(const std::u16string& absolute)
{
    StrStore work(absolute.c_str());
    work.replaceCharacterReferences(0);
    work.percentDecode_utf8(StrStore::PercentDecodeKeepPlus);
    return work.c_str();
}

// A data: address, in upper or lower case, is cut at its first blank: "data:text/plain,ab cd" is
// searched as "data:text/plain,ab". Without a blank, or with another scheme, the text is returned
// whole.
std::u16string KyLinksFeature::searchText(const std::u16string& written)
{
    if (written.size() >= 5 && KyWide::nicmp(written.c_str(), u"data:", 5) == 0) {
        const size_t space = written.find(u' ');
        if (space != std::u16string::npos) return written.substr(0, space);
    }
    return written;
}

void KyLinksFeature::LinksListViewSelectItem()
{
    QTreeWidget* links = list();
    TResultsWindow* results = context.parts.resultsWindow;
    // A missing list counts as an empty selection, so one test covers both.
    const QList<QTreeWidgetItem*> selected = links ? links->selectedItems() : QList<QTreeWidgetItem*>();
    if (!results || selected.isEmpty()) return;
    const QTreeWidgetItem* row = selected.first();
    KyResultsViews& views = results->views;
    // A row too short for these columns leaves both labels as they were instead of blanking them.
    if (row->columnCount() > ColumnAbsolute) {
        if (views.linkLabel) views.linkLabel->setText(row->text(ColumnLink));
        if (views.absoluteLabel)
            views.absoluteLabel->setText(QString::fromStdU16String(shownAddress(text(row, ColumnAbsolute))));
    }
    if (row->columnCount() > ColumnComment) fileinfoclass::setMessageWindowText(text(row, ColumnComment).c_str(), 0);
    if (fileinfoclass* document = activeDocument()) document->updateStatusBar_Links();
}

void KyLinksFeature::LinksListViewDblClick()
{
    KyEditView* view = context.parts.activeEdit;
    fileinfoclass* document = activeDocument();
    QTreeWidget* links = list();
    // The search runs only when the active view is one of the window's two document editors.
    if (!view || !document || !links || (view != context.parts.LMDEdit1 && view != context.parts.LMDEdit2)) return;
    const QList<QTreeWidgetItem*> selected = links->selectedItems();
    if (selected.isEmpty()) return;
    const std::u16string pattern = searchText(text(selected.first(), ColumnLink));
    if (KyEditorSearch* search = KyGetEditorSearch()) search->search(lastSearch, pattern.c_str(), KyEditorSearch::SearchNew);
    view->setFocus();
    setStatus(SearchHint, 0);
}

void KyLinksFeature::ResultsPopupCopyLinkToClipboardClick()
{
    QTreeWidget* links = list();
    std::u16string lines;
    int copied = 0;
    if (links)
        for (const QTreeWidgetItem* row : links->selectedItems()) {
            if (row->columnCount() <= ColumnAbsolute) continue;
            // The old count is tested, so the break goes before every copied row but the first:
            // two rows give "a\nb", with no break at the end. Skipped rows leave no blank line.
            if (copied++) lines += u'\n';
            lines += shownAddress(text(row, ColumnAbsolute));
        }
    // With nothing to copy, the clipboard keeps its contents.
    if (!copied) {
        setStatus(u"Couldn't copy any links.", KyMainWindowStatus::StatusBlue);
        return;
    }
    KyClipboard::current().setText(lines);
}
