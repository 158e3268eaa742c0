#pragma once

// Files in the tests' folders.

#include <QDir>
#include <QDirIterator>
#include <QStringList>

// Every file below folder, by its path relative to it, sorted.
inline QStringList filesBelow(const QString &folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(folder).relativeFilePath(it.next());
    names.sort();
    return names;
}
