// The pretty-print profile menus.
#include "KyTidyProfiles.h"

#include "KyMainWindowStatus.h"
#include "KyToolsProgram.h"
#include "QXEBinding.h"

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>

#include <utility>

namespace {

// An engine that never stops answering must not hang the menu.
constexpr int MostProfiles = 1000;

QString qs(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

std::vector<std::u16string> engineNames(int64_t configuration)
{
    std::vector<std::u16string> names;
    // Without a valid configuration the list is empty and the engine isn't called.
    if (configuration < 0) return names;
    for (int i = 0; i < MostProfiles; ++i) {
        const char16_t* name = QXEGetString2W(configuration, QXEConfigTidyProfileName, i);
        // The engine has no count to ask for; a null name marks the end of the list.
        if (!name) break;
        // Copies the text, so the list doesn't depend on how long the engine keeps its string.
        names.emplace_back(name);
    }
    return names;
}

}  // namespace

QMenu* KyTidyProfiles::submenu() const
{
    return context.frame.mainWindow().findChild<QMenu*>(QStringLiteral("ToolsTidyProfilesSubmenu"));
}

QMenu* KyTidyProfiles::buttonMenu() const
{
    return context.frame.mainWindow().findChild<QMenu*>(QStringLiteral("TidyBtn"));
}

QAction* KyTidyProfiles::toolbarSeparator() const
{
    QMenu* menu = buttonMenu();
    if (!menu) return nullptr;
    const QList<QAction*> items = menu->actions();
    // Starts at 1 because each step looks at the item before. The separator directly above the
    // help item is the place where added items go in.
    for (qsizetype i = 1; i < items.size(); ++i)
        if (items[i]->objectName() == QStringLiteral("TidyHelpBtn") && items[i - 1]->isSeparator()) return items[i - 1];
    return nullptr;
}

QAction* KyTidyProfiles::makeItem(const QString& caption, const QString& hint, QObject* owner)
{
    auto* item = new QAction(caption, owner);
    // The hint is more than help text: rebuild recognises the profile items in the button's menu
    // by the prefix of this status tip.
    item->setStatusTip(hint);
    item->setToolTip(hint);
    return item;
}

void KyTidyProfiles::ToolsTidyProfilesSubmenuPopup()
{
    const int64_t configuration = KyToolsProgram::engineConfiguration();
    // The list has no value until the first opening, and TidyProfileClick does nothing until then.
    if (!tidyProfileList) tidyProfileList.emplace();
    std::vector<std::u16string> names = engineNames(configuration);
    // The menus are rebuilt only when the names differ from the last ones or a reload asked for
    // it, so an ordinary opening keeps its items.
    if (names != *tidyProfileList || mustRebuild) rebuild(configuration, std::move(names));
    // Done even without a rebuild, because the current profile can change while the list stays the
    // same.
    ToolsTidyProfilesUpdateCurrentProfile();
}

void KyTidyProfiles::rebuild(int64_t configuration, std::vector<std::u16string> names)
{
    ++buildCount;
    mustRebuild = false;
    *tidyProfileList = std::move(names);
    QMenu* sub = submenu();
    QMenu* button = buttonMenu();
    const QString prefix = QString::fromUtf16(HintPrefix);
    if (button) {
        // The button's menu also holds items of its own, so only those added here are removed,
        // known by hint prefix or marker. actions() returns a copy of the list, so removing while
        // looping is sound.
        for (QAction* item : button->actions())
            if (item->statusTip().startsWith(prefix) || item->data() == QVariant(AddedItemMarker)) {
                button->removeAction(item);
                delete item;
            }
    }
    if (sub) {
        // The submenu is filled entirely by this method and can be emptied without looking at the
        // items.
        for (QAction* item : sub->actions()) {
            sub->removeAction(item);
            delete item;
        }
    }
    delete submenuGroup;
    delete buttonGroup;
    submenuGroup = sub ? new QActionGroup(sub) : nullptr;
    buttonGroup = button ? new QActionGroup(button) : nullptr;
    // The optional policy lets a group have no item checked, as happens when the engine's current
    // profile matches none of the names.
    for (QActionGroup* group : {submenuGroup, buttonGroup})
        if (group) group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);

