// The editor's settings in the store, with the real inserter list: what an empty store gives and
// creates, the repairs of out-of-range values, the first-run marker, the default user's values, a
// full write and read back, the quick update message's expiry, and the deletion of stored web
// credentials with their Secret Service items. The Batch Wizard's values: tests/batch.
#include "../editor/ProgramTestSupport.h"
#include "InserterClass.h"
#include "KySecrets.h"
#include "KySettingsStore.h"
#include "interfaceclass.h"
#include "prgconfigclass.h"
#include "toolsclass.h"

#include <functional>
#include <set>

using namespace coretest;

namespace {

// Globals in one source file are initialized from top to bottom, so Product has to stay above
// Editor, and Editor above the keys built from it.
const std::u16string Product = u"Software\\Brightfold\\Quillmark v4";
const std::u16string Editor = Product + u"\\Editor";
const std::u16string Interface = Editor + u"\\Interface";
const std::u16string Options = Editor + u"\\Options";
const std::u16string Wizard = Editor + u"\\BatchWizard";
const std::u16string Tools = Editor + u"\\Tools";
const std::u16string Filters = Editor + u"\\Shell\\FileFilters";
const std::u16string Usernames = Editor + u"\\OpenFromWebUsernames";
const std::u16string Passwords = Editor + u"\\OpenFromWebPasswords";

// 2026-12-14 is day number 740131.
constexpr int64_t Today = static_cast<int64_t>(2026 * 365.24 + 12 * 30.44 + 14 + 0.5);

using coretest::number;
using coretest::text;

struct Stored {
    std::u16string key, name;
    KySettingsValue value;
};

// Gives a test its own sandboxed program and store with the settings hooks replaced. The sandbox
// member is constructed before the constructor body and destroyed after the destructor body, so
// the hooks are set and cleared while it exists. A test that needs an empty store for each case
// builds a new Settings for each one.
class Settings {
public:
    Settings()
    {
        InserterClass::install();
        // The font name and the date are fixed so that the expectations do not depend on the
        // machine or the day. Today is computed from the same date, so the two must be changed
        // together.
        prgclass::setSettingsHooks({[] { return StrStore(u"Test Mono"); }, nullptr, [](SYSTEMTIME& today) {
                                        today.wYear = 2026;
                                        today.wMonth = 12;
                                        today.wDay = 14;
                                    }});
    }
    ~Settings()
    {
        // The hooks are static and would outlive this object. Without the reset a later test would
        // run with the fixed font and date, or with a lambda that refers to a local already gone,
        // such as the counter in the parser table test.
        prgclass::setSettingsHooks({});
        volatileclass::setInserterHooks({});
    }
    prgclass& make() { return sandbox.make(); }
    std::shared_ptr<KySettingsStore> store() { return KySettingsStore::forUser(); }
    // Seeds a value, for the current user unless told otherwise. With HKEY_USERS the key goes
    // under .DEFAULT, and the defaults are writable just for this write. A failed ASSERT returns
    // from put alone, so the calling test is marked as failed but carries on.
    void put(const Stored& s, KyHKEY root = HKEY_CURRENT_USER)
    {
        auto db = store();
        db->setDefaultsWritable(true);
        const std::u16string key = root == HKEY_USERS ? u".DEFAULT\\" + s.key : s.key;
        ASSERT_TRUE(db->createKey(root, key));
        ASSERT_TRUE(db->writeValue(root, key, s.name, s.value));
        db->setDefaultsWritable(false);
    }
    bool has(const std::u16string& key, const std::u16string& name) { return store()->valueExists(HKEY_CURRENT_USER, key, name); }
    // The result of readValue is dropped, so a missing value is not reported here. A test that
    // must tell an absent value from an empty or zero one asks has instead.
    KySettingsValue get(const std::u16string& key, const std::u16string& name)
    {
        KySettingsValue v;
        store()->readValue(HKEY_CURRENT_USER, key, name, v);
        return v;
    }
    std::string appData() const { return sandbox.sandbox.path("data") + "/Brightfold/Quillmark"; }

    ProgramSandbox sandbox;
};

}  // namespace

