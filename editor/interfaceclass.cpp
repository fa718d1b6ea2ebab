/*
 * Keeps the interface settings that need work at run time: the file dialog's filter list, the
 * default validation mode and the measures of the results window. Construction sets the list
 * limits, merges the stored filters with the built-in ones, and then records the position of each
 * known filter, which getDialogFilterIndex later hands out. That order matters, because positions
 * taken before the merge would point at the wrong entries. The validation mode is held as a name
 * and translated to and from a number through the engine's current configuration.
 */
#include "interfaceclass.h"

#include <optional>
#include <string>

#include "GlobalConfigClass.h"
#include "KyEnvironment.h"
#include "KyMainWindowStatus.h"
#include "KyRegistryExW.h"
#include "KyWide.h"
#include "QXEBinding.h"
#include "QXEEditorIds.h"
#include "prgclass.h"
#include "volatileclass.h"

// The text before "(" identifies a filter. Changing it here means a stored entry with the old text
// is no longer recognised and stays in the list beside the new one, and findFilterIndexes needs
// its prefixes changed to match.
const char16_t* const interfaceclass::BuiltInFilters[15] = {
    u"XML Files (*.xml,*.xsd)",
    (u"Web Files (*.css;*.htm;*.html;*.php;*.php?;*.asp;*.xht;*.?html;*.shtm;*.asa;*.?spx;*.js;*.jsp;*.cfm;*.cfml;"
     u"*.dwt;*.tpl;*.appcache;*.json;*.htaccess)"),
    u"VBScript Files (*.vb;*.vbs;*.bas)",
    u"Text Files (*.txt)",
    u"PHP/ASP/JSP/CFM Files (*.php;*.php?;*.asa;*.asp;*.?spx;*.jsp;*.cfm;*.cfml)",
    u"Perl Files (*.perl;*.pl;*.pls,*.plx;*.pm;*.cgi)",
    u"Pascal/Delphi Files (*.pas)",
    u"JSON Files (*.json;*.jsonl;*.ndjson)",
    u"JavaScript Files (*.js;*.mjs;*.cjs)",
    u"HTML Files (*.htm;*.html;*.xht;*.?html;*.shtm;*.tpl)",
    u"Graphic Files (*.bmp;*.gif;*.jpg;*.jpeg;*.png;*.webp)",
    u"CSV Files (*.csv)",
    u"CSS Files (*.css)",
    u"C/C++ Files (*.c;*.cpp;*.h;*.hpp)",
    u"All Files (*.*)",
};

namespace {

// With 15 built-in filters this leaves room for five of the user's own.
constexpr long long FileFiltersLimit = 20;

// A filter's description: the text before its first "(", or the whole text.
std::u16string description(const char16_t* filter)
{
    // The blank before the bracket is kept: "Text Files (*.txt)" gives "Text Files " with its
    // blank, so a stored "Text Files(*.txt)" counts as a different filter.
    std::u16string text(filter ? filter : u"");
    const size_t open = text.find(u'(');
    return open == std::u16string::npos ? text : text.substr(0, open);
}

}  // namespace

interfaceclass::interfaceclass(KyRegistryExW* registry, volatileclass* state)
{
    recentFiles.listLimit = 15;
    openFromWebURLs.listLimit = 30;
    openFromWebAgents.listLimit = 30;
    openFromWebLanguages.listLimit = 30;
    openFromWebUsernames.listLimit = 20;
    openFromWebPasswords.listLimit = 20;
    openFromWebPOSTData.listLimit = 30;
    recentFolders.listLimit = 15;
    webBrowserURLs.listLimit = 20;
    fileFilters.listLimit = FileFiltersLimit;

    buildFileFilters(registry, state);
    findFilterIndexes();

    // The shell views start in the user's home folder (there are no drive letters here).
    const std::optional<std::u16string> homeFolder = KyEnvironment::get(u"HOME");
    // Only an absolute path is taken; a missing, empty or relative HOME gives the root folder.
    const StrStore home(homeFolder && !homeFolder->empty() && (*homeFolder)[0] == u'/' ? homeFolder->c_str() : u"/");
    selectedFolder = home;
    selectedFolder2 = home;
}

