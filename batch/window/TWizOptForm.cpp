// TWizOptForm: the Batch Wizard options dialog.
#include "TWizOptForm.h"

#include "KyBatchFileChoice.h"
#include "KyBatchHelp.h"
#include "KyBatchPlacement.h"
#include "KyBatchTargetListView.h"
#include "KyBatchWizardProgram.h"
#include "KyFileOps.h"
#include "KyQtText.h"
#include "KyTaskDialogMBW.h"
#include "KyWide.h"
#include "KyWindowFeatureCommands.h"
#include "KyWindowTips.h"
#include "QXEBinding.h"
#include "interfaceclass.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

// Builds the options dialog from tables and edits a working copy of the program's batch options.
// FormShow fills workingOptions from the program's object and update() moves the copy into the
// controls. Check boxes and verbosity buttons write to the copy when clicked, while text fields
// and combo boxes are read back by saveOptions, which then assigns the whole copy to the program.
// FormShow must therefore run before any save, and FormClose must follow to clear the in-use mark.
// Export stores into the program at once, whereas import changes just the copy until it is saved.
std::function<int(TWizOptForm&)> TWizOptForm::modalRunner;

namespace {

// The number fields' upper bounds (the lower ones are in saveOptions).
constexpr int32_t MaxConcurrentRequests = 100;
// In seconds, as the field's caption says: a typed 5000 is stored as 1000.
constexpr int32_t MaxUrlTimeout = 1000;
// In milliseconds, so the longest wait before a request is 1000 seconds.
constexpr int32_t MaxUrlWaitMs = 1000000;
// A replacement and not a lower bound: a negative spread becomes 10, while 0 through 9 are kept as
// they are.
constexpr int32_t SourceSpreadForNegative = 10;
// The dialog's designed minimum size.
constexpr int DesignWidth = 750;
constexpr int DesignHeight = 442;
// Extra pixels beside the longest node caption, since the tree has a fixed width and no horizontal
// scroll bar.
constexpr int TreeMargin = 16;

// The tool list in its order, with the tool number of each entry.
struct ToolEntry {
    // Both the text shown and the key for finding the entry again: saveOptions looks the tool up
    // by this text, and ToolComboBoxChange compares it with "Validator" and "Spell check". A
    // renamed entry needs the same change there.
    const char* name;
    // The value kept in the options. It is unrelated to the position in the list: "Link check" is
    // at index 1 but has number 7.
    int32_t tool;
};
// The first entry is also what update() selects when the stored number matches no entry. Entries
// can be reordered without harm to stored options, because the number is saved and not the index.
const ToolEntry Tools[] = {{"Validator", 1},
                           {"Link check", 7},
                           {"Spell check", 8},
                           {"Template", 6},
                           {"Convert file format", 5},
                           {"Lowercase", 3},
                           {"Uppercase", 2},
                           {"Remove tags", 4},
                           {"Quote attribute values", 9},
                           {"HTML Tidy (with dialog)", 10},
                           {"HTML Tidy (no dialog)", 11}};

// The tree's pages: node text, parent node text (empty: top), page name, help topic.
struct PageEntry {
    // The text is a lookup key as well: pageOf maps it to a page, and FormShow searches for
    // "Limits" and "Tool to Use" literally. Two nodes with equal text would both lead to the page
    // of the first.
    const char* node;
    // Must name a top-level node that comes earlier in the table. The search does not descend into
    // children, and a parent that is not found leaves the node at the top level.
    const char* parent;
    // Becomes the page widget's object name, by which pageOf, the help button and the check box
    // table find the page.
    const char* page;
    const char16_t* help;
};
// The order here is the order in the tree, and the layouts collected in the constructor use the
// same indexes. "Report Options" has to stay ahead of the four nodes that hang below it.
const PageEntry Pages[] = {
    {"Limits", "", "LimitsSheet", u"wizard_options_limits_node.htm"},
    {"Miscellaneous", "", "MiscellaneousSheet", u"wizard_options_miscellaneous_node.htm"},
    {"Report Options", "", "BlankSheet", u"wizard_options.htm"},
    {"File Options", "Report Options", "ReportingFileOptionsSheet", u"wizard_options_file_options_node.htm"},
    {"Link Report", "Report Options", "ReportingLinksSheet", u"wizard_options_link_report_node.htm"},
    {"Report Format", "Report Options", "ReportFormatSheet", u"wizard_options_report_format_node.htm"},
    {"Include Reports", "Report Options", "IncludeReportsSheet", u"wizard_options_include_reports_node.htm"},
    {"Tool to Use", "", "ToolSheet", u"wizard_options_tool_to_use_node.htm"},
    {"When Done", "", "JobDoneSheet", u"wizard_options_when_done_node.htm"},
    {"When Running", "", "JobRunningSheet", u"wizard_options_when_running_node.htm"},
};

// The check boxes: page, name, caption, word (true: flags2), bit.
struct BoxEntry {
    // Has to match a page name in Pages, because the layout found for it is used without a null
    // check.
    const char* page;
    const char* name;
    const char* caption;
    // Chooses between two separate words, so equal bits do not clash: 0x10 is
    // MultipleHTMLPageReport in flags40 and IncludeImpMessagesCheckBox in flags2.
    bool second;
    uint32_t bit;
};
// Boxes are added to their pages in this order, so it fixes the rows. The constructor also hangs
// group headings and the spread and page count fields on certain names, so moving or renaming
// those entries moves or loses what belongs to them.
const BoxEntry Boxes[] = {
    {"LimitsSheet", "IgnoreRobotsTxtCheckBox",
     "Ignore &robots.txt: follow links in URL runs into pages a site's robots.txt excludes (default: unchecked)", true,
     0x800000},
    {"MiscellaneousSheet", "AutoSetIFlagCheckBox",
     "Automatically set the &I flag to include subfolders when adding a folder target (default: checked)", false,
     0x400000},
    {"MiscellaneousSheet", "AutoFollowLinksCheckbox",
     "Automatically set the &follow links option when targets are added (default: unchecked)", false, 0x400},
    {"MiscellaneousSheet", "AutoAutoSizeCheckBox",
     "Automatically AutoSize &columns when a new target list is loaded (default: checked)", false, 0x40000},
    {"MiscellaneousSheet", "DCOpenInEditorCheckBox",
     "&Double-click a target to open it in editor; uncheck to open target properties (default: checked)", false,
     0x200000},
    {"ToolSheet", "EnableLinkCheckingCheckBox",
     "&Enable link checking (and generate link reports) when validating (default: unchecked)", false, 0x20},
    {"ReportingFileOptionsSheet", "AutoDeleteReportFiles",
     "&Automatically delete old report files before generating a new report (default: checked)", true, 0x4},
    {"ReportingLinksSheet", "MasterLinkReportCheckBox",
     "Generate a &Master Link Report (list of error links and list of warning links) (default: checked)", true, 0x40},
    {"ReportingLinksSheet", "AlwaysGenerateLinkReportCheckBox",
     "&Always generate a link report (even for documents with no errors or warnings) (default: unchecked)", false,
     0x100},
    {"ReportingLinksSheet", "ActuallyLinkCheckBox",
     "&Link each link in the link report to the link it represents (default: checked)", false, 0x100000},
    {"ReportingLinksSheet", "LinksUseTargetEqualBlank", "Use target=\"_blan&k\" to open in a new tab or window", true,
     0x400000},
    {"ReportingLinksSheet", "IncludeFailedLinksCheckBox",
     "Error links (&404 errors and missing files) (default: checked)", false, 0x80000},
    {"ReportingLinksSheet", "IncludeWarningLinksCheckBox", "&Warning links (default: checked)", false, 0x1000000},
    {"ReportingLinksSheet", "IncludeNotCheckedLinksCheckBox", "&Not checked links (default: unchecked)", false, 0x40},
    {"ReportingLinksSheet", "IncludePassedLinksCheckBox", "&OK links (default: unchecked)", false, 0x80},
    {"ReportingLinksSheet", "IncludeOrderColumnCheckBox", "Or&der (default: checked)", true, 0x400},
    {"ReportingLinksSheet", "IncludeLineCharColumnCheckBox", "Line:Cha&r (default: checked)", true, 0x200},
    {"ReportingLinksSheet", "IncludeBytesColumnCheckBox", "&Bytes (default: checked)", true, 0x2},
    {"ReportingLinksSheet", "IncludeResponseTimeColumnCheckBox", "Response &time (default: checked)", true, 0x2000},
    {"ReportingLinksSheet", "IncludeContentTypeColumnCheckBox", "&Content-Type (default: unchecked)", true, 0x10000},
    {"ReportFormatSheet", "IncludeErrorsCheckBox", "&Errors", false, 0x1},
    {"ReportFormatSheet", "IncludeWarningsCheckBox", "&Warnings", false, 0x2},
    {"ReportFormatSheet", "IncludeMessagesCheckBox", "&Messages", false, 0x4},
    {"ReportFormatSheet", "MultipleHTMLPageReport", "&Generate a multiple page report (recommended) (default: checked)",
     false, 0x10},
    {"ReportFormatSheet", "AppendMSGID",
     "Append message IDs to the message text (\"[MSGID:xxx]\" or \"[MSGID:NONE]\") (default: unchecked)", true,
     0x20000},
    {"ReportFormatSheet", "CombineMessagesCheckBox",
     "&Combine similar messages into one message with a list of repeated locations (default: checked)", true, 0x800},
    {"IncludeReportsSheet", "IncludeGrandTotalReportCheckBox",
     "Gran&d Totals Report (total docs processed, total errs, warns, etc.) (default: checked)", false, 0x8000000},
    {"IncludeReportsSheet", "IncludeSummaryCheckBox",
     "&Summary Report (list of docs containing 1) errors, 2) warnings, 3) no errors or warnings) (default: checked)",
     false, 0x8000},
    {"IncludeReportsSheet", "IncludeNoErrorsWarningsDocsInSummaryCheckBox",
     "In Summary Report, list documents containing &no errors or warnings or no bad links (default: checked)", false,
     0x4000000},
    {"IncludeReportsSheet", "OnlyErrorOrWarningResultsCheckBox",
     "Include Message Repor&ts only for documents containing errors or warnings (default: checked)", false, 0x8},
    {"IncludeReportsSheet", "IncludeByMsgCheckBox", "'By &Message' Report ('Validate' tool only) (default: checked)",
     true, 0x4000},
    {"IncludeReportsSheet", "IncludeDupMetaDescsCheckBox",
     "'Duplicate Meta D&escriptions' Report ('Validate' tool only) (default: checked)", true, 0x100},
    {"IncludeReportsSheet", "IncludeDupPageTitlesCheckBox",
     "'D&uplicate Page Titles' Report ('Validate' tool only) (default: checked)", true, 0x80},
    {"IncludeReportsSheet", "IncludeImpMessagesCheckBox",
     "'&Important Messages/Errors From Job Run' Report (default: checked)", true, 0x10},
    {"JobDoneSheet", "AutoDeselectCheckBox",
     "After validating, set process to '&No' if target has no errors, warnings, or bad links (default: unchecked)",
     false, 0x20000},
    {"JobDoneSheet", "AutoOpenHTMLReportCheckBox", "&Automatically open the report when finished (default: checked)",
     false, 0x10000},
    {"JobRunningSheet", "PrependTimestampCheckBox",
     "Prepend &timestamp to each progress message (default: unchecked)", true, 0x200000},
    {"JobRunningSheet", "RedirectedLinkErrorMessageCheckbox",
     "Treat re&directed URL messages as errors in the Batch Progress Tab (default: unchecked)", true, 0x1},
    {"JobRunningSheet", "CheckMemoryCheckBox",
     "Check &memory and stop if it's getting too low (otherwise program may crash) (default: checked)", true, 0x8},
    {"JobRunningSheet", "ShowProgressCheckBox", "Show &progress bar for Batch Wizard operations", false, 0x2000000},
};

const char16_t* const SpellNote = u"NOTE: When using the \"Spell check\" tool, the misspelled words and repeated words "
                                  u"messages are automatically upgraded to warnings.";
const char16_t* const ValidatorNote =
    u"When using the \"Validator\" tool, then also select the type of validation, like 'Full', 'Errors only', 'Errors "
    u"and warnings only', etc.\n\nRECOMMENDATION: When validating a lot of documents, start with an 'Errors only' or "
    u"'Errors and warnings only' validation to limit the number of messages generated and concentrate on the more "
    u"serious problems first.";
const char16_t* const OtherToolNote = u"Select a tool to use when processing the target list and whether to enable "
                                      u"link checking (if applicable to the selected tool).";

// Can be null, so each use in the dialog tests the pointer before reading or storing options.
BatchWizClass* programOptions()
{
    return BatchWizClass::current();
}

// A decimal integer of 32 bits, or false (an empty text is not one).
bool number(const QLineEdit* edit, int32_t& value)
{
    bool ok = false;
    // Base 10 is fixed, so "010" is 10 and not octal. Text that does not fit, such as
    // "99999999999", fails like an empty text does, and value is then left untouched so the caller
    // keeps its old option.
    const int parsed = edit->text().trimmed().toInt(&ok, 10);
    if (ok) value = parsed;
    return ok;
}

// Builds a two-entry filter for the file chooser: the given type first, then all files. Several
// masks go into one string separated by semicolons.
KyFileTypeItems types(const char16_t* name, const char16_t* masks)
{
    KyFileTypeItems out;
    out.names[0].setString(name);
    out.masks[0].setString(masks);
    out.names[1].setString(u"All Files (*.*)");
    out.masks[1].setString(u"*");
    // Has to agree with the number of entries filled above.
    out.count = 2;
    return out;
}

KyFileTypeItems bwoTypes()
{
    return types(u"Batch Wizard Options Files (*.bwo)", u"*.bwo");
}

}  // namespace

