// Copying the plug-in pair into the plug-in folders that Mozilla-family
// browsers name in the registry.
#include "Machine.h"

#include <gmock/gmock.h>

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
        // Starting from true makes the tests that expect false fail if the step leaves the flag
        // alone.
        installer.flags().plugin_in_use = true;  // reset on entry
        installer.place_browser_plugins();
        EXPECT_EQ(open_keys(), 0) << "a registry key was left open";
        EXPECT_EQ(open_installer_handles(), 0);
        return installer.flags();
    }
    bool has_pair(const std::string& folder) const {
        // Compares contents, so an older file under the right name does not count as the pair.
        return file_bytes(folder + "\\nptsplug.dll") == kPlugin && file_bytes(folder + "\\nptsplug.xpt") == kTypelib;
    }
    // Lists attempts in call order, failed ones included; has_pair tells whether the files
    // arrived.
    std::vector<std::string> copy_targets() const {
        std::vector<std::string> targets;
        for (const auto& c : copies) targets.push_back(c.target);
        return targets;
    }
};

}  // namespace

// The list must match exactly, so this also fixes the order, DLL before typelib, and shows that no
// fallback copy is tried when the main pair succeeds.
TEST(Placement, ExtensionsTwoLevelsDownGetsThePairInItsFolder) {
    PlacementMachine m;
    m.add_folder("C:\\Program Files\\Mozilla Firefox\\plugins");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\Mozilla Firefox\\1.5 (en-US)\\Extensions", "Plugins",
                 "C:\\Program Files\\Mozilla Firefox\\plugins");
    const RunFlags flags = m.place();
    EXPECT_TRUE(m.has_pair("C:\\Program Files\\Mozilla Firefox\\plugins"));
    EXPECT_FALSE(flags.plugin_in_use);
    EXPECT_THAT(m.copy_targets(), ElementsAre("C:\\Program Files\\Mozilla Firefox\\plugins\\nptsplug.dll",
                                              "C:\\Program Files\\Mozilla Firefox\\plugins\\nptsplug.xpt"));
}

// Joining without a check would give "C:\P\\nptsplug.dll".
TEST(Placement, FolderWithTrailingBackslashGetsNoSecondOne) {
    PlacementMachine m;
    m.add_folder("C:\\P");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\B\\Extensions", "Plugins", "C:\\P\\");
    m.place();
    EXPECT_THAT(m.copy_targets(), ElementsAre("C:\\P\\nptsplug.dll", "C:\\P\\nptsplug.xpt"));
}

// Folders are not compared with those already served: two keys times two files makes 4 copies, the
// later ones over the earlier.
TEST(Placement, SameFolderNamedTwiceIsCopiedIntoTwice) {
    PlacementMachine m;
    m.add_folder("C:\\P");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", "C:\\P");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\B\\Extensions", "Plugins", "c:\\p");
    m.place();
    EXPECT_EQ(m.copies.size(), 4u);
    EXPECT_TRUE(m.has_pair("C:\\P"));
}

// A loaded DLL cannot be overwritten, so the new pair goes beside it under the names with a 1, and
// the flag reports that the old one is still in use.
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

// Begins with what a run against a loaded plug-in leaves behind, but with nothing loaded any more.
// Both fallback files have to go, or the folder would hold two plug-ins.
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
    // Sharing read access alone forbids deletion while the handle is open. The typelib is not
    // held, so it is removed even though its DLL stays, and the flag is set although the main pair
    // was copied.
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
    // The main typelib is not attempted once its DLL has failed, but both fallback files are: 1 +
    // 2 = 3.
    EXPECT_EQ(m.copies.size(), 3u);  // main, then the fallback pair; all fail
}

