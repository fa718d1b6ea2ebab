// The Editor Options dialog on real widgets, offscreen: the number edits' accept rules, the style
// choice, the results font (a font the system lacks is stored as none), OK writing back and Cancel
// discarding; the Fonts and Colors page's sample editor (its line colours, the colour buttons
// recolouring it at once, Cancel keeping the options); and through the Options menu: the settings stored after OK, the restart notice when
// the chosen style differs from the one in force, even after Cancel.
#include "MainWindowTestSupport.h"

#include "interfaceclass.h"
#include "prgconfigclass.h"

#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyOptionsFeature.h"
#include "TEditorOptionsForm.h"

#include "KySpellChecker.h"
#include "KySpellFeature.h"
#include "KySpellOptionsDialog.h"
#include "QXEBinding.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeWidget>

using namespace coretest;

namespace {

// Gives the tests the program's own two settings records. The dialog receives them by reference
// but edits copies, so a test sets the records up before making a dialog and reads them again
// after OK or Cancel.
class EditorOptions : public mwtest::MainWindowTest {
public:
    prgconfigclass& config() { return *program->configRecord; }
    interfaceclass& ui() { return *program->interfaceRecord; }

protected:
    // Shows the dialog without running a modal loop, so control comes straight back and the test
    // clicks the buttons itself. Settings changed after this call don't reach the controls already
    // filled, so put them in the records first. The caller owns the dialog.
    std::unique_ptr<TEditorOptionsForm> makeDialog()
    {
        auto dialog = std::make_unique<TEditorOptionsForm>(nullptr, config(), ui());
        dialog->show();
        return dialog;
    }
    // Finds a page by its exact tree text at any depth and makes it current, as a user's click in
    // the tree would. A name that matches nothing gives a null item rather than a failure, so
    // check pageName() where the page matters. It is static so that lambdas without a fixture can
    // call it.
    static void select(TEditorOptionsForm& dialog, const char16_t* node)
    {
        dialog.EditorOptionsTreeView->setCurrentItem(
            dialog.EditorOptionsTreeView->findItems(QString::fromStdU16String(node), Qt::MatchExactly | Qt::MatchRecursive)
                .value(0));
    }
};

// Once the event loop runs (inside the next modal dialog's), act on that dialog as a T.
template <class T>
void onModal(std::function<void(T&)> act)
{
    // The zero timer can't fire until an event loop runs, so this must be called before the step
    // that opens the dialog; that step then blocks until act closes it. act is captured by value
    // because onModal returns long before the timer fires.
    QTimer::singleShot(0, [act] {
        auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no such modal dialog";
            // Closing the unexpected dialog ends its modal loop; otherwise the test would wait in
            // it forever instead of failing.
            if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget())) other->reject();
            return;
        }
        act(*dialog);
    });
}

// A label shows its "&" as a letter key only when it has a buddy; without one the "&" is drawn.
void expectEveryMnemonicHasABuddy(QWidget& dialog)
{
    int labelled = 0;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        const QString text = label->text();
        // Looks for an "&" directly before a character that is neither a space nor another "&":
        // "&Font" counts as a letter key, while the "&" in "Fonts & Colors" does not.
        if (!QRegularExpression(QStringLiteral("&[^&\\s]")).match(text).hasMatch()) continue;
        ++labelled;
        EXPECT_NE(label->buddy(), nullptr) << text.toStdString();
    }
    // A dialog with no such label would otherwise pass without anything having been checked.
    EXPECT_GT(labelled, 0);
}

TEST_F(EditorOptions, EveryPageNameShowsWholeInTheTree)
{
    auto dialog = makeDialog();
    // Item positions and the viewport width are settled once the window is laid out and exposed,
    // so nothing is measured before that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    QTreeWidget* tree = dialog->EditorOptionsTreeView;
    const QFontMetrics metrics(tree->font());
    int checked = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it, ++checked) {
        const QRect rect = tree->visualItemRect(*it);
        const QString text = (*it)->text(0);
        // The left edge includes the indentation of nested pages, so a deeper page has less room
        // for its name. An item starting at 40 with a text 120 wide needs a viewport of at least
        // 160. The viewport is used because the tree's own width also counts its frame and scroll
        // bar.
        EXPECT_LE(rect.left() + metrics.horizontalAdvance(text), tree->viewport()->width()) << text.toStdString();
    }
    // A lower bound, so pages can be added without touching the test, while a tree that is empty
    // or has lost pages fails.
    EXPECT_GE(checked, 17);
}

