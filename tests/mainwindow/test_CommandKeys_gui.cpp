// The keys of the main window's commands and menus from a focused edit view of either pane: every
// command's key reaches its command and types nothing (also while the command is disabled), the
// validation-mode keys and Ctrl+Tab run their commands, and every menu of the menu bar opens from
// the keyboard, its access letters unique in the bar and in each menu.
#include "MainWindowTestSupport.h"

#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyEditorPane.h"
#include "fileinfoclass.h"
#include "interfaceclass.h"
#include "tabinfoclass.h"

#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTest>

#include <fstream>
#include <map>
#include <set>

using namespace coretest;

namespace {

class CommandKeys : public mwtest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        showForm();
        if (HasFatalFailure()) return;
        bindSpy();
        program->runtime.startupComplete = 1;
        program->interfaceRecord->setDefaultJobSubtype(0);
        a = open("a.html", "<p>a</p>\n");
        b = open("b.html", "<p>b</p>\n");
        // Pane 1 shows a, pane 2 shows b.
        ASSERT_EQ(form->selectTab(form->pane1->tabs, a, 0), 0);
        ASSERT_EQ(form->selectTab(form->pane2->tabs, b, 0), 0);
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    fileinfoclass* open(const std::string& name, const std::string& text)
    {
        const std::string path = sandbox.sandbox.path("home") + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        EXPECT_EQ(form->file().addNewFileTab(KyWide::fromUtf8(path).c_str(), 0), 0) << name;
        return form->getActiveFileInfoClassPtr();
    }
    // The engine offers nine modes and the link check: the Validate menu gets Alt+0 .. Alt+9, Alt+L.
    void makeModeItems()
    {
        const std::vector<const char16_t*> names{u"Errors and warnings", u"Errors only", u"Accessibility", u"Four",
                                                 u"Five", u"Six", u"Seven", u"Eight", u"Nine"};
        spy.scriptInteger("QXEGetIntegerEZ", QXEConfigIntModeCount, static_cast<int64_t>(names.size()) + 1, -1);
        for (const char16_t* name : names) spy.scriptText("QXEGetString2W", QXEConfigModeName, name, 1);
        spy.scriptInteger("QXEGetIntegerEZ", QXEConfigIntLinksOnlyOffered, 1, 1);
        Q_EMIT form->validate().validateMenu->aboutToShow();
    }
    // A key as the keyboard sends it (Shift+Tab comes as Backtab), to the focused view.
    static void press(KyEditView* view, const QKeyCombination& key)
    {
        view->setFocus(Qt::OtherFocusReason);
        Qt::Key code = key.key();
        if (code == Qt::Key_Tab && (key.keyboardModifiers() & Qt::ShiftModifier)) code = Qt::Key_Backtab;
        QTest::keyClick(view, code, key.keyboardModifiers());
    }
    std::string texts() const { return u8(a->editDoc->text()) + "|" + u8(b->editDoc->text()); }

    fileinfoclass* a = nullptr;
    fileinfoclass* b = nullptr;
};

TEST_F(CommandKeys, EveryCommandKeyReachesItsCommandFromEitherPaneAndTypesNothing)
{
    makeModeItems();
    // Every action with a key: the registry's and the Validate menu's mode items. Their work is
    // replaced by a count, so that closing and opening commands leave the documents in place.
    std::map<QAction*, int> runs;
    std::vector<QAction*> keyed;
    std::vector<QAction*> all = form->actions.all();
    for (QAction* item : form->validate().validateMenu->actions()) all.push_back(item);
    for (QAction* action : all) {
        if (action->shortcuts().isEmpty()) continue;
        keyed.push_back(action);
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        QObject::connect(action, &QAction::triggered, [&runs, action] { ++runs[action]; });
    }
    std::set<QString> keys;
    for (QAction* action : keyed) keys.insert(action->shortcut().toString());
    for (const char* expected : {"Alt+0", "Alt+1", "Alt+8", "Alt+9", "Alt+L", "Ctrl+Tab", "Ctrl+Shift+Tab", "Alt+W",
                                 "Shift+Tab", "F6", "Ctrl+S"})
        EXPECT_EQ(keys.count(QString::fromLatin1(expected)), 1u) << expected;

    const std::string before = texts();
    for (KyEditView* view : {form->LMDEdit1, form->LMDEdit2}) {
        for (QAction* action : keyed) {
            for (const QKeySequence& key : action->shortcuts()) {
                action->setEnabled(true);
                runs.clear();
                press(view, key[0]);
                const std::string what = action->objectName().toStdString() + " " + action->text().toStdString()
                                         + " " + key.toString().toStdString()
                                         + (view == form->LMDEdit1 ? " in pane 1" : " in pane 2");
                EXPECT_EQ(runs[action], 1) << what;
                EXPECT_EQ(runs.size(), 1u) << what << ": one command runs";
                EXPECT_EQ(texts(), before) << what;
            }
        }
    }
}

TEST_F(CommandKeys, AKeyOfADisabledCommandTypesNothing)
{
    makeModeItems();
    QAction* full = nullptr;
    for (QAction* item : form->validate().validateMenu->actions())
        if (item->shortcut() == QKeySequence(QStringLiteral("Alt+1"))) full = item;
    ASSERT_NE(full, nullptr);
    full->setEnabled(false);
    const std::string before = texts();
    for (KyEditView* view : {form->LMDEdit1, form->LMDEdit2}) {
        press(view, QKeyCombination(Qt::AltModifier, Qt::Key_1));
        press(view, QKeyCombination(Qt::AltModifier | Qt::ShiftModifier, Qt::Key_Q));
    }
    EXPECT_EQ(texts(), before) << "neither a disabled command's key nor another Alt+character is typed";
}

