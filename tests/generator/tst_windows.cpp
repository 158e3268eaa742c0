// The windows of pagewright driven as a user drives them: clicks, typing and
// the modal windows and message boxes that follow.
#include "Version.h"
#include "TestFiles.h"
#include "ModalHelper.h"
#include "ProductAddresses.h"
#include "page/SalesPage.h"
#include "page/SiteFiles.h"
#include "Twips.h"
#include "windows/FolderChooser.h"
#include "windows/frmML.h"
#include "windows/frmMain.h"
#include "windows/frmPaypal.h"
#include "windows/frmSL.h"

#include <QClipboard>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QDirIterator>
#include <QDesktopServices>
#include <QGroupBox>
#include <QInputDialog>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QTest>


#include <memory>

namespace {

// The ampersand and the quotes are there on purpose: on the page they have to come out as &amp;
// and &quot;, so a link written without escaping does not match the bytes generatedPage_data
// expects.
const QString kSlOrder = QStringLiteral("https://www.example.com/order.php?item=7&ref=\"home\"");
// The lines are parted by bare LF, as a QPlainTextEdit hands its text back. The page is expected
// to hold the same code with CR LF, which generatedPage_data works out from this constant.
const QString kMlOrder = QStringLiteral(
    "<form action=\"https://www.paypal.com/cgi-bin/webscr\" method=\"post\">\n"
    "<input type=\"hidden\" name=\"cmd\" value=\"_s-xclick\">\n"
    "<input type=\"image\" src=\"https://www.paypal.com/en_US/i/btn/x-click-but01.gif\" name=\"submit\">\n"
    "</form>");
const QString kEmail = QStringLiteral("sales@example.com");

// A file that cannot be opened gives an empty array, the same as an empty file. Tests that must
// tell the two apart check that the file exists, that the content is not empty, or that it equals
// known bytes.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden and system entries are listed too, so a stray temporary file or a dangling link beside
// the page makes a comparison fail. Folders are left out: after a page is written, images/ does
// not appear here, only contents.html and the page. Sorting by name lets the result be compared
// with a fixed list.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Gives the text a user reads on a control, whatever its type. A widget that is none of the four
// types falls through to its window title, which is what the layout rows for whole windows
// compare; a multi-line edit would also land there, so its row carries no text.
QString controlText(QWidget *w)
{
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        return button->text();
    if (auto *frame = qobject_cast<QGroupBox *>(w))
        return frame->title();
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return edit->text();
    return w->windowTitle();
}

// A page window filled in and pointed at a folder.
struct PageWindow {
    // Owns the window. The pointers below belong to widgets inside it and are valid only as long
    // as this object lives.
    std::unique_ptr<QDialog> window;
    // Held as a plain QWidget because the type differs: a QLineEdit in frmSL, a QPlainTextEdit in
    // frmML. Use setOrder and orderText rather than casting in each test.
    QWidget *order = nullptr;
    QLineEdit *email = nullptr, *folder = nullptr, *name = nullptr, *price = nullptr;
    QPushButton *generate = nullptr;

    // Builds frmML for true and frmSL for false, then maps the same-named controls of both to
    // common pointers, so one test body can run against either window. The window is shown at once
    // because the tests click, type and set focus in it.
    explicit PageWindow(bool htmlCode)
    {
        if (htmlCode) {
            auto *w = new frmML;
            window.reset(w);
            order = w->Text8;
            email = w->Text9, folder = w->Text10, name = w->Text11, price = w->Text12, generate = w->Command1;
        } else {
            auto *w = new frmSL;
            window.reset(w);
            order = w->Text8;
            email = w->Text9, folder = w->Text10, name = w->Text11, price = w->Text12, generate = w->Command1;
        }
        window->show();
    }
    // The cast to QLineEdit decides which window this is. Whatever is not a line edit is taken to
    // be a QPlainTextEdit without a further check, so a new kind of order control needs its own
    // branch here and in orderText.
    void setOrder(const QString &text)
    {
        if (auto *line = qobject_cast<QLineEdit *>(order))
            line->setText(text);
        else
            qobject_cast<QPlainTextEdit *>(order)->setPlainText(text);
    }
    QString orderText() const
    {
        if (auto *line = qobject_cast<QLineEdit *>(order))
            return line->text();
        return qobject_cast<QPlainTextEdit *>(order)->toPlainText();
    }
    // Sets the four fields directly, past the keyboard; the folder field is read-only for the
    // user, but setText still changes it. The price is not touched and stays at the window's
    // starting value. Tests about typing or pasting clear the field afterwards and enter the value
    // through events.
    void fill(const QString &orderValue, const QString &mail, const QString &dir, const QString &page)
    {
        setOrder(orderValue);
        email->setText(mail);
        folder->setText(QDir::toNativeSeparators(dir));
        name->setText(page);
    }
};

} // namespace

class TestWindows : public QObject
{
    Q_OBJECT

public slots:
    // Takes the place of the browser: QDesktopServices calls it by name, so it has to be a slot.
    // It stands under public slots because Qt Test runs the private ones as tests.
    void openUrl(const QUrl &url) { m_opened << url; }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void layout_data();
    void layout();
    void framesHoldTheirControls_data();
    void framesHoldTheirControls();
    void sentenceEndsInLink();
    void chooserOpensWindows_data();
    void chooserOpensWindows();
    void aboutOpensLicences();
    void chooserEnds_data();
    void chooserEnds();
    void links_data();
    void links();
    void pageWindowsStart();
    void defaultFolderHoldsAWorkingPage();
    void doubtfulValuesAsked_data();
    void doubtfulValuesAsked();
    void generatedPage_data();
    void generatedPage();
    void price_data();
    void price();
    void doneOffersToOpen_data();
    void doneOffersToOpen();
    void longNameWraps();
    void keyboardInEveryWindow();
    void chooserNewFolder_data();
    void chooserNewFolder();
    void fieldsAndFileNames_data();
    void fieldsAndFileNames();
    void refusedPageName_data();
    void refusedPageName();
    void overwrite_data();
    void overwrite();
    void writeFailure();
    void longValues_data();
    void longValues();
    void lineBreaksInOneLineFields_data();
    void lineBreaksInOneLineFields();
    void orderCodeAsTyped_data();
    void orderCodeAsTyped();
    void enterKey_data();
    void enterKey();
    void orderCodeAsked_data();
    void orderCodeAsked();
    void typedFolders();
    void rememberedValues();
    void escapeAsksBeforeDropping();
    void guaranteeAndDownload();
    void chooserStartsAtPageFolder();
    void chooserSaveToFollowsHighlight();
    void chooserDrives_data();
    void chooserDrives();
    void chooserCancel_data();
    void chooserCancel();
    void choosersServeTheirOwnWindow();

private:
    // Addresses handed to openUrl since the current test or row began; init empties it.
    QList<QUrl> m_opened;
    // The working folder at program start, to which init returns.
    QString m_startFolder;
};

void TestWindows::initTestCase()
{
    // Both web schemes are diverted for the whole run, so clicking a link records its address and
    // starts no browser. The "file" scheme is diverted only inside doneOffersToOpen.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
    m_startFolder = QDir::currentPath();
}

