/*
 * Puts the registry wrapper KyRegistryExW, the single-value functions of KyRegFunctions and the
 * protection of secrets to work on a real settings store in a temporary folder. The fixture names
 * a new configuration folder and only then asks for the store, so values of one test do not reach
 * the next. Calls go through the wrapper, and the outcome is then read from the same store
 * directly, or from the bytes of its files, because a wrapper read may also answer from the
 * default profile or leave the caller's own text. Secrets depend on a key file beside the
 * database, which some tests inspect, replace or block.
 */
#include "KyRegistryExW.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "KySecrets.h"
#include "KyWide.h"

namespace {

// The same product key seen from two roots: the first path is used under HKEY_CURRENT_USER, the
// second under HKEY_USERS. The parts after .DEFAULT must stay equal, or seeded values land in a
// key that a fallback read of Product does not look at.
const char16_t* const Product = u"Software\\Brightfold\\Quillmark v4";
const char16_t* const DefaultProduct = u".DEFAULT\\Software\\Brightfold\\Quillmark v4";

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qm-registry-XXXXXX";
        // mkdtemp writes the final name into pattern, so this has to be a local array and not a
        // pointer to a literal. If it fails, SetUp ends here and the framework skips the test
        // body, so no test runs on the settings of the real user.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        // Tests never write into a desktop keyring: secrets take the encrypted-file path.
        KySecrets::setSecretServiceAllowed(false);
        // Comes after setenv, so that the store is placed in the new folder and not in the user's
        // own configuration.
        store = KySettingsStore::forUser();
    }
    void TearDown() override
    {
        // The fixture gives up its store before the folder with the database is deleted.
        store.reset();
        // This switch is static and outlives the test, so it is set back for other tests in the
        // same process.
        KySecrets::setSecretServiceAllowed(true);
        std::filesystem::remove_all(folder);
    }

    // Values of the default user profile, written as set-up would write them.
    void seedDefault(const char16_t* name, const KySettingsValue& value)
    {
        // A second store object on the same file, used for seeding only. Writing to the default
        // profile is switched on for this object, and the fixture's own store keeps its normal
        // rules. An assertion that fails here ends only this helper, not the test that called it.
        KySettingsStore seed(store->file());
        seed.setDefaultsWritable(true);
        ASSERT_TRUE(seed.createKey(HKEY_USERS, DefaultProduct));
        ASSERT_TRUE(seed.writeValue(HKEY_USERS, DefaultProduct, name, value));
    }
    void seedDefaultText(const char16_t* name, const std::u16string& text)
    {
        KySettingsValue v;
        v.type = KySettingsType::Text;
        v.text = text;
        seedDefault(name, v);
    }
    // Reads the user's key in the store, past the wrapper, so neither the fallback nor a
    // write-back can colour the answer. out is assigned in both cases: after false it no longer
    // holds what an earlier call put there.
    bool userHas(const char16_t* name, KySettingsValue* out = nullptr)
    {
        KySettingsValue v;
        const bool found = store->readValue(HKEY_CURRENT_USER, Product, name, v);
        if (out) *out = v;
        return found;
    }

    std::string folder;
    std::shared_ptr<KySettingsStore> store;
};

