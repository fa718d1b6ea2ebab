/*
 * Supplies the qsort callbacks that order arrays of pointers to located texts by integer option 0
 * and then by text. Each callback hands its element type, a direction and a small key reader to
 * one shared template, which settles null slots first, then keys, then ties. The direction affects
 * only the key comparison, so in a descending sort null slots still come first and equal keys
 * still run in ascending text order.
 */
#include "StrStoreEx_WithIntOptions.h"

#include "KyWide.h"

namespace {

template <typename T>
int compareTexts(const T* a, const T* b)
{
    return KyWide::icmp(a->c_str(), b->c_str());
}

// Empty slots sort first; then key ascending or descending; ties by text ascending.
template <typename T, typename Key>
int compareByOption0(const void* pa, const void* pb, bool descending, Key key)
{
    const T* a = *static_cast<const T* const*>(pa);
    const T* b = *static_cast<const T* const*>(pb);
    if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);
    const int ka = key(*a);
    const int kb = key(*b);
    // Keys 3 and 5 give -1 ascending and 1 descending. Comparing rather than subtracting keeps
    // keys that lie far apart from overflowing.
    if (ka != kb) return (ka < kb) != descending ? -1 : 1;
    return compareTexts(a, b);
}

}  // namespace

int StrStoreEx_WithIntOptions::sortFunctionExOption0Qsort(const void* a, const void* b)
{
    return compareByOption0<StrStoreEx_WithIntOptions>(a, b, false,
                                                       [](const StrStoreEx_WithIntOptions& s) { return s.intOptions[0]; });
}

int StrStoreEx_WithIntOptions::sortFunctionExOption0DescendingQsort(const void* a, const void* b)
{
    return compareByOption0<StrStoreEx_WithIntOptions>(a, b, true,
                                                       [](const StrStoreEx_WithIntOptions& s) { return s.intOptions[0]; });
}

int StrStoreEx_WithIntOptions_Unlimited::sortFunctionExOption0Qsort(const void* a, const void* b)
{
    return compareByOption0<StrStoreEx_WithIntOptions_Unlimited>(
        a, b, false, [](const StrStoreEx_WithIntOptions_Unlimited& s) { return s.intOptions[0]; });
}

int StrStoreEx_WithIntOptions_Unlimited::sortFunctionExOption0DescendingQsort(const void* a, const void* b)
{
    return compareByOption0<StrStoreEx_WithIntOptions_Unlimited>(
        a, b, true, [](const StrStoreEx_WithIntOptions_Unlimited& s) { return s.intOptions[0]; });
}
