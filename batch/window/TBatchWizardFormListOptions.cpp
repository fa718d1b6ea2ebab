// TBatchWizardForm: the list-option pages ("Target List Options", "Exclusions", "Advanced") that
// show and edit the open list's own options.
#include "TBatchWizardForm.h"

#include "BatchWizClass.h"
#include "KyBatchFileChoice.h"
#include "KyQtText.h"
#include "KyTaskDialogMBW.h"
#include "TKyListEditorForm.h"
#include "batchwizclass2.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// batchwizclass2's string numbers of the page texts.
constexpr int ListReportFile = 1;
// updateOptions hands these numbers to getString both to read and to write, so one that doesn't
// agree with batchwizclass2 would put a field's text into another option.
constexpr int ListStyleSheet = 2;
constexpr int ListExclude = 3;
constexpr int ListFooterFile = 4;
constexpr int ListCIStrings = 5;
constexpr int ListExcludeLinks = 6;
constexpr int ListCheckOnlyLinks = 7;
constexpr int ListProcessOnly = 8;
// Room around the dots of a browse button.
constexpr int BrowseButtonPadding = 24;

// The file types of the browse buttons.
KyFileTypeItems fileTypes(const char16_t* name, const char16_t* masks)
{
    // names and masks run in parallel, and count must equal the number of filled slots. The
    // caller's type comes first, and the entry for all files follows as a fallback.
    KyFileTypeItems types;
    types.names[0].setString(name);
    types.masks[0].setString(masks);
    types.names[1].setString(u"All Files (*.*)");
    types.masks[1].setString(u"*");
    types.count = 2;
    return types;
}

}  // namespace

