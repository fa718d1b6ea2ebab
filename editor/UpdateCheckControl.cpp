#include "UpdateCheckControl.h"

#include "KyFileOps.h"
#include "KyPath.h"
#include "KyRegistryExW.h"

void UpdateCheckControl::setUpdateReady(const StrStore& file, int32_t version)
{
    updateFile = file;
    updateVersion = version;
}

bool UpdateCheckControl::autoUpdate(unsigned int)
{
    // No installer runs here: a package manager updates the program.
    return false;
}

void UpdateCheckControl::exiting() {}

namespace AutoUpdateClass {

bool deleteAndClear(const StrStore& file, unsigned int flags)
{
    bool ok = true;
    if (file.getLength() > 0 && KyPath::fileExists(file.c_str())) ok = KyFileOps::deleteFile(file.c_str());
    if (flags & 0x1) {
        KyRegistryExW registry;
        if (registry.OpenKey(KyRegFunctions::ProductKey, true)) {
            if (registry.ValueExists(u"AutoUpdateFilename")) ok = registry.DeleteValue(u"AutoUpdateFilename") && ok;
            if (registry.ValueExists(u"AutoUpdateVersion")) ok = registry.DeleteValue(u"AutoUpdateVersion") && ok;
        } else {
            ok = false;
        }
        registry.CloseKey();
    }
    return ok;
}

}  // namespace AutoUpdateClass
