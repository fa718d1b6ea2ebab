// The window and control helpers: focus and activation only in a fit state, the windows enabled
// together, a shell list's columns saved and restored, dock panels kept on the desktop, document tab
// rows, the showing of a form, and the small texts.
#include "KyException.h"
#include "KyTaskDialogMBW.h"
#include "StrStore.h"
#include "StrStoreEx.h"
#include "interfaceclass.h"

#include "GuiTestSupport.h"
#include "ProgramTestSupport.h"

#include "KyControlHelpers.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>
#include <string>

using namespace coretest;

namespace {

// The length is passed along, so the text is not cut at a terminator. ProgramTestSupport.h has a
// text() too, which takes a u16string and makes a settings value; the argument type picks between
// them.
std::string text(const StrStore& s)
{
    return KyWide::toUtf8(std::u16string_view(s.c_str(), s.getLength()));
}

// A shown, active window with two line edits; the program fit for focus unless a test says else.
class FocusHelpers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The helpers refuse the focus when there is no program, so one is made before any window
        // is touched.
        program = &sandbox.make();
        // Cleared because the helpers refuse the focus while this bit is set.
        program->runtime.flags &= ~volatileclass::FlagMainFormUnderConstruction;
        auto* layout = new QVBoxLayout(&window);
        // The layout makes the edits children of the window, which deletes them. The fixture must
        // not.
        layout->addWidget(first);
        layout->addWidget(second);
        window.show();
        window.activateWindow();
        QElapsedTimer waited;
        waited.start();
        // Activation arrives through the event loop, so events are handled until it does, for five
        // seconds at most. Without an active window hasFocus() would be false whatever the helpers
        // do.
        while (QApplication::activeWindow() != &window && waited.elapsed() < 5000)
            QApplication::processEvents();
        // A fatal failure in SetUp keeps the test body from running.
        ASSERT_EQ(QApplication::activeWindow(), &window);
        // The first edit starts with the focus, so a refusal shows as the focus staying there.
        first->setFocus();
    }
    ProgramSandbox sandbox;
    prgclass* program = nullptr;
    QWidget window;
    QLineEdit* first = new QLineEdit();
    QLineEdit* second = new QLineEdit();
};

TEST_F(FocusHelpers, FocusMovesOnlyInAFitState)
{
    struct Case {
        const char* name;
        bool underConstruction;
        bool exiting;
        bool focusMoves;
    };
    const Case cases[] = {
        {"fit", false, false, true},
        {"main window under construction", true, false, false},
        {"shut-down past its point of no return", false, true, false},
    };
    for (const Case& c : cases) {
        // Qt's own setFocus is not bound by the program's state, so it can put the focus back even
        // after a case in which the helpers refused.
        first->setFocus();
        // Both conditions are set anew for every case, so nothing is left over from the one
        // before.
        program->runtime.flags &= ~volatileclass::FlagMainFormUnderConstruction;
        if (c.underConstruction) program->runtime.flags |= volatileclass::FlagMainFormUnderConstruction;
        program->runtime.exiting = c.exiting ? 1 : 0;
        EXPECT_EQ(KyFocusRefused(), !c.focusMoves) << c.name;
        KySetFocus(second);
        EXPECT_EQ(second->hasFocus(), c.focusMoves) << c.name;
        // Taken back so that KySetActiveControl has to move the focus itself and does not find it
        // where KySetFocus put it.
        first->setFocus();
        EXPECT_EQ(KySetActiveControl(&window, second), c.focusMoves) << c.name;
        EXPECT_EQ(window.focusWidget() == second, c.focusMoves) << c.name;
    }
}

TEST_F(FocusHelpers, WithoutAProgramNothingTakesTheFocus)
{
    // From here on the fixture's program pointer is stale and must not be used.
    sandbox.program.reset();
    EXPECT_TRUE(KyFocusRefused());
    KySetFocus(second);
    EXPECT_TRUE(first->hasFocus());
    EXPECT_FALSE(KySetActiveControl(&window, second));
}

TEST_F(FocusHelpers, AnActiveControlMustBeAbleToTakeTheFocus)
{
    // The three obstacles are tried one at a time: disabled, no focus policy, hidden. Each is
    // undone before the next, so every refusal has one cause.
    second->setEnabled(false);
    EXPECT_FALSE(KySetActiveControl(&window, second));
    second->setEnabled(true);
    second->setFocusPolicy(Qt::NoFocus);
    EXPECT_FALSE(KySetActiveControl(&window, second));
    second->setFocusPolicy(Qt::StrongFocus);
    second->hide();
    EXPECT_FALSE(KySetActiveControl(&window, second));
    // A missing window or control is refused without a crash.
    EXPECT_FALSE(KySetActiveControl(nullptr, first));
    EXPECT_FALSE(KySetActiveControl(&window, nullptr));
    EXPECT_TRUE(first->hasFocus());
}

