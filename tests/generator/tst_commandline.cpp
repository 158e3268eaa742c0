// The real pagewright program run from the command line: the page it writes
// is the page the windows write, its checks and messages are theirs, and a
// failed write, a file-size limit included, ends it with a message and a
// non-zero exit code. The default folder holds a working page, doubtful
// values need --force, names reach the terminal escaped, and --batch writes
// many pages in one run.
#include "TestFiles.h"
#include "ModalHelper.h"
#include "frmML.h"
#include "frmSL.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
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
    QByteArray outBytes, errBytes;
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Runs the program as a user does: no display, the file-size signal at its
// default (so only the program itself can turn it into an error), and with
// `wrapper` (such as prlimit) in front of it.
Run run(const QStringList &arguments, const QStringList &wrapper = {}, std::function<void()> inChild = {},
        const QString &home = QString())
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QLatin1String(name));
    if (!home.isEmpty()) {
        // A new user: no documents folder of their own yet.
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QLatin1String("/.config"));
    }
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
    result.outBytes = process.readAllStandardOutput();
    result.errBytes = process.readAllStandardError();
    result.out = QString::fromUtf8(result.outBytes);
    result.err = QString::fromUtf8(result.errBytes);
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
    void defaultFolder();
    void siteFilesKept();
    void contentsLinksBack();
    void forced_data();
    void forced();
    void controlCharactersEscaped_data();
    void controlCharactersEscaped();
    void batch();
    void batchAllWritten();
    void batchRefused_data();
    void batchRefused();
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
    const QString file = name + QLatin1String(".html");
    QCOMPARE(result.err, QStringLiteral("Done! Sales Page Created Successfully!\n\nThe page is the file\n%1\n\nCopied beside "
                                        "it from the sales site, where they were missing: contents.html and %2 "
                                        "pictures in images/.\n")
                             .arg(QDir::toNativeSeparators(fromCommandLine.filePath(file)))
                             .arg(filesBelow(fromCommandLine.path()).size() - 2));
    QStringList entries{QStringLiteral("contents.html"), file, QStringLiteral("images")};
    entries.sort();
    QCOMPARE(entriesIn(fromCommandLine.path()), entries);
    QCOMPARE(filesBelow(fromCommandLine.path()), filesBelow(fromWindow.path()));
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
    QTest::newRow("empty folder") << (url + mail + QStringList{"--folder", ""})
                                  << "Error! Please choose the folder to save the page in." << 0;
    const QString force = QStringLiteral("Give --force to write the page anyway.");
    for (const char *link : {"   ", "pay.example/buy", "<a href=\"https://pay.example/\">Buy</a>", "javascript:x()"})
        QTest::addRow("order link %s", link) << (QStringList{"--single-url", link} + mail + folder)
                                            << "is not a complete web address beginning with http:// or https://" << 0;
    QTest::newRow("order link without --force")
        << (QStringList{"--single-url", "pay.example/buy"} + mail + folder) << force << 0;
    for (const char *address : {"a@b.example\nBcc: x", "   ", "a@b.example,c@d.example", "sales", "a@b.example?bcc=c@d"})
        QTest::addRow("e-mail %s", address) << (url + QStringList{"--email", address} + folder)
                                           << "is not one address" << 0;
    QTest::newRow("e-mail with a header, shown escaped")
        << (url + QStringList{"--email", "a@b.example\nBcc: x"} + folder) << "\"a@b.example\\x0ABcc: x\"" << 0;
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

    const bool rootPageBefore = QFileInfo::exists(QStringLiteral("/index.html"));
    const Run result = run(arguments, {}, inChild);
    if (unwritable == 2)
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(result.status, QProcess::NormalExit);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.startsWith(QStringLiteral("Error! ")), qPrintable(result.err));
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QVERIFY(!result.err.contains(QStringLiteral("Done!")));
    QCOMPARE(entriesIn(dir.path()), before);
    QCOMPARE(QFileInfo::exists(QStringLiteral("/index.html")), rootPageBefore);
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

    // A batch, which does not wait for the disk page by page, fails alike:
    // each row says so, the earlier page stays whole, no temporary file stays.
    const QString csv = dir.filePath(QStringLiteral("pages.csv"));
    writeFile(csv, "name,single-url,email\nindex,https://a.example/,a@b.example\nother,https://a.example/,a@b.example\n");
    const Run batch = run({QStringLiteral("--batch"), csv, QStringLiteral("--folder"), dir.path()},
                          {QStringLiteral("prlimit"), QStringLiteral("--fsize=8192"), QStringLiteral("--")});
    QCOMPARE(batch.status, QProcess::NormalExit);
    QCOMPARE(batch.exitCode, 1);
    const QStringList lines = batch.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    for (const QString &line : lines)
        QVERIFY2(line.contains(QStringLiteral("Error! The sales page could not be written")) && line.contains(QStringLiteral("File too large")),
                 qPrintable(line));
    QCOMPARE(readAll(path), earlier);
    QCOMPARE(entriesIn(dir.path()), (QStringList{QStringLiteral("index.html"), QStringLiteral("pages.csv")}));
}

