/*
 * Checks the options dialog against a main window made by the fixture: what the controls show for
 * a given settings store, what OK writes back and changes in the running window, and what happens
 * when the store cannot be read or written. A typical test fills the store, makes the main window,
 * builds frmOptions on its form and wires the two with Commands::connectOptions before touching a
 * control. Results are then read from two sides, the store through stored() or the raw file, and
 * the window through its widgets. Store values have to be in place before the main window is made
 * wherever its starting state matters.
 */
#include "SecondaryWindowFixture.h"
#include "Twips.h"
#include "Commands.h"
#include "frmOptions.h"

#include <QMessageBox>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using corvane::twipsToPixels;
using namespace fixture;

namespace {

// The order is a contract with the data rows: loadShowsStore and okWritesWhatControlsShow pair
// keys[i] with the i-th string of a row, for i from 0 to 4. Moving a key here silently shifts the
// meaning of those rows.
const char *const keys[] = {"SplashScreen", "IntBrowser", "UrlBox", "NewSearchWin", "CompactMode"};

// What the window shows of the two layout switches and the search mode.
struct WindowState {
    // Outer height in twips. The fields are filled by position in stateOf and again in
    // switchesChangeRunningWindow, so a field added or moved here has to be moved in both places;
    // the four neighbouring bools would swap without a compile error.
    int outerHeight;
    bool banner, search, rotating, addressRow;
    QRect browser;
    QString sNum;
    bool operator==(const WindowState &) const = default;
};

// isVisibleTo(w) asks whether a control would show if the form were shown, so the state can be
// read from a main window that was never put on screen. Plain isVisible() would give false for
// everything there.
WindowState stateOf(const MainWindow &main)
{
    frmMain *w = main.form.get();
    return {w->outerHeightTwips(),     w->Ad1->isVisibleTo(w),  w->Frame3->isVisibleTo(w), w->Timer2->isActive(),
            w->UrlBox->isVisibleTo(w), main.browser->widget()->geometry(), w->SNum->text()};
}

// Where the browser belongs, with and without the address row above it. Hiding the row moves the
// top from 1320 to 900 twips, 420 up, while the height grows by 405, from 6255 to 6660; the bottom
// edge therefore goes from 7575 to 7560 and does not stay exactly put.
QRect browserRect(bool addressRow)
{
    return addressRow ? corvane::twipsRect(2640, 1320, 8595, 6255) : corvane::twipsRect(2640, 900, 8595, 6660);
}

} // namespace