// Reading also writes: it fills the records with defaults and stores some of them. The test checks
// the records, then the values that reading must create, then those that must stay absent.
TEST(EditorSettings, AnEmptyStoreGivesEveryDefaultAndCreatesTheCreatedValues)
{
    Settings s;
    prgclass& program = s.make();
    ASSERT_TRUE(program.readRegistryInfo());

    const interfaceclass& ui = *program.interfaceRecord;
    EXPECT_EQ(ui.maxDocsWithMultilineTabs, 100u);
    EXPECT_EQ(ui.flags40, 0x0DC2058Fu);
    EXPECT_EQ(ui.flags3, 0x35FEEBF1u);
    EXPECT_EQ(ui.structureSplitPosition, 40);
    EXPECT_EQ(ui.quickUpdateCheckDays, 7);
    EXPECT_EQ(u8(ui.defaultValidationMode), "Errors only");
    EXPECT_EQ(u8(ui.lastOpenFileFolder), s.sandbox.sandbox.path("home")) << "the documents folder";
    EXPECT_EQ(u8(ui.lastSaveFileFolder), s.sandbox.sandbox.path("home"));
    const prgconfigclass& config = *program.configRecord;
    EXPECT_EQ(u8(config.editorFont.name), "Test Mono");
    EXPECT_EQ(config.editorFontSize, 11);
    EXPECT_EQ(config.flags40, 0x3FF003FDu);
    EXPECT_EQ(u8(config.scratchPad1File), s.appData() + "/scratchpad1.txt");
    EXPECT_EQ(program.toolSettings->flags40, 0x3FFF0001u);
    // The Batch Wizard's options and their values are its own (tests/batch): a program without it
    // holds none and leaves its key alone.
    EXPECT_EQ(program.batchOptions, nullptr);
    EXPECT_FALSE(s.has(Wizard, u"Flags40"));

    const std::vector<std::pair<std::u16string, std::u16string>> created = {
        {Product, u"InstallDirV220-x64"}, {Product, u"AppStyle"}, {Editor, u"ProgramRuns"},
        {Interface, u"MaxDocsWithMultilineTabs"}, {Interface, u"MainFormPosition"}, {Interface, u"Flags6"},
        {Interface, u"TipFormPosition"}, {Interface, u"QuickUpdateCheckDays-x64"},
        {Interface, u"QuickUpdateCheckLastMessageDays_orvaneV220-x64"}, {Interface, u"EditorFontStyle"},
        {Interface, u"EditorMaxLineLengthToParse"}, {Interface, u"EditorPreciseScrollbarsMaxSize"},
        {Options, u"Flags40"}, {Options, u"NoExtensionFileTypeID"}, {Options, u"ClipboardWatchTags"},
        {Tools, u"DefaultDragAndDropTool"}, {Filters, u"ShellListFileFilter2"}};
    for (const auto& [key, name] : created) EXPECT_TRUE(s.has(key, name)) << u8(name);
    // These stay out of the store even where the record holds a usable default. EditorFontSize,
    // for example, reads as 11 although no such value exists afterwards.
    const std::vector<std::pair<std::u16string, std::u16string>> notCreated = {
        {Interface, u"SelectedFolder"}, {Interface, u"SelectedFolder2"}, {Interface, u"LastOpenFileFolder"},
        {Interface, u"LastSaveFileFolder"}, {Interface, u"EditorFontName"}, {Interface, u"EditorFontSize"},
        {Interface, u"ResultsWindowFontName"}, {Options, u"AutoUpdateFolder"}, {Options, u"ScratchPad1FileV220"},
        {Options, u"ScratchPad2FileV220"}, {Options, u"OpenColorURL"}, {Tools, u"LastToolFile"}};
    for (const auto& [key, name] : notCreated) EXPECT_FALSE(s.has(key, name)) << u8(name);

    // The value name keeps the inserter's capitals and the file name drops them: "JavaScript"
    // gives the value JavaScriptInserterConfigFileV220 and the file javascriptinsertercfg.txt.
    for (const char* inserter : {"Tag", "CSS", "User", "JavaScript", "PHP"}) {
        const std::string name = std::string(inserter) + "InserterConfigFileV220";
        std::string file = inserter;
        for (char& c : file) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(u8(s.get(Options, KyWide::fromUtf8(name)).text), s.appData() + "/" + file + "insertercfg.txt") << name;
    }
}

