#pragma once

#include <QMargins>

#include <optional>

class QWindow;

namespace corvane {

// The frame the window manager will put around `window`, asked for before
// the window is mapped (X11's _NET_REQUEST_FRAME_EXTENTS), in the window's
// logical pixels. Waits at most `limitMs` for the answer. Nothing where the
// window system is not X11, the window manager does not offer the request,
// or it did not answer in time.
std::optional<QMargins> requestFrameExtents(QWindow *window, int limitMs = 500);

} // namespace corvane
