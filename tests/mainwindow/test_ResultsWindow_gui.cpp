// The results window filled by a document record: prompt and captions without a result, sheet
// images, refreshes that are not repeated, the Line list, the open-documents Results column, tag
// counts and a rendering that shows something; against the spy engine (scripted) and the engine.
#include "../editor/GuiTestSupport.h"
#include "../editor/ProgramTestSupport.h"
#include "../engine/EngineTestSupport.h"
#include "KyDynLib.h"
#include "KyEdit.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyResultsViews.h"
#include "KyValidationRuns.h"
#include "TResultsWindow.h"
#include "fileinfoclass.h"
#include "fileinfoextraclass.h"
#include "interfaceclass.h"
#include "msginfoclass.h"
#include "qxespy.h"

#include <QHeaderView>
#include <QLabel>
#include <QPersistentModelIndex>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

namespace {

using coretest::u8;

std::string text(const QString& s) { return s.toStdString(); }

// A list's rows through its model: their count, a cell's text, a row's message.
int rowCount(const QAbstractItemView* list) { return list->model()->rowCount(); }
std::string cell(const QAbstractItemView* list, int row, int column)
{
    return text(list->model()->index(row, column).data().toString());
}
const msginfoclass* rowMessage(const QAbstractItemView* list, int row)
{
    return static_cast<const msginfoclass*>(KyResultsViews::rowData(list->model()->index(row, 0)));
}

class ResultsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.ok()) << KyDynLib::lastError();
        ASSERT_TRUE(spy.bind([this](const char* name) { return KyDynLib::symbol(engine.module, name); }));
        spy.reset();
        prg = &sandbox.make();
        prg->runtime.configurationHandle = QXEGetNewHandle(QXEKindEditorConfiguration);
        window.resize(900, 400);
        window.show();
        record = std::make_unique<fileinfoclass>(nullptr);
        view.showDocument(record->editDoc);
        fileinfoclass::activeView = &view;
    }
    void TearDown() override
    {
        fileinfoclass::activeView = nullptr;
        if (record && record->results == 777) record->results = -1;
    }
    KyResultsViews& views() { return window.views; }
    std::string caption(KyResultsViews::Sheet sheet) { return text(views().pageControl->tabText(views().tabIndex(sheet))); }
    // A scripted result 777 of messages {type, line}.
    void scriptResult(const std::vector<std::pair<int, int>>& list, int errors = 0, int warnings = 0)
    {
        spy.scriptInteger("QXEGetFlag", QXEResultWordFlags, 0, -1);
        spy.scriptInteger("QXEGetIntegerEZ", QXEResultIntMessages, static_cast<int64_t>(list.size()), -1);
        spy.scriptInteger("QXEGetIntegerEZ", QXEResultIntErrors, errors, -1);
        spy.scriptInteger("QXEGetIntegerEZ", QXEResultIntWarnings, warnings, -1);
        for (const auto& [type, line] : list) {
            spy.scriptInteger("QXEGetInteger2EZ", QXEMessageType, type, 1);
            spy.scriptInteger("QXEGetInteger2EZ", QXEMessageLine, line, 1);
        }
        record->results = 777;
    }

    coretest::ProgramSandbox sandbox;
    prgclass* prg = nullptr;
    enginetest::ConfigFolder config;
    enginetest::BoundEngine engine{enginetest::engineFileIn(QXE_SPY_ENGINE_DIR)};
    QXESpyControl spy;
    TResultsWindow window;
    KyEditView view;
    std::unique_ptr<fileinfoclass> record;
};

TEST_F(ResultsWindow, WithoutAResultThePromptShows)
{
    // Hidden from the window's start, before any document refreshed it.
    EXPECT_FALSE(views().pageControl->isTabVisible(views().tabIndex(KyResultsViews::ResponseSheet)));
    record->editDoc->setText(u"<p>x</p>");
    views().setActiveSheet(KyResultsViews::MainSheet);
    record->updateResults(0);
    EXPECT_EQ(caption(KyResultsViews::MainSheet), "Main ()");
    EXPECT_EQ(caption(KyResultsViews::AccessibilitySheet), "Access ()");
    for (auto sheet : {KyResultsViews::MainSheet, KyResultsViews::ErrorsSheet, KyResultsViews::WarningsSheet,
                       KyResultsViews::GroupedSheet, KyResultsViews::StylesSheet, KyResultsViews::AccessibilitySheet})
        EXPECT_EQ(views().sheetImage(sheet), 4) << sheet;
    auto* prompt = static_cast<QLabel*>(views().messagesPanel);
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_EQ(prompt->text().toStdU16String(), volatileclass::getString2(1));
    EXPECT_FALSE(views().resultsList->isVisible());
    EXPECT_EQ(record->updateMessageResults(views().resultsList, 0), 1);
    EXPECT_FALSE(views().pageControl->isTabVisible(views().tabIndex(KyResultsViews::ResponseSheet)));
}

