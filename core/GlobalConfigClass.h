// GlobalConfigClass: the base of the program object. It knows where the program and its data live,
// holds the settings registry object, writes the debug log and answers questions about the
// environment (platform, user agents, GUI font).
//
// Folders:
//   installation      the running program's folder; the settings reader may replace it
//   application data  $XDG_DATA_HOME/Brightfold/Quillmark (default ~/.local/share/...); the setting
//                     AppDataFolder = "none" makes the installation folder serve instead
//   settings          $XDG_CONFIG_HOME/Brightfold/Quillmark (default ~/.config/...)
//   temporary         the per-user folder under $TMPDIR (KyTempFiles)
//   documents         $XDG_DOCUMENTS_DIR, else $HOME
// XDG variables that do not hold an absolute path are ignored, as the XDG rules ask.
//
// The debug log is "QMVDebugLog-V220.txt" in the per-user temporary folder. Each line is opened,
// appended and closed again; the file is never reached through a link.
#pragma once

#include <memory>
#include <mutex>

#include "StrStore.h"
#include "StringBase.h"

class KyRegistryExW;
class QWidget;

class GlobalConfigClass {
public:
    // Bits of the flag word.
    static constexpr unsigned int FlagDebugLog = 0x1;

    // The maker's web site (no trailing "/"), used in links, agents and the generator line.
    static constexpr const char16_t* MakerWebSite = u"https://www.brightfold.example";
    // The host whose pages are fetched with a browser-like agent.
    static constexpr const char16_t* BrowserAgentHost = u"facebook.com";
    static constexpr const char16_t* BrowserAgent =
        u"Mozilla/5.0 (Windows NT 10.0; WOW64; Trident/7.0; rv:11.0) like Gecko";
    static constexpr const char16_t* DebugLogFileName = u"QMVDebugLog-V220.txt";

    GlobalConfigClass();
    virtual ~GlobalConfigClass();
    GlobalConfigClass(const GlobalConfigClass&) = delete;
    GlobalConfigClass& operator=(const GlobalConfigClass&) = delete;

    // Finds the folders, reads AppDataFolder and makes the settings registry object. Called once,
    // right after the program object exists; from then on the object is the process's
    // configuration (getGlobal) until it is destroyed.
    void initialize();

    // The process's configuration object, or null.
    static GlobalConfigClass* getGlobal();
    // The configuration when debug logging is on, else null: the test every log call site makes.
    static GlobalConfigClass* debugLogger();

    // Appends one line "<ticks> (Editor): <text>\r\n" (UTF-8). Null does nothing. Writes whenever
    // called: callers test FlagDebugLog first. Safe from any thread.
    void DebugLog(const char16_t* text) const;
    void DebugLog(const KyStuff::StringBase& text) const { DebugLog(text.c_str()); }
    const StrStore& getDebugLogFilename() const;

    // Gives a form the GUI font (defined in qm_editor_widgets). Null does nothing.
    void KyInitializeForm(QWidget* form);
    // The GUI font name, chosen once: the one chooseGUIFontName was given first (the widget side
    // gives the desktop's general font), else "Sans Serif".
    const KyStuff::String& getGUIFontName() const;
    void chooseGUIFontName(const char16_t* name);
    // There is no Wine on this platform: always false (state 0 once asked).
    bool isUnderWine() const;
    // The kernel's release as four numbers ("6.1.0.18"), cached; "failed to get version info".
    StrStore& getOSVersion(StrStore& out);
    // The per-user temporary folder without a trailing "/"; false with out emptied when none.
    static bool getTempPath(StrStore& out);
    static const char16_t* getPlatform();
    static StrStore getGeneratedBy();
    // AgentDefault: the default agent ("Quillmark/22.0300 (+site)"); with AgentLong its long form.
    static constexpr unsigned int AgentDefault = 0x1;
    static constexpr unsigned int AgentLong = 0x2;
    static StrStore& getDefaultAgent(StrStore& out, unsigned int flags);
    // The agent for a fetch of url: browser-like for the one host that needs it, else the
    // configured agent, else the default one.
    static StrStore getUserAgent(const KyStuff::StringBase* agent, const KyStuff::StringBase* url);

    // Folders of the installation and the application data, made on first use.
    const StrStore& getDir_WebView2UserData();
    const StrStore& getDir_Styles();
    const StrStore& getDir_JSHint();
    const StrStore& getDir_JSLint();
    const StrStore& getDir_NodeJS();
    const StrStore& getPath_NodeJSAux();

    // Folders from the environment (see the top of this file); false with out emptied when the
    // environment names none.
    static bool getRoamingAppDataFolder(StrStore& out);
    static bool getDocumentsFolder(StrStore& out);
    static void getSettingsFolder(StrStore& out);

    // Applies the style in use (qm_editor_widgets); a style that cannot be applied makes the style in
    // use 0.
    void updateStyles();

    // ---- fields ----
    StrStore* dirNodeJS = nullptr;
    StrStore* dirJSHint = nullptr;
    StrStore* dirJSLint = nullptr;
    StrStore* pathNodeExe = nullptr;
    StrStore* dirStyles = nullptr;
    StrStore* dirWebView2UserData = nullptr;
    mutable KyStuff::String guiFontName;
    StrStore osVersion;
    StrStore wineVersion;
    mutable int wineState = -1;            // -1 not yet asked, 0 not under Wine, 1 under Wine
    KyRegistryExW* registry = nullptr;     // the settings registry object, made by initialize
    unsigned char appDataAvailable = 0;
    StrStore specialFolder;                // the user's application-data base folder
    StrStore appDataFolder;                // specialFolder + "/Brightfold/Quillmark"
    StrStore installFolder;                // the program's folder, or the setting InstallDirV220-x64
    unsigned int flags = 0;
    int styleInUse = 0;                    // 0 none, 1-3 the dark and light styles, above 3 the system's
    // The styles 1 to 3: line styles, parser colours and the status bar take their dark colours.
    bool isDarkStyle() const { return styleInUse >= 1 && styleInUse <= 3; }
    int styleChosen = -1;                  // for the next start; -1 none

private:
    static StrStore* makeFolder(StrStore*& slot, const StrStore& base, const char16_t* name);

    mutable std::mutex debugLogMutex;
    mutable std::once_flag debugLogNameOnce;
    mutable std::unique_ptr<StrStore> debugLogFilename;
    mutable std::mutex fontMutex;
};
