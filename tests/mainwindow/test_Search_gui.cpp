// Find and replace in the main window as a user meets them: F3 and Shift+F3 go round the document
// and turn the direction once, saying so; F3 without a search opens the dialog; the dialog's case,
// whole-word and regular-expression choices; Find in All Open Documents goes through the documents
// by the command queue and ends in the document it began in; Replace in All Open Documents over
// three documents, one read-only, reports the right counts and leaves the read-only one alone;
// the histories are kept in the settings and cleared on request; message navigation's search.
// Through the real dialog, typed with keys: a typed text is used exactly as typed whatever the
// history holds (case, prefix, exact), Alt+R replaces, and Shift+F3's turn is still said when it
// wraps at once.
#include "DocumentTabsTestSupport.h"

#include "CommandArgumentStuff.h"
#include "KyFindReplaceDialog.h"
#include "KySearchFeature.h"
#include "QMVEditorLinks.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <deque>
#include <utility>

using namespace coretest;

namespace {

std::string text(const char16_t* s)
{
    return KyWide::toUtf8(s);
}

// Once the next modal dialog is up (on the event loop, whenever that is), does what the user does
// in it.
void whenModal(std::function<void(QWidget*)> act)
{
    QTimer::singleShot(0, qApp, [act] {
        if (QWidget* dialog = QApplication::activeModalWidget())
            act(dialog);
        else
            whenModal(act);
    });
}

// Types into a history box as a user does: its field emptied first, then key by key.
void typeInto(QWidget* dialog, const char* box, const QString& typed)
{
    QLineEdit* field = dialog->findChild<QComboBox*>(QLatin1String(box))->lineEdit();
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, typed);
}

// The dialog as the window the keys go to (the main window may still be the active one offscreen).
void activate(QWidget* dialog)
{
    QApplication::setActiveWindow(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
}

// What the user does in one find or replace dialog.
struct DialogScript {
    std::u16string find;
    std::vector<const char*> checked;   // the check boxes ticked; all others clear
    const char* button = "FindButton";
    std::u16string replace;
};

class Search : public mwtest::DocumentTabsTest {
protected:
    void SetUp() override
    {
        DocumentTabsTest::SetUp();
        savedProcessor = QMVGetEditorLinks().processCommands;
        QMVGetEditorLinks().processCommands = CommandArgumentStuff::process;
    }
    void TearDown() override
    {
        DocumentTabsTest::TearDown();
        QMVGetEditorLinks().processCommands = savedProcessor;
    }
    // The documents open in pane 1 (in this order), start-up passed, the first one selected.
    void open(const std::vector<std::pair<std::string, std::string>>& documents)
    {
        makeShownForm();
        std::vector<std::pair<std::u16string, int>> entries;
        for (const auto& [name, text] : documents) entries.push_back({writeDocument(name, text), -1});
        storeLastOpenFiles(entries);
        idle(1);
        ASSERT_EQ(tabs(1)->count(), static_cast<int>(documents.size()));
        feature().runDialog = [this](KyFindReplaceDialog& dialog) { play(dialog); };
        form->LMDEdit1->setFocus();
    }
    KySearchFeature& feature() { return form->search(); }
    void play(KyFindReplaceDialog& dialog)
    {
        ++dialogs;
        ASSERT_FALSE(scripts.empty()) << "a dialog nobody expected";
        const DialogScript s = scripts.front();
        scripts.pop_front();
        dialog.findChild<QComboBox*>("FindText")->setEditText(QString::fromStdU16String(s.find));
        if (auto* replace = dialog.findChild<QComboBox*>("ReplaceText"))
            replace->setEditText(QString::fromStdU16String(s.replace));
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
            bool on = false;
            for (const char* name : s.checked) on = on || box->objectName() == QLatin1String(name);
            box->setChecked(on);
        }
        dialog.findChild<QPushButton*>(s.button)->click();
    }
    void trigger(const char16_t* item) { form->actions.find(item)->trigger(); }
    std::pair<int64_t, int64_t> selection() const
    {
        int64_t a = 0, b = 0;
        form->LMDEdit1->selectionOffsets(a, b);
        return {a, b};
    }
    void select(int index) { form->selectTabWithIndex(tabs(1), index, 0); }
    // Idles until the queued commands have all run.
    void runQueue()
    {
        mwtest::runUntil([this] { return program->runtime.commandCount() == 0; }, 5000);
    }
    std::vector<std::string> instructions() const
    {
        std::vector<std::string> out;
        for (const auto& box : sandbox.boxes.boxes) out.push_back(u8(box.mainInstruction));
        return out;
    }

    std::deque<DialogScript> scripts;
    int dialogs = 0;
    std::function<void()> savedProcessor;
};

