// Inside of the validator engine: process-wide state and the pieces a job run is made of.
#pragma once

#include "QxeDeclaredEncoding.h"
#include "QxeFiles.h"
#include "QxeGlobals.h"
#include "QxeLinks.h"
#include "QxeMarkup.h"
#include "QxeSourceText.h"
#include "QxeTidy.h"
#include "QxeObjects.h"
#include "qxeapi.h"

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qxe {

constexpr int32_t EngineVersion = 220300;

// Texts handed to callers live in a per-thread buffer until the next call on that thread.
const char16_t* giveText(std::u16string_view text);


// ---- validation modes ----
int32_t modeCount();
const char16_t* modeName(int32_t index);       // null past the end
int32_t modeIndex(std::u16string_view name);   // -1 when unknown

// ---- a job's source (Source, SourcePlaces and lineOf: QxeSourceText.h) ----
// Whether the job's source is the file named by QXEJobTextFile rather than its memory lines.
bool readsFile(const JobData& job);
// Which of a file's lines loadSource decodes into Source::lines (memory lines are always there).
enum class SourceLines {
    None,
    All,
    Decoded,  // only a file not taken as UTF-8 as it was read
};
// Which encodings a file may be read in: any it declares, or (for the tools, which write the
// file back) those the engine also writes.
enum class SourceRead {
    AsDeclared,
    ToolCodePages,
};
// Reads the job's source (memory lines, else the file named by QXEJobTextFile). False with a reason.
bool loadSource(const JobData& job, Source& src, std::u16string& error, SourceLines wantLines,
                SourceRead read = SourceRead::AsDeclared);
std::string encodeText(std::u16string_view text, int32_t codePage, bool bom);

// ---- runs ----
int64_t runJob(int64_t configuration, int64_t job, int32_t flags);
std::u16string joinLines(const std::vector<std::u16string>& lines, std::u16string_view lineEnd = u"\n");
std::u16string typeName(int32_t type);         // QXEMessageTypeValue: "Error", "Warning", "Comment", "Message"
std::u16string reportLine(const Message& m);
// The start of a report line in ASCII, "Warning in line 5 at character 4: ", added to out.
void appendReportPrefix(std::string& out, const Message& m);
const std::vector<std::u16string>& outputOf(Result& r);      // QXEResultLineOutput (caller holds r.m)
const std::vector<std::u16string>& structureOf(Result& r);   // QXEResultLineStructure (caller holds r.m)
std::vector<std::u16string> xmlLines(const Result& r);
std::vector<std::u16string> csvLines(const Result& r);


}  // namespace qxe
