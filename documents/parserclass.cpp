// The parser table: built-in entries, settings, scheme files and applying an entry to a document.
#include "parserclass.h"

#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyException.h"
#include "KyFileTypes.h"
#include "KyPath.h"
#include "KyRegistryExW.h"
#include "KySchemeSet.h"
#include "KyTaskDialogMBW.h"
#include "KyWide.h"
#include "prgclass.h"

#include <memory>

namespace {

// table() answers this pointer only while heldTable is empty, so an installed table is hidden from
// makeRuntimeTable until releaseRuntimeTable.
parserclass::Table* installedTable = nullptr;
// The program's table, made by makeRuntimeTable.
std::unique_ptr<parserclass::Table> heldTable;

// One row of the list below. extensions and schemeFile may be null, which leaves the entry with an
// empty list or no scheme path. extraFlags are or-ed onto DefaultFlags, so a row can add bits but
// cannot clear one, such as the highlighting bit.
struct BuiltIn {
    const char16_t* description;
    const char16_t* key;
    int kind;
    const char16_t* extensions;
    const char16_t* schemeFile;
    uint32_t extraFlags;
};

// Python takes "py" too: without it ".py" files would be of no known kind.
const BuiltIn builtIns[] = {
    {u"Default Color Scheme", u"default", -1, nullptr, u"default.xml", parserclass::FlagColorScheme},
    {u"Default Dark Color Scheme", u"default-dark", -1, nullptr, u"default-dark.xml",
     parserclass::FlagColorScheme | parserclass::FlagDark},
    {u"HTML", u"HTML", 1, KyFileTypes::HTMLExtensions, u"HTML.xml", parserclass::FlagLiveSpelling},
    {u"JavaScript", u"JavaScript", 13, KyFileTypes::JavaScriptExtensions, u"JavaScript.xml", 0},
    {u"VBScript", u"VB", 6, u"vb,vbs", u"VB.xml", 0},
    {u"PHP", u"PHP", 33, u"phtml", u"PHP.xml", 0},
    {u"CSS", u"CSS", 11, u"css,less,scss", u"CSS.xml", 0},
    {u"C", u"C", 2, u"c", u"C.xml", 0},
    {u"C++", u"CPP", 34, u"cpp,h,hpp", u"CPP.xml", 0},
    {u"Delphi", u"DELPHI", 3, u"pas", u"Pascal.xml", 0},
    {u"DFM Files", u"DFM", 25, u"dfm", u"DFM.xml", 0},
    {u"JSON", u"Json", 38, KyFileTypes::JSONExtensions, u"Json.xml", 0},
    {u"Lua", u"Lua", 35, u"lua", u"Lua.xml", 0},
    {u"Perl", u"Perl", 4, u"perl,pl,pls,plx,pm,cgi", u"Perl.xml", 0},
    {u"Python", u"Python", 16, u"py,pw,pyw", u"Python.xml", 0},
    {u"Rexx", u"Rexx", 36, u"rex", u"Rexx.xml", 0},
    {u"SQL", u"SQL", 9, u"sql", u"SQL.xml", 0},
    {u"SVG", u"SVG", 41, u"svg", u"HTML.xml", 0},
    {u"Tcl/Tk", u"TCL", 29, u"tcl,tk", u"TCL.xml", 0},
    {u"Text File", u"TEXTFILE", 8, u"txt,bak,bat,cmd,val,appcache,csv,htaccess", nullptr,
     parserclass::FlagLiveSpelling},
    {u"XML", u"XML", 22, u"manifest,xml,xsd,xsl", u"xml.xml", 0},
};

// The prefix keeps a colour scheme and a document type apart even if their keys were equal. "CSS"
// has flags 0x7FFF0003, without bit 0x8, and gives keyPath\V9_SYNTAX_CSS; "default" has 0x7FFF000B
// and gives keyPath\V9_COLOR_default. Changing an entry's key or colour bit therefore moves it to
// another subkey.
std::u16string subkeyOf(const parserclass& entry, const char16_t* keyPath)
{
    std::u16string key(keyPath);
    key += (entry.flags & parserclass::FlagColorScheme) ? u"\\V9_COLOR_" : u"\\V9_SYNTAX_";
    key += entry.key.c_str();
    return key;
}

KyRegistryExW& settings(KyRegistryExW& registry)
{
    registry.reset(false, false);
    if (registry.registry) registry.registry->setRootKey(HKEY_CURRENT_USER);
    return registry;
}

}  // namespace

