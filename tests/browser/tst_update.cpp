#include "Version.h"
#include "BidiCheck.h"
#include "LocalHttpServer.h"
#include "ProductAddresses.h"
#include "UpdateDecision.h"
#include "frmUpdate.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QTest>

using namespace std::chrono_literals;
using State = frmUpdate::State;
using UpdateDecision::Outcome;

// Needed so that State and Outcome can be used as column types in the test tables; the macro has
// to stand at global scope.
Q_DECLARE_METATYPE(frmUpdate::State)
Q_DECLARE_METATYPE(UpdateDecision::Outcome)

namespace {

// A version the vendor's file may name that is newer than this program's.
const QByteArray nextVersion = QByteArray::number(PACKVIEW_VERSION_DIGITS + 1);

// These paths serve both as keys in server.replies and as the entries expected in server.requests.
const QString curver = corvane::addresses::pathUpdateVersion;
const QString curverdtl = corvane::addresses::pathUpdateDetail;

// The texts are written out here instead of being read from the form, so a changed wording in the
// window fails the tests.
const QString initialStatus = QStringLiteral("Click on the 'Check for Update' button below to check for updates.");
const QString checkingStatus = QStringLiteral("Checking for Updates... Please Wait...");
const QString errorStatus = QStringLiteral("An error has occurred while checking for updates.");
const QString errorStatus2 = QStringLiteral("Make sure you are connected to the internet and try again.");
// The second line of an error depends on its cause: a time limit and a refused connection have
// their own advice, other failures use errorStatus2.
const QString timedOutStatus2 = QStringLiteral("The update server did not answer in time. Try again later.");
const QString refusedStatus2 = QStringLiteral("The update server refused the connection. Try again later.");
const QString upToDateStatus = QStringLiteral("No update is available. You have the latest version.");
const QString downloadStatus2 = QStringLiteral("Click on the download button below to download the new version.");

// The version's name is isolated (U+2068 ... U+2069) inside the sentence.
QString updateStatus(const QString &detail)
{
    // U+2068 opens an isolate that takes its direction from the first strong character inside, and
    // U+2069 closes it, so the name cannot reorder the words around it.
    return QStringLiteral("An update is available. Version \u2068") + detail + QStringLiteral("\u2069 has been released!");
}

// The window shows `state` as the state table has it: status lines, the one
// picture, the buttons, Cancel or Close, and where the focus is; an error
// gives `advice` on its second line. The busy bar shows only while checking.
void verifyShows(frmUpdate &form, State state, const QString &advice = errorStatus2)
{
    // isVisibleTo answers whether the widget would be visible if the form were shown, so the
    // result does not depend on the form's own visibility. A failed check here returns from this
    // helper only; the failure is recorded, but the calling test goes on.
    QCOMPARE(form.ProgressBar1->isVisibleTo(&form), state == State::Checking);
    // Initial and Checking share Image1, so the picture does not change when a check starts from
    // the initial state.
    QLabel *picture = state == State::Error             ? form.Image4
                      : state == State::UpdateAvailable ? form.Image2
                      : state == State::UpToDate        ? form.Image3
                                                        : form.Image1;
    // Comparing both sides as booleans also catches a picture left over from the previous state:
    // exactly one of the four may be visible.
    for (QLabel *each : {form.Image1, form.Image2, form.Image3, form.Image4})
        QCOMPARE(each->isVisibleTo(&form), each == picture);
    switch (state) {
    case State::Initial:
        QCOMPARE(form.lblStatus->text(), initialStatus);
        QCOMPARE(form.lblStatus2->text(), QStringLiteral("Make sure you are connected to the internet."));
        QVERIFY(form.Command1->isVisibleTo(&form) && form.Command1->isEnabled());
        QVERIFY(!form.Command2->isVisibleTo(&form));
        QCOMPARE(form.Command3->text(), QStringLiteral("Cancel"));
        break;
    case State::Checking:
        QCOMPARE(form.lblStatus->text(), checkingStatus);
        QCOMPARE(form.lblStatus2->text(), QString());
        // The button stays in place but disabled, so a second check cannot be started by pressing
        // it while one is running.
        QVERIFY(form.Command1->isVisibleTo(&form) && !form.Command1->isEnabled());
        QCOMPARE(form.Command3->text(), QStringLiteral("Cancel"));
        break;
    case State::Error:
        QCOMPARE(form.lblStatus->text(), errorStatus);
        QCOMPARE(form.lblStatus2->text(), advice);
        // The advice may wrap onto more than one line; the label has to be tall enough for all of
        // it at its current width.
        QVERIFY(form.lblStatus2->height() >= form.lblStatus2->heightForWidth(form.lblStatus2->width()));
        QVERIFY(form.Command1->isVisibleTo(&form) && form.Command1->isEnabled());
        // Focus on the Check button lets Return start the next attempt, which
        // errorThenCheckAgainRunsAnew relies on.
        QCOMPARE(form.focusWidget(), form.Command1);
        QVERIFY(!form.Command2->isVisibleTo(&form));
        QCOMPARE(form.Command3->text(), QStringLiteral("Close")); // the check has ended: nothing to cancel
        break;
    case State::UpdateAvailable:
        // lblStatus is not compared here because it contains the version name; check() compares it
        // with the row's own text.
        QCOMPARE(form.lblStatus2->text(), downloadStatus2);
        QVERIFY(!form.Command1->isVisibleTo(&form));
        QVERIFY(form.Command2->isVisibleTo(&form));
        // With Command1 hidden, the focus has to move to the download button so that Return works
        // there.
        QCOMPARE(form.focusWidget(), form.Command2);
        QCOMPARE(form.Command3->text(), QStringLiteral("Close"));
        break;
    case State::UpToDate:
        QCOMPARE(form.lblStatus->text(), upToDateStatus);
        QCOMPARE(form.lblStatus2->text(), QString());
        // Neither action button is left in this state: there is nothing to download, and Command3
        // closes the window.
        QVERIFY(!form.Command1->isVisibleTo(&form));
        QVERIFY(!form.Command2->isVisibleTo(&form));
        QCOMPARE(form.Command3->text(), QStringLiteral("Close"));
        break;
    }
}

} // namespace

