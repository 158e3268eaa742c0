// The real pagewright program run from the command line: the page it writes
// is the page the windows write, its checks and messages are theirs, and a
// failed write, a file-size limit included, ends it with a message and a
// non-zero exit code. The default folder holds a working page, doubtful
// values need --force, names reach the terminal escaped, and --batch writes
// many pages in one run.
#include "Version.h"
#include "TestFiles.h"
#include "LicenceClaims.h"
#include "ModalHelper.h"
#include "ProductAddresses.h"
#include "ResaleTerms.h"
#include "windows/frmML.h"
#include "windows/frmSL.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace {

// The outcome of one program run. The starting values describe a failed run, so a program that did
// not start or did not finish in time cannot pass a check for a normal exit or for code 0, 1 or 2.
struct Run {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString out, err;
    // The undecoded output, for checks on single bytes such as a raw escape character.
    QByteArray outBytes, errBytes;
};

// Replaces the content of an existing file. QVERIFY here returns only from this helper: the test
// is marked as failed, but the caller goes on with its next line. The file is closed on return, so
// a program started afterwards reads the whole content.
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
    // The program inherits the test's environment except for what would give it a display. A run
    // that still needed a window system would fail here, although the test itself has one for the
    // windows it opens.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QLatin1String(name));
    if (!home.isEmpty()) {
        // A new user: no documents folder of their own yet.
        env.insert(QStringLiteral("HOME"), home);
        // A setting inherited from the tester's account would win over HOME and could lead the
        // search for the documents folder back to that account.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QLatin1String("/.config"));
    }
    process.setProcessEnvironment(env);
    // This runs in the child process before the program replaces it, so neither the signal setting
    // nor inChild touches the test itself. Signals that are ignored stay ignored in a started
    // program; setting the default first makes sure that the program's own handling is what gets
    // tested.
    process.setChildProcessModifier([inChild] {
        std::signal(SIGXFSZ, SIG_DFL);
        if (inChild)
            inChild();
    });
    const QString program = QStringLiteral(PAGEWRIGHT_BINARY);
    // The wrapper's first entry is the command and the rest its options. {"prlimit",
    // "--fsize=8192", "--"} gives "prlimit --fsize=8192 -- PROGRAM ARGUMENTS", where "--" keeps
    // prlimit from reading the program's options as its own.
    if (wrapper.isEmpty())
        process.start(program, arguments);
    else
        process.start(wrapper.first(), wrapper.mid(1) + QStringList{program} + arguments);
    Run result;
    // False after 60 seconds or when the program could not be started; the caller then gets the
    // failing starting values of Run. The 60 seconds also bound a program that reads endless
    // input.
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

// A file that cannot be opened gives an empty array, the same as an empty file. Two missing files
// therefore compare as equal, so a comparison of two results needs another check that there is
// content.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The direct entries only, folders among them. Hidden ones are listed too, so that a temporary
// file left behind shows up, and the order is by name, so that two lists can be compared.
QStringList entriesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Tells whether a run can be made to respect a read-only folder. Root writes past the permission
// bits until it gives up that capability, and giving it up takes another one, CAP_SETPCAP.
bool canDropFileOverride()
{
#ifdef Q_OS_LINUX
    if (geteuid() != 0)
        return true; // an ordinary user has no override to drop
    // The call returns 1 when the capability is in the bounding set, 0 when it is not and -1 on
    // error, so only an exact 1 counts.
    return prctl(PR_CAPBSET_READ, CAP_SETPCAP) == 1;
#else
    // No way to drop the right is coded for other systems, so the read-only row is skipped there.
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
    void siteFileMissingFromTheProgramFolder();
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
    void windowsWithoutDisplaySaySo();
    void helpNamesEveryBatchColumn();
    void licenceClaimsFound_data();
    void licenceClaimsFound();
    void shippedTextsAgreeWithLicence();
    void price_data();
    void price();
    void pageMarkup_data();
    void pageMarkup();
    void siteFileName_data();
    void siteFileName();
    void batchSameName();
    void batchAsSaved_data();
    void batchAsSaved();
    void noClobber();
    void pageNames_data();
    void pageNames();
    void orderCodeChecked_data();
    void orderCodeChecked();
    void promisesOnlyWhatWasChosen();
    void downloadPage();
    void siteCopyFailureNamed();
    void batchConfined_data();
    void batchConfined();
    void batchFolderPinned();
    void libreOfficeFiles_data();
    void libreOfficeFiles();
};

void TestCommandLine::sameAsTheWindows_data()
{
    // htmlCode chooses both the window and the matching option: false stands for frmSL and
    // --single-url, true for frmML and --order-code-file.
    QTest::addColumn<bool>("htmlCode");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("name");

    QTest::newRow("single URL") << false << QStringLiteral("https://www.example.com/order.php?item=7&ref=\"home\"")
                                << QStringLiteral("sales@example.com") << QStringLiteral("index");
    // The non-breaking space and the letters outside ASCII pass through a text field on one side
    // and through process arguments on the other; both must end as the same bytes. The page name
    // also has a space and accents, which then stand in the file name.
    QTest::newRow("single URL, non-Latin and a non-breaking space")
        << false << QStringLiteral("https://shop.example/\u041a?a=1\u00a0&b=<2>") << QStringLiteral("caf\u00e9@\u0416.example")
        << QStringLiteral("offer \u00e9t\u00e9");
    // Order code with line breaks cannot be typed into a one-line field, and the command line
    // takes it from a file, so this row also compares the reading of that file with the text of
    // the window's editor.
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
                                        "pictures in images/.\n\nNo download page was written: give the package's "
                                        "download link, so that buyers who paid are led to the package.\n")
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
    // The rows are put together from these valid parts, with one of them left out or spoiled, so
    // the message can be traced to that one value.
    const QStringList url{QStringLiteral("--single-url"), QStringLiteral("https://a.example/")};
    const QStringList mail{QStringLiteral("--email"), QStringLiteral("a@b.example")};
    const QStringList folder{QStringLiteral("--folder"), QStringLiteral("FOLDER")};
    auto name = [](const char *n) { return QStringList{QStringLiteral("--name"), QString::fromUtf8(n)}; };

    QTest::newRow("empty order link") << (QStringList{"--single-url", ""} + mail + folder) << complete << 0;
    QTest::newRow("empty e-mail") << (url + QStringList{"--email", ""} + folder) << complete << 0;
    // A missing address is refused like an empty one, as a field left blank with exit code 1, and
    // not as wrong usage, which ends with 2. The next row checks that the message also names the
    // option.
    QTest::newRow("no e-mail") << (url + folder) << complete << 0;
    QTest::newRow("no e-mail, named") << (url + folder) << "Missing: --email ADDRESS." << 0;
    // One cent below the minimum of US$17, the nearest amount that must be refused.
    QTest::newRow("price below the minimum") << (url + mail + folder + QStringList{"--price", "16.99"})
                                             << "below the licence's minimum price of US$17" << 0;
    QTest::newRow("price not an amount") << (url + mail + folder + QStringList{"--price", "19,50"})
                                         << "The price \"19,50\" is not an amount in US dollars" << 0;
    QTest::newRow("empty page name") << (url + mail + folder + name("")) << complete << 0;
    // An address of nothing but line breaks counts as an empty field. Three spaces do not: a row
    // further down expects them to be refused as "not one address".
    QTest::newRow("line breaks only") << (url + QStringList{"--email", "\n"} + folder) << complete << 0;
    QTest::newRow("empty folder") << (url + mail + QStringList{"--folder", ""})
                                  << "Error! Please choose the folder to save the page in." << 0;
    const QString force = QStringLiteral("Give --force to write the page anyway.");
    // Four ways to miss a complete web address: blank, without a scheme, markup where a plain link
    // belongs, and a scheme other than http or https.
    for (const char *link : {"   ", "pay.example/buy", "<a href=\"https://pay.example/\">Buy</a>", "javascript:x()"})
        QTest::addRow("order link %s", link) << (QStringList{"--single-url", link} + mail + folder)
                                            << "is not a complete web address beginning with http:// or https://" << 0;
    QTest::newRow("order link without --force")
        << (QStringList{"--single-url", "pay.example/buy"} + mail + folder) << force << 0;
    // A second header line, blanks, two addresses, no "@", and a query that would add a recipient
    // to the mail link. The field takes exactly one plain address.
    for (const char *address : {"a@b.example\nBcc: x", "   ", "a@b.example,c@d.example", "sales", "a@b.example?bcc=c@d"})
        QTest::addRow("e-mail %s", address) << (url + QStringList{"--email", address} + folder)
                                           << "is not one address" << 0;
    // The line break inside the address must come out as the four characters \x0A, so the message
    // keeps its shape on the terminal.
    QTest::newRow("e-mail with a header, shown escaped")
        << (url + QStringList{"--email", "a@b.example\nBcc: x"} + folder) << "\"a@b.example\\x0ABcc: x\"" << 0;
    // The name becomes part of a path, so a name with "../" would put the page outside the chosen
    // folder.
    QTest::newRow("bad name") << (url + mail + folder + name("../up"))
                              << "Error! The page name \"../up\" cannot be used as a file name." << 0;
    // Windows reserves com1 for a device. The name is refused on other systems as well, where this
    // test also runs.
    QTest::newRow("device name") << (url + mail + folder + name("com1")) << "names of devices" << 0;
    // A folder given by the user is not created when it is missing. Only the default folder is
    // made on first use, which defaultFolder() checks.
    QTest::newRow("folder missing") << (url + mail + QStringList{"--folder", "FOLDER/missing"})
                                    << "Error! The sales page could not be written to the file" << 0;
    QTest::newRow("folder is a file") << (url + mail + QStringList{"--folder", "FOLDER/file"})
                                      << "Error! The sales page could not be written to the file" << 1;
    QTest::newRow("read-only folder") << (url + mail + folder)
                                      << "Error! The sales page could not be written to the file" << 2;
    const QString tooLarge = QStringLiteral("is larger than 16 MB");
    // /dev/zero never ends, so the program has to stop by counting what it reads. If it waited for
    // the end of the file, the run would hit the time limit and fail.
    QTest::newRow("order code without end") << (QStringList{"--order-code-file", "/dev/zero"} + mail + folder)
                                            << tooLarge << 0;
    // The file is one byte over the limit: 16 * 1024 * 1024 + 1 = 16777217 bytes.
    QTest::newRow("order code too large") << (QStringList{"--order-code-file", "FOLDER/huge"} + mail + folder)
                                          << tooLarge << 3;
    // A folder exists but holds no bytes to read, so the failure has to be reported as a reading
    // error and not taken for empty order code.
    QTest::newRow("order code is a folder") << (QStringList{"--order-code-file", "FOLDER"} + mail + folder)
                                            << "Error! The order code could not be read from the file" << 0;
}

