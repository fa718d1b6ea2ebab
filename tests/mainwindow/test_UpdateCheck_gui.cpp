// The main window's update checks against HTTPS servers on 127.0.0.1: Help > Check for Updates with
// its request, status texts and answer; a second request while one runs; the 20 s time-out on a
// fake clock against a server that never answers; a certificate for another host refused with its
// reason; an offered update opening its page; the quick check's request and answer.
#include "MainWindowTestSupport.h"
#include "../documents/KyFakeServices.h"
#include "../platform/HttpTestServer.h"
#include "KyHttpClient.h"
#include "KyProcess.h"
#include "KyStatusBar.h"
#include "KyUpdateCheckSettings.h"
#include "KyUpdateFeature.h"
#include "UpdateCheckControl.h"
#include "interfaceclass.h"

#include <QRegularExpression>
#include <QTcpServer>

#include <fstream>
#include <sstream>
#include <vector>

using httptest::Answer;
using httptest::Server;

namespace {

// Builds a path by stepping out of QM_TEST_DATA into the platform tests' folder, so
// fixture("ca.pem") gives QM_TEST_DATA/../platform/fixtures/http/ca.pem.
QString fixture(const char* name)
{
    return QString::fromStdString(std::string(QM_TEST_DATA) + "/../platform/fixtures/http/" + name);
}

// Reads in binary so the bytes arrive unchanged. A file that cannot be opened yields an empty
// string rather than an error.
std::string slurp(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

class UpdateCheck : public mwtest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The static flag outlives the fixture object, so the test authority is added once per
        // process and not again for each test.
        static bool trusted = false;
        if (!trusted) KyHttp::trustExtraCertificatesForTests(slurp(fixture("ca.pem")));
        trusted = true;
        ASSERT_TRUE(program->readRegistryInfo());
        showForm();
        program->runtime.startupComplete = 1;
        // Cleared for each test; the test of offered updates sets it again before its checks.
        program->interfaceRecord->flags5 &= ~interfaceclass::Flags5AutoUpdate;
    }
    // Starts a server with the named certificate and key pair and points the update check at it.
    // Call it before starting a check. A second call replaces the earlier server, which is
    // destroyed once the new one exists, so the override has to be set again to the new address.
    void serve(std::function<Answer(const httptest::Request&)> handler, const char* cert = "local")
    {
        server = std::make_unique<Server>(std::move(handler), fixture((std::string(cert) + ".pem").c_str()),
                                          fixture((std::string(cert) + ".key").c_str()));
        program->updateControl->serverOverride = server->url("");
    }
    KyUpdateFeature& feature() { return *form->features.update; }
    // The message panel's text without its colour markup.
    std::u16string statusText() const
    {
        // Cuts out whatever stands between angle brackets: "<b>Done</b>" becomes "Done".
        return form->HTMLStatusBar->panelText(3).remove(QRegularExpression("<[^>]*>")).toStdU16String();
    }
    // Counts all boxes recorded so far, not just new ones, so a test that reuses the list has to
    // clear it or wait for a higher total.
    bool waitForBoxes(size_t n, int ms = 5000)
    {
        return mwtest::runUntil([&] { return sandbox.boxes.boxes.size() >= n; }, ms);
    }

    std::unique_ptr<Server> server;
};

