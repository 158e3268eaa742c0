#include "BookWorker.h"

#include "BookLinkReader.h"
#include "ProgramFolder.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QPdfSelection>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QtEndian>

#include <csignal>
#include <new>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcBookWorker, "packview.reader.worker", QtWarningMsg)

namespace {

constexpr QDataStream::Version streamVersion = QDataStream::Qt_6_0;
// The worker's exit code when it ran out of the memory it may use.
constexpr int memoryExit = 86;
constexpr int watchInterval = 20; // ms
constexpr int pipeSize = 1 << 20; // bytes: a page's picture in a few writes
// The largest picture drawn at once: a bigger page is drawn in parts.
constexpr qint64 largestPicture = 48ll << 20; // pixels

BookWorker::Limits currentLimits;

template <typename... T>
QByteArray pack(const T &...values)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(streamVersion);
    (out << ... << values);
    return bytes;
}
QString programPath;

// ---- the worker's side ----

// Address space in use at start and the most the worker may reach; read by
// the crash handler, which may only make system calls.
long startPages = 0;
long budgetPages = 0;

long addressSpacePages()
{
    char text[64] = {};
    const int file = ::open("/proc/self/statm", O_RDONLY);
    if (file < 0)
        return 0;
    const ssize_t got = ::read(file, text, sizeof text - 1);
    ::close(file);
    long pages = 0;
    for (ssize_t i = 0; i < got && text[i] >= '0' && text[i] <= '9'; ++i)
        pages = pages * 10 + (text[i] - '0');
    return pages;
}

// A crash once more than half the budget is in use is taken for the PDF
// library failing to get memory (it ends the process when an allocation
// fails, and an allocation that fails is at most as big again as those made
// before): the reader then says the book needs too much memory.
void crashed(int signal)
{
    if (budgetPages > 0 && addressSpacePages() - startPages > budgetPages / 2)
        ::_exit(memoryExit);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void outOfMemory()
{
    ::_exit(memoryExit);
}

void limitMemory(int memoryMiB)
{
    // Qt converts big pictures on threads of its pool, and each thread would
    // reserve an arena of address space of its own: one arena for all, so the
    // limit counts what the book takes.
    mallopt(M_ARENA_MAX, 1);
    std::set_new_handler(outOfMemory);
    startPages = addressSpacePages();
    budgetPages = long(memoryMiB) * (1 << 20) / sysconf(_SC_PAGESIZE);
    for (const int signal : {SIGSEGV, SIGABRT, SIGILL, SIGTRAP, SIGBUS, SIGFPE})
        std::signal(signal, crashed);
#ifndef CORVANE_SANITIZED
    // The sanitizers reserve terabytes of address space; there the reader's
    // watch on the worker's resident size is the limit.
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = rlim_t(startPages + budgetPages) * rlim_t(sysconf(_SC_PAGESIZE));
    setrlimit(RLIMIT_AS, &limit);
#endif
}

QList<BookWorker::OutlineEntry> outlineOf(QPdfDocument &document)
{
    QList<BookWorker::OutlineEntry> entries;
    QPdfBookmarkModel model;
    model.setDocument(&document);
    const std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex entry = model.index(row, 0, parent);
            entries.append({entry.data(int(QPdfBookmarkModel::Role::Title)).toString(),
                            entry.data(int(QPdfBookmarkModel::Role::Level)).toInt(),
                            entry.data(int(QPdfBookmarkModel::Role::Page)).toInt(),
                            entry.data(int(QPdfBookmarkModel::Role::Location)).toPointF()});
            walk(entry);
        }
    };
    walk({});
    return entries;
}

bool wordCharacter(const QString &text, qsizetype at)
{
    return at >= 0 && at < text.size() && text.at(at).isLetterOrNumber();
}

QList<BookWorker::Match> matchesIn(const QString &text, const QStringList &needles, bool matchCase, bool wholeWords)
{
    QList<BookWorker::Match> matches;
    const Qt::CaseSensitivity sensitivity = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (const QString &needle : needles) {
        if (needle.isEmpty())
            continue;
        for (qsizetype at = text.indexOf(needle, 0, sensitivity); at >= 0;
             at = text.indexOf(needle, at + needle.size(), sensitivity))
            if (!wholeWords || (!wordCharacter(text, at - 1) && !wordCharacter(text, at + needle.size())))
                matches.append({int(at), int(needle.size()), {}});
    }
    std::sort(matches.begin(), matches.end(), [](const auto &a, const auto &b) { return a.at < b.at; });
    return matches;
}

