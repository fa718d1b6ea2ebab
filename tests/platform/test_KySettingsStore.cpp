#include "KySettingsStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "KyWide.h"

namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qm-settings-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    static KySettingsValue text(const std::u16string& t)
    {
        KySettingsValue v;
        v.type = KySettingsType::Text;
        v.text = t;
        return v;
    }

    // Runs body in n processes started together: their exit codes, in order (body's answer; 2 when
    // it threw; -1 for a process that did not exit).
    static std::vector<int> racingProcesses(int n, const std::function<int()>& body)
    {
        std::vector<pid_t> children(static_cast<size_t>(n));
        for (pid_t& child : children) {
            child = ::fork();
            if (child == 0) {
                int code = 2;
                try {
                    code = body();
                } catch (...) {
                }
                ::_exit(code);
            }
        }
        std::vector<int> codes;
        for (pid_t child : children) {
            int status = 0;
            codes.push_back(child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        }
        return codes;
    }

    std::string folder;
};

TEST_F(SettingsStoreTest, FileLivesInTheSettingsFolderWithPrivateModes)
{
    auto store = KySettingsStore::forUser();
    EXPECT_EQ(store->file(), folder + "/Brightfold/Quillmark/settings.sqlite");
    struct stat st {};
    ASSERT_EQ(::stat(store->file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((folder + "/Brightfold/Quillmark").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(KySettingsStore::forUser().get(), store.get());   // one connection per file
}

TEST_F(SettingsStoreTest, KeysCompareWithoutCaseAndKeepTheirCase)
{
    auto store = KySettingsStore::forUser();
    EXPECT_FALSE(store->keyExists(HKEY_CURRENT_USER, u"Software\\Brightfold"));
    ASSERT_TRUE(store->createKey(HKEY_CURRENT_USER, u"Software\\Brightfold\\Quillmark v4"));
    EXPECT_TRUE(store->keyExists(HKEY_CURRENT_USER, u"SOFTWARE\\brightfold\\QUILLMARK V4"));
    EXPECT_TRUE(store->keyExists(HKEY_CURRENT_USER, u"\\Software\\\\Brightfold\\"));   // empty parts ignored
    EXPECT_FALSE(store->keyExists(HKEY_CLASSES_ROOT, u"Software"));   // roots are separate trees
    ASSERT_TRUE(store->createKey(HKEY_CURRENT_USER, u"software\\brightfold\\Other"));
    std::vector<std::u16string> names;
    ASSERT_TRUE(store->subkeyNames(HKEY_CURRENT_USER, u"Software\\BRIGHTFOLD", names));
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Other", u"Quillmark v4"}));
    EXPECT_FALSE(store->subkeyNames(HKEY_CURRENT_USER, u"Nowhere", names));
    // Non-ASCII names fold too.
    ASSERT_TRUE(store->createKey(HKEY_CURRENT_USER, u"\u00C4rger"));
    EXPECT_TRUE(store->keyExists(HKEY_CURRENT_USER, u"\u00E4RGER"));
}

TEST_F(SettingsStoreTest, TypedValuesRoundTrip)
{
    auto store = KySettingsStore::forUser();
    const std::u16string key = u"Software\\Brightfold\\Quillmark v4";
    ASSERT_TRUE(store->createKey(HKEY_CURRENT_USER, key));

    std::vector<KySettingsValue> cases(6);
    cases[0].type = KySettingsType::Integer;
    cases[0].number = -5;
    cases[1].type = KySettingsType::Integer64;
    cases[1].number = INT64_C(0x123456789ABC);
    cases[2] = text(std::u16string(u"a\0b\xD800z", 5));   // embedded NUL and lone surrogate survive
    cases[3].type = KySettingsType::ExpandText;
    cases[3].text = u"%HOME%\\x";
    cases[4].type = KySettingsType::Binary;
    cases[4].bytes = {0, 1, 2, 255};
    cases[5].type = KySettingsType::TextList;
    cases[5].list = {u"one", u"", u"three"};
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::u16string name = u"V" + KyWide::format(u"%d", static_cast<int>(i));
        ASSERT_TRUE(store->writeValue(HKEY_CURRENT_USER, key, name, cases[i])) << i;
        KySettingsValue back;
        ASSERT_TRUE(store->readValue(HKEY_CURRENT_USER, key, u"v" + name.substr(1), back)) << i;
        EXPECT_EQ(back.type, cases[i].type) << i;
        EXPECT_EQ(back.number, cases[i].number) << i;
        EXPECT_EQ(back.text, cases[i].text) << i;
        EXPECT_EQ(back.bytes, cases[i].bytes) << i;
        EXPECT_EQ(back.list, cases[i].list) << i;
        EXPECT_EQ(store->valueType(HKEY_CURRENT_USER, key, name), cases[i].type);
    }
    // Overwriting changes type and data, keeps one value.
    ASSERT_TRUE(store->writeValue(HKEY_CURRENT_USER, key, u"v0", text(u"now text")));
    std::vector<std::u16string> names;
    ASSERT_TRUE(store->valueNames(HKEY_CURRENT_USER, key, names));
    EXPECT_EQ(names.size(), cases.size());
    EXPECT_EQ(names[0], u"V0");   // the first spelling stays
    EXPECT_EQ(store->valueType(HKEY_CURRENT_USER, key, u"V0"), KySettingsType::Text);
    EXPECT_EQ(store->valueType(HKEY_CURRENT_USER, key, u"missing"), KySettingsType::None);
    // Writing into a missing key fails and creates nothing.
    EXPECT_FALSE(store->writeValue(HKEY_CURRENT_USER, u"No\\Such", u"x", text(u"y")));
    EXPECT_FALSE(store->keyExists(HKEY_CURRENT_USER, u"No"));
}

TEST_F(SettingsStoreTest, NamesAreDataNotSql)
{
    auto store = KySettingsStore::forUser();
    const std::u16string evil = u"x'); DROP TABLE vals; --";
    ASSERT_TRUE(store->createKey(HKEY_CURRENT_USER, evil));
    ASSERT_TRUE(store->writeValue(HKEY_CURRENT_USER, evil, evil, text(evil)));
    KySettingsValue back;
    ASSERT_TRUE(store->readValue(HKEY_CURRENT_USER, evil, evil, back));
    EXPECT_EQ(back.text, evil);
    EXPECT_TRUE(store->checkIntegrity());
}

TEST_F(SettingsStoreTest, DeleteAndRename)
{
    auto store = KySettingsStore::forUser();
    ASSERT_TRUE(store->createKey(HKEY_CURRENT_USER, u"A\\B\\C"));
    ASSERT_TRUE(store->writeValue(HKEY_CURRENT_USER, u"A\\B\\C", u"deep", text(u"1")));
    ASSERT_TRUE(store->writeValue(HKEY_CURRENT_USER, u"A", u"one", text(u"1")));
    ASSERT_TRUE(store->writeValue(HKEY_CURRENT_USER, u"A", u"two", text(u"2")));

    EXPECT_FALSE(store->renameValue(HKEY_CURRENT_USER, u"A", u"one", u"TWO"));   // would overwrite
    EXPECT_FALSE(store->renameValue(HKEY_CURRENT_USER, u"A", u"absent", u"three"));
    EXPECT_TRUE(store->renameValue(HKEY_CURRENT_USER, u"A", u"ONE", u"three"));
    EXPECT_TRUE(store->renameValue(HKEY_CURRENT_USER, u"A", u"three", u"Three"));   // case only
    std::vector<std::u16string> names;
    store->valueNames(HKEY_CURRENT_USER, u"A", names);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Three", u"two"}));

    EXPECT_TRUE(store->deleteValue(HKEY_CURRENT_USER, u"a", u"TWO"));
    EXPECT_FALSE(store->deleteValue(HKEY_CURRENT_USER, u"a", u"TWO"));
    EXPECT_FALSE(store->deleteKey(HKEY_CURRENT_USER, u""));   // the root stays
    EXPECT_TRUE(store->deleteKey(HKEY_CURRENT_USER, u"a\\b"));
    EXPECT_FALSE(store->keyExists(HKEY_CURRENT_USER, u"A\\B\\C"));
    EXPECT_TRUE(store->keyExists(HKEY_CURRENT_USER, u"A"));
    EXPECT_FALSE(store->deleteKey(HKEY_CURRENT_USER, u"A\\B"));
    // A re-created key does not inherit the deleted key's values.
    ASSERT_TRUE(store->createKey(HKEY_CURRENT_USER, u"A\\B\\C"));
    EXPECT_FALSE(store->valueExists(HKEY_CURRENT_USER, u"A\\B\\C", u"deep"));
}

TEST_F(SettingsStoreTest, DefaultUserTreeIsReadOnly)
{
    auto store = KySettingsStore::forUser();
    EXPECT_FALSE(store->createKey(HKEY_USERS, u".DEFAULT\\Software"));
    store->setDefaultsWritable(true);
    ASSERT_TRUE(store->createKey(HKEY_USERS, u".DEFAULT\\Software"));
    ASSERT_TRUE(store->writeValue(HKEY_USERS, u".DEFAULT\\Software", u"x", text(u"1")));
    store->setDefaultsWritable(false);
    EXPECT_FALSE(store->writeValue(HKEY_USERS, u".DEFAULT\\Software", u"x", text(u"2")));
    EXPECT_FALSE(store->deleteValue(HKEY_USERS, u".DEFAULT\\Software", u"x"));
    EXPECT_FALSE(store->deleteKey(HKEY_USERS, u".DEFAULT"));
    KySettingsValue back;
    ASSERT_TRUE(store->readValue(HKEY_USERS, u".default\\software", u"X", back));
    EXPECT_EQ(back.text, u"1");
}

// Each connection remembers where it found a key: keys that the other deletes and makes again
// (with other ids) are found again at the next read.
TEST_F(SettingsStoreTest, TwoConnectionsSeeEachOthersWrites)
{
    const std::string file = KySettingsStore::forUser()->file();
    KySettingsStore a(file), b(file);
    ASSERT_TRUE(a.createKey(HKEY_CURRENT_USER, u"K"));
    ASSERT_TRUE(b.writeValue(HKEY_CURRENT_USER, u"k", u"v", text(u"from b")));
    KySettingsValue back;
    ASSERT_TRUE(a.readValue(HKEY_CURRENT_USER, u"K", u"V", back));
    EXPECT_EQ(back.text, u"from b");

    const std::u16string key = u"Software\\App\\Options";
    ASSERT_TRUE(b.createKey(HKEY_CURRENT_USER, key));
    ASSERT_TRUE(b.writeValue(HKEY_CURRENT_USER, key, u"V", text(u"first")));
    ASSERT_TRUE(a.readValue(HKEY_CURRENT_USER, key, u"V", back));
    EXPECT_EQ(back.text, u"first");
    ASSERT_TRUE(b.deleteKey(HKEY_CURRENT_USER, u"Software\\App"));
    EXPECT_FALSE(a.readValue(HKEY_CURRENT_USER, key, u"V", back));
    EXPECT_FALSE(a.keyExists(HKEY_CURRENT_USER, u"software\\app\\options"));
    ASSERT_TRUE(b.createKey(HKEY_CURRENT_USER, u"Elsewhere\\Taking\\Ids"));
    ASSERT_TRUE(b.createKey(HKEY_CURRENT_USER, key));
    ASSERT_TRUE(b.writeValue(HKEY_CURRENT_USER, key, u"V", text(u"second")));
    ASSERT_TRUE(a.readValue(HKEY_CURRENT_USER, u"SOFTWARE\\App\\Options", u"V", back));
    EXPECT_EQ(back.text, u"second");
    // A connection's own deletion and writes, seen by itself and by the other.
    ASSERT_TRUE(a.deleteKey(HKEY_CURRENT_USER, key));
    EXPECT_FALSE(a.keyExists(HKEY_CURRENT_USER, key));
    ASSERT_TRUE(a.createKey(HKEY_CURRENT_USER, key));
    ASSERT_TRUE(a.writeValue(HKEY_CURRENT_USER, key, u"V", text(u"third")));
    ASSERT_TRUE(b.readValue(HKEY_CURRENT_USER, key, u"V", back));
    EXPECT_EQ(back.text, u"third");
}

// Opening a store made before takes no write lock: a program starting while another one holds a
// write transaction (the editor saving its settings) reads at once instead of waiting for it.
TEST_F(SettingsStoreTest, OpeningAnExistingStoreDoesNotWaitForAWriter)
{
    const std::string file = KySettingsStore::forUser()->file();
    {
        KySettingsStore first(file);
        ASSERT_TRUE(first.createKey(HKEY_CURRENT_USER, u"K"));
        ASSERT_TRUE(first.writeValue(HKEY_CURRENT_USER, u"K", u"V", text(u"before")));
    }
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto started = std::chrono::steady_clock::now();
    KySettingsStore reader(file);
    KySettingsValue back;
    EXPECT_TRUE(reader.readValue(HKEY_CURRENT_USER, u"K", u"V", back));
    EXPECT_EQ(back.text, u"before");
    // Programs open their keys "creating when missing": an existing key needs no write either.
    EXPECT_TRUE(reader.createKey(HKEY_CURRENT_USER, u"K"));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << "a hang guard";
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
}

// Another program holding the write lock (a hung editor) costs a run one busy time-out: the write
// that meets it fails and says so once, every later write fails at once, also after the lock is
// gone, and reads go on.
TEST_F(SettingsStoreTest, ALockHeldByAnotherProgramEndsTheWritesOfTheRunButNotItsReads)
{
    const std::string file = KySettingsStore::forUser()->file();
    {
        KySettingsStore first(file);
        ASSERT_TRUE(first.createKey(HKEY_CURRENT_USER, u"K"));
        ASSERT_TRUE(first.writeValue(HKEY_CURRENT_USER, u"K", u"V", text(u"before")));
    }
    const std::string said = folder + "/stderr.txt";
    const std::vector<int> codes = racingProcesses(1, [&] {
        // What the process says on standard error goes to a file.
        const int out = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || ::dup2(out, 2) < 0) return 10;
        sqlite3* writer = nullptr;
        if (sqlite3_open(file.c_str(), &writer) != SQLITE_OK
            || sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return 11;
        KySettingsStore store(file);
        const auto writeFails = [&](const std::u16string& name) {
            try {
                store.writeValue(HKEY_CURRENT_USER, u"K", name, text(u"new"));
                return false;
            } catch (const KySettingsError&) {
                return true;
            }
        };
        const auto started = std::chrono::steady_clock::now();
        if (!writeFails(u"first")) return 12;
        const auto firstFailed = std::chrono::steady_clock::now();
        if (firstFailed - started > std::chrono::seconds(10)) return 13;
        for (int i = 0; i < 20; ++i) {
            if (!writeFails(u"again")) return 14;
        }
        try {
            KySettingsStore::Batch batch(store);
            return 15;
        } catch (const KySettingsError&) {
        }
        // Less than one busy time-out (2 s) for all of them: none waited.
        if (std::chrono::steady_clock::now() - firstFailed > std::chrono::seconds(2)) return 16;
        KySettingsValue back;
        if (!store.readValue(HKEY_CURRENT_USER, u"K", u"V", back) || back.text != u"before") return 17;
        sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(writer);
        // Nothing is written back this run, also once the lock is gone.
        if (!writeFails(u"after")) return 18;
        return 0;
    });
    EXPECT_EQ(codes, std::vector<int>{0});
    std::ifstream in(said);
    const std::string message((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(message, "Quillmark: settings cannot be kept: another program holds the settings file " + file
                        + " locked. The settings read so far are used, and nothing is written back until the program "
                          "starts again.\n");
    KySettingsStore after(file);
    KySettingsValue back;
    EXPECT_FALSE(after.readValue(HKEY_CURRENT_USER, u"K", u"first", back));
    EXPECT_FALSE(after.readValue(HKEY_CURRENT_USER, u"K", u"after", back));
}

// A program that keeps the file locked even for readers (an exclusive lock in exclusive locking
// mode) costs one short wait: every later open or read of the run gives up at once.
TEST_F(SettingsStoreTest, AFileLockedForReadersCostsOneShortWaitPerRun)
{
    const std::string file = KySettingsStore::defaultFile();
    std::filesystem::create_directories(folder + "/Brightfold/Quillmark");
    {
        KySettingsStore first(file);
        ASSERT_TRUE(first.createKey(HKEY_CURRENT_USER, u"K"));
    }
    // The other program: holds the lock until its pipe closes.
    int held[2], release[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::close(release[1]);
        sqlite3* db = nullptr;
        char c = 1;
        if (sqlite3_open(file.c_str(), &db) != SQLITE_OK
            || sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK
            || sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
            c = 0;
        (void)!::write(held[1], &c, 1);
        (void)!::read(release[0], &c, 1);
        ::_exit(0);
    }
    ::close(held[1]);
    ::close(release[0]);
    char locked = 0;
    ASSERT_EQ(::read(held[0], &locked, 1), 1);
    ASSERT_EQ(locked, 1);
    const std::string said = folder + "/stderr.txt";
    const std::vector<int> codes = racingProcesses(1, [&] {
        const int out = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || ::dup2(out, 2) < 0) return 10;
        const auto started = std::chrono::steady_clock::now();
        int refused = 0;
        for (int i = 0; i < 5; ++i) {
            try {
                KySettingsStore store(file);
                KySettingsValue back;
                store.readValue(HKEY_CURRENT_USER, u"K", u"V", back);
            } catch (const KySettingsError&) {
                ++refused;
            }
        }
        if (refused != 5) return 12;
        // One busy time-out (2 s) in all, not one per try (five would take 10 s).
        if (std::chrono::steady_clock::now() - started > std::chrono::milliseconds(6000)) return 13;
        return 0;
    });
    ::close(release[1]);
    ::close(held[0]);
    int status = 0;
    ::waitpid(holder, &status, 0);
    EXPECT_EQ(codes, std::vector<int>{0});
    std::ifstream in(said);
    const std::string message((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(message, "Quillmark: settings cannot be kept: another program holds the settings file " + file
                           + " locked. The settings read so far are used, and nothing is written back until the "
                             "program starts again.\n");
}

// Damage inside the file (not in its header or size) is found before anything is written to it.
TEST_F(SettingsStoreTest, DamageInsideTheFileIsFoundBeforeTheFirstWrite)
{
    const std::string file = KySettingsStore::defaultFile();
    std::filesystem::create_directories(folder + "/Brightfold/Quillmark");
    {
        // The only connection: it writes everything into the file when it closes.
        KySettingsStore store(file);
        ASSERT_TRUE(store.createKey(HKEY_CURRENT_USER, u"K"));
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE(store.writeValue(HKEY_CURRENT_USER, u"K", KyWide::format(u"v%d", i),
                                         text(std::u16string(3000, u'x'))));
    }
    // The last page holds the end of a long value's text: garbage there breaks the page chain.
    const auto size = std::filesystem::file_size(file);
    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(size - 4096));
        const std::string junk(4096, '\xA5');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    std::ifstream before(file, std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
    try {
        KySettingsStore store(file);
        store.writeValue(HKEY_CURRENT_USER, u"K", u"new", text(u"x"));
        ADD_FAILURE() << "a damaged store was written";
    } catch (const KySettingsError& e) {
        EXPECT_NE(std::string(e.what()).find("is damaged"), std::string::npos) << e.what();
    }
    std::ifstream after(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), original);
}

// Two processes create the same keys and write their own values at the same time: nothing is lost.
TEST_F(SettingsStoreTest, TwoProcessesWritingAtOnceLoseNothing)
{
    const std::string file = KySettingsStore::defaultFile();
    const pid_t parentPid = ::getpid();
    // The parent's shared connection is open across the fork; the child must get its own.
    const auto parentStore = KySettingsStore::forUser();
    constexpr int Count = 1000;
    auto writer = [&](const char16_t* who) {
        const auto shared = KySettingsStore::forUser();
        if (shared == parentStore && ::getpid() != parentPid) return false;
        KySettingsStore& store = *shared;
        for (int i = 0; i < Count; ++i) {
            const std::u16string key = KyWide::format(u"Software\\Shared\\K%d", i % 10);
            if (!store.createKey(HKEY_CURRENT_USER, key)) return false;
            KySettingsValue v;
            v.type = KySettingsType::Integer;
            v.number = i;
            if (!store.writeValue(HKEY_CURRENT_USER, key, KyWide::format(u"%s%d", who, i), v)) return false;
        }
        return true;
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        bool ok = false;
        try {
            ok = writer(u"child");
        } catch (...) {
        }
        ::_exit(ok ? 0 : 1);
    }
    bool parentOk = false;
    try {
        parentOk = writer(u"parent");
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(parentOk);

    KySettingsStore store(file);
    std::vector<std::u16string> keys;
    ASSERT_TRUE(store.subkeyNames(HKEY_CURRENT_USER, u"Software\\Shared", keys));
    EXPECT_EQ(keys.size(), 10u);
    for (const char16_t* who : {u"child", u"parent"}) {
        for (int i = 0; i < Count; ++i) {
            KySettingsValue v;
            ASSERT_TRUE(store.readValue(HKEY_CURRENT_USER, KyWide::format(u"Software\\Shared\\K%d", i % 10),
                                        KyWide::format(u"%s%d", who, i), v))
                << KyWide::toUtf8(who) << i;
            EXPECT_EQ(v.number, i);
        }
    }
    EXPECT_TRUE(store.checkIntegrity());
}

// A writer killed at an arbitrary moment leaves a readable store holding a whole value.
TEST_F(SettingsStoreTest, KilledWriterLeavesOldOrNewValue)
{
    const std::string file = KySettingsStore::defaultFile();
    {
        auto store = KySettingsStore::forUser();
        ASSERT_TRUE(store->createKey(HKEY_CURRENT_USER, u"K"));
        ASSERT_TRUE(store->writeValue(HKEY_CURRENT_USER, u"K", u"v", text(std::u16string(4000, u'0'))));
    }
    for (int round = 0; round < 3; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                KySettingsStore store(file);
                for (int i = 1;; ++i) {
                    // Every value is one digit repeated: a torn write would mix digits.
                    store.writeValue(HKEY_CURRENT_USER, u"K", u"v",
                                     text(std::u16string(4000, static_cast<char16_t>(u'0' + i % 10))));
                }
            } catch (...) {
            }
            ::_exit(1);
        }
        ::usleep(30000 + 20000 * round);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        KySettingsStore store(file);
        EXPECT_TRUE(store.checkIntegrity());
        KySettingsValue v;
        ASSERT_TRUE(store.readValue(HKEY_CURRENT_USER, u"K", u"v", v));
        ASSERT_EQ(v.text.size(), 4000u);
        EXPECT_EQ(v.text.find_first_not_of(v.text[0]), std::u16string::npos);
    }
}

TEST_F(SettingsStoreTest, UnopenableFileIsAClearError)
{
    EXPECT_THROW(KySettingsStore(folder + "/missing-folder/x.sqlite"), KySettingsError);
    const std::string junk = folder + "/junk.sqlite";
    std::ofstream(junk) << "this is not a database, just some text that is long enough to fill a header....";
    EXPECT_THROW(KySettingsStore{junk}, KySettingsError);
    // The file was not replaced.
    std::ifstream in(junk);
    std::string first;
    in >> first;
    EXPECT_EQ(first, "this");
}

// A damaged store is named and left as it is; the programs then go on with their defaults.
TEST_F(SettingsStoreTest, DamagedFileIsNamedAndLeftAsItIs)
{
    const std::string file = KySettingsStore::defaultFile();
    const auto damage = [&](const std::string& how) {
        std::filesystem::remove_all(folder + "/Brightfold");
        std::filesystem::create_directories(folder + "/Brightfold/Quillmark");
        std::filesystem::permissions(folder + "/Brightfold/Quillmark", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        if (how == "text") {
            std::ofstream(file) << "this is not a database, just some text that is long enough to fill a header....";
            return;
        }
        {
            KySettingsStore store(file);
            ASSERT_TRUE(store.createKey(HKEY_CURRENT_USER, u"K"));
            for (int i = 0; i < 100; ++i)
                ASSERT_TRUE(store.writeValue(HKEY_CURRENT_USER, u"K", KyWide::format(u"v%d", i),
                                             text(std::u16string(2000, u'x'))));
        }
        ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(std::filesystem::file_size(file) / 2)), 0);
    };
    for (const std::string how : {"text", "cut short"}) {
        damage(how);
        const auto size = std::filesystem::file_size(file);
        try {
            KySettingsStore::forUser();
            ADD_FAILURE() << how << ": a damaged store was used";
        } catch (const KySettingsError& e) {
            EXPECT_NE(std::string(e.what()).find("the settings file " + file + " is damaged"), std::string::npos)
                << e.what();
        }
        EXPECT_EQ(std::filesystem::file_size(file), size) << how;
    }
}

// Opening a store finds its tables and roots with one statement; a store that lacks one of them is
// completed, keeps what it has, and answers for the roots it had no row for.
TEST_F(SettingsStoreTest, AStoreLackingATableOrARootIsCompletedWhenOpened)
{
    const std::string file = folder + "/lacking.sqlite";
    for (const char* loss : {"DROP TABLE vals", "DELETE FROM keys WHERE fold='hkey_users'", "DROP TABLE keys"}) {
        SCOPED_TRACE(loss);
        std::filesystem::remove(file);
        {
            KySettingsStore store(file);
            ASSERT_TRUE(store.createKey(HKEY_CURRENT_USER, u"Software\\Kept"));
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, loss, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);

        KySettingsStore store(file);
        store.setDefaultsWritable(true);
        EXPECT_EQ(store.keyExists(HKEY_CURRENT_USER, u"Software\\Kept"), std::string(loss) != "DROP TABLE keys");
        ASSERT_TRUE(store.createKey(HKEY_USERS, u".DEFAULT"));
        ASSERT_TRUE(store.writeValue(HKEY_USERS, u".DEFAULT", u"v", text(u"w")));
        KySettingsValue back;
        ASSERT_TRUE(store.readValue(HKEY_USERS, u".DEFAULT", u"V", back));
        EXPECT_EQ(back.text, u"w");
        EXPECT_FALSE(store.keyExists(HKEY_LOCAL_MACHINE, u".DEFAULT")) << "the roots are separate trees";
    }
}

// The settings decide what a FastCGI request may run: a folder that others could change is not used.
TEST_F(SettingsStoreTest, FolderOthersCouldChangeIsRefused)
{
    const std::string settings = folder + "/Brightfold/Quillmark";
    KySettingsStore::forUser();
    EXPECT_TRUE(KySettingsStore::folderUsable());
    for (mode_t mode : {0770, 0707}) {
        ASSERT_EQ(::chmod(settings.c_str(), mode), 0);
        EXPECT_FALSE(KySettingsStore::folderUsable()) << std::oct << mode;
        try {
            KySettingsStore::forUser();
            ADD_FAILURE() << "mode " << std::oct << mode;
        } catch (const KySettingsError& e) {
            EXPECT_EQ(std::string(e.what()), "the settings folder " + settings + " can be written by other users");
        }
    }
    ASSERT_EQ(::chmod(settings.c_str(), 0700), 0);
    if (::geteuid() != 0) GTEST_SKIP() << "giving the folder to another user needs root";
    ASSERT_EQ(::chown(settings.c_str(), 65534, 65534), 0);
    try {
        KySettingsStore::forUser();
        ADD_FAILURE() << "a folder of another user was used";
    } catch (const KySettingsError& e) {
        EXPECT_EQ(std::string(e.what()), "the settings folder " + settings + " belongs to another user");
    }
}

// The registry object: open key, relative paths, typed reads and their errors.
TEST_F(SettingsStoreTest, RegistryObjectOpensReadsAndWrites)
{
    KySettingsRegistry reg;
    EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
    EXPECT_FALSE(reg.OpenKey(u"Software\\Brightfold", false));
    EXPECT_FALSE(reg.hasCurrentKey());
    EXPECT_THROW(reg.WriteString(u"x", u"y"), KySettingsError);   // no key open: nothing written anywhere

    ASSERT_TRUE(reg.OpenKey(u"Software\\Brightfold", true));
    ASSERT_TRUE(reg.OpenKey(u"Quillmark v4", true));   // relative to the open key
    EXPECT_EQ(reg.CurrentPath(), u"Software\\Brightfold\\Quillmark v4");
    reg.WriteString(u"Name", u"text");
    reg.WriteInteger(u"Int", -7);
    reg.WriteInt64(u"Big", INT64_C(-1) << 40);
    reg.WriteBool(u"Flag", true);
    reg.WriteFloat(u"Zoom", 1.25);
    reg.WriteMultiString(u"List", {u"a", u"b"});
    const uint8_t raw[] = {9, 8, 7};
    reg.WriteBinaryData(u"Raw", raw, sizeof raw);

    ASSERT_TRUE(reg.OpenKeyReadOnly(u"\\Software\\Brightfold\\Quillmark v4"));
    EXPECT_EQ(reg.ReadString(u"name"), u"text");
    EXPECT_EQ(reg.ReadString(u"absent"), u"");
    EXPECT_EQ(reg.ReadInteger(u"INT"), -7);
    EXPECT_EQ(reg.ReadInt64(u"Big"), INT64_C(-1) << 40);
    EXPECT_TRUE(reg.ReadBool(u"Flag"));
    EXPECT_EQ(reg.ReadFloat(u"Zoom"), 1.25);
    EXPECT_EQ(reg.ReadMultiString(u"List"), (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_EQ(reg.ReadBinaryData(u"Raw"), (std::vector<uint8_t>{9, 8, 7}));
    EXPECT_EQ(reg.GetDataType(u"Int"), KySettingsType::Integer);
    EXPECT_THROW(reg.ReadInteger(u"Name"), KySettingsError);   // wrong type
    EXPECT_THROW(reg.ReadInteger(u"absent"), KySettingsError);
    EXPECT_THROW(reg.ReadString(u"Int"), KySettingsError);
    EXPECT_THROW(reg.WriteString(u"Name", u"new"), KySettingsError);   // read-only open
    EXPECT_THROW(reg.DeleteValue(u"Name"), KySettingsError);

    ASSERT_TRUE(reg.OpenKey(u"\\Software\\Brightfold\\Quillmark v4", false));
    reg.RenameValue(u"Name", u"Renamed");
    EXPECT_TRUE(reg.ValueExists(u"renamed"));
    EXPECT_TRUE(reg.DeleteValue(u"Renamed"));
    EXPECT_FALSE(reg.ValueExists(u"Renamed"));
    std::vector<std::u16string> names;
    reg.GetValueNames(names);
    EXPECT_EQ(names.size(), 6u);

    EXPECT_TRUE(reg.DeleteKey(u"\\Software\\Brightfold"));
    EXPECT_FALSE(reg.hasCurrentKey());   // the open key went with it
    EXPECT_FALSE(reg.KeyExists(u"\\Software\\Brightfold"));
}

}  // namespace

namespace {

// Many processes race to create one value: exactly one of them gets it.
TEST_F(SettingsStoreTest, CreateValueSucceedsForExactlyOneOfRacingProcesses)
{
    const std::string file = KySettingsStore::forUser()->file();
    { KySettingsStore(file).createKey(HKEY_CURRENT_USER, u"Software\\Race"); }
    const std::vector<int> codes = racingProcesses(8, [&] {
        KySettingsStore own(file);
        return own.createValue(HKEY_CURRENT_USER, u"Software\\Race", u"Lock", text(u"empty")) ? 0 : 1;
    });
    int winners = 0;
    for (int code : codes) {
        ASSERT_NE(code, -1);
        ASSERT_NE(code, 2);
        winners += code == 0;
    }
    EXPECT_EQ(winners, 1);
    KySettingsStore store(file);
    EXPECT_FALSE(store.createValue(HKEY_CURRENT_USER, u"Software\\Race", u"LOCK", text(u"x")));
    EXPECT_TRUE(store.deleteValue(HKEY_CURRENT_USER, u"Software\\Race", u"Lock"));
    EXPECT_TRUE(store.createValue(HKEY_CURRENT_USER, u"Software\\New\\Key", u"Lock", text(u"empty")))
        << "the key is made when missing";
}

// Programs started together (two senders each starting an editor) open a store none of them has
// made yet: each gets a working store, none the defaults.
TEST_F(SettingsStoreTest, ProcessesOpeningANewStoreAtOnceAllGetIt)
{
    for (int round = 0; round < 20; ++round) {
        const std::string file = folder + "/new" + std::to_string(round) + ".sqlite";
        const std::vector<int> codes = racingProcesses(6, [&] {
            KySettingsStore own(file);
            return own.createKey(HKEY_CURRENT_USER, u"Software\\Racers") ? 0 : 1;
        });
        ASSERT_EQ(std::count(codes.begin(), codes.end(), 0), 6) << "round " << round;
    }
}

// A batch is one transaction: another connection sees none of its writes until it ends, then all;
// an operation that fails inside it leaves the others; an exception still commits what was done.
TEST_F(SettingsStoreTest, ABatchCommitsItsWritesTogether)
{
    const std::string file = KySettingsStore::forUser()->file();
    KySettingsStore writer(file), reader(file);
    KySettingsValue back;
    {
        KySettingsStore::Batch batch(writer);
        ASSERT_TRUE(writer.createKey(HKEY_CURRENT_USER, u"Batch\\Key"));
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE(writer.writeValue(HKEY_CURRENT_USER, u"Batch\\Key", u"V" + std::u16string(1, u'a' + i), text(u"x")));
        EXPECT_FALSE(writer.writeValue(HKEY_USERS, u".DEFAULT", u"V", text(u"refused"))) << "read-only root";
        {
            KySettingsStore::Batch inner(writer);
            ASSERT_TRUE(writer.writeValue(HKEY_CURRENT_USER, u"Batch\\Key", u"Inner", text(u"joined")));
        }
        ASSERT_TRUE(writer.readValue(HKEY_CURRENT_USER, u"Batch\\Key", u"Inner", back)) << "its own writes";
        EXPECT_FALSE(reader.readValue(HKEY_CURRENT_USER, u"Batch\\Key", u"Va", back)) << "not yet committed";
    }
    ASSERT_TRUE(reader.readValue(HKEY_CURRENT_USER, u"Batch\\Key", u"Vt", back));
    EXPECT_EQ(back.text, u"x");
    EXPECT_TRUE(reader.readValue(HKEY_CURRENT_USER, u"Batch\\Key", u"Inner", back));

    try {
        KySettingsStore::Batch batch(writer);
        ASSERT_TRUE(writer.writeValue(HKEY_CURRENT_USER, u"Batch\\Key", u"BeforeThrow", text(u"kept")));
        throw std::runtime_error("caller failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(reader.readValue(HKEY_CURRENT_USER, u"Batch\\Key", u"BeforeThrow", back));
    // The store works on its own afterwards.
    ASSERT_TRUE(writer.writeValue(HKEY_CURRENT_USER, u"Batch\\Key", u"After", text(u"alone")));
    EXPECT_TRUE(reader.readValue(HKEY_CURRENT_USER, u"Batch\\Key", u"After", back));
}

// Inside a batch the key ids are looked up once and kept: a key deleted and made again in the same
// batch is found under its new id, by this connection and, after the commit, by another.
TEST_F(SettingsStoreTest, ABatchFindsKeysDeletedAndMadeAgainInIt)
{
    const std::string file = KySettingsStore::forUser()->file();
    KySettingsStore writer(file), reader(file);
    KySettingsValue back;
    ASSERT_TRUE(writer.createKey(HKEY_CURRENT_USER, u"Gone\\Child"));
    ASSERT_TRUE(writer.writeValue(HKEY_CURRENT_USER, u"Gone\\Child", u"V", text(u"old")));
    {
        KySettingsStore::Batch batch(writer);
        ASSERT_TRUE(writer.readValue(HKEY_CURRENT_USER, u"Gone\\Child", u"V", back));
        EXPECT_EQ(back.text, u"old");
        ASSERT_TRUE(writer.deleteKey(HKEY_CURRENT_USER, u"Gone"));
        EXPECT_FALSE(writer.keyExists(HKEY_CURRENT_USER, u"Gone\\Child"));
        EXPECT_FALSE(writer.writeValue(HKEY_CURRENT_USER, u"Gone\\Child", u"V", text(u"nowhere"))) << "no key";
        ASSERT_TRUE(writer.createKey(HKEY_CURRENT_USER, u"Other"));
        ASSERT_TRUE(writer.createKey(HKEY_CURRENT_USER, u"Gone\\Child"));
        ASSERT_TRUE(writer.writeValue(HKEY_CURRENT_USER, u"Gone\\Child", u"V", text(u"new")));
        ASSERT_TRUE(writer.readValue(HKEY_CURRENT_USER, u"gone\\child", u"V", back));
        EXPECT_EQ(back.text, u"new");
        ASSERT_TRUE(writer.renameValue(HKEY_CURRENT_USER, u"Gone\\Child", u"V", u"W"));
        EXPECT_TRUE(writer.deleteValue(HKEY_CURRENT_USER, u"Gone\\Child", u"W"));
        ASSERT_TRUE(writer.writeValue(HKEY_CURRENT_USER, u"Gone\\Child", u"V", text(u"last")));
        ASSERT_TRUE(reader.readValue(HKEY_CURRENT_USER, u"Gone\\Child", u"V", back));
        EXPECT_EQ(back.text, u"old") << "not yet committed";
    }
    ASSERT_TRUE(reader.readValue(HKEY_CURRENT_USER, u"Gone\\Child", u"V", back));
    EXPECT_EQ(back.text, u"last");
    EXPECT_FALSE(reader.valueExists(HKEY_CURRENT_USER, u"Gone\\Child", u"W"));
    ASSERT_TRUE(writer.readValue(HKEY_CURRENT_USER, u"Gone\\Child", u"V", back));
    EXPECT_EQ(back.text, u"last");
}

// The reads of a snapshot see the file as it was at the first of them, while another connection
// goes on writing; the reads after it see the writes.
TEST_F(SettingsStoreTest, TheReadsOfASnapshotShareOneStateOfTheFile)
{
    const std::string file = KySettingsStore::forUser()->file();
    KySettingsStore reader(file), writer(file);
    ASSERT_TRUE(writer.createKey(HKEY_CURRENT_USER, u"Shared\\Key"));
    ASSERT_TRUE(writer.writeValue(HKEY_CURRENT_USER, u"Shared\\Key", u"V", text(u"before")));
    KySettingsValue back;
    {
        KySettingsStore::Snapshot together(reader);
        ASSERT_TRUE(reader.readValue(HKEY_CURRENT_USER, u"Shared\\Key", u"V", back));
        EXPECT_EQ(back.text, u"before");
        ASSERT_TRUE(writer.writeValue(HKEY_CURRENT_USER, u"Shared\\Key", u"V", text(u"after"))) << "not held up";
        ASSERT_TRUE(writer.createKey(HKEY_CURRENT_USER, u"Shared\\Made"));
        {
            KySettingsStore::Snapshot inner(reader);
            ASSERT_TRUE(reader.readValue(HKEY_CURRENT_USER, u"Shared\\Key", u"V", back));
            EXPECT_EQ(back.text, u"before") << "an inner snapshot joins the outer one";
        }
        ASSERT_TRUE(reader.readValue(HKEY_CURRENT_USER, u"Shared\\Key", u"V", back));
        EXPECT_EQ(back.text, u"before");
        EXPECT_FALSE(reader.keyExists(HKEY_CURRENT_USER, u"Shared\\Made"));
    }
    ASSERT_TRUE(reader.readValue(HKEY_CURRENT_USER, u"Shared\\Key", u"V", back));
    EXPECT_EQ(back.text, u"after");
    EXPECT_TRUE(reader.keyExists(HKEY_CURRENT_USER, u"Shared\\Made"));
}

// A write inside a snapshot ends it first, so it succeeds although another connection wrote since
// the snapshot began (a reading transaction could not become a writing one then); the reads after
// it see both writes. A batch inside a snapshot commits as it would alone.
TEST_F(SettingsStoreTest, AWriteInsideASnapshotIsNotRefusedForAnOlderState)
{
    const std::string file = KySettingsStore::forUser()->file();
    KySettingsStore reader(file), writer(file);
    ASSERT_TRUE(writer.createKey(HKEY_CURRENT_USER, u"Mixed"));
    ASSERT_TRUE(writer.writeValue(HKEY_CURRENT_USER, u"Mixed", u"Other", text(u"old")));
    KySettingsValue back;
    {
        KySettingsStore::Snapshot together(reader);
        ASSERT_TRUE(reader.readValue(HKEY_CURRENT_USER, u"Mixed", u"Other", back));
        ASSERT_TRUE(writer.writeValue(HKEY_CURRENT_USER, u"Mixed", u"Other", text(u"new")));
        ASSERT_TRUE(reader.createKey(HKEY_CURRENT_USER, u"Mixed\\Own"));
        ASSERT_TRUE(reader.writeValue(HKEY_CURRENT_USER, u"Mixed\\Own", u"V", text(u"mine")));
        ASSERT_TRUE(reader.readValue(HKEY_CURRENT_USER, u"Mixed", u"Other", back));
        EXPECT_EQ(back.text, u"new");
        {
            KySettingsStore::Batch batch(reader);
            ASSERT_TRUE(reader.writeValue(HKEY_CURRENT_USER, u"Mixed\\Own", u"W", text(u"batched")));
        }
        ASSERT_TRUE(writer.readValue(HKEY_CURRENT_USER, u"Mixed\\Own", u"W", back)) << "the batch committed";
        ASSERT_TRUE(writer.writeValue(HKEY_CURRENT_USER, u"Mixed", u"Other", text(u"newer")));
        ASSERT_TRUE(reader.readValue(HKEY_CURRENT_USER, u"Mixed", u"Other", back));
        EXPECT_EQ(back.text, u"newer") << "a read after the batch begins a new snapshot";
    }
    ASSERT_TRUE(writer.readValue(HKEY_CURRENT_USER, u"Mixed\\Own", u"V", back));
    EXPECT_EQ(back.text, u"mine");
}

// Writing a value as it is stored succeeds without changing the file (the editor writes back every
// setting when it closes); a change of data or of type is written.
TEST_F(SettingsStoreTest, WritingAStoredValueAgainLeavesTheFileAsItIs)
{
    const std::string file = KySettingsStore::forUser()->file();
    KySettingsStore writer(file);
    sqlite3* watcher = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &watcher), SQLITE_OK);
    const auto version = [watcher] {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(watcher, "PRAGMA data_version", -1, &s, nullptr);
        sqlite3_step(s);
        const int v = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        return v;
    };
    KySettingsValue number;
    number.type = KySettingsType::Integer;
    number.number = 5;
    KySettingsValue empty;
    empty.type = KySettingsType::Binary;
    // Named after their types: V1, V4, V3.
    const auto nameOf = [](const KySettingsValue& value) {
        return u"V" + std::u16string(1, static_cast<char16_t>(u'0' + static_cast<int>(value.type)));
    };
    ASSERT_TRUE(writer.createKey(HKEY_CURRENT_USER, u"Same"));
    for (const KySettingsValue& value : {text(u"x"), number, empty})
        ASSERT_TRUE(writer.writeValue(HKEY_CURRENT_USER, u"Same", nameOf(value), value));
    const int before = version();
    {
        KySettingsStore::Batch batch(writer);
        for (const KySettingsValue& value : {text(u"x"), number, empty})
            EXPECT_TRUE(writer.writeValue(HKEY_CURRENT_USER, u"SAME", nameOf(value), value));
    }
    EXPECT_TRUE(writer.writeValue(HKEY_CURRENT_USER, u"Same", u"V1", text(u"x")));
    EXPECT_EQ(version(), before) << "nothing changed";

    KySettingsValue otherType = text(u"x");
    otherType.type = KySettingsType::ExpandText;
    for (const KySettingsValue& value : {text(u"y"), otherType}) {
        const int was = version();
        EXPECT_TRUE(writer.writeValue(HKEY_CURRENT_USER, u"Same", u"V1", value));
        EXPECT_NE(version(), was);
        KySettingsValue back;
        ASSERT_TRUE(writer.readValue(HKEY_CURRENT_USER, u"Same", u"V1", back));
        EXPECT_EQ(back.type, value.type);
        EXPECT_EQ(back.text, value.text);
    }
    std::vector<std::u16string> names;
    ASSERT_TRUE(writer.valueNames(HKEY_CURRENT_USER, u"Same", names));
    EXPECT_EQ(names.size(), 3u) << "the names keep the case they were made with";
    sqlite3_close(watcher);
}

}  // namespace
