// Printing.
#include "KyException.h"
#include "KyMessageBox.h"
#include "KyTaskDialogMBW.h"
#include "KyToolsProgram.h"
#include "StrStore.h"
#include "StrStoreEx.h"

#include "KyControlHelpers.h"
#include "KyEditView.h"
#include "KyFormCommands.h"
#include "KyPrintFeature.h"
#include "KyPrintProgram.h"
#include "KyPrintTask.h"
#include "KyPrinterText.h"
#include "KySuspendGuard.h"
#include "KyWindowHelpers.h"
#include "fileinfoclass.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>

#include <utility>

namespace {

// Connects the File print commands to modal dialogs and a print job. The four dialog commands do
// nothing during shutdown and otherwise run their work through guarded, which turns an Exception
// into a message box. Print and preview each build a fresh KyPrintTask from the program's printer
// settings, while the two setup commands change that printer directly. The option items flip bits
// in a shared flag word, which the next task reads when it is set up.
class QtPrintDialogs : public KyPrintDialogs {
public:
    bool print(QPrinter& printer, QWidget* owner) override
    {
        QPrintDialog dialog(&printer, owner);
        return dialog.exec() == QDialog::Accepted;
    }
    bool pageSetup(QPrinter& printer, QWidget* owner) override
    {
        QPageSetupDialog dialog(&printer, owner);
        return dialog.exec() == QDialog::Accepted;
    }
    bool printerSetup(QPrinter& printer, QWidget* owner) override
    {
        // The same Qt dialog as print, but accepting it starts no job, because
        // FilePrinterSetupClick only lets it change the printer's settings.
        QPrintDialog dialog(&printer, owner);
        dialog.setWindowTitle(QStringLiteral("Printer Setup"));
        return dialog.exec() == QDialog::Accepted;
    }
    void preview(QPrintPreviewDialog& dialog) override { dialog.exec(); }
};

// Not owned: nothing here deletes it, so an installed object must live until it is replaced or
// null is installed.
KyPrintDialogs* installedDialogs = nullptr;

struct CommandError {
    const char16_t* text;
    const char16_t* caption;
    const char16_t* instruction;
};

// The values index CommandErrors, so both must keep the same order: PageSetupCommand is 2 and
// picks the third row.
enum Command { PrintCommand, PreviewCommand, PageSetupCommand, PrinterSetupCommand };

const CommandError CommandErrors[] = {
    {u"An error occurred while trying to print the document.", u"Quillmark: Printing Error", u"A printing error occurred."},
    {u"An error occurred while trying to preview the document.", u"Quillmark: Previewing Error",
     u"A previewing error occurred."},
    {u"An error occurred during page setup.", u"Quillmark: Page Setup Error", u"A page setup error occurred."},
    {u"An error occurred during printer setup.", u"Quillmark: Printer Setup Error", u"A printer setup error occurred."},
};

// item is the menu action's name and, with "Click" appended, the command's name:
// FilePrintHiddenText is handled as FilePrintHiddenTextClick.
struct PrintOption {
    const char16_t* item;
    uint32_t bit;
};

const PrintOption PrintOptions[] = {
    {u"FilePrintLineNumbers", prgconfigclass::PrintFlagsLineNumbers},
    {u"FilePrintHiddenText", prgconfigclass::PrintFlagsHiddenText},
    {u"FilePrintSpecialChars", prgconfigclass::PrintFlagsSpecialChars},
};

KyEditView* asEditView(QWidget* widget)
{
    // A null widget gives null, so callers can pass the focus widget unchecked.
    return dynamic_cast<KyEditView*>(widget);
}

QString qs(const StrStore& text)
{
    return QString::fromUtf16(text.c_str(), static_cast<qsizetype>(text.getLength()));
}

}  // namespace

KyPrintDialogs& KyPrintDialogs::current()
{
    static QtPrintDialogs qtDialogs;
    return installedDialogs ? *installedDialogs : qtDialogs;
}

KyPrintDialogs* KyPrintDialogs::install(KyPrintDialogs* dialogs)
{
    return std::exchange(installedDialogs, dialogs);
}

