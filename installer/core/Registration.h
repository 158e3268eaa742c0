// Registering the reader control with regsvr32.exe, and starting programs.
#pragma once

#include "PathText.h"
#include "Platform.h"

namespace ri {

class Registration {
public:
    Registration(Platform& platform, const Char* systemFolder);
    ~Registration();
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

    // regsvr32.exe from the system folder, named by full path, with the
    // control's path in quotes; waited for, or kept until finish().
    void regsvr32(const Char* options, const Char* path, bool wait);
    // Starts a program; one not waited for is kept until finish(). False
    // when it could not be started; exitCode (when given) receives the exit
    // code of one waited for.
    bool start(const Char* application, Char* commandLine, bool wait, Dword* exitCode = nullptr);
    // Waits up to milliseconds for a registration not waited for, and lets it go.
    void finish(Dword milliseconds);

private:
    Platform& p_;
        const Char* system_folder_;
    Handle process_{};
};

}  // namespace ri
