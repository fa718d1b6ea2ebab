// The settings wrapper of the command-line processor: the registry wrapper with an options-file
// back end for portable mode.
//
// It overrides every operation of KyRegistryExW. While the options file is in use (flag UseIniFile,
// switched by setUseIniFile) each of them works on the options file instead of the settings store;
// otherwise each is the wrapper's own. Code that holds it as a KyRegistryExW (the settings readers
// of core/ and library/) reaches the options file too.
//
// Each registry key is one section of the options file: "HCU_" + key under HKEY_CURRENT_USER,
// "HLM_" + key under HKEY_LOCAL_MACHINE, "Section_Error" while no key is open. The file is read at
// the first OpenKey after a write-back and written back (when anything changed) by done(), reset()
// and the destructor, through a temporary file renamed over it.
//
// Paths (read and write flag 0x4) are stored without the program's folder: a path inside it is
// stored as "**:\" + the rest, and read back with the folder where the program is now; "*:" stands
// for the program's drive where the folder has one.
#pragma once

#include <string>
#include <vector>

#include "KyRegistryExW.h"
#include "StrStore.h"

class KyMemIniFile;

class KyRegistryIniW : public KyRegistryExW {
public:
    static constexpr unsigned int UseIniFile = 0x4;   // wrapper flag: the options file is in use

    explicit KyRegistryIniW(unsigned int flags = 0);
    // Closes the key and writes the options file back.
    ~KyRegistryIniW() override;
    KyRegistryIniW(const KyRegistryIniW&) = delete;
    KyRegistryIniW& operator=(const KyRegistryIniW&) = delete;

    // On: reads the options file `file` (a missing file starts empty) and diverts every operation
    // to it; false, with the settings store still in use, when it cannot be read in 5 tries. A file
    // marked read-only is used: its values are read, and writing them back fails. A null or empty
    // name throws Exception.
    // Off: writes the options file back and returns to the settings store.
    bool setUseIniFile(bool on, const KyStuff::StringBase* file);
    bool isUsingIniFile() const { return (flags & UseIniFile) != 0; }

    // The root of the keys opened from now on (HKEY_CURRENT_USER unless set).
    void setRootKey(KyHKEY root);
    KyHKEY RootKey() const;

    // ---- the wrapper's operations ----
    // With mustBeClosed, throws Exception when the options file's object is still held afterwards.
    void reset(bool checkUserDefault, bool mustBeClosed) override;
    // Closes the key and writes the options file back; false when that write failed.
    bool done() override;
    void CloseKey() override;

    // Options file: selects the key's section; always true.
    bool OpenKey(const char16_t* key, bool canCreate) override;
    bool OpenKeyReadOnly(const char16_t* key) override;
    // Options file: always false.
    bool KeyExists(const char16_t* key) override;
    bool ValueExists(const char16_t* name) override;
    // Options file: every value is text.
    KySettingsType GetDataType(const char16_t* name) override;
    bool GetValueNames(std::vector<std::u16string>& out) override;
    // Options file: the sections below the open key's.
    bool GetKeyNames(std::vector<std::u16string>& out) override;
    // Options file: erases the key's section.
    bool DeleteKey(const char16_t* key) override;
    bool DeleteValue(const char16_t* name) override;
    // Options file: does nothing.
    void RenameValue(const char16_t* oldName, const char16_t* newName) override;
    void DeleteKeyIfEmpty(const char16_t* key) override;

    // Options file: a value that exists is read (texts with PathValue have their placeholders
    // replaced, with SecretValue are revealed); a missing one leaves the variable and, with WriteBack
    // (texts: and not WriteBackNonEmpty with an empty text), writes it. Booleans and floats are always
    // written when missing. Reads answer true, and false only when the options file's object is
    // missing (after its message).
    bool ReadString(const char16_t* name, StrStore& io, unsigned int flags) override;
    bool ReadString(const char16_t* name, char16_t* buffer, int bufferChars, unsigned int flags) override;
    bool ReadInteger(const char16_t* name, int& io, unsigned int flags) override;
    bool ReadInteger(const char16_t* name, long long& io, unsigned int flags) override;
    bool ReadInteger(const char16_t* name, unsigned long long& io, unsigned int flags) override;
    bool ReadInteger(const char16_t* name, unsigned int& io, unsigned int flags) override;
    bool ReadBool(const char16_t* name, bool& io) override;
    bool ReadBool(const char16_t* name, int& io) override;
    bool ReadFloat(const char16_t* name, float& io) override;

    // Options file: PathValue stores a path with its placeholders, SecretValue a protected secret.
    bool WriteString(const char16_t* name, const char16_t* text, unsigned int flags) override;
    bool WriteString(const char16_t* name, const StrStore& text, unsigned int flags) override;
    bool WriteString(const char16_t* name, const std::u16string& text, unsigned int flags) override;
    bool WriteIntegerAsString(const char16_t* name, int value) override;
    bool WriteInteger(const char16_t* name, int value) override;
    bool WriteBool(const char16_t* name, bool value) override;
    bool WriteFloat(const char16_t* name, float value) override;

    // ---- the options file ----
    // Writes the file back when anything changed since the last write-back, and with `close`
    // drops the object so that the next OpenKey reads the file again. False when writing failed
    // (after the "Cannot update" message).
    bool UpdateFileIni(bool close);
    // Shows message kind 1 (cannot update), 2 (cannot create object) or 3 (cannot read), each at
    // most once until the next successful write-back.
    void ErrorMessageIni(int kind) const;
    // Replaces a leading placeholder by the program's folder or drive; true when one was replaced.
    // Only with the options file in use.
    bool convertIniReadPath(StrStore& path) const;
    // `out` (appended to with flag 0x1, else replaced) receives the path with a leading program
    // folder or drive replaced by its placeholder; only with the options file in use, else the
    // path unchanged.
    void getIniWritePath(StrStore& out, const StrStore& path, unsigned int flags) const override;

    // Lets the process's messages of kinds 1 to 3 show again (a successful write-back does this).
    static void allowErrorMessagesIni();

    StrStore drive;                            // the program's drive ("C:"), empty where there is none
    StrStore programFolder;                    // the program's folder with its trailing separator
    std::u16string section = u"Section_Error"; // the section of the open key
    StrStore iniFileName;                      // the options file in use
    KyMemIniFile* ini = nullptr;               // owned; null until needed, freed after each write-back
    unsigned long long changeCount = 0;        // writes since the last write-back

private:
    KyHKEY rootKey = HKEY_CURRENT_USER;

    // Makes the object on the options file when there is none; false when it cannot be read.
    bool makeIni();
    KyMemIniFile& requireIni(int number) const;  // number: the KyErr number of the failure
    std::u16string sectionOf(const char16_t* key) const;
    void OpenKeyIni(const char16_t* key);
    bool ReadStringIni(const char16_t* name, StrStore& io, unsigned int flags, int number);
    bool ReadInt64Ini(const char16_t* name, long long& io, unsigned int flags, bool is64);
    bool ReadBoolIni(const char16_t* name, bool& io, int number);
    bool ReadFloatIni(const char16_t* name, float& io);
    bool WriteStringIni(const char16_t* name, const char16_t* text, size_t length, unsigned int flags, int number);
    bool WriteIntegerIni(const char16_t* name, long long value);
    bool DeleteKeyIni(const char16_t* key);
    void DeleteKeyIfEmptyIni(const char16_t* key);
};