class tst_Update : public QObject
{
    Q_OBJECT


    static std::unique_ptr<frmUpdate> openForm(const QUrl &base, std::chrono::milliseconds timeout = 15s)
    {
        // openForm stands above the private slots, so QTest does not run it as a test. The source
        // and time limit are set before the window is shown and before a press can start a check.
        auto form = std::make_unique<frmUpdate>();
        form->setSource(base, timeout);
        form->show();
        // Focus and key presses need an active window. QVERIFY cannot be used here, because it
        // expands to a plain return and this function returns a pointer; a warning is logged
        // instead.
        if (!QTest::qWaitForWindowActive(form.get()))
            qWarning("update window not active");
        return form;
    }

private slots:
    void opensInInitialState()
    {
        frmUpdate form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(form.windowTitle(), QStringLiteral(" Check for Update"));
        QCOMPARE(form.state(), State::Initial);
        verifyShows(form, State::Initial);
        QCOMPARE(form.focusWidget(), form.Command1);
        // The two fields receive the raw contents of the fetched files, as check() shows; they are
        // not meant to be seen.
        QVERIFY(!form.txtNewVer->isVisibleTo(&form));
        QVERIFY(!form.txtNewVerDtl->isVisibleTo(&form));
        // At 15 twips to the pixel, 7365 / 15 = 491 and 2100 / 15 = 140.
        QCOMPARE(form.size(), QSize(491, 140)); // 7365 x 2100 twips
    }

