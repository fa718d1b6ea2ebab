// File > Open from the Web against a local server: the dialog's request reaches the server, the
// page opens in a tab named by its address with the response's facts, the progress window logs
// the exchange without secrets, failures and binary answers open nothing, F6 validates the page.
#include "../editor/TaskDialogKeys.h"
#include "MainWindowTestSupport.h"

#include "tabinfoclass.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyTempFiles.h"
#include "TOpenFromWebForm.h"
#include "TUpdateCheckForm.h"
#include "fileinfoclass.h"
#include "fileinfoextraclass.h"
#include "interfaceclass.h"

#include "KyEditorPane.h"
#include "KyFileFeature.h"

#include <QApplication>
#include <QPointer>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <filesystem>

#include "HostileHttpServer.h"
#include "HttpTestServer.h"
#include "GlobalConfigClass.h"
#include "KyDownloadLimits.h"
#include "CommandArgumentStuff.h"
#include "KyRegistryExW.h"
#include "KySettingsStore.h"
#include "KyStatusBar.h"
#include "KyFile.h"
#include "KyHttpClient.h"

namespace fs = std::filesystem;

namespace {

using httptest::Answer;

// The servers below send this page and the tests compare the editor's text with it in full, so
// changing it changes what they expect. The password test looks for the words "web page" in it.
const QByteArray Page = "<!DOCTYPE html>\n<html lang=\"en\"><head><title>t</title></head><body><p>web page</p></body></html>\n";

// Each test runs a server on this machine, asks for an address through the dialog or a queued
// command line, and turns the event loop until an outcome shows: a document with a webOrigin for
// success, a recorded message box for failure. Waits on a condition that stays false use up their
// whole time on purpose, so that a second box, tab or request has the chance to appear before the
// counts are checked.
class OpenFromWeb : public mwtest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The fetcher is a static hook shared by the whole process, so TearDown sets it back to
        // null. Here it runs the real fetch of the record it is given.
        KyFileFeature::webFetcher = [](fileinfoextraclass* origin) { return origin->openFromWeb(); };
        ASSERT_TRUE(program->readRegistryInfo());
        form = std::make_unique<TQMVQEForm>();
        form->resize(1000, 800);
        form->show();
        // The File command is triggered only once startup is complete, so the tests do not race
        // with what the form still does after it is shown.
        ASSERT_TRUE(mwtest::runUntil([&] { return form->isStartupComplete(); }, 10000));
    }
    void TearDown() override
    {
        KyFileFeature::webFetcher = nullptr;
        // A progress window may own the next one (it was the active window then): each goes once.
        std::vector<QPointer<QWidget>> windows;
        // The windows are gathered before the first delete, because deleting while walking the
        // list could meet one that has already gone with its owner.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<TUpdateCheckForm*>(w)) windows.emplace_back(w);
        // A QPointer turns null when its window is destroyed, so a window that went with its owner
        // is deleted as null, which does nothing.
        for (const QPointer<QWidget>& w : windows) delete w.data();
        MainWindowTest::TearDown();
    }
    // Runs File > Open from the Web with the dialog's fields set so.
    void openFromTheWeb(const std::u16string& url, const QString& post = QStringLiteral("(none)"), bool http11 = true,
                        std::function<void(TOpenFromWebForm&)> more = nullptr)
    {
        // The dialog is modal and trigger() below does not return while it is open. The filling is
        // therefore queued first and runs inside the dialog's own event loop.
        QTimer::singleShot(0, [url, post, http11, more] {
            auto* dialog = dynamic_cast<TOpenFromWebForm*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->URLCombo->setEditText(QString::fromStdU16String(url));
            dialog->AgentCombo->setEditText(QStringLiteral("(not specified)"));
            dialog->LangCombo->setEditText(QStringLiteral("en-gb"));
            // The text decides the method: "(none)" sends a GET, while an empty text sends a POST.
            dialog->PostDataCombo->setEditText(post);
            dialog->HTTP11CheckBox->setChecked(http11);
            // Runs after the common fields are set and before OK, so a test can add to them or
            // replace them.
            if (more) more(*dialog);
            QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
        });
        // Returns when the dialog has closed, which may be before the page has arrived; callers
        // wait for the result themselves.
        form->findChild<QAction*>(QStringLiteral("FileOpenFromTheWeb"))->trigger();
    }
    size_t documentCount() { return form->documentRecords()->size(); }
    fileinfoclass* lastDocument() { return form->documentRecords()->at(documentCount() - 1); }
    size_t downloads()
    {
        size_t n = 0;
        // Counts the temporary files whose names start with the prefix; rfind at position 0
        // matches only there. The folder is read anew on each call, so 0 after a fetch means its
        // file was deleted.
        for (const auto& entry : fs::directory_iterator(KyWide::toUtf8(KyTempFiles::userTempFolder())))
            if (entry.path().filename().string().rfind("QMVOpenFromWeb", 0) == 0) ++n;
        return n;
    }
    const std::vector<KyMessageBoxRecorder::Box>& boxes() { return sandbox.boxes.boxes; }
    // Opens an address as `qmv URL` and `qmvcmd -W` hand it over: a queued command line.
    void openFromCommandLine(const std::u16string& url)
    {
        // The quotes keep the address together as one argument; process() then works through the
        // queue.
        program->runtime.addCommand((u"\"" + url + u"\"").c_str(), 0);
        CommandArgumentStuff::process();
    }
    // Writes the limit to the settings and reloads, so that it counts at once in the running
    // program. Tests that change a limit call this again at their end, so the small or huge value
    // does not carry over.
    static void setLimit(const char16_t* name, int value)
    {
        KyRegistryExW settings(0);
        ASSERT_TRUE(settings.OpenKey(KyRegFunctions::ProductKey, true));
        settings.WriteInteger(name, value);
        settings.CloseKey();
        KyDownloadLimits::reload();
    }
    // The progress window of the running fetch (those of ended ones may stay open).
    TUpdateCheckForm* progressWindow()
    {
        // A window whose fetch has ended may still be visible, but its Cancel button is disabled.
        // A null result therefore means that no fetch is running, and the tests wait for that.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = dynamic_cast<TUpdateCheckForm*>(w); form && form->isVisible() && form->CancelBtn->isEnabled())
                return form;
        return nullptr;
    }
};

