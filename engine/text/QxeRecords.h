// The values a run is made of and what it reports: a configuration's settings, a job's data, the
// messages, result variables and tag counts of a result. Every room that turns its findings into
// the engine's messages reads them; the objects behind the handles hold them (api/QxeObjects.h).
#pragma once

#include "qxeapi.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qxe {

// Values of a configuration. Copied whole into each job run, so a run never holds the
// configuration's lock while it works.
// Flag words, integers and texts by id; absent ids read as 0, the fallback or empty.
struct NumberedValues {
    std::map<int32_t, uint32_t> flags;
    std::map<int32_t, int64_t> ints;
    std::map<int32_t, std::u16string> texts;

    uint32_t flag(int32_t word) const;
    int64_t integer(int32_t id, int64_t fallback = 0) const;
    std::u16string text(int32_t id) const;
};

// QXEGroupConfigWords, QXEGroupConfigIntegers, QXEGroupConfigTexts.
struct Settings : NumberedValues {
    std::map<int32_t, int32_t> typeOverride;    // QXEConfigMessageType: message id -> type (QXETypeDefault)
    std::map<int32_t, int32_t> idEnabled;       // QXEConfigMessageEnabled: message id -> 0 disabled
    std::set<std::u16string> disabledTexts;     // QXENameTextEnabled: lower-case message texts
    int32_t storedVersion = 0;                  // the version line of the settings file read last (1: none)
};

// The version of the stored settings this build writes. A change of a default that stored
// settings of an earlier version carry adds a row to the upgrade table (upgradeStoredSettings in
// api/QxeObjects.cpp) and raises it.
constexpr int32_t SettingsVersion = 2;

// Defaults of a new configuration.
constexpr int64_t DefaultFastResponseMs = 1000;
constexpr int64_t DefaultSlowResponseMs = 5000;
constexpr int64_t DefaultMaxErrors = 1000;

// A job's settings; a run works on a copy.
// QXEGroupJobWords, QXEGroupJobIntegers, QXEGroupJobTexts (single values).
struct JobData : NumberedValues {
    std::vector<std::u16string> lines;          // QXEJobTextAppendLines: the source in memory
    std::vector<std::u16string> headerLines;    // QXEJobTextHeaderLine: response header lines of a web document
};

struct Message {
    int32_t type = QXETypeError;   // QXEMessageTypeValue
    int64_t line = 0;
    int32_t character = 0;
    int32_t span = 0;
    uint32_t flags = 0;        // QXEMessageFlag bits
    int32_t id = 0;
    int64_t endLine = 0;       // where what it points at ends; 0 not known
    int32_t endCharacter = 0;
    std::u16string text;
    std::u16string category;
    std::u16string rule;       // the rule's stable id (QXEMessageRule)
    std::u16string group;      // the message group's switch name (QXEMessageGroup), empty for none
};

// A named result variable: an array of texts or of integers.
struct Variable {
    std::u16string name;
    bool isInteger = false;
    std::vector<std::u16string> texts;
    std::vector<int64_t> ints;
    size_t size() const { return isInteger ? ints.size() : texts.size(); }
};

struct TagCount {
    std::u16string name;
    int64_t start = 0;         // start tags written in the source
    int64_t end = 0;           // end tags written in the source
    int64_t uses = 0;          // elements of that name in the parsed document
};

struct Result {
    std::mutex m;
    int32_t jobType = QXEJobTypeValidate;
    std::u16string name;                        // the job's file name or label
    std::u16string baseForLinks;                // base used when none is set (document address)
    std::vector<Message> messages;
    int64_t counts[QXETypeMessage + 1] = {};    // by QXEMessageTypeValue (index 0 unused)
    std::vector<std::u16string> output;         // QXEResultLineOutput: report or tool output lines
    bool outputReady = true;                    // false: the report is made from the messages on first use
    // The parsed document's elements, one entry each: the tag (UTF-8) ended by a NUL byte in
    // outlineTags, its depth in outlineDepths. Packed, because a large document has a great many.
    std::string outlineTags;
    std::vector<int32_t> outlineDepths;
    // Where each element's start tag stands in the source (line from 1, character from 1), 0 and 0
    // for an element libtidy supplied (an implied body).
    struct Place {
        int64_t line;
        int32_t character;
    };
    std::vector<Place> outlinePlaces;
    std::optional<std::vector<std::u16string>> structure;  // QXEResultLineStructure: the outline, made on first use
    std::string sourceUtf8;                     // the source, kept for the tag counts
    std::vector<Variable> variables;
    std::optional<std::vector<TagCount>> tags;  // made on first use
    std::optional<std::vector<std::u16string>> xml, csv;
    std::map<int32_t, uint32_t> flags;          // QXEGroupResultWords
    std::map<int32_t, int64_t> ints;            // settable integers (QXEResultIntCountTags ...)
    std::map<int32_t, std::u16string> texts;    // QXEGroupResultTexts (QXEResultTextLinkBase ...)
    int32_t codePage = -1;                      // QXEResultIntCodePage
    int32_t bom = 0;                            // QXEResultIntByteOrderMark
    int64_t changedValues = 0;                  // QXEResultChangedValues
    int64_t spellWords = 0, spellMisses = 0;    // QXEResultIntWordsChecked, QXEResultIntWordsRefused
    int32_t reportDupTitle = 1, reportDupDesc = 1;
    std::unordered_map<std::string, int64_t> tagUses;  // elements by name in the parsed document

    int64_t variableIndex(std::u16string_view name) const;
};

}  // namespace qxe
