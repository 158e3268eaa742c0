#pragma once

// Books and reader windows for the reader's tests.

#include "frmReader.h"

#include <QApplication>
#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>

// Writes a PDF of A5 pages at `path`, one text per page.
inline void writeBook(const QString &path, const QString &title, const QStringList &pages)
{
    QPdfWriter pdf(path);
    pdf.setTitle(title);
    pdf.setPageSize(QPageSize(QPageSize::A5));
    pdf.setResolution(72);
    QPainter painter(&pdf);
    painter.setFont(QFont(QStringLiteral("DejaVu Serif"), 12));
    for (qsizetype page = 0; page < pages.size(); ++page) {
        if (page > 0)
            pdf.newPage();
        painter.drawText(QRect(40, 60, 320, 500), Qt::TextWordWrap, pages.at(page));
    }
}

// A program folder whose ebooks/ holds a book of numbered pages; `quasar` is
// on pages 4 and 6 (twice on 6).
struct Folder {
    QTemporaryDir dir;
    QString book() const { return dir.filePath(QStringLiteral("ebooks/stars.pdf")); }
    Folder()
    {
        QDir(dir.path()).mkpath(QStringLiteral("ebooks"));
        QStringList pages;
        for (int page = 1; page <= 8; ++page) {
            QString text = QStringLiteral("Page %1 of the night sky.").arg(page);
            if (page == 4)
                text += QStringLiteral(" A quasar shines far away.");
            if (page == 6)
                text += QStringLiteral(" Quasar light, and another QUASAR further down.");
            pages << text;
        }
        writeBook(book(), QStringLiteral("Stars Tonight"), pages);
    }
};

inline void clearStore()
{
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                  + QStringLiteral("/Corvane eBook Package.ini"));
}

inline std::unique_ptr<frmReader> shownReader(const QString &folder)
{
    auto reader = std::make_unique<frmReader>(folder);
    reader->show();
    if (!QTest::qWaitForWindowActive(reader.get()))
        qFatal("the reader window did not become active");
    return reader;
}

// Opens `file` in `reader` and waits for its worker's answer: whether the
// book is shown.
inline bool openAndWait(frmReader &reader, const QString &file, int page = 0, const QStringList &words = {})
{
    QSignalSpy opened(&reader, &frmReader::bookOpened);
    if (!reader.openBook(file, page, words))
        return false;
    if (opened.isEmpty() && !opened.wait(60000))
        qFatal("the reader did not answer for a book");
    return opened.last().at(0).toBool();
}

// The book the reader shows, loaded in the test's own process to know where
// its text and headings lie.
inline QPdfDocument *loadedCopy(const frmReader &reader)
{
    // Kept by the application, which ends them before Qt PDF's own state.
    static std::map<QString, QPointer<QPdfDocument>> books;
    const QString key = reader.book() + QLatin1Char(':') + QFileInfo(reader.book()).lastModified().toString(Qt::ISODateWithMs);
    QPointer<QPdfDocument> &book = books[key];
    if (!book) {
        book = new QPdfDocument(qApp);
        book->load(reader.book());
    }
    return book;
}
