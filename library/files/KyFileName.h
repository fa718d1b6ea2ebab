// Free file-name text functions.
#pragma once

#include "StrStore.h"

namespace KyStuff {

// The extension of a file name or URL, without its dot, or the empty text. White space at both
// ends is ignored. flags: 0x01 the scan stops at "\" (at "/" too in a POSIX path), 0x02 at "/"
// and "\", 0x04 the name is a URL (its query and anchor are ignored, "data:" has none),
// 0x08 looks through a language suffix ("index.html.en" gives "html").
void getFilenameExtension2(StrStore& extension, const StringBase& name, unsigned int flags);

// The language suffixes that 0x08 looks through, lower case, ended by an empty text.
extern const char16_t* const LanguageSuffixes[24];

}  // namespace KyStuff
