// The Batch Wizard's options and target properties dialogs offscreen, answered through their test
// runners: OK brings every number into its range (with the two messages of the number of targets),
// Cancel keeps the options, an options file's numbers are brought into range too; the properties
// dialog shows the pages of the target's kind, writes only what changed, asks about a doubtful
// limit-to text, and its changes re-sort the target in the window.
#include <algorithm>
#include <cstdlib>

#include "../editor/GuiTestSupport.h"
#include "BatchWindowSupport.h"
#include "TKyListEditorForm.h"
#include "TWizOptForm.h"
#include "TWizardPropertiesForm.h"
#include "fileinfoextraclass.h"
#include "interfaceclass.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace batchtest;

namespace {

using Target = BatchWizTargetClass;

// Drives the options and properties dialogs without a person at the screen. Each dialog class has
// a static modalRunner; options() and properties() install one, open the dialog through the window
// as a user would, run the test's edits on the filled dialog and press OK or leave with Cancel.
// The tests then compare the program's options, the target records, the model columns and the
// recorded message boxes. The runners outlive a single call, so they are cleared after each test.
class WizardDialogs : public BatchWindowTest {
protected:
    // The runners are static and hold lambdas that refer to locals of the finished test. They are
    // cleared before the base class takes the window down, so that nothing can call into them
    // afterwards.
    void TearDown() override
    {
        TWizOptForm::modalRunner = nullptr;
        TWizardPropertiesForm::modalRunner = nullptr;
        TKyListEditorForm::modalRunner = nullptr;
        BatchWindowTest::TearDown();
    }
    // Opens the options dialog; edit runs on the filled dialog, which is then closed with answer.
    void options(const std::function<void(TWizOptForm&)>& edit, int answer)
    {
        // The lambda refers to edit and answer, which works because OptionsWizardClick returns
        // only after the dialog has been answered. The runner stays installed after that and must
        // not be used again without being replaced.
        TWizOptForm::modalRunner = [&](TWizOptForm& dialog) {
            edit(dialog);
            // The handler that checks the fields is called by hand, since returning Accepted does
            // not press a button.
            if (answer == QDialog::Accepted) dialog.OKBtnClick();
            return answer;
        };
        form->OptionsWizardClick(nullptr);
    }
    // Joins caption and main instruction of each recorded box into one line, so a test can compare
    // kind, number and order of the messages at once.
    std::vector<std::string> captions()
    {
        std::vector<std::string> out;
        for (const auto& box : sandbox.boxes.boxes) out.push_back(u8(box.caption) + " | " + u8(box.mainInstruction));
        return out;
    }
    // Shows the properties of target; edit runs on the filled dialog, OK is pressed.
    int properties(Target* target, const std::function<void(TWizardPropertiesForm&)>& edit)
    {
        TWizardPropertiesForm::modalRunner = [&](TWizardPropertiesForm& dialog) {
            edit(dialog);
            dialog.OKBtnClick();
            // The result is read from the dialog and not assumed: when OK is turned down after a
            // question, it is still 0.
            return dialog.result();
        };
        // This is the window's own answer, such as ShowDone, and not the dialog's result code.
        return form->WizardPopupShow(form, target, 0);
    }
};

// ---- options dialog ----

TEST_F(WizardDialogs, OkBringsEachNumberIntoItsRange)
{
    // The field is the object name of a line edit and option reads the number that OK stored for
    // it.
    struct Case {
        const char* field;
        const char* typed;
        std::function<long long(const BatchWizClass&)> option;
        long long expected;
    };
    // The rows work on the same program options one after the other, so their order counts: the
    // emptied field is expected to give 100, the value that the 500 before it left behind. The
    // lower ends differ too, as -3 becomes 0 in one spread and -5 becomes 10 in the other.
    const Case cases[] = {
        {"MaximumHTTPRequests", "0", [](const BatchWizClass& o) { return o.maxConcurrentHTTPRequests; }, 1},
        {"MaximumHTTPRequests", "500", [](const BatchWizClass& o) { return o.maxConcurrentHTTPRequests; }, 100},
        {"MaximumHTTPRequests", "", [](const BatchWizClass& o) { return o.maxConcurrentHTTPRequests; }, 100},
        {"URLTimeout", "0", [](const BatchWizClass& o) { return o.urlDownloadTimeout; }, 1},
        {"URLTimeout", "5000", [](const BatchWizClass& o) { return o.urlDownloadTimeout; }, 1000},
        {"ReportsPerPageEdit", "0", [](const BatchWizClass& o) { return o.reportsPerPage; }, 1},
        {"NavSpreadEdit", "-3", [](const BatchWizClass& o) { return o.reportNavSpread; }, 0},
        {"SourceSpreadEdit", "-5", [](const BatchWizClass& o) { return o.reportSourceSpread; }, 10},
        {"PreRequestWait", "2000000", [](const BatchWizClass& o) { return o.preRequestWaitMs; }, 1000000},
        {"PreRequestWait", "-1", [](const BatchWizClass& o) { return o.preRequestWaitMs; }, 0},
        {"MaximumTargetsEdit", "0", [](const BatchWizClass& o) { return static_cast<long long>(o.targetListLimit); }, 1},
    };
    for (const Case& c : cases) {
        // setText goes past the validator of a line edit, so values that could not be typed still
        // reach the range check behind OK.
        options([&](TWizOptForm& dialog) { dialog.findChild<QLineEdit*>(QString::fromLatin1(c.field))->setText(c.typed); },
                QDialog::Accepted);
        EXPECT_EQ(c.option(*BatchWizClass::of(program->batchOptions)), c.expected) << c.field << " " << c.typed;
    }
    // These corrections are made without a message, even the one for the number of targets, where
    // 0 becomes 1.
    EXPECT_TRUE(sandbox.boxes.boxes.empty());
}

TEST_F(WizardDialogs, TheNumberOfTargetsAboveTheLimitAndAboveFiveThousandIsToldOnce)
{
    // The boxes are cleared on each call, so the captions returned belong to this one run of the
    // dialog.
    const auto type = [&](const char* text) {
        sandbox.boxes.boxes.clear();
        options([&](TWizOptForm& dialog) { dialog.MaximumTargetsEdit->setText(text); }, QDialog::Accepted);
        return captions();
    };
    // 99999 is first cut to 30000, which gives the first message; 30000 is still above 5000, which
    // gives the second.
    EXPECT_EQ(type("99999"), (std::vector<std::string>{
                                 "Quillmark: Maximum Targets | Maximum targets is over the limit.",
                                 "Quillmark: Maximum Targets | The maximum number of targets is greater than 5000."}));
    EXPECT_EQ(BatchWizClass::of(program->batchOptions)->targetListLimit, 30000u);
    // The full text has to be looked at here, because the next call of type() clears the recorded
    // boxes.
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].text),
              "The maximum targets was over the limit of 30000. It has been changed to 30000.\n\nSee the documentation "
              "for a way to change this limit.");
    // 6000 is below the limit of 30000 but above 5000, so only the second message is left.
    EXPECT_EQ(type("6000"), (std::vector<std::string>{
                                "Quillmark: Maximum Targets | The maximum number of targets is greater than 5000."}));
    EXPECT_EQ(type("6000"), std::vector<std::string>{}) << "no change, no message";
    EXPECT_EQ(BatchWizClass::of(program->batchOptions)->targetListLimit, 6000u);
}