TEST_F(EditorOptions, LabelsWithALetterKeyNameTheirControl)
{
    auto dialog = makeDialog();
    expectEveryMnemonicHasABuddy(*dialog);
    const struct {
        const char* label;
        const char* control;
    } named[] = {
        {"If a file has no extension, &assume that it is of this type", "NoExtensionFileTypeComboBox"},
        {"&Font to use in Results Window (default: Segoe UI)", "ResultsFontComboBox"},
    };
    for (const auto& n : named) {
        QLabel* label = nullptr;
        // The text is compared with its "&" included, so moving the letter key in a caption also
        // means changing the table above.
        for (QLabel* each : dialog->findChildren<QLabel*>())
            if (each->text() == QString::fromUtf8(n.label)) label = each;
        ASSERT_NE(label, nullptr) << n.label;
        // Must stop the test here, since the next line reads the buddy's name.
        ASSERT_NE(label->buddy(), nullptr) << n.label;
        EXPECT_EQ(label->buddy()->objectName().toStdString(), n.control);
    }
}

TEST_F(EditorOptions, UpdatesPageDoesNotPromiseDownloads)
{
    auto dialog = makeDialog();
    select(*dialog, u"Updates");
    const QString caption = dialog->checkBox("AutoUpdateCheckBox")->text();
    EXPECT_FALSE(caption.contains(QStringLiteral("downloaded and ran"))) << caption.toStdString();
    EXPECT_TRUE(caption.contains(QStringLiteral("never downloads"))) << caption.toStdString();
}

TEST_F(EditorOptions, NumberEditsFollowTheirAcceptRules)
{
    struct Case {
        const char* edit;
        const char* text;
        // Reads the setting from whichever record holds it. The fixture is a parameter because the
        // table's lambdas capture nothing, and the wide return type fits the fields of both
        // records.
        std::function<int64_t(EditorOptions&)> setting;
        int64_t expected;
    };
    // Two rules show here. Some edits refuse a bad value and keep the old one: tab width "0" stays
    // 4, right margin "1" stays 80, an empty focus time stays 500. The others raise a small number
    // to their minimum: line length "100" becomes 256 and not the old 2000, and "3" documents
    // becomes 5 and not the old 100.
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
        // OK writes to the records, so each case starts from fixed values or the last one's number
        // would carry over. The two raised settings start far from their minimum (2000 against
        // 256, 100 against 5), which tells raising a value apart from keeping the old one.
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
        // A refused number doesn't hold the dialog open: OK still accepts, and the setting follows
        // its rule silently.
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(c.setting(*this), c.expected) << c.edit << " = \"" << c.text << "\"";
    }
}

TEST_F(EditorOptions, OkWritesTheCopiesBackAndCancelDiscardsThem)
{
    // Both bits start cleared, so the single click on each box below has to turn its bit on, and a
    // set bit afterwards can only come from OK.
    config().flags40 &= ~prgconfigclass::Flags40UpperCaseTags;
    ui().flags2 &= ~0x2u;
    config().tabWidth = 4;
    // Cancel goes first because it must leave the records as they were for the OK round, which
    // again expects an unticked box at its start.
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
        EXPECT_EQ((config().flags40 & prgconfigclass::Flags40UpperCaseTags) != 0, ok);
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
    // The test needs a style in force other than Dark; choosing Dark then shows that the choice is
    // stored while the running style stays.
    ASSERT_EQ(program->styleInUse, 0);
    // Installed fonts differ between machines, so the test takes a family this system reports
    // instead of naming one.
    const QString present = QFontDatabase::families().value(0);
    ASSERT_FALSE(present.isEmpty());
    struct Case {
        QString font;
        std::u16string stored;
    };
    // The installed family goes last because the dialog opened after the loop must show the name
    // stored by the final round.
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
    // The page request is acted on when the dialog is shown, so the dialog is hidden, given the
    // request and shown again.
    dialog->hide();
    dialog->openPageRequest = TEditorOptionsForm::OpenFileTypesPage;
    dialog->show();
    EXPECT_EQ(dialog->pageName(), QStringLiteral("FileTypesSheet"));
    EXPECT_EQ(dialog->openPageRequest, TEditorOptionsForm::PageRequestServed);
    EXPECT_EQ(dialog->NoExtensionFileTypeComboBox->itemText(0), QStringLiteral("Unrecognized"));
    dialog->FileTypesListView->setCurrentItem(nullptr);
    // Calls the button's handler directly with no row selected. The message box is recorded by the
    // sandbox, so its text can be checked.
    dialog->EditRowBtnClick();
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].text), "Please select a row to edit.");
    select(*dialog, u"Startup");
    // A request that was not marked as served would bring File Types back on this second showing;
    // the page the user went to stays instead.
    dialog->hide();
    dialog->show();
    EXPECT_EQ(dialog->pageName(), QStringLiteral("StartupSheet"));
}

