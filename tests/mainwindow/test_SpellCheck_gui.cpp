// Spell checking in the main window, offscreen with real widgets: the interactive check (change,
// change all, ignore, add to the user's word list, cancel), its end message and refusals, the
// selection check, Spell Check All with one end message, the dual-capitals option put back after a
// check, live spelling marking words as they are typed and unmarking them when switched off, and
// the spelling options reached through the engine.
#include "DocumentTabsTestSupport.h"

#include "KyFakeServices.h"

#include "KyLiveSpelling.h"
#include "KySpellCheckDialog.h"
#include "KySpellChecker.h"
#include "KySpellDictionary.h"
#include "KySpellFeature.h"
#include "KySpellOptionsDialog.h"
#include "KySpellSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <deque>
#include <fstream>

using namespace coretest;

namespace {

// Fixture for checks that run through real modal dialogs. The order within a test matters:
// openWith() makes the window on its documents, answerDialogs() arms the timer, and only then is
// the check's command triggered, because the trigger does not return while a dialog waits for its
// answer. What the timer saw is left in the members below for the expectations afterwards.
class SpellCheckWindow : public mwtest::DocumentTabsTest {
protected:
    void SetUp() override
    {
        // The dictionary is tried before the base fixture sets anything up. GTEST_SKIP returns
        // from SetUp, and the test body is then not run.
        if (!KySpellDictionary::open(u"/usr/share/hunspell", u"en_US")) GTEST_SKIP() << "hunspell-en-us is not installed";
        DocumentTabsTest::SetUp();
    }
    void openWith(const std::vector<std::pair<std::string, std::string>>& documents)
    {
        // The documents reach the window by way of the stored list of last open files, so the list
        // has to be written before the form is made. The count at the end confirms that each
        // document got its own tab in the first pane.
        std::vector<std::pair<std::u16string, int>> entries;
        for (const auto& [name, text] : documents) entries.push_back({writeDocument(name, text), -1});
        storeLastOpenFiles(entries);
        makeShownForm();
        idle(3);
        ASSERT_EQ(tabs(1)->count(), static_cast<int>(documents.size()));
    }
    KySpellFeature& spell() { return *form->features.spell; }
    KyEditDocument* shown() const { return form->LMDEdit1->editDocument(); }
    std::string shownText() const { return u8(shown()->text()); }

    // Answers each Spelling dialog as it opens with the next step; notes the words asked.
    using Step = std::function<void(KySpellCheckDialog&)>;
    void answerDialogs(std::deque<Step> steps)
    {
        script = std::move(steps);
        poll.setInterval(5);
        // A modal dialog runs its own event loop inside the triggered command, so a timer is what
        // can still reach it. Each tick looks at the active modal widget and does nothing unless
        // it is a visible spelling dialog; other modal windows are left alone.
        QObject::connect(&poll, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            auto* spelling = dynamic_cast<KySpellCheckDialog*>(dialog);
            if (!spelling || !spelling->isVisible()) return;
            // Taken at the first dialog only, while asked is still empty, so later messages do not
            // replace the one the check began with.
            if (asked.empty()) statusDuringCheck = messagePanel();
            asked.push_back(spelling->wordEdit->text().toStdString());
            optionsDuringCheck = spell().checker().options();
            // With no steps left the dialog is cancelled, so a check that asks too much ends
            // instead of waiting for ever. The extra word is already in asked, so the comparison
            // in the test shows it.
            if (script.empty()) {
                spelling->cancelButton->click();
                return;
            }
            // The step leaves the queue before it runs, so the queue already stands at the next
            // answer whatever the click sets going.
            Step step = std::move(script.front());
            script.pop_front();
            step(*spelling);
        });
        poll.start();
        // One millisecond beyond the hold, so that a coloured message from opening the documents
        // is no longer held when the check writes its own status text.
        clock.advance(KyStatusBar::HoldMs + 1);
    }
    static Step click(QPushButton* KySpellCheckDialog::*button)
    {
        // The button is named by a pointer to member because no dialog exists yet when the script
        // is written; it is looked up in the dialog that is open when the step runs.
        return [button](KySpellCheckDialog& d) { QTest::mouseClick(d.*button, Qt::LeftButton); };
    }
    static Step typeAndClick(const QString& text, QPushButton* KySpellCheckDialog::*button)
    {
        return [text, button](KySpellCheckDialog& d) {
            // Selecting everything first makes the typed text replace the word in the field rather
            // than add to it.
            d.wordEdit->selectAll();
            QTest::keyClicks(d.wordEdit, text);
            QTest::mouseClick(d.*button, Qt::LeftButton);
        };
    }
    // Boxes shown, as "caption: instruction: text".
    std::vector<std::string> shownBoxes() const
    {
        // A box without a text still ends in ": ", which is why some expected strings stop after
        // the colon and space.
        std::vector<std::string> out;
        for (const auto& box : sandbox.boxes.boxes)
            out.push_back(u8(box.caption) + ": " + u8(box.mainInstruction) + ": " + u8(box.text));
        return out;
    }

