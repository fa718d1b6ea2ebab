// KyLinksFeature: the Links sheet of the results window and the link checks: starting and stopping
// a check in the engine's own threads, keeping the check commands' enabled state in step with the
// engine's running threads, the link information panel, searching for a link in the document,
// copying and opening links, the visible columns, showing only bad links and the link exports.
// Filling the list and the link summary are the document record's. Every handler does nothing while
// the window shuts down. User-interface thread only.
//
// Files: KyLinksFeature.cpp the commands, checks, columns and exports; KyLinksListActions.cpp what
// is done with the list's rows (select, double-click, copy); KyLinksOpen.cpp the popup's link items
// and opening a link in the editor, the integrated browser or the desktop's program.
#pragma once

#include <cstdint>
#include <string>

#include "KyFormContext.h"
#include "KyFormFeature.h"
#include "StrStore.h"

class QAction;
class QMenu;
class QObject;
class QToolBar;
class QTreeWidget;
class fileinfoclass;

class KyLinksFeature : public KyFormFeature {
public:
    // Flags of LinksPlayBtnClickAux.
    static constexpr unsigned int PlayFromCommand = 0x1;
    static constexpr unsigned int PlayStayOnTab = 0x2;      // the Links tab is not made active
    static constexpr unsigned int PlayAutomatic = 0x4;      // skip what was checked or has nothing to check
    static constexpr unsigned int PlayShowTabFirst = 0x8;
    static constexpr unsigned int PlayAgain = 0x10;         // with PlayAutomatic: checked already or not
    // Results of LinksPlayBtnClickAux.
    static constexpr int PlayShuttingDown = -1;
    static constexpr int PlayDone = 0;
    static constexpr int PlayCheckedAlready = 2;
    static constexpr int PlayNothingToCheck = 3;
    // Flags of exportToTextFunction.
    static constexpr unsigned int ExportLinks = 0x1;
    static constexpr unsigned int ExportBadOnly = 0x10;
    static constexpr unsigned int ExportCsv = 0x20;
    // The engine's message by which it reports a check's progress to the message window.
    static constexpr const char16_t* ProgressMessage = u"32769";
    static constexpr const char16_t* HelpTopic = u"editor_results_window_links_tab.htm";
    static constexpr const char16_t* SearchHint = u"Press F3 to find the next matching link (if any).";

    explicit KyLinksFeature(KyFormContext context) : context(context) {}
    void registerCommands(KyFormCommands& commands) override;
    // Puts the Links toolbar on its sheet and hooks the list's events (once the results window exists).
    void hookViews();

    // ---- checks (KyLinksFeature.cpp) ----
    int LinksPlayBtnClickAux(QObject* sender, unsigned int flags);
    // The idle pass's part: the automatic check of the active document's new result when the
    // interface option asks for it (once per result: a checked result returns at once).
    void idleRefresh();
    // The automatic check reaches the network by itself: it starts only where the program allows
    // it (qmv does; tests that want it say so).
    static inline bool automaticChecksAllowed = false;
    void LinksPlayBtnClick(QObject* sender);
    void LinksStopBtnClick();
    void updateLinkCheckButtons();
    void ResultsPopupResetLinkCacheClick();
    void ResultsPopupShowOnlyBadLinksClick();
    void LinksNetworkOptionsBtnClick();
    void LinksHelpBtnClick();
    // ---- columns ----
    void UpdateLinkColumnFlags();
    void LinksColumnsClick();
    void applyColumns();
    // ---- exports ----
    void exportToTextFunction(unsigned int flags);

    // ---- the list's rows (KyLinksListActions.cpp) ----
    void LinksListViewSelectItem();
    void LinksListViewDblClick();
    void ResultsPopupCopyLinkToClipboardClick();

    // ---- opening links (KyLinksOpen.cpp) ----
    // What opening a link needs of its row and record, copied when the popup opens (the list may
    // be refilled while the menu is up).
    struct LinkToOpen {
        std::u16string address;   // absolute
        bool credentials = false;
        std::u16string username;
        std::u16string password;
        std::u16string agent;
    };
    // The selected row's link; an empty address when none is selected.
    LinkToOpen selectedLinkToOpen() const;
    void openInEditor(const LinkToOpen& link);
    void openInBrowser(const std::u16string& address);
    // The results popup's link items for the selected row of the Links sheet, inserted on top of
    // the menu as it opens; false when no row with an address is selected.
    bool insertLinkItems(QMenu* menu);
    // The selected link in the integrated browser (browse mode) when the browser is enabled and can
    // run, for http, https and file addresses; else as openOutside.
    void ResultsPopupMenuOpenLinkInBrowserClick();
    // The selected link opened in a new tab: a file link as its file, an http or https link
    // downloaded through the open pipeline with the link's credentials and agent.
    void ResultsPopupMenuOpenLinkClick();
    // An address opened by the desktop's program for it: http, https and mailto at once, anything
    // else only when the user agrees, and never started as a program.
    void openOutside(const std::u16string& address);
    // The local file a file link names (an absolute path or a file: URL, without its anchor): the
    // name with "+" read as a blank when that file exists, else the name with "+" kept; empty for
    // any other link.
    static std::u16string linkFilePath(const std::u16string& address);
    // The absolute address shown for a row: character references, then percent-escapes decoded.
    static std::u16string shownAddress(const std::u16string& absolute);
    // The text searched for a link: a data: link up to its first space.
    static std::u16string searchText(const std::u16string& written);

private:
    fileinfoclass* activeDocument() const;
    void showLinksTab();
    void setStatus(const char16_t* text, unsigned int flags);
    QTreeWidget* list() const;

    KyFormContext context;
    KyFormCommands* commands = nullptr;
    StrStore lastSearch;
};
