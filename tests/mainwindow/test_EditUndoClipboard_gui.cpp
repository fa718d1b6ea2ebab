// Undo, Redo and the clipboard commands in the real window against the spy engine: the major-change
// chain across tool runs that replaced the document (three undos, the redo, marks and results kept
// by the swap), the questions and their No, the read-only guard, the Edit menu's captions, and the
// target of Cut, Copy, Paste and Select All among the two panes, other views, line edits and the
// generic edit popup, with keys sent to the focused widget.
#include "MainWindowTestSupport.h"

#include "KyEdit.h"
#include "KyEditDocument.h"
#include "KyEditFeature.h"
#include "KyEditTargets.h"
#include "KyEditView.h"
#include "KyEditorPane.h"
#include "KyFakeServices.h"
#include "KyFormCommands.h"
#include "KyResultsViews.h"
#include "KyStatusBar.h"
#include "KyValidationRuns.h"
#include "KyWindowTips.h"
#include "TResultsWindow.h"
#include "fileinfoclass.h"
#include "interfaceclass.h"
#include "tabinfoclass.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <fstream>

using namespace coretest;

namespace {

class EditCommands : public mwtest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        probe = new mwtest::TipsForm();
        form.reset(probe);
        form->resize(1000, 800);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        bindSpy();
        program->runtime.startupComplete = 1;
        form->activateWindow();
        static_cast<void>(QTest::qWaitForWindowActive(form.get()));
    }
    fileinfoclass* open(const std::string& name, const std::string& text)
    {
        const std::string path = sandbox.sandbox.path("home") + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        EXPECT_EQ(form->file().addNewFileTab(KyWide::fromUtf8(path).c_str(), 0), 0) << name;
        return form->getActiveFileInfoClassPtr();
    }
    fileinfoclass* active() { return form->getActiveFileInfoClassPtr(); }
    // Runs the Lowercase tool on the active document after giving it upper-case text.
    fileinfoclass* lowercase(const std::u16string& text)
    {
        active()->editDoc->setText(text);
        EXPECT_EQ(runTool(form.get(), QXEJobTypeLowercase, ToolLoadResult), 0);
        return active();
    }
    void focus(QWidget* widget)
    {
        form->activateWindow();
        widget->setFocus();
        QApplication::processEvents();
    }
    void trigger(const char16_t* item) { form->actions.find(item)->trigger(); }
    std::string box(size_t i, int part)
    {
        const KyMessageBoxContent& b = sandbox.boxes.boxes.at(i);
        return u8(part == 0 ? b.caption : part == 1 ? b.mainInstruction : part == 2 ? b.text : b.footer);
    }
    int undoDepth(fileinfoclass* record)
    {
        int depth = 0;
        for (fileinfoclass* r = record->majorUndo; r; r = r->majorUndo) ++depth;
        return depth;
    }
    bool inList(fileinfoclass* record)
    {
        for (size_t i = 0; i < form->openDocuments().size(); ++i)
            if (form->openDocuments().at(i) == record) return true;
        return false;
    }
    QString statusText() { return form->HTMLStatusBar->panelText(3); }

    mwtest::TipsForm* probe = nullptr;
};

