// Byte-level checks and conversions: the strict UTF-8 test with one message per kind of fault,
// the document encoding check that a load runs before it takes the text over, and conversions
// of wide text into caller-held byte buffers.
#pragma once

#include <cstddef>
#include <cstdint>

class ErrorStore2;
class KyMemoryStream;

namespace KyStuff {
class StringBase;

// True when one of the first length bytes is 0; false for null data or length 0.
bool containsNull(const unsigned char* data, unsigned long long length);
// The same over a memory stream's bytes; false for a null stream.
bool containsNull(const KyMemoryStream* stream);
}  // namespace KyStuff

namespace KyUnicode {

// Checks that the bytes are well-formed UTF-8. *message and *kind are cleared first; on the
// first fault they receive a fixed message and the fault kind (1: bad lead byte or too few
// bytes left, 2-4: the position of the first byte out of range) and the offset of the faulty
// sequence's first byte is returned. Well-formed data returns 0 with kind 0, so callers decide
// on kind, not on the result.
uint64_t is_utf8(const unsigned char* bytes, uint64_t length, const char16_t** message, int* kind);

// The conversions below reuse a caller-held buffer (allocated with new[], freed by the caller
// with delete[]); a null buffer or a capacity of -1 means there is none yet. When it is too
// small it is replaced, with 1,024 bytes of slack unless flag bit 0x1 asks for the exact size.
// A size that does not fit the int capacity, or a failed allocation, throws Exception.

// UTF-8 of length units of text (-1: up to the NUL) and a NUL; returns the bytes written, the
// NUL included, or -1 for a null text.
int convertUnicodeToUtf8_NewAlloc(const char16_t* text, char*& buffer, int* capacity, int length,
                                  uint32_t flags);
int convertToUtf8_NewAlloc(const KyStuff::StringBase& text, char*& buffer, int* capacity, uint32_t flags);
// The bytes of text in codePage, without a NUL; returns the bytes written (0 when the conversion
// fails), -1 for a null text, -4 for a negative code page.
long long convertWideCharToMultiByte_NewAlloc(const char16_t* text, char*& buffer, int codePage,
                                              int* capacity, int length, uint32_t flags);

// The check of a document's bytes against the code page it is declared or guessed to be in.
// Fill the fields, call checkEncoding(), read the verdict, errors, resultFlags or
// getStreamToLoad(), destroy. The bytes come from data (first), else stream, else the file.
// UTF-8 must be well-formed; UTF-16 and UTF-32 (1200, 1201, 12000, 12001; a leading mark of the
// code page's own byte order skipped) must hold whole characters and no unpaired surrogate; the
// single-byte code pages that the NUL test covers must hold no zero byte; any other code page
// passes.
class CheckEncodingArgsClass {
public:
    static constexpr uint32_t FlagNoLeadIn = 0x1;      // leave "UTF-8 encoding problem found. " (or UTF-16's...) out
    static constexpr uint32_t FlagRepairUtf8 = 0x2;    // repair failing UTF-8 through UTF-16
    static constexpr int32_t ResultHasNull = 0x1;

    KyMemoryStream* loadedStream = nullptr;     // owned: the file's bytes
    KyMemoryStream* repairedStream = nullptr;   // owned: the repaired bytes
    KyMemoryStream* stream = nullptr;           // the caller's
    const char* data = nullptr;                 // the caller's
    uint64_t dataSize = 0;
    const char16_t* fileName = nullptr;         // the caller's
    int32_t codePage = 0;
    uint32_t flags = 0;
    int32_t resultFlags = 0;
    ErrorStore2* errors = nullptr;              // owned; made on the first error

    CheckEncodingArgsClass() = default;
    CheckEncodingArgsClass(const CheckEncodingArgsClass&) = delete;
    CheckEncodingArgsClass& operator=(const CheckEncodingArgsClass&) = delete;
    ~CheckEncodingArgsClass();

    // True when the bytes are acceptable for codePage (or were repaired); else false with one
    // text-only error in errors.
    bool checkEncoding();
    // The test alone: no repair, no final message. A file that cannot be read fails with the
    // reason as the error.
    bool checkEncodingWork();
    // Null when data is set; else stream; else the loaded file (loaded on first use). A file
    // that cannot be read throws Exception and leaves no loaded stream.
    KyMemoryStream* getStreamToCheck();
    const char* getDataToCheck_Pointer();
    uint64_t getDataToCheck_Size();
    // The repaired bytes (rewound) when a repair was made, else the loaded file's bytes (null when
    // the caller gave data or a stream).
    KyMemoryStream* getStreamToLoad();

private:
    bool repairUtf8();
    void addError(const char16_t* text);
};

}  // namespace KyUnicode
