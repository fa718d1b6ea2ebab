// Tag insertion through the window offscreen: KyInsertHTMLTextEx with and without a selection, its
// options and refusals, the Tags commands, Repeat Last, the inserter toolbars read from their files
// (items, per-line texts, programs, reloading, failures) and the automatic end tags.
#include "../core/CoreTestSupport.h"
#include "MainWindowTestSupport.h"

#include "../documents/KyFakeServices.h"
#include "InserterClass.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyInsertHTMLText.h"
#include "KyStatusBar.h"
#include "KyTagSettings.h"
#include "KyTagsFeature.h"
#include "KyWindowTips.h"
#include "fileinfoclass.h"
#include "etcclass.h"
#include "interfaceclass.h"
#include "prgconfigclass.h"
#include "ticlass.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <filesystem>
#include <fstream>

namespace {

using coretest::u8;

// Fixture for the tag tests. SetUp() puts up a shown and active window, open() gives it a
// document, run() triggers a command by its action name, and the tests read the outcome through
// text() and status(). text() reads the document that open() stored, so open() has to come first.
class Tags : public mwtest::MainWindowTest {
protected:
    void SetUp() override
    {
        // Installed ahead of the base SetUp() and the window. TearDown() goes the other way round:
        // the base tears down first and the inserter hooks are emptied last, so they are still in
        // place while it runs.
        InserterClass::install();
        MainWindowTest::SetUp();
        // The form takes ownership; probe is a second, typed pointer to the same window, through
        // which the tests read the tips it was asked to show. Whoever replaces the form must
        // replace probe with it.
        probe = new mwtest::TipsForm();
        form.reset(probe);
        form->resize(1000, 800);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // Set by hand, in place of running a whole start-up; restart() in the toolbar test has to
        // do the same for its new window.
        program->runtime.startupComplete = 1;
        form->HTMLStatusBar->beep = [this] { ++beeps; };
        form->activateWindow();
        // Qt gives a widget the keyboard focus when its window is active, so open() could not rely
        // on setFocus() without this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override
    {
        // The hooks are still needed here, so clearing them comes after this call.
        MainWindowTest::TearDown();
        volatileclass::setInserterHooks({});
    }
    KyTagsFeature& tags() { return *form->features.tags; }
    // The form itself fills the first three places. The result is a temporary, so a caller that
    // needs an lvalue keeps it in a variable first, as the insertion test does.
    KyFormContext context() { return {*form, *form, *form, form->features}; }
    // A document with the text shown in pane 1 and focused there.
    KyEditView* open(const std::u16string& text, const std::string& name = "")
    {
        // Without a name the counter makes a new one for every call (doc1.html, doc2.html and so
        // on), so a test that opens documents in a loop gets a separate file for each case.
        const std::string path =
            sandbox.sandbox.path("home") + "/" + (name.empty() ? "doc" + std::to_string(++opened) + ".html" : name);
        // Binary mode keeps "\r\n" and "\n" exactly as the test wrote them. The stream is a
        // temporary that closes at the end of this statement, so the file is complete before the
        // next line opens it.
        std::ofstream(path, std::ios::binary) << u8(text);
        EXPECT_EQ(form->file().addNewFileTab(KyWide::fromUtf8(path).c_str(), 0), 0);
        // Relies on the new tab having become the active document; text() and the direct edits of
        // the tests go through this pointer.
        document = form->getActiveFileInfoClassPtr();
        KyEditView* view = form->activeEdit;
        // With no active edit the null pointer is handed back, which is why the callers check the
        // result before using it.
        if (view) view->setFocus(Qt::OtherFocusReason);
        return view;
    }
    // Triggers the action with this name after putting "-" in the status bar, so that a message
    // found by status() afterwards comes from this command and not from an earlier one. A missing
    // action fails the check and leaves this helper, but the calling test goes on.
    void run(const char16_t* item)
    {
        // Moves the fake clock well past the status bar's hold time, so that an earlier message
        // cannot stand in the way of the "-".
        clock.advance(10 * KyStatusBar::HoldMs);
        form->HTMLStatusBar->setStatusBarText(u"-", 0);
        QAction* action = form->actions.find(item);
        ASSERT_NE(action, nullptr) << u8(item);
        action->trigger();
    }
    std::u16string text() const { return document->editDoc->text(); }
    // Panel 3 is where the tests expect the messages of refused or failed commands.
    std::string status() const { return form->HTMLStatusBar->panelText(3).toStdString(); }
    // The inserters with their default files in the sandbox's data folder.
    PointerArrayManagerT<InserterClass>* inserters()
    {
        // The list belongs to the program object. A test that replaces the program must call this
        // again and drop the inserter pointers it took from the old list.
        auto* list = program->runtime.inserters.get();
        InserterClass::update(list, InserterClass::UpdateDefaultFiles | InserterClass::UpdateFilesOnly);
        return list;
    }
    // The action of an inserter item by its menu caption path ("Block/Headings/<h1>|</h1>").
    static QAction* itemOf(QToolBar* toolbar, const std::vector<QString>& path)
    {
        // Goes down one menu level per caption: {"Block", "Headings", "<h1>|</h1>"} looks on the
        // toolbar, then in Block's menu, then in Headings'. A caption not found gives nullptr, as
        // does an empty path; of two equal captions on a level the last one wins.
        QList<QAction*> actions = toolbar->actions();
        QAction* found = nullptr;
        for (const QString& caption : path) {
            // Reset per level, otherwise a caption missing further down would return the parent
            // menu's action.
            found = nullptr;
            for (QAction* action : actions)
                if (action->text() == caption) found = action;
            if (!found) return nullptr;
            // An action without a menu leaves the list as it is, so a further caption would be
            // looked up among its siblings.
            if (found->menu()) actions = found->menu()->actions();
        }
        return found;
    }

    mwtest::TipsForm* probe = nullptr;
    // A member, so it exists before SetUp() creates the window. In these tests run() is what moves
    // it on.
    KyFakeClock clock{0};
    // Not owned: the document most recently opened with open(), null until then.
    fileinfoclass* document = nullptr;
    int opened = 0;
    int beeps = 0;
};

// ---- KyInsertHTMLTextEx ----

struct InsertCase {
    const char* what;
    const char16_t* text;
    // Offsets count UTF-16 units from the start of the text, with "\r\n" as two. An anchor greater
    // than the caret is a selection made backwards.
    int anchor, caret;  // the selection before (anchor == caret: none)
    const char16_t* start;
    const char16_t* end;
    unsigned int flags;
    const char16_t* result;
    // Equal values mean a bare caret is expected, different ones a selection that keeps its
    // direction.
    int resultAnchor, resultCaret;
};

// In "one two" with 4 to 7 selected, "<b>" pushes the word by three, so the selection ends up at 7
// to 10, and at 10 to 7 if it was made backwards. In the line break case 3 to 9 takes in the
// "\r\n" after "line"; that break ends up behind "</div>", the single "\r" of the tag texts
// becomes "\r\n", and "line" is selected at 10 to 14.
const InsertCase InsertCases[] = {
    {"caret between the tags", u"ab", 1, 1, u"<b>", u"</b>", 0, u"a<b></b>b", 4, 4},
    {"a selection wrapped, caret after it", u"one two", 4, 7, u"<b>", u"</b>", 0, u"one <b>two</b>", 7, 10},
    {"a backward selection: caret before it", u"one two", 7, 4, u"<b>", u"</b>", 0, u"one <b>two</b>", 10, 7},
    {"no end text replaces the selection", u"one two", 0, 3, u"&nbsp;", u"", InsertAsIs, u"&nbsp; two", 6, 6},
    {"a closing line break stays outside", u"x\r\nline\r\ny", 3, 9, u"<div>\r", u"\r</div>", InsertAsIs,
     u"x\r\n<div>\r\nline\r\n</div>\r\ny", 10, 14},
    {"a blank first", u"a", 1, 1, u"b", u"", InsertSpaceBefore, u"a b", 3, 3},
    {"no blank after white space", u"a ", 2, 2, u"b", u"", InsertSpaceBefore, u"a b", 3, 3},
};

// Calls the insertion function directly rather than through a command, so that texts, flags and
// selection can be chosen freely. Every case gets a document of its own, so no case sees the text
// or selection of another.
TEST_F(Tags, InsertHTMLTextExPlacesTheTextsAndTheCaret)
{
    for (const InsertCase& c : InsertCases) {
        SCOPED_TRACE(c.what);
        KyEditView* view = open(c.text);
        ASSERT_NE(view, nullptr);
        view->setSelectionOffsets(c.anchor, c.caret);
        KyFormContext ctx = context();
        KyInsertHTMLTextEx(ctx, c.start, c.end, nullptr, c.flags);
        EXPECT_EQ(u8(text()), u8(c.result));
        int64_t from = 0, to = 0;
        view->selectionOffsets(from, to);
        EXPECT_EQ(view->cursorOffset(), c.resultCaret);
        // selectionOffsets() gives the two ends without saying which is the anchor, so the anchor
        // is taken as the end where the cursor is not. For the backward case the cursor is at 7
        // and the ends are 7 and 10, which makes the anchor 10.
        EXPECT_EQ(c.resultAnchor == c.resultCaret ? view->cursorOffset() : (from == view->cursorOffset() ? to : from),
                  c.resultAnchor);
    }
}

TEST_F(Tags, OneUndoStepUpperCaseAndReadOnlyRefusal)
{
    KyEditView* view = open(u"x");
    ASSERT_NE(view, nullptr);
    program->configRecord->flags40 |= prgconfigclass::Flags40UpperCaseTags;
    view->setCursorOffsetRaw(1);
    run(u"TagsA");
    EXPECT_EQ(u8(text()), "x<A HREF=\"\"></A>");
    // The entity lands inside HREF="" because the insertion before it left the caret between the
    // quotes.
    run(u"TagsEntitiesAmpersand");
    EXPECT_EQ(u8(text()), "x<A HREF=\"&amp;\"></A>") << "entities are never upper-cased";
    // The first undo takes back the entity, the second the whole link; a tag pair inserted in two
    // steps would leave a part behind.
    view->undo();
    view->undo();
    EXPECT_EQ(u8(text()), "x") << "each insertion is one undo step";

    document->editDoc->setReadOnly(true);
    // Boxes of earlier steps stay in the list, so the check below is on the growth by one and not
    // on the total.
    const size_t shown = sandbox.boxes.boxes.size();
    run(u"TagsBold");
    EXPECT_EQ(u8(text()), "x");
    ASSERT_EQ(sandbox.boxes.boxes.size(), shown + 1);
    EXPECT_EQ(u8(sandbox.boxes.boxes.back().text), "Document is read only. Cannot insert text.");
    EXPECT_NE(status().find("Can't insert text."), std::string::npos);
}

// The upper-case option is on for all cases, so lower case in a result shows that the document was
// taken for XHTML. An XML declaration followed by the XHTML doctype counts as such; the same
// doctype after blank lines or a single blank does not, and gives "<BR>".
TEST_F(Tags, XhtmlDocumentsGetSelfClosingTagsAndNoUpperCase)
{
    program->configRecord->flags40 |= prgconfigclass::Flags40UpperCaseTags;
    // The cases keep pointers into this string, so it has to outlive the table.
    const std::u16string xhtml =
        u"<?xml version=\"1.0\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\">\n";
    const struct {
        const char16_t* text;
        const char16_t* item;
        const char* inserted;
    } cases[] = {
        {xhtml.c_str(), u"TagsBreak", "<br />"},
        {xhtml.c_str(), u"TagsA", "<a href=\"\"></a>"},
        {u"<html>\n", u"TagsBreak", "<BR>"},
        {u"\n\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\">\n", u"TagsBreak", "<BR>"},
        {u" <!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\">\n", u"TagsBreak", "<BR>"},
    };
    for (const auto& c : cases) {
        KyEditView* view = open(c.text);
        ASSERT_NE(view, nullptr);
        // Insertion happens at the old end of the text, so whatever lies beyond this offset
        // afterwards is what the command inserted.
        const int64_t end = document->editDoc->length();
        view->setCursorOffsetRaw(end);
        run(c.item);
        EXPECT_EQ(u8(text().substr(static_cast<size_t>(end))), c.inserted) << u8(c.text);
    }
}

TEST_F(Tags, RepeatLastRunsTheLastCommandAgainAndOffersItsTipOnce)
{
    KyEditView* view = open(u"");
    ASSERT_NE(view, nullptr);
    // Marks the tip as still to be offered. Offering it clears the bit, which the last check of
    // this test confirms.
    program->interfaceRecord->tipFlags |= interfaceclass::TipFlagsRepeatLast;
    run(u"TagsRepeatLast");
    EXPECT_NE(status().find("The repeat last text insertion command is not currently available."), std::string::npos);
    EXPECT_EQ(u8(text()), "");
    // The caret stays between the tags, so every further insertion nests in the one before: three
    // list items and one repeat give the four levels expected below.
    run(u"TagsListsLI");
    run(u"TagsListsLI");
    EXPECT_EQ(probe->tips.size(), 1u) << "the same command chosen again offers the F4 tip";
    run(u"TagsListsLI");
    EXPECT_EQ(probe->tips.size(), 1u) << "once per run";
    run(u"TagsRepeatLast");
    EXPECT_EQ(u8(text()), "<li><li><li><li></li></li></li></li>");
    EXPECT_EQ(program->interfaceRecord->tipFlags & interfaceclass::TipFlagsRepeatLast, 0u);
}

// ---- inserters ----

TEST_F(Tags, TheHtmlInserterIsReadFromItsShippedFileOnFirstShow)
{
    // Follows one inserter from a list entry without a toolbar, through its first showing, an
    // item, a repeat and a reload, to being hidden and shown by the View commands. The steps build
    // on each other, so their order matters.
    auto* list = inserters();
    InserterClass* html = InserterClass::at(list, InserterClass::TypeHTML, 1);
    ASSERT_NE(html, nullptr);
    EXPECT_EQ(html->toolbar, nullptr);
    form->ApplicationEvents1Idle();
    // The toolbar appears during some idle pass, not necessarily the first. The limit of 100 turns
    // a toolbar that does not come into a failed check instead of an endless loop.
    for (int i = 0; i < 100 && !html->toolbar; ++i)
        form->ApplicationEvents1Idle();
    ASSERT_NE(html->toolbar, nullptr) << "the idle passes show the inserters by their bits";
    EXPECT_TRUE(std::filesystem::exists(u8(html->fileName.c_str()))) << "the shipped file was copied for the user";
    EXPECT_EQ(html->toolbar->objectName(), QStringLiteral("TagInserterMenuSPX"));
    EXPECT_EQ(InserterClass::at(list, InserterClass::TypeCSS, 1)->toolbar, nullptr);

    KyEditView* view = open(u"word");
    ASSERT_NE(view, nullptr);
    view->setSelectionOffsets(0, 4);
    QAction* h1 = itemOf(html->toolbar, {"Block", "Headings", "<h1>|</h1>"});
    ASSERT_NE(h1, nullptr);
    h1->trigger();
    EXPECT_EQ(u8(text()), "<h1>word</h1>");
    EXPECT_EQ(tags().repeatLast().kind, KyTagsFeature::RepeatLastClass::KindInserterItem);
    // Puts the caret behind "</h1>", so that the repeated item appears as a second, empty heading
    // instead of inside the first.
    view->setCursorOffsetRaw(document->editDoc->length());
    run(u"TagsRepeatLast");
    EXPECT_EQ(u8(text()), "<h1>word</h1><h1></h1>");

    // Reloading from the inserter's own item keeps its bit and forgets the item for F4.
    QAction* reload = itemOf(html->toolbar, {"HTML", "Reload This Inserter"});
    ASSERT_NE(reload, nullptr);
    const uint32_t bits = program->interfaceRecord->textInserterFlags;
    // Becomes null when Qt deletes the old toolbar, which is how the wait below knows that the
    // reload has run. A plain pointer would be left dangling.
    QPointer<QToolBar> before = html->toolbar;
    reload->trigger();
    // The reload runs once the item's click has returned.
    ASSERT_TRUE(mwtest::runUntil([&] { return before.isNull(); }, 20000));
    ASSERT_NE(html->toolbar, nullptr);
    EXPECT_EQ(program->interfaceRecord->textInserterFlags, bits);
    run(u"TagsRepeatLast");
    EXPECT_NE(status().find("not currently available"), std::string::npos);

    // Options > Inserters > HTML > Edit Configuration opens the file in the editor.
    run(u"OptionsTagInserterEdit");
    ASSERT_NE(form->getActiveFileInfoClassPtr(), nullptr);
    EXPECT_EQ(u8(form->getActiveFileInfoClassPtr()->getFullTarget().c_str()), u8(html->fileName.c_str()));

    // View > Inserters > None hides it; HTML shows it again.
    run(u"ViewInsertersNone");
    // Hiding keeps the toolbar object, so isHidden() can still be asked of it here and after it is
    // shown again.
    EXPECT_TRUE(html->toolbar->isHidden());
    run(u"ViewTagInserter");
    EXPECT_FALSE(html->toolbar->isHidden());
}

// The inserters' toolbars keep their places: each has a hidden place in a row of its own from the
// window's start, a place moved and saved comes back in the next window (also of an inserter not
// shown meanwhile), and a reloaded inserter's new toolbar takes the old one's place.
TEST_F(Tags, InserterToolbarsKeepTheirPlacesAcrossWindowsAndReloads)
{
    // Both point into the current program's list, so restart() fetches them anew; the values from
    // before it must not be used.
    InserterClass* html = nullptr;
    InserterClass* css = nullptr;
    auto findInserters = [&] {
        auto* list = inserters();
        html = InserterClass::at(list, InserterClass::TypeHTML, 1);
        css = InserterClass::at(list, InserterClass::TypeCSS, 1);
        ASSERT_TRUE(html && css);
    };
    findInserters();
    // Looks the toolbar up in the current window by object name. A pointer it returned dies with
    // that window, so the test asks again after every restart.
    auto place = [this](const char* name) { return form->findChild<QToolBar*>(QString::fromLatin1(name)); };
    auto showInserters = [&] {
        for (int i = 0; i < 100 && !html->toolbar; ++i) form->ApplicationEvents1Idle();
        ASSERT_NE(html->toolbar, nullptr);
    };
    // The next run: a new program object with the stored settings, a new window.
    auto restart = [&] {
        // The order matters: the settings are stored while the old program still exists, the
        // window goes before the program it works on, and the new program reads the settings
        // before its window is built from them.
        ASSERT_TRUE(program->writeToRegistry());
        form.reset();
        sandbox.program.reset();
        program = &sandbox.make();
        mwtest::useSpyEngine(*program);
        program->readRegistryInfo();
        probe = new mwtest::TipsForm();
        form.reset(probe);
        form->resize(1000, 800);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        program->runtime.startupComplete = 1;
        findInserters();
    };

    // Every inserter has its place before it is shown: hidden, in a row below the window's toolbars.
    for (const InserterClass::Row& row : InserterClass::Rows) {
        // This runs before the first idle pass, while no inserter has been read, so what is found
        // here is the empty place and not a filled toolbar.
        QToolBar* standIn = form->findChild<QToolBar*>(QString::fromUtf16(row.toolbarName));
        ASSERT_NE(standIn, nullptr) << u8(row.toolbarName);
        EXPECT_TRUE(standIn->isHidden()) << u8(row.toolbarName);
        EXPECT_EQ(form->toolBarArea(standIn), Qt::TopToolBarArea);
    }
    EXPECT_TRUE(form->toolBarBreak(place("TagInserterMenuSPX")));
    QToolBar* standIn = place("TagInserterMenuSPX");
    showInserters();
    // The same object is expected, not an equal one: filling the place that is already there is
    // what keeps its position.
    EXPECT_EQ(html->toolbar, standIn) << "the first showing fills the place";
    EXPECT_FALSE(html->toolbar->isHidden());
    EXPECT_TRUE(place("CSSInserterMenuSPX")->isHidden());

    // Moved (HTML to the left, the CSS inserter's place to the bottom) and saved: the next window
    // has them there.
    form->addToolBar(Qt::LeftToolBarArea, html->toolbar);
    // For a toolbar that already belongs to the window, addToolBar() moves it to the given area.
    // Here this is done to a place whose inserter has not been shown at all.
    form->addToolBar(Qt::BottomToolBarArea, place("CSSInserterMenuSPX"));
    form->saveToolbarPositions(0);
    // The HTML inserter switched off after the save: the saved state shows its toolbar, but its
    // place stays hidden until the inserter is on again.
    program->interfaceRecord->textInserterFlags &= ~static_cast<uint32_t>(InserterClass::TypeHTML);
    // The bit was cleared after the positions were saved, so the new window gets a saved state in
    // which the toolbar is visible and settings in which the inserter is off. The settings have to
    // win for visibility, the saved state for the area.
    restart();
    idle(2);
    EXPECT_EQ(html->toolbar, nullptr);
    EXPECT_TRUE(place("TagInserterMenuSPX")->isHidden());
    EXPECT_EQ(form->toolBarArea(place("TagInserterMenuSPX")), Qt::LeftToolBarArea);
    // Taken again from the new window, since the earlier pointer went with the old one.
    standIn = place("TagInserterMenuSPX");
    run(u"ViewTagInserter");
    ASSERT_NE(html->toolbar, nullptr);
    EXPECT_EQ(html->toolbar, standIn);
    EXPECT_EQ(form->toolBarArea(html->toolbar), Qt::LeftToolBarArea);
    EXPECT_FALSE(html->toolbar->isHidden());
    EXPECT_EQ(form->toolBarArea(place("CSSInserterMenuSPX")), Qt::BottomToolBarArea);
    // Saved again while the CSS inserter is not shown: its place is kept all the same.
    form->saveToolbarPositions(0);
    // The HTML inserter was switched on again just before, so its bit is stored now and the idle
    // passes of the new window show it; the CSS inserter still needs its command.
    restart();
    showInserters();
    run(u"ViewCSSInserter");
    ASSERT_NE(css->toolbar, nullptr);
    EXPECT_FALSE(css->toolbar->isHidden());
    EXPECT_EQ(form->toolBarArea(css->toolbar), Qt::BottomToolBarArea);

    // Reloading makes a new toolbar in the old one's place, also when the move was not saved yet.
    form->addToolBar(Qt::RightToolBarArea, html->toolbar);
    // The move to the right area has not been saved, so the new toolbar can know the area only
    // from the one it replaces.
    QPointer<QToolBar> old = html->toolbar;
    QAction* reload = itemOf(html->toolbar, {"HTML", "Reload This Inserter"});
    ASSERT_NE(reload, nullptr);
    reload->trigger();
    EXPECT_TRUE(mwtest::runUntil([&] { return old.isNull(); }, 20000)) << "the old toolbar went";
    ASSERT_NE(html->toolbar, nullptr);
    EXPECT_EQ(form->toolBarArea(html->toolbar), Qt::RightToolBarArea);
    EXPECT_FALSE(html->toolbar->isHidden());
    EXPECT_EQ(form->toolBarArea(css->toolbar), Qt::BottomToolBarArea) << "the other places stay";
}

// Uses the user inserter with a file written by the test, so that captions, line texts and program
// parameters are known exactly.
TEST_F(Tags, ItemsWrapLinesPlaceTheCaretAndRunProgramsWithOneArgumentPerWord)
{
    auto* list = inserters();
    InserterClass* user = InserterClass::at(list, InserterClass::TypeUser, 1);
    ASSERT_NE(user, nullptr);
    const std::string file = sandbox.sandbox.path("home") + "/user.txt";
    // In a raw string "\r", "\t" and "\b" reach the file as a backslash and a letter, for the
    // inserter to interpret. The entities are XML escapes: the first item's insert text reads as
    // "<ul>|</ul>", where the bar marks the place of the selection or caret.
    std::ofstream(file) << R"(<qxetaginserterconfiguration>
<tag menu="U" caption="li" prependeachline="&lt;li&gt;" appendeachline="&lt;/li&gt;" inserttext="&lt;ul&gt;|&lt;/ul&gt;"/>
<tag menu="U" caption="indent" inserttext="&lt;div&gt;\r\t|\r\b&lt;/div&gt;"/>
<tag menu="U" caption="br" inserttext="&lt;br&gt;" flags="64"/>
<tag menu="U" caption="run" shellexecute="/bin/true" shellparams="--file &quot;%1&quot; %4" command="3"/>
<tag menu="U" caption="bad" inserttext2="%1 %qmv_version"/>
<tag menu="U" caption="amp" inserttext="&amp;amp;"/>
<tag menu="U" caption="nb" inserttext="&amp;nbsp;" shiftprependtext="[s]"/>
</qxetaginserterconfiguration>
)";
    user->fileName = StrStore(KyWide::fromUtf8(file));
    // update2() with ShowByBit goes by this bit, so it has to be set before the call.
    program->interfaceRecord->textInserterFlags |= InserterClass::TypeUser;
    user->update2(InserterClass::ShowByBit);
    ASSERT_NE(user->toolbar, nullptr);