TEST_F(EditCommands, ThreeMajorChangesUndoAndOneRedoKeepTheirMarksAndResults)
{
    open("page.html", "<P>zero</P>\n");
    fileinfoclass* v1 = lowercase(u"<P>ONE</P>\n");
    fileinfoclass* v2 = lowercase(u"<P>TWO</P>\n");
    fileinfoclass* v3 = lowercase(u"<P>THREE</P>\n<BOGUS>x</BOGUS>\n");
    // v3 is validated before the fourth run: its results and marks must come back with it.
    form->validate().ValidateIt(nullptr, nullptr, -1, KyValidateFeature::ValidateActive);
    ASSERT_GE(v3->results, 0);
    const int64_t results = v3->results;
    const size_t marks = v3->editDoc->markerCount(KyEditDocument::MarkerSetMessages);
    ASSERT_GT(marks, 0u);
    fileinfoclass* v4 = lowercase(u"<P>FOUR</P>\n");
    ASSERT_EQ(v4->majorUndo, v3);
    EXPECT_EQ(undoDepth(v4), 3);   // the first version went
    EXPECT_EQ(v3->majorUndo, v2);
    EXPECT_EQ(v2->majorUndo, v1);

    // Ctrl+Z in the pane: the view's own history is spent, so the whole-document undo is offered.
    ASSERT_FALSE(v4->editDoc->canUndo());
    sandbox.boxes.answer(IDYES);
    focus(form->LMDEdit1);
    idle(1);
    ASSERT_TRUE(form->actions.find(u"EditUndo")->isEnabled());
    EXPECT_FALSE(form->actions.find(u"EditRedo")->isEnabled());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    // One question: the tool's version is unsaved, but holds no edit of the user's to lose.
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(box(0, 0), "Quillmark: Undo?");
    EXPECT_EQ(box(0, 1), "Undo the last major change or tool?");
    EXPECT_EQ(box(0, 2), "Are you sure you want to undo \"Lowercase\"?");
    ASSERT_EQ(active(), v3);
    EXPECT_TRUE(inList(v3));
    EXPECT_FALSE(inList(v4));
    EXPECT_EQ(v3->majorRedo, v4);
    EXPECT_EQ(v3->majorUndo, v2);
    EXPECT_EQ(v3->openList, &form->openDocuments());
    EXPECT_EQ(v4->openList, nullptr);
    EXPECT_EQ(form->LMDEdit1->editDocument(), v3->editDoc);
    EXPECT_EQ(tabinfoclass::getFileInfoClassPtr(form->pane1->tabs, -1), v3);
    EXPECT_EQ(v3->results, results);
    EXPECT_EQ(v3->editDoc->markerCount(KyEditDocument::MarkerSetMessages), marks);
    EXPECT_TRUE(v3->editDoc->isModified());

    // The Edit menu names both ways.
    form->edit().undo.Edit1Popup(nullptr);
    EXPECT_EQ(form->actions.find(u"EditUndoLastMajorChange")->text(), QStringLiteral("Undo Lowercase"));
    EXPECT_EQ(form->actions.find(u"EditRedoLastMajorChange")->text(), QStringLiteral("Redo Lowercase"));
    EXPECT_TRUE(form->actions.find(u"EditRedoLastMajorChange")->isEnabled());

    // Two more undos reach the oldest kept version; a fourth finds nothing to undo. The command
    // asks only when the user has edited the version since it came in: that edit would be lost.
    focus(form->LMDEdit1);
    QTest::keyClicks(form->LMDEdit1, "x");
    ASSERT_TRUE(v3->editDoc->canUndo());
    sandbox.boxes.answer(IDYES);
    trigger(u"EditUndoLastMajorChange");
    ASSERT_EQ(sandbox.boxes.boxes.size(), 2u);
    EXPECT_EQ(box(1, 0), "Quillmark: Undo?");
    EXPECT_EQ(box(1, 1), "Undo and lose changes?");
    EXPECT_EQ(box(1, 2), "You will lose your changes if you undo. Do you still want to undo?");
    EXPECT_EQ(box(1, 3), "You will lose your changes if you undo.");
    ASSERT_EQ(active(), v2);
    trigger(u"EditUndoLastMajorChange");
    EXPECT_EQ(sandbox.boxes.boxes.size(), 2u) << "v2 was not edited: nothing to lose, nothing asked";
    ASSERT_EQ(active(), v1);
    EXPECT_EQ(v1->majorUndo, nullptr);
    const size_t shown = sandbox.boxes.boxes.size();
    trigger(u"EditUndoLastMajorChange");
    EXPECT_EQ(sandbox.boxes.boxes.size(), shown);
    EXPECT_EQ(active(), v1);
    form->edit().undo.Edit1Popup(nullptr);
    EXPECT_FALSE(form->actions.find(u"EditUndoLastMajorChange")->isEnabled());
    EXPECT_EQ(form->actions.find(u"EditUndoLastMajorChange")->text(), QStringLiteral("Undo Major Change Or Tool"));

    // Redo from the pane, then all the way back up: v4 comes back with the chain intact.
    sandbox.boxes.answer(IDYES);
    focus(form->LMDEdit1);
    form->edit().undo.EditRedoClick();
    ASSERT_EQ(sandbox.boxes.boxes.size(), shown + 1);
    EXPECT_EQ(box(shown, 0), "Quillmark: Redo?");
    EXPECT_EQ(box(shown, 1), "Redo the major change or tool?");
    EXPECT_EQ(box(shown, 2), "Are you sure you want to redo \"Lowercase\"?");
    ASSERT_EQ(active(), v2);
    EXPECT_EQ(v2->majorUndo, v1);
    trigger(u"EditRedoLastMajorChange");
    EXPECT_EQ(sandbox.boxes.boxes.size(), shown + 1);
    ASSERT_EQ(active(), v3);
    // v3 keeps the edit made on it: redoing past it asks before that edit goes.
    sandbox.boxes.answer(IDYES);
    trigger(u"EditRedoLastMajorChange");
    ASSERT_EQ(sandbox.boxes.boxes.size(), shown + 2);
    EXPECT_EQ(box(shown + 1, 1), "Redo and lose changes?");
    EXPECT_EQ(box(shown + 1, 2), "You will lose your changes if you redo. Do you still want to redo?");
    ASSERT_EQ(active(), v4);
    EXPECT_EQ(undoDepth(v4), 3);
    EXPECT_EQ(v4->majorRedo, nullptr);
    EXPECT_EQ(u8(v4->editDoc->text()).rfind("<p>FOUR</p>", 0), 0u);
}

