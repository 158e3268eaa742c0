// The package index: what it finds and where, what a user's text can and
// cannot do to a query, damaged books and damaged indexes, a cache folder
// that cannot be written, refreshing after files change, the background
// refresh, and two processes sharing one index.

#include "IndexTokenizer.h"
#include "PackageFiles.h"
#include "PackageIndex.h"
#include "PackageSearch.h"
#include "SearchFixture.h"
#include "SearchAnswer.h"
#include "SearchPage.h"
#include "SearchQuery.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <csignal>

#include <sys/resource.h>
#include <unistd.h>


using namespace SearchFixture;

namespace {

// A PDF of `pages` blank pages, but for "pagewordN" on each page N in
// `marked`: written directly, as a long book is made in a moment this way.
QByteArray blankBookWithWords(int pages, const QList<int> &marked)
{
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", QByteArray(),
                              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    QByteArray kids;
    for (int page = 1; page <= pages; ++page) {
        if (marked.contains(page)) {
            const QByteArray text = "BT /F1 12 Tf 20 50 Td (pageword" + QByteArray::number(page) + ") Tj ET";
            objects << "<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text + "\nendstream";
            objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << /Font << /F1 3 0 R >> >>"
                       " /Contents " + QByteArray::number(objects.size()) + " 0 R >>";
        } else {
            objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>";
        }
        kids += QByteArray::number(objects.size()) + " 0 R ";
    }
    objects[1] = "<< /Type /Pages /Count " + QByteArray::number(pages) + " /Kids [" + kids + "] >>";
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype table = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : std::as_const(offsets))
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(table) + "\n%%EOF\n";
    return pdf;
}

} // namespace

class tst_PackageIndex : public QObject
{
    Q_OBJECT

private slots:
    void findsWordsOnTheirPages()
    {
        Package package;
        PackageIndex index(package.index());
        QVERIFY(!index.inMemory());
        QCOMPARE(index.notice(), QString());
        const PackageIndex::Report report = index.refresh(package.folder.path());
        QCOMPARE(report.read, 3);
        QCOMPARE(report.damaged, QStringList());
        QCOMPARE(report.error, QString());

        const PackageIndex::Results zeppelin = index.search(QStringLiteral("zeppelin"));
        QCOMPARE(places(zeppelin), QStringList({"ebooks/air.pdf:1", "ebooks/air.pdf:3"}));
        QCOMPARE(zeppelin.total, 2);
        QCOMPARE(zeppelin.hits.first().title, QStringLiteral("Ships of the Air"));
        QVERIFY2(zeppelin.hits.first().snippet.contains(QString(QChar(PackageIndex::markStart)) + "zeppelin"
                                                        + QChar(PackageIndex::markEnd),
                                                        Qt::CaseInsensitive),
                 qPrintable(zeppelin.hits.first().snippet));
        // Every word must be on the page; forms of a word find each other.
        QCOMPARE(places(index.search(QStringLiteral("harbour ships"))), QStringList{"ebooks/air.pdf:2"});
        QCOMPARE(places(index.search(QStringLiteral("anchor"))), QStringList{"ebooks/sea.pdf:2"});
        // Page files count as one page, titled as their <title>; markup is not text.
        const PackageIndex::Results notes = index.search(QStringLiteral("logbook"));
        QCOMPARE(places(notes), QStringList{"d00001.dat:0"});
        QCOMPARE(notes.hits.first().title, QStringLiteral("Notes Page"));
        QCOMPARE(index.search(QStringLiteral("color red")).total, 0);
        // The results page shows the title, the page and the marked words.
        const QString page = QString::fromUtf8(SearchPage::resultsPage({QStringLiteral("zeppelin"), zeppelin, {}, {}, {}, {}, {}, 0}));
        QVERIFY(page.contains(QStringLiteral("Ships of the Air")));
        QVERIFY(page.contains(QStringLiteral("Page 3")));
        QVERIFY(page.contains(QStringLiteral("<mark>")));
        QVERIFY(page.contains(SearchPage::readAddress(QStringLiteral("ebooks/air.pdf"), 3, QStringLiteral("zeppelin"))
                                  .toString(QUrl::FullyEncoded)
                                  .toHtmlEscaped()));
    }

