// The texts of date, time and colour insertion and of the reference conversions.
#include "KyInsertTexts.h"

#include "KyCharRef.h"
#include "KyDateTime.h"
#include "KyWide.h"


namespace {

constexpr char16_t Quote = u'\'';

// Calls each(i) for every index of the picture outside single-quoted literal text.
template <typename Each>
void outsideQuotes(const std::u16string& picture, Each each)
{
    // Each quote flips the state, so a doubled quote leaves it as it was and an unclosed one makes
    // the rest of the picture literal. The quotes themselves are not passed to each.
    bool quoted = false;
    for (size_t i = 0; i < picture.size(); ++i) {
        if (picture[i] == Quote) {
            quoted = !quoted;
            continue;
        }
        if (!quoted) each(i);
    }
}

char16_t lower(char16_t c)
{
    // Changes ASCII letters only, which is enough for holdsAt: the markers it looks for are plain
    // lower-case ASCII.
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Whether the picture holds the text (any case) at i.
bool holdsAt(const std::u16string& picture, size_t i, std::u16string_view text)
{
    // The subtraction is unsigned, so i must not be past the end of the picture; the caller's loop
    // guarantees this. The test also keeps the comparison below from reading beyond the text.
    if (picture.size() - i < text.size()) return false;
    for (size_t k = 0; k < text.size(); ++k)
        if (lower(picture[i + k]) != text[k]) return false;
    return true;
}

std::u16string insertText(const StrStore& store)
{
    return std::u16string(store.c_str(), store.getLength());
}

std::u16string count(unsigned long long n)
{
    return KyWide::format(u"%I64u", n);
}

std::u16string dateText(const SYSTEMTIME& now, const std::optional<std::u16string>& picture)
{
    StrStore out;
    TimeDateClass::getDate(out, picture ? picture->c_str() : nullptr, &now);
    return insertText(out);
}

std::u16string timeText(const SYSTEMTIME& now, const std::optional<std::u16string>& picture)
{
    StrStore out;
    TimeDateClass::getTime(out, picture ? picture->c_str() : nullptr, &now);
    return insertText(out);
}

std::optional<std::u16string> configured(const std::optional<std::u16string>& picture,
                                         std::u16string (*translate)(const std::u16string&))
{
    // An unset picture stays unset and is not turned into an empty one, so dateText and timeText
    // can pass a null pointer for it.
    if (!picture) return std::nullopt;
    return translate(*picture);
}

KyLineToolResult counted(unsigned long long n, std::u16string status, bool replace)
{
    KyLineToolResult result;
    // A count of zero clears replace even when the caller asks for it, so unchanged text is not
    // reported as a replacement.
    result.replace = replace && n != 0;
    result.status = std::move(status);
    return result;
}

bool isHigh(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLow(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

// ---- date and time ----

std::u16string KyDatePictureOf(const std::u16string& picture)
{
    std::u16string out = picture;
    outsideQuotes(out, [&](size_t i) {
        // Swaps one unit for another, so the length and the indexes being visited stay valid. For
        // example "d/m/yyyy" becomes "d/M/yyyy", while an "m" between quotes is kept.
        if (out[i] == u'm') out[i] = u'M';
    });
    return out;
}

std::u16string KyTimePictureOf(const std::u16string& picture)
{
    // An unquoted "n" is the only sign that a picture uses the engine's letters. Without one,
    // "h:mm" is returned untouched and its "h" keeps the 12-hour meaning.
    bool engineLetters = false;
    outsideQuotes(picture, [&](size_t i) { engineLetters = engineLetters || picture[i] == u'n'; });
    if (!engineLetters) return picture;

    std::u16string out;
    bool marker = false;
    bool quoted = false;
    for (size_t i = 0; i < picture.size(); ++i) {
        const char16_t c = picture[i];
        // The state flips before it is tested, and the quote is tested as well, so the opening
        // quote, the literal text and the closing quote are all copied unchanged.
        if (c == Quote) quoted = !quoted;
        if (quoted || c == Quote) {
            out += c;
            continue;
        }
        // AM/PM parts must be taken whole before single letters are looked at, or their "m" would
        // be copied and read as minutes.
        if (holdsAt(picture, i, u"am/pm")) {
            out += u"tt";
            marker = true;
            // The loop's own increment adds one more, so all five characters of "am/pm" are
            // passed. The two shorter forms below step in the same way.
            i += 4;
        } else if (holdsAt(picture, i, u"ampm")) {
            out += u"tt";
            marker = true;
            i += 3;
        } else if (holdsAt(picture, i, u"a/p")) {
            out += u"t";
            marker = true;
            i += 2;
        } else {
            // A "t" is already the date functions' own letter: it is copied as it is, but still
            // counts as an AM/PM part.
            if (c == u't') marker = true;
            out += c == u'n' ? u'm' : c;
        }
    }
    // Needs a second pass because the AM/PM part may come after the hour. So "h:nn" becomes
    // "H:mm", while "h:nn am/pm" becomes "h:mm tt" and stays on the 12-hour clock.
    if (!marker)
        outsideQuotes(out, [&](size_t i) {
            if (out[i] == u'h') out[i] = u'H';
        });
    return out;
}

std::u16string KyDateTimeText(KyDateTimeForm form, const SYSTEMTIME& now, const KyDateTimePictures& pictures)
{
    // Only the configured pictures are translated. The fixed US pictures used below are already in
    // the date functions' letters and go to dateText and timeText directly.
    const std::optional<std::u16string> date = configured(pictures.date, KyDatePictureOf);
    const std::optional<std::u16string> time = configured(pictures.time, KyTimePictureOf);
    switch (form) {
    case KyDateTimeForm::Date: return dateText(now, date);
    case KyDateTimeForm::Time: return timeText(now, time);
    case KyDateTimeForm::DateTime: return dateText(now, date) + u" " + timeText(now, time);
    case KyDateTimeForm::TimeDate: return timeText(now, time) + u" " + dateText(now, date);
    case KyDateTimeForm::ShortUSDate: return dateText(now, std::u16string(KyShortUSDatePicture));
    case KyDateTimeForm::FullDate: return dateText(now, std::u16string(KyFullDatePicture));
    case KyDateTimeForm::ShortUSDateTime:
        return dateText(now, std::u16string(KyShortUSDatePicture)) + u" " + timeText(now, std::u16string(KyUSTimePicture));
    case KyDateTimeForm::FullDateTime:
        return dateText(now, std::u16string(KyFullDatePicture)) + u" " + timeText(now, std::u16string(KyUSTimePicture));
    }
    // Reached only by a value outside the enumeration, which gives an empty text.
    return {};
}

std::u16string KyDateTimeCaption(KyDateTimeForm form, const std::u16string& text)
{
    const char16_t* label = nullptr;
    switch (form) {
    case KyDateTimeForm::Date: label = u"(&Date Only)"; break;
    case KyDateTimeForm::Time: label = u"(&Time Only)"; break;
    case KyDateTimeForm::DateTime: label = u"(D&ate then Time)"; break;
    case KyDateTimeForm::TimeDate: label = u"(Ti&me then Date)"; break;
    case KyDateTimeForm::ShortUSDate: label = u"(Month/Day/Year)"; break;
    case KyDateTimeForm::FullDate: label = u"(Date with Full Names)"; break;
    case KyDateTimeForm::ShortUSDateTime: label = u"(Month/Day/Year Time)"; break;
    // Leaves label null, so the caption ends after the closing quote with no tab.
    case KyDateTimeForm::FullDateTime: break;
    }
    std::u16string caption = u"\"" + text + u"\"";
    if (label) caption += std::u16string(u" \t") + label;
    return caption;
}

// ---- colour ----

std::u16string KyColorText(int32_t color)
{
    // The unsigned form makes the shifts plain, and the top byte is ignored. Red is in the lowest
    // byte: 0x00FF8000 gives 00, 80 and ff, so "#0080ff".
    const auto value = static_cast<uint32_t>(color);
    return KyWide::format(u"#%.2x%.2x%.2x", value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// ---- conversions ----

KyLineToolResult KyConvertToEntities(StrStore& selection)
{
    unsigned long long n = 0;
    StrStore out;
    KyStuff::replaceHTMLSpecialCharsEx(out, selection, &n, KyStuff::EscapeNoQuotes);
    // The escaped text is built in a separate string, and the selection is overwritten only when
    // something was escaped.
    if (n) selection = out;
    return counted(n,
                   n ? count(n) + u" " + insertText(StrStore::pluralize(u"character", static_cast<long long>(n)))
                           + u" changed to entities."
                     : std::u16string(u"No characters were changed to entities."),
                   true);
}

KyLineToolResult KyConvertToReferences(StrStore& selection, bool onlyNonASCII)
{
    // A copy of its own, so the loop does not depend on the selection, which is overwritten at the
    // end.
    const std::u16string source = insertText(selection);
    std::u16string out;
    unsigned long long n = 0;
    for (size_t i = 0; i < source.size(); ++i) {
        const char16_t c = source[i];
        char32_t point = c;
        // The bounds test comes before the look at the next unit, so a high surrogate at the very
        // end is treated as a lone one.
        if (isHigh(c) && i + 1 < source.size() && isLow(source[i + 1])) {
            // Each half carries ten bits above 0x10000. D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600, written as decimal 128512. The increment that follows passes the low half,
            // so it is not handled again.
            point = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (source[i + 1] - 0xDC00);
            ++i;
        } else if (isHigh(c) || isLow(c)) {
            out += c;   // a lone surrogate stands for no character
            continue;
        }
        if (onlyNonASCII && point < 0x80) {
            out += c;
            continue;
        }
        // Without onlyNonASCII this takes in line breaks and spaces too: "A" is written with the
        // number 65, and CR LF becomes two references, 13 and 10.
        out += u"&#" + KyWide::format(u"%u", static_cast<unsigned int>(point)) + u";";
        ++n;
    }
    if (n) selection.setStringAndStringLength(out.c_str(), static_cast<long long>(out.size()));
    std::u16string status;
    if (n == 0)
        status = u"No characters were changed to character references.";
    else if (n == 1)
        status = u"1 character was changed to a character reference.";
    else
        status = count(n) + u" characters were changed to character references.";
    return counted(n, status, true);
}

KyLineToolResult KyConvertReferencesToChars(StrStore& selection)
{
    constexpr unsigned int CountDecoded = 0x10;
    const long long decoded = selection.replaceCharacterReferences(CountDecoded);
    // A negative result counts as none, so the cast cannot turn it into a huge number.
    const unsigned long long n = decoded > 0 ? static_cast<unsigned long long>(decoded) : 0;
    std::u16string status;
    if (n == 0)
        status = u"No character references were changed to characters.";
    else if (n == 1)
        status = u"1 character reference was changed to a character.";
    else
        status = count(n) + u" character references were changed to characters.";
    return counted(n, status, true);
}
