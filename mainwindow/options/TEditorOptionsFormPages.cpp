// The Editor Options dialog's pages and tree, built from tables: the tree's nodes with their pages
// and help topics, the check boxes with the option bit each edits, then the edits, lists and
// buttons of each page.
//
// The library's headers come first: Qt defines "slots" as a macro, which the containers use as a name.
#include "interfaceclass.h"
#include "KyQtText.h"
#include "QXEBinding.h"
#include "KyWindowHelpers.h"

#include "KyDialogLaunchers.h"
#include "TEditorOptionsForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Pixels the page tree keeps beside its longest caption; the pages' first width.
constexpr int TreeSlack = 12;
constexpr int SplitterPageWidth = 600;

// Which copy a check box edits.
enum class Word { Config40, Flags40, Flags2, Flags3, Flags4, Flags5, Tips };

// One node of the tree. buildPages walks the rows in order and finds a parent among the nodes it
// has already made, so a parent's row must come before its children. "Document Tabs" has parent 1,
// the "Editor" row, and "File Options" has parent 8, the "Files" row. A row put in ahead of a
// parent shifts these numbers, and the children's parent values must follow.
struct PageRow {
    // Some captions are also looked up as text: "Editor" by the constructor, "File Types" and
    // "Results Window" by FormShow. A changed caption has to be changed there too.
    const char16_t* caption;
    int parent;              // row index of the parent node, -1 for a top node
    // Rows may name the same page, as "Editor" and "Files" do with the blank one; addPage then
    // gives back the page it made before. EditorOptionsTreeViewChange compares some of these names
    // to decide on a page's first set-up.
    const char* page;        // object name of the page ("BlankSheet": the blank page)
    // PageNode keeps only this pointer, and helpTopic returns it, so the text must live as long as
    // the program, as a literal does.
    const char16_t* help;
    unsigned int labelFlags; // KySetTopLabel's flags
};

// Linux has no browser whose view-source editor the program could become: the "Internet Explorer"
// page is left out.
const PageRow pageRows[] = {
    {u"Clipboard", -1, "ClipboardSheet", u"editor_clipboard_node.htm", 0},
    {u"Editor", -1, "BlankSheet", u"editor_options.htm", 0},
    {u"Document Tabs", 1, "DocTabsSheet", u"editor_document_tabs_node.htm", 0},
    {u"Fonts and Colors", 1, "EditorFontsAndColorsSheet", u"editor_fonts_and_colors_node.htm", 0},
    {u"HTML/Autotype", 1, "EditorHTMLSheet", u"editor_html_node.htm", 0},
    {u"Line Highlighting", 1, "LineHighlightingSheet", u"editor_line_highlighting_node.htm", 0},
    {u"Other Editor", 1, "EditorOtherSheet", u"editor_other_editor_node.htm", 0},
    {u"Spell Checking", 1, "EditorSpellingSheet", u"editor_spell_checking_node.htm", 0},
    {u"Files", -1, "BlankSheet", u"editor_options.htm", 0},
    {u"File Options", 8, "FileOptionsSheet", u"editor_file_options_node.htm", 0},
    {u"File Types", 8, "FileTypesSheet", u"editor_file_types_node.htm", 0},
    {u"Link Checking", -1, "LinkCheckingSheet", u"editor_link_checking_node.htm", 0},
    {u"Miscellaneous", -1, "MiscellaneousSheet", u"editor_miscellaneous_node.htm", 0},
    {u"Results Window", -1, "ResultsSheet", u"editor_results_window_node.htm", 0},
    {u"Startup", -1, "StartupSheet", u"editor_startup_node.htm", 0},
    {u"Style / Theme", -1, "StyleThemeSheet", u"editor_styletheme_node.htm", TopLabelBeta},
    {u"Updates", -1, "UpdatesSheet", u"editor_updates_node.htm", 0},
    {u"Web Browser", -1, "IWBSheet", u"editor_web_browser_node.htm", 0},
};

// One check box tied to one option bit. A row is all that a plain on/off option needs: buildPages
// makes the box, connects it to the word, and enters it in bitBoxes, from which each showing sets
// it.
struct BoxRow {
    // Must be a page named in pageRows. addPage makes a page for a name it does not know, and no
    // tree node would lead to that one.
    const char* page;
    // The key for checkBox(). updateEnabledStates and chooseColor use the box it returns without a
    // null test, so a name they ask for must stay in the table.
    const char* name;
    const char16_t* caption;
    Word word;
    // A mask that has a meaning only together with the word beside it.
    uint32_t bit;
};

