// Copying the plug-in pair into the plug-in folders that Mozilla-family
// browsers name in the registry.
#include "Machine.h"

#include <gmock/gmock.h>

#include <cstdio>

using namespace ri;
using namespace ri::test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

const Key HKLM = HKEY_LOCAL_MACHINE_;
const Key HKCU = HKEY_CURRENT_USER_;

// A machine whose Windows folder already holds the pair, as after step 3.
struct PlacementMachine : Machine {
    PlacementMachine() {
        put_file(win("nptsplug.dll"), kPlugin);
        put_file(win("nptsplug.xpt"), kTypelib);
    }
    RunFlags place() {
        Installer installer(*this);
        installer.flags().plugin_in_use = true;  // reset on entry
        installer.place_browser_plugins();
        EXPECT_EQ(open_keys(), 0) << "a registry key was left open";
        EXPECT_EQ(open_installer_handles(), 0);
        return installer.flags();
    }
    bool has_pair(const std::string& folder) const {
        return file_bytes(folder + "\\nptsplug.dll") == kPlugin && file_bytes(folder + "\\nptsplug.xpt") == kTypelib;
    }
    // Where new files were moved into place (each is copied beside its
    // target first).
    std::vector<std::string> placed() const {
        std::vector<std::string> targets;
        for (const auto& c : moves) targets.push_back(c.target);
        return targets;
    }
    bool nothing_copied() const { return copies.empty() && moves.empty(); }
};

}  // namespace

TEST(Placement, ExtensionsTwoLevelsDownGetsThePairInItsFolder) {
    PlacementMachine m;
    m.add_folder("C:\\Program Files\\Mozilla Firefox\\plugins");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\Mozilla Firefox\\1.5 (en-US)\\Extensions", "Plugins",
                 "C:\\Program Files\\Mozilla Firefox\\plugins");
    const RunFlags flags = m.place();
    EXPECT_TRUE(m.has_pair("C:\\Program Files\\Mozilla Firefox\\plugins"));
    EXPECT_FALSE(flags.plugin_in_use);
    EXPECT_THAT(m.placed(), ElementsAre("C:\\Program Files\\Mozilla Firefox\\plugins\\nptsplug.dll",
                                              "C:\\Program Files\\Mozilla Firefox\\plugins\\nptsplug.xpt"));
}

TEST(Placement, FolderWithTrailingBackslashGetsNoSecondOne) {
    PlacementMachine m;
    m.add_folder("C:\\P");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\B\\Extensions", "Plugins", "C:\\P\\");
    m.place();
    EXPECT_THAT(m.placed(), ElementsAre("C:\\P\\nptsplug.dll", "C:\\P\\nptsplug.xpt"));
}

TEST(Placement, SameFolderNamedTwiceIsCopiedIntoTwice) {
    PlacementMachine m;
    m.add_folder("C:\\P");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", "C:\\P");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\B\\Extensions", "Plugins", "c:\\p");
    m.place();
    EXPECT_EQ(m.copies.size(), 4u);
    EXPECT_TRUE(m.has_pair("C:\\P"));
}

TEST(Placement, LoadedPluginGetsTheFallbackPairBesideIt) {
    PlacementMachine m;
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", "C:\\P");
    m.put_file("C:\\P\\nptsplug.dll", "old");
    m.load_as_module("C:\\P\\nptsplug.dll");
    const RunFlags flags = m.place();
    EXPECT_TRUE(flags.plugin_in_use);
    EXPECT_EQ(m.file_bytes("C:\\P\\nptsplug.dll"), "old");
    EXPECT_EQ(m.file_bytes("C:\\P\\nptsplug1.dll"), kPlugin);
    EXPECT_EQ(m.file_bytes("C:\\P\\nptsplug1.xpt"), kTypelib);
}

TEST(Placement, LaterRunReplacesTheMainPairAndRemovesTheFallbackPair) {
    PlacementMachine m;
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", "C:\\P");
    m.put_file("C:\\P\\nptsplug.dll", "old");
    m.put_file("C:\\P\\nptsplug1.dll", "fallback");
    m.put_file("C:\\P\\nptsplug1.xpt", "fallback");
    const RunFlags flags = m.place();
    EXPECT_FALSE(flags.plugin_in_use);
    EXPECT_TRUE(m.has_pair("C:\\P"));
    EXPECT_FALSE(m.has_file("C:\\P\\nptsplug1.dll"));
    EXPECT_FALSE(m.has_file("C:\\P\\nptsplug1.xpt"));
}