    // The best pages first, as FTS5's bm25 ranks them (more of the words,
    // rarer words, shorter pages), after the pages' lengths change in this
    // process and after another one changed them.
    void bestPagesFirst()
    {
        Package package;
        const QString filler = QStringLiteral("moss fern reed sedge rush ");
        const auto write = [&](int shift) {
            QStringList pages;
            const QStringList texts{QStringLiteral("lantern"), QStringLiteral("lantern lantern lantern"),
                                    QStringLiteral("lantern lantern beacon"), QStringLiteral("lantern beacon"),
                                    QStringLiteral("beacon beacon beacon lanterns")};
            for (qsizetype i = 0; i < texts.size(); ++i)
                pages << texts.at(i) + QLatin1Char(' ') + filler.repeated(int((i * 3 + shift) % 7) + 1);
            writeBook(package.book(QStringLiteral("rank.pdf")), QStringLiteral("Ranks"), pages);
        };
        write(0);
        PackageIndex index(package.index());
        QCOMPARE(index.refresh(package.folder.path()).error, QString());
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(package.index()).constData(), &db, SQLITE_OPEN_READONLY, nullptr),
                 SQLITE_OK);
        const auto closeDb = qScopeGuard([&] { sqlite3_close(db); });
        QVERIFY(IndexTokenizer::install(db));
        // bm25's order, ties by page: what the search must give.
        const auto bm25Order = [&](const QString &text) {
            sqlite3_stmt *ranked = nullptr;
            sqlite3_prepare_v2(db, "SELECT rowid, bm25(pages) FROM pages WHERE pages MATCH ?1", -1, &ranked, nullptr);
            const QByteArray match = SearchQuery::parse(text).match.toUtf8();
            sqlite3_bind_text(ranked, 1, match.constData(), int(match.size()), SQLITE_TRANSIENT);
            QList<std::pair<double, qint64>> pages;
            while (sqlite3_step(ranked) == SQLITE_ROW)
                pages.append({sqlite3_column_double(ranked, 1), sqlite3_column_int64(ranked, 0)});
            sqlite3_finalize(ranked);
            std::sort(pages.begin(), pages.end());
            QList<int> order;
            for (const auto &page : std::as_const(pages))
                order << int(page.second & PackageIndex::maxPages());
            return order;
        };
        const auto searchOrder = [](PackageIndex &in, const QString &text) {
            QList<int> order;
            for (const PackageIndex::Hit &hit : in.search(text).hits)
                if (hit.file == QLatin1String("ebooks/rank.pdf"))
                    order << hit.page;
            return order;
        };
        const QStringList queries{QStringLiteral("lantern"), QStringLiteral("lantern beacon"), QStringLiteral("beacon"),
                                  QStringLiteral("lant*"), QStringLiteral("lantern -beacon"),
                                  QStringLiteral("\"lantern beacon\" lantern")};
        const auto compareAll = [&](PackageIndex &in, const char *when) {
            for (const QString &text : queries) {
                const QList<int> expected = bm25Order(text);
                QVERIFY2(!expected.isEmpty(), qPrintable(text));
                QVERIFY2(searchOrder(in, text) == expected, qPrintable(QStringLiteral("%1, %2").arg(text, when)));
            }
        };
        compareAll(index, "first reading");
        QCOMPARE(bm25Order(QStringLiteral("lantern")).first(), 2); // three of them on a short page
        write(4);
        QCOMPARE(index.refresh(package.folder.path()).read, 1);
        compareAll(index, "changed here");
        write(2);
        {
            PackageIndex other(package.index());
            QCOMPARE(other.refresh(package.folder.path()).read, 1);
        }
        compareAll(index, "changed by another");
    }

    // A hit's snippet: the words around the most of the words found, each
    // found word (a phrase as one) marked, an ellipsis where the page goes
    // on before or after.
    void snippetsShowTheWordsFound_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("marked");
        QTest::addColumn<bool>("cutBefore");
        QTest::addColumn<bool>("cutAfter");
        // Page 1 has 40 filler words before quasar and two words after it. The snippet is
        // therefore cut before but reaches the end of the page.
        QTest::newRow("a word near the end") << "quasar" << 1 << QStringList{"quasar"} << true << false;
        QTest::newRow("a phrase") << "\"paper receipts\"" << 2 << QStringList{"Paper receipts"} << false << true;
        // Page 2 has receipts near its start and again as its last word. One mark and no ellipsis
        // in front show that the first place was taken.
        QTest::newRow("a prefix, first place") << "recei*" << 2 << QStringList{"receipts"} << false << true;
        QTest::newRow("two words") << "paper slips" << 2 << QStringList{"Paper", "paper", "slips"} << false << true;
        // Page 3 has quasar alone at its start and "quasar orbit" 32 filler words later. The place
        // with both words wins, and the earlier quasar is outside the snippet.
        QTest::newRow("where both words are") << "quasar orbit" << 3 << QStringList{"quasar", "orbit"} << true << true;
    }
    void snippetsShowTheWordsFound()
    {
        QFETCH(QString, text);
        QFETCH(int, page);
        QFETCH(QStringList, marked);
        QFETCH(bool, cutBefore);
        QFETCH(bool, cutAfter);
        Package package;
        const QString filler = QStringLiteral("moss fern reed sedge rush heath gorse broom ");
        writeBook(package.book(QStringLiteral("snips.pdf")), QStringLiteral("Snippets"),
                  {filler.repeated(5) + QStringLiteral("quasar fern reed."),
                   QStringLiteral("Paper receipts and paper slips. ") + filler.repeated(5) + QStringLiteral("old receipts."),
                   QStringLiteral("quasar ") + filler.repeated(4) + QStringLiteral("quasar orbit ") + filler.repeated(4)});
        PackageIndex index(package.index());
        QCOMPARE(index.refresh(package.folder.path()).error, QString());
        const PackageIndex::Results results = index.search(text);
        QString snippet;
        // A word can be on several pages, as quasar is on pages 1 and 3, so the hit is picked by
        // file and page. If there is none, the snippet stays empty and the next check fails.
        for (const PackageIndex::Hit &hit : results.hits)
            if (hit.file == QLatin1String("ebooks/snips.pdf") && hit.page == page)
                snippet = hit.snippet;
        QVERIFY2(!snippet.isEmpty(), qPrintable(text));
        // Captures what lies between a start mark, character 2, and the end mark after it,
        // character 3.
        static const QRegularExpression marks(QStringLiteral("\\x02([^\\x03]*)\\x03"));
        QStringList found;
        // Text taken from a PDF may break a line inside a phrase; simplified() turns such a break
        // into one blank before the comparison.
        for (const QRegularExpressionMatch &match : marks.globalMatch(snippet))
            found << match.captured(1).simplified();
        QCOMPARE(found, marked);
        QCOMPARE(snippet.startsWith(QChar(0x2026)), cutBefore);
        QCOMPARE(snippet.endsWith(QChar(0x2026)), cutAfter);
        QVERIFY2(snippet.count(QLatin1Char(' ')) < 30, qPrintable(snippet)); // a few words, not the page
    }

    // Whatever the user types is our language (words, "phrases", prefix*,
    // -exclusion) and nothing else: FTS5's operators, brackets and column
    // names, SQL and markup around it neither fail nor change the query.
    void hostileTextIsPlainWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        const QStringList both{"ebooks/air.pdf:1", "ebooks/air.pdf:3"};
        const QStringList harbour{"ebooks/air.pdf:1", "ebooks/air.pdf:2", "ebooks/sea.pdf:1"};
        QTest::newRow("plain") << "zeppelin" << both;
        QTest::newRow("opening quote") << "\"zeppelin" << both;
        QTest::newRow("phrase: words side by side") << "\"zeppelin rose\"" << QStringList{"ebooks/air.pdf:1"};
        QTest::newRow("phrase: not side by side") << "\"harbour zeppelin\"" << QStringList();
        QTest::newRow("phrase: in that order") << "\"rose zeppelin\"" << QStringList();
        QTest::newRow("phrase and word") << "\"without ships\" harbour" << QStringList{"ebooks/air.pdf:2"};
        QTest::newRow("prefix") << "zeppel*" << both;
        QTest::newRow("prefix of two letters") << "ze*" << both;
        QTest::newRow("one letter is no prefix") << "z*" << QStringList();
        QTest::newRow("phrase with prefix") << "\"harbour wit\"*" << QStringList{"ebooks/air.pdf:2"};
        QTest::newRow("exclusion") << "harbour -zeppelin" << QStringList{"ebooks/air.pdf:2", "ebooks/sea.pdf:1"};
        QTest::newRow("excluded phrase") << "harbour -\"the town\"" << QStringList{"ebooks/air.pdf:2", "ebooks/sea.pdf:1"};
        QTest::newRow("excluded prefix") << "harbour -sail*" << QStringList{"ebooks/air.pdf:1", "ebooks/air.pdf:2"};
        QTest::newRow("only exclusions") << "-harbour" << QStringList();
        QTest::newRow("exclusion with FTS syntax") << "harbour -NOT -(zeppelin" << QStringList{"ebooks/air.pdf:1"};
        QTest::newRow("prefix with FTS syntax") << "^zep* OR" << QStringList{"ebooks/air.pdf:3"};
        QTest::newRow("phrase of FTS syntax") << "\"NEAR(zeppelin\" harbour" << QStringList();
        QTest::newRow("AND is a word") << "zeppelin AND harbour" << QStringList{"ebooks/air.pdf:1"};
        QTest::newRow("OR is a word") << "zeppelin OR harbour" << QStringList();
        QTest::newRow("NOT is a word") << "NOT harbour" << QStringList();
        QTest::newRow("NEAR is a word") << "NEAR(zeppelin balloon)" << QStringList{"ebooks/air.pdf:3"};
        QTest::newRow("NEAR with distance") << "NEAR(harbour town, 2)" << QStringList();
        QTest::newRow("star alone") << "*" << QStringList();
        QTest::newRow("column filter is a word") << "title:zeppelin" << QStringList{"ebooks/air.pdf:3"};
        QTest::newRow("real column name") << "body:harbour" << QStringList();
        QTest::newRow("column set") << "{body}: harbour" << QStringList();
        QTest::newRow("minus and caret") << "- ^harbour" << harbour;
        QTest::newRow("plus") << "zeppelin + harbour" << QStringList{"ebooks/air.pdf:1"};
        QTest::newRow("unbalanced open") << "(zeppelin" << both;
        QTest::newRow("unbalanced close") << "zeppelin))" << both;
        QTest::newRow("lone quote") << "\"" << QStringList();
        QTest::newRow("doubled quotes") << "\"\"zeppelin\"\"" << both;
        QTest::newRow("SQL") << "'; DROP TABLE files; --" << QStringList();
        QTest::newRow("empty") << "" << QStringList();
        QTest::newRow("blanks") << "  \t " << QStringList();
        QTest::newRow("accents") << QString::fromUtf8("Zéppelin") << both;
        QTest::newRow("markup") << "<script>harbour</script>" << QStringList();
        QTest::newRow("very long") << QString(20000, QLatin1Char('a')) + " zeppelin" << QStringList();
        QTest::newRow("many words") << QStringLiteral("harbour ").repeated(500) << harbour;
    }
    void hostileTextIsPlainWords()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        static Package package;
        PackageIndex index(package.index());
        QCOMPARE(index.refresh(package.folder.path()).error, QString());
        const int files = index.fileCount();
        const PackageIndex::Results results = index.search(text);
        QCOMPARE(results.error, QString());
        QCOMPARE(places(results), expected);
        QCOMPARE(results.total, int(expected.size()));
        QCOMPARE(index.fileCount(), files); // nothing written
        QVERIFY(SearchQuery::words(text).size() <= SearchQuery::maxWords);
        // The results page shows the text as text.
        const QString page = QString::fromUtf8(SearchPage::resultsPage({text, results, {}, {}, {}, {}, {}, 0}));
        QVERIFY(!page.contains(QStringLiteral("<script>")));
    }

    void damagedBooksAreSkippedAndNamed()
    {
        Package package;
        writeFile(package.book(QStringLiteral("broken.pdf")), "%PDF-1.4\nthis is no PDF at all\n");
        writeFile(package.book(QStringLiteral("empty.pdf")), QByteArray());
        writeFile(package.book(QStringLiteral("text.pdf")), QByteArray("harbour ").repeated(100));
        PackageIndex index(package.index());
        const PackageIndex::Report report = index.refresh(package.folder.path());
        QCOMPARE(report.damaged, QStringList({"ebooks/broken.pdf", "ebooks/empty.pdf", "ebooks/text.pdf"}));
        QCOMPARE(report.error, QString());
        QCOMPARE(index.search(QStringLiteral("harbour")).total, 3);
        // Named on the results page; not read again while unchanged.
        const QString page = QString::fromUtf8(SearchPage::resultsPage(
            {QStringLiteral("harbour"), index.search(QStringLiteral("harbour")), report.damaged, {}, {}, {}, {}, 0}));
        QVERIFY(page.contains(QStringLiteral("<bdi>ebooks/broken.pdf</bdi>, <bdi>ebooks/empty.pdf</bdi>, "
                                            "<bdi>ebooks/text.pdf</bdi> cannot be read")));
        const PackageIndex::Report again = index.refresh(package.folder.path());
        QCOMPARE(again.read, 0);
        QCOMPARE(again.damaged, report.damaged);
    }

    // A damaged index is made anew, and the user is told.
    void damagedIndexIsMadeAnew_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("not a database") << "garbage";
        QTest::newRow("cut short") << "truncated";
        QTest::newRow("pages overwritten") << "overwritten";
        QTest::newRow("another layout") << "layout";
    }
    void damagedIndexIsMadeAnew()
    {
        QFETCH(QString, damage);
        Package package;
        {
            PackageIndex index(package.index());
            QCOMPARE(index.refresh(package.folder.path()).read, 3);
        }
        QFile file(package.index());
        if (damage == QLatin1String("garbage")) {
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("not an index ").repeated(1000));
        } else if (damage == QLatin1String("truncated")) {
            QVERIFY(file.resize(file.size() / 3));
        } else if (damage == QLatin1String("overwritten")) {
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(4096)); // past the first page: the tables' pages
            file.write(QByteArray(int(file.size()) - 4096, '\xA5'));
        } else {
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(package.index()).constData(), &db), SQLITE_OK);
            QCOMPARE(sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        file.close();

        PackageSearch search(package.folder.path(), package.index());
        search.refresh();
        const PackageIndex::Results results = searchWhenReady(search, QStringLiteral("zeppelin"));
        QCOMPARE(results.error, QString());
        QCOMPARE(places(results), QStringList({"ebooks/air.pdf:1", "ebooks/air.pdf:3"}));
        if (damage != QLatin1String("layout")) {
            QVERIFY2(search.notice().contains(QStringLiteral("damaged")), qPrintable(search.notice()));
            QVERIFY(QString::fromUtf8(SearchPage::resultsPage({QStringLiteral("zeppelin"), results, {}, {}, search.notice(), {}, {}, 0}))
                        .contains(search.notice().toHtmlEscaped()));
            // Said once: later searches of the session do not repeat it.
            search.noticeShown();
            QCOMPARE(search.notice(), QString());
            search.refresh();
            QCOMPARE(places(searchWhenReady(search, QStringLiteral("zeppelin"))).size(), 2);
            QCOMPARE(search.notice(), QString());
        }
    }

    // An index that cannot be opened where it belongs is kept in memory,
    // and the note says why in the user's words, not SQLite's.
    void unopenableIndexSaysWhy_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder where the file goes") << "folder" << "it cannot be written";
        QTest::newRow("a read-only folder") << "read-only" << "no file can be made there";
    }
    void unopenableIndexSaysWhy()
    {
        QFETCH(QString, obstacle);
        QFETCH(QString, reason);
        Package package;
        const QString cache = package.folder.filePath(QStringLiteral("cache"));
        QVERIFY(QDir().mkpath(cache));
        // Gives the right to write back however the test ends, on a skip or a failure too, so that
        // the folder can be cleared away.
        const auto writable = qScopeGuard([&] { QFile::setPermissions(cache, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
        if (obstacle == QLatin1String("folder")) {
            // Makes a folder with the index file's own name, which SQLite cannot open as a
            // database.
            QVERIFY(QDir().mkpath(package.index()));
        } else {
            QVERIFY(QFile::setPermissions(cache, QFile::ReadOwner | QFile::ExeOwner));
            QFile probe(cache + QStringLiteral("/probe"));
            // Some users, root among them, are not bound by a folder's permissions. For them the
            // obstacle does not exist and the row would fail without cause.
            if (probe.open(QIODevice::WriteOnly))
                QSKIP("this user writes into read-only folders");
        }
        PackageIndex index(package.index());
        QVERIFY(index.inMemory());
        QVERIFY2(index.notice().contains(reason), qPrintable(index.notice()));
        QVERIFY2(!index.notice().contains(QStringLiteral("unable to open")), qPrintable(index.notice()));
        // The index in memory does the full work: the three files are read and counted as they
        // would be on disk.
        QCOMPARE(index.refresh(package.folder.path()).read, 3);
        QCOMPARE(index.fileCount(), 3);
    }

    // A removal that cannot be written is an error, not a file counted as
    // removed: here another connection holds the write lock.
    void removalThatFailsIsAnError()
    {
        Package package;
        PackageIndex index(package.index());
        QCOMPARE(index.refresh(package.folder.path()).read, 3);
        QVERIFY(QFile::remove(package.book(QStringLiteral("air.pdf"))));
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(package.index()).constData(), &other), SQLITE_OK);
        const auto closeOther = qScopeGuard([&] { sqlite3_close(other); });
        // BEGIN IMMEDIATE takes the write lock at once, without writing anything. Reading stays
        // possible, which is why the search below still answers.
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        const PackageIndex::Report locked = index.refresh(package.folder.path());
        QVERIFY2(locked.error.contains(QStringLiteral("locked")), qPrintable(locked.error));
        // The count covers removals that were stored, not those that were tried.
        QCOMPARE(locked.removed, 0);
        QCOMPARE(index.search(QStringLiteral("zeppelin")).total, 2); // still there, and the search says so
        QCOMPARE(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
        // With the lock gone the same refresh succeeds. The failed one left the book in the index,
        // so it is found missing again and removed now.
        const PackageIndex::Report done = index.refresh(package.folder.path());
        QCOMPARE(done.error, QString());
        QCOMPARE(done.removed, 1);
        QCOMPARE(index.search(QStringLiteral("zeppelin")).total, 0);
    }

    // A book replaced by another of the same size and time is read again
    // before the next answer: a hit never names a page of the old text.
    void replacedBookIsReadAgain()
    {
        Package package;
        const QString path = package.book(QStringLiteral("new.pdf"));
        const QString other = package.folder.filePath(QStringLiteral("other.pdf"));
        writeBook(path, QStringLiteral("New"), {QStringLiteral("First page."), QStringLiteral("The word quasar is here.")});
        writeBook(other, QStringLiteral("New"), {QStringLiteral("The word pulsar is here."), QStringLiteral("Last.")});
        // Both the same size: PDF readers ignore what follows the end.
        const qint64 size = std::max(QFileInfo(path).size(), QFileInfo(other).size()) + 16;
        // Newlines fill both files up to 16 bytes more than the longer one: sizes of 900 and 1000
        // would both become 1016.
        for (const QString &file : {path, other}) {
            QFile pdf(file);
            QVERIFY(pdf.open(QIODevice::Append));
            pdf.write(QByteArray(int(size - pdf.size()), '\n'));
        }
        PackageIndex index(package.index());
        QCOMPARE(index.refresh(package.folder.path()).read, 4);
        QCOMPARE(places(index.search(QStringLiteral("quasar"))), QStringList{"ebooks/new.pdf:2"});
        QFile book(path);
        QVERIFY(book.open(QIODevice::ReadWrite));
        // The old book's time is kept before the file goes, to be given to its successor.
        const QDateTime time = book.fileTime(QFileDevice::FileModificationTime);
        book.close();
        // QFile::rename does not replace an existing file, so the old book has to be removed
        // first.
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(other, path));
        // setFileTime works on an open file only. It comes after the rename, as the last change to
        // the book.
        QVERIFY(book.open(QIODevice::ReadWrite));
        QVERIFY(book.setFileTime(time, QFileDevice::FileModificationTime));
        book.close();
        QCOMPARE(QFileInfo(path).size(), size);
        QCOMPARE(QFileInfo(path).lastModified(), time);

        // Size and modification time are equal by now, so a refresh that compared only these two
        // would read nothing here.
        QCOMPARE(index.refresh(package.folder.path()).read, 1);
        QCOMPARE(index.search(QStringLiteral("quasar")).total, 0);
        QCOMPARE(places(index.search(QStringLiteral("pulsar"))), QStringList{"ebooks/new.pdf:1"});
    }

    // A cache folder that cannot be written: the index is kept in memory.
    void unwritableCacheKeepsIndexInMemory()
    {
        Package package;
        // A plain file where the path needs a folder: nothing can be created below it, not even by
        // a user whom permissions do not bind.
        const QString blocker = package.folder.filePath(QStringLiteral("file-in-the-way"));
        writeFile(blocker, "x");
        PackageSearch search(package.folder.path(), blocker + QStringLiteral("/cache/index.sqlite"));
        QVERIFY2(search.notice().contains(QStringLiteral("kept in memory")), qPrintable(search.notice()));
        search.refresh();
        QCOMPARE(places(searchWhenReady(search, QStringLiteral("anchors"))), QStringList{"ebooks/sea.pdf:2"});
    }

    void refreshFollowsTheFolder()
    {
        Package package;
        PackageIndex index(package.index());
        index.refresh(package.folder.path());
        // Added
        writeBook(package.book(QStringLiteral("new.pdf")), QStringLiteral("New Book"),
                  {QStringLiteral("First page."), QStringLiteral("The word quasar is here.")});
        PackageIndex::Report report = index.refresh(package.folder.path());
        // Only the added book is read; the three known files are passed over.
        QCOMPARE(report.read, 1);
        QCOMPARE(places(index.search(QStringLiteral("quasar"))), QStringList{"ebooks/new.pdf:2"});
        // Changed: size and time differ
        writeBook(package.book(QStringLiteral("new.pdf")), QStringLiteral("New Book"),
                  {QStringLiteral("Only a nebula now, on a longer first page than before.")});
        report = index.refresh(package.folder.path());
        QCOMPARE(report.read, 1);
        // The pages of a changed book replace the old ones. The book now has one page, and the old
        // page 2 with quasar must not be found any more.
        QCOMPARE(index.search(QStringLiteral("quasar")).total, 0);
        QCOMPARE(places(index.search(QStringLiteral("nebula"))), QStringList{"ebooks/new.pdf:1"});
        // Removed
        QVERIFY(QFile::remove(package.book(QStringLiteral("air.pdf"))));
        report = index.refresh(package.folder.path());
        QCOMPARE(report.removed, 1);
        QCOMPARE(report.read, 0);
        QCOMPARE(index.search(QStringLiteral("zeppelin")).total, 0);
        // Harbour was on three pages. The two in air.pdf are gone with the book, and the one in
        // sea.pdf stays.
        QCOMPARE(places(index.search(QStringLiteral("harbour"))), QStringList{"ebooks/sea.pdf:1"});
        // Unchanged: nothing read
        QCOMPARE(index.refresh(package.folder.path()).read, 0);
    }

    // The refresh runs in a thread of its own: the caller's event loop goes
    // on, progress arrives file by file, and searches wait for none of it.
    void refreshRunsInTheBackground()
    {
        Package package;
        // Twelve books of four pages each. With the fixture's three files that makes 15 files and
        // 48 pages about harbour walls, the numbers checked below.
        for (int i = 0; i < 12; ++i)
            writeBook(package.book(QStringLiteral("extra%1.pdf").arg(i)), QStringLiteral("Extra"),
                      QStringList(4, QStringLiteral("Filler text about harbour walls, number %1.").arg(i)));
        PackageSearch search(package.folder.path(), package.index());
        // Both spies are set up before the refresh starts, so that no early signal is missed.
        QSignalSpy progress(&search, &PackageSearch::progressChanged);
        QSignalSpy refreshed(&search, &PackageSearch::refreshed);
        bool loopRan = false;
        search.refresh();
        // The timer can fire only when wait() below runs the event loop. Had refresh() done the
        // work itself, refreshed would already hold its signal and loopRan would stay false.
        QTimer::singleShot(0, this, [&] { loopRan = refreshed.isEmpty(); });
        QVERIFY(search.isRefreshing());
        // A search during the refresh returns at once with nothing; it does not wait for the
        // thread.
        QCOMPARE(search.search(QStringLiteral("harbour")).total, 0); // not while the thread has the index
        QVERIFY(refreshed.wait(60000));
        QVERIFY(loopRan);
        // One signal for each file, and the last one says 15 of 15.
        QCOMPARE(progress.size(), 15);
        QCOMPARE(progress.last(), QVariantList({15, 15}));
        QCOMPARE(search.search(QStringLiteral("harbour walls")).total, 48);
        const QString page = QString::fromUtf8(SearchPage::progressPage(QStringLiteral("harbour"), 3, 15, {}));
        QVERIFY(page.contains(QStringLiteral("3 of 15 files")));
        // This tag makes the browser load the page again by itself, so the progress shown moves on
        // without a click.
        QVERIFY(page.contains(QStringLiteral("http-equiv=\"refresh\"")));
    }

    // An index of the last release's layouts (no mark of ours) is made
    // anew in place, on disk: no "table is locked", no note that is no
    // error, and the next session reads nothing again.
    void earlierLayoutIsMadeAnewOnDisk_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("layout 1") << 1;
        QTest::newRow("layout 2") << 2;
    }
    void earlierLayoutIsMadeAnewOnDisk()
    {
        QFETCH(int, version);
        Package package;
        QVERIFY(QDir().mkpath(QFileInfo(package.index()).absolutePath()));
        {
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(package.index()).constData(), &db), SQLITE_OK);
            const auto closeDb = qScopeGuard([&] { sqlite3_close(db); });
            const QByteArray layout =
                "PRAGMA journal_mode=WAL;"
                "CREATE TABLE files(id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE, size INTEGER NOT NULL,"
                " time INTEGER NOT NULL, " + QByteArray(version == 2 ? "changed INTEGER NOT NULL, " : "")
                + "title TEXT NOT NULL, damaged INTEGER NOT NULL DEFAULT 0);"
                  "CREATE VIRTUAL TABLE pages USING fts5(body, tokenize = 'porter unicode61 remove_diacritics 2');"
                  "INSERT INTO pages(rowid, body) VALUES (65537, 'an old zeppelin page');"
                  "PRAGMA user_version = " + QByteArray::number(version) + ";";
            QCOMPARE(sqlite3_exec(db, layout.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        }
        {
            PackageIndex index(package.index());
            QVERIFY2(!index.inMemory(), qPrintable(index.notice()));
            QCOMPARE(index.notice(), QString());
            const PackageIndex::Report report = index.refresh(package.folder.path());
            QCOMPARE(report.error, QString());
            QCOMPARE(report.read, 3);
            QCOMPARE(places(index.search(QStringLiteral("zeppelin"))), QStringList({"ebooks/air.pdf:1", "ebooks/air.pdf:3"}));
        }
        PackageIndex again(package.index());
        QVERIFY(!again.inMemory());
        QCOMPARE(again.notice(), QString());
        QCOMPARE(again.refresh(package.folder.path()).read, 0);
        QCOMPARE(again.search(QStringLiteral("zeppelin")).total, 2);
    }

    // What is in the index's place but is not one of our indexes is never
    // changed: not switched to a log, no table dropped or added. A new
    // index takes its name (a link goes, what it leads to stays).
    void foreignFileIsReplacedNeverChanged_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QByteArray>("tables");
        const QByteArray ours = "CREATE TABLE files(id INTEGER PRIMARY KEY, path TEXT);"
                                "CREATE TABLE pages(id INTEGER PRIMARY KEY, body TEXT);"
                                "INSERT INTO pages VALUES (1, 'ledger');";
        const QByteArray accounts = "CREATE TABLE accounts(id INTEGER PRIMARY KEY, name TEXT);"
                                    "INSERT INTO accounts VALUES (1, 'ledger');";
        QTest::newRow("a link to another program's database") << "symlink" << accounts;
        QTest::newRow("a link to a database with tables named as ours") << "symlink" << ours;
        QTest::newRow("a hard link to another program's database") << "hardlink" << accounts;
        QTest::newRow("tables named as ours, another application id")
            << "hardlink" << QByteArray("PRAGMA application_id = 4242;" + ours);
        QTest::newRow("tables named as ours and more") << "hardlink" << QByteArray(ours + accounts);
    }
    void foreignFileIsReplacedNeverChanged()
    {
        QFETCH(QString, how);
        QFETCH(QByteArray, tables);
        Package package;
        QTemporaryDir elsewhere;
        const QString theirs = elsewhere.filePath(QStringLiteral("theirs.db"));
        {
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(theirs).constData(), &db), SQLITE_OK);
            const QByteArray sql = tables + "PRAGMA user_version = 1;";
            QCOMPARE(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        const auto contents = [](const QString &path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QByteArray before = contents(theirs);
        const QDateTime time = QFileInfo(theirs).lastModified();
        QVERIFY(!before.isEmpty());
        QVERIFY(QDir().mkpath(QFileInfo(package.index()).absolutePath()));
        if (how == QLatin1String("symlink"))
            QVERIFY(QFile::link(theirs, package.index()));
        else
            QCOMPARE(::link(QFile::encodeName(theirs).constData(), QFile::encodeName(package.index()).constData()), 0);
        {
            PackageIndex index(package.index());
            QVERIFY2(!index.inMemory(), qPrintable(index.notice()));
            QVERIFY2(index.notice().contains(QStringLiteral("was not a search index")), qPrintable(index.notice()));
            QCOMPARE(index.refresh(package.folder.path()).read, 3);
            QCOMPARE(index.search(QStringLiteral("zeppelin")).total, 2);
        }
        QCOMPARE(contents(theirs), before);
        QCOMPARE(QFileInfo(theirs).lastModified(), time);
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files), QStringList{"theirs.db"}); // no log beside it
        QVERIFY(!QFileInfo(package.index()).isSymLink());
        // The new file carries our mark, and the next session keeps it.
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(package.index()).constData(), &db, SQLITE_OPEN_READONLY, nullptr),
                 SQLITE_OK);
        sqlite3_stmt *id = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA application_id", -1, &id, nullptr);
        QCOMPARE(sqlite3_step(id), SQLITE_ROW);
        QVERIFY(sqlite3_column_int64(id, 0) != 0 && sqlite3_column_int64(id, 0) != 4242);
        sqlite3_finalize(id);
        sqlite3_close(db);
        PackageIndex again(package.index());
        QCOMPARE(again.notice(), QString());
        QCOMPARE(again.refresh(package.folder.path()).read, 0);
    }

    // A disk that takes no more (here a file size limit, which fails the
    // writes as a full disk does) leaves no part of an index to answer
    // from: the whole package is read into memory, and the note says so.
    void fullDiskKeepsTheIndexInMemory()
    {
        Package package;
        QStringList pages;
        for (int i = 0; i < 60; ++i)
            pages << QStringLiteral("Page %1 of the long log: kestrel, harrier, merlin, hobby and buzzard %1.").arg(i)
                         .repeated(6);
        writeBook(package.book(QStringLiteral("long.pdf")), QStringLiteral("Long"), pages);
        PackageIndex index(package.index());
        QVERIFY(!index.inMemory());
        struct rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        const auto restore = qScopeGuard([&] {
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, previous);
        });
        struct rlimit small = saved;
        small.rlim_cur = 48 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const PackageIndex::Report report = index.refresh(package.folder.path());
        setrlimit(RLIMIT_FSIZE, &saved);
        QCOMPARE(report.error, QString());
        QVERIFY(index.inMemory());
        QVERIFY2(index.notice().contains(QStringLiteral("kept in memory")), qPrintable(index.notice()));
        QCOMPARE(places(index.search(QStringLiteral("zeppelin"))), QStringList({"ebooks/air.pdf:1", "ebooks/air.pdf:3"}));
        QCOMPARE(index.search(QStringLiteral("harbour")).total, 3);
        QCOMPARE(index.search(QStringLiteral("buzzard")).total, 60);
        QCOMPARE(index.search(QStringLiteral("\"buzzard 59\"")).total, 1);
    }

    // Words as they are written in other scripts and across lines: a word
    // hyphenated at a line's end, Chinese and Japanese words inside a
    // sentence, Greek typed without its accents. Each is found, and the
    // snippet marks the word as the page writes it.
    void wordsOfEveryScriptAreFound_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("marked");
        QTest::newRow("hyphenated at a line's end") << "professionalism" << QStringList{"ebooks/lines.pdf:1"}
                                                    << "Professionalism";
        QTest::newRow("the line's other words") << "\"clients notice\"" << QStringList{"ebooks/lines.pdf:1"}
                                                << "clients notice";
        QTest::newRow("Chinese word in a sentence") << QString::fromUtf8("电子书") << QStringList{"d00002.dat:0"}
                                                    << QString::fromUtf8("电子书");
        QTest::newRow("Chinese characters not side by side") << QString::fromUtf8("电书") << QStringList() << QString();
        QTest::newRow("Japanese word in a sentence") << QString::fromUtf8("図書館") << QStringList{"d00002.dat:0"}
                                                     << QString::fromUtf8("図書館");
        QTest::newRow("Japanese prefix") << QString::fromUtf8("図書*") << QStringList{"d00002.dat:0"}
                                         << QString::fromUtf8("図書");
        QTest::newRow("Greek without accents") << QString::fromUtf8("βιβλιο") << QStringList{"d00002.dat:0"}
                                               << QString::fromUtf8("βιβλίο");
        QTest::newRow("Greek in capitals") << QString::fromUtf8("ΘΑΛΑΣΣΑΣ") << QStringList{"d00002.dat:0"}
                                           << QString::fromUtf8("θάλασσας");
        QTest::newRow("Latin with accents") << "cafe" << QStringList{"d00002.dat:0"} << QString::fromUtf8("café");
    }
    void wordsOfEveryScriptAreFound()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QFETCH(QString, marked);
        static Package package;
        static bool written = false;
        if (!written) {
            written = true;
            writeBook(package.book(QStringLiteral("lines.pdf")), QStringLiteral("Lines"),
                      {QStringLiteral("What clients notice first is Pro-\nfessionalism in every letter.")});
            writeFile(package.folder.filePath(QStringLiteral("d00002.dat")),
                      QString::fromUtf8("<html><head><title>Scripts</title></head><body>"
                                        "<p>我们出版电子书和纸书。</p><p>市立図書館で本を借りました。</p>"
                                        "<p>Το βιβλίο της θάλασσας.</p><p>Un café au lait.</p></body></html>")
                          .toUtf8());
        }
        PackageIndex index(package.index());
        QCOMPARE(index.refresh(package.folder.path()).error, QString());
        const PackageIndex::Results results = index.search(text);
        QCOMPARE(results.error, QString());
        QCOMPARE(places(results), expected);
        if (!marked.isEmpty()) {
            const QString snippet = results.hits.first().snippet;
            QVERIFY2(snippet.contains(QChar(PackageIndex::markStart) + marked + QChar(PackageIndex::markEnd)),
                     qPrintable(snippet));
        }
    }

    // pdftotext's answer read into a book: the title unescaped, one page
    // for each form feed (empty ones kept, so the numbers stay), pages past
    // the limit cut and the book marked so, an answer without its parts
    // unreadable.
    void bookFromPdftotextAnswer_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<bool>("cut");
        const QByteArray head = "<html>\n<head>\n<title>Tea &amp; &lt;Toast&gt; &quot;1&quot;</title>\n</head>\n<body>\n<pre>\n";
        QTest::newRow("pages") << head + "One\f\fThree\n\f</pre>\n</body>\n</html>\n" << true
                               << "Tea & <Toast> \"1\"" << QStringList{"One", "", "Three\n"} << false;
        QTest::newRow("more pages than kept") << head + "1\f2\f3\f4\f5\f6\f</pre>\n" << true << "Tea & <Toast> \"1\""
                                              << QStringList{"1", "2", "3", "4"} << true;
        QTest::newRow("a page that shows </pre>") << head + "a </pre> b\f</pre>\n" << true << "Tea & <Toast> \"1\""
                                                  << QStringList{"a </pre> b"} << false;
        QTest::newRow("no title") << QByteArray("<html><head>\n</head>\n<body>\n<pre>\nx\f</pre>") << true << "fallback"
                                  << QStringList{"x"} << false;
        QTest::newRow("control characters") << head + "a\x01\x02\x03z\r\nq\f</pre>" << true << "Tea & <Toast> \"1\""
                                            << QStringList{"a   z\nq"} << false;
        QTest::newRow("no page") << head + "</pre>" << false << QString() << QStringList() << false;
        QTest::newRow("cut short") << head + "One\fTw" << false << QString() << QStringList() << false;
        QTest::newRow("nothing") << QByteArray() << false << QString() << QStringList() << false;
    }
    void bookFromPdftotextAnswer()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, readable);
        QFETCH(QString, title);
        QFETCH(QStringList, pages);
        QFETCH(bool, cut);
        const PackageFiles::Extracted book = PackageFiles::bookFromText(answer, QStringLiteral("fallback"), 4);
        QCOMPARE(book.readable, readable);
        if (!readable)
            return;
        QCOMPARE(book.title, title);
        QCOMPARE(book.pages, pages);
        QCOMPARE(book.cut, cut);
        const QString page = QString::fromUtf8(SearchPage::resultsPage(
            {QStringLiteral("x"), {}, {}, {}, {}, {}, cut ? QStringList{"ebooks/long.pdf"} : QStringList(), 0}));
        QCOMPARE(page.contains(QStringLiteral("<bdi>ebooks/long.pdf</bdi> are searched")), cut);
    }

    // A book of more pages than 16 bits count: every page is in the index.
    void longBookIsIndexedWhole()
    {
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("ebooks")));
        const QList<int> marked{1, 65535, 65536, 65537, 70000};
        writeFile(folder.filePath(QStringLiteral("ebooks/long.pdf")), blankBookWithWords(70000, marked));
        PackageIndex index(folder.filePath(QStringLiteral("index.sqlite")));
        const PackageIndex::Report report = index.refresh(folder.path());
        QCOMPARE(report.error, QString());
        QCOMPARE(report.damaged, QStringList());
        QCOMPARE(report.cut, QStringList());
        for (const int page : marked) {
            const PackageIndex::Results found = index.search(QStringLiteral("pageword%1").arg(page));
            QCOMPARE(places(found), QStringList{QStringLiteral("ebooks/long.pdf:%1").arg(page)});
        }
    }

    // More results than one page shows: each page of results goes on from
    // where the one before stopped, and links to the next and previous.
    void resultsComeAPageAtATime()
    {
        Package package;
        writeBook(package.book(QStringLiteral("many.pdf")), QStringLiteral("Many"),
                  QStringList(120, QStringLiteral("Another lantern on the quay.")));
        PackageIndex index(package.index());
        QCOMPARE(index.refresh(package.folder.path()).error, QString());
        QHash<int, bool> seen;
        for (const int start : {0, 50, 100}) {
            const PackageIndex::Results results = index.search(QStringLiteral("lantern"), SearchPage::resultsPerPage, start);
            QCOMPARE(results.total, 120);
            QCOMPARE(results.hits.size(), start < 100 ? 50 : 20);
            for (const PackageIndex::Hit &hit : results.hits)
                QVERIFY2(!std::exchange(seen[hit.page], true), qPrintable(QString::number(hit.page)));
            SearchPage::Outcome outcome{QStringLiteral("lantern"), results, {}, {}, {}, {}, {}, start};
            const QString page = QString::fromUtf8(SearchPage::resultsPage(outcome));
            const QString next = SearchPage::searchAddress(QStringLiteral("lantern"), start + 50).toString(QUrl::FullyEncoded);
            const QString previous =
                SearchPage::searchAddress(QStringLiteral("lantern"), start - 50).toString(QUrl::FullyEncoded);
            QCOMPARE(page.contains(QStringLiteral("rel=\"next\" href=\"%1\"").arg(next.toHtmlEscaped())), start < 100);
            QCOMPARE(page.contains(QStringLiteral("rel=\"prev\" href=\"%1\"").arg(previous.toHtmlEscaped())), start > 0);
            QVERIFY2(page.contains(QStringLiteral("Shown: %1 to %2").arg(start + 1).arg(start + results.hits.size())),
                     qPrintable(page));
            QCOMPARE(SearchPage::startOf(QUrl(next)), start + 50);
            QCOMPARE(SearchPage::termsOf(QUrl(next)), QStringLiteral("lantern"));
        }
        QCOMPARE(seen.size(), 120);
    }

    // Names from the package are shown as the book list shows them: a
    // right-to-left override in a file name or title is written out, not
    // obeyed, and the name is isolated from the text around it.
    void namesInResultsCannotDisguise()
    {
        Package package;
        const QString name = QStringLiteral("invoice\u202Egpj.pdf");
        writeBook(package.book(name), QStringLiteral("Bill \u202Etxt.exe"), {QStringLiteral("An osprey invoice.")});
        writeFile(package.book(QStringLiteral("trick\u202E.pdf")), "not a PDF");
        PackageIndex index(package.index());
        const PackageIndex::Report report = index.refresh(package.folder.path());
        QCOMPARE(report.damaged, QStringList{QStringLiteral("ebooks/trick\u202E.pdf")});
        const PackageIndex::Results results = index.search(QStringLiteral("osprey"));
        QCOMPARE(places(results), QStringList{QStringLiteral("ebooks/") + name + QStringLiteral(":1")});
        const QString page = QString::fromUtf8(
            SearchPage::resultsPage({QStringLiteral("osprey"), results, report.damaged, {}, {}, {}, {}, 0}));
        QVERIFY2(!page.contains(QChar(0x202E)), qPrintable(page));
        QVERIFY2(page.contains(QStringLiteral("<bdi>ebooks/invoice&lt;U+202E&gt;gpj.pdf</bdi>")), qPrintable(page));
        QVERIFY2(page.contains(QStringLiteral("<bdi>Bill &lt;U+202E&gt;txt.exe</bdi>")), qPrintable(page));
        QVERIFY2(page.contains(QStringLiteral("<bdi>ebooks/trick&lt;U+202E&gt;.pdf</bdi> cannot be read")), qPrintable(page));
        // The link still leads to the book as it is named.
        QVERIFY(page.contains(SearchPage::readAddress(QStringLiteral("ebooks/") + name, 1, QStringLiteral("osprey"))
                                  .toString(QUrl::FullyEncoded)
                                  .toHtmlEscaped()));
    }

    // Searches run on the index's thread and are answered later through
    // the caller's event loop; one asked for before the one before it ran
    // replaces it, which is answered as superseded, without results.
    void laterSearchReplacesEarlier()
    {
        Package package;
        PackageSearch search(package.folder.path(), package.index());
        search.refresh(); // the searches wait behind it
        QList<PackageSearch::Answer> first;
        QList<PackageSearch::Answer> second;
        QList<QThread *> threads;
        search.search(QStringLiteral("zeppelin"), 0, 50, [&](const PackageSearch::Answer &answer) {
            first << answer;
            threads << QThread::currentThread();
        });
        search.search(QStringLiteral("harbour"), 0, 50, [&](const PackageSearch::Answer &answer) {
            second << answer;
            threads << QThread::currentThread();
        });
        QVERIFY(first.isEmpty() && second.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(second.size(), 1, 60000);
        QCOMPARE(first.size(), 1);
        QVERIFY(first.first().superseded);
        QCOMPARE(first.first().results.hits.size(), 0);
        QVERIFY(!second.first().superseded);
        QCOMPARE(places(second.first().results),
                 QStringList({"ebooks/air.pdf:1", "ebooks/air.pdf:2", "ebooks/sea.pdf:1"}));
        QCOMPARE(threads, QList<QThread *>({QThread::currentThread(), QThread::currentThread()}));
        // The page that waited for the first is answered with nothing: the
        // view has left it for the second.
        SearchAnswer answer(package.folder.path(), {});
        QList<QByteArray> replies(2);
        QList<bool> replied(2, false);
        for (int i = 0; i < 2; ++i)
            answer.answer(SearchPage::searchAddress(i == 0 ? QStringLiteral("zeppelin") : QStringLiteral("harbour")),
                          [&replies, &replied, i](const QByteArray &html) {
                              replies[i] = html;
                              replied[i] = true;
                          });
        QVERIFY(replied.at(0));
        QCOMPARE(replies.at(0), QByteArray());
        QTRY_VERIFY_WITH_TIMEOUT(replied.at(1), 60000);
        QVERIFY(replies.at(1).contains("harbour"));
    }

    // Two processes build and search one index at once: both succeed and
    // each file is in the index once.
    void twoProcessesShareTheIndex()
    {
        Package package;
        // Sixteen books, shared00 to shared15, with three pages each: comet is on 48 pages.
        for (int i = 0; i < 16; ++i)
            writeBook(package.book(QStringLiteral("shared%1.pdf").arg(i, 2, 10, QLatin1Char('0'))),
                      QStringLiteral("Shared"), QStringList(3, QStringLiteral("Comet tails and harbour lights %1.").arg(i)));
        QList<QProcess *> processes;
        for (int i = 0; i < 2; ++i) {
            // The test object owns the process, so one that a failed check leaves behind is still
            // deleted with it.
            auto *process = new QProcess(this);
            // Both are started before either is waited for; waiting inside this loop would run
            // them one after the other and test no sharing.
            process->start(QStringLiteral(PACKINDEX_PROGRAM),
                           {QStringLiteral("search"), package.folder.path(), package.index(), QStringLiteral("comet")});
            processes << process;
        }
        QStringList outputs;
        for (QProcess *process : processes) {
            QVERIFY(process->waitForFinished(120000));
            QCOMPARE(process->exitStatus(), QProcess::NormalExit);
            QVERIFY2(process->exitCode() == 0, process->readAllStandardError().constData());
            outputs << QString::fromUtf8(process->readAllStandardOutput());
            delete process;
        }
        // The program writes one line for each hit, 16 times 3. The next line requires the same
        // hits in the same order from both.
        QCOMPARE(outputs.at(0).count(QLatin1Char('\n')), 48);
        QCOMPARE(outputs.at(0), outputs.at(1));
        PackageIndex index(package.index());
        // Sixteen shared books and the fixture's three files. A file stored by both processes
        // would raise this number or the 48 hits.
        QCOMPARE(index.fileCount(), 19);
        QCOMPARE(index.search(QStringLiteral("comet")).total, 48);
        // What the two processes stored counts as current here as well, so nothing is read again.
        QCOMPARE(index.refresh(package.folder.path()).read, 0);
    }
};

QTEST_MAIN(tst_PackageIndex)
#include "tst_packageindex.moc"
