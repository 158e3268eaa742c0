// Helpers shared by the fake platform's parts: Win32 error codes the
// interface does not name, case folding and string getters.
#pragma once

#include "Platform.h"

#include <cctype>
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


}  // namespace ri::fake
