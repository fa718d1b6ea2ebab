// What libtidy reports on a page (its messages, their texts kept once, their columns as the
// engine's characters) and the judgements on them: which findings are errors of the standard,
// which are about valid HTML libtidy does not know, which the built tree says instead.
#pragma once

#include "QxeConformance.h"
#include "QxeCrowdedTags.h"
#include "QxeRecords.h"
#include "QxeSourceText.h"

#include <tidy/tidy.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qxe::tidyrun {

// Distinct texts, each kept once: libtidy says the same few things many times over in a large
// document, so its messages keep the number of their text instead of a copy of it.
class TextTable {
public:
    uint32_t intern(std::string_view text);
    std::string_view text(uint32_t id) const
    {
        return std::string_view(bytes_).substr(starts_[id], starts_[id + 1] - starts_[id]);
    }
    size_t size() const { return starts_.size() - 1; }

private:
    void place(uint32_t id);

    std::string bytes_;                           // the texts back to back
    std::vector<size_t> starts_{0};               // where each text starts, and the end
    std::vector<uint32_t> slots_ = std::vector<uint32_t>(256, 0);  // open addressing: id + 1, 0 free
};

// What libtidy reported, in its order.
struct Reported {
    int line;
    int column;
    uint32_t code;
    uint32_t text;             // in Collected::texts
    TidyReportLevel level;
    bool crowded = false;      // about an attribute of a crowded tag the built tree was not given
    uint32_t named = 0;        // in Collected::texts: what it names (namedBy), read with namedIn
};

// What a libtidy report names, read from its message's arguments, never from its wording: the
// element of its "<name>" argument and the names it quotes after it (an attribute, a value), lower case.
struct Named {
    std::string_view element;
    std::string_view first, second;
};
// The names of a message as one text ("element\x1f" "first\x1f" "second").
std::string namedBy(TidyMessage message);
std::string namedText(std::string_view element, std::string_view first, std::string_view second = {});
Named namedIn(std::string_view packed);

struct Collected {
    std::vector<Reported> list;
    TextTable texts;
    bool customElements = false;  // libtidy met an autonomous custom element
    // libtidy put in a title the document lacks: the repaired tree's empty title is not the page's.
    bool titleInserted = false;
};

// libtidy counts columns from 1 with tabs expanded to 8, one column per character; the engine
// reports characters as UTF-16 units from 1. The cursor walks a line's UTF-8 bytes and goes on
// from where it stopped when the next column on the same line lies further on, so a long line (a
// whole document on one line) is walked once per pass of libtidy rather than once per message.
class ColumnCursor {
public:
    explicit ColumnCursor(const Source& src) : src_(src) {}
    // The character of the column (0 for a column below 1; a column past the line's end means the
    // end of the line); `at` receives the byte offset of that character in bytes().
    int32_t character(int64_t line, int column, size_t& at)
    {
        if (line != line_) {
            line_ = line;
            bytes_ = src_.lineBytes(line);
            restart();
        }
        at = 0;
        if (column <= 0)
            return 0;
        if (column < lastColumn_)
            restart();
        lastColumn_ = column;
        while (i_ < bytes_.size() && col_ < column) {
            const auto b = static_cast<unsigned char>(bytes_[i_]);
            col_ = b == '\t' ? ((col_ - 1) / 8 + 1) * 8 + 1 : col_ + 1;
            const size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            units_ += n == 4 ? 2 : 1;
            i_ += n;
        }
        at = i_;
        return units_ + 1;
    }
    // The bytes of the line of the last call, without its line break.
    std::string_view bytes() const { return bytes_; }

private:
    void restart()
    {
        lastColumn_ = 0;
        col_ = 1;
        units_ = 0;
        i_ = 0;
    }

    const Source& src_;
    int64_t line_ = -1;
    std::string_view bytes_;
    int lastColumn_ = 0;
    int col_ = 1;
    int32_t units_ = 0;
    size_t i_ = 0;
};

// libtidy's messages as they come, kept in a Collected (the document's app data).
Bool TIDY_CALL collectMessage(TidyMessage message);

// Length in UTF-16 units of the tag that starts at byte `at`, or 0 when no tag starts there.
int32_t spanAt(std::string_view line, size_t at);

// Whether a finding of libtidy's makes a document non-conforming, whatever level libtidy gives it.
bool conformanceError(uint32_t code);

// Elements of the current HTML standard libtidy 5.6 does not know, told to it as new tags.
constexpr const char* ModernBlockElements = "search";
constexpr const char* ModernInlineElements = "data selectedcontent slot";

bool validModernHtml(uint32_t code, const Named& named, bool customElements);
bool judgedOnTheBuiltTree(uint32_t code, const Named& named);
bool aboutAnAttributesName(uint32_t code);
bool aboutACopy(const Reported& rep, const Named& named, ColumnCursor& cursor);
bool onForeignElement(const Conformance& tree, const Source& src, int64_t line, const Named& named);

// messageType's answer for a level that is not reported.
constexpr int32_t NotReported = 0;
int32_t messageType(TidyReportLevel level, uint32_t& flags);

void addCrowdedReports(std::vector<CrowdedReport> reports, const std::vector<std::pair<int, int>>& places,
                       Collected& collected);

}  // namespace qxe::tidyrun
