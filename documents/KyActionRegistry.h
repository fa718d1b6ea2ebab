// KyActionRegistry: the editor's named commands as QActions, made from tables.
//
// A row names the action, its text, its shortcut (Qt's portable text, "Ctrl+S"; empty for none)
// and what it does. Names are unique and so are shortcuts: a row whose name or shortcut is taken
// already is refused with an error naming both rows, and nothing of its table is added, so that a
// table never half-applies. The actions belong to the registry's parent. User-interface thread.
#pragma once

#include <QAction>

#include <functional>
#include <map>
#include <string>
#include <vector>

class KyActionRegistry {
public:
    struct Row {
        const char16_t* name;
        const char16_t* text;
        const char* shortcut;
        std::function<void()> handler;
    };

    explicit KyActionRegistry(QObject* parent) : owner(parent) {}
    KyActionRegistry(const KyActionRegistry&) = delete;
    KyActionRegistry& operator=(const KyActionRegistry&) = delete;

    // Adds every row, or none: false with error set when a name or shortcut repeats.
    bool add(const std::vector<Row>& rows, std::u16string* error);
    // The action of a name, or null.
    QAction* find(const std::u16string& name) const;
    size_t size() const { return actions.size(); }
    // Every action, in the order of their names.
    std::vector<QAction*> all() const
    {
        std::vector<QAction*> out;
        for (const auto& [name, action] : actions) out.push_back(action);
        return out;
    }

private:
    QObject* owner;
    std::map<std::u16string, QAction*> actions;   // owned by owner
};
