// The encoding dialog shown for real (modal, offscreen) and answered with clicks: save mode offers
// the editor's encodings without the autodetect item, proposes the given code page and mark, keeps
// the mark while a non-Unicode encoding disables it, returns the choice on OK and nothing on Cancel;
// the browse button and a double-click on the path run the save dialog.
#include "../core/CoreTestSupport.h"
#include "../editor/GuiTestSupport.h"
#include "fileinfoclass.h"

#include "KyFakeServices.h"
#include "KySaveDialog.h"
#include "TFileEncodingDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using coretest::u8;

namespace {

// Holds the dialog under test and the fake that answers file dialogs. Members are destroyed in
// reverse order, so the dialog goes before owner, its Qt parent; the other way round the parent
// would delete a child that is not on the heap.
class FileEncodingDlg : public ::testing::Test {
protected:
    // Runs the dialog modally; `user` acts while it is shown (a stuck dialog is closed after 5 s).
    bool runSave(codepage_t& codePage, bool& mark, const std::function<void()>& user)
    {
        // ExecuteSave blocks until the dialog closes, so the user's actions are queued first and
        // run once its event loop is going. Visibility is noted here because the dialog is hidden
        // again when the call returns.
        QTimer::singleShot(0, &dialog, [this, user] {
            shownVisible = dialog.isVisible();
            user();
        });
        // Rejecting makes ExecuteSave return false, so a test whose clicks do not close the dialog
        // fails at its ASSERT_TRUE instead of hanging.
        QTimer::singleShot(5000, &dialog, &QDialog::reject);
        return dialog.ExecuteSave(&saveDialog, codePage, mark);
    }
    // codePages runs parallel to the combo box items, so a position in one is an index in the
    // other. A code page that is not offered gives -1, which a combo box takes as no selection.
    int indexOf(codepage_t codePage) const
    {
        for (size_t i = 0; i < dialog.codePages.size(); ++i)
            if (dialog.codePages[i] == codePage) return static_cast<int>(i);
        return -1;
    }

