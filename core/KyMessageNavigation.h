// Message navigation as the documents layer asks it of the main window: the next message of the
// active results sheet, showing a message in the editor, and the message searched last.
// Registered with the other roles of the window (KyMainWindowRoles.h); null without a main window.
#pragma once

class QObject;
class msginfoclass;

class KyMessageNavigation {
public:
    // Flags of ViewNextMessageAux.
    static constexpr unsigned int NextErrorsAndWarnings = 0x2;  // errors and warnings only
    static constexpr unsigned int NextMainSheet = 0x4;          // these first make their sheet active
    static constexpr unsigned int NextGroupedSheet = 0x8;
    static constexpr unsigned int NextStylesSheet = 0x10;
    static constexpr unsigned int NextAccessSheet = 0x20;
    // Flags of updateForSelectedMessage.
    static constexpr unsigned int MessageOfGroupedTree = 0x1;
    static constexpr unsigned int MessageOfActiveSheet = 0x2;
    static constexpr unsigned int MessageOfStylesTree = 0x4;
    static constexpr unsigned int MessageQuietly = 0x8;  // the Message Window only, the caret stays
    static constexpr unsigned int MessageOfView = 0x10;  // null message: the one a view selects
    static constexpr unsigned int MessageOfAccessTree = 0x20;

    virtual ~KyMessageNavigation() = default;

    // The next message of the active results sheet (flags above).
    virtual void ViewNextMessageAux(QObject* sender, unsigned int flags) = 0;
    // Shows the message (null with MessageOfView: the selected one of a view) in the editor.
    virtual void updateForSelectedMessage(const msginfoclass* message, unsigned int flags) = 0;
    // The message whose words were searched last (the selection de-bounce reads it).
    virtual void setLastSearchedMessage(const msginfoclass* message) = 0;
};

// The registered main window's navigation role when the caller runs on the registering thread,
// else null.
KyMessageNavigation* KyGetMessageNavigation();