TEST_F(FocusHelpers, WindowStateIsLeftAloneOnceShutDownPassedItsPointOfNoReturn)
{
    program->runtime.exiting = 1;
    KyWindowState(&window, Qt::WindowMinimized);
    EXPECT_FALSE(window.isMinimized());
    program->runtime.exiting = 0;
    // The same call as above, now with exiting back at 0, shows that the flag was what held it
    // back.
    KyWindowState(&window, Qt::WindowMinimized);
    EXPECT_TRUE(window.isMinimized());
}

TEST(FormState, AllStandsForEveryStepAndRestoresTheApplicationUnlessAsked)
{
    // 0x81, the value the Batch Wizard commands pass, gives every step except FormStateRestoreApp.
    // FormStateAll by itself includes that one, and steps named one by one come back unchanged.
    EXPECT_EQ(KyFormStateSteps(0x81), FormStateShow | FormStateFocus | FormStateForeground | FormStateUnminimize);
    EXPECT_EQ(KyFormStateSteps(FormStateAll),
              FormStateShow | FormStateFocus | FormStateForeground | FormStateUnminimize | FormStateRestoreApp);
    EXPECT_EQ(KyFormStateSteps(FormStateShow | FormStateActivate), FormStateShow | FormStateActivate);
}

TEST(FormState, ShowAndUnminimizeBringAFormBack)
{
    ProgramSandbox sandbox;
    sandbox.make().runtime.flags &= ~volatileclass::FlagMainFormUnderConstruction;
    QWidget form;
    FormStateStuff(&form, FormStateShow);
    EXPECT_TRUE(form.isVisible());
    form.showMinimized();
    // Asks for every step but leaves the rest of the application alone; the one form has to come
    // out of its minimized state.
    FormStateStuff(&form, FormStateAll | FormStateNoRestoreApp);
    EXPECT_FALSE(form.isMinimized());
}

TEST(EnableForms, TheMainWindowAndTheBatchWizardGoTogether)
{
    QMainWindow main;
    QWidget wizard;
    // The wizard is found by this object name. The main window is found without one, and the plain
    // third widget must be left alone.
    wizard.setObjectName(QStringLiteral("BatchWizardForm"));
    QWidget other;
    KyEnableForms(false);
    EXPECT_FALSE(main.isEnabled());
    EXPECT_FALSE(wizard.isEnabled());
    EXPECT_TRUE(other.isEnabled());
    KyEnableForms(true);
    EXPECT_TRUE(main.isEnabled());
    EXPECT_TRUE(wizard.isEnabled());
}

// ---- shell-list columns ----

std::unique_ptr<QTreeView> shellList(int columns)
{
    auto list = std::make_unique<QTreeView>();
    // The model is a child of the view and is deleted with it.
    auto* model = new QStandardItemModel(0, columns, list.get());
    list->setModel(model);
    // Every column starts at 40, so a width still at 40 later was not touched by loading.
    for (int column = 0; column < columns; ++column)
        list->header()->resizeSection(column, 40);
    // A stretched last column would fill the free space and not keep the width it was given.
    list->header()->setStretchLastSection(false);
    // Otherwise the style's minimum could raise small widths, and the 6 in the cases below would
    // not come back as 6.
    list->header()->setMinimumSectionSize(1);
    list->header()->setSortIndicatorShown(false);
    return list;
}

