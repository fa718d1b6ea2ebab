// TBatchWizardForm: the frame of the Batch Wizard window (parts, menus, toolbar, captions, show,
// hide, close and the editor's entry points).
#include "TBatchWizardForm.h"

#include "BatchReportPage.h"
#include "BatchWizClass.h"
#include "BatchWizTargetClass.h"
#include "BatchWizardJobClass.h"
#include "KyBatchHelp.h"
#include "KyBatchPlacement.h"
#include "KyBatchWizardOpener.h"
#include "KyCommandWord.h"
#include "KyControlHelpers.h"
#include "KyQtText.h"
#include "KyUtility.h"
#include "KyWindowFeatureCommands.h"
#include "KyWindowHelpers.h"
#include "TBatchJobThread.h"
#include "qxeapi.h"
#include "batchwizclass2.h"
#include "KyBatchWizardProgram.h"

#include "KyBatchProgressView.h"
#include "KyBatchTargetModel.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The one window of the program, set near the end of the constructor and cleared in the
// destructor; showBatchWizard makes a new one only while this is null.
TBatchWizardForm* theForm = nullptr;

// Longest time the destructor waits for a run to end, 30 seconds.
constexpr int RunEndWaitMs = 30000;
constexpr const char16_t* StatusInitial = u"Quillmark Batch Wizard";
constexpr int ColumnCount = KyBatchTargetModel::ColumnCount;
// Widths per column in the order of the model's columns. The minimums are for 96 dpi and are
// scaled by columnMinimumWidths; the starting widths below are set as they stand, and update_DPI
// then widens what is too narrow.
constexpr int ColumnMinimum[ColumnCount] = {100, 40, 45, 55, 200};
constexpr int ColumnWidth[ColumnCount] = {125, 40, 45, 55, 300};
// Toolbar buttons are at least this wide, so that short captions still make a target to click.
constexpr int MinimumButtonWidth = 56;

// Either sign is enough: the program's own exit mark or Qt closing down its application object.
bool programExiting()
{
    return KyBatchWizardProgram::exiting() || QCoreApplication::closingDown();
}

// May be null, so users of this result test it before reading a flag.
BatchWizClass* options()
{
    return BatchWizClass::current();
}

// One menu item: its menu, object name, caption, key and hint.
struct MenuItem {
    // The menu must match a name in menuTitles, or the item is not added to any menu. The name
    // serves as object name and as the key for action(). Key and hint may be null.
    const char* menu;
    const char* name;
    const char16_t* caption;
    const char* key;
    const char16_t* hint;
};