// Follows one page the whole way: a redirect, the facts kept on its record, the log, the tab's
// name and a validation by key.
TEST_F(OpenFromWeb, APageOpensInATabNamedByItsAddressAndF6ValidatesIt)
{
    httptest::Server server([](const httptest::Request& q) {
        // The redirect sets a cookie with a value found nowhere else, so searching the log for it
        // shows whether it leaked.
        if (q.path == "/start") return Answer{302, "Found", {{"Location", "/page.html"}, {"Set-Cookie", "id=secret7"}}, {}};
        return Answer{200, "OK", {{"Content-Type", "text/html; charset=utf-8"}, {"X-Served", "yes"}}, Page};
    });
    openFromTheWeb(server.url("/start#top"));
    // The page takes the place of the untouched Untitled placeholder.
    ASSERT_TRUE(mwtest::runUntil([&] { return documentCount() == 1 && lastDocument()->webOrigin; }, 10000))
        << (boxes().empty() ? "" : KyWide::toUtf8(boxes().front().mainInstruction));
    const auto seen = server.requests();
    // One request is for /start and one for the page it redirects to; a third would mean that
    // something was fetched twice.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].path, "/start") << "the anchor is not requested";
    EXPECT_EQ(seen[0].method, "GET") << "\"(none)\" sends a GET";
    EXPECT_EQ(seen[0].header("Accept-Language"), "en-gb");

    fileinfoclass* page = lastDocument();
    EXPECT_EQ(page->editDoc->text(), QString::fromUtf8(Page).toStdU16String());
    ASSERT_NE(page->webOrigin, nullptr);
    const fileinfoextraclass& origin = *page->webOrigin;
    EXPECT_TRUE(origin.flags & fileinfoextraclass::FlagRedirected);
    // The server sent the relative "/page.html"; the record must hold it resolved to a full
    // address.
    EXPECT_EQ(KyWide::toUtf8(origin.redirectLocation.c_str()), KyWide::toUtf8(server.url("/page.html")));
    ASSERT_NE(origin.charset, nullptr);
    EXPECT_EQ(KyWide::toUtf8(origin.charset->c_str()), "utf-8");
    EXPECT_EQ(KyWide::toUtf8(origin.mediaType->c_str()), "text/html");
    // The kept lines are those of the final answer, so they have X-Served and not the cookie that
    // came with the redirect.
    EXPECT_NE(std::find(origin.headerLines.begin(), origin.headerLines.end(), u"X-Served: yes"), origin.headerLines.end());
    for (const std::u16string& line : origin.headerLines) EXPECT_EQ(line.find(u"Set-Cookie"), std::u16string::npos);
    // The log shows the exchange and never the cookie's value.
    bool sawCookie = false;
    for (const std::u16string& line : origin.progressLog) {
        EXPECT_EQ(line.find(u"secret7"), std::u16string::npos) << KyWide::toUtf8(line);
        sawCookie = sawCookie || line == u"Response> Set-Cookie: [redacted]";
    }
    // Without this the search for the value would also pass if the cookie line had never been
    // logged.
    EXPECT_TRUE(sawCookie);
    EXPECT_EQ(downloads(), 0u) << "the body file is deleted once opened";

    const QString tab = form->pane1->tabs->tabText(form->pane1->tabs->currentIndex());
    // The tab is named after the address asked for, "start", and not after "page.html", where the
    // redirect ended.
    EXPECT_TRUE(tab.startsWith(QStringLiteral("start"))) << tab.toStdString();
    StrStore name;
    page->getFilename(name, fileinfoclass::NamePath);
    // The name keeps the anchor, although the request left it out.
    EXPECT_EQ(KyWide::toUtf8(name.c_str()), KyWide::toUtf8(server.url("/start#top"))) << "named by its address";
    EXPECT_TRUE(boxes().empty());

    // The key is a window shortcut: it reaches the command once the window is active (on a loaded
    // machine that can come after the open).
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->activeEdit->setFocus();
    // A disabled command takes no key: the window enables it at its next idle pass after the open.
    QAction* validate = form->actions.find(u"validateCurrentItem");
    ASSERT_NE(validate, nullptr);
    ASSERT_TRUE(mwtest::runUntil([&] { return validate->isEnabled(); }, 60000)) << "Validate is enabled after the open";
    QTest::keyClick(static_cast<QWidget*>(form->activeEdit), Qt::Key_F6);
    // A results value of 0 or more is taken as the sign that validation has finished; the long
    // limit is for slow machines.
    EXPECT_TRUE(mwtest::runUntil([&] { return page->results >= 0; }, 60000)) << "F6 validated the fetched page";
}

TEST_F(OpenFromWeb, FailuresAndBinaryAnswersOpenNothing)
{
    httptest::Server server([](const httptest::Request& q) {
        if (q.path == "/missing") return Answer{404, "Not Found", {}, "no"};
        // A redirect without a Location header gives nowhere to go, so it has to end as a failure.
        if (q.path == "/moved") return Answer{301, "Moved Permanently", {}, {}};
        // The length is given because the data contains zero bytes, at the first of which a plain
        // C string would end: 8 bytes of signature and 2 zeros make 10.
        return Answer{200, "OK", {{"Content-Type", "image/png"}}, QByteArray("\x89PNG\r\n\x1a\n\0\0", 10)};
    });
    const struct {
        const char* path;
        const char* instruction;
        const char* footerStart;
    } rows[] = {
        {"/missing", "Failed: 404 Not Found", "Check the URL to make sure it is correct."},
        {"/moved", "Failed: 301 Moved Permanently; You may want to check your network connection and proxy settings.", ""},
        {"/image.png", "Sorry, can't open \"image/png\" documents in the editor.", "This appears to be a media type"},
    };
    const size_t before = documentCount();
    for (const auto& row : rows) {
        // Emptied for each row, so that front() is this row's message and not the one before.
        sandbox.boxes.boxes.clear();
        openFromTheWeb(server.url(row.path), QString());
        ASSERT_TRUE(mwtest::runUntil([&] { return !boxes().empty(); }, 10000)) << row.path;
        // Waits the full 100 ms after the box, time in which a tab opened by mistake would show
        // up.
        mwtest::runUntil([] { return false; }, 100);
        EXPECT_EQ(KyWide::toUtf8(boxes().front().mainInstruction), row.instruction);
        // Tests that the footer starts with the text. An empty footerStart matches at position 0
        // of anything, so the /moved row leaves its footer unchecked.
        EXPECT_EQ(KyWide::toUtf8(boxes().front().footer).rfind(row.footerStart, 0), 0u) << KyWide::toUtf8(boxes().front().footer);
        EXPECT_EQ(server.requests().back().method, "POST") << "an empty POST text sends a POST";
        EXPECT_EQ(documentCount(), before);
        EXPECT_EQ(downloads(), 0u);
    }
}