TWizOptForm::TWizOptForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("WizOptForm"));
    setWindowTitle(QStringLiteral("Quillmark Orvane Batch Wizard Options"));
    auto* outer = new QVBoxLayout(this);
    auto* middle = new QHBoxLayout();
    outer->addLayout(middle, 1);
    WizardOptionsTreeView = new QTreeWidget(this);
    WizardOptionsTreeView->setObjectName(QStringLiteral("WizardOptionsTreeView"));
    WizardOptionsTreeView->setHeaderHidden(true);
    middle->addWidget(WizardOptionsTreeView);
    auto* right = new QVBoxLayout();
    middle->addLayout(right, 3);
    BWOTopLabel = new QLabel(QStringLiteral("Batch Wizard Options"), this);
    BWOTopLabel->setObjectName(QStringLiteral("BWOTopLabel"));
    QFont bold = BWOTopLabel->font();
    bold.setBold(true);
    BWOTopLabel->setFont(bold);
    right->addWidget(BWOTopLabel);
    WizardOptionsPageControl = new QStackedWidget(this);
    WizardOptionsPageControl->setObjectName(QStringLiteral("WizardOptionsPageControl"));
    right->addWidget(WizardOptionsPageControl, 1);

    // Pages and the tree.
    WizardOptionsPageControl->addWidget(new QWidget());  // no page
    // Filled in step with Pages, so grids[i] is the layout of Pages[i]. In the stacked widget the
    // same page is at i + 1, because the empty page takes index 0.
    std::vector<QGridLayout*> grids;
    for (const PageEntry& entry : Pages) {
        auto* page = new QWidget();
        page->setObjectName(QString::fromLatin1(entry.page));
        grids.push_back(new QGridLayout(page));
        WizardOptionsPageControl->addWidget(page);
        QTreeWidgetItem* parent = nullptr;
        if (*entry.parent) {
            // Without the recursive flag this looks at top-level items alone, which is why a node
            // can be at most one level deep with this table.
            const auto found = WizardOptionsTreeView->findItems(QString::fromLatin1(entry.parent), Qt::MatchExactly);
            if (!found.isEmpty()) parent = found.front();
        }
        auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(WizardOptionsTreeView);
        node->setText(0, QString::fromLatin1(entry.node));
    }
    // Has to come before the column is measured, or the captions of collapsed children would not
    // count towards the width.
    WizardOptionsTreeView->expandAll();
    // Wide enough for every node's caption.
    WizardOptionsTreeView->resizeColumnToContents(0);
    WizardOptionsTreeView->setFixedWidth(WizardOptionsTreeView->columnWidth(0) + 2 * WizardOptionsTreeView->frameWidth()
                                         + TreeMargin);
    WizardOptionsTreeView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Returns null for an unknown name, which the callers do not check; the names they pass must
    // exist in Pages.
    const auto grid = [&](const char* page) -> QGridLayout* {
        for (size_t i = 0; i < std::size(Pages); ++i)
            if (qstrcmp(Pages[i].page, page) == 0) return grids[i];
        return nullptr;
    };
    // Appends below whatever the page holds so far, so the order of calls is the order on screen.
    // The widget spans both columns.
    const auto add = [](QGridLayout* to, QWidget* widget) { to->addWidget(widget, to->rowCount(), 0, 1, 2); };
    const auto label = [](const char* caption) {
        auto* text = new QLabel(QString::fromUtf8(caption));
        text->setWordWrap(true);
        return text;
    };
    // Digits only: a negative value can come from a file, never from typing.
    const auto digitsOnly = [](QLineEdit* field) {
        // The validator restrains typing and not setText, so update() can still show a value such
        // as -5. An empty field is accepted too, and number() then reports it as no number. The
        // field owns the validator.
        field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
    };
    // Adds the caption and then the field, each on a row of its own. The code that later fetches
    // NavSpreadLabel and ReportsPerPageLabel counts on these two rows being the last ones of the
    // layout.
    const auto edit = [&](QGridLayout* to, const char* caption, const char* name, bool digits) {
        QLabel* text = label(caption);
        add(to, text);
        auto* field = new QLineEdit();
        field->setObjectName(QString::fromLatin1(name));
        // The ampersand in a label's caption works as a shortcut just when the label has a buddy
        // to pass the focus to.
        text->setBuddy(field);
        if (digits) digitsOnly(field);
        add(to, field);
        return field;
    };
    grid("BlankSheet")->addWidget(label("Please select a page that contains options to configure."), 0, 0);

    QGridLayout* limits = grid("LimitsSheet");
    DefaultLinkFollowExtensionsEdit = edit(limits, "&Default target extensions to follow when following links:",
                                           "DefaultLinkFollowExtensionsEdit", false);
    MaximumTargetsEdit = edit(limits, "Max &targets (stop adding targets after this number is reached) (default: 2000)",
                              "MaximumTargetsEdit", true);
    MaximumHTTPRequests = edit(limits, "Max concurrent &HTTP requests (default: 10)", "MaximumHTTPRequests", true);
    URLTimeout = edit(limits, "&URL timeout in seconds for fetching targets (not for link checking; default: 60)",
                      "URLTimeout", true);
    PreRequestWait = edit(limits, "&Wait time before each URL request (milliseconds) (default: 0)", "PreRequestWait", true);
    // A run's link checks go at the pace of the engine's options: two connections to a host, more
    // to a host of the user's.
    LinkConnectionsButton = new QPushButton(QStringLiteral("&Link checks: connections to your own hosts..."));
    LinkConnectionsButton->setObjectName(QStringLiteral("LinkConnectionsButton"));
    add(limits, LinkConnectionsButton);
    add(limits, label("NOTE: To limit crawl depth, set the 'Depth limit' option in the Follow Links Tab of an "
                      "individual target's properties."));

    QGridLayout* tool = grid("ToolSheet");
    ToolComboBox = new QComboBox();
    ToolComboBox->setObjectName(QStringLiteral("ToolComboBox"));
    add(tool, ToolComboBox);
    ToolSubtypeComboBox = new QComboBox();
    ToolSubtypeComboBox->setObjectName(QStringLiteral("ToolSubtypeComboBox"));
    add(tool, ToolSubtypeComboBox);

    QGridLayout* files = grid("ReportingFileOptionsSheet");
    HTMLReportFilenameEdit = edit(files, "&HTML report filename (root page):", "HTMLReportFilenameEdit", false);
    auto* browseReport = new QPushButton(QStringLiteral("..."));
    browseReport->setObjectName(QStringLiteral("BrowseHTMLReportFilenameSpeedBtn"));
    add(files, browseReport);
    HTMLReportCSSFilenameEdit = edit(files, "Use external &CSS file to change look:", "HTMLReportCSSFilenameEdit", false);
    auto* browseCSS = new QPushButton(QStringLiteral("..."));
    browseCSS->setObjectName(QStringLiteral("BrowseHTMLCSSReportFilenameSpeedBtn"));
    add(files, browseCSS);
    HTMLReportFooterFilenameEdit =
        edit(files, "Use external HTML file for &report footers (default footer used if blank):",
             "HTMLReportFooterFilenameEdit", false);
    auto* browseFooter = new QPushButton(QStringLiteral("..."));
    browseFooter->setObjectName(QStringLiteral("SpeedButton1"));
    add(files, browseFooter);

    QGridLayout* format = grid("ReportFormatSheet");
    // Added ahead of the box loop so that it stands above the Errors, Warnings and Messages boxes
    // it introduces.
    add(format, new QLabel(QStringLiteral("Include document source lines for (default: all checked):")));
    // Headings over groups of boxes on their pages.
    const struct {
        // Object name of the check box above which the heading is inserted. A name that no box has
        // simply yields no heading.
        const char* before;
        const char* caption;
    } headings[] = {{"IncludeFailedLinksCheckBox", "Include in the target's link report:"},
                    {"IncludeOrderColumnCheckBox", "Include these additional columns in the link report:"},
                    {"IncludeByMsgCheckBox", "Other reports (under the 'Other Reports' section):"}};
    // The verbosity row is built before the box loop and therefore comes first on this page.
    QGridLayout* running = grid("JobRunningSheet");
    QLabel* verbosityLabel = label("Progress message &verbosity (default: moderate)");
    add(running, verbosityLabel);
    VerbosityRadioGroup = new QButtonGroup(this);
    auto* radios = new QWidget();
    radios->setObjectName(QStringLiteral("VerbosityRadioGroup"));
    auto* radioRow = new QHBoxLayout(radios);
    // The ids run 0, 1, 2 for Minimum, Moderate, Maximum. The click handler adds 1 before passing
    // them on, and update() picks the button by the same 0 to 2 numbering.
    int id = 0;
    for (const char* caption : {"Minimum", "Moderate", "Maximum"}) {
        auto* radio = new QRadioButton(QString::fromLatin1(caption), radios);
        VerbosityRadioGroup->addButton(radio, id++);
        radioRow->addWidget(radio);
    }
    // A button group is not a widget and cannot be a buddy, so the shortcut goes to the first
    // radio button.
    verbosityLabel->setBuddy(VerbosityRadioGroup->button(0));
    add(running, radios);
    for (const BoxEntry& entry : Boxes) {
        for (const auto& heading : headings)
            if (qstrcmp(entry.name, heading.before) == 0) add(grid(entry.page), label(heading.caption));
        auto* box = new QCheckBox(QString::fromUtf8(entry.caption));
        box->setObjectName(QString::fromLatin1(entry.name));
        // Keeps the widget together with its word and bit, which lets update() set the boxes in
        // one loop and checkBox() find them by name.
        boxes.push_back({box, entry.second, entry.bit});
        add(grid(entry.page), box);
        // Connected to clicked and not to toggled: setChecked in update() does not emit clicked,
        // so loading options neither writes the copy back nor brings up the single page tip. The
        // entry is captured by value and outlives the loop.
        QObject::connect(box, &QCheckBox::clicked, this, [this, box, entry](bool on) {
            // Just this box's bit changes and the rest of the word stays. With bit 0x4, a word of
            // 0x13 becomes 0x17 when the box is checked and goes back to 0x13 when it is cleared.
            uint32_t& word = entry.second ? workingOptions.flags2 : workingOptions.flags40;
            if (on)
                word |= entry.bit;
            else
                word &= ~entry.bit;
            // Comes after the bit is changed, because the handler called here reads the new state
            // from workingOptions. The same holds for setLayoutEnabled on the next line.
            if (qstrcmp(entry.name, "MultipleHTMLPageReport") == 0) MultipleHTMLPageReportClick();
            if (qstrcmp(entry.name, "ActuallyLinkCheckBox") == 0) setLayoutEnabled();
            (void)box;
        });
        // These fields are created inside the loop so that they land directly below the box they
        // belong to, before the next box takes a row.
        if (qstrcmp(entry.name, "IncludeMessagesCheckBox") == 0) {
            SourceSpreadEdit = edit(format,
                                    "\"Spread\" for s&ource document lines (number of characters before and after) "
                                    "(default: 150)",
                                    "SourceSpreadEdit", true);
        } else if (qstrcmp(entry.name, "MultipleHTMLPageReport") == 0) {
            NavSpreadEdit =
                edit(format, "\"Spre&ad\" for report navigation links for multiple page reports (default: 3)",
                     "NavSpreadEdit", true);
            // The caption was added just before its field, so it sits in the second to last row:
            // with the caption in row 7 and the field in row 8, rowCount() is 9 and 9 - 2 gives 7.
            // Nothing else may be added to the page between edit() and this line. The label is
            // kept so that it can be greyed along with its field.
            NavSpreadLabel = qobject_cast<QLabel*>(format->itemAtPosition(format->rowCount() - 2, 0)->widget());
            ReportsPerPageEdit =
                edit(format, "&Reports per page for multiple page reports (default: 10)", "ReportsPerPageEdit", true);
            ReportsPerPageLabel = qobject_cast<QLabel*>(format->itemAtPosition(format->rowCount() - 2, 0)->widget());
        }
    }
    // Looked up after the loop, since the box does not exist earlier. Although hidden, it still
    // takes part in update(), and as nobody can click it, its bit passes through the dialog
    // unchanged.
    checkBox("ShowProgressCheckBox")->setEnabled(false);
    checkBox("ShowProgressCheckBox")->setVisible(false);
    // Created after the loop so that the note stands below the link checking box. It has to exist
    // before the first update(), which sets its text through ToolComboBoxChange.
    ToolToUseLabel = new QLabel();
    ToolToUseLabel->setObjectName(QStringLiteral("ToolToUseLabel"));
    ToolToUseLabel->setWordWrap(true);
    add(tool, ToolToUseLabel);
    add(grid("ReportingLinksSheet"),
        label("NOTE: Link checking (in the 'Tool to Use' page) must be enabled to generate link reports."));
    // The rows keep to the top of their pages.
    for (QGridLayout* page : grids)
        page->setRowStretch(page->rowCount(), 1);

    // Turns button ids 0 to 2 into levels 1 to 3: a click on Moderate, id 1, sets level 2.
    // Checking a button from code does not emit idClicked, so update() does not come through here.
    QObject::connect(VerbosityRadioGroup, &QButtonGroup::idClicked, this,
                     [this](int index) { workingOptions.setMessageVerbosity(index + 1); });

    auto* bottom = new QHBoxLayout();
    VEOButton = new QPushButton(QStringLiteral("Validator Engine Options"));
    VEOButton->setObjectName(QStringLiteral("VEOButton"));
    WizOptionsButton = new QPushButton(QStringLiteral("More"));
    WizOptionsButton->setObjectName(QStringLiteral("WizOptionsButton"));
    OKBtn = new QPushButton(QStringLiteral("OK"));
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"));
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    HelpBtn = new QPushButton(QStringLiteral("Help"));
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    bottom->addWidget(VEOButton);
    bottom->addWidget(WizOptionsButton);
    bottom->addStretch(1);
    bottom->addWidget(OKBtn);
    bottom->addWidget(CancelBtn);
    bottom->addWidget(HelpBtn);
    outer->addLayout(bottom);
    WizOptionsPopupMenu = new QMenu(this);
    WizOptionsPopupMenu->setObjectName(QStringLiteral("WizOptionsPopupMenu"));
    QObject::connect(WizOptionsPopupMenu->addAction(QStringLiteral("&Export (Save) Options to File...")),
                     &QAction::triggered, this, [this] { WizOptionsExportClick(); });
    QObject::connect(WizOptionsPopupMenu->addAction(QStringLiteral("&Import Options from File...")), &QAction::triggered,
                     this, [this] { ValOptionsImportClick(); });
    WizOptionsPopupMenu->addSeparator();
    QObject::connect(WizOptionsPopupMenu->addAction(QStringLiteral("&Help with Import/Export")), &QAction::triggered,
                     this, [] { KyBatchShowHelpTopic(u"wizard_options_exportimport.htm"); });

    // The signal carries the new and the previous item, and the lambda takes just the new one. It
    // may be null, which the handler reads as the current item.
    QObject::connect(WizardOptionsTreeView, &QTreeWidget::currentItemChanged, this,
                     [this](QTreeWidgetItem* node) { WizardOptionsTreeViewChange(node); });
    // Runs for the user's choices. While update() refills the list the signal is blocked, and
    // update() calls the handler itself.
    QObject::connect(ToolComboBox, &QComboBox::currentIndexChanged, this, [this] { ToolComboBoxChange(); });
    QObject::connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    QObject::connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
    QObject::connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
    QObject::connect(WizOptionsButton, &QPushButton::clicked, this, [this] {
        WizOptionsPopupMenu->popup(WizOptionsButton->mapToGlobal(QPoint(0, WizOptionsButton->height())));
    });
    // The page number 0 is passed here, while the link connections button asks for the link
    // checking page. With no command object the click does nothing.
    QObject::connect(VEOButton, &QPushButton::clicked, this, [] {
        if (KyWindowFeatureCommands* commands = KyGetWindowFeatureCommands()) commands->showValidatorOptions(0);
    });
    QObject::connect(LinkConnectionsButton, &QPushButton::clicked, this, [] {
        if (KyWindowFeatureCommands* commands = KyGetWindowFeatureCommands())
            commands->showValidatorOptions(QXEOptionsLinkCheckingPage);
    });
    // Accepting and rejecting both emit finished, so one connection covers OK, Cancel and closing
    // the window.
    QObject::connect(this, &QDialog::finished, this, [this] { FormClose(); });
    KyBatchPreparePlacement(KyBatchPlace::Options, this);
    // The designed size, or what the widest page needs for its captions uncut.
    ensurePolished();  // the style's fonts and margins count in the size
    // Asked for after all pages are filled, since the stacked widget's hint has to cover its
    // largest page. If 900 by 400 is needed, the minimum becomes 900 by 442.
    const QSize needed = sizeHint();
    setMinimumSize(std::max(DesignWidth, needed.width()), std::max(DesignHeight, needed.height()));

    // The browse buttons: the report file goes into the copy; the style sheet and footer go into
    // the program's options at once (a later Cancel keeps them).
    QObject::connect(browseReport, &QPushButton::clicked, this, [this] {
        StrStore chosen;
        if (!KyBatchFileChoice::chooseFile(this, false, u"Specify HTML Validation Report File",
                                           types(u"HTML Files (*.htm,*.html)", u"*.htm;*.html"),
                                           workingOptions.getString(BatchWizClass::GetReportFile), StrStore(), chosen))
            return;
        workingOptions.setString(chosen.c_str(), BatchWizClass::SetReportFile);
        // Reads the option back instead of showing the chosen text, so the field displays what the
        // copy really holds.
        HTMLReportFilenameEdit->setText(toQ(workingOptions.getString(BatchWizClass::GetReportFile)));
    });
    // Makes the handler for a button whose choice goes to the program's object. The inner lambda
    // captures by value, because these parameters are gone by the time of the click.
    const auto programBrowse = [this](QPushButton* button, const char16_t* title, bool css, unsigned int get,
                                      unsigned int set, QLineEdit* field) {
        QObject::connect(button, &QPushButton::clicked, this, [=, this] {
            BatchWizClass* program = programOptions();
            StrStore chosen;
            // The null test stands first, so without a program object no chooser opens. A
            // cancelled choice leaves both the option and the field as they were.
            if (!program
                || !KyBatchFileChoice::chooseFile(this, false, title,
                                                  css ? types(u"CSS Files (*.css)", u"*.css")
                                                      : types(u"HTML Files (*.htm,*.html)", u"*.htm;*.html"),
                                                  program->getString(get), StrStore(), chosen))
                return;
            program->setString(chosen.c_str(), set);
            // The working copy is not touched here. It catches up in saveOptions, which reads this
            // field, so the field must be refreshed or the next save would put the old name back
            // into the program.
            field->setText(toQ(program->getString(get)));
        });
    };
    programBrowse(browseCSS, u"Specify External CSS File", true, BatchWizClass::GetStyleSheet,
                  BatchWizClass::SetStyleSheet, HTMLReportCSSFilenameEdit);
    programBrowse(browseFooter, u"Specify External HTML Footer File", false, BatchWizClass::GetFooterFile,
                  BatchWizClass::SetFooterFile, HTMLReportFooterFilenameEdit);
}

