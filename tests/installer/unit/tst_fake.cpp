// The fake platform answers as Windows does where the installer's logic
// depends on it: sharing violations, access denied, registry enumeration.
#include "FakePlatform.h"

#include <gtest/gtest.h>

using namespace ri;

// The holder opens the file for reading and shares reading only, so deletion, replacement by copy
// and opening for writing each conflict with it and give the same error. They succeed or fail by
// share mode alone, since the file is neither read-only nor loaded.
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
    // Sharing is judged both ways: the new handle asks only for reading, which the holder allows,
    // and itself shares reading, which the holder already does.
    const Handle reader = f.CreateFileA("C:\\A\\x.dll", GENERIC_READ_, FILE_SHARE_READ_ | FILE_SHARE_WRITE_, OPEN_EXISTING_, 0);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE_) << "reading alongside a reader is allowed";
    // This reader does not share deletion either, so it has to be closed as well as the holder
    // before the last delete can succeed.
    EXPECT_TRUE(f.CloseHandle(reader));
    f.release_file(held);
    EXPECT_TRUE(f.DeleteFileA("C:\\A\\x.dll"));
}

// The hold is never released here, so it is FILE_SHARE_DELETE alone that lets the deletion
// through.
TEST(FakeFiles, SharingDeleteAllowsDeletion) {
    FakePlatform f;
    f.put_file("C:\\A\\x.dll", "x");
    f.hold_file("C:\\A\\x.dll", GENERIC_READ_, FILE_SHARE_READ_ | FILE_SHARE_DELETE_);
    EXPECT_TRUE(f.DeleteFileA("C:\\A\\x.dll"));
}

// A loaded module gives two different errors: access denied on deletion, sharing violation on
// overwriting. Access denied is also what deleting a read-only file gives, so only the attempt to
// write tells a file in use from one that is merely protected.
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

// Where the folder exists, a missing file gives ERROR_FILE_NOT_FOUND; where the folder itself is
// missing, it is ERROR_PATH_NOT_FOUND. CREATE_ALWAYS creates the file but never its folder.
// C:\WINDOWS is there without any setup.
TEST(FakeFiles, MissingFilesAndFolders) {
    FakePlatform f;
    EXPECT_FALSE(f.DeleteFileA("C:\\WINDOWS\\none.ocx"));
    EXPECT_EQ(f.GetLastError(), ERROR_FILE_NOT_FOUND_);
    EXPECT_FALSE(f.DeleteFileA("C:\\Nowhere\\none.ocx"));
    EXPECT_EQ(f.GetLastError(), ERROR_PATH_NOT_FOUND_);
    EXPECT_EQ(f.CreateFileA("C:\\Nowhere\\a", GENERIC_WRITE_, 0, CREATE_ALWAYS_, 0), INVALID_HANDLE_VALUE_);
    EXPECT_EQ(f.GetLastError(), ERROR_PATH_NOT_FOUND_);
    ProcessInformation info;
    // CreateProcessA takes a writable command line, hence an array and not a literal.
    char line[] = "x";
    EXPECT_FALSE(f.CreateProcessA("C:\\WINDOWS\\none.exe", line, &info));
    // A start that fails leaves no record, so tests may count the records as programs that really
    // started.
    EXPECT_TRUE(f.processes.empty());
}

// The keys are created as beta, then Alpha, and come back the other way round, so the order is
// sorted and not that of creation. Opening the parent in lower case shows that key paths ignore
// case.
TEST(FakeRegistry, EnumeratesSortedAndReportsShortBuffers) {
    FakePlatform f;
    f.reg_create_key(HKEY_LOCAL_MACHINE_, "SOFTWARE\\T\\beta");
    f.reg_create_key(HKEY_LOCAL_MACHINE_, "SOFTWARE\\T\\Alpha");
    Key k{};
    ASSERT_EQ(f.RegOpenKeyExA(HKEY_LOCAL_MACHINE_, "software\\t", 0, &k), Long(ERROR_SUCCESS_));
    char name[16];
    // The size goes in as the room in the buffer, with the terminating null, and comes out as the
    // length without it: 16 in, 5 out for "Alpha". It must be set again before each call.
    Dword size = sizeof name;
    ASSERT_EQ(f.RegEnumKeyExA(k, 0, name, &size), Long(ERROR_SUCCESS_));
    EXPECT_STREQ(name, "Alpha");
    EXPECT_EQ(size, 5u);
    // "beta" needs 5 bytes with its null, so 4 is one too few.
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
    unsigned char data[16];
    Dword type = 0, size = 2;
    EXPECT_EQ(f.RegQueryValueExA(k, "v", &type, data, &size), Long(ERROR_MORE_DATA_));
    EXPECT_EQ(size, 8u) << "UTF-16 with its terminator";
    size = sizeof data;
    EXPECT_EQ(f.RegQueryValueExA(k, "V", &type, data, &size), Long(ERROR_SUCCESS_));
    EXPECT_EQ(type, REG_EXPAND_SZ_);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), 8), std::string("a\0b\0c\0\0\0", 8));
    EXPECT_EQ(f.RegQueryValueExA(k, "w", &type, data, &size), Long(ERROR_FILE_NOT_FOUND_));
    f.RegCloseKey(k);
}