// With a user and password over plain http, the server's 401 brings "Send Password?": the fetch
// waits for the answer, so no failure shows while the question is open, and Yes sends them. A
// question kept open while the event loop turns (as a user thinks it over) lets nothing end the
// fetch or free its record under it; the answer then finds the record alive.
TEST_F(OpenFromWeb, ThePasswordQuestionHoldsTheFetchUntilAnswered)
{
    // Basic authentication sends the name and password joined by a colon, in Base64.
    const QByteArray expected = "Basic " + QByteArray("user:secret").toBase64();
    httptest::Server server([expected](const httptest::Request& q) {
        // Every request without exactly this header is refused, so the page can only arrive after
        // the password was sent.
        if (q.header("Authorization") != expected)
            return Answer{401, "Unauthorized", {{"WWW-Authenticate", "Basic realm=\"r\""}}, "<p>no</p>"};
        return Answer{200, "OK", {{"Content-Type", "text/html; charset=utf-8"}}, Page};
    });
    auto credentials = [](TOpenFromWebForm& dialog) {
        dialog.UseUPCheckBox->setChecked(true);
        dialog.UsernameCombo->setEditText(QStringLiteral("user"));
        dialog.PasswordCombo->setEditText(QStringLiteral("secret"));
        dialog.PasswordEdit->setText(QStringLiteral("secret"));
    };
    // Yes to the question, OK to a failure should one show.
    sandbox.boxes.answer(IDYES);
    sandbox.boxes.answer(IDOK);
    // Stays -1 if the question never appears, which the check for 0 below would catch.
    int failuresWhileAsked = -1;
    sandbox.boxes.shown = [&](const KyMessageBoxRecorder::Box& box) {
        // The callback runs for each box, including a failure shown during the wait below; only
        // the question may start that wait.
        if (box.caption != u"Quillmark: Send Password?") return;
        // The user takes a while: the event loop turns under the open question.
        mwtest::runUntil([&] { return boxes().size() > 1; }, 1500);
        // The question is itself in the list, so one is taken off: a size of 1 gives 0 failures.
        failuresWhileAsked = static_cast<int>(boxes().size()) - 1;
    };
    openFromTheWeb(server.url("/private.html"), QStringLiteral("(none)"), true, credentials);
    // Both conditions are needed: the record shows that the page opened, and no running progress
    // window shows that the fetch is over.
    ASSERT_TRUE(mwtest::runUntil([&] { return lastDocument()->webOrigin && !progressWindow(); }, 15000))
        << (boxes().size() > 1 ? KyWide::toUtf8(boxes()[1].mainInstruction) : "");
    // The callback refers to local variables of this test, so it is removed before they go.
    sandbox.boxes.shown = nullptr;
    ASSERT_FALSE(boxes().empty());
    EXPECT_EQ(KyWide::toUtf8(boxes().front().caption), "Quillmark: Send Password?");
    EXPECT_EQ(failuresWhileAsked, 0) << "nothing ended the fetch while the question was open";
    EXPECT_EQ(boxes().size(), 1u);
    EXPECT_EQ(server.requests().back().header("Authorization"), expected);
    EXPECT_TRUE(QString::fromStdU16String(lastDocument()->editDoc->text()).contains(QStringLiteral("web page")));
}

// The browser's preview copy of a page fetched from the web says where the page came from (after
// its redirect), so that its relative style sheets and images load from there; a page with a
// <base> of its own keeps it.
TEST_F(OpenFromWeb, ThePreviewCopyOfAWebPageResolvesAgainstItsAddress)
{
    // This page has no base element, so its relative style.css could not be found from the folder
    // of the preview copy.
    const QByteArray styled = "<!DOCTYPE html>\n<html><head><title>t</title><link rel=\"stylesheet\" href=\"style.css\"></head>"
                              "<body><p>styled</p></body></html>\n";
    const QByteArray based = "<!DOCTYPE html>\n<html><head><base href=\"http://example.com/\"><title>t</title></head></html>\n";
    // Only /start redirects, so its page has two addresses, and the expected base must be the
    // second.
    httptest::Server server([&](const httptest::Request& q) {
        if (q.path == "/start") return Answer{302, "Found", {{"Location", "/site/page.html"}}, {}};
        return Answer{200, "OK", {{"Content-Type", "text/html; charset=utf-8"}}, q.path == "/based.html" ? based : styled};
    });
    // For /start the base element must stand directly after the head tag, with the address after
    // the redirect. The other page must appear in its copy byte for byte.
    const struct {
        const char* path;
        std::string expected;
    } rows[] = {
        {"/start", "<html><head><base href=\"" + KyWide::toUtf8(server.url("/site/page.html")) + "\"><title>t</title>"},
        {"/based.html", based.toStdString()},
    };
    // After the first round the last document already has a webOrigin, so the wait must also see a
    // different document, or it would end before the second page came.
    fileinfoclass* earlier = nullptr;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        openFromTheWeb(server.url(row.path));
        ASSERT_TRUE(mwtest::runUntil([&] { return lastDocument() != earlier && lastDocument()->webOrigin && !progressWindow(); }, 10000));
        earlier = lastDocument();
        fileinfoclass* page = lastDocument();
        // No file name is given; the place where the copy was written is read from previewCopyPath
        // afterwards. A return of 0 means success.
        ASSERT_EQ(page->saveToFileEx(nullptr, page->codePage, false, fileinfoclass::SavePreviewCopy), 0);
        std::string copy;
        // Reads at most 1 MiB, far more than either page needs.
        ASSERT_TRUE(KyFile::readPrefix(page->previewCopyPath.c_str(), u"rb", 1 << 20, copy));
        EXPECT_NE(copy.find(row.expected), std::string::npos) << copy;
        // The editor's text has no base element for /start and one for the page that brought its
        // own. The std::string makes this a comparison of text; two char pointers would be
        // compared by address.
        EXPECT_EQ(QString::fromStdU16String(page->editDoc->text()).count(QStringLiteral("<base")), row.path == std::string("/start") ? 0 : 1)
            << "the document itself is left as it is";
    }
}

}  // namespace

