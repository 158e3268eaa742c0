#include "FakePlatform.h"
#include "FakeText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace ri {

using namespace fake;


// Callers run this before they change or log anything, so the killed call has no effect. With
// kill_at_ at 3, two calls pass and the third throws. The count advances only while a kill is
// armed, because a kill_at_ of 0 returns before the increment. Once killed_ is set it does not
// throw again, which matters for destructors that make file calls during unwinding.
void FakePlatform::file_call() {
    if (killed_ || kill_at_ == 0 || ++file_calls_ != kill_at_) return;
    killed_ = true;
    throw Killed{};
}

void FakePlatform::end_killed_process() {
    for (auto it = handles_.begin(); it != handles_.end();) {
        // Handles of other processes outlive the installer, so their share modes go on blocking
        // file calls.
        if (!it->second.installer) {
            ++it;
            continue;
        }
        // The count covers every holder of the name. If another process also holds the mutex, 2
        // drops to 1 and the name stays; at 0 the entry must go, because has_mutex tests only
        // whether an entry exists.
        if (it->second.kind == HandleKind::Mutex && --mutexes_[it->second.path] == 0) mutexes_.erase(it->second.path);
        it = handles_.erase(it);
    }
    keys_.clear();
    killed_ = false;
    kill_at_ = 0;
}


std::string FakePlatform::normalise(const std::string& path) const {
    std::string full = without_long_prefix(path);
    const bool network = full.rfind("\\\\", 0) == 0;
    const bool absolute =
        network || (full.size() >= 2 && std::isalpha(static_cast<unsigned char>(full[0])) && full[1] == ':');
    if (!absolute) full = current_folder_ + "\\" + full;
    // Upper case for single-byte letters only; separators found by character.
    const std::string mask = full;
    std::string out = full;
    for (std::size_t i = 0; i < out.size(); ++i)
        if (mask[i] == out[i]) out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[i])));
    std::size_t n = out.size();
    while (n > 2 && mask[n - 1] == '\\') --n;
    // Collapse doubled backslashes as Windows path parsing does (a network
    // path keeps its two leading ones).
    std::string collapsed = network ? "\\" : "";
    bool afterBackslash = network;
    for (std::size_t i = network ? 1 : 0; i < n; ++i) {
        const bool backslash = mask[i] == '\\';
        if (!(backslash && afterBackslash)) collapsed += out[i];
        afterBackslash = backslash;
    }
    return collapsed;
}

Dword FakePlatform::path_error(const std::string& path) const {
    const std::string mask = without_long_prefix(path);
    for (std::size_t i = 0; i < mask.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(mask[i]);
        if (c < 32 || std::strchr("\"*?<>|", c) || (c == ':' && i != 1)) return ERROR_INVALID_NAME_;
    }
    if (without_long_prefix(path).rfind("\\\\", 0) != 0) return 0;
    // A network path: reachable when its share (\\server\share) is a folder here.
    const std::string p = normalise(path);
    const std::string m = p;
    const auto share = m.find('\\', m.find('\\', 2) + 1);
    return folders_.count(share == std::string::npos ? p : p.substr(0, share)) ? 0 : ERROR_BAD_NETPATH_;
}

std::string FakePlatform::parent_of(const std::string& normalised) const {
    const auto slash = normalised.rfind('\\');
    return slash == std::string::npos ? std::string() : normalised.substr(0, slash);
}

// Adding "C:\A\B" stores "C:\A\B", "C:\A" and "C:". The parents are needed because the file calls
// look up a file's immediate parent in folders_.
void FakePlatform::add_folder(const std::string& path) {
    std::string p = normalise(path);
    while (p.size() > 2) {
        folders_.insert(p);
        p = parent_of(p);
    }
    folders_.insert(p);  // the drive
}

bool FakePlatform::has_folder(const std::string& path) const { return folders_.count(normalise(path)) != 0; }

void FakePlatform::put_file(const std::string& path, const std::string& bytes) {
    const std::string p = normalise(path);
    add_folder(parent_of(p));
    // Only the contents are replaced; an existing file keeps its read-only and loaded-module
    // flags.
    files_[p].bytes = bytes;
}

bool FakePlatform::has_file(const std::string& path) const { return files_.count(normalise(path)) != 0; }

// A missing file and an empty one both give an empty string; has_file tells them apart.
std::string FakePlatform::file_bytes(const std::string& path) const {
    const auto it = files_.find(normalise(path));
    return it == files_.end() ? std::string() : it->second.bytes;
}

void FakePlatform::remove_file(const std::string& path) {
    free_space(normalise(path));
    files_.erase(normalise(path));
}

void FakePlatform::free_space(const std::string& path) {
    const auto it = files_.find(path);
    if (limited_disk_ && it != files_.end() && it->second.extent.use_count() == 1)
        disk_free_ += it->second.bytes.size();
}

