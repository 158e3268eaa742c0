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
    char digits[11];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    char text[11];
    for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
    text[n] = '\0';
    return append(buffer, size, length, text);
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
    case ERROR_PATH_NOT_FOUND_: return messages::kNoFolder;
    case ERROR_SHARING_VIOLATION_:
    case ERROR_LOCK_VIOLATION_: return messages::kInUse;
    default: return nullptr;
    }
}

bool disk_full(Dword error) { return error == ERROR_DISK_FULL_ || error == ERROR_HANDLE_DISK_FULL_; }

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

void Installer::run() {
    version_gate();
    if (browser_check()) {
        plugin_files();
        reader_control();
    }
    standalone_reader();
}

// Step 1: HKLM\SOFTWARE\Classes\.qvx "Version" as a REG_DWORD above 5612 means
// up to date; no key, no value, a value of another type or size means outdated.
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

// Step 2: "wininet.dll" from the system folder only, never through the DLL
// search path (which would start with the installer's own folder).
bool Installer::browser_check() {
    char wininet[MAX_PATH_];
    if (join_path(wininet, system_folder_, "wininet.dll") && p_.LoadLibraryA(wininet) != Module{})
        return true;
    message(messages::kM1Text, messages::kM1Caption);
    return false;
}

// Step 3: the plug-in pair into the Windows folder, then into every plug-in
// folder. A plug-in that could not be written there is not placed: the
// copies would spread the earlier one.
void Installer::plugin_files() {
    if (!flags_.update_needed && windows_file_exists("nptsplug.dll")) return;
    char path[MAX_PATH_];
    Dword error = 0;
    WriteResult plugin = WriteResult::NotCreated;
    if (windows_path(path, "nptsplug.dll") &&
        (plugin = write_resource_file("NETSCAPE", path, &error)) == WriteResult::NotCreated)
        record_failure(path, error);
    if (windows_path(path, "nptsplug.xpt") && write_resource_file("NSXPT", path, &error) == WriteResult::NotCreated)
        record_failure(path, error);
    if (plugin != WriteResult::NotCreated) place_browser_plugins();
}

