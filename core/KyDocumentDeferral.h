// Deferred deletion of editor documents: the main window keeps a document that is no longer wanted
// until its idle clean-up, so that a view still showing it is pointed elsewhere first. Registered
// with the other roles of the window (KyMainWindowRoles.h); without it (null) the caller disposes
// of the document at once.
#pragma once

#include <functional>

class KyDocumentDeferral {
public:
    virtual ~KyDocumentDeferral() = default;

    // Takes the document onto the deferred-deletion list, which the idle clean-up empties by calling
    // dispose. False when the window keeps no such list: the caller disposes of it at once.
    virtual bool deferDeletion(void* document, std::function<void()> dispose) = 0;
};

// The registered deferral role when the caller runs on the registering thread, else null.
KyDocumentDeferral* KyGetDocumentDeferral();
