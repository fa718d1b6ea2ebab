// prgclass: the editor's program object, one per run. It is the configuration base
// (GlobalConfigClass) plus the records of the settings (interface, program configuration, tools),
// the Batch Wizard options through their interface (KyBatchOptions.h), the run-time state, the
// update and tip holder and a lock.
//
// The constructor makes everything in a fixed order and sets the global `prg`, which stays null
// before and after the object's life. Settings are not read here (start-up does that).
//
// Settings (prgclassSettings.cpp): readRegistryInfo fills the records from the settings store once
// at start-up (values missing for the current user are taken from HKEY_USERS\.DEFAULT, out-of-range
// values repaired, the values marked created written back); writeToRegistry stores them at shut-down
// and after an accepted Editor Options dialog. Both AND every step into their result and never stop
// early, so one failed value costs only that value.
//
// Lock: commandMutex is taken with try-lock only by the queued-command processor, so that it never
// runs re-entered.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "GlobalConfigClass.h"
#include "KyClock.h"
#include "KySettingsStore.h"
#include "volatileclass.h"

class KyBatchOptions;
class UpdateCheckControl;
class interfaceclass;
class prgconfigclass;
class toolsclass;

class prgclass : public GlobalConfigClass {
public:
    prgclass();
    ~prgclass() override;

    // True when the Batch Wizard window exists and has a current job, is running, or holds waiting
    // commands.
    bool isBatchWizardProcessing() const;
    bool isBatchWizardSaved() const;

    // Installs a temporary set of Batch Wizard options (owned from now on); the current set is kept
    // as the saved set unless one is kept already (then it is deleted). Null does nothing.
    void setBatchOptions_Temp(KyBatchOptions* temp);
    // Puts the saved set back (deleting the temporary one).
    void setBatchOptions_Restore();

    // Called by the main window's destructor: frees the Batch Wizard options, the run-time state's
    // lists and the settings records (each pointer nulled).
    void beforeDeleteMainForm();

    // The active style's colour for a class-library system colour value when a style is in use,
    // else the value itself.
    int32_t getSystemColor(int32_t color) const;
    // How the active style answers getSystemColor (installed by the windowed side).
    static void setSystemColorResolver(std::function<int32_t(int32_t color)> resolver);

    // ---- settings (prgclassSettings.cpp) ----
    // What the settings reading and writing take from layers above the editor layer. Each may be empty:
    // then the default named beside it is used.
    struct SettingsHooks {
        // The default editor font name (the editor wrapper's memo font; empty hook: "Monospace").
        std::function<StrStore()> defaultMemoFontName;
        // Stores the parser table; negative on failure (empty hook: nothing to store, success).
        std::function<int()> writeParserTable;
        // Today's local date for the quick update message's age (empty hook: the clock's).
        std::function<void(SYSTEMTIME& today)> localDate;
    };
    static void setSettingsHooks(SettingsHooks hooks);
    static SettingsHooks getSettingsHooks();

    // See the head of this file. Both run on the user-interface thread and leave every key closed.
    bool readRegistryInfo();
    bool writeToRegistry();
    // The Batch Wizard step of readRegistryInfo (nothing without options); ANDs each open and read
    // into ok. work is scratch.
    void readRegistryInfo_Wizard(bool& ok, StrStore& work);
    // Deletes stored web credentials: type 1 the user names and passwords, type 2 the passwords
    // only. Every Secret Service item a deleted value points to is forgotten first, except one that
    // a kept user name still points to. flags 0x1 with type 1: the outcome is shown in a box owned
    // by owner. True when every deletion succeeded (an absent key counts as deleted); any other
    // type deletes nothing and gives false.
    bool DeleteRegistryInfo(QWidget* owner, int type, unsigned int flags);
    // The day number of a date: int(year * 365.24 + month * 30.44 + day + 0.5).
    static int64_t dayNumber(const SYSTEMTIME& date);

    // ---- fields, after the GlobalConfigClass part ----
    // The settings store, held open for the whole run so that every settings object shares one
    // connection (null when the store cannot be opened: settings then read as their defaults).
    std::shared_ptr<KySettingsStore> settingsStore;
    // One commit for the settings writes of the holder's life (each durable commit waits for the
    // disk); null when the store is not open or is damaged, and the writes then go one by one.
    std::unique_ptr<KySettingsStore::Batch> settingsBatch() const;
    interfaceclass* interfaceRecord = nullptr;
    volatileclass runtime;
    prgconfigclass* configRecord = nullptr;
    toolsclass* toolSettings = nullptr;
    // Made through the installed Batch Wizard hooks; null without them.
    KyBatchOptions* batchOptions = nullptr;
    KyBatchOptions* batchOptionsSaved = nullptr;
    UpdateCheckControl* updateControl = nullptr;
    std::mutex commandMutex;
};

// The program object, or null.
extern prgclass* prg;