TEST(ShellListColumns, SavedSortColumnAndWidthsComeBackWithinTheirLimits)
{
    struct Case {
        const char* name;
        const char16_t* saved;
        int columns;
        // The section counts from 0, while the saved number counts from 1.
        int sortSection;  // -1: no sort indicator
        Qt::SortOrder order;
        // Room for four columns. In the case with three, the last entry is filler and is not
        // compared.
        int widths[4];
    };
    // The second number counts the values after it. In "1,5,2,-1,-1,150,80," those are 2, -1, -1,
    // 150 and 80. The 2 means section 1 ascending, and 150 and 80 are the widths of columns 0 and
    // 1. A negative number sorts descending, so -4 is section 3; 0 shows no indicator. With four
    // columns a 5 is ignored, but the widths after it still count.
    const Case cases[] = {
        {"the example", u"1,5,2,-1,-1,150,80,", 4, 1, Qt::AscendingOrder, {150, 80, 40, 40}},
        {"four values change nothing", u"1,4,2,-1,-1,150,", 4, -1, Qt::AscendingOrder, {40, 40, 40, 40}},
        {"three columns are too few", u"1,5,2,-1,-1,150,80,", 3, -1, Qt::AscendingOrder, {40, 40, 40, 0}},
        {"widths of 5 and 1024 are ignored, 6 taken",
         u"1,6,0,-1,-1,5,1024,6,",
         4,
         -1,
         Qt::AscendingOrder,
         {40, 40, 6, 40}},
        {"sort column past the count is ignored", u"1,5,5,-1,-1,50,50,", 4, -1, Qt::AscendingOrder, {50, 50, 40, 40}},
        {"minus the count is taken", u"1,5,-4,-1,-1,50,50,", 4, 3, Qt::DescendingOrder, {50, 50, 40, 40}},
        {"widths past the columns are ignored",
         u"1,9,1,-1,-1,50,50,50,50,50,50,",
         4,
         0,
         Qt::AscendingOrder,
         {50, 50, 50, 50}},
        {"a text that does not parse", u"garbage", 4, -1, Qt::AscendingOrder, {40, 40, 40, 40}},
    };
    for (const Case& c : cases) {
        auto list = shellList(c.columns);
        KyShellListLoadSettings(list.get(), StrStoreEx(c.saved));
        QHeaderView* header = list->header();
        if (c.sortSection < 0) {
            EXPECT_FALSE(header->isSortIndicatorShown()) << c.name;
        } else {
            EXPECT_TRUE(header->isSortIndicatorShown()) << c.name;
            EXPECT_EQ(header->sortIndicatorSection(), c.sortSection) << c.name;
            EXPECT_EQ(header->sortIndicatorOrder(), c.order) << c.name;
        }
        for (int column = 0; column < c.columns; ++column)
            EXPECT_EQ(header->sectionSize(column), c.widths[column]) << c.name << " column " << column;
    }
}

TEST(ShellListColumns, SavingWritesWhatLoadingReads)
{
    auto list = shellList(4);
    list->header()->resizeSection(0, 150);
    list->header()->resizeSection(1, 80);
    list->header()->setSortIndicatorShown(true);
    list->header()->setSortIndicator(1, Qt::AscendingOrder);
    StrStoreEx saved;
    KyShellListSaveSettings(list.get(), saved);
    // Seven values follow the count: the sort column, the two -1 and four widths. Section 1 is
    // written as 2, and the text ends in a comma like those that loading takes.
    EXPECT_EQ(text(saved), "1,7,2,-1,-1,150,80,40,40,");
}

// ---- docks and tab rows ----