void TestWindows::cleanupTestCase()
{
    // The handlers refer to this object, so they are taken back before it goes away.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

void TestWindows::init()
{
    // Each case starts as a first run: no remembered values.
    QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Corvane"), QStringLiteral("Pagewright")).clear();
    m_opened.clear();
    QDir::setCurrent(m_startFolder);
}

// Every window and control where the design puts it (twips), with its text.
void TestWindows::layout_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<QString>("text");

    auto row = [](const char *form, const char *control, QRect twips, const QString &text = QString()) {
        QTest::addRow("%s.%s", form, *control ? control : "window") << form << control << twips << text;
    };
    const QString none;
    row("frmMain", "", {0, 0, 8655, 5490}, QStringLiteral("Corvane eBooks Pagewright v" PAGEWRIGHT_VERSION));
    row("frmMain", "Frame1", {240, 240, 8175, 1215}, QStringLiteral("Single URL Order Link"));
    row("frmMain", "Label1", {120, 240, 5535, 855});
    row("frmMain", "Command1", {5760, 360, 2175, 615}, QStringLiteral("Single URL Order Link"));
    row("frmMain", "Frame2", {240, 1800, 8175, 1215}, QStringLiteral("Html Code Order Link"));
    row("frmMain", "Label2", {120, 240, 5535, 855});
    row("frmMain", "Command2", {5760, 360, 2175, 615}, QStringLiteral("Html Code Order Link"));
    row("frmMain", "Command3", {2760, 3240, 1455, 495}, QStringLiteral("About"));
    row("frmMain", "Command4", {4440, 3240, 1455, 495}, QStringLiteral("Exit"));
    row("frmMain", "Label9", {240, 3840, 975, 255}, QStringLiteral("Notes:"));
    row("frmMain", "Label6", {240, 4080, 8175, 255},
        QStringLiteral("For step by step instructions on how to setup your order link and how to upload the generated"));
    row("frmMain", "Label5", {240, 4280, 4095, 255}, QStringLiteral("page to your website host, please refer to the "));
    // x: where Label5's text ends (see sentenceEndsInLink)
    row("frmMain", "Label7", {-1, 4280, 2415, 255}, QStringLiteral("Getting Started Guide."));
    row("frmMain", "Label8", {240, 4680, 8175, 615},
        QStringLiteral("The page needs the sales site's 'images' folder and its product list (contents.html) beside "
                       "it. Pagewright copies them into the folder you save the page in where they are missing; "
                       "upload that folder's contents together."));

    const QString instruction = QStringLiteral("Enter all required information in the fields below and click on the "
                                               "Generate button to generate your personalised sales page.");
    for (const bool ml : {false, true}) {
        const char *f = ml ? "frmML" : "frmSL";
        const int d = ml ? 960 : 0;
        // The guarantee and download row adds 480 twips above the buttons.
        row(f, "", {0, 0, 8535, ml ? 6045 : 5115},
            ml ? QStringLiteral("Pagewright - Html Code Order Link") : QStringLiteral("Pagewright - Single URL Order Link"));
        row(f, "Label10", {240, 240, 8055, 495}, instruction);
        row(f, "Label1", {240, 960, -1, -1}, ml ? QStringLiteral("Order Code:\n\nEnter makes a new line; Ctrl+Enter generates.")
                                                    : QStringLiteral("Order Link:"));
        row(f, "Text8", {1680, 960, 6615, ml ? 1245 : 285});
        row(f, "Label11", {1680, ml ? 2280 : 1320, -1, -1},
            ml ? QStringLiteral("Click here for information on how to obtain your Paypal order code.") : none);
        row(f, "Label2", {240, 1800 + d, -1, -1}, QStringLiteral("Email address:"));
        row(f, "Text9", {1680, 1800 + d, 6615, 285}, QString(""));
        row(f, "Label12", {1680, 2160 + d, -1, -1});
        row(f, "Label3", {240, 2640 + d, -1, -1}, QStringLiteral("Save page in:"));
        row(f, "Text10", {1680, 2640 + d, 6015, 285});
        row(f, "Command2", {7800, 2640 + d, 495, 320}, QStringLiteral("..."));
        row(f, "Label4", {240, 3240 + d, -1, -1}, QStringLiteral("Page name:"));
        row(f, "Text11", {1680, 3240 + d, 1815, 285}, QStringLiteral("index"));
        row(f, "Label5", {3840, 3240 + d, -1, -1}, QStringLiteral("Price:"));
        row(f, "Text12", {4680, 3240 + d, 1815, 285}, QStringLiteral("27"));
        row(f, "Label13", {240, 3720 + d, -1, -1}, QStringLiteral("Guarantee:"));
        row(f, "Label14", {3840, 3720 + d, -1, -1}, QStringLiteral("Download:"));
        row(f, "Text14", {5040, 3720 + d, 3255, 285}, QString(""));
        row(f, "Command1", {2520, 4320 + d, 1575, 495}, QStringLiteral("Generate Page"));
        row(f, "Command3", {4320, ml ? 5295 : 4335, 1575, 495}, QStringLiteral("Close"));
    }

    for (const char *f : {"frmDir", "frmDir2"}) {
        row(f, "", {0, 0, 7710, 4080}, QStringLiteral("Save to..."));
        row(f, "Drive1", {240, 240, 7215, 315});
        row(f, "Dir1", {240, 720, 7215, 1890});
        row(f, "Label1", {240, 2925, 855, 255}, QStringLiteral("Save to:"));
        row(f, "Text1", {1080, 2880, 6375, 285});
        row(f, "Command1", {2760, 3480, 1095, 375}, QStringLiteral("OK"));
        row(f, "Command2", {4080, 3480, 1095, 375}, QStringLiteral("Cancel"));
    }

    row("frmPaypal", "", {0, 0, 7125, 3975}, QStringLiteral("About..."));
    row("frmPaypal", "Label1", {2040, 240, -1, 375}, QStringLiteral("Corvane eBook Package"));
    row("frmPaypal", "Label2", {2040, 600, 2895, 375}, QStringLiteral("Pagewright"));
    row("frmPaypal", "Label3", {2880, 960, 1695, 255}, QStringLiteral("version " PAGEWRIGHT_VERSION));
    row("frmPaypal", "Frame1", {840, 1320, 5295, 1215}, QString(""));
    row("frmPaypal", "Label9", {240, 360, 1215, 255}, QStringLiteral("Website:"));
    row("frmPaypal", "Label10", {1200, 360, 3975, 255}, corvane::addresses::vendorHost);
    row("frmPaypal", "Label11", {240, 720, 975, 255}, QStringLiteral("Contact:"));
    row("frmPaypal", "Label12", {1200, 720, 3855, 255}, corvane::addresses::vendorSupportEmail);
    row("frmPaypal", "Label8", {240, 2880, 6735, 255});
    row("frmPaypal", "Command1", {2880, 3360, 1455, 375}, QStringLiteral("Close"));
}

void TestWindows::layout()
{
    QFETCH(QString, form);
    QFETCH(QString, control);
    QFETCH(QRect, twips);
    QFETCH(QString, text);

    // These two exist to supply their folder choosers. They are declared before the window
    // pointer, so on return the chooser is destroyed first and the page window that made it
    // afterwards.
    frmSL sl;
    frmML ml;
    std::unique_ptr<QDialog> window;
    if (form == QLatin1String("frmMain"))
        window = std::make_unique<frmMain>();
    else if (form == QLatin1String("frmSL"))
        window = std::make_unique<frmSL>();
    else if (form == QLatin1String("frmML"))
        window = std::make_unique<frmML>();
    else if (form == QLatin1String("frmDir"))
        window = sl.folderChooser();
    else if (form == QLatin1String("frmDir2"))
        window = ml.folderChooser();
    else
        window = std::make_unique<frmPaypal>();
    // The last branch above takes whatever name is left over. A misspelt form in a row therefore
    // builds frmPaypal and is caught here rather than being measured as the wrong window.
    QCOMPARE(window->objectName(), form);

    QWidget *w = control.isEmpty() ? window.get() : window->findChild<QWidget *>(control);
    QVERIFY2(w, qPrintable(control));
    // The rectangle is converted by the same helper for each row, so the comparisons below are in
    // pixels. For values given as -1 the converted number is meaningless and is skipped.
    const QRect px = corvane::twipsRect(twips.x(), twips.y(), twips.width(), twips.height());
    if (control.isEmpty()) {
        // Only the size counts for a window; where it appears on the screen is not fixed by the
        // design.
        QCOMPARE(w->size(), px.size());
        QCOMPARE(w->minimumSize(), w->maximumSize()); // fixed border
        QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
        // Of these windows only frmMain may be minimised; the others must not have the button.
        QCOMPARE(bool(w->windowFlags() & Qt::WindowMinimizeButtonHint), form == QLatin1String("frmMain"));
    } else {
        if (twips.x() >= 0)
            QCOMPARE(w->x(), px.x());
        QCOMPARE(w->y(), px.y());
        if (twips.width() >= 0)
            QCOMPARE(w->width(), px.width());
        if (twips.height() >= 0)
            QCOMPARE(w->height(), px.height());
    }
    // isNull rather than isEmpty: a row with an empty but non-null text demands that the control
    // really is empty, as for the e-mail field at the start.
    if (!text.isNull())
        QCOMPARE(controlText(w), text);
}

// A frame's caption sits on its border, clear of the controls inside: each
// control lies within the frame's inner area.
void TestWindows::framesHoldTheirControls_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("frame");
    QTest::newRow("frmMain.Frame1") << "frmMain" << "Frame1";
    QTest::newRow("frmMain.Frame2") << "frmMain" << "Frame2";
    QTest::newRow("frmPaypal.Frame1") << "frmPaypal" << "Frame1";
}

void TestWindows::framesHoldTheirControls()
{
    QFETCH(QString, form);
    QFETCH(QString, frame);
    std::unique_ptr<QDialog> window;
    if (form == QLatin1String("frmMain"))
        window = std::make_unique<frmMain>();
    else
        window = std::make_unique<frmPaypal>();
    // The frame is shown before measuring, because the area left inside it depends on the style in
    // use.
    window->show();
    auto *box = window->findChild<QGroupBox *>(frame);
    QVERIFY(box);
    // Direct children only: their geometry is given in the frame's own coordinates, the same as
    // contentsRect. A deeper child's geometry would be relative to another widget and could not be
    // compared.
    const QList<QWidget *> inside = box->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // With no children the loop below would pass without having checked a thing.
    QVERIFY(!inside.isEmpty());
    for (QWidget *control : inside)
        QVERIFY2(box->contentsRect().contains(control->geometry()), qPrintable(control->objectName()));
}

// "...please refer to the" and the link read as one sentence, whatever font
// stands in for Verdana.
void TestWindows::sentenceEndsInLink()
{
    frmMain chooser;
    chooser.show();
    const QString text = chooser.Label5->text();
    // The blank at the end is the gap between the sentence and the link. It is part of the width
    // measured next, so without it the last word and the link would touch.
    QVERIFY(text.endsWith(QLatin1Char(' ')));
    // The link's place is computed from the font actually in use, which is why its row in
    // layout_data gives -1 for x.
    QCOMPARE(chooser.Label7->x(), chooser.Label5->x() + chooser.Label5->fontMetrics().horizontalAdvance(text));
    QCOMPARE(chooser.Label7->y(), chooser.Label5->y());
    QVERIFY(chooser.Label7->geometry().right() < chooser.width());
}

void TestWindows::chooserOpensWindows_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("title");

    QTest::newRow("Single URL") << "Command1" << "frmSL" << "Pagewright - Single URL Order Link";
    QTest::newRow("Html Code") << "Command2" << "frmML" << "Pagewright - Html Code Order Link";
    QTest::newRow("About") << "Command3" << "frmPaypal" << "About...";
}

void TestWindows::chooserOpensWindows()
{
    QFETCH(QString, button);
    QFETCH(QString, window);
    QFETCH(QString, title);

    frmMain chooser;
    chooser.show();
    QString openedName, openedTitle;
    bool modal = false;
    // The callback runs while the opened window is still up and closes it so the test can go on.
    // What it learns is copied into locals, because the comparisons come after the click, when
    // that window has been closed.
    ModalWatcher watcher([&](QWidget *opened) {
        openedName = opened->objectName();
        openedTitle = opened->windowTitle();
        // Modal alone is not enough: the window must also belong to this chooser.
        modal = opened->isModal() && opened->parentWidget() == &chooser;
        opened->close();
    });
    QTest::mouseClick(chooser.findChild<QPushButton *>(button), Qt::LeftButton);
    QCOMPARE(openedName, window);
    QCOMPARE(openedTitle, title);
    QVERIFY(modal);
    QVERIFY(chooser.isVisible());
}