TEST_F(EditCommands, NoToTheQuestionsLeavesEverything)
{
    open("page.html", "<p>x</p>\n");
    fileinfoclass* fresh = lowercase(u"<P>Y</P>\n");
    fileinfoclass* old = fresh->majorUndo;
    ASSERT_TRUE(old);
    focus(form->LMDEdit1);
    sandbox.boxes.answer(IDNO);
    form->edit().undo.EditUndoClick();
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(box(0, 1), "Undo the last major change or tool?");
    EXPECT_EQ(active(), fresh);
    EXPECT_EQ(fresh->majorUndo, old);

    // Edited since the tool: the command asks before the edit goes; No keeps the edit and the version.
    QTest::keyClicks(form->LMDEdit1, "ab");
    ASSERT_TRUE(fresh->editDoc->canUndo());
    const std::u16string edited = fresh->editDoc->text();
    sandbox.boxes.answer(IDNO);
    trigger(u"EditUndoLastMajorChange");
    ASSERT_EQ(sandbox.boxes.boxes.size(), 2u);
    EXPECT_EQ(box(1, 1), "Undo and lose changes?");
    EXPECT_EQ(active(), fresh);
    EXPECT_EQ(fresh->majorUndo, old);
    EXPECT_EQ(form->LMDEdit1->editDocument(), fresh->editDoc);
    EXPECT_EQ(fresh->editDoc->text(), edited);

    // Typing comes first: Undo takes back the typing without a question.
    form->edit().undo.EditUndoClick();
    EXPECT_EQ(sandbox.boxes.boxes.size(), 2u);
    EXPECT_EQ(active(), fresh);
    EXPECT_NE(fresh->editDoc->text(), edited);
}

