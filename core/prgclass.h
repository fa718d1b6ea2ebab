// prgclass: the editor's program object, one per run. It is the configuration base
// (GlobalConfigClass) plus the records of the settings (interface, program configuration, tools,
// Batch Wizard options), the run-time state, the update and tip holder and two locks.
//
// The constructor makes everything in a fixed order and sets the global `prg`, which stays null
// before and after the object's life. Settings are not read here (start-up does that).
//
// Locks: httpPoolMutex guards the run-time state's pool of HTTP clients that Batch Wizard jobs
// borrow; commandMutex is taken with try-lock only by the queued-command processor, so that it
// never runs re-entered.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "GlobalConfigClass.h"
#include "volatileclass.h"

class KySettingsStore;

class BatchWizClass;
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
    // False while documents are unsaved or the Batch Wizard processes; else the loaded target
    // list's saved flag, or true.
    bool isOKToExit() const;
    bool isBatchWizardSaved() const;

    // Installs a temporary set of Batch Wizard options (owned from now on); the current set is kept
    // as the saved set unless one is kept already (then it is deleted). Null does nothing.
    void setBatchOptions_Temp(BatchWizClass* temp);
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

    // ---- fields, after the GlobalConfigClass part ----
    // The settings store, held open for the whole run so that every settings object shares one
    // connection (null when the store cannot be opened: settings then read as their defaults).
    std::shared_ptr<KySettingsStore> settingsStore;
    interfaceclass* interfaceRecord = nullptr;
    volatileclass runtime;
    prgconfigclass* configRecord = nullptr;
    toolsclass* toolSettings = nullptr;
    BatchWizClass* batchOptions = nullptr;
    BatchWizClass* batchOptionsSaved = nullptr;
    UpdateCheckControl* updateControl = nullptr;
    std::mutex httpPoolMutex;
    std::mutex commandMutex;
};

// The program object, or null.
extern prgclass* prg;
