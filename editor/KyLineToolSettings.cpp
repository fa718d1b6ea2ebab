// The line tools' settings from the program object.
#include "KyLineToolSettings.h"

#include "interfaceclass.h"
#include "prgclass.h"
#include "prgconfigclass.h"

KyLineToolSettings KyLineToolSettings::current()
{
    // Starts from the defaults and is returned by value, a snapshot of the settings.
    KyLineToolSettings settings;
    if (!prg) return settings;
    // Each record is tested on its own, so a missing one leaves only its own fields at their
    // defaults.
    if (prg->configRecord) settings.tabWidth = prg->configRecord->tabWidth;
    if (const interfaceclass* ui = prg->interfaceRecord) {
        settings.indentLineByLine = (ui->flags40 & interfaceclass::Flags40UseTabCharacter) != 0;
        settings.indentToPrevious = (ui->flags4 & interfaceclass::Flags4SmartIndent) != 0;
    }
    return settings;
}
