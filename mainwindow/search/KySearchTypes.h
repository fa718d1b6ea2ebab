// The records of find and replace: the arguments of one search (text, replacement, options,
// direction, start), the search state each editor view keeps, and the window's search-dialog
// record shared by every find and replace dialog (histories newest first, the dialog's choices, the
// last replacement count). Plain values; user-interface thread only.
#pragma once

#include "StringArrayStore.h"

#include <string>

// Option bits of a search (the dialog record's Options; stored in the settings as they are).
enum KySearchOption : unsigned int {
    soCaseSensitive = 0x01,
    soRegexp = 0x02,
    soRegexpSubstitute = 0x04,   // with soRegexp: group references in the replacement are expanded
    soWholeWords = 0x08,
    soConfirmReplace = 0x10,     // each replacement is asked for
};
enum KySearchDirection : int { sdForward = 0, sdBackward = 1 };
// From the caret, or from the start (the end when searching backwards).
enum KySearchStart : int { ssCursor = 0, ssTextStartEnd = 1 };
enum KyReplaceAllBounds : int { rbAllText = 0, rbSelection = 1 };
enum KySearchState : int { stNothing = 0, stInSearch = 1, stInReplace = 2 };

struct KySearchArgs {
    std::u16string text;
    std::u16string replacement;
    unsigned int options = 0;
    int direction = sdForward;
    int start = ssCursor;

    bool operator==(const KySearchArgs&) const = default;
};

// What an editor view remembers of its search: F3 repeats it.
struct KyViewSearch {
    KySearchArgs args;
    int state = stNothing;
    int lastReplacements = 0;
};

struct KySearchDialogOptions {
    StringArrayStore Searches;   // newest first
    StringArrayStore Replaces;   // newest first
    int ReplaceAllBounds = rbAllText;
    int Options = 0;
    int Direction = sdForward;
    int Start = ssCursor;
    int LastNumberOfReplacements = 0;
    bool WasReplaceAllChosen = false;

    // The newest entry of a history; empty for none.
    static std::u16string newest(const StringArrayStore& history)
    {
        const StrStore* entry = history.getCount() ? history.getStrStorePtr(0) : nullptr;
        return entry ? std::u16string(entry->c_str(), entry->getLength()) : std::u16string();
    }
    // Puts a text at the front of a history, dropping an equal older entry (case counts).
    static void remember(StringArrayStore& history, const std::u16string& text)
    {
        if (text.empty()) return;
        StrStore entry(text.c_str());
        long long at = -1;
        history.addStringEx2(entry.c_str(), 1, &at, RememberFlags);
    }

private:
    // addStringEx2: at the front, the older equal entry dropped, compared with case, no cut.
    static constexpr unsigned int RememberFlags = 0x2 | 0x4 | 0x40;
};