TEST_F(RegistryTest, FallbackReadAndWriteBack)
{
    seedDefaultText(u"Full", u"from default");
    seedDefaultText(u"Empty", u"");

    struct Case {
        const char16_t* name;
        unsigned flags;
        const char16_t* expectRead;
        bool expectWritten;
    } cases[] = {
        {u"Full", 0, u"from default", false},
        {u"Full", KyRegistryExW::WriteBack, u"from default", true},
        {u"Full", KyRegistryExW::WriteBack | KyRegistryExW::WriteBackNonEmpty, u"from default", true},
        {u"Empty", KyRegistryExW::WriteBack, u"", true},
        {u"Empty", KyRegistryExW::WriteBack | KyRegistryExW::WriteBackNonEmpty, u"",
         false},  // only a non-empty text is written back
    };
    // Both seeded values stay in place for all rows; only the user's side is cleared. The user's
    // copy found at the end of a row can therefore come only from that row's read.
    for (const Case& c : cases) {
        store->deleteKey(HKEY_CURRENT_USER, u"Software");
        KyRegistryExW reg(KyRegistryExW::CheckUserDefault);
        ASSERT_TRUE(reg.OpenKey(Product, true));
        EXPECT_EQ(reg.flags, 0x3u);
        // This text differs from both seeded ones, so it shows whether the default profile
        // answered. The "Empty" rows expect it to be replaced by an empty text: a value that
        // exists counts as found even with nothing in it.
        StrStore value(u"caller default");
        EXPECT_TRUE(reg.ReadString(c.name, value, c.flags));
        EXPECT_EQ(std::u16string(value.c_str()), c.expectRead) << KyWide::toUtf8(c.name) << c.flags;
        KySettingsValue stored;
        EXPECT_EQ(userHas(c.name, &stored), c.expectWritten) << KyWide::toUtf8(c.name) << c.flags;
        if (c.expectWritten) {
            EXPECT_EQ(stored.text, c.expectRead);
        }
    }

    // Without the check, or after reset turned it off, the default profile is not consulted.
    store->deleteKey(HKEY_CURRENT_USER, u"Software");
    KyRegistryExW plain(0);
    ASSERT_TRUE(plain.OpenKey(Product, true));
    StrStore value(u"caller default");
    EXPECT_TRUE(plain.ReadString(u"Full", value, 0));
    EXPECT_EQ(std::u16string(value.c_str()), u"caller default");
    // The first argument of reset turns the check on. The key is opened again, without creating it
    // since it exists by now, and the same read that left "caller default" alone now yields the
    // seeded text. Turning the check off also drops the fallback object.
    plain.reset(true, false);
    ASSERT_TRUE(plain.OpenKey(Product, false));
    EXPECT_TRUE(plain.ReadString(u"Full", value, 0));
    EXPECT_EQ(std::u16string(value.c_str()), u"from default");
    plain.reset(false, false);
    EXPECT_EQ(plain.fallback, nullptr);
}

// A read of an absent value answers true and leaves the variable as it was, so the answer does not
// tell whether the value exists. Each read is done twice, first with no flags and then with
// WriteBack, to show that the flag alone causes the write: 42 is absent after the first read and
// stored as an Integer after the second.
TEST_F(RegistryTest, AbsentValueKeepsDefaultAndWritesOnlyWithWriteBack)
{
    KyRegistryExW reg(0);
    ASSERT_TRUE(reg.OpenKey(Product, true));
    StrStore value(u"default");
    EXPECT_TRUE(reg.ReadString(u"Name", value, 0));
    EXPECT_EQ(std::u16string(value.c_str()), u"default");
    EXPECT_FALSE(userHas(u"Name"));
    EXPECT_TRUE(reg.ReadString(u"Name", value, KyRegistryExW::WriteBack));
    KySettingsValue stored;
    ASSERT_TRUE(userHas(u"Name", &stored));
    EXPECT_EQ(stored.text, u"default");

    int number = 42;
    EXPECT_TRUE(reg.ReadInteger(u"Count", number, 0));
    EXPECT_EQ(number, 42);
    EXPECT_FALSE(userHas(u"Count"));
    EXPECT_TRUE(reg.ReadInteger(u"Count", number, KyRegistryExW::WriteBack));
    ASSERT_TRUE(userHas(u"Count", &stored));
    EXPECT_EQ(stored.type, KySettingsType::Integer);
    EXPECT_EQ(stored.number, 42);
}

