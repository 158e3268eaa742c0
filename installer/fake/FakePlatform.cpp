/*
 * An in-memory Windows for tests: files, folders, registry keys, environment, resources, handles
 * and processes live in ordinary containers, and the Win32-style calls answer from them with Win32
 * error codes. A test first fills the containers through the set-up methods, which skip the checks
 * for sharing, read-only files and denied keys, then runs the code under test against the calls
 * and reads the results and the recorded requests back. File paths go through normalise() before
 * any lookup, so one file has one key however it was spelled; registry paths go through
 * find_node(). Handles, keys, modules and resources draw their ids from one counter, and process
 * and message records take their order from another. File calls can also be made to throw Killed
 * at a chosen point, after which end_killed_process() must run before the next simulated start.
 */
#include "FakePlatform.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace ri {

namespace {

constexpr Dword ERROR_FILE_EXISTS_ = 80;
constexpr Dword ERROR_MOD_NOT_FOUND_ = 126;
constexpr Dword ERROR_RESOURCE_TYPE_NOT_FOUND_ = 1813;
constexpr Dword ERROR_RESOURCE_NAME_NOT_FOUND_ = 1814;
constexpr Dword ERROR_ENVVAR_NOT_FOUND_ = 203;
constexpr Dword ERROR_BUFFER_OVERFLOW_ = 111;
constexpr Dword CREATE_NEW_ = 1;
constexpr Dword WAIT_FAILED_ = 0xFFFFFFFFu;

// Used to make the lookup keys for registry, environment and resource names, which are matched
// without regard to case. The cast to unsigned char is needed because toupper() is undefined for
// negative values. It knows nothing of double-byte characters, so paths are upper-cased in
// normalise() instead.
std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Copies text and its terminator when it fits; returns what Win32 string
// getters return: the length on success, else the size needed.
Dword copy_out(const std::string& text, char* buffer, Dword size) {
    // "C:\WINDOWS" has 10 characters: with size 11 it is copied and 10 comes back; with size 10
    // the buffer is left untouched and 11 comes back. A caller therefore knows the buffer was too
    // small when the result is not below the size it passed.
    if (text.size() + 1 > size) return static_cast<Dword>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<Dword>(text.size());
}

// "\\?\C:\x" names C:\x.
std::string without_long_prefix(const std::string& path) {
    // The "\\?\UNC\" form is left whole, since cutting four characters would leave "UNC\server",
    // which reads as a relative path.
    return path.rfind("\\\\?\\", 0) == 0 && upper(path.substr(4, 4)) != "UNC\\" ? path.substr(4) : path;
}

// Empty parts are dropped, so "A\\B\" with a doubled or trailing backslash still gives A and B. An
// empty path gives no parts, which makes find_node() return the key it started from.
std::vector<std::string> split_key_path(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

}  // namespace

// The root nodes must exist before the first reg_create_key(), which reaches them through
// root_node().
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
    // put_file() also adds the folders above the file, so this creates the system folder.
    put_file(system_directory_ + "\\regsvr32.exe", "MZ regsvr32");
    put_file(system_directory_ + "\\wininet.dll", "MZ wininet");
}

FakePlatform::~FakePlatform() = default;

// ---- set-up ----------------------------------------------------------------

void FakePlatform::set_env(const std::string& name, const std::string& value) { env_[upper(name)] = value; }
void FakePlatform::unset_env(const std::string& name) { env_.erase(upper(name)); }

// Marks the bytes that start a two-byte character; a code page other than 932 and 936 clears the
// table. Stored paths are not normalised again, so set the code page before adding files whose
// names contain such bytes.
void FakePlatform::set_code_page(Uint codePage) {
    for (int c = 0; c < 256; ++c)
        lead_[c] = (codePage == 932 && ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC))) ||
                   (codePage == 936 && c >= 0x81 && c <= 0xFE);
}

// Gives a copy of the same length in which the second byte of each two-byte character is 0x80. In
// code page 932 that second byte can be 0x5C, the backslash: 83 5C becomes 83 80 and is no longer
// taken for a separator. Positions found in the mask are valid in the original text.
std::string FakePlatform::masked(const std::string& text) const {
    std::string out = text;
    for (std::size_t i = 0; i < out.size(); ++i)
        if (lead_[static_cast<unsigned char>(out[i])] && i + 1 < out.size()) out[++i] = '\x80';
    return out;
}

