#include "Win32Platform.h"

namespace ri {

namespace {

// Turns the installer's handle value back into the pointer type Win32 expects. A value made by
// from_win comes back with the same bits.
template <typename To, typename From>
To to_win(From value) {
    return reinterpret_cast<To>(static_cast<std::uintptr_t>(value));
}
// The braces forbid narrowing, so a handle type too small to hold a pointer fails to compile
// instead of losing its upper half.
template <typename To, typename From>
To from_win(From value) {
    return To{reinterpret_cast<std::uintptr_t>(value)};
}

// WCHAR is wchar_t here, two bytes like Char.
static_assert(sizeof(wchar_t) == sizeof(Char));
const wchar_t* w(const Char* text) { return reinterpret_cast<const wchar_t*>(text); }
wchar_t* w(Char* text) { return reinterpret_cast<wchar_t*>(text); }

}  // namespace

// Pointers to Dword are reinterpreted as pointers to DWORD below, so with unequal sizes the system
// would write past the caller's variable or fill only part of it.
static_assert(sizeof(Dword) == sizeof(DWORD) && sizeof(Long) == sizeof(LONG) && sizeof(Bool) == sizeof(BOOL));
// Codes and flags pass through unconverted, so a constant that differed from its Win32 namesake
// would change behaviour without any error.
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

Long Win32Platform::RegOpenKeyExW(Key key, const Char* subKey, Dword options, Key* result) {
    HKEY opened = nullptr;
    const LONG rc = ::RegOpenKeyExW(to_win<HKEY>(key), w(subKey), options, KEY_READ, &opened);
    if (rc == ERROR_SUCCESS) *result = from_win<Key>(opened);
    return rc;
}

Long Win32Platform::RegQueryValueExW(Key key, const Char* valueName, Dword* type, unsigned char* data,
                                     Dword* dataSize) {
    return ::RegQueryValueExW(to_win<HKEY>(key), w(valueName), nullptr, reinterpret_cast<DWORD*>(type), data,
                              reinterpret_cast<DWORD*>(dataSize));
}

Long Win32Platform::RegEnumKeyExW(Key key, Dword index, Char* name, Dword* nameSize) {
    return ::RegEnumKeyExW(to_win<HKEY>(key), index, w(name), reinterpret_cast<DWORD*>(nameSize), nullptr, nullptr,
                           nullptr, nullptr);
}

Long Win32Platform::RegCloseKey(Key key) { return ::RegCloseKey(to_win<HKEY>(key)); }

Dword Win32Platform::GetEnvironmentVariableW(const Char* name, Char* buffer, Dword size) {
    return ::GetEnvironmentVariableW(w(name), w(buffer), size);
}

Dword Win32Platform::ExpandEnvironmentStringsW(const Char* source, Char* buffer, Dword size) {
    return ::ExpandEnvironmentStringsW(w(source), w(buffer), size);
}

Uint Win32Platform::GetSystemDirectoryW(Char* buffer, Uint size) { return ::GetSystemDirectoryW(w(buffer), size); }
Uint Win32Platform::GetWindowsDirectoryW(Char* buffer, Uint size) { return ::GetWindowsDirectoryW(w(buffer), size); }

Module Win32Platform::LoadLibraryW(const Char* fileName) { return from_win<Module>(::LoadLibraryW(w(fileName))); }

Module Win32Platform::LoadLibraryExW(const Char* fileName, Dword flags) {
    return from_win<Module>(::LoadLibraryExW(w(fileName), nullptr, flags));
}

Resource Win32Platform::FindResourceW(const Char* name, const Char* type) {
    return from_win<Resource>(::FindResourceW(self_, w(name), w(type)));
}

Dword Win32Platform::SizeofResource(Resource resource) {
    return ::SizeofResource(self_, to_win<HRSRC>(resource));
}

Global Win32Platform::LoadResource(Resource resource) {
    return from_win<Global>(::LoadResource(self_, to_win<HRSRC>(resource)));
}

// The pointer refers to the loaded module itself: it needs no freeing and is good for as long as
// the module stays loaded.
const void* Win32Platform::LockResource(Global data) { return ::LockResource(to_win<HGLOBAL>(data)); }

Handle Win32Platform::CreateFileW(const Char* fileName, Dword desiredAccess, Dword shareMode,
                                  Dword creationDisposition, Dword flagsAndAttributes) {
    return from_win<Handle>(::CreateFileW(w(fileName), desiredAccess, shareMode, nullptr, creationDisposition,
                                          flagsAndAttributes, nullptr));
}

Bool Win32Platform::WriteFile(Handle file, const void* buffer, Dword bytesToWrite, Dword* bytesWritten) {
    return ::WriteFile(to_win<HANDLE>(file), buffer, bytesToWrite, reinterpret_cast<DWORD*>(bytesWritten), nullptr);
}

Bool Win32Platform::ReadFile(Handle file, void* buffer, Dword bytesToRead, Dword* bytesRead) {
    return ::ReadFile(to_win<HANDLE>(file), buffer, bytesToRead, reinterpret_cast<DWORD*>(bytesRead), nullptr);
}

Dword Win32Platform::GetFileAttributesW(const Char* fileName) { return ::GetFileAttributesW(w(fileName)); }

Bool Win32Platform::CloseHandle(Handle object) { return ::CloseHandle(to_win<HANDLE>(object)); }
Bool Win32Platform::DeleteFileW(const Char* fileName) { return ::DeleteFileW(w(fileName)); }

Bool Win32Platform::CopyFileW(const Char* existingFileName, const Char* newFileName, Bool failIfExists) {
    return ::CopyFileW(w(existingFileName), w(newFileName), failIfExists);
}

Bool Win32Platform::MoveFileExW(const Char* existingFileName, const Char* newFileName, Dword flags) {
    return ::MoveFileExW(w(existingFileName), w(newFileName), flags);
}

Bool Win32Platform::CreateHardLinkW(const Char* fileName, const Char* existingFileName) {
    return ::CreateHardLinkW(w(fileName), w(existingFileName), nullptr);
}

Dword Win32Platform::GetTempPathW(Dword size, Char* buffer) { return ::GetTempPathW(size, w(buffer)); }

// Must directly follow the failed call, since another system call may overwrite the code.
Dword Win32Platform::GetLastError() { return ::GetLastError(); }

Bool Win32Platform::CreateProcessW(const Char* applicationName, Char* commandLine, ProcessInformation* info) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(w(applicationName), w(commandLine), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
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

Handle Win32Platform::CreateMutexW(const Char* name) {
    return from_win<Handle>(::CreateMutexW(nullptr, FALSE, w(name)));
}

int Win32Platform::MessageBoxW(Window owner, const Char* text, const Char* caption, Uint type) {
    return ::MessageBoxW(to_win<HWND>(owner), w(text), w(caption), type);
}

}  // namespace ri
