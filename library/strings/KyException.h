// The exception classes of the shared library.
//
// `Exception` plays the part of the class library's base exception: a message, a class name and
// ToString(). Operations that wrap their body rethrow as a plain Exception with their number in
// front; allocation failures throw EOutOfMemoryError naming the failing operation; text that an
// encoding cannot hold throws EEncodingError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class Exception {
public:
    explicit Exception(const char16_t* message) : Message(message ? message : u"") {}
    explicit Exception(std::u16string message) : Message(std::move(message)) {}
    virtual ~Exception() = default;

    virtual const char16_t* ClassName() const { return u"Exception"; }
    const std::u16string& ToString() const { return Message; }

    std::u16string Message;
};

class EOutOfMemoryError : public Exception {
public:
    explicit EOutOfMemoryError(const char16_t* message) : Exception(message) {}
    explicit EOutOfMemoryError(std::u16string message) : Exception(std::move(message)) {}
    const char16_t* ClassName() const override { return u"EOutOfMemoryError"; }
};

// Text that cannot be written in the chosen encoding (characters its code page lacks, or a code
// page with no converter). Nothing was written: no file or disk is at fault.
class EEncodingError : public Exception {
public:
    explicit EEncodingError(const char16_t* message) : Exception(message) {}
    explicit EEncodingError(std::u16string message) : Exception(std::move(message)) {}
    const char16_t* ClassName() const override { return u"EEncodingError"; }
};

// a + b for buffer sizes; EOutOfMemoryError(message) when the sum does not fit.
inline size_t addChecked(size_t a, size_t b, const char16_t* message)
{
    if (a > SIZE_MAX - b)
        throw EOutOfMemoryError(message);
    return a + b;
}

// Rethrows a caught Exception as a plain Exception whose text is the error number (KyErr), ": ",
// the caught class name, ": " and its text ("<number>: Exception: ...").
[[noreturn]] void kyRethrowWrapped(long long number, const Exception& e);