// Searches by object name and returns null if there is none. The callers use the result directly,
// so the names they pass must be in the Boxes table.
QCheckBox* TWizOptForm::checkBox(const char* name) const
{
    for (const Box& b : boxes)
        if (b.box->objectName() == QLatin1String(name)) return b.box;
    return nullptr;
}

int TWizOptForm::runModal()
{
    // With a runner set, exec() is not entered, so the steps that the show event and the finished
    // signal would trigger are called by hand. FormClose can then run a second time after
    // reject(); clearing the in-use bit again changes nothing.
    if (modalRunner) {
        FormShow();
        const int result = modalRunner(*this);
        if (result != QDialog::Accepted) reject();
        FormClose();
        return result;
    }
    // Here showEvent leads to FormShow and the finished signal to FormClose.
    return exec();
}

void TWizOptForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

// ---- showing and closing ----

void TWizOptForm::FormShow()
{
    // Fills the dialog for a new showing: first the placement, then the copy of the options, then
    // the controls, and last the page.
    KyBatchRestorePlacement(KyBatchPlace::Options, this);
    // Called before the copy is taken, so that whatever it changes in the program's options is
    // also in workingOptions.
    BatchWizClass::processBWOfile();
    if (BatchWizClass* program = programOptions()) {
        // A copy of the whole object is what makes Cancel work: edits stay in it until saveOptions
        // assigns it back. The in-use bit is set on the program afterwards, so the copy is taken
        // without this mark.
        workingOptions = *program;
        program->state |= BatchWizClass::StateInUse;
    }
    update();
    QTreeWidgetItem* select = nullptr;
    // The tool page wins if both requests are set, and both are cleared then. A request is good
    // for one showing; without one, the tree keeps the node it had.
    if (modeFlags & ModeToolPage) {
        // value(0) gives null for an empty result, in which case the selection stays as it is.
        select = WizardOptionsTreeView->findItems(QStringLiteral("Tool to Use"), Qt::MatchExactly).value(0);
        modeFlags &= ~(ModeToolPage | ModeLimitsPage);
        ToolComboBox->setFocus();
    } else if (modeFlags & ModeLimitsPage) {
        select = WizardOptionsTreeView->findItems(QStringLiteral("Limits"), Qt::MatchExactly).value(0);
        modeFlags &= ~ModeLimitsPage;
    }
    if (select) WizardOptionsTreeView->setCurrentItem(select);
    // Selecting an item emits a signal just when the current item changes. This direct call brings
    // the page and heading up to date when the wanted node was already current; with no current
    // node it does nothing.
    WizardOptionsTreeViewChange(nullptr);
    raise();
}

