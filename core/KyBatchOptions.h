// What the editor's program object needs of the Batch Wizard options: it holds the current set (and,
// while a run uses an options file of its own, the kept one) without knowing their record, which
// belongs to the Batch Wizard. The program that links the Batch Wizard (qmv) installs its hooks
// before the program object exists; without them (window tests, programs without the Batch Wizard)
// the program object holds no options, and the settings skip the Batch Wizard's values.
#pragma once

#include <cstdint>

class KyRegistryExW;
class StrStore;

class KyBatchOptions {
public:
    virtual ~KyBatchOptions() = default;

    // Reads the options from the settings store (Editor\BatchWizard); ANDs each open and read into ok.
    // Empty report names default into appDataFolder.
    virtual void readSettings(KyRegistryExW& registry, const StrStore& appDataFolder, bool& ok) = 0;
    // Writes them; windowCreated: the Batch Wizard window was made in this run. false when a step failed.
    virtual bool writeSettings(KyRegistryExW& registry, bool windowCreated) const = 0;
    // The tool a queued Batch Wizard command picks (1 to 9).
    virtual void setTool(int32_t tool) = 0;
};

struct KyBatchOptionsHooks {
    // A new set of default options (the caller owns it).
    KyBatchOptions* (*make)() = nullptr;
    // The "-bwofile" command: the options file to apply to the program's options as soon as nothing
    // uses them.
    void (*importOptionsFile)(const char16_t* file) = nullptr;
};

// Installs the hooks (empty: none); call before the program object is made.
void KySetBatchOptionsHooks(KyBatchOptionsHooks hooks);
KyBatchOptionsHooks KyGetBatchOptionsHooks();
