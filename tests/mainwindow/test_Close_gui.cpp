// Closing documents in the real main window offscreen, on fixtures copied to a temporary folder:
// Ctrl+W with and without the save question, Close All with "Save &All" and "Save N&one", the
// shut-down passes with the open-documents list they leave for the next start, and Close Complete.
// Questions are answered by the message-box recorder; the save answers go through the window's
// close-saver seam, which records what would be saved.
#include "MainWindowTestSupport.h"

#include "KyCodePage.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyException.h"
#include "KyFakeServices.h"
#include "KyFile.h"
#include "KyFileOps.h"
#include "KyRecoveryCopies.h"
#include "KyRegistryExW.h"
#include "KyStopSignals.h"
#include "KyValidationRuns.h"
#include "StringArrayStore.h"
#include "fileinfoclass.h"
#include "prgconfigclass.h"
#include "tabinfoclass.h"

#include "KyEditorPane.h"
#include "KyStatusBar.h"
#include "TQMVQEForm.h"

#include <QAction>
#include <QCoreApplication>
#include <QTabBar>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace coretest;

namespace {

constexpr int Save = 100;
constexpr int DontSave = 101;
constexpr int SaveAll = 102;
constexpr int SaveNone = 103;

const std::string ChangedOnDisk =
    "This file has also changed on disk. If you save, then the changes on disk will be lost.";

class Closing : public mwtest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Closing the window runs the real shut-down.
        QMVGetEditorLinks().shutdown = nullptr;
        ASSERT_TRUE(program->readRegistryInfo());
        folder = sandbox.sandbox.root / "docs";
        mwtest::copyFixtures("closing", folder);
        form = std::make_unique<TQMVQEForm>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(mwtest::runUntil([this] { return form->isStartupComplete(); }, 5000));
        KyFileFeature::closeSaver = [this](QTabBar*, fileinfoclass* document) {
            StrStore name;
            document->getFilename(name, 1);
            saved.push_back(u8(name));
            suspendedWhileSaving =
                form->suspendCounters.isWBRefreshSuspended() && form->suspendCounters.isDynamicHelpSuspended();
            if (throwOnSave) throw Exception(u"the disk went away");
            return saveResult;
        };
    }
    void TearDown() override
    {
        KyFileFeature::closeSaver = nullptr;
        MainWindowTest::TearDown();
    }

    std::string path(const std::string& name) const { return (folder / name).string(); }
    fileinfoclass* open(const std::string& name)
    {
        EXPECT_EQ(form->file().addNewFileTab(KyWide::fromUtf8(path(name)).c_str()), 0) << name;
        return byName(name);
    }
    fileinfoclass* byName(const std::string& name) const
    {
        QTabBar* tabs = form->pane1->tabs;
        for (int i = 0; i < tabs->count(); ++i)
            if (fileinfoclass* document = tabinfoclass::getFileInfoClassPtr(tabs, i))
                if (u8(document->path) == path(name)) return document;
        return nullptr;
    }
    // The names of pane 1's tabs in order (a pane left empty may get an Untitled placeholder).
    std::vector<std::string> tabs() const
    {
        std::vector<std::string> out;
        QTabBar* bar = form->pane1->tabs;
        for (int i = 0; i < bar->count(); ++i) {
            StrStore name;
            fileinfoclass* document = tabinfoclass::getFileInfoClassPtr(bar, i);
            if (document && document->localFile) out.push_back(u8(document->getFilename(name, 1)));
        }
        return out;
    }
    std::string current() const
    {
        StrStore name;
        fileinfoclass* document = tabinfoclass::getFileInfoClassPtr(form->pane1->tabs, -1);
        return document ? u8(document->getFilename(name, 1)) : "";
    }
    void type(fileinfoclass* document)
    {
        document->editDoc->insertText(0, u"<!-- typed -->");
        ASSERT_TRUE(document->editDoc->isModified());
    }
    void select(const std::string& name)
    {
        form->pane1->tabs->setCurrentIndex(tabinfoclass::getFileInfoClassIndex(form->pane1->tabs, byName(name)));
    }
    // A command by its key, pressed in the editor of pane 1.
    void press(int key, Qt::KeyboardModifiers modifiers)
    {
        form->activateWindow();
        form->LMDEdit1->setFocus();
        QTest::keyClick(form->LMDEdit1, static_cast<Qt::Key>(key), modifiers);
    }
    std::string status() const { return form->HTMLStatusBar->panelText(3).toStdString(); }
    static std::string green(const std::string& text) { return "<b><font color=\"#008000\">" + text + "</font></b>"; }
    static std::string red(const std::string& text) { return "<b><font color=\"#FF0000\">" + text + "</font></b>"; }
    std::string fixture(const std::string& name) const
    {
        return readFile((std::filesystem::path(QM_TEST_DATA) / "fixtures/closing" / name).string());
    }
    std::vector<std::string> captions(size_t box) const
    {
        std::vector<std::string> out;
        for (const KyMessageBoxButton& button : sandbox.boxes.boxes.at(box).buttons)
            out.push_back(u8(button.caption));
        return out;
    }
    std::string boxText(size_t box) const { return u8(sandbox.boxes.boxes.at(box).text); }
    std::vector<std::string> stored() const
    {
        StringArrayStore list;
        KyRegistryExW registry;
        list.readFromRegistry(&registry, HKEY_CURRENT_USER, KyFileFeature::LastOpenFilesKey,
                              KyFileFeature::LastOpenFilesCount, 0);
        return texts(list);
    }

    std::filesystem::path folder;
    std::vector<std::string> saved;
    int saveResult = 0;
    bool throwOnSave = false;
    bool suspendedWhileSaving = false;
};

// ---- Ctrl+W ----

