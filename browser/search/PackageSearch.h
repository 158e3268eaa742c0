#pragma once

#include "PackageIndex.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

// Searching one program folder: its index in the user's cache folder, used
// only by a thread of its own, so the windows stay responsive. The thread
// does one thing at a time: a refresh, or a search. A search asked for while
// another waits or runs replaces it: the earlier one is dropped, or ended
// where it is, and answered as superseded.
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
    bool isRefreshing() const { return m_refreshing; }
    // Files read so far of those to read, in the refresh running.
    int done() const { return m_done; }
    int total() const { return m_total; }
    // Whether a refresh has finished since this object was made.
    bool isReady() const { return m_ready; }

    struct Answer {
        PackageIndex::Results results;
        bool superseded = false; // a later search replaced it: nothing to show
        bool rebuilding = false; // the index was found damaged; a refresh makes it anew
    };
    using Answered = std::function<void(const Answer &)>;
    // The pages that hold every word of `text`, `limit` from the `offset`th,
    // answered later on this object's thread. While a refresh runs, the
    // search waits for it.
    void search(const QString &text, int offset, int limit, Answered answered);
    // The same, waited for (tests and tools); empty while a refresh runs.
    PackageIndex::Results search(const QString &text, int limit = 50);

    // Files skipped because they are not readable PDFs, as of the last refresh.
    QStringList damagedFiles() const { return m_report.damaged; }
    // Books whose reading was ended at their time limit.
    QStringList slowFiles() const { return m_report.tooSlow; }
    // Books locked with a password.
    QStringList lockedFiles() const { return m_report.locked; }
    // Books with more pages than the index keeps.
    QStringList cutFiles() const { return m_report.cut; }
    // What the user should know about the index (made anew, kept in memory);
    // once shown, what happened once is not said again.
    QString notice() const;
    void noticeShown();
    // Why the last refresh stopped early; empty when it did not.
    QString error() const { return m_error; }

signals:
    void progressChanged(int done, int total);
    void refreshed();

private:
    // Runs `job` on the index's thread.
    void post(std::function<void()> job);
    // The index's notices, read on its thread after each job.
    struct Notices {
        QString once;
        QString where;
    };
    Notices noticesOfIndex() const;
    void refreshFinished(const PackageIndex::Report &report, const Notices &notices, bool damaged);

    QString m_folder;
    std::unique_ptr<PackageIndex> m_index; // used on m_thread only, once it runs
    QThread *m_thread = nullptr;
    QObject *m_onThread = nullptr; // lives on m_thread: what runs there is posted to it
    std::atomic_bool m_cancel{false};
    std::atomic_int m_lastSearch{0};
    bool m_refreshing = false;
    PackageIndex::Report m_report; // of the last refresh
    int m_done = 0;
    int m_total = 0;
    int m_rebuilds = 0;
    bool m_ready = false;
    QString m_error;
    Notices m_notices;
};
