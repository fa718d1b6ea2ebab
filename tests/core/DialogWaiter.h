// A modal dialog that a call under test opens and waits in, driven from a timer of the event loop
// the dialog runs (widget tests only).
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

namespace coretest {

// Runs `act` on the top-level widget of that object name once it is shown: a modal dialog that a
// call under test opens and waits in. The timer gives up after ten seconds and closes whatever
// modal widget is open, so that the call returns and the test fails at its own checks.
class WhenShown {
public:
    WhenShown(const char* name, std::function<void(QWidget*)> act) : name_(name), act_(std::move(act))
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (++ticks_ > 1000) {
                timer_.stop();
                if (QWidget* w = QApplication::activeModalWidget()) w->close();
                return;
            }
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() == QLatin1String(name_) && w->isVisible()) {
                    ++seen;
                    timer_.stop();
                    act_(w);
                    return;
                }
            }
        });
        timer_.start();
    }
    int seen = 0;

private:
    const char* name_;
    std::function<void(QWidget*)> act_;
    QTimer timer_;
    int ticks_ = 0;
};

}  // namespace coretest
