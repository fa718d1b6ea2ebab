// The navigation commands on the real window offscreen: Go to Line/Char through its dialog (lines,
// character positions and what is refused), the numbered bookmarks with their menus, the fold
// commands, and Find Matching Tag in either pane (nesting, comments, scripts, brackets, quotes).
#include "MainWindowTestSupport.h"

#include "../documents/KyFakeServices.h"
#include "KyBookmarks.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyEditorPane.h"
#include "KyQsci.h"
#include "KyStatusBar.h"
#include "TGoToLineForm.h"
#include "fileinfoclass.h"
#include "tabinfoclass.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

#include <fstream>
#include <optional>

using namespace coretest;
using Sci = QsciScintillaBase;

namespace {

// Twenty lines: line n (from 1) is "line n " and n times "x".
std::string twentyLines()
{
    std::string text;
    for (int n = 1; n <= 20; ++n)
        text += "line " + std::to_string(n) + " " + std::string(static_cast<size_t>(n), 'x') + "\n";
    return text;
}

// Fixture with a different document in each pane: a in pane 1, b in pane 2, and pane 1 focused
// when a test starts. Tests place the caret with putCaret, trigger a command with run, then read
// the result back through caretOf, status and the recorded message boxes.
class EditNavigation : public mwtest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        showForm();
        // A fatal assertion in a called function leaves just that function, so the failure is
        // checked here before the form is used.
        if (HasFatalFailure()) return;
        bindSpy();
        program->runtime.startupComplete = 1;
        form->commands().addStartupItems(false);
        a = open("a.html", twentyLines());
        b = open("b.html", "<p>b</p>\n");
        // Both files were opened as tabs before this; selecting one per pane gives the panes
        // separate documents, which the per-document bookmark checks depend on.
        ASSERT_EQ(form->selectTab(form->pane1->tabs, a, 0), 0);
        ASSERT_EQ(form->selectTab(form->pane2->tabs, b, 0), 0);
        form->activateWindow();
        // Keyboard focus takes effect in an active window, so this wait comes before focus().
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        focus(form->LMDEdit1);
    }
    void TearDown() override
    {
        // The runner is static and the tests' lambdas capture their locals by reference; left in
        // place, it would carry dangling references into the next test.
        TGoToLineForm::modalRunner = nullptr;
        MainWindowTest::TearDown();
    }
    // Writes the text to a file in the sandbox's home directory, opens it as a tab and returns the
    // record that is active afterwards. The record is not the caller's to delete.
    fileinfoclass* open(const std::string& name, const std::string& text)
    {
        const std::string path = sandbox.sandbox.path("home") + "/" + name;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is opened below. Binary mode keeps the line ends as written.
        std::ofstream(path, std::ios::binary) << text;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(form->file().addNewFileTab(KyWide::fromUtf8(path).c_str(), 0), 0) << name;
        return form->getActiveFileInfoClassPtr();
    }
    void focus(KyEditView* view)
    {
        view->setFocus(Qt::OtherFocusReason);
        // Pending events are handled first, so that activeEdit has followed the focus by the time
        // it is checked.
        QApplication::processEvents();
        ASSERT_EQ(form->activeEdit, view);
    }
    // Runs a command's item as a click would; a coloured status text before it no longer holds.
    void run(const char16_t* item)
    {
        clock.advance(KyStatusBar::HoldMs + 1000);
        QAction* action = form->actions.find(item);
        ASSERT_NE(action, nullptr);
        // An item may still be disabled from an earlier state; an idle pass gives the window the
        // chance to bring it up to date.
        if (!action->isEnabled()) idle(1);
        // Triggering a disabled action does nothing, so without this check a test would fail later
        // on an unmoved caret with no hint of the cause.
        ASSERT_TRUE(action->isEnabled()) << KyWide::toUtf8(item);
        action->trigger();
    }
    std::string status() const
    {
        // The panel holds rich text. Passing it through a text document drops the markup and
        // decodes entities, so the expected messages can contain tags such as </div> in plain
        // form.
        QTextDocument text;
        text.setHtml(form->HTMLStatusBar->panel(3)->text());
        return text.toPlainText().toStdString();
    }
    struct Caret {
        int64_t line, column;
        bool operator==(const Caret&) const = default;
    };
    // Turns the cursor's document offset into a zero-based line and column. In the twenty-line
    // text line index 2 starts at 9 + 10 = 19, so offset 21 gives {2, 2}.
    static Caret caretOf(KyEditView* view)
    {
        KyEditDocument* doc = view->editDocument();
        const int64_t at = view->cursorOffset();
        const int64_t line = doc->lineFromOffset(at);
        return {line, at - doc->lineStart(line)};
    }
    // The inverse of caretOf. The column is not checked against the line's length here, so callers
    // must pass one that fits.
    static void putCaret(KyEditView* view, int64_t line, int64_t column)
    {
        view->setCursorOffsetRaw(view->editDocument()->lineStart(line) + column);
    }
    static bool highlighted(KyEditView* view, int64_t offset)
    {
        // Scintilla addresses text by byte position, not by character offset, so the offset is
        // converted before the indicator is queried.
        const long position = static_cast<long>(view->editDocument()->positionFromOffset(offset));
        return view->SendScintilla(Sci::SCI_INDICATORVALUEAT, KyEditView::HighlightIndicator, position) != 0;
    }

    KyFakeClock clock;
    fileinfoclass* a = nullptr;
    fileinfoclass* b = nullptr;
};

