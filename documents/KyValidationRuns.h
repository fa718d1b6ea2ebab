// Validation and tool runs: one engine job from the editor to the engine and back.
//
// runValidation attaches the result to the document (fileinfoclass::setHandle_ValResults); a tool
// run with flag 1 makes a new document record from the tool's output that takes the old record's
// place in its tabs and list, keeping the old one as its undo snapshot. Every job and every other
// results handle made here is freed here. Failed engine calls are reported at once with their
// failure message (QXEWrappers.h); status texts go to the main window's status bar.
// User-interface thread, except saveMemoryStreamToJobBuffer (any thread, on a job of its own).
#pragma once

#include <cstdint>
#include <string>

class KyEditDocument;
class QObject;
class QWidget;
class fileinfoclass;

// Flags of runValidation.
namespace KyValidate {
constexpr unsigned int OutsideFile = 0x4;       // validate the run-time state's outside file name
constexpr unsigned int NoStatusRefresh = 0x8;
constexpr unsigned int OptionsOff = 0x20;       // job word 2000 bit 0x40000 off
constexpr unsigned int ReportFlag = 0x40;       // job word 2002 bit 32 on
constexpr unsigned int CallerOption = 0x80;     // job word 2000 bit 0x40000000 on
constexpr unsigned int StoreMode = 0x100;       // the mode is stored in the document
constexpr int ModeStored = -1;                  // the document's mode, else the default mode
constexpr int ModeLinksOnly = -2;               // job type 8, no mode
}  // namespace KyValidate

// 0; -1 no job; -2 type or mode not set; -3 the run failed; -6 another setting failed; -7 no
// document without flag 4.
int runValidation(fileinfoclass* document, int mode, unsigned int flags);
// Flags: ToolLoadResult loads the result into the document, ToolOutsideFile (no HTML Tidy
// question). 0 (also when nothing changed), 1 the user declined, -1, -2, -3, -5 no active document, -6, -7 the job
// reported an error.
constexpr unsigned int ToolLoadResult = 0x1;
constexpr unsigned int ToolOutsideFile = 0x4;
int runTool(QWidget* owner, int toolId, unsigned int flags);
// Replaces the document's lines by the result's output lines (undo history cleared); false for
// no document or a result without a line count (the document is then empty).
bool KyLoadDocFromResult(KyEditDocument* document, fileinfoclass* record, int64_t results);
// Makes bytes the job's source (lines sent with 8002), decoding them by their byte-order mark, the
// character set named (null or empty: guessed) or the guess. UTF-16 is decoded with its exact
// length: an odd last byte becomes U+FFFD.
void saveMemoryStreamToJobBuffer(const std::string* bytes, int64_t job, const char16_t* charset, int flags);
// Validates lastValidateToolFile again: 0 started, 1 there is none (the user is told).
int KyRevalidateLastDocument(QObject* sender);
