// The validate commands against the spy engine (the real engine inside it): an empty document is
// not validated, the run flags that reach the engine, Validate All with its summary, the mode items
// and default-mode submenus of the Validate menu, the engine toggles and the Batch Wizard hand-off.
#include "MainWindowTestSupport.h"
#include "KyViewLayout.h"

#include "AddNewFileTabArgsClass.h"
#include "KyBatchWizardLink.h"
#include "KyBatchWizardOpener.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyResultsViews.h"
#include "KyStatusBar.h"
#include "StringArrayStore.h"
#include "TResultsWindow.h"
#include "fileinfoclass.h"
#include "interfaceclass.h"

#include <QActionGroup>
#include <QMenu>
#include <QPaintEvent>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace coretest;

namespace {

// The Batch Wizard window as the hand-off meets it: the list it is given.
class HandOverWizard : public KyBatchWizardLink {
public:
    // The fixed answers describe an idle wizard: no job, nothing running, no target list and
    // nothing unsaved. A hand-off therefore finds no state here that it would have to ask about or
    // wait for.
    bool hasCurrentJob() const override { return false; }
    bool isRunning() const override { return false; }
    StringArrayStore& waitingCommands() override { return waiting; }
    bool hasTargetList() const override { return false; }
    bool isTargetListSaved() const override { return true; }
    // Left-out notes and the "goProcess" entry share the one notes vector, so its order shows
    // whether the note came before or after the run was handed over.
    void noteLeftOut(const char16_t* text) override { notes.emplace_back(u8(std::u16string(text))); }
    // Records one run. The pointers are copied out of the list, so a test can compare them after
    // the call without needing the list. A null list is recorded as an empty run. runs and
    // runFlags grow together, so the same index means the same run in both.
    void goProcess(QObject*, PointerArrayManagerT<fileinfoclass>* list, unsigned int flags) override
    {
        notes.emplace_back("goProcess");
        runs.emplace_back();
        for (size_t i = 0; list && i < list->size(); ++i)
            runs.back().push_back(list->at(i));
        runFlags.push_back(flags);
    }
    StringArrayStore waiting;
    std::vector<std::string> notes;
    std::vector<std::vector<fileinfoclass*>> runs;
    std::vector<unsigned int> runFlags;
};

class WizardForm : public TQMVQEForm, public KyBatchWizardOpener {
public:
    // The base constructor has finished here, so the roles are taken from the full WizardForm,
    // which is also a KyBatchWizardOpener.
    WizardForm() { KySetMainWindowRoles(KyMainWindowRoles::of(this)); }
    // Answers each request with the same member wizard, so the runs and notes of several hand-offs
    // in one test add up in one place. The flags of each request are kept in order in shown.
    KyBatchWizardLink* showBatchWizard(unsigned int flags) override
    {
        shown.push_back(flags);
        return &wizard;
    }
    HandOverWizard wizard;
    std::vector<unsigned int> shown;
};

class ValidateCommands : public mwtest::MainWindowTest {
protected:
    // The order matters. The base SetUp comes first because the program and sandbox are used right
    // after it, the Document Structure flag is set before the window is built, and mark() comes
    // last so that engine calls made while setting up are not counted by called().
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The Document Structure window shows.
        program->interfaceRecord->flags3 |= interfaceclass::Flags3DocumentStructure;
        probe = new WizardForm();
        // form takes ownership. probe stays as a second pointer to the same object with its full
        // type, to reach shown and wizard, and must not be deleted.
        form.reset(probe);
        form->resize(1000, 800);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        bindSpy();
        withoutAccessibilityGroup();
        // While startupComplete is 0 the validate and wizard keys do nothing, so without this line
        // F6 would never reach the engine.
        program->runtime.startupComplete = 1;
        settings = program->interfaceRecord;
        settings->setDefaultJobSubtype(0);
        mark();
    }
    // Flags as a queued name's request takes them (0x8: an image opens without the type check).
    fileinfoclass* open(const std::string& name, const std::string& text, unsigned int flags = 0)
    {
        // Writes the text to a file in the sandbox's home folder, opens it in a new tab and
        // returns the active record. Tests rely on the new tab becoming the active one, and the
        // last document opened is the one that F6 validates.
        const std::string path = sandbox.sandbox.path("home") + "/" + name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the tab reads the file. Binary mode keeps the line ends exactly as given.
        std::ofstream(path, std::ios::binary) << text;
        // ASSERT cannot be used in a function that returns a value, so after a failed open the
        // test goes on and gets whatever record is active.
        EXPECT_EQ(form->file().addNewFileTab(KyWide::fromUtf8(path).c_str(), flags), 0) << name;
        return form->getActiveFileInfoClassPtr();
    }
    // Sends the key to the first edit pane. The window is activated first because Qt's window
    // shortcuts fire only in an active window. The result of the wait is dropped on purpose: if
    // activation fails, the checks after the key press show it.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        form->activateWindow();
        static_cast<void>(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form->LMDEdit1, static_cast<Qt::Key>(key), modifiers);
    }
    // Remembers the current length of the engine's call log. The log itself is not cleared, so
    // spy.calls() still gives the whole history, and a test can count from marked onwards itself.
    void mark() { marked = spy.callCount(); }
    // Looks for the text as a substring of any call logged since the last mark(). A check that
    // something was not called therefore says nothing about earlier calls, and a test with several
    // steps has to mark before each one.
    bool called(const std::string& text) const
    {
        const std::vector<std::string> all = spy.calls();
        for (size_t i = static_cast<size_t>(marked); i < all.size(); ++i)
            if (all[i].find(text) != std::string::npos) return true;
        return false;
    }
    // The mode items above the first separator: caption, shortcut, mode, checked.
    std::vector<std::string> modeItems()
    {
        // Reads the menu as it stands. The mode items follow the engine when aboutToShow is
        // emitted, so tests emit that signal before calling this.
        std::vector<std::string> out;
        for (QAction* item : form->validate().validateMenu->actions()) {
            if (item->isSeparator()) break;
            // An entry looks like "Errors only|Alt+3|2", with "|x" added when checked. An item
            // without a shortcut leaves that field empty, as in "Nine||9".
            out.push_back(item->text().toStdString() + "|" + item->shortcut().toString().toStdString() + "|"
                          + std::to_string(item->property("ValidationMode").toInt()) + (item->isChecked() ? "|x" : ""));
        }
        return out;
    }
    void scriptModes(const std::vector<const char16_t*>& names)
    {
        // The count is one more than the names because mode 0, shown as "Full", is not among them:
        // nine names give a count of 10, that is modes 0 to 9. The names are scripted in order,
        // the first for mode 1.
        spy.scriptInteger("QXEGetIntegerEZ", QXEConfigIntModeCount, static_cast<int64_t>(names.size()) + 1, -1);
        for (const char16_t* name : names)
            spy.scriptText("QXEGetString2W", QXEConfigModeName, name, 1);
    }

    // Not owned: the same window as form, seen as a WizardForm.
    WizardForm* probe = nullptr;
    interfaceclass* settings = nullptr;
    // Index into spy.calls() of the first call that called() looks at.
    int64_t marked = 0;
};

