// The document tab row keeps its tabs' measured sizes: after every kind of change, and after changes
// made while it was hidden and frozen, it lays out its tabs exactly as a plain tab row with the same
// tabs does; rows in another look measure their own.
#include "../editor/GuiTestSupport.h"
#include "tabinfoclass.h"

#include <QApplication>
#include <QFont>
#include <QPixmap>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Puts two tab rows in one window, a KyDocumentTabBar and a stock QTabBar, and takes the stock
// row's geometry as the expected result, so the tests hold no pixel sizes of their own. SetUp
// gives both rows the same twelve tabs. The steps of the first test then run in order on that one
// pair, so a step works on the tabs, selection and window width the earlier ones left, and
// expectSameLayout compares the rows after it. The second test does without the fixture and builds
// two such pairs, one with a larger font.
class DocumentTabBar : public ::testing::Test {
public:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        ours = new KyDocumentTabBar(&window);
        plain = new QTabBar(&window);
        for (QTabBar* bar : {static_cast<QTabBar*>(ours), plain}) {
            // An expanding row stretches its tabs to fill free space, which could hide a wrongly
            // measured tab; without it the tab widths come from the measured sizes.
            bar->setExpanding(false);
            layout->addWidget(bar);
        }
        window.resize(3000, 200);
        window.show();
        for (int i = 0; i < 12; ++i) both([&](QTabBar& bar) { bar.addTab(caption(i)); });
    }
    // Multiplying by 7 varies the length: caption(1) is page7.html and caption(2) is page14.html,
    // so the tabs do not all measure the same.
    static QString caption(int i) { return QStringLiteral("page%1.html").arg(i * 7); }
    void both(const std::function<void(QTabBar&)>& change)
    {
        change(*ours);
        change(*plain);
    }
    // The image the row shows for a modified document, set on the plain row as an icon.
    void modified(int index, bool on)
    {
        // An image index of -1 takes the image away, as the null QIcon does on the plain row, so
        // the tab must grow and shrink by the same amount in both.
        ours->setTabColorAndImage(index, -1, on ? KyDocumentTabBar::ImageModified : -1);
        QPixmap mark(8, 8);
        mark.fill(Qt::red);
        plain->setTabIcon(index, on ? QIcon(mark) : QIcon());
    }
    void expectSameLayout(const std::string& step)
    {
        // Changes to a tab row post layout events; they have to be handled before the rectangles
        // are read, or the old geometry would be compared.
        QApplication::processEvents();
        // A different count ends this helper before the loop uses indexes the plain row may not
        // have. ASSERT leaves just this function, so the calling test goes on with its next step.
        ASSERT_EQ(ours->count(), plain->count()) << step;
        for (int i = 0; i < ours->count(); ++i)
            EXPECT_EQ(ours->tabRect(i), plain->tabRect(i)) << step << ", tab " << i;
        EXPECT_EQ(ours->sizeHint(), plain->sizeHint()) << step;
        EXPECT_EQ(ours->minimumSizeHint(), plain->minimumSizeHint()) << step;
    }

    QWidget window;
    KyDocumentTabBar* ours = nullptr;
    QTabBar* plain = nullptr;
};

