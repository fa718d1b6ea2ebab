// Inserter items: the drop-down menus of an inserter toolbar.
#include "ticlass.h"

#include <QAction>
#include <QFont>
#include <QIcon>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVariant>

#include "KyException.h"
#include "KyWide.h"

namespace {

// Builds an inserter toolbar's menus from the loaded items and links their actions back to those
// items. ConstructMenu2 walks the array in order, finds or makes the top-level menu, lets
// ConstructMenu3 descend the submenu path, and adds an entry, a separator or a decoration there.
// The item pointer is stored as a property on the action, and itemOf reads it back when a hook
// receives that action.
constexpr const char* ItemProperty = "qmInserterItem";

QString toQ(const StrStore& text)
{
    return QString::fromUtf16(text.c_str(), static_cast<qsizetype>(text.getLength()));
}

// Captions come from files: "&" is a character there, not an access key.
QString captionText(const StrStore& text)
{
    return toQ(text).replace(u'&', QStringLiteral("&&"));
}

// Stored as void*, the type itemOf asks for; the two must change together.
void setItem(QObject* object, ticlass* item)
{
    object->setProperty(ItemProperty, QVariant::fromValue(static_cast<void*>(item)));
}

// A missing text equals an empty one.
bool equalNoCase(const StrStore* a, const StrStore* b)
{
    const size_t na = a ? a->getLength() : 0;
    const size_t nb = b ? b->getLength() : 0;
    if (na != nb) return false;
    return na == 0 || KyWide::icmp(a->c_str(), b->c_str()) == 0;
}

// The hooks are copied into the handler, so the caller's object may go away. With the toolbar as
// context, the connection ends when the toolbar is destroyed.
void bindMenu(QMenu* menu, const ticlass::MenuHooks& hooks, QToolBar* toolbar)
{
    QObject::connect(menu, &QMenu::aboutToHide, toolbar, [menu, hooks] {
        if (hooks.select) hooks.select(menu->menuAction(), false);
    });
}

}  // namespace

ticlass* ticlass::itemOf(const QAction* action)
{
    if (!action) return nullptr;
    const QVariant value = action->property(ItemProperty);
    return value.isValid() ? static_cast<ticlass*>(value.value<void*>()) : nullptr;
}

// Walks the path one part at a time: "A->B" finds or makes A under parent, then B under A. An
// empty path answers parent itself.
QMenu* ticlass::ConstructMenu3(QMenu* parent, const StrStore& path)
{
    std::u16string rest(path.c_str(), path.getLength());
    QMenu* place = parent;
    while (place) {
        // Skips empty parts, so "->A->->B->" leads to the same submenu as "A->B".
        while (rest.rfind(u"->", 0) == 0)
            rest.erase(0, 2);
        if (rest.empty()) return place;
        const size_t arrow = rest.find(u"->");
        const std::u16string part = rest.substr(0, arrow);
        rest = arrow == std::u16string::npos ? std::u16string() : rest.substr(arrow + 2);
        // The doubling must match the text given to addMenu, or an existing submenu with "&" in
        // its name would not be found again.
        const QString caption = QString::fromStdU16String(part).replace(u'&', QStringLiteral("&&"));
        QMenu* found = nullptr;
        for (QAction* action : place->actions())
            if (action->menu() && action->text() == caption) {
                found = action->menu();
                break;
            }
        if (!found) found = place->addMenu(caption);
        place = found;
    }
    return place;
}

void ticlass::ConstructMenu2(QToolBar* toolbar, PointerArrayManagerT<ticlass>* array, const MenuHooks& hooks)
{
    if (!array) throw Exception(u"ticlass::ConstructMenu2(): array is nullptr");
    if (!toolbar) throw Exception(u"ticlass::ConstructMenu2(): toolbar is nullptr");
    // The loop runs over a copy of the action list, so removing is allowed. The menus go through
    // deleteLater because a rebuild may start from a click in one of them, while that menu is
    // still in use.
    for (QAction* action : toolbar->actions()) {
        toolbar->removeAction(action);
        if (QMenu* menu = action->menu()) menu->deleteLater();
    }
    bool firstMade = false;
    const ticlass* previous = nullptr;
    QMenu* previousPlace = nullptr;
    for (size_t i = 0; i < array->size(); ++i) {
        ticlass* item = array->at(i);
        if (!item) continue;
        QMenu* place = nullptr;
        const bool hasPath = item->submenu && item->submenu->getLength() != 0;
        // Shortcut for neighbours with the same path. It ignores case, while the lookups below
        // compare exact text: "lists" directly after "Lists" joins its submenu, but further down
        // it would get its own.
        if (hasPath && previous && previousPlace && equalNoCase(item->menu.get(), previous->menu.get())
            && equalNoCase(item->submenu.get(), previous->submenu.get())) {
            place = previousPlace;
        } else {
            const QString caption = item->menu ? captionText(*item->menu) : QString();
            // Items of one menu need not be adjacent in the file. Items without a menu name share
            // the menu with the empty caption.
            for (QAction* action : toolbar->actions())
                if (action->menu() && action->text() == caption) {
                    place = action->menu();
                    break;
                }
            if (!place) {
                place = new QMenu(caption, toolbar);
                bindMenu(place, hooks, toolbar);
                QAction* top = place->menuAction();
                toolbar->addAction(top);
                // The button exists only once the action is on the toolbar, hence the order.
                if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(top))) {
                    button->setPopupMode(QToolButton::InstantPopup);
                    button->setMinimumWidth(17);
                    if (!firstMade) {
                        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
                        QFont bold = button->font();
                        bold.setBold(true);
                        button->setFont(bold);
                    }
                }
                if (!firstMade && hooks.firstMenuIcon) top->setIcon(hooks.firstMenuIcon());
                // Set after both tests above, so the bold font, the text beside the icon and the
                // first icon go to one menu.
                firstMade = true;
            }
            if (hasPath) {
                place = ConstructMenu3(place, *item->submenu);
                if (!place) return;
            }
        }
        // Separators and decorating entries count as the previous item too, so a run of entries
        // keeps its place across them.
        previous = item;
        previousPlace = place;
        const QIcon icon = hooks.icon ? hooks.icon(item->image) : QIcon();
        // Tested before the caption, because finalize gives separators the caption "-" and they
        // would become ordinary entries.
        if (item->isSeparator()) {
            place->addSeparator();
        } else if (item->caption && item->caption->getLength() != 0) {
            StrStore full;
            QAction* action = place->addAction(captionText(item->getFullCaption(full)));
            setItem(action, item);
            if (!icon.isNull()) action->setIcon(icon);
            QObject::connect(action, &QAction::triggered, toolbar, [action, hooks] {
                if (hooks.click) hooks.click(action);
            });
            QObject::connect(action, &QAction::hovered, toolbar, [action, hooks] {
                if (hooks.select) hooks.select(action, true);
            });
        } else {
            // An entry without a caption only decorates its submenu.
            item->finalize_Hint();
            QAction* submenuAction = place->menuAction();
            // With a hint, the submenu's own action stands for the item, so hovering over it can
            // show that hint.
            if (item->hint && item->hint->getLength() != 0) {
                setItem(submenuAction, item);
                QObject::connect(submenuAction, &QAction::hovered, toolbar, [submenuAction, hooks] {
                    if (hooks.select) hooks.select(submenuAction, true);
                });
            }
            if (!icon.isNull()) submenuAction->setIcon(icon);
        }
    }
}
