// The program object's settings: reading and writing the editor's key tree, the Batch Wizard
// reading step and the deletion of stored web credentials.
#include "prgclass.h"

#include <cstdint>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "KyBatchOptions.h"
#include "KyRegistryExW.h"
#include "KySecrets.h"
#include "KySettingsStore.h"
#include "KyTaskDialogMBW.h"
#include "interfaceclass.h"
#include "prgconfigclass.h"
#include "toolsclass.h"

namespace {

// ---- keys and read flags ----

constexpr const char16_t* ProductKey = u"Software\\Brightfold\\Quillmark v4";
constexpr const char16_t* EditorKey = u"Software\\Brightfold\\Quillmark v4\\Editor";
constexpr const char16_t* SettingsInterfaceKey = u"Software\\Brightfold\\Quillmark v4\\Editor\\Interface";
constexpr const char16_t* OptionsKey = u"Software\\Brightfold\\Quillmark v4\\Editor\\Options";
constexpr const char16_t* ToolsKey = u"Software\\Brightfold\\Quillmark v4\\Editor\\Tools";
constexpr const char16_t* FileFiltersKey = u"Software\\Brightfold\\Quillmark v4\\Editor\\Shell\\FileFilters";
constexpr const char16_t* UsernamesKey = u"Software\\Brightfold\\Quillmark v4\\Editor\\OpenFromWebUsernames";
constexpr const char16_t* PasswordsKey = u"Software\\Brightfold\\Quillmark v4\\Editor\\OpenFromWebPasswords";

constexpr unsigned int NotCreated = 0;
constexpr unsigned int Created = KyRegistryExW::WriteBack;  // written back when missing
constexpr unsigned int CreatedIfNonEmpty = KyRegistryExW::WriteBack | KyRegistryExW::WriteBackNonEmpty;
// A ReadOnly row is skipped by writeRows, so its field can change during the run without reaching
// the store.
constexpr bool Written = true;
constexpr bool ReadOnly = false;

// A stored quick update message older than this many days is emptied when the settings are written.
constexpr int64_t QuickUpdateMessageExpiryDays = 21;

// Guards settingsHooks while it is replaced or copied. The hooks themselves are called from a
// copy, outside the lock.
std::mutex hooksMutex;
prgclass::SettingsHooks settingsHooks;

// ---- value tables ----

using FieldPtr = std::variant<int32_t*, uint32_t*, int64_t*, StrStore*>;
using Clamp = long long (*)(long long value);

// Finds the record class from a pointer to member, so a table row names just the field. For
// field<&C::tabWidth> the class is prgconfigclass, and recordIn then picks configRecord.
template <auto Member>
struct MemberInfo;
template <class Record, class Type, Type Record::*Member>
struct MemberInfo<Member> {
    using record = Record;
};

// Has no general definition: a field of a further record class needs its own specialisation here,
// or the program does not link. The pointer is returned untested, so callers check the records for
// null first.
template <class Record>
Record* recordIn(prgclass& program);
template <>
interfaceclass* recordIn(prgclass& program) { return program.interfaceRecord; }
template <>
prgconfigclass* recordIn(prgclass& program) { return program.configRecord; }
template <>
toolsclass* recordIn(prgclass& program) { return program.toolSettings; }

// The field Member of the record of its class that the program object holds.
template <auto Member>
FieldPtr field(prgclass& program)
{
    // The address becomes the FieldPtr alternative of the field's type; a StrStoreEx field goes in
    // as a StrStore pointer. A field of a type outside the variant does not compile.
    return &(recordIn<typename MemberInfo<Member>::record>(program)->*Member);
}

// One stored value: its name under the key that is open, and how to reach, read, write and repair
// it. The field is a function and not an address, because the tables are static while the records
// are made at run time and can be freed.
struct Row {
    const char16_t* name;
    FieldPtr (*field)(prgclass& program);
    unsigned int read;          // NotCreated, Created or CreatedIfNonEmpty
    bool written;
    Clamp clamp = nullptr;      // repairs a value read
};

// The smallest result is 5: 3 becomes 5, while 5 and 6 stay as they are.
long long multilineTabs(long long v) { return v < 6 ? 5 : v; }
// A split outside 5 to 95 returns to the field's default and not to the nearest limit: 95 stays
// 95, but 96 becomes 40. The next two work the same way with 50, and the scratch pad's split may
// go up to 100.
long long split40(long long v) { return v < 5 || v > 95 ? 40 : v; }
long long split50(long long v) { return v < 5 || v > 95 ? 50 : v; }
long long scratchPadSplit(long long v) { return v < 5 || v > 100 ? 50 : v; }
long long notNegative(long long v) { return v < 0 ? 0 : v; }
// Keeps the limit at 256 or more: 255 becomes 256, and the default of 2000 passes unchanged.
long long lineLengthToParse(long long v) { return v <= 255 ? 256 : v; }
// A choice outside the known range falls back to Unix line ends. The test relies on the Windows
// constant being the lowest and the Unix constant the highest of the choices.
long long lineEndsChoice(long long v)
{
    return v >= prgconfigclass::SaveLineEndsWindows && v <= prgconfigclass::SaveLineEndsUnix
               ? v
               : prgconfigclass::SaveLineEndsUnix;
}

using I = interfaceclass;
using C = prgconfigclass;
using T = toolsclass;

// Editor\Interface, apart from the values with steps of their own (the font, the folders with
// fall-backs, the quick update message's day number).
const Row InterfaceRows[] = {
    {u"MaxDocsWithMultilineTabs", field<&I::maxDocsWithMultilineTabs>, Created, Written, multilineTabs},
    {u"ShellList1ColumnWidths", field<&I::shellList1ColumnWidths>, Created, Written},
    {u"ShellList2ColumnWidths", field<&I::shellList2ColumnWidths>, Created, Written},
    {u"PrintPreviewFormPosition", field<&I::printPreviewFormPosition>, Created, Written},
    {u"EditorSearchDlgOptions", field<&I::editorSearchDlgOptions>, Created, Written},
    {u"EditorOptionsFormPosition", field<&I::editorOptionsFormPosition>, Created, Written},
    {u"MainFormPosition", field<&I::mainFormPosition>, Created, Written},
    {u"BatchWizardFormPosition", field<&I::batchWizardFormPosition>, Created, Written},
    {u"BatchWizardOptionsFormPosition", field<&I::batchWizardOptionsFormPosition>, Created, Written},
    {u"BatchWizardPropertiesFormPosition", field<&I::batchWizardPropertiesFormPosition>, Created, Written},
    {u"StructureSplitPositionV16", field<&I::structureSplitPosition>, Created, Written, split40},
    {u"ScratchPadSplitPositionV16", field<&I::scratchPadSplitPosition>, Created, Written, scratchPadSplit},
    {u"HorzSplit2PositionV16", field<&I::horzSplit2Position>, Created, Written, split40},
    {u"HorzSplit2Position2V16", field<&I::horzSplit2Position2>, Created, Written, split40},
    {u"EditorSplitPositionV16", field<&I::editorSplitPosition>, Created, Written, split50},
    {u"OpenedFilesSortBy", field<&I::openedFilesSortBy>, Created, Written},
    {u"OpenFromWebFormPosition", field<&I::openFromWebFormPosition>, Created, Written},
    {u"HorzSplit1Position", field<&I::horzSplit1Position>, Created, Written},
    {u"DragDropWindowTop", field<&I::dragDropWindowTop>, Created, Written},
    {u"DragDropWindowLeft", field<&I::dragDropWindowLeft>, Created, Written},
    {u"OpenFromWebProgressFormPosition", field<&I::openFromWebProgressFormPosition>, Created, Written},
    {u"Flags40", field<&I::flags40>, Created, Written},
    {u"Flags2V45", field<&I::flags2>, Created, Written},
    {u"Flags3", field<&I::flags3>, Created, Written},
    {u"Flags4", field<&I::flags4>, Created, Written},
    {u"Flags5", field<&I::flags5>, Created, Written},
    {u"Flags6", field<&I::flags6>, Created, Written},
    {u"TipFlags", field<&I::tipFlags>, Created, Written},
    {u"TipFlags2", field<&I::tipFlags2>, Created, Written},
    {u"TipCurrentIndex", field<&I::tipCurrentIndex>, Created, Written},
    {u"TipFormPosition", field<&I::tipFormPosition>, Created, Written},
    {u"TextInserterFlags", field<&I::textInserterFlags>, Created, Written},
    {u"QuickUpdateCheckDays-x64", field<&I::quickUpdateCheckDays>, Created, ReadOnly, notNegative},
    {u"QuickUpdateCheckLastDate_orvaneV220-x64", field<&I::quickUpdateCheckLastDate>, Created, Written},
    {u"QuickUpdateCheckLastMessage_orvaneV220-x64", field<&I::quickUpdateCheckLastMessage>, Created, Written},
    {u"SelectedFolder", field<&I::selectedFolder>, NotCreated, Written},
    {u"SelectedFolder2", field<&I::selectedFolder2>, NotCreated, Written},
    {u"RightMargin", field<&C::rightMargin>, Created, Written},
    {u"TabWidth", field<&C::tabWidth>, Created, Written},
    {u"IndentWidth", field<&C::indentWidth>, Created, Written},
    {u"LastOpenFileFolder", field<&I::lastOpenFileFolder>, NotCreated, Written},
    {u"LastSaveFileFolder", field<&I::lastSaveFileFolder>, NotCreated, Written},
    {u"EditorBackgroundColor", field<&C::backgroundColor>, Created, Written},
    {u"EditorSelectedLineBgColor", field<&C::selectedLineBgColor>, Created, Written},
    {u"EditorFocusLineBgColor", field<&C::focusLineBgColor>, Created, Written},
    {u"EditorFocusTime", field<&C::focusTime>, Created, Written},
    {u"EditorFontColor", field<&C::fontColor>, Created, Written},
    {u"EditorLineNumberColor", field<&C::lineNumberColor>, Created, Written},
    {u"ResultsWindowFontName", field<&I::resultsWindowFontName>, NotCreated, Written},
    {u"EditorMaxLineLengthToParse", field<&I::maxLineLengthToParse>, Created, Written, lineLengthToParse},
    {u"DefaultValidationMode", field<&I::defaultValidationMode>, Created, Written},
    {u"EditorPreciseScrollbarsMaxSize", field<&I::preciseScrollbarsMaxSize>, Created, ReadOnly},
};

// Editor\Options before and after the inserter files.
const Row OptionsRowsBefore[] = {
    {u"AutoUpdateFolder", field<&C::autoUpdateFolder>, NotCreated, Written},
    {u"Flags40", field<&C::flags40>, Created, Written},
    {u"PrintFlags", field<&C::printFlags>, Created, Written},
    {u"BrowserPreviewExtensions", field<&C::browserPreviewExtensions>, Created, Written},
    {u"BrowserScriptGetSourceFile", field<&C::browserScriptGetSourceFile>, NotCreated, ReadOnly},
    {u"DefaultFileExtension", field<&C::defaultFileExtension>, Created, Written},
    {u"NoExtensionFileTypeID", field<&C::noExtensionFileTypeID>, Created, Written},
};
// Kept apart from the rows before so that readRegistryInfo can read the inserter files between the
// two tables while the Options key is open.
const Row OptionsRowsAfter[] = {
    {u"DocChangeAction", field<&C::docChangeAction>, Created, Written},
    {u"SaveLineEnds", field<&C::saveLineEnds>, Created, Written, lineEndsChoice},
    {u"ClipboardWatchTags", field<&C::clipboardWatchTags>, Created, Written},
    {u"ScratchPad1FileV220", field<&C::scratchPad1File>, NotCreated, Written},
    {u"ScratchPad2FileV220", field<&C::scratchPad2File>, NotCreated, Written},
    {u"OpenColorURL", field<&C::openColorURL>, NotCreated, ReadOnly},
};

// Flags40 is also a value name under Interface and Options, where it fills other records. The open
// key alone tells them apart, so these rows must be used with ToolsKey open.
const Row ToolsRows[] = {
    {u"Flags40", field<&T::flags40>, Created, Written},
    {u"DefaultDragAndDropTool", field<&T::defaultDragAndDropTool>, Created, Written},
    {u"LastToolFile", field<&T::lastToolFile>, NotCreated, Written},
    {u"LastValidateToolFile", field<&T::lastValidateToolFile>, NotCreated, Written},
};

// These two values share their key with the filter list that interfaceclass stores, so the key
// holds more than this table shows.
const Row FileFiltersRows[] = {
    {u"ShellListFileFilter", field<&I::shellListFileFilter>, Created, Written},
    {u"ShellListFileFilter2", field<&I::shellListFileFilter2>, Created, Written},
};

// ---- reading and writing rows ----

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Lets the compiler work out the lambda types from the braces. Each FieldPtr alternative needs a
// matching lambda in both readRows and writeRows, or std::visit does not compile.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

template <class Number, class Stored>
bool readNumber(KyRegistryExW& registry, const Row& row, Number& value)
{
    // Starts as the field's current value, so a read that leaves it alone keeps the default set by
    // the record.
    Stored stored = static_cast<Stored>(value);
    const bool ok = registry.ReadInteger(row.name, stored, row.read);
    // The repair runs whether or not the read succeeded, and it changes the field but not the
    // store. A stored StructureSplitPositionV16 of 97 gives a field of 40, and the store gets 40
    // at the next writeToRegistry. Going through long long holds the whole range of both 32-bit
    // types, so an unsigned 0xFFFFFFFF reaches the clamp as 4294967295 and not as -1.
    value = static_cast<Number>(row.clamp ? row.clamp(static_cast<long long>(stored)) : static_cast<long long>(stored));
    return ok;
}

bool readRows(KyRegistryExW& registry, prgclass& program, std::span<const Row> rows)
{
    bool ok = true;
    for (const Row& row : rows) {
        // The earlier result stands last in the AND, so each row is read even after one has
        // failed. With ok in front, the first failure would leave the remaining fields unread.
        ok = std::visit(Overloaded{
                            [&](int32_t* v) { return readNumber<int32_t, int>(registry, row, *v); },
                            // Unsigned values compare as unsigned in their clamps.
                            [&](uint32_t* v) { return readNumber<uint32_t, unsigned int>(registry, row, *v); },
                            // 64-bit fields are stored as 32-bit integers and widened on reading.
                            [&](int64_t* v) { return readNumber<int64_t, long long>(registry, row, *v); },
                            [&](StrStore* v) { return registry.ReadString(row.name, *v, row.read); },
                        },
                        row.field(program))
             && ok;
    }
    return ok;
}

bool writeRows(KyRegistryExW& registry, prgclass& program, std::span<const Row> rows)
{
    bool ok = true;
    for (const Row& row : rows) {
        if (!row.written) continue;
        // Flag words go out as signed integers with the same 32 bits: 0xF0000000 is written as
        // -268435456, and converting that back to unsigned gives the same word. As in readRows, a
        // failed row does not stop the later ones.
        ok = std::visit(Overloaded{
                            [&](int32_t* v) { return registry.WriteInteger(row.name, *v); },
                            [&](uint32_t* v) { return registry.WriteInteger(row.name, static_cast<int>(*v)); },
                            [&](int64_t* v) { return registry.WriteInteger(row.name, static_cast<int>(*v)); },
                            [&](StrStore* v) { return registry.WriteString(row.name, *v, 0); },
                        },
                        row.field(program))
             && ok;
    }
    return ok;
}

// Adds the slash itself, so folder should come without one at its end: "/opt/app" and
// "Documentation" give "/opt/app/Documentation". What out held before is replaced.
void joinPath(StrStore& out, const StrStore& folder, const char16_t* name)
{
    out = folder;
    out << u"/" << name;
}

}  // namespace

