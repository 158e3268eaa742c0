#pragma once

#include "TextWorkers.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class PackageSearch;

// The answer to "pack:/search?q=...": each search brings the package's index
// up to date first; a refresh that takes longer than refreshWait gets the
// progress page (which reloads itself), one that ends sooner the results.
// Progress and notes about the index are told for the status bar.
class SearchAnswer : public QObject
{
    Q_OBJECT
public:
    // Books are read by `workers` (see TextWorkers); the index of `folder`
    // is kept in the user's cache folder.
    SearchAnswer(const QString &folder, const TextWorkers::Program &workers, QObject *parent = nullptr);
    ~SearchAnswer() override;

    // `reply` is called once with the page for `address`.
    using Reply = std::function<void(const QByteArray &html)>;
    void answer(const QUrl &address, Reply reply);

    // The package's index, made on first use.
    PackageSearch *packageSearch();

    // How long a search page waits for a refresh before it shows progress.
    static constexpr int refreshWait = 300; // ms

signals:
    // For the status bar: `text` shown for `timeout` ms (0: until the next);
    // an empty text clears what this object showed.
    void statusMessage(const QString &text, int timeout);

private:
    struct Waiting {
        int id = 0;
        QUrl address;
        Reply reply;
    };
    void replyWithResults(const Waiting &waiting);
    void replyWithProgress(const Waiting &waiting);
    void refreshed();
    void showProgress(int done, int total);

    QString m_folder;
    TextWorkers::Program m_workers;
    PackageSearch *m_search = nullptr;
    QList<Waiting> m_waiting;
    int m_lastId = 0;
    bool m_showingProgress = false;
};
