// The commands on the text under the caret, in a real window offscreen: Copy Link puts the address
// on the clipboard (references decoded in HTML, kept in CSS and in the generic popup's controls);
// Open Link hands web addresses to the desktop at once, asks before a local file, and never opens a
// program or another scheme; Open Color URL fills the colour page; Open File opens the selected
// name beside the document; the popups show and enable their items by the caret's text; Clear
// Highlights and the line-highlighting toggle; and the active pane follows the focus between the
// two panes. The clipboard, the launcher and the boxes are recording fakes.
#include "DocumentTabsTestSupport.h"

#include "KyFakeServices.h"
#include "KyResultsViews.h"
#include "prgconfigclass.h"

#include "KyCaretCommands.h"
#include "TResultsWindow.h"

#include <QMenu>
#include <QPlainTextEdit>

#include <filesystem>
#include <fstream>

using namespace coretest;

namespace {

// Converts to UTF-8 so that a failed comparison prints readable text and can be checked against
// plain string literals.
std::string s8(const std::u16string& text)
{
    return KyWide::toUtf8(text);
}

// A new fixture object is made for each test, so the fakes below start out empty and nothing
// recorded by one test reaches the next.
class CaretCommands : public mwtest::DocumentTabsTest {
protected:
    // The files and the list of last open files must exist before the form is made, since that
    // list is what gives the first pane its two tabs: a.html at index 0 and style.css at index 1.
    // b.html is written but not listed, so it starts without a tab.
    void SetUp() override
    {
        DocumentTabsTest::SetUp();
        pathA = writeDocument("a.html", "<p>a</p>\n");
        pathCss = writeDocument("style.css", "p { color: red }\n");
        pathB = writeDocument("b.html", "<p>b</p>\n");
        storeLastOpenFiles({{pathA, -1}, {pathCss, -1}});
        makeShownForm();
        bindSpy();
        idle(1);
        html = documentAt(1, 0);
        css = documentAt(1, 1);
        // A fatal failure here keeps the test body from running, so the tests can use html and css
        // without checking them for null.
        ASSERT_TRUE(html && css);
        ASSERT_EQ(form->getActiveFileInfoClassPtr(), html);
    }
    KyEditView* view() const { return form->LMDEdit1; }
    // The active pane's document holds the text, the caret at the first "|" (taken out).
    void put(std::u16string text)
    {
        // The marker's index becomes the caret offset: "p { color: #a|bc }" gives 13, between "a"
        // and "b". Text without a marker puts the caret at 0. Only the first "|" is taken out, so
        // a second one would stay in the text.
        const size_t caret = text.find(u'|');
        if (caret != std::u16string::npos) text.erase(caret, 1);
        view()->editDocument()->setText(text);
        view()->setCursorOffsetRaw(caret == std::u16string::npos ? 0 : static_cast<int64_t>(caret));
    }
    QAction* action(const char16_t* name) const { return form->actions.find(name); }
    // Qt ignores a trigger on a disabled action, so the state is asserted first; otherwise a test
    // expecting that nothing happens could pass without the command having run. A failed assertion
    // leaves only this helper, and the calling test goes on.
    void click(const char16_t* name)
    {
        QAction* item = action(name);
        ASSERT_TRUE(item) << s8(name);
        ASSERT_TRUE(item->isEnabled()) << s8(name);
        item->trigger();
    }
    // Finds the menu by its object name among the form's children; the result is null if no menu
    // has that name, and the callers don't check it.
    QMenu* menu(const char* name) const { return form->findChild<QMenu*>(QString::fromLatin1(name)); }
    // What the popup's opening makes of its items.
    void openEditorPopup() { menu("EditorPopupMenu")->aboutToShow(); }
    // Visibility and enabling are worked out when a popup opens, so call openEditorPopup after
    // changing the text, the selection or the clipboard and before reading these.
    bool shown(const char16_t* name) const { return action(name)->isVisible(); }
    bool enabled(const char16_t* name) const { return action(name)->isEnabled(); }
    // Cuts the six characters of "a.html" from the path, which leaves the folder with its trailing
    // separator. Renaming the first document to a name of another length needs a change here too.
    std::string docs() const { return KyWide::toUtf8(std::u16string(pathA.begin(), pathA.end() - 6)); }

