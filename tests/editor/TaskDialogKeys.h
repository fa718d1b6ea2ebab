// The real task dialog answering the boxes of a test, driven by keys as a user presses them: each
// box shown while a TaskDialogKeys lives is the editor's own dialog, and the next scripted key
// (Return, Escape, an access key with Alt) goes to it once it is the active modal window. What each
// box was, and which button it answered, are kept. A box that gets no key is closed after ten
// seconds (a hang guard; the test fails), and a key that leaves the box open is
// followed by the next scripted one.
#pragma once

#include "KyMessageBox.h"
#include "KyTaskDialogQt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <deque>
#include <utility>
#include <vector>

namespace coretest {

class TaskDialogKeys {
public:
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    };
    struct Shown {
        KyMessageBoxContent box;   // as shown, before the answer
        int answer = 0;
    };

    TaskDialogKeys()
    {
        previous = KyMessageBoxSetHandler([this](KyMessageBoxContent& box) { return show(box); });
    }
    ~TaskDialogKeys() { KyMessageBoxSetHandler(previous); }
    TaskDialogKeys(const TaskDialogKeys&) = delete;
    TaskDialogKeys& operator=(const TaskDialogKeys&) = delete;

    // Keys for the boxes to come, in order: one per box, or several where a key leaves it open.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { keys.push_back({key, modifiers}); }
    // An access key ("&Save": Alt+S).
    void access(Qt::Key key) { press(key, Qt::AltModifier); }

    std::vector<Shown> shown;
    // Keys that found a box still open after them (Escape where the box cannot be closed).
    int keysLeftOpen = 0;

private:
    int show(KyMessageBoxContent& box)
    {
        shown.push_back({box, 0});
        keyed = nullptr;
        const size_t index = shown.size() - 1;
        int ticks = 0;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* dialog = dynamic_cast<KyTaskDialogQt*>(QApplication::activeModalWidget());
            if (++ticks > 1000) {
                if (dialog && dialog->isVisible()) {
                    ADD_FAILURE() << "a box waited ten seconds for a key";
                    dialog->done(QDialog::Rejected);
                }
                return;
            }
            if (!dialog || !dialog->isVisible() || QApplication::activeWindow() != dialog || keys.empty()) return;
            // An access key clicks its button from a timer of the event loop (animateClick): the box
            // that got a key gets the next one only when it is still open fifty turns later.
            if (dialog == keyed) {
                if (++turnsSinceKey < 50) return;
                ++keysLeftOpen;
            }
            const Key key = keys.front();
            keys.pop_front();
            keyed = dialog;
            turnsSinceKey = 0;
            QTest::keyClick(dialog, key.key, key.modifiers);
        });
        timer.start();
        shown[index].answer = KyTaskDialogQt::showModal(box);
        return shown[index].answer;
    }

    KyMessageBoxHandler previous;
    std::deque<Key> keys;
    QWidget* keyed = nullptr;   // compared only: the box that got the last key
    int turnsSinceKey = 0;
};

}  // namespace coretest
