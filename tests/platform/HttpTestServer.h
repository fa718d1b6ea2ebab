// A small HTTP/1.1 server for tests, on 127.0.0.1 only, in a thread of its own: each request is
// answered by the test's handler (status, headers, body, optionally in slow pieces) and the
// connection closed. With a certificate and key (PEM files) it speaks TLS.
#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace httptest {

struct Request {
    QByteArray method, path;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The first header of that name (case-insensitive); hasHeader tells an empty one from none.
    QByteArray header(const QByteArray& name) const
    {
        for (const auto& h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
        return {};
    }
    bool hasHeader(const QByteArray& name) const
    {
        for (const auto& h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0) return true;
        return false;
    }
};

struct Answer {
    int status = 200;
    QByteArray reason = "OK";
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int pieces = 1;       // the body is sent in this many pieces ...
    int pieceDelayMs = 0;  // ... this far apart
};

using Handler = std::function<Answer(const Request&)>;

class Server : public QThread {
public:
    // certificate and key: PEM files; empty for plain http.
    explicit Server(Handler handler, QString certificate = {}, QString key = {})
        : handler(std::move(handler)), certificate(std::move(certificate)), key(std::move(key))
    {
        std::future<quint16> ready = portPromise.get_future();
        start();
        boundPort = ready.get();
    }
    ~Server() override
    {
        quit();
        wait();
    }

    quint16 port() const { return boundPort; }
    std::u16string url(const std::string& path = "/") const
    {
        const QString text = QString(certificate.isEmpty() ? "http" : "https") + "://127.0.0.1:"
                             + QString::number(boundPort) + QString::fromStdString(path);
        return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
    }
    std::vector<Request> requests() const
    {
        std::lock_guard<std::mutex> hold(lock);
        return seen;
    }

protected:
    void run() override
    {
        std::unique_ptr<QTcpServer> server;
        if (certificate.isEmpty()) {
            server = std::make_unique<QTcpServer>();
        } else {
            auto tls = std::make_unique<QSslServer>();
            QSslConfiguration config = QSslConfiguration::defaultConfiguration();
            QFile c(certificate), k(key);
            c.open(QIODevice::ReadOnly);
            k.open(QIODevice::ReadOnly);
            config.setLocalCertificate(QSslCertificate(c.readAll()));
            config.setPrivateKey(QSslKey(k.readAll(), QSsl::Rsa));
            config.setPeerVerifyMode(QSslSocket::VerifyNone);
            tls->setSslConfiguration(config);
            // Qt ends a handshake that takes more than 5 s: on a loaded machine the client's
            // handshake (and its wait for this thread) can take that long, and the test would
            // meet a reset instead of the server's answer. A hang guard only.
            tls->setHandshakeTimeout(HandshakeLimitMs);
            server = std::move(tls);
        }
        server->listen(QHostAddress::LocalHost, 0);
        QObject::connect(server.get(), &QTcpServer::pendingConnectionAvailable, server.get(), [&] {
            while (QTcpSocket* socket = server->nextPendingConnection()) serve(socket);
        });
        portPromise.set_value(server->serverPort());
        exec();
    }

private:
    static constexpr int HandshakeLimitMs = 120000;

    void serve(QTcpSocket* socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        const auto read = [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0) return;
            Request request;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.path = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0) request.headers.emplace_back(lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed());
            }
            const qsizetype length = request.header("Content-Length").toLongLong();
            if (buffer->size() < end + 4 + length) return;
            request.body = buffer->mid(end + 4, length);
            buffer->clear();
            {
                std::lock_guard<std::mutex> hold(lock);
                seen.push_back(request);
            }
            answer(socket, handler(request));
        };
        QObject::connect(socket, &QTcpSocket::readyRead, socket, read);
        // A TLS connection is handed over once its handshake is done: the request may have come
        // with the handshake's last bytes, its readyRead gone before anything listened.
        if (socket->bytesAvailable() > 0) read();
    }

    void answer(QTcpSocket* socket, const Answer& a)
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + " " + a.reason + "\r\n";
        bool typed = false;
        for (const auto& h : a.headers) {
            head += h.first + ": " + h.second + "\r\n";
            typed = typed || h.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
        }
        if (!typed) head += "Content-Type: text/html; charset=utf-8\r\n";
        head += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n\r\n";
        socket->write(head);
        const int pieces = a.pieces < 1 ? 1 : a.pieces;
        const qsizetype step = (a.body.size() + pieces - 1) / pieces;
        socket->write(a.body.mid(0, step));
        if (pieces <= 1) {
            socket->disconnectFromHost();
            return;
        }
        // The pacing timer is the socket's child: it goes with the socket, even when the server's
        // thread ends before the client has read everything.
        auto* pacer = new QTimer(socket);
        pacer->setInterval(a.pieceDelayMs);
        QObject::connect(pacer, &QTimer::timeout, socket,
                         [socket, pacer, body = a.body, pieces, step, i = 1]() mutable {
                             socket->write(body.mid(step * i, step));
                             if (++i < pieces) return;
                             pacer->stop();
                             socket->disconnectFromHost();
                         });
        pacer->start();
    }

    Handler handler;
    QString certificate, key;
    std::promise<quint16> portPromise;
    quint16 boundPort = 0;
    mutable std::mutex lock;
    std::vector<Request> seen;
};

}  // namespace httptest
