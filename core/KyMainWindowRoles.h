// Registering the main window's roles. The window derives from the role interfaces it carries out
// and registers them in one call once it exists; each lower-layer caller asks for the one role it
// needs (KyGetMainWindowTabs() ...) and finds null when no window carries it. Roles:
//   KyMainWindowStatus.h       status bar, message function, dialog owner, screen
//   KyMainWindowShutdown.h     what shut-down asks of the window
//   KyShutdownWindowParts.h    shut-down steps of window parts not built yet
//   KyMainWindowTabs.h         tab selection for the documents layer
//   KyMessageNavigation.h      next message, selected message, the message searched last
//   KyEditorSearch.h           the text search in the active view
//   KyDocumentDeferral.h       deferred deletion of editor documents
//   KyMainWindowCommands.h     the queued commands' calls into the window (KyOpenRunGuard)
//   KyWindowFeatureCommands.h  the queued commands' calls into window features not built yet
//   KyWindowTips.h             one-time tips and the tip-of-the-day window
//   KyBatchWizardOpener.h      showing the Batch Wizard window
//   KyEditorWebTargets.h       the Batch Wizard's URL targets through the editor's web requests
//
// Threads: register on the user-interface thread; every getter answers null on any other thread,
// so that other threads never touch the window.
#pragma once

#include "KyBatchWizardOpener.h"
#include "KyDocumentDeferral.h"
#include "KyEditorSearch.h"
#include "KyEditorWebTargets.h"
#include "KyMainWindowCommands.h"
#include "KyMainWindowShutdown.h"
#include "KyMainWindowStatus.h"
#include "KyMainWindowTabs.h"
#include "KyMessageNavigation.h"
#include "KyShutdownWindowParts.h"
#include "KyWindowFeatureCommands.h"
#include "KyWindowTips.h"

#include <type_traits>

// The roles one window carries out; null where it carries none.
struct KyMainWindowRoles {
    KyMainWindowStatus* status = nullptr;
    KyMainWindowShutdown* shutdown = nullptr;
    KyShutdownWindowParts* shutdownParts = nullptr;
    KyMainWindowTabs* tabs = nullptr;
    KyMessageNavigation* navigation = nullptr;
    KyEditorSearch* search = nullptr;
    KyDocumentDeferral* deferral = nullptr;
    KyMainWindowCommands* commands = nullptr;
    KyWindowFeatureCommands* featureCommands = nullptr;
    KyWindowTips* tips = nullptr;
    KyBatchWizardOpener* batchWizardOpener = nullptr;
    KyEditorWebTargets* webTargets = nullptr;

    // Every role the window's class derives from.
    template <class Window>
    static KyMainWindowRoles of(Window* window)
    {
        KyMainWindowRoles roles;
        roles.status = as<KyMainWindowStatus>(window);
        roles.shutdown = as<KyMainWindowShutdown>(window);
        roles.shutdownParts = as<KyShutdownWindowParts>(window);
        roles.tabs = as<KyMainWindowTabs>(window);
        roles.navigation = as<KyMessageNavigation>(window);
        roles.search = as<KyEditorSearch>(window);
        roles.deferral = as<KyDocumentDeferral>(window);
        roles.commands = as<KyMainWindowCommands>(window);
        roles.featureCommands = as<KyWindowFeatureCommands>(window);
        roles.tips = as<KyWindowTips>(window);
        roles.batchWizardOpener = as<KyBatchWizardOpener>(window);
        roles.webTargets = as<KyEditorWebTargets>(window);
        return roles;
    }

private:
    template <class Role, class Window>
    static Role* as(Window* window)
    {
        if constexpr (std::is_base_of_v<Role, Window>)
            return window;
        else
            return nullptr;
    }
};

// Registers the window's roles, replacing those registered before; {} when the window goes. The
// calling thread becomes the only one the getters answer on.
void KySetMainWindowRoles(const KyMainWindowRoles& roles);
