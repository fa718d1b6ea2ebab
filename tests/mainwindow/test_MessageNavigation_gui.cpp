// Message navigation in the main window: selections, clicks and Enter jump to a message once per
// de-bounce, Alt+Down and Alt+Up walk the active results sheet with the caret, Ctrl+C copies the
// selected message, editor lines take message and flash colours, and a click in the Document
// Structure goes to its source line. Results come from the engine inside the spy, or scripted.
#include "MainWindowTestSupport.h"
#include "KyViewLayout.h"

#include "FlashLineClass.h"
#include "KyEdit.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyEditorPane.h"
#include "KyFakeServices.h"
#include "KyLineAttributes.h"
#include "KyResultsViews.h"
#include "KyValidationRuns.h"
#include "TResultsWindow.h"
#include "fileinfoclass.h"
#include "interfaceclass.h"
#include "msginfoclass.h"
#include "prgconfigclass.h"
#include "tabinfoclass.h"

#include <QAction>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <fstream>
#include <sstream>

using namespace coretest;

namespace {

std::string fixtureText(const std::string& name)
{
    std::ifstream in(std::string(QM_TEST_DATA) + "/fixtures/message_navigation/" + name, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

class Navigation : public mwtest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Both panes show: split view.
        program->interfaceRecord->flags40 |= interfaceclass::Flags40SplitView;
        form = std::make_unique<TQMVQEForm>();
        form->resize(1000, 800);
        form->show();
        bindSpy();
        // The ready flag without running the start-up stages.
        program->runtime.startupComplete = 1;
        // Flashes end on the fake clock, never by their timer while a test looks.
        program->configRecord->focusTime = 600000;
    }
    void TearDown() override
    {
        // Scripted results were never made by the engine: nothing to free.
        for (fileinfoclass* document : scripted)
            document->results = -1;
        MainWindowTest::TearDown();
        // Answers scripted for every call would outlive the test in the loaded spy.
        spy.reset();
    }
    KyResultsViews& views() { return form->resultsWindow->views; }
    // Opens a file of the given text in the active pane; its record.
    fileinfoclass* open(const std::string& text, const char* name = "page.html")
    {
        const std::string path = sandbox.sandbox.path("home") + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        EXPECT_EQ(form->file().addNewFileTab(KyWide::fromUtf8(path).c_str(), 0), 0);
        return form->getActiveFileInfoClassPtr();
    }
    // As F6 does: validates, fills the active sheet and jumps to the first error or warning.
    void validate(fileinfoclass* document)
    {
        ASSERT_EQ(runValidation(document, 0, 0), 0);
        document->jumpToFirstErrorOrWarning_Prepare();
        document->updateResults(4);
        document->jumpToFirstErrorOrWarning(nullptr, 0);
    }
    // A scripted result of messages {type, line, category} for the document (no jump).
    struct Scripted {
        int type;
        int line;
        const char16_t* category;
    };
    void script(fileinfoclass* document, const std::vector<Scripted>& list)
    {
        spy.scriptInteger("QXEGetFlag", QXEResultWordFlags, 0, -1);
        spy.scriptInteger("QXEGetIntegerEZ", QXEResultIntMessages, static_cast<int64_t>(list.size()), -1);
        for (const Scripted& m : list) {
            spy.scriptInteger("QXEGetInteger2EZ", QXEMessageType, m.type, 1);
            spy.scriptInteger("QXEGetInteger2EZ", QXEMessageLine, m.line, 1);
            spy.scriptText("QXEGetString2W", QXEMessageCategory, m.category, 1);
        }
        document->results = 777;
        scripted.push_back(document);
        document->update_msginfoarray();
    }
    // Makes a sheet active and fills it, as a change of sheet does.
    void showSheet(fileinfoclass* document, KyResultsViews::Sheet sheet)
    {
        views().setActiveSheet(sheet);
        document->updateResults(0x11);
    }
    int64_t caretLine() { return KyEdit::getCursorLineNumber(form->activeEdit); }
    // The rows of a message list through its model.
    static QModelIndex row(const QAbstractItemView* list, int at) { return list->model()->index(at, 0); }
    static int rowCount(const QAbstractItemView* list) { return list->model()->rowCount(); }
    static const msginfoclass* rowMessage(const QModelIndex& row)
    {
        return static_cast<const msginfoclass*>(KyResultsViews::rowData(row));
    }
    static int selectedIndex(const QAbstractItemView* list)
    {
        const QModelIndex selected = KyResultsViews::selectedRow(list);
        return selected.isValid() ? selected.row() : -1;
    }
    // Selects a row without its selection event (as if the selection had been there all along).
    static void selectQuietly(QAbstractItemView* list, const QModelIndex& row)
    {
        const QSignalBlocker quiet(list->selectionModel());
        list->setCurrentIndex(row);
    }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QWidget* to = nullptr)
    {
        QTest::keyClick(to ? to : static_cast<QWidget*>(form->activeEdit), static_cast<Qt::Key>(key), modifiers);
    }
    // The background colour painted on a line of a view (right of the text).
    static QColor lineColor(KyEditView* view, int64_t line)
    {
        view->viewport()->grab();  // the first paint pushes the colours
        const QImage image = view->viewport()->grab().toImage();
        const long position =
            view->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        const long y = view->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, position)
                       + view->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, static_cast<unsigned long>(line)) / 2;
        return image.pixelColor(image.width() - 8, static_cast<int>(y));
    }

    KyFakeClock clock{0};
    std::vector<fileinfoclass*> scripted;
};

