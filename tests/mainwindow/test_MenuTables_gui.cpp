// The main window's menu bar, toolbars and context menus against their tables: every item where its
// table puts it, with its caption, key, menu and state; every key on one command only; the keys of
// hidden items; the handlers still to come named in one table; the images.
#include "MainWindowTestSupport.h"

#include "KyCommandEnabling.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyFormCommands.h"
#include "KyMenuIcons.h"
#include "KyMenuTables.h"
#include "KyStatusBar.h"
#include "TResultsWindow.h"
#include "fileinfoclass.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace coretest;

namespace {

// Table names are UTF-16, while the trace messages and the expected-order lists hold UTF-8 in
// std::string, so names pass through here before they are printed or compared.
std::string u8s(const char16_t* text)
{
    return KyWide::toUtf8(text);
}

// The pointers address the tables' own elements, not the span copied in the loop, so the tables
// must outlive the vector. Rows keep their table order, which the order check in the first test
// relies on.
std::vector<const KyMenuRow*> allRows()
{
    std::vector<const KyMenuRow*> rows;
    for (std::span<const KyMenuRow> table :
         {KyMenuBarTable(), KyMenuBarOptionsTable(), KyToolbarTable(), KyPopupMenuTable()})
        for (const KyMenuRow& row : table) rows.push_back(&row);
    return rows;
}

class MenuTables : public mwtest::MainWindowTest {
protected:
    // A fatal assertion inside showForm() ends only that function, so the failure is tested here
    // before the form is used. Twelve idle passes go beyond the tenth, so the start-up stages that
    // add items and set states have run before a test looks at them.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        showForm();
        if (HasFatalFailure()) return;
        idle(12);
    }
    QAction* item(const char16_t* name) const { return form->actions.find(name); }
    KyFormCommands& commands() { return form->commands(); }
    // The items a container shows, as their names.
    QList<QAction*> shownIn(const char* container)
    {
        const QString name = QString::fromLatin1(container);
        // The name is tried as the menu bar, then as a toolbar, then as a menu known to the
        // commands. A name that matches none gives an empty list, so the caller's check for the
        // item fails instead of the test crashing.
        if (name == QLatin1String(MenuBarName)) return form->menuBar()->actions();
        if (auto* bar = form->findChild<QToolBar*>(name)) return bar->actions();
        QMenu* menu = commands().menu(name.toStdU16String());
        return menu ? menu->actions() : QList<QAction*>();
    }
    // Binary mode keeps each newline a single byte on every platform. The stream is a temporary,
    // so the file is flushed and closed at the end of that statement, before the tab reads it. The
    // load is checked with EXPECT because ASSERT cannot be used in a function that returns a
    // value; callers that use the result check it for null.
    fileinfoclass* open(const std::string& name, const std::string& text)
    {
        const std::string path = sandbox.sandbox.path("home") + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        EXPECT_EQ(form->file().addNewFileTab(KyWide::fromUtf8(path).c_str(), 0), 0) << name;
        return form->getActiveFileInfoClassPtr();
    }
};