TEST_F(CommandKeys, ModeKeysValidateWithTheirModeAndCtrlTabWalksTheDocuments)
{
    const std::vector<const char16_t*> names{u"Errors and warnings", u"Errors only"};
    spy.scriptInteger("QXEGetIntegerEZ", QXEConfigIntModeCount, 3, -1);
    for (const char16_t* name : names) spy.scriptText("QXEGetString2W", QXEConfigModeName, name, 1);
    // The second start-up stage makes the mode items: their keys work before the menu ever opened.
    idle(2);
    ASSERT_FALSE(form->validate().validateMenu->actions().isEmpty());
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const int64_t marked = spy.callCount();
    press(form->LMDEdit1, QKeyCombination(Qt::AltModifier, Qt::Key_3));
    const std::vector<std::string> calls = spy.calls();
    bool ran = false;
    for (size_t i = static_cast<size_t>(marked); i < calls.size(); ++i)
        if (calls[i].find("QXERunJob(") != std::string::npos) ran = true;
    EXPECT_TRUE(ran) << "Alt+3 validates";
    // No key of a mode that is not offered is typed either.
    press(form->LMDEdit1, QKeyCombination(Qt::AltModifier, Qt::Key_7));
    EXPECT_EQ(a->get_jobsubtype(), 2) << "with mode 2, kept as the document's own";
    EXPECT_EQ(texts(), "<p>a</p>\n|<p>b</p>\n");

    // Pane 2 shows b, the second of two: Ctrl+Tab wraps to a, Ctrl+Shift+Tab goes back to b.
    form->activeEdit = form->LMDEdit2;
    press(form->LMDEdit2, QKeyCombination(Qt::ControlModifier, Qt::Key_Tab));
    EXPECT_EQ(form->pane2->tabs->currentIndex(), 0);
    EXPECT_EQ(form->LMDEdit2->editDocument(), a->editDoc);
    press(form->LMDEdit2, QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Tab));
    EXPECT_EQ(form->pane2->tabs->currentIndex(), 1);
    EXPECT_EQ(form->LMDEdit2->editDocument(), b->editDoc);
    EXPECT_EQ(texts(), "<p>a</p>\n|<p>b</p>\n");
}

// The access letter of a caption ("Vie&w": w), 0 without one.
QChar accessLetter(const QString& caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&') continue;
        if (caption[i + 1] != u'&') return caption[i + 1].toLower();
        ++i;
    }
    return QChar();
}

// Every visible item of a menu (or the bar) has a letter of its own there; submenus likewise.
void expectUniqueLetters(const QList<QAction*>& items, const std::string& where)
{
    std::map<QChar, QString> taken;
    for (QAction* item : items) {
        if (item->isSeparator() || !item->isVisible()) continue;
        const QChar letter = accessLetter(item->text());
        if (!letter.isNull()) {
            const auto [at, fresh] = taken.emplace(letter, item->text());
            EXPECT_TRUE(fresh) << where << ": \"" << item->text().toStdString() << "\" and \""
                               << at->second.toStdString() << "\" share their letter";
        }
        if (QMenu* sub = item->menu()) expectUniqueLetters(sub->actions(), where + " > " + item->text().toStdString());
    }
}

TEST_F(CommandKeys, EveryMenuOpensFromTheKeyboardAndItsLettersAreItsOwn)
{
    makeModeItems();
    expectUniqueLetters(form->menuBar()->actions(), "the menu bar");

    const std::string before = texts();
    for (QAction* title : form->menuBar()->actions()) {
        QMenu* menu = title->menu();
        if (!menu || !title->isVisible()) continue;
        const QChar letter = accessLetter(title->text());
        ASSERT_FALSE(letter.isNull()) << title->text().toStdString();
        const auto key = static_cast<Qt::Key>(Qt::Key_A + (letter.unicode() - u'a'));
        for (KyEditView* view : {form->LMDEdit1, form->LMDEdit2}) {
            // Alt alone, then the letter, as the keyboard's menu access works everywhere.
            view->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(view, Qt::Key_Alt, Qt::AltModifier);
            QWidget* focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            QTest::keyClick(focused, key);
            EXPECT_TRUE(menu->isVisible()) << "Alt, then " << letter.toLatin1() << ": " << title->text().toStdString();
            menu->close();
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(), Qt::Key_Escape);
            // Alt with the letter opens it too, unless a command's key takes that (Close Complete's Alt+W).
            const QKeySequence altLetter(QKeyCombination(Qt::AltModifier, key));
            bool taken = false;
            for (QAction* action : form->findChildren<QAction*>())
                if (action->shortcuts().contains(altLetter)) taken = true;
            if (taken) continue;
            view->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(view, key, Qt::AltModifier);
            EXPECT_TRUE(menu->isVisible()) << "Alt+" << letter.toLatin1() << ": " << title->text().toStdString();
            menu->close();
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(), Qt::Key_Escape);
        }
    }
    EXPECT_EQ(texts(), before);
}

}  // namespace

QM_GUI_TEST_MAIN()
