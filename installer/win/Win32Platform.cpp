#include "Win32Platform.h"

namespace ri {

namespace {

template <typename To, typename From>
To to_win(From value) {
    return reinterpret_cast<To>(static_cast<std::uintptr_t>(value));
}
template <typename To, typename From>
To from_win(From value) {
    return To{reinterpret_cast<std::uintptr_t>(value)};
}

}  // namespace

static_assert(sizeof(Dword) == sizeof(DWORD) && sizeof(Long) == sizeof(LONG) && sizeof(Bool) == sizeof(BOOL));
static_assert(ERROR_SHARING_VIOLATION_ == ERROR_SHARING_VIOLATION && ERROR_MORE_DATA_ == ERROR_MORE_DATA);
static_assert(REG_EXPAND_SZ_ == REG_EXPAND_SZ && REG_DWORD_ == REG_DWORD && MAX_PATH_ == MAX_PATH);
static_assert(REG_LINK_ == REG_LINK && REG_OPTION_OPEN_LINK_ == REG_OPTION_OPEN_LINK &&
              MOVEFILE_REPLACE_EXISTING_ == MOVEFILE_REPLACE_EXISTING && ERROR_DISK_FULL_ == ERROR_DISK_FULL &&
              ERROR_HANDLE_DISK_FULL_ == ERROR_HANDLE_DISK_FULL && ERROR_ALREADY_EXISTS_ == ERROR_ALREADY_EXISTS);
static_assert(GENERIC_WRITE_ == GENERIC_WRITE && CREATE_ALWAYS_ == CREATE_ALWAYS && INFINITE_ == INFINITE);
static_assert(ERROR_DIRECTORY_ == ERROR_DIRECTORY && ERROR_INVALID_NAME_ == ERROR_INVALID_NAME &&
              ERROR_INVALID_PARAMETER_ == ERROR_INVALID_PARAMETER && ERROR_BAD_NETPATH_ == ERROR_BAD_NETPATH &&
              LOAD_LIBRARY_SEARCH_SYSTEM32_ == LOAD_LIBRARY_SEARCH_SYSTEM32 &&
              FILE_ATTRIBUTE_DIRECTORY_ == FILE_ATTRIBUTE_DIRECTORY && FILE_ATTRIBUTE_READONLY_ == FILE_ATTRIBUTE_READONLY && INVALID_FILE_ATTRIBUTES_ == INVALID_FILE_ATTRIBUTES);

Long Win32Platform::RegOpenKeyExA(Key key, const char* subKey, Dword options, Key* result) {
    HKEY opened = nullptr;
    const LONG rc = ::RegOpenKeyExA(to_win<HKEY>(key), subKey, options, KEY_READ, &opened);
    if (rc == ERROR_SUCCESS) *result = from_win<Key>(opened);
    return rc;
}

Long Win32Platform::RegQueryValueExA(Key key, const char* valueName, Dword* type, unsigned char* data,
                                     Dword* dataSize) {
    return ::RegQueryValueExA(to_win<HKEY>(key), valueName, nullptr, reinterpret_cast<DWORD*>(type), data,
                              reinterpret_cast<DWORD*>(dataSize));
}

Long Win32Platform::RegEnumKeyExA(Key key, Dword index, char* name, Dword* nameSize) {
    return ::RegEnumKeyExA(to_win<HKEY>(key), index, name, reinterpret_cast<DWORD*>(nameSize), nullptr, nullptr,
                           nullptr, nullptr);
}

Long Win32Platform::RegCloseKey(Key key) { return ::RegCloseKey(to_win<HKEY>(key)); }

Dword Win32Platform::GetEnvironmentVariableA(const char* name, char* buffer, Dword size) {
    return ::GetEnvironmentVariableA(name, buffer, size);
}

Dword Win32Platform::ExpandEnvironmentStringsA(const char* source, char* buffer, Dword size) {
    return ::ExpandEnvironmentStringsA(source, buffer, size);
}

Uint Win32Platform::GetSystemDirectoryA(char* buffer, Uint size) { return ::GetSystemDirectoryA(buffer, size); }
Uint Win32Platform::GetWindowsDirectoryA(char* buffer, Uint size) { return ::GetWindowsDirectoryA(buffer, size); }

Module Win32Platform::LoadLibraryA(const char* fileName) { return from_win<Module>(::LoadLibraryA(fileName)); }

Module Win32Platform::LoadLibraryExA(const char* fileName, Dword flags) {
    return from_win<Module>(::LoadLibraryExA(fileName, nullptr, flags));
}

Resource Win32Platform::FindResourceA(const char* name, const char* type) {
    return from_win<Resource>(::FindResourceA(self_, name, type));
}

Dword Win32Platform::SizeofResource(Resource resource) {
    return ::SizeofResource(self_, to_win<HRSRC>(resource));
}

Global Win32Platform::LoadResource(Resource resource) {
    return from_win<Global>(::LoadResource(self_, to_win<HRSRC>(resource)));
}

const void* Win32Platform::LockResource(Global data) { return ::LockResource(to_win<HGLOBAL>(data)); }

Handle Win32Platform::CreateFileA(const char* fileName, Dword desiredAccess, Dword shareMode,
                                  Dword creationDisposition, Dword flagsAndAttributes) {
    return from_win<Handle>(
        ::CreateFileA(fileName, desiredAccess, shareMode, nullptr, creationDisposition, flagsAndAttributes, nullptr));
}

Bool Win32Platform::WriteFile(Handle file, const void* buffer, Dword bytesToWrite, Dword* bytesWritten) {
    return ::WriteFile(to_win<HANDLE>(file), buffer, bytesToWrite, reinterpret_cast<DWORD*>(bytesWritten), nullptr);
}

Bool Win32Platform::ReadFile(Handle file, void* buffer, Dword bytesToRead, Dword* bytesRead) {
    return ::ReadFile(to_win<HANDLE>(file), buffer, bytesToRead, reinterpret_cast<DWORD*>(bytesRead), nullptr);
}

Dword Win32Platform::GetFileAttributesA(const char* fileName) { return ::GetFileAttributesA(fileName); }

Bool Win32Platform::CloseHandle(Handle object) { return ::CloseHandle(to_win<HANDLE>(object)); }
Bool Win32Platform::DeleteFileA(const char* fileName) { return ::DeleteFileA(fileName); }

Bool Win32Platform::CopyFileA(const char* existingFileName, const char* newFileName, Bool failIfExists) {
    return ::CopyFileA(existingFileName, newFileName, failIfExists);
}

Bool Win32Platform::MoveFileExA(const char* existingFileName, const char* newFileName, Dword flags) {
    return ::MoveFileExA(existingFileName, newFileName, flags);
}

Uint Win32Platform::GetTempFileNameA(const char* path, const char* prefix, Uint unique, char* tempFileName) {
    return ::GetTempFileNameA(path, prefix, unique, tempFileName);
}

Bool Win32Platform::CreateHardLinkA(const char* fileName, const char* existingFileName) {
    return ::CreateHardLinkA(fileName, existingFileName, nullptr);
}

Dword Win32Platform::GetTempPathA(Dword size, char* buffer) { return ::GetTempPathA(size, buffer); }

Dword Win32Platform::GetLastError() { return ::GetLastError(); }

Bool Win32Platform::CreateProcessA(const char* applicationName, char* commandLine, ProcessInformation* info) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessA(applicationName, commandLine, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                          &process))
        return FALSE;
    info->process = from_win<Handle>(process.hProcess);
    info->thread = from_win<Handle>(process.hThread);
    return TRUE;
}

Dword Win32Platform::WaitForSingleObject(Handle object, Dword milliseconds) {
    return ::WaitForSingleObject(to_win<HANDLE>(object), milliseconds);
}

Bool Win32Platform::GetExitCodeProcess(Handle process, Dword* exitCode) {
    return ::GetExitCodeProcess(to_win<HANDLE>(process), reinterpret_cast<DWORD*>(exitCode));
}

Handle Win32Platform::CreateMutexA(const char* name) {
    return from_win<Handle>(::CreateMutexA(nullptr, FALSE, name));
}

int Win32Platform::MessageBoxA(Window owner, const char* text, const char* caption, Uint type) {
    return ::MessageBoxA(to_win<HWND>(owner), text, caption, type);
}

Bool Win32Platform::IsDBCSLeadByte(unsigned char testChar) { return ::IsDBCSLeadByte(testChar); }

}  // namespace ri