const QColor Yellow(0xFF, 0xFF, 0x00);
const QColor DarkYellow(0xD7, 0xD7, 0x00);
const QColor Navy(0x00, 0x00, 0x80);
const QColor Maroon(0x80, 0x00, 0x00);
const QColor FocusGreen(0x00, 0x80, 0x00);

// ---- end to end ----

TEST_F(Navigation, AltDownAndAltUpMoveListSelectionAndCaretTogether)
{
    fileinfoclass* document = open(fixtureText("page.html"));
    validate(document);
    QTreeView* list = views().resultsList;
    ASSERT_EQ(views().activeSheet(), KyResultsViews::MainSheet);
    ASSERT_GE(rowCount(list), 4);
    // The jump after validating: the first error or warning, selected, with the caret on its line.
    EXPECT_EQ(selectedIndex(list), 0);
    EXPECT_EQ(caretLine(), rowMessage(row(list, 0))->line - 1);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    std::vector<int> rows;
    std::vector<bool> together;
    auto step = [&](int key) {
        clock.advance(10);
        press(key, Qt::AltModifier);
        const int at = selectedIndex(list);
        rows.push_back(at);
        together.push_back(at >= 0 && caretLine() == rowMessage(row(list, at))->line - 1
                           && document->currentMessage == rowMessage(row(list, at)));
    };
    for (int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Up})
        step(key);
    EXPECT_EQ(rows, (std::vector<int>{1, 2, 3, 2, 1}));
    EXPECT_EQ(together, std::vector<bool>(5, true));
    // Back to the warning on the image's line (an a's obsolete name): it flashes alone (the line left is
    // normal again), then is drawn on yellow in the pane once its flash is over.
    for (int key : {Qt::Key_Down, Qt::Key_Down})
        step(key);
    ASSERT_EQ(rows.back(), 3);
    // The caret's line: its see-through band lightens the line's own colour.
    const auto greenish = [](const QColor& c) { return c.green() > 120 && c.red() < 140 && c.blue() < 140; };
    const auto yellowish = [](const QColor& c) { return c.red() > 200 && c.green() > 200 && c.blue() < 140; };
    const int64_t imgLine = 6;
    const QColor flashing = lineColor(form->activeEdit, imgLine);
    EXPECT_TRUE(greenish(flashing)) << flashing.name().toStdString();
    EXPECT_FALSE(greenish(lineColor(form->activeEdit, rowMessage(row(list, 1))->line - 1)));
    clock.advance(program->configRecord->focusTime);
    EXPECT_EQ(document->getLineStyle(imgLine), 2);
    const QColor after = lineColor(form->activeEdit, imgLine);
    EXPECT_TRUE(yellowish(after)) << after.name().toStdString();
}

