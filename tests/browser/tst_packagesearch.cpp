// Searching the package and reading its eBooks from the main window, over
// the real web engine: the search row's scope, the results page, a hit
// opening the reader at its page, and an eBook's link offering Read first.

#include "FakeBrowser.h"
#include "ReaderLauncher.h"
#include "PackageScheme.h"
#include "ProgramFolder.h"
#include "SearchPage.h"
#include "SettingsStore.h"
#include "WebBrowserControl.h"
#include "frmMain.h"
#include "frmReader.h"

#include <QDir>
#include <QMessageBox>
#include <QPdfDocument>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

namespace {

// The first page (1-based) whose text holds `word` as a word; 0 for none.
int firstPageWith(const QString &book, const QString &word)
{
    QPdfDocument document;
    if (document.load(book) != QPdfDocument::Error::None)
        return 0;
    const QRegularExpression whole(QStringLiteral("\\b%1\\b").arg(word), QRegularExpression::CaseInsensitiveOption);
    for (int page = 0; page < document.pageCount(); ++page)
        if (document.getAllText(page).text().contains(whole))
            return page + 1;
    return 0;
}

} // namespace

class tst_PackageSearch : public QObject
{
    Q_OBJECT

    std::unique_ptr<frmMain> w;

    QWebEngineView *view() const { return qobject_cast<QWebEngineView *>(w->WebBrowser1->widget()); }

    QString pageText()
    {
        QString text;
        bool done = false;
        view()->page()->toPlainText([&](const QString &result) {
            text = result;
            done = true;
        });
        return QTest::qWaitFor([&] { return done; }, 10000) ? text : QString();
    }

    bool runScript(const QString &script)
    {
        bool done = false;
        view()->page()->runJavaScript(script, [&](const QVariant &) { done = true; });
        return QTest::qWaitFor([&] { return done; }, 10000);
    }

    QVariant evaluate(const QString &script)
    {
        QVariant value;
        bool done = false;
        view()->page()->runJavaScript(script, [&](const QVariant &result) {
            value = result;
            done = true;
        });
        return QTest::qWaitFor([&] { return done; }, 10000) ? value : QVariant();
    }

