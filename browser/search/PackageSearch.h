#pragma once

#include "PackageIndex.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class QThread;

// Searching one program folder: its index in the user's cache folder, kept
// up to date by a thread of its own so the windows stay responsive. While a
// refresh runs the index is the thread's; search() waits for nothing and
// answers only between refreshes.
class PackageSearch : public QObject
{
    Q_OBJECT
public:
    // `indexPath` empty: the index is kept in memory. Books are read by
    // `workers` (none: in this process, for tests and tools).
    PackageSearch(const QString &folder, const QString &indexPath, const TextWorkers::Program &workers = {},
                  QObject *parent = nullptr);
    ~PackageSearch() override;

    // The index file of `folder` in the user's cache folder: one per program
    // folder, so two copies of the package do not mix.
    static QString indexPathFor(const QString &folder);

    const QString &folder() const { return m_folder; }

    // Starts bringing the index up to date, unless that runs already.
    void refresh();
    bool isRefreshing() const { return m_worker != nullptr; }
    // Files read so far of those to read, in the refresh running.
    int done() const { return m_done; }
    int total() const { return m_total; }
    // Whether a refresh has finished since this object was made.
    bool isReady() const { return m_ready; }

    // The pages that hold every word of `text`; empty while a refresh runs.
    // A damaged index found here is made anew and a refresh starts.
    PackageIndex::Results search(const QString &text, int limit = 50);

    // Files skipped because they are not readable PDFs, as of the last refresh.
    QStringList damagedFiles() const { return m_report.damaged; }
    // Books whose reading was ended at their time limit.
    QStringList slowFiles() const { return m_report.tooSlow; }
    // What the user should know about the index (made anew, kept in memory);
    // once shown, what happened once is not said again.
    QString notice() const { return m_index->notice(); }
    void noticeShown() { m_index->noticeShown(); }
    // Why the last refresh stopped early; empty when it did not.
    QString error() const { return m_error; }

signals:
    void progressChanged(int done, int total);
    void refreshed();

private:
    void refreshFinished();

    QString m_folder;
    std::unique_ptr<PackageIndex> m_index;
    QThread *m_worker = nullptr;
    std::atomic_bool m_cancel{false};
    PackageIndex::Report m_running; // written by the thread, read once it has ended
    PackageIndex::Report m_report; // of the last refresh
    int m_done = 0;
    int m_total = 0;
    int m_rebuilds = 0;
    bool m_ready = false;
    QString m_error;
};
