// KySpellWordWalk: the words of a text that the spell checker tests, found one at a time.
//
// Markup is no text: tags with their attribute values, comments, declarations, processing
// instructions and the content of script and style elements are passed over, except the values of
// the attributes people read (alt, title, placeholder, label, aria-label, summary), whose words
// count. Character references separate words. With SkipInternetAddresses a token (a stretch without
// white space or markup) that is a URL ("scheme://", "www.", "mailto:") or an e-mail address
// (letters on both sides of an "@") holds no words. A word is a run of letters with apostrophes
// inside ("don't"); a run that holds a digit or "_" ("mp3", "foo_bar") is not a word. Hyphens
// separate words.
//
// The walk can stop at the end of a line and go on from the State it reached with the next line,
// so a caller that checks a document line by line (live spelling) keeps one State per line and
// sees tags and comments that span lines as the whole text would. Offsets are UTF-16 units of the
// text given. The character counters follow the rules of the engine's word scanner: counter A
// counts the characters passed between words that are neither white space nor letters, counter B
// the '_' and '-' among them since the last white space. Any thread; one object per thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What the walk is inside of at a point of the text (KySpellWordWalk::Mode, RawKind).
struct KySpellWalkState {
    uint8_t mode = 0;        // Mode
    char16_t quote = 0;      // the quote of an attribute value
    bool readable = false;   // the attribute (value) is one whose words count
    uint8_t raw = 0;         // RawKind: the element whose start tag this is or whose content follows
    bool operator==(const KySpellWalkState&) const = default;
};

class KySpellWordWalk {
public:
    // ---- options of the constructor ----
    static constexpr uint32_t PlainText = 0x1;              // no markup: every character is text
    static constexpr uint32_t SkipInternetAddresses = 0x2;  // URLs and e-mail addresses hold no words
    static constexpr uint32_t CountCharacters = 0x4;        // keep counters A and B

    using State = KySpellWalkState;
    enum Mode : uint8_t { Text, TagName, Tag, AttrName, AfterAttrName, BeforeValue, Value, Comment, Declaration, RawContent };
    enum RawKind : uint8_t { RawNone, RawScript, RawStyle };

    explicit KySpellWordWalk(std::u16string_view text, uint32_t options = 0, State start = {});

    // The language a page declares on its html element ("en-GB"), or empty.
    static std::u16string pageLanguage(std::u16string_view text);

    // The next word: its offset and length; false at the end of the text.
    bool next(size_t& offset, size_t& length);
    // Where the walk stands: what the text after the last word (or the whole text, once next has
    // answered false) leaves it inside of.
    const State& state() const { return st; }
    int64_t counterA = 0;
    int64_t counterB = 0;

private:
    void pass(char16_t c);
    bool textWord(size_t& offset, size_t& length, bool inValue);
    bool startsWithNoCase(size_t at, std::u16string_view what) const;
    void skipReference();
    bool isAddressToken(size_t start, size_t end) const;
    size_t tokenEnd(size_t start, bool inValue) const;
    void endTag();

    std::u16string_view text;
    uint32_t options;
    State st;
    size_t i = 0;
    size_t nameStart = 0;
    bool endTagName = false;
    size_t checkedTokenEnd = 0;   // words before this end belong to a token already found no address
};