// The boxes appear on their page in the order of the rows. The defaults in the captions are text
// only; the state shown comes from the records. Two words have constants that begin with Flags40:
// those of prgconfigclass belong with Word::Config40 and those of interfaceclass with
// Word::Flags40. Both are plain 32-bit masks, so the compiler does not notice a mix-up, which
// would change some other option.
const BoxRow boxRows[] = {
    {"ClipboardSheet", "ClipboardWatchCheckBox",
     u"&Watch the clipboard for HTML documents and open a new tab when detected (default: unchecked)", Word::Config40,
     prgconfigclass::Flags40WatchClipboard},
    {"ClipboardSheet", "ClipboardAutoValidateCheckBox",
     u"Auto &validate documents from the clipboard (default: unchecked)", Word::Config40,
     prgconfigclass::Flags40ValidateClipboardDocuments},
    {"ClipboardSheet", "ClipboardSetFocusCheckBox",
     u"Bring application to &foreground when opening a new document tab (default: unchecked)", Word::Config40,
     prgconfigclass::Flags40ClipboardToForeground},
    {"ClipboardSheet", "ClipboardLimitToQmvclip", u"Limit to only documents starting with the special <&qmvclip> tag",
     Word::Config40, prgconfigclass::Flags40ClipboardOnlyQmvclip},
    {"DocTabsSheet", "MultilineTabsCheckBox", u"Use &multi-line tabs (default: checked)", Word::Flags5,
     interfaceclass::Flags5MultiLineTabs},
    {"DocTabsSheet", "ColorTabsErrorsWarningsCheckBox",
     u"&Color tabs based on validation errors and warnings (default: checked)", Word::Flags5,
     interfaceclass::Flags5ResultTabColors},
    {"EditorHTMLSheet", "InsertHTMLUppercase",
     u"&Insert HTML tags in uppercase (may not change case in XHTML documents) (default: unchecked)", Word::Config40,
     prgconfigclass::Flags40UpperCaseTags},
    {"EditorHTMLSheet", "EndTagCompletionCheckBox", u"Auto-&type end tags (default: unchecked)", Word::Flags3,
     interfaceclass::Flags3AutoTypeEndTags},
    {"EditorHTMLSheet", "UseStrongAndEmCheckBox",
     u"&Use Ctrl+B for <strong> (instead of <b>) and Ctrl+I for <em> (instead of <i>) (default: checked)", Word::Flags3,
     interfaceclass::Flags3StrongAndEm},
    {"EditorHTMLSheet", "EndTagCompletion2CheckBox", u"Auto-&complete end tags (default: checked)", Word::Flags4,
     interfaceclass::Flags4AutoCompleteEndTags},
    {"LineHighlightingSheet", "HighlightCurrentLineCheckBox",
     u"C&urrent line - highlight line that cursor is on (default: checked)", Word::Flags4,
     interfaceclass::Flags4CaretLine},
    {"LineHighlightingSheet", "HighlightFocusLineCheckBox",
     u"F&ocus line - highlight line that cursor is moving to (makes the line easier to find) (default: checked)",
     Word::Flags4, interfaceclass::Flags4FocusLine},
    {"LineHighlightingSheet", "HighlightMessageLinesCheckBox",
     u"&Message (not errors or warnings) lines in blue (default: checked)", Word::Config40,
     prgconfigclass::Flags40MessageLinesBlue},
    {"LineHighlightingSheet", "HighlightWarningLinesCheckBox", u"&Warnings lines in yellow (default: checked)",
     Word::Config40, prgconfigclass::Flags40WarningLinesYellow},
    {"LineHighlightingSheet", "HighlightErrorLinesCheckBox", u"&Error lines in maroon (default: checked)",
     Word::Config40, prgconfigclass::Flags40ErrorLinesMaroon},
    {"LineHighlightingSheet", "HighlightLinesWithResultsWindowCheckBox",
     u"&Highlight validator message lines only when showing the Results Window (default: checked)", Word::Flags5,
     interfaceclass::Flags5LineColorsWithResults},
    {"EditorOtherSheet", "AutoIndentCheckBox",
     u"&Auto Indent - ENTER puts cursor under first non-whitespace char in previous line (default: checked)",
     Word::Flags40, interfaceclass::Flags40AutoIndent},
    {"EditorOtherSheet", "SmartIndentCheckBox",
     u"&Smart Indent/Unindent - consider previous lines when indenting or unindenting (default: checked)", Word::Flags4,
     interfaceclass::Flags4SmartIndent},
    {"EditorOtherSheet", "BackUnindentsCheckBox",
     u"&Back Unindents - BACKSPACE aligns the cursor to the previous indentation level (default: checked)",
     Word::Flags40, interfaceclass::Flags40BackspaceUnindents},
    {"EditorOtherSheet", "UseTabCharacterCheckBox",
     u"&Use Tab Character - TAB uses the actual tab character instead of spaces (default: unchecked)", Word::Flags40,
     interfaceclass::Flags40UseTabCharacter},
    {"EditorOtherSheet", "LeaveTrailingSpacesCheckBox",
     u"L&eave Trailing Spaces - ENTER keeps whitespace at the end of the line (default: checked)", Word::Flags3,
     interfaceclass::Flags3KeepTrailingBlanks},
    {"EditorOtherSheet", "CursorBountToCharsCheckBox",
     u"Cursor B&ound to Chars - cursor passes through tabs and can't go past end of line (default: checked)",
     Word::Flags40, interfaceclass::Flags40CaretInText},
    {"EditorOtherSheet", "WrapAtMarginCheckBox",
     u"&Wrap at Margin - if word wrap is on, wrap at the right margin (default: unchecked)", Word::Flags40,
     interfaceclass::Flags40WrapAtMargin},
    {"EditorSpellingSheet", "LiveSpellingCheckBox",
     u"&Live Spelling - underline misspelled words with a squiggly red line (default: checked)", Word::Flags3,
     interfaceclass::Flags3LiveSpelling},
    // No auto-correct box: the spelling dictionaries here have no auto-correct list to switch.
    {"FileOptionsSheet", "AutoSaveBeforeViewingCheckBox",
     u"&Save documents (don't ask to save) before viewing them with an external viewer (default: unchecked)",
     Word::Config40, prgconfigclass::Flags40SaveBeforeViewing},
    {"FileOptionsSheet", "AutoValidateWhenOpenedCheckBox",
     u"&Validate documents when opened (recognized document types only) (default: unchecked)", Word::Flags2,
     interfaceclass::Flags2ValidateWhenOpened},
    {"FileOptionsSheet", "AutoValidateOnReload", u"&Revalidate documents when reloaded (default: checked)",
     Word::Flags2, interfaceclass::Flags2RevalidateReloaded},
    {"FileOptionsSheet", "OnFocusCheckAllCheckBox",
     u"&Check ALL opened documents for changes on disk when receiving focus (default: checked)", Word::Flags5,
     interfaceclass::Flags5CheckAllDocuments},
    {"LinkCheckingSheet", "SendUPDomainMatchOnlyCheckBox",
     u"&Send usernames and passwords when only domains match (default: unchecked)", Word::Flags2,
     interfaceclass::Flags2CredentialsByDomain},
    {"LinkCheckingSheet", "AutoLinkCheckCheckBox", u"&Automatically check links in the background (default: checked)",
     Word::Flags2, interfaceclass::Flags2AutomaticLinkCheck},
    {"MiscellaneousSheet", "EnableDynamicRefreshCheckBox",
     u"Enable &dynamic refresh in the Shell Windows (default: unchecked)", Word::Flags2,
     interfaceclass::Flags2ShellAutoRefresh},
    {"MiscellaneousSheet", "EnablePasswordSecurityCheckBox",
     u"Enable &password security (don't store passwords) (default: checked)", Word::Flags3,
     interfaceclass::Flags3DontStorePasswords},
    {"MiscellaneousSheet", "EnableOneClickStructureCheckBox",
     u"Enable &one-click focus on editor in Structure Window (hold Ctrl to reverse behavior) (default: checked)",
     Word::Flags5, interfaceclass::Flags5StructureClickFocus},
    {"MiscellaneousSheet", "EnableValidationOfSelectionCheckBox",
     u"Enable &validation of only selected text (default: unchecked)", Word::Flags5,
     interfaceclass::Flags5ValidateSelection},
    {"ResultsSheet", "IncludeGroupedMessagesCheckBox", u"&Grouped messages (default: unchecked)", Word::Flags2,
     interfaceclass::Flags2GroupedInMain},
    {"ResultsSheet", "IncludeStyleMessagesCheckBox", u"C&SS messages (default: unchecked)", Word::Flags2,
     interfaceclass::Flags2StyleInMain},
    {"ResultsSheet", "IncludeAccessibilityCheckBox", u"&Accessibility messages (default: unchecked)", Word::Flags2,
     interfaceclass::Flags2AccessibilityInMain},
    {"ResultsSheet", "SortByTypeCheckBox", u"So&rt messages in the Main tab by message type (default: unchecked)",
     Word::Flags2, interfaceclass::Flags2SortMessages},
    {"ResultsSheet", "AutoJumpCheckBox",
     u"Automatically &jump to the first error or warning message after validating (default: checked)", Word::Flags2,
     interfaceclass::Flags2JumpToFirst},
    {"ResultsSheet", "UseLargerFontSizeCheckBox", u"&Use a larger font size (default: unchecked)", Word::Flags4,
     interfaceclass::Flags4LargerResultsFont},
    {"StartupSheet", "OpenLastCheckBox", u"Re&open documents that were open at the last shutdown (default: checked)",
     Word::Config40, prgconfigclass::Flags40ReopenDocuments},
    {"StartupSheet", "LoadScratchPadsCheckBox",
     u"&Load scratch pads at startup (and save them at shutdown) (default: checked)", Word::Config40,
     prgconfigclass::Flags40ScratchPads},
    {"StartupSheet", "NewInstanceQueryCheckBox",
     u"&If an instance is already running then ask to run a separate instance (default: checked)", Word::Flags2,
     interfaceclass::Flags2AskSecondInstance},
    {"StartupSheet", "SplashScreenCheckBox",
     u"Show &splash/status window (disabling may slightly decrease startup time) (default: checked)", Word::Flags5,
     interfaceclass::Flags5Splash},
    {"StartupSheet", "StartUpTipsCheckBox", u"Show startup &tips (default: checked)", Word::Tips,
     interfaceclass::TipFlagsStartupTips},
    {"UpdatesSheet", "AutoUpdateCheckBox",
     u"Enable auto &update (an update found opens its download page; Quillmark never downloads or runs one) "
     u"(default: checked)",
     Word::Flags5, interfaceclass::Flags5AutoUpdate},
    {"UpdatesSheet", "NewVersionCheckBox", u"&Periodically check for an update at startup (default: checked)",
     Word::Config40, prgconfigclass::Flags40UpdateCheckAtStart},
    {"IWBSheet", "WBAutoRefreshCheckBox", u"&Automatically refresh the web browser (default: unchecked)", Word::Flags2,
     interfaceclass::Flags2AutoRefresh},
    {"IWBSheet", "WBRefreshWhenSavedCheckBox", u"&Refresh browser when document is saved (default: checked)",
     Word::Flags2, interfaceclass::Flags2RefreshWhenSaved},
    {"IWBSheet", "WBAutoValidateCheckBox",
     u"When not in preview mode, automatically &validate the web browser source (default: checked)", Word::Flags2,
     interfaceclass::Flags2AutoValidate},
    {"IWBSheet", "WBHideWBSourceTabCheckBox", u"&Hide WB Source tab when not in use (default: unchecked)", Word::Flags4,
     interfaceclass::Flags4HideSourceTab},
};

