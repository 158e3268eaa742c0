#include "Registration.h"

namespace ri {

Registration::Registration(Platform& platform, const Char* systemFolder)
    : p_(platform), system_folder_(systemFolder) {}

Registration::~Registration() { finish(0); }

// Registers or unregisters one control file: regsvr32.exe from the system
// folder, named by full path, with the file's path in quotes.
void Registration::regsvr32(const Char* options, const Char* path, bool wait) {
    Char application[MAX_PATH_];
    if (path[0] == '\0' || !join_path(application, system_folder_, u"regsvr32.exe")) return;
    Char commandLine[MAX_PATH_ + 32];
    std::size_t length = 0;
    if (append(commandLine, chars(commandLine), length, u"regsvr32.exe ") &&
        append(commandLine, chars(commandLine), length, options) &&
        append(commandLine, chars(commandLine), length, u" \"") &&
        append(commandLine, chars(commandLine), length, path) &&
        append(commandLine, chars(commandLine), length, u"\""))
        start(application, commandLine, wait);
}

// A process not waited for (the registration) is kept until the run ends.
bool Registration::start(const Char* application, Char* commandLine, bool wait, Dword* exitCode) {
    ProcessInformation info;
    if (!p_.CreateProcessW(application, commandLine, &info)) return false;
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
