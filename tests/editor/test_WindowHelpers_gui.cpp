// The window helpers on offscreen screens: screen "a" at 96 DPI (left, primary) and screen "b" at
// 144 DPI to its right, with Qt's own scaling off so that the helpers' DPI arithmetic shows.
// The library's headers before Qt's: Qt defines "slots" as a macro.
#include "KyException.h"
#include "KyMemoryStream.h"
#include "KyMessageBox.h"
#include "KyProcess.h"
#include "KyTaskDialogMBW.h"
#include "StrStore.h"
#include "StrStoreEx.h"

#include "KyWindowHelpers.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Path of the screen layout file. main fills it before it makes the QApplication, since the
// offscreen platform is told the path on its command line.
std::string configFile;

// Copies the UTF-16 units by count, so the text is not converted and a null inside it would not
// cut it short.
std::u16string u16(const QString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

// Builds the string from the stored length and not up to a terminator, so a wrong length shows up
// in a comparison too.
std::u16string textOf(const StrStore& s)
{
    return std::u16string(s.c_str(), s.length);
}

std::u16string textOf(const KyStuff::String& s)
{
    return std::u16string(s.c_str(), s.length);
}

// A top-level form placed on a screen, shown so that it has its screen's DPI.
std::unique_ptr<QWidget> makeForm(int left, int top, int width, int height)
{
    // Returns the form after its show events have been handled. Tests read its place, screen and
    // window state straight away, and those settle only through events.
    auto form = std::make_unique<QWidget>();
    form->resize(width, height);
    form->move(left, top);
    form->show();
    QApplication::processEvents();
    return form;
}

// The screens lie side by side, so an x of 1920 or more is on screen "b", and ScreenB + 100 is the
// 2020 seen in the stored texts.
const int ScreenB = 1920;   // left edge of the 144-DPI screen

TEST(WindowHelpersGui, DpiFollowsTheScreenOfTheControl)
{
    // The two forms differ only in their screen, so each difference below comes from the DPI of
    // the screen a control is on. A null control counts as 96 DPI, and scaling for it leaves the
    // number as it is.
    auto onA = makeForm(10, 20, 300, 200);
    auto onB = makeForm(ScreenB + 10, 20, 300, 200);
    EXPECT_EQ(KyDPI::getDPI(onA.get()), 96);
    EXPECT_EQ(KyDPI::getDPI(onB.get()), 144);
    EXPECT_EQ(KyDPI::getDPI(nullptr), 96);
    EXPECT_FALSE(KyDPI::isAbnormalDPI(onA.get()));
    EXPECT_TRUE(KyDPI::isAbnormalDPI(onB.get()));
    EXPECT_TRUE(KyDPI::isHigherThanNormalDPI(onB.get()));
    EXPECT_FALSE(KyDPI::shouldUseHighDPIIcons(onB.get()));   // only above 144
    EXPECT_EQ(KyDPI::scale(onA.get(), 101), 101);
    // 101 * 144 / 96 is 151.5 and is cut to 151; back again, 151 * 96 / 144 is 100.67 and is cut
    // to 100. Scaling there and back can therefore lose a pixel, so a stored size should not be
    // sent through both steps repeatedly.
    EXPECT_EQ(KyDPI::scale(onB.get(), 101), 151);
    EXPECT_EQ(KyDPI::scale_normalize(onB.get(), 151), 100);
    EXPECT_EQ(KyDPI::scale(nullptr, 101), 101);
    EXPECT_EQ(KyDPI::getDPI_Screen(), 96);
    EXPECT_EQ(KyDPI::getDPI_PrimaryMonitor(), 96);
    EXPECT_EQ(KyDPI::scale_Screen(50), 50);
    EXPECT_EQ(KyDPI::getMonitor_Primary(), QGuiApplication::primaryScreen());

    // The font size is worked out through whole pixels at 96 DPI. 16 pixels * 72 / 96 is 12 points
    // and 9 points are exactly 12 pixels, but 10 points are 13.3 pixels, cut to 13, which gives
    // 9.75 and so 9. A null font gives 0.
    QFont pixels;
    pixels.setPixelSize(16);
    QFont nine(QStringLiteral("Sans"), 9), ten(QStringLiteral("Sans"), 10);
    EXPECT_EQ(KyDPI::scale_normalize_font_size(&pixels), 12);
    EXPECT_EQ(KyDPI::scale_normalize_font_size(&nine), 9);
    EXPECT_EQ(KyDPI::scale_normalize_font_size(&ten), 9);   // 13 pixels at 96 DPI
    EXPECT_EQ(KyDPI::scale_normalize_font_size(nullptr), 0);
}

TEST(WindowHelpersGui, NormalPlacementRoundTrips)
{
    auto form = makeForm(10, 20, 800, 600);
    StrStoreEx text;
    ASSERT_TRUE(KyStuff::saveFormStuff(text, form.get(), 0));
    // The second number counts the values after it: left, top, width, height, state and DPI. State
    // 2 is a normal window.
    EXPECT_EQ(textOf(text), u"1,6,10,20,800,600,2,96,");

    auto restored = std::make_unique<QWidget>();
    // A size unlike the stored one, so that 800 by 600 can only come from the text. The form is
    // loaded before it is first shown, and the placement has to survive the showing.
    restored->resize(50, 50);
    EXPECT_TRUE(KyStuff::loadFormStuff(text, restored.get(), 0));
    restored->show();
    QApplication::processEvents();
    EXPECT_EQ(restored->pos(), QPoint(10, 20));
    EXPECT_EQ(restored->size(), QSize(800, 600));
    EXPECT_FALSE(KyStuff::saveFormStuff(text, nullptr, 0));
}

TEST(WindowHelpersGui, MaximizedPlacementKeepsTheNormalRectangle)
{
    auto form = makeForm(40, 50, 700, 500);
    // Taken before maximising, because afterwards geometry() is that of the maximised window. The
    // stored rectangle has to be this one, or the window would have no size to go back to.
    const QRect normal = form->geometry();
    form->showMaximized();
    QApplication::processEvents();
    StrStoreEx text;
    ASSERT_TRUE(KyStuff::saveFormStuff(text, form.get(), 0));
    KyFormPlacement placement;
    ASSERT_TRUE(KyStuff::readFormPlacement(text, placement));
    EXPECT_EQ(placement.state, 3);
    EXPECT_EQ(QRect(placement.left, placement.top, placement.width, placement.height), normal);

    auto restored = makeForm(300, 300, 100, 100);
    // The form is already visible elsewhere at 100 by 100. It must become maximised and still take
    // the stored rectangle as its normal one, which showNormal() then brings out.
    EXPECT_TRUE(KyStuff::loadFormStuffAux(text, restored.get()));
    QApplication::processEvents();
    EXPECT_TRUE(restored->isMaximized());
    restored->showNormal();
    QApplication::processEvents();
    EXPECT_EQ(restored->size(), normal.size());

    // Minimised: the stored rectangle stays.
    form->showMinimized();
    QApplication::processEvents();
    // State 6 is 2 together with bit 0x4, the bit that makes a later load restore the size only.
    ASSERT_TRUE(KyStuff::saveFormStuff(text, form.get(), 0x4));
    ASSERT_TRUE(KyStuff::readFormPlacement(text, placement));
    EXPECT_EQ(placement.state, 6);
    EXPECT_EQ(placement.width, normal.width());
}

TEST(WindowHelpersGui, StoredWidthsAreAt96Dpi)
{
    // Saved on the 144-DPI screen: 1200 pixels are stored as 800.
    auto onB = makeForm(ScreenB + 100, 40, 1200, 900);
    StrStoreEx text;
    ASSERT_TRUE(KyStuff::saveFormStuff(text, onB.get(), 0));
    // 1200 * 96 / 144 is 800 and 900 * 96 / 144 is 600. The position is not converted: 2020 is the
    // plain desktop coordinate.
    EXPECT_EQ(textOf(text), u"1,6,2020,40,800,600,2,144,");

    // With six values the size is scaled for the screen the form lands on, whatever DPI is stored:
    // 800 by 600 stays so on screen "a" and becomes 1200 by 900 on "b", though both texts say 144.
    // Texts with four or five values carry no DPI and are taken as plain pixels even on "b". In
    // the last case a top of 1040 would leave the desktop, so it moves up to 1080 - 600 = 480.
    struct Case {
        const char16_t* text;
        QPoint position;
        QSize size;
    } cases[] = {
        {u"1,6,100,40,800,600,2,144,", {100, 40}, {800, 600}},                // back on a 96-DPI screen
        {u"1,6,2020,40,800,600,2,144,", {ScreenB + 100, 40}, {1200, 900}},    // on the 144-DPI screen
        {u"1,4,2020,40,800,600,", {ScreenB + 100, 40}, {800, 600}},           // four values: not scaled
        {u"1,5,2020,40,800,600,0,", {ScreenB + 100, 40}, {800, 600}},
        {u"1,6,100,1040,800,600,2,96,", {100, 480}, {800, 600}},             // bottom meets the desktop's bottom
    };
    for (const Case& c : cases) {
        auto form = makeForm(5, 5, 10, 10);
        EXPECT_TRUE(KyStuff::loadFormStuff(StrStoreEx(c.text), form.get(), 0));
        QApplication::processEvents();
        // The bottom that meets the desktop's is the frame's: its title bar and borders count.
        const int frame = c.position.y() == 480 ? form->frameGeometry().height() - form->height() : 0;
        EXPECT_EQ(form->pos(), c.position - QPoint(0, frame)) << u16(QString::fromUtf16(c.text)).size();
        EXPECT_EQ(form->size(), c.size);
    }

    // Size only (state bit 0x4): the position is not restored.
    auto form = makeForm(70, 80, 10, 10);
    // The text asks for 500,500, but state 6 contains bit 0x4, so the form stays at 70,80 and only
    // becomes 640 by 480.
    EXPECT_TRUE(KyStuff::loadFormStuff(StrStoreEx(u"1,6,500,500,640,480,6,96,"), form.get(), 0));
    EXPECT_EQ(form->pos(), QPoint(70, 80));
    EXPECT_EQ(form->size(), QSize(640, 480));
}

TEST(WindowHelpersGui, WithoutPlacementTheFormIsCentredAndSized)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    auto form = makeForm(0, 0, 400, 300);
    // Three values are too few for a placement, so the load reports false and falls back on the
    // two flags: the form takes 90 percent of the available area and is centred there. The centre
    // may be 2 pixels off because whole-number sizes and centres round.
    EXPECT_FALSE(KyStuff::loadFormStuff(StrStoreEx(u"1,3,1,2,3,"), form.get(), 0x2 | 0x4));
    QApplication::processEvents();
    EXPECT_EQ(form->size(), QSize(static_cast<int>(area.width() * 0.9), static_cast<int>(area.height() * 0.9)));
    EXPECT_LE((form->frameGeometry().center() - area.center()).manhattanLength(), 2);

    // On the owner, once shown.
    auto owner = makeForm(100, 100, 600, 400);
    QDialog dialog(owner.get());
    dialog.resize(200, 100);
    // Called before show() and with no stored text. The dialog is centred as it is shown, so its
    // position means nothing before the events are handled.
    KyStuff::loadFormStuff_Prepare(StrStoreEx(), &dialog);
    dialog.show();
    QApplication::processEvents();
    EXPECT_LE((dialog.frameGeometry().center() - owner->frameGeometry().center()).manhattanLength(), 2);

    // A stored placement is not overridden.
    QDialog placed(owner.get());
    // Four values are enough to count as a placement. The test moves the dialog itself, and
    // showing it must then leave it at 5,6 instead of centring it on the owner.
    KyStuff::loadFormStuff_Prepare(StrStoreEx(u"1,4,5,6,200,100,"), &placed);
    placed.move(5, 6);
    placed.show();
    QApplication::processEvents();
    EXPECT_EQ(placed.pos(), QPoint(5, 6));
}