// Step 4: the reader control under its main name or the first fallback name
// that can take it, then registered. The new control is written beside its
// names first; when that fails, the earlier control stays as it was,
// registered, and nothing is deleted.
void Installer::reader_control() {
    if (!flags_.update_needed && windows_file_exists("tsplugin.ocx")) return;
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

// After a failed deletion: is the file held by another process? A sharing
// violation says so. Access denied comes both from a module that a process
// has loaded and from a file that may not be deleted; a loaded module alone
// refuses to be opened for writing even with full sharing.
bool Installer::held_by_another_process(const char* path, Dword deleteError) {
    if (deleteError == ERROR_SHARING_VIOLATION_) return true;
    if (deleteError != ERROR_ACCESS_DENIED_) return false;
    const Handle file = p_.CreateFileA(path, GENERIC_WRITE_, FILE_SHARE_READ_ | FILE_SHARE_WRITE_ | FILE_SHARE_DELETE_,
                                       OPEN_EXISTING_, FILE_ATTRIBUTE_NORMAL_);
    if (file != INVALID_HANDLE_VALUE_) {
        p_.CloseHandle(file);
        return false;
    }
    return p_.GetLastError() == ERROR_SHARING_VIOLATION_;
}

// Step 5: the standalone reader, then the in-use messages and the report of
// files that could not be written. When the reader could not be written,
// the installed one (tsplugin.exe) stays and nothing is started.
void Installer::standalone_reader() {
    if (windows_file_exists("tsplugin.exe") && !flags_.update_needed) {
        if (failure_count_ > 0)
            report_failures();
        else
            message(messages::kM2Text, messages::kInstallerCaption);
        return;
    }
    char path[MAX_PATH_];
    Dword error = 0;
    WriteResult reader = WriteResult::NotCreated;
    if (windows_path(path, "ktbreader.exe") &&
        (reader = write_resource_file("STANDALONE", path, &error)) == WriteResult::NotCreated)
        record_failure(path, error);
    if (reader != WriteResult::NotCreated) {
        char installed[MAX_PATH_];
        if (windows_path(installed, "tsplugin.exe")) p_.DeleteFileA(installed);
        char commandLine[MAX_PATH_ + 2];
        std::size_t length = 0;
        append(commandLine, sizeof commandLine, length, "\"");
        append(commandLine, sizeof commandLine, length, path);
        append(commandLine, sizeof commandLine, length, "\"");
        start_and_maybe_wait(path, commandLine, true);
    }
    if (flags_.control_in_use) message(messages::kM3Text, messages::kInstallerCaption);
    if (flags_.plugin_in_use) message(messages::kM4Text, messages::kInstallerCaption);
    if (failure_count_ > 0) report_failures();
}

void Installer::record_failure(const char* path, Dword error) {
    if (failure_count_ < kMaxReportedFailures) {
        WriteFailure& f = failures_[failure_count_];
        std::size_t n = std::strlen(path);
        if (n >= MAX_PATH_) n = MAX_PATH_ - 1;
        std::memcpy(f.path, path, n);
        f.path[n] = '\0';
        f.error = error;
    }
    ++failure_count_;
}

// One message naming each file that could not be written and why.
void Installer::report_failures() {
    char text[kMaxReportedFailures * (MAX_PATH_ + 48) + 256];
    std::size_t length = 0;
    append(text, sizeof text, length, messages::kNotWrittenHeader);
    const int named = failure_count_ < kMaxReportedFailures ? failure_count_ : kMaxReportedFailures;
    for (int i = 0; i < named; ++i) {
        const char* reason = reason_text(failures_[i].error);
        append(text, sizeof text, length, failures_[i].path);
        append(text, sizeof text, length, " (");
        if (reason)
            append(text, sizeof text, length, reason);
        else
            append(text, sizeof text, length, messages::kOtherError) &&
                append_number(text, sizeof text, length, failures_[i].error);
        append(text, sizeof text, length, ")\n");
    }
    if (failure_count_ > named) append(text, sizeof text, length, messages::kMoreNotWritten);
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

void Installer::start_and_maybe_wait(const char* application, char* commandLine, bool wait) {
    ProcessInformation info;
    if (!p_.CreateProcessA(application, commandLine, &info)) return;
    if (wait) p_.WaitForSingleObject(info.process, INFINITE_);
    p_.CloseHandle(info.thread);
    p_.CloseHandle(info.process);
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
    const Resource found = p_.FindResourceA(resource, kResourceType);
    if (found == Resource{}) return WriteResult::NoResource;
    const Dword size = p_.SizeofResource(found);
    const Global loaded = p_.LoadResource(found);
    const void* data = loaded == Global{} ? nullptr : p_.LockResource(loaded);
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

// Copies source into a new file in folder, then moves it over target; on
// any failure the new file is removed and target stays as it was.
bool Installer::copy_into_place(const char* source, const char* folder, const char* target, Dword* error) {
    char temp[MAX_PATH_];
    if (p_.GetTempFileNameA(folder, "ri", 0, temp) == 0) {
        *error = p_.GetLastError();
        return false;
    }
    if (p_.CopyFileA(source, temp, false) && p_.MoveFileExA(temp, target, MOVEFILE_REPLACE_EXISTING_))
        return true;
    *error = p_.GetLastError();
    p_.DeleteFileA(temp);
    return false;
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

bool Installer::windows_file_exists(const char* fileName) {
    char path[MAX_PATH_];
    return windows_path(path, fileName) && file_exists(path);
}

void Installer::message(const char* text, const char* caption) {
    p_.MessageBoxA(NO_OWNER, text, caption, MB_OK_);
}

// Copies the plug-in pair into every folder that a Mozilla-family browser
// names in the registry: the Mozilla key of HKLM (or, only when HKLM has
// none, of HKCU) for "Extensions" keys, the Netscape key of HKLM for "Main".
void Installer::place_browser_plugins() {
    flags_.plugin_in_use = false;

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

// Walks the keys below key (which it closes) and copies the pair into the
// folder named by each key called sought. Keys of that name are not walked
// into; link keys are not followed; subkey names over kSubkeyNameChars, keys
// deeper than kMaxWalkDepth and keys past the family's kMaxKeysVisited are
// skipped.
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

        Key subkey{};
        if (p_.RegOpenKeyExA(key, name, REG_OPTION_OPEN_LINK_, &subkey) != ERROR_SUCCESS_) continue;
        if (is_link(subkey)) {
            p_.RegCloseKey(subkey);
            continue;
        }
        if (std::strcmp(name, sought) != 0) {
            if (depth + 1 < kMaxWalkDepth)
                walk_plugin_keys(subkey, sought, family, depth + 1);
            else
                p_.RegCloseKey(subkey);
            continue;
        }
        char folder[MAX_PATH_];
        const bool found = family == PluginFamily::Mozilla
                               ? read_folder_value(subkey, "Plugins", folder)
                               : read_folder_value(subkey, "Plugins Directory", folder) ||
                                     read_folder_value(subkey, "Install Directory", folder);
        if (found) copy_plugin_to_folder(folder);
        p_.RegCloseKey(subkey);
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

// False when the value cannot be read (missing, or over kFolderValueBytes).
// A readable value gives the folder, its variables expanded for
// REG_EXPAND_SZ; folder is left empty when the result is over MAX_PATH.
bool Installer::read_folder_value(Key key, const char* valueName, char (&folder)[MAX_PATH_]) {
    unsigned char data[kFolderValueBytes + 1];
    Dword type = 0;
    Dword size = kFolderValueBytes;
    if (p_.RegQueryValueExA(key, valueName, &type, data, &size) != ERROR_SUCCESS_ ||
        size > kFolderValueBytes)
        return false;
    data[size] = '\0';  // whether or not the stored string had its terminator
    const char* text = reinterpret_cast<const char*>(data);
    folder[0] = '\0';
    if (type == REG_EXPAND_SZ_) {
        const Dword n = p_.ExpandEnvironmentStringsA(text, folder, MAX_PATH_);
        if (n == 0 || n > MAX_PATH_) folder[0] = '\0';
    } else if (std::strlen(text) < MAX_PATH_) {
        std::strcpy(folder, text);
    }
    return true;
}

// Folders that get no copy: an empty value, a relative path (it would be
// resolved against the installer's current folder) and the Windows folder,
// which holds the pair already.
bool Installer::skipped_folder(const char* folder) const {
    return !is_absolute_path(folder) || same_folder(folder, windows_folder_);
}

// Copies nptsplug.dll and nptsplug.xpt into folder, each through a new file
// moved into place; when the plug-in cannot be replaced there, the pair goes
// in as nptsplug1.dll and nptsplug1.xpt. A folder on a full disk gets
// neither and is reported. Skipped folders and folders whose paths would be
// too long get nothing.
void Installer::copy_plugin_to_folder(const char* folder) {
    char sourceDll[MAX_PATH_], sourceXpt[MAX_PATH_];
    char dll[MAX_PATH_], xpt[MAX_PATH_], fallbackDll[MAX_PATH_], fallbackXpt[MAX_PATH_];
    if (skipped_folder(folder) || !windows_path(sourceDll, "nptsplug.dll") ||
        !windows_path(sourceXpt, "nptsplug.xpt") || !join_path(dll, folder, "nptsplug.dll") ||
        !join_path(xpt, folder, "nptsplug.xpt") || !join_path(fallbackDll, folder, "nptsplug1.dll") ||
        !join_path(fallbackXpt, folder, "nptsplug1.xpt"))
        return;

    Dword error = 0;
    if (copy_into_place(sourceDll, folder, dll, &error)) {
        copy_into_place(sourceXpt, folder, xpt, &error);
        if (!p_.DeleteFileA(fallbackDll) && held_by_another_process(fallbackDll, p_.GetLastError()))
            flags_.plugin_in_use = true;
        p_.DeleteFileA(fallbackXpt);
    } else if (disk_full(error)) {
        record_failure(dll, error);
    } else {
        flags_.plugin_in_use = true;
        copy_into_place(sourceDll, folder, fallbackDll, &error);
        copy_into_place(sourceXpt, folder, fallbackXpt, &error);
    }
}

}  // namespace ri