void KyPrintFeature::registerCommands(KyFormCommands& commands)
{
    // The handlers capture this, so the feature must live as long as commands can call them. Only
    // this one needs the sender, to tell the popup's print item from the others.
    commands.handle(u"FilePrintClick", [this](QAction* sender) { FilePrintClick(sender); });
    commands.handle(u"FilePrintPreviewClick", [this](QAction*) { FilePrintPreviewClick(); });
    commands.handle(u"FilePageSetupClick", [this](QAction*) { FilePageSetupClick(); });
    commands.handle(u"FilePrinterSetupClick", [this](QAction*) { FilePrinterSetupClick(); });
    commands.handlePopup(u"FilePrintOptionsSubmenuPopup", [this](QMenu*) { FilePrintOptionsSubmenuPopup(); });
    for (const PrintOption& option : PrintOptions)
        commands.handle(std::u16string(option.item) + u"Click", [this, bit = option.bit](QAction*) { togglePrintFlag(bit); });
}

template <typename Work>
void KyPrintFeature::guarded(int command, Work work)
{
    const CommandError& error = CommandErrors[command];
    try {
        // The guard is local to the try block, so unwinding destroys it before the catch body runs
        // and shows its message box.
        KySuspendGuard suspended(context.parts.suspendCounters);
        work();
    } catch (const Exception& failure) {
        // The table's text is the starting value; KyPrinterException receives it and info before
        // the box displays either.
        StrStore text(error.text);
        KyTDInfo info;
        // A failure that asks to be raised again is not: it would end the program from inside an
        // event handler, after the user has been told already.
        KyPrinterException(failure, text, info);
        KyTaskDialogMBW(&context.frame.mainWindow(), text.c_str(), error.caption, MB_ICONERROR | MB_SETFOREGROUND,
                        error.instruction, &info);
    }
}

QString KyPrintFeature::getPrintTitle(KyEditView* view, unsigned int flags) const
{
    constexpr unsigned int NameFlags =
        fileinfoclass::NamePath | fileinfoclass::NameAddress | fileinfoclass::NameNoModifiedMark;
    QString title;
    auto nameOf = [](const fileinfoclass* document) {
        StrStore name;
        if (document) document->getFilename(name, NameFlags);
        return qs(name);
    };
    // A view that belongs to a tab takes its document's name, and its object name is not looked
    // at. A null view skips both branches and leaves the title empty.
    if (const fileinfoclass* document = view ? context.tabs.getFileInfoClassForEdit(view) : nullptr) {
        title = nameOf(document);
    } else if (view) {
        const QString name = view->objectName();
        if (name == QStringLiteral("LMDScratchPad1Edit"))
            title = QStringLiteral("Scratch Pad 1");
        else if (name == QStringLiteral("LMDScratchPad2Edit"))
            title = QStringLiteral("Scratch Pad 2");
        else if (name == QStringLiteral("ResultsMessageEdit"))
            title = QStringLiteral("Message(s) from ") + nameOf(context.tabs.getActiveFileInfoClassPtr());
        else if (name == QStringLiteral("LMDStructureEdit"))
            title = QStringLiteral("Structure of ") + nameOf(context.tabs.getActiveFileInfoClassPtr());
        else if (name == QStringLiteral("ResultsProgressEdit"))
            title = QStringLiteral("Open Progress of ") + nameOf(context.tabs.getActiveFileInfoClassPtr());
    }
    // The separator needs something before it: scratch pad 1 gives "Scratch Pad 1 - Quillmark
    // Orvane", an unrecognised view just "Quillmark Orvane".
    if (!(flags & TitleNoProduct)) {
        if (!title.isEmpty()) title += QStringLiteral(" - ");
        title += QString::fromUtf16(ProductName);
    }
    return title;
}

void KyPrintFeature::setPrintStuff(KyPrintTask& task, KyEditView* view) const
{
    // A QPrinter cannot be copied, so the settings travel as text. The task is then independent,
    // and changing it leaves the program's printer as it was.
    KyPrinterSettingsFromText(task, KyPrinterSettingsToText(*KyProgramPrinter()));
    task.headerTemplate = KyPrinterPageHeader();
    task.title = getPrintTitle(view, 0);
    // The printer's title: the print job's name, and a PDF's Title.
    task.setDocName(task.title);
    task.options = KyToolsProgram::printFlags();
}