// Puts a caption and an edit side by side in a row widget at the end of the page. The caption is
// the edit's buddy, so the letter marked with & in the label moves the focus to the edit.
QLineEdit* addEdit(QWidget* page, const char* name, const char16_t* label, bool digitsOnly)
{
    auto* row = new QWidget(page);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(toQ(label), row);
    auto* edit = new QLineEdit(row);
    edit->setObjectName(QString::fromLatin1(name));
    // The pattern must match the whole text, which keeps out letters, signs and blanks. It still
    // lets through an empty text and numbers too large for an int, so the accept rules in
    // saveOptions remain necessary. The validator belongs to the edit and goes with it.
    if (digitsOnly) edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    caption->setBuddy(edit);
    layout->addWidget(caption);
    layout->addWidget(edit, 1);
    // The cast relies on addPage, which gives each page a QVBoxLayout. The other helpers here
    // depend on the same thing.
    static_cast<QVBoxLayout*>(page->layout())->addWidget(row);
    return edit;
}

// Returns the label so that the caller can make it the buddy of a control that follows, for which
// a & in the text then works as a shortcut.
QLabel* addNote(QWidget* page, const char16_t* text)
{
    auto* note = new QLabel(toQ(text), page);
    note->setWordWrap(true);
    static_cast<QVBoxLayout*>(page->layout())->addWidget(note);
    return note;
}

