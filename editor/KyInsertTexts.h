// The texts of the editor's date, time and colour insertion and of the character-reference
// conversions of a selection: pure functions of their arguments (no editor control, no clock of
// their own), so that the menu handlers only fetch the time or the selection, call one of these
// and put the result in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "KyClock.h"
#include "KyLineTools.h"
#include "StrStore.h"

// ---- date and time ----

// What a date or time item inserts.
enum class KyDateTimeForm {
    Date,              // the configured date picture
    Time,              // the configured time picture
    DateTime,          // both, date first
    TimeDate,          // both, time first
    ShortUSDate,       // "M'/'d'/'yyyy"
    FullDate,          // "dddd',' MMMM d',' yyyy"
    ShortUSDateTime,   // the short US date and "h':'mm':'ss tt"
    FullDateTime,      // the full date and "h':'mm':'ss tt"
};

inline constexpr const char16_t* KyShortUSDatePicture = u"M'/'d'/'yyyy";
inline constexpr const char16_t* KyFullDatePicture = u"dddd',' MMMM d',' yyyy";
inline constexpr const char16_t* KyUSTimePicture = u"h':'mm':'ss tt";

// The configured pictures (the engine's configuration texts); unset: the locale's own form.
struct KyDateTimePictures {
    std::optional<std::u16string> date;
    std::optional<std::u16string> time;
};

// A configured picture as the date functions read it. The engine's pictures may use its own
// letters, which mean nothing to the date functions: "n" for minutes, lower-case "m" for the month
// in a date, and then "h" for the hour of a 24-hour clock unless an AM/PM part ("am/pm", "a/p",
// "ampm" or "t") is present. Such letters are turned into the date functions' own; a picture
// without them is left as it is.
std::u16string KyDatePictureOf(const std::u16string& picture);
std::u16string KyTimePictureOf(const std::u16string& picture);

// The text a date or time item inserts at that moment, in the user's locale; a picture that
// cannot be used gives TimeDateClass's failure text in its place.
std::u16string KyDateTimeText(KyDateTimeForm form, const SYSTEMTIME& now, const KyDateTimePictures& pictures);
// The caption of the submenu's item: the text between double quotes, then its label after a tab
// (the shortcut column); the last item shows the quoted text alone.
std::u16string KyDateTimeCaption(KyDateTimeForm form, const std::u16string& text);

// ---- colour ----

// A colour 0x00BBGGRR as "#rrggbb" (two lower-case hexadecimal digits each).
std::u16string KyColorText(int32_t color);

// ---- conversions of a selection ----

// "&" (first, so references are escaped again), "<" and ">" to their entities; quotes stay.
KyLineToolResult KyConvertToEntities(StrStore& selection);
// Every character (onlyNonASCII: from U+0080 on) to a decimal reference "&#N;". A surrogate pair
// is one character and one reference to its code point; a lone surrogate, which no reference can
// stand for, is left as it is and not counted.
KyLineToolResult KyConvertToReferences(StrStore& selection, bool onlyNonASCII);
// Named and numeric references to the characters they stand for; an ampersand that cannot start a
// reference stays.
KyLineToolResult KyConvertReferencesToChars(StrStore& selection);
