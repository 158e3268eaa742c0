#include "frmUpdate.h"

#include "InfoTexts.h"
#include "OpenLink.h"
#include "ProductAddresses.h"

#include <QStringDecoder>

namespace {

// The detail file's text: in UTF-16 or UTF-32 when its byte-order mark says
// so, or, without one, when every other byte is zero (UTF-16 holding ASCII);
// UTF-8 otherwise. Control characters (NUL, BEL, ESC, ...) show as nothing or
// as boxes: tabs and line breaks become blanks, the others go.
QString detailText(const QByteArray &body)
{
    std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(body);
    if (!encoding && body.size() >= 2 && body.size() % 2 == 0) {
        bool evenZero = true, oddZero = true;
        for (qsizetype i = 0; i < body.size(); ++i)
            (i % 2 ? oddZero : evenZero) &= body[i] == '\0';
        if (oddZero != evenZero)
            encoding = oddZero ? QStringConverter::Utf16LE : QStringConverter::Utf16BE;
    }
    QStringDecoder decode(encoding.value_or(QStringConverter::Utf8), QStringConverter::Flag::Default);
    const QString decoded = decode(body);
    QString text;
    text.reserve(decoded.size());
    for (const QChar c : decoded) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            text += QLatin1Char(' ');
        else if (c.category() != QChar::Other_Control)
            text += c;
    }
    return text;
}

// The fetched name goes into one sentence: line breaks and runs of blanks
// become single blanks, a very long text is shortened, and the name is
// isolated (U+2068 ... U+2069) so right-to-left characters in it cannot turn
// the rest of the sentence around.
QString shownDetail(const QString &detail)
{
    constexpr qsizetype longest = 100;
    const QString simple = detail.simplified();
    // An empty name gets no isolating marks, so the result stays truly empty.
    if (simple.isEmpty())
        return simple;
    // The ellipsis counts towards the limit: a name of 150 characters becomes its first 99 plus
    // the ellipsis, 100 in all, while one of exactly 100 stays whole.
    const QString shortened = simple.size() <= longest ? simple : simple.left(longest - 1) + QChar(0x2026);
    return QChar(0x2068) + shortened + QChar(0x2069);
}

// What to try after a failed check: the connection only when it may be the cause.
QString errorAdvice(UpdateDecision::Failure failure)
{
    switch (failure) {
    case UpdateDecision::Failure::TimedOut:
        return QStringLiteral("The update server did not answer in time. Try again later.");
    case UpdateDecision::Failure::Refused:
        return QStringLiteral("The update server refused the connection. Try again later.");
    // These two say nothing precise about the cause, so both fall through to the general
    // connection advice below.
    case UpdateDecision::Failure::None:
    case UpdateDecision::Failure::Other:
        break;
    }
    return QStringLiteral("Make sure you are connected to the internet and try again.");
}

} // namespace

frmUpdate::frmUpdate(QWidget *opener)
    : FixedDialog(opener, ToolWindow | EscapeCloses) // Esc is Cancel
{
    initInfoResources();
    setupUi(this);
    finishForm();
    txtNewVer->setMaxLength(int(UpdateDecision::maxReplySize));
    txtNewVerDtl->setMaxLength(int(UpdateDecision::maxReplySize));

    connect(Command1, &QPushButton::clicked, this, &frmUpdate::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmUpdate::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmUpdate::Command3_Click);
    connect(&m_fetch, &UpdateFetch::finished, this, &frmUpdate::Inet1_Finished);
    enterState(State::Initial);
    Command1->setFocus();
}

frmUpdate::~frmUpdate()
{
    // Covers a window destroyed without done() having run, so no fetch is left working for it.
    m_fetch.abort();
}

void frmUpdate::setSource(const QUrl &base, std::chrono::milliseconds timeout)
{
    m_fetch.base = base;
    m_fetch.timeout = timeout;
}

