// Text helpers of the library's tests: what a test compares and prints, in UTF-8 or UTF-16.
// Shared by the test files, several of which build as one program (cmake/QmTesting.cmake): a file
// takes them by name (using librarytest::u8;) in its own unnamed namespace.
#pragma once

#include <string>

#include "KyWide.h"
#include "StrStore.h"

namespace librarytest {

inline std::string utf8(const std::u16string& s) { return KyWide::toUtf8(s); }

inline std::string u8(const char16_t* s) { return KyWide::toUtf8(s); }
// Up to the first NUL, as the library's own callers read a store.
inline std::string u8(const KyStuff::StringBase& s) { return KyWide::toUtf8(s.c_str()); }

// A store's whole text (its length, NULs included).
inline std::u16string text(const KyStuff::StringBase& s) { return std::u16string(s.c_str(), s.length); }
inline std::string textUtf8(const KyStuff::StringBase& s) { return KyWide::toUtf8(text(s)); }

}  // namespace librarytest
