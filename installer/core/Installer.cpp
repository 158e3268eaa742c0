#include "Installer.h"

#include <cstddef>
#include <cstring>

namespace ri {

namespace {

constexpr const char* kResourceType = "SSM";

// The reader control's main name and its nine fallback names, in order.
constexpr const char* kControlNames[] = {
    "tsplugin.ocx",  "tsplugin1.ocx", "tsplugin2.ocx", "tsplugin3.ocx", "tsplugin4.ocx",
    "tsplugin5.ocx", "tsplugin6.ocx", "tsplugin7.ocx", "tsplugin8.ocx", "tsplugin9.ocx",
};

// The plug-in and its type library: their resources, their names, and the
// names they take beside a plug-in that another process holds.
constexpr const char* kPluginResources[2] = {"NETSCAPE", "NSXPT"};
constexpr const char* kPluginPair[2] = {"nptsplug.dll", "nptsplug.xpt"};
constexpr const char* kFallbackPair[2] = {"nptsplug1.dll", "nptsplug1.xpt"};

// Temporary files have fixed names, one for each file the installer puts
// somewhere: a run that was killed leaves them under names that the next
// run knows and removes. "~riN<tag>.tmp" is the new file before it is moved
// into place, "~riO<tag>.tmp" the earlier one kept aside meanwhile.
struct TempTag {
    const char* name;
    char tag;
};
constexpr TempTag kTempTags[] = {
    {"nptsplug.dll", 'p'},  {"nptsplug.xpt", 'x'}, {"nptsplug1.dll", 'q'},
    {"nptsplug1.xpt", 'y'}, {"tsplugin.ocx", 'c'}, {"ktbreader.exe", 'r'}, {"tsplugin.exe", 't'},
};
constexpr char kOtherTag = 'z';

Dword little_endian_dword(const unsigned char* b) {
    return Dword(b[0]) | Dword(b[1]) << 8 | Dword(b[2]) << 16 | Dword(b[3]) << 24;
}

const char* reason_text(Dword error) {
    switch (error) {
    case ERROR_DISK_FULL_:
    case ERROR_HANDLE_DISK_FULL_: return messages::kDiskFull;
    case ERROR_ACCESS_DENIED_: return messages::kAccessDenied;
    case ERROR_PATH_NOT_FOUND_:
    case ERROR_DIRECTORY_: return messages::kNoFolder;
    case ERROR_SHARING_VIOLATION_:
    case ERROR_LOCK_VIOLATION_: return messages::kInUse;
    case ERROR_INVALID_NAME_: return messages::kBadCharacter;
    case ERROR_BAD_NETPATH_: return messages::kUnreachable;
    case ERROR_CANT_RESOLVE_FILENAME_: return messages::kLinkLoop;
    default: return nullptr;
    }
}

}  // namespace

Installer::Installer(Platform& platform) : p_(platform), cp_(platform) {
    // The Windows folder: %windir% (the environment ignores the name's case);
    // when it is unset, the folder that the system reports. A value too long
    // for MAX_PATH leaves the folder empty, and every path in it is skipped.
    const Dword n = p_.GetEnvironmentVariableA("windir", windows_folder_, MAX_PATH_);
    if (n >= MAX_PATH_) {
        windows_folder_[0] = '\0';
    } else if (n == 0) {
        const Uint m = p_.GetWindowsDirectoryA(windows_folder_, MAX_PATH_);
        if (m == 0 || m >= MAX_PATH_) windows_folder_[0] = '\0';
    }
    const Uint s = p_.GetSystemDirectoryA(system_folder_, MAX_PATH_);
    if (s == 0 || s >= MAX_PATH_) system_folder_[0] = '\0';
}

Installer::~Installer() { finish_registration(0); }

// One installer at a time: a second one started meanwhile says so and ends.
// Another user's installer has the mutex when it cannot even be opened.
void Installer::run() {
    const Handle instance = p_.CreateMutexA(kInstanceMutex);
    const Dword error = p_.GetLastError();
    if (instance == Handle{} ? error == ERROR_ACCESS_DENIED_ : error == ERROR_ALREADY_EXISTS_) {
        message(messages::kAlreadyRunning, messages::kInstallerCaption);
    } else {
        remove_leftovers(windows_folder_);
        version_gate();
        if (browser_check()) {
            plugin_files();
            reader_control();
        }
        standalone_reader();
        finish_registration(kRegistrationWaitMs);
    }
    if (instance != Handle{}) p_.CloseHandle(instance);
}

// Step 1: HKLM\SOFTWARE\Classes\.qvx "Version" as a REG_DWORD above 5612 means
// up to date; no key, no value, a value of another type or size means outdated.
// At the version carried each later step also checks that its own files are
// the ones carried; a newer reader is left alone altogether (its files differ
// from ours, and registering ours would lower its Version).
void Installer::version_gate() {
    flags_.update_needed = true;
    Key software{}, classes{}, qvx{};
    if (p_.RegOpenKeyExA(HKEY_LOCAL_MACHINE_, "SOFTWARE", 0, &software) != ERROR_SUCCESS_) return;
    if (p_.RegOpenKeyExA(software, "Classes", 0, &classes) == ERROR_SUCCESS_) {
        if (p_.RegOpenKeyExA(classes, ".qvx", 0, &qvx) == ERROR_SUCCESS_) {
            unsigned char data[4] = {};
            Dword type = 0;
            Dword size = sizeof data;
            const Long rc = p_.RegQueryValueExA(qvx, "Version", &type, data, &size);
            p_.RegCloseKey(qvx);
            if (rc == ERROR_SUCCESS_ && type == REG_DWORD_ && size == sizeof data) {
                const Dword version = little_endian_dword(data);
                flags_.update_needed = version <= kLastOutdatedVersion;
                flags_.newer_installed = version > kCarriedVersion;
            }
        }
        p_.RegCloseKey(classes);
    }
    p_.RegCloseKey(software);
}

// Step 2: "wininet.dll" and the libraries it imports from the system folder
// only, never through the DLL search path (which would start with the
// installer's own folder). A system without the search flags gets it by its
// full path.
bool Installer::browser_check() {
    if (p_.LoadLibraryExA("wininet.dll", LOAD_LIBRARY_SEARCH_SYSTEM32_) != Module{}) return true;
    char wininet[MAX_PATH_];
    if (p_.GetLastError() == ERROR_INVALID_PARAMETER_ && join(wininet, system_folder_, "wininet.dll") &&
        p_.LoadLibraryA(wininet) != Module{})
        return true;
    message(messages::kM1Text, messages::kM1Caption);
    return false;
}

// Step 3: the plug-in pair into the Windows folder, then into every plug-in
// folder; skipped when the reader is up to date and the Windows folder and
// every plug-in folder hold the pair carried. A pair that could not be
// written is not placed: the copies would spread the earlier one.
void Installer::plugin_files() {
    if (flags_.newer_installed ||
        (!flags_.update_needed && pair_current(windows_folder_) && browser_plugins_current()))
        return;
    installed_something_ = true;
    Dword error[2] = {};
    if (put_pair(windows_folder_, kPluginPair, true, error))
        place_browser_plugins();
    else
        record_pair_failures(windows_folder_, error);
}

// Step 4: the reader control under its main name or the first fallback name
// that can take it, then registered; skipped when the reader is up to date
// and tsplugin.ocx is the control carried. The new control is written beside
// its names first; when that fails, the earlier control stays as it was,
// registered, and nothing is deleted.
void Installer::reader_control() {
    if (flags_.newer_installed || (!flags_.update_needed && windows_file_current(kControlNames[0], "IEINST")))
        return;
    installed_something_ = true;
    flags_.control_in_use = false;

    char target[MAX_PATH_];
    windows_path(target, kControlNames[0]);
    char prepared[MAX_PATH_] = {};
    Dword error = 0;
    const WriteResult written = write_temporary("IEINST", windows_folder_, kControlNames[0], prepared, &error);
    if (written == WriteResult::NotCreated) {
        if (target[0] != '\0') record_failure(target, error);
        return;
    }
    delete_control_files();

    // The target is the file just put in place; tsplugin.ocx when there is no
    // control to write; tsplugin9.ocx, the last name tried, when no name
    // could take it.
    if (written == WriteResult::Written) {
        bool placed = false;
        for (const char* name : kControlNames) {
            windows_path(target, name);
            if (target[0] != '\0' && p_.MoveFileExA(prepared, target, MOVEFILE_REPLACE_EXISTING_)) {
                placed = true;
                break;
            }
            // A main name that no other process holds and still cannot be
            // replaced: the control goes in under a fallback name, and the
            // user is told why the main one kept the earlier control.
            const Dword moveError = p_.GetLastError();
            if (name == kControlNames[0] && target[0] != '\0' && !held_by_another_process(target, moveError))
                record_failure(target, moveError);
            run_regsvr32("/u /s", target, true);
        }
        if (!placed) p_.DeleteFileA(prepared);
    }
    run_regsvr32("/s", target, false);
}

void Installer::delete_control_files() {
    for (const char* name : kControlNames) {
        char path[MAX_PATH_];
        if (windows_path(path, name) && !p_.DeleteFileA(path) && held_by_another_process(path, p_.GetLastError()))
            flags_.control_in_use = true;
    }
}

// After a failed deletion or replacement: is the file held by another
// process? A sharing violation says so. Access denied comes both from a
// module that a process has loaded and from a file that may not be changed;
// a loaded module alone refuses to be opened for writing even with full
// sharing.
bool Installer::held_by_another_process(const char* path, Dword error) {
    if (error == ERROR_SHARING_VIOLATION_) return true;
    if (error != ERROR_ACCESS_DENIED_) return false;
    const Handle file = p_.CreateFileA(path, GENERIC_WRITE_, FILE_SHARE_READ_ | FILE_SHARE_WRITE_ | FILE_SHARE_DELETE_,
                                       OPEN_EXISTING_, FILE_ATTRIBUTE_NORMAL_);
    if (file != INVALID_HANDLE_VALUE_) {
        p_.CloseHandle(file);
        return false;
    }
    return p_.GetLastError() == ERROR_SHARING_VIOLATION_;
}

// Step 5: the standalone reader, skipped when the reader is up to date, the
// program carried is in the Windows folder and has installed tsplugin.exe.
// Then the in-use messages and the report of what could not be done; "up to
// date" only when the run found nothing to do. When the reader could not be
// written, the installed one (tsplugin.exe) stays and nothing is started.
void Installer::standalone_reader() {
    char path[MAX_PATH_], installed[MAX_PATH_];
    const bool haveInstalled = windows_path(installed, "tsplugin.exe") && file_exists(installed);
    if (flags_.newer_installed ||
        (!flags_.update_needed && haveInstalled && windows_file_current("ktbreader.exe", "STANDALONE"))) {
        if (!installed_something_ && failure_count_ == 0) message(messages::kM2Text, messages::kInstallerCaption);
    } else if (windows_path(path, "ktbreader.exe")) {
        // The installed reader is moved aside while the new one is written:
        // a run killed meanwhile leaves no tsplugin.exe, so the next run
        // repeats this step. A write that fails puts it back.
        char aside[MAX_PATH_] = {};
        if (haveInstalled && temp_path(aside, windows_folder_, "tsplugin.exe", true) &&
            !p_.MoveFileExA(installed, aside, MOVEFILE_REPLACE_EXISTING_))
            aside[0] = '\0';
        Dword error = 0;
        const WriteResult reader = write_resource_file("STANDALONE", path, &error);
        if (reader == WriteResult::NotCreated) {
            if (aside[0] != '\0') p_.MoveFileExA(aside, installed, MOVEFILE_REPLACE_EXISTING_);
            record_failure(path, error);
        } else {
            p_.DeleteFileA(aside[0] != '\0' ? aside : installed);
            char commandLine[MAX_PATH_ + 2];
            std::size_t length = 0;
            append(commandLine, sizeof commandLine, length, "\"");
            append(commandLine, sizeof commandLine, length, path);
            append(commandLine, sizeof commandLine, length, "\"");
            start_and_maybe_wait(path, commandLine, true);
        }
    }
    if (flags_.control_in_use) message(messages::kM3Text, messages::kInstallerCaption);
    if (flags_.plugin_in_use) message(messages::kM4Text, messages::kInstallerCaption);
    if (failure_count_ > 0) report_failures();
}

// A file that could not be written: was an earlier one kept there, and is
// its "folder" a file?
void Installer::record_failure(const char* path, Dword error, const char* reason, bool folder, bool key) {
    if (!folder && !key) {
        const Dword attributes = p_.GetFileAttributesA(path);
        char parent[MAX_PATH_];
        if (attributes != INVALID_FILE_ATTRIBUTES_ && (attributes & FILE_ATTRIBUTE_DIRECTORY_) == 0) {
            earlier_kept_ = true;
        } else if (reason == nullptr && (error == ERROR_PATH_NOT_FOUND_ || error == ERROR_DIRECTORY_) &&
                   folder_of(parent, path, cp_)) {
            const Dword folderAttributes = p_.GetFileAttributesA(parent);
            if (folderAttributes != INVALID_FILE_ATTRIBUTES_ && (folderAttributes & FILE_ATTRIBUTE_DIRECTORY_) == 0)
                reason = messages::kFolderIsFile;
        }
    }
    if (failure_count_ < kMaxReportedFailures) {
        WriteFailure& f = failures_[failure_count_];
        std::size_t n = std::strlen(path);
        if (n >= MAX_PATH_) n = MAX_PATH_ - 1;
        std::memcpy(f.path, path, n);
        f.path[n] = '\0';
        f.error = error;
        f.reason = reason;
        f.folder = folder;
        f.key = key;
    } else {
        ++(folder || key ? more_folders_ : more_files_);
    }
    ++failure_count_;
}

// Each file of a pair that could not be put into folder.
void Installer::record_pair_failures(const char* folder, const Dword (&error)[2]) {
    for (int i = 0; i < 2; ++i) {
        char path[MAX_PATH_];
        if (error[i] != 0 && join(path, folder, kPluginPair[i])) record_failure(path, error[i]);
    }
}

// One message naming each file that could not be written and each plug-in
// folder that got no copy, and why.
void Installer::report_failures() {
    char text[kMaxReportedFailures * (MAX_PATH_ + 48) + 512];
    std::size_t length = 0;
    append(text, sizeof text, length, messages::kIncomplete);
    const int named = failure_count_ < kMaxReportedFailures ? failure_count_ : kMaxReportedFailures;
    const char* const headers[3] = {messages::kFilesHeader, messages::kFoldersHeader, messages::kKeysHeader};
    for (int section = 0; section < 3; ++section) {
        const bool folders = section == 1;
        const int more = section == 0 ? more_files_ : section == 1 ? more_folders_ : 0;
        bool listed = false;
        for (int i = 0; i < named; ++i) {
            const WriteFailure& f = failures_[i];
            if ((f.key ? 2 : f.folder ? 1 : 0) != section) continue;
            if (!listed) append(text, sizeof text, length, headers[section]);
            listed = true;
            const char* reason = f.reason ? f.reason : reason_text(f.error);
            append(text, sizeof text, length, f.path);
            append(text, sizeof text, length, " (");
            if (reason)
                append(text, sizeof text, length, reason);
            else
                append(text, sizeof text, length, messages::kOtherError) &&
                    append_number(text, sizeof text, length, f.error);
            append(text, sizeof text, length, ")\n");
        }
        if (more > 0) {
            if (!listed) append(text, sizeof text, length, headers[section]);
            append(text, sizeof text, length, folders ? messages::kMoreFolders : messages::kMoreFiles);
        }
        if (listed || more > 0) append(text, sizeof text, length, "\n");
    }
    if (earlier_kept_) append(text, sizeof text, length, messages::kKeptFooter);
    append(text, sizeof text, length, messages::kRetryFooter);
    message(text, messages::kInstallerCaption);
}

// Registers or unregisters one control file: regsvr32.exe from the system
// folder, named by full path, with the file's path in quotes.
void Installer::run_regsvr32(const char* options, const char* path, bool wait) {
    char application[MAX_PATH_];
    if (path[0] == '\0' || !join(application, system_folder_, "regsvr32.exe")) return;
    char commandLine[MAX_PATH_ + 32];
    std::size_t length = 0;
    if (append(commandLine, sizeof commandLine, length, "regsvr32.exe ") &&
        append(commandLine, sizeof commandLine, length, options) &&
        append(commandLine, sizeof commandLine, length, " \"") &&
        append(commandLine, sizeof commandLine, length, path) &&
        append(commandLine, sizeof commandLine, length, "\""))
        start_and_maybe_wait(application, commandLine, wait);
}

// A process not waited for (the registration) is kept until the run ends.
void Installer::start_and_maybe_wait(const char* application, char* commandLine, bool wait) {
    ProcessInformation info;
    if (!p_.CreateProcessA(application, commandLine, &info)) return;
    p_.CloseHandle(info.thread);
    if (wait) {
        p_.WaitForSingleObject(info.process, INFINITE_);
        p_.CloseHandle(info.process);
    } else {
        finish_registration(0);
        registration_ = info.process;
    }
}

// Waits up to milliseconds for the registration to end, and lets it go.
void Installer::finish_registration(Dword milliseconds) {
    if (registration_ == Handle{}) return;
    if (milliseconds != 0) p_.WaitForSingleObject(registration_, milliseconds);
    p_.CloseHandle(registration_);
    registration_ = Handle{};
}

const void* Installer::resource_data(const char* resource, Dword* size) {
    const Resource found = p_.FindResourceA(resource, kResourceType);
    if (found == Resource{}) return nullptr;
    *size = p_.SizeofResource(found);
    const Global loaded = p_.LoadResource(found);
    return loaded == Global{} ? nullptr : p_.LockResource(loaded);
}

WriteResult Installer::write_resource_file(const char* resource, const char* path, Dword* error) {
    Dword ignored = 0;
    if (error == nullptr) error = &ignored;
    char folder[MAX_PATH_], temp[MAX_PATH_];
    if (!folder_of(folder, path, cp_)) {
        if (p_.FindResourceA(resource, kResourceType) == Resource{}) return WriteResult::NoResource;
        *error = ERROR_PATH_NOT_FOUND_;
        return WriteResult::NotCreated;
    }
    const WriteResult written = write_temporary(resource, folder, file_name_of(path, cp_), temp, error);
    if (written != WriteResult::Written) return written;
    if (p_.MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING_)) return WriteResult::Written;
    *error = p_.GetLastError();
    p_.DeleteFileA(temp);
    return WriteResult::NotCreated;
}

