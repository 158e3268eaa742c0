#include "PathText.h"

#include <cstring>

namespace ri {

namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Length of a path without its trailing backslashes (a drive root keeps one).
std::size_t trimmed_length(const char* path, const CodePage& cp) {
    const std::size_t n = std::strlen(path);
    std::size_t end = 0;  // after the last character that is not a backslash
    for (std::size_t i = 0; i < n; i = cp.next(path, i))
        if (path[i] != '\\' || cp.lead(path[i])) end = cp.next(path, i);
    if (end > n) end = n;
    return end < 3 ? (n < 3 ? n : 3) : end;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

CodePage::CodePage(Platform& platform) {
    for (int c = 0x80; c < 0x100; ++c) lead_[c] = platform.IsDBCSLeadByte(static_cast<unsigned char>(c)) != 0;
}

const char* without_long_prefix(const char* path) {
    if (std::strncmp(path, "\\\\?\\", 4) != 0) return path;
    const char* rest = path + 4;
    for (int i = 0; i < 4; ++i)
        if (ascii_lower(rest[i]) != "unc\\"[i]) return rest;
    return path;
}

bool is_device_path(const char* path) { return std::strncmp(path, "\\\\.\\", 4) == 0; }

bool is_absolute_path(const char* path) {
    path = without_long_prefix(path);
    const char c = ascii_lower(path[0]);
    if (c >= 'a' && c <= 'z' && path[1] == ':' && path[2] == '\\') return true;
    return path[0] == '\\' && path[1] == '\\' && path[2] != '\0' && path[2] != '\\';
}

bool join_path(char (&out)[MAX_PATH_], const char* folder, const char* fileName, const CodePage& cp) {
    out[0] = '\0';
    const std::size_t folderLength = std::strlen(folder);
    if (folderLength == 0) return false;
    bool endsWithBackslash = false;
    for (std::size_t i = 0; i < folderLength; i = cp.next(folder, i))
        endsWithBackslash = folder[i] == '\\' && !cp.lead(folder[i]);
    std::size_t length = 0;
    const bool ok = append(out, MAX_PATH_, length, folder) &&
                    (endsWithBackslash || append(out, MAX_PATH_, length, "\\")) &&
                    append(out, MAX_PATH_, length, fileName);
    if (!ok) out[0] = '\0';
    return ok;
}

bool folder_of(char (&out)[MAX_PATH_], const char* path, const CodePage& cp) {
    std::size_t slash = std::strlen(path);
    const std::size_t none = slash;
    for (std::size_t i = 0; path[i] != '\0'; i = cp.next(path, i))
        if (path[i] == '\\') slash = i;
    if (slash == none) return false;
    std::size_t n = slash;
    if (n == 2 && path[1] == ':') ++n;  // "C:\\" stays a root
    if (n >= MAX_PATH_) return false;
    std::memcpy(out, path, n);
    out[n] = '\0';
    return true;
}

const char* file_name_of(const char* path, const CodePage& cp) {
    std::size_t start = 0;
    for (std::size_t i = 0; path[i] != '\0'; i = cp.next(path, i))
        if (path[i] == '\\') start = i + 1;
    return path + start;
}

bool same_folder(const char* a, const char* b, const CodePage& cp) {
    const std::size_t n = trimmed_length(a, cp);
    if (n != trimmed_length(b, cp)) return false;
    for (std::size_t i = 0; i < n;) {
        if (cp.lead(a[i])) {
            if (a[i] != b[i] || (i + 1 < n && a[i + 1] != b[i + 1])) return false;
            i += 2;
        } else {
            if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
            ++i;
        }
    }
    return true;
}

bool has_bad_name_character(const char* path, const CodePage& cp) {
    // "\\?\UNC\server\share\...": the names begin after the prefix, and
    // none of them holds a colon.
    const bool unc = without_long_prefix(path) == path && std::strncmp(path, "\\\\?\\", 4) == 0;
    const char* names = unc ? path + 8 : without_long_prefix(path);
    for (std::size_t i = 0; names[i] != '\0'; i = cp.next(names, i)) {
        const unsigned char c = static_cast<unsigned char>(names[i]);
        if (cp.lead(names[i])) continue;
        if (c < 32 || std::strchr("\"*?<>|", c) != nullptr || (c == ':' && (unc || i != 1))) return true;
    }
    return false;
}

void forward_to_backslashes(char* path, const CodePage& cp) {
    for (std::size_t i = 0; path[i] != '\0'; i = cp.next(path, i))
        if (path[i] == '/') path[i] = '\\';
}

void trim_blanks(char* text) {
    std::size_t n = std::strlen(text);
    while (n > 0 && is_blank(text[n - 1])) --n;
    text[n] = '\0';
    std::size_t start = 0;
    while (is_blank(text[start])) ++start;
    std::memmove(text, text + start, n - start + 1);
}

bool append(char* buffer, std::size_t size, std::size_t& length, const char* text) {
    const std::size_t n = std::strlen(text);
    if (n >= size - length) return false;
    std::memcpy(buffer + length, text, n + 1);
    length += n;
    return true;
}

bool append_number(char* buffer, std::size_t size, std::size_t& length, Dword value) {
    char text[11];
    int n = 10;
    text[n] = '\0';
    do {
        text[--n] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return append(buffer, size, length, text + n);
}

bool same_name(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (ascii_lower(*a) != ascii_lower(*b)) return false;
    return *a == *b;
}

}  // namespace ri