void KyPrintFeature::FilePrintClick(QAction* sender)
{
    if (!ready()) return;
    KyEditView* view = nullptr;
    if (sender && sender->objectName() == QStringLiteral("GenericMemoPopupPrint")) {
        // There is no break, so if several menus holding the action report an edit view, the last
        // one wins.
        for (QObject* owner : sender->associatedObjects())
            if (auto* menu = qobject_cast<QMenu*>(owner))
                if (KyEditView* shown = asEditView(KyFormCommands::popupComponent(menu))) view = shown;
    }
    // Reached for every other sender, and also when no popup menu yields an edit view.
    if (!view) view = asEditView(QApplication::focusWidget());
    if (!view || !view->editDocument()) return;
    guarded(PrintCommand, [&] {
        KyPrintTask task;
        setPrintStuff(task, view);
        // Cancelling leaves the lambda before the settings are copied back, so the dialog's
        // changes vanish with the task.
        if (!KyPrintDialogs::current().print(task, &context.frame.mainWindow())) return;
        {
            QPainter painter;
            // guarded catches this and shows the printing error; the copy back to the program's
            // printer is skipped as well.
            if (!painter.begin(&task)) throw Exception(u"The printer could not be started.");
            task.printView(view, painter);
            painter.end();
        }
        // The choices of the print dialog (printer, file, pages layout) stay for the next print.
        KyPrinterSettingsFromText(*KyProgramPrinter(), KyPrinterSettingsToText(task));
    });
}

void KyPrintFeature::FilePrintPreviewClick()
{
    if (!ready()) return;
    KyEditView* view = asEditView(QApplication::focusWidget());
    if (!view || !view->editDocument()) return;
    guarded(PreviewCommand, [&] {
        KyPrintTask task;
        setPrintStuff(task, view);
        // The dialog keeps a pointer to the task, so the task must be declared first in order to
        // be destroyed last.
        QPrintPreviewDialog dialog(&task, &context.frame.mainWindow());
        dialog.setObjectName(QStringLiteral("LMDPrintPreviewDialog1"));
        // Qt emits this whenever the preview has to be laid out again, so printView can run
        // several times per dialog. The argument is ignored because the dialog's printer is the
        // task, and only the captured reference gives access to printView.
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&task, view](QPrinter*) {
            QPainter painter(&task);
            task.printView(view, painter);
        });
        StrStoreEx* placement = KyPrintPreviewPlacement();
        if (placement) KyStuff::loadFormStuff(*placement, &dialog, 0);
        KyPrintDialogs::current().preview(dialog);
        // Saved after the modal call returns but while the dialog still exists, so its final
        // geometry can be read. Without a placement store, loading and saving are both skipped.
        if (placement) KyStuff::saveFormStuff(*placement, &dialog, 0);
    });
}

void KyPrintFeature::FilePageSetupClick()
{
    if (!ready()) return;
    guarded(PageSetupCommand, [&] { KyPrintDialogs::current().pageSetup(*KyProgramPrinter(), &context.frame.mainWindow()); });
}

void KyPrintFeature::FilePrinterSetupClick()
{
    if (!ready()) return;
    guarded(PrinterSetupCommand,
            [&] { KyPrintDialogs::current().printerSetup(*KyProgramPrinter(), &context.frame.mainWindow()); });
}

void KyPrintFeature::FilePrintOptionsSubmenuPopup()
{
    // The flag word is the only source of the check marks; they are set from it afresh on each
    // call, and an option without an action is skipped.
    const uint32_t flags = KyToolsProgram::printFlags();
    for (const PrintOption& option : PrintOptions)
        if (QAction* item = context.parts.actions.find(option.item)) {
            item->setCheckable(true);
            item->setChecked((flags & option.bit) != 0);
        }
}

void KyPrintFeature::togglePrintFlag(uint32_t bit)
{
    // Exclusive or flips just this bit: with flags 0x5, bit 0x4 gives 0x1, and a second call gives
    // 0x5 again.
    KyToolsProgram::setPrintFlags(KyToolsProgram::printFlags() ^ bit);
    // Sets the marks from the stored flags, so they agree even if Qt has already toggled the
    // clicked item itself.
    FilePrintOptionsSubmenuPopup();
}
