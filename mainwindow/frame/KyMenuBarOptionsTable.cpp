// The menu bar's table: the Options and Help menus and the maintainer submenu.
#include "KyMenuTables.h"

namespace {

using namespace KyMenuKindShort;

// Describes the items of the Options and Help menus, one row each: container, name, caption, key,
// kind bits, click handler and popup handler. KyFormCommands::buildTables reads the rows in order,
// so rows with the same container appear on screen in the order they have here. A Sub row is also
// a container: its name is what the rows of its submenu give in their first field. A row that
// names no handler is served by its name plus "Click", which bindTables looks up later.
const KyMenuRow menuBarOptionsRows[] = {
    // ---- Options ----
    {"Options", u"OptionsLiveSpell", u"Live Spelling", "", Chk},
    {"Options", u"OptionsOfflineMode", u"O&ffline Mode", "", Chk},
    {"Options", u"OptionsSyntaxHighlighting", u"&Syntax Highlighting", "", Chk | Sep},
    {"Options", u"OptionsWordWrap", u"&Word Wrap", "", Chk},
    {"Options", u"OptionsWrapAtMargin", u"Wrap at Right &Margin Line", "", Chk},
    {"Options", u"OptionsEditorOptions", u"&Editor Options...", "Ctrl+F3", Sep},
    {"Options", u"OptionsSpellChecker", u"S&pelling Options...", "", Hid},
    {"Options", u"OptionsValidatorEngineOptions", u"&Validator Engine Options", "", Sub | Sep, nullptr,
     u"OptionsValidatorEngineOptionsPopup"},
    {"Options", u"OptionsHTMLConfigurationEditor", u"C&onfiguration Editor", "", Sub, nullptr,
     u"OptionsHTMLConfigurationEditorPopup"},
    // "F" is Offline Mode's letter in this menu already: this item takes "i".
    {"Options", u"OptionsEditConfigurationFiles", u"Edit Configuration F&iles", "", Sub},
    {"Options", u"OptionsLogging", u"&Logging", "", Sub | Sep, nullptr, u"OptionsLoggingPopup"},
    {"OptionsValidatorEngineOptions", u"OptionsEnableAccessibilityChecking", u"Enable &Accessibility Checking", "", Chk},
    {"OptionsValidatorEngineOptions", u"OptionsEnableCSSChecking", u"Enable &CSS Syntax Checking", "", Chk},
    {"OptionsValidatorEngineOptions", u"OptionsEnableHTMLTidy", u"Enable HTML &Tidy Messages", "", Chk},
    {"OptionsValidatorEngineOptions", u"OptionsEnableJavaScript", u"Enable Ja&vaScript Lint Messages", "", Chk | Hid},
    {"OptionsValidatorEngineOptions", u"OptionsEnableJSHint", u"Enable JS&Hint Messages", "", Chk},
    {"OptionsValidatorEngineOptions", u"OptionsEnableJSLint", u"Enable &JSLint Messages", "", Chk},
    {"OptionsValidatorEngineOptions", u"OptionsEnableMobile", u"Enable &Mobile Messages", "", Chk},
    {"OptionsValidatorEngineOptions", u"OptionsEnableNsgmls", u"Enable &Nsgmls Messages", "", Chk},
    {"OptionsValidatorEngineOptions", u"OptionsEnablePHP", u"Enable &PHP Syntax Messages", "", Chk},
    {"OptionsValidatorEngineOptions", u"OptionsEnableSecurity", u"Enable &Security Messages", "", Chk},
    {"OptionsValidatorEngineOptions", u"OptionsEnableSEO", u"Enable S&EO Messages", "", Chk},
    {"OptionsValidatorEngineOptions", u"OptionsEnableExtendedMessages", u"Enable E&xtended Messages", "", Chk},
    {"OptionsValidatorEngineOptions", u"ValidateDisplayResultsMessage", u"&Display 'Validate All' Results Message", "",
     Chk | Sep, u"ToolsValidateShowValidateAllMessageClick"},
    {"OptionsValidatorEngineOptions", u"OptionsValidatorEngineOptions2", u"Validator Engine &Options...", "Ctrl+F4",
     Sep, u"OptionsValidatorEngineOptionsClick"},
    {"OptionsHTMLConfigurationEditor", u"TBXItem3", u"&Edit Configuration...", "Ctrl+F5", 0,
     u"OptionsHTMLConfigurationEditorClick"},
    {"OptionsHTMLConfigurationEditor", u"SettingsHTMLConfigLoad1", u"&Load...", "Ctrl+Shift+Alt+L", Sep},
    {"OptionsHTMLConfigurationEditor", u"SettingsHTMLConfigSave1", u"&Save"},
    {"OptionsHTMLConfigurationEditor", u"SettingsHTMLConfigSaveAs1", u"Save &As..."},
    {"OptionsHTMLConfigurationEditor", u"OptionsConfigurationShowAdvanced", u"Show Advanced Options", "", Chk | Sep},
    {"OptionsHTMLConfigurationEditor", u"OptionsHTMLConfigExportPrograms", u"Export programs to file", "", Sep},
    {"OptionsHTMLConfigurationEditor", u"OptionsHTMLConfigImportPrograms", u"Import programs from file"},
    {"OptionsEditConfigurationFiles", u"OptionsValidatorEngineOptionsEditHTMLTidyProfiles", u"&HTML Tidy Profiles"},
    {"OptionsEditConfigurationFiles", u"OptionsValidatorEngineOptionsEditLinkCheckerConfig", u"&Link Checker"},
    {"OptionsEditConfigurationFiles", u"TBSubmenuItem7", u"&Inserters", "", Sub},
    {"TBSubmenuItem7", u"OptionsCSSInserter", u"&CSS", "", Sub},
    {"TBSubmenuItem7", u"OptionsTagInserter", u"&HTML", "", Sub},
    {"TBSubmenuItem7", u"OptionsJavaScriptInserter", u"&JavaScript", "", Sub},
    {"TBSubmenuItem7", u"OptionsPHPInserter", u"&PHP", "", Sub},
    {"TBSubmenuItem7", u"OptionsUserInserter", u"&User", "", Sub},
    {"OptionsCSSInserter", u"OptionsCSSInserterEdit", u"&Edit Configuration"},
    {"OptionsCSSInserter", u"OptionsCSSInserterReload", u"&Reload Configuration"},
    {"OptionsTagInserter", u"OptionsTagInserterEdit", u"&Edit Configuration"},
    {"OptionsTagInserter", u"OptionsTagInserterReload", u"&Reload Configuration"},
    {"OptionsJavaScriptInserter", u"OptionsJavaScriptInserterEdit", u"&Edit Configuration"},
    {"OptionsJavaScriptInserter", u"OptionsJavaScriptInserterReload", u"&Reload Configuration"},
    {"OptionsPHPInserter", u"OptionsPHPInserterEdit", u"&Edit Configuration"},
    {"OptionsPHPInserter", u"OptionsPHPInserterReload", u"&Reload Configuration"},
    {"OptionsUserInserter", u"OptionsUserInserterEdit", u"&Edit Configuration"},
    {"OptionsUserInserter", u"OptionsUserInserterReload", u"&Reload Configuration"},
    {"OptionsLogging", u"OptionsLoggingEnable", u"&Enable Logging", "Alt+F5", Chk},
    {"OptionsLogging", u"OptionsLoggingView", u"&View Log"},
    {"OptionsLogging", u"OptionsLoggingDelete", u"&Delete Log"},

    // ---- Help ----
    {"HelpAbout", u"HelpContents", u"&Help", "Ctrl+F1"},
    {"HelpAbout", u"HelpOnline", u"&Online Help"},
    {"HelpAbout", u"LinksQXEHome", u"Ho&me Page", "", Sep},
    {"HelpAbout", u"HelpStartupTips", u"Startup &Tips"},
    {"HelpAbout", u"HelpCheckVersion", u"Check for &Updates"},
    {"HelpAbout", u"CopyProgramInfoToClipboard", u"Copy Program Info to Clipboard"},
    {"HelpAbout", u"Links", u"&Links", "", Sub | Sep},
    {"HelpAbout", u"HelpAboutQXE", u"&About Quillmark", "", Sep},
    {"Links", u"LinksRecommendedResources", u"&Recommended Resources"},
    {"Links", u"LinksSupportForum", u"Support &Forum"},
    {"Links", u"LinksSupport", u"&Support Page"},
    {"Links", u"LinksWhatsNew", u"What's &New?"},

    // ---- the maintainer's submenu: never shown, its items do nothing ----
    {"ZenkoSubmenu", u"CrashItem", u"Crash"},
    {"ZenkoSubmenu", u"ZenkoUnicodeDataProcess", u"Unicode"},
    {"ZenkoSubmenu", u"ZenkoGeneratePHPInserterConfig", u"Create PHP Inserter"},
    {"ZenkoSubmenu", u"ZenkoProcessSomething", u"Process Something"},
    {"ZenkoSubmenu", u"SpTBXItem3", u"Customize Toolbar"},
};

}  // namespace

// Hands the rows to KyFormCommands, which also uses this table to decide that a row's key is a
// live shortcut: Ctrl+F3 on OptionsEditorOptions works in the window, while a toolbar row with the
// same key would only display it. A new key must therefore differ from those of both menu-bar
// tables. The containers Options, HelpAbout and ZenkoSubmenu have no row here; their menus have to
// come from another table, or buildTables throws. A renamed row without a handler of its own needs
// its handler renamed too, or bindTables disables the item.
std::span<const KyMenuRow> KyMenuBarOptionsTable()
{
    // The span covers the static array itself, so it stays valid for the whole run and row
    // addresses remain comparable. Nesting is followed by name alone:
    // OptionsEditConfigurationFiles holds TBSubmenuItem7, which holds OptionsCSSInserter, which
    // holds OptionsCSSInserterEdit. A submenu may stand after the rows that use it, because all
    // menus are made before any item is placed, but its name must match letter for letter.
    return menuBarOptionsRows;
}