TEST_F(Search, NextAndPreviousWrapAndTurnOnce)
{
    open({{"a.txt", "one two one two one"}});
    // F3 without a search asks for one.
    scripts.push_back({u"one", {"EntireScope"}, "FindButton", u""});
    trigger(u"SearchFindNext");
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(selection(), std::make_pair(int64_t(0), int64_t(3)));

    struct Step {
        const char16_t* item;
        int64_t start;
        const char* status;   // a part of the message panel's text; "" for none expected
    } steps[] = {
        {u"SearchFindNext", 8, ""},
        {u"SearchFindNext", 16, ""},
        {u"SearchFindNext", 0, "went on from its start"},
        {u"SearchFindNext", 8, ""},
        {u"SearchFindPrevious", 0, "Reversing direction; now going backwards."},
        {u"SearchFindPrevious", 16, "went on from its end"},
        {u"SearchFindPrevious", 8, ""},
        {u"SearchFindNext", 16, "Reversing direction; now going forwards."},
    };
    for (const Step& step : steps) {
        form->setStatusBarText(u"", KyStatusBar::Clear);
        trigger(step.item);
        EXPECT_EQ(selection(), std::make_pair(step.start, step.start + 3)) << text(step.item) << " to " << step.start;
        if (*step.status) EXPECT_NE(messagePanel().find(step.status), std::string::npos) << messagePanel();
        else EXPECT_EQ(messagePanel().find("Reversing"), std::string::npos) << messagePanel();
    }
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(sandbox.boxes.boxes.empty()) << "a match is always found again by going round";

    // Both panes repeat the same search.
    EXPECT_EQ(feature().viewSearch(form->LMDEdit2).args.text, u"one");
}

TEST_F(Search, DialogChoicesCaseWholeWordsAndRegularExpression)
{
    open({{"a.txt", "Cat concat cat x1 x22"}});
    struct Case {
        const char16_t* find;
        std::vector<const char*> checked;
        int64_t start, end;   // -1: not found
    } cases[] = {
        {u"cat", {"EntireScope"}, 0, 3},
        {u"cat", {"EntireScope", "CaseSensitive"}, 7, 10},
        {u"cat", {"EntireScope", "CaseSensitive", "WholeWords"}, 11, 14},
        {u"x\\d{2}", {"EntireScope", "RegularExpressions"}, 18, 21},
        {u"dog", {"EntireScope"}, -1, -1},
        {u"x(", {"EntireScope", "RegularExpressions"}, -1, -1},
    };
    for (const Case& c : cases) {
        sandbox.boxes.boxes.clear();
        form->LMDEdit1->setSelectionOffsets(0, 0);
        scripts.push_back({c.find, c.checked, "FindButton", u""});
        trigger(u"SearchFind");
        if (c.start >= 0) {
            EXPECT_EQ(selection(), std::make_pair(c.start, c.end)) << text(c.find);
            EXPECT_TRUE(sandbox.boxes.boxes.empty()) << text(c.find);
        } else {
            ASSERT_EQ(sandbox.boxes.boxes.size(), 1u) << text(c.find);
        }
    }
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].mainInstruction), "Search string not valid.");
    // The last choices come back in the next dialog.
    EXPECT_EQ(feature().searchDlgOptions.Options, soRegexp);
    EXPECT_EQ(feature().searchDlgOptions.Start, ssTextStartEnd);
}

