/*
 * Builds and takes down the program object, swaps Batch Wizard option sets and maps system
 * colours. The constructor opens the settings store, publishes the object in prg and then makes
 * the records inside one settings batch, because interfaceclass stores its filter list while it is
 * being built. Teardown can come in two steps: beforeDeleteMainForm frees and nulls the settings
 * records and the current options, and the destructor deletes what is left. The colour resolver
 * belongs to the process, not to the object, and has its own mutex.
 */
#include "prgclass.h"

#include <exception>

#include "KyBatchOptions.h"
#include "KyBatchWizardLink.h"
#include "KySettingsStore.h"
#include "StringArrayStore.h"
#include "UpdateCheckControl.h"
#include "interfaceclass.h"
#include "prgconfigclass.h"
#include "toolsclass.h"

prgclass* prg = nullptr;

namespace {
std::mutex resolverMutex;
std::function<int32_t(int32_t)> systemColorResolver;

std::shared_ptr<KySettingsStore> openSettingsStore()
{
    try {
        return KySettingsStore::forUser();
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

prgclass::prgclass() : settingsStore(openSettingsStore())
{
    prg = this;
    // The first run writes the defaults the records make (file filters and others).
    const std::unique_ptr<KySettingsStore::Batch> batch = settingsBatch();
    try {
        initialize();
        runtime.init();
        toolSettings = new toolsclass;
        configRecord = new prgconfigclass;
        updateControl = new UpdateCheckControl;
        interfaceRecord = new interfaceclass(registry, &runtime);
        if (const auto make = KyGetBatchOptionsHooks().make) batchOptions = make();
    } catch (...) {
        // A constructor that throws gets no destructor call.
        delete interfaceRecord;
        // Pointers not reached yet are still null, so deleting them does nothing. batchOptions is
        // assigned by the last step and needs no delete here.
        delete configRecord;
        delete toolSettings;
        delete updateControl;
        prg = nullptr;
        throw;
    }
}

std::unique_ptr<KySettingsStore::Batch> prgclass::settingsBatch() const
{
    if (!settingsStore) return nullptr;
    try {
        return std::make_unique<KySettingsStore::Batch>(*settingsStore);
    } catch (const KySettingsError&) {
        // A damaged store: the writes report it.
        return nullptr;
    }
}

prgclass::~prgclass()
{
    delete interfaceRecord;
    delete configRecord;
    delete toolSettings;
    delete updateControl;
    delete batchOptions;
    delete batchOptionsSaved;
    interfaceRecord = nullptr;
    configRecord = nullptr;
    toolSettings = nullptr;
    updateControl = nullptr;
    batchOptions = nullptr;
    batchOptionsSaved = nullptr;
    // The run-time state goes with the members: the engine library is unloaded last.
    if (prg == this) prg = nullptr;
}

bool prgclass::isBatchWizardProcessing() const
{
    KyBatchWizardLink* batchWizard = KyGetBatchWizardLink();
    if (!batchWizard) return false;
    if (batchWizard->hasCurrentJob() || batchWizard->isRunning()) return true;
    // The lock is recursive, so a thread that already holds it may ask.
    std::lock_guard<std::recursive_mutex> hold(runtime.commandLock());
    return batchWizard->waitingCommands().getCount() > 0;
}

bool prgclass::isBatchWizardSaved() const
{
    KyBatchWizardLink* batchWizard = KyGetBatchWizardLink();
    if (batchWizard && batchWizard->hasTargetList()) return batchWizard->isTargetListSaved();
    return true;
}

void prgclass::setBatchOptions_Temp(KyBatchOptions* temp)
{
    if (!temp) return;
    // With set A in use, installing B saves A; installing C then deletes B and leaves A saved;
    // restoring deletes C and brings A back.
    if (batchOptionsSaved)
        delete batchOptions;
    else
        batchOptionsSaved = batchOptions;
    batchOptions = temp;
}

void prgclass::setBatchOptions_Restore()
{
    if (!batchOptionsSaved) return;
    delete batchOptions;
    batchOptions = batchOptionsSaved;
    batchOptionsSaved = nullptr;
}

void prgclass::beforeDeleteMainForm()
{
    // Settings must be written before this: with the records null, writeToRegistry stores nothing
    // and returns false.
    delete batchOptions;
    batchOptions = nullptr;
    runtime.uninit();
    delete interfaceRecord;
    interfaceRecord = nullptr;
    delete configRecord;
    configRecord = nullptr;
    delete toolSettings;
    toolSettings = nullptr;
}

int32_t prgclass::getSystemColor(int32_t color) const
{
    if (styleInUse == 0) return color;
    std::function<int32_t(int32_t)> resolver;
    {
        // Copied under the lock and called outside it, so a resolver may install another one
        // without a deadlock.
        std::lock_guard<std::mutex> hold(resolverMutex);
        resolver = systemColorResolver;
    }
    return resolver ? resolver(color) : color;
}

void prgclass::setSystemColorResolver(std::function<int32_t(int32_t color)> resolver)
{
    std::lock_guard<std::mutex> hold(resolverMutex);
    systemColorResolver = std::move(resolver);
}