    // The blanks and quotes in the file name are there for the program item further down, where
    // the name must survive the splitting into arguments.
    KyEditView* view = open(u"one\r\n\r\n  two  \r\n", "my \"odd\" page.html");
    ASSERT_NE(view, nullptr);
    view->selectAll(true);
    itemOf(user->toolbar, {"U", "li"})->trigger();
    // Of the four selected pieces, "one" and "two" get the line texts, the empty line between them
    // stays bare, the blanks around "two" are dropped and the closing line break is gone.
    EXPECT_EQ(u8(text()), "<ul><li>one</li>\r\n\r\n<li>two</li></ul>");

    document->editDoc->setText(u"    ");
    view->setCursorOffsetRaw(4);
    itemOf(user->toolbar, {"U", "indent"})->trigger();
    EXPECT_EQ(u8(text().substr(0, 9)), "    <div>");
    // None of the inserted tags contains an "x", so one found here could only be the placeholder.
    EXPECT_EQ(text().find(u'x'), std::u16string::npos) << "the caret placeholder is gone again";

    // Takes the place of the real launcher while it is in scope and records the argument list of a
    // start, so the test can compare the arguments one by one.
    KyFakeLauncher launcher;
    itemOf(user->toolbar, {"U", "run"})->trigger();
    ASSERT_EQ(launcher.started.size(), 1u);
    // %1 gives the full path and %4 the file name. Each is one argument despite its blanks and
    // quotes, and %4 is so even though the parameters do not quote it: the values are put in after
    // the split into words.
    const std::vector<std::u16string> expected = {
        u"/bin/true", u"--file", KyWide::fromUtf8(sandbox.sandbox.path("home")) + u"/my \"odd\" page.html",
        u"my \"odd\" page.html"};
    EXPECT_EQ(launcher.started[0], expected);

