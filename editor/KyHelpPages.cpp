// The engine's help pages, shown by the window's browser or handed to the desktop's opener.
#include "KyHelpPages.h"

#include "KyLauncher.h"

#include <utility>

namespace {

KyHelpPageShower& installed()
{
    static KyHelpPageShower shower;
    return shower;
}

}  // namespace

void KySetHelpPageShower(KyHelpPageShower shower)
{
    installed() = std::move(shower);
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
    if (const KyHelpPageShower& shower = installed(); shower && shower(target)) return 1;
    return KyLauncher::current().openWithDesktop(target) ? 1 : 0;
}