TEST_F(UpdateCheck, HelpItemSendsTheRequestAndShowsTheAnswer)
{
    // The handler ignores the path, so a quick check that reaches this server gets the same
    // answer.
    serve([](const httptest::Request&) {
        return Answer{200, "OK", {}, "UPTODATE\r\nDISPLAYINFOMESSAGE=You have the latest version.\r\n"};
    });
    // Set beforehand so that finding it cleared at the end shows that the UPTODATE answer did it.
    program->interfaceRecord->flags6 |= interfaceclass::Flags6OutOfDate;
    QAction* item = form->actions.find(u"HelpCheckVersion");
    ASSERT_TRUE(item);
    idle(1);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_EQ(statusText(), u"Checking for updates...");
    EXPECT_TRUE(feature().isRunning());
    // No events are processed between the two triggers, so the first check is still running and
    // this one has to be turned away.
    item->trigger();
    EXPECT_EQ(statusText(), u"Already checking for updates.");

    ASSERT_TRUE(waitForBoxes(1));
    // The start-up stages' quick check may ask the same server; the full check asks once.
    std::vector<httptest::Request> full;
    for (const httptest::Request& r : server->requests())
        if (r.path.startsWith("/php/updatecheck.php3")) full.push_back(r);
    ASSERT_EQ(full.size(), 1u);
    const httptest::Request request = full[0];
    EXPECT_EQ(request.path.toStdString(), "/php/updatecheck.php3?version=22.0300&configversion=NA&flags=133252&force=0");
    EXPECT_EQ(request.header("User-Agent").toStdString(), "Quillmark Update Check");
    EXPECT_EQ(sandbox.boxes.boxes[0].mainInstruction, u"You have the latest version.");
    EXPECT_EQ(statusText(), u"Update check complete.");
    EXPECT_FALSE(program->interfaceRecord->flags6 & interfaceclass::Flags6OutOfDate);
    EXPECT_FALSE(feature().isRunning());
}

TEST_F(UpdateCheck, NoAnswerWithinTwentySecondsFails)
{
    // Has to exist before the check starts, so that the start time and the later advances come
    // from the same clock.
    KyFakeClock clock;
    QTcpServer silent;  // takes the connection and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    program->updateControl->serverOverride = u"https://127.0.0.1:" + QString::number(silent.serverPort()).toStdU16String();

    feature().updateCheck(0);
    // One millisecond short of the limit: 19,999 ms must not fail, and the single millisecond
    // added further down makes 20,000, which must.
    clock.advance(KyUpdateFeature::TimeOutMs - 1);
    // The condition is never true, so this just runs the event loop for three polling intervals of
    // real time. Without it the poll might not have looked at the advanced clock yet, and the
    // empty box list would prove nothing.
    mwtest::runUntil([] { return false; }, 3 * KyUpdateFeature::TimeOutPollMs);
    EXPECT_TRUE(sandbox.boxes.boxes.empty());
    EXPECT_TRUE(feature().isRunning());

    clock.advance(1);
    ASSERT_TRUE(waitForBoxes(1));
    const KyMessageBoxContent& box = sandbox.boxes.boxes[0];
    EXPECT_EQ(box.caption, u"Quillmark: Update Check Failed");
    EXPECT_EQ(box.mainInstruction, u"A problem occurred checking for updates.");
    EXPECT_EQ(box.text, u"Make sure Quillmark has Internet access (check your firewall).\n\nIt is also possible that the "
                        u"update check server may be down.");
    EXPECT_FALSE(feature().isRunning());
    // Another check may start now.
    feature().updateCheck(0);
    EXPECT_TRUE(feature().isRunning());
}

TEST_F(UpdateCheck, ACertificateForAnotherHostIsRefusedWithItsReason)
{
    // The "other" certificate is the only difference from a normal server; the answer text would
    // show up in a box if the connection were accepted.
    serve([](const httptest::Request&) { return Answer{200, "OK", {}, "DISPLAYERRORMESSAGE=never shown\n"}; }, "other");
    feature().updateCheck(0);
    ASSERT_TRUE(waitForBoxes(1));
    const KyMessageBoxContent& box = sandbox.boxes.boxes[0];
    EXPECT_EQ(box.caption, u"Quillmark: Update Check Failed");
    EXPECT_NE(box.text.find(u"The server's certificate was refused: "), std::u16string::npos);
    // No request was received, so the refusal came during the TLS handshake, before anything was
    // sent over HTTP.
    EXPECT_TRUE(server->requests().empty());
    EXPECT_FALSE(feature().isRunning());
}

