#pragma once

#include <QString>

// Logic of the splash screen that needs no window.
namespace SplashLogic {

// What the splash does at start.
enum class Start {
    ShowStyled, // shown with the link look on its links, countdown running
    ShowPlain,  // shown, countdown running, links keep their designed look
    Skip,       // the main window at once; the splash never shows
};

// The first-run step: reads FirstRun and SplashScreen; on a first run stores
// FirstRun "0", then SplashScreen "1". Decides with the SplashScreen value read
// before that write: 1 shows the splash, 0 skips it, anything else shows it
// without the link look.
Start firstRunStep();

// The countdown label for the seconds left: "Closing in 5 seconds" ...
// "Closing in 1 second".
QString countdownText(int seconds);

} // namespace SplashLogic