void FakePlatform::set_read_only(const std::string& path, bool readOnly) {
    // The file must exist already, since at() throws std::out_of_range for an unknown path. The
    // same holds for load_as_module.
    files_.at(normalise(path)).read_only = readOnly;
}

// Lists direct children only, because a file in a subfolder has a different parent. Subfolders are
// not listed, and the names come in the sorted order of the map.
std::vector<std::string> FakePlatform::files_in(const std::string& folder) const {
    std::vector<std::string> names;
    const std::string f = normalise(folder);
    for (const auto& [path, file] : files_)
        if (parent_of(path) == f) names.push_back(path.substr(f.size() + 1));
    return names;
}

Handle FakePlatform::new_handle(OpenHandle handle) {
    const std::uintptr_t id = next_id_;
    next_id_ += 4;
    handles_[id] = std::move(handle);
    return Handle{id};
}

// Neither the file's existence nor conflicts with open handles are checked here. Clearing the
// installer flag keeps the handle out of open_installer_handles and makes CloseHandle refuse it,
// so it has to be released with release_file.
Handle FakePlatform::hold_file(const std::string& path, Dword access, Dword shareMode) {
    OpenHandle h;
    h.installer = false;
    h.path = normalise(path);
    h.access = access;
    h.share = shareMode;
    return new_handle(h);
}

void FakePlatform::release_file(Handle held) { handles_.erase(static_cast<std::uintptr_t>(held)); }

void FakePlatform::load_as_module(const std::string& path) { files_.at(normalise(path)).loaded_module = true; }

int FakePlatform::open_installer_handles() const {
    return static_cast<int>(std::count_if(handles_.begin(), handles_.end(),
                                          [](const auto& h) { return h.second.installer; }));
}


// ---- files -----------------------------------------------------------------

// Would a new opening with this access and share mode conflict with the
// handles already open on the file?
bool FakePlatform::sharing_conflict(const std::string& path, Dword access, Dword share) const {
    for (const auto& [id, h] : handles_) {
        if (h.kind != HandleKind::File || h.path != path) continue;
        if ((access & GENERIC_READ_) && !(h.share & FILE_SHARE_READ_)) return true;
        if ((access & GENERIC_WRITE_) && !(h.share & FILE_SHARE_WRITE_)) return true;
        if ((h.access & GENERIC_READ_) && !(share & FILE_SHARE_READ_)) return true;
        if ((h.access & GENERIC_WRITE_) && !(share & FILE_SHARE_WRITE_)) return true;
    }
    return false;
}

// The error for creating or overwriting the file at path, or 0.
Dword FakePlatform::check_new_file(const std::string& path) const {
    if (!folders_.count(parent_of(path))) return ERROR_PATH_NOT_FOUND_;
    if (folders_.count(path)) return ERROR_ACCESS_DENIED_;
    const auto it = files_.find(path);
    if (it == files_.end()) return 0;
    if (it->second.read_only) return ERROR_ACCESS_DENIED_;
    if (it->second.loaded_module) return ERROR_SHARING_VIOLATION_;
    // With a share mode of 0, any handle open for reading or writing blocks the overwrite, even
    // one that shares everything.
    if (sharing_conflict(path, GENERIC_WRITE_, 0)) return ERROR_SHARING_VIOLATION_;
    return 0;
}

Handle FakePlatform::CreateFileA(const char* fileName, Dword desiredAccess, Dword shareMode,
                                 Dword creationDisposition, Dword /*flagsAndAttributes*/) {
    file_call();
    if (const Dword error = path_error(fileName)) return fail(error, INVALID_HANDLE_VALUE_);
    const std::string path = normalise(fileName);
    if (!folders_.count(parent_of(path))) return fail(ERROR_PATH_NOT_FOUND_, INVALID_HANDLE_VALUE_);
    if (folders_.count(path)) return fail(ERROR_ACCESS_DENIED_, INVALID_HANDLE_VALUE_);
    auto it = files_.find(path);
    const bool exists = it != files_.end();
    if (!exists && creationDisposition == OPEN_EXISTING_) return fail(ERROR_FILE_NOT_FOUND_, INVALID_HANDLE_VALUE_);
    if (exists && creationDisposition == CREATE_NEW_) return fail(ERROR_FILE_EXISTS_, INVALID_HANDLE_VALUE_);
    if (exists) {
        const bool writing = desiredAccess & GENERIC_WRITE_;
        if (writing && it->second.read_only) return fail(ERROR_ACCESS_DENIED_, INVALID_HANDLE_VALUE_);
        if ((writing && it->second.loaded_module) || sharing_conflict(path, desiredAccess, shareMode))
            return fail(ERROR_SHARING_VIOLATION_, INVALID_HANDLE_VALUE_);
    }
    if (exists && creationDisposition == CREATE_ALWAYS_) free_space(path);
    if (!exists || creationDisposition == CREATE_ALWAYS_) files_[path].bytes.clear();
    OpenHandle h;
    h.path = path;
    h.access = desiredAccess;
    h.share = shareMode;
    return new_handle(h);
}

