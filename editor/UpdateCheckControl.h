// UpdateCheckControl: the editor's update and tip holder, in the least form the start-up needs: it
// keeps the engine configuration's version text (sent with an update check) and a waiting
// downloaded update. This build installs no downloaded update: autoUpdate never starts an
// installer, so start-up always goes on.
//
// AutoUpdateClass::deleteAndClear removes a stale download and, with flag 0x1, the settings that
// name it ("AutoUpdateFilename", "AutoUpdateVersion" under the product key).
#pragma once

#include <cstdint>

#include "StrStore.h"

class UpdateCheckControl {
public:
    // Mode bits of autoUpdate.
    static constexpr unsigned int AutoUpdateAtStart = 0x2;

    // A downloaded update that waits to be installed.
    void setUpdateReady(const StrStore& file, int32_t version);
    // Installs the waiting update when the mode asks for it: true when an installer was started
    // (never in this build).
    bool autoUpdate(unsigned int mode);
    // Stores what the holder keeps across runs; called once after the message loop.
    void exiting();

    StrStore configurationVersion;                // the engine configuration's version text
    StrStore updateFile;
    int32_t updateVersion = 0;
};

namespace AutoUpdateClass {
// Deletes the file (when it exists) and, with ClearSettings, the two settings. False when
// something could not be deleted.
constexpr unsigned int ClearSettings = 0x1;
bool deleteAndClear(const StrStore& file, unsigned int flags);
}  // namespace AutoUpdateClass
