#include "FilePlacement.h"

#include <cstring>

namespace ri {

namespace {

constexpr const Char* kResourceType = u"SSM";

// Temporary files have fixed names, one for each file the installer puts
// somewhere: a run that was killed leaves them under names that the next
// run knows and removes. "~riN<tag>.tmp" is the new file before it is moved
// into place, "~riO<tag>.tmp" the earlier one kept aside meanwhile.
struct TempTag {
    const Char* name;
    Char tag;
};
constexpr TempTag kTempTags[] = {
    {u"nptsplug.dll", 'p'},  {u"nptsplug.xpt", 'x'}, {u"nptsplug1.dll", 'q'},
    {u"nptsplug1.xpt", 'y'}, {u"tsplugin.ocx", 'c'}, {u"ktbreader.exe", 'r'}, {u"tsplugin.exe", 't'},
};
constexpr Char kOtherTag = u'z';

}  // namespace

FilePlacement::FilePlacement(Platform& platform) : p_(platform) {}

const void* FilePlacement::resource_data(const Char* resource, Dword* size) {
    const Resource found = p_.FindResourceW(resource, kResourceType);
    if (found == Resource{}) return nullptr;
    *size = p_.SizeofResource(found);
    const Global loaded = p_.LoadResource(found);
    return loaded == Global{} ? nullptr : p_.LockResource(loaded);
}

WriteResult FilePlacement::write_resource_file(const Char* resource, const Char* path, Dword* error) {
    Dword ignored = 0;
    if (error == nullptr) error = &ignored;
    Char folder[MAX_PATH_], temp[MAX_PATH_];
    if (!folder_of(folder, path)) {
        if (p_.FindResourceW(resource, kResourceType) == Resource{}) return WriteResult::NoResource;
        *error = ERROR_PATH_NOT_FOUND_;
        return WriteResult::NotCreated;
    }
    const WriteResult written = write_temporary(resource, folder, file_name_of(path), temp, error);
    if (written != WriteResult::Written) return written;
    if (p_.MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING_)) return WriteResult::Written;
    *error = p_.GetLastError();
    p_.DeleteFileW(temp);
    return WriteResult::NotCreated;
}

// Writes the resource into the temporary file for name in folder. A write
// that fails or writes short removes that file again.
WriteResult FilePlacement::write_temporary(const Char* resource, const Char* folder, const Char* name,
                                       Char (&temp)[MAX_PATH_], Dword* error) {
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
    const Handle file = p_.CreateFileW(temp, GENERIC_WRITE_, 0, CREATE_ALWAYS_, FILE_ATTRIBUTE_NORMAL_);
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
    p_.DeleteFileW(temp);
    temp[0] = '\0';
    return WriteResult::NotCreated;
}

// Copies source into the temporary file for name in folder; the caller
// removes it.
bool FilePlacement::copy_temporary(const Char* source, const Char* folder, const Char* name, Char (&temp)[MAX_PATH_],
                               Dword* error) {
    if (!temp_path(temp, folder, name, false)) {
        *error = ERROR_PATH_NOT_FOUND_;
        return false;
    }
    if (p_.CopyFileW(source, temp, false)) return true;
    *error = p_.GetLastError();
    return false;
}

// Puts the plug-in pair into folder under names: each file first into a new
// file there (from the resources, or copied from the Windows folder), then
// both moved into place. error[i] receives why file i could not be put
// there; false with no error when there is nothing to write.
bool FilePlacement::put_pair(const Char* folder, const Char* const names[2], const Char* sourceFolder,
                             Dword (&error)[2]) {
    error[0] = error[1] = 0;
    Char temp[2][MAX_PATH_] = {};
    bool ready = true;
    for (int i = 0; i < 2; ++i) {
        Char source[MAX_PATH_];
        if (sourceFolder == nullptr)
            ready = write_temporary(kPluginResources[i], folder, names[i], temp[i], &error[i]) ==
                        WriteResult::Written &&
                    ready;
        else
            ready = join_path(source, sourceFolder, kPluginPair[i]) &&
                    copy_temporary(source, folder, names[i], temp[i], &error[i]) && ready;
    }
    const bool ok = ready && replace_pair(folder, names, temp, error);
    for (const Char* t : temp)
        if (t[0] != '\0') p_.DeleteFileW(t);  // still there only when it was not moved into place
    return ok;
}