// A bad value is repaired in one of two ways, depending on the setting. Some move to the nearest
// limit: 3 documents become 5, a line length of 255 becomes 256, -3 days become 0. Others fall
// back to the default: a structure split of 96 becomes 40, a font size of 6 becomes 11.
TEST(EditorSettings, OutOfRangeAndOlderValuesAreRepairedOnReading)
{
    using Get = std::function<long long(prgclass&)>;
    const Get maxDocs = [](prgclass& p) { return p.interfaceRecord->maxDocsWithMultilineTabs; };
    const Get structure = [](prgclass& p) { return p.interfaceRecord->structureSplitPosition; };
    const Get scratch = [](prgclass& p) { return p.interfaceRecord->scratchPadSplitPosition; };
    const Get fontSize = [](prgclass& p) { return p.configRecord->editorFontSize; };
    const Get lineLength = [](prgclass& p) { return p.interfaceRecord->maxLineLengthToParse; };
    const Get checkDays = [](prgclass& p) { return p.interfaceRecord->quickUpdateCheckDays; };
    const Get tabWidth = [](prgclass& p) { return p.configRecord->tabWidth; };
    // The stored list must not be empty, because the failure message names its first entry.
    struct Case {
        std::vector<Stored> stored;
        Get get;
        long long expected;
    };
    // Several cases sit on both sides of a limit: a scratch pad split of 100 is kept and 101
    // replaced, a font size of 7 is kept and 6 replaced. The last two store text where a number is
    // expected: "42" is converted, while "forty" cannot be and gives 4.
    const std::vector<Case> cases = {
        {{{Interface, u"MaxDocsWithMultilineTabs", number(3)}}, maxDocs, 5},
        {{{Interface, u"MaxDocsWithMultilineTabs", number(6)}}, maxDocs, 6},
        {{{Interface, u"StructureSplitPositionV16", number(4)}}, structure, 40},
        {{{Interface, u"StructureSplitPositionV16", number(96)}}, structure, 40},
        {{{Interface, u"StructureSplitPositionV16", number(95)}}, structure, 95},
        {{{Interface, u"ScratchPadSplitPositionV16", number(100)}}, scratch, 100},
        {{{Interface, u"ScratchPadSplitPositionV16", number(101)}}, scratch, 50},
        {{{Interface, u"EditorFontSize", number(6)}}, fontSize, 11},
        {{{Interface, u"EditorFontSize", number(7)}}, fontSize, 7},
        {{{Interface, u"EditorMaxLineLengthToParse", number(255)}}, lineLength, 256},
        {{{Interface, u"EditorMaxLineLengthToParse", number(256)}}, lineLength, 256},
        {{{Interface, u"QuickUpdateCheckDays-x64", number(-3)}}, checkDays, 0},
        {{{Interface, u"TabWidth", text(u"42")}}, tabWidth, 42},
        {{{Interface, u"TabWidth", text(u"forty")}}, tabWidth, 4},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        Settings s;
        for (const Stored& stored : cases[i].stored) s.put(stored);
        prgclass& program = s.make();
        EXPECT_TRUE(program.readRegistryInfo()) << "case " << i;
        EXPECT_EQ(cases[i].get(program), cases[i].expected) << "case " << i << ": " << u8(cases[i].stored[0].name);
    }
}

// The values are seeded under the default user alone. Afterwards get, which asks for the current
// user's root, must find them too, so reading has to copy them over.
TEST(EditorSettings, AValueOnlyTheDefaultUserHasIsUsedAndWrittenForTheCurrentUser)
{
    Settings s;
    s.put({Interface, u"TabWidth", number(8)}, HKEY_USERS);
    s.put({Options, u"DefaultFileExtension", text(u"xhtml")}, HKEY_USERS);
    prgclass& program = s.make();
    ASSERT_TRUE(program.readRegistryInfo());
    EXPECT_EQ(program.configRecord->tabWidth, 8);
    EXPECT_EQ(u8(program.configRecord->defaultFileExtension), "xhtml");
    EXPECT_EQ(s.get(Interface, u"TabWidth").number, 8);
    EXPECT_EQ(u8(s.get(Options, u"DefaultFileExtension").text), "xhtml");
}

