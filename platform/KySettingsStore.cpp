// The settings store on SQLite. Every SQL text is a constant; names only ever travel as bound
// parameters.
#include "KySettingsStore.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "KyProcess.h"
#include "KyWide.h"

namespace {

// How long an operation waits for another program's lock. A write that still finds the file
// locked, with nothing written meanwhile, gives up the writes of the run (writesGivenUp): a
// program started while another holds the lock (a hung editor) must not wait for it once per value
// it writes back. Any operation that finds it locked that long waits no more in this process
// (lockedOut): the program goes on with what it has read, or with the defaults.
constexpr int BusyTimeoutMs = 2000;

// Set once an operation of this process waited a whole busy time-out for another program's lock.
std::atomic<bool> lockedOut{false};
// Busy time-outs this process has waited out in all.
std::atomic<int> busyTimeOutsCount{0};

bool isBusy(int code)
{
    return (code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED;
}
// Busy time-outs a write waits at most while the other writers keep changing the file.
constexpr int BusyTurnsWhileWritten = 20;
// A key's child by its folded name (statements are kept by the address of their text).
constexpr const char* FindChildKeySql = "SELECT id FROM keys WHERE parent=?1 AND fold=?2";

struct RootName {
    KyHKEY root;
    const char* name;
};
constexpr RootName Roots[] = {
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},
    {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
    {HKEY_USERS, "HKEY_USERS"},
};

// The key-id cache's name of a root: the root's number alone (a key path follows it).
std::u16string rootPath(KyHKEY root)
{
    return std::u16string(1, static_cast<char16_t>(root & 0xFFFF));
}

std::string fold(std::u16string_view name)
{
    std::u16string lower(name);
    KyWide::lowerInPlace(lower.data(), lower.size());
    return KyWide::toUtf8(lower);
}

std::vector<std::u16string_view> splitKey(std::u16string_view key)
{
    std::vector<std::u16string_view> parts;
    size_t start = 0;
    while (start <= key.size()) {
        size_t end = key.find(u'\\', start);
        if (end == std::u16string_view::npos) end = key.size();
        if (end > start) parts.push_back(key.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

void bindText(sqlite3_stmt* s, int index, const std::string& text)
{
    sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void bindBlob(sqlite3_stmt* s, int index, const void* data, size_t size)
{
    // A zero-length blob must still be a blob, not NULL.
    if (size == 0)
        sqlite3_bind_zeroblob(s, index, 0);
    else
        sqlite3_bind_blob64(s, index, data, size, SQLITE_TRANSIENT);
}

std::u16string columnUtf16(sqlite3_stmt* s, int col)
{
    const void* data = sqlite3_column_blob(s, col);
    const size_t bytes = static_cast<size_t>(sqlite3_column_bytes(s, col));
    std::u16string out(bytes / 2, u'\0');
    if (data && bytes >= 2) std::memcpy(out.data(), data, out.size() * 2);
    return out;
}

std::u16string columnName(sqlite3_stmt* s, int col)
{
    const unsigned char* text = sqlite3_column_text(s, col);
    return KyWide::fromUtf8(text ? reinterpret_cast<const char*>(text) : "");
}

std::atomic<bool> reported{false};

// Says once per process, on standard error, why the settings cannot be kept and what is used.
void reportOnce(const std::string& why, const char* instead = "The default settings are used")
{
    reported = true;
    static std::once_flag said;
    std::call_once(said, [&why, instead] {
        KyProcess::writeStd(2, "Quillmark: settings cannot be kept: " + why + ". " + instead + ".\n");
    });
}

bool isDamage(int code)
{
    return (code & 0xFF) == SQLITE_CORRUPT || (code & 0xFF) == SQLITE_NOTADB;
}

// The settings decide what a FastCGI request may run, so a folder that another user owns or may
// write to is not used (as the per-user temporary folder is not).
void requireOwnFolder(const std::string& folder)
{
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0)
        throw KySettingsError("cannot use the settings folder " + folder + ": " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode)) throw KySettingsError("the settings folder " + folder + " is not a folder");
    if (st.st_uid != ::geteuid()) throw KySettingsError("the settings folder " + folder + " belongs to another user");
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        throw KySettingsError("the settings folder " + folder + " can be written by other users");
}

bool makeFolders(const std::string& folder)
{
    // Made once: later runs find it.
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0) return true;
    std::string partial;
    size_t start = 0;
    while (start < folder.size()) {
        size_t end = folder.find('/', start + 1);
        if (end == std::string::npos) end = folder.size();
        partial = folder.substr(0, end);
        if (!partial.empty() && ::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
        start = end;
    }
    return true;
}

// The settings folder as the store and the engine's configuration files may use it; make says
// whether a missing one is made first.
void requireUsableFolder(bool make)
{
    const std::string folder = KySettingsStore::settingsFolder();
    if (make && !makeFolders(folder))
        throw KySettingsError("cannot create the settings folder " + folder + ": " + std::strerror(errno));
    requireOwnFolder(folder);
}

}  // namespace

// One BEGIN ... COMMIT; rolled back when left by an exception.
class KySettingsStore::Transaction {
public:
    // What an operation does: reads; writes with one statement (which SQLite undoes whole when it
    // fails); writes more than that.
    enum Kind { Read, WriteOne, Write };
    // Inside a batch an operation that writes more than one statement is a savepoint of the batch's
    // transaction; the others need none.
    Transaction(KySettingsStore& s, Kind kind)
        : store(s), nested(s.batchDepth > 0 || (kind == Read && s.joinSnapshot())),
          savepoint(s.batchDepth > 0 && kind == Write)
    {
        if (kind != Read && !nested) store.endSnapshot();
        if (savepoint) {
            store.step("SAVEPOINT ky_operation");
            return;
        }
        if (nested) return;
        if (kind != Read)
            store.beginWriting();
        else
            store.step("BEGIN");
        store.keyIdsSynced = false;
    }
    ~Transaction()
    {
        if (done || (nested && !savepoint)) return;
        sqlite3_exec(store.db, nested ? "ROLLBACK TO ky_operation; RELEASE ky_operation" : "ROLLBACK", nullptr,
                     nullptr, nullptr);
        // Keys made in the transaction are gone with it.
        store.keyIdsValid = false;
    }
    void commit()
    {
        if (nested && !savepoint) {
            done = true;
            return;
        }
        store.step(nested ? "RELEASE ky_operation" : "COMMIT");
        done = true;
        // The file holds what this connection saw and wrote, and nothing else: the ids kept match
        // the data version its own commit gave the file.
        if (!nested && store.keyIdsSynced) store.keyIdsVersion = store.dataVersion();
    }

private:
    KySettingsStore& store;
    bool nested;
    bool savepoint;
    bool done = false;
};

KySettingsStore::Batch::Batch(KySettingsStore& s) : store(s), hold(s.lock)
{
    if (store.batchDepth == 0) {
        store.endSnapshot();
        store.beginWriting();
        store.keyIdsSynced = false;
    }
    ++store.batchDepth;
}

KySettingsStore::Batch::~Batch()
{
    if (--store.batchDepth > 0) return;
    if (sqlite3_exec(store.db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_exec(store.db, "ROLLBACK", nullptr, nullptr, nullptr);
        store.keyIdsValid = false;
        return;
    }
    try {
        if (store.keyIdsSynced) store.keyIdsVersion = store.dataVersion();
    } catch (const KySettingsError&) {
        store.keyIdsValid = false;
    }
}

KySettingsStore::Snapshot::Snapshot(KySettingsStore& s) : store(s), hold(s.lock)
{
    ++store.snapshotDepth;
}

KySettingsStore::Snapshot::~Snapshot()
{
    if (--store.snapshotDepth == 0) store.endSnapshot();
}

bool KySettingsStore::joinSnapshot()
{
    if (snapshotDepth == 0) return false;
    if (!snapshotOpen) {
        step("BEGIN");
        snapshotOpen = true;
        keyIdsSynced = false;
    }
    return true;
}

void KySettingsStore::endSnapshot()
{
    if (!snapshotOpen) return;
    snapshotOpen = false;
    // A reading transaction: its end cannot lose anything. A program ends a few at its start: the
    // statement is kept, not compiled again each time.
    bool ended = false;
    try {
        step("COMMIT");
        ended = true;
    } catch (const KySettingsError&) {
    }
    if (!ended) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    // The ids found in it hold for the file as it still is.
    if (keyIdsSynced) keyIdsVersion = dataVersion();
}

namespace {

// The store is a few pages read a few times per run: SQLite's lookaside memory (120 KB per
// connection, every slot touched when the connection opens) and its first bulk of page cache would
// cost a program more page faults at each start than the store itself needs, and its memory
// statistics, which nothing reads, a global lock around every allocation. Set once, before the
// first connection (SQLite takes the setting only then).
void configureSqliteOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_config(SQLITE_CONFIG_LOOKASIDE, 0, 0);
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    });
}

}  // namespace

KySettingsStore::KySettingsStore(const std::string& file) : path(file)
{
    configureSqliteOnce();
    // Created 0600 before SQLite sees it; the journal files take the same mode.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw KySettingsError("cannot create the settings file " + file + ": " + std::strerror(errno));
    const FileHeader header = readHeader(fd);
    ::close(fd);
    const int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        std::string what = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        db = nullptr;
        throw KySettingsError("cannot open the settings file " + file + ": " + what);
    }
    // Until it writes, the connection closes without a checkpoint (prepareWriting).
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    try {
        initialise(header);
    } catch (...) {
        for (auto& entry : statements) sqlite3_finalize(entry.second);
        sqlite3_close(db);
        db = nullptr;
        throw;
    }
}

