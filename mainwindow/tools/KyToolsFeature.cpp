// The Tools commands.
#include "KyFormCommands.h"
#include "KyToolsFeature.h"

void KyToolsFeature::registerCommands(KyFormCommands& commands)
{
    // Tidy, the quick tools and spelling come later: their items wait in KyCommandsToCome.
    (void)commands;
}