// Writes the resource into the temporary file for name in folder. A write
// that fails or writes short removes that file again.
WriteResult Installer::write_temporary(const char* resource, const char* folder, const char* name,
                                       char (&temp)[MAX_PATH_], Dword* error) {
    temp[0] = '\0';
    Dword size = 0;
    const void* data = resource_data(resource, &size);
    if (data == nullptr) return WriteResult::NoResource;
    if (folder[0] == '\0') {
        *error = ERROR_PATH_NOT_FOUND_;
        return WriteResult::NotCreated;
    }
    if (!temp_path(temp, folder, name, false)) {
        *error = ERROR_PATH_NOT_FOUND_;
        return WriteResult::NotCreated;
    }
    const Handle file = p_.CreateFileA(temp, GENERIC_WRITE_, 0, CREATE_ALWAYS_, FILE_ATTRIBUTE_NORMAL_);
    bool ok = false;
    if (file == INVALID_HANDLE_VALUE_) {
        *error = p_.GetLastError();
    } else {
        Dword written = 0;
        if (!p_.WriteFile(file, data, size, &written))
            *error = p_.GetLastError();
        else if (written != size)
            *error = ERROR_DISK_FULL_;  // what a short write means
        else
            ok = true;
        if (!p_.CloseHandle(file) && ok) {  // data that could not be flushed
            ok = false;
            *error = p_.GetLastError();
        }
    }
    if (ok) return WriteResult::Written;
    p_.DeleteFileA(temp);
    temp[0] = '\0';
    return WriteResult::NotCreated;
}

