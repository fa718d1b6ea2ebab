// The results popup menu against the engine inside the spy: the message type items, disabling by
// message id and by exact text, the message without an id, the tag-name program flag items and
// their questions, copying the messages to the clipboard and saving them to a new document.
#include "MainWindowTestSupport.h"

#include "KyEditView.h"
#include "KyFakeServices.h"
#include "KyMessageBox.h"
#include "KyResultsViews.h"
#include "KyValidationRuns.h"
#include "QXEWrappers.h"
#include "TResultsWindow.h"
#include "fileinfoclass.h"
#include "interfaceclass.h"
#include "msginfoclass.h"

#include <QAction>
#include <QMenu>
#include <QTabBar>
#include <QTreeView>

#include <fstream>

using namespace coretest;

namespace {

// Two messages at least: an unclosed element and an unknown one.
const char* const Page = "<!DOCTYPE html>\n<html><head><title>t</title></head><body>\n<p>one <b>two</p>\n"
                         "<blinky>x</blinky>\n</body></html>\n";

class ResultsPopup : public mwtest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        tipsForm = new mwtest::TipsForm();
        form.reset(tipsForm);
        form->resize(1000, 800);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        bindSpy();
        program->runtime.startupComplete = 1;
        configuration = program->runtime.getEditorConfiguration();
        ASSERT_GE(configuration, 0);
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        spy.reset();
    }
    // Opens and validates the page; the first message is selected, as after F6.
    msginfoclass* validatedMessage()
    {
        const std::string path = sandbox.sandbox.path("home") + "/page.html";
        std::ofstream(path, std::ios::binary) << Page;
        EXPECT_EQ(form->file().addNewFileTab(KyWide::fromUtf8(path).c_str(), 0), 0);
        fileinfoclass* document = form->getActiveFileInfoClassPtr();
        EXPECT_EQ(runValidation(document, 0, 0), 0);
        document->jumpToFirstErrorOrWarning_Prepare();
        document->updateResults(4);
        document->jumpToFirstErrorOrWarning(nullptr, 0);
        QTreeView* list = form->resultsWindow->views.resultsList;
        if (!KyResultsViews::selectedRow(list).isValid()) list->setCurrentIndex(list->model()->index(0, 0));
        return form->results().getActiveMsgInfoPtr();
    }
    QAction* item(const char16_t* name) { return form->actions.find(name); }
    QMenu* menu(const char* name) { return form->findChild<QMenu*>(QString::fromLatin1(name)); }
    // The menus as they open.
    void openPopup() { Q_EMIT menu("ResultsPopupMenu")->aboutToShow(); }
    void openMessageOptions() { Q_EMIT menu("ResultsPopupMessageOptions")->aboutToShow(); }
    std::vector<std::string> topCaptions(size_t count)
    {
        std::vector<std::string> out;
        for (QAction* action : menu("ResultsPopupMessageOptions")->actions()) {
            if (out.size() == count) break;
            out.push_back(action->isSeparator() ? "-" : action->text().toStdString());
        }
        return out;
    }
    QAction* captioned(const QString& caption)
    {
        for (QAction* action : menu("ResultsPopupMessageOptions")->actions())
            if (action->text() == caption) return action;
        return nullptr;
    }
    int64_t typeOf(int id) { return QXEGetInteger2EZ(configuration, QXEConfigMessageType, id); }

    mwtest::TipsForm* tipsForm = nullptr;
    int64_t configuration = -1;
};

TEST_F(ResultsPopup, TypeItemsWriteTheirTypeAndShowTheCurrentOne)
{
    const msginfoclass* message = validatedMessage();
    ASSERT_NE(message, nullptr);
    const int id = message->idOf();
    ASSERT_GT(id, 0);
    const struct {
        const char16_t* item;
        int type;
    } items[] = {{u"ResultsPopupChangeToError", 1},
                 {u"ResultsPopupChangeToWarning", 2},
                 {u"ResultsPopupChangeToMessage", 4},
                 {u"ResultsPopupChangeToComment", 3},
                 {u"ResultsPopupChangeToDefault", 5}};
    for (const auto& chosen : items) {
        openMessageOptions();
        ASSERT_TRUE(item(u"ResultsPopupChangeMessageTypeToSubmenu")->isEnabled());
        item(chosen.item)->trigger();
        EXPECT_EQ(typeOf(id), chosen.type) << KyWide::toUtf8(chosen.item);
        openMessageOptions();
        for (const auto& other : items)
            EXPECT_EQ(item(other.item)->isChecked(), other.item == chosen.item) << KyWide::toUtf8(other.item);
    }
    // The tip about revalidating comes once in a run.
    ASSERT_EQ(tipsForm->tips.size(), 1u);
    EXPECT_NE(tipsForm->tips[0].first.find(u"revalidate the document"), std::u16string::npos);
}

