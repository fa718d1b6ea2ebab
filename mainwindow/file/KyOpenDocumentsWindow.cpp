// The Open Documents window's commands, and the path commands of the File menu.
#include "KyPath.h"
#include "StrStore.h"

#include "KyEditView.h"
#include "KyResultsViews.h"
#include "KyServices.h"
#include "fileinfoclass.h"

#include "KyFileFeature.h"
#include "KyFormCommands.h"
#include "KyOpenDocumentsWindow.h"
#include "KyStatusBar.h"
#include "TResultsWindow.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTreeWidget>

#include <string>

namespace {

// The full path, or a web document's address (getFilename: path or address, no "[Untitled]").
constexpr unsigned int PathOrAddress = fileinfoclass::NamePath | fileinfoclass::NameAddress
                                       | fileinfoclass::NameNoUntitled;
// Shared by the refusals of both path commands, so they look and sound alike.
constexpr unsigned int RefusalFlags = KyStatusBar::Red | KyStatusBar::Beep;
// fileinfoclass::updateResource: rebuild and sort the list.
constexpr uint32_t ResourceRebuild = 0x1;
// selectTab: already selected counts; the first bit of tabSelectFlags is the form's.
constexpr unsigned int SelectFromList = 0x2;

// Returns a string of its own, since the StrStore that getFilename fills ends with this function.
// An empty result means the document has neither a path nor an address.
std::u16string pathOf(const fileinfoclass* document)
{
    StrStore name;
    document->getFilename(name, PathOrAddress);
    return name.c_str();
}

}  // namespace

// ---- the path commands ----

void KyFileFeature::CopyPathToClipboard(fileinfoclass* document)
{
    // The null test lets OpenedCopyPathClick pass on selectedDocument's result unchecked.
    if (!document || isShuttingDown()) return;
    const std::u16string path = pathOf(document);
    if (path.empty()) {
        context.frame.setStatusBarText(u"Path NOT copied. Is a full path available?", RefusalFlags);
        return;
    }
    // Reached only with text in hand, so a refusal leaves the clipboard as it was.
    KyClipboard::current().setText(path);
    context.frame.setStatusBarText(u"Path copied.", KyStatusBar::Green);
}

void KyFileFeature::openFileLocation(fileinfoclass* document)
{
    if (!document || isShuttingDown()) return;
    const std::u16string path = pathOf(document);
    // Has to come before path.front() below, which is undefined on an empty string.
    if (path.empty()) {
        context.frame.setStatusBarText(u"Can't get the path. Is a full path available?", RefusalFlags);
        return;
    }
    // A local file has an absolute path (a web document has an address); whether it still exists
    // is the file manager's to tell.
    if (path.front() != u'/' || document->isURL()) {
        context.frame.setStatusBarText(u"Not a local file.", RefusalFlags);
        return;
    }
    // The path starts with "/", so a slash is certain to be found. "/home/me/a.txt" gives the
    // folder "/home/me"; for "/a.txt" the slash is at 0, and the root is named outright instead of
    // an empty string.
    const size_t slash = path.find_last_of(u'/');
    const std::u16string folder = slash ? path.substr(0, slash) : std::u16string(u"/");
    KyLauncher::current().openWithDesktop(folder);
    context.frame.setStatusBarText((u"Opened \"" + folder + u"\".").c_str(), 0);
}

// ---- the window ----

void KyOpenDocumentsWindow::registerCommands(KyFormCommands& commands)
{
    // Kept for OpenDocsPopupPopup, which looks up its menu items through it and does nothing while
    // it is null.
    this->commands = &commands;
    commands.handle(u"OpenedCloseClick", [this](QAction*) { OpenedCloseClick(); });
    commands.handle(u"OpenedCopyPathClick", [this](QAction*) { OpenedCopyPathClick(); });
    commands.handle(u"OpenedAutoSizeClick", [this](QAction*) { OpenedAutoSizeClick(); });
    commands.handle(u"OpenedRefreshClick", [this](QAction*) { OpenedRefreshClick(); });
    commands.handlePopup(u"OpenDocsPopupPopup", [this](QMenu*) { OpenDocsPopupPopup(); });
    // Without a results window there is no list to connect, but the commands above are registered
    // all the same.
    if (QTreeWidget* rows = list()) {
        QObject::connect(rows, &QTreeWidget::itemClicked, this,
                         [this](QTreeWidgetItem* row, int) { OpenedListViewClick(row); });
        // Before the popup shows (the window attaches it after the features registered).
        rows->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(rows, &QWidget::customContextMenuRequested, this,
                         [this](const QPoint& at) { selectRowAt(at); });
    }
}

