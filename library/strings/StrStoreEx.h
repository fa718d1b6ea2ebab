// StrStoreEx: a StrStore that remembers where its characters came from.
//
// Locations are recorded sparsely: at character 0 (startLocation) and in slot i of `locations` for
// character i. Any other character's location is derived from the nearest recorded one before it by
// adding the character distance to its column; lines are never counted here. Columns count UTF-16
// units from 1.
//
// A read cursor (a character index, may equal the length) and a token-state word serve the parsers
// that walk the text. Numbered string options and located-text options hang off an option block
// that exists only once an option was set.
//
// Appending through the StrStore base (append, setString, ...) does not touch the locations; the
// members of this class that append text without locations drop them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "PointerArrayManagerT.h"
#include "SpecificLocation.h"
#include "StrStore.h"

class IntStoreW;
class SpecificLocationExW;

class StrStoreEx : public StrStore {
public:
    // How getLocation fills offsetOrLength.
    enum SpecificLocationLengthMode : int {
        LocationOnly = 0,           // offsetOrLength as recorded
        LengthToLineEndTrimmed = 1, // span to the end of the source line, trailing white space left out
        LengthToLineEnd = 2,        // span to the end of the source line
        LengthOfText = 3,           // span to the end of the text when it all lies on one line, else 2
        SkipWhitespace = 4          // white space skipped first, then as 2
    };

    class ExtraStuffClass {
    public:
        PointerArrayManagerT<StrStore>* stringOptions = nullptr;     // owned, owning
        PointerArrayManagerT<StrStoreEx>* stringExOptions = nullptr; // owned, owning

        ExtraStuffClass() = default;
        ExtraStuffClass(const ExtraStuffClass&) = delete;
        ExtraStuffClass& operator=(const ExtraStuffClass&) = delete;
        ~ExtraStuffClass();
    };

    SpecificLocation startLocation;            // location of character 0, valid while flags bit 0 is set
    ExtraStuffClass* extraStuff = nullptr;     // owned
    // Slot i (from 1) is the recorded location of character i; slot 0 is unused. Mutable because a
    // lookup far from any recorded location records a checkpoint.
    mutable PointerArrayManagerT<SpecificLocation>* locations = nullptr;   // owned, owning
    uint32_t flags = 0;                        // bit 0: startLocation is set
    uint32_t tokenState = 0;                   // 0x1 quoted string, 0x4 in double quotes, 0x2 only white space follows
    uint64_t cursor = 0;                       // read position

    static constexpr uint32_t FlagHasStartLocation = 1;

    // ---- copying and lifetime ----
    StrStoreEx();                                       // empty, no buffer, nothing set
    explicit StrStoreEx(const char16_t* text);          // the text, no locations
    StrStoreEx(const StrStoreEx& other);
    StrStoreEx(const StrStoreEx& other, unsigned int copyFlags);   // copyFlags as StrStore(const StrStore*, flags)
    StrStoreEx(StrStoreEx&& other) noexcept;
    ~StrStoreEx();

    StrStoreEx& operator=(const StrStoreEx& other);
    StrStoreEx& operator=(StrStoreEx&& other) noexcept;
    // Sets the text and drops the locations; options, cursor and state stay.
    StrStoreEx& operator=(const std::u16string& text);
    // Takes over other's text, options, locations, cursor and state; other is left empty.
    void move(StrStoreEx& other) noexcept;

    // Empties the text (keeping its buffer), drops the locations, zeroes cursor and state; options
    // are cleared when `options` is true.
    void reset(bool options);
    void reset_WithReserve(size_t capacity, bool options);
    void shrink_to_fit();

    bool hasStartLocation() const { return (flags & FlagHasStartLocation) != 0; }
    bool hasLocationData() const { return hasStartLocation() || locations != nullptr; }
    // Clears the start location and deletes the location array.
    void dropLocations();

    // ---- numbered options ----
    void setStringOption(size_t index, const StrStore& value);
    void setStringOption(size_t index, const char16_t* value);
    bool setStringExOption(long long index, const StrStoreEx& value);
    // Null when the option is not there or has no buffer.
    const char16_t* getStringOption(size_t index) const;
    const char16_t* getStringOption_NoNull(size_t index) const;
    const StrStoreEx* getStringExOption(size_t index) const;

    // ---- appending ----
    // Appends s with its locations (drops the own when s has none).
    StrStoreEx& operator<<(const StrStoreEx& s);
    // These append text without locations and so drop the locations first.
    StrStoreEx& operator<<(int value);                    // "%d"
    StrStoreEx& operator<<(char16_t c);                   // 0 changes nothing
    StrStoreEx& operator<<(const IntStoreW& values);      // "%d" values separated by ", "
    StrStoreEx& operator<<(const char16_t* text);
    StrStoreEx& operator<<(const KyStuff::StringBase& text);
    // Appends first..last (inclusive), recording loc at the first appended character.
    void appendStringWithStartLoc(const char16_t* first, const char16_t* last, const SpecificLocation& loc);
    // The same, taking ownership of loc.
    void appendStringWithStartLoc2(const char16_t* first, const char16_t* last, SpecificLocation* loc);