// These constants are pieces of the spy's log lines. The three flag pieces leave out the first
// argument and match the word, the bit in decimal and the value, so ", 2002, 32, 1) ->" is word
// 2002, bit 32, switched on. The leading comma and space keep a longer number that ends in the
// same digits from matching.
const std::string RunJob = "QXERunJob(";
const std::string ReportFlag = ", 2002, 32, 1) ->";
const std::string CallerOption = ", 2000, 1073741824, 1) ->";
const std::string OptionsOff = ", 2000, 262144, 0) ->";

TEST_F(ValidateCommands, AnEmptyDocumentIsNotValidated)
{
    // Spaces, tabs and line ends alone count as empty, although the file has bytes in it.
    fileinfoclass* blank = open("blank.html", "   \n\n \t \n");
    press(Qt::Key_F6);
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].mainInstruction), "Open a document now?");
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].caption), "Quillmark: Open Document Now?");
    EXPECT_EQ(sandbox.boxes.boxes[0].icon, KyMessageBoxIcon::Question);
    EXPECT_FALSE(called(RunJob));

    // The second case: another document with text is open, the blank one is brought back to the
    // front, and ValidateIt is called directly. Now there is a plain notice in place of the
    // question.
    open("other.html", "<p>text</p>\n");
    form->selectTab(form->getCurrentTabControl(), blank, 0, nullptr);
    ASSERT_EQ(form->getActiveFileInfoClassPtr(), blank);
    // The return value 1 means nothing was validated; a run that takes place returns 0.
    EXPECT_EQ(form->validate().ValidateIt(nullptr, nullptr, -1, KyValidateFeature::ValidateActive), 1);
    ASSERT_EQ(sandbox.boxes.boxes.size(), 2u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[1].mainInstruction), "The current document is empty and cannot be validated.");
    EXPECT_EQ(u8(sandbox.boxes.boxes[1].caption), "Quillmark: Empty Document");
    EXPECT_EQ(sandbox.boxes.boxes[1].icon, KyMessageBoxIcon::Information);
    EXPECT_FALSE(called(RunJob));
    // A negative results value means the document has no result yet. The tests below use results
    // >= 0 as the sign that a validation has taken place.
    EXPECT_LT(blank->results, 0);
}