TEST_F(ResultsWindow, TheResponseSheetShowsTheLogOfTheFetchThatBroughtTheDocument)
{
    record->editDoc->setText(u"<p>x</p>");
    const int response = views().tabIndex(KyResultsViews::ResponseSheet);
    ASSERT_GE(response, 0);
    const struct {
        bool web;
        std::vector<std::u16string> log;
        bool shown;
        std::vector<std::string> lines;
    } cases[] = {
        {true, {u"Command> GET /page.html HTTP/1.1", u"Response> HTTP/1.1 200 OK"}, true,
         {"Command> GET /page.html HTTP/1.1", "Response> HTTP/1.1 200 OK"}},
        {false, {}, false, {"No progress to show."}},
        {true, {}, false, {"No progress to show."}},
    };
    for (const auto& c : cases) {
        delete record->webOrigin;
        record->webOrigin = c.web ? new fileinfoextraclass() : nullptr;
        if (c.web) record->webOrigin->progressLog = c.log;
        views().setActiveSheet(c.shown ? KyResultsViews::ResponseSheet : KyResultsViews::MainSheet);
        record->updateResults(fileinfoclass::ResultsForce);
        EXPECT_EQ(views().pageControl->isTabVisible(response), c.shown) << c.lines.front();
        EXPECT_EQ(record->updateProgressResults(fileinfoclass::ResultsForce), 0);
        std::vector<std::string> shown;
        for (int i = 0; i < views().progressEdit->lines(); ++i) {
            QString line = views().progressEdit->text(i);
            while (line.endsWith(u'\n') || line.endsWith(u'\r')) line.chop(1);
            if (!line.isEmpty()) shown.push_back(text(line));
        }
        EXPECT_EQ(shown, c.lines);
    }
    // The same document again: nothing is refilled.
    EXPECT_EQ(record->updateProgressResults(0), 2);
}

TEST_F(ResultsWindow, CaptionsCountAndImagesShowTheWorstType)
{
    record->editDoc->setText(u"a\r\nb");
    scriptResult({{3, 1}, {3, 2}});
    views().setActiveSheet(KyResultsViews::MainSheet);
    record->updateResults(0);
    EXPECT_EQ(caption(KyResultsViews::MainSheet), "Main (2)");
    EXPECT_EQ(views().sheetImage(KyResultsViews::MainSheet), 3);
    EXPECT_EQ(views().sheetImage(KyResultsViews::ErrorsSheet), 4);
    EXPECT_EQ(rowCount(views().resultsList), 2);
    EXPECT_FALSE(views().messagesPanel->isVisible());
    // An unforced second refresh leaves the list alone (its rows stay the same rows); a forced one
    // fills it again (new rows: the old ones are gone).
    const QPersistentModelIndex first(views().resultsList->model()->index(0, 0));
    EXPECT_EQ(record->updateMessageResults(views().resultsList, 0), 2);
    EXPECT_TRUE(first.isValid());
    EXPECT_EQ(first.row(), 0);
    EXPECT_EQ(record->updateMessageResults(views().resultsList, 2), 0);
    EXPECT_FALSE(first.isValid());
    EXPECT_EQ(rowCount(views().resultsList), 2);
    // The results went: the list is emptied with them.
    record->results = -1;
    record->reset_Handles(1 | 8);
    EXPECT_EQ(rowCount(views().resultsList), 0);
}