void interfaceclass::buildFileFilters(KyRegistryExW* registry, volatileclass* state)
{
    const bool read = registry && fileFilters.readFromRegistry(registry, HKEY_CURRENT_USER, FileFiltersKey, -2, 0) == 1;
    // A copy from before the merge, compared at the end to see whether anything has to be written.
    const StringArrayStore asStored(fileFilters);
    for (const char16_t* builtIn : BuiltInFilters) {
        const std::u16string wanted = description(builtIn);
        StrStore text(builtIn);
        // A stored entry of the same description keeps its own text (the user's pattern list).
        for (long long i = static_cast<long long>(fileFilters.getCount()) - 1; i >= 0; --i) {
            // Walking backwards lets entries be removed without disturbing the indexes still to
            // come. If several entries share the description, all are removed and the one nearest
            // the front supplies the text, being copied last.
            StrStore* entry = fileFilters.getStrStorePtr(i);
            if (!entry) continue;
            const std::u16string have = description(entry->c_str());
            if (KyWide::icmp(have.c_str(), wanted.c_str()) == 0) {
                text = *entry;
                fileFilters.removePointerAtIndex(static_cast<size_t>(i));
            }
        }
        fileFilters.addStringEx2(static_cast<const KyStuff::StringBase*>(&text), 2, nullptr,
                                 StringArrayStore::AddNoLimit | StringArrayStore::AddAcceptEmpty);
    }
    if (static_cast<long long>(fileFilters.getCount()) > FileFiltersLimit)
        fileFilters.resize(static_cast<size_t>(FileFiltersLimit));

    // A list that is stored as it stands is not written again (every start would rewrite it).
    if (!registry || (read && fileFilters == asStored)) return;
    // A list that cannot be written ends the program when a state object was given; without one
    // the failure is passed over.
    if (!fileFilters.writeToRegistry(registry, HKEY_CURRENT_USER, FileFiltersKey, -2, 0) && state)
        state->quitProgram();
}

void interfaceclass::findFilterIndexes()
{
    struct Prefix {
        const char16_t* text;
        int32_t interfaceclass::*index;
    };
    // Pairs each description prefix with the member that receives its position, so a new filter
    // index needs only a row here and its field.
    static const Prefix prefixes[] = {
        {u"CSS Files", &interfaceclass::filterIndexCSS},
        {u"CSV Files", &interfaceclass::filterIndexCSV},
        {u"HTML Files", &interfaceclass::filterIndexHTML},
        {u"JavaScript Files", &interfaceclass::filterIndexJavaScript},
        {u"JSON", &interfaceclass::filterIndexJSON},
        {u"PHP/ASP/JSP/CFM Files", &interfaceclass::filterIndexPHP},
        {u"Text Files", &interfaceclass::filterIndexText},
        {u"Web Files", &interfaceclass::filterIndexWeb},
        {u"XML Files", &interfaceclass::filterIndexXML},
    };
    // Positions count from 1, so a filter missing from the list falls back to the first entry.
    for (const Prefix& prefix : prefixes) this->*prefix.index = 1;
    const size_t count = fileFilters.getCount();
    for (size_t i = 0; i < count; ++i) {
        const StrStore* entry = fileFilters.getStrStorePtr(static_cast<long long>(i));
        if (!entry || entry->getLength() == 0) continue;
        for (const Prefix& prefix : prefixes) {
            const size_t n = KyWide::len(prefix.text);
            // Case counts in this comparison. An entry at index 3 that starts with "Text Files"
            // sets filterIndexText to 4; when two entries share a prefix, the later one wins.
            if (entry->getLength() >= n && KyWide::ncmp(entry->c_str(), prefix.text, n) == 0)
                this->*prefix.index = static_cast<int32_t>(i + 1);
        }
    }
}