void prgclass::setSettingsHooks(SettingsHooks hooks)
{
    // Replaces the whole set: a hook left empty in the new set goes back to its default, even if
    // one was installed before.
    std::lock_guard<std::mutex> hold(hooksMutex);
    settingsHooks = std::move(hooks);
}

prgclass::SettingsHooks prgclass::getSettingsHooks()
{
    // The copy lets a caller run the hooks without holding the mutex, and keeps one call of the
    // reader or writer on the same set throughout.
    std::lock_guard<std::mutex> hold(hooksMutex);
    return settingsHooks;
}

int64_t prgclass::dayNumber(const SYSTEMTIME& date)
{
    // An approximate count, meant for differences and not for calendar work. Year 2024, month 3,
    // day 15 gives 739245.76 + 91.32 + 15 + 0.5 = 739352.58, cut to 739352. Months count as 30.44
    // days each, so a difference across a month end can be a few days off.
    return static_cast<int64_t>(date.wYear * 365.24 + date.wMonth * 30.44 + date.wDay + 0.5);
}

// ---- reading ----

bool prgclass::readRegistryInfo()
{
    // All three records are needed, because the row tables reach into them without a test. The
    // Batch Wizard options may be absent.
    if (!registry || !interfaceRecord || !configRecord || !toolSettings) return false;
    KyRegistryExW& reg = *registry;
    const SettingsHooks hooks = getSettingsHooks();
    bool ok = true;

    reg.reset(true, true);
    // The key constants are relative to the root key, so it is set before the first key is opened.
    if (reg.registry) reg.registry->setRootKey(HKEY_CURRENT_USER);

    // The product key: installation folder, first-run marker, style.
    ok = reg.OpenKey(ProductKey, true) && ok;
    ok = reg.ReadString(u"InstallDirV220-x64", installFolder, CreatedIfNonEmpty) && ok;
    // Drops one slash at the end because joinPath adds its own: "/opt/app/" becomes "/opt/app".
    // The length test leaves a lone "/" as it is.
    if (installFolder.getLength() > 1 && installFolder.c_str()[installFolder.getLength() - 1] == u'/')
        installFolder.setStringAndStringLength(installFolder.c_str(), static_cast<long long>(installFolder.getLength() - 1));

    // These folders are derived from installFolder, so they can be set only after it has been read
    // and trimmed.
    joinPath(runtime.documentationFolder, installFolder, u"Documentation");
    joinPath(runtime.programTemplateFolder, installFolder, u"NewTemplates");
    if (appDataAvailable)
        joinPath(runtime.userTemplateFolder, appDataFolder, u"NewTemplates");
    else
        runtime.userTemplateFolder.reset();
    // From here on appDataFolder can be used in either case. The scratch pad defaults and the
    // Batch Wizard step rely on this, while userTemplateFolder stays empty without application
    // data and does not fall back to the installation folder.
    if (!appDataAvailable) appDataFolder = installFolder;
    // Defaults for empty paths. The stored paths are read later, with OptionsRowsAfter, so a
    // stored path can still replace these.
    if (configRecord->scratchPad1File.getLength() == 0) joinPath(configRecord->scratchPad1File, appDataFolder, u"scratchpad1.txt");
    if (configRecord->scratchPad2File.getLength() == 0) joinPath(configRecord->scratchPad2File, appDataFolder, u"scratchpad2.txt");
    // Runs here before the inserter files are read and once more after them, because the read can
    // change the file names in between.
    runtime.updateInserters(volatileclass::InsertersDefaultFiles);

    // The marker is read as an integer: a bool read would create it, and only step 16 may.
    int firstRun = 1;
    // firstRun starts at 1, so a missing marker means a first run; a stored 0 means that the first
    // run is over.
    ok = reg.ReadInteger(u"FirstTimeAfterInstallEditorV220", firstRun, NotCreated) && ok;
    ok = reg.ReadInteger(u"AppStyle", styleInUse, Created) && ok;
    reg.CloseKey();

    ok = reg.OpenKey(EditorKey, true) && ok;
    long long runs = runtime.runCounter;
    ok = reg.ReadInteger(u"ProgramRuns", runs, Created) && ok;
    runtime.runCounter = runs;
    reg.CloseKey();

    interfaceclass& ui = *interfaceRecord;
    ok = reg.OpenKey(SettingsInterfaceKey, true) && ok;
    ok = readRows(reg, *this, InterfaceRows) && ok;
    // Must follow the rows: before them mainFormPosition does not yet hold the stored placement.
    runtime.mainFormPlacement = ui.mainFormPosition;
    runtime.placementChanged = 1;
    long long messageDays = ui.quickUpdateCheckLastMessageDays;
    ok = reg.ReadInteger(u"QuickUpdateCheckLastMessageDays_orvaneV220-x64", messageDays, Created) && ok;
    // A zero or negative day number is ignored and the field keeps its value. If it stays 0,
    // writeToRegistry sees an age of the whole day number, far above 21, and empties the stored
    // message.
    if (messageDays > 0) ui.quickUpdateCheckLastMessageDays = messageDays;
    // The open folder is settled first because the save folder borrows it. With both empty, both
    // become the documents folder; with just the save folder empty, it follows the stored open
    // folder.
    if (ui.lastOpenFileFolder.getLength() == 0) getDocumentsFolder(ui.lastOpenFileFolder);
    if (ui.lastSaveFileFolder.getLength() == 0) ui.lastSaveFileFolder = ui.lastOpenFileFolder;

    StrStore fontName;
    int fontSize = -1;
    int fontStyle = 0;
    ok = reg.ReadString(u"EditorFontName", fontName, NotCreated) && ok;
    ok = reg.ReadInteger(u"EditorFontSize", fontSize, NotCreated) && ok;
    // Sizes up to 6 are replaced, and so is the starting -1 when no size was stored: 6 becomes 11,
    // while 7 is kept.
    if (fontSize <= 6) fontSize = 11;
    // The name comes from the store, then from the hook, then from the fixed "Monospace"; the last
    // test also covers a hook that returns an empty name. The fall-back reaches the store when
    // writeToRegistry runs.
    if (fontName.getLength() == 0) {
        if (hooks.defaultMemoFontName) fontName = hooks.defaultMemoFontName();
        if (fontName.getLength() == 0) fontName.setString(u"Monospace");
    }
    ok = reg.ReadInteger(u"EditorFontStyle", fontStyle, Created) && ok;
    configRecord->editorFont.name = fontName;
    configRecord->editorFontSize = fontSize;
    configRecord->editorFont.style = static_cast<uint32_t>(fontStyle);
    // The results font's fall-back for one desktop under Wine has no counterpart here.
    reg.CloseKey();

    ok = reg.OpenKey(OptionsKey, true) && ok;
    ok = readRows(reg, *this, OptionsRowsBefore) && ok;
    StrStore valueName;
    // Each inserter's file has its own value, named after the inserter: a name "Abc" gives
    // "AbcConfigFileV220". The result goes into ok by reference, and the read comes first so that
    // a failure does not skip the later inserters.
    runtime.forEachInserterFile([&](const StrStore& name, StrStore& file) {
        valueName = name;
        valueName << u"ConfigFileV220";
        ok = reg.ReadString(valueName.c_str(), file, Created) && ok;
    });
    ok = readRows(reg, *this, OptionsRowsAfter) && ok;
    runtime.updateInserters(volatileclass::InsertersDefaultFiles);
    reg.CloseKey();

    StrStore work;
    // Runs between two keys, with the Options key closed before it and the Tools key opened after
    // it. It takes ok by reference, so a failure there also holds back the first-run step below.
    readRegistryInfo_Wizard(ok, work);

    ok = reg.OpenKey(ToolsKey, true) && ok;
    ok = readRows(reg, *this, ToolsRows) && ok;
    reg.CloseKey();
    ok = reg.OpenKey(FileFiltersKey, true) && ok;
    ok = readRows(reg, *this, FileFiltersRows) && ok;
    reg.CloseKey();

    // The first run is completed only when everything above succeeded. After a failure the marker
    // stays as it was, so the next start tries again.
    if (firstRun != 0 && ok) {
        runtime.flags |= volatileclass::FlagNewInstall;
        // Flags6 was read with the interface rows and may carry the bit from an earlier
        // installation, so it is cleared after that read. The change is stored by the next
        // writeToRegistry.
        ui.flags6 &= ~interfaceclass::Flags6OutOfDate;
        reg.CloseKey();
        // The product key was closed after the style was read, so it has to be opened again before
        // the marker is written.
        ok = reg.OpenKey(ProductKey, true) && ok;
        ok = reg.WriteInteger(u"FirstTimeAfterInstallEditorV220", 0) && ok;
    }
    // Settings that cannot be kept have been reported: the program goes on with the defaults and
    // what it could read.
    return reg.done() && (ok || KySettingsStore::cannotBeKept());
}

