// The settings wrapper used by every subsystem: a registry object on the per-user settings store,
// a read fall-back to the default user profile (HKEY_USERS\.DEFAULT) with write-back of values the
// current user does not have yet, and transparent protection of stored secrets.
//
// Read and write flags (KyRegistryExW::WriteBack ...):
//   WriteBack: when the current user's key lacks the value, store what was read from the
//       fall-back key, or else the caller's default
//   WriteBackNonEmpty with WriteBack: write back only a non-empty text
//   PathValue the value is a file path (stored unchanged here; getIniWritePath is the write-side hook)
//   SecretValue the value is a secret: written protected, read back in the clear
// Every read leaves the caller's variable unchanged when the value is found nowhere.
//
// The operations are virtual: a wrapper with another back end (the processor's options file)
// overrides them, and code that holds a KyRegistryExW reaches that back end.
//
// KyRegFunctions are the older free functions for single values.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "KySettingsStore.h"
#include "StrStore.h"

class KyRegistryExW {
public:
    static constexpr unsigned int CheckUserDefault = 0x1;   // wrapper flag: fall-back on
    static constexpr unsigned int KeyHasFallback = 0x2;     // wrapper flag: the open key has a fall-back key

    static constexpr unsigned int WriteBack = 0x1;          // read and write flags, see above
    static constexpr unsigned int WriteBackNonEmpty = 0x2;
    static constexpr unsigned int PathValue = 0x4;
    static constexpr unsigned int SecretValue = 0x8;
    static constexpr unsigned int PathAppend = 0x1;         // getIniWritePath: out is kept, path appended

    explicit KyRegistryExW(unsigned int flags = 0);
    virtual ~KyRegistryExW();
    KyRegistryExW(const KyRegistryExW&) = delete;
    KyRegistryExW& operator=(const KyRegistryExW&) = delete;

    void setCheckUserDefault(bool on);
    // The second argument has no effect on the registry form.
    virtual void reset(bool checkUserDefault, bool);
    virtual bool done();
    virtual void CloseKey();

    virtual bool OpenKey(const char16_t* key, bool canCreate);
    virtual bool OpenKeyReadOnly(const char16_t* key);
    virtual bool KeyExists(const char16_t* key);
    virtual bool ValueExists(const char16_t* name);
    virtual KySettingsType GetDataType(const char16_t* name);
    virtual bool GetValueNames(std::vector<std::u16string>& out);
    virtual bool GetKeyNames(std::vector<std::u16string>& out);
    virtual bool DeleteKey(const char16_t* key);
    virtual bool DeleteValue(const char16_t* name);
    virtual void RenameValue(const char16_t* oldName, const char16_t* newName);
    // Deletes key when it holds neither values nor subkeys.
    virtual void DeleteKeyIfEmpty(const char16_t* key);

    virtual bool ReadString(const char16_t* name, StrStore& io, unsigned int flags);
    // bufferChars >= 1; copies at most bufferChars - 1 characters and always terminates. With
    // SecretValue the buffer's prior text is not the default.
    virtual bool ReadString(const char16_t* name, char16_t* buffer, int bufferChars, unsigned int flags);
    virtual bool ReadInteger(const char16_t* name, int& io, unsigned int flags);
    // The low 32 bits are the default; the 32-bit result is stored back sign-extended.
    virtual bool ReadInteger(const char16_t* name, long long& io, unsigned int flags);
    virtual bool ReadInteger(const char16_t* name, unsigned long long& io, unsigned int flags);
    virtual bool ReadInteger(const char16_t* name, unsigned int& io, unsigned int flags);
    // An absent value is always written back.
    virtual bool ReadBool(const char16_t* name, bool& io);
    virtual bool ReadBool(const char16_t* name, int& io);   // stores 0 or 1
    virtual bool ReadFloat(const char16_t* name, float& io);

