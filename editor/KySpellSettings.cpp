// The spell checking's settings and folders from the program object.
#include "KySpellSettings.h"

#include "KySpellCheckCallbacks.h"
#include "KySpellDictionary.h"
#include "KyWide.h"
#include "interfaceclass.h"
#include "prgclass.h"
#include "volatileclass.h"

namespace KySpellSettings {

bool liveSpellingOption()
{
    // The last operand is a masked integer; the && turns it into a plain bool, so a missing
    // object, a missing record and a clear bit all answer false.
    return prg && prg->interfaceRecord && (prg->interfaceRecord->flags3 & interfaceclass::Flags3LiveSpelling);
}

void setLiveSpellingOption(bool on)
{
    if (!prg || !prg->interfaceRecord) return;
    if (on)
        prg->interfaceRecord->flags3 |= interfaceclass::Flags3LiveSpelling;
    else
        prg->interfaceRecord->flags3 &= ~interfaceclass::Flags3LiveSpelling;
}

std::vector<std::u16string> dictionaryFolders()
{
    // The order of the pushes is the search order, since KySpellChecker takes its folders as a
    // list to look through from first to last.
    std::vector<std::u16string> folders;
    if (prg) {
        const char16_t* appData = prg->appDataFolder.c_str();
        const char16_t* install = prg->installFolder.c_str();
        if (appData && *appData) folders.push_back(std::u16string(appData) + u"/Dictionary");
        // Compared without regard to case, so "C:\App" and "c:\app" give one entry and the folder
        // is not searched twice.
        if (install && *install && (!appData || KyWide::icmp(appData, install) != 0))
            folders.push_back(std::u16string(install) + u"/Dictionary");
    }
    for (std::u16string& folder : KySpellDictionary::systemFolders()) folders.push_back(std::move(folder));
    return folders;
}

std::u16string userWordListPath()
{
    // Without this test an empty folder would yield "/Dictionary/UserWords.txt", a path at the
    // root of the drive.
    if (!prg || !prg->appDataFolder.c_str() || !*prg->appDataFolder.c_str()) return {};
    return std::u16string(prg->appDataFolder.c_str()) + u"/Dictionary/UserWords.txt";
}

void registerEngineCallbacks()
{
    volatileclass::setSpellCheckCallbacks(&KySpellCheckW, &KySpellCheck3W);
}

}  // namespace KySpellSettings
