// The main window: construction, layout, destruction, engine, styles and views.
#include "KyBrowserFeature.h"
#include "KyException.h"
#include "KySettingsStore.h"
#include "GlobalConfigClass.h"
#include "KyTaskDialogMBW.h"
#include "QMVStartup.h"
#include "QXEBinding.h"
#include "QXEEditorIds.h"
#include "StrStore.h"
#include "StrStoreEx.h"
#include "interfaceclass.h"
#include "prgclass.h"

#include "KyEditDocument.h"
#include "KyEditFiles.h"
#include "KyEditSetup.h"
#include "KyEditView.h"
#include "KyResultsViews.h"
#include "KyWindowHelpers.h"
#include "ShutdownFunction.h"
#include "TResultsWindow.h"
#include "TSplashForm.h"
#include "fileinfoclass.h"
#include "parserclass.h"
#include "tabinfoclass.h"

#include "KyEditFeature.h"
#include "KyEditorPane.h"
#include "KyFormCaption.h"
#include "KyResultsFeature.h"
#include "KyStatusBar.h"
#include "KyValidateFeature.h"
#include "KyDocks.h"
#include "KyViewLayout.h"
#include "KyWindowMessages.h"
#include "TQMVQEForm.h"

#include "KyBatchWebTargets.h"
#include "KyFormFeatureCommands.h"
#include "KyQtText.h"
#include "TKyTipForm.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QColor>
#include <QDockWidget>
#include <QFont>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>

// Builds the application's main window, connects its parts and takes them down again in a fixed
// order. The constructor lays out the widgets, then adds view layout, placement, editors, parsers,
// actions, timers and roles, and loads the engine last, when everything a failed load needs is in
// place. Later calls for views, messages and the status bar are passed on to the part that does
// the work. The window publishes itself through globals and the role table, and
// releaseRegistrations withdraws these both when construction fails and in the destructor.
TQMVQEForm* QMVQEForm = nullptr;
// When set, loadDLL calls this in place of the run-time state's own loader. A negative result
// means the load was given up without an exception; after any other result loadDLL still checks
// that the engine is really loaded.
std::function<int(QWidget* owner)> TQMVQEForm::engineLoader;

namespace {

// Stacks the children without margins or gaps in a new named widget. The layout makes the box
// their parent, so widgets created without one gain an owner here; a box made with a null parent
// gets its own when it is put into a splitter, tab widget or window. An empty list gives an empty
// sheet.
QWidget* vbox(QWidget* parent, const char* name, std::initializer_list<QWidget*> children)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QWidget* child : children) layout->addWidget(child);
    return box;
}

// The object name matters beyond lookup: QMainWindow identifies docks by it when it saves and
// restores its state, so changing a name loses that panel's stored position. Null content gives an
// empty panel that can be filled later.
QDockWidget* dock(QMainWindow* window, const char* name, const char* caption, QWidget* content)
{
    auto* panel = new QDockWidget(QString::fromLatin1(caption), window);
    panel->setObjectName(QString::fromLatin1(name));
    if (content) {
        panel->setWidget(content);
        // A widget that changes parent can be left hidden, so it is shown explicitly; as a child
        // of the dock it still appears only together with it.
        content->show();
    }
    return panel;
}

const QString ViewTabControlProperty = QStringLiteral("Tag");

}  // namespace