// About's Licences button opens, over it, the list of pagewright's
// components with the Qt it runs with, and the licence texts of the chosen.
void TestWindows::aboutOpensLicences()
{
    frmPaypal about;
    about.show();
    QStringList names;
    QString qtVersion, text;
    bool overAbout = false;
    ModalWatcher watcher([&](QWidget *opened) {
        overAbout = opened->objectName() == QLatin1String("frmLicences") && opened->parentWidget() == &about;
        if (auto *list = opened->findChild<QTreeWidget *>(QStringLiteral("lstComponents"))) {
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                names << list->topLevelItem(i)->text(0);
            if (list->topLevelItemCount() > 0)
                qtVersion = list->topLevelItem(0)->text(1);
        }
        if (auto *licence = opened->findChild<QPlainTextEdit *>(QStringLiteral("txtLicence")))
            text = licence->toPlainText();
        opened->close();
    });
    QTest::mouseClick(about.findChild<QPushButton *>(QStringLiteral("Command2")), Qt::LeftButton);
    QVERIFY(overAbout);
    QCOMPARE(names.value(0), QStringLiteral("Qt Core, Qt GUI and Qt Widgets"));
    QCOMPARE(qtVersion, QString::fromLatin1(qVersion()));
    QVERIFY2(names.contains(QStringLiteral("DejaVu Serif and DejaVu Sans Mono fonts")), qPrintable(names.join(", ")));
    // packview's web engine is not pagewright's.
    QVERIFY2(!names.contains(QStringLiteral("Qt WebEngine")), qPrintable(names.join(", ")));
    QVERIFY2(text.contains(QLatin1String("GNU LESSER GENERAL PUBLIC LICENSE")), qPrintable(text.left(300)));
    QVERIFY(about.isVisible());
}

void TestWindows::chooserEnds_data()
{
    QTest::addColumn<bool>("byEsc");
    QTest::newRow("Exit") << false;
    QTest::newRow("Esc") << true;
}

void TestWindows::chooserEnds()
{
    QFETCH(bool, byEsc);
    frmMain chooser;
    chooser.show();
    // Created before the key or click, since a spy sees only signals sent after it exists. Both
    // ways of leaving must end the dialog once, not twice.
    QSignalSpy finished(&chooser, &QDialog::finished);
    if (byEsc)
        QTest::keyClick(&chooser, Qt::Key_Escape);
    else
        QTest::mouseClick(chooser.Command4, Qt::LeftButton);
    QCOMPARE(finished.count(), 1);
    QVERIFY(!chooser.isVisible());
}

void TestWindows::links_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("address");

    using namespace corvane::addresses;
    QTest::newRow("Getting Started Guide") << "frmMain" << "Label7" << vendorPage(pathGettingStarted);
    QTest::newRow("PayPal help") << "frmML" << "Label11" << paypalSite + "/cgi-bin/webscr?cmd=_pdn_xclick_techview_outside";
    QTest::newRow("Website") << "frmPaypal" << "Label10" << vendorSite + "/";
    // The label shows the support e-mail address, as layout_data has it, but a click leads to the
    // contact page on the website and not to a mailto address.
    QTest::newRow("Contact") << "frmPaypal" << "Label12" << vendorSite + "/contact.html";
}

void TestWindows::links()
{
    QFETCH(QString, form);
    QFETCH(QString, label);
    QFETCH(QString, address);

    std::unique_ptr<QDialog> window;
    if (form == QLatin1String("frmMain"))
        window = std::make_unique<frmMain>();
    else if (form == QLatin1String("frmML"))
        window = std::make_unique<frmML>();
    else
        window = std::make_unique<frmPaypal>();
    // On a desktop the links go to xdg-open itself (its failure is told),
    // not to the handler that records them here.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        QSKIP("links are recorded offscreen only");
    window->show();
    auto *link = window->findChild<QLabel *>(label);
    QVERIFY(link);
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QVERIFY(!link->font().underline());

    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(m_opened, QList<QUrl>{QUrl(address)});
    QVERIFY(window->isVisible());
}

void TestWindows::pageWindowsStart()
{
    for (const bool ml : {false, true}) {
        PageWindow page(ml);
        QCOMPARE(page.orderText(), QString());
        QCOMPARE(page.email->text(), QString());
        // A folder the user can write, made when first used.
        QCOMPARE(page.folder->text(), QDir::toNativeSeparators(pagewright::defaultFolder()));
        QVERIFY(pagewright::defaultFolder().startsWith(QDir::homePath() + QLatin1Char('/')));
        QVERIFY(pagewright::defaultFolder().endsWith(QLatin1String("/Sales Page")));
        QVERIFY(QFileInfo(pagewright::defaultFolder()).isDir());
        // A folder may be typed or pasted too.
        QVERIFY(!page.folder->isReadOnly());
        QCOMPARE(page.name->text(), QStringLiteral("index"));
        QVERIFY(page.generate->isDefault());
        QTest::keyClick(page.window.get(), Qt::Key_Escape); // "Close" is the cancel button
        QVERIFY(!page.window->isVisible());
    }
}

// As the windows open, a page is written into the default folder with the
// site's files beside it, and the message says where it is.
void TestWindows::defaultFolderHoldsAWorkingPage()
{
    const QString folder = pagewright::defaultFolder();
    // The window has to make the folder and fill it again, so files left by an earlier run cannot
    // stand in for missing ones. An old index.html would also bring up the question about
    // replacing it, which this test does not expect.
    QDir(folder).removeRecursively();
    PageWindow page(true);
    page.setOrder(kMlOrder);
    page.email->setText(kEmail);
    MessageCatcher catcher;
    QTest::mouseClick(page.generate, Qt::LeftButton);
    QCOMPARE(catcher.message.title, QStringLiteral("Done!"));
    QVERIFY2(catcher.message.text.contains(QDir::toNativeSeparators(folder + QLatin1String("/index.html"))),
             qPrintable(catcher.message.text));

    // Every local picture and link of the page is there.
    const QByteArray written = readAll(folder + QLatin1String("/index.html"));
    // Picks out local targets only: a bare file name or one in images/, with one of four endings.
    // src=\"images/order2.jpg\" gives images/order2.jpg, while a full web address or a mailto link
    // does not match because of its colon.
    const QRegularExpression local(QStringLiteral("(?:src|href)=\"((?:images/)?[\\w@.-]+\\.(?:gif|jpg|png|html))\""));
    int checked = 0;
    for (auto it = local.globalMatch(QString::fromUtf8(written)); it.hasNext(); ++checked) {
        const QString target = it.next().captured(1);
        QVERIFY2(QFileInfo::exists(folder + QLatin1Char('/') + target), qPrintable(target));
    }
    // Guards the loop itself: if the pattern stopped matching, no target would be looked up and
    // the test would still seem to pass.
    QVERIFY(checked > 20);
    QDir(folder).removeRecursively();
}

// An order link that is no web address, or an e-mail field that is not one
// address, is asked about: Yes writes the page as given, No writes nothing.
void TestWindows::doubtfulValuesAsked_data()
{
    QTest::addColumn<bool>("htmlCode");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("asked"); // what the question names
    QTest::addColumn<bool>("yes");

    const QString url = QStringLiteral("https://pay.example/buy");
    for (const bool yes : {true, false}) {
        const char *answer = yes ? "Yes" : "No";
        QTest::addRow("no scheme, %s", answer) << false << "pay.example/buy" << kEmail << "\"pay.example/buy\"" << yes;
        QTest::addRow("pasted HTML, %s", answer)
            << false << "<a href=\"https://pay.example/\">Buy</a>" << kEmail << "not a complete web address" << yes;
        QTest::addRow("two addresses, %s", answer) << false << url << "a@b.example, c@d.example" << "not one address" << yes;
        QTest::addRow("code window, blank in the address, %s", answer)
            << true << "<a href=\"https://pay.example/\">buy</a>" << "a@b.exampleBcc: x" << "\"a@b.exampleBcc: x\"" << yes;
    }
}

void TestWindows::doubtfulValuesAsked()
{
    QFETCH(bool, htmlCode);
    QFETCH(QString, order);
    QFETCH(QString, email);
    QFETCH(QString, asked);
    QFETCH(bool, yes);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("index.html"));
    // An earlier page is put there first, so the No rows can show that its bytes stay as they were
    // and the Yes rows lead on to the question about replacing it.
    QFile earlier(path);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("the earlier page");
    earlier.close();
    PageWindow page(htmlCode);
    page.fill(order, email, dir.path(), QStringLiteral("index"));
    // The catcher gives the same answer to each box that comes up, so one Yes carries the test
    // through both questions.
    MessageCatcher catcher({}, yes ? QMessageBox::Yes : QMessageBox::No);
    QTest::mouseClick(page.generate, Qt::LeftButton);

    // Yes: then asked whether to replace the earlier page (Yes again), then done.
    QCOMPARE(catcher.messages.size(), yes ? 3 : 1);
    if (yes)
        QCOMPARE(catcher.messages[1].title, QStringLiteral("Replace the page?"));
    const ShownMessage &question = catcher.messages.first();
    QCOMPARE(question.title, QStringLiteral("Please check!"));
    QCOMPARE(question.icon, QMessageBox::Warning);
    // The question quotes what the user entered. As plain text, a pasted <a href=...> is shown
    // letter by letter instead of being rendered as a link in the box.
    QCOMPARE(question.shownAs, Qt::PlainText);
    QVERIFY2(question.text.contains(asked) && question.text.endsWith(QLatin1String("Write the page anyway?")),
             qPrintable(question.text));
    if (yes) {
        QCOMPARE(catcher.message.title, QStringLiteral("Done!"));
        // The code window writes the order as it stands, the link window escapes it. The code in
        // this row has no line break, so no CR LF has to be allowed for.
        QVERIFY(readAll(path).contains(htmlCode ? order.toUtf8() : pagewright::escapeHtml(order).toUtf8()));
    } else {
        QCOMPARE(readAll(path), QByteArray("the earlier page"));
        // After No not even contents.html has been copied: the question comes before anything is
        // written to the folder.
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("index.html")});
    }
    QCOMPARE(page.orderText(), order);
    QCOMPARE(page.email->text(), email);
}