parserclass::Table* parserclass::table()
{
    if (heldTable) return heldTable.get();
    return installedTable;
}

void parserclass::useTable(Table* table) { installedTable = table; }

parserclass::Table* parserclass::builtInTable()
{
    // The language runs this initialiser once even when several threads arrive together, which the
    // use from any thread relies on. The table is never deleted, so its entries stay valid until
    // the process ends, with the scheme paths worked out at the first call.
    static Table* const table = [] {
        auto* made = new Table(true);
        for (const BuiltIn& b : builtIns)
            initializeParser(*made, b.description, b.key, b.kind, b.extensions, b.schemeFile, nullptr, b.extraFlags);
        return made;
    }();
    return table;
}

parserclass::Table* parserclass::makeRuntimeTable()
{
    // A second call returns the same table and does not read the settings again. heldTable is set
    // before the entries are added, so table() already answers the new table while it is being
    // filled.
    if (!heldTable) {
        heldTable = std::make_unique<Table>(true);
        initializeParsers(*heldTable);
    }
    return heldTable.get();
}

void parserclass::releaseRuntimeTable()
{
    if (!heldTable) return;
    // Must come before the reset, which frees the entries being written. The result is not looked
    // at, so a failed write does not keep the table alive; afterwards table() answers the
    // installed table again.
    writeToRegistry(heldTable.get(), RegistryKey);
    heldTable.reset();
}

parserclass::Table* parserclass::runtimeTable() { return heldTable.get(); }

void parserclass::buildSchemePath()
{
    // Cleared first, so an entry without a scheme file name ends with an empty path, which
    // loadLMDScheme takes as nothing to load.
    schemeFilePath.setString(u"");
    if (!schemeFileName.getLength()) return;
    // Without a program object the folder of the program itself is used. An install folder "D:/Q"
    // and the file "CSS.xml" give "D:/Q/ParserSchemes/syntax/CSS.xml"; with the colour bit set the
    // folder would be "color/".
    std::u16string path = prg ? std::u16string(prg->installFolder.c_str()) : KyPath::programDirectory();
    if (!path.empty() && path.back() != u'/') path += u'/';
    path += (flags & FlagColorScheme) ? u"ParserSchemes/color/" : u"ParserSchemes/syntax/";
    path += schemeFileName.c_str();
    schemeFilePath.setString(path.c_str());
}

void parserclass::initializeParser(Table& table, const char16_t* description, const char16_t* key, int kind,
                                   const char16_t* extensions, const char16_t* schemeFile, const char16_t* delimiters,
                                   uint32_t extraFlags)
{
    auto* entry = new parserclass();
    entry->description.setString(description);
    entry->key.setString(key);
    entry->kind = kind;
    entry->extensions.setString(extensions ? extensions : u"");
    // Has to precede buildSchemePath, which picks the colour or the syntax folder from these
    // flags.
    entry->flags |= extraFlags;
    if (schemeFile && *schemeFile) {
        entry->schemeFileName.setString(schemeFile);
        entry->buildSchemePath();
    }
    if (delimiters) entry->delimiters.setString(delimiters);
    // The order of adding is the order the lookups search in, and the first match wins: both
    // colour schemes have kind -1, so a search by that kind finds "default" and not
    // "default-dark".
    table.add(entry);
}

void parserclass::initializeParsers(Table& table)
{
    // The rows must be in the table before the settings are read, because readFromRegistry visits
    // only entries that exist. A subkey without a matching entry adds nothing.
    for (const BuiltIn& b : builtIns)
        initializeParser(table, b.description, b.key, b.kind, b.extensions, b.schemeFile, nullptr, b.extraFlags);
    readFromRegistry(&table, RegistryKey);
}

namespace {

// Opens (making it) each entry's subkey in turn and runs step on it; 0 when every open and step
// succeeded, -2 when any failed (the others still run), -1 without a table.
template <class Step>
int eachEntryKey(parserclass::Table* table, const char16_t* keyPath, Step step)
{
    if (!table) return -1;
    KyRegistryExW registry;
    settings(registry);
    // Without a registry object the call counts as a success and the entries keep the values they
    // have.
    if (!registry.registry) return 0;
    bool ok = true;
    for (size_t i = 0; i < table->size(); ++i) {
        parserclass* entry = table->at(i);
        if (!entry) continue;
        if (!registry.OpenKey(subkeyOf(*entry, keyPath).c_str(), true)) {
            ok = false;
            continue;
        }
        // &= does not short-circuit, so step runs for this entry even when an earlier one failed;
        // one false result is enough to turn the final answer into -2.
        ok &= step(registry, *entry);
        registry.CloseKey();
    }
    return ok ? 0 : -2;
}

}  // namespace

