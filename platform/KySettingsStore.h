// The per-user settings store ("the registry").
//
// One SQLite database per user in the settings folder ($XDG_CONFIG_HOME/Brightfold/Quillmark, else
// ~/.config/Brightfold/Quillmark) holds a tree of keys under the predefined roots, each key with typed
// values. Key and value names compare without case and keep the case they were created with. Every
// operation is its own transaction (WAL journal, busy timeout), so the editor and the command-line
// processor can use the store at the same time and a crash loses nothing already written.
//
// Another program holding the write lock for a few seconds (the busy time-out) without writing ends
// the writes of the connection: the first write that waits that long fails and says so once on
// standard error, later ones fail at once, and reads go on (the journal lets them pass the lock).
//
// Most runs only read: a connection that has written nothing leaves the journal files as they are
// when it closes (no checkpoint, no write lock), so the next run finds them and need not create
// them again, and the full damage check and the durable-commit setting wait for the first write.
// Key paths are looked up once per state of the file: the ids found are kept until the file changes.
//
// HKEY_USERS (which holds ".DEFAULT", the default user profile) is read-only for the programs: a
// store refuses writes under it unless setDefaultsWritable(true) was called (set-up and tests).
//
// KySettingsStore works on (root, key path) pairs; KySettingsRegistry is the registry object of the
// settings code: a root, an open key between calls, and reads and writes that raise KySettingsError.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

using KyHKEY = uint32_t;
constexpr KyHKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr KyHKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr KyHKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr KyHKEY HKEY_USERS = 0x80000003u;
constexpr uint32_t KEY_READ = 0x20019u;
constexpr uint32_t KEY_WRITE = 0x20006u;
constexpr uint32_t KEY_ALL_ACCESS = 0xF003Fu;

// Value types, numbered as the registry numbers them.
enum class KySettingsType : int {
    None = 0,
    Text = 1,        // REG_SZ
    ExpandText = 2,  // REG_EXPAND_SZ
    Binary = 3,      // REG_BINARY
    Integer = 4,     // REG_DWORD
    TextList = 7,    // REG_MULTI_SZ
    Integer64 = 11,  // REG_QWORD
};

struct KySettingsValue {
    KySettingsType type = KySettingsType::None;
    int64_t number = 0;                 // Integer (low 32 bits, sign-extended), Integer64
    std::u16string text;                // Text, ExpandText
    std::vector<std::u16string> list;   // TextList
    std::vector<uint8_t> bytes;         // Binary
};

class KySettingsError : public std::runtime_error {
public:
    explicit KySettingsError(const std::string& what) : std::runtime_error(what) {}
};

class KySettingsStore {
public:
    // Opens (and creates when needed) the database file; throws KySettingsError when it cannot, or
    // when the file is damaged (it is then left as it is). Damage that shows in the file's header or
    // size is found here; any other before the first write, or by the read that meets it.
    explicit KySettingsStore(const std::string& file);
    ~KySettingsStore();
    KySettingsStore(const KySettingsStore&) = delete;
    KySettingsStore& operator=(const KySettingsStore&) = delete;

    // The settings folder (created with mode 0700 by forUser) and the database file in it.
    static std::string settingsFolder();
    static std::string defaultFile();
    // The process's store for the current settings folder (one connection per file, shared).
    // Throws KySettingsError when the folder cannot be made, belongs to another user or can be
    // written by other users, or the store cannot be opened; the first such failure of a process
    // is also said on standard error ("settings cannot be kept"), and the programs go on with
    // their defaults.
    static std::shared_ptr<KySettingsStore> forUser();
    // Whether the settings folder may be used, by the store and by anything else kept in it (the
    // engine's configuration files): made when missing, and refused as forUser refuses it, which
    // is said on standard error as forUser says it. Asked at each use; never throws.
    static bool folderUsable();
    // Whether this process has said that its settings cannot be kept (a refused folder, a damaged
    // or locked file): it then goes on with the defaults and the settings read so far.
    static bool cannotBeKept();
    // How many busy time-outs this process has waited out for another program's lock: one at most
    // in a run, however many operations meet the lock.
    static int busyTimeOutsWaited();

    const std::string& file() const { return path; }
    void setDefaultsWritable(bool on) { defaultsWritable = on; }
    static bool isKnownRoot(KyHKEY root);
    bool isReadOnlyRoot(KyHKEY root) const { return root == HKEY_USERS && !defaultsWritable; }