// TEST_F registers its test during static initialisation, before main runs, so the tests defined
// below this line run as well.
QM_GUI_TEST_MAIN()

TEST_F(OpenFromWeb, ReloadFetchesTheAddressAgainAndAFailedFetchKeepsTheText)
{
    // Tells the server what to answer: a positive number is put into the page, a negative one
    // gives a 404. It is atomic so that the handler may read it on another thread while the test
    // changes it.
    std::atomic<int> version{1};
    httptest::Server server([&version](const httptest::Request&) {
        const int v = version.load();
        if (v < 0) return Answer{404, "Not Found", {{"Content-Type", "text/html"}}, "gone"};
        return Answer{200, "OK", {{"Content-Type", "text/html; charset=utf-8"}},
                      "<!DOCTYPE html>\n<title>t</title><p>version " + QByteArray::number(v) + "</p>\n"};
    });
    openFromTheWeb(server.url("/page.html"));
    ASSERT_TRUE(mwtest::runUntil([&] { return documentCount() == 1 && lastDocument()->webOrigin; }, 10000));
    fileinfoclass* page = lastDocument();
    // Reads the document anew on each call, so the same lambda shows the text before and after a
    // reload.
    const auto text = [&] { return QString::fromStdU16String(page->editDoc->text()); };
    EXPECT_TRUE(text().contains(QStringLiteral("version 1")));

    // A disabled command drops the trigger: on a loaded machine Reload is enabled only once the
    // open has finished.
    QAction* reload = form->findChild<QAction*>(QStringLiteral("FileReload"));
    ASSERT_TRUE(mwtest::runUntil([&] { return reload->isEnabled() && !progressWindow(); }, 60000));
    version = 2;
    reload->trigger();
    // There is no wait before this check: the reload has to be complete when trigger() returns.
    EXPECT_TRUE(text().contains(QStringLiteral("version 2"))) << text().toStdString();
    // One request for the open and one for the reload.
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(lastDocument(), page) << "reloaded in place";

    version = -1;
    const size_t boxesBefore = boxes().size();
    // The command may be disabled again after the first reload, and a trigger would then do
    // nothing and make the failure check meaningless.
    ASSERT_TRUE(mwtest::runUntil([&] { return reload->isEnabled() && !progressWindow(); }, 60000));
    reload->trigger();
    EXPECT_TRUE(text().contains(QStringLiteral("version 2"))) << "a failed fetch loses nothing";
    // The boxes are not cleared in this test, so the count is compared with the one taken before
    // the reload.
    EXPECT_GT(boxes().size(), boxesBefore) << "the failure is reported";
    size_t reloadFiles = 0;
    // A reload uses its own file name prefix, which downloads() does not count, so the folder is
    // searched here.
    for (const auto& entry : fs::directory_iterator(KyWide::toUtf8(KyTempFiles::userTempFolder())))
        if (entry.path().filename().string().rfind("QMVReloadFromWeb", 0) == 0) ++reloadFiles;
    EXPECT_EQ(reloadFiles, 0u) << "the reload's own file is deleted";
}

TEST_F(OpenFromWeb, ANewProfileOffersTheDefaultAgentFirstAndChosen)
{
    // Made directly and opened with show(), so the call returns and the fields can be read without
    // an event loop inside it.
    TOpenFromWebForm dialog(form.get());
    dialog.mode = TOpenFromWebForm::ModeOpen;
    dialog.show();
    StrStore standard;
    // The expected text comes from the same configuration function, so the check does not depend
    // on the version the default agent names.
    GlobalConfigClass::getDefaultAgent(standard, GlobalConfigClass::AgentDefault | GlobalConfigClass::AgentLong);
    EXPECT_EQ(dialog.AgentCombo->currentText().toStdU16String(), standard.c_str());
    ASSERT_GT(dialog.AgentCombo->count(), 13);
    EXPECT_EQ(dialog.AgentCombo->itemText(0).toStdU16String(), standard.c_str());
    EXPECT_EQ(dialog.AgentCombo->itemText(1), QStringLiteral(
        "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/42.0.2311.135 Safari/537.36 Edge/12.10240"))
        << "the other built-in agents follow in reverse order";
    EXPECT_LE(dialog.AgentCombo->count(), 30);
    // findText gives -1 for a text that is not there, so a position above 8 proves both that the
    // entry exists and that it comes late in the list.
    EXPECT_GT(dialog.AgentCombo->findText(QStringLiteral("(not specified)")), 8) << "after the built-in agents";
}

