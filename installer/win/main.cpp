// readerinstaller: installs the QVX Reader from the files carried as
// resources, in one pass without a window. The command line is not read and
// the exit code is always 0.
#include "Installer.h"
#include "Win32Platform.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    ri::Win32Platform platform(instance);
    ri::Installer(platform).run();
    return 0;
}
