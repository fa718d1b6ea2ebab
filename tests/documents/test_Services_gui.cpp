// The desktop services' fakes and the action registry: scripted answers, the clipboard's retries,
// the clock, the save dialog's proposed name, and tables whose repeated shortcut is refused whole.
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../editor/GuiTestSupport.h"
#include "KyActionRegistry.h"
#include "KyFakeServices.h"
#include "KyProcess.h"
#include "KyWide.h"

namespace {

// Each fake takes its service's place on construction, so code that asks for current() reaches it
// without being handed anything. The dialogs get a block of their own so that the test can also
// see the fake leave again.
TEST(Services, FakesInstallThemselvesAndAnswerAsScripted)
{
    {
        KyFakeDialogs dialogs;
        EXPECT_EQ(&KyDialogs::current(), &dialogs);
        KyFakeDialogs::Answer pick;
        pick.files = {u"/srv/a.html"};
        pick.filterIndex = 3;
        // One scripted answer serves one question: saveFile takes this one, so chooseEncoding
        // further down finds the script empty.
        dialogs.script.push_back(pick);
        KyDialogs::FileRequest request;
        request.filters = {u"All (*)", u"HTML (*.html)", u"CSS (*.css)"};
        std::u16string chosen;
        EXPECT_TRUE(KyDialogs::current().saveFile(nullptr, request, chosen));
        EXPECT_EQ(chosen, u"/srv/a.html");
        // The request is also an output: the filter the user ended on is written back into it.
        EXPECT_EQ(request.filterIndex, 3);
        codepage_t cp = 0;
        bool bom = false;
        EXPECT_FALSE(KyDialogs::current().chooseEncoding(nullptr, u"Save", cp, bom));   // nothing scripted: cancelled
        EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"save", "encoding"}));
    }
    // The fake's end must uninstall it, or current() would go on naming a destroyed object.
    EXPECT_EQ(dynamic_cast<KyFakeDialogs*>(&KyDialogs::current()), nullptr);

    KyFakeKeyState keys;
    keys.held = Qt::ShiftModifier;
    EXPECT_TRUE(KyKeyState::current().isShiftDown());
    EXPECT_FALSE(KyKeyState::current().isControlDown());

    KyFakeLauncher launcher;
    EXPECT_TRUE(KyLauncher::current().start(u"/usr/bin/editor", {u"a b.html"}));
    // Program and arguments are noted as one list, program first. The argument with a space stays
    // one element, so nothing is split at blanks.
    EXPECT_EQ(launcher.started, (std::vector<std::vector<std::u16string>>{{u"/usr/bin/editor", u"a b.html"}}));

    KyFakeClock clock(5000);
    EXPECT_EQ(KyClockService::current().milliseconds(), 5000);
    clock.advance(-7000);   // signed: a clock may be set before its start
    EXPECT_EQ(KyClockService::current().milliseconds(), -2000);
    // The counter stands at minus two seconds here, yet the year is 2026, so the fake's calendar
    // time is not counted from 1970.
    EXPECT_EQ(KyClockService::current().localTime().wYear, 2026);
}

TEST(Services, TheClipboardIsReadThreeTimes100MsApart)
{
    KyFakeClipboard clipboard;
    clipboard.setText(u"<qmvclip>");
    // busyReads is how many reads fail before one succeeds: two failures with a pause after each,
    // then the third read gives the text.
    clipboard.busyReads = 2;
    std::u16string text;
    EXPECT_TRUE(KyClipboard::current().getText(text));
    EXPECT_EQ(text, u"<qmvclip>");
    EXPECT_EQ(clipboard.reads, 3);
    EXPECT_EQ(clipboard.pauses, (std::vector<int>{100, 100}));
    // Three failures use up all the tries, so getText gives up and there is no fourth read. The
    // read count is set back to zero to cover this second call alone.
    clipboard.busyReads = 3;
    clipboard.reads = 0;
    EXPECT_FALSE(KyClipboard::current().getText(text));
    EXPECT_EQ(clipboard.reads, 3);
}

// The desktop's save dialog offers the name it is given: the filter it starts on (HTML, whose
// first pattern is "*.htm") does not turn "page.html" into "page.htm".
TEST(Services, TheSaveDialogKeepsTheProposedExtension)
{
    // The process id keeps two runs at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qm-save-dialog-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // Filter numbers start at 1: the first filter leads with "*.css", the second with "*.htm", and
    // neither may touch the name's own extension.
    for (int filter : {1, 2}) {
        KyDialogs::FileRequest request;
        request.title = u"Save Copy/Backup As";
        request.folder = KyWide::fromUtf8(folder.string());
        request.fileName = u"page.html";
        request.filters = {u"Web Files (*.css *.htm *.html)", u"HTML Files (*.htm *.html *.xht)", u"All Files (*)"};
        request.filterIndex = filter;
        QString offered;
        QTimer poll;
        // saveFile does not return until its dialog closes, so the dialog has to be answered from
        // inside its event loop. The timer is started before the call and looks every 10 ms; ticks
        // before the dialog is up do nothing.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            poll.stop();
            // The name is read before accepting, as it is the proposal that counts. The field is
            // found by the object name Qt gives it in its own dialog; if it is not found, offered
            // stays empty and the comparison fails.
            if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) offered = name->text();
            static_cast<QDialog*>(dialog)->accept();  // QFileDialog keeps its own protected
        });
        poll.start(10);
        std::u16string chosen;
        ASSERT_TRUE(KyDialogs::current().saveFile(nullptr, request, chosen)) << filter;
        EXPECT_EQ(offered, QStringLiteral("page.html")) << filter;
        EXPECT_EQ(KyWide::toUtf8(chosen), (folder / "page.html").string()) << filter;
        EXPECT_EQ(request.filterIndex, filter);
    }
    std::filesystem::remove_all(folder);
}