// The dialog and the progress window each open where the last one closed, also after a restart:
// their placements are interface settings.
TEST_F(OpenFromWeb, TheDialogAndTheProgressWindowOpenWhereTheLastOnesClosed)
{
    interfaceclass& ui = *program->interfaceRecord;
    {
        // The block destroys the first dialog, so the second one can know the placement only from
        // the interface settings.
        TOpenFromWebForm dialog(form.get());
        dialog.mode = TOpenFromWebForm::ModeOpen;
        dialog.show();
        dialog.resize(610, 430);
        dialog.move(123, 45);
        dialog.reject();
    }
    // A length other than 0 marks a placement as stored.
    EXPECT_NE(ui.openFromWebFormPosition.length, 0u);
    {
        TOpenFromWebForm dialog(form.get());
        dialog.mode = TOpenFromWebForm::ModeOpen;
        dialog.show();
        EXPECT_EQ(dialog.pos(), QPoint(123, 45));
        EXPECT_EQ(dialog.size(), QSize(610, 430));
    }
    // A QPointer, because the window might be deleted as a result of close(); deleting it further
    // down is then a delete of null and harmless.
    QPointer<TUpdateCheckForm> progress = new TUpdateCheckForm(form.get());
    progress->show();
    progress->resize(520, 300);
    progress->move(200, 61);
    progress->close();
    EXPECT_NE(ui.openFromWebProgressFormPosition.length, 0u);
    // Made while the first window, now closed, may still exist: closing alone must have stored the
    // placement.
    auto* next = new TUpdateCheckForm(form.get());
    next->show();
    EXPECT_EQ(next->pos(), QPoint(200, 61));
    EXPECT_EQ(next->size(), QSize(520, 300));
    delete next;
    delete progress.data();

    // The settings are written out and both values read back from the store, since a restart has
    // nothing else to go by.
    ASSERT_TRUE(program->writeToRegistry());
    for (const char16_t* name : {u"OpenFromWebFormPosition", u"OpenFromWebProgressFormPosition"}) {
        KySettingsValue value;
        ASSERT_TRUE(KySettingsStore::forUser()->readValue(
            HKEY_CURRENT_USER, u"Software\\Brightfold\\Quillmark v4\\Editor\\Interface", name, value));
        EXPECT_FALSE(value.text.empty()) << KyWide::toUtf8(name);
    }
}

// The callback below is a plain function and can capture nothing, so the addresses are collected
// in this static list. It lives on after a test and has to be cleared before use.
std::vector<std::u16string>& helpPagesShown()
{
    static std::vector<std::u16string> pages;
    return pages;
}

// The callback is handed over as a bare pointer, which a capturing lambda cannot become. The
// address is copied into a string, so it remains valid after the call.
int32_t recordHelpPage(const char16_t* address)
{
    helpPagesShown().push_back(address);
    return 1;
}

// The dialog's Help opens the manual's section on validating a web page.
TEST_F(OpenFromWeb, HelpOpensTheSectionOnValidatingAWebPage)
{
    ASSERT_EQ(QXESetPointer(QXECallbackShowPage, reinterpret_cast<void*>(&recordHelpPage)), 0);
    TOpenFromWebForm dialog(form.get());
    dialog.mode = TOpenFromWebForm::ModeOpen;
    dialog.show();
    helpPagesShown().clear();
    QTest::mouseClick(dialog.HelpButton, Qt::LeftButton);
    // Removed before the first assertion that could leave the test, so the callback does not stay
    // set for the tests that follow.
    QXESetPointer(QXECallbackShowPage, nullptr);
    ASSERT_EQ(helpPagesShown().size(), 1u);
    const std::u16string& shown = helpPagesShown()[0];
    const std::u16string section = u"/help/getting-started.html#validate-url";
    // Only the end is compared, because what comes before it depends on where the manual is. The
    // size is tested first, since the unsigned subtraction would wrap round on a shorter address.
    EXPECT_TRUE(shown.size() > section.size() && shown.substr(shown.size() - section.size()) == section)
        << KyWide::toUtf8(shown.c_str());
    EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
}

TEST_F(OpenFromWeb, ACommandLineAddressIsAskedOnceAndAFailedOneSaysWhyOnce)
{
    httptest::Server server([](const httptest::Request& q) {
        if (q.path == "/missing") return Answer{404, "Not Found", {}, ""};
        return Answer{200, "OK", {{"Content-Type", "text/html; charset=utf-8"}}, Page};
    });
    openFromCommandLine(server.url("/page.html"));
    ASSERT_TRUE(mwtest::runUntil([&] { return documentCount() == 1 && lastDocument()->webOrigin; }, 10000));
    // A full 200 ms in which a second request for the same address would reach the server.
    mwtest::runUntil([] { return false; }, 200);
    EXPECT_EQ(server.requests().size(), 1u) << "the server is asked once";
    EXPECT_TRUE(boxes().empty());

    hostile::Server loop(hostile::Mode::RedirectLoop);
    // Three ways to fail: an error status, redirects without end, and a port on this machine where
    // no server is expected to listen.
    const struct {
        std::u16string url;
        const char* says;
    } rows[] = {
        {server.url("/missing"), "Failed: 404 Not Found"},
        {loop.url("/loop"), "Too many redirects: the server sent more than 10 in a row"},
        {u"http://127.0.0.1:1/refused", "refused"},
    };
    for (const auto& row : rows) {
        sandbox.boxes.boxes.clear();
        const size_t before = documentCount();
        openFromCommandLine(row.url);
        ASSERT_TRUE(mwtest::runUntil([&] { return !boxes().empty(); }, 10000)) << row.says;
        // A second message would come after the first, so the count is taken only after this wait.
        mwtest::runUntil([] { return false; }, 300);
        ASSERT_EQ(boxes().size(), 1u) << "one message, not a second \"Document is empty.\"";
        EXPECT_EQ(KyWide::toUtf8(boxes().front().caption), "Quillmark: Open From The Web Failed");
        EXPECT_NE(KyWide::toUtf8(boxes().front().mainInstruction).find(row.says), std::string::npos)
            << KyWide::toUtf8(boxes().front().mainInstruction);
        EXPECT_EQ(documentCount(), before);
    }
}