TEST(Placement, LowerCaseExtensionsIsNotAMatchButIsWalkedInto) {
    PlacementMachine m;
    m.add_folder("C:\\Lower");
    m.add_folder("C:\\Below");
    // This call fixes the spelling, because the fake registry keeps the name a key was created
    // with. The next call finds the same key and adds a child below it. The registry ignores case,
    // but the installer's comparison does not.
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A\\extensions", "Plugins", "C:\\Lower");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A\\extensions\\Extensions", "Plugins", "C:\\Below");
    m.place();
    EXPECT_FALSE(m.has_file("C:\\Lower\\nptsplug.dll"));
    EXPECT_TRUE(m.has_pair("C:\\Below"));
}

// A matching key ends the descent on its branch, so the second Extensions two levels below it is
// not reached.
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

// Plugins Directory wins when both values exist, and the install folder then gets no copy of its
// own.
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

// The folder is used as it stands; no "Plugins" part is appended.
TEST(Placement, NetscapeMainWithOnlyInstallDirectoryUsesThatFolderItself) {
    PlacementMachine m;
    m.add_folder("C:\\NS");
    m.reg_set_sz(HKLM, "SOFTWARE\\Netscape\\Netscape 7\\7.1\\Main", "Install Directory", "C:\\NS");
    m.place();
    EXPECT_THAT(m.copy_targets(), ElementsAre("C:\\NS\\nptsplug.dll", "C:\\NS\\nptsplug.xpt"));
}

// The Mozilla key's presence under HKLM settles which root is walked, even if no folder is found
// there.
TEST(Placement, HklmMozillaWithoutExtensionsDoesNotConsultHkcu) {
    PlacementMachine m;
    m.add_folder("C:\\User");
    m.reg_create_key(HKLM, "SOFTWARE\\Mozilla\\Mozilla Firefox\\1.5");
    m.reg_set_sz(HKCU, "SOFTWARE\\Mozilla\\Firefox\\Extensions", "Plugins", "C:\\User");
    m.place();
    EXPECT_THAT(m.copies, IsEmpty());
}

// HKLM has SOFTWARE here but no Mozilla key, so the user's key is walked instead. The Netscape
// search under HKLM still takes place afterwards.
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

// The fallback to HKCU holds for Mozilla alone.
TEST(Placement, NetscapeIsNotLookedForUnderHkcu) {
    PlacementMachine m;
    m.add_folder("C:\\NS");
    m.reg_set_sz(HKCU, "SOFTWARE\\Netscape\\N\\Main", "Plugins Directory", "C:\\NS");
    m.place();
    EXPECT_THAT(m.copies, IsEmpty());
}

TEST(Placement, UnreadableSoftwareKeyEndsTheStep) {
    PlacementMachine m;
    m.add_folder("C:\\P");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", "C:\\P");
    // find_node refuses any path that passes through a denied key, so neither browser's key can be
    // reached. The flag must still come back cleared although the step ends early.
    m.reg_deny(HKLM, "SOFTWARE");
    const RunFlags flags = m.place();
    EXPECT_THAT(m.copies, IsEmpty());
    EXPECT_FALSE(flags.plugin_in_use);
}

// A is enumerated before B, so the pair in Q shows that the walk went on after the failed open.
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

// An absent value gives no folder to copy to, which must not be mistaken for a plug-in in use.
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
    // "A" plus 1000 characters is 1001, or 1002 bytes with the terminator. It sorts before B, so
    // the pair in Q proves that a name too long to read is stepped over and does not end the
    // enumeration.
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A" + std::string(1000, 'x') + "\\Extensions", "Plugins", "C:\\P");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\B\\Extensions", "Plugins", "C:\\Q");  // enumerated after it
    m.place();
    EXPECT_FALSE(m.has_file("C:\\P\\nptsplug.dll"));
    EXPECT_TRUE(m.has_pair("C:\\Q"));
}

