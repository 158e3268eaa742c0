// The reader installer's one pass: version gate, browser check, plug-in files
// and their placement into the browsers' plug-in folders, the reader control
// with its fallback names and registration, the standalone reader, and the
// closing messages. Written once against Platform; the Win32 program and the
// unit tests run the same code.
#pragma once

#include "PathText.h"
#include "Platform.h"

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

// Limits that keep every buffer in bounds and the registry walk finite.
inline constexpr Dword kSubkeyNameChars = 1000;   // longer subkey names are skipped
inline constexpr Dword kFolderValueBytes = 1024;  // longer folder values are unreadable
// Browsers name their plug-in folder at a known place: below the family's
// key, a product key, a version key, then the key of the sought name
// ("Mozilla Firefox\1.5 (en-US)\Extensions"). The walk looks no deeper.
inline constexpr int kShapeDepth = 3;
inline constexpr int kMaxKeysVisited = 65536;  // subkeys enumerated per browser family, at most

// The named mutex that keeps a second installer from running at once. It is
// held until the registration started without waiting has ended too (at
// most kRegistrationWaitMs after the rest of the run).
inline constexpr const char* kInstanceMutex = "Global\\KTBReaderInstaller.QVXReader";
inline constexpr Dword kRegistrationWaitMs = 60000;

// What could not be done, for the closing message; more than
// kMaxReportedFailures are counted, not named.
inline constexpr int kMaxReportedFailures = 8;
struct WriteFailure {
    char path[MAX_PATH_];
    Dword error;         // the Windows error, when reason is null
    const char* reason;  // why, in words
    bool folder;         // a plug-in folder that got no copy, not a file
    bool key;            // a registry key where the search for plug-in folders stopped
};

enum class PluginFamily { Mozilla, Netscape };

enum class WriteResult { Written, NotCreated, NoResource };

class Installer {
public:
    explicit Installer(Platform& platform);
    ~Installer();
    Installer(const Installer&) = delete;
    Installer& operator=(const Installer&) = delete;

    // Steps 1 to 5 in order, with their skips, unless another installer is
    // running; the exit code is always 0.
    void run();

    // The steps and routines, public so that tests can drive one at a time.
    void version_gate();
    bool browser_check();  // false: M1 shown, plug-in files and reader control skipped
    void plugin_files();
    void reader_control();
    void standalone_reader();

    // Copies the pair into every plug-in folder (checking: only finds out
    // whether every folder holds the carried pair already).
    void place_browser_plugins();
    bool browser_plugins_current();
    void walk_plugin_keys(Key key, const char* sought, PluginFamily family, int depth = 0);
    void copy_plugin_to_folder(const char* folder);

    // Writes the "SSM" resource into a new file in the folder of path, then
    // moves it into place over path. Whatever fails, the file that was at
    // path stays as it was and no partial file is left; error receives the
    // Windows error of the failed call.
    WriteResult write_resource_file(const char* resource, const char* path, Dword* error = nullptr);
    bool file_exists(const char* path);
    // Does the file hold exactly the resource's bytes? A resource the
    // installer does not carry counts as matching.
    bool holds_resource(const char* path, const char* resource);