TEST_F(Closing, AnEmptyWindowHasNothingToCloseOrAsk)
{
    press(Qt::Key_W, Qt::ControlModifier);
    form->file().FileCloseAllClick();
    EXPECT_EQ(form->closeAllFiles(0x18), 0);
    EXPECT_EQ(form->closeAllFiles(0x0B), 0);
    EXPECT_EQ(sandbox.boxes.boxes.size(), 0u);
}

TEST_F(Closing, CtrlWClosesAnUnchangedDocumentUnaskedAndSelectsItsRightNeighbour)
{
    const struct {
        const char* selected;
        std::vector<std::string> left;
        const char* next;
    } cases[] = {{"b.html", {"a.html", "c.html"}, "c.html"},
                 {"c.html", {"a.html", "b.html"}, "b.html"},  // the new last tab
                 {"a.html", {"b.html", "c.html"}, "b.html"}};
    for (const auto& c : cases) {
        for (const char* name : {"a.html", "b.html", "c.html"})
            open(name);
        select(c.selected);
        press(Qt::Key_W, Qt::ControlModifier);
        EXPECT_EQ(tabs(), c.left) << c.selected;
        EXPECT_EQ(current(), c.next) << c.selected;
        EXPECT_EQ(form->LMDEdit1->editDocument(), byName(c.next)->editDoc) << "the pane shows it";
        EXPECT_EQ(status(), green(std::string("Closed \"") + c.selected + "\"."));
        EXPECT_EQ(sandbox.boxes.boxes.size(), 0u);
        form->closeAllFiles(0x0B);
    }
}

TEST_F(Closing, CtrlWOnAChangedDocumentAsksAndDontSaveLeavesTheFileAsItWas)
{
    open("a.html");
    fileinfoclass* b = open("b.html");
    type(b);
    sandbox.boxes.answer(DontSave);
    press(Qt::Key_W, Qt::ControlModifier);
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    const KyMessageBoxContent& box = sandbox.boxes.boxes[0];
    EXPECT_EQ(u8(box.caption), "Quillmark: Save Changes?");
    EXPECT_EQ(u8(box.mainInstruction), "Save changes?");
    EXPECT_EQ(u8(box.text), "Save changes to \"b.html\"?");
    EXPECT_EQ(box.icon, KyMessageBoxIcon::Question);
    EXPECT_TRUE(box.topmost);
    EXPECT_EQ(captions(0), (std::vector<std::string>{"&Save", "Do&n't Save", "Cancel"}));
    EXPECT_TRUE(box.footer.empty());
    EXPECT_EQ(tabs(), std::vector<std::string>{"a.html"});
    EXPECT_EQ(readFile(path("b.html")), fixture("b.html"));
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(status(), green("Closed \"b.html\"."));
}

// Cancel, and a box that ends with none of the offered answers, keep the document and its text.
TEST_F(Closing, CancelOrAnyOtherAnswerKeepsTheDocumentAndItsText)
{
    fileinfoclass* a = open("a.html");
    type(a);
    for (const int answer : {IDCANCEL, IDOK, IDNO, 0, 104}) {
        sandbox.boxes.answer(answer);
        EXPECT_EQ(form->file().closeFileTabWithIndex(nullptr, -1, KyFileFeature::CloseOfferCancel), 1) << answer;
        ASSERT_EQ(byName("a.html"), a) << answer;
        EXPECT_TRUE(a->editDoc->isModified());
        EXPECT_EQ(u8(a->editDoc->text()).rfind("<!-- typed -->", 0), 0u);
    }
    EXPECT_EQ(sandbox.boxes.boxes.size(), 5u);
    EXPECT_TRUE(saved.empty());
}

TEST_F(Closing, SaveAnswersSaveFirstAndAFailedSaveKeepsTheDocument)
{
    const struct {
        int saveResult;
        int closeResult;
        bool closed;
    } cases[] = {{0, 0, true}, {1, 1, false}, {-6, -3, false}, {-2, -3, false}};
    for (const auto& c : cases) {
        fileinfoclass* a = open("a.html");
        type(a);
        saved.clear();
        saveResult = c.saveResult;
        sandbox.boxes.answer(Save);
        EXPECT_EQ(form->file().closeFileTab(nullptr, a, KyFileFeature::CloseOfferCancel), c.closeResult)
            << c.saveResult;
        EXPECT_EQ(saved, std::vector<std::string>{"a.html"}) << c.saveResult;
        EXPECT_EQ(byName("a.html") == nullptr, c.closed) << c.saveResult;
        if (!c.closed) {
            EXPECT_TRUE(a->editDoc->isModified());
            form->closeAllFiles(0x0B);
        }
    }
    // Saving without the question: the same results, no box.
    const size_t boxes = sandbox.boxes.boxes.size();
    fileinfoclass* a = open("a.html");
    type(a);
    saveResult = -6;
    EXPECT_EQ(form->file().closeFileTab(nullptr, a, KyFileFeature::CloseSaveUnasked), -3);
    saveResult = 0;
    EXPECT_EQ(form->file().closeFileTab(nullptr, a, KyFileFeature::CloseSaveUnasked), 0);
    EXPECT_EQ(byName("a.html"), nullptr);
    EXPECT_EQ(sandbox.boxes.boxes.size(), boxes);
}

