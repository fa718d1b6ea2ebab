// Validation and tool runs, the message array with its counters, categories and marks, export,
// going to a message, flashes, line styles and tabs: against the spy engine (scripted answers) and
// the real engine inside it.
#include "DocumentTestSupport.h"

#include "../engine/EngineTestSupport.h"
#include "FlashLineClass.h"
#include "KyDynLib.h"
#include "KyEdit.h"
#include "KyEditView.h"
#include "KyFakeServices.h"
#include "KyResultsViews.h"
#include "KyValidationRuns.h"
#include "QXEWrappers.h"
#include "WindowControl.h"
#include "interfaceclass.h"
#include "msginfoclass.h"
#include "prgconfigclass.h"
#include "qxespy.h"
#include "tabinfoclass.h"
#include "toolsclass.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <fstream>
#include <functional>

namespace {

using doctest::u16;
using doctest::u8;

// The main window as the documents layer sees it: records what it is asked.
class FakeWindow : public coretest::RecordingMainWindow, public KyMainWindowTabs, public KyEditorSearch {
public:
    // Registers this object for the main window roles it implements, so that validation and tool
    // runs reach it without being passed a window.
    FakeWindow() { KySetMainWindowRoles(KyMainWindowRoles::of(this)); }
    int displayMessage(const char16_t* text, const char16_t*, unsigned int flags, const char16_t* instruction,
                       KyTDInfo*) override
    {
        // One box becomes "instruction|text|flags", with a null part left empty. Tests compare the
        // start for the instruction and the end for the flags.
        messages.push_back(u8(instruction ? instruction : u"") + "|" + u8(text ? text : u"") + "|" + std::to_string(flags));
        return 0;
    }
    fileinfoclass* getActiveFileInfoClassPtr() const override { return active; }
    void search(StrStore&, const char16_t* pattern, unsigned int flags) override
    {
        searches.push_back(u8(pattern) + "/" + std::to_string(flags));
    }
    int selectTabWithIndex(QObject*, int index, unsigned int) override
    {
        // Selections by index are noted, so a test can tell whether closing a tab asked the window
        // to select another one.
        selected.push_back(index);
        return 0;
    }
    int selectTab(QObject*, fileinfoclass*, unsigned int) override { return 0; }
    bool setTabChangeHandling(bool) override { return true; }
    bool setTabSelectionHandling(bool) override { return true; }
    bool isEditorsSheetActive() const override { return true; }
    int mainTabIndex() const override { return 0; }
    PointerArrayManagerT<tabinfoclass>* tabRecords() const override { return tabs; }
    std::vector<std::string> messages;
    std::vector<std::string> searches;
    std::vector<int> selected;
    // Borrowed: the record belongs to the fixture or to a test's document list, and a test that
    // replaces the record must set this again.
    fileinfoclass* active = nullptr;
    // Null unless a test lends its own tab array, which it must take back before that array goes.
    PointerArrayManagerT<tabinfoclass>* tabs = nullptr;
};

// The common ground of these tests: a spy engine that logs calls and gives scripted answers in
// place of the real ones, one open record and the fake window. A test scripts a result or runs the
// real engine, lets the record build its message array, and then compares the record, the
// document's marks or the call log.
class Validation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The spy's controls are looked up in the loaded engine, so loading comes first and a
        // failure of either step ends the set-up.
        ASSERT_TRUE(engine.ok()) << KyDynLib::lastError();
        ASSERT_TRUE(spy.bind([this](const char* name) { return KyDynLib::symbol(engine.module, name); }));
        // The reset has to come before the configuration handle is made, because it would free
        // that handle too.
        spy.reset();
        prg->runtime.configurationHandle = QXEGetNewHandle(QXEKindEditorConfiguration);
        // This flag is static and outlives a record. Without clearing it, a test that expects the
        // warning would depend on which tests ran before.
        fileinfoclass::bookmarksWarningShown = false;
        record = std::make_unique<fileinfoclass>(nullptr);
        window.active = record.get();
    }
    // The calls since the last mark (a spy reset would free the configuration too).
    std::vector<std::string> calls() const
    {
        std::vector<std::string> all = spy.calls();
        return std::vector<std::string>(all.begin() + marked, all.end());
    }
    // Remembers how long the log is now; calls() then skips that many entries. Marking is needed
    // before a check that something was not called, since earlier calls would still be found.
    void mark() { marked = spy.callCount(); }
    int64_t marked = 0;
    // Looks for a piece of a logged call, written like "name(handle, id, value) -> result". Tests
    // can leave out the handle, and a piece ending in ") -> 0" both fixes the last number in full
    // and asks for success.
    bool called(const std::string& text) const
    {
        for (const std::string& c : calls())
            if (c.find(text) != std::string::npos) return true;
        return false;
    }
    // Scripts a result of messages on handle 777: per message {type, line, character, flags, category}.
    // The result's flags and count answer `times` times (-1: always).
    struct Scripted {
        // 1 is an error, 2 a warning and 4 a plain message, as the line style test shows; 3 and 5
        // also occur.
        int type;
        int line;
        // Counted from 1; 0 means the message names no character.
        int character;
        // 1 makes it a style message, 2 an accessibility message, 0 neither.
        int flags;
        const char16_t* category;
    };
    // Queues the answers that update_msginfoarray will ask for. Each message's values are answered
    // once and in list order, so the n-th question for a line gets the n-th message's line. Tests
    // that attach several results pass times = 1, so that one result's count does not answer for
    // the next.
    int64_t script(const std::vector<Scripted>& list, int times = -1)
    {
        spy.scriptInteger("QXEGetFlag", QXEResultWordFlags, 0, times);
        spy.scriptInteger("QXEGetIntegerEZ", QXEResultIntMessages, static_cast<int64_t>(list.size()), times);
        for (const Scripted& m : list) {
            spy.scriptInteger("QXEGetInteger2EZ", QXEMessageType, m.type, 1);
            spy.scriptInteger("QXEGetInteger2EZ", QXEMessageLine, m.line, 1);
            spy.scriptInteger("QXEGetInteger2EZ", QXEMessageCharacter, m.character, 1);
            spy.scriptInteger("QXEGetInteger2EZ", QXEMessageSpan, 0, 1);
            spy.scriptInteger("QXEGetInteger2EZ", QXEMessageFlags, m.flags, 1);
            spy.scriptText("QXEGetString2W", QXEMessageText, u"text", 1);
            spy.scriptText("QXEGetString2W", QXEMessageExactText, nullptr, 1);
            spy.scriptText("QXEGetString2W", QXEMessageCategory, m.category, 1);
            spy.scriptInteger("QXEGetInteger2EZ", QXEMessageId, 7, 1);
        }
        // An invented number: the engine knows no such handle, so what is asked about it has to be
        // scripted.
        return 777;
    }
    // Gives the record a result and builds from it all that a run would leave: the message array,
    // its counters and categories, the marks in the document and the line styles.
    void attach(int64_t handle)
    {
        record->results = handle;   // a scripted handle: the engine never made it
        record->update_msginfoarray();
    }
    void TearDown() override
    {
        // With -1 the record holds no result when it is destroyed, so the invented handle is not
        // given to the engine to free. The record can be null here, because TearDown also runs
        // after a set-up that stopped early.
        if (record) record->results = -1;
    }

    // The order of these members matters. prg is read from the sandbox, so the sandbox comes
    // first; the record comes last and is therefore destroyed first, while the engine, the window
    // and the sandbox still exist.
    doctest::DocumentSandbox sandbox;
    prgclass* prg = sandbox.program;
    FakeWindow window;
    enginetest::BoundEngine engine{enginetest::engineFileIn(QXE_SPY_ENGINE_DIR)};
    QXESpyControl spy;
    std::unique_ptr<fileinfoclass> record;
};

// One editor pane: its tab row showing a document list. The tab row outlives the entry.
struct ValidationPane {
    ValidationPane()
    {
        auto* entry = new tabinfoclass(&bar, nullptr);
        entry->documents = &list;
        tabs.add(entry);
    }
    // Members are destroyed from the last to the first: the array with the entry, then the
    // documents, then the tab row both refer to.
    KyDocumentTabBar bar;
    PointerArrayManagerT<fileinfoclass> list{true};
    PointerArrayManagerT<tabinfoclass> tabs{true};
};

