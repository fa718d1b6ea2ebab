// The Search commands.
#include "KyFormCommands.h"
#include "KySearchFeature.h"

void KySearchFeature::registerCommands(KyFormCommands& commands)
{
    // Find and replace come with the search dialogs: their items wait in KyCommandsToCome.
    (void)commands;
}
