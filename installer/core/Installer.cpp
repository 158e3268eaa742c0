#include "Installer.h"

#include "Messages.h"

#include <cstring>

namespace ri {

namespace {

// The reader control's main name and its nine fallback names, in order.
constexpr const Char* kControlNames[] = {
    u"tsplugin.ocx",  u"tsplugin1.ocx", u"tsplugin2.ocx", u"tsplugin3.ocx", u"tsplugin4.ocx",
    u"tsplugin5.ocx", u"tsplugin6.ocx", u"tsplugin7.ocx", u"tsplugin8.ocx", u"tsplugin9.ocx",
};

Dword little_endian_dword(const unsigned char* b) {
    return Dword(b[0]) | Dword(b[1]) << 8 | Dword(b[2]) << 16 | Dword(b[3]) << 24;
}

bool is_blank(Char c) { return c == u' ' || c == u'\t'; }

}  // namespace

// The program's name ends at its closing quote, or else at the first blank;
// the words after it are separated by blanks.
bool has_silent_switch(const Char* commandLine) {
    const Char* c = commandLine;
    if (*c == '"') {
        ++c;
        while (*c != '\0' && *c != '"') ++c;
        if (*c == '"') ++c;
    }
    while (*c != '\0' && !is_blank(*c)) ++c;
    for (;;) {
        while (is_blank(*c)) ++c;
        if (*c == '\0') return false;
        const Char* word = c;
        while (*c != '\0' && !is_blank(*c)) ++c;
        if (c - word == 2 && word[0] == '/' && (word[1] == 'S' || word[1] == 's')) return true;
    }
}

Installer::Installer(Platform& platform, bool silent)
    : p_(platform),
      files_(platform),
      report_(platform),
      registration_(platform, system_folder_),
      folders_(platform, windows_folder_),
      silent_(silent) {
    // The Windows folder: %windir% (the environment ignores the name's case);
    // when it is unset, the folder that the system reports. A value too long
    // for MAX_PATH leaves the folder empty, and every path in it is skipped.
    const Dword n = p_.GetEnvironmentVariableW(u"windir", windows_folder_, MAX_PATH_);
    if (n >= MAX_PATH_) {
        windows_folder_[0] = '\0';
    } else if (n == 0) {
        const Uint m = p_.GetWindowsDirectoryW(windows_folder_, MAX_PATH_);
        if (m == 0 || m >= MAX_PATH_) windows_folder_[0] = '\0';
    }
    const Uint s = p_.GetSystemDirectoryW(system_folder_, MAX_PATH_);
    if (s == 0 || s >= MAX_PATH_) system_folder_[0] = '\0';
}

// One installer at a time: a second one started meanwhile says so and ends.
// Another user's installer has the mutex when it cannot even be opened.
Dword Installer::run() {
    if (silent_) open_log();
    const Handle instance = p_.CreateMutexW(kInstanceMutex);
    const Dword error = p_.GetLastError();
    Dword code = exit_code::kAlreadyRunning;
    if (instance == Handle{} ? error == ERROR_ACCESS_DENIED_ : error == ERROR_ALREADY_EXISTS_) {
        message(messages::kAlreadyRunning, messages::kInstallerCaption);
    } else {
        recover_kept_reader();
        files_.remove_leftovers(windows_folder_);
        version_gate();
        if (browser_check()) {
            plugin_files();
            reader_control();
        }
        standalone_reader();
        registration_.finish(kRegistrationWaitMs);
        code = failures_;
    }
    if (instance != Handle{}) p_.CloseHandle(instance);
    close_log(code);
    return code;
}

// Step 1: HKLM\SOFTWARE\Classes\.qvx "Version" as a REG_DWORD above 5612 means
// up to date; no key, no value, a value of another type or size means outdated.
// At the version carried each later step also checks that its own files are
// the ones carried; a newer reader is left alone altogether (its files differ
// from ours, and registering ours would lower its Version).
void Installer::version_gate() {
    flags_.update_needed = true;
    Key software{}, classes{}, qvx{};
    if (p_.RegOpenKeyExW(HKEY_LOCAL_MACHINE_, u"SOFTWARE", 0, &software) != ERROR_SUCCESS_) return;
    if (p_.RegOpenKeyExW(software, u"Classes", 0, &classes) == ERROR_SUCCESS_) {
        if (p_.RegOpenKeyExW(classes, u".qvx", 0, &qvx) == ERROR_SUCCESS_) {
            unsigned char data[4] = {};
            Dword type = 0;
            Dword size = sizeof data;
            const Long rc = p_.RegQueryValueExW(qvx, u"Version", &type, data, &size);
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
    if (p_.LoadLibraryExW(u"wininet.dll", LOAD_LIBRARY_SEARCH_SYSTEM32_) != Module{}) return true;
    Char wininet[MAX_PATH_];
    if (p_.GetLastError() == ERROR_INVALID_PARAMETER_ && join_path(wininet, system_folder_, u"wininet.dll") &&
        p_.LoadLibraryW(wininet) != Module{})
        return true;
    message(messages::kM1Text, messages::kM1Caption);
    failures_ |= exit_code::kNoBrowser;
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
    Dword error[2] = {};
    if (files_.put_pair(windows_folder_, kPluginPair, nullptr, error)) {
        place_browser_plugins();
    } else if (error[0] != 0 || error[1] != 0) {
        report_.record_pair(windows_folder_, error);
        failures_ |= exit_code::kPlugin;
    }
}

// Step 4: the reader control under its main name or the first fallback name
// that can take it, then registered; skipped when the reader is up to date
// and tsplugin.ocx is the control carried. The new control is written beside
// its names first, then moved over the first name that takes it in one
// replacing move: there is never a moment without a control under the name
// registered. When that fails, the earlier control stays as it was,
// registered, and nothing is deleted.
void Installer::reader_control() {
    if (flags_.newer_installed || (!flags_.update_needed && windows_file_current(kControlNames[0], u"IEINST")))
        return;
    flags_.control_in_use = false;

    Char target[MAX_PATH_];
    windows_path(target, kControlNames[0]);
    Char prepared[MAX_PATH_] = {};
    Dword error = 0;
    const WriteResult written = files_.write_temporary(u"IEINST", windows_folder_, kControlNames[0], prepared, &error);
    if (written == WriteResult::NotCreated) {
        if (target[0] != '\0') record(exit_code::kControl, target, error);
        return;
    }
    if (written == WriteResult::NoResource) {
        // No control to write: the earlier ones go, and tsplugin.ocx is registered.
        delete_control_files(nullptr);
        registration_.regsvr32(u"/s", target, false);
        return;
    }

    // The target is the file just put in place; tsplugin9.ocx, the last name
    // tried, when no name could take it.
    bool placed = false;
    for (const Char* name : kControlNames) {
        windows_path(target, name);
        if (target[0] != '\0' && p_.MoveFileExW(prepared, target, MOVEFILE_REPLACE_EXISTING_)) {
            placed = true;
            break;
        }
        // A main name that no other process holds and still cannot be
        // replaced: the control goes in under a fallback name, and the
        // user is told why the main one kept the earlier control.
        const Dword moveError = p_.GetLastError();
        if (target[0] != '\0' && files_.held_by_another_process(target, moveError))
            flags_.control_in_use = true;
        else if (name == kControlNames[0] && target[0] != '\0')
            record(exit_code::kControl, target, moveError);
        registration_.regsvr32(u"/u /s", target, true);
    }
    if (!placed) p_.DeleteFileW(prepared);
    // Registered before the other names go: a run killed meanwhile leaves
    // the control carried registered, which the next run takes as done.
    registration_.regsvr32(u"/s", target, false);
    if (placed) delete_control_files(target);
}

// Deletes every control name but except; one that another process holds
// means the control is in use.
void Installer::delete_control_files(const Char* except) {
    for (const Char* name : kControlNames) {
        Char path[MAX_PATH_];
        if (!windows_path(path, name) || (except != nullptr && same_name(path, except))) continue;
        if (!p_.DeleteFileW(path) && files_.held_by_another_process(path, p_.GetLastError()))
            flags_.control_in_use = true;
    }
}

// Step 5: the standalone reader, skipped when the reader is up to date, the
// program carried is in the Windows folder and has installed tsplugin.exe.
// Then the in-use messages and the report of what could not be done; "up to
// date" when the reader was and nothing went wrong.
void Installer::standalone_reader() {
    Char path[MAX_PATH_], installed[MAX_PATH_];
    const bool haveInstalled = windows_path(installed, u"tsplugin.exe") && files_.file_exists(installed);
    if (flags_.newer_installed || (!flags_.update_needed && haveInstalled && !reader_interrupted_ &&
                                   windows_file_current(u"ktbreader.exe", u"STANDALONE"))) {
        if (report_.count() == 0 && !flags_.control_in_use && !flags_.plugin_in_use)
            message(messages::kM2Text, messages::kInstallerCaption);
    } else if (windows_path(path, u"ktbreader.exe")) {
        install_reader(path, installed);
    }
    if (flags_.control_in_use) message(messages::kM3Text, messages::kInstallerCaption);
    if (flags_.plugin_in_use) message(messages::kM4Text, messages::kInstallerCaption);
    if (flags_.control_in_use || flags_.plugin_in_use) failures_ |= exit_code::kInUse;
    if (report_.count() > 0) {
        Char text[kReportTextSize];
        report_.compose(text);
        message(text, messages::kInstallerCaption);
    }
}

// Writes ktbreader.exe and lets it install itself as tsplugin.exe. The
// installed reader stays in its place until the new one has replaced it: a
// second name for it (a hard link; where the file system has none, the file
// itself moved aside) keeps it for when the new one fails, and tells a run
// after one that was killed meanwhile to start the reader again. After the
// reader has ended, tsplugin.exe must be a file and the reader's exit code
// 0; otherwise the earlier reader goes back and the report says so.
void Installer::install_reader(const Char* path, const Char* installed) {
    Char kept[MAX_PATH_] = {};
    const Dword before = installed[0] != '\0' ? p_.GetFileAttributesW(installed) : INVALID_FILE_ATTRIBUTES_;
    if (before != INVALID_FILE_ATTRIBUTES_ && (before & FILE_ATTRIBUTE_DIRECTORY_) == 0 &&
        files_.temp_path(kept, windows_folder_, u"tsplugin.exe", true) && !p_.CreateHardLinkW(kept, installed) &&
        !p_.MoveFileExW(installed, kept, 0))
        kept[0] = '\0';
    const auto put_back = [&] {
        if (kept[0] == '\0') return;
        p_.MoveFileExW(kept, installed, MOVEFILE_REPLACE_EXISTING_);
        p_.DeleteFileW(kept);  // still there when both names are one file
    };

    Dword error = 0;
    const WriteResult reader = files_.write_resource_file(u"STANDALONE", path, &error);
    if (reader == WriteResult::NotCreated) {
        put_back();
        record(exit_code::kReader, path, error);
        return;
    }
    Char commandLine[MAX_PATH_ + 2];
    std::size_t length = 0;
    append(commandLine, chars(commandLine), length, u"\"");
    append(commandLine, chars(commandLine), length, path);
    append(commandLine, chars(commandLine), length, u"\"");
    Dword readerExit = 0;
    if (!registration_.start(path, commandLine, true, &readerExit)) {
        // Nothing carried and nothing there to start is no failure.
        error = p_.GetLastError();
        put_back();
        if (reader == WriteResult::Written) record(exit_code::kReader, path, error);
        return;
    }
    const Dword after = p_.GetFileAttributesW(installed);
    const bool isFile = after != INVALID_FILE_ATTRIBUTES_ && (after & FILE_ATTRIBUTE_DIRECTORY_) == 0;
    if (readerExit == 0 && isFile) {
        if (kept[0] != '\0') p_.DeleteFileW(kept);
        return;
    }
    // ktbreader.exe goes too, so that the next run starts the reader again
    // instead of taking the earlier one for the one carried.
    put_back();
    p_.DeleteFileW(path);
    record(exit_code::kReader, installed, 0,
           after != INVALID_FILE_ATTRIBUTES_ && !isFile ? messages::kFolderInTheWay : messages::kReaderFailed);
}

// A run that ended before the reader had installed itself left the earlier
// reader under its kept name: it goes back where tsplugin.exe is gone (the
// leftovers' removal deletes it otherwise), and this run starts the reader
// again.
void Installer::recover_kept_reader() {
    Char kept[MAX_PATH_], installed[MAX_PATH_];
    if (!files_.temp_path(kept, windows_folder_, u"tsplugin.exe", true) || !windows_path(installed, u"tsplugin.exe") ||
        p_.GetFileAttributesW(kept) == INVALID_FILE_ATTRIBUTES_)
        return;
    reader_interrupted_ = true;
    p_.MoveFileExW(kept, installed, 0);
}

void Installer::record(Dword kind, const Char* path, Dword error, const Char* reason) {
    report_.record(path, error, reason);
    failures_ |= kind;
}

bool Installer::windows_path(Char (&out)[MAX_PATH_], const Char* fileName) const {
    return join_path(out, windows_folder_, fileName);
}

bool Installer::windows_file_current(const Char* fileName, const Char* resource) {
    Char path[MAX_PATH_];
    return windows_path(path, fileName) && files_.holds_resource(path, resource);
}

void Installer::message(const Char* text, const Char* caption) {
    if (!silent_) {
        p_.MessageBoxW(NO_OWNER, text, caption, MB_OK_);
        return;
    }
    write_log(caption);
    write_log(u"\n");
    write_log(text);
    write_log(u"\n\n");
}

// The silent run's log: a new one each run, so that none is read for an
// earlier run's. A log that cannot be written leaves the exit code alone.
void Installer::open_log() {
    Char folder[MAX_PATH_], path[MAX_PATH_];
    const Dword n = p_.GetTempPathW(MAX_PATH_, folder);
    if (n == 0 || n >= MAX_PATH_ || !join_path(path, folder, messages::kLogName)) return;
    log_ = p_.CreateFileW(path, GENERIC_WRITE_, FILE_SHARE_READ_, CREATE_ALWAYS_, FILE_ATTRIBUTE_NORMAL_);
}

// Text with line feeds, written in UTF-8 with the CR LF of Windows text
// files, a line at a time.
void Installer::write_log(const Char* text) {
    if (log_ == INVALID_HANDLE_VALUE_) return;
    while (*text != u'\0') {
        Char line[MAX_PATH_ + 64];
        std::size_t n = 0;
        while (text[n] != u'\0' && text[n] != u'\n' && n + 1 < chars(line)) {
            line[n] = text[n];
            ++n;
        }
        line[n] = u'\0';
        char bytes[4 * chars(line)];
        const std::size_t size = to_utf8(bytes, sizeof bytes, line);
        Dword written = 0;
        if (size > 0) p_.WriteFile(log_, bytes, static_cast<Dword>(size), &written);
        if (text[n] == u'\n') {
            p_.WriteFile(log_, "\r\n", 2, &written);
            ++n;
        }
        text += n;
    }
}

void Installer::close_log(Dword code) {
    if (log_ == INVALID_HANDLE_VALUE_) return;
    Char line[32];
    std::size_t length = 0;
    append(line, chars(line), length, messages::kLogExitCode);
    append_number(line, chars(line), length, code);
    append(line, chars(line), length, u"\n");
    write_log(line);
    p_.CloseHandle(log_);
    log_ = INVALID_HANDLE_VALUE_;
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
            Char fallback[MAX_PATH_];
            current = i_.files_.pair_current(found.folder) &&
                      !(join_path(fallback, found.folder, kFallbackPair[0]) && i_.files_.file_exists(fallback));
        } else {
            current = false;
        }
        return current;
    }
    void search_stopped(const Char*) override { current = false; }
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
            i_.failures_ |= exit_code::kPlugin;
        }
        return true;
    }
    void search_stopped(const Char* keyPath) override {
        i_.report_.record(keyPath, 0, messages::kSearchStopped, false, true);
        i_.failures_ |= exit_code::kPlugin;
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
void Installer::copy_plugin_to_folder(const Char* folder) {
    Dword error[2] = {};
    if (!files_.pair_current(folder) && !files_.put_pair(folder, kPluginPair, windows_folder_, error)) {
        bool held = false;
        for (int i = 0; i < 2; ++i) {
            Char path[MAX_PATH_];
            held = held || (error[i] != 0 && join_path(path, folder, kPluginPair[i]) &&
                            files_.held_by_another_process(path, error[i]));
        }
        if (!held) {
            report_.record_pair(folder, error);
            failures_ |= exit_code::kPlugin;
            return;
        }
        flags_.plugin_in_use = true;
        files_.put_pair(folder, kFallbackPair, windows_folder_, error);
        return;
    }
    Char path[MAX_PATH_];
    if (join_path(path, folder, kFallbackPair[0]) && !p_.DeleteFileW(path) &&
        files_.held_by_another_process(path, p_.GetLastError()))
        flags_.plugin_in_use = true;
    if (join_path(path, folder, kFallbackPair[1])) p_.DeleteFileW(path);
}

}  // namespace ri