// A window opens wholly on the screen: centred on an owner near the screen's edge, or at a stored
// place partly below the screen's bottom.
TEST(WindowHelpersGui, WindowsOpenWhollyOnTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The owner starts 120 pixels above the bottom edge and is 200 high, so its centre is about 20
    // pixels above that edge. A dialog 240 high centred there would reach about 100 pixels below
    // the screen.
    auto owner = makeForm(area.x() + 20, area.bottom() - 120, 300, 200);
    QDialog dialog(owner.get());
    dialog.resize(260, 240);
    KyStuff::loadFormStuff_Prepare(StrStoreEx(), &dialog);
    dialog.show();
    QApplication::processEvents();
    EXPECT_TRUE(area.contains(dialog.frameGeometry())) << "centred on the owner, kept on its screen";

    // A form 200 high that starts 100 pixels above the bottom would hang half outside. The
    // unchanged height checked at the end shows that it is moved and not shrunk.
    const int top = area.bottom() - 100;
    const std::u16string stored = u"1,4,40," + KyWide::fromUtf8(std::to_string(top)) + u",300,200,";
    auto form = makeForm(0, 0, 100, 100);
    ASSERT_TRUE(KyStuff::loadFormStuff(StrStoreEx(stored.c_str()), form.get(), 0));
    form->show();
    QApplication::processEvents();
    EXPECT_LE(form->frameGeometry().bottom(), area.bottom()) << "moved up whole";
    EXPECT_EQ(form->height(), 200);
}

