// The editor's own files: saving the scratch pads and listing the template files of a folder.
// User-interface thread only.
#pragma once

#include "PointerArrayManagerT.h"

class StrStore;
class StrStoreEx;

// When the configuration keeps the scratch pads (prgconfigclass::Flags40ScratchPads) and they were loaded
// in this run (volatileclass::FlagScratchPadsLoaded): each modified pad (KyScratchPadEditDoc) is
// saved to its file (scratchPad1File, scratchPad2File) in UTF-8 with a byte-order mark. A failure
// with one pad does not stop the other; failures are not reported.
void KySaveScratchPads();

// Adds to the list (which owns its entries) the names, without ".txt", of the files that match
// the pattern (a folder, "/" and a file name with "*" and "?", matched without case) and end with
// ".txt" in any case; folders are left out, and "robots" and "robots.txt" are one template (the
// first found). The names follow the list's entries in order without case (an equal name before
// the one met); callers empty the list first. Nothing when no file matches or the folder cannot be
// read.
void KyLoadTemplatesFromFile(PointerArrayManagerT<StrStoreEx>* list, const StrStore& pattern);
