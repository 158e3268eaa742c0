#pragma once

#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

// The files the package index holds and the text read from them.
namespace PackageFiles {

struct FileOnDisk {
    QString relative;
    QString absolute;
    qint64 size = 0;
    qint64 time = 0; // ms since the epoch
    qint64 changed = 0; // ms since the epoch the file's entry last changed: a copy put in its place changes it
    bool book = false;
};

// The files the index holds: page files in the folder, PDFs in ebooks/,
// each by a path that stays inside the folder (no link leads out).
QList<FileOnDisk> filesOf(const QString &folder);

// Text as the index keeps it: no control characters (the snippet marks
// among them), one kind of line end.
QString cleaned(QString text);

struct Extracted {
    bool readable = false;
    bool tooSlow = false; // its reader was ended past the time limit
    bool locked = false; // unreadable: it asks for a password
    bool cut = false; // the book has more than the pages read
    QString title;
    QStringList pages; // a page file is one page
};

// The program that reads a book's text: pdftotext (poppler-utils), run as
// a program of its own and read through a pipe.
inline constexpr char textProgram[] = "pdftotext";

// The text of each page of a PDF book (at most `maxPages`), or unreadable,
// as pdftotext reads it: the text of each page's crop box in reading order,
// a word hyphenated at a line's end joined again.
Extracted readBook(const QFileInfo &file, int maxPages);
// The book read from pdftotext's answer with -htmlmeta: its title (or
// `fallbackTitle`) and pages, at most `maxPages` of them.
Extracted bookFromText(const QByteArray &output, const QString &fallbackTitle, int maxPages);
// The text of a page file, read as HTML.
Extracted readPageFile(const QFileInfo &file);

} // namespace PackageFiles
