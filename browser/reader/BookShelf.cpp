#include "BookShelf.h"

#include "BookNames.h"
#include "BookWorker.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>

BookShelf::BookShelf(const QString &programFolder, QObject *parent)
    : QObject(parent)
    , m_folder(programFolder)
    , m_ebooks(QDir(programFolder).filePath(QStringLiteral("ebooks")))
{
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &BookShelf::refresh);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &BookShelf::refresh);
    refresh();
}

BookShelf::~BookShelf()
{
    delete m_worker; // before the titles its answers would fill
}

QString BookShelf::stampOf(const QString &file)
{
    const QFileInfo info(file);
    return info.exists() ? QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char(':')
                               + QString::number(info.size())
                         : QString();
}

void BookShelf::refresh()
{
    const QString inside = QFileInfo(m_folder).canonicalFilePath() + QLatin1Char('/');
    QStringList files;
    for (const QFileInfo &book : QDir(m_ebooks).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
        if (book.canonicalFilePath().startsWith(inside))
            files << book.absoluteFilePath();
    m_files = files;
    // A book whose file changed has its title read again.
    m_reading.clear();
    for (const QString &file : std::as_const(files))
        if (m_titles.value(file).stamp != stampOf(file))
            m_reading << file;
    if (!m_watcher->directories().contains(m_ebooks) && QFileInfo(m_ebooks).isDir())
        m_watcher->addPath(m_ebooks);
    if (!m_watcher->files().isEmpty())
        m_watcher->removePaths(m_watcher->files());
    if (!files.isEmpty())
        m_watcher->addPaths(files);
    emit changed();
    readNextTitle();
}

QList<BookShelf::Book> BookShelf::books() const
{
    QHash<QString, int> uses;
    for (const QString &file : m_files)
        ++uses[m_titles.value(file).text];
    QList<Book> books;
    for (const QString &file : m_files) {
        // Two books of one title are told apart by their file names.
        const QString name = BookNames::escaped(QFileInfo(file).fileName());
        const QString title = m_titles.value(file).text;
        const QString shown = title.isEmpty()          ? name
                              : uses.value(title) > 1 ? tr("%1 (%2)").arg(BookNames::escaped(title), name)
                                                      : BookNames::escaped(title);
        books.append({file, shown});
    }
    return books;
}

void BookShelf::readNextTitle()
{
    if (m_asking || m_reading.isEmpty())
        return;
    if (!m_worker) {
        m_worker = new BookWorker(this);
        // A book the worker fails on keeps its file name; a new worker
        // reads the rest.
        connect(m_worker, &BookWorker::failed, this, [this] {
            m_worker->deleteLater();
            m_worker = nullptr;
            if (m_asking) {
                m_reading.removeOne(m_asked);
                m_titles.insert(m_asked, {stampOf(m_asked), {}});
            }
            m_asking = false;
            emit changed();
            readNextTitle();
        });
    }
    const QString file = m_reading.first();
    const QString stamp = stampOf(file);
    m_asking = true;
    m_asked = file;
    m_worker->title(file, [this, file, stamp](const QString &title) {
        m_asking = false;
        m_titles.insert(file, {stamp, title});
        m_reading.removeOne(file);
        // With every title read the worker ends; a change starts another.
        if (m_reading.isEmpty()) {
            m_worker->deleteLater();
            m_worker = nullptr;
        }
        emit changed();
        readNextTitle();
    });
}