TEST(FakeEnvironment, ExpandsKnownVariablesAndReportsTheSizeNeeded) {
    FakePlatform f;
    char out[64];
    // The count includes the null: 10 for C:\WINDOWS, 2 for \x, 1 for the blank, 6 for the unknown
    // variable left as it stands, and 1 more make 20.
    EXPECT_EQ(f.ExpandEnvironmentStringsA("%windir%\\x %NOPE%", out, sizeof out), 20u);
    EXPECT_STREQ(out, "C:\\WINDOWS\\x %NOPE%");
    // With too little room the result is the size needed including the null, 11; on success it is
    // the length without it, 10. A result not below the buffer size therefore means nothing usable
    // was returned.
    EXPECT_EQ(f.GetEnvironmentVariableA("WinDir", out, 4), 11u);
    EXPECT_EQ(f.GetEnvironmentVariableA("WinDir", out, sizeof out), 10u);
}

TEST(FakeFiles, AttributesTellFoldersFilesAndWhyAPathFails) {
    FakePlatform f;
    f.put_file("C:\\A\\x.dll", "x");
    f.add_folder("\\\\server\\share\\plugins");
    EXPECT_EQ(f.GetFileAttributesA("C:\\A"), FILE_ATTRIBUTE_DIRECTORY_);
    EXPECT_EQ(f.GetFileAttributesA("\\\\server\\share\\plugins"), FILE_ATTRIBUTE_DIRECTORY_);
    EXPECT_EQ(f.GetFileAttributesA("C:\\A\\x.dll") & FILE_ATTRIBUTE_DIRECTORY_, 0u);
    // A forbidden character is reported before a missing folder: C:\A? does not exist, yet the
    // error is ERROR_INVALID_NAME.
    const std::pair<const char*, Dword> failing[] = {
        {"C:\\A\\none", ERROR_FILE_NOT_FOUND_},        {"C:\\B\\none", ERROR_PATH_NOT_FOUND_},
        {"\\\\nohost\\share\\x", ERROR_BAD_NETPATH_}, {"C:\\A?\\x", ERROR_INVALID_NAME_},
        {"C:\\A\\x|y", ERROR_INVALID_NAME_},
    };
    for (const auto& [path, error] : failing) {
        // INVALID_FILE_ATTRIBUTES has every bit set, the folder bit included, so it must be ruled
        // out before that bit is tested.
        EXPECT_EQ(f.GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES_) << path;
        EXPECT_EQ(f.GetLastError(), error) << path;
    }
}

TEST(FakeFiles, ReadFileReadsOnFromWhereItStopped) {
    FakePlatform f;
    f.put_file("C:\\A\\x.bin", "abcdef");
    const Handle h = f.CreateFileA("C:\\A\\x.bin", GENERIC_READ_, FILE_SHARE_READ_, OPEN_EXISTING_, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE_);
    char buffer[4];
    Dword got = 0;
    EXPECT_TRUE(f.ReadFile(h, buffer, 4, &got));
    EXPECT_EQ(std::string(buffer, got), "abcd");
    EXPECT_TRUE(f.ReadFile(h, buffer, 4, &got));
    // Only the first two bytes are new; the rest of the buffer still holds "cd" from the first
    // read, which is why the string is cut at the count.
    EXPECT_EQ(std::string(buffer, got), "ef");
    EXPECT_TRUE(f.ReadFile(h, buffer, 4, &got));
    EXPECT_EQ(got, 0u) << "at the end: success with nothing read";
    EXPECT_TRUE(f.CloseHandle(h));
}

TEST(FakeMutex, ASecondCreationFindsTheFirstUntilItIsClosed) {
    FakePlatform f;
    const Handle first = f.CreateMutexA("Global\\M");
    EXPECT_EQ(f.GetLastError(), ERROR_SUCCESS_);
    // The second call succeeds as well and returns a handle that must be closed; only the last
    // error shows that the name was already taken.
    const Handle second = f.CreateMutexA("Global\\M");
    EXPECT_EQ(f.GetLastError(), ERROR_ALREADY_EXISTS_);
    EXPECT_TRUE(f.CloseHandle(first));
    EXPECT_TRUE(f.CloseHandle(second));
    EXPECT_FALSE(f.has_mutex("Global\\M"));
    f.CloseHandle(f.CreateMutexA("Global\\M"));
    // A fresh creation sets the last error to success, and closing its handle leaves that
    // untouched.
    EXPECT_EQ(f.GetLastError(), ERROR_SUCCESS_);
}

TEST(FakeLibraries, SearchSystem32LooksOnlyThereAndOldSystemsRefuseTheFlag) {
    FakePlatform f;
    f.put_file("C:\\Downloads\\only_here.dll", "planted");
    EXPECT_NE(f.LoadLibraryA("only_here.dll"), Module{}) << "the plain search starts in the program's folder";
    EXPECT_EQ(f.LoadLibraryExA("only_here.dll", LOAD_LIBRARY_SEARCH_SYSTEM32_), Module{});
    EXPECT_NE(f.LoadLibraryExA("wininet.dll", LOAD_LIBRARY_SEARCH_SYSTEM32_), Module{});
    f.set_search_flags_supported(false);
    // The DLL is present, and the call just succeeded with the same arguments.
    // ERROR_INVALID_PARAMETER means that the flag is refused, not that the DLL is missing, so a
    // caller can tell when to try another way.
    EXPECT_EQ(f.LoadLibraryExA("wininet.dll", LOAD_LIBRARY_SEARCH_SYSTEM32_), Module{});
    EXPECT_EQ(f.GetLastError(), ERROR_INVALID_PARAMETER_);
}
