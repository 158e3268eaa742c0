/*
 * Finds files beside the running executable, not in the working directory.
 */
#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace corvane {

QString programFolder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath());
}

QString programFile(const QString &name)
{
    QString folder = programFolder();
    // cleanPath leaves a root folder such as "/" its slash, which must not be doubled.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + name;
}

} // namespace corvane
