// The reader's books: the list of the program folder's books, the book to
// open when none is asked for, and a book changed on disk.

#include "frmReader.h"

#include "BookNames.h"
#include "SettingsStore.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QLabel>
#include <QPdfDocument>

namespace {

// Books whose titles the list reads from the files; beyond, it shows names.
constexpr int titledBooks = 200;

} // namespace

QString frmReader::stampOf(const QString &file)
{
    const QFileInfo info(file);
    return info.exists() ? QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char(':')
                               + QString::number(info.size())
                         : QString();
}

QString frmReader::pdfTitle(QPdfDocument &document, const QString &fallback)
{
    const QString title = document.metaData(QPdfDocument::MetaDataField::Title).toString().simplified();
    return title.isEmpty() ? fallback : title;
}

void frmReader::listBooks()
{
    // Books are the PDFs that lie in the program folder, as the search and
    // the package's addresses take them: a link that leads out is left out.
    const QString folder = QDir(m_folder).filePath(QStringLiteral("ebooks"));
    const QString inside = QFileInfo(m_folder).canonicalFilePath() + QLatin1Char('/');
    QFileInfoList books;
    for (const QFileInfo &book : QDir(folder).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
        if (book.canonicalFilePath().startsWith(inside))
            books << book;
    QStringList titles;
    QHash<QString, int> uses;
    for (const QFileInfo &book : books) {
        QString title;
        if (books.size() <= titledBooks) {
            QPdfDocument document;
            if (document.load(book.absoluteFilePath()) == QPdfDocument::Error::None)
                title = pdfTitle(document, {});
        }
        titles << title;
        ++uses[title];
    }
    const QSignalBlocker quiet(BookList);
    BookList->clear();
    for (qsizetype i = 0; i < books.size(); ++i) {
        // Two books of one title are told apart by their file names.
        const QString name = BookNames::escaped(books.at(i).fileName());
        const QString &title = titles.at(i);
        const QString shown = title.isEmpty()      ? name
                              : uses.value(title) > 1 ? tr("%1 (%2)").arg(BookNames::escaped(title), name)
                                                      : BookNames::escaped(title);
        BookList->addItem(shown, books.at(i).absoluteFilePath());
        BookList->setItemData(int(i), books.at(i).fileName(), Qt::ToolTipRole);
    }
    if (!m_file.isEmpty()) {
        if (BookList->findData(m_file) < 0)
            BookList->addItem(BookNames::escaped(QFileInfo(m_file).fileName()), m_file);
        BookList->setCurrentIndex(BookList->findData(m_file));
    }
    if (!m_watcher->directories().contains(folder) && QFileInfo(folder).isDir())
        m_watcher->addPath(folder);
}

QString frmReader::bookToOpen() const
{
    const QString last = SettingsStore::GetSetting(lastBookKey, {});
    for (int i = 0; i < BookList->count(); ++i)
        if (!last.isEmpty() && QFileInfo(BookList->itemData(i).toString()).fileName() == last)
            return BookList->itemData(i).toString();
    return BookList->count() > 0 ? BookList->itemData(0).toString() : QString();
}

void frmReader::bookChangedOnDisk()
{
    if (m_file.isEmpty())
        return;
    const QFileInfo info(m_file);
    if (stampOf(m_file) == m_stamp)
        return;
    if (!info.exists()) {
        m_stamp.clear();
        m_notice = tr("%1 was removed.").arg(BookNames::inSentence(info.fileName()));
        StatusText->setText(m_notice);
        return;
    }
    // Open the new content where the reader was; the pages of the old one
    // can no longer be drawn.
    const int page = currentPage();
    const QStringList words = m_findWords;
    const bool shown = openBook(m_file, page, words);
    if (shown) {
        m_notice = tr("%1 changed on disk and was opened again.").arg(BookNames::inSentence(info.fileName()));
        showStatus();
    }
}

