// The two file-browser panels.
#include "KyWide.h"
#include "StrStore.h"
#include "interfaceclass.h"
#include "prgclass.h"

#include "KyControlHelpers.h"
#include "KyWindowHelpers.h"

#include "KyFileFeature.h"
#include "KyFormCommands.h"
#include "KyShellPanels.h"
#include "KyStatusBar.h"
#include "KyViewLayout.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMainWindow>
#include <QRegularExpression>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The tree's rows, in pixels at 96 dots per inch.
constexpr int TreeItemHeight = 21;
// The stored splitter positions are whole percents of the width that go to the folder tree. Sums
// multiply by this before they divide, because integer division done first would round the share
// down to 0.
constexpr int PercentOf = 100;

}  // namespace

// Works on text alone, so any filter entry can be passed. "HTML Files (*.htm;*.html)" leaves
// "*.htm;*.html)" after the first "(", loses the closing ")" and gives the two patterns "*.htm"
// and "*.html".
bool KyShellPanels::filterPatterns(const std::u16string& entry, QStringList& patterns)
{
    patterns.clear();
    const size_t open = entry.find(u'(');
    if (open == std::u16string::npos) return false;
    QString rest = QString::fromStdU16String(entry.substr(open + 1)).trimmed();
    if (!rest.endsWith(u')')) return false;
    rest.chop(1);
    // Stored lists also separate with commas ("XML Files (*.xml,*.xsd)").
    for (const QString& pattern : rest.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts))
        if (!pattern.trimmed().isEmpty()) patterns.push_back(pattern.trimmed());
    // Brackets with nothing but blanks or separators between them, as in "( ; )", count as no
    // filter too.
    return !patterns.isEmpty();
}

// Stores the command table for the popup menu that createShellAux attaches later, and takes the
// two docks from the frame's parts. No controls are made here. Either dock may be null, and that
// panel then never gets controls, since createShells tests the dock first.
void KyShellPanels::registerCommands(KyFormCommands& commands)
{
    this->commands = &commands;
    commands.handle(u"ViewRefreshShellWindowsClick", [this](QAction*) { ViewRefreshShellWindowsClick(); });
    commands.handle(u"ShellListNewFolderClick", [this](QAction*) { ShellListNewFolderClick(); });
    commands.handle(u"ViewShell1Click", [this](QAction*) { ViewShellClick(1); });
    commands.handle(u"ViewShell2Click", [this](QAction*) { ViewShellClick(2); });
    shell1.dock = context.parts.Shell1DockablePanelSPX;
    shell2.dock = context.parts.Shell2DockablePanelSPX;
    for (QDockWidget* dock : {shell1.dock, shell2.dock}) {
        if (!dock) continue;
        // A panel made visible gets its controls then.
        QObject::connect(dock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
            // The signal comes each time a panel is shown, but createShells passes over a panel
            // that already has a tree, so repeated calls do no harm.
            if (visible) createShells();
        });
    }
}

// Can be called at any time and any number of times: a panel is built only if its dock exists, is
// visible and has no tree yet. Without the interface settings nothing is made, and a later call
// tries again.
void KyShellPanels::createShells()
{
    if (context.frame.shuttingDown() || !KyFileFeature::ui()) return;
    interfaceclass& settings = *KyFileFeature::ui();
    try {
        if (shell1.dock && shell1.dock->isVisible() && !shell1.tree) {
            // A stored folder that is gone or is no directory is dropped before the panel is
            // built. showFolder then gets an empty path and shows the home folder.
            if (!QFileInfo(QString::fromUtf16(settings.selectedFolder.c_str())).isDir()) settings.selectedFolder.reset();
            createShellAux(shell1, settings.selectedFolder, u"Shell 1", 1);
        }
        if (shell2.dock && shell2.dock->isVisible() && !shell2.tree) {
            if (!QFileInfo(QString::fromUtf16(settings.selectedFolder2.c_str())).isDir())
                settings.selectedFolder2.reset();
            createShellAux(shell2, settings.selectedFolder2, u"Shell 2", 2);
        }
    } catch (...) {
        // The next start must not fail on the same folders again.
        settings.selectedFolder.reset();
        // Both folders are dropped, whichever panel failed, as the handler does not know which one
        // threw.
        settings.selectedFolder2.reset();
    }
}

