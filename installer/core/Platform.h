// The Windows calls that the reader installer makes, behind one interface so
// that the same install logic runs against the real Win32 API (Win32Platform)
// and against an in-memory machine in unit tests (FakePlatform).
//
// Every member has the name, the arguments that the installer uses, the result
// and the error codes of the Win32 call it stands for; arguments the installer
// always passes with one value are fixed here and noted.
#pragma once

#include <cstdint>

namespace ri {

using Bool = int;                // BOOL
using Long = std::int32_t;       // LONG, the registry functions' result
using Dword = std::uint32_t;     // DWORD
using Uint = unsigned int;       // UINT

// Opaque handles with the bit patterns of their Win32 counterparts.
enum class Key : std::uintptr_t {};       // HKEY
enum class Handle : std::uintptr_t {};    // HANDLE
enum class Module : std::uintptr_t {};    // HMODULE
enum class Resource : std::uintptr_t {};  // HRSRC
enum class Global : std::uintptr_t {};    // HGLOBAL of a loaded resource
enum class Window : std::uintptr_t {};    // HWND

constexpr std::uintptr_t predefined_key(std::int32_t v) {
    return static_cast<std::uintptr_t>(static_cast<std::intptr_t>(v));
}
inline constexpr Key HKEY_CURRENT_USER_{predefined_key(static_cast<std::int32_t>(0x80000001u))};
inline constexpr Key HKEY_LOCAL_MACHINE_{predefined_key(static_cast<std::int32_t>(0x80000002u))};
inline constexpr Handle INVALID_HANDLE_VALUE_{~std::uintptr_t{0}};
inline constexpr Window NO_OWNER{0};

// Error codes (winerror.h).
inline constexpr Dword ERROR_SUCCESS_ = 0;
inline constexpr Dword ERROR_FILE_NOT_FOUND_ = 2;
inline constexpr Dword ERROR_PATH_NOT_FOUND_ = 3;
inline constexpr Dword ERROR_ACCESS_DENIED_ = 5;
inline constexpr Dword ERROR_INVALID_HANDLE_ = 6;
inline constexpr Dword ERROR_SHARING_VIOLATION_ = 32;
inline constexpr Dword ERROR_LOCK_VIOLATION_ = 33;
inline constexpr Dword ERROR_HANDLE_DISK_FULL_ = 39;
inline constexpr Dword ERROR_BAD_NETPATH_ = 53;
inline constexpr Dword ERROR_INVALID_PARAMETER_ = 87;
inline constexpr Dword ERROR_DISK_FULL_ = 112;
inline constexpr Dword ERROR_INVALID_NAME_ = 123;
inline constexpr Dword ERROR_ALREADY_EXISTS_ = 183;
inline constexpr Dword ERROR_MORE_DATA_ = 234;
inline constexpr Dword ERROR_NO_MORE_ITEMS_ = 259;
inline constexpr Dword ERROR_DIRECTORY_ = 267;  // a temporary file's folder that does not exist
inline constexpr Dword ERROR_CANT_RESOLVE_FILENAME_ = 1921;  // a loop of symbolic links

// Registry value types (winnt.h).
inline constexpr Dword REG_SZ_ = 1;
inline constexpr Dword REG_EXPAND_SZ_ = 2;
inline constexpr Dword REG_BINARY_ = 3;
inline constexpr Dword REG_DWORD_ = 4;
inline constexpr Dword REG_DWORD_BIG_ENDIAN_ = 5;
inline constexpr Dword REG_LINK_ = 6;

// RegOpenKeyExW option: open a link key itself instead of the key it names.
inline constexpr Dword REG_OPTION_OPEN_LINK_ = 0x8;

// CreateFileW arguments (winnt.h, fileapi.h).
inline constexpr Dword GENERIC_READ_ = 0x80000000u;
inline constexpr Dword GENERIC_WRITE_ = 0x40000000u;
inline constexpr Dword FILE_SHARE_READ_ = 0x1;
inline constexpr Dword FILE_SHARE_WRITE_ = 0x2;
inline constexpr Dword FILE_SHARE_DELETE_ = 0x4;
inline constexpr Dword CREATE_ALWAYS_ = 2;
inline constexpr Dword OPEN_EXISTING_ = 3;
inline constexpr Dword FILE_ATTRIBUTE_READONLY_ = 0x1;
inline constexpr Dword FILE_ATTRIBUTE_DIRECTORY_ = 0x10;
inline constexpr Dword FILE_ATTRIBUTE_NORMAL_ = 0x80;
inline constexpr Dword INVALID_FILE_ATTRIBUTES_ = 0xFFFFFFFFu;
inline constexpr Dword MOVEFILE_REPLACE_EXISTING_ = 0x1;

// LoadLibraryExW: search only the system folder (also for the library's own
// imports).
inline constexpr Dword LOAD_LIBRARY_SEARCH_SYSTEM32_ = 0x800;

inline constexpr Dword INFINITE_ = 0xFFFFFFFFu;
inline constexpr Dword WAIT_OBJECT_0_ = 0;
inline constexpr Uint MB_OK_ = 0;

// MAX_PATH: every path holds at most 259 characters and its terminator.
inline constexpr Dword MAX_PATH_ = 260;

struct ProcessInformation {  // PROCESS_INFORMATION, the two handles that matter
    Handle process{};
    Handle thread{};
};

// Text as the W calls take it: UTF-16, so that every name in the registry
// reaches the file system exactly, whatever the system's ANSI code page.
using Char = char16_t;  // WCHAR

class Platform {
public:
    virtual ~Platform() = default;

