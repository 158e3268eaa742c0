// The settings file as any user or program may have left it.
// Invariants: reading ends and gives the stored text or the default; a save
// always reaches the store, whatever the file held before, and an earlier
// save is not lost by a later one; a value read as On is the number 1 and one
// read as Off the number 0.
#include "SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool ok, const char *what, const QString &detail = {})
{
    if (ok)
        return;
    std::fprintf(stderr, "invariant broken: %s %s\n", what, detail.toUtf8().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace SettingsStore;
    // In memory where the system offers it: every save syncs the file.
    static QTemporaryDir base(QDir(QStringLiteral("/dev/shm")).exists()
                                  ? QStringLiteral("/dev/shm/corvane-fuzz-XXXXXX")
                                  : QDir::tempPath() + QStringLiteral("/corvane-fuzz-XXXXXX"));
    static unsigned long iteration = 0;

    // A fresh folder each time, so no cached view of an earlier file can hide
    // what this one holds.
    const QString folder = base.path() + QLatin1Char('/') + QString::number(++iteration);
    QDir().mkpath(folder);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder));
    {
        QFile file(folder + QLatin1Char('/') + application + QStringLiteral(".ini"));
        check(file.open(QIODevice::WriteOnly), "cannot write the fixture");
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }

    for (const Key &key : {UrlBox, NewSearchWin, CompactMode, SplashScreen, FirstRun, IntBrowser}) {
        const QString text = GetSetting(key);
        const Switch state = readSwitch(text);
        bool isNumber = false;
        const double number = text.trimmed().toDouble(&isNumber);
        check(state != Switch::On || (isNumber && number == 1), "read as On but is not 1:", text);
        check(state != Switch::Off || (isNumber && number == 0), "read as Off but is not 0:", text);
    }

    // The splash's first-run reset: two saves in a row, both kept.
    SaveSetting(QString::fromLatin1(FirstRun.name), QStringLiteral("0"));
    SaveSetting(QString::fromLatin1(SplashScreen.name), QStringLiteral("1"));
    check(GetSetting(QString::fromLatin1(FirstRun.name), QStringLiteral("absent")) == QStringLiteral("0"),
          "the first save was lost");
    check(GetSetting(QString::fromLatin1(SplashScreen.name), QStringLiteral("absent")) == QStringLiteral("1"),
          "the second save was lost");

    QDir(folder).removeRecursively();
    return 0;
}