// The items of the commands this window carries; "-" is a separator.
const MenuItem menuItems[] = {
    {"FileSubmenu", "FileNew", u"&New List", "Ctrl+N", u"Start a new target list in the Batch Wizard. (Ctrl+N)"},
    {"FileSubmenu", "-", nullptr, nullptr, nullptr},
    {"FileSubmenu", "FileOpen", u"&Open List...", "Ctrl+O", u"Open an existing target list. (Ctrl+O)"},
    {"FileSubmenu", "FileRecentLists", u"Recent &Lists", nullptr, u"Open a recently opened target list."},
    {"FileSubmenu", "-", nullptr, nullptr, nullptr},
    {"FileSubmenu", "FileSave", u"&Save List", "Ctrl+S", u"Save the current target list. (Ctrl+S)"},
    {"FileSubmenu", "FileSaveAs", u"Save List &As...", "Shift+Ctrl+S",
     u"Save the current target list using a new filename. (Shift+Ctrl+S)"},
    {"FileSubmenu", "-", nullptr, nullptr, nullptr},
    {"FileSubmenu", "FileClose", u"&Close List", "Ctrl+W", u"Close the current target list. (Ctrl+W)"},
    {"FileSubmenu", "-", nullptr, nullptr, nullptr},
    {"FileSubmenu", "FileStartProcessing", u"S&tart Processing", "F6", u"Start processing the target list. (F6)"},
    {"FileSubmenu", "FilePauseProcessing", u"Pa&use Processing", nullptr, u"Pause processing the target list."},
    {"FileSubmenu", "FileStopProcessing", u"Stop &Processing", "F7", u"Stop processing the target list. (F7)"},
    {"FileSubmenu", "-", nullptr, nullptr, nullptr},
    {"FileSubmenu", "FileReopenLastReport", u"&Reopen Last Report", "Ctrl+R",
     u"Reopens the last Batch Wizard report. (Ctrl+R)"},
    {"FileSubmenu", "-", nullptr, nullptr, nullptr},
    {"FileSubmenu", "FileExit", u"E&xit Batch Wizard", "Alt+F4", u"Hides the Batch Wizard. (Alt+F4)"},
    {"MainViewSubmenu", "ViewLargeIcons", u"&Large Icons", nullptr,
     u"Toggle whether large icons are used in the toolbar."},
    {"MainViewSubmenu", "ViewToolbar", u"&Toolbar", nullptr, nullptr},
    {"Target", "TargetSelection", u"Selection", nullptr, nullptr},
    {"Target", "-", nullptr, nullptr, nullptr},
    {"Target", "TargetAddFile", u"Add &File(s)", "Ctrl+F",
     u"Add a file target to the target list. Example: /home/user/html/index.html (Ctrl+F)"},
    {"Target", "TargetAddFolder", u"Add Fol&der", "Ctrl+D",
     u"Add a folder target to the target list. Example: /home/user/html/ (Ctrl+D)"},
    {"Target", "TargetAddURL", u"Add &URL", "Ctrl+U",
     u"Add a URL target to the target list. Example: https://www.brightfold.example/ (Ctrl+U)"},
    {"Target", "-", nullptr, nullptr, nullptr},
    {"Target", "TargetDelete", u"Dele&te", "Del", u"Delete currently selected target or targets. (Del)"},
    {"Target", "-", nullptr, nullptr, nullptr},
    {"Target", "TargetAllProcess", u"Set Process to &Yes", nullptr, u"Set all targets to be processed."},
    {"Target", "TargetAllNotProcess", u"Set Process to &No", nullptr, u"Set all targets to not be processed."},
    {"Target", "-", nullptr, nullptr, nullptr},
    {"Target", "TargetSelectAll", u"&Select All Targets", "Ctrl+A", u"Select all targets. (Ctrl+A)"},
    {"Target", "-", nullptr, nullptr, nullptr},
    {"Target", "TargetProperties", u"P&roperties", "F5",
     u"Show the properties for the currently selected target. (F5)"},
    {"Options", "OptionsOfflineMode", u"O&ffline Mode", nullptr, nullptr},
    {"Options", "-", nullptr, nullptr, nullptr},
    {"Options", "OptionsAutoSize", u"AutoSize &Columns", nullptr, u"Resize the columns in the Target List tab."},
    {"Options", "-", nullptr, nullptr, nullptr},
    {"Options", "OptionsWizard", u"&Batch Wizard Options...", "F4", u"Change or view the Batch Wizard options. (F4)"},
    {"Options", "OptionsValidatorEngineOptions", u"&Validator Engine Options...", "Ctrl+F4", nullptr},
    {"Options", "OptionsHTMLConfigurationEditor", u"C&onfiguration Editor...", "Ctrl+F5", nullptr},
    {"Help", "HelpWizard", u"&Batch Wizard Help", "F1", u"View the main help page for the Batch Wizard. (F1)"},
    {"Help", "HelpWizardTips", u"Batch Wizard &Tips", nullptr, nullptr},
    {"Help", "-", nullptr, nullptr, nullptr},
    {"Help", "HelpAbout", u"&About Quillmark...", nullptr, nullptr},
};

// The name ties a menu to its entries in menuItems and is also the object name by which buildMenus
// finds the menu again.
struct MenuTitle {
    const char* name;
    const char16_t* caption;
};
const MenuTitle menuTitles[] = {{"FileSubmenu", u"&File"},
                                {"MainViewSubmenu", u"&View"},
                                {"Target", u"&Target"},
                                {"Options", u"&Options"},
                                {"Help", u"&Help"}};

}  // namespace

// ---- construction ----

