// UpdateCheckControl: the editor's update and tip holder (one per run, owned by the program
// object). It builds the full update check's request, reads the server's line answer and does what
// each line says (messages, the out-of-date mark, the offered update), and keeps a waiting
// downloaded update.
//
// The system's package manager installs this program: no installer is downloaded or started here.
// An offered update keeps its address, version and description so that the window can show them and
// open the download page; autoUpdate never starts an installer, so start-up always goes on.
//
// Server texts are shown as plain text (anchors in them stay text); a "GOTOURL=" line opens only an
// http or https address. The server's address is a setting: the text value "UpdateCheckServer"
// under the product key ("https://host[:port]"), else the maker's web site; only https is used.
//
// AutoUpdateClass::deleteAndClear removes a stale download and, with ClearSettings, the settings that
// name it ("AutoUpdateFilename", "AutoUpdateVersion" under the product key).
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "StrStore.h"

class QWidget;

class AutoUpdateClass {
public:
    // Bits of state.
    static constexpr uint32_t StateDownloadStarted = 0x1;
    static constexpr uint32_t StateDownloaded = 0x2;
    // Flag of deleteAndClear: the two settings go too.
    static constexpr unsigned int ClearSettings = 0x1;

    StrStore downloadAddress;  // only an https address is kept
    StrStore installerPath;
    StrStore description;
    int32_t version = 0;
    uint32_t state = 0;

    // Keeps the address only when it begins "https://" (else it becomes empty).
    void setDownloadAddress(const char16_t* address);
    // A downloaded update whose file is still there.
    bool isUpdateReadyToInstall() const;
    // Deletes the file (when it exists) and, with ClearSettings, the two settings. False when
    // something could not be deleted.
    static bool deleteAndClear(const StrStore& file, unsigned int flags);
};

class UpdateCheckControl {
public:
    // Mode bits of autoUpdate.
    static constexpr unsigned int AutoUpdateAtStart = 0x2;
    // Check flags (checkFlags; sent with the request).
    static constexpr uint32_t CheckForce = 0x1;
    static constexpr uint32_t CheckHelpItem = 0x4;          // started from the Help menu
    static constexpr uint32_t CheckAboutItem = 0x8;         // started from the About box
    static constexpr uint32_t CheckSilent = 0x8000;         // no status texts, no install offer first
    static constexpr uint32_t CheckAutoUpdateWanted = 0x10000;
    static constexpr uint32_t CheckQuietWhenUpToDate = 0x200000;
    static constexpr uint32_t CheckAlwaysSent = 0x20880;
    static constexpr uint32_t CheckAlwaysSentUnderWine = 0x420880;

    static constexpr int32_t ThisVersion = 220300;
    static constexpr const char16_t* VersionText = u"22.0300";
    static constexpr const char16_t* UserAgent = u"Quillmark Update Check";
    static constexpr const char16_t* ServerSetting = u"UpdateCheckServer";
    // Captions of the answer's messages.
    static constexpr const char16_t* InformationCaption = u"Quillmark: Information (Update Check)";
    static constexpr const char16_t* ErrorCaption = u"Quillmark: Error (Update Check)";
    static constexpr const char16_t* QuestionCaption = u"Quillmark: Question (Update Check)";
    // An information text up to this long is the main instruction.
    static constexpr size_t InstructionMaxLength = 80;

    UpdateCheckControl();
    ~UpdateCheckControl();
    UpdateCheckControl(const UpdateCheckControl&) = delete;
    UpdateCheckControl& operator=(const UpdateCheckControl&) = delete;

    // A downloaded update that waits to be installed.
    void setUpdateReady(const StrStore& file, int32_t version);
    // Installs the waiting update when the mode asks for it: true when an installer was started
    // (never in this build).
    bool autoUpdate(unsigned int mode);
    // Stores the tip-flag word ("ACTipFlags" under the product key); once, also from the destructor.
    void exiting();

    // The bits every request adds.
    static uint32_t updateCheck_GetOrFlags();
    // "https://host[:port]" of the update server: serverOverride when set, else the setting, else
    // the maker's web site. Never an address of another scheme.
    std::u16string serverAddress() const;
    // The full check's address. Adds the always-sent bits to checkFlags, and the automatic-update
    // bit when automatic updates are enabled and no update is ready.
    std::u16string updateCheckRequestUrl(bool autoUpdatesEnabled);
    // The answer's body (UTF-8), split into lines and processed; owner owns the messages.
    // outOfDate is the interface settings' out-of-date bit, set or cleared by the answer.
    void updateCheckFinish(QWidget* owner, const std::string& body, bool& outOfDate);
    void updateCheckProcessLines(QWidget* owner, const std::vector<std::u16string>& lines, bool& outOfDate);

    StrStore configurationVersion{u"NA"};  // the engine configuration's version text
    StrStore updateFile;                     // the waiting download (setUpdateReady)
    int32_t updateVersion = 0;
    uint32_t checkFlags = 0;
    uint32_t tipFlags = 0x7FFFFFFF;
    std::unique_ptr<AutoUpdateClass> au;    // the offered or downloaded update, or null
    std::u16string serverOverride;           // tests and callers that know better than the setting
    // Opens an address of a "GOTOURL=" line (null: the desktop's opener).
    std::function<bool(const std::u16string& address)> openAddress;

private:
    bool exitDone = false;
};