TEST_F(WizardDialogs, CancelKeepsTheOptionsAndEveryShowTakesAFreshCopy)
{
    // A copy by value, so the comparisons below hold even though the program's options change
    // later in the test.
    const BatchWizClass before(*BatchWizClass::of(program->batchOptions));
    options(
        [&](TWizOptForm& dialog) {
            dialog.MaximumHTTPRequests->setText(QStringLiteral("55"));
            dialog.checkBox("AutoOpenHTMLReportCheckBox")->click();
            dialog.ToolComboBox->setCurrentText(QStringLiteral("Spell check"));
            // Spell check has no modes to choose from, so picking it disables the second box at
            // once, before OK.
            EXPECT_FALSE(dialog.ToolSubtypeComboBox->isEnabled());
        },
        QDialog::Rejected);
    EXPECT_EQ(BatchWizClass::of(program->batchOptions)->maxConcurrentHTTPRequests, before.maxConcurrentHTTPRequests);
    EXPECT_EQ(BatchWizClass::of(program->batchOptions)->flags40, before.flags40);
    EXPECT_EQ(BatchWizClass::of(program->batchOptions)->tool, before.tool);
    // The mark is set while the dialog is open, as the next show checks, and has to be gone after
    // Cancel too.
    EXPECT_FALSE(BatchWizClass::of(program->batchOptions)->state & BatchWizClass::StateInUse);

    // OK takes the check box and the tool; the next show starts from the program's options.
    options(
        [&](TWizOptForm& dialog) {
            // The 55 typed before Cancel must not show up again, which proves that the fields are
            // filled anew on each show.
            EXPECT_EQ(dialog.MaximumHTTPRequests->text(), QString::number(before.maxConcurrentHTTPRequests));
            EXPECT_TRUE(BatchWizClass::of(program->batchOptions)->state & BatchWizClass::StateInUse);
            dialog.checkBox("AutoOpenHTMLReportCheckBox")->click();
            dialog.ToolComboBox->setCurrentText(QStringLiteral("Spell check"));
        },
        QDialog::Accepted);
    // The click flips the box whatever its first state was, so exclusive or gives the expected
    // value; it also proves that no other bit changed.
    EXPECT_EQ(BatchWizClass::of(program->batchOptions)->flags40, before.flags40 ^ BatchWizClass::FlagOpenReport);
    EXPECT_EQ(BatchWizClass::of(program->batchOptions)->tool, BatchWizClass::ToolSpellCheck);
}