void prgclass::readRegistryInfo_Wizard(bool& ok, StrStore& work)
{
    (void)work;
    // Uses registry without a test, so a caller must have checked it, as readRegistryInfo does. It
    // also needs appDataFolder with its fall-back already applied.
    if (batchOptions) batchOptions->readSettings(*registry, appDataFolder, ok);
}

// ---- writing ----

bool prgclass::writeToRegistry()
{
    if (!registry || !interfaceRecord || !configRecord || !toolSettings) return false;
    KyRegistryExW& reg = *registry;
    const SettingsHooks hooks = getSettingsHooks();
    interfaceclass& ui = *interfaceRecord;
    bool ok = true;

    reg.reset(false, true);
    if (reg.registry) reg.registry->setRootKey(HKEY_CURRENT_USER);
    reg.CloseKey();

    ok = reg.OpenKey(ProductKey, true) && ok;
    // A negative styleChosen means no choice. With style 2 in use, choosing 2 writes nothing and
    // choosing 3 stores 3, while styleInUse stays 2 and getSystemColor goes on with it until the
    // settings are read again.
    if (styleChosen >= 0 && styleChosen != styleInUse) ok = reg.WriteInteger(u"AppStyle", styleChosen) && ok;
    reg.CloseKey();

    ok = reg.OpenKey(EditorKey, true) && ok;
    ok = reg.WriteInteger(u"ProgramRuns", static_cast<int>(runtime.runCounter)) && ok;
    reg.CloseKey();

    SYSTEMTIME today;
    if (hooks.localDate)
        hooks.localDate(today);
    else
        KyClock::getLocalTime(today);
    const int64_t todayNumber = dayNumber(today);
    // Must come before the interface rows are written, since they store the message text. With
    // today at 739352, a message from 739331 is 21 days old and is emptied, while one from 739332
    // is 20 days old and stays. An empty message is left alone together with its day number.
    if (todayNumber - ui.quickUpdateCheckLastMessageDays >= QuickUpdateMessageExpiryDays
        && ui.quickUpdateCheckLastMessage.getLength() > 0) {
        ui.quickUpdateCheckLastMessage.reset();
        ui.quickUpdateCheckLastMessageDays = todayNumber;
    }

    ok = reg.OpenKey(SettingsInterfaceKey, true) && ok;
    ok = writeRows(reg, *this, InterfaceRows) && ok;
    ok = reg.WriteInteger(u"QuickUpdateCheckLastMessageDays_orvaneV220-x64",
                          static_cast<int>(ui.quickUpdateCheckLastMessageDays))
         && ok;
    // The editor font stands outside the row table because reading it needs the fall-backs for
    // name and size. A new font value has to be added by hand to both the reader and this writer.
    ok = reg.WriteString(u"EditorFontName", configRecord->editorFont.name, 0) && ok;
    ok = reg.WriteInteger(u"EditorFontSize", configRecord->editorFontSize) && ok;
    ok = reg.WriteInteger(u"EditorFontStyle", static_cast<int>(configRecord->editorFont.style)) && ok;
    reg.CloseKey();

    ok = reg.OpenKey(OptionsKey, true) && ok;
    ok = writeRows(reg, *this, OptionsRowsBefore) && ok;
    ok = writeRows(reg, *this, OptionsRowsAfter) && ok;
    reg.CloseKey();

    // Without options there is nothing to store and ok is unchanged. The call stands in front of
    // ok, so the options are written even after an earlier failure.
    if (batchOptions)
        ok = batchOptions->writeSettings(reg, (runtime.flags & volatileclass::FlagBatchWizardCreated) != 0) && ok;

    ok = reg.OpenKey(ToolsKey, true) && ok;
    ok = writeRows(reg, *this, ToolsRows) && ok;
    reg.CloseKey();
    ok = reg.OpenKey(FileFiltersKey, true) && ok;
    ok = writeRows(reg, *this, FileFiltersRows) && ok;
    reg.CloseKey();

    ok = reg.done() && ok;
    // The parser table is stored even when the settings failed, and its result is tested
    // separately: 0 or more is success, a negative number makes the whole call false.
    const int parsers = hooks.writeParserTable ? hooks.writeParserTable() : 0;
    return parsers >= 0 && ok;
}

