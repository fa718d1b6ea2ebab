// The registry of the main window's roles.
#include "KyMainWindowRoles.h"

#include <mutex>
#include <thread>

namespace {
std::mutex rolesLock;
KyMainWindowRoles registered;
// A default id equals no running thread's id, so the getters answer null before the first
// registration.
std::thread::id registeringThread;

// The role when the caller runs on the registering thread, else null.
template <class Role>
Role* onThisThread(Role* KyMainWindowRoles::*role)
{
    // The lock covers the lookup only; the caller uses the role after its release, so the window
    // must be unregistered and destroyed on this same thread.
    std::lock_guard<std::mutex> hold(rolesLock);
    // The member pointer picks the field: &KyMainWindowRoles::tabs reads registered.tabs, which is
    // null when the window lacks that role.
    return registeringThread == std::this_thread::get_id() ? registered.*role : nullptr;
}
}  // namespace

void KySetMainWindowRoles(const KyMainWindowRoles& roles)
{
    std::lock_guard<std::mutex> hold(rolesLock);
    // The whole set is replaced, so a role left null in roles is dropped even if it was registered
    // before.
    registered = roles;
    registeringThread = std::this_thread::get_id();
}

KyMainWindowStatus* KyGetMainWindowStatus()
{
    return onThisThread(&KyMainWindowRoles::status);
}
KyMainWindowShutdown* KyGetMainWindowShutdown()
{
    return onThisThread(&KyMainWindowRoles::shutdown);
}
KyShutdownWindowParts* KyGetShutdownWindowParts()
{
    return onThisThread(&KyMainWindowRoles::shutdownParts);
}
KyMainWindowTabs* KyGetMainWindowTabs()
{
    return onThisThread(&KyMainWindowRoles::tabs);
}
KyMessageNavigation* KyGetMessageNavigation()
{
    return onThisThread(&KyMainWindowRoles::navigation);
}
KyEditorSearch* KyGetEditorSearch()
{
    return onThisThread(&KyMainWindowRoles::search);
}
KyDocumentDeferral* KyGetDocumentDeferral()
{
    return onThisThread(&KyMainWindowRoles::deferral);
}
KyMainWindowCommands* KyGetMainWindowCommands()
{
    return onThisThread(&KyMainWindowRoles::commands);
}
KyWindowFeatureCommands* KyGetWindowFeatureCommands()
{
    return onThisThread(&KyMainWindowRoles::featureCommands);
}
KyWindowTips* KyGetWindowTips()
{
    return onThisThread(&KyMainWindowRoles::tips);
}
KyBatchWizardOpener* KyGetBatchWizardOpener()
{
    return onThisThread(&KyMainWindowRoles::batchWizardOpener);
}
// A further role needs a field in KyMainWindowRoles, its line in of() and a getter like this one;
// without the line in of() the field stays null.
KyEditorWebTargets* KyGetEditorWebTargets()
{
    return onThisThread(&KyMainWindowRoles::webTargets);
}
