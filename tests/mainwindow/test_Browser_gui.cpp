// The integrated browser: which documents and targets can be previewed, what a page-source script
// answered, the reload limits, the new-window question, and in the window (with a recording control)
// F8 previewing the current document, the "nothing changed" answer and the Refresh button, the
// engine's path mapping, the preview copies, the "WB Source" document and its detaching after an
// edit, the automatic refresh and its suspension, and a machine where no control can be made.
#include "BrowserTestSupport.h"
#include "DocumentTabsTestSupport.h"

#include "KyEditDocument.h"
#include "KyMessageBox.h"
#include "QXEBinding.h"
#include "interfaceclass.h"
#include "prgconfigclass.h"

#include "KyBrowserFeature.h"
#include "KyBrowserPanel.h"
#include "KyBrowserRules.h"
#include "KyFileFeature.h"
#include "KyStatusBar.h"
#include "KyViewLayout.h"
#include "KyWebEngineView.h"
#include "TKyTipForm.h"

#include <QTemporaryDir>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <filesystem>
#include <fstream>

namespace {

namespace R = KyBrowserRules;
using Feature = KyBrowserFeature;
using mwtest::FakeWebView;
// The default list converted once to a QString, the form in which the rule functions below take
// it.
const QString Extensions = QString::fromStdU16String(R::DefaultPreviewExtensions);

// Two rules are tried against the same list: one judges a path or address, the other a document by
// its extension and by whether it is a local file.
TEST(BrowserRules, WhatCanBePreviewed)
{
    const QTemporaryDir temporary;  // a private name: checkouts testing at once never meet
    ASSERT_TRUE(temporary.isValid());
    // The folder case needs a directory that exists on disk. The test creates none of the /srv
    // paths, whose answers follow from their text.
    const std::filesystem::path folder = temporary.path().toStdString();
    struct Case {
        QString target;
        bool previewed;
    };
    const Case targets[] = {
        {QStringLiteral("/srv/site/index.html"), true},
        {QStringLiteral("/srv/site/INDEX.HTM"), true},       // the list ignores case
        {QStringLiteral("/srv/site/page.php4"), true},
        {QStringLiteral("/srv/site/style.css"), false},      // a local file of another kind
        {QStringLiteral("/srv/site/README"), false},
        {QString::fromStdString(folder.string()), true},     // a folder shows its listing
        {QStringLiteral("file:///srv/site/a.css"), false},
        {QStringLiteral("file:///srv/site/a.xhtml"), true},
        {QStringLiteral("https://example.org/style.css"), true},   // an address always
        {QStringLiteral("example.org"), true},
        {QString(), false},
    };
    for (const Case& c : targets) EXPECT_EQ(R::canPreviewTarget(Extensions, c.target), c.previewed) << c.target.toStdString();

    struct Document {
        QString extension;
        bool localFile;
        bool previewed;
    };
    // The extension decides only for a local file: css is refused when local is true and accepted
    // when it is false. An empty extension on a local file is refused, and "Txt" matches whatever
    // its case.
    const Document documents[] = {
        {QStringLiteral("html"), true, true}, {QStringLiteral("css"), true, false},
        {QStringLiteral("css"), false, true},   // untitled or from the web: its copy is previewed
        {QString(), true, false},               {QStringLiteral("Txt"), true, true},
    };
    for (const Document& d : documents)
        EXPECT_EQ(R::canPreviewDocument(Extensions, d.extension, d.localFile), d.previewed)
            << d.extension.toStdString() << " local " << d.localFile;
    // Blanks around an entry do not count: the middle entry here is " html " and still matches
    // "html".
    EXPECT_TRUE(R::extensionListed(QStringLiteral("htm, html ,php"), QStringLiteral("html")));
}

// An answer passes through up to three steps: the code must be 0, the JSON must parse to something
// other than null, and only the default script's string is percent-decoded as well.
TEST(BrowserRules, ScriptAnswersBecomePageSource)
{
    struct Case {
        int code;
        QString json;
        bool defaultScript;
        std::optional<QString> source;
    };
    // In the first case the JSON string is unquoted and then percent-decoded as UTF-8: %25 becomes
    // a percent sign and the two bytes %C3%A9 become one é. An object, as in the fourth case, is
    // no string and comes back as its JSON text.
    const Case cases[] = {
        {0, QStringLiteral("\"%3Cp%3E100%25%20%C3%A9%3C%2Fp%3E\""), true, QStringLiteral("<p>100% \u00e9</p>")},
        // A script of the user's returns the source itself: its percent signs stay.
        {0, QStringLiteral("\"<p>100%25 \\\"q\\\"</p>\""), false, QStringLiteral("<p>100%25 \"q\"</p>")},
        {0, QStringLiteral("\"line\\nbreak\""), false, QStringLiteral("line\nbreak")},
        {0, QStringLiteral("{\"a\":1}"), false, QStringLiteral("{\"a\":1}")},
        {1, QStringLiteral("\"<p>error page</p>\""), false, std::nullopt},   // a failed script
        {0, QStringLiteral("null"), true, std::nullopt},
        {0, QStringLiteral("\"unterminated"), false, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(R::decodeScriptResult(c.code, c.json, c.defaultScript), c.source) << c.json.toStdString();
}

// The wrapper lets a script that throws be told from one that returns a value: the envelope's "ok"
// becomes the code 0 or 1 that decodeScriptResult takes as its first argument.
TEST(BrowserRules, TheScriptEnvelopeCarriesValuesAndErrors)
{
    // The value comes back still as JSON, with its quotes, because decodeScriptResult parses it
    // afterwards. The error below comes back as bare text.
    EXPECT_EQ(R::unwrapScriptAnswer(QStringLiteral("{\"ok\":true,\"value\":\"<p>\"}")),
              std::make_pair(0, QStringLiteral("\"<p>\"")));
    EXPECT_EQ(R::unwrapScriptAnswer(QStringLiteral("{\"ok\":false,\"error\":\"ReferenceError: x\"}")),
              std::make_pair(1, QStringLiteral("ReferenceError: x")));
    EXPECT_EQ(R::unwrapScriptAnswer(QString()).first, 1) << "no answer (the page went away) is an error";
    // The script travels as a JSON string: quotes and line ends cannot break out of it.
    EXPECT_TRUE(R::wrapScript(QStringLiteral("\"a\";\n'b'")).contains(QStringLiteral("(\"\\\"a\\\";\\n'b'\")")));
}

// Both limiters are handed the time in milliseconds instead of reading a clock, so the limits can
// be tested to the millisecond without waiting.
TEST(BrowserRules, RefreshesAndAnswersAreLimited)
{
    R::ReloadThrottle throttle;
    EXPECT_TRUE(throttle.start(5000));
    EXPECT_FALSE(throttle.start(5999)) << "within a second of the last";
    // 6000 is exactly 1000 after the start at 5000. The refused try at 5999 did not count as a
    // start; if it had, this one would come only 1 ms later and be refused.
    EXPECT_TRUE(throttle.start(6000));
    // A repeat is the same text again within a short time: "a" after 499 ms is one, "b" at 600 is
    // a different text, and "b" at 1200 comes 600 ms after the first "b" and counts as new.
    R::DuplicateFilter answers;
    EXPECT_FALSE(answers.isRepeat(QStringLiteral("a"), 0));
    EXPECT_TRUE(answers.isRepeat(QStringLiteral("a"), 499));
    EXPECT_FALSE(answers.isRepeat(QStringLiteral("b"), 600));
    EXPECT_FALSE(answers.isRepeat(QStringLiteral("b"), 1200));
}

// These rules turn what the control reports, a title and a location, into the panel's caption and
// address text, and tell whether the location is the file that was asked for.
TEST(BrowserRules, CaptionsAndPlaces)
{
    EXPECT_EQ(R::panelCaption(QString()), QStringLiteral("Web Browser Window"));
    EXPECT_EQ(R::panelCaption(QStringLiteral("Fish & Chips")), QStringLiteral("Fish & Chips - Quillmark Orvane"));
    // A page without a title is given its address or file name by the browser: that is no title.
    const QUrl copy = QUrl::fromLocalFile(QStringLiteral("/tmp/x/~qmv_wb_1234.html"));
    // The same copy is given as a full URL, a bare file name, a plain path and a URL without its
    // scheme, and each has to be recognised as no title.
    for (const QString& given : {copy.toString(), copy.fileName(), QStringLiteral("/tmp/x/~qmv_wb_1234.html"),
                                 copy.toString(QUrl::RemoveScheme)})
        EXPECT_EQ(R::panelCaption(given, copy), QStringLiteral("Web Browser Window")) << given.toStdString();
    const QUrl web(QStringLiteral("https://example.org/a/page.html"));
    // For a web page too, the address without its scheme counts as no title, while a real title
    // for the same address is used in the next line.
    EXPECT_EQ(R::panelCaption(QStringLiteral("example.org/a/page.html"), web), QStringLiteral("Web Browser Window"));
    EXPECT_EQ(R::panelCaption(QStringLiteral("Page"), web), QStringLiteral("Page - Quillmark Orvane"));
    EXPECT_TRUE(R::locationShowsTarget(QUrl::fromLocalFile(QStringLiteral("/d/~qmv_wb_a.html")), QStringLiteral("/d/~qmv_wb_a.html")));
    EXPECT_FALSE(R::locationShowsTarget(QUrl::fromLocalFile(QStringLiteral("/d/~QMV_WB_A.html")), QStringLiteral("/d/~qmv_wb_a.html")))
        << "file names differ by case here";
    EXPECT_FALSE(R::locationShowsTarget(QUrl(QStringLiteral("https://x/a.html")), QStringLiteral("/d/a.html")));
    // A local path becomes a file URL with its blank left readable and not percent-encoded; text
    // that is already an address is returned unchanged.
    EXPECT_EQ(R::addressText(QStringLiteral("/d/a b.html")), QStringLiteral("file:///d/a b.html"));
    EXPECT_EQ(R::addressText(QStringLiteral("https://x/")), QStringLiteral("https://x/"));
}

// The limit applies when the page itself is a local file and the request is one too. It is tried
// on real files, since links and missing files can only be judged on disk.
TEST(BrowserRules, ALocalPageLoadsLocalFilesOnlyFromItsFolder)
{
    namespace fs = std::filesystem;
    const QTemporaryDir temporary;  // a private name: checkouts testing at once never meet
    ASSERT_TRUE(temporary.isValid());
    const fs::path root = temporary.path().toStdString();
    fs::create_directories(root / "site" / "img");
    // The name site2 begins with "site", so comparing paths as plain text without a separator
    // would wrongly place its files inside the page's folder.
    fs::create_directories(root / "site2");
    // site/missing.css is not in this list: a request for a file that does not exist is refused
    // even though its path lies inside the folder.
    for (const char* name : {"site/page.html", "site/own.css", "site/img/a.png", "site2/x.css", "secret.txt"})
        std::ofstream(root / name) << "x";
    // The link's own path lies inside site and its target outside, so the rule has to follow links
    // before it compares folders.
    fs::create_symlink(root / "secret.txt", root / "site" / "link.txt");
    auto file = [&root](const char* name) { return QUrl::fromLocalFile(QString::fromStdString((root / name).string())); };
    const QUrl page = file("site/page.html");
    struct Case {
        QUrl page, request;
        bool allowed;
    };
    const Case cases[] = {
        {page, file("site/own.css"), true},
        {page, file("site/img/a.png"), true},
        {page, file("secret.txt"), false},                  // above the folder
        {page, file("site/../secret.txt"), false},
        {page, file("site2/x.css"), false},                 // a folder whose name starts alike
        {page, file("site/link.txt"), false},               // a link inside that leads outside
        {page, file("site/missing.css"), false},
        {page, QUrl(QStringLiteral("https://cdn.example/x.css")), true},
        {QUrl(QStringLiteral("http://127.0.0.1/p.html")), file("secret.txt"), true},   // the engine's own matter
    };
    // The page matters as much as the request: secret.txt is refused to the local page and allowed
    // to the page that came over http.
    for (const Case& c : cases)
        EXPECT_EQ(R::pageMayLoad(c.page, c.request), c.allowed) << c.request.toString().toStdString();
}

// The button pressed in the question decides where the window opens. IDOK is not among the buttons
// the question offers and maps to Untouched, as the case for other answers.
TEST(BrowserRules, NewWindowAnswers)
{
    using W = KyWebView::NewWindow;
    const std::pair<int, W> cases[] = {{IDYES, W::Here}, {IDNO, W::Popup}, {IDCANCEL, W::Cancel}, {IDOK, W::Untouched}};
    for (const auto& [answer, choice] : cases) EXPECT_EQ(R::newWindowChoice(answer), choice) << answer;
}

// ---- in the window ----

class Browser : public mwtest::DocumentTabsTest {
protected:
    // Two documents open (a.html selected, b.css), start-up passed, preview mode.
    void openTwo()
    {
        // The form is made first and the list of last open files stored after it, because the
        // files are opened later, in the idle round below.
        makeShownForm();
        a = writeDocument("a.html", "<p>a</p>");
        storeLastOpenFiles({{a, -1}, {writeDocument("b.css", "p {}"), -1}});
        // One idle round is enough to open the stored files. Later start-up stages are still to
        // come, and APageOpenedBeforeTheStartUpEndsIsNotReplacedByTheStartLocation depends on
        // that, so do not raise the number here.
        idle(1);
        docA = documentAt(1, 0);
        docB = documentAt(1, 1);
        ASSERT_TRUE(docA && docB);
        program->interfaceRecord->flags2 |= interfaceclass::Flags2PreviewMode;
        // With the automatic refresh off, the browser's timer cannot add refreshes to the numbers
        // the tests count.
        program->interfaceRecord->flags2 &= ~interfaceclass::Flags2AutoRefresh;
    }
    Feature& browser() { return *form->features.browser; }
    // The browser's messages, such as the loading notice, are looked for in this panel of the
    // status bar.
    QString statusText() const { return form->HTMLStatusBar->panelText(3); }
    // The documents lie in the docs folder of the sandbox, and their preview copies are written
    // beside them.
    std::string docsFile(const std::string& name) const { return (sandbox.sandbox.root / "docs" / name).string(); }
    void pressF8()
    {
        // The key goes to the form and the events it queues are then handled, so a caller can
        // check the result at once.
        QTest::keyClick(form.get(), Qt::Key_F8);
        QCoreApplication::processEvents();
    }

    // The panel shown when the editor last closed: at start it is made, previews the document and
    // holds its address, so that Refresh works at once; also in a quiet start (-quietstart, or a start
    // by another program), which shows no tips.
    void startWithThePanelShown(bool quiet)
    {
        a = writeDocument("a.html", "<p>a</p>");
        storeLastOpenFiles({{a, -1}});
        interfaceclass& ui = *program->interfaceRecord;
        // The flags are set before makeShownForm, the reverse of openTwo, because here the
        // start-up itself has to find the browser switched on.
        ui.flags40 |= interfaceclass::Flags40WebBrowser;
        ui.flags2 |= interfaceclass::Flags2PreviewMode;
        ui.flags2 &= ~interfaceclass::Flags2AutoRefresh;
        if (quiet) program->runtime.flags |= volatileclass::FlagQuietStart;
        makeShownForm();
        // Three idle rounds take the start-up past opening the file and on to the late stage that
        // makes the control and previews the page.
        idle(3);
        ASSERT_NE(views.last, nullptr) << "the control is made at start";
        EXPECT_TRUE(form->WebBrowserPanelSPX->isVisible());
        const QUrl copy = QUrl::fromLocalFile(QString::fromStdString(docsFile("~qmv_wb_a.html")));
        ASSERT_EQ(views.last->navigations.size(), 1u);
        EXPECT_EQ(views.last->navigations[0], copy);
        EXPECT_EQ(browser().panel().WBOpenCombo->currentText(), copy.toString());
        // The fake control does not finish a page by itself; the test reports the copy as loaded
        // before it tries Refresh.
        views.last->finish(copy);
        // Refresh may reload the page or navigate to it again, so both are added up and either one
        // makes the sum grow.
        const size_t before = views.last->navigations.size() + static_cast<size_t>(views.last->refreshes);
        form->commands().find(u"WBRefreshBtn")->trigger();
        EXPECT_GT(views.last->navigations.size() + static_cast<size_t>(views.last->refreshes), before)
            << "Refresh works without F8";
        // The tip about the browser belongs to the user's own first F8, not to the start.
        ui.tipFlags |= interfaceclass::TipFlagsIntegratedBrowser | interfaceclass::TipFlagsBrowserDocking;
        // The extra idle rounds give a tip time to open. The check passes when there is no tip
        // form or when the form has a filled tips list; a form with an empty list fails it.
        idle(6);
        EXPECT_TRUE(!KyTipForm || !KyTipForm->tips.empty()) << "no contextual tip opened by itself";
    }

    // Hands out the recording controls; its last is null until the browser makes one, which is how
    // the tests see whether a control exists.
    mwtest::FakeWebViews views;
    std::u16string a;
    // Both are set by openTwo and stay null in tests that use only startWithThePanelShown. They
    // point at documents held by the form, so they must not be used once their document or the
    // form is gone.
    fileinfoclass* docA = nullptr;
    fileinfoclass* docB = nullptr;
    void expectThePanelSaysWhy(const QString& reason);
};

// Follows one whole round of F8: the control is made, the copy written and navigated to, the timer
// started, the page finished, another document selected and the panel hidden.
TEST_F(Browser, F8ShowsThePanelAndPreviewsTheCurrentDocumentFromItsCopy)
{
    openTwo();
    ASSERT_EQ(browser().edgeBrowser(), nullptr) << "made on first use only";
    pressF8();
    ASSERT_NE(views.last, nullptr);
    EXPECT_TRUE(form->WebBrowserPanelSPX->isVisible());
    EXPECT_TRUE(program->interfaceRecord->flags40 & interfaceclass::Flags40WebBrowser);
    const std::string copy = docsFile("~qmv_wb_a.html");
    ASSERT_EQ(views.last->navigations.size(), 1u);
    EXPECT_EQ(views.last->navigations[0], QUrl::fromLocalFile(QString::fromStdString(copy)));
    EXPECT_TRUE(std::filesystem::exists(copy));
    EXPECT_EQ(browser().previewedDocument(), docA);
    EXPECT_EQ(browser().panel().WBOpenCombo->currentText(), QUrl::fromLocalFile(QString::fromStdString(copy)).toString());
    EXPECT_TRUE(browser().refreshTimer() && browser().refreshTimer()->isActive());
    EXPECT_EQ(browser().refreshTimer()->interval(), Feature::RefreshIntervalMs);
    // The preview shown: the document is its own source, no "WB Source" document is made.
    const int tabsBefore = tabs(1)->count();
    // An answer is ready in case a script is run, so the empty script list below shows that the
    // browser did not ask, not that it got no reply.
    views.last->answerJson = QStringLiteral("\"%3Cp%3Ea%3C%2Fp%3E\"");
    views.last->finish(views.last->navigations[0]);
    QCoreApplication::processEvents();   // the panel's showing, queued by its first page
    EXPECT_TRUE(views.last->scripts.empty());
    // Number 3 looks up the "WB Source" document, as the browse mode test below shows; null means
    // that none was made.
    EXPECT_EQ(form->file().getFileInfoClassPtr(3), nullptr);
    EXPECT_EQ(tabs(1)->count(), tabsBefore);

    // A document of a kind the browser does not show: its copy may be written, nothing navigates.
    form->selectTab(tabs(1), docB, 0, nullptr);
    // docB is b.css, a local file of an unlisted kind, so the count stays at the one navigation
    // made for a.html.
    EXPECT_EQ(views.last->navigations.size(), 1u);
    // F8 again hides the panel.
    pressF8();
    EXPECT_FALSE(form->WebBrowserPanelSPX->isVisible());
    EXPECT_FALSE(program->interfaceRecord->flags40 & interfaceclass::Flags40WebBrowser);
}

TEST_F(Browser, APanelShownAtTheLastExitShowsThePageAtStart)
{
    startWithThePanelShown(false);
}

TEST_F(Browser, APanelShownAtTheLastExitShowsThePageAtAQuietStart)
{
    startWithThePanelShown(true);
}

TEST_F(Browser, APageOpenedBeforeTheStartUpEndsIsNotReplacedByTheStartLocation)
{
    // The late start-up stage, which takes a panel shown at the last exit to its start location,
    // comes after the user's F8 and an address of their own (on a loaded machine, while that page
    // is still loading).
    openTwo();
    // Preview mode is switched off so that the address given below, and not the selected document,
    // is what the browser shows.
    program->interfaceRecord->flags2 &= ~interfaceclass::Flags2PreviewMode;
    pressF8();
    ASSERT_NE(views.last, nullptr);
    const QUrl page(QStringLiteral("https://example.org/mine"));
    ASSERT_EQ(browser().WBNavigate(page.toString(), Feature::NavNoShow), Feature::NavDone);
    // Counted after the user's own navigation, so whatever F8 did before does not matter; only
    // what the start-up adds from here on would show.
    const size_t navigated = views.last->navigations.size();
    // These rounds run the start-up stages that openTwo left waiting.
    idle(3);
    EXPECT_EQ(views.last->navigations.size(), navigated);
    EXPECT_EQ(views.last->location(), page) << views.last->location().toString().toStdString();
}

// Checks the menu twice: first its visible items in order, read from the actions, then its
// behaviour when it is opened by a real click.
TEST_F(Browser, TheOptionsButtonOpensTheOptionsMenu)
{
    openTwo();
    pressF8();
    auto* button = browser().panel().WBToolbar->findChild<QToolButton*>(QStringLiteral("WBOptions"));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->menu(), nullptr);
    QMenu* menu = button->menu();
    std::vector<std::string> items;
    // Separators and hidden actions are left out, so the list below is what the user reads from
    // top to bottom. The ampersands mark the shortcut letters and are part of the text.
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->isVisible()) items.push_back(action->text().toStdString());
    EXPECT_EQ(items, (std::vector<std::string>{"&Browse Mode", "&Preview Mode", "Auto &Refresh in Preview Mode",
                                               "Auto &Validate in Browse Mode", "Path &Mapping", "&Quick Dock",
                                               "Hide When Inactive", "Silent Mode", "View Undocked S&tatus Bar",
                                               "View St&atus Bar", "&Clear Browser History",
                                               "&Help with Integrated Web Browser", "Q&uick Help"}));
    for (const char16_t* submenu : {u"WBOptionsPathMappingSubmenu", u"WBOptionsQuickDockSubmenu"})
        EXPECT_NE(form->commands().find(submenu)->menu(), nullptr) << "a submenu opens from the menu";

    // A click opens the menu, checked by the settings; an item chosen there does its work.
    bool opened = false, previewChecked = false;
    // The click further down returns only when the menu has closed, so the checks are queued first
    // and run while it is open. Without the close() at the end of the lambda the test would hang
    // in the menu.
    QTimer::singleShot(0, menu, [&] {
        opened = menu->isVisible();
        previewChecked = form->commands().find(u"WBOptionsPreview")->isChecked();
        form->commands().find(u"WBOptionsSilentMode")->trigger();
        menu->close();
    });
    // The old value is kept and compared, so the test does not depend on whether silent mode is on
    // by default.
    const bool silentBefore = program->interfaceRecord->flags5 & interfaceclass::Flags5SilentMode;
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(previewChecked);
    const bool silent = program->interfaceRecord->flags5 & interfaceclass::Flags5SilentMode;
    EXPECT_NE(silent, silentBefore);
    // Changing the setting is not enough: the control that already exists has to be told as well.
    EXPECT_EQ(views.last->silent, silent);
}

// Qt hides and shows a dock widget while it changes between floating and docked. The browser must
// not take that for the user closing the panel, or the flag and the menu item would go off.
TEST_F(Browser, FloatingOrDockingThePanelAgainKeepsTheBrowserOn)
{
    openTwo();
    pressF8();
    QDockWidget* dock = form->WebBrowserPanelSPX;
    QAction* item = form->commands().find(u"ViewWebBrowser");
    // Two rounds of events are run because handling an event in the first can queue another, and
    // the state has to be checked after both.
    auto expectOn = [&](const char* when) {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_TRUE(dock->isVisible()) << when;
        EXPECT_TRUE(program->interfaceRecord->flags40 & interfaceclass::Flags40WebBrowser) << when;
        EXPECT_TRUE(item->isChecked()) << when;
    };
    dock->setFloating(true);
    expectOn("floating");
    dock->setFloating(false);
    expectOn("docked again");
    // The dock already belongs to the window, so adding it again moves it to the left area.
    form->addDockWidget(Qt::LeftDockWidgetArea, dock);
    expectOn("moved");
    // Still on: one F8 turns it off.
    pressF8();
    EXPECT_FALSE(dock->isVisible());
    EXPECT_FALSE(program->interfaceRecord->flags40 & interfaceclass::Flags40WebBrowser);
    EXPECT_FALSE(item->isChecked());

    // Closed by the user while floating: off.
    pressF8();
    dock->setFloating(true);
    expectOn("floating again");
    // A real close, in contrast to the changes above, has to clear both the flag and the menu
    // item.
    dock->close();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(program->interfaceRecord->flags40 & interfaceclass::Flags40WebBrowser);
    EXPECT_FALSE(item->isChecked());
}

// Covers the size and place of the panel at its first showing and then the life of the loading
// notice, from F8 to the end of the page.
TEST_F(Browser, TheFirstF8GivesAUsablePanelAndTheLoadedPageEndsTheLoadingNotice)
{
    openTwo();
    // The window is made large enough that the smallest width and height asked for below can be
    // met.
    form->resize(1200, 800);
    QCoreApplication::processEvents();
    pressF8();
    QDockWidget* dock = form->WebBrowserPanelSPX;
    EXPECT_FALSE(dock->isFloating());
    EXPECT_GE(dock->width(), 320);
    EXPECT_GE(dock->height(), 200);
    EXPECT_NE(form->MainTabControl->currentIndex(), KyFormTabs::MainTabHorizontalSplit) << "the browser is not below";

    ASSERT_NE(views.last, nullptr);
    EXPECT_TRUE(statusText().contains(QString::fromStdU16String(Feature::LoadingText))) << statusText().toStdString();
    QAction* stop = form->commands().find(u"WBStopBtn");
    // start() and finish() report the beginning and end of a load as a control would; the Stop
    // button is enabled only between the two.
    views.last->start();
    EXPECT_TRUE(stop->isEnabled());
    views.last->finish(views.last->navigations.back());
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_FALSE(statusText().contains(QString::fromStdU16String(Feature::LoadingText))) << statusText().toStdString();
    // A message written since stays.
    form->setStatusBarText(u"Something else.", 0x4);
    views.last->start();
    views.last->finish(views.last->navigations.back());
    // The end of a load takes away only the loading notice. Here another message has taken its
    // place in the panel, so it must be left there.
    EXPECT_TRUE(statusText().contains(QStringLiteral("Something else."))) << statusText().toStdString();
}

// The dock can also live on a sheet of the main page control instead of in a dock area. The test
// moves it between the two sheets, out to the right-hand dock area and back, checking the tabs,
// the flag and the menu item after each move.
TEST_F(Browser, ThePreviewAndBrowserTabsShowThePageOnTheirSheet)
{
    openTwo();
    QDockWidget* dock = form->WebBrowserPanelSPX;
    QAction* item = form->commands().find(u"ViewWebBrowser");
    // The tab control and the page control use the same index for the same sheet, so one number
    // checks both, and the dock's parent shows that it was really moved there.
    auto expectOnSheet = [&](int sheet, const char* when) {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(form->MainPageControl->currentIndex(), sheet) << when;
        EXPECT_EQ(form->MainTabControl->currentIndex(), sheet) << when;
        EXPECT_EQ(dock->parentWidget(), form->MainPageControl->widget(sheet)) << when;
        EXPECT_TRUE(dock->isVisible()) << when;
        // The control is tested for null before its page is used, so a missing control gives a
        // failed check and not a crash.
        EXPECT_TRUE(views.last && views.last->page->isVisible()) << when;
        EXPECT_GT(dock->width(), 300) << when;
        EXPECT_TRUE(program->interfaceRecord->flags40 & interfaceclass::Flags40WebBrowser) << when;
        EXPECT_TRUE(item->isChecked()) << when;
        EXPECT_TRUE(browser().isWBDockedInTab()) << when;
    };
    form->MainTabControl->setCurrentIndex(KyFormTabs::MainTabBrowser);
    expectOnSheet(KyFormTabs::MainTabBrowser, "browser");
    EXPECT_FALSE(program->interfaceRecord->flags2 & interfaceclass::Flags2PreviewMode) << "the Browser tab browses";
    form->updateView2(KyViewLayout::View2Browser);
    EXPECT_EQ(form->MainTabControl->currentIndex(), KyFormTabs::MainTabBrowser) << "the layout keeps the page";

    // Changing the tab also changes the mode: the Browser tab cleared the preview flag, and this
    // one sets it again and navigates to the copy of the current document.
    form->MainTabControl->setCurrentIndex(KyFormTabs::MainTabPreview);
    expectOnSheet(KyFormTabs::MainTabPreview, "preview");
    EXPECT_TRUE(program->interfaceRecord->flags2 & interfaceclass::Flags2PreviewMode);
    ASSERT_FALSE(views.last->navigations.empty());
    EXPECT_EQ(views.last->navigations.back(), QUrl::fromLocalFile(QString::fromStdString(docsFile("~qmv_wb_a.html"))));

    // The Editor tab hides the page; the browser stays on it, and F8 comes back to it.
    form->MainTabControl->setCurrentIndex(KyFormTabs::MainTabEditor);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->MainPageControl->currentIndex(), KyFormTabs::MainTabEditor);
    EXPECT_FALSE(dock->isVisible());
    EXPECT_FALSE(item->isChecked());
    // Here the flag and the visible state part ways: the flag says that the browser is on, while
    // the menu item follows what can be seen.
    EXPECT_TRUE(program->interfaceRecord->flags40 & interfaceclass::Flags40WebBrowser);
    EXPECT_TRUE(browser().isWBDockedInTab());
    pressF8();
    expectOnSheet(KyFormTabs::MainTabPreview, "F8 from the editors");

