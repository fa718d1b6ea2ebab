// The Links sheet of the main window offscreen against the spy engine: starting and stopping a
// check, the check commands' enabled state, the sheet's image, going to a link's line, copying,
// exporting and opening links (the popup's link items, a file link in the editor, the integrated
// browser).
#include "../core/CoreTestSupport.h"
#include "BrowserTestSupport.h"
#include "MainWindowTestSupport.h"

#include "EditorLinkStore.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyBrowserFeature.h"
#include "KyBrowserPanel.h"
#include "KyLinksFeature.h"
#include "KyResultsFeature.h"
#include "KyResultsViews.h"
#include "KyWindowFeatureCommands.h"
#include "TResultsWindow.h"
#include "fileinfoclass.h"
#include "interfaceclass.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QTest>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QToolBar>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

namespace {

using mwtest::runUntil;

using coretest::u8;

class LinksTab : public mwtest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        showForm();
        bindSpy();
        // The active document is asked for after startup has completed. The wait ends after 5000
        // ms, and a failed assertion here leaves document null, which TearDown allows for.
        ASSERT_TRUE(runUntil([this] { return program->runtime.startupComplete; }, 5000));
        document = form->getActiveFileInfoClassPtr();
        ASSERT_NE(document, nullptr);
        document->editDoc->setText(u"<p>\n<a href=\"one.html\">1</a>\n<a href=\"two.html\">2</a>\n");
        document->editDoc->setModified(true);
    }
    void TearDown() override
    {
        // Takes the invented result number 777 off the document before the base class tears the
        // window down. The pointer is null when SetUp stopped early.
        if (document) document->results = -1;
        MainWindowTest::TearDown();
    }
    // A result 777 whose list holds the links (written as given, under http://127.0.0.1/).
    void giveLinks(const std::vector<std::pair<const char16_t*, int8_t>>& links)
    {
        document->results = 777;
        spy.scriptInteger("QXEGetInteger4EZW", QXEVariableIndex, 3, -1);
        // The engine's reported length has to agree with the number of links placed in the array
        // below.
        spy.scriptInteger("QXEGetInteger2EZ", QXEVariableLength, static_cast<int64_t>(links.size()), -1);
        // Gives the document a new array to fill, so a call starts from no links.
        fileinfoclass::createNewLinkArray(document->links, document->linkSupport);
        for (const auto& [written, category] : links) {
            auto* link = new EditorLinkStore_Main(document->linkSupport);
            link->absoluteLink.setString((u"http://127.0.0.1/" + std::u16string(written)).c_str());
            link->actualLink = std::make_unique<StrStore>(written);
            link->category = category;
            // A link given a verdict such as good or bad counts as checked already; one in
            // CategoryNotChecked is left for a check to pick up.
            link->preChecked = category != EditorLinkStore_Main::CategoryNotChecked;
            // The text is the same for every category, so where tests expect links to differ by
            // status, the category has to make the difference.
            link->setStatusString(u"[not checked]");
            link->setLinkType(u"a");
            document->links->add(new EditorLinkStore_Loc(link, true));
        }
        (*document->links->options)[EditorLinkCounter::Built] = 1;
        document->numLinks = links.size();
    }
    QAction* action(const char* name) const { return form->findChild<QAction*>(QString::fromLatin1(name)); }
    KyResultsViews& views() const { return form->resultsWindow->views; }
    QTreeWidget* list() const { return views().linksList; }
    // Returns the logged calls from index from onwards, in call order. A bare name gets "("
    // appended, so "QXESetFlag2" cannot match a longer function name that begins the same way. A
    // name that already holds "(" is matched as a prefix, which lets a caller fix the first
    // argument and leave the rest open.
    std::vector<std::string> callsOf(const std::string& name, size_t from) const
    {
        std::vector<std::string> out;
        const std::vector<std::string> all = spy.calls();
        // A name with its arguments' opening ("Name(2") or the name alone.
        const std::string start = name.find('(') != std::string::npos ? name : name + "(";
        for (size_t i = from; i < all.size(); ++i)
            if (all[i].rfind(start, 0) == 0) out.push_back(all[i]);
        return out;
    }
    KyLinksFeature& links() const { return *form->features.links; }
    // The first row, selected, with that absolute address.
    void selectAddress(const std::u16string& address)
    {
        // The open commands act on the address shown in the row, so rewriting column 2 is enough
        // to aim them at any target. The link record behind the row keeps its own address. A row
        // must exist, so fill comes first.
        list()->topLevelItem(0)->setText(2, QString::fromStdU16String(address));
        list()->setCurrentItem(list()->topLevelItem(0));
    }
    // Reads whichever document is active now, which after opening a link need not be the fixture's
    // document.
    std::u16string activeText() const { return form->getActiveFileInfoClassPtr()->editDoc->text(); }
    // Builds the rows from the document's links. Column 0 sorts by document order, 1 holds the
    // link as written, 2 the absolute address and 3 the status. A failed assertion in here ends
    // this helper, not the test that called it.
    void fill()
    {
        ASSERT_EQ(document->updateLinksResults(fileinfoclass::LinksForce), 0);
    }
    // Stays on the document SetUp found, even when a test opens another one that becomes active.
    fileinfoclass* document = nullptr;
};

