// The settings wrapper with the options-file back end.
#include "KyRegistryIniW.h"

#include <atomic>
#include <exception>
#include <memory>

#include "KyErrorNumbers.h"
#include "KyException.h"
#include "KyFile.h"
#include "KyMemIniFile.h"
#include "KyMessageBox.h"
#include "KyWide.h"

namespace {

// Bits 0x1 update, 0x2 create, 0x4 read: kinds of options-file message already shown. One word
// for the process, so a message does not repeat across settings objects either.
std::atomic<unsigned int> iniMessagesShown{0};

// Stands for programFolder at the start of a stored path. PathPlaceholderLength must stay in step
// with this text: two asterisks, a colon and one backslash make 4 characters.
constexpr const char16_t* PathPlaceholder = u"**:\\";
constexpr size_t PathPlaceholderLength = 4;
constexpr const char16_t* DrivePlaceholder = u"*:";

// Goes by the stored length instead of looking for a terminator, so a null character inside the
// text does not cut it short; assign does the same in the other direction.
std::u16string textOf(const StrStore& s)
{
    return std::u16string(s.c_str(), s.length);
}

void assign(StrStore& out, const std::u16string& text)
{
    out.setStringAndStringLength(text.c_str(), static_cast<long long>(text.size()));
}

bool beginsWith(const StrStore& text, const StrStore& prefix, bool ignoreCase)
{
    // An empty prefix counts as no match. Otherwise an unset programFolder would match each path
    // and getIniWritePath would put a placeholder in front of it. The length test also keeps the
    // comparison inside text.
    if (prefix.length == 0 || text.length < prefix.length) return false;
    return ignoreCase ? KyWide::nicmp(text.c_str(), prefix.c_str(), prefix.length) == 0
                      : KyWide::ncmp(text.c_str(), prefix.c_str(), prefix.length) == 0;
}

}  // namespace

KyRegistryIniW::KyRegistryIniW(unsigned int startFlags) : KyRegistryExW(startFlags) {}

KyRegistryIniW::~KyRegistryIniW()
{
    try {
        // CloseKey leaves the object and its unsaved changes alone; the next call writes them and
        // frees the object.
        CloseKey();
        UpdateFileIni(true);
    } catch (...) {
        // A destructor must not throw; the write-back has shown its message already.
    }
    // After a normal UpdateFileIni(true) the pointer is already null and this does nothing. It
    // frees the object when an exception left the block above early.
    delete ini;
    ini = nullptr;
}

void KyRegistryIniW::allowErrorMessagesIni()
{
    // Clears the bits for the whole process, so other settings objects may show their messages
    // again too. UpdateFileIni calls this after a successful write.
    iniMessagesShown = 0;
}

void KyRegistryIniW::setRootKey(KyHKEY root)
{
    // Kept here as well, because options-file mode needs a root for its section names even when
    // there is no registry object; RootKey falls back to this copy.
    rootKey = root;
    if (registry) {
        try {
            registry->setRootKey(root);
        } catch (const std::exception&) {
        }
    }
}

KyHKEY KyRegistryIniW::RootKey() const
{
    return registry ? registry->RootKey() : rootKey;
}

// ---- switching ----

bool KyRegistryIniW::makeIni()
{
    // An object that is already open is reused together with its unsaved changes; the file is not
    // read again. To switch to another file, the old object must be closed first.
    if (ini) return true;
    try {
        // A file that does not exist yet gives an empty object, so this succeeds for a new file.
        // Failure means that the file is there but cannot be read, or that creating the object
        // failed in some other way.
        ini = new KyMemIniFile(iniFileName.c_str());
        return true;
    } catch (const Exception&) {
    } catch (const std::exception&) {
    }
    ini = nullptr;
    return false;
}