TEST_F(WizardDialogs, TheChangeToolButtonOpensTheToolPageAndTheFirstShowTheLimitsPage)
{
    QString page;
    // Only the name of the open page matters here, so this runner notes it and leaves with Cancel.
    // It stays installed for all three shows.
    TWizOptForm::modalRunner = [&](TWizOptForm& dialog) {
        page = dialog.WizardOptionsPageControl->currentWidget()->objectName();
        return static_cast<int>(QDialog::Rejected);
    };
    form->OptionsWizardClick(nullptr);
    EXPECT_EQ(page, QStringLiteral("LimitsSheet"));
    // The click runs through to the end of the dialog before it returns, so page already holds the
    // new name on the next line.
    form->ChangeToolButton->click();
    EXPECT_EQ(page, QStringLiteral("ToolSheet"));
    form->OptionsWizardClick(nullptr);
    EXPECT_EQ(page, QStringLiteral("ToolSheet")) << "later shows keep the page";
}

TEST_F(WizardDialogs, NumbersReadFromAnOptionsFileAreBroughtIntoRange)
{
    const std::string file = temp("wild.bwo");
    // The four numbers lie below their ranges, two as 0 and two as negative numbers; each is
    // expected to come out as 1.
    writeFile(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quillmark version=\"22.0300\"><BatchWizardOptions "
                    "maxconcurrentrequests=\"0\" reportsperpage=\"-4\" urltimeout=\"-9\" maxtargets=\"0\"/></Quillmark>\n");
    // Imported into the dialog's copy: the fields show the values in range.
    dialogs->answer = file;
    options(
        [&](TWizOptForm& dialog) {
            // The import changes the dialog's copy only, so the fields are checked while it is
            // open and the program's options after OK.
            dialog.ValOptionsImportClick();
            EXPECT_EQ(dialog.MaximumHTTPRequests->text(), QStringLiteral("1"));
            EXPECT_EQ(dialog.ReportsPerPageEdit->text(), QStringLiteral("1"));
            EXPECT_EQ(dialog.URLTimeout->text(), QStringLiteral("1"));
            EXPECT_EQ(dialog.MaximumTargetsEdit->text(), QStringLiteral("1"));
        },
        QDialog::Accepted);
    EXPECT_EQ(BatchWizClass::of(program->batchOptions)->urlDownloadTimeout, 1);
    // The path of the imported file is part of the copy and reaches the program's options through
    // OK, like the numbers.
    EXPECT_EQ(u8(BatchWizClass::of(program->batchOptions)->lastimportfile), file);
}