TEST_F(LinksTab, TheToolbarSitsOnTheLinksSheet)
{
    auto* toolbar = form->findChild<QToolBar*>(QStringLiteral("ResultsLinksToolbar"));
    ASSERT_NE(toolbar, nullptr);
    // The toolbar was looked up from the whole form, so its place on the Links sheet needs this
    // separate check.
    EXPECT_TRUE(views().sheets[KyResultsViews::LinksSheet]->isAncestorOf(toolbar));
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("LinkLabel"))->text(), QStringLiteral("NA"));
}

// The Link and Abs lines sit together at the foot of the sheet, under the list or, before there are
// links, under the empty room the hidden list leaves.
TEST_F(LinksTab, TheLinkLinesSitTogetherAtTheFoot)
{
    auto* panel = form->findChild<QWidget*>(QStringLiteral("LinksPanel"));
    ASSERT_NE(panel, nullptr);
    QLayout* page = panel->parentWidget()->layout();
    auto* link = form->findChild<QLabel*>(QStringLiteral("LinkLabel"));
    for (bool listShown : {false, true}) {
        list()->setVisible(listShown);
        for (int height : {300, 900}) {
            // Lays the page out directly at a chosen size, so the window itself need not be
            // resized.
            page->setGeometry(QRect(0, 0, 600, height));
            // The panel keeps its preferred height at both page heights; the additional room must
            // go to the list or to the empty space above.
            EXPECT_EQ(panel->height(), panel->sizeHint().height()) << height << " " << listShown;
            // QRect's bottom is top + height - 1, so a panel flush with the foot of a 300 pixel
            // page ends at 299.
            EXPECT_EQ(panel->geometry().bottom(), height - 1) << height << " " << listShown;
            EXPECT_LT(link->geometry().top(), panel->height() / 2) << height << " " << listShown;
            if (listShown) {
                EXPECT_GT(list()->height(), height / 2) << height;
            }
        }
    }
}

TEST_F(LinksTab, CheckStartsAJobThatIsFreedAndStopSetsTheStopBit)
{
    giveLinks({{u"one.html", EditorLinkStore_Main::CategoryNotChecked}, {u"two.html", EditorLinkStore_Main::CategoryNotChecked}});
    // Starts from another sheet so that the switch to the Links sheet can be seen.
    views().setActiveSheet(KyResultsViews::MainSheet);
    const size_t from = static_cast<size_t>(spy.callCount());
    // Triggering a disabled QAction does nothing, so the button is enabled first.
    action("LinksPlayBtn")->setEnabled(true);
    action("LinksPlayBtn")->trigger();
    EXPECT_EQ(views().activeSheet(), KyResultsViews::LinksSheet);
    // Two calls, matching the two unchecked links.
    EXPECT_EQ(callsOf("QXESetString3W", from).size(), 2u);
    // The job (the editor's configuration may be made first).
    const std::vector<std::string> made = callsOf("QXEGetNewHandle(2", from);
    ASSERT_EQ(made.size(), 1u);
    // A log entry ends in "-> " and the returned value, so the text after the last space is the
    // new handle: an entry ending in "-> 7" gives "7".
    const std::string job = made[0].substr(made[0].rfind(' ') + 1);
    const std::vector<std::string> lines = callsOf("QXESetStringW(" + job, from);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "QXESetStringW(" + job + ", 8002, \"32769\") -> 0");
    EXPECT_EQ(callsOf("QXERunJob", from).size(), 1u);
    // Comparing the whole list proves that one handle was freed since the mark and that it was the
    // job's own.
    EXPECT_EQ(callsOf("QXEFreeHandle", from), std::vector<std::string>{"QXEFreeHandle(" + job + ", 0) -> 0"});

    // A second start while one runs only refreshes the buttons.
    spy.scriptInteger("QXEGetInteger3EZ", QXEGlobalIntLinkThreads, 1, 2);
    const size_t again = static_cast<size_t>(spy.callCount());
    links().LinksPlayBtnClickAux(nullptr, KyLinksFeature::PlayFromCommand);
    EXPECT_TRUE(callsOf("QXEGetNewHandle(2", again).empty());
    EXPECT_FALSE(action("LinksPlayBtn")->isEnabled());
    EXPECT_TRUE(action("LinksStopBtn")->isEnabled());

    // The engine library outlives the test: no answer is left for the next one.
    for (int i = 0; i < 3 && QXEGetInteger3EZ(QXEGlobalIntLinkThreads) != 0; ++i) {
    }
    // Leaves the Links sheet again, to show that stopping also brings it to the front.
    views().setActiveSheet(KyResultsViews::MainSheet);
    const size_t stop = static_cast<size_t>(spy.callCount());
    action("LinksStopBtn")->trigger();
    EXPECT_EQ(callsOf("QXESetFlag2", stop), std::vector<std::string>{"QXESetFlag2(26000, 1, 1) -> 0"});
    EXPECT_EQ(views().activeSheet(), KyResultsViews::LinksSheet);

    // The stop ends the engine's link-check threads: none may still run when the program's statics
    // go at its exit (as the editor's own exit waits for them). The bound is a hang guard only.
    EXPECT_TRUE(runUntil([] { return QXEGetInteger3EZ(QXEGlobalIntLinkThreads) == 0; }, 60000))
        << "the link check went on after its stop";
}