TEST(WindowHelpersGui, FileDialogTypes)
{
    using Setter = void (*)(QFileDialog*);
    // Each row gives a setter, the filter it must select and the suffix added to a name typed
    // without one. Where a filter has several patterns, the suffix is the first of them.
    struct Case {
        Setter set;
        const char* filter;
        const char* suffix;
    } cases[] = {
        {KyStuff::setFileTypeItems_bwo, "Batch Wizard Options (*.bwo)", "bwo"},
        {KyStuff::setFileTypeItems_cfg, "Quillmark Config Files (*.cfg)", "cfg"},
        {KyStuff::setFileTypeItems_css, "CSS Files (*.css)", "css"},
        {KyStuff::setFileTypeItems_exe, "Application (*.exe)", "exe"},
        {KyStuff::setFileTypeItems_html, "HTML Files (*.html *.htm *.xhtml)", "html"},
        {KyStuff::setFileTypeItems_txt, "Text Files (*.txt)", "txt"},
        {KyStuff::setFileTypeItems_user_function, "User Function Files (*.cfg *.txt)", "cfg"},
        {KyStuff::setFileTypeItems_veo, "Validator Engine Options (*.veo)", "veo"},
        {KyStuff::setFileTypeItems_wav, "WAV Files (*.wav)", "wav"},
        {KyStuff::setFileTypeItems_xsl, "XSLT Style Sheet (*.xsl)", "xsl"},
    };
    QFileDialog dialog;
    for (const Case& c : cases) {
        // The same dialog serves every case and gets a stray filter first. A setter must therefore
        // replace the whole list, as adding to it would leave this entry or those of the previous
        // case.
        KyStuff::addFileTypeItem(&dialog, u"Leftover (*.old)");
        c.set(&dialog);
        EXPECT_EQ(dialog.nameFilters(), QStringList({QString::fromLatin1(c.filter), QStringLiteral("All Files (*)")}));
        EXPECT_EQ(dialog.selectedNameFilter(), QString::fromLatin1(c.filter));
        EXPECT_EQ(dialog.defaultSuffix(), QString::fromLatin1(c.suffix));
    }

    QFileDialog added;
    // Semicolons between patterns become the spaces that Qt's name filters use. An entry without a
    // pattern in parentheses and one with a null caption are passed over, which is why four calls
    // leave two filters.
    KyStuff::addFileTypeItem(&added, u"Scripts (*.js;*.mjs)");
    KyStuff::addFileTypeItem(&added, u"no parentheses");
    KyStuff::addFileTypeItem(&added, nullptr, u"*.x");
    KyStuff::addFileTypeItem(&added, u"Styles", u"*.css");
    EXPECT_EQ(added.nameFilters(), QStringList({QStringLiteral("Scripts (*.js *.mjs)"), QStringLiteral("Styles (*.css)")}));
    KyStuff::setFileTypeItems_all(&added);
    EXPECT_EQ(added.nameFilters(), QStringList({QStringLiteral("All Files (*)")}));
}

