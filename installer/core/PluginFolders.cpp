#include "PluginFolders.h"

#include "FilePlacement.h"
#include "Messages.h"


namespace ri {

PluginFolders::PluginFolders(Platform& platform, const Char* windowsFolder)
    : p_(platform), windows_folder_(windowsFolder) {}

// The Mozilla family, then the Netscape one, each with its own budget of
// keys, unless the visitor has ended the walk.
void PluginFolders::walk(FolderVisitor& visitor) {
    visitor_ = &visitor;
    ended_ = false;
    Key software{};
    if (p_.RegOpenKeyExW(HKEY_LOCAL_MACHINE_, u"SOFTWARE", 0, &software) != ERROR_SUCCESS_) return;
    Key mozilla{};
    bool haveMozilla = p_.RegOpenKeyExW(software, u"Mozilla", 0, &mozilla) == ERROR_SUCCESS_;
    const Char* mozillaPath = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Mozilla";
    if (!haveMozilla) {
        mozillaPath = u"HKEY_CURRENT_USER\\SOFTWARE\\Mozilla";
        p_.RegCloseKey(software);
        if (p_.RegOpenKeyExW(HKEY_CURRENT_USER_, u"SOFTWARE", 0, &software) != ERROR_SUCCESS_)
            software = Key{};
        else
            haveMozilla = p_.RegOpenKeyExW(software, u"Mozilla", 0, &mozilla) == ERROR_SUCCESS_;
    }
    start_family(mozillaPath);
    if (haveMozilla) walk_keys(mozilla, u"Extensions", PluginFamily::Mozilla);
    if (software != Key{}) p_.RegCloseKey(software);
    if (ended_) return;

    if (p_.RegOpenKeyExW(HKEY_LOCAL_MACHINE_, u"SOFTWARE", 0, &software) != ERROR_SUCCESS_) return;
    Key netscape{};
    start_family(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Netscape");
    if (p_.RegOpenKeyExW(software, u"Netscape", 0, &netscape) == ERROR_SUCCESS_)
        walk_keys(netscape, u"Main", PluginFamily::Netscape);
    p_.RegCloseKey(software);
}

void PluginFolders::start_family(const Char* keyPath) {
    keys_left_ = kMaxKeysVisited;
    walk_done_ = false;
    key_path_length_ = 0;
    append(key_path_, chars(key_path_), key_path_length_, keyPath);
}

// Walks the keys below key (which it closes), at any depth, and uses the
// folder named by each key called sought (matched as Windows matches key
// names, without regard to case). Keys of that name are not walked into;
// link keys are not followed; subkey names over kSubkeyNameChars are
// skipped. The family's walk stops after kMaxKeysVisited keys, and says
// where. The registry itself holds keys at most 512 deep, which also bounds
// how deep this goes (a registry of another kind may hold deeper ones).
void PluginFolders::walk_keys(Key key, const Char* sought, PluginFamily family, int depth) {
    for (Dword index = 0; !walk_done_; ++index) {
        Dword nameSize = chars(name_);
        const Long rc = p_.RegEnumKeyExW(key, index, name_, &nameSize);
        if (rc != ERROR_SUCCESS_ && rc != Long(ERROR_MORE_DATA_)) break;
        if (keys_left_ == 0) {
            walk_done_ = true;
            visitor_->search_stopped(key_path_);
            break;
        }
        --keys_left_;
        if (rc == Long(ERROR_MORE_DATA_)) continue;
        if (nameSize >= chars(name_)) break;
        name_[nameSize] = '\0';
        const bool found = same_name(name_, sought);
        Key subkey{};
        if (p_.RegOpenKeyExW(key, name_, REG_OPTION_OPEN_LINK_, &subkey) != ERROR_SUCCESS_) continue;
        if (is_link(subkey)) {
            p_.RegCloseKey(subkey);
        } else if (found) {
            visit_folder_key(subkey, family, name_);
            p_.RegCloseKey(subkey);
        } else if (depth >= kMaxKeyDepth) {
            p_.RegCloseKey(subkey);
        } else {
            const std::size_t pathLength = key_path_length_;
            if (!(append(key_path_, chars(key_path_), key_path_length_, u"\\") &&
                  append(key_path_, chars(key_path_), key_path_length_, name_)))
                key_path_[key_path_length_] = '\0';
            walk_keys(subkey, sought, family, depth + 1);
            key_path_length_ = pathLength;
            key_path_[key_path_length_] = '\0';
        }
    }
    p_.RegCloseKey(key);
}

// A key opened with REG_OPTION_OPEN_LINK_ is a link when it holds the link's
// target as "SymbolicLinkValue" of type REG_LINK.
bool PluginFolders::is_link(Key key) {
    Dword type = 0;
    Dword size = 0;
    return p_.RegQueryValueExW(key, u"SymbolicLinkValue", &type, nullptr, &size) == ERROR_SUCCESS_ &&
           type == REG_LINK_;
}

// Reads the family's folder value from a key of the sought name, the first
// of its values that can be read, and hands the folder it names to the
// visitor. A value over kFolderValueChars is reported as too long, named by
// its key and value name, when no other value can be read.
void PluginFolders::visit_folder_key(Key key, PluginFamily family, const Char* keyName) {
    const Char* const names[2] = {family == PluginFamily::Mozilla ? u"Plugins" : u"Plugins Directory",
                                  family == PluginFamily::Mozilla ? nullptr : u"Install Directory"};
    constexpr Dword kBytes = kFolderValueChars * sizeof(Char);
    Char value[kFolderValueChars + 1];
    Dword type = 0, size = 0;
    const Char* tooLong = nullptr;
    int i = 0;
    for (; i < 2 && names[i] != nullptr; ++i) {
        size = kBytes;
        const Long rc = p_.RegQueryValueExW(key, names[i], &type, reinterpret_cast<unsigned char*>(value), &size);
        if (rc == ERROR_SUCCESS_ && size <= kBytes) break;
        if ((rc == Long(ERROR_MORE_DATA_) || (rc == ERROR_SUCCESS_ && size > kBytes)) && tooLong == nullptr)
            tooLong = names[i];
    }
    FoundFolder found{};
    found.reason = nullptr;
    if (i == 2 || names[i] == nullptr) {
        if (tooLong == nullptr) return;
        std::size_t length = 0;
        const std::size_t room = MAX_PATH_;
        if (!(append(found.folder, room, length, key_path_) && append(found.folder, room, length, u"\\") &&
              append(found.folder, room, length, keyName) && append(found.folder, room, length, u"\\") &&
              append(found.folder, room, length, tooLong)))
            found.folder[length] = u'\0';
        found.use = FolderUse::Report;
        found.reason = messages::kTooLong;
    } else {
        value[size / sizeof(Char)] = u'\0';  // whether or not the stored string had its terminator
        found.use = plugin_folder(value, type, found.folder, &found.reason, &found.error);
    }
    if (found.use != FolderUse::Skip && !visitor_->folder(found)) walk_done_ = ended_ = true;
}

// The folder that a plug-in value names, made usable: blanks around it and
// one pair of quotes removed, %variables% expanded, '/' taken as '\'. Skip:
// no folder to place into (a value that is not text, empty, the Windows
// folder, a folder that does not exist). Report: a folder that cannot take
// the pair, and why (folder holds what to show).
FolderUse PluginFolders::plugin_folder(Char* text, Dword type, Char (&folder)[MAX_PATH_], const Char** reason,
                                       Dword* error) {
    folder[0] = u'\0';
    if (type != REG_SZ_ && type != REG_EXPAND_SZ_) return FolderUse::Skip;
    Char expanded[kFolderValueChars + 1], longest[MAX_PATH_];
    trim_blanks(text);
    std::size_t n = text_length(text);
    if (n >= 2 && text[0] == u'"' && text[n - 1] == u'"') {
        text[n - 1] = u'\0';
        ++text;
        trim_blanks(text);
    }
    const Dword needed = p_.ExpandEnvironmentStringsW(text, expanded, kFolderValueChars + 1);
    const Char* path = needed > 0 && needed <= kFolderValueChars + 1 ? expanded : text;
    n = text_length(path);
    const std::size_t kept = n < MAX_PATH_ ? n : MAX_PATH_ - 1;
    for (std::size_t k = 0; k < kept; ++k) folder[k] = path[k];
    folder[kept] = u'\0';
    forward_to_backslashes(folder);

    // "\\?\C:\..." names the same folder as "C:\..."; a device path names none.
    const Char* plain = without_long_prefix(folder);
    if (n == 0 || (is_absolute_path(folder) && same_folder(plain, windows_folder_))) return FolderUse::Skip;
    if (needed > kFolderValueChars + 1 || n >= MAX_PATH_ || !join_path(longest, folder, kFallbackPair[0]))
        *reason = messages::kTooLong;
    else if (is_device_path(folder))
        *reason = messages::kDevicePath;
    else if (has_bad_name_character(plain))
        *reason = messages::kBadCharacter;
    else if (!is_absolute_path(folder))
        *reason = messages::kNotFullPath;
    if (*reason != nullptr) return FolderUse::Report;

    const Dword attributes = p_.GetFileAttributesW(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES_) {
        *error = p_.GetLastError();
        if (*error == ERROR_FILE_NOT_FOUND_ || *error == ERROR_PATH_NOT_FOUND_) return FolderUse::Skip;
        if (plain[0] == '\\') *reason = messages::kUnreachable;  // the network
        return FolderUse::Report;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY_) == 0) {
        *reason = messages::kNotAFolder;
        return FolderUse::Report;
    }
    return FolderUse::Use;
}

}  // namespace ri
