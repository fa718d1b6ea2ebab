// The Editor Options dialog on real widgets, offscreen: the number edits' accept rules, the style
// choice, the results font (a font the system lacks is stored as none), OK writing back and Cancel
// discarding; and through the Options menu: the settings stored after OK, the restart notice when
// the chosen style differs from the one in force, even after Cancel.
#include "MainWindowTestSupport.h"

#include "interfaceclass.h"
#include "prgconfigclass.h"

#include "KyOptionsFeature.h"
#include "TEditorOptionsForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace coretest;

namespace {

class EditorOptions : public mwtest::MainWindowTest {
public:
    prgconfigclass& config() { return *program->configRecord; }
    interfaceclass& ui() { return *program->interfaceRecord; }

protected:
    std::unique_ptr<TEditorOptionsForm> makeDialog()
    {
        auto dialog = std::make_unique<TEditorOptionsForm>(nullptr, config(), ui());
        dialog->show();
        return dialog;
    }
    static void select(TEditorOptionsForm& dialog, const char16_t* node)
    {
        dialog.EditorOptionsTreeView->setCurrentItem(
            dialog.EditorOptionsTreeView->findItems(QString::fromStdU16String(node), Qt::MatchExactly | Qt::MatchRecursive)
                .value(0));
    }
};

TEST_F(EditorOptions, NumberEditsFollowTheirAcceptRules)
{
    struct Case {
        const char* edit;
        const char* text;
        std::function<int64_t(EditorOptions&)> setting;
        int64_t expected;
    };
    const Case cases[] = {
        {"TabWidthEdit", "0", [](EditorOptions& t) { return t.config().tabWidth; }, 4},
        {"TabWidthEdit", "8", [](EditorOptions& t) { return t.config().tabWidth; }, 8},
        {"RightMarginEdit", "1", [](EditorOptions& t) { return t.config().rightMargin; }, 80},
        {"RightMarginEdit", "2", [](EditorOptions& t) { return t.config().rightMargin; }, 2},
        {"FocusTimeEdit", "", [](EditorOptions& t) { return t.config().focusTime; }, 500},
        {"IndentWidthEdit", "x", [](EditorOptions& t) { return t.config().indentWidth; }, 1},
        {"MaxLineLengthEdit", "100", [](EditorOptions& t) { return t.ui().maxLineLengthToParse; }, 256},
        {"MaxLineLengthEdit", "5000", [](EditorOptions& t) { return t.ui().maxLineLengthToParse; }, 5000},
        {"MaxDocsBeforeSingleLineTabsEdit", "3", [](EditorOptions& t) { return t.ui().maxDocsWithMultilineTabs; }, 5},
        {"MaxDocsBeforeSingleLineTabsEdit", "6", [](EditorOptions& t) { return t.ui().maxDocsWithMultilineTabs; }, 6},
    };
    for (const Case& c : cases) {
        config().tabWidth = 4;
        config().rightMargin = 80;
        config().focusTime = 500;
        config().indentWidth = 1;
        ui().maxLineLengthToParse = 2000;
        ui().maxDocsWithMultilineTabs = 100;
        auto dialog = makeDialog();
        auto* edit = dialog->findChild<QLineEdit*>(QString::fromLatin1(c.edit));
        ASSERT_NE(edit, nullptr) << c.edit;
        edit->setText(QString::fromLatin1(c.text));
        QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(c.setting(*this), c.expected) << c.edit << " = \"" << c.text << "\"";
    }
}

TEST_F(EditorOptions, OkWritesTheCopiesBackAndCancelDiscardsThem)
{
    config().flags40 &= ~prgconfigclass::UpperCaseTags;
    ui().flags2 &= ~0x2u;
    config().tabWidth = 4;
    for (bool ok : {false, true}) {
        auto dialog = makeDialog();
        select(*dialog, u"HTML/Autotype");
        EXPECT_EQ(dialog->pageName(), QStringLiteral("EditorHTMLSheet"));
        QCheckBox* upper = dialog->checkBox("InsertHTMLUppercase");
        QCheckBox* validate = dialog->checkBox("AutoValidateWhenOpenedCheckBox");
        ASSERT_TRUE(upper && validate);
        EXPECT_FALSE(upper->isChecked());
        QTest::mouseClick(upper, Qt::LeftButton);
        validate->click();
        dialog->TabWidthEdit->setText(QStringLiteral("6"));
        QTest::mouseClick(ok ? dialog->OKBtn : dialog->CancelBtn, Qt::LeftButton);
        EXPECT_EQ((config().flags40 & prgconfigclass::UpperCaseTags) != 0, ok);
        EXPECT_EQ((ui().flags2 & 0x2u) != 0, ok);
        EXPECT_EQ(config().tabWidth, ok ? 6 : 4);
    }
    // A second showing starts from the records again.
    auto dialog = makeDialog();
    EXPECT_TRUE(dialog->checkBox("InsertHTMLUppercase")->isChecked());
    EXPECT_EQ(dialog->TabWidthEdit->text(), QStringLiteral("6"));
}

TEST_F(EditorOptions, StyleChoiceAndResultsFontAreStored)
{
    ASSERT_EQ(program->styleInUse, 0);
    const QString present = QFontDatabase::families().value(0);
    ASSERT_FALSE(present.isEmpty());
    struct Case {
        QString font;
        std::u16string stored;
    };
    const Case cases[] = {
        {QStringLiteral("Segoe UI"), u""},
        {QStringLiteral("No Such Font Family 42"), u""},
        {present, present.toStdU16String()},
    };
    for (const Case& c : cases) {
        auto dialog = makeDialog();
        select(*dialog, u"Style / Theme");
        // The list shows the chosen style, else the one in force.
        EXPECT_EQ(dialog->StyleThemeComboBox->currentText(),
                  program->styleChosen < 0 ? QStringLiteral("Normal / Light") : QStringLiteral("Dark"));
        dialog->StyleThemeComboBox->setCurrentText(QStringLiteral("Dark"));
        dialog->ResultsFontComboBox->setEditText(c.font);
        QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
        EXPECT_EQ(program->styleChosen, 1);
        EXPECT_EQ(u8(std::u16string(ui().resultsWindowFontName.c_str())), u8(c.stored)) << c.font.toStdString();
    }
    EXPECT_EQ(program->styleInUse, 0) << "the style takes effect at the next start";
    auto dialog = makeDialog();
    select(*dialog, u"Results Window");
    EXPECT_EQ(dialog->ResultsFontComboBox->currentText(), present);
}

TEST_F(EditorOptions, FileTypesRequestOpensThatPageOnce)
{
    auto dialog = makeDialog();
    dialog->hide();
    dialog->openPageRequest = TEditorOptionsForm::OpenFileTypesPage;
    dialog->show();
    EXPECT_EQ(dialog->pageName(), QStringLiteral("FileTypesSheet"));
    EXPECT_EQ(dialog->openPageRequest, TEditorOptionsForm::PageRequestServed);
    EXPECT_EQ(dialog->NoExtensionFileTypeComboBox->itemText(0), QStringLiteral("Unrecognized"));
    dialog->FileTypesListView->setCurrentItem(nullptr);
    dialog->EditRowBtnClick();
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].text), "Please select a row to edit.");
    select(*dialog, u"Startup");
    dialog->hide();
    dialog->show();
    EXPECT_EQ(dialog->pageName(), QStringLiteral("StartupSheet"));
}