QDataStream &operator<<(QDataStream &out, const BookWorker::Text &text)
{
    return out << text.text << text.bounds;
}
QDataStream &operator>>(QDataStream &in, BookWorker::Text &text)
{
    return in >> text.text >> text.bounds;
}

// The answer to one request; `in` holds its arguments.
QByteArray answer(quint8 kind, QDataStream &in, QPdfDocument &document, QString &file, QString &password,
                  std::unique_ptr<BookLinkReader> &links, QHash<int, QString> &texts)
{
    using Kind = quint8;
    QByteArray reply;
    QDataStream out(&reply, QIODevice::WriteOnly);
    out.setVersion(streamVersion);
    const auto ready = [&] { return document.status() == QPdfDocument::Status::Ready; };
    const auto textOf = [&](int page) {
        auto known = texts.constFind(page);
        if (known == texts.cend())
            known = texts.insert(page, document.getAllText(page).text());
        return known.value();
    };
    switch (Kind(kind)) {
    case 0: { // open
        in >> file >> password;
        links.reset();
        texts.clear();
        document.close();
        document.setPassword(password);
        const QPdfDocument::Error error = document.load(file);
        BookWorker::OpenStatus status = BookWorker::OpenStatus::Ready;
        if (error == QPdfDocument::Error::FileNotFound)
            status = BookWorker::OpenStatus::NotFound;
        else if (error == QPdfDocument::Error::IncorrectPassword || error == QPdfDocument::Error::UnsupportedSecurityScheme)
            status = BookWorker::OpenStatus::Locked;
        else if (error != QPdfDocument::Error::None || !ready() || document.pageCount() < 1)
            status = BookWorker::OpenStatus::Damaged;
        QSizeF first;
        QString title;
        QList<BookWorker::OutlineEntry> outline;
        if (status == BookWorker::OpenStatus::Ready) {
            first = document.pagePointSize(0);
            title = document.metaData(QPdfDocument::MetaDataField::Title).toString().simplified();
            outline = outlineOf(document);
        }
        out << qint32(status) << title << qint32(status == BookWorker::OpenStatus::Ready ? document.pageCount() : 0)
            << first << qint32(outline.size());
        for (const auto &entry : std::as_const(outline))
            out << entry.title << qint32(entry.level) << qint32(entry.page) << entry.location;
        break;
    }
    case 1: { // title
        QString book;
        in >> book;
        out << BookLinkReader::titleOf(book);
        break;
    }
    case 2: { // render
        qint32 page = 0;
        QSize size;
        QRect clip;
        in >> page >> size >> clip;
        QImage picture;
        const QSize drawn = clip.isValid() ? clip.size() : size;
        if (ready() && page >= 0 && page < document.pageCount() && !size.isEmpty()
            && qint64(drawn.width()) * drawn.height() <= largestPicture) {
            // A part: the picture is the part's size, `size` the whole page's.
            QPdfDocumentRenderOptions options;
            if (clip.isValid()) {
                options.setScaledSize(size);
                options.setScaledClipRect(clip);
            }
            picture = document.render(page, drawn, options);
        }
        out << picture.width() << picture.height();
        if (!picture.isNull()) {
            picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            out.writeRawData(reinterpret_cast<const char *>(picture.constBits()), int(picture.sizeInBytes()));
        }
        break;
    }
    case 3: { // page text
        qint32 page = 0;
        in >> page;
        BookWorker::Text text;
        if (ready() && page >= 0 && page < document.pageCount()) {
            const QPdfSelection all = document.getAllText(page);
            text = {all.text(), all.bounds()};
        }
        out << text;
        break;
    }
    case 4: { // selection
        qint32 page = 0;
        QPointF from, to;
        in >> page >> from >> to;
        BookWorker::Text text;
        if (ready() && page >= 0 && page < document.pageCount()) {
            // A negative place is the page's first or last letter (a
            // selection that runs on from or to another page).
            const qsizetype letters = textOf(page).size();
            const auto letter = [&](qsizetype at) {
                return document.getSelectionAtIndex(page, int(at), 1).boundingRectangle().center();
            };
            const bool toEnd = letters > 0 && to.x() < 0;
            if (letters > 0 && from.x() < 0)
                from = letter(0);
            if (toEnd)
                to = letter(letters - 1);
            const QPdfSelection chosen = document.getSelection(page, from, to);
            text = {chosen.text(), chosen.bounds()};
            // The library stops before the letter at the end place: to the
            // page's end, that last letter belongs to the selection.
            if (toEnd && !chosen.text().isEmpty()) {
                const QPdfSelection last = document.getSelectionAtIndex(page, int(letters - 1), 1);
                text.text += last.text();
                text.bounds += last.bounds();
            }
        }
        out << text;
        break;
    }
    case 5: { // find
        qint32 page = 0;
        QStringList needles;
        bool place = false, matchCase = false, wholeWords = false;
        in >> page >> needles >> place >> matchCase >> wholeWords;
        QList<BookWorker::Match> matches;
        if (ready() && page >= 0 && page < document.pageCount()) {
            matches = matchesIn(textOf(page), needles, matchCase, wholeWords);
            if (place)
                for (BookWorker::Match &match : matches)
                    for (const QPolygonF &bounds : document.getSelectionAtIndex(page, match.at, match.length).bounds())
                        match.rectangles.append(bounds.boundingRect());
        }
        out << qint32(matches.size());
        for (const auto &match : std::as_const(matches))
            out << qint32(match.at) << qint32(match.length) << match.rectangles;
        break;
    }
    case 6: { // links
        qint32 page = 0;
        in >> page;
        if (!links && !file.isEmpty())
            links = std::make_unique<BookLinkReader>(file, password);
        const QList<BookWorker::Link> found = links ? links->linksOf(page) : QList<BookWorker::Link>{};
        out << qint32(found.size());
        for (const auto &link : found)
            out << link.area << qint32(link.page) << link.place << link.address;
        break;
    }
    case 8: { // pages as a PDF of their own
        qint32 from = 0, to = 0;
        in >> from >> to;
        out << (ready() ? BookLinkReader::pagesOf(file, password, from, to) : QByteArray());
        break;
    }
    case 7: { // sizes
        QList<QSizeF> sizes;
        if (ready()) {
            sizes.reserve(document.pageCount());
            for (int page = 0; page < document.pageCount(); ++page)
                sizes.append(document.pagePointSize(page));
        }
        out << sizes;
        break;
    }
    default:
        return {};
    }
    return reply;
}

} // namespace