// F6 again takes over the last result's line styles, marks and structure where they stay: it ends
// as a first validation of the same text would, unchanged or edited in between.
TEST_F(ValidateCommands, F6AgainEndsAsAFirstValidationOfTheText)
{
    // Two lines are made to draw messages: the fifth with the unknown element and the sixth with
    // the image, the named anchor and the b element. The filler after them stays free of marks.
    std::string body = "<!DOCTYPE html>\n<html>\n<head><title>t</title></head>\n<body>\n"
                       "<p><bogus>x</bogus></p>\n<p><img src=\"a.png\" alt=\"a\"> <a name=\"x\"><b>x</b></a></p>\n";
    for (int i = 0; i < 60; ++i) body += "<p>fine</p>\n";   // a structure longer than its panel
    body += "</body>\n</html>\n";
    // Per line its style and whether a message mark is on it, each message's mark line, then the
    // structure text.
    auto state = [](fileinfoclass* record) {
        std::string out;
        KyEditDocument* doc = record->editDoc;
        for (int64_t line = 0; line < doc->lineCount(); ++line) {
            // SCI_MARKERGET returns a bit mask with one bit per marker number, so the message
            // marker is tested below by shifting 1 to its position.
            const long marks = doc->send(QsciScintillaBase::SCI_MARKERGET, static_cast<unsigned long>(line));
            // The line styles' colour indicators over the line's first character.
            long colours = 0;
            // SCI_INDICATORALLONFOR also returns a bit mask, here of the indicators present at a
            // position. Each of the three line styles has its own indicator; the mask keeps those
            // bits and drops indicators used for other things.
            for (int style = 1; style <= 3; ++style)
                colours |= doc->send(QsciScintillaBase::SCI_INDICATORALLONFOR,
                                     static_cast<unsigned long>(doc->lineStart(line)))
                           & (1L << KyEditDocument::lineStyleIndicator(style));
            // Each line gives its style number, then "m" or "-", then the colour bits and a space.
            // Searching for " 1m" thus finds a line of style 1 with a message mark. The leading
            // space is the end of the previous entry, so the first line of the document cannot
            // match.
            out += std::to_string(doc->lineMarkerData(KyEditDocument::MarkerSetLineStyles, line))
                   + ((marks & (1L << KyEditDocument::MessageMarker)) ? "m" : "-") + std::to_string(colours) + " ";
        }
        out += "|";
        // Asks for the line where each message's mark is now, so a mark that stayed behind or
        // moved wrongly after an edit changes the string.
        for (size_t i = 0; i < record->messages.size(); ++i)
            out += std::to_string(record->getMarkLineNumber(doc, record->messages.at(i)->markNumber)) + " ";
        return out + "|" + u8(record->resultDoc ? record->resultDoc->text() : u"");
    };
    fileinfoclass* record = open("again.html", body);
    press(Qt::Key_F6);
    const std::string first = state(record);
    // Both styles have to be present with marks. Otherwise the comparisons below could pass on two
    // states that hold nothing.
    ASSERT_NE(first.find(" 1m"), std::string::npos) << first;
    ASSERT_NE(first.find(" 2m"), std::string::npos) << first;
    KyEditView* structure = form->resultsWindow->views.structureEdit2;
    ASSERT_TRUE(structure);
    structure->setFirstVisibleLine(3);
    ASSERT_EQ(structure->firstVisibleLine(), 3);
    press(Qt::Key_F6);
    EXPECT_EQ(state(record), first);
    EXPECT_EQ(structure->firstVisibleLine(), 0);

    std::string fixed = "<!-- top -->\n" + body;
    // "<bogus>x</bogus>" is 7 + 1 + 8 = 16 characters. The same number is used for the deletion in
    // the open document below.
    fixed.replace(fixed.find("<bogus>x</bogus>"), 16, "x");
    // Edited in place, so that the marks and styles move with their lines.
    KyEditDocument* doc = record->editDoc;
    doc->insertText(0, u"<!-- top -->\n");
    // Searched after the insertion, so the position already includes the 13 characters of the new
    // first line. The text is plain ASCII, so the index in the string can serve as the position in
    // the document.
    const int64_t bogus = static_cast<int64_t>(doc->text().find(u"<bogus>x</bogus>"));
    doc->deleteRange(bogus, 16);
    doc->insertText(bogus, u"x");
    // The edited document must equal the text of the fresh file exactly, or comparing the two
    // states would mean nothing.
    ASSERT_EQ(u8(doc->text()), fixed);
    press(Qt::Key_F6);
    const std::string edited = state(record);
    // Style 1 belonged to the unknown element. With that gone, no line may keep the style together
    // with a message mark.
    EXPECT_EQ(edited.find(" 1m"), std::string::npos) << edited;
    open("fresh.html", fixed);
    press(Qt::Key_F6);
    // The document edited in place and validated twice is compared with one that was opened with
    // the final text and validated once: line styles, marks, colours, mark lines and structure
    // text all have to agree.
    EXPECT_EQ(edited, state(form->getActiveFileInfoClassPtr()));
}

// F6 again on an unchanged text changes no mark or colour: the panes repaint the lines that do
// change (the flash), not their whole text.
TEST_F(ValidateCommands, F6AgainOnAnUnchangedTextRepaintsOnlyWhatChanges)
{
    std::string body = "<!DOCTYPE html>\n<html>\n<head><title>t</title></head>\n<body>\n";
    // Forty lines with messages make sure that rewriting marks or colours needlessly would touch
    // much of the visible text.
    for (int i = 0; i < 40; ++i) body += "<p><bogus>x</bogus> <img src=\"a.png\"></p>\n";
    body += "</body>\n</html>\n";
    open("paint.html", body);
    press(Qt::Key_F6);
    // An event filter that counts paint events and returns false, so the widget still paints as
    // usual.
    struct Paints : QObject {
        int whole = 0, parts = 0;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) {
                // rect() is the bounding rectangle of the area to repaint. An event that reaches
                // the full height counts as whole, even if it joins two small areas at the top and
                // the bottom; anything lower counts as a part.
                const QRect area = static_cast<QPaintEvent*>(event)->rect();
                (area.height() >= static_cast<QWidget*>(watched)->height() ? whole : parts)++;
            }
            return false;
        }
    };
    // The first result shows the results window: the panes are laid out and painted anew, until a
    // turn of the event loop paints neither of them.
    for (int turn = 0; turn < 100; ++turn) {
        // A new counter each turn, so the test below sees the paints of this turn alone. Qt drops
        // the filter by itself when the object is destroyed, so it need not be removed.
        Paints settling;
        form->LMDEdit1->viewport()->installEventFilter(&settling);
        form->LMDEdit2->viewport()->installEventFilter(&settling);
        // Posted events are delivered first, so that layout and update requests already waiting
        // can lead to paints within the same turn.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (settling.whole + settling.parts == 0) break;
    }
    Paints first, second;
    form->LMDEdit1->viewport()->installEventFilter(&first);
    form->LMDEdit2->viewport()->installEventFilter(&second);
    press(Qt::Key_F6);
    // Lets paints that are still queued after the key press reach the filters before the counts
    // are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(first.whole, 0);
    EXPECT_EQ(second.whole, 0);
    // This also shows that the filter on the first pane does see paints, so its zero count of
    // whole repaints is not empty.
    EXPECT_GT(first.parts, 0) << "the flash is painted";
}

