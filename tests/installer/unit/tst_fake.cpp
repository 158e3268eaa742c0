// The fake platform answers as Windows does where the installer's logic
// depends on it: sharing violations, access denied, registry enumeration.
#include "FakePlatform.h"

#include <gtest/gtest.h>

using namespace ri;

TEST(FakeFiles, ShareModesDecideDeletesCopiesAndOpens) {
    FakePlatform f;
    f.put_file("C:\\A\\x.dll", "x");
    f.put_file("C:\\A\\src.dll", "new");
    const Handle held = f.hold_file("C:\\A\\x.dll", GENERIC_READ_, FILE_SHARE_READ_);
    EXPECT_FALSE(f.DeleteFileA("C:\\A\\x.dll"));
    EXPECT_EQ(f.GetLastError(), ERROR_SHARING_VIOLATION_);
    EXPECT_FALSE(f.CopyFileA("C:\\A\\src.dll", "C:\\A\\x.dll", 0));
    EXPECT_EQ(f.GetLastError(), ERROR_SHARING_VIOLATION_);
    EXPECT_EQ(f.CreateFileA("C:\\A\\x.dll", GENERIC_WRITE_, 0, CREATE_ALWAYS_, 0), INVALID_HANDLE_VALUE_);
    EXPECT_EQ(f.GetLastError(), ERROR_SHARING_VIOLATION_);
    const Handle reader = f.CreateFileA("C:\\A\\x.dll", GENERIC_READ_, FILE_SHARE_READ_ | FILE_SHARE_WRITE_, OPEN_EXISTING_, 0);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE_) << "reading alongside a reader is allowed";
    EXPECT_TRUE(f.CloseHandle(reader));
    f.release_file(held);
    EXPECT_TRUE(f.DeleteFileA("C:\\A\\x.dll"));
}

TEST(FakeFiles, SharingDeleteAllowsDeletion) {
    FakePlatform f;
    f.put_file("C:\\A\\x.dll", "x");
    f.hold_file("C:\\A\\x.dll", GENERIC_READ_, FILE_SHARE_READ_ | FILE_SHARE_DELETE_);
    EXPECT_TRUE(f.DeleteFileA("C:\\A\\x.dll"));
}

TEST(FakeFiles, LoadedModuleDeniesDeleteAndBlocksOverwrite) {
    FakePlatform f;
    f.put_file("C:\\A\\x.dll", "x");
    f.put_file("C:\\A\\src.dll", "new");
    f.load_as_module("C:\\A\\x.dll");
    EXPECT_FALSE(f.DeleteFileA("C:\\A\\x.dll"));
    EXPECT_EQ(f.GetLastError(), ERROR_ACCESS_DENIED_);
    EXPECT_FALSE(f.CopyFileA("C:\\A\\src.dll", "C:\\A\\x.dll", 0));
    EXPECT_EQ(f.GetLastError(), ERROR_SHARING_VIOLATION_);
}

TEST(FakeFiles, MissingFilesAndFolders) {
    FakePlatform f;
    EXPECT_FALSE(f.DeleteFileA("C:\\WINDOWS\\none.ocx"));
    EXPECT_EQ(f.GetLastError(), ERROR_FILE_NOT_FOUND_);
    EXPECT_FALSE(f.DeleteFileA("C:\\Nowhere\\none.ocx"));
    EXPECT_EQ(f.GetLastError(), ERROR_PATH_NOT_FOUND_);
    EXPECT_EQ(f.CreateFileA("C:\\Nowhere\\a", GENERIC_WRITE_, 0, CREATE_ALWAYS_, 0), INVALID_HANDLE_VALUE_);
    EXPECT_EQ(f.GetLastError(), ERROR_PATH_NOT_FOUND_);
    ProcessInformation info;
    char line[] = "x";
    EXPECT_FALSE(f.CreateProcessA("C:\\WINDOWS\\none.exe", line, &info));
    EXPECT_TRUE(f.processes.empty());
}

TEST(FakeRegistry, EnumeratesSortedAndReportsShortBuffers) {
    FakePlatform f;
    f.reg_create_key(HKEY_LOCAL_MACHINE_, "SOFTWARE\\T\\beta");
    f.reg_create_key(HKEY_LOCAL_MACHINE_, "SOFTWARE\\T\\Alpha");
    Key k{};
    ASSERT_EQ(f.RegOpenKeyExA(HKEY_LOCAL_MACHINE_, "software\\t", 0, &k), Long(ERROR_SUCCESS_));
    char name[16];
    Dword size = sizeof name;
    ASSERT_EQ(f.RegEnumKeyExA(k, 0, name, &size), Long(ERROR_SUCCESS_));
    EXPECT_STREQ(name, "Alpha");
    EXPECT_EQ(size, 5u);
    size = 4;
    EXPECT_EQ(f.RegEnumKeyExA(k, 1, name, &size), Long(ERROR_MORE_DATA_));
    size = sizeof name;
    EXPECT_EQ(f.RegEnumKeyExA(k, 2, name, &size), Long(ERROR_NO_MORE_ITEMS_));
    EXPECT_EQ(f.RegCloseKey(k), Long(ERROR_SUCCESS_));
    EXPECT_EQ(f.RegCloseKey(k), Long(ERROR_INVALID_HANDLE_));
}

TEST(FakeRegistry, QueryReportsTypeSizeAndShortBuffers) {
    FakePlatform f;
    f.reg_set_sz(HKEY_LOCAL_MACHINE_, "SOFTWARE\\T", "v", "abc", REG_EXPAND_SZ_);
    Key k{};
    ASSERT_EQ(f.RegOpenKeyExA(HKEY_LOCAL_MACHINE_, "SOFTWARE\\T", 0, &k), Long(ERROR_SUCCESS_));
    unsigned char data[8];
    Dword type = 0, size = 2;
    EXPECT_EQ(f.RegQueryValueExA(k, "v", &type, data, &size), Long(ERROR_MORE_DATA_));
    EXPECT_EQ(size, 4u);
    size = sizeof data;
    EXPECT_EQ(f.RegQueryValueExA(k, "V", &type, data, &size), Long(ERROR_SUCCESS_));
    EXPECT_EQ(type, REG_EXPAND_SZ_);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(f.RegQueryValueExA(k, "w", &type, data, &size), Long(ERROR_FILE_NOT_FOUND_));
    f.RegCloseKey(k);
}

TEST(FakeEnvironment, ExpandsKnownVariablesAndReportsTheSizeNeeded) {
    FakePlatform f;
    char out[64];
    EXPECT_EQ(f.ExpandEnvironmentStringsA("%windir%\\x %NOPE%", out, sizeof out), 20u);
    EXPECT_STREQ(out, "C:\\WINDOWS\\x %NOPE%");
    EXPECT_EQ(f.GetEnvironmentVariableA("WinDir", out, 4), 11u);
    EXPECT_EQ(f.GetEnvironmentVariableA("WinDir", out, sizeof out), 10u);
}