// ---- go to line ----

struct GoToCase {
    // Both entries are one-based, as the user sees them, while the expected caret is zero-based.
    // An empty string leaves that box blank.
    const char* line;
    const char* character;
    bool typed;                        // typed as keys (digits only) rather than pasted
    std::optional<std::pair<int, int>> caret;   // 0-based line and column after; none: unchanged
    const char* caption;               // the message box's caption; null: none
};

TEST_F(EditNavigation, GoToLineMovesToTheLineAndCharacterAndRefusesWhatIsOutOfRange)
{
    // The caret starts on line 3 (index 2), column 2; line 3 is "line 3 xxx" (10 characters).
    const GoToCase cases[] = {
        {"12", "", true, std::pair{11, 0}, nullptr},
        {"12", "5", true, std::pair{11, 4}, nullptr},
        {"", "3", true, std::pair{2, 2}, nullptr},
        {"", "999", true, std::pair{2, 10}, nullptr},
        {"20", "11", true, std::pair{19, 10}, nullptr},
        {"1", "", true, std::pair{0, 0}, nullptr},
        {"99999", "", true, std::nullopt, "Quillmark: Invalid Line Number"},
        {"0", "", true, std::nullopt, "Quillmark: Invalid Line Number"},
        {"21", "", true, std::nullopt, "Quillmark: Invalid Line Number"},
        {"abc", "", false, std::nullopt, "Quillmark: Invalid Line Number"},
        {"99999999999999999999999", "", false, std::nullopt, "Quillmark: Invalid Line Number"},
        {"99999", "4", true, std::pair{2, 3}, "Quillmark: Invalid Line Number"},
        {"12", "0", true, std::pair{11, 0}, "Quillmark: Invalid Character Position"},
        {"", "x", false, std::nullopt, "Quillmark: Invalid Character Position"},
        {"abc", "", true, std::nullopt, nullptr},   // the keys type nothing: no line given
        {"", "", true, std::nullopt, nullptr},
    };
    KyEditView* view = form->LMDEdit1;
    QString label;
    for (const GoToCase& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " : " + c.character);
        // Each case starts from the same caret and an empty box list, so "unchanged" means {2, 2}
        // and any box found belongs to this case.
        putCaret(view, 2, 2);
        sandbox.boxes.boxes.clear();
        // Stands in for the dialog's modal loop: it fills in the boxes, clicks OK and hands back
        // the dialog's result. The captured case is still alive, since the dialog runs inside
        // run() below.
        TGoToLineForm::modalRunner = [&](TGoToLineForm& dialog) {
            label = dialog.GoToLineLabel->text();
            dialog.show();
            for (auto [edit, text] :
                 {std::pair{dialog.GoToLineEdit, c.line}, std::pair{dialog.GoToCharEdit, c.character}}) {
                // Keys pass the edit's input filter, while setText bypasses it. That is why "abc"
                // appears twice in the table: typed it leaves the box empty and nothing happens,
                // set directly it reaches the dialog's own check and is refused.
                if (c.typed)
                    QTest::keyClicks(edit, QString::fromLatin1(text));
                else
                    edit->setText(QString::fromLatin1(text));
            }
            QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
            return dialog.result();
        };
        run(u"EditGoToLine");
        EXPECT_EQ(label.toStdString(), "Go to &line (1-20):");
        const Caret expected = c.caret ? Caret{c.caret->first, c.caret->second} : Caret{2, 2};
        EXPECT_EQ(caretOf(view), expected);
        if (!c.caption) {
            EXPECT_TRUE(sandbox.boxes.boxes.empty());
            continue;
        }
        // Fatal, because the next line indexes the first box.
        ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
        const KyMessageBoxContent& box = sandbox.boxes.boxes[0];
        EXPECT_EQ(KyWide::toUtf8(box.caption), c.caption);
        if (std::string(c.caption) == "Quillmark: Invalid Line Number") {
            EXPECT_EQ(KyWide::toUtf8(box.text), "Valid line numbers are 1 to 20.");
            EXPECT_EQ(KyWide::toUtf8(box.mainInstruction), "The line number entered is invalid.");
        } else {
            EXPECT_EQ(KyWide::toUtf8(box.text), "You've entered an invalid character position.");
        }
    }
}

