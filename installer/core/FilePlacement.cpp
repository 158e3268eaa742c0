#include "FilePlacement.h"

#include <cstring>

namespace ri {

namespace {

constexpr const char* kResourceType = "SSM";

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

}  // namespace

FilePlacement::FilePlacement(Platform& platform, const CodePage& cp) : p_(platform), cp_(cp) {}

const void* FilePlacement::resource_data(const char* resource, Dword* size) {
    const Resource found = p_.FindResourceA(resource, kResourceType);
    if (found == Resource{}) return nullptr;
    *size = p_.SizeofResource(found);
    const Global loaded = p_.LoadResource(found);
    return loaded == Global{} ? nullptr : p_.LockResource(loaded);
}

WriteResult FilePlacement::write_resource_file(const char* resource, const char* path, Dword* error) {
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
WriteResult FilePlacement::write_temporary(const char* resource, const char* folder, const char* name,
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
bool FilePlacement::copy_temporary(const char* source, const char* folder, const char* name, char (&temp)[MAX_PATH_],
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
bool FilePlacement::put_pair(const char* folder, const char* const names[2], const char* sourceFolder,
                             Dword (&error)[2]) {
    error[0] = error[1] = 0;
    char temp[2][MAX_PATH_] = {};
    bool ready = true;
    for (int i = 0; i < 2; ++i) {
        char source[MAX_PATH_];
        if (sourceFolder == nullptr)
            ready = write_temporary(kPluginResources[i], folder, names[i], temp[i], &error[i]) ==
                        WriteResult::Written &&
                    ready;
        else
            ready = join_path(source, sourceFolder, kPluginPair[i], cp_) &&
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
bool FilePlacement::replace_pair(const char* folder, const char* const names[2], char (&temp)[2][MAX_PATH_],
                             Dword (&error)[2]) {
    char target[2][MAX_PATH_], kept[MAX_PATH_];
    if (!join_path(target[0], folder, names[0], cp_) || !join_path(target[1], folder, names[1], cp_)) return false;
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
bool FilePlacement::pair_current(const char* folder) {
    for (int i = 0; i < 2; ++i) {
        char path[MAX_PATH_];
        if (!join_path(path, folder, kPluginPair[i], cp_) || !holds_resource(path, kPluginResources[i])) return false;
    }
    return true;
}

bool FilePlacement::holds_resource(const char* path, const char* resource) {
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
bool FilePlacement::file_exists(const char* path) {
    if (path[0] == '\0') return false;
    const Handle file = p_.CreateFileA(path, GENERIC_READ_, FILE_SHARE_READ_ | FILE_SHARE_WRITE_,
                                       OPEN_EXISTING_, FILE_ATTRIBUTE_NORMAL_);
    if (file == INVALID_HANDLE_VALUE_) return false;
    p_.CloseHandle(file);
    return true;
}

// After a failed deletion or replacement: is the file held by another
// process? A sharing violation says so. Access denied comes both from a
// module that a process has loaded and from a file that may not be changed;
// a loaded module alone refuses to be opened for writing even with full
// sharing.
bool FilePlacement::held_by_another_process(const char* path, Dword error) {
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

bool FilePlacement::temp_path(char (&out)[MAX_PATH_], const char* folder, const char* name, bool kept) const {
    char tag = kOtherTag;
    for (const TempTag& t : kTempTags)
        if (same_name(t.name, name)) tag = t.tag;
    const char file[] = {'~', 'r', 'i', kept ? 'O' : 'N', tag, '.', 't', 'm', 'p', '\0'};
    return join_path(out, folder, file, cp_);
}

// Removes the temporary files that a run killed half-way left in folder.
void FilePlacement::remove_leftovers(const char* folder) {
    if (folder[0] == '\0') return;
    for (const TempTag& t : kTempTags)
        for (int kept = 0; kept < 2; ++kept) {
            char path[MAX_PATH_];
            if (temp_path(path, folder, t.name, kept == 1)) p_.DeleteFileA(path);
        }
}

}  // namespace ri
