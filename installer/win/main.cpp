// readerinstaller: installs the QVX Reader from the files carried as
// resources, in one pass without a window. /S on the command line: no
// message box, the messages go to a log in the user's temporary folder. The
// exit code says what could not be installed (0: everything is in place).
#include "Installer.h"
#include "Win32Platform.h"

namespace {

// Before anything loads a library: libraries, and the libraries they import,
// come from the system folder only, never from the installer's own folder
// (a download folder where anyone may have put a DLL). Systems without
// SetDefaultDllDirectories (Vista and 7 without its update) get wininet.dll
// by full path instead.
void restrict_dll_search() {
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    const FARPROC found = kernel32 ? GetProcAddress(kernel32, "SetDefaultDllDirectories") : nullptr;
    if (found) reinterpret_cast<SetDefaultDllDirectoriesFn>(reinterpret_cast<void*>(found))(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace

// The entry point itself, without the C runtime's start-up code, which the
// installer does not need (no static objects, no arguments, no exit
// handlers): about 6 KiB less program.
extern "C" __attribute__((force_align_arg_pointer)) void WINAPI readerinstaller_entry() {
    restrict_dll_search();
    UINT code = 0;
    {
        ri::Win32Platform platform(GetModuleHandleW(nullptr));
        code = ri::Installer(platform, ri::has_silent_switch(reinterpret_cast<const ri::Char*>(GetCommandLineW()))).run();
    }
    ExitProcess(code);
}
