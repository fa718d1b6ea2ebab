// The printer's stored settings: a default printer with half-inch margins, settings that come back
// as they were stored, and a stored text that cannot be read cleared for good.
#include "GuiTestSupport.h"
#include "ProgramTestSupport.h"
#include "volatileclass.h"

#include "KyPrinterText.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPrinter>
#include <QRegularExpression>

using namespace coretest;

namespace {

// Checks the trip of a printer's settings into one stored text value and back. The fixture's tests
// take the printer from the runtime state, save or plant a text, drop the printer with uninit()
// and ask again, so that the new printer has to be built from the store. storedText() and store()
// reach the value directly, past the code being tested. The last test needs no store and calls the
// two text conversions on a printer of its own.
constexpr const char16_t* OptionsKey = u"Software\\Brightfold\\Quillmark v4\\Editor\\Options";

std::string storedText()
{
    KyRegistryExW registry;
    // The marker tells a value that does not exist from one that exists but is empty; the tests
    // below expect the one or the other.
    StrStore text(u"(absent)");
    if (registry.OpenKeyReadOnly(OptionsKey) && registry.ValueExists(u"PrinterOptionsV1101"))
        registry.ReadString(u"PrinterOptionsV1101", text, 0);
    registry.CloseKey();
    return u8(text);
}

void store(const char16_t* text)
{
    KyRegistryExW registry;
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(registry.OpenKey(OptionsKey, true));
    registry.WriteString(u"PrinterOptionsV1101", text, 0);
    registry.CloseKey();
}

class Printer : public ::testing::Test {
protected:
    void SetUp() override { state = &sandbox.make().runtime; }
    ProgramSandbox sandbox;
    volatileclass* state = nullptr;
};

TEST_F(Printer, ADefaultPrinterHasHalfInchMarginsAndTheFooter)
{
    QPrinter* printer = state->getPrinter();
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(state->getPrinter(), printer) << "made once";
    const QMarginsF margins = printer->pageLayout().margins(QPageLayout::Inch);
    EXPECT_DOUBLE_EQ(margins.left(), 0.5);
    EXPECT_DOUBLE_EQ(margins.bottom(), 0.5);
    EXPECT_EQ(u8(state->printerFooterTemplate), "Page [Page] of [PagesCount] - [Title]");
    // Making the default printer stores nothing; the value appears only with savePrinterConfig().
    EXPECT_EQ(storedText(), "(absent)");
}

TEST_F(Printer, StoredSettingsComeBack)
{
    QPrinter* printer = state->getPrinter();
    printer->setPageOrientation(QPageLayout::Landscape);
    printer->setPageSize(QPageSize(QPageSize::A5));
    printer->setPageMargins(QMarginsF(1.25, 0.75, 1, 2), QPageLayout::Inch);
    printer->setCopyCount(3);
    // The text form keeps a setting on a line of its own, so a raw line break in the file name
    // would cut the value in two; the name has to come back with its break and backslash whole.
    printer->setOutputFileName(QStringLiteral("/tmp/with\nbreak\\and slash.pdf"));
    state->savePrinterConfig(false);
    EXPECT_NE(storedText().find("QMVPrinterSettings 1"), std::string::npos);

    state->uninit();   // the printer goes with the main window
    QPrinter* again = state->getPrinter();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(again->pageLayout().pageSize().id(), QPageSize::A5);
    const QMarginsF margins = again->pageLayout().margins(QPageLayout::Inch);
    EXPECT_DOUBLE_EQ(margins.left(), 1.25);
    EXPECT_DOUBLE_EQ(margins.bottom(), 2);
    EXPECT_EQ(again->copyCount(), 3);
    EXPECT_EQ(again->outputFileName(), QStringLiteral("/tmp/with\nbreak\\and slash.pdf"));
}

TEST_F(Printer, UnreadableSettingsAreClearedAndADefaultPrinterMade)
{
    // In turn: no proper heading, a count that is no number, an unknown setting name, and another
    // number in the heading. The hex escape in the first ends before the g, which is no hex digit.
    for (const char16_t* bad : {u"TPF0\x01garbage", u"QMVPrinterSettings 1\ncopies=many",
                                u"QMVPrinterSettings 1\nunknown=1", u"QMVPrinterSettings 2"}) {
        // Without this, getPrinter() would hand out the printer of the round before and never read
        // the planted text.
        state->uninit();
        store(bad);
        QPrinter* printer = state->getPrinter();
        ASSERT_NE(printer, nullptr);
        EXPECT_EQ(storedText(), "") << u8(std::u16string(bad));
        EXPECT_DOUBLE_EQ(printer->pageLayout().margins(QPageLayout::Inch).top(), 0.5);
    }
}

TEST(PrinterText, ATextMissingASettingIsRefusedAndChangesNothing)
{
    QPrinter printer;
    printer.setCopyCount(2);
    QString text = KyPrinterSettingsToText(printer);
    // Only the copies line is cut out, so its absence is the one reason for the refusal; the full
    // text is accepted below.
    text.remove(QRegularExpression(QStringLiteral("\ncopies=[0-9]+")));
    EXPECT_FALSE(KyPrinterSettingsFromText(printer, text));
    EXPECT_EQ(printer.copyCount(), 2);
    EXPECT_TRUE(KyPrinterSettingsFromText(printer, KyPrinterSettingsToText(printer)));
}

}  // namespace

QM_GUI_TEST_MAIN()