TEST_F(Navigation, AClickOnAnErrorsRowJumpsThere)
{
    fileinfoclass* document = open(fixtureText("page.html"));
    validate(document);
    showSheet(document, KyResultsViews::ErrorsSheet);
    QTreeView* errors = views().errorsList;
    // An error each for <zz> and <yy> (unknown) and for the two stray </span> after each.
    ASSERT_EQ(rowCount(errors), 6);
    const QModelIndex second = row(errors, 3);
    ASSERT_EQ(rowMessage(second)->line, 9);
    clock.advance(1000);
    QTest::mouseClick(errors->viewport(), Qt::LeftButton, {}, errors->visualRect(second).center());
    EXPECT_EQ(selectedIndex(errors), 3);
    EXPECT_EQ(caretLine(), 8);
    EXPECT_EQ(document->currentMessage, rowMessage(second));
    // Enter jumps too, as a double click does.
    form->activeEdit->setCursorOffsetRaw(0);
    clock.advance(1000);
    QTest::keyClick(errors, Qt::Key_Return);
    EXPECT_EQ(caretLine(), 8);
}

TEST_F(Navigation, CtrlCCopiesOnlyTheSelectedMessage)
{
    fileinfoclass* document = open(fixtureText("page.html"));
    validate(document);
    KyFakeClipboard clipboard;
    QTreeView* list = views().resultsList;
    // The caret went to row 0; row 3 is selected without going there.
    selectQuietly(list, row(list, 3));
    ASSERT_NE(document->currentMessage, rowMessage(row(list, 3)));
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    StrStore expected;
    fileinfoclass::exportMessagesAux(rowMessage(row(list, 3)), expected, -1);
    EXPECT_EQ(u8(clipboard.content), u8(std::u16string(expected.c_str())));
    EXPECT_EQ(u8(clipboard.content).find("Validator message export"), std::string::npos);
}

// ---- edits ----

// Lines typed above the messages move them: the list, the Message Window and a click follow the
// text; the Message Window shows no message of a document that is not shown, nor of a closed one,
// with or without the results window.
TEST_F(Navigation, MessageLinesFollowEditsAndLeaveWithTheirDocument)
{
    program->interfaceRecord->flags5 |= interfaceclass::Flags5MsgWindowShowsAll;
    fileinfoclass* other = open("<!DOCTYPE html>\n<html><head><title>o</title></head>\n<body><qq>q</qq></body></html>\n",
                                "other.html");
    validate(other);
    fileinfoclass* document = open(fixtureText("page.html"));
    validate(document);
    QTreeView* list = views().resultsList;
    ASSERT_GE(rowCount(list), 4);
    std::vector<int64_t> before;
    for (int r = 0; r < rowCount(list); ++r) before.push_back(rowMessage(row(list, r))->line);
    ASSERT_NE(document->currentMessage, nullptr);
    const int64_t shownLine = document->currentMessage->line;
    const auto shown = [this] { return views().messageEdit->text().toStdString(); };
    ASSERT_NE(shown().find("for line " + std::to_string(shownLine)), std::string::npos) << shown();

    form->activeEdit->setCursorOffsetRaw(0);
    for (int i = 0; i < 3; ++i) press(Qt::Key_Return);
    QCoreApplication::processEvents();
    std::vector<int64_t> lines, listed;
    for (int r = 0; r < rowCount(list); ++r) {
        lines.push_back(rowMessage(row(list, r))->line - 3);
        listed.push_back(list->model()->index(r, 1).data().toString().toLongLong() - 3);
    }
    EXPECT_EQ(lines, before);
    EXPECT_EQ(listed, before) << "the Line column";
    EXPECT_NE(shown().find("for line " + std::to_string(shownLine + 3)), std::string::npos) << shown();
    clock.advance(1000);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row(list, 3)).center());
    EXPECT_EQ(caretLine(), before[3] + 3 - 1);

    const std::string message = shown().substr(0, shown().find('\n'));
    ASSERT_FALSE(message.empty());
    // Another document shown: none of this one's messages stays.
    ASSERT_EQ(form->selectTab(form->pane1->tabs, other, 0), 0);
    EXPECT_EQ(shown().find(message), std::string::npos) << shown();
    ASSERT_EQ(form->selectTab(form->pane1->tabs, document, 0), 0);
    clock.advance(1000);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row(list, 3)).center());
    ASSERT_NE(shown().find(message), std::string::npos) << shown();
    // With the results window hidden the Message Window, a window of its own, stays.
    form->results().updateResultsView(0, 0);
    ASSERT_EQ(form->file().closeFileTab(nullptr, document, KyFileFeature::CloseWithoutAsking), 0);
    ASSERT_EQ(form->getActiveFileInfoClassPtr(), other);
    EXPECT_EQ(shown().find(message), std::string::npos) << shown();
}