void TWizOptForm::FormClose()
{
    KyBatchSavePlacement(KyBatchPlace::Options, this, 0);
    // The mark is cleared before processBWOfile runs, the reverse of FormShow, where that call
    // comes before the mark is set.
    if (BatchWizClass* program = programOptions()) program->state &= ~BatchWizClass::StateInUse;
    BatchWizClass::processBWOfile();
}

void TWizOptForm::OKBtnClick()
{
    // Has to come before accept(), which emits finished and so runs FormClose. The program's
    // options are then already the new ones when processBWOfile is called there.
    saveOptions(0);
    accept();
}

// ---- pages ----

QWidget* TWizOptForm::pageOf(const QString& node) const
{
    // Goes through the table from node text to page name and then finds the widget by that name.
    // The result is null for a text that is not in the table.
    for (const PageEntry& entry : Pages)
        if (node == QLatin1String(entry.node))
            return WizardOptionsPageControl->findChild<QWidget*>(QString::fromLatin1(entry.page));
    return nullptr;
}

void TWizOptForm::WizardOptionsTreeViewChange(QTreeWidgetItem* node)
{
    // Null stands for the current node, which is how FormShow asks for a refresh. With no current
    // node the page and heading stay as they are.
    if (!node) node = WizardOptionsTreeView->currentItem();
    if (!node) return;
    WizardOptionsPageControl->setCurrentIndex(0);
    QWidget* page = pageOf(node->text(0));
    // "Report Options" is just a parent and maps to BlankSheet, so it gets the request to select a
    // page in place of a path.
    if (!page || page->objectName() == QLatin1String("BlankSheet")) {
        WizardOptionsPageControl->setCurrentWidget(WizardOptionsPageControl->findChild<QWidget*>(QStringLiteral("BlankSheet")));
        BWOTopLabel->setText(QStringLiteral("Please select an options page"));
        return;
    }
    WizardOptionsPageControl->setCurrentWidget(page);
    QString path = node->text(0);
    // Climbs to the root and puts each parent in front, so "File Options" is shown as "Report
    // Options > File Options".
    for (QTreeWidgetItem* up = node->parent(); up; up = up->parent()) path = up->text(0) + QStringLiteral(" > ") + path;
    BWOTopLabel->setText(path);
}

