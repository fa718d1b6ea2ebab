// KyDynamicHelpScan: what the dynamic help recognises on the caret's line, a pure function of the
// line, the caret column and the engine's answers (a query function, so that tests answer for the
// engine). It looks for a '(' (a function), ':' (a CSS property or another name used before a
// colon), '<' (an element) or '=' (an ARIA attribute or "role") at the caret and then outwards,
// the nearest context first: the forward direction first runs through the rest of the word at
// the caret, then both alternate, backward first. Passing a ';' stops the '(' and ':' contexts in
// that direction, passing '=' the attribute context, and a '>' ahead of or at the caret stops the
// forward search for a tag start. Positions and lengths count UTF-16 units. Any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

class KyDynamicHelpScan {
public:
    // What the word is (dynamicHelpKind).
    static constexpr int KindNone = -1;
    static constexpr int KindCssProperty = 1;
    static constexpr int KindElement = 2;
    static constexpr int KindBeforeColon = 4;
    static constexpr int KindFunction = 5;
    static constexpr int KindAria = 6;
    // Flags of testPosition: the contexts that are not tested any more.
    static constexpr unsigned int SkipCallAndColon = 0x1;
    static constexpr unsigned int SkipTagStart = 0x2;
    static constexpr unsigned int SkipAttribute = 0x4;

    // The engine's answer for a word: query is one of QXENameCssProperty, QXENameKnownElement,
    // QXENameBeforeColon, QXENameFunction, QXENameAriaAttribute; true when the engine knows it.
    using Known = std::function<bool(int32_t query, const std::u16string& word)>;

    struct Found {
        std::u16string word;
        int kind = KindNone;
    };

    explicit KyDynamicHelpScan(Known known) : known(std::move(known)) {}

    // DynamicHelpAux: the context at pos (flags above); found changes only on success.
    bool testPosition(const std::u16string& line, int64_t pos, unsigned int flags, Found& found) const;
    // The scan from the caret column (the line's end counts as a position); found changes only on
    // success. An empty line finds nothing.
    bool scan(const std::u16string& line, int64_t caret, Found& found) const;

    // The run of letters, digits and '-' that ends before pos, after white space (empty: none).
    static std::u16string wordBefore(const std::u16string& line, int64_t pos);
    // The element name after the '<' at pos: "/" skipped, "!" with its '-'s, then letters, digits,
    // ':' and '-'. False when only white space follows.
    static bool nameAfter(const std::u16string& line, int64_t pos, std::u16string& name);

private:
    Known known;
};