// ---- de-bounce ----

TEST_F(Navigation, ASelectionAndAClickJumpOnceUntilTheTimeHasPassed)
{
    fileinfoclass* document = open(fixtureText("page.html"));
    ASSERT_EQ(runValidation(document, 0, 0), 0);
    showSheet(document, KyResultsViews::MainSheet);
    QTreeView* list = views().resultsList;
    const QModelIndex third = row(list, 3);
    const int64_t line = rowMessage(third)->line - 1;
    // A jump puts the caret back on the message's line; the test moves it away after each.
    auto jumped = [&] {
        const bool moved = caretLine() == line;
        form->activeEdit->setCursorOffsetRaw(0);
        return moved;
    };
    const QPoint at = list->visualRect(third).center();
    std::vector<bool> jumps;
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);  // the selection
    jumps.push_back(jumped());
    clock.advance(100);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);  // the click, 100 ms later
    jumps.push_back(jumped());
    clock.advance(649);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);  // 749 ms after the jump
    jumps.push_back(jumped());
    clock.advance(1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);  // 750 ms
    jumps.push_back(jumped());
    EXPECT_EQ(jumps, (std::vector<bool>{true, false, false, true}));
}

// A validation frees the messages and makes new ones, which may take a freed one's address.
TEST_F(Navigation, AMessageOfANewResultJumpsEvenWhereAnOldOneWas)
{
    fileinfoclass* document = open(fixtureText("page.html"));
    ASSERT_EQ(runValidation(document, 0, 0), 0);
    document->update_msginfoarray();
    const msginfoclass* message = document->messages.at(3);
    form->results().updateForSelectedMessage(message, 0);
    ASSERT_EQ(caretLine(), message->line - 1);
    form->activeEdit->setCursorOffsetRaw(0);
    clock.advance(100);
    form->results().updateForSelectedMessage(message, 0);
    EXPECT_EQ(caretLine(), 0) << "the same message of the same result";
    // The same address under another result handle stands for another message.
    const int64_t handle = document->results;
    document->results = handle + 1000;
    form->results().updateForSelectedMessage(message, 0);
    document->results = handle;
    EXPECT_EQ(caretLine(), message->line - 1);
}

TEST_F(Navigation, ASearchedMessageJumpsAgainAfter250ms)
{
    fileinfoclass* document = open(fixtureText("page.html"));
    ASSERT_EQ(runValidation(document, 0, 0), 0);
    document->update_msginfoarray();
    // A message without a place: its words are searched, one per jump.
    msginfoclass* words = document->messages.at(0);
    words->markNumber = -1;
    words->messageId = 2004012800;
    words->text.setString(u"Repeated words: alpha, beta. Check them.");
    msginfoclass* placed = document->messages.at(1);
    auto cursor = [&] { return document->wordCursors[0]; };
    // From the clock's start: the first jump at 0, dated 500 ms early.
    ASSERT_EQ(clock.milliseconds(), 0);
    form->results().updateForSelectedMessage(words, 0);
    EXPECT_EQ(cursor(), 1u);
    EXPECT_EQ(form->results().searchedMessage, words);
    clock.advance(249);
    form->results().updateForSelectedMessage(words, 0);
    EXPECT_EQ(cursor(), 1u) << "249 ms: still the same jump";
    clock.advance(1);
    form->results().updateForSelectedMessage(words, 0);
    EXPECT_EQ(cursor(), 0u) << "250 ms: the next word";
    // A message with a place keeps the full de-bounce.
    clock.advance(1000);
    form->results().updateForSelectedMessage(placed, 0);
    form->activeEdit->setCursorOffsetRaw(0);
    clock.advance(300);
    form->results().updateForSelectedMessage(placed, 0);
    EXPECT_EQ(caretLine(), 0);
}

