// Runs the real packview program: its command line, and its window title as
// the window system holds it.
#include "Version.h"
#include "ProductAddresses.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

class tst_PackviewProcess : public QObject
{
    Q_OBJECT

    static QString packview() { return QCoreApplication::applicationDirPath() + QStringLiteral("/packview"); }

    // Listening without naming a port makes the system pick an unused one. The probe closes when
    // it goes out of scope, so the port is free again for the program to bind. 0 means that
    // listening on loopback failed; the caller has to check for it.
    static quint16 freePort()
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost))
            return 0;
        return probe.serverPort();
    }

    // True only if something accepts a connection on loopback within 200 ms. That limit also
    // bounds how long one round of the polling below can block.
    static bool portOpen(quint16 port)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(200);
    }

    // Gives standard output alone; exit code and standard error are dropped. A program that cannot
    // start or needs more than 10 seconds gives an empty string, which the polling for the window
    // title takes as no match yet.
    static QString run(const QString &program, const QStringList &arguments, const QProcessEnvironment &env)
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        if (!process.waitForFinished(10000))
            return {};
        return QString::fromUtf8(process.readAllStandardOutput());
    }

private slots:
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stdoutHas");
        QTest::addColumn<QString>("stderrHas");
        QTest::newRow("help") << QStringList{"--help"} << 0 << "--version" << "";
        QTest::newRow("help, short") << QStringList{"-h"} << 0 << "--licences" << "";
        // The components read from the list beside the program, versions filled in.
        QTest::newRow("licences") << QStringList{"--licences"} << 0 << "Qt WebEngine " + QString::fromLatin1(qVersion()) << "";
        QTest::newRow("version") << QStringList{"--version"} << 0 << "packview " PACKVIEW_VERSION << "";
        QTest::newRow("Qt's platform switch") << QStringList{"-platform", "offscreen"} << 2 << "" << "platform";
        QTest::newRow("Qt's help of its own switches") << QStringList{"--help-all"} << 2 << "" << "help-all";
        QTest::newRow("a file") << QStringList{"page.html"} << 2 << "" << "page.html";
        QTest::newRow("after a double dash") << QStringList{"--", "--webEngineArgs"} << 2 << "" << "webEngineArgs";
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, stdoutHas);
        QFETCH(QString, stderrHas);
        QProcess process;
        // No display at all: answering the command line needs none.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        process.setProcessEnvironment(env);
        process.start(packview(), arguments);
        QVERIFY(process.waitForFinished(30000));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == exitCode, qPrintable(out + err));
        QVERIFY2(out.contains(stdoutHas), qPrintable(out));
        QVERIFY2(err.contains(stderrHas), qPrintable(err));
    }

    // Started without a display it says it needs a graphical session and
    // exits with 1, instead of aborting with Qt's advice to reinstall.
    void withoutDisplaySaysSo_data()
    {
        QTest::addColumn<QString>("display"); // null: none set
        QTest::newRow("no DISPLAY") << QString();
        // The variable is set here but leads to no server, so the row fails a program that only
        // looks whether DISPLAY exists.
        QTest::newRow("DISPLAY of no server") << QStringLiteral(":97");
    }
    void withoutDisplaySaysSo()
    {
        QFETCH(QString, display);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        // Each of these could let the program start after all: a Wayland session is a display too,
        // and an inherited offscreen platform needs none.
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (!display.isNull())
            env.insert(QStringLiteral("DISPLAY"), display);
        process.setProcessEnvironment(env);
        process.start(packview(), {});
        QVERIFY(process.waitForFinished(60000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit); // no abort()
        QCOMPARE(process.exitCode(), 1);
        QVERIFY2(err.contains(QStringLiteral("needs a graphical session")), qPrintable(err));
        QVERIFY2(!err.contains(QStringLiteral("Reinstalling")), qPrintable(err));
    }

    // packview started as a worker of the package index (as the index starts
    // it): the text of each book asked for, page by page, in order; a file
    // that is no PDF comes back unreadable and the worker goes on. It needs
    // no display.
    void servesBookTextToTheIndex()
    {
        const QString book = QCoreApplication::applicationDirPath() + QStringLiteral("/ebooks/home-office-handbook.pdf");
        QTemporaryDir folder;
        QFile notAPdf(folder.filePath(QStringLiteral("broken.pdf")));
        QVERIFY(notAPdf.open(QIODevice::WriteOnly) && notAPdf.write("%PDF-1.4 no more") > 0);
        notAPdf.close();
        QByteArray request;
        QDataStream out(&request, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << qint32(1000) << QStringList{notAPdf.fileName(), book};

        QProcess worker;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        worker.setProcessEnvironment(env);
        worker.start(packview(), {QStringLiteral("--extract-text")});
        QVERIFY(worker.waitForStarted());
        worker.write(request);
        worker.closeWriteChannel();
        QVERIFY(worker.waitForFinished(60000));
        QCOMPARE(worker.exitStatus(), QProcess::NormalExit);
        QCOMPARE(worker.exitCode(), 0);

        QDataStream in(worker.readAllStandardOutput());
        in.setVersion(QDataStream::Qt_6_0);
        bool readable = true;
        bool locked = true;
        bool cut = true;
        QString title;
        QStringList pages;
        in >> readable >> title >> pages >> locked >> cut;
        QVERIFY(!readable);
        QVERIFY(!locked);
        QVERIFY(pages.isEmpty());
        in >> readable >> title >> pages >> locked >> cut;
        QVERIFY(readable);
        QVERIFY(!cut);
        QCOMPARE(title, QStringLiteral("The Home Office Handbook"));
        QCOMPARE(pages.size(), 12);
        QVERIFY(pages.at(5).contains(QStringLiteral("receipt")));
        QCOMPARE(in.status(), QDataStream::Ok);
        QVERIFY(in.atEnd());
    }

    // The engine's own switches after --webEngineArgs never reach it: the
    // program refuses them, and no debugging port opens at any time.
    void engineArgumentsOpenNoDebuggingPort_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("after --webEngineArgs") << QStringList{"--webEngineArgs", "--remote-debugging-port=%1"};
        QTest::newRow("alone") << QStringList{"--remote-debugging-port=%1"};
    }
    void engineArgumentsOpenNoDebuggingPort()
    {
        QFETCH(QStringList, arguments);
        const quint16 port = freePort();
        QVERIFY(port != 0);
        // The port is known only at run time, so the rows carry %1 in its place. An argument
        // without %1 stays as it is.
        arguments.replaceInStrings(QStringLiteral("%1"), QString::number(port));
        QProcess process;
        // Offscreen, from the test's environment, but without engine flags of
        // the environment's own: while those are set the engine ignores argv.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
        process.setProcessEnvironment(env);
        process.start(packview(), arguments);
        bool opened = false;
        // The result is read from `opened` and the process state below.
        (void)QTest::qWaitFor(
            [&] {
                // Once true, `opened` stays true, so a port that opens briefly and closes again
                // still counts. The wait ends early when the program exits, which is the expected
                // course.
                opened = opened || portOpen(port);
                return opened || process.state() == QProcess::NotRunning;
            },
            30000);
        // A program that is still running has refused nothing. It is ended here so that it does
        // not outlive the checks, which may return early.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
        QVERIFY2(!opened, "a debugging port opened");
        QCOMPARE(process.exitCode(), 2);
        // Only the row with two arguments must name the switch; for the single argument the exit
        // code decides.
        QVERIFY(QString::fromUtf8(process.readAllStandardError()).contains(QStringLiteral("webEngineArgs"))
                || arguments.size() == 1);
    }

    // Without HOME the settings go to the home folder the user database
    // names, never under "/". The first start writes the store at once (the
    // first-run step), which is what this looks for.
    void settingsWithoutHomeGoToTheUsersHome()
    {
        // The entry lies in storage that a later lookup may overwrite, so the path is copied into
        // a QString at once.
        const passwd *user = getpwuid(getuid());
        QVERIFY(user && user->pw_dir && *user->pw_dir);
        const QString store = QString::fromLocal8Bit(user->pw_dir) + QStringLiteral("/.config/Corvane eBook Package.ini");
        const QString underRoot = QStringLiteral("/.config/Corvane eBook Package.ini");
        // A file left there earlier would make the last check fail without the program having
        // written it.
        QVERIFY2(!QFile::exists(underRoot), "a store under / is there already");
        // The user's own store is put back as it was.
        QByteArray kept;
        // Kept apart from the content, since an empty store must come back as an empty file and a
        // store that was absent must stay absent.
        const bool existed = QFile::exists(store);
        if (existed) {
            QFile file(store);
            QVERIFY(file.open(QIODevice::ReadOnly));
            kept = file.readAll();
        }
        // A failing check returns from the function, so the store is restored by a guard set
        // before the file is removed. The process is declared later and therefore destroyed first,
        // so it can no longer write when the guard runs.
        const auto putBack = qScopeGuard([&] {
            QFile::remove(store);
            if (existed) {
                QFile file(store);
                if (file.open(QIODevice::WriteOnly))
                    file.write(kept);
            }
        });
        // With the old store gone, a file found there later comes from this start.
        QFile::remove(store);

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("HOME"));
        // XDG_CONFIG_HOME would name the settings folder by itself and hide what happens without
        // HOME.
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        process.setProcessEnvironment(env);
        process.start(packview(), {});
        QVERIFY(process.waitForStarted());
        // Stops as soon as the program dies as well; the check after the kill tells the two
        // outcomes apart.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(store) || process.state() == QProcess::NotRunning, 30000);
        process.kill();
        process.waitForFinished();
        QVERIFY2(QFile::exists(store), qPrintable(store));
        QVERIFY(!QFile::exists(underRoot));
    }

    // Under X11 the title bar shows _NET_WM_NAME: it must be the caption alone.
    void windowTitleThroughWindowSystem()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString xwininfo = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));
        const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
        QVERIFY2(!xvfb.isEmpty() && !xwininfo.isEmpty() && !xprop.isEmpty(), "Xvfb and x11-utils are needed");

        // -noreset: the server would reset, refusing connections meanwhile,
        // when xwininfo below leaves before the program has connected.
        QProcess server;
        server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp"), QStringLiteral("-noreset")});
        QVERIFY(server.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(server.canReadLine(), 20000);
        const QString display = QLatin1Char(':') + QString::fromLatin1(server.readLine().trimmed());

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(packview(), QStringList());
        QVERIFY(program.waitForStarted());

        const QString caption = QStringLiteral("Corvane eBook Package v" PACKVIEW_VERSION " - ") + corvane::addresses::vendorHost;
        // The main window: the top-level window whose name begins with the caption.
        const QRegularExpression line(QStringLiteral("^\\s*(0x[0-9a-f]+) \"%1").arg(QRegularExpression::escape(caption)),
                                      QRegularExpression::MultilineOption);
        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(window = line.match(run(xwininfo, {QStringLiteral("-display"), display, QStringLiteral("-root"),
                                                 QStringLiteral("-tree")},
                                      env))
                           .captured(1))
                 .isEmpty()
                || program.state() == QProcess::NotRunning,
            60000);
        const QString shown = run(xprop, {QStringLiteral("-display"), display, QStringLiteral("-id"), window,
                                           QStringLiteral("_NET_WM_NAME")},
                                  env);
        program.kill();
        program.waitForFinished();
        server.kill();
        server.waitForFinished();
        QVERIFY2(!window.isEmpty(), "no main window appeared");
        QCOMPARE(shown.trimmed(), QStringLiteral("_NET_WM_NAME(UTF8_STRING) = \"%1\"").arg(caption));
    }
};

// The test needs only a QCoreApplication, so it can run where there is no display.
QTEST_GUILESS_MAIN(tst_PackviewProcess)
#include "tst_packview_process.moc"
