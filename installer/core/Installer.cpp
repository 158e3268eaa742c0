#include "Installer.h"

#include "Messages.h"

#include <cstring>

namespace ri {

namespace {

// The reader control's main name and its nine fallback names, in order.
constexpr const char* kControlNames[] = {
    "tsplugin.ocx",  "tsplugin1.ocx", "tsplugin2.ocx", "tsplugin3.ocx", "tsplugin4.ocx",
    "tsplugin5.ocx", "tsplugin6.ocx", "tsplugin7.ocx", "tsplugin8.ocx", "tsplugin9.ocx",
};

Dword little_endian_dword(const unsigned char* b) {
    return Dword(b[0]) | Dword(b[1]) << 8 | Dword(b[2]) << 16 | Dword(b[3]) << 24;
}

}  // namespace

Installer::Installer(Platform& platform)
    : p_(platform),
      cp_(platform),
      files_(platform, cp_),
      report_(platform, cp_),
      registration_(platform, cp_, system_folder_),
      folders_(platform, cp_, windows_folder_) {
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

// One installer at a time: a second one started meanwhile says so and ends.
// Another user's installer has the mutex when it cannot even be opened.
void Installer::run() {
    const Handle instance = p_.CreateMutexA(kInstanceMutex);
    const Dword error = p_.GetLastError();
    if (instance == Handle{} ? error == ERROR_ACCESS_DENIED_ : error == ERROR_ALREADY_EXISTS_) {
        message(messages::kAlreadyRunning, messages::kInstallerCaption);
    } else {
        files_.remove_leftovers(windows_folder_);
        version_gate();
        if (browser_check()) {
            plugin_files();
            reader_control();
        }
        standalone_reader();
        registration_.finish(kRegistrationWaitMs);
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
    if (p_.GetLastError() == ERROR_INVALID_PARAMETER_ && join_path(wininet, system_folder_, "wininet.dll", cp_) &&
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
        (!flags_.update_needed && files_.pair_current(windows_folder_) && browser_plugins_current()))
        return;
    installed_something_ = true;
    Dword error[2] = {};
    if (files_.put_pair(windows_folder_, kPluginPair, nullptr, error))
        place_browser_plugins();
    else
        report_.record_pair(windows_folder_, error);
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
    const WriteResult written = files_.write_temporary("IEINST", windows_folder_, kControlNames[0], prepared, &error);
    if (written == WriteResult::NotCreated) {
        if (target[0] != '\0') report_.record(target, error);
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
            if (name == kControlNames[0] && target[0] != '\0' && !files_.held_by_another_process(target, moveError))
                report_.record(target, moveError);
            registration_.regsvr32("/u /s", target, true);
        }
        if (!placed) p_.DeleteFileA(prepared);
    }
    registration_.regsvr32("/s", target, false);
}

void Installer::delete_control_files() {
    for (const char* name : kControlNames) {
        char path[MAX_PATH_];
        if (windows_path(path, name) && !p_.DeleteFileA(path) && files_.held_by_another_process(path, p_.GetLastError()))
            flags_.control_in_use = true;
    }
}

// Step 5: the standalone reader, skipped when the reader is up to date, the
// program carried is in the Windows folder and has installed tsplugin.exe.
// Then the in-use messages and the report of what could not be done; "up to
// date" only when the run found nothing to do. When the reader could not be
// written, the installed one (tsplugin.exe) stays and nothing is started.
void Installer::standalone_reader() {
    char path[MAX_PATH_], installed[MAX_PATH_];
    const bool haveInstalled = windows_path(installed, "tsplugin.exe") && files_.file_exists(installed);
    if (flags_.newer_installed ||
        (!flags_.update_needed && haveInstalled && windows_file_current("ktbreader.exe", "STANDALONE"))) {
        if (!installed_something_ && report_.count() == 0) message(messages::kM2Text, messages::kInstallerCaption);
    } else if (windows_path(path, "ktbreader.exe")) {
        // The installed reader is moved aside while the new one is written:
        // a run killed meanwhile leaves no tsplugin.exe, so the next run
        // repeats this step. A write that fails puts it back.
        char aside[MAX_PATH_] = {};
        if (haveInstalled && files_.temp_path(aside, windows_folder_, "tsplugin.exe", true) &&
            !p_.MoveFileExA(installed, aside, MOVEFILE_REPLACE_EXISTING_))
            aside[0] = '\0';
        Dword error = 0;
        const WriteResult reader = files_.write_resource_file("STANDALONE", path, &error);
        if (reader == WriteResult::NotCreated) {
            if (aside[0] != '\0') p_.MoveFileExA(aside, installed, MOVEFILE_REPLACE_EXISTING_);
            report_.record(path, error);
        } else {
            p_.DeleteFileA(aside[0] != '\0' ? aside : installed);
            char commandLine[MAX_PATH_ + 2];
            std::size_t length = 0;
            append(commandLine, sizeof commandLine, length, "\"");
            append(commandLine, sizeof commandLine, length, path);
            append(commandLine, sizeof commandLine, length, "\"");
            registration_.start(path, commandLine, true);
        }
    }
    if (flags_.control_in_use) message(messages::kM3Text, messages::kInstallerCaption);
    if (flags_.plugin_in_use) message(messages::kM4Text, messages::kInstallerCaption);
    if (report_.count() > 0) report_.show();
}

bool Installer::windows_path(char (&out)[MAX_PATH_], const char* fileName) const {
    return join_path(out, windows_folder_, fileName, cp_);
}

bool Installer::windows_file_current(const char* fileName, const char* resource) {
    char path[MAX_PATH_];
    return windows_path(path, fileName) && files_.holds_resource(path, resource);
}

void Installer::message(const char* text, const char* caption) {
    p_.MessageBoxA(NO_OWNER, text, caption, MB_OK_);
}

// Checking: a folder that is not current, or one that a run would report
// (the report asked for the cause to be corrected and the run repeated),
// or a walk cut short by its budget, ends the check with "not current".
class Installer::CheckFolders final : public FolderVisitor {
public:
    explicit CheckFolders(Installer& installer) : i_(installer) {}
    bool folder(const FoundFolder& found) override {
        if (found.use == FolderUse::Use) {
            i_.files_.remove_leftovers(found.folder);
            char fallback[MAX_PATH_];
            current = i_.files_.pair_current(found.folder) &&
                      !(join_path(fallback, found.folder, kFallbackPair[0], i_.cp_) && i_.files_.file_exists(fallback));
        } else {
            current = false;
        }
        return current;
    }
    void search_stopped(const char*) override { current = false; }
    bool current = true;

private:
    Installer& i_;
};

// Placing: the pair into each usable folder; the others, and where the
// walk stopped, into the report.
class Installer::PlaceFolders final : public FolderVisitor {
public:
    explicit PlaceFolders(Installer& installer) : i_(installer) {}
    bool folder(const FoundFolder& found) override {
        if (found.use == FolderUse::Use) {
            i_.files_.remove_leftovers(found.folder);
            i_.copy_plugin_to_folder(found.folder);
        } else {
            i_.report_.record(found.folder, found.error, found.reason, true);
        }
        return true;
    }
    void search_stopped(const char* keyPath) override {
        i_.report_.record(keyPath, 0, messages::kSearchStopped, false, true);
    }

private:
    Installer& i_;
};

bool Installer::browser_plugins_current() {
    CheckFolders check(*this);
    folders_.walk(check);
    return check.current;
}

void Installer::place_browser_plugins() {
    flags_.plugin_in_use = false;
    PlaceFolders place(*this);
    folders_.walk(place);
}


// Copies nptsplug.dll and nptsplug.xpt into folder, both or neither, unless
// it holds them already; then removes a fallback pair left by an earlier
// run. When another process holds the plug-in there, the pair goes in as
// nptsplug1.dll and nptsplug1.xpt instead; any other failure is reported.
void Installer::copy_plugin_to_folder(const char* folder) {
    Dword error[2] = {};
    if (!files_.pair_current(folder) && !files_.put_pair(folder, kPluginPair, windows_folder_, error)) {
        bool held = false;
        for (int i = 0; i < 2; ++i) {
            char path[MAX_PATH_];
            held = held || (error[i] != 0 && join_path(path, folder, kPluginPair[i], cp_) &&
                            files_.held_by_another_process(path, error[i]));
        }
        if (!held) {
            report_.record_pair(folder, error);
            return;
        }
        flags_.plugin_in_use = true;
        files_.put_pair(folder, kFallbackPair, windows_folder_, error);
        return;
    }
    char path[MAX_PATH_];
    if (join_path(path, folder, kFallbackPair[0], cp_) && !p_.DeleteFileA(path) &&
        files_.held_by_another_process(path, p_.GetLastError()))
        flags_.plugin_in_use = true;
    if (join_path(path, folder, kFallbackPair[1], cp_)) p_.DeleteFileA(path);
}

}  // namespace ri