BookWorker::Limits BookWorker::limits()
{
    return currentLimits;
}

void BookWorker::setLimits(const Limits &limits)
{
    currentLimits = limits;
}

QString BookWorker::program()
{
    return programPath.isEmpty() ? corvane::programFile(QStringLiteral("packview")) : programPath;
}

void BookWorker::setProgram(const QString &path)
{
    programPath = path;
}

int BookWorker::serve(int memoryMiB)
{
    limitMemory(memoryMiB);
#ifdef F_SETPIPE_SZ
    fcntl(STDOUT_FILENO, F_SETPIPE_SZ, pipeSize);
#endif
    QFile input;
    QFile output;
    if (!input.open(stdin, QIODevice::ReadOnly) || !output.open(stdout, QIODevice::WriteOnly))
        return 1;
    QDataStream requests(&input);
    requests.setVersion(streamVersion);
    QDataStream answers(&output);
    answers.setVersion(streamVersion);
    QPdfDocument document;
    QString file;
    QString password;
    std::unique_ptr<BookLinkReader> links;
    QHash<int, QString> texts;
    for (;;) {
        quint32 id = 0;
        quint8 kind = 0;
        QByteArray arguments;
        requests >> id >> kind >> arguments;
        if (requests.status() != QDataStream::Ok)
            return 0; // the reader is gone
        QDataStream in(arguments);
        in.setVersion(streamVersion);
        const QByteArray reply = answer(kind, in, document, file, password, links, texts);
        answers << id << reply;
        if (!output.flush())
            return 0;
    }
}

BookWorker::BookWorker(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<BookWorker::Failure>();
    m_watchdog = new QTimer(this);
    m_watchdog->setInterval(watchInterval);
    connect(m_watchdog, &QTimer::timeout, this, &BookWorker::watch);
}