TEST_F(LinksTab, TheCheckCommandsFollowTheRunningThreads)
{
    giveLinks({{u"one.html", EditorLinkStore_Main::CategoryNotChecked}});
    const struct {
        int threads;
        bool play;
        bool stop;
    } cases[] = {{0, true, false}, {2, false, true}, {0, true, false}};
    for (const auto& c : cases) {
        // The toolbar buttons and their popup counterparts are separate actions, and both pairs
        // have to follow this count.
        spy.scriptInteger("QXEGetInteger3EZ", QXEGlobalIntLinkThreads, c.threads, 1);
        links().updateLinkCheckButtons();
        EXPECT_EQ(action("LinksPlayBtn")->isEnabled(), c.play) << c.threads;
        EXPECT_EQ(action("ResultsPopupCheckLinks")->isEnabled(), c.play);
        EXPECT_EQ(action("LinksStopBtn")->isEnabled(), c.stop);
        EXPECT_EQ(action("ResultsPopupStopCheckingLinks")->isEnabled(), c.stop);
    }
}

TEST_F(LinksTab, TheSheetShowsTheWorstLinksImage)
{
    giveLinks({{u"one.html", EditorLinkStore_Main::CategoryGood}, {u"two.html", EditorLinkStore_Main::CategoryWarning}});
    // Brings the array's counts up to date before the sheet's image is chosen. One good and one
    // warning link must give the warning image.
    fileinfoclass::updateLinkArray(document->links, fileinfoclass::LinkArrayReadAndCount);
    document->updateResults_LinksSheetImageIndex(0);
    EXPECT_EQ(views().sheetImage(KyResultsViews::LinksSheet), fileinfoclass::LinkImageWarning);
}

TEST_F(LinksTab, DoubleClickGoesToTheLinksLine)
{
    giveLinks({{u"one.html", EditorLinkStore_Main::CategoryGood}, {u"two.html", EditorLinkStore_Main::CategoryBad}});
    views().setActiveSheet(KyResultsViews::LinksSheet);
    fill();
    // The row is looked up by its text because the list is sorted and does not keep the order in
    // which the links were given.
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < list()->topLevelItemCount(); ++i)
        if (list()->topLevelItem(i)->text(1) == QStringLiteral("two.html")) row = list()->topLevelItem(i);
    ASSERT_NE(row, nullptr);
    list()->setCurrentItem(row);
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("AbsoluteLabel"))->text(), QStringLiteral("http://127.0.0.1/two.html"));
    Q_EMIT list()->itemDoubleClicked(row, 0);
    int line = -1, index = -1;
    ASSERT_NE(form->activeEdit, nullptr);
    form->activeEdit->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 2);
}

