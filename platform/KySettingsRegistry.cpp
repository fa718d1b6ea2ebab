// The registry object: a key of the settings store opened for reading or writing, its values read
// and written by type.
#include "KySettingsStore.h"

#include "KyWide.h"

// Presents one store key at a time as a cursor: a root, the path of the open key and whether it
// may be written, with the rows themselves read and written by the shared store. Opening a key
// sets that state, and the value calls then work on it until the key is closed or another is
// opened. Typed reads check the stored type and throw on a mismatch, while typed writes build a
// tagged value and pass through one common gate. Queries on a closed key answer empty or false,
// but typed reads and writes throw.
KySettingsRegistry::KySettingsRegistry(uint32_t access) : KySettingsRegistry(KySettingsStore::forUser(), access) {}

KySettingsRegistry::KySettingsRegistry(std::shared_ptr<KySettingsStore> store, uint32_t access)
    : Access(access), db(std::move(store))
{
}

void KySettingsRegistry::setRootKey(KyHKEY value)
{
    // The open path is relative to the old root, so it must not survive the change.
    CloseKey();
    root = value;
}

// A leading backslash makes the path start at the root; otherwise it continues from the open key.
// With "A\B" open, "C" gives "A\B\C", "\C" gives "C", and an empty key gives "A\B" itself.
std::u16string KySettingsRegistry::resolve(std::u16string_view key) const
{
    if (!key.empty() && key[0] == u'\\') return std::u16string(key.substr(1));
    if (!open || current.empty()) return std::u16string(key);
    std::u16string full = current;
    if (!key.empty()) {
        full.push_back(u'\\');
        full.append(key);
    }
    return full;
}

bool KySettingsRegistry::OpenKey(std::u16string_view key, bool canCreate)
{
    // Resolved before CloseKey, which clears the path that a relative key builds on. A failed open
    // therefore leaves no key open, not the previous one.
    const std::u16string full = resolve(key);
    CloseKey();
    // createKey refuses a read-only root before it looks, so with canCreate even an existing key
    // there is not opened.
    const bool found = canCreate ? db->createKey(root, full) : db->keyExists(root, full);
    if (found) {
        current = full;
        open = true;
        // Bits that KEY_WRITE shares with KEY_READ do not count as a request to write.
        readOnly = (Access & KEY_WRITE & ~KEY_READ) == 0 || db->isReadOnlyRoot(root);
    }
    return found;
}

bool KySettingsRegistry::OpenKeyReadOnly(std::u16string_view key)
{
    const std::u16string full = resolve(key);
    CloseKey();
    if (!db->keyExists(root, full)) return false;
    current = full;
    open = true;
    readOnly = true;
    return true;
}

void KySettingsRegistry::CloseKey()
{
    current.clear();
    open = false;
    readOnly = false;
}

void KySettingsRegistry::requireKey() const
{
    if (!open) throw KySettingsError("no settings key is open");
}

void KySettingsRegistry::requireWritable() const
{
    requireKey();
    if (readOnly) throw KySettingsError("the settings key is open read-only");
}

bool KySettingsRegistry::KeyExists(std::u16string_view key)
{
    return db->keyExists(root, resolve(key));
}

bool KySettingsRegistry::ValueExists(std::u16string_view name)
{
    // A closed key answers false, but a database error in the store still throws.
    return open && db->valueExists(root, current, name);
}

KySettingsType KySettingsRegistry::GetDataType(std::u16string_view name)
{
    return open ? db->valueType(root, current, name) : KySettingsType::None;
}

void KySettingsRegistry::GetValueNames(std::vector<std::u16string>& out)
{
    out.clear();
    if (open) db->valueNames(root, current, out);
}

void KySettingsRegistry::GetKeyNames(std::vector<std::u16string>& out)
{
    out.clear();
    if (open) db->subkeyNames(root, current, out);
}

// Gives the typed readers one rule for absence: a missing value throws, so it can't be mistaken
// for a stored zero or empty list.
KySettingsValue KySettingsRegistry::readTyped(std::u16string_view name)
{
    requireKey();
    KySettingsValue value;
    if (!db->readValue(root, current, name, value))
        throw KySettingsError("the setting " + KyWide::toUtf8(name) + " does not exist");
    return value;
}

namespace {
KySettingsError wrongType(std::u16string_view name)
{
    return KySettingsError("invalid data type for " + KyWide::toUtf8(name));
}
}  // namespace

// Neither a closed key nor a missing value throws here; out then keeps what it held.
bool KySettingsRegistry::ReadValue(std::u16string_view name, KySettingsValue& out)
{
    return open && db->readValue(root, current, name, out);
}

std::u16string KySettingsRegistry::ReadString(std::u16string_view name)
{
    requireKey();
    KySettingsValue value;
    // Unlike the other typed readers, a missing value reads as empty text.
    if (!db->readValue(root, current, name, value)) return std::u16string();
    if (value.type != KySettingsType::Text && value.type != KySettingsType::ExpandText) throw wrongType(name);
    return value.text;
}