// Called at the start of the file calls, before they change anything: with kill_at_ 3 the first
// two calls complete and the third throws without effect. Calls are counted only while kill_at_ is
// not zero. Once killed_ is set nothing more is thrown, because a second exception leaving a
// destructor during unwinding would end the whole test program.
void FakePlatform::file_call() {
    if (killed_ || kill_at_ == 0 || ++file_calls_ != kill_at_) return;
    killed_ = true;
    throw Killed{};
}

// Does what Windows does when a process ends: its handles are closed, its mutexes released and its
// registry keys closed. Files stay as they were at the kill, half-written ones included, and
// handles from hold_file() stay open because they belong to another program.
void FakePlatform::end_killed_process() {
    for (auto it = handles_.begin(); it != handles_.end();) {
        if (!it->second.installer) {
            ++it;
            continue;
        }
        if (it->second.kind == HandleKind::Mutex && --mutexes_[it->second.path] == 0) mutexes_.erase(it->second.path);
        it = handles_.erase(it);
    }
    keys_.clear();
    killed_ = false;
    kill_at_ = 0;
}

// Makes the key under which files_ and folders_ store a path: no long prefix, absolute, upper
// case, no trailing or doubled backslash. "c:\Temp\\a.txt" becomes "C:\TEMP\A.TXT". Methods taking
// a path that is already normalised, such as sharing_conflict() and check_new_file(), rely on this
// exact form.
std::string FakePlatform::normalise(const std::string& path) const {
    std::string full = without_long_prefix(path);
    const bool network = full.rfind("\\\\", 0) == 0;
    const bool absolute =
        network || (full.size() >= 2 && std::isalpha(static_cast<unsigned char>(full[0])) && full[1] == ':');
    if (!absolute) full = current_folder_ + "\\" + full;
    // Upper case for single-byte letters only; separators found by character.
    const std::string mask = masked(full);
    std::string out = full;
    for (std::size_t i = 0; i < out.size(); ++i)
        if (mask[i] == out[i]) out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[i])));
    // Stopping at two characters leaves a drive as "C:", the form in which add_folder() stores it,
    // so "C:\" and "C:" are the same folder.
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

// Checks the form of the name only; for a drive path, whether the folder exists is left to the
// caller, which has its own error for that. The test runs on the mask because the second byte of a
// two-byte character may equal a forbidden one such as '|'. A colon is accepted only at index 1,
// after the drive letter.
Dword FakePlatform::path_error(const std::string& path) const {
    const std::string mask = masked(without_long_prefix(path));
    for (std::size_t i = 0; i < mask.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(mask[i]);
        if (c < 32 || std::strchr("\"*?<>|", c) || (c == ':' && i != 1)) return ERROR_INVALID_NAME_;
    }
    if (without_long_prefix(path).rfind("\\\\", 0) != 0) return 0;
    // A network path: reachable when its share (\\server\share) is a folder here.
    const std::string p = normalise(path);
    const std::string m = masked(p);
    const auto share = m.find('\\', m.find('\\', 2) + 1);
    return folders_.count(share == std::string::npos ? p : p.substr(0, share)) ? 0 : ERROR_BAD_NETPATH_;
}

// Expects a normalised path. "C:\A" gives "C:", and "C:" gives an empty string, which ends the
// walk upwards.
std::string FakePlatform::parent_of(const std::string& normalised) const {
    const auto slash = masked(normalised).rfind('\\');
    return slash == std::string::npos ? std::string() : normalised.substr(0, slash);
}

// Adds the folder and those above it, so a stored drive folder has its parents stored too:
// "C:\A\B" adds "C:\A\B", "C:\A" and, after the loop, "C:".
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
    // Only the bytes are replaced: a file that was read-only or loaded as a module remains so.
    files_[p].bytes = bytes;
}

bool FakePlatform::has_file(const std::string& path) const { return files_.count(normalise(path)) != 0; }

// A missing file and an empty one both give an empty string; has_file() tells them apart.
std::string FakePlatform::file_bytes(const std::string& path) const {
    const auto it = files_.find(normalise(path));
    return it == files_.end() ? std::string() : it->second.bytes;
}

// Removes the file even when it is read-only, loaded or held open, unlike DeleteFileA().
void FakePlatform::remove_file(const std::string& path) { files_.erase(normalise(path)); }

