// KyEditorPane: one editor pane of the main window: the document tab row (LMDTabControlN) above the
// panel (TabControlNPanel) that holds the pane's edit view (LMDEditN). The pane starts with one tab
// "Untitled" and its view on the document it is given (the main window's MasterEditDocument).
// The main window owns the pane; the pane owns its widgets. User-interface thread only.
#pragma once

#include <QWidget>

class KyDocumentTabBar;
class KyEditDocument;
class KyEditView;

class KyEditorPane : public QWidget {
public:
    // number: 1 or 2 (it names the widgets).
    KyEditorPane(int number, KyEditDocument* document, QWidget* parent = nullptr);

    KyDocumentTabBar* tabs = nullptr;
    QWidget* panel = nullptr;
    KyEditView* view = nullptr;
};