// ---- job settings ----

TEST_F(Validation, JobTypesFollowTheDocumentKind)
{
    // Each pair is a document kind and the job type it must lead to; for example kind 11 gives
    // type 10 and kind 1 gives type 6.
    const struct {
        int kind;
        int type;
    } cases[] = {{11, 10}, {13, 14}, {38, 19}, {39, 20}, {42, 21}, {43, 22}, {1, 6}};
    record->editDoc->setText(u"<p>x</p>");
    for (const auto& c : cases) {
        mark();
        // Both fields are set, so the kind is the same whichever of them the run reads.
        record->kind = c.kind;
        record->forcedKind = c.kind;
        ASSERT_EQ(runValidation(record.get(), 0, 0), 0) << c.kind;
        // 5001 is the job's type. With the closing bracket in the text, type 1 could not pass for
        // type 10.
        EXPECT_TRUE(called(", 5001, " + std::to_string(c.type) + ") -> 0")) << c.kind;
    }
    // Mode -2: links only (type 8), no mode.
    mark();
    ASSERT_EQ(runValidation(record.get(), KyValidate::ModeLinksOnly, 0), 0);
    EXPECT_TRUE(called(", 5001, 8) -> 0"));
    EXPECT_FALSE(called(", 5004, "));
}

// The record has no mode of its own at first, so the program's default is looked up by its name
// and "Errors only" becomes mode 2. Once the record stores mode 3, that one wins although the
// default is still set.
TEST_F(Validation, StoredModeElseTheDefaultModeByName)
{
    record->editDoc->setText(u"<p>x</p>");
    prg->interfaceRecord->defaultValidationMode.setString(u"Errors only");
    ASSERT_EQ(runValidation(record.get(), KyValidate::ModeStored, 0), 0);
    EXPECT_TRUE(called(", 5004, 2) -> 0"));
    mark();
    record->set_jobsubtype(3);
    ASSERT_EQ(runValidation(record.get(), KyValidate::ModeStored, 0), 0);
    EXPECT_TRUE(called(", 5004, 3) -> 0"));
}

TEST_F(Validation, OnlyTheSelectionIsSentAsAValidation)
{
    record->editDoc->setText(u"<p>one</p>\r\n<p>two</p>");
    record->kind = record->forcedKind = 11;
    KyEditView view;
    view.showDocument(record->editDoc);
    // The first five characters, "<p>on", are selected: a piece of the first line that is no
    // complete element.
    view.setSelectionOffsets(0, 5);
    // The run finds the selection through this static pointer. It is borrowed from a local view,
    // so it is cleared before the view goes.
    fileinfoclass::activeView = &view;
    prg->interfaceRecord->flags5 |= 0x00800000;
    ASSERT_EQ(runValidation(record.get(), 0, 0), 0);
    fileinfoclass::activeView = nullptr;
    // Both types are sent in one run: 10 is the type of kind 11, and 6 is the one the selection is
    // checked with. The check does not tell their order.
    EXPECT_TRUE(called(", 5001, 10) -> 0"));
    EXPECT_TRUE(called(", 5001, 6) -> 0"));
    EXPECT_TRUE(called(", 2002, 512, 1) -> 0"));
}

// Each step has its own return code: -2 when the mode is refused, -6 for the run's options, -3
// when the job itself fails and -7 without a record. The engine's refusals are scripted one step
// at a time, so each run gets just as far as the step in question.
TEST_F(Validation, FailuresFreeTheJobAndSayWhichStepFailed)
{
    record->editDoc->setText(u"<p>x</p>");
    spy.scriptInteger("QXESetInteger", QXEJobIntMode, QXEFailBadId, 1);
    EXPECT_EQ(runValidation(record.get(), 1, 0), -2);
    EXPECT_TRUE(called("QXEFreeHandle("));
    // A failed run must leave no result on the record, or later code would read messages from a
    // handle that is gone.
    EXPECT_LT(record->results, 0);

    mark();
    // The first flag call is the job settings' own (not checked); the second is the run's.
    spy.scriptInteger("QXESetFlag", QXEJobWordOptions, QXEFailBadId, 2);
    EXPECT_EQ(runValidation(record.get(), 0, 0), -6);

    mark();
    // The number of boxes is noted first because a stopped run is to be told in the status bar
    // alone, without a new box.
    const size_t boxes = sandbox.sandbox.boxes.boxes.size();
    window.statusTexts.clear();
    spy.scriptInteger("QXERunJob", QXE_SPY_ANY_ID, QXEFailStopped, 1);
    EXPECT_EQ(runValidation(record.get(), 0, 0), -3);
    EXPECT_EQ(window.statusTexts.back().first, "Validation failed.");
    EXPECT_EQ(sandbox.sandbox.boxes.boxes.size(), boxes);
    EXPECT_EQ(runValidation(nullptr, 0, 0), -7);
}

// ---- messages, counters, categories ----

TEST_F(Validation, TypesGiveImagesAndCounters)
{
    record->editDoc->setText(u"a\r\nb\r\nc");
    attach(script({{1, 1, 0, 0, u""}, {2, 1, 0, 0, u""}, {3, 2, 0, 0, u""}, {4, 2, 0, 0, u""}, {5, 3, 0, 0, u""}}));
    std::vector<int> images;
    for (size_t i = 0; i < record->messages.size(); ++i) images.push_back(record->messages.at(i)->imageIndex);
    // The image does not simply follow the type: types 1 and 2 give images 0 and 1, type 3 gives
    // 3, type 4 gives 2, and type 5 has none, which is -1.
    EXPECT_EQ(images, (std::vector<int>{0, 1, 3, 2, -1}));
    std::vector<int> counters;
    // Counter 0 counts every message, here 5, while the main sum at 17 is 4: the message of type 5
    // is in the total but in none of the four main counters.
    for (int i = 0; i < fileinfoclass::CounterCount; ++i) counters.push_back(record->messageCounter(i));
    //                                   0  main 1-4    grouped    style      access     sums 17-20   21 22
    EXPECT_EQ(counters, (std::vector<int>{5, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 1, 1}));
    // The counters run from 0 to 22, so 23 is the first number outside, and it throws instead of
    // answering zero.
    EXPECT_THROW(record->messageCounter(23), Exception);
}

// Four messages give three categories: the style message and the accessibility message name none
// and both end up under "No Category", while the other two bring their own.
TEST_F(Validation, StyleAndAccessibilityMessagesShareNoCategory)
{
    attach(script({{1, 0, 0, 1, u""}, {2, 0, 0, 2, u""}, {2, 0, 0, 0, u"links"}, {1, 0, 0, 0, u"Forms"}}));
    ASSERT_EQ(record->categories.size(), 3u);
    // The order ignores case: a plain byte comparison would put "No Category" before "links", as
    // capitals come first there.
    EXPECT_EQ(u8(record->categories[0].name.c_str()), "Forms");
    EXPECT_EQ(u8(record->categories[1].name.c_str()), "links");
    EXPECT_EQ(u8(record->categories[2].name.c_str()), "No Category");
    EXPECT_EQ(record->categories[2].options[3], 6);
    EXPECT_EQ(u8(record->categories[2].boldName.c_str()), "<b>No Category</b>");
    // Grouped messages are in the main list only with flags2 0x10 (off here).
    EXPECT_EQ(record->messageCounter(fileinfoclass::CounterMainSum), 0);
    EXPECT_EQ(record->messageCounter(fileinfoclass::CounterGroupedFirst), 1);
    EXPECT_EQ(record->messageCounter(fileinfoclass::CounterStyleFirst), 1);
    // The blocks of counters follow the type, so the first one plus 1 is for type 2; the
    // accessibility message was a warning.
    EXPECT_EQ(record->messageCounter(fileinfoclass::CounterAccessFirst + 1), 1);
}