QPushButton* addButton(QWidget* page, const char* name, const char16_t* caption)
{
    auto* button = new QPushButton(toQ(caption), page);
    button->setObjectName(QString::fromLatin1(name));
    // Without the alignment the button would be stretched to the width of the page.
    static_cast<QVBoxLayout*>(page->layout())->addWidget(button, 0, Qt::AlignLeft);
    return button;
}

// Returns the buttons in the order of the items, because the callers use a button's index as the
// stored value. Each group box is the parent of its own buttons, so two groups on one page do not
// uncheck each other.
std::vector<QRadioButton*> addRadioGroup(QWidget* page, const char* name, const char16_t* title,
                                         std::initializer_list<const char16_t*> items)
{
    auto* group = new QGroupBox(toQ(title), page);
    group->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(group);
    std::vector<QRadioButton*> buttons;
    for (const char16_t* item : items) {
        buttons.push_back(new QRadioButton(toQ(item), group));
        layout->addWidget(buttons.back());
    }
    static_cast<QVBoxLayout*>(page->layout())->addWidget(group);
    return buttons;
}

}  // namespace

// Finds a page by name or appends a new one, so the same call serves to make a page and to fetch
// it later. Pages are only ever added at the end, which keeps the indexes stored in pageNodes
// valid.
QWidget* TEditorOptionsForm::addPage(const char* name)
{
    for (int i = 0; i < EditorOptionsPageControl->count(); ++i)
        if (EditorOptionsPageControl->widget(i)->objectName() == QLatin1String(name))
            return EditorOptionsPageControl->widget(i);
    auto* page = new QWidget(EditorOptionsPageControl);
    page->setObjectName(QString::fromLatin1(name));
    new QVBoxLayout(page);
    EditorOptionsPageControl->addWidget(page);
    return page;
}

