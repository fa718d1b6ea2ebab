// The program object's settings of the View and Options commands and their dialogs.
#include "KyOptionsSettings.h"

#include "prgclass.h"

namespace KyOptionsSettings {

interfaceclass* interfaceRecord()
{
    return prg ? prg->interfaceRecord : nullptr;
}

prgconfigclass* configRecord()
{
    return prg ? prg->configRecord : nullptr;
}

toolsclass* toolSettings()
{
    return prg ? prg->toolSettings : nullptr;
}

int styleInUse()
{
    return prg ? prg->styleInUse : 0;
}

int styleChosen()
{
    return prg ? prg->styleChosen : -1;
}

void setStyleChosen(int style)
{
    if (prg) prg->styleChosen = style;
}

int64_t editorConfiguration()
{
    // When isEngineLoaded() is false the answer is -1 and the runtime is not asked for a
    // configuration; boundEditorConfiguration leaves this test out for callers that have bound the
    // engine themselves.
    if (!prg || !prg->runtime.isEngineLoaded()) return -1;
    return prg->runtime.getEditorConfiguration();
}

int64_t boundEditorConfiguration()
{
    return prg ? prg->runtime.getEditorConfiguration() : -1;
}

bool writeAll()
{
    return prg && prg->writeToRegistry();
}

bool deleteStoredPasswords(QWidget* owner)
{
    // Type 2: the passwords only.
    return prg && prg->DeleteRegistryInfo(owner, 2, 0);
}

const char16_t* installFolder()
{
    // The pointer leads into the program object's own string: copy the text if it must outlast a
    // change of the folder or the object.
    return prg ? prg->installFolder.c_str() : u"";
}

void setOutsideFile(const std::u16string& path)
{
    if (prg) prg->runtime.outsideFileName.setString(path.c_str());
}

}  // namespace KyOptionsSettings
