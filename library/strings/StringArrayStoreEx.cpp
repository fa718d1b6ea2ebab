// The shared pool of interned texts.
#include "StringArrayStoreEx.h"

// The caller must already hold lock: std::mutex is not recursive, so taking it again here would
// deadlock.
StrStore* StringArrayStoreEx::appendLocked(const void* text, int type)
{
    long long index = -1;
    // AddAcceptEmpty lets an empty text become an entry; index stays negative when nothing was
    // added, which gives null.
    if (!addStringEx2(text, type, &index, StringArrayStore::AddAtEnd | StringArrayStore::AddAcceptEmpty) || index < 0)
        return nullptr;
    return at(index);
}

StrStore* StringArrayStoreEx::getOrAdd(const char16_t* text)
{
    if (!text) return nullptr;
    std::lock_guard<std::mutex> guard(lock);
    // Lookup and append share one lock, so two threads cannot both miss the same text and add it
    // twice. The base-class lookup is named explicitly because this class's own version locks
    // again.
    if (StrStore* found = StringArrayStore::getStringStrStorePtrCase(text)) return found;
    return appendLocked(text, 1);
}

StrStore* StringArrayStoreEx::getOrAdd(const KyStuff::StringBase& text)
{
    std::lock_guard<std::mutex> guard(lock);
    if (StrStore* found = StringArrayStore::getStringStrStorePtrCase(text)) return found;
    return appendLocked(&text, 2);
}

StrStore* StringArrayStoreEx::getStringStrStorePtrCase(const char16_t* text)
{
    std::lock_guard<std::mutex> guard(lock);
    // Unqualified, this call would re-enter this method with the mutex held.
    return StringArrayStore::getStringStrStorePtrCase(text);
}

StrStore* StringArrayStoreEx::getStringStrStorePtrCase(const KyStuff::StringBase& text)
{
    std::lock_guard<std::mutex> guard(lock);
    return StringArrayStore::getStringStrStorePtrCase(text);
}

StrStore* StringArrayStoreEx::addStringToEndStrStorePtr(const char16_t* text)
{
    std::lock_guard<std::mutex> guard(lock);
    // No lookup comes first, so a text already present gets a second entry.
    return appendLocked(text, 1);
}

StrStore* StringArrayStoreEx::addStringToEndStrStorePtr(const KyStuff::StringBase& text)
{
    std::lock_guard<std::mutex> guard(lock);
    return appendLocked(&text, 2);
}

void StringArrayStoreEx::reset_Full()
{
    std::lock_guard<std::mutex> guard(lock);
    clear();
    // Follows clear() so that the shrink sees the emptied list.
    shrinkArrayLength();
}