namespace {

constexpr int reapWait = 5000; // ms for a killed worker to go, at the end

// Workers killed and not yet gone.
QList<QPointer<QProcess>> &dying()
{
    static QList<QPointer<QProcess>> processes;
    return processes;
}

// At the application's end, the workers still going are waited for.
void reapAll()
{
    for (const QPointer<QProcess> &process : std::exchange(dying(), {}))
        if (process) {
            process->waitForFinished(reapWait);
            delete process.data();
        }
}

// Kills a worker without waiting for it: a process that held a gigabyte
// takes a while to go, and the window goes on meanwhile. The process object
// stays until the system has reaped it.
void letGo(QProcess *process)
{
    process->disconnect();
    process->setParent(nullptr);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    static const bool reaping = [] {
        qAddPostRoutine(reapAll);
        return true;
    }();
    Q_UNUSED(reaping);
    dying().removeAll(nullptr);
    dying().append(process);
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->kill();
}

} // namespace

BookWorker::~BookWorker()
{
    if (m_process)
        letGo(m_process);
}

bool BookWorker::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

qint64 BookWorker::processId() const
{
    return m_process ? m_process->processId() : 0;
}

void BookWorker::start()
{
    m_failure = Failure::None;
    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &BookWorker::readAnswers);
    connect(m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        readAnswers();
        fail(status == QProcess::NormalExit && code == memoryExit ? Failure::TooBig : Failure::Crashed);
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fail(Failure::NotStarted);
    });
    m_process->start(program(), {QString::fromLatin1(workerSwitch), QString::number(currentLimits.memory)});
}

void BookWorker::ask(Kind kind, const QByteArray &payload, int limit, std::function<void(QDataStream &)> answer)
{
    if (m_failure != Failure::None)
        return; // a worker that failed answers nothing more
    if (!m_process)
        start();
    const quint32 id = ++m_nextId;
    if (m_pending.isEmpty())
        m_busy.start();
    m_pending.insert(id, {std::move(answer), limit});
    m_order.append(id);
    QByteArray request;
    QDataStream out(&request, QIODevice::WriteOnly);
    out.setVersion(streamVersion);
    out << id << quint8(kind) << payload;
    m_process->write(request);
    m_watchdog->start();
}

void BookWorker::readAnswers()
{
    if (!m_process)
        return;
    // An answer is its number and a byte array: a 32-bit length, then that
    // much. It is taken only when it is all there.
    for (;;) {
        char head[8];
        if (m_process->peek(head, 8) < 8)
            return;
        const quint32 length = qFromBigEndian<quint32>(head + 4);
        // No answer is bigger than the largest picture; a worker that says
        // otherwise is broken (or taken over by its book) and is ended.
        if (length != 0xffffffffu && qint64(length) > largestPicture * 4 + (1 << 20)) {
            fail(Failure::Crashed);
            return;
        }
        const qint64 whole = 8 + (length == 0xffffffffu ? 0 : qint64(length));
        if (m_process->bytesAvailable() < whole)
            return;
        const QByteArray frame = m_process->read(whole);
        QDataStream in(frame);
        in.setVersion(streamVersion);
        quint32 id = 0;
        QByteArray reply;
        in >> id >> reply;
        m_order.removeOne(id);
        const Pending pending = m_pending.take(id);
        m_busy.start(); // the next request's time begins
        if (m_pending.isEmpty())
            m_watchdog->stop();
        if (pending.answer) {
            QDataStream answer(reply);
            answer.setVersion(streamVersion);
            pending.answer(answer);
        }
    }
}

void BookWorker::watch()
{
    if (m_pending.isEmpty() || !m_process)
        return;
    const Pending &oldest = m_pending.value(m_order.value(0));
    if (m_busy.hasExpired(oldest.limit)) {
        qCWarning(lcBookWorker) << "a book worker took too long, ended";
        fail(Failure::TooSlow);
        return;
    }
    // The resident size too, where the address space is not limited.
    QFile statm(QStringLiteral("/proc/%1/statm").arg(m_process->processId()));
    if (statm.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> fields = statm.readAll().split(' ');
        const qint64 resident = fields.value(1).toLongLong() * sysconf(_SC_PAGESIZE);
        if (resident > (qint64(currentLimits.memory) << 20) + (256ll << 20)) {
            qCWarning(lcBookWorker) << "a book worker needs too much memory, ended";
            fail(Failure::TooBig);
        }
    }
}

void BookWorker::fail(Failure why)
{
    if (m_failure != Failure::None)
        return;
    m_failure = why;
    m_watchdog->stop();
    m_pending.clear();
    m_order.clear();
    if (m_process)
        letGo(std::exchange(m_process, nullptr));
    emit failed(why);
}

