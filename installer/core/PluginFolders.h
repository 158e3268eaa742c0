// The browsers' plug-in folders named in the registry: the Mozilla key of
// HKLM (or, only when HKLM has none, of HKCU) for "Extensions" keys, the
// Netscape key of HKLM for "Main". The walk hands each folder value to a
// visitor: the check before an up-to-date run and the placement use the
// same walk.
#pragma once

#include "PathText.h"
#include "Platform.h"

#include <cstddef>

namespace ri {

// Limits that keep every buffer in bounds and the registry walk finite.
inline constexpr Dword kSubkeyNameChars = 1000;   // longer subkey names are skipped
inline constexpr Dword kFolderValueChars = 1024;  // longer folder values are reported as too long
// The walk goes to any depth ("Mozilla Firefox\1.5 (en-US)\Extensions" is
// the usual shape, not the only one); what bounds it is the number of keys.
inline constexpr int kMaxKeysVisited = 65536;  // subkeys enumerated per browser family, at most
inline constexpr int kMaxKeyDepth = 512;       // levels below a family key: the registry holds no deeper key

enum class FolderUse { Use, Skip, Report };
enum class PluginFamily { Mozilla, Netscape };

// A folder value found: usable (folder made usable), or to be reported
// (folder as it reads, with the reason or the Windows error).
struct FoundFolder {
    Char folder[MAX_PATH_];
    FolderUse use;
    const Char* reason;
    Dword error;
};

class FolderVisitor {
public:
    virtual ~FolderVisitor() = default;
    // A value naming a folder to use or to report; false ends the walk.
    virtual bool folder(const FoundFolder& found) = 0;
    // The family's budget of keys ran out below keyPath; the rest of its
    // keys are not searched.
    virtual void search_stopped(const Char* keyPath) = 0;
};

class PluginFolders {
public:
    PluginFolders(Platform& platform, const Char* windowsFolder);
    void walk(FolderVisitor& visitor);

private:
    void walk_keys(Key key, const Char* sought, PluginFamily family, int depth = 1);
    void start_family(const Char* keyPath);
    bool is_link(Key key);
    void visit_folder_key(Key key, PluginFamily family, const Char* keyName);
    FolderUse plugin_folder(Char* text, Dword type, Char (&folder)[MAX_PATH_], const Char** reason, Dword* error);

    Platform& p_;
        const Char* windows_folder_;
    FolderVisitor* visitor_ = nullptr;
    int keys_left_ = kMaxKeysVisited;
    bool walk_done_ = false;   // the family's walk ends (visitor done, or budget spent)
    bool ended_ = false;       // the visitor ended the whole walk
    Char key_path_[4 * kSubkeyNameChars] = {};  // the key being walked, for the report
    std::size_t key_path_length_ = 0;
    // The subkey name just enumerated; one buffer for every level, as the
    // name is done with before the walk goes down.
    Char name_[kSubkeyNameChars + 1] = {};
};

}  // namespace ri