TEST(Placement, FallbackStillHeldSetsPluginInUse) {
    PlacementMachine m;
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", "C:\\P");
    m.put_file("C:\\P\\nptsplug1.dll", "fallback");
    m.put_file("C:\\P\\nptsplug1.xpt", "fallback");
    m.hold_file("C:\\P\\nptsplug1.dll", GENERIC_READ_, FILE_SHARE_READ_);
    const RunFlags flags = m.place();
    EXPECT_TRUE(flags.plugin_in_use);
    EXPECT_TRUE(m.has_pair("C:\\P"));
    EXPECT_TRUE(m.has_file("C:\\P\\nptsplug1.dll"));
    EXPECT_FALSE(m.has_file("C:\\P\\nptsplug1.xpt"));
}

TEST(Placement, FolderThatNoLongerExistsSetsPluginInUse) {
    PlacementMachine m;
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", "C:\\Gone\\plugins");
    const RunFlags flags = m.place();
    EXPECT_TRUE(flags.plugin_in_use);
    EXPECT_FALSE(m.has_folder("C:\\Gone"));
    EXPECT_TRUE(m.nothing_copied());
}

TEST(Placement, LowerCaseExtensionsIsNotAMatchButIsWalkedInto) {
    PlacementMachine m;
    m.add_folder("C:\\Lower");
    m.add_folder("C:\\Below");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A\\extensions", "Plugins", "C:\\Lower");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A\\extensions\\Extensions", "Plugins", "C:\\Below");
    m.place();
    EXPECT_FALSE(m.has_file("C:\\Lower\\nptsplug.dll"));
    EXPECT_TRUE(m.has_pair("C:\\Below"));
}

TEST(Placement, NestedSoughtNameOnlyTheUpperOneIsRead) {
    PlacementMachine m;
    m.add_folder("C:\\Upper");
    m.add_folder("C:\\Lower");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", "C:\\Upper");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions\\X\\Extensions", "Plugins", "C:\\Lower");
    m.place();
    EXPECT_TRUE(m.has_pair("C:\\Upper"));
    EXPECT_FALSE(m.has_file("C:\\Lower\\nptsplug.dll"));
}

TEST(Placement, NetscapeMainWithBothValuesUsesPluginsDirectory) {
    PlacementMachine m;
    m.add_folder("C:\\NS\\Plugins");
    m.add_folder("C:\\NS");
    m.reg_set_sz(HKLM, "SOFTWARE\\Netscape\\Netscape 7\\7.1\\Main", "Plugins Directory", "C:\\NS\\Plugins");
    m.reg_set_sz(HKLM, "SOFTWARE\\Netscape\\Netscape 7\\7.1\\Main", "Install Directory", "C:\\NS");
    m.place();
    EXPECT_TRUE(m.has_pair("C:\\NS\\Plugins"));
    EXPECT_FALSE(m.has_file("C:\\NS\\nptsplug.dll"));
}

TEST(Placement, NetscapeMainWithOnlyInstallDirectoryUsesThatFolderItself) {
    PlacementMachine m;
    m.add_folder("C:\\NS");
    m.reg_set_sz(HKLM, "SOFTWARE\\Netscape\\Netscape 7\\7.1\\Main", "Install Directory", "C:\\NS");
    m.place();
    EXPECT_THAT(m.placed(), ElementsAre("C:\\NS\\nptsplug.dll", "C:\\NS\\nptsplug.xpt"));
}

TEST(Placement, HklmMozillaWithoutExtensionsDoesNotConsultHkcu) {
    PlacementMachine m;
    m.add_folder("C:\\User");
    m.reg_create_key(HKLM, "SOFTWARE\\Mozilla\\Mozilla Firefox\\1.5");
    m.reg_set_sz(HKCU, "SOFTWARE\\Mozilla\\Firefox\\Extensions", "Plugins", "C:\\User");
    m.place();
    EXPECT_TRUE(m.nothing_copied());
}

TEST(Placement, HkcuMozillaIsUsedWhenHklmHasNone) {
    PlacementMachine m;
    m.add_folder("C:\\User");
    m.add_folder("C:\\NS");
    m.reg_set_sz(HKCU, "SOFTWARE\\Mozilla\\Firefox\\Extensions", "Plugins", "C:\\User");
    m.reg_set_sz(HKLM, "SOFTWARE\\Netscape\\N\\Main", "Plugins Directory", "C:\\NS");
    m.place();
    EXPECT_TRUE(m.has_pair("C:\\User"));
    EXPECT_TRUE(m.has_pair("C:\\NS"));
}