// The sample's colours as the control paints them (0x00BBGGRR).
long sampleColor(const TEditorOptionsForm& dialog, unsigned int message, unsigned long argument)
{
    // The mask keeps the three colour bytes, so the result compares directly with the values in
    // the settings records.
    return dialog.LMDEditView1->SendScintilla(message, argument) & 0xFFFFFF;
}
// Scintilla's style 0 is what text has until something styles it. It is not STYLE_DEFAULT, which
// is number 32.
constexpr unsigned long DefaultStyle = 0;

TEST_F(EditorOptions, SampleEditorIsSetUpWhenItsPageIsFirstShownAndColoursItsLines)
{
    // Each of these colours reads differently with red and blue exchanged (0x800000 would become
    // 0x000080), so a mix-up of the byte order fails the checks below as surely as a mix-up of the
    // fields.
    config().backgroundColor = 0x00E0F0F0;
    config().lineNumberColor = 0x00800000;
    config().selectedLineBgColor = 0x0000C0C0;
    auto dialog = makeDialog();
    ASSERT_NE(dialog->LMDEditView1, nullptr);
    EXPECT_EQ(dialog->LMDEditView1->editDocument(), nullptr) << "set up only when its page is shown";
    select(*dialog, u"Fonts and Colors");
    EXPECT_EQ(dialog->pageName(), QStringLiteral("EditorFontsAndColorsSheet"));
    KyEditDocument* sample = dialog->LMDEditDocument1.get();
    ASSERT_EQ(dialog->LMDEditView1->editDocument(), sample);
    EXPECT_TRUE(dialog->LMDEditView1->isVisible());
    EXPECT_FALSE(dialog->LMDEditView1->isReadOnly());
    EXPECT_EQ(sampleColor(*dialog, QsciScintillaBase::SCI_STYLEGETBACK, DefaultStyle), 0xE0F0F0);
    EXPECT_EQ(sampleColor(*dialog, QsciScintillaBase::SCI_STYLEGETFORE, QsciScintillaBase::STYLE_LINENUMBER), 0x800000);
    EXPECT_EQ(sampleColor(*dialog, QsciScintillaBase::SCI_GETCARETLINEBACK, 0), 0x00C0C0);
    EXPECT_TRUE(dialog->LMDEditView1->showsLineStyles());
    // Pairs of line number and expected style: 1 for an error line, 2 for a warning, 3 for a
    // message and 0 for a plain line. The marker data holds the same numbers that sampleLineStyle
    // returns.
    for (const auto& [line, style] : {std::pair{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {5, 0}}) {
        EXPECT_EQ(sample->lineMarkerData(KyEditDocument::MarkerSetLineStyles, line), style)
            << "line " << line << ": \"" << u8(sample->line(line)) << "\"";
    }
    // The colours follow the text as the user edits it.
    sample->insertText(sample->lineStart(5), u"  Warning: line\n");
    sample->deleteRange(sample->lineStart(1) + 1, 5);
    EXPECT_EQ(sample->lineMarkerData(KyEditDocument::MarkerSetLineStyles, 1), 0) << u8(sample->line(1));
    EXPECT_EQ(sample->lineMarkerData(KyEditDocument::MarkerSetLineStyles, 5), 0) << "\"Warning\" is not \"warning\"";
    // The word may follow other text and be followed by more than one space: "a warning  line"
    // still gets style 2.
    sample->insertText(sample->lineStart(6), u"a warning  line\n");
    EXPECT_EQ(sample->lineMarkerData(KyEditDocument::MarkerSetLineStyles, 6), 2);
}

TEST_F(EditorOptions, SampleLineStyleReadsTheLettersOfLinesWithALineWord)
{
    // In these cases a style needs "line" standing after a space: "*error* line!" gets 1, but "x
    // error-line" and "errorline" get 0. When a line holds both words the warning wins over the
    // error, and capitals don't match, so "ERROR" counts as plain text.
    const struct {
        const char16_t* line;
        int style;
    } cases[] = {
        {u" error line", 1},         {u"*error* line!", 1}, {u"x error-line", 0}, {u" warning line", 2},
        {u" message line", 3},       {u"errorline", 0},     {u"  error  line", 1},
        {u" error and warning line", 2}, {u" ERROR line", 0}, {u"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TEditorOptionsForm::sampleLineStyle(c.line), c.style) << u8(std::u16string(c.line));
}

// Takes the place of the tip windows: it shows nothing and keeps the bit of each tip asked for on
// a form, so the test can tell which tips a click raised.
class RecordedTips : public KyWindowTips {
public:
    void showTipOnForm(const char16_t*, unsigned int bit) override { bits.push_back(bit); }
    void showStartupTips(unsigned int) override {}
    std::vector<unsigned int> bits;
};

TEST_F(EditorOptions, ColourButtonsRecolourTheSampleAtOnceAndCancelKeepsTheOptions)
{
    config().fontColor = 0x00000000;
    config().backgroundColor = 0x00FFFFFF;
    config().lineNumberColor = 0x00000000;
    config().selectedLineBgColor = 0x00CEFFFC;
    config().focusLineBgColor = 0x00FF00FF;
    ui().flags4 |= 0x100000u | 0x400000u;   // both highlightings on: no question
    RecordedTips tips;
    KyMainWindowRoles roles;
    roles.tips = &tips;
    KySetMainWindowRoles(roles);
    // Answers the system dialogs from a script. One answer must be queued before each click that
    // opens a dialog, and the colour each colour dialog was offered is kept for checking.
    KyFakeDialogs dialogs;
    auto dialog = makeDialog();
    select(*dialog, u"Fonts and Colors");
    const struct {
        const char* button;
        // A pointer to member lets the loop look at the same field in the dialog's work copy,
        // whichever colour the button changes.
        int32_t prgconfigclass::*field;
        int32_t chosen;
        unsigned int message;
        unsigned long argument;
    } cases[] = {
        {"BackgroundColorBtn", &prgconfigclass::backgroundColor, 0x00203040, QsciScintillaBase::SCI_STYLEGETBACK, DefaultStyle},
        {"LineNumberColorBtn", &prgconfigclass::lineNumberColor, 0x00008000, QsciScintillaBase::SCI_STYLEGETFORE,
         QsciScintillaBase::STYLE_LINENUMBER},
        {"HighlightColorBtn", &prgconfigclass::selectedLineBgColor, 0x00F0E0D0, QsciScintillaBase::SCI_GETCARETLINEBACK, 0},
        // The focus colour is stored only: the current line keeps the highlight colour.
        {"FocusColorBtn", &prgconfigclass::focusLineBgColor, 0x00123456, QsciScintillaBase::SCI_GETCARETLINEBACK, 0},
        {"ChangeColorBtn", &prgconfigclass::fontColor, 0x00000080, QsciScintillaBase::SCI_STYLEGETFORE, DefaultStyle},
    };
    for (const auto& c : cases) {
        // Read from the work copy and not from the program's record, since earlier choices in the
        // same showing live only there until OK.
        const int32_t before = dialog->workConfig.*c.field;
        dialogs.script.push_back(KyFakeDialogs::Answer{});
        dialogs.script.back().color = c.chosen;
        auto* button = dialog->findChild<QPushButton*>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr) << c.button;
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_FALSE(dialogs.colorsOffered.empty());
        EXPECT_EQ(dialogs.colorsOffered.back(), before) << c.button << " starts from the colour's value";
        EXPECT_EQ(dialog->workConfig.*c.field, c.chosen) << c.button;
        const bool shown = c.field != &prgconfigclass::focusLineBgColor;
        // The focus colour case expects the current line to keep 0xF0E0D0, the highlight colour
        // set one case earlier, so those two cases must stay in this order.
        EXPECT_EQ(sampleColor(*dialog, c.message, c.argument), shown ? c.chosen : 0xF0E0D0) << c.button;
    }
    // The font colour is held twice, in fontColor and inside the editor font, and the button has
    // to change both together.
    EXPECT_EQ(dialog->workConfig.editorFont.color, 0x00000080);
    // Comparing the whole list also proves that the other four buttons raised no tip.
    EXPECT_EQ(tips.bits, std::vector<unsigned int>{0x80000u}) << "the font colour's tip";
    // A cancelled colour dialog changes nothing.
    dialogs.script.push_back(KyFakeDialogs::Answer{});
    // The expected colour below is the one picked in the loop's first case, not the record's
    // white, because that choice is still pending in the work copy.
    dialogs.script.back().ok = false;
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("BackgroundColorBtn")), Qt::LeftButton);
    EXPECT_EQ(dialog->workConfig.backgroundColor, 0x00203040);

    QTest::mouseClick(dialog->CancelBtn, Qt::LeftButton);
    EXPECT_EQ(config().backgroundColor, 0x00FFFFFF);
    EXPECT_EQ(config().lineNumberColor, 0x00000000);
    EXPECT_EQ(config().selectedLineBgColor, 0x00CEFFFC);
    EXPECT_EQ(config().focusLineBgColor, 0x00FF00FF);
    EXPECT_EQ(config().fontColor, 0x00000000);
    // The next showing starts from the options again, the sample too.
    dialog->show();
    // This is the same dialog object shown again after Cancel, so the work copy and the sample
    // have to be refilled on each showing and not just at construction.
    EXPECT_EQ(sampleColor(*dialog, QsciScintillaBase::SCI_STYLEGETBACK, DefaultStyle), 0xFFFFFF);
    EXPECT_EQ(sampleColor(*dialog, QsciScintillaBase::SCI_GETCARETLINEBACK, 0), 0xCEFFFC);
    // OK stores a chosen colour.
    dialogs.script.push_back(KyFakeDialogs::Answer{});
    dialogs.script.back().color = 0x00405060;
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("BackgroundColorBtn")), Qt::LeftButton);
    QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
    EXPECT_EQ(config().backgroundColor, 0x00405060);
    // The roles hold a pointer to the local tips object, so they are replaced before it goes out
    // of scope.
    KySetMainWindowRoles(KyMainWindowRoles{});
}