    void check_data()
    {
        QTest::addColumn<int>("versionStatus");
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QByteArray>("detail");
        QTest::addColumn<State>("state");
        QTest::addColumn<QString>("status"); // first status line, for Update available
        QTest::addColumn<int>("requests");
        const QByteArray ours = QByteArray::number(PACKVIEW_VERSION_DIGITS);
        QTest::newRow("ours: up to date") << 200 << ours << QByteArray(PACKVIEW_VERSION) << State::UpToDate
                                          << QString() << 2;
        QTest::newRow("next: update") << 200 << nextVersion << QByteArray("9.9.9") << State::UpdateAvailable
                                      << updateStatus("9.9.9") << 2;
        QTest::newRow("empty detail: no version named") << 200 << nextVersion << QByteArray() << State::UpdateAvailable
                                                       << "An update is available: a new version has been released!" << 2;
        QTest::newRow("detail is plain text") << 200 << nextVersion << QByteArray("<b>4.0</b>")
                                              << State::UpdateAvailable << updateStatus("<b>4.0</b>") << 2;
        QTest::newRow("multi-line detail in one line")
            << 200 << nextVersion << QByteArray("4.0\r\n  final\n") << State::UpdateAvailable
            << updateStatus("4.0 final") << 2;
        QTest::newRow("ours and line break") << 200 << ours + "\n" << QByteArray("x") << State::Error
                                            << QString() << 2;
        QTest::newRow("99") << 200 << QByteArray("99") << QByteArray("x") << State::Error << QString() << 2;
        QTest::newRow("abc") << 200 << QByteArray("abc") << QByteArray("x") << State::Error << QString() << 2;
        QTest::newRow("404 page") << 404 << QByteArray("404") << QByteArray("x") << State::Error << QString() << 1;
        QTest::newRow("500") << 500 << QByteArray("999") << QByteArray("x") << State::Error << QString() << 1;
        QTest::newRow("1 MiB reply") << 200 << QByteArray(1 << 20, '3') << QByteArray("x") << State::Error
                                     << QString() << 1;
    }
    void check()
    {
        QFETCH(int, versionStatus);
        QFETCH(QByteArray, version);
        QFETCH(QByteArray, detail);
        QFETCH(State, state);
        QFETCH(QString, status);
        QFETCH(int, requests);
        LocalHttpServer server;
        QVERIFY(server.isListening());
        server.replies[curver] = {versionStatus, version, false};
        server.replies[curverdtl] = {200, detail, false};
        auto form = openForm(server.base());

        QTest::mouseClick(form->Command1, Qt::LeftButton);
        QCOMPARE(form->state(), State::Checking); // the window stays responsive while fetching
        verifyShows(*form, State::Checking);
        QTRY_VERIFY(form->state() != State::Checking);
        QCOMPARE(form->state(), state);
        verifyShows(*form, state);
        if (!status.isNull()) {
            QCOMPARE(form->lblStatus->text(), status);
            QCOMPARE(form->lblStatus->textFormat(), Qt::PlainText);
            // The whole sentence fits its label and the window.
            QVERIFY(form->lblStatus->height() >= form->lblStatus->heightForWidth(form->lblStatus->width()));
            QVERIFY(form->lblStatus2->y() >= form->lblStatus->geometry().bottom());
        }
        // The version file first, the detail file only after it arrived.
        const QStringList expected = QStringList{curver, curverdtl}.mid(0, requests);
        QCOMPARE(server.requests, expected);
        if (requests == 2) {
            QCOMPARE(form->txtNewVer->text(), QString::fromUtf8(version));
            // Line breaks become blanks.
            QCOMPARE(form->txtNewVerDtl->text(),
                     QString::fromUtf8(detail).replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        }
        QVERIFY(!form->checkRunning());
    }

    // The detail file is read as text whatever its encoding says, and what
    // cannot show (NUL, BEL, ESC) is left out.
    void detailIsReadAsText_data()
    {
        QTest::addColumn<QByteArray>("detail");
        QTest::addColumn<QString>("status");
        QTest::newRow("NUL, BEL, ESC") << QByteArray("4.0\0\a\x1b final", 12) << updateStatus("4.0 final");
        QTest::newRow("UTF-16LE with mark") << QByteArray("\xff\xfe" "4\0.\0" "0\0", 8) << updateStatus("4.0");
        QTest::newRow("UTF-16BE with mark") << QByteArray("\xfe\xff\0" "4\0.\0" "0", 8) << updateStatus("4.0");
        QTest::newRow("UTF-16LE without mark") << QByteArray("4\0.\0" "1\0", 6) << updateStatus("4.1");
        QTest::newRow("UTF-8 with mark") << QByteArray("\xef\xbb\xbf" "4.2 \xc3\xa9t\xc3\xa9") << updateStatus(QStringLiteral("4.2 \u00e9t\u00e9"));
        QTest::newRow("controls only") << QByteArray("\0\0\0\a", 4)
                                       << QStringLiteral("An update is available: a new version has been released!");
    }
    void detailIsReadAsText()
    {
        QFETCH(QByteArray, detail);
        QFETCH(QString, status);
        LocalHttpServer server;
        server.replies[curver] = {200, nextVersion, false};
        server.replies[curverdtl] = {200, detail, false};
        auto form = openForm(server.base());
        QTest::mouseClick(form->Command1, Qt::LeftButton);
        QTRY_COMPARE(form->state(), State::UpdateAvailable);
        QCOMPARE(form->lblStatus->text(), status);
        for (const QChar c : form->txtNewVerDtl->text())
            QVERIFY2(c.category() != QChar::Other_Control, qPrintable(QString::number(c.unicode(), 16)));
    }

    void longDetailStaysReadable()
    {
        LocalHttpServer server;
        // Unlike nextVersion this is a fixed number, so the test holds only while
        // PACKVIEW_VERSION_DIGITS is below 500.
        server.replies[curver] = {200, "500", false};
        server.replies[curverdtl] = {200, "5.0 " + QByteArray(2000, 'x') + "\n\n\nend", false};
        auto form = openForm(server.base());
        const int heightBefore = form->height();
        QTest::mouseClick(form->Command1, Qt::LeftButton);
        QTRY_COMPARE(form->state(), State::UpdateAvailable);
        const QString shown = form->lblStatus->text();
        QVERIFY(shown.startsWith(QStringLiteral("An update is available. Version \u20685.0 xxx")));
        QVERIFY(shown.endsWith(QStringLiteral(" has been released!")));
        // The fixed words take 51 characters and the two marks 2, so at most 146 remain for a name
        // of more than 2000; it has to be shortened without losing the end of the sentence.
        QVERIFY(shown.size() < 200);
        QVERIFY(form->lblStatus->height() >= form->lblStatus->heightForWidth(form->lblStatus->width()));
        // What lies below moved down with the grown line, inside the window.
        QVERIFY(form->lblStatus2->y() >= form->lblStatus->geometry().bottom());
        QVERIFY(form->Frame1->geometry().bottom() < form->Command2->y());
        QVERIFY(form->Command2->geometry().bottom() < form->height());
        // The window itself has to grow with the text; otherwise the buttons would be pushed past
        // its lower edge.
        QVERIFY(form->height() > heightBefore);
    }

    // While the server has not answered, a busy bar moves under "Please
    // Wait...", and a screen reader hears what it is.
    void busyWhileChecking()
    {
        LocalHttpServer server;
        server.replies[curver] = {200, {}, true};
        auto form = openForm(server.base());
        QTest::mouseClick(form->Command1, Qt::LeftButton);
        // Waiting for the open connection makes sure that the request is really under way before
        // the bar is examined.
        QTRY_COMPARE(server.openConnections, 1);
        QProgressBar *bar = form->ProgressBar1;
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 0); // no end known: the busy animation
        // The bar's geometry is relative to Frame1, so it is compared with the frame's own rect
        // and with its neighbour lblStatus.
        QVERIFY(form->Frame1->rect().contains(bar->geometry()));
        QVERIFY(!bar->geometry().intersects(form->lblStatus->geometry()));
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(bar);
        QVERIFY(node);
        QCOMPARE(node->role(), QAccessible::ProgressBar);
        QCOMPARE(node->text(QAccessible::Name), QStringLiteral("Checking for updates"));
        // A picture of the bar is kept and new ones are taken until one differs; a bar that stands
        // still would run into the time limit.
        const QImage first = bar->grab().toImage();
        QTRY_VERIFY(bar->grab().toImage() != first); // it moves
    }

