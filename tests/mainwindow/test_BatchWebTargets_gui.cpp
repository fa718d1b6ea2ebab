// What the main window does for the Batch Wizard window: the Open from the Web dialog in its Batch
// Wizard mode gives a new URL target's request, a URL target's page opens in a tab from a local
// server while the target keeps its own request, and the validator options open through the engine
// with the flags they were asked with.
#include "../core/CoreTestSupport.h"
#include "MainWindowTestSupport.h"

#include "KyEditDocument.h"
#include "KyEditorWebTargets.h"
#include "KyFileFeature.h"
#include "KyWindowFeatureCommands.h"
#include "TOpenFromWebForm.h"
#include "TUpdateCheckForm.h"
#include "fileinfoclass.h"
#include "fileinfoextraclass.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "HttpTestServer.h"

namespace {

using httptest::Answer;
using mwtest::runUntil;

using coretest::u8;

// Each test starts with a window that has finished its start-up and with the spy recording engine
// calls. A failed ASSERT in SetUp keeps the test body from running, so the tests can use the form
// without checking it.
class BatchWebTargets : public mwtest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The hook is static and outlives the test, so TearDown sets it back to null.
        KyFileFeature::webFetcher = [](fileinfoextraclass* origin) { return origin->openFromWeb(); };
        ASSERT_TRUE(program->readRegistryInfo());
        showForm();
        bindSpy();
        ASSERT_TRUE(runUntil([&] { return form->isStartupComplete(); }, 10000));
    }
    void TearDown() override
    {
        KyFileFeature::webFetcher = nullptr;
        // topLevelWidgets() returns its own list, so deleting a form here does not upset the loop.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<TUpdateCheckForm*>(w)) delete w;
        MainWindowTest::TearDown();
    }
    size_t documentCount() { return form->documentRecords()->size(); }
    // With no document the index would wrap round to the largest size_t, so a caller checks
    // documentCount() first.
    fileinfoclass* lastDocument() { return form->documentRecords()->at(documentCount() - 1); }
};

TEST_F(BatchWebTargets, TheWebDialogInItsBatchModeGivesTheRequestAndCancelGivesNone)
{
    KyEditorWebTargets* targets = KyGetEditorWebTargets();
    ASSERT_NE(targets, nullptr);
    QWidget asking;
    for (const bool ok : {true, false}) {
        std::string title;
        QWidget* owner = nullptr;
        // The timer is armed before askURLTarget because that call returns only when the modal
        // dialog closes. The lambda runs inside the dialog's event loop, fills it in and clicks
        // the button that ends it.
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<TOpenFromWebForm*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            title = dialog->windowTitle().toStdString();
            owner = dialog->parentWidget();
            dialog->URLCombo->setEditText(QStringLiteral("http://127.0.0.1/target.html"));
            dialog->AgentCombo->setEditText(QStringLiteral("Agent/7"));
            dialog->LangCombo->setEditText(QStringLiteral("en-gb"));
            QTest::mouseClick(ok ? dialog->OKBtn : dialog->CancelBtn, Qt::LeftButton);
        });
        // The caller owns the returned request; Cancel gives null, which the unique_ptr holds
        // without harm.
        std::unique_ptr<fileinfoextraclass> origin(targets->askURLTarget(&asking));
        EXPECT_EQ(title, "Enter URL Target to Add");
        EXPECT_EQ(owner, &asking);
        if (!ok) {
            EXPECT_EQ(origin, nullptr);
            continue;
        }
        ASSERT_NE(origin, nullptr);
        EXPECT_EQ(u8(origin->url.c_str()), "http://127.0.0.1/target.html");
        ASSERT_NE(origin->agent, nullptr);
        EXPECT_EQ(u8(origin->agent->c_str()), "Agent/7");
        EXPECT_EQ(u8(origin->acceptLanguage.c_str()), "en-gb");
    }
}

TEST_F(BatchWebTargets, AURLTargetOpensInATabWithItsRequestAndKeepsItsOwn)
{
    httptest::Server server([](const httptest::Request&) {
        return Answer{200, "OK", {{"Content-Type", "text/html"}}, "<p>batch target page</p>\n"};
    });
    fileinfoextraclass origin;
    origin.url.setString(server.url("/page.html").c_str());
    origin.setAgent(u"Agent/8");
    KyGetEditorWebTargets()->openURLTarget(origin);
    // The count is tested first, so lastDocument() is not reached while the list is empty.
    ASSERT_TRUE(runUntil([&] { return documentCount() >= 1 && lastDocument()->webOrigin; }, 10000));
    EXPECT_EQ(lastDocument()->editDoc->text(), u"<p>batch target page</p>\n");
    // The origin is a local of this test, so the document needs a request object of its own that
    // outlives it.
    EXPECT_NE(lastDocument()->webOrigin, &origin);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].header("User-Agent"), "Agent/8");
    EXPECT_EQ(origin.bodyFile.length, 0u) << "the target's request was not the one fetched";
    // An empty body and a zero state show that the fetch wrote its results into the document's
    // request and not into the one passed in.
    EXPECT_EQ(origin.state, 0u);
}

TEST_F(BatchWebTargets, TheValidatorOptionsOpenThroughTheEngineWithTheFlagsAskedFor)
{
    KyWindowFeatureCommands* commands = KyGetWindowFeatureCommands();
    ASSERT_NE(commands, nullptr);
    for (const unsigned int flags : {0u, static_cast<unsigned int>(QXEOptionsFromEditorWindow)}) {
        // The spy's log already holds the calls made before, so the count taken here marks where
        // this round's calls begin.
        const int64_t before = spy.callCount();
        commands->showValidatorOptions(flags);
        std::vector<std::string> seen;
        const std::vector<std::string> all = spy.calls();
        for (size_t i = static_cast<size_t>(before); i < all.size(); ++i)
            if (all[i].rfind("QXEOpenValidatorOptions(", 0) == 0) seen.push_back(all[i]);
        ASSERT_EQ(seen.size(), 1u) << flags;
        // The flags are looked for as the last argument: for 0 the recorded call has to contain ",
        // 0)".
        const std::string end = ", " + std::to_string(flags) + ")";
        EXPECT_NE(seen[0].find(end), std::string::npos) << seen[0];
    }
}

}  // namespace

QM_GUI_TEST_MAIN()