TEST_F(MenuTables, EveryItemIsWhereItsTableSaysWithItsCaptionKeyAndMenu)
{
    // Collects, for each container, the names of the rows that are not hidden, in table order; the
    // loop after the rows compares these lists with what the containers really show.
    std::map<std::string, std::vector<std::string>> expectedOrder;
    for (const KyMenuRow* row : allRows()) {
        const std::string name = u8s(row->name);
        SCOPED_TRACE(name);
        QAction* action = item(row->name);
        ASSERT_NE(action, nullptr);
        const QString caption = QString::fromUtf16(row->caption);
        const QKeySequence key(QString::fromLatin1(row->shortcut));
        // Three cases follow. An empty key string means a plain caption and no shortcut. A row
        // that owns its key has the shortcut on the action. Any other row has the key only as text
        // after a tab: a caption "Cut" with Ctrl+X would read "Cut", tab, "Ctrl+X", with the
        // action's own shortcut left empty.
        if (!*row->shortcut) {
            EXPECT_EQ(action->text(), caption);
            EXPECT_TRUE(action->shortcut().isEmpty());
        } else if (KyFormCommands::ownsKey(*row)) {
            EXPECT_EQ(action->text(), caption);
            EXPECT_EQ(action->shortcut(), key);
        } else {
            // A mirror shows the key of the command it mirrors and owns none.
            EXPECT_EQ(action->text(), caption + u'\t' + key.toString());
            EXPECT_TRUE(action->shortcut().isEmpty());
        }
        EXPECT_EQ(action->isCheckable(), (row->kind & KyMenuKind::Checkable) != 0);
        // A toolbar button carries the menu itself.
        auto* bar = form->findChild<QToolBar*>(QString::fromLatin1(row->container));
        auto* button = bar ? qobject_cast<QToolButton*>(bar->widgetForAction(action)) : nullptr;
        // For a row outside a toolbar, or a hidden one without a button, the button is null and
        // the menu is read from the action.
        QMenu* menu = button ? button->menu() : action->menu();
        // A row with itemsOf must share the very menu object of the item it names, hence the
        // pointer comparison; a copy with equal items would fail. A Submenu row has a menu named
        // after itself, and the remaining rows have none.
        if (row->itemsOf) {
            EXPECT_EQ(menu, commands().menu(row->itemsOf));
        } else if (row->kind & KyMenuKind::Submenu) {
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(menu->objectName(), QString::fromUtf16(row->name));
        } else {
            EXPECT_EQ(menu, nullptr);
        }
        const QList<QAction*> shown = shownIn(row->container);
        // A hidden row is absent from its container but is added to the window, which keeps its
        // shortcut working. The call is qualified with QWidget because the form has a member
        // called actions that hides the function. The continue keeps the row out of the expected
        // order.
        if (row->kind & KyMenuKind::Hidden) {
            EXPECT_FALSE(shown.contains(action)) << "hidden";
            EXPECT_TRUE(form->QWidget::actions().contains(action)) << "its key works in the window";
            EXPECT_TRUE(action->isVisible());
            continue;
        }
        EXPECT_TRUE(shown.contains(action)) << "in " << row->container;
        expectedOrder[row->container].push_back(name);
        if (bar) {
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->objectName(), QString::fromUtf16(row->name));
        }
        // Without a handler a click has nothing to run, so the whole button opens the menu. With
        // one, the click runs the handler and only the arrow part opens the menu.
        if (button && menu) {
            EXPECT_EQ(button->popupMode(), KyFormCommands::handlerOf(*row).empty() ? QToolButton::InstantPopup
                                                                                   : QToolButton::MenuButtonPopup);
        }
    }
    // Each container shows its table's items in table order (run-time items come after or between).
    for (const auto& [container, names] : expectedOrder) {
        SCOPED_TRACE(container);
        // Only names from the table are kept before comparing, so items added at run time cannot
        // disturb the result: a table of A, B against a shown A, X, B gives A, B and passes, while
        // B, X, A fails.
        const std::set<std::string> ofTable(names.begin(), names.end());
        std::vector<std::string> order;
        for (QAction* action : shownIn(container.c_str()))
            if (ofTable.count(action->objectName().toStdString())) order.push_back(action->objectName().toStdString());
        EXPECT_EQ(order, names);
    }
    // The outer parentheses are needed because the macro would otherwise split its arguments at
    // the commas inside the braces.
    EXPECT_EQ(expectedOrder[MenuBarName],
              (std::vector<std::string>{"MainFileSubmenu", "Edit1", "Search1", "MainViewSubmenu", "TagsMenu",
                                        "DragAndDropMenu", "Tools1", "ValidateMenu", "Options", "HelpAbout",
                                        "ZenkoSubmenu"}));
    EXPECT_FALSE(item(u"ZenkoSubmenu")->isVisible()) << "the maintainer's submenu is never shown";
    // One menu behind the Validate button, the Validate menu and the editor popup's Validate item.
    EXPECT_EQ(item(u"ValidateMenu")->menu(), form->validate().validateMenu);
    EXPECT_EQ(item(u"EditorPopupValidate")->menu(), form->validate().validateMenu);
    // The editor popup's Insert submenu is the whole Tags menu.
    EXPECT_EQ(item(u"EditorPopupInsert")->menu(), item(u"TagsMenu")->menu());
}