int parserclass::readFromRegistry(Table* table, const char16_t* keyPath)
{
    return eachEntryKey(table, keyPath, [](KyRegistryExW& registry, parserclass& entry) {
        bool ok = registry.ReadInteger(u"ParserFlags", entry.flags, KyRegistryExW::WriteBack);
        ok &= registry.ReadInteger(u"FileType", entry.kind, KyRegistryExW::WriteBack);
        ok &= registry.ReadString(u"Delimiters", entry.delimiters, KyRegistryExW::WriteBack);
        ok &= registry.ReadString(u"Description", entry.description, KyRegistryExW::WriteBack);
        ok &= registry.ReadString(u"FileExtensions", entry.extensions, KyRegistryExW::WriteBack);
        // The scheme path is not stored back: a moved installation finds its files anew.
        registry.ReadString(u"SchemeFileV220-x64", entry.schemeFilePath, 0);
        // The result of reading the scheme path is not part of ok, so that value alone cannot make
        // the reading answer -2.
        return ok;
    });
}

int parserclass::writeToRegistry(Table* table, const char16_t* keyPath)
{
    return eachEntryKey(table, keyPath, [](KyRegistryExW& registry, parserclass& entry) {
        // Each further write is joined with &=, so one value that cannot be written does not stop
        // those after it.
        bool ok = registry.WriteInteger(u"ParserFlags", static_cast<int>(entry.flags));
        ok &= registry.WriteInteger(u"FileType", entry.kind);
        ok &= registry.WriteString(u"Delimiters", entry.delimiters, 0);
        ok &= registry.WriteString(u"Description", entry.description, 0);
        ok &= registry.WriteString(u"FileExtensions", entry.extensions, 0);
        ok &= registry.WriteString(u"SchemeFileV220-x64", entry.schemeFilePath, 0);
        return ok;
    });
}

// ---- schemes ----

int parserclass::loadLMDScheme(KyEditDocument* document, parserclass* entry)
{
    if (!document || !entry) return -1;
    if (!entry->schemeFilePath.getLength()) return 1;
    // The file is loaded into a copy that replaces the document's set only once the load has
    // succeeded. A failed load thus leaves the document with its old schemes, and other holders of
    // the old set see no change.
    auto set = std::make_shared<KySchemeSet>(document->schemes ? *document->schemes : KySchemeSet());
    const bool color = (entry->flags & FlagColorScheme) != 0;
    try {
        set->load(entry->key.c_str(), entry->schemeFilePath.c_str(), color);
    } catch (const Exception&) {
        displayMessage(entry, color ? 2 : 3);
        return -3;
    }
    document->schemes = set;
    return 0;
}

int parserclass::loadLMDSchemes(Table* table, KyEditDocument* document)
{
    if (!table || !document) return -1;
    for (size_t i = 0; i < table->size(); ++i) {
        const int result = loadLMDScheme(document, table->at(i));
        // A result of 1, no scheme file, is not a failure: "Text File" has none and the loop goes
        // on. A null entry gives -1 and ends it. Schemes loaded before a failure stay in the
        // document.
        if (result < 0) return result;
    }
    return 0;
}

void parserclass::displayMessage(const parserclass* entry, int type)
{
    if (!entry || (type != 2 && type != 3)) return;
    std::u16string text = u"Could not load the editor parser ";
    text += type == 2 ? u"color" : u"syntax";
    text += u" scheme";
    if (entry->description.getLength()) {
        text += u" for ";
        text += entry->description.c_str();
    }
    text += u".";
    KyTDInfo info;
    const std::u16string footer = u"File: " + std::u16string(entry->schemeFilePath.c_str());
    info.setFooterInfo(footer.c_str(), 0);
    KyTaskDialogMBW(nullptr, text.c_str(), u"Quillmark: Could Not Load Scheme", MB_SETFOREGROUND | MB_ICONERROR,
                    u"Can't load scheme.", &info);
}

