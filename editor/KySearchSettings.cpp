// The settings of find and replace in the program object.
#include "KySearchSettings.h"

#include "StrStoreEx.h"
#include "interfaceclass.h"
#include "prgclass.h"
#include "prgconfigclass.h"

namespace KySearchSettings {

namespace {

// Gives the address of the live option word, so reads and changes share one lookup. It is null
// without the program object or the record, and for a value outside the enum; callers must test
// it.
uint32_t* word(Word which)
{
    if (!prg) return nullptr;
    switch (which) {
    case EditorFlags40:
        return prg->configRecord ? &prg->configRecord->flags40 : nullptr;
    case InterfaceFlags3:
        return prg->interfaceRecord ? &prg->interfaceRecord->flags3 : nullptr;
    case InterfaceFlags4:
        return prg->interfaceRecord ? &prg->interfaceRecord->flags4 : nullptr;
    }
    return nullptr;
}

}  // namespace

bool isSet(Word which, uint32_t bit)
{
    const uint32_t* w = word(which);
    // For a mask of several bits, one set bit is enough.
    return w && (*w & bit);
}

void set(Word which, uint32_t bit, bool on)
{
    // The other bits of the word are kept: 0x5 with bit 0x4 turned off becomes 0x1.
    if (uint32_t* w = word(which)) *w = on ? (*w | bit) : (*w & ~bit);
}

void toggle(Word which, uint32_t bit)
{
    if (uint32_t* w = word(which)) *w ^= bit;
}

std::u16string dialogOptions()
{
    if (!prg || !prg->interfaceRecord) return {};
    const StrStoreEx& values = prg->interfaceRecord->editorSearchDlgOptions;
    // An independent copy, so a later setDialogOptions does not change what the caller holds.
    return std::u16string(values.c_str(), values.getLength());
}

void setDialogOptions(const std::u16string& values)
{
    if (prg && prg->interfaceRecord) prg->interfaceRecord->editorSearchDlgOptions.setString(values.c_str());
}

void queueCommand(const char16_t* command, unsigned int flags)
{
    if (prg) prg->runtime.addCommand(command, flags);
}

}  // namespace KySearchSettings