TEST_F(Search, ATypedTextIsUsedExactlyAsTypedWhateverTheHistoryHolds)
{
    open({{"a.txt", "x"}});
    struct Case {
        const char* box;
        std::vector<const char16_t*> history;   // newest first
        const char* typed;
        bool enter;   // Enter (the default button) rather than a click
    } cases[] = {
        {"ReplaceText", {u"DOG"}, "dog", false},   // case
        {"ReplaceText", {u"DOG"}, "dog", true},
        {"FindText", {u"cat"}, "CA", false},   // a prefix of an entry, other case
        {"FindText", {u"cat"}, "ca", true},    // a prefix of an entry
        {"FindText", {u"Cat", u"cat"}, "CAT", true},
        {"FindText", {u"cat"}, "cat", true},   // exact
        {"ReplaceText", {u"doggy", u"dog"}, "do", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed + (c.enter ? " Enter" : " click"));
        KySearchDialogOptions record;
        for (auto entry = c.history.rbegin(); entry != c.history.rend(); ++entry) {
            KySearchDialogOptions::remember(record.Searches, *entry);
            KySearchDialogOptions::remember(record.Replaces, *entry);
        }
        KyFindReplaceDialog dialog(form.get(), QStringLiteral("Replace Text"), true, record, u"");
        dialog.show();
        activate(&dialog);
        typeInto(&dialog, "FindText", QStringLiteral("find"));
        typeInto(&dialog, "ReplaceText", QStringLiteral("by"));
        typeInto(&dialog, c.box, QString::fromLatin1(c.typed));
        if (c.enter)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        else
            dialog.findChild<QPushButton*>("ReplaceAllButton")->click();
        // The completer's list, if it opened, took the first Enter: a second one closes the dialog.
        if (dialog.isVisible() && c.enter) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_NE(dialog.answer(), KyFindReplaceDialog::Cancelled);
        const KySearchArgs args = dialog.args();
        EXPECT_EQ(text((std::string(c.box) == "FindText" ? args.text : args.replacement).c_str()), c.typed);
        dialog.storeInto(record);
        EXPECT_EQ(text(KySearchDialogOptions::newest(std::string(c.box) == "FindText" ? record.Searches
                                                                                      : record.Replaces)
                           .c_str()),
                  c.typed);
    }
}

TEST_F(Search, TheRealReplaceDialogWritesWhatWasTypedAndAltRReplaces)
{
    open({{"a.txt", "cat CA ca dog"}});
    feature().runDialog = nullptr;   // the dialog runs as for a user: exec()
    KySearchDialogOptions::remember(feature().searchDlgOptions.Searches, u"cat");
    KySearchDialogOptions::remember(feature().searchDlgOptions.Replaces, u"DOG");
    // Case-sensitive "CA" by "dog" (with "cat" and "DOG" in the histories), Replace All.
    whenModal([](QWidget* dialog) {
        activate(dialog);
        typeInto(dialog, "FindText", QStringLiteral("CA"));
        typeInto(dialog, "ReplaceText", QStringLiteral("dog"));
        for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
            box->setChecked(box->objectName() == QLatin1String("CaseSensitive"));
        QTest::keyClick(dialog, Qt::Key_A, Qt::AltModifier);
    });
    trigger(u"SearchReplace");
    EXPECT_EQ(u8(form->getActiveFileInfoClassPtr()->editDoc->text()), "cat dog ca dog");
    // Alt+R is the Replace button (Alt+E the replacement field): one replacement from the start.
    whenModal([](QWidget* dialog) {
        activate(dialog);
        typeInto(dialog, "FindText", QStringLiteral("ca"));
        QTest::keyClick(dialog, Qt::Key_E, Qt::AltModifier);
        QComboBox* replacement = dialog->findChild<QComboBox*>("ReplaceText");
        EXPECT_TRUE(QApplication::focusWidget() == replacement || QApplication::focusWidget() == replacement->lineEdit());
        QTest::keyClicks(replacement->lineEdit(), QStringLiteral("cow"));
        dialog->findChild<QCheckBox*>("EntireScope")->setChecked(true);
        dialog->findChild<QCheckBox*>("WholeWords")->setChecked(true);
        QTest::keyClick(dialog, Qt::Key_R, Qt::AltModifier);
    });
    trigger(u"SearchReplace");
    EXPECT_EQ(u8(form->getActiveFileInfoClassPtr()->editDoc->text()), "cat dog cow dog");
    EXPECT_EQ(feature().viewSearch(form->LMDEdit1).state, stInReplace);
}

