// The action registry: tables of named actions with unique shortcuts.
#include "KyActionRegistry.h"

#include <QKeySequence>

// Works in two passes: the first only checks and can refuse, the second creates the actions and
// has no failure exit, which keeps a refused table from leaving anything behind.
bool KyActionRegistry::add(const std::vector<Row>& rows, std::u16string* error)
{
    // Check the whole table first, against the registry and against itself.
    std::map<std::u16string, std::u16string> shortcuts;   // portable text -> action name
    for (const auto& [name, action] : actions)
        if (!action->shortcut().isEmpty()) shortcuts[action->shortcut().toString().toStdU16String()] = name;
    std::map<std::u16string, bool> names;
    for (const Row& row : rows) {
        const std::u16string name(row.name ? row.name : u"");
        // A null name counts as empty and is refused, so the second pass can use row.name
        // unchecked.
        if (name.empty() || actions.count(name) || names.count(name)) {
            if (error) *error = u"The action name \"" + name + u"\" is used twice.";
            return false;
        }
        names[name] = true;
        if (!row.shortcut || !*row.shortcut) continue;
        // Going through QKeySequence gives one spelling per shortcut: "ctrl+s" and "Ctrl+S" both
        // become "Ctrl+S" and collide.
        const std::u16string key = QKeySequence(QString::fromLatin1(row.shortcut)).toString().toStdU16String();
        const auto taken = shortcuts.find(key);
        if (taken != shortcuts.end()) {
            if (error) *error = u"The shortcut " + key + u" of \"" + name + u"\" is taken by \"" + taken->second + u"\".";
            return false;
        }
        shortcuts[key] = name;
    }
    for (const Row& row : rows) {
        auto* action = new QAction(QString::fromStdU16String(row.text ? row.text : u""), owner);
        action->setObjectName(QString::fromStdU16String(row.name));
        if (row.shortcut && *row.shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut)));
        // The handler is copied, so the table may go after the call. A row without one still gets
        // its action.
        if (row.handler) QObject::connect(action, &QAction::triggered, owner, [handler = row.handler] { handler(); });
        actions[row.name] = action;
    }
    return true;
}

QAction* KyActionRegistry::find(const std::u16string& name) const
{
    // The match is exact, including case.
    const auto found = actions.find(name);
    return found == actions.end() ? nullptr : found->second;
}
