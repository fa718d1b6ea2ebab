// The settings wrapper and the single-value functions on the settings store.
#include "KyTextPredicates.h"
#include "KyRegistryExW.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <memory>

#include "KySecrets.h"
#include "KyWide.h"

namespace {

// The whole text as a 32-bit number, after leading spaces.
bool textToInt(const std::u16string& text, int& out)
{
    // The search for the first non-space also catches empty and all-space texts: both give npos,
    // and the test below refuses them before substr could throw on that position.
    const size_t start = text.find_first_not_of(u' ');
    long long value = 0;
    if (start == std::u16string::npos || !KyStuff::textToInteger(std::u16string_view(text).substr(start), INT32_MIN, INT32_MAX, value))
        return false;
    // out is set on success alone, so callers can pass their default straight in and keep it when
    // the text does not parse.
    out = static_cast<int>(value);
    return true;
}

// The whole text must be a finite number: "1.5" is taken, while "1.5x" leaves end on the x and is
// refused. out keeps its old value on failure.
bool textToFloat(const std::u16string& text, float& out)
{
    const char16_t* end = nullptr;
    const double value = KyWide::toDouble(text.c_str(), &end);
    if (text.empty() || !end || *end != 0 || !std::isfinite(value)) return false;
    out = static_cast<float>(value);
    return true;
}

bool isText(KySettingsType type)
{
    return type == KySettingsType::Text || type == KySettingsType::ExpandText;
}

void assign(StrStore& out, const std::u16string& text)
{
    out.setStringAndStringLength(text.c_str(), static_cast<long long>(text.size()));
}

// A value read as a number: text converted, a 32-bit integer taken. False for any other type.
bool numberFrom(const KySettingsValue& value, int& io)
{
    // A text that is not a number makes textToInt return false, and io then still holds the
    // caller's default.
    if (isText(value.type)) return textToInt(value.text, io);
    // A 64-bit integer is refused here as well, rather than being cut down to 32 bits.
    if (value.type != KySettingsType::Integer) return false;
    io = static_cast<int>(value.number);
    return true;
}

// A value of the open key of reg read as a number, in one lookup. False when absent, unreadable
// or not a number.
bool readNumber(KySettingsRegistry& reg, const char16_t* name, int& io)
{
    try {
        KySettingsValue value;
        return reg.ReadValue(name, value) && numberFrom(value, io);
    } catch (const std::exception&) {
        return false;
    }
}

// Reads the value as a flag, whether it is stored as text or in another type. An absent value,
// unusable text or an exception from the store gives false with io unchanged, because io is
// assigned after the last step that can fail.
bool readBoolValue(KySettingsRegistry& reg, const char16_t* name, bool& io)
{
    try {
        if (!reg.ValueExists(name)) return false;
        if (isText(reg.GetDataType(name))) {
            int number = 0;
            if (!textToInt(reg.ReadString(name), number)) return false;
            // Any non-zero number counts as true, so the texts "1", "2" and "-1" all set io, and
            // "0" clears it.
            io = number != 0;
        } else {
            io = reg.ReadBool(name);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Works like readBoolValue: text goes through textToFloat, other types through the registry's own
// ReadFloat, and io keeps the caller's default on failure.
bool readFloatValue(KySettingsRegistry& reg, const char16_t* name, float& io)
{
    try {
        if (!reg.ValueExists(name)) return false;
        if (isText(reg.GetDataType(name))) return textToFloat(reg.ReadString(name), io);
        io = static_cast<float>(reg.ReadFloat(name));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

KyRegistryExW::KyRegistryExW(unsigned int startFlags)
{
    try {
        registry = new KySettingsRegistry();
    } catch (const std::exception&) {
        // Without a store every operation answers false; the programs still run on their defaults.
        registry = nullptr;
    }
    // Just the CheckUserDefault bit of startFlags is used. The member flags still starts at 0, so
    // setCheckUserDefault sees a change and builds the fall-back object when the bit is set.
    setCheckUserDefault(startFlags & CheckUserDefault);
}

// Builds the fall-back object itself. It does not call setCheckUserDefault, so its own fallback
// stays null; that ends the chain after two objects and keeps construction from recursing.
KyRegistryExW::KyRegistryExW(FallbackTag, KyHKEY root)
{
    try {
        registry = new KySettingsRegistry();
        registry->setRootKey(root);
    } catch (const std::exception&) {
        registry = nullptr;
    }
}

KyRegistryExW::~KyRegistryExW()
{
    // Keys are closed while both registry objects still exist; closeChain walks through fallback,
    // so it has to run before the deletes.
    closeChain();
    delete fallback;
    delete registry;
}

KyRegistryExW::SharedReads::SharedReads(KyRegistryExW& reg)
{
    // Without a store the optional stays empty, and the reads made during this object's life
    // simply run without a shared transaction.
    if (reg.registry) snapshot.emplace(reg.registry->store());
}

KySettingsRegistry& KyRegistryExW::reg() const
{
    // Turning a null registry into an exception lets the methods that call reg() inside a try
    // block treat a missing store like any other failed store call. Code that uses registry
    // directly must have tested it, or called reg(), beforehand.
    if (!registry) throw KySettingsError("the settings store is not available");
    return *registry;
}

void KyRegistryExW::closeChain()
{
    for (KyRegistryExW* at = this; at; at = at->fallback)
        if (at->registry) at->registry->CloseKey();
}

void KyRegistryExW::setCheckUserDefault(bool on)
{
    // Asking for the state already in force changes nothing, so an existing fall-back object and
    // the key it has open survive a repeated call.
    if (on == ((flags & CheckUserDefault) != 0)) return;
    // The pointer is cleared before the new object is made and the flag is set after it. If the
    // allocation throws, the wrapper is left consistently without a fall-back.
    delete fallback;
    fallback = nullptr;
    if (on) {
        fallback = new KyRegistryExW(FallbackTag{}, HKEY_USERS);
        flags |= CheckUserDefault;
    } else {
        flags &= ~CheckUserDefault;
    }
}

void KyRegistryExW::reset(bool checkUserDefault, bool)
{
    // Closing comes first because setCheckUserDefault may delete the fall-back object along with
    // its open key.
    closeChain();
    setCheckUserDefault(checkUserDefault);
}

bool KyRegistryExW::done()
{
    closeChain();
    return true;
}

void KyRegistryExW::CloseKey()
{
    closeChain();
}

std::u16string KyRegistryExW::fallbackPath(const char16_t* key) const
{
    // Maps a key of the current user to the same key of the default profile. Both Software\X and
    // \Software\X become \.DEFAULT\Software\X, since a separator is added just when the key does
    // not bring one; a null key gives the profile's root.
    std::u16string path = u"\\.DEFAULT";
    if (!key || key[0] != u'\\') path += u'\\';
    if (key) path += key;
    return path;
}

bool KyRegistryExW::OpenKey(const char16_t* key, bool canCreate)
{
    // The flag belongs to the key opened before. Left set, it would let reads of the new key take
    // values from the old fall-back key.
    flags &= ~KeyHasFallback;
    // An exception and a plain refusal are kept apart so that the fall-back key is still opened
    // after either of them; the result is worked out at the end.
    bool raised = false, opened = false;
    try {
        reg().Access = KEY_ALL_ACCESS;
        opened = reg().OpenKey(key ? key : u"", canCreate);
    } catch (const std::exception&) {
        raised = true;
    }
    // The default profile mirrors the current user's tree alone, so other roots get no fall-back.
    // registry is tested first because this condition stands outside the try block.
    if ((flags & CheckUserDefault) && fallback && registry && registry->RootKey() == HKEY_CURRENT_USER) {
        // The flag is set before the open is tried, so it says that a fall-back applies to this
        // key, not that the fall-back key exists. Reads cope with a missing one by keeping the
        // default.
        flags |= KeyHasFallback;
        try {
            // The previous fall-back key is closed first, so a failed open cannot leave an
            // unrelated key behind for later reads. The new one is opened read-only, as values are
            // written to the wrapper's own registry and not to the default profile.
            fallback->closeChain();
            fallback->OpenKeyReadOnly(fallbackPath(key).c_str());
        } catch (const std::exception&) {
        }
    }
    // With canCreate false the result is true even when nothing was opened. A caller that needs
    // the key itself must also ask the registry, as DeleteKeyIfEmpty does with hasCurrentKey.
    if (raised) return !canCreate;
    // A key that should have been created and was not is a failure, not a success.
    return opened || !canCreate;
}

bool KyRegistryExW::OpenKeyReadOnly(const char16_t* key)
{
    flags &= ~KeyHasFallback;
    try {
        const std::u16string path = key ? key : u"";
        // The fall-back object takes this short way too when it is called from below, because its
        // own flags are 0.
        if (!(flags & CheckUserDefault) || !fallback || reg().RootKey() != HKEY_CURRENT_USER)
            return reg().OpenKeyReadOnly(path);
        flags |= KeyHasFallback;
        bool fallbackOpened = false;
        // This inner try keeps a failure in the default profile from stopping the open of the
        // user's own key.
        try {
            fallbackOpened = fallback->OpenKeyReadOnly(fallbackPath(key).c_str());
        } catch (const std::exception&) {
        }
        const bool mainOpened = reg().OpenKeyReadOnly(path);
        // One open key is enough: a user who lacks the key can still read values from the default
        // profile. Unlike OpenKey, this returns false when neither opens.
        return fallbackOpened || mainOpened;
    } catch (const std::exception&) {
        return false;
    }
}

bool KyRegistryExW::KeyExists(const char16_t* key)
{
    try {
        return reg().KeyExists(key ? key : u"");
    } catch (const std::exception&) {
        return false;
    }
}

// Asks the wrapper's own open key and not the fall-back key, so it can answer false for a name
// that ReadString would still find in the default profile.
bool KyRegistryExW::ValueExists(const char16_t* name)
{
    try {
        return reg().ValueExists(name ? name : u"");
    } catch (const std::exception&) {
        return false;
    }
}

KySettingsType KyRegistryExW::GetDataType(const char16_t* name)
{
    try {
        return reg().GetDataType(name ? name : u"");
    } catch (const std::exception&) {
        // None stands for every failure here, so a caller cannot tell an unavailable store from a
        // failed query.
        return KySettingsType::None;
    }
}

bool KyRegistryExW::GetValueNames(std::vector<std::u16string>& out)
{
    // Cleared before the store is asked, so names from an earlier call do not remain when this one
    // fails.
    out.clear();
    try {
        reg().GetValueNames(out);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool KyRegistryExW::GetKeyNames(std::vector<std::u16string>& out)
{
    out.clear();
    try {
        reg().GetKeyNames(out);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool KyRegistryExW::DeleteKey(const char16_t* key)
{
    try {
        reg().DeleteKey(key ? key : u"");
        // True says that the registry call raised no exception, and nothing more. DeleteValue
        // reports in the same way.
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool KyRegistryExW::DeleteValue(const char16_t* name)
{
    try {
        reg().DeleteValue(name ? name : u"");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// A failure is swallowed and there is no result, so a caller that depends on the new name has to
// check it with ValueExists.
void KyRegistryExW::RenameValue(const char16_t* oldName, const char16_t* newName)
{
    try {
        reg().RenameValue(oldName ? oldName : u"", newName ? newName : u"");
    } catch (const std::exception&) {
    }
}

void KyRegistryExW::DeleteKeyIfEmpty(const char16_t* key)
{
    // Any key the caller had open is closed here and not reopened afterwards; it must be opened
    // again before further reads or writes.
    closeChain();
    // OpenKey answers true for a missing key when canCreate is false, so hasCurrentKey is what
    // shows that there is a key to inspect.
    if (!OpenKey(key, false) || !registry || !registry->hasCurrentKey()) {
        closeChain();
        return;
    }
    bool empty = false;
    try {
        std::vector<std::u16string> values, subkeys;
        registry->GetValueNames(values);
        registry->GetKeyNames(subkeys);
        // A single listed name that is empty, with no value behind it, does not count as content.
        // One subkey or one real value is enough to keep the key.
        empty = subkeys.empty()
                && (values.empty() || (values.size() == 1 && values[0].empty() && !registry->ValueExists(u"")));
    } catch (const std::exception&) {
        // When the contents cannot be listed the key counts as occupied, so an error does not lead
        // to a deletion.
        empty = false;
    }
    // The key is closed before it is deleted, and also on the path where it is kept.
    closeChain();
    if (!empty) return;
    try {
        registry->DeleteKey(key ? key : u"");
    } catch (const std::exception&) {
    }
}

// ---- secrets ----

void KyRegistryExW::protectSecret(const StrStore& clear, StrStore& stored)
{
    // Throws when the secret cannot be protected, so the write fails instead of storing it.
    assign(stored, KySecrets::protect(std::u16string_view(clear.c_str(), clear.length)));
}

// Replaces the stored form in io with clear text. The current protection is tried first, then the
// older form; a text that neither recognises stays as it is.
void KyRegistryExW::revealSecret(StrStore& io)
{
    std::u16string clear;
    const KySecrets::Reveal outcome = KySecrets::reveal(std::u16string_view(io.c_str(), io.length), clear);
    if (outcome == KySecrets::Reveal::Revealed) {
        assign(io, clear);
        return;
    }
    // Values of the older scrambler; plain values come back unchanged from it.
    unsigned int status = 0;
    // The result goes into a separate object because io is still the source while it is being
    // converted; it is moved over once the outcome is known.
    StrStore plain;
    io.unscramble(plain, &status);
    // Both conditions are needed: when reveal reports Failed but the status bit is clear, the
    // unscrambled text is accepted.
    if (outcome == KySecrets::Reveal::Failed && (status & 0x1)) {
        // A protected value that cannot be read (other key, tampered): no text rather than a wrong one.
        assign(io, std::u16string());
        return;
    }
    io = std::move(plain);
}

// ---- reads ----

bool KyRegistryExW::readStringSteps(const char16_t* name, StrStore& io, unsigned int readFlags, bool secret)
{
    // Looks in the user's key, then in the fall-back key, then writes back if asked. io holds the
    // caller's default on entry and is replaced just by a text value that was found.
    const char16_t* valueName = name ? name : u"";
    KySettingsValue value;
    try {
        if (reg().ReadValue(valueName, value)) {
            // A value of another type ends the read: io keeps the default, the fall-back is not
            // asked, and the existing value is not overwritten by a write-back.
            if (!isText(value.type)) return false;
            assign(io, value.text);
            return true;
        }
    } catch (const std::exception&) {
        // A failed read is not the same as an absent value. Returning here keeps the default from
        // being written over a value that may exist.
        return false;
    }
    // Remembers which form io is in: the fall-back key's stored form or the caller's clear
    // default. The write-back below must protect the second and must not protect the first again.
    bool fromFallback = false;
    if (hasFallbackKey()) {
        try {
            if (fallback->registry->ReadValue(valueName, value) && isText(value.type)) {
                assign(io, value.text);
                fromFallback = true;
            }
        } catch (const std::exception&) {
        }
    }
    // With both flags an empty text is not stored, while WriteBack alone does store it. Skipping
    // the write is no failure, and the result is still true.
    if ((readFlags & WriteBack) && (!(readFlags & WriteBackNonEmpty) || io.length > 0)) {
        try {
            // A caller's default secret is stored protected like any written secret; a value from
            // the fall-back key is already in its stored form.
            if (secret && !fromFallback && io.length > 0) {
                // Protection goes into a copy, so io still holds the clear default that the caller
                // gets back.
                StrStore stored;
                protectSecret(io, stored);
                reg().WriteString(valueName, std::u16string_view(stored.c_str(), stored.length));
            } else {
                reg().WriteString(valueName, std::u16string_view(io.c_str(), io.length));
            }
        } catch (const std::exception&) {
            return false;
        }
    }
    // True covers the case where the value was found nowhere, so it does not prove that io came
    // from the store.
    return true;
}

bool KyRegistryExW::ReadString(const char16_t* name, StrStore& io, unsigned int readFlags)
{
    if (readFlags & SecretValue) {
        // The secret bit is taken out of the flags and passed as its own argument; the write-back
        // bits stay in force.
        const bool result = readStringSteps(name, io, readFlags & ~0x8u, true);
        // This runs even when the result is false, because a failed write-back can leave io
        // holding the stored form taken from the fall-back key.
        revealSecret(io);
        return result;
    }
    return readStringSteps(name, io, readFlags, false);
}

bool KyRegistryExW::ReadString(const char16_t* name, char16_t* buffer, int bufferChars, unsigned int readFlags)
{
    if (!buffer || bufferChars < 1) return false;
    StrStore text;
    // For ordinary values the buffer's text is the default, so the buffer must be terminated on
    // entry. A secret read does not look at it.
    if (!(readFlags & SecretValue)) text.setString(buffer);
    const bool result = ReadString(name, text, readFlags);
    // The copy is made whatever the result, so the buffer ends up terminated. A text too long for
    // it is cut: with bufferChars 4, "abcdef" arrives as "abc".
    KyWide::copy(buffer, static_cast<size_t>(bufferChars), text.c_str());
    return result;
}

bool KyRegistryExW::ReadInteger(const char16_t* name, int& io, unsigned int readFlags)
{
    const char16_t* valueName = name ? name : u"";
    // One lookup for the current user's value: the settings are read by the hundred at start-up.
    KySettingsValue value;
    try {
        if (reg().ReadValue(valueName, value)) {
            // The result is ignored on purpose of order: a value that exists but is no number
            // keeps the default, returns true and is neither looked up in the fall-back nor
            // overwritten.
            numberFrom(value, io);
            return true;
        }
    } catch (const std::exception&) {
        return false;
    }
    // If the fall-back value is absent or not a number, io still holds the caller's default, and
    // that is what gets written back.
    if (hasFallbackKey()) readNumber(*fallback->registry, valueName, io);
    if (readFlags & WriteBack) {
        try {
            // Using registry directly is sound here because reg() above has already thrown if it
            // was null. The value is stored as an integer even when the fall-back held it as text.
            registry->WriteInteger(valueName, io);
        } catch (const std::exception&) {
            return false;
        }
    }
    return true;
}

bool KyRegistryExW::ReadInteger(const char16_t* name, long long& io, unsigned int readFlags)
{
    // The default is narrowed as well, so a large one changes even when nothing is found:
    // 5000000000 comes back as 705032704.
    int value = static_cast<int>(static_cast<uint32_t>(io));
    const bool result = ReadInteger(name, value, readFlags);
    io = value;
    return result;
}

bool KyRegistryExW::ReadInteger(const char16_t* name, unsigned long long& io, unsigned int readFlags)
{
    int value = static_cast<int>(static_cast<uint32_t>(io));
    const bool result = ReadInteger(name, value, readFlags);
    // The step through long long extends the sign: a stored -1 becomes 18446744073709551615, not
    // 4294967295.
    io = static_cast<unsigned long long>(static_cast<long long>(value));
    return result;
}

bool KyRegistryExW::ReadInteger(const char16_t* name, unsigned int& io, unsigned int readFlags)
{
    // The bits pass through int and back unchanged, so a default of 4294967295 travels as -1 and
    // returns as 4294967295.
    int value = static_cast<int>(io);
    const bool result = ReadInteger(name, value, readFlags);
    io = static_cast<unsigned int>(value);
    return result;
}

bool KyRegistryExW::ReadBool(const char16_t* name, bool& io)
{
    const char16_t* valueName = name ? name : u"";
    try {
        if (reg().ValueExists(valueName)) {
            // An existing value settles the read even if it cannot be converted: io keeps the
            // default, and the stored value is left alone.
            readBoolValue(*registry, valueName, io);
            return true;
        }
        if (hasFallbackKey()) readBoolValue(*fallback->registry, valueName, io);
        // Reached when the user's key lacks the value. io now holds the fall-back's value or the
        // caller's default, and storing it means the next read finds it in the user's key.
        registry->WriteBool(valueName, io);
    } catch (const std::exception&) {
    }
    // Store failures also end in true, so the result tells the caller nothing about them; io is
    // usable in any case.
    return true;
}

bool KyRegistryExW::ReadBool(const char16_t* name, int& io)
{
    bool value = io != 0;
    const bool result = ReadBool(name, value);
    // io is normalised even when nothing was found, so a default of 5 comes back as 1.
    io = value ? 1 : 0;
    return result;
}

bool KyRegistryExW::ReadFloat(const char16_t* name, float& io)
{
    // Follows the same order as ReadBool: the user's value, then the fall-back, then an
    // unconditional write-back, with true as the result throughout.
    const char16_t* valueName = name ? name : u"";
    try {
        if (reg().ValueExists(valueName)) {
            readFloatValue(*registry, valueName, io);
            return true;
        }
        if (hasFallbackKey()) readFloatValue(*fallback->registry, valueName, io);
        registry->WriteFloat(valueName, io);
    } catch (const std::exception&) {
    }
    return true;
}

// ---- writes ----

bool KyRegistryExW::writeText(const char16_t* name, const char16_t* text, size_t length, unsigned int writeFlags)
{
    try {
        if (writeFlags & SecretValue) {
            StrStore clear;
            // A null text is written as an empty one, and the length passed with it is
            // disregarded.
            clear.setStringAndStringLength(text ? text : u"", static_cast<long long>(text ? length : 0));
            StrStore stored;
            // This must come before the write: if protection throws, WriteString is not reached
            // and the call returns false.
            protectSecret(clear, stored);
            reg().WriteString(name ? name : u"", std::u16string_view(stored.c_str(), stored.length));
        } else {
            reg().WriteString(name ? name : u"", std::u16string_view(text ? text : u"", text ? length : 0));
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool KyRegistryExW::WriteString(const char16_t* name, const char16_t* text, unsigned int writeFlags)
{
    return writeText(name, text, KyWide::len(text), writeFlags);
}

bool KyRegistryExW::WriteString(const char16_t* name, const StrStore& text, unsigned int writeFlags)
{
    return writeText(name, text.c_str(), text.length, writeFlags);
}

// Secrets are protected in this form too, so no caller can store one in the clear by the type it passes.
bool KyRegistryExW::WriteString(const char16_t* name, const std::u16string& text, unsigned int writeFlags)
{
    return writeText(name, text.c_str(), text.size(), writeFlags);
}

bool KyRegistryExW::WriteIntegerAsString(const char16_t* name, int value)
{
    // The number is stored as decimal text, which ReadInteger converts back. Both temporaries live
    // until writeText returns, so the pointer stays valid during the call.
    return writeText(name, KyWide::format(u"%d", value).c_str(), KyWide::format(u"%d", value).size(), 0);
}

bool KyRegistryExW::WriteInteger(const char16_t* name, int value)
{
    try {
        reg().WriteInteger(name ? name : u"", value);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool KyRegistryExW::WriteBool(const char16_t* name, bool value)
{
    try {
        reg().WriteBool(name ? name : u"", value);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool KyRegistryExW::WriteFloat(const char16_t* name, float value)
{
    try {
        reg().WriteFloat(name ? name : u"", value);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void KyRegistryExW::getIniWritePath(StrStore& out, const StrStore& path, unsigned int pathFlags) const
{
    // Without PathAppend the old content of out is dropped; with it, path is added directly behind
    // that content and no separator is put between them.
    if (!(pathFlags & PathAppend)) out.setStringAndStringLength(u"", 0);
    out.append(path.c_str(), static_cast<long long>(path.length));
}

bool KyRegistryExW::QuickValueExistsReg(const char16_t* name, const char16_t* key)
{
    KyRegistryExW wrapper(0u);
    // The result is not checked; if the open fails, ValueExists answers false. Since canCreate is
    // true, merely asking can create the key.
    wrapper.OpenKey(key, true);
    return wrapper.ValueExists(name);
}

bool KyRegistryExW::QuickCreateValueReg(const char16_t* name, const char16_t* key)
{
    // One transaction that fails when the value exists: two processes cannot both take the lock.
    KyRegistryExW wrapper(0u);
    // The store is used directly below instead of through reg(), so a missing registry has to be
    // ruled out here.
    if (!wrapper.registry || !name || !key) return false;
    KySettingsValue value;
    value.type = KySettingsType::Text;
    value.text = u"empty";
    // Leading backslashes are removed because the store gets the root as a separate argument:
    // \Software\X is passed as Software\X.
    std::u16string path(key);
    while (!path.empty() && path.front() == u'\\') path.erase(0, 1);
    try {
        return wrapper.registry->store().createValue(HKEY_CURRENT_USER, path, name, value);
    } catch (const std::exception&) {
        return false;
    }
}

bool KyRegistryExW::QuickDeleteValueReg(const char16_t* name, const char16_t* key)
{
    KyRegistryExW wrapper(0u);
    wrapper.OpenKey(key, true);
    // Removing the value lets a later QuickCreateValueReg with the same name and key succeed
    // again, which is how a lock is released.
    return wrapper.DeleteValue(name);
}

// ---- single values ----

namespace KyRegFunctions {

// The extern declaration in the header gives this constant external linkage; a const pointer at
// namespace scope would otherwise be local to this source.
const char16_t* const ProductKey = u"Software\\Brightfold\\Quillmark v4";

namespace {

char16_t* newText(const std::u16string& text)
{
    // One extra character holds the terminator. Copying by size rather than up to a terminator
    // keeps null characters inside the text, which readAny uses between list items.
    char16_t* out = new char16_t[text.size() + 1];
    if (!text.empty()) std::memcpy(out, text.data(), text.size() * sizeof(char16_t));
    out[text.size()] = 0;
    return out;
}

// The value as text whatever its type; false when the key or value is missing.
bool readAny(const char16_t* name, KyHKEY root, const char16_t* key, std::u16string& out)
{
    try {
        auto store = KySettingsStore::forUser();
        KySettingsValue value;
        if (!store->readValue(root, key ? key : u"", name ? name : u"", value)) return false;
        switch (value.type) {
        case KySettingsType::Text:
        case KySettingsType::ExpandText:
            out = value.text;
            break;
        case KySettingsType::Integer:
        case KySettingsType::Integer64:
            out = KyWide::format(u"%I64d", static_cast<long long>(value.number));
            break;
        case KySettingsType::TextList:
            out.clear();
            for (size_t i = 0; i < value.list.size(); ++i) {
                // Items are separated by one null character: "a" and "bc" give four characters, a,
                // null, b, c. Code that reads the result as a terminated text sees just the first
                // item.
                if (i) out.push_back(u'\0');
                out += value.list[i];
            }
            break;
        default:
            // Other types are taken as raw 16-bit units. An odd last byte is dropped, so 5 bytes
            // give 2 characters and 4 bytes are copied.
            out.assign(value.bytes.size() / 2, u'\0');
            if (!out.empty()) std::memcpy(out.data(), value.bytes.data(), out.size() * 2);
            break;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

char16_t* KyGetRegistryEntry(const char16_t* name, const char16_t* defaultText, KyHKEY root, const char16_t* key,
                             bool writeDefault, bool readOnly)
{
    std::u16string text;
    if (readAny(name, root, key, text)) return newText(text);
    // After a successful save the value is read again with writeDefault off and readOnly on, so
    // the recursion stops after one level. If defaultText is null the save stores no value, and
    // the second read returns null.
    if (writeDefault && !readOnly && KySaveRegistryEntry(name, defaultText, root, key))
        return KyGetRegistryEntry(name, defaultText, root, key, false, true);
    return nullptr;
}

bool KySaveRegistryEntry(const char16_t* name, const char16_t* text, KyHKEY root, const char16_t* key)
{
    try {
        auto store = KySettingsStore::forUser();
        if (!store->createKey(root, key ? key : u"")) return false;
        // Without a name or a text the call just makes sure that the key exists, and reports
        // success with no value written.
        if (!name || !text) return true;
        KySettingsValue value;
        value.type = KySettingsType::Text;
        value.text = text;
        return store->writeValue(root, key ? key : u"", name, value);
    } catch (const std::exception&) {
        return false;
    }
}

bool getRegistryEntryString(const char16_t* name, StrStore& io, bool writeDefault, KyHKEY root, const char16_t* key)
{
    // The current text of io serves as the default to store. The unique_ptr for arrays releases
    // the result with delete[], as KyGetRegistryEntry requires.
    std::unique_ptr<char16_t[]> text(KyGetRegistryEntry(name, io.c_str(), root, key, writeDefault, false));
    if (!text) return false;
    io.setString(text.get());
    return true;
}

bool KyGetRegistryEntryInt(const char16_t* name, int& io, bool writeDefault, bool readOnly, KyHKEY root,
                           const char16_t* key)
{
    // The default is handed over as decimal text, so a value created by this call is stored as
    // text. Values stored as integers arrive in the same form through readAny.
    const std::u16string fallbackText = KyWide::format(u"%d", io);
    std::unique_ptr<char16_t[]> text(KyGetRegistryEntry(name, fallbackText.c_str(), root, key, writeDefault, readOnly));
    if (!text) return false;
    io = KyWide::toLong(text.get());
    return true;
}

bool KySaveRegistryEntryInt(const char16_t* name, int value, KyHKEY root, const char16_t* key)
{
    return KySaveRegistryEntry(name, KyWide::format(u"%d", value).c_str(), root, key);
}

bool KyGetRegistryEntryTRUEFALSE(const char16_t* name, bool& io)
{
    const std::u16string fallbackText = KyWide::format(u"%d", io ? 1 : 0);
    // readOnly outranks writeDefault in KyGetRegistryEntry, so this call stores nothing; a missing
    // value returns false and leaves io unchanged.
    std::unique_ptr<char16_t[]> text(
        KyGetRegistryEntry(name, fallbackText.c_str(), HKEY_CURRENT_USER, ProductKey, true, true));
    if (!text) return false;
    io = KyWide::toLong(text.get()) != 0;
    return true;
}

bool KyGetRegistryEntryFloat(const char16_t* name, float& io)
{
    const std::u16string fallbackText = KyWide::format(u"%f", static_cast<double>(io));
    std::unique_ptr<char16_t[]> text(
        KyGetRegistryEntry(name, fallbackText.c_str(), HKEY_CURRENT_USER, ProductKey, true, true));
    if (!text) return false;
    io = static_cast<float>(KyWide::toDouble(text.get()));
    return true;
}

bool KyGetRegistryEntryString(const char16_t* name, char16_t* buffer, int bufferChars, bool writeDefault,
                              bool readOnly, KyHKEY root, const char16_t* key)
{
    if (!buffer || bufferChars < 1) return false;
    std::unique_ptr<char16_t[]> text(KyGetRegistryEntry(name, buffer, root, key, writeDefault, readOnly));
    // A text that does not fit is refused instead of cut: bufferChars 4 takes three characters and
    // the terminator, while "abcd" returns false and leaves the buffer as it was.
    if (!text || KyWide::len(text.get()) >= static_cast<size_t>(bufferChars)) return false;
    KyWide::copy(buffer, static_cast<size_t>(bufferChars), text.get());
    return true;
}

bool KyCopyRegistryEntry(const char16_t* name)
{
    std::unique_ptr<char16_t[]> text(KyGetRegistryEntry(name, u"", HKEY_CURRENT_USER, ProductKey, false, true));
    return false;
}

bool deleteRegistryKey(KyHKEY root, const char16_t* key)
{
    try {
        auto store = KySettingsStore::forUser();
        // A key that is already gone counts as deleted, so repeated calls succeed.
        if (!store->keyExists(root, key ? key : u"")) return true;
        return store->deleteKey(root, key ? key : u"");
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace KyRegFunctions
