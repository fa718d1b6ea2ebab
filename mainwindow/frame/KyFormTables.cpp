// The main window's menu bar, toolbars and context menus made from their tables, and the binding
// of the features' handlers to their items.
#include "KyException.h"

#include "KyFormCommands.h"
#include "KyMenuIcons.h"
#include "KyMenuTables.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

#include <array>
#include <string_view>

namespace {

using namespace KyMenuKind;

// The property of a context menu that names the widget it was opened for.
constexpr const char* PopupComponentProperty = "popupComponent";

// A null text counts as an empty one.
QString qs(const char16_t* text)
{
    return QString::fromUtf16(text ? text : u"");
}

// Every table, in the order their items are made: a menu-bar menu exists before the toolbars and
// context menus that show its items.
std::array<std::span<const KyMenuRow>, 4> allTables()
{
    // The spans refer to the tables' own rows. ownsKey tells a row's table by its address, so a
    // copied row would lose its key.
    return {KyMenuBarTable(), KyMenuBarOptionsTable(), KyToolbarTable(), KyPopupMenuTable()};
}

// Both keys of an Enter key: the main keyboard's Return and the keypad's Enter.
QList<QKeySequence> keysOf(const char* shortcut)
{
    // "Ctrl+Enter" gives two sequences: Ctrl+Enter as written and, with the last five characters
    // replaced, Ctrl+Return. A plain "Enter" without a plus sign stays a single key.
    QList<QKeySequence> keys{QKeySequence(QString::fromLatin1(shortcut))};
    QString text = QString::fromLatin1(shortcut);
    if (text.endsWith(QStringLiteral("+Enter"))) {
        text.replace(text.size() - 5, 5, QStringLiteral("Return"));
        keys.push_back(QKeySequence(text));
    }
    return keys;
}

}  // namespace

// The name under which a row's handler is looked up, or empty for a row without a command.
// NoCommand wins over everything, then comes the handler the row names itself, even on a submenu.
// Otherwise a row that opens a menu has none, and any other row gets its own name plus "Click":
// HelpOnline is served by HelpOnlineClick. Renaming such a row therefore also changes the handler
// it needs.
std::u16string KyFormCommands::handlerOf(const KyMenuRow& row)
{
    if (row.kind & NoCommand) return {};
    if (row.handler) return row.handler;
    if ((row.kind & Submenu) || row.itemsOf) return {};
    return std::u16string(row.name) + u"Click";
}

// Only rows of the two menu-bar tables make their key work. Toolbar and context-menu rows may
// repeat the same key, and Qt runs neither of two actions that claim one key in the same window.
bool KyFormCommands::ownsKey(const KyMenuRow& row)
{
    // The test is on the row's address, so it needs a reference into the table. The empty check
    // comes first because front() and back() need at least one row.
    auto in = [&row](std::span<const KyMenuRow> table) {
        return !table.empty() && &row >= &table.front() && &row <= &table.back();
    };
    return in(KyMenuBarTable()) || in(KyMenuBarOptionsTable());
}

// Handlers must be registered before bindTables or addRunTimeItem looks for them: both look once
// and disable the item if the name is not there. A second handler for a name throws instead of
// replacing the first.
void KyFormCommands::handle(const std::u16string& name, Handler handler)
{
    if (!handlers.emplace(name, std::move(handler)).second)
        throw Exception(u"The main window's handler " + name + u" is bound twice.");
}

// Popup handlers run when a menu is about to show and are kept apart from the click handlers, so
// the two kinds do not compete for names.
void KyFormCommands::handlePopup(const std::u16string& name, PopupHandler handler)
{
    if (!popupHandlers.emplace(name, std::move(handler)).second)
        throw Exception(u"The main window's handler " + name + u" is bound twice.");
}

// Finds context menus by their place's name and submenus by their row's name. An unknown name
// gives null, which buildTables uses to detect a wrong reference.
QMenu* KyFormCommands::menu(const std::u16string& name) const
{
    const auto found = menus.find(name);
    return found == menus.end() ? nullptr : found->second;
}

