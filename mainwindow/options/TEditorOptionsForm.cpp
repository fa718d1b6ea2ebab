// The Editor Options dialog: showing, choosing a page, the buttons and the accept rules.
//
// The library's headers come first: Qt defines "slots" as a macro, which the containers use as a name.
#include "interfaceclass.h"
#include "parserclass.h"
#include "KyOptionsSettings.h"
#include "KyQtText.h"
#include "KyTaskDialogMBW.h"
#include "KyWindowHelpers.h"
#include "QXEBinding.h"
#include "TEditParserForm.h"

#include "KyDialogLaunchers.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyServices.h"

#include "TEditorOptionsForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The style numbers the list offers (the style in force is 0 for the normal style).
const KyComboBoxOption styleThemeComboOptions[] = {
    {u"Normal / Light", 0}, {u"Dark", 1}, {u"Slate Gray", 2}, {u"Glow", 3}, {u"", 0},
};

}  // namespace

// The parts are made in a fixed order: first the layout, which buildPages and buildButtons fetch
// through layout(), then the tree and pages, then the button row below them. Signals are connected
// once the widgets exist, and the starting node is selected after that, when pageNodes is already
// filled.
TEditorOptionsForm::TEditorOptionsForm(QWidget* owner, prgconfigclass& config, interfaceclass& ui)
    : QDialog(owner), config(config), ui(ui)
{
    setObjectName(QStringLiteral("EditorOptionsForm"));
    setWindowTitle(QStringLiteral("Quillmark Editor Options"));
    setModal(true);
    new QVBoxLayout(this);
    buildPages();
    buildButtons();
    resize(820, 560);
    // saveOptions runs before accept, so a caller that sees the dialog accepted finds the records
    // already updated. No input holds the dialog open: a number that is refused just leaves its
    // old setting.
    QObject::connect(OKBtn, &QPushButton::clicked, this, [this] {
        saveOptions();
        accept();
    });
    QObject::connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    QObject::connect(HelpBtn, &QPushButton::clicked, this, [this] { showHelp(); });
    QObject::connect(VEOButton, &QPushButton::clicked, this,
                     [this] { KyDialogLaunchers::ShowValidatorOptions(this, QXEOptionsFromEditorWindow); });
    QObject::connect(EditorOptionsTreeView, &QTreeWidget::currentItemChanged, this,
                     [this](QTreeWidgetItem* node) { EditorOptionsTreeViewChange(node); });
    // The change signal is connected by now, so this selection also brings up the node's page and
    // heading.
    if (QTreeWidgetItem* editor = KyTreeNodeGetByText(EditorOptionsTreeView, u"Editor", 0x1))
        EditorOptionsTreeView->setCurrentItem(editor);
    loadFormStuff_Prepare(ui.editorOptionsFormPosition, this);
}

// C++ destroys the members, the document among them, before the QDialog base deletes its child
// widgets. Without this step the view would still point at a freed document.
TEditorOptionsForm::~TEditorOptionsForm()
{
    // The sample view goes with the widgets, after its document.
    if (LMDEditView1) LMDEditView1->showDocument(nullptr);
}

void TEditorOptionsForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

