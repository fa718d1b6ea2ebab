// The engine's help pages, shown by the window's browser or handed to the desktop's opener.
#include "KyHelpPages.h"

#include "KyLauncher.h"

#include <atomic>
#include <utility>

namespace {

KyHelpPageShower& installed()
{
    // Built on first use, so a shower can be installed even while other static objects are being
    // set up.
    static KyHelpPageShower shower;
    return shower;
}

std::atomic<bool>& isInstalled()
{
    static std::atomic<bool> flag{false};
    return flag;
}

}  // namespace

void KySetHelpPageShower(KyHelpPageShower shower)
{
    // Tested before the move, which leaves the parameter unspecified.
    isInstalled() = static_cast<bool>(shower);
    installed() = std::move(shower);
}

bool KyPageShowerInstalled()
{
    // Reads only the atomic flag, not the function object, which has no lock.
    return isInstalled();
}

bool KyShowPageInWindow(const std::u16string& address)
{
    const KyHelpPageShower& shower = installed();
    return !address.empty() && shower && shower(address);
}

int32_t KyShowHelpPage(const char16_t* address)
{
    if (!address || !*address) return 0;
    const std::u16string target(address);
    // A shower that declines the page falls through to the desktop; the caller cannot tell which
    // one showed it.
    if (const KyHelpPageShower& shower = installed(); shower && shower(target)) return 1;
    return KyLauncher::current().openWithDesktop(target) ? 1 : 0;
}