// Here the real engine produces the result, and the record's own counting has to agree with the
// totals the engine gives for the same handle.
TEST_F(Validation, RealEngineCountsMatchTheResult)
{
    int rc = -1;
    record = doctest::openRecord(doctest::fixture("counted_messages/page.html"), &rc);
    ASSERT_EQ(rc, 0);
    // The assignment above destroyed the fixture's first record, so the window must be pointed at
    // the new one.
    window.active = record.get();
    ASSERT_EQ(runValidation(record.get(), 0, 0), 0);
    record->update_msginfoarray();
    EXPECT_EQ(record->messageCounter(fileinfoclass::CounterErrors), QXEGetIntegerEZ(record->results, QXEResultIntErrors));
    EXPECT_EQ(record->messageCounter(fileinfoclass::CounterWarnings), QXEGetIntegerEZ(record->results, QXEResultIntWarnings));
    EXPECT_GE(record->messageCounter(fileinfoclass::CounterErrors), 2);
    EXPECT_GE(record->messageCounter(fileinfoclass::CounterWarnings), 1);
    EXPECT_EQ(record->messageCounter(0), QXEGetIntegerEZ(record->results, QXEResultIntMessages));
    for (size_t i = 0; i < record->messages.size(); ++i) EXPECT_GE(record->messages.at(i)->markNumber, 0);
    // Spans and ids are read when first wanted, each from its own message, in any order.
    bool anySpan = false;
    // The walk goes backwards so that a value read late cannot depend on the one before it. The
    // index is unsigned, so it is tested before it is lowered and stops after 0.
    for (size_t i = record->messages.size(); i-- > 0;) {
        const msginfoclass* m = record->messages.at(i);
        // The engine is asked by the message's own number and not by its place in the array.
        EXPECT_EQ(m->spanOf(), QXEGetInteger2EZ(record->results, QXEMessageSpan, m->messageNumber)) << i;
        EXPECT_EQ(m->idOf(), QXEGetInteger2EZ(record->results, QXEMessageId, m->messageNumber)) << i;
        anySpan = anySpan || m->spanOf() > 0;
    }
    // Without one real span the comparisons above could hold with zeros on both sides.
    EXPECT_TRUE(anySpan);
}

// The same page is validated twice, once from the editor's text and once from the file, and both
// must report the same places. That holds only if the editor read the undeclared text in the
// encoding the engine assumes.
TEST_F(Validation, AnUndeclaredUtf8PageHasTheColumnsTheEngineReadsFromItsFile)
{
    // Non-ASCII text before the messages' places: read as Windows-1252 its columns would shift.
    const std::string page = doctest::fixture("undeclared_utf8_columns/page.html");
    int rc = -1;
    record = doctest::openRecord(page, &rc);
    ASSERT_EQ(rc, 0);
    window.active = record.get();
    ASSERT_EQ(runValidation(record.get(), 0, 0), 0);
    record->update_msginfoarray();
    std::vector<std::pair<int64_t, int64_t>> inEditor;
    for (size_t i = 0; i < record->messages.size(); ++i)
        inEditor.emplace_back(record->messages.at(i)->line, record->messages.at(i)->character);

    // The file as the command-line processor hands it over.
    const int64_t results = enginetest::validateFile(prg->runtime.configurationHandle, page);
    ASSERT_GE(results, 0);
    std::vector<std::pair<int64_t, int64_t>> fromFile;
    for (const enginetest::Msg& m : enginetest::readMessages(results)) fromFile.emplace_back(m.line, m.character);
    // No record holds this second result, so the test frees it itself.
    QXEFreeHandle(results, QXEFreeOne);

    // Only the places are compared, not the order in which the two ways list them, so both lists
    // are sorted first.
    std::sort(inEditor.begin(), inEditor.end());
    std::sort(fromFile.begin(), fromFile.end());
    EXPECT_EQ(inEditor, fromFile);
    EXPECT_TRUE(std::any_of(fromFile.begin(), fromFile.end(), [](const auto& m) { return m.first == 3; }));
}

// ---- marks ----

TEST_F(Validation, MarksFollowEditsAndTellTheEngine)
{
    std::u16string text;
    for (int i = 1; i <= 20; ++i) text += u"line " + u16(std::to_string(i)) + u"\r\n";
    record->editDoc->setText(text);
    // One message for each way a place can lie: inside its line (12 and 20), below the last line
    // (90), far behind a line's end (5) and just behind it (6). The document has 21 lines, as the
    // text after the last line end counts as one.
    attach(script({{1, 12, 3, 0, u""}, {2, 90, 4, 0, u""}, {4, 5, 50, 0, u""}, {4, 6, 8, 0, u""}, {4, 20, 5, 0, u""}}));
    EXPECT_EQ(record->getMarkLineNumber(record->editDoc, 0), 12);
    // Past the end: the last line, no character.
    EXPECT_EQ(record->getMarkLineNumber(record->editDoc, 1), record->editDoc->lineCount());
    // A character on a line that does not exist means nothing, so it is dropped along with the
    // line number.
    EXPECT_EQ(record->messages.at(1)->character, -1);
    // A mark's column: the character's, at most the line's end ("line 5" has 6 characters, and a
    // character on its line end is past it too).
    std::vector<int> columns;
    // A mark is found by its name, "mark" and its number, and its column is kept with it. Columns
    // count from 0 and characters from 1, so character 3 gives column 2 and the missing one gives
    // 0.
    for (int k = 0; k < 5; ++k)
        columns.push_back(record->editDoc->markerData(KyEditDocument::MarkerSetMessages, u"mark" + u16(std::to_string(k))));
    EXPECT_EQ(columns, (std::vector<int>{2, 0, 6, 6, 4}));
    record->editDoc->insertText(0, u"new\r\nnew\r\n");
    mark();
    record->updateMessagesFromBookmarks();
    EXPECT_EQ(record->messages.at(0)->line, 14);
    EXPECT_EQ(u8(record->messages.at(0)->lineText().c_str()), "14");
    // The new line goes to the engine as well, so that its result and the array agree. The engine
    // counts messages from 1, so the array's first message is number 1 there.
    EXPECT_TRUE(called(spyCall("QXESetInteger2", 777, QXEMessageLine, 1, 14)));
}

// Message lines follow their marks through lines added above, between and removed (a removed
// line's marks join the line before, which the one walk over the marked lines cannot tell apart).
TEST_F(Validation, MessageLinesFollowAddedAndRemovedLines)
{
    std::u16string text;
    for (int i = 1; i <= 20; ++i) text += u"line " + u16(std::to_string(i)) + u"\r\n";
    struct Case {
        const char* edit;
        std::function<void(KyEditDocument&)> change;
        std::vector<int64_t> lines;
    };
    const Case cases[] = {
        {"two lines at the top", [](KyEditDocument& d) { d.insertText(0, u"new\r\nnew\r\n"); }, {5, 7, 8, 14}},
        {"a line between", [](KyEditDocument& d) { d.insertText(d.lineStart(9), u"new\r\n"); }, {3, 5, 6, 13}},
        {"line 5 removed", [](KyEditDocument& d) { d.deleteRange(d.lineStart(4), d.lineStart(5) - d.lineStart(4)); },
         {3, 5, 5, 11}},
        {"lines 3 to 6 removed", [](KyEditDocument& d) { d.deleteRange(d.lineStart(2), d.lineStart(6) - d.lineStart(2)); },
         {3, 3, 3, 8}},
    };
    for (const Case& c : cases) {
        record->editDoc->setText(text);
        // Each case starts over with no result on the record, so that attach reads the new script
        // against the new text.
        record->results = -1;
        record->messages.setSaved(false);
        attach(script({{1, 3, 1, 0, u""}, {2, 5, 1, 0, u""}, {2, 6, 1, 0, u""}, {4, 12, 1, 0, u""}}));
        c.change(*record->editDoc);
        EXPECT_TRUE(record->updateMessagesFromBookmarks()) << c.edit;
        std::vector<int64_t> lines, marks;
        for (size_t i = 0; i < record->messages.size(); ++i) {
            lines.push_back(record->messages.at(i)->line);
            // The marks in the document are asked as well, so a message line that is right while
            // its mark stands elsewhere would be noticed.
            marks.push_back(record->getMarkLineNumber(record->editDoc, record->messages.at(i)->markNumber));
        }
        EXPECT_EQ(lines, c.lines) << c.edit;
        EXPECT_EQ(marks, c.lines) << c.edit;
    }
}