// The file must exist already: at() throws std::out_of_range otherwise. The same holds for
// load_as_module().
void FakePlatform::set_read_only(const std::string& path, bool readOnly) {
    files_.at(normalise(path)).read_only = readOnly;
}

// Lists direct children only, not files in deeper folders. The names come back in upper case,
// since they are cut from the normalised paths.
std::vector<std::string> FakePlatform::files_in(const std::string& folder) const {
    std::vector<std::string> names;
    const std::string f = normalise(folder);
    for (const auto& [path, file] : files_)
        if (parent_of(path) == f) names.push_back(path.substr(f.size() + 1));
    return names;
}

// The same counter serves registry keys, modules and resources, so an id given out for one kind is
// not found in the table of another, and using the wrong kind of handle fails as an invalid
// handle.
Handle FakePlatform::new_handle(OpenHandle handle) {
    const std::uintptr_t id = next_id_;
    next_id_ += 4;
    handles_[id] = std::move(handle);
    return Handle{id};
}

// Opens the file as another program would, with no check that it exists or conflicts with open
// handles. Because installer is false, CloseHandle() refuses the handle, open_installer_handles()
// does not count it and end_killed_process() keeps it; only release_file() lets it go.
Handle FakePlatform::hold_file(const std::string& path, Dword access, Dword shareMode) {
    OpenHandle h;
    h.installer = false;
    h.path = normalise(path);
    h.access = access;
    h.share = shareMode;
    return new_handle(h);
}

void FakePlatform::release_file(Handle held) { handles_.erase(static_cast<std::uintptr_t>(held)); }

// A loaded module cannot be overwritten, deleted or replaced, but MoveFileExA() can still rename
// it away, as with a DLL in use on Windows. The mark moves with the file.
void FakePlatform::load_as_module(const std::string& path) { files_.at(normalise(path)).loaded_module = true; }

int FakePlatform::open_installer_handles() const {
    return static_cast<int>(std::count_if(handles_.begin(), handles_.end(),
                                          [](const auto& h) { return h.second.installer; }));
}

// Walks path below from. Links on the way are followed (at most 16 in a
// row, as Windows limits them); the last key is returned itself when it is a
// link and openLink is set.
FakePlatform::RegNode* FakePlatform::find_node(RegNode* from, const std::string& path, bool create,
                                               Long* error, bool openLink) {
    RegNode* node = from;
    const std::vector<std::string> parts = split_key_path(path);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        // operator[] adds an empty slot when the key is missing. A plain lookup must take it out
        // again below, or RegEnumKeyExA() would count a child that has no node.
        auto& child = node->children[upper(part)];
        if (!child) {
            if (!create) {
                node->children.erase(upper(part));
                if (error) *error = ERROR_FILE_NOT_FOUND_;
                return nullptr;
            }
            child.reset(new RegNode);
            child->name = part;
            node->cursor_valid = false;  // the indexes behind the new key moved
        }
        node = child.get();
        // Denial stops the walk, so everything below a denied key is out of reach as well. With
        // create set, denial is ignored, which lets a test fill keys under a denied one.
        if (node->denied && !create) {
            if (error) *error = ERROR_ACCESS_DENIED_;
            return nullptr;
        }
        const bool last = i + 1 == parts.size();
        // With create set links are not followed either: the set-up methods write to the link key
        // itself, not to its target.
        if (!node->link_target.empty() && !create && !(last && openLink)) {
            node = resolve_link(node, 0, error);
            if (!node) return nullptr;
        }
    }
    return node;
}

// Follows a link until it reaches a key that is not one. find_node() is asked to return a final
// link unfollowed, so that the chain is counted here in hops: sixteen links in a row resolve, and
// a seventeenth gives ERROR_CANT_RESOLVE_FILENAME_.
FakePlatform::RegNode* FakePlatform::resolve_link(const RegNode* link, int hops, Long* error) {
    if (hops >= 16) {
        if (error) *error = ERROR_CANT_RESOLVE_FILENAME_;
        return nullptr;
    }
    std::vector<std::string> parts = split_key_path(link->link_target);
    RegNode* root = nullptr;
    std::size_t skip = 0;
    if (parts.size() >= 2 && upper(parts[0]) == "REGISTRY" && upper(parts[1]) == "MACHINE") {
        root = hklm_.get();
        skip = 2;
    } else if (parts.size() >= 3 && upper(parts[0]) == "REGISTRY" && upper(parts[1]) == "USER") {
        root = hkcu_.get();
        skip = 3;
    }
    if (!root) {
        if (error) *error = ERROR_FILE_NOT_FOUND_;
        return nullptr;
    }
    std::string rest;
    for (std::size_t i = skip; i < parts.size(); ++i) rest += parts[i] + "\\";
    RegNode* target = find_node(root, rest, false, error, true);
    if (target && !target->link_target.empty()) return resolve_link(target, hops + 1, error);
    return target;
}