    KyFakeClipboard clipboard;
    KyFakeLauncher launcher;
    KyFakeClock clock;
    std::u16string pathA, pathB, pathCss;
    // Set from the tabs in SetUp and not owned by the fixture.
    fileinfoclass* html = nullptr;
    fileinfoclass* css = nullptr;
};

std::vector<std::string> opened(const KyFakeLauncher& launcher)
{
    std::vector<std::string> out;
    for (const std::u16string& target : launcher.opened) out.push_back(s8(target));
    return out;
}

// ---- copy and open ----

TEST_F(CaretCommands, CopyLinkDecodesReferencesInHtmlAndKeepsThemInCss)
{
    put(u"<a href=\"https://example.org/?a=1&amp;b=2\">x</a>.");
    // The text has no marker because the caret is set here: nine characters come before the
    // address, so 15 falls just after "https:".
    view()->setCursorOffsetRaw(15);
    click(u"EditorPopupCopyLink");
    EXPECT_EQ(s8(clipboard.content), "https://example.org/?a=1&b=2");
    EXPECT_NE(messagePanel().find("Copied: https://example.org/?a=1"), std::string::npos) << messagePanel();

    // Makes the style sheet the active document, since the kind of document decides whether
    // "&amp;" is decoded.
    form->selectTabWithIndex(tabs(1), 1, 0, nullptr);
    ASSERT_EQ(form->getActiveFileInfoClassPtr(), css);
    put(u"p { background: url(https://exa|mple.org/?a=1&amp;b=2) }");
    click(u"EditorPopupCopyLink");
    EXPECT_EQ(s8(clipboard.content), "https://example.org/?a=1&amp;b=2") << "a style sheet keeps references, and the ')'";
    EXPECT_TRUE(launcher.opened.empty());
}

TEST_F(CaretCommands, OpenLinkHandsWebAddressesToTheDesktopAtOnce)
{
    struct Case {
        const char16_t* text;
        const char* target;
    };
    // The cases cover a sentence end, where "." and then ")" are dropped, an address without a
    // scheme that gains "https:", an unquoted attribute value that ends at ">", and a mail
    // address. The target is the exact text the launcher must receive.
    const Case cases[] = {
        {u"See (https://exa|mple.org/a).", "https://example.org/a"},
        {u"<script src=\"//cdn.exa|mple.org/x.js\">", "https://cdn.example.org/x.js"},
        {u"<a href=http://exa|mple.org/p>x</a>", "http://example.org/p"},
        {u"write to mailto:some|one@example.org", "mailto:someone@example.org"},
    };
    for (const Case& c : cases) {
        // The launcher's record grows with each click, so it is emptied to let the check below
        // demand exactly one entry per case.
        launcher.opened.clear();
        put(c.text);
        click(u"EditorPopupOpenLink");
        EXPECT_EQ(opened(launcher), std::vector<std::string>{c.target}) << s8(c.text);
    }
    EXPECT_EQ(boxes(), std::vector<std::string>{}) << "web addresses open without a question";
    // The launcher keeps opened targets and started programs in separate lists; an address must
    // appear only in the first.
    EXPECT_TRUE(launcher.started.empty());
}

TEST_F(CaretCommands, ALocalFileOpensOnlyAfterAQuestionNamingIt)
{
    const std::string b = KyWide::toUtf8(pathB);
    put(u"<a href=\"b.h|tml\">b</a>");
    // The answer has to be set before the click, because the question is asked and answered while
    // the action is being triggered.
    sandbox.boxes.answer(IDNO);
    click(u"EditorPopupOpenLink");
    ASSERT_EQ(boxes().size(), 1u);
    // The link says only "b.html" but the question shows the full path, so the name has been
    // resolved against the folder of a.html before the user decides.
    EXPECT_NE(boxes()[0].find("Quillmark: Open Link: \"" + b + "\""), std::string::npos) << boxes()[0];
    EXPECT_TRUE(launcher.opened.empty()) << "declined";

    sandbox.boxes.answer(IDYES);
    put(u"file://" + pathB.substr(0, 1) + u"|" + pathB.substr(1));
    click(u"EditorPopupOpenLink");
    // The recorded boxes add up over the test, so the second question is at index 1.
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_NE(boxes()[1].find("\"" + b + "\""), std::string::npos) << boxes()[1];
    EXPECT_EQ(opened(launcher), std::vector<std::string>{b});
}

TEST_F(CaretCommands, ProgramsAndOtherSchemesAreNeverOpened)
{
    namespace fs = std::filesystem;
    const fs::path script = fs::path(docs()) / "run.sh";
    // The temporary stream is closed at the end of the statement, so the script is complete before
    // its permissions change.
    std::ofstream(script) << "#!/bin/sh\ntouch ran\n";
    fs::permissions(script, fs::perms::owner_all);
    const fs::path launcherEntry = fs::path(docs()) / "x.desktop";
    // The entry isn't given execute permission, so that permission alone can't be what gets it
    // refused.
    std::ofstream(launcherEntry) << "[Desktop Entry]\nExec=sh\n";

    // Four ways to reach something that must not open: a relative path in plain text, a file
    // address with the caret at its very end, a desktop entry in an attribute, and a script
    // scheme.
    for (const std::u16string& text : {std::u16string(u"run ./ru|n.sh now"), u"file://" + KyWide::fromUtf8(script.string()) + u"|",
                                       std::u16string(u"<a href=\"x.desk|top\">"),
                                       std::u16string(u"<a href=\"javascript:al|ert(1)\">")}) {
        // Yes is set in advance so that a question, if one were wrongly asked, would be accepted
        // and the launch would show up in the fake's lists.
        sandbox.boxes.answer(IDYES);
        put(text);
        click(u"EditorPopupOpenLink");
        EXPECT_TRUE(launcher.opened.empty()) << s8(text);
        EXPECT_TRUE(launcher.started.empty()) << s8(text);
        EXPECT_NE(messagePanel().find("Not opened"), std::string::npos) << messagePanel();
        // Moves the fake clock just past the status bar's hold time, so the next round doesn't
        // begin while this round's message is still held.
        clock.advance(KyStatusBar::HoldMs + 1);
    }
    EXPECT_EQ(boxes(), std::vector<std::string>{}) << "nothing to ask: they never open";
    EXPECT_FALSE(fs::exists(fs::path(docs()) / "ran"));
}

TEST_F(CaretCommands, OpenColorUrlFillsTheColourPage)
{
    // "#abc" has each digit doubled and comes out in capitals, "#12345678" loses its last two
    // digits, which hold the alpha value in CSS, and the name "red" becomes its hex value in small
    // letters. The comparison is exact, so the letter case matters.
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"p { color: #a|bc }", "https://www.brightfold.example/color.php?c=AABBCC"},
        {u"p { color: #1|2345678 }", "https://www.brightfold.example/color.php?c=123456"},
        {u"p { color: r|ed }", "https://www.brightfold.example/color.php?c=ff0000"},
    };
    for (const auto& [text, target] : cases) {
        launcher.opened.clear();
        put(text);
        click(u"EditorPopupOpenColorLink");
        EXPECT_EQ(opened(launcher), std::vector<std::string>{target}) << s8(text);
    }
    launcher.opened.clear();
    put(u"p { color: redd|ish }");
    click(u"EditorPopupOpenColorLink");
    EXPECT_TRUE(launcher.opened.empty()) << "no colour the engine knows";

    // The cases above used the built-in address; a configured template takes its place, with the
    // colour put where %color_hex% stands.
    program->configRecord->openColorURL.setString(u"https://colors.example/%color_hex%.html");
    put(u"#|ABCDEF");
    click(u"EditorPopupOpenColorLink");
    EXPECT_EQ(opened(launcher), std::vector<std::string>{"https://colors.example/ABCDEF.html"});
}

