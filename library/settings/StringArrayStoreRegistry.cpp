// The registry form of the list of texts (StringArrayStore.h): each entry as "String<n>" with
// its integer options in front, and the count and version beside them. It sits with the registry
// wrapper because it writes and reads through it.
#include "StringArrayStore.h"

#include <memory>
#include <string>

#include "KyRegistryExW.h"
#include "KyTextPredicates.h"
#include "KyWide.h"

namespace {

bool beginsWithOptionMark(const char16_t* text)
{
    return text[0] == u':' && text[1] == u':';
}

// What follows the last "::" of text, or text itself when it holds none.
const char16_t* afterLastOptionMark(const char16_t* text)
{
    const size_t n = KyWide::len(text);
    for (size_t i = n; i >= 2; --i) {
        if (text[i - 2] == u':' && text[i - 1] == u':') return text + i;
    }
    return text;
}

std::u16string valueName(long long index)
{
    return KyWide::format(u"String%I64d", index);
}

// Whether the open key, or its fall-back key, holds the value.
bool valueFound(KyRegistryExW& registry, const char16_t* name)
{
    if (registry.ValueExists(name)) return true;
    return (registry.flags & KyRegistryExW::KeyHasFallback) && registry.fallback
        && registry.fallback->ValueExists(name);
}

void setRoot(KyRegistryExW& registry, KyHKEY root)
{
    if (!registry.registry) return;
    try {
        registry.registry->setRootKey(root);
    } catch (const std::exception&) {
    }
}

}  // namespace

// ---- an entry from its saved form ----

int StringArrayStoreObject::setString(KyRegistryExW* registry, const char16_t* value, unsigned int flags)
{
    if (flags & 0x4) {
        const StrStore scrambled(value ? value : u"");
        StrStore plain;
        scrambled.unscramble(plain, nullptr);
        return setString(registry, plain.c_str(), flags & ~0x4u);
    }
    delete intOptions;
    intOptions = nullptr;
    const char16_t* text = value ? value : u"";
    if (!beginsWithOptionMark(text)) {
        StrStore::setString(text);
        return 1;
    }

    const char16_t* end = nullptr;
    const int count = KyStuff::getInt(text + 2, &end);
    bool wellFormed = count >= 1 && *end == u',';
    const char16_t* rest = end + 1;
    for (int i = 0; wellFormed && i < count; ++i) {
        const int option = KyStuff::getInt(rest, &end);
        setOption(static_cast<size_t>(i), option);
        if (i + 1 < count) {
            wellFormed = *end == u',';
            rest = end + 1;
        } else {
            wellFormed = beginsWithOptionMark(end);
            rest = end + 2;
        }
    }
    if (!wellFormed) {
        StrStore::setString(afterLastOptionMark(text));
        return 0;
    }
    StrStore::setString(rest);
    // "::1,-1::" is only ever written to protect a text that itself begins with "::".
    bool allUnset = true;
    for (size_t i = 0; i < intOptions->count; ++i) allUnset = allUnset && intOptions->values[i] == -1;
    if (allUnset) {
        delete intOptions;
        intOptions = nullptr;
    }
    return 1;
}

// ---- registry ----

void StringArrayStore::buildSaveValue(KyRegistryExW* registry, StringArrayStoreObject& entry, StrStore& out,
                                      unsigned int flags)
{
    out.setStringAndStringLength(u"", 0);
    bool prefixed = false;
    if (entry.intOptions) {
        const IntStoreW& options = *entry.intOptions;
        bool anySet = false;
        for (size_t i = 0; i < options.count; ++i) anySet = anySet || options.values[i] != -1;
        if (anySet) {
            out << u"::" << KyWide::format(u"%I64d,", static_cast<long long>(options.count)).c_str();
            for (size_t i = 0; i < options.count; ++i) {
                if (i > 0) out << u',';
                out << KyWide::format(u"%d", options.values[i]).c_str();
            }
            out << u"::";
            prefixed = true;
        } else {
            delete entry.intOptions;
            entry.intOptions = nullptr;
        }
    }
    // A text that itself begins with "::" would be read back as an option prefix: give it an empty
    // one that every reader of the form skips.
    if (!prefixed && beginsWithOptionMark(entry.c_str())) out << u"::1,-1::";
    if ((flags & 0x1) && registry)
        registry->getIniWritePath(out, entry, KyRegistryExW::PathAppend);
    else
        out << static_cast<const StrStore&>(entry);
}