TEST(Placement, NetscapeIsNotLookedForUnderHkcu) {
    PlacementMachine m;
    m.add_folder("C:\\NS");
    m.reg_set_sz(HKCU, "SOFTWARE\\Netscape\\N\\Main", "Plugins Directory", "C:\\NS");
    m.place();
    EXPECT_TRUE(m.nothing_copied());
}

TEST(Placement, UnreadableSoftwareKeyEndsTheStep) {
    PlacementMachine m;
    m.add_folder("C:\\P");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", "C:\\P");
    m.reg_deny(HKLM, "SOFTWARE");
    const RunFlags flags = m.place();
    EXPECT_TRUE(m.nothing_copied());
    EXPECT_FALSE(flags.plugin_in_use);
}

TEST(Placement, KeyThatCannotBeOpenedIsPassedOver) {
    PlacementMachine m;
    m.add_folder("C:\\P");
    m.add_folder("C:\\Q");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", "C:\\P");
    m.reg_deny(HKLM, "SOFTWARE\\Mozilla\\A");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\B\\Extensions", "Plugins", "C:\\Q");
    m.place();
    EXPECT_FALSE(m.has_file("C:\\P\\nptsplug.dll"));
    EXPECT_TRUE(m.has_pair("C:\\Q"));
}

TEST(Placement, KeyWithoutTheValueIsPassedOver) {
    PlacementMachine m;
    m.add_folder("C:\\Q");
    m.reg_create_key(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\B\\Extensions", "Plugins", "C:\\Q");
    const RunFlags flags = m.place();
    EXPECT_TRUE(m.has_pair("C:\\Q"));
    EXPECT_FALSE(flags.plugin_in_use);
}

// ---- bounds ----------------------------------------------------------------

TEST(PlacementBounds, SubkeyNameOver1000CharactersIsSkipped) {
    PlacementMachine m;
    m.add_folder("C:\\P");
    m.add_folder("C:\\Q");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A" + std::string(1000, 'x') + "\\Extensions", "Plugins", "C:\\P");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\B\\Extensions", "Plugins", "C:\\Q");  // enumerated after it
    m.place();
    EXPECT_FALSE(m.has_file("C:\\P\\nptsplug.dll"));
    EXPECT_TRUE(m.has_pair("C:\\Q"));
}

TEST(PlacementBounds, SubkeyNameOf1000CharactersIsWalked) {
    PlacementMachine m;
    m.add_folder("C:\\P");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\" + std::string(1000, 'x') + "\\Extensions", "Plugins", "C:\\P");
    m.place();
    EXPECT_TRUE(m.has_pair("C:\\P"));
}

TEST(PlacementBounds, DeepRegistryIsWalkedOnlyToTheDepthBound) {
    PlacementMachine m;
    m.add_folder("C:\\Shallow");
    m.add_folder("C:\\Deep");
    std::string path = "SOFTWARE\\Mozilla";
    for (int level = 1; level <= 2000; ++level) {
        path += "\\k";
        if (level == 10) m.reg_set_sz(HKLM, path + "\\Extensions", "Plugins", "C:\\Shallow");
        if (level == kMaxWalkDepth + 5) m.reg_set_sz(HKLM, path + "\\Extensions", "Plugins", "C:\\Deep");
    }
    m.reg_create_key(HKLM, path);
    m.place();
    EXPECT_TRUE(m.has_pair("C:\\Shallow"));
    EXPECT_FALSE(m.has_file("C:\\Deep\\nptsplug.dll"));
}

TEST(PlacementBounds, ValueLongerThanItsBufferIsUnreadable) {
    PlacementMachine m;
    m.add_folder("C:\\NS");
    const std::string tooLong = "C:\\" + std::string(300, 'p');
    m.reg_set_sz(HKLM, "SOFTWARE\\Netscape\\N\\Main", "Plugins Directory", tooLong);
    m.reg_set_sz(HKLM, "SOFTWARE\\Netscape\\N\\Main", "Install Directory", "C:\\NS");
    m.place();
    EXPECT_TRUE(m.has_pair("C:\\NS"));
}

