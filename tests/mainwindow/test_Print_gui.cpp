// Printing in the real window offscreen, with the print dialogs replaced: the print title of
// documents, Untitled documents, scratch pads and results views; the page header; the print option
// bits and their check marks; a sample page printed to PDF (its pages counted in the header, the
// PDF's page count, and page 1 rendered with colours when poppler's pdftoppm is installed); nothing
// printed without a focused edit view; the preview with its placement kept.
#include "MainWindowTestSupport.h"

#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyPrintFeature.h"
#include "KyPrintTask.h"
#include "KyStatusBar.h"
#include "fileinfoclass.h"
#include "interfaceclass.h"
#include "prgconfigclass.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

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

}  // namespace

int main(int argc, char** argv)
{
    return coretest::runGuiTests(argc, argv);
}
