// Free file-name text functions.
#pragma once

#include "StrStore.h"

namespace KyStuff {

// The extension of a file name or URL, without its dot, or the empty text. White space at both
// ends is ignored.
constexpr unsigned int ExtensionStopAtSeparator = 0x01;   // at "\" (at "/" too in a POSIX path)
constexpr unsigned int ExtensionStopAtSlash = 0x02;       // at "/" and "\"
constexpr unsigned int ExtensionOfURL = 0x04;             // its query and anchor are ignored, "data:" has none
constexpr unsigned int ExtensionThroughLanguage = 0x08;   // "index.html.en" gives "html"
void getFilenameExtension2(StrStore& extension, const StringBase& name, unsigned int flags);

// The language suffixes that ExtensionThroughLanguage looks through, lower case, ended by an empty text.
extern const char16_t* const LanguageSuffixes[24];

}  // namespace KyStuff