TEST_F(ValidateCommands, F6AndAModeItemHandTheirRunFlags)
{
    fileinfoclass* page = open("page.html", "<p>text <bogus>x</bogus></p>\n");
    press(Qt::Key_F6);
    EXPECT_TRUE(called(RunJob));
    EXPECT_TRUE(called(ReportFlag));
    EXPECT_FALSE(called(CallerOption));
    EXPECT_FALSE(called(OptionsOff));
    // -1 means that the document has no mode of its own.
    EXPECT_EQ(page->get_jobsubtype(), -1) << "F6 keeps the document's mode";

    // A mode item: the mode runs and becomes the document's own.
    mark();
    // Emitted by hand because the mode items are brought up to date on this signal; the menu need
    // not pop up on screen.
    Q_EMIT form->validate().validateMenu->aboutToShow();
    QAction* errorsOnly = nullptr;
    for (QAction* item : form->validate().validateMenu->actions())
        if (item->property("ValidationMode").toInt() == 2 && !item->isSeparator()) errorsOnly = item;
    ASSERT_NE(errorsOnly, nullptr);
    errorsOnly->trigger();
    // The chosen mode reaches the engine as the number 2, the same value the item carries in its
    // ValidationMode property.
    EXPECT_TRUE(called(", 5004, 2) ->"));
    EXPECT_TRUE(called(ReportFlag));
    EXPECT_EQ(page->get_jobsubtype(), 2);
    Q_EMIT form->validate().validateMenu->aboutToShow();
    // Index 3 is mode 2: the list starts with the default item (-1) and then modes 0, 1 and 2. The
    // last two characters are the check sign that modeItems() adds.
    EXPECT_EQ(modeItems()[3].substr(modeItems()[3].size() - 2), "|x") << "the document's mode is checked";
}

TEST_F(ValidateCommands, ReloadAllAddsTheCallerOptionAboveTwentyDocuments)
{
    for (int i = 0; i < 20; ++i)
        open("page" + std::to_string(i) + ".html", "<p>text</p>\n");
    // The option needs both this switch and more than 20 open documents. The test takes the limit
    // from both sides, 20 without it and 21 with it, and then turns the switch off with 21 still
    // open.
    form->validate().reloadAllActive = 1;
    press(Qt::Key_F6);
    EXPECT_TRUE(called(RunJob));
    EXPECT_FALSE(called(CallerOption)) << "20 documents";
    open("page20.html", "<p>text</p>\n");
    mark();
    press(Qt::Key_F6);
    EXPECT_TRUE(called(CallerOption)) << "21 documents";
    form->validate().reloadAllActive = 0;
    mark();
    press(Qt::Key_F6);
    EXPECT_FALSE(called(CallerOption));
}

TEST_F(ValidateCommands, TheValidateButtonDropsItsMenuAndTheKeysWaitForTheWindow)
{
    auto* button = form->MainToolbarSPX->findChild<QToolButton*>(QStringLiteral("ValidateBigBtn"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_EQ(button->menu(), form->validate().validateMenu);

    fileinfoclass* page = open("page.html", "<p>text</p>\n");
    // Puts the window back to its state during startup, when both keys have to be ignored.
    program->runtime.startupComplete = 0;
    press(Qt::Key_F6);
    press(Qt::Key_F2);
    EXPECT_FALSE(called(RunJob)) << "nothing before the first idle stage";
    EXPECT_TRUE(probe->shown.empty());
    program->runtime.startupComplete = 1;
    // F12 has to come before the first validation here: it repeats an earlier one, and without any
    // it just shows the message.
    press(Qt::Key_F12);
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].mainInstruction), "Validate a document first.");
    button->click();
    EXPECT_TRUE(called(RunJob));
    EXPECT_GE(page->results, 0);
    press(Qt::Key_F2);
    // One entry, so the F2 pressed during startup was dropped and not carried out later.
    EXPECT_EQ(probe->shown, std::vector<unsigned int>{0}) << "F2 shows the Batch Wizard";
    // F12 now validates the page again, as a file.
    mark();
    press(Qt::Key_F12);
    EXPECT_TRUE(called(RunJob));
    EXPECT_EQ(sandbox.boxes.boxes.size(), 1u);
}

TEST_F(ValidateCommands, AClickOnTheMessagesPanelValidates)
{
    fileinfoclass* page = open("page.html", "<p>text</p>\n");
    // The prompt panel is checked on the main sheet, so that sheet is brought forward before the
    // click.
    form->resultsWindow->views.setActiveSheet(KyResultsViews::MainSheet);
    page->updateResults(2);
    QWidget* panel = form->resultsWindow->views.messagesPanel;
    ASSERT_TRUE(panel->isVisible()) << "the prompt shows without a result";
    QTest::mouseClick(panel, Qt::LeftButton);
    EXPECT_TRUE(called(RunJob));
    EXPECT_GE(page->results, 0);
}

