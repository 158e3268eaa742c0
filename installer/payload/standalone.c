/* Stand-in for the standalone reader: installs itself as tsplugin.exe in the
 * Windows folder (%windir%, else the folder the system reports) and ends. It
 * shows no window. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    (void)instance;
    (void)previous;
    (void)commandLine;
    (void)show;
    char self[MAX_PATH], folder[MAX_PATH], target[MAX_PATH + 16];
    DWORD n = GetModuleFileNameA(NULL, self, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 1;
    DWORD w = GetEnvironmentVariableA("windir", folder, MAX_PATH);
    if (w == 0) w = GetWindowsDirectoryA(folder, MAX_PATH);
    if (w == 0 || w >= MAX_PATH) return 1;
    lstrcpyA(target, folder);
    lstrcatA(target, "\\tsplugin.exe");
    return CopyFileA(self, target, FALSE) ? 0 : 1;
}