    // Quick Dock from the page: beside the editors, shown, the editors' page back.
    form->MainTabControl->setCurrentIndex(KyFormTabs::MainTabPreview);
    expectOnSheet(KyFormTabs::MainTabPreview, "preview again");
    // Leaving the sheet has to give the dock back to the main window and bring the editors' sheet
    // to the front, since the sheet it leaves would otherwise be shown without its page.
    form->commands().find(u"WBOptionsQuickDockRight")->trigger();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->dockWidgetArea(dock), Qt::RightDockWidgetArea);
    EXPECT_TRUE(dock->isVisible());
    EXPECT_TRUE(program->interfaceRecord->flags40 & interfaceclass::Flags40WebBrowser);
    EXPECT_EQ(form->MainPageControl->currentIndex(), KyFormTabs::MainTabEditor);
    EXPECT_FALSE(browser().isWBDockedInTab());

    // F8 on the page brings the editors back, the browser kept on its page.
    form->commands().find(u"WBOptionsQuickDockTab")->trigger();
    // The command names no sheet. Preview mode is still on at this point, so the dock goes to the
    // Preview tab and not to the Browser tab.
    expectOnSheet(KyFormTabs::MainTabPreview, "tab of the mode");
    // In a tab, F8 switches between the page and the editors and keeps the flag set; docked beside
    // the editors it clears the flag, as the first F8 test shows.
    pressF8();
    EXPECT_FALSE(dock->isVisible());
    EXPECT_FALSE(item->isChecked());
    EXPECT_TRUE(program->interfaceRecord->flags40 & interfaceclass::Flags40WebBrowser);
    EXPECT_EQ(form->MainTabControl->currentIndex(), KyFormTabs::MainTabEditor);
    EXPECT_EQ(form->MainPageControl->currentIndex(), KyFormTabs::MainTabEditor);
    EXPECT_TRUE(browser().isWBDockedInTab());

    // The window closes with the browser on a page.
    form->MainTabControl->setCurrentIndex(KyFormTabs::MainTabBrowser);
    expectOnSheet(KyFormTabs::MainTabBrowser, "at the end");
    // The form is destroyed inside the test while the dock is a child of a sheet and not of a dock
    // area, so closing down in that state is tried too.
    form.reset();
}