TEST_F(ResultsPopup, DisablingByIdAndByExactTextToggleTheEngineOption)
{
    const msginfoclass* message = validatedMessage();
    ASSERT_NE(message, nullptr);
    const int id = message->idOf();
    const std::u16string match = message->exactText();
    ASSERT_GT(id, 0);
    ASSERT_FALSE(match.empty());
    QAction* byId = item(u"ResultsPopupDisableMessageUsingID");
    QAction* byText = item(u"ResultsPopupDisableMessageUsingExactMatch");
    for (int round = 0; round < 2; ++round) {
        openMessageOptions();
        // Checked while disabled; a click turns it the other way.
        EXPECT_EQ(byId->isChecked(), round == 1);
        EXPECT_EQ(byText->isChecked(), round == 1);
        byId->trigger();
        byText->trigger();
        const int64_t expected = round == 0 ? 0 : 1;
        EXPECT_EQ(QXEGetInteger2EZ(configuration, QXEConfigMessageEnabled, id), expected);
        EXPECT_EQ(QXEGetInteger4EZW(configuration, QXENameTextEnabled, match.c_str()), expected);
    }
}

TEST_F(ResultsPopup, AMessageWithoutAnIdOffersNeitherTypeNorIdDisabling)
{
    msginfoclass* message = validatedMessage();
    ASSERT_NE(message, nullptr);
    openPopup();
    EXPECT_EQ(item(u"ResultsPopupMessageOptions")->statusTip().toStdString(),
              "This message's ID is " + std::to_string(message->idOf()) + ".");
    message->messageId = 0;
    openPopup();
    EXPECT_TRUE(item(u"ResultsPopupMessageOptions")->isEnabled());
    EXPECT_EQ(item(u"ResultsPopupMessageOptions")->statusTip().toStdString(),
              "This message does not have a message ID so some options are not available.");
    openMessageOptions();
    EXPECT_FALSE(item(u"ResultsPopupChangeMessageTypeToSubmenu")->isEnabled());
    EXPECT_FALSE(item(u"ResultsPopupDisableMessageUsingID")->isEnabled());
    EXPECT_TRUE(item(u"ResultsPopupDisableMessageUsingExactMatch")->isEnabled());
    // A message the engine will not let go cannot be disabled by its text either.
    message->mayDisable = false;
    openMessageOptions();
    EXPECT_FALSE(item(u"ResultsPopupDisableMessageUsingExactMatch")->isEnabled());
}

TEST_F(ResultsPopup, FlagItemsShowOnceAndTheQuestionDecides)
{
    msginfoclass* message = validatedMessage();
    ASSERT_NE(message, nullptr);
    message->flagNumbers[0] = 3;
    message->flagNumbers[1] = 8;
    openMessageOptions();
    openMessageOptions();
    const std::vector<std::string> top = topCaptions(6);
    EXPECT_EQ(top, (std::vector<std::string>{"Enable Flag 3 (currently disabled)", "What Does Flag 3 do?",
                                             "Enable Flag 8 (currently disabled)", "What Does Flag 8 do?", "-",
                                             "Change &Message Type to"}));
    KyMessageBoxRecorder boxes;
    // No: nothing changes.
    boxes.answer(IDNO);
    captioned(QStringLiteral("Enable Flag 3 (currently disabled)"))->trigger();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, u"Quillmark: Enable Flag?");
    EXPECT_EQ(boxes.boxes[0].mainInstruction, u"Enable flag 3?");
    EXPECT_NE(boxes.boxes[0].text.find(u"Flag description: (not available)"), std::u16string::npos);
    EXPECT_EQ(getFlag(configuration, QXEConfigWordTagNameFlags, 3), 0);
    // Yes, then no revalidation.
    boxes.answer(IDYES);
    boxes.answer(IDNO);
    captioned(QStringLiteral("Enable Flag 3 (currently disabled)"))->trigger();
    ASSERT_EQ(boxes.boxes.size(), 3u);
    EXPECT_EQ(boxes.boxes[2].caption, u"Quillmark: Flag Enabled");
    EXPECT_EQ(getFlag(configuration, QXEConfigWordTagNameFlags, 3), 1);
    openMessageOptions();
    ASSERT_NE(captioned(QStringLiteral("Disable Flag 3 (currently enabled)")), nullptr);
    // Enabling a flag that is on only says so.
    QAction stale;
    stale.setData(3);
    form->results().ResultsPopupMenuFlagClick(&stale, true);
    ASSERT_EQ(boxes.boxes.size(), 4u);
    EXPECT_EQ(boxes.boxes[3].caption, u"Quillmark: Flag Already Enabled");
    EXPECT_EQ(boxes.boxes[3].text, u"Tag name program flag 3 is already enabled.");
}