// ReadBool takes no flags and still stores what it ends up with. "Flag" is found nowhere, so the
// caller's true is written as 1; "FromDefault" is found in the default profile, replaces the
// caller's false and is copied to the user's key.
TEST_F(RegistryTest, ReadBoolAlwaysWritesAbsentValue)
{
    seedDefault(u"FromDefault", [] {
        KySettingsValue v;
        v.type = KySettingsType::Integer;
        v.number = 1;
        return v;
    }());
    KyRegistryExW reg(KyRegistryExW::CheckUserDefault);
    ASSERT_TRUE(reg.OpenKey(Product, true));
    bool on = true;
    EXPECT_TRUE(reg.ReadBool(u"Flag", on));
    EXPECT_TRUE(on);
    KySettingsValue stored;
    ASSERT_TRUE(userHas(u"Flag", &stored));
    EXPECT_EQ(stored.number, 1);

    bool fromDefault = false;
    EXPECT_TRUE(reg.ReadBool(u"FromDefault", fromDefault));
    EXPECT_TRUE(fromDefault);
    ASSERT_TRUE(userHas(u"FromDefault", &stored));
    EXPECT_EQ(stored.number, 1);

    int asInt = 7;   // stores 0 or 1
    EXPECT_TRUE(reg.ReadBool(u"Flag", asInt));
    EXPECT_EQ(asInt, 1);
    // Text is accepted as well: "0" is read as the number 0. asInt holds 1 from the read before,
    // so the change to 0 proves that it was assigned.
    reg.WriteString(u"Text", u"0", 0);
    EXPECT_TRUE(reg.ReadBool(u"Text", asInt));
    EXPECT_EQ(asInt, 0);
}

TEST_F(RegistryTest, IntegerConversions)
{
    KyRegistryExW reg(0);
    ASSERT_TRUE(reg.OpenKey(Product, true));
    // 99 is set anew for each row and marks a text that was refused. "$10" and "0x1F" are
    // hexadecimal, giving 16 and 31, and a leading blank is skipped. "12abc" is refused as a whole
    // instead of giving 12, and 99999999999 is refused because it does not fit in 32 bits.
    struct Case {
        const char16_t* stored;
        int expect;
    } cases[] = {
        {u"12", 12}, {u" -3", -3}, {u"$10", 16}, {u"0x1F", 31}, {u"abc", 99}, {u"12abc", 99}, {u"", 99},
        {u"99999999999", 99},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(reg.WriteString(u"N", c.stored, 0));
        int number = 99;
        EXPECT_TRUE(reg.ReadInteger(u"N", number, KyRegistryExW::WriteBack));
        EXPECT_EQ(number, c.expect) << KyWide::toUtf8(c.stored);
    }
    // A value of another type that cannot be read as a number leaves the variable.
    ASSERT_TRUE(reg.WriteFloat(u"F", 1.5f));
    int number = 5;
    EXPECT_TRUE(reg.ReadInteger(u"F", number, 0));
    EXPECT_EQ(number, 5);

    // The stored number is -1 as a 32-bit int. Reading it into a 64-bit unsigned variable extends
    // the sign, so all 64 bits are set; the 32-bit variable gets the same pattern without
    // extension.
    ASSERT_TRUE(reg.WriteInteger(u"All", static_cast<int>(0xFFFFFFFFu)));
    unsigned long long wide = 0;
    EXPECT_TRUE(reg.ReadInteger(u"All", wide, 0));
    EXPECT_EQ(wide, 0xFFFFFFFFFFFFFFFFull);
    unsigned int narrow = 0;
    EXPECT_TRUE(reg.ReadInteger(u"All", narrow, 0));
    EXPECT_EQ(narrow, 0xFFFFFFFFu);
    // 0x100000005 is 2 to the power 32 plus 5. Because the default passes through 32 bits, the
    // variable comes back as 5 even though no value was found: for wide types an absent value can
    // change the variable.
    long long signedWide = 0x100000005LL;   // only the low 32 bits are the default
    EXPECT_TRUE(reg.ReadInteger(u"Absent", signedWide, 0));
    EXPECT_EQ(signedWide, 5);

    // The number is stored as text and parsed on reading. number still holds 5 from the read of
    // "F", so -8 can only come from the store.
    ASSERT_TRUE(reg.WriteIntegerAsString(u"AsText", -8));
    EXPECT_EQ(reg.GetDataType(u"AsText"), KySettingsType::Text);
    EXPECT_TRUE(reg.ReadInteger(u"AsText", number, 0));
    EXPECT_EQ(number, -8);

    // 1.25 and 1.5 are exact in binary, so the float can be compared for equality after the round
    // trip.
    float zoom = 0;
    ASSERT_TRUE(reg.WriteFloat(u"Zoom", 1.25f));
    EXPECT_TRUE(reg.ReadFloat(u"Zoom", zoom));
    EXPECT_EQ(zoom, 1.25f);
}

