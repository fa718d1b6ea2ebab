#include "KyIcu.h"

#include <unicode/uvernum.h>

#include "KyDynLib.h"

const KyIcu* kyIcu()
{
    static const KyIcu* const bound = []() -> const KyIcu* {
        static KyLazyLib library("libicuuc.so." U_ICU_VERSION_SHORT);
        static KyIcu api;
        const bool ok = KY_LAZY_BIND(library, api.toUpper, u_toupper) && KY_LAZY_BIND(library, api.toLower, u_tolower)
                        && KY_LAZY_BIND(library, api.isAlpha, u_isalpha) && KY_LAZY_BIND(library, api.isDigit, u_isdigit)
                        && KY_LAZY_BIND(library, api.isUppercase, u_isUUppercase)
                        && KY_LAZY_BIND(library, api.isLowercase, u_isULowercase)
                        && KY_LAZY_BIND(library, api.isWhiteSpace, u_isUWhiteSpace)
                        && KY_LAZY_BIND(library, api.isControl, u_iscntrl)
                        && KY_LAZY_BIND(library, api.isPunctuation, u_ispunct)
                        && KY_LAZY_BIND(library, api.charType, u_charType)
                        && KY_LAZY_BIND(library, api.combiningClass, u_getCombiningClass)
                        && KY_LAZY_BIND(library, api.nfc, unorm2_getNFCInstance)
                        && KY_LAZY_BIND(library, api.nfd, unorm2_getNFDInstance)
                        && KY_LAZY_BIND(library, api.nfkc, unorm2_getNFKCInstance)
                        && KY_LAZY_BIND(library, api.nfkd, unorm2_getNFKDInstance)
                        && KY_LAZY_BIND(library, api.normalize, unorm2_normalize)
                        && KY_LAZY_BIND(library, api.decomposition, unorm2_getDecomposition);
        return ok ? &api : nullptr;
    }();
    return bound;
}