int32_t KySettingsRegistry::ReadInteger(std::u16string_view name)
{
    const KySettingsValue value = readTyped(name);
    // Integer64 is refused, not cut to 32 bits; ReadInt64 takes both widths.
    if (value.type != KySettingsType::Integer) throw wrongType(name);
    return static_cast<int32_t>(value.number);
}

int64_t KySettingsRegistry::ReadInt64(std::u16string_view name)
{
    const KySettingsValue value = readTyped(name);
    if (value.type != KySettingsType::Integer64 && value.type != KySettingsType::Integer) throw wrongType(name);
    return value.number;
}

bool KySettingsRegistry::ReadBool(std::u16string_view name)
{
    return ReadInteger(name) != 0;
}

double KySettingsRegistry::ReadFloat(std::u16string_view name)
{
    const KySettingsValue value = readTyped(name);
    if (value.type != KySettingsType::Binary || value.bytes.size() != sizeof(double)) throw wrongType(name);
    double result;
    // Copied bytewise because the buffer holds raw bytes, not a double object; the size check
    // above keeps the copy in bounds.
    std::memcpy(&result, value.bytes.data(), sizeof result);
    return result;
}

std::vector<uint8_t> KySettingsRegistry::ReadBinaryData(std::u16string_view name)
{
    KySettingsValue value = readTyped(name);
    if (value.type != KySettingsType::Binary) throw wrongType(name);
    return std::move(value.bytes);
}

std::vector<std::u16string> KySettingsRegistry::ReadMultiString(std::u16string_view name)
{
    KySettingsValue value = readTyped(name);
    if (value.type != KySettingsType::TextList) throw wrongType(name);
    return std::move(value.list);
}

void KySettingsRegistry::write(std::u16string_view name, const KySettingsValue& value)
{
    requireWritable();
    // The store does not create the key here, so a write fails if the key was deleted after it was
    // opened.
    if (!db->writeValue(root, current, name, value))
        throw KySettingsError("cannot write the setting " + KyWide::toUtf8(name));
}

void KySettingsRegistry::WriteString(std::u16string_view name, std::u16string_view text)
{
    KySettingsValue value;
    value.type = KySettingsType::Text;
    value.text = text;
    write(name, value);
}

void KySettingsRegistry::WriteInteger(std::u16string_view name, int32_t number)
{
    KySettingsValue value;
    value.type = KySettingsType::Integer;
    value.number = number;
    write(name, value);
}

void KySettingsRegistry::WriteInt64(std::u16string_view name, int64_t number)
{
    KySettingsValue value;
    value.type = KySettingsType::Integer64;
    value.number = number;
    write(name, value);
}

void KySettingsRegistry::WriteBool(std::u16string_view name, bool on)
{
    WriteInteger(name, on ? 1 : 0);
}

void KySettingsRegistry::WriteFloat(std::u16string_view name, double number)
{
    // Stored as Binary in the machine's own byte order, so GetDataType reports Binary, not a float
    // type.
    WriteBinaryData(name, &number, sizeof number);
}

void KySettingsRegistry::WriteBinaryData(std::u16string_view name, const void* data, size_t size)
{
    KySettingsValue value;
    value.type = KySettingsType::Binary;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // With size 0, data may be null; the value is then stored as an empty blob and still exists.
    if (size) value.bytes.assign(bytes, bytes + size);
    write(name, value);
}

void KySettingsRegistry::WriteMultiString(std::u16string_view name, const std::vector<std::u16string>& list)
{
    KySettingsValue value;
    value.type = KySettingsType::TextList;
    // The store ends each entry with a NUL, so {"a", ""} reads back as two entries, but an entry
    // containing a NUL comes back split.
    value.list = list;
    write(name, value);
}

bool KySettingsRegistry::DeleteKey(std::u16string_view key)
{
    // Removes the key with its whole subtree and needs no open key. An empty name means the open
    // key itself; with none open the path is empty and the store returns false.
    const std::u16string full = resolve(key);
    if (db->isReadOnlyRoot(root)) throw KySettingsError("the settings tree is read-only");
    const bool removed = db->deleteKey(root, full);
    // The open key may have gone with it.
    if (open && !db->keyExists(root, current)) CloseKey();
    return removed;
}

bool KySettingsRegistry::DeleteValue(std::u16string_view name)
{
    requireWritable();
    return db->deleteValue(root, current, name);
}

void KySettingsRegistry::RenameValue(std::u16string_view oldName, std::u16string_view newName)
{
    requireWritable();
    // Nothing changes, and no error is raised, when oldName is missing or newName belongs to
    // another value. A change of case alone is allowed.
    db->renameValue(root, current, oldName, newName);
}