    // Registry. RegOpenKeyExW always asks for KEY_READ (options: 0 or
    // REG_OPTION_OPEN_LINK_); RegEnumKeyExW passes no class buffer and no
    // time, its sizes count characters; RegQueryValueExW's count bytes.
    // Results are Win32 error codes.
    virtual Long RegOpenKeyExW(Key key, const Char* subKey, Dword options, Key* result) = 0;
    virtual Long RegQueryValueExW(Key key, const Char* valueName, Dword* type,
                                  unsigned char* data, Dword* dataSize) = 0;
    virtual Long RegEnumKeyExW(Key key, Dword index, Char* name, Dword* nameSize) = 0;
    virtual Long RegCloseKey(Key key) = 0;

    // Environment and system folders; results as in Win32 (length without the
    // terminator, or the size needed including it when the buffer is short),
    // in characters.
    virtual Dword GetEnvironmentVariableW(const Char* name, Char* buffer, Dword size) = 0;
    virtual Dword ExpandEnvironmentStringsW(const Char* source, Char* buffer, Dword size) = 0;
    virtual Uint GetSystemDirectoryW(Char* buffer, Uint size) = 0;
    virtual Uint GetWindowsDirectoryW(Char* buffer, Uint size) = 0;

    // Libraries and the installer's own resources (module: the running
    // program, as GetModuleHandle(NULL)).
    virtual Module LoadLibraryW(const Char* fileName) = 0;
    // No file handle. Fails with ERROR_INVALID_PARAMETER_ where the system
    // does not know the LOAD_LIBRARY_SEARCH_ flags.
    virtual Module LoadLibraryExW(const Char* fileName, Dword flags) = 0;
    virtual Resource FindResourceW(const Char* name, const Char* type) = 0;
    virtual Dword SizeofResource(Resource resource) = 0;
    virtual Global LoadResource(Resource resource) = 0;
    virtual const void* LockResource(Global data) = 0;

    // Files. CreateFileW passes no security attributes and no template.
    virtual Handle CreateFileW(const Char* fileName, Dword desiredAccess, Dword shareMode,
                               Dword creationDisposition, Dword flagsAndAttributes) = 0;
    virtual Bool WriteFile(Handle file, const void* buffer, Dword bytesToWrite,
                           Dword* bytesWritten) = 0;
    virtual Bool ReadFile(Handle file, void* buffer, Dword bytesToRead, Dword* bytesRead) = 0;
    virtual Dword GetFileAttributesW(const Char* fileName) = 0;
    virtual Bool CloseHandle(Handle object) = 0;
    virtual Bool DeleteFileW(const Char* fileName) = 0;
    virtual Bool CopyFileW(const Char* existingFileName, const Char* newFileName, Bool failIfExists) = 0;
    virtual Bool MoveFileExW(const Char* existingFileName, const Char* newFileName, Dword flags) = 0;
    // A second name for an existing file (no security attributes); fails
    // where the file system has no hard links.
    virtual Bool CreateHardLinkW(const Char* fileName, const Char* existingFileName) = 0;
    // The user's temporary folder, with its final backslash; results as
    // GetEnvironmentVariableW's.
    virtual Dword GetTempPathW(Dword size, Char* buffer) = 0;
    virtual Dword GetLastError() = 0;

    // Processes. CreateProcessW: the child inherits the installer's handles,
    // environment and current folder, with default start-up information;
    // commandLine is writable as Win32 requires.
    virtual Bool CreateProcessW(const Char* applicationName, Char* commandLine, ProcessInformation* info) = 0;
    virtual Dword WaitForSingleObject(Handle object, Dword milliseconds) = 0;
    virtual Bool GetExitCodeProcess(Handle process, Dword* exitCode) = 0;

    // A named mutex, not owned, default security. When it existed already the
    // handle is to that one and GetLastError gives ERROR_ALREADY_EXISTS_.
    virtual Handle CreateMutexW(const Char* name) = 0;

    virtual int MessageBoxW(Window owner, const Char* text, const Char* caption, Uint type) = 0;
};

}  // namespace ri
