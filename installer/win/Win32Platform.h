// The installer's platform on real Windows: each member calls the Win32
// function of the same name and returns its result unchanged.
#pragma once

#include "Platform.h"

#include <windows.h>

namespace ri {

class Win32Platform final : public Platform {
public:
    // `self` is the module whose resources are searched; the entry point passes the running
    // program's own.
    explicit Win32Platform(HMODULE self) : self_(self) {}

    Long RegOpenKeyExW(Key key, const Char* subKey, Dword options, Key* result) override;
    Long RegQueryValueExW(Key key, const Char* valueName, Dword* type, unsigned char* data,
                          Dword* dataSize) override;
    Long RegEnumKeyExW(Key key, Dword index, Char* name, Dword* nameSize) override;
    Long RegCloseKey(Key key) override;
    Dword GetEnvironmentVariableW(const Char* name, Char* buffer, Dword size) override;
    Dword ExpandEnvironmentStringsW(const Char* source, Char* buffer, Dword size) override;
    Uint GetSystemDirectoryW(Char* buffer, Uint size) override;
    Uint GetWindowsDirectoryW(Char* buffer, Uint size) override;
    Module LoadLibraryW(const Char* fileName) override;
    Module LoadLibraryExW(const Char* fileName, Dword flags) override;
    Resource FindResourceW(const Char* name, const Char* type) override;
    Dword SizeofResource(Resource resource) override;
    Global LoadResource(Resource resource) override;
    const void* LockResource(Global data) override;
    Handle CreateFileW(const Char* fileName, Dword desiredAccess, Dword shareMode,
                       Dword creationDisposition, Dword flagsAndAttributes) override;
    Bool WriteFile(Handle file, const void* buffer, Dword bytesToWrite, Dword* bytesWritten) override;
    Bool ReadFile(Handle file, void* buffer, Dword bytesToRead, Dword* bytesRead) override;
    Dword GetFileAttributesW(const Char* fileName) override;
    Bool CloseHandle(Handle object) override;
    Bool DeleteFileW(const Char* fileName) override;
    Bool CopyFileW(const Char* existingFileName, const Char* newFileName, Bool failIfExists) override;
    Bool MoveFileExW(const Char* existingFileName, const Char* newFileName, Dword flags) override;
    Bool CreateHardLinkW(const Char* fileName, const Char* existingFileName) override;
    Dword GetTempPathW(Dword size, Char* buffer) override;
    Dword GetLastError() override;
    Bool CreateProcessW(const Char* applicationName, Char* commandLine, ProcessInformation* info) override;
    Dword WaitForSingleObject(Handle object, Dword milliseconds) override;
    Bool GetExitCodeProcess(Handle process, Dword* exitCode) override;
    Handle CreateMutexW(const Char* name) override;
    int MessageBoxW(Window owner, const Char* text, const Char* caption, Uint type) override;

private:
    // Borrowed: GetModuleHandleA adds no reference, so there is nothing to release.
    HMODULE self_;
};

}  // namespace ri
