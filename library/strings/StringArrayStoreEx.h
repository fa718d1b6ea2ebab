// StringArrayStoreEx: a list of texts guarded by its own mutex, used as a shared pool of interned
// texts (URL schemes, Batch Wizard targets, web origins and link lists). Every member below holds
// the pool's mutex for its whole run, so a pool may be used from any thread; a lookup followed by a
// separate add is not atomic, getOrAdd is. Pointers handed out stay valid until reset_Full.
#pragma once

#include <mutex>

#include "StringArrayStore.h"

class StringArrayStoreEx : public StringArrayStore {
public:
    StringArrayStoreEx() = default;
    StringArrayStoreEx(const StringArrayStoreEx&) = delete;
    StringArrayStoreEx& operator=(const StringArrayStoreEx&) = delete;

    // The stored entry equal to text (case-sensitive), appended first when there is none; null for
    // a null text.
    StrStore* getOrAdd(const char16_t* text);
    StrStore* getOrAdd(const KyStuff::StringBase& text);
    StrStore* getStringStrStorePtrCase(const char16_t* text);
    StrStore* getStringStrStorePtrCase(const KyStuff::StringBase& text);
    // Appends text without looking for an equal entry; the new entry, or null when nothing was added.
    StrStore* addStringToEndStrStorePtr(const char16_t* text);
    StrStore* addStringToEndStrStorePtr(const KyStuff::StringBase& text);
    // Deletes every entry and frees the entry array.
    void reset_Full();

private:
    // Appends at the end, an empty text included; the caller holds the mutex.
    StrStore* appendLocked(const void* text, int type);

    std::mutex lock;
};
