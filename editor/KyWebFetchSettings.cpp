// The web fetch's settings from the program object.
#include "KyWebFetchSettings.h"

#include <memory>

#include "KyRegistryExW.h"
#include "StringArrayStore.h"
#include "interfaceclass.h"
#include "prgclass.h"

interfaceclass* KyWebFetchSettings::record()
{
    return prg ? prg->interfaceRecord : nullptr;
}

bool KyWebFetchSettings::bit(uint32_t interfaceclass::*word, uint32_t mask, bool fallback)
{
    const interfaceclass* ui = record();
    return ui ? (ui->*word & mask) != 0 : fallback;
}

void KyWebFetchSettings::setBit(uint32_t interfaceclass::*word, uint32_t mask, bool on)
{
    if (interfaceclass* ui = record()) ui->*word = on ? (ui->*word | mask) : (ui->*word & ~mask);
}

namespace {

KyRegistryExW* settingsRegistry(std::unique_ptr<KyRegistryExW>& own)
{
    if (prg && prg->registry) return prg->registry;
    own = std::make_unique<KyRegistryExW>();
    return own.get();
}

}  // namespace

void KyWebFetchSettings::readList(StringArrayStore& list, const char16_t* key, unsigned int flags)
{
    std::unique_ptr<KyRegistryExW> own;
    list.readFromRegistry(settingsRegistry(own), HKEY_CURRENT_USER, key, -1, flags);
}

void KyWebFetchSettings::writeList(const StringArrayStore& list, const char16_t* key, unsigned int flags)
{
    std::unique_ptr<KyRegistryExW> own;
    list.writeToRegistry(settingsRegistry(own), HKEY_CURRENT_USER, key, -1, flags);
}
