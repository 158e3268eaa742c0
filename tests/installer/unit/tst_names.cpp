// Folder names in every language: the registry's UTF-16 text goes to the
// file system as it is, so the pair lands in exactly the folder the value
// names, never in a look-alike that an ANSI code page would map it to.
#include "Machine.h"

#include <gmock/gmock.h>

using namespace ri;
using namespace ri::test;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace {

struct NameCase {
    const char* name;
    std::string folder;     // the plug-in folder the value names (UTF-8 here)
    std::string lookalike;  // what a code page's best fit would make of it; empty: none
};

std::ostream& operator<<(std::ostream& os, const NameCase& c) { return os << c.name; }

}  // namespace

class FolderName : public ::testing::TestWithParam<NameCase> {};

// The whole run: the pair in the folder named, nothing in its look-alike
// (which exists too), nothing beside it, nothing reported.
TEST_P(FolderName, GetsThePairItselfAndNoLookAlike) {
    const NameCase& c = GetParam();
    Machine m;
    m.add_folder(c.folder);
    if (!c.lookalike.empty()) m.add_folder(c.lookalike);
    m.reg_set_sz(HKEY_LOCAL_MACHINE_, "SOFTWARE\\Mozilla\\Mozilla Firefox\\2.0\\Extensions", "Plugins", c.folder);
    run_installer(m);
    EXPECT_EQ(m.file_bytes(c.folder + "\\nptsplug.dll"), kPlugin);
    EXPECT_EQ(m.file_bytes(c.folder + "\\nptsplug.xpt"), kTypelib);
    EXPECT_THAT(m.files_in(c.folder), UnorderedElementsAre("NPTSPLUG.DLL", "NPTSPLUG.XPT"));
    if (!c.lookalike.empty()) {
        EXPECT_THAT(m.files_in(c.lookalike), IsEmpty());
    }
    EXPECT_THAT(m.messages, IsEmpty());
    EXPECT_EQ(m.exit_code, exit_code::kDone);

    m.messages.clear();
    m.installed_version(kCarriedVersion);
    run_installer(m);
    EXPECT_THAT(m.message_texts(), ::testing::ElementsAre(text(messages::kM2Text))) << "the next run finds it there";
}

INSTANTIATE_TEST_SUITE_P(
    Table, FolderName,
    ::testing::Values(
        NameCase{"polish", "C:\\Users\\\xc5\x81ukasz\\Przegl\xc4\x85\x64\x61rka\\plugins",
                 "C:\\Users\\Lukasz\\Przegladarka\\plugins"},
        NameCase{"full_width", "C:\\Program Files\\\xef\xbc\xa6\xef\xbd\x89\xef\xbd\x92\xef\xbd\x85\xef\xbd\x86"
                               "\xef\xbd\x8f\xef\xbd\x98\\plugins",
                 "C:\\Program Files\\Firefox\\plugins"},
        // U+00A5 is what code page 932 shows for its backslash byte.
        NameCase{"yen_sign", "C:\\Program Files\\A\xc2\xa5" "B\\plugins", "C:\\Program Files\\A\\B\\plugins"},
        NameCase{"cyrillic", "C:\\Program Files\\\xd0\x91\xd1\x80\xd0\xb0\xd1\x83\xd0\xb7\xd0\xb5\xd1\x80\\plugins", ""},
        // Once 0x94 0x5C in code page 932: its last byte was a backslash.
        NameCase{"japanese", "C:\\Program Files\\\xe3\x83\x96\xe3\x83\xa9\xe3\x82\xa6\xe3\x82\xb6\xe6\xa9\x9f\xe8\x83\xbd",
                 ""},
        // Once 0x83 0x7C in code page 936: its last byte was a '|'.
        NameCase{"chinese", "C:\\Program Files\\\xe5\x84\x84\\plugins", ""},
        // Beyond the basic plane: a surrogate pair.
        NameCase{"supplementary", "C:\\Program Files\\\xf0\xa0\x80\x8b\\plugins", ""}),
    [](const auto& p) { return std::string(p.param.name); });

// The Windows folder itself may have such a name.
TEST(WindowsFolderName, HoldsTheInstalledFiles) {
    Machine m;
    const std::string windows = "C:\\\xe3\x83\x96\xe3\x83\xa9\xe3\x82\xa6\xe3\x82\xb6\xe6\xa9\x9f\xe8\x83\xbd";
    m.add_folder(windows);
    m.set_env("windir", windows);
    run_installer(m);
    for (const char* name : {"nptsplug.dll", "nptsplug.xpt", "tsplugin.ocx", "ktbreader.exe", "tsplugin.exe"})
        EXPECT_TRUE(m.has_file(windows + "\\" + name)) << name;
    EXPECT_EQ(m.processes.back().command_line, "\"" + windows + "\\ktbreader.exe\"");
    EXPECT_THAT(m.files_in("C:\\"), IsEmpty());
    EXPECT_THAT(m.messages, IsEmpty());
}

// The path functions take the units of UTF-16 as they are: a character
// whose low byte is 0x5C or 0x7C is neither a separator nor forbidden.
TEST(PathText, CharactersOutsideAsciiAreNeverSeparatorsOrForbidden) {
    const std::u16string folder = u"C:\\\u5c5c\u7c7c";
    Char out[MAX_PATH_];
    ASSERT_TRUE(join_path(out, folder.c_str(), u"f.dll"));
    EXPECT_EQ(std::u16string(out), folder + u"\\f.dll");
    EXPECT_FALSE(has_bad_name_character(folder.c_str()));
    EXPECT_TRUE(has_bad_name_character((folder + u"|").c_str()));
    EXPECT_TRUE(same_folder(folder.c_str(), (folder + u"\\").c_str()));
    EXPECT_FALSE(same_folder(u"C:\\\u00c4", u"C:\\\u00e4")) << "only ASCII letters fold";
    EXPECT_TRUE(same_folder(u"C:\\AB", u"c:\\ab\\"));
    ASSERT_TRUE(folder_of(out, (folder + u"\\f.dll").c_str()));
    EXPECT_EQ(std::u16string(out), folder);
    EXPECT_EQ(std::u16string(file_name_of(folder.c_str())), u"\u5c5c\u7c7c");
}

TEST(PathText, Utf8OfEachKindOfCharacter) {
    char out[32];
    EXPECT_EQ(to_utf8(out, sizeof out, u"A\u00e9\u20ac\U0002000B"), 10u);
    EXPECT_EQ(std::string(out), "A\xc3\xa9\xe2\x82\xac\xf0\xa0\x80\x8b");
    const Char lone[] = {u'a', 0xD800, u'b', 0};
    to_utf8(out, sizeof out, lone);
    EXPECT_EQ(std::string(out), "a\xef\xbf\xbd" "b");
    EXPECT_EQ(to_utf8(out, 4, u"\u20ac\u20ac"), 3u) << "cut at a whole character";
    EXPECT_EQ(std::string(out), "\xe2\x82\xac");
}