// ---- properties dialog ----

TEST_F(WizardDialogs, ThePagesFollowTheTargetsKind)
{
    struct Case {
        const char* text;
        unsigned int request;
        std::vector<std::string> pages;
    };
    // The requests 0x8, 0x10 and 0x20 make a file, a folder and a web target. General and Follow
    // Links show for these three kinds, the other pages only where they apply.
    const Case cases[] = {
        {"/p/a.html", 0x8, {"General", "Follow Links"}},
        {"/p/dir", 0x10, {"General", "Folder Specific", "Follow Links", "Limit to Age"}},
        {"http://p.example/a.html", 0x20, {"General", "URL Specific", "Follow Links"}},
    };
    for (const Case& c : cases) {
        Target* target = add(c.text, c.request);
        std::vector<std::string> shown;
        properties(target, [&](TWizardPropertiesForm& dialog) {
            QTabWidget* pages = dialog.WizardPropertiesPageControl;
            // Pages that do not fit the kind are hidden, not removed, so count() includes them and
            // the visible ones have to be picked out.
            for (int i = 0; i < pages->count(); ++i)
                if (pages->isTabVisible(i)) shown.push_back(pages->tabText(i).toStdString());
            EXPECT_EQ(dialog.windowTitle().toStdString(), std::string("Target Properties for ") + c.text);
        });
        EXPECT_EQ(shown, c.pages) << c.text;
    }
}

TEST_F(WizardDialogs, OkWritesOnlyWhatChangedAndTheWindowResortsTheTarget)
{
    Target* target = add("/q/m.html", 0x8);
    // The target gets an extension list of its own from the shared pool, so that typing
    // "(default)" later has something to take away.
    target->flExtensions = Target::mflextensions.getOrAdd(u"htm");
    // Adding the target marked the list as changed. The mark is reset so that the next check sees
    // only what the dialog does.
    list().setSaved(true);
    // OK without an edit counts as done but writes nothing: the dialog reports no change and the
    // list stays saved.
    EXPECT_EQ(properties(target, [](TWizardPropertiesForm&) {}), TBatchWizardForm::ShowDone);
    EXPECT_FALSE(form->propertiesDialog->targetChanged);
    EXPECT_TRUE(list().isSaved());

    // With these two neighbours the order is b, m, z. Renaming m to zz has to move the target from
    // the middle to the end.
    add("/q/b.html", 0x8);
    add("/q/z.html", 0x8);
    list().setSaved(true);
    // Five fields change in one go. Only "(default)" in small letters means the default; the same
    // word in capitals is stored as an ordinary list. The depth -7 is raised to -1.
    properties(target, [](TWizardPropertiesForm& dialog) {
        dialog.TargetEdit->setText(QStringLiteral("/q/zz.html"));
        dialog.FollowLinksCheckBox->setChecked(true);
        dialog.ExtensionsEdit->setText(QStringLiteral("(default)"));
        dialog.MIMETypesEdit->setText(QStringLiteral("(DEFAULT)"));
        dialog.DepthEdit->setText(QStringLiteral("-7"));
    });
    EXPECT_TRUE(form->propertiesDialog->targetChanged);
    EXPECT_EQ(target->flExtensions, nullptr) << "\"(default)\" is the options' default again";
    ASSERT_NE(target->flMimeTypes, nullptr);
    EXPECT_EQ(u8(*target->flMimeTypes), "(DEFAULT)");
    EXPECT_EQ(target->flDepthLimit, -1);
    EXPECT_EQ(arrayOrder(), (std::vector<std::string>{"/q/b.html", "/q/z.html", "/q/zz.html"}));
    // The column shows only the file name, while the array is ordered by the full text; both have
    // to end up in the same order.
    EXPECT_EQ(column(KyBatchTargetModel::ColumnTarget), (std::vector<std::string>{"b.html", "z.html", "zz.html"}));
    // The renamed target is now in the third row: F for a file, L for followed links.
    EXPECT_EQ(column(KyBatchTargetModel::ColumnFlags)[2], "FL");
    EXPECT_FALSE(list().isSaved());

    // Follow links off: only its flag goes; the limit-to text, lists and depth stay.
    const long long depth = target->flDepthLimit;
    properties(target, [](TWizardPropertiesForm& dialog) {
        dialog.FollowLinksCheckBox->setChecked(false);
        dialog.DepthEdit->setText(QStringLiteral("3"));
        dialog.LimitToEdit->setText(QStringLiteral("/elsewhere/"));
    });
    EXPECT_FALSE(target->flags & Target::FlagFollowLinks);
    // The typed 3 is dropped, because the follow links fields are not written while the box is
    // off; the depth is still the -1 from before.
    EXPECT_EQ(target->flDepthLimit, depth);
    EXPECT_EQ(u8(*target->flMimeTypes), "(DEFAULT)");
}