void TWizOptForm::HelpBtnClick()
{
    const QWidget* page = WizardOptionsPageControl->currentWidget();
    // The general topic stays in force for the empty page, whose object name matches no entry.
    const char16_t* topic = u"wizard_options.htm";
    for (const PageEntry& entry : Pages)
        if (page && page->objectName() == QLatin1String(entry.page)) topic = entry.help;
    KyBatchShowHelpTopic(topic);
}

// ---- the controls and the copy ----

void TWizOptForm::update()
{
    // Clearing and refilling would emit index changes and run ToolComboBoxChange on a half-filled
    // list. The block lasts to the end of the method, and the handler is called once by hand after
    // the selection is set.
    const QSignalBlocker quiet(ToolComboBox);
    ToolComboBox->clear();
    for (const ToolEntry& entry : Tools) ToolComboBox->addItem(QString::fromLatin1(entry.name));
    int selected = 0;
    // Maps the stored number to a list position: number 7 selects index 1, "Link check". A number
    // without an entry leaves index 0, "Validator".
    for (int i = 0; i < static_cast<int>(std::size(Tools)); ++i)
        if (Tools[i].tool == workingOptions.tool) selected = i;
    ToolComboBox->setCurrentIndex(selected);
    ToolComboBoxChange();

    ToolSubtypeComboBox->clear();
    ToolSubtypeComboBox->addItem(QStringLiteral("Full"));
    const int64_t configuration = KyBatchWizardProgram::editorConfiguration();
    // The further modes come from the engine, so they are listed just when it is bound and there
    // is an editor configuration. Otherwise "Full" is the sole choice.
    if (configuration >= 0 && QXEIsBound()) {
        const int64_t modes = QXEGetIntegerEZ(configuration, QXEConfigIntModeCount);
        // Mode 0 is the full validation, already listed as "Full".
        for (int64_t i = 1; i < modes; ++i) {
            const char16_t* name = QXEGetString2W(configuration, QXEConfigModeName, i);
            // Modes without a name are left out, so a list index need not equal the mode number.
            // That is why the subtype is stored and compared as text.
            if (name && *name) ToolSubtypeComboBox->addItem(toQ(name));
        }
    }
    int subtype = 0;
    const QString wanted = toQ(workingOptions.jobSubtype);
    // Runs from the end so that the first of several equal names wins. Case is ignored, and a name
    // that is not listed gives index 0, "Full", which a following save then stores.
    for (int i = ToolSubtypeComboBox->count() - 1; i >= 0; --i)
        if (ToolSubtypeComboBox->itemText(i).compare(wanted, Qt::CaseInsensitive) == 0) subtype = i;
    ToolSubtypeComboBox->setCurrentIndex(subtype);

    // Tests each box's bit in its own word. The comparison with 0 turns bits of any height into a
    // plain true or false.
    for (const Box& b : boxes)
        b.box->setChecked(((b.second ? workingOptions.flags2 : workingOptions.flags40) & b.bit) != 0);
    MaximumTargetsEdit->setText(QString::number(workingOptions.targetListLimit));
    MaximumHTTPRequests->setText(QString::number(workingOptions.maxConcurrentHTTPRequests));
    URLTimeout->setText(QString::number(workingOptions.urlDownloadTimeout));
    PreRequestWait->setText(QString::number(workingOptions.preRequestWaitMs));
    SourceSpreadEdit->setText(QString::number(workingOptions.reportSourceSpread));
    NavSpreadEdit->setText(QString::number(workingOptions.reportNavSpread));
    ReportsPerPageEdit->setText(QString::number(workingOptions.reportsPerPage));
    DefaultLinkFollowExtensionsEdit->setText(toQ(workingOptions.followLinksExtensions));
    HTMLReportFilenameEdit->setText(toQ(workingOptions.getString(BatchWizClass::GetReportFile)));
    HTMLReportCSSFilenameEdit->setText(toQ(workingOptions.getString(BatchWizClass::GetStyleSheet)));
    HTMLReportFooterFilenameEdit->setText(toQ(workingOptions.getString(BatchWizClass::GetFooterFile)));
    setLayoutEnabled();
    // The verbose flag is tested first and wins if both are set; with neither set the middle
    // button, Moderate, is chosen.
    const int verbosity = (workingOptions.flags40 & BatchWizClass::FlagVerbose) ? 2
                          : (workingOptions.flags2 & BatchWizClass::Flag2Quiet) ? 0
                                                                                : 1;
    VerbosityRadioGroup->button(verbosity)->setChecked(true);
}