TEST_F(RegistryTest, ScrambledValues)
{
    KyRegistryExW reg(0);
    ASSERT_TRUE(reg.OpenKey(Product, true));
    ASSERT_TRUE(reg.WriteString(u"Password", u"s3cret-pass", KyRegistryExW::SecretValue));
    StrStore back;
    EXPECT_TRUE(reg.ReadString(u"Password", back, KyRegistryExW::SecretValue));
    EXPECT_EQ(std::u16string(back.c_str()), u"s3cret-pass");
    // Reading without SecretValue hands out the stored form as it is. That is how the test can
    // look at the protected text: it begins with "tE8" and does not contain the clear text.
    EXPECT_TRUE(reg.ReadString(u"Password", back, 0));
    EXPECT_EQ(KyWide::ncmp(back.c_str(), u"tE8", 3), 0);
    EXPECT_EQ(std::u16string(back.c_str()).find(u"s3cret"), std::u16string::npos);

    // The standard string form protects a secret too.
    ASSERT_TRUE(reg.WriteString(u"User", std::u16string(u"someone"), KyRegistryExW::SecretValue));
    EXPECT_TRUE(reg.ReadString(u"User", back, 0));
    EXPECT_EQ(KyWide::ncmp(back.c_str(), u"tE8", 3), 0);

    // A plain legacy value reads back unchanged.
    ASSERT_TRUE(reg.WriteString(u"Legacy", u"plain", 0));
    EXPECT_TRUE(reg.ReadString(u"Legacy", back, KyRegistryExW::SecretValue));
    EXPECT_EQ(std::u16string(back.c_str()), u"plain");

    // A default secret written back is stored protected.
    StrStore fallbackSecret(u"default-pass");
    EXPECT_TRUE(reg.ReadString(u"NewSecret", fallbackSecret, KyRegistryExW::WriteBack | KyRegistryExW::SecretValue));
    EXPECT_EQ(std::u16string(fallbackSecret.c_str()), u"default-pass");
    KySettingsValue stored;
    ASSERT_TRUE(userHas(u"NewSecret", &stored));
    EXPECT_EQ(stored.text.substr(0, 3), u"tE8");

    // The buffer form: with 0x8 the buffer's text is not the default.
    char16_t buffer[8] = u"leftov";
    EXPECT_TRUE(reg.ReadString(u"Absent", buffer, 8, KyRegistryExW::SecretValue));
    EXPECT_EQ(std::u16string(buffer), u"");
    // The clear text has 11 characters. A buffer of 8 takes the first 7 and the terminator, and
    // the call still answers true, so a caller is not told about the cut.
    EXPECT_TRUE(reg.ReadString(u"Password", buffer, 8, KyRegistryExW::SecretValue));
    EXPECT_EQ(std::u16string(buffer), u"s3cret-");   // cut to bufferChars - 1
}

