// Requests through KyHttp::Transfer as the programs make them (the Batch Wizard's pool, the update
// check, Open from the Web): a Transfer made on this thread, started with its events and a done
// callback that the event loop delivers, the loop turning until done has run. stopWhen, checked
// from the event loop, aborts the exchange the first time it holds, as a cancel button does.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <functional>

#include "KyHttpClient.h"

namespace httptest {

inline KyHttp::Response exchange(KyHttp::Transfer& transfer, const KyHttp::Request& request,
                                 const KyHttp::Events& events = {}, const std::function<bool()>& stopWhen = {})
{
    KyHttp::Response result;
    QEventLoop loop;
    bool ended = false;
    if (!transfer.start(request, events, [&](const KyHttp::Response& answer) {
            result = answer;
            ended = true;
            loop.quit();
        })) {
        result.error = KyHttp::Error::Connection;
        return result;
    }
    QTimer watch;
    if (stopWhen) {
        QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
            if (stopWhen()) {
                watch.stop();
                transfer.abort();
            }
        });
        watch.start(5);
    }
    if (!ended)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return result;
}

inline KyHttp::Response exchange(const KyHttp::Request& request, const KyHttp::Events& events = {},
                                 const std::function<bool()>& stopWhen = {})
{
    KyHttp::Transfer transfer;
    return exchange(transfer, request, events, stopWhen);
}

}  // namespace httptest