// NavIfChanged compares the copy and the control's location with what is wanted now, and answers
// NavUnchanged without touching the control when nothing differs.
TEST_F(Browser, AnUnchangedPreviewIsRefreshedInsteadOfNavigatedAgain)
{
    openTwo();
    pressF8();
    FakeWebView* view = views.last;
    ASSERT_EQ(view->navigations.size(), 1u);
    EXPECT_EQ(browser().WBNavigate(QString(), Feature::NavPreview | Feature::NavIfChanged), Feature::NavUnchanged);
    EXPECT_EQ(view->navigations.size(), 1u);
    // Refresh takes the same way: the page on view is already the right one, so the control is
    // told to reload and no navigation is added.
    browser().WBRefreshBtnClick();
    EXPECT_EQ(view->refreshes, 1);
    EXPECT_EQ(view->navigations.size(), 1u);
    // Elsewhere: the same call navigates again.
    view->shown = QUrl(QStringLiteral("https://example.org/"));
    EXPECT_EQ(browser().WBNavigate(QString(), Feature::NavPreview | Feature::NavIfChanged), Feature::NavDone);
    EXPECT_EQ(view->navigations.size(), 2u);
    // No address and no NavPreview leaves nothing to show, which is reported as NavNoTarget.
    EXPECT_EQ(browser().WBNavigate(QString(), Feature::NavNoShow), Feature::NavNoTarget);
}