KySettingsStore::~KySettingsStore()
{
    for (auto& entry : statements) sqlite3_finalize(entry.second);
    if (db) sqlite3_close(db);
}

void KySettingsStore::initialise(const FileHeader& header)
{
    waitsForLocks = !lockedOut;
    sqlite3_busy_timeout(db, waitsForLocks ? BusyTimeoutMs : 0);
    sqlite3_extended_result_codes(db, 1);
    // A file that shows damage (cut short, overwritten) is named and left as it is. The header
    // only raises the suspicion: a checkpoint of another process may be growing the file.
    if (header.suspect) requireUndamaged();
    if (!header.inWalMode) enterWalMode();
    // A store made before has its tables and roots: reading that takes no write transaction. The
    // key lookup of every later operation is prepared here: that reads the schema, and fails (as
    // "no such table") when keys is missing; whether vals exists the schema read then says. The
    // schema and the roots are read in one transaction (reading the header's counter begins it,
    // so the schema read takes no transaction of its own).
    {
        Snapshot together(*this);
        joinSnapshot();
        step("PRAGMA data_version");
        sqlite3_stmt* find = nullptr;
        int rc = sqlite3_prepare_v2(db, FindChildKeySql, -1, &find, nullptr);
        if (rc != SQLITE_OK && (rc & 0xFF) != SQLITE_ERROR) {
            if (isDamage(rc)) requireUndamaged();
            fail("tables");
        }
        if (find) statements.emplace(FindChildKeySql, find);
        std::unordered_map<std::u16string, int64_t> roots;
        if (find
            && sqlite3_table_column_metadata(db, "main", "vals", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)
                   == SQLITE_OK) {
            for (const RootName& r : Roots) {
                sqlite3_bind_int64(find, 1, 0);
                bindText(find, 2, fold(KyWide::fromUtf8(r.name)));
                rc = sqlite3_step(find);
                if (rc == SQLITE_ROW) roots[rootPath(r.root)] = sqlite3_column_int64(find, 0);
                sqlite3_reset(find);
                if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
                    if (isDamage(rc)) requireUndamaged();
                    fail("roots");
                }
            }
        }
        if (roots.size() == std::size(Roots)) {
            keyIds = std::move(roots);
            keyIdsVersion = dataVersion();
            keyIdsValid = true;
            return;
        }
    }
    Transaction tx(*this, Transaction::Write);
    for (const char* sql : {
             "CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name TEXT NOT NULL,"
             " fold TEXT NOT NULL, UNIQUE(parent, fold))",
             "CREATE TABLE IF NOT EXISTS vals(key INTEGER NOT NULL, name TEXT NOT NULL, fold TEXT NOT NULL,"
             " type INTEGER NOT NULL, data, PRIMARY KEY(key, fold)) WITHOUT ROWID",
             "INSERT OR IGNORE INTO keys(parent, name, fold) VALUES(0, ?1, lower(?1))",
         }) {
        sqlite3_stmt* s = statement(sql);
        const bool perRoot = sqlite3_bind_parameter_count(s) > 0;
        for (const RootName& r : Roots) {
            if (perRoot) sqlite3_bind_text(s, 1, r.name, -1, SQLITE_STATIC);
            const int rc = sqlite3_step(s);
            sqlite3_reset(s);
            if (rc != SQLITE_DONE) fail(sql);
            if (!perRoot) break;
        }
    }
    tx.commit();
}