TEST_F(LinksTab, TheListComesSortedBadFirstAndAHeaderClickSortsItAgain)
{
    // Given as good, bad, warn, an order that differs from both link sorts and both status sorts.
    // The five orders expected below are all different, so one cannot be mistaken for another.
    giveLinks({{u"good.html", EditorLinkStore_Main::CategoryGood},
               {u"bad.html", EditorLinkStore_Main::CategoryBad},
               {u"warn.html", EditorLinkStore_Main::CategoryWarning}});
    views().setActiveSheet(KyResultsViews::LinksSheet);
    fill();
    auto column = [this](int c) {
        std::vector<std::string> out;
        for (int i = 0; i < list()->topLevelItemCount(); ++i) out.push_back(list()->topLevelItem(i)->text(c).toStdString());
        return out;
    };
    // Status ascending, the default: the bad link on top.
    EXPECT_EQ(column(1), (std::vector<std::string>{"bad.html", "warn.html", "good.html"}));
    EXPECT_EQ(list()->header()->sortIndicatorSection(), 3);
    // The steps build on each other: clicking a new section sorts it ascending, and clicking the
    // same one again reverses it. Section 3 therefore comes up ascending after section 1, then
    // descending on its second click.
    const struct {
        int section;
        std::vector<std::string> links;
    } clicks[] = {
        {1, {"bad.html", "good.html", "warn.html"}},   // Link ascending
        {1, {"warn.html", "good.html", "bad.html"}},   // Link descending
        {3, {"bad.html", "warn.html", "good.html"}},   // Status ascending again
        {3, {"good.html", "warn.html", "bad.html"}},
        {0, {"good.html", "bad.html", "warn.html"}},   // the document's order
    };
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.section);
        const QRect header = list()->header()->geometry();
        // Five pixels in from the section's left edge, in the coordinates of the header's
        // viewport, which is the widget that receives the click.
        const int x = list()->header()->sectionViewportPosition(click.section) + 5;
        ASSERT_GT(header.height(), 0);
        QTest::mouseClick(list()->header()->viewport(), Qt::LeftButton, {}, QPoint(x, header.height() / 2));
        EXPECT_EQ(column(1), click.links);
        EXPECT_EQ(list()->header()->sortIndicatorSection(), click.section);
    }
}

TEST_F(LinksTab, TheCheckersProgressRefreshesTheListTheImageAndTheButtons)
{
    giveLinks({{u"one.html", EditorLinkStore_Main::CategoryBad}});
    KyWindowFeatureCommands* commands = KyGetWindowFeatureCommands();
    ASSERT_NE(commands, nullptr);
    // These calls go through the command interface rather than the form. No fill is needed:
    // updateLinksResults itself has to create the row.
    commands->updateLinksSheetImageIndex(KyWindowFeatureCommands::LinksSheetChecking);
    commands->updateLinksResults(KyWindowFeatureCommands::LinksResultsFinished);
    EXPECT_EQ(list()->topLevelItemCount(), 1);
    EXPECT_EQ(views().sheetImage(KyResultsViews::LinksSheet), fileinfoclass::LinkImageBad);
    spy.scriptInteger("QXEGetInteger3EZ", QXEGlobalIntLinkThreads, 0, 1);
    commands->updateLinkCheckButtons();
    EXPECT_TRUE(action("LinksPlayBtn")->isEnabled());
}

TEST_F(LinksTab, CopyPutsTheSelectedLinksOnTheClipboardAndExportOpensANewDocument)
{
    KyFakeClipboard clipboard;
    giveLinks({{u"one%20a.html", EditorLinkStore_Main::CategoryGood}, {u"two.html", EditorLinkStore_Main::CategoryBad}});
    fill();
    links().ResultsPopupCopyLinkToClipboardClick();
    // Filling the list selects nothing, and copying without a selection must leave the clipboard
    // untouched.
    EXPECT_TRUE(clipboard.content.empty());
    list()->selectAll();
    links().ResultsPopupCopyLinkToClipboardClick();
    std::u16string lines = clipboard.content;
    // The copied address is in readable form: the link's "%20" has become a blank.
    EXPECT_NE(lines.find(u"http://127.0.0.1/one a.html"), std::u16string::npos) << u8(lines);
    // A line break directly before an address shows that the two links are on separate lines,
    // whichever comes first.
    EXPECT_NE(lines.find(u"\nhttp://127.0.0.1/"), std::u16string::npos);

    const int before = static_cast<int>(form->openDocuments().size());
    action("ResultsPopupExportLinksBad")->trigger();
    ASSERT_EQ(static_cast<int>(form->openDocuments().size()), before + 1);
    fileinfoclass* exported = form->getActiveFileInfoClassPtr();
    // The export becomes the active document, so its text is read from there and not from the
    // fixture's document.
    ASSERT_NE(exported, document);
    const std::u16string text = exported->editDoc->text();
    EXPECT_NE(text.find(u"Error link export for"), std::u16string::npos) << u8(text);
    EXPECT_NE(text.find(u"http://127.0.0.1/two.html"), std::u16string::npos);
    EXPECT_EQ(text.find(u"http://127.0.0.1/one%20a.html"), std::u16string::npos);
}