TEST_F(WizardDialogs, ADoubtfulLimitToTextIsAskedAboutAndNoKeepsTheDialogOpen)
{
    Target* target = add("http://site.example/dir/page.html", 0x20);
    struct Case {
        const char* limit;
        bool asks;
    };
    // No question comes as long as the text stays on the target's host, in capitals or with * for
    // the scheme, and even for another folder of that host. Only the foreign host in the last row
    // is doubtful.
    const Case cases[] = {
        {"http://site.example/dir/page.html/", false},  // the "/" is dropped for the second look
        {"HTTP://SITE.EXAMPLE/", false},
        {"*:site.example/other/", false},
        {"http://other.example/", true},
    };
    for (const Case& c : cases) {
        sandbox.boxes.boxes.clear();
        // The answer has to be waiting before the dialog opens, because the question comes up
        // inside OKBtnClick.
        sandbox.boxes.answer(IDNO);
        // -1 is neither of the two results expected below, so a runner that was not called cannot
        // pass for one that was.
        int result = -1;
        bool openOnFollowLinks = false;
        // properties() is not used here, because the open page has to be read after OK and before
        // the dialog goes away.
        TWizardPropertiesForm::modalRunner = [&](TWizardPropertiesForm& dialog) {
            // The limit-to text counts only with this box on; without it OK would leave the field
            // aside.
            dialog.FollowLinksCheckBox->setChecked(true);
            dialog.LimitToEdit->setText(QString::fromLatin1(c.limit));
            dialog.OKBtnClick();
            result = dialog.result();
            openOnFollowLinks = dialog.WizardPropertiesPageControl->currentWidget() == dialog.FollowLinksSheet;
            return result;
        };
        form->WizardPopupShow(form, target, 0);
        EXPECT_EQ(!sandbox.boxes.boxes.empty(), c.asks) << c.limit;
        if (c.asks) {
            EXPECT_EQ(u8(sandbox.boxes.boxes[0].caption), "Quillmark: Continue?");
            EXPECT_EQ(result, 0) << "No leaves the dialog open";
            // The dialog turns to the page with the doubtful text, so the user sees what was asked
            // about.
            EXPECT_TRUE(openOnFollowLinks);
            StrStore limit;
            // After No the target must not have taken the refused text.
            EXPECT_NE(u8(target->getStringAux(limit, 0x800)), c.limit);
        } else {
            EXPECT_EQ(result, QDialog::Accepted);
        }
    }
}