TEST_F(ValidateCommands, AGivenDocumentThatIsNotActiveChangesNoView)
{
    // This document has an error and the active one does not, so a result that strayed into the
    // views would be likely to change the row count or the tab caption.
    fileinfoclass* other = open("other.html", "<p>one <bogus>x</bogus></p>\n");
    fileinfoclass* active = open("active.html", "<p>text</p>\n");
    ASSERT_EQ(form->getActiveFileInfoClassPtr(), active);
    // The active document is validated first, so that the views hold a result that the second run
    // could disturb.
    press(Qt::Key_F6);
    QTreeView* list = form->resultsWindow->views.resultsList;
    const int rows = list->model()->rowCount();
    const QString main = form->resultsWindow->views.pageControl->tabText(0);
    mark();
    EXPECT_EQ(form->validate().ValidateIt(nullptr, other, -1, KyValidateFeature::ValidateGiven), 0);
    EXPECT_GE(other->results, 0);
    EXPECT_TRUE(called(ReportFlag));
    EXPECT_EQ(KyResultsViews::viewTag(list), active) << "the views still show the active document";
    EXPECT_EQ(list->model()->rowCount(), rows);
    EXPECT_EQ(form->resultsWindow->views.pageControl->tabText(0), main);
    // Run flag 0x8: no counts afterwards, the run's own status text stays.
    EXPECT_TRUE(form->HTMLStatusBar->panelText(3).contains(QStringLiteral("Validating")))
        << form->HTMLStatusBar->panelText(3).toStdString();
    // ValidateGiven needs a record: with null it throws and does not fall back to the active
    // document.
    EXPECT_THROW(form->validate().ValidateIt(nullptr, nullptr, -1, KyValidateFeature::ValidateGiven), Exception);
}

TEST_F(ValidateCommands, ValidateAllReportsASummaryAndSelectsTheFirstDocumentAgain)
{
    // The first two documents have errors and warnings, the third is a complete page with neither,
    // and the picture is of a kind that is not validated. Together they fill each count in the
    // summary.
    fileinfoclass* a = open("a.html", "<p>one <bogus>x</bogus> <a name=\"z\"><em>y z</em></a></p>\n");
    fileinfoclass* b = open("b.html", "<p>two <a name=\"b\"><b>bold bolder</p>\n");
    fileinfoclass* c =
        open("c.html", "<!DOCTYPE html>\n<html><head><title>t</title></head><body><p>x</p></body></html>\n");
    open("picture.png", "PNG", AddNewFileTabArgsClass::FlagNoTypeCheck);
    // Opening the picture made it active, so the first document is selected again to be the one
    // that Validate All starts from and returns to.
    form->selectTab(form->getCurrentTabControl(), a, 0, nullptr);
    {
        // b changed on disk: its tab comes forward while it is validated.
        std::ofstream(sandbox.sandbox.path("home") + "/b.html", std::ios::app) << "<p>more</p>\n";
    }
    settings->flags4 |= interfaceclass::Flags4ValidateAllSummary;
    // The scripted answer: OK is pressed and the "Show these results" box is left unticked, which
    // switches the summary off for later runs.
    sandbox.boxes.script({IDOK, false, std::nullopt});
    press(Qt::Key_F6, Qt::AltModifier);
    for (fileinfoclass* d : {a, b, c})
        EXPECT_GE(d->results, 0);
    // The active document and the changed one, brought forward, are validated as the active one.
    const std::vector<std::string> all = spy.calls();
    // Counted from the mark onwards. ReportFlag is set for the active document and for the changed
    // one, while the third is validated without it, which gives 2 for three validated documents.
    EXPECT_EQ(std::count_if(all.begin() + marked, all.end(),
                            [](const std::string& call) { return call.find(ReportFlag) != std::string::npos; }),
              2);
    EXPECT_EQ(form->getActiveFileInfoClassPtr(), a) << "the first active document is selected again";
    EXPECT_TRUE(called("QXESetInteger3(16006, 1)"));
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    const KyMessageBoxContent& box = sandbox.boxes.boxes[0];
    EXPECT_EQ(u8(box.caption), "Quillmark: Validate All Results");
    EXPECT_EQ(u8(box.mainInstruction), "The 'validate all' results are...");
    EXPECT_EQ(u8(box.verificationText), "Show these results");
    // getInteger(1) gives a document's errors and getInteger(2) its warnings. The picture is left
    // out of the sums because it has no result.
    const int64_t errors = a->getInteger(1) + b->getInteger(1) + c->getInteger(1);
    const int64_t warnings = a->getInteger(2) + b->getInteger(2) + c->getInteger(2);
    EXPECT_EQ(u8(box.text), "3 documents validated\n1 document can't be validated\n2 documents with errors\n"
                            "2 documents with warnings\n---\nTotals: "
                                + std::to_string(errors) + " errors, " + std::to_string(warnings) + " warnings");
    // Unticked: the summary is off and its item shows so.
    EXPECT_FALSE(settings->flags4 & interfaceclass::Flags4ValidateAllSummary);
    // The item's check mark is brought up to date when the menu is about to show, so the signal is
    // needed before reading it.
    Q_EMIT form->validate().validatorEngineOptionsMenu->aboutToShow();
    EXPECT_FALSE(form->actions.find(u"ValidateDisplayResultsMessage")->isChecked());
    press(Qt::Key_F6, Qt::AltModifier);
    EXPECT_EQ(sandbox.boxes.boxes.size(), 1u) << "no summary any more";
}

