// An in-memory Windows machine for the installer's unit tests: a registry
// tree with typed values, folders and files with open handles and share
// modes (deletes and copies fail with error 32 or 5 as Windows does), the
// environment, the installer's resources, named mutexes, and logs of the
// processes started and the message boxes shown. Paths and names are
// case-insensitive. A network path (\\server\share\...) is reachable only
// below a folder added there; elsewhere it fails with ERROR_BAD_NETPATH. A
// name with a character that Windows refuses ("*?<>|, control characters)
// fails with ERROR_INVALID_NAME.
#pragma once

#include "Platform.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ri {

class FakePlatform : public Platform {
public:
    // A machine with C:\WINDOWS (windir) and C:\WINDOWS\system32 holding
    // regsvr32.exe and wininet.dll; the installer runs from C:\Downloads,
    // which is also the current folder.
    FakePlatform();
    ~FakePlatform() override;

    // ---- set-up and inspection -------------------------------------------
    void set_env(const std::string& name, const std::string& value);
    void unset_env(const std::string& name);
    void set_windows_directory(const std::string& path) { windows_directory_ = path; }
    void set_system_directory(const std::string& path) { system_directory_ = path; }

    void add_folder(const std::string& path);  // with its parents
    bool has_folder(const std::string& path) const;
    void put_file(const std::string& path, const std::string& bytes = "x");  // adds the folders
    bool has_file(const std::string& path) const;
    std::string file_bytes(const std::string& path) const;
    void remove_file(const std::string& path);
    void set_read_only(const std::string& path, bool readOnly = true);
    // What a started program does to install a file: copies from to to
    // through a new file that replaces to, within the free disk space; no
    // file call of the installer's. False, and to left as it was, when
    // that fails.
    bool child_copy(const std::string& from, const std::string& to);
    // A file system without hard links: CreateHardLinkA fails.
    void set_hard_links(bool on) { hard_links_ = on; }
    void set_temp_folder(const std::string& path) { temp_folder_ = path; }
    std::vector<std::string> files_in(const std::string& folder) const;  // names, upper case

    // Another process holds the file open (DeleteFileA/CopyFileA over it/
    // CreateFileA fail with 32 when the modes conflict) or has loaded it as a
    // module (DeleteFileA fails with 5, writing over it with 32).
    Handle hold_file(const std::string& path, Dword access, Dword shareMode);
    void release_file(Handle held);
    void load_as_module(const std::string& path);

    // Free space for new file data: a write past it writes only what fits,
    // then fails with ERROR_DISK_FULL. short_writes: WriteFile reports
    // success but writes one byte less than asked.
    void set_disk_free(std::size_t bytes) { disk_free_ = bytes; limited_disk_ = true; }
    void set_short_writes(bool on) { short_writes_ = on; }

    // A system without the LOAD_LIBRARY_SEARCH_ flags: LoadLibraryExA with
    // them fails with ERROR_INVALID_PARAMETER.
    void set_search_flags_supported(bool on) { search_flags_supported_ = on; }

    // Another process (another installer) holds a mutex of this name.
    void hold_mutex(const std::string& name) { ++mutexes_[name]; }
    bool has_mutex(const std::string& name) const { return mutexes_.count(name) != 0; }

    void reg_create_key(Key root, const std::string& path);
    void reg_set_value(Key root, const std::string& path, const std::string& name, Dword type,
                       const std::string& bytes);
    void reg_set_sz(Key root, const std::string& path, const std::string& name,
                    const std::string& text, Dword type = REG_SZ_);  // stored with its terminator
    void reg_set_dword(Key root, const std::string& path, const std::string& name, Dword value);
    static std::string utf16_bytes(const std::string& text);  // UTF-16LE, as REG_SZ data is stored
    void reg_deny(Key root, const std::string& path);  // opening it fails with 5
    // A link key at path whose "SymbolicLinkValue" (REG_LINK, UTF-16, no
    // terminator) names target, a native path such as
    // \Registry\Machine\SOFTWARE\Mozilla (\Registry\User\<anything>\... is
    // HKCU). Opening it, or a path through it, leads to the target; with
    // REG_OPTION_OPEN_LINK_ the link key itself is opened.
    void reg_create_link(Key root, const std::string& path, const std::string& target);

    void set_resource(const std::string& name, const std::string& bytes);
    void remove_resource(const std::string& name);

    // Called after a process has been started, with its record.
    struct ProcessRecord {
        std::string application;
        std::string command_line;
        bool waited = false;
        Dword wait_milliseconds = 0;  // the time-out of the last wait
        int started_at = 0;           // position in the common event order
        int ended_wait_at = 0;
        Dword exit_code = 0;          // what GetExitCodeProcess gives; on_process_start may set it
    };
    std::function<void(FakePlatform&, const ProcessRecord&)> on_process_start;