// Without --folder, a new user's page goes to "Sales Page" in their documents
// folder, made on first use, with the site's pictures and product list beside
// it: every local picture and link of the page is there.
void TestCommandLine::defaultFolder()
{
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("Documents/Sales Page"));
    const Run result = run({QStringLiteral("--single-url"), QStringLiteral("https://pay.example/buy"),
                            QStringLiteral("--email"), QStringLiteral("sales@shop.example")},
                           {}, {}, home.path());
    QCOMPARE(result.exitCode, 0);
    const QString page = folder + QLatin1String("/index.html");
    QVERIFY2(result.err.startsWith(QStringLiteral("Done! Sales Page Created Successfully!\n\nThe page is the file\n")
                                   + QDir::toNativeSeparators(page) + QLatin1String("\n\nCopied beside it")),
             qPrintable(result.err));
    QVERIFY(result.err.contains(QStringLiteral("contents.html and ")));

    const QString html = QString::fromUtf8(readAll(page));
    const QRegularExpression local(QStringLiteral("(?:src|href)=\"((?:images/)?[\\w@.-]+\\.(?:gif|jpg|png|html))\""));
    QStringList targets;
    for (auto it = local.globalMatch(html); it.hasNext();)
        targets << it.next().captured(1);
    QVERIFY(targets.size() >= 22);
    QVERIFY(targets.contains(QStringLiteral("contents.html")));
    for (const QString &target : std::as_const(targets))
        QVERIFY2(QFileInfo::exists(folder + QLatin1Char('/') + target), qPrintable(target));
    // The pictures are the site's own, not packview's.
    QCOMPARE(readAll(folder + QLatin1String("/images/order2.jpg")), readAll(QStringLiteral(":/site/images/order2.jpg")));
}

// Files already beside the page are never replaced, and the message says
// that nothing was copied.
void TestCommandLine::siteFilesKept()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("images")));
    writeFile(dir.filePath(QStringLiteral("images/order2.jpg")), "my own button");
    const QStringList arguments{QStringLiteral("--single-url"), QStringLiteral("https://pay.example/buy"),
                                QStringLiteral("--email"), QStringLiteral("sales@shop.example"),
                                QStringLiteral("--folder"), dir.path()};
    const Run first = run(arguments);
    QCOMPARE(first.exitCode, 0);
    QVERIFY2(first.err.contains(QStringLiteral("contents.html and ")), qPrintable(first.err));
    QCOMPARE(readAll(dir.filePath(QStringLiteral("images/order2.jpg"))), QByteArray("my own button"));
    const QStringList files = filesBelow(dir.path());

    writeFile(dir.filePath(QStringLiteral("contents.html")), "my own list");
    const Run second = run(arguments);
    QCOMPARE(second.exitCode, 0);
    QVERIFY2(!second.err.contains(QStringLiteral("Copied")), qPrintable(second.err));
    QCOMPARE(readAll(dir.filePath(QStringLiteral("contents.html"))), QByteArray("my own list"));
    QCOMPARE(filesBelow(dir.path()), files);
}

// The product list copied beside a page leads back to that page.
void TestCommandLine::contentsLinksBack()
{
    QTemporaryDir dir;
    const Run result = run({QStringLiteral("--single-url"), QStringLiteral("https://pay.example/buy"),
                            QStringLiteral("--email"), QStringLiteral("sales@shop.example"),
                            QStringLiteral("--folder"), dir.path(), QStringLiteral("--name"), QStringLiteral("offer")});
    QCOMPARE(result.exitCode, 0);
    const QByteArray contents = readAll(dir.filePath(QStringLiteral("contents.html")));
    QVERIFY(contents.contains("<a href=\"offer.html\">"));
    QVERIFY(!contents.contains("index.html"));
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("offer.html"))));
}

// With --force a doubtful value is written as given, after a warning.
void TestCommandLine::forced_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<int>("warnings");
    QTest::newRow("order link") << "pay.example/buy" << "a@b.example" << QByteArray("<a href=\"\r\npay.example/buy\">") << 1;
    QTest::newRow("e-mail with a line break")
        << "https://pay.example/" << "a@b.example\nBcc: x" << QByteArray("mailto:\r\na@b.exampleBcc: x\">") << 1;
    QTest::newRow("both") << "buy.html" << "a b" << QByteArray("<a href=\"\r\nbuy.html\">") << 2;
}

