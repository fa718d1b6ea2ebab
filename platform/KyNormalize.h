// Unicode normalisation through ICU.
#pragma once

#include <string>
#include <string_view>

namespace KyNormalize {

// The forms by their Windows NORM_FORM numbers, which stored settings and callers use.
enum Form : int {
    FormC = 1,    // canonical composition (NFC)
    FormD = 2,    // canonical decomposition (NFD)
    FormKC = 5,   // compatibility composition (NFKC)
    FormKD = 6,   // compatibility decomposition (NFKD)
};

// out becomes text normalised to form. False (out untouched) for another form number, for text
// that is not well-formed UTF-16 (a lone surrogate) and when ICU reports an error.
bool normalize(std::u16string_view text, int form, std::u16string& out);

}  // namespace KyNormalize