    // In an XHTML document the item's last ">" closes the XHTML way.
    document->editDoc->setText(u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\">\n");
    view->setCursorOffsetRaw(document->editDoc->length());
    itemOf(user->toolbar, {"U", "br"})->trigger();
    EXPECT_EQ(u8(text().substr(text().size() - 6)), "<br />");

    // Shift: the reference as its character, or the shift text in front.
    document->editDoc->setText(u"");
    KyFakeKeyState keys;
    // Simulates a held Shift for the two items below. It has to be released again before the "bad"
    // item, since the fake stays in force until the test ends.
    keys.held = Qt::ShiftModifier;
    itemOf(user->toolbar, {"U", "amp"})->trigger();
    // An item with a shift text has a bullet in front of its caption, so it must be looked up with
    // it. Together the two items give "&" for the reference and "[s]" in front of "&nbsp;".
    itemOf(user->toolbar, {"U", QString::fromUtf8("\u2022 nb")})->trigger();
    EXPECT_EQ(u8(text()), "&[s]&nbsp;");
    keys.held = Qt::NoModifier;

    const std::u16string before = text();
    itemOf(user->toolbar, {"U", "bad"})->trigger();
    EXPECT_EQ(text(), before);
    EXPECT_NE(status().find("Failed (check inserttext2 syntax); more: missing end"), std::string::npos) << status();
}

// A program item whose program is missing says it was not found (2); one that exists but cannot
// be run says access was denied (5). Nothing is started either way (the real launcher).
TEST_F(Tags, AProgramItemTellsAMissingProgramFromOneThatCannotRun)
{
    auto* list = inserters();
    InserterClass* user = InserterClass::at(list, InserterClass::TypeUser, 1);
    ASSERT_NE(user, nullptr);
    const std::string home = sandbox.sandbox.path("home");
    // Exists but is written without permission to execute, which is what separates the "plain"
    // case (5) from the two missing programs (2).
    std::ofstream(home + "/plain.txt") << "not a program";
    const std::string file = home + "/user.txt";
    // The missing program is given once by full path and once by bare name, since a bare name is
    // searched for and a path is not; both have to end in the same code.
    std::ofstream(file)
        << "<qxetaginserterconfiguration>\n"
        << "<tag menu=\"U\" caption=\"path\" shellexecute=\"" << home << "/no-such-program\" command=\"3\"/>\n"
        << "<tag menu=\"U\" caption=\"name\" shellexecute=\"qm-no-such-program-anywhere\" command=\"3\"/>\n"
        << "<tag menu=\"U\" caption=\"plain\" shellexecute=\"" << home << "/plain.txt\" command=\"3\"/>\n"
        << "</qxetaginserterconfiguration>\n";
    user->fileName = StrStore(KyWide::fromUtf8(file));
    program->interfaceRecord->textInserterFlags |= InserterClass::TypeUser;
    user->update2(InserterClass::ShowByBit);
    ASSERT_NE(user->toolbar, nullptr);
    ASSERT_NE(open(u"<p>x</p>", "page.html"), nullptr);
    struct Case {
        const char* item;
        const char* code;
    };
    for (const Case& c : {Case{"path", "of 2."}, Case{"name", "of 2."}, Case{"plain", "of 5."}}) {
        itemOf(user->toolbar, {"U", c.item})->trigger();
        EXPECT_NE(status().find(std::string("ShellExecute() failed with return value ") + c.code), std::string::npos)
            << c.item << ": " << status();
    }
}

TEST_F(Tags, AFailedLoadIsSilentUntilTheEngineConfigurationIsLoaded)
{
    auto* list = inserters();
    InserterClass* css = InserterClass::at(list, InserterClass::TypeCSS, 1);
    css->fileName = StrStore(KyWide::fromUtf8(sandbox.sandbox.path("home") + "/missing.txt"));
    program->interfaceRecord->textInserterFlags |= InserterClass::TypeCSS;
    // Both halves of the test count from here: no new box while the engine configuration is not
    // loaded, exactly one afterwards.
    const size_t shown = sandbox.boxes.boxes.size();
    css->update2(InserterClass::ShowByBit);
    EXPECT_EQ(css->toolbar, nullptr);
    EXPECT_EQ(sandbox.boxes.boxes.size(), shown);
    // The bit survives the silent failure, so the inserter is still wanted when the next attempt
    // comes.
    EXPECT_NE(program->interfaceRecord->textInserterFlags & InserterClass::TypeCSS, 0u);

    // Zero stands for a loaded configuration. It is set for this one call and put back to -1 at
    // once, before any check can leave the test.
    program->runtime.configurationHandle = 0;
    css->update2(InserterClass::ShowByBit);
    program->runtime.configurationHandle = -1;
    EXPECT_EQ(css->toolbar, nullptr);
    ASSERT_EQ(sandbox.boxes.boxes.size(), shown + 1);
    const auto& box = sandbox.boxes.boxes.back();
    EXPECT_EQ(u8(box.caption), "Quillmark: Failed to Load Inserter Configuration");
    EXPECT_NE(u8(box.text).find("missing.txt\".\n\nMake sure that the file exists"), std::string::npos);
    EXPECT_NE(u8(box.text).find("\n\nError(s): "), std::string::npos);
    // After a failure that was reported, the bit is dropped, so showing by bit no longer picks
    // this inserter.
    EXPECT_EQ(program->interfaceRecord->textInserterFlags & InserterClass::TypeCSS, 0u);
}

// "Reload This Inserter" chosen from the toolbar's own menu on a file that no longer reads: the
// failure is said, the inserter goes with its toolbar and its bit, and the window works on.
TEST_F(Tags, AFailedReloadFromTheInsertersMenuSaysWhyAndTheWindowWorksOn)
{
    auto* list = inserters();
    InserterClass* html = InserterClass::at(list, InserterClass::TypeHTML, 1);
    ASSERT_NE(html, nullptr);
    // A copy of the name, since the test writes to and removes this file again after the inserter
    // has lost its toolbar.
    const std::string file = u8(html->fileName.c_str());
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"root in other letter case", "<QXETagInserterConfiguration><tag menu=\"HTML\" caption=\"x\"/>"
                                      "</QXETagInserterConfiguration>\n"},
        {"truncated", "<qxetaginserterconfiguration><tag menu=\"HTML\" caption=\"x\""},
        {"empty", ""},
    };
    program->runtime.configurationHandle = 0;   // loaded: a failure is said at once
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(file);   // the shipped file is copied again on the next showing
        // The failed reload of the case before cleared the bit, so it must be set again for the
        // toolbar to come back.
        program->interfaceRecord->textInserterFlags |= InserterClass::TypeHTML;
        html->update2(InserterClass::ShowByBit);
        ASSERT_NE(html->toolbar, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(html->toolbar));
        // The file is spoiled after the toolbar was built from a good copy, so the first to read
        // the bad text is the reload from the menu.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;

        QAction* menu = itemOf(html->toolbar, {"HTML"});
        ASSERT_TRUE(menu && menu->menu());
        auto* button = qobject_cast<QToolButton*>(html->toolbar->widgetForAction(menu));
        ASSERT_NE(button, nullptr);
        // The menu runs a loop of its own: the item is clicked from inside it, as a user clicks it.
        bool clicked = false;
        // The timer goes on ticking inside the menu's own event loop, where the test's code is
        // stuck until the menu closes. Ticks before the popup is up find nothing and return.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!popup || clicked) return;
            for (QAction* item : popup->actions()) {
                if (item->text() != QStringLiteral("Reload This Inserter")) continue;
                // Set before the click is sent, so that a tick arriving while the click is being
                // handled returns at once and does not click again.
                clicked = true;
                QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(item).center());
                return;
            }
        });
        poll.start(5);
        const size_t shown = sandbox.boxes.boxes.size();
        // The press opens the menu (its item takes the button away: no release follows).
        QTest::mousePress(button, Qt::LeftButton);
        // Waits for the message rather than for the toolbar to go, as the box is what tells that
        // the reload has run and failed.
        ASSERT_TRUE(mwtest::runUntil([&] { return sandbox.boxes.boxes.size() > shown; }, 20000));
        poll.stop();
        EXPECT_TRUE(clicked);
        EXPECT_EQ(u8(sandbox.boxes.boxes.back().caption), "Quillmark: Failed to Load Inserter Configuration");
        EXPECT_EQ(html->toolbar, nullptr);
        // Toolbar and bit go together; with the bit left set, the idle passes below would try to
        // show the inserter again.
        EXPECT_EQ(program->interfaceRecord->textInserterFlags & InserterClass::TypeHTML, 0u);
        EXPECT_EQ(tags().repeatLast().kind, KyTagsFeature::RepeatLastClass::KindNone);

        // The window works on: idle passes, typing, the inserter's own commands.
        idle(2);
        KyEditView* view = open(u"");
        ASSERT_NE(view, nullptr);
        QTest::keyClicks(view, QStringLiteral("still here"));
        EXPECT_EQ(u8(text()), "still here");
        run(u"TagsRepeatLast");
        EXPECT_NE(status().find("not currently available"), std::string::npos) << status();
    }
}