void parserclass::set(parserclass* entry, KyEditDocument* document, unsigned int options)
{
    if (!document) return;
    // With highlighting off, by option or by the entry's own flag, only the syntax scheme is
    // emptied. The colour scheme in use is kept, so SetDark has no effect on this branch.
    if (!entry || (options & SetNoHighlighting) || !(entry->flags & FlagHighlighting)) {
        document->setSchemes(document->colorScheme(), u"");
        if (!entry) return;
    } else {
        // Colour schemes and plain text get a colour scheme but no syntax scheme: kind 8 gives an
        // empty name, while kind 11 gives "CSS".
        const bool none = entry->kind == -1 || entry->kind == 8 || KyWide::icmp(entry->key.c_str(), u"default") == 0;
        // The names given here are the entry keys that loadLMDScheme loads the files under, so the
        // two literals must stay equal to the keys in builtIns.
        document->setSchemes((options & SetDark) ? u"default-dark" : u"default", none ? u"" : entry->key.c_str());
    }
    document->separators = entry->delimiters.c_str();
    // Views already showing these schemes keep their lexer: a new one restyles the whole text.
    for (KyEditView* view : document->views()) view->refreshSchemes();
}

void parserclass::set(parserclass* entry, KyEditView* view, unsigned int options)
{
    // The entry is applied to the view's document, so other views of that document change with it.
    if (view) set(entry, view->editDocument(), options);
}

// ---- lookups ----

parserclass* parserclass::getParserClassPointer(Table* table, int type, int kind, const char16_t* key)
{
    if (!table) return nullptr;
    for (size_t i = 0; i < table->size(); ++i) {
        parserclass* entry = table->at(i);
        if (!entry) continue;
        if (type == 2 && entry->kind == kind) return entry;
        // A null key is compared as empty text, so it matches only an entry whose key is empty.
        if (type == 1 && KyWide::icmp(entry->key.c_str(), key ? key : u"") == 0) return entry;
    }
    return nullptr;
}

const char16_t* parserclass::getString(int type, int forKind) const
{
    switch (type) {
    case 3:
        return (flags & FlagHighlighting) ? u"On" : u"Off";
    case 2:
        return description.c_str();
    case 1:
        // Only this type looks at forKind. The pointer belongs to the entry's own string, so it
        // must not be used after that string changes or the entry is freed.
        return forKind == -1 || forKind == kind ? extensions.c_str() : nullptr;
    default:
        return nullptr;
    }
}

const char16_t* parserclass::getString(Table* table, int type, int forKind, long long start)
{
    if (!table) return nullptr;
    // A negative start counts as 0.
    for (size_t i = start < 0 ? 0 : static_cast<size_t>(start); i < table->size(); ++i) {
        const parserclass* entry = table->at(i);
        if (!entry) continue;
        if (type == 1) {
            // Kind 11 finds "css,less,scss". With -1 the first entry from start answers, even when
            // its list is empty, as it is for the colour schemes.
            if (forKind == -1 || entry->kind == forKind) return entry->extensions.c_str();
            continue;
        }
        // For the other types the first entry from start answers, whatever its kind, so a caller
        // steps through the table by raising start.
        return entry->getString(type, forKind);
    }
    return nullptr;
}

const char16_t* parserclass::getStringByDescription(Table* table, int type, const char16_t* description, long long start)
{
    if (!table || type != 1) return nullptr;
    for (size_t i = start < 0 ? 0 : static_cast<size_t>(start); i < table->size(); ++i) {
        const parserclass* entry = table->at(i);
        // "c++" finds the C++ entry and answers its key "CPP".
        if (entry && (!description || KyWide::icmp(entry->description.c_str(), description) == 0))
            return entry->key.c_str();
    }
    return nullptr;
}

bool parserclass::hasExtension(const char16_t* ext) const
{
    if (!ext || !*ext) return false;
    const size_t n = std::char_traits<char16_t>::length(ext);
    const char16_t* p = extensions.c_str();
    while (*p) {
        const char16_t* comma = p;
        while (*comma && *comma != u',') ++comma;
        // Comparing the lengths first keeps "h" from matching the start of "hpp". For "pyw" in
        // "py,pw,pyw" the first two pieces fail on length and the third matches. Blanks around a
        // comma are not skipped, so they would count as part of the extension.
        if (static_cast<size_t>(comma - p) == n && KyWide::nicmp(p, ext, n) == 0) return true;
        // At the last piece p stays on the terminating null, which ends the loop.
        p = *comma ? comma + 1 : comma;
    }
    return false;
}