// Adds the main form, so that the dialog is opened by the Options menu's own command and its
// follow-up work (storing settings, the restart notice, updating the panes) is tested too.
class EditorOptionsCommand : public EditorOptions {
protected:
    void SetUp() override
    {
        // The base set-up comes first because showing the form needs the program it prepares.
        // Start-up is marked complete last, so the commands run as they would in a program already
        // in use.
        EditorOptions::SetUp();
        showForm();
        program->runtime.startupComplete = 1;
    }
    KyOptionsFeature& options() { return *form->features.options; }
    // Counts over the boxes recorded so far in the test, so the number grows from one command to
    // the next; compare it with the running total.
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
    // Replaces the modal run of the dialog: the lambda shows it, acts on it and returns its
    // result, so no nested event loop or timer is needed. Edits must follow show(), since showing
    // fills the controls from the records.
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
    // Reads the stored setting back, which proves that OK went beyond changing the record in
    // memory.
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

// File Options shows the stored line ends of new documents (LF unless chosen otherwise) and OK
// stores the one picked.
TEST_F(EditorOptionsCommand, SaveFileFormatShowsAndStoresTheLineEndsOfNewDocuments)
{
    const struct {
        int item;   // in the group's order: DOS / Windows, old Mac, UNIX
        int32_t stored;
    } cases[] = {{0, prgconfigclass::SaveLineEndsWindows}, {1, prgconfigclass::SaveLineEndsMac},
                 {2, prgconfigclass::SaveLineEndsUnix}};
    // What the dialog should show at the start of a round: UNIX at first, then whatever the round
    // before stored. Over the three rounds the checked buttons are therefore 2, 0 and 1.
    int32_t shown = prgconfigclass::SaveLineEndsUnix;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        // Stays -1 if no button of the group is checked, which can't match an expected index.
        int checked = -1;
        options().runDialog = [&](QDialog& dialog) {
            auto& form = static_cast<TEditorOptionsForm&>(dialog);
            form.show();
            select(form, u"File Options");
            for (size_t i = 0; i < form.SaveFileFormatRadioGroup.size(); ++i)
                if (form.SaveFileFormatRadioGroup[i]->isChecked()) checked = static_cast<int>(i);
            form.SaveFileFormatRadioGroup[static_cast<size_t>(c.item)]->click();
            form.OKBtn->click();
            return form.result();
        };
        options().OptionsEditorOptionsClickWork(0);
        // Turns the stored constant into a button index. This relies on the constants being
        // consecutive in the group's order: Windows gives 0, Mac 1 and UNIX 2.
        EXPECT_EQ(checked, shown - prgconfigclass::SaveLineEndsWindows) << "the stored choice is shown";
        EXPECT_EQ(config().saveLineEnds, c.stored);
        int stored = 0;
        EXPECT_TRUE(readSetting(u"Software\\Brightfold\\Quillmark v4\\Editor\\Options", u"SaveLineEnds", stored));
        EXPECT_EQ(stored, c.stored);
        shown = c.stored;
    }
}