// Builds the frame, the tree with its pages, the check boxes from their table, and then the other
// controls page by page. Helpers append to a page's layout, so the order of the calls is largely
// the order on the screen: check boxes stand above the edits and buttons. It must run once, before
// any showing, as FormShow uses the controls without testing them.
void TEditorOptionsForm::buildPages()
{
    auto* splitter = new QSplitter(this);
    EditorOptionsTreeView = new QTreeWidget(splitter);
    EditorOptionsTreeView->setObjectName(QStringLiteral("EditorOptionsTreeView"));
    EditorOptionsTreeView->setHeaderHidden(true);
    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    TopPanel = new QWidget(right);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setAutoFillBackground(true);
    auto* topLayout = new QHBoxLayout(TopPanel);
    // This text stands only until the first node is selected, when KySetTopLabel puts the heading
    // for that node here.
    EOTopLabel = new QLabel(QStringLiteral("Editor Options"), TopPanel);
    EOTopLabel->setObjectName(QStringLiteral("EOTopLabel"));
    topLayout->addWidget(EOTopLabel);
    EditorOptionsPageControl = new QStackedWidget(right);
    EditorOptionsPageControl->setObjectName(QStringLiteral("EditorOptionsPageControl"));
    rightLayout->addWidget(TopPanel);
    rightLayout->addWidget(EditorOptionsPageControl, 1);
    // Extra width goes to the pages; the tree, with factor 0, keeps its own when the dialog grows.
    splitter->setStretchFactor(1, 1);
    static_cast<QVBoxLayout*>(layout())->addWidget(splitter, 1);

    // As the first page added it gets index 0 and is the one the stack shows at the start. The
    // tree rows that name it find it here, already with its note.
    QWidget* blank = addPage("BlankSheet");
    addNote(blank, u"Please select a page that contains options to configure.");

    // Runs parallel to pageRows: the node of row n is nodes[n], which is what makes the parent
    // numbers usable as indexes.
    std::vector<QTreeWidgetItem*> nodes;
    for (const PageRow& row : pageRows) {
        QTreeWidgetItem* node = row.parent < 0 ? new QTreeWidgetItem(EditorOptionsTreeView)
                                               : new QTreeWidgetItem(nodes[static_cast<size_t>(row.parent)]);
        node->setText(0, toQ(row.caption));
        nodes.push_back(node);
        QWidget* page = addPage(row.page);
        // The tree shows pages through this index, not through a pointer. indexOf gives the same
        // number for rows that share a page.
        pageNodes.push_back({node, EditorOptionsPageControl->indexOf(page), row.help, row.labelFlags});
    }
    // Comes before the width is measured, because the children of a closed node would not be
    // counted.
    EditorOptionsTreeView->expandAll();
    // Wide enough for the longest caption at its depth, so that no page name is cut short.
    EditorOptionsTreeView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // sizeHintForColumn is protected in QTreeView but public in QAbstractItemView, so it is called
    // through a pointer to the base class.
    const QAbstractItemView* treeView = EditorOptionsTreeView;
    // Room is kept for the frame on both sides and for a vertical scroll bar, even when none is
    // showing. With a column hint of 150, a frame of 1, a scroll bar of 16 and the slack of 12 the
    // width is 150 + 2 + 16 + 12 = 180.
    const int treeWidth = treeView->sizeHintForColumn(0) + 2 * EditorOptionsTreeView->frameWidth()
                          + EditorOptionsTreeView->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + TreeSlack;
    EditorOptionsTreeView->setMinimumWidth(treeWidth);
    splitter->setSizes({treeWidth, SplitterPageWidth});
    // A minimum width alone does not stop a splitter from closing a pane when its handle is
    // dragged far enough; this does.
    splitter->setCollapsible(0, false);

    for (const BoxRow& row : boxRows) {
        QWidget* page = addPage(row.page);
        auto* box = new QCheckBox(toQ(row.caption), page);
        box->setObjectName(QString::fromLatin1(row.name));
        static_cast<QVBoxLayout*>(page->layout())->addWidget(box);
        // Points into this dialog's own members. The address is kept in bitBoxes and in the
        // handler below, so FormShow must assign to these members and never replace the object
        // that holds them.
        uint32_t* word = nullptr;
        switch (row.word) {
            // The configuration's word lives inside workConfig and goes back with it as a whole.
            // The words below are separate copies that saveOptions returns one by one. A new Word
            // value needs a case here, or the pointer stays null and the first use of the box
            // fails.
            case Word::Config40: word = &workConfig.flags40; break;
            case Word::Flags40: word = &workFlags40; break;
            case Word::Flags2: word = &workFlags2; break;
            case Word::Flags3: word = &workFlags3; break;
            case Word::Flags4: word = &workFlags4; break;
            case Word::Flags5: word = &workFlags5; break;
            case Word::Tips: word = &workTipFlags; break;
        }
        // setControlsFromCopies reads the word through this entry, and checkBox() searches the
        // entries by object name.
        bitBoxes.push_back({box, word, row.bit});
        const uint32_t bit = row.bit;
        // clicked comes from the user's action and not from setChecked, so setting the boxes from
        // the copies does not write to the words again. The other side of this is that code which
        // calls setChecked has to change the word itself. With bit 0x4 and a word of 0x9, checking
        // gives 0xD and unchecking gives 0x9 again; neighbouring bits are untouched.
        QObject::connect(box, &QCheckBox::clicked, this, [this, word, bit](bool on) {
            if (on) *word |= bit;
            else *word &= ~bit;
            // Must follow the change of the word, because the enabled states are worked out from
            // the words and not from the boxes.
            updateEnabledStates();
        });
    }

    QWidget* page = addPage("ClipboardSheet");
    ClipboardWatchTags = addEdit(page, "ClipboardWatchTags", u"Watch for these &start tags", false);
    addNote(page, u"Use this feature to quickly check documents simply by copying them to the clipboard from other "
                  u"applications. Quillmark will open a new document tab and optionally validate the document "
                  u"automatically.\n\nSee the documentation for more information.");

    // Only digits can be typed, and takeMaxDocs reads the text as an unsigned number, raising
    // small values to 5.
    MaxDocsBeforeSingleLineTabsEdit = addEdit(addPage("DocTabsSheet"), "MaxDocsBeforeSingleLineTabsEdit",
                                              u"Max &documents open before switching to single-line tabs (default: 100)",
                                              true);

    page = addPage("EditorFontsAndColorsSheet");
    // Left without text here: updateFontLabel fills it once the page has been visited and its
    // set-up bit is set.
    FontLabel = new QLabel(page);
    FontLabel->setObjectName(QStringLiteral("FontLabel"));
    static_cast<QVBoxLayout*>(page->layout())->addWidget(FontLabel);
    QObject::connect(addButton(page, "ChangeFontBtn", u"Choose &Font..."), &QPushButton::clicked, this,
                     [this] { chooseFont(); });
    // The colour buttons write into workConfig only, so Cancel drops the choice. The sample is
    // redrawn only when chooseColor returns true, that is, when a colour was really picked.
    QObject::connect(addButton(page, "ChangeColorBtn", u"Font &Color..."), &QPushButton::clicked, this, [this] {
        if (chooseColor(workConfig.fontColor, false, false)) fontColorChosen();
    });
    QObject::connect(addButton(page, "BackgroundColorBtn", u"&Background Color..."), &QPushButton::clicked, this, [this] {
        if (chooseColor(workConfig.backgroundColor, false, false)) updateSampleColors();
    });
    QObject::connect(addButton(page, "LineNumberColorBtn", u"&Line Number Color..."), &QPushButton::clicked, this, [this] {
        if (chooseColor(workConfig.lineNumberColor, false, false)) updateSampleColors();
    });
    // The last argument asks for the question about current line highlighting, which comes up only
    // if that option is off in workFlags4.
    QObject::connect(addButton(page, "HighlightColorBtn", u"&Highlight Color..."), &QPushButton::clicked, this, [this] {
        if (chooseColor(workConfig.selectedLineBgColor, false, true)) updateSampleColors();
    });
    // The sample has no focus line to show.
    QObject::connect(addButton(page, "FocusColorBtn", u"Focu&s Color..."), &QPushButton::clicked, this,
                     [this] { chooseColor(workConfig.focusLineBgColor, true, false); });
    buildSample(page);
    addNote(page, u"Styles/themes may override color selections.");

    // saveOptions takes a time of at least 1; "0" or an empty text leaves the old one.
    FocusTimeEdit = addEdit(addPage("LineHighlightingSheet"), "FocusTimeEdit",
                            u"Focus &time for focus line (milliseconds, default: 500)", true);

    page = addPage("EditorOtherSheet");
    // The smallest values accepted differ: 2 for the right margin and 1 for the tab and indent
    // widths, below which the old setting stays. The maximum line length is instead raised to 256,
    // so "100" is not refused but changed.
    RightMarginEdit = addEdit(page, "RightMarginEdit", u"&Right margin (default: 80)", true);
    TabWidthEdit = addEdit(page, "TabWidthEdit", u"&Tab width (default: 4)", true);
    IndentWidthEdit = addEdit(page, "IndentWidthEdit", u"I&ndent width (default: 1)", true);
    MaxLineLengthEdit = addEdit(page, "MaxLineLengthEdit", u"Ma&ximum line length to parse (default: 2000)", true);

    // The page exists already, made from its tree row, so addPage only fetches it here. The
    // constant passed on chooses the page of the engine's options, which open over this dialog.
    QObject::connect(addButton(addPage("LinkCheckingSheet"), "MoreLinkCheckingOptionsBtn",
                               u"&More Link Checking Options in Validator Engine Options..."),
                     &QPushButton::clicked, this,
                     [this] { KyDialogLaunchers::ShowValidatorOptions(this, QXEOptionsLinkCheckingPage); });
    QObject::connect(
        addButton(addPage("EditorSpellingSheet"), "MoreSpellingOptionsButton", u"&More Spelling Options..."),
        &QPushButton::clicked, this, [this] { MoreSpellingOptionsButtonClick(); });
    QObject::connect(addButton(addPage("EditorSpellingSheet"), "VEOSpellingOptionsButton",
                               u"&Validator Spelling Options..."),
                     &QPushButton::clicked, this,
                     [this] { KyDialogLaunchers::ShowValidatorOptions(this, QXEOptionsSpellingPage); });
    addNote(addPage("EditorSpellingSheet"),
            u"Press the 'Validator Spelling Options' button for spelling options that affect spell checking during "
            u"validations, including the spell checking message that is generated during a validation.\n\nPress the "
            u"'More Spelling Options' button for more spelling options, including language and custom dictionary "
            u"options.");

    page = addPage("FileOptionsSheet");
    // The line ends of new documents (a document read from a file keeps its own); the items are in
    // the order of prgconfigclass::SaveLineEnds*.
    SaveFileFormatRadioGroup = addRadioGroup(page, "SaveFileFormatRadioGroup", u"Save File Format (default: UNIX)",
                                             {u"&DOS / Windows (CR+LF)", u"Old &Mac (CR)", u"UNI&X / Mac OS X (LF)"});
    // The order of the items is the stored value less 1: prompting is 1, reloading without a
    // prompt is 2 and leaving the document alone is 3. Reordering them would change the meaning of
    // settings already saved.
    DocumentChangesRadioGroup = addRadioGroup(
        page, "DocumentChangesRadioGroup", u"If the Document Being Edited Changes on Disk (default: Prompt)",
        {u"&Prompt to reload from disk", u"&Automatically reload from disk without prompting",
         u"Do not prompt and do &not reload from disk"});

    page = addPage("FileTypesSheet");
    // Stays empty until the page is first shown, when fillFileTypes adds the rows.
    FileTypesListView = new QTreeWidget(page);
    FileTypesListView->setObjectName(QStringLiteral("FileTypesListView"));
    // The columns must keep the order in which setFileTypeRow writes them: description, on/off,
    // extensions.
    FileTypesListView->setHeaderLabels({QStringLiteral("File Type"), QStringLiteral("On/Off"), QStringLiteral("Extensions")});
    FileTypesListView->setRootIsDecorated(false);
    FileTypesListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FileTypesListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    static_cast<QVBoxLayout*>(page->layout())->addWidget(FileTypesListView, 1);
    QObject::connect(addButton(page, "EditRowBtn", u"&Edit Selected Row"), &QPushButton::clicked, this,
                     [this] { EditRowBtnClick(); });
    // The signal's row is not passed on. The double click has already made it the current row, and
    // that is the one EditRowBtnClick edits.
    QObject::connect(FileTypesListView, &QTreeWidget::itemDoubleClicked, this, [this] { EditRowBtnClick(); });
    DefaultExtEdit = addEdit(page, "DefaultExtEdit", u"&Default file extension", false);
    // Filled together with the list by fillFileTypes. Until then it has no items, and saveOptions
    // skips it.
    NoExtensionFileTypeComboBox = new QComboBox(page);
    NoExtensionFileTypeComboBox->setObjectName(QStringLiteral("NoExtensionFileTypeComboBox"));
    addNote(page, u"If a file has no extension, &assume that it is of this type")->setBuddy(NoExtensionFileTypeComboBox);
    static_cast<QVBoxLayout*>(page->layout())->addWidget(NoExtensionFileTypeComboBox);

    page = addPage("ResultsSheet");
    QLabel* fontLabel = addNote(page, u"&Font to use in Results Window (default: Segoe UI)");
    ResultsFontComboBox = new QFontComboBox(page);
    ResultsFontComboBox->setObjectName(QStringLiteral("ResultsFontComboBox"));
    fontLabel->setBuddy(ResultsFontComboBox);
    static_cast<QVBoxLayout*>(page->layout())->insertWidget(1, ResultsFontComboBox);

    page = addPage("StyleThemeSheet");
    addNote(page, u"Style / theme (BETA)");
    // Gets its items when the page is first shown. saveOptions reads the choice only after that,
    // so an unvisited page cannot change the style.
    StyleThemeComboBox = new QComboBox(page);
    StyleThemeComboBox->setObjectName(QStringLiteral("StyleThemeComboBox"));
    static_cast<QVBoxLayout*>(page->layout())->addWidget(StyleThemeComboBox);
    addNote(page, u"NOTE: Style / theme support is considered a BETA feature.\n\nA program restart is required for "
                  u"changes to the style/theme to take effect.\n\nSee the documentation for limitations and for more "
                  u"information.");

    page = addPage("UpdatesSheet");
    // Kept as a member, unlike the other notes, because updateEnabledStates greys it out along
    // with the folder edit and button.
    DownloadUpdatedFolderLabel = addNote(page, u"&Download updates to folder (optional):");
    // The caption beside the edit is empty since the note above serves as its label; the setBuddy
    // call below ties the note's shortcut letter to this edit.
    AutoUpdateFolderEdit = addEdit(page, "AutoUpdateFolderEdit", u"", false);
    DownloadUpdatedFolderLabel->setBuddy(AutoUpdateFolderEdit);
    AutoUpdateFolderBtn = addButton(page, "AutoUpdateFolderBtn", u"...");
    QObject::connect(AutoUpdateFolderBtn, &QPushButton::clicked, this, [this] { chooseUpdateFolder(); });
    addNote(page, u"Updates are installed by the system's package manager: Quillmark only looks for them and "
                  u"opens the download page of one it finds.");

    page = addPage("IWBSheet");
    addNote(page, u"When in preview mode:");
    PreviewExtensionsEdit = addEdit(page, "PreviewExtensionsEdit", u"E&xtensions to preview:", false);

    // The stretch takes up the free height below the controls, so that they stay together at the
    // top. It has to come last: a control added to a page after this loop would land under the gap
    // at the bottom.
    for (int i = 0; i < EditorOptionsPageControl->count(); ++i)
        static_cast<QVBoxLayout*>(EditorOptionsPageControl->widget(i)->layout())->addStretch(1);
}