TEST(WindowHelpersGui, FileDialogStartsAtThePath)
{
    const QTemporaryDir temporary;  // a private name: checkouts testing at once never meet
    ASSERT_TRUE(temporary.isValid());
    const std::filesystem::path folder = temporary.path().toStdString();
    std::ofstream(folder / "page.html") << "x";
    const QString dir = QString::fromStdString(folder.string());

    QFileDialog dialog;
    // Qt's own dialog is used so that the directory and the selection can be read back without a
    // native dialog or showing anything.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // With 0x1 the first of the paths separated by semicolons sets the folder and the selected
    // file; the second one names a file that was never made.
    KyStuff::KyInitializeDialog(&dialog, StrStore(u16(dir + "/page.html;" + dir + "/other.html").c_str()), 0x1);
    EXPECT_EQ(dialog.directory().absolutePath(), dir);
    EXPECT_EQ(dialog.selectedFiles().value(0), dir + "/page.html");

    QFileDialog keep;
    keep.setOption(QFileDialog::DontUseNativeDialog);
    // With 0x2 only the folder is taken from the path. The name chosen here gives the dialog a
    // selection that the call must not replace with page.html.
    keep.selectFile(QStringLiteral("kept.txt"));
    KyStuff::KyInitializeDialog(&keep, StrStore(u16(dir + "/page.html").c_str()), 0x2);
    EXPECT_EQ(keep.directory().absolutePath(), dir);
    EXPECT_NE(keep.selectedFiles().value(0), dir + "/page.html");
}

TEST(WindowHelpersGui, StylesSwitchThePalette)
{
    // The style belongs to the whole application and outlives this test. The number 7 names no
    // style and brings back the one from the start, so the tests that follow do not run under
    // "Glow".
    EXPECT_TRUE(KyUpdateStyles(0, nullptr));
    EXPECT_TRUE(KyUpdateStyles(1, nullptr));
    EXPECT_EQ(KyGetActiveStyleName(), u"Windows10 Dark");
    EXPECT_EQ(KyGetSystemColor(QPalette::Window), QColor(0x20, 0x20, 0x20));
    EXPECT_TRUE(KyUpdateStyles(3, nullptr));
    EXPECT_EQ(KyGetActiveStyleName(), u"Glow");
    // Any other number: the style the program started with.
    EXPECT_TRUE(KyUpdateStyles(7, nullptr));
    EXPECT_NE(KyGetActiveStyleName(), u"Glow");
    EXPECT_NE(KyGetSystemColor(QPalette::Window), QColor(0x1E, 0x1E, 0x2A));
    KyFixStyleCrapClass guard(1), idle(0);
    EXPECT_EQ(guard.acted, 1u);
    EXPECT_EQ(idle.acted, 0u);
}

