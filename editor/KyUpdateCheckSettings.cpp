// The program object's settings of the update checks.
#include "KyUpdateCheckSettings.h"

#include "QXEBinding.h"
#include "UpdateCheckControl.h"
#include "interfaceclass.h"
#include "prgclass.h"
#include "qxeapi.h"

namespace KyUpdateCheckSettings {

UpdateCheckControl* control()
{
    return prg ? prg->updateControl : nullptr;
}

interfaceclass* interfaceRecord()
{
    return prg ? prg->interfaceRecord : nullptr;
}

bool quietStart()
{
    return prg && (prg->runtime.flags & volatileclass::FlagQuietStart);
}

void markFullCheckDue()
{
    if (prg) prg->runtime.flags |= volatileclass::FlagUpdateCheckDue;
}

void copyConfigurationVersion()
{
    // A negative handle means that no configuration is loaded. In that case, or without a holder
    // or an engine, the version text already held stays as it is.
    if (!prg || !prg->updateControl || prg->runtime.configurationHandle < 0 || !QXEIsBound()) return;
    const char16_t* version = QXEGetStringW(prg->runtime.configurationHandle, QXEConfigTextVersion);
    // A null answer is stored as an empty text, so the version of an earlier configuration does
    // not linger.
    prg->updateControl->configurationVersion.setString(version ? version : u"");
}

int64_t engineDayNumber()
{
    if (!QXEIsBound()) return -1;
    // This request has to go before the read, because it tells the engine that the number is
    // wanted.
    QXESetInteger3(QXEGlobalIntDayNumberWanted, 1);
    return QXEGetInteger3EZ(QXEGlobalIntDayNumber);
}

}  // namespace KyUpdateCheckSettings
