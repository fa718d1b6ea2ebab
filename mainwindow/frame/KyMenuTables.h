// KyMenuTables: the main window's menu bar, toolbars and context menus as tables. Each row is one
// item: the menu, toolbar, drop-down or context menu that shows it (its object name), the item's
// name, caption (with its "&" access key), key (Qt's portable text, "" for none), kind bits, click
// handler, popup handler and the menu whose items it shows. Rows are in the order the items appear;
// a submenu's rows follow the row that makes it. Features bind handlers by name
// (KyFormCommands::handle); a handler that no feature binds yet is listed in KyCommandsToCome.
// The tables are constant data, read on the user-interface thread.
#pragma once

#include <cstddef>
#include <span>

namespace KyMenuKind {
inline constexpr unsigned Submenu = 0x1;          // has a menu of its own, named after the item
inline constexpr unsigned Hidden = 0x2;           // never shown: exists for its key
inline constexpr unsigned NoCommand = 0x4;        // no click handler is bound to it
inline constexpr unsigned ShowText = 0x8;         // a toolbar button that shows its caption beside its icon
inline constexpr unsigned SeparatorBefore = 0x10; // a separator comes before the item
inline constexpr unsigned Checkable = 0x20;       // a setting that shows a check
}  // namespace KyMenuKind

// Short names of the kinds, for the tables' rows to stay one line each.
namespace KyMenuKindShort {
inline constexpr unsigned Sub = KyMenuKind::Submenu;
inline constexpr unsigned Hid = KyMenuKind::Hidden;
inline constexpr unsigned Sep = KyMenuKind::SeparatorBefore;
inline constexpr unsigned Chk = KyMenuKind::Checkable;
inline constexpr unsigned Text = KyMenuKind::ShowText;
inline constexpr unsigned None = KyMenuKind::NoCommand;
}  // namespace KyMenuKindShort

struct KyMenuRow {
    const char* container;               // object name of the menu, toolbar or context menu
    const char16_t* name;
    const char16_t* caption;
    const char* shortcut = "";
    unsigned kind = 0;
    const char16_t* handler = nullptr;   // click handler; null: the name with "Click" appended
    const char16_t* popup = nullptr;     // run when the item's menu opens; null: none
    const char16_t* itemsOf = nullptr;   // the item shows this menu's items as its own
};

// A toolbar: its object name, title and whether the window shows it (the browser panel and the
// Links sheet show theirs once they exist).
struct KyToolbarPlace {
    const char* name;
    const char16_t* title;
    bool shown;
};

// A context menu: its object name and the handler run when it opens (null: none).
struct KyContextMenuPlace {
    const char* name;
    const char16_t* popup;
};

// A handler that no feature binds yet, and the feature folder that will own it.
struct KyCommandToCome {
    const char16_t* handler;
    const char* folder;
};

// An item's image: a freedesktop icon name, or a resource path (":/...") of the editor's own.
struct KyMenuIcon {
    const char16_t* item;
    const char* icon;
};

// The menu bar; its top-level rows have the container MenuBarName.
inline constexpr const char* MenuBarName = "EditorMainMenuSPX";
std::span<const KyMenuRow> KyMenuBarTable();
std::span<const KyMenuRow> KyMenuBarOptionsTable();   // Options, Help and the maintainer submenu
std::span<const KyMenuRow> KyToolbarTable();
std::span<const KyMenuRow> KyPopupMenuTable();
std::span<const KyToolbarPlace> KyToolbarPlaces();
std::span<const KyContextMenuPlace> KyContextMenuPlaces();
std::span<const KyCommandToCome> KyCommandsToCome();
std::span<const KyMenuIcon> KyMenuIcons();
