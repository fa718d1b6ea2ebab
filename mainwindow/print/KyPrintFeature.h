// Printing: File > Print (also from the file toolbar and the generic edit popup), Print Preview,
// Page Setup, Printer Setup and the three print options (line numbers, hidden text, special
// symbols, kept in the editor option word PrintFlags). A print prints the focused editor view (or the
// view the generic popup was opened on) through a KyPrintTask with the program's printer settings,
// a page header naming the document; the settings chosen in the print dialog stay with the
// program's printer. The dialogs go through KyPrintDialogs, which tests replace. While a print or
// preview runs the browser refresh and the dynamic help are suspended. A printer failure is shown
// as the command's error message. User-interface thread only.
#pragma once

#include "KyFormContext.h"
#include "KyFormFeature.h"

#include <QString>

#include <cstdint>

class KyEditView;
class KyPrintTask;
class QAction;
class QPrintPreviewDialog;
class QPrinter;
class QWidget;

// The print dialogs; the Qt ones unless a test installed others.
class KyPrintDialogs {
public:
    virtual ~KyPrintDialogs() = default;
    // The print dialog of the printer: true to print.
    virtual bool print(QPrinter& printer, QWidget* owner) = 0;
    virtual bool pageSetup(QPrinter& printer, QWidget* owner) = 0;
    virtual bool printerSetup(QPrinter& printer, QWidget* owner) = 0;
    // Shows the preview dialog modally.
    virtual void preview(QPrintPreviewDialog& dialog) = 0;

    static KyPrintDialogs& current();
    // Installs dialogs (null: the Qt ones again); returns the ones installed before.
    static KyPrintDialogs* install(KyPrintDialogs* dialogs);
};

class KyPrintFeature : public KyFormFeature {
public:
    // Flag of getPrintTitle: no product name after the document's.
    static constexpr unsigned int TitleNoProduct = 0x1;
    static constexpr const char16_t* ProductName = u"Quillmark Orvane";

    explicit KyPrintFeature(KyFormContext context) : context(context) {}
    void registerCommands(KyFormCommands& commands) override;

    void FilePrintClick(QAction* sender);
    void FilePrintPreviewClick();
    void FilePageSetupClick();
    void FilePrinterSetupClick();
    void FilePrintOptionsSubmenuPopup();
    void togglePrintFlag(uint32_t bit);

    // The page header's title of a view: its document's name (a scratch pad's, or the current
    // document's with the view's role for the results views), then " - " and the product name.
    QString getPrintTitle(KyEditView* view, unsigned int flags) const;

private:
    bool ready() const { return !context.frame.shuttingDown(); }
    // A print task with the program's printer settings, the view's title and the print options.
    void setPrintStuff(KyPrintTask& task, KyEditView* view) const;
    // Runs work; a printer failure becomes the command's message (index into the error table).
    template <typename Work>
    void guarded(int command, Work work);

    KyFormContext context;
};