TEST_F(Validation, MarksStopAtTheLimitAndWarnOncePerRun)
{
    record->editDoc->setText(u"one line");
    for (int run = 0; run < 2; ++run) {
        mark();
        spy.scriptInteger("QXEGetFlag", QXEResultWordFlags, 0, -1);
        // Two messages more than the highest mark number. Marks count from 0, so the one at index
        // 10000 still gets a mark and the one at 10001 gets -1.
        spy.scriptInteger("QXEGetIntegerEZ", QXEResultIntMessages, 10002, -1);
        // The same answer serves every message, so nothing has to be queued ten thousand times.
        spy.scriptInteger("QXEGetInteger2EZ", QXEMessageType, 1, -1);
        spy.scriptInteger("QXEGetInteger2EZ", QXEMessageLine, 1, -1);
        record->results = -1;
        record->messages.setSaved(false);
        attach(777);
        EXPECT_TRUE(window.messages.empty()) << "no box while the marks are made";
    }
    EXPECT_EQ(record->messages.at(10000)->markNumber, 10000);
    EXPECT_EQ(record->messages.at(10001)->markNumber, -1);
    // The box is put off to the event loop, so it appears here and not while marks are being made.
    // Two runs went over the limit, yet one box is expected, because the warning is remembered in
    // the static flag that the set-up clears.
    QCoreApplication::processEvents();
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].substr(0, 20), "Too many bookmarks.|");
    EXPECT_EQ(window.messages[0].substr(window.messages[0].size() - 4), "|258");
}

// A page on one line, as build tools write it, has all its messages on that line: each costs the
// same wherever it points and whether the text ends with a line end or not (the line's length is
// not counted again for each message).
TEST_F(Validation, MarksOnOneLongLineCostTheSameWithOrWithoutALineEnd)
{
    constexpr int64_t LineLength = 1'000'000;
    constexpr int Messages = 10'000;
    struct Case {
        const char16_t* end;
        // The character counts from 1 and the expected column from 0: character 500000 gives
        // column 499999. One behind the end gives 1000000, the line's length, with or without a
        // line end.
        int64_t character;
        int column;
    };
    // The first case, a character inside a line with a line end, is the measure for the others.
    const Case cases[] = {{u"\n", LineLength / 2, LineLength / 2 - 1},
                          {u"\n", LineLength + 5, LineLength},
                          {u"", LineLength / 2, LineLength / 2 - 1},
                          {u"", LineLength, LineLength - 1},
                          {u"", LineLength + 5, LineLength}};
    const std::u16string line(static_cast<size_t>(LineLength), u'x');
    // -1 means that nothing is measured yet: the first case fills it, and each later one may take
    // ten times as long plus a second. With a measure of 50 ms the bound is 1500 ms.
    int64_t measure = -1;
    for (const Case& c : cases) {
        const std::string name = std::string(*c.end ? "line end, " : "no line end, ") + std::to_string(c.character);
        record->editDoc->setText(line + c.end);
        // Each answer is scripted exactly as often as it is used, so nothing is left over to be
        // taken for the next case.
        spy.scriptInteger("QXEGetFlag", QXEResultWordFlags, 0, 1);
        spy.scriptInteger("QXEGetIntegerEZ", QXEResultIntMessages, Messages, 1);
        spy.scriptInteger("QXEGetInteger2EZ", QXEMessageType, 1, Messages);
        spy.scriptInteger("QXEGetInteger2EZ", QXEMessageLine, 1, Messages);
        spy.scriptInteger("QXEGetInteger2EZ", QXEMessageCharacter, c.character, Messages);
        record->results = -1;
        record->messages.setSaved(false);
        QElapsedTimer clock;
        // The clock starts after the text is set, so that loading a million characters is not part
        // of the measure.
        clock.start();
        attach(777);
        const int64_t took = clock.elapsed();
        // The first, the middle and the last mark stand for all of them: each has its own number
        // and the same column.
        for (int k : {0, Messages / 2, Messages - 1}) {
            EXPECT_EQ(record->messages.at(static_cast<size_t>(k))->markNumber, k) << name;
            EXPECT_EQ(record->editDoc->markerData(KyEditDocument::MarkerSetMessages, k), c.column) << name;
        }
        if (measure < 0)
            measure = took;
        else  // a hang guard, not a timing: counting the line once per message takes a thousand times longer
            EXPECT_LT(took, 10 * measure + 1000) << name << ": " << measure << " ms inside a line with a line end";
    }
}

// ---- export and sort ----

TEST_F(Validation, ExportLineNamesTypePlaceAndGroup)
{
    msginfoclass m;
    m.typeName.setString(u"Error");
    m.line = 12;
    m.character = 3;
    m.category.setString(u"Links");
    m.text.setString(u"broken link");
    StrStore out;
    // The index counts from 0 and the printed number from 1, so 4 gives "5.". A numbered entry is
    // also followed by an empty line.
    fileinfoclass::exportMessagesAux(&m, out, 4);
    EXPECT_EQ(u8(out.c_str()), "5. Error in line 12 at character 3: (Grouped->Links) broken link\n\n");
    m.flags = msginfoclass::FlagStyle;
    m.line = 0;
    fileinfoclass::exportMessagesAux(&m, out, -1);
    EXPECT_EQ(u8(out.c_str()), "Error at character 3: (Styles->Links) broken link\n");
}

