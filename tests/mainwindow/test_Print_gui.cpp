// Printing in the real window offscreen, with the print dialogs replaced: the print title of
// documents, Untitled documents, scratch pads and results views; the page header; the print option
// bits and their check marks; a sample page printed to PDF (its pages counted in the header, the
// PDF's page count, and page 1 rendered with colours when poppler's pdftoppm is installed); nothing
// printed without a focused edit view; the preview with its placement kept. Through Qt's own page
// setup and print dialogs, filled in as a user does: the page setup's choices kept by the program's
// printer, stored at shut-down and used by the next print, Cancel keeping nothing, and a print to
// the PDF file typed into the print dialog.
#include "MainWindowTestSupport.h"

#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyPrintFeature.h"
#include "KyPrintTask.h"
#include "KyPrinterText.h"
#include "KyRegistryExW.h"
#include "KyStatusBar.h"
#include "fileinfoclass.h"
#include "interfaceclass.h"
#include "prgconfigclass.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>

namespace {

std::string u8(const QString& text)
{
    return text.toStdString();
}

// Print dialogs that print to a PDF file at once and record what they were asked.
class PdfDialogs : public KyPrintDialogs {
public:
    explicit PdfDialogs(std::string file) : file(std::move(file)) { previous = install(this); }
    ~PdfDialogs() override { install(previous); }
    bool print(QPrinter& printer, QWidget*) override
    {
        asked.push_back("print");
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(file));
        if (onlyPage > 0) printer.setFromTo(onlyPage, onlyPage);
        return true;
    }
    bool pageSetup(QPrinter&, QWidget*) override
    {
        asked.push_back("page setup");
        return false;
    }
    bool printerSetup(QPrinter&, QWidget*) override
    {
        asked.push_back("printer setup");
        return false;
    }
    void preview(QPrintPreviewDialog& dialog) override
    {
        asked.push_back("preview");
        auto* widget = dialog.findChild<QPrintPreviewWidget*>();
        if (!widget) return;
        widget->updatePreview();
        previewPages = widget->pageCount();
        dialog.move(40, 50);
    }

    std::string file;
    std::vector<std::string> asked;
    int previewPages = -1;
    int onlyPage = 0;   // the one page to print; 0: all
    KyPrintDialogs* previous = nullptr;
};

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The pages of a PDF: its page objects ("/Type /Page", not "/Pages").
int pdfPages(const std::string& pdf)
{
    int pages = 0;
    for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
        if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
    return pages;
}

// The PDF's Title, read from its bytes: a literal string "(...)" with PDF escapes, UTF-16BE after a
// byte order mark (the form Qt writes).
std::string pdfTitle(const std::string& pdf)
{
    const size_t at = pdf.find("/Title (");
    if (at == std::string::npos) return "(no title)";
    std::string raw;
    for (size_t i = at + 8; i < pdf.size() && pdf[i] != ')'; ++i) {
        if (pdf[i] != '\\' || ++i == pdf.size()) {
            raw += pdf[i];
        } else if (pdf[i] >= '0' && pdf[i] <= '7') {
            int code = 0;
            for (int digits = 0; digits < 3 && i < pdf.size() && pdf[i] >= '0' && pdf[i] <= '7'; ++digits, ++i)
                code = code * 8 + (pdf[i] - '0');
            --i;
            raw += static_cast<char>(code);
        } else {
            const char escaped = pdf[i];
            raw += escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped == 't' ? '\t' : escaped;
        }
    }
    if (raw.size() < 2 || raw.compare(0, 2, "\xFE\xFF") != 0) return raw;
    std::u16string wide;
    for (size_t i = 2; i + 1 < raw.size(); i += 2)
        wide +=
            static_cast<char16_t>((static_cast<unsigned char>(raw[i]) << 8) | static_cast<unsigned char>(raw[i + 1]));
    return QString::fromStdU16String(wide).toStdString();
}