TEST_F(ValidateCommands, TheModeItemsFollowTheEngine)
{
    open("page.html", "<p>text</p>\n");
    scriptModes({u"Errors and warnings", u"Errors only", u"Accessibility", u"Four", u"JavaScript Lint messages only",
                 u"Six", u"Seven", u"Eight", u"Nine"});
    spy.scriptInteger("QXEGetIntegerEZ", QXEConfigIntLinksOnlyOffered, 1, 1);
    Q_EMIT form->validate().validateMenu->aboutToShow();
    // The shortcut digit is the mode plus one: mode 0 has Alt+1 and mode 8 has Alt+9. Mode 9 gets
    // none because the digits are used up. The two items with negative modes have their own keys,
    // Alt+0 for the default and Alt+L for the link check.
    EXPECT_EQ(modeItems(), (std::vector<std::string>{
                               "Use &Default Validation Mode|Alt+0|-1|x", "Full|Alt+1|0", "Errors and warnings|Alt+2|1",
                               "Errors only|Alt+3|2", "Accessibility|Alt+4|3", "Four|Alt+5|4",
                               // JavaScript Lint is on by default: its mode is offered
                               "JavaScript Lint messages only|Alt+6|5", "Six|Alt+7|6", "Seven|Alt+8|7",
                               "Eight|Alt+9|8", "Nine||9", "&Link check only|Alt+L|-2"}));
    for (QAction* item : form->validate().validateMenu->actions()) {
        if (item->isSeparator()) break;
        EXPECT_TRUE(item->isCheckable());
        EXPECT_NE(item->actionGroup(), nullptr);
        EXPECT_TRUE(item->actionGroup()->isExclusive());
    }
    // The fixed items follow once, whatever the number of openings.
    std::vector<std::string> fixed;
    // Turns true at the first separator. Later separators are passed over, so the list holds just
    // the commands below the modes.
    bool below = false;
    for (QAction* item : form->validate().validateMenu->actions()) {
        if (item->isSeparator())
            below = true;
        else if (below)
            fixed.push_back(item->text().toStdString() + "|" + item->shortcut().toString().toStdString());
    }
    EXPECT_EQ(fixed,
              (std::vector<std::string>{"Validate &Current Document|F6", "Validate &All Open Documents|Alt+F6",
                                        "Validate with Batch &Wizard|Shift+F2",
                                        "Validate All with Batch Wi&zard|Alt+F2", "Set Default &Validation Mode|"}));
    EXPECT_THROW(form->validate().updateView2_32_Aux(), Exception);

    // The JavaScript Lint mode once its messages are on; no link check without 4006 bit 0.
    ASSERT_GE(program->runtime.getEditorConfiguration(), 0);
    QXESetFlag(program->runtime.getEditorConfiguration(), QXEConfigWordJavaScriptLint, QXEConfigJavaScriptLintOn, 1);
    scriptModes({u"Errors and warnings", u"Errors only", u"Accessibility", u"Four", u"JavaScript Lint messages only",
                 u"Six", u"Seven", u"Eight", u"Nine"});
    spy.scriptInteger("QXEGetIntegerEZ", QXEConfigIntLinksOnlyOffered, 0, 1);
    Q_EMIT form->validate().validateMenu->aboutToShow();
    const std::vector<std::string> items = modeItems();
    // One default item, "Full" and nine names make 11; the first opening had 12 with the link
    // check.
    ASSERT_EQ(items.size(), 11u);
    EXPECT_EQ(items[6], "JavaScript Lint messages only|Alt+6|5");
    EXPECT_EQ(items.back(), "Nine||9");
    // The 7 are the five fixed commands checked above and two separators. If an opening added them
    // again, the total would grow.
    EXPECT_EQ(form->validate().validateMenu->actions().size(), static_cast<qsizetype>(11 + 7))
        << "the fixed items stay once";
}

