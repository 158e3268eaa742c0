// The real pagewright program run from the command line: the page it writes
// is the page the windows write, its checks and messages are theirs, and a
// failed write, a file-size limit included, ends it with a message and a
// non-zero exit code.
#include "ModalHelper.h"
#include "frmML.h"
#include "frmSL.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#ifdef Q_OS_LINUX
#include <linux/capability.h>
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace {

struct Run {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString out, err;
};

// Runs the program as a user does: no display, the file-size signal at its
// default (so only the program itself can turn it into an error), and with
// `wrapper` (such as prlimit) in front of it.
Run run(const QStringList &arguments, const QStringList &wrapper = {}, std::function<void()> inChild = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QLatin1String(name));
    process.setProcessEnvironment(env);
    process.setChildProcessModifier([inChild] {
        std::signal(SIGXFSZ, SIG_DFL);
        if (inChild)
            inChild();
    });
    const QString program = QStringLiteral(PAGEWRIGHT_BINARY);
    if (wrapper.isEmpty())
        process.start(program, arguments);
    else
        process.start(wrapper.first(), wrapper.mid(1) + QStringList{program} + arguments);
    Run result;
    if (!process.waitForFinished(60000))
        return result;
    result.exitCode = process.exitCode();
    result.status = process.exitStatus();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList entriesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool canDropFileOverride()
{
#ifdef Q_OS_LINUX
    if (geteuid() != 0)
        return true; // an ordinary user has no override to drop
    return prctl(PR_CAPBSET_READ, CAP_SETPCAP) == 1;
#else
    return false;
#endif
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void sameAsTheWindows_data();
    void sameAsTheWindows();
    void refused_data();
    void refused();
    void fileSizeLimit();
    void usage_data();
    void usage();
};

void TestCommandLine::sameAsTheWindows_data()
{
    QTest::addColumn<bool>("htmlCode");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("name");

    QTest::newRow("single URL") << false << QStringLiteral("https://www.example.com/order.php?item=7&ref=\"home\"")
                                << QStringLiteral("sales@example.com") << QStringLiteral("index");
    QTest::newRow("single URL, non-Latin and a non-breaking space")
        << false << QStringLiteral("https://shop.example/\u041a?a=1\u00a0&b=<2>") << QStringLiteral("caf\u00e9@\u0416.example")
        << QStringLiteral("offer \u00e9t\u00e9");
    QTest::newRow("html code, several lines, script")
        << true
        << QStringLiteral("<form action=\"https://pay.example/\" method=\"post\">\n<input type=\"hidden\" value=\"a\u00a0b\">\n"
                          "<script>var t = '\u041a\u0443\u043f\u0438\u0442\u044c \U0001F600';</script>\n</form>")
        << QStringLiteral("sales@example.com") << QStringLiteral("code");
}

// The same values give the same bytes from the command line as from the window.
void TestCommandLine::sameAsTheWindows()
{
    QFETCH(bool, htmlCode);
    QFETCH(QString, order);
    QFETCH(QString, email);
    QFETCH(QString, name);

    QTemporaryDir fromWindow, fromCommandLine;
    std::unique_ptr<QDialog> window;
    QPushButton *generate = nullptr;
    if (htmlCode) {
        auto *w = new frmML;
        window.reset(w);
        w->Text8->setPlainText(order);
        w->Text9->setText(email), w->Text10->setText(QDir::toNativeSeparators(fromWindow.path())), w->Text11->setText(name);
        generate = w->Command1;
    } else {
        auto *w = new frmSL;
        window.reset(w);
        w->Text8->setText(order);
        w->Text9->setText(email), w->Text10->setText(QDir::toNativeSeparators(fromWindow.path())), w->Text11->setText(name);
        generate = w->Command1;
    }
    window->show();
    {
        MessageCatcher catcher;
        QTest::mouseClick(generate, Qt::LeftButton);
        QCOMPARE(catcher.message.title, QStringLiteral("Done!"));
    }

    QStringList arguments{QStringLiteral("--email"), email, QStringLiteral("--folder"), fromCommandLine.path(),
                          QStringLiteral("--name"), name};
    QTemporaryDir codeFolder;
    if (htmlCode) {
        const QString codeFile = codeFolder.filePath(QStringLiteral("code.txt"));
        QFile file(codeFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(order.toUtf8());
        file.close();
        arguments << QStringLiteral("--order-code-file") << codeFile;
    } else {
        arguments << QStringLiteral("--single-url") << order;
    }
    const Run result = run(arguments);
    QCOMPARE(result.status, QProcess::NormalExit);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QStringLiteral("Done! Sales Page Created Successfully!\n"));

    const QString file = name + QLatin1String(".html");
    QCOMPARE(entriesIn(fromCommandLine.path()), QStringList{file});
    const QByteArray page = readAll(fromCommandLine.filePath(file));
    QVERIFY(page.endsWith("</html>\r\n\r\n"));
    QCOMPARE(page, readAll(fromWindow.filePath(file)));
}

// Each check of the windows, with its message on standard error, exit code 1
// and nothing written.
void TestCommandLine::refused_data()
{
    QTest::addColumn<QStringList>("arguments"); // "FOLDER" stands for an empty folder
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("unwritable");        // 0: no, 1: a file, 2: read-only folder,
                                                // 3: no, but FOLDER/huge is a file of 16 MB + 1 byte

    const QString complete = QStringLiteral("Error! Please complete all fields!\n");
    const QStringList url{QStringLiteral("--single-url"), QStringLiteral("https://a.example/")};
    const QStringList mail{QStringLiteral("--email"), QStringLiteral("a@b.example")};
    const QStringList folder{QStringLiteral("--folder"), QStringLiteral("FOLDER")};
    auto name = [](const char *n) { return QStringList{QStringLiteral("--name"), QString::fromUtf8(n)}; };

    QTest::newRow("empty order link") << (QStringList{"--single-url", ""} + mail + folder) << complete << 0;
    QTest::newRow("empty e-mail") << (url + QStringList{"--email", ""} + folder) << complete << 0;
    QTest::newRow("no e-mail") << (url + folder) << complete << 0;
    QTest::newRow("empty page name") << (url + mail + folder + name("")) << complete << 0;
    QTest::newRow("line breaks only") << (url + QStringList{"--email", "\n"} + folder) << complete << 0;
    QTest::newRow("bad name") << (url + mail + folder + name("../up"))
                              << "Error! The page name \"../up\" cannot be used as a file name." << 0;
    QTest::newRow("device name") << (url + mail + folder + name("com1")) << "names of devices" << 0;
    QTest::newRow("folder missing") << (url + mail + QStringList{"--folder", "FOLDER/missing"})
                                    << "Error! The sales page could not be written to the file" << 0;
    QTest::newRow("folder is a file") << (url + mail + QStringList{"--folder", "FOLDER/file"})
                                      << "Error! The sales page could not be written to the file" << 1;
    QTest::newRow("read-only folder") << (url + mail + folder)
                                      << "Error! The sales page could not be written to the file" << 2;
    const QString tooLarge = QStringLiteral("is larger than 16 MB");
    QTest::newRow("order code without end") << (QStringList{"--order-code-file", "/dev/zero"} + mail + folder)
                                            << tooLarge << 0;
    QTest::newRow("order code too large") << (QStringList{"--order-code-file", "FOLDER/huge"} + mail + folder)
                                          << tooLarge << 3;
    QTest::newRow("order code is a folder") << (QStringList{"--order-code-file", "FOLDER"} + mail + folder)
                                            << "Error! The order code could not be read from the file" << 0;
}

void TestCommandLine::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QFETCH(int, unwritable);

    QTemporaryDir dir;
    arguments.replaceInStrings(QStringLiteral("FOLDER"), dir.path());
    if (unwritable == 1) {
        QFile file(dir.filePath(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    if (unwritable == 3) {
        QFile huge(dir.filePath(QStringLiteral("huge")));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.resize(16 * 1024 * 1024 + 1)); // sparse: no disk space used
    }
    const QStringList before = entriesIn(dir.path());
    std::function<void()> inChild;
    if (unwritable == 2) {
        if (!canDropFileOverride())
            QSKIP("root without CAP_SETPCAP cannot give up its right to write anywhere");
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                                      | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
#ifdef Q_OS_LINUX
        inChild = [] {
            prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE);
            prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH);
        };
#endif
    }

    const Run result = run(arguments, {}, inChild);
    if (unwritable == 2)
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(result.status, QProcess::NormalExit);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.startsWith(QStringLiteral("Error! ")), qPrintable(result.err));
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QVERIFY(!result.err.contains(QStringLiteral("Done!")));
    QCOMPARE(entriesIn(dir.path()), before);
}

