#pragma once

#include <QLoggingCategory>

// Off by default; switch on with QT_LOGGING_RULES="pagewright.*.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcStart)
Q_DECLARE_LOGGING_CATEGORY(lcWrite)