// Prepares the folder as the row asks, lists it, runs the program and lists it again. The
// preparation comes before the first list, so the two lists differ only by what the program left
// behind.
void TestCommandLine::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QFETCH(int, unwritable);

    QTemporaryDir dir;
    // Replaces the word inside longer arguments too: "FOLDER/missing" becomes a path below the
    // temporary folder that does not exist.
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
        // Checked before the permissions are changed. As root without this ability the program
        // would simply write the page and the row would fail for a reason outside the program.
        if (!canDropFileOverride())
            QSKIP("root without CAP_SETPCAP cannot give up its right to write anywhere");
        // Reading and entering stay allowed, so the folder can still be listed after the run; only
        // writing is taken away.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                                      | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
#ifdef Q_OS_LINUX
        // The two capabilities let root pass over permission bits. Taken out of the bounding set,
        // they are lost when the child starts the program, while the test process keeps its own.
        // For an ordinary user the calls fail and change nothing, since the bits already hold.
        inChild = [] {
            prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE);
            prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH);
        };
#endif
    }

    // An empty folder joined to the page name would give "/index.html", a page in the root of the
    // file system. Its presence is compared before and after, because such a file may exist for
    // other reasons.
    const bool rootPageBefore = QFileInfo::exists(QStringLiteral("/index.html"));
    const Run result = run(arguments, {}, inChild);
    // Done before the checks, since a failed QCOMPARE leaves the function at once. With the right
    // to write restored, the temporary folder can be emptied and removed.
    if (unwritable == 2)
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A crash or a timeout would show as CrashExit; a refusal has to be an orderly end.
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
    const QByteArray earlier = "<!-- Page created with Corvane eBook Package Pagewright -->\r\n<html>the earlier page</html>\r\n";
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
    const QRegularExpression local(QStringLiteral("(?:src|href)=\"((?:images/)?[\\w@.-]+\\.(?:gif|jpg|png|html))[\"?]"));
    QStringList targets;
    for (auto it = local.globalMatch(html); it.hasNext();)
        targets << it.next().captured(1);
    QVERIFY(targets.size() >= 22);
    QVERIFY(targets.contains(QStringLiteral("contents.html")));
    for (const QString &target : std::as_const(targets))
        QVERIFY2(QFileInfo::exists(folder + QLatin1Char('/') + target), qPrintable(target));
    // The pictures are the site's own, not packview's.
    QCOMPARE(readAll(folder + QLatin1String("/images/order2.jpg")),
             readAll(QFileInfo(QStringLiteral(PAGEWRIGHT_BINARY)).path() + QLatin1String("/sales-site/images/order2.jpg")));
}

// Files already beside the page are never replaced, and the message says
// that nothing was copied.
void TestCommandLine::siteFilesKept()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("images")));
    // Put there before the first run, with a text that no real picture has, so that a replacement
    // is plain to see.
    writeFile(dir.filePath(QStringLiteral("images/order2.jpg")), "my own button");
    const QStringList arguments{QStringLiteral("--single-url"), QStringLiteral("https://pay.example/buy"),
                                QStringLiteral("--email"), QStringLiteral("sales@shop.example"),
                                QStringLiteral("--folder"), dir.path()};
    const Run first = run(arguments);
    QCOMPARE(first.exitCode, 0);
    QVERIFY2(first.err.contains(QStringLiteral("contents.html and ")), qPrintable(first.err));
    QCOMPARE(readAll(dir.filePath(QStringLiteral("images/order2.jpg"))), QByteArray("my own button"));
    // The complete set after the first run. The second run must neither add to it nor take from
    // it, although it writes the page again.
    const QStringList files = filesBelow(dir.path());

    // contents.html came from the program in the first run; now it holds the user's own text. The
    // second run has to leave it alone without regard to who made it first.
    writeFile(dir.filePath(QStringLiteral("contents.html")), "my own list");
    const Run second = run(arguments);
    QCOMPARE(second.exitCode, 0);
    // With every site file in place nothing is copied, and then the message has no "Copied" part
    // at all, rather than one that says zero.
    QVERIFY2(!second.err.contains(QStringLiteral("Copied")), qPrintable(second.err));
    QCOMPARE(readAll(dir.filePath(QStringLiteral("contents.html"))), QByteArray("my own list"));
    QCOMPARE(filesBelow(dir.path()), files);
}

// The product list is linked with the name of the page that links to it, so
// that its way back reaches that page (the browser test follows it).
void TestCommandLine::contentsLinksBack()
{
    QTemporaryDir dir;
    for (const QString &name : {QStringLiteral("offer"), QStringLiteral("second")}) {
        const Run result = run({QStringLiteral("--single-url"), QStringLiteral("https://pay.example/buy"),
                                QStringLiteral("--email"), QStringLiteral("sales@shop.example"),
                                QStringLiteral("--folder"), dir.path(), QStringLiteral("--name"), name});
        QCOMPARE(result.exitCode, 0);
        const QByteArray page = readAll(dir.filePath(name + QLatin1String(".html")));
        QCOMPARE(page.count("href=\"contents.html?from=" + name.toUtf8() + ".html\""), 3);
    }
    // One product list for both, naming neither.
    const QByteArray contents = readAll(dir.filePath(QStringLiteral("contents.html")));
    QVERIFY(!contents.contains("offer.html"));
    QVERIFY(!contents.contains("index.html"));
}

