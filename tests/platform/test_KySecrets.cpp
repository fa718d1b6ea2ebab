/*
 * Checks how secrets become stored texts and are read back, in two forms: encrypted with a key
 * kept in a file, or held by the Secret Service with only an item reference stored. A stored text
 * is the mark tE8, base64 data and a closing y, and the first data byte tells the form. The
 * fixture gives each test an empty configuration folder and turns the service off, so protect uses
 * the key file unless a test turns the service on. Reading answers Revealed, Failed for a value in
 * our form that cannot be read, or NotOurs for other text.
 */
#include "KySecrets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "KySettingsStore.h"
#include "KyWide.h"

namespace {

using KySecrets::Reveal;

// The folder variable and the service switch hold for the whole process, so two of these tests
// must not run at once in one process. A new folder per test means that no key file exists at the
// start.
class SecretsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/qm-secrets-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        // Without this, a desktop with a running keyring would take the secrets and no key file
        // would be made.
        KySecrets::setSecretServiceAllowed(false);
    }
    void TearDown() override
    {
        KySecrets::setSecretServiceAllowed(true);
        std::filesystem::remove_all(folder);
    }

    static std::string fileBytes(const std::string& path)
    {
        // A file that cannot be opened reads as an empty string, not as an error.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Sets the mode with chmod after writing, because the umask would cut a mode given at creation
    // and an existing file would keep its old one. The temporary stream closes at the end of its
    // statement, so the bytes are written before the mode changes.
    static void writeFile(const std::string& path, const std::string& bytes, mode_t mode)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        ::chmod(path.c_str(), mode);
    }

    std::string folder;
};

TEST_F(SecretsTest, RoundTripInTheAesForm)
{
    // The text with a NUL inside needs its length, 3 + 1 + 6 = 10, or it would end at the NUL.
    const std::u16string texts[] = {
        u"",
        u"s3cret",
        u"p\u00e4ssw\u00f6rd \u20ac",
        u"\U0001F600 pair",
        std::u16string(u"lone \xD800 surrogate"),
        std::u16string(u"nul\0inside", 10),
        std::u16string(5000, u'x'),
    };
    for (const std::u16string& text : texts) {
        const std::u16string stored = KySecrets::protect(text);
        // Stops the test before substr and back look into a text too short for the mark and the
        // closing y.
        ASSERT_GE(stored.size(), 4u);
        EXPECT_EQ(stored.substr(0, 3), u"tE8");
        EXPECT_EQ(stored.back(), u'y');
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(KySecrets::frameBytes(stored, bytes));
        EXPECT_EQ(bytes[0], KySecrets::VersionAesGcm);
        // Each UTF-16 unit takes two bytes and GCM adds no padding: s3cret, with 6 units, gives 12
        // bytes of ciphertext between nonce and tag.
        EXPECT_EQ(bytes.size(), 1 + KySecrets::NonceBytes + 2 * text.size() + KySecrets::TagBytes);
        // Starting from a filled string shows that the result replaces the old content, also for
        // the empty secret.
        std::u16string clear = u"stale";
        EXPECT_EQ(KySecrets::reveal(stored, clear), Reveal::Revealed);
        EXPECT_EQ(clear, text) << text.size();
        // A fresh nonce every time: equal secrets do not give equal stored texts.
        EXPECT_NE(KySecrets::protect(text), stored);
    }
}

TEST_F(SecretsTest, KeyFileIsCreatedPrivateOnceAndKept)
{
    const std::string key = KySecrets::keyFile();
    EXPECT_EQ(key, KySettingsStore::settingsFolder() + "/secrets.key");
    // A umask of 077 would turn even a file created with 0666 into 0600 and hide a wrong mode.
    const mode_t old = ::umask(0);   // the mode must not depend on the umask
    const std::u16string first = KySecrets::protect(u"one");
    ::umask(old);

    struct stat st {};
    // lstat looks at the path itself; stat would follow a symbolic link and report its target as a
    // regular file.
    ASSERT_EQ(::lstat(key.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The mask 07777 takes in the setuid, setgid and sticky bits, which must be clear too.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_size, static_cast<off_t>(KySecrets::KeyBytes));
    const std::string keyBytes = fileBytes(key);

    // Later secrets use the same key; no temporary files are left beside it.
    const std::u16string second = KySecrets::protect(u"two");
    EXPECT_EQ(fileBytes(key), keyBytes);
    std::u16string clear;
    EXPECT_EQ(KySecrets::reveal(first, clear), Reveal::Revealed);
    EXPECT_EQ(clear, u"one");
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(KySettingsStore::settingsFolder()))
        ++entries;
    // The single entry is the key file; a temporary file left from creating it would make two.
    EXPECT_EQ(entries, 1u);
}