TBatchWizardForm::TBatchWizardForm(QWidget* owner) : QMainWindow(nullptr), owner(owner)
{
    setObjectName(QStringLiteral("BatchWizardForm"));
    // The form has no Qt parent, so it is a window of its own and is not deleted with the owner.
    // This connection ties its life to the owner's instead; without an owner the form lives until
    // destroyWindow or another delete.
    if (owner) QObject::connect(owner, &QObject::destroyed, this, [this] { delete this; });
    windowFlags.store(WindowAutoScroll);
    // The window owns the program's target array.
    targets = std::make_unique<BatchWizTargetList>(true);
    // A new, empty list counts as saved, so the caption carries no mark for changes.
    targets->setSaved(true);
    // The order matters: buildMenus fills the table behind action(), and buildToolbar takes its
    // tooltips from those actions and asks for the actions without a null check.
    buildParts();
    buildMenus();
    buildToolbar();
    buildTargetCommands();
    bindListFileCommands();
    if (!programExiting()) updateCaption(CaptionBase, CaptionNoFileName);
    BatchWizardPageControl->setCurrentIndex(0);
    LMDBatchProgressEdit->appendPlainText(QStringLiteral("When a Batch Wizard job is run, its progress is displayed here."));
    LMDBatchProgressEdit->appendPlainText(QStringLiteral("Right-click to display some options, like word wrapping."));
    update_DPI(-1);

    progressTimer.setObjectName(QStringLiteral("progressTimer"));
    progressTimer.setInterval(ProgressTimerMs);
    // The timer is only prepared here, not started.
    QObject::connect(&progressTimer, &QTimer::timeout, this, [this] { Progress_DumpTimer(); });
    // The editor's idle passes: the wizard refreshes its commands and notices the end of a run.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread()))
        idleConnection = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { OnIdle(); });

    // The form announces itself only after its parts, menus and timer exist, because from here on
    // current() and the two links lead other code to it.
    theForm = this;
    KySetBatchWizardLink(this);
    KySetBatchTargetListView(this);
    readRecentLists();
    updateReopenMenu();
    ensureReportFolder();
    WizardPopupAutoSizeClickAux(WidthsRemember);
    setAcceptDrops(true);
    updateStatusBar2(nullptr, StatusClear);
    updateStuff(StuffAll);
    // The list options belong to BatchWizClass, not to this form: they are made if none exist yet,
    // and the destructor leaves them alone.
    if (!BatchWizClass::batch2) BatchWizClass::batch2 = new batchwizclass2();
    KyBatchWizardProgram::markWindowCreated();
    // The rows are filled before the status bar is told to show the number of targets.
    fillListView();
    updateStatusBar(StatusTargetCount);
    enableForProcessing(false);
}

