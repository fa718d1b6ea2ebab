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
// Another editor's window may keep the same pads: a file written by it since this window read or
// wrote it (KyNoteScratchPadFile) is never written over. At a close (merge) the pad takes the
// file's text with what this window added after it, and that is saved; otherwise the pad waits.
void KySaveScratchPads(bool merge = false);
// What the pad's file holds now, as this window's pad shows it (after loading it, or finding none).
void KyNoteScratchPadFile(int pad, const char16_t* file);

// Adds to the list (which owns its entries) the names, without ".txt", of the files that match
// the pattern (a folder, "/" and a file name with "*" and "?", matched without case) and end with
// ".txt" in any case; folders are left out, and "robots" and "robots.txt" are one template (the
// first found). The names follow the list's entries in order without case (an equal name before
// the one met); callers empty the list first. Nothing when no file matches or the folder cannot be
// read.
void KyLoadTemplatesFromFile(PointerArrayManagerT<StrStoreEx>* list, const StrStore& pattern);