TEST_F(SecretsTest, PlantedLinkAtTheKeyPathIsRefused)
{
    const std::string key = KySecrets::keyFile();
    std::filesystem::create_directories(KySettingsStore::settingsFolder());
    const std::string existing = folder + "/elsewhere";
    // This target has the right length and mode, so the link itself is the only ground for
    // refusing it. The second target does not exist, and creating a key through the link would
    // bring it into being.
    writeFile(existing, std::string(KySecrets::KeyBytes, 'k'), 0600);
    const std::string dangling = folder + "/would-be-created";

    for (const std::string& target : {existing, dangling}) {
        // Removes the link of the round before and not its target; symlink fails when the path is
        // already taken.
        std::filesystem::remove(key);
        ASSERT_EQ(::symlink(target.c_str(), key.c_str()), 0);
        EXPECT_THROW(KySecrets::protect(u"secret"), KySecretsError) << target;
        EXPECT_FALSE(std::filesystem::exists(dangling));
        EXPECT_EQ(fileBytes(existing), std::string(KySecrets::KeyBytes, 'k'));
    }
    // A value written before the link was planted no longer reads, and nothing is made up.
    std::filesystem::remove(key);
    const std::u16string stored = KySecrets::protect(u"secret");
    std::filesystem::remove(key);
    ASSERT_EQ(::symlink(existing.c_str(), key.c_str()), 0);
    std::u16string clear;
    // Where protect throws for an unusable key file, reveal answers Failed and empties the text.
    EXPECT_EQ(KySecrets::reveal(stored, clear), Reveal::Failed);
    EXPECT_EQ(clear, u"");
}

TEST_F(SecretsTest, UnfitKeyFilesAreRefused)
{
    const std::string key = KySecrets::keyFile();
    // Each row breaks one condition: the right length with a mode open to others, or mode 0600
    // with a length one byte off.
    struct Case {
        const char* what;
        std::string bytes;
        mode_t mode;
    } cases[] = {
        {"readable by others", std::string(KySecrets::KeyBytes, 'a'), 0644},
        {"group-writable", std::string(KySecrets::KeyBytes, 'a'), 0620},
        {"too short", std::string(KySecrets::KeyBytes - 1, 'a'), 0600},
        {"too long", std::string(KySecrets::KeyBytes + 1, 'a'), 0600},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(key);
        writeFile(key, c.bytes, c.mode);
        EXPECT_THROW(KySecrets::protect(u"secret"), KySecretsError) << c.what;
    }
    std::filesystem::remove(key);
    // Opening a FIFO for reading normally waits for a writer, so a plain open would block the test
    // here. Mode 0600 leaves the file type as the reason for refusal.
    ASSERT_EQ(::mkfifo(key.c_str(), 0600), 0);   // must neither hang nor be used
    EXPECT_THROW(KySecrets::protect(u"secret"), KySecretsError);
    std::filesystem::remove(key);
    std::filesystem::create_directory(key);
    EXPECT_THROW(KySecrets::protect(u"secret"), KySecretsError);
}