TBatchWizardForm::~TBatchWizardForm()
{
    // Idle passes and the timer are cut off first, since the waiting loop below runs events and
    // would otherwise call into a form that is being taken down.
    QObject::disconnect(idleConnection);
    progressTimer.stop();
    // Each pointer is cleared only if it still names this form, so a link set to something else in
    // the meantime stays.
    if (theForm == this) theForm = nullptr;
    if (KyGetBatchWizardLink() == this) KySetBatchWizardLink(nullptr);
    if (KyGetBatchTargetListView() == this) KySetBatchTargetListView(nullptr);
    // A run still going holds this window's words and calls into it: it is stopped and awaited
    // (its calls into this thread run meanwhile) before the window goes.
    if (std::shared_ptr<BatchWizardJobClass> running = job()) {
        // The stop bits and the job's own stop call come before the wait, which would otherwise
        // last until the run ends by itself or the time is up.
        controlWord.fetch_or(ControlStop | ControlAbort);
        running->setStopDLLProcessing();
    }
    QElapsedTimer waited;
    waited.start();
    // Waits for the job object and for the job threads, because either may outlast the other.
    // Events are processed in slices of at most 10 ms, so calls the run posts to this thread can
    // finish. After RunEndWaitMs the destructor goes on in either case.
    while ((job() || TBatchJobThread::liveThreads() > 0) && waited.elapsed() < RunEndWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (targets) {
        // The rows must let go of their targets here. The form's own members are destroyed before
        // Qt deletes the child widgets, and the model is a child of the list view, so its
        // destructor would otherwise read targets that no longer exist.
        targetModel->clearRows();  // all rows at once, not one by one
        BatchWizTargetClass::clearStuffStatic(*targets);
    }
}

void TBatchWizardForm::buildParts()
{
    resize(684, 585);
    setMinimumSize(615, 500);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    BatchWizardPageControl = new QTabWidget(central);
    BatchWizardPageControl->setObjectName(QStringLiteral("BatchWizardPageControl"));
    layout->addWidget(BatchWizardPageControl, 1);

    // The pages are made without a parent; addTab hands them to the tab widget, which then owns
    // them.
    TargetSheet = new QWidget();
    TargetSheet->setObjectName(QStringLiteral("TargetSheet"));
    auto* targetLayout = new QVBoxLayout(TargetSheet);
    TargetListView = new QTreeView(TargetSheet);
    TargetListView->setObjectName(QStringLiteral("TargetListView"));
    // The list view owns the model, so both are deleted together, after the body of the form's
    // destructor has run.
    targetModel = new KyBatchTargetModel(TargetListView);
    TargetListView->setModel(targetModel);
    TargetListView->setRootIsDecorated(false);
    TargetListView->setItemsExpandable(false);
    TargetListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TargetListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    TargetListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets the view take one row's height for all, which keeps the layout of many thousand rows
    // cheap.
    TargetListView->setUniformRowHeights(true);
    TargetListView->setAllColumnsShowFocus(true);
    TargetListView->header()->setSectionsClickable(true);
    TargetListView->header()->setSortIndicatorShown(true);
    // Automatic widths measure the rows in view, not every one of many thousand.
    TargetListView->header()->setResizeContentsPrecision(0);
    for (int i = 0; i < ColumnCount; ++i) TargetListView->setColumnWidth(i, ColumnWidth[i]);
    targetLayout->addWidget(TargetListView);
    BatchWizardPageControl->addTab(TargetSheet, QStringLiteral("Target List"));

    // Called between the two addTab calls, so pages it adds stand between the target list and the
    // progress page.
    buildListOptionPages();

    BatchProgressSheet = new QWidget();
    BatchProgressSheet->setObjectName(QStringLiteral("BatchProgressSheet"));
    auto* progressLayout = new QVBoxLayout(BatchProgressSheet);
    LMDBatchProgressEdit = new KyBatchProgressView(BatchProgressSheet);
    LMDBatchProgressEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    // The popup is built anew for each click, so its check marks come straight from the flags.
    // exec returns the chosen item, or null when the popup is dismissed, and then none of the
    // branches applies.
    QObject::connect(LMDBatchProgressEdit, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu popup(this);
        popup.setObjectName(QStringLiteral("BatchProgressPopupMenu"));
        QAction* autoScroll = popup.addAction(QStringLiteral("&Auto Scroll"));
        autoScroll->setCheckable(true);
        autoScroll->setChecked(windowFlags.load() & WindowAutoScroll);
        QAction* wrap = popup.addAction(QStringLiteral("&Word Wrap"));
        wrap->setCheckable(true);
        wrap->setChecked(options() && (options()->flags40 & BatchWizClass::FlagWordWrap));
        popup.addSeparator();
        QAction* all = popup.addAction(QStringLiteral("&Select All"));
        QAction* chosen = popup.exec(LMDBatchProgressEdit->viewport()->mapToGlobal(at));
        if (chosen == autoScroll) {
            // Auto scroll is a flag of this window only, while word wrap below is kept in the
            // wizard's options and needs updateStuff to reach the view.
            windowFlags.fetch_xor(WindowAutoScroll);
        } else if (chosen == wrap && options()) {
            options()->flags40 ^= BatchWizClass::FlagWordWrap;
            updateStuff(StuffWordWrap);
        } else if (chosen == all) {
            LMDBatchProgressEdit->selectAll();
        }
    });
    progressLayout->addWidget(LMDBatchProgressEdit, 1);
    BatchProgressBar = new QProgressBar(BatchProgressSheet);
    BatchProgressBar->setObjectName(QStringLiteral("BatchProgressBar"));
    BatchProgressBar->setRange(0, 100);
    BatchProgressBar->setValue(0);
    progressLayout->addWidget(BatchProgressBar);
    BatchWizardPageControl->addTab(BatchProgressSheet, QStringLiteral("Batch Progress"));
    // A change of page refreshes the commands at once instead of waiting for the next idle pass.
    QObject::connect(BatchWizardPageControl, &QTabWidget::currentChanged, this, [this] { OnIdle(); });

    auto* bottom = new QWidget(central);
    bottom->setObjectName(QStringLiteral("BottomPanel"));
    auto* bottomLayout = new QHBoxLayout(bottom);
    ToolHTMLabel = new QLabel(bottom);
    ToolHTMLabel->setObjectName(QStringLiteral("ToolHTMLabel"));
    ToolHTMLabel->setTextFormat(Qt::RichText);
    // A click on a link in the label opens it outside the wizard, with no handler here.
    ToolHTMLabel->setOpenExternalLinks(true);
    bottomLayout->addWidget(ToolHTMLabel, 1);
    ChangeToolButton = new QPushButton(QStringLiteral("Change..."), bottom);
    ChangeToolButton->setObjectName(QStringLiteral("ChangeToolButton"));
    QObject::connect(ChangeToolButton, &QPushButton::clicked, this, [this] { OptionsWizardClick(ChangeToolButton); });
    bottomLayout->addWidget(ChangeToolButton);
    layout->addWidget(bottom);
    setCentralWidget(central);

    BatchWizardStatusBar = new QStatusBar(this);
    BatchWizardStatusBar->setObjectName(QStringLiteral("BatchWizardStatusBar"));
    setStatusBar(BatchWizardStatusBar);
    updateStatusBarMain(StatusInitial);
}