// The same answers through the window's own save, once the window saves documents.
TEST_F(Closing, TheSaveAnswerWritesTheFileAndAFailedWriteKeepsTheDocument)
{
    KyFileFeature::closeSaver = nullptr;
    fileinfoclass* probe = open("c.html");
    type(probe);
    // A save that answers "cancelled" and leaves the file alone is a fault, not a reason to skip.
    ASSERT_EQ(form->file().saveFileTab(nullptr, probe, nullptr, 0), 0);
    ASSERT_NE(readFile(path("c.html")), fixture("c.html"));
    EXPECT_FALSE(probe->editDoc->isModified());

    fileinfoclass* a = open("a.html");
    type(a);
    sandbox.boxes.answer(Save);
    EXPECT_EQ(form->file().closeFileTab(nullptr, a, KyFileFeature::CloseOfferCancel), 0);
    EXPECT_EQ(byName("a.html"), nullptr);
    EXPECT_EQ(readFile(path("a.html")).rfind("<!-- typed -->", 0), 0u);

    // The folder is gone: the write fails, the document stays open and changed.
    fileinfoclass* b = open("b.html");
    type(b);
    std::filesystem::remove_all(folder);
    sandbox.boxes.answer(Save);
    EXPECT_EQ(form->file().closeFileTab(nullptr, b, KyFileFeature::CloseOfferCancel), -3);
    EXPECT_EQ(byName("b.html"), b);
    EXPECT_TRUE(b->editDoc->isModified());
}

TEST_F(Closing, AFileChangedOnDiskAddsTheWarningToTheQuestion)
{
    KyFakeClock clock;
    fileinfoclass* a = open("a.html");
    {
        std::ofstream out(path("a.html"), std::ios::binary | std::ios::app);
        out << "<!-- another program -->\n";
    }
    clock.advance(1000);
    ASSERT_EQ(form->file().checkForFileTimeChange(1u, nullptr), 1) << "the change on disk goes unnoticed";
    clock.advance(1000);
    type(a);
    sandbox.boxes.answer(IDCANCEL);
    EXPECT_EQ(form->file().closeFileTab(nullptr, a, KyFileFeature::CloseOfferCancel), 1);
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].mainInstruction), "Save changes?\n\n" + ChangedOnDisk);
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].footer), ChangedOnDisk);
    EXPECT_EQ(sandbox.boxes.boxes[0].footerIcon, KyMessageBoxIcon::Warning);
}

// ---- Close All ----