    // ---- locations ----
    // loc becomes (-1, -1, -1) first; it stays so when the text has no location data.
    // An index beyond the length (the terminator is allowed) throws KyErr::LocatedTextIndexOutside.
    void getLocation(SpecificLocation& loc, size_t index, SpecificLocationLengthMode mode) const;
    void getLocation(SpecificLocation& loc, const char16_t* p, SpecificLocationLengthMode mode) const;
    // The span of the text without leading and trailing white space.
    void getLocation2(SpecificLocation& loc) const;
    // Copies start..end (inclusive; null = first / last character) with their locations into out.
    // TrimEnd, TrimStart trim white space there; TrimHtmlWhite: the white space is HTML's.
    // out may be this object (the text is cut in place; it must then not be a const object).
    static constexpr unsigned int TrimEnd = 0x1;
    static constexpr unsigned int TrimStart = 0x2;
    static constexpr unsigned int TrimHtmlWhite = 0x4;
    void getStringWithLoc(StrStoreEx& out, const char16_t* start, const char16_t* end, unsigned int flags) const;
    // The recorded location of index (start location for 0), or null.
    const SpecificLocation* getRecordedLocation(size_t index) const;

    // ---- read cursor ----
    bool isNextChar(char16_t c) const;
    bool isNextCharAdvance(char16_t c);
    static constexpr unsigned int AdvanceNoWhiteBefore = 0x1;   // no white space skipped before c
    static constexpr unsigned int AdvanceNoWhiteAfter = 0x2;    // none skipped after it
    bool isNextCharAdvanceEx(char16_t c, unsigned int flags);
    bool isNextCharAdvance(char16_t c, size_t& index);
    bool isNextCharAdvance(char16_t c, SpecificLocation& loc);
    bool isNextCharAdvanceWithNoPostWhitespaceAdvance(char16_t c, SpecificLocation& loc);
    bool isNextCharSpaceAdvance();
    char16_t advanceToNonWhitespaceWithChar();
    bool isOnlyWhitespaceLeft() const;
    bool isOnlyWhitespaceLeft_CSS3_Selectors() const;
    bool advanceToNextLine();
    // quoteFlags: bit 0 inside single quotes, bit 1 inside double quotes; kept by the caller.
    long long parseToChar(char16_t c, unsigned int& quoteFlags);
    // kind: 1 CR, 2 LF, 3 CR LF; unchanged for a last line without a line end. kind may be null.
    bool getNextLine(StrStore& line, StrStore::EOLType* kind);

    // ---- transformations that keep locations ----
    // Removes each region from startMark to endMark, putting replacement in its place. flags:
    // 2 skips a start mark followed at once by the end mark, 4 one followed by "xml", 8 one not
    // followed by a name and then '#' or '('. Returns the number of regions removed.
    long long stripStringWithLoc(const char16_t* startMark, size_t startLen, const char16_t* endMark, size_t endLen,
                                 const char16_t* replacement, size_t replLen, unsigned int flags);
    // Decodes the character references of src into out. flags: 0x02 returns the references left,
    // 0x10 those decoded (else 0, or 1 when src held none), 0x04 creates *unresolved when needed,
    // 0x08 a no-break space decodes to " ", 0x20 XML names only, 0x40 checks numeric code points,
    // 0x80 "&#X" is no reference.
    static long long replaceCharacterReferencesEx(const StrStoreEx& src, StrStore& out,
                                                  PointerArrayManagerT<SpecificLocationExW>** unresolved,
                                                  unsigned int flags);
    static long long replaceCharacterReferencesEx(const StrStoreEx& src, StrStoreEx& out,
                                                  PointerArrayManagerT<SpecificLocationExW>** unresolved,
                                                  unsigned int flags);

    // ---- integer lists: "1," count "," then each value and "," ----
    using StrStore::setString;
    bool setString(const IntStoreW& values);
    // The count, or -1 for an empty or malformed text (values then holds what was read).
    long long setIntStoreFromString(IntStoreW& values) const;

    // ---- lists of texts ----
    // flags bit 0: the copy is put in double quotes.
    static void addStringToArray(PointerArrayManagerT<StrStore>& array, const char16_t* s, unsigned int flags);
    // list ends at a null pointer or an empty text.
    static void addStringsToArray(PointerArrayManagerT<StrStore>& array, const char16_t** list, unsigned int flags);
    // Joins the items with ", " and " or " / ", or " (flags bit 1: " and " / ", and ").
    // Returns the item count with flags bit 0, else 0.
    static long long generateList(const PointerArrayManagerT<StrStore>& array, StrStore& out, unsigned int flags);
    static long long generateList(const char16_t** list, StrStore& out, unsigned int flags);

private:
    // Recorded location slots looked at: max(slot count, 1).
    size_t slotLimit() const;
    // Records a copy of loc at index (the start location for 0).
    void recordLocation(size_t index, const SpecificLocation& loc) const;
    void recordLocationOwned(size_t index, SpecificLocation* loc) const;
    void copyOptionsFrom(const StrStoreEx& other);
    void copyLocationsFrom(const StrStoreEx& other);
    // The copy constructors' part past the text: options, locations, token state and cursor.
    void constructExtrasFrom(const StrStoreEx& other);
    void getLocationMode012(SpecificLocation& loc, size_t index, SpecificLocationLengthMode mode) const;
    void skipSpaces();
};