    // The status bar's hold of coloured messages runs on this clock; a check moves it past the hold.
    KyFakeClock clock;
    QTimer poll;
    std::deque<Step> script;
    std::vector<std::string> asked;
    // Written again at every dialog, so it ends up with the options seen at the last one.
    uint32_t optionsDuringCheck = 0;
    std::string statusDuringCheck;
};

TEST_F(SpellCheckWindow, ChangesIgnoresAndAddsWordsThenSaysItIsComplete)
{
    // Eight words count as checked: We, recieve, teh, letters, teh, end, wrold and Teh. Three are
    // changed: recieve once and teh twice. The class value holds the same misspelling to show that
    // it is neither asked about nor altered.
    openWith({{"a.html", "<p class=\"recieve\">We recieve teh letters.</p>\n<p>teh end wrold Teh</p>\n"}});
    // One step for each word asked, in document order. The fourth is needed because changing all
    // of "teh" does not cover "Teh": the case of the letters counts.
    answerDialogs({click(&KySpellCheckDialog::changeButton),                     // recieve -> receive
                   typeAndClick(QStringLiteral("the"), &KySpellCheckDialog::changeAllButton),
                   click(&KySpellCheckDialog::addButton),                        // wrold -> the user's list
                   click(&KySpellCheckDialog::ignoreButton)});                   // Teh
    const uint32_t before = spell().checker().options();
    // The option must be on to begin with, or finding it off during the check would prove nothing.
    ASSERT_TRUE(before & KySpellChecker::OptionDualCaps);
    form->actions.find(u"ToolsSpellCheck")->trigger();

    EXPECT_EQ(asked, (std::vector<std::string>{"recieve", "teh", "wrold", "Teh"})) << "the second teh was changed as all";
    EXPECT_EQ(shownText(), "<p class=\"recieve\">We receive the letters.</p>\n<p>the end wrold Teh</p>\n");
    EXPECT_EQ(shownBoxes(), (std::vector<std::string>{
                                "Quillmark: Spell Check: The spell check is complete.: 8 words checked, 3 words changed."}));
    EXPECT_EQ(statusDuringCheck, "Beginning smart spell check...");
    // The word is read back from the file itself, which shows that adding it reached the disk and
    // not just the checker's memory.
    std::ifstream list(KyWide::toUtf8(spell().checker().userListPath()));
    std::string line;
    std::getline(list, line);
    EXPECT_EQ(line, "wrold");
    // Two leading capitals are not refused during the check, and are again afterwards.
    EXPECT_FALSE(optionsDuringCheck & KySpellChecker::OptionDualCaps);
    EXPECT_EQ(spell().checker().options(), before);
}

// F7 after the idle passes: an empty or read-only document is refused with its message, not
// passed over by a disabled command.
TEST_F(SpellCheckWindow, F7RefusesAnEmptyOrReadOnlyDocumentWithItsMessage)
{
    openWith({{"empty.html", ""}});
    idle(3);
    QAction* item = form->actions.find(u"ToolsSpellCheck");
    ASSERT_NE(item, nullptr);
    // A disabled action does not answer its shortcut, so F7 could give no message at all. The
    // command therefore has to stay enabled for a document it will refuse.
    EXPECT_TRUE(item->isEnabled());
    form->LMDEdit1->setFocus();
    QTest::keyClick(form->LMDEdit1, Qt::Key_F7);
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].caption), "Quillmark: Cannot Spell Check");
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].mainInstruction), "Can't spell check an empty document.");

    // The document gets text before it is locked, so being read-only is the one reason left for
    // the second refusal.
    shown()->setText(u"<p>text</p>");
    shown()->setReadOnly(true);
    idle(3);
    QTest::keyClick(form->LMDEdit1, Qt::Key_F7);
    ASSERT_EQ(sandbox.boxes.boxes.size(), 2u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[1].mainInstruction), "Can't spell check a read only document.");
}