// Call this once, after BatchWizardPageControl exists and before updateOptions, which uses the
// widgets made here without null tests. Changes reach the list in two ways: typed text only marks
// it changed and waits in the edit for updateOptions(OptionsFromPages), while the check boxes and
// the browse buttons write to the open list at once.
void TBatchWizardForm::buildListOptionPages()
{
    // One labelled row: the edit and, when given, its button.
    const auto row = [this](QGridLayout* grid, const char* label, QLineEdit*& edit, const char* name,
                            const char* buttonCaption, const char* hint) -> QPushButton* {
        // Each call uses two grid rows, the caption in one and the edit with its button in the
        // next. A call that starts at row 1 puts them in rows 1 and 2, and the next call starts at
        // 3.
        const int at = grid->rowCount();
        // Long labels wrap rather than widen their panel past the window.
        auto* caption = new QLabel(QString::fromUtf8(label));
        caption->setWordWrap(true);
        grid->addWidget(caption, at, 0, 1, 2);
        grid->setColumnStretch(0, 1);
        // edit is a reference to the form's member, so the call to row is what sets that member.
        // Code that uses the edit, such as the tooltips below, must come after it.
        edit = new QLineEdit();
        edit->setObjectName(QString::fromLatin1(name));
        grid->addWidget(edit, at + 1, 0);
        // Qt emits textEdited for the user's typing but not for setText. Methods that set an
        // edit's text from code therefore have to call markListChanged themselves, as editList,
        // CIAllButtonClick and the browse handlers do.
        QObject::connect(edit, &QLineEdit::textEdited, this, [this] {
            if (!pagesFilling) markListChanged();
        });
        if (!buttonCaption) return nullptr;
        auto* button = new QPushButton(QString::fromLatin1(buttonCaption));
        // The button's object name is derived from the edit's: "BWOFilenameEdit" gives
        // "BWOFilenameButton". Renaming an edit therefore renames its button too.
        button->setObjectName(QString::fromLatin1(name).replace(QStringLiteral("Edit"), QStringLiteral("Button")));
        button->setToolTip(QString::fromLatin1(hint));
        // A browse button is as narrow as its dots allow: the width belongs to the file names.
        if (qstrcmp(buttonCaption, "...") == 0)
            button->setFixedWidth(button->fontMetrics().horizontalAdvance(button->text()) + BrowseButtonPadding);
        grid->addWidget(button, at + 1, 1);
        return button;
    };
    const auto page = [this](const char* name, const char* caption) {
        auto* sheet = new QWidget();
        sheet->setObjectName(QString::fromLatin1(name));
        // The layout attaches itself to the sheet. group relies on it, as it casts the sheet's
        // layout to QVBoxLayout without a test, so any widget passed to group needs such a layout
        // first.
        new QVBoxLayout(sheet);
        BatchWizardPageControl->addTab(sheet, QString::fromLatin1(caption));
        return sheet;
    };
    const auto group = [](QWidget* sheet, const char* caption) {
        auto* box = new QGroupBox(QString::fromLatin1(caption), sheet);
        static_cast<QVBoxLayout*>(sheet->layout())->addWidget(box);
        return new QGridLayout(box);
    };

    // The page scrolls when the window is too low for its wrapped labels, rather than cut them.
    auto* scroller = new QScrollArea();
    scroller->setObjectName(QStringLiteral("TargetOptionsSheet"));
    // Without this the panel would keep its own size and not follow the width of the scroll area,
    // and the long labels would have no narrower width to wrap to.
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroller);
    content->setObjectName(QStringLiteral("TargetOptionsPanel"));
    new QVBoxLayout(content);
    // The panel already has its layout at this point, as QScrollArea requires of a widget that is
    // handed to it.
    scroller->setWidget(content);
    BatchWizardPageControl->addTab(scroller, QStringLiteral("Target List Options"));
    // The member holds the scroll area, which is the widget of the tab, not the panel inside it.
    // Groups and the closing stretch therefore go to content.
    TargetOptionsSheet = scroller;
    auto* files = new QGroupBox(QStringLiteral("File Options"), content);
    static_cast<QVBoxLayout*>(content->layout())->addWidget(files);
    auto* halves = new QHBoxLayout(files);
    auto* panel1 = new QWidget(files);
    panel1->setObjectName(QStringLiteral("TLOFileOptionsPanel1"));
    auto* panel2 = new QWidget(files);
    panel2->setObjectName(QStringLiteral("TLOFileOptionsPanel2"));
    // The two panels share the width, so that neither's edits shrink to a sliver.
    halves->addWidget(panel1, 1);
    halves->addWidget(panel2, 1);
    auto* grid1 = new QGridLayout(panel1);
    auto* grid2 = new QGridLayout(panel2);
    QPushButton* browseReport =
        row(grid1, "HTML report filename (root page) (overrides the report filename in the Batch Wizard Options):",
            HTMLReportFilenameEdit, "HTMLReportFilenameEdit", "...", "Select file");
    QPushButton* browseCSS = row(grid1, "External CSS file (overrides default):", HTMLReportCSSFilenameEdit,
                                 "HTMLReportCSSFilenameEdit", "...", "Select file");
    QPushButton* browseFooter = row(grid1, "Report footer (overrides default):", HTMLReportFooterFilenameEdit,
                                    "HTMLReportFooterFilenameEdit", "...", "Select file");
    QPushButton* editScripts =
        row(grid1, "Scripts to add to the end of HTML report pages (separate scripts with semicolons):",
            HTMLReportScriptsEdit, "HTMLReportScriptsEdit", "Edit", "Edit");
    QPushButton* browseFunctions = row(grid2, "User functions files:", FunctionsFilenameEdit, "FunctionsFilenameEdit",
                                       "...", "Select file");
    QPushButton* browseBWO = row(grid2, "BWO file:", BWOFilenameEdit, "BWOFilenameEdit", "...", "Select file");
    QPushButton* browseVEO = row(grid2, "VEO file:", VEOFilenameEdit, "VEOFilenameEdit", "...", "Select file");
    for (QLineEdit* edit : {HTMLReportFilenameEdit, HTMLReportCSSFilenameEdit, HTMLReportFooterFilenameEdit})
        edit->setToolTip(QStringLiteral("Press F1 for help."));
    for (QLineEdit* edit : {FunctionsFilenameEdit, BWOFilenameEdit, VEOFilenameEdit})
        edit->setToolTip(QStringLiteral("Separate multiple files with semicolons. Press F1 for more information."));
    QGridLayout* other = group(content, "Other Options");
    QPushButton* ciAll = row(other,
                             "Targets matching these strings are case-insensitive (sep. strings with semicolons) "
                             "(case-insensitive):",
                             CITargetStringsEdit, "CITargetStringsEdit", "All", "");
    // This replaces the name derived by row, which would have been "CITargetStringsButton".
    ciAll->setObjectName(QStringLiteral("CIAllButton"));
    QPushButton* editProcessOnly = row(other, "Process ONLY these targets (separate strings with semicolons):",
                                       ProcessOnlyTargetsEdit, "ProcessOnlyTargetsEdit", "Edit", "Edit");
    QPushButton* editCheckOnly = row(other, "Check ONLY these links (separate strings with semicolons):",
                                     CheckOnlyLinkStringsEdit, "CheckOnlyLinkStringsEdit", "Edit", "Edit");
    CITargetStringsEdit->setToolTip(QStringLiteral(
        "Strings separated by semicolons; matching targets are compared with case insensitivity. Press F1 for help."));
    ProcessOnlyTargetsEdit->setToolTip(
        QStringLiteral("Strings separated by semicolons; only targets that match are processed. Press F1 for help."));
    CheckOnlyLinkStringsEdit->setToolTip(
        QStringLiteral("Strings separated by semicolons; only links that match are checked. Press F1 for help."));

    ExclusionsSheet = page("ExclusionsSheet", "Exclusions");
    QGridLayout* exclusions = group(ExclusionsSheet, "Exclusions");
    QPushButton* editExclude = row(exclusions, "Don't process these targets (separate strings with semicolons):",
                                   ExcludeStringsEdit, "ExcludeStringsEdit", "Edit", "Edit");
    QPushButton* editExcludeLinks = row(exclusions, "Don't check these links (separate strings with semicolons):",
                                        ExcludeLinkStringsEdit, "ExcludeLinkStringsEdit", "Edit", "Edit");
    ExcludeStringsEdit->setToolTip(QStringLiteral(
        "Strings separated by semicolons; targets that match are NOT processed. Press F1 for help."));
    ExcludeLinkStringsEdit->setToolTip(
        QStringLiteral("Strings separated by semicolons; links that match are NOT checked. Press F1 for help."));
    // rowCount is read after both rows have been added, so the note lands below them, across the
    // columns of edit and button.
    exclusions->addWidget(new QLabel(QStringLiteral("NOTE: The wildcard character \"*\" (an asterisk) may be used at "
                                                    "the beginning and/or end of each string.")),
                          exclusions->rowCount(), 0, 1, 2);

    AdvancedSheet = page("AdvancedSheet", "Advanced");
    QGridLayout* advanced = group(AdvancedSheet, "Advanced Options");
    // Makes one check box for one bit of optionflags. The handler listens to clicked, which
    // setChecked doesn't emit, so updateOptions can fill the boxes without marking the list as
    // changed.
    const auto box = [&](QCheckBox*& check, const char* name, const char* caption, int32_t bit) {
        check = new QCheckBox(QString::fromUtf8(caption));
        check->setObjectName(QString::fromLatin1(name));
        advanced->addWidget(check, advanced->rowCount(), 0);
        QObject::connect(check, &QCheckBox::clicked, this, [this, check, bit] {
            // The list is looked up at each click and not captured, because updateOptions deletes
            // batch2 and puts a new object in its place. With no list, the box changes on screen
            // only.
            batchwizclass2* list = BatchWizClass::batch2;
            if (!list) return;
            // The unset word stands for its defaults: they are taken before one bit changes.
            if (list->optionflags == batchwizclass2::NotSet) list->optionflags = batchwizclass2::IgnoreQueryStrings;
            // On a list with unset options, ticking NoMediaTypeCheck gives IgnoreQueryStrings plus
            // NoMediaTypeCheck, and unticking IgnoreQueryStrings gives 0. Without the step above,
            // the bit would be changed in the NotSet marker itself.
            if (check->isChecked())
                list->optionflags |= bit;
            else
                list->optionflags &= ~bit;
            markListChanged();
        });
    };
    box(DisableLinkMediaTypeChecking, "DisableLinkMediaTypeChecking",
        "Disable link media type checking (default: unchecked)", batchwizclass2::NoMediaTypeCheck);
    box(IgnoreQueryStringsWhenFollowingLinks, "IgnoreQueryStringsWhenFollowingLinks",
        "Ignore query strings when following links (default: checked)", batchwizclass2::IgnoreQueryStrings);
    box(DontCrawlNoFollow, "DontCrawlNoFollow",
        "Don't crawl and validate \"a\" links with rel=\"nofollow\" (default: unchecked)",
        batchwizclass2::NoCrawlNoFollow);
    box(DontCrawlRobotsNoFollow, "DontCrawlRobotsNoFollow",
        "Don't crawl the links of pages whose robots meta says \"nofollow\" (default: unchecked)",
        batchwizclass2::NoCrawlRobotsNoFollow);
    // The stretches are added after all groups, so they take the spare height at the bottom and
    // the groups stay together at the top.
    static_cast<QVBoxLayout*>(AdvancedSheet->layout())->addStretch(1);
    static_cast<QVBoxLayout*>(content->layout())->addStretch(1);
    static_cast<QVBoxLayout*>(ExclusionsSheet->layout())->addStretch(1);

    // Browse buttons of the first panel: the list's own report, style sheet and footer files.
    struct Browse {
        QPushButton* button;
        const char16_t* title;
        bool css;
        // The selector reads a file name through BatchWizClass::getString and the bit writes it
        // through setString. Both must stand for the same file, or the edit would show a different
        // name from the one just chosen.
        unsigned int getSelector, setBit;
        QLineEdit* edit;
    };
    const Browse browses[] = {
        {browseReport, u"Specify HTML Validation Report File", false, BatchWizClass::GetListReportFile,
         BatchWizClass::SetListReportFile, HTMLReportFilenameEdit},
        {browseCSS, u"Specify External CSS File", true, BatchWizClass::GetListStyleSheet, BatchWizClass::SetListStyleSheet,
         HTMLReportCSSFilenameEdit},
        {browseFooter, u"Specify HTML Validation Report Footer File", false, BatchWizClass::GetListFooterFile,
         BatchWizClass::SetListFooterFile, HTMLReportFooterFilenameEdit},
    };
    for (const Browse& b : browses) {
        // b is captured by value because browses is a local array that is gone by the time a
        // button is clicked. A reference would dangle.
        QObject::connect(b.button, &QPushButton::clicked, this, [this, b] {
            BatchWizClass* current = BatchWizClass::current();
            const KyFileTypeItems types = b.css ? fileTypes(u"CSS Files (*.css)", u"*.css")
                                                : fileTypes(u"HTML Files (*.htm,*.html)", u"*.htm;*.html");
            StrStore initial;
            // Without an open list the dialog starts with no initial name.
            if (current && BatchWizClass::batch2) initial = current->getString(b.getSelector);
            StrStore chosen;
            if (!KyBatchFileChoice::chooseFile(this, false, b.title, types, initial, StrStore(), chosen)) return;
            // With no list to write to, the choice is only shown in the edit, and nothing is
            // marked as changed.
            if (!current || !BatchWizClass::batch2) {
                b.edit->setText(toQ(chosen));
                return;
            }
            // Compared before setString, since afterwards the old name is no longer there to
            // compare with. Choosing the same file again thus doesn't mark the list.
            const bool differs = toQ(current->getString(b.getSelector)) != toQ(chosen);
            current->setString(chosen.c_str(), b.setBit);
            // The name is read back from the list, so that the edit shows what is now stored and
            // not merely what was picked.
            b.edit->setText(toQ(current->getString(b.getSelector)));
            if (differs) markListChanged();
        });
    }
    for (QPushButton* button : {browseFunctions, browseBWO, browseVEO}) {
        // The matching edit is settled now and captured as a pointer. browseListFile later tells
        // the three fields apart by that pointer alone.
        QLineEdit* edit = button == browseFunctions ? FunctionsFilenameEdit
                          : button == browseBWO     ? BWOFilenameEdit
                                                    : VEOFilenameEdit;
        QObject::connect(button, &QPushButton::clicked, this, [this, edit] { browseListFile(edit); });
    }
    const std::pair<QPushButton*, QLineEdit*> editButtons[] = {{editExclude, ExcludeStringsEdit},
                                                               {editExcludeLinks, ExcludeLinkStringsEdit},
                                                               {editProcessOnly, ProcessOnlyTargetsEdit},
                                                               {editCheckOnly, CheckOnlyLinkStringsEdit}};
    for (const auto& [button, edit] : editButtons)
        QObject::connect(button, &QPushButton::clicked, this, [this, edit] { editList(edit, 0, nullptr); });
    // The scripts field differs from the four above: it opens the editor in ModeList and with a
    // prompt of its own, where the others pass mode 0 and none.
    QObject::connect(editScripts, &QPushButton::clicked, this, [this] {
        editList(HTMLReportScriptsEdit, TKyListEditorForm::ModeList, u"Enter full path of scripts, one per line");
    });
    QObject::connect(ciAll, &QPushButton::clicked, this, [this] { CIAllButtonClick(); });
}

