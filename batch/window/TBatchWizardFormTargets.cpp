// TBatchWizardForm: the target list view (rows, order, icons, column widths) and the commands on
// targets (add, drop, delete, the process, I and N flags, properties, open in the editor).
#include "TBatchWizardForm.h"

#include <algorithm>
#include <unordered_set>

#include "BatchWizClass.h"
#include "BatchWizardJobClass.h"
#include "KyBatchFileChoice.h"
#include "KyBatchHelp.h"
#include "KyBatchTargetModel.h"
#include "KyEditorWebTargets.h"
#include "KyHttpClient.h"
#include "KyQtText.h"
#include "KyTaskDialogMBW.h"
#include "KyWide.h"
#include "KyWindowHelpers.h"
#include "KyWindowTips.h"
#include "TWizardPropertiesForm.h"
#include "fileinfoextraclass.h"

#include "KyBatchProgressView.h"
#include "interfaceclass.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

namespace {

using Target = BatchWizTargetClass;
using View = KyBatchTargetListView;

// addTarget requests of the commands: files from the dialog, folders, URLs, dropped paths.
using Job = BatchWizardJobClass;
// Each request word joins one Target::Kind value with the Job::Add options in a single argument of
// addTarget, so the kinds and the options must not share bits. The commands name their kind
// outright. Dropped paths use KindProbe instead, because a dropped path may be a file or a folder.
constexpr unsigned int AddFileRequest = Job::AddShowExists | Target::KindFile | Job::AddRefreshMode1;
constexpr unsigned int AddFolderRequest = Job::AddShowExists | Job::AddApplySubfolderOption | Target::KindFolder;
constexpr unsigned int AddURLRequest = Job::AddShowExists | Target::KindURL;
// Goes with the addTarget call that hands over a fileinfoextraclass object, where the other
// requests come with the target's text.
constexpr unsigned int AddWebOriginRequest = Job::AddAskProperties | Job::AddShowExists | Target::KindWebOrigin;
constexpr unsigned int AddDroppedRequest = Job::AddApplySubfolderOption | Target::KindProbe | Job::AddRefreshMode1;
constexpr unsigned int AddDroppedURLRequest = Job::AddApplySubfolderOption | Target::KindURL | Job::AddRefreshMode1;
constexpr int32_t DefaultSortWord = 0x21;

// Answers of the first-steps dialog.
constexpr int StepAddFiles = 100;
constexpr int StepAddFolder = 101;
constexpr int StepAddURL = 102;
constexpr int StepOpenList = 103;
constexpr int StepHelp = 104;
// Custom buttons are answered by number in the order they were added, so this has the same value
// as StepAddFiles: "Delete" is the first button of its dialog. Adding a button in front of it
// would change what the number means.
constexpr int AnswerDelete = 100;

// The order is read from the current BatchWizClass at each call and not kept in the form, so a
// re-sort and the header arrow work from the same word. DefaultSortWord stands in while there is
// no current object.
int32_t sortWord()
{
    const BatchWizClass* current = BatchWizClass::current();
    return current ? current->sortflags : DefaultSortWord;
}

bool isWebText(const QString& text)
{
    return text.startsWith(QStringLiteral("http:"), Qt::CaseInsensitive)
           || text.startsWith(QStringLiteral("https:"), Qt::CaseInsensitive);
}

// The list view's keys: Enter opens or shows properties, Delete deletes.
class ListKeys : public QObject {
public:
    // The form is also the QObject parent, so it deletes the filter and the form pointer stays
    // valid for the filter's whole life.
    explicit ListKeys(TBatchWizardForm* form) : QObject(form), form(form) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Other event types go to the base class first, because the cast to QKeyEvent below is
        // valid for key events only.
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            form->TargetListViewDblClick();
            // Returning true ends the event here, so the tree view does not act on the same Enter
            // press as well.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TBatchWizardForm* form;
};

}  // namespace

// ---- commands and menus ----