// With --force a doubtful value is written as given, after a warning.
void TestCommandLine::forced_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<int>("warnings");
    QTest::newRow("order link") << "pay.example/buy" << "a@b.example" << QByteArray("<a href=\"pay.example/buy\">") << 1;
    QTest::newRow("e-mail with a line break")
        << "https://pay.example/" << "a@b.example\nBcc: x" << QByteArray("mailto:a@b.exampleBcc: x\">") << 1;
    // Both values are doubtful and each gets its own warning. The bytes looked for cover the link
    // only.
    QTest::newRow("both") << "buy.html" << "a b" << QByteArray("<a href=\"buy.html\">") << 2;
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
    // Both phrases are counted against the same number, so a warning without its closing sentence,
    // or the sentence without a warning, fails.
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
    // A name that would read as another file's is refused, shown escaped.
    QTest::newRow("reordering text") << (valid + QStringList{"--folder", "FOLDER", "--name", "x\u202Elmth.exe"})
                                     << "\"x\\u202Elmth.exe\"" << 1;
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
    // Looked for in the undecoded output. Bytes below 0x80 do not occur inside longer UTF-8
    // sequences, so a match would be the real control character.
    for (const char raw : {'\x1b', '\x07'})
        QVERIFY(!result.errBytes.contains(raw));
    // The mark that reverses the reading direction takes several bytes in UTF-8, so it is looked
    // for in the decoded text instead.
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
        "line 10 (nocode): Error! The order code file \"missing.html\" cannot be read: No such file or directory.",
        // The columns it leaves out are empty, and the address is needed.
        "line 11 (short): Error! Please complete all fields!",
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
    QVERIFY(readAll(out + QLatin1String("/first.html")).contains("href=\"contents.html?from=first.html\""));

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
    // The warning and the result share one line, so the rule of one line for each row also holds
    // for a row that was let through.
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
                                      << "lacks the column \"email\"";
    QTest::newRow("empty") << QByteArray("") << QStringList() << 1 << "is empty";
    QTest::newRow("unclosed quote") << QByteArray("name,single-url,email\n\"a,b\n") << QStringList() << 1
                                    << "line 2: a field in quotes is not closed";
    QTest::newRow("UTF-16 without its mark") << QByteArray("n\0a\0m\0e\0,\0", 10) << QStringList() << 1
                                             << "is not UTF-8 text";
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
    // No row is reported, not even the valid ones above a fault: the file is judged before the
    // first page is written.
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
    // The components read from the list beside the program, the Qt version filled in.
    QTest::newRow("--licences") << QStringList{"--licences"} << 0
                                << "Qt Core, Qt GUI and Qt Widgets " + QString::fromLatin1(qVersion()) << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "Pagewright " PAGEWRIGHT_VERSION "\n" << "";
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
    // An empty expectation means that the stream has to be empty, not that its content does not
    // matter. Help must therefore leave standard error clear, and a usage error must leave
    // standard output clear.
    QVERIFY2(out.isEmpty() ? result.out.isEmpty() : result.out.contains(out), qPrintable(result.out));
    QVERIFY2(!result.out.contains(QLatin1String("--help-all")), qPrintable(result.out)); // an option it refuses
    QVERIFY2(err.isEmpty() ? result.err.isEmpty() : result.err.contains(err), qPrintable(result.err));
}

// Started without arguments and without a display, the windows cannot open:
// it says that it needs a graphical session and that the command line does
// not, and exits with 1 instead of aborting with Qt's advice to reinstall.
void TestCommandLine::windowsWithoutDisplaySaySo()
{
    const Run result = run({});
    QCOMPARE(result.status, QProcess::NormalExit);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(QLatin1String("need a graphical session")), qPrintable(result.err));
    QVERIFY2(result.err.contains(QLatin1String("The command line works without one")), qPrintable(result.err));
    QVERIFY2(!result.err.contains(QLatin1String("Reinstalling")), qPrintable(result.err));
}

// --help names each column a batch file may have, price, guarantee and
// download among them (the help wraps its lines: compared with blanks and
// line breaks folded).
void TestCommandLine::helpNamesEveryBatchColumn()
{
    const Run result = run({QStringLiteral("--help")});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.out.simplified().contains(
                 QLatin1String("columns name, single-url or order-code-file, email, and optionally folder, price")),
             qPrintable(result.out));
    QVERIFY2(result.out.simplified().contains(QLatin1String("guarantee and download (as --guarantee and --download)")),
             qPrintable(result.out));
}