// ---- end tags ----

void typeText(KyEditView* view, const QString& text)
{
    // Sends a key click per character, since the end tags are completed in answer to typed keys
    // and not to inserted text. toLatin1() gives 0 for a character outside Latin-1, so the test
    // texts must stay within it.
    for (QChar c : text)
        QTest::keyClick(view, c.toLatin1());
}

// The end tag copies the letter case of the start tag, as "<P class>" shows. No end tag follows an
// element without content, a self-closed tag, a comment or a name that is not in the end-tag list,
// such as "my-el".
TEST_F(Tags, TypingAStartTagTypesItsEndTag)
{
    program->interfaceRecord->flags3 |= interfaceclass::Flags3AutoTypeEndTags;
    const struct {
        const char* typed;
        const char* result;
    } cases[] = {
        {"<p>", "<p></p>"},
        {"<P class=\"x\">", "<P class=\"x\"></P>"},
        {"<br>", "<br>"},
        {"<p/>", "<p/>"},
        {"<!-- x -->", "<!-- x -->"},
        {"<my-el>", "<my-el>"},
    };
    for (const auto& c : cases) {
        KyEditView* view = open(u"");
        ASSERT_NE(view, nullptr);
        typeText(view, QString::fromUtf8(c.typed));
        EXPECT_EQ(u8(text()), c.result) << c.typed;
    }
    KyEditView* view = open(u"");
    typeText(view, "<p>");
    EXPECT_EQ(view->cursorOffset(), 3) << "the caret stays between the tags";
}