TEST_F(WizardDialogs, CredentialsArePassedOnlyWithTheirBoxAndPostDataGoesWithNone)
{
    Target* target = add("http://site.example/form", 0x20);
    ASSERT_NE(target->fiecptr, nullptr);
    target->fiecptr->setUsername(u"kept");
    // "(none)" and an emptied box both mean a GET.
    for (const QString& emptied : {QStringLiteral("(none)"), QString()}) {
        SCOPED_TRACE(emptied.toStdString());
        // The post data is set again in each round, since the round before has removed it.
        target->fiecptr->setSendStream(u"a=1");
        properties(target, [&](TWizardPropertiesForm& dialog) {
            EXPECT_EQ(dialog.PostDataEdit->text(), QStringLiteral("a=1"));
            EXPECT_FALSE(dialog.UsernameEdit->isEnabled());
            // setText also works on a disabled edit. The text typed here must not reach the
            // target, because the box for credentials is off.
            dialog.UsernameEdit->setText(QStringLiteral("typed"));
            dialog.PostDataEdit->setText(emptied);
        });
        EXPECT_EQ(std::u16string(target->fiecptr->getUsername()), u"kept");
        EXPECT_EQ(target->fiecptr->sendStream, nullptr);
        // The letter O for POST is gone together with the post data, and only U is left.
        EXPECT_EQ(column(KyBatchTargetModel::ColumnFlags)[0], "U");
    }

    // The list editor of the media types splits on commas.
    QString shown;
    // This runner answers a second dialog that opens from within the first, so both runners are in
    // use at the same time.
    TKyListEditorForm::modalRunner = [&](TKyListEditorForm& editor) {
        shown = editor.Memo1->toPlainText();
        editor.Memo1->setPlainText(QStringLiteral("text/html\n\ntext/css"));
        return static_cast<int>(QDialog::Accepted);
    };
    properties(target, [](TWizardPropertiesForm& dialog) {
        dialog.FollowLinksCheckBox->setChecked(true);
        dialog.MIMETypesEdit->setText(QStringLiteral("a, b,,c"));
        // The button's handler opens the list editor and returns after it is closed; only then
        // does properties() press OK and write the new text.
        dialog.MIMETypesEditButtonClick();
    });
    // Empty parts fall away in both directions, but spaces are kept: "a, b,,c" shows as three
    // lines, the second with its leading space, and the blank line typed in the editor is gone
    // from the stored list.
    EXPECT_EQ(shown, QStringLiteral("a\n b\nc"));
    ASSERT_NE(target->flMimeTypes, nullptr);
    EXPECT_EQ(u8(*target->flMimeTypes), "text/html,text/css");
}

// ---- what the dialogs and the window show ----

// Labels with an access key whose key reaches nothing: each such label needs a buddy.
std::vector<std::string> labelsWithoutBuddy(const QWidget& root)
{
    std::vector<std::string> out;
    for (const QLabel* label : root.findChildren<QLabel*>()) {
        const QString text = label->text();
        // A single & marks the access key, and && is a plain ampersand. Rich text is left out
        // because & starts an entity there.
        if (text.contains(QLatin1Char('&')) && !text.contains(QStringLiteral("&&"))
            && label->textFormat() != Qt::RichText && !label->buddy())
            out.push_back(text.toStdString());
    }
    return out;
}

// Check boxes narrower than their caption on the visible page.
std::vector<std::string> cutBoxes(const QWidget& page)
{
    std::vector<std::string> out;
    // sizeHint() is the width the caption needs. Only visible boxes are measured, so the dialog
    // has to be shown and laid out before this is called.
    for (const QCheckBox* box : page.findChildren<QCheckBox*>())
        if (box->isVisible() && box->width() < box->sizeHint().width()) out.push_back(box->text().toStdString());
    return out;
}