    // A version name holding a right-to-left override stays inside its own
    // part of the sentence: the words after it still read left to right.
    void versionNameCannotTurnTheSentence()
    {
        LocalHttpServer server;
        server.replies[curver] = {200, nextVersion, false};
        // U+202E forces what follows to run right to left, so "atem" would be displayed as "meta"
        // and, without isolation, the rest of the sentence would turn as well.
        server.replies[curverdtl] = {200, "3.2.2 \u202Eatem", false};
        auto form = openForm(server.base());
        QTest::mouseClick(form->Command1, Qt::LeftButton);
        QTRY_COMPARE(form->state(), State::UpdateAvailable);
        const QString shown = form->lblStatus->text();
        const QStringList words{"An", "Version", "has", "been", "released"};
        // The last check below runs the same test on the text without its marks and expects it to
        // fail, which proves that readsLeftToRight can detect a turned sentence.
        QVERIFY2(readsLeftToRight(shown, form->lblStatus->font(), words), qPrintable(shown));
        // Without the isolating marks the same text would turn round.
        QVERIFY(!readsLeftToRight(withoutIsolates(shown), form->lblStatus->font(), words));
    }

    void closedPortIsError()
    {
        // closedPort() supplies an address where nothing listens, so the connection is refused at
        // once and the 15 second limit plays no part.
        auto form = openForm(LocalHttpServer::closedPort());
        QTest::mouseClick(form->Command1, Qt::LeftButton);
        QTRY_COMPARE(form->state(), State::Error);
        verifyShows(*form, State::Error, refusedStatus2);
    }