TEST(Services, ActionTablesRefuseARepeatedShortcutWhole)
{
    QWidget window;
    KyActionRegistry registry(&window);
    int saved = 0;
    std::u16string error;
    ASSERT_TRUE(registry.add({{u"FileSave", u"&Save", "Ctrl+S", [&] { ++saved; }},
                              {u"FileOpen", u"&Open...", "Ctrl+O", nullptr}},
                             &error));
    // SearchFind has no clash itself but stands before the entry that does, which shows whether a
    // table is added piece by piece. "ctrl+s" and "Ctrl+S" are the same key sequence despite their
    // case.
    EXPECT_FALSE(registry.add({{u"SearchFind", u"&Find...", "Ctrl+F", nullptr},
                               {u"FileSaveAll", u"Save &All", "ctrl+s", nullptr}},
                              &error));
    EXPECT_EQ(error, u"The shortcut Ctrl+S of \"FileSaveAll\" is taken by \"FileSave\".");
    EXPECT_EQ(registry.find(u"SearchFind"), nullptr);
    // This entry has no shortcut, so the repeated name alone gets it refused.
    EXPECT_FALSE(registry.add({{u"FileOpen", u"Again", nullptr, nullptr}}, &error));
    EXPECT_EQ(registry.size(), 2u);
    registry.find(u"FileSave")->trigger();
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(registry.find(u"FileSave")->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
}


// The desktop opener of the programs (no fake): a program is refused before the desktop is asked,
// whether named by its path or a file URL; an address goes to the process layer's opener, here a
// script that notes what it was handed.
TEST(Services, TheLauncherRefusesProgramsAndHandsAddressesToTheDesktop)
{
    namespace fs = std::filesystem;
    // mkdtemp writes the final name over the six X characters, so this must be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/qm-launcher-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    const fs::path noted = dir / "noted";
    const fs::path opener = dir / "opener";
    // The script appends its first argument as one line, so the file keeps the order of the calls.
    // The temporary stream closes at the end of the statement, before the script is run.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << noted.string() << "'\n";
    fs::permissions(opener, fs::perms::owner_all);
    const fs::path program = dir / "my tool.sh";
    std::ofstream(program) << "#!/bin/sh\ntouch ran\n";
    fs::permissions(program, fs::perms::owner_all);
    // This file gets no execute permission, so it must be refused for another reason than the
    // program above.
    const fs::path entry = dir / "x.desktop";
    std::ofstream(entry) << "[Desktop Entry]\nExec=sh\n";
    const fs::path page = dir / "page.html";
    std::ofstream(page) << "<p>";

    // Installing null takes away a service put in earlier, so current() gives the programs' own
    // launcher. The earlier one is kept and put back at the end, like the opener.
    KyLauncher* installed = KyLauncher::install(nullptr);
    const std::u16string previousOpener = KyProcess::setDesktopOpener(KyWide::fromUtf8(opener.string()));
    int asked = 0;
    const KyLauncher::Ask no = [&asked] { ++asked; return false; };
    KyLauncher& launcher = KyLauncher::current();
    EXPECT_FALSE(launcher.openWithDesktop(KyWide::fromUtf8(program.string())));
    EXPECT_EQ(launcher.open(u"file://" + KyWide::fromUtf8(dir.string()) + u"/my%20tool.sh", no), KyLauncher::Result::Refused);
    EXPECT_EQ(launcher.open(KyWide::fromUtf8(entry.string()), no), KyLauncher::Result::Refused);
    EXPECT_EQ(asked, 0) << "a program is refused before anything is asked";
    EXPECT_FALSE(fs::exists(noted)) << "the desktop was never asked";
    // A local page is put to the user; the answer here is no, so it must be missing from the
    // notes.
    EXPECT_EQ(launcher.open(KyWide::fromUtf8(page.string()), no), KyLauncher::Result::Declined);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(launcher.open(u"http://127.0.0.1:9/a?b=c", no), KyLauncher::Result::Opened);
    EXPECT_TRUE(launcher.openWithDesktop(KyWide::fromUtf8(dir.string())));   // a folder is no program
    EXPECT_EQ(asked, 1) << "a web address opens without a question";
    // A link in a box opens only as a web address: a page or a program named there never goes.
    EXPECT_FALSE(launcher.openLink(KyWide::fromUtf8(page.string())));
    EXPECT_FALSE(launcher.openLink(u"file://" + KyWide::fromUtf8(program.string())));
    EXPECT_TRUE(launcher.openLink(u"mailto:someone@example.org"));
    KyProcess::setDesktopOpener(previousOpener);
    KyLauncher::install(installed);

    // The notes are read at once, so the test relies on each call returning after the opener has
    // written its line.
    std::ifstream in(noted);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "http://127.0.0.1:9/a?b=c\n" + dir.string() + "\nmailto:someone@example.org\n");
    EXPECT_FALSE(fs::exists(dir / "ran"));
    fs::remove_all(dir);
}

}  // namespace

QM_GUI_TEST_MAIN()