// The records are copied first, the controls are set from the copies next, and the page is chosen
// last. The copies are overwritten in place because the BitBox entries hold pointers to these very
// members.
void TEditorOptionsForm::FormShow()
{
    workConfig = config;
    workMaxDocs = ui.maxDocsWithMultilineTabs;
    workFlags40 = ui.flags40;
    workFlags2 = ui.flags2;
    workFlags3 = ui.flags3;
    workFlags4 = ui.flags4;
    workFlags5 = ui.flags5;
    workTipFlags = ui.tipFlags;
    workMaxLineLength = ui.maxLineLengthToParse;
    // This is the state that reject goes back to, since the spelling options write the
    // live-spelling bit into the record while the dialog is still open.
    savedLiveSpelling = (ui.flags3 & interfaceclass::Flags3LiveSpelling) != 0;
    workResultsFontName = ui.resultsWindowFontName.length ? toQ(ui.resultsWindowFontName) : toQ(DefaultResultsFont);
    setControlsFromCopies();
    if (setUpPages & SetUpStyleList) fillStyleList();
    // The sample was set up at an earlier showing: it shows the fresh copies, not a cancelled choice.
    updateSampleFont();
    updateSampleColors();
    raise();
    activateWindow();
    // Request 1 selects "File Types" and 2 selects "Results Window". Both 0 and the served mark -1
    // give null, which leaves the node of the last showing selected. The texts must match the
    // captions in pageRows.
    const char16_t* requested = openPageRequest == OpenFileTypesPage ? u"File Types"
                                : openPageRequest == OpenResultsPage ? u"Results Window"
                                                                     : nullptr;
    if (requested) {
        KyTreeNodeSelectByText(EditorOptionsTreeView, requested);
        openPageRequest = PageRequestServed;
    }
    // The selection may not have changed, in which case no signal came, so the page and its
    // heading are brought up to date here.
    EditorOptionsTreeViewChange(nullptr);
    EditorOptionsTreeView->setFocus();
}

// Looks the node up in pageNodes and does the set-up its page still needs before switching to it.
// The setUpPages bit is set before the fill and also tells saveOptions which lists hold real data.
// A node without an entry changes nothing.
void TEditorOptionsForm::EditorOptionsTreeViewChange(QTreeWidgetItem* node)
{
    if (!node) node = EditorOptionsTreeView->currentItem();
    if (!node) return;
    for (const PageNode& entry : pageNodes) {
        if (entry.node != node) continue;
        QWidget* page = EditorOptionsPageControl->widget(entry.page);
        if (page->objectName() == QLatin1String("StyleThemeSheet") && !(setUpPages & SetUpStyleList)) {
            setUpPages |= SetUpStyleList;
            fillStyleList();
        }
        if (page->objectName() == QLatin1String("FileTypesSheet") && !(setUpPages & SetUpFileTypes)) {
            setUpPages |= SetUpFileTypes;
            fillFileTypes();
        }
        if (page->objectName() == QLatin1String("EditorFontsAndColorsSheet")) {
            if (!(setUpPages & SetUpFontsAndColors)) {
                setUpPages |= SetUpFontsAndColors;
                setUpSample();
            }
            updateFontLabel();
        }
        EditorOptionsPageControl->setCurrentIndex(entry.page);
        StrStore heading;
        KySetTopLabel(TopPanel, EOTopLabel, heading, node, entry.labelFlags);
        return;
    }
}

QString TEditorOptionsForm::pageName() const
{
    QWidget* page = EditorOptionsPageControl->currentWidget();
    return page ? page->objectName() : QString();
}

const char16_t* TEditorOptionsForm::helpTopic() const
{
    const QTreeWidgetItem* node = EditorOptionsTreeView->currentItem();
    for (const PageNode& entry : pageNodes)
        if (entry.node == node) return entry.help;
    return u"editor_options.htm";
}

void TEditorOptionsForm::showHelp()
{
    // The engine's functions are pointers bound at run time, so both the binding and the pointer
    // are tested; without them the Help button does nothing.
    if (QXEIsBound() && QXEDisplayHelpW) QXEDisplayHelpW(static_cast<QXEOwner>(winId()), QXEHelpTopic, helpTopic(), 0);
}

void TEditorOptionsForm::fillStyleList()
{
    // A style already chosen for the next start wins over the one in use. A negative value means
    // none was chosen.
    const int chosen = KyOptionsSettings::styleChosen();
    KyComboBox_Initialize(StyleThemeComboBox, styleThemeComboOptions, chosen >= 0 ? chosen : KyOptionsSettings::styleInUse(),
                          0);
}

namespace {

void setFileTypeRow(QTreeWidgetItem* row, const parserclass* entry)
{
    // The entry's string numbers differ from the columns: string 3 goes to column 1 and string 1
    // to column 2. Either may be null and then shows as empty text.
    const char16_t* onOff = entry->getString(3, -1);
    const char16_t* extensions = entry->getString(1, -1);
    row->setText(0, toQ(entry->description));
    row->setText(1, toQ(onOff ? onOff : u""));
    row->setText(2, toQ(extensions ? extensions : u""));
}

}  // namespace

