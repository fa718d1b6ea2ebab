// Code-page conversion between byte text and UTF-16.
//
// The two converters keep the Windows conventions the rest of the system is written against
// (MultiByteToWideChar / WideCharToMultiByte), on top of glibc iconv:
//  - code page 0 (and 3) is the ANSI code page 1252, 1 the OEM code page 437, 2 the Mac code page 10000;
//  - a count of -1 converts up to and including the NUL; a capacity of 0 asks for the size; a result
//    of 0 is a failure whose reason lastError() gives (87 bad parameter or unsupported code page,
//    122 buffer too small, 1004 bad flags, 1113 invalid input with the error flag set);
//  - the UTF-16 and UTF-32 code pages (1200, 1201, 12000, 12001) are not byte code pages here: they
//    fail with 87, so that callers take their own UTF-16 path;
//  - the code pages 42, 50220, 50221, 50222, 50225, 50227, 50229, 57002-57011 and 65000 take no flags,
//    54936 and 65001 take only the error flag; any other flag fails with 1004;
//  - decoding never fails on bad input unless MB_ERR_INVALID_CHARS is set: ill-formed UTF-8 becomes
//    one U+FFFD per maximal subpart, and a byte the code page does not define becomes U+FFFD, except
//    the five bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D of 1252, which map to the same code point;
//  - encoding puts a best-fit character (the base letter of an accented or compatibility form) or the
//    default character ("?" unless one is given) where the code page has no byte for a character;
//    UTF-8 writes a lone surrogate as U+FFFD (EF BF BD) unless WC_ERR_INVALID_CHARS is set.
// 1252, 28591, 20127 and UTF-8 are converted without iconv.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A Windows code page number; -1 stands for "unknown".
using codepage_t = int32_t;

namespace KyCodePage {

constexpr codepage_t CP_ACP = 0;
constexpr codepage_t CP_OEMCP = 1;
constexpr codepage_t CP_MACCP = 2;
constexpr codepage_t CP_THREAD_ACP = 3;
constexpr codepage_t CP_SYMBOL = 42;
constexpr codepage_t CP_UTF7 = 65000;
constexpr codepage_t CP_UTF8 = 65001;

constexpr codepage_t AnsiCodePage = 1252;
constexpr codepage_t OemCodePage = 437;
constexpr codepage_t MacCodePage = 10000;

// Decoding flags.
constexpr uint32_t MB_PRECOMPOSED = 0x1;
constexpr uint32_t MB_COMPOSITE = 0x2;
constexpr uint32_t MB_USEGLYPHCHARS = 0x4;
constexpr uint32_t MB_ERR_INVALID_CHARS = 0x8;

// Encoding flags.
constexpr uint32_t WC_DISCARDNS = 0x10;
constexpr uint32_t WC_SEPCHARS = 0x20;
constexpr uint32_t WC_DEFAULTCHAR = 0x40;
constexpr uint32_t WC_ERR_INVALID_CHARS = 0x80;
constexpr uint32_t WC_COMPOSITECHECK = 0x200;
constexpr uint32_t WC_NO_BEST_FIT_CHARS = 0x400;

// lastError() values.
constexpr uint32_t ErrorSuccess = 0;
constexpr uint32_t ErrorInvalidParameter = 87;
constexpr uint32_t ErrorInsufficientBuffer = 122;
constexpr uint32_t ErrorInvalidFlags = 1004;
constexpr uint32_t ErrorNoUnicodeTranslation = 1113;

// The code page a conversion really uses: 0 and 3 give 1252, 1 gives 437, 2 gives 10000.
codepage_t resolve(codepage_t codePage);
// True when the byte converters accept the code page.
bool isValidCodePage(codepage_t codePage);
// The reason of the calling thread's last failed conversion (0 after a success).
uint32_t lastError();

// MultiByteToWideChar: decodes count bytes (-1: up to and including the NUL) into out. With capacity 0
// nothing is written and the units needed are returned. Returns the units written, or 0 on failure.
size_t multiByteToWideChar(codepage_t codePage, uint32_t flags, const char* bytes, long long count,
                           char16_t* out, size_t capacity);

// WideCharToMultiByte: encodes count units (-1: up to and including the NUL) into out. With capacity 0
// the bytes needed are returned. defaultChar (a NUL-terminated byte text of one or two bytes) replaces
// characters the code page cannot hold; usedDefaultChar (when given) tells whether it was used. Both
// must be null for UTF-7 and UTF-8. Returns the bytes written, or 0 on failure.
size_t wideCharToMultiByte(codepage_t codePage, uint32_t flags, const char16_t* text, long long count,
                           char* out, size_t capacity, const char* defaultChar = nullptr,
                           bool* usedDefaultChar = nullptr);

// Whole-text forms in one pass: out is replaced; false (with lastError() set) on failure. An empty
// input gives an empty output and true.
bool decode(codepage_t codePage, uint32_t flags, const char* bytes, size_t count, std::u16string& out);
bool encode(codepage_t codePage, uint32_t flags, const char16_t* text, size_t count, std::string& out,
            const char* defaultChar = nullptr, bool* usedDefaultChar = nullptr);

}  // namespace KyCodePage
