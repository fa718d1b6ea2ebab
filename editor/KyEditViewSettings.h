// What the set-up of the edit views and the editing commands read of the program object, and the
// little they hand back: the interface's flag words, the configured font, colours and widths, the
// style, the scratch pads' state and files. Without a program object (or its records) `present` is
// false and the words are 0.
// User-interface thread only.
#pragma once

#include <cstdint>

#include "KyFont.h"
#include "StrStore.h"

struct KyEditViewSettings {
    bool present = false;          // the program object and its configuration exist
    bool hasInterface = false;     // its interface settings exist
    uint32_t flags2 = 0, flags3 = 0, flags4 = 0, flags40 = 0;   // interfaceclass
    int32_t tabWidth = 4, indentWidth = 1;
    int32_t backgroundColor = 0, fontColor = 0, lineNumberColor = 0, selectedLineBgColor = 0;
    KyFont font;                   // the editor font with its colour (prgconfigclass::getMemoFont)
    int style = 0;                 // the style in use
    bool scratchPadsKept = false;  // the configuration loads and saves the scratch pads
    bool scratchPadsLoaded = false;
    StrStore scratchPadFile[2];
};

namespace KyEditSettings {

KyEditViewSettings read();
// The active style's colour of a system colour value, else the value itself.
int32_t styledColor(int32_t color);
// Sets the configured tab and indent widths (after the control refused them).
void setWidths(int32_t tabWidth, int32_t indentWidth);
// The line ends of new documents: a prgconfigclass::SaveLineEnds* value (LF without a configuration).
int32_t saveLineEnds();

}  // namespace KyEditSettings