Bool FakePlatform::WriteFile(Handle file, const void* buffer, Dword bytesToWrite, Dword* bytesWritten) {
    file_call();
    *bytesWritten = 0;
    const auto it = handles_.find(static_cast<std::uintptr_t>(file));
    if (it == handles_.end() || it->second.kind != HandleKind::File) return fail(ERROR_INVALID_HANDLE_);
    if (!(it->second.access & GENERIC_WRITE_)) return fail(ERROR_ACCESS_DENIED_);
    std::size_t n = bytesToWrite;
    // The two limits combine. Asked for 10 bytes with 4 free, the call stores 4, reports 4 and
    // fails with ERROR_DISK_FULL_. With short writes on and room enough, it stores 9 and succeeds,
    // so a caller notices only by comparing the count.
    if (short_writes_ && n > 0) --n;
    if (limited_disk_) n = std::min(n, disk_free_);
    files_[it->second.path].bytes.append(static_cast<const char*>(buffer), n);
    if (limited_disk_) disk_free_ -= n;
    *bytesWritten = static_cast<Dword>(n);
    if (n < bytesToWrite && !short_writes_) return fail(ERROR_DISK_FULL_);
    return 1;
}

Bool FakePlatform::ReadFile(Handle file, void* buffer, Dword bytesToRead, Dword* bytesRead) {
    file_call();
    *bytesRead = 0;
    const auto it = handles_.find(static_cast<std::uintptr_t>(file));
    if (it == handles_.end() || it->second.kind != HandleKind::File) return fail(ERROR_INVALID_HANDLE_);
    if (!(it->second.access & GENERIC_READ_)) return fail(ERROR_ACCESS_DENIED_);
    const std::string& bytes = files_[it->second.path].bytes;
    // The file may have become shorter since the last read, so the position is clamped to its
    // size. Reading 10 bytes in blocks of 4 gives 4, 4, 2 and then 0, and the 0 is still a
    // success, which is how the end of the file shows.
    const std::size_t at = std::min(it->second.position, bytes.size());
    const std::size_t n = std::min<std::size_t>(bytesToRead, bytes.size() - at);
    std::memcpy(buffer, bytes.data() + at, n);
    it->second.position = at + n;
    *bytesRead = static_cast<Dword>(n);
    return 1;
}

Dword FakePlatform::GetFileAttributesA(const char* fileName) {
    file_call();
    if (const Dword error = path_error(fileName)) return fail(error, INVALID_FILE_ATTRIBUTES_);
    const std::string path = normalise(fileName);
    if (folders_.count(path)) return FILE_ATTRIBUTE_DIRECTORY_;
    if (files_.count(path)) return files_.at(path).read_only ? FILE_ATTRIBUTE_READONLY_ : FILE_ATTRIBUTE_NORMAL_;
    // Callers can tell a missing file in an existing folder from a missing folder by the error.
    return fail(folders_.count(parent_of(path)) ? ERROR_FILE_NOT_FOUND_ : ERROR_PATH_NOT_FOUND_,
                INVALID_FILE_ATTRIBUTES_);
}

Bool FakePlatform::CloseHandle(Handle object) {
    // Destructors that run while Killed unwinds may still close handles. They fail here, and the
    // handles stay in the map until end_killed_process removes them.
    if (killed_) return fail(ERROR_INVALID_HANDLE_);  // the process is gone
    const auto closing = handles_.find(static_cast<std::uintptr_t>(object));
    // Only closing a file counts as a file call; process, thread and mutex handles do not move the
    // kill point. A kill here leaves the handle open.
    if (closing != handles_.end() && closing->second.kind == HandleKind::File) file_call();
    const auto it = handles_.find(static_cast<std::uintptr_t>(object));
    if (it == handles_.end() || !it->second.installer) return fail(ERROR_INVALID_HANDLE_);
    if (it->second.kind == HandleKind::Mutex && --mutexes_[it->second.path] == 0) mutexes_.erase(it->second.path);
    handles_.erase(it);
    return 1;
}

Bool FakePlatform::DeleteFileA(const char* fileName) {
    file_call();
    if (const Dword error = path_error(fileName)) return fail(error);
    const std::string path = normalise(fileName);
    if (!folders_.count(parent_of(path))) return fail(ERROR_PATH_NOT_FOUND_);
    if (folders_.count(path)) return fail(ERROR_ACCESS_DENIED_);
    const auto it = files_.find(path);
    if (it == files_.end()) return fail(ERROR_FILE_NOT_FOUND_);
    if (it->second.read_only || it->second.loaded_module) return fail(ERROR_ACCESS_DENIED_);
    for (const auto& [id, h] : handles_)
        if (h.kind == HandleKind::File && h.path == path && !(h.share & FILE_SHARE_DELETE_))
            return fail(ERROR_SHARING_VIOLATION_);
    free_space(path);
    files_.erase(it);
    deletes.push_back(fileName);
    return 1;
}