TEST_F(MenuTables, ToolbarsAndContextMenusExistWithTheirNames)
{
    for (const KyToolbarPlace& place : KyToolbarPlaces()) {
        SCOPED_TRACE(place.name);
        auto* bar = form->findChild<QToolBar*>(QString::fromLatin1(place.name));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->windowTitle(), QString::fromUtf16(place.title));
        // isVisible() is true only while the parents are visible too, so this comparison needs the
        // form shown by SetUp.
        EXPECT_EQ(bar->isVisible(), place.shown);
        // The Links sheet carries its own toolbar over its list.
        if (std::string_view(place.name) == "ResultsLinksToolbar")
            EXPECT_TRUE(form->resultsWindow->views.sheets[KyResultsViews::LinksSheet]->isAncestorOf(bar));
        else
            EXPECT_EQ(bar->parent(), form.get());
    }
    for (const KyContextMenuPlace& place : KyContextMenuPlaces()) {
        QMenu* menu = form->findChild<QMenu*>(QString::fromLatin1(place.name));
        ASSERT_NE(menu, nullptr) << place.name;
        EXPECT_FALSE(menu->actions().isEmpty()) << place.name;
    }
    // The context menus of the parts that exist open on their owners' request.
    const std::pair<QWidget*, const char*> owners[] = {
        {form->LMDEdit1, "EditorPopupMenu"}, {form->LMDEdit2, "EditorPopupMenu"},
        {form->HTMLStatusBar, "StatusBarPopupMenu"}, {form->resultsWindow->views.openedList, "OpenDocsPopup"},
        {form->ResultsPanel, "ResultsTabsPopup"}};
    for (const auto& [owner, name] : owners) {
        SCOPED_TRACE(name);
        QMenu* menu = form->findChild<QMenu*>(QString::fromLatin1(name));
        ASSERT_NE(owner, nullptr);
        // Qt emits the request signal only under this policy. The test emits it directly, which
        // checks the connection to the menu but not the mouse event, so the policy is checked
        // separately.
        EXPECT_EQ(owner->contextMenuPolicy(), Qt::CustomContextMenu);
        Q_EMIT owner->customContextMenuRequested(QPoint(5, 5));
        EXPECT_TRUE(menu->isVisible());
        // Both editor panes share one menu; left open by the first pane, it would already be
        // visible and the check for the second would prove nothing.
        menu->close();
    }
    // The first start-up stage added the bookmark items and the menu bar's two items.
    for (const char16_t* submenu : {u"EditGotoBookmark", u"EditToggleBookmark"}) {
        // The item at index 3 stands for all ten: its caption, data and key must all carry the
        // number 3. The submenu name is compared as a string, since comparing the two literals
        // would compare addresses.
        const QList<QAction*> items = commands().menu(submenu)->actions();
        ASSERT_EQ(items.size(), 10) << u8s(submenu);
        EXPECT_EQ(items[3]->text(), QStringLiteral("Bookmark &3"));
        EXPECT_EQ(items[3]->data().toInt(), 3);
        EXPECT_EQ(items[3]->shortcut(), QKeySequence(submenu == std::u16string(u"EditGotoBookmark")
                                                         ? QStringLiteral("Ctrl+3")
                                                         : QStringLiteral("Ctrl+Shift+3")));
        EXPECT_TRUE(items[3]->isEnabled()) << "its command is bound";
    }
    // This list is a copy, so its size stays as it was while another idle pass runs; a stage that
    // added its items again would make the later count larger.
    const QList<QAction*> bar = form->menuBar()->actions();
    EXPECT_EQ(bar.back()->text(), QStringLiteral("Ask Question"));
    EXPECT_TRUE(bar.contains(item(u"DynamicHelpItem")));
    EXPECT_EQ(item(u"DynamicHelpItem")->shortcut(), QKeySequence(QStringLiteral("F1")));
    idle(1);
    EXPECT_EQ(form->menuBar()->actions().size(), bar.size()) << "once per run";
}