void TBatchWizardForm::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("WizardMainMenu"));
    // For each title the whole item table is searched, so the items of a menu appear in table
    // order, wherever they stand in the table.
    for (const MenuTitle& title : menuTitles) {
        QMenu* menu = bar->addMenu(toQ(title.caption));
        menu->setObjectName(QString::fromLatin1(title.name));
        for (const MenuItem& item : menuItems) {
            if (qstrcmp(item.menu, title.name) != 0) continue;
            if (qstrcmp(item.name, "-") == 0) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(toQ(item.caption));
            action->setObjectName(QString::fromLatin1(item.name));
            // The table entry is what action() looks up later; separators get none.
            actionsByName[item.name] = action;
            if (item.key) action->setShortcut(QKeySequence(QString::fromLatin1(item.key)));
            if (item.hint) action->setStatusTip(toQ(item.hint));
        }
    }
    // The item is hidden and not left out, so a lookup by its name still finds an action.
    action("ViewLargeIcons")->setVisible(false);
    action("ViewToolbar")->setCheckable(true);
    // The name must be one from menuItems: action() gives null for others, and Qt cannot connect a
    // null sender. Items not bound here are connected outside this method.
    const auto bind = [this](const char* name, auto&& handler) {
        QObject::connect(action(name), &QAction::triggered, this, handler);
    };
    bind("FileStartProcessing", [this] { FileStartProcessingClick(action("FileStartProcessing")); });
    bind("FilePauseProcessing", [this] { FilePauseProcessingClick(); });
    bind("FileStopProcessing", [this] { FileStopProcessingClick(); });
    bind("FileReopenLastReport", [this] { FileReopenLastReportClick(); });
    bind("FileExit", [this] { FileExitClick(); });
    // The flag tells the shared options command that the request comes from the wizard's window
    // and not from the main one.
    bind("OptionsValidatorEngineOptions", [this] { OptionsValidatorEngineOptionsClick(QXEOptionsFromEditorWindow); });
    // Offline mode, the configuration editor and About are the main window's commands.
    action("OptionsOfflineMode")->setCheckable(true);
    // A checkable item flips its own mark on a click. The mark is therefore read back from the
    // main window afterwards, which also covers a command that did not change the mode or a main
    // window that is not there.
    bind("OptionsOfflineMode", [this] {
        if (KyWindowFeatureCommands* commands = KyGetWindowFeatureCommands()) commands->optionsOfflineModeClick();
        updateOfflineModeItem();
    });
    bind("OptionsHTMLConfigurationEditor", [] {
        if (KyWindowFeatureCommands* commands = KyGetWindowFeatureCommands())
            commands->optionsHTMLConfigurationEditorClick();
    });
    bind("HelpAbout", [this] {
        // The box is the wizard's own.
        if (KyWindowFeatureCommands* commands = KyGetWindowFeatureCommands()) commands->helpAboutClick(static_cast<QWidget*>(this));
    });
    // The mode can also change outside the wizard, so the mark is read again each time the menu
    // opens.
    QObject::connect(findChild<QMenu*>(QStringLiteral("Options")), &QMenu::aboutToShow, this,
                     [this] { updateOfflineModeItem(); });
    // Help names the list options' topic while one of their pages shows.
    bind("HelpWizard", [this] {
        QWidget* page = BatchWizardPageControl->currentWidget();
        KyBatchShowHelpTopic(page && (page == TargetOptionsSheet || page == ExclusionsSheet || page == AdvancedSheet)
                                 ? u"wizard_target_list_options_tab.htm"
                                 : u"wizard_main.htm");
    });
    bind("HelpWizardTips", [] { KyBatchShowHelpTopic(u"wizard_tips.htm"); });
    // Flips the stored setting and lets updateStuff show or hide the toolbar. While
    // WindowForceToolbar is set, the toolbar stays visible whatever the setting says.
    bind("ViewToolbar", [this] {
        if (options()) options()->flags40 ^= BatchWizClass::FlagToolbar;
        updateStuff(StuffToolbar);
    });
    // The mark follows the same condition as updateStuff, so it shows whether the toolbar is
    // visible and not just the stored setting.
    QObject::connect(findChild<QMenu*>(QStringLiteral("MainViewSubmenu")), &QMenu::aboutToShow, this, [this] {
        action("ViewToolbar")
            ->setChecked((windowFlags.load() & WindowForceToolbar)
                         || (options() && (options()->flags40 & BatchWizClass::FlagToolbar)));
    });
    // The one Select All item names text or targets, depending on the page in front when the menu
    // opens.
    QObject::connect(findChild<QMenu*>(QStringLiteral("Target")), &QMenu::aboutToShow, this, [this] {
        const bool progress = BatchWizardPageControl->currentWidget() == BatchProgressSheet;
        action("TargetSelectAll")->setText(progress ? QStringLiteral("&Select All") : QStringLiteral("&Select All Targets"));
        action("TargetSelectAll")->setStatusTip(progress ? QStringLiteral("Select all text. (Ctrl+A)")
                                                         : QStringLiteral("Select all targets. (Ctrl+A)"));
    });
}

