// Paths in a double-byte ANSI code page: a character's second byte may be
// 0x5C ('\\') or 0x7C ('|'), and is never taken for either.
#include "Machine.h"

#include <gmock/gmock.h>

using namespace ri;
using namespace ri::test;
using ::testing::IsEmpty;

namespace {

// Folder names spelt in their code page's bytes.
const std::string kBrowserFeature932 = "\x83\x75\x83\x89\x83\x45\x83\x55\x8b\x40\x94\x5c";  // ends in 0x94 0x5C
const std::string kPortable932 = "\x83\x7c\x81\x5b\x83\x5e\x83\x75\x83\x8b";                 // 0x83 0x7C first
const std::string kHundredMillion936 = "\x83\x7c";                                            // 0x83 0x7C
const std::string kRide936 = "\x81\x5c";                                                      // 0x81 0x5C

struct CodePageCase {
    const char* name;
    Uint codePage;
    std::string folder;  // the plug-in folder the value names
};

std::ostream& operator<<(std::ostream& os, const CodePageCase& c) { return os << c.name; }

class DoubleByteFolder : public ::testing::TestWithParam<CodePageCase> {};

// The whole run: the pair lands in the folder named, not beside it in its
// parent, and nothing is reported.
TEST_P(DoubleByteFolder, GetsThePairItself) {
    const CodePageCase& c = GetParam();
    Machine m;
    m.set_code_page(c.codePage);
    m.add_folder(c.folder);
    m.reg_set_sz(HKEY_LOCAL_MACHINE_, "SOFTWARE\\Mozilla\\Mozilla Firefox\\2.0\\Extensions", "Plugins", c.folder);
    run_installer(m);
    EXPECT_EQ(m.file_bytes(c.folder + "\\nptsplug.dll"), kPlugin);
    EXPECT_EQ(m.file_bytes(c.folder + "\\nptsplug.xpt"), kTypelib);
    EXPECT_THAT(m.files_in(c.folder), ::testing::UnorderedElementsAre("NPTSPLUG.DLL", "NPTSPLUG.XPT"));
    EXPECT_THAT(m.files_in("C:\\Program Files"), IsEmpty()) << "nothing beside the folder";
    EXPECT_THAT(m.messages, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DoubleByteFolder,
    ::testing::Values(CodePageCase{"cp932_trail_backslash_last", 932, "C:\\Program Files\\" + kBrowserFeature932},
                      CodePageCase{"cp932_trail_backslash_trailing_separator", 932,
                                   "C:\\Program Files\\" + kBrowserFeature932 + "\\plugins"},
                      CodePageCase{"cp932_trail_bar", 932, "C:\\Program Files\\" + kPortable932 + "\\plugins"},
                      CodePageCase{"cp936_trail_bar", 936, "C:\\Program Files\\" + kHundredMillion936 + "\\plugins"},
                      CodePageCase{"cp936_trail_backslash_last", 936, "C:\\Program Files\\" + kRide936}),
    [](const auto& p) { return std::string(p.param.name); });

// The Windows folder itself may end in such a character.
TEST(DoubleByteWindowsFolder, HoldsTheInstalledFiles) {
    Machine m;
    m.set_code_page(932);
    const std::string windows = "C:\\" + kBrowserFeature932;
    m.add_folder(windows);
    m.set_env("windir", windows);
    run_installer(m);
    for (const char* name : {"nptsplug.dll", "nptsplug.xpt", "tsplugin.ocx", "ktbreader.exe"})
        EXPECT_TRUE(m.has_file(windows + "\\" + name)) << name;
    EXPECT_THAT(m.files_in("C:\\"), IsEmpty());
    EXPECT_THAT(m.messages, IsEmpty());
}

// The path functions, one code page against another: the same bytes are a
// trail byte in 932 and a separator or a forbidden character in 1252.
TEST(PathText, TrailBytesAreNeverSeparatorsOrForbiddenCharacters) {
    FakePlatform dbcs;
    dbcs.set_code_page(932);
    const CodePage cp932(dbcs);
    const std::string feature = "C:\\" + kBrowserFeature932;
    char out[MAX_PATH_];

    ASSERT_TRUE(join_path(out, feature.c_str(), "f.dll", cp932));
    EXPECT_EQ(std::string(out), feature + "\\f.dll");
    ASSERT_TRUE(join_path(out, feature.c_str(), "f.dll", kSingleByte));
    EXPECT_EQ(std::string(out), feature + "f.dll") << "in 1252 the last byte is a backslash";

    EXPECT_FALSE(has_bad_name_character(("C:\\" + kPortable932).c_str(), cp932));
    EXPECT_TRUE(has_bad_name_character(("C:\\" + kPortable932).c_str(), kSingleByte));
    EXPECT_TRUE(has_bad_name_character(("C:\\" + kPortable932 + "|").c_str(), cp932));

    EXPECT_TRUE(same_folder(feature.c_str(), (feature + "\\").c_str(), cp932));
    EXPECT_FALSE(same_folder(feature.c_str(), ("C:\\" + kBrowserFeature932.substr(0, 11)).c_str(), cp932));
    // A trail byte that is an ASCII capital is not a letter: case does not fold it.
    EXPECT_FALSE(same_folder("C:\\\x83\x41", "C:\\\x83\x61", cp932));
    EXPECT_TRUE(same_folder("C:\\AB", "c:\\ab\\", cp932));

    ASSERT_TRUE(folder_of(out, (feature + "\\f.dll").c_str(), cp932));
    EXPECT_EQ(std::string(out), feature);
    EXPECT_STREQ(file_name_of((feature + "\\f.dll").c_str(), cp932), "f.dll");
    EXPECT_STREQ(file_name_of(feature.c_str(), cp932), kBrowserFeature932.c_str());
}

}  // namespace
