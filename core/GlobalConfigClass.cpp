#include "GlobalConfigClass.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <fstream>
#include <string>

#include "KyClock.h"
#include "KyEnvironment.h"
#include "KyErrorNumbers.h"
#include "KyPath.h"
#include "KyRegistryExW.h"
#include "KySettingsStore.h"
#include "KyTempFiles.h"
#include "KyWide.h"

namespace {

std::atomic<GlobalConfigClass*> globalConfig{nullptr};

// An environment variable that names an absolute folder, without trailing "/".
bool absoluteFolderFromEnvironment(const char16_t* name, StrStore& out)
{
    const std::optional<std::u16string> value = KyEnvironment::get(name);
    if (!value || value->empty() || (*value)[0] != u'/') return false;
    std::u16string folder = *value;
    while (folder.size() > 1 && folder.back() == u'/') folder.pop_back();
    out.setString(folder.c_str());
    return true;
}

}  // namespace

GlobalConfigClass::GlobalConfigClass() = default;

GlobalConfigClass::~GlobalConfigClass()
{
    GlobalConfigClass* self = this;
    globalConfig.compare_exchange_strong(self, nullptr);
    delete dirNodeJS;
    delete dirJSHint;
    delete dirJSLint;
    delete pathNodeExe;
    delete dirStyles;
    delete dirWebView2UserData;
    delete registry;
}

GlobalConfigClass* GlobalConfigClass::getGlobal()
{
    return globalConfig.load();
}

GlobalConfigClass* GlobalConfigClass::debugLogger()
{
    GlobalConfigClass* config = globalConfig.load();
    return config && (config->flags & FlagDebugLog) ? config : nullptr;
}

void GlobalConfigClass::initialize()
{
    globalConfig.store(this);
    installFolder.setString(KyPath::programDirectory().c_str());

    StrStore appDataSetting(0, size_t{0});
    {
        KyRegistryExW settings(0);
        if (settings.OpenKey(KyRegFunctions::ProductKey, true)) settings.ReadString(u"AppDataFolder", appDataSetting, 0);
        settings.CloseKey();
    }

    appDataAvailable = 0;
    specialFolder.reset();
    appDataFolder.reset();
    if (!appDataSetting.matchNoCase(u"none") && getRoamingAppDataFolder(specialFolder)) {
        appDataAvailable = 1;
        appDataFolder = specialFolder;
        appDataFolder.append(u"/Brightfold/Quillmark");
    }

    delete registry;
    registry = nullptr;
    registry = new KyRegistryExW(KyRegistryExW::CheckUserDefault);
}

const StrStore& GlobalConfigClass::getDebugLogFilename() const
{
    std::call_once(debugLogNameOnce, [this] {
        auto name = std::make_unique<StrStore>();
        // Without a temporary folder the user's home folder takes the log.
        if (getTempPath(*name) || absoluteFolderFromEnvironment(u"HOME", *name)) {
            name->append(u"/");
            name->append(DebugLogFileName);
        }
        debugLogFilename = std::move(name);
    });
    return *debugLogFilename;
}

void GlobalConfigClass::DebugLog(const char16_t* text) const
{
    if (!text) return;
    const StrStore& name = getDebugLogFilename();
    std::lock_guard<std::mutex> hold(debugLogMutex);
    KyTempFiles::AppendFile file;
    if (!file.open(std::u16string(name.c_str(), name.getLength()))) return;
    try {
        const std::string line =
            std::to_string(KyClock::tickCount64()) + " (Editor): " + KyWide::toUtf8(text) + "\r\n";
        file.write(line.data(), line.size());
    } catch (...) {
        // Made on the stack: nothing here may throw again.
        static const char before[] = "*** DebugLog(): Exception ";
        static const char after[] = " ***";
        char marker[64];
        char* end = std::copy_n(before, sizeof before - 1, marker);
        end = std::to_chars(end, marker + sizeof marker, KyErr::DebugLogFailed).ptr;
        end = std::copy_n(after, sizeof after - 1, end);
        file.write(marker, size_t(end - marker));
    }
}

const KyStuff::String& GlobalConfigClass::getGUIFontName() const
{
    std::lock_guard<std::mutex> hold(fontMutex);
    if (guiFontName.getLength() == 0) guiFontName.setString(u"Sans Serif");
    return guiFontName;
}

void GlobalConfigClass::chooseGUIFontName(const char16_t* name)
{
    std::lock_guard<std::mutex> hold(fontMutex);
    if (guiFontName.getLength() == 0 && name && *name) guiFontName.setString(name);
}

bool GlobalConfigClass::isUnderWine() const
{
    if (wineState < 0) wineState = 0;
    return wineState == 1;
}