TEST(WindowHelpersGui, TextPositionTests)
{
    // Columns count from 0, so in "color: #abc;" the "#" is column 7 and "a" is 8. Three digits
    // are doubled to #AABBCC; with four or eight the last part, the alpha, is dropped; six are
    // returned in their own case. A token ends at a digit, which is why "#a1b2c3" gives only "c"
    // at column 12. An address without a scheme is a link only right after a quote, and ftp is
    // none.
    struct Case {
        const char16_t* line;
        int column;
        bool color;
        const char16_t* colorText;
        bool link;
        bool token;
        const char16_t* tokenText;
    } cases[] = {
        {u"color: #abc;", 8, true, u"#AABBCC", false, true, u"abc"},
        {u"color: #abcd;", 10, true, u"#AABBCC", false, true, u"abcd"},
        {u"color: #a1b2c3;", 12, true, u"#a1b2c3", false, true, u"c"},
        {u"color: #a1b2c3d4;", 8, true, u"#a1b2c3", false, true, u"a"},
        {u"color: #abcde;", 9, false, u"", false, true, u"abcde"},   // five digits
        {u"color: #abc;", 7, false, u"", false, false, u""},         // on the "#"
        {u"color: abc;", 8, false, u"", false, true, u"abc"},        // no "#"
        {u"go http://x.org/a%20b#top now", 14, false, u"", true, true, u"org"},
        {u"go HTTPS://x.org/ now", 5, false, u"", true, true, u"HTTPS"},
        {u"<a href=\"//cdn.example/x\">", 16, false, u"", true, true, u"example"},
        {u"<a href=//cdn.example/x>", 14, false, u"", false, true, u"example"},   // not after a quote
        {u"see ftp://x.org", 10, false, u"", false, true, u"x"},
        {u"abc", 3, false, u"", false, false, u""},                  // outside the line
        {u"abc", -1, false, u"", false, false, u""},
    };
    for (const Case& c : cases) {
        const StrStore line(c.line);
        // Only x, the column, matters here: the functions get the one line itself, so y stays 0.
        const QPoint at(c.column, 0);
        KyStuff::String out;
        EXPECT_EQ(KyStuff::isCursorUnderColor(at, line, &out), c.color) << textOf(line).size() << " " << c.column;
        if (c.color) {
            EXPECT_EQ(textOf(out), c.colorText);
        }
        // The output may be null when only the yes or no is wanted, and the answer must not depend
        // on it.
        EXPECT_EQ(KyStuff::isCursorUnderColor(at, line, nullptr), c.color);
        EXPECT_EQ(KyStuff::isCursorUnderLink(at, line), c.link) << c.column;
        KyStuff::String token;
        EXPECT_EQ(KyStuff::isCursorUnderToken(at, line, &token), c.token) << c.column;
        if (c.token) {
            EXPECT_EQ(textOf(token), c.tokenText);
        }
    }
}

TEST(WindowHelpersGui, ComboBoxOptionTables)
{
    // The entry with the empty text ends the table and is not shown, hence four items. Without it
    // the functions would have no way to tell where the table stops, as they are not given its
    // size.
    static const KyComboBoxOption table[] = {{u"Normal / Light", 0}, {u"Dark", 1}, {u"Slate Gray", 2}, {u"Glow", 3}, {u"", 0}};
    QComboBox box;
    KyComboBox_Initialize(&box, table, 2, 0);
    EXPECT_EQ(box.count(), 4);
    EXPECT_EQ(box.currentText(), QStringLiteral("Slate Gray"));
    EXPECT_EQ(KyComboBox_GetOption(&box, table, -5), 2);
    // The value -1 stands for "not set" and selects the default, 3. Any other value missing from
    // the table, such as 9, selects nothing, even though a default is given.
    KyComboBox_Initialize(&box, table, -1, 3);
    EXPECT_EQ(box.currentText(), QStringLiteral("Glow"));
    KyComboBox_Initialize(&box, table, 9, 3);
    EXPECT_EQ(box.currentIndex(), -1);
    // With nothing selected, or with no box at all, the caller's fallback comes back. Above, the
    // same fallback of -5 was ignored because "Slate Gray" was selected.
    EXPECT_EQ(KyComboBox_GetOption(&box, table, -5), -5);
    EXPECT_EQ(KyComboBox_GetOption(nullptr, table, -5), -5);
    EXPECT_EQ(std::u16string(KyComboBox_GetOptionStringFromInt(table, 1)), u"Dark");
    EXPECT_EQ(KyComboBox_GetOptionStringFromInt(table, 7), nullptr);
}

