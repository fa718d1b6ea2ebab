/*
 * Binds a table of ICU functions when kyIcu() is first called and hands the same table to later
 * callers.
 */
#include "KyIcu.h"

#include <unicode/uvernum.h>

#include "KyDynLib.h"

const KyIcu* kyIcu()
{
    // ICU carries its version in the library's file name, so the name is built from the headers
    // compiled against: version 74 asks for "libicuuc.so.74".
    static KyLazyTable<KyIcu> library("libicuuc.so." U_ICU_VERSION_SHORT, [](KyLazyLib& lib, KyIcu& api) {
        // One function that cannot be bound makes the whole binding fail, so no half-filled table
        // is reported as good.
        return KY_LAZY_BIND(lib, api.toUpper, u_toupper) && KY_LAZY_BIND(lib, api.toLower, u_tolower)
               && KY_LAZY_BIND(lib, api.isAlpha, u_isalpha) && KY_LAZY_BIND(lib, api.isDigit, u_isdigit)
               && KY_LAZY_BIND(lib, api.isUppercase, u_isUUppercase)
               && KY_LAZY_BIND(lib, api.isLowercase, u_isULowercase)
               && KY_LAZY_BIND(lib, api.isWhiteSpace, u_isUWhiteSpace) && KY_LAZY_BIND(lib, api.isControl, u_iscntrl)
               && KY_LAZY_BIND(lib, api.isPunctuation, u_ispunct) && KY_LAZY_BIND(lib, api.charType, u_charType)
               && KY_LAZY_BIND(lib, api.combiningClass, u_getCombiningClass)
               && KY_LAZY_BIND(lib, api.nfc, unorm2_getNFCInstance) && KY_LAZY_BIND(lib, api.nfd, unorm2_getNFDInstance)
               && KY_LAZY_BIND(lib, api.nfkc, unorm2_getNFKCInstance)
               && KY_LAZY_BIND(lib, api.nfkd, unorm2_getNFKDInstance)
               && KY_LAZY_BIND(lib, api.normalize, unorm2_normalize)
               && KY_LAZY_BIND(lib, api.decomposition, unorm2_getDecomposition);
    });
    return library.get();
}