// Moves the two new files over folder\names[0] and folder\names[1]: both,
// or neither. The type library goes first, the earlier one kept aside
// under a new name until the plug-in is in place and put back if the
// plug-in cannot be. The plug-in itself is only ever replaced, never moved
// aside: a loaded module can be renamed, but not overwritten.
bool FilePlacement::replace_pair(const Char* folder, const Char* const names[2], Char (&temp)[2][MAX_PATH_],
                             Dword (&error)[2]) {
    Char target[2][MAX_PATH_], kept[MAX_PATH_];
    if (!join_path(target[0], folder, names[0]) || !join_path(target[1], folder, names[1])) return false;
    // A read-only type library could be moved aside but not removed after.
    const Dword attributes = p_.GetFileAttributesW(target[1]);
    if (attributes != INVALID_FILE_ATTRIBUTES_ && (attributes & FILE_ATTRIBUTE_READONLY_)) {
        error[1] = ERROR_ACCESS_DENIED_;
        return false;
    }
    if (!temp_path(kept, folder, names[1], true)) {
        error[1] = ERROR_PATH_NOT_FOUND_;
        return false;
    }
    const bool keptEarlier = p_.MoveFileExW(target[1], kept, MOVEFILE_REPLACE_EXISTING_);
    if (!keptEarlier) {
        const Dword e = p_.GetLastError();
        if (e != ERROR_FILE_NOT_FOUND_) {
            error[1] = e;
            return false;
        }
    }
    bool ok = false;
    if (!p_.MoveFileExW(temp[1], target[1], MOVEFILE_REPLACE_EXISTING_))
        error[1] = p_.GetLastError();
    else if (!p_.MoveFileExW(temp[0], target[0], MOVEFILE_REPLACE_EXISTING_))
        error[0] = p_.GetLastError();
    else
        ok = true;
    if (keptEarlier)
        ok ? p_.DeleteFileW(kept) : p_.MoveFileExW(kept, target[1], MOVEFILE_REPLACE_EXISTING_);
    else if (error[0] != 0)
        p_.DeleteFileW(target[1]);
    return ok;
}

// Does folder hold the pair carried?
bool FilePlacement::pair_current(const Char* folder) {
    for (int i = 0; i < 2; ++i) {
        Char path[MAX_PATH_];
        if (!join_path(path, folder, kPluginPair[i]) || !holds_resource(path, kPluginResources[i])) return false;
    }
    return true;
}

bool FilePlacement::holds_resource(const Char* path, const Char* resource) {
    Dword size = 0;
    const auto* data = static_cast<const unsigned char*>(resource_data(resource, &size));
    if (data == nullptr) return true;
    const Handle file = p_.CreateFileW(path, GENERIC_READ_, FILE_SHARE_READ_ | FILE_SHARE_WRITE_, OPEN_EXISTING_,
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
bool FilePlacement::file_exists(const Char* path) {
    if (path[0] == '\0') return false;
    const Handle file = p_.CreateFileW(path, GENERIC_READ_, FILE_SHARE_READ_ | FILE_SHARE_WRITE_,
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
bool FilePlacement::held_by_another_process(const Char* path, Dword error) {
    if (error == ERROR_SHARING_VIOLATION_) return true;
    if (error != ERROR_ACCESS_DENIED_) return false;
    const Handle file = p_.CreateFileW(path, GENERIC_WRITE_, FILE_SHARE_READ_ | FILE_SHARE_WRITE_ | FILE_SHARE_DELETE_,
                                       OPEN_EXISTING_, FILE_ATTRIBUTE_NORMAL_);
    if (file != INVALID_HANDLE_VALUE_) {
        p_.CloseHandle(file);
        return false;
    }
    return p_.GetLastError() == ERROR_SHARING_VIOLATION_;
}

bool FilePlacement::temp_path(Char (&out)[MAX_PATH_], const Char* folder, const Char* name, bool kept) const {
    Char tag = kOtherTag;
    for (const TempTag& t : kTempTags)
        if (same_name(t.name, name)) tag = t.tag;
    const Char file[] = {u'~', u'r', u'i', kept ? u'O' : u'N', tag, u'.', u't', u'm', u'p', u'\0'};
    return join_path(out, folder, file);
}

// Removes the temporary files that a run killed half-way left in folder.
void FilePlacement::remove_leftovers(const Char* folder) {
    if (folder[0] == '\0') return;
    for (const TempTag& t : kTempTags)
        for (int kept = 0; kept < 2; ++kept) {
            Char path[MAX_PATH_];
            if (temp_path(path, folder, t.name, kept == 1)) p_.DeleteFileW(path);
        }
}

}  // namespace ri
