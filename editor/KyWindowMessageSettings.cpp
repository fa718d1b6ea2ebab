/*
 * Gives the message handling a narrow way to the global program object. Reads go to its
 * configuration and interface records, while commands, inserter updates and the placement go to
 * its run-time state. Each function tests the pointers it follows on every call and keeps nothing
 * itself.
 */
#include "KyWindowMessageSettings.h"

#include "StrStoreEx.h"
#include "interfaceclass.h"
#include "prgclass.h"
#include "prgconfigclass.h"

namespace KyWindowMessageSettings {

uint32_t editorOptions()
{
    return prg && prg->configRecord ? prg->configRecord->flags40 : 0;
}

uint32_t interfaceFlags40()
{
    return prg && prg->interfaceRecord ? prg->interfaceRecord->flags40 : 0;
}

bool isClipboardWatchTag(const StrStore& tag)
{
    return prg && prg->configRecord && prg->configRecord->isInClipboardWatchArray(tag);
}

void queueCommand(const char16_t* command, unsigned int flags)
{
    if (prg) prg->runtime.addCommand(command, flags);
}

void updateInserters(unsigned int flags)
{
    if (prg) prg->runtime.updateInserters(flags);
}

void rememberMainFormPlacement(const StrStoreEx& placement)
{
    if (!prg) return;
    prg->runtime.mainFormPlacement = placement;
    // Raised on each call, even when the new placement equals the old one.
    prg->runtime.placementChanged = 1;
}

}  // namespace KyWindowMessageSettings