// Uses a mapper of its own in place of the engine's, so that each question can be counted and the
// answer changed between calls.
TEST_F(Browser, PathMappingReplacesTheCopyOnlyWhenTheEngineKnowsTheFolder)
{
    openTwo();
    // Both flags are needed for the navigated address to be mapped; the end of the test clears the
    // second one and the mapping no longer applies.
    program->interfaceRecord->flags5 |= interfaceclass::Flags5PathMapping | interfaceclass::Flags5MapNavigatedUrl;
    QString mapping;
    std::vector<QString> asked;
    // The lambda reads mapping when it is called, so changing the variable later changes the next
    // answer. It is empty at first, which means that the folder has no mapping.
    browser().mapPath = [&](const QString& path) {
        asked.push_back(path);
        return mapping;
    };
    pressF8();
    FakeWebView* view = views.last;
    ASSERT_EQ(view->navigations.size(), 1u);
    EXPECT_EQ(view->navigations[0], QUrl::fromLocalFile(QString::fromStdString(docsFile("~qmv_wb_a.html"))))
        << "an unmapped folder keeps its preview";
    ASSERT_EQ(asked.size(), 1u);
    mapping = QStringLiteral("http://localhost/site/~qmv_wb_a.html");
    EXPECT_EQ(browser().WBNavigate(QString(), Feature::NavPreview), Feature::NavDone);
    EXPECT_EQ(view->navigations.back(), QUrl(mapping));
    // Mapping the internal links only leaves the navigated path alone.
    program->interfaceRecord->flags5 &= ~interfaceclass::Flags5MapNavigatedUrl;
    browser().WBNavigate(QString(), Feature::NavPreview);
    EXPECT_TRUE(view->navigations.back().isLocalFile());
    // The mapper was asked by F8 and by the second navigation. The third did not ask at all, so
    // the count stays at 2.
    EXPECT_EQ(asked.size(), 2u);
}