// Copies source into the temporary file for name in folder; the caller
// removes it.
bool Installer::copy_temporary(const char* source, const char* folder, const char* name, char (&temp)[MAX_PATH_],
                               Dword* error) {
    if (!temp_path(temp, folder, name, false)) {
        *error = ERROR_PATH_NOT_FOUND_;
        return false;
    }
    if (p_.CopyFileA(source, temp, false)) return true;
    *error = p_.GetLastError();
    return false;
}

// Puts the plug-in pair into folder under names: each file first into a new
// file there (from the resources, or copied from the Windows folder), then
// both moved into place. error[i] receives why file i could not be put
// there; false with no error when there is nothing to write.
bool Installer::put_pair(const char* folder, const char* const names[2], bool fromResources, Dword (&error)[2]) {
    error[0] = error[1] = 0;
    char temp[2][MAX_PATH_] = {};
    bool ready = true;
    for (int i = 0; i < 2; ++i) {
        char source[MAX_PATH_];
        if (fromResources)
            ready = write_temporary(kPluginResources[i], folder, names[i], temp[i], &error[i]) ==
                        WriteResult::Written &&
                    ready;
        else
            ready = windows_path(source, kPluginPair[i]) &&
                    copy_temporary(source, folder, names[i], temp[i], &error[i]) && ready;
    }
    const bool ok = ready && replace_pair(folder, names, temp, error);
    for (const char* t : temp)
        if (t[0] != '\0') p_.DeleteFileA(t);  // still there only when it was not moved into place
    return ok;
}

