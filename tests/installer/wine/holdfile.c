/* Test helper run under Wine: holds files, or a named mutex, as another
 * program would.
 *   holdfile <ready-file> <release-file> open|load|mutex <name>...
 * "open" opens every file with no sharing at all; "load" loads every file
 * with LoadLibraryA, as a browser holds its plug-in and a control; "mutex"
 * creates every named mutex, as a running installer does. Then it creates
 * ready-file and keeps them until release-file exists (or two minutes pass).
 * Exit code 0 when every one was held. */
#include <windows.h>

int main(int argc, char** argv) {
    if (argc < 5) return 2;
    const int load = lstrcmpA(argv[3], "load") == 0;
    const int mutex = lstrcmpA(argv[3], "mutex") == 0;
    int failed = 0;
    for (int i = 4; i < argc; ++i) {
        /* Left open, or loaded, until the process ends. */
        if (mutex) {
            if (CreateMutexA(NULL, FALSE, argv[i]) == NULL) failed = 1;
        } else if (load) {
            if (LoadLibraryA(argv[i]) == NULL) failed = 1;
        } else {
            HANDLE h = CreateFileA(argv[i], GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
            if (h == INVALID_HANDLE_VALUE) failed = 1;
        }
    }
    HANDLE ready = CreateFileA(argv[1], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
    for (DWORD start = GetTickCount(); GetTickCount() - start < 120000;) {
        if (GetFileAttributesA(argv[2]) != INVALID_FILE_ATTRIBUTES) break;
        Sleep(20);
    }
    return failed;
}