void TBatchWizardForm::buildTargetCommands()
{
    // Looks the action up by name and ties its trigger to this form, so the connection ends with
    // the form. The items of the Selection submenu can be bound only after the loop below has
    // entered them in actionsByName.
    const auto bind = [this](const char* name, auto&& handler) {
        QObject::connect(action(name), &QAction::triggered, this, handler);
    };
    // The Selection submenu, shared by the Target menu and the list's popup.
    auto* selection = new QMenu(this);
    selection->setObjectName(QStringLiteral("TargetSelectionMenu"));
    struct Item {
        const char* name;
        const char16_t* caption;
        const char* key;
        const char16_t* hint;
    };
    // The names serve as keys: the loop files each action under its name and the bind calls below
    // repeat it, so a renamed entry needs both places changed. A name of "-" stands for a
    // separator, and a null key means no shortcut.
    const Item items[] = {
        {"SetProcesstoYes1", u"Set Process to &Yes", "Ctrl+P", u"Set the target to be processed. (Ctrl+P)"},
        {"SetProcesstoNo1", u"Set Process to &No", "Shift+Ctrl+P", u"Set the target to not be processed. (Shift+Ctrl+P)"},
        {"-", nullptr, nullptr, nullptr},
        {"SetIFlagIncludeSubdirectories1", u"&Set I Flag (Include Subfolders)", nullptr,
         u"Set the include subfolders flag."},
        {"ClearIFlagDontIncludeSubdirs1", u"&Clear I Flag (Don't Include Subfolders)", nullptr,
         u"Remove the include subfolders flag."},
        {"-", nullptr, nullptr, nullptr},
        {"SetNFlagNeverValidateTarget1", u"Set N Flag (Never &Validate Target)", nullptr, u"Set the never validate flag."},
        {"ClearNFlag1", u"Clear N &Flag", nullptr, u"Remove the never validate flag."},
        {"-", nullptr, nullptr, nullptr},
        {"OpeninEditorFileandURLTargets1", u"&Open in Editor (File and URL Targets)", nullptr,
         u"Open the target in the editor. File and URL targets only."},
        {"-", nullptr, nullptr, nullptr},
        {"TargetSelectionDelete", u"Dele&te", nullptr, u"Delete currently selected target or targets."},
    };
    for (const Item& item : items) {
        // Separator entries have a null caption and hint, so they must leave the loop before the
        // text conversions below.
        if (qstrcmp(item.name, "-") == 0) {
            selection->addSeparator();
            continue;
        }
        QAction* made = selection->addAction(toQ(item.caption));
        made->setObjectName(QString::fromLatin1(item.name));
        if (item.key) made->setShortcut(QKeySequence(QString::fromLatin1(item.key)));
        made->setStatusTip(toQ(item.hint));
        actionsByName[item.name] = made;
        addAction(made);  // the keys work while the menu is closed
    }
    action("TargetSelection")->setMenu(selection);
    bind("SetProcesstoYes1", [this] { WizardPopupProcessClick(true); });
    bind("SetProcesstoNo1", [this] { WizardPopupProcessClick(false); });
    bind("SetIFlagIncludeSubdirectories1", [this] { WizardPopupSetIFlagClick(true); });
    bind("ClearIFlagDontIncludeSubdirs1", [this] { WizardPopupSetIFlagClick(false); });
    bind("SetNFlagNeverValidateTarget1", [this] { WizardPopupSetNFlagClick(true); });
    bind("ClearNFlag1", [this] { WizardPopupSetNFlagClick(false); });
    bind("OpeninEditorFileandURLTargets1", [this] { WizardPopupOpenInEditorClick(); });
    bind("TargetSelectionDelete", [this] { TargetDeleteClick(); });
    bind("TargetDelete", [this] { TargetDeleteClick(); });
    bind("TargetAddFile", [this] { TargetAddFileClick(); });
    bind("TargetAddFolder", [this] { TargetAddFolderClick(); });
    bind("TargetAddURL", [this] { TargetAddURLClick(); });
    bind("TargetAllProcess", [this] { TargetAllProcessClick(true); });
    bind("TargetAllNotProcess", [this] { TargetAllProcessClick(false); });
    bind("TargetSelectAll", [this] { TargetSelectAllClick(action("TargetSelectAll")); });
    bind("TargetProperties", [this] { WizardPopupPropertiesClick(); });
    bind("OptionsAutoSize", [this] { WizardPopupAutoSizeClickAux(WidthsAutoSize); });

    // The list's popup.
    WizardPopup = new QMenu(this);
    WizardPopup->setObjectName(QStringLiteral("WizardPopup"));
    QAction* properties = WizardPopup->addAction(QStringLiteral("P&roperties"));
    properties->setObjectName(QStringLiteral("WizardPopupProperties"));
    QObject::connect(properties, &QAction::triggered, this, [this] { WizardPopupPropertiesClick(); });
    QAction* open = WizardPopup->addAction(QStringLiteral("&Open in Editor"));
    open->setObjectName(QStringLiteral("WizardPopupOpenInEditor"));
    QObject::connect(open, &QAction::triggered, this, [this] { WizardPopupOpenInEditorClick(); });
    WizardPopup->addSeparator();
    QMenu* all = WizardPopup->addMenu(QStringLiteral("&All Targets"));
    QObject::connect(all->addAction(QStringLiteral("Set Process to &Yes")), &QAction::triggered, this,
                     [this] { TargetAllProcessClick(true); });
    QObject::connect(all->addAction(QStringLiteral("Set Process to &No")), &QAction::triggered, this,
                     [this] { TargetAllProcessClick(false); });
    // The popup reuses the menu built above, so its actions, shortcuts and handlers exist once and
    // serve both places.
    QAction* selectionItem = WizardPopup->addMenu(selection);
    selectionItem->setText(QStringLiteral("&Selection"));
    selectionItem->setObjectName(QStringLiteral("WizardPopupSelection"));
    WizardPopup->addSeparator();
    QObject::connect(WizardPopup->addAction(QStringLiteral("Add &File Target(s)")), &QAction::triggered, this,
                     [this] { TargetAddFileClick(); });
    QObject::connect(WizardPopup->addAction(QStringLiteral("Add Fol&der Target")), &QAction::triggered, this,
                     [this] { TargetAddFolderClick(); });
    QObject::connect(WizardPopup->addAction(QStringLiteral("Add &URL Target")), &QAction::triggered, this,
                     [this] { TargetAddURLClick(); });
    WizardPopup->addSeparator();
    QObject::connect(WizardPopup->addAction(QStringLiteral("AutoSize &Columns")), &QAction::triggered, this,
                     [this] { WizardPopupAutoSizeClickAux(WidthsAutoSize); });
    WizardPopup->addSeparator();
    QAction* remove = WizardPopup->addAction(QStringLiteral("Delete &Target(s)"));
    remove->setObjectName(QStringLiteral("WizardPopupDeleteTarget"));
    QObject::connect(remove, &QAction::triggered, this, [this] { TargetDeleteClick(); });
    WizardPopup->addSeparator();
    QObject::connect(WizardPopup->addAction(QStringLiteral("Start Processing")), &QAction::triggered, this,
                     [this] { FileStartProcessingClick(action("FileStartProcessing")); });

    TargetListView->setContextMenuPolicy(Qt::CustomContextMenu);
    // The item states are worked out each time the popup is asked for, from the selection at that
    // moment. The lambda copies the action pointers, which stay valid because the actions belong
    // to menus owned by the form.
    QObject::connect(TargetListView, &QWidget::customContextMenuRequested, this, [=, this](const QPoint& at) {
        if (runActive()) return;  // no popup during a run
        const std::vector<BatchWizTargetClass*> chosen = selectedTargets();
        properties->setEnabled(!chosen.empty());
        selectionItem->setEnabled(!chosen.empty());
        remove->setEnabled(!chosen.empty());
        // One file or URL target in the selection is enough, since the command itself passes over
        // the other kinds. A selection of folders alone leaves the item disabled, and so does an
        // empty one, for which any_of returns false.
        open->setEnabled(std::any_of(chosen.begin(), chosen.end(), [](const BatchWizTargetClass* t) {
            return (t->flags & (Target::FlagFile | Target::FlagURL)) != 0;
        }));
        // For a scrolling view the position arrives in viewport coordinates. Mapping it from the
        // list view itself would shift the popup by the height of the header.
        WizardPopup->exec(TargetListView->viewport()->mapToGlobal(at));
    });
    QObject::connect(TargetListView, &QAbstractItemView::doubleClicked, this, [this] { TargetListViewDblClick(); });
    QObject::connect(TargetListView->header(), &QHeaderView::sectionClicked, this,
                     [this](int column) { TargetListViewColumnClick(column); });
    TargetListView->installEventFilter(new ListKeys(this));

    // The toolbar's target buttons.
    const auto button = [this](const char* name) {
        // Finds the buttons by object name, so the toolbar must be filled before this method runs;
        // a null button would get no connection.
        return WiardToolBar->findChild<QToolButton*>(QString::fromLatin1(name));
    };
    // The button is passed as the sender, and a sender that is not null selects the short "Add
    // what target?" form of the dialog.
    QObject::connect(button("TargetAddBtn"), &QToolButton::clicked, this,
                     [this] { TargetAddBtnClick(WiardToolBar->findChild<QToolButton*>(QStringLiteral("TargetAddBtn"))); });
    QObject::connect(button("TargetDeleteBtn"), &QToolButton::clicked, this, [this] { TargetDeleteClick(); });
    QObject::connect(button("TargetPropertiesBtn"), &QToolButton::clicked, this, [this] { WizardPopupPropertiesClick(); });
}