    struct MessageRecord {
        Window owner{};
        std::string text;
        std::string caption;
        Uint type = 0;
        int shown_at = 0;
    };

    std::vector<ProcessRecord> processes;
    std::vector<MessageRecord> messages;
    struct LibraryRequest {
        std::string name;
        Dword flags = 0;  // LoadLibraryExA flags; 0 for LoadLibraryA
        bool loaded = false;
    };
    std::vector<LibraryRequest> library_requests;  // LoadLibrary and LoadLibraryEx calls

    struct CopyRecord {
        std::string source;
        std::string target;
        bool copied = false;
    };
    std::vector<CopyRecord> copies;  // every CopyFileA call
    std::vector<CopyRecord> moves;   // every MoveFileExA call
    std::vector<std::string> deletes;  // every file DeleteFileA removed, as named
    int key_opens = 0;               // RegOpenKeyEx calls
    int key_enumerations = 0;        // RegEnumKeyEx calls

    int open_keys() const { return static_cast<int>(keys_.size()); }
    int open_installer_handles() const;  // files, processes and threads the installer has not closed


    // The installer is killed at its k-th file call (counted from now; 0:
    // never): that call throws Killed and does nothing. end_killed_process()
    // then closes what the killed process held, as Windows does.
    struct Killed {};
    void kill_at_file_call(int k) { kill_at_ = k; file_calls_ = 0; }
    int file_calls() const { return file_calls_; }
    void end_killed_process();

    // ---- Platform ----------------------------------------------------------
    // The W calls take UTF-16 and go to the calls below with UTF-8.
    Long RegOpenKeyExW(Key key, const Char* subKey, Dword options, Key* result) override;
    Long RegQueryValueExW(Key key, const Char* valueName, Dword* type, unsigned char* data,
                          Dword* dataSize) override;
    Long RegEnumKeyExW(Key key, Dword index, Char* name, Dword* nameSize) override;
    Long RegCloseKey(Key key) override;
    Dword GetEnvironmentVariableW(const Char* name, Char* buffer, Dword size) override;
    Dword ExpandEnvironmentStringsW(const Char* source, Char* buffer, Dword size) override;
    Uint GetSystemDirectoryW(Char* buffer, Uint size) override;
    Uint GetWindowsDirectoryW(Char* buffer, Uint size) override;
    Module LoadLibraryW(const Char* fileName) override;
    Module LoadLibraryExW(const Char* fileName, Dword flags) override;
    Resource FindResourceW(const Char* name, const Char* type) override;
    Dword SizeofResource(Resource resource) override;
    Global LoadResource(Resource resource) override;
    const void* LockResource(Global data) override;
    Handle CreateFileW(const Char* fileName, Dword desiredAccess, Dword shareMode,
                       Dword creationDisposition, Dword flagsAndAttributes) override;
    Bool WriteFile(Handle file, const void* buffer, Dword bytesToWrite, Dword* bytesWritten) override;
    Bool ReadFile(Handle file, void* buffer, Dword bytesToRead, Dword* bytesRead) override;
    Dword GetFileAttributesW(const Char* fileName) override;
    Bool CloseHandle(Handle object) override;
    Bool DeleteFileW(const Char* fileName) override;
    Bool CopyFileW(const Char* existingFileName, const Char* newFileName, Bool failIfExists) override;
    Bool MoveFileExW(const Char* existingFileName, const Char* newFileName, Dword flags) override;
    Bool CreateHardLinkW(const Char* fileName, const Char* existingFileName) override;
    Dword GetTempPathW(Dword size, Char* buffer) override;
    Dword GetLastError() override { return last_error_; }
    Bool CreateProcessW(const Char* applicationName, Char* commandLine, ProcessInformation* info) override;
    Dword WaitForSingleObject(Handle object, Dword milliseconds) override;
    Bool GetExitCodeProcess(Handle process, Dword* exitCode) override;
    Handle CreateMutexW(const Char* name) override;
    int MessageBoxW(Window owner, const Char* text, const Char* caption, Uint type) override;