void TBatchWizardForm::buildToolbar()
{
    WiardToolBar = addToolBar(QStringLiteral("Toolbar"));
    WiardToolBar->setObjectName(QStringLiteral("WiardToolBar"));
    WiardToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    WiardToolBar->setMovable(false);
    // Toolbar buttons: name, caption, the menu item whose hint and command it takes.
    struct Button {
        // An item of null means the button has no single menu counterpart; its caption then serves
        // as its tooltip. A name of "-" makes a separator, and the other two fields are not read.
        const char* name;
        const char16_t* caption;
        const char* item;
    };
    // The run's buttons come first: at the window's default width the last buttons go to the
    // toolbar's overflow menu, and those have menu items of their own that are easy to find.
    const Button buttons[] = {{"PlayBtn", u"Start", "FileStartProcessing"},
                              {"StopBtn", u"Stop", "FileStopProcessing"},
                              {"-", nullptr, nullptr},
                              {"FileNewBtn", u"New List", "FileNew"},
                              {"FileOpenBtn", u"Open List", "FileOpen"},
                              {"FileCloseBtn", u"Close List", "FileClose"},
                              {"FileSaveBtn", u"Save Current List", "FileSave"},
                              {"-", nullptr, nullptr},
                              {"OptionsBtn", u"Options", "OptionsWizard"},
                              {"TargetPropertiesBtn", u"Target Properties", "TargetProperties"},
                              {"-", nullptr, nullptr},
                              {"TargetAddBtn", u"Add Target", nullptr},
                              {"TargetDeleteBtn", u"Delete", "TargetDelete"},
                              {"-", nullptr, nullptr},
                              {"HelpContentsBtn", u"Help Contents", "HelpWizard"}};
    for (const Button& button : buttons) {
        if (qstrcmp(button.name, "-") == 0) {
            WiardToolBar->addSeparator();
            continue;
        }
        auto* tool = new QToolButton(WiardToolBar);
        tool->setObjectName(QString::fromLatin1(button.name));
        tool->setText(toQ(button.caption));
        // Never squeezed below its caption: what does not fit goes to the overflow menu whole.
        tool->setMinimumWidth(std::max(MinimumButtonWidth, tool->sizeHint().width()));
        // The menu item's hint names its key as well, so the tooltip of Start shows "(F6)" without
        // a second text to maintain.
        if (button.item) tool->setToolTip(action(button.item)->statusTip());
        else tool->setToolTip(toQ(button.caption));
        WiardToolBar->addWidget(tool);
    }
    PlayBtn = WiardToolBar->findChild<QToolButton*>(QStringLiteral("PlayBtn"));
    // Start, Pause and Resume take turns on one button, which keeps the width of the longest.
    const QFontMetrics metrics(PlayBtn->font());
    // The button's minimum width less the width of its present text is the room around the
    // caption; adding the width of "Resume" gives the width needed. With a minimum of 56, "Start"
    // 30 wide and "Resume" 48 wide, this is 48 + 56 - 30 = 74. It must run while the caption is
    // still "Start", the text the minimum was measured with.
    PlayBtn->setMinimumWidth(std::max(PlayBtn->minimumWidth(), metrics.horizontalAdvance(QStringLiteral("Resume"))
                                                                   + PlayBtn->minimumWidth()
                                                                   - metrics.horizontalAdvance(PlayBtn->text())));
    StopBtn = WiardToolBar->findChild<QToolButton*>(QStringLiteral("StopBtn"));
    QObject::connect(PlayBtn, &QToolButton::clicked, this, [this] { FileStartProcessingClick(PlayBtn); });
    QObject::connect(StopBtn, &QToolButton::clicked, this, [this] { FileStopProcessingClick(); });
    // Goes through the menu item, so the button opens the same topic for the page in front, and
    // does nothing while the item is disabled.
    QObject::connect(WiardToolBar->findChild<QToolButton*>(QStringLiteral("HelpContentsBtn")), &QToolButton::clicked,
                     this, [this] { action("HelpWizard")->trigger(); });
}

void TBatchWizardForm::updateOfflineModeItem()
{
    // Without a main window to ask, the item shows as unchecked.
    const KyWindowFeatureCommands* commands = KyGetWindowFeatureCommands();
    action("OptionsOfflineMode")->setChecked(commands && commands->offlineMode());
}

QAction* TBatchWizardForm::action(const char* name) const
{
    // Gives null for a name that is not in the table, which is also the case for each name before
    // buildMenus has run. Callers here pass fixed names from menuItems and use the result
    // directly.
    const auto found = actionsByName.find(name);
    return found == actionsByName.end() ? nullptr : found->second;
}

// ---- the maker and the editor's entry points ----