// The root must be one of the two predefined keys, because root_node() gives null for others and
// find_node() starts from it unchecked. This applies to the other registry set-up methods too.
void FakePlatform::reg_create_key(Key root, const std::string& path) { find_node(root_node(root), path, true, nullptr); }

void FakePlatform::reg_set_value(Key root, const std::string& path, const std::string& name, Dword type,
                                 const std::string& bytes) {
    RegNode* node = find_node(root_node(root), path, true, nullptr);
    node->values[upper(name)] = RegValue{name, type, bytes};
}

void FakePlatform::reg_set_sz(Key root, const std::string& path, const std::string& name,
                              const std::string& text, Dword type) {
    // The terminator is stored as part of the data, as Windows programs normally write it: "abc"
    // takes 4 bytes, and that is the size RegQueryValueExA() reports.
    reg_set_value(root, path, name, type, text + std::string(1, '\0'));
}

void FakePlatform::reg_set_dword(Key root, const std::string& path, const std::string& name, Dword value) {
    std::string bytes(4, '\0');
    // Lowest byte first, the order of a REG_DWORD in memory: 0x00000102 is stored as 02 01 00 00.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    reg_set_value(root, path, name, REG_DWORD_, bytes);
}

void FakePlatform::reg_deny(Key root, const std::string& path) {
    find_node(root_node(root), path, true, nullptr)->denied = true;
}

// link_target is what find_node() follows; the value is what a caller reads after opening the link
// itself with REG_OPTION_OPEN_LINK_. The target has to start with \REGISTRY\MACHINE or
// \REGISTRY\USER and a user part to be resolvable.
void FakePlatform::reg_create_link(Key root, const std::string& path, const std::string& target) {
    RegNode* node = find_node(root_node(root), path, true, nullptr);
    node->link_target = target;
    std::string utf16;
    // Each character becomes two bytes, so the target must be plain ASCII. No terminator is added
    // to the link value.
    for (char c : target) utf16 += std::string{c, '\0'};
    node->values["SYMBOLICLINKVALUE"] = RegValue{"SymbolicLinkValue", REG_LINK_, utf16};
}

void FakePlatform::set_resource(const std::string& name, const std::string& bytes) { resources_[upper(name)] = bytes; }
void FakePlatform::remove_resource(const std::string& name) { resources_.erase(upper(name)); }

// ---- registry --------------------------------------------------------------

FakePlatform::RegNode* FakePlatform::root_node(Key key) {
    if (key == HKEY_LOCAL_MACHINE_) return hklm_.get();
    if (key == HKEY_CURRENT_USER_) return hkcu_.get();
    return nullptr;
}

// Accepts a predefined root or a key opened through RegOpenKeyExA(); null means a closed or
// unknown handle.
FakePlatform::RegNode* FakePlatform::node_for(Key key) {
    if (RegNode* root = root_node(key)) return root;
    const auto it = keys_.find(static_cast<std::uintptr_t>(key));
    return it == keys_.end() ? nullptr : it->second;
}

Long FakePlatform::RegOpenKeyExA(Key key, const char* subKey, Dword options, Key* result) {
    // Counted before any check, so failed attempts are included.
    ++key_opens;
    RegNode* from = node_for(key);
    if (!from) return ERROR_INVALID_HANDLE_;
    Long error = ERROR_SUCCESS_;
    // A null or empty subKey opens the same key once more under a new id, and that id needs its
    // own RegCloseKey().
    RegNode* node = find_node(from, subKey ? subKey : "", false, &error, (options & REG_OPTION_OPEN_LINK_) != 0);
    if (!node) return error;
    const std::uintptr_t id = next_id_;
    next_id_ += 4;
    keys_[id] = node;
    *result = Key{id};
    return ERROR_SUCCESS_;
}

