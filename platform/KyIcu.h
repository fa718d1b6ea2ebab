// ICU's character properties, case mapping and normalisation, bound when first needed (see
// KyLazyLib): a run that meets no text beyond Latin-1 and normalises nothing does not load ICU.
#pragma once

#include <unicode/uchar.h>
#include <unicode/unorm2.h>

struct KyIcu {
    decltype(&u_toupper) toUpper;
    decltype(&u_tolower) toLower;
    decltype(&u_isalpha) isAlpha;
    decltype(&u_isdigit) isDigit;
    decltype(&u_isUUppercase) isUppercase;
    decltype(&u_isULowercase) isLowercase;
    decltype(&u_isUWhiteSpace) isWhiteSpace;
    decltype(&u_iscntrl) isControl;
    decltype(&u_ispunct) isPunctuation;
    decltype(&u_charType) charType;
    decltype(&u_getCombiningClass) combiningClass;
    decltype(&unorm2_getNFCInstance) nfc;
    decltype(&unorm2_getNFDInstance) nfd;
    decltype(&unorm2_getNFKCInstance) nfkc;
    decltype(&unorm2_getNFKDInstance) nfkd;
    decltype(&unorm2_normalize) normalize;
    decltype(&unorm2_getDecomposition) decomposition;
};

// The bound functions; null when ICU cannot be loaded (the callers then answer as for a
// character without properties, and normalisation fails).
const KyIcu* kyIcu();