TEST_F(ResultsWindow, MessageRowsReadTheirMessagesAndGoBeforeThem)
{
    record->editDoc->setText(u"a\r\nb");
    scriptResult({{1, 2}, {2, 0}});
    views().setActiveSheet(KyResultsViews::MainSheet);
    record->updateResults(0);
    QTreeView* list = views().resultsList;
    const QAbstractItemModel* model = list->model();
    ASSERT_EQ(rowCount(list), 2);
    for (int i = 0; i < 2; ++i) {
        const msginfoclass* m = record->messages.at(static_cast<size_t>(i));
        EXPECT_EQ(rowMessage(list, i), m);
        // Any column of a row names its message.
        EXPECT_EQ(KyResultsViews::rowData(model->index(i, 2)), m);
        EXPECT_EQ(model->index(i, 0).data().toString().toStdU16String(), m->typeName.c_str());
        EXPECT_EQ(model->index(i, 2).data().toString().toStdU16String(), m->text.c_str());
        EXPECT_EQ(model->index(i, 0).data(KyResultsViews::RoleImage).toInt(), i);
        EXPECT_FALSE(model->index(i, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    }
    EXPECT_EQ(cell(list, 0, 1), "2");
    EXPECT_EQ(cell(list, 1, 1), "");   // no line
    EXPECT_EQ(text(model->headerData(2, Qt::Horizontal).toString()), "Message");
    // A row shows its message and nothing else: it takes no text of its own.
    EXPECT_FALSE(list->model()->setData(model->index(0, 2), QStringLiteral("own")));
    EXPECT_EQ(model->index(0, 2).data().toString().toStdU16String(), record->messages.at(0)->text.c_str());
    window.repaint();
    EXPECT_FALSE(coretest::isBlank(list->viewport()->grab().toImage()));
    // Another record copied over this one takes its messages away: the list is emptied first.
    list->setCurrentIndex(model->index(1, 0));
    fileinfoclass other(nullptr);
    record->copyFrom(&other, 0);
    EXPECT_EQ(rowCount(list), 0);
    EXPECT_FALSE(KyResultsViews::selectedRow(list).isValid());
    EXPECT_FALSE(list->currentIndex().isValid());
    window.repaint();
}

TEST_F(ResultsWindow, ANewStructureGoesIntoTheShownDocument)
{
    record->editDoc->setText(u"<!DOCTYPE html>\n<html><head><title>t</title></head>\n<body><p>one</p></body></html>");
    record->forcedKind = 1;
    ASSERT_EQ(runValidation(record.get(), 0, 0), 0);
    views().setActiveSheet(KyResultsViews::StructureSheet);
    record->updateResults(0);
    KyEditDocument* shown = views().structureEdit->editDocument();
    ASSERT_EQ(shown, record->resultDoc);
    QsciLexer* lexer = views().structureEdit->lexer();
    const int64_t lines = shown->lineCount();
    record->editDoc->setText(u"<!DOCTYPE html>\n<html><head><title>t</title></head>\n<body><p>one</p>\n<ul><li>a</li></ul>"
                             u"<div><p>two</p></div></body></html>");
    ASSERT_EQ(runValidation(record.get(), 0, 0), 0);
    record->updateResults(0);
    // The same document with the new structure: the views keep their lexer.
    EXPECT_EQ(record->resultDoc, shown);
    EXPECT_EQ(views().structureEdit->editDocument(), shown);
    EXPECT_EQ(views().structureEdit2->editDocument() ? views().structureEdit2->editDocument() : shown, shown);
    EXPECT_GT(shown->lineCount(), lines);
    EXPECT_EQ(views().structureEdit->lexer(), lexer);
    // The result went: so did its structure.
    record->reset_Handles(1);
    EXPECT_EQ(record->resultDoc->length(), 0);
}

TEST_F(ResultsWindow, TheLineListShowsTheCaretLine)
{
    record->editDoc->setText(u"a\r\nb\r\nc");
    scriptResult({{1, 1}});
    views().setActiveSheet(KyResultsViews::LineSheet);
    KyEdit::setCursorOffset(&view, record->editDoc->lineStart(1), 0);
    EXPECT_EQ(record->updateLineResults(0), 0);
    ASSERT_EQ(views().lineList->topLevelItemCount(), 1);
    QTreeWidgetItem* row = views().lineList->topLevelItem(0);
    EXPECT_EQ(text(row->text(0)) + "|" + text(row->text(1)) + "|" + text(row->text(2)), "Message|2|No messages for this line.");
    EXPECT_EQ(row->data(0, KyResultsViews::RoleImage).toInt(), 2);
    KyEditDocument* messageWindow = views().messageEdit->editDocument();
    ASSERT_TRUE(messageWindow);
    ASSERT_EQ(messageWindow->lineCount(), 2);
    EXPECT_EQ(u8(messageWindow->line(0)) + "|" + u8(messageWindow->line(1)), "No messages for this line.|---");
    EXPECT_EQ(record->updateLineResults(0), 2);
}

TEST_F(ResultsWindow, OpenDocumentsResultsColumn)
{
    const struct {
        int errors, warnings, replaceCount;
        bool finds;
        const char* shown;
    } cases[] = {
        {120, 7, -1, false, "99e,07w"}, {3, 0, -1, false, "03e,00w"}, {0, 0, 1200, false, "999 repl."},
        {0, 0, 5, true, "05 finds"},
    };
    for (const auto& c : cases) {
        spy.scriptInteger("QXEGetIntegerEZ", QXEResultIntErrors, c.errors, 1);
        spy.scriptInteger("QXEGetIntegerEZ", QXEResultIntWarnings, c.warnings, 1);
        record->results = 777;
        record->replaceCount = c.replaceCount;
        record->state = c.finds ? fileinfoclass::FIS_COUNT_IS_FINDS : 0;
        StrStore out;
        EXPECT_EQ(u8(record->getOpenDocs_Results(out)), c.shown);
    }
    record->results = -1;
    record->replaceCount = -1;
    StrStore out;
    EXPECT_EQ(u8(record->getOpenDocs_Results(out)), "");
    // A refresh of a record without a row adds one.
    fileinfoclass::updateOpenDocuments(record.get(), 4);
    ASSERT_EQ(views().openedList->topLevelItemCount(), 1);
    EXPECT_EQ(text(views().openedList->topLevelItem(0)->text(0)), "[Untitled]");
}

// The captions of column 0 of a list, joined by commas.
std::string column0(const QAbstractItemView* list)
{
    std::string out;
    for (int i = 0; i < rowCount(list); ++i) out += (i ? "," : "") + cell(list, i, 0);
    return out;
}

// A user's click on a column header.
void clickHeader(QTreeView* list, int column)
{
    QHeaderView* header = list->header();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// Each column's first click sorts in its first direction, the second click the other way.
struct ColumnClicks {
    int column;
    const char* firstClick;
    const char* secondClick;
};

TEST_F(ResultsWindow, TagCountHeaderClicksSortEachColumn)
{
    record->editDoc->setText(u"<p>x</p>");
    // name, used, start, end: percents 80.00, 100.00, "-" (no start tag), 12.50.
    const struct {
        const char16_t* name;
        int used, start, end;
    } tags[] = {{u"td", 9, 5, 4}, {u"P", 3, 2, 2}, {u"br", 1, 0, 7}, {u"a", 5, 8, 1}};
    spy.scriptInteger("QXEGetIntegerEZ", QXEResultIntTagEntries, 4, -1);
    for (const auto& t : tags) {
        spy.scriptText("QXEGetString2W", QXETagName, t.name, 1);
        spy.scriptInteger("QXEGetInteger2EZ", QXETagStarts, t.start, 1);
        spy.scriptInteger("QXEGetInteger2EZ", QXETagEnds, t.end, 1);
        spy.scriptInteger("QXEGetInteger2EZ", QXETagUses, t.used, 1);
    }
    record->results = 777;
    views().setActiveSheet(KyResultsViews::StructureSheet);
    ASSERT_EQ(record->updateStructureResults(0), 0);
    QTreeWidget* list = views().tagCountList;
    // A new record sorts by name, ascending (case-sensitive: capitals first).
    EXPECT_EQ(column0(list), "P,a,br,td");
    const ColumnClicks cases[] = {
        {0, "td,br,a,P", "P,a,br,td"},   // already the name key: the first click turns it round
        {1, "td,a,P,br", "br,P,a,td"},   // used: descending first
        {2, "a,td,P,br", "br,P,td,a"},   // start
        {3, "br,td,P,a", "a,P,td,br"},   // end
        {4, "P,td,a,br", "br,a,td,P"},   // percent: "-" below every percent when descending
    };
    for (const ColumnClicks& c : cases) {
        clickHeader(list, c.column);
        EXPECT_EQ(column0(list), c.firstClick) << c.column;
        clickHeader(list, c.column);
        EXPECT_EQ(column0(list), c.secondClick) << c.column;
    }
    EXPECT_EQ(record->tagCountSort, 0x11u);
    EXPECT_EQ(text(list->topLevelItem(0)->text(4)), "-");
}

TEST_F(ResultsWindow, MessageListHeaderClicksSortByTheRecordsState)
{
    record->editDoc->setText(u"a\r\nb\r\nc");
    scriptResult({{2, 3}, {1, 1}, {4, 2}});
    views().setActiveSheet(KyResultsViews::MainSheet);
    record->updateResults(0);
    QTreeView* list = views().resultsList;
    auto lines = [list] {
        std::string out;
        for (int i = 0; i < rowCount(list); ++i) out += cell(list, i, 1);
        return out;
    };
    EXPECT_EQ(lines(), "312");   // the engine's order until a column is clicked
    clickHeader(list, 1);
    EXPECT_EQ(lines(), "123");
    clickHeader(list, 1);
    EXPECT_EQ(lines(), "321");
    clickHeader(list, 0);         // by type: error, warning, message
    EXPECT_EQ(lines(), "132");
    EXPECT_EQ(record->messageSort, 0x7u);
}

TEST_F(ResultsWindow, TheThreeMessageListsFilterTheirRowsAndWidenTheLineColumnForFiveDigits)
{
    record->editDoc->setText(std::u16string(10001, u'\n'));
    // error 9999, warning 3, message 10000, comment 7, error 12
    scriptResult({{1, 9999}, {2, 3}, {4, 10000}, {3, 7}, {1, 12}});
    const struct {
        KyResultsViews::Sheet sheet;
        QTreeView* list;
        const char* lines;
        bool wide;  // a listed line above 9999
    } cases[] = {
        {KyResultsViews::MainSheet, views().resultsList, "9999,3,10000,7,12", true},
        {KyResultsViews::ErrorsSheet, views().errorsList, "9999,12", false},
        {KyResultsViews::WarningsSheet, views().warningsList, "3", false},
    };
    for (const auto& c : cases) {
        QHeaderView* header = c.list->header();
        EXPECT_EQ(text(c.list->model()->headerData(0, Qt::Horizontal).toString()) + ","
                      + text(c.list->model()->headerData(1, Qt::Horizontal).toString()) + ","
                      + text(c.list->model()->headerData(2, Qt::Horizontal).toString()),
                  "Type,Line,Message");
        EXPECT_EQ(c.list->columnWidth(0), 100);
        EXPECT_EQ(c.list->columnWidth(1), 40);
        EXPECT_TRUE(header->stretchLastSection());
        views().setActiveSheet(c.sheet);
        record->updateResults(0);
        std::string lines;
        for (int i = 0; i < rowCount(c.list); ++i) lines += (i ? "," : "") + cell(c.list, i, 1);
        EXPECT_EQ(lines, c.lines) << c.sheet;
        EXPECT_EQ(KyResultsViews::viewTag(c.list), record.get());
        const QAbstractItemView* view = c.list;  // the hint is public there
        const int fitted = std::max(view->sizeHintForColumn(1), header->sectionSizeHint(1));
        EXPECT_EQ(c.list->columnWidth(1), c.wide ? fitted : 40) << c.sheet;
    }
}

// Enough rows that an unstable sort would mix the equal ones (small ranges sort stably anyway).
TEST_F(ResultsWindow, MessageListSortsKeepTheOrderOfEqualRowsAndTheSelectedMessage)
{
    constexpr int Count = 60;
    record->editDoc->setText(std::u16string(Count, u'\n'));
    std::vector<std::pair<int, int>> scripted;
    static const int types[3] = {1, 2, 4};  // error, warning, message
    for (int i = 0; i < Count; ++i) scripted.push_back({types[(i * 7) % 3], Count - i});
    scriptResult(scripted);
    views().setActiveSheet(KyResultsViews::MainSheet);
    record->updateResults(0);
    QTreeView* list = views().resultsList;
    ASSERT_EQ(rowCount(list), Count);
    auto order = [list] {
        std::vector<int64_t> out;
        for (int i = 0; i < rowCount(list); ++i) out.push_back(rowMessage(list, i)->line);
        return out;
    };
    // The lines of each type in the order given, the types in the order given.
    auto grouped = [](const std::vector<int64_t>& from, const std::vector<int>& typeOrder,
                      const std::function<int(int64_t)>& typeOfLine) {
        std::vector<int64_t> out;
        for (int type : typeOrder)
            for (int64_t line : from)
                if (typeOfLine(line) == type) out.push_back(line);
        return out;
    };
    auto typeOfLine = [&](int64_t line) { return scripted[static_cast<size_t>(Count - line)].first; };
    const std::vector<int64_t> engineOrder = order();
    const msginfoclass* chosen = rowMessage(list, 17);
    list->setCurrentIndex(list->model()->index(17, 0));

    clickHeader(list, 0);  // by type, ascending: errors, warnings, messages, each in the engine's order
    const std::vector<int64_t> ascending = grouped(engineOrder, {1, 2, 4}, typeOfLine);
    EXPECT_EQ(order(), ascending);
    EXPECT_EQ(rowMessage(list, KyResultsViews::selectedRow(list).row()), chosen);
    EXPECT_EQ(rowMessage(list, list->currentIndex().row()), chosen);
    clickHeader(list, 0);  // descending: the groups turn round, each keeps its order
    EXPECT_EQ(order(), grouped(ascending, {4, 2, 1}, typeOfLine));
    EXPECT_EQ(rowMessage(list, KyResultsViews::selectedRow(list).row()), chosen);
    // By text: every text is empty, so the line decides.
    clickHeader(list, 2);
    std::vector<int64_t> byLine = engineOrder;
    std::sort(byLine.begin(), byLine.end());
    EXPECT_EQ(order(), byLine);
    // A new fill keeps the record's sort.
    EXPECT_EQ(record->updateMessageResults(list, 2), 0);
    EXPECT_EQ(order(), byLine);
}

TEST_F(ResultsWindow, OpenDocumentsHeaderClicksSortEachColumnAndRowsShowTheTextFileIcon)
{
    const struct {
        const char16_t* path;
        int kind;
        int replaceCount;
    } documents[] = {{u"/w/zeta.txt", 42, 5}, {u"/w/Alpha.txt", 43, -1}, {u"/v/mid.txt", -1, 12}};
    std::vector<std::unique_ptr<fileinfoclass>> records;
    for (const auto& d : documents) {
        records.push_back(std::make_unique<fileinfoclass>(nullptr));
        records.back()->path.setString(d.path);
        records.back()->kind = d.kind;
        records.back()->replaceCount = d.replaceCount;
        fileinfoclass::updateOpenDocuments(records.back().get(), 1 | 8);
    }
    QTreeWidget* list = views().openedList;
    // The main window docks the list; here it shows over the results window.
    list->resize(800, 200);
    list->show();
    list->raise();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    QTreeWidgetItem* row = list->topLevelItem(0);
    EXPECT_EQ(text(row->text(1)) + "|" + text(row->text(2)) + "|" + text(row->text(3)), "|NDJSON|/w/Alpha.txt");
    // Every row shows the desktop's small icon for text files, not a result image.
    ASSERT_FALSE(views().textFileIcon.isNull());
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        EXPECT_EQ(list->topLevelItem(i)->icon(0).cacheKey(), views().textFileIcon.cacheKey());
        EXPECT_EQ(list->topLevelItem(i)->data(0, KyResultsViews::RoleImage).toInt(), 0);
    }
    EXPECT_EQ(column0(list), "Alpha.txt,mid.txt,zeta.txt");
    const ColumnClicks cases[] = {
        {0, "zeta.txt,mid.txt,Alpha.txt", "Alpha.txt,mid.txt,zeta.txt"},   // the name key: turned round
        {1, "mid.txt,zeta.txt,Alpha.txt", "zeta.txt,mid.txt,Alpha.txt"},   // results: empty last both ways
        {2, "zeta.txt,Alpha.txt,mid.txt", "mid.txt,Alpha.txt,zeta.txt"},   // parser: ascending first
        {3, "mid.txt,Alpha.txt,zeta.txt", "zeta.txt,Alpha.txt,mid.txt"},   // full name: ascending first
    };
    for (const ColumnClicks& c : cases) {
        clickHeader(list, c.column);
        EXPECT_EQ(column0(list), c.firstClick) << c.column;
        clickHeader(list, c.column);
        EXPECT_EQ(column0(list), c.secondClick) << c.column;
    }
    EXPECT_EQ(prg->interfaceRecord->openedFilesSortBy, 0x8);
    list->clear();
}

// Rows added one by one land where sorting the whole list would put them, in every sort state;
// a list that is no longer in order is sorted whole when a row comes.
TEST_F(ResultsWindow, OpenDocumentsRowsAddedOneByOneKeepTheListsOrder)
{
    const struct {
        const char16_t* path;
        int kind;
        int replaceCount;
    } documents[] = {{u"/w/mid.txt", -1, 12}, {u"/w/zeta.txt", 42, 5}, {u"/v/Alpha.txt", 43, -1},
                     {u"/w/beta.txt", 42, -1}, {u"/a/mid.txt", 43, 3}};
    QTreeWidget* list = views().openedList;
    const auto paths = [list] {
        std::string out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out += text(list->topLevelItem(i)->text(3)) + ",";
        return out;
    };
    for (const int32_t state : {3, 2, 5, 4, 9, 8, 0x11, 0x10}) {
        prg->interfaceRecord->openedFilesSortBy = state;
        std::vector<std::unique_ptr<fileinfoclass>> records;
        for (const auto& d : documents) {
            records.push_back(std::make_unique<fileinfoclass>(nullptr));
            records.back()->path.setString(d.path);
            records.back()->kind = d.kind;
            records.back()->replaceCount = d.replaceCount;
        }
        // All rows first, then one sort: the order to meet (equal names keep the order they came in).
        for (const auto& record : records) fileinfoclass::updateOpenDocuments(record.get(), 1);
        fileinfoclass::sortOpenedFiles(-1, 0);
        const std::string sortedWhole = paths();
        list->clear();
        for (const auto& record : records) fileinfoclass::updateOpenDocuments(record.get(), 4 | 8);
        EXPECT_EQ(paths(), sortedWhole) << state;
        list->clear();
    }
    // Out of order (a row's name changed without a sort): the next row sorts the whole list.
    prg->interfaceRecord->openedFilesSortBy = 3;
    std::vector<std::unique_ptr<fileinfoclass>> records;
    for (const char16_t* path : {u"/w/b.txt", u"/w/c.txt", u"/w/d.txt"}) {
        records.push_back(std::make_unique<fileinfoclass>(nullptr));
        records.back()->path.setString(path);
        fileinfoclass::updateOpenDocuments(records.back().get(), 4 | 8);
    }
    list->topLevelItem(0)->setText(0, QStringLiteral("z.txt"));
    records.push_back(std::make_unique<fileinfoclass>(nullptr));
    records.back()->path.setString(u"/w/a.txt");
    fileinfoclass::updateOpenDocuments(records.back().get(), 4 | 8);
    EXPECT_EQ(column0(list), "a.txt,c.txt,d.txt,z.txt");
    list->clear();
}

TEST_F(ResultsWindow, RealResultFillsTreesStructureAndPaints)
{
    record->editDoc->setText(u"<!DOCTYPE html>\n<html><head><title>t</title></head>\n<body><p>one<i>two</p>\n<img src=x>\n"
                             u"<br></b><hr></body></html>");
    record->forcedKind = 1;
    ASSERT_EQ(runValidation(record.get(), 0, 0), 0);
    views().setActiveSheet(KyResultsViews::MainSheet);
    record->updateResults(0);
    EXPECT_GT(rowCount(views().resultsList), 0);
    // Tag counts: an end tag without its start tag has "-" as percent.
    views().setActiveSheet(KyResultsViews::StructureSheet);
    record->updateResults(0);
    bool dash = false;
    for (int i = 0; i < views().tagCountList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = views().tagCountList->topLevelItem(i);
        if (row->text(2) == QStringLiteral("0")) dash = dash || row->text(4) == QStringLiteral("-");
    }
    EXPECT_TRUE(dash);
    EXPECT_EQ(views().structureEdit->editDocument(), record->resultDoc);
    // The grouped tree without grouped messages says so.
    EXPECT_EQ(record->updateTreeViewNewResults(0, 0), 0);
    ASSERT_EQ(views().groupedTree->topLevelItemCount(), 1);
    EXPECT_EQ(text(views().groupedTree->topLevelItem(0)->text(0)), "<img src=\"idx:4\"> <b>No messages here</b>");
    views().setActiveSheet(KyResultsViews::GroupedSheet);
    window.repaint();
    EXPECT_FALSE(coretest::isBlank(views().groupedTree->viewport()->grab().toImage()));
    EXPECT_EQ(record->updateTreeViewNewResults(3, 0), -7);
}

}  // namespace

QM_GUI_TEST_MAIN()