// Does one of three jobs per call, and the first match wins: OptionsNew puts a fresh object in
// batch2, OptionsFromPages copies the edits into the list, and any other flags fill the pages from
// the list. The first two replace the object, so a pointer to batch2 taken before such a call must
// not be used after it.
void TBatchWizardForm::updateOptions(unsigned int flags)
{
    if (flags & OptionsNew) {
        delete BatchWizClass::batch2;
        BatchWizClass::batch2 = new batchwizclass2();
        return;
    }
    // Page texts in batchwizclass2's numbering, besides the scripts and the three files.
    const std::pair<QLineEdit*, int> numbered[] = {
        {HTMLReportFilenameEdit, ListReportFile},     {HTMLReportCSSFilenameEdit, ListStyleSheet},
        {ExcludeStringsEdit, ListExclude},            {HTMLReportFooterFilenameEdit, ListFooterFile},
        {CITargetStringsEdit, ListCIStrings},         {ExcludeLinkStringsEdit, ListExcludeLinks},
        {CheckOnlyLinkStringsEdit, ListCheckOnlyLinks}, {ProcessOnlyTargetsEdit, ListProcessOnly}};
    if (flags & OptionsFromPages) {
        // Starting from a copy of the open list keeps what has no edit here, above all
        // optionflags, which the check boxes have already changed directly. Without a list, a
        // default object is the base.
        batchwizclass2 copy = BatchWizClass::batch2 ? *BatchWizClass::batch2 : batchwizclass2();
        copy.setFunctionsFilename(toU16(FunctionsFilenameEdit->text()).c_str());
        copy.setBWOFilename(toU16(BWOFilenameEdit->text()).c_str());
        copy.setVEOFilename(toU16(VEOFilenameEdit->text()).c_str());
        // getString gives access to the stored text itself, so setString on its result changes
        // copy. The old list stays as it is until the replacement below is complete.
        for (const auto& [edit, number] : numbered) copy.getString(number).setString(toU16(edit->text()).c_str());
        copy.htmlreportscripts.setString(toU16(HTMLReportScriptsEdit->text()).c_str());
        auto* replaced = new batchwizclass2(copy);
        // The new object is built first and the old one deleted after, so batch2 is put to its new
        // value only once everything has been taken from the old.
        delete BatchWizClass::batch2;
        BatchWizClass::batch2 = replaced;
        return;
    }
    // While this is set, the edits' handler doesn't mark the list as changed. There must be no
    // return between here and the reset at the end, or later typing would go unnoticed as a
    // change.
    pagesFilling = true;
    const batchwizclass2* list = BatchWizClass::batch2;
    if (list) {
        for (const auto& [edit, number] : numbered) edit->setText(toQ(list->getString(number)));
        FunctionsFilenameEdit->setText(toQ(list->functionsfilename));
        BWOFilenameEdit->setText(toQ(list->bwofilename));
        VEOFilenameEdit->setText(toQ(list->veofilename));
        HTMLReportScriptsEdit->setText(toQ(list->htmlreportscripts));
        // hasOption is asked here, rather than the bits of optionflags tested directly, because
        // that word may hold NotSet instead of real bits.
        DisableLinkMediaTypeChecking->setChecked(list->hasOption(batchwizclass2::NoMediaTypeCheck));
        IgnoreQueryStringsWhenFollowingLinks->setChecked(list->hasOption(batchwizclass2::IgnoreQueryStrings));
        DontCrawlNoFollow->setChecked(list->hasOption(batchwizclass2::NoCrawlNoFollow));
        DontCrawlRobotsNoFollow->setChecked(list->hasOption(batchwizclass2::NoCrawlRobotsNoFollow));
    } else {
        for (const auto& [edit, number] : numbered) edit->clear();
        for (QLineEdit* edit : {FunctionsFilenameEdit, BWOFilenameEdit, VEOFilenameEdit, HTMLReportScriptsEdit})
            edit->clear();
        DisableLinkMediaTypeChecking->setChecked(false);
        // Ticked even without a list, because ignoring query strings is the default, as the click
        // handler also assumes for an unset word.
        IgnoreQueryStringsWhenFollowingLinks->setChecked(true);
    }
    pagesFilling = false;
}