// One menu may serve several widgets: each request notes its widget in the menu before opening it.
// The connection ends with the widget or the menu, whichever goes first.
void KyFormCommands::attachContextMenu(QWidget* owner, QMenu* menu)
{
    if (!owner || !menu) return;
    owner->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(owner, &QWidget::customContextMenuRequested, menu, [owner, menu](const QPoint& at) {
        // This must precede popup(), which emits aboutToShow: a popup handler that asks
        // popupComponent would otherwise get the widget of the previous opening.
        menu->setProperty(PopupComponentProperty, QVariant::fromValue(QPointer<QWidget>(owner)));
        menu->popup(owner->mapToGlobal(at));
    });
}

// Null if the menu was never opened through attachContextMenu or if its widget has since been
// destroyed, as the property holds a QPointer. The value stays after the menu closes, so a click
// handler can still read it.
QWidget* KyFormCommands::popupComponent(const QMenu* menu)
{
    return menu ? menu->property(PopupComponentProperty).value<QPointer<QWidget>>().data() : nullptr;
}

// Has to run before buildTables, which finds each toolbar among the window's children by the
// object name given here.
void KyFormCommands::makeToolbars(QMainWindow& window)
{
    for (const KyToolbarPlace& place : KyToolbarPlaces()) {
        auto* bar = new QToolBar(qs(place.title), &window);
        bar->setObjectName(QString::fromLatin1(place.name));
        // A bar that is not shown gets no place in the window's toolbar area, but it remains a
        // child of the window, so its rows still find their container.
        if (!place.shown) {
            bar->hide();
            continue;
        }
        // The file and main toolbars share the first row, the editor toolbar has the next.
        if (place.name == std::string_view("EditorToolbarSPX")) window.addToolBarBreak();
        window.addToolBar(bar);
    }
}

// Works in passes over all tables: make the menus, register the items, then dress each action and
// put it in its container. It connects no table handler; it only collects their names in named,
// and bindTables connects them later. Later calls do nothing.
void KyFormCommands::buildTables()
{
    if (tablesBuilt) return;
    tablesBuilt = true;
    for (const KyContextMenuPlace& place : KyContextMenuPlaces()) {
        auto* popup = new QMenu(&window);
        popup->setObjectName(QString::fromLatin1(place.name));
        menus[QString::fromLatin1(place.name).toStdU16String()] = popup;
    }
    // The menus first, so that an item may show the items of a menu made after it.
    for (std::span<const KyMenuRow> table : allTables())
        for (const KyMenuRow& row : table)
            if (row.kind & Submenu) {
                // The menu is filed under its row's name, which is what other rows give as their
                // container or in itemsOf.
                auto* own = new QMenu(qs(row.caption), &window);
                own->setObjectName(qs(row.name));
                menus[row.name] = own;
            }
    // The items: all in one table of the registry, so that a repeated name or key names both rows.
    std::vector<KyActionRegistry::Row> rows;
    // Rows that do not own their key register an empty one, so a toolbar button repeating a menu's
    // key is not taken for a duplicate.
    for (std::span<const KyMenuRow> table : allTables())
        for (const KyMenuRow& row : table) rows.push_back({row.name, row.caption, ownsKey(row) ? row.shortcut : "", {}});
    add(rows);

    const KyMenuIconSet icons;
    for (std::span<const KyMenuRow> table : allTables()) {
        for (const KyMenuRow& row : table) {
            QAction* action = registry.find(row.name);
            if (row.kind & Checkable) action->setCheckable(true);
            if (*row.shortcut) {
                if (ownsKey(row)) {
                    action->setShortcuts(keysOf(row.shortcut));
                    // Its key works while no menu is open.
                    window.addAction(action);
                } else {
                    // Qt menus show the part behind a tab in the shortcut column. The key is thus
                    // displayed here without being active.
                    action->setText(qs(row.caption) + u'\t' + QKeySequence(QString::fromLatin1(row.shortcut)).toString());
                }
            }
            // itemsOf borrows a menu made for another row and wins over the row's own submenu.
            // Only a borrowed menu can be missing, as each Submenu row got its menu in the earlier
            // pass.
            QMenu* shown = row.itemsOf ? menu(row.itemsOf) : (row.kind & Submenu) ? menu(row.name) : nullptr;
            if (row.itemsOf && !shown)
                throw Exception(u"The main window has no menu " + std::u16string(row.itemsOf));
            const QString container = QString::fromLatin1(row.container);
            auto* bar = window.findChild<QToolBar*>(container);
            // A toolbar button gets its menu itself: as its default action's menu it would take the
            // menu's place in the menus that show the same items.
            if (shown && !bar) action->setMenu(shown);
            icons.apply(row.name, action);
            const std::u16string handler = handlerOf(row);
            if (!handler.empty()) named.insert(handler);
            if (row.popup) named.insert(row.popup);
            // A hidden row enters no menu or toolbar. The window holds its action instead, and the
            // container's name is not checked.
            if (row.kind & Hidden) {
                window.addAction(action);
                continue;
            }
            if (container == QLatin1String(MenuBarName)) {
                window.menuBar()->addAction(action);
            } else if (bar) {
                if (row.kind & SeparatorBefore) bar->addSeparator();
                bar->addAction(action);
                // The button exists only after the bar has taken the action, so its name, style
                // and menu are set here.
                if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action))) {
                    button->setObjectName(qs(row.name));
                    if (row.kind & ShowText) button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
                    if (shown) {
                        button->setMenu(shown);
                        // A button with a command of its own drops its menu from an arrow beside it.
                        button->setPopupMode(handler.empty() ? QToolButton::InstantPopup : QToolButton::MenuButtonPopup);
                    }
                }
            } else if (QMenu* into = menu(container.toStdU16String())) {
                if (row.kind & SeparatorBefore) into->addSeparator();
                into->addAction(action);
            } else {
                // A container that is neither the menu bar, a toolbar nor a known menu stops the
                // build here, so a misspelt name does not lose its item silently.
                throw Exception(u"The main window has no menu or toolbar " + container.toStdU16String());
            }
        }
    }
    for (const KyContextMenuPlace& place : KyContextMenuPlaces())
        if (place.popup) named.insert(place.popup);
    // The maintainer's submenu is never reached; its commands do nothing.
    QAction* maintainer = registry.find(u"ZenkoSubmenu");
    maintainer->setVisible(false);
    maintainer->setEnabled(false);
    // Empty handlers count as bound, so bindTables does not list these items as pending.
    for (const char16_t* name : {u"CrashItemClick", u"ZenkoUnicodeDataProcessClick", u"ZenkoGeneratePHPInserterConfigClick",
                                 u"ZenkoProcessSomethingClick", u"SpTBXItem3Click"})
        handle(name, [](QAction*) {});
}