// The same rule as in the test before, but with the real engine reading the mapping from its
// configuration instead of a mapper supplied by the test.
TEST_F(Browser, ThePathMappingsOfTheRealEnginesConfigurationNameThePreviewsAddress)
{
    // The engine's folder has to be set before openTwo, because the engine is loaded by the time
    // that returns.
    program->runtime.engineFolder.setString(KyWide::fromUtf8(QXE_ENGINE_DIR).c_str());
    openTwo();
    ASSERT_TRUE(program->runtime.isEngineLoaded());
    const int64_t configuration = program->runtime.getEditorConfiguration();
    ASSERT_GE(configuration, 0);
    const std::string folder = (sandbox.sandbox.root / "docs").string();
    // A mapping is written as the local folder, a bar and the address that replaces it; the engine
    // answers 0 when it has taken the value.
    ASSERT_EQ(QXESetStringW(configuration, QXEConfigTextPathMappings,
                            KyWide::fromUtf8(folder + "|http://127.0.0.1:8080/site/").c_str()),
              0);
    program->interfaceRecord->flags5 |= interfaceclass::Flags5PathMapping | interfaceclass::Flags5MapNavigatedUrl;
    pressF8();
    FakeWebView* view = views.last;
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->navigations.size(), 1u);
    // The docs folder is replaced by the mapped address and the copy's file name is kept:
    // docs/~qmv_wb_a.html becomes site/~qmv_wb_a.html on the server.
    EXPECT_EQ(view->navigations[0], QUrl(QStringLiteral("http://127.0.0.1:8080/site/~qmv_wb_a.html")));
    // A folder without a mapping keeps its preview from the disk.
    ASSERT_EQ(QXESetStringW(configuration, QXEConfigTextPathMappings, u"/elsewhere|http://127.0.0.1:8080/"), 0);
    // The new text replaces the earlier mapping and names only another folder, so the copy is
    // navigated to as a local file again.
    EXPECT_EQ(browser().WBNavigate(QString(), Feature::NavPreview), Feature::NavDone);
    EXPECT_TRUE(view->navigations.back().isLocalFile());
}