class EditorOptionsCommand : public EditorOptions {
protected:
    void SetUp() override
    {
        EditorOptions::SetUp();
        showForm();
        program->runtime.startupComplete = 1;
    }
    KyOptionsFeature& options() { return *form->features.options; }
    size_t restartNotices()
    {
        size_t count = 0;
        for (const auto& box : sandbox.boxes.boxes)
            if (box.caption == u"Quillmark: Program Restart Required") ++count;
        return count;
    }
};

TEST_F(EditorOptionsCommand, OkStoresTheSettingsAndADifferentStyleAsksForARestart)
{
    options().runDialog = [](QDialog& dialog) {
        auto& form = static_cast<TEditorOptionsForm&>(dialog);
        form.show();
        select(form, u"Style / Theme");
        form.StyleThemeComboBox->setCurrentText(QStringLiteral("Dark"));
        form.TabWidthEdit->setText(QStringLiteral("7"));
        form.OKBtn->click();
        return form.result();
    };
    options().OptionsEditorOptionsClickWork(0);
    EXPECT_EQ(config().tabWidth, 7);
    EXPECT_EQ(program->styleChosen, 1);
    EXPECT_EQ(restartNotices(), 1u);
    int stored = 0;
    EXPECT_TRUE(readSetting(u"Software\\Brightfold\\Quillmark v4\\Editor\\Interface", u"TabWidth", stored));
    EXPECT_EQ(stored, 7) << "OK stores every setting";

    // Cancel stores nothing, but the chosen style still differs from the one in force.
    options().runDialog = [](QDialog& dialog) {
        auto& form = static_cast<TEditorOptionsForm&>(dialog);
        form.show();
        form.TabWidthEdit->setText(QStringLiteral("9"));
        form.CancelBtn->click();
        return form.result();
    };
    options().OptionsEditorOptionsClickWork(0);
    EXPECT_EQ(config().tabWidth, 7);
    EXPECT_EQ(restartNotices(), 2u);
}

TEST_F(EditorOptionsCommand, MoreOptionsOpensTheResultsWindowPage)
{
    QString page;
    options().runDialog = [&page](QDialog& dialog) {
        auto& form = static_cast<TEditorOptionsForm&>(dialog);
        form.show();
        page = form.pageName();
        form.CancelBtn->click();
        return form.result();
    };
    form->actions.find(u"SpTBXItem9") ? form->actions.find(u"SpTBXItem9")->trigger()
                                      : options().OptionsEditorOptionsClickWork(KyOptionsFeature::OpenResultsPage);
    EXPECT_EQ(page, QStringLiteral("ResultsSheet"));
    EXPECT_EQ(restartNotices(), 0u);
}

}  // namespace

int main(int argc, char** argv)
{
    return runGuiTests(argc, argv);
}