// ---- stored web credentials ----

namespace {

// The stored (still protected) texts of every value of a key; false when the key cannot be read.
bool storedTexts(KyRegistryExW& reg, const char16_t* key, std::vector<std::u16string>& out)
{
    out.clear();
    reg.CloseKey();
    // An absent key is a success with an empty list, which lets DeleteRegistryInfo go on when no
    // user names were ever stored.
    if (!reg.KeyExists(key)) return true;
    if (!reg.OpenKeyReadOnly(key)) return false;
    std::vector<std::u16string> names;
    bool ok = reg.GetValueNames(names);
    for (const std::u16string& name : names) {
        if (reg.GetDataType(name.c_str()) != KySettingsType::Text) continue;
        StrStore text;
        // A failed read makes the result false but does not end the loop, so out may hold a
        // partial list. Callers must look at the result before they take the list as complete.
        ok = reg.ReadString(name.c_str(), text, 0) && ok;
        out.emplace_back(text.c_str(), text.getLength());
    }
    reg.CloseKey();
    return ok;
}

// Forgets the Secret Service items of a key's values (except the ids in keep), then deletes the
// key. A key that is absent counts as deleted; a key whose items may remain is not deleted, so
// that the next attempt still finds them.
bool deleteSecretsKey(KyRegistryExW& reg, const char16_t* key, const std::set<std::string>& keep)
{
    std::vector<std::u16string> stored;
    bool ok = storedTexts(reg, key, stored);
    for (const std::u16string& text : stored) {
        const std::string id = KySecrets::itemId(text);
        // An empty id means that the text points to no Secret Service item, so there is nothing to
        // forget; the text itself goes with the key.
        if (id.empty() || keep.count(id)) continue;
        // The loop goes on after a failure so that as many items as possible are forgotten. If the
        // second of three fails, the third is still tried, but the key then stays.
        ok = KySecrets::forget(text) && ok;
    }
    if (!ok) return false;
    reg.CloseKey();
    return !reg.KeyExists(key) || reg.DeleteKey(key);
}

}  // namespace