// The site's files come from sales-site/ of the program's folder. A program
// whose folder lacks one says which, keeps the page it wrote, leaves no part
// of the missing file and exits with 1.
void TestCommandLine::siteFileMissingFromTheProgramFolder()
{
    QTemporaryDir program;
    const QString built = QFileInfo(QStringLiteral(PAGEWRIGHT_BINARY)).path();
    QVERIFY(QFile::copy(QStringLiteral(PAGEWRIGHT_BINARY), program.filePath(QStringLiteral("pagewright"))));
    for (QDirIterator it(built + QLatin1String("/sales-site"), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString from = it.next();
        const QString name = from.mid(built.size() + 1);
        if (name == QLatin1String("sales-site/images/order2.jpg"))
            continue;
        QVERIFY(QDir().mkpath(QFileInfo(program.filePath(name)).path()));
        QVERIFY(QFile::copy(from, program.filePath(name)));
    }
    QTemporaryDir out;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    process.setProcessEnvironment(env);
    process.start(program.filePath(QStringLiteral("pagewright")),
                  {QStringLiteral("--single-url"), QStringLiteral("https://pay.example/buy"), QStringLiteral("--email"),
                   QStringLiteral("me@example.org"), QStringLiteral("--folder"), out.path()});
    QVERIFY(process.waitForFinished(60000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QVERIFY2(err.contains(QDir::toNativeSeparators(out.filePath(QStringLiteral("images/order2.jpg")))), qPrintable(err));
    QVERIFY2(err.contains(QDir::toNativeSeparators(program.filePath(QStringLiteral("sales-site/images/order2.jpg")))),
             qPrintable(err));
    QVERIFY2(err.contains(QLatin1String("could not be read (it is missing)")), qPrintable(err));
    QVERIFY(QFileInfo::exists(out.filePath(QStringLiteral("index.html"))));
    QVERIFY(!QFileInfo::exists(out.filePath(QStringLiteral("images/order2.jpg"))));
}

// The checker of licence claims finds the claims that cost resellers their
// licence, and passes what the licence allows.
void TestCommandLine::licenceClaimsFound_data()
{
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QStringList>("claims");
    const QStringList separate{"separate-titles"}, below{"below-minimum"}, change{"change"}, none;
    QTest::newRow("single titles") << "Sell single titles on their own" << separate;
    QTest::newRow("titles as a bonus") << "Give titles away as a bonus with your other products" << separate;
    // The claim is hidden in a clause: "sell" followed later by "any title" is enough for the
    // first pattern, although the sentence begins with the whole package.
    QTest::newRow("any title") << "you may sell the package, or any title in it, and keep what you earn" << separate;
    QTest::newRow("any title on its own") << "Sell the whole package or any title on its own" << separate;
    QTest::newRow("every title's rights") << "Every title on the contents page comes with resell rights" << separate;
    QTest::newRow("programs with services") << "Offer the programs together with your own services" << separate;
    // "a price you" with no "minimum" after it counts as a price below the minimum, since the
    // sentence sets no lower limit.
    QTest::newRow("price without minimum") << "Sell the complete package at a price you set" << below;
    QTest::newRow("newsletter from the books") << "Use the books to start a newsletter of your own" << change;
    QTest::newRow("rent") << "Rent the package to your members" << QStringList{"rent"};
    // Holds "a price you" as well, but "minimum" follows, and the pattern looks ahead for that
    // word and then does not match. "unchanged" does not count as "change" because the patterns
    // match from the start of a word.
    QTest::newRow("complete package from the minimum")
        << "Sell the complete package, unchanged, at a price you choose from the minimum price on our web site upward"
        << none;
    QTest::newRow("complete package as a bonus")
        << "Give the complete package away, unchanged, as a bonus with a product of your own" << none;
    // "one by one" after "titles" would match, but the word "not" ends the search before a pattern
    // is tried.
    QTest::newRow("a limit") << "The titles stay together: they are not sold or given away one by one" << none;
    // "every book" alone is no claim. It becomes one only next to a word such as "sell" before it
    // or "rights" after it.
    QTest::newRow("a book's description")
        << "Shows every book and program of the package in one window, with the guides one click away" << none;
}

void TestCommandLine::licenceClaimsFound()
{
    QFETCH(QString, sentence);
    QFETCH(QStringList, claims);
    // The full lists are compared, so a sentence that sets off a second, wrong claim fails as
    // well.
    QCOMPARE(licenceclaims::claimsIn(sentence), claims);
}

namespace {

// A page written by the program into a new folder, with the site files beside it.
struct WrittenPage {
    // Held by pointer so that the struct can be returned by value. The folder is removed with the
    // struct, so its files can be read only while the caller keeps it.
    std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    Run result;
    QByteArray page;
    QString path(const char *name) const { return dir->filePath(QLatin1String(name)); }
};

// Makes no checks of its own, because a refused run is a valid outcome for some callers. They look
// at result; page is then empty.
WrittenPage writePage(const QStringList &extra, bool htmlCode = false)
{
    WrittenPage written;
    QStringList arguments{QStringLiteral("--email"), QStringLiteral("sales@shop.example"), QStringLiteral("--folder"),
                          written.dir->path()};
    if (htmlCode) {
        // Lies in the same folder as the page, so a caller that lists the folder finds this file
        // there too.
        const QString code = written.path("code.html");
        QFile file(code);
        if (file.open(QIODevice::WriteOnly))
            file.write("<form action=\"https://pay.example/\" method=\"post\"><input type=\"submit\" value=\"Buy\"></form>");
        arguments << QStringLiteral("--order-code-file") << code;
    } else {
        arguments << QStringLiteral("--single-url") << QStringLiteral("https://pay.example/buy?id=7");
    }
    // The additional options come last, after a complete and valid command.
    written.result = run(arguments + extra);
    written.page = readAll(written.path("index.html"));
    return written;
}

} // namespace

// Every text the program puts on a reseller's site (the page and the product
// list beside it) offers only the rights the licence gives, names in its list
// of rights only rights the licence allows, and states its conditions.
void TestCommandLine::shippedTextsAgreeWithLicence()
{
    const WrittenPage written = writePage({});
    QCOMPARE(written.result.exitCode, 0);
    const QString contents = QString::fromUtf8(readAll(written.path("contents.html")));
    QVERIFY(!contents.isEmpty());
    const QString page = QString::fromUtf8(written.page);
    for (const QString &text : {page, contents}) {
        const QStringList sentences = licenceclaims::sentencesOf(text);
        QVERIFY(sentences.size() > 5);
        for (const QString &sentence : sentences) {
            const QStringList claims = licenceclaims::claimsIn(sentence);
            QVERIFY2(claims.isEmpty(), qPrintable(claims.join(u',') + QLatin1String(": ") + sentence));
        }
    }

    QHash<QString, bool> allowed;
    for (const corvane::resale::Right &right : corvane::resale::rights())
        allowed.insert(right.id, right.allowed);
    static const QRegularExpression marked(QStringLiteral("data-(right|limit)=\"([^\"]*)\""));
    QSet<QString> rights, limits;
    for (const QRegularExpressionMatch &m : marked.globalMatch(page)) {
        QVERIFY2(allowed.contains(m.captured(2)), qPrintable(m.captured(2)));
        const bool right = m.captured(1) == QLatin1String("right");
        QVERIFY2(allowed.value(m.captured(2)) == right, qPrintable(m.captured(0)));
        (right ? rights : limits).insert(m.captured(2));
    }
    QVERIFY(rights.contains(QStringLiteral("sell-complete")));
    QVERIFY(limits.contains(QStringLiteral("separate-titles")));
    // The conditions of the right to sell.
    QVERIFY(page.contains(QStringLiteral("Sell the complete package, unchanged, at a price you choose, from the minimum "
                                         "price that the package's licence sets (US$17) upward")));
    QVERIFY(contents.contains(QStringLiteral("from the minimum price upward")));
}

// The reseller's price stands wherever the page names one, and nowhere else;
// a price below the licence's minimum, or no amount, is refused.
void TestCommandLine::price_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("shown"); // empty: refused
    QTest::addColumn<QString>("message");
    QTest::newRow("list price by default") << QStringList() << "US$27" << QString();
    QTest::newRow("19.50") << QStringList{"--price", "19.50"} << "US$19.50" << QString();
    // One decimal is filled up to two. In a row below, "$20.00" is shown as "US$20": cents that
    // are zero are left out.
    QTest::newRow("19.5") << QStringList{"--price", "19.5"} << "US$19.50" << QString();
    QTest::newRow("with the page's currency") << QStringList{"--price", "US$35"} << "US$35" << QString();
    QTest::newRow("dollar sign") << QStringList{"--price", "$20.00"} << "US$20" << QString();
    QTest::newRow("code after") << QStringList{"--price", "19.99 USD"} << "US$19.99" << QString();
    QTest::newRow("the minimum") << QStringList{"--price", "17"} << "US$17" << QString();
    QTest::newRow("below the minimum") << QStringList{"--price", "16.99"} << QString()
                                       << "The price US$16.99 is below the licence's minimum price of US$17.";
    // Zero is a proper amount and fails against the minimum, while the rows after it fail earlier,
    // as text that is no amount. The messages keep the two cases apart.
    QTest::newRow("zero") << QStringList{"--price", "0"} << QString() << "is below the licence's minimum price";
    // Joined with "=", since a separate "-20" could be taken for options and not for the value of
    // --price.
    QTest::newRow("negative") << QStringList{"--price=-20"} << QString() << "is not an amount";
    QTest::newRow("decimal comma") << QStringList{"--price", "19,50"} << QString() << "is not an amount";
    QTest::newRow("three decimals") << QStringList{"--price", "19.505"} << QString() << "is not an amount";
    QTest::newRow("other currency") << QStringList{"--price", "EUR 20"} << QString() << "is not an amount";
    QTest::newRow("markup") << QStringList{"--price", "20<b>"} << QString() << "is not an amount";
}

void TestCommandLine::price()
{
    QFETCH(QStringList, extra);
    QFETCH(QString, shown);
    QFETCH(QString, message);
    for (const bool htmlCode : {false, true}) {
        const WrittenPage written = writePage(extra, htmlCode);
        if (shown.isEmpty()) {
            QCOMPARE(written.result.exitCode, 1);
            QVERIFY2(written.result.err.startsWith(QStringLiteral("Error! ")) && written.result.err.contains(message),
                     qPrintable(written.result.err));
            QVERIFY(!QFileInfo::exists(written.path("index.html")));
            continue;
        }
        QCOMPARE(written.result.exitCode, 0);
        const QByteArray price = shown.toUtf8();
        // Every amount the page names is its price, three times it (the
        // sample payout) or the licence's minimum: none the reseller did not set.
        const int cents = qRound(shown.mid(3).toDouble() * 100);
        const auto text = [](int c) {
            return "US$" + QByteArray::number(c / 100) + (c % 100 ? "." + QByteArray::number(c % 100).rightJustified(2, '0') : "");
        };
        static const QRegularExpression amount(QStringLiteral("US\\$[0-9]+(?:\\.[0-9]+)?"));
        for (const QRegularExpressionMatch &m : amount.globalMatch(QString::fromUtf8(written.page))) {
            const QByteArray found = m.captured(0).toUtf8();
            QVERIFY2(found == price || found == text(3 * cents) || found == "US$17", found.constData());
        }
        QVERIFY(written.page.count(price) >= 3);
        QVERIFY(written.page.contains("Three sales at this page's price of " + price + " bring " + text(3 * cents)));
        QVERIFY(written.page.contains("<span class=\"price\">" + price + ", paid once.</span>"));
        QVERIFY(written.page.contains("with master resell rights, for " + price + "."));
        QVERIFY(!written.page.contains("@PRICE@"));
    }
}

// The page's links and pictures, as a keyboard or screen-reader buyer meets
// them: every link that can take the focus goes to the reseller's order link,
// the reseller's mail, the site's own files or the vendor's home page and has
// a name; no attribute value holds a line break; every picture has a text
// alternative; nothing on the page looks like a choice that changes nothing.
void TestCommandLine::pageMarkup_data()
{
    QTest::addColumn<bool>("htmlCode");
    QTest::newRow("single URL") << false;
    QTest::newRow("html code") << true;
}

void TestCommandLine::pageMarkup()
{
    QFETCH(bool, htmlCode);
    const WrittenPage written = writePage({}, htmlCode);
    QCOMPARE(written.result.exitCode, 0);
    QString page = QString::fromUtf8(written.page);
    if (htmlCode) // the reseller's own order code is theirs to mark up
        page.remove(QRegularExpression(QStringLiteral("<form .*</form>")));

    static const QRegularExpression attribute(QStringLiteral("\\s[a-zA-Z-]+=\"([^\"]*)\""));
    for (const QRegularExpressionMatch &m : attribute.globalMatch(page))
        QVERIFY2(!m.captured(1).contains(QLatin1Char('\r')) && !m.captured(1).contains(QLatin1Char('\n')),
                 qPrintable(m.captured(0).toHtmlEscaped()));

    QVERIFY(!page.contains(corvane::addresses::vendorOrderPage));
    static const QRegularExpression anchor(QStringLiteral("<a\\b([^>]*)>(.*?)</a>"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression href(QStringLiteral("\\bhref=\"([^\"]*)\""));
    static const QRegularExpression alt(QStringLiteral("<img\\b[^>]*\\balt=\"([^\"]+)\""));
    int links = 0;
    for (const QRegularExpressionMatch &m : anchor.globalMatch(page)) {
        const QRegularExpressionMatch target = href.match(m.captured(1));
        if (!target.hasMatch()) {
            // Not a link: no focus, no role; nothing in it either.
            QVERIFY2(m.captured(2).trimmed().isEmpty(), qPrintable(m.captured(0)));
            continue;
        }
        ++links;
        const QString to = target.captured(1);
        QVERIFY2(to == QLatin1String("https://pay.example/buy?id=7") || to == QLatin1String("mailto:sales@shop.example")
                     || to == QLatin1String("contents.html?from=index.html") || to.startsWith(QLatin1String("images/"))
                     || to == corvane::addresses::vendorSite,
                 qPrintable(to));
        QString name = m.captured(2);
        name.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        QVERIFY2(!name.trimmed().isEmpty() || alt.match(m.captured(2)).hasMatch(), qPrintable(m.captured(0)));
    }
    QVERIFY(links >= 6);
    if (!htmlCode)
        QVERIFY(page.contains(QStringLiteral("alt=\"Order now\"")));

    static const QRegularExpression image(QStringLiteral("<img\\b[^>]*>"));
    for (const QRegularExpressionMatch &m : image.globalMatch(page))
        QVERIFY2(m.captured(0).contains(QLatin1String(" alt=\"")), qPrintable(m.captured(0)));
    QVERIFY2(!page.contains(QLatin1String("<input")), "a form control outside any form");
}

// A page named like a file of the site would replace it, or be left without
// it and link to itself: refused, and nothing is written.
void TestCommandLine::siteFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("listThere");
    QTest::newRow("contents") << "contents" << false;
    // Refused although the case differs, because on a file system that ignores case it would be
    // the same file as contents.html.
    QTest::newRow("other case") << "Contents" << false;
    QTest::newRow("over a product list") << "contents" << true;
    QTest::newRow("upper case over a product list") << "CONTENTS" << true;
}

void TestCommandLine::siteFileName()
{
    QFETCH(QString, name);
    QFETCH(bool, listThere);
    QTemporaryDir dir;
    if (listThere)
        writeFile(dir.filePath(QStringLiteral("contents.html")), "my own list");
    const QStringList before = entriesIn(dir.path());
    const Run result = run({QStringLiteral("--single-url"), QStringLiteral("https://pay.example/"), QStringLiteral("--email"),
                            QStringLiteral("a@b.example"), QStringLiteral("--folder"), dir.path(), QStringLiteral("--name"),
                            name});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.startsWith(QStringLiteral("Error! The page name \"%1\" cannot be used: the sales site's "
                                                  "contents.html has that name")
                                       .arg(name)),
             qPrintable(result.err));
    QCOMPARE(entriesIn(dir.path()), before);
    if (listThere)
        QCOMPARE(readAll(dir.filePath(QStringLiteral("contents.html"))), QByteArray("my own list"));

    // The same in a batch: the row is refused, the others written.
    writeFile(dir.filePath(QStringLiteral("pages.csv")),
              "name,single-url,email\n" + name.toUtf8() + ",https://pay.example/,a@b.example\nshop,https://pay.example/,a@b.example\n");
    const Run batch = run({QStringLiteral("--batch"), dir.filePath(QStringLiteral("pages.csv")), QStringLiteral("--folder"),
                           dir.path()});
    QCOMPARE(batch.exitCode, 1);
    QVERIFY2(batch.out.startsWith(QStringLiteral("line 2 (%1): Error! The page name").arg(name)), qPrintable(batch.out));
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("shop.html"))));
    QCOMPARE(QFileInfo::exists(dir.filePath(QStringLiteral("contents.html"))), true);
    if (listThere)
        QCOMPARE(readAll(dir.filePath(QStringLiteral("contents.html"))), QByteArray("my own list"));
    else
        QVERIFY(readAll(dir.filePath(QStringLiteral("shop.html"))).contains("href=\"contents.html?from=shop.html\""));
}