// Programs that open a new store together all ask for WAL mode. SQLite refuses the change at once,
// without its busy handler, to a connection whose lock another one is waiting on: that one asks
// again until the busy time is up (the mode may well be WAL by then).
void KySettingsStore::enterWalMode()
{
    static constexpr const char* Sql = "PRAGMA journal_mode=WAL";
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitsForLocks ? BusyTimeoutMs : 0);
    for (;;) {
        sqlite3_stmt* s = statement(Sql);
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        }
        sqlite3_reset(s);
        if (rc == SQLITE_DONE) return;
        if ((rc & 0xFF) != SQLITE_BUSY || std::chrono::steady_clock::now() >= until) fail(Sql);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

KySettingsStore::FileHeader KySettingsStore::readHeader(int fd)
{
    FileHeader header;
    struct stat st;
    unsigned char bytes[100];
    if (::fstat(fd, &st) != 0 || st.st_size == 0) return header;
    const bool whole = ::pread(fd, bytes, sizeof bytes, 0) == static_cast<ssize_t>(sizeof bytes);
    if (!whole || std::memcmp(bytes, "SQLite format 3", 16) != 0) {
        header.suspect = true;
        return header;
    }
    const auto big = [&bytes](int at, int count) {
        uint64_t n = 0;
        for (int i = 0; i < count; ++i) n = n << 8 | bytes[at + i];
        return n;
    };
    const uint64_t pageSize = big(16, 2) == 1 ? 65536 : big(16, 2);
    // The page count is meaningful when its "valid for" counter is the change counter.
    if (big(92, 4) == big(24, 4) && big(28, 4) * pageSize > static_cast<uint64_t>(st.st_size)) header.suspect = true;
    header.inWalMode = bytes[18] == 2 && bytes[19] == 2;
    return header;
}

