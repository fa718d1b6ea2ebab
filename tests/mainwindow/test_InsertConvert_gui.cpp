// Date, time and colour insertion and the Selection submenu's enclose and reference commands in the
// real window on real documents offscreen, with a fake clock, fake dialogs and a fake Shift key:
// the inserted texts and their single undo step, the submenu's captions following the clock, the
// colour dialog, read-only documents, the element dialog with its cancel and the Shift repeat, and
// the conversions' counted status texts. Insert Color also through the real colour dialog: the
// colour goes into the pane the command came from.
#include "../core/CoreTestSupport.h"
#include "MainWindowTestSupport.h"

#include "../documents/KyFakeServices.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyEditorPane.h"
#include "KyEditTargets.h"
#include "KyStatusBar.h"
#include "KyViewLayout.h"
#include "interfaceclass.h"
#include "fileinfoclass.h"
#include "prgconfigclass.h"
#include "tabinfoclass.h"

#include "TKyTipForm.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using L = KyViewLayout;

using coretest::u8;

std::string green(const std::string& text)
{
    return "<b><font color=\"#008000\">" + text + "</font></b>";
}

constexpr const char16_t* Untouched = u"-";

KyFakeDialogs::Answer colour(int32_t chosen)
{
    KyFakeDialogs::Answer answer;
    answer.color = chosen;
    return answer;
}

class InsertConvert : public mwtest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (realEngine) program->runtime.engineFolder.setString(KyWide::fromUtf8(QXE_ENGINE_DIR).c_str());
        showForm();
        if (HasFatalFailure()) return;
        program->runtime.startupComplete = 1;
        form->HTMLStatusBar->beep = [] {};
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // 5 March 2024, 14:07:09.
        clock.date = SYSTEMTIME{};
        clock.date.wYear = 2024;
        clock.date.wMonth = 3;
        clock.date.wDay = 5;
        clock.date.wDayOfWeek = 2;
        clock.date.wHour = 14;
        clock.date.wMinute = 7;
        clock.date.wSecond = 9;
    }
    KyEditView* open(const std::string& text)
    {
        const std::string path = sandbox.sandbox.path("home") + "/doc" + std::to_string(++opened) + ".html";
        std::ofstream(path, std::ios::binary) << text;
        EXPECT_EQ(form->file().addNewFileTab(KyWide::fromUtf8(path).c_str(), 0), 0);
        document = form->getActiveFileInfoClassPtr();
        KyEditView* view = form->activeEdit;
        if (view) view->setFocus(Qt::OtherFocusReason);
        return view;
    }
    void run(const char16_t* item)
    {
        clock.advance(10 * KyStatusBar::HoldMs);
        form->HTMLStatusBar->setStatusBarText(Untouched, 0);
        QAction* action = form->actions.find(item);
        ASSERT_NE(action, nullptr) << u8(item);
        ASSERT_TRUE(action->isEnabled()) << u8(item);
        action->trigger();
    }
    std::string text() const { return u8(document->editDoc->text()); }
    // A new document shown in the pane.
    fileinfoclass* openIn(KyEditorPane* pane, const std::string& name)
    {
        const std::string path = sandbox.sandbox.path("home") + "/" + name;
        std::ofstream(path, std::ios::binary) << "";
        EXPECT_EQ(form->file().addNewFileTab(KyWide::fromUtf8(path).c_str(), 0), 0);
        fileinfoclass* opened = form->getActiveFileInfoClassPtr();
        EXPECT_EQ(form->selectTab(pane->tabs, opened, 0), 0);
        return opened;
    }
    // The document's text replaced and all of it selected in its pane, which gets the focus.
    void setSelected(KyEditorPane* pane, fileinfoclass* doc, const std::string& source)
    {
        doc->editDoc->setText(KyWide::fromUtf8(source));
        pane->view->setFocus(Qt::OtherFocusReason);
        pane->view->selectAll(true);
    }
    std::string status() const { return form->HTMLStatusBar->panelText(3).toStdString(); }

    KyFakeClock clock{0};
    fileinfoclass* document = nullptr;
    int opened = 0;
    bool realEngine = false;
};

// The same window on the engine library itself, whose options dialog holds the pictures.
class InsertConvertRealEngine : public InsertConvert {
protected:
    InsertConvertRealEngine() { realEngine = true; }
};