// Two rows of one page name (in one folder, as a case-blind file system sees
// it): the earlier page is written and kept, the later row refused.
void TestCommandLine::batchSameName()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("other")));
    writeFile(dir.filePath(QStringLiteral("pages.csv")), "name,single-url,email,folder\n"
                                                           "shop,https://pay.example/1,a@b.example,\n"
                                                           "extra,https://pay.example/2,a@b.example,\n"
                                                           "Shop,https://pay.example/3,a@b.example,\n"
                                                           "shop,https://pay.example/4,a@b.example,other\n"
                                                           "shop,https://pay.example/5,a@b.example,\n");
    const Run result = run({QStringLiteral("--batch"), dir.filePath(QStringLiteral("pages.csv")), QStringLiteral("--folder"),
                            dir.path()});
    QCOMPARE(result.exitCode, 1);
    const QStringList lines = result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5);
    QVERIFY2(lines[0].startsWith(QStringLiteral("line 2 (shop): Done! ")), qPrintable(lines[0]));
    QCOMPARE(lines[2], QStringLiteral("line 4 (Shop): Error! The page name \"Shop\" is already used by line 2 of this "
                                      "batch; the page of line 2 is kept."));
    QVERIFY2(lines[3].startsWith(QStringLiteral("line 5 (shop): Done! ")), qPrintable(lines[3]));
    QVERIFY2(lines[4].startsWith(QStringLiteral("line 6 (shop): Error! The page name \"shop\" is already used by line 2")),
             qPrintable(lines[4]));
    QCOMPARE(result.err, QStringLiteral("3 of 5 pages written.\n"));
    QVERIFY(readAll(dir.filePath(QStringLiteral("shop.html"))).contains("https://pay.example/1\""));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("Shop.html"))));
    QVERIFY(readAll(dir.filePath(QStringLiteral("other/shop.html"))).contains("https://pay.example/4\""));
}

// Batch files as spreadsheets save them: semicolons, columns of their own,
// empty rows; a price column; what is wrong is named.
void TestCommandLine::batchAsSaved_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");  // the report lines, joined by "|", each cut after its message's start
    QTest::addColumn<QString>("err");
    QTest::addColumn<QStringList>("written"); // page: price shown
    QTest::newRow("semicolons") << QByteArray("name;single-url;email;price\r\na;https://pay.example/a;a@b.example;19.50\r\n")
                                << 0 << "line 2 (a): Done!" << "1 of 1 pages written." << QStringList{"a:US$19.50"};
    QTest::newRow("columns of its own")
        << QByteArray("name,product,single-url,email,notes\na,Ebooks,https://pay.example/a,a@b.example,x\n"
                      "b,Ebooks,https://pay.example/b,a@b.example,y\n")
        << 0 << "line 2 (a): Done!|line 3 (b): Done!"
        << "Warning! The batch file's columns \"product\", \"notes\" are not known and ignored.\n2 of 2 pages written."
        << QStringList{"a:US$27", "b:US$27"};
    QTest::newRow("empty rows") << QByteArray("name,single-url,email\n   \n,,\na,https://pay.example/a,a@b.example\n ; \n")
                                << 1 << "line 4 (a): Done!|line 5 ( ; ): Error! Please complete all fields!"
                                << "1 of 2 pages written." << QStringList{"a:US$27"};
    QTest::newRow("price column, below the minimum")
        << QByteArray("name,single-url,email,price\na,https://pay.example/a,a@b.example,5\nb,https://pay.example/b,a@b.example,\n")
        << 1 << "line 2 (a): Error! The price US$5 is below the licence's minimum price of US$17.|line 3 (b): Done!"
        << "1 of 2 pages written." << QStringList{"b:US$27"};
    // As spreadsheets save: Windows-1252 (said once) with a decimal comma in
    // a semicolon file; UTF-16 with its mark; rows without their empty
    // optional columns at the end.
    QTest::newRow("Windows-1252, decimal comma")
        << QByteArray("name;single-url;email;price\r\ncaf\xe9;https://pay.example/a;a@b.example;19,50\r\n"
                      "d\xe9j\xe0;https://pay.example/b;a@b.example;21,5\r\n")
        << 0 << QStringLiteral("line 2 (caf\u00e9): Done!|line 3 (d\u00e9j\u00e0): Done!")
        << "is not UTF-8 text; it is read as Windows-1252 (Western European), as spreadsheets save it.\n2 of 2 pages written."
        << QStringList{QStringLiteral("caf\u00e9:US$19.50"), QStringLiteral("d\u00e9j\u00e0:US$21.50")};
    const auto utf16 = [](const QString &text) {
        QByteArray bytes("\xFF\xFE");
        for (const QChar c : text)
            bytes += char(c.unicode() & 0xFF), bytes += char(c.unicode() >> 8);
        return bytes;
    };
    QTest::newRow("UTF-16 with its mark")
        << utf16(QStringLiteral("name,single-url,email\r\n\u00fcber,https://pay.example/a,a@b.example\r\n"))
        << 0 << QStringLiteral("line 2 (\u00fcber): Done!") << "1 of 1 pages written."
        << QStringList{QStringLiteral("\u00fcber:US$27")};
    QTest::newRow("optional columns left out")
        << QByteArray("name,single-url,email,price,folder\na,https://pay.example/a,a@b.example\nb,https://pay.example/b,a@b.example,19\n")
        << 0 << "line 2 (a): Done!|line 3 (b): Done!" << "2 of 2 pages written." << QStringList{"a:US$27", "b:US$19"};
    QTest::newRow("missing columns named") << QByteArray("page,link,mail\n") << 1 << QString()
                                           << "lacks the column \"name\" and \"single-url\" or \"order-code-file\" and \"email\""
                                           << QStringList();
}