// Builds one panel in a fixed order: controls, stored folder, filter, splitter position and column
// widths, and only then the signal connections. Connected earlier, the handlers would write
// half-restored values back into the settings they are being read from.
void KyShellPanels::createShellAux(Panel& shell, StrStore& folder, const char16_t* name, int number)
{
    if (shell.tree || !shell.dock) return;
    const std::u16string title(name);
    context.frame.setStatusBarText((u"Creating shell objects for '" + title + u"' window...").c_str(), 0);
    QDockWidget* dock = shell.dock;
    const bool first = number == 1;

    // The splitter belongs to the dock, and the tree, the list and both models belong to the
    // splitter or to the widget on its right. Destroying the dock therefore frees them all.
    shell.splitter = new QSplitter(Qt::Horizontal, dock);
    shell.splitter->setObjectName(first ? QStringLiteral("Shell1Splitter") : QStringLiteral("Shell2Splitter"));
    shell.folders = makeFolderModel(shell.splitter);
    shell.tree = new QTreeView(shell.splitter);
    shell.tree->setObjectName(first ? QStringLiteral("ShellTree1") : QStringLiteral("ShellTree2"));
    shell.tree->setModel(shell.folders);
    // Column 0 holds the name; the size, type and date columns have no use in a folder tree.
    for (int column = 1; column < shell.folders->columnCount(); ++column) shell.tree->hideColumn(column);
    shell.tree->setHeaderHidden(true);

    auto* right = new QWidget(shell.splitter);
    right->setObjectName(first ? QStringLiteral("ShellList1Panel") : QStringLiteral("ShellList2Panel"));
    auto* layout = new QVBoxLayout(right);
    layout->setContentsMargins(0, 0, 0, 0);
    shell.filters = new QComboBox(right);
    shell.filters->setObjectName(first ? QStringLiteral("ShellListFileFilterCombo")
                                       : QStringLiteral("ShellListFileFilterCombo2"));
    shell.files = makeFileModel(right);
    shell.list = new QTreeView(right);
    shell.list->setObjectName(first ? QStringLiteral("ShellList1") : QStringLiteral("ShellList2"));
    shell.list->setModel(shell.files);
    shell.list->setRootIsDecorated(false);
    shell.list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    shell.list->setSortingEnabled(true);
    // A double click opens the files; the list's own action (editing, entering) never runs.
    shell.list->setEditTriggers(QAbstractItemView::EditKeyPressed);
    layout->addWidget(shell.filters);
    layout->addWidget(shell.list);
    // The tree goes in first, so size 0 of the splitter is the tree's and size 1 the list's.
    // setSizes below, widenShown and ShellSplitterChange all count on this order.
    shell.splitter->addWidget(shell.tree);
    shell.splitter->addWidget(right);
    dock->setWidget(shell.splitter);
    // The menu comes from the command table, so registerCommands has to run before the panel is
    // built for the list to have one.
    if (commands) KyFormCommands::attachContextMenu(shell.list, commands->menu(u"ShellListPopupMenu"));

    // The stored folder and filter first, so that the list is filled once.
    showFolder(number, QString::fromUtf16(folder.c_str()));
    // The filter signal is not connected yet, so filling the combo box, which selects its first
    // entry, cannot overwrite the stored filter index.
    loadFilterCombo(shell.filters);
    if (KyFileFeature::ui()) {
        const int index = first ? KyFileFeature::ui()->shellListFileFilter : KyFileFeature::ui()->shellListFileFilter2;
        // The stored index may lie outside the present filter list. The combo box then keeps the
        // entry it has, and the call below stores that entry's index instead.
        if (index >= 0 && index < shell.filters->count()) shell.filters->setCurrentIndex(index);
        ShellListFileFilterComboChange(number);
        const int percent = first ? KyFileFeature::ui()->horzSplit2Position : KyFileFeature::ui()->horzSplit2Position2;
        // A dock that has not been laid out may have no width yet, so a nominal one stands in.
        // Only the proportion matters, as the splitter spreads the sizes over its real width: 400
        // at 30 percent gives 120 and 280.
        const int width = dock->width() > 0 ? dock->width() : KyDPI::scale(dock, 400);
        shell.splitter->setSizes({width * percent / PercentOf, width * (PercentOf - percent) / PercentOf});
        KyShellListLoadSettings(shell.list, columnWidths(number));
    }
    // The widths and sort column go to the settings as the user changes them.
    QHeaderView* header = shell.list->header();
    // Connected after the stored widths are loaded, so that loading them does not count as a
    // change by the user.
    QObject::connect(header, &QHeaderView::sectionResized, this, [this, number] { keepColumnWidths(number); });
    QObject::connect(header, &QHeaderView::sortIndicatorChanged, this, [this, number] { keepColumnWidths(number); });
    shell.tree->setStyleSheet(
        QStringLiteral("QTreeView::item { height: %1px; }").arg(KyDPI::scale(shell.tree, TreeItemHeight)));

    QObject::connect(shell.filters, &QComboBox::currentIndexChanged, this,
                     [this, number] { ShellListFileFilterComboChange(number); });
    QObject::connect(shell.list, &QTreeView::doubleClicked, this, [this, number] { ShellListDblClickOpen(number); });
    // Comes after showFolder above, so the first folder shown does not pass through
    // ShellTreeChange and is not written to the settings.
    connectTree(number);
    QObject::connect(shell.splitter, &QSplitter::splitterMoved, this, [this, number] { ShellSplitterChange(number); });
    context.frame.setStatusBarText((u"Done creating shell objects for '" + title + u"' window...").c_str(), 0);
}

