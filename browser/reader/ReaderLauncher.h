#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class BrowserControl;
class QWidget;
class frmReader;

// Opens the eBook reader from the main window: for the menu's Read, for a
// search hit ("pack:/read?file=...&page=N&q=..." answered through the
// browser, the page with the link staying) and for the Read choice of an
// eBook's download.
class ReaderLauncher : public QObject
{
    Q_OBJECT
public:
    ReaderLauncher(const QString &programFolder, BrowserControl *browser, QWidget *window);
    ~ReaderLauncher() override;

    // Shows the reader with `file` at `page` (1-based; 0: the last page
    // read), `words` (the words searched for that led there) marked there;
    // no file: the book shown or read last.
    frmReader *read(const QString &file = {}, int page = 0, const QStringList &words = {});
    frmReader *reader() const;

private:
    QString m_folder;
    QWidget *m_window;
    QPointer<frmReader> m_reader;
};