TEST_F(Closing, CloseAllAsksFromTheLastTabAndSaveNoneConfirmsOnceAndClosesAllUnsaved)
{
    for (const char* name : {"a.html", "b.html", "c.html"})
        type(open(name));
    sandbox.boxes.answer(SaveNone);
    sandbox.boxes.answer(IDYES);
    press(Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(sandbox.boxes.boxes.size(), 2u);
    EXPECT_EQ(boxText(0), "Save changes to \"c.html\"?");
    EXPECT_EQ(captions(0), (std::vector<std::string>{"&Save", "Do&n't Save", "Save &All", "Save N&one", "Cancel"}));
    const KyMessageBoxContent& confirm = sandbox.boxes.boxes[1];
    EXPECT_EQ(u8(confirm.caption), "Quillmark: Abandon All Changes?");
    EXPECT_EQ(u8(confirm.mainInstruction), "Save no documents and lose all changes?");
    EXPECT_EQ(u8(confirm.text), "Are you sure you want to lose all unsaved changes made to every open file?");
    EXPECT_EQ(u8(confirm.footer), "Changes to all unsaved files will be lost.");
    EXPECT_EQ(confirm.footerIcon, KyMessageBoxIcon::Warning);
    EXPECT_EQ(captions(1), (std::vector<std::string>{"&Yes", "&No"}));
    EXPECT_TRUE(tabs().empty());
    EXPECT_TRUE(saved.empty());
    for (const char* name : {"a.html", "b.html", "c.html"})
        EXPECT_EQ(readFile(path(name)), fixture(name)) << name;
    EXPECT_EQ(form->suspendCounters.wbRefreshSuspend(), 0);
    EXPECT_EQ(form->suspendCounters.dynamicHelpSuspend(), 0);
}

TEST_F(Closing, SaveAllSavesTheRestUnaskedAndNoOnTheConfirmationCancels)
{
    for (const char* name : {"a.html", "b.html", "c.html"})
        type(open(name));
    sandbox.boxes.answer(SaveNone);
    sandbox.boxes.answer(IDNO);
    EXPECT_EQ(form->closeAllFiles(0), 1);
    EXPECT_EQ(tabs(), (std::vector<std::string>{"a.html", "b.html", "c.html"}));

    sandbox.boxes.boxes.clear();
    sandbox.boxes.answer(SaveAll);
    form->file().FileCloseAllClick();
    EXPECT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(saved, (std::vector<std::string>{"c.html", "b.html", "a.html"}));
    EXPECT_TRUE(suspendedWhileSaving);
    EXPECT_TRUE(tabs().empty());
    EXPECT_EQ(form->suspendCounters.wbRefreshSuspend(), 0);
    EXPECT_EQ(form->suspendCounters.dynamicHelpSuspend(), 0);
}

TEST_F(Closing, CloseAllStopsAtAFailedSaveAndKeepsTheRest)
{
    for (const char* name : {"a.html", "b.html", "c.html"})
        type(open(name));
    sandbox.boxes.answer(DontSave);
    sandbox.boxes.answer(Save);
    saveResult = -6;
    EXPECT_EQ(form->closeAllFiles(0), 1);
    EXPECT_EQ(tabs(), (std::vector<std::string>{"a.html", "b.html"}));
    EXPECT_EQ(sandbox.boxes.boxes.size(), 2u) << "nothing asked after the failure";
}

// One changed document gets the plain question, however many are open: at Close All and at the
// exit's question pass alike.
TEST_F(Closing, OneChangedDocumentGetsNeitherSaveAllNorSaveNone)
{
    const struct {
        std::vector<std::string> open;
        unsigned int closeFlags;   // 0: Close All; 0x18: the exit's first pass, which keeps them open
        std::vector<std::string> left;
    } cases[] = {
        {{"a.html"}, 0, {}},
        {{"a.html", "b.html"}, 0, {}},
        {{"a.html", "b.html"}, 0x18, {"a.html", "b.html"}},
        {{"a.html", "b.html", "c.html"}, 0x18, {"a.html", "b.html", "c.html"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.open.size() * 0x100 + c.closeFlags);
        fileinfoclass* changed = nullptr;
        for (const std::string& name : c.open) changed = open(name);
        type(changed);
        sandbox.boxes.boxes.clear();
        sandbox.boxes.answer(DontSave);
        EXPECT_EQ(form->closeAllFiles(c.closeFlags), 0);
        ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
        EXPECT_EQ(boxText(0), "Save changes to \"" + c.open.back() + "\"?");
        EXPECT_EQ(captions(0), (std::vector<std::string>{"&Save", "Do&n't Save", "Cancel"}));
        EXPECT_EQ(tabs(), c.left);
        EXPECT_EQ(form->closeAllFiles(0x0B), 0);
        ASSERT_TRUE(tabs().empty());
    }
}

TEST_F(Closing, AnExceptionWhileClosingAllIsShownInRedAndCancels)
{
    for (const char* name : {"a.html", "b.html"})
        type(open(name));
    throwOnSave = true;
    sandbox.boxes.answer(Save);
    EXPECT_EQ(form->closeAllFiles(0), 1);
    EXPECT_EQ(status(), red("2021061200: the disk went away"));
    EXPECT_EQ(tabs(), (std::vector<std::string>{"a.html", "b.html"}));
    EXPECT_EQ(form->suspendCounters.wbRefreshSuspend(), 0);
    EXPECT_EQ(form->suspendCounters.dynamicHelpSuspend(), 0);
}

// ---- shut-down passes ----

TEST_F(Closing, TheFirstShutDownPassAsksAboutEachChangedDocumentAndClosesNone)
{
    fileinfoclass* a = open("a.html");
    open("b.html");
    fileinfoclass* c = open("c.html");
    type(a);
    type(c);
    sandbox.boxes.answer(DontSave);
    sandbox.boxes.answer(Save);
    EXPECT_EQ(form->closeAllFiles(0x18), 0);
    ASSERT_EQ(sandbox.boxes.boxes.size(), 2u);
    EXPECT_EQ(boxText(0), "Save changes to \"c.html\"?");
    EXPECT_EQ(boxText(1), "Save changes to \"a.html\"?");
    EXPECT_EQ(saved, std::vector<std::string>{"a.html"});
    EXPECT_EQ(tabs(), (std::vector<std::string>{"a.html", "b.html", "c.html"}));
    EXPECT_TRUE(c->editDoc->isModified());

    sandbox.boxes.answer(IDCANCEL);
    EXPECT_EQ(form->closeAllFiles(0x18), 1);
    EXPECT_EQ(tabs().size(), 3u);
}

TEST_F(Closing, AQuitSignalPassAsksNothingAndTheLastPassClosesUnasked)
{
    for (const char* name : {"a.html", "b.html", "c.html"})
        type(open(name));
    EXPECT_EQ(form->closeAllFiles(0x1A), 0);
    EXPECT_EQ(tabs().size(), 3u);
    EXPECT_EQ(form->closeAllFiles(0x0B), 0);
    EXPECT_TRUE(tabs().empty());
    EXPECT_EQ(sandbox.boxes.boxes.size(), 0u);
    EXPECT_TRUE(saved.empty());
    for (const char* name : {"a.html", "b.html", "c.html"})
        EXPECT_EQ(readFile(path(name)), fixture(name)) << name;
}

TEST_F(Closing, TheOpenDocumentsListNamesEveryTabAndIsWrittenOnlyWhenItChanged)
{
    open("a.html");
    // An Untitled document has no file to reopen.
    auto* untitled = new fileinfoclass(KyGetMainWindowTabs()->documentRecords());
    KyGetMainWindowTabs()->documentRecords()->add(untitled);
    ASSERT_GE(tabinfoclass::addNewTabNew(KyGetMainWindowTabs()->tabRecords(), KyGetMainWindowTabs()->documentRecords(), untitled), 0);
    for (const char* name : {"b.html", "c.html"})
        open(name);
    ASSERT_EQ(form->pane1->tabs->count(), 4);
    // Read (and so written) as windows-1252.
    byName("b.html")->codePage = byName("b.html")->sourceCodePage = 1252;
    form->saveLastOpenFiles(0);
    EXPECT_EQ(stored(), (std::vector<std::string>{path("a.html"), path("b.html"), path("c.html")}));
    {
        StringArrayStore list;
        KyRegistryExW registry;
        list.readFromRegistry(&registry, HKEY_CURRENT_USER, KyFileFeature::LastOpenFilesKey, -2, 0);
        EXPECT_EQ(list.getIntOption(1, KyFileFeature::LastOpenFilesCodePageOption), 1252);
        // a.html declares nothing and is valid UTF-8: it was read, and is listed, as UTF-8.
        EXPECT_EQ(list.getIntOption(0, KyFileFeature::LastOpenFilesCodePageOption), KyCodePage::CP_UTF8);
    }

    // Written by someone else meanwhile: the same documents write nothing.
    {
        KyRegistryExW registry;
        ASSERT_TRUE(registry.OpenKey(KyFileFeature::LastOpenFilesKey, true));
        registry.WriteString(u"String0", u"/elsewhere.html", 0);
        registry.CloseKey();
    }
    form->saveLastOpenFiles(2);
    EXPECT_EQ(stored().at(0), "/elsewhere.html");

    form->file().closeFileTab(nullptr, byName("b.html"), 0);
    form->saveLastOpenFiles(0);
    EXPECT_EQ(stored(), (std::vector<std::string>{path("a.html"), path("c.html")}));

    // Names that differ only in case are two files.
    std::filesystem::copy_file(folder / "a.html", folder / "A.html");
    open("A.html");
    form->saveLastOpenFiles(0);
    EXPECT_EQ(stored(), (std::vector<std::string>{path("a.html"), path("c.html"), path("A.html")}));

    // Without the reopen option nothing is written.
    program->configRecord->flags40 &= ~prgconfigclass::Flags40ReopenDocuments;
    form->file().closeFileTab(nullptr, byName("a.html"), 0);
    form->saveLastOpenFiles(0);
    EXPECT_EQ(stored().size(), 3u);
}

TEST_F(Closing, ClosingTheWindowAsksAndCancelKeepsTheWindowAndTheText)
{
    fileinfoclass* a = open("a.html");
    open("b.html");
    type(a);
    sandbox.boxes.answer(IDCANCEL);
    form->close();
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(boxText(0), "Save changes to \"a.html\"?");
    EXPECT_EQ(tabs(), (std::vector<std::string>{"a.html", "b.html"}));
    EXPECT_TRUE(a->editDoc->isModified());
    EXPECT_EQ(u8(a->editDoc->text()).rfind("<!-- typed -->", 0), 0u);

    // Don't Save: the window goes, the file stays as it was, and both documents are listed for the
    // next start although one was asked about.
    sandbox.boxes.answer(DontSave);
    form->close();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !form->isVisible(); }, 5000));
    EXPECT_EQ(readFile(path("a.html")), fixture("a.html"));
    EXPECT_EQ(stored(), (std::vector<std::string>{path("a.html"), path("b.html")}));
    EXPECT_TRUE(tabs().empty());
}

