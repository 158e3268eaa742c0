#include "frmDownload.h"

#include "InterfaceLocale.h"

#include <QCloseEvent>
#include <QLocale>

#include <algorithm>

frmDownload::frmDownload(const QString &fileName, QWidget *parent)
    : FixedDialog(parent, ToolWindow | EscapeCloses)
{
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    finishForm();
    lblFile->setText(fileName);
    ProgressBar1->setRange(0, 0); // busy until the size is known
    cmdCancel->setAccessibleName(tr("Cancel the download"));
    cmdCancel->setFocus();
    connect(cmdCancel, &QPushButton::clicked, this, &frmDownload::cmdCancel_Click);
}

void frmDownload::showProgress(qint64 received, qint64 total)
{
    // A late report must not overwrite the final status.
    if (!m_running)
        return;
    const QLocale locale = corvane::interfaceLocale();
    if (total > 0) {
        ProgressBar1->setRange(0, 1000);
        // The bar counts in thousandths because its values are int while sizes are 64-bit.
        // Multiplying first keeps the fraction: 512 of 2048 gives 250. The clamp covers more bytes
        // arriving than announced.
        ProgressBar1->setValue(int(std::clamp<qint64>(received * 1000 / total, 0, 1000)));
        lblStatus->setText(tr("%1 of %2").arg(locale.formattedDataSize(received, 1, QLocale::DataSizeTraditionalFormat), locale.formattedDataSize(total, 1, QLocale::DataSizeTraditionalFormat)));
    } else {
        lblStatus->setText(tr("%1 received").arg(locale.formattedDataSize(received, 1, QLocale::DataSizeTraditionalFormat)));
    }
}

void frmDownload::showSaved(const QString &path, const QString &note)
{
    // A range of 0 to 0 shows as busy, so a real range is needed to stop that when the size was
    // never known.
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(1);
    // The path is isolated: right-to-left characters in it stay inside it.
    const QString saved = tr("Saved as %1").arg(QChar(0x2068) + path + QChar(0x2069));
    finish(note.isEmpty() ? saved : saved + QLatin1Char(' ') + note);
}

void frmDownload::showFailed(const QString &message)
{
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    finish(message);
}

void frmDownload::showCancelled()
{
    // Cleared before close, or closeEvent would emit cancelRequested for a download already
    // cancelled.
    m_running = false;
    close();
}

void frmDownload::finish(const QString &status)
{
    m_running = false;
    lblStatus->setText(status);
    // A failure names the file, the folder and the reason: the window grows
    // until all of it shows.
    growToFit(lblStatus);
    cmdCancel->setText(tr("Close"));
    cmdCancel->setAccessibleName(tr("Close the download window"));
    cmdCancel->setFocus();
}

void frmDownload::cmdCancel_Click()
{
    // While running, the click only asks; the window stays until the caller reports the outcome.
    if (m_running)
        emit cancelRequested();
    else
        close();
}

void frmDownload::reject() { cmdCancel_Click(); }

void frmDownload::closeEvent(QCloseEvent *event)
{
    // Closing the window while the file still arrives cancels the download.
    if (m_running)
        emit cancelRequested();
    // The window closes without waiting for the cancel to finish, and WA_DeleteOnClose then
    // deletes it, so callers must not count on it afterwards.
    event->accept();
}