KyBatchWizardLink* TBatchWizardForm::showBatchWizard(QWidget* owner, unsigned int flags)
{
    // Noted before the form is made, because the constructor sets theForm and the difference could
    // not be seen afterwards.
    const bool made = theForm == nullptr;
    // The owner counts only when the window is made; a later call with another owner keeps the
    // first one.
    TBatchWizardForm* form = theForm ? theForm : new TBatchWizardForm(owner);
    // Any flag at all marks the window to skip the first steps, and the mark is not taken back
    // here by a later call without flags.
    if (flags) form->windowFlags.fetch_or(WindowNoFirstSteps);
    form->formStateStuff(FormShowAndRaise);
    // The first show without a list to load reopens the list open at the last exit (later shows keep
    // the list they find).
    if (made && !(flags & KyBatchWizardOpener::BatchWizardForList)) form->openFileAux(nullptr, nullptr, OpenReopenLast);
    return form;
}

TBatchWizardForm* TBatchWizardForm::current()
{
    return theForm;
}

bool TBatchWizardForm::runActive() const
{
    // True as long as either sign of a run is left, so it also covers the moments when the job
    // exists but the flag is not set, or the reverse. Closing uses this wider test.
    return job() || (windowFlags.load() & WindowProcessing);
}

bool TBatchWizardForm::runRunning() const
{
    // Needs both signs, so it is false while a run is only partly set up or already winding down.
    return job() && (windowFlags.load() & WindowProcessing);
}

batchwizclass2* TBatchWizardForm::listOptions()
{
    return BatchWizClass::batch2;
}

int64_t TBatchWizardForm::editorConfiguration()
{
    return KyBatchWizardProgram::editorConfiguration();
}

void TBatchWizardForm::openInEditor(const std::vector<std::u16string>& paths)
{
    for (const std::u16string& path : paths) {
        if (path.empty()) continue;
        // A name, never a command: a relative name that starts like one is made explicit.
        const std::u16string name = path[0] == u'-' ? u"./" + path : path;
        KyBatchWizardProgram::addCommand(KyCommandWord::quoteAlways(name));
    }
}

bool TBatchWizardForm::isTargetListSaved() const
{
    // Without a target array there is nothing to lose, so this counts as saved.
    return !targets || targets->isSaved();
}

void TBatchWizardForm::markTargetListChanged()
{
    // Changes only the mark; the caption shows it after the next updateCaption.
    if (targets) targets->setSaved(false);
}

void TBatchWizardForm::showWindow()
{
    formStateStuff(FormShowAndRaise);
}

void TBatchWizardForm::exiting()
{
    progressTimer.stop();
    writeRecentLists();
    // A hidden window needs no saving here, since hideEvent stored its placement when it was
    // hidden.
    if (isVisible()) KyBatchSavePlacement(KyBatchPlace::Window, this, 0);
}

void TBatchWizardForm::destroyWindow()
{
    // The form must have been made with new, and the caller must not touch its pointer after this
    // call.
    delete this;
}