TEST_F(InsertConvert, DateAndTimeItemsInsertAtTheCaretAsOneUndoStep)
{
    const KyClock::LocaleNames& locale = KyClock::userLocale();
    const std::string pm = u8(locale.pm);
    const std::string full = u8(locale.dayNames[2] + u", " + locale.monthNames[2]) + " 5, 2024";
    const std::pair<const char16_t*, std::string> cases[] = {
        {u"TagsDateTimeDate2", "3/5/2024"},
        {u"TagsDateTimeDate3", full},
        {u"TagsDateTimeDateTime2", "3/5/2024 2:07:09 " + pm},
        {u"TagsDateTimeDateTime3", full + " 2:07:09 " + pm},
        // the engine's pictures, in its own letters ("yyyy-mm-dd", "hh:nn:ss")
        {u"TagsDateTimeDate", "2024-03-05"},
        {u"TagsDateTimeTime", "14:07:09"},
        {u"TagsDateTimeDateTime", "2024-03-05 14:07:09"},
        {u"TagsDateTimeTimeDate", "14:07:09 2024-03-05"},
    };
    for (const auto& [item, inserted] : cases) {
        SCOPED_TRACE(u8(item));
        KyEditView* view = open("<p>OLD</p>");
        ASSERT_NE(view, nullptr);
        view->setSelectionOffsets(3, 6);   // "OLD" is replaced
        run(item);
        EXPECT_EQ(text(), "<p>" + inserted + "</p>");
        EXPECT_EQ(view->cursorOffset(), static_cast<int64_t>(document->editDoc->text().size() - 4));   // after the text
        view->undo();
        EXPECT_EQ(text(), "<p>OLD</p>");
    }
}

TEST_F(InsertConvert, TheSubmenuShowsWhatEachItemWouldInsertNow)
{
    open("<p></p>");
    QMenu* submenu = form->findChild<QMenu*>(QStringLiteral("TagsInsertTimeDateSubmenu"));
    ASSERT_NE(submenu, nullptr);
    Q_EMIT submenu->aboutToShow();
    EXPECT_EQ(form->actions.find(u"TagsDateTimeDate2")->text().toStdString(), "\"3/5/2024\" \t(Month/Day/Year)");
    EXPECT_EQ(form->actions.find(u"TagsDateTimeTime")->text().toStdString(), "\"14:07:09\" \t(&Time Only)");
    const std::string customize = form->actions.find(u"TagsDateTimeSetFormat")->text().toStdString();
    clock.date.wMinute = 8;
    clock.date.wDay = 6;
    Q_EMIT submenu->aboutToShow();
    EXPECT_EQ(form->actions.find(u"TagsDateTimeDate2")->text().toStdString(), "\"3/6/2024\" \t(Month/Day/Year)");
    EXPECT_EQ(form->actions.find(u"TagsDateTimeTimeDate")->text().toStdString(),
              "\"14:08:09 2024-03-06\" \t(Ti&me then Date)");
    EXPECT_EQ(form->actions.find(u"TagsDateTimeDateTime3")->text().toStdString().back(), '"');
    EXPECT_EQ(form->actions.find(u"TagsDateTimeSetFormat")->text().toStdString(), customize);

    std::vector<std::string> items;
    for (QAction* item : submenu->actions()) items.push_back(item->isSeparator() ? "-" : item->objectName().toStdString());
    EXPECT_EQ(items, (std::vector<std::string>{"TagsDateTimeDate", "TagsDateTimeTime", "-", "TagsDateTimeDateTime",
                                               "TagsDateTimeTimeDate", "-", "TagsDateTimeSetFormat", "-",
                                               "TagsDateTimeDate2", "TagsDateTimeDate3", "-", "TagsDateTimeDateTime2",
                                               "TagsDateTimeDateTime3"}));
}

