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

}  // namespace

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
    if (p_.RegOpenKeyExA(HKEY_LOCAL_MACHINE_, "SOFTWARE", &software) != ERROR_SUCCESS_) return;
    if (p_.RegOpenKeyExA(software, "Classes", &classes) == ERROR_SUCCESS_) {
        if (p_.RegOpenKeyExA(classes, ".qvx", &qvx) == ERROR_SUCCESS_) {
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

// Step 3: the plug-in pair into the Windows folder, then into every plug-in folder.
void Installer::plugin_files() {
    if (!flags_.update_needed && windows_file_exists("nptsplug.dll")) return;
    char path[MAX_PATH_];
    if (windows_path(path, "nptsplug.dll")) write_resource_file("NETSCAPE", path);
    if (windows_path(path, "nptsplug.xpt")) write_resource_file("NSXPT", path);
    place_browser_plugins();
}

// Step 4: the reader control under its main name or the first fallback name
// that can be created, then registered.
void Installer::reader_control() {
    if (!flags_.update_needed && windows_file_exists("tsplugin.ocx")) return;
    flags_.control_in_use = false;
    delete_control_files();

    // The target is the file just written; tsplugin.ocx when there is no
    // control to write; tsplugin9.ocx, the last name tried, when no name
    // could be created.
    char target[MAX_PATH_];
    windows_path(target, kControlNames[0]);
    if (p_.FindResourceA("IEINST", kResourceType) != Resource{}) {
        for (const char* name : kControlNames) {
            windows_path(target, name);
            if (write_resource_file("IEINST", target) == WriteResult::Written) break;
            run_regsvr32("/u /s", target, true);
        }
    }
    run_regsvr32("/s", target, false);
}

void Installer::delete_control_files() {
    for (const char* name : kControlNames) {
        char path[MAX_PATH_];
        if (windows_path(path, name) && !p_.DeleteFileA(path) &&
            p_.GetLastError() == ERROR_SHARING_VIOLATION_)
            flags_.control_in_use = true;
    }
}

// Step 5: the standalone reader, then the in-use messages.
void Installer::standalone_reader() {
    if (windows_file_exists("tsplugin.exe") && !flags_.update_needed) {
        message(messages::kM2Text, messages::kInstallerCaption);
        return;
    }
    char path[MAX_PATH_];
    if (windows_path(path, "tsplugin.exe")) p_.DeleteFileA(path);
    if (windows_path(path, "ktbreader.exe")) {
        write_resource_file("STANDALONE", path);
        char commandLine[MAX_PATH_ + 2];
        std::size_t length = 0;
        append(commandLine, sizeof commandLine, length, "\"");
        append(commandLine, sizeof commandLine, length, path);
        append(commandLine, sizeof commandLine, length, "\"");
        start_and_maybe_wait(path, commandLine, true);
    }
    if (flags_.control_in_use) message(messages::kM3Text, messages::kInstallerCaption);
    if (flags_.plugin_in_use) message(messages::kM4Text, messages::kInstallerCaption);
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

WriteResult Installer::write_resource_file(const char* resource, const char* path) {
    const Resource found = p_.FindResourceA(resource, kResourceType);
    if (found == Resource{}) return WriteResult::NoResource;
    const Dword size = p_.SizeofResource(found);
    const Global loaded = p_.LoadResource(found);
    const void* data = loaded == Global{} ? nullptr : p_.LockResource(loaded);
    if (data == nullptr) return WriteResult::NoResource;
    if (path[0] == '\0') return WriteResult::NotCreated;

    const Handle file = p_.CreateFileA(path, GENERIC_WRITE_, 0, CREATE_ALWAYS_, FILE_ATTRIBUTE_NORMAL_);
    if (file == INVALID_HANDLE_VALUE_) return WriteResult::NotCreated;
    Dword written = 0;
    const bool ok = p_.WriteFile(file, data, size, &written) && written == size;
    p_.CloseHandle(file);
    if (ok) return WriteResult::Written;
    p_.DeleteFileA(path);  // no partial file stays behind
    return WriteResult::NotCreated;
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
    if (p_.RegOpenKeyExA(HKEY_LOCAL_MACHINE_, "SOFTWARE", &software) != ERROR_SUCCESS_) return;
    Key mozilla{};
    bool haveMozilla = p_.RegOpenKeyExA(software, "Mozilla", &mozilla) == ERROR_SUCCESS_;
    if (!haveMozilla) {
        p_.RegCloseKey(software);
        if (p_.RegOpenKeyExA(HKEY_CURRENT_USER_, "SOFTWARE", &software) != ERROR_SUCCESS_)
            software = Key{};
        else
            haveMozilla = p_.RegOpenKeyExA(software, "Mozilla", &mozilla) == ERROR_SUCCESS_;
    }
    if (haveMozilla) walk_plugin_keys(mozilla, "Extensions", PluginFamily::Mozilla);
    if (software != Key{}) p_.RegCloseKey(software);

    if (p_.RegOpenKeyExA(HKEY_LOCAL_MACHINE_, "SOFTWARE", &software) != ERROR_SUCCESS_) return;
    Key netscape{};
    if (p_.RegOpenKeyExA(software, "Netscape", &netscape) == ERROR_SUCCESS_)
        walk_plugin_keys(netscape, "Main", PluginFamily::Netscape);
    p_.RegCloseKey(software);
}

// Walks the keys below key (which it closes) and copies the pair into the
// folder named by each key called sought. Keys of that name are not walked
// into; subkey names over kSubkeyNameChars and keys deeper than kMaxWalkDepth
// are skipped.
void Installer::walk_plugin_keys(Key key, const char* sought, PluginFamily family, int depth) {
    char name[kSubkeyNameChars + 1];
    for (Dword index = 0;; ++index) {
        Dword nameSize = sizeof name;
        const Long rc = p_.RegEnumKeyExA(key, index, name, &nameSize);
        if (rc == Long(ERROR_MORE_DATA_)) continue;
        if (rc != ERROR_SUCCESS_ || nameSize >= sizeof name) break;
        name[nameSize] = '\0';

        Key subkey{};
        if (p_.RegOpenKeyExA(key, name, &subkey) != ERROR_SUCCESS_) continue;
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

// Copies nptsplug.dll and nptsplug.xpt into folder; when the plug-in cannot
// be replaced there, the pair goes in as nptsplug1.dll and nptsplug1.xpt.
// An empty folder, or one whose paths would be too long, is skipped.
void Installer::copy_plugin_to_folder(const char* folder) {
    char sourceDll[MAX_PATH_], sourceXpt[MAX_PATH_];
    char dll[MAX_PATH_], xpt[MAX_PATH_], fallbackDll[MAX_PATH_], fallbackXpt[MAX_PATH_];
    if (!windows_path(sourceDll, "nptsplug.dll") || !windows_path(sourceXpt, "nptsplug.xpt") ||
        !join_path(dll, folder, "nptsplug.dll") || !join_path(xpt, folder, "nptsplug.xpt") ||
        !join_path(fallbackDll, folder, "nptsplug1.dll") ||
        !join_path(fallbackXpt, folder, "nptsplug1.xpt"))
        return;

    if (p_.CopyFileA(sourceDll, dll, false)) {
        p_.CopyFileA(sourceXpt, xpt, false);
        if (!p_.DeleteFileA(fallbackDll) && p_.GetLastError() == ERROR_SHARING_VIOLATION_)
            flags_.plugin_in_use = true;
        p_.DeleteFileA(fallbackXpt);
    } else {
        flags_.plugin_in_use = true;
        p_.CopyFileA(sourceDll, fallbackDll, false);
        p_.CopyFileA(sourceXpt, fallbackXpt, false);
    }
}

}  // namespace ri
