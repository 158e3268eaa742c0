// Putting files in place: every file is written (or copied) into a
// temporary file beside its target and then moved over it, so a failure
// keeps the earlier file; the plug-in pair goes in whole or not at all.
#pragma once

#include "PathText.h"
#include "Platform.h"

namespace ri {

// The plug-in and its type library: their resources, their names, and the
// names they take beside a plug-in that another process holds.
inline constexpr const Char* kPluginResources[2] = {u"NETSCAPE", u"NSXPT"};
inline constexpr const Char* kPluginPair[2] = {u"nptsplug.dll", u"nptsplug.xpt"};
inline constexpr const Char* kFallbackPair[2] = {u"nptsplug1.dll", u"nptsplug1.xpt"};

enum class WriteResult { Written, NotCreated, NoResource };

class FilePlacement {
public:
    FilePlacement(Platform& platform);

    // Writes the "SSM" resource into a new file in the folder of path, then
    // moves it into place over path. Whatever fails, the file that was at
    // path stays as it was and no partial file is left; error receives the
    // Windows error of the failed call.
    WriteResult write_resource_file(const Char* resource, const Char* path, Dword* error = nullptr);
    // The resource written into the temporary file for name in folder.
    WriteResult write_temporary(const Char* resource, const Char* folder, const Char* name, Char (&temp)[MAX_PATH_],
                                Dword* error);
    // Puts the plug-in pair into folder under names: from the resources
    // (sourceFolder null) or copied from sourceFolder. error[i]: why file i
    // could not be put there; false with no error when there is nothing to write.
    bool put_pair(const Char* folder, const Char* const names[2], const Char* sourceFolder, Dword (&error)[2]);
    bool pair_current(const Char* folder);  // does folder hold the pair carried?
    // Does the file hold exactly the resource's bytes? A resource the
    // installer does not carry counts as matching.
    bool holds_resource(const Char* path, const Char* resource);
    bool file_exists(const Char* path);
    bool held_by_another_process(const Char* path, Dword error);
    // The fixed temporary name for name in folder: the new file, or the
    // earlier one kept aside (kept).
    bool temp_path(Char (&out)[MAX_PATH_], const Char* folder, const Char* name, bool kept) const;
    // Removes the temporary files that a run killed half-way left in folder.
    void remove_leftovers(const Char* folder);

private:
    const void* resource_data(const Char* resource, Dword* size);
    bool copy_temporary(const Char* source, const Char* folder, const Char* name, Char (&temp)[MAX_PATH_],
                        Dword* error);
    bool replace_pair(const Char* folder, const Char* const names[2], Char (&temp)[2][MAX_PATH_],
                      Dword (&error)[2]);

    Platform& p_;
    };

}  // namespace ri