void KySettingsStore::requireUndamaged()
{
    const std::string damage = quickCheck();
    if (!damage.empty()) throw KySettingsError("the settings file " + path + " is damaged (" + damage + ")");
}

void KySettingsStore::prepareWriting()
{
    if (writing) return;
    // A damaged file is found before anything is written to it, and left as it is.
    requireUndamaged();
    step("PRAGMA synchronous=FULL");
    // A connection that wrote checkpoints when it closes, and the journal files go with the last.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    writing = true;
}

void KySettingsStore::beginWriting()
{
    if (lockedOut) writesGivenUp = true;
    if (writesGivenUp)
        throw KySettingsError("settings store: the settings file " + path + " was locked by another program: "
                              "nothing is written this run");
    prepareWriting();
    static constexpr const char* Sql = "BEGIN IMMEDIATE";
    // Writers taking turns change the file while one waits: it waits again, for a while. A holder
    // that changes nothing for a whole busy time-out is stuck.
    unsigned version = committedVersion();
    int rc = SQLITE_OK;
    for (int turn = 0; turn < BusyTurnsWhileWritten; ++turn) {
        sqlite3_stmt* s = statement(Sql);
        rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc == SQLITE_DONE) return;
        if ((rc & 0xFF) != SQLITE_BUSY) fail(Sql);
        if (waitsForLocks) ++busyTimeOutsCount;
        const unsigned now = committedVersion();
        if (now == version) break;
        version = now;
    }
    if ((rc & 0xFF) == SQLITE_BUSY) {
        writesGivenUp = true;
        // Counted above, turn by turn.
        waitsForLocks = false;
        reportOnce("another program holds the settings file " + path + " locked",
                   "The settings read so far are used, and nothing is written back until the program starts again");
    }
    fail(Sql);
}

unsigned KySettingsStore::committedVersion()
{
    sqlite3_stmt* s = statement("PRAGMA data_version");
    const int rc = sqlite3_step(s);
    const unsigned version = rc == SQLITE_ROW ? static_cast<unsigned>(sqlite3_column_int64(s, 0)) : 0;
    sqlite3_reset(s);
    return version;
}

void KySettingsStore::step(const char* sql)
{
    sqlite3_stmt* s = statement(sql);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    }
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) fail(sql);
}

unsigned KySettingsStore::dataVersion()
{
    unsigned version = 0;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &version);
    return version;
}

void KySettingsStore::syncKeyIds()
{
    // Reading the header's counter begins the snapshot of a reading transaction, so the version
    // below is the one the transaction reads.
    step("PRAGMA data_version");
    const unsigned version = dataVersion();
    if (!keyIdsValid || version != keyIdsVersion) {
        keyIds.clear();
        keyIdsVersion = version;
        keyIdsValid = true;
    }
    keyIdsSynced = true;
}