// The longest name accepted: 1000 characters, 1001 bytes with the terminator. Together with the
// test above it pins the limit from both sides.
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
    // Each round goes one key deeper. The value at level 10 must be found and the one 5 levels
    // past kMaxWalkDepth must not. The loop has to run beyond that level, or the second value
    // would not be planted and its check would prove nothing.
    for (int level = 1; level <= 2000; ++level) {
        path += "\\k";
        if (level == 10) m.reg_set_sz(HKLM, path + "\\Extensions", "Plugins", "C:\\Shallow");
        if (level == kMaxWalkDepth + 5) m.reg_set_sz(HKLM, path + "\\Extensions", "Plugins", "C:\\Deep");
    }
    // Extends the chain down to level 2000, so the walk has far more keys below the bound than it
    // may visit.
    m.reg_create_key(HKLM, path);
    m.place();
    EXPECT_TRUE(m.has_pair("C:\\Shallow"));
    EXPECT_FALSE(m.has_file("C:\\Deep\\nptsplug.dll"));
}

TEST(PlacementBounds, ValueLongerThanItsBufferIsUnreadable) {
    PlacementMachine m;
    m.add_folder("C:\\NS");
    // 3 + 300 characters and the terminator make 304 bytes. The failed read is treated like an
    // absent value, so Install Directory is used in its place.
    const std::string tooLong = "C:\\" + std::string(300, 'p');
    m.reg_set_sz(HKLM, "SOFTWARE\\Netscape\\N\\Main", "Plugins Directory", tooLong);
    m.reg_set_sz(HKLM, "SOFTWARE\\Netscape\\N\\Main", "Install Directory", "C:\\NS");
    m.place();
    EXPECT_TRUE(m.has_pair("C:\\NS"));
}

TEST(PlacementBounds, FolderTooLongForTheFileNamesIsSkipped) {
    PlacementMachine m;
    // The longer fallback name decides: "\nptsplug1.dll" has 14 characters, and 246 + 14 = 260.
    // The main name, with 13, would just fit at 259, yet the folder is skipped before any copy.
    const std::string folder = "C:\\" + std::string(243, 'p');  // 246 + "\\nptsplug1.dll" passes 259
    m.add_folder(folder);
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", folder);
    const RunFlags flags = m.place();
    EXPECT_THAT(m.copies, IsEmpty());
    EXPECT_FALSE(flags.plugin_in_use);
}

// The stored value is a lone terminator. Joined to a file name it would give "\nptsplug.dll", in
// the root of the current drive.
TEST(PlacementBounds, EmptyFolderValueIsSkipped) {
    PlacementMachine m;
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", "");
    const RunFlags flags = m.place();
    EXPECT_THAT(m.copies, IsEmpty());
    EXPECT_FALSE(flags.plugin_in_use);
}

TEST(PlacementBounds, StringStoredWithoutTerminatorKeepsItsLastCharacter) {
    PlacementMachine m;
    m.add_folder("C:\\P");
    // Stores exactly 4 bytes. Cutting off the last one as if it were a terminator would leave
    // "C:\" as the folder.
    m.reg_set_value(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", REG_SZ_, "C:\\P");
    m.place();
    EXPECT_TRUE(m.has_pair("C:\\P"));
}

// The value type asks for expansion, and %ProgramFiles% comes from the variables that the fake
// machine starts with.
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
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", "%ProgramFiles%\\P");
    m.place();
    // No such folder exists, so the copy fails, but the attempt shows the name that was used.
    // ASSERT ends the test here if there was none, before copies[0] is read.
    ASSERT_FALSE(m.copies.empty());
    EXPECT_EQ(m.copies[0].target, "%ProgramFiles%\\P\\nptsplug.dll");
}

// The stored text has just 9 characters and is read without trouble; expanded it has 303. The
// length therefore has to be checked again after expansion, and the folder dropped rather than cut
// short.
TEST(PlacementBounds, ExpansionThatGrowsPastMaxPathIsSkipped) {
    PlacementMachine m;
    m.set_env("LONG", std::string(300, 'l'));
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", "C:\\%LONG%", REG_EXPAND_SZ_);
    m.place();
    EXPECT_THAT(m.copies, IsEmpty());
}
