// The W calls of the fake: UTF-16 in and out, UTF-8 inside.
#include "FakePlatform.h"
#include "FakeText.h"

namespace ri {

using namespace fake;

namespace {

// A UTF-8 string getter's result as its W form gives it.
template <typename Get>
Dword get_text(Char* buffer, Dword size, Get get) {
    std::string text(1 << 16, '\0');
    const Dword n = get(text.data(), static_cast<Dword>(text.size()));
    if (n == 0) return 0;
    return copy_out(u16(text.substr(0, n)), buffer, size);
}

}  // namespace

Dword FakePlatform::GetEnvironmentVariableW(const Char* name, Char* buffer, Dword size) {
    const std::string n = u8(name);
    return get_text(buffer, size, [&](char* b, Dword s) { return GetEnvironmentVariableA(n.c_str(), b, s); });
}

// Counts the terminator, as ExpandEnvironmentStringsW does.
Dword FakePlatform::ExpandEnvironmentStringsW(const Char* source, Char* buffer, Dword size) {
    std::string out(1 << 16, '\0');
    const Dword n = ExpandEnvironmentStringsA(u8(source).c_str(), out.data(), static_cast<Dword>(out.size()));
    const std::u16string text = u16(out.substr(0, n - 1));
    const Dword needed = static_cast<Dword>(text.size() + 1);
    if (needed <= size) std::copy(text.c_str(), text.c_str() + needed, buffer);
    return needed;
}

Uint FakePlatform::GetSystemDirectoryW(Char* buffer, Uint size) {
    return get_text(buffer, size, [&](char* b, Dword s) { return GetSystemDirectoryA(b, s); });
}

Uint FakePlatform::GetWindowsDirectoryW(Char* buffer, Uint size) {
    return get_text(buffer, size, [&](char* b, Dword s) { return GetWindowsDirectoryA(b, s); });
}

Dword FakePlatform::GetTempPathW(Dword size, Char* buffer) {
    return get_text(buffer, size, [&](char* b, Dword s) { return GetTempPathA(s, b); });
}

Module FakePlatform::LoadLibraryW(const Char* fileName) { return LoadLibraryA(u8(fileName).c_str()); }

Module FakePlatform::LoadLibraryExW(const Char* fileName, Dword flags) {
    return LoadLibraryExA(u8(fileName).c_str(), flags);
}

Resource FakePlatform::FindResourceW(const Char* name, const Char* type) {
    return FindResourceA(u8(name).c_str(), u8(type).c_str());
}

Handle FakePlatform::CreateFileW(const Char* fileName, Dword desiredAccess, Dword shareMode,
                                 Dword creationDisposition, Dword flagsAndAttributes) {
    return CreateFileA(u8(fileName).c_str(), desiredAccess, shareMode, creationDisposition, flagsAndAttributes);
}

Dword FakePlatform::GetFileAttributesW(const Char* fileName) { return GetFileAttributesA(u8(fileName).c_str()); }

Bool FakePlatform::DeleteFileW(const Char* fileName) { return DeleteFileA(u8(fileName).c_str()); }

Bool FakePlatform::CopyFileW(const Char* existingFileName, const Char* newFileName, Bool failIfExists) {
    return CopyFileA(u8(existingFileName).c_str(), u8(newFileName).c_str(), failIfExists);
}

Bool FakePlatform::MoveFileExW(const Char* existingFileName, const Char* newFileName, Dword flags) {
    return MoveFileExA(u8(existingFileName).c_str(), u8(newFileName).c_str(), flags);
}

Bool FakePlatform::CreateHardLinkW(const Char* fileName, const Char* existingFileName) {
    return CreateHardLinkA(u8(fileName).c_str(), u8(existingFileName).c_str());
}

Bool FakePlatform::CreateProcessW(const Char* applicationName, Char* commandLine, ProcessInformation* info) {
    std::string line = u8(commandLine);
    return CreateProcessA(u8(applicationName).c_str(), line.data(), info);
}

Handle FakePlatform::CreateMutexW(const Char* name) { return CreateMutexA(u8(name).c_str()); }

int FakePlatform::MessageBoxW(Window owner, const Char* text, const Char* caption, Uint type) {
    return MessageBoxA(owner, u8(text).c_str(), u8(caption).c_str(), type);
}

}  // namespace ri