TEST_F(EditCommands, ReadOnlyViewsRefuseUndoAndTheGuard)
{
    fileinfoclass* record = open("page.html", "<p>x</p>\n");
    focus(form->LMDEdit1);
    QTest::keyClicks(form->LMDEdit1, "abc");
    const std::u16string typed = record->editDoc->text();
    record->setReadOnly(true);
    form->edit().undo.EditUndoClick();
    EXPECT_EQ(record->editDoc->text(), typed);

    KyFormFeatures features;
    KyFormContext context{*form, *form, *form, features};
    QObject* control = form->LMDEdit1;
    EXPECT_FALSE(checkEditNotReadOnly2(context, control, 0));
    EXPECT_TRUE(statusText().contains(QStringLiteral("Cannot do this with a read-only document or view.")));
    // A read-only other view stands in for the active pane, which is checked instead.
    record->setReadOnly(false);
    KyEditDocument locked;
    locked.setReadOnly(true);
    KyEditView other;
    other.showDocument(&locked);
    ASSERT_TRUE(other.isReadOnly());
    control = &other;
    EXPECT_TRUE(checkEditNotReadOnly2(context, control, CheckKeepFocus));
    EXPECT_EQ(control, form->LMDEdit1);
    control = nullptr;
    EXPECT_FALSE(checkEditNotReadOnly2(context, control, 0));
    auto* line = new QLineEdit(form->resultsWindow);
    control = line;
    EXPECT_FALSE(checkEditNotReadOnly(context, control, 0));
    EXPECT_TRUE(checkEditNotReadOnly2(context, control, 0));
}

TEST_F(EditCommands, UndoInAComboBoxUndoesItsTyping)
{
    open("page.html", "<p>x</p>\n");
    auto* combo = new QComboBox(form->resultsWindow);
    combo->setEditable(true);
    combo->show();
    focus(combo);
    QTest::keyClicks(combo, "abc");
    ASSERT_EQ(combo->currentText(), QStringLiteral("abc"));
    form->edit().undo.EditUndoClick();
    EXPECT_TRUE(combo->currentText().isEmpty());
    EXPECT_TRUE(sandbox.boxes.boxes.empty());
    EXPECT_EQ(u8(active()->editDoc->text()), "<p>x</p>\n");
}

TEST_F(EditCommands, EditMenuEnablesSelectionAndFoldByTheActivePane)
{
    fileinfoclass* record = open("page.html", "<p>x</p>\n");
    focus(form->LMDEdit1);
    KyEdit::setCursorOffset(form->LMDEdit1, 0, KyEdit::OffsetCancelSelection);
    form->edit().undo.Edit1Popup(nullptr);
    EXPECT_FALSE(form->actions.find(u"EditSelection")->isEnabled());
    EXPECT_TRUE(form->actions.find(u"FoldSubmenu")->isEnabled());
    form->LMDEdit1->selectAll(true);
    form->edit().undo.Edit1Popup(nullptr);
    EXPECT_TRUE(form->actions.find(u"EditSelection")->isEnabled());
    // Pane 2 focused while pane 1 is the active one: no folding from the menu.
    focus(form->LMDEdit2);
    form->activeEdit = form->LMDEdit1;
    form->edit().undo.Edit1Popup(nullptr);
    EXPECT_FALSE(form->actions.find(u"FoldSubmenu")->isEnabled());
    // A document without text: none either.
    focus(form->LMDEdit1);
    record->editDoc->setText(u"");
    form->edit().undo.Edit1Popup(nullptr);
    EXPECT_FALSE(form->actions.find(u"FoldSubmenu")->isEnabled());
}

TEST_F(EditCommands, ClipboardCommandsActOnTheFocusedControl)
{
    fileinfoclass* first = open("first.html", "alpha beta\n");
    // Pane 2 shows a document of its own.
    form->activeEdit = form->LMDEdit2;
    fileinfoclass* second = open("second.html", "gamma delta\n");
    ASSERT_EQ(form->LMDEdit2->editDocument(), second->editDoc);
    QClipboard* clipboard = QApplication::clipboard();

    // Ctrl+A, Ctrl+C in pane 2.
    focus(form->LMDEdit2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), QStringLiteral("gamma delta\n"));

    // A line edit of the window: Cut takes its text.
    auto* line = new QLineEdit(form->resultsWindow);
    line->setText(QStringLiteral("from the line"));
    line->show();
    focus(line);
    line->selectAll();
    // Shift+Del is the hidden Cut's key.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_TRUE(line->text().isEmpty());
    EXPECT_EQ(clipboard->text(), QStringLiteral("from the line"));

    // Paste in pane 1 pastes there and marks its document changed since validation.
    form->activeEdit = form->LMDEdit1;
    ASSERT_EQ(form->LMDEdit1->editDocument(), first->editDoc);
    first->state &= ~fileinfoclass::FIS_CHANGED_SINCE_RESULTS;
    focus(form->LMDEdit1);
    KyEdit::setCursorOffset(form->LMDEdit1, 0, KyEdit::OffsetCancelSelection);
    trigger(u"EditPaste");
    EXPECT_EQ(u8(first->editDoc->text()), "from the linealpha beta\n");
    EXPECT_EQ(u8(second->editDoc->text()), "gamma delta\n");
    EXPECT_TRUE(first->state & fileinfoclass::FIS_CHANGED_SINCE_RESULTS);
    // Ctrl+V is the pane's own key.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(u8(first->editDoc->text()), "from the linefrom the linealpha beta\n");

    // Select All and Copy from the menu with the line edit focused act on the line edit.
    line->setText(QStringLiteral("second text"));
    focus(line);
    trigger(u"EditSelectAll");
    EXPECT_EQ(line->selectedText(), QStringLiteral("second text"));
    trigger(u"EditCopy");
    EXPECT_EQ(clipboard->text(), QStringLiteral("second text"));
}