TEST_F(EditNavigation, GoToLineCancelledOrOnAnEmptyDocumentMovesNothing)
{
    KyEditView* view = form->LMDEdit1;
    // The line typed below, 12, is a valid one, so a caret still at {4, 1} shows that Cancel was
    // respected and not that the entry was refused.
    putCaret(view, 4, 1);
    TGoToLineForm::modalRunner = [](TGoToLineForm& dialog) {
        dialog.show();
        QTest::keyClicks(dialog.GoToLineEdit, QStringLiteral("12"));
        QTest::mouseClick(dialog.CancelBtn, Qt::LeftButton);
        return dialog.result();
    };
    run(u"EditGoToLine");
    EXPECT_EQ(caretOf(view), (Caret{4, 1}));
    EXPECT_TRUE(sandbox.boxes.boxes.empty());

    open("empty.html", "");
    int shown = 0;
    // Counts its calls and accepts without showing anything, so a dialog opened by mistake would
    // show up as a failed count rather than wait for input.
    TGoToLineForm::modalRunner = [&shown](TGoToLineForm&) { return ++shown, static_cast<int>(QDialog::Accepted); };
    run(u"EditGoToLine");
    EXPECT_EQ(shown, 0);
    // The cancelled run left the list empty, so this one box comes from the empty document.
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(KyWide::toUtf8(sandbox.boxes.boxes[0].caption), "Quillmark: Document Empty");
    EXPECT_EQ(KyWide::toUtf8(sandbox.boxes.boxes[0].text), "This document is empty. Can't go to a line.");
}

TEST_F(EditNavigation, AClickOnTheCaretPositionInTheStatusBarOpensGoToLine)
{
    KyEditView* view = form->LMDEdit1;
    putCaret(view, 4, 1);
    QString label;
    TGoToLineForm::modalRunner = [&label](TGoToLineForm& dialog) {
        label = dialog.GoToLineLabel->text();
        dialog.show();
        QTest::keyClicks(dialog.GoToLineEdit, QStringLiteral("12"));
        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
        return dialog.result();
    };
    QLabel* position = form->HTMLStatusBar->panel(0);
    ASSERT_NE(position, nullptr);
    QTest::mouseClick(position, Qt::LeftButton);
    // The label is filled in by the runner alone, so this also proves that the click opened the
    // dialog.
    EXPECT_EQ(label.toStdString(), "Go to &line (1-20):");
    EXPECT_EQ(caretOf(view), (Caret{11, 0}));
}

// ---- bookmarks ----

