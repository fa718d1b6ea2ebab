// etcclass: the list of element names whose end tag the editor types by itself when their start
// tag is closed with ">". Void elements (br, img, input ...) are not in it. The list is an owning
// PointerArrayManagerT<etcclass>; reset fills it with the 111 names, all lower case. Lookups compare
// the length first, then the text without case; the first match in list order wins.
// User-interface thread only.
#pragma once

#include <cstddef>

#include "PointerArrayManagerT.h"
#include "StrStore.h"

class etcclass {
public:
    static constexpr size_t DefaultCount = 111;

    // Appends an entry holding a copy of the name (null: an empty entry).
    static void add(PointerArrayManagerT<etcclass>& list, const char16_t* name);
    // Empties the list and adds the default names.
    static void reset(PointerArrayManagerT<etcclass>& list);
    // The entry of that name, or null (also for an empty name).
    static etcclass* isInArray(const PointerArrayManagerT<etcclass>& list, const char16_t* name, size_t length);

    StrStore name;
};