bool KyRegistryIniW::setUseIniFile(bool on, const KyStuff::StringBase* file)
{
    if (!on) {
        if (flags & UseIniFile) {
            // Pending changes are written while the options file is still in use; after the flag
            // is cleared, calls go to the registry base class.
            UpdateFileIni(true);
            flags &= ~UseIniFile;
        }
        return true;
    }
    if (!file || file->length == 0) throw Exception(u"filename is nullptr or empty");
    // Must come before the new name is stored: makeIni would otherwise return at once with the old
    // file's object, and a message about a failed write-back would name the new file instead of
    // the old one.
    UpdateFileIni(true);
    iniFileName.setStringAndStringLength(file->c_str(), static_cast<long long>(file->length));
    // Stands in until a key is opened. Values written without an open key land in this section and
    // do not mix with those of a real key.
    section = u"Section_Error";
    // A file marked read-only is used all the same: its values are read, and only a write-back
    // fails (with its message, once).
    // A file held by another program for a moment: try again.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        if (makeIni()) {
            flags |= UseIniFile;
            return true;
        }
        // Five attempts have four pauses between them, so a file that stays locked holds up the
        // caller for about 800 ms before the message appears.
        if (attempt < 5) KyFile::sleepMilliseconds(200);
    }
    ErrorMessageIni(2);
    // With the flag cleared, the other methods work on the registry again, even if an options file
    // was in use before this call.
    flags &= ~UseIniFile;
    return false;
}

bool KyRegistryIniW::UpdateFileIni(bool close)
{
    // The test is on the object and not on UseIniFile, so this can be called in either mode; with
    // nothing open there is nothing to write.
    if (!ini) return true;
    bool result = true;
    if (changeCount != 0) {
        try {
            ini->UpdateFile();
            changeCount = 0;
            // A successful write shows that the trouble is over, so a later failure is reported
            // afresh.
            allowErrorMessagesIni();
        } catch (...) {
            ErrorMessageIni(1);
            // Also reset after a failure, so that closing or destroying the object does not repeat
            // the failed write. If the object stays open, the next change raises the count again
            // and the following write carries the earlier changes too, since UpdateFile writes the
            // whole content.
            changeCount = 0;
            result = false;
        }
    }
    if (close) {
        delete ini;
        ini = nullptr;
    }
    return result;
}

void KyRegistryIniW::ErrorMessageIni(int kind) const
{
    static const char16_t* const starts[] = {u"Cannot update \"", u"Cannot create needed object for \"",
                                             u"An exception occurred trying to read from \""};
    static const char16_t* const captions[] = {u"Error - Cannot Update INI File", u"Error - Cannot Create Object",
                                               u"Error - Cannot Read from Object"};
    if (kind < 1 || kind > 3) return;
    // Kinds 1, 2 and 3 give bits 0x1, 0x2 and 0x4; the same kind - 1 is the index into both text
    // tables.
    const unsigned int bit = 1u << (kind - 1);
    // fetch_or returns the word as it was before, so testing and marking are one atomic step: of
    // two threads failing at the same moment, one shows the message and the other returns.
    if (iniMessagesShown.fetch_or(bit) & bit) return;
    std::u16string text = starts[kind - 1];
    text += textOf(iniFileName);
    text += u"\".";
    text += u"\n\nIs the drive and file still there? Is it read-only? Do you have access permissions to write to "
            u"this file?\n\nPlease save any work if needed, fix this problem, and then restart the program.";
    KyMessageBox(nullptr, text.c_str(), captions[kind - 1], MB_ICONERROR);
}

// ---- placeholders ----

bool KyRegistryIniW::convertIniReadPath(StrStore& path) const
{
    if (!(flags & UseIniFile)) return false;
    if (path.length >= PathPlaceholderLength && KyWide::nicmp(path.c_str(), PathPlaceholder, PathPlaceholderLength) == 0) {
        // The result is built in a separate string because path is both source and target. With
        // programFolder "C:\App\", the stored "**:\a.txt" becomes "C:\App\a.txt".
        std::u16string full = textOf(programFolder);
        full.append(path.c_str() + PathPlaceholderLength, path.length - PathPlaceholderLength);
        assign(path, full);
        return true;
    }
    // Without a drive (POSIX folders) the token cannot be resolved and stays as it is.
    if (drive.length > 0 && path.length >= 2 && KyWide::ncmp(path.c_str(), DrivePlaceholder, 2) == 0) {
        std::u16string full = textOf(drive);
        full.append(path.c_str() + 2, path.length - 2);
        assign(path, full);
        return true;
    }
    return false;
}