void TWizOptForm::setLayoutEnabled()
{
    // Takes the state from the working copy and not from the check boxes, so it gives the right
    // result both after an import and after a click that has already changed the copy.
    const bool pages = workingOptions.flags40 & BatchWizClass::FlagMultiplePages;
    for (QWidget* widget : std::initializer_list<QWidget*>{ReportsPerPageLabel, ReportsPerPageEdit, NavSpreadLabel,
                                                           NavSpreadEdit})
        widget->setEnabled(pages);
    // Opening in a new tab matters just for entries that are links, so the box is greyed without
    // them. Its own bit is kept.
    checkBox("LinksUseTargetEqualBlank")->setEnabled(workingOptions.flags40 & BatchWizClass::FlagLinkEachLink);
}

void TWizOptForm::ToolComboBoxChange()
{
    const QString tool = ToolComboBox->currentText();
    // Subtypes belong to the validator. For other tools the box is greyed but keeps its choice,
    // which saveOptions still stores.
    ToolSubtypeComboBox->setEnabled(tool == QStringLiteral("Validator"));
    QPalette colours = ToolToUseLabel->palette();
    if (tool == QStringLiteral("Spell check") || tool == QStringLiteral("Validator")) {
        ToolToUseLabel->setText(toQ(tool == QStringLiteral("Validator") ? ValidatorNote : SpellNote));
        // Notes that call for attention are drawn in the palette's link colour, which follows the
        // user's theme.
        colours.setColor(QPalette::WindowText, palette().color(QPalette::Link));
    } else {
        ToolToUseLabel->setText(toQ(OtherToolNote));
        // Taken from the dialog and not from the label, whose own palette may still hold the link
        // colour from an earlier choice.
        colours.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
    }
    ToolToUseLabel->setPalette(colours);
}

