// The web fetch's settings from the program object.
#include "KyWebFetchSettings.h"

#include "interfaceclass.h"
#include "prgclass.h"

interfaceclass* KyWebFetchSettings::record()
{
    return prg ? prg->interfaceRecord : nullptr;
}

// The member pointer picks the flag word, so one function serves different option words of the
// record. With a mask of several bits, one set bit is enough for true.
bool KyWebFetchSettings::bit(uint32_t interfaceclass::*word, uint32_t mask, bool fallback)
{
    const interfaceclass* ui = record();
    return ui ? (ui->*word & mask) != 0 : fallback;
}

void KyWebFetchSettings::setBit(uint32_t interfaceclass::*word, uint32_t mask, bool on)
{
    if (interfaceclass* ui = record()) ui->*word = on ? (ui->*word | mask) : (ui->*word & ~mask);
}
