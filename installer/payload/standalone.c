/* Stand-in for the standalone reader: installs itself as tsplugin.exe in the
 * Windows folder (%windir%, else the folder the system reports) and ends. It
 * shows no window. The copy goes to a new file in that folder first and is
 * then moved over tsplugin.exe, so a failed copy leaves the earlier reader
 * and no cut-off file. Exit code 0 when installed, 1 otherwise. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    (void)instance;
    (void)previous;
    (void)commandLine;
    (void)show;
    char self[MAX_PATH], folder[MAX_PATH], temp[MAX_PATH], target[MAX_PATH + 16];
    DWORD n = GetModuleFileNameA(NULL, self, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 1;
    DWORD w = GetEnvironmentVariableA("windir", folder, MAX_PATH);
    if (w == 0) w = GetWindowsDirectoryA(folder, MAX_PATH);
    if (w == 0 || w >= MAX_PATH - 14) return 1;
    lstrcpyA(target, folder);
    lstrcatA(target, "\\tsplugin.exe");
    if (GetTempFileNameA(folder, "tsp", 0, temp) == 0) return 1;
    if (CopyFileA(self, temp, FALSE) && MoveFileExA(temp, target, MOVEFILE_REPLACE_EXISTING)) return 0;
    DeleteFileA(temp);
    return 1;
}
