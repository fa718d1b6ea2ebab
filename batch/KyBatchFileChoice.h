// The Batch Wizard's file and folder choices, asked through the desktop's dialogs (KyDialogs,
// documents/KyServices.h) with the file types of its lists and options files. Tests answer them
// with the dialogs' fake, or drive the real dialog offscreen. User-interface thread only.
#pragma once

#include <vector>

#include "StrStore.h"

class QWidget;
struct KyFileTypeItems;

namespace KyBatchFileChoice {

// One existing file (save: a file to write; the caller asks before replacing one), starting at
// initialFile when it is given, else in defaultFolder. False when cancelled, else name holds it.
bool chooseFile(QWidget* owner, bool save, const char16_t* title, const KyFileTypeItems& types,
                const StrStore& initialFile, const StrStore& defaultFolder, StrStore& name);
// Several existing files; false when cancelled.
bool chooseFiles(QWidget* owner, const char16_t* title, const KyFileTypeItems& types, const StrStore& defaultFolder,
                 std::vector<StrStore>& names);
// An existing folder, starting at start; false when cancelled.
bool chooseFolder(QWidget* owner, const char16_t* title, const StrStore& start, StrStore& name);

}  // namespace KyBatchFileChoice
