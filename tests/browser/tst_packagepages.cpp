// The package's pages as the web engine shows and prints them: the "Page not
// found" page, what the pages say about the terms of use, and printing.
#include "InfoTexts.h"
#include "PackagePages.h"
#include "PackageScheme.h"
#include "ProgramFolder.h"
#include "WebBrowserControl.h"

#include <QApplication>
#include <QPainter>
#include <QPdfDocument>
#include <QPrinter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>

class tst_PackagePages : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> host;
    std::unique_ptr<WebBrowserControl> browser;

    bool load(const QUrl &url)
    {
        QSignalSpy finished(browser->view(), &QWebEngineView::loadFinished);
        browser->view()->load(url);
        return finished.wait(20000) && finished.last().at(0).toBool();
    }

    QVariant evaluate(const QString &script)
    {
        QVariant result;
        bool done = false;
        browser->view()->page()->runJavaScript(script, [&](const QVariant &value) {
            result = value;
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, 10000))
            return QStringLiteral("<no answer>");
        return result;
    }

    // Every picture of the page has arrived (or failed).
    bool picturesSettled()
    {
        return QTest::qWaitFor(
            [&] { return evaluate(QStringLiteral("Array.from(document.images).every(i => i.complete)")).toBool(); },
            10000);
    }

private slots:
    void init()
    {
        host = std::make_unique<QWidget>();
        host->resize(600, 450);
        browser = std::make_unique<WebBrowserControl>(corvane::programFolder(), host.get());
        browser->widget()->resize(573, 417);
        host->show();
    }
    void cleanup()
    {
        browser.reset();
        host.reset();
    }

    // "Page not found" looks like the package's other pages, from any depth
    // of address, and tells a folder from a missing page.
    void notFoundPageHasPackageHeader_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("folder");
        QTest::newRow("missing page") << "pack:/d00000.dat" << false;
        QTest::newRow("missing page in missing folder") << "pack:/no/such/place/d00000.dat" << false;
        QTest::newRow("eBook folder") << "pack:/ebooks/" << true;
        QTest::newRow("eBook folder without slash") << "pack:/ebooks" << true;
        QTest::newRow("picture folder, deeper") << "pack:/images/../images/" << true;
        QTest::newRow("package folder") << "pack:/" << true;
    }
    void notFoundPageHasPackageHeader()
    {
        QFETCH(QString, address);
        QFETCH(bool, folder);
        QVERIFY(load(QUrl(address)));
        QVERIFY(picturesSettled());
        QCOMPARE(evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("Page not found"));
        // The header picture and the package's style sheet, as on every page.
        QCOMPARE(evaluate(QStringLiteral("(() => { const i = document.querySelector('img.header');"
                                         " return !!i && i.naturalWidth === 540; })()"))
                     .toBool(),
                 true);
        QCOMPARE(evaluate(QStringLiteral("getComputedStyle(document.querySelector('.nav')).backgroundColor")).toString(),
                 QStringLiteral("rgb(238, 243, 250)"));
        // Its navigation row leads to the four pages.
        QStringList expected;
        for (const PackagePages::Page &page : PackagePages::pages)
            expected << QStringLiteral("pack:/") + page.file;
        QCOMPARE(evaluate(QStringLiteral("Array.from(document.querySelectorAll('.nav a')).map(a => a.href)"))
                     .toStringList(),
                 expected);
        const QString text = evaluate(QStringLiteral("document.body.innerText")).toString();
        QVERIFY2(text.contains(QStringLiteral("a folder is not a page")) == folder, qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("is not in the package's folder")) == !folder, qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Go to the Main Page")));
    }

    // A name holding a right-to-left override (U+202E) is shown isolated: the
    // rest of the sentence still reads left to right.
    void notFoundNameCannotTurnTheSentence()
    {
        QVERIFY(load(QUrl(QStringLiteral("pack:/report%E2%80%AEtxt.dat"))));
        // For a paragraph: do the letters of each word after the name go
        // from left to right?
        const QString readsLeftToRight = QStringLiteral(
            "const readsLeftToRight = p => {"
            "  const after = p.querySelector('code').nextSibling;"
            "  const text = after.textContent;"
            "  const box = i => { const r = document.createRange(); r.setStart(after, i); r.setEnd(after, i + 1);"
            "                     return r.getBoundingClientRect(); };"
            "  return ['not', 'package', 'folder'].every(word => {"
            "    const at = text.indexOf(word);"
            "    return at >= 0 && box(at).left < box(at + word.length - 1).left; });"
            "};");
        const QString paragraph = QStringLiteral("Array.from(document.querySelectorAll('p')).find(p => p.querySelector('code'))");
        QCOMPARE(evaluate(readsLeftToRight + QStringLiteral("readsLeftToRight(%1)").arg(paragraph)).toBool(), true);
        QVERIFY(evaluate(paragraph + QStringLiteral(".textContent")).toString().contains(QChar(0x202E)));
        // The same paragraph without the isolation turns round: the check sees it.
        QCOMPARE(evaluate(readsLeftToRight + QStringLiteral("(() => { const p = %1.cloneNode(true);"
                                                            " const bdi = p.querySelector('bdi');"
                                                            " bdi.replaceWith(bdi.textContent);"
                                                            " document.body.appendChild(p);"
                                                            " return readsLeftToRight(p); })()")
                                                .arg(paragraph))
                     .toBool(),
                 false);
    }

    // The terms of use allow giving the package away as a bonus with a
    // product of one's own, and set a minimum price: the pages say the same.
    void pagesAgreeWithTheTerms_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("Main Page") << PackagePages::mainPageFile;
        QTest::newRow("Reselling") << PackagePages::resellingFile;
    }
    void pagesAgreeWithTheTerms()
    {
        QFETCH(QString, page);
        const QString terms = InfoTexts::agreement().simplified();
        QVERIFY(terms.contains(QStringLiteral("d) give the Package away as a bonus with a product of your own")));
        QVERIFY(terms.contains(QStringLiteral("less than the minimum price")));

        QVERIFY(load(PackageScheme::urlForFile(corvane::programFolder(), corvane::programFile(page))));
        // Sentences and cells, each with whether it forbids or allows.
        const QVariantList statements = evaluate(QStringLiteral(
            "(() => { const out = [];"
            "  document.querySelectorAll('table.plain tr').forEach(r => {"
            "    if (r.cells.length === 2 && r.cells[0].tagName === 'TD') {"
            "      out.push(['may', r.cells[0].innerText]); out.push(['may not', r.cells[1].innerText]); } });"
            "  document.querySelectorAll('p, li').forEach(p => p.innerText.split(/(?<=\\.)\\s+/).forEach(s =>"
            "    out.push([/\\bnot\\b/.test(s) ? 'may not' : 'may', s])));"
            "  return out; })()")).toList();
        QVERIFY(!statements.isEmpty());
        int bonus = 0;
        int price = 0;
        for (const QVariant &each : statements) {
            const QStringList statement = each.toStringList();
            const QString text = statement.value(1).simplified();
            if (text.contains(QStringLiteral("bonus"))) {
                ++bonus;
                QVERIFY2(statement.value(0) == QLatin1String("may"), qPrintable(text));
                QVERIFY2(text.contains(QStringLiteral("product of your own")), qPrintable(text));
            }
            if (text.contains(QStringLiteral("price of your choice")) || text.contains(QStringLiteral("any price"))) {
                ++price;
                QVERIFY2(text.contains(QStringLiteral("minimum price")), qPrintable(text));
            }
        }
        QVERIFY(bonus >= 1);
        QVERIFY(price >= 1);
    }

    // Printed on A4, each page uses the printable width, not the 540 pixels
    // of the screen column.
    void printFillsPrintableWidth_data()
    {
        QTest::addColumn<QString>("page");
        for (const PackagePages::Page &page : PackagePages::pages)
            QTest::newRow(qPrintable(page.name)) << page.file;
    }
    void printFillsPrintableWidth()
    {
        QFETCH(QString, page);
        QVERIFY(load(PackageScheme::urlForFile(corvane::programFolder(), corvane::programFile(page))));
        QVERIFY(picturesSettled());
        QTemporaryDir folder;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.filePath(QStringLiteral("page.pdf")));
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                          QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
        QSignalSpy printed(browser->view()->page(), &QWebEnginePage::pdfPrintingFinished);
        QVERIFY(browser->printTo(&printer));
        QVERIFY(printed.wait(20000));
        QCOMPARE(printed.first().at(1).toBool(), true);

        QPdfDocument pdf;
        QCOMPARE(pdf.load(printer.outputFileName()), QPdfDocument::Error::None);
        QVERIFY(pdf.pageCount() >= 1);
        constexpr qreal scale = 2; // pixels per point
        const QSizeF points = pdf.pagePointSize(0);
        const QImage rendered = pdf.render(0, (points * scale).toSize());
        QVERIFY(!rendered.isNull());
        // On white paper: what the renderer leaves transparent is no ink.
        QImage image(rendered.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter(&image).drawImage(0, 0, rendered);
        // Where ink lies, left and right, across the whole first page.
        int left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (qRed(line[x]) < 240 || qGreen(line[x]) < 240 || qBlue(line[x]) < 240) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        const qreal margin = 15 * 72 / 25.4 * scale;
        const qreal printableLeft = margin, printableRight = points.width() * scale - margin;
        const qreal slack = (printableRight - printableLeft) * 0.02;
        QVERIFY2(left <= printableLeft + slack && right >= printableRight - slack,
                 qPrintable(QStringLiteral("ink from %1 to %2 px, printable %3 to %4 px")
                                .arg(left).arg(right).arg(printableLeft).arg(printableRight)));
    }
};

int main(int argc, char *argv[])
{
    PackageScheme::registerScheme();
    QApplication app(argc, argv);
    tst_PackagePages test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_packagepages.moc"
