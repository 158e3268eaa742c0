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

// Appends text to a bounded buffer; false when it does not fit.
bool append(char* buffer, std::size_t size, std::size_t& length, const char* text) {
    const std::size_t n = std::strlen(text);
    if (n >= size - length) return false;
    std::memcpy(buffer + length, text, n + 1);
    length += n;
    return true;
}

Dword little_endian_dword(const unsigned char* b) {
    return Dword(b[0]) | Dword(b[1]) << 8 | Dword(b[2]) << 16 | Dword(b[3]) << 24;
}

bool append_number(char* buffer, std::size_t size, std::size_t& length, Dword value) {
    char text[11];
    int n = 10;
    text[n] = '\0';
    do {
        text[--n] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return append(buffer, size, length, text + n);
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Length of a path without its trailing backslashes (a drive root keeps one).
std::size_t trimmed_length(const char* path) {
    std::size_t n = std::strlen(path);
    while (n > 3 && path[n - 1] == '\\') --n;
    return n;
}

// The same folder, compared as Windows compares names: without regard to
// case and to trailing backslashes.
bool same_folder(const char* a, const char* b) {
    const std::size_t n = trimmed_length(a);
    if (n != trimmed_length(b)) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

// The folder part of path (without its last backslash); false when path has none.
bool folder_of(char (&out)[MAX_PATH_], const char* path) {
    const char* slash = std::strrchr(path, '\\');
    if (slash == nullptr) return false;
    std::size_t n = static_cast<std::size_t>(slash - path);
    if (n == 2 && path[1] == ':') ++n;  // "C:\\" stays a root
    if (n >= MAX_PATH_) return false;
    std::memcpy(out, path, n);
    out[n] = '\0';
    return true;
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
    default: return nullptr;
    }
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Removes the blanks at both ends of text.
void trim_blanks(char* text) {
    std::size_t n = std::strlen(text);
    while (n > 0 && is_blank(text[n - 1])) --n;
    text[n] = '\0';
    std::size_t start = 0;
    while (is_blank(text[start])) ++start;
    std::memmove(text, text + start, n - start + 1);
}

// A character that no file or folder name holds (after the drive's colon).
// A character of the value that the system's code page lacks arrives as '?'.
bool bad_name_character(const char* path, std::size_t i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    return c < 32 || std::strchr("\"*?<>|", c) != nullptr || (c == ':' && i != 1);
}

}  // namespace

bool is_absolute_path(const char* path) {
    const char c = ascii_lower(path[0]);
    if (c >= 'a' && c <= 'z' && path[1] == ':' && path[2] == '\\') return true;
    return path[0] == '\\' && path[1] == '\\' && path[2] != '\0' && path[2] != '\\';
}

bool join_path(char (&out)[MAX_PATH_], const char* folder, const char* fileName) {
    out[0] = '\0';
    const std::size_t folderLength = std::strlen(folder);
    if (folderLength == 0) return false;
    std::size_t length = 0;
    const bool ok = append(out, MAX_PATH_, length, folder) &&
                    (folder[folderLength - 1] == '\\' || append(out, MAX_PATH_, length, "\\")) &&
                    append(out, MAX_PATH_, length, fileName);
    if (!ok) out[0] = '\0';
    return ok;
}

Installer::Installer(Platform& platform) : p_(platform) {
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
// Each later step also checks that its own files are the ones carried.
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
            if (rc == ERROR_SUCCESS_ && type == REG_DWORD_ && size == sizeof data)
                flags_.update_needed = little_endian_dword(data) <= kLastOutdatedVersion;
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
    if (p_.GetLastError() == ERROR_INVALID_PARAMETER_ && join_path(wininet, system_folder_, "wininet.dll") &&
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
    if (!flags_.update_needed && pair_current(windows_folder_) && browser_plugins_current()) return;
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
    if (!flags_.update_needed && windows_file_current(kControlNames[0], "IEINST")) return;
    installed_something_ = true;
    flags_.control_in_use = false;

    char target[MAX_PATH_];
    windows_path(target, kControlNames[0]);
    char prepared[MAX_PATH_] = {};
    Dword error = 0;
    const WriteResult written = write_temporary("IEINST", windows_folder_, prepared, &error);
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
    if (!flags_.update_needed && haveInstalled && windows_file_current("ktbreader.exe", "STANDALONE")) {
        if (!installed_something_ && failure_count_ == 0) message(messages::kM2Text, messages::kInstallerCaption);
    } else if (windows_path(path, "ktbreader.exe")) {
        Dword error = 0;
        const WriteResult reader = write_resource_file("STANDALONE", path, &error);
        if (reader == WriteResult::NotCreated) {
            record_failure(path, error);
        } else {
            if (installed[0] != '\0') p_.DeleteFileA(installed);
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

void Installer::record_failure(const char* path, Dword error, const char* reason, bool folder) {
    if (failure_count_ < kMaxReportedFailures) {
        WriteFailure& f = failures_[failure_count_];
        std::size_t n = std::strlen(path);
        if (n >= MAX_PATH_) n = MAX_PATH_ - 1;
        std::memcpy(f.path, path, n);
        f.path[n] = '\0';
        f.error = error;
        f.reason = reason;
        f.folder = folder;
    } else {
        ++(folder ? more_folders_ : more_files_);
    }
    ++failure_count_;
}

// Each file of a pair that could not be put into folder.
void Installer::record_pair_failures(const char* folder, const Dword (&error)[2]) {
    for (int i = 0; i < 2; ++i) {
        char path[MAX_PATH_];
        if (error[i] != 0 && join_path(path, folder, kPluginPair[i])) record_failure(path, error[i]);
    }
}

// One message naming each file that could not be written and each plug-in
// folder that got no copy, and why.
void Installer::report_failures() {
    char text[kMaxReportedFailures * (MAX_PATH_ + 48) + 512];
    std::size_t length = 0;
    append(text, sizeof text, length, messages::kIncomplete);
    const int named = failure_count_ < kMaxReportedFailures ? failure_count_ : kMaxReportedFailures;
    for (int section = 0; section < 2; ++section) {
        const bool folders = section == 1;
        const int more = folders ? more_folders_ : more_files_;
        bool listed = false;
        for (int i = 0; i < named; ++i) {
            const WriteFailure& f = failures_[i];
            if (f.folder != folders) continue;
            if (!listed) append(text, sizeof text, length, folders ? messages::kFoldersHeader : messages::kFilesHeader);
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
            if (!listed) append(text, sizeof text, length, folders ? messages::kFoldersHeader : messages::kFilesHeader);
            append(text, sizeof text, length, folders ? messages::kMoreFolders : messages::kMoreFiles);
        }
        if (listed || more > 0) append(text, sizeof text, length, "\n");
    }
    append(text, sizeof text, length, messages::kNotWrittenFooter);
    message(text, messages::kInstallerCaption);
}

// Registers or unregisters one control file: regsvr32.exe from the system
// folder, named by full path, with the file's path in quotes.
void Installer::run_regsvr32(const char* options, const char* path, bool wait) {
    char application[MAX_PATH_];
    if (path[0] == '\0' || !join_path(application, system_folder_, "regsvr32.exe")) return;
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
    if (!folder_of(folder, path)) {
        if (p_.FindResourceA(resource, kResourceType) == Resource{}) return WriteResult::NoResource;
        *error = ERROR_PATH_NOT_FOUND_;
        return WriteResult::NotCreated;
    }
    const WriteResult written = write_temporary(resource, folder, temp, error);
    if (written != WriteResult::Written) return written;
    if (p_.MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING_)) return WriteResult::Written;
    *error = p_.GetLastError();
    p_.DeleteFileA(temp);
    return WriteResult::NotCreated;
}

// Writes the resource into a new file in folder (named as GetTempFileNameA
// chooses). A write that fails or writes short removes that file again.
WriteResult Installer::write_temporary(const char* resource, const char* folder, char (&temp)[MAX_PATH_],
                                       Dword* error) {
    temp[0] = '\0';
    Dword size = 0;
    const void* data = resource_data(resource, &size);
    if (data == nullptr) return WriteResult::NoResource;
    if (folder[0] == '\0') {
        *error = ERROR_PATH_NOT_FOUND_;
        return WriteResult::NotCreated;
    }
    if (p_.GetTempFileNameA(folder, "ri", 0, temp) == 0) {
        *error = p_.GetLastError();
        temp[0] = '\0';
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

// Copies source into a new file in folder; the caller removes it.
bool Installer::copy_temporary(const char* source, const char* folder, char (&temp)[MAX_PATH_], Dword* error) {
    if (p_.GetTempFileNameA(folder, "ri", 0, temp) == 0) {
        temp[0] = '\0';
        *error = p_.GetLastError();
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
            ready = write_temporary(kPluginResources[i], folder, temp[i], &error[i]) == WriteResult::Written && ready;
        else
            ready = windows_path(source, kPluginPair[i]) && copy_temporary(source, folder, temp[i], &error[i]) &&
                    ready;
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
    if (!join_path(target[0], folder, names[0]) || !join_path(target[1], folder, names[1])) return false;
    // A read-only type library could be moved aside but not removed after.
    const Dword attributes = p_.GetFileAttributesA(target[1]);
    if (attributes != INVALID_FILE_ATTRIBUTES_ && (attributes & FILE_ATTRIBUTE_READONLY_)) {
        error[1] = ERROR_ACCESS_DENIED_;
        return false;
    }
    if (p_.GetTempFileNameA(folder, "ri", 0, kept) == 0) {
        error[1] = p_.GetLastError();
        return false;
    }
    const bool keptEarlier = p_.MoveFileExA(target[1], kept, MOVEFILE_REPLACE_EXISTING_);
    if (!keptEarlier) {
        const Dword e = p_.GetLastError();
        p_.DeleteFileA(kept);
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
        if (!join_path(path, folder, kPluginPair[i]) || !holds_resource(path, kPluginResources[i])) return false;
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
    return join_path(out, windows_folder_, fileName);
}

bool Installer::windows_file_current(const char* fileName, const char* resource) {
    char path[MAX_PATH_];
    return windows_path(path, fileName) && holds_resource(path, resource);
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
    bool haveMozilla = p_.RegOpenKeyExA(software, "Mozilla", 0, &mozilla) == ERROR_SUCCESS_;
    if (!haveMozilla) {
        p_.RegCloseKey(software);
        if (p_.RegOpenKeyExA(HKEY_CURRENT_USER_, "SOFTWARE", 0, &software) != ERROR_SUCCESS_)
            software = Key{};
        else
            haveMozilla = p_.RegOpenKeyExA(software, "Mozilla", 0, &mozilla) == ERROR_SUCCESS_;
    }
    keys_left_ = kMaxKeysVisited;
    if (haveMozilla) walk_plugin_keys(mozilla, "Extensions", PluginFamily::Mozilla);
    if (software != Key{}) p_.RegCloseKey(software);

    if (p_.RegOpenKeyExA(HKEY_LOCAL_MACHINE_, "SOFTWARE", 0, &software) != ERROR_SUCCESS_) return;
    Key netscape{};
    keys_left_ = kMaxKeysVisited;
    if (p_.RegOpenKeyExA(software, "Netscape", 0, &netscape) == ERROR_SUCCESS_)
        walk_plugin_keys(netscape, "Main", PluginFamily::Netscape);
    p_.RegCloseKey(software);
}

// Walks the keys below key (which it closes), down to kShapeDepth levels,
// and uses the folder named by each key called sought. Keys of that name are
// not walked into; link keys are not followed; subkey names over
// kSubkeyNameChars and keys past the family's kMaxKeysVisited are skipped.
void Installer::walk_plugin_keys(Key key, const char* sought, PluginFamily family, int depth) {
    char name[kSubkeyNameChars + 1];
    for (Dword index = 0; keys_left_ > 0; ++index) {
        Dword nameSize = sizeof name;
        const Long rc = p_.RegEnumKeyExA(key, index, name, &nameSize);
        if (rc == Long(ERROR_MORE_DATA_)) {
            --keys_left_;
            continue;
        }
        if (rc != ERROR_SUCCESS_ || nameSize >= sizeof name) break;
        --keys_left_;
        name[nameSize] = '\0';
        const bool found = std::strcmp(name, sought) == 0;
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
            walk_plugin_keys(subkey, sought, family, depth + 1);
        }
    }
    p_.RegCloseKey(key);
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
    if (checking_) {
        if (use == FolderUse::Use &&
            (!pair_current(folder) || (join_path(fallback, folder, kFallbackPair[0]) && file_exists(fallback)))) {
            plugins_current_ = false;
            keys_left_ = 0;  // the answer is known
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
    for (std::size_t i = 0; i < n && i < MAX_PATH_ - 1; ++i) folder[i] = path[i] == '/' ? '\\' : path[i];
    folder[n < MAX_PATH_ ? n : MAX_PATH_ - 1] = '\0';

    if (n == 0 || (is_absolute_path(folder) && same_folder(folder, windows_folder_))) return FolderUse::Skip;
    if (needed > sizeof expanded || n >= MAX_PATH_ || !join_path(longest, folder, kFallbackPair[0]))
        *reason = messages::kTooLong;
    for (std::size_t i = 0; *reason == nullptr && folder[i] != '\0'; ++i)
        if (bad_name_character(folder, i)) *reason = messages::kBadCharacter;
    if (*reason == nullptr && !is_absolute_path(folder)) *reason = messages::kNotFullPath;
    if (*reason != nullptr) return FolderUse::Report;

    const Dword attributes = p_.GetFileAttributesA(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES_) {
        *error = p_.GetLastError();
        if (*error == ERROR_FILE_NOT_FOUND_ || *error == ERROR_PATH_NOT_FOUND_) return FolderUse::Skip;
        if (folder[0] == '\\') *reason = messages::kUnreachable;  // the network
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
            held = held || (error[i] != 0 && join_path(path, folder, kPluginPair[i]) &&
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
    if (join_path(path, folder, kFallbackPair[0]) && !p_.DeleteFileA(path) &&
        held_by_another_process(path, p_.GetLastError()))
        flags_.plugin_in_use = true;
    if (join_path(path, folder, kFallbackPair[1])) p_.DeleteFileA(path);
}

}  // namespace ri