// Connects the registered handlers to the built items, so it belongs after buildTables and after
// the handle and handlePopup calls. Run it once: a second run would connect the bound items again,
// and one click would call a handler twice.
void KyFormCommands::bindTables()
{
    if (!tablesBuilt) return;
    // A menu can be named by several rows, its own and those that borrow it with itemsOf.
    // Remembering each pair of menu and handler name keeps a popup handler from running twice per
    // opening.
    std::set<std::pair<QMenu*, std::u16string>> connected;
    auto popupOf = [this, &connected](QMenu* target, const char16_t* name) {
        if (!target || !name || !connected.insert({target, name}).second) return;
        const auto found = popupHandlers.find(name);
        // An unbound popup handler is passed over: the menu still opens with its items as they
        // are. An unbound click handler disables its item below.
        if (found == popupHandlers.end()) return;
        QObject::connect(target, &QMenu::aboutToShow, &window, [handler = found->second, target] { handler(target); });
    };
    for (std::span<const KyMenuRow> table : allTables()) {
        for (const KyMenuRow& row : table) {
            QAction* action = registry.find(row.name);
            popupOf(row.itemsOf ? menu(row.itemsOf) : (row.kind & Submenu) ? menu(row.name) : nullptr, row.popup);
            const std::u16string name = handlerOf(row);
            if (name.empty()) continue;
            const auto found = handlers.find(name);
            if (found == handlers.end()) {
                pending.insert(action);
                action->setEnabled(false);
                continue;
            }
            QObject::connect(action, &QAction::triggered, &window, [handler = found->second, action] { handler(action); });
        }
    }
    for (const KyContextMenuPlace& place : KyContextMenuPlaces())
        popupOf(menu(QString::fromLatin1(place.name).toStdU16String()), place.popup);
}