TQMVQEForm::TQMVQEForm(QWidget* parent)
    : QMainWindow(parent), KyFormParts(this),
      documentList(std::make_unique<PointerArrayManagerT<fileinfoclass>>(true)),
      tabList(std::make_unique<PointerArrayManagerT<tabinfoclass>>(true))
{
    // Published before anything is built, so code called during construction can already reach the
    // window and its document. releaseRegistrations takes both pointers back.
    QMVQEForm = this;
    KyMasterEditDocument = MasterEditDocument.get();
    if (prg) prg->runtime.flags |= volatileclass::FlagMainFormUnderConstruction;
    setObjectName(QStringLiteral("QMVQEForm"));
    setWindowTitle(QStringLiteral("Quillmark"));
    setMinimumSize(400, 400);
    if (prg) prg->KyInitializeForm(this);
    setSplashStatus(u"Entering main form constructor...", 0);

    buildLayout();
    // updateView and updateView2 go through this object without testing it, so neither may be
    // called before this point. It comes after buildLayout because it works on the widgets made
    // there.
    viewLayout = std::make_unique<KyViewLayout>(KyFormContext{*this, *this, *this, features}, prg, startupTick);
    // Without a usable stored placement the window is centred at nine tenths of the screen.
    const StrStoreEx noPlacement;
    const StrStoreEx& placement = prg && prg->interfaceRecord ? prg->interfaceRecord->mainFormPosition : noPlacement;
    // A stored placement that cannot be used raises an Exception; loading once more from the empty
    // one keeps a bad setting from stopping the program's start.
    try {
        KyStuff::loadFormStuff(placement, this, 6);
    } catch (const Exception&) {
        KyStuff::loadFormStuff(noPlacement, this, 6);
    }

    // The hint is written to the document and not to the view, so it is there whether or not the
    // structure view exists yet.
    structureEditDocument->setText(u"Validate the document (F6) to see the structure.");
    if (resultsWindow->views.structureEdit2)
        KySetEditDocument(resultsWindow->views.structureEdit2, structureEditDocument.get());

    setSplashStatus(u"Initializing editors and other controls...", 0);
    activeEdit = LMDEdit1;
    KyInitializeStuff(0);

    // One tab record per pane; the tab row's Tag names the record, the view's Tag the tab row.
    for (KyEditorPane* pane : {pane1, pane2}) {
        auto* record = new tabinfoclass(pane->tabs, pane->panel);
        record->documents = documentList.get();
        record->editView = pane->view;
        // The pointer is stored as void*, so a reader must ask the variant for void* and cast it
        // back to the tab row's type.
        pane->view->setProperty("Tag", QVariant::fromValue(static_cast<void*>(pane->tabs)));
        tabList->add(record);
    }
    connectTabControls();

    setSplashStatus(u"Initializing syntax parsers...", 0);
    if (prg) {
        // The first run stores the whole table: in one commit, not one per value.
        std::optional<KySettingsStore::Batch> batch;
        // Only the opening of the batch is guarded. If it fails, batch stays empty and the table
        // is built all the same, with its values stored one by one.
        try {
            if (prg->settingsStore) batch.emplace(*prg->settingsStore);
        } catch (const KySettingsError&) {
            // A damaged store is reported by its own reads and writes.
        }
        parserclass::Table* table = parserclass::makeRuntimeTable();
        // Ends the batch as soon as the table is complete, so the loading of the schemes below is
        // not part of it.
        batch.reset();
        parserclass::loadLMDSchemes(table, MasterEditDocument.get());
    }
    setSplashStatus(u"Initializing other properties...", 0);

    buildActions();
    viewLayout->docks().connectFrame();
    file().readReopenLists();
    loadToolbarPositions();
    // Restoring the saved state is no move of the user's.
    formFlags &= ~FormFlagToolbarMoved;
    setSplashStatus(u"Updating menus...", 0);

    // Without stored settings the results get 200 of 866 units: at scale one the splitter receives
    // 666 and 200, at one and a half 999 and 300. Both parts are scaled before the subtraction, so
    // they always add up to the scaled 866. The minimum height set here overrides a smaller stored
    // value: 150 still shows as 200.
    const int resultsHeight = prg && prg->interfaceRecord ? prg->interfaceRecord->horzSplit1Position : 200;
    ResultsPanel->setMinimumHeight(KyDPI::scale(this, 200));
    EditorResultsSplitter->setSizes({KyDPI::scale(this, 866) - KyDPI::scale(this, resultsHeight),
                                     KyDPI::scale(this, resultsHeight)});

    // Idle processing and the quit check exist before the engine is loaded: a failed load leaves
    // only "-Quit" queued, and this is what ends the program then.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread()))
        idleConnection = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                                          [this] { ApplicationEvents1Idle(); });
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(Timer1IntervalMs);
    QObject::connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    FiveMinuteTimer.setObjectName(QStringLiteral("FiveMinuteTimer"));
    FiveMinuteTimer.setInterval(FiveMinuteTimerIntervalMs);
    QObject::connect(&FiveMinuteTimer, &QTimer::timeout, this, [this] { FiveMinuteTimerTimer(); });

    results().connectMessageNavigation();
    windowMessages = std::make_unique<KyWindowMessages>(KyFormContext{*this, *this, *this, features});
    // The direction is -1 for back and 1 for forward. The browser is used without a test, so a
    // step may be sent only when it exists.
    windowMessages->browserNavigate = [this](int direction) {
        if (direction < 0) features.browser->WBBackBtnClick(false);
        else features.browser->WBForwardBtnClick(false);
    };
    // The table starts with what the window provides itself, is completed with the helper objects,
    // and is published in one call, so nobody sees it half filled. The pointers do not own
    // anything: the helpers belong to this window, and the table must be emptied before they are
    // destroyed.
    KyMainWindowRoles roles = KyMainWindowRoles::of(this);
    linkCommands = std::make_unique<KyFormFeatureCommands>(KyFormContext{*this, *this, *this, features});
    roles.featureCommands = linkCommands.get();
    roles.batchWizardOpener = &batchWizardOpening;
    batchWebTargets = std::make_unique<KyBatchWebTargets>(KyFormContext{*this, *this, *this, features});
    roles.webTargets = batchWebTargets.get();
    roles.tips = &KyTipWindowRole::instance();
    KyTipWindowRole::instance().setOwner(this);
    KySetMainWindowRoles(roles);
    if (prg) {
        // Set only now that panes, docks, actions and roles exist, and before the first
        // updateView, which lays out the views from the stored settings.
        prg->runtime.viewUpdatesReady = 1;
        updateView(0xA);
        if (prg->interfaceRecord && (prg->interfaceRecord->flags40 & interfaceclass::Flags40FullScreen))
            prg->runtime.addCommand(u"-IFACETIPFLAGFULLSCREEN", 2);
    }
    // Only an exception ends construction. A negative result of loadDLL is ignored here on purpose
    // of the queued quit: the window is completed, and idle processing then ends the program.
    try {
        loadDLL();
    } catch (...) {
        // No destructor runs for a failed construction: nothing may point here any longer.
        if (prg) prg->runtime.flags &= ~volatileclass::FlagMainFormUnderConstruction;
        releaseRegistrations();
        throw;
    }
    if (prg) prg->runtime.flags &= ~volatileclass::FlagMainFormUnderConstruction;
    // Bit 0x2 suppresses the restart notice while the program starts, and bit 0x1 skips
    // KyInitializeStuff, which has already run for the panes above.
    updateStyles(3);
}

