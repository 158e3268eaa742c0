#include "ReaderLauncher.h"

#include "BrowserControl.h"
#include "SearchPage.h"
#include "frmReader.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

// The PDF of the program folder a read address names; empty for anything
// else (outside the folder, through a link leading out, not a PDF).
QString bookIn(const QString &folder, const QString &relative)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString file = QFileInfo(QDir(root).filePath(relative)).canonicalFilePath();
    if (root.isEmpty() || relative.isEmpty() || QDir::isAbsolutePath(relative) || !file.startsWith(root + QLatin1Char('/'))
        || !QFileInfo(file).isFile() || !file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return {};
    return file;
}

} // namespace

ReaderLauncher::ReaderLauncher(const QString &programFolder, BrowserControl *browser, QWidget *window)
    : QObject(window)
    , m_folder(programFolder)
    , m_window(window)
{
    browser->setPageAnswer(SearchPage::readPath, this, [this](const QUrl &address, BrowserControl::PageReply reply) {
        // The page with the link stays; the reader opens over it.
        reply({});
        const SearchPage::ReadRequest request = SearchPage::readRequestOf(address);
        const QString file = bookIn(m_folder, request.file);
        if (!file.isEmpty())
            QMetaObject::invokeMethod(
                this, [this, file, request] { read(file, request.page, request.words); }, Qt::QueuedConnection);
    });
    // A click on an eBook offers Read first.
    browser->setEbookReader([this](const QString &file) { read(file); });
}

ReaderLauncher::~ReaderLauncher() = default;

frmReader *ReaderLauncher::reader() const
{
    return m_reader;
}

frmReader *ReaderLauncher::read(const QString &file, int page, const QStringList &words)
{
    if (!m_reader) {
        m_reader = new frmReader(m_folder, m_window);
        m_reader->setAttribute(Qt::WA_DeleteOnClose);
    }
    QString book = file;
    if (book.isEmpty())
        book = !m_reader->book().isEmpty() ? m_reader->book() : m_reader->bookToOpen();
    if (!book.isEmpty()) {
        if (book != m_reader->book() || (m_reader->pageCount() == 0 && !m_reader->isOpening()) || !words.isEmpty())
            m_reader->openBook(book, page, words);
        else if (page > 0)
            m_reader->goToPage(page);
    }
    m_reader->show();
    m_reader->raise();
    m_reader->activateWindow();
    return m_reader;
}
