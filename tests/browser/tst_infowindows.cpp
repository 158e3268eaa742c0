#include "Version.h"
#include "FakeBrowser.h"
#include "ProductAddresses.h"
#include "UrlRecorder.h"
#include "frmAbout.h"
#include "frmMain.h"
#include "frmReadme.h"
#include "ComponentVersions.h"
#include "frmLicences.h"
#include "frmSystemInfo.h"
#include "frmTermsOfUse.h"
#include "frmUpdate.h"

#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#include <QTreeWidget>

#include "../generator/ModalHelper.h"

#include <QDesktopServices>
#include <QPlainTextDocumentLayout>
#include <QRegularExpression>
#include <QTextBlock>
#include <QScreen>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>

// Receives what the windows hand to the system's web browser.
class tst_InfoWindows : public QObject
{
    Q_OBJECT

    UrlRecorder recorder;

    // What was noted about a modal window while it was still open. The values are copied out
    // because the window itself may be destroyed by the time openAndClose() returns; `owner`
    // serves for comparing addresses.
    struct Seen {
        QString className;
        QWidget *owner = nullptr;
        QString ownerName; // the owner may be gone when the caller looks
        QRect frame;
    };

    // Runs `open`, which must open one modal window, and closes that window.
    static Seen openAndClose(const std::function<void()> &open)
    {
        Seen seen;
        // The watcher has to exist before open() runs, because open() comes back only after the
        // callback has closed the window.
        ModalWatcher watcher([&seen](QWidget *modal) {
            // The meta-object gives the real class of the window, such as "frmAbout", even though
            // the callback receives a plain QWidget.
            seen.className = QString::fromLatin1(modal->metaObject()->className());
            seen.owner = modal->parentWidget();
            seen.ownerName = seen.owner ? seen.owner->objectName() : QString();
            seen.frame = modal->frameGeometry();
            // Closing comes last: it lets open() return, and the window may be discarded with it.
            modal->close();
        });
        open();
        return seen;
    }

private slots:
    void initTestCase()
    {
        // The mailto scheme is caught as well, so a link that opened a mail address instead of a
        // web page would turn up in the record and fail the comparison in aboutLinks().
        recorder.install({QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto")});
    }
    // Qt Test calls this before each data row too, not just once per test function, so a row never
    // sees addresses opened by the row before it.
    void init() { recorder.opened.clear(); }

    // All thirteen ways in from the main window, each modal over it.
    void mainWindowOpeners_data()
    {
        // `control` is the object name of a label or an action in the main window, `window` the
        // class name expected to appear.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("window");
        QTest::newRow("mnuAbout") << "mnuAbout" << "frmAbout";
        QTest::newRow("tbAbout") << "tbAbout" << "frmAbout";
        QTest::newRow("lblnav6") << "lblnav6" << "frmTermsOfUse";
        QTest::newRow("mnuSec6") << "mnuSec6" << "frmTermsOfUse";
        QTest::newRow("mnuToU") << "mnuToU" << "frmTermsOfUse";
        QTest::newRow("lblnav4") << "lblnav4" << "frmReadme";
        QTest::newRow("mnuSec4") << "mnuSec4" << "frmReadme";
        QTest::newRow("mnuContents") << "mnuContents" << "frmReadme";
        QTest::newRow("tbHelp") << "tbHelp" << "frmReadme";
        QTest::newRow("mnuSysInfo") << "mnuSysInfo" << "frmSystemInfo";
        QTest::newRow("lblnav7") << "lblnav7" << "frmUpdate";
        QTest::newRow("mnuSec7") << "mnuSec7" << "frmUpdate";
        QTest::newRow("mnuUpdate") << "mnuUpdate" << "frmUpdate";
    }
    void mainWindowOpeners()
    {
        QFETCH(QString, control);
        QFETCH(QString, window);
        auto browser = std::make_unique<FakeBrowser>();
        // The form takes ownership of the browser, so this plain pointer is kept for reading the
        // calls later; it must not be used once `main` is gone.
        FakeBrowser *fake = browser.get();
        frmMain main(std::move(browser));
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        // The start-up text-size call (50 ms after load) has run before the
        // record starts, so a slow run cannot slip it into the count.
        QTRY_VERIFY(!main.FontTimer1->isActive());
        fake->calls.clear();

        // Labels are looked up first and get a real mouse click; a name that is no label is taken
        // as an action and triggered. Each name in the table must therefore belong to one of the
        // two kinds.
        const Seen seen = openAndClose([&] {
            if (auto *label = main.findChild<QLabel *>(control))
                QTest::mouseClick(label, Qt::LeftButton);
            else
                main.findChild<QAction *>(control)->trigger();
        });
        QCOMPARE(seen.className, window);
        QCOMPARE(seen.owner, &main);
        QVERIFY(fake->calls.isEmpty()); // the page stays
        QVERIFY(recorder.opened.isEmpty());
        QVERIFY(!QApplication::activeModalWidget()); // discarded on closing
        // A window that was merely hidden would still be a child of the main window, and each
        // opening would leave another one behind. No events are processed between the opener's
        // return and this check, so the window must be gone by then.
        QVERIFY(main.findChildren<QDialog *>().isEmpty());
    }

    void windowsLookAndPlace_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QSize>("size");
        // True when the window is centred over the main window, false when it is centred on the
        // available area of the screen.
        QTest::addColumn<bool>("overOpener");
        QTest::newRow("about") << "mnuAbout" << " About..." << QSize(490, 383) << false;
        QTest::newRow("terms") << "mnuToU" << " Corvane eBook Package - Terms & Conditions" << QSize(554, 532) << false;
        QTest::newRow("readme") << "mnuContents" << " Readme File" << QSize(612, 565) << true;
        QTest::newRow("update") << "mnuUpdate" << " Check for Update" << QSize(491, 140) << false;
    }
    void windowsLookAndPlace()
    {
        QFETCH(QString, control);
        QFETCH(QString, title);
        QFETCH(QSize, size);
        QFETCH(bool, overOpener);
        frmMain main(std::make_unique<FakeBrowser>());
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        // With the main window itself in the middle of the screen, both expected centres would
        // coincide and the test could not tell them apart. The move is polled for because a window
        // system may apply it later.
        main.move(10, 20); // away from the screen's centre
        QTRY_COMPARE(main.pos(), QPoint(10, 20));

        QString shownTitle;
        QSize shownSize;
        QPoint centre;
        Qt::WindowFlags flags;
        ModalWatcher watcher([&](QWidget *modal) {
            shownTitle = modal->windowTitle();
            shownSize = modal->size();
            // The frame is used here and for the main window below, so that title bar and borders
            // count on both sides of the comparison.
            centre = modal->frameGeometry().center();
            flags = modal->windowFlags();
            // Equal minimum and maximum sizes mean that the user cannot resize the window.
            QCOMPARE(modal->minimumSize(), modal->maximumSize());
            modal->close();
        });
        main.findChild<QAction *>(control)->trigger();
        QVERIFY(watcher.seen());
        QCOMPARE(shownTitle, title);
        QCOMPARE(shownSize, size);
        QVERIFY(flags & Qt::Tool);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        const QPoint expected = overOpener ? main.frameGeometry().center()
                                           : main.screen()->availableGeometry().center();
        // The horizontal and vertical offsets are added up, which leaves room for rounding to
        // whole pixels: 1 and 1 gives 2 and passes, 2 and 1 gives 3 and fails.
        QVERIFY2((centre - expected).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("centre %1,%2").arg(centre.x()).arg(centre.y())));
    }

