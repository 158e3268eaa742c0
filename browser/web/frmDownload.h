#pragma once

#include "FixedDialog.h"
#include "ui_frmDownload.h"

// The progress window of one download: file name, progress bar, status line
// and a button that cancels while the download runs and closes afterwards.
// Not modal, so the main window stays usable; deletes itself when closed.
class frmDownload : public corvane::FixedDialog, public Ui::frmDownload
{
    Q_OBJECT
public:
    explicit frmDownload(const QString &fileName, QWidget *parent = nullptr);

    void showProgress(qint64 received, qint64 total);
    // `note`, when there is one, follows the saved path.
    void showSaved(const QString &path, const QString &note = {});
    void showFailed(const QString &message);
    void showCancelled();
    bool isRunning() const { return m_running; }

signals:
    void cancelRequested();

public slots:
    void cmdCancel_Click();
    // Escape acts as the button does.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void finish(const QString &status);

    bool m_running = true;
};