// ---- rows ----

void TBatchWizardForm::updateListView(BatchWizTargetClass& target, unsigned int mode)
{
    if (!target.extra) return;
    // Removal excludes the rest: any other bits in the mode are ignored once the row is gone.
    if (mode & View::RemoveRow) {
        targetModel->removeRow(target);
        return;
    }
    // Notes that the new row has already been sorted in. RefreshRow with SortAfter on a target
    // without a row would otherwise sort the list twice.
    bool sorted = false;
    // Adds the row without sorting. If RefreshRow is set too, the row is found below and merely
    // refreshed.
    if (mode & View::ShowAdded) targetModel->addRow(target);
    // Works as refresh or create. With NoSortOnCreate a created row stays where addRow put it,
    // which lets a caller add many rows and sort once afterwards.
    if (mode & View::RefreshRow) {
        if (targetModel->rowOf(target) >= 0) {
            targetModel->refreshRow(target);
        } else {
            targetModel->addRow(target);
            if (!(mode & View::NoSortOnCreate)) {
                sortListView(-1, 0);
                sorted = true;
            }
        }
    }
    // All three bits lead to a refresh of the whole row, and none of them sorts. Callers that
    // changed the sorted column do that themselves.
    if (mode & (View::RefreshProcColumn | View::RefreshFlags | View::RefreshResults)) targetModel->refreshRow(target);
    if ((mode & View::SortAfter) && !sorted) sortListView(-1, 0);
}

int TBatchWizardForm::imageIndex(const BatchWizTargetClass& target)
{
    return targetModel->iconIndex(target);
}

void TBatchWizardForm::beginUpdate()
{
    // Must be paired with endUpdate. Pairs can lie inside one another, as the inBulk test in
    // endUpdate allows for.
    targetModel->beginBulk();
}

void TBatchWizardForm::endUpdate()
{
    targetModel->endBulk(sortWord());
    // While an outer pair is still open the arrow is left alone; the call that closes the last one
    // updates it.
    if (!targetModel->inBulk()) showSortIndicator();
}

