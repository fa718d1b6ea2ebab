// The tag and inserter settings from the program object.
#include "KyTagSettings.h"

#include "interfaceclass.h"
#include "prgclass.h"
#include "prgconfigclass.h"

namespace KyTagSettings {

namespace {

// The pointer to member lets one function test a bit in whichever word of the record the caller
// names. The fallback counts only when the record is missing; a clear bit in an existing record
// answers false even if the fallback is true.
bool interfaceBit(uint32_t interfaceclass::*word, uint32_t bit, bool fallback)
{
    if (!prg || !prg->interfaceRecord) return fallback;
    return (prg->interfaceRecord->*word & bit) != 0;
}

}  // namespace

bool insertUppercase()
{
    // This bit lives in the configuration record, not the interface record, so interfaceBit cannot
    // read it.
    return prg && prg->configRecord && (prg->configRecord->flags40 & prgconfigclass::Flags40UpperCaseTags) != 0;
}

bool autoTypeEndTags()
{
    return interfaceBit(&interfaceclass::flags3, interfaceclass::Flags3AutoTypeEndTags, false);
}
bool autoCompleteEndTags()
{
    return interfaceBit(&interfaceclass::flags4, interfaceclass::Flags4AutoCompleteEndTags, true);
}
bool smartIndent()
{
    return interfaceBit(&interfaceclass::flags4, interfaceclass::Flags4SmartIndent, true);
}
bool useTabCharacter()
{
    return interfaceBit(&interfaceclass::flags40, interfaceclass::Flags40UseTabCharacter, false);
}
bool repeatTipAllowed()
{
    return interfaceBit(&interfaceclass::tipFlags, interfaceclass::TipFlagsRepeatLast, false);
}

void clearRepeatTip()
{
    // Clears the one bit and leaves the other tip flags as they are.
    if (prg && prg->interfaceRecord) prg->interfaceRecord->tipFlags &= ~interfaceclass::TipFlagsRepeatLast;
}

bool hasInterfaceRecord()
{
    return prg && prg->interfaceRecord;
}

uint32_t textInserterFlags()
{
    // The default has the low twelve bits set except bit 1 (0xFFF - 0x2).
    return prg && prg->interfaceRecord ? prg->interfaceRecord->textInserterFlags : 0xFFDu;
}

void setTextInserterFlags(uint32_t flags)
{
    if (prg && prg->interfaceRecord) prg->interfaceRecord->textInserterFlags = flags;
}

PointerArrayManagerT<InserterClass>* inserters()
{
    return prg ? prg->runtime.inserters.get() : nullptr;
}

bool engineConfigurationLoaded()
{
    // Looks at the handle only and loads nothing, so it can be asked without the cost of
    // engineConfiguration.
    return prg && prg->runtime.configurationHandle >= 0;
}

int64_t engineConfiguration()
{
    return prg ? prg->runtime.getEditorConfiguration() : -1;
}

StrStore appDataFolder()
{
    return prg ? prg->appDataFolder : StrStore();
}

StrStore installFolder()
{
    return prg ? prg->installFolder : StrStore();
}

}  // namespace KyTagSettings
