/* Test helper run under Wine: holds files open the way a browser that has
 * loaded them would block them, with no sharing at all.
 *   holdfile <ready-file> <release-file> <file>...
 * Opens every file, then creates ready-file, then keeps the files open until
 * release-file exists (or two minutes pass). Exit code 0 when every file was
 * opened. */
#include <windows.h>

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    int failed = 0;
    for (int i = 3; i < argc; ++i) {
        HANDLE h = CreateFileA(argv[i], GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
        if (h == INVALID_HANDLE_VALUE) failed = 1;  /* left open until the process ends */
    }
    HANDLE ready = CreateFileA(argv[1], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
    for (DWORD start = GetTickCount(); GetTickCount() - start < 120000;) {
        if (GetFileAttributesA(argv[2]) != INVALID_FILE_ATTRIBUTES) break;
        Sleep(20);
    }
    return failed;
}