    frmReader *reader() const { return w->readerLauncher->reader(); }

private slots:
    void initTestCase()
    {
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                      + QStringLiteral("/Corvane eBook Package.ini"));
        // The first search builds the index.
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Corvane eBook Package"))
            .removeRecursively();
        w = std::make_unique<frmMain>();
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }
    void cleanupTestCase() { w.reset(); }

    // "This package": the words go to the package's index; the results show
    // the book, the page and the words; a hit opens the reader at its page.
    void searchFindsThePageAndReadsIt()
    {
        const QString book = corvane::programFile(QStringLiteral("ebooks/plain-words-for-the-web.pdf"));
        const QString word = QStringLiteral("jargon");
        const int page = firstPageWith(book, word);
        QVERIFY(page > 1);

        QSignalSpy status(w->StatusBar1, &QStatusBar::messageChanged);
        QTest::mouseClick(w->SearchPackage, Qt::LeftButton);
        QVERIFY(w->SearchPackage->isChecked());
        w->SearchTerms->setFocus(Qt::MouseFocusReason);
        w->SearchTerms->clear();
        QTest::keyClicks(w->SearchTerms, word);
        QTest::keyClick(w->SearchTerms, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->SearchTerms));
        // The first time the index is built; the page shows progress until then.
        QTRY_COMPARE_WITH_TIMEOUT(view()->title(), QStringLiteral("Search: ") + word, 120000);
        QTRY_VERIFY_WITH_TIMEOUT(pageText().contains(QStringLiteral("Found on")), 120000);
        const QString results = pageText();
        QVERIFY2(results.contains(QStringLiteral("Plain Words for the Web")), qPrintable(results));
        QVERIFY2(results.contains(QStringLiteral("Page %1 \u00B7 ebooks/plain-words-for-the-web.pdf").arg(page)),
                 qPrintable(results));
        QCOMPARE(view()->url(), SearchPage::searchAddress(word));
        QVERIFY(std::any_of(status.cbegin(), status.cend(), [](const QList<QVariant> &message) {
            return message.first().toString().startsWith(QStringLiteral("Building the search index: "));
        }));

        QVERIFY(runScript(QStringLiteral("document.querySelector('a[href$=\"plain-words-for-the-web.pdf&page=%1\"]').click()")
                              .arg(page)));
        QTRY_VERIFY_WITH_TIMEOUT(reader() && reader()->isVisible(), 20000);
        QCOMPARE(reader()->book(), QFileInfo(book).absoluteFilePath());
        QTRY_COMPARE_WITH_TIMEOUT(reader()->currentPage(), page, 20000); // once its worker has loaded the book
        QCOMPARE(view()->url(), SearchPage::searchAddress(word)); // the results stay
        reader()->close();
    }

    // More pages than one results page shows: Next results goes on with
    // the ones not shown yet, to the last, and Previous results comes back.
    void resultsGoOnPageByPage()
    {
        const QString word = QStringLiteral("the");
        w->WebBrowser1->Navigate(SearchPage::searchAddress(word).toString(QUrl::FullyEncoded));
        QTRY_COMPARE_WITH_TIMEOUT(view()->title(), QStringLiteral("Search: ") + word, 120000);
        QTRY_VERIFY_WITH_TIMEOUT(pageText().contains(QStringLiteral("Found on")), 120000);
        static const QRegularExpression found(QStringLiteral("Found on (\\d+) pages"));
        const int total = found.match(pageText()).captured(1).toInt();
        QVERIFY2(total > SearchPage::resultsPerPage, qPrintable(pageText()));
        const auto links = [this] {
            return evaluate(QStringLiteral("Array.from(document.querySelectorAll('.hit a'), a => a.href).join('\\n')"))
                .toString()
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        };
        const QStringList first = links();
        QCOMPARE(first.size(), SearchPage::resultsPerPage);
        QVERIFY2(pageText().contains(QStringLiteral("Shown: 1 to 50, best first.")), qPrintable(pageText()));
        QVERIFY(runScript(QStringLiteral("document.querySelector('a[rel=\"next\"]').click()")));
        QTRY_COMPARE_WITH_TIMEOUT(view()->url(), SearchPage::searchAddress(word, SearchPage::resultsPerPage), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(pageText().contains(QStringLiteral("Shown: 51 to")), 20000);
        const QStringList second = links();
        QCOMPARE(second.size(), std::min(total - SearchPage::resultsPerPage, SearchPage::resultsPerPage));
        for (const QString &link : second)
            QVERIFY2(!first.contains(link), qPrintable(link));
        QCOMPARE(evaluate(QStringLiteral("document.querySelector('a[rel=\"next\"]') !== null")).toBool(),
                 total > 2 * SearchPage::resultsPerPage);
        QVERIFY(runScript(QStringLiteral("document.querySelector('a[rel=\"prev\"]').click()")));
        QTRY_COMPARE_WITH_TIMEOUT(view()->url(), SearchPage::searchAddress(word), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(links(), first, 20000);
    }

    // Text the user typed, however long and unbroken, stays within the
    // results page's width: no sideways scrolling.
    void longTextStaysInThePage()
    {
        const QString word = QString(10000, QLatin1Char('w'));
        w->WebBrowser1->Navigate(SearchPage::searchAddress(word).toString(QUrl::FullyEncoded));
        QTRY_VERIFY_WITH_TIMEOUT(pageText().contains(QStringLiteral("No page of the package")), 120000);
        const QVariant overflow = evaluate(QStringLiteral(
            "document.documentElement.scrollWidth - document.documentElement.clientWidth"));
        QVERIFY(overflow.isValid());
        QCOMPARE(overflow.toInt(), 0);
    }

    // A click on an eBook asks first whether to read it here.
    void ebookOffersReadFirst()
    {
        QSignalSpy loaded(view(), &QWebEngineView::loadFinished);
        w->WebBrowser1->Navigate(corvane::programFile(QStringLiteral("d73251.dat")));
        QVERIFY(loaded.wait(20000));
        QStringList buttons;
        QString defaultButton;
        QTimer watcher;
        watcher.setInterval(20);
        connect(&watcher, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            watcher.stop();
            for (QAbstractButton *button : box->buttons())
                buttons << button->text();
            defaultButton = box->defaultButton()->text();
            box->defaultButton()->click();
        });
        watcher.start();
        QVERIFY(runScript(QStringLiteral("document.querySelector('a[href=\"ebooks/money-habits-that-last.pdf\"]').click()")));
        QTRY_VERIFY_WITH_TIMEOUT(reader() && reader()->isVisible(), 30000);
        QCOMPARE(defaultButton, QStringLiteral("&Read"));
        buttons.sort();
        QCOMPARE(buttons, QStringList({"&Open", "&Read", "&Save...", "Cancel"}));
        QCOMPARE(reader()->book(), corvane::programFile(QStringLiteral("ebooks/money-habits-that-last.pdf")));
        QVERIFY(view()->url().toString().endsWith(QStringLiteral("d73251.dat")));
        reader()->close();
    }

    // The main window reaches the browser only through its interface: a
    // browser other than the web view gets the eBooks' Read hook too.
    void readHookReachesAnyBrowser()
    {
        auto browser = std::make_unique<FakeBrowser>();
        FakeBrowser *fake = browser.get();
        frmMain window(std::move(browser));
        QVERIFY(fake->ebookReader);
        const QString book = corvane::programFile(QStringLiteral("ebooks/building-a-mail-list.pdf"));
        fake->ebookReader(book);
        frmReader *opened = window.readerLauncher->reader();
        QVERIFY(opened && opened->isVisible());
        QCOMPARE(opened->book(), QFileInfo(book).absoluteFilePath());
        opened->close();
    }

    // The scope chosen is kept for the next start; with "This package" the
    // words typed reach the search page as they were typed.
    void scopeIsKept()
    {
        SettingsStore::SaveSetting(SettingsStore::SearchScope, QStringLiteral("0"));
        auto browser = std::make_unique<FakeBrowser>();
        FakeBrowser *fake = browser.get();
        auto first = std::make_unique<frmMain>(std::move(browser));
        QVERIFY(first->SearchWeb->isChecked());
        QCOMPARE(first->SearchGo->accessibleName(), QStringLiteral("Search the web"));
        first->SearchPackage->setChecked(true);
        QCOMPARE(SettingsStore::GetSetting(SettingsStore::SearchScope), QStringLiteral("1"));
        QCOMPARE(first->SearchGo->accessibleName(), QStringLiteral("Search this package"));
        first->SearchTerms->setText(QStringLiteral("C++ & \"Qt\" 100%"));
        fake->calls.clear();
        first->SearchGo->click();
        QCOMPARE(fake->calls.size(), 1);
        const QUrl address(fake->calls.first().mid(QStringLiteral("Navigate ").size()));
        QCOMPARE(address.scheme(), QStringLiteral("pack"));
        QCOMPARE(address.path(), SearchPage::searchPath);
        QCOMPARE(SearchPage::termsOf(address), QStringLiteral("C++ & \"Qt\" 100%"));
        first.reset();

        auto second = std::make_unique<frmMain>(std::make_unique<FakeBrowser>());
        QVERIFY(second->SearchPackage->isChecked());
        second->SearchWeb->setChecked(true);
        QCOMPARE(SettingsStore::GetSetting(SettingsStore::SearchScope), QStringLiteral("0"));
    }
};

int main(int argc, char *argv[])
{
    PackageScheme::registerScheme();
    QApplication app(argc, argv);
    tst_PackageSearch test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_packagesearch.moc"
