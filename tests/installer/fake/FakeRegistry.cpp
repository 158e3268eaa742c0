#include "FakePlatform.h"
#include "FakeText.h"

#include <cstdio>
#include <cstring>

namespace ri {

using namespace fake;

// ---- set-up ----------------------------------------------------------------

// Walks path below from. Links on the way are followed (at most 16 in a
// row, as Windows limits them); the last key is returned itself when it is a
// link and openLink is set.
FakePlatform::RegNode* FakePlatform::find_node(RegNode* from, const std::string& path, bool create,
                                               Long* error, bool openLink) {
    RegNode* node = from;
    const std::vector<std::string> parts = split_key_path(path);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        // Looking up with [] inserts an empty slot for an unknown name. The branch below fills it
        // when creating; otherwise it erases it again, since RegEnumKeyExA would count the slot
        // and follow its null pointer.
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
        // Tested on every key along the path, so a denied key also shuts off all that lies below
        // it. Creating walks ignore the denial, which lets a test plant keys under a denied key in
        // either order.
        if (node->denied && !create) {
            if (error) *error = ERROR_ACCESS_DENIED_;
            return nullptr;
        }
        const bool last = i + 1 == parts.size();
        // A creating walk stays on the link's own node, which is how reg_create_link reaches a
        // node to mark. A reading walk goes on from the target instead.
        if (!node->link_target.empty() && !create && !(last && openLink)) {
            node = resolve_link(node, 0, error);
            if (!node) return nullptr;
        }
    }
    return node;
}

// Maps a kernel-style target to a root. \REGISTRY\MACHINE\SOFTWARE\X drops two parts and looks for
// SOFTWARE\X under hklm_. For \REGISTRY\USER the third part is dropped too, whatever it says, and
// the rest is looked for under hkcu_. Other targets count as not found.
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
    // openLink is set so that a target which is itself a link comes back unfollowed and is counted
    // by the recursion below. If find_node followed it, the count would restart at 0 and two links
    // naming each other would never end.
    RegNode* target = find_node(root, rest, false, error, true);
    if (target && !target->link_target.empty()) return resolve_link(target, hops + 1, error);
    return target;
}

void FakePlatform::reg_create_key(Key root, const std::string& path) { find_node(root_node(root), path, true, nullptr); }

void FakePlatform::reg_set_value(Key root, const std::string& path, const std::string& name, Dword type,
                                 const std::string& bytes) {
    RegNode* node = find_node(root_node(root), path, true, nullptr);
    // The upper-case name is the map key, so setting "plugins" after "Plugins" replaces the value.
    node->values[upper(name)] = RegValue{name, type, bytes};
}

void FakePlatform::reg_set_sz(Key root, const std::string& path, const std::string& name,
                              const std::string& text, Dword type) {
    reg_set_value(root, path, name, type, utf16_bytes(text + std::string(1, '\0')));
}

