// The Styles and Accessibility tabs of the Results Window after a page is validated through the
// engine: each lists the page's own messages (a style element's and a style attribute's faults;
// an image without alternative text and a nameless button), and a click on a message or Enter on
// it puts the caret on its line.
#include "MainWindowTestSupport.h"
#include "MessageTabsPage.h"

#include "KyEdit.h"
#include "KyEditView.h"
#include "KyFakeServices.h"
#include "KyResultsViews.h"
#include "KyValidationRuns.h"
#include "TResultsWindow.h"
#include "fileinfoclass.h"
#include "interfaceclass.h"
#include "prgconfigclass.h"

#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <fstream>
#include <string>
#include <vector>

using namespace coretest;

namespace {

const char* const Page = mwtest::MessageTabsPage;

class MessageTabs : public mwtest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        program->interfaceRecord->flags40 |= interfaceclass::Flags40SplitView;
        form = std::make_unique<TQMVQEForm>();
        form->resize(1000, 800);
        form->show();
        bindSpy();
        program->runtime.startupComplete = 1;
        program->configRecord->focusTime = 600000;
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        spy.reset();
    }
    KyResultsViews& views() { return form->resultsWindow->views; }
    fileinfoclass* openPage()
    {
        const std::string path = sandbox.sandbox.path("home") + "/page.html";
        std::ofstream(path, std::ios::binary) << Page;
        EXPECT_EQ(form->file().addNewFileTab(KyWide::fromUtf8(path).c_str(), 0), 0);
        return form->getActiveFileInfoClassPtr();
    }
    int64_t caretLine() { return KyEdit::getCursorLineNumber(form->activeEdit); }

    KyFakeClock clock{0};
};

struct Expected {
    const char* says;  // a word of the message
    int64_t line;      // from 1
};

// The messages (children of the category nodes) of a tree.
std::vector<QTreeWidgetItem*> messageItems(QTreeWidget* tree)
{
    std::vector<QTreeWidgetItem*> items;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->parent())
            items.push_back(*it);
    return items;
}

}  // namespace

TEST_F(MessageTabs, EachTabListsItsMessagesAndAClickOrEnterJumpsToTheirLine)
{
    fileinfoclass* document = openPage();
    ASSERT_EQ(runValidation(document, 0, 0), 0);
    const struct {
        KyResultsViews::Sheet sheet;
        QTreeWidget* tree;
        std::vector<Expected> expected;
        const char* foreign;  // a word of the other tab's messages, never here
    } cases[] = {
        {KyResultsViews::StylesSheet, views().styleTree, {{"colr", 7}, {"blu", 12}}, "WCAG"},
        {KyResultsViews::AccessibilitySheet, views().accessibilityTree, {{"lacks \"alt\"", 13}, {"button has", 14}}, "colr"},
    };
    for (const auto& c : cases) {
        views().setActiveSheet(c.sheet);
        document->updateResults(0x11);
        c.tree->expandAll();
        const std::vector<QTreeWidgetItem*> items = messageItems(c.tree);
        std::string listed;
        for (QTreeWidgetItem* item : items)
            listed += "\n  " + item->text(0).toStdString();
        for (const Expected& e : c.expected) {
            QTreeWidgetItem* item = nullptr;
            for (QTreeWidgetItem* candidate : items)
                if (!item && candidate->text(0).contains(QString::fromLatin1(e.says)))
                    item = candidate;
            ASSERT_NE(item, nullptr) << c.sheet << ": no message saying " << e.says << listed;
            form->activeEdit->setCursorOffsetRaw(0);
            clock.advance(1000);
            QTest::mouseClick(c.tree->viewport(), Qt::LeftButton, {}, c.tree->visualItemRect(item).center());
            EXPECT_EQ(caretLine(), e.line - 1) << c.sheet << ": a click on " << e.says;
            form->activeEdit->setCursorOffsetRaw(0);
            clock.advance(1000);
            c.tree->setFocus();
            QTest::keyClick(c.tree, Qt::Key_Return);
            EXPECT_EQ(caretLine(), e.line - 1) << c.sheet << ": Enter on " << e.says;
        }
        for (QTreeWidgetItem* item : items)
            EXPECT_FALSE(item->text(0).contains(QString::fromLatin1(c.foreign))) << c.sheet << listed;
    }
}

QM_GUI_TEST_MAIN()