int StringArrayStore::getSaveValue(KyRegistryExW* registry, StrStore& out, unsigned long long index,
                                   unsigned int flags) const
{
    out.setStringAndStringLength(u"", 0);
    StringArrayStoreObject* entry = at(index);
    if (!entry) return 0;
    buildSaveValue(registry, *entry, out, flags);
    if (flags & 0x4) {
        StrStore scrambled;
        out.scramble(scrambled);
        out = std::move(scrambled);
    }
    return 1;
}

bool StringArrayStore::writeToRegistry(KyRegistryExW* registry, KyHKEY root, const char16_t* key, long long count,
                                       unsigned int flags) const
{
    if (!registry) return false;
    registry->reset(false, !(flags & 0x2));
    setRoot(*registry, root);
    const bool opened = registry->OpenKey(key, true);
    bool ok = opened;

    if (count == -2) {
        count = static_cast<long long>(size());
        ok = registry->WriteInteger(u"NumberOfStrings", static_cast<int>(count)) && ok;
    } else if (count == -1) {
        count = listLimit < -1 ? -1 : listLimit;
    }
    ok = registry->WriteInteger(u"Version", version) && ok;
    ok = registry->WriteInteger(u"FormatVersion", 1) && ok;

    if (count > 0 && opened) {
        // Secrets go through the wrapper's protected form; it keeps the scrambler's frame.
        const unsigned int writeFlags = (flags & 0x4) ? 0x8u : 0u;
        StrStore value;
        for (long long i = 0; i < count; ++i) {
            const std::u16string name = valueName(i);
            StringArrayStoreObject* entry = at(i);
            if (entry) {
                buildSaveValue(registry, *entry, value, flags & 0x1);
                ok = registry->WriteString(name.c_str(), value, writeFlags) && ok;
            } else {
                ok = registry->DeleteValue(name.c_str()) && ok;
            }
        }
    }
    if (!(flags & 0x2)) ok = registry->done() && ok;
    return ok;
}

int StringArrayStore::readFromRegistry(KyRegistryExW* registry, KyHKEY root, const char16_t* key, long long count,
                                       unsigned int flags)
{
    clear();
    if (!registry) return 0;
    registry->reset(true, true);
    setRoot(*registry, root);
    if (!registry->OpenKey(key, true)) {
        registry->done();
        return 0;
    }

    bool countStored = false;
    if (count == -2) {
        registry->ReadInteger(u"NumberOfStrings", count, 0);
        countStored = count != -2;
    } else if (count == -1 && listLimit >= 0) {
        count = listLimit;
    }
    registry->ReadInteger(u"Version", version, 0);
    if (count < 1) {
        registry->done();
        return 1;
    }

    int result = 1;
    int failures = 0;
    const unsigned int readFlags = (flags & 0x4) ? 0x8u : 0u;
    StrStore value;
    for (long long i = 0; i < count; ++i) {
        const std::u16string name = valueName(i);
        // The whole value is read, however long (long addresses, long scrambled values).
        value.setStringAndStringLength(u"", 0);
        if (!valueFound(*registry, name.c_str()) || !registry->ReadString(name.c_str(), value, readFlags)) {
            result = 0;
            if (++failures >= 100) break;
            continue;
        }
        if (value.length == 0) continue;
        auto entry = std::make_unique<StringArrayStoreObject>();
        // The wrapper has revealed a secret already; a plain value passes through unchanged.
        entry->setString(registry, value.c_str(), flags & 0x1);
        add(entry.get());
        entry.release();
    }
    registry->done();
    if (!countStored && listLimit >= 0 && size() > static_cast<unsigned long long>(listLimit)) {
        if (resize(static_cast<size_t>(listLimit)) < 0) result = 0;
    }
    return result;
}
