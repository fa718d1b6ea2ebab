// The integrated browser: a web view in the browser panel, made on first use, in one of two modes.
// Preview mode shows the current document through its preview copy beside its file (refreshed by
// command, after saves and by a 10 s timer); browse mode is an ordinary browser whose live page
// source (the DOM) is read back by a script into the "WB Source" document, which can be validated
// as the user browses. The panel's own commands (Options menu, quick docking, history, help) are in
// KyBrowserOptions.cpp; the page-source reading in KyBrowserSource.cpp; navigation and refreshing
// in KyBrowserNavigate.cpp. The control itself is a KyWebView from the maker the program installs.
// User-interface thread only.
#pragma once

#include "KyBrowserRules.h"
#include "KyFormContext.h"
#include "KyFormFeature.h"
#include "KyWebView.h"

#include <QDockWidget>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class KyBrowserPanel;
class KyFormCommands;
class QAction;
class QMenu;
class QTimer;
class fileinfoclass;
class interfaceclass;

class KyBrowserFeature : public KyFormFeature {
public:
    // ---- WBNavigate ----
    static constexpr unsigned int NavNoShow = 0x1;          // do not show the browser
    static constexpr unsigned int NavSetAddress = 0x2;      // the target goes into the address box
    static constexpr unsigned int NavRestartTimer = 0x4;
    static constexpr unsigned int NavPreviewDocument = 0x8; // the target is the current document's copy
    static constexpr unsigned int NavFromAddressBox = 0x10;
    static constexpr unsigned int NavByMode = 0x40;         // preview or browse by the mode
    static constexpr unsigned int NavNoWait = 0x80;
    static constexpr unsigned int NavIfChanged = 0x100;     // not when the browser shows the copy already
    static constexpr unsigned int NavPreview = NavNoShow | NavSetAddress | NavRestartTimer | NavPreviewDocument;
    static constexpr unsigned int NavBrowse = NavNoShow | NavFromAddressBox;
    static constexpr int NavDone = 0;
    static constexpr int NavNoTarget = -1;
    static constexpr int NavCannotPreview = 1;
    static constexpr int NavVanished = 2;
    static constexpr int NavUnchanged = 3;
    int WBNavigate(const QString& target, unsigned int flags);

    // ---- WBCanPreview ----
    static constexpr unsigned int CanPreviewDocument = 0x1;
    static constexpr unsigned int CanPreviewPath = 0x2;
    static constexpr unsigned int CanPreviewRecordState = 0x4;   // the record must allow it too
    bool WBCanPreview(const fileinfoclass* document, const QString* path, unsigned int flags) const;

    // ---- showing ----
    static constexpr unsigned int ViewNoFirstNavigation = 0x8;   // WBUpdateView
    static constexpr unsigned int ClickShow = 0x4;               // WBClickWork: show, do not toggle
    static constexpr unsigned int ReloadAsked = 0x1;             // WBReload: not the timer's
    static constexpr unsigned int SourceIfNotCurrent = 0x1;      // WBViewSourceAux
    static constexpr unsigned int SourceExistingOnly = 0x2;
    static constexpr unsigned int SourceNoActivate = 0x40;
    static constexpr unsigned int DocCompleteNavigated = 0x1;    // WBDocumentComplete
    static constexpr unsigned int DocCompleteWait = 0x2;

    static constexpr int RefreshIntervalMs = 10000;
    static constexpr const char16_t* HistoryKey = u"Software\\Brightfold\\Quillmark v4\\Editor\\OpenInWebBrowser";
    static constexpr const char16_t* HomePage = u"https://www.quillmark.example/";
    static constexpr const char16_t* LoadingText = u"Browser loading, please wait...";
    static constexpr const char16_t* CannotCreateText = u"Cannot create browser. Is the WebView2 Runtime installed?";

    explicit KyBrowserFeature(KyFormContext context);
    ~KyBrowserFeature() override;
    void registerCommands(KyFormCommands& commands) override;