// Whether the PDF's first page is wider than high (its MediaBox).
bool firstPageIsLandscape(const std::string& pdf)
{
    std::smatch box;
    static const std::regex mediaBox(R"(/MediaBox \[\s*[-0-9.]+\s+[-0-9.]+\s+([0-9.]+)\s+([0-9.]+)\s*\])");
    if (!std::regex_search(pdf, box, mediaBox)) return false;
    return std::stod(box[1]) > std::stod(box[2]);
}

// Qt's own print dialogs for the time of a test, not the ones another test installed.
class RealPrintDialogs {
public:
    RealPrintDialogs() : previous(KyPrintDialogs::install(nullptr)) {}
    ~RealPrintDialogs() { KyPrintDialogs::install(previous); }
    RealPrintDialogs(const RealPrintDialogs&) = delete;
    RealPrintDialogs& operator=(const RealPrintDialogs&) = delete;

private:
    KyPrintDialogs* previous;
};

// Once the next modal dialog shows (call it just before the command that opens it): when it is a
// Dialog, fill fills it in and its button (Ok or Cancel) is clicked, the title it showed kept;
// anything else is rejected so that the test ends.
template <typename Dialog>
void answerNextDialog(std::string& shownTitle, std::function<void(Dialog&)> fill,
                      QDialogButtonBox::StandardButton button)
{
    QTimer::singleShot(0, [&shownTitle, fill, button] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<Dialog*>(modal);
        auto* buttons = dialog ? dialog->template findChild<QDialogButtonBox*>() : nullptr;
        if (!buttons || !buttons->button(button)) {
            if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
            return;
        }
        shownTitle = dialog->windowTitle().toStdString();
        fill(*dialog);
        buttons->button(button)->click();
    });
}

// Page setup's choices as a user makes them: landscape, and the left margin in inches.
void chooseLandscapeAndLeftMargin(QPageSetupDialog& dialog, double inches)
{
    auto* units = dialog.findChild<QComboBox*>(QStringLiteral("unitCombo"));
    auto* landscape = dialog.findChild<QRadioButton*>(QStringLiteral("landscape"));
    auto* left = dialog.findChild<QDoubleSpinBox*>(QStringLiteral("leftMargin"));
    ASSERT_TRUE(units && landscape && left) << "the page setup dialog's fields were not found";
    const int inch = units->findData(QVariant::fromValue(QPageLayout::Inch));
    ASSERT_GE(inch, 0);
    units->setCurrentIndex(inch);
    landscape->click();
    left->setValue(inches);
}

// The print dialog's choice of printing to the PDF file.
void chooseFile(QPrintDialog& dialog, const std::string& file)
{
    auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    ASSERT_TRUE(printers && name) << "the print dialog's fields were not found";
    const int pdf = printers->findText(QStringLiteral("PDF"), Qt::MatchContains);
    ASSERT_GE(pdf, 0);
    printers->setCurrentIndex(pdf);
    name->setText(QString::fromStdString(file));
}

class Print : public mwtest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        showForm();
        if (HasFatalFailure()) return;
        program->runtime.startupComplete = 1;
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    KyEditView* open(const std::string& name, const std::string& text)
    {
        path = sandbox.sandbox.path("home") + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        EXPECT_EQ(form->file().addNewFileTab(KyWide::fromUtf8(path).c_str(), 0), 0);
        KyEditView* view = form->activeEdit;
        if (view) {
            view->setFocus(Qt::OtherFocusReason);
            QApplication::processEvents();
        }
        return view;
    }
    KyPrintFeature& feature() { return *form->features.print; }

    std::string path;
};

TEST_F(Print, TheTitleNamesTheDocumentAndTheProduct)
{
    KyEditView* view = open("page.html", "<p>x</p>\n");
    EXPECT_EQ(u8(feature().getPrintTitle(view, 0)), path + " - Quillmark Orvane");
    EXPECT_EQ(u8(feature().getPrintTitle(view, KyPrintFeature::TitleNoProduct)), path);
    // Views of no document: the scratch pads by name, the results views after the current document.
    const std::pair<const char*, std::string> others[] = {
        {"LMDScratchPad1Edit", "Scratch Pad 1 - Quillmark Orvane"},
        {"LMDScratchPad2Edit", "Scratch Pad 2 - Quillmark Orvane"},
        {"ResultsMessageEdit", "Message(s) from " + path + " - Quillmark Orvane"},
        {"LMDStructureEdit", "Structure of " + path + " - Quillmark Orvane"},
        {"ResultsProgressEdit", "Open Progress of " + path + " - Quillmark Orvane"},
        {"SomeOtherEdit", "Quillmark Orvane"},
    };
    for (const auto& [name, title] : others) {
        KyEditView other;
        other.setObjectName(QString::fromLatin1(name));
        EXPECT_EQ(u8(feature().getPrintTitle(&other, 0)), title) << name;
    }
    EXPECT_EQ(u8(feature().getPrintTitle(nullptr, KyPrintFeature::TitleNoProduct)), "");
}

