// The Search commands: find, find next and previous, replace, find and replace in all open
// documents, the search options and the find and replace histories (the Search menu, the main
// toolbar's Find and Replace buttons). The matching-tag item belongs to the edit commands.
//
// Every command resolves its find target (KyFindTarget: the command's editor) once, before any
// dialog, and finds and replaces only through it.
// Each editor view keeps its own search (KyViewSearch): F3 repeats it, Shift+F3 repeats it
// backwards (saying once that the direction turned). Both panes always repeat the same search.
// A find in all open documents searches one document per command: at a document's end the next
// tab is selected and "-SearchNext" queued, so that the next document is searched once the tab
// change has been processed; after the last document the one it began in is selected again.
//
// Replace in all open documents skips read-only documents (the control would refuse the changes
// silently) and counts them in its report. The histories are loaded by the window's first idle
// stage and saved by its five-minute timer and when the feature goes; nothing is saved before they
// were loaded. Files: KySearchFeature.cpp (commands, options, histories), KySearchFind.cpp (find,
// next, the next document, search), KySearchReplace.cpp (replace, replace in all),
// KySearchFindInFiles.cpp (Find in Files over a folder, KyFindInFilesDialog).
// User-interface thread only.
#pragma once

#include "KyFindTarget.h"
#include "KyFormContext.h"
#include "KyFormFeature.h"
#include "KySearchTypes.h"
#include "StrStore.h"

#include <cstdint>
#include <functional>
#include <QPointer>

#include <map>
#include <string>

class KyEditView;
class KyFindInFilesDialog;
class KyFindReplaceDialog;
class QAction;
class QString;
class QMenu;
class QObject;
class fileinfoclass;

class KySearchFeature : public KyFormFeature {
public:
    // Where the histories live (one list under each key of HKEY_CURRENT_USER).
    static constexpr const char16_t* SearchStringsKey = u"Software\\Brightfold\\Quillmark v4\\Editor\\SearchStrings";
    static constexpr const char16_t* ReplaceStringsKey = u"Software\\Brightfold\\Quillmark v4\\Editor\\ReplaceStrings";
    static constexpr long long SavedHistoryEntries = 100;
    // Flags of saveSearchReplaceStrings.
    static constexpr unsigned int SaveFindHistory = 0x1;
    static constexpr unsigned int SaveReplaceHistory = 0x2;
    // Flags of search (KyEditorSearch's).
    static constexpr unsigned int SearchNew = 0x1;
    static constexpr unsigned int SearchRegularExpression = 0x2;
    static constexpr unsigned int SearchIgnoreCase = 0x4;
    // Kind of LMDDisplayMessage: the search text was not found.
    static constexpr int MessageNotFound = 1;
    // formFlags bits of the feature.
    static constexpr uint32_t HistoriesLoaded = 0x1;
    static constexpr uint32_t FindAllTipShown = 0x20;

    explicit KySearchFeature(KyFormContext context) : context(context) {}
    ~KySearchFeature() override;
    void registerCommands(KyFormCommands& commands) override;

    // ---- the commands (sender: the item clicked; null from the command queue) ----
    void SearchFindClick(QObject* sender);
    void SearchFindNextClick(QObject* sender);
    void SearchFind_GoToNextDocument(QObject* sender);
    void SearchReplaceClick(QObject* sender);
    void SearchReplaceAllOpenClick(QObject* sender);
    void ViewLastReplaceAllOpenResultsClick();
    void ClearFindReplaceHistoryClick();
    void SearchSearchContinuesClick();
    void SearchDisplayContinueMessageClick();
    void SearchExcludeWBSourceClick();
    void SearchReplaceIInAllOptionsPopup();
    void Search1Popup();
    void FindReplaceHelpClick();
    // Search > Find in Files (Ctrl+Shift+F): the dialog, made on first use and kept while the
    // window lives; it offers the current document's folder and selection.
    void SearchFindInFilesClick();
    KyFindInFilesDialog* findInFilesDialog();
    // A match of Find in Files: its file opened (or its tab selected) with the caret at the match.
    void openFoundLine(const std::u16string& path, int64_t line, int64_t column);

    // Kind MessageNotFound: the "not found" message for the view's search text; others nothing.
    void LMDDisplayMessage(KyEditView* view, int kind);
    // The other pane's view takes over the view's search, so that F3 repeats it there too.
    void syncSearchArgs(KyEditView* view);
    // The plain search of message navigation: flags above; last is the caller's last text.
    void search(StrStore& last, const char16_t* text, unsigned int flags);

    void loadSearchReplaceStrings();
    void saveSearchReplaceStrings(unsigned int flags);

    // ---- state ----
    KySearchDialogOptions searchDlgOptions;
    fileinfoclass* findAllStartDocument = nullptr;
    uint64_t findAllMatchCount = 0;
    StrStore replaceAllOpenResults;
    uint32_t formFlags = 0;
    // The view's search (made on first use).
    KyViewSearch& viewSearch(const KyEditView* view) { return searches[view]; }
    // The find target of a command starting now: the window's command editor.
    KyFindTarget findTarget() const;

    // How a dialog is shown: exec() unless tests put their own driver here (it fills in the dialog
    // and closes it, as a user would).
    std::function<void(KyFindReplaceDialog& dialog)> runDialog;

private:
    KyFormContext context;
    KyFormCommands* formCommands = nullptr;
    // The next queued search starts at its document's start (its end backwards).
    bool continueFromEnds = false;
    std::map<const KyEditView*, KyViewSearch> searches;
    QPointer<KyFindInFilesDialog> findInFiles;   // a child of the main window

    // The find or replace dialog on the view with searchDlgOptions: its answer
    // (KyFindReplaceDialog::Answer) and the search chosen; the record takes the choices.
    int showDialog(const KyFindTarget& target, const QString& title, bool replacing, KySearchArgs& args);
    // The target view's own search: from the caret, or from the text's start or end (fromEnds);
    // wrap: a miss goes on from the other end. 1 found, 0 not found, -1 a bad pattern (reported).
    // A status text shown first (reversing the direction) is kept in front of the wrap's.
    int searchView(const KyFindTarget& target, bool fromEnds, bool wrap, const char16_t* before = nullptr);
    // searchView for a search just set up: from the ends when its start says so.
    int runNewSearch(const KyFindTarget& target, bool wrap);
    // Replace next: the selected match is replaced and the next one selected (with fromEnds, the
    // first one of the text is replaced). As searchView.
    int replaceNext(const KyFindTarget& target, bool fromEnds);
    void reportBadPattern(const std::u16string& error);
    // The find-in-all count of the document: final, raised by one.
    void countFind(fileinfoclass* document);
    void endFindAll();
    // Switches the Open Documents window on (the report's check box).
    void showOpenDocumentsWindow();
    // The task dialog's verification text when the Open Documents window is hidden; null otherwise.
    const char16_t* openDocumentsCheckText(const char16_t* text) const;
    // Takes the dialog record's four option values from the settings and gives them back.
    void readDialogSettings();
    void writeDialogSettings() const;
    bool searchContinues() const;
    KyEditView* otherView(const KyEditView* view) const;
};