// Customize: the tip first, answered before anything else opens, then the validator options on the
// page of the two pictures; the pictures chosen there are what Shift+Ctrl+D inserts at once, and
// the engine's configuration file keeps them for the next start.
TEST_F(InsertConvertRealEngine, CustomizeShowsTheTipThenThePicturesTheItemsUseAtOnceAndKeep)
{
    ASSERT_TRUE(program->runtime.isEngineLoaded());
    std::vector<std::string> order;
    coretest::WhenShown tip("KyTipForm", [&order](QWidget* window) {
        order.push_back(std::string("tip") + (QApplication::activeModalWidget() == window ? ", modal" : ""));
        static_cast<TKyTipForm*>(window)->OKBtn->click();
    });
    coretest::WhenShown options("QxeValidatorOptionsDialog", [&order](QWidget* dialog) {
        auto* pages = dialog->findChild<QTabWidget*>(QStringLiteral("pages"));
        order.push_back("options on " + pages->currentWidget()->objectName().toStdString());
        auto* date = dialog->findChild<QLineEdit*>(QStringLiteral("text7014"));
        auto* time = dialog->findChild<QLineEdit*>(QStringLiteral("text7013"));
        ASSERT_TRUE(date && time);
        order.push_back(date->text().toStdString() + " " + time->text().toStdString());
        date->setText(QStringLiteral("dd.mm.yyyy"));
        time->setText(QStringLiteral("hh.nn"));
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    open("<p></p>");
    run(u"TagsDateTimeSetFormat");
    EXPECT_EQ(order, (std::vector<std::string>{"tip, modal", "options on dateTime", "yyyy-mm-dd hh:nn:ss"}));

    KyEditView* view = open("<p>OLD</p>");
    ASSERT_NE(view, nullptr);
    view->setSelectionOffsets(3, 6);
    QTest::keyClick(view, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(text(), "<p>05.03.2024 14.07</p>");

    bool kept = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sandbox.sandbox.root)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (content.find("text.7014=dd.mm.yyyy") != std::string::npos && content.find("text.7013=hh.nn") != std::string::npos)
            kept = true;
    }
    EXPECT_TRUE(kept) << "the configuration file holds the pictures";
}

TEST_F(InsertConvert, InsertColorInsertsTheChosenColourAndOffersItNextTime)
{
    KyFakeDialogs dialogs;
    KyEditView* view = open("color: ;");
    view->setCursorOffsetRaw(7);
    dialogs.script.push_back(colour(0x0000FF));
    run(u"TagsColor");
    EXPECT_EQ(text(), "color: #ff0000;");
    // With the upper-case option the hexadecimal letters come out in capitals.
    program->configRecord->flags40 |= prgconfigclass::Flags40UpperCaseTags;
    dialogs.script.push_back(colour(0xABCDEF));
    run(u"TagsColor");
    EXPECT_EQ(text(), "color: #ff0000#EFCDAB;");
    // A cancel inserts nothing; each dialog opened with the colour chosen last.
    KyFakeDialogs::Answer cancel;
    cancel.ok = false;
    dialogs.script.push_back(cancel);
    run(u"TagsColor");
    EXPECT_EQ(text(), "color: #ff0000#EFCDAB;");
    EXPECT_EQ(dialogs.colorsOffered, (std::vector<int32_t>{0, 0x0000FF, 0xABCDEF}));
}

// The real Qt dialogs for one test, in place of the fixture's cancelling ones.
struct RealDialogs {
    KyDialogs* fixture = KyDialogs::install(nullptr);
    ~RealDialogs() { KyDialogs::install(fixture); }
};

TEST_F(InsertConvert, InsertColorThroughTheRealDialogGoesIntoThePaneItCameFrom)
{
    const RealDialogs real;
    fileinfoclass* a = openIn(form->pane1, "a.css");
    fileinfoclass* b = openIn(form->pane2, "b.css");
    setSelected(form->pane1, a, "");
    setSelected(form->pane2, b, "color: ;");
    form->LMDEdit2->setCursorOffsetRaw(7);
    bool typed = false;
    std::function<void()> drive = [&] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(0, qApp, drive);
            return;
        }
        dialog->setCurrentColor(QColor(0x12, 0x3a, 0xbc));
        QTest::keyClick(dialog, Qt::Key_Return);
        typed = true;
    };
    QTimer::singleShot(0, qApp, drive);
    run(u"TagsColor");
    ASSERT_TRUE(typed) << "the colour dialog's text field";
    EXPECT_EQ(u8(b->editDoc->text()), "color: #123abc;");
    EXPECT_EQ(u8(a->editDoc->text()), "");
    // Where the keys go afterwards depends on a window manager: xvfb_DialogFocus_gui.cpp.
}

TEST_F(InsertConvert, InsertionIntoAReadOnlyDocumentIsRefused)
{
    open("<p></p>");
    document->editDoc->setReadOnly(true);
    run(u"TagsDateTimeDate2");
    EXPECT_EQ(text(), "<p></p>");
    ASSERT_EQ(sandbox.boxes.count(), 1u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].text), "Document is read only. Cannot insert text.");
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].caption), "Quillmark: Read Only");
}