// The printed PDF carries the print title as its Title.
TEST_F(Print, ThePrintedPdfIsTitledWithThePrintTitle)
{
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (pdfinfo.isEmpty()) GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    KyEditView* view = open("titled.html", "<p>x</p>\n");
    ASSERT_NE(view, nullptr);
    const std::string pdf = sandbox.sandbox.path("home") + "/titled.pdf";
    PdfDialogs dialogs(pdf);
    idle(1);
    form->actions.find(u"FilePrint")->trigger();
    ASSERT_EQ(dialogs.asked, std::vector<std::string>{"print"});
    QProcess info;
    info.start(pdfinfo, {QString::fromStdString(pdf)});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    const QString expected = QStringLiteral("Title:");
    QString title;
    for (const QString& line : out.split(u'\n'))
        if (line.startsWith(expected)) title = line.mid(expected.size()).trimmed();
    EXPECT_EQ(title.toStdString(), u8(feature().getPrintTitle(view, 0))) << out.toStdString();
}

TEST_F(Print, AnUntitledDocumentIsNamedSo)
{
    form->updateTabControls();
    ASSERT_NE(form->activeEdit, nullptr);
    ASSERT_NE(form->getFileInfoClassForEdit(form->activeEdit), nullptr);
    EXPECT_EQ(u8(feature().getPrintTitle(form->activeEdit, 0)), "[Untitled] - Quillmark Orvane");
}

TEST_F(Print, TheHeaderFillsInPageCountAndTitle)
{
    EXPECT_EQ(u8(KyPrintTask::headerText(QStringLiteral("Page [Page] of [PagesCount] - [Title]"), 2, 7,
                                        QStringLiteral("/a/b.html - Quillmark Orvane"))),
              "Page 2 of 7 - /a/b.html - Quillmark Orvane");
}

TEST_F(Print, OptionItemsShowAndFlipTheirBits)
{
    program->configRecord->printFlags = prgconfigclass::PrintFlagsLineNumbers;
    Q_EMIT form->findChild<QMenu*>(QStringLiteral("FilePrintOptionsSubmenu"))->aboutToShow();
    EXPECT_TRUE(form->actions.find(u"FilePrintLineNumbers")->isChecked());
    EXPECT_FALSE(form->actions.find(u"FilePrintHiddenText")->isChecked());
    EXPECT_FALSE(form->actions.find(u"FilePrintSpecialChars")->isChecked());
    const std::pair<const char16_t*, uint32_t> toggles[] = {
        {u"FilePrintHiddenText", prgconfigclass::PrintFlagsLineNumbers | 0x2},
        {u"FilePrintSpecialChars", prgconfigclass::PrintFlagsLineNumbers | 0x2 | 0x10000},
        {u"FilePrintLineNumbers", 0x2 | 0x10000},
    };
    for (const auto& [item, flags] : toggles) {
        form->actions.find(item)->trigger();
        EXPECT_EQ(program->configRecord->printFlags, flags) << KyWide::toUtf8(item);
    }
}