TEST_F(EditNavigation, BookmarksAreSetMovedWithTheTextJumpedToAndKeptPerDocument)
{
    KyEditView* view = form->LMDEdit1;
    KyEditDocument* doc = a->editDoc;
    putCaret(view, 2, 4);
    run(u"EditToggleBookmark3");
    EXPECT_NE(status(), "Deleted old bookmark.");
    putCaret(view, 7, 5);
    run(u"EditToggleBookmark3");
    EXPECT_EQ(status(), "Deleted old bookmark.");
    putCaret(view, 9, 0);
    run(u"EditToggleBookmark5");

    // One bookmark 3, on the second line.
    const unsigned long mask3 = 1ul << (BookmarkMarker + 3);
    EXPECT_EQ(doc->send(Sci::SCI_MARKERNEXT, 0, static_cast<long>(mask3)), 7);
    EXPECT_EQ(doc->send(Sci::SCI_MARKERNEXT, 8, static_cast<long>(mask3)), -1);

    putCaret(view, 0, 0);
    run(u"EditGotoBookmark3");
    EXPECT_EQ(caretOf(view), (Caret{7, 5}));
    // Two lines inserted above: the bookmark moves with its line.
    doc->insertText(0, u"new\nnew\n");
    run(u"EditGotoBookmark5");
    EXPECT_EQ(caretOf(view), (Caret{11, 0}));
    run(u"EditGotoBookmark3");
    EXPECT_EQ(caretOf(view), (Caret{9, 5}));
    // The line got shorter than the column: the caret stops at its end.
    doc->deleteRange(doc->lineStart(9), 12);
    run(u"EditGotoBookmark3");
    EXPECT_EQ(caretOf(view), (Caret{9, doc->lineLength(9)}));
    // A missing bookmark goes nowhere.
    putCaret(view, 1, 1);
    // run() insists on an enabled item, so the command itself is what meets the missing bookmark
    // here, not a greyed-out menu entry.
    run(u"EditGotoBookmark7");
    EXPECT_EQ(caretOf(view), (Caret{1, 1}));

    // The menus show the bookmarks of the active pane's document.
    QMenu* toggle = form->commands().menu(u"EditToggleBookmark");
    QMenu* go = form->commands().menu(u"EditGotoBookmark");
    Q_EMIT toggle->aboutToShow();
    Q_EMIT go->aboutToShow();
    for (int n = 0; n <= 9; ++n) {
        // Setting shows as a check mark in the toggle menu and as an enabled item in the go menu,
        // so the two loops' checks look at different properties.
        const bool set = n == 3 || n == 5;
        const std::u16string digit(1, static_cast<char16_t>(u'0' + n));
        EXPECT_EQ(form->actions.find((u"EditToggleBookmark" + digit).c_str())->isChecked(), set) << n;
        EXPECT_EQ(form->actions.find((u"EditGotoBookmark" + digit).c_str())->isEnabled(), set) << n;
    }
    focus(form->LMDEdit2);
    Q_EMIT go->aboutToShow();
    EXPECT_FALSE(form->actions.find(u"EditGotoBookmark3")->isEnabled());
    // Once the menu closes, the keys work again for a bookmark set meanwhile.
    Q_EMIT go->aboutToHide();
    putCaret(form->LMDEdit2, 0, 2);
    run(u"EditToggleBookmark3");
    putCaret(form->LMDEdit2, 0, 0);
    run(u"EditGotoBookmark3");
    EXPECT_EQ(caretOf(form->LMDEdit2), (Caret{0, 2}));
    EXPECT_EQ(KyBookmarkOffset(a->editDoc, 3), a->editDoc->lineStart(9) + a->editDoc->lineLength(9))
        << "the other document keeps its own bookmark 3";

    // Both panes draw bookmark n as the digit n.
    for (KyEditView* pane : {form->LMDEdit1, form->LMDEdit2})
        EXPECT_EQ(pane->SendScintilla(Sci::SCI_MARKERSYMBOLDEFINED, static_cast<unsigned long>(BookmarkMarker + 3)),
                  Sci::SC_MARK_CHARACTER + '3');

    // Deleting clears it.
    EXPECT_TRUE(KyDeleteBookmark(b->editDoc, 3));
    EXPECT_FALSE(KyHasBookmark(b->editDoc, 3));
    // A second delete finds nothing and says so through its return value.
    EXPECT_FALSE(KyDeleteBookmark(b->editDoc, 3));
}

