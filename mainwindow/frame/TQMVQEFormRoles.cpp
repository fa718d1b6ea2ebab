// The main window's caption, status bar and messages, and what the core asks of the window.
#include "FlashLineClass.h"
#include "KyEditDocument.h"
#include "KyFormCaption.h"
#include "KyFormMessages.h"
#include "KyQtText.h"
#include "KyResultsFeature.h"
#include "KyStatusBar.h"
#include "KyWindowHelpers.h"
#include "StrStore.h"
#include "StrStoreEx.h"
#include "prgclass.h"

#include "TQMVQEForm.h"

#include <QApplication>
#include <QEventLoop>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <optional>

// Builds the window title from the current tab row, passes messages and status text on to the
// shared helpers and the status bar, and answers the core's questions about focus, start-up, size
// and sheets. Most methods only forward or read a widget. The ones that change state are the busy
// counters, the short wait that runs its own event loop, and the queue of documents to delete,
// which cleanUp() empties during idle passes.
StrStore TQMVQEForm::getCaptionEx()
{
    // The :: is needed: inside the class the plain name would find this member first, not the free
    // function.
    const std::optional<std::u16string> caption = ::getCaptionEx(KyCaptionStateFor(
        getCurrentTabControl(), nullptr, static_cast<int64_t>(fiveMinuteTicks), isShuttingDown()));
    return caption ? StrStore(caption->c_str()) : StrStore(u"");
}

void TQMVQEForm::updateCaption()
{
    const StrStore caption = getCaptionEx();
    // An empty caption means there is nothing to show, so the old title stays.
    if (caption.getLength() == 0) return;
    setWindowTitle(KyWindowTitleText(QString::fromUtf16(caption.c_str(), static_cast<qsizetype>(caption.getLength()))));
}

int TQMVQEForm::displayMessage(const char16_t* text, const char16_t* caption, unsigned int flags,
                               const char16_t* mainInstruction, KyTDInfo* info)
{
    return ::displayMessage(this, HTMLStatusBar, text, caption, flags, mainInstruction, info);
}

void TQMVQEForm::setStatusBarText(const char16_t* text, unsigned int flags)
{
    HTMLStatusBar->setStatusBarText(text, flags);
}

// ---- the core's roles ----

bool TQMVQEForm::isActiveForm() const
{
    // False while a dialog has the focus, since that dialog is then the active window.
    return QApplication::activeWindow() == this;
}

QWidget* TQMVQEForm::activeForm() const
{
    // Null when no window of the program is active.
    return QApplication::activeWindow();
}

bool TQMVQEForm::isStartupComplete() const
{
    // Testing prg first lets this be asked before the program object exists; the answer is then
    // false.
    return prg && prg->runtime.startupComplete;
}

int TQMVQEForm::currentDPI() const
{
    return KyDPI::getDPI(this);
}

int TQMVQEForm::fontPointSize() const
{
    // Qt gives -1 here when the font's size was set in pixels.
    return font().pointSize();
}

void TQMVQEForm::addToBusyCounters(int delta)
{
    // Both counters move by the same step, so each positive delta needs its negative counterpart
    // later.
    busyCounter1 += delta;
    busyCounter2 += delta;
}

void TQMVQEForm::setBusyCounters(int value)
{
    // Overwrites what is outstanding: after a set to 0, a late -1 leaves both counters at -1.
    busyCounter1 = value;
    busyCounter2 = value;
}

uintptr_t TQMVQEForm::applicationWindow() const
{
    return static_cast<uintptr_t>(winId());
}

void TQMVQEForm::waitForInput(int ms)
{
    // One step of a wait that keeps the window alive: events are handled as they come, for at
    // most ms.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    // Handlers run inside this loop and can change the window's state, so values read before the
    // wait need reading again after it.
    loop.exec();
}

bool TQMVQEForm::currentPlacement(StrStoreEx& placement)
{
    return KyStuff::saveFormStuff(placement, this, 0);
}

bool TQMVQEForm::deferDeletion(void* document, std::function<void()> dispose)
{
    // On false nothing is queued and dispose is not run, so the document remains the caller's
    // concern.
    if (!document || !dispose) return false;
    // No flash may outlive the document it marks.
    if (results().flashLines)
        FlashLineClass::deleteDocAll(results().flashLines.get(), static_cast<KyEditDocument*>(document));
    // The document must stay alive until cleanUp() runs dispose, because cleanUp() first moves any
    // pane still showing it to the master document.
    editDocsToDelete.emplace_back(document, std::move(dispose));
    return true;
}

bool TQMVQEForm::resultsPanelHeight(int& height) const
{
    // When the panel is hidden, height keeps the caller's value.
    if (!ResultsPanel->isVisible()) return false;
    height = ResultsPanel->height();
    return true;
}

bool TQMVQEForm::isEditorsSheetActive() const
{
    return MainPageControl->currentIndex() == 0;
}

int TQMVQEForm::mainTabIndex() const
{
    // This can differ from the sheet's index: a split view has its own main tab while the sheet
    // shown is the editors' one.
    return MainTabControl->currentIndex();
}