StrStore& GlobalConfigClass::getOSVersion(StrStore& out)
{
    if (osVersion.getLength() == 0) {
        std::string release;
        std::ifstream in("/proc/sys/kernel/osrelease");
        std::getline(in, release);
        // "6.1.0-18-amd64" gives 6.1.0.18: the first four runs of digits.
        std::u16string version;
        int numbers = 0;
        for (size_t i = 0; i < release.size() && numbers < 4;) {
            if (release[i] < '0' || release[i] > '9') {
                ++i;
                continue;
            }
            const size_t start = i;
            while (i < release.size() && release[i] >= '0' && release[i] <= '9') ++i;
            if (numbers++) version += u'.';
            version += KyWide::fromAscii(release.substr(start, i - start).c_str());
        }
        if (numbers == 0) {
            osVersion.setString(u"failed to get version info");
        } else {
            for (; numbers < 4; ++numbers) version += u".0";
            osVersion.setString(version.c_str());
        }
    }
    out = osVersion;
    return out;
}

bool GlobalConfigClass::getTempPath(StrStore& out)
{
    const std::u16string folder = KyTempFiles::userTempFolder();
    out.setString(folder.c_str());
    return !folder.empty();
}

const char16_t* GlobalConfigClass::getPlatform()
{
    return u"Linux64";
}

StrStore GlobalConfigClass::getGeneratedBy()
{
    StrStore out(u"Generated by Quillmark Orvane 2022/v22.0300 (");
    out.append(MakerWebSite);
    out.append(u")");
    return out;
}

StrStore& GlobalConfigClass::getDefaultAgent(StrStore& out, unsigned int flags)
{
    out.reset();
    if (!(flags & 0x1)) return out;
    if (flags & 0x2) {
        out.setString(u"Quillmark Orvane (");
        out.append(MakerWebSite);
        out.append(u")");
    } else {
        out.setString(u"Quillmark/22.0300 (+");
        out.append(MakerWebSite);
        out.append(u")");
    }
    return out;
}

StrStore GlobalConfigClass::getUserAgent(const KyStuff::StringBase* agent, const KyStuff::StringBase* url)
{
    if (url && url->getLength() > 0
        && url->getStringStartIndex(BrowserAgentHost, KyStuff::StringBase::IndexIgnoreCase) >= 0)
        return StrStore(BrowserAgent);
    StrStore out;
    if (!agent) return getDefaultAgent(out, GlobalConfigClass::AgentDefault);
    out.setStringAndStringLength(agent->c_str(), static_cast<long long>(agent->getLength()));
    return out;
}

StrStore* GlobalConfigClass::makeFolder(StrStore*& slot, const StrStore& base, const char16_t* name)
{
    if (!slot) {
        auto folder = std::make_unique<StrStore>(base);
        folder->append(u"/");
        folder->append(name);
        slot = folder.release();
    }
    return slot;
}

const StrStore& GlobalConfigClass::getDir_WebView2UserData()
{
    return *makeFolder(dirWebView2UserData, appDataFolder, u"WebView2UserData");
}

const StrStore& GlobalConfigClass::getDir_Styles()
{
    return *makeFolder(dirStyles, installFolder, u"Styles");
}

const StrStore& GlobalConfigClass::getDir_JSHint()
{
    return *makeFolder(dirJSHint, installFolder, u"JSHint");
}

const StrStore& GlobalConfigClass::getDir_JSLint()
{
    return *makeFolder(dirJSLint, installFolder, u"JSLint");
}

const StrStore& GlobalConfigClass::getDir_NodeJS()
{
    return *makeFolder(dirNodeJS, installFolder, u"Node.js");
}

const StrStore& GlobalConfigClass::getPath_NodeJSAux()
{
    return *makeFolder(pathNodeExe, getDir_NodeJS(), u"node");
}

bool GlobalConfigClass::getRoamingAppDataFolder(StrStore& out)
{
    if (absoluteFolderFromEnvironment(u"XDG_DATA_HOME", out)) return true;
    if (absoluteFolderFromEnvironment(u"HOME", out)) {
        if (out.getLength() == 1) out.reset();   // HOME=/ gives "/.local/share"
        out.append(u"/.local/share");
        return true;
    }
    out.reset();
    return false;
}

bool GlobalConfigClass::getDocumentsFolder(StrStore& out)
{
    if (absoluteFolderFromEnvironment(u"XDG_DOCUMENTS_DIR", out) || absoluteFolderFromEnvironment(u"HOME", out))
        return true;
    out.reset();
    return false;
}

void GlobalConfigClass::getSettingsFolder(StrStore& out)
{
    out.setString(KyPath::fromBytes(KySettingsStore::settingsFolder()).c_str());
}
