// The text side of the editor's line and selection tools: each takes the selected text, rewrites it
// in place and says whether the selection should take the new text and what the status bar shows.
// Pure functions of the text and their arguments (no editor control), so the menu handlers only
// fetch the selection, call one of these and put the result back.
#pragma once

#include <string>

#include "StrStore.h"

struct KyLineToolResult {
    bool replace = false;   // the selection takes the rewritten text
    bool failed = false;    // the status text is an error (red); else green
    std::u16string status;  // status-bar text; empty: nothing is reported
};

// ---- the line-by-line rewriter ----
// Flags of KyRewriteLines. With neither KyLinesEndWithTag, KyLinesPrefix nor KyLinesUnindent each
// line is enclosed in the element named by the text.
constexpr unsigned int KyLinesEndWithTag = 0x01;   // end each line with the tag
constexpr unsigned int KyLinesPrefix = 0x02;       // prefix each line with the text
constexpr unsigned int KyLinesTrimEnd = 0x04;      // with KyLinesPrefix: trim white space at line ends
constexpr unsigned int KyLinesTrimStart = 0x08;    // with KyLinesPrefix: trim white space at line starts
constexpr unsigned int KyLinesUnindent = 0x10;     // remove one TAB or up to tabWidth spaces
constexpr unsigned int KyLinesTrimBoth = 0x20;     // with KyLinesPrefix: trim both ends
constexpr unsigned int KyLinesEnclose = 0;
// The three trim items of the Selection menu, used with an empty text.
constexpr unsigned int KyLinesTrimLineEnds = KyLinesPrefix | KyLinesTrimEnd;
constexpr unsigned int KyLinesTrimLineStarts = KyLinesPrefix | KyLinesTrimStart;
constexpr unsigned int KyLinesTrimLineStartsAndEnds = KyLinesPrefix | KyLinesTrimBoth;

// Lines end at CR, LF or CR LF; every output line ends with CR LF except the last when the text
// did not end with a line break. text is the tag or the prefix; isXHTML picks the self-closing form
// for KyLinesEndWithTag.
KyLineToolResult KyRewriteLines(StrStore& selection, const StrStore& text, unsigned int flags, bool isXHTML,
                                int tabWidth);

// ---- case ----
KyLineToolResult KyToLowercase(StrStore& selection);
KyLineToolResult KyToUppercase(StrStore& selection);
KyLineToolResult KyInvertCase(StrStore& selection);
KyLineToolResult KyCapitalizeWords(StrStore& selection);

// ---- removals (CR LF is the line break) ----
KyLineToolResult KyRemoveAllBlankLines(StrStore& selection);
KyLineToolResult KyRemoveExtraBlankLines(StrStore& selection);
KyLineToolResult KyRemoveDoubleLineBreaks(StrStore& selection);
KyLineToolResult KyJoinLines(StrStore& selection);   // CR LF, or LF alone when there is no CR LF
KyLineToolResult KyRemoveDuplicateLines(StrStore& selection);
KyLineToolResult KyRemoveTags(StrStore& selection);
KyLineToolResult KyRemoveWhitespaceChars(StrStore& selection);

// ---- sorting ----
constexpr unsigned int KySortCaseSensitive = 0x1;   // ordinal order; else ignoring case
constexpr unsigned int KySortDescending = 0x2;
KyLineToolResult KySortLines(StrStore& selection, unsigned int flags);

// ---- URL encoding and Unicode normalisation ----
KyLineToolResult KyURLEncode(StrStore& selection);
KyLineToolResult KyURLDecode(StrStore& selection);
KyLineToolResult KyNormalizeFormC(StrStore& selection);