// ---- a stop signal ----

// SIGTERM cannot ask: the changed documents (an Untitled one too) go to recovery copies, the
// unchanged one does not, the files stay as they were, and the window closes as "-Quit" does.
TEST_F(Closing, AStopSignalKeepsEachChangedDocumentInARecoveryCopyAndClosesTheWindow)
{
    fileinfoclass* a = open("a.html");
    open("b.html");
    type(a);
    press(Qt::Key_N, Qt::ControlModifier);
    fileinfoclass* untitled = form->getActiveFileInfoClassPtr();
    ASSERT_NE(untitled, nullptr);
    ASSERT_FALSE(untitled->localFile);
    untitled->editDoc->insertText(0, u"untitled notes");
    static std::atomic<bool> stopRequested{false};
    form->quitOnStopSignals(KyStopSignals::installNotifying(&stopRequested));
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(mwtest::runUntil([this] { return !form->isVisible(); }, 10000)) << "the window stayed";

    const std::vector<KyRecoveryCopies::Copy> copies = KyRecoveryCopies::list(KyFileFeature::recoveryFolder());
    ASSERT_EQ(copies.size(), 2u);
    std::string text;
    EXPECT_EQ(u8(copies[0].original), path("a.html"));
    ASSERT_TRUE(KyRecoveryCopies::readText(copies[0], text));
    EXPECT_EQ(text, "<!-- typed -->" + fixture("a.html"));
    EXPECT_EQ(copies[1].original, u"");
    ASSERT_TRUE(KyRecoveryCopies::readText(copies[1], text));
    EXPECT_EQ(text, "untitled notes");
    EXPECT_EQ(readFile(path("a.html")), fixture("a.html"));
    EXPECT_TRUE(sandbox.boxes.boxes.empty()) << "a signal asks nothing";
}

// At the next start each copy is offered: Restore puts the text into its file's document (changed,
// unsaved, one undo step back to the file), or into a new Untitled document; Discard deletes the
// copy; Cancel keeps it for the start after.
TEST_F(Closing, TheNextStartOffersEachCopyAndRestoresItWithoutWritingTheFile)
{
    const std::u16string recovery = KyFileFeature::recoveryFolder();
    ASSERT_FALSE(recovery.empty());
    const auto copyOf = [&](const std::u16string& original, const char16_t* text) {
        KyEditDocument document;
        document.setText(text);
        ASSERT_TRUE(KyRecoveryCopies::write(recovery, &document, original, KyCodePage::CP_UTF8, false));
    };
    copyOf(KyWide::fromUtf8(path("a.html")), u"restored text");
    copyOf(u"", u"untitled notes");
    copyOf(KyWide::fromUtf8(path("b.html")), u"kept for later");
    copyOf(KyWide::fromUtf8(path("c.html")), u"thrown away");
    // A copy whose writing a second signal cut short: its number taken, its description never
    // written, or its text without one. Neither is offered.
    const std::string folder = KyWide::toUtf8(recovery);
    std::ofstream(folder + "/98.info", std::ios::binary).flush();
    std::ofstream(folder + "/98.text", std::ios::binary) << "half";
    std::ofstream(folder + "/97.text", std::ios::binary) << "orphan";
    for (int answer : {Save, Save, IDCANCEL, DontSave})
        sandbox.boxes.answer(answer);
    form->file().offerRecoveryCopies();

    ASSERT_EQ(sandbox.boxes.boxes.size(), 4u);
    EXPECT_EQ(u8(sandbox.boxes.boxes[0].caption), "Quillmark: Recover Unsaved Changes?");
    EXPECT_NE(boxText(0).find(path("a.html")), std::string::npos) << boxText(0);
    EXPECT_NE(boxText(1).find("an Untitled document"), std::string::npos) << boxText(1);
    fileinfoclass* a = byName("a.html");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(u8(a->editDoc->text()), "restored text");
    EXPECT_TRUE(a->editDoc->isModified());
    EXPECT_EQ(readFile(path("a.html")), fixture("a.html")) << "never written unasked";
    a->editDoc->send(QsciScintillaBase::SCI_UNDO);
    EXPECT_EQ(u8(a->editDoc->text()), fixture("a.html"));
    bool untitledFound = false;
    PointerArrayManagerT<fileinfoclass>* records = form->documentRecords();
    ASSERT_NE(records, nullptr);
    for (size_t i = 0; i < records->size(); ++i)
        if (fileinfoclass* d = records->at(i); d && !d->localFile && u8(d->editDoc->text()) == "untitled notes")
            untitledFound = d->editDoc->isModified();
    EXPECT_TRUE(untitledFound);
    EXPECT_EQ(byName("c.html"), nullptr);
    // The restored copies stay until their documents are saved or closed; b.html's for later.
    std::vector<std::string> left;
    for (const KyRecoveryCopies::Copy& copy : KyRecoveryCopies::list(recovery)) left.push_back(u8(copy.original));
    EXPECT_EQ(left, (std::vector<std::string>{path("a.html"), "", path("b.html")}));
}

