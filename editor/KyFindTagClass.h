// KyFindTagClass: a scanner over the lines of an editor document for Find Matching Tag and
// Insert Auto End Tag. It classifies what the caret is on (bracket, self-matching character, tag),
// steps to the next or previous tag (over HTML comments) and to the next bracket of a pair (over
// C-style and "//" comments). The caller counts nesting; KyMatchTag.h does that for a whole match.
//
// Lines are fetched one at a time through KyTextLines, so a window's document and a plain text in
// a test are scanned alike. Positions are 0-based columns in UTF-16 units; `cur` may be -1 (before
// the line's first character) after a backward step.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The lines of a document, read-only.
class KyTextLines {
public:
    virtual ~KyTextLines() = default;
    virtual int64_t lineCount() const = 0;
    // The line's text without its line end; empty for an index outside the document.
    virtual std::u16string lineText(int64_t index) const = 0;
};

// A text split at CR LF, LF or CR.
class KyStringLines : public KyTextLines {
public:
    explicit KyStringLines(std::u16string_view text);
    int64_t lineCount() const override { return static_cast<int64_t>(lines.size()); }
    std::u16string lineText(int64_t index) const override;

private:
    std::vector<std::u16string> lines;
};

class KyFindTagClass {
public:
    // Bits of `flags`.
    static constexpr uint32_t FlagLoaded = 0x1;        // `text` holds `line`, `cur` is valid
    static constexpr uint32_t FlagEndTag = 0x2;        // the tag found starts with "</"
    static constexpr uint32_t FlagSelfClosing = 0x4;   // the tag found ends with "/>"
    static constexpr uint32_t FlagBracketSearch = 0x8; // "//" comments are skipped
    static constexpr uint32_t FlagOpening = 0x10;      // on / found the opening character
    static constexpr uint32_t FlagClosing = 0x20;      // on / found the closing character
    static constexpr uint32_t FlagSelfMatching = 0x40; // on a self-matching character / found it
    static constexpr uint32_t FlagAtDocStart = 0x80;   // backward bracket found at the document start

    // findTagInTag modes.
    static constexpr uint32_t ModeAnyPlace = 0x0;
    static constexpr uint32_t ModeInsideTagOnly = 0x1; // a ">" before the caret means "not in a tag"

    uint32_t line = 0;
    uint32_t flags = 0;
    std::u16string text;
    std::u16string tagName;
    int64_t cur = 0;
    int64_t nameStart = 0;
    int64_t nameEnd = 0;
    const KyTextLines* doc = nullptr;   // not owned
    int64_t column = 0;
    int64_t rightColumn = -1;
    int64_t leftColumn = -1;
    int64_t nameEndColumn = -1;
    char16_t puncLeft = 0;
    char16_t puncRight = 0;

    KyFindTagClass(const KyTextLines& document, uint32_t startLine, int64_t startColumn)
        : line(startLine), doc(&document), column(startColumn) {}

    bool findTagInTag(uint32_t mode);
    bool findForwards_Tag();
    bool findBackwards_Tag();
    bool goToGT();
    void setPunc_Left(char16_t c);
    void setPunc_Right(char16_t c);
    bool findForwards_Punc();
    bool findBackwards_Punc();
    bool findForwards_Other();
    bool gotoNextLine();
    bool gotoPreviousLine();

    bool isEndTag() const { return (flags & FlagEndTag) != 0; }
    bool isSelfClosing() const { return (flags & FlagSelfClosing) != 0; }

    static bool isOpeningBracket(char16_t c) { return c == u'(' || c == u'[' || c == u'{'; }
    static bool isClosingBracket(char16_t c) { return c == u')' || c == u']' || c == u'}'; }
    static bool isSelfMatching(char16_t c);
    static bool isTagNameChar(char16_t c);
    static bool isLetter(char16_t c);

private:
    void ensureLoaded();
    char16_t at(int64_t i) const;
    // Onto a character (moving over ended lines); false at the end of the document.
    bool settleForwards();
    // One character back, across lines; false at the start of the document.
    bool stepBackwards();
    void readName(int64_t from);
    // Past the next closer, over lines; before the last opener at or before limit (cur lands at
    // its start plus landing), over lines.
    bool skipForwardsPast(std::u16string_view closer);
    bool skipBackwardsTo(std::u16string_view opener, int64_t limit, int64_t landing);
    bool skipComment_Forwards();
    bool skipComment_Backwards();
    bool skipComment_Forwards_Punc();
    bool skipComment_Backwards_Punc();
    bool looksLikeTagEnd();
    bool looksLikeTagEnd_Work();
    bool looksLikeComment_DoubleSlash() const;
};
