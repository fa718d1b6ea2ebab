// The processor's use of the validator engine: loading and binding it on first need, its
// configuration, one validation job with its job settings, the engine tools, the existence test of
// documents and validation with notification (-E, -H).
//
// A validation takes the document that came with the run (a FastCGI request's) and the run's own
// job parameters from the run's output, and hands it the results (QMVCmdRunOutput.h); the jobs
// know nothing of where the run comes from.
#pragma once

#include <cstdint>
#include <string>

#include "KyFileTarget.h"
#include "StrStore.h"
#include "qxeapi.h"

class QWidget;

// The engine's owner handle for a window (null: none).
QXEOwner ownerOf(QWidget* owner);
// A command field as a decimal number; a missing or empty field is 0.
int32_t numberOf(const StrStore* field);

// LoadDLL loads: 1 already loaded, 0 loaded and ready, -5 the engine refused the configuration
// handle, -6 the library cannot be loaded or bound. FreeDLL (checked first) unloads: 2 unloaded,
// 3 nothing was loaded. Neither flag: -1.
constexpr unsigned int LoadDLL = 0x1;
constexpr unsigned int FreeDLL = 0x2;
int LoadFreeDLL(unsigned int flags);
// Loads the engine configuration once per run; false with KyErr::EngineConfigurationNotLoaded in the error record.
bool loadHTMLConfiguration(QWidget* owner);
// Hands the -veofile options file to the job (once); false for a negative job or a refusal.
bool loadGlobalJobOptions(int64_t job);
// One validation of the document with the job settings of the state; adds the counts to the
// totals when it succeeds.
bool runArgs_Validate(QWidget* owner);
// Whether what the process wrote to standard output since the last check arrived
// (KyConsole::flushStandardOutput); when it did not, the run's return code says it failed and the
// reason is the result, as a message says it: "Cannot write ... to standard output: ...". An empty
// text when everything arrived.
std::u16string checkStandardOutput();
constexpr unsigned int ValidateDashV = 0x1;           // the V command
constexpr unsigned int ValidatePlainDocument = 0x2;   // a plain document
bool validateFileDashV(QWidget* owner, unsigned int flags);
// The Shift-key shortcut to the output viewer: 1 opened, 0 nothing done, -2 / -3 failures.
int RunShiftJob(QWidget* owner);
// True when the file exists and is a regular file (links followed); else the cannot-open error,
// saying what the path names when it exists, and with ExistenceSetsReturnCode return code 1.
constexpr unsigned int ExistenceSetsReturnCode = 0x1;
bool ExistenceTest(const StrStore& path, unsigned int flags);
// Why a file that exists cannot be read as a document or command file, as a clause ("it is a
// folder", "it is not a regular file but a named pipe").
std::u16string notARegularFileReason(KyFileTarget::Kind kind);
// Engine tool on the document; tool is its job type (QXEJobTypeLowercase ... QXEJobTypeConvert).
bool runToolJob(QWidget* owner, int tool);
// -E and -H: validate, then notify the window named in the fields. Null fields are missing.
bool validateAndNotify(QWidget* owner, const StrStore* windowClass, const StrStore* message, const StrStore* bits,
                       const StrStore* fourth);
