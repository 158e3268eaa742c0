// Every window of pagewright, as a screen reader sees it: the walk starts at
// the chooser and presses every button and link, reaching the windows and
// messages they open.

#include "AccessibilityWalk.h"
#include "windows/frmMain.h"

#include <QDesktopServices>
#include <QTest>
#include <QUrl>

class tst_Accessibility : public QObject
{
    Q_OBJECT

public slots:
    void open(const QUrl &url) { opened << url; }

private:
    QList<QUrl> opened;

private slots:
    void initTestCase()
    {
        // Outside links are recorded, not opened.
        for (const char *scheme : {"http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }

    void cleanupTestCase()
    {
        for (const char *scheme : {"http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    // Every control a person operates, in every window the program can open,
    // has a name that says what it does and is reached by the keyboard.
    void everyWindowNamesItsControls()
    {
        QStringList faults;
        a11y::WindowExplorer explorer;
        explorer.onWindow = [&faults](QWidget *window) {
            for (const QString &fault : a11y::controlFaults(window))
                faults << a11y::windowKey(window) + QStringLiteral(": ") + fault;
        };

        frmMain chooser;
        bool done = false;
        // "Exit" closes the chooser; it is shown again until the walk is through.
        for (int opening = 0; opening < 50 && !done; ++opening) {
            chooser.show();
            QVERIFY(QTest::qWaitForWindowExposed(&chooser));
            done = explorer.explore(&chooser);
        }
        QVERIFY(done);

        qInfo().noquote() << "windows reached:\n " << explorer.reached.join(QStringLiteral("\n  "));
        // A window is known by its class or, for the one folder chooser class
        // that serves both page windows, by its object name: the key's first
        // and last words.
        for (const char *form : {"frmMain", "frmSL", "frmML", "frmDir", "frmDir2", "frmPaypal", "QMessageBox"})
            QVERIFY2(std::any_of(explorer.reached.cbegin(), explorer.reached.cend(),
                                 [form](const QString &key) {
                                     return key.section(QLatin1Char(' '), 0, 0) == QLatin1String(form)
                                         || key.section(QLatin1Char(' '), -1) == QLatin1String(form);
                                 }),
                     form);
        QVERIFY(!opened.isEmpty()); // links were pressed
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(tst_Accessibility)
#include "tst_accessibility.moc"