// ---- folding ----

class EditFolding : public EditNavigation {
protected:
    void SetUp() override
    {
        EditNavigation::SetUp();
        if (HasFatalFailure()) return;
        a->editDoc->setText(u"<html>\n"        // 0
                            u"<body>\n"        // 1
                            u"<div>\n"         // 2
                            u"  <p>\n"         // 3
                            u"    x\n"         // 4
                            u"  </p>\n"        // 5
                            u"</div>\n"        // 6
                            u"<div>\n"         // 7
                            u"  y\n"           // 8
                            u"</div>\n"        // 9
                            u"</body>\n"       // 10
                            u"</html>\n");     // 11
        view = form->LMDEdit1;
    }
    // "v" for a visible line, "." for a hidden one; a header line shows "+" expanded, "-" folded.
    std::string shape() const
    {
        std::string out;
        for (long line = 0; line < 12; ++line) {
            const bool header = view->SendScintilla(Sci::SCI_GETFOLDLEVEL, static_cast<unsigned long>(line))
                                & Sci::SC_FOLDLEVELHEADERFLAG;
            const bool visible = view->SendScintilla(Sci::SCI_GETLINEVISIBLE, static_cast<unsigned long>(line)) != 0;
            const bool expanded = view->SendScintilla(Sci::SCI_GETFOLDEXPANDED, static_cast<unsigned long>(line)) != 0;
            // Hidden is tested first, so a folded header inside a closed fold shows as "." like
            // any other hidden line. Its own state has to be asked for separately.
            out += !visible ? '.' : !header ? 'v' : expanded ? '+' : '-';
        }
        return out;
    }
    KyEditView* view = nullptr;
};

TEST_F(EditFolding, FoldAndUnfoldTheWholeDocumentOrAroundTheCaret)
{
    // Starts from a known state, with each header open, before the folding commands are compared.
    run(u"EditFoldUnfoldAll");
    EXPECT_EQ(shape(), "++++vvv+vvvv");
    run(u"EditFoldFoldAll");
    EXPECT_EQ(shape(), "-...........");
    run(u"EditFoldUnfoldAllTopFolds");
    EXPECT_EQ(shape(), "+-.........v") << "the top fold opens, what it holds stays folded";
    run(u"EditFoldUnfoldAll");
    EXPECT_EQ(shape(), "++++vvv+vvvv");
    run(u"EditFoldFoldAllTopFolds");
    // The picture equals the one after Fold All, but just the outermost fold was closed; the
    // unfold that follows tells the two apart.
    EXPECT_EQ(shape(), "-...........");
    run(u"EditFoldUnfoldAllTopFolds");
    EXPECT_EQ(shape(), "++++vvv+vvvv") << "the folds inside were never folded";

    // Around the caret on "x" (line 4): the enclosing fold is <p> (line 3).
    putCaret(view, 4, 4);
    run(u"EditFoldFoldCurrentTop");
    EXPECT_EQ(shape(), "+++-..v+vvvv");
    run(u"EditFoldUnfoldAll");
    // On line 8 the enclosing fold is the second <div>, which holds no folds; on line 2 it is
    // <body>, whose two <div>s fold.
    putCaret(view, 2, 0);
    run(u"EditFoldFoldAllHere");
    EXPECT_EQ(shape(), "++-....-..vv");
    run(u"EditFoldUnfoldTopsHere");
    EXPECT_EQ(shape(), "+++-..v+vvvv") << "the inner <p> stays folded";
    run(u"EditFoldUnfoldAllHere");
    EXPECT_EQ(shape(), "++++vvv+vvvv");
    run(u"EditFoldFoldTopsHere");
    EXPECT_EQ(shape(), "++-....-..vv");
    EXPECT_TRUE(view->SendScintilla(Sci::SCI_GETFOLDEXPANDED, 3UL)) << "only the top folds here folded";

    // Nothing encloses line 0: Fold Current Top changes nothing.
    run(u"EditFoldUnfoldAll");
    putCaret(view, 0, 0);
    run(u"EditFoldFoldCurrentTop");
    EXPECT_EQ(shape(), "++++vvv+vvvv");
}