TEST_F(Print, ASamplePagePrintsToPdfWithItsColours)
{
    const std::string sample = readFile(std::string(QM_TEST_DATA) + "/../../samples/valid.html");
    ASSERT_FALSE(sample.empty());
    // Enough text for several pages.
    std::string text;
    for (int i = 0; i < 12; ++i) text += sample;
    KyEditView* view = open("sample.html", text);
    ASSERT_NE(view, nullptr);
    const int lineNumberWidth = view->marginWidth(0);
    const std::string pdf = sandbox.sandbox.path("home") + "/out.pdf";
    PdfDialogs dialogs(pdf);
    idle(1);
    form->actions.find(u"FilePrint")->trigger();
    ASSERT_EQ(dialogs.asked, std::vector<std::string>{"print"});

    const std::string bytes = readFile(pdf);
    ASSERT_EQ(bytes.compare(0, 5, "%PDF-"), 0);
    EXPECT_GT(pdfPages(bytes), 1);
    // The view's own settings are back after the print.
    EXPECT_EQ(view->marginWidth(0), lineNumberWidth);
    // The print dialog's choice stays with the program's printer.
    EXPECT_EQ(program->runtime.getPrinter()->outputFileName().toStdString(), pdf);

    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty()) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    const QString png = QString::fromStdString(sandbox.sandbox.path("home") + "/page");
    QProcess render;
    render.start(pdftoppm, {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                            QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                            QString::fromStdString(pdf), png});
    ASSERT_TRUE(render.waitForFinished(60000));
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
    QImage page(png + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    int dark = 0, coloured = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.lightness() < 160) ++dark;
            if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60) ++coloured;
        }
    // Text on the page, and some of it in the highlighting's colours.
    EXPECT_GT(dark, 500);
    EXPECT_GT(coloured, 100);
}

// A folded block is printed only with the hidden text option: without it the folded lines are left
// out and the pages close up after the fold.
TEST_F(Print, FoldedLinesArePrintedOnlyWithTheHiddenTextOption)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    std::string text = "<html>\n<body>\n<div>\n";
    for (int i = 1; i <= 150; ++i) text += "  <p>folded " + std::to_string(i) + "</p>\n";
    text += "</div>\n<p>shown after</p>\n";
    for (int i = 1; i <= 80; ++i) text += "<p>tail " + std::to_string(i) + "</p>\n";
    text += "</body>\n</html>\n";
    KyEditView* view = open("folds.html", text);
    ASSERT_NE(view, nullptr);
    // The caret in the block folds the div around it.
    view->setCursorOffsetRaw(view->editDocument()->lineStart(3) + 4);
    idle(1);
    form->actions.find(u"EditFoldFoldCurrentTop")->trigger();
    ASSERT_EQ(view->SendScintilla(QsciScintillaBase::SCI_GETLINEVISIBLE, 3UL), 0);
    ASSERT_NE(view->SendScintilla(QsciScintillaBase::SCI_GETLINEVISIBLE, 2UL), 0);

    auto print = [&](uint32_t flags, const std::string& name, int onlyPage = 0) {
        program->configRecord->printFlags = flags;
        const std::string pdf = sandbox.sandbox.path("home") + "/" + name;
        PdfDialogs dialogs(pdf);
        dialogs.onlyPage = onlyPage;
        view->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        form->actions.find(u"FilePrint")->trigger();
        QProcess extract;
        extract.start(pdftotext, {QStringLiteral("-layout"), QString::fromStdString(pdf), QStringLiteral("-")});
        EXPECT_TRUE(extract.waitForFinished(60000));
        return extract.readAllStandardOutput().toStdString();
    };
    const std::string hidden =
        print(prgconfigclass::PrintFlagsLineNumbers | prgconfigclass::PrintFlagsHiddenText, "hidden.pdf");
    const std::string folded = print(prgconfigclass::PrintFlagsLineNumbers, "folded.pdf");
    for (const char* line : {"<div>", "shown after", "tail 1<", "tail 80<"}) {
        EXPECT_NE(hidden.find(line), std::string::npos) << line;
        EXPECT_NE(folded.find(line), std::string::npos) << line;
    }
    for (const char* line : {"folded 1<", "folded 75<", "folded 150<"}) {
        EXPECT_NE(hidden.find(line), std::string::npos) << line;
        EXPECT_EQ(folded.find(line), std::string::npos) << line;
    }
    // Pages: one per form feed; the header counts them.
    const auto pages = [](const std::string& out) { return static_cast<int>(std::count(out.begin(), out.end(), '\f')); };
    EXPECT_LT(pages(folded), pages(hidden));
    EXPECT_NE(folded.find("Page 1 of " + std::to_string(pages(folded))), std::string::npos);
    EXPECT_NE(hidden.find("Page 1 of " + std::to_string(pages(hidden))), std::string::npos);
    // The lines after the fold keep their numbers: "shown after" is line 155.
    const size_t after = folded.rfind('\n', folded.find("shown after"));
    EXPECT_NE(folded.substr(after + 1, folded.find("shown after") - after).find("155"), std::string::npos);
    // Only the second page asked for: that page of the folded print alone.
    const std::string second = print(prgconfigclass::PrintFlagsLineNumbers, "second.pdf", 2);
    EXPECT_EQ(pages(second), 1);
    EXPECT_NE(second.find("Page 2 of " + std::to_string(pages(folded))), std::string::npos);
    // The fold itself is untouched by the print.
    EXPECT_EQ(view->SendScintilla(QsciScintillaBase::SCI_GETLINEVISIBLE, 3UL), 0);
}