// ---- next and previous ----

TEST_F(Navigation, NextMessageOnANeverValidatedDocumentMovesNothing)
{
    // A valid document: the validation that Next Message asks for finds nothing to go to either.
    fileinfoclass* document = open(fixtureText("valid.html"));
    form->activeEdit->setCursorOffsetRaw(document->editDoc->lineStart(2));
    form->results().ViewNextMessageClick(nullptr);
    EXPECT_EQ(caretLine(), 2);
    EXPECT_EQ(rowCount(views().resultsList), 0);
    EXPECT_TRUE(sandbox.boxes.boxes.empty());
}

TEST_F(Navigation, NextAndPreviousWrapAroundTheLists)
{
    fileinfoclass* document = open(std::string(12, '\n'));
    script(document, {{1, 2, nullptr}, {2, 4, nullptr}, {1, 6, nullptr}, {4, 8, nullptr}, {3, 10, nullptr}});
    struct Case {
        KyResultsViews::Sheet sheet;
        int selected;  // -1: none
        bool previous;
        unsigned int flags;
        int expected;  // the selected row afterwards
    };
    const Case cases[] = {
        {KyResultsViews::ErrorsSheet, 1, false, 0x1, 0},  // the last error: the first
        {KyResultsViews::MainSheet, -1, false, 0x1, 0},  {KyResultsViews::MainSheet, 1, false, 0x1, 2},
        {KyResultsViews::MainSheet, 2, false, 0x3, 2},  // errors and warnings only: none after, no move
        {KyResultsViews::MainSheet, 4, false, 0x3, 0},  // from the last row it starts at the top
        {KyResultsViews::MainSheet, 0, true, 0, 4},     // previous of the first: the last
        {KyResultsViews::MainSheet, -1, true, 0, 4},     {KyResultsViews::MainSheet, 3, true, 0, 2},
    };
    for (const Case& c : cases) {
        showSheet(document, c.sheet);
        QTreeView* list = c.sheet == KyResultsViews::ErrorsSheet ? views().errorsList : views().resultsList;
        list->clearSelection();
        if (c.selected >= 0) selectQuietly(list, row(list, c.selected));
        clock.advance(1000);
        if (c.previous)
            form->results().ViewPreviousMessageClick(nullptr);
        else
            form->results().ViewNextMessageAux(static_cast<QObject*>(nullptr), c.flags);
        EXPECT_EQ(selectedIndex(list), c.expected) << c.sheet << " from " << c.selected << (c.previous ? " back" : "");
    }
}

