// Adding and placing the main window's commands.
#include "KyException.h"

#include "KyCommandEnabling.h"
#include "KyFormCommands.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <algorithm>

void KyFormCommands::add(const std::vector<KyActionRegistry::Row>& rows)
{
    std::u16string error;
    if (!registry.add(rows, &error)) throw Exception(u"The main window's commands: " + error);
}

void KyFormCommands::enableRule(const char16_t* name, EnableRule rule)
{
    rules.emplace_back(name, std::move(rule));
}

void KyFormCommands::place(const char* container, int order, std::initializer_list<const char16_t*> items)
{
    for (const char16_t* item : items) places.push_back({container, order, places.size(), item, nullptr});
}

void KyFormCommands::placeMenu(int order, QMenu* menu)
{
    places.push_back({"", order, places.size(), {}, menu});
}

void KyFormCommands::layOut()
{
    bindTables();
    std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        return a.container != b.container ? a.container < b.container : a.order < b.order;
    });
    for (const Place& place : places) {
        if (place.menu) {
            window.menuBar()->addMenu(place.menu);
            continue;
        }
        const QString name = QString::fromStdString(place.container);
        QWidget* container = window.findChild<QToolBar*>(name, Qt::FindDirectChildrenOnly);
        if (!container) container = window.findChild<QMenu*>(name);
        if (!container) throw Exception(u"The main window has no menu or toolbar " + name.toStdU16String());
        if (place.item == Separator) {
            if (auto* bar = qobject_cast<QToolBar*>(container)) bar->addSeparator();
            else static_cast<QMenu*>(container)->addSeparator();
            continue;
        }
        QAction* action = registry.find(place.item);
        if (!action) throw Exception(u"The main window has no command " + place.item);
        container->addAction(action);
    }
    places.clear();
    std::vector<std::function<void()>> work;
    work.swap(laidOut);
    for (const auto& step : work) step();
}

void KyFormCommands::applyRules(const KyEnablingState& state) const
{
    for (const auto& [name, rule] : rules)
        if (QAction* action = registry.find(name))
            if (const std::optional<bool> on = rule(state)) action->setEnabled(*on);
    for (QAction* item : pending) item->setEnabled(false);
}