TEST_F(SpellCheckWindow, CancelEndsTheCheckAndTheMessageSaysSo)
{
    // The same misspelling stands twice: ignoring it passes over one occurrence, so the second is
    // asked about as well and is the one cancelled.
    openWith({{"a.html", "<p>one wrold two wrold</p>\n"}});
    answerDialogs({click(&KySpellCheckDialog::ignoreButton), click(&KySpellCheckDialog::cancelButton)});
    form->actions.find(u"ToolsSpellCheck")->trigger();
    EXPECT_EQ(asked, (std::vector<std::string>{"wrold", "wrold"}));
    EXPECT_TRUE(spell().lastCheckCancelled());
    EXPECT_EQ(shownText(), "<p>one wrold two wrold</p>\n");
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].mainInstruction), "The spell check was canceled.");
    EXPECT_TRUE(spell().checker().options() & KySpellChecker::OptionDualCaps) << "put back on every way out";
}

TEST_F(SpellCheckWindow, RefusesEmptyAndReadOnlyDocuments)
{
    openWith({{"a.html", "<p>wrold</p>\n"}});
    // Each refusal is given a single cause: first a document with text that is read-only, then a
    // writable one that is empty. The handler is called directly here, not through its menu action
    // or key.
    shown()->setReadOnly(true);
    spell().ToolsSpellCheckClick(nullptr);
    shown()->setReadOnly(false);
    shown()->setText(u"");
    spell().ToolsSpellCheckClick(nullptr);
    EXPECT_EQ(shownBoxes(), (std::vector<std::string>{
                                "Quillmark: Cannot Spell Check: Can't spell check a read only document.: ",
                                "Quillmark: Cannot Spell Check: Can't spell check an empty document.: "}));
    EXPECT_TRUE(asked.empty());
}

TEST_F(SpellCheckWindow, TheSelectionCheckAsksOnlyAboutSelectedWords)
{
    openWith({{"a.html", "<p>frist secnod thrid</p>\n"}});
    // The end offset is exclusive: "<p>" fills 0 to 2, "frist" 3 to 7, the space is 8, and
    // "secnod" fills 9 to 14. The misspelled words on both sides must stay as they are.
    form->LMDEdit1->setSelectionOffsets(9, 15);   // "secnod"
    answerDialogs({click(&KySpellCheckDialog::changeButton)});
    form->actions.find(u"EditorPopupSpellCheck")->trigger();
    EXPECT_EQ(asked, (std::vector<std::string>{"secnod"}));
    EXPECT_EQ(shownText(), "<p>frist second thrid</p>\n");
    ASSERT_FALSE(sandbox.boxes.boxes.empty());
    EXPECT_EQ(statusDuringCheck, "Beginning spell check for selected text only...");
}

TEST_F(SpellCheckWindow, SpellCheckAllShowsOneEndMessageAfterTheLastDocument)
{
    // One misspelling in each document. The counts in the end message are those of the last
    // document alone: two words are asked about, yet it says 1 word checked.
    openWith({{"a.html", "<p>wrold</p>\n"}, {"b.html", "<p>frist</p>\n"}});
    answerDialogs({click(&KySpellCheckDialog::ignoreButton), click(&KySpellCheckDialog::ignoreButton)});
    form->actions.find(u"ToolsSpellCheckAll")->trigger();
    EXPECT_EQ(asked, (std::vector<std::string>{"wrold", "frist"}));
    EXPECT_EQ(shownBoxes(), (std::vector<std::string>{
                                "Quillmark: Spell Check: The spell check is complete.: 1 word checked, 0 words changed."}));
}

