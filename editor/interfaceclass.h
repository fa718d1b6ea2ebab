// interfaceclass: the editor's interface settings: the option flag words behind the View menus,
// the Editor Options dialog and many one-off choices, window placements and splitter positions,
// dialog histories, the file-dialog filter list with the preferred filter per document type, the
// results-window font, the tips state, the default validation mode and the quick update check.
//
// The program object owns one, made before the settings are read. The constructor sets every
// default and builds the filter list: the stored list (Editor\Shell\FileFilters) with the 15
// built-in filters added in front, a stored entry with the same description keeping its own
// patterns, cut to 20 entries and stored back. The settings reading and writing load and store the
// other fields; the windows read and change them directly. User-interface thread only.
#pragma once

#include <cstdint>

#include "StrStore.h"
#include "StrStoreEx.h"
#include "StringArrayStore.h"

class KyRegistryExW;
class volatileclass;

class interfaceclass {
public:
    // ---- the bits of the flag words, each named once; the windows, the documents layer and the
    // tests use these names (scripts/check-architecture refuses a second declaration elsewhere).
    // A bit not named here keeps its default and is stored back unchanged.

    // flags40 ("Flags40")
    static constexpr uint32_t Flags40ResultsInFullScreen = 0x00000001;  // the results window stays in full screen
    static constexpr uint32_t Flags40WordWrap = 0x00000002;
    static constexpr uint32_t Flags40MainToolbar = 0x00000004;
    static constexpr uint32_t Flags40StatusBar = 0x00000008;
    static constexpr uint32_t Flags40LineNumbers = 0x00000080;
    static constexpr uint32_t Flags40Gutter = 0x00000100;
    static constexpr uint32_t Flags40RightMarginLine = 0x00000200;
    static constexpr uint32_t Flags40ResultsWindow = 0x00000400;  // the results window is shown
    static constexpr uint32_t Flags40FullScreen = 0x00000800;     // cleared at every start
    static constexpr uint32_t Flags40DropWindow = 0x00001000;     // the drop window is shown
    static constexpr uint32_t Flags40Maximized = 0x00004000;      // the main window was maximised at shut-down
    static constexpr uint32_t Flags40SplitView = 0x00008000;
    static constexpr uint32_t Flags40CaretInText = 0x00020000;     // the caret is bound to the characters
    static constexpr uint32_t Flags40UseCredentials = 0x00080000;  // Open from the Web sends a user name and password
    static constexpr uint32_t Flags40WebBrowser = 0x00100000;      // the web browser window is shown
    static constexpr uint32_t Flags40WrapAtMargin = 0x00200000;
    static constexpr uint32_t Flags40HorizontalSplit = 0x00400000;
    static constexpr uint32_t Flags40AutoIndent = 0x00800000;
    static constexpr uint32_t Flags40BackspaceUnindents = 0x04000000;
    // Tab uses the tab character; Indent and Unindent on a selection then work line by line.
    static constexpr uint32_t Flags40UseTabCharacter = 0x20000000;

