// KyFormCommands: how a feature of the main window adds its commands. A feature adds rows to the
// action registry (name, caption, key, handler), the enable rules of its commands, and places its
// actions in the window's menus, toolbars and popup menus by their object names. Places are laid
// out once every feature has registered: within a container, by the order number given, then in
// the order of the calls, so that a feature's items keep their place whatever order the features
// register in.
#pragma once

#include "KyActionRegistry.h"

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

class QMainWindow;
class QMenu;
class QToolBar;
struct KyEnablingState;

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

    // The frame: lays the places out (once, after every feature has registered).
    void layOut();
    // The commands' states by the registered rules.
    void applyRules(const KyEnablingState& state) const;

private:
    struct Place {
        std::string container;
        int order;
        size_t sequence;
        std::u16string item;
        QMenu* menu;
    };
    QMainWindow& window;
    KyActionRegistry& registry;
    std::vector<Place> places;
    std::vector<std::pair<std::u16string, EnableRule>> rules;
    std::vector<std::function<void()>> laidOut;
};
