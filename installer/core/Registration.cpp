#include "Registration.h"

namespace ri {

Registration::Registration(Platform& platform, const CodePage& cp, const char* systemFolder)
    : p_(platform), cp_(cp), system_folder_(systemFolder) {}

Registration::~Registration() { finish(0); }

// Registers or unregisters one control file: regsvr32.exe from the system
// folder, named by full path, with the file's path in quotes.
void Registration::regsvr32(const char* options, const char* path, bool wait) {
    char application[MAX_PATH_];
    if (path[0] == '\0' || !join_path(application, system_folder_, "regsvr32.exe", cp_)) return;
    char commandLine[MAX_PATH_ + 32];
    std::size_t length = 0;
    if (append(commandLine, sizeof commandLine, length, "regsvr32.exe ") &&
        append(commandLine, sizeof commandLine, length, options) &&
        append(commandLine, sizeof commandLine, length, " \"") &&
        append(commandLine, sizeof commandLine, length, path) &&
        append(commandLine, sizeof commandLine, length, "\""))
        start(application, commandLine, wait);
}

// A process not waited for (the registration) is kept until the run ends.
bool Registration::start(const char* application, char* commandLine, bool wait, Dword* exitCode) {
    ProcessInformation info;
    if (!p_.CreateProcessA(application, commandLine, &info)) return false;
    p_.CloseHandle(info.thread);
    if (wait) {
        p_.WaitForSingleObject(info.process, INFINITE_);
        if (exitCode != nullptr && !p_.GetExitCodeProcess(info.process, exitCode)) *exitCode = ~Dword{0};  // unknown: no success
        p_.CloseHandle(info.process);
    } else {
        finish(0);
        process_ = info.process;
    }
    return true;
}

// Waits up to milliseconds for the registration to end, and lets it go.
void Registration::finish(Dword milliseconds) {
    if (process_ == Handle{}) return;
    if (milliseconds != 0) p_.WaitForSingleObject(process_, milliseconds);
    p_.CloseHandle(process_);
    process_ = Handle{};
}

}  // namespace ri