    // flags2 ("Flags2V45")
    static constexpr uint32_t Flags2CredentialsByDomain = 0x00000001;  // credentials go wherever the domain matches
    static constexpr uint32_t Flags2ValidateWhenOpened = 0x00000002;
    static constexpr uint32_t Flags2SpecialSymbols = 0x00000008;  // the editor shows line ends, tabs, end of file
    static constexpr uint32_t Flags2GroupedInMain = 0x00000010;   // the Main tab lists the grouped messages too
    static constexpr uint32_t Flags2SortMessages = 0x00000020;    // the Main tab sorts its messages by type
    static constexpr uint32_t Flags2StyleInMain = 0x00000040;     // the Main tab lists the CSS messages too
    static constexpr uint32_t Flags2ShellAutoRefresh = 0x00000100;
    static constexpr uint32_t Flags2SingleClickFocus = 0x00000200;     // one click on a message focuses the editor
    static constexpr uint32_t Flags2AccessibilityInMain = 0x00001000;  // the Main tab lists accessibility messages too
    static constexpr uint32_t Flags2SelectText = 0x00002000;           // going to a message selects its text
    static constexpr uint32_t Flags2AdvancedConfiguration = 0x00004000;
    static constexpr uint32_t Flags2LinkInfoPanel = 0x00010000;
    static constexpr uint32_t Flags2PreviewMode = 0x00040000;       // the web browser previews the document
    static constexpr uint32_t Flags2AutoRefresh = 0x00080000;       // the browser refreshes itself in preview mode
    static constexpr uint32_t Flags2AutoValidate = 0x00100000;      // browse mode validates the browser's source
    static constexpr uint32_t Flags2RefreshWhenSaved = 0x00200000;  // saving refreshes the browser
    // Links are checked in the background, and again when the program goes online.
    static constexpr uint32_t Flags2AutomaticLinkCheck = 0x00800000;
    static constexpr uint32_t Flags2JumpToFirst = 0x02000000;  // validating jumps to the first error or warning
    static constexpr uint32_t Flags2EditorToolbar = 0x08000000;
    static constexpr uint32_t Flags2AskSecondInstance = 0x10000000;  // ask before running another instance
    static constexpr uint32_t Flags2RevalidateReloaded = 0x20000000;

    // flags3 ("Flags3")
    static constexpr uint32_t Flags3KeepTrailingBlanks = 0x00000001;
    static constexpr uint32_t Flags3ContentTypeColumn = 0x00000008;   // the link list's content-type column
    static constexpr uint32_t Flags3MessageWindow = 0x00000020;       // the message panel is shown
    static constexpr uint32_t Flags3DontStorePasswords = 0x00000040;  // password security; passwords are masked too
    static constexpr uint32_t Flags3LiveSpelling = 0x00000080;
    static constexpr uint32_t Flags3WrapSymbol = 0x00000100;       // wrapped lines get a mark in the gutter
    static constexpr uint32_t Flags3AutoTypeEndTags = 0x00000400;  // typing ">" types the end tag
    static constexpr uint32_t Flags3MessageWindowAlways = 0x00000800;
    static constexpr uint32_t Flags3FileToolbar = 0x00004000;
    static constexpr uint32_t Flags3ContinueMessages = 0x00008000;  // replacing in all documents asks between them
    // The results window's optional tabs.
    static constexpr uint32_t Flags3ScratchTab = 0x00010000;
    static constexpr uint32_t Flags3StructureTab = 0x00020000;
    static constexpr uint32_t Flags3LinksTab = 0x00040000;
    static constexpr uint32_t Flags3StylesTab = 0x00080000;
    static constexpr uint32_t Flags3AccessTab = 0x00100000;
    static constexpr uint32_t Flags3GroupedTab = 0x00200000;
    static constexpr uint32_t Flags3DocumentStructure = 0x02000000;  // the structure window is shown
    static constexpr uint32_t Flags3StrongAndEm = 0x04000000;        // Ctrl+B and Ctrl+I insert strong and em
    static constexpr uint32_t Flags3OpenDocumentsWindow = 0x08000000;
    static constexpr uint32_t Flags3UndockedStatusBar = 0x10000000;     // the undocked browser shows its status bar
    static constexpr uint32_t Flags3BrowserHidesInactive = 0x20000000;  // the undocked browser hides when inactive