    // Key paths are backslash-separated and relative to the root; empty parts are ignored.
    bool keyExists(KyHKEY root, std::u16string_view key);
    // Creates every missing key of the path; false under a read-only root or an unknown root.
    bool createKey(KyHKEY root, std::u16string_view key);
    // Deletes the key with its subkeys and values; false when it does not exist (the root itself
    // cannot be deleted).
    bool deleteKey(KyHKEY root, std::u16string_view key);
    // false when the key does not exist.
    bool subkeyNames(KyHKEY root, std::u16string_view key, std::vector<std::u16string>& out);
    bool valueNames(KyHKEY root, std::u16string_view key, std::vector<std::u16string>& out);

    bool valueExists(KyHKEY root, std::u16string_view key, std::u16string_view name);
    KySettingsType valueType(KyHKEY root, std::u16string_view key, std::u16string_view name);
    // false when the key or the value does not exist.
    bool readValue(KyHKEY root, std::u16string_view key, std::u16string_view name, KySettingsValue& out);
    // Writes into an existing key; false when the key does not exist or the root is read-only.
    bool writeValue(KyHKEY root, std::u16string_view key, std::u16string_view name, const KySettingsValue& value);
    // Writes the value only when the key has no value of that name, in one transaction (the key
    // is made when missing): false when the value exists already, so two processes racing for it
    // cannot both succeed. Serves as a lock between processes.
    bool createValue(KyHKEY root, std::u16string_view key, std::u16string_view name, const KySettingsValue& value);
    bool deleteValue(KyHKEY root, std::u16string_view key, std::u16string_view name);
    // false when oldName does not exist or newName names another existing value.
    bool renameValue(KyHKEY root, std::u16string_view key, std::u16string_view oldName, std::u16string_view newName);

    // PRAGMA integrity_check answers "ok".
    bool checkIntegrity();

    // Groups the operations of its life into one transaction, so that a run of writes costs one
    // durable commit instead of one each (the first run's write-backs). Each operation inside still
    // succeeds or fails whole (a savepoint of its own when it writes more than one statement). The
    // batch commits when it ends, also when left by an exception: what was written stays, as it
    // would without a batch; a commit that fails loses the batch's writes, as a crash would. It
    // holds the store for its life (other threads wait); a batch inside another joins the outer one.
    // Throws KySettingsError when the file is damaged (nothing is written then).
    class Batch {
    public:
        explicit Batch(KySettingsStore& store);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        KySettingsStore& store;
        std::unique_lock<std::recursive_mutex> hold;
    };

    // Lets the reads of its life share one reading transaction, so that a run of reads (a program
    // reading its settings at start) takes the file's read lock and its snapshot once instead of
    // once each. The transaction begins with the first read and ends with the object; a write
    // inside ends it first (and the reads after it share a new one), and a Batch inside takes the
    // place of it. It holds the store for its life (other threads wait), so keep it to a few reads.
    // Never throws.
    class Snapshot {
    public:
        explicit Snapshot(KySettingsStore& store);
        ~Snapshot();
        Snapshot(const Snapshot&) = delete;
        Snapshot& operator=(const Snapshot&) = delete;

    private:
        KySettingsStore& store;
        std::unique_lock<std::recursive_mutex> hold;
    };

private:
    class Transaction;
    // Inside a Snapshot: begins its transaction when none is open; true when a read joins it.
    bool joinSnapshot();
    // Ends the Snapshot's transaction when one is open.
    void endSnapshot();
    sqlite3_stmt* statement(const char* sql);
    void step(const char* sql);
    void enterWalMode();
    [[noreturn]] void fail(const char* what);
    // What the file's first bytes and size say, read before SQLite opens it.
    struct FileHeader {
        bool inWalMode = false;   // false for a new file too
        bool suspect = false;     // not a database, or shorter than its header says
    };
    static FileHeader readHeader(int fd);
    void initialise(const FileHeader& header);
    // Before the first write of the connection: the damage check and durable commits.
    void prepareWriting();
    // Begins a write transaction; throws KySettingsError when the file is still locked after the
    // busy time-out and nothing was written meanwhile, which also gives up every later write of the
    // connection (said once).
    void beginWriting();
    // The file's data version as a new reading transaction sees it: it changes with every commit
    // of another connection.
    unsigned committedVersion();
    // Throws KySettingsError naming the damage PRAGMA quick_check finds; throws on other errors too.
    void requireUndamaged();
    // What PRAGMA quick_check finds wrong with the file ("" when nothing); throws on other errors.
    std::string quickCheck();
    // SQLite's count of the changes of the file, by this connection or any other, as of the
    // transaction's snapshot.
    unsigned dataVersion();
    // In a transaction: begins its snapshot and forgets the key ids when the file changed since
    // they were found.
    void syncKeyIds();
    // Key id of the path, or 0 when it does not exist; create adds the missing keys.
    int64_t findKey(KyHKEY root, std::u16string_view key, bool create);
    int64_t rootId(KyHKEY root);
    void deleteTree(int64_t id);
    // The names sql (one parameter: the key id) lists under the key; false when the key does not exist.
    bool namesUnder(KyHKEY root, std::u16string_view key, std::vector<std::u16string>& out, const char* sql,
                    const char* what);