// Enabled: an item whose handler no feature binds never is; the others as the enabling rules say,
// with no document and with an HTML document.
TEST_F(MenuTables, OnlyBoundItemsAreEnabledAndTheRulesDecideTheRest)
{
    // The case without a document must come first, because opening the page changes the same form
    // for the rest of the test. The idle pass then applies the enabling rules to the new state.
    for (bool withDocument : {false, true}) {
        SCOPED_TRACE(withDocument ? "an HTML document" : "no document");
        if (withDocument) open("page.html", "<!doctype html>\n<p>text</p>\n");
        idle(1);
        std::map<std::u16string, bool> rules;
        for (const auto& [name, on] : KyCommandEnabling(form->enablingState())) rules[name] = on;
        if (withDocument) {
            EXPECT_TRUE(rules[u"ValidateBigBtn"]) << "the document has text";
        }
        for (const KyMenuRow* row : allRows()) {
            SCOPED_TRACE(u8s(row->name));
            const std::u16string handler = KyFormCommands::handlerOf(*row);
            // An item without a handler, such as one that only opens a menu, counts as bound, so
            // it is expected to be enabled unless it is invisible or a rule turns it off.
            const bool bound = handler.empty() || commands().isBound(handler);
            QAction* action = item(row->name);
            if (row->kind & KyMenuKind::Hidden || std::u16string(row->name) == u"ZenkoSubmenu") continue;
            // An item with no rule is not held back. For visible items, bound with no rule gives
            // enabled, bound with a false rule gives disabled, and unbound gives disabled even
            // when its rule is true.
            const auto rule = rules.find(row->name);
            // A menu the view's options hide (Drag and Drop) is disabled with its keys.
            const bool expected = bound && action->isVisible() && (rule == rules.end() || rule->second);
            EXPECT_EQ(action->isEnabled(), expected);
            // Pending tells the two reasons for a disabled item apart: it is set for a missing
            // handler and must not be set when only a rule disables the item.
            EXPECT_EQ(commands().isPending(action), !bound);
        }
    }
}

TEST_F(MenuTables, EveryKeyBelongsToOneCommand)
{
    // The search covers all actions below the form, including those added at run time. Inserting a
    // key a second time leaves the first owner in place, so the failure message can name both
    // actions.
    std::map<QString, QString> owner;
    for (QAction* action : form->findChildren<QAction*>()) {
        for (const QKeySequence& key : action->shortcuts()) {
            const auto [at, fresh] = owner.emplace(key.toString(), action->objectName());
            EXPECT_TRUE(fresh) << key.toString().toStdString() << ": " << action->objectName().toStdString()
                               << " and " << at->second.toStdString();
        }
    }
    // Guards against the loop passing because it found few or no shortcuts.
    EXPECT_GT(owner.size(), 100u);
    // A key a popup or toolbar item shows is the key of the command it mirrors, or the editor's own.
    const std::set<QString> editorOwn{QStringLiteral("Ctrl+X"), QStringLiteral("Ctrl+C"), QStringLiteral("Ctrl+V")};
    for (const KyMenuRow* row : allRows())
        if (*row->shortcut && !KyFormCommands::ownsKey(*row)) {
            // Going through QKeySequence gives the table's spelling the same normal form as the
            // keys of the owner map.
            const QString key = QKeySequence(QString::fromLatin1(row->shortcut)).toString();
            EXPECT_TRUE(owner.count(key) || editorOwn.count(key)) << u8s(row->name) << " shows " << row->shortcut;
        }
}

