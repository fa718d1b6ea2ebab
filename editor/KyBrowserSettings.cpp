/*
 * Each function tests the global program pointer anew and keeps nothing itself, so an answer can
 * change between two calls once the object or its configuration record appears.
 */
#include "KyBrowserSettings.h"

#include "interfaceclass.h"
#include "prgclass.h"
#include "prgconfigclass.h"

namespace KyBrowserSettings {

interfaceclass* interfaceRecord()
{
    return prg ? prg->interfaceRecord : nullptr;
}

std::u16string previewExtensions()
{
    // A configured list is returned even when it is empty; the default below stands in only for an
    // absent record.
    if (prg && prg->configRecord) return prg->configRecord->browserPreviewExtensions.c_str();
    return u"htm,html,cfm,cfml,php,php3,php4,shtm,shtml,txt,xhtml";
}

std::u16string sourceScriptFile()
{
    return prg && prg->configRecord ? std::u16string(prg->configRecord->browserScriptGetSourceFile.c_str())
                                     : std::u16string();
}

bool viewUpdatesReady()
{
    return prg && prg->runtime.viewUpdatesReady;
}

bool quietStart()
{
    return prg && (prg->runtime.flags & volatileclass::FlagQuietStart);
}

void queueCommand(const char16_t* command, unsigned int flags)
{
    if (prg) prg->runtime.addCommand(command, flags);
}

}  // namespace KyBrowserSettings