    // writeValue (replace) and createValue (only when absent); true when the value is stored (by
    // createValue: when it made it).
    bool insertValue(KyHKEY root, std::u16string_view key, std::u16string_view name, const KySettingsValue& value,
                     bool replace);
    // Binds the value's type and data as parameters 4 and 5 of s.
    void bindValue(sqlite3_stmt* s, const KySettingsValue& value, std::u16string& joined);

    std::string path;
    sqlite3* db = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> statements;
    std::recursive_mutex lock;
    bool defaultsWritable = false;
    bool writing = false;   // prepareWriting has run
    bool writesGivenUp = false;   // a write found the file locked: the connection writes nothing more
    bool waitsForLocks = true;    // the connection has its busy time-out (none once locked out)
    // Key ids by root and path as given, valid while the file's data version is keyIdsVersion.
    std::unordered_map<std::u16string, int64_t> keyIds;
    unsigned keyIdsVersion = 0;
    bool keyIdsValid = false;
    bool keyIdsSynced = false;   // syncKeyIds ran in the current transaction
    int batchDepth = 0;          // open Batch objects: operations join their transaction
    int snapshotDepth = 0;       // open Snapshot objects: reads join their transaction
    bool snapshotOpen = false;   // the Snapshots' transaction has begun
};

// The registry object: a root, an access mask and the key opened last. Key names starting with a
// backslash are absolute; others are relative to the open key. Failures of reads and writes raise
// KySettingsError; OpenKey and the existence tests answer false instead.
class KySettingsRegistry {
public:
    explicit KySettingsRegistry(uint32_t access = KEY_ALL_ACCESS);
    explicit KySettingsRegistry(std::shared_ptr<KySettingsStore> store, uint32_t access = KEY_ALL_ACCESS);

    KyHKEY RootKey() const { return root; }
    void setRootKey(KyHKEY value);   // closes the open key
    uint32_t Access = KEY_ALL_ACCESS;

    // A failed open leaves no key open, so later reads and writes cannot reach another key.
    bool OpenKey(std::u16string_view key, bool canCreate);
    bool OpenKeyReadOnly(std::u16string_view key);
    void CloseKey();
    bool hasCurrentKey() const { return open; }
    const std::u16string& CurrentPath() const { return current; }

    bool KeyExists(std::u16string_view key);
    bool ValueExists(std::u16string_view name);
    KySettingsType GetDataType(std::u16string_view name);
    void GetValueNames(std::vector<std::u16string>& out);
    void GetKeyNames(std::vector<std::u16string>& out);

    // The value with its type in one lookup; false when no key is open or the value is absent.
    bool ReadValue(std::u16string_view name, KySettingsValue& out);
    std::u16string ReadString(std::u16string_view name);   // absent value: empty text
    int32_t ReadInteger(std::u16string_view name);
    int64_t ReadInt64(std::u16string_view name);
    bool ReadBool(std::u16string_view name);
    double ReadFloat(std::u16string_view name);
    std::vector<uint8_t> ReadBinaryData(std::u16string_view name);
    std::vector<std::u16string> ReadMultiString(std::u16string_view name);

    void WriteString(std::u16string_view name, std::u16string_view text);
    void WriteInteger(std::u16string_view name, int32_t value);
    void WriteInt64(std::u16string_view name, int64_t value);
    void WriteBool(std::u16string_view name, bool value);
    void WriteFloat(std::u16string_view name, double value);   // 8 bytes, binary
    void WriteBinaryData(std::u16string_view name, const void* data, size_t size);
    void WriteMultiString(std::u16string_view name, const std::vector<std::u16string>& list);

    // Relative to the open key when not absolute; removes subkeys too.
    bool DeleteKey(std::u16string_view key);
    bool DeleteValue(std::u16string_view name);
    void RenameValue(std::u16string_view oldName, std::u16string_view newName);

    KySettingsStore& store() { return *db; }

private:
    std::u16string resolve(std::u16string_view key) const;
    void requireKey() const;
    void requireWritable() const;
    KySettingsValue readTyped(std::u16string_view name);
    void write(std::u16string_view name, const KySettingsValue& value);

    std::shared_ptr<KySettingsStore> db;
    KyHKEY root = HKEY_CURRENT_USER;
    std::u16string current;
    bool open = false;
    bool readOnly = false;
};