TEST_F(Navigation, TheGroupedTreeWrapsToItsFirstNodeThenItsFirstMessage)
{
    fileinfoclass* document = open(std::string(12, '\n'));
    script(document, {{1, 2, u"Forms"}, {2, 4, u"Links"}, {2, 6, u"Links"}});
    showSheet(document, KyResultsViews::GroupedSheet);
    QTreeWidget* tree = views().groupedTree;
    std::vector<QTreeWidgetItem*> nodes;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        nodes.push_back(*it);
    ASSERT_EQ(nodes.size(), 5u);  // Forms, its error, Links, its two warnings
    auto selectedNode = [&] {
        const QList<QTreeWidgetItem*> s = tree->selectedItems();
        return s.isEmpty() ? -1 : static_cast<int>(std::find(nodes.begin(), nodes.end(), s.first()) - nodes.begin());
    };
    tree->setCurrentItem(nodes[4]);
    EXPECT_EQ(caretLine(), 5);
    std::vector<int> walk;
    for (int i = 0; i < 4; ++i) {
        clock.advance(1000);
        form->results().ViewNextMessageClick(nullptr);
        walk.push_back(selectedNode());
    }
    // The first node (a category) from the top, then its message, then over the next category.
    EXPECT_EQ(walk, (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ(caretLine(), 5);
    // Back: the nearest message before; from the first node, the last message.
    walk.clear();
    for (int i = 0; i < 3; ++i) {
        clock.advance(1000);
        form->results().ViewPreviousMessageClick(nullptr);
        walk.push_back(selectedNode());
    }
    EXPECT_EQ(walk, (std::vector<int>{3, 1, 4}));
    // Errors and warnings only, nothing selected: the first message below the first category.
    tree->clearSelection();
    tree->setCurrentItem(nullptr);
    form->results().ViewNextMessageAux(static_cast<QObject*>(nullptr), 0xA);
    EXPECT_EQ(selectedNode(), 1);
}

TEST_F(Navigation, OtherSheetsSwitchToMain)
{
    fileinfoclass* document = open(std::string(6, '\n'));
    script(document, {{2, 3, nullptr}});
    for (KyResultsViews::Sheet sheet : {KyResultsViews::LineSheet, KyResultsViews::LinksSheet}) {
        for (bool previous : {false, true}) {
            showSheet(document, sheet);
            views().resultsList->clearSelection();
            clock.advance(1000);
            if (previous)
                form->results().ViewPreviousMessageClick(nullptr);
            else
                form->results().ViewNextMessageClick(nullptr);
            EXPECT_EQ(views().activeSheet(), KyResultsViews::MainSheet) << sheet;
            EXPECT_EQ(selectedIndex(views().resultsList), 0) << sheet;
            EXPECT_EQ(caretLine(), 2) << sheet;
        }
    }
}

TEST_F(Navigation, ASheetWithoutMessagesSaysSo)
{
    fileinfoclass* empty = open(std::string(6, '\n'));
    script(empty, {});
    showSheet(empty, KyResultsViews::MainSheet);
    form->results().ViewNextMessageClick(nullptr);
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].text), "There are no messages available.");
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].caption), "Quillmark: No Messages");
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].mainInstruction), "No messages available.");
}

// ---- line colours ----

TEST_F(Navigation, LineStylesTakeTheirColoursAndAFlashBeatsThem)
{
    const struct {
        int style;
        bool dark;
        int32_t background, text;
    } table[] = {{2, false, 0x00FFFF, 0x000000}, {2, true, 0x00D7D7, 0x000000}, {3, false, 0x800000, 0xFFFFFF},
                 {1, false, 0x000080, 0xFFFFFF}, {1, true, 0x000080, 0xFFFFFF}, {0, false, -1, -1}};
    for (const auto& c : table) {
        const KyLineColors colors = KyLineAttributes::styleColors(c.style, c.dark);
        EXPECT_EQ(colors.background, c.background) << c.style << c.dark;
        EXPECT_EQ(colors.text, c.text) << c.style << c.dark;
    }

    fileinfoclass* document = open("zero\none\ntwo\nthree\nfour\nfive\n");
    for (int line : {1, 2, 3})
        document->setLineStyle(line, line == 1 ? 2 : line == 2 ? 3 : 1);
    KyEditView* pane = form->activeEdit;
    ASSERT_TRUE(form->results().lineHighlightActive);
    EXPECT_EQ(lineColor(pane, 1), Yellow);
    EXPECT_EQ(lineColor(pane, 2), Navy);
    EXPECT_EQ(lineColor(pane, 3), Maroon);
    // The text colour of each style is its indicator's.
    EXPECT_EQ(pane->SendScintilla(QsciScintillaBase::SCI_INDICGETFORE, KyEditDocument::lineStyleIndicator(2)),
              0x000000);
    EXPECT_EQ(pane->SendScintilla(QsciScintillaBase::SCI_INDICGETFORE, KyEditDocument::lineStyleIndicator(3)),
              0xFFFFFF);
    program->styleInUse = 2;
    EXPECT_EQ(lineColor(pane, 1), DarkYellow);
    program->styleInUse = 0;
    EXPECT_EQ(lineColor(pane, 1), Yellow);

    // A flash on a styled line shows the flash's colours, until its time is up.
    KyEdit::setCursor(pane, 1, 0, 1);
    EXPECT_EQ(lineColor(pane, 1), FocusGreen);
    EXPECT_EQ(pane->SendScintilla(QsciScintillaBase::SCI_INDICGETFORE, KyEditDocument::FlashIndicator), 0xFFFFFF);
    clock.advance(program->configRecord->focusTime);
    EXPECT_EQ(lineColor(pane, 1), Yellow);
    // With "highlight the focus line" off a jump only moves the caret.
    program->interfaceRecord->flags4 &= ~interfaceclass::Flags4FocusLine;
    KyEdit::setCursor(pane, 2, 0, 1);
    EXPECT_EQ(lineColor(pane, 2), Navy);
    program->interfaceRecord->flags4 |= interfaceclass::Flags4FocusLine;
    KyEdit::setCursor(pane, 2, 0, 1);
    EXPECT_EQ(lineColor(pane, 2), FocusGreen);
    clock.advance(program->configRecord->focusTime);
    EXPECT_EQ(lineColor(pane, 2), Navy);

    // Without the results window message lines keep the editor's colours (Flags5 0x10000).
    program->interfaceRecord->flags40 &= ~interfaceclass::Flags40ResultsWindow;
    form->updateView(0);
    EXPECT_FALSE(form->results().lineHighlightActive);
    EXPECT_NE(lineColor(pane, 1), Yellow);
    program->interfaceRecord->flags40 |= interfaceclass::Flags40ResultsWindow;
    form->updateView(0);
    EXPECT_EQ(lineColor(pane, 1), Yellow);
}