TEST(WindowHelpersGui, TreeLookups)
{
    // The items are Editor > Colours > Schemes with Results beside Editor, so the lookups meet
    // three levels as well as a second top item.
    QTreeWidget tree;
    auto* editor = new QTreeWidgetItem(&tree, QStringList(QStringLiteral("Editor")));
    auto* colours = new QTreeWidgetItem(editor, QStringList(QStringLiteral("Colours")));
    new QTreeWidgetItem(colours, QStringList(QStringLiteral("Schemes")));
    new QTreeWidgetItem(&tree, QStringList(QStringLiteral("Results")));
    tree.show();

    // Captions match in either case and at any depth. The flag 0x1 narrows the search so that the
    // same text finds nothing.
    EXPECT_EQ(KyTreeNodeGetByText(&tree, u"colours", 0), colours);
    EXPECT_EQ(KyTreeNodeGetByText(&tree, u"colours", 0x1), nullptr);
    EXPECT_EQ(KyTreeNodeGetByText(nullptr, u"Editor", 0), nullptr);
    EXPECT_TRUE(KyTreeNodeEnableByText(&tree, u"RESULTS", false));
    EXPECT_TRUE(KyTreeNodeGetByText(&tree, u"Results", 0)->isDisabled());
    // Collapsed on purpose: selecting the deepest item must open every item above it, or the
    // selection would be out of sight.
    editor->setExpanded(false);
    EXPECT_TRUE(KyTreeNodeSelectByText(&tree, u"schemes"));
    EXPECT_TRUE(editor->isExpanded() && colours->isExpanded());
    EXPECT_EQ(tree.currentItem()->text(0), QStringLiteral("Schemes"));

    StrStore caption, debug(u"> ");
    KyTreeNodeGetTopCaption(caption, tree.currentItem());
    EXPECT_EQ(textOf(caption), u"Editor > Colours > Schemes");
    // The text is added to what the store holds, hence the "> " in front. Items of all levels are
    // counted and listed depth first, so Schemes comes before Results.
    KyTreeDebugText(debug, &tree);
    EXPECT_EQ(textOf(debug), u"> Count: 4, \"Editor\", \"Colours\", \"Schemes\", \"Results\".");
    StrStore none;
    KyTreeDebugText(none, nullptr);
    EXPECT_EQ(textOf(none), u"TreeView is nullptr");

    QWidget panel;
    QLabel label(&panel);
    StrStore heading;
    // The label becomes the path of the item plus a suffix for the flag. The deprecated mark also
    // colours the panel dark red and the label's text white, so both palettes are checked.
    KySetTopLabel(&panel, &label, heading, colours, TopLabelDeprecated);
    EXPECT_EQ(label.text(), QStringLiteral("Editor > Colours (Deprecated)"));
    EXPECT_EQ(panel.palette().color(QPalette::Window), QColor(0x80, 0, 0));
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(Qt::white));
    // With TopLabelKeepText the text already in heading is used as it stands, without even the
    // beta suffix. The next call, without that flag, writes the path over "Fixed" and adds the
    // suffix.
    heading.setString(u"Fixed");
    KySetTopLabel(&panel, &label, heading, colours, TopLabelKeepText | TopLabelBeta);
    EXPECT_EQ(label.text(), QStringLiteral("Fixed"));
    KySetTopLabel(&panel, &label, heading, colours, TopLabelBeta);
    EXPECT_EQ(label.text(), QStringLiteral("Editor > Colours (BETA)"));

    // Deleting an item takes its children along, so Schemes is gone as well and the second
    // deletion finds nothing. The pointer colours is dangling from here on.
    EXPECT_TRUE(KyTreeNodeDeleteByText(&tree, u"colours", 0));
    EXPECT_EQ(KyTreeNodeGetByText(&tree, u"Schemes", 0), nullptr);
    EXPECT_FALSE(KyTreeNodeDeleteByText(&tree, u"colours", 0));
}

TEST(WindowHelpersGui, MessagesOfTheFamily)
{
    KyTDInfo info;
    StrStore out;
    const Exception failure(u"disk full");
    // Writes the message to out and the advice to the footer of info. The exception only adds the
    // "More info" part: the second call passes null, and out is replaced by the bare sentence.
    KySetSaveErrorMessage(out, u"/tmp/a.html", info, &failure);
    EXPECT_EQ(textOf(out), u"Error saving /tmp/a.html.\n\nMore info: disk full");
    ASSERT_TRUE(info.footerText);
    EXPECT_EQ(textOf(*info.footerText),
              u"Check the path, filename, and disk access rights (is the file read-only?, is it in use by another "
              u"process?).");
    KySetSaveErrorMessage(out, u"b.css", info, nullptr);
    EXPECT_EQ(textOf(out), u"Error saving b.css.");

    KyMessageBoxRecorder boxes;
    const StrStore detail(u"no GPU");
    KyWBCantCreateBrowser(nullptr, &detail);
    // The first call uses up the one showing of this run, so the count stays 1. A test that made
    // this call earlier in the same process would leave no box to check here.
    KyWBCantCreateBrowser(nullptr, &detail);   // once per run
    ASSERT_EQ(boxes.boxes.size(), 1u);
    const KyMessageBoxContent& box = boxes.boxes[0];
    EXPECT_EQ(box.caption, u"Quillmark: Browser Error");
    // The detail comes first, followed by the line on QtWebEngineProcess. Only the fixed
    // beginnings are compared, as what follows them is not pinned down by this test.
    EXPECT_EQ(box.text.rfind(u"More: no GPU\n\nMore: QtWebEngineProcess ", 0), 0u);
    EXPECT_NE(box.text.find(u"\n\nUse the link below to download and install."), std::u16string::npos);
    EXPECT_EQ(box.mainInstruction.rfind(u"Cannot create browser. Is the ", 0), 0u);
    EXPECT_NE(box.footer.find(u"/WebView2.php\">"), std::u16string::npos);
    EXPECT_TRUE(box.linksActive);
}