TEST_F(Search, TurningBackAtTheStartSaysBothTheTurnAndTheWrap)
{
    open({{"a.txt", "one two one"}});
    scripts.push_back({u"one", {"EntireScope"}, "FindButton", u""});
    trigger(u"SearchFind");
    ASSERT_EQ(selection(), std::make_pair(int64_t(0), int64_t(3)));
    form->setStatusBarText(u"", KyStatusBar::Clear);
    trigger(u"SearchFindPrevious");
    EXPECT_EQ(selection(), std::make_pair(int64_t(8), int64_t(11)));
    EXPECT_NE(messagePanel().find("Reversing direction; now going backwards."), std::string::npos) << messagePanel();
    EXPECT_NE(messagePanel().find("Passed the start of the document"), std::string::npos) << messagePanel();
}

TEST_F(Search, NotFoundSaysSo)
{
    open({{"a.txt", "abc"}});
    scripts.push_back({u"zz\\n", {"EntireScope"}, "FindButton", u""});
    trigger(u"SearchFind");
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].caption), "Quillmark: Not Found");
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].mainInstruction), "Search string not found.");
}

TEST_F(Search, FindInAllOpenDocumentsReturnsToTheStartDocument)
{
    open({{"a.txt", "needle hay"}, {"b.txt", "hay only"}, {"c.txt", "needle needle"}});
    select(1);
    fileinfoclass* start = form->getActiveFileInfoClassPtr();
    scripts.push_back({u"needle", {"EntireScope"}, "FindButton", u""});
    trigger(u"SearchFindAllOpen");
    EXPECT_EQ(form->getActiveFileInfoClassPtr(), documentAt(1, 0)) << "it begins in the first document";
    EXPECT_EQ(selection(), std::make_pair(int64_t(0), int64_t(6)));

    // F3 goes on: a is done, b has none, c has two.
    trigger(u"SearchFindNext");
    runQueue();
    EXPECT_EQ(form->getActiveFileInfoClassPtr(), documentAt(1, 2));
    EXPECT_EQ(selection(), std::make_pair(int64_t(0), int64_t(6)));
    trigger(u"SearchFindNext");
    EXPECT_EQ(selection(), std::make_pair(int64_t(7), int64_t(13)));
    EXPECT_TRUE(sandbox.boxes.boxes.empty());
    trigger(u"SearchFindNext");
    runQueue();

    EXPECT_EQ(form->getActiveFileInfoClassPtr(), start) << "back in the document it began in";
    EXPECT_EQ(instructions(),
              std::vector<std::string>{"Find in all open documents is complete (the last document was searched)."});
    EXPECT_EQ(documentAt(1, 0)->replaceCount, 1);
    EXPECT_EQ(documentAt(1, 1)->replaceCount, 0);
    EXPECT_EQ(documentAt(1, 2)->replaceCount, 2);
    EXPECT_EQ(feature().findAllStartDocument, nullptr);
}

TEST_F(Search, FindInAllWithoutAnyMatch)
{
    open({{"a.txt", "one"}, {"b.txt", "two"}, {"c.txt", "three"}});
    select(2);
    fileinfoclass* start = form->getActiveFileInfoClassPtr();
    scripts.push_back({u"four", {"EntireScope"}, "FindButton", u""});
    trigger(u"SearchFindAllOpen");
    runQueue();
    EXPECT_EQ(form->getActiveFileInfoClassPtr(), start);
    EXPECT_EQ(instructions(), std::vector<std::string>{"Search string not found in any document."});
    EXPECT_EQ(dialogs, 1);
}

TEST_F(Search, ReplaceInAllOpenDocumentsSkipsReadOnlyAndReports)
{
    open({{"a.txt", "cat and cat"}, {"b.txt", "cat"}, {"c.txt", "cat cat cat dog"}});
    fileinfoclass* readOnly = documentAt(1, 1);
    readOnly->setReadOnly(true);
    trigger(u"SearchDisplayContinueMessage");   // no question between the documents
    scripts.push_back({u"cat", {}, "ReplaceAllButton", u"cow"});
    trigger(u"SearchReplaceAllOpen");

    EXPECT_EQ(KyWide::toUtf8(documentAt(1, 0)->editDoc->text()), "cow and cow");
    EXPECT_EQ(KyWide::toUtf8(readOnly->editDoc->text()), "cat") << "a read-only document is left alone";
    EXPECT_FALSE(readOnly->editDoc->isModified());
    EXPECT_EQ(KyWide::toUtf8(documentAt(1, 2)->editDoc->text()), "cow cow cow dog");
    EXPECT_EQ(documentAt(1, 0)->replaceCount, 2);
    EXPECT_EQ(documentAt(1, 2)->replaceCount, 3);
    const std::string report = "3 open documents\n"
                               "2 visited documents, 1 read-only document skipped\n"
                               "2 documents with replacements\n"
                               "1 document with no replacements\n"
                               "5 total replacements";
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].text), report);
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].caption), "Quillmark: Replace Results");
    EXPECT_EQ(form->getActiveFileInfoClassPtr(), documentAt(1, 0)) << "the document it began in";

    trigger(u"ViewLastReplaceAllOpenResults");
    ASSERT_EQ(sandbox.boxes.boxes.size(), 2u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[1].text), report);
}