void KyRegistryIniW::getIniWritePath(StrStore& out, const StrStore& path, unsigned int pathFlags) const
{
    // path may be out itself.
    const std::u16string source = textOf(path);
    // With PathAppend the result is added after what out already holds.
    if (!(pathFlags & PathAppend)) out.setStringAndStringLength(u"", 0);
    if (flags & UseIniFile) {
        const StrStore copy(source);
        // The same folder is the same text on a case-sensitive file system.
        if (beginsWith(copy, programFolder, false)) {
            out << PathPlaceholder;
            out.append(source.c_str() + programFolder.length, static_cast<long long>(source.size() - programFolder.length));
            return;
        }
        // The length must be exactly 2 because the lines below cut two characters from the path.
        if (drive.length == 2 && beginsWith(copy, drive, true)) {
            out << DrivePlaceholder;
            out.append(source.c_str() + 2, static_cast<long long>(source.size() - 2));
            return;
        }
    }
    out.append(source.c_str(), static_cast<long long>(source.size()));
}

// ---- keys ----

KyMemIniFile& KyRegistryIniW::requireIni(int number) const
{
    // The number tells which operation found no object. The read and write helpers catch this
    // exception themselves and turn it into a false result.
    if (!ini) throw Exception(KyErr::text(number) + u": ini is nullptr");
    return *ini;
}

// Builds the section name from root and key: "Software\X" under HKEY_CURRENT_USER gives
// "HCU_Software\X", and a null key gives "HCU_" alone. Any root other than the two handled here
// throws; OpenKey lets that exception through to its caller, while DeleteKeyIni turns it into
// false.
std::u16string KyRegistryIniW::sectionOf(const char16_t* key) const
{
    std::u16string name;
    switch (RootKey()) {
    case HKEY_CURRENT_USER: name = u"HCU_"; break;
    case HKEY_LOCAL_MACHINE: name = u"HLM_"; break;
    default: throw Exception(u"KyRegistryExW::OpenKeyIni(): bad RootKey");
    }
    if (key) name += key;
    return name;
}

void KyRegistryIniW::OpenKeyIni(const char16_t* key)
{
    section = sectionOf(key);
    // Makes the object again if done or reset closed it. Opening a key adds nothing to the file; a
    // section comes into being with its first written value.
    if (!makeIni()) ErrorMessageIni(2);
}

void KyRegistryIniW::reset(bool checkUserDefault, bool mustBeClosed)
{
    CloseKey();
    UpdateFileIni(true);
    // UpdateFileIni(true) leaves ini null even when the write fails, so this guards against a
    // later change to that rule.
    if (mustBeClosed && ini) throw Exception(KyErr::text(KyErr::IniNotClosed) + u": ini is NOT null when it should be");
    KyRegistryExW::reset(checkUserDefault, mustBeClosed);
}

bool KyRegistryIniW::done()
{
    if (!(flags & UseIniFile)) {
        UpdateFileIni(true);
        return KyRegistryExW::done();
    }
    CloseKey();
    // False means that pending changes could not be written; the object is gone in either case.
    return UpdateFileIni(true);
}

void KyRegistryIniW::CloseKey()
{
    // Ends access to the key but keeps the object, so changes stay in memory until UpdateFileIni
    // runs.
    if (flags & UseIniFile) section = u"Section_Error";
    KyRegistryExW::CloseKey();
}

bool KyRegistryIniW::OpenKey(const char16_t* key, bool canCreate)
{
    if (!(flags & UseIniFile)) return KyRegistryExW::OpenKey(key, canCreate);
    // canCreate plays no part here, and a section that does not exist is no failure: reads find no
    // value there, and writes create it.
    OpenKeyIni(key);
    return true;
}