class tst_frmOptions : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so a row starts
    // from an empty store whatever the row before it saved.
    void init() { clearStore(); }

    void designedWindow()
    {
        auto main = makeMainWindow();
        frmOptions dialog(main.form.get());
        Commands::connectOptions(dialog, *main.form);
        QCOMPARE(dialog.windowTitle(), QStringLiteral(" Options..."));
        QCOMPARE(dialog.width(), twipsToPixels(5745));
        // Equal minimum and maximum sizes are how a window is kept from being resized.
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        QCOMPARE(dialog.windowType(), Qt::Tool); // not in the task bar
        QVERIFY(dialog.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        // A child widget inherits its parent's font, so bold set on a group box would also reach
        // the check boxes and option buttons in it. The inner loop makes sure their own fonts undo
        // that.
        for (QGroupBox *frame : {dialog.Frame1, dialog.Frame2, dialog.Frame3, dialog.Frame4}) {
            QVERIFY(frame->font().bold());
            for (QAbstractButton *control : frame->findChildren<QAbstractButton *>())
                QVERIFY(!control->font().bold());
        }
        // Every control lies inside the window.
        for (QWidget *control : dialog.findChildren<QAbstractButton *>())
            QVERIFY(dialog.rect().contains(QRect(control->mapTo(&dialog, QPoint()), control->size())));
        // The default button is the one Enter presses from elsewhere in the dialog;
        // openedAfreshFromMenu relies on this when it sends Return to a check box.
        QVERIFY(dialog.Command1->isDefault());

        // The tab order starts at OK and runs through every control once, the
        // boxes from the top down; Tab stops at the selected one of the two
        // option buttons.
        QStringList chain;
        // The focus chain is a ring that also holds widgets Tab does not stop at, such as the
        // dialog itself, hence the policy test. With fewer than eight Tab stops the walk would
        // come round to Command1 again and the comparison below would fail instead of the loop
        // running on.
        for (QWidget *w = dialog.Command1; chain.size() < 8; w = w->nextInFocusChain())
            if (w->focusPolicy() & Qt::TabFocus)
                chain << w->objectName();
        QCOMPARE(chain, QStringList({"Command1", "Command2", "Check1", "Check4", "Option1_0", "Option1_1", "Check2",
                                     "Check3"}));
        dialog.show();
        // focusWidget() is null while no window of the program is active, so the wait has to come
        // before the first focus check.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dialog.Command1));
        QStringList tabbing;
        // The name is noted before Tab is pressed, so the list opens with the starting control.
        // Seven stops and the return to Command1 make eight entries; the focus after the eighth
        // press is not looked at.
        for (int i = 0; i < 8; ++i) {
            tabbing << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(tabbing, QStringList({"Command1", "Command2", "Check1", "Check4", "Option1_0", "Check2", "Check3",
                                       "Command1"}));
    }

    // OK that cannot store says so, naming the file and the reason, and the
    // running window still takes the options.
    void saveFailureIsReported_data()
    {
        QTest::addColumn<bool>("storeIsFolder"); // else its folder is a file
        QTest::newRow("store is a folder") << true;
        QTest::newRow("config folder is a file") << false;
    }
    void saveFailureIsReported()
    {
        QFETCH(bool, storeIsFolder);
        // Made while the store is still usable, so the main window starts from the defaults and
        // just the saving by OK meets the broken store.
        auto main = makeMainWindow();
        QTemporaryDir scratch;
        const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
        // The order inside matters: the environment is put back first, so that storePath() names
        // the usual place again, and then the folder made there is removed. As a guard it also
        // runs when a check returns early, and it runs before scratch deletes its own folder.
        const auto restore = qScopeGuard([&] {
            qputenv("XDG_CONFIG_HOME", configHome);
            QDir(storePath()).removeRecursively();
        });
        if (storeIsFolder) {
            QVERIFY(QDir().mkpath(storePath()));
        } else {
            // A plain file stands where the configuration folder should be, so no folder for the
            // store can be created beneath it.
            const QString notAFolder = scratch.filePath(QStringLiteral("config"));
            QFile file(notAFolder);
            QVERIFY(file.open(QIODevice::WriteOnly));
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(notAFolder));
        }
        // Asked for after the environment has changed, because the message is expected to name the
        // path in force when OK is pressed.
        const QString path = storePath();
        frmOptions dialog(main.form.get());
        Commands::connectOptions(dialog, *main.form);
        dialog.Check4->setChecked(true);
        QString message;
        // The click returns once the message box has been closed, so the box is examined and
        // closed in the second function, while the first is still waiting. Its text is copied out
        // because the box may be gone afterwards.
        QVERIFY(whileModal([&] { dialog.Command1->click(); },
                           [&](QWidget *modal) {
                               QCOMPARE(modal->objectName(), QStringLiteral("optionsNotSaved"));
                               message = qobject_cast<QMessageBox *>(modal)->text();
                               modal->close();
                           }));
        QVERIFY2(message.contains(path), qPrintable(message));
        QVERIFY2(message.contains(storeIsFolder ? QStringLiteral("not a plain file")
                                                : QStringLiteral("cannot be made")),
                 qPrintable(message));
        QCOMPARE(main.form->outerHeightTwips(), frmMain::compactHeight);
    }

    // A store file the user edited into something odd: Options shows what it
    // holds and OK either rewrites it as plain settings without a word, or
    // leaves it alone and says the true reason.
    void hostileStoreFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("link");       // the store is a link to this (in a scratch folder); empty: none
        QTest::addColumn<bool>("compactShown");  // Check4 as Options opens
        QTest::addColumn<QString>("message");    // expected in the message; empty: no message, file rewritten
        const QByteArray settings("[Settings]\r\nCompactMode=1\r\nUrlBox=0\r\n");
        // 37 has no common factor with 256, so 256 consecutive steps give each byte value once and
        // 512 give each twice: 11, 48, 85 and so on. Zero bytes, line breaks, brackets and equals
        // signs are thus all among the garbage.
        QByteArray garbage;
        for (int i = 0; i < 512; ++i)
            garbage += char((i * 37 + 11) % 256);
        // The line break in the middle puts the section header at the start of a line. The second
        // run of garbage follows the last setting's own line end, so both settings stay whole.
        QTest::newRow("random bytes around the section") << garbage + "\n" + settings + garbage << QString() << true << QString();
        // FF FE is the little-endian byte order mark. Each ASCII character then becomes itself
        // followed by a zero byte, and mid(2) below cuts off just the two bytes of the mark.
        QByteArray utf16("\xFF\xFE");
        for (const char c : settings)
            utf16 += QByteArray(1, c) + '\0';
        QTest::newRow("UTF-16 with mark") << utf16 << QString() << true << QString();
        QTest::newRow("UTF-16 without mark") << utf16.mid(2) << QString() << true << QString();
        // The settings at the front are well formed, yet Check4 is expected clear: a file of this
        // size is turned down as a whole and its readable beginning is not used.
        QTest::newRow("over 1 MB") << settings + QByteArray(2 * 1024 * 1024, ';') << QString() << false
                                   << QStringLiteral("more than a settings file can be");
        QTest::newRow("link to nothing") << QByteArray() << QStringLiteral("gone.ini") << false
                                         << QStringLiteral("which does not exist");
        // The trailing slash tells the test body to create the target as a folder; without it the
        // link would point at nothing, as in the row above.
        QTest::newRow("link to a folder") << QByteArray() << QStringLiteral("folder/") << false
                                          << QStringLiteral("which is not a plain file");
    }
    void hostileStoreFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, link);
        QFETCH(bool, compactShown);
        QFETCH(QString, message);
        QTemporaryDir scratch;
        // Removing a link deletes the link itself and leaves its target, which goes with the
        // scratch folder.
        const auto removeStore = qScopeGuard([] { QFile::remove(storePath()); });
        if (link.isEmpty()) {
            QFile file(storePath());
            // The file object ends with this block, which closes it and flushes the content before
            // the main window reads the store.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        } else {
            if (link.endsWith(QLatin1Char('/')))
                QVERIFY(QDir(scratch.path()).mkpath(link));
            QVERIFY(QFile::link(scratch.filePath(link), storePath()));
        }
        // The size is taken before the main window exists, so a change made during its start would
        // be noticed at the end as well as one made by OK.
        const QFileInfo before(storePath());
        const qint64 sizeBefore = before.size();

        auto main = makeMainWindow();
        frmOptions dialog(main.form.get());
        Commands::connectOptions(dialog, *main.form);
        QCOMPARE(dialog.Check4->isChecked(), compactShown);
        // The two boxes come out opposite in both cases. A file that was read holds CompactMode=1
        // and UrlBox=0, ticking Check4 and clearing Check2; a file that was refused leaves the
        // defaults, compact mode off and address row on.
        QCOMPARE(dialog.Check2->isChecked(), !compactShown); // UrlBox=0 where the file was read
        QString shown;
        const bool asked = whileModal([&] { dialog.Command1->click(); }, [&](QWidget *modal) {
            QCOMPARE(modal->objectName(), QStringLiteral("optionsNotSaved"));
            shown = qobject_cast<QMessageBox *>(modal)->text();
            modal->close();
        });
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        if (!message.isEmpty()) {
            QVERIFY(asked);
            QVERIFY2(shown.contains(message), qPrintable(shown));
            // The general wording for a failed write must not appear, since the message is to give
            // the particular reason found.
            QVERIFY2(!shown.contains(QStringLiteral("could not be written")), qPrintable(shown));
            QCOMPARE(QFileInfo(storePath()).isSymLink(), !link.isEmpty()); // left as it was
            // A new QFileInfo is needed because an existing one may answer from what it cached
            // earlier.
            QCOMPARE(QFileInfo(storePath()).size(), sizeBefore);
            return;
        }
        QVERIFY2(!asked, qPrintable(shown));
        // Rewritten as plain UTF-8 settings: the values kept, nothing else.
        QFile file(storePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Bytes that are not valid UTF-8 turn into the replacement character here, which the last
        // loop rejects for lying outside printable ASCII.
        const QString text = QString::fromUtf8(file.readAll());
        // Splitting at the line feed alone would leave a carriage return on the line, so this
        // equality also requires plain line feed endings, although the input rows used CR LF.
        QCOMPARE(text.split(QLatin1Char('\n'), Qt::SkipEmptyParts).first(), QStringLiteral("[Settings]"));
        for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            QVERIFY2(line == QLatin1String("[Settings]") || line.contains(QLatin1Char('=')), qPrintable(line));
        QVERIFY(text.contains(QStringLiteral("CompactMode=1")));
        QVERIFY(text.contains(QStringLiteral("UrlBox=0")));
        for (const QChar c : text)
            QVERIFY(c == QLatin1Char('\n') || (c.unicode() >= 0x20 && c.unicode() < 0x7F));
    }

    // The search row's scope is stored when chosen; a store that cannot take
    // it says so, as Options' OK does.
    void searchScopeNotStoredIsReported()
    {
        // A folder in the store's place makes the write fail while the main window can still be
        // made with its defaults.
        QVERIFY(QDir().mkpath(storePath()));
        const auto removeStore = qScopeGuard([] { QDir(storePath()).removeRecursively(); });
        auto main = makeMainWindow();
        // SearchWeb has to be the starting choice, or the click below would not change the scope
        // and there would be nothing to store.
        QVERIFY(main.form->SearchWeb->isChecked());
        QString shown;
        QVERIFY(whileModal([&] { main.form->SearchPackage->click(); }, [&](QWidget *modal) {
            QCOMPARE(modal->objectName(), QStringLiteral("optionsNotSaved"));
            shown = qobject_cast<QMessageBox *>(modal)->text();
            modal->close();
        }));
        QVERIFY2(shown.contains(QStringLiteral("where to search")) && shown.contains(QStringLiteral("not a plain file")),
                 qPrintable(shown));
        QVERIFY(main.form->SearchPackage->isChecked()); // applies for this session
    }

    // Values follow keys[] but ticks follow the box numbers, and IntBrowser sits between them as
    // the option. In the row with 01 and 00, SplashScreen 00 clears Check1, IntBrowser 01 selects
    // option 1, UrlBox 01 ticks Check2, NewSearchWin 00 clears Check3 and CompactMode 01 ticks
    // Check4.
    void loadShowsStore_data()
    {
        QTest::addColumn<QStringList>("values"); // by keys[]; null: absent
        QTest::addColumn<QList<bool>>("ticked");  // Check1, Check2, Check3, Check4
        QTest::addColumn<int>("option");
        const QString absent;
        QTest::newRow("fresh store: defaults") << QStringList{absent, absent, absent, absent, absent}
                                               << QList<bool>{true, true, true, false} << 0;
        QTest::newRow("all reversed") << QStringList{"0", "1", "0", "0", "1"} << QList<bool>{false, false, false, true}
                                      << 1;
        QTest::newRow("01 ticks, 00 clears") << QStringList{"00", "01", "01", "00", "01"}
                                             << QList<bool>{false, true, false, true} << 1;
        // A value other than 0 or 1 is used as the default, and shown so.
        QTest::newRow("other numbers: defaults") << QStringList{"2", "2", "-1", "7", "3"}
                                                 << QList<bool>{true, true, true, false} << 0;
        // The value 1a is the telling one: read up to its first letter it would be 1 and tick
        // Check4, but the text as a whole is no number, so compact mode stays at its default of
        // off.
        QTest::newRow("no numbers: defaults") << QStringList{"yes", "x", "", "on", "1a"}
                                              << QList<bool>{true, true, true, false} << 0;
    }
    void loadShowsStore()
    {
        QFETCH(QStringList, values);
        QFETCH(QList<bool>, ticked);
        QFETCH(int, option);
        for (int i = 0; i < 5; ++i)
            store(keys[i], values.at(i));
        auto main = makeMainWindow();
        frmOptions dialog(main.form.get());
        Commands::connectOptions(dialog, *main.form);
        const QList<QCheckBox *> boxes{dialog.Check1, dialog.Check2, dialog.Check3, dialog.Check4};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(boxes.at(i)->isChecked(), ticked.at(i));
        // The group's button ids equal the stored IntBrowser numbers, 0 for Option1_0 and 1 for
        // Option1_1, so the id can be compared directly with the setting.
        QCOMPARE(dialog.Option1->checkedId(), option);
        QCOMPARE(dialog.Option1_0->isChecked(), option == 0);
        QCOMPARE(dialog.Option1_1->isChecked(), option == 1);
    }

    // OK without a change stores what the controls show: the defaults on a
    // fresh store, "1"/"0" for "01"/"00", and the default for any other value.
    void okWritesWhatControlsShow_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        const QString absent;
        QTest::newRow("fresh store") << QStringList{absent, absent, absent, absent, absent}
                                     << QStringList{"1", "0", "1", "1", "0"};
        QTest::newRow("01 and 00") << QStringList{"01", "01", "00", "01", "00"} << QStringList{"1", "1", "0", "1", "0"};
        // The five values all count as unusable, so OK replaces them with the defaults in keys[]
        // order: 1, 0, 1, 1, 0. The odd values do not survive a visit to the dialog.
        QTest::newRow("IntBrowser 2 and other numbers: defaults") << QStringList{"2", "2", "2", "yes", "9"}
                                                                  << QStringList{"1", "0", "1", "1", "0"};
    }
    void okWritesWhatControlsShow()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        for (int i = 0; i < 5; ++i)
            store(keys[i], before.at(i));
        auto main = makeMainWindow();
        frmOptions dialog(main.form.get());
        Commands::connectOptions(dialog, *main.form);
        QTest::mouseClick(dialog.Command1, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(stored(keys[i]), after.at(i));
    }

    // Applying compact mode off again shows Ad1 beside the banner that the
    // rotation shows, and the address row comes back where it was hidden.
    void okWithoutChangesAppliesBothSwitches()
    {
        auto main = makeMainWindow();
        frmMain *w = main.form.get();
        // Called directly to advance the banner rotation one step, from Ad1 to Ad2, without
        // waiting for the timer.
        w->Timer2_Timer();
        QVERIFY(w->Ad2->isVisibleTo(w));
        QVERIFY(!w->Ad1->isVisibleTo(w));
        w->UrlBox->hide();
        QWidget *view = main.browser->widget();
        // The row is hidden and the view misplaced behind the dialog's back, while the store still
        // means address row on. Only if OK applies the switches regardless of whether a box
        // changed do the row and the rectangle come back.
        view->setGeometry(view->x(), 0, view->width(), 10);

        frmOptions dialog(w);
        Commands::connectOptions(dialog, *w);
        dialog.Command1_Click();
        QVERIFY(w->Ad1->isVisibleTo(w));
        QVERIFY(w->Ad2->isVisibleTo(w));
        QVERIFY(w->UrlBox->isVisibleTo(w));
        QCOMPARE(main.browser->widget()->geometry(), browserRect(true));
    }

    // The stored values give the window its starting state, the bools what is ticked when OK is
    // pressed. The last row starts with all three settings reversed, so the three changes have to
    // work together in one press.
    void switchesChangeRunningWindow_data()
    {
        QTest::addColumn<QString>("storedCompact");
        QTest::addColumn<QString>("storedUrlBox");
        QTest::addColumn<QString>("storedSearch");
        QTest::addColumn<bool>("compact"); // what the user leaves ticked
        QTest::addColumn<bool>("addressRow");
        QTest::addColumn<bool>("newSearchWindow");
        QTest::newRow("compact on") << "0" << "1" << "1" << true << true << true;
        QTest::newRow("compact off") << "1" << "1" << "1" << false << true << true;
        QTest::newRow("address row off") << "0" << "1" << "1" << false << false << true;
        QTest::newRow("address row on") << "0" << "0" << "1" << false << true << true;
        QTest::newRow("search in main window") << "0" << "1" << "1" << false << true << false;
        QTest::newRow("search in new window") << "0" << "1" << "0" << false << true << true;
        QTest::newRow("all at once") << "1" << "0" << "0" << false << true << true;
    }
    void switchesChangeRunningWindow()
    {
        QFETCH(QString, storedCompact);
        QFETCH(QString, storedUrlBox);
        QFETCH(QString, storedSearch);
        QFETCH(bool, compact);
        QFETCH(bool, addressRow);
        QFETCH(bool, newSearchWindow);
        store("CompactMode", storedCompact);
        store("UrlBox", storedUrlBox);
        store("NewSearchWin", storedSearch);
        auto main = makeMainWindow();
        frmOptions dialog(main.form.get());
        Commands::connectOptions(dialog, *main.form);
        dialog.Check4->setChecked(compact);
        dialog.Check2->setChecked(addressRow);
        dialog.Check3->setChecked(newSearchWindow);
        QTest::mouseClick(dialog.Command1, Qt::LeftButton);

        const QString search = newSearchWindow ? "1" : "0";
        // Compact mode drives four fields at once: the height drops from 9840 to 8805 twips, and
        // Ad1, the search frame and the rotation timer go off together. The browser rectangle
        // depends on the address row alone.
        const WindowState expected{compact ? 8805 : 9840, !compact, !compact, !compact, addressRow,
                                   browserRect(addressRow), search};
        QCOMPARE(stateOf(main), expected);
        QCOMPARE(stored("CompactMode"), QString(compact ? "1" : "0"));
        QCOMPARE(stored("UrlBox"), QString(addressRow ? "1" : "0"));
        QCOMPARE(stored("NewSearchWin"), search);
    }

    void dismissingStoresNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "Cancel";
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("close box") << "close";
    }
    void dismissingStoresNothing()
    {
        QFETCH(QString, how);
        // Two values are written so that a store file exists; the byte comparison needs one to
        // open.
        store("SplashScreen", "1");
        store("IntBrowser", "0");
        auto main = makeMainWindow();
        main.form->Timer2_Timer(); // Ad2 showing: an applied compact-off would show Ad1 too
        const WindowState before = stateOf(main);
        QFile file(storePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The raw bytes are kept instead of the values, so that rewriting the file with the same
        // settings in another form would be noticed too.
        const QByteArray storeBefore = file.readAll();
        file.close();

        frmOptions dialog(main.form.get());
        Commands::connectOptions(dialog, *main.form);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QList<QAbstractButton *> controls{dialog.Check1, dialog.Check2, dialog.Check3, dialog.Check4,
                                                dialog.Option1_1};
        for (QAbstractButton *box : controls)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); // on the indicator
        // Proof that the clicks landed. Had they missed, nothing would have been edited and the
        // unchanged store and window below would say nothing.
        QVERIFY(dialog.Option1_1->isChecked());
        QVERIFY(dialog.Check4->isChecked());

        if (how == "Cancel")
            QTest::mouseClick(dialog.Command2, Qt::LeftButton);
        else if (how == "Escape")
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.close();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));

        QCOMPARE(stateOf(main), before);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), storeBefore);
    }

    // mnuPrefs opens a new dialog each time, modal, with the focus on OK, and
    // Enter in a box presses OK; a second opening shows the store, not the
    // last edits.
    void openedAfreshFromMenu()
    {
        auto main = makeMainWindow();
        main.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.form.get()));

        // A QPointer turns null when its object is destroyed, which is how the test can tell a
        // deleted dialog from one that was merely hidden.
        QPointer<QWidget> first;
        QVERIFY(whileModal([&] { main.form->mnuPrefs->trigger(); },
                           [&](QWidget *modal) {
                               auto *dialog = qobject_cast<frmOptions *>(modal);
                               QVERIFY(dialog);
                               first = dialog;
                               dialog->Check1->setChecked(false); // an edit that is cancelled
                               QTest::mouseClick(dialog->Command2, Qt::LeftButton);
                           }));
        QVERIFY(!first); // discarded when closed
        QVERIFY(stored("SplashScreen").isNull());

        store("CompactMode", "1"); // written meanwhile, e.g. by another copy
        bool shown = false;
        QVERIFY(whileModal([&] { main.form->mnuPrefs->trigger(); },
                           [&](QWidget *modal) {
                               auto *dialog = qobject_cast<frmOptions *>(modal);
                               QVERIFY(dialog);
                               // Check1 is ticked again because the cancelled edit was dropped,
                               // and Check4 is ticked because the dialog read the value stored
                               // after the main window was made.
                               shown = dialog->Check1->isChecked() && dialog->Check4->isChecked();
                               // Focus arrives with window activation, which the window system
                               // reports some time later, hence the retrying comparison.
                               QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dialog->Command1));
                               QTest::mouseClick(dialog->Check2, Qt::LeftButton, {}, QPoint(6, 8));
                               QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dialog->Check2));
                               // A check box does not use Return itself, so the key passes on to
                               // the dialog, which clicks its default button. Check2 was cleared
                               // by the click before, so UrlBox is stored as 0.
                               QTest::keyClick(dialog->Check2, Qt::Key_Return); // presses the default button
                           }));
        QVERIFY(shown);
        QCOMPARE(stored("UrlBox"), QStringLiteral("0"));
        QVERIFY(!main.form->UrlBox->isVisibleTo(main.form.get()));
    }
};

// Supplies main() with a QApplication and runs the private slots. The moc output has to be
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_frmOptions)
#include "tst_frmoptions.moc"