TEST_F(EditCommands, GenericPopupItemsActOnTheControlItOpenedFor)
{
    KyEditView* structure = form->resultsWindow->views.structureEdit2;
    ASSERT_TRUE(structure);
    KyEditDocument text;
    text.setText(u"structure text");
    structure->showDocument(&text);
    QMenu* popup = form->findChild<QMenu*>(QStringLiteral("GenericEditPopup"));
    ASSERT_TRUE(popup);
    KyFormCommands::attachContextMenu(structure, popup);
    Q_EMIT structure->customContextMenuRequested(QPoint(2, 2));
    EXPECT_EQ(KyFormCommands::popupComponent(popup), structure);
    EXPECT_EQ(form->edit().clipboard.getGenericEditPopupEditTarget(), structure);
    popup->hide();

    open("page.html", "pane text\n");
    focus(form->LMDEdit1);
    QAction* selectAll = nullptr;
    QAction* copy = nullptr;
    for (QAction* item : popup->actions()) {
        if (item->objectName() == QStringLiteral("GenericMemoPopupSelectAll")) selectAll = item;
        if (item->objectName() == QStringLiteral("GenericMemoPopupCopy")) copy = item;
    }
    ASSERT_TRUE(selectAll && copy);
    selectAll->trigger();
    // Copy is enabled when the popup opens on a selection.
    Q_EMIT structure->customContextMenuRequested(QPoint(2, 2));
    popup->hide();
    copy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("structure text"));
    EXPECT_FALSE(form->LMDEdit1->hasSelection());
    // The menu bar's Copy acts on the focused pane instead.
    form->LMDEdit1->selectAll(true);
    trigger(u"EditCopy");
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("pane text\n"));
    structure->showDocument(nullptr);
}

TEST_F(EditCommands, PasteTipOnlyDuringTheFirstThreePastes)
{
    fileinfoclass* record = open("page.html", "x\n");
    KyFakeClipboard empty;   // what the tip's check reads: no text
    QApplication::clipboard()->setText(QStringLiteral("y"));
    focus(form->LMDEdit1);
    for (int i = 0; i < 5; ++i) trigger(u"EditPaste");
    ASSERT_EQ(probe->tips.size(), 3u);
    EXPECT_EQ(probe->tips[0].second, interfaceclass::TipFlagsPasteNoText);
    EXPECT_EQ(probe->tips[0].first.rfind(u"You've tried to paste from the clipboard but the clipboard contains no text.\n\n", 0), 0u);
    EXPECT_EQ(form->pasteTipCount, 3);
    EXPECT_EQ(empty.reads, 3);
    EXPECT_EQ(u8(record->editDoc->text()), "yyyyyx\n");

    // Text on the clipboard: no tip.
    form->pasteTipCount = 0;
    empty.hasText = true;
    empty.content.assign(1, u'z');
    trigger(u"EditPaste");
    EXPECT_EQ(probe->tips.size(), 3u);
}

}  // namespace

QM_GUI_TEST_MAIN()