TEST(WindowHelpersGui, ClonedMenuItemsTriggerTheOriginal)
{
    // The action carries a shortcut, a check mark, help texts and a submenu, so that a property
    // left out of the copy is noticed.
    QAction original(QStringLiteral("&Open"));
    original.setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    original.setCheckable(true);
    original.setChecked(true);
    original.setToolTip(QStringLiteral("Open a file"));
    original.setWhatsThis(QStringLiteral("help-open"));
    int clicks = 0;
    QObject::connect(&original, &QAction::triggered, [&clicks] { ++clicks; });
    QMenu sub(QStringLiteral("Recent"));
    QAction* first = sub.addAction(QStringLiteral("one.html"));
    sub.addSeparator();
    sub.addAction(QStringLiteral("two.html"));
    original.setMenu(&sub);
    int subClicks = 0;
    QObject::connect(first, &QAction::triggered, [&subClicks] { ++subClicks; });

    QAction* clone = KyStuff::CloneMenuItem(&original);
    ASSERT_NE(clone, nullptr);
    // The original owns its clone, so Qt deletes the clone together with it and the caller has
    // nothing to free.
    EXPECT_EQ(clone->parent(), &original);
    EXPECT_EQ(clone->text(), original.text());
    EXPECT_EQ(clone->shortcut(), original.shortcut());
    EXPECT_TRUE(clone->isChecked());
    EXPECT_EQ(clone->toolTip(), original.toolTip());
    EXPECT_EQ(clone->whatsThis(), original.whatsThis());
    // The slot is connected to the original only. A count of exactly 1 shows that the clone passes
    // its trigger on, and does so once.
    clone->trigger();
    EXPECT_EQ(clicks, 1);
    ASSERT_NE(clone->menu(), nullptr);
    // The submenu is copied too, separator included, so its three entries keep their positions.
    // Each copied entry leads to its own original: triggering items[0] reaches the slot of
    // "one.html".
    const QList<QAction*> items = clone->menu()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), QStringLiteral("two.html"));
    items[0]->trigger();
    EXPECT_EQ(subClicks, 1);
    EXPECT_EQ(KyStuff::CloneMenuItem(nullptr), nullptr);
    // sub was declared after original and is therefore destroyed first, so it is taken off the
    // action beforehand.
    original.setMenu(static_cast<QMenu*>(nullptr));
}

TEST(WindowHelpersGui, FocusAndWindowState)
{
    auto form = makeForm(10, 10, 300, 200);
    auto* edit = new QLineEdit(form.get());
    auto* hidden = new QLineEdit(form.get());
    hidden->hide();
    auto* label = new QLabel(form.get());
    // A child added to a form that is already visible stays hidden until it is shown, and a hidden
    // edit could not take the focus.
    edit->show();
    // hasFocus() is true only in the active window, so without this the checks on edit would fail
    // even if the focus had been set correctly.
    QApplication::setActiveWindow(form.get());
    QApplication::processEvents();

    // A hidden control and a label, which takes no focus by default, are passed over quietly. The
    // disabled edit further down is a third such case; there the call only has to return.
    KySetFocus_Pure(hidden);
    KySetFocus_Pure(label);
    EXPECT_FALSE(hidden->hasFocus());
    EXPECT_FALSE(label->hasFocus());
    KySetFocus_Pure(edit);
    QApplication::processEvents();
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_TRUE(ContainsFocus(form.get()));
    EXPECT_FALSE(ContainsFocus(hidden));
    EXPECT_EQ(KyGetActiveControl_Application(), edit);
    edit->setEnabled(false);
    KySetFocus_Pure(edit);

    // The state is changed in both directions on the same form, with the events handled after each
    // step because isMaximized() follows the window system.
    KyStuff::setWindowState(form.get(), Qt::WindowMaximized);
    QApplication::processEvents();
    EXPECT_TRUE(form->isMaximized());
    KyStuff::setWindowState(form.get(), Qt::WindowNoState);
    QApplication::processEvents();
    EXPECT_FALSE(form->isMaximized());

    QWidget quiet;
    KyFormShow_NoFocus(&quiet);
    EXPECT_TRUE(quiet.isVisible());
    EXPECT_TRUE(quiet.testAttribute(Qt::WA_ShowWithoutActivating));
    KyProcessMessages();
}

TEST(WindowHelpersGui, HelpAndContactLinks)
{
    StrStore link;
    // The subject is put into the link as given, so the caller encodes it. The help key below is
    // encoded by the function itself: "a&b c" becomes "a%26b+c".
    KyStuff::getContactLink(link, u"Ask+a+Question");
    EXPECT_EQ(textOf(link), u"https://www.brightfold.example/contactus.php?s=Ask+a+Question&v=22.0300+Orvane");
    ASSERT_TRUE(KyStuff::getDynamicHelpLink(link, 0, u"a&b c"));
    EXPECT_EQ(textOf(link), u"https://www.brightfold.example/help.php?m=0&h=a%26b+c&v=22.0300+Orvane");
    // No link is made for a negative number or an empty key, and the caller learns this from the
    // result.
    EXPECT_FALSE(KyStuff::getDynamicHelpLink(link, -1, u"key"));
    EXPECT_FALSE(KyStuff::getDynamicHelpLink(link, 3, u""));
}

