// The reader installer's one pass: version gate, browser check, plug-in files
// and their placement into the browsers' plug-in folders, the reader control
// with its fallback names and registration, the standalone reader, and the
// closing messages. Written once against Platform; the Win32 program and the
// unit tests run the same code.
#pragma once

#include "Platform.h"

namespace ri {

struct RunFlags {
    bool update_needed = false;   // the installed reader is absent or older than the one carried
    bool control_in_use = false;  // an old reader-control file is held open by another process
    bool plugin_in_use = false;   // the plug-in could not be replaced in some plug-in folder
};

// The version carried; an installed "Version" at or below the one before it
// is outdated.
inline constexpr Dword kLastOutdatedVersion = 5612;

// Limits that keep every buffer in bounds and the registry walk finite.
inline constexpr Dword kSubkeyNameChars = 1000;   // longer subkey names are skipped
inline constexpr Dword kFolderValueBytes = MAX_PATH_;  // longer folder values are unreadable
inline constexpr int kMaxWalkDepth = 64;          // keys deeper than this below the root are not visited
inline constexpr int kMaxKeysVisited = 4096;      // subkeys enumerated per browser family, at most

// Files that could not be written, for the closing message; more than
// kMaxReportedFailures are counted, not named.
inline constexpr int kMaxReportedFailures = 8;
struct WriteFailure {
    char path[MAX_PATH_];
    Dword error;
};

enum class PluginFamily { Mozilla, Netscape };

enum class WriteResult { Written, NotCreated, NoResource };

class Installer {
public:
    explicit Installer(Platform& platform);

    // Steps 1 to 5 in order, with their skips; the exit code is always 0.
    void run();

    // The steps and routines, public so that tests can drive one at a time.
    void version_gate();
    bool browser_check();  // false: M1 shown, plug-in files and reader control skipped
    void plugin_files();
    void reader_control();
    void standalone_reader();

    void place_browser_plugins();
    void walk_plugin_keys(Key key, const char* sought, PluginFamily family, int depth = 0);
    void copy_plugin_to_folder(const char* folder);

    // Writes the "SSM" resource into a new file in the folder of path, then
    // moves it into place over path. Whatever fails, the file that was at
    // path stays as it was and no partial file is left; error receives the
    // Windows error of the failed call.
    WriteResult write_resource_file(const char* resource, const char* path, Dword* error = nullptr);
    bool file_exists(const char* path);

    RunFlags& flags() { return flags_; }
    const char* windows_folder() const { return windows_folder_; }
    int write_failures() const { return failure_count_; }

private:
    bool windows_path(char (&out)[MAX_PATH_], const char* fileName) const;
    bool windows_file_exists(const char* fileName);
    WriteResult write_temporary(const char* resource, const char* folder, char (&temp)[MAX_PATH_], Dword* error);
    bool copy_into_place(const char* source, const char* folder, const char* target, Dword* error);
    bool held_by_another_process(const char* path, Dword deleteError);
    bool is_link(Key key);
    bool skipped_folder(const char* folder) const;
    void delete_control_files();
    void run_regsvr32(const char* options, const char* path, bool wait);
    void start_and_maybe_wait(const char* application, char* commandLine, bool wait);
    bool read_folder_value(Key key, const char* valueName, char (&folder)[MAX_PATH_]);
    void record_failure(const char* path, Dword error);
    void report_failures();
    void message(const char* text, const char* caption);

    Platform& p_;
    RunFlags flags_;
    char windows_folder_[MAX_PATH_] = {};
    char system_folder_[MAX_PATH_] = {};
    int keys_left_ = kMaxKeysVisited;
    WriteFailure failures_[kMaxReportedFailures] = {};
    int failure_count_ = 0;
};

// True for a path that names its drive or share: "X:\\..." or "\\\\server\\...".
bool is_absolute_path(const char* path);

// Joins folder and file name with one backslash (none added when the folder
// already ends with one). False, and out left empty, when the result would
// not fit in MAX_PATH or the folder is empty.
bool join_path(char (&out)[MAX_PATH_], const char* folder, const char* fileName);

// The texts of the four messages.
namespace messages {
inline constexpr const char* kInstallerCaption = "KTB Reader Installer";
inline constexpr const char* kM1Caption = "This software requires Internet Explorer";
inline constexpr const char* kM1Text =
    "To view Tessary Books inside a browser, the QVX Reader requires\n"
    "an up-to-date version of Internet Explorer (v4 or above).\n"
    "\n"
    "Please upgrade Internet Explorer and then re-install the Reader.";
inline constexpr const char* kM2Text = "Your QVX Reader is already up-to-date";
inline constexpr const char* kM3Text =
    "The Internet Explorer plugin is currently in use.\n"
    "The new plugin will not be available until you close all\n"
    "Internet Explorer sessions";
inline constexpr const char* kM4Text =
    "The Mozilla plugin is currently in use.\n"
    "The new plugin will not be available until you close all\n"
    "Mozilla (Netscape or Firefox) sessions";

// Shown last when a file could not be written: the header, then one line per
// file ("<path> (<reason>)"), then the footer.
inline constexpr const char* kNotWrittenHeader =
    "The QVX Reader could not be installed completely.\n"
    "These files could not be written:\n"
    "\n";
inline constexpr const char* kNotWrittenFooter =
    "\n"
    "The files that were there before have been kept.\n"
    "Please correct the cause and run the installer again.";
inline constexpr const char* kMoreNotWritten = "and more files\n";
inline constexpr const char* kDiskFull = "the disk is full";
inline constexpr const char* kAccessDenied = "access denied";
inline constexpr const char* kNoFolder = "the folder does not exist";
inline constexpr const char* kInUse = "the file is in use";
inline constexpr const char* kOtherError = "Windows error ";  // then the number
}  // namespace messages

}  // namespace ri