    RunFlags& flags() { return flags_; }
    const char* windows_folder() const { return windows_folder_; }
    int write_failures() const { return failure_count_; }
    const WriteFailure& failure(int i) const { return failures_[i]; }  // i < kMaxReportedFailures

private:
    enum class FolderUse { Use, Skip, Report };
    bool join(char (&out)[MAX_PATH_], const char* folder, const char* fileName) const {
        return join_path(out, folder, fileName, cp_);
    }
    bool temp_path(char (&out)[MAX_PATH_], const char* folder, const char* name, bool kept) const;
    void remove_leftovers(const char* folder);
    void search_stopped();
    bool windows_path(char (&out)[MAX_PATH_], const char* fileName) const;
    bool windows_file_current(const char* fileName, const char* resource);
    const void* resource_data(const char* resource, Dword* size);
    WriteResult write_temporary(const char* resource, const char* folder, const char* name, char (&temp)[MAX_PATH_],
                                Dword* error);
    bool copy_temporary(const char* source, const char* folder, const char* name, char (&temp)[MAX_PATH_],
                        Dword* error);
    bool put_pair(const char* folder, const char* const names[2], bool fromResources, Dword (&error)[2]);
    bool replace_pair(const char* folder, const char* const names[2], char (&temp)[2][MAX_PATH_],
                      Dword (&error)[2]);
    bool pair_current(const char* folder);
    bool held_by_another_process(const char* path, Dword error);
    bool is_link(Key key);
    FolderUse plugin_folder(const unsigned char* value, Dword type, char (&folder)[MAX_PATH_], const char** reason,
                            Dword* error);
    void visit_plugin_folder(Key key, PluginFamily family);
    void delete_control_files();
    void run_regsvr32(const char* options, const char* path, bool wait);
    void start_and_maybe_wait(const char* application, char* commandLine, bool wait);
    void finish_registration(Dword milliseconds);
    void record_failure(const char* path, Dword error, const char* reason = nullptr, bool folder = false,
                        bool key = false);
    void record_pair_failures(const char* folder, const Dword (&error)[2]);
    void report_failures();
    void message(const char* text, const char* caption);

    Platform& p_;
    CodePage cp_;
    RunFlags flags_;
    char windows_folder_[MAX_PATH_] = {};
    char system_folder_[MAX_PATH_] = {};
    int keys_left_ = kMaxKeysVisited;
    bool checking_ = false;         // the walk only checks the placed copies
    bool walk_done_ = false;        // the family's walk ends (answer known, or budget spent)
    char key_path_[4 * kSubkeyNameChars] = {};  // the key being walked, for the report
    std::size_t key_path_length_ = 0;
    bool earlier_kept_ = false;     // a file that could not be written was there before
    bool plugins_current_ = true;   // what the checking walk found
    bool installed_something_ = false;  // a step after the gate ran
    Handle registration_{};             // the registration run, while it may still run
    WriteFailure failures_[kMaxReportedFailures] = {};
    int failure_count_ = 0;
    int more_files_ = 0;    // failures past kMaxReportedFailures
    int more_folders_ = 0;
};

// The texts of the messages.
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
inline constexpr const char* kAlreadyRunning =
    "The KTB Reader Installer is already running.\n"
    "Please wait until it has finished.";

// Shown last when something could not be installed: the first line, the
// files that could not be written and the plug-in folders that got no copy
// (one line each: "<path> (<reason>)"), then the footer.
inline constexpr const char* kIncomplete = "The QVX Reader could not be installed completely.\n";
inline constexpr const char* kFilesHeader = "These files could not be written:\n\n";
inline constexpr const char* kFoldersHeader = "The browser plug-in was not placed in these folders:\n\n";
inline constexpr const char* kKeysHeader = "The search for browser plug-in folders stopped at these registry keys:\n\n";
inline constexpr const char* kKeptFooter = "The files that were there before have been kept.\n";
inline constexpr const char* kRetryFooter = "Please correct the cause and run the installer again.";
inline constexpr const char* kMoreFiles = "and more files\n";
inline constexpr const char* kMoreFolders = "and more folders\n";
inline constexpr const char* kDiskFull = "the disk is full";
inline constexpr const char* kAccessDenied = "access denied";
inline constexpr const char* kNoFolder = "the folder does not exist";
inline constexpr const char* kInUse = "the file is in use";
inline constexpr const char* kOtherError = "Windows error ";  // then the number
inline constexpr const char* kNotFullPath = "not a full path";
inline constexpr const char* kTooLong = "the path is too long";
inline constexpr const char* kNotAFolder = "not a folder";
inline constexpr const char* kFolderIsFile = "its folder is a file, not a folder";
inline constexpr const char* kLinkLoop = "the path leads round a loop of links";
inline constexpr const char* kDevicePath = "a device path, not a folder";
inline constexpr const char* kSearchStopped = "too many keys below it; the rest was not searched";
inline constexpr const char* kBadCharacter = "a character in it cannot be used";
inline constexpr const char* kUnreachable = "the network location cannot be reached";
}  // namespace messages

}  // namespace ri
