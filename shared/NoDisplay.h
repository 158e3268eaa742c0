#pragma once

namespace corvane {

// Qt ends a program with abort() and an advice to reinstall it when no
// window system can be reached. From this call until displayReached(), a
// fatal message means just that: `explanation` is written to the standard
// error and the program exits with 1. Other messages go where they went.
void explainMissingDisplay(const char *explanation);
// The application object stands: fatal messages are Qt's own again.
void displayReached();

} // namespace corvane