TEST_F(SecretsTest, TamperedOrForeignValuesFailCleanly)
{
    const std::u16string stored = KySecrets::protect(u"correct horse");
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(KySecrets::frameBytes(stored, bytes));

    // Every byte after the version byte is covered: nonce, ciphertext and tag.
    for (size_t i = 1; i < bytes.size(); ++i) {
        std::vector<unsigned char> changed = bytes;
        // One flipped bit is enough to fail the tag check. The version byte is left out because an
        // unknown version makes the text NotOurs instead of Failed.
        changed[i] ^= 0x01;
        std::u16string clear = u"stale";
        EXPECT_EQ(KySecrets::reveal(KySecrets::frame(changed), clear), Reveal::Failed) << i;
        EXPECT_EQ(clear, u"") << i;
    }
    // Cut short, or with bytes added.
    for (size_t size : {size_t{1}, size_t{20}, bytes.size() - 1, bytes.size() - 2}) {
        // Size 1 keeps only the version byte. One byte less leaves half a UTF-16 unit, while two
        // bytes less keep the length even, so a check for whole units alone would not catch it.
        std::u16string clear;
        EXPECT_EQ(KySecrets::reveal(KySecrets::frame({bytes.begin(), bytes.begin() + size}), clear), Reveal::Failed)
            << size;
    }
    std::vector<unsigned char> longer = bytes;
    // Two bytes keep the length even, so the refusal cannot come from a broken UTF-16 unit.
    longer.insert(longer.end(), {0, 0});
    std::u16string clear;
    EXPECT_EQ(KySecrets::reveal(KySecrets::frame(longer), clear), Reveal::Failed);

    // Another user's key (or a lost one) reads nothing.
    const std::string key = KySecrets::keyFile();
    const std::string original = fileBytes(key);
    // The stored value stays the same while the key goes missing, is replaced by another of the
    // right length, and comes back. reveal must look at the file each time; a key remembered from
    // protect would make the first two reads succeed.
    std::filesystem::remove(key);
    EXPECT_EQ(KySecrets::reveal(stored, clear), Reveal::Failed);
    writeFile(key, std::string(KySecrets::KeyBytes, 'z'), 0600);
    EXPECT_EQ(KySecrets::reveal(stored, clear), Reveal::Failed);
    EXPECT_EQ(clear, u"");
    std::filesystem::remove(key);
    writeFile(key, original, 0600);
    EXPECT_EQ(KySecrets::reveal(stored, clear), Reveal::Revealed);
    EXPECT_EQ(clear, u"correct horse");

    // A reference to a Secret Service item is refused when none answers.
    std::vector<unsigned char> reference(1 + KySecrets::ItemIdBytes, 0x5A);
    reference[0] = KySecrets::VersionSecretService;
    EXPECT_EQ(KySecrets::reveal(KySecrets::frame(reference), clear), Reveal::Failed);
}

TEST_F(SecretsTest, TextsThatAreNotOursAreLeftToTheCaller)
{
    // Framed correctly and 40 bytes long, so the unknown version 0x7F is what makes it NotOurs.
    std::vector<unsigned char> otherVersion(40, 0x11);
    otherVersion[0] = 0x7F;
    // The near misses lack the closing y, have nothing between the marks, hold a single base64
    // character, have padding in the middle, or contain a letter outside ASCII.
    const std::u16string texts[] = {
        u"", u"plain password", u"tE8", u"tE8y", u"tE8xy", u"tE8YWJj", u"tE8YW=jy", u"tE8YWJ\u00e9y",
        KySecrets::frame(otherVersion),
    };
    for (const std::u16string& text : texts) {
        std::u16string clear = u"stale";
        EXPECT_EQ(KySecrets::reveal(text, clear), Reveal::NotOurs) << KyWide::toUtf8(text);
        EXPECT_EQ(clear, u"");
    }
    // No key file is made by reading.
    EXPECT_FALSE(std::filesystem::exists(KySecrets::keyFile()));
}

TEST_F(SecretsTest, FrameIsStandardBase64)
{
    // Three, two and one bytes cover the cases of no, one and two padding signs: abc is YWJj, set
    // between tE8 and y.
    EXPECT_EQ(KySecrets::frame({'a', 'b', 'c'}), u"tE8YWJjy");
    EXPECT_EQ(KySecrets::frame({'a', 'b'}), u"tE8YWI=y");
    EXPECT_EQ(KySecrets::frame({'a'}), u"tE8YQ==y");
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(KySecrets::frameBytes(u"tE8YQ==y", bytes));
    EXPECT_EQ(bytes, std::vector<unsigned char>{'a'});
    // All byte values together bring + and / into the base64 text, and 256 = 3 * 85 + 1 ends it
    // with two padding signs.
    std::vector<unsigned char> all(256);
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<unsigned char>(i);
    ASSERT_TRUE(KySecrets::frameBytes(KySecrets::frame(all), bytes));
    EXPECT_EQ(bytes, all);
}

TEST_F(SecretsTest, WithoutASessionBusTheKeyIsUsedSilently)
{
    KySecrets::setSecretServiceAllowed(true);
    const char* savedBus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // The value is copied because a later setenv or unsetenv may invalidate the pointer from
    // getenv. The pointer is afterwards only tested for null, so that a variable that was unset is
    // unset again and not left empty.
    const std::string bus = savedBus ? savedBus : "";
    const char* savedRuntime = std::getenv("XDG_RUNTIME_DIR");
    const std::string runtime = savedRuntime ? savedRuntime : "";
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);   // no bus socket there

    EXPECT_FALSE(KySecrets::secretServiceAnswers());
    // protect must fall back to the key file without an error when no bus can be reached.
    std::u16string stored = KySecrets::protect(u"no bus");
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(KySecrets::frameBytes(stored, bytes));
    EXPECT_EQ(bytes[0], KySecrets::VersionAesGcm);

    // A bus address that leads nowhere is no bus either (a test run against a real service keeps
    // its connection, so this case runs only without one).
    if (!std::getenv("QM_TEST_SECRET_SERVICE")) {
        const std::string nowhere = "unix:path=" + folder + "/no-such-bus";
        ::setenv("DBUS_SESSION_BUS_ADDRESS", nowhere.c_str(), 1);
        EXPECT_FALSE(KySecrets::secretServiceAnswers());
        stored = KySecrets::protect(u"dead bus");
        ASSERT_TRUE(KySecrets::frameBytes(stored, bytes));
        EXPECT_EQ(bytes[0], KySecrets::VersionAesGcm);
    }

    if (savedBus) ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
    else ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (savedRuntime) ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
}