Long FakePlatform::RegQueryValueExA(Key key, const char* valueName, Dword* type, unsigned char* data,
                                    Dword* dataSize) {
    RegNode* node = node_for(key);
    if (!node) return ERROR_INVALID_HANDLE_;
    const auto it = node->values.find(upper(valueName ? valueName : ""));
    if (it == node->values.end()) return ERROR_FILE_NOT_FOUND_;
    const RegValue& value = it->second;
    if (type) *type = value.type;
    const Dword size = static_cast<Dword>(value.bytes.size());
    // With a null data pointer only the type and size are returned, and the call succeeds. A
    // buffer that is too small gets the needed size and ERROR_MORE_DATA_ with nothing copied, but
    // the type has already been set.
    if (data && dataSize && *dataSize < size) {
        *dataSize = size;
        return ERROR_MORE_DATA_;
    }
    if (data) std::memcpy(data, value.bytes.data(), size);
    if (dataSize) *dataSize = size;
    return ERROR_SUCCESS_;
}

Long FakePlatform::RegEnumKeyExA(Key key, Dword index, char* name, Dword* nameSize) {
    ++key_enumerations;
    RegNode* node = node_for(key);
    if (!node) return ERROR_INVALID_HANDLE_;
    if (index >= node->children.size()) return ERROR_NO_MORE_ITEMS_;
    // Sorted without regard to case, as Windows enumerates.
    if (node->cursor_valid && index == node->cursor_index + 1) {
        // Enumerating 0, 1, 2 and so on moves the kept iterator one step per call instead of
        // walking from the first child each time. Another index starts again from the beginning,
        // and repeating the same index leaves the iterator where it is.
        ++node->cursor;
    } else if (!node->cursor_valid || index != node->cursor_index) {
        node->cursor = node->children.begin();
        std::advance(node->cursor, index);
    }
    // Stored before the size check, so a caller that gets ERROR_MORE_DATA_ can repeat the same
    // index with a larger buffer.
    node->cursor_valid = true;
    node->cursor_index = index;
    const std::string& child = node->cursor->second->name;
    // On entry nameSize counts the terminator, on return it does not: "abc" needs 4 and reports 3.
    if (child.size() + 1 > *nameSize) return ERROR_MORE_DATA_;
    std::memcpy(name, child.c_str(), child.size() + 1);
    *nameSize = static_cast<Dword>(child.size());
    return ERROR_SUCCESS_;
}

Long FakePlatform::RegCloseKey(Key key) {
    // The predefined roots are not in keys_; closing one succeeds and leaves it usable. Closing an
    // opened key twice fails the second time.
    if (root_node(key)) return ERROR_SUCCESS_;
    return keys_.erase(static_cast<std::uintptr_t>(key)) ? ERROR_SUCCESS_ : ERROR_INVALID_HANDLE_;
}

// ---- environment and folders -----------------------------------------------

Dword FakePlatform::GetEnvironmentVariableA(const char* name, char* buffer, Dword size) {
    const auto it = env_.find(upper(name));
    // A variable that exists with an empty value also returns 0, but leaves the last error alone.
    if (it == env_.end()) return fail(ERROR_ENVVAR_NOT_FOUND_, Dword{0});
    return copy_out(it->second, buffer, size);
}

Dword FakePlatform::ExpandEnvironmentStringsA(const char* source, char* buffer, Dword size) {
    std::string out;
    const std::string in = source;
    std::size_t i = 0;
    while (i < in.size()) {
        // A '%' without a partner, or around an unknown name, is copied as it stands and the scan
        // moves on by one character, so the closing '%' may open the next name: "%A%windir%" with
        // no variable A gives "%AC:\WINDOWS".
        const auto close = in[i] == '%' ? in.find('%', i + 1) : std::string::npos;
        const auto it = close == std::string::npos ? env_.end() : env_.find(upper(in.substr(i + 1, close - i - 1)));
        if (it != env_.end()) {
            out += it->second;
            i = close + 1;
        } else {
            out += in[i++];
        }
    }
    const Dword needed = static_cast<Dword>(out.size() + 1);
    if (needed <= size) std::memcpy(buffer, out.c_str(), needed);
    return needed;  // including the terminator, as ExpandEnvironmentStringsA counts
}

Uint FakePlatform::GetSystemDirectoryA(char* buffer, Uint size) { return copy_out(system_directory_, buffer, size); }
Uint FakePlatform::GetWindowsDirectoryA(char* buffer, Uint size) { return copy_out(windows_directory_, buffer, size); }