bool KyRegistryIniW::OpenKeyReadOnly(const char16_t* key)
{
    if (!(flags & UseIniFile)) return KyRegistryExW::OpenKeyReadOnly(key);
    // There is no read-only state for the options file: writes after this call are accepted just
    // as after OpenKey.
    OpenKeyIni(key);
    return true;
}

bool KyRegistryIniW::KeyExists(const char16_t* key)
{
    if (!(flags & UseIniFile)) return KyRegistryExW::KeyExists(key);
    return false;
}

bool KyRegistryIniW::ValueExists(const char16_t* name)
{
    if (!(flags & UseIniFile)) return KyRegistryExW::ValueExists(name);
    try {
        return requireIni(KyErr::IniValueExists).ValueExists(section.c_str(), name);
    } catch (const Exception&) {
        return false;
    }
}

KySettingsType KyRegistryIniW::GetDataType(const char16_t* name)
{
    if (!(flags & UseIniFile)) return KyRegistryExW::GetDataType(name);
    // The file stores plain text without a type, so a number or a bool is reported as Text too.
    return ValueExists(name) ? KySettingsType::Text : KySettingsType::None;
}

bool KyRegistryIniW::GetValueNames(std::vector<std::u16string>& out)
{
    if (!(flags & UseIniFile)) return KyRegistryExW::GetValueNames(out);
    out.clear();
    if (!ini) return false;
    ini->ReadSection(section.c_str(), out);
    return true;
}

bool KyRegistryIniW::GetKeyNames(std::vector<std::u16string>& out)
{
    if (!(flags & UseIniFile)) return KyRegistryExW::GetKeyNames(out);
    out.clear();
    if (!ini) return false;
    std::vector<std::u16string> all;
    ini->ReadSections(all);
    // The closing backslash keeps out neighbours that merely begin alike: for "HCU_Software\X" it
    // rejects "HCU_Software\XY".
    const std::u16string prefix = section + u"\\";
    for (const std::u16string& name : all) {
        if (name.size() <= prefix.size() || KyWide::nicmp(name.c_str(), prefix.c_str(), prefix.size()) != 0) continue;
        const std::u16string rest = name.substr(prefix.size());
        // Lists direct children only. With "HCU_Software\X" open, "HCU_Software\X\A" gives "A",
        // while "HCU_Software\X\A\B" leaves "A\B" and is passed over.
        if (rest.find(u'\\') == std::u16string::npos) out.push_back(rest);
    }
    return true;
}

bool KyRegistryIniW::DeleteKeyIni(const char16_t* key)
{
    try {
        KyMemIniFile& file = requireIni(KyErr::IniDeleteKey);
        const std::u16string target = sectionOf(key);
        // A section that is already missing counts as success but not as a change, so it does not
        // cause the file to be written. The key is taken from the root, not relative to the open
        // section.
        if (file.SectionExists(target.c_str())) {
            file.EraseSection(target.c_str());
            ++changeCount;
        }
        return true;
    } catch (const Exception&) {
        return false;
    }
}

bool KyRegistryIniW::DeleteKey(const char16_t* key)
{
    if (!(flags & UseIniFile)) return KyRegistryExW::DeleteKey(key);
    return DeleteKeyIni(key);
}

bool KyRegistryIniW::DeleteValue(const char16_t* name)
{
    if (!(flags & UseIniFile)) return KyRegistryExW::DeleteValue(name);
    if (!ini) return false;
    if (ini->ValueExists(section.c_str(), name)) {
        ini->DeleteKey(section.c_str(), name);
        ++changeCount;
    }
    return true;
}

void KyRegistryIniW::RenameValue(const char16_t* oldName, const char16_t* newName)
{
    if (!(flags & UseIniFile)) KyRegistryExW::RenameValue(oldName, newName);
}

