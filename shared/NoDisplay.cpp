#include "NoDisplay.h"

#include <QtGlobal>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace corvane {

namespace {

QtMessageHandler qtHandler = nullptr;
const char *shown = nullptr; // the explanation, until the display is reached

void startUpMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg && shown) {
        std::fputs(shown, stderr);
        std::_Exit(1);
    }
    if (qtHandler)
        qtHandler(type, context, message);
    else
        std::fputs(qPrintable(qFormatLogMessage(type, context, message) + QLatin1Char('\n')), stderr);
}

} // namespace

void explainMissingDisplay(const char *explanation)
{
    shown = explanation;
    qtHandler = qInstallMessageHandler(startUpMessages);
}

void displayReached()
{
    shown = nullptr;
}

} // namespace corvane