// Most widgets are created without a parent and gain one when they are inserted into their
// container, ending at the central widget and the docks, so the window finally owns them all. This
// runs before viewLayout, windowMessages and the roles exist; handlers connected here must allow
// for that.
void TQMVQEForm::buildLayout()
{
    menuBar()->setObjectName(QStringLiteral("EditorMainMenuSPX"));
    KyFormCommands::makeToolbars(*this);
    // The toolbars are created by makeToolbars and found again by object name, so the names here
    // must match the ones given there; otherwise the pointer is null.
    MainToolbarSPX = findChild<QToolBar*>(QStringLiteral("MainToolbarSPX"));
    FileToolbarSPX = findChild<QToolBar*>(QStringLiteral("FileToolbarSPX"));
    EditorToolbarSPX = findChild<QToolBar*>(QStringLiteral("EditorToolbarSPX"));

    // The panes: two views of MasterEditDocument.
    pane1 = new KyEditorPane(1, MasterEditDocument.get());
    pane2 = new KyEditorPane(2, MasterEditDocument.get());
    LMDEdit1 = pane1->view;
    LMDEdit2 = pane2->view;
    LMDEditsSplitter = new QSplitter(Qt::Horizontal);
    LMDEditsSplitter->setObjectName(QStringLiteral("LMDEditsSplitter"));
    LMDEditsSplitter->addWidget(pane1);
    LMDEditsSplitter->addWidget(pane2);
    // The stored position is a share of a hundred, not pixels: 30 gives sizes 30 and 70, which
    // QSplitter stretches in that proportion to the real width. A share of 0 or 100 hides one
    // pane.
    const int split = prg && prg->interfaceRecord ? prg->interfaceRecord->editorSplitPosition : 50;
    LMDEditsSplitter->setSizes({split, 100 - split});

    MainTabControl = new QTabBar();
    MainTabControl->setObjectName(QStringLiteral("MainTabControl"));
    for (const char* tab : {"Editor", "Preview", "Browser", "Vertical Split", "Horizontal Split"})
        MainTabControl->addTab(QString::fromLatin1(tab));
    MainPageControl = new QTabWidget();
    MainPageControl->setObjectName(QStringLiteral("MainPageControl"));
    // The page control's own tabs are hidden, so the user switches through MainTabControl. The two
    // rows do not match one to one: the split tabs have no page of their own, and an index of one
    // must not be used for the other unchecked.
    MainPageControl->tabBar()->hide();
    MainPageControl->addTab(vbox(nullptr, "LMDEditorsSheet", {vbox(nullptr, "BothLMDEditsPanel", {LMDEditsSplitter})}),
                            QStringLiteral("Editor"));
    MainPageControl->addTab(vbox(nullptr, "PreviewSheetX", {}), QStringLiteral("Preview"));
    MainPageControl->addTab(vbox(nullptr, "BrowserSheetX", {}), QStringLiteral("Browser"));
    // Connected after the tabs are added, because QTabBar emits currentChanged for the first tab
    // it receives, and the handler would then run in a half-built window.
    QObject::connect(MainTabControl, &QTabBar::currentChanged, this, [this](int index) { MainTabControlChange(index); });
    MainPanel = vbox(nullptr, "MainPanel", {MainTabControl, MainPageControl});

    resultsWindow = new TResultsWindow(nullptr, deferResultsSheets);
    resultsWindow->setObjectName(QStringLiteral("ResultWindow"));
    // Called when the results window has its views complete, which may be later than this
    // constructor step. The tests skip a feature that has not been created yet.
    resultsWindow->onViewsCompleted = [this] {
        if (features.results) results().hookResultsViews();
        if (features.edit) edit().setUpResultsViews();
    };
    ResultsPanel = vbox(nullptr, "ResultsPanel", {resultsWindow});

    EditorResultsSplitter = new QSplitter(Qt::Vertical);
    EditorResultsSplitter->setObjectName(QStringLiteral("EditorResultsSplitter"));
    EditorResultsSplitter->setToolTip(QStringLiteral("Resize Results Window"));
    EditorResultsSplitter->addWidget(MainPanel);
    EditorResultsSplitter->addWidget(ResultsPanel);
    // Extra height goes to the editors while the results keep theirs. The editors cannot be
    // dragged shut; the results panel can.
    EditorResultsSplitter->setStretchFactor(0, 1);
    EditorResultsSplitter->setCollapsible(0, false);
    setCentralWidget(vbox(nullptr, "EditorAndResultsPanel", {EditorResultsSplitter}));

    // The docks take over these widgets as their parents, while the results window keeps its
    // pointers to them. This split ownership is why the destructor deletes the results window by
    // hand.
    KyResultsViews& views = resultsWindow->views;
    MessagePanelSPX = dock(this, "MessagePanelSPX", "Message Window", views.messageEdit);
    OpenDockablePanelSPX = dock(this, "OpenDockablePanelSPX", "Open Documents", views.openedList);
    StructureDockablePanelSPX = dock(this, "StructureDockablePanelSPX", "Document Structure", views.structureEdit2);
    Shell1DockablePanelSPX = dock(this, "Shell1DockablePanelSPX", "Shell 1", nullptr);
    Shell2DockablePanelSPX = dock(this, "Shell2DockablePanelSPX", "Shell 2", nullptr);
    WebBrowserPanelSPX = dock(this, "WebBrowserPanelSPX", "Web Browser Window", nullptr);
    views.openedPanel = OpenDockablePanelSPX;
    views.structurePanel = StructureDockablePanelSPX;
    addDockWidget(Qt::LeftDockWidgetArea, Shell1DockablePanelSPX);
    tabifyDockWidget(Shell1DockablePanelSPX, Shell2DockablePanelSPX);
    addDockWidget(Qt::RightDockWidgetArea, OpenDockablePanelSPX);
    addDockWidget(Qt::RightDockWidgetArea, StructureDockablePanelSPX);
    addDockWidget(Qt::BottomDockWidgetArea, MessagePanelSPX);
    addDockWidget(Qt::BottomDockWidgetArea, WebBrowserPanelSPX);
    // The shells and the browser have no content yet.
    for (QDockWidget* empty : {Shell1DockablePanelSPX, Shell2DockablePanelSPX, WebBrowserPanelSPX}) empty->hide();
    resizeDocks({OpenDockablePanelSPX}, {KyDPI::scale(this, 220)}, Qt::Horizontal);
    resizeDocks({MessagePanelSPX}, {KyDPI::scale(this, 90)}, Qt::Vertical);

    HTMLStatusBar = new KyStatusBar(this);
    setStatusBar(HTMLStatusBar);
    // The focused editor wins; when the focus is in a list, a dock or elsewhere, the bar goes on
    // describing the active pane. The result is null before activeEdit is set and after the
    // destructor has cleared it, unless an editor has the focus.
    HTMLStatusBar->activeView = [this]() -> KyEditView* {
        KyEditView* focused = focusedEditView();
        return focused ? focused : activeEdit;
    };
    HTMLStatusBar->activeDocument = [this] { return getActiveFileInfoClassPtr(); };
    HTMLStatusBar->setCaption = [this](const QString& caption) { setWindowTitle(KyWindowTitleText(caption)); };
    for (KyEditView* view : {LMDEdit1, LMDEdit2})
        QObject::connect(view, &QsciScintilla::cursorPositionChanged, this, [this] {
            if (!isShuttingDown()) HTMLStatusBar->updateCaretLocation();
        });
}

