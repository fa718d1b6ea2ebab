// The processor's configuration: folders and portable mode.
#include "cmdconfigclass.h"

#include <string>

#include "KyEnvironment.h"
#include "KyMessageBox.h"
#include "KyPath.h"
#include "KyWide.h"
#include "StringBase.h"

namespace {

// Goes by the stored length and does not search for a terminator.
std::u16string textOf(const StrStore& s)
{
    return std::u16string(s.c_str(), s.length);
}

void assign(StrStore& out, const std::u16string& text)
{
    out.setStringAndStringLength(text.c_str(), static_cast<long long>(text.size()));
}

// Stops at one character so that the root "/" stays as it is; "/opt/qm//" becomes "/opt/qm".
std::u16string withoutTrailingSeparator(std::u16string folder)
{
    while (folder.size() > 1 && folder.back() == u'/') folder.pop_back();
    return folder;
}

// An empty folder gives the bare name. An empty name gives the folder with a closing "/", which
// initialize uses for the settings object's program folder.
std::u16string joined(const std::u16string& folder, const std::u16string& name)
{
    if (folder.empty() || folder.back() == u'/') return folder + name;
    return folder + u'/' + name;
}

bool isDriveLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

}  // namespace

cmdconfigclass::~cmdconfigclass()
{
    delete reg;
    delete commandFileIniFile;
}

void cmdconfigclass::findIniFile()
{
    std::u16string name = DefaultIniFileName;
    // The blanks on both sides keep longer options that merely contain the word from matching. The
    // + 1 below skips the leading blank, so extraction starts at the dash.
    const long long at = KyStuff::getStringStartIndexNoCase(commandLine.c_str(), u" -inifile ");
    if (at >= 0) {
        StrStore options(commandLine.c_str() + at + 1);
        const char16_t* names[] = {u"inifile", u""};
        StrStore option, value;
        // The last of the options that follow one another counts.
        while (options.extractDashStringOption(option, value, names, StrStore::DashSkipBlanks) == 1)
            name = textOf(value);
    }
    const std::u16string folder = textOf(programFolderCopy);
    // A relative name is taken from the program folder, not from the current directory. An empty
    // name would yield the folder itself, hence the test for it below.
    const std::u16string path = !name.empty() && name.front() == u'/' ? name : joined(folder, name);
    if (!name.empty() && KyPath::fileExists(path.c_str())) {
        assign(iniFilePath, path);
        setPortableMode(true);
    } else {
        // Only the path is cleared; portableMode keeps its value, so initialize has to switch it
        // off before calling this.
        iniFilePath.setStringAndStringLength(u"", 0);
    }
}

void cmdconfigclass::findUserDataFolder()
{
    // Needs the results of findIniFile. "/opt/qm/qmvoptions.ini" gives "/opt/qm/PortableUserData",
    // while "/opt/qm/team.ini" gives "/opt/qm/PortableUserData/team", so differently named options
    // files in one folder keep their data apart.
    if (portableMode) {
        const std::u16string path = textOf(iniFilePath);
        const size_t slash = path.rfind(u'/');
        const std::u16string folder = slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
        std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
        std::u16string special = joined(folder, u"PortableUserData");
        if (KyWide::icmp(name.c_str(), DefaultIniFileName) != 0) {
            if (name.size() >= 4 && KyWide::icmp(name.c_str() + name.size() - 4, u".ini") == 0) name.resize(name.size() - 4);
            special = joined(special, name);
        }
        appDataAvailable = 1;
        assign(specialFolder, special);
        assign(appDataFolder, special);
        return;
    }

    // A setting of "none" makes the installation folder serve as the data folder.
    {
        // A temporary object, because initialize makes reg only after the folders are known. The
        // inner block ends the shared reads before done is called.
        KyRegistryExW settings(0u);
        StrStore value;
        {
            KyRegistryExW::SharedReads together(settings);
            if (settings.OpenKey(KyRegFunctions::ProductKey, true)) settings.ReadString(u"AppDataFolder", value, 0);
        }
        settings.done();
        if (value.matchNoCase(u"none")) {
            appDataAvailable = 0;
            return;
        }
    }
    std::u16string special;
    const auto dataHome = KyEnvironment::get(u"XDG_DATA_HOME");
    // The XDG base directory rules have relative paths ignored, so those fall back to HOME just as
    // an unset or empty variable does.
    if (dataHome && !dataHome->empty() && dataHome->front() == u'/') {
        special = *dataHome;
    } else {
        const auto home = KyEnvironment::get(u"HOME");
        if (!home || home->empty()) {
            appDataAvailable = 0;
            return;
        }
        special = joined(*home, u".local/share");
    }
    // Removes a closing "/" that the environment may bring, so specialFolder has one form;
    // appDataFolder is then built as a subfolder of it.
    special = withoutTrailingSeparator(special);
    appDataAvailable = 1;
    assign(specialFolder, special);
    assign(appDataFolder, joined(special, u"Brightfold/Quillmark"));
}

void cmdconfigclass::initialize()
{
    const std::u16string folder =
        withoutTrailingSeparator(programDirectory.length ? textOf(programDirectory) : KyPath::programDirectory());
    assign(installFolder, folder);
    assign(programFolderCopy, folder);
    if (folder.size() >= 2 && isDriveLetter(folder[0]) && folder[1] == u':')
        assign(drive, folder.substr(0, 2));
    else
        drive.setStringAndStringLength(u"", 0);

    // The order matters: the mode is reset so that a second call starts afresh, findIniFile may
    // turn it on, and findUserDataFolder reads both the mode and the path.
    setPortableMode(false);
    findIniFile();
    findUserDataFolder();

    delete reg;
    // Cleared before the new object is made: if that throws, the destructor would otherwise delete
    // the old one a second time.
    reg = nullptr;
    reg = new KyRegistryIniW(KyRegistryExW::CheckUserDefault);
    reg->drive = drive;
    // An unknown folder must not turn every absolute path into a placeholder.
    if (!folder.empty()) assign(reg->programFolder, joined(folder, u""));

    if (portableMode && !reg->setUseIniFile(true, &iniFilePath)) {
        std::u16string text = u"Cannot use \"";
        text += textOf(iniFilePath);
        text += u"\". Is the file read-only?\n\nTurning portable mode off.";
        KyMessageBox(nullptr, text.c_str(), u"Error - Turning Portable Mode Off", MB_ICONERROR);
        setPortableMode(false);
    }
    reg->done();
}