// Through the real dialogs: a size chosen in the font dialog shows in the editor panes as soon as
// the Editor Options dialog closes with OK.
TEST_F(EditorOptionsCommand, ChosenFontSizeAppliesToThePanesAtOnce)
{
    ASSERT_NE(form->LMDEdit1, nullptr);
    const int before =
        static_cast<int>(form->LMDEdit1->SendScintilla(QsciScintillaBase::SCI_STYLEGETSIZE, DefaultStyle));
    // The new size must differ from the present one, or panes that were never updated would pass:
    // 20 becomes 22, and anything else becomes 20.
    const int wanted = before == 20 ? 22 : 20;
    // Two nested steps. The outer one runs inside the Editor Options dialog's modal loop; it
    // queues the inner one before clicking the button, and that runs inside the font dialog's
    // loop. The click returns once the font dialog has closed, so the label can be checked on the
    // next line.
    onModal<TEditorOptionsForm>([wanted](TEditorOptionsForm& dialog) {
        select(dialog, u"Fonts and Colors");
        onModal<QFontDialog>([wanted](QFontDialog& fonts) {
            // Starts from the font on offer and changes just its size, so the family stays as it
            // was.
            QFont font = fonts.currentFont();
            font.setPointSize(wanted);
            fonts.setCurrentFont(font);
            fonts.accept();
        });
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("ChangeFontBtn")), Qt::LeftButton);
        EXPECT_TRUE(dialog.FontLabel->text().endsWith(QStringLiteral(", %1pt").arg(wanted)))
            << dialog.FontLabel->text().toStdString();
        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    });
    options().OptionsEditorOptionsClickWork(0);
    EXPECT_EQ(config().editorFontSize, wanted);
    for (KyEditView* pane : {form->LMDEdit1, form->LMDEdit2})
        EXPECT_EQ(pane->SendScintilla(QsciScintillaBase::SCI_STYLEGETSIZE, DefaultStyle), wanted);
}