std::string KySettingsStore::quickCheck()
{
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &s, nullptr);
    std::string problem;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(s);
        const unsigned char* text = rc == SQLITE_ROW ? sqlite3_column_text(s, 0) : nullptr;
        if (text && std::strcmp(reinterpret_cast<const char*>(text), "ok") != 0)
            problem = reinterpret_cast<const char*>(text);
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE && rc != SQLITE_OK) problem = sqlite3_errmsg(db);
    const bool damaged = !problem.empty() && (rc == SQLITE_ROW || isDamage(rc));
    sqlite3_finalize(s);
    if (!problem.empty() && !damaged) throw KySettingsError("settings store (PRAGMA quick_check): " + problem);
    return problem;
}

sqlite3_stmt* KySettingsStore::statement(const char* sql)
{
    auto found = statements.find(sql);
    if (found != statements.end()) {
        sqlite3_reset(found->second);
        sqlite3_clear_bindings(found->second);
        return found->second;
    }
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) fail(sql);
    statements.emplace(sql, s);
    return s;
}

void KySettingsStore::fail(const char* what)
{
    // Damage found later in a run is named once too; the callers go on as without the value.
    const int code = sqlite3_extended_errcode(db);
    if (isDamage(code)) reportOnce("the settings file " + path + " is damaged");
    if (isBusy(code)) {
        // Waited once: the rest of the run waits for the lock no more.
        if (waitsForLocks) ++busyTimeOutsCount;
        waitsForLocks = false;
        lockedOut = true;
        sqlite3_busy_timeout(db, 0);
        writesGivenUp = true;
        reportOnce("another program holds the settings file " + path + " locked",
                   "The settings read so far are used, and nothing is written back until the program starts again");
    }
    throw KySettingsError(std::string("settings store (") + what + "): " + sqlite3_errmsg(db));
}

std::string KySettingsStore::settingsFolder()
{
    std::string base;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/.config";
    }
    return base + "/Brightfold/Quillmark";
}

std::string KySettingsStore::defaultFile()
{
    return settingsFolder() + "/settings.sqlite";
}

namespace {

// The store a process left open at its end (forUser); reachable, so leak checkers do not count it.
std::shared_ptr<KySettingsStore>* leftAtExit = nullptr;

}  // namespace

std::shared_ptr<KySettingsStore> KySettingsStore::forUser()
{
    static std::mutex guard;
    static std::unordered_map<std::string, std::weak_ptr<KySettingsStore>> open;
    const std::string file = defaultFile();
    // A connection must not cross fork(): a child process gets its own.
    const std::string slot = file + '\n' + std::to_string(::getpid());
    // The store last handed out stays open while nothing else holds it (until the process ends): a
    // program reads settings in many short turns, and each opening of the database costs a journal
    // set-up and its removal. A child process never closes its copy of the parent's connection.
    //
    // At the end of the process a connection that never wrote is left open: closing it would only
    // free memory (its locks end with the process, and it has nothing to checkpoint), while one that
    // wrote closes, so that its checkpoint empties the journal.
    struct Kept {
        std::shared_ptr<KySettingsStore> store;
        pid_t by = 0;
        void leaveIfInherited()
        {
            if (store && by != ::getpid()) new std::shared_ptr<KySettingsStore>(std::move(store));
        }
        ~Kept()
        {
            leaveIfInherited();
            if (store && store.use_count() == 1 && !store->writing)
                leftAtExit = new std::shared_ptr<KySettingsStore>(std::move(store));
        }
    };
    static Kept kept;
    std::lock_guard<std::mutex> hold(guard);
    auto store = open[slot].lock();
    try {
        // Asked again at every use: a folder that others may change since is refused from then on.
        requireUsableFolder(!store);
        if (!store) {
            store = std::make_shared<KySettingsStore>(file);
            open[slot] = store;
        }
    } catch (const KySettingsError& e) {
        if (kept.store == store && kept.by == ::getpid()) kept.store.reset();
        reportOnce(e.what());
        throw;
    }
    kept.leaveIfInherited();
    kept.store = store;
    kept.by = ::getpid();
    return store;
}

bool KySettingsStore::cannotBeKept()
{
    return reported;
}

bool KySettingsStore::folderUsable()
{
    try {
        requireUsableFolder(true);
        return true;
    } catch (const KySettingsError& e) {
        reportOnce(e.what());
        return false;
    }
}