// An element the engine calls void never gets an end tag, also when the end-tag list names it
// (embed is there by default); the others of the list still get theirs.
TEST_F(Tags, VoidElementsOfTheEngineNeverGetAnEndTag)
{
    program->runtime.engineFolder.setString(KyWide::fromUtf8(QXE_ENGINE_DIR).c_str());
    idle(1);
    // The engine is loaded by the idle pass above. Without it the embed cases would prove nothing,
    // because the list by itself names embed.
    ASSERT_TRUE(program->runtime.isEngineLoaded());
    ASSERT_NE(etcclass::isInArray(tags().endTagList(), u"embed", 5), nullptr) << "the list's defaults stay";
    program->interfaceRecord->flags3 |= interfaceclass::Flags3AutoTypeEndTags;
    const struct {
        const char* typed;
        const char* result;
    } cases[] = {
        {"<embed>", "<embed>"},
        {"<EMBED src=\"a.swf\">", "<EMBED src=\"a.swf\">"},
        {"<div>", "<div></div>"},
    };
    for (const auto& c : cases) {
        KyEditView* view = open(u"");
        ASSERT_NE(view, nullptr);
        typeText(view, QString::fromUtf8(c.typed));
        EXPECT_EQ(u8(text()), c.result) << c.typed;
    }
    // Completing the open element passes over a void one.
    KyEditView* view = open(u"<div><embed>");
    ASSERT_NE(view, nullptr);
    view->setCursorOffsetRaw(document->editDoc->length());
    run(u"TagsInsertAutoEndTag");
    EXPECT_EQ(u8(text()), "<div><embed></div>");
}