// Only makes and places the buttons; the constructor connects them afterwards. It relies on the
// dialog's QVBoxLayout being there and on buildPages having added the splitter first, which puts
// this row at the bottom.
void TEditorOptionsForm::buildButtons()
{
    auto* row = new QHBoxLayout;
    VEOButton = new QPushButton(QStringLiteral("Validator Engine Options"), this);
    VEOButton->setObjectName(QStringLiteral("VEOButton"));
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    // Enter presses OK from an edit, unless another push button has the focus and takes the key
    // itself.
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    HelpBtn = new QPushButton(QStringLiteral("Help"), this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    row->addWidget(VEOButton);
    // The gap keeps the engine options button at the left edge and pushes the other three to the
    // right.
    row->addStretch(1);
    row->addWidget(OKBtn);
    row->addWidget(CancelBtn);
    row->addWidget(HelpBtn);
    // The row was made without a parent; addLayout hands it to the dialog's layout, which then
    // owns it.
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
}

// A plain search through bitBoxes, so it finds only boxes made from boxRows, and nothing before
// buildPages has run.
QCheckBox* TEditorOptionsForm::checkBox(const char* name) const
{
    for (const BitBox& entry : bitBoxes)
        if (entry.box->objectName() == QLatin1String(name)) return entry.box;
    return nullptr;
}

// The reverse of saveOptions, run by FormShow after the copies are fresh. It overwrites whatever a
// cancelled showing left in the controls, including number texts that were never accepted.
void TEditorOptionsForm::setControlsFromCopies()
{
    for (const BitBox& entry : bitBoxes) entry.box->setChecked((*entry.word & entry.bit) != 0);
    MaxDocsBeforeSingleLineTabsEdit->setText(QString::number(workMaxDocs));
    FocusTimeEdit->setText(QString::number(workConfig.focusTime));
    TabWidthEdit->setText(QString::number(workConfig.tabWidth));
    IndentWidthEdit->setText(QString::number(workConfig.indentWidth));
    RightMarginEdit->setText(QString::number(workConfig.rightMargin));
    // This copy is only for showing the value; saveOptions writes the accepted number directly to
    // the interface record.
    MaxLineLengthEdit->setText(QString::number(workMaxLineLength));
    ClipboardWatchTags->setText(toQ(workConfig.clipboardWatchTags));
    PreviewExtensionsEdit->setText(toQ(workConfig.browserPreviewExtensions));
    AutoUpdateFolderEdit->setText(toQ(workConfig.autoUpdateFolder));
    DefaultExtEdit->setText(toQ(workConfig.defaultFileExtension));
    ResultsFontComboBox->setCurrentFont(QFont(workResultsFontName));
    // The text is set as well, so that the box shows the stored name itself, whatever font the
    // call above settles on. saveOptions reads this text and not the font.
    ResultsFontComboBox->setEditText(workResultsFontName);
    // The first button stands for SaveLineEndsWindows and the next ones for the values after it,
    // the same sum that saveOptions uses. Checking one button unchecks the others in its group.
    for (size_t i = 0; i < SaveFileFormatRadioGroup.size(); ++i)
        if (static_cast<int32_t>(i) + prgconfigclass::SaveLineEndsWindows == workConfig.saveLineEnds)
            SaveFileFormatRadioGroup[i]->setChecked(true);
    // A stored 2 gives 1, the second button. A stored 0 gives -1, which matches no button, so all
    // end up unchecked and saveOptions then leaves the setting as it was.
    const int change = workConfig.docChangeAction - 1;
    for (size_t i = 0; i < DocumentChangesRadioGroup.size(); ++i) {
        QRadioButton* item = DocumentChangesRadioGroup[i];
        // Unchecking a radio button alone is refused while it is exclusive.
        item->setAutoExclusive(false);
        item->setChecked(static_cast<int>(i) == change);
        // Turned on again at once, so that the buttons exclude each other when the user clicks.
        item->setAutoExclusive(true);
    }
    // setChecked above ran no click handler, so the enabled states still follow the old words
    // until this call.
    updateEnabledStates();
    updateFontLabel();
}

// Greys out the controls that have no effect under the current options. It reads the working
// words, so a caller must change the word first. Disabling clears nothing: the bits and texts of a
// greyed control stay and are still stored by OK.
void TEditorOptionsForm::updateEnabledStates()
{
    const bool watching = (workConfig.flags40 & prgconfigclass::Flags40WatchClipboard) != 0;
    checkBox("ClipboardAutoValidateCheckBox")->setEnabled(watching);
    checkBox("ClipboardSetFocusCheckBox")->setEnabled(watching);
    // The tag list matters only when watching is on and not limited to the special tag. With both
    // options on, the two boxes above are enabled while this edit is not.
    ClipboardWatchTags->setEnabled(watching && !(workConfig.flags40 & prgconfigclass::Flags40ClipboardOnlyQmvclip));
    const bool autoUpdate = (workFlags5 & interfaceclass::Flags5AutoUpdate) != 0;
    DownloadUpdatedFolderLabel->setEnabled(autoUpdate);
    AutoUpdateFolderEdit->setEnabled(autoUpdate);
    AutoUpdateFolderBtn->setEnabled(autoUpdate);
}
