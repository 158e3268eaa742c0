/*
 * Times the start with one clock and the last printed mark's time, which gives each mark its step.
 */
#include "StartupMarks.h"

#include <QElapsedTimer>

Q_LOGGING_CATEGORY(lcStartUp, "packview.startup", QtWarningMsg)

namespace {

QElapsedTimer &sinceBegin()
{
    static QElapsedTimer started;
    return started;
}

qint64 lastMark = 0; // ns since begin()

} // namespace

namespace StartupMarks {

void begin()
{
    sinceBegin().start();
    lastMark = 0;
}

void mark(const char *what)
{
    // A clock never started is invalid, so marks before begin() print nothing.
    if (!lcStartUp().isDebugEnabled() || !sinceBegin().isValid())
        return;
    const qint64 now = sinceBegin().nsecsElapsed();
    qCDebug(lcStartUp, "mark %8.1f ms (+%6.1f) %s", now / 1e6, (now - lastMark) / 1e6, what);
    lastMark = now;
}

} // namespace StartupMarks