int interfaceclass::getDialogFilterIndex(int kind, const StrStore& name) const
{
    const bool empty = name.getLength() == 0;
    // Zero can stand for "nothing chosen" because real positions start at 1. Kind 8 with
    // "notes.txt" gives the text filter, while "notes.md" leaves zero and ends at the web filter.
    int32_t chosen = 0;
    switch (kind) {
    case 1:
        // An empty name is not accepted here as it is for most other kinds, so it gets the web
        // filter.
        if (name.endsWithNoCase(u"html") || name.endsWithNoCase(u"htm")) chosen = filterIndexHTML;
        break;
    case 8:
        if (empty || name.endsWithNoCase(u".txt")) chosen = filterIndexText;
        break;
    case 11:
        if (empty || name.endsWithNoCase(u".css")) chosen = filterIndexCSS;
        break;
    case 13:
        if (empty || name.endsWithNoCase(u".js")) chosen = filterIndexJavaScript;
        break;
    case 22:
        if (empty || name.endsWithNoCase(u".xml")) chosen = filterIndexXML;
        break;
    case 38:
    case 42:
    case 43:
        // "jsonl" needs its own test because it does not end in "json".
        if (empty || name.endsWithNoCase(u"json") || name.endsWithNoCase(u"jsonl")
            || name.endsWithNoCase(u"ndjson"))
            chosen = filterIndexJSON;
        break;
    case 40:
        if (empty || name.endsWithNoCase(u".csv")) chosen = filterIndexCSV;
        break;
    default:
        if (name.endsWithNoCase(u".php")) chosen = filterIndexPHP;
        break;
    }
    return chosen != 0 ? chosen : filterIndexWeb;
}

// The number is looked up at each call, since only the name is stored. -1 means that no mode is
// set, or that the program object, configuration or engine is not available.
int interfaceclass::getDefaultJobSubtype_AsInt() const
{
    if (defaultValidationMode.getLength() == 0 || !prg) return -1;
    const int64_t configuration = prg->runtime.getEditorConfiguration();
    if (configuration < 0 || !QXEIsBound()) return -1;
    return static_cast<int>(
        QXEGetInteger4EZW(configuration, QXENameModeIndex, defaultValidationMode.c_str()));
}

void interfaceclass::setDefaultJobSubtype(int n)
{
    // Cleared before any check, so every early return leaves no default mode and
    // getDefaultJobSubtype_AsInt then gives -1.
    defaultValidationMode.reset();
    if (n <= 0 || !prg) return;
    const int64_t configuration = prg->runtime.getEditorConfiguration();
    if (configuration < 0 || !QXEIsBound()) return;
    const char16_t* name = QXEGetString2W(configuration, QXEConfigModeName, n);
    if (name) defaultValidationMode.setString(name);
}

int interfaceclass::getResultsWindow_PageControlFontSize() const
{
    const KyMainWindowStatus* mainWindow = KyGetMainWindowStatus();
    const int size = mainWindow ? mainWindow->fontPointSize() : 9;
    // Without a main window this gives 9, or 10 with the larger font switched on.
    return size + ((flags4 & interfaceclass::Flags4LargerResultsFont) ? 1 : 0);
}

int interfaceclass::getResultsWindow_TreeViewItemHeight(int dpi) const
{
    // -1 asks for the main window's resolution, or 96 when there is none.
    if (dpi == -1) {
        const KyMainWindowStatus* mainWindow = KyGetMainWindowStatus();
        dpi = mainWindow ? mainWindow->currentDPI() : 96;
    }
    // The adjustments add up: another font at 192 dpi with the larger size goes 19, 18, 16, 18. An
    // empty font name is treated like Segoe UI.
    int height = 19;
    if (resultsWindowFontName.getLength() > 0 && !resultsWindowFontName.matchNoCase(u"Segoe UI")) height = 18;
    if (dpi >= 192) height -= 2;
    if (flags4 & interfaceclass::Flags4LargerResultsFont) height += 2;
    return height;
}