void TEditorOptionsForm::EditRowBtnClick()
{
    QTreeWidgetItem* row = FileTypesListView->currentItem();
    if (!row) {
        KyTaskDialogMBW(this, u"Please select a row to edit.", u"Quillmark: Select Row", MB_ICONINFORMATION);
        return;
    }
    // The row holds a bare pointer to an entry of the shared parser table. That entry is not part
    // of the working copies, so saveOptions has nothing to copy back for it.
    auto* entry = static_cast<parserclass*>(row->data(0, Qt::UserRole).value<void*>());
    if (!entry) return;
    TEditParserForm dialog(this);
    dialog.init(entry);
    if (dialog.exec() == QDialog::Accepted) setFileTypeRow(row, entry);
}

// Fills both controls of the page from the parser table. The list leaves out colour schemes and
// hidden entries, while the combo box leaves out colour schemes and entries without a description.
// The rows keep pointers to the entries, so these must outlive the rows.
void TEditorOptionsForm::fillFileTypes()
{
    FileTypesListView->clear();
    if (parserclass::Table* table = parserclass::table()) {
        for (size_t i = 0; i < table->size(); ++i) {
            parserclass* entry = table->at(i);
            if (!entry || (entry->flags & (parserclass::FlagColorScheme | parserclass::FlagHidden))) continue;
            auto* row = new QTreeWidgetItem(FileTypesListView);
            setFileTypeRow(row, entry);
            row->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(entry)));
        }
    }
    FileTypesListView->sortItems(0, Qt::AscendingOrder);

    NoExtensionFileTypeComboBox->clear();
    NoExtensionFileTypeComboBox->addItem(QStringLiteral("Unrecognized"));
    parserclass::Table* table = parserclass::table();
    // Item 0 is "Unrecognized", and it stays selected when no entry's key matches the stored type.
    // A match takes count() - 1, the index of the item just added.
    int selected = 0;
    if (table) {
        for (size_t i = 0; i < table->size(); ++i) {
            const parserclass* entry = table->at(i);
            if (!entry || (entry->flags & parserclass::FlagColorScheme) || entry->description.length == 0) continue;
            NoExtensionFileTypeComboBox->addItem(toQ(entry->description));
            if (workConfig.noExtensionFileTypeID.length == entry->key.length
                && toQ(workConfig.noExtensionFileTypeID).compare(toQ(entry->key), Qt::CaseInsensitive) == 0)
                selected = NoExtensionFileTypeComboBox->count() - 1;
        }
    }
    NoExtensionFileTypeComboBox->setCurrentIndex(selected);
    DefaultExtEdit->setText(toQ(workConfig.defaultFileExtension));
}

void TEditorOptionsForm::updateFontLabel()
{
    // setControlsFromCopies calls this at each showing, also before the page has been set up; the
    // label then stays as it is until the page is first visited.
    if (!(setUpPages & SetUpFontsAndColors)) return;
    FontLabel->setText(QStringLiteral("Font: %1, %2pt").arg(toQ(workConfig.editorFont.name)).arg(workConfig.editorFontSize));
}

void TEditorOptionsForm::chooseFont()
{
    QFont start(toQ(workConfig.editorFont.name), workConfig.editorFontSize);
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, start, this, QString(), QFontDialog::MonospacedFonts);
    if (!ok) return;
    workConfig.editorFont.name.setString(toU16(font.family()).c_str());
    // pointSize() is -1 for a font measured in pixels; the size in force is kept then.
    workConfig.editorFontSize = font.pointSize() > 0 ? font.pointSize() : workConfig.editorFontSize;
    workConfig.editorFont.size = workConfig.editorFontSize;
    updateFontLabel();
    updateSampleFont();
}