TEST_F(Search, ReplaceInAllAsksBeforeEachDocumentAndStopsOnNo)
{
    open({{"a.txt", "x x"}, {"b.txt", "x"}});
    sandbox.boxes.answer(IDNO);
    scripts.push_back({u"x", {}, "ReplaceAllButton", u"y"});
    trigger(u"SearchReplaceAllOpen");
    EXPECT_EQ(KyWide::toUtf8(documentAt(1, 0)->editDoc->text()), "y y");
    EXPECT_EQ(KyWide::toUtf8(documentAt(1, 1)->editDoc->text()), "x");
    ASSERT_EQ(sandbox.boxes.boxes.size(), 2u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].text), "2 replacements made in \"a.txt\".\n\nContinue to next document?");
    EXPECT_NE(u8(sandbox.boxes.boxes[1].text).find("1 visited document\n1 document with replacements"),
              std::string::npos);

    // A cancelled dialog: no report, the last one kept.
    sandbox.boxes.boxes.clear();
    const std::string last = u8(feature().replaceAllOpenResults);
    scripts.push_back({u"x", {}, "CancelButton", u"y"});
    trigger(u"SearchReplaceAllOpen");
    EXPECT_TRUE(sandbox.boxes.boxes.empty());
    EXPECT_EQ(u8(feature().replaceAllOpenResults), last);
}

// Only a document where replacements were made asks; "Yes to All" asks no more in this run, and a
// last document without replacements says nothing before the report.
TEST_F(Search, ReplaceInAllAsksOnlyWhereItReplacedAndYesToAllAsksNoMore)
{
    open({{"a.txt", "x x"}, {"b.txt", "none"}, {"c.txt", "x"}, {"d.txt", "x"}, {"e.txt", "none"}});
    sandbox.boxes.answer(IDYES);
    sandbox.boxes.answer(100);   // Yes to All
    scripts.push_back({u"x", {}, "ReplaceAllButton", u"y"});
    trigger(u"SearchReplaceAllOpen");
    for (int i : {0, 2, 3})
        EXPECT_EQ(KyWide::toUtf8(documentAt(1, i)->editDoc->text()).find('x'), std::string::npos) << i;
    ASSERT_EQ(sandbox.boxes.boxes.size(), 3u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].text), "2 replacements made in \"a.txt\".\n\nContinue to next document?");
    EXPECT_EQ(u8(sandbox.boxes.boxes[1].text), "1 replacement made in \"c.txt\".\n\nContinue to next document?");
    EXPECT_EQ(u8(sandbox.boxes.boxes[2].caption), "Quillmark: Replace Results");
    EXPECT_NE(u8(sandbox.boxes.boxes[2].text).find("5 visited documents\n3 documents with replacements"),
              std::string::npos)
        << u8(sandbox.boxes.boxes[2].text);
}

TEST_F(Search, ReplaceRefusesReadOnlyAndReportsItsCount)
{
    open({{"a.txt", "a-b-c"}});
    scripts.push_back({u"-", {"EntireScope"}, "ReplaceAllButton", u"+"});
    trigger(u"SearchReplace");
    EXPECT_EQ(KyWide::toUtf8(documentAt(1, 0)->editDoc->text()), "a+b+c");
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].text), "2 replacements made.");

    // Nothing to replace: the zero count in the status bar, no box.
    scripts.push_back({u"#", {"EntireScope"}, "ReplaceAllButton", u"+"});
    trigger(u"SearchReplace");
    EXPECT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_NE(messagePanel().find("0 replacements made."), std::string::npos) << messagePanel();

    documentAt(1, 0)->setReadOnly(true);
    trigger(u"SearchReplace");
    EXPECT_EQ(dialogs, 2) << "no dialog for a read-only document";
    EXPECT_NE(messagePanel().find("read-only"), std::string::npos) << messagePanel();
}

