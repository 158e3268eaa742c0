#pragma once

#include <QString>

class QWidget;

namespace corvane {

// Hands an address to the system's web browser (or whatever handles its
// scheme). When the system cannot open it, a message over `owner` gives the
// address, selectable, so the user can open it by hand; on X11 and Wayland
// desktops also when xdg-open runs and fails (its reason is shown, once it
// has ended). Returns whether the system took it (or xdg-open was started).
bool OpenLink(QWidget *owner, const QString &address);

} // namespace corvane