// The colour is written only after the dialog is accepted. The two questions offer to switch on
// the line highlighting without which the colour would not be seen. Answering No still keeps the
// colour and returns true.
bool TEditorOptionsForm::chooseColor(int32_t& color, bool askFocusLine, bool askCurrentLine)
{
    int32_t picked = color;
    if (!KyDialogs::current().chooseColor(this, picked)) return false;
    color = picked;
    const struct {
        bool ask;
        uint32_t bit;
        const char* box;
        const char16_t* caption;
        const char16_t* text;
    } questions[] = {
        {askCurrentLine, 0x100000, "HighlightCurrentLineCheckBox", u"Quillmark: Enable Current Line Highlighting?",
         u"For highlighting to work, the 'highlight current line' option must be enabled. This option is currently "
         u"disabled.\n\nDo you want to enable this option now?"},
        {askFocusLine, 0x400000, "HighlightFocusLineCheckBox", u"Quillmark: Enable Focus Line Highlighting?",
         u"For focus highlighting to work, the 'highlight focus line' option must be enabled. This option is "
         u"currently disabled.\n\nDo you want to enable this option now?"},
    };
    for (const auto& question : questions) {
        if (!question.ask || (workFlags4 & question.bit)) continue;
        if (KyTaskDialogMBW(this, question.text, question.caption, MB_YESNO | MB_ICONINFORMATION, nullptr, nullptr)
            == IDYES) {
            // setChecked does not emit clicked, the signal that normally updates the word, so the
            // bit is set by hand beside the box.
            workFlags4 |= question.bit;
            checkBox(question.box)->setChecked(true);
        }
    }
    return true;
}

void TEditorOptionsForm::MoreSpellingOptionsButtonClick()
{
    if (!moreSpellingOptions) return;
    const bool on = moreSpellingOptions(this, (workFlags3 & interfaceclass::Flags3LiveSpelling) != 0);
    // Both words get the answer. OK copies workFlags3 over the record, so an old bit left in the
    // copy would undo the choice.
    for (uint32_t* word : {&workFlags3, &ui.flags3})
        *word = on ? *word | interfaceclass::Flags3LiveSpelling : *word & ~interfaceclass::Flags3LiveSpelling;
    if (QCheckBox* box = checkBox("LiveSpellingCheckBox")) box->setChecked(on);
}

// Only the live-spelling bit needs undoing, as the other option bits are still in the copies. If
// it was on at showing and the spelling options ended with off, the record's bit is set again and
// restoreLiveSpelling gets true.
void TEditorOptionsForm::reject()
{
    if (((ui.flags3 & interfaceclass::Flags3LiveSpelling) != 0) != savedLiveSpelling) {
        ui.flags3 = savedLiveSpelling ? ui.flags3 | interfaceclass::Flags3LiveSpelling
                                      : ui.flags3 & ~interfaceclass::Flags3LiveSpelling;
        if (restoreLiveSpelling) restoreLiveSpelling(savedLiveSpelling);
    }
    QDialog::reject();
}

void TEditorOptionsForm::chooseUpdateFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Select the Update Download Folder"),
                                                             AutoUpdateFolderEdit->text());
    // An empty result means the folder dialog was cancelled, and the text stays.
    if (!folder.isEmpty()) AutoUpdateFolderEdit->setText(folder);
}

// ---- accept rules ----

bool TEditorOptionsForm::takeNumber(const QString& text, int32_t minimum, int32_t& setting)
{
    // The value reaches the setting only after both tests: " 12 " with minimum 2 stores 12, while
    // "1", an empty text or a number too large for an int leaves the setting alone.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok || value < minimum) return false;
    setting = value;
    return true;
}

bool TEditorOptionsForm::takeMaxLineLength(const QString& text, uint32_t& setting)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok) return false;
    // The test is made on the signed value, so "-5" and "100" both become 256 and no negative
    // number is turned into a huge unsigned one.
    setting = value < 256 ? 256u : static_cast<uint32_t>(value);
    return true;
}

bool TEditorOptionsForm::takeMaxDocs(const QString& text, uint32_t& setting)
{
    bool ok = false;
    const unsigned int value = text.trimmed().toUInt(&ok, 10);
    if (!ok) return false;
    // "3" and "5" both give 5, while "6" stays 6.
    setting = value < 6 ? 5u : value;
    return true;
}

