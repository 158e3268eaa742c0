// Paths as the ...A calls take them: text in the system's ANSI code page. In
// a double-byte code page (932, 936, ...) the second byte of a character can
// be 0x5C ('\\') or 0x7C ('|'), so every scan for a separator or a
// forbidden character walks the text character by character.
#pragma once

#include "Platform.h"

#include <cstddef>

namespace ri {

// Which bytes begin a two-byte character in the code page.
class CodePage {
public:
    CodePage() = default;  // a single-byte code page
    explicit CodePage(Platform& platform);
    bool lead(char c) const { return lead_[static_cast<unsigned char>(c)]; }
    // Where the character after the one at i begins (a lead byte before the
    // terminator stands alone).
    std::size_t next(const char* text, std::size_t i) const {
        return lead(text[i]) && text[i + 1] != '\0' ? i + 2 : i + 1;
    }

private:
    bool lead_[256] = {};
};

inline const CodePage kSingleByte{};

// True for a path that names its drive or share: "X:\\...", "\\\\server\\...",
// or either of them after the "\\\\?\\" prefix.
bool is_absolute_path(const char* path);

// The path without a "\\\\?\\" prefix (or the path itself); "\\\\?\\UNC\\server"
// stays as it is.
const char* without_long_prefix(const char* path);

// A device path ("\\\\.\\..."): no folder to place files into.
bool is_device_path(const char* path);

// Joins folder and file name with one backslash (none added when the folder
// already ends with one). False, and out left empty, when the result would
// not fit in MAX_PATH or the folder is empty.
bool join_path(char (&out)[MAX_PATH_], const char* folder, const char* fileName, const CodePage& cp = kSingleByte);

// The folder part of path (without its last backslash); false when path has none.
bool folder_of(char (&out)[MAX_PATH_], const char* path, const CodePage& cp);

// The last part of path, after its last backslash (the path itself when it
// has none).
const char* file_name_of(const char* path, const CodePage& cp);

// The same folder, compared as Windows compares names: without regard to
// the case of single-byte letters and to trailing backslashes.
bool same_folder(const char* a, const char* b, const CodePage& cp);

// Does the path hold a character that no file or folder name holds (after
// the drive's colon and a "\\\\?\\" or "\\\\?\\UNC\\" prefix)? A character of
// a registry value that the code page lacks arrives as '?'.
bool has_bad_name_character(const char* path, const CodePage& cp);

// '/' taken as '\\', character by character.
void forward_to_backslashes(char* path, const CodePage& cp);

// Removes the blanks at both ends of text (no trail byte is a blank).
void trim_blanks(char* text);

// Appends text to a bounded buffer; false when it does not fit.
bool append(char* buffer, std::size_t size, std::size_t& length, const char* text);
bool append_number(char* buffer, std::size_t size, std::size_t& length, Dword value);

// ASCII letters compared without regard to case; every other byte exactly.
bool same_name(const char* a, const char* b);

}  // namespace ri