// A copy must not overwrite a file that it did not make, and must be deleted with its document.
// Both are checked with a file that already has the usual name.
TEST_F(Browser, PreviewCopiesTakeAFreeNameAndGoWithTheirDocument)
{
    openTwo();
    // Written before F8, so that the first name is taken when the copy is made and a number has to
    // be put into it: ~qmv_wb_a.html becomes ~qmv_wb1_a.html.
    std::ofstream(docsFile("~qmv_wb_a.html")) << "someone else's";
    pressF8();
    const std::string first = docsFile("~qmv_wb1_a.html");
    ASSERT_EQ(views.last->navigations.size(), 1u);
    EXPECT_EQ(views.last->navigations[0].toLocalFile().toStdString(), first);
    EXPECT_TRUE(std::filesystem::exists(first));
    // A new preview replaces its own previous copy (deleted first, so the name comes free again).
    docA->editDoc->setText(u"<p>changed</p>");
    browser().WBNavigate(QString(), Feature::NavPreview);
    EXPECT_EQ(views.last->navigations.back().toLocalFile().toStdString(), first);
    std::ifstream in(first);
    // The copy holds the text now in the editor, although the document itself was not saved.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "<p>changed</p>");
    // An answer of 0 means that the tab was closed; docA must not be used after this line.
    ASSERT_EQ(form->file().closeFileTab(tabs(1), docA, 0), 0);
    EXPECT_FALSE(std::filesystem::exists(first)) << "closing the document deletes its copy";
    EXPECT_TRUE(std::filesystem::exists(docsFile("~qmv_wb_a.html"))) << "another file of that name stays";
}