// Asked for afresh on each use rather than stored. The result can be null, so the callers test it.
QTreeWidget* KyOpenDocumentsWindow::list() const
{
    return context.parts.resultsWindow ? context.parts.resultsWindow->views.openedList : nullptr;
}

fileinfoclass* KyOpenDocumentsWindow::selectedDocument() const
{
    QTreeWidget* rows = list();
    if (!rows) return nullptr;
    const QList<QTreeWidgetItem*> selected = rows->selectedItems();
    if (selected.isEmpty()) return nullptr;
    // The cast relies on each row's data being the document pointer, so whatever fills this list
    // must store exactly that type.
    return static_cast<fileinfoclass*>(KyResultsViews::rowData(selected.front()));
}

void KyOpenDocumentsWindow::selectRowAt(const QPoint& at)
{
    QTreeWidget* rows = list();
    if (!rows) return;
    QTreeWidgetItem* row = rows->itemAt(at);
    if (row) {
        rows->setCurrentItem(row);
    } else {
        // Both the selection and the current row are dropped, so selectedDocument returns null and
        // the popup disables Close and Copy Path instead of acting on a row clicked earlier.
        rows->clearSelection();
        rows->setCurrentItem(nullptr);
    }
}

// The row's document is selected by its pointer, not by its caption, so equal file names are no
// problem.
void KyOpenDocumentsWindow::OpenedListViewClick(QTreeWidgetItem* row)
{
    if (context.frame.shuttingDown() || !row) return;
    auto* document = static_cast<fileinfoclass*>(KyResultsViews::rowData(row));
    if (!document) return;
    context.tabs.selectTab(nullptr, document, SelectFromList, nullptr);
    // The click moved the focus to the list; this gives it back to the editor so typing can go on.
    if (context.parts.activeEdit) context.parts.activeEdit->setFocus();
}

void KyOpenDocumentsWindow::OpenedRefreshClick()
{
    if (context.frame.shuttingDown()) return;
    fileinfoclass::updateResource(ResourceRebuild);
    if (context.parts.activeEdit) context.parts.activeEdit->setFocus();
}

void KyOpenDocumentsWindow::OpenedAutoSizeClick()
{
    QTreeWidget* rows = list();
    if (context.frame.shuttingDown() || !rows) return;
    QHeaderView* header = rows->header();
    // Painting is held back while the columns change one by one, so the list redraws once at the
    // end. Nothing may return between the two calls, or the list would stay frozen.
    rows->setUpdatesEnabled(false);
    for (int column = 0; column < header->count(); ++column) rows->resizeColumnToContents(column);
    rows->setUpdatesEnabled(true);
}

void KyOpenDocumentsWindow::OpenedCloseClick()
{
    // With no row selected the command does nothing.
    if (fileinfoclass* document = selectedDocument()) file.closeFileTab(nullptr, document, 0);
}

void KyOpenDocumentsWindow::OpenedCopyPathClick()
{
    file.CopyPathToClipboard(selectedDocument());
}

// Sets the items from the selected row, which selectRowAt has already moved to the row under the
// pointer. With no document all three are disabled; Save also needs canSave.
void KyOpenDocumentsWindow::OpenDocsPopupPopup()
{
    if (!commands) return;
    const fileinfoclass* document = selectedDocument();
    if (QAction* save = commands->find(u"OpenedSave")) save->setEnabled(document && document->canSave());
    for (const char16_t* name : {u"OpenedClose", u"OpenedCopyPath"})
        if (QAction* item = commands->find(name)) item->setEnabled(document != nullptr);
}
