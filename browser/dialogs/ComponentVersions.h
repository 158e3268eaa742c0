#pragma once

#include <QHash>
#include <QString>

// The versions of the components packview runs with, for the versions the
// licence list leaves to the running program ({qt}, {webengine}, {chromium},
// {sqlite}).
QHash<QString, QString> packviewComponentVersions();