TEST_F(RegistryTest, OpenAndExistence)
{
    KyRegistryExW reg(0);
    EXPECT_TRUE(reg.OpenKey(u"Software\\Missing", false));   // answers true; nothing opened
    EXPECT_FALSE(reg.ValueExists(u"anything"));
    EXPECT_FALSE(reg.WriteString(u"anything", u"x", 0));     // and nothing lands elsewhere
    EXPECT_FALSE(reg.KeyExists(u"Software\\Missing"));
    EXPECT_FALSE(reg.OpenKeyReadOnly(u"Software\\Missing"));

    // With the check on, a key that only the default profile has opens read-only.
    seedDefaultText(u"Only", u"there");
    KyRegistryExW withDefault(KyRegistryExW::CheckUserDefault);
    // OpenKeyReadOnly answers false above for a missing key, but true here, although the user has
    // no such key: with the check on, the key in the default profile is enough.
    EXPECT_TRUE(withDefault.OpenKeyReadOnly(Product));
    EXPECT_EQ(withDefault.flags, 0x3u);
    StrStore value;
    EXPECT_TRUE(withDefault.ReadString(u"Only", value, 0));
    EXPECT_EQ(std::u16string(value.c_str()), u"there");
    // The default profile is never written through the wrapper.
    withDefault.fallback->OpenKey(u"\\.DEFAULT\\Software", false);
    // The refusal covers both a value in an existing key and the creation of a new key.
    // seedDefault therefore goes through a store with setDefaultsWritable.
    EXPECT_FALSE(withDefault.fallback->WriteString(u"x", u"y", 0));
    EXPECT_FALSE(withDefault.fallback->OpenKey(u"\\.DEFAULT\\New", true));

    ASSERT_TRUE(reg.OpenKey(Product, true));
    ASSERT_TRUE(reg.WriteString(u"Old", u"v", 0));
    reg.RenameValue(u"Old", u"New");
    // Value names are matched without regard to case, while the list below returns the spelling
    // that was stored. The list holds "New" alone, so the rename leaves no "Old" behind.
    EXPECT_TRUE(reg.ValueExists(u"NEW"));
    std::vector<std::u16string> names;
    ASSERT_TRUE(reg.GetValueNames(names));
    EXPECT_EQ(names, std::vector<std::u16string>{u"New"});
    EXPECT_TRUE(reg.DeleteValue(u"New"));
    EXPECT_TRUE(reg.DeleteValue(u"New"));   // absent: still true
    EXPECT_TRUE(reg.DeleteKey(u"\\Software\\Nothing"));

    // The Quick functions are static and take the key path with each call, so no open wrapper is
    // involved. Creating answers true only for the caller that makes the value. "MARK" is refused
    // after "Mark" because case does not count, and the name is free again once it is deleted.
    EXPECT_FALSE(KyRegistryExW::QuickValueExistsReg(u"Mark", Product));
    EXPECT_TRUE(KyRegistryExW::QuickCreateValueReg(u"Mark", Product));
    EXPECT_FALSE(KyRegistryExW::QuickCreateValueReg(u"MARK", Product)) << "taken already: the lock is held";
    EXPECT_TRUE(KyRegistryExW::QuickValueExistsReg(u"mark", Product));
    EXPECT_TRUE(KyRegistryExW::QuickDeleteValueReg(u"Mark", Product));
    EXPECT_FALSE(KyRegistryExW::QuickValueExistsReg(u"Mark", Product));

    StrStore out(u"x");
    // PathAppend adds to what out already holds, so "x" becomes "x/a/b". With flags 0 that text is
    // replaced, leaving "/c".
    reg.getIniWritePath(out, StrStore(u"/a/b"), KyRegistryExW::PathAppend);
    EXPECT_EQ(std::u16string(out.c_str()), u"x/a/b");
    reg.getIniWritePath(out, StrStore(u"/c"), 0);
    EXPECT_EQ(std::u16string(out.c_str()), u"/c");
}

TEST_F(RegistryTest, DeleteKeyIfEmpty)
{
    KyRegistryExW reg(0);
    // The later paths start with a backslash because a key is already open by then; the checks
    // below find those keys from the root.
    ASSERT_TRUE(reg.OpenKey(u"Software\\T\\Empty", true));
    ASSERT_TRUE(reg.OpenKey(u"\\Software\\T\\Valued", true));
    ASSERT_TRUE(reg.WriteInteger(u"v", 1));
    ASSERT_TRUE(reg.OpenKey(u"\\Software\\T\\Parent\\Child", true));

    // All four deletes run before the first check, so a call that removed too much, such as a
    // parent with its children, would show up. A value or a subkey is enough to keep a key, and a
    // missing key is passed over.
    reg.DeleteKeyIfEmpty(u"Software\\T\\Empty");
    reg.DeleteKeyIfEmpty(u"Software\\T\\Valued");
    reg.DeleteKeyIfEmpty(u"Software\\T\\Parent");   // holds a subkey: not empty
    reg.DeleteKeyIfEmpty(u"Software\\T\\Missing");
    EXPECT_FALSE(reg.KeyExists(u"Software\\T\\Empty"));
    EXPECT_TRUE(reg.KeyExists(u"Software\\T\\Valued"));
    EXPECT_TRUE(reg.KeyExists(u"Software\\T\\Parent\\Child"));
}