bool KySettingsStore::isKnownRoot(KyHKEY root)
{
    for (const RootName& r : Roots)
        if (r.root == root) return true;
    return false;
}

int64_t KySettingsStore::rootId(KyHKEY root)
{
    // Kept with the key ids while the file does not change (a root is never deleted).
    const std::u16string given = rootPath(root);
    if (auto known = keyIds.find(given); known != keyIds.end()) return known->second;
    for (const RootName& r : Roots) {
        if (r.root != root) continue;
        sqlite3_stmt* s = statement("SELECT id FROM keys WHERE parent=0 AND fold=lower(?1)");
        sqlite3_bind_text(s, 1, r.name, -1, SQLITE_STATIC);
        const int rc = sqlite3_step(s);
        const int64_t id = rc == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
        sqlite3_reset(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail("root");
        if (id != 0) keyIds.emplace(given, id);
        return id;
    }
    return 0;
}

int64_t KySettingsStore::findKey(KyHKEY root, std::u16string_view key, bool create)
{
    // Once per transaction: its snapshot (a batch's write lock) holds the file as it was then.
    if (!keyIdsSynced || !keyIdsValid) syncKeyIds();
    // Remembered by the path as given: the same key asked in another case is looked up once more.
    std::u16string given = rootPath(root);
    given += key;
    if (auto known = keyIds.find(given); known != keyIds.end()) return known->second;
    int64_t id = rootId(root);
    const std::vector<std::u16string_view> parts = splitKey(key);
    std::vector<std::string> folded;
    folded.reserve(parts.size());
    for (std::u16string_view part : parts) folded.push_back(fold(part));
    for (size_t i = 0; i < parts.size() && id != 0; ++i) {
        sqlite3_stmt* s = statement(FindChildKeySql);
        sqlite3_bind_int64(s, 1, id);
        bindText(s, 2, folded[i]);
        int rc = sqlite3_step(s);
        int64_t next = rc == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
        sqlite3_reset(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail("find key");
        if (next == 0 && create) {
            sqlite3_stmt* add = statement("INSERT INTO keys(parent, name, fold) VALUES(?1, ?2, ?3)");
            sqlite3_bind_int64(add, 1, id);
            bindText(add, 2, KyWide::toUtf8(parts[i]));
            bindText(add, 3, folded[i]);
            rc = sqlite3_step(add);
            sqlite3_reset(add);
            if (rc != SQLITE_DONE) fail("create key");
            next = sqlite3_last_insert_rowid(db);
        }
        id = next;
    }
    if (id != 0) keyIds.emplace(std::move(given), id);
    return id;
}

bool KySettingsStore::keyExists(KyHKEY root, std::u16string_view key)
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    Transaction tx(*this, Transaction::Read);
    const bool found = findKey(root, key, false) != 0;
    tx.commit();
    return found;
}

bool KySettingsStore::createKey(KyHKEY root, std::u16string_view key)
{
    if (!isKnownRoot(root) || isReadOnlyRoot(root)) return false;
    std::lock_guard<std::recursive_mutex> hold(lock);
    // Programs open their keys "creating when missing" at every start: a key that exists takes no
    // write lock.
    if (keyExists(root, key)) return true;
    Transaction tx(*this, Transaction::Write);
    const bool made = findKey(root, key, true) != 0;
    tx.commit();
    return made;
}

void KySettingsStore::deleteTree(int64_t id)
{
    // Children first, by an explicit stack: key trees may be deep.
    std::vector<int64_t> pending{id}, order;
    while (!pending.empty()) {
        const int64_t at = pending.back();
        pending.pop_back();
        order.push_back(at);
        sqlite3_stmt* s = statement("SELECT id FROM keys WHERE parent=?1");
        sqlite3_bind_int64(s, 1, at);
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) pending.push_back(sqlite3_column_int64(s, 0));
        sqlite3_reset(s);
        if (rc != SQLITE_DONE) fail("list subkeys");
    }
    for (int64_t at : order) {
        for (const char* sql : {"DELETE FROM vals WHERE key=?1", "DELETE FROM keys WHERE id=?1"}) {
            sqlite3_stmt* s = statement(sql);
            sqlite3_bind_int64(s, 1, at);
            const int rc = sqlite3_step(s);
            sqlite3_reset(s);
            if (rc != SQLITE_DONE) fail(sql);
        }
    }
}

