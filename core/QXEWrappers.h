// Engine call wrappers and failure reports.
//
// The wrappers call one engine entry point each and report a failed call at once with the fixed
// failure message of that entry point (displayStandardMessage), so that callers only test the
// result, which is the engine's unless said otherwise. They call nothing while the engine is not
// bound, and nothing for a negative handle (both count as a failed call). They may be called from
// any thread; a message raised off the user-interface thread is shown without the main window.
//
// QXEError is how every function reports a bad argument or an internal inconsistency: it shows the
// error and returns the code, which the failing function then returns.
#pragma once

#include <cstdint>
#include <functional>

#include "qxeapi.h"

// Failure-message bits of displayStandardMessage; of several, the highest wins.
constexpr unsigned int QXEMsgConfigurationFile = 0x1;
constexpr unsigned int QXEMsgConfigurationEditor = 0x2;
constexpr unsigned int QXEMsgGetNewHandle = 0x4;
constexpr unsigned int QXEMsgSetInteger = 0x8;
constexpr unsigned int QXEMsgRunJob = 0x10;
constexpr unsigned int QXEMsgFreeHandle = 0x20;
constexpr unsigned int QXEMsgSetString = 0x40;
constexpr unsigned int QXEMsgGetFlag = 0x80;
constexpr unsigned int QXEMsgSetFlag = 0x100;
constexpr unsigned int QXEMsgSetString3 = 0x200;

// QXEFreeHandle; a negative handle is not passed on and gives 0.
int32_t freeHandle(int64_t handle, int32_t mode);
// As freeHandle, and the variable becomes -1 whether or not the engine could free it.
int32_t freeAndResetHandle(int64_t& handle, int32_t mode);
int32_t getFlag(int64_t handle, int32_t word, int32_t bit);
// NewHandleJob makes a job (QXEGetNewHandle(QXEKindJob)); results below -1 become -1, and -1 is
// reported.
constexpr int32_t NewHandleJob = 0x2;
int64_t getNewHandle(int32_t flags);
// QXERunJob; QXEFailStopped and QXEFailReported are returned without a message. A job of type
// QXEJobTypeTidyAsk runs inside the style guard when one is installed.
int64_t runJob(QXEOwner owner, int64_t configuration, int64_t job, int32_t flags);
// Job integer QXEJobIntCodePage (a negative code page as -1); no message. Nothing for a negative job.
int32_t setQXEJobStuff_SourceCodePage(int64_t job, int32_t codePage);
int32_t setInteger(int64_t handle, int32_t id, int32_t value);
int32_t setString(int64_t handle, int32_t id, const char16_t* text);
int32_t SetString3(int32_t id, const char16_t* text);
int32_t setFlag(int64_t handle, int32_t word, int32_t bit, int32_t on);

// Shows the failure message of the highest bit set; job (or -1) serves only 0x10, whose message
// adds the job's last-error text. Returns 0.
int displayStandardMessage(unsigned int bits, int64_t job = -1);

// Shows "Quillmark error in function or function call for <name>(): <text>" and returns code.
int QXEError(int code, const char16_t* functionName, const char16_t* text);
// kind 1: "nullptr passed for needed parameter"; any other kind reports an internal error.
int QXEError(int code, const char16_t* functionName, int kind);

// Whether the engine's configuration files may be read and written: they live in the settings
// folder, so they follow its decision (KySettingsStore::folderUsable). When not, a configuration
// keeps the engine's built-in defaults in memory and nothing of it is loaded or saved; a folder
// that another user owns or may write to would otherwise let that user change the validation.
bool QXEConfigurationFolderUsable();

// The editor's engine configuration handle (its text QXEConfigTextFile names the configuration file
// of the 0x1 message). Installed by the run-time state; without one there is no handle.
void QXESetEditorConfigurationSource(std::function<int64_t()> source);

// Runs a call of a QXEJobTypeTidyAsk job (the engine's HTML Tidy, with its own dialog) with the editor's
// visual style suspended: the editor installs one built on its style guard; qmvcmd none.
using QXEStyleGuard = std::function<int64_t(int style, const std::function<int64_t()>& call)>;
void QXESetStyleGuard(QXEStyleGuard guard);
