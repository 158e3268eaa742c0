// Helpers shared by the fake platform's parts: Win32 error codes the
// interface does not name, case folding and string getters.
#pragma once

#include "Platform.h"

#include <cctype>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace ri::fake {

inline constexpr Dword ERROR_INVALID_FUNCTION_ = 1;
inline constexpr Dword ERROR_FILE_EXISTS_ = 80;
inline constexpr Dword ERROR_MOD_NOT_FOUND_ = 126;
inline constexpr Dword ERROR_RESOURCE_TYPE_NOT_FOUND_ = 1813;
inline constexpr Dword ERROR_RESOURCE_NAME_NOT_FOUND_ = 1814;
inline constexpr Dword ERROR_ENVVAR_NOT_FOUND_ = 203;
inline constexpr Dword ERROR_BUFFER_OVERFLOW_ = 111;
inline constexpr Dword CREATE_NEW_ = 1;
inline constexpr Dword WAIT_FAILED_ = 0xFFFFFFFFu;

inline std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Copies text and its terminator when it fits; returns what Win32 string
// getters return: the length on success, else the size needed.
inline Dword copy_out(const std::string& text, char* buffer, Dword size) {
    if (text.size() + 1 > size) return static_cast<Dword>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<Dword>(text.size());
}

// "\\?\C:\x" names C:\x, "\\?\UNC\server\share" names \\server\share.
inline std::string without_long_prefix(const std::string& path) {
    if (path.rfind("\\\\?\\", 0) != 0) return path;
    return upper(path.substr(4, 4)) == "UNC\\" ? "\\" + path.substr(7) : path.substr(4);
}

inline std::vector<std::string> split_key_path(const std::string& path) {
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


// UTF-16 text of the W calls and the UTF-8 that the fake keeps inside.
inline std::string u8(const Char* text) {
    std::string out;
    for (std::size_t i = 0; text[i] != 0; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

inline std::u16string u16(const std::string& text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
        for (int k = 1; k < n && i + k < text.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += n;
        if (c >= 0x10000) {
            out += static_cast<Char>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<Char>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<Char>(c);
        }
    }
    return out;
}

// Copies text and its terminator when it fits, counting characters as the
// W string getters do.
inline Dword copy_out(const std::u16string& text, Char* buffer, Dword size) {
    if (text.size() + 1 > size) return static_cast<Dword>(text.size() + 1);
    std::copy(text.c_str(), text.c_str() + text.size() + 1, buffer);
    return static_cast<Dword>(text.size());
}

}  // namespace ri::fake
