/*
 * Ties the main window's labels, menu items, toolbar buttons and shortcut keys to what they do.
 * connectAll builds a table whose rows pair some controls with one function, and connectCommand
 * hooks that function to the signal that suits the kind of control. The functions then drive the
 * browser, show a package page, pass an address to OpenLink or open a secondary window through
 * openModal. The window's controls, toolbar and browser must exist before connectAll runs, because
 * the table reads their pointers as it is built.
 */
#include "Commands.h"

#include "BrowserControl.h"
#include "FindBar.h"
#include "OpenLink.h"
#include "PackagePages.h"
#include "ReaderLauncher.h"
#include "ProductAddresses.h"
#include "ProgramFolder.h"
#include "frmAbout.h"
#include "frmBookmarks.h"
#include "frmMain.h"
#include "frmOptions.h"
#include "frmReadme.h"
#include "frmSystemInfo.h"
#include "frmTermsOfUse.h"
#include "frmUpdate.h"

#include <QCursor>
#include <QToolBar>

#include <functional>

namespace Commands {

namespace {

using namespace corvane::addresses;

// Opens a modal secondary window and returns when it closes.
template<typename Form>
void openModal(frmMain &window, const std::function<void(Form &)> &prepare = {})
{
    Form form(&window);
    // Connections and callbacks go in before exec(), which blocks until the window closes. The
    // form lives on the stack, so a later opening starts with a fresh one.
    if (prepare)
        prepare(form);
    form.exec();
}

void openOptions(frmMain &w)
{
    openModal<frmOptions>(w, [&w](frmOptions &form) { connectOptions(form, w); });
}

void openBookmarks(frmMain &w)
{
    openModal<frmBookmarks>(w, [&w](frmBookmarks &form) { connectBookmarks(form, w); });
}

void openUpdate(frmMain &w)
{
    // downloadInstaller is read at each opening, not when the commands are connected, so one set
    // later still counts.
    openModal<frmUpdate>(w, [&w](frmUpdate &form) { form.download = w.downloadInstaller; });
}

void openAbout(frmMain &w)
{
    openModal<frmAbout>(w, [&w](frmAbout &form) { form.download = w.downloadInstaller; });
}

// A toolbar button that the browser took moves the focus to the window's
// invisible focus target, away from any text box.
void focusAway(frmMain &w, bool taken)
{
    // A refused command leaves the focus where it was. Leaving UrlBox also switches the address
    // refresh back on, so the box can follow the page.
    if (taken)
        w.Command1->setFocus();
}

// One action and the controls that start it. The list holds plain QObject pointers so that labels
// and actions can share a row; connectCommand tells them apart.
struct Command {
    QList<QObject *> controls; // labels and menu or toolbar items
    std::function<void()> run;
};

void connectCommand(frmMain &w, const Command &command)
{
    // The window is the context object of the connections, so they end with it and the handlers
    // can't run on a destroyed window.
    for (QObject *control : command.controls) {
        // The order of the tests matters: a toolbar item is a QAction too, so it must be caught
        // before the plain action case. The toolbar must already hold its items, since membership
        // decides the route.
        if (auto *label = qobject_cast<ClickLabel *>(control))
            QObject::connect(label, &ClickLabel::clicked, &w, command.run);
        else if (auto *item = qobject_cast<QAction *>(control); item && w.Toolbar1->actions().contains(item))
            QObject::connect(w.Toolbar1, &QToolBar::actionTriggered, &w, [item, run = command.run](QAction *button) {
                // The toolbar has one signal for all its buttons, so a press reaches the handlers
                // of the others as well: pressing tbBack also calls tbForward's handler, which
                // finds a different item and does nothing.
                if (button == item)
                    run();
            });
        else if (item)
            QObject::connect(item, &QAction::triggered, &w, command.run);
    }
}

} // namespace

void connectOptions(frmOptions &dialog, frmMain &window)
{
    QObject::connect(&dialog, &frmOptions::searchModeChosen, window.SNum, &QLineEdit::setText);
    QObject::connect(&dialog, &frmOptions::compactModeChosen, &window, &frmMain::ApplyCompactMode);
    QObject::connect(&dialog, &frmOptions::addressBarChosen, &window, &frmMain::ApplyAddressBar);
}

void connectBookmarks(frmBookmarks &dialog, frmMain &window)
{
    QObject::connect(&dialog, &frmBookmarks::openInBrowser, &window, [&window](const QString &link, const QString &display) {
        window.WebBrowser1->Navigate(link);
        // Shows the bookmark's text at once; the address refresh replaces it shortly after with
        // what the browser reports, unless the user is in the box.
        window.UrlBox->setText(display);
    });
}

void connectAll(frmMain &window)
{
    // The lambdas below outlive this call. They refer to the window itself and hold a copy of the
    // browser pointer, so WebBrowser1 must be set by now and not be replaced later.
    frmMain &w = window;
    BrowserControl *browser = w.WebBrowser1;
    // page and link don't act when called here: they return a handler with its own copy of the
    // file name or address, to run on the click.
    const auto page = [&w](const QString &file) { return [&w, file] { w.showPage(file); }; };
    const auto link = [&w](const QString &address) { return [&w, address] { corvane::OpenLink(&w, address); }; };
    // Passes on Navigate's result so that the toolbar's Home button can test it; the menu's Home
    // ignores it.
    const auto home = [browser] { return browser->Navigate(corvane::programFile(PackagePages::mainPageFile)); };
    const auto readme = [&w] { openModal<frmReadme>(w); };
    const auto terms = [&w] { openModal<frmTermsOfUse>(w); };
    const auto update = [&w] { openUpdate(w); };
    const auto bookmarks = [&w] { openBookmarks(w); };
    const auto about = [&w] { openAbout(w); };

    const Command commands[] = {
        // The package's pages
        {{w.lblnav1, w.mnuSec1}, page(PackagePages::mainPageFile)},
        {{w.lblnav2, w.mnuSec2}, page(PackagePages::ebookDownloadsFile)},
        {{w.mnuRead}, [&w] { w.readerLauncher->read(); }},
        {{w.lblnav8, w.mnuSoftware}, page(PackagePages::softwareDownloadsFile)},
        {{w.lblnav5, w.mnuSec5}, page(PackagePages::resellingFile)},
        {{w.mnuHome}, home},
        // The browser
        {{w.mnuBack}, [browser] { browser->GoBack(); }},
        {{w.mnuForward}, [browser] { browser->GoForward(); }},
        {{w.mnuStop}, [browser] { browser->Stop(); }},
        {{w.mnuRefresh}, [browser] { browser->Refresh(); }},
        {{w.mnuPrint}, [browser] { browser->Print(); }},
        {{w.mnuPrintSetup}, [browser] { browser->PageSetup(); }},
        {{w.mnuFind, w.tbFind}, [&w] { w.findBar->open(); }}, // the typing goes to the find bar
        {{w.tbBack}, [&w, browser] { focusAway(w, browser->GoBack()); }},
        {{w.tbForward}, [&w, browser] { focusAway(w, browser->GoForward()); }},
        {{w.tbStop}, [&w, browser] { focusAway(w, browser->Stop()); }},
        {{w.tbRefresh}, [&w, browser] { focusAway(w, browser->Refresh()); }},
        {{w.tbPrint}, [&w, browser] { focusAway(w, browser->Print()); }},
        {{w.tbHome},
         [&w, home] {
             // If the home page is refused, the box and the focus stay as they are.
             if (home()) {
                 w.UrlBox->setText(QStringLiteral("Introduction"));
                 w.Command1->setFocus();
             }
         }},
        {{w.tbFont},
         [&w] {
             w.mnuFontSize->exec(QCursor::pos());
             // exec() returns once the menu has closed, so the focus moves whether or not a size
             // was picked. The size itself is set by the menu items' own rows below.
             w.Command1->setFocus();
         }},
        // Text size, smallest (0) to largest (4)
        {{w.mnuSmallest}, [&w] { w.setTextSize(w.mnuSmallest, 0); }},
        {{w.mnuSmaller}, [&w] { w.setTextSize(w.mnuSmaller, 1); }},
        {{w.mnuMedium}, [&w] { w.setTextSize(w.mnuMedium, 2); }},
        {{w.mnuLarger}, [&w] { w.setTextSize(w.mnuLarger, 3); }},
        {{w.mnuLargest}, [&w] { w.setTextSize(w.mnuLargest, 4); }},
        {{w.keyTextLarger}, [&w] { w.stepTextSize(1); }},
        {{w.keyTextSmaller}, [&w] { w.stepTextSize(-1); }},
        {{w.keyTextMedium}, [&w] { w.stepTextSize(0); }},
        {{w.keyAddress},
         [&w] {
             // With the address box hidden the key does nothing. Focus comes first, because
             // gaining it clears a placeholder; selecting what remains lets typing replace the
             // address.
             if (w.UrlBox->isVisible()) {
                 w.UrlBox->setFocus(Qt::ShortcutFocusReason);
                 w.UrlBox->selectAll();
             }
         }},
        // Secondary windows
        {{w.mnuPrefs}, [&w] { openOptions(w); }},
        {{w.lblnav3, w.mnuSec3, w.mnuTE, w.tbBookmarks}, bookmarks},
        {{w.lblnav4, w.mnuSec4, w.mnuContents, w.tbHelp}, readme},
        {{w.lblnav6, w.mnuSec6, w.mnuToU}, terms},
        {{w.lblnav7, w.mnuSec7, w.mnuUpdate}, update},
        {{w.mnuAbout, w.tbAbout}, about},
        {{w.mnuSysInfo}, [&w] { openModal<frmSystemInfo>(w); }},
        // Outside pages, in the system's web browser
        {{w.mnuNBW}, link(QStringLiteral("about:blank"))},
        {{w.mnuTovws, w.mnuTOVWeb}, link(vendorPage(QStringLiteral("/")))},
        {{w.mnuTovAff}, link(vendorPage(pathAffiliates))},
        {{w.mnuEmailSup}, link(vendorPage(pathContact))},
        {{w.mnuGsg}, link(vendorPage(pathGettingStarted))},
        {{w.mnuTaF}, link(vendorPage(pathTellAFriend))},
        {{w.Ad1}, link(affiliateLink(QStringLiteral("aequalizer")))},
        {{w.Ad2}, link(affiliateLink(QStringLiteral("expresspro")))},
        {{w.Ad3}, link(affiliateLink(QStringLiteral("123sale")))},
        {{w.Image1}, link(ebookStore)},
        // File > Exit and the Exit button end the program; nothing is saved.
        {{w.mnuExit, w.tbExit}, [&w] {
             // mayEnd() can hold the program back: on false this handler does nothing more.
             if (w.mayEnd())
                 frmMain::endProgram();
         }},
    };
    // The connections keep their own copies of the functions, so the table may go when this
    // returns. Run connectAll once per window: a second run would connect the controls again, and
    // one click would act twice.
    for (const Command &command : commands)
        connectCommand(w, command);
}

} // namespace Commands