void TBatchWizardForm::browseListFile(QLineEdit* edit)
{
    // The list may be null. The chosen name is then shown in the edit only, while with a list it
    // is stored there too. A cancelled dialog returns before either is touched.
    batchwizclass2* list = BatchWizClass::batch2;
    const BatchWizClass* current = BatchWizClass::current();
    StrStore folder;
    if (current) {
        const std::u16string listFile(current->openListFile.c_str());
        // Keeps everything up to and including the last slash: "/home/u/list" has it at 7, so 8
        // characters remain, "/home/u/". If there is no slash, find_last_of returns npos, adding 1
        // wraps it to 0, and the folder is empty.
        folder.setString(listFile.substr(0, listFile.find_last_of(u'/') + 1).c_str());
    }
    if (edit == FunctionsFilenameEdit) {
        std::vector<StrStore> files;
        if (!KyBatchFileChoice::chooseFiles(this, u"Specify Batch Wizard Functions Files",
                                            fileTypes(u"User Function Files (*.txt,*.qfn)", u"*.txt;*.qfn"), folder, files))
            return;
        std::u16string joined;
        for (const StrStore& file : files) {
            // The separator goes before every file but the first, so two files give
            // "/a/f.txt;/a/g.qfn" with no stray semicolon at the end. The result replaces the
            // earlier contents of the field and isn't added to them.
            if (!joined.empty()) joined += u';';
            joined += file.c_str();
        }
        // Compares the texts, not pointers, as joined is a string object. The same selection in
        // the same order doesn't mark the list.
        if (list && list->functionsfilename.c_str() != joined) {
            list->functionsfilename.setString(joined.c_str());
            markListChanged();
        }
        edit->setText(toQ(joined));
        return;
    }
    // Any edit that is neither of the functions nor of the VEO field is handled as the BWO field,
    // so a fourth kind of file would need a branch of its own here.
    const bool veo = edit == VEOFilenameEdit;
    StrStore chosen;
    if (!KyBatchFileChoice::chooseFile(this, false,
                                       veo ? u"Specify Validator Engine Options (VEO) File"
                                           : u"Specify Batch Wizard Options (BWO) File",
                                       veo ? fileTypes(u"Validator Engine Options (*.veo)", u"*.veo")
                                           : fileTypes(u"Batch Wizard Options (*.bwo)", u"*.bwo"),
                                       StrStore(), folder, chosen))
        return;
    // The setter's result decides whether the list is marked as changed; the edit is updated in
    // either case.
    if (list && (veo ? list->setVEOFilename(chosen.c_str()) : list->setBWOFilename(chosen.c_str()))) markListChanged();
    edit->setText(toQ(chosen));
}