// Under a file-size limit smaller than the page, the program lives on to say
// that the page could not be written, and the earlier page stays whole.
void TestCommandLine::fileSizeLimit()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("index.html"));
    const QByteArray earlier = "<html>the earlier page</html>\r\n";
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(earlier);
    old.close();

    const Run result = run({QStringLiteral("--single-url"), QStringLiteral("https://a.example/"), QStringLiteral("--email"),
                            QStringLiteral("a@b.example"), QStringLiteral("--folder"), dir.path()},
                           {QStringLiteral("prlimit"), QStringLiteral("--fsize=8192"), QStringLiteral("--")});
    QCOMPARE(result.status, QProcess::NormalExit); // not ended by SIGXFSZ
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.startsWith(QStringLiteral("Error! The sales page could not be written to the file\n")
                                   + QDir::toNativeSeparators(path) + QLatin1String("\n\n")),
             qPrintable(result.err));
    QVERIFY2(result.err.contains(QStringLiteral("File too large")), qPrintable(result.err));
    QCOMPARE(readAll(path), earlier);
    QCOMPARE(entriesIn(dir.path()), QStringList{QStringLiteral("index.html")});
}

void TestCommandLine::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    QTest::newRow("--help") << QStringList{"--help"} << 0 << "--order-code-file <FILE>" << "";
    QTest::newRow("-h") << QStringList{"-h"} << 0 << "--single-url <URL>" << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "Pagewright 2.0\n" << "";
    QTest::newRow("--help-all") << QStringList{"--help-all"} << 2 << "" << "Unknown option 'help-all'";
    QTest::newRow("unknown option") << QStringList{"--colour", "red"} << 2 << "" << "Unknown option 'colour'";
    QTest::newRow("no kind of order") << QStringList{"--email", "a@b.example"} << 2 << ""
                                      << "give either --single-url or --order-code-file";
    QTest::newRow("both kinds") << QStringList{"--single-url", "x", "--order-code-file", "y", "--email", "z"} << 2 << ""
                                << "give either --single-url or --order-code-file";
    QTest::newRow("stray argument") << QStringList{"--single-url", "x", "--email", "z", "extra"} << 2 << ""
                                    << "unexpected argument 'extra'";
    QTest::newRow("order code file missing") << QStringList{"--order-code-file", "/nonexistent/code", "--email", "z"}
                                             << 1 << "" << "Error! The order code could not be read from the file";
}

void TestCommandLine::usage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    const Run result = run(arguments);
    QCOMPARE(result.status, QProcess::NormalExit);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(out.isEmpty() ? result.out.isEmpty() : result.out.contains(out), qPrintable(result.out));
    QVERIFY2(!result.out.contains(QLatin1String("--help-all")), qPrintable(result.out)); // an option it refuses
    QVERIFY2(err.isEmpty() ? result.err.isEmpty() : result.err.contains(err), qPrintable(result.err));
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