// The whole file, byte for byte, as the windows write it from fixed inputs.
void TestWindows::generatedPage_data()
{
    QTest::addColumn<bool>("htmlCode");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QByteArray>("orderWritten");
    QTest::addColumn<QString>("golden");

    QTest::newRow("single URL") << false << kSlOrder
                                << QByteArray("https://www.example.com/order.php?item=7&amp;ref=&quot;home&quot;")
                                << "page-single-url.html";
    QByteArray code = kMlOrder.toLatin1();
    // The page uses CR LF throughout, so the three line breaks in the code each become two bytes.
    code.replace("\n", "\r\n");
    QTest::newRow("html code") << true << kMlOrder << code << "page-html-code.html";
}

void TestWindows::generatedPage()
{
    QFETCH(bool, htmlCode);
    QFETCH(QString, order);
    QFETCH(QByteArray, orderWritten);
    QFETCH(QString, golden);

    QTemporaryDir dir;
    PageWindow page(htmlCode);
    page.fill(order, kEmail, dir.path(), QStringLiteral("index"));
    const QString path = dir.filePath(QStringLiteral("index.html"));

    QByteArray atMessage;
    MessageCatcher catcher([&] { atMessage = readAll(path); });
    QTest::mouseClick(page.generate, Qt::LeftButton);

    QVERIFY(catcher.message.shown);
    QCOMPARE(catcher.messages.size(), 1);
    QCOMPARE(catcher.message.title, QStringLiteral("Done!"));
    // It names the file, and what it put beside it.
    const QStringList copied = filesBelow(dir.path());
    QCOMPARE(catcher.message.text,
             QStringLiteral("Sales Page Created Successfully!\n\nThe page is the file\n%1\n\nCopied beside it from the "
                            "sales site, where they were missing: contents.html and %2 pictures in images/.\n\nNo "
                            "download page was written: give the package's download link, so that buyers who paid "
                            "are led to the package.")
                 .arg(QDir::toNativeSeparators(path))
                 .arg(copied.size() - 2));
    QCOMPARE(catcher.message.icon, QMessageBox::Information);

    // The file was complete and closed before the message came up.
    const QByteArray expected = readAll(QStringLiteral(PAGEWRIGHT_TEST_DATA "/") + golden);
    if (atMessage != expected) {
        // Left for diffing against the expected file.
        QFile actual(QDir::temp().filePath(QStringLiteral("pagewright-actual-") + golden));
        if (actual.open(QIODevice::WriteOnly))
            actual.write(atMessage);
        qWarning("written page differs; it was saved as %s", qPrintable(actual.fileName()));
    }
    QCOMPARE(atMessage, expected);
    QCOMPARE(filesIn(dir.path()), (QStringList{QStringLiteral("contents.html"), QStringLiteral("index.html")}));

    QVERIFY(atMessage.endsWith("</html>\r\n\r\n"));
    QVERIFY(!atMessage.endsWith("\r\n\r\n\r\n"));
    QCOMPARE(atMessage.count(kEmail.toLatin1()), 2);
    QVERIFY(atMessage.contains("<a href=\"mailto:" + kEmail.toLatin1() + "\">" + kEmail.toLatin1()
                               + "</a></span><br>\r\n"));
    // At the order button near the top and at the junction.
    QCOMPARE(atMessage.count(orderWritten), 2);
    if (htmlCode)
        QVERIFY(atMessage.contains("class=\"style66 center\"><br>\r\n" + orderWritten + "</div></td>\r\n"));
    else
        QVERIFY(atMessage.contains("class=\"style66 center\"><a href=\"" + orderWritten + "\"><img src=\"images/order2.jpg\""));

    // The window keeps its values for the next page.
    QCOMPARE(page.orderText(), order);
    QCOMPARE(page.email->text(), kEmail);
    QVERIFY(page.window->isVisible());
}

// The empty-field check and the file each page name gives.
void TestWindows::fieldsAndFileNames_data()
{
    QTest::addColumn<bool>("htmlCode");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file"); // empty: "Please complete all fields!", nothing written
    QTest::addColumn<int>("questions"); // doubtful values asked about, each answered Yes

    const QString o = QStringLiteral("https://a.example/"), e = QStringLiteral("a@b.example");
    QTest::newRow("all filled") << false << o << e << "index" << "index.html" << 0;
    QTest::newRow("typed ending") << false << o << e << " offer.html " << "offer.html" << 0;
    QTest::newRow("blanks pass, asked about") << false << " " << " " << "index" << "index.html" << 2;
    QTest::newRow("order empty") << false << "" << e << "index" << "" << 0;
    QTest::newRow("email empty") << false << o << "" << "index" << "" << 0;
    QTest::newRow("name empty") << false << o << e << "" << "" << 0;
    QTest::newRow("all empty") << false << "" << "" << "" << "" << 0;
    QTest::newRow("code empty") << true << "" << e << "index" << "" << 0;
}

void TestWindows::fieldsAndFileNames()
{
    QFETCH(bool, htmlCode);
    QFETCH(QString, order);
    QFETCH(QString, email);
    QFETCH(QString, name);
    QFETCH(QString, file);
    QFETCH(int, questions);

    QTemporaryDir dir;
    PageWindow page(htmlCode);
    page.fill(order, email, dir.path(), name);
    MessageCatcher catcher({}, QMessageBox::Yes);
    QTest::mouseClick(page.generate, Qt::LeftButton);

    QVERIFY(catcher.message.shown);
    QCOMPARE(catcher.messages.size(), questions + 1);
    for (int i = 0; i < questions; ++i)
        QCOMPARE(catcher.messages[i].title, QStringLiteral("Please check!"));
    if (file.isEmpty()) {
        QCOMPARE(catcher.message.title, QStringLiteral("Error!"));
        QCOMPARE(catcher.message.text, QStringLiteral("Please complete all fields!"));
        QCOMPARE(catcher.message.icon, QMessageBox::Critical);
        QCOMPARE(filesIn(dir.path()), QStringList());
        // The first empty field takes the focus.
        QWidget *empty = order.isEmpty() ? page.order : email.isEmpty() ? static_cast<QWidget *>(page.email) : page.name;
        QCOMPARE(page.window->focusWidget(), empty);
    } else {
        QCOMPARE(catcher.message.title, QStringLiteral("Done!"));
        QCOMPARE(filesIn(dir.path()), (QStringList{QStringLiteral("contents.html"), file}));
    }
    QCOMPARE(page.orderText(), order);
    QCOMPARE(page.email->text(), email);
    QCOMPARE(page.name->text(), name);
}

// Names that would write outside the folder, onto a device or through a
// link are refused with a message that shows the typed name as plain text.
void TestWindows::refusedPageName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("link"); // a link named <name>.html points outside the folder
    QTest::addColumn<QString>("reason");

    const QString characters = QStringLiteral("\\ / : * ? \" < > |");
    QTest::newRow("parent folder") << "../outside" << false << characters;
    QTest::newRow("markup") << "<h1 style=\"color:red\">FREE</h1><img src=\"/usr/share/pixmaps/debian-logo.png\">"
                            << false << characters;
    QTest::newRow("device name") << "CON" << false << "names of devices";
    QTest::newRow("device name with an ending") << "nul.page" << false << "names of devices";
    QTest::newRow("dots") << ".." << false << "dots and blanks";
    QTest::newRow("blanks") << "   " << false << "dots and blanks";
    QTest::newRow("link to outside") << "index" << true << "link";
}

void TestWindows::refusedPageName()
{
    QFETCH(QString, name);
    QFETCH(bool, link);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    // The page is to go into a subfolder with outside.html one level above it. The name
    // \"../outside\" plus \".html\" would hit exactly that file, so a page that escaped the folder
    // would show as changed content.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("site")));
    const QString site = dir.filePath(QStringLiteral("site"));
    const QString outside = dir.filePath(QStringLiteral("outside.html"));
    QFile target(outside);
    QVERIFY(target.open(QIODevice::WriteOnly));
    target.write("not yours");
    target.close();
    // The link sits where the page would be written, so writing through it would overwrite the
    // file outside.
    if (link)
        QVERIFY(QFile::link(outside, site + QLatin1Char('/') + name + QLatin1String(".html")));
    // Taken after the link is made, because in that row the link itself belongs to the expected
    // content.
    const QStringList before = filesIn(site);

    PageWindow page(false);
    page.fill(QStringLiteral("https://a.example/"), QStringLiteral("a@b.example"), site, name);
    MessageCatcher catcher;
    QTest::mouseClick(page.generate, Qt::LeftButton);

    QCOMPARE(catcher.message.title, QStringLiteral("Error!"));
    QCOMPARE(catcher.message.icon, QMessageBox::Critical);
    QCOMPARE(catcher.message.shownAs, Qt::PlainText);
    // For the link row the message has to name the file with its ending; for the others it repeats
    // what was typed.
    QVERIFY2(catcher.message.text.contains(link ? QStringLiteral("index.html") : name), qPrintable(catcher.message.text));
    QVERIFY2(catcher.message.text.contains(reason), qPrintable(catcher.message.text));
    QCOMPARE(filesIn(site), before);
    QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("outside.html")});
    // The names in the folder may be unchanged while the file behind a link was written to, so its
    // content is compared as well.
    QCOMPARE(readAll(outside), QByteArray("not yours"));
    QCOMPARE(page.name->text(), name);
}

void TestWindows::overwrite_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("Yes replaces") << true;
    QTest::newRow("No keeps the page") << false;
}