TQMVQEForm::~TQMVQEForm()
{
    // Goes first because it filters the events of the whole application and calls into the other
    // parts; no event may reach them through it while they are being taken down.
    windowMessages.reset();
    Timer1.stop();
    FiveMinuteTimer.stop();
    activeEdit = nullptr;
    releaseRegistrations();
    // Flash lines name documents and views: they go first.
    results().releaseMessageNavigation();
    // The documents go before the lists that name them and the views that show them.
    tabList.reset();
    documentList.reset();
    cleanUp();
    // The results window refers to views that the docks now hold: it goes while they exist.
    delete resultsWindow;
    resultsWindow = nullptr;
    if (prg) prg->beforeDeleteMainForm();
    // The views are child widgets and are deleted by the QWidget base, after the members and the
    // documents they hold are gone. They must therefore let go of their document here.
    for (KyEditView* view : {LMDEdit1, LMDEdit2}) view->showDocument(nullptr);
}

// Shared by the destructor and the failed constructor, so it must work on a partly built window:
// disconnecting a connection that was never made does nothing. The globals and the roles are
// cleared only while they still name this window, so another window's registration is left alone.
void TQMVQEForm::releaseRegistrations()
{
    QObject::disconnect(idleConnection);
    if (KyGetMainWindowStatus() == this) KySetMainWindowRoles({});
    parserclass::releaseRuntimeTable();
    if (KyMasterEditDocument == MasterEditDocument.get()) KyMasterEditDocument = nullptr;
    if (QMVQEForm == this) QMVQEForm = nullptr;
}