TEST_F(InsertConvert, EncloseAndEndLinesRewriteEachSelectedLine)
{
    const struct {
        const char16_t* item;
        const char* source;
        const char* result;
    } cases[] = {
        {u"EditorPopupEncloseInLI", "a\nb\n", "<li>a</li>\n<li>b</li>\n"},
        {u"EditorPopupEncloseInP", "one\r\ntwo", "<p>one</p>\r\n<p>two</p>"},
        {u"EditorPopupEndInBR", "a\nb", "a<br>\nb<br>"},
        {u"EditorPopupEndInBR", "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\">\nb",
         "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\"><br />\nb<br />"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(u8(c.item));
        KyEditView* view = open(c.source);
        view->selectAll(true);
        run(c.item);
        EXPECT_EQ(text(), c.result);
    }
}

TEST_F(InsertConvert, CustomElementAsksOnceAndShiftRepeatsIt)
{
    KyFakeKeyState keys;
    KyEditView* view = open("a\nb");
    // Shift with no element remembered: the dialog is shown all the same; a cancel changes nothing.
    keys.held = Qt::ShiftModifier;
    view->selectAll(true);
    sandbox.boxes.answer(IDCANCEL);
    run(u"EditorPopupEncloseInCustomElement");
    EXPECT_EQ(text(), "a\nb");
    EXPECT_EQ(status(), green("Canceled."));
    ASSERT_EQ(sandbox.boxes.count(), 1u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].caption), "Quillmark: Specify Element Name");
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].mainInstruction), "What element do you want to enclose each line in?");

    keys.held = Qt::NoModifier;
    sandbox.boxes.script({IDOK, std::nullopt, std::u16string(u"span class=\"x\"")});
    run(u"EditorPopupEncloseInCustomElement");
    EXPECT_EQ(text(), "<span class=\"x\">a</span>\n<span class=\"x\">b</span>");
    ASSERT_EQ(sandbox.boxes.count(), 2u);

    // Shift repeats the element without asking.
    keys.held = Qt::ShiftModifier;
    view->selectAll(true);
    run(u"EditorPopupEncloseInCustomElement");
    EXPECT_EQ(sandbox.boxes.count(), 2u);
    EXPECT_EQ(text(), "<span class=\"x\"><span class=\"x\">a</span></span>\n<span class=\"x\"><span class=\"x\">b</span></span>");
    // Without Shift the dialog offers the element last used.
    keys.held = Qt::NoModifier;
    sandbox.boxes.answer(IDCANCEL);
    run(u"EditorPopupEncloseInCustomElement");
    ASSERT_EQ(sandbox.boxes.count(), 3u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[2].inputText), "span class=\"x\"");
}

