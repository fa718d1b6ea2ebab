// The maker's contact and help page links (KyWindowHelpers.h, "help and contact links"); the help
// feature of the main window opens them.
//
// The library's headers come first: Qt defines "slots" as a macro, which the containers use as a name.
#include "GlobalConfigClass.h"
#include "KyUtility.h"
#include "KyWide.h"
#include "StrStore.h"

#include "KyWindowHelpers.h"

namespace {

const char16_t* const HelpVersion = u"22.0300 Orvane";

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