void frmUpdate::Command1_Click()
{
    // The state comes first: it disables Command1, so a second click cannot start another check
    // while this one runs.
    enterState(State::Checking);
    txtNewVer->clear();
    txtNewVerDtl->clear();
    m_fetch.start();
}

void frmUpdate::Inet1_Finished(const UpdateDecision::FetchedFile &version, const UpdateDecision::FetchedFile &detail)
{
    txtNewVer->setText(UpdateDecision::text(version));
    txtNewVerDtl->setText(detailText(detail.body));
    switch (UpdateDecision::decide(version, detail)) {
    case UpdateDecision::Outcome::Error: enterState(State::Error, {}, UpdateDecision::failure(version, detail)); break;
    case UpdateDecision::Outcome::UpdateAvailable: enterState(State::UpdateAvailable, txtNewVerDtl->text()); break;
    case UpdateDecision::Outcome::UpToDate: enterState(State::UpToDate); break;
    }
}

void frmUpdate::Command2_Click()
{
    // Works on a copy and swaps only the path: scheme, host and port stay those of the fetch base,
    // and m_fetch itself is untouched.
    QUrl installer = m_fetch.base;
    installer.setPath(corvane::addresses::pathInstaller);
    if (download)
        download(installer, this);
    else
        corvane::OpenLink(this, installer.toString());
}

void frmUpdate::Command3_Click()
{
    close();
}

void frmUpdate::done(int result)
{
    m_fetch.abort(); // closing cancels a running check
    FixedDialog::done(result);
}

void frmUpdate::showPicture(QLabel *picture)
{
    for (QLabel *each : {Image1, Image2, Image3, Image4})
        each->setVisible(each == picture);
}

void frmUpdate::enterState(State state, const QString &detail, UpdateDecision::Failure failure)
{
    m_state = state;
    // Moves while the check runs, so the wait is plainly work in progress.
    ProgressBar1->setVisible(state == State::Checking);
    switch (state) {
    case State::Initial:
        lblStatus->setText(QStringLiteral("Click on the 'Check for Update' button below to check for updates."));
        lblStatus2->setText(QStringLiteral("Make sure you are connected to the internet."));
        showPicture(Image1);
        Command1->setVisible(true);
        Command1->setEnabled(true);
        Command2->setVisible(false);
        Command3->setText(QStringLiteral("Cancel"));
        break;
    case State::Checking:
        lblStatus->setText(QStringLiteral("Checking for Updates... Please Wait..."));
        lblStatus2->clear();
        showPicture(Image1);
        Command1->setVisible(true);
        Command1->setEnabled(false);
        Command3->setText(QStringLiteral("Cancel")); // cancels the check
        break;
    case State::Error:
        lblStatus->setText(QStringLiteral("An error has occurred while checking for updates."));
        lblStatus2->setText(errorAdvice(failure));
        growToFit(lblStatus2);
        showPicture(Image4);
        Command1->setVisible(true);
        Command1->setEnabled(true);
        Command1->setFocus();
        Command3->setText(QStringLiteral("Close")); // nothing left to cancel
        break;
    case State::UpdateAvailable:
        // A detail file with nothing to show names no version.
        lblStatus->setText(shownDetail(detail).isEmpty()
                               ? QStringLiteral("An update is available: a new version has been released!")
                               : QStringLiteral("An update is available. Version ") + shownDetail(detail)
                                     + QStringLiteral(" has been released!"));
        lblStatus2->setText(QStringLiteral("Click on the download button below to download the new version."));
        showPicture(Image2);
        Command1->setVisible(false);
        Command2->setVisible(true);
        Command2->setFocus();
        Command3->setText(QStringLiteral("Close"));
        growToFit(lblStatus);
        break;
    case State::UpToDate:
        lblStatus->setText(QStringLiteral("No update is available. You have the latest version."));
        showPicture(Image3);
        Command1->setVisible(false);
        Command3->setText(QStringLiteral("Close"));
        break;
    }
}