bool prgclass::DeleteRegistryInfo(QWidget* owner, int type, unsigned int flags)
{
    if (!registry || (type != 1 && type != 2)) return false;
    KyRegistryExW& reg = *registry;
    reg.reset(false, true);
    if (reg.registry) reg.registry->setRootKey(HKEY_CURRENT_USER);

    bool ok = true;
    bool namesKnown = true;
    std::set<std::string> keep;
    if (type == 1) {
        // keep is empty here, so items shared with passwords are forgotten too. A failure does not
        // hold back the passwords below, because namesKnown stays true for type 1.
        ok = deleteSecretsKey(reg, UsernamesKey, keep);
    } else {
        // An item that a kept user name shares (the same text) must outlive the passwords; when
        // the user names cannot be read, no item is known to be safe to forget.
        std::vector<std::u16string> names;
        // A failed read blocks the password deletion entirely: a partial list could miss a shared
        // item, and forgetting that item would break a user name that is kept.
        namesKnown = storedTexts(reg, UsernamesKey, names);
        for (const std::u16string& text : names)
            if (std::string id = KySecrets::itemId(text); !id.empty()) keep.insert(id);
    }
    // namesKnown stands first so that it can stop the deletion, and ok stands last so that an
    // earlier failure cannot.
    ok = namesKnown && deleteSecretsKey(reg, PasswordsKey, keep) && ok;
    ok = reg.done() && ok;

    // Shown after reg.done(), so the message covers that result too. Type 2 shows no box whatever
    // the flags are, and its caller learns the outcome from the return value alone.
    if (type == 1 && (flags & 0x1)) {
        KyTDInfo info;
        info.ownerWindow = owner;
        info.useOwnerWindow = owner != nullptr;
        if (ok)
            KyTaskDialogMBW(owner, u"The username and password registry keys have been deleted successfully.",
                            u"Quillmark: Success", MB_SETFOREGROUND | MB_ICONINFORMATION, u"Success!", &info);
        else
            KyTaskDialogMBW(owner, u"An error occurred deleting the username and password registry keys.",
                            u"Quillmark: Error Occurred", MB_SETFOREGROUND | MB_ICONERROR, u"Delete failed.", &info);
    }
    return ok;
}