TEST(PlacementBounds, FolderTooLongForTheFileNamesIsSkipped) {
    PlacementMachine m;
    const std::string folder = "C:\\" + std::string(243, 'p');  // 246 + "\\nptsplug1.dll" passes 259
    m.add_folder(folder);
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", folder);
    const RunFlags flags = m.place();
    EXPECT_TRUE(m.nothing_copied());
    EXPECT_FALSE(flags.plugin_in_use);
}

TEST(PlacementBounds, EmptyFolderValueIsSkipped) {
    PlacementMachine m;
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", "");
    const RunFlags flags = m.place();
    EXPECT_TRUE(m.nothing_copied());
    EXPECT_FALSE(flags.plugin_in_use);
}

TEST(PlacementBounds, StringStoredWithoutTerminatorKeepsItsLastCharacter) {
    PlacementMachine m;
    m.add_folder("C:\\P");
    m.reg_set_value(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", REG_SZ_, "C:\\P");
    m.place();
    EXPECT_TRUE(m.has_pair("C:\\P"));
}

TEST(PlacementBounds, ExpandableFolderValueIsExpanded) {
    PlacementMachine m;
    m.add_folder("C:\\Program Files\\Netscape\\Plugins");
    m.reg_set_sz(HKLM, "SOFTWARE\\Netscape\\N\\Main", "Plugins Directory", "%ProgramFiles%\\Netscape\\Plugins",
                 REG_EXPAND_SZ_);
    m.place();
    EXPECT_TRUE(m.has_pair("C:\\Program Files\\Netscape\\Plugins"));
}

TEST(PlacementBounds, PlainStringIsNotExpanded) {
    PlacementMachine m;
    m.add_folder("C:\\Program Files\\P");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", "%ProgramFiles%\\P");
    m.place();
    EXPECT_TRUE(m.nothing_copied()) << "a relative path once left unexpanded";
}

TEST(PlacementBounds, ExpansionThatGrowsPastMaxPathIsSkipped) {
    PlacementMachine m;
    m.set_env("LONG", std::string(300, 'l'));
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", "C:\\%LONG%", REG_EXPAND_SZ_);
    m.place();
    EXPECT_TRUE(m.nothing_copied());
}

TEST(Placement, FallbackStillLoadedSetsPluginInUse) {
    PlacementMachine m;
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", "C:\\P");
    m.put_file("C:\\P\\nptsplug1.dll", "fallback");
    m.load_as_module("C:\\P\\nptsplug1.dll");  // its deletion fails with 5, not 32
    const RunFlags flags = m.place();
    EXPECT_TRUE(flags.plugin_in_use);
    EXPECT_TRUE(m.has_pair("C:\\P"));
    EXPECT_EQ(m.file_bytes("C:\\P\\nptsplug1.dll"), "fallback");
}

// ---- folder values that get no copy -----------------------------------------

struct SkipCase {
    const char* name;
    Dword type;
    std::string bytes;  // the value as stored
};

std::ostream& operator<<(std::ostream& os, const SkipCase& c) { return os << c.name; }

class SkippedFolderValue : public ::testing::TestWithParam<SkipCase> {};

TEST_P(SkippedFolderValue, GetsNoCopyAndNoFallback) {
    PlacementMachine m;
    m.add_folder("C:\\Downloads\\rel");
    m.reg_set_value(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", GetParam().type, GetParam().bytes);
    const std::vector<std::string> windowsBefore = m.files_in(kWin);
    const RunFlags flags = m.place();
    EXPECT_TRUE(m.nothing_copied());
    EXPECT_FALSE(flags.plugin_in_use);
    EXPECT_EQ(m.files_in(kWin), windowsBefore);
    EXPECT_THAT(m.files_in("C:\\Downloads"), IsEmpty()) << "nothing lands in the current folder";
    EXPECT_THAT(m.files_in("C:\\Downloads\\rel"), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, SkippedFolderValue,
    ::testing::Values(SkipCase{"empty", REG_SZ_, std::string(1, '\0')},
                      SkipCase{"relative", REG_SZ_, std::string("rel\0", 4)},
                      SkipCase{"dword_read_as_text", REG_DWORD_, std::string("\x05\0\0\0", 4)},
                      SkipCase{"drive_relative", REG_SZ_, std::string("C:rel\0", 6)},
                      SkipCase{"rooted_without_drive", REG_SZ_, std::string("\\Downloads\\rel\0", 15)},
                      SkipCase{"windows_folder", REG_SZ_, std::string("C:\\WINDOWS\0", 11)},
                      SkipCase{"windows_folder_other_case_and_backslash", REG_SZ_, std::string("c:\\windows\\\0", 12)},
                      SkipCase{"windows_folder_expanded", REG_EXPAND_SZ_, std::string("%windir%\0", 9)}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Paths, AbsolutePathsNameTheirDriveOrShare) {
    for (const char* path : {"C:\\", "c:\\x", "\\\\server\\share"}) EXPECT_TRUE(is_absolute_path(path)) << path;
    for (const char* path : {"", "rel", "C:", "C:rel", "\\rel", "\\\\", "\\\\\\x", "1:\\x"})
        EXPECT_FALSE(is_absolute_path(path)) << path;
}

// ---- registry links -----------------------------------------------------------

// Link keys are not followed: a cycle ends, a link to another tree is not
// read, and the real keys beside the links are still walked.
struct LinkCase {
    const char* name;
    Key root;          // where the Mozilla key lives
    const char* base;  // its native path
};

std::ostream& operator<<(std::ostream& os, const LinkCase& c) { return os << c.name; }

class RegistryLinks : public ::testing::TestWithParam<LinkCase> {};

TEST_P(RegistryLinks, AreNotFollowed) {
    const LinkCase& c = GetParam();
    const std::string base = c.base;
    PlacementMachine m;
    m.add_folder("C:\\Real");
    m.add_folder("C:\\Elsewhere");
    m.reg_create_link(c.root, "SOFTWARE\\Mozilla\\Loop1", base + "\\SOFTWARE\\Mozilla");
    m.reg_create_link(c.root, "SOFTWARE\\Mozilla\\Loop2", base + "\\SOFTWARE\\Mozilla");
    m.reg_set_sz(c.root, "SOFTWARE\\Mozilla\\Mozilla Firefox\\Extensions", "Plugins", "C:\\Real");
    m.reg_set_sz(c.root, "SOFTWARE\\Elsewhere\\Extensions", "Plugins", "C:\\Elsewhere");
    m.reg_create_link(c.root, "SOFTWARE\\Mozilla\\Linked", base + "\\SOFTWARE\\Elsewhere");
    m.reg_create_link(c.root, "SOFTWARE\\Mozilla\\Thunderbird\\Extensions", base + "\\SOFTWARE\\Elsewhere\\Extensions");

    // The fake follows these links as Windows does.
    Key through{};
    ASSERT_EQ(m.RegOpenKeyExA(c.root, "SOFTWARE\\Mozilla\\Loop1\\Loop2\\Linked\\Extensions", 0, &through),
              Long(ERROR_SUCCESS_));
    m.RegCloseKey(through);
    m.key_enumerations = 0;

    m.place();
    EXPECT_TRUE(m.has_pair("C:\\Real"));
    EXPECT_THAT(m.files_in("C:\\Elsewhere"), IsEmpty());
    EXPECT_LT(m.key_enumerations, 20);
}

INSTANTIATE_TEST_SUITE_P(Table, RegistryLinks,
                         ::testing::Values(LinkCase{"hklm", HKLM, "\\Registry\\Machine"},
                                           LinkCase{"hkcu", HKCU, "\\Registry\\User\\S-1-5-21-1000"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(PlacementBounds, KeysPastTheVisitBudgetAreNotWalked) {
    PlacementMachine m;
    m.add_folder("C:\\Early");
    m.add_folder("C:\\Late");
    m.add_folder("C:\\NS");
    // 80 x 80 keys, twice the budget; enumerated in name order.
    for (int i = 0; i < 80; ++i)
        for (int j = 0; j < 80; ++j) {
            char path[64];
            std::snprintf(path, sizeof path, "SOFTWARE\\Mozilla\\k%02d\\k%02d", i, j);
            m.reg_create_key(HKLM, path);
        }
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\k00\\k00\\Extensions", "Plugins", "C:\\Early");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\k79\\k79\\Extensions", "Plugins", "C:\\Late");
    m.reg_set_sz(HKLM, "SOFTWARE\\Netscape\\N\\Main", "Plugins Directory", "C:\\NS");
    m.place();
    EXPECT_TRUE(m.has_pair("C:\\Early"));
    EXPECT_FALSE(m.has_file("C:\\Late\\nptsplug.dll"));
    EXPECT_TRUE(m.has_pair("C:\\NS")) << "each family has a budget of its own";
    EXPECT_LE(m.key_enumerations, 2 * kMaxKeysVisited + 2 * kMaxWalkDepth);
}
