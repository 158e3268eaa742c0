/*
 * Gets the process's umask on Unix; elsewhere it compiles to nothing.
 */
#include "FileCreationMask.h"

#ifdef Q_OS_UNIX
#include <QFile>

#include <sys/stat.h>

namespace corvane {

mode_t fileCreationMask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        while (!status.atEnd()) {
            const QByteArray line = status.readLine();
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // Base 8, as the mask is written in octal: "0022" gives 18.
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
        }
    }
    // umask() returns the old mask only by setting another, hence the second call.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace corvane
#endif
