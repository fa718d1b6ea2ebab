// The text search in the active editor view, as the documents layer asks it when a message's words
// are looked for, and the queued command that carries a search on. Without a window nothing is
// searched.
#pragma once

class StrStore;

class KyEditorSearch {
public:
    // Flags of search.
    static constexpr unsigned int SearchNew = 0x1;
    static constexpr unsigned int SearchRegularExpression = 0x2;
    static constexpr unsigned int SearchIgnoreCase = 0x4;

    virtual ~KyEditorSearch() = default;

    // Searches in the active editor view. lastPattern is the record's last pattern (a repeat
    // continues with the next match).
    virtual void search(StrStore& lastPattern, const char16_t* pattern, unsigned int flags) = 0;
    // The queued "-SearchNext": the search goes on (in the document a search moved to).
    virtual void repeatSearch() {}
};

// The registered editor search when the caller runs on the registering thread, else null.
KyEditorSearch* KyGetEditorSearch();
