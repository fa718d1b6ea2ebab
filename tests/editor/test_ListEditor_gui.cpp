// The list editor: splitting a list into lines, joining them back, POST data's decoding and
// encoding, "(none)", Cancel and Clear.
#include "GuiTestSupport.h"
#include "KyMessageBox.h"
#include "KyQtText.h"
#include "TKyListEditorForm.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include <memory>

using coretest::runGuiTests;

namespace {

struct ListEditorTest : ::testing::Test {
    QWidget owner;
    TKyListEditorForm* dialog = nullptr;
    QString shownLines;
    ~ListEditorTest() override { TKyListEditorForm::modalRunner = nullptr; }

    // The user sees the memo, types lines (unless null) and presses OK or Cancel.
    void answer(const QString* typed, int result)
    {
        // The lambda holds the pointer, not a copy of the string, so the caller's QString must
        // live until the edit call is over. The memo is read before anything is typed, so
        // shownLines is what the dialog loaded.
        TKyListEditorForm::modalRunner = [this, typed, result](TKyListEditorForm& form) {
            shownLines = form.Memo1->toPlainText();
            if (typed) form.Memo1->setPlainText(*typed);
            return result;
        };
    }
};

TEST_F(ListEditorTest, ASeparatedListShowsOneEntryPerLineAndJoinsBackTrimmed)
{
    QLineEdit edit(QStringLiteral("a; b;;c"));
    answer(nullptr, QDialog::Accepted);
    TKyListEditorForm::editList(&owner, dialog, &edit, u';');
    // Splitting drops the empty entry between the two semicolons but keeps the blank in " b"; that
    // blank goes only when the lines are joined.
    EXPECT_EQ(shownLines, QStringLiteral("a\n b\nc"));
    EXPECT_EQ(edit.text(), QStringLiteral("a;b;c"));
    EXPECT_EQ(dialog->parent(), &owner);

    // The dialog is reused; empty lines go; another separator joins.
    TKyListEditorForm* first = dialog;
    const QString typed = QStringLiteral("text/html\n\n  application/xhtml+xml  \n");
    answer(&typed, QDialog::Accepted);
    TKyListEditorForm::editList(&owner, dialog, &edit, u',');
    EXPECT_EQ(dialog, first);
    EXPECT_EQ(edit.text(), QStringLiteral("text/html,application/xhtml+xml"));
}

TEST_F(ListEditorTest, CancelLeavesTheBoxAndTheTextAsTheyWere)
{
    QLineEdit edit(QStringLiteral("a;b"));
    const QString typed = QStringLiteral("x");
    answer(&typed, QDialog::Rejected);
    TKyListEditorForm::editList(&owner, dialog, &edit, u';');
    EXPECT_EQ(edit.text(), QStringLiteral("a;b"));

    StrStore post(u"q=1");
    EXPECT_FALSE(TKyListEditorForm::editList_PostData(&owner, dialog, post));
    EXPECT_EQ(toQ(post), QStringLiteral("q=1"));
}

TEST_F(ListEditorTest, PostDataIsShownDecodedAndEncodedAgainOnOk)
{
    StrStore post(u"q=a%20b&x");
    answer(nullptr, QDialog::Accepted);
    // The result says whether the text changed, not whether OK was pressed: the untouched memo
    // encodes back to the same "q=a%20b&x", so it is false.
    EXPECT_FALSE(TKyListEditorForm::editList_PostData(&owner, dialog, post));
    EXPECT_EQ(shownLines, QStringLiteral("q=a b\nx"));
    EXPECT_EQ(toQ(post), QStringLiteral("q=a%20b&x"));
    EXPECT_EQ(dialog->separator, u'&');

    // Names and values are encoded apart; an escape typed in the memo becomes its character.
    const QString typed = QStringLiteral("na me=a&b=c\nline\\tbreak");
    answer(&typed, QDialog::Accepted);
    EXPECT_TRUE(TKyListEditorForm::editList_PostData(&owner, dialog, post));
    // The first line is cut at its first '=': "na me" becomes na%20me, and the value "a&b=c"
    // becomes a%26b%3Dc, so its own '&' and '=' cannot pass for separators. The backslash and t
    // typed in the second line become a tab, hence %09.
    EXPECT_EQ(toQ(post), QStringLiteral("na%20me=a%26b%3Dc&line%09break"));
}

TEST_F(ListEditorTest, NoneStandsForAnEmptyText)
{
    StrStore post(u"(none)");
    answer(nullptr, QDialog::Accepted);
    EXPECT_FALSE(TKyListEditorForm::editList_PostData(&owner, dialog, post));
    EXPECT_TRUE(shownLines.isEmpty());
    EXPECT_EQ(toQ(post), QStringLiteral("(none)"));

    post.setString(u"a=1");
    // An empty string passed by address still counts as typing, so the memo is emptied; a null
    // pointer would leave "a=1" in it.
    const QString emptied;
    answer(&emptied, QDialog::Accepted);
    EXPECT_TRUE(TKyListEditorForm::editList_PostData(&owner, dialog, post));
    EXPECT_EQ(toQ(post), QStringLiteral("(none)"));
}

TEST_F(ListEditorTest, AFixedModeSurvivesSetModeAndReset)
{
    TKyListEditorForm form(&owner);
    form.setMode(TKyListEditorForm::ModePostData);
    EXPECT_EQ(form.separator, u'&');
    form.reset();
    EXPECT_EQ(form.separator, u';');
    // From here on neither setMode() nor reset() may touch the mode or the separator, so the comma
    // set by hand stays.
    form.mode = TKyListEditorForm::FixedModes;
    form.separator = u',';
    form.setMode(TKyListEditorForm::ModePostData);
    form.reset();
    EXPECT_EQ(form.mode, TKyListEditorForm::FixedModes);
    EXPECT_EQ(form.separator, u',');
}

TEST_F(ListEditorTest, ClearEmptiesTheMemoOnlyAfterYes)
{
    TKyListEditorForm form(&owner);
    form.Memo1->setPlainText(QStringLiteral("a\nb"));
    KyMessageBoxRecorder boxes;
    boxes.answer(IDNO);
    form.ClearBtn->click();
    EXPECT_EQ(form.Memo1->toPlainText(), QStringLiteral("a\nb"));
    boxes.answer(IDYES);
    form.ClearBtn->click();
    EXPECT_TRUE(form.Memo1->toPlainText().isEmpty());
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].caption, u"Quillmark: Clear?");
}

}  // namespace

QM_GUI_TEST_MAIN()