// False also when there are no interface settings, so the models then do not watch the disk.
bool KyShellPanels::dynamicRefresh()
{
    return KyFileFeature::ui() && (KyFileFeature::ui()->flags2 & interfaceclass::Flags2ShellAutoRefresh);
}

QFileSystemModel* KyShellPanels::makeFolderModel(QObject* owner)
{
    auto* model = new QFileSystemModel(owner);
    // The option is the reverse of dynamicRefresh, hence the negation. It is set before the root
    // path, because setting the root path makes the model start reading.
    model->setOption(QFileSystemModel::DontWatchForChanges, !dynamicRefresh());
    model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model->setRootPath(QDir::rootPath());
    return model;
}

// The model gets no root path here; the callers set one, together with the list's root index, once
// the model is attached. AllDirs keeps folders listed whatever the name filters say, so the user
// can still enter them.
QFileSystemModel* KyShellPanels::makeFileModel(QObject* owner)
{
    auto* model = new QFileSystemModel(owner);
    model->setOption(QFileSystemModel::DontWatchForChanges, !dynamicRefresh());
    model->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    // Files that do not match the filter are hidden; by default the model would show them greyed
    // out.
    model->setNameFilterDisables(false);
    return model;
}

// A view gets a new selection model with every setModel call, so this has to run again whenever
// the tree's model is replaced. Both callers do it after they have set the current folder, so that
// this first selection does not trigger ShellTreeChange.
void KyShellPanels::connectTree(int number)
{
    Panel& shell = panel(number);
    QObject::connect(shell.tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
                     [this, number] { ShellTreeChange(number); });
}

// Uses the interface settings without a check, so callers must have made sure that they exist.
StrStoreEx& KyShellPanels::columnWidths(int number)
{
    return number == 1 ? KyFileFeature::ui()->shellList1ColumnWidths : KyFileFeature::ui()->shellList2ColumnWidths;
}

void KyShellPanels::keepColumnWidths(int number)
{
    Panel& shell = panel(number);
    // While remakeModels swaps the models, the header reports default widths and sort changes.
    // Saving those would destroy the user's own.
    if (!shell.list || !KyFileFeature::ui() || context.frame.shuttingDown() || rebuilding) return;
    KyShellListSaveSettings(shell.list, columnWidths(number));
}

void KyShellPanels::applyRefreshOption()
{
    // A model starts following a folder only when it reads it: models made anew take the option.
    const bool watch = dynamicRefresh();
    // The model's option says "do not watch" while the local value says "watch", so equal values
    // mean a mismatch. With watching wanted and the option set (true and true) the models are
    // remade; with the option clear (false and true) they already fit and stay.
    for (int number : {1, 2})
        if (Panel& shell = panel(number);
            shell.tree && shell.files->testOption(QFileSystemModel::DontWatchForChanges) == watch)
            remakeModels(number);
}

void KyShellPanels::loadFilterCombo(QComboBox* combo)
{
    // A combo box that already has entries is left alone, so a second call cannot double them.
    if (!combo || !KyFileFeature::ui() || combo->count() > 0) return;
    const StringArrayStore& list = KyFileFeature::ui()->fileFilters;
    for (size_t i = 0; i < list.size(); ++i)
        if (const StrStore* entry = list.getStrStorePtr(static_cast<long long>(i)))
            combo->addItem(QString::fromUtf16(entry->c_str()));
}