std::string FakePlatform::utf16_bytes(const std::string& text) {
    std::string bytes;
    for (const Char c : u16(text)) bytes += std::string{static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    return bytes;
}

void FakePlatform::reg_set_dword(Key root, const std::string& path, const std::string& name, Dword value) {
    std::string bytes(4, '\0');
    // Lowest byte first: 5613 is 0x15ED and is stored as ED 15 00 00.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    reg_set_value(root, path, name, REG_DWORD_, bytes);
}

void FakePlatform::reg_deny(Key root, const std::string& path) {
    find_node(root_node(root), path, true, nullptr)->denied = true;
}

void FakePlatform::reg_create_link(Key root, const std::string& path, const std::string& target) {
    RegNode* node = find_node(root_node(root), path, true, nullptr);
    node->link_target = target;
    node->values["SYMBOLICLINKVALUE"] = RegValue{"SymbolicLinkValue", REG_LINK_, utf16_bytes(target)};
}


// ---- registry --------------------------------------------------------------

FakePlatform::RegNode* FakePlatform::root_node(Key key) {
    if (key == HKEY_LOCAL_MACHINE_) return hklm_.get();
    if (key == HKEY_CURRENT_USER_) return hkcu_.get();
    return nullptr;
}

FakePlatform::RegNode* FakePlatform::node_for(Key key) {
    if (RegNode* root = root_node(key)) return root;
    const auto it = keys_.find(static_cast<std::uintptr_t>(key));
    return it == keys_.end() ? nullptr : it->second;
}

Long FakePlatform::RegOpenKeyExA(Key key, const char* subKey, Dword options, Key* result) {
    ++key_opens;
    RegNode* from = node_for(key);
    if (!from) return ERROR_INVALID_HANDLE_;
    Long error = ERROR_SUCCESS_;
    // A null or empty subKey gives no path parts, so find_node returns the starting node and the
    // caller gets a second handle to the same key.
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
    // A null name reads the unnamed value, stored under "".
    const auto it = node->values.find(upper(valueName ? valueName : ""));
    if (it == node->values.end()) return ERROR_FILE_NOT_FOUND_;
    const RegValue& value = it->second;
    if (type) *type = value.type;
    const Dword size = static_cast<Dword>(value.bytes.size());
    // A short buffer is left untouched and the needed size is reported. The type has already been
    // written by then.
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
    // Checked before the cursor moves, so that the cursor never reaches the end of the map.
    if (index >= node->children.size()) return ERROR_NO_MORE_ITEMS_;
    // Sorted without regard to case, as Windows enumerates.
    if (node->cursor_valid && index == node->cursor_index + 1) {
        // Counting upwards moves one step per call, which keeps long walks linear. Any other
        // change of index starts again from the first child.
        ++node->cursor;
    } else if (!node->cursor_valid || index != node->cursor_index) {
        node->cursor = node->children.begin();
        std::advance(node->cursor, index);
    }
    node->cursor_valid = true;
    node->cursor_index = index;
    const std::string& child = node->cursor->second->name;
    // On input nameSize counts the terminator, on output it does not: a name of 1000 characters
    // needs 1001 and reports 1000.
    if (child.size() + 1 > *nameSize) return ERROR_MORE_DATA_;
    std::memcpy(name, child.c_str(), child.size() + 1);
    *nameSize = static_cast<Dword>(child.size());
    return ERROR_SUCCESS_;
}

Long FakePlatform::RegOpenKeyExW(Key key, const Char* subKey, Dword options, Key* result) {
    return RegOpenKeyExA(key, u8(subKey).c_str(), options, result);
}

Long FakePlatform::RegQueryValueExW(Key key, const Char* valueName, Dword* type, unsigned char* data,
                                    Dword* dataSize) {
    return RegQueryValueExA(key, valueName ? u8(valueName).c_str() : nullptr, type, data, dataSize);
}

// Sizes in characters, as RegEnumKeyExW counts them.
Long FakePlatform::RegEnumKeyExW(Key key, Dword index, Char* name, Dword* nameSize) {
    std::string child(1 << 16, '\0');
    Dword size = static_cast<Dword>(child.size());
    const Long rc = RegEnumKeyExA(key, index, child.data(), &size);
    if (rc != ERROR_SUCCESS_) return rc;
    const std::u16string text = u16(child.substr(0, size));
    if (text.size() + 1 > *nameSize) return ERROR_MORE_DATA_;
    std::copy(text.c_str(), text.c_str() + text.size() + 1, name);
    *nameSize = static_cast<Dword>(text.size());
    return ERROR_SUCCESS_;
}

Long FakePlatform::RegCloseKey(Key key) {
    // Roots have no entry in keys_, so closing one succeeds and changes nothing. Closing another
    // key twice fails the second time.
    if (root_node(key)) return ERROR_SUCCESS_;
    return keys_.erase(static_cast<std::uintptr_t>(key)) ? ERROR_SUCCESS_ : ERROR_INVALID_HANDLE_;
}

}  // namespace ri