void BookWorker::forget()
{
    for (Pending &pending : m_pending)
        pending.answer = nullptr;
}

void BookWorker::open(const QString &file, const QString &password, std::function<void(const Opened &)> done)
{
    ask(Kind::Open, pack(file, password), currentLimits.openTime, [done = std::move(done)](QDataStream &in) {
        Opened opened;
        qint32 status = 0, pages = 0, entries = 0;
        in >> status >> opened.title >> pages >> opened.firstPageSize >> entries;
        opened.status = OpenStatus(status);
        opened.pageCount = pages;
        for (qint32 i = 0; i < entries && in.status() == QDataStream::Ok; ++i) {
            OutlineEntry entry;
            qint32 level = 0, page = 0;
            in >> entry.title >> level >> page >> entry.location;
            entry.level = level;
            entry.page = page;
            opened.outline.append(entry);
        }
        done(opened);
    });
}

void BookWorker::pagesAsPdf(int from, int to, std::function<void(const QByteArray &)> done)
{
    // A few pages a millisecond are copied: as long as a load may take.
    ask(Kind::Pages, pack(qint32(from), qint32(to)), currentLimits.openTime, [done = std::move(done)](QDataStream &in) {
        QByteArray pdf;
        in >> pdf;
        done(pdf);
    });
}

void BookWorker::pageSizes(std::function<void(const QList<QSizeF> &)> done)
{
    // Each page is read for its size: as long as a load may take.
    ask(Kind::Sizes, {}, currentLimits.openTime, [done = std::move(done)](QDataStream &in) {
        QList<QSizeF> sizes;
        in >> sizes;
        done(sizes);
    });
}

void BookWorker::prestart()
{
    if (!m_process && m_failure == Failure::None)
        start();
}

void BookWorker::title(const QString &file, std::function<void(const QString &)> done)
{
    ask(Kind::Title, pack(file), currentLimits.pageTime, [done = std::move(done)](QDataStream &in) {
        QString title;
        in >> title;
        done(title);
    });
}

void BookWorker::render(int page, const QSize &size, const QRect &clip, std::function<void(const QImage &)> done)
{
    ask(Kind::Render, pack(qint32(page), size, clip), currentLimits.pageTime, [done = std::move(done)](QDataStream &in) {
        int width = 0, height = 0;
        in >> width >> height;
        QImage picture;
        if (width > 0 && height > 0 && qint64(width) * height <= largestPicture
            && qint64(width) * height * 4 <= in.device()->bytesAvailable()) {
            picture = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
            if (in.readRawData(reinterpret_cast<char *>(picture.bits()), int(picture.sizeInBytes())) != picture.sizeInBytes())
                picture = {};
        }
        done(picture);
    });
}

void BookWorker::pageText(int page, std::function<void(const Text &)> done)
{
    ask(Kind::PageText, pack(qint32(page)), currentLimits.pageTime, [done = std::move(done)](QDataStream &in) {
        Text text;
        in >> text;
        done(text);
    });
}

void BookWorker::selection(int page, const QPointF &from, const QPointF &to, std::function<void(const Text &)> done)
{
    ask(Kind::Selection, pack(qint32(page), from, to), currentLimits.pageTime, [done = std::move(done)](QDataStream &in) {
        Text text;
        in >> text;
        done(text);
    });
}

void BookWorker::find(int page, const QStringList &needles, FindOptions options, std::function<void(const QList<Match> &)> done)
{
    ask(Kind::Find, pack(qint32(page), needles, options.place, options.matchCase, options.wholeWords), currentLimits.pageTime, [done = std::move(done)](QDataStream &in) {
        qint32 count = 0;
        in >> count;
        QList<Match> matches;
        for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
            qint32 at = 0, length = 0;
            QList<QRectF> rectangles;
            in >> at >> length >> rectangles;
            matches.append({at, length, rectangles});
        }
        done(matches);
    });
}

void BookWorker::links(int page, std::function<void(const QList<Link> &)> done)
{
    ask(Kind::Links, pack(qint32(page)), currentLimits.pageTime, [done = std::move(done)](QDataStream &in) {
        qint32 count = 0;
        in >> count;
        QList<Link> found;
        for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
            Link link;
            qint32 page = -1;
            in >> link.area >> page >> link.place >> link.address;
            link.page = page;
            found.append(link);
        }
        done(found);
    });
}