QString KyShellPanels::selectedFolder(int number) const
{
    const Panel& shell = number == 1 ? shell1 : shell2;
    if (!shell.tree || !shell.folders) return {};
    return shell.folders->filePath(shell.tree->currentIndex());
}

// Once connectTree has run, changing the tree's current folder also calls ShellTreeChange, which
// fills the list and stores the folder.
void KyShellPanels::showFolder(int number, const QString& folder)
{
    Panel& shell = panel(number);
    if (!shell.tree) return;
    const QString shown = folder.isEmpty() ? QDir::homePath() : folder;
    const QModelIndex index = shell.folders->index(shown);
    shell.tree->setCurrentIndex(index);
    shell.tree->scrollTo(index);
    // The list is set here as well, since the tree sends no signal before it is connected or when
    // the folder is already the current one. setRootPath returns the folder's index in the file
    // model; an index from the tree's model would not fit the list.
    shell.list->setRootIndex(shell.files->setRootPath(shown));
}

void KyShellPanels::ShellListFileFilterComboChange(int number)
{
    Panel& shell = panel(number);
    if (!shell.list || !shell.filters) return;
    QStringList patterns;
    // An entry without usable patterns changes nothing: the list keeps its previous filter and the
    // settings their previous index.
    if (!filterPatterns(shell.filters->currentText().toStdU16String(), patterns)) return;
    // "*.*" names every file, also those without a dot.
    for (QString& pattern : patterns)
        if (pattern == QStringLiteral("*.*")) pattern = QStringLiteral("*");
    shell.files->setNameFilters(patterns);
    if (KyFileFeature::ui())
        (number == 1 ? KyFileFeature::ui()->shellListFileFilter : KyFileFeature::ui()->shellListFileFilter2) =
            shell.filters->currentIndex();
}

void KyShellPanels::ShellListDblClickOpen(int number)
{
    Panel& shell = panel(number);
    if (!shell.list || context.frame.shuttingDown() || !context.frame.isStartupComplete()) return;
    // The whole selection counts, not just the row that was clicked. Asking for column 0 gives one
    // index per row, so no file is opened once for each column.
    const QModelIndexList rows = shell.list->selectionModel()->selectedRows(0);
    for (const QModelIndex& row : rows) {
        const QFileInfo info = shell.files->fileInfo(row);
        // With two files and a folder selected, the two files are opened and the folder is
        // skipped; a folder is entered only when it is the single row selected.
        if (info.isDir()) {
            // A folder is no document: the panel goes into it.
            if (rows.size() == 1) showFolder(number, info.absoluteFilePath());
            continue;
        }
        if (!info.exists()) continue;
        file.addNewFileTab(info.absoluteFilePath().toStdU16String().c_str());
        // Checked after every file, so that a shut-down begun during the opening stops the loop
        // before it touches the list again.
        if (context.frame.shuttingDown()) return;
    }
}

void KyShellPanels::ShellTreeChange(int number)
{
    Panel& shell = panel(number);
    if (!shell.tree || context.frame.shuttingDown()) return;
    const QString folder = selectedFolder(number);
    // Without a current folder, the list and the stored folder stay as they are.
    if (folder.isEmpty()) return;
    shell.list->setRootIndex(shell.files->setRootPath(folder));
    if (KyFileFeature::ui())
        (number == 1 ? KyFileFeature::ui()->selectedFolder : KyFileFeature::ui()->selectedFolder2)
            .setString(folder.toStdU16String().c_str());
    context.frame.setStatusBarText(folder.toStdU16String().c_str(), 0);
}

void KyShellPanels::ViewRefreshShellWindowsClick()
{
    if (context.frame.shuttingDown() || !context.frame.isStartupComplete()) return;
    // A model reads a folder once: fresh models read the folders as they are now.
    for (int number : {1, 2})
        if (panel(number).tree) remakeModels(number);
}

