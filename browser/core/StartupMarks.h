#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcStartUp)

// Marks on the way from main() to the first page shown, for profiling the
// start: with QT_LOGGING_RULES="packview.startup.debug=true" each mark prints
// the milliseconds since begin() and since the mark before. Off, a mark costs
// one category check.
namespace StartupMarks {

void begin();
void mark(const char *what);

} // namespace StartupMarks