TEST_F(ValidateCommands, TheDefaultModeSubmenuChecksTheStoredMode)
{
    struct Case {
        int stored;
        const char* checked;
    };
    // Both -1, where no default is stored, and 0 show as "Full". In this submenu "Full" carries
    // -1, while in the Validate menu it is mode 0 and -1 belongs to the default item.
    const Case cases[] = {{-1, "Full"}, {0, "Full"}, {2, "Errors only"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        settings->setDefaultJobSubtype(c.stored);
        Q_EMIT form->validate().validateDefaultModeSubmenu->aboutToShow();
        // Collects all checked items, so the comparison also fails when a second item stays
        // checked from the previous case.
        std::vector<std::string> checked;
        for (QAction* item : form->validate().validateDefaultModeSubmenu->actions())
            if (item->isChecked()) checked.push_back(item->text().toStdString());
        EXPECT_EQ(checked, std::vector<std::string>{c.checked});
        EXPECT_EQ(
            form->validate().validateDefaultModeSubmenu->actions().first()->property("ValidationMode").toInt(), -1);
    }
    // Choosing a mode stores it; Full clears it.
    Q_EMIT form->validate().validateDefaultModeSubmenu->aboutToShow();
    form->validate().validateDefaultModeSubmenu->actions().at(3)->trigger();  // Accessibility
    // The choice is stored as the mode's name, not as its number.
    EXPECT_EQ(u8(std::u16string(settings->defaultValidationMode.c_str())), "Accessibility");
    form->validate().validateDefaultModeSubmenu->actions().at(0)->trigger();
    EXPECT_EQ(settings->getDefaultJobSubtype_AsInt(), -1);
    // The engine-options menu gets its own submenu on the first opening only.
    Q_EMIT form->validate().validatorEngineOptionsMenu->aboutToShow();
    Q_EMIT form->validate().validatorEngineOptionsMenu->aboutToShow();
    // The menu was opened twice, so a submenu added at each opening would be counted as 2.
    int submenus = 0;
    for (QAction* item : form->validate().validatorEngineOptionsMenu->actions())
        if (item->menu() == form->validate().defaultValidationModeSubmenu) ++submenus;
    EXPECT_EQ(submenus, 1);
}

TEST_F(ValidateCommands, TheEngineTogglesReadAndWriteTheirWordAndBit)
{
    struct Toggle {
        const char16_t* item;
        int32_t word;
        int32_t bit;
    };
    // Each row ties a menu item to the engine word and bit it stands for. The loop checks both
    // directions: the item shows the engine's bit, and triggering it writes that same bit.
    const Toggle toggles[] = {
        {u"OptionsEnableAccessibilityChecking", 1021, 0x100000},
        {u"OptionsEnableCSSChecking", 1022, 0x1},
        {u"OptionsEnableHTMLTidy", 1029, 0x1},
        {u"OptionsEnableNsgmls", 1030, 0x1},
        {u"OptionsEnablePHP", 1031, 0x1},
        {u"OptionsEnableJavaScript", 1032, 0x10000},
        {u"OptionsEnableSEO", 1034, 0x20000},
        {u"OptionsEnableJSLint", 1037, 0x1},
        {u"OptionsEnableMobile", 1040, 0x10000},
        {u"OptionsEnableJSHint", 1042, 0x1},
        {u"OptionsEnableSecurity", 1045, 0x10000},
        {u"OptionsEnableExtendedMessages", 1001, 0x200},
    };
    const int64_t config = program->runtime.getEditorConfiguration();
    ASSERT_GE(config, 0);
    for (const Toggle& t : toggles) {
        SCOPED_TRACE(u8(std::u16string(t.item)));
        QAction* item = form->actions.find(t.item);
        ASSERT_NE(item, nullptr);
        // Switches the bit on directly, so the round starts from a known state whatever the
        // engine's default is, and the trigger below always means off.
        QXESetFlag(config, t.word, t.bit, 1);
        Q_EMIT form->validate().validatorEngineOptionsMenu->aboutToShow();
        EXPECT_TRUE(item->isChecked());
        // Marked after the set-up call and the menu's reading, so the call found below comes from
        // the trigger.
        mark();
        item->trigger();
        EXPECT_FALSE(item->isChecked());
        // The log has the numbers in decimal: for the first row, word 1021 and bit 0x100000 are
        // looked for as "1021, 1048576, 0".
        EXPECT_TRUE(called("QXESetFlag(" + std::to_string(config) + ", " + std::to_string(t.word) + ", "
                           + std::to_string(t.bit) + ", 0)"));
        EXPECT_EQ(QXEGetFlag(config, t.word, t.bit), 0);
        // Opening the menu reads the engine again, so this shows that the item is off because the
        // bit is, and not just because the click toggled it.
        Q_EMIT form->validate().validatorEngineOptionsMenu->aboutToShow();
        EXPECT_FALSE(item->isChecked());
    }
}

// A message group switched on from the Options menu gives its messages at the next F6, under its
// category, which the Grouped tree and the exports show.
TEST_F(ValidateCommands, AGroupSwitchedOnGivesItsMessagesAtTheNextF6)
{
    const int64_t config = program->runtime.getEditorConfiguration();
    ASSERT_GE(config, 0);
    // Switched off explicitly, so that the first validation has no SEO messages whatever the
    // default is.
    QXESetFlag(config, QXEConfigWordSEO, QXEConfigSEOOn, 0);
    fileinfoclass* record = open("garden.html", "<!DOCTYPE html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\">"
                                                "<title>Garden report</title></head>\n<body>\n"
                                                "<p>The plan is <a href=\"plan.html\">here</a>.</p>\n</body>\n</html>\n");
    // Reads the messages of the record at the time of the call, so the same lambda serves before
    // and after the second validation.
    auto seo = [record] {
        std::vector<std::string> out;
        for (size_t i = 0; i < record->messages.size(); ++i) {
            const msginfoclass* m = record->messages.at(i);
            if (u8(std::u16string(m->category.c_str())) == "SEO")
                out.push_back(std::to_string(m->line) + ": " + u8(std::u16string(m->text.c_str())));
        }
        return out;
    };
    press(Qt::Key_F6);
    EXPECT_TRUE(seo().empty());
    QAction* item = form->actions.find(u"OptionsEnableSEO");
    ASSERT_NE(item, nullptr);
    // The item has to show the engine's state before it is triggered, because the trigger flips
    // what it shows.
    Q_EMIT form->validate().validatorEngineOptionsMenu->aboutToShow();
    ASSERT_FALSE(item->isChecked());
    item->trigger();
    press(Qt::Key_F6);
    const std::vector<std::string> said = seo();
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0].rfind("3: The page has no description", 0), 0u) << said[0];
    EXPECT_EQ(said[1].rfind("5: The link text \"here\"", 0), 0u) << said[1];
}