// Needs a panel whose controls exist; both callers test its tree first. State held by the old
// models or lost with them is saved first, put into the new ones, and the old models are deleted
// once neither view uses them.
void KyShellPanels::remakeModels(int number)
{
    Panel& shell = panel(number);
    // The list's columns, sort and filter and the tree's folder stay as they were.
    const QString folder = shell.files->rootPath();
    // Widths and sorting pass through a local store, so the interface settings are not touched by
    // the swap.
    StrStoreEx widths;
    KyShellListSaveSettings(shell.list, widths);
    const QStringList patterns = shell.files->nameFilters();
    // Set before the first setModel call, since that is where the header signals begin, and
    // cleared only after everything is restored.
    rebuilding = true;
    QFileSystemModel* oldFolders = shell.folders;
    QFileSystemModel* oldFiles = shell.files;
    shell.folders = makeFolderModel(shell.splitter);
    shell.files = makeFileModel(shell.list->parent());
    shell.files->setNameFilters(patterns);
    shell.tree->setModel(shell.folders);
    for (int column = 1; column < shell.folders->columnCount(); ++column) shell.tree->hideColumn(column);
    shell.list->setModel(shell.files);
    KyShellListLoadSettings(shell.list, widths);
    // The old models belong to widgets that live on. Without these deletes, each refresh would
    // leave another pair of models behind until the panel is destroyed.
    delete oldFolders;
    delete oldFiles;
    const QModelIndex index = shell.folders->index(folder);
    shell.tree->setCurrentIndex(index);
    shell.tree->scrollTo(index);
    shell.list->setRootIndex(shell.files->setRootPath(folder));
    // The connection made for the old model went with the tree's former selection model; without a
    // new one, choosing a folder would no longer fill the list.
    connectTree(number);
    rebuilding = false;
}

void KyShellPanels::ShellListNewFolderClick()
{
    if (context.frame.shuttingDown() || !context.frame.isStartupComplete()) return;
    // Acts on the panel whose list has the keyboard focus. If neither list has it, nothing is
    // made.
    for (Panel* shell : {&shell1, &shell2}) {
        if (!shell->list || !shell->dock || !shell->dock->isVisible() || !shell->list->hasFocus()) continue;
        const QModelIndex parent = shell->list->rootIndex();
        const QDir folder(shell->files->filePath(parent));
        QString name = QStringLiteral("New Folder");
        // Tries names until one is free: with "New Folder" and "New Folder (2)" present, the
        // result is "New Folder (3)".
        for (int n = 2; folder.exists(name); ++n) name = QStringLiteral("New Folder (%1)").arg(n);
        const QModelIndex made = shell->files->mkdir(parent, name);
        if (made.isValid()) shell->list->edit(made);
        return;
    }
}

void KyShellPanels::ViewShellClick(int number)
{
    if (context.frame.shuttingDown() || !context.frame.isStartupComplete() || !KyFileFeature::ui()) return;
    KyFileFeature::ui()->flags4 ^= number == 1 ? interfaceclass::Flags4Shell1 : interfaceclass::Flags4Shell2;
    // Comes before the two calls below because they go by the docks' real visibility, not by the
    // flag just flipped. For a dock that is hidden, widenShown does nothing.
    context.frame.updateView(0);
    createShells();
    widenShown(number);
}

void KyShellPanels::widenShown(int number)
{
    Panel& shell = panel(number);
    if (!shell.dock || !shell.dock->isVisible() || !KyFileFeature::ui()) return;
    QMainWindow& window = context.frame.mainWindow();
    const int smallest = KyDPI::scale(&window, SmallestShownWidth);
    // Panels are only ever widened; one that is wide enough keeps the user's width.
    if (shell.dock->width() >= smallest) return;
    // A floating panel is a window of its own and takes a size directly, while a docked one gets
    // its width from the main window's layout.
    if (shell.dock->isFloating())
        shell.dock->resize(smallest, shell.dock->height());
    else
        window.resizeDocks({shell.dock}, {smallest}, Qt::Horizontal);
    // The folders and the files share the new width as stored.
    if (!shell.splitter) return;
    const int percent =
        number == 1 ? KyFileFeature::ui()->horzSplit2Position : KyFileFeature::ui()->horzSplit2Position2;
    // Worked out from the width asked for, as the layout may not have applied it yet. A width of
    // 420 at 30 percent gives 126 for the folders and 294 for the files.
    shell.splitter->setSizes({smallest * percent / PercentOf, smallest * (PercentOf - percent) / PercentOf});
}

void KyShellPanels::ShellSplitterChange(int number)
{
    Panel& shell = panel(number);
    // Moves before the end of start-up are not stored, so that the layout settling down cannot
    // replace the user's position.
    if (!shell.splitter || !context.frame.isStartupComplete() || !KyFileFeature::ui()) return;
    const QList<int> sizes = shell.splitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // Guards the division below. That rounds down: widths of 130 and 270 are stored as 13000 / 400
    // = 32 percent.
    if (total <= 0) return;
    (number == 1 ? KyFileFeature::ui()->horzSplit2Position : KyFileFeature::ui()->horzSplit2Position2) =
        sizes.value(0) * PercentOf / total;
}