// ---- matching tag ----

struct MatchCase {
    const char16_t* text;    // "|" the caret, "^" where it lands (none: it stays)
    const char* status;
};

TEST_F(EditNavigation, FindMatchingTagInEitherPane)
{
    // Nested pairs of the same name are skipped and counted, tag names match without regard to
    // case, and tags in comments or scripts do not count. Brackets look for their partner, whereas
    // a quote or "=" looks for the next character of its own kind.
    const MatchCase cases[] = {
        {u"<|div>\n<div><div></div></div>\n</^div>",
         "Found possible matching end tag - </div> - skipped 2 contained \"div\" elements."},
        {u"<|div><div></div><div></div></^div>",
         "Found possible matching end tag - </div> - skipped 1 contained \"div\" element."},
        {u"<^ul>\n  <li>a</li>\n</U|L>", "Found possible matching start tag - <UL>"},
        {u"<|p>\n<!-- </p> <p> -->\nx</^p>", "Found possible matching end tag - </p>"},
        {u"<^div>\n<script>\nif (a<b && c > d) { s = '<!--'; }\n</script>\n</d|iv>",
         "Found possible matching start tag - <div>"},
        {u"<div><|script>if (a < b) { x = 1; } // x\n</^script></div>",
         "Found possible matching end tag - </script>"},
        {u"<|br />", "This tag has no end tag. It is in the form <br ... />"},
        {u"<|p>x", "Can't find matching </p> end tag - reached end of document."},
        {u"x</|p>", "Can't find matching <p> start tag - reached top of document."},
        {u"<|p title=\"x", "Can't find end of tag to search for - reached end of document."},
        {u"te|xt", "Can't find tag (or character) to search for. Check cursor location."},
        {u"f|(a, (b), ^) + 1", "Found possible matching character."},
        {u"f^(a, (b), )| + 1", "Found possible matching character."},
        {u"<a title=|\"x ^\">", "Found matching character."},
        {u"|(a (b)", "Can't find matching character for '(' - reached end of document."},
        {u"a b)|", "Can't find matching character for ')'."},
        {u"x =| 1", "Can't find another '=' character - reached end of document."},
    };
    for (KyEditView* view : {form->LMDEdit1, form->LMDEdit2}) {
        focus(view);
        for (const MatchCase& c : cases) {
            std::u16string text = c.text;
            // The caret mark is removed before the landing mark is looked up, so the landing index
            // is already right for the final text.
            const size_t caret = text.find(u'|');
            text.erase(caret, 1);
            size_t landing = text.find(u'^');
            if (landing != std::u16string::npos) text.erase(landing, 1);
            // A landing mark before the caret shifts it by one when removed. In "f^(a, (b), )| +
            // 1" the caret mark is at 12 and the landing at 1, so the caret ends up at 11, just
            // after ")". Without a landing mark the index is npos, the comparison is false and the
            // caret stays as found.
            const int64_t at = static_cast<int64_t>(caret > landing ? caret - 1 : caret);
            SCOPED_TRACE(KyWide::toUtf8(c.text) + (view == form->LMDEdit1 ? " in pane 1" : " in pane 2"));
            view->editDocument()->setText(text);
            view->setCursorOffsetRaw(at);
            run(u"SearchFindMatchingTag");
            EXPECT_EQ(status(), c.status);
            const int64_t expected = landing == std::u16string::npos ? at : static_cast<int64_t>(landing);
            EXPECT_EQ(view->cursorOffset(), expected);
            if (landing != std::u16string::npos) {
                EXPECT_TRUE(highlighted(view, expected)) << "the partner is highlighted";
                // The caret may stand just behind its character, as after ")" at offset 11, where
                // the highlighted character is at 10. Hence the look one place back.
                EXPECT_TRUE(highlighted(view, at) || highlighted(view, at - 1))
                    << "the caret's tag or character is highlighted";
            }
            // Highlights left over from this case could otherwise satisfy the checks of the next
            // one.
            view->clearHighlights();
        }
    }
}

}  // namespace

QM_GUI_TEST_MAIN()