// A restored copy is the only place of its text until the document is saved: a crash (kill -9)
// before that must find it again at the next start. A save or a close by the user ends it; a stop
// signal replaces it with the document's new copy.
TEST_F(Closing, ARestoredCopyStaysUntilItsDocumentIsSavedOrClosed)
{
    const std::u16string recovery = KyFileFeature::recoveryFolder();
    ASSERT_FALSE(recovery.empty());
    for (const char* name : {"a.html", "b.html", "c.html"}) {
        KyEditDocument document;
        document.setText(u"restored " + KyWide::fromUtf8(name));
        ASSERT_TRUE(KyRecoveryCopies::write(recovery, &document, KyWide::fromUtf8(path(name)), KyCodePage::CP_UTF8, false));
    }
    const auto left = [&] {
        std::vector<std::string> out;
        for (const KyRecoveryCopies::Copy& copy : KyRecoveryCopies::list(recovery)) {
            std::string text;
            EXPECT_TRUE(KyRecoveryCopies::readText(copy, text));
            out.push_back(text);
        }
        return out;
    };
    for (int i = 0; i < 3; ++i) sandbox.boxes.answer(Save);  // "Restore into the Document"
    form->file().offerRecoveryCopies();
    ASSERT_EQ(tabs(), (std::vector<std::string>{"a.html", "b.html", "c.html"}));
    EXPECT_EQ(left(), (std::vector<std::string>{"restored a.html", "restored b.html", "restored c.html"}))
        << "a crash now finds them all at the next start";

    ASSERT_EQ(form->file().saveFileTab(nullptr, byName("a.html"), nullptr, 0), 0);
    EXPECT_EQ(readFile(path("a.html")), "restored a.html");
    EXPECT_EQ(left(), (std::vector<std::string>{"restored b.html", "restored c.html"}));

    sandbox.boxes.answer(DontSave);
    ASSERT_EQ(form->file().closeFileTab(nullptr, byName("b.html"), 0), 0);
    EXPECT_EQ(readFile(path("b.html")), fixture("b.html"));
    EXPECT_EQ(left(), std::vector<std::string>{"restored c.html"});

    // A stop signal's copy of c.html holds what was typed since: the only one offered next time.
    byName("c.html")->editDoc->insertText(0, u"more ");
    EXPECT_EQ(form->file().writeRecoveryCopies(), 1);
    EXPECT_EQ(left(), std::vector<std::string>{"more restored c.html"});
}

// ---- recovery copies while the editor runs ----

// The copies' texts by original ("" for an Untitled document), in copy order.
std::vector<std::pair<std::string, std::string>> copiesIn(const std::u16string& folder,
                                                          KyRecoveryCopies::Which which = KyRecoveryCopies::Which::All)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const KyRecoveryCopies::Copy& copy : KyRecoveryCopies::list(folder, which)) {
        std::string text;
        EXPECT_TRUE(KyRecoveryCopies::readText(copy, text));
        out.emplace_back(u8(copy.original), text);
    }
    return out;
}

// Every changed document, an Untitled one too, is copied in the background by the window's own
// timer, and again after more typing; the files stay as they were, and a second editor would not
// be offered the copies of a running one. A save or a close by the user ends a document's copy.
TEST_F(Closing, ChangedDocumentsAreCopiedInTheBackgroundUntilSavedOrClosed)
{
    const std::u16string recovery = KyFileFeature::recoveryFolder();
    fileinfoclass* a = open("a.html");
    open("b.html");
    type(a);
    press(Qt::Key_N, Qt::ControlModifier);
    fileinfoclass* untitled = form->getActiveFileInfoClassPtr();
    ASSERT_NE(untitled, nullptr);
    untitled->editDoc->insertText(0, u"untitled notes");
    form->file().offerRecoveryCopies();  // as at the start: nothing to offer, the copies begin

    using Copies = std::vector<std::pair<std::string, std::string>>;
    const Copies first{{path("a.html"), "<!-- typed -->" + fixture("a.html")}, {"", "untitled notes"}};
    // The timer's own ticks; the limit is ten times what a copy may take.
    ASSERT_TRUE(mwtest::runUntil([&] { return copiesIn(recovery) == first; }, 10 * KyFileFeature::RecoveryTickMs))
        << "no copies within the time";
    EXPECT_EQ(readFile(path("a.html")), fixture("a.html"));
    EXPECT_TRUE(copiesIn(recovery, KyRecoveryCopies::Which::OnlyLeft).empty()) << "offered while this editor runs";

    a->editDoc->insertText(0, u"more ");
    const Copies second{{path("a.html"), "more <!-- typed -->" + fixture("a.html")}, {"", "untitled notes"}};
    ASSERT_TRUE(mwtest::runUntil([&] { return copiesIn(recovery) == second; }, 10 * KyFileFeature::RecoveryTickMs))
        << "the copy did not follow the typing";

    ASSERT_EQ(form->file().saveFileTab(nullptr, a, nullptr, 0), 0);
    // A copy being written when the save came goes right after that write.
    form->file().waitForRecoveryCopies();
    EXPECT_EQ(copiesIn(recovery), (Copies{{"", "untitled notes"}}));
    sandbox.boxes.answer(DontSave);
    ASSERT_EQ(form->file().closeFileTab(nullptr, untitled, 0), 0);
    EXPECT_TRUE(copiesIn(recovery).empty());
    // Nothing is written for documents without changes.
    EXPECT_EQ(form->file().writeRecoveryCopiesInBackground(), 0);
}

