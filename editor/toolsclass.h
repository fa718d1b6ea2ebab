// toolsclass: the editor's tool settings (Editor\Tools in the settings), one instance held by the
// program object and changed by the drag-and-drop options and the tool runs.
#pragma once

#include <cstdint>

#include "StrStore.h"

class toolsclass {
public:
    // Bits of flags40 (the rest keep their default and are stored unchanged).
    static constexpr uint32_t Flags40ShowOnDrop = 0x1;  // the tool dialog shows when files are dropped for a tool

    int32_t defaultDragAndDropTool = 1;   // tool a document dropped on the drop window runs
    uint32_t flags40 = 0x3FFF0001;        // tool option bits, above
    StrStore lastToolFile;                // last file a tool ran on
    StrStore lastValidateToolFile;        // last file validated by a tool run
};