TEST_F(CaretCommands, OpenFileOpensTheSelectedNameBesideTheDocument)
{
    put(u"see b.html\r\nnext line");
    // Offsets 4 to 16 select "b.html", the line break and "next", so the command must take just
    // the first line of the selection as the file name.
    view()->setSelectionOffsets(4, 16);
    click(u"EditorPopupOpenFile");
    // Two tabs were open from the start; the new one goes to the end and becomes the active
    // document.
    ASSERT_EQ(tabTexts(tabs(1)).size(), 3u);
    EXPECT_EQ(tabTexts(tabs(1))[2], "b.html");
    EXPECT_EQ(s8(form->getActiveFileInfoClassPtr()->path.c_str()), KyWide::toUtf8(pathB));
}

// ---- popups ----

TEST_F(CaretCommands, TheEditorPopupOffersTheLinkOrTheColourAtTheCaret)
{
    // The address ends in "#fff", which could also be read as a colour, yet only the link items
    // may show.
    put(u"<a href=\"https://exa|mple.org/#fff\">");
    openEditorPopup();
    EXPECT_TRUE(shown(u"EditorPopupCopyLink") && shown(u"EditorPopupOpenLink"));
    EXPECT_FALSE(shown(u"EditorPopupOpenColorLink"));

    put(u"p { color: #f|ff }");
    openEditorPopup();
    EXPECT_FALSE(shown(u"EditorPopupCopyLink") || shown(u"EditorPopupOpenLink"));
    EXPECT_TRUE(shown(u"EditorPopupOpenColorLink"));

    put(u"plain |text");
    openEditorPopup();
    EXPECT_FALSE(shown(u"EditorPopupCopyLink") || shown(u"EditorPopupOpenColorLink"));
}

