#pragma once

#include <QString>

class QWidget;

namespace corvane {

// Hands an address to the system's web browser (or whatever handles its
// scheme). The owner is the window the request comes from; the result is not
// examined and nothing is reported.
void OpenLink(QWidget *owner, const QString &address);

} // namespace corvane