// Answers that are endless, huge, slow or silent must end through the size limit or Cancel, leave
// no document behind and not fill the memory.
TEST_F(OpenFromWeb, HostileAnswersEndBoundedAndCancelEndsThemAtOnce)
{
    setLimit(u"WebDownloadMaxSizeMB", 8);
    // Measured before any of the answers, as the base for the memory check at the end.
    const long before = hostile::memoryKb();
    const size_t documents = documentCount();
    {
        // The block ends this server before the next one starts.
        hostile::Server endless(hostile::Mode::EndlessChunked);
        openFromCommandLine(endless.url("/endless.html"));
        ASSERT_TRUE(mwtest::runUntil([&] { return !boxes().empty(); }, 20000));
        EXPECT_EQ(KyWide::toUtf8(boxes().front().mainInstruction),
                  "The answer is larger than the limit of 8 MB set for downloads");
        EXPECT_EQ(documentCount(), documents);
        EXPECT_EQ(downloads(), 0u);
    }
    {
        sandbox.boxes.boxes.clear();
        hostile::Server huge(hostile::Mode::Huge);
        openFromCommandLine(huge.url("/huge.html"));
        ASSERT_TRUE(mwtest::runUntil([&] { return !boxes().empty(); }, 20000));
        EXPECT_NE(KyWide::toUtf8(boxes().front().mainInstruction).find("(2048 MB announced)"), std::string::npos);
        // The bound is 64 MiB, a small part of the 2048 MB announced; staying under it shows that
        // the client did not read on until its limit was reached.
        EXPECT_LT(huge.sent(), 64u << 20) << "ended when the size was announced";
    }
    // Cancel in the progress window while data arrives without end (no limit can end it first).
    setLimit(u"WebDownloadMaxSizeMB", 100000);
    for (hostile::Mode mode : {hostile::Mode::EndlessChunked, hostile::Mode::Drip, hostile::Mode::Silent}) {
        sandbox.boxes.boxes.clear();
        hostile::Server server(mode);
        openFromCommandLine(server.url("/page.html"));
        // Cancel must meet a running fetch. The silent server sends no bytes, so its start is seen
        // by the request; the other two have started when the first bytes are out.
        ASSERT_TRUE(mwtest::runUntil([&] {
            return progressWindow() && (mode == hostile::Mode::Silent ? server.requests() > 0 : server.sent() > 0);
        }, 10000));
        if (mode == hostile::Mode::EndlessChunked) {
            // More than 32 MiB have to be on their way first, so that Cancel and the memory check
            // meet a download in full flow.
            ASSERT_TRUE(mwtest::runUntil([&] { return server.sent() > (32u << 20); }, 20000));
        }
        TUpdateCheckForm* window = progressWindow();
        ASSERT_NE(window, nullptr);
        // Cancel ends it: none of these answers ends by itself (the silent one only after the
        // client's idle time-out of 30 s), and "Request aborted" names the cancel as the cause.
        int openAtBox = -1;
        // Counts the client's open connections at the moment the box shows, as a later count could
        // not tell whether they were closed before or after it.
        sandbox.boxes.shown = [&](const KyMessageBoxRecorder::Box&) { openAtBox = server.openFromClients(); };
        QTest::mouseClick(window->CancelBtn, Qt::LeftButton);
        ASSERT_TRUE(mwtest::runUntil([&] { return !boxes().empty(); }, 20000)) << static_cast<int>(mode);
        // The callback refers to this round's server and counter, which are gone when the round
        // ends.
        sandbox.boxes.shown = nullptr;
        EXPECT_EQ(openAtBox, 0) << "the connection is closed before the box shows";
        EXPECT_EQ(KyWide::toUtf8(boxes().front().mainInstruction), "Request aborted") << static_cast<int>(mode);
        EXPECT_EQ(documentCount(), documents);
    }
    // VmHWM is the highest memory use of the process so far, in kB, so a peak that has passed
    // still counts. The bound is 307200 kB, or 300 MB.
    EXPECT_LT(hostile::memoryKb("VmHWM:") - before, 300 * 1024) << "the editor's memory stays bounded";
    setLimit(u"WebDownloadMaxSizeMB", 50);
}

TEST_F(OpenFromWeb, ADocumentLargerThanTheEditorOpensWithoutAskingIsAskedFor)
{
    setLimit(u"OpenWithoutAskingMaxSizeMB", 1);
    // Lines are added until the page has at least 1576960 bytes. That is 1.504 MB of 1024 x 1024
    // bytes, which the question shows as 1.5 MB, above the limit of 1.
    QByteArray big = "<!DOCTYPE html>\n<title>t</title>\n";
    while (big.size() < 1536 * 1024 + 4096) big += "<p>a line of a large page, one of many</p>\n";
    httptest::Server server([&big](const httptest::Request&) {
        return Answer{200, "OK", {{"Content-Type", "text/html; charset=utf-8"}}, big};
    });
    const size_t documents = documentCount();
    // Queued before the fetch, because the question is answered the moment it comes up.
    sandbox.boxes.answer(IDNO);
    openFromCommandLine(server.url("/big.html"));
    ASSERT_TRUE(mwtest::runUntil([&] { return !boxes().empty(); }, 10000));
    EXPECT_EQ(KyWide::toUtf8(boxes().front().mainInstruction), "Open this large document anyway?");
    EXPECT_NE(KyWide::toUtf8(boxes().front().text).find("is 1.5 MB, larger than the 1 MB"), std::string::npos)
        << KyWide::toUtf8(boxes().front().text);
    // The whole page had been fetched when No was given, so its file has to be deleted as well.
    EXPECT_EQ(documentCount(), documents) << "No opens nothing";
    EXPECT_EQ(downloads(), 0u);

    sandbox.boxes.answer(IDYES);
    // The added query makes this a different address from the one just refused.
    openFromCommandLine(server.url("/big.html?again"));
    ASSERT_TRUE(mwtest::runUntil([&] { return documentCount() >= 1 && lastDocument()->webOrigin; }, 10000));
    // The page is plain ASCII with one character for each byte, so a text longer than 1572864
    // characters was not cut at the limit.
    EXPECT_GT(lastDocument()->editDoc->text().size(), 1536u * 1024);
    setLimit(u"OpenWithoutAskingMaxSizeMB", 10);
}