    KyFakeDialogs dialogs;
    QWidget owner;
    KySaveDialog saveDialog{nullptr};
    TFileEncodingDlg dialog{&owner};
    bool shownVisible = false;
};

TEST_F(FileEncodingDlg, SaveModeProposesTheGivenEncodingAndReturnsTheChoice)
{
    // Starts from UTF-16, code page 1200, and switches to 1252, so the mark's box is seen enabled
    // before the change and disabled after it.
    codepage_t codePage = 1200;
    bool mark = true;
    bool preambleEnabledFirst = false;
    bool preambleEnabledAfter = true;
    QString first;
    ASSERT_TRUE(runSave(codePage, mark, [&] {
        first = dialog.cbEncodings->itemText(0);
        EXPECT_EQ(dialog.selectedCodePage(), 1200);
        EXPECT_TRUE(dialog.cbPreamble->isChecked());
        preambleEnabledFirst = dialog.cbPreamble->isEnabled();
        dialog.cbEncodings->setCurrentIndex(indexOf(1252));
        preambleEnabledAfter = dialog.cbPreamble->isEnabled();
        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    }));
    EXPECT_TRUE(shownVisible);
    EXPECT_EQ(first, QStringLiteral("Unicode (UTF-8)")) << "no autodetect item when saving";
    EXPECT_TRUE(preambleEnabledFirst);
    EXPECT_FALSE(preambleEnabledAfter) << "the signature is for Unicode encodings only";
    EXPECT_EQ(codePage, 1252);
    EXPECT_TRUE(mark) << "a disabled box keeps its check mark";
    // filledFor holds the mode the list was last filled for: 0 for saving, 1 for opening.
    EXPECT_EQ(dialog.filledFor, 0);
    for (size_t i = 0; i < dialog.codePages.size(); ++i)
        EXPECT_EQ(dialog.cbEncodings->itemText(static_cast<int>(i)),
                  QString::fromUtf16(fileinfoclass::codePageName(dialog.codePages[i])));
}

TEST_F(FileEncodingDlg, CancelChangesNothing)
{
    // Both controls are changed before Cancel, so unchanged arguments show that nothing was copied
    // back.
    codepage_t codePage = 65001;
    bool mark = false;
    EXPECT_FALSE(runSave(codePage, mark, [&] {
        dialog.cbEncodings->setCurrentIndex(indexOf(1251));
        dialog.cbPreamble->setChecked(true);
        QTest::mouseClick(dialog.CancelBtn, Qt::LeftButton);
    }));
    EXPECT_EQ(codePage, 65001);
    EXPECT_FALSE(mark);
}

TEST_F(FileEncodingDlg, TheListIsFilledAgainOnlyForAnotherMode)
{
    codepage_t codePage = 65001;
    bool mark = false;
    ASSERT_TRUE(runSave(codePage, mark, [&] { QTest::mouseClick(dialog.OKBtn, Qt::LeftButton); }));
    // Filling the list again would replace this text with "Unicode (UTF-8)", so finding it after
    // the second run proves that the list was reused.
    dialog.cbEncodings->setItemText(0, QStringLiteral("kept"));
    ASSERT_TRUE(runSave(codePage, mark, [&] { QTest::mouseClick(dialog.OKBtn, Qt::LeftButton); }));
    EXPECT_EQ(dialog.cbEncodings->itemText(0), QStringLiteral("kept"));
}

TEST_F(FileEncodingDlg, AnItemThatCannotBeChosenGivesWayToTheOneAbove)
{
    codepage_t codePage = 65001;
    bool mark = false;
    ASSERT_TRUE(runSave(codePage, mark, [&] {
        // The extra entry goes into both the combo box and codePages to keep them parallel. It is
        // selected as the last one, so the choice has to move to the entry at size() - 2.
        dialog.cbEncodings->addItem(QStringLiteral("----"));
        dialog.codePages.push_back(TFileEncodingDlg::NotSelectable);
        dialog.cbEncodings->setCurrentIndex(dialog.cbEncodings->count() - 1);
        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    }));
    EXPECT_EQ(codePage, dialog.codePages[dialog.codePages.size() - 2]);
}

TEST_F(FileEncodingDlg, BrowseAndADoubleClickOnThePathRunTheSaveDialog)
{
    KyFakeDialogs::Answer first;
    first.files = {u"/tmp/one.html"};
    KyFakeDialogs::Answer second;
    second.files = {u"/tmp/two.html"};
    // The answers are used in order: the browse button gets one.html and the double-click
    // two.html.
    dialogs.script = {first, second};
    saveDialog.Title = u"Save As";
    codepage_t codePage = 65001;
    bool mark = false;
    QString afterBrowse;
    ASSERT_TRUE(runSave(codePage, mark, [&] {
        QTest::mouseClick(dialog.btnBrowse, Qt::LeftButton);
        afterBrowse = dialog.edPath->text();
        QTest::mouseDClick(dialog.edPath, Qt::LeftButton);
        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    }));
    EXPECT_EQ(afterBrowse, QStringLiteral("/tmp/one.html"));
    EXPECT_EQ(dialog.edPath->text(), QStringLiteral("/tmp/two.html"));
    ASSERT_EQ(dialogs.requests.size(), 2u);
    EXPECT_EQ(u8(dialogs.requests[0].title), "Save As");
    EXPECT_EQ(u8(dialogs.requests[1].folder), "/tmp") << "the save dialog remembers its folder";
}

TEST_F(FileEncodingDlg, OpenModeOffersAutodetectAndShowsTheChosenFiles)
{
    KyDialogs::FileRequest request;
    request.title = u"Open";
    request.multiple = true;
    dialog.openFiles = {u"/tmp/one.html"};
    std::u16string fileName;
    // Passed by reference: 1252 goes in as the proposed selection, and 0 comes back with
    // autodetect set once the first item is chosen.
    codepage_t codePage = 1252;
    bool autodetect = false;
    QString first;
    bool preambleShown = true;
    // runSave calls ExecuteSave, so open mode sets up the same two timers by hand.
    QTimer::singleShot(0, &dialog, [&] {
        first = dialog.cbEncodings->itemText(0);
        preambleShown = dialog.cbPreamble->isVisible();
        EXPECT_EQ(dialog.selectedCodePage(), 1252);
        EXPECT_EQ(dialog.edPath->text(), QStringLiteral("/tmp/one.html"));
        EXPECT_FALSE(dialog.edPath->isReadOnly());
        dialog.cbEncodings->setCurrentIndex(0);
        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    });
    QTimer::singleShot(5000, &dialog, &QDialog::reject);
    ASSERT_TRUE(dialog.ExecuteOpen(&request, fileName, codePage, autodetect));
    EXPECT_EQ(first, QStringLiteral("Unicode (autodetect)"));
    EXPECT_FALSE(preambleShown);
    EXPECT_EQ(u8(fileName), "/tmp/one.html");
    EXPECT_EQ(codePage, 0);
    EXPECT_TRUE(autodetect);
    EXPECT_EQ(dialog.filledFor, 1);

    // Browsing to several files leaves the path read-only with a note.
    KyFakeDialogs::Answer several;
    several.files = {u"/tmp/a.html", u"/tmp/b.html"};
    dialogs.script = {several};
    QTimer::singleShot(0, &dialog, [&] {
        QTest::mouseClick(dialog.btnBrowse, Qt::LeftButton);
        EXPECT_TRUE(dialog.edPath->isReadOnly());
        EXPECT_TRUE(dialog.edPath->text().startsWith(QStringLiteral("(multiple files selected")));
        QTest::mouseClick(dialog.CancelBtn, Qt::LeftButton);
    });
    QTimer::singleShot(5000, &dialog, &QDialog::reject);
    // Cancel returns false, yet openFiles keeps the two files that browsing put there.
    EXPECT_FALSE(dialog.ExecuteOpen(&request, fileName, codePage, autodetect));
    EXPECT_EQ(dialog.openFiles.size(), 2u);
    ASSERT_EQ(dialogs.asked, (std::vector<std::string>{"open"}));
    EXPECT_EQ(u8(dialogs.requests[0].title), "Open");

    // Back in save mode the list loses the autodetect item again.
    bool mark = false;
    ASSERT_TRUE(runSave(codePage, mark, [&] { QTest::mouseClick(dialog.OKBtn, Qt::LeftButton); }));
    EXPECT_EQ(dialog.cbEncodings->itemText(0), QStringLiteral("Unicode (UTF-8)"));
    EXPECT_EQ(dialog.filledFor, 0);
}

// Each dialog remembers what its own list holds: a second dialog filled for saving does not make
// the first skip refilling its open-mode list.
TEST_F(FileEncodingDlg, TwoDialogsKeepTheirOwnLists)
{
    TFileEncodingDlg other{&owner};
    KyDialogs::FileRequest request;
    std::u16string fileName;
    codepage_t codePage = 0;
    bool autodetect = true;
    // Opens the given dialog, accepts it and returns the first item as shown. The lambda may refer
    // to the local first because ExecuteOpen does not return until the dialog is closed.
    auto openWith = [&](TFileEncodingDlg& target) {
        target.openFiles = {u"/tmp/one.html"};
        QString first;
        QTimer::singleShot(0, &target, [&] {
            first = target.cbEncodings->itemText(0);
            QTest::mouseClick(target.OKBtn, Qt::LeftButton);
        });
        QTimer::singleShot(5000, &target, &QDialog::reject);
        EXPECT_TRUE(target.ExecuteOpen(&request, fileName, codePage, autodetect));
        return first;
    };
    // The runs alternate: other opens, dialog saves, other saves, dialog opens. If the two shared
    // one record of the mode, dialog's saving would mark it as save mode, and other would then
    // skip the refill and still show the autodetect item.
    EXPECT_EQ(openWith(other), QStringLiteral("Unicode (autodetect)"));
    bool mark = false;
    ASSERT_TRUE(runSave(codePage, mark, [&] { QTest::mouseClick(dialog.OKBtn, Qt::LeftButton); }));
    // The other dialog now saves: its list must lose the autodetect item too.
    QString first;
    QTimer::singleShot(0, &other, [&] {
        first = other.cbEncodings->itemText(0);
        QTest::mouseClick(other.OKBtn, Qt::LeftButton);
    });
    QTimer::singleShot(5000, &other, &QDialog::reject);
    ASSERT_TRUE(other.ExecuteSave(&saveDialog, codePage, mark));
    EXPECT_EQ(first, QStringLiteral("Unicode (UTF-8)"));
    EXPECT_EQ(openWith(dialog), QStringLiteral("Unicode (autodetect)"));
}

// Qt separates patterns with spaces, while stored filters use semicolons, commas or both. "*.*"
// becomes "*", because as a glob it would miss names without a dot. Text without parentheses
// passes unchanged.
TEST(KySaveDialogFilters, StoredFiltersBecomeQtFilters)
{
    const struct {
        const char16_t* stored;
        const char* shown;
    } cases[] = {
        {u"HTML Files (*.htm;*.html;*.xht)", "HTML Files (*.htm *.html *.xht)"},
        {u"XML Files (*.xml,*.xsd)", "XML Files (*.xml *.xsd)"},
        {u"Perl Files (*.perl;*.pl;*.pls,*.plx)", "Perl Files (*.perl *.pl *.pls *.plx)"},
        {u"All Files (*.*)", "All Files (*)"},
        {u"No patterns", "No patterns"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(u8(KySaveDialog::qtFilter(c.stored)), c.shown) << u8(std::u16string(c.stored));
}

}  // namespace

QM_GUI_TEST_MAIN()