Bool FakePlatform::CopyFileA(const char* existingFileName, const char* newFileName, Bool failIfExists) {
    file_call();
    copies.push_back(CopyRecord{existingFileName, newFileName, false});
    if (const Dword error = path_error(newFileName)) return fail(error);
    const std::string source = normalise(existingFileName);
    const std::string target = normalise(newFileName);
    if (!folders_.count(parent_of(source))) return fail(ERROR_PATH_NOT_FOUND_);
    const auto from = files_.find(source);
    if (from == files_.end()) return fail(ERROR_FILE_NOT_FOUND_);
    if (sharing_conflict(source, GENERIC_READ_, FILE_SHARE_READ_)) return fail(ERROR_SHARING_VIOLATION_);
    if (failIfExists && files_.count(target)) return fail(ERROR_FILE_EXISTS_);
    if (const Dword error = check_new_file(target)) return fail(error);
    const std::string bytes = from->second.bytes;
    if (limited_disk_ && bytes.size() > disk_free_) {
        free_space(target);
        files_.erase(target);  // CopyFileA leaves no partial target
        return fail(ERROR_DISK_FULL_);
    }
    if (limited_disk_) disk_free_ -= bytes.size();
    free_space(target);
    files_[target] = File{bytes};
    copies.back().copied = true;
    return 1;
}

// A rename within one volume: needs no free space.
Bool FakePlatform::MoveFileExA(const char* existingFileName, const char* newFileName, Dword flags) {
    file_call();
    moves.push_back(CopyRecord{existingFileName, newFileName, false});
    if (const Dword error = path_error(newFileName)) return fail(error);
    const std::string source = normalise(existingFileName);
    const std::string target = normalise(newFileName);
    if (!folders_.count(parent_of(source))) return fail(ERROR_PATH_NOT_FOUND_);
    const auto from = files_.find(source);
    if (from == files_.end()) return fail(ERROR_FILE_NOT_FOUND_);
    if (!folders_.count(parent_of(target))) return fail(ERROR_PATH_NOT_FOUND_);
    if (folders_.count(target)) return fail(ERROR_ACCESS_DENIED_);
    const auto to = files_.find(target);
    if (to != files_.end() && target != source) {
        if (!(flags & MOVEFILE_REPLACE_EXISTING_)) return fail(ERROR_ALREADY_EXISTS_);
        if (to->second.read_only || to->second.loaded_module) return fail(ERROR_ACCESS_DENIED_);
    }
    for (const auto& [id, h] : handles_)
        if (h.kind == HandleKind::File && (h.path == source || h.path == target) && !(h.share & FILE_SHARE_DELETE_))
            return fail(ERROR_SHARING_VIOLATION_);
    File moved = from->second;
    files_.erase(source);
    if (target != source) free_space(target);
    files_[target] = moved;
    moves.back().copied = true;
    return 1;
}

// A second name that shares nothing with the first afterwards: enough here,
// where files are only ever replaced whole.
Bool FakePlatform::CreateHardLinkA(const char* fileName, const char* existingFileName) {
    file_call();
    if (!hard_links_) return fail(ERROR_INVALID_FUNCTION_);
    if (const Dword error = path_error(fileName)) return fail(error);
    const std::string source = normalise(existingFileName);
    const std::string target = normalise(fileName);
    const auto from = files_.find(source);
    if (from == files_.end()) return fail(folders_.count(source) ? ERROR_ACCESS_DENIED_ : ERROR_FILE_NOT_FOUND_);
    if (!folders_.count(parent_of(target))) return fail(ERROR_PATH_NOT_FOUND_);
    if (files_.count(target) || folders_.count(target)) return fail(ERROR_ALREADY_EXISTS_);
    File linked = from->second;
    linked.loaded_module = false;
    files_[target] = linked;
    return 1;
}

bool FakePlatform::child_copy(const std::string& from, const std::string& to) {
    const std::string source = normalise(from);
    const std::string target = normalise(to);
    const auto it = files_.find(source);
    if (it == files_.end() || check_new_file(target) != 0) return false;
    if (limited_disk_ && it->second.bytes.size() > disk_free_) return false;
    if (limited_disk_) disk_free_ -= it->second.bytes.size();
    const std::string bytes = it->second.bytes;
    free_space(target);
    files_[target] = File{bytes};
    return true;
}

}  // namespace ri
