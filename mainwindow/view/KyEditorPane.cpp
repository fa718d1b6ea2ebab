// The editor pane: tab row over the edit view.
#include "KyEditorPane.h"

#include "KyEditSetup.h"
#include "KyEditView.h"
#include "tabinfoclass.h"

#include <QVBoxLayout>

// Builds one editor pane in a single pass: a tab row stacked over a panel that holds the edit
// view, all named with the pane's number so that the widgets of two panes have distinct object
// names.
KyEditorPane::KyEditorPane(int number, KyEditDocument* document, QWidget* parent) : QWidget(parent)
{
    const QString n = QString::number(number);
    setObjectName(QStringLiteral("EditorPane") + n);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tabs = new KyDocumentTabBar(this);
    tabs->setObjectName(QStringLiteral("LMDTabControl") + n);
    tabs->setExpanding(false);
    tabs->addTab(QStringLiteral("Untitled"));
    panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("TabControl") + n + QStringLiteral("Panel"));
    auto* inner = new QVBoxLayout(panel);
    inner->setContentsMargins(0, 0, 0, 0);
    view = new KyEditView(panel);
    view->setObjectName(QStringLiteral("LMDEdit") + n);
    inner->addWidget(view);
    layout->addWidget(tabs);
    // The stretch of 1 gives the panel all the height that the tab row does not need.
    layout->addWidget(panel, 1);
    if (document) KySetEditDocument(view, document);
}