TEST(DockPanels, APanelStaysOnTheDesktop)
{
    // The limits follow from this size: a panel that is too large shrinks to nine tenths of the
    // desktop, 900 of 1000 in width and 720 of 800 in height. The least height of 200 holds for
    // floating panels, not for docked ones.
    const QRect desktop(0, 0, 1000, 800);
    struct Case {
        const char* name;
        QRect panel;
        bool floating;
        QRect expected;
    };
    const Case cases[] = {
        {"floating 50 high grows to 200", QRect(10, 10, 300, 50), true, QRect(10, 10, 300, 200)},
        {"floating higher than the desktop", QRect(10, 10, 300, 900), true, QRect(10, 10, 300, 720)},
        {"floating wider than the desktop", QRect(10, 10, 1200, 300), true, QRect(10, 10, 900, 300)},
        {"docked small stays small", QRect(10, 10, 50, 50), false, QRect(10, 10, 50, 50)},
        {"docked too high", QRect(10, 10, 300, 900), false, QRect(10, 10, 300, 720)},
        {"edges left of and above the desktop move onto it", QRect(-40, -30, 300, 300), true, QRect(0, 0, 300, 300)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KyPanelOnDesktop(c.panel, c.floating, desktop), c.expected) << c.name;
}

TEST(DocumentTabs, RowsOnlyWithTheBitAndAtMostTheLimit)
{
    // A count equal to the limit still gives rows, and one more does not. Without the bit even a
    // single document gets none.
    EXPECT_TRUE(KyTabsInRows(interfaceclass::Flags5MultiLineTabs, 100, 100));
    EXPECT_FALSE(KyTabsInRows(interfaceclass::Flags5MultiLineTabs, 101, 100));
    EXPECT_FALSE(KyTabsInRows(0, 1, 100));
}

TEST(DocumentTabs, FirstSetUpEmptiesTheRowAndPutsItAtTheBottom)
{
    ProgramSandbox sandbox;
    prgclass& program = sandbox.make();
    program.interfaceRecord->flags5 |= interfaceclass::Flags5MultiLineTabs;
    QTabBar tabs;
    // A tab to be removed, so that the count of 0 below shows the emptying.
    tabs.addTab(QStringLiteral("Untitled"));
    KyInitializeTabControl(&tabs, TabControlFirstSetUp);
    EXPECT_EQ(tabs.count(), 0);
    EXPECT_EQ(tabs.shape(), QTabBar::RoundedSouth);
    EXPECT_TRUE(tabs.isMovable());
    EXPECT_EQ(tabs.focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(tabs.usesScrollButtons()) << "no open documents: rows";
    program.interfaceRecord->flags5 &= ~interfaceclass::Flags5MultiLineTabs;
    // The changed bit reaches the tab row through this second call, this time without the first
    // set-up.
    KyInitializeTabControl(&tabs, TabControlColours);
    EXPECT_TRUE(tabs.usesScrollButtons());
}

TEST(ListViews, ItemsGoUnlessKept)
{
    QTreeWidget list;
    // The list owns the item from its construction on, so the result of new is not kept.
    new QTreeWidgetItem(&list, QStringList{QStringLiteral("a")});
    // The keeping call comes first, as the other one leaves no item to check.
    KyInitializeListView(&list, ListViewKeepItems);
    EXPECT_EQ(list.topLevelItemCount(), 1);
    KyInitializeListView(&list, 0);
    EXPECT_EQ(list.topLevelItemCount(), 0);
}

// ---- texts ----

TEST(Texts, PrinterFailures)
{
    struct Case {
        const char16_t* message;
        bool plain;
        const char* text;
        bool footer;
    };
    // The error's text is put behind the message that was passed in. An empty one adds nothing,
    // not even "Error:". A missing default printer makes the function return false and fill in the
    // footer text.
    const Case cases[] = {
        {u"", true, "Cannot print.", false},
        {u"invalid (OR NOT SET) default system printer", false,
         "Cannot print.\n\nError: invalid (OR NOT SET) default system printer", true},
        {u"Out of paper", true, "Cannot print.\n\nError: Out of paper", false},
    };
    for (const Case& c : cases) {
        StrStore message(u"Cannot print.");
        KyTDInfo info;
        EXPECT_EQ(KyPrinterException(Exception(c.message), message, info), c.plain);
        EXPECT_EQ(text(message), c.text);
        EXPECT_EQ(info.footerText != nullptr, c.footer);
        if (c.footer) {
            EXPECT_EQ(text(*info.footerText), "Please make sure that at least one printer has been added (installed) "
                                              "and that a default printer has been set.");
        }
    }
}

TEST(Texts, TheValidationPanelOfTheMainWindow)
{
    QMainWindow main;
    auto* panel = new QLabel(&main);
    // With no panel given, the function finds this label by its object name.
    panel->setObjectName(QStringLiteral("MessagesPanel"));
    KyPanelControl(nullptr, PanelOfMessages);
    EXPECT_EQ(panel->text(), QStringLiteral("Validating..."));
    KyPanelControl(nullptr, PanelOfMessages | PanelProblem);
    EXPECT_EQ(panel->text(), QStringLiteral("A problem occurred."));
    QLabel own;
    // A panel that is passed in is used directly and needs neither a name nor a main window as its
    // parent.
    KyPanelControl(&own, 0);
    EXPECT_EQ(own.text(), QStringLiteral("Validating..."));
}

TEST(Texts, SecondColumnOfAListItemAndHiddenItems)
{
    QTreeWidgetItem item(QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // A text to recognise afterwards: without the column flag, or without an item, the output
    // keeps what it had.
    StrStore out(u"kept");
    KyGetFromListItem(out, &item, 0);
    EXPECT_EQ(text(out), "kept");
    KyGetFromListItem(out, nullptr, ListItemSecondColumn);
    EXPECT_EQ(text(out), "kept");
    KyGetFromListItem(out, &item, ListItemSecondColumn);
    // The text comes from index 2 counted from 0, so of a, b and c it is the last one.
    EXPECT_EQ(text(out), "c");

    QAction action(QStringLiteral("x"));
    UpdateForAux(&action);
    EXPECT_FALSE(action.isEnabled());
    EXPECT_FALSE(action.isVisible());
    // Null is accepted and does nothing; the test would crash here otherwise.
    UpdateForAux(nullptr);
}

}  // namespace

// Stands outside the unnamed namespace because it can expand to main, which has to be a global
// function.
QM_GUI_TEST_MAIN()