TEST_F(SpellCheckWindow, LiveSpellingMarksWordsAsTheyAreTypedAndUnmarksWhenSwitchedOff)
{
    openWith({{"a.html", "<p title=\"wrold\">Helo world <b>agian</b></p>\n<script>var wrods;</script>\n"}});
    // The menu command toggles, so it is triggered only when the option is off; otherwise it would
    // switch live spelling off.
    if (!KySpellSettings::liveSpellingOption()) form->actions.find(u"OptionsLiveSpell")->trigger();
    KyLiveSpelling& live = spell().liveSpelling();
    ASSERT_TRUE(live.isWatching(form->LMDEdit1));
    // Marks are pairs of offset and length. The title value's "wrold" starts at 10, after the ten
    // characters of the opening tag up to its quote; "Helo" starts at 17 and "agian" at 31. The
    // script's "wrods" gets no mark. The marking is done in idle slices, hence the wait.
    ASSERT_TRUE(mwtest::runUntil([&] { return KyLiveSpelling::marks(form->LMDEdit1).size() == 3; }, 5000));
    EXPECT_EQ(KyLiveSpelling::marks(form->LMDEdit1),
              (std::vector<std::pair<int64_t, int64_t>>{{10, 5}, {17, 4}, {31, 5}}));

    // Typing a word at the end of the paragraph's text marks it in a later idle slice.
    form->LMDEdit1->setFocus();
    // Offset 40 lies just after "</b>" and before "</p>", so the typed word is still text of the
    // paragraph.
    form->LMDEdit1->setCursorOffsetRaw(40);
    QTest::keyClicks(form->LMDEdit1, " tset");
    EXPECT_TRUE(mwtest::runUntil([&] { return KyLiveSpelling::marks(form->LMDEdit1).size() == 4; }, 5000));
    // Opening a comment hides what follows it from the check, on the next lines too.
    form->LMDEdit1->setCursorOffsetRaw(0);
    // The comment is never closed, so it swallows the whole document and all four marks have to
    // go.
    QTest::keyClicks(form->LMDEdit1, "<!--");
    EXPECT_TRUE(mwtest::runUntil([&] { return KyLiveSpelling::marks(form->LMDEdit1).empty(); }, 5000));

    form->actions.find(u"OptionsLiveSpell")->trigger();
    EXPECT_FALSE(KySpellSettings::liveSpellingOption());
    EXPECT_FALSE(live.isWatching(form->LMDEdit1));
}

TEST_F(SpellCheckWindow, LiveSpellingLeavesALineLongerThanTheParseLimitUnmarked)
{
    // A minified page's line (past the limit of 2000 characters) beside a short line: only the short
    // one is checked, at every key typed on the long one too.
    std::string longLine = "<p>wrold";
    while (longLine.size() < 3000) longLine += " <b>agian</b>";
    openWith({{"a.html", longLine + "</p>\n<p>Helo</p>\n"}});
    if (!KySpellSettings::liveSpellingOption()) form->actions.find(u"OptionsLiveSpell")->trigger();
    // The five characters are "</p>" and the line break, so the short line starts at 3016 and its
    // "Helo" three further on, at 3019.
    const int64_t shortLine = static_cast<int64_t>(longLine.size()) + 5;
    ASSERT_TRUE(mwtest::runUntil([&] { return !KyLiveSpelling::marks(form->LMDEdit1).empty(); }, 5000));
    // The wait above ends at the first mark. finish() comes before the comparison so that a mark
    // on the long line would be seen too.
    spell().liveSpelling().finish();
    EXPECT_EQ(KyLiveSpelling::marks(form->LMDEdit1), (std::vector<std::pair<int64_t, int64_t>>{{shortLine + 3, 4}}));
    form->LMDEdit1->setFocus();
    form->LMDEdit1->setCursorOffsetRaw(3);
    // Five characters typed into the long line push the short line's mark from shortLine + 3 to
    // shortLine + 8. The mark must move with its word, and the misspelled "tset" must get none.
    QTest::keyClicks(form->LMDEdit1, "tset ");
    spell().liveSpelling().finish();
    EXPECT_EQ(KyLiveSpelling::marks(form->LMDEdit1), (std::vector<std::pair<int64_t, int64_t>>{{shortLine + 8, 4}}));
}

TEST_F(SpellCheckWindow, SwitchingLiveSpellingOffInTheOptionsTurnsTheMenuItemOff)
{
    openWith({{"a.html", "<p>x</p>\n"}});
    bindSpy();
    if (!KySpellSettings::liveSpellingOption()) form->actions.find(u"OptionsLiveSpell")->trigger();
    // Queued before the command is triggered, since the options dialog blocks the trigger; the
    // lambda then runs in the dialog's own event loop.
    QTimer::singleShot(0, [] {
        auto* dialog = dynamic_cast<KySpellOptionsDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->liveSpelling->setChecked(false);
        dialog->accept();
    });
    form->actions.find(u"OptionsSpellChecker")->trigger();
    // The one check box has to reach the checker's options, the stored setting, the menu item's
    // tick and the watching of the editor, so each is looked at separately.
    EXPECT_FALSE(spell().checker().options() & KySpellChecker::OptionLiveSpelling);
    EXPECT_FALSE(KySpellSettings::liveSpellingOption());
    EXPECT_FALSE(form->actions.find(u"OptionsLiveSpell")->isChecked());
    EXPECT_FALSE(spell().liveSpelling().isWatching(form->LMDEdit1));
}

}  // namespace

QM_GUI_TEST_MAIN()