// Hidden items exist for their keys: each runs its handler from the editor.
TEST_F(MenuTables, TheKeysOfHiddenItemsRunTheirHandlers)
{
    fileinfoclass* page = open("page.html", "abc\n");
    ASSERT_NE(page, nullptr);
    KyEditView* view = form->LMDEdit1;
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    view->setFocus();
    struct Case {
        const char* what;
        std::function<void()> before;
        QKeyCombination key;
        std::u16string text;
    };
    // The cases build on each other and must stay in this order. The first replaces "abc" with
    // "xyz", undoes, and expects the redo to leave "xyz"; the second selects the first character
    // of that text and cuts it, leaving "yz".
    const std::vector<Case> cases{
        {"Ctrl+Shift+Z redoes",
         [&] {
             view->setSelectionOffsets(0, 3);
             QTest::keyClicks(view, QStringLiteral("xyz"));
             QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
         },
         QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z), u"xyz\n"},
        {"Shift+Del cuts",
         [&] { view->setSelectionOffsets(0, 1); },
         QKeyCombination(Qt::ShiftModifier, Qt::Key_Delete), u"yz\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        // The pass lets the enabling rules see the new selection or undo state; the shortcut of an
        // action that is still disabled would not fire.
        idle(1);
        QTest::keyClick(view, c.key.key(), c.key.keyboardModifiers());
        EXPECT_EQ(page->editDoc->text(), c.text);
    }
}

// Every handler an item names is bound by a feature or listed, once, as still to come; none is both.
TEST_F(MenuTables, HandlersStillToComeAreListedOnceAndOnlyThey)
{
    std::map<std::u16string, std::string> toCome;
    for (const KyCommandToCome& entry : KyCommandsToCome()) {
        EXPECT_TRUE(toCome.emplace(entry.handler, entry.folder).second) << u8s(entry.handler) << " twice";
        EXPECT_FALSE(std::string(entry.folder).empty());
    }
    // Each name must satisfy exactly one of two conditions, bound or listed, so the two values
    // have to differ: bound and listed fails, and so does neither. The last loop checks the other
    // direction, that each listed handler is still named by an item.
    const std::set<std::u16string>& named = commands().handlerNames();
    for (const std::u16string& name : named) {
        SCOPED_TRACE(u8s(name.c_str()));
        EXPECT_NE(commands().isBound(name), toCome.count(name) != 0)
            << (commands().isBound(name) ? "bound: take it off the list of handlers to come"
                                         : "unbound: list it with the folder that will own it");
    }
    for (const auto& [name, folder] : toCome) EXPECT_TRUE(named.count(name)) << u8s(name.c_str()) << ": no item names it";
}

TEST_F(MenuTables, EveryImageResolves)
{
    // The image is checked twice, once as a name that loads and once on the action, since an image
    // that loads may still not have been given to its item.
    for (const KyMenuIcon& entry : KyMenuIcons()) {
        SCOPED_TRACE(u8s(entry.item));
        EXPECT_FALSE(KyMenuIconSet::icon(entry.icon).isNull()) << entry.icon;
        QAction* action = item(entry.item);
        ASSERT_NE(action, nullptr);
        EXPECT_FALSE(action->icon().isNull());
    }
    // Every toolbar button shows an image; text only where its row asks for it.
    for (const KyMenuRow& row : KyToolbarTable()) {
        auto* bar = form->findChild<QToolBar*>(QString::fromLatin1(row.container));
        // Hidden rows have no button in the bar, so there is no widget to inspect.
        if (!bar || (row.kind & KyMenuKind::Hidden)) continue;
        SCOPED_TRACE(u8s(row.name));
        QAction* action = item(row.name);
        EXPECT_FALSE(action->icon().isNull());
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
        ASSERT_NE(button, nullptr);
        // Comparing two truth values checks both directions: a row that asks for text must show it
        // beside the image, and a row that does not ask must not.
        EXPECT_EQ(button->toolButtonStyle() == Qt::ToolButtonTextBesideIcon, (row.kind & KyMenuKind::ShowText) != 0);
    }
}

}  // namespace

QM_GUI_TEST_MAIN()
