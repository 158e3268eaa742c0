/*
 * Defines two logging categories that pass warnings but not debug output.
 */
#include "page/Logging.h"

Q_LOGGING_CATEGORY(lcStart, "pagewright.start", QtWarningMsg)
Q_LOGGING_CATEGORY(lcWrite, "pagewright.write", QtWarningMsg)