// Answers handed over as `qmvcmd -W` hands them over: a refused binary type and malformed answers
// (a status outside 100-599, broken chunked bodies) open no tab, say why once, and the status bar
// shows the failure; cookies a site on an IP address may not set are not sent back; an answer with
// thousands of cookies opens.
TEST_F(OpenFromWeb, RefusedAndMalformedAnswersOpenNothing)
{
    // 5000 header values, from c0=v to c4999=v.
    std::vector<std::string> flood;
    for (int i = 0; i < 5000; ++i) flood.push_back("c" + std::to_string(i) + "=v");
    struct Row {
        std::string answer;
        const char* says;
        const char* status;  // the status bar's start
    };
    std::vector<Row> rows;
    // The exchange itself succeeds for these types, so the status bar shows 200 while the message
    // refuses the document.
    for (const char* type : hostile::BinaryTypes)
        rows.push_back({hostile::typedAnswer(type), "Sorry, can't open \"", "Status: 200"});
    // The length of 4 matches the body, which leaves the status 000 as the only thing wrong with
    // this answer.
    rows.push_back({"HTTP/1.1 000 OK\r\nContent-Type: text/html\r\nContent-Length: 4\r\n\r\n<p>x", "is outside 100-599",
                    "Failed: The server's answer is malformed"});
    for (const char* size : hostile::BrokenChunkSizes)
        rows.push_back({hostile::brokenChunkAnswer(size), "chunk size", "Failed: The server's answer is malformed"});
    rows.push_back({hostile::brokenChunkings()[1].answer, "cut short", "Failed: The answer was cut short"});
    // Another kind of server on the port: named so, not "Not an http or https address".
    rows.push_back({"SSH-2.0-OpenSSH_9.6\r\n", "The server's answer is not HTTP", "Failed: The server's answer is not HTTP"});
    const size_t documents = documentCount();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.says);
        sandbox.boxes.boxes.clear();
        // This server sends the given bytes as they are, which lets a row hold an answer that is
        // not valid HTTP.
        hostile::Server server(row.answer);
        openFromCommandLine(server.url("/octet?again"));
        ASSERT_TRUE(mwtest::runUntil([&] { return !boxes().empty(); }, 10000));
        mwtest::runUntil([] { return false; }, 300);
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_NE(KyWide::toUtf8(boxes().front().mainInstruction).find(row.says), std::string::npos)
            << KyWide::toUtf8(boxes().front().mainInstruction);
        EXPECT_EQ(documentCount(), documents) << "no tab opens";
        const std::string status = form->HTMLStatusBar->panelText(3).toStdString();
        EXPECT_NE(status.find(row.status), std::string::npos) << status;
        EXPECT_EQ(downloads(), 0u);
    }

    hostile::Server flooded(hostile::cookieAnswer(flood));
    sandbox.boxes.boxes.clear();
    openFromCommandLine(flooded.url("/flood.html"));
    // It may take the untouched Untitled placeholder's place.
    ASSERT_TRUE(mwtest::runUntil([&] {
        // The address is compared too, so that a document from some other fetch cannot end the
        // wait.
        return documentCount() >= 1 && lastDocument()->webOrigin
               && KyWide::toUtf8(lastDocument()->webOrigin->url.c_str()).find("/flood.html") != std::string::npos;
    }, 10000)) << (boxes().empty() ? "" : KyWide::toUtf8(boxes().front().mainInstruction));
    EXPECT_TRUE(boxes().empty());
    ASSERT_NE(lastDocument()->webOrigin, nullptr);
    const std::vector<std::u16string>& kept = lastDocument()->webOrigin->headerLines;
    // Of the 5000 cookie lines exactly 50 are kept on the record. The header sent after them must
    // still be there, so the limit drops cookies and not what follows.
    EXPECT_EQ(std::count_if(kept.begin(), kept.end(), [](const std::u16string& l) { return l.rfind(u"Set-Cookie:", 0) == 0; }), 50);
    EXPECT_NE(std::find(kept.begin(), kept.end(), u"X-After-Cookies: yes"), kept.end());

    // The cookie table from 127.0.0.1, then the next request: only the cookies it may keep.
    std::vector<std::string> cookies;
    for (const hostile::CookieCase& c : hostile::CookieTable) cookies.push_back(c.setCookie);
    hostile::Server setter(hostile::cookieAnswer(cookies));
    openFromCommandLine(setter.url("/set.html"));
    // The first exchange has to be over before the next request starts, or its cookies might not
    // be stored yet.
    ASSERT_TRUE(mwtest::runUntil([&] { return setter.requests() == 1 && !progressWindow(); }, 10000));
    openFromCommandLine(setter.url("/next.html"));
    ASSERT_TRUE(mwtest::runUntil([&] { return setter.requests() >= 2; }, 10000));
    ASSERT_TRUE(mwtest::runUntil([&] { return !progressWindow(); }, 10000));
    const std::string sent = hostile::Server::headerOf(setter.heads().back(), "Cookie");
    for (const hostile::CookieCase& c : hostile::CookieTable) {
        // The pair is the text before the first semicolon: "a=b; Path=/" gives "a=b". Without a
        // semicolon find returns npos, and substr takes the whole text.
        const std::string pair = std::string(c.setCookie).substr(0, std::string(c.setCookie).find(';'));
        // Works in both directions: a cookie to be kept must be sent back, and any other must be
        // missing.
        EXPECT_EQ(sent.find(pair) != std::string::npos, c.kept) << c.setCookie << " -> " << sent;
    }
}