// An absent FirstTimeAfterInstallEditorV220 means a first run, and reading then stores it as 0.
// The two blocks have separate stores, so the second seeds the marker itself to stand for a later
// run.
TEST(EditorSettings, TheFirstRunAfterInstallationIsMarkedOnce)
{
    {
        Settings s;
        prgclass& program = s.make();
        program.interfaceRecord->flags6 |= interfaceclass::Flags6OutOfDate;
        ASSERT_TRUE(program.readRegistryInfo());
        EXPECT_TRUE(program.runtime.flags & volatileclass::FlagNewInstall);
        EXPECT_FALSE(program.interfaceRecord->flags6 & interfaceclass::Flags6OutOfDate);
        EXPECT_EQ(s.get(Product, u"FirstTimeAfterInstallEditorV220").number, 0);
    }
    {
        Settings s;
        s.put({Product, u"FirstTimeAfterInstallEditorV220", number(0)});
        // On a later run the out-of-date bit has to survive the reading, whereas the first run
        // above must end with it cleared.
        s.put({Interface, u"Flags6", number(0x3FFF0004)});
        prgclass& program = s.make();
        ASSERT_TRUE(program.readRegistryInfo());
        EXPECT_FALSE(program.runtime.flags & volatileclass::FlagNewInstall);
        EXPECT_TRUE(program.interfaceRecord->flags6 & interfaceclass::Flags6OutOfDate);
    }
}

TEST(EditorSettings, WhatIsWrittenReadsBackIntoFreshRecords)
{
    Settings s;
    {
        prgclass& program = s.make();
        ASSERT_TRUE(program.readRegistryInfo());
        interfaceclass& ui = *program.interfaceRecord;
        // The changes come after the first reading, which would otherwise replace them. Where the
        // empty-store test shows a default, the value here differs from it, such as a font size of
        // 14 instead of 11, so a lost write is noticed.
        ui.flags2 = 0x12345678;
        ui.horzSplit1Position = 321;
        ui.mainFormPosition.setString(u"1,6,10,20,800,600,2,96,");
        ui.selectedFolder.setString(u"/srv/www");
        ui.resultsWindowFontName.setString(u"DejaVu Sans");
        ui.shellListFileFilter2 = 3;
        prgconfigclass& config = *program.configRecord;
        config.editorFont.name.setString(u"Noto Mono");
        config.editorFont.style = KyFont::Bold | KyFont::Italic;
        config.editorFontSize = 14;
        config.fontColor = 0x00112233;
        config.autoUpdateFolder.setString(u"/var/tmp/updates");
        program.toolSettings->lastValidateToolFile.setString(u"/srv/www/index.html");
        program.runtime.runCounter = 77;
        ASSERT_TRUE(program.writeToRegistry());
        // Destroys the first program with its records, so that make has to build new ones and the
        // values checked below must come from the store.
        s.sandbox.program.reset();
    }
    prgclass& program = s.make();
    ASSERT_TRUE(program.readRegistryInfo());
    const interfaceclass& ui = *program.interfaceRecord;
    EXPECT_EQ(ui.flags2, 0x12345678u);
    EXPECT_EQ(ui.horzSplit1Position, 321);
    EXPECT_EQ(u8(ui.mainFormPosition), "1,6,10,20,800,600,2,96,");
    // The position was set in the interface record alone, so reading has to hand it to the runtime
    // record as well.
    EXPECT_EQ(u8(program.runtime.mainFormPlacement), "1,6,10,20,800,600,2,96,");
    EXPECT_EQ(u8(ui.selectedFolder), "/srv/www");
    EXPECT_EQ(u8(ui.resultsWindowFontName), "DejaVu Sans");
    EXPECT_EQ(ui.shellListFileFilter2, 3);
    const prgconfigclass& config = *program.configRecord;
    EXPECT_EQ(u8(config.editorFont.name), "Noto Mono");
    EXPECT_EQ(config.editorFont.style, KyFont::Bold | KyFont::Italic);
    EXPECT_EQ(config.editorFontSize, 14);
    EXPECT_EQ(config.fontColor, 0x00112233);
    EXPECT_EQ(u8(config.autoUpdateFolder), "/var/tmp/updates");
    EXPECT_EQ(u8(program.toolSettings->lastValidateToolFile), "/srv/www/index.html");
    EXPECT_EQ(program.runtime.runCounter, 77);
}