// The current-line band is on the line right after every jump: the line's own colour must still
// show under it, dark enough for its white text.
TEST_F(Navigation, TheCurrentLineBandLeavesFocusAndErrorLinesReadable)
{
    fileinfoclass* document = open("zero\none\ntwo\n");
    document->setLineStyle(1, 1);
    program->interfaceRecord->flags4 |= interfaceclass::Flags4CaretLine;
    form->updateView(0);
    KyEditView* pane = form->activeEdit;
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    pane->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(pane->hasFocus());
    ASSERT_TRUE(pane->SendScintilla(QsciScintillaBase::SCI_GETCARETLINEVISIBLE));
    KyEdit::setCursor(pane, 1, 0, 1);
    ASSERT_EQ(caretLine(), 1);
    const QColor flashed = lineColor(pane, 1);
    EXPECT_GT(flashed.green(), flashed.red() + 40) << flashed.name().toStdString();
    EXPECT_GT(flashed.green(), flashed.blue() + 40) << flashed.name().toStdString();
    EXPECT_LT(flashed.lightness(), 128) << "white text needs a dark line: " << flashed.name().toStdString();
    clock.advance(program->configRecord->focusTime);
    const QColor error = lineColor(pane, 1);
    EXPECT_GT(error.red(), error.green() + 40) << error.name().toStdString();
    EXPECT_LT(error.lightness(), 128) << "white text needs a dark line: " << error.name().toStdString();
    // An ordinary line still shows the band.
    KyEdit::setCursor(pane, 2, 0, 0);
    EXPECT_NE(lineColor(pane, 2), QColor(Qt::white));
}

TEST_F(Navigation, TheOtherPaneOnTheSameDocumentDoesNotFlash)
{
    fileinfoclass* document = open("zero\none\ntwo\nthree\n");
    // Pane 2 shows the same document.
    KyEditorPane* second = form->pane2;
    auto* bar = second->findChild<QTabBar*>(QStringLiteral("LMDTabControl2"));
    ASSERT_NE(bar, nullptr);
    form->selectTab(bar, document, 0, nullptr);
    ASSERT_EQ(form->LMDEdit2->editDocument(), document->editDoc);
    const QColor plain = lineColor(form->LMDEdit2, 2);
    // Pane 2 flashed before; its flash has ended.
    KyEdit::setCursor(form->LMDEdit2, 1, 0, 1);
    EXPECT_EQ(lineColor(form->LMDEdit2, 1), FocusGreen);
    clock.advance(program->configRecord->focusTime);
    lineColor(form->LMDEdit2, 1);
    // Pane 1 flashes line 2: only pane 1 shows it.
    KyEdit::setCursor(form->LMDEdit1, 2, 0, 1);
    EXPECT_EQ(lineColor(form->LMDEdit1, 2), FocusGreen);
    EXPECT_EQ(lineColor(form->LMDEdit2, 2), plain);
}

