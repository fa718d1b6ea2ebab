// The parser options dialog on real widgets offscreen: it shows a parser entry, OK writes the
// fields back (the hidden live-spelling bit and the other bits unchanged), Cancel changes nothing,
// and a width set while it showed is the next form's width.
#include "../editor/GuiTestSupport.h"
#include "parserclass.h"

#include "TEditParserForm.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Builds a parserclass entry in memory, hands its address to a TEditParserForm and works the form
// with simulated keys and clicks. The form edits its own widgets, so the tests read the entry
// afterwards to see whether OK or Cancel let the input through. The last test follows the static
// rememberedWidth from one form to the next, which is why it starts by resetting it.
parserclass entry(uint32_t flags)
{
    parserclass parser;
    parser.description.setString(u"HTML");
    parser.extensions.setString(u"htm,html");
    parser.delimiters.setString(u"<>=");
    parser.flags = flags;
    return parser;
}

// Passes the stored length explicitly and converts to UTF-8, so a failed comparison prints
// readable text.
std::string text(const StrStore& value)
{
    return QString::fromUtf16(value.c_str(), static_cast<qsizetype>(value.getLength())).toStdString();
}

TEST(EditParserForm, ShowsTheEntryAndOkWritesItBackKeepingTheOtherBits)
{
    for (const uint32_t flags : {0x7FFF0003u, 0x7FFF0004u, 0x0u}) {
        SCOPED_TRACE(flags);
        parserclass parser = entry(flags);
        TEditParserForm form(nullptr);
        form.init(&parser);
        EXPECT_EQ(form.windowTitle().toStdString(), "Edit Options for HTML Documents");
        EXPECT_EQ(form.FileExtEdit->text().toStdString(), "htm,html");
        EXPECT_EQ(form.DelimitersEdit->text().toStdString(), "<>=");
        EXPECT_EQ(form.EnableParserCheckBox->isChecked(), (flags & parserclass::FlagHighlighting) != 0);
        form.show();
        // A child of a hidden dialog is never visible, so this check means something only after
        // show().
        EXPECT_FALSE(form.LiveSpellCheckBox->isVisible());

        // With the old text selected, the first key typed replaces it; otherwise the new
        // extensions would be added to "htm,html".
        form.FileExtEdit->selectAll();
        QTest::keyClicks(form.FileExtEdit, QStringLiteral("php,inc"));
        form.DelimitersEdit->clear();
        QTest::keyClicks(form.DelimitersEdit, QStringLiteral("{}"));
        form.EnableParserCheckBox->click();
        QTest::mouseClick(form.OKBtn, Qt::LeftButton);
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_EQ(text(parser.extensions), "php,inc");
        EXPECT_EQ(text(parser.delimiters), "{}");
        // One click toggles the box, so exclusive-or gives the expected value whether the bit was
        // set or clear at first; the high bits of 0x7FFF0003 must come back untouched.
        EXPECT_EQ(parser.flags, flags ^ parserclass::FlagHighlighting) << "only the highlighting bit changed";
    }
}

TEST(EditParserForm, CancelLeavesTheEntryAsItWas)
{
    parserclass parser = entry(0x7FFF0007u);
    TEditParserForm form(nullptr);
    form.init(&parser);
    form.show();
    QTest::keyClicks(form.FileExtEdit, QStringLiteral(",xyz"));
    form.EnableParserCheckBox->click();
    QTest::mouseClick(form.CancelBtn, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(text(parser.extensions), "htm,html");
    EXPECT_EQ(parser.flags, 0x7FFF0007u);

    TEditParserForm empty(nullptr);
    empty.init(nullptr);
    empty.OKBtnClick();
    EXPECT_EQ(empty.result(), QDialog::Accepted) << "without an entry OK writes nothing";
}

TEST(EditParserForm, AWidthSetWhileShownIsTheNextFormsWidth)
{
    // The width is static and outlives each form; zero stands for none remembered, so the first
    // form opens at 542.
    TEditParserForm::rememberedWidth = 0;
    {
        TEditParserForm form(nullptr);
        EXPECT_EQ(form.width(), 542);
        form.resize(700, form.height());   // hidden: not remembered
        EXPECT_EQ(TEditParserForm::rememberedWidth, 0);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.resize(640, form.height());
        // Lets pending resize events reach the form before the end of the block destroys it.
        QApplication::processEvents();
    }
    EXPECT_EQ(TEditParserForm::rememberedWidth, 640);
    TEditParserForm next(nullptr);
    EXPECT_EQ(next.width(), 640);
}

}  // namespace

QM_GUI_TEST_MAIN()
