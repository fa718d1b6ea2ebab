// Features adding their commands to a window: places laid out by order whatever order the
// features register in, separators, menus of a feature's own, work after the layout, enable rules
// and the faults of a feature's table.
#include "../core/CoreTestSupport.h"
#include "../editor/GuiTestSupport.h"

#include "KyException.h"

#include "KyCommandEnabling.h"
#include "KyFormCommands.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Members are built in this order and destroyed in reverse, so the registry and the commands find
// a live window at both ends.
struct Window {
    QMainWindow window;
    KyActionRegistry registry{&window};
    KyFormCommands commands{window, registry};
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
    QToolBar* bar = window.addToolBar(QStringLiteral("Main"));
    Window()
    {
        // The object names are the keys the features use: place("FileMenu", ...) and
        // place("MainBar", ...) reach these two containers by name.
        file->setObjectName(QStringLiteral("FileMenu"));
        bar->setObjectName(QStringLiteral("MainBar"));
    }
};

std::vector<std::string> names(const QWidget* container)
{
    std::vector<std::string> out;
    // A separator comes out as "-", so one vector comparison checks both the order of the actions
    // and where the separators sit.
    for (const QAction* action : container->actions())
        out.push_back(action->isSeparator() ? "-" : action->objectName().toStdString());
    return out;
}

TEST(KyFormCommands, PlacesFollowTheirOrderNotTheOrderOfRegistering)
{
    Window w;
    // The later feature registers first: its items still come after the earlier one's.
    w.commands.add({{u"Close", u"&Close", "Ctrl+W", {}}, {u"Exit", u"E&xit", "", {}}});
    // This group carries order 20 and is placed before the group of order 10. Its leading
    // separator must travel with it, giving New, Open, -, Close, Exit.
    w.commands.place("FileMenu", 20, {KyFormCommands::Separator, u"Close", u"Exit"});
    w.commands.place("MainBar", 20, {u"Close"});
    w.commands.add({{u"New", u"&New", "Ctrl+N", {}}, {u"Open", u"&Open...", "Ctrl+O", {}}});
    w.commands.place("FileMenu", 10, {u"New", u"Open"});
    w.commands.place("MainBar", 10, {u"New"});
    w.commands.layOut();

    EXPECT_EQ(names(w.file), (std::vector<std::string>{"New", "Open", "-", "Close", "Exit"}));
    EXPECT_EQ(names(w.bar), (std::vector<std::string>{"New", "Close"}));
    EXPECT_EQ(w.commands.find(u"Close")->shortcut(), QKeySequence(QStringLiteral("Ctrl+W")));
}

TEST(KyFormCommands, AFeatureMenuAndWorkAfterTheLayout)
{
    Window w;
    // The window is the menu's parent and deletes it, so the test frees nothing.
    auto* own = new QMenu(QStringLiteral("&Validate"), &w.window);
    w.commands.add({{u"ValidateBig", u"Validate", "", {}}});
    w.commands.place("MainBar", 10, {u"ValidateBig"});
    w.commands.placeMenu(10, own);
    bool buttonThere = false;
    // widgetForAction returns null until the action sits on the toolbar, so the flag turns true
    // only if this work runs after the places were filled.
    w.commands.afterLayOut([&] { buttonThere = w.bar->widgetForAction(w.commands.find(u"ValidateBig")) != nullptr; });
    EXPECT_FALSE(buttonThere);
    w.commands.layOut();

    EXPECT_TRUE(buttonThere);
    const QList<QAction*> bar = w.window.menuBar()->actions();
    // The File menu made by Window is the first entry and the feature's menu the second; the fatal
    // check guards the index below.
    ASSERT_EQ(bar.size(), 2);
    EXPECT_EQ(bar[1]->menu(), own);
}

TEST(KyFormCommands, EnableRulesLeaveWhatTheyDoNotDecide)
{
    Window w;
    w.commands.add({{u"Save", u"&Save", "", {}}, {u"Print", u"&Print", "", {}}});
    w.commands.enableRule(u"Save", [](const KyEnablingState& s) { return std::optional<bool>(s.documentCanSave); });
    // An empty optional means the rule has no opinion, and the action then keeps the state it had.
    w.commands.enableRule(u"Print", [](const KyEnablingState& s) {
        return s.documentExists ? std::optional<bool>(s.documentHasText) : std::nullopt;
    });
    // Print starts disabled so that a rule without a decision has a state to preserve; enabling it
    // by default would show up here.
    w.commands.find(u"Print")->setEnabled(false);
    KyEnablingState state;
    state.documentCanSave = false;
    w.commands.applyRules(state);
    EXPECT_FALSE(w.commands.find(u"Save")->isEnabled());
    EXPECT_FALSE(w.commands.find(u"Print")->isEnabled());

    state.documentCanSave = true;
    state.documentExists = true;
    state.documentHasText = true;
    w.commands.applyRules(state);
    EXPECT_TRUE(w.commands.find(u"Save")->isEnabled());
    EXPECT_TRUE(w.commands.find(u"Print")->isEnabled());
}

TEST(KyFormCommands, FaultsOfAFeatureTableAreNamed)
{
    struct Case {
        const char* what;
        std::function<void(KyFormCommands&)> step;
        std::u16string message;
    };
    // The first step never lays out, so add itself has to raise the repeated key. The other two go
    // on to layOut, so their fault may come from either call.
    const std::vector<Case> cases{
        {"a repeated key",
         [](KyFormCommands& c) {
             c.add({{u"A", u"A", "Ctrl+K", {}}});
             c.add({{u"B", u"B", "Ctrl+K", {}}});
         },
         u"The main window's commands: The shortcut Ctrl+K of \"B\" is taken by \"A\"."},
        {"an unknown container",
         [](KyFormCommands& c) {
             c.add({{u"A", u"A", "", {}}});
             c.place("NoSuchMenu", 10, {u"A"});
             c.layOut();
         },
         u"The main window has no menu or toolbar NoSuchMenu"},
        {"an unknown command",
         [](KyFormCommands& c) {
             c.place("FileMenu", 10, {u"Nothing"});
             c.layOut();
         },
         u"The main window has no command Nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own window, because two of them add a command named A and would
        // otherwise meet each other's entries.
        Window w;
        try {
            c.step(w.commands);
            // Reached when the step returned normally, which would otherwise pass unnoticed
            // because the check of the message sits in the handler.
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.ToString(), c.message);
        }
    }
}

}  // namespace

QM_GUI_TEST_MAIN()
