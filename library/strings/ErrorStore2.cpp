/*
 * Keeps one error as a number and an owned text, and turns the pair into its printed form. The
 * setError forms replace the record; add prints the old record into a new text and hands that to
 * setError, so the history lives in the text while the number is the newest one. getError_Append
 * defines the printed form, and getError, showError, add and the stream operators build on it.
 */
#include "ErrorStore2.h"

#include <cstring>
#include <string>

#include "KyMessageBox.h"
#include "KyWide.h"

namespace {

const char16_t NoErrorText[] = u"(no error text)";

bool isEmpty(const char16_t* text)
{
    return !text || !*text;
}

void appendNumber(StrStore& out, int number)
{
    // The longest result, "-2147483648: ", takes 13 units and its terminator, so 16 are enough.
    char16_t digits[16];
    const size_t n = KyWide::formatTo(digits, sizeof digits / sizeof digits[0], u"%d: ", number);
    out.append(digits, static_cast<long long>(n));
}

}  // namespace

ErrorStore2& ErrorStore2::operator=(const ErrorStore2& other)
{
    if (&other == this) return *this;
    // The copy is made before the old text is deleted, so a failed allocation leaves this record
    // as it was. A source with number 0 yields no text, which keeps text null whenever number is
    // 0.
    StrStore* copy = other.number != 0 && other.text ? new StrStore(*other.text) : nullptr;
    delete text;
    text = copy;
    number = other.number;
    return *this;
}

void ErrorStore2::reset()
{
    delete text;
    text = nullptr;
    number = 0;
}

void ErrorStore2::setError(int newNumber, const char16_t* newText)
{
    if (newNumber == 0 && isEmpty(newText)) {
        reset();
        return;
    }
    number = newNumber == 0 ? TextOnly : newNumber;
    // A number without a text is valid: text stays null and getError_Append prints the placeholder
    // in its place.
    if (isEmpty(newText)) {
        delete text;
        text = nullptr;
        return;
    }
    if (!text) text = new StrStore();
    text->setString(newText);
}

void ErrorStore2::setError(int newNumber, const KyStuff::StringBase& newText)
{
    if (newNumber == 0 && newText.length == 0) {
        reset();
        return;
    }
    number = newNumber == 0 ? TextOnly : newNumber;
    if (newText.length == 0) {
        delete text;
        text = nullptr;
        return;
    }
    if (!text) text = new StrStore();
    *text = newText;
}

void ErrorStore2::setError(int newNumber, const char16_t* format, const char16_t* s1, const char16_t* s2,
                           int i1, int i2)
{
    if (newNumber == 0 && isEmpty(format)) {
        reset();
        return;
    }
    number = newNumber == 0 ? TextOnly : newNumber;
    if (!text) text = new StrStore();
    if (!format) {
        text->setString(u"");
        return;
    }
    if (i1 == 0 && i2 == 0 && !s1 && !s2) {
        text->setString(format);
        return;
    }
    // Formatted into a string that grows as needed, so no text can overflow a buffer.
    const std::u16string filled = KyWide::format(format, s1 ? s1 : u"", i1, s2 ? s2 : u"", i2);
    text->setStringAndStringLength(filled.c_str(), static_cast<long long>(filled.size()));
}

void ErrorStore2::setErrorNumber(int newNumber)
{
    // Changes the number of an existing error and keeps its text; 0 drops both, since a text may
    // not outlive its number.
    if (number != 0) {
        if (newNumber == 0) reset();
        else number = newNumber;
    } else if (newNumber != 0) {
        number = newNumber;
    }
}

// With 5 and "disk full" stored, add(7, "save failed") leaves number 7 and the text "5: disk full;
// save failed", which prints as "7: 5: disk full; save failed".
void ErrorStore2::add(int newNumber, const char16_t* newText)
{
    if (isEmpty(newText)) newText = NoErrorText;
    // Built apart from the record because newText may point into the record's own text, as when a
    // record is chained to itself; setError replaces that text only after it has been copied here.
    StrStore chained;
    if (number != 0) {
        getError_Append(chained);
        if (chained.length) chained.append(u"; ");
    }
    chained.append(newText);
    setError(newNumber, chained);
}

ErrorStore2& ErrorStore2::operator<<(const ErrorStore2& other)
{
    if (other.number == 0) return *this;
    const char16_t* otherText = other.text && other.text->buffer ? other.text->buffer : NoErrorText;
    add(other.number, otherText);
    return *this;
}

void ErrorStore2::getError_Append(StrStore& out) const
{
    if (number == 0) return;
    const bool hasText = text && text->length != 0;
    if (number == TextOnly) {
        out.append(hasText ? text->c_str() : u"(no error)");
        return;
    }
    appendNumber(out, number);
    out.append(hasText ? text->c_str() : NoErrorText);
}

void ErrorStore2::getError(StrStore& out) const
{
    StrStore printed;
    getError_Append(printed);
    // An unchanged text keeps its buffer, so pointers into out stay valid; two empty texts match
    // without memcmp.
    if (printed.length == out.length &&
        (printed.length == 0 || std::memcmp(printed.buffer, out.buffer, printed.length * sizeof(char16_t)) == 0))
        return;
    out = std::move(printed);
}

void ErrorStore2::showError(const char16_t* caption, void* owner) const
{
    if (number == 0) return;
    StrStore printed(0, static_cast<size_t>(256));
    getError_Append(printed);
    KyMessageBox(owner, printed.c_str(), caption, MB_TOPMOST | MB_SETFOREGROUND | MB_ICONERROR);
}

bool ErrorStore2::add_Prepare(ErrorStore2** record)
{
    if (!record) return false;
    if (!*record) *record = new ErrorStore2();
    return true;
}

void ErrorStore2::add(ErrorStore2** record, int newNumber)
{
    if (!add_Prepare(record)) return;
    (*record)->add(newNumber, nullptr);
}

void ErrorStore2::add(ErrorStore2** record, const char16_t* newText)
{
    // Tested before add_Prepare so that an empty text creates no record; the overload taking a
    // number does create one and stores the placeholder text.
    if (!record || isEmpty(newText)) return;
    add_Prepare(record);
    (*record)->add(TextOnly, newText);
}

void ErrorStore2::add(ErrorStore2** record, const KyStuff::StringBase& newText)
{
    if (!record || newText.length == 0) return;
    add_Prepare(record);
    (*record)->add(TextOnly, newText.c_str());
}

StrStore& operator<<(StrStore& out, const ErrorStore2& record)
{
    // A record with number 0 appends nothing here, whereas a null pointer in the overload below
    // appends "(no error)".
    record.getError_Append(out);
    return out;
}

StrStore& operator<<(StrStore& out, const ErrorStore2* record)
{
    if (!record) {
        out.append(u"(no error)");
        return out;
    }
    record->getError_Append(out);
    return out;
}