// The lines of a file (an expected output), without their line ends.
std::vector<std::string> fileLines(const std::string& path)
{
    // Read as bytes, so that a CR stays visible and is taken off here in the same way on every
    // system. A file that cannot be opened gives no lines.
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Replaces every occurrence from left to right and goes on behind the inserted text, so a
// replacement that contains the searched text is not replaced again. An empty search text is found
// everywhere, so it changes nothing instead of looping without end.
std::string replaced(std::string text, const std::string& what, const std::string& with)
{
    for (size_t at = 0; !what.empty() && (at = text.find(what, at)) != std::string::npos; at += with.size())
        text.replace(at, what.size(), with);
    return text;
}

TEST_F(Validation, MessagesExportAsTheEnginesXmlAndCsv)
{
    int rc = -1;
    record = doctest::openRecord(doctest::fixture("exported_messages/page.html"), &rc);
    ASSERT_EQ(rc, 0);
    window.active = record.get();
    KyFakeClipboard clipboard;
    // With a target the export goes into that record's document; with null it goes to the
    // clipboard.
    fileinfoclass target(nullptr);
    // Without a result neither export gives anything: the target and the clipboard stay as they were.
    target.editDoc->setText(u"kept");
    for (uint32_t flags : {2u, 0x20u}) {
        record->exportMessages(&target, flags);
        record->exportMessages(nullptr, flags);
    }
    EXPECT_EQ(u8(target.editDoc->text()), "kept");
    EXPECT_FALSE(clipboard.hasText);

    ASSERT_EQ(runValidation(record.get(), 0, 0), 0);
    // The document's path differs from one checkout to the next; the expected files name it so.
    const std::string path = u8(record->path.c_str());
    // Flag 2 asks for XML and 0x20 for CSV; each has a file with its expected lines.
    const struct {
        uint32_t flags;
        const char* expected;
    } cases[] = {{2, "page.xml"}, {0x20, "page.csv"}};
    for (const auto& c : cases) {
        const std::vector<std::string> expected = fileLines(doctest::fixture(std::string("exported_messages/") + c.expected));
        // A missing or nearly empty expected file must fail here, before it is compared with
        // anything.
        ASSERT_GT(expected.size(), 2u) << c.expected;
        record->exportMessages(&target, c.flags);
        std::vector<std::string> lines;
        for (int64_t i = 0; i < target.editDoc->lineCount(); ++i)
            lines.push_back(replaced(u8(target.editDoc->line(i)), path, "{document}"));
        EXPECT_EQ(lines, expected) << c.expected;
        // To the clipboard: the same lines with CR LF between them and none after the last.
        record->exportMessages(nullptr, c.flags);
        std::string joined;
        for (size_t i = 0; i < expected.size(); ++i) joined += (i ? "\r\n" : "") + expected[i];
        EXPECT_EQ(replaced(u8(clipboard.content), path, "{document}"), joined) << c.expected;
    }
}

TEST_F(Validation, SortKeysAndDirections)
{
    using Row = std::u16string[3];
    // A row holds the type, the line as text and the message text. The messages "b" and "B" differ
    // in case alone, so they count as equal when sorting by text.
    const Row error{u"Error", u"5", u"b"}, warning{u"warning", u"", u"B"}, other{u"Other", u"2", u"a"};
    EXPECT_LT(fileinfoclass::SortMessages2(error, warning, 0x7), 0);
    // 0x6 is 0x7 without its lowest bit, which is the ascending one, so the same two rows come out
    // the other way round.
    EXPECT_GT(fileinfoclass::SortMessages2(error, warning, 0x6), 0);
    EXPECT_LT(fileinfoclass::SortMessages2(other, error, 0x7), 0);
    // Equal texts fall back to the line; an empty line sorts last ascending.
    EXPECT_LT(fileinfoclass::SortMessages2(error, warning, 0x15), 0);
    // Sorted by line, "2" comes before the row without a line.
    EXPECT_LT(fileinfoclass::SortMessages2(other, warning, 0xD), 0);
}

// ---- going to a message ----

TEST_F(Validation, TheSpanStopsAtTheLineEnd)
{
    std::u16string text;
    for (int i = 1; i <= 20; ++i) text += u"0123456789\r\n";
    record->editDoc->setText(text);
    attach(script({{1, 12, 5, 0, u""}}));
    msginfoclass* m = record->messages.at(0);
    // The script gives a span of 0, so the length is set by hand. From column 4 a span of 8 would
    // reach column 12, but the line has 10 characters, so 6 are left.
    m->spanLength = 8;
    KyEditView view;
    view.showDocument(record->editDoc);
    fileinfoclass::activeView = &view;
    const int64_t start = record->editDoc->lineStart(11) + 4;
    for (bool select : {true, false}) {
        // The option 0x2000 decides how a message is shown: with it the span is selected, without
        // it the cursor goes to its start and the span is highlighted.
        prg->interfaceRecord->flags2 = select ? (prg->interfaceRecord->flags2 | 0x2000) : (prg->interfaceRecord->flags2 & ~0x2000u);
        record->goToMessage(m, 0);
        int64_t a = 0, b = 0;
        view.selectionOffsets(a, b);
        if (select) {
            EXPECT_EQ(a, start);
            EXPECT_EQ(b, start + 6);
        } else {
            EXPECT_EQ(a, b);
            EXPECT_EQ(view.cursorOffset(), start);
            // The highlight must end where the selection did: the last character of the line, at
            // start + 5, carries it, and the line end at start + 6 does not.
            const long on = view.SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, KyEditView::HighlightIndicator, start + 5);
            const long off = view.SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, KyEditView::HighlightIndicator, start + 6);
            EXPECT_EQ(on, 1);
            EXPECT_EQ(off, 0);
        }
    }
    fileinfoclass::activeView = nullptr;
    // The message gone to is remembered on the record in both ways of showing it.
    EXPECT_EQ(record->currentMessage, m);
}

TEST_F(Validation, QuotedWordsAreSearchedInTurnAndLiterally)
{
    spy.scriptInteger("QXEGetFlag", QXEResultWordFlags, 0, -1);
    attach(script({{4, 0, 0, 0, u""}}));
    msginfoclass* m = record->messages.at(0);
    // A message with this id is handled by searching for the words it lists; it has no line to go
    // to.
    m->messageId = 2004012800;
    // The list runs from the colon to the full stop. An entry of two words is searched by its
    // first one, so "beta gamma" gives beta, and the empty entry between the two commas is passed
    // over.
    m->text.setString(u"Repeated words: alpha, beta gamma,, delta. Fix them.");
    // Each visit takes the next word and the fourth starts again with alpha, since the record
    // keeps its place in the list between the calls.
    for (int i = 0; i < 4; ++i) record->goToMessage(m, 0);
    EXPECT_EQ(window.searches, (std::vector<std::string>{"\\balpha\\b/3", "\\bbeta\\b/3", "\\bdelta\\b/3", "\\balpha\\b/3"}));
    EXPECT_EQ(window.statusTexts.back().first, "Searching for \"alpha\". Press F3 to find the next match (if any).");
    EXPECT_EQ(window.statusTexts.back().second, 8u);
    // Flag 1 only fills the Message Window.
    record->goToMessage(m, 1);
    EXPECT_EQ(window.searches.size(), 4u);

    msginfoclass plus;
    plus.messageId = 2004012800;
    plus.text.setString(u"Words: c++. x");
    StringArrayStore* list = nullptr;
    uint64_t cursor = 0;
    // The first call builds the word list and passes it back through the reference, along with the
    // place reached.
    StrStore* word = fileinfoclass::getNextWord(plus, list, cursor);
    ASSERT_TRUE(word);
    record->wordLists[0] = list;
    // The place is set back to 0 so that the search takes the first word, "c++", again.
    record->wordCursors[0] = 0;
    record->goToMessage_Aux(plus);
    // Cuts off the flags that the fake window added after the slash.
    const std::string pattern = window.searches.back().substr(0, window.searches.back().find('/'));
    // The plus signs are escaped, and there is no word boundary at the end: after a plus sign one
    // would need a letter right behind it, and "c++ " would not be found.
    EXPECT_EQ(pattern, "\\bc\\+\\+");
    const QRegularExpression re(QString::fromStdString(pattern));
    EXPECT_EQ(re.match(QStringLiteral("use c++ here; not cc")).capturedStart(), 4);
    // Taken as a pattern, "c++" would mean one or more c and would match here.
    EXPECT_FALSE(re.match(QStringLiteral("ccc")).hasMatch());
}

TEST_F(Validation, TheMessageWindowListsEveryMessageOfTheLine)
{
    KyEditDocument text;
    KyEditView messageWindow;
    messageWindow.showDocument(&text);
    KyResultsViews views;
    views.messageEdit = &messageWindow;
    // The record finds the message window through this registration. The views are local, so it is
    // withdrawn at the end of the test.
    KySetResultsViews(&views);
    record->editDoc->setText(u"a\r\nb\r\nc\r\nd\r\ne");
    attach(script({{1, 4, 0, 0, u""}, {2, 4, 0, 1, u"Fonts"}, {2, 3, 0, 0, u""}, {4, 4, 0, 2, u""}}));
    // All scripted messages have the same text, so three get their own to be told apart in the
    // window.
    record->messages.at(0)->text.setString(u"first");
    record->messages.at(1)->text.setString(u"second");
    record->messages.at(3)->text.setString(u"third");
    prg->interfaceRecord->flags5 |= 0x2000;
    record->setMessageWindowText(record->messages.at(0));
    std::vector<std::string> lines;
    for (int64_t i = 0; i < text.lineCount(); ++i) lines.push_back(u8(text.line(i)));
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "---", "(Styles) second", "---", "(Accessibility) third", "---",
                                               "3 messages for line 4"}));
    record->setMessageWindowText(record->messages.at(2));
    EXPECT_EQ(u8(text.line(text.lineCount() - 1)), "1 message for line 3");
    prg->interfaceRecord->flags5 &= ~0x2000u;
    record->setMessageWindowText(record->messages.at(0));
    // Without the option the other messages of the line and their separators are gone, and two
    // lines remain.
    EXPECT_EQ(text.lineCount(), 2);
    KySetResultsViews(nullptr);
}

// ---- flashes and line styles ----

// The indicator's values at every position of a line's text, as one string ("1111").
std::string indicatorOnLine(const KyEditView& view, int indicator, int64_t line)
{
    std::string values;
    // The end position lies before the line's CR LF, so the string has one digit for each byte of
    // the text and none for the line end.
    const long start = view.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long end = view.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    for (long at = start; at < end; ++at)
        values += std::to_string(view.SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, indicator, at));
    return values;
}

long indicatorStyle(const KyEditView& view, int indicator)
{
    return view.SendScintilla(QsciScintillaBase::SCI_INDICGETSTYLE, static_cast<unsigned long>(indicator));
}