// In browse mode the page is the source and the document follows it: when a page finishes, a
// script is run and its answer fills the document found under number 3.
TEST_F(Browser, BrowseModeReadsThePageSourceIntoWBSourceAndDetachesAnEditedOne)
{
    openTwo();
    // With both flags off, F8 browses instead of previewing, and no validation is started by the
    // page.
    program->interfaceRecord->flags2 &= ~(interfaceclass::Flags2PreviewMode | interfaceclass::Flags2AutoValidate);
    pressF8();
    FakeWebView* view = views.last;
    ASSERT_NE(view, nullptr);
    view->answerJson = QStringLiteral("\"%3Cp%3Eone%3C%2Fp%3E\"");
    view->finish(QUrl(QStringLiteral("https://example.org/one")));
    ASSERT_EQ(view->scripts.size(), 1u);
    // The browser ran its default script, so the percent-encoded answer set above is decoded to
    // <p>one</p>.
    EXPECT_EQ(view->scripts[0], QString::fromLatin1(R::DefaultSourceScript));
    fileinfoclass* source = form->file().getFileInfoClassPtr(3);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->editDoc->text(), std::u16string(u"<p>one</p>"));
    // The page's address becomes the base for the relative links in its source.
    EXPECT_EQ(std::u16string(source->get_basehref()), u"https://example.org/one");
    // Filling the document from a page must not mark it as modified, or it would look like one
    // that the user has edited.
    EXPECT_FALSE(source->editDoc->isModified());
    EXPECT_EQ(browser().locationURL(), QStringLiteral("https://example.org/one"));

    // A failed script leaves the page source alone.
    view->answerCode = 1;
    view->answerJson = QStringLiteral("\"<p>error text</p>\"");
    view->finish(QUrl(QStringLiteral("https://example.org/two")));
    // The control now shows page two, but the document still holds the source of page one and not
    // the text of the failed answer.
    EXPECT_EQ(source->editDoc->text(), std::u16string(u"<p>one</p>"));

    // The user edits the source: the next page goes into a fresh "WB Source" document.
    source->editDoc->setText(u"<p>mine</p>");
    // The new text together with the modified mark plays the part of the user's typing.
    source->editDoc->setModified(true);
    view->answerCode = 0;
    view->answerJson = QStringLiteral("\"%3Cp%3Ethree%3C%2Fp%3E\"");
    view->finish(QUrl(QStringLiteral("https://example.org/three")));
    fileinfoclass* fresh = form->file().getFileInfoClassPtr(3);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, source);
    EXPECT_EQ(fresh->editDoc->text(), std::u16string(u"<p>three</p>"));
    // The old document loses the bit that marks it as the browser's source, so later pages can no
    // longer write over it, and the lookup finds the fresh one.
    EXPECT_FALSE(source->state & fileinfoclass::FIS_BROWSER_SOURCE);
    EXPECT_EQ(source->editDoc->text(), std::u16string(u"<p>mine</p>"));
    EXPECT_TRUE(source->editDoc->isModified()) << "the user's edit stays, unsaved";
}