TEST_F(RegistryTest, SingleValueFunctions)
{
    using namespace KyRegFunctions;
    EXPECT_TRUE(deleteRegistryKey(HKEY_CURRENT_USER, u"Software\\Nothing"));

    StrStore text(u"first");
    // Unlike the class, these functions answer false when the value is absent and nothing is
    // written. The third argument asks for the default to be stored, and the answer is then true.
    EXPECT_FALSE(getRegistryEntryString(u"S", text, false, HKEY_CURRENT_USER, Product));
    EXPECT_TRUE(getRegistryEntryString(u"S", text, true, HKEY_CURRENT_USER, Product));   // writes the default
    EXPECT_EQ(std::u16string(text.c_str()), u"first");
    StrStore again(u"other");
    EXPECT_TRUE(getRegistryEntryString(u"S", again, false, HKEY_CURRENT_USER, Product));
    EXPECT_EQ(std::u16string(again.c_str()), u"first");

    ASSERT_TRUE(KySaveRegistryEntryInt(u"Guard", 3, HKEY_CURRENT_USER, Product));
    int number = 0;
    EXPECT_TRUE(KyGetRegistryEntryInt(u"Guard", number, false, true, HKEY_CURRENT_USER, Product));
    EXPECT_EQ(number, 3);
    int missing = 9;
    // Asks for a write-back and for read-only access together. Read-only wins: the answer is
    // false, as for a plain miss, and 9 stays in the variable.
    EXPECT_FALSE(KyGetRegistryEntryInt(u"None", missing, true, true, HKEY_CURRENT_USER, Product));   // read-only
    EXPECT_EQ(missing, 9);

    bool flag = false;
    // No root or path is given, yet "Guard" is found, so the default arguments lead to the same
    // product key. The stored 3 counts as true: any test against 1 would be wrong here.
    EXPECT_TRUE(KyGetRegistryEntryTRUEFALSE(u"Guard", flag));
    EXPECT_TRUE(flag);
    EXPECT_FALSE(KyGetRegistryEntryTRUEFALSE(u"NeverWritten", flag));
    float f = 0;
    ASSERT_TRUE(KySaveRegistryEntry(u"Ratio", u"0.5", HKEY_CURRENT_USER, Product));
    EXPECT_TRUE(KyGetRegistryEntryFloat(u"Ratio", f));
    EXPECT_EQ(f, 0.5f);

    char16_t buffer[6] = u"abc";
    ASSERT_TRUE(KySaveRegistryEntry(u"Long", u"123456", HKEY_CURRENT_USER, Product));
    // This buffer form does not cut, unlike KyRegistryExW::ReadString. "123456" needs 7 units with
    // its terminator, so 6 are refused and "abc" stays. "12345" needs 6 and is refused with a
    // stated size of 5, then accepted with 6.
    EXPECT_FALSE(KyGetRegistryEntryString(u"Long", buffer, 6, false, true, HKEY_CURRENT_USER, Product));
    EXPECT_EQ(std::u16string(buffer), u"abc");
    ASSERT_TRUE(KySaveRegistryEntry(u"Short", u"12345", HKEY_CURRENT_USER, Product));
    EXPECT_FALSE(KyGetRegistryEntryString(u"Short", buffer, 5, false, true, HKEY_CURRENT_USER, Product));
    EXPECT_TRUE(KyGetRegistryEntryString(u"Short", buffer, 6, false, true, HKEY_CURRENT_USER, Product));
    EXPECT_EQ(std::u16string(buffer), u"12345");
    EXPECT_FALSE(KyCopyRegistryEntry(u"Short"));

    ASSERT_TRUE(KySaveRegistryEntry(nullptr, nullptr, HKEY_CLASSES_ROOT, u".qmv\\shell"));
    // Names the parent key in another case and expects the subkey below it to go too.
    EXPECT_TRUE(deleteRegistryKey(HKEY_CLASSES_ROOT, u".QMV"));
    EXPECT_FALSE(store->keyExists(HKEY_CLASSES_ROOT, u".qmv\\shell"));
}

// ---- protected secrets in the store ----

