// The maker's contact and help pages, opened through the engine's help entry when it is bound
// (KyWindowHelpers.h, both "help" sections).
//
// The library's headers come first: Qt defines "slots" as a macro, which the containers use as a name.
#include "GlobalConfigClass.h"
#include "KyUtility.h"
#include "KyWide.h"
#include "QXEBinding.h"
#include "StrStore.h"

#include "KyWindowHelpers.h"

namespace {

const char16_t* const HelpVersion = u"22.0300 Orvane";

void openHelpLink(const StrStore& link)
{
    // The engine shows it where it can (the integrated browser); otherwise the desktop's browser.
    if (QXEIsBound() && QXEDisplayHelpW && QXEDisplayHelpW(0, QXEHelpOpenUrl, link.c_str(), 0) == 1) return;
    OpenURL(nullptr, link.c_str(), 0);
}

StrStore encodedVersion()
{
    StrStore version;
    version.encodeURL(HelpVersion, 0);
    return version;
}

}  // namespace

namespace KyStuff {

void getContactLink(StrStore& out, const char16_t* subject)
{
    out.setString(GlobalConfigClass::MakerWebSite);
    out << u"/contactus.php?s=" << subject << u"&v=" << encodedVersion();
}

bool getDynamicHelpLink(StrStore& out, int message, const char16_t* key)
{
    if (message < 0 || !key || !*key) return false;
    StrStore encodedKey;
    encodedKey.encodeURL(key, 0);
    out.setString(GlobalConfigClass::MakerWebSite);
    out << u"/help.php?m=" << KyWide::format(u"%d", message).c_str() << u"&h=" << encodedKey << u"&v="
        << encodedVersion();
    return true;
}

}  // namespace KyStuff

void KyAskQuestion()
{
    StrStore link;
    KyStuff::getContactLink(link, u"Ask+a+Question");
    openHelpLink(link);
}

void KySendFeedback()
{
    StrStore link;
    KyStuff::getContactLink(link, u"Feedback");
    openHelpLink(link);
}

bool KyDynamicHelp(int message, const char16_t* key)
{
    StrStore link;
    if (!KyStuff::getDynamicHelpLink(link, message, key)) return false;
    openHelpLink(link);
    return true;
}
