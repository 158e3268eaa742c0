#pragma once

class QWebEnginePage;
class QWebEngineView;

// Whether the user has just acted on a page (pressed a key or a mouse button
// in its view), as a browser grants a page its user gesture. Downloads and
// other things a page may only start at the user's request ask this.
namespace UserGestures {

// How long a press counts as the user's request: a browser's transient
// activation lasts as long.
inline constexpr int lifetimeMs = 5000;

// Starts watching the input of `view` and of the widgets in it (the one
// that draws its page comes and goes with the page).
void watch(QWebEngineView *view);

// Whether the user pressed a key or a mouse button in `page`'s view in the
// last `lifetimeMs`.
bool recent(const QWebEnginePage *page);

} // namespace UserGestures
