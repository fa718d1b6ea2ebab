// The binding of the validator engine: one process-wide function-pointer slot per entry point,
// named after it, so that callers write QXESetInteger(job, QXEJobIntType, QXEJobTypeValidate) as if
// it were a function.
//
// Slots are null until bound. Callers must not call any slot unless QXEIsBound() is true: after a
// failed binding every slot is null again, so that nothing of a library that was refused (too
// old, or lacking names) is ever called.
//
// The slots are written only while no other thread uses the engine (loading, binding and
// unloading happen on the user-interface thread), so they are read without a lock.
#pragma once

#include <string>

#include "KyDynLib.h"
#include "qxeapi.h"

#define QXE_DECLARE_SLOT(no, name, ret, params, args) extern name##_t name;
QXE_ENTRY_POINTS(QXE_DECLARE_SLOT)
#undef QXE_DECLARE_SLOT

// Library file names: the first one and the fallback.
inline constexpr const char16_t* QXEEngineFileName = u"qxevalidatorV220-x64.so";
inline constexpr const char16_t* QXEEngineFallbackFileName = u"qxevalidator-x64.so";
// The lowest engine version accepted (QXEGlobalIntVersion; version number times 10000).
inline constexpr int32_t QXELowestEngineVersion = 220250;

// Looks up the 60 names in the loaded library, in table order, and stores each address in its
// slot. Returns 0 when all 60 were found; otherwise -1, and every slot is null. A null module
// counts as a library without any of the names.
int QXEInitializeDLLPointers(KyDynLib::Handle module);
// Why the last QXEInitializeDLLPointers failed: the loader's text for the first name it did not
// find ("...: undefined symbol: QXEFreeHandle"); empty after a success.
const std::string& QXEBindingFailure();

// True after a successful QXEInitializeDLLPointers, until QXEResetDLLPointers.
bool QXEIsBound();

// Forgets the binding (before the library is unloaded): every slot null, not bound.
void QXEResetDLLPointers();
