#pragma once

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <sys/types.h>

namespace corvane {

// The process's file-creation mask, read without changing it: umask() would
// briefly change it for every thread, a web engine's included. Only where the
// system does not show it is it read by setting it and back.
mode_t fileCreationMask();

} // namespace corvane
#endif