    void aboutLinks_data()
    {
        using namespace corvane::addresses;
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("address");
        QTest::newRow("website") << "Label1" << vendorHost << vendorSite + "/";
        // The label shows the support mail address, yet the click is expected to open the contact
        // page, so text and address are separate columns.
        QTest::newRow("contact: a web page") << "Label8" << vendorSupportEmail << vendorSite + "/contact.html";
        QTest::newRow("affiliates") << "Label12" << "Corvane eBook Package Affiliate Program"
                                    << vendorSite + "/affiliates.html";
    }
    void aboutLinks()
    {
        QFETCH(QString, label);
        QFETCH(QString, text);
        QFETCH(QString, address);
        frmAbout about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        auto *link = about.findChild<QLabel *>(label);
        QCOMPARE(link->text(), text);
        QVERIFY(link->font().underline());
        QVERIFY(link->font().bold());
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QCOMPARE(link->cursor().shape(), Qt::BitmapCursor); // Hand.cur
        QTest::mouseClick(link, Qt::LeftButton);
        // Comparing the whole list also proves that one click opens exactly one address.
        QCOMPARE(recorder.opened, QList<QUrl>{QUrl(address)});
        QVERIFY(about.isVisible());
    }

    void aboutOpensOverItselfAndRegainsControl_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("window");
        QTest::newRow("System Info") << "Command2" << "frmSystemInfo";
        QTest::newRow("Check for Update") << "Command3" << "frmUpdate";
        QTest::newRow("Licences") << "Command4" << "frmLicences";
    }
    void aboutOpensOverItselfAndRegainsControl()
    {
        QFETCH(QString, button);
        QFETCH(QString, window);
        frmMain main(std::make_unique<FakeBrowser>());
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        Seen seen;
        QString modalAfter; // named while it stands: the about box is gone once it closes
        bool aboutShown = false, aboutTookClick = false;
        // The about box opens modally from the main window; while it is up, its
        // button opens the other window, which is closed again.
        ModalWatcher aboutWatcher([&](QWidget *modal) {
            auto *about = qobject_cast<frmAbout *>(modal);
            const auto closeAbout = qScopeGuard([modal] { modal->close(); }); // whatever happens below
            if (!about)
                return;
            seen = openAndClose([&] { about->findChild<QPushButton *>(button)->click(); });
            if (QWidget *after = QApplication::activeModalWidget())
                modalAfter = after->objectName();
            aboutShown = about->isVisible();
            // The about box takes input again: a click on its Close closes it.
            QTest::mouseClick(about->Command1, Qt::LeftButton);
            aboutTookClick = !about->isVisible();
        });
        main.mnuAbout->trigger();
        QVERIFY(aboutWatcher.seen());
        QCOMPARE(seen.className, window);
        QCOMPARE(seen.ownerName, QStringLiteral("frmAbout"));
        // Back to the about box, not to the main window.
        QCOMPARE(modalAfter, QStringLiteral("frmAbout"));
        QVERIFY(aboutShown);
        QVERIFY(aboutTookClick);
    }

    // The Licences window lists packview's components from the list beside
    // the program, with the versions it runs with, and shows the licence
    // texts of the one chosen, from the system or from licences/.
    void licencesListComponentsAndTheirTexts()
    {
        frmLicences form(QStringLiteral("packview"), packviewComponentVersions());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QHash<QString, QTreeWidgetItem *> rows;
        for (int i = 0; i < form.lstComponents->topLevelItemCount(); ++i)
            rows.insert(form.lstComponents->topLevelItem(i)->text(0), form.lstComponents->topLevelItem(i));
        for (const char *name : {"Qt WebEngine", "Chromium", "SQLite", "Qt PDF", "DejaVu Serif and DejaVu Sans Mono fonts"})
            QVERIFY2(rows.contains(QLatin1String(name)), name);
        QCOMPARE(rows.value(QStringLiteral("Qt WebEngine"))->text(1), QString::fromLatin1(qWebEngineVersion()));
        QCOMPARE(rows.value(QStringLiteral("Chromium"))->text(1), QString::fromLatin1(qWebEngineChromiumVersion()));
        QCOMPARE(rows.value(QStringLiteral("SQLite"))->text(2), QStringLiteral("public domain"));

        form.lstComponents->setCurrentItem(rows.value(QStringLiteral("SQLite")));
        QVERIFY2(form.txtLicence->toPlainText().contains(QLatin1String("dedicated its code to the public domain")),
                 qPrintable(form.txtLicence->toPlainText().left(400)));
        form.lstComponents->setCurrentItem(rows.value(QStringLiteral("Qt WebEngine")));
        const QString qtText = form.txtLicence->toPlainText();
        QVERIFY2(qtText.contains(QLatin1String("GNU LESSER GENERAL PUBLIC LICENSE")), qPrintable(qtText.left(400)));
        QVERIFY2(qtText.contains(QLatin1String("GNU GENERAL PUBLIC LICENSE")), qPrintable(qtText.left(400)));
    }

    void aboutEnterCloses()
    {
        frmAbout about;
        about.show();
        QVERIFY(QTest::qWaitForWindowActive(&about));
        QCOMPARE(about.focusWidget(), about.Command1);
        QVERIFY(about.Command1->isDefault());
        QCOMPARE(about.Command1->nextInFocusChain(), about.Command2);
        QCOMPARE(about.Command2->nextInFocusChain(), about.Command3);
        // The background is compared with another role of the same palette, not with a fixed
        // colour, so the check follows the theme in use.
        QCOMPARE(about.palette().color(QPalette::Window), about.palette().color(QPalette::HighlightedText));
        // The key goes to the dialog, not to a button; QDialog passes Return on to its default
        // button, here Command1.
        QTest::keyClick(&about, Qt::Key_Return);
        QVERIFY(!about.isVisible());
    }

    // Escape closes each of the windows that show the package's information.
    void escapeCloses_data()
    {
        QTest::addColumn<QString>("form");
        // A name added here also needs its own branch in escapeCloses(), where the final else
        // builds frmSystemInfo for whatever it does not recognise.
        for (const char *form : {"frmAbout", "frmReadme", "frmTermsOfUse", "frmSystemInfo"})
            QTest::newRow(form) << form;
    }
    void escapeCloses()
    {
        QFETCH(QString, form);
        std::unique_ptr<QDialog> window;
        if (form == QLatin1String("frmAbout"))
            window = std::make_unique<frmAbout>();
        else if (form == QLatin1String("frmReadme"))
            window = std::make_unique<frmReadme>();
        else if (form == QLatin1String("frmTermsOfUse"))
            window = std::make_unique<frmTermsOfUse>();
        else
            window = std::make_unique<frmSystemInfo>();
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // The key is sent to the widget holding the focus, as with a real keyboard, so a child
        // that swallowed Escape would make this fail. That is why the window must be active first.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!window->isVisible());
    }

    void textWindows_data()
    {
        QTest::addColumn<bool>("readme");
        QTest::addColumn<QStringList>("contains");
        using namespace corvane::addresses;
        QTest::newRow("terms") << false
                               << QStringList{"END-USER LICENCE AGREEMENT", "ACCEPTANCE", "LICENCE, NOT SALE",
                                              "GRANT OF LICENCE", "resell the Package", "RESTRICTIONS",
                                              "SEPARATION OF THE TITLES", "RENTAL", "SUPPORT SERVICES", "TERMINATION"};
        // The version macro is joined to the literal before it at compile time, so it has to be a
        // string literal itself.
        QTest::newRow("readme") << true
                                << QStringList{"Corvane eBook Package", "version " PACKVIEW_VERSION, vendorSite, vendorSupportEmail,
                                               "SYSTEM REQUIREMENTS", "Qt 6", "Qt WebEngine", "Linux", "Windows 10",
                                               "MISSING COMPONENT", "RESELLING", "getting-started", "SUPPORT"};
    }
    void textWindows()
    {
        QFETCH(bool, readme);
        QFETCH(QStringList, contains);
        // Both windows are owned through the common base QDialog, which has no Text1 or Command1,
        // so the two children are picked up from the concrete type before it is handed over.
        std::unique_ptr<QDialog> form;
        QPlainTextEdit *text = nullptr;
        QPushButton *close = nullptr;
        if (readme) {
            auto *f = new frmReadme;
            text = f->Text1;
            close = f->Command1;
            form.reset(f);
        } else {
            auto *f = new frmTermsOfUse;
            text = f->Text1;
            close = f->Command1;
            form.reset(f);
        }
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));

        const QString content = text->toPlainText();
        for (const QString &part : contains)
            QVERIFY2(content.contains(part), qPrintable(part));
        QVERIFY(!content.contains(QLatin1Char('{'))); // every placeholder filled
        QVERIFY(!content.contains(QLatin1Char('\r')));

        // Close holds the focus, the text follows; the text opens at the top.
        QCOMPARE(form->focusWidget(), close);
        QCOMPARE(close->nextInFocusChain(), text);
        QCOMPARE(text->verticalScrollBar()->value(), 0);
        // The text must be longer than its view; otherwise the position at the top and the
        // scrolling below would prove nothing.
        QVERIFY(text->verticalScrollBar()->maximum() > 0);

        // Read-only: typing changes nothing, but the text can be selected.
        QTest::keyClick(form.get(), Qt::Key_Tab);
        QCOMPARE(form->focusWidget(), text);
        QTest::keyClicks(text, "typed");
        QTest::keyClick(text, Qt::Key_Delete);
        QCOMPARE(text->toPlainText(), content);
        QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        // Sizes are compared, not strings, because selectedText() puts a paragraph separator
        // (U+2029) where toPlainText() has a newline. Both are one character, so the lengths
        // agree.
        QCOMPARE(text->textCursor().selectedText().size(), content.size());

        // Scrolling reaches the last line.
        QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
        QVERIFY(text->textCursor().atEnd());
        QVERIFY(text->verticalScrollBar()->value() > 0);
        // The cursor rectangle is in viewport coordinates: a top of at least 0 and a bottom within
        // the height mean that the last line is fully visible.
        QVERIFY(text->cursorRect().top() >= 0);
        QVERIFY(text->cursorRect().bottom() <= text->viewport()->height());

        // Enter right after opening closes.
        close->setFocus();
        QTest::keyClick(form.get(), Qt::Key_Return);
        QVERIFY(!form->isVisible());
    }

    // The readme underlines its headings with "=" and "-": each underline is
    // exactly as wide as its heading on screen, and no line of the readme
    // is broken in two.
    void readmeUnderlinesLineUp()
    {
        frmReadme form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTextDocument *document = form.Text1->document();
        // The concrete layout class is needed for ensureBlockLayout(), which the general document
        // layout does not offer.
        auto *layout = qobject_cast<QPlainTextDocumentLayout *>(document->documentLayout());
        QVERIFY(layout);
        // Matches a line made of one kind of sign, with spaces allowed around it: "====" and "
        // ---" match, "==--" and an empty line do not.
        static const QRegularExpression rule(QStringLiteral("^\\s*(=+|-+)\\s*$"));
        int underlines = 0;
        QTextBlock previous;
        for (QTextBlock block = document->begin(); block.isValid(); previous = block, block = block.next()) {
            // Plain text blocks are laid out only when needed, so one below the visible part may
            // have no lines yet. Asking for its layout first makes the count and the widths below
            // meaningful.
            layout->ensureBlockLayout(block);
            QVERIFY2(block.layout()->lineCount() == 1, qPrintable(block.text()));
            // A row of signs with nothing above it, at the start or after a blank line, is not an
            // underline. `previous` still moves on after this continue, as the loop header updates
            // it.
            if (!previous.isValid() || previous.text().trimmed().isEmpty() || !rule.match(block.text()).hasMatch())
                continue;
            ++underlines;
            // Nothing is trimmed here, so indentation counts: a heading of two spaces and seven
            // letters needs a line of nine characters beneath it.
            QCOMPARE(block.text().size(), previous.text().size()); // as the readme is written
            // Equal character counts give equal widths only if letters and signs are equally wide,
            // so a proportional font would fail here. The heading was laid out on the previous
            // pass. Widths are fractional, hence the tolerance of half a pixel.
            const qreal heading = previous.layout()->lineAt(0).naturalTextWidth();
            const qreal underline = block.layout()->lineAt(0).naturalTextWidth();
            QVERIFY2(qAbs(heading - underline) < 0.5,
                     qPrintable(QStringLiteral("%1: %2 against %3").arg(previous.text()).arg(heading).arg(underline)));
        }
        // Keeps the test from passing when the loop recognised no underlines at all.
        QVERIFY(underlines >= 4);
    }
};

// The windows need a QApplication, which this macro creates before running the tests. The include
// after it supplies the meta-object code, as the Q_OBJECT class is declared in a source file.
QTEST_MAIN(tst_InfoWindows)
#include "tst_infowindows.moc"
