#include "TextWorkers.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcWorkers, "packview.index.workers", QtWarningMsg)

namespace TextWorkers {

namespace {

constexpr QDataStream::Version streamVersion = QDataStream::Qt_6_0;
constexpr int pollInterval = 20; // ms each worker is waited for in turn
constexpr int startTimeout = 30000; // ms
constexpr int killWait = 5000; // ms for a killed worker to be reaped
constexpr int answerPipeSize = 1 << 20; // bytes: Linux lets any process have this much

struct Worker {
    std::unique_ptr<QProcess> process;
    QList<int> books; // indexes into the caller's list, in the order asked for
    qsizetype next = 0; // books[next] is being read
    QElapsedTimer reading; // since books[next] was begun

    Worker() = default;
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;
    // A worker still reading when the caller stops is ended.
    ~Worker()
    {
        if (process && process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(killWait);
        }
    }
};

bool start(Worker &worker, const Program &program, const QStringList &paths, int maxPages, QString *error)
{
    worker.process = std::make_unique<QProcess>();
    worker.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    worker.process->start(program.path, program.arguments);
    if (!worker.process->waitForStarted(startTimeout)) {
        qCWarning(lcWorkers) << "no worker:" << program.path << worker.process->errorString();
        if (error)
            *error = worker.process->errorString();
        return false;
    }
    worker.reading.start();
    QStringList asked;
    for (qsizetype i = worker.next; i < worker.books.size(); ++i)
        asked << paths.at(worker.books.at(i));
    QByteArray request;
    QDataStream out(&request, QIODevice::WriteOnly);
    out.setVersion(streamVersion);
    out << qint32(maxPages) << asked;
    worker.process->write(request);
    worker.process->closeWriteChannel();
    return true;
}

// Hands on every whole answer the worker has sent; false when `done` stopped.
bool takeAnswers(Worker &worker, const std::function<bool(int, PackageFiles::Extracted)> &done)
{
    QDataStream in(worker.process.get());
    in.setVersion(streamVersion);
    for (;;) {
        in.startTransaction();
        PackageFiles::Extracted text;
        in >> text.readable >> text.title >> text.pages >> text.locked >> text.cut;
        if (!in.commitTransaction())
            return true;
        if (worker.next >= worker.books.size())
            return true; // more answers than books asked for: ignored
        worker.reading.start();
        if (!done(worker.books.at(worker.next++), std::move(text)))
            return false;
    }
}

} // namespace

int serve()
{
#ifdef F_SETPIPE_SZ
    // A book's text fits in the pipe: the worker goes on to the next book
    // while the index, polling its workers in turn, has not yet read it.
    fcntl(STDOUT_FILENO, F_SETPIPE_SZ, answerPipeSize);
#endif
    QFile input;
    QFile output;
    if (!input.open(stdin, QIODevice::ReadOnly) || !output.open(stdout, QIODevice::WriteOnly))
        return 1;
    QDataStream request(&input);
    request.setVersion(streamVersion);
    qint32 maxPages = 0;
    QStringList books;
    request >> maxPages >> books;
    if (request.status() != QDataStream::Ok)
        return 1;
    for (const QString &book : books)
        if (!answer(output, PackageFiles::readBook(QFileInfo(book), maxPages)))
            return 1; // the index is gone
    return 0;
}

bool answer(QFile &output, const PackageFiles::Extracted &text)
{
    QDataStream answer(&output);
    answer.setVersion(streamVersion);
    answer << text.readable << text.title << text.pages << text.locked << text.cut;
    return answer.status() == QDataStream::Ok && output.flush();
}

int Program::timeLimitFor(qint64 bytes) const
{
    const qint64 limit = timeLimit + bytes * timeLimitPerMiB / (1 << 20);
    return int(std::min<qint64>(limit, std::numeric_limits<int>::max()));
}

QList<int> read(const Program &program, const QStringList &books, int maxPages,
                const std::function<bool(int, const PackageFiles::Extracted &)> &done,
                const std::atomic_bool *cancel, QString *error)
{
    // Answers are handed on in the order of `books` (the index then numbers
    // its rows alike in every run); the workers take turns, so only a few
    // wait here for the one before them.
    std::map<int, PackageFiles::Extracted> waiting;
    int handedOn = 0;
    const auto arrived = [&](int book, PackageFiles::Extracted text) {
        waiting.emplace(book, std::move(text));
        for (auto next = waiting.find(handedOn); next != waiting.end(); next = waiting.find(handedOn)) {
            if (!done(next->first, next->second))
                return false;
            waiting.erase(next);
            ++handedOn;
        }
        return true;
    };
    const auto unread = [&] {
        QList<int> rest;
        for (int book = handedOn; book < books.size(); ++book)
            rest << book;
        return rest;
    };
    if (books.isEmpty() || !program.usable())
        return unread();
    std::vector<Worker> workers(std::min<qsizetype>(program.count, books.size()));
    for (int i = 0; i < books.size(); ++i)
        workers[i % workers.size()].books << i;
    for (Worker &worker : workers)
        if (!start(worker, program, books, maxPages, error))
            return unread();
    const auto limitOf = [&](const Worker &worker) {
        return program.timeLimitFor(QFileInfo(books.at(worker.books.at(worker.next))).size());
    };

    for (;;) {
        bool running = false;
        for (Worker &worker : workers) {
            if (cancel && cancel->load())
                return unread();
            if (!worker.process || worker.next >= worker.books.size())
                continue;
            running = true;
            worker.process->waitForReadyRead(pollInterval);
            if (!takeAnswers(worker, arrived))
                return unread();
            if (worker.next >= worker.books.size())
                continue;
            PackageFiles::Extracted failed;
            if (worker.process->state() != QProcess::NotRunning) {
                if (!worker.reading.hasExpired(limitOf(worker)))
                    continue;
                // Past its time limit: the book is named, the worker ended.
                qCWarning(lcWorkers) << "a worker took too long to read" << books.at(worker.books.at(worker.next));
                worker.process->kill();
                worker.process->waitForFinished(killWait);
                failed.tooSlow = true;
            } else {
                // It has ended: what it wrote last is read, a cut answer dropped.
                worker.process->waitForFinished(0);
                if (!takeAnswers(worker, arrived))
                    return unread();
                if (worker.next >= worker.books.size())
                    continue;
                qCWarning(lcWorkers) << "a worker ended while reading" << books.at(worker.books.at(worker.next))
                                     << worker.process->exitStatus() << worker.process->exitCode();
            }
            worker.process->readAll();
            // The worker ended before answering for the book it was reading:
            // that book is unreadable, and a new worker takes the rest.
            if (!arrived(worker.books.at(worker.next++), failed))
                return unread();
            if (worker.next < worker.books.size() && !start(worker, program, books, maxPages, error))
                return unread();
        }
        if (!running)
            return {}; // each has answered for every book; those still ending are ended
    }
}

} // namespace TextWorkers