TEST_F(LinksTab, OnlyWebLinksOpenWithoutAQuestion)
{
    KyFakeLauncher launcher;
    giveLinks({{u"one.html", EditorLinkStore_Main::CategoryGood}});
    fill();
    const struct {
        const char16_t* address;
        int answer;
        bool opened;
        int questions;
    } cases[] = {{u"https://127.0.0.1/a", IDNO, true, 0},
                 {u"mailto:someone@127.0.0.1", IDNO, true, 0},
                 {u"ftp://127.0.0.1/a", IDNO, false, 1},
                 {u"ftp://127.0.0.1/a", IDYES, true, 1}};
    for (const auto& c : cases) {
        launcher.opened.clear();
        // An answer is queued just for the cases that should ask, so none is left over to answer a
        // later case's question.
        if (c.questions) sandbox.boxes.answer(c.answer);
        // The record of boxes grows through the loop, so the questions of one case are counted
        // from this mark.
        const size_t asked = sandbox.boxes.boxes.size();
        list()->topLevelItem(0)->setText(2, QString::fromStdU16String(c.address));
        list()->setCurrentItem(list()->topLevelItem(0));
        links().ResultsPopupMenuOpenLinkInBrowserClick();
        EXPECT_EQ(!launcher.opened.empty(), c.opened) << u8(c.address);
        EXPECT_EQ(static_cast<int>(sandbox.boxes.boxes.size() - asked), c.questions) << u8(c.address);
    }
}

TEST_F(LinksTab, AnExecutableFileIsNeverOpened)
{
    KyFakeLauncher launcher;
    giveLinks({{u"one.html", EditorLinkStore_Main::CategoryGood}});
    fill();
    const std::string program = (sandbox.sandbox.root / "tool.sh").string();
    { std::ofstream(program) << "#!/bin/sh\n"; }
    // Gives the owner execute permission as well as read and write, which makes the script count
    // as executable.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    // With Yes ready for any question, the file must still not be launched: consent does not
    // override the refusal.
    sandbox.boxes.answer(IDYES);
    list()->topLevelItem(0)->setText(2, QString::fromStdString("file://" + program));
    list()->setCurrentItem(list()->topLevelItem(0));
    links().ResultsPopupMenuOpenLinkInBrowserClick();
    EXPECT_TRUE(launcher.opened.empty());
}

TEST_F(LinksTab, ThePopupOffersTheSelectedLinksItemsOnceAndNoneForARowWithoutAddress)
{
    giveLinks({{u"one.html", EditorLinkStore_Main::CategoryGood}});
    views().setActiveSheet(KyResultsViews::LinksSheet);
    fill();
    auto* menu = form->findChild<QMenu*>(QStringLiteral("ResultsPopupMenu"));
    ASSERT_NE(menu, nullptr);
    // Lists the items marked with the linkItem property, writing a separator as "-", so the menu's
    // other items do not matter to the comparison.
    auto linkItems = [menu] {
        QStringList out;
        for (QAction* item : menu->actions())
            if (item->property("linkItem").toBool()) out << (item->isSeparator() ? QStringLiteral("-") : item->text());
        return out;
    };
    const QStringList expected{QStringLiteral("Open Link in &Editor"), QStringLiteral("Open Link in &Browser"),
                               QStringLiteral("Copy Li&nk to Clipboard"), QStringLiteral("-")};
    list()->setCurrentItem(list()->topLevelItem(0));
    // The second opening shows that the link items are replaced and do not pile up.
    for (int opening = 0; opening < 2; ++opening) {
        form->features.results->ResultsPopupMenuPopup(menu);
        EXPECT_EQ(linkItems(), expected) << opening;
        EXPECT_EQ(menu->actions().value(0)->text(), expected[0]) << "on top";
    }
    EXPECT_EQ(menu->actions().value(1)->statusTip(), QStringLiteral("Open the selected link in the integrated web browser."));
    // With the integrated browser switched off, the same item announces an external viewer
    // instead.
    program->interfaceRecord->flags5 &= ~interfaceclass::Flags5BrowserControls;
    form->features.results->ResultsPopupMenuPopup(menu);
    EXPECT_EQ(menu->actions().value(1)->statusTip(),
              QStringLiteral("Open the selected link in an external viewer or web browser."));

    // This text stands in the address column in place of an address. The items from the previous
    // opening must disappear as well.
    selectAddress(u"[Can't compute abs path]");
    form->features.results->ResultsPopupMenuPopup(menu);
    EXPECT_TRUE(linkItems().isEmpty());
}

