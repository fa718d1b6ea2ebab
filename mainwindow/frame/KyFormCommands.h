// KyFormCommands: how a feature of the main window adds its commands. The menu bar, toolbars and
// context menus come from the tables of KyMenuTables.h (buildTables, before the features register):
// a feature binds its handlers there by name (handle, handlePopup), and an item whose handler no
// feature binds stays disabled. Items the tables do not hold (run-time items) a feature adds as rows
// of the action registry (name, caption, key, handler) and places in the window's menus, toolbars
// and popup menus by their object names, after the tables' items. Places are laid out once every
// feature has registered: within a container, by the order number given, then in the order of the
// calls, so that a feature's items keep their place whatever order the features register in.
#pragma once

#include "KyActionRegistry.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class QMainWindow;
class QMenu;
class QToolBar;
class QWidget;
struct KyEnablingState;
struct KyMenuRow;

class KyFormCommands {
public:
    // An enable rule: the command's state in this state of the window, or nothing to leave it.
    using EnableRule = std::function<std::optional<bool>(const KyEnablingState& state)>;
    // The item that stands for a separator in place().
    static constexpr const char16_t* Separator = u"-";

    KyFormCommands(QMainWindow& window, KyActionRegistry& registry) : window(window), registry(registry) {}
    KyFormCommands(const KyFormCommands&) = delete;
    KyFormCommands& operator=(const KyFormCommands&) = delete;

    // Adds the rows; a repeated name or key is a fault of the feature's table: throws Exception.
    void add(const std::vector<KyActionRegistry::Row>& rows);
    QAction* find(const char16_t* name) const { return registry.find(name); }
    void enableRule(const char16_t* name, EnableRule rule);
    // Places the named actions (Separator: a separator) in the menu, toolbar or popup menu of that
    // object name, at order among the container's other places.
    void place(const char* container, int order, std::initializer_list<const char16_t*> items);
    // Adds a menu of the feature's own to the menu bar, at order among the menu bar's places.
    void placeMenu(int order, QMenu* menu);
    // Work that needs the laid-out containers (a toolbar button's drop-down menu), run by layOut.
    void afterLayOut(std::function<void()> work) { laidOut.push_back(std::move(work)); }
    // The window the commands belong to (the parent of a feature's menus and dialogs).
    QMainWindow& mainWindow() const { return window; }

    // ---- the tables' items ----
    // A click handler gets the item clicked (items sharing a handler tell themselves apart by it);
    // a popup handler the menu that opens.
    using Handler = std::function<void(QAction* sender)>;
    using PopupHandler = std::function<void(QMenu* menu)>;
    // Binds the handler of that name to every item that names it; binding a name twice throws.
    void handle(const std::u16string& name, Handler handler);
    void handlePopup(const std::u16string& name, PopupHandler handler);
    // The menu of a table item (its own, or the one it shows the items of) or a context menu; null
    // for none.
    QMenu* menu(const std::u16string& name) const;
    // The items and run-time items whose handler no feature binds: disabled, whatever the rules say.
    bool isPending(const QAction* action) const { return pending.count(action) != 0; }
    // Every handler name the window's items call, bound or not.
    const std::set<std::u16string>& handlerNames() const { return named; }
    bool isBound(const std::u16string& name) const { return handlers.count(name) || popupHandlers.count(name); }
    // The click handler of a row: empty for an item without one (a submenu, "no command").
    static std::u16string handlerOf(const KyMenuRow& row);
    // Whether a row's item owns its key: the menu bar's items do; the toolbars' drop-downs and the
    // context menus only show, after a tab, the key of the command they mirror.
    static bool ownsKey(const KyMenuRow& row);

    // The context menu shows when the user asks the widget for one (right click, the menu key).
    static void attachContextMenu(QWidget* owner, QMenu* menu);
    // The widget a context menu was last opened for (while it still exists), or null.
    static QWidget* popupComponent(const QMenu* menu);
    // The frame: makes the toolbars of the tables (before buildTables): the shown ones in their rows
    // of the window, the others (the browser panel's, the Links sheet's) owned by it, not shown.
    static void makeToolbars(QMainWindow& window);
    // The frame: makes the tables' menus and items (once, before the features register).
    void buildTables();
    // The frame: binds the handlers and lays the places out (once, after every feature has registered).
    void layOut();
    // The frame: the run-time items of the first start-up stage (bookmark items, the dynamic-help
    // and Ask Question items of the menu bar); once.
    void addStartupItems(bool dynamicHelpShown);
    // The commands' states by the registered rules; pending items stay disabled.
    void applyRules(const KyEnablingState& state) const;

private:
    struct Place {
        std::string container;
        int order;
        size_t sequence;
        std::u16string item;
        QMenu* menu;
    };
    void bindTables();
    QAction* addRunTimeItem(const char16_t* name, const QString& caption, const char* key, const char16_t* handler);

    QMainWindow& window;
    KyActionRegistry& registry;
    std::map<std::u16string, QMenu*> menus;
    std::map<std::u16string, Handler> handlers;
    std::map<std::u16string, PopupHandler> popupHandlers;
    std::set<QAction*, std::less<>> pending;
    bool tablesBuilt = false;
    std::set<std::u16string> named;
    std::vector<Place> places;
    std::vector<std::pair<std::u16string, EnableRule>> rules;
    std::vector<std::function<void()>> laidOut;
};