// Three conditions hold back the refresh: a suspend counter above zero, less than a second since
// the last one, and an inactive application or a setting that is off. The timer's handler is
// called directly, so no real time passes.
TEST_F(Browser, TheAutomaticRefreshWaitsWhileSuspendedAndKeepsASecondApart)
{
    openTwo();
    pressF8();
    FakeWebView* view = views.last;
    program->interfaceRecord->flags2 |= interfaceclass::Flags2AutoRefresh;
    int64_t now = 100000;
    // The browser reads the time through this hook, so the test moves the clock by changing now.
    browser().clock = [&now] { return now; };
    // A test window need not have the focus, so the answer is given here instead of being asked
    // from the system.
    browser().applicationActive = [] { return true; };
    view->shown = view->navigations.back();   // the copy is on view: a refresh, not a navigation
    {
        // The guard raises the counter for as long as it lives. The inner block ends its life, and
        // the check after the block shows the counter back at 0.
        KySuspendGuard saving(form->suspendCounters);
        browser().WBTimerTimer();
        EXPECT_EQ(view->refreshes, 0) << "a save or replace is running";
        // The timer's handler stays silent while suspended, but a reload asked for directly is
        // also refused and says so in the status bar.
        browser().WBReload(0);
        EXPECT_EQ(view->refreshes, 0);
        EXPECT_TRUE(statusText().contains(QStringLiteral("[INTERNAL ERROR]: 2021110200"))) << statusText().toStdString();
    }
    EXPECT_EQ(form->suspendCounters.wbRefreshSuspend(), 0);
    browser().WBTimerTimer();
    // The clock still reads 100000, as it did during the refused tries, so those did not use up
    // the second. This refresh starts it, 100999 is too early and 101000 is allowed.
    EXPECT_EQ(view->refreshes, 1);
    now += 999;
    browser().WBTimerTimer();
    EXPECT_EQ(view->refreshes, 1) << "one refresh a second";
    now += 1;
    browser().WBTimerTimer();
    EXPECT_EQ(view->refreshes, 2);
    // Not while the application is in the background, nor without the setting.
    now += 5000;
    // Five seconds have passed, so only the inactive application can be what stops this refresh.
    browser().applicationActive = [] { return false; };
    browser().WBTimerTimer();
    EXPECT_EQ(view->refreshes, 2);
    browser().applicationActive = [] { return true; };
    program->interfaceRecord->flags2 &= ~interfaceclass::Flags2AutoRefresh;
    browser().WBTimerTimer();
    EXPECT_EQ(view->refreshes, 2);
}

// The question is answered by a handler instead of a user, once for each button, and the content
// of the box is kept for the checks at the end.
TEST_F(Browser, APageAsksWhereItsNewWindowOpens)
{
    openTwo();
    pressF8();
    std::vector<KyMessageBoxContent> asked;
    int answer = IDYES;
    // Setting a handler returns the one before it, which is put back after the loop. The lambda
    // refers to locals of this test, so it must not stay installed beyond it.
    const KyMessageBoxHandler before = KyMessageBoxSetHandler([&](KyMessageBoxContent& box) {
        asked.push_back(box);
        return answer;
    });
    using W = KyWebView::NewWindow;
    const std::pair<int, W> cases[] = {{IDYES, W::Here}, {IDNO, W::Popup}, {IDCANCEL, W::Cancel}};
    for (const auto& [given, choice] : cases) {
        answer = given;
        // Calls the callback that the browser gave to the control, just as a page asking for a new
        // window would.
        EXPECT_EQ(views.last->onNewWindowRequested(), choice) << given;
    }
    KyMessageBoxSetHandler(before);
    // Three requests gave three questions, so an earlier answer is not remembered for the next
    // request.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].caption, u"Quillmark: How To Open the New Window?");
    EXPECT_EQ(asked[0].mainInstruction, u"The browser is trying to open a new window.");
    EXPECT_EQ(asked[0].icon, KyMessageBoxIcon::Question);
    std::vector<int> buttons;
    for (const KyMessageBoxButton& button : asked[0].buttons) buttons.push_back(button.id);
    EXPECT_EQ(buttons, (std::vector<int>{IDYES, IDNO, IDCANCEL}));
}

// No control made (the maker installed before the test says why): the panel says it, the editor goes on.
void Browser::expectThePanelSaysWhy(const QString& reason)
{
    // The caller has to install its maker before this point, because F8 makes the control on its
    // first use.
    openTwo();
    pressF8();
    EXPECT_EQ(browser().edgeBrowser(), nullptr);
    EXPECT_TRUE(form->WebBrowserPanelSPX->isVisible());
    EXPECT_TRUE(browser().panel().WBUnavailableLabel->isVisible());
    EXPECT_TRUE(browser().panel().WBUnavailableLabel->text().contains(reason))
        << browser().panel().WBUnavailableLabel->text().toStdString();
    EXPECT_TRUE(statusText().contains(QString::fromStdU16String(Feature::CannotCreateText))) << statusText().toStdString();
    // Without a control a navigation still returns NavDone, so callers do not treat the missing
    // browser as a failed address.
    EXPECT_EQ(browser().WBNavigate(QStringLiteral("https://example.org/"), 0), Feature::NavDone) << "nothing to drive";
    // The timer is made only along with a control, so there is nothing here that would go on
    // trying to refresh.
    EXPECT_EQ(browser().refreshTimer(), nullptr);
    // F8 hides the panel again.
    pressF8();
    EXPECT_FALSE(form->WebBrowserPanelSPX->isVisible());
    // The editor still works.
    QTest::keyClicks(form->LMDEdit1, "x");
    // The typed letter reached a.html, the selected document, which shows that the missing browser
    // did not disturb the editor.
    EXPECT_TRUE(docA->editDoc->isModified());
}

TEST_F(Browser, WithoutAControlThePanelSaysWhyAndTheEditorGoesOn)
{
    // A maker reports failure by returning null and writing the reason into error; the panel's
    // label has to repeat that reason.
    KySetWebViewMaker([](QWidget*, QString& error) -> std::unique_ptr<KyWebView> {
        error = QStringLiteral("no GPU process");
        return nullptr;
    });
    expectThePanelSaysWhy(QStringLiteral("no GPU process"));
}

// qmv's own maker, which loads the web engine's module at the first control: without the module
// the browser is unavailable, not the editor.
TEST_F(Browser, WithoutTheWebEngineModuleThePanelSaysWhy)
{
    // The path leads through a folder that is not expected to exist, so loading the module fails
    // whether or not the real module is installed on the machine.
    const QString missing = QString::fromStdString((std::filesystem::temp_directory_path() / "qm-no-such-folder" / "qmv_webengine.so").string());
    KyWebEngineView::install(missing);
    // The expected text contains the full path, so the user can see which file was looked for.
    expectThePanelSaysWhy(QStringLiteral("the web engine module %1 is missing").arg(missing));
}

}  // namespace

QM_GUI_TEST_MAIN()