TEST_F(Tags, EndTagsCompleteTheOpenElement)
{
    // The paragraph is closed and the "<b" inside the script is program text, so the div is the
    // innermost element still open and "</" has to complete to "</div>".
    KyEditView* view = open(u"<div>\n<p>x</p>\n<script>if (a <b) {}</script>\n");
    ASSERT_NE(view, nullptr);
    view->setCursorOffsetRaw(document->editDoc->length());
    typeText(view, "</");
    EXPECT_EQ(u8(text().substr(text().size() - 6)), "</div>");

    document->editDoc->setText(u"<ul><li>a</li><li>b");
    // Two elements are open here. The first command closes the inner li and the second the ul; the
    // third finds nothing open and says so.
    view->setCursorOffsetRaw(document->editDoc->length());
    run(u"TagsInsertAutoEndTag");
    EXPECT_EQ(u8(text()), "<ul><li>a</li><li>b</li>");
    view->setCursorOffsetRaw(document->editDoc->length());
    run(u"TagsInsertAutoEndTag");
    EXPECT_EQ(u8(text()), "<ul><li>a</li><li>b</li></ul>");
    run(u"TagsInsertAutoEndTag");
    EXPECT_NE(status().find("Unable to auto-insert end tag. Can a valid end tag be here?"), std::string::npos);

    document->editDoc->setText(u"<div class=\"a\">");
    // Offset 6 is just before "class", inside the start tag.
    view->setCursorOffsetRaw(6);
    run(u"TagsInsertAutoEndTag");
    EXPECT_NE(status().find("The caret cannot be in a tag when auto-inserting end tags."), std::string::npos);

    // The whole end tag typed on after the completion types over it, as editors that close tags do;
    // typed elsewhere, or after another key, it is typed as ever.
    const struct {
        const char* name;
        const char* typed;
        const char* result;
    } overCases[] = {
        {"whole", "</div>", "<div>x</div>"},
        {"name only", "</div", "<div>x</div>"},
        {"then more", "</div> y", "<div>x</div> y"},
        {"another name", "</p>", "<div>x</div>p>"},
    };
    // After "</" the document already reads "<div>x</div>" with the caret at its end. The typed
    // "div>" then matches the completed letters and adds nothing, while the "p" of another name
    // does not match and is inserted together with what follows.
    for (const auto& c : overCases) {
        SCOPED_TRACE(c.name);
        document->editDoc->setText(u"<div>x");
        view->setCursorOffsetRaw(6);
        typeText(view, QString::fromUtf8(c.typed));
        EXPECT_EQ(u8(text()), c.result);
    }
    document->editDoc->setText(u"<div>x");
    view->setCursorOffsetRaw(6);
    typeText(view, "</");
    // Left and Right bring the caret back to the same offset, so the "d" below shows that the
    // movement itself ends the typing over, not a changed position.
    QTest::keyClick(view, Qt::Key_Left);
    QTest::keyClick(view, Qt::Key_Right);
    typeText(view, "d");
    EXPECT_EQ(u8(text()), "<div>x</div>d") << "a movement ends the typing over";

    // A movement between "<" and "/" forgets the "<".
    document->editDoc->setText(u"<div>");
    view->setCursorOffsetRaw(5);
    typeText(view, "<");
    QTest::keyClick(view, Qt::Key_Left);
    QTest::keyClick(view, Qt::Key_Right);
    typeText(view, "/");
    EXPECT_EQ(u8(text()), "<div></");
}

