// A text with an unsigned 64-bit counter: function tables keep a token index in it, array keys the
// index of their value. Copies carry both.
#pragma once

#include <cstdint>

#include "StrStore.h"

class StrStore_WithCounter : public StrStore {
public:
    // StrStore's own constructors are not inherited: their flag words would read like a counter.
    StrStore_WithCounter() = default;
    explicit StrStore_WithCounter(const char16_t* text, uint64_t counter = 0) : StrStore(text), counter(counter) {}
    explicit StrStore_WithCounter(const StrStore& text, uint64_t counter = 0) : StrStore(text), counter(counter) {}

    uint64_t counter = 0;

    // qsort callbacks over the slots of a pointer array (each argument points at a
    // StrStore_WithCounter*): by counter, ties by text ignoring case; empty slots first.
    static int sortFunctionCountQsort(const void* a, const void* b);
    static int sortFunctionCountDescendingQsort(const void* a, const void* b);
};
