#pragma once

// A tiny HTTP/1.1 server on 127.0.0.1 for the update check's tests: each path
// gets a fixed status and body, or never answers. Records the requested paths
// in order and counts the connections still open.

#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

class LocalHttpServer : public QObject
{
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        bool stall = false; // read the request, never answer
        QByteArray contentType = "text/plain";
    };

    QHash<QString, Reply> replies; // by path; others get 404
    QStringList requests;
    int openConnections = 0;

    LocalHttpServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, &LocalHttpServer::accept);
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    bool isListening() const { return m_server.isListening(); }
    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())); }

    // An address on which nothing listens: a port that was just free.
    static QUrl closedPort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
    }

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            ++openConnections;
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                --openConnections;
                socket->deleteLater();
            });
            auto *request = new QByteArray;
            connect(socket, &QObject::destroyed, this, [request] { delete request; });
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, request] {
                *request += socket->readAll();
                const qsizetype end = request->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                const QList<QByteArray> line = request->left(request->indexOf("\r\n")).split(' ');
                request->remove(0, end + 4);
                const QString path = line.size() > 1 ? QString::fromLatin1(line[1]) : QString();
                requests << path;
                answer(socket, replies.value(path, Reply{404, "not found", false}));
            });
        }
    }

    static void answer(QTcpSocket *socket, const Reply &reply)
    {
        if (reply.stall)
            return;
        socket->write("HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\nContent-Type: " + reply.contentType + "\r\n"
                      "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n");
        socket->write(reply.body);
        socket->disconnectFromHost(); // after the data has been written
    }

    QTcpServer m_server;
};