void TBatchWizardForm::editList(QLineEdit* edit, int mode, const char16_t* prompt)
{
    if (!edit) return;
    // One editor is made on first use, owned by the form and shared by all fields that call this
    // method.
    if (!listEditor) listEditor = new TKyListEditorForm(this);
    // reset must come before setMode and the caption, so that nothing from the previously edited
    // field carries over and the new settings aren't wiped.
    listEditor->reset();
    listEditor->setMode(mode);
    listEditor->caption.setString(prompt ? prompt : u"");
    const QString before = edit->text();
    TKyListEditorForm::editList(this, listEditor, edit, u';');
    // The texts are compared because a change made by code doesn't emit textEdited. Leaving the
    // editor without a change keeps the list unmarked. The new text itself reaches batch2 with the
    // next updateOptions(OptionsFromPages).
    if (edit->text() != before) markListChanged();
}

void TBatchWizardForm::CIAllButtonClick()
{
    if (KyTaskDialogMBW(this,
                        u"All targets can be compared case insensitively by simply setting this field to \"*\".\n\n"
                        u"Would you like to do this?",
                        u"Quillmark: Set Field to \"*\"?", MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND,
                        u"Compare all targets case insensitively?")
        != IDYES)
        return;
    // Tested before the text is set, since afterwards the field would be "*" in any case. A field
    // that already holds "*" leaves the list unmarked, and any answer but Yes has returned above
    // with the field untouched.
    if (CITargetStringsEdit->text() != QStringLiteral("*")) markListChanged();
    CITargetStringsEdit->setText(QStringLiteral("*"));
}
