#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class BookWorker;
class QFileSystemWatcher;

// The books of a program folder's ebooks/ folder as the reader lists them:
// the PDFs that lie in the program folder (a link that leads out is left
// out), each with its title. Titles are read by a book worker, one book
// after the other, never in this process; until its title is read (or when
// it has none, or its worker failed on it) a book shows its file name. The
// folder and its books are watched: an added, removed or replaced book
// changes the list.
class BookShelf : public QObject
{
    Q_OBJECT
public:
    struct Book {
        QString file; // absolute
        QString shown; // the title, or the file name; escaped
    };

    explicit BookShelf(const QString &programFolder, QObject *parent = nullptr);
    ~BookShelf() override;

    QList<Book> books() const;
    // Reads the folder again.
    void refresh();
    // Whether every listed book's title is read.
    bool titlesRead() const { return m_reading.isEmpty() && !m_asking; }

    // A book's time of change and size, to tell when it changed; empty when
    // it is gone.
    static QString stampOf(const QString &file);

signals:
    void changed();

private:
    void readNextTitle();

    QString m_folder;
    QString m_ebooks;
    QFileSystemWatcher *m_watcher = nullptr;
    QStringList m_files; // listed, by name
    struct Title {
        QString stamp; // of the file the title was read from
        QString text;
    };
    QHash<QString, Title> m_titles;
    QStringList m_reading; // files whose titles are still to read
    QPointer<BookWorker> m_worker;
    bool m_asking = false;
    QString m_asked; // the file whose title the worker reads
};