    virtual bool WriteString(const char16_t* name, const char16_t* text, unsigned int flags);
    virtual bool WriteString(const char16_t* name, const StrStore& text, unsigned int flags);
    virtual bool WriteString(const char16_t* name, const std::u16string& text, unsigned int flags);
    virtual bool WriteIntegerAsString(const char16_t* name, int value);
    virtual bool WriteInteger(const char16_t* name, int value);
    virtual bool WriteBool(const char16_t* name, bool value);
    virtual bool WriteFloat(const char16_t* name, float value);

    // Without PathAppend out is emptied first; path is appended unchanged.
    virtual void getIniWritePath(StrStore& out, const StrStore& path, unsigned int flags) const;

    // A temporary wrapper on HKEY_CURRENT_USER opens key (creating it) for each. QuickCreateValueReg
    // writes "empty" only when the value does not exist, in one step: false when it existed (or the
    // settings store cannot be used), so it serves as a lock between processes.
    static bool QuickValueExistsReg(const char16_t* name, const char16_t* key);
    static bool QuickCreateValueReg(const char16_t* name, const char16_t* key);
    static bool QuickDeleteValueReg(const char16_t* name, const char16_t* key);

    // The stored form of a secret and back. Plain stored texts (without the stored frame) come back
    // unchanged from revealSecret.
    static void protectSecret(const StrStore& clear, StrStore& stored);
    static void revealSecret(StrStore& io);

    // The reads of reg and its fall-back while it lives share one transaction of the settings
    // store (KySettingsStore::Snapshot), so that reading a few values takes the file's lock once;
    // nothing when the store is not available. Lives within the life of reg.
    class SharedReads {
    public:
        explicit SharedReads(KyRegistryExW& reg);
        SharedReads(const SharedReads&) = delete;
        SharedReads& operator=(const SharedReads&) = delete;

    private:
        std::optional<KySettingsStore::Snapshot> snapshot;
    };

    KySettingsRegistry* registry = nullptr;   // owned; null when the settings store cannot be opened
    KyRegistryExW* fallback = nullptr;        // owned; rooted at HKEY_USERS, own flags 0
    unsigned int flags = 0;

private:
    struct FallbackTag {};
    KyRegistryExW(FallbackTag, KyHKEY root);   // the fall-back object: own flags 0
    KySettingsRegistry& reg() const;
    void closeChain();
    bool hasFallbackKey() const { return (flags & KeyHasFallback) && fallback && fallback->registry; }
    std::u16string fallbackPath(const char16_t* key) const;
    bool readStringSteps(const char16_t* name, StrStore& io, unsigned int flags, bool secret);
    bool writeText(const char16_t* name, const char16_t* text, size_t length, unsigned int flags);
};

namespace KyRegFunctions {
// The product key under HKEY_CURRENT_USER.
extern const char16_t* const ProductKey;

// The value's data whatever its type (integers as decimal text), as a new[] text the caller frees
// with delete[]; null when absent. A missing value with writeDefault and not readOnly is stored
// from defaultText first.
char16_t* KyGetRegistryEntry(const char16_t* name, const char16_t* defaultText, KyHKEY root, const char16_t* key,
                             bool writeDefault, bool readOnly);
bool KySaveRegistryEntry(const char16_t* name, const char16_t* text, KyHKEY root, const char16_t* key);
bool getRegistryEntryString(const char16_t* name, StrStore& io, bool writeDefault, KyHKEY root, const char16_t* key);
bool KyGetRegistryEntryInt(const char16_t* name, int& io, bool writeDefault, bool readOnly, KyHKEY root,
                           const char16_t* key);
bool KySaveRegistryEntryInt(const char16_t* name, int value, KyHKEY root, const char16_t* key);
bool KyGetRegistryEntryTRUEFALSE(const char16_t* name, bool& io);
bool KyGetRegistryEntryFloat(const char16_t* name, float& io);
bool KyGetRegistryEntryString(const char16_t* name, char16_t* buffer, int bufferChars, bool writeDefault,
                              bool readOnly, KyHKEY root, const char16_t* key);
bool KyCopyRegistryEntry(const char16_t* name);
bool deleteRegistryKey(KyHKEY root, const char16_t* key);
}  // namespace KyRegFunctions