TEST_F(ResultsPopup, CopyingPutsEachFormOfTheMessagesOnTheClipboard)
{
    const msginfoclass* message = validatedMessage();
    ASSERT_NE(message, nullptr);
    KyFakeClipboard clipboard;
    const struct {
        const char16_t* item;
        const char* expected;   // a piece of the copy
    } copies[] = {{u"ResultsPopupCopyToClipboardInText", " in line "},
                  {u"ResultsPopupCopyToClipboardInXML", "<"},
                  {u"ResultsPopupCopyToClipboardInCSV", ","},
                  {u"ResultsPopupCopySelectedToClipboardInText", " in line "}};
    std::vector<std::u16string> copied;
    for (const auto& copy : copies) {
        clipboard.content.clear();
        item(copy.item)->trigger();
        EXPECT_NE(KyWide::toUtf8(clipboard.content).find(copy.expected), std::string::npos) << KyWide::toUtf8(copy.item);
        copied.push_back(clipboard.content);
    }
    // The selected message alone is a part of all of them.
    EXPECT_LT(copied[3].size(), copied[0].size());
    EXPECT_NE(copied[3].find(message->text.c_str()), std::u16string::npos);
}

TEST_F(ResultsPopup, SavingAsXmlOpensANamedDocumentAndAsksWhereToSaveIt)
{
    ASSERT_NE(validatedMessage(), nullptr);
    fileinfoclass* source = form->getActiveFileInfoClassPtr();
    KyFakeDialogs dialogs;
    KyFakeDialogs::Answer cancel;
    cancel.ok = false;
    dialogs.script.push_back(cancel);
    item(u"ResultsPopupSaveToFileAsXML")->trigger();
    fileinfoclass* exported = form->getActiveFileInfoClassPtr();
    ASSERT_NE(exported, source);
    EXPECT_EQ(exported->forcedKind, fileinfoclass::KindXML);
    QTabBar* tabs = form->getCurrentTabControl();
    // Named, and changed until it is saved.
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()).toStdString(), "messageexport.xml**");
    ASSERT_EQ(dialogs.asked, std::vector<std::string>{"save"});
    EXPECT_EQ(KyWide::toUtf8(dialogs.requests[0].fileName), "messageexport.xml");
    EXPECT_TRUE(form->activeEdit->text().contains(u'<'));
    int line = -1;
    int column = -1;
    form->activeEdit->getCursorPosition(&line, &column);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(column, 0);
}

}  // namespace

QM_GUI_TEST_MAIN()

TEST_F(ResultsPopup, OtherOptionsToggleTheirBitAndCheckMark)
{
    interfaceclass& settings = *program->interfaceRecord;
    const struct {
        const char16_t* item;
        uint32_t interfaceclass::*word;
        uint32_t bit;
    } options[] = {
        {u"ResultsPopupOptionsJumpToFirst", &interfaceclass::flags2, 0x02000000},
        {u"ResultsPopupOptionsSelectText", &interfaceclass::flags2, 0x2000},
        {u"ResultsPopupOptionsSingleClickFocus", &interfaceclass::flags2, 0x200},
        {u"ResultsPopupOptionsUseLargerFont", &interfaceclass::flags4, 0x40},
        {u"ResultsPopupOptionsMsgWindowShowsAll", &interfaceclass::flags5, 0x2000},
    };
    for (const auto& option : options) {
        SCOPED_TRACE(KyWide::toUtf8(option.item));
        QAction* action = item(option.item);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        const uint32_t before = settings.*option.word;
        action->trigger();
        EXPECT_EQ(settings.*option.word, before ^ option.bit);
        EXPECT_EQ(action->isChecked(), (settings.*option.word & option.bit) != 0);
        action->trigger();
        EXPECT_EQ(settings.*option.word, before);
    }
}

TEST_F(ResultsPopup, SelectTextSelectsTheMessagesSpanInsteadOfHighlightingIt)
{
    interfaceclass& settings = *program->interfaceRecord;
    settings.flags2 &= ~0x2000u;
    item(u"ResultsPopupOptionsSelectText")->trigger();
    msginfoclass* message = validatedMessage();
    ASSERT_NE(message, nullptr);
    form->getActiveFileInfoClassPtr()->goToMessage(message, 0);
    EXPECT_TRUE(form->LMDEdit1->hasSelectedText());
}

TEST_F(ResultsPopup, HideResultsWindowHidesItAndTheTabsPopupKeepsItsOwnItems)
{
    validatedMessage();
    program->interfaceRecord->flags40 |= interfaceclass::Flags40ResultsWindow;
    form->updateView(0);
    ASSERT_TRUE(form->ResultsPanel->isVisible());
    item(u"HideResultsWindow")->trigger();
    EXPECT_FALSE(program->interfaceRecord->flags40 & interfaceclass::Flags40ResultsWindow);
    EXPECT_FALSE(form->ResultsPanel->isVisible());

    QMenu* tabs = menu("ResultsTabsPopup");
    ASSERT_NE(tabs, nullptr);
    QMenu links(QStringLiteral("&Links"));
    QAction* linksItem = tabs->addMenu(&links);
    Q_EMIT tabs->aboutToShow();
    EXPECT_FALSE(linksItem->isVisible());
    EXPECT_TRUE(item(u"ResultsTabPopupHideResultsWindow")->isVisible());
}
