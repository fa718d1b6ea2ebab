// Typing into a large page while its recovery copy is taken and written: the page opened into a
// shown window, Ctrl+End, then a letter posted to the pane every QM_BENCH_KEY_MS (default 100: a
// fast typist) with the window's own event loop running, as keys come from the display. Each key
// is timed from when it was due to when the pane took it: the wait is the stall the user feels.
// Copies are started twice among the keys (as the window's timer does every few seconds); each
// key counts as typed during a copy while the copy's slices are being taken or written.
//
// Counters: copy_wait_max_ms (the longest wait of a key typed during a copy), idle_wait_max_ms
// (of the others), copy_keys and idle_keys (how many of each), copy_ms (the longest time from a
// copy's start to its written end, keys being typed all along). QM_BENCH_MB sets the size (default
// 50); QM_BENCH_KEYS the keys (default 80).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QObject>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>

#include "../editor/GuiTestSupport.h"
#include "../editor/ProgramTestSupport.h"
#include "AddNewFileTabArgsClass.h"
#include "KyEditView.h"
#include "KyWide.h"
#include "LargePageBenchSupport.h"
#include "TQMVQEForm.h"
#include "fileinfoclass.h"
#include "prgclass.h"

namespace {

using Clock = std::chrono::steady_clock;
using largepage::envNumber;
using largepage::msSince;

// Hears each key the pane takes: how long after it was due.
class KeyWaits : public QObject {
public:
    Clock::time_point due;
    double lastWait = -1;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) lastWait = msSince(due);
        return QObject::eventFilter(watched, event);
    }
};

void BM_TypeWhileRecoveryCopy(benchmark::State& state)
{
    largepage::Setup& s = largepage::shared(50);
    const int keys = envNumber("QM_BENCH_KEYS", 80);
    const int keyMs = envNumber("QM_BENCH_KEY_MS", 100);
    double copyWaitMax = 0, idleWaitMax = 0, copyMs = 0;
    int copyKeys = 0, idleKeys = 0;
    for (auto _ : state) {
        std::unique_ptr<TQMVQEForm> form = largepage::shownWindow(s);
        form->activateWindow();
        AddNewFileTabArgsClass request;
        const std::u16string name = KyWide::fromUtf8(s.file.string());
        request.set_filename(name.c_str());
        if (form->file().addNewFileTab(request) != 0 || !request.addedfic()) {
            state.SkipWithError("the open failed");
            break;
        }
        fileinfoclass* document = request.addedfic();
        QApplication::processEvents();
        KyEditView* pane = form->LMDEdit1;
        pane->setFocus();
        QTest::keyClick(pane, Qt::Key_End, Qt::ControlModifier);
        QApplication::processEvents();

        KeyWaits waits;
        pane->installEventFilter(&waits);
        int sent = 0;
        bool copying = false;
        Clock::time_point copyStart;
        QEventLoop loop;
        QTimer pace;
        pace.setInterval(keyMs);
        QObject::connect(&pace, &QTimer::timeout, [&] {
            // The key before: counted by what was running when it was due.
            if (sent > 0 && waits.lastWait >= 0) {
                (copying ? copyWaitMax : idleWaitMax) = std::max(copying ? copyWaitMax : idleWaitMax, waits.lastWait);
                ++(copying ? copyKeys : idleKeys);
            }
            if (copying && !document->copyWriting) {
                copying = false;
                copyMs = std::max(copyMs, msSince(copyStart));
            }
            if (sent == keys) {
                loop.quit();
                return;
            }
            if (sent == keys / 4 || sent == keys * 5 / 8) {
                // The copy starts at once: the wait after an edit is the timer's, not the copy's.
                document->copyNotBefore = 0;
                if (form->file().writeRecoveryCopiesInBackground() > 0 || document->copyWriting) {
                    copying = true;
                    copyStart = Clock::now();
                }
            }
            copying = copying || document->copyWriting;
            waits.due = Clock::now();
            waits.lastWait = -1;
            const QChar letter = QChar(u'a' + sent % 26);
            QApplication::postEvent(pane, new QKeyEvent(QEvent::KeyPress, Qt::Key_A + sent % 26, Qt::NoModifier, letter));
            QApplication::postEvent(pane, new QKeyEvent(QEvent::KeyRelease, Qt::Key_A + sent % 26, Qt::NoModifier, letter));
            ++sent;
        });
        pace.start();
        loop.exec();
        pane->removeEventFilter(&waits);
        form->file().waitForRecoveryCopies();
        form->file().discardRecoveryCopy(document);
        form.reset();
        s.sandbox.program.reset();
    }
    state.counters["copy_wait_max_ms"] = copyWaitMax;
    state.counters["idle_wait_max_ms"] = idleWaitMax;
    state.counters["copy_keys"] = copyKeys;
    state.counters["idle_keys"] = idleKeys;
    state.counters["copy_ms"] = copyMs;
}
BENCHMARK(BM_TypeWhileRecoveryCopy)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