void TestWindows::overwrite()
{
    QFETCH(bool, replace);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("index.html"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // The old file is long and made of one letter. If it were written over without being cut
    // first, a rest of these letters would remain behind the page, and the check for the ending
    // \"</html>\" below would fail.
    old.write(QByteArray(200000, 'o'));
    old.close();

    PageWindow page(false);
    page.fill(kSlOrder, kEmail, dir.path(), QStringLiteral("index"));
    {
        // Lives in a block of its own, so this catcher is gone before the next one is set up and
        // the two do not both answer the same box.
        MessageCatcher catcher({}, QMessageBox::Yes);
        QTest::mouseClick(page.generate, Qt::LeftButton);
        QCOMPARE(catcher.message.title, QStringLiteral("Done!"));
    }
    const QByteArray first = readAll(path);
    QVERIFY(first.startsWith("<!-- Page created with"));
    QVERIFY(first.endsWith("</html>\r\n\r\n"));

    // Again, with a new address: asked first; Yes replaces, No writes nothing.
    page.email->setText(QStringLiteral("other@example.com"));
    MessageCatcher catcher({}, replace ? QMessageBox::Yes : QMessageBox::No);
    QTest::mouseClick(page.generate, Qt::LeftButton);
    // first() on an empty list is not allowed, so a missing question has to fail here.
    QVERIFY(!catcher.messages.isEmpty());
    QCOMPARE(catcher.messages.first().title, QStringLiteral("Replace the page?"));
    QCOMPARE(catcher.messages.first().icon, QMessageBox::Question);
    QVERIFY(catcher.messages.first().text.contains(QDir::toNativeSeparators(path)));
    // Yes brings the question and then \"Done!\"; No brings the question alone.
    QCOMPARE(catcher.messages.size(), replace ? 2 : 1);
    if (replace)
        QCOMPARE(catcher.message.title, QStringLiteral("Done!"));
    // One line for both rows: the new address must be in the file after Yes and must be missing
    // after No.
    QCOMPARE(readAll(path).contains("other@example.com"), replace);
    QCOMPARE(filesIn(dir.path()), (QStringList{QStringLiteral("contents.html"), QStringLiteral("index.html")}));
}

// "Done!" offers to open the page in the browser and its folder in the file
// manager; OK opens nothing.
void TestWindows::doneOffersToOpen_data()
{
    QTest::addColumn<QString>("button");
    // An empty value stands for the folder itself, so a separate sign is needed for \"nothing
    // opened\".
    QTest::addColumn<QString>("opened"); // relative to the folder; "-": nothing
    QTest::newRow("Open Page") << "Open Page" << "index.html";
    QTest::newRow("Open Folder") << "Open Folder" << "";
    QTest::newRow("OK") << "OK" << "-";
}

void TestWindows::doneOffersToOpen()
{
    QFETCH(QString, button);
    QFETCH(QString, opened);
    // Diverted only for this test, so that pressing the buttons records a file address and starts
    // no browser or file manager.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
    QTemporaryDir dir;
    PageWindow page(false);
    page.fill(kSlOrder, kEmail, dir.path(), QStringLiteral("index"));
    QStringList buttons;
    ModalWatcher watcher([&](QWidget *modal) {
        // The labels are gathered in a pass of their own, before a button is pressed, since the
        // press ends the box. The ampersand that marks a shortcut key is taken out, as it is not
        // part of what the user reads.
        for (QAbstractButton *b : modal->findChildren<QAbstractButton *>())
            buttons << b->text().remove(QLatin1Char('&'));
        for (QAbstractButton *b : modal->findChildren<QAbstractButton *>()) {
            if (b->text().remove(QLatin1Char('&')) == button) {
                b->click();
                break;
            }
        }
    });
    QTest::mouseClick(page.generate, Qt::LeftButton);
    // Taken back before the first comparison: a failing one returns at once and would leave the
    // handler in place for the tests that follow.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // The order of buttons in a message box differs between platforms, so the labels are compared
    // sorted.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{"OK", "Open Folder", "Open Page"}));
    const QString folder = QDir(dir.path()).absolutePath();
    if (opened == QLatin1String("-"))
        QCOMPARE(m_opened, QList<QUrl>());
    else
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(opened.isEmpty() ? folder : folder + QLatin1Char('/') + opened)});
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("index.html"))));
}

// A long name in a message wraps: no line of the box is wider than its text
// area, and the box stays narrower than the screen.
void TestWindows::longNameWraps()
{
    QTemporaryDir dir;
    PageWindow page(false);
    // 200 letters with no blank or hyphen, so the name offers no natural place for a line to
    // break.
    const QString name(200, QLatin1Char('n'));
    page.fill(kSlOrder, kEmail, dir.path(), name);
    int boxWidth = 0, widest = 0, labelWidth = 0;
    QString text;
    // A failing QVERIFY in here leaves only the callback, not the test. The measurements are
    // therefore kept in locals and judged after the click.
    ModalWatcher watcher([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label);
        boxWidth = box->width();
        labelWidth = label->width();
        text = box->text();
        // Text can wrap at white space and at the zero-width space U+200B. What lies between two
        // such places cannot be broken, so the widest of these pieces decides whether the text
        // fits the label.
        static const QRegularExpression breaks(QStringLiteral("[\\s\\x{200B}]+"));
        for (const QString &run : text.split(breaks))
            widest = std::max(widest, label->fontMetrics().horizontalAdvance(run));
        box->accept();
    });
    QTest::mouseClick(page.generate, Qt::LeftButton);
    // With the zero-width spaces taken out again the name must be there in full: it may be broken
    // up for display but not shortened.
    QVERIFY2(text.remove(QChar(0x200B)).contains(name), qPrintable(text));
    QVERIFY2(widest <= labelWidth, qPrintable(QStringLiteral("%1 > %2").arg(widest).arg(labelWidth)));
    QVERIFY(boxWidth <= page.window->screen()->availableGeometry().width());
}

// A folder that went away after it was chosen. A write that fails part-way
// (file-size limit) is shown through the real program in tst_commandline.
void TestWindows::writeFailure()
{
    QTemporaryDir dir;
    // Never created, which to the page window is the same as a folder deleted after it was chosen.
    const QString folder = dir.filePath(QStringLiteral("removed"));
    const QString path = folder + QLatin1String("/index.html");

    PageWindow page(false);
    page.fill(kSlOrder, kEmail, folder, QStringLiteral("index"));
    MessageCatcher catcher;
    QTest::mouseClick(page.generate, Qt::LeftButton);

    QVERIFY(catcher.message.shown);
    QCOMPARE(catcher.message.title, QStringLiteral("Error!"));
    QCOMPARE(catcher.message.icon, QMessageBox::Critical);
    QVERIFY2(catcher.message.text.contains(QDir::toNativeSeparators(path)), qPrintable(catcher.message.text));
    // The reason follows the file name.
    const QString reason = catcher.message.text.section(QDir::toNativeSeparators(path), 1).trimmed();
    QVERIFY2(!reason.isEmpty() && !reason.contains(QStringLiteral("Unknown error")), qPrintable(catcher.message.text));
    // The page window must report the missing folder and not quietly make it again.
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(page.window->isVisible());
}

// Values longer than QLineEdit's default limit, pasted as a user pastes
// them, reach the file whole; a page name that long is refused with a word.
void TestWindows::longValues_data()
{
    QTest::addColumn<bool>("htmlCode");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("length");

    // QLineEdit holds 32,767 characters unless told otherwise, so 32,768 is the first length that
    // would be cut. The second is 1 << 20 = 1,048,576, far beyond it.
    for (const int length : {32768, 1 << 20}) {
        const QByteArray size = length > 32768 ? "1 M" : "32,768";
        QTest::addRow("order link, %s", size.constData()) << false << "Text8" << length;
        QTest::addRow("e-mail, %s", size.constData()) << false << "Text9" << length;
        QTest::addRow("e-mail of the code window, %s", size.constData()) << true << "Text9" << length;
        QTest::addRow("page name, %s", size.constData()) << false << "Text11" << length;
    }
}

void TestWindows::longValues()
{
    QFETCH(bool, htmlCode);
    QFETCH(QString, field);
    QFETCH(int, length);

    // Every character of the value a letter that needs no escaping, with a
    // marker at each end so a cut shows; a web address or an e-mail address
    // where the field asks for one.
    QString value = QLatin1Char('[') + QString(length - 2, u'x') + QLatin1Char(']');
    if (field == QLatin1String("Text8"))
        value = QStringLiteral("https://a.example/") + value.mid(18);
    else if (field == QLatin1String("Text9"))
        value = value.left(length - 10) + QStringLiteral("@a.example");
    QTemporaryDir dir;
    PageWindow page(htmlCode);
    page.fill(htmlCode ? QStringLiteral("<a href=\"https://a.example/\">buy</a>") : QStringLiteral("https://a.example/"), QStringLiteral("m@a.example"),
              dir.path(), QStringLiteral("index"));
    auto *edit = page.window->findChild<QLineEdit *>(field);
    QVERIFY(edit);
    edit->clear();
    edit->setFocus();
    QGuiApplication::clipboard()->setText(value);
    QTest::keySequence(edit, QKeySequence::Paste);
    QCOMPARE(edit->text().size(), value.size());

    MessageCatcher catcher;
    QTest::mouseClick(page.generate, Qt::LeftButton);
    QVERIFY(catcher.message.shown);
    if (field == QLatin1String("Text11")) {
        QCOMPARE(catcher.message.title, QStringLiteral("Error!"));
        QVERIFY2(catcher.message.text.contains(QStringLiteral("too long")), qPrintable(catcher.message.text));
        QVERIFY(catcher.message.text.size() < 1000);
        QCOMPARE(filesIn(dir.path()), QStringList());
    } else {
        QCOMPARE(catcher.message.title, QStringLiteral("Done!"));
        const QByteArray written = readAll(dir.filePath(QStringLiteral("index.html")));
        // The address at both mail junctions, the order link at both order buttons.
        QCOMPARE(written.count(value.toLatin1()), 2);
    }
    QCOMPARE(edit->text(), value);
}

// Line breaks pasted into a one-line field go, as they come in; the file
// stays CR LF throughout.
void TestWindows::lineBreaksInOneLineFields_data()
{
    QTest::addColumn<bool>("htmlCode");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("value");
    const QString url = QStringLiteral("https://a.exa\r\nmple/b\nuy\u2029"), mail = QStringLiteral("sa\r\nles@sh\nop.exa\u2029");
    const QString name = QStringLiteral("ab\r\ncd\nef\u2029");
    QTest::newRow("order link") << false << "Text8" << url << "?g" << "https://a.example/buy?g";
    QTest::newRow("e-mail") << false << "Text9" << mail << "mple" << "sales@shop.example";
    QTest::newRow("e-mail of the code window") << true << "Text9" << mail << "mple" << "sales@shop.example";
    QTest::newRow("page name") << true << "Text11" << name << "g" << "abcdefg";
}