// The popup as shown: a separator parts Copy Link / Open Link (or Open Color URL) from Validate,
// and none is left at the top when neither shows.
TEST_F(CaretCommands, TheShownEditorPopupSeparatesTheLinkItemsFromTheRest)
{
    QMenu* popup = menu("EditorPopupMenu");
    // Reads the rows from the menu's layout instead of from isVisible: a QMenu collapses a
    // separator with nothing to part, though the separator action itself still counts as visible.
    auto separatorRows = [&] {
        // The rows from the top down to Validate: "-" for a separator that takes room.
        std::vector<std::string> rows;
        for (QAction* item : popup->actions()) {
            if (popup->actionGeometry(item).height() <= 0) continue;
            rows.push_back(item->isSeparator() ? "-" : item->objectName().toStdString());
            if (item == action(u"EditorPopupValidate")) break;
        }
        return rows;
    };
    struct Case {
        const char16_t* text;
        std::vector<std::string> rows;
    };
    // The first case comes again at the end to prove that the link and colour rounds leave no item
    // or separator behind.
    const Case cases[] = {
        {u"plain |text", {"EditorPopupValidate"}},
        {u"<a href=\"https://exa|mple.org/\">",
         {"EditorPopupCopyLink", "EditorPopupOpenLink", "-", "EditorPopupValidate"}},
        {u"p { color: #f|ff }", {"EditorPopupOpenColorLink", "-", "EditorPopupValidate"}},
        {u"plain |text", {"EditorPopupValidate"}},
    };
    for (const Case& c : cases) {
        put(c.text);
        // popup() returns at once, where exec() would block the test. The menu has to be really on
        // screen before its row geometry can be trusted, hence the wait.
        popup->popup(view()->mapToGlobal(QPoint(10, 10)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
        EXPECT_EQ(separatorRows(), c.rows) << s8(c.text);
        // Closing lets the next round open the menu afresh and work out its items for the new
        // text.
        popup->close();
    }
}

TEST_F(CaretCommands, TheEditorPopupEnablesItsItemsByTheTextAndTheClipboard)
{
    clipboard.content = u"pasted";
    clipboard.hasText = true;
    put(u"some |text");
    // The selection covers "some", which the Selection submenu needs; the remaining items depend
    // on writable text, non-blank text or the clipboard.
    view()->setSelectionOffsets(0, 4);
    openEditorPopup();
    for (const char16_t* name : {u"EditorPopupPaste", u"EditorPopupInsert", u"EditorPopupSelection",
                                 u"EditorPopupSelectAll", u"EditorPopupFoldSubmenu", u"EditorPopupGotoBookmarkLink"})
        EXPECT_TRUE(enabled(name)) << s8(name);
    EXPECT_TRUE(enabled(u"EditorPopupSave")) << "changed";

    // The clipboard still holds text here, so Paste is off because the document is read only,
    // while Select All and the folding items are off because the text is only white space.
    put(u" \n\t|");
    view()->editDocument()->setReadOnly(true);
    openEditorPopup();
    for (const char16_t* name : {u"EditorPopupPaste", u"EditorPopupInsert", u"EditorPopupSelection",
                                 u"EditorPopupSelectAll", u"EditorPopupFoldSubmenu", u"EditorPopupGotoBookmarkLink"})
        EXPECT_FALSE(enabled(name)) << s8(name);
    view()->editDocument()->setReadOnly(false);
    // Only the flag changes and the content stays "pasted". With the document writable again,
    // Insert comes back even though the text is blank, and Paste alone stays off.
    clipboard.hasText = false;
    openEditorPopup();
    EXPECT_FALSE(enabled(u"EditorPopupPaste")) << "nothing to paste";
    EXPECT_TRUE(enabled(u"EditorPopupInsert"));
}

TEST_F(CaretCommands, TheGenericPopupServesTheControlItWasOpenedOn)
{
    // The form is the parent and so deletes the memo.
    auto* memo = new QPlainTextEdit(form.get());
    memo->setPlainText(QStringLiteral("see https://example.org/?a=1&amp;b=2 there"));
    memo->show();
    QMenu* popup = menu("GenericEditPopup");
    KyCaretCommands::attachGenericEditPopup(memo, popup);
    QTextCursor cursor = memo->textCursor();
    // Position 10 is just after "https:", as the address starts at 4.
    cursor.setPosition(10);
    memo->setTextCursor(cursor);
    // Emits the signal Qt sends for a right click under the custom context menu policy, so no
    // mouse event is needed.
    memo->customContextMenuRequested(QPoint(2, 2));
    EXPECT_EQ(KyCaretCommands::popupControl(popup), memo);
    EXPECT_TRUE(memo->hasFocus()) << "the control is the window's active one";
    EXPECT_TRUE(shown(u"GenericEditPopupCopyLink") && shown(u"GenericEditPopupOpenLink"));
    EXPECT_FALSE(shown(u"GenericMemoPopupPrint")) << "memos do not print";
    EXPECT_FALSE(enabled(u"GenericMemoPopupCut")) << "no selection";
    EXPECT_TRUE(enabled(u"GenericMemoPopupSelectAll"));
    popup->hide();
    // The popup is already hidden, so the command depends on the control remembered from its
    // opening. The active document is HTML, where the editor's own Copy Link would decode "&amp;".
    click(u"GenericEditPopupCopyLink");
    EXPECT_EQ(s8(clipboard.content), "https://example.org/?a=1&amp;b=2") << "the generic popup keeps references";
    click(u"GenericEditPopupOpenLink");
    EXPECT_EQ(opened(launcher), std::vector<std::string>{"https://example.org/?a=1&amp;b=2"});

    // The document-structure views have it too, and may print.
    form->resultsWindow->completeViews();
    KyEditView* structure = form->resultsWindow->views.structureEdit2;
    ASSERT_TRUE(structure);
    EXPECT_EQ(structure->contextMenuPolicy(), Qt::CustomContextMenu);
    KyEditDocument text;
    text.setText(u"<html>");
    text.setReadOnly(true);
    // The view shows a document that lives on this function's stack, so it must be detached by the
    // showDocument(nullptr) at the end before that document is destroyed.
    structure->showDocument(&text);
    structure->customContextMenuRequested(QPoint(2, 2));
    EXPECT_EQ(KyCaretCommands::popupControl(popup), structure);
    EXPECT_TRUE(shown(u"GenericMemoPopupPrint"));
    EXPECT_FALSE(shown(u"GenericEditPopupCopyLink"));
    EXPECT_FALSE(enabled(u"GenericMemoPopupPaste")) << "read only";
    popup->hide();
    structure->showDocument(nullptr);
}

// ---- highlights ----

TEST_F(CaretCommands, ClearHighlightsRemovesTheActivePanesHighlights)
{
    put(u"<p>|a</p>");
    view()->addHighlightOffsets(0, 3);
    // Asks Scintilla for the bit mask of indicators at position 1, inside the highlighted range 0
    // to 3, and picks out the highlight's bit.
    auto highlighted = [this] {
        return (view()->SendScintilla(QsciScintillaBase::SCI_INDICATORALLONFOR, static_cast<unsigned long>(1)) >> KyEditView::HighlightIndicator) & 1;
    };
    // Proves the highlight was there, so the check after the command can't pass for lack of one.
    ASSERT_TRUE(highlighted());
    click(u"EditClearHighlights");
    EXPECT_FALSE(highlighted());
}

TEST_F(CaretCommands, TheLineHighlightingToggleFlipsTheOptionAndItsCheckMarks)
{
    const bool before = program->configRecord->flags40 & prgconfigclass::Flags40LineHighlighting;
    // Two clicks, away from the starting value and back to it, so the test holds for either
    // default and leaves the option as it was. Each click must move the option, both check marks
    // and the results state together.
    for (bool expected : {!before, before}) {
        click(u"LineHighlightButton");
        EXPECT_EQ((program->configRecord->flags40 & prgconfigclass::Flags40LineHighlighting) != 0, expected);
        EXPECT_EQ(action(u"LineHighlightButton")->isChecked(), expected);
        EXPECT_EQ(action(u"ViewLineHighlighting")->isChecked(), expected);
        EXPECT_EQ(form->results().lineHighlightActive, expected);
    }
}

// ---- pane focus ----

TEST_F(CaretCommands, TheFocusedPaneBecomesTheActiveOneAndOtherControlsLeaveIt)
{
    // Selecting a tab of the second group shows the style sheet there; it is the mouse click that
    // follows which gives that pane the focus.
    form->selectTabWithIndex(tabs(2), 1, 0, nullptr);
    ASSERT_EQ(form->LMDEdit2->editDocument(), css->editDoc);
    QTest::mouseClick(form->LMDEdit2->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(form->activeEdit, form->LMDEdit2);
    EXPECT_EQ(form->getActiveFileInfoClassPtr(), css);
    EXPECT_EQ(caption(), KyWide::toUtf8(pathCss) + " - Quillmark Orvane 2022");

    // A control outside the panes takes the focus: the second pane stays the active one.
    auto* memo = new QPlainTextEdit(form.get());
    memo->show();
    memo->setFocus();
    // Lets pending focus events be handled before the active pane is read.
    QApplication::processEvents();
    EXPECT_EQ(form->activeEdit, form->LMDEdit2);
    // Calls the focus handler directly without a sender, which must also leave the active pane
    // alone.
    form->EditEnter(nullptr);
    EXPECT_EQ(form->activeEdit, form->LMDEdit2);

    QTest::mouseClick(form->LMDEdit1->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(form->activeEdit, form->LMDEdit1);
    EXPECT_EQ(form->getActiveFileInfoClassPtr(), html);
    EXPECT_EQ(caption(), KyWide::toUtf8(pathA) + " - Quillmark Orvane 2022");
    // The commands on the caret follow it.
    put(u"https://exa|mple.org/one");
    click(u"EditorPopupCopyLink");
    EXPECT_EQ(s8(clipboard.content), "https://example.org/one");
}

}  // namespace

QM_GUI_TEST_MAIN()
