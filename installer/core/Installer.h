// The reader installer's one pass: version gate, browser check, plug-in files
// and their placement into the browsers' plug-in folders, the reader control
// with its fallback names and registration, the standalone reader, and the
// closing messages. Written once against Platform; the Win32 program and the
// unit tests run the same code.
#pragma once

#include "FailureReport.h"
#include "FilePlacement.h"
#include "Messages.h"
#include "PathText.h"
#include "Platform.h"
#include "PluginFolders.h"
#include "Registration.h"

namespace ri {

struct RunFlags {
    bool update_needed = false;   // the installed reader is absent or older than the one carried
    bool control_in_use = false;  // an old reader-control file is held open by another process
    bool plugin_in_use = false;   // the plug-in could not be replaced in some plug-in folder
    bool newer_installed = false; // a reader newer than the one carried: left alone
};

// The version carried; an installed "Version" at or below the one before it
// is outdated.
inline constexpr Dword kLastOutdatedVersion = 5612;
inline constexpr Dword kCarriedVersion = kLastOutdatedVersion + 1;

// The named mutex that keeps a second installer from running at once. It is
// held until the registration started without waiting has ended too (at
// most kRegistrationWaitMs after the rest of the run).
inline constexpr const Char* kInstanceMutex = u"Global\\KTBReaderInstaller.QVXReader";
inline constexpr Dword kRegistrationWaitMs = 60000;

// The installer's exit code: 0 when everything is in place (or already
// was); otherwise the sum of the kinds of failure the run reported.
namespace exit_code {
inline constexpr Dword kDone = 0;
inline constexpr Dword kAlreadyRunning = 1;  // another installer is running; nothing was done
inline constexpr Dword kPlugin = 2;          // the plug-in pair: in the Windows folder or a plug-in folder
inline constexpr Dword kControl = 4;         // the reader control
inline constexpr Dword kReader = 8;          // the standalone reader
inline constexpr Dword kNoBrowser = 16;      // no usable Internet Explorer: plug-in and control not installed
inline constexpr Dword kInUse = 32;          // a control or plug-in in use: the new one once the browsers close
}  // namespace exit_code

// Does the command line (the program's name first, as Windows gives it)
// hold the silent switch /S (in either case) as one of its words?
bool has_silent_switch(const Char* commandLine);

class Installer {
public:
    // silent: no message box; each message goes to the log in the user's
    // temporary folder instead.
    explicit Installer(Platform& platform, bool silent = false);
    Installer(const Installer&) = delete;
    Installer& operator=(const Installer&) = delete;

    // Steps 1 to 5 in order, with their skips, unless another installer is
    // running. Returns the exit code.
    Dword run();

    // The five steps, each of which tests can run on its own.
    void version_gate();
    bool browser_check();  // false: M1 shown, plug-in files and reader control skipped
    void plugin_files();
    void reader_control();
    void standalone_reader();  // then the closing messages

    // The second half of step 3: the pair into every plug-in folder.
    void place_browser_plugins();
    // Does every plug-in folder hold the pair carried (and no fallback pair)?
    bool browser_plugins_current();

    RunFlags& flags() { return flags_; }
    Dword failures() const { return failures_; }  // the exit_code bits so far
    const Char* windows_folder() const { return windows_folder_; }
    FilePlacement& files() { return files_; }
    const FailureReport& report() const { return report_; }

private:
    class CheckFolders;
    class PlaceFolders;
    bool windows_path(Char (&out)[MAX_PATH_], const Char* fileName) const;
    bool windows_file_current(const Char* fileName, const Char* resource);
    void delete_control_files(const Char* except);
    void install_reader(const Char* path, const Char* installed);
    void recover_kept_reader();
    void copy_plugin_to_folder(const Char* folder);
    void record(Dword kind, const Char* path, Dword error, const Char* reason = nullptr);
    void message(const Char* text, const Char* caption);
    void open_log();
    void write_log(const Char* text);
    void close_log(Dword code);

    Platform& p_;
    RunFlags flags_;
    Char windows_folder_[MAX_PATH_] = {};
    Char system_folder_[MAX_PATH_] = {};
    FilePlacement files_;
    FailureReport report_;
    Registration registration_;
    PluginFolders folders_;
    Dword failures_ = 0;             // exit_code bits
    bool reader_interrupted_ = false;  // a run ended before the reader had installed itself
    bool silent_;
    Handle log_ = INVALID_HANDLE_VALUE_;
};

}  // namespace ri