// ---- libraries and resources -----------------------------------------------

Module FakePlatform::LoadLibraryA(const char* fileName) { return load(fileName, false, 0); }

Module FakePlatform::LoadLibraryExA(const char* fileName, Dword flags) {
    // Behaves like a system that does not know the search flag: the call fails with
    // ERROR_INVALID_PARAMETER_ whether or not the library exists. The request is still recorded,
    // so a test can see that the flag was tried.
    if ((flags & LOAD_LIBRARY_SEARCH_SYSTEM32_) && !search_flags_supported_) {
        library_requests.push_back(LibraryRequest{fileName, flags, false});
        return fail(ERROR_INVALID_PARAMETER_, Module{});
    }
    return load(fileName, (flags & LOAD_LIBRARY_SEARCH_SYSTEM32_) != 0, flags);
}

Module FakePlatform::load(const std::string& name, bool systemOnly, Dword flags) {
    library_requests.push_back(LibraryRequest{name, flags, false});
    std::vector<std::string> candidates;
    // A name with a backslash is taken as a path and not searched for.
    if (name.find('\\') != std::string::npos) {
        candidates.push_back(name);
    } else if (systemOnly) {
        candidates.push_back(system_directory_ + "\\" + name);
    } else {  // the DLL search path: the program's folder, the system folder, the Windows folder
        // The first match wins, so a file in the program's folder is found before one of the same
        // name in the system folder; systemOnly leaves just the system folder.
        candidates = {current_folder_ + "\\" + name, system_directory_ + "\\" + name,
                      windows_directory_ + "\\" + name};
    }
    for (const std::string& candidate : candidates) {
        if (files_.count(normalise(candidate))) {
            // The record then shows the full path that was found instead of the name asked for.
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
    if (upper(type) != "SSM") return fail(ERROR_RESOURCE_TYPE_NOT_FOUND_, Resource{});
    if (!resources_.count(upper(name))) return fail(ERROR_RESOURCE_NAME_NOT_FOUND_, Resource{});
    const std::uintptr_t id = next_id_;
    next_id_ += 4;
    // The handle keeps the name, not the bytes, so the resource must still be there when its size
    // or data is asked for; at() throws if it was removed in between.
    resource_handles_[id] = upper(name);
    return Resource{id};
}

Dword FakePlatform::SizeofResource(Resource resource) {
    const auto it = resource_handles_.find(static_cast<std::uintptr_t>(resource));
    return it == resource_handles_.end() ? 0 : static_cast<Dword>(resources_.at(it->second).size());
}

Global FakePlatform::LoadResource(Resource resource) {
    // The resource's own id is passed on as the Global, which is why LockResource() can look it up
    // in the same table.
    return resource_handles_.count(static_cast<std::uintptr_t>(resource)) ? Global{static_cast<std::uintptr_t>(resource)}
                                                                          : Global{};
}

const void* FakePlatform::LockResource(Global data) {
    const auto it = resource_handles_.find(static_cast<std::uintptr_t>(data));
    // The pointer leads into the stored string and holds only until the resource is set again or
    // removed.
    return it == resource_handles_.end() ? nullptr : resources_.at(it->second).data();
}

// ---- files -----------------------------------------------------------------

// Would a new opening with this access and share mode conflict with the
// handles already open on the file?
bool FakePlatform::sharing_conflict(const std::string& path, Dword access, Dword share) const {
    // The check runs both ways: the new access must be allowed by every open handle, and the
    // access of every open handle by the new share mode. A file open for writing that shares
    // reading still refuses a reader whose own share mode lacks FILE_SHARE_WRITE_. Delete sharing
    // is checked in DeleteFileA() and MoveFileExA().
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
    // Share mode 0 makes any handle open for reading or writing a conflict, whatever that handle
    // itself shares.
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
    // A missing file is created here by operator[], and CREATE_ALWAYS_ empties an existing one.
    // With OPEN_EXISTING_ the bytes stay.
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
    // A short write reports success with one byte less than asked, so 10 bytes give 9 and a result
    // of 1. Only a caller that compares bytesWritten with its request notices.
    if (short_writes_ && n > 0) --n;
    // On a full disk the part that fits is still written: with 4 bytes free, a write of 10 appends
    // 4, reports 4 and fails with ERROR_DISK_FULL_.
    if (limited_disk_) n = std::min(n, disk_free_);
    // Writes go to the end of the file; the handle's position is used only for reading.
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
    // The file may have become shorter since the last read; the limit keeps the subtraction below
    // from wrapping. At the end of the file the call succeeds with 0 bytes read.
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
    // Tells a missing file from a missing folder, as Windows does.
    return fail(folders_.count(parent_of(path)) ? ERROR_FILE_NOT_FOUND_ : ERROR_PATH_NOT_FOUND_,
                INVALID_FILE_ATTRIBUTES_);
}

Bool FakePlatform::CloseHandle(Handle object) {
    // Destructors running after the kill end up here. The handles stay in the table for
    // end_killed_process() to clear.
    if (killed_) return fail(ERROR_INVALID_HANDLE_);  // the process is gone
    const auto closing = handles_.find(static_cast<std::uintptr_t>(object));
    // Only closing a file counts as a file call; closing a mutex, process or thread cannot trigger
    // the kill.
    if (closing != handles_.end() && closing->second.kind == HandleKind::File) file_call();
    const auto it = handles_.find(static_cast<std::uintptr_t>(object));
    if (it == handles_.end() || !it->second.installer) return fail(ERROR_INVALID_HANDLE_);
    // The name lasts until its last handle is closed; after that CreateMutexA() reports it as new
    // again.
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
    // Checked before the open handles, so a loaded module gives ERROR_ACCESS_DENIED_ here, where
    // overwriting it gives ERROR_SHARING_VIOLATION_.
    if (it->second.read_only || it->second.loaded_module) return fail(ERROR_ACCESS_DENIED_);
    for (const auto& [id, h] : handles_)
        if (h.kind == HandleKind::File && h.path == path && !(h.share & FILE_SHARE_DELETE_))
            return fail(ERROR_SHARING_VIOLATION_);
    files_.erase(it);
    return 1;
}

Bool FakePlatform::CopyFileA(const char* existingFileName, const char* newFileName, Bool failIfExists) {
    file_call();
    // Recorded before any check, so failed attempts show up too; copied turns true only at the
    // very end.
    copies.push_back(CopyRecord{existingFileName, newFileName, false});
    if (const Dword error = path_error(newFileName)) return fail(error);
    const std::string source = normalise(existingFileName);
    const std::string target = normalise(newFileName);
    if (!folders_.count(parent_of(source))) return fail(ERROR_PATH_NOT_FOUND_);
    const auto from = files_.find(source);
    if (from == files_.end()) return fail(ERROR_FILE_NOT_FOUND_);
    // The source is opened like a reader that shares reading only, so a handle open for writing
    // blocks the copy.
    if (sharing_conflict(source, GENERIC_READ_, FILE_SHARE_READ_)) return fail(ERROR_SHARING_VIOLATION_);
    if (failIfExists && files_.count(target)) return fail(ERROR_FILE_EXISTS_);
    if (const Dword error = check_new_file(target)) return fail(error);
    const std::string bytes = from->second.bytes;
    // The whole size of the source must be free, even when an existing target would be
    // overwritten. With 5 bytes free and a source of 8 the copy fails, and an old target is gone
    // as well.
    if (limited_disk_ && bytes.size() > disk_free_) {
        files_.erase(target);  // CopyFileA leaves no partial target
        return fail(ERROR_DISK_FULL_);
    }
    if (limited_disk_) disk_free_ -= bytes.size();
    files_[target].bytes = bytes;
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
    // Renaming a file to itself, or changing only the case of its name, needs no replace flag,
    // because both names normalise to the same path.
    if (to != files_.end() && target != source) {
        if (!(flags & MOVEFILE_REPLACE_EXISTING_)) return fail(ERROR_ALREADY_EXISTS_);
        // Only the target is checked; a source that is read-only or loaded may still be renamed.
        if (to->second.read_only || to->second.loaded_module) return fail(ERROR_ACCESS_DENIED_);
    }
    for (const auto& [id, h] : handles_)
        if (h.kind == HandleKind::File && (h.path == source || h.path == target) && !(h.share & FILE_SHARE_DELETE_))
            return fail(ERROR_SHARING_VIOLATION_);
    // Copied out first, because erasing the source ends the life of the entry that from points to.
    // The whole record moves, with its read-only and module marks.
    File moved = from->second;
    files_.erase(source);
    files_[target] = moved;
    moves.back().copied = true;
    return 1;
}

// A folder that does not exist (or is a file) gives ERROR_DIRECTORY, as on
// Windows, not ERROR_PATH_NOT_FOUND.
Uint FakePlatform::GetTempFileNameA(const char* path, const char* prefix, Uint unique, char* tempFileName) {
    file_call();
    if (const Dword error = path_error(path)) return fail(error, Uint{0});
    const std::string folder = normalise(path);
    if (!folders_.count(folder)) return fail(ERROR_DIRECTORY_, Uint{0});
    std::string base = std::string(path);
    if (base.empty() || base.back() != '\\') base += '\\';
    for (;;) {
        // A number given by the caller is used as it is, without checking for or creating a file.
        // With 0 the counter supplies numbers until a free name turns up.
        const unsigned number = unique ? unique : (++temp_counter_ & 0xFFFF);
        char hex[8];
        std::snprintf(hex, sizeof hex, "%X", number);
        // At most three characters of the prefix are used: prefix "abcd" and number 26 give
        // "abc1A.tmp". The folder keeps the caller's spelling; only the lookups use the normalised
        // path.
        const std::string name = base + std::string(prefix).substr(0, 3) + hex + ".tmp";
        if (name.size() + 1 > MAX_PATH_) return fail(ERROR_BUFFER_OVERFLOW_, Uint{0});
        if (unique == 0 && files_.count(normalise(name))) continue;
        if (unique == 0) files_[normalise(name)];  // reserved as an empty file
        std::memcpy(tempFileName, name.c_str(), name.size() + 1);
        return number;
    }
}

// ---- processes and messages ------------------------------------------------

Bool FakePlatform::CreateProcessA(const char* applicationName, char* commandLine, ProcessInformation* info) {
    const std::string app = normalise(applicationName);
    if (!folders_.count(parent_of(app))) return fail(ERROR_PATH_NOT_FOUND_);
    if (!files_.count(app)) return fail(ERROR_FILE_NOT_FOUND_);
    ProcessRecord record;
    record.application = applicationName;
    record.command_line = commandLine;
    // Starts, finished waits and message boxes share this counter, so their numbers show their
    // order: start 1, wait ended 2 and message 3 mean that the message came after the wait.
    record.started_at = ++event_counter_;
    processes.push_back(record);
    OpenHandle process;
    process.kind = HandleKind::Process;
    // An index, not a pointer, because a later push_back() may move the records.
    process.process = processes.size() - 1;
    // The thread handle is a separate one, and the caller has to close both.
    OpenHandle thread = process;
    thread.kind = HandleKind::Thread;
    info->process = new_handle(process);
    info->thread = new_handle(thread);
    // Runs before CreateProcessA() returns, with the handles already filled in, so a test can let
    // the started program change files or registry keys at this point.
    if (on_process_start) on_process_start(*this, processes.back());
    return 1;
}

Dword FakePlatform::WaitForSingleObject(Handle object, Dword milliseconds) {
    const auto it = handles_.find(static_cast<std::uintptr_t>(object));
    // Only process handles can be waited for here; a thread, mutex or file handle gives
    // WAIT_FAILED_.
    if (it == handles_.end() || it->second.kind != HandleKind::Process) return fail(ERROR_INVALID_HANDLE_, WAIT_FAILED_);
    ProcessRecord& record = processes.at(it->second.process);
    record.waited = true;
    record.wait_milliseconds = milliseconds;
    record.ended_wait_at = ++event_counter_;
    // The wait ends at once and never times out; the milliseconds are only recorded, and a second
    // wait on the same process overwrites them.
    return WAIT_OBJECT_0_;
}

Handle FakePlatform::CreateMutexA(const char* name) {
    // Must be read before the increment below, which adds the name. The caller gets a valid handle
    // either way, and only the last error tells it that the mutex already existed.
    const bool existed = mutexes_.count(name) != 0;
    ++mutexes_[name];
    OpenHandle mutex;
    mutex.kind = HandleKind::Mutex;
    mutex.path = name;
    const Handle handle = new_handle(mutex);
    last_error_ = existed ? ERROR_ALREADY_EXISTS_ : ERROR_SUCCESS_;
    return handle;
}

int FakePlatform::MessageBoxA(Window owner, const char* text, const char* caption, Uint type) {
    messages.push_back(MessageRecord{owner, text, caption, type, ++event_counter_});
    return 1;  // IDOK
}

}  // namespace ri