// Moves the two new files over folder\names[0] and folder\names[1]: both,
// or neither. The type library goes first, the earlier one kept aside
// under a new name until the plug-in is in place and put back if the
// plug-in cannot be. The plug-in itself is only ever replaced, never moved
// aside: a loaded module can be renamed, but not overwritten.
bool Installer::replace_pair(const char* folder, const char* const names[2], char (&temp)[2][MAX_PATH_],
                             Dword (&error)[2]) {
    char target[2][MAX_PATH_], kept[MAX_PATH_];
    if (!join(target[0], folder, names[0]) || !join(target[1], folder, names[1])) return false;
    // A read-only type library could be moved aside but not removed after.
    const Dword attributes = p_.GetFileAttributesA(target[1]);
    if (attributes != INVALID_FILE_ATTRIBUTES_ && (attributes & FILE_ATTRIBUTE_READONLY_)) {
        error[1] = ERROR_ACCESS_DENIED_;
        return false;
    }
    if (!temp_path(kept, folder, names[1], true)) {
        error[1] = ERROR_PATH_NOT_FOUND_;
        return false;
    }
    const bool keptEarlier = p_.MoveFileExA(target[1], kept, MOVEFILE_REPLACE_EXISTING_);
    if (!keptEarlier) {
        const Dword e = p_.GetLastError();
        if (e != ERROR_FILE_NOT_FOUND_) {
            error[1] = e;
            return false;
        }
    }
    bool ok = false;
    if (!p_.MoveFileExA(temp[1], target[1], MOVEFILE_REPLACE_EXISTING_))
        error[1] = p_.GetLastError();
    else if (!p_.MoveFileExA(temp[0], target[0], MOVEFILE_REPLACE_EXISTING_))
        error[0] = p_.GetLastError();
    else
        ok = true;
    if (keptEarlier)
        ok ? p_.DeleteFileA(kept) : p_.MoveFileExA(kept, target[1], MOVEFILE_REPLACE_EXISTING_);
    else if (error[0] != 0)
        p_.DeleteFileA(target[1]);
    return ok;
}

