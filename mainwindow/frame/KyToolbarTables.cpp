// The toolbars' table: the five toolbars and their buttons' drop-downs.
#include "KyMenuTables.h"

namespace {

using namespace KyMenuKindShort;

const KyToolbarPlace toolbars[] = {
    {"FileToolbarSPX", u"File Toolbar", true},
    {"MainToolbarSPX", u"Main Toolbar", true},
    {"EditorToolbarSPX", u"Editor Toolbar", true},
    {"WBToolbar", u"Browser Toolbar", false},
    {"ResultsLinksToolbar", u"", false},
};

const KyMenuRow toolbarRows[] = {
    // ---- Main toolbar ----
    {"MainToolbarSPX", u"ValidateBigBtn", u"Validate", "", Sub | Text, u"ToolsValidateClick", u"ValidateBigBtnPopup"},
    {"MainToolbarSPX", u"SpTBXSubmenuItem7", u"Options", "", 0, nullptr, nullptr, u"OptionsValidatorEngineOptions"},
    {"MainToolbarSPX", u"TidyBtn", u"Pretty Print and Fix", "", Sub | Text | Sep, u"ToolsTidyClick",
     u"ToolsTidyProfilesSubmenuPopup"},
    {"MainToolbarSPX", u"EditUndoBtn", u"Undo", "", Sep, u"EditUndoClick"},
    {"MainToolbarSPX", u"EditRedoBtn", u"Redo", "", 0, u"EditRedoClick"},
    {"MainToolbarSPX", u"EditCutBtn", u"Cut", "", Sep, u"EditCutClick"},
    {"MainToolbarSPX", u"EditCopyBtn", u"Copy", "", 0, u"EditCopyClick"},
    {"MainToolbarSPX", u"EditPasteBtn", u"Paste", "", 0, u"EditPasteClick"},
    {"MainToolbarSPX", u"SearchFindBtn", u"Find", "", Sub | None | Sep},
    {"MainToolbarSPX", u"SearchReplaceBtn", u"Replace", "", Sub | None},
    {"MainToolbarSPX", u"SpellCheckBigBtn", u"Spell Check", "", Sub | Text | Sep, u"ToolsSpellCheckClick"},
    {"TidyBtn", u"TidyWithDialogBtn", u"Pretty Print/Fix Dialog...", "Ctrl+F11", 0, u"ToolsTidyClick"},
    {"TidyBtn", u"TidyNoDialogBtn", u"Pretty Print/Fix", "Ctrl+F12", 0, u"ToolsTidyClick"},
    {"TidyBtn", u"TidyHelpBtn", u"Help", "", Sep},
    {"SearchFindBtn", u"SearchFindAllOpenBtn", u"Find in all placeholder", "", 0, u"SearchFindClick"},
    {"SearchReplaceBtn", u"SearchReplaceAllOpenBtn", u"Replace in all placeholder", "", None},
    {"SpellCheckBigBtn", u"SpellCheckBtnItem", u"Spell Check...", "", 0, u"ToolsSpellCheckClick"},
    {"SpellCheckBigBtn", u"SpellCheckAllBtnItem", u"Spell Check All...", "", 0, u"ToolsSpellCheckAllClick"},
    {"SpellCheckBigBtn", u"SpellingOptions", u"Spelling Options", "", Sep, u"OptionsSpellCheckerClick"},

    // ---- File toolbar ----
    {"FileToolbarSPX", u"FileNewBtn", u"New", "", 0, u"FileNewClick", nullptr, u"FileNewFromTemplate"},
    {"FileToolbarSPX", u"FileOpenBtn", u"Open", "", Sub, u"FileOpenClick"},
    {"FileToolbarSPX", u"FileOpenFromTheWebBtn", u"Open from the Web", "", 0, u"FileOpenFromTheWebClick"},
    {"FileToolbarSPX", u"FileCloseBtn", u"Close", "", Sep, u"FileCloseClick"},
    {"FileToolbarSPX", u"FileReloadBtn", u"Reload", "", Sub, u"FileReloadClick"},
    {"FileToolbarSPX", u"FileSaveBtn", u"Save", "", Sep, u"FileSaveClick"},
    {"FileToolbarSPX", u"FileSaveAllBtn", u"Save All", "", 0, u"FileSaveAllClick"},
    {"FileToolbarSPX", u"FilePrintSubmenuBtn", u"Print", "", Sub | Sep, u"FilePrintClick"},
    {"FileToolbarSPX", u"HelpContentsBtn", u"Help", "", Sep, u"HelpContentsClick", nullptr, u"HelpAbout"},
    {"FileOpenBtn", u"TBXSubmenuItem2", u"Open from Recent Folder", "", 0, nullptr, nullptr, u"FileOpenFromRecentFolder"},
    {"FileReloadBtn", u"FileReloadAllBtn", u"Reload All", "", 0, u"FileReloadAllClick"},
    {"FilePrintSubmenuBtn", u"FilePrintBtn", u"&Print...", "Ctrl+P", 0, u"FilePrintClick"},
    {"FilePrintSubmenuBtn", u"TBItem10", u"Print Previe&w", "", 0, u"FilePrintPreviewClick"},
    {"FilePrintSubmenuBtn", u"TBXSubmenuItem6", u"Print &Options", "", Sep, nullptr, nullptr, u"FilePrintOptionsSubmenu"},

    // ---- Editor toolbar ----
    {"EditorToolbarSPX", u"FileCloseSmallBtn", u"Close Document (Ctrl+W)", "", 0, u"FileCloseClick"},
    {"EditorToolbarSPX", u"ViewExternalBtn", u"View with Browser/External Viewer (Alt+F8)", "", Sep},
    {"EditorToolbarSPX", u"ViewLineNumbersBtn", u"Show/Hide Line Numbers", "", Sep | Chk, u"ViewLineNumbersClick"},
    {"EditorToolbarSPX", u"OptionsWordWrapBtn", u"Toggle Word Wrap", "", Chk, u"OptionsWordWrapClick"},
    {"EditorToolbarSPX", u"LineHighlightButton", u"Toggle Line Highlighting", "", Chk},
    {"EditorToolbarSPX", u"ViewGutterBtn", u"Show/Hide Gutter", "", Hid | Chk, u"ViewGutterClick"},
    {"EditorToolbarSPX", u"ViewSymbolsBtn", u"Show/Hide Special Symbols", "", Chk, u"ViewSymbolsButtonClick"},
    {"EditorToolbarSPX", u"ViewSplitViewBtn", u"Split View (F10)", "", Sep | Chk, u"ViewSplitViewClick"},
    {"EditorToolbarSPX", u"ViewHorzSplitBtn", u"Toggle Horizontal or Vertical Split for Split View", "", Chk},
    {"EditorToolbarSPX", u"SpellCheckSmallBtn", u"Spell Check (F7)", "", Sep, u"ToolsSpellCheckClick"},
    {"EditorToolbarSPX", u"ValidateBtn", u"Validate Document/Check Syntax (F6)", "", 0, u"ToolsValidateClick"},
    {"EditorToolbarSPX", u"IndentBtn", u"Indent Block", "", Sep},
    {"EditorToolbarSPX", u"UnindentBtn", u"Unindent Block"},
    {"EditorToolbarSPX", u"ViewFullScreenBtn", u"Full Screen (F11)", "", Sep | Chk, u"ViewFullScreenClick"},
    {"EditorToolbarSPX", u"ViewShell1Btn", u"Show/Hide Shell 1 Window (Alt+F9)", "", Chk, u"ViewShell1Click"},
    {"EditorToolbarSPX", u"ViewBrowserBtn", u"Show/Hide Web Browser (F8)", "", Chk, u"ViewWebBrowserClick"},
    {"EditorToolbarSPX", u"SpTBXItem4", u"Previ&ous Message", "", Sep, u"ViewPreviousMessageClick"},
    {"EditorToolbarSPX", u"SpTBXItem7", u"&Next Message", "", 0, u"ViewNextMessageClick"},
    {"EditorToolbarSPX", u"PreviousResultsTabBtn", u"Previous Results Window Tab", "", 0,
     u"ViewPreviousResultsPageClick"},
    {"EditorToolbarSPX", u"NextResultsTabBtn", u"Next Results Window Tab", "", 0, u"ViewNextResultsPageClick"},
    {"EditorToolbarSPX", u"FirstTabBtn", u"First Document", "", Hid, u"ViewFirstDocumentClick"},
    {"EditorToolbarSPX", u"LastTabBtn", u"Last Document", "", Hid},

    // ---- Browser toolbar ----
    {"WBToolbar", u"WBBackBtn", u"Back"},
    {"WBToolbar", u"WBForwardBtn", u"Forward"},
    {"WBToolbar", u"WBStopBtn", u"Stop", "", 0, u"WBStopButtonClick"},
    {"WBToolbar", u"WBRefreshBtn", u"Refresh"},
    {"WBToolbar", u"TBItem9", u"Go to 'WB Source' Tab in Editor (shows web browser source)", "", Sep,
     u"ViewWBSourceBtnClick"},
    {"WBToolbar", u"WBOptions", u"Options", "", Sub | Text | Sep, nullptr, u"WBOptionsPopup"},
    {"WBOptions", u"WBOptionsBrowse", u"&Browse Mode", "", Chk},
    {"WBOptions", u"WBOptionsPreview", u"&Preview Mode", "", Chk},
    {"WBOptions", u"WBOptionsAutoRefresh", u"Auto &Refresh in Preview Mode", "", Chk | Sep},
    {"WBOptions", u"WBOptionsAutoValidate", u"Auto &Validate in Browse Mode", "", Chk},
    {"WBOptions", u"WBOptionsPathMappingSubmenu", u"Path &Mapping", "", Sub | Sep, nullptr,
     u"WBOptionsPathMappingSubmenuPopup"},
    {"WBOptions", u"WBOptionsQuickDockSubmenu", u"&Quick Dock", "", Sub, nullptr, u"WBOptionsQuickDockSubmenuPopup"},
    {"WBOptions", u"WBOptionsHideWhenInactive", u"Hide When Inactive", "", Chk | Sep},
    {"WBOptions", u"WBOptionsSilentMode", u"Silent Mode", "", Chk},
    {"WBOptions", u"WBOptionsUndockedStatusBar", u"View Undocked S&tatus Bar", "", Chk},
    {"WBOptions", u"WBOptionsStatusBar", u"View St&atus Bar", "", Chk},
    {"WBOptions", u"WBOptionsFind", u"&Find (on This Page)...", "", Hid},
    {"WBOptions", u"WBOptionsPrint", u"Pri&nt", "", Hid},
    {"WBOptions", u"WBOptionsClearHistory", u"&Clear Browser History", "", Sep},
    {"WBOptions", u"WBOptionsHelp", u"&Help with Integrated Web Browser", "", Sep, u"WBHelpBtnClick"},
    {"WBOptions", u"WBOptionsQuickHelp", u"Q&uick Help"},
    {"WBOptionsPathMappingSubmenu", u"WBOptionsPathMappingEnable", u"Enable Path &Mapping", "", Chk},
    {"WBOptionsPathMappingSubmenu", u"WBOptionsPathMappingInternalLinks", u"Map Internal Links", "", Chk},
    {"WBOptionsPathMappingSubmenu", u"WBOptionsPathMappingNavUrl", u"Map Navigated URL Only", "", Chk},
    {"WBOptionsPathMappingSubmenu", u"WBOptionsPathMappingOptions", u"Path Mapping &Options...", "", Sep},
    {"WBOptionsQuickDockSubmenu", u"WBOptionsQuickDockBottom", u"&Bottom"},
    {"WBOptionsQuickDockSubmenu", u"WBOptionsQuickDockLeft", u"&Left"},
    {"WBOptionsQuickDockSubmenu", u"WBOptionsQuickDockRight", u"&Right"},
    {"WBOptionsQuickDockSubmenu", u"WBOptionsQuickDockTab", u"&Tab"},
    {"WBOptionsQuickDockSubmenu", u"WBOptionsQuickDockUndock", u"&Undock", "", Sep},

    // ---- Links toolbar ----
    {"ResultsLinksToolbar", u"LinksPlayBtn", u"&Check Links", "", Text},
    {"ResultsLinksToolbar", u"LinksStopBtn", u"&Stop Checking Links"},
    {"ResultsLinksToolbar", u"SpTBXItem5", u"&Link Checking Options", "", Sep, u"LinksNetworkOptionsBtnClick"},
    {"ResultsLinksToolbar", u"SpTBXItem6", u"&Help", "", 0, u"LinksHelpBtnClick"},
};

}  // namespace

std::span<const KyToolbarPlace> KyToolbarPlaces()
{
    return toolbars;
}

std::span<const KyMenuRow> KyToolbarTable()
{
    return toolbarRows;
}