void TestCommandLine::forced()
{
    QFETCH(QString, link);
    QFETCH(QString, email);
    QFETCH(QByteArray, written);
    QFETCH(int, warnings);
    QTemporaryDir dir;
    const Run result = run({QStringLiteral("--single-url"), link, QStringLiteral("--email"), email,
                            QStringLiteral("--folder"), dir.path(), QStringLiteral("--force")});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err.count(QStringLiteral("Warning! ")), warnings);
    QCOMPARE(result.err.count(QStringLiteral("Written as given (--force).")), warnings);
    QVERIFY(result.err.contains(QStringLiteral("Done! ")));
    QVERIFY(readAll(dir.filePath(QStringLiteral("index.html"))).contains(written));
}

// Names and paths reach the terminal with their control characters escaped.
void TestCommandLine::controlCharactersEscaped_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("exitCode");
    const QStringList valid{QStringLiteral("--single-url"), QStringLiteral("https://a.example/"),
                            QStringLiteral("--email"), QStringLiteral("a@b.example")};
    QTest::newRow("page name") << (valid + QStringList{"--folder", "FOLDER", "--name", "a\x1b[31mred"})
                               << "\"a\\x1B[31mred\"" << 1;
    QTest::newRow("folder") << (valid + QStringList{"--folder", "FOLDER/gone\x1b]0;title\x07"})
                            << "gone\\x1B]0;title\\x07/index.html" << 1;
    QTest::newRow("order link") << QStringList{"--single-url", "\x1b[2Jbuy", "--email", "a@b.example", "--folder", "FOLDER"}
                                << "\"\\x1B[2Jbuy\"" << 1;
    // A name that may be written, in the message that names the file.
    QTest::newRow("reordering text") << (valid + QStringList{"--folder", "FOLDER", "--name", "x\u202Elmth.exe"})
                                     << "x\\u202Elmth.exe.html" << 0;
}

void TestCommandLine::controlCharactersEscaped()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, shown);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    arguments.replaceInStrings(QStringLiteral("FOLDER"), dir.path());
    const Run result = run(arguments);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.err.contains(shown), qPrintable(result.err));
    for (const char raw : {'\x1b', '\x07'})
        QVERIFY(!result.errBytes.contains(raw));
    QVERIFY(!result.err.contains(QChar(0x202E)));
}

// One run, one page a row: each row checked and reported on its own line,
// a bad row leaving the others alone, the exit code saying not all were
// written. Each page is the page a single run writes.
void TestCommandLine::batch()
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out + QLatin1String("/shop2")));
    writeFile(dir.filePath(QStringLiteral("code.html")), "<form action=\"https://pay.example/\" method=\"post\">\n"
                                                           "<input type=\"hidden\" name=\"item_name\" value=\"Caf\xc3\xa9\">\n</form>");
    writeFile(dir.filePath(QStringLiteral("pages.csv")),
              "Name,Single URL,Order-Code-File,E-mail,Folder\r\n"
              "first,https://pay.example/buy?id=1,,sales@shop.example,\r\n"
              "\"with, comma\",\"https://pay.example/buy?a=1&b=\"\"2\"\"\",,sales@shop.example,\r\n"
              "coded,,code.html,sales@shop.example,out/shop2\r\n"
              "nolink,pay.example/buy,,sales@shop.example,\r\n"
              "badmail,https://pay.example/,,\"a@b.example\nBcc: x\",\r\n"
              "../up,https://pay.example/,,sales@shop.example,\r\n"
              "both,https://pay.example/,code.html,sales@shop.example,\r\n"
              "nocode,,missing.html,sales@shop.example,\r\n"
              "short,https://pay.example/\r\n"
              "last,https://pay.example/buy?id=9,,sales@shop.example,\r\n");
    const Run result = run({QStringLiteral("--batch"), dir.filePath(QStringLiteral("pages.csv")),
                            QStringLiteral("--folder"), out});
    QCOMPARE(result.status, QProcess::NormalExit);
    QCOMPARE(result.exitCode, 1);
    const QStringList lines = result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList expected = {
        "line 2 (first): Done! ", "line 3 (with, comma): Done! ", "line 4 (coded): Done! ",
        "line 5 (nolink): Error! The order link \"pay.example/buy\" is not a complete web address",
        "line 6 (badmail): Error! The e-mail address \"a@b.example\\x0ABcc: x\" is not one address",
        "line 8 (../up): Error! The page name \"../up\" cannot be used",
        "line 9 (both): Error! The row gives both an order link and an order code file",
        "line 10 (nocode): Error! The order code could not be read from the file",
        "line 11 (short): Error! The row has 2 fields; the header names 5 columns.",
        "line 12 (last): Done! ",
    };
    QCOMPARE(lines.size(), expected.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        QVERIFY2(lines[i].startsWith(expected[i]), qPrintable(lines[i]));
    QVERIFY2(lines[0].contains(QDir::toNativeSeparators(out + QLatin1String("/first.html")))
                 && lines[0].contains(QStringLiteral("contents.html and ")),
             qPrintable(lines[0]));
    QVERIFY2(!lines[1].contains(QStringLiteral("Copied")), qPrintable(lines[1])); // once a folder
    QVERIFY2(lines[2].contains(QStringLiteral("contents.html and ")), qPrintable(lines[2]));
    QCOMPARE(result.err, QStringLiteral("4 of 10 pages written.\n"));

    QCOMPARE(entriesIn(out), (QStringList{"contents.html", "first.html", "images", "last.html", "shop2",
                                          "with, comma.html"}));
    QVERIFY(QFileInfo::exists(out + QLatin1String("/shop2/coded.html")));
    QVERIFY(QFileInfo::exists(out + QLatin1String("/shop2/images/order2.jpg")));
    QVERIFY(readAll(out + QLatin1String("/contents.html")).contains("href=\"first.html\""));

    // The same bytes as a single run.
    QTemporaryDir single;
    QCOMPARE(run({QStringLiteral("--single-url"), QStringLiteral("https://pay.example/buy?a=1&b=\"2\""),
                  QStringLiteral("--email"), QStringLiteral("sales@shop.example"), QStringLiteral("--folder"),
                  single.path(), QStringLiteral("--name"), QStringLiteral("with, comma")})
                 .exitCode,
             0);
    QCOMPARE(readAll(out + QLatin1String("/with, comma.html")), readAll(single.filePath(QStringLiteral("with, comma.html"))));
    QCOMPARE(run({QStringLiteral("--order-code-file"), dir.filePath(QStringLiteral("code.html")), QStringLiteral("--email"),
                  QStringLiteral("sales@shop.example"), QStringLiteral("--folder"), single.path(), QStringLiteral("--name"),
                  QStringLiteral("coded")})
                 .exitCode,
             0);
    QCOMPARE(readAll(out + QLatin1String("/shop2/coded.html")), readAll(single.filePath(QStringLiteral("coded.html"))));
}

