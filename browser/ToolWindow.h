#pragma once

class QDialog;

namespace corvane {

// The look packview's secondary windows share: a tool window with a close box
// and no minimise or maximise box (so not in the task bar), Verdana 8.25 pt
// or the system's sans-serif face.
void setToolWindowLook(QDialog *window);

// Call once the form is built: fixes the client size it was designed with and
// centres the window on the screen of its parent (or the primary screen).
void fixSizeAndCentre(QDialog *window);

} // namespace corvane