// The dialog's version and a cleared agent are what goes out, and the log shows it so.
TEST_F(OpenFromWeb, TheRequestGoesOutAsTheDialogSaysAndIsLoggedSo)
{
    hostile::Server server(hostile::cookieAnswer({}));
    // The last argument clears the HTTP 1.1 box, which accounts for the HTTP/1.0 in the request
    // line expected below.
    openFromTheWeb(server.url("/page.html"), QStringLiteral("(none)"), false);
    ASSERT_TRUE(mwtest::runUntil([&] { return documentCount() >= 1 && lastDocument()->webOrigin && !progressWindow(); }, 10000));
    ASSERT_EQ(server.requests(), 1);
    const std::string head = server.heads().back();
    EXPECT_EQ(head.substr(0, head.find("\r\n")), "GET /page.html HTTP/1.0");
    // The helper sets the agent to "(not specified)", which must leave the header out altogether
    // and not send it empty.
    EXPECT_FALSE(hostile::Server::hasHeader(head, "User-Agent")) << head;
    std::vector<std::string> logged;
    // The prefix "Request> " is 9 characters long; what follows is the line as it was logged.
    for (const std::u16string& line : lastDocument()->webOrigin->progressLog)
        if (line.rfind(u"Request> ", 0) == 0) logged.push_back(KyWide::toUtf8(line.substr(9)));
    std::vector<std::string> sent;  // as the log shows them: a Cookie header (of earlier tests' cookies) redacted
    for (size_t at = 0; at < head.size();) {
        // On a last line without a line break find returns npos, and the minimum turns that into
        // the end of the text. Otherwise the next line starts 2 characters on, after the CR and
        // LF.
        const size_t end = std::min(head.find("\r\n", at), head.size());
        // The log hides secret values, so the sent lines go through the same redaction before the
        // two lists are compared.
        sent.push_back(KyHttp::redactedHeaderLine(head.substr(at, end - at)));
        at = end + 2;
    }
    // Equal vectors mean the same lines in the same order, with none added or left out.
    EXPECT_EQ(logged, sent);
}

// A line break within an address must appear in the title in its encoded form, %0D%0A, and not as
// a real one.
TEST_F(OpenFromWeb, TheProgressWindowTitleShowsTheAddressAsSent)
{
    hostile::Server server(hostile::cookieAnswer({}));
    openFromCommandLine(server.url("/a\r\nb.html"));
    TUpdateCheckForm* window = nullptr;
    ASSERT_TRUE(mwtest::runUntil([&] {
        // Takes any progress window, even one whose fetch has ended: this answer is short, and
        // progressWindow() would miss the window once Cancel is disabled.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = dynamic_cast<TUpdateCheckForm*>(w)) window = f;
        return window != nullptr;
    }, 10000));
    const QString title = window->windowTitle();
    EXPECT_FALSE(title.contains(QLatin1Char('\r')) || title.contains(QLatin1Char('\n'))) << title.toStdString();
    EXPECT_TRUE(title.contains(QStringLiteral("/a%0D%0Ab.html"))) << title.toStdString();
    // The fetch ends here, not under the next test.
    EXPECT_TRUE(mwtest::runUntil([&] { return !progressWindow(); }, 10000));
}

// The same question as the user meets it: the editor's own dialog, answered by keys. Escape and
// "&No" open nothing and leave no download behind; Return and "&Yes" open the whole page.
TEST_F(OpenFromWeb, TheLargeDocumentQuestionByReturnEscapeAndAccessKeys)
{
    setLimit(u"OpenWithoutAskingMaxSizeMB", 1);
    QByteArray big = "<!DOCTYPE html>\n<title>t</title>\n";
    while (big.size() < 1536 * 1024 + 4096) big += "<p>a line of a large page, one of many</p>\n";
    httptest::Server server([&big](const httptest::Request&) {
        return Answer{200, "OK", {{"Content-Type", "text/html; charset=utf-8"}}, big};
    });
    // The last field says whether the key opens the page. Both ways to say yes and both ways to
    // say no are tried.
    const struct {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool opened;
    } cases[] = {
        {"Escape", Qt::Key_Escape, Qt::NoModifier, false},
        {"Alt+N", Qt::Key_N, Qt::AltModifier, false},
        {"Return", Qt::Key_Return, Qt::NoModifier, true},
        {"Alt+Y", Qt::Key_Y, Qt::AltModifier, true},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        coretest::TaskDialogKeys keys;
        // The key is set up before the fetch, to be pressed when the question appears.
        keys.press(c.key, c.modifiers);
        const size_t documents = documentCount();
        // Each round has its own address, from /big.html?1 to /big.html?4, so a page opened in an
        // earlier round is not taken for this one.
        openFromCommandLine(server.url("/big.html?" + std::to_string(++round)));
        // An answer of 0 means that the question is still open, so the wait covers the key press
        // and the closing.
        ASSERT_TRUE(mwtest::runUntil([&] { return !keys.shown.empty() && keys.shown[0].answer != 0; }, 20000));
        EXPECT_EQ(KyWide::toUtf8(keys.shown[0].box.mainInstruction), "Open this large document anyway?");
        EXPECT_EQ(keys.shown[0].box.defaultButton, IDYES) << "Return opens it";
        EXPECT_EQ(keys.keysLeftOpen, 0);
        if (c.opened) {
            // The page takes the untouched Untitled placeholder's place: the count need not grow.
            const std::string url = KyWide::toUtf8(server.url("/big.html?" + std::to_string(round)));
            fileinfoclass* page = nullptr;
            // All documents are searched for the address, since a new page may take the
            // placeholder's place or get a tab of its own.
            ASSERT_TRUE(mwtest::runUntil([&] {
                for (size_t i = 0; i < documentCount(); ++i)
                    if (fileinfoclass* document = form->documentRecords()->at(i); document->webOrigin && KyWide::toUtf8(document->webOrigin->urlNoAnchor.c_str()) == url) page = document;
                return page != nullptr;
            }, 20000));
            // Comparing the full text shows that nothing was cut from a page above the limit.
            EXPECT_EQ(page->editDoc->text(), QString::fromUtf8(big).toStdU16String());
            EXPECT_FALSE(page->editDoc->isModified());
        } else {
            EXPECT_EQ(documentCount(), documents);
        }
        // The page has been read into the editor or refused by now, and neither way may leave the
        // file behind.
        EXPECT_EQ(downloads(), 0u) << "the download's own file goes either way";
        EXPECT_EQ(keys.shown.size(), 1u);
    }
    setLimit(u"OpenWithoutAskingMaxSizeMB", 10);
}