void KyRegistryIniW::DeleteKeyIfEmptyIni(const char16_t* key)
{
    // Replaces whichever key was open before. No key is open afterwards, so the caller must open
    // one again before going on.
    OpenKeyIni(key);
    try {
        KyMemIniFile& file = requireIni(KyErr::IniDeleteKeyIfEmpty);
        // A copy is needed because CloseKey below overwrites section.
        const std::u16string target = section;
        std::vector<std::u16string> lines;
        file.ReadSectionValues(target.c_str(), lines);
        // A lone empty line still counts as empty, unless the section really holds a value whose
        // name is the empty string.
        const bool empty = lines.empty() || (lines.size() == 1 && lines[0].empty() && !file.ValueExists(target.c_str(), u""));
        CloseKey();
        if (empty && file.SectionExists(target.c_str())) {
            file.EraseSection(target.c_str());
            ++changeCount;
        }
    } catch (const Exception&) {
        CloseKey();
    }
}

void KyRegistryIniW::DeleteKeyIfEmpty(const char16_t* key)
{
    if (!(flags & UseIniFile)) {
        KyRegistryExW::DeleteKeyIfEmpty(key);
        return;
    }
    DeleteKeyIfEmptyIni(key);
}

// ---- reads ----

bool KyRegistryIniW::ReadStringIni(const char16_t* name, StrStore& io, unsigned int readFlags, int number)
{
    try {
        KyMemIniFile& file = requireIni(number);
        if (file.ValueExists(section.c_str(), name)) {
            assign(io, file.ReadString(section.c_str(), name, std::u16string()));
            // Undoes the steps of WriteStringIni in reverse order: the secret is revealed first,
            // then the placeholder resolved. The other way round, the placeholder would be looked
            // for in the protected text.
            if (readFlags & SecretValue) revealSecret(io);
            if (readFlags & PathValue) convertIniReadPath(io);
            return true;
        }
    } catch (...) {
        ErrorMessageIni(3);
        return false;
    }
    // The value is missing, so io keeps the caller's default. WriteBack stores that default in the
    // file, and WriteBackNonEmpty holds this back when the default is empty.
    if ((readFlags & WriteBack) && !((readFlags & WriteBackNonEmpty) && io.length == 0))
        WriteStringIni(name, io.c_str(), io.length, readFlags & (0x4 | 0x8), number);
    return true;
}

bool KyRegistryIniW::ReadString(const char16_t* name, StrStore& io, unsigned int readFlags)
{
    if (!(flags & UseIniFile)) return KyRegistryExW::ReadString(name, io, readFlags);
    return ReadStringIni(name, io, readFlags, KyErr::IniReadString);
}

bool KyRegistryIniW::ReadString(const char16_t* name, char16_t* buffer, int bufferChars, unsigned int readFlags)
{
    if (!(flags & UseIniFile)) return KyRegistryExW::ReadString(name, buffer, bufferChars, readFlags);
    if (!buffer || bufferChars < 1) return false;
    StrStore text;
    // The buffer's content on entry serves as the default, so it must hold terminated text. For a
    // SecretValue it is not taken over.
    if (!(readFlags & SecretValue)) text.setString(buffer);
    // On failure the buffer is left as it was.
    if (!ReadStringIni(name, text, readFlags, KyErr::IniReadStringBuffer)) return false;
    KyWide::copy(buffer, static_cast<size_t>(bufferChars), text.c_str());
    return true;
}

bool KyRegistryIniW::ReadInt64Ini(const char16_t* name, long long& io, unsigned int readFlags, bool is64)
{
    try {
        KyMemIniFile& file = requireIni(KyErr::IniReadInteger);
        if (file.ValueExists(section.c_str(), name)) {
            // A value that is present but not a number gives 0, not the caller's default. The same
            // goes for one out of range: "3000000000" is read when is64 is set but gives 0 when it
            // is not.
            io = is64 ? file.ReadInt64(section.c_str(), name, 0) : file.ReadInteger(section.c_str(), name, 0);
            return true;
        }
    } catch (...) {
        ErrorMessageIni(3);
        return false;
    }
    if (readFlags & WriteBack) WriteIntegerIni(name, io);
    return true;
}

