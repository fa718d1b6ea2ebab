// The line tools' settings from the program object.
#include "KyLineToolSettings.h"

#include "interfaceclass.h"
#include "prgclass.h"
#include "prgconfigclass.h"

KyLineToolSettings KyLineToolSettings::current()
{
    KyLineToolSettings settings;
    if (!prg) return settings;
    if (prg->configRecord) settings.tabWidth = prg->configRecord->tabWidth;
    if (const interfaceclass* ui = prg->interfaceRecord) {
        settings.indentLineByLine = (ui->flags40 & Flags40IndentLineByLine) != 0;
        settings.indentToPrevious = (ui->flags4 & Flags4IndentToPrevious) != 0;
    }
    return settings;
}
