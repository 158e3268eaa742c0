// The update check's decision from the vendor's two files: no window, no network.
#include "UpdateDecision.h"
#include "Version.h"

#include <QTest>

using UpdateDecision::Outcome;

Q_DECLARE_METATYPE(UpdateDecision::Outcome)

class tst_UpdateDecision : public QObject
{
    Q_OBJECT

private slots:
    // The expected results rest on three-character texts: the number in front is compared with the
    // program's own, and a text of another length is an error. PACKVIEW_VERSION_DIGITS must
    // therefore lie between 101 and 998, so that both neighbours keep three digits.
    void versionText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Outcome>("outcome");
        // The program's own version as the vendor's file writes it, and its neighbours.
        const int ours = PACKVIEW_VERSION_DIGITS;
        QTest::newRow("equal") << QString::number(ours) << Outcome::UpToDate;
        QTest::newRow("greater") << QString::number(ours + 1) << Outcome::UpdateAvailable;
        // An older number in the file is no error; it just offers nothing newer.
        QTest::newRow("smaller") << QString::number(ours - 1) << Outcome::UpToDate;
        QTest::newRow("line break after") << QString::number(ours) + "\n" << Outcome::Error;
        QTest::newRow("two characters") << "99" << Outcome::Error;
        QTest::newRow("empty") << "" << Outcome::Error;
        QTest::newRow("no number") << "abc" << Outcome::Error;
        // Three characters long, but without a digit: the right length alone does not make a
        // version.
        QTest::newRow("sign only") << "-  " << Outcome::Error;
        QTest::newRow("number then letter") << "4a1" << Outcome::UpToDate; // reads 4
        QTest::newRow("blanks skipped") << "3 5" << Outcome::UpToDate;            // 35
        // The blank counts towards the length, so " 99" is accepted where "99" is not.
        QTest::newRow("leading blank") << " 99" << Outcome::UpToDate;
        // Read as the decimal 9.9, not as 99 with the point dropped.
        QTest::newRow("fraction") << "9.9" << Outcome::UpToDate;
        QTest::newRow("plus sign") << "+99" << Outcome::UpToDate;
        QTest::newRow("largest") << "999" << Outcome::UpdateAvailable;
    }
    void versionText()
    {
        QFETCH(QString, text);
        QFETCH(Outcome, outcome);
        QCOMPARE(UpdateDecision::decide(text), outcome);
    }

    void leadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        QTest::addColumn<bool>("found");
        QTest::newRow("digits") << "321" << 321.0 << true;
        QTest::newRow("stops at letter") << "32x1" << 32.0 << true;
        QTest::newRow("blanks between digits") << " 3 2 1" << 321.0 << true;
        QTest::newRow("negative") << "-12" << -12.0 << true;
        QTest::newRow("fraction") << "1.25z" << 1.25 << true;
        // The number is 0 both here and for a real zero; only the found flag tells them apart.
        QTest::newRow("point only") << "." << 0.0 << false;
        QTest::newRow("letters") << "abc" << 0.0 << false;
        QTest::newRow("tab is no blank") << "\t12" << 0.0 << false;
    }
    void leadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(double, number);
        QFETCH(bool, found);
        // Starts as the opposite of the expected flag, so the test fails if leadingNumber leaves
        // it unwritten.
        bool wasFound = !found;
        QCOMPARE(UpdateDecision::leadingNumber(text, &wasFound), number);
        QCOMPARE(wasFound, found);
    }

    // Usable means a complete transfer, a success status and a size up to and including
    // maxReplySize.
    void replyUsable_data()
    {
        QTest::addColumn<bool>("complete");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("usable");
        QTest::newRow("200") << true << 200 << 3 << true;
        // An empty body is usable, which is why an empty detail file still leads to an offered
        // update.
        QTest::newRow("204 empty") << true << 204 << 0 << true;
        QTest::newRow("301") << true << 301 << 3 << false;
        QTest::newRow("404") << true << 404 << 3 << false;
        QTest::newRow("no status") << true << 0 << 3 << false;
        QTest::newRow("failed transfer") << false << 200 << 3 << false;
        QTest::newRow("at the cap") << true << 200 << int(UpdateDecision::maxReplySize) << true;
        QTest::newRow("over the cap") << true << 200 << int(UpdateDecision::maxReplySize) + 1 << false;
    }
    void replyUsable()
    {
        QFETCH(bool, complete);
        QFETCH(int, status);
        QFETCH(int, size);
        QFETCH(bool, usable);
        const UpdateDecision::FetchedFile file{complete, status, QByteArray(size, '3')};
        QCOMPARE(UpdateDecision::usable(file), usable);
        // An unusable detail file spoils a good version file too.
        const UpdateDecision::FetchedFile good{true, 200, QByteArray::number(PACKVIEW_VERSION_DIGITS + 1)};
        // The row's file takes the place of the detail file here. The version file names ours + 1,
        // so the outcome depends on the detail alone: UpdateAvailable or Error.
        QCOMPARE(UpdateDecision::decide(good, file), usable ? Outcome::UpdateAvailable : Outcome::Error);
    }
};

// The guiless main creates a QCoreApplication, so this test runs without a display.
QTEST_GUILESS_MAIN(tst_UpdateDecision)
#include "tst_updatedecision.moc"