    // flags4 ("Flags4")
    static constexpr uint32_t Flags4DragAndDropMenu = 0x00000001;
    static constexpr uint32_t Flags4ToolbarsLocked = 0x00000004;
    static constexpr uint32_t Flags4CloseProgressWhenDone = 0x00000008;  // progress windows close when done
    static constexpr uint32_t Flags4Shell2 = 0x00000010;                 // shell window 2 is shown
    static constexpr uint32_t Flags4HideSourceTab = 0x00000020;          // the browser source tab hides when not in use
    static constexpr uint32_t Flags4LargerResultsFont = 0x00000040;
    static constexpr uint32_t Flags4AutoCorrect = 0x00000080;           // stored only: no auto-correct list here
    static constexpr uint32_t Flags4ExcludeBrowserSource = 0x00000100;  // searches skip the browser source
    static constexpr uint32_t Flags4LineTab = 0x00000200;               // the results window's Line tab
    static constexpr uint32_t Flags4FoldingBar = 0x00000400;
    static constexpr uint32_t Flags4BookmarkBar = 0x00000800;
    // The link list's columns.
    static constexpr uint32_t Flags4OrderColumn = 0x00001000;
    static constexpr uint32_t Flags4LinkColumn = 0x00002000;
    static constexpr uint32_t Flags4AbsoluteColumn = 0x00004000;
    static constexpr uint32_t Flags4TypeColumn = 0x00008000;
    static constexpr uint32_t Flags4BytesColumn = 0x00010000;
    static constexpr uint32_t Flags4CommentColumn = 0x00020000;
    static constexpr uint32_t Flags4AllColumns = Flags4OrderColumn | Flags4LinkColumn | Flags4AbsoluteColumn
                                                 | Flags4TypeColumn | Flags4BytesColumn | Flags4CommentColumn;
    static constexpr uint32_t Flags4OnlyBadLinks = 0x00040000;  // only the bad links of a list over 500
    static constexpr uint32_t Flags4QuickCheck = 0x00080000;    // the scheduled quick update check is on
    static constexpr uint32_t Flags4CaretLine = 0x00100000;     // the caret's line is highlighted
    static constexpr uint32_t Flags4KeepProgressOnTop = 0x00200000;
    static constexpr uint32_t Flags4FocusLine = 0x00400000;           // the line moved to is highlighted
    static constexpr uint32_t Flags4ValidateAllSummary = 0x00800000;  // Validate All shows its notice
    static constexpr uint32_t Flags4Shell1 = 0x01000000;              // shell window 1 is shown
    static constexpr uint32_t Flags4TopTabs = 0x02000000;             // the editor's document tabs are shown
    static constexpr uint32_t Flags4SmartIndent = 0x04000000;         // indenting considers the lines above
    static constexpr uint32_t Flags4TagsMenu = 0x08000000;
    static constexpr uint32_t Flags4AutoCompleteEndTags = 0x10000000;  // typing "/" after "<" completes the end tag
    static constexpr uint32_t Flags4DefaultHttp11 = 0x20000000;        // Open from the Web defaults to HTTP/1.1

    // flags5 ("Flags5")
    static constexpr uint32_t Flags5SilentMode = 0x00000001;       // the browser shows no error messages
    static constexpr uint32_t Flags5FreeUpdate = 0x00000002;       // a free update was announced or fetched
    static constexpr uint32_t Flags5BrowserControls = 0x00000040;  // the web browser's controls are enabled
    static constexpr uint32_t Flags5Splash = 0x00000100;           // show the splash window at start
    static constexpr uint32_t Flags5StructureClickFocus =
        0x00000200;                                            // one click in the structure window focuses the editor
    static constexpr uint32_t Flags5PathMapping = 0x00000400;  // previewing maps paths
    static constexpr uint32_t Flags5MapNavigatedUrl = 0x00000800;  // path mapping maps only the navigated address
    static constexpr uint32_t Flags5DynamicHelp = 0x00001000;
    // The message window lists every message of the chosen message's line.
    static constexpr uint32_t Flags5MsgWindowShowsAll = 0x00002000;
    static constexpr uint32_t Flags5MultiLineTabs = 0x00004000;      // document tabs may wrap into rows
    static constexpr uint32_t Flags5CheckAllDocuments = 0x00008000;  // focus checks every open document on disk
    static constexpr uint32_t Flags5LineColorsWithResults =
        0x00010000;  // message lines coloured only with the results window
    static constexpr uint32_t Flags5ResultTabColors = 0x00020000;  // tabs take the colour of the result
    static constexpr uint32_t Flags5GettingStarted = 0x00040000;   // the getting-started dialog shows at start
    static constexpr uint32_t Flags5ConfirmBatchJob = 0x00080000;  // the Batch Wizard confirms a job before it runs
    static constexpr uint32_t Flags5EnableCookies = 0x00100000;    // Open from the Web keeps cookies
    static constexpr uint32_t Flags5WarningsTab = 0x00200000;      // the results window's Warnings tab
    static constexpr uint32_t Flags5AutoUpdate = 0x00400000;
    static constexpr uint32_t Flags5ValidateSelection = 0x00800000;  // validating may take only the selection
    static constexpr uint32_t Flags5BrowserStatusBar = 0x01000000;