bool TQMVQEForm::isShuttingDown()
{
    return KyFormIsShuttingDown();
}

// Returns -1 without prg, passes on a negative loader result, and returns 0 once the engine is
// loaded; an engine already loaded is not loaded again. A loader that throws, or that reports
// success without a loaded engine, ends in the one exception below.
int TQMVQEForm::loadDLL()
{
    if (!prg) return -1;
    if (!prg->runtime.isEngineLoaded()) {
        try {
            const int result = engineLoader ? engineLoader(this) : prg->runtime.loadDLL(this, 0);
            if (result < 0) return result;
        } catch (...) {
            // The run-time state reports its own failures; what is left is the check below.
        }
    }
    if (!prg->runtime.isEngineLoaded())
        throw Exception(u"Cannot continue - cannot load required DLL - please try reinstalling");
    // The engine needs a native window handle; winId() makes Qt create the native window if there
    // is none yet.
    if (QXEIsBound()) QXESetInteger3(QXEGlobalIntApplicationWindow, static_cast<int64_t>(winId()));
    return 0;
}

// Bit 0x2 leaves out the restart notice, and bit 0x1 leaves out the new schemes and the repaint.
void TQMVQEForm::updateStyles(unsigned int flags)
{
    if (isShuttingDown()) return;
    // A newly chosen style takes effect only at the next start. With style 2 chosen and 0 in use,
    // the notice is shown and nothing is refreshed; a negative choice counts as none.
    if (!(flags & 0x2) && prg->styleChosen >= 0 && prg->styleChosen != prg->styleInUse) {
        KyTDInfo info;
        info.footerText = std::make_unique<StrStore>(
            u"Non-standard styles are a BETA feature. You may encounter some bugs and issues with them. If needed, you "
            u"can revert back to the normal (light) style at any time.");
        info.footerIcon = 1;
        KyTaskDialogMBW(this, u"Please restart the program for style/theme changes to take effect.",
                        u"Quillmark: Program Restart Required", MB_ICONINFORMATION, nullptr, &info);
        return;
    }
    // Runs first, since the engine, the tab colours and the views below are brought into line with
    // the style in use.
    prg->updateStyles();
    if (QXEIsBound()) QXESetInteger3(QXEGlobalIntVisualStyle, prg->styleInUse);
    tabinfoclass::updateTabColors(tabList.get());
    updateView2(0x300000);
    if (!(flags & 0x1)) KyInitializeStuff(1);
}