bool KyRegistryIniW::ReadInteger(const char16_t* name, int& io, unsigned int readFlags)
{
    if (!(flags & UseIniFile)) return KyRegistryExW::ReadInteger(name, io, readFlags);
    long long value = io;
    const bool result = ReadInt64Ini(name, value, readFlags, false);
    // Loses nothing: value is either the caller's own int or the result of a read limited to the
    // int range.
    io = static_cast<int>(value);
    return result;
}

bool KyRegistryIniW::ReadInteger(const char16_t* name, long long& io, unsigned int readFlags)
{
    if (!(flags & UseIniFile)) return KyRegistryExW::ReadInteger(name, io, readFlags);
    return ReadInt64Ini(name, io, readFlags, true);
}

bool KyRegistryIniW::ReadInteger(const char16_t* name, unsigned long long& io, unsigned int readFlags)
{
    if (!(flags & UseIniFile)) return KyRegistryExW::ReadInteger(name, io, readFlags);
    // Large values travel as negative numbers: 18446744073709551615 becomes -1, is written back as
    // "-1", and the cast after the read restores it.
    long long value = static_cast<long long>(io);
    const bool result = ReadInt64Ini(name, value, readFlags, true);
    io = static_cast<unsigned long long>(value);
    return result;
}

bool KyRegistryIniW::ReadInteger(const char16_t* name, unsigned int& io, unsigned int readFlags)
{
    if (!(flags & UseIniFile)) return KyRegistryExW::ReadInteger(name, io, readFlags);
    // The step through int matters: 4294967295 becomes -1 and is written back as "-1", which the
    // 32-bit read accepts. Widened directly, it would be stored as "4294967295", which is out of
    // range for that read and would come back as 0.
    long long value = static_cast<int>(io);
    const bool result = ReadInt64Ini(name, value, readFlags, false);
    io = static_cast<unsigned int>(static_cast<int>(value));
    return result;
}

bool KyRegistryIniW::ReadBoolIni(const char16_t* name, bool& io, int number)
{
    try {
        KyMemIniFile& file = requireIni(number);
        if (file.ValueExists(section.c_str(), name)) {
            // Text that is neither a number nor true or false leaves io as the caller set it,
            // unlike the integer reads, which give 0.
            io = file.ReadBool(section.c_str(), name, io);
            return true;
        }
        // A missing value is written without any flag asking for it, so a mere read can raise
        // changeCount and lead to the file being written.
        file.WriteBool(section.c_str(), name, io);
        ++changeCount;
        return true;
    } catch (...) {
        ErrorMessageIni(3);
        return false;
    }
}

bool KyRegistryIniW::ReadBool(const char16_t* name, bool& io)
{
    if (!(flags & UseIniFile)) return KyRegistryExW::ReadBool(name, io);
    return ReadBoolIni(name, io, KyErr::IniReadBool);
}

bool KyRegistryIniW::ReadBool(const char16_t* name, int& io)
{
    if (!(flags & UseIniFile)) return KyRegistryExW::ReadBool(name, io);
    bool value = io != 0;
    const bool result = ReadBoolIni(name, value, KyErr::IniReadBoolInt);
    // Any non-zero input comes back as 1: with 5 as the default and no stored value, "1" is
    // written and io becomes 1.
    io = value ? 1 : 0;
    return result;
}

bool KyRegistryIniW::ReadFloatIni(const char16_t* name, float& io)
{
    try {
        KyMemIniFile& file = requireIni(KyErr::IniReadFloat);
        if (file.ValueExists(section.c_str(), name)) {
            // The default widens to double and narrows back to the same float, so io is unchanged
            // when the text is not a number.
            io = static_cast<float>(file.ReadFloat(section.c_str(), name, io));
            return true;
        }
        file.WriteFloat(section.c_str(), name, io);
        ++changeCount;
        return true;
    } catch (...) {
        ErrorMessageIni(3);
        return false;
    }
}