// Does folder hold the pair carried?
bool Installer::pair_current(const char* folder) {
    for (int i = 0; i < 2; ++i) {
        char path[MAX_PATH_];
        if (!join(path, folder, kPluginPair[i]) || !holds_resource(path, kPluginResources[i])) return false;
    }
    return true;
}

bool Installer::holds_resource(const char* path, const char* resource) {
    Dword size = 0;
    const auto* data = static_cast<const unsigned char*>(resource_data(resource, &size));
    if (data == nullptr) return true;
    const Handle file = p_.CreateFileA(path, GENERIC_READ_, FILE_SHARE_READ_ | FILE_SHARE_WRITE_, OPEN_EXISTING_,
                                       FILE_ATTRIBUTE_NORMAL_);
    if (file == INVALID_HANDLE_VALUE_) return false;
    unsigned char buffer[4096];
    Dword offset = 0, got = 0;
    bool same = true;
    do {
        same = p_.ReadFile(file, buffer, sizeof buffer, &got) && got <= size - offset &&
               std::memcmp(buffer, data + offset, got) == 0;
        offset += got;
    } while (same && got > 0);
    p_.CloseHandle(file);
    return same && offset == size;
}

// A file exists when it can be opened for reading, as fopen(path, "r") would.
bool Installer::file_exists(const char* path) {
    if (path[0] == '\0') return false;
    const Handle file = p_.CreateFileA(path, GENERIC_READ_, FILE_SHARE_READ_ | FILE_SHARE_WRITE_,
                                       OPEN_EXISTING_, FILE_ATTRIBUTE_NORMAL_);
    if (file == INVALID_HANDLE_VALUE_) return false;
    p_.CloseHandle(file);
    return true;
}