TEST_F(WizardDialogs, TheOptionsDialogListsEachModeOnceHeadsItsGroupsAndTakesNoSignsInPageNumbers)
{
    program->runtime.engineFolder.setString(w(QXE_ENGINE_DIR).c_str());
    // The engine's configuration has to be loaded before the dialog opens, because the edit
    // function already gets it filled. A negative result ends the test here.
    ASSERT_GE(program->runtime.loadDLLConfig(), 0);
    std::vector<std::string> modes, labels, unbuddied, cut;
    std::string nav, perPage;
    options(
        [&](TWizOptForm& dialog) {
            for (int i = 0; i < dialog.ToolSubtypeComboBox->count(); ++i)
                modes.push_back(dialog.ToolSubtypeComboBox->itemText(i).toStdString());
            for (const QLabel* label : dialog.findChildren<QLabel*>())
                labels.push_back(label->text().toStdString());
            unbuddied = labelsWithoutBuddy(dialog);
            // Key events pass through the validator, unlike setText, so this shows what a user can
            // really enter.
            QTest::keyClicks(dialog.NavSpreadEdit, QStringLiteral("-4"));
            QTest::keyClicks(dialog.ReportsPerPageEdit, QStringLiteral("-7"));
            nav = dialog.NavSpreadEdit->text().toStdString();
            perPage = dialog.ReportsPerPageEdit->text().toStdString();
            dialog.show();
            // The smallest size allowed is the hardest case for the captions, so the boxes are
            // measured at it.
            dialog.resize(dialog.minimumSize());
            for (QTreeWidgetItemIterator it(dialog.WizardOptionsTreeView); *it; ++it) {
                dialog.WizardOptionsTreeView->setCurrentItem(*it);
                // Choosing a tree item switches the page; its layout is settled only after the
                // waiting events have run, and before that the widths would be wrong.
                QApplication::processEvents();
                for (const std::string& box : cutBoxes(*dialog.WizardOptionsPageControl->currentWidget()))
                    cut.push_back(box);
            }
        },
        QDialog::Rejected);
    // The whole list is compared, so a mode listed twice fails just like one that is absent.
    EXPECT_EQ(modes, (std::vector<std::string>{"Full", "Errors and warnings", "Errors only", "Accessibility"}));
    for (const char* heading :
         {"Include in the target's link report:", "Include these additional columns in the link report:",
          "Other reports (under the 'Other Reports' section):"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), heading), labels.end()) << heading;
    EXPECT_EQ(unbuddied, std::vector<std::string>{});
    EXPECT_EQ(cut, std::vector<std::string>{});
    // The typed signs are refused; the digits stay after the numbers shown.
    EXPECT_EQ(nav, std::to_string(BatchWizClass::of(program->batchOptions)->reportNavSpread) + "4");
    // The refused minus leaves only the digit, which lands behind the number shown: a 20 in the
    // field would read 207.
    EXPECT_EQ(perPage, std::to_string(BatchWizClass::of(program->batchOptions)->reportsPerPage) + "7");
}

TEST_F(WizardDialogs, ThePropertiesDialogGivesEveryKeyItsEditShowsHintsAsTextAndCutsNoCaption)
{
    // A folder is used because it shows the most pages of the three kinds, so more captions get
    // measured.
    Target* target = add("/p/dir", 0x10);
    std::vector<std::string> unbuddied, cut, tips;
    properties(target, [&](TWizardPropertiesForm& dialog) {
        unbuddied = labelsWithoutBuddy(dialog);
        dialog.show();
        dialog.resize(dialog.minimumSize());
        QTabWidget* pages = dialog.WizardPropertiesPageControl;
        for (int i = 0; i < pages->count(); ++i) {
            // A hidden page cannot be brought up by the user and has no layout to measure.
            if (!pages->isTabVisible(i)) continue;
            pages->setCurrentIndex(i);
            QApplication::processEvents();
            for (const std::string& box : cutBoxes(*pages->currentWidget()))
                cut.push_back(box);
        }
        for (const QLineEdit* edit : {dialog.ExtensionsEdit, dialog.Extensions_NoFollowEdit, dialog.MIMETypesEdit})
            tips.push_back(edit->toolTip().toStdString());
    });
    EXPECT_EQ(unbuddied, std::vector<std::string>{});
    EXPECT_EQ(cut, std::vector<std::string>{});
    // The count is asserted before tips[0] is read at the end of the test.
    ASSERT_EQ(tips.size(), 3u);
    for (const std::string& tip : tips) {
        EXPECT_EQ(tip.find('|'), std::string::npos) << tip;
        // The line break in front shows that this advice stands on a line of its own below the
        // first one.
        EXPECT_NE(tip.find("\nUse \"(default)\" for \""), std::string::npos) << tip;
    }
    // rfind with start position 0 can only match at the very beginning, so this tests how the tip
    // starts.
    EXPECT_EQ(tips[0].rfind("Extensions to follow (comma separated list)\n", 0), 0u) << tips[0];
}