// Each copy is handed to a thread of its own: the window's call only takes the snapshot, and the
// copy of a large document (50 MB) arrives whole. Undone back to its saved text, it goes again.
TEST_F(Closing, ALargeDocumentIsCopiedWholeOffTheWindowsThread)
{
    const std::u16string recovery = KyFileFeature::recoveryFolder();
    fileinfoclass* a = open("a.html");
    std::string big;
    big.reserve(50u << 20);
    while (big.size() < (50u << 20))
        big += "<p>line " + std::to_string(big.size()) + " of a large page, na\xC3\xAFve \xE2\x80\x94</p>\n";
    a->editDoc->setUtf8(big.data(), big.size());
    a->editDoc->setModified(false);
    a->editDoc->insertText(0, u"X");
    form->file().offerRecoveryCopies();
    ASSERT_EQ(form->file().writeRecoveryCopiesInBackground(), 1);
    EXPECT_TRUE(a->copyWriting) << "written on the window's thread";
    form->file().waitForRecoveryCopies();
    EXPECT_FALSE(a->copyWriting);
    const auto copies = copiesIn(recovery);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(copies[0].second == "X" + big) << "the copy is not the text";

    a->editDoc->send(QsciScintillaBase::SCI_UNDO);
    ASSERT_FALSE(a->editDoc->isModified());
    form->file().writeRecoveryCopiesInBackground();
    EXPECT_TRUE(copiesIn(recovery).empty()) << "a copy of the saved text";
}

// The window's call takes none of a large document's text at once: the text is copied a piece at a
// time on later turns of the event loop, so that keys typed meanwhile go in without waiting, and
// the copy then holds them (it starts over when the text changes under it).
TEST_F(Closing, ALargeDocumentsCopyIsTakenAPieceAtATimeBetweenTheKeys)
{
    const std::u16string recovery = KyFileFeature::recoveryFolder();
    fileinfoclass* a = open("a.html");
    const std::string big(20u << 20, 'x');
    a->editDoc->setUtf8(big.data(), big.size());
    a->editDoc->setModified(false);
    a->editDoc->insertText(0, u"X");
    form->file().offerRecoveryCopies();
    ASSERT_EQ(form->file().writeRecoveryCopiesInBackground(), 1);
    QCoreApplication::processEvents();   // a turn of the loop: a piece, not the whole text
    a->editDoc->insertText(0, u"Y");     // typed while the copy is under way
    form->file().waitForRecoveryCopies();
    const auto copies = copiesIn(recovery);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(copies[0].second == "YX" + big) << "the copy is not the text as typed: "
                                                << copies[0].second.substr(0, 4);
    EXPECT_EQ(form->file().writeRecoveryCopiesInBackground(), 0) << "the copy is behind the text";
}