void TWizOptForm::MultipleHTMLPageReportClick()
{
    // The tip is for switching multiple pages off, so a click that turns them on passes it by. The
    // fields are enabled or greyed in either case.
    if (!(workingOptions.flags40 & BatchWizClass::FlagMultiplePages))
        if (KyWindowTips* tips = KyGetWindowTips())
            tips->showTipOnForm(u"You've turned off multiple page reports.\n\nPlease note that single page reports are "
                                u"only recommended for small jobs with fewer targets.\n\nSingle page reports can be "
                                u"very large (or too large) for bigger jobs with many targets.\n\nAdditionally, you "
                                u"may have trouble viewing the report in a web browser if the report file is too "
                                u"large.",
                                interfaceclass::TipFlagsSinglePageReports);
    setLayoutEnabled();
}

// Reads the text fields and combo boxes into the working copy and then, unless SaveWorkingOnly is
// given, assigns the copy to the program. Flags set by clicks are in the copy already. It may show
// message boxes about the target limit, but it neither fails nor stops the caller.
void TWizOptForm::saveOptions(unsigned int flags)
{
    BatchWizClass& w = workingOptions;
    // The texts are taken as they stand, so an emptied field passes an empty string to the option.
    w.setString(toU16(HTMLReportFilenameEdit->text()).c_str(), BatchWizClass::SetReportFile);
    w.setString(toU16(HTMLReportCSSFilenameEdit->text()).c_str(), BatchWizClass::SetStyleSheet);
    w.setString(toU16(HTMLReportFooterFilenameEdit->text()).c_str(), BatchWizClass::SetFooterFile);
    w.followLinksExtensions.setString(toU16(DefaultLinkFollowExtensionsEdit->text()).c_str());

    // Each field that holds a number is brought into its range; any other text keeps the option.
    int32_t value = 0;
    // Zero is raised to 1 here, as a report page must hold at least one report, whereas the
    // navigation spread on the next line may be 0.
    if (number(ReportsPerPageEdit, value)) w.reportsPerPage = value <= 0 ? 1 : value;
    if (number(NavSpreadEdit, value)) w.reportNavSpread = value < 0 ? 0 : value;
    // Examples: -1 becomes 10, 0 stays 0 and 150 stays 150. There is no upper bound.
    if (number(SourceSpreadEdit, value)) w.reportSourceSpread = value < 0 ? SourceSpreadForNegative : value;
    if (number(MaximumTargetsEdit, value)) {
        // Remembered before the option is overwritten, so that the warning about large jobs can
        // tell a new value from one that was there already.
        const unsigned long long before = w.targetListLimit;
        // Widened with its sign, then compared unsigned: a negative value is above the limit.
        unsigned long long targets = static_cast<unsigned long long>(static_cast<long long>(value));
        // With the unsigned comparison that follows, 0 becomes 1, whereas -1 turns into
        // 18446744073709551615 and is cut to the maximum with a message.
        if (targets == 0) targets = 1;
        if (targets > w.targetListLimitMaximum) {
            targets = w.targetListLimitMaximum;
            const std::u16string limit = KyWide::format(u"%I64u", w.targetListLimitMaximum);
            const std::u16string text = u"The maximum targets was over the limit of " + limit + u". It has been changed to "
                                        + limit + u".\n\nSee the documentation for a way to change this limit.";
            KyTaskDialogMBW(this, text.c_str(), u"Quillmark: Maximum Targets", MB_ICONINFORMATION | MB_SETFOREGROUND,
                            u"Maximum targets is over the limit.");
        }
        w.targetListLimit = targets;
        // Shown just when the number has changed, so saving again with the same large value does
        // not repeat the warning. The comparison uses the value after it was cut to the limit.
        if (targets != before && targets > LargeTargetCount)
            KyTaskDialogMBW(this,
                            u"Due to resource constraints (and not built-in limitations), you may encounter problems "
                            u"with jobs that have a large number of targets.\n\nThis is especially true if your "
                            u"computer does not have a lot of memory.\n\nIf there are problems with large jobs, then "
                            u"please divide larger jobs into multiple smaller jobs and/or consider reducing the maximum "
                            u"targets value.\n\n",
                            u"Quillmark: Maximum Targets", MB_ICONINFORMATION | MB_SETFOREGROUND,
                            u"The maximum number of targets is greater than 5000.");
    }
    // Kept within 1 to 100: 0 gives 1 and 250 gives 100.
    if (number(MaximumHTTPRequests, value))
        w.maxConcurrentHTTPRequests = value <= 0 ? 1 : (value > MaxConcurrentRequests ? MaxConcurrentRequests : value);
    if (number(URLTimeout, value)) w.urlDownloadTimeout = value <= 0 ? 1 : (value > MaxUrlTimeout ? MaxUrlTimeout : value);
    // Unlike the timeout, 0 is valid here and means no wait, so negative values go to 0 and not to
    // 1.
    if (number(PreRequestWait, value)) w.preRequestWaitMs = value <= 0 ? 0 : (value > MaxUrlWaitMs ? MaxUrlWaitMs : value);

    // Stands if no entry matches the combo box's text, so the copy ends up with a valid tool in
    // any case.
    w.tool = BatchWizClass::ToolValidate;
    for (const ToolEntry& entry : Tools)
        if (ToolComboBox->currentText().compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) w.tool = entry.tool;
    w.jobSubtype.setString(toU16(ToolSubtypeComboBox->currentText()).c_str());
    if (!(flags & SaveWorkingOnly))
        if (BatchWizClass* program = programOptions()) *program = w;
}

