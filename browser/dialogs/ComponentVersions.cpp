#include "ComponentVersions.h"

#include <QtGlobal>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include <sqlite3.h>

QHash<QString, QString> packviewComponentVersions()
{
    return {
        {QStringLiteral("qt"), QString::fromLatin1(qVersion())},
        {QStringLiteral("webengine"), QString::fromLatin1(qWebEngineVersion())},
        {QStringLiteral("chromium"), QString::fromLatin1(qWebEngineChromiumVersion())},
        {QStringLiteral("sqlite"), QString::fromLatin1(sqlite3_libversion())},
    };
}