// Writes into the session's keyring, so it runs only when asked for (QM_TEST_SECRET_SERVICE=1)
// on a session bus with a Secret Service.
TEST_F(SecretsTest, SecretServiceHoldsTheTextWhenOneAnswers)
{
    if (!std::getenv("QM_TEST_SECRET_SERVICE")) GTEST_SKIP() << "QM_TEST_SECRET_SERVICE is not set";
    KySecrets::setSecretServiceAllowed(true);
    // Must hold before protect is called, which would otherwise quietly use the key file and make
    // the checks below misleading.
    ASSERT_TRUE(KySecrets::secretServiceAnswers());

    const std::u16string text = u"keyring p\u00e4ss";
    const std::u16string stored = KySecrets::protect(text);
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(KySecrets::frameBytes(stored, bytes));
    EXPECT_EQ(bytes[0], KySecrets::VersionSecretService);
    // Only the item id is stored, so the size does not depend on the length of the secret.
    EXPECT_EQ(bytes.size(), 1 + KySecrets::ItemIdBytes);
    EXPECT_FALSE(std::filesystem::exists(KySecrets::keyFile()));
    std::u16string clear;
    EXPECT_EQ(KySecrets::reveal(stored, clear), Reveal::Revealed);
    EXPECT_EQ(clear, text);
    // Saving the same text again reuses its item.
    EXPECT_EQ(KySecrets::protect(text), stored);

    // A text the service cannot hold exactly stays in the AES form.
    const std::u16string lone(u"lone \xDC00");
    // A lone surrogate has no valid UTF-8 form. The form is chosen per text, so one settings file
    // can hold values of both kinds.
    ASSERT_TRUE(KySecrets::frameBytes(KySecrets::protect(lone), bytes));
    EXPECT_EQ(bytes[0], KySecrets::VersionAesGcm);

    // A reference to an item that is not there fails.
    std::vector<unsigned char> missing(1 + KySecrets::ItemIdBytes, 0xA5);
    missing[0] = KySecrets::VersionSecretService;
    EXPECT_EQ(KySecrets::reveal(KySecrets::frame(missing), clear), Reveal::Failed);
    EXPECT_EQ(clear, u"");

    // Forgetting the value deletes its item: the value no longer reveals.
    EXPECT_TRUE(KySecrets::forget(stored));
    EXPECT_EQ(KySecrets::reveal(stored, clear), Reveal::Failed);
}

// Only a reference to a Secret Service item has something to forget; without a service it cannot
// be forgotten, and says so.
TEST_F(SecretsTest, OnlyItemReferencesAreForgotten)
{
    std::vector<unsigned char> reference(1 + KySecrets::ItemIdBytes, 0x5A);
    reference[0] = KySecrets::VersionSecretService;
    const std::u16string item = KySecrets::frame(reference);
    // The id is written as two lower-case hex digits per byte, without the version byte: 0x5A
    // becomes 5a.
    EXPECT_EQ(KySecrets::itemId(item), "5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a");
    std::vector<std::string> asked;
    // Takes the place of the real deletion and records each id, so the test can tell which texts
    // lead to a request.
    KySecrets::setItemForgetter([&asked](const std::string& id) {
        asked.push_back(id);
        return true;
    });
    for (const std::u16string& other : {std::u16string(u"plain"), KySecrets::protectWithKey(u"aes"), std::u16string()}) {
        EXPECT_EQ(KySecrets::itemId(other), "");
        // Having nothing to forget counts as success, and the forgetter is not called for it.
        EXPECT_TRUE(KySecrets::forget(other));
    }
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(KySecrets::forget(item));
    EXPECT_EQ(asked, std::vector<std::string>{KySecrets::itemId(item)});
    // The lambda refers to the local vector, so it must be taken out before the test ends. From
    // here forget needs the service itself, which the fixture has turned off.
    KySecrets::setItemForgetter(nullptr);
    EXPECT_FALSE(KySecrets::forget(item)) << "no Secret Service answers";
}

}  // namespace