    // flags6 ("Flags6")
    static constexpr uint32_t Flags6OutOfDate = 0x00000004;  // the installed version is out of date

    // tipFlags ("TipFlags"): a contextual tip is offered while its bit is set.
    static constexpr uint32_t TipFlagsLinksTab = 0x00000001;     // double-click a link to find it
    static constexpr uint32_t TipFlagsStartupTips = 0x00000002;  // a tip of the day shows at start
    static constexpr uint32_t TipFlagsResultsMessageTab = 0x00000004;
    static constexpr uint32_t TipFlagsDateTimeFormats = 0x00000008;
    static constexpr uint32_t TipFlagsFullScreen = 0x00000020;
    static constexpr uint32_t TipFlagsIntegratedBrowser = 0x00000040;
    static constexpr uint32_t TipFlagsLogging = 0x00000080;
    static constexpr uint32_t TipFlagsBrowserDocking = 0x00000100;
    static constexpr uint32_t TipFlagsHTML5Templates = 0x00001000;  // HTML5 instead of the older document types
    static constexpr uint32_t TipFlagsPhpSyntax = 0x00004000;
    static constexpr uint32_t TipFlagsHttpsUnavailable = 0x00008000;
    static constexpr uint32_t TipFlagsLongLinkLists = 0x00010000;
    static constexpr uint32_t TipFlagsFontColor = 0x00080000;
    static constexpr uint32_t TipFlagsSinglePageReports = 0x01000000;
    static constexpr uint32_t TipFlagsRepeatLast = 0x04000000;  // the F4 tip
    static constexpr uint32_t TipFlagsPasteNoText = 0x10000000;
    static constexpr uint32_t TipFlagsManyDocuments = 0x20000000;

    // tipFlags2 ("TipFlags2")
    static constexpr uint32_t TipFlags2MessageChange = 0x00000008;  // changed messages need a revalidation

    // The built-in file-dialog filters, in the order they are added (each in front).
    static const char16_t* const BuiltInFilters[15];
    // Where the filter list is stored (under HKEY_CURRENT_USER).
    static constexpr const char16_t* FileFiltersKey = u"Software\\Brightfold\\Quillmark v4\\Editor\\Shell\\FileFilters";

    // registry: the program's settings registry object; state: the run-time state, asked to quit
    // when the filter list cannot be stored. Either may be null (nothing is stored then).
    interfaceclass(KyRegistryExW* registry, volatileclass* state);
    interfaceclass(const interfaceclass&) = delete;
    interfaceclass& operator=(const interfaceclass&) = delete;

    // The 1-based filter to preselect in a file dialog for a document of kind `kind` named `name`
    // (comparisons ignore case); filterIndexWeb when nothing fits.
    int getDialogFilterIndex(int kind, const StrStore& name) const;
    // The engine's index of defaultValidationMode (-1 when it is empty or there is no engine).
    int getDefaultJobSubtype_AsInt() const;
    // n > 0: defaultValidationMode becomes the engine's name of validation mode n; else empty.
    void setDefaultJobSubtype(int n);
    // The main window's font size, plus 1 with the larger results font.
    int getResultsWindow_PageControlFontSize() const;
    // Height of a results tree item at a DPI (-1: the main window's).
    int getResultsWindow_TreeViewItemHeight(int dpi) const;
    bool isAutoUpdateEnabled() const { return (flags5 & Flags5AutoUpdate) != 0; }