TEST_F(Tags, AutoEndTagAtALineStartClosesWhatTheLinesAboveOpened)
{
    KyEditView* view = open(u"");
    ASSERT_NE(view, nullptr);
    struct Case {
        const char16_t* text;
        int caret;
        // Null stands for a refusal: the status message is checked in place of the text.
        const char* expected;
    };
    // The carets are at the start of the last line: "<div>\n<span>\n" is 13 characters long,
    // "<p><b>x\n" 8 and "<br>\n" 5. The end tag is inserted there, in front of the one already
    // present, which is why the results show it twice.
    const Case cases[] = {
        // The end tag that starts at the caret is after it: the innermost open element is still open.
        {u"<div>\n<span>\n</span>", 13, "<div>\n<span>\n</span></span>"},
        {u"<p><b>x\n</b>", 8, "<p><b>x\n</b></b>"},
        // Nothing above is open.
        {u"<br>\n</b>", 5, nullptr},
    };
    for (const Case& c : cases) {
        document->editDoc->setText(c.text);
        view->setCursorOffsetRaw(c.caret);
        run(u"TagsInsertAutoEndTag");
        if (c.expected)
            EXPECT_EQ(u8(text()), c.expected) << u8(c.text);
        else
            EXPECT_NE(status().find("Unable to auto-insert end tag."), std::string::npos) << u8(c.text);
    }
}

