// Inside of the validator engine: process-wide state and the pieces a job run is made of.
#pragma once

#include "QxeDeclaredEncoding.h"
#include "QxeFiles.h"
#include "QxeLinks.h"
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

struct Globals {
    std::mutex m;
    std::map<int32_t, uint32_t> flags;          // QXEGroupGlobalWords
    std::map<int32_t, int64_t> ints;            // QXEGroupGlobalIntegers (settable ones)
    std::map<int32_t, std::u16string> texts;    // QXEGroupGlobalTexts
    std::atomic<QXESpellCheckCallbackW> spell{nullptr};
    std::atomic<QXESpellCheck3CallbackW> spell3{nullptr};
    std::atomic<int32_t> versionOverride{0};    // test variants report another version

    uint32_t flag(int32_t word);
};
Globals& globals();

// ---- validation modes ----
int32_t modeCount();
const char16_t* modeName(int32_t index);       // null past the end
int32_t modeIndex(std::u16string_view name);   // -1 when unknown

// ---- a job's source ----
struct Source {
    std::vector<std::u16string> lines;          // made only when asked for (memory jobs have them)
    std::string utf8;          // the text as libtidy reads it
    std::vector<size_t> lineStarts;             // byte offsets of the lines in utf8
    int32_t codePage = -1;     // QXEResultIntCodePage; -1 unknown
    int32_t bom = 0;           // QXEResultIntByteOrderMark
    bool fromFile = false;
    bool bytesAsRead = false;  // utf8 is the file's own text (UTF-8 already)
    std::string path;          // file source
    FileIdentity identity;     // which file was read: a tool writes its output only over that one
    std::u16string lineEnd = u"\n";
    // Why a tool must not rewrite the file: bytes its code page does not read, or that do not come
    // back the same when written again, or NUL bytes of a file that is no text; empty when none.
    std::u16string unreadable;
    // A file whose meta element declares UTF-8 but whose bytes are not: the line of the
    // declaration (0: none, or the bytes are UTF-8), the first runs of bytes that are not UTF-8
    // (as lines and characters of the text read) and how many runs there are in all.
    struct NotUtf8 {
        int64_t line;
        int32_t character;
        std::string bytes;
    };
    int64_t declaredUtf8Line = 0;
    std::vector<NotUtf8> notUtf8;
    size_t notUtf8Runs = 0;
    // What the page declares and how it was read: the encoding's name, the first places of bytes
    // that are no character of it (U+FFFD in utf8) and how many there are, the first NUL
    // characters; a declaration the mark or the bytes contradict, or that names no encoding.
    DeclaredEncoding declared;
    const char* readAs = nullptr;
    std::vector<NotUtf8> undecodable;
    size_t undecodableRuns = 0;
    std::vector<NotUtf8> nulPlaces;
    size_t nulCount = 0;
    DeclaredEncoding contradicted;
    bool unknownDeclared = false;

    // The bytes of line n (from 1) without its line break; empty past the end.
    std::string_view lineBytes(int64_t n) const;
};

// The places of byte offsets of a source's text, asked in the order of the text (an offset before
// the last one asked starts its line again): line from 1, character from 1 in UTF-16 units. Linear
// over the places of a page's styles, scripts or blocks.
class SourcePlaces {
public:
    explicit SourcePlaces(const Source& src) : src_(src) {}
    // False when the offset stands before the first line.
    bool place(size_t offset, int64_t& line, int32_t& character);

private:
    const Source& src_;
    int64_t line_ = 0;
    size_t walked_ = 0;
    int32_t units_ = 0;
};

// The bytes of line n (from 1) of utf8 whose lines start at lineStarts, without its line break;
// empty past the end.
std::string_view lineOf(std::string_view utf8, const std::vector<size_t>& lineStarts, int64_t n);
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
// HTML validation (QXEJobTypeValidate, QXEJobTypeLinksOnly): messages, counts, variables, outline.
void validateHtml(const Settings& s, const JobData& job, const Source& src, Result& r, bool withMessages);
// HTML Tidy tool: tidied lines, false with a reason when libtidy refuses the document.
// With a profile (a libtidy configuration file), libtidy's options are that file's.
bool tidyDocument(const Source& src, const std::string& profile, std::vector<std::u16string>& out,
                  std::u16string& error);
// Tools working on the markup: lowercase, uppercase, strip, quote, map links (by QXEJobType).
std::u16string markupTool(int32_t tool, std::u16string_view text, std::u16string_view base, int64_t& changedValues);
// The first name of a template framework's syntax in the page (an attribute such as "[ngClass]",
// "@click" or "v-if", or "<MyComponent>"); empty when it has none.
std::u16string frameworkSyntaxIn(std::u16string_view text);
void spellCheck(const Source& src, Result& r);
std::vector<TagCount> countTags(std::string_view sourceUtf8, const std::unordered_map<std::string, int64_t>& uses);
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