TEST_F(Print, NothingIsPrintedWithoutAFocusedEditView)
{
    open("page.html", "<p>x</p>\n");
    const std::string pdf = sandbox.sandbox.path("home") + "/none.pdf";
    PdfDialogs dialogs(pdf);
    form->HTMLStatusBar->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    ASSERT_EQ(dynamic_cast<KyEditView*>(QApplication::focusWidget()), nullptr);
    idle(1);
    ASSERT_TRUE(form->actions.find(u"FilePrint")->isEnabled());
    form->actions.find(u"FilePrint")->trigger();
    form->actions.find(u"FilePrintPreview")->trigger();
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST_F(Print, PreviewShowsThePagesAndKeepsItsPlacement)
{
    open("page.html", "<!DOCTYPE html>\n<title>t</title>\n<p>preview</p>\n");
    PdfDialogs dialogs(sandbox.sandbox.path("home") + "/unused.pdf");
    program->interfaceRecord->printPreviewFormPosition.setString(u"");
    form->actions.find(u"FilePrintPreview")->trigger();
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{"preview"});
    EXPECT_EQ(dialogs.previewPages, 1);
    EXPECT_GT(program->interfaceRecord->printPreviewFormPosition.getLength(), 0);
    // Page and printer setup reach their dialogs with the program's printer.
    form->actions.find(u"FilePageSetup")->trigger();
    form->actions.find(u"FilePrinterSetup")->trigger();
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"preview", "page setup", "printer setup"}));
}

// Cancel keeps nothing; OK keeps the choices with the program's printer, and shut-down stores them.
TEST_F(Print, PageSetupThroughTheRealDialogIsKeptAndStoredAndCancelKeepsNothing)
{
    RealPrintDialogs real;
    QPrinter* printer = program->runtime.getPrinter();
    const QPageLayout before = printer->pageLayout();
    ASSERT_EQ(before.orientation(), QPageLayout::Portrait);
    ASSERT_NE(before.margins(QPageLayout::Inch).left(), 1.25);
    std::string title;
    const std::function<void(QPageSetupDialog&)> choose = [](QPageSetupDialog& dialog) {
        chooseLandscapeAndLeftMargin(dialog, 1.25);
    };

    answerNextDialog<QPageSetupDialog>(title, choose, QDialogButtonBox::Cancel);
    form->actions.find(u"FilePageSetup")->trigger();
    ASSERT_EQ(title, "Page Setup");
    EXPECT_TRUE(printer->pageLayout().isEquivalentTo(before));
    EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Portrait);

    title.clear();
    answerNextDialog<QPageSetupDialog>(title, choose, QDialogButtonBox::Ok);
    form->actions.find(u"FilePageSetup")->trigger();
    ASSERT_EQ(title, "Page Setup");
    EXPECT_EQ(program->runtime.getPrinter(), printer);
    EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_NEAR(printer->pageLayout().margins(QPageLayout::Inch).left(), 1.25, 0.01);
    EXPECT_EQ(printer->pageLayout().pageSize().id(), before.pageSize().id());

    program->runtime.onBeforeShutdown();
    KyRegistryExW registry;
    StrStore text;
    ASSERT_TRUE(registry.OpenKeyReadOnly(u"Software\\Brightfold\\Quillmark v4\\Editor\\Options"));
    registry.ReadString(u"PrinterOptionsV1101", text, 0);
    registry.CloseKey();
    QPrinter stored;
    ASSERT_TRUE(KyPrinterSettingsFromText(stored, QString::fromStdU16String(text.c_str())));
    EXPECT_EQ(stored.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_NEAR(stored.pageLayout().margins(QPageLayout::Inch).left(), 1.25, 0.01);
}