void TBatchWizardForm::showSortIndicator()
{
    // The word holds a bit for each column and one for the direction. If more than one column bit
    // were set, the last such column would get the arrow, as each call replaces the one before.
    const int32_t word = sortWord();
    for (int i = 0; i < KyBatchTargetModel::ColumnCount; ++i)
        if (word & KyBatchTargetModel::columnBit(i))
            TargetListView->header()->setSortIndicator(
                i, (word & KyBatchTargetModel::SortAscending) ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TBatchWizardForm::updateListViewFromArray(unsigned int flags)
{
    if (!targets) return;
    // Set as soon as there is an array, whichever flags were passed.
    listViewFilled = true;
    // Drops the rows and adds them again in array order inside one bulk change, so the sort order
    // is applied once at the end and not for each target.
    if (flags & ArrayRebuild) {
        targetModel->beginBulk();
        targetModel->clearRows();
        for (size_t i = 0; i < targets->size(); ++i) {
            BatchWizTargetClass* target = targets->at(i);
            // The array may hold empty slots; they get no row.
            if (!target) continue;
            target->getExtra().view = this;
            targetModel->addRow(*target);
        }
        targetModel->endBulk(sortWord());
        showSortIndicator();
    }
    // The rows stay and only their contents are renewed. New results can upset the order only when
    // the list is sorted by them, so other sort orders skip the sort.
    if (flags & ArrayResults) {
        for (size_t i = 0; i < targets->size(); ++i)
            if (BatchWizTargetClass* target = targets->at(i)) targetModel->refreshRow(*target);
        if (sortWord() & KyBatchTargetModel::SortResults) sortListView(-1, 0);
    }
}

void TBatchWizardForm::sortListView(int column, unsigned int flags)
{
    BatchWizClass* current = BatchWizClass::current();
    int32_t word = sortWord();
    // Most callers pass (-1, 0) to sort again by the stored order. A header click derives a new
    // word from the old one and the column, and storing it in the current object makes later sorts
    // follow the click.
    if (column >= 0 && (flags & SortColumnClick)) {
        word = KyBatchTargetModel::sortWordAfterClick(word, column);
        if (current) current->sortflags = word;
    }
    targetModel->sortRows(word);
    showSortIndicator();
}

void TBatchWizardForm::TargetListViewColumnClick(int column)
{
    sortListView(column, SortColumnClick);
    updateStatusBar(StatusTargetCount);
}

std::vector<BatchWizTargetClass*> TBatchWizardForm::selectedTargets() const
{
    // The selection model does not promise any row order, so the rows are sorted first. Callers
    // rely on this: the first target returned is the topmost selected one, which the properties
    // command shows and the delete command uses to place the new selection.
    std::vector<int> rows;
    for (const QModelIndex& index : TargetListView->selectionModel()->selectedRows()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    std::vector<BatchWizTargetClass*> out;
    out.reserve(rows.size());
    for (const int row : rows) {
        // With rows 2, 5 and 7 selected and no target behind row 5, the result holds just the
        // target of row 2.
        BatchWizTargetClass* target = targetModel->targetAt(row);
        if (!target) break;  // a row without a target ends the visit
        out.push_back(target);
    }
    return out;
}

void TBatchWizardForm::markListChanged()
{
    if (!targets) return;
    // Read before the flag is cleared, because the caption needs a change only when the list goes
    // from saved to unsaved. Further changes to an unsaved list leave it alone, and so does a
    // change during a run.
    const bool wasSaved = targets->isSaved();
    targets->setSaved(false);
    if (wasSaved && !runActive()) updateCaption(0);
}

// ---- adding ----

void TBatchWizardForm::TargetAddBtnClick(QObject* sender)
{
    KyTDInfo info;
    // The dialog is built from custom buttons, so the standard OK is taken out and Cancel put in.
    // A cancel matches no case of the switch below and adds nothing.
    info.flags |= KyTDInfo::AddCancel | KyTDInfo::RemoveOK;
    info.addButton_Custom(u"Add &file target(s)");
    info.addButton_Custom(u"Add fol&der target");
    info.addButton_Custom(u"Add &URL target (http or https)");
    // Without a sender this is the first-steps dialog, which also offers to open a list or the
    // help. These two must stay behind the three add buttons, so that the add buttons have the
    // same numbers in both forms.
    if (!sender) {
        info.addButton_Custom(u"&Open an existing target list file");
        info.addButton_Custom(u"Open Batch Wizard &Help");
    }
    const int answer = KyTaskDialogMBW(this, u"", u"Quillmark: Batch Wizard",
                                       MB_ICONQUESTION | MB_TOPMOST | MB_SETFOREGROUND,
                                       sender ? u"Add what target?" : u"What would you like to do?", &info);
    // The Step constants follow the order of the addButton_Custom calls: the first button answers
    // 100, the second 101, and so on.
    switch (answer) {
        case StepAddFiles: TargetAddFileClick(); break;
        case StepAddFolder: TargetAddFolderClick(); break;
        case StepAddURL: TargetAddURLClick(); break;
        case StepOpenList: openFileAux(nullptr, nullptr, OpenAsk); break;
        case StepHelp: KyBatchShowHelpTopic(u"wizard_main.htm"); break;
        default: break;
    }
}

void TBatchWizardForm::TargetAddFileClick()
{
    BatchWizClass* current = BatchWizClass::current();
    KyFileTypeItems types;
    types.names[0].setString(u"HTML Parsed Documents (*.htm,*.html,*.asp,*.php,more)");
    types.masks[0].setString(u"*.htm;*.html;*.shtml;*.xhtml;*.asp;*.aspx;*.php;*.jsp");
    types.names[1].setString(u"All Files (*.*)");
    types.masks[1].setString(u"*");
    types.count = 2;
    std::vector<StrStore> files;
    if (!KyBatchFileChoice::chooseFiles(this, u"Select File Targets to Add", types,
                                        current ? current->lastAddFilesDirectory : StrStore(), files)
        || files.empty())
        return;
    // Keeps the folder of the first chosen file, with its slash, as the next start folder:
    // "/data/site/a.htm" gives "/data/site/". For a name without a slash find_last_of returns
    // npos, npos + 1 wraps to 0 and the stored folder is empty.
    if (current) {
        const std::u16string first(files.front().c_str());
        current->lastAddFilesDirectory.setString(first.substr(0, first.find_last_of(u'/') + 1).c_str());
    }
    // The bulk change keeps the list from being sorted again for each file; endUpdate does it once
    // for the whole choice.
    beginUpdate();
    for (const StrStore& file : files) BatchWizardJobClass::addTarget(nullptr, targets.get(), file.c_str(), AddFileRequest);
    endUpdate();
    markListChanged();
    updateStatusBar(StatusTargetCount);
}

void TBatchWizardForm::TargetAddFolderClick()
{
    BatchWizClass* current = BatchWizClass::current();
    StrStore folder;
    // A cancelled dialog and an empty answer both end the command before the remembered folder is
    // touched.
    if (!KyBatchFileChoice::chooseFolder(this, u"Select Folder Target to Add", current ? current->lastAddDirectory : StrStore(),
                                         folder)
        || folder.length == 0)
        return;
    if (current) current->lastAddDirectory = folder;
    // Only a successful add marks the list as changed, so a refused folder does not make a saved
    // list count as unsaved.
    if (BatchWizardJobClass::addTarget(nullptr, targets.get(), folder.c_str(), AddFolderRequest)) markListChanged();
    updateStatusBar(StatusTargetCount);
}

void TBatchWizardForm::TargetAddURLClick()
{
    // With the editor present, its own dialog collects the whole request and not just an address.
    // The task dialog further down is the way without it, and it yields plain text.
    if (KyEditorWebTargets* editor = KyGetEditorWebTargets()) {
        fileinfoextraclass* origin = editor->askURLTarget(this);
        if (!origin) return;
        if (KyWide::nicmp(origin->url.c_str(), u"https", 5) == 0 && !KyHttp::tlsAvailable())
            if (KyWindowTips* tips = KyGetWindowTips())
                tips->showTipOnForm(
                    u"HTTPS is supported by the Batch Wizard with the required encryption libraries but the "
                    u"libraries do not appear to be available. See the documentation for how to obtain "
                    u"the required libraries needed for HTTPS support.",
                    interfaceclass::TipFlagsHttpsUnavailable);
        // The target takes the request over (a refused one is deleted with it).
        if (BatchWizardJobClass::addTarget(nullptr, targets.get(), origin, AddWebOriginRequest)) markListChanged();
        updateStatusBar(StatusTargetCount);
        return;
    }
    // Without the editor's dialog the address is asked for in the task dialog's input field.
    KyTDInfo info;
    info.setInputText(u"https://");
    const int answer = KyInputTaskDialogMBW(this, u"Enter the address (http or https) of the URL target to add.",
                                            u"Quillmark: Add URL Target", MB_OKCANCEL | MB_ICONQUESTION,
                                            u"Add what URL?", &info);
    if (answer != IDOK || !info.inputText) return;
    // The text is trimmed before the test, because isWebText looks at the very first characters.
    // An address without "http:" or "https:" in front ends the command with nothing added.
    StrStore address(*info.inputText);
    address.chopSpaces();
    if (!isWebText(toQ(address))) return;
    if (BatchWizardJobClass::addTarget(nullptr, targets.get(), address.c_str(), AddURLRequest)) markListChanged();
    updateStatusBar(StatusTargetCount);
}

void TBatchWizardForm::addDroppedFiles(const QStringList& paths)
{
    // Drops are refused during a run here as well as in dragEnterEvent, so callers of this method
    // need no check of their own.
    if (paths.isEmpty() || runActive() || !targets) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors are stacked, so each one set must be taken off once. The destructor does
    // that on every way out, including the early returns for a list file and a refused question.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    raise();
    activateWindow();
    const qsizetype count = paths.size();
    // A single .lst file is opened as a target list. Dropped together with other files, a .lst
    // file is added as a target like the rest.
    if (count == 1 && paths.front().endsWith(QStringLiteral(".lst"), Qt::CaseInsensitive)) {
        openFileAux(nullptr, toU16(paths.front()).c_str(), OpenGiven);
        return;
    }
    const std::u16string n = KyWide::format(u"%lld", static_cast<long long>(count));
    // The question comes only above the limit; a count equal to DropQuestionAbove is added without
    // asking.
    if (count > DropQuestionAbove) {
        const std::u16string caption = u"Quillmark Batch Wizard: Add " + n + u" targets?";
        const std::u16string heading =
            u"You dropped " + n + u" files onto the Batch Wizard. Are you sure you want to add all these as targets?";
        if (KyTaskDialogMBW(this, u"", caption.c_str(), MB_YESNO | MB_ICONQUESTION, heading.c_str()) != IDYES) return;
    }
    updateStatusBarMain(u"Adding targets from list of " + n + u" dropped files.");
    targets->reserve(targets->size() + static_cast<size_t>(count));
    // The loop ignores the results of addTarget, so comparing the sizes afterwards tells whether
    // anything was really added and the list needs saving.
    const size_t before = targets->size();
    beginUpdate();
    for (const QString& path : paths) {
        const std::u16string text = toU16(path);
        // The request is chosen path by path, so one drop may mix files, folders and web
        // addresses.
        BatchWizardJobClass::addTarget(nullptr, targets.get(), text.c_str(),
                                       isWebText(path) ? AddDroppedURLRequest : AddDroppedRequest);
    }
    endUpdate();
    if (targets->size() != before) markListChanged();
    updateStatusBar(StatusTargetCount);
}

void TBatchWizardForm::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt delivers a drop only if the enter event was accepted, so leaving it unaccepted is what
    // refuses the drag during a run.
    if (!runActive() && (event->mimeData()->hasUrls() || event->mimeData()->hasText())) event->acceptProposedAction();
}

void TBatchWizardForm::dropEvent(QDropEvent* event)
{
    event->acceptProposedAction();
    addDroppedFiles(droppedPaths(*event->mimeData()));
}

QStringList TBatchWizardForm::droppedPaths(const QMimeData& data)
{
    QStringList paths;
    // URLs are preferred over text. Sources often supply both for the same items, and reading both
    // would add them twice.
    if (data.hasUrls()) {
        for (const QUrl& url : data.urls()) {
            // Local files become plain paths without the "file:" part; anything else keeps its
            // full address, which isWebText recognizes later.
            const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
            if (!path.isEmpty()) paths.push_back(path);
        }
    } else if (data.hasText()) {
        // Dropped text: one path or address a line.
        for (const QString& line : data.text().split(QLatin1Char('\n'))) {
            // Trimming also removes the carriage return of Windows line ends. "a.htm\r\n\r\nb.htm"
            // splits into three pieces, of which the middle one becomes empty and is skipped,
            // leaving two paths.
            const QString trimmed = line.trimmed();
            if (!trimmed.isEmpty()) paths.push_back(trimmed);
        }
    }
    return paths;
}

// ---- deleting ----

void TBatchWizardForm::TargetDeleteClick()
{
    // The command can be triggered while another page is in front, where the selection is out of
    // sight, so it does nothing there.
    if (BatchWizardPageControl->currentWidget() != TargetSheet || !targets) return;
    const std::vector<BatchWizTargetClass*> chosen = selectedTargets();
    if (chosen.empty()) {
        KyTaskDialogMBW(this, u"You must first select the targets to delete.", u"Quillmark: First Select Targets to Delete",
                        MB_ICONERROR, u"Please select targets to delete.");
        return;
    }
    KyTDInfo info;
    info.flags |= KyTDInfo::AddCancel | KyTDInfo::RemoveOK;
    info.setFooterWarning(u"This operation cannot be undone.", 0);
    info.addButton_Custom(u"&Delete");
    info.addButton_Custom(u"Do&n't Delete");
    const std::u16string n = KyWide::format(u"%lld", static_cast<long long>(chosen.size()));
    int answer = 0;
    if (chosen.size() == 1) {
        answer = KyTaskDialogMBW(this, u"Are you sure that you want to delete the selected target?",
                                 u"Quillmark: Delete Target?", MB_ICONQUESTION, u"Delete the selected target?", &info);
    } else {
        const std::u16string text =
            u"Are you sure that you want to delete the " + n + u" selected targets? This operation cannot be undone.";
        const std::u16string caption = u"Quillmark: Delete " + n + u" Selected Targets?";
        const std::u16string heading = u"Delete the " + n + u" selected targets?";
        answer = KyTaskDialogMBW(this, text.c_str(), caption.c_str(), MB_ICONQUESTION, heading.c_str(), &info);
    }
    // The second button and a cancel both give another number and leave the list as it is.
    if (answer != AnswerDelete) return;
    // Taken before the targets are deleted, because the pointers in chosen are invalid afterwards.
    // The first entry is the topmost row.
    const int firstRow = targetModel->rowOf(*chosen.front());
    // One pass over the array keeps the others in their order; each deleted target takes its row.
    const std::unordered_set<BatchWizTargetClass*> doomed(chosen.begin(), chosen.end());
    // The bulk change spans the array work and the deletions, so the list is sorted once after all
    // the rows are gone.
    beginUpdate();
    size_t kept = 0;
    // Closes the gaps in place. With A, B, C, D in the array and B and C chosen, A stays in slot
    // 0, D moves to slot 1 and kept ends at 2. The set makes each lookup quick, so the cost does
    // not grow with the product of both counts.
    for (size_t i = 0; i < targets->inarray; ++i) {
        BatchWizTargetClass* target = targets->items[i];
        if (doomed.count(target)) continue;
        targets->items[kept++] = target;
    }
    // The slots behind the kept ones still hold old pointers, partly to targets deleted below, so
    // they are cleared before the count is lowered.
    for (size_t i = kept; i < targets->inarray; ++i) targets->items[i] = nullptr;
    const bool allFound = targets->inarray - kept == doomed.size();
    targets->inarray = kept;
    (void)allFound;  // a target missing from the array is deleted all the same
    // The targets are deleted only after the array has let go of them, so it holds no pointer to a
    // deleted target while their rows are being removed.
    for (BatchWizTargetClass* target : chosen) delete target;
    endUpdate();
    markListChanged();
    const int rows = targetModel->rowCount();
    TargetListView->clearSelection();
    if (rows > 0) {
        // Selects what moved up into the place of the first deleted row. Deleting rows 3 and 4 of
        // ten selects row 3, which was row 5 before. Deleting rows 8 and 9 leaves eight rows, so 8
        // is out of range and the last row, 7, is taken.
        const int row = firstRow >= 0 && firstRow < rows ? firstRow : rows - 1;
        // The current index sets where the keyboard continues; the select call after it extends
        // the selection over the whole row.
        TargetListView->setCurrentIndex(targetModel->index(row, 0));
        TargetListView->selectionModel()->select(targetModel->index(row, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    updateStatusBar(StatusTargetCount);
}

// ---- flags ----

void TBatchWizardForm::WizardPopupProcessClick(bool on)
{
    bool changed = false;
    for (BatchWizTargetClass* target : selectedTargets()) {
        // Targets already in the wanted state are passed over, so a command without effect neither
        // marks the list as changed nor sorts it.
        if (((target->flags & Target::FlagProcess) != 0) == on) continue;
        target->setTargetFlag(Target::FlagProcess, on, 0);
        updateListView(*target, View::RefreshProcColumn);
        changed = true;
    }
    if (!changed) return;
    markListChanged();
    // Sorting waits until all the flags are set and is needed only if the list is ordered by this
    // column.
    if (sortWord() & KyBatchTargetModel::SortProc) sortListView(-1, 0);
}

void TBatchWizardForm::WizardPopupSetIFlagClick(bool on)
{
    bool changed = false;
    for (BatchWizTargetClass* target : selectedTargets()) {
        // The flag applies to folder targets only; files and URLs in a mixed selection are left
        // alone.
        if (!(target->flags & Target::FlagFolder) || ((target->flags & Target::FlagSubfolders) != 0) == on) continue;
        target->setTargetFlag(Target::FlagSubfolders, on, 0);
        updateListView(*target, View::RefreshFlags);
        changed = true;
    }
    if (!changed) return;
    markListChanged();
    if (on && (sortWord() & KyBatchTargetModel::SortFlags)) sortListView(-1, 0);
}

void TBatchWizardForm::WizardPopupSetNFlagClick(bool on)
{
    bool changed = false;
    for (BatchWizTargetClass* target : selectedTargets()) {
        if (((target->flags & Target::FlagNeverValidate) != 0) == on) continue;
        target->setTargetFlag(Target::FlagNeverValidate, on, 0);
        updateListView(*target, View::RefreshFlags);
        changed = true;
    }
    if (changed) markListChanged();
}

void TBatchWizardForm::TargetAllProcessClick(bool on)
{
    if (!targets) return;
    bool changed = false;
    // Walks the array and not the rows, so the selection plays no part. The array can hold empty
    // slots, hence the null test below.
    for (size_t i = 0; i < targets->size(); ++i) {
        BatchWizTargetClass* target = targets->at(i);
        if (!target || ((target->flags & Target::FlagProcess) != 0) == on) continue;
        target->setTargetFlag(Target::FlagProcess, on, 0);
        updateListView(*target, View::RefreshProcColumn);
        changed = true;
    }
    if (!changed) return;
    markListChanged();
    if (sortWord() & KyBatchTargetModel::SortProc) sortListView(-1, 0);
}

// ---- open, properties, keys ----

void TBatchWizardForm::WizardPopupOpenInEditorClick()
{
    // A minimized owner window is brought back first, so that what is opened can be seen.
    if (owner && owner->isMinimized()) owner->showNormal();
    // Without the editor's web download (no main window) URL targets are left out like targets of
    // other kinds.
    KyEditorWebTargets* editor = KyGetEditorWebTargets();
    // File paths are collected and opened in one call at the end, while URL targets go to the
    // editor one by one during the loop.
    std::vector<std::u16string> paths;
    for (const BatchWizTargetClass* target : selectedTargets()) {
        if (target->flags & Target::FlagFile)
            paths.emplace_back(target->target.c_str());
        else if ((target->flags & Target::FlagURL) && target->fiecptr && editor)
            editor->openURLTarget(*target->fiecptr);
    }
    openInEditor(paths);
}

void TBatchWizardForm::WizardPopupPropertiesClick()
{
    const std::vector<BatchWizTargetClass*> chosen = selectedTargets();
    if (chosen.empty()) {
        KyTaskDialogMBW(this, u"There are no selected targets. Please select a target before trying to view its properties.",
                        u"Quillmark: No Selected Targets", MB_ICONINFORMATION, u"Please select a target.");
        return;
    }
    // With several targets selected, the properties of the topmost one are shown.
    WizardPopupShow(this, chosen.front(), 0);
}

// Returns ShowCancelled for a null target, a cancelled crawl question or a dialog that was not
// accepted, and ShowDone otherwise, even if nothing was changed. The target stays the caller's in
// every case.
int TBatchWizardForm::WizardPopupShow(QObject*, BatchWizTargetClass* target, unsigned int mode)
{
    if (!target) return ShowCancelled;
    bool crawl = false;
    // The question belongs to exactly this mode, whereas the test of ShowNewTarget further down
    // looks at a bit and so covers every mode that contains it.
    if (mode == ShowNewURLTarget) {
        KyTDInfo info;
        info.flags |= KyTDInfo::AddCancel;
        info.setFooterInfo(u"Note: This does not affect link checking which can be disabled or enabled separately (in "
                           u"the Batch Wizard Options, 'Tool to Use' page).",
                           0);
        const int answer = KyTaskDialogMBW(
            this, u"If yes then we'll automatically enable the 'Follow links' option for you in the next dialog box.",
            u"Quillmark: Spider (Crawl) Target?", MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND,
            u"Do you want to spider (crawl) this target?", &info);
        // Cancel gives up before the properties dialog opens. No goes on to it, just without the
        // follow links option set in advance.
        if (answer == IDCANCEL) return ShowCancelled;
        crawl = answer == IDYES;
    }
    // Made on first use and then kept for later calls; the form is its parent and deletes it.
    if (!propertiesDialog) propertiesDialog = new TWizardPropertiesForm(this);
    if (mode & ShowNewTarget) {
        propertiesDialog->modeFlags |= TWizardPropertiesForm::ModeFollowLinksPage;
        if (crawl) propertiesDialog->modeFlags |= TWizardPropertiesForm::ModeCheckFollowLinks;
    }
    propertiesDialog->editedTarget = target;
    if (propertiesDialog->runModal() != QDialog::Accepted) return ShowCancelled;
    if (propertiesDialog->targetChanged && targets) {
        // The target's text may have changed: it goes back at its place in the target order. A new
        // target is not in the list yet: its row comes with its insertion.
        for (size_t i = 0; i < targets->inarray; ++i) {
            if (targets->items[i] != target) continue;
            targets->removePointer_NoDelete(target);
            BatchWizTargetClass::insertSorted(*targets, target);
            // The row already exists, so it is refreshed where it is and the list sorted
            // afterwards, since the edit may have changed the sorted column.
            updateListView(*target, View::RefreshRow | View::SortAfter);
            markListChanged();
            // The loop must stop here because the array has just been rearranged. A target moved
            // from slot 1 to slot 4 would otherwise be met a second time.
            break;
        }
    }
    return ShowDone;
}

bool TBatchWizardForm::askNewURLTarget(BatchWizTargetClass& target)
{
    // True only if the properties dialog was accepted; cancelling either the crawl question or the
    // dialog gives false.
    return WizardPopupShow(this, &target, ShowNewURLTarget) != ShowCancelled;
}

void TBatchWizardForm::TargetListViewDblClick()
{
    const BatchWizClass* current = BatchWizClass::current();
    // Enter in the list comes through here too, so the option decides for both. Without a current
    // object the properties are shown.
    if (current && (current->flags40 & BatchWizClass::FlagDoubleClickOpens))
        WizardPopupOpenInEditorClick();
    else
        WizardPopupPropertiesClick();
}

void TBatchWizardForm::TargetSelectAllClick(QObject*)
{
    QWidget* focused = QApplication::focusWidget();
    // The order of the tests decides who gets the command: the progress text wins on its page
    // whatever has the focus, then a focused input field, and the target list comes last.
    if (BatchWizardPageControl->currentWidget() == BatchProgressSheet)
        LMDBatchProgressEdit->selectAll();
    else if (auto* edit = qobject_cast<QLineEdit*>(focused))
        edit->selectAll();
    else if (BatchWizardPageControl->currentWidget() == TargetSheet)
        TargetListView->selectAll();
}

// ---- column widths ----

void TBatchWizardForm::WizardPopupAutoSizeClickAux(unsigned int flags)
{
    const int columns = KyBatchTargetModel::ColumnCount;
    // The widths depend on the screen's DPI. The array has five entries and is indexed by column
    // below, so ColumnCount must not exceed five.
    const std::array<int, 5> minimum = columnMinimumWidths(KyDPI::getDPI(this));
    if (flags & WidthsAfterLoad) {
        const BatchWizClass* current = BatchWizClass::current();
        // Replaces the flags altogether, so other bits passed with WidthsAfterLoad have no effect.
        flags = current && (current->flags40 & BatchWizClass::FlagAutoSizeOnLoad) ? WidthsAutoSize : WidthsRestore;
    }
    if (flags & WidthsRemember) {
        // Takes the widths exactly as they are, including 0 for a hidden column.
        columnWidths.assign(static_cast<size_t>(columns), -1);
        for (int i = 0; i < columns; ++i) columnWidths[static_cast<size_t>(i)] = TargetListView->columnWidth(i);
    }
    if (flags & WidthsMinimum) {
        for (int i = 0; i < columns; ++i) {
            const int width = TargetListView->columnWidth(i);
            // A width of 0 means a hidden column, which must not be made visible by raising it to
            // the minimum.
            if (width > 0 && width < minimum[static_cast<size_t>(i)])
                TargetListView->setColumnWidth(i, minimum[static_cast<size_t>(i)]);
        }
    }
    if (flags & (WidthsAutoSize | WidthsRestore)) {
        // On the first use this fills the list with -1, the mark for a width not yet recorded.
        // Widths already stored are kept, and the loop below overwrites those of the visible
        // columns.
        columnWidths.resize(static_cast<size_t>(columns), -1);
        for (int i = 0; i < columns; ++i)
            if (TargetListView->columnWidth(i) > 0) columnWidths[static_cast<size_t>(i)] = TargetListView->columnWidth(i);
    }
    // Fitting to the contents takes precedence if both bits are set.
    if (flags & WidthsAutoSize) {
        for (int i = 0; i < columns; ++i) TargetListView->resizeColumnToContents(i);
    } else if (flags & WidthsRestore) {
        for (int i = 0; i < columns; ++i) {
            // A positive width is applied but not below the minimum, so 30 with a minimum of 48
            // gives 48. The mark -1 has no width to go back to and fits the column to its
            // contents. A stored 0 matches neither test, so that column is left as it is.
            const int width = columnWidths[static_cast<size_t>(i)];
            if (width > 0)
                TargetListView->setColumnWidth(i, std::max(width, minimum[static_cast<size_t>(i)]));
            else if (width == -1)
                TargetListView->resizeColumnToContents(i);
        }
    }
}
