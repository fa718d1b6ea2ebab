// KyTextSearch: finding and replacing in one edit document. Plain texts are searched by the editor
// control itself (its target search, case and whole words by its flags); regular expressions, and
// texts beyond ASCII found without regard to case (the control folds ASCII letters only), through
// the shared PCRE2 wrapper (KyRegex) over the document's UTF-16 text. Whole words are runs of
// letters, digits and underscores of any script. Offsets are UTF-16
// offsets of the document, as everywhere in the editor.
//
// A read-only document is never changed: the replacing calls answer ReadOnly and leave it as it
// was (the control would refuse each change silently). Replacements of one call are one undo step
// and one change notification. User-interface thread only.
#pragma once

#include "KySearchTypes.h"

#include <cstdint>
#include <memory>
#include <string>

class KyEditDocument;
class KyEditView;

class KyTextSearch {
public:
    // Answers of find and the replacing calls besides a count.
    static constexpr int64_t NotFound = 0;
    static constexpr int64_t BadPattern = -1;
    static constexpr int64_t ReadOnly = -2;

    struct Range {
        int64_t start = -1;
        int64_t end = -1;
    };

    // The arguments' options decide case, whole words and regular expression. A pattern that does
    // not compile leaves ok() false and error() saying why; every search then finds nothing.
    KyTextSearch(KyEditDocument& document, const KySearchArgs& args);
    ~KyTextSearch();
    KyTextSearch(const KyTextSearch&) = delete;
    KyTextSearch& operator=(const KyTextSearch&) = delete;
    bool ok() const { return good; }
    const std::u16string& error() const { return errorText; }

    // The first match at or after from (forwards) or the last one ending at or before from
    // (backwards), within [low, high] (high < 0: the end). afterMatch: an empty match at from does
    // not count (the search goes on after one). 1 found, NotFound, BadPattern.
    int find(int64_t from, bool backward, Range& match, bool afterMatch = false, int64_t low = 0, int64_t high = -1);
    // The text that replaces a match found last by find (group references expanded with
    // soRegexp | soRegexpSubstitute).
    std::u16string replacementFor(const Range& match);
    // Replaces the match found last by find; false for a read-only document. The new end of the
    // replaced text goes to newEnd.
    bool replace(const Range& match, int64_t& newEnd);
    // Replaces every match within [low, high] (high < 0: the end): the count, ReadOnly or
    // BadPattern.
    int64_t replaceAll(int64_t low = 0, int64_t high = -1);

    // The view's search from its caret or selection, selecting the match it finds: forwards from
    // the selection's end, backwards from its start (ssTextStartEnd: from the text's start or end).
    // wrap: a miss searches once more from the other end. 1 found (wrapped set when it went round),
    // NotFound, BadPattern.
    static int findInView(KyEditView& view, const KySearchArgs& args, bool fromEnds, bool wrap, bool& wrapped,
                          std::u16string* error = nullptr);

private:
    struct Compiled;
    int findPlain(int64_t from, bool backward, Range& match, int64_t low, int64_t high);
    int findRegex(int64_t from, bool backward, Range& match, bool afterMatch, int64_t low, int64_t high);
    const std::u16string& text();

    KyEditDocument& document;
    KySearchArgs args;
    std::unique_ptr<Compiled> compiled;
    std::u16string errorText;
    std::u16string textCache;
    bool textKnown = false;
    bool good = true;
    bool byRegex = false;   // PCRE2 searches (a regular expression, or a literal folded beyond ASCII)
};