class SecretValuesTest : public RegistryTest {
protected:
    // Every file of the database (the write-ahead log included) as bytes.
    std::string databaseBytes()
    {
        std::string bytes;
        // Text just written may still be in the log and not yet in the main file, so all
        // companions are searched. One that does not exist gives a stream that failed to open,
        // which adds no bytes.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            std::ifstream in(store->file() + suffix, std::ios::binary);
            bytes.append(std::istreambuf_iterator<char>(in), {});
        }
        return bytes;
    }
    static std::string utf16le(const std::u16string& text)
    {
        // Puts the low byte first, the layout in which UTF-16 text would lie in the file: U+00F6
        // becomes F6 00.
        std::string out;
        for (char16_t c : text) {
            out.push_back(static_cast<char>(c & 0xFF));
            out.push_back(static_cast<char>(c >> 8));
        }
        return out;
    }
    std::u16string readRaw(KyRegistryExW& reg, const char16_t* name)
    {
        StrStore raw;
        EXPECT_TRUE(reg.ReadString(name, raw, 0));
        return std::u16string(raw.c_str(), raw.length);
    }
    std::u16string readSecret(KyRegistryExW& reg, const char16_t* name)
    {
        // Starting with "stale" shows whether the read really replaced the variable. A secret that
        // cannot be read has to come back empty, not as the caller's old text.
        StrStore clear(u"stale");
        EXPECT_TRUE(reg.ReadString(name, clear, KyRegistryExW::SecretValue));
        return std::u16string(clear.c_str(), clear.length);
    }
};