TEST_F(EditorOptionsCommand, MoreOptionsOpensTheResultsWindowPage)
{
    QString page;
    options().runDialog = [&page](QDialog& dialog) {
        auto& form = static_cast<TEditorOptionsForm&>(dialog);
        form.show();
        // The page name is copied out while the dialog is still open, because the form belongs to
        // the command and may be gone when it returns.
        page = form.pageName();
        form.CancelBtn->click();
        return form.result();
    };
    // Goes through the menu action when the form has one by this name, and otherwise calls the
    // command with the same page request; either way the Results Window page must open.
    form->actions.find(u"SpTBXItem9") ? form->actions.find(u"SpTBXItem9")->trigger()
                                      : options().OptionsEditorOptionsClickWork(KyOptionsFeature::OpenResultsPage);
    EXPECT_EQ(page, QStringLiteral("ResultsSheet"));
    EXPECT_EQ(restartNotices(), 0u);
}

// The Spell Checking page's "More Spelling Options..." opens the spelling options through the real
// engine, over the Editor Options dialog; the live-spelling choice made there comes back.
class EditorOptionsWithEngine : public EditorOptionsCommand {
protected:
    void SetUp() override
    {
        // Skips the parent fixture's set-up on purpose: that one shows the form at once, while
        // here the engine folder has to be set before the form exists.
        EditorOptions::SetUp();
        program->runtime.engineFolder.setString(KyWide::fromUtf8(QXE_ENGINE_DIR).c_str());
        showForm();
        program->runtime.startupComplete = 1;
    }
};