// Alt+F2 hands over every document with text that the validator checks, an Untitled one too (it
// has no extension to tell its kind: it is checked as a page); the run is told first which
// documents were left out and why.
TEST_F(ValidateCommands, TheBatchWizardGetsOnlyCheckableDocumentsWithText)
{
    // With a blank document alone there is nothing to hand over, so the box appears and the wizard
    // gets no run.
    fileinfoclass* blank = open("blank.html", "  \n");
    press(Qt::Key_F2, Qt::ShiftModifier);
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].mainInstruction), "No checkable documents");
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].caption), "Quillmark: No Checkable Document Types");
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].verificationText), "Open 'File Types' options page");
    EXPECT_TRUE(probe->wizard.runs.empty());

    // From here six documents are open: the blank page, a page, a picture, an Untitled one with
    // text, an empty Untitled one and a style sheet. Three can be checked, and the other three
    // show the reasons for leaving a document out.
    fileinfoclass* page = open("page.html", "<p>text</p>\n");
    open("picture.png", "PNG", AddNewFileTabArgsClass::FlagNoTypeCheck);
    form->file().FileNewClick(nullptr);
    fileinfoclass* untitled = form->getActiveFileInfoClassPtr();
    ASSERT_NE(untitled, nullptr);
    // The text is set in the editor alone and not in a file, so the hand-off has to judge the text
    // that is open.
    untitled->editDoc->setText(u"<p>new</p>\n");
    form->file().FileNewClick(nullptr);
    fileinfoclass* style = open("style.css", "p { color: red; }\n");
    ASSERT_NE(blank, nullptr);
    press(Qt::Key_F2, Qt::AltModifier);
    ASSERT_EQ(probe->wizard.runs.size(), 1u);
    // The records are handed over in the order in which they were opened.
    EXPECT_EQ(probe->wizard.runs[0], (std::vector<fileinfoclass*>{page, untitled, style}));
    const std::string home = sandbox.sandbox.path("home");
    // The note comes first, for the run it belongs to.
    EXPECT_EQ(probe->wizard.notes,
              (std::vector<std::string>{"Left out of this run: \"" + home + "/blank.html\" (empty), \"" + home
                                            + "/picture.png\" (not a kind the validator checks), \"[Untitled]\" (empty).",
                                        "goProcess"}));
    EXPECT_EQ(probe->wizard.runFlags[0], 1u);
    // A single entry: the Shift+F2 that ended in the message box did not open the wizard.
    EXPECT_EQ(probe->shown, std::vector<unsigned int>{1});
    // Shift+F2 hands over the active document alone.
    press(Qt::Key_F2, Qt::ShiftModifier);
    ASSERT_EQ(probe->wizard.runs.size(), 2u);
    EXPECT_EQ(probe->wizard.runs[1], std::vector<fileinfoclass*>{style});
    // A value of 3 is refused with an exception; the keys above ask for the active document or for
    // all of them.
    EXPECT_THROW(form->validate().processWithBatchWizard(nullptr, 3), Exception);
    // Asked for help and the options page.
    fileinfoclass* empty = open("empty.html", "\n");
    ASSERT_EQ(form->getActiveFileInfoClassPtr(), empty);
    // 100 answers with the help button and true ticks "Open 'File Types' options page", so both
    // follow-ups are expected from the one box. The options page is not opened at once but queued
    // as a command.
    sandbox.boxes.script({100, true, std::nullopt});
    press(Qt::Key_F2, Qt::ShiftModifier);
    EXPECT_TRUE(called("QXEDisplayHelpW("));
    EXPECT_TRUE(called("\"wizard_main.htm\""));
    EXPECT_EQ(texts(program->runtime.queuedCommands()).back(), "-EditorOptionsOpenFileTypesPage");
}

// The window itself opens the Batch Wizard through the maker the program installs, as its owner.
HandOverWizard madeWizard;
// The maker is a plain function and cannot capture anything, so what it is given is kept in
// variables at namespace scope.
QWidget* madeOwner = nullptr;
std::vector<unsigned int> madeFlags;
KyBatchWizardLink* makeWizard(QWidget* owner, unsigned int flags)
{
    madeOwner = owner;
    madeFlags.push_back(flags);
    return &madeWizard;
}

// Uses the plain fixture and not WizardForm, so the window's own opener is tested and not the one
// that the other tests put in its place.
class BatchWizardMaker : public mwtest::MainWindowTest {};

TEST_F(BatchWizardMaker, TheWindowOpensTheBatchWizardThroughTheInstalledMaker)
{
    showForm();
    program->runtime.startupComplete = 1;
    form->validate().ToolsBatchWizardClick(nullptr);
    // The first click comes before a maker is installed and has to pass without effect. Its flags
    // must not turn up in the final list either.
    EXPECT_TRUE(madeFlags.empty()) << "no maker installed: nothing to show";
    KySetBatchWizardMaker(&makeWizard);
    form->validate().ToolsBatchWizardClick(nullptr);
    ASSERT_NE(KyGetBatchWizardOpener(), nullptr);
    EXPECT_EQ(KyGetBatchWizardOpener()->showBatchWizard(KyBatchWizardOpener::BatchWizardForList), &madeWizard);
    // The maker is a setting of the whole program, so it is taken out again to keep it from
    // reaching tests that run later.
    KySetBatchWizardMaker(nullptr);
    EXPECT_EQ(madeOwner, form.get());
    // The menu command asks with 0, and the direct call passes its list flag through unchanged.
    EXPECT_EQ(madeFlags, (std::vector<unsigned int>{0, KyBatchWizardOpener::BatchWizardForList}));
}

}  // namespace

QM_GUI_TEST_MAIN()