bool KySettingsStore::deleteKey(KyHKEY root, std::u16string_view key)
{
    if (isReadOnlyRoot(root) || splitKey(key).empty()) return false;
    std::lock_guard<std::recursive_mutex> hold(lock);
    Transaction tx(*this, Transaction::Write);
    const int64_t id = findKey(root, key, false);
    if (id != 0) {
        deleteTree(id);
        keyIdsValid = false;
    }
    tx.commit();
    return id != 0;
}

bool KySettingsStore::namesUnder(KyHKEY root, std::u16string_view key, std::vector<std::u16string>& out,
                                 const char* sql, const char* what)
{
    out.clear();
    std::lock_guard<std::recursive_mutex> hold(lock);
    Transaction tx(*this, Transaction::Read);
    const int64_t id = findKey(root, key, false);
    if (id != 0) {
        sqlite3_stmt* s = statement(sql);
        sqlite3_bind_int64(s, 1, id);
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) out.push_back(columnName(s, 0));
        sqlite3_reset(s);
        if (rc != SQLITE_DONE) fail(what);
    }
    tx.commit();
    return id != 0;
}

bool KySettingsStore::subkeyNames(KyHKEY root, std::u16string_view key, std::vector<std::u16string>& out)
{
    return namesUnder(root, key, out, "SELECT name FROM keys WHERE parent=?1 ORDER BY fold", "subkey names");
}

bool KySettingsStore::valueNames(KyHKEY root, std::u16string_view key, std::vector<std::u16string>& out)
{
    return namesUnder(root, key, out, "SELECT name FROM vals WHERE key=?1 ORDER BY fold", "value names");
}

bool KySettingsStore::valueExists(KyHKEY root, std::u16string_view key, std::u16string_view name)
{
    return valueType(root, key, name) != KySettingsType::None;
}

KySettingsType KySettingsStore::valueType(KyHKEY root, std::u16string_view key, std::u16string_view name)
{
    KySettingsValue value;
    return readValue(root, key, name, value) ? value.type : KySettingsType::None;
}

bool KySettingsStore::readValue(KyHKEY root, std::u16string_view key, std::u16string_view name, KySettingsValue& out)
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    Transaction tx(*this, Transaction::Read);
    const int64_t id = findKey(root, key, false);
    bool found = false;
    if (id != 0) {
        sqlite3_stmt* s = statement("SELECT type, data FROM vals WHERE key=?1 AND fold=?2");
        sqlite3_bind_int64(s, 1, id);
        bindText(s, 2, fold(name));
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) {
            found = true;
            out = KySettingsValue();
            out.type = static_cast<KySettingsType>(sqlite3_column_int(s, 0));
            switch (out.type) {
            case KySettingsType::Integer:
                out.number = static_cast<int32_t>(sqlite3_column_int64(s, 1));
                break;
            case KySettingsType::Integer64:
                out.number = sqlite3_column_int64(s, 1);
                break;
            case KySettingsType::Text:
            case KySettingsType::ExpandText:
                out.text = columnUtf16(s, 1);
                break;
            case KySettingsType::TextList: {
                const std::u16string all = columnUtf16(s, 1);
                size_t start = 0;
                while (start < all.size()) {
                    size_t end = all.find(u'\0', start);
                    if (end == std::u16string::npos) end = all.size();
                    out.list.emplace_back(all, start, end - start);
                    start = end + 1;
                }
                break;
            }
            default: {
                const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(s, 1));
                out.bytes.assign(data, data + sqlite3_column_bytes(s, 1));
                break;
            }
            }
        }
        sqlite3_reset(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail("read value");
    }
    tx.commit();
    return found;
}

bool KySettingsStore::writeValue(KyHKEY root, std::u16string_view key, std::u16string_view name,
                                 const KySettingsValue& value)
{
    return insertValue(root, key, name, value, true);
}

bool KySettingsStore::createValue(KyHKEY root, std::u16string_view key, std::u16string_view name,
                                  const KySettingsValue& value)
{
    return insertValue(root, key, name, value, false);
}

