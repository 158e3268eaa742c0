#include "PathText.h"

namespace ri {

namespace {

Char ascii_lower(Char c) { return c >= u'A' && c <= u'Z' ? static_cast<Char>(c - u'A' + u'a') : c; }

bool starts_with(const Char* text, const Char* prefix, bool foldCase) {
    for (; *prefix != u'\0'; ++text, ++prefix)
        if (*text == u'\0' || (foldCase ? ascii_lower(*text) != ascii_lower(*prefix) : *text != *prefix)) return false;
    return true;
}

bool is_long_unc(const Char* path) { return starts_with(path, u"\\\\?\\UNC\\", true); }

// Length of a path without its trailing backslashes (a drive root keeps one).
std::size_t trimmed_length(const Char* path) {
    std::size_t n = text_length(path);
    const std::size_t keep = n < 3 ? n : 3;
    while (n > keep && path[n - 1] == u'\\') --n;
    return n;
}

bool is_blank(Char c) { return c == u' ' || c == u'\t'; }

}  // namespace

std::size_t text_length(const Char* text) {
    std::size_t n = 0;
    while (text[n] != u'\0') ++n;
    return n;
}

const Char* without_long_prefix(const Char* path) {
    if (!starts_with(path, u"\\\\?\\", false) || is_long_unc(path)) return path;
    return path + 4;
}

bool is_device_path(const Char* path) { return starts_with(path, u"\\\\.\\", false); }

bool is_absolute_path(const Char* path) {
    path = without_long_prefix(path);
    const Char c = ascii_lower(path[0]);
    if (c >= u'a' && c <= u'z' && path[1] == u':' && path[2] == u'\\') return true;
    return path[0] == u'\\' && path[1] == u'\\' && path[2] != u'\0' && path[2] != u'\\';
}

bool join_path(Char (&out)[MAX_PATH_], const Char* folder, const Char* fileName) {
    out[0] = u'\0';
    const std::size_t folderLength = text_length(folder);
    if (folderLength == 0) return false;
    std::size_t length = 0;
    const bool ok = append(out, MAX_PATH_, length, folder) &&
                    (folder[folderLength - 1] == u'\\' || append(out, MAX_PATH_, length, u"\\")) &&
                    append(out, MAX_PATH_, length, fileName);
    if (!ok) out[0] = u'\0';
    return ok;
}

bool folder_of(Char (&out)[MAX_PATH_], const Char* path) {
    std::size_t slash = 0;
    bool found = false;
    for (std::size_t i = 0; path[i] != u'\0'; ++i)
        if (path[i] == u'\\') {
            slash = i;
            found = true;
        }
    if (!found) return false;
    std::size_t n = slash;
    if (n == 2 && path[1] == u':') ++n;  // "C:\\" stays a root
    if (n >= MAX_PATH_) return false;
    for (std::size_t i = 0; i < n; ++i) out[i] = path[i];
    out[n] = u'\0';
    return true;
}

const Char* file_name_of(const Char* path) {
    std::size_t start = 0;
    for (std::size_t i = 0; path[i] != u'\0'; ++i)
        if (path[i] == u'\\') start = i + 1;
    return path + start;
}

bool same_folder(const Char* a, const Char* b) {
    const std::size_t n = trimmed_length(a);
    if (n != trimmed_length(b)) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

bool has_bad_name_character(const Char* path) {
    // "\\\\?\\UNC\\server\\share\\...": the names begin after the prefix, and
    // none of them holds a colon.
    const bool unc = is_long_unc(path);
    const Char* names = unc ? path + 8 : without_long_prefix(path);
    for (std::size_t i = 0; names[i] != u'\0'; ++i) {
        const Char c = names[i];
        if (c < 32 || c == u'"' || c == u'*' || c == u'?' || c == u'<' || c == u'>' || c == u'|' ||
            (c == u':' && (unc || i != 1)))
            return true;
    }
    return false;
}

void forward_to_backslashes(Char* path) {
    for (; *path != u'\0'; ++path)
        if (*path == u'/') *path = u'\\';
}

void trim_blanks(Char* text) {
    std::size_t n = text_length(text);
    while (n > 0 && is_blank(text[n - 1])) --n;
    text[n] = u'\0';
    std::size_t start = 0;
    while (is_blank(text[start])) ++start;
    for (std::size_t i = 0; i + start <= n; ++i) text[i] = text[i + start];
}

bool append(Char* buffer, std::size_t size, std::size_t& length, const Char* text) {
    const std::size_t n = text_length(text);
    if (n >= size - length) return false;
    for (std::size_t i = 0; i <= n; ++i) buffer[length + i] = text[i];
    length += n;
    return true;
}

bool append_number(Char* buffer, std::size_t size, std::size_t& length, Dword value) {
    Char text[11];
    int n = 10;
    text[n] = u'\0';
    do {
        text[--n] = static_cast<Char>(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    return append(buffer, size, length, text + n);
}

bool same_name(const Char* a, const Char* b) {
    for (; *a != u'\0' && *b != u'\0'; ++a, ++b)
        if (ascii_lower(*a) != ascii_lower(*b)) return false;
    return *a == *b;
}

std::size_t to_utf8(char* out, std::size_t size, const Char* text) {
    std::size_t n = 0;
    for (std::size_t i = 0; text[i] != u'\0'; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        const std::size_t bytes = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (n + bytes >= size) break;
        if (bytes == 1) {
            out[n++] = static_cast<char>(c);
            continue;
        }
        static constexpr unsigned char kLead[5] = {0, 0, 0xC0, 0xE0, 0xF0};
        out[n] = static_cast<char>(kLead[bytes] | (c >> (6 * (bytes - 1))));
        for (std::size_t k = 1; k < bytes; ++k)
            out[n + k] = static_cast<char>(0x80 | ((c >> (6 * (bytes - 1 - k))) & 0x3F));
        n += bytes;
    }
    if (size > 0) out[n] = '\0';
    return n;
}

}  // namespace ri