    // ---- the same calls with UTF-8 text (set-up and the fake's own tests) ---
    Long RegOpenKeyExA(Key key, const char* subKey, Dword options, Key* result);
    Long RegQueryValueExA(Key key, const char* valueName, Dword* type, unsigned char* data,
                          Dword* dataSize);
    Long RegEnumKeyExA(Key key, Dword index, char* name, Dword* nameSize);
    Dword GetEnvironmentVariableA(const char* name, char* buffer, Dword size);
    Dword ExpandEnvironmentStringsA(const char* source, char* buffer, Dword size);
    Uint GetSystemDirectoryA(char* buffer, Uint size);
    Uint GetWindowsDirectoryA(char* buffer, Uint size);
    Module LoadLibraryA(const char* fileName);
    Module LoadLibraryExA(const char* fileName, Dword flags);
    Resource FindResourceA(const char* name, const char* type);
    Handle CreateFileA(const char* fileName, Dword desiredAccess, Dword shareMode,
                       Dword creationDisposition, Dword flagsAndAttributes);
    Dword GetFileAttributesA(const char* fileName);
    Bool DeleteFileA(const char* fileName);
    Bool CopyFileA(const char* existingFileName, const char* newFileName, Bool failIfExists);
    Bool MoveFileExA(const char* existingFileName, const char* newFileName, Dword flags);
    Bool CreateHardLinkA(const char* fileName, const char* existingFileName);
    Dword GetTempPathA(Dword size, char* buffer);
    Bool CreateProcessA(const char* applicationName, char* commandLine,
                        ProcessInformation* info);
    Handle CreateMutexA(const char* name);
    int MessageBoxA(Window owner, const char* text, const char* caption, Uint type);

private:
    struct RegValue {
        std::string name;
        Dword type = 0;
        std::string bytes;
    };
    struct RegNode {
        std::string name;
        bool denied = false;
        std::string link_target;  // native path; empty: not a link
        std::map<std::string, std::unique_ptr<RegNode>> children;  // by upper-case name
        std::map<std::string, RegValue> values;                     // by upper-case name
        // Where the last enumeration stood, so that enumerating index after
        // index takes constant time each.
        bool cursor_valid = false;
        Dword cursor_index = 0;
        std::map<std::string, std::unique_ptr<RegNode>>::iterator cursor;
    };
    struct File {
        std::string bytes;
        bool read_only = false;
        bool loaded_module = false;
        // Shared by the names of one file (hard links): its space is freed
        // when the last name goes.
        std::shared_ptr<int> extent = std::make_shared<int>(0);
    };
    // The space of the file at path comes free unless another name holds it.
    void free_space(const std::string& path);
    enum class HandleKind { File, Process, Thread, Mutex };
    struct OpenHandle {
        HandleKind kind = HandleKind::File;
        bool installer = true;  // opened by the installer, not by "another process"
        std::string path;       // normalised, for files; the name, for mutexes
        std::size_t position = 0;  // where ReadFile goes on
        Dword access = 0;
        Dword share = 0;
        std::size_t process = 0;  // index into processes, for process handles
    };

    // Sets the last error and returns the call's failure result.
    template <typename T = Bool>
    T fail(Dword error, T result = T{}) {
        last_error_ = error;
        return result;
    }
    RegNode* root_node(Key key);
    RegNode* node_for(Key key);
    RegNode* find_node(RegNode* from, const std::string& path, bool create, Long* error, bool openLink = false);
    RegNode* resolve_link(const RegNode* link, int hops, Long* error);
    std::string normalise(const std::string& path) const;
    Dword path_error(const std::string& path) const;  // 0, ERROR_INVALID_NAME_ or ERROR_BAD_NETPATH_
    Module load(const std::string& name, bool systemOnly, Dword flags);
    std::string parent_of(const std::string& normalised) const;
    void file_call();  // counts, and kills when it is time
    bool sharing_conflict(const std::string& path, Dword access, Dword share) const;
    Dword check_new_file(const std::string& path) const;  // 0 or the error for creating/overwriting
    Handle new_handle(OpenHandle handle);

    std::unique_ptr<RegNode> hklm_, hkcu_;
    std::map<std::uintptr_t, RegNode*> keys_;
    std::map<std::string, std::string> env_;  // by upper-case name
    std::string windows_directory_ = "C:\\WINDOWS";
    std::string system_directory_ = "C:\\WINDOWS\\system32";
    std::string current_folder_ = "C:\\Downloads";
    std::set<std::string> folders_;
    std::map<std::string, int> mutexes_;  // name, open handles
    std::map<std::string, File> files_;
    std::map<std::uintptr_t, OpenHandle> handles_;
    std::map<std::string, std::string> resources_;  // by upper-case name
    std::map<std::uintptr_t, std::string> resource_handles_;  // FindResourceA results
    std::uintptr_t next_id_ = 0x100;
    Dword last_error_ = 0;
    int event_counter_ = 0;
    std::size_t disk_free_ = 0;
    bool limited_disk_ = false;
    bool short_writes_ = false;
    bool search_flags_supported_ = true;
    bool hard_links_ = true;
    std::string temp_folder_ = "C:\\Users\\user\\AppData\\Local\\Temp\\";
    unsigned temp_counter_ = 0;
    int kill_at_ = 0;
    int file_calls_ = 0;
    bool killed_ = false;
};

}  // namespace ri