TEST_F(WizardDialogs, TheWindowAndItsDialogsComeBackWhereTheyWereLeft)
{
    interfaceclass* ui = program->interfaceRecord;
    ASSERT_NE(ui, nullptr);
    // The options dialog: its size when closed is its size at the next show.
    options([](TWizOptForm& dialog) { dialog.resize(dialog.minimumWidth() + 40, dialog.minimumHeight() + 30); },
            QDialog::Rejected);
    // A length above 0 shows that closing stored a position, even though the dialog was left with
    // Cancel.
    EXPECT_GT(ui->batchWizardOptionsFormPosition.length, 0);
    QSize shown;
    options([&](TWizOptForm& dialog) { shown = dialog.size(); }, QDialog::Rejected);
    // The window keeps the dialog object after closing it, so its minimum size can still be asked
    // for below.
    ASSERT_NE(form->optionsDialog, nullptr);
    // As far as the screen holds it: a stored size is cut to the screen, never below the minimum.
    const QSize minimum = form->optionsDialog->minimumSize();
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    // With a minimum width of 600, for example, 640 was asked for: a screen of 620 gives 620, and
    // one of 500 gives 600, because the minimum wins.
    EXPECT_EQ(shown, QSize(std::max(minimum.width(), std::min(minimum.width() + 40, screen.width())),
                           std::max(minimum.height(), std::min(minimum.height() + 30, screen.height()))));

    // The properties dialog keeps its size.
    Target* target = add("/p/a.html", 0x8);
    int width = 0;
    properties(target,
               [&](TWizardPropertiesForm& dialog) { dialog.resize(dialog.minimumWidth() + 50, dialog.height()); });
    EXPECT_GT(ui->batchWizardPropertiesFormPosition.length, 0);
    // The width is taken relative to the minimum, so the test does not depend on fonts or style.
    properties(target, [&](TWizardPropertiesForm& dialog) { width = dialog.width() - dialog.minimumWidth(); });
    EXPECT_EQ(width, 50);

    // The window: hidden at one size, shown again at it.
    form->resize(720, 560);
    form->hide();
    EXPECT_GT(ui->batchWizardFormPosition.length, 0);
    // The size is changed while the window is hidden, so getting 720 by 560 back proves that
    // show() restores the stored size and does not just keep the last one.
    form->resize(900, 600);
    form->show();
    // The size is settled only once the window is really on the screen, so the check waits for
    // that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    EXPECT_EQ(form->size(), QSize(720, 560));
}

TEST_F(WizardDialogs, AtItsDefaultWidthTheWindowShowsTheRunButtonsAndSaveFollowsTheChangedMark)
{
    form->resize(684, 585);
    QApplication::processEvents();
    // A toolbar hides buttons that do not fit its width, so isVisible() tells whether they have
    // room.
    for (const char* name : {"PlayBtn", "StopBtn"})
        EXPECT_TRUE(form->WiardToolBar->findChild<QToolButton*>(QString::fromLatin1(name))->isVisible()) << name;
    EXPECT_GE(form->PlayBtn->width(), form->PlayBtn->fontMetrics().horizontalAdvance(QStringLiteral("Resume")));

    // Runs one idle round by hand. The tick is reset first so that two rounds in quick succession
    // both bring the window up to date.
    const auto idle = [this] {
        form->lastSelectionRefreshTick = 0;
        form->OnIdle();
    };
    QToolButton* save = form->WiardToolBar->findChild<QToolButton*>(QStringLiteral("FileSaveBtn"));
    idle();
    // An empty new list has nothing to save, so the button is off and the title has no star.
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(form->windowTitle().toStdString(), "Batch Wizard - Quillmark Orvane");
    // Targets added to a new list mark it; the toolbar's Save follows the menu's.
    ASSERT_NE(add("/p/a.html", 0x8), nullptr);
    // The button, the menu entry and the title do not change when the target is added; they follow
    // in the next idle round.
    idle();
    EXPECT_TRUE(form->action("FileSave")->isEnabled());
    EXPECT_TRUE(save->isEnabled());
    EXPECT_EQ(form->windowTitle().toStdString(), "* Batch Wizard - Quillmark Orvane");
    // The help link stays beside the tool line once the list has targets.
    form->updateStatusBar2(nullptr, KyBatchWizardLink::StatusClear);
    EXPECT_NE(form->ToolHTMLabel->text().toStdString().find("Online Batch Wizard Help"), std::string::npos);
    EXPECT_NE(form->action("TargetAddFile")->statusTip().toStdString().find("Example: /home/"), std::string::npos);
}

}  // namespace

QM_GUI_TEST_MAIN()
