// A modal dialog that a call under test opens and waits in, driven from a timer of the event loop
// the dialog runs (widget tests only).
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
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

// Answers the file dialog that the next call opens, once its event loop runs: name goes into the
// dialog's name box, as a user types it, and the dialog is accepted (QFileDialog's own accept takes
// the typed name; a file selected in the list is not kept while the name box has the keys). A
// dialog without its name box is rejected. shown says whether a file dialog came.
inline void answerNextFileDialog(const QString& name, bool& shown)
{
    QTimer::singleShot(0, [name, &shown] {
        auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!files) return;
        shown = true;
        auto* box = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!box) {
            files->reject();
            return;
        }
        box->setText(name);
        static_cast<QDialog*>(files)->accept();
    });
}

}  // namespace coretest