// Every row written: exit code 0; --force lets a doubtful row through.
void TestCommandLine::batchAllWritten()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("pages.csv")), "name,single-url,email\n"
                                                           "a,https://pay.example/a,sales@shop.example\n"
                                                           "b,pay.example/b,sales@shop.example\n");
    const Run result = run({QStringLiteral("--batch"), dir.filePath(QStringLiteral("pages.csv")), QStringLiteral("--folder"),
                            dir.path(), QStringLiteral("--force")});
    QCOMPARE(result.exitCode, 0);
    const QStringList lines = result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[1].startsWith(QStringLiteral("line 3 (b): Warning! ")) && lines[1].contains(QStringLiteral(" Done! ")),
             qPrintable(lines[1]));
    QCOMPARE(result.err, QStringLiteral("2 of 2 pages written.\n"));
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("a.html"))));
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("b.html"))));
}

// A batch file that cannot be used writes nothing.
void TestCommandLine::batchRefused_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err");
    QTest::newRow("unknown column") << QByteArray("name,url,email\n") << QStringList() << 1 << "column \"url\" is not known";
    QTest::newRow("column named twice") << QByteArray("name,email,e-mail,single-url\n") << QStringList() << 1
                                        << "column \"e-mail\" is named twice";
    QTest::newRow("no e-mail column") << QByteArray("name,single-url\na,https://a.example/\n") << QStringList() << 1
                                      << "lacks a column";
    QTest::newRow("empty") << QByteArray("") << QStringList() << 1 << "is empty";
    QTest::newRow("unclosed quote") << QByteArray("name,single-url,email\n\"a,b\n") << QStringList() << 1
                                    << "line 2: a field in quotes is not closed";
    QTest::newRow("not UTF-8") << QByteArray("name,single-url,email\ncaf\xe9,https://a.example/,a@b.example\n")
                               << QStringList() << 1 << "is not UTF-8 text";
    QTest::newRow("with --single-url") << QByteArray("name,single-url,email\n")
                                       << QStringList{"--single-url", "https://a.example/"} << 2
                                       << "--single-url is a column of the batch file";
}

void TestCommandLine::batchRefused()
{
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, extra);
    QFETCH(int, exitCode);
    QFETCH(QString, err);
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("pages.csv")), csv);
    const QStringList before = entriesIn(dir.path());
    const Run result = run(QStringList{QStringLiteral("--batch"), dir.filePath(QStringLiteral("pages.csv")),
                                       QStringLiteral("--folder"), dir.path()} + extra);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.err.contains(err), qPrintable(result.err));
    QCOMPARE(result.out, QString());
    QCOMPARE(entriesIn(dir.path()), before);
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
