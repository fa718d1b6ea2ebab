// Find Matching Tag without a window: what the caret is on, and its partner found with the
// nesting counted. Tags pair by name without regard to case; a bracket pairs with its mirror,
// a self-matching character (quote, ',', '.', ';', '=') with its next occurrence.
#pragma once

#include <cstdint>
#include <string>

class KyTextLines;

struct KyTagMatch {
    enum class Outcome {
        NothingAtCaret,   // no tag, bracket or quote at the caret, or a tag without a name
        NoTagEnd,         // a start tag whose ">" is missing before the end of the document
        SelfClosing,      // a start tag written "<name ... />": it has no end tag
        NotFound,         // no partner before the start / end of the document
        Found
    };
    enum class Kind { None, StartTag, EndTag, SelfMatching, OpeningBracket, ClosingBracket };

    Outcome outcome = Outcome::NothingAtCaret;
    Kind kind = Kind::None;
    std::u16string name;        // the caret tag's name as written
    char16_t character = 0;     // the bracket or self-matching character
    // The caret's tag name (after "<" or "</") or character, and the partner's.
    int64_t caretLine = -1, caretColumn = -1;
    int64_t matchLine = -1, matchColumn = -1;
    // The greatest nesting depth of same-named elements passed over (not their number).
    int skipped = 0;
};

KyTagMatch kyFindMatch(const KyTextLines& document, uint32_t line, int64_t column);