TEST_F(SecretValuesTest, ClearTextNeverReachesTheDatabaseFile)
{
    const std::u16string secret = u"Zq7-hunter2-Kennw\u00f6rt";
    KyRegistryExW reg(0);
    ASSERT_TRUE(reg.OpenKey(Product, true));
    // The secret enters by four routes: a pointer, a StrStore, a std::u16string and a default that
    // is written back. Protection missing from one overload would be seen in the searches below.
    ASSERT_TRUE(reg.WriteString(u"Password", secret.c_str(), KyRegistryExW::SecretValue));
    ASSERT_TRUE(reg.WriteString(u"AsStrStore", StrStore(secret.c_str()), KyRegistryExW::SecretValue));
    ASSERT_TRUE(reg.WriteString(u"AsString", secret, KyRegistryExW::SecretValue));
    StrStore fallbackDefault(secret.c_str());   // a default written back
    ASSERT_TRUE(reg.ReadString(u"WrittenBack", fallbackDefault, KyRegistryExW::WriteBack | KyRegistryExW::SecretValue));

    const std::string bytes = databaseBytes();
    // Without this check an empty result would let every search below pass without proving
    // anything.
    ASSERT_FALSE(bytes.empty());
    // The text is looked for in both UTF-16 and UTF-8, and also by its middle part alone, so that
    // a different encoding or a partly stored secret is noticed.
    EXPECT_EQ(bytes.find(utf16le(secret)), std::string::npos);
    EXPECT_EQ(bytes.find(KyWide::toUtf8(secret)), std::string::npos);
    EXPECT_EQ(bytes.find(utf16le(u"hunter2")), std::string::npos);
    EXPECT_EQ(bytes.find("hunter2"), std::string::npos);

    for (const char16_t* name : {u"Password", u"AsStrStore", u"AsString", u"WrittenBack"}) {
        EXPECT_EQ(readSecret(reg, name), secret) << KyWide::toUtf8(name);
        const std::u16string raw = readRaw(reg, name);
        std::vector<unsigned char> framed;
        ASSERT_TRUE(KySecrets::frameBytes(raw, framed)) << KyWide::toUtf8(raw);
        EXPECT_EQ(framed[0], KySecrets::VersionAesGcm);
    }

    struct stat st {};
    // lstat does not follow links, so a symbolic link at this path fails the regular-file check.
    // The mask 07777 also takes in the set-id and sticky bits: the mode must be exactly 0600.
    ASSERT_EQ(::lstat(KySecrets::keyFile().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(std::filesystem::path(KySecrets::keyFile()).parent_path(),
              std::filesystem::path(store->file()).parent_path());
}

TEST_F(SecretValuesTest, LegacyValuesStillRead)
{
    KyRegistryExW reg(0);
    ASSERT_TRUE(reg.OpenKey(Product, true));
    StrStore scrambled;
    StrStore(u"old-pass \u00e9").scramble(scrambled);
    struct Case {
        const char16_t* name;
        std::u16string stored;
        std::u16string expect;
    } cases[] = {
        {u"Plain", u"plain-pass", u"plain-pass"},                    // stored before scrambling was used
        {u"Empty", u"", u""},
        {u"Scrambled", std::u16string(scrambled.c_str(), scrambled.length), u"old-pass \u00e9"},
        {u"LooksFramed", u"tE8not base64y", u"tE8not base64y"},     // the scrambler passes it through
    };
    for (const Case& c : cases) {
        // Written with flags 0, so the text lands as given, the way older values lie in the store.
        // Only the read asks for a secret and has to recognise which form it has met.
        ASSERT_TRUE(reg.WriteString(c.name, c.stored, 0));
        EXPECT_EQ(readSecret(reg, c.name), c.expect) << KyWide::toUtf8(c.name);
    }
}

TEST_F(SecretValuesTest, TamperedValueReadsAsNothing)
{
    KyRegistryExW reg(0);
    ASSERT_TRUE(reg.OpenKey(Product, true));
    ASSERT_TRUE(reg.WriteString(u"Password", u"do-not-leak", KyRegistryExW::SecretValue));
    const std::u16string stored = readRaw(reg, u"Password");

    std::u16string altered = stored;
    char16_t& middle = altered[altered.size() / 2];
    // Swaps in B where the middle character is already A, so the altered text is sure to differ.
    // The second case keeps the start but loses five characters and gets a "y" at the end.
    middle = middle == u'A' ? u'B' : u'A';
    const std::u16string cases[] = {altered, stored.substr(0, stored.size() - 5) + u"y"};
    for (const std::u16string& bad : cases) {
        ASSERT_TRUE(reg.WriteString(u"Bad", bad, 0));
        EXPECT_EQ(readSecret(reg, u"Bad"), u"") << KyWide::toUtf8(bad);
        char16_t buffer[32] = u"leftover";
        EXPECT_TRUE(reg.ReadString(u"Bad", buffer, 32, KyRegistryExW::SecretValue));
        EXPECT_EQ(std::u16string(buffer), u"");
    }

    // A key that is not the one the value was written with reads nothing either.
    std::filesystem::remove(KySecrets::keyFile());
    {
        // The new key has the right length and, after chmod, the right mode, so only its content
        // differs from the old one. The temporary stream closes the file at the end of this
        // statement, before the key is used.
        std::ofstream(KySecrets::keyFile(), std::ios::binary) << std::string(KySecrets::KeyBytes, 'x');
    }
    ::chmod(KySecrets::keyFile().c_str(), 0600);
    EXPECT_EQ(readSecret(reg, u"Password"), u"");
}

TEST_F(SecretValuesTest, PlantedKeyLinkFailsTheWrite)
{
    const std::string target = folder + "/planted-target";
    // symlink fails when the path is taken, so the link has to be placed before a secret write
    // makes the key. Its target does not exist: following the link while creating the key would
    // make that file, which is checked further down.
    ASSERT_EQ(::symlink(target.c_str(), KySecrets::keyFile().c_str()), 0);
    KyRegistryExW reg(0);
    ASSERT_TRUE(reg.OpenKey(Product, true));
    EXPECT_FALSE(reg.WriteString(u"Password", u"never-stored", KyRegistryExW::SecretValue));
    EXPECT_FALSE(reg.ValueExists(u"Password"));
    StrStore fallbackDefault(u"never-stored");
    // A read normally answers true even for an absent value. Here the default cannot be protected,
    // so the write-back fails and the read reports it, and no clear text is stored instead.
    EXPECT_FALSE(
        reg.ReadString(u"WrittenBack", fallbackDefault, KyRegistryExW::WriteBack | KyRegistryExW::SecretValue));
    EXPECT_FALSE(reg.ValueExists(u"WrittenBack"));
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(databaseBytes().find("never-stored"), std::string::npos);
}

}  // namespace
