// ErrorStore2: the error record of the whole system, an error number and an owned text.
//
// Operations that can fail take a record (by reference, or as ErrorStore2** filled on first use),
// answer false or a negative value and leave the reason here; callers chain it into their own
// record, print it or show it. Number 0 means no error; TextOnly marks an error that has a text
// and no number of its own and prints as the text alone.
#pragma once

#include "KyErrorNumbers.h"
#include "StrStore.h"

class ErrorStore2 {
public:
    static constexpr int TextOnly = KyErr::TextOnly;

    StrStore* text = nullptr;   // owned; always null while number is 0
    int number = 0;

    ErrorStore2() = default;
    ErrorStore2(const ErrorStore2& other) { *this = other; }
    ~ErrorStore2() { delete text; }

    ErrorStore2& operator=(const ErrorStore2& other);

    bool hasError() const { return number != 0; }
    int getErrorNumber() const { return number; }
    void reset();

    // number 0 with an empty (or null) text clears the record; number 0 with a text stores TextOnly.
    void setError(int number, const char16_t* text);
    void setError(int number, const KyStuff::StringBase& text);
    // Fills format with s1, i1, s2, i2 in this order (null texts count as empty); with all four
    // empty the format itself is the text, so a percent sign in it stays as it is.
    void setError(int number, const char16_t* format, const char16_t* s1, const char16_t* s2, int i1, int i2);
    void setErrorNumber(int number);

    // Chains a further error: the new number, with the old printed form and "; " before the text.
    void add(int number, const char16_t* text);
    ErrorStore2& operator<<(const ErrorStore2& other);

    void getError_Append(StrStore& out) const;
    // Leaves out (and its buffer) as it is when it already holds the printed form.
    void getError(StrStore& out) const;
    void showError(const char16_t* caption, void* owner) const;

    // The record behind *record is made on the first error reported through it.
    static bool add_Prepare(ErrorStore2** record);
    static void add(ErrorStore2** record, int number);
    static void add(ErrorStore2** record, const char16_t* text);
    static void add(ErrorStore2** record, const KyStuff::StringBase& text);
};

StrStore& operator<<(StrStore& out, const ErrorStore2& record);
// A null record appends "(no error)".
StrStore& operator<<(StrStore& out, const ErrorStore2* record);
