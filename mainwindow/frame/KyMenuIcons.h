// KyMenuIconSet: the images of the main window's menu, toolbar and context-menu items (the table
// KyMenuIcons of KyMenuTables.h). Desktop icons come by their freedesktop names from the platform's
// theme, else from the Adwaita theme (set as the fallback when the platform names none), in their
// full-colour or symbolic form; the editor's own commands have images of their own in the
// resource folder ":/menuicons". User-interface thread.
#pragma once

#include <QIcon>

class QAction;
class QWidget;

class KyMenuIconSet {
public:
    // Sets the fallback theme when there is none.
    KyMenuIconSet();
    // The icon of an icon name of the table (a null icon when nothing answers to it).
    static QIcon icon(const char* name);
    // Gives the item its table icon, when it has one.
    void apply(const char16_t* item, QAction* action) const;
};