bool KySettingsStore::insertValue(KyHKEY root, std::u16string_view key, std::u16string_view name,
                                  const KySettingsValue& value, bool replace)
{
    if (isReadOnlyRoot(root) || value.type == KySettingsType::None) return false;
    std::lock_guard<std::recursive_mutex> hold(lock);
    Transaction tx(*this, replace ? Transaction::WriteOne : Transaction::Write);
    // Only a value made when absent (a lock between processes) makes its key.
    const int64_t id = findKey(root, key, !replace);
    if (id == 0) return false;
    // A value written as it is stored already changes no page: closing the editor writes back every
    // setting, and most of them are the same as at its start.
    sqlite3_stmt* s = statement(replace ? "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
                                          " ON CONFLICT(key, fold) DO UPDATE SET type=excluded.type, data=excluded.data"
                                          " WHERE type IS NOT excluded.type OR data IS NOT excluded.data"
                                        : "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
                                          " ON CONFLICT(key, fold) DO NOTHING");
    sqlite3_bind_int64(s, 1, id);
    bindText(s, 2, KyWide::toUtf8(name));
    bindText(s, 3, fold(name));
    std::u16string joined;
    bindValue(s, value, joined);
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) fail(replace ? "write value" : "create value");
    const bool written = replace || sqlite3_changes(db) > 0;
    tx.commit();
    return written;
}

void KySettingsStore::bindValue(sqlite3_stmt* s, const KySettingsValue& value, std::u16string& joined)
{
    sqlite3_bind_int(s, 4, static_cast<int>(value.type));
    switch (value.type) {
    case KySettingsType::Integer:
        sqlite3_bind_int64(s, 5, static_cast<int32_t>(value.number));
        break;
    case KySettingsType::Integer64:
        sqlite3_bind_int64(s, 5, value.number);
        break;
    case KySettingsType::Text:
    case KySettingsType::ExpandText:
        bindBlob(s, 5, value.text.data(), value.text.size() * 2);
        break;
    case KySettingsType::TextList:
        for (const std::u16string& entry : value.list) {
            joined += entry;
            joined.push_back(u'\0');
        }
        bindBlob(s, 5, joined.data(), joined.size() * 2);
        break;
    default:
        bindBlob(s, 5, value.bytes.data(), value.bytes.size());
        break;
    }
}

bool KySettingsStore::deleteValue(KyHKEY root, std::u16string_view key, std::u16string_view name)
{
    if (isReadOnlyRoot(root)) return false;
    std::lock_guard<std::recursive_mutex> hold(lock);
    Transaction tx(*this, Transaction::WriteOne);
    const int64_t id = findKey(root, key, false);
    bool removed = false;
    if (id != 0) {
        sqlite3_stmt* s = statement("DELETE FROM vals WHERE key=?1 AND fold=?2");
        sqlite3_bind_int64(s, 1, id);
        bindText(s, 2, fold(name));
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc != SQLITE_DONE) fail("delete value");
        removed = sqlite3_changes(db) > 0;
    }
    tx.commit();
    return removed;
}

bool KySettingsStore::renameValue(KyHKEY root, std::u16string_view key, std::u16string_view oldName,
                                  std::u16string_view newName)
{
    if (isReadOnlyRoot(root)) return false;
    std::lock_guard<std::recursive_mutex> hold(lock);
    Transaction tx(*this, Transaction::WriteOne);
    const int64_t id = findKey(root, key, false);
    if (id == 0) return false;
    const std::string oldFold = fold(oldName), newFold = fold(newName);
    if (oldFold != newFold) {
        sqlite3_stmt* s = statement("SELECT 1 FROM vals WHERE key=?1 AND fold=?2");
        sqlite3_bind_int64(s, 1, id);
        bindText(s, 2, newFold);
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc == SQLITE_ROW) return false;   // would overwrite another value
        if (rc != SQLITE_DONE) fail("rename value");
    }
    sqlite3_stmt* s = statement("UPDATE vals SET name=?3, fold=?4 WHERE key=?1 AND fold=?2");
    sqlite3_bind_int64(s, 1, id);
    bindText(s, 2, oldFold);
    bindText(s, 3, KyWide::toUtf8(newName));
    bindText(s, 4, newFold);
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) fail("rename value");
    const bool renamed = sqlite3_changes(db) > 0;
    tx.commit();
    return renamed;
}

bool KySettingsStore::checkIntegrity()
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    sqlite3_stmt* s = statement("PRAGMA integrity_check");
    bool ok = sqlite3_step(s) == SQLITE_ROW;
    if (ok) {
        const unsigned char* text = sqlite3_column_text(s, 0);
        ok = text && std::strcmp(reinterpret_cast<const char*>(text), "ok") == 0;
    }
    sqlite3_reset(s);
    return ok;
}

int KySettingsStore::busyTimeOutsWaited()
{
    return busyTimeOutsCount.load();
}