    void silentServerTimesOut()
    {
        LocalHttpServer server;
        server.replies[curver] = {200, {}, true};
        // The limit must stay well below the five seconds that QTRY_COMPARE waits; the default of
        // 15 seconds would fail the test first.
        auto form = openForm(server.base(), 300ms);
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(form->Command1, Qt::LeftButton);
        QTRY_COMPARE(form->state(), State::Error);
        // The clock starts before the press, so an error that came earlier than 300 ms would have
        // had another cause than the time limit.
        QVERIFY(clock.elapsed() >= 300);
        verifyShows(*form, State::Error, timedOutStatus2);
        QCOMPARE(server.requests, QStringList{curver}); // the detail file is never asked for
        QTRY_COMPARE(server.openConnections, 0);
    }

    // The version file already names a newer version, yet without the detail file the check ends
    // in Error and no update is offered.
    void silentDetailServerTimesOut()
    {
        LocalHttpServer server;
        server.replies[curver] = {200, nextVersion, false};
        server.replies[curverdtl] = {200, {}, true};
        auto form = openForm(server.base(), 300ms);
        QTest::mouseClick(form->Command1, Qt::LeftButton);
        QTRY_COMPARE(form->state(), State::Error);
        QCOMPARE(server.requests, (QStringList{curver, curverdtl}));
        verifyShows(*form, State::Error, timedOutStatus2);
    }