// The control's colour (0x00BBGGRR) of an indicator.
long indicatorColor(const KyEditView& view, int indicator)
{
    return view.SendScintilla(QsciScintillaBase::SCI_INDICGETFORE, static_cast<unsigned long>(indicator));
}

TEST_F(Validation, AFlashLastsItsFocusTimeAndOneEntryPerPlace)
{
    // The fake clock must be in place before a flash is made, so that its start and its end are
    // read from the same clock.
    KyFakeClock clock;
    record->editDoc->setText(u"one\r\ntwo\r\nthree");
    KyEditView view;
    KyEditView other;
    view.showDocument(record->editDoc);
    other.showDocument(record->editDoc);
    view.show();
    other.show();
    FlashLineClass::List list(true);
    const int64_t at = record->editDoc->lineStart(1);
    // The same view and place twice: the second flash replaces the first, so the list does not
    // grow.
    FlashLineClass::add(&list, new FlashLineClass(&view, at, 0x00FF00));
    FlashLineClass::add(&list, new FlashLineClass(&view, at, 0x00FF00));
    EXPECT_EQ(list.size(), 1u);
    auto flashed = [&] {
        return (record->editDoc->send(QsciScintillaBase::SCI_MARKERGET, 1) & (1L << KyEditDocument::FlashMarker)) != 0;
    };
    EXPECT_TRUE(FlashLineClass::getEditWithScrollLine(&list, &view, 1));
    EXPECT_TRUE(flashed());
    // The whole text of the line and nothing else takes the flash's text colour, in its own view only.
    EXPECT_EQ(indicatorOnLine(view, KyEditDocument::FlashIndicator, 1), "111");
    EXPECT_EQ(indicatorOnLine(view, KyEditDocument::FlashIndicator, 0) + indicatorOnLine(view, KyEditDocument::FlashIndicator, 2),
              "00000000");
    EXPECT_EQ(indicatorStyle(view, KyEditDocument::FlashIndicator), QsciScintillaBase::INDIC_TEXTFORE);
    EXPECT_EQ(indicatorColor(view, KyEditDocument::FlashIndicator), 0xFFFFFF);
    // Both views show the same document and so share its marker and indicator. The flash stays in
    // one view because the other paints the two as hidden and empty.
    EXPECT_EQ(indicatorStyle(other, KyEditDocument::FlashIndicator), QsciScintillaBase::INDIC_HIDDEN);
    EXPECT_EQ(other.SendScintilla(QsciScintillaBase::SCI_MARKERSYMBOLDEFINED, KyEditDocument::FlashMarker),
              QsciScintillaBase::SC_MARK_EMPTY);
    // One millisecond before its time is up the flash is still found; at exactly focusTime it is
    // over. That last lookup also drops the entry and takes the marker and the text colour away.
    clock.advance(prg->configRecord->focusTime - 1);
    EXPECT_TRUE(FlashLineClass::getEditWithScrollLine(&list, &view, 1));
    clock.advance(1);
    EXPECT_FALSE(FlashLineClass::getEditWithScrollLine(&list, &view, 1));
    EXPECT_EQ(list.size(), 0u);
    EXPECT_FALSE(flashed());
    EXPECT_EQ(indicatorOnLine(view, KyEditDocument::FlashIndicator, 1), "000");
}

// A flash's marker leaves by its line when no other flash marks that line (that repaints only the
// line); two views flashing one line each keep theirs until their own end, in either order.
TEST_F(Validation, FlashesOfTwoViewsOnOneLineEndOneByOne)
{
    record->editDoc->setText(u"one\r\ntwo\r\nthree");
    KyEditView view;
    KyEditView other;
    view.showDocument(record->editDoc);
    other.showDocument(record->editDoc);
    const int64_t at = record->editDoc->lineStart(1);
    auto flashed = [&] {
        return (record->editDoc->send(QsciScintillaBase::SCI_MARKERGET, 1) & (1L << KyEditDocument::FlashMarker)) != 0;
    };
    // Once the older flash ends first and once the newer, so the result cannot depend on the order
    // in the list.
    for (const bool newerFirst : {false, true}) {
        FlashLineClass::List list(true);
        FlashLineClass::add(&list, new FlashLineClass(&view, at, 0x00FF00));
        FlashLineClass::add(&list, new FlashLineClass(&other, at, 0x00FF00));
        ASSERT_EQ(list.size(), 2u);
        FlashLineClass::deleteEditAll(&list, newerFirst ? &other : &view);
        EXPECT_TRUE(flashed()) << newerFirst;
        // The indicator belongs to the shared text, so it must stay for the other view even when
        // this view's own flash has just ended.
        EXPECT_EQ(indicatorOnLine(view, KyEditDocument::FlashIndicator, 1), "111") << newerFirst;
        FlashLineClass::deleteEditAll(&list, newerFirst ? &view : &other);
        EXPECT_FALSE(flashed()) << newerFirst;
        EXPECT_EQ(indicatorOnLine(view, KyEditDocument::FlashIndicator, 1), "000") << newerFirst;
    }
    // A flash again at the same place replaces the last one and leaves one marker.
    FlashLineClass::List list(true);
    FlashLineClass::add(&list, new FlashLineClass(&view, at, 0x00FF00));
    FlashLineClass::add(&list, new FlashLineClass(&view, at, 0x00FF00));
    // A marker can be set twice on one line, and removing it once would leave the other behind. No
    // marker after the clear shows that the replaced flash took its own along.
    list.clear();
    EXPECT_FALSE(flashed());
}

TEST_F(Validation, AFlashEndsWhenItsTimerFires)
{
    // No fake clock here, so the time is kept short for a real timer.
    prg->configRecord->focusTime = 20;
    record->editDoc->setText(u"one\r\ntwo");
    KyEditView view;
    view.showDocument(record->editDoc);
    view.show();
    FlashLineClass::List list(true);
    FlashLineClass::add(&list, new FlashLineClass(&view, record->editDoc->lineStart(1), 0x00FF00));
    ASSERT_TRUE(FlashLineClass::getEditWithScrollLine(&list, &view, 1));
    EXPECT_EQ(indicatorOnLine(view, KyEditDocument::FlashIndicator, 1), "111");
    // The timer (real time here) takes the text colour and the background off the line.
    EXPECT_TRUE(QTest::qWaitFor([&] { return indicatorOnLine(view, KyEditDocument::FlashIndicator, 1) == "000"; }, 2000));
    EXPECT_EQ(record->editDoc->send(QsciScintillaBase::SCI_MARKERGET, 1) & (1L << KyEditDocument::FlashMarker), 0);
    // After the timer no flash is found on the line, and after this lookup the list is empty too.
    EXPECT_FALSE(FlashLineClass::getEditWithScrollLine(&list, &view, 1));
    EXPECT_EQ(list.size(), 0u);
}