TEST_F(Navigation, AStructureLineGoesToItsSourceAndOneWithoutSourceDoesNothing)
{
    fileinfoclass* document = open(fixtureText("page.html"));
    validate(document);
    showSheet(document, KyResultsViews::StructureSheet);
    KyEditView* structure = views().structureEdit;
    ASSERT_GT(structure->editDocument()->lineCount(), 3);
    auto clickLine = [&](int64_t line) {
        const long position =
            structure->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        const QPoint at(
            static_cast<int>(structure->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, position)) + 2,
            static_cast<int>(structure->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, position)) + 2);
        QTest::mouseClick(structure->viewport(), Qt::LeftButton, {}, at);
    };
    // An outline line without a source place (an element libtidy supplied): nothing moves, nothing
    // flashes.
    form->activeEdit->setCursorOffsetRaw(0);
    const size_t flashes = FlashLineClass::installed()->size();
    spy.scriptInteger("QXEGetInteger2EZ", QXEStructureSourceLine, 0, 1);
    clickLine(2);
    EXPECT_EQ(KyEdit::getCursorLineNumber(structure), 2);
    EXPECT_EQ(caretLine(), 0);
    EXPECT_EQ(FlashLineClass::installed()->size(), flashes);
    // Scripted places: the pane's caret goes to line 7, column 3; the outline line flashes green.
    spy.scriptInteger("QXEGetInteger2EZ", QXEStructureSourceLine, 7, 1);
    spy.scriptInteger("QXEGetInteger2EZ", QXEStructureSourceColumn, 3, 1);
    clickLine(3);
    EXPECT_EQ(caretLine(), 6);
    EXPECT_EQ(form->activeEdit->cursorOffset(), document->editDoc->lineStart(6) + 2);
    EXPECT_EQ(lineColor(structure, 3), FocusGreen);
    EXPECT_EQ(lineColor(form->activeEdit, 6), FocusGreen);

    // The editor takes the focus when Flags5 0x200 says so; Ctrl says the opposite.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    KyFakeKeyState keys;
    const struct {
        bool option, control, editorFocused;
    } cases[] = {{true, false, true}, {false, false, false}, {true, true, false}, {false, true, true}};
    for (const auto& c : cases) {
        if (c.option)
            program->interfaceRecord->flags5 |= 0x200;
        else
            program->interfaceRecord->flags5 &= ~0x200u;
        keys.held = c.control ? Qt::ControlModifier : Qt::NoModifier;
        spy.scriptInteger("QXEGetInteger2EZ", QXEStructureSourceLine, 7, 1);
        spy.scriptInteger("QXEGetInteger2EZ", QXEStructureSourceColumn, 3, 1);
        structure->setFocus();
        clickLine(3);
        EXPECT_EQ(form->activeEdit->hasFocus(), c.editorFocused) << c.option << c.control;
    }
}

TEST_F(Navigation, AltRightAndAltLeftStepThroughTheShownResultsSheets)
{
    QTabWidget* pages = views().pageControl;
    views().setActiveSheet(KyResultsViews::MainSheet);
    pages->setTabVisible(views().tabIndex(KyResultsViews::ErrorsSheet), false);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    press(Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(views().activeSheet(), KyResultsViews::WarningsSheet) << "a hidden sheet is passed over";
    press(Qt::Key_Left, Qt::AltModifier);
    press(Qt::Key_Left, Qt::AltModifier);
    // The Response sheet, last, is hidden without a document from the web.
    int lastShown = pages->count() - 1;
    while (lastShown > 0 && !pages->isTabVisible(lastShown)) --lastShown;
    ASSERT_LT(lastShown, pages->count() - 1);
    EXPECT_EQ(pages->currentIndex(), lastShown) << "from Main round to the last shown sheet";
    // With the results window hidden the key shows it and the sheet stays.
    program->interfaceRecord->flags40 &= ~interfaceclass::Flags40ResultsWindow;
    form->updateView(0);
    ASSERT_TRUE(form->ResultsPanel->isHidden());
    const int sheet = pages->currentIndex();
    press(Qt::Key_Right, Qt::AltModifier);
    EXPECT_FALSE(form->ResultsPanel->isHidden());
    EXPECT_EQ(pages->currentIndex(), sheet);
}

}  // namespace

QM_GUI_TEST_MAIN()
