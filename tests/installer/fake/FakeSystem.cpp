#include "FakePlatform.h"
#include "FakeText.h"

#include <cstdio>
#include <cstring>

namespace ri {

using namespace fake;

FakePlatform::FakePlatform() : hklm_(new RegNode), hkcu_(new RegNode) {
    hklm_->name = "HKEY_LOCAL_MACHINE";
    hkcu_->name = "HKEY_CURRENT_USER";
    reg_create_key(HKEY_LOCAL_MACHINE_, "SOFTWARE\\Classes");
    reg_create_key(HKEY_CURRENT_USER_, "Software");
    set_env("windir", "C:\\WINDOWS");
    set_env("SystemRoot", "C:\\WINDOWS");
    set_env("ProgramFiles", "C:\\Program Files");
    add_folder(current_folder_);
    add_folder("C:\\Program Files");
    add_folder(temp_folder_);
    put_file(system_directory_ + "\\regsvr32.exe", "MZ regsvr32");
    put_file(system_directory_ + "\\wininet.dll", "MZ wininet");
}

FakePlatform::~FakePlatform() = default;


// Names are folded to upper case here and in each lookup, so "windir" and "WINDIR" are one
// variable.
void FakePlatform::set_env(const std::string& name, const std::string& value) { env_[upper(name)] = value; }
void FakePlatform::unset_env(const std::string& name) { env_.erase(upper(name)); }



void FakePlatform::set_resource(const std::string& name, const std::string& bytes) { resources_[upper(name)] = bytes; }
void FakePlatform::remove_resource(const std::string& name) { resources_.erase(upper(name)); }

// ---- environment and folders -----------------------------------------------

Dword FakePlatform::GetEnvironmentVariableA(const char* name, char* buffer, Dword size) {
    const auto it = env_.find(upper(name));
    if (it == env_.end()) return fail(ERROR_ENVVAR_NOT_FOUND_, Dword{0});
    // For "C:\WINDOWS" this returns 10 when the text fits and 11 when the buffer is too small, so
    // a caller has to compare the result with its size.
    return copy_out(it->second, buffer, size);
}

Dword FakePlatform::ExpandEnvironmentStringsA(const char* source, char* buffer, Dword size) {
    std::string out;
    const std::string in = source;
    std::size_t i = 0;
    while (i < in.size()) {
        const auto close = in[i] == '%' ? in.find('%', i + 1) : std::string::npos;
        // A percent sign without a partner, or around an unknown name, is copied as a plain
        // character and the scan moves on by one. The closing sign of an unknown name can
        // therefore open the next: "%NO%windir%" becomes "%NOC:\WINDOWS".
        const auto it = close == std::string::npos ? env_.end() : env_.find(upper(in.substr(i + 1, close - i - 1)));
        if (it != env_.end()) {
            out += it->second;
            i = close + 1;
        } else {
            out += in[i++];
        }
    }
    const Dword needed = static_cast<Dword>(out.size() + 1);
    // A result that does not fit leaves the buffer unwritten; the returned size, larger than the
    // one passed in, is the sign of it.
    if (needed <= size) std::memcpy(buffer, out.c_str(), needed);
    return needed;  // including the terminator, as ExpandEnvironmentStringsA counts
}

Uint FakePlatform::GetSystemDirectoryA(char* buffer, Uint size) { return copy_out(system_directory_, buffer, size); }
Uint FakePlatform::GetWindowsDirectoryA(char* buffer, Uint size) { return copy_out(windows_directory_, buffer, size); }

// ---- libraries and resources -----------------------------------------------

Module FakePlatform::LoadLibraryA(const char* fileName) { return load(fileName, false, 0); }

Module FakePlatform::LoadLibraryExA(const char* fileName, Dword flags) {
    // Plays a Windows that rejects the search flag. The attempt is still recorded, as not loaded,
    // so a test can see that it came before any fallback.
    if ((flags & LOAD_LIBRARY_SEARCH_SYSTEM32_) && !search_flags_supported_) {
        library_requests.push_back(LibraryRequest{fileName, flags, false});
        return fail(ERROR_INVALID_PARAMETER_, Module{});
    }
    return load(fileName, (flags & LOAD_LIBRARY_SEARCH_SYSTEM32_) != 0, flags);
}

Module FakePlatform::load(const std::string& name, bool systemOnly, Dword flags) {
    // Recorded before the search, so a failed load leaves a trace under the name asked for. On
    // success the entry gets the full path that was found.
    library_requests.push_back(LibraryRequest{name, flags, false});
    std::vector<std::string> candidates;
    // A name with a backslash is taken as a path and not searched for, even when systemOnly is
    // set.
    if (name.find('\\') != std::string::npos) {
        candidates.push_back(name);
    } else if (systemOnly) {
        candidates.push_back(system_directory_ + "\\" + name);
    } else {  // the DLL search path: the program's folder, the system folder, the Windows folder
        candidates = {current_folder_ + "\\" + name, system_directory_ + "\\" + name,
                      windows_directory_ + "\\" + name};
    }
    // The first candidate that exists wins, so a DLL in the program's folder hides one of the same
    // name in the system folder unless systemOnly is set. The file's bytes are not looked at.
    for (const std::string& candidate : candidates) {
        if (files_.count(normalise(candidate))) {
            library_requests.back().name = candidate;
            library_requests.back().loaded = true;
            const std::uintptr_t id = next_id_;
            next_id_ += 4;
            return Module{id};
        }
    }
    return fail(ERROR_MOD_NOT_FOUND_, Module{});
}

Resource FakePlatform::FindResourceA(const char* name, const char* type) {
    // The type is tested before the name, so a wrong type and an unknown name give different
    // errors.
    if (upper(type) != "SSM") return fail(ERROR_RESOURCE_TYPE_NOT_FOUND_, Resource{});
    if (!resources_.count(upper(name))) return fail(ERROR_RESOURCE_NAME_NOT_FOUND_, Resource{});
    const std::uintptr_t id = next_id_;
    next_id_ += 4;
    // The handle stands for a name, and the bytes are looked up on each use. Removing the resource
    // while its handle is in use would make at() throw.
    resource_handles_[id] = upper(name);
    return Resource{id};
}

Dword FakePlatform::SizeofResource(Resource resource) {
    const auto it = resource_handles_.find(static_cast<std::uintptr_t>(resource));
    return it == resource_handles_.end() ? 0 : static_cast<Dword>(resources_.at(it->second).size());
}

Global FakePlatform::LoadResource(Resource resource) {
    // The Global reuses the resource's number, which is why LockResource can search the same
    // table.
    return resource_handles_.count(static_cast<std::uintptr_t>(resource)) ? Global{static_cast<std::uintptr_t>(resource)}
                                                                          : Global{};
}

const void* FakePlatform::LockResource(Global data) {
    const auto it = resource_handles_.find(static_cast<std::uintptr_t>(data));
    // Points into the stored bytes, so it holds only until that resource is set again or removed.
    return it == resource_handles_.end() ? nullptr : resources_.at(it->second).data();
}


// ---- processes and messages ------------------------------------------------

Bool FakePlatform::CreateProcessA(const char* applicationName, char* commandLine, ProcessInformation* info) {
    const std::string app = normalise(applicationName);
    // The folder is tested first, so a missing folder and a missing file report different errors.
    // The application name alone decides; the command line is just recorded.
    if (!folders_.count(parent_of(app))) return fail(ERROR_PATH_NOT_FOUND_);
    if (!files_.count(app)) return fail(ERROR_FILE_NOT_FOUND_);
    ProcessRecord record;
    record.application = applicationName;
    record.command_line = commandLine;
    record.started_at = ++event_counter_;
    processes.push_back(record);
    OpenHandle process;
    process.kind = HandleKind::Process;
    // An index rather than a pointer, since a later start can make the vector move its records.
    process.process = processes.size() - 1;
    // Differs from the process handle in kind alone, and that makes WaitForSingleObject refuse it.
    OpenHandle thread = process;
    thread.kind = HandleKind::Thread;
    info->process = new_handle(process);
    info->thread = new_handle(thread);
    // Runs before the call returns, once the record and both handles exist. What the hook does to
    // files or the registry is thus in place before the caller waits.
    if (on_process_start) on_process_start(*this, processes.back());
    return 1;
}

Dword FakePlatform::WaitForSingleObject(Handle object, Dword milliseconds) {
    const auto it = handles_.find(static_cast<std::uintptr_t>(object));
    if (it == handles_.end() || it->second.kind != HandleKind::Process) return fail(ERROR_INVALID_HANDLE_, WAIT_FAILED_);
    ProcessRecord& record = processes.at(it->second.process);
    // The wait ends at once whatever the timeout; a second wait overwrites what the first one
    // recorded.
    record.waited = true;
    record.wait_milliseconds = milliseconds;
    record.ended_wait_at = ++event_counter_;
    return WAIT_OBJECT_0_;
}

Bool FakePlatform::GetExitCodeProcess(Handle process, Dword* exitCode) {
    const auto it = handles_.find(static_cast<std::uintptr_t>(process));
    if (it == handles_.end() || it->second.kind != HandleKind::Process) return fail(ERROR_INVALID_HANDLE_);
    *exitCode = processes.at(it->second.process).exit_code;
    return 1;
}

Dword FakePlatform::GetTempPathA(Dword size, char* buffer) { return copy_out(temp_folder_, buffer, size); }

Handle FakePlatform::CreateMutexA(const char* name) {
    // Has to be read before the increment, which creates the entry.
    const bool existed = mutexes_.count(name) != 0;
    ++mutexes_[name];
    OpenHandle mutex;
    mutex.kind = HandleKind::Mutex;
    mutex.path = name;
    const Handle handle = new_handle(mutex);
    // Set in both cases, so an older error cannot be taken for an existing mutex.
    last_error_ = existed ? ERROR_ALREADY_EXISTS_ : ERROR_SUCCESS_;
    return handle;
}

int FakePlatform::MessageBoxA(Window owner, const char* text, const char* caption, Uint type) {
    messages.push_back(MessageRecord{owner, text, caption, type, ++event_counter_});
    return 1;  // IDOK
}

}  // namespace ri
