/*
 * Runs two transfers in sequence, with one reply and one timer at a time, and collects each into
 * m_files[m_step]. The size cap and the timer both end a transfer by aborting the reply, whose
 * finished signal then leads to replyDone() just as a normal end does. That method records the
 * result and either requests the second file or reports both.
 */
#include "UpdateFetch.h"

#include "ProductAddresses.h"

#include <QLoggingCategory>
#include <QNetworkReply>
#include <QNetworkRequest>

Q_LOGGING_CATEGORY(lcUpdate, "packview.update", QtWarningMsg)

using UpdateDecision::FetchedFile;

UpdateFetch::UpdateFetch(QObject *parent)
    : QObject(parent)
    , base(corvane::addresses::vendorSite)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &UpdateFetch::timedOut);
}

void UpdateFetch::start()
{
    abort();
    m_files[0] = m_files[1] = FetchedFile{};
    m_step = 0;
    request(corvane::addresses::pathUpdateVersion);
}

void UpdateFetch::abort()
{
    m_timer.stop();
    if (QNetworkReply *reply = m_reply) {
        // Cleared and disconnected before the abort, because aborting emits finished and
        // replyDone() would then report a cancelled check.
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void UpdateFetch::request(const QString &path)
{
    QUrl url = base;
    url.setPath(path);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    qCDebug(lcUpdate) << "fetching" << url.toString();
    m_cutOff = false;
    m_timedOut = false;
    m_reply = m_network.get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &UpdateFetch::readSome);
    connect(m_reply, &QNetworkReply::finished, this, &UpdateFetch::replyDone);
    m_timer.start(timeout);
}

void UpdateFetch::readSome()
{
    FetchedFile &file = m_files[m_step];
    // Reads at most one byte past the cap; that byte tells a body over 65536 bytes from one of
    // exactly that size.
    file.body += m_reply->read(UpdateDecision::maxReplySize + 1 - file.body.size());
    if (file.body.size() > UpdateDecision::maxReplySize) {
        m_cutOff = true;
        m_reply->abort(); // finishes the reply at once
    }
}

void UpdateFetch::timedOut()
{
    qCDebug(lcUpdate) << "time-out after" << timeout.count() << "ms";
    m_timedOut = true;
    if (m_reply)
        m_reply->abort();
}

void UpdateFetch::replyDone()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    m_timer.stop();
    FetchedFile &file = m_files[m_step];
    if (!m_cutOff) {
        // Picks up bytes that arrived without a readyRead of their own. After a cut-off no more
        // are wanted.
        file.body += reply->read(UpdateDecision::maxReplySize + 1 - file.body.size());
        m_cutOff = file.body.size() > UpdateDecision::maxReplySize;
    }
    file.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    file.complete = !m_cutOff && reply->error() == QNetworkReply::NoError;
    // The time-out is tested first, since its abort also leaves an error, often without a status,
    // which would otherwise count as Other.
    if (m_timedOut)
        file.failure = UpdateDecision::Failure::TimedOut;
    else if (reply->error() == QNetworkReply::ConnectionRefusedError)
        file.failure = UpdateDecision::Failure::Refused;
    else if (!file.complete && file.httpStatus == 0)
        file.failure = UpdateDecision::Failure::Other;
    qCDebug(lcUpdate) << "reply" << m_step << "status" << file.httpStatus << "error" << reply->error()
                      << "bytes" << file.body.size() << (m_cutOff ? "cut off" : "");
    // Cleared before finished() goes out, so isRunning() is already false for its receivers.
    m_reply = nullptr;
    reply->deleteLater();

    if (m_step == 0 && UpdateDecision::usable(file)) {
        m_step = 1;
        request(corvane::addresses::pathUpdateDetail);
        return;
    }
    emit finished(m_files[0], m_files[1]);
}