// Makes an item outside the tables but through the same registry, and connects it at once, so its
// handler must already be registered. The caller places the action in a menu. An empty key leaves
// it without a shortcut.
QAction* KyFormCommands::addRunTimeItem(const char16_t* name, const QString& caption, const char* key,
                                        const char16_t* handler)
{
    add({{name, u"", key, {}}});
    QAction* action = registry.find(name);
    action->setText(caption);
    named.insert(handler);
    const auto found = handlers.find(handler);
    if (found == handlers.end()) {
        pending.insert(action);
        action->setEnabled(false);
    } else {
        QObject::connect(action, &QAction::triggered, &window, [handler = found->second, action] { handler(action); });
    }
    // As a child of the window's action list the key also works while the item's menu is closed.
    if (*key) window.addAction(action);
    return action;
}

// Needs the built tables, whose bookmark menus take the first items. AskQuestionItem is the last
// item made, so finding it means the work is done and a repeated call returns.
void KyFormCommands::addStartupItems(bool dynamicHelpShown)
{
    if (!tablesBuilt || registry.find(u"AskQuestionItem")) return;
    static const char16_t* const toggleNames[] = {
        u"EditToggleBookmark0", u"EditToggleBookmark1", u"EditToggleBookmark2", u"EditToggleBookmark3",
        u"EditToggleBookmark4", u"EditToggleBookmark5", u"EditToggleBookmark6", u"EditToggleBookmark7",
        u"EditToggleBookmark8", u"EditToggleBookmark9"};
    static const char16_t* const gotoNames[] = {
        u"EditGotoBookmark0", u"EditGotoBookmark1", u"EditGotoBookmark2", u"EditGotoBookmark3", u"EditGotoBookmark4",
        u"EditGotoBookmark5", u"EditGotoBookmark6", u"EditGotoBookmark7", u"EditGotoBookmark8", u"EditGotoBookmark9"};
    static const char* const toggleKeys[] = {"Ctrl+Shift+0", "Ctrl+Shift+1", "Ctrl+Shift+2", "Ctrl+Shift+3",
                                             "Ctrl+Shift+4", "Ctrl+Shift+5", "Ctrl+Shift+6", "Ctrl+Shift+7",
                                             "Ctrl+Shift+8", "Ctrl+Shift+9"};
    static const char* const gotoKeys[] = {"Ctrl+0", "Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4",
                                           "Ctrl+5", "Ctrl+6", "Ctrl+7", "Ctrl+8", "Ctrl+9"};
    // For digit 3 this makes EditToggleBookmark3 with Ctrl+Shift+3 and EditGotoBookmark3 with
    // Ctrl+3, both captioned "Bookmark &3". Ten items share one handler, so each action carries
    // its digit as data.
    for (int digit = 0; digit <= 9; ++digit) {
        const QString caption = QStringLiteral("Bookmark &%1").arg(digit);
        QAction* toggle = addRunTimeItem(toggleNames[digit], caption, toggleKeys[digit], u"EditorPopupToggleBookmarkClick2");
        toggle->setData(digit);
        menu(u"EditToggleBookmark")->addAction(toggle);
        QAction* go = addRunTimeItem(gotoNames[digit], caption, gotoKeys[digit], u"EditorPopupGotoBookmarkClick2");
        go->setData(digit);
        menu(u"EditGotoBookmark")->addAction(go);
    }
    // Its caption is the word under the caret, set by the dynamic help. A menu bar shows either an
    // item's image or its text: these two show their text.
    QAction* help = addRunTimeItem(u"DynamicHelpItem", QString(), "F1", u"DynamicHelpClick");
    help->setStatusTip(QStringLiteral("Go to online help page."));
    help->setVisible(dynamicHelpShown);
    window.menuBar()->addAction(help);
    window.menuBar()->addSeparator();
    QAction* ask = addRunTimeItem(u"AskQuestionItem", QStringLiteral("Ask Question"), "", u"AskQuestionClick");
    ask->setStatusTip(QStringLiteral("Opens a web page to ask a question or give feedback."));
    window.menuBar()->addAction(ask);
}
