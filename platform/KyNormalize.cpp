/*
 * Normalises UTF-16 text with ICU's shared normalizer instances, reached through the table that
 * kyIcu returns. normalize picks the instance for the form, checks that the text is well formed
 * and runs ICU into a local buffer. out is assigned from that buffer on success alone, so a
 * failure leaves it as it was and text may even be a view of out.
 */
#include "KyNormalize.h"

#include <cstdint>

#include "KyIcu.h"

namespace KyNormalize {

namespace {

bool isWellFormed(std::u16string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return false;
            // Steps over the low half of a valid pair, so a low surrogate that the loop itself
            // meets has no partner.
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

const UNormalizer2* instanceFor(const KyIcu& icu, int form, UErrorCode& status)
{
    switch (form) {
    case FormC: return icu.nfc(&status);
    case FormD: return icu.nfd(&status);
    case FormKC: return icu.nfkc(&status);
    case FormKD: return icu.nfkd(&status);
    default: return nullptr;
    }
}

}  // namespace

bool normalize(std::u16string_view text, int form, std::u16string& out)
{
    const KyIcu* icu = kyIcu();
    if (!icu)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* normalizer = instanceFor(*icu, form, status);
    if (!normalizer || U_FAILURE(status) || text.size() > INT32_MAX || !isWellFormed(text))
        return false;
    if (text.empty()) {
        out.clear();
        return true;
    }
    const auto length = static_cast<int32_t>(text.size());
    // Decomposition seldom more than triples a text; ICU tells the exact size when it does.
    std::u16string result;
    // A text of 10 units gets room for 30. Above INT32_MAX / 3 the product would overflow int32_t,
    // so the capacity is clamped.
    int32_t capacity = length > INT32_MAX / 3 ? INT32_MAX : length * 3;
    for (int attempt = 0; attempt < 2; ++attempt) {
        result.resize(static_cast<size_t>(capacity));
        status = U_ZERO_ERROR;
        const int32_t n = icu->normalize(normalizer, text.data(), length, result.data(), capacity, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            // On overflow ICU returns the size it needs, so the second attempt has exactly enough
            // room.
            capacity = n;
            continue;
        }
        if (U_FAILURE(status) || n < 0)
            return false;
        result.resize(static_cast<size_t>(n));
        out = std::move(result);
        return true;
    }
    return false;
}

}  // namespace KyNormalize