// A copy that cannot be written (its folder is a file: read-only or gone; a full disk) says so
// once in the status bar, asks nothing, and leaves the document and its file alone; once copies
// can be written again they are, and a later failure is told again.
TEST_F(Closing, ACopyThatCannotBeWrittenSaysSoOnceAndTouchesNothing)
{
    const std::u16string recovery = KyFileFeature::recoveryFolder();
    const std::filesystem::path folder = u8(recovery);
    form->file().offerRecoveryCopies();
    fileinfoclass* a = open("a.html");
    const struct {
        const char* name;
        std::function<void()> breakIt, mendIt;
    } cases[] = {
        {"a file in the folder's place",
         [&] {
             std::filesystem::remove_all(folder);
             std::ofstream(folder) << "not a folder";
         },
         [&] { std::filesystem::remove(folder); }},
        {"a full disk", [] { KyFile::setWriteFailureAfter(0, ENOSPC); }, [] { KyFile::setWriteFailureAfter(-1, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        type(a);
        const std::u16string text = a->editDoc->text();
        const std::string onDisk = readFile(path("a.html"));
        c.breakIt();
        form->file().writeRecoveryCopiesInBackground();
        form->file().waitForRecoveryCopies();
        const QString status = form->HTMLStatusBar->panelText(3);
        EXPECT_TRUE(status.contains(QStringLiteral("Recovery copies cannot be written to"))) << status.toStdString();
        // Told once: the next failing tick leaves the status bar to others.
        form->setStatusBarText(u"something else", KyStatusBar::Red);  // a red text is never held back
        a->editDoc->insertText(0, u"!");
        form->file().writeRecoveryCopiesInBackground();
        form->file().waitForRecoveryCopies();
        EXPECT_TRUE(form->HTMLStatusBar->panelText(3).contains(QStringLiteral("something else")));
        EXPECT_EQ(a->editDoc->text(), u"!" + text);
        EXPECT_TRUE(a->editDoc->isModified());
        EXPECT_EQ(readFile(path("a.html")), onDisk);
        EXPECT_TRUE(sandbox.boxes.boxes.empty()) << "a question from a timer";

        c.mendIt();
        form->file().writeRecoveryCopiesInBackground();
        form->file().waitForRecoveryCopies();
        EXPECT_EQ(copiesIn(recovery).size(), 1u);
        ASSERT_EQ(form->file().saveFileTab(nullptr, a, nullptr, 0), 0);
        EXPECT_TRUE(copiesIn(recovery).empty());
    }
}

// Copies kept by an editor that still runs (its session's lock held) are not offered; those of one
// that ended without a word (a crash, kill -9: its lock file left, nobody holding it) are.
TEST_F(Closing, TheStartOffersTheCopiesOfAnEditorThatEndedAndNotThoseOfARunningOne)
{
    const std::u16string recovery = KyFileFeature::recoveryFolder();
    ASSERT_TRUE(KyFileOps::createPrivateFolders(recovery.c_str()));
    std::u16string runningLock;
    const int running = KyFileOps::holdNewLockFile(recovery.c_str(), u"session-", runningLock);
    ASSERT_GE(running, 0);
    const std::u16string endedLock = recovery + u"/session-ended";
    std::ofstream(u8(endedLock)).flush();
    const auto copyOf = [&](const std::string& name, const std::u16string& lock) {
        KyEditDocument document;
        document.setText(u"kept by " + KyWide::fromUtf8(name));
        std::u16string stem;
        const std::u16string session = lock.substr(lock.rfind(u'/') + 1);
        ASSERT_TRUE(KyRecoveryCopies::writeInto(
            recovery, stem,
            KyRecoveryCopies::snapshot(&document, KyWide::fromUtf8(path(name)), KyCodePage::CP_UTF8, false, session)));
    };
    copyOf("a.html", endedLock);
    copyOf("b.html", runningLock);
    sandbox.boxes.answer(Save);
    form->file().offerRecoveryCopies();
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u) << "a running editor's copy was offered";
    EXPECT_NE(boxText(0).find(path("a.html")), std::string::npos);
    ASSERT_NE(byName("a.html"), nullptr);
    EXPECT_EQ(u8(byName("a.html")->editDoc->text()), "kept by a.html");
    EXPECT_EQ(byName("b.html"), nullptr);
    // The restored copy is this editor's now: not offered to another while it runs.
    const std::vector<KyRecoveryCopies::Copy> left = KyRecoveryCopies::list(recovery, KyRecoveryCopies::Which::OnlyLeft);
    EXPECT_TRUE(left.empty()) << left.size();
    KyFileOps::closeLockFile(running, runningLock.c_str());
    ASSERT_EQ(KyRecoveryCopies::list(recovery, KyRecoveryCopies::Which::OnlyLeft).size(), 1u) << "b.html's, now ended";
}

// A session's start clears what editors that ended without a word left in the folder: their
// lock files and the temporary files of copies they were writing, once a minute old and not held;
// a running editor's lock and a writer's file at work stay.
TEST_F(Closing, ASessionClearsTheLockAndPartFilesOfEditorsThatEnded)
{
    const std::filesystem::path folder = sandbox.sandbox.root / "copies";
    std::filesystem::create_directories(folder);
    std::u16string heldName;
    const int held = KyFileOps::holdNewLockFile(KyWide::fromUtf8(folder.string()).c_str(), u"session-", heldName);
    ASSERT_GE(held, 0);
    const auto make = [&](const std::string& name, bool old) {
        std::ofstream(folder / name) << "x";
        if (old)
            std::filesystem::last_write_time(folder / name,
                                             std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5));
    };
    make("session-dead01", true);
    make(".3.text.qmpart-abcdef", true);
    make(".4.info.qmsave-abcdef", true);
    make("session-fresh1", false);
    make("5.text", true);
    std::filesystem::last_write_time(u8(heldName), std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5));
    {
        KyRecoveryCopies::Session session(KyWide::fromUtf8(folder.string()));
        ASSERT_TRUE(session.held());
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string() != u8(session.name())) left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        const std::string heldFile = std::filesystem::path(u8(heldName)).filename().string();
        std::vector<std::string> expected{"5.text", heldFile, "session-fresh1"};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(left, expected);
    }
    KyFileOps::closeLockFile(held, heldName.c_str());
}

// ---- Close Complete ----

class ClosingComplete : public Closing {
protected:
    void SetUp() override
    {
        Closing::SetUp();
        for (const char* name : {"a.html", "b.html", "errors.html", "c.html"})
            open(name);
        // Three validated by the engine: two without errors or warnings; c.html never.
        for (const char* name : {"a.html", "b.html", "errors.html"})
            ASSERT_EQ(runValidation(byName(name), 0, 0), 0) << name;
        ASSERT_EQ(byName("a.html")->getInteger(0x1000), 0);
        ASSERT_EQ(byName("b.html")->getInteger(0x1000), 0);
        ASSERT_GT(byName("errors.html")->getInteger(0x1000), 0);
    }
};

TEST_F(ClosingComplete, ClosesTheCleanValidatedDocumentsAndCountsThem)
{
    select("errors.html");
    press(Qt::Key_W, Qt::AltModifier);
    EXPECT_EQ(status(), green("2 documents closed. 3 documents validated."));
    EXPECT_EQ(tabs(), (std::vector<std::string>{"errors.html", "c.html"}));
    EXPECT_EQ(current(), "errors.html");
    EXPECT_EQ(sandbox.boxes.boxes.size(), 0u);
}

TEST_F(ClosingComplete, CancelInTheSaveQuestionStopsAndSaysSo)
{
    select("a.html");
    type(byName("a.html"));
    sandbox.boxes.answer(IDCANCEL);
    form->file().FileCloseCompleteClick();
    EXPECT_EQ(status(), green("1 document closed. Operation canceled by user."));
    EXPECT_EQ(tabs(), (std::vector<std::string>{"a.html", "errors.html", "c.html"}));
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(boxText(0), "Save changes to \"a.html\"?");
    EXPECT_EQ(current(), "a.html");
}

}  // namespace

QM_GUI_TEST_MAIN()