TEST_F(InsertConvert, ConversionsReplaceTheSelectionAndCountTheirChanges)
{
    const struct {
        const char16_t* item;
        const char* source;
        const char* result;
        const char* status;
    } cases[] = {
        {u"EditorPopupConvertToEntities", "x<a>&b", "x&lt;a&gt;&amp;b", "3 characters changed to entities."},
        {u"EditorPopupConvertToEntities", "&lt;", "&amp;lt;", "1 character changed to entities."},
        {u"ConvertNonASCIIToReferences", "plain", "plain", "No characters were changed to character references."},
        {u"ConvertNonASCIIToReferences", "caf\xC3\xA9", "caf&#233;", "1 character was changed to a character reference."},
        {u"ConvertToReferences", "A", "&#65;", "1 character was changed to a character reference."},
        {u"EditorPopupChangeReferencesToChars", "&amp;&#65;", "&A", "2 character references were changed to characters."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(u8(c.item) + ": " + c.source);
        KyEditView* view = open(c.source);
        view->selectAll(true);
        run(c.item);
        EXPECT_EQ(text(), c.result);
        EXPECT_EQ(status(), green(c.status));
        if (std::string(c.source) != c.result) {
            view->undo();
            EXPECT_EQ(text(), c.source);
        }
    }
    // Without a selection nothing is converted and nothing said.
    KyEditView* view = open("<b>");
    view->setCursorOffsetRaw(1);
    run(u"EditorPopupConvertToEntities");
    EXPECT_EQ(text(), "<b>");
    EXPECT_EQ(status(), "-");
    // A read-only document is refused instead of reported as changed.
    view->selectAll(true);
    document->editDoc->setReadOnly(true);
    run(u"EditorPopupConvertToEntities");
    EXPECT_EQ(text(), "<b>");
    EXPECT_EQ(status(), "<b><font color=\"#FF0000\">" + u8(ReadOnlyRefusal) + "</font></b>");
}

// The date, time and colour items, the enclose items and the conversions are repeated by F4 and
// Shift+F4 typed into the focused pane: the command runs again on the selection of the other pane's
// document, the colour dialog asks again, and Shift+F4 reuses the custom element without asking.
TEST_F(InsertConvert, F4AndShiftF4RepeatTheCommandInTheFocusedPane)
{
    KyFakeDialogs dialogs;
    program->interfaceRecord->flags40 |= interfaceclass::Flags40SplitView;
    form->updateView(0);
    ASSERT_FALSE(form->pane2->isHidden());
    fileinfoclass* a = openIn(form->pane1, "a.html");
    fileinfoclass* b = openIn(form->pane2, "b.html");
    ASSERT_EQ(form->selectTab(form->pane1->tabs, a, 0), 0);
    const struct {
        const char16_t* item;
        const char* source;
        const char* result;
    } cases[] = {
        {u"TagsDateTimeDate2", "x", "3/5/2024"},
        {u"TagsDateTimeDateTime", "x", "2024-03-05 14:07:09"},
        {u"TagsColor", "x", "#ff0000"},
        {u"EditorPopupEncloseInLI", "a\nb", "<li>a</li>\n<li>b</li>"},
        {u"EditorPopupEncloseInP", "a", "<p>a</p>"},
        {u"EditorPopupConvertToEntities", "x<a>&b", "x&lt;a&gt;&amp;b"},
        {u"ConvertNonASCIIToReferences", "A caf\xC3\xA9", "A caf&#233;"},
        {u"ConvertToReferences", "A", "&#65;"},
        {u"EditorPopupChangeReferencesToChars", "&amp;&#65;", "&A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(u8(c.item));
        dialogs.script.assign(3, colour(0x0000FF));
        dialogs.colorsOffered.clear();
        setSelected(form->pane1, a, c.source);
        run(c.item);
        EXPECT_EQ(u8(a->editDoc->text()), c.result);
        for (const Qt::KeyboardModifiers held : {Qt::NoModifier, Qt::ShiftModifier}) {
            setSelected(form->pane2, b, c.source);
            QTest::keyClick(form->LMDEdit2, Qt::Key_F4, held);
            EXPECT_EQ(u8(b->editDoc->text()), c.result) << (held ? "Shift+F4" : "F4") << " in pane 2";
        }
        EXPECT_EQ(u8(a->editDoc->text()), c.result) << "pane 1 is left alone";
        if (std::u16string(c.item) == u"TagsColor") {
            EXPECT_EQ(dialogs.colorsOffered.size(), 3u) << "each repeat asks for the colour";
        }
    }
    // End Lines in <br> is no insertion of its own: F4 repeats the command before it.
    setSelected(form->pane1, a, "a");
    run(u"EditorPopupEndInBR");
    EXPECT_EQ(u8(a->editDoc->text()), "a<br>");
    setSelected(form->pane2, b, "&#65;");
    QTest::keyClick(form->LMDEdit2, Qt::Key_F4);
    EXPECT_EQ(u8(b->editDoc->text()), "A");

    // The custom element: F4 asks again with the element offered, Shift+F4 does not ask.
    setSelected(form->pane1, a, "a");
    sandbox.boxes.script({IDOK, std::nullopt, std::u16string(u"em")});
    run(u"EditorPopupEncloseInCustomElement");
    EXPECT_EQ(u8(a->editDoc->text()), "<em>a</em>");
    setSelected(form->pane2, b, "b");
    sandbox.boxes.script({IDOK, std::nullopt, std::u16string(u"q")});
    QTest::keyClick(form->LMDEdit2, Qt::Key_F4);
    EXPECT_EQ(u8(b->editDoc->text()), "<q>b</q>");
    ASSERT_EQ(sandbox.boxes.count(), 2u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[1].inputText), "em");
    setSelected(form->pane1, a, "a");
    QTest::keyClick(form->LMDEdit1, Qt::Key_F4, Qt::ShiftModifier);
    EXPECT_EQ(u8(a->editDoc->text()), "<q>a</q>");
    EXPECT_EQ(sandbox.boxes.count(), 2u) << "Shift+F4 uses the element remembered";
}

}  // namespace

QM_GUI_TEST_MAIN()