TEST_F(Validation, ErrorLinesBeatWarningLinesBeatMessageLines)
{
    prg->configRecord->flags40 |= prgconfigclass::Flags40LineHighlighting | prgconfigclass::Flags40ErrorLinesMaroon
                                  | prgconfigclass::Flags40WarningLinesYellow | prgconfigclass::Flags40MessageLinesBlue;
    record->editDoc->setText(u"a\r\nb\r\nc\r\nd");
    attach(script({{2, 1, 0, 0, u""}, {1, 1, 0, 0, u""}, {4, 2, 0, 0, u""}, {2, 2, 0, 0, u""}, {4, 3, 0, 0, u""},
                   {1, 3, 0, 0, u""}, {4, 3, 0, 0, u""}}));
    // Style lines count from 0 and message lines from 1, so this is the line with the first
    // warning and error. 1 is the error style, 2 the warning style, 3 the message style and 0
    // none.
    EXPECT_EQ(record->getLineStyle(0), 1);
    EXPECT_EQ(record->getLineStyle(1), 2);
    EXPECT_EQ(record->getLineStyle(2), 1);
    EXPECT_EQ(record->getLineStyle(3), 0);
    // Each styled line's text carries its style's indicator, which a view paints in the style's
    // text colour: white on maroon for errors, black on yellow for warnings.
    KyEditView view;
    view.showDocument(record->editDoc);
    // Each line has one letter, so each style gives one digit: "0/1/0" is a line with the warning
    // style alone. Two styles left on one line would show up at once.
    auto indicators = [&](int64_t line) {
        return indicatorOnLine(view, KyEditDocument::lineStyleIndicator(1), line) + "/"
               + indicatorOnLine(view, KyEditDocument::lineStyleIndicator(2), line) + "/"
               + indicatorOnLine(view, KyEditDocument::lineStyleIndicator(3), line);
    };
    EXPECT_EQ(indicators(0), "1/0/0");
    EXPECT_EQ(indicators(1), "0/1/0");
    EXPECT_EQ(indicators(2), "1/0/0");
    EXPECT_EQ(indicators(3), "0/0/0");
    for (int style = 1; style <= 3; ++style) {
        EXPECT_EQ(indicatorStyle(view, KyEditDocument::lineStyleIndicator(style)), QsciScintillaBase::INDIC_TEXTFORE);
        EXPECT_EQ(indicatorColor(view, KyEditDocument::lineStyleIndicator(style)), KyEditView::lineStyleColor(style, true));
    }
    EXPECT_EQ(KyEditView::lineStyleColor(1, true), 0xFFFFFF);
    EXPECT_EQ(KyEditView::lineStyleColor(2, true), 0x000000);
    // The control paints the highest number last: an error's marker and indicator outrank the others.
    EXPECT_GT(KyEditDocument::lineStyleIndicator(1), KyEditDocument::lineStyleIndicator(2));
    EXPECT_GT(KyEditDocument::lineStyleIndicator(2), KyEditDocument::lineStyleIndicator(3));
    EXPECT_GT(KyEditDocument::lineStyleMarker(1), KyEditDocument::lineStyleMarker(2));
    EXPECT_GT(KyEditDocument::FlashIndicator, KyEditDocument::lineStyleIndicator(1));
    // A message line whose style a warning replaces loses the message colour.
    record->setLineStyle(3, 3);
    EXPECT_EQ(indicators(3), "0/0/1");
    record->setLineStyle(3, 2);
    EXPECT_EQ(indicators(3), "0/1/0");
    // This hides the styles in one view while the document keeps them. Switching the option off
    // and updating takes them off the document itself.
    view.setLineStylesShown(false);
    EXPECT_EQ(indicatorStyle(view, KyEditDocument::lineStyleIndicator(1)), QsciScintillaBase::INDIC_HIDDEN);
    prg->configRecord->flags40 &= ~prgconfigclass::Flags40LineHighlighting;
    record->updateLineHighlighting();
    EXPECT_EQ(record->getLineStyle(0), 0);
    for (int64_t line = 0; line < 4; ++line) EXPECT_EQ(indicators(line), "0/0/0") << line;
}

// A view showing the document while its marks are made paints again afterwards, and a second
// result with fewer messages leaves marks and line styles on its own lines only.
TEST_F(Validation, ASmallerResultKeepsMarksAndStylesOnItsLinesAndTheViewsPaint)
{
    prg->configRecord->flags40 |= prgconfigclass::Flags40LineHighlighting | prgconfigclass::Flags40ErrorLinesMaroon
                                  | prgconfigclass::Flags40WarningLinesYellow | prgconfigclass::Flags40MessageLinesBlue;
    std::u16string text;
    for (int i = 1; i <= 10; ++i) text += u"line " + u16(std::to_string(i)) + u"\r\n";
    record->editDoc->setText(text);
    KyEditView view;
    // The view gets a size and is shown, so that it would paint while the marks are being made.
    view.resize(400, 300);
    view.showDocument(record->editDoc);
    view.show();
    // Each result answers its flags and count once.
    attach(script({{1, 2, 1, 0, u""}, {2, 5, 1, 0, u""}, {2, 5, 3, 0, u""}, {4, 8, 1, 0, u""}}, 1));
    // Painting must be back on for the view and its viewport, or the editor would stay frozen
    // after a run.
    EXPECT_TRUE(view.updatesEnabled());
    EXPECT_TRUE(view.viewport()->updatesEnabled());
    auto styles = [&] {
        std::string all;
        for (int64_t line = 0; line < 10; ++line) all += std::to_string(record->getLineStyle(line));
        return all;
    };
    EXPECT_EQ(styles(), "0100200300");
    EXPECT_EQ(record->getMarkLineNumber(record->editDoc, 2), 5);
    // The second result: one warning, on another line.
    record->reset_Handles(fileinfoclass::HandlesDetach | fileinfoclass::HandlesKeepHandle);
    attach(script({{2, 7, 1, 0, u""}}, 1));
    EXPECT_EQ(styles(), "0000002000");
    ASSERT_EQ(record->messages.size(), 1u);
    EXPECT_EQ(record->messages.at(0)->markNumber, 0);
    EXPECT_EQ(record->getMarkLineNumber(record->editDoc, 0), 7);
    // The first result had four marks and the second has one, so number 1 must be unknown now; -1
    // says that no such mark exists.
    EXPECT_EQ(record->getMarkLineNumber(record->editDoc, 1), -1) << "the first result's marks are gone";
    EXPECT_EQ(record->editDoc->markerCount(KyEditDocument::MarkerSetMessages), 1u);
    EXPECT_TRUE(view.updatesEnabled());
}

// ---- tabs ----

TEST_F(Validation, ClosingTabsSelectsAsTheUserExpects)
{
    ValidationPane pane;
    KyDocumentTabBar& bar = pane.bar;
    PointerArrayManagerT<fileinfoclass>& list = pane.list;
    PointerArrayManagerT<tabinfoclass>& tabs = pane.tabs;
    std::vector<fileinfoclass*> records;
    for (int i = 0; i < 4; ++i) {
        // The record goes into the document list first and then gets its tab, which shows a
        // document of that list.
        records.push_back(new fileinfoclass(&list));
        list.add(records.back());
        ASSERT_EQ(tabinfoclass::addNewTabNew(&tabs, &list, records.back()), 0);
    }
    // Adding tabs does not move the selection: it stays on the first one.
    EXPECT_EQ(bar.currentIndex(), 0);
    // The selected last tab goes: the new last is selected.
    bar.setCurrentIndex(3);
    tabinfoclass::deleteTab(&tabs, records[3], &list, 1);
    EXPECT_EQ(bar.currentIndex(), 2);
    // Index -1 asks for the selected tab.
    EXPECT_EQ(tabinfoclass::getFileInfoClassPtr(&bar, -1), records[2]);
    EXPECT_EQ(window.selected, (std::vector<int>{2}));
    // One left of the selected one goes: the same document stays selected.
    tabinfoclass::deleteTab(&tabs, records[0], &list, 1);
    // The tab moved from index 2 to index 1, so the check goes by the document and not by the
    // index.
    EXPECT_EQ(tabinfoclass::getFileInfoClassPtr(&bar, -1), records[2]);
    // Flag 2: nothing is selected by the window.
    window.selected.clear();
    // 3 is flag 1 together with flag 2.
    tabinfoclass::deleteTab(&tabs, records[1], &list, 3);
    EXPECT_TRUE(window.selected.empty());
    // Four documents less the three closed ones: deleteTab took each out of the list along with
    // its tab, so from here on records[2] alone may be used.
    EXPECT_EQ(list.size(), 1u);
    EXPECT_THROW(tabinfoclass::deleteTab(&tabs, nullptr, &list, 0), Exception);
    // A modified document's tab shows image 5.
    records[2]->editDoc->setText(u"x");
    records[2]->editDoc->setModified(true);
    tabinfoclass::updateTab(&tabs, records[2], &list, 0);
    EXPECT_EQ(bar.tabImage(0), KyDocumentTabBar::ImageModified);
    // Without a record there is no tab to update, and the flag decides the answer: 1 with it, -4
    // without it.
    EXPECT_EQ(tabinfoclass::updateTab(&tabs, nullptr, &list, 1), 1);
    EXPECT_EQ(tabinfoclass::updateTab(&tabs, nullptr, &list, 0), -4);
}

// ---- tools ----

