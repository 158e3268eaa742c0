// The installer's platform on real Windows: each member calls the Win32
// function of the same name and returns its result unchanged.
#pragma once

#include "Platform.h"

#include <windows.h>

namespace ri {

class Win32Platform final : public Platform {
public:
    explicit Win32Platform(HMODULE self) : self_(self) {}

    Long RegOpenKeyExA(Key key, const char* subKey, Dword options, Key* result) override;
    Long RegQueryValueExA(Key key, const char* valueName, Dword* type, unsigned char* data,
                          Dword* dataSize) override;
    Long RegEnumKeyExA(Key key, Dword index, char* name, Dword* nameSize) override;
    Long RegCloseKey(Key key) override;
    Dword GetEnvironmentVariableA(const char* name, char* buffer, Dword size) override;
    Dword ExpandEnvironmentStringsA(const char* source, char* buffer, Dword size) override;
    Uint GetSystemDirectoryA(char* buffer, Uint size) override;
    Uint GetWindowsDirectoryA(char* buffer, Uint size) override;
    Module LoadLibraryA(const char* fileName) override;
    Module LoadLibraryExA(const char* fileName, Dword flags) override;
    Resource FindResourceA(const char* name, const char* type) override;
    Dword SizeofResource(Resource resource) override;
    Global LoadResource(Resource resource) override;
    const void* LockResource(Global data) override;
    Handle CreateFileA(const char* fileName, Dword desiredAccess, Dword shareMode,
                       Dword creationDisposition, Dword flagsAndAttributes) override;
    Bool WriteFile(Handle file, const void* buffer, Dword bytesToWrite, Dword* bytesWritten) override;
    Bool ReadFile(Handle file, void* buffer, Dword bytesToRead, Dword* bytesRead) override;
    Dword GetFileAttributesA(const char* fileName) override;
    Bool CloseHandle(Handle object) override;
    Bool DeleteFileA(const char* fileName) override;
    Bool CopyFileA(const char* existingFileName, const char* newFileName, Bool failIfExists) override;
    Bool MoveFileExA(const char* existingFileName, const char* newFileName, Dword flags) override;
    Uint GetTempFileNameA(const char* path, const char* prefix, Uint unique, char* tempFileName) override;
    Bool CreateHardLinkA(const char* fileName, const char* existingFileName) override;
    Dword GetTempPathA(Dword size, char* buffer) override;
    Dword GetLastError() override;
    Bool CreateProcessA(const char* applicationName, char* commandLine,
                        ProcessInformation* info) override;
    Dword WaitForSingleObject(Handle object, Dword milliseconds) override;
    Bool GetExitCodeProcess(Handle process, Dword* exitCode) override;
    Handle CreateMutexA(const char* name) override;
    int MessageBoxA(Window owner, const char* text, const char* caption, Uint type) override;
    Bool IsDBCSLeadByte(unsigned char testChar) override;

private:
    HMODULE self_;
};

}  // namespace ri