    // Looked up after the old items are gone. If it is null, insertAction appends at the end of
    // the menu.
    QAction* before = toolbarSeparator();
    for (size_t i = 0; i < tidyProfileList->size(); ++i) {
        // The hint is fetched by position, so i must be the engine's own index; names must stay in
        // the engine's order and may not be sorted.
        const char16_t* hintText = QXEGetString2W(configuration, QXEConfigTidyProfileHint, static_cast<int32_t>(i));
        // A missing or empty hint gets the substitute text but keeps the prefix, without which the
        // next rebuild would not find the item.
        const QString hint = prefix + (hintText && *hintText ? QString::fromUtf16(hintText) : QString::fromUtf16(NoHint));
        const QString caption = qs((*tidyProfileList)[i]);
        // Makes a separate action for each menu, since each one belongs to its own menu and its
        // own group.
        auto place = [&](QMenu* menu, QActionGroup* group, QAction* at) {
            if (!menu) return;
            QAction* item = makeItem(caption, hint, menu);
            item->setCheckable(true);
            // TidyProfileClick reads this index back to find the name in the list.
            item->setData(static_cast<int>(i));
            group->addAction(item);
            // With the item as context the connection ends when the item is deleted. The captured
            // this must outlive the menu items.
            QObject::connect(item, &QAction::triggered, item, [this, item] { TidyProfileClick(item); });
            menu->insertAction(at, item);
        };
        place(sub, submenuGroup, nullptr);
        place(button, buttonGroup, before);
    }

    QAction* reloadImage = context.parts.actions.find(u"FileReload");
    auto reloadItem = [&](QMenu* menu, QAction* at, bool marked) {
        if (!menu) return;
        QAction* separator = new QAction(menu);
        separator->setSeparator(true);
        QAction* reload = makeItem(QStringLiteral("Reload Profiles"),
                                   QStringLiteral("Reload the Pretty Print/Fix HTML Tool profiles."), menu);
        reload->setObjectName(QStringLiteral("TidyReloadProfiles"));
        if (reloadImage) reload->setIcon(reloadImage->icon());
        // Only the button's menu needs the marker; the submenu is emptied whole.
        if (marked) {
            separator->setData(AddedItemMarker);
            reload->setData(AddedItemMarker);
        }
        QObject::connect(reload, &QAction::triggered, reload, [this] { TidyReloadProfilesClick(); });
        menu->insertAction(at, separator);
        menu->insertAction(at, reload);
    };
    reloadItem(sub, nullptr, false);
    // Inserted before the same separator, after the profiles: the order becomes profiles, new
    // separator, reload item, old separator, help.
    reloadItem(button, before, true);
}

void KyTidyProfiles::ToolsTidyProfilesUpdateCurrentProfile()
{
    const int64_t configuration = KyToolsProgram::engineConfiguration();
    const char16_t* current = configuration >= 0 ? QXEGetStringW(configuration, QXEConfigTextTidyProfile) : nullptr;
    // No configuration or no current profile gives an empty name, which unchecks the profiles that
    // have a caption.
    const QString name = QString::fromUtf16(current ? current : u"");
    for (QActionGroup* group : {submenuGroup, buttonGroup}) {
        if (!group) continue;
        for (QAction* item : group->actions())
            item->setChecked(item->text() == name);
    }
}

void KyTidyProfiles::TidyProfileClick(QAction* sender)
{
    if (!sender || !tidyProfileList) return;
    bool ok = false;
    const int index = sender->data().toInt(&ok);
    // With three profiles the indexes 0 to 2 pass and 3 is refused. After a reload the list is
    // empty, so an old item can't pick a wrong profile before the rebuild.
    if (!ok || index < 0 || static_cast<size_t>(index) >= tidyProfileList->size()) return;
    const int64_t configuration = KyToolsProgram::engineConfiguration();
    if (configuration < 0) return;
    // Only the engine is told here; the check marks are set from its answer at the next opening.
    QXESetStringW(configuration, QXEConfigTextTidyProfile, (*tidyProfileList)[static_cast<size_t>(index)].c_str());
}

void KyTidyProfiles::TidyReloadProfilesClick()
{
    const int64_t configuration = KyToolsProgram::engineConfiguration();
    if (configuration >= 0) {
        const KyMainWindowStatus* status = KyGetMainWindowStatus();
        QXEHTMLConfiguration(status ? status->applicationWindow() : 0, configuration, QXEConfigOpReloadTidyProfiles);
    }
    // The list is emptied but keeps its value, and the menus stay as they are until the next
    // opening.
    if (tidyProfileList) tidyProfileList->clear();
    mustRebuild = true;   // rebuilt at the next opening even when the engine's names stay the same
}
