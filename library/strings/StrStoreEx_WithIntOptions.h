// Located texts with integer options: option 0 is the sort key of their qsort callbacks.
#pragma once

#include "IntStoreW.h"
#include "StrStoreEx.h"

// A located text with a fixed set of integer options (only option 0 is read by the sort callbacks).
class StrStoreEx_WithIntOptions : public StrStoreEx {
public:
    static constexpr size_t IntOptionCount = 4;
    int intOptions[IntOptionCount] = {0, 0, 0, 0};

    StrStoreEx_WithIntOptions() = default;
    explicit StrStoreEx_WithIntOptions(const char16_t* text, int option0 = 0) : StrStoreEx(text)
    {
        intOptions[0] = option0;
    }

    // qsort callbacks over the slots of a pointer array (each argument points at an element
    // pointer): option 0 ascending / descending, ties by the texts ignoring case (ascending).
    static int sortFunctionExOption0Qsort(const void* a, const void* b);
    static int sortFunctionExOption0DescendingQsort(const void* a, const void* b);
};

// A located text with a growable list of integer options; the editor keeps its messages in these.
class StrStoreEx_WithIntOptions_Unlimited : public StrStoreEx {
public:
    IntStoreW intOptions;

    StrStoreEx_WithIntOptions_Unlimited() = default;
    explicit StrStoreEx_WithIntOptions_Unlimited(const char16_t* text) : StrStoreEx(text) {}

    // Option 0 is read as intOptions[0]; an element without options throws IntStoreW's index error.
    static int sortFunctionExOption0Qsort(const void* a, const void* b);
    static int sortFunctionExOption0DescendingQsort(const void* a, const void* b);
};