TEST_F(DocumentTabBar, LaysOutItsTabsAsAPlainRowAfterEveryChange)
{
    expectSameLayout("made");
    // The order matters: "caption back" undoes the step before it, "selection moves away" needs
    // tab 4 selected, and the indexes after the insert and the removal count the tabs as those
    // steps left them.
    const struct {
        const char* step;
        std::function<void(DocumentTabBar&)> change;
    } steps[] = {
        {"longer caption in the middle",
         [](DocumentTabBar& t) { t.both([](QTabBar& b) { b.setTabText(5, QStringLiteral("a-much-longer-name.html**")); }); }},
        {"caption back", [](DocumentTabBar& t) { t.both([](QTabBar& b) { b.setTabText(5, caption(5)); }); }},
        {"modified image", [](DocumentTabBar& t) { t.modified(6, true); }},
        {"image off", [](DocumentTabBar& t) { t.modified(6, false); }},
        {"image on a tab then selected", [](DocumentTabBar& t) {
             t.modified(4, true);
             t.both([](QTabBar& b) { b.setCurrentIndex(4); });
         }},
        {"selection moves away", [](DocumentTabBar& t) { t.both([](QTabBar& b) { b.setCurrentIndex(9); }); }},
        {"a neighbour hidden", [](DocumentTabBar& t) { t.both([](QTabBar& b) { b.setTabVisible(3, false); }); }},
        {"shown again", [](DocumentTabBar& t) { t.both([](QTabBar& b) { b.setTabVisible(3, true); }); }},
        {"tab inserted in the middle",
         [](DocumentTabBar& t) { t.both([](QTabBar& b) { b.insertTab(6, QStringLiteral("new.css")); }); }},
        {"tab removed", [](DocumentTabBar& t) { t.both([](QTabBar& b) { b.removeTab(2); }); }},
        {"tabs added and a caption changed while hidden and frozen", [](DocumentTabBar& t) {
             // Freezing exists on our row alone, so the plain row is merely hidden. The sizes are
             // released before the rows show again, and the comparison afterwards covers both the
             // five new tabs and the changed caption of an old one.
             t.ours->hide();
             t.plain->hide();
             t.ours->freezeSizes(true);
             for (int i = 0; i < 5; ++i) t.both([&](QTabBar& b) { b.addTab(QStringLiteral("later%1.html").arg(i)); });
             t.both([](QTabBar& b) { b.setTabText(1, QStringLiteral("renamed-while-hidden.html")); });
             t.ours->freezeSizes(false);
             t.ours->show();
             t.plain->show();
         }},
        {"larger font", [](DocumentTabBar& t) {
             QFont font = t.plain->font();
             font.setPointSize(font.pointSize() + 6);
             t.both([&](QTabBar& b) { b.setFont(font); });
         }},
        {"larger images", [](DocumentTabBar& t) { t.both([](QTabBar& b) { b.setIconSize(QSize(24, 24)); }); }},
        {"document mode", [](DocumentTabBar& t) { t.both([](QTabBar& b) { b.setDocumentMode(true); }); }},
        {"shortened names in a narrow row", [](DocumentTabBar& t) {
             t.both([](QTabBar& b) { b.setElideMode(Qt::ElideRight); });
             // At 300 pixels the tabs no longer fit, so eliding has an effect. The window stays
             // this narrow for the next step, which therefore checks full names in a row too small
             // for them.
             t.window.resize(300, 200);
         }},
        {"names in full again", [](DocumentTabBar& t) { t.both([](QTabBar& b) { b.setElideMode(Qt::ElideNone); }); }},
    };
    for (const auto& s : steps) {
        s.change(*this);
        expectSameLayout(s.step);
    }
}

// Rows share a caption's measure only in the same look: a row in another font measures its own.
TEST(DocumentTabBars, RowsInAnotherFontMeasureTheirOwn)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QFont larger = window.font();
    larger.setPointSize(larger.pointSize() + 5);
    std::vector<std::pair<KyDocumentTabBar*, QTabBar*>> rows;
    for (const bool big : {false, true}) {
        auto* ours = new KyDocumentTabBar(&window);
        auto* plain = new QTabBar(&window);
        for (QTabBar* bar : {static_cast<QTabBar*>(ours), plain}) {
            bar->setExpanding(false);
            if (big) bar->setFont(larger);
            layout->addWidget(bar);
        }
        rows.emplace_back(ours, plain);
    }
    window.resize(3000, 300);
    window.show();
    // The same caption goes to the row in the window's font first and to the larger one right
    // after, so a width remembered by caption alone would be wrong in the second row.
    for (int i = 0; i < 8; ++i)
        for (auto& [ours, plain] : rows) {
            ours->addTab(QStringLiteral("shared%1.html").arg(i));
            plain->addTab(QStringLiteral("shared%1.html").arg(i));
        }
    QApplication::processEvents();
    for (auto& [ours, plain] : rows)
        for (int i = 0; i < ours->count(); ++i) EXPECT_EQ(ours->tabRect(i), plain->tabRect(i)) << i;
    // Shows that the two fonts really give different widths; if they did not, the comparison above
    // would prove nothing about sharing.
    EXPECT_GT(rows[1].first->tabRect(3).width(), rows[0].first->tabRect(3).width());
}

}  // namespace

QM_GUI_TEST_MAIN()
