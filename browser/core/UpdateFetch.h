#pragma once

#include "UpdateDecision.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <chrono>


// Fetches the update check's two files from the vendor's site, the detail file
// only after the version file has arrived, and reports both. Asynchronous; each
// file has a time-limit and a size cap; abort() cancels the running transfer.
class UpdateFetch : public QObject
{
    Q_OBJECT
public:
    explicit UpdateFetch(QObject *parent = nullptr);

    // The site the paths are requested from (scheme and host, no path).
    QUrl base;
    // The most time one file may take, from request to last byte.
    std::chrono::milliseconds timeout{15000};

    void start();
    void abort();
    bool isRunning() const { return m_reply != nullptr; }

signals:
    // Both results; the detail is empty and incomplete when the version file failed.
    void finished(const UpdateDecision::FetchedFile &version, const UpdateDecision::FetchedFile &detail);

private:
    void request(const QString &path);
    void readSome();
    void replyDone();
    void timedOut();

    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_reply;
    QTimer m_timer;
    bool m_cutOff = false;
    bool m_timedOut = false;
    int m_step = 0; // 0: version file, 1: detail file
    UpdateDecision::FetchedFile m_files[2];
};
