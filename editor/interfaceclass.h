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
    // ---- bits of the flag words used by the start-up (the others: see their users) ----
    static constexpr uint32_t Flags40FullScreen = 0x00000800;       // cleared at every start
    static constexpr uint32_t Flags2AskSecondInstance = 0x10000000; // ask before running another instance
    static constexpr uint32_t Flags4LargerResultsFont = 0x00000040;
    static constexpr uint32_t Flags5Splash = 0x00000100;            // show the splash window at start
    static constexpr uint32_t Flags5AutoUpdate = 0x00400000;
    static constexpr uint32_t Flags6OutOfDate = 0x00000004;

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
    uint32_t textInserterFlags = 0xFFFu & ~0x2u;             // 0xFFD: only the HTML inserter bar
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