void TestWindows::lineBreaksInOneLineFields()
{
    QFETCH(bool, htmlCode);
    QFETCH(QString, field);
    QFETCH(QString, pasted);
    QFETCH(QString, typed);
    QFETCH(QString, value);

    QTemporaryDir dir;
    PageWindow page(htmlCode);
    page.fill(htmlCode ? QStringLiteral("<a href=\"https://a.example/\">buy</a>") : QStringLiteral("https://a.example/"), QStringLiteral("m@a.example"),
              dir.path(), QStringLiteral("index"));
    auto *edit = page.window->findChild<QLineEdit *>(field);
    edit->clear();
    edit->setFocus();
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keySequence(edit, QKeySequence::Paste);
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), value);

    MessageCatcher catcher;
    QTest::mouseClick(page.generate, Qt::LeftButton);
    QCOMPARE(catcher.message.title, QStringLiteral("Done!"));
    const QString file = field == QLatin1String("Text11") ? value + QLatin1String(".html") : QStringLiteral("index.html");
    const QByteArray written = readAll(dir.filePath(file));
    QVERIFY(!written.isEmpty());
    QCOMPARE(written.count('\n'), written.count("\r\n"));
    QCOMPARE(written.count('\r'), written.count("\r\n"));
    if (field != QLatin1String("Text11"))
        QVERIFY(written.contains(value.toUtf8()));
}

// The order code box's text as typed, in UTF-8: a non-breaking space stays
// one, and a script's text is written as it was typed.
void TestWindows::orderCodeAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("written");
    // U+00A0 is the two bytes C2 A0 in UTF-8. An ordinary blank, or an entity such as &nbsp;,
    // would not match.
    QTest::newRow("non-breaking space") << QStringLiteral("Buy\u00a0now") << QByteArray("Buy\xc2\xa0now");
    // Browsers do not decode character references inside a script, so letters written as &#...;
    // would change what the script holds. The same letter also follows the script, to show that
    // ordinary text is written the same way.
    QTest::newRow("Cyrillic in a script and in text")
        << QStringLiteral("<script>var t = '\u041a\u0443\u043f\u0438\u0442\u044c';</script>\u041a")
        << QStringLiteral("<script>var t = '\u041a\u0443\u043f\u0438\u0442\u044c';</script>\u041a").toUtf8();
}

void TestWindows::orderCodeAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, written);

    QTemporaryDir dir;
    PageWindow page(true);
    page.fill(QString(), kEmail, dir.path(), QStringLiteral("index"));
    auto *code = qobject_cast<QPlainTextEdit *>(page.order);
    code->setFocus();
    QTest::keyClicks(code, QStringLiteral("<p><a href=\"https://pay.example/\">"));
    code->insertPlainText(typed);
    QTest::keyClick(code, Qt::Key_Return);
    QTest::keyClicks(code, QStringLiteral("</a></p>"));

    MessageCatcher catcher;
    QTest::mouseClick(page.generate, Qt::LeftButton);
    QCOMPARE(catcher.message.title, QStringLiteral("Done!"));
    QVERIFY(readAll(dir.filePath(QStringLiteral("index.html")))
                .contains("<br>\r\n<p><a href=\"https://pay.example/\">" + written + "\r\n</a></p></div></td>\r\n"));
}

// The code window reads the order code as a browser will: code that cannot
// work is refused with its reason; a form charging another price than the
// page's is asked about, and Yes keeps the code as it is.
void TestWindows::orderCodeAsked_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("first");   // title of the first message
    QTest::addColumn<QString>("reason");  // in its text
    QTest::addColumn<bool>("written");
    const QString form = QStringLiteral("<form action=\"https://pay.example/\" method=\"post\">\n"
                                        "<input type=\"hidden\" name=\"amount\" value=\"27.00\">\n"
                                        "<input type=\"submit\" value=\"Buy\">\n</form>");
    QTest::newRow("other amount, Yes") << form << int(QMessageBox::Yes) << "Please check!"
                                       << "the form charges the amount \"27.00\" where the page's price is US$19.50" << true;
    QTest::newRow("other amount, No") << form << int(QMessageBox::No) << "Please check!" << "the form charges" << false;
    QTest::newRow("comment left open") << QStringLiteral("<a href=\"https://pay.example/\">Buy</a><!-- note")
                                       << int(QMessageBox::Yes) << "Error!" << "is never closed with \"-->\"" << false;
    QTest::newRow("bare address") << QStringLiteral("https://pay.example/buy") << int(QMessageBox::Yes) << "Error!"
                                  << "holds no link" << false;
}

void TestWindows::orderCodeAsked()
{
    QFETCH(QString, code);
    QFETCH(int, answer);
    QFETCH(QString, first);
    QFETCH(QString, reason);
    QFETCH(bool, written);
    QTemporaryDir dir;
    PageWindow page(true);
    page.fill(code, kEmail, dir.path(), QStringLiteral("index"));
    page.price->setText(QStringLiteral("19.50"));
    MessageCatcher catcher({}, QMessageBox::StandardButton(answer));
    QTest::mouseClick(page.generate, Qt::LeftButton);
    QVERIFY(!catcher.messages.isEmpty());
    QCOMPARE(catcher.messages.first().title, first);
    QVERIFY2(catcher.messages.first().text.contains(reason), qPrintable(catcher.messages.first().text));
    const QByteArray page_ = readAll(dir.filePath(QStringLiteral("index.html")));
    QCOMPARE(!page_.isEmpty(), written);
    if (written) {
        QCOMPARE(catcher.message.title, QStringLiteral("Done!"));
        QVERIFY(page_.contains(QString(code).replace(QLatin1String("\n"), QLatin1String("\r\n")).toUtf8()));
    }
    QCOMPARE(page.orderText(), code);
}

// "Save page in" and "Save to" take a typed or pasted folder; the chooser
// refuses one that is not there and stays open.
void TestWindows::typedFolders()
{
    QTemporaryDir dir;
    const QString typed = dir.filePath(QStringLiteral("typed"));
    QVERIFY(QDir().mkpath(typed));
    PageWindow page(false);
    page.fill(QStringLiteral("https://pay.example/"), kEmail, QString(), QStringLiteral("index"));
    page.folder->clear();
    QTest::keyClicks(page.folder, QDir::toNativeSeparators(typed));
    {
        MessageCatcher catcher;
        QTest::mouseClick(page.generate, Qt::LeftButton);
        QCOMPARE(catcher.message.title, QStringLiteral("Done!"));
    }
    QVERIFY(QFileInfo::exists(typed + QLatin1String("/index.html")));

    const QString other = dir.filePath(QStringLiteral("other"));
    QVERIFY(QDir().mkpath(other));
    auto *sl = static_cast<frmSL *>(page.window.get());
    std::unique_ptr<FolderChooser> chooser = sl->folderChooser();
    QString refused;
    bool stayedOpen = false;
    ModalWatcher watcher([&](QWidget *modal) {
        auto *c = qobject_cast<FolderChooser *>(modal);
        QVERIFY(c);
        c->Text1->setText(dir.filePath(QStringLiteral("missing")));
        {
            MessageCatcher catcher;
            QTest::mouseClick(c->Command1, Qt::LeftButton);
            refused = catcher.message.text;
        }
        stayedOpen = c->isVisible();
        c->Text1->setText(other + QLatin1Char('/'));
        QTest::mouseClick(c->Command1, Qt::LeftButton);
    });
    chooser->exec();
    QVERIFY2(refused.contains(QStringLiteral("does not exist")), qPrintable(refused));
    QVERIFY(stayedOpen);
    QCOMPARE(page.folder->text(), QDir::toNativeSeparators(other));
}

// The e-mail address, folder, price and download link of the last page
// written are what the next window starts with.
void TestWindows::rememberedValues()
{
    QTemporaryDir dir;
    for (const bool htmlCode : {false, true}) {
        PageWindow first(htmlCode);
        first.fill(htmlCode ? QStringLiteral("<a href=\"https://pay.example/\">Buy</a>") : QStringLiteral("https://pay.example/"),
                   QStringLiteral("me@shop.example"), dir.path(), htmlCode ? QStringLiteral("q") : QStringLiteral("p"));
        first.price->setText(QStringLiteral("21.50"));
        first.window->findChild<QLineEdit *>(QStringLiteral("Text14"))->setText(QStringLiteral("package.zip"));
        MessageCatcher catcher;
        QTest::mouseClick(first.generate, Qt::LeftButton);
        QCOMPARE(catcher.message.title, QStringLiteral("Done!"));
        first.window->close();

        for (const bool nextCode : {false, true}) {
            PageWindow next(nextCode);
            QCOMPARE(next.email->text(), QStringLiteral("me@shop.example"));
            QCOMPARE(next.folder->text(), QDir::toNativeSeparators(dir.path()));
            QCOMPARE(next.price->text(), QStringLiteral("21.50"));
            QCOMPARE(next.window->findChild<QLineEdit *>(QStringLiteral("Text14"))->text(), QStringLiteral("package.zip"));
            QCOMPARE(next.orderText(), QString()); // the order is the page's own
        }
        QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Corvane"), QStringLiteral("Pagewright")).clear();
    }
}

// Escape in a page window with typed values asks first: No keeps the window
// and its values; Yes, or a window with nothing typed, closes it.
void TestWindows::escapeAsksBeforeDropping()
{
    for (const bool htmlCode : {false, true}) {
        {
            PageWindow untouched(htmlCode);
            MessageCatcher catcher;
            QTest::keyClick(untouched.window.get(), Qt::Key_Escape);
            QVERIFY(!catcher.message.shown);
            QVERIFY(!untouched.window->isVisible());
        }
        for (const bool yes : {false, true}) {
            PageWindow page(htmlCode);
            page.email->setFocus();
            QTest::keyClicks(page.email, QStringLiteral("me@shop.example"));
            MessageCatcher catcher({}, yes ? QMessageBox::Yes : QMessageBox::No);
            QTest::keyClick(page.email, Qt::Key_Escape);
            QVERIFY(catcher.message.shown);
            QCOMPARE(catcher.message.title, QStringLiteral("Close the window?"));
            QCOMPARE(page.window->isVisible(), !yes);
            QCOMPARE(page.email->text(), QStringLiteral("me@shop.example"));
        }
    }
}