TEST(WindowHelpersGui, SmallHelpers)
{
    KyMemoryStream stream;
    EXPECT_FALSE(KyStuff::containsNull(&stream));
    stream.Write("ab", 2);
    EXPECT_FALSE(KyStuff::containsNull(&stream));
    // The length is given because the data starts with a null, at which a plain string would end.
    // The null lies in the middle of the four bytes written, so the whole stream has to be
    // searched, not just its end.
    stream.Write("\0c", 2);
    EXPECT_TRUE(KyStuff::containsNull(&stream));
    EXPECT_FALSE(KyStuff::containsNull(nullptr));

    // The folder and the name are joined with a slash. An empty folder leaves the name alone, as a
    // leading slash would turn it into a path from the root.
    EXPECT_EQ(textOf(KyStuff::getOpenLocalFilename(u"a.html", u"/srv/www")), u"/srv/www/a.html");
    EXPECT_EQ(textOf(KyStuff::getOpenLocalFilename(u"a.html", u"")), u"a.html");

    EXPECT_EQ(KyGetTEncodingFromCodePage(1200), QStringConverter::Utf16LE);
    EXPECT_EQ(KyGetTEncodingFromCodePage(1201), QStringConverter::Utf16BE);
    EXPECT_EQ(KyGetTEncodingFromCodePage(65001), QStringConverter::Utf8);
    // Only the Unicode code pages have an encoding of their own here; 1252 falls back to the
    // system's.
    EXPECT_EQ(KyGetTEncodingFromCodePage(1252), QStringConverter::System);

    StrStore target(u"same");
    // The result says whether the text changed, so a caller can skip further work when it was the
    // same.
    EXPECT_FALSE(KySetIfChanged(target, u"same"));
    EXPECT_TRUE(KySetIfChanged(target, u"other"));
    EXPECT_EQ(textOf(target), u"other");
}

TEST(WindowHelpersGui, ResizedBitmapKeepsColoursAndEdges)
{
    // Neither 5 to 13 nor 3 to 7 is a whole factor, so most target pixels fall between source
    // pixels. In a single colour, each pixel must still come out exact, also at the borders, where
    // blending with something outside the image would darken it.
    QImage solid(5, 3, QImage::Format_RGB32);
    solid.fill(QColor(10, 200, 90));
    QImage target(13, 7, QImage::Format_RGB32);
    // The size and format are those the target already has; it is filled and not replaced by an
    // image of the source's size.
    ResizeBitmap(target, solid);
    ASSERT_EQ(target.size(), QSize(13, 7));
    EXPECT_EQ(target.format(), QImage::Format_RGB32);
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x) ASSERT_EQ(target.pixelColor(x, y), QColor(10, 200, 90)) << x << "," << y;

    // Black to white from left to right stays ordered and in range.
    QImage ramp(8, 1, QImage::Format_RGB32);
    // Grey rises in steps of 36 from 0 to 252. After the fourfold widening the first pixel must
    // still be below 40 and the last above 215, and no pixel may be darker than its left
    // neighbour, which also rules out an overflow that wraps round.
    for (int x = 0; x < 8; ++x) ramp.setPixelColor(x, 0, QColor(x * 36, x * 36, x * 36));
    QImage wide(32, 2, QImage::Format_RGB32);
    ResizeBitmap(wide, ramp);
    for (int x = 1; x < 32; ++x) EXPECT_GE(wide.pixelColor(x, 1).red(), wide.pixelColor(x - 1, 1).red());
    EXPECT_LT(wide.pixelColor(0, 0).red(), 40);
    EXPECT_GT(wide.pixelColor(31, 0).red(), 215);
}

}  // namespace

// Writes the layout of the two screens, points Qt's offscreen platform to it and then runs the
// tests. The file and the environment must be ready before the QApplication is made, because the
// platform is set up in its constructor.
int main(int argc, char** argv)
{
    // Both screens side by side in one virtual desktop, 1920 x 1080 each.
    char folder[] = "/tmp/qm-windowhelpers-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so folder has to be an array that can be
    // changed and not a pointer to a literal. Without a folder the run ends with 2 before any
    // test.
    if (!::mkdtemp(folder)) return 2;
    configFile = std::string(folder) + "/screens.json";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // when the platform reads it.
    std::ofstream(configFile) << R"({"screens":[)"
                                 R"({"name":"a","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96,"dpr":1},)"
                                 R"({"name":"b","x":1920,"y":0,"width":1920,"height":1080,"logicalDpi":144,"dpr":1}]})";
    // A runtime folder that is already set is kept; the temporary one only fills the gap.
    if (!std::getenv("XDG_RUNTIME_DIR")) ::setenv("XDG_RUNTIME_DIR", folder, 1);
    ::setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    // A copy of the list, so that options for Qt can be added while the original argv still goes
    // to GoogleTest.
    std::vector<char*> arguments(argv, argv + argc);
    // These strings have to live as long as the application, since arguments holds pointers into
    // them.
    std::string platform = "offscreen:configfile=" + configFile;
    std::string platformOption = "-platform";
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    // A platform chosen in the environment is respected, but then the two screens are not set up
    // and the tests that need a 144-DPI screen depend on that platform's own screens.
    if (!chosen || std::string(chosen) == "offscreen") {
        arguments.push_back(platformOption.data());
        arguments.push_back(platform.data());
    }
    // Counted before the closing null is added, so that argv[argc] is the null, as for main
    // itself. QApplication keeps a reference to qtArgc and uses the array, so both must outlive
    // it.
    int qtArgc = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    QApplication application(qtArgc, arguments.data());
    ::testing::InitGoogleTest(&argc, argv);
    // The result is kept until the folder has been removed, so that failed runs clean up as well.
    const int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(folder);
    return result;
}