void TBatchWizardForm::formStateStuff(unsigned int flags)
{
    // Flags without FormShowAndRaise do nothing.
    if (!(flags & FormShowAndRaise)) return;
    // A minimised window is restored first, because show alone would leave it minimised. Raising
    // and activating come after it is visible, so that it ends in front with the keyboard focus.
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

void TBatchWizardForm::goProcess(QObject* sender, PointerArrayManagerT<fileinfoclass>* list, unsigned int flags)
{
    goProcessWork(sender, list, flags);
}

// ---- captions, toolbar and view ----

void TBatchWizardForm::updateCaption(unsigned int flags)
{
    // During program exit the options and the program state may already be going away, so the
    // caption is left as it is.
    if (programExiting()) return;
    captionText.clear();
    const BatchWizClass* current = options();
    if (!(flags & CaptionNoFileName)) {
        // A changed list is marked before its name, as editors mark a changed document; a new list
        // that has no name yet is marked all the same.
        if (targets && !targets->isSaved()) captionText = u"* ";
        if (current && current->openListFile.length > 0)
            captionText += std::u16string(current->openListFile.c_str()) + u" - ";
    }
    // A changed list "a.lst" gives "* a.lst - " and then the base caption; a changed list without
    // a name gives "* " and the base. With CaptionNoFileName only the base remains.
    captionText += CaptionBase;
    updateCaption(captionText, flags);
}

void TBatchWizardForm::updateCaption(const std::u16string& text, unsigned int flags)
{
    if (programExiting()) return;
    std::u16string caption = text;
    // The message window's name, if there is one, goes in front in round brackets: for "main" the
    // title begins with "(main) ". It is added here and not in the other overload, so a caption
    // passed in directly gets it too.
    if (const std::u16string name = KyBatchWizardProgram::messageWindowName(); !name.empty())
        caption = u"(" + name + u") " + text;
    setWindowTitle(KyWindowTitleText(toQ(caption)));
    // The console gets the same text as the title bar, the name in brackets included, but only
    // when the caller asks for it.
    if (flags & CaptionToConsole) addProgressLine_stdout(caption.c_str(), 0);
}

void TBatchWizardForm::updateStuff(unsigned int flags)
{
    // StuffAll is widened into the single bits first, so each part below tests only its own bit.
    if (flags & StuffAll) flags |= StuffWordWrap | StuffToolbar;
    const BatchWizClass* current = options();
    if (flags & StuffWordWrap)
        LMDBatchProgressEdit->setLineWrapMode(current && (current->flags40 & BatchWizClass::FlagWordWrap)
                                                  ? QPlainTextEdit::WidgetWidth
                                                  : QPlainTextEdit::NoWrap);
    // Without an options object the toolbar keeps its present state, whereas word wrap above is
    // then switched off.
    if ((flags & StuffToolbar) && current)
        WiardToolBar->setVisible((windowFlags.load() & WindowForceToolbar)
                                 || (current->flags40 & BatchWizClass::FlagToolbar));
}

std::array<int, 5> TBatchWizardForm::columnMinimumWidths(int dpi)
{
    std::array<int, 5> widths{};
    // At 96 dpi the table is used as it is. Other values are scaled and cut to whole pixels: at
    // 144 dpi 100 becomes 150, at 120 dpi 45 becomes 56 (from 56.25).
    for (int i = 0; i < ColumnCount; ++i)
        widths[i] = dpi == 96 ? ColumnMinimum[i] : static_cast<int>(ColumnMinimum[i] * (dpi / 96.0));
    return widths;
}

void TBatchWizardForm::update_DPI(int dpi)
{
    // A negative value asks for the dpi of the screen the window is on.
    if (dpi < 0) dpi = KyDPI::getDPI(this);
    const std::array<int, 5> widths = columnMinimumWidths(dpi);
    QHeaderView* header = TargetListView->header();
    // A header has one minimum for all its sections, so it gets the smallest, 40 at 96 dpi. The
    // loop below then enforces each column's own minimum. It only widens, so a column the user
    // made wider keeps its width.
    header->setMinimumSectionSize(*std::min_element(widths.begin(), widths.end()));
    for (int i = 0; i < ColumnCount; ++i)
        if (TargetListView->columnWidth(i) < widths[i]) TargetListView->setColumnWidth(i, widths[i]);
}

void TBatchWizardForm::KySelectTab(int page)
{
    // Only the target list takes the focus, ready for the keyboard; the progress page is just
    // brought to the front. Other page numbers change nothing.
    if (page == PageTargets) {
        BatchWizardPageControl->setCurrentWidget(TargetSheet);
        KySetFocus(TargetListView);
    } else if (page == PageProgress) {
        BatchWizardPageControl->setCurrentWidget(BatchProgressSheet);
    }
}

// ---- show, hide, close ----

bool TBatchWizardForm::closeAllowed()
{
    // The run is tested first, so checkSaved is not called at all while one is active. A result of
    // 1 from checkSaved keeps the window open; other results let it close.
    if (runActive()) return false;
    return checkSaved() != 1;
}

void TBatchWizardForm::closeEvent(QCloseEvent* event)
{
    // Closing hides the window; a run keeps it.
    event->ignore();
    if (closeAllowed()) hide();
}

void TBatchWizardForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A window coming back from the task bar is where it was.
    if (!event->spontaneous()) KyBatchRestorePlacement(KyBatchPlace::Window, this);
    // The window may have come up on a screen with another dpi, so the column minimums are worked
    // out again after the placement is restored, and the widths are adjusted to them after that.
    update_DPI(-1);
    WizardPopupAutoSizeClickAux(WidthsMinimum);
    updateStatusBar(StatusTargetCount);
    updateStatusBar2(nullptr, StatusClear);
    updateStuff(StuffToolbar);
}

void TBatchWizardForm::hideEvent(QHideEvent* event)
{
    // Spontaneous events come from the window system, as when the window is minimised; that is no
    // placement to remember. A hide by the program stores it, and the next show restores it.
    if (!event->spontaneous()) KyBatchSavePlacement(KyBatchPlace::Window, this, 0);
    QMainWindow::hideEvent(event);
}

void TBatchWizardForm::changeEvent(QEvent* event)
{
    // Minimising the window during a run minimises the whole application.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && runRunning())
        if (owner && !owner->isMinimized()) owner->showMinimized();
    QMainWindow::changeEvent(event);
}

void TBatchWizardForm::OptionsValidatorEngineOptionsClick(unsigned int engineFlags)
{
    // Does nothing when the main window's commands are not available.
    if (KyWindowFeatureCommands* commands = KyGetWindowFeatureCommands()) commands->showValidatorOptions(engineFlags);
}