TEST_F(UpdateCheck, AnOfferedNewerVersionOpensItsPageAndThisVersionIsNoOffer)
{
    // The command "true" exits successfully without doing anything, so accepting the offer opens
    // no browser. The previous opener is kept to be restored after the loop.
    const std::u16string previousOpener = KyProcess::setDesktopOpener(u"true");
    // Below the oldest version an offer is passed over and kept.
    struct Case {
        const char* version;
        size_t boxes;
        bool kept;
    } const table[] = {{"220400", 1, false}, {"220300", 0, false}, {"169900", 0, true}};
    // This program is 220300. 220400 is newer, so it is offered in one box; 220300 is equal, so it
    // gives no box and is dropped; 169900 gives no box either, but its record stays in au.
    for (const Case& c : table) {
        // Each row starts with no boxes and no stored offer, so both results belong to that row
        // alone.
        sandbox.boxes.boxes.clear();
        program->updateControl->au.reset();
        program->interfaceRecord->flags5 |= interfaceclass::Flags5AutoUpdate;
        const std::string body = std::string("AU_DNLOADURL=https://dl.example/qm\nAU_VERSION=") + c.version
                                 + "\nAU_DESC=<b>22.04</b> is out\n";
        serve([body](const httptest::Request&) { return Answer{200, "OK", {}, QByteArray::fromStdString(body)}; });
        // Queued before the check because the box comes up while runUntil is processing events.
        sandbox.boxes.answer(IDYES);
        feature().updateCheck(0);
        // Waits for the check to end rather than for a box, since two of the three rows must not
        // show one.
        ASSERT_TRUE(mwtest::runUntil([&] { return !feature().isRunning(); }, 5000)) << c.version;
        ASSERT_EQ(sandbox.boxes.boxes.size(), c.boxes) << c.version;
        EXPECT_EQ(program->updateControl->au != nullptr, c.kept) << c.version;
        if (c.boxes == 0) continue;
        const KyMessageBoxContent& box = sandbox.boxes.boxes[0];
        EXPECT_EQ(box.caption, u"Update Available");
        EXPECT_EQ(box.mainInstruction, u"A free update is available. Download it now?");
        EXPECT_EQ(KyMessageBoxLinksAsText(box.text), u"<b>22.04</b> is out");
        EXPECT_EQ(box.verificationText, u"Disable automatic updates");
        EXPECT_EQ(statusText(), u"Opening the download page...");
        EXPECT_TRUE(program->interfaceRecord->flags6 & interfaceclass::Flags6OutOfDate);
    }
    KyProcess::setDesktopOpener(previousOpener);
}

TEST_F(UpdateCheck, QuickCheckSendsItsFlagsAndAppliesTheAnswer)
{
    // Only two of the three colons after MSGBOX are separators; the third belongs to the message,
    // which is why the status text below starts with a colon.
    serve([](const httptest::Request&) { return Answer{200, "OK", {}, ":OUTOFDATE:MSGBOX:::A new version is out"}; });
    interfaceclass& settings = *program->interfaceRecord;
    settings.flags4 |= interfaceclass::Flags4QuickCheck;
    settings.flags6 &= ~interfaceclass::Flags6OutOfDate;
    // With an interval of 7 days and a last date of 0 the check is due.
    settings.quickUpdateCheckDays = 7;
    settings.quickUpdateCheckLastDate = 0;
    settings.quickUpdateCheckLastMessage.setString(u"");
    program->runtime.flags &= ~volatileclass::FlagQuietStart;

    feature().goQuickUpdateCheck(0);
    // The date changing from 0 is the sign that the answer was handled. The checks below do not
    // wait again, so the flag, status text and box must be in place by then.
    ASSERT_TRUE(mwtest::runUntil([&] { return settings.quickUpdateCheckLastDate != 0; }, 5000));
    ASSERT_EQ(server->requests().size(), 1u);
    EXPECT_EQ(server->requests()[0].path.toStdString(),
              "/php/quickupdatecheck.php?majorv=V220&minorv=220300&e=orvane&r=0&f=131072&f2=133248");
    EXPECT_TRUE(settings.flags6 & interfaceclass::Flags6OutOfDate);
    EXPECT_EQ(statusText(), u":A new version is out");
    ASSERT_EQ(sandbox.boxes.boxes.size(), 1u);
    EXPECT_EQ(sandbox.boxes.boxes[0].caption, u"Quillmark: New Update Notification");

    // Checked today: not due again.
    feature().goQuickUpdateCheck(0);
    // Runs the event loop for 300 ms so that an unwanted second request would have time to reach
    // the server.
    mwtest::runUntil([] { return false; }, 300);
    EXPECT_EQ(server->requests().size(), 1u);
}

}  // namespace

QM_GUI_TEST_MAIN()