TEST_F(LinksTab, AFileLinkOpensItsFileWithPlusReadAsABlankWhereThatFileExists)
{
    namespace fs = std::filesystem;
    const fs::path folder = sandbox.sandbox.root / "linked";
    fs::create_directories(folder / "sub");
    { std::ofstream(folder / "a b.html") << "<p>blank</p>"; }
    { std::ofstream(folder / "c+d.html") << "<p>plus</p>"; }
    const std::u16string base = KyWide::fromUtf8(folder.string());
    giveLinks({{u"one.html", EditorLinkStore_Main::CategoryGood}});
    fill();
    const struct {
        std::u16string address;
        const char16_t* text;
    } cases[] = {{u"file://" + base + u"/a+b.html#top", u"<p>blank</p>"},
                 {u"file://" + base + u"/c+d.html", u"<p>plus</p>"},
                 {base + u"/c%2Bd.html", u"<p>plus</p>"}};
    for (const auto& c : cases) {
        selectAddress(c.address);
        links().ResultsPopupMenuOpenLinkClick();
        EXPECT_EQ(u8(activeText()), u8(c.text)) << u8(c.address);
    }
    // A folder, and a scheme the editor cannot fetch, open nothing.
    const size_t open = form->openDocuments().size();
    for (const std::u16string& address : {u"file://" + base + u"/sub", std::u16string(u"mailto:someone@127.0.0.1")}) {
        selectAddress(address);
        links().ResultsPopupMenuOpenLinkClick();
        EXPECT_EQ(form->openDocuments().size(), open) << u8(address);
    }
    // Nothing above may have raised a message box, the two refused targets included.
    EXPECT_TRUE(sandbox.boxes.boxes.empty());
}

TEST_F(LinksTab, OpenInBrowserBrowsesInTheIntegratedBrowserWhenItIsOn)
{
    mwtest::FakeWebViews webViews;
    KyFakeLauncher launcher;
    giveLinks({{u"one.html", EditorLinkStore_Main::CategoryGood}});
    fill();
    // Preview mode is switched on beforehand so that the test can see browsing to a link switch it
    // off.
    program->interfaceRecord->flags2 |= interfaceclass::Flags2PreviewMode;
    selectAddress(u"http://127.0.0.1:9/page.html");
    links().ResultsPopupMenuOpenLinkInBrowserClick();
    ASSERT_NE(webViews.last, nullptr) << "the browser was made";
    ASSERT_FALSE(webViews.last->navigations.empty());
    // The fake view records the address it is sent to, so no server has to answer at it.
    EXPECT_EQ(webViews.last->navigations.back(), QUrl(QStringLiteral("http://127.0.0.1:9/page.html")));
    EXPECT_FALSE(program->interfaceRecord->flags2 & interfaceclass::Flags2PreviewMode) << "browse mode";
    EXPECT_EQ(form->features.browser->panel().WBOpenCombo->currentText(), QStringLiteral("http://127.0.0.1:9/page.html"));
    EXPECT_TRUE(launcher.opened.empty());

    // The browser switched off: the desktop's browser opens it.
    program->interfaceRecord->flags5 &= ~interfaceclass::Flags5BrowserControls;
    // The same row stays selected, so the second opening differs from the first just in the
    // browser flag: the view gets no further navigation and the launcher receives the address
    // once.
    const size_t navigations = webViews.last->navigations.size();
    links().ResultsPopupMenuOpenLinkInBrowserClick();
    EXPECT_EQ(webViews.last->navigations.size(), navigations);
    EXPECT_EQ(launcher.opened, std::vector<std::u16string>{u"http://127.0.0.1:9/page.html"});
}

}  // namespace

QM_GUI_TEST_MAIN()