// The guarantee and the download link typed in the window reach the page.
void TestWindows::guaranteeAndDownload()
{
    QTemporaryDir dir;
    PageWindow page(false);
    page.fill(QStringLiteral("https://pay.example/"), kEmail, dir.path(), QStringLiteral("index"));
    auto *days = page.window->findChild<QSpinBox *>(QStringLiteral("Text13"));
    QVERIFY(days);
    QCOMPARE(days->value(), 0);
    QCOMPARE(days->text(), QStringLiteral("None"));
    days->setValue(30);
    page.window->findChild<QLineEdit *>(QStringLiteral("Text14"))->setText(QStringLiteral("package.zip"));
    MessageCatcher catcher;
    QTest::mouseClick(page.generate, Qt::LeftButton);
    QCOMPARE(catcher.message.title, QStringLiteral("Done!"));
    QVERIFY2(catcher.message.text.contains(QStringLiteral("set the return address")), qPrintable(catcher.message.text));
    const QByteArray written = readAll(dir.filePath(QStringLiteral("index.html")));
    QVERIFY(written.contains("A 30-day money-back guarantee from the seller"));
    const QStringList downloads = QDir(dir.path()).entryList({QStringLiteral("download-*.html")}, QDir::Files);
    QCOMPARE(downloads.size(), 1);
    QVERIFY(readAll(dir.filePath(downloads[0])).contains("href=\"package.zip\""));
}

void TestWindows::enterKey_data()
{
    QTest::addColumn<bool>("htmlCode");
    QTest::newRow("single URL, in the e-mail field") << false;
    QTest::newRow("html code, in the order code") << true;
}

void TestWindows::enterKey()
{
    QFETCH(bool, htmlCode);
    QTemporaryDir dir;
    PageWindow page(htmlCode);
    page.fill(QString(), kEmail, dir.path(), QStringLiteral("index"));
    QWidget *typedIn = htmlCode ? page.order : page.email;
    typedIn->setFocus();
    if (htmlCode) {
        // Enter makes a new line in the code: a half-typed tag is not
        // made into a page.
        MessageCatcher none;
        QTest::keyClicks(page.order, QStringLiteral("<a href=\"https://pay.example/\">"));
        QTest::keyClick(page.order, Qt::Key_Return);
        QTest::keyClicks(page.order, QStringLiteral("Buy</a>"));
        QCOMPARE(page.orderText(), QStringLiteral("<a href=\"https://pay.example/\">\nBuy</a>"));
        QVERIFY(!none.message.shown);
        QCOMPARE(filesIn(dir.path()), QStringList());
    } else {
        page.setOrder(QStringLiteral("https://a.example/"));
    }
    const QString before = page.orderText();

    // Enter in a one-line field, Ctrl+Enter in the code, generates.
    MessageCatcher catcher;
    QTest::keyClick(typedIn, Qt::Key_Return, htmlCode ? Qt::ControlModifier : Qt::NoModifier);
    QCOMPARE(catcher.message.title, QStringLiteral("Done!"));
    QCOMPARE(page.orderText(), before);
    QCOMPARE(filesIn(dir.path()), (QStringList{QStringLiteral("contents.html"), QStringLiteral("index.html")}));
}

// Runs the folder chooser of a page window; act gets the chooser while it is open.
template <typename Act>
static bool runChooser(PageWindow &page, Act act)
{
    // Checks inside act leave only act when they fail, so callers also verify this result. False
    // means that no modal window came up and act never ran.
    bool seen = false;
    ModalWatcher watcher([&](QWidget *modal) {
        seen = true;
        // The cast gives null if the window is not a FolderChooser.
        act(qobject_cast<FolderChooser *>(modal));
        // act may already have ended the chooser through OK, Cancel or Esc. If not, it is closed
        // here without being accepted, so that the click below can return.
        if (modal->isVisible())
            modal->close();
    });
    QTest::mouseClick(page.window->findChild<QPushButton *>(QStringLiteral("Command2")), Qt::LeftButton);
    return seen;
}

// The chooser opens at the page window's folder, highlighted, and "Save to"
// shows it; OK at once keeps it. The process's current folder plays no part.
void TestWindows::chooserStartsAtPageFolder()
{
    QTemporaryDir current;
    QVERIFY(QDir::setCurrent(current.path()));
    PageWindow page(false);
    const QString folder = page.folder->text();
    QCOMPARE(folder, QDir::toNativeSeparators(pagewright::defaultFolder()));

    QVERIFY(runChooser(page, [&](FolderChooser *chooser) {
        QVERIFY(chooser);
        QCOMPARE(chooser->windowTitle(), QStringLiteral("Save to..."));
        QVERIFY(chooser->isModal());
        QCOMPARE(chooser->Dir1->path(), pagewright::defaultFolder());
        QCOMPARE(chooser->Dir1->currentItem()->text(), QStringLiteral("Sales Page"));
        QCOMPARE(chooser->Text1->text(), folder);
        QVERIFY(!chooser->Text1->isReadOnly()); // a folder may be typed or pasted
        QCOMPARE(chooser->Drive1->itemData(0).toString(), QStringLiteral("/"));
        QTest::mouseClick(chooser->Command1, Qt::LeftButton);
    }));
    QCOMPARE(page.folder->text(), folder);
    QCOMPARE(QDir::currentPath(), QDir(current.path()).canonicalPath());
}

// "Save to" is always the highlighted folder: a click, the arrow keys or
// typing the start of a name move the highlight, a double-click opens the
// folder, and OK returns what "Save to" shows.
void TestWindows::chooserSaveToFollowsHighlight()
{
    QTemporaryDir current;
    for (const char *name : {"alpha", "beta", "gamma"})
        QVERIFY(QDir(current.path()).mkdir(QLatin1String(name)));
    const QString here = QDir(current.path()).canonicalPath();
    PageWindow page(false);
    page.folder->setText(QDir::toNativeSeparators(here));

    QVERIFY(runChooser(page, [&](FolderChooser *chooser) {
        FolderList *list = chooser->Dir1;
        // Looks the entry up afresh on each call and gives null if the name is not in the list.
        auto item = [&](const QString &name) {
            const auto found = list->findItems(name, Qt::MatchExactly);
            return found.isEmpty() ? nullptr : found.first();
        };
        // The highlighted folder is known in three places: the list's own answer, the path stored
        // with the current entry, and \"Save to\" in the platform's notation. They have to agree
        // after each step.
        const auto agree = [&](const QString &folder) {
            QCOMPARE(list->highlightedPath(), folder);
            QCOMPARE(list->currentItem()->data(Qt::UserRole).toString(), folder);
            QCOMPARE(chooser->Text1->text(), QDir::toNativeSeparators(folder));
        };
        QListWidgetItem *alpha = item(QStringLiteral("alpha")), *beta = item(QStringLiteral("beta"));
        QVERIFY(alpha && beta);
        // The key test below relies on this order: one step down from alpha has to reach beta.
        QVERIFY(list->row(alpha) < list->row(beta));
        agree(here);

        QWidget *viewport = list->viewport();
        // visualItemRect gives coordinates within the viewport, so the click is sent there and not
        // to the list widget around it.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, list->visualItemRect(alpha).center());
        agree(here + QLatin1String("/alpha"));
        QCOMPARE(list->path(), here); // highlighted, not opened
        QTest::keyClick(list, Qt::Key_Down);
        agree(here + QLatin1String("/beta"));

        // Typing a name jumps to it.
        list->setFocus();
        QTest::keyClicks(list, QStringLiteral("gam"));
        agree(here + QLatin1String("/gamma"));

        // Sends a single click first, which highlights the entry, and then the double-click that
        // opens it.
        const auto doubleClick = [&](QListWidgetItem *on) {
            const QPoint at = list->visualItemRect(on).center();
            QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
            QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        };
        doubleClick(item(QStringLiteral("beta")));
        QCOMPARE(list->path(), here + QLatin1String("/beta"));
        agree(here + QLatin1String("/beta"));

        // Back up the ladder: the parent entry opens the parent.
        doubleClick(list->item(list->currentRow() - 1));
        QCOMPARE(list->path(), here);
        agree(here);
        // alpha is looked up again rather than reusing the pointer from the start, since opening
        // folders has changed the list's entries in between.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, list->visualItemRect(item(QStringLiteral("alpha"))).center());
        agree(here + QLatin1String("/alpha"));
        // The list is open at the folder above while alpha is only highlighted; OK has to return
        // alpha.
        QTest::mouseClick(chooser->Command1, Qt::LeftButton);
    }));
    QCOMPARE(page.folder->text(), QDir::toNativeSeparators(here + QLatin1String("/alpha")));
}

void TestWindows::chooserDrives_data()
{
    QTest::addColumn<bool>("ready");
    QTest::newRow("ready drive") << true;
    QTest::newRow("drive not ready") << false;
}

