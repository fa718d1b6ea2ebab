// KyEventHook: an event filter made of a function (true swallows the event).
#pragma once

#include <QObject>

#include <functional>
#include <utility>

class QEvent;

// Installed on the watched object; it belongs to owner (the watched object itself when none) and
// goes with it.
class KyEventHook : public QObject {
public:
    KyEventHook(QObject* watched, std::function<bool(QEvent*)> handler, QObject* owner = nullptr)
        : QObject(owner ? owner : watched), handle(std::move(handler))
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override { return handle(event); }

private:
    std::function<bool(QEvent*)> handle;
};