    // ---- fields, in declaration order ----
    uint32_t maxDocsWithMultilineTabs = 100;
    int32_t horzSplit2Position = 40;
    int32_t horzSplit2Position2 = 40;
    int32_t horzSplit1Position = 200;
    int32_t editorSplitPosition = 50;
    uint32_t flags40 = 0x0DC2058F;
    uint32_t flags2 = 0x3AB70200;
    uint32_t flags3 = (0x3FFEFFF0u & 0xF5FFEBFEu) | 0x1u;   // 0x35FEEBF1
    uint32_t flags4 = 0x3FFFFF00u & ~0x01000000u;            // 0x3EFFFF00
    uint32_t flags5 = 0x7F7FFF41;
    uint32_t flags6 = 0x3FFF0000;
    uint32_t textInserterFlags = 0xFFFu & ~0x2u;             // InserterClass type bits; 0xFFD: only the HTML bar
    int32_t dragDropWindowTop = 20;
    int32_t dragDropWindowLeft = 20;
    StringArrayStore recentFiles;
    StringArrayStore openFromWebURLs;
    StringArrayStore openFromWebAgents;
    StringArrayStore openFromWebLanguages;
    StringArrayStore openFromWebUsernames;
    StringArrayStore openFromWebPasswords;
    StringArrayStore openFromWebPOSTData;
    StringArrayStore recentFolders;
    StrStore selectedFolder;                      // the user's home folder by default
    StrStore selectedFolder2;
    StrStoreEx batchWizardFormPosition;
    StrStoreEx batchWizardPropertiesFormPosition;
    StrStoreEx batchWizardOptionsFormPosition;
    StrStoreEx shellList1ColumnWidths;
    StrStoreEx shellList2ColumnWidths;
    int32_t scratchPadSplitPosition = 50;
    int32_t structureSplitPosition = 40;
    int32_t shellListFileFilter = 0;
    int32_t shellListFileFilter2 = 0;
    int32_t openedFilesSortBy = 3;
    StringArrayStore webBrowserURLs;
    int32_t filterIndexWeb = 1;
    int32_t filterIndexCSS = 1;
    int32_t filterIndexCSV = 1;
    int32_t filterIndexHTML = 1;
    int32_t filterIndexJavaScript = 1;
    int32_t filterIndexPHP = 1;
    int32_t filterIndexText = 1;
    int32_t filterIndexXML = 1;
    int32_t filterIndexJSON = 1;
    StringArrayStore fileFilters;
    StrStore lastOpenFileFolder;
    StrStore lastSaveFileFolder;
    StrStore resultsWindowFontName;               // empty: "Segoe UI"
    uint32_t tipFlags = 0x3FFFFFFF;
    uint32_t tipFlags2 = 0x7FFFFFFF;
    int32_t tipCurrentIndex = -1;
    int32_t quickUpdateCheckLastDate = 0;
    int32_t quickUpdateCheckDays = 7;
    StrStoreEx openFromWebProgressFormPosition;
    StrStoreEx openFromWebFormPosition;
    StrStoreEx printPreviewFormPosition;
    StrStoreEx editorOptionsFormPosition;
    StrStoreEx mainFormPosition;
    StrStoreEx editorSearchDlgOptions;
    StrStoreEx tipFormPosition;                   // placement of the tips window
    uint32_t maxLineLengthToParse = 2000;
    uint32_t preciseScrollbarsMaxSize = 200000;
    StrStore defaultValidationMode{u"Errors only"};
    StrStore quickUpdateCheckLastMessage;
    int64_t quickUpdateCheckLastMessageDays = 0;

private:
    void buildFileFilters(KyRegistryExW* registry, volatileclass* state);
    void findFilterIndexes();
};
