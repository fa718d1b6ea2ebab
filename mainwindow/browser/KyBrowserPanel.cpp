/*
 * Builds the widget tree of the browser panel inside a dock and later gives it a second view of a
 * hidden toolbar's actions. The constructor stacks a top row, a page area and a status bar in one
 * column and hands the result to the dock; each widget has a Qt parent, so the dock's destruction
 * takes the whole tree with it. fill() works on the toolbar made there and shares actions and
 * menus with the table toolbar instead of copying them.
 */
#include "KyBrowserPanel.h"

#include <QComboBox>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Returns the same widget as a plain QWidget*, so creating and naming fit in one expression. For
// subclasses such as QComboBox the result is dropped, since the member needs the exact type.
QWidget* named(QWidget* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

}  // namespace

KyBrowserPanel::KyBrowserPanel(QDockWidget* dock) : WebBrowserPanelSPX(dock)
{
    contents = named(new QWidget(dock), "WebBrowserPanelContents");
    auto* column = new QVBoxLayout(contents);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    WBTopPanel = named(new QWidget(contents), "WBTopPanel");
    auto* row = new QHBoxLayout(WBTopPanel);
    row->setContentsMargins(2, 2, 2, 2);
    WBToolbarPanel = named(new QWidget(WBTopPanel), "WBToolbarPanel");
    auto* toolbarRow = new QHBoxLayout(WBToolbarPanel);
    toolbarRow->setContentsMargins(0, 0, 0, 0);
    // The window keeps the tables' toolbar (hidden); the panel shows the same actions in its own.
    WBToolbar = new QToolBar(QStringLiteral("Browser Toolbar"), WBToolbarPanel);
    WBToolbar->setObjectName(QStringLiteral("WBPanelToolbar"));
    WBToolbar->setMovable(false);
    WBToolbar->setFloatable(false);
    toolbarRow->addWidget(WBToolbar);
    WBToolbar->show();
    WBAddressBarPanel = named(new QWidget(WBTopPanel), "WBAddressBarPanel");
    auto* addressRow = new QHBoxLayout(WBAddressBarPanel);
    addressRow->setContentsMargins(0, 0, 0, 0);
    WBOpenCombo = new QComboBox(WBAddressBarPanel);
    named(WBOpenCombo, "WBOpenCombo");
    WBOpenCombo->setEditable(true);
    // Enter in the editable box must not add the typed text to the list; entries come from code
    // alone.
    WBOpenCombo->setInsertPolicy(QComboBox::NoInsert);
    WBOpenCombo->setMinimumWidth(50);
    addressRow->addWidget(WBOpenCombo);
    WBGoButtonPanel = named(new QWidget(WBTopPanel), "WBGoButtonPanel");
    auto* goRow = new QHBoxLayout(WBGoButtonPanel);
    goRow->setContentsMargins(0, 0, 0, 0);
    WBGoButton = new QPushButton(QStringLiteral("Go"), WBGoButtonPanel);
    named(WBGoButton, "WBGoButton");
    goRow->addWidget(WBGoButton);
    row->addWidget(WBToolbarPanel);
    // Stretch 1 against 0 for its neighbours: the address box takes up the spare width of the row.
    row->addWidget(WBAddressBarPanel, 1);
    row->addWidget(WBGoButtonPanel);

    WBMainPanel = named(new QWidget(contents), "WBMainPanel");
    auto* page = new QVBoxLayout(WBMainPanel);
    page->setContentsMargins(0, 0, 0, 0);
    WBUnavailableLabel = new QLabel(WBMainPanel);
    named(WBUnavailableLabel, "WBUnavailableLabel");
    WBUnavailableLabel->setAlignment(Qt::AlignCenter);
    WBUnavailableLabel->setWordWrap(true);
    WBUnavailableLabel->hide();
    page->addWidget(WBUnavailableLabel);

    WBStatusBar = new QStatusBar(contents);
    named(WBStatusBar, "WBStatusBar");
    WBStatusBar->setSizeGripEnabled(false);
    WBStatusBar->hide();

    column->addWidget(WBTopPanel);
    column->addWidget(WBMainPanel, 1);
    column->addWidget(WBStatusBar);
    // Comes last because a dock expects its content to have its layout before setWidget().
    dock->setWidget(contents);
}

void KyBrowserPanel::fill(const QToolBar* tableToolbar)
{
    if (!tableToolbar) return;
    WBToolbar->addActions(tableToolbar->actions());
    // The tables give a toolbar's drop-down to its button, not to its action (the action's menu
    // would take the place of the menus that show the same items): the panel's buttons take the
    // menus of the hidden table toolbar's buttons, and a submenu's button (Options) opens its menu
    // at once.
    for (QAction* action : WBToolbar->actions()) {
        auto* button = qobject_cast<QToolButton*>(WBToolbar->widgetForAction(action));
        // Separators and actions with a custom widget have no QToolButton and are left as they
        // are.
        if (!button) continue;
        const auto* tableButton = qobject_cast<const QToolButton*>(tableToolbar->widgetForAction(action));
        // The action's own menu wins; the table button's menu is the fallback, and with neither
        // the button stays a plain one.
        QMenu* menu = action->menu() ? action->menu() : tableButton ? tableButton->menu() : nullptr;
        if (!menu) continue;
        if (tableButton) {
            button->setObjectName(tableButton->objectName());
            button->setToolButtonStyle(tableButton->toolButtonStyle());
        }
        // setMenu() takes no ownership: both buttons point to one menu, which must outlive them.
        button->setMenu(menu);
        button->setPopupMode(QToolButton::InstantPopup);
    }
}
