// Helpers of the saving tests and benchmark: a real main window offscreen over a sandboxed program
// (spy engine, every box recorded, scripted file dialogs and key state), the saving fixtures
// copied to a folder of the sandbox, and a count of the files a save puts in place (each save
// renames a finished temporary file over its target).
#pragma once

#include "KyEditDocument.h"
#include "KyFakeServices.h"
#include "KyFile.h"
#include "MainWindowTestSupport.h"
#include "fileinfoclass.h"
#include "interfaceclass.h"
#include "prgconfigclass.h"
#include "tabinfoclass.h"

#include "KyEditView.h"
#include "KyEditorPane.h"
#include "KyStatusBar.h"
#include "TFileEncodingDlg.h"
#include "TQMVQEForm.h"

#include <QLineEdit>
#include <QTest>

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace savetest {

namespace fs = std::filesystem;
using coretest::readFile;
using coretest::u8;

inline void writeBytes(const fs::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::u16string u16(const fs::path& path)
{
    return KyWide::fromUtf8(path.string());
}

// Counts, per file name, the files moved into a folder (one per finished save).
class RenameCounter {
public:
    explicit RenameCounter(const fs::path& folder)
    {
        fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd >= 0) ::inotify_add_watch(fd, folder.c_str(), IN_MOVED_TO);
    }
    ~RenameCounter()
    {
        if (fd >= 0) ::close(fd);
    }
    RenameCounter(const RenameCounter&) = delete;
    RenameCounter& operator=(const RenameCounter&) = delete;
    std::map<std::string, int> counts()
    {
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t n = fd >= 0 ? ::read(fd, buffer, sizeof buffer) : -1;
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len && !temporaryOfASave(event->name)) ++seen[event->name];
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return seen;
    }

private:
    // A save's own temporary file turns from its "being written" name to its "complete" name by a
    // rename of its own before it replaces the document; that step is not a save of a document.
    static bool temporaryOfASave(const std::string& name)
    {
        return !name.empty() && name[0] == '.'
               && (name.find(".qmpart-") != std::string::npos || name.find(".qmsave-") != std::string::npos);
    }
    int fd = -1;
    std::map<std::string, int> seen;
};

class SaveWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = &sandbox.make();
        mwtest::useSpyEngine(*program);
        ASSERT_TRUE(program->readRegistryInfo());
        work = sandbox.sandbox.root / "work";
        mwtest::copyFixtures("saving", work);
        form = std::make_unique<TQMVQEForm>();
        program->runtime.startupComplete = 1;
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override
    {
        KyFile::setWriteFailureAfter(-1, 0);
        TFileEncodingDlg::modalRunner = nullptr;
        form.reset();
        CloseSplashForm();
    }

    fileinfoclass* open(const std::string& name)
    {
        const std::u16string path = u16(work / name);
        if (form->file().addNewFileTab(path.c_str()) != 0) return nullptr;
        return form->getActiveFileInfoClassPtr();
    }
    // Types at the start of the document shown in pane 1.
    void type(const char* keys)
    {
        form->LMDEdit1->setFocus();
        QTest::keyClicks(form->LMDEdit1, QString::fromLatin1(keys));
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers) { QTest::keyClick(form->LMDEdit1, key, modifiers); }
    QString tabText(const fileinfoclass* document) const
    {
        QTabBar* tabs = form->pane1->tabs;
        return tabs->tabText(tabinfoclass::getFileInfoClassIndex(tabs, document));
    }
    QString status() const { return form->HTMLStatusBar->panelText(3); }
    bool countersDown() const
    {
        return form->suspendCounters.wbRefreshSuspend() == 0 && form->suspendCounters.dynamicHelpSuspend() == 0;
    }
    // Answers the next file dialog with a name (empty: OK with no name).
    void answerSave(const std::u16string& name)
    {
        KyFakeDialogs::Answer answer;
        answer.files = {name};
        dialogs.script.push_back(answer);
    }
    void cancelSave()
    {
        KyFakeDialogs::Answer answer;
        answer.ok = false;
        dialogs.script.push_back(answer);
    }
    const KyMessageBoxContent* box(const std::string& instruction) const
    {
        for (const KyMessageBoxContent& b : sandbox.boxes.boxes)
            if (u8(b.mainInstruction) == instruction) return &b;
        return nullptr;
    }

    coretest::ProgramSandbox sandbox;
    prgclass* program = nullptr;
    KyFakeDialogs dialogs;
    KyFakeKeyState keys;
    fs::path work;
    std::unique_ptr<TQMVQEForm> form;
};

}  // namespace savetest