// The panes' schemes are applied on each call; bit 0x1 also repaints the widgets of the results
// window, which the constructor's call with 0 does not need.
void TQMVQEForm::KyInitializeStuff(unsigned int flags)
{
    // The look of the lists, views and tab rows follows the application's palette and the GUI font;
    // what remains is the editor font of the panes, which fill their panels.
    for (KyEditView* view : {LMDEdit1, LMDEdit2}) {
        if (!view) continue;
        view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        view->applySchemes();
    }
    if ((flags & 0x1) && resultsWindow) {
        for (QWidget* widget : resultsWindow->findChildren<QWidget*>()) widget->update();
    }
}

// ---- views ----

void TQMVQEForm::updateView(unsigned int flags)
{
    viewLayout->updateView(flags);
}

void TQMVQEForm::updateStatusBarText()
{
    if (!isShuttingDown()) HTMLStatusBar->updateStatusBarText();
}

void TQMVQEForm::updateForSelectedMessage(const msginfoclass* message, unsigned int flags)
{
    results().updateForSelectedMessage(message, flags);
}

void TQMVQEForm::ViewNextMessageAux(QObject* sender, unsigned int flags)
{
    results().ViewNextMessageAux(sender, flags);
}

void TQMVQEForm::setLastSearchedMessage(const msginfoclass* message)
{
    results().setLastSearchedMessage(message);
}

// updateView2 hands its flags unchanged to KyViewLayout and tests the same bit itself, so both
// constants must have the same value.
static_assert(TQMVQEForm::UpdateView2Clipboard == KyViewLayout::View2Clipboard);

int TQMVQEForm::updateView2(unsigned int flags)
{
    const int result = viewLayout->updateView2(flags);
    // The clipboard watch follows the editor option only after the layout reports 0.
    // windowMessages is null early in construction and again during destruction, and the step is
    // skipped then.
    if (result == 0 && (flags & UpdateView2Clipboard) && windowMessages) windowMessages->updateChain();
    return result;
}