    bool UpdateView3();
    void WBUpdateView(unsigned int flags);
    void WBClickWork(unsigned int flags);
    void WBUpdateForPreviewMode();
    void WBAdjustStuff();
    int WBDocumentComplete(unsigned int flags);
    void WBUpdateWBSourceTab();
    void EdgeBrowser1ExecuteScript(int errorCode, const QString& resultJson);
    int WBDocumentComplete2(const std::string& source);
    void WBViewSourceAux(unsigned int flags);
    void WBReload(unsigned int flags);
    void WBRefreshBtnClick();
    void WBTimerTimer();
    void WBBackBtnClick(bool fromButton);
    void WBForwardBtnClick(bool fromButton);
    void WBGoButtonClick();
    // The second start-up stage: a browser shown in the last run gets its control and goes to its
    // start location (in a quiet start too, without the status text).
    void startupNavigate();
    // A document became the current one: the preview follows it (preview mode, browser shown).
    void previewSelected(fileinfoclass* document);
    // A document was saved: the preview of it is refreshed when the setting asks for that.
    void refreshAfterSave(fileinfoclass* document);
    // A help page (a file or web address): the browser shows it in browse mode. False, with the
    // browser as it was, where no control can be made.
    bool showHelpPage(const QString& address);
    KyWebView::NewWindow EdgeBrowser1NewWindowRequested();
    void EdgeBrowserDocumentTitleChanged(const QString& title);
    // The panel (KyBrowserOptions.cpp).
    void WBUpdateView_Enabled(bool force);
    bool WBShow(unsigned int flags);
    bool isWBVisible() const;
    // The panel on the Preview or Browser sheet of the main pages (the tab row's "Preview" and
    // "Browser"): sheet is KyFormTabs::MainTabPreview or MainTabBrowser; the mode follows the sheet
    // and the browser is shown there.
    void showInSheet(int sheet);
    bool isWBDockedInTab() const;
    // The panel leaves its sheet for its place among the window's docks, shown there when keepShown,
    // else hidden and off. Nothing when it is on no sheet.
    void leaveSheet(bool keepShown);
    void UpdateWBMenuItems();
    void WBSetOpenComboText(const QString& text);
    void WBOptionsClearHistoryClick();

    // ---- state read by tests and the window ----
    KyWebView* edgeBrowser() const { return view.get(); }
    KyBrowserPanel& panel() const { return *browserPanel; }
    QTimer* refreshTimer() const { return wbRefreshTimer; }
    const QString& locationURL() const { return wbLocationURL; }
    // The document the preview shows (the page area's tag), or null.
    fileinfoclass* previewedDocument() const;
    const QStringList& history() const { return addressHistory; }
    // The refresh timer's and the throttle's clock (ms); tests move it on.
    std::function<int64_t()> clock;
    // The engine's mapping of a local path to an address (engine string 24006); tests replace it.
    std::function<QString(const QString& path)> mapPath;
    // Whether the application and the window count as active for automatic refreshes.
    std::function<bool()> applicationActive;
    // The program became active (true) or inactive: an undocked browser window set to hide when
    // inactive leaves with the program's focus and comes back with it.
    void applicationActivated(bool active);

private:
    interfaceclass* settings() const;
    bool isShown() const;
    bool isPreviewMode() const;
    void failedToCreate(const QString& reason);
    void connectView();
    void waitForBrowser(int timeoutMs);
    void clearLoadingNotice();
    void placeFirstShown();
    void loadHistory();
    void saveHistory();
    void fillAddressBox();
    void status(const char16_t* text, unsigned int flags);
    void status(const QString& text, unsigned int flags);
    void registerOptions(KyFormCommands& commands);
    void checkOptions(QMenu* menu);
    void quickDock(Qt::DockWidgetArea area);
    void bringEditorsBack();
    // Whether the panel is shown on that sheet of the main pages (KyFormTabs::MainTabPreview or
    // MainTabBrowser).
    bool isOnSheet(int sheet) const;
    // View > Web Browser with the panel on a sheet: between that sheet and the editors.
    void switchSheetAndEditors();

    KyFormContext context;
    std::unique_ptr<KyBrowserPanel> browserPanel;
    std::unique_ptr<KyWebView> view;
    QTimer* wbRefreshTimer = nullptr;
    bool wbHasNavigated = false;
    bool shownOnce = false;
    bool placedOnce = false;
    // Where the panel goes back to from a sheet, and its dock features there.
    Qt::DockWidgetArea homeArea = Qt::RightDockWidgetArea;
    QDockWidget::DockWidgetFeatures homeFeatures;
    bool skipNextReload = false;
    bool firstNavigationPending = false;
    QString wbNavigateTarget;
    QString wbLocationURL;
    QString wbCreateResultText;
    unsigned int wbDocumentCompleteFlags = 0;
    QPointer<QAction> webBrowserItem;
    QPointer<QAction> browserButton;
    QStringList addressHistory;
    KyBrowserRules::ReloadThrottle reloadThrottle;
    KyBrowserRules::DuplicateFilter duplicateAnswers;
    bool lastScriptWasDefault = true;
    KyFormCommands* formCommands = nullptr;
    bool hiddenWhileInactive = false;
    // Receives the panel's signals on this feature's behalf: the panel outlives the feature while
    // the window is torn down, and a hidden panel then tells no feature that is gone.
    std::unique_ptr<QObject> listener = std::make_unique<QObject>();
};