void TestCommandLine::batchAsSaved()
{
    QFETCH(QByteArray, csv);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(QStringList, written);
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("pages.csv")), csv);
    const Run result = run({QStringLiteral("--batch"), dir.filePath(QStringLiteral("pages.csv")), QStringLiteral("--folder"),
                            dir.path()});
    QCOMPARE(result.exitCode, exitCode);
    const QStringList lines = result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList expected = out.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), expected.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        QVERIFY2(lines[i].startsWith(expected[i]), qPrintable(lines[i]));
    QVERIFY2(result.err.contains(err), qPrintable(result.err));
    for (const QString &page : written) {
        const QByteArray text = readAll(dir.filePath(page.section(u':', 0, 0) + QLatin1String(".html")));
        // The price in the page's own words, and no other amount than the
        // price, the sample payout's three sales and the licence's minimum.
        QVERIFY(text.contains("<span class=\"price\">" + page.section(u':', 1).toUtf8() + ", paid once.</span>"));
        QVERIFY(!text.contains("US$27") || page.section(u':', 1) == QLatin1String("US$27"));
    }
}

// The command line replaces an existing page, as scripts expect; with
// --no-clobber it keeps it and says so, for one page and in a batch.
void TestCommandLine::noClobber()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("index.html")), "mine");
    const QStringList page{QStringLiteral("--single-url"), QStringLiteral("https://pay.example/"), QStringLiteral("--email"),
                           QStringLiteral("a@b.example"), QStringLiteral("--folder"), dir.path()};
    const Run kept = run(page + QStringList{QStringLiteral("--no-clobber")});
    QCOMPARE(kept.exitCode, 1);
    QVERIFY2(kept.err.startsWith(QStringLiteral("Error! The file\n%1\nis already there and is kept (--no-clobber).")
                                     .arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("index.html"))))),
             qPrintable(kept.err));
    QCOMPARE(readAll(dir.filePath(QStringLiteral("index.html"))), QByteArray("mine"));

    writeFile(dir.filePath(QStringLiteral("pages.csv")), "name,single-url,email\nindex,https://pay.example/,a@b.example\n"
                                                           "new,https://pay.example/,a@b.example\n");
    const Run batch = run({QStringLiteral("--batch"), dir.filePath(QStringLiteral("pages.csv")), QStringLiteral("--folder"),
                           dir.path(), QStringLiteral("--no-clobber")});
    QCOMPARE(batch.exitCode, 1);
    QVERIFY2(batch.out.startsWith(QStringLiteral("line 2 (index): Error! The file ")), qPrintable(batch.out));
    QCOMPARE(readAll(dir.filePath(QStringLiteral("index.html"))), QByteArray("mine"));
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("new.html"))));

    // "mine" was not written by pagewright: kept without --force.
    const Run foreign = run(page);
    QCOMPARE(foreign.exitCode, 1);
    QVERIFY2(foreign.err.contains(QStringLiteral("is already there and was not written by pagewright, so it is kept.\n\n"
                                                 "Give --force to replace it.")),
             qPrintable(foreign.err));
    QCOMPARE(readAll(dir.filePath(QStringLiteral("index.html"))), QByteArray("mine"));
    const Run forced = run(page + QStringList{QStringLiteral("--force")});
    QCOMPARE(forced.exitCode, 0);
    QVERIFY(readAll(dir.filePath(QStringLiteral("index.html"))).startsWith("<!-- Page created with"));
    // A page it wrote is replaced as scripts expect.
    writeFile(dir.filePath(QStringLiteral("index.html")), "<!-- Page created with Corvane eBook Package Pagewright -->\nold");
    const Run replaced = run(page);
    QCOMPARE(replaced.exitCode, 0);
    QVERIFY(readAll(dir.filePath(QStringLiteral("index.html"))).size() > 1000);
}

// A typed ".html" or ".htm" is taken off and blanks trimmed; a name that
// would read as another file's is refused.
void TestCommandLine::pageNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file"); // empty: refused
    QTest::newRow("typed ending") << "index.html" << "index.html";
    QTest::newRow("blanks and ending") << " offer .html " << "offer.html";
    QTest::newRow("short ending, upper case") << "Shop.HTM" << "Shop.html";
    QTest::newRow("dot inside") << "v1.2" << "v1.2.html";
    QTest::newRow("right-to-left override") << QStringLiteral("x\u202Elmth.exe") << QString();
    QTest::newRow("isolate") << QStringLiteral("a\u2067b") << QString();
    QTest::newRow("C1 control") << QStringLiteral("a\u009Bb") << QString();
    QTest::newRow("ending only") << ".html" << QString();
}

void TestCommandLine::pageNames()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    QTemporaryDir dir;
    const Run result = run({QStringLiteral("--single-url"), QStringLiteral("https://pay.example/"), QStringLiteral("--email"),
                            QStringLiteral("a@b.example"), QStringLiteral("--folder"), dir.path(), QStringLiteral("--name"),
                            name});
    const QStringList pages = QDir(dir.path()).entryList({QStringLiteral("*.htm*")}, QDir::Files);
    if (file.isEmpty()) {
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.err.startsWith(QStringLiteral("Error! The page name")), qPrintable(result.err));
        QVERIFY(pages.isEmpty());
    } else {
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.err.contains(QDir::toNativeSeparators(dir.filePath(file)) + QLatin1Char('\n')), qPrintable(result.err));
        QCOMPARE(pages.filter(QRegularExpression(QStringLiteral("^(?!download-|contents\\.html$)"))), QStringList{file});
    }
}

