// The main window's close: the close query, the close event and the stop signals.
#include "KyEditFiles.h"
#include "KyStopSignals.h"
#include "KyWindowMessageSettings.h"
#include "QMVEditorLinks.h"
#include "QMVStartup.h"
#include "ShutdownFunction.h"
#include "TKyTipForm.h"
#include "fileinfoclass.h"
#include "prgclass.h"

#include "KyFileFeature.h"
#include "TQMVQEForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QScopedValueRollback>
#include <QSocketNotifier>
#include <QThread>

bool TQMVQEForm::FormCloseQuery()
{
    const std::function<bool()>& shutdown = QMVGetEditorLinks().shutdown;
    return shutdown ? shutdown() : QMVShutdown();
}

void TQMVQEForm::FileExitClick()
{
    close();
}

void TQMVQEForm::closeIfQuitRequested()
{
    if (!prg || closeAgreed || inCloseQuery || busyCount() != 0) return;
    if (prg->runtime.flags & volatileclass::FlagQuitRequested) close();
}

void TQMVQEForm::closeEvent(QCloseEvent* event)
{
    if (closeAgreed) {
        event->accept();
        return;
    }
    // The close query may show dialogs and wait; a close asked meanwhile is refused.
    if (inCloseQuery) {
        event->ignore();
        return;
    }
    const QScopedValueRollback<bool> query(inCloseQuery, true);
    // A tip still open is closed only after the settings are written: its place among the start-up
    // tips goes with them now (the tip's own close writes it again if the close is refused).
    if (KyTipForm && KyTipForm->isVisible()) KyTipForm->keep();
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    closeAgreed = true;
    Timer1.stop();
    FiveMinuteTimer.stop();
    // Whether the engine was there or not: what was typed into the scratch pads is kept, with what
    // another window saved in them meanwhile.
    KySaveScratchPads(true);
    event->accept();
    if (!quitWithWindow) return;
    // Windows of its own left open (a tip, a modeless or modal dialog) would keep the program alive.
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other == this || !other->isVisible() || isAncestorOf(other)) continue;
        if (auto* dialog = qobject_cast<QDialog*>(other))
            dialog->reject();
        else
            other->hide();
    }
    QCoreApplication::quit();
}

void TQMVQEForm::quitOnStopSignals(int descriptor)
{
    if (descriptor < 0) return;
    auto* notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    QObject::connect(notifier, &QSocketNotifier::activated, this, [this, descriptor] {
        KyStopSignals::drain(descriptor);
        if (closeAgreed) return;
        // A signal cannot ask whether to save: the changed documents' text goes to recovery copies
        // first, offered at the next start.
        if (features.file) file().writeRecoveryCopies();
        // A question open (a modal box, another event loop) would hold the close until answered:
        // with the work kept, the editor ends now, as its close would leave the files.
        const bool waiting = QApplication::activeModalWidget() || QThread::currentThread()->loopLevel() > 1;
        // The open dialogs end as Cancel ends them before any setting is written: the start-up
        // tip keeps its place among the tips.
        for (QWidget* other : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(other); dialog && dialog->isVisible()) dialog->reject();
        if (waiting) {
            ShutdownKeepSettings();
            KySaveScratchPads(true);
            PointerArrayManagerT<fileinfoclass>& documents = openDocuments();
            for (size_t i = 0; i < documents.size(); ++i)
                if (fileinfoclass* document = documents.at(i)) document->deleteCopies();
            KyStopSignals::endProcess(KyStopSignals::received());
        }
        // The queued "-Quit" of a second editor: the next idle pass takes it and closes.
        KyWindowMessageSettings::queueCommand(u"-Quit", 0);
    });
}