    void errorThenCheckAgainRunsAnew()
    {
        LocalHttpServer server;
        server.replies[curver] = {404, "404", false};
        auto form = openForm(server.base());
        QTest::mouseClick(form->Command1, Qt::LeftButton);
        QTRY_COMPARE(form->state(), State::Error);

        // The server looks up the new replies for the second check, while server.requests keeps
        // counting: one path from the failed check, then two from the successful one.
        server.replies[curver] = {200, nextVersion, false};
        server.replies[curverdtl] = {200, "3.2.2", false};
        QTest::keyClick(form.get(), Qt::Key_Return); // the focused Check button
        // The state has to be Checking directly after the key press, with the error's texts and
        // picture already replaced.
        verifyShows(*form, State::Checking);
        QTRY_COMPARE(form->state(), State::UpdateAvailable);
        QCOMPARE(form->lblStatus->text(), updateStatus("3.2.2"));
        QCOMPARE(server.requests, (QStringList{curver, curver, curverdtl}));
    }

    void closingDuringCheckCancelsIt_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "Cancel";
        QTest::newRow("Esc") << "Esc";
        QTest::newRow("close box") << "close box";
    }
    void closingDuringCheckCancelsIt()
    {
        QFETCH(QString, how);
        LocalHttpServer server;
        server.replies[curver] = {200, {}, true};
        auto form = openForm(server.base());
        QTest::mouseClick(form->Command1, Qt::LeftButton);
        // The request is on its way, not only the connection made: a request
        // dropped before it is sent leaves the connection open for reuse.
        QTRY_COMPARE(server.requests, QStringList{curver});
        QCOMPARE(server.openConnections, 1);
        QVERIFY(form->checkRunning());

        if (how == QLatin1String("Cancel"))
            QTest::mouseClick(form->Command3, Qt::LeftButton);
        else if (how == QLatin1String("Esc"))
            QTest::keyClick(form.get(), Qt::Key_Escape);
        else
            form->close();
        QVERIFY(!form->isVisible());
        QVERIFY(!form->checkRunning());
        QTRY_COMPARE(server.openConnections, 0); // the request was dropped, not left running
        QCOMPARE(form->state(), State::Checking);
    }

    void downloadHandsOverInstallerAddress()
    {
        LocalHttpServer server;
        server.replies[curver] = {200, nextVersion, false};
        server.replies[curverdtl] = {200, "3.2.2", false};
        auto form = openForm(server.base());
        QList<QPair<QUrl, QWidget *>> downloads;
        // Replacing the callback keeps the test from downloading anything and records the address
        // and owner window passed on.
        form->download = [&downloads](const QUrl &url, QWidget *owner) { downloads.append({url, owner}); };
        QTest::mouseClick(form->Command1, Qt::LeftButton);
        QTRY_COMPARE(form->state(), State::UpdateAvailable);

        // The installer is expected on the same server as the two version files, with only the
        // path exchanged.
        QUrl installer = server.base();
        installer.setPath(corvane::addresses::pathInstaller);
        QTest::keyClick(form.get(), Qt::Key_Return); // Download holds the focus
        QTest::mouseClick(form->Command2, Qt::LeftButton); // and may be pressed again
        QCOMPARE(downloads.size(), 2);
        for (const auto &[url, owner] : downloads) {
            QCOMPARE(url, installer);
            QCOMPARE(owner, form.get());
        }
        QCOMPARE(form->state(), State::UpdateAvailable); // nothing else changes
        QVERIFY(form->isVisible());
    }

    void productionSourceIsTheVendorOverHttps()
    {
        // Nothing is fetched here; only the addresses are looked at.
        frmUpdate form;
        QList<QUrl> downloads;
        form.download = [&downloads](const QUrl &url, QWidget *) { downloads << url; };
        // click() works on a hidden button as long as it is enabled, so no check has to run first.
        form.Command2->click();
        QCOMPARE(downloads, QList<QUrl>{QUrl(corvane::addresses::vendorSite + corvane::addresses::pathInstaller)});
        QCOMPARE(downloads.first().scheme(), QStringLiteral("https"));
    }
};

// QTEST_MAIN creates the application object that the widgets in these tests need.
QTEST_MAIN(tst_Update)
#include "tst_update.moc"