void TestWindows::chooserDrives()
{
    QFETCH(bool, ready);
    QTemporaryDir drive;
    // A drive without a medium is imitated by a path that does not exist, so no real hardware is
    // needed.
    const QString root = ready ? QDir(drive.path()).canonicalPath() : drive.filePath(QStringLiteral("no-medium"));
    PageWindow page(false);

    QVERIFY(runChooser(page, [&](FolderChooser *chooser) {
        const QString listBefore = chooser->Dir1->path(), textBefore = chooser->Text1->text();
        // The path goes in as the entry's data, as it does for the first real entry, which
        // chooserStartsAtPageFolder finds to be \"/\".
        chooser->Drive1->addItem(QDir::toNativeSeparators(root), root);
        const int picked = chooser->Drive1->count() - 1;
        chooser->Drive1->setCurrentIndex(picked);
        // The choice in the box stays even if the drive cannot be read; only the list and \"Save
        // to\" keep their earlier folder. OK then returns that folder, which is the default one.
        QCOMPARE(chooser->Drive1->currentIndex(), picked);
        if (ready) {
            QCOMPARE(chooser->Dir1->path(), root);
            QCOMPARE(chooser->Text1->text(), QDir::toNativeSeparators(root));
        } else {
            QCOMPARE(chooser->Dir1->path(), listBefore);
            QCOMPARE(chooser->Text1->text(), textBefore);
        }
        QTest::mouseClick(chooser->Command1, Qt::LeftButton);
    }));
    QCOMPARE(page.folder->text(),
             ready ? QDir::toNativeSeparators(root) : QDir::toNativeSeparators(pagewright::defaultFolder()));
}

void TestWindows::chooserCancel_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("Cancel") << 0;
    QTest::newRow("close box") << 1;
    QTest::newRow("Esc") << 2;
}

void TestWindows::chooserCancel()
{
    QFETCH(int, how);
    QTemporaryDir other;
    PageWindow page(true);
    // Not a real path, so a value written back by the chooser cannot equal it by chance.
    page.folder->setText(QStringLiteral("unchanged"));

    QVERIFY(runChooser(page, [&](FolderChooser *chooser) {
        // Moves the chooser to another folder first. Leaving it at its starting point would not
        // show whether cancelling throws a choice away.
        QVERIFY(chooser->Dir1->setPath(other.path()));
        QCOMPARE(chooser->Text1->text(), QDir::toNativeSeparators(QDir(other.path()).absolutePath()));
        if (how == 2) {
            QTest::keyClick(chooser, Qt::Key_Escape); // Cancel is the cancel button
            QVERIFY(!chooser->isVisible());
        } else if (how == 1) {
            chooser->close();
        } else {
            QTest::mouseClick(chooser->Command2, Qt::LeftButton);
        }
    }));
    QCOMPARE(page.folder->text(), QStringLiteral("unchanged"));
}

void TestWindows::choosersServeTheirOwnWindow()
{
    QTemporaryDir target;
    const QString chosen = QDir::toNativeSeparators(QDir(target.path()).absolutePath());
    // Both windows are open at the same time, so a chooser that wrote to the wrong one would be
    // noticed.
    PageWindow sl(false), ml(true);
    sl.folder->setText(QStringLiteral("sl folder"));
    ml.folder->setText(QStringLiteral("ml folder"));

    QString name;
    auto choose = [&](FolderChooser *chooser) {
        name = chooser->objectName();
        QVERIFY(chooser->Dir1->setPath(target.path()));
        QTest::mouseClick(chooser->Command1, Qt::LeftButton);
    };
    QVERIFY(runChooser(sl, choose));
    QCOMPARE(name, QStringLiteral("frmDir"));
    QCOMPARE(sl.folder->text(), chosen);
    QCOMPARE(ml.folder->text(), QStringLiteral("ml folder"));

    // Set back to its mark, so the second half can show that the other window's chooser leaves it
    // alone.
    sl.folder->setText(QStringLiteral("sl folder"));
    QVERIFY(runChooser(ml, choose));
    QCOMPARE(name, QStringLiteral("frmDir2"));
    QCOMPARE(ml.folder->text(), chosen);
    QCOMPARE(sl.folder->text(), QStringLiteral("sl folder"));
}

// The price field: the page shows the reseller's price in both places that
// name one; a price below the licence's minimum is refused with the reason,
// and nothing is written.
void TestWindows::price_data()
{
    QTest::addColumn<bool>("htmlCode");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // empty: refused
    QTest::addColumn<QString>("message");
    for (const bool ml : {false, true}) {
        const char *kind = ml ? "html code" : "single URL";
        // A null value means the field is not touched, so the page carries the 27 the window
        // starts with.
        QTest::addRow("%s, list price", kind) << ml << QString() << "US$27" << QString();
        QTest::addRow("%s, 19.50", kind) << ml << "19.50" << "US$19.50" << QString();
        // 9.99 lies below the minimum of 17. The message repeats the amount with its currency,
        // whereas text that is no amount is quoted as it was typed.
        QTest::addRow("%s, below the minimum", kind)
            << ml << "9.99" << QString() << "The price US$9.99 is below the licence's minimum price of US$17.";
        QTest::addRow("%s, no amount", kind) << ml << "cheap" << QString() << "The price \"cheap\" is not an amount";
    }
}

void TestWindows::price()
{
    QFETCH(bool, htmlCode);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, message);

    QTemporaryDir dir;
    PageWindow page(htmlCode);
    QCOMPARE(page.price->text(), QStringLiteral("27"));
    page.fill(htmlCode ? kMlOrder : kSlOrder, kEmail, dir.path(), QStringLiteral("index"));
    if (!typed.isEmpty()) {
        page.price->clear();
        QTest::keyClicks(page.price, typed);
    }
    MessageCatcher catcher;
    QTest::mouseClick(page.generate, Qt::LeftButton);
    QVERIFY(catcher.message.shown);
    const QByteArray written = readAll(dir.filePath(QStringLiteral("index.html")));
    if (shown.isEmpty()) {
        QCOMPARE(catcher.message.title, QStringLiteral("Error!"));
        QVERIFY2(catcher.message.text.startsWith(message), qPrintable(catcher.message.text));
        QCOMPARE(filesIn(dir.path()), QStringList());
        QCOMPARE(page.price->text(), typed);
        return;
    }
    QCOMPARE(catcher.message.title, QStringLiteral("Done!"));
    QVERIFY(written.contains("<span class=\"price\">" + shown.toUtf8() + ", paid once.</span>"));
    QVERIFY(written.contains("with master resell rights, for " + shown.toUtf8() + "."));
    QVERIFY(!written.contains("US$27") || shown == QLatin1String("US$27"));
}

// Enter takes the default button and Esc cancels, in the folder chooser and
// the about window too.
void TestWindows::keyboardInEveryWindow()
{
    QTemporaryDir other;
    const QString chosen = QDir::toNativeSeparators(QDir(other.path()).absolutePath());
    PageWindow page(false);
    QVERIFY(runChooser(page, [&](FolderChooser *chooser) {
        QVERIFY(chooser->Command1->isDefault());
        QVERIFY(chooser->Dir1->setPath(other.path()));
        // Focus is put on OK before Enter is pressed, and the chooser has to close with the folder
        // taken over.
        chooser->Command1->setFocus();
        QTest::keyClick(chooser->Command1, Qt::Key_Return);
        QVERIFY(!chooser->isVisible());
    }));
    QCOMPARE(page.folder->text(), chosen);

    frmPaypal about;
    about.show();
    QTest::keyClick(&about, Qt::Key_Escape);
    QVERIFY(!about.isVisible());
    // The same window is shown again after Esc, so both keys are tried on one object.
    about.show();
    QTest::keyClick(&about, Qt::Key_Return);
    QVERIFY(!about.isVisible());
}

// "New Folder..." makes a folder in the one "Save to" shows and opens it, so
// OK returns it; a name that cannot be a folder's is refused with a reason.
void TestWindows::chooserNewFolder_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message"); // empty: made
    QTest::newRow("made") << "shop 2" << QString();
    // An empty value tells the test to accept the name the dialog offers instead of typing one.
    QTest::newRow("offered name") << "" << QString(); // "New Folder 2": "New Folder" is there
    QTest::newRow("with a slash") << "a/b" << "must not contain";
    QTest::newRow("already there") << "taken" << "is already there";
    QTest::newRow("blank") << "  " << "Please give the new folder a name.";
}

void TestWindows::chooserNewFolder()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QTemporaryDir base;
    QVERIFY(QDir(base.path()).mkdir(QStringLiteral("taken")));
    // Takes the plain name, so the dialog has to offer the next free one, \"New Folder 2\".
    QVERIFY(QDir(base.path()).mkdir(QStringLiteral("New Folder")));
    QString offered;
    const QString parent = QDir(base.path()).absolutePath();
    PageWindow page(false);
    ShownMessage error;
    QVERIFY(runChooser(page, [&](FolderChooser *chooser) {
        QVERIFY(chooser->Dir1->setPath(parent));
        // A second watcher inside the first: the chooser is still open while the question for a
        // name comes up on top of it. The callback tells the two possible windows apart by type,
        // first the input dialog, then the message box if the name is refused.
        ModalWatcher answer(
            [&](QWidget *modal) {
                if (auto *ask = qobject_cast<QInputDialog *>(modal)) {
                    offered = ask->textValue();
                    if (!typed.isEmpty())
                        ask->setTextValue(typed);
                    ask->accept();
                } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                    error.shown = true;
                    error.text = box->text();
                    box->accept();
                }
            },
            true);
        QTest::mouseClick(chooser->Command3, Qt::LeftButton);
        QVERIFY(answer.seen());
        QCOMPARE(error.shown, !message.isEmpty());
        if (message.isEmpty())
            QCOMPARE(chooser->focusWidget(), chooser->Command1); // Enter now takes OK
        // Pressed in the refused rows as well: the chooser must still be usable and return the
        // folder it showed before.
        QTest::mouseClick(chooser->Command1, Qt::LeftButton);
    }));
    QCOMPARE(offered, QStringLiteral("New Folder 2"));
    const QString made = typed.isEmpty() ? offered : typed;
    if (message.isEmpty()) {
        QCOMPARE(page.folder->text(), QDir::toNativeSeparators(parent + QLatin1Char('/') + made));
        QVERIFY(QFileInfo(parent + QLatin1Char('/') + made).isDir());
    } else {
        QVERIFY2(error.text.contains(message), qPrintable(error.text));
        QCOMPARE(page.folder->text(), QDir::toNativeSeparators(parent));
        // Nothing new may have been made, for example no folder \"a\" from the refused \"a/b\".
        QCOMPARE(QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"New Folder", "taken"}));
    }
}

// Supplies main() with the application object that widgets need. The moc file has to be included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