bool Installer::windows_path(char (&out)[MAX_PATH_], const char* fileName) const {
    return join(out, windows_folder_, fileName);
}

bool Installer::windows_file_current(const char* fileName, const char* resource) {
    char path[MAX_PATH_];
    return windows_path(path, fileName) && holds_resource(path, resource);
}

bool Installer::temp_path(char (&out)[MAX_PATH_], const char* folder, const char* name, bool kept) const {
    char tag = kOtherTag;
    for (const TempTag& t : kTempTags)
        if (same_name(t.name, name)) tag = t.tag;
    const char file[] = {'~', 'r', 'i', kept ? 'O' : 'N', tag, '.', 't', 'm', 'p', '\0'};
    return join(out, folder, file);
}

// Removes the temporary files that a run killed half-way left in folder.
void Installer::remove_leftovers(const char* folder) {
    if (folder[0] == '\0') return;
    for (const TempTag& t : kTempTags)
        for (int kept = 0; kept < 2; ++kept) {
            char path[MAX_PATH_];
            if (temp_path(path, folder, t.name, kept == 1)) p_.DeleteFileA(path);
        }
}

void Installer::message(const char* text, const char* caption) {
    p_.MessageBoxA(NO_OWNER, text, caption, MB_OK_);
}

bool Installer::browser_plugins_current() {
    checking_ = true;
    plugins_current_ = true;
    place_browser_plugins();
    checking_ = false;
    return plugins_current_;
}

