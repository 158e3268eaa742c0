// Paths as the W calls take them: UTF-16 text. No code unit of a character
// outside ASCII is ever a separator or a forbidden character, so paths are
// scanned unit by unit.
#pragma once

#include "Platform.h"

#include <cstddef>

namespace ri {

std::size_t text_length(const Char* text);

// The number of characters a buffer holds.
template <std::size_t N>
constexpr std::size_t chars(const Char (&)[N]) {
    return N;
}

// True for a path that names its drive or share: "X:\\...", "\\\\server\\...",
// or either of them after the "\\\\?\\" or "\\\\?\\UNC\\" prefix.
bool is_absolute_path(const Char* path);

// The path without a "\\\\?\\" prefix (or the path itself); "\\\\?\\UNC\\server"
// stays as it is.
const Char* without_long_prefix(const Char* path);

// A device path ("\\\\.\\..."): no folder to place files into.
bool is_device_path(const Char* path);

// Joins folder and file name with one backslash (none added when the folder
// already ends with one). False, and out left empty, when the result would
// not fit in MAX_PATH or the folder is empty.
bool join_path(Char (&out)[MAX_PATH_], const Char* folder, const Char* fileName);

// The folder part of path (without its last backslash); false when path has none.
bool folder_of(Char (&out)[MAX_PATH_], const Char* path);

// The last part of path, after its last backslash (the path itself when it
// has none).
const Char* file_name_of(const Char* path);

// The same folder, compared as Windows compares names: without regard to
// the case of ASCII letters and to trailing backslashes.
bool same_folder(const Char* a, const Char* b);

// Does the path hold a character that no file or folder name holds (after
// the drive's colon and a "\\\\?\\" or "\\\\?\\UNC\\" prefix)?
bool has_bad_name_character(const Char* path);

// '/' taken as '\\'.
void forward_to_backslashes(Char* path);

// Removes the blanks at both ends of text.
void trim_blanks(Char* text);

// Appends text to a bounded buffer of size characters; false when it does
// not fit.
bool append(Char* buffer, std::size_t size, std::size_t& length, const Char* text);
bool append_number(Char* buffer, std::size_t size, std::size_t& length, Dword value);

// ASCII letters compared without regard to case; every other character exactly.
bool same_name(const Char* a, const Char* b);

// The text in UTF-8, cut at a whole character when out is too short; the
// number of bytes written, without the terminator. A lone surrogate
// becomes U+FFFD.
std::size_t to_utf8(char* out, std::size_t size, const Char* text);

}  // namespace ri