// ---- options files ----

int TWizOptForm::loadBWOFile(QWidget* owner, StrStore& file, BatchWizClass& options, unsigned int flags)
{
    // When asked to, lets the user choose the file and hands the name back through the file
    // parameter; otherwise that parameter must already hold it. Cancelling returns before the file
    // name or the options are changed.
    if (flags & LoadAsk) {
        StrStore chosen;
        if (!KyBatchFileChoice::chooseFile(owner, false, u"Specify Import File and Click Open", bwoTypes(),
                                           options.lastimportfile, StrStore(), chosen))
            return LoadCancelled;
        file = chosen;
        // Set before the load is tried, so the name does not depend on whether the load succeeds.
        // The chooser starts from it the next time.
        options.lastimportfile = chosen;
    }
    return BatchWizClass::loadBWOFile(owner, file, options, 0);
}

void TWizOptForm::ValOptionsImportClick()
{
    StrStore file;
    // The file is read into the working copy, so the controls have to be refilled from it. A
    // negative result leaves them alone, and the program sees the imported values just after a
    // save.
    if (loadBWOFile(this, file, workingOptions, LoadAsk) >= 0) update();
}

void TWizOptForm::WizOptionsExportClick()
{
    StrStore file;
    // The second argument is true here and false where an existing file is picked. Cancelling ends
    // the export before anything is saved.
    if (!KyBatchFileChoice::chooseFile(this, true, u"Specify Export File and Click Save", bwoTypes(),
                                       workingOptions.lastexportfile, StrStore(), file))
        return;
    // Asked before the options are saved, so answering No leaves both the file and the program's
    // options unchanged.
    if (KyFileOps::exists(file.c_str())) {
        const std::u16string text = u"The file \"" + std::u16string(file.c_str())
                                    + u"\" already exists.\n\nAre you sure that you want to overwrite this file?";
        if (KyTaskDialogMBW(this, text.c_str(), u"Quillmark: Overwrite?", MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND,
                            u"Overwrite file?")
            != IDYES)
            return;
    }
    // Brings the edits from the controls into the copy, as they would otherwise be absent from the
    // exported file. It also stores them in the program, so a later Cancel does not take them
    // back.
    saveOptions(0);
    saveOptions(SaveWorkingOnly);
    // Anything but 0 is a failure. The name is then not remembered, but the options saved above
    // stay in force.
    if (workingOptions.saveBWOFile(file) != 0) {
        const std::u16string text = u"An error occurred saving to the file \"" + std::u16string(file.c_str()) + u"\".";
        KyTaskDialogMBW(this, text.c_str(), u"Quillmark: Export Error", MB_ICONERROR, u"Error!");
        return;
    }
    // Set after the file has been written, so the exported file does not contain this name. It
    // goes into the working copy and reaches the program with the next save.
    workingOptions.lastexportfile = file;
    const std::u16string text =
        u"The Batch Wizard options have been successfully exported to \"" + std::u16string(file.c_str()) + u"\".";
    KyTaskDialogMBW(this, text.c_str(), u"Quillmark: Success", MB_ICONINFORMATION, u"Success!");
}