TEST(EditorSettings, AFailedParserTableFailsTheWritingButEveryValueIsStillWritten)
{
    Settings s;
    prgclass& program = s.make();
    ASSERT_TRUE(program.readRegistryInfo());
    int stores = 0;
    // Starts from the hooks in place, so that the fixed font and date stay when the parser table
    // hook is added.
    prgclass::SettingsHooks hooks = prgclass::getSettingsHooks();
    // The first call reports success and the second -1, so one program shows both outcomes of
    // writeToRegistry. The final count of 2 proves that each writing calls the hook once.
    hooks.writeParserTable = [&stores] { return ++stores > 1 ? -1 : 0; };
    prgclass::setSettingsHooks(hooks);
    EXPECT_TRUE(program.writeToRegistry());
    // Changed between the two writings, so a stored 9 can come only from the one that fails.
    program.configRecord->tabWidth = 9;
    EXPECT_FALSE(program.writeToRegistry());
    EXPECT_EQ(stores, 2);
    EXPECT_EQ(s.get(Interface, u"TabWidth").number, 9);
}

TEST(EditorSettings, TheStyleIsWrittenOnlyWhenAnotherOneWasChosen)
{
    Settings s;
    s.put({Product, u"AppStyle", number(1)});
    prgclass& program = s.make();
    ASSERT_TRUE(program.readRegistryInfo());
    ASSERT_EQ(program.styleInUse, 1);
    // -1 stands for no choice and 1 is the style in use, so the stored 1 stays; 2 is another style
    // and is stored. The passes share one store, so the one that changes the value comes last.
    for (const auto& [chosen, stored] : std::vector<std::pair<int, int>>{{-1, 1}, {1, 1}, {2, 2}}) {
        program.styleChosen = chosen;
        ASSERT_TRUE(program.writeToRegistry());
        EXPECT_EQ(s.get(Product, u"AppStyle").number, stored) << "chosen " << chosen;
    }
}

// Today works out to 740356. A message from day 740336 is 20 days old and is written as it stands.
// One from day 740335 is 21 days old, so the stored text becomes empty and the stored day 740356.
TEST(EditorSettings, AQuickUpdateMessageExpiresAfterTwentyOneDays)
{
    for (const auto& [age, kept] : std::vector<std::pair<int64_t, bool>>{{20, true}, {21, false}}) {
        Settings s;
        prgclass& program = s.make();
        ASSERT_TRUE(program.readRegistryInfo());
        program.interfaceRecord->quickUpdateCheckLastMessage.setString(u"A new version is available.");
        program.interfaceRecord->quickUpdateCheckLastMessageDays = Today - age;
        ASSERT_TRUE(program.writeToRegistry());
        EXPECT_EQ(u8(s.get(Interface, u"QuickUpdateCheckLastMessage_orvaneV220-x64").text),
                  kept ? "A new version is available." : "")
            << age;
        EXPECT_EQ(s.get(Interface, u"QuickUpdateCheckLastMessageDays_orvaneV220-x64").number, kept ? Today - age : Today)
            << age;
    }
}

// ---- stored web credentials ----

