// The reader's books: the book list from the shelf, the book to open when
// none is asked for, and a book changed on disk.

#include "frmReader.h"

#include "BookNames.h"
#include "BookShelf.h"
#include "SettingsStore.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>

void frmReader::listBooks()
{
    m_shelf->refresh();
}

void frmReader::showBooks()
{
    const QSignalBlocker quiet(BookList);
    BookList->clear();
    for (const BookShelf::Book &book : m_shelf->books()) {
        BookList->addItem(book.shown, book.file);
        BookList->setItemData(BookList->count() - 1, QFileInfo(book.file).fileName(), Qt::ToolTipRole);
    }
    if (!m_file.isEmpty()) {
        if (BookList->findData(m_file) < 0)
            BookList->addItem(BookNames::escaped(QFileInfo(m_file).fileName()), m_file);
        BookList->setCurrentIndex(BookList->findData(m_file));
    }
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
    if (BookShelf::stampOf(m_file) == m_stamp)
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
    const QStringList words = m_find->words();
    const QString notice = tr("%1 changed on disk and was opened again.").arg(BookNames::inSentence(info.fileName()));
    // Said once the book is shown again.
    auto *said = new QObject(this);
    connect(this, &frmReader::bookOpened, said, [this, said, notice](bool shown) {
        said->deleteLater();
        if (shown) {
            m_notice = notice;
            showStatus();
        }
    });
    openBook(m_file, page, words);
}