TEST_F(Search, HistoriesAreKeptAndCleared)
{
    open({{"a.txt", "alpha beta"}});
    scripts.push_back({u"alpha", {"EntireScope"}, "ReplaceButton", u"gamma"});
    trigger(u"SearchReplace");
    scripts.push_back({u"beta", {"EntireScope"}, "FindButton", u""});
    trigger(u"SearchFind");
    feature().saveSearchReplaceStrings(KySearchFeature::SaveFindHistory | KySearchFeature::SaveReplaceHistory);
    auto stored = [](const char16_t* key) {
        StringArrayStore list;
        KyRegistryExW registry;
        list.readFromRegistry(&registry, HKEY_CURRENT_USER, key, -2, 0);
        std::vector<std::string> out;
        for (size_t i = 0; i < list.getCount(); ++i) out.push_back(u8(*list.getStrStorePtr(static_cast<long long>(i))));
        return out;
    };
    EXPECT_EQ(stored(KySearchFeature::SearchStringsKey), (std::vector<std::string>{"beta", "alpha"}));
    EXPECT_EQ(stored(KySearchFeature::ReplaceStringsKey), std::vector<std::string>{"gamma"});

    // A new window (of a new run) reads them back.
    form.reset();
    program->runtime.startupComplete = 0;
    open({{"b.txt", "x"}});
    EXPECT_EQ(KySearchDialogOptions::newest(feature().searchDlgOptions.Searches), u"beta");

    // Clear the find history only.
    sandbox.boxes.answer(IDYES);
    sandbox.boxes.answer(IDNO);
    trigger(u"ClearFindReplaceHistory");
    EXPECT_EQ(feature().searchDlgOptions.Searches.getCount(), 0u);
    EXPECT_EQ(feature().searchDlgOptions.Replaces.getCount(), 1u);
    EXPECT_TRUE(stored(KySearchFeature::SearchStringsKey).empty());
    EXPECT_EQ(stored(KySearchFeature::ReplaceStringsKey), std::vector<std::string>{"gamma"});
    EXPECT_NE(messagePanel().find("Cleared find history."), std::string::npos) << messagePanel();
}

TEST_F(Search, NothingIsSavedBeforeTheHistoriesWereLoaded)
{
    {
        StringArrayStore list;
        list.setArray({u"kept"});
        KyRegistryExW registry;
        ASSERT_TRUE(list.writeToRegistry(&registry, HKEY_CURRENT_USER, KySearchFeature::SearchStringsKey, -2, 0));
    }
    makeShownForm();
    form->search().saveSearchReplaceStrings(KySearchFeature::SaveFindHistory);
    form.reset();
    StringArrayStore list;
    KyRegistryExW registry;
    list.readFromRegistry(&registry, HKEY_CURRENT_USER, KySearchFeature::SearchStringsKey, -2, 0);
    ASSERT_EQ(list.getCount(), 1u);
    EXPECT_EQ(u8(*list.getStrStorePtr(0)), "kept");
}

TEST_F(Search, MessageNavigationSearchRepeatsAndRestarts)
{
    open({{"a.txt", "word x word y word"}});
    StrStore last;
    form->search(last, u"word", KySearchFeature::SearchNew);
    EXPECT_EQ(selection(), std::make_pair(int64_t(0), int64_t(4)));
    form->search(last, u"word", 0);
    EXPECT_EQ(selection(), std::make_pair(int64_t(7), int64_t(11)));
    form->search(last, u"w.rd", KySearchFeature::SearchRegularExpression);
    EXPECT_EQ(selection(), std::make_pair(int64_t(0), int64_t(4))) << "a new text starts from the top";
    form->search(last, u"WORD", KySearchFeature::SearchNew | KySearchFeature::SearchIgnoreCase);
    EXPECT_EQ(selection(), std::make_pair(int64_t(0), int64_t(4)));
    EXPECT_TRUE(sandbox.boxes.boxes.empty());
}

}  // namespace

QM_GUI_TEST_MAIN()
