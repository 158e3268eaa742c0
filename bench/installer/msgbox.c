/* Baseline for the installer benchmark: a Windows program that only shows one
 * message box, the least that any run of the installer does. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    (void)instance;
    (void)previous;
    (void)commandLine;
    (void)show;
    MessageBoxW(NULL, L"Your QVX Reader is already up-to-date", L"KTB Reader Installer", MB_OK);
    return 0;
}