// Copies the plug-in pair into every folder that a Mozilla-family browser
// names in the registry: the Mozilla key of HKLM (or, only when HKLM has
// none, of HKCU) for "Extensions" keys, the Netscape key of HKLM for "Main".
void Installer::place_browser_plugins() {
    if (!checking_) flags_.plugin_in_use = false;

    Key software{};
    if (p_.RegOpenKeyExA(HKEY_LOCAL_MACHINE_, "SOFTWARE", 0, &software) != ERROR_SUCCESS_) return;
    Key mozilla{};
    Key mozillaRoot = HKEY_LOCAL_MACHINE_;
    bool haveMozilla = p_.RegOpenKeyExA(software, "Mozilla", 0, &mozilla) == ERROR_SUCCESS_;
    if (!haveMozilla) {
        mozillaRoot = HKEY_CURRENT_USER_;
        p_.RegCloseKey(software);
        if (p_.RegOpenKeyExA(HKEY_CURRENT_USER_, "SOFTWARE", 0, &software) != ERROR_SUCCESS_)
            software = Key{};
        else
            haveMozilla = p_.RegOpenKeyExA(software, "Mozilla", 0, &mozilla) == ERROR_SUCCESS_;
    }
    keys_left_ = kMaxKeysVisited;
    walk_done_ = false;
    key_path_length_ = 0;
    append(key_path_, sizeof key_path_, key_path_length_,
           mozillaRoot == HKEY_LOCAL_MACHINE_ ? "HKEY_LOCAL_MACHINE\\SOFTWARE\\Mozilla"
                                              : "HKEY_CURRENT_USER\\SOFTWARE\\Mozilla");
    if (haveMozilla) walk_plugin_keys(mozilla, "Extensions", PluginFamily::Mozilla);
    if (software != Key{}) p_.RegCloseKey(software);
    if (checking_ && !plugins_current_) return;  // the answer is known

    if (p_.RegOpenKeyExA(HKEY_LOCAL_MACHINE_, "SOFTWARE", 0, &software) != ERROR_SUCCESS_) return;
    Key netscape{};
    keys_left_ = kMaxKeysVisited;
    walk_done_ = false;
    key_path_length_ = 0;
    append(key_path_, sizeof key_path_, key_path_length_, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Netscape");
    if (p_.RegOpenKeyExA(software, "Netscape", 0, &netscape) == ERROR_SUCCESS_)
        walk_plugin_keys(netscape, "Main", PluginFamily::Netscape);
    p_.RegCloseKey(software);
}

// Walks the keys below key (which it closes), down to kShapeDepth levels,
// and uses the folder named by each key called sought (matched as Windows
// matches key names, without regard to case). Keys of that name are not
// walked into; link keys are not followed; subkey names over
// kSubkeyNameChars are skipped. The family's walk stops after
// kMaxKeysVisited keys, and says where.
void Installer::walk_plugin_keys(Key key, const char* sought, PluginFamily family, int depth) {
    char name[kSubkeyNameChars + 1];
    for (Dword index = 0; !walk_done_; ++index) {
        Dword nameSize = sizeof name;
        const Long rc = p_.RegEnumKeyExA(key, index, name, &nameSize);
        if (rc != ERROR_SUCCESS_ && rc != Long(ERROR_MORE_DATA_)) break;
        if (keys_left_ == 0) {
            search_stopped();
            break;
        }
        --keys_left_;
        if (rc == Long(ERROR_MORE_DATA_)) continue;
        if (nameSize >= sizeof name) break;
        name[nameSize] = '\0';
        const bool found = same_name(name, sought);
        Key subkey{};
        if ((!found && depth + 1 >= kShapeDepth) ||
            p_.RegOpenKeyExA(key, name, REG_OPTION_OPEN_LINK_, &subkey) != ERROR_SUCCESS_)
            continue;
        if (is_link(subkey)) {
            p_.RegCloseKey(subkey);
        } else if (found) {
            visit_plugin_folder(subkey, family);
            p_.RegCloseKey(subkey);
        } else {
            const std::size_t pathLength = key_path_length_;
            if (!(append(key_path_, sizeof key_path_, key_path_length_, "\\") &&
                  append(key_path_, sizeof key_path_, key_path_length_, name)))
                key_path_[key_path_length_] = '\0';
            walk_plugin_keys(subkey, sought, family, depth + 1);
            key_path_length_ = pathLength;
            key_path_[key_path_length_] = '\0';
        }
    }
    p_.RegCloseKey(key);
}

// The family's budget of keys is spent below the key being walked: the
// rest of its keys are not searched. Placing, that is reported; checking,
// the copies cannot be known to be current.
void Installer::search_stopped() {
    walk_done_ = true;
    if (checking_)
        plugins_current_ = false;
    else
        record_failure(key_path_, 0, messages::kSearchStopped, false, true);
}

// A key opened with REG_OPTION_OPEN_LINK_ is a link when it holds the link's
// target as "SymbolicLinkValue" of type REG_LINK.
bool Installer::is_link(Key key) {
    Dword type = 0;
    Dword size = 0;
    return p_.RegQueryValueExA(key, "SymbolicLinkValue", &type, nullptr, &size) == ERROR_SUCCESS_ &&
           type == REG_LINK_;
}

// Reads the family's folder value from a key of the sought name, the first
// of its values that can be read (missing or over kFolderValueBytes: not),
// and places the pair into that folder, reports why it cannot, or (while
// checking) finds out whether the folder holds the pair and no fallback pair.
void Installer::visit_plugin_folder(Key key, PluginFamily family) {
    const char* const names[2] = {family == PluginFamily::Mozilla ? "Plugins" : "Plugins Directory",
                                  family == PluginFamily::Mozilla ? nullptr : "Install Directory"};
    unsigned char value[kFolderValueBytes + 1];
    Dword type = 0, size = 0;
    int i = 0;
    for (; i < 2 && names[i] != nullptr; ++i) {
        size = kFolderValueBytes;
        if (p_.RegQueryValueExA(key, names[i], &type, value, &size) == ERROR_SUCCESS_ && size <= kFolderValueBytes)
            break;
    }
    if (i == 2 || names[i] == nullptr) return;
    value[size] = '\0';  // whether or not the stored string had its terminator

    char folder[MAX_PATH_], fallback[MAX_PATH_];
    const char* reason = nullptr;
    Dword error = 0;
    const FolderUse use = plugin_folder(value, type, folder, &reason, &error);
    if (use == FolderUse::Use) remove_leftovers(folder);
    if (checking_) {
        // A folder that the last run reported is not current either: the
        // report asked for the cause to be corrected and the run repeated.
        if (use == FolderUse::Report ||
            (use == FolderUse::Use &&
             (!pair_current(folder) || (join(fallback, folder, kFallbackPair[0]) && file_exists(fallback))))) {
            plugins_current_ = false;
            walk_done_ = true;  // the answer is known
        }
    } else if (use == FolderUse::Use) {
        copy_plugin_to_folder(folder);
    } else if (use == FolderUse::Report) {
        record_failure(folder, error, reason, true);
    }
}

// The folder that a plug-in value names, made usable: blanks around it and
// one pair of quotes removed, %variables% expanded, '/' taken as '\'. Skip:
// no folder to place into (a value that is not text, empty, the Windows
// folder, a folder that does not exist). Report: a folder that cannot take
// the pair, and why (folder holds what to show).
Installer::FolderUse Installer::plugin_folder(const unsigned char* value, Dword type, char (&folder)[MAX_PATH_],
                                              const char** reason, Dword* error) {
    folder[0] = '\0';
    if (type != REG_SZ_ && type != REG_EXPAND_SZ_) return FolderUse::Skip;
    char text[kFolderValueBytes + 1], expanded[kFolderValueBytes + 1], longest[MAX_PATH_];
    std::strcpy(text, reinterpret_cast<const char*>(value));
    trim_blanks(text);
    std::size_t n = std::strlen(text);
    if (n >= 2 && text[0] == '"' && text[n - 1] == '"') {
        text[n - 1] = '\0';
        std::memmove(text, text + 1, n - 1);
        trim_blanks(text);
    }
    const Dword needed = p_.ExpandEnvironmentStringsA(text, expanded, sizeof expanded);
    const char* path = needed > 0 && needed <= sizeof expanded ? expanded : text;
    n = std::strlen(path);
    const std::size_t kept = n < MAX_PATH_ ? n : MAX_PATH_ - 1;
    std::memcpy(folder, path, kept);
    folder[kept] = '\0';
    forward_to_backslashes(folder, cp_);

    // "\\?\C:\..." names the same folder as "C:\..."; a device path names none.
    const char* plain = without_long_prefix(folder);
    if (n == 0 || (is_absolute_path(folder) && same_folder(plain, windows_folder_, cp_))) return FolderUse::Skip;
    if (needed > sizeof expanded || n >= MAX_PATH_ || !join(longest, folder, kFallbackPair[0]))
        *reason = messages::kTooLong;
    else if (is_device_path(folder))
        *reason = messages::kDevicePath;
    else if (has_bad_name_character(plain, cp_))
        *reason = messages::kBadCharacter;
    else if (!is_absolute_path(folder))
        *reason = messages::kNotFullPath;
    if (*reason != nullptr) return FolderUse::Report;

    const Dword attributes = p_.GetFileAttributesA(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES_) {
        *error = p_.GetLastError();
        if (*error == ERROR_FILE_NOT_FOUND_ || *error == ERROR_PATH_NOT_FOUND_) return FolderUse::Skip;
        if (plain[0] == '\\') *reason = messages::kUnreachable;  // the network
        return FolderUse::Report;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY_) == 0) {
        *reason = messages::kNotAFolder;
        return FolderUse::Report;
    }
    return FolderUse::Use;
}

// Copies nptsplug.dll and nptsplug.xpt into folder, both or neither, unless
// it holds them already; then removes a fallback pair left by an earlier
// run. When another process holds the plug-in there, the pair goes in as
// nptsplug1.dll and nptsplug1.xpt instead; any other failure is reported.
void Installer::copy_plugin_to_folder(const char* folder) {
    Dword error[2] = {};
    if (!pair_current(folder) && !put_pair(folder, kPluginPair, false, error)) {
        bool held = false;
        for (int i = 0; i < 2; ++i) {
            char path[MAX_PATH_];
            held = held || (error[i] != 0 && join(path, folder, kPluginPair[i]) &&
                            held_by_another_process(path, error[i]));
        }
        if (!held) {
            record_pair_failures(folder, error);
            return;
        }
        flags_.plugin_in_use = true;
        put_pair(folder, kFallbackPair, false, error);
        return;
    }
    char path[MAX_PATH_];
    if (join(path, folder, kFallbackPair[0]) && !p_.DeleteFileA(path) &&
        held_by_another_process(path, p_.GetLastError()))
        flags_.plugin_in_use = true;
    if (join(path, folder, kFallbackPair[1])) p_.DeleteFileA(path);
}

}  // namespace ri
