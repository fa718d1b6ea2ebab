// The Tools commands.
#include "KyFormCommands.h"
#include "KyToolsFeature.h"

void KyToolsFeature::registerCommands(KyFormCommands& commands)
{
    // Tidy and the quick tools come later: their items wait in KyCommandsToCome.
    (void)commands;
}