TEST_F(Validation, ToolsMakeUndoableVersions)
{
    ValidationPane pane;
    KyDocumentTabBar& bar = pane.bar;
    PointerArrayManagerT<fileinfoclass>& list = pane.list;
    PointerArrayManagerT<tabinfoclass>& tabs = pane.tabs;
    // runTool is called without a record, so it works on the window's active one and finds the tab
    // through the window's tabs.
    window.tabs = &tabs;
    auto* old = new fileinfoclass(&list);
    list.add(old);
    old->kind = old->forcedKind = 11;
    old->editDoc->setText(u"<P CLASS=x>Hi</P>");
    tabinfoclass::addNewTabNew(&tabs, &list, old);
    window.active = old;

    // HTML Tidy on a CSS document asks first; "no" runs nothing.
    spy.scriptInteger("QXEDisplayMessage", QXE_SPY_ANY_ID, 2, 1);
    EXPECT_EQ(runTool(nullptr, QXEJobTypeTidyAsk, ToolLoadResult), 1);
    EXPECT_EQ(window.statusTexts.back().first, "Processing not done.");
    EXPECT_FALSE(called("QXEGetNewHandle(2)"));

    // Both fields are changed from 11, so the same document now counts as a page and the tool runs
    // without asking.
    old->kind = old->forcedKind = 1;
    ASSERT_EQ(runTool(nullptr, QXEJobTypeLowercase, ToolLoadResult), 0);
    // The result is a new record in the old one's place in the list and on the tab. The old one
    // leaves the list but stays reachable through majorUndo, with the tool's name as its caption,
    // and that is what undo goes back to.
    fileinfoclass* fresh = list.at(0);
    ASSERT_NE(fresh, old);
    EXPECT_EQ(tabinfoclass::getFileInfoClassPtr(&bar, 0), fresh);
    EXPECT_EQ(fresh->majorUndo, old);
    EXPECT_EQ(u8(old->undoCaption.c_str()), "Lowercase");
    // The names are in lower case now, while the text "Hi" keeps its capital.
    EXPECT_EQ(fresh->editDoc->text(), u"<p class=x>Hi</p>");
    EXPECT_TRUE(fresh->editDoc->isModified());

    // Nothing to change: the same record stays.
    window.active = fresh;
    ASSERT_EQ(runTool(nullptr, QXEJobTypeLowercase, ToolLoadResult), 0);
    // A run that changes nothing must not make a new version, or undo would have a step that does
    // nothing.
    EXPECT_EQ(list.at(0), fresh);
    EXPECT_EQ(window.statusTexts.back().first, "Lowercase did not change anything.");

    spy.scriptInteger("QXEGetFlag", QXEResultWordTool, 0, -1);
    spy.scriptInteger("QXEGetInteger2EZ", QXEResultChangedValues, 0, 1);
    // Without ToolLoadResult nothing is loaded into the editor, and the status bar tells the
    // scripted count of 0.
    ASSERT_EQ(runTool(nullptr, QXEJobTypeQuote, 0), 0);
    EXPECT_EQ(window.statusTexts.back().first, "0 attribute values quoted or changed.");
    // The tab array ends with this test, so the window must let go of it.
    window.tabs = nullptr;
}

// ---- memory sources ----

TEST_F(Validation, MemorySourcesDecodeOnceWithTheirExactLength)
{
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    const struct {
        // The byte counts are given because the text contains zero bytes, where a plain literal
        // would stop. The byte order mark is a literal of its own, so that the "a" behind it is
        // not read as part of the hexadecimal number.
        std::string bytes;
        const char16_t* charset;
        // The lines as they must reach the engine: without byte order mark and line ends. In the
        // third case one byte is left over after the "a", and this half character becomes U+FFFD.
        std::vector<std::string> lines;
        // The byte order mark decides: 1200 is UTF-16 with the low byte first, 1201 with the high
        // byte first and 65001 is UTF-8. Two cases name a character set that does not tell the
        // order, and two name none.
        int codePage;
    } cases[] = {
        {std::string("\xFF\xFE" "a\0b\0\n\0c\0", 10), u"UTF-16", {"ab", "c"}, 1200},
        {std::string("\xFE\xFF\0a\0b\0\r\0\n\0c", 12), u"utf-16", {"ab", "c"}, 1201},
        {std::string("\xFF\xFE" "a\0b", 5), nullptr, {"a\xEF\xBF\xBD"}, 1200},
        {std::string("\xEF\xBB\xBF" "x\xC3\xA9\r\ny"), nullptr, {"x\xC3\xA9", "y"}, 65001},
    };
    for (const auto& c : cases) {
        mark();
        saveMemoryStreamToJobBuffer(&c.bytes, job, c.charset, 0);
        std::vector<std::string> sent;
        for (const std::string& call : calls())
            if (call.rfind("QXESetStringW(", 0) == 0) {
                // The text of a logged call stands between its first and its last quote.
                const size_t q = call.find('"');
                sent.push_back(call.substr(q + 1, call.rfind('"') - q - 1));
            }
        EXPECT_EQ(sent, c.lines) << c.codePage;
        EXPECT_TRUE(called(spyCall("QXESetInteger", job, QXEJobIntCodePage, c.codePage))) << c.codePage;
    }
}

TEST(WindowControlGuard, ShowsTheHourglassForItsScopeAndRestoresTheCaption)
{
    QWidget form;
    form.setWindowTitle(QStringLiteral("before"));
    {
        // The guard keeps the caption it finds and puts it back at the end of the block, so the
        // change to "during" is lost.
        WindowControl guard(3, &form);
        guard.setCursor(WindowControl::Hourglass);
        // Qt stacks override cursors. Asking twice must still push one, or one would be left after
        // the guard has gone.
        guard.setCursor(WindowControl::Hourglass);
        ASSERT_TRUE(QApplication::overrideCursor());
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        form.setWindowTitle(QStringLiteral("during"));
        // With flags 0 the inner guard has nothing to control, so its cursor request changes
        // nothing.
        WindowControl idle(0, &form);
        idle.setCursor(Qt::IBeamCursor);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_FALSE(QApplication::overrideCursor());
    EXPECT_EQ(form.windowTitle().toStdString(), "before");
}

TEST_F(Validation, RevalidatingWithoutAPreviousDocumentSaysSo)
{
    // With no earlier validation to repeat, the call answers 1 and shows one box.
    EXPECT_EQ(KyRevalidateLastDocument(nullptr), 1);
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].substr(0, 27), "Validate a document first.|");
}

}  // namespace

// GoogleTest registers its tests while the program starts, before main runs, so the test below
// this line is run too.
QM_GUI_TEST_MAIN()

// A JSON Lines document opened in the editor is of its kind by its name and gets the engine's
// JSON check line by line: each fault at its line and character, in the category "JSON".
TEST_F(Validation, AJsonLinesDocumentIsCheckedLineByLine)
{
    int rc = -1;
    // The kind comes from the file's name; nothing here sets kind or forcedKind.
    record = doctest::openRecord(doctest::fixture("json_documents/events.jsonl"), &rc);
    ASSERT_EQ(rc, 0);
    record->update();   // as opening a file in the window does
    EXPECT_EQ(record->getFileType(), fileinfoclass::KindJSONLines);
    window.active = record.get();
    ASSERT_EQ(runValidation(record.get(), 0, 0), 0);
    record->update_msginfoarray();
    std::string listed;
    for (size_t i = 0; i < record->messages.size(); ++i) {
        const msginfoclass* m = record->messages.at(i);
        // The message text is cut after 40 bytes, so the expected lines hold its beginning and
        // stop within a word in the second one.
        listed += std::to_string(m->line) + ":" + std::to_string(m->character) + " " + KyWide::toUtf8(m->typeName.c_str()) +
                  " [" + KyWide::toUtf8(m->category.c_str()) + "] " + KyWide::toUtf8(m->text.c_str()).substr(0, 40) + "\n";
    }
    EXPECT_EQ(listed, "2:24 Error [JSON] Invalid JSON: a comma stands before \"]\":\n"
                      "3:11 Warning [JSON] The name \"id\" is given twice in one obje\n");
    EXPECT_EQ(record->messageCounter(fileinfoclass::CounterErrors), 1);
    EXPECT_EQ(record->messageCounter(fileinfoclass::CounterWarnings), 1);
}