TEST_F(Tags, TabOnASelectionIndentsAsTheOptionsSay)
{
    KyEditView* view = open(u"a\nb\nc\n");
    ASSERT_NE(view, nullptr);
    program->interfaceRecord->flags40 |= interfaceclass::Flags40UseTabCharacter;
    // Offsets 0 to 5 run from "a" to just behind "c", so three lines are touched but not the empty
    // one at the end. The selection must outlast the indenting, because Shift+Tab works on the
    // same lines.
    view->setSelectionOffsets(0, 5);
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(u8(text()), "\ta\n\tb\n\tc\n");
    QTest::keyClick(view, Qt::Key_Backtab);
    EXPECT_EQ(u8(text()), "a\nb\nc\n") << "Shift+Tab unindents the selection";
}

TEST_F(Tags, TheEndTagListHasItsNames)
{
    // The exact size is checked, so adding or removing a name in the list means changing this
    // number too.
    EXPECT_EQ(tags().endTagList().size(), 111u);
    // The last argument is the length of the name. The whole name has to match, so "divx" does not
    // pass for "div", whereas letter case makes no difference, as "DIV" shows.
    EXPECT_EQ(etcclass::isInArray(tags().endTagList(), u"divx", 4), nullptr);
    EXPECT_NE(etcclass::isInArray(tags().endTagList(), u"DIV", 3), nullptr);
}

}  // namespace

QM_GUI_TEST_MAIN()
