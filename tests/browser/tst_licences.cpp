// The licence list's reader: fields, continuation lines, the errors that name
// their line, the versions the running program fills in, and the texts read
// from the system or from licences/.
#include "Licences.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace corvane::licences;

class tst_Licences : public QObject
{
    Q_OBJECT

private slots:
    void parsesBlocks()
    {
        const List list = parse(QStringLiteral("# a comment\n"
                                               "Component: Qt Core\r\n"
                                               "Programs: packview  pagewright\n"
                                               "Libraries: libQt6Core.so.6\n"
                                               "  libQt6Gui.so.6\n"
                                               "Version: {qt}\n"
                                               "Licence: LGPL-3\n"
                                               "About: first line\n"
                                               "  second line\n"
                                               "\n"
                                               "\n"
                                               "Component: Fonts\n"
                                               "Programs: packview\n"
                                               "Libraries:\n"
                                               "Version: 2.37\n"
                                               "Licence: Bitstream Vera\n"
                                               "Texts: vera.txt /usr/share/x\n"));
        QCOMPARE(list.error, QString());
        QCOMPARE(list.components.size(), 2);
        const Component &qt = list.components.at(0);
        QCOMPARE(qt.name, QStringLiteral("Qt Core"));
        QCOMPARE(qt.programs, (QStringList{"packview", "pagewright"}));
        QCOMPARE(qt.libraries, (QStringList{"libQt6Core.so.6", "libQt6Gui.so.6"})); // continued
        QCOMPARE(qt.about, QStringLiteral("first line second line"));
        const Component &fonts = list.components.at(1);
        QVERIFY(fonts.libraries.isEmpty());
        QCOMPARE(fonts.texts, (QStringList{"vera.txt", "/usr/share/x"}));

        const QList<Component> forPagewright = forProgram(list.components, QStringLiteral("pagewright"),
                                                          {{QStringLiteral("qt"), QStringLiteral("6.4.2")}});
        QCOMPARE(forPagewright.size(), 1);
        QCOMPARE(forPagewright.at(0).version, QStringLiteral("6.4.2"));
        const QList<Component> forPackview = forProgram(list.components, QStringLiteral("packview"), {});
        QCOMPARE(forPackview.size(), 2);
        QCOMPARE(forPackview.at(0).version, QStringLiteral("unknown")); // no value for {qt}
        QCOMPARE(forPackview.at(1).version, QStringLiteral("2.37"));
    }

    void refusesMalformedLists_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("no licence") << "Component: A\nPrograms: packview\n\nComponent: B\nLicence: x\n"
                                    << "line 1: a component without Component or Licence";
        QTest::newRow("no name, last block") << "Component: A\nLicence: x\n\nLicence: y\n"
                                             << "line 4: a component without Component or Licence";
        QTest::newRow("unknown field") << "Component: A\nLicense: x\n" << "line 2: unknown field \"License\"";
        QTest::newRow("no field") << "Component: A\nLicence x\n" << "line 2: no \"Field: value\"";
        QTest::newRow("continuation first") << "  stray\nComponent: A\n"
                                            << "line 1: a continuation without a field above it";
        QTest::newRow("field twice") << "Component: A\nLicence: x\nLicence: y\n"
                                     << "line 3: \"Licence\" twice in one component";
    }
    void refusesMalformedLists()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QCOMPARE(parse(text).error, error);
    }

    void readsTextsAndNamesWhatIsMissing()
    {
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("licences")));
        QFile own(folder.filePath(QStringLiteral("licences/own.txt")));
        QVERIFY(own.open(QIODevice::WriteOnly) && own.write("The own licence.\n") > 0);
        own.close();
        Component component;
        component.texts = {QStringLiteral("own.txt"), folder.filePath(QStringLiteral("gone.txt"))};
        const QString text = texts(component, folder.path());
        QVERIFY2(text.contains(QLatin1String("The own licence.")), qPrintable(text));
        QVERIFY2(text.contains(QDir::toNativeSeparators(folder.filePath(QStringLiteral("gone.txt")))
                               + QLatin1String(" ====\n\n(This file could not be read: ")),
                 qPrintable(text));

        const List none = load(folder.path());
        QVERIFY(none.components.isEmpty());
        QVERIFY2(none.error.startsWith(QDir::toNativeSeparators(folder.filePath(QStringLiteral("licences/components.txt")))),
                 qPrintable(none.error));
    }

    // The shipped list beside the test (the program folder) reads cleanly.
    void shippedListReads()
    {
        const List list = load(QCoreApplication::applicationDirPath());
        QCOMPARE(list.error, QString());
        QVERIFY(list.components.size() >= 5);
        for (const Component &component : list.components)
            QVERIFY2(!component.programs.isEmpty() && !component.texts.isEmpty(), qPrintable(component.name));
    }
};

QTEST_GUILESS_MAIN(tst_Licences)
#include "tst_licences.moc"