bool KyRegistryIniW::ReadFloat(const char16_t* name, float& io)
{
    if (!(flags & UseIniFile)) return KyRegistryExW::ReadFloat(name, io);
    return ReadFloatIni(name, io);
}

// ---- writes ----

bool KyRegistryIniW::WriteStringIni(const char16_t* name, const char16_t* text, size_t length, unsigned int writeFlags,
                                    int number)
{
    try {
        KyMemIniFile& file = requireIni(number);
        StrStore value;
        // Null text is stored as an empty value, and its length is forced to 0 so that nothing is
        // read beyond the empty literal.
        value.setStringAndStringLength(text ? text : u"", static_cast<long long>(text ? length : 0));
        // The placeholder goes in before protection, since it must be found at the start of the
        // readable path. Passing value as both source and target works because getIniWritePath
        // copies its source first.
        if (writeFlags & PathValue) getIniWritePath(value, value, 0);
        if (writeFlags & SecretValue) {
            StrStore stored;
            protectSecret(value, stored);
            value = std::move(stored);
        }
        file.WriteString(section.c_str(), name, textOf(value));
        // Counted after the write went through, and also when the new text equals the old one.
        // Writes report failure by returning false and show no message, unlike reads.
        ++changeCount;
        return true;
    } catch (...) {
        return false;
    }
}

bool KyRegistryIniW::WriteString(const char16_t* name, const char16_t* text, unsigned int writeFlags)
{
    if (!(flags & UseIniFile)) return KyRegistryExW::WriteString(name, text, writeFlags);
    return WriteStringIni(name, text, KyWide::len(text), writeFlags, KyErr::IniWriteText);
}

bool KyRegistryIniW::WriteString(const char16_t* name, const StrStore& text, unsigned int writeFlags)
{
    if (!(flags & UseIniFile)) return KyRegistryExW::WriteString(name, text, writeFlags);
    return WriteStringIni(name, text.c_str(), text.length, writeFlags, KyErr::IniWriteStrStore);
}

bool KyRegistryIniW::WriteString(const char16_t* name, const std::u16string& text, unsigned int writeFlags)
{
    if (!(flags & UseIniFile)) return KyRegistryExW::WriteString(name, text, writeFlags);
    return WriteStringIni(name, text.c_str(), text.size(), writeFlags, KyErr::IniWriteStdString);
}

bool KyRegistryIniW::WriteIntegerIni(const char16_t* name, long long value)
{
    try {
        // Serves both widths: an int is widened without loss and gives the same digits.
        requireIni(KyErr::IniWriteInteger).WriteInt64(section.c_str(), name, value);
        ++changeCount;
        return true;
    } catch (...) {
        return false;
    }
}

bool KyRegistryIniW::WriteIntegerAsString(const char16_t* name, int value)
{
    if (!(flags & UseIniFile)) return KyRegistryExW::WriteIntegerAsString(name, value);
    // Text is the form in which the file holds numbers anyway, so this and WriteInteger store the
    // same thing.
    return WriteIntegerIni(name, value);
}

bool KyRegistryIniW::WriteInteger(const char16_t* name, int value)
{
    if (!(flags & UseIniFile)) return KyRegistryExW::WriteInteger(name, value);
    return WriteIntegerIni(name, value);
}

bool KyRegistryIniW::WriteBool(const char16_t* name, bool value)
{
    if (!(flags & UseIniFile)) return KyRegistryExW::WriteBool(name, value);
    try {
        requireIni(KyErr::IniWriteBool).WriteBool(section.c_str(), name, value);
        ++changeCount;
        return true;
    } catch (...) {
        return false;
    }
}

bool KyRegistryIniW::WriteFloat(const char16_t* name, float value)
{
    if (!(flags & UseIniFile)) return KyRegistryExW::WriteFloat(name, value);
    try {
        requireIni(KyErr::IniWriteFloat).WriteFloat(section.c_str(), name, value);
        ++changeCount;
        return true;
    } catch (...) {
        return false;
    }
}
