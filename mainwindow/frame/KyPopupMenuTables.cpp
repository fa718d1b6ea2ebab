// The context menus' table: the nine context menus and their submenus.
#include "KyMenuTables.h"

namespace {

using namespace KyMenuKind;
constexpr unsigned Sub = Submenu;
constexpr unsigned Hid = Hidden;
constexpr unsigned Sep = SeparatorBefore;
constexpr unsigned Chk = Checkable;

const KyContextMenuPlace menus[] = {
    {"DockPopup", nullptr},
    {"ResultsTabsPopup", u"ResultsTabsPopupPopup"},
    {"EditorPopupMenu", u"EditorPopupMenuPopup"},
    {"GenericEditPopup", u"GenericEditPopupPopup"},
    {"OpenDocsPopup", u"OpenDocsPopupPopup"},
    {"ShellListPopupMenu", nullptr},
    {"LinkInfoPanelPopupMenu", nullptr},
    {"ResultsPopupMenu", u"ResultsPopupMenuPopup"},
    {"StatusBarPopupMenu", nullptr},
};

const KyMenuRow rows[] = {
    // ---- DockPopup ----
    {"DockPopup", u"DockPopupEditor", u"&Editor", "", 0, nullptr, nullptr, u"ViewEditorSubmenu"},
    {"DockPopup", u"DockPopupInserters", u"&Inserters", "", 0, nullptr, nullptr, u"ViewInserters"},
    {"DockPopup", u"Menus", u"&Menus", "", 0, nullptr, nullptr, u"ViewMenus"},
    {"DockPopup", u"DockPopupWindows", u"&Windows", "", 0, nullptr, nullptr, u"ViewWindows"},
    {"DockPopup", u"DockPopupToolbars", u"&Toolbars", "", 0, nullptr, nullptr, u"ViewToolbars"},

    // ---- ResultsTabsPopup ----
    {"ResultsTabsPopup", u"ResultsTabPopupHideResultsWindow", u"&Hide Results Window", "F9"},
    {"ResultsTabsPopup", u"ResultsTabPopupTabs", u"&Tabs", "", 0, nullptr, nullptr, u"ViewWindowsResultsWindowTabs"},

    // ---- EditorPopupMenu ----
    {"EditorPopupMenu", u"EditorPopupCopyLink", u"Copy Link"},
    {"EditorPopupMenu", u"EditorPopupOpenLink", u"Open Link"},
    {"EditorPopupMenu", u"EditorPopupOpenColorLink", u"Open Color URL"},
    {"EditorPopupMenu", u"EditorPopupValidate", u"&Validate", "", Sep, u"ToolsValidateClick", nullptr, u"ValidateBigBtn"},
    {"EditorPopupMenu", u"EditorPopupValidateWithWizard", u"Validate with Wi&zard", "Shift+F2", 0,
     u"ToolsValidateWithBatchWizardClick"},
    {"EditorPopupMenu", u"EditorPopupReload", u"&Reload", "Ctrl+Shift+R", Sep, u"FileReloadClick"},
    {"EditorPopupMenu", u"EditorPopupSave", u"&Save", "Ctrl+S", 0, u"FileSaveClick"},
    {"EditorPopupMenu", u"EditorPopupClose", u"&Close", "Ctrl+W", 0, u"FileCloseClick"},
    {"EditorPopupMenu", u"EditorPopupInsert", u"&Insert", "", Sep, nullptr, nullptr, u"TagsMenu"},
    {"EditorPopupMenu", u"EditorPopupFoldSubmenu", u"Fol&d", "", 0, nullptr, nullptr, u"FoldSubmenu"},
    {"EditorPopupMenu", u"EditorPopupSelection", u"Selection", "", Sub},
    {"EditorPopupMenu", u"EditorPopupSelectAll", u"Select All", "Ctrl+A", 0, u"EditSelectAllClick"},
    {"EditorPopupMenu", u"File2", u"&File", "", Hid, nullptr, nullptr, u"MainFileSubmenu"},
    {"EditorPopupMenu", u"TBXSubmenuItem4", u"Search", "", Hid, nullptr, nullptr, u"Search1"},
    {"EditorPopupMenu", u"TBXSubmenuItem3", u"View", "", Hid, nullptr, nullptr, u"MainViewSubmenu"},
    {"EditorPopupMenu", u"EditorPopupCut", u"Cut", "Ctrl+X", Sep, u"EditCutClick"},
    {"EditorPopupMenu", u"EditorPopupCopy", u"Copy", "Ctrl+C", 0, u"EditCopyClick"},
    {"EditorPopupMenu", u"EditorPopupPaste", u"Paste", "Ctrl+V", 0, u"EditPasteClick"},
    {"EditorPopupMenu", u"EditorPopupGotoBookmarkLink", u"Goto &Bookmark", "", Sep, nullptr, u"EditGotoBookmarkPopup",
     u"EditGotoBookmark"},
    {"EditorPopupMenu", u"EditorPopupToggleBookmarkLink", u"&Toggle Bookmark", "", 0, nullptr,
     u"EditToggleBookmarkPopup", u"EditToggleBookmark"},
    {"EditorPopupMenu", u"TBXItem5", u"Go to Line/Char...", "Ctrl+G", 0, u"EditGoToLineClick"},
    {"EditorPopupSelection", u"EditorPopupIndent", u"&Indent", "", 0, u"IndentBtnClick"},
    {"EditorPopupSelection", u"EditorPopupUnindent", u"U&nindent", "", 0, u"UnindentBtnClick"},
    {"EditorPopupSelection", u"SpTBXSubmenuItem1", u"Ch&ange Case", "", Sub | Sep},
    {"EditorPopupSelection", u"SpTBXSubmenuItem2", u"&Enclose Lines", "", Sub},
    {"EditorPopupSelection", u"EditorPopupRemoveSubmenu", u"&Remove", "", Sub},
    {"EditorPopupSelection", u"EditPopupSortLines", u"Sort Lines", "", Sub},
    {"EditorPopupSelection", u"SpTBXSubmenuItem6", u"Other", "", Sub},
    {"EditorPopupSelection", u"EditorPopupConvertToEntities", u"&Change <>&& to Entities", "", Sep},
    {"EditorPopupSelection", u"EditorPopupSpellCheck", u"S&pell Check"},
    {"EditorPopupSelection", u"EditorPopupOpenFile", u"&Open File", "", Sep},
    {"EditorPopupSelection", u"EditorPopupHelp", u"&Help"},
    {"SpTBXSubmenuItem1", u"EditorPopupCapitalize", u"Capitalize Words"},
    {"SpTBXSubmenuItem1", u"EditorPopupLowercase", u"Change to &Lowercase"},
    {"SpTBXSubmenuItem1", u"EditorPopupUppercase", u"Change to &Uppercase"},
    {"SpTBXSubmenuItem1", u"EditorPopupInvertCase", u"&Invert Case"},
    {"SpTBXSubmenuItem2", u"EditorPopupEncloseInLI", u"in <&li> ... </li>"},
    {"SpTBXSubmenuItem2", u"EditorPopupEncloseInP", u"in <&p> ... </p>"},
    {"SpTBXSubmenuItem2", u"EditorPopupEncloseInCustomElement", u"in a &Custom Element..."},
    {"EditorPopupRemoveSubmenu", u"EditorPopupRemoveAllBlankLines", u"&All Blank Lines"},
    {"EditorPopupRemoveSubmenu", u"EditorPopupRemoveEveryOtherLineBreak", u"&Double Line Breaks"},
    {"EditorPopupRemoveSubmenu", u"EditorPopupRemoveDuplicateLines", u"D&uplicate Nonempty Lines"},
    {"EditorPopupRemoveSubmenu", u"EditorPopupRemoveExtraBlankLines", u"E&xtra Blank Lines"},
    {"EditorPopupRemoveSubmenu", u"EditorPopupRemoveLineBreaks", u"&Line Breaks (Join Lines)"},
    {"EditorPopupRemoveSubmenu", u"EditorPopupRemoveTags", u"&Tags"},
    {"EditorPopupRemoveSubmenu", u"EditorPopupWhitespaceAtLineEnds", u"&Whitespace at Line Ends", "", Sep},
    {"EditorPopupRemoveSubmenu", u"EditorPopupWhitespaceAtLineStarts", u"Whitespace at Line Starts", "", 0,
     u"EditorPopupWhitespaceAtLineEndsClick"},
    {"EditorPopupRemoveSubmenu", u"EditorPopupWhitespaceAtLineStartAndEnds", u"Whitespace at Line Start and Ends", "",
     0, u"EditorPopupWhitespaceAtLineEndsClick"},
    {"EditorPopupRemoveSubmenu", u"EditorPopupWhitespaceChars", u"W&hitespace Characters (All)"},
    {"EditPopupSortLines", u"EditPopupSortLinesCaseAscending", u"Case-Sensitive (A-Z)"},
    {"EditPopupSortLines", u"EditPopupSortLinesCaseDescending", u"Case-Sensitive (Z-A)"},
    {"EditPopupSortLines", u"EditPopupSortLinesNoCaseAscending", u"Case-Insensitive (A-Z)", "", Sep},
    {"EditPopupSortLines", u"EditPopupSortLinesNoCaseDescending", u"Case-Insensitive (Z-A)"},
    {"SpTBXSubmenuItem6", u"ConvertNonASCIIToReferences", u"Change All Non-ASCII to References", "", 0,
     u"ConvertToReferencesClick"},
    {"SpTBXSubmenuItem6", u"ConvertToReferences", u"Change All to References"},
    {"SpTBXSubmenuItem6", u"EditorPopupChangeReferencesToChars", u"Change References to Chars"},
    {"SpTBXSubmenuItem6", u"NormalizeUnicodeFormC", u"Normalize (Unicode Form C)", "", Sep},
    {"SpTBXSubmenuItem6", u"EditorPopupURLDecode", u"URL Decode", "", Sep},
    {"SpTBXSubmenuItem6", u"EditorPopupURLEncode", u"URL Encode"},
    {"SpTBXSubmenuItem6", u"EditorPopupEndInBR", u"End Lines in <&br>", "", Sep},

    // ---- GenericEditPopup ----
    {"GenericEditPopup", u"GenericEditPopupCopyLink", u"Copy Link"},
    {"GenericEditPopup", u"GenericEditPopupOpenLink", u"Open Link"},
    {"GenericEditPopup", u"GenericMemoPopupCut", u"Cut", "Ctrl+X", Sep, u"EditCutClick"},
    {"GenericEditPopup", u"GenericMemoPopupCopy", u"Copy", "Ctrl+C", 0, u"EditCopyClick"},
    {"GenericEditPopup", u"GenericMemoPopupPaste", u"Paste", "Ctrl+V", 0, u"EditPasteClick"},
    {"GenericEditPopup", u"GenericMemoPopupPrint", u"Print", "", Sep, u"FilePrintClick"},
    {"GenericEditPopup", u"GenericMemoPopupSelectAll", u"Select All", "Ctrl+A", Sep, u"EditSelectAllClick"},

    // ---- OpenDocsPopup ----
    {"OpenDocsPopup", u"OpenedClose", u"&Close"},
    {"OpenDocsPopup", u"OpenedSave", u"&Save", "", 0, u"FileSaveClick"},
    {"OpenDocsPopup", u"OpenedValidateAll", u"&Validate All", "", 0, u"ToolsValidateAllClick"},
    {"OpenDocsPopup", u"OpenedCopyPath", u"Copy as Path", "", Sep},
    {"OpenDocsPopup", u"OpenedAutoSize", u"&AutoSize Columns", "", Sep},
    {"OpenDocsPopup", u"OpenedRefresh", u"&Refresh"},

    // ---- ShellListPopupMenu, LinkInfoPanelPopupMenu ----
    {"ShellListPopupMenu", u"ShellListNewFolder", u"&New Folder"},
    {"ShellListPopupMenu", u"ShellListRefresh", u"&Refresh", "", 0, u"ViewRefreshShellWindowsClick"},
    {"LinkInfoPanelPopupMenu", u"HideLinkInformationPanelMenuItem", u"&Hide Link Information Panel", "", 0,
     u"ViewLinkInfoPanelClick"},

    // ---- ResultsPopupMenu ----
    {"ResultsPopupMenu", u"ResultsPopupMessageOptions", u"&Message Options", "", Sub},
    {"ResultsPopupMenu", u"ResultsPopupOptions", u"&Other Options", "", Sub},
    {"ResultsPopupMenu", u"ResultsPopupValidateHTML", u"&Validate", "", Sep, u"ToolsValidateClick"},
    {"ResultsPopupMenu", u"ResultsPopupLinks", u"&Links", "", Sub},
    {"ResultsPopupMenu", u"ResultsPopupCopyToClipboard", u"Copy Messages to Clipboard", "", Sub | Sep},
    {"ResultsPopupMenu", u"ResultsPopupSaveToFile", u"Save Messages to File", "", Sub},
    {"ResultsPopupMenu", u"ResultsListClear", u"&Clear Results", "", Sep},
    {"ResultsPopupMessageOptions", u"ResultsPopupChangeMessageTypeToSubmenu", u"Change &Message Type to", "", Sub},
    {"ResultsPopupMessageOptions", u"ResultsPopupDisableMessageUsingID", u"&Disable using Message ID", "", Sep},
    {"ResultsPopupMessageOptions", u"ResultsPopupDisableMessageUsingExactMatch", u"Disable using E&xact Text Match"},
    {"ResultsPopupMessageOptions", u"ResultsPopupFlagOptions", u"&Flag Options", "", Sep},
    {"ResultsPopupMessageOptions", u"ResultsPopupMessageIDOptions", u"Message ID &Options"},
    {"ResultsPopupMessageOptions", u"ResultsPopupQuickHelp", u"&Quick Help", "", Sep},
    {"ResultsPopupChangeMessageTypeToSubmenu", u"ResultsPopupChangeToError", u"&Error"},
    {"ResultsPopupChangeMessageTypeToSubmenu", u"ResultsPopupChangeToWarning", u"&Warning", "", 0,
     u"ResultsPopupChangeToErrorClick"},
    {"ResultsPopupChangeMessageTypeToSubmenu", u"ResultsPopupChangeToMessage", u"&Message", "", 0,
     u"ResultsPopupChangeToErrorClick"},
    {"ResultsPopupChangeMessageTypeToSubmenu", u"ResultsPopupChangeToComment", u"&Comment", "", 0,
     u"ResultsPopupChangeToErrorClick"},
    {"ResultsPopupChangeMessageTypeToSubmenu", u"ResultsPopupChangeToDefault", u"&Default", "", Sep,
     u"ResultsPopupChangeToErrorClick"},
    {"ResultsPopupOptions", u"ResultsPopupOptionsJumpToFirst", u"&Jump to First Error or Warning", "", Chk},
    {"ResultsPopupOptions", u"ResultsPopupOptionsSelectText", u"&Select Text", "", Chk, u"ResultsWindowSelectBtnClick"},
    {"ResultsPopupOptions", u"ResultsPopupOptionsSingleClickFocus", u"Single &Click Focus", "", Chk,
     u"ResultsWindowMsgSingleClickBtnClick"},
    {"ResultsPopupOptions", u"ResultsPopupOptionsUseLargerFont", u"&Use Larger Font", "", Chk},
    {"ResultsPopupOptions", u"SpTBXItem9", u"More &Options...", "", Sep},
    {"ResultsPopupOptions", u"ResultsPopupOptionsMsgWindowShowsAll", u"Message Window Shows &All Messages", "",
     Chk | Sep},
    {"ResultsPopupOptions", u"ResultsPopupOptionsShowMessageWindow", u"View &Message Window", "", Chk,
     u"ViewMessageClick"},
    {"ResultsPopupOptions", u"ResultsPopupOptionsAlwaysShowMsgWindow", u"Always Show Message Window (Lock)", "", Chk},
    {"ResultsPopupOptions", u"HideResultsWindow", u"&Hide Results Window", "F9", Sep},
    {"ResultsPopupOptions", u"ResultsListRefresh", u"&Refresh View"},
    {"ResultsPopupLinks", u"ResultsPopupCheckLinks", u"&Check Links", "", 0, u"LinksPlayBtnClick"},
    {"ResultsPopupLinks", u"ResultsPopupStopCheckingLinks", u"&Stop Checking Links", "", 0, u"LinksStopBtnClick"},
    {"ResultsPopupLinks", u"ResultsPopupExportLinksAll", u"E&xport Links to Text (all)", "", Sep},
    {"ResultsPopupLinks", u"ResultsPopupExportLinksBad", u"Export Links to Text (bad)"},
    {"ResultsPopupLinks", u"ResultsPopupExportLinksCSVAll", u"Export Links to CSV (all)"},
    {"ResultsPopupLinks", u"ResultsPopupShowOnlyBadLinks", u"Show Only Bad Links When >500", "", Chk | Sep},
    {"ResultsPopupLinks", u"LinksColumns", u"Show C&olumns", "", Sub},
    {"ResultsPopupLinks", u"ResultsPopupResetLinkCache", u"Clear (&Reset) Link Cache", "", Sep},
    {"ResultsPopupLinks", u"ResultsPopupNetworkOptions", u"&Link Checking Options", "", 0,
     u"LinksNetworkOptionsBtnClick"},
    {"LinksColumns", u"LinksColumnsOrder", u"&Order", "", Chk},
    {"LinksColumns", u"LinksColumnsLink", u"&Link", "", Chk},
    {"LinksColumns", u"LinksColumnsAbsoluteURL", u"&Absolute URL", "", Chk},
    {"LinksColumns", u"LinksColumnsType", u"&Type", "", Chk},
    {"LinksColumns", u"LinksColumnsBytes", u"&Bytes", "", Chk},
    {"LinksColumns", u"LinksColumnsContentType", u"&Content-Type", "", Chk},
    {"LinksColumns", u"LinksColumnsComment", u"Co&mment", "", Chk},
    {"LinksColumns", u"LinksColumnsAll", u"All", "", Sep},
    {"LinksColumns", u"LinksColumnsDefault", u"&Default"},
    {"ResultsPopupCopyToClipboard", u"ResultsPopupCopyToClipboardInCSV", u"As &CSV"},
    {"ResultsPopupCopyToClipboard", u"ResultsPopupCopyToClipboardInText", u"As &Text", "", 0,
     u"ResultsPopupCopyToClipboardClick"},
    {"ResultsPopupCopyToClipboard", u"ResultsPopupCopyToClipboardInXML", u"As &XML"},
    {"ResultsPopupCopyToClipboard", u"ResultsPopupCopySelectedToClipboardInText", u"&Selected Only", "", Sep},
    {"ResultsPopupSaveToFile", u"ResultsPopupSaveToFileAsCSV", u"As &CSV"},
    {"ResultsPopupSaveToFile", u"ResultsPopupSaveToFileAsText", u"As &Text"},
    {"ResultsPopupSaveToFile", u"ResultsPopupSaveToFileAsXML", u"As &XML"},
    {"ResultsPopupSaveToFile", u"ResultsPopupSaveToFileSelectedOnly", u"&Selected Only", "", Sep,
     u"ResultsPopupCopySelectedToClipboardInTextClick"},

    // ---- StatusBarPopupMenu ----
    {"StatusBarPopupMenu", u"HideStatusBar", u"&Hide Status Bar"},
};

}  // namespace

std::span<const KyContextMenuPlace> KyContextMenuPlaces()
{
    return menus;
}

std::span<const KyMenuRow> KyPopupMenuTable()
{
    return rows;
}