// Page setup, then a print to the PDF file typed into the real print dialog: the file is there, in
// landscape, titled with the print title, and the dialog's choice stays for the next print. A
// cancelled print writes nothing.
TEST_F(Print, PrintThroughTheRealDialogWritesTheTypedPdfWithThePageSetup)
{
    RealPrintDialogs real;
    KyEditView* view = open("real.html", "<!DOCTYPE html>\n<title>t</title>\n<p>printed</p>\n");
    ASSERT_NE(view, nullptr);
    std::string title;
    answerNextDialog<QPageSetupDialog>(
        title, [](QPageSetupDialog& dialog) { chooseLandscapeAndLeftMargin(dialog, 1.0); }, QDialogButtonBox::Ok);
    form->actions.find(u"FilePageSetup")->trigger();
    ASSERT_EQ(title, "Page Setup");

    // Cancel prints nothing and keeps nothing of what was typed.
    const std::string cancelled = sandbox.sandbox.path("home") + "/cancelled.pdf";
    view->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    idle(1);
    title.clear();
    answerNextDialog<QPrintDialog>(
        title, [&cancelled](QPrintDialog& dialog) { chooseFile(dialog, cancelled); }, QDialogButtonBox::Cancel);
    form->actions.find(u"FilePrint")->trigger();
    ASSERT_EQ(title, "Print");
    EXPECT_FALSE(std::filesystem::exists(cancelled));
    EXPECT_NE(program->runtime.getPrinter()->outputFileName().toStdString(), cancelled);

    const std::string pdf = sandbox.sandbox.path("home") + "/typed.pdf";
    title.clear();
    view->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    answerNextDialog<QPrintDialog>(
        title, [&pdf](QPrintDialog& dialog) { chooseFile(dialog, pdf); }, QDialogButtonBox::Ok);
    form->actions.find(u"FilePrint")->trigger();
    ASSERT_EQ(title, "Print");
    const std::string bytes = readFile(pdf);
    ASSERT_EQ(bytes.compare(0, 5, "%PDF-"), 0) << pdf << " was not printed";
    EXPECT_EQ(pdfTitle(bytes), u8(feature().getPrintTitle(view, 0)));
    EXPECT_TRUE(firstPageIsLandscape(bytes));
    EXPECT_EQ(program->runtime.getPrinter()->outputFileName().toStdString(), pdf);
    EXPECT_EQ(program->runtime.getPrinter()->pageLayout().orientation(), QPageLayout::Landscape);
    // The main window is active again with the focus in the view for the next keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_EQ(QApplication::focusWidget(), view);
}

// Printer Setup is the print dialog under its own title: its choice of printer (here the PDF file)
// stays with the program's printer, and nothing is printed.
TEST_F(Print, PrinterSetupThroughTheRealDialogKeepsThePrinterChosen)
{
    RealPrintDialogs real;
    const std::string pdf = sandbox.sandbox.path("home") + "/chosen.pdf";
    std::string title;
    answerNextDialog<QPrintDialog>(
        title, [&pdf](QPrintDialog& dialog) { chooseFile(dialog, pdf); }, QDialogButtonBox::Ok);
    form->actions.find(u"FilePrinterSetup")->trigger();
    ASSERT_EQ(title, "Printer Setup");
    EXPECT_EQ(program->runtime.getPrinter()->outputFileName().toStdString(), pdf);
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

}  // namespace

QM_GUI_TEST_MAIN()