namespace {

// A stored value that points at a Secret Service item with the given id byte.
std::u16string itemReference(unsigned char idByte)
{
    // The framed bytes are one version byte followed by ItemIdBytes copies of idByte; the vector
    // is filled whole and its first byte then overwritten. Equal id bytes therefore name the same
    // item, which is how a user name and a password come to share one.
    std::vector<unsigned char> bytes(1 + KySecrets::ItemIdBytes, idByte);
    bytes[0] = KySecrets::VersionSecretService;
    return KySecrets::frame(bytes);
}

// Seeds both credential lists and replaces the removal of Secret Service items with a recorder, so
// that a test can compare which items were forgotten and can make forgetting fail. The tests call
// DeleteRegistryInfo without reading the settings first.
class Credentials : public ::testing::Test {
protected:
    void SetUp() override
    {
        KySecrets::setSecretServiceAllowed(false);
        // The id is recorded even when forgetWorks makes the call report failure. The lambda holds
        // this, so TearDown has to remove it before the fixture is destroyed.
        KySecrets::setItemForgetter([this](const std::string& id) {
            forgotten.insert(id);
            return forgetWorks;
        });
        program = &settings.make();
        // A list is stored as NumberOfStrings plus String0, String1 and so on, here 2 user names
        // and 3 passwords. Item 0x33 is in both lists. The last password is encrypted with a key
        // and has no item to forget.
        for (const auto& [key, values] : std::vector<std::pair<std::u16string, std::vector<std::u16string>>>{
                 {Usernames, {itemReference(0x11), itemReference(0x33)}},
                 {Passwords, {itemReference(0x22), itemReference(0x33), KySecrets::protectWithKey(u"aes")}}}) {
            settings.put({key, u"NumberOfStrings", number(static_cast<int64_t>(values.size()))});
            for (size_t i = 0; i < values.size(); ++i)
                settings.put({key, u"String" + KyWide::fromUtf8(std::to_string(i)), text(values[i])});
        }
    }
    void TearDown() override
    {
        KySecrets::setItemForgetter(nullptr);
        KySecrets::setSecretServiceAllowed(true);
    }
    static std::string id(unsigned char idByte) { return KySecrets::itemId(itemReference(idByte)); }
    bool keyExists(const std::u16string& key) { return settings.store()->keyExists(HKEY_CURRENT_USER, key); }

    Settings settings;
    prgclass* program = nullptr;
    std::set<std::string> forgotten;
    bool forgetWorks = true;
};

}  // namespace

// Type 2 deletes the passwords: their item 0x22 is forgotten, while the shared 0x33 stays. Type 3
// returns false before anything is deleted. With 0 as the last argument no message box appears.
TEST_F(Credentials, PasswordsOnlyKeepTheUserNamesAndTheItemsTheyShare)
{
    EXPECT_FALSE(program->DeleteRegistryInfo(nullptr, 3, 0)) << "no such type";
    EXPECT_TRUE(keyExists(Passwords));
    EXPECT_TRUE(program->DeleteRegistryInfo(nullptr, 2, 0));
    EXPECT_FALSE(keyExists(Passwords));
    EXPECT_TRUE(keyExists(Usernames));
    EXPECT_EQ(forgotten, (std::set<std::string>{id(0x22)})) << "0x33 is still a user name's item";
    EXPECT_TRUE(settings.sandbox.boxes.boxes.empty());
}

// Type 1 deletes both lists. Their four references name three items, because 0x33 occurs twice.
// The 0x1 in the last argument asks for the message box.
TEST_F(Credentials, DeletingAllLeavesNoStoredValueAndNoItemAndSaysSo)
{
    EXPECT_TRUE(program->DeleteRegistryInfo(nullptr, 1, 0x1));
    EXPECT_FALSE(keyExists(Passwords));
    EXPECT_FALSE(keyExists(Usernames));
    EXPECT_EQ(forgotten, (std::set<std::string>{id(0x11), id(0x22), id(0x33)}));
    ASSERT_EQ(settings.sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(u8(settings.sandbox.boxes.boxes[0].caption), "Quillmark: Success");
    EXPECT_EQ(u8(settings.sandbox.boxes.boxes[0].text),
              "The username and password registry keys have been deleted successfully.");
    // A second deletion finds nothing and still succeeds.
    forgotten.clear();
    EXPECT_TRUE(program->DeleteRegistryInfo(nullptr, 1, 0));
    EXPECT_TRUE(forgotten.empty());
}

TEST_F(Credentials, AnItemThatCannotBeForgottenKeepsItsKeyAndIsReported)
{
    // Set after SetUp has stored the references, so the deletion finds items but the recorder
    // refuses each one. The failure still ends in a single box, with the error caption.
    forgetWorks = false;
    EXPECT_FALSE(program->DeleteRegistryInfo(nullptr, 1, 0x1));
    EXPECT_TRUE(keyExists(Passwords)) << "kept, so that a later attempt still finds the items";
    ASSERT_EQ(settings.sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(u8(settings.sandbox.boxes.boxes[0].caption), "Quillmark: Error Occurred");
}
