// KyTidyProfiles: the menus of the engine's pretty-print profiles, "Select Current Profile" in the
// Tools menu and the same items in the drop-down of the toolbar button TidyBtn. The names and hints
// come from the engine's configuration (indexed texts QXEConfigTidyProfileName and
// QXEConfigTidyProfileHint, read until the engine has none); the current profile is the
// configuration text QXEConfigTextTidyProfile. The menus are rebuilt only when the engine's names
// differ from the ones last read (or after Reload Profiles); each opening sets the check marks.
// User-interface thread only.
#pragma once

#include "KyFormContext.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;

class KyTidyProfiles {
public:
    static constexpr const char16_t* HintPrefix = u"Profile hint: ";
    static constexpr const char16_t* NoHint = u"(not available)";
    // Data of the separator and the Reload Profiles item this class adds to TidyBtn's drop-down.
    static constexpr int AddedItemMarker = 2010021804;

    explicit KyTidyProfiles(KyFormContext context) : context(context) {}
    KyTidyProfiles(const KyTidyProfiles&) = delete;
    KyTidyProfiles& operator=(const KyTidyProfiles&) = delete;

    // Popup of the submenu and of TidyBtn's drop-down: rebuilds both menus when the engine's names
    // changed, then sets the check marks.
    void ToolsTidyProfilesSubmenuPopup();
    // Checks the items that name the engine's current profile, unchecks the others.
    void ToolsTidyProfilesUpdateCurrentProfile();
    // A profile item was chosen: its profile becomes the engine's current one.
    void TidyProfileClick(QAction* sender);
    // The engine reloads its profiles; the next opening rebuilds the menus.
    void TidyReloadProfilesClick();

    int builds() const { return buildCount; }

private:
    QMenu* submenu() const;
    QMenu* buttonMenu() const;
    // The separator in front of TidyBtn's Help item, before which the profile items go.
    QAction* toolbarSeparator() const;
    void rebuild(int64_t configuration, std::vector<std::u16string> names);
    QAction* makeItem(const QString& caption, const QString& hint, QObject* owner);

    KyFormContext context;
    std::optional<std::vector<std::u16string>> tidyProfileList;
    QActionGroup* submenuGroup = nullptr;
    QActionGroup* buttonGroup = nullptr;
    int buildCount = 0;
    bool mustRebuild = true;   // the first opening builds the menus even without profiles
};
