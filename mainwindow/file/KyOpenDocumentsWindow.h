// KyOpenDocumentsWindow: the commands of the Open Documents window (the dock OpenDockablePanelSPX,
// whose list OpenedListView the document records fill and sort): a click selects the row's
// document, the popup closes, copies the path, fits the columns and rebuilds the list. The File
// menu's "Copy File Path to Clipboard" and "Open File Location" share its helpers
// (KyFileFeature::CopyPathToClipboard, openFileLocation). User-interface thread only.
#pragma once

#include <QObject>

#include "KyFormContext.h"

class KyFileFeature;
class KyFormCommands;
class QMenu;
class QPoint;
class QTreeWidget;
class QTreeWidgetItem;
class fileinfoclass;

class KyOpenDocumentsWindow : public QObject {
public:
    KyOpenDocumentsWindow(KyFileFeature& file, KyFormContext context) : file(file), context(context) {}
    void registerCommands(KyFormCommands& commands);

    QTreeWidget* list() const;
    // The document of the selected row, or null.
    fileinfoclass* selectedDocument() const;

    void OpenedListViewClick(QTreeWidgetItem* row);
    void OpenedRefreshClick();
    void OpenedAutoSizeClick();
    void OpenedCloseClick();
    void OpenedCopyPathClick();
    void OpenDocsPopupPopup();

private:
    // A right click selects the row under it, or no row over an empty part of the list.
    void selectRowAt(const QPoint& at);

    KyFileFeature& file;
    KyFormContext context;
    KyFormCommands* commands = nullptr;
};