// The order code as a browser reads it: a link or form to an https address,
// no comment or tag left open to swallow the rest of the page, and a form
// charging the page's price (otherwise refused unless --force).
void TestCommandLine::orderCodeChecked_data()
{
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    const QByteArray form = "<form action=\"https://pay.example/cgi\" method=\"post\">\n"
                            "<input type=\"hidden\" name=\"amount\" value=\"AMOUNT\">\n"
                            "<input type=\"hidden\" name=\"currency_code\" value=\"CUR\">\n"
                            "<input type=\"image\" src=\"https://pay.example/b.gif\" alt=\"Buy now\">\n</form>";
    const auto with = [&](const char *amount, const char *currency) {
        return QByteArray(form).replace("AMOUNT", amount).replace("CUR", currency);
    };
    const QStringList price{QStringLiteral("--price"), QStringLiteral("19.50")};
    QTest::newRow("form at the page's price") << with("19.50", "USD") << price << 0 << "Done! ";
    QTest::newRow("link") << QByteArray("<a href=\"https://pay.example/buy?id=1\"><b>Buy</b></a>") << QStringList() << 0
                          << "Done! ";
    QTest::newRow("bare address") << QByteArray("https://pay.example/buy?id=1") << QStringList() << 1
                                  << "holds no link (<a href=\"https://...\">) and no form";
    QTest::newRow("comment cut short") << QByteArray("<a href=\"https://pay.example/\">Buy</a>\n<!-- PayPal") << QStringList()
                                       << 1 << "a comment opened with \"<!--\" is never closed with \"-->\" (line 2";
    QTest::newRow("tag cut short") << QByteArray("<form action=\"https://pay.example/\">\n<input type=\"submit\"") << QStringList()
                                   << 1 << "the tag <input is not closed";
    QTest::newRow("form left open") << QByteArray("<form action=\"https://pay.example/\"><input type=\"submit\">")
                                    << QStringList() << 1 << "<form> is never closed with </form>";
    QTest::newRow("quote left open") << QByteArray("<a href=\"https://pay.example/>Buy</a>") << QStringList() << 1
                                     << "opens a quote that is never closed";
    QTest::newRow("plain http") << QByteArray("<form action=\"http://pay.example/\"><input type=\"submit\"></form>")
                                << QStringList() << 1 << "which is not an https address";
    QTest::newRow("amount above the price") << with("27.00", "USD") << price << 1
                                            << "the form charges the amount \"27.00\" where the page's price is US$19.50";
    QTest::newRow("other currency") << with("19.50", "EUR") << price << 1 << "the form charges in the currency \"EUR\"";
    QTest::newRow("amount above the price, --force") << with("27.00", "USD") << (price + QStringList{"--force"}) << 0
                                                     << "Warning! The order code does not charge what the page says";
}

void TestCommandLine::orderCodeChecked()
{
    QFETCH(QByteArray, code);
    QFETCH(QStringList, extra);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("code.txt")), code);
    const QString out = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    const Run result = run(QStringList{QStringLiteral("--order-code-file"), dir.filePath(QStringLiteral("code.txt")),
                                       QStringLiteral("--email"), QStringLiteral("a@b.example"), QStringLiteral("--folder"), out}
                           + extra);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    if (exitCode != 0) {
        QVERIFY(filesBelow(out).isEmpty());
        return;
    }
    // The code stands as given at the top and at the end of the page, and
    // the page's own end follows it.
    const QByteArray page = readAll(out + QLatin1String("/index.html"));
    QCOMPARE(page.count(QByteArray(code).replace("\n", "\r\n")), 2);
    QVERIFY(page.endsWith("</html>\r\n\r\n"));
}

// Without a choice of the reseller's the page promises no guarantee and no
// updates, and "our" names no site of the vendor's; --guarantee DAYS puts the
// reseller's guarantee on the page, in the seller's name.
void TestCommandLine::promisesOnlyWhatWasChosen()
{
    const WrittenPage plain = writePage({});
    QCOMPARE(plain.result.exitCode, 0);
    const QString page = QString::fromUtf8(plain.page).toLower();
    for (const char *promise : {"guarantee", "refund", "update", "our web site", "guaranteed.jpg", "access is immediate"})
        QVERIFY2(!page.contains(QLatin1String(promise)), promise);
    QVERIFY(page.contains(QStringLiteral("after your payment the seller sends you the package")));

    const WrittenPage guaranteed = writePage({QStringLiteral("--guarantee"), QStringLiteral("14")});
    QCOMPARE(guaranteed.result.exitCode, 0);
    QVERIFY(guaranteed.page.contains("A 14-day money-back guarantee from the seller"));
    QVERIFY(guaranteed.page.contains("within 14 days of your purchase, and the seller refunds the price you paid."));
    QVERIFY(guaranteed.page.contains("src=\"images/guaranteed.jpg\""));
    QVERIFY(!guaranteed.page.contains("30-day"));
    QVERIFY(!guaranteed.page.toLower().contains("we refund"));

    for (const char *days : {"0", "366", "two weeks"}) {
        const WrittenPage refused = writePage({QStringLiteral("--guarantee"), QLatin1String(days)});
        QCOMPARE(refused.result.exitCode, 2);
        QVERIFY2(refused.result.err.contains(QStringLiteral("--guarantee takes a number of days")), qPrintable(refused.result.err));
    }
    // No script error of the page or of the reseller's code is hidden.
    QVERIFY(!plain.page.contains("onerror"));
}

// --download writes the buyer's download page under a long random name that
// the sales page never names, with the download link and the seller's
// address; "Done!" names it as the payment service's return address.
void TestCommandLine::downloadPage()
{
    const WrittenPage first = writePage({QStringLiteral("--download"), QStringLiteral("files/package.zip")});
    QCOMPARE(first.result.exitCode, 0);
    const QStringList downloads = QDir(first.dir->path()).entryList({QStringLiteral("download-*.html")}, QDir::Files);
    QCOMPARE(downloads.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^download-[0-9a-f]{32}\\.html$")).match(downloads[0]).hasMatch(),
             qPrintable(downloads[0]));
    QVERIFY(!first.page.contains(downloads[0].toUtf8()));
    QVERIFY(first.page.contains("brings you back to this site's download page"));
    QVERIFY2(first.result.err.contains(QStringLiteral("set the return address (where buyers go after paying) to that "
                                                      "file's address on your site, such as https://your-site.example/%1")
                                           .arg(downloads[0])),
             qPrintable(first.result.err));
    const QByteArray download = readAll(first.dir->filePath(downloads[0]));
    QVERIFY(download.contains("<a href=\"files/package.zip\" download>"));
    QVERIFY(download.contains("<a href=\"mailto:sales@shop.example\">sales@shop.example</a>"));
    QVERIFY(download.contains("<meta name=\"robots\" content=\"noindex, nofollow\">"));

    const WrittenPage second = writePage({QStringLiteral("--download"), QStringLiteral("https://files.example/p.zip")});
    const QStringList other = QDir(second.dir->path()).entryList({QStringLiteral("download-*.html")}, QDir::Files);
    QCOMPARE(other.size(), 1);
    QVERIFY(other[0] != downloads[0]);

    for (const char *link : {"../package.zip", "/etc/passwd", "http://files.example/p.zip", "javascript:alert(1)"}) {
        const WrittenPage refused = writePage({QStringLiteral("--download"), QLatin1String(link)});
        QCOMPARE(refused.result.exitCode, 1);
        QVERIFY2(refused.result.err.contains(QStringLiteral("is neither a file on your site")), qPrintable(refused.result.err));
        QVERIFY(!QFileInfo::exists(refused.path("index.html")));
    }
}

// A picture that cannot be copied beside the page (here: past the file-size
// limit, as on a full disk) is named with the system's reason.
void TestCommandLine::siteCopyFailureNamed()
{
    QTemporaryDir dir;
    const Run result = run({QStringLiteral("--single-url"), QStringLiteral("https://a.example/"), QStringLiteral("--email"),
                            QStringLiteral("a@b.example"), QStringLiteral("--folder"), dir.path()},
                           {QStringLiteral("prlimit"), QStringLiteral("--fsize=32768"), QStringLiteral("--")});
    QCOMPARE(result.status, QProcess::NormalExit);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(QStringLiteral("but the pictures and product list it needs could not be put beside it")),
             qPrintable(result.err));
    QVERIFY2(result.err.contains(QStringLiteral("File too large")), qPrintable(result.err));
    QVERIFY(!result.err.contains(QStringLiteral("Unknown error")));
    // No partial picture is left behind.
    for (const QString &name : filesBelow(dir.path()))
        QVERIFY2(QFileInfo(dir.filePath(name)).size() < 32768, qPrintable(name));
}

