// KyFirstPaintProbe: for start-up measurements. When the environment variable
// QM_EXIT_AFTER_FIRST_PAINT is set, the program ends (exit status 0, nothing saved) as soon as its
// main window has painted its first frame, so that a benchmark can time main() to the first
// painted frame from outside. Without the variable nothing is installed. Header-only: the editor
// and the bare Qt baseline of the benchmark use the same probe.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

class KyFirstPaintProbe : public QObject {
public:
    static void installIfAsked()
    {
        if (!std::getenv("QM_EXIT_AFTER_FIRST_PAINT") || !QCoreApplication::instance()) return;
        QCoreApplication::instance()->installEventFilter(new KyFirstPaintProbe(QCoreApplication::instance()));
    }

protected:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !fired) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && qobject_cast<QMainWindow*>(widget->window())) {
                fired = true;
                // After this paint and the flush of the frame.
                QTimer::singleShot(0, [] { std::_Exit(0); });
            }
        }
        return false;
    }

private:
    bool fired = false;
};