// Edits, lists and radio buttons are read into the copies here, since they have no handler that
// does it while the user types. The check boxes have already changed their words. Some values,
// such as the results font and the line length, go straight into the interface record.
void TEditorOptionsForm::saveOptions()
{
    workConfig.browserPreviewExtensions.setString(toU16(PreviewExtensionsEdit->text()).c_str());
    workConfig.clipboardWatchTags.setString(toU16(ClipboardWatchTags->text()).c_str());
    workConfig.clipboardWatchArray.reset();
    takeNumber(RightMarginEdit->text(), 2, workConfig.rightMargin);
    takeNumber(TabWidthEdit->text(), 1, workConfig.tabWidth);
    takeNumber(IndentWidthEdit->text(), 1, workConfig.indentWidth);
    takeNumber(FocusTimeEdit->text(), 1, workConfig.focusTime);
    takeMaxLineLength(MaxLineLengthEdit->text(), ui.maxLineLengthToParse);
    // Before its first visit the combo box is empty, and reading it would wipe the stored file
    // type.
    if (setUpPages & SetUpFileTypes) {
        const char16_t* key = parserclass::getStringByDescription(
            parserclass::table(), 1, toU16(NoExtensionFileTypeComboBox->currentText()).c_str(), 0);
        workConfig.noExtensionFileTypeID.setString(key ? key : u"");
        workConfig.defaultFileExtension.setString(toU16(DefaultExtEdit->text()).c_str());
    }
    // The default font is stored as an empty name, which FormShow turns back into
    // DefaultResultsFont.
    const QString font = ResultsFontComboBox->currentText().trimmed();
    // A font the system lacks would show as some other font: the default stands for it.
    if (font.compare(toQ(DefaultResultsFont), Qt::CaseInsensitive) == 0 || !QFontDatabase::families().contains(font, Qt::CaseInsensitive))
        ui.resultsWindowFontName.setString(u"");
    else ui.resultsWindowFontName.setString(toU16(font).c_str());
    // The setting counts from 1: the second button has index 1 and stores 2. With no button
    // checked the old value stays.
    for (size_t i = 0; i < DocumentChangesRadioGroup.size(); ++i)
        if (DocumentChangesRadioGroup[i]->isChecked()) workConfig.docChangeAction = static_cast<int32_t>(i) + 1;
    for (size_t i = 0; i < SaveFileFormatRadioGroup.size(); ++i)
        if (SaveFileFormatRadioGroup[i]->isChecked())
            workConfig.saveLineEnds = static_cast<int32_t>(i) + prgconfigclass::SaveLineEndsWindows;
    ui.flags40 = workFlags40;
    ui.flags2 = workFlags2;
    ui.flags3 = workFlags3;
    ui.flags4 = workFlags4;
    ui.flags5 = workFlags5;
    ui.tipFlags = workTipFlags;
    takeMaxDocs(MaxDocsBeforeSingleLineTabsEdit->text(), workMaxDocs);
    if (setUpPages & SetUpStyleList) {
        // -1 is the answer for no known choice, and it is not stored.
        const int style = KyComboBox_GetOption(StyleThemeComboBox, styleThemeComboOptions, -1);
        if (style >= 0) KyOptionsSettings::setStyleChosen(style);
    }
    workConfig.autoUpdateFolder.setString(toU16(AutoUpdateFolderEdit->text()).c_str());
    // Assigned after the edits above have gone into workConfig, so that the record takes them all
    // in one step.
    config = workConfig;
    ui.maxDocsWithMultilineTabs = workMaxDocs;
    // With password security on, no password may stay stored.
    if (ui.flags3 & interfaceclass::Flags3DontStorePasswords) KyOptionsSettings::deleteStoredPasswords(this);
}

void TEditorOptionsForm::hideEvent(QHideEvent* event)
{
    // OK and Cancel both hide the dialog, so the placement is kept either way, outside the working
    // copies.
    saveFormStuff(ui.editorOptionsFormPosition, this, 1);
    QDialog::hideEvent(event);
}