// A batch file's rows reach only below the batch file's folder, through no
// link, unless --allow-outside; an order code file must be HTML text; a file
// that pagewright did not write is kept without --force.
void TestCommandLine::batchConfined_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("message"); // empty: written
    QTest::newRow("absolute folder") << QByteArray("p,https://pay.example/,,a@b.example,OUTSIDE") << QStringList()
                                     << "cannot be used: it is outside the batch file's folder. Give --allow-outside";
    QTest::newRow("folder up") << QByteArray("p,https://pay.example/,,a@b.example,../outside") << QStringList()
                               << "it is outside the batch file's folder";
    QTest::newRow("folder through a link") << QByteArray("p,https://pay.example/,,a@b.example,linked") << QStringList()
                                           << "is a link or no folder, and links are not followed";
    QTest::newRow("absolute folder allowed") << QByteArray("p,https://pay.example/,,a@b.example,OUTSIDE")
                                             << QStringList{"--allow-outside"} << QString();
    QTest::newRow("code file outside") << QByteArray("p,,OUTSIDE/code.html,a@b.example,") << QStringList()
                                       << "/code.html\" cannot be read: it is outside the batch file's folder";
    QTest::newRow("code file through a link") << QByteArray("p,,key.html,a@b.example,") << QStringList()
                                              << "is a link or no folder, and links are not followed";
    QTest::newRow("private key") << QByteArray("p,,id_rsa,a@b.example,") << QStringList()
                                 << "The order code file \"id_rsa\" is refused: it holds no HTML tag";
    QTest::newRow("binary file") << QByteArray("p,,binary.html,a@b.example,") << QStringList() << "it is not text";
    // A pipe would never end; it is refused at once, with or without --allow-outside.
    QTest::newRow("pipe") << QByteArray("p,,pipe.html,a@b.example,") << QStringList() << "it is no regular file";
    QTest::newRow("pipe, outside allowed") << QByteArray("p,,pipe.html,a@b.example,") << QStringList{"--allow-outside"}
                                           << "it is no regular file";
    QTest::newRow("code file inside") << QByteArray("p,,codes/code.html,a@b.example,") << QStringList() << QString();
    QTest::newRow("someone's file") << QByteArray("thesis,https://pay.example/,,a@b.example,") << QStringList()
                                    << "was not written by pagewright, so it is kept. Give --force to replace it.";
    QTest::newRow("someone's file, --force") << QByteArray("thesis,https://pay.example/,,a@b.example,")
                                             << QStringList{"--force"} << QString();
}

void TestCommandLine::batchConfined()
{
    QFETCH(QByteArray, row);
    QFETCH(QStringList, extra);
    QFETCH(QString, message);
    QTemporaryDir outside, dir;
    const QByteArray key = "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n-----END OPENSSH PRIVATE KEY-----\n";
    const QByteArray code = "<a href=\"https://pay.example/\">Buy</a>";
    writeFile(outside.filePath(QStringLiteral("code.html")), code);
    writeFile(outside.filePath(QStringLiteral("id_rsa")), key);
    writeFile(dir.filePath(QStringLiteral("id_rsa")), key);
    writeFile(dir.filePath(QStringLiteral("binary.html")), QByteArray("<a>\0\x01\x02", 6));
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.html"))).constData(), 0600), 0);
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("codes"))));
    writeFile(dir.filePath(QStringLiteral("codes/code.html")), code);
    QVERIFY(QFile::link(outside.path(), dir.filePath(QStringLiteral("linked"))));
    QVERIFY(QFile::link(outside.filePath(QStringLiteral("id_rsa")), dir.filePath(QStringLiteral("key.html"))));
    const QByteArray thesis = "<html><body>My thesis</body></html>";
    writeFile(dir.filePath(QStringLiteral("thesis.html")), thesis);
    row.replace("OUTSIDE", QFile::encodeName(outside.path()));
    writeFile(dir.filePath(QStringLiteral("pages.csv")), "name,single-url,order-code-file,email,folder\n" + row + "\n");
    const QStringList outsideBefore = filesBelow(outside.path());

    const Run result = run(QStringList{QStringLiteral("--batch"), dir.filePath(QStringLiteral("pages.csv")),
                                       QStringLiteral("--folder"), dir.path()}
                           + extra);
    if (!message.isEmpty()) {
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.out.contains(QStringLiteral(": Error! ") ) && result.out.contains(message), qPrintable(result.out));
        QCOMPARE(filesBelow(outside.path()), outsideBefore);
        QCOMPARE(readAll(dir.filePath(QStringLiteral("thesis.html"))), thesis);
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("p.html"))));
        for (const QString &name : filesBelow(dir.path()))
            QVERIFY2(name == QLatin1String("id_rsa") || name == QLatin1String("pipe.html")
                         || QFileInfo(dir.filePath(name)).isSymLink() || !readAll(dir.filePath(name)).contains("PRIVATE KEY"),
                     qPrintable(name));
        return;
    }
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.out.contains(QStringLiteral(": Done! ")), qPrintable(result.out));
}

// The folder a batch writes into is held open from its first page: replaced
// by a link while the batch runs, the rest of the pages still go into the
// folder (now under its new name), none to where the link points. The
// program is held still by a full output pipe while the folder is swapped.
void TestCommandLine::batchFolderPinned()
{
#ifdef Q_OS_LINUX
    QTemporaryDir dir, target;
    const QString out = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    constexpr int rows = 10000;
    QByteArray csv = "name,single-url,email,folder\n";
    for (int i = 0; i < rows; ++i)
        csv += "page" + QByteArray::number(i) + ",https://pay.example/,a@b.example,out\n";
    writeFile(dir.filePath(QStringLiteral("pages.csv")), csv);

    int pipeFds[2];
    QVERIFY(::pipe2(pipeFds, O_CLOEXEC) == 0);
    const QByteArray program = PAGEWRIGHT_BINARY, batchArg = "--batch", file = QFile::encodeName(dir.filePath(QStringLiteral("pages.csv")));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char *argv[] = {const_cast<char *>(program.constData()), const_cast<char *>(batchArg.constData()),
                    const_cast<char *>(file.constData()), nullptr};
    pid_t pid = -1;
    QCOMPARE(posix_spawn(&pid, program.constData(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // The pipe full: the program waits to write its next report line.
    const int capacity = ::fcntl(pipeFds[0], F_GETPIPE_SZ);
    QVERIFY(capacity > 0);
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 int queued = 0;
                                 ::ioctl(pipeFds[0], FIONREAD, &queued);
                                 return queued > capacity - 4096;
                             }()),
                             60000);
    const QString moved = dir.filePath(QStringLiteral("out.moved"));
    QVERIFY(QFile::rename(out, moved));
    QVERIFY(QFile::link(target.path(), out));
    QByteArray report;
    char buffer[65536];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            report.append(buffer, n);
        else if (errno != EINTR)
            break;
    }
    ::close(pipeFds[0]);
    int status = 0;
    QCOMPARE(::waitpid(pid, &status, 0), pid);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(report.count("Done! "), rows);
    QCOMPARE(filesBelow(target.path()), QStringList());
    QCOMPARE(QDir(moved).entryList({QStringLiteral("page*.html")}, QDir::Files).size(), rows);
#else
    QSKIP("The folder is held open on Linux only.");
#endif
}

// Batch files as LibreOffice Calc saves them (made by
// data/libreoffice/make-fixtures.sh): en-US with commas in Latin-1, de-DE
// with semicolons and a decimal comma in Windows-1252, and UTF-16; a row
// without a price and notes ends early.
void TestCommandLine::libreOfficeFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("noted"); // read as Windows-1252, and said so
    QTest::newRow("en-US, Latin-1") << "en-US.csv" << true;
    QTest::newRow("de-DE, semicolons, Windows-1252") << "de-DE.csv" << true;
    QTest::newRow("UTF-16") << "utf16.csv" << false;
}

void TestCommandLine::libreOfficeFiles()
{
    QFETCH(QString, file);
    QFETCH(bool, noted);
    QTemporaryDir dir;
    const QString batch = dir.filePath(file);
    QVERIFY(QFile::copy(QStringLiteral(PAGEWRIGHT_TEST_DATA "/libreoffice/") + file, batch));
    const Run result = run({QStringLiteral("--batch"), batch, QStringLiteral("--folder"), dir.path()});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.out.startsWith(QStringLiteral("line 2 (caf\u00e9): Done! ")), qPrintable(result.out));
    QVERIFY2(result.out.contains(QStringLiteral("\nline 3 (plain): Done! ")), qPrintable(result.out));
    QCOMPARE(result.err.count(QStringLiteral("it is read as Windows-1252")), noted ? 1 : 0);
    QVERIFY2(result.err.contains(QStringLiteral("\"notes\" is not known and ignored")), qPrintable(result.err));
    QVERIFY(readAll(dir.filePath(QStringLiteral("caf\u00e9.html"))).contains("<span class=\"price\">US$19.50, paid once.</span>"));
    QVERIFY(readAll(dir.filePath(QStringLiteral("plain.html"))).contains("<span class=\"price\">US$27, paid once.</span>"));
}

// The test needs a full application with windows, because sameAsTheWindows opens the program's
// dialogs in this process.
QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