TEST_F(EditorOptionsWithEngine, MoreSpellingOptionsTakesLiveSpellingBackAndCancelRestoresIt)
{
    ASSERT_TRUE(QXEIsBound());
    // Sets the stored flag and the running checker alike, so both start with live spelling on and
    // both can be seen to change.
    ui().flags3 |= 0x80u;
    form->features.spell->setLiveSpelling(true);
    // The starting values are the ones that fail: owner stays null if the spelling dialog never
    // opens, and boxAfter stays true if its choice never reaches the page.
    QWidget* owner = nullptr;
    bool boxAfter = true;
    onModal<TEditorOptionsForm>([&](TEditorOptionsForm& dialog) {
        select(dialog, u"Spell Checking");
        QCheckBox* live = dialog.checkBox("LiveSpellingCheckBox");
        EXPECT_TRUE(live->isChecked());
        onModal<KySpellOptionsDialog>([&](KySpellOptionsDialog& spelling) {
            owner = spelling.parentWidget();
            EXPECT_TRUE(spelling.liveSpelling->isChecked()) << "the options start from the page's choice";
            expectEveryMnemonicHasABuddy(spelling);
            spelling.liveSpelling->setChecked(false);
            spelling.accept();
        });
        auto* button = dialog.findChild<QPushButton*>(QStringLiteral("MoreSpellingOptionsButton"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QStringLiteral("&More Spelling Options..."));
        QTest::mouseClick(button, Qt::LeftButton);
        // The click has returned, so the spelling options are closed and the page's box should
        // already show the choice made there, before OK is pressed on the outer dialog.
        boxAfter = live->isChecked();
        EXPECT_EQ(owner, &dialog) << "the spelling options belong to the Editor Options dialog";
        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    });
    options().OptionsEditorOptionsClickWork(0);
    EXPECT_NE(owner, nullptr) << "the spelling options opened";
    EXPECT_FALSE(boxAfter);
    // After OK the stored flag and the checker's own option must agree; checking one alone would
    // miss a choice that was saved but not applied.
    EXPECT_EQ(ui().flags3 & 0x80u, 0u);
    EXPECT_EQ(form->features.spell->checker().options() & KySpellChecker::OptionLiveSpelling, 0u);

    // Cancel puts back the live spelling the dialog was shown with.
    onModal<TEditorOptionsForm>([&](TEditorOptionsForm& dialog) {
        select(dialog, u"Spell Checking");
        onModal<KySpellOptionsDialog>([](KySpellOptionsDialog& spelling) {
            spelling.liveSpelling->setChecked(true);
            spelling.accept();
        });
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("MoreSpellingOptionsButton")), Qt::LeftButton);
        EXPECT_TRUE(dialog.checkBox("LiveSpellingCheckBox")->isChecked());
        QTest::mouseClick(dialog.CancelBtn, Qt::LeftButton);
    });
    options().OptionsEditorOptionsClickWork(0);
    EXPECT_EQ(ui().flags3 & 0x80u, 0u);
    EXPECT_EQ(form->features.spell->checker().options() & KySpellChecker::OptionLiveSpelling, 0u);
}

}  // namespace

QM_GUI_TEST_MAIN()
