#pragma once

#include "FixedDialog.h"
#include "UpdateFetch.h"
#include "ui_frmUpdate.h"

#include <QUrl>
#include <functional>

// The update check: fetches the newest version's number and name from the
// vendor's site and offers the new installer when there is one.
class frmUpdate : public corvane::FixedDialog, public Ui::frmUpdate
{
    Q_OBJECT
public:
    enum class State { Initial, Checking, Error, UpdateAvailable, UpToDate };

    explicit frmUpdate(QWidget *opener = nullptr);
    ~frmUpdate() override;

    // Receives the installer's address on "Download", with this window as
    // the owner; unset, the address goes to the system's web browser.
    std::function<void(const QUrl &, QWidget *)> download;

    // Where the files are fetched from, and each file's time-limit.
    void setSource(const QUrl &base, std::chrono::milliseconds timeout);

    State state() const { return m_state; }
    bool checkRunning() const { return m_fetch.isRunning(); }

private slots:
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Inet1_Finished(const UpdateDecision::FetchedFile &version, const UpdateDecision::FetchedFile &detail);

protected:
    void done(int result) override;

private:
    // `detail`: the new version's name (Update available); `failure`: for
    // Error, the transfer failure that tells which advice fits.
    void enterState(State state, const QString &detail = {},
                    UpdateDecision::Failure failure = UpdateDecision::Failure::None);
    void showPicture(QLabel *picture);

    UpdateFetch m_fetch;
    State m_state = State::Initial;
};
