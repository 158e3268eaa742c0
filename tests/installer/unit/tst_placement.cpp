// Copying the plug-in pair into the plug-in folders that Mozilla-family
// browsers name in the registry.
#include "Machine.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdio>

using namespace ri;
using namespace ri::test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Runs the installer's plug-in placement step against a simulated Windows machine and checks what
// it leaves behind. Apart from a check of path syntax, a test builds registry keys, folders and
// files on a PlacementMachine, calls place(), then reads the outcome from the same object: file
// contents, the copy and move logs, the reported lines and the returned flags. Everything has to
// be set up before place(), because that call runs the whole step. The tables at the middle and
// end repeat one test body over ways to hold a file, spellings of a folder value and registry
// roots.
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
        reported.clear();
        for (int i = 0; i < installer.report().count() && i < kMaxReportedFailures; ++i) {
            const WriteFailure& f = installer.report().at(i);
            reported.push_back(text(f.path) + " (" + (f.reason ? text(f.reason) : std::to_string(f.error)) + ")");
        }
        return installer.flags();
    }
    std::vector<std::string> reported;  // by the last place(): "<path> (<reason or error>)"

    // Takes the folder without a trailing backslash, since one is added here. Both files must
    // match byte for byte, so a mixed pair of one old and one new file does not count.
    bool has_pair(const std::string& folder) const {
        return file_bytes(folder + "\\nptsplug.dll") == kPlugin && file_bytes(folder + "\\nptsplug.xpt") == kTypelib;
    }
    // Where new files were moved into place (each is copied beside its
    // target first; the type library goes first).
    std::vector<std::string> placed() const {
        // Keeps the order of the moves, which lets ElementsAre check that the type library goes in
        // before the plug-in. Moves that are not marked as copied are left out.
        std::vector<std::string> targets;
        for (const auto& c : moves)
            if (c.copied) targets.push_back(c.target);
        return targets;
    }
    // Looks at the logs and not at the folders, so a copy that was made and then cleaned up again
    // still counts as copying.
    bool nothing_copied() const { return copies.empty() && moves.empty(); }
};

}  // namespace

// The Extensions key here has a product key and a version key above it, the deepest place in which
// it is looked for. ElementsAre also fixes the order of the two moves, and the last check shows
// that the copies made beside the targets do not stay behind.
TEST(Placement, ExtensionsTwoLevelsDownGetsThePairInItsFolder) {
    PlacementMachine m;
    m.add_folder("C:\\Program Files\\Mozilla Firefox\\plugins");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\Mozilla Firefox\\1.5 (en-US)\\Extensions", "Plugins",
                 "C:\\Program Files\\Mozilla Firefox\\plugins");
    const RunFlags flags = m.place();
    EXPECT_TRUE(m.has_pair("C:\\Program Files\\Mozilla Firefox\\plugins"));
    EXPECT_FALSE(flags.plugin_in_use);
    EXPECT_THAT(m.placed(), ElementsAre("C:\\Program Files\\Mozilla Firefox\\plugins\\nptsplug.xpt",
                                        "C:\\Program Files\\Mozilla Firefox\\plugins\\nptsplug.dll"));
    EXPECT_THAT(m.temporary_files("C:\\Program Files\\Mozilla Firefox\\plugins"), IsEmpty());
}

// The comparison is on the exact target strings, so "C:\P\" joined carelessly into
// "C:\P\\nptsplug.xpt" would fail even though Windows would accept such a path.
TEST(Placement, FolderWithTrailingBackslashGetsNoSecondOne) {
    PlacementMachine m;
    m.add_folder("C:\\P");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\B\\Extensions", "Plugins", "C:\\P\\");
    m.place();
    EXPECT_THAT(m.placed(), ElementsAre("C:\\P\\nptsplug.xpt", "C:\\P\\nptsplug.dll"));
}

// A folder that holds the carried pair is left alone: the second naming
// finds it there (and a browser that has loaded the new plug-in is no
// plug-in in use).
TEST(Placement, SameFolderNamedTwiceIsCopiedIntoOnce) {
    PlacementMachine m;
    m.add_folder("C:\\P");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", "C:\\P");
    // The other spelling matters: comparing the two values as plain strings would take them for
    // different folders.
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\B\\Extensions", "Plugins", "c:\\p");
    m.place();
    // One copy for each file of the pair. Copying again for the second key would make this 4.
    EXPECT_EQ(m.copies.size(), 2u);
    EXPECT_TRUE(m.has_pair("C:\\P"));
}

// A loaded plug-in would block its replacement, so the flag can stay false only if the contents
// are compared before anything is replaced. The empty logs confirm that no attempt was made.
TEST(Placement, CurrentPairLoadedByABrowserIsNotInUse) {
    PlacementMachine m;
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", "C:\\P");
    m.put_file("C:\\P\\nptsplug.dll", kPlugin);
    m.put_file("C:\\P\\nptsplug.xpt", kTypelib);
    m.load_as_module("C:\\P\\nptsplug.dll");
    const RunFlags flags = m.place();
    EXPECT_FALSE(flags.plugin_in_use);
    EXPECT_TRUE(m.nothing_copied());
}

// The pair goes in together: when the plug-in is held, its earlier type
// library stays beside it (or none, when there was none) and the new pair
// goes in under the fallback names.
struct HeldPluginCase {
    const char* name;
    // Receives the path of the plug-in. This is a plain function pointer, so the lambdas in the
    // table cannot capture anything.
    void (*hold)(PlacementMachine&, const std::string& path);
    // Decides both whether an old type library is planted before the run and whether one must be
    // there after it.
    bool earlier_typelib;
};

// GoogleTest uses this to print the parameter, so a failure shows the name of the case instead of
// raw bytes.
std::ostream& operator<<(std::ostream& os, const HeldPluginCase& c) { return os << c.name; }

class HeldPlugin : public ::testing::TestWithParam<HeldPluginCase> {};

TEST_P(HeldPlugin, KeepsTheEarlierPairAndGetsTheFallbackPairBesideIt) {
    PlacementMachine m;
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", "C:\\P");
    m.put_file("C:\\P\\nptsplug.dll", "old");
    if (GetParam().earlier_typelib) m.put_file("C:\\P\\nptsplug.xpt", "old typelib");
    GetParam().hold(m, "C:\\P\\nptsplug.dll");
    const RunFlags flags = m.place();
    EXPECT_TRUE(flags.plugin_in_use);
    EXPECT_EQ(m.file_bytes("C:\\P\\nptsplug.dll"), "old");
    // Without an earlier type library the main name must stay empty. A new library beside the old
    // plug-in would be a mixed pair.
    EXPECT_EQ(m.has_file("C:\\P\\nptsplug.xpt"), GetParam().earlier_typelib);
    if (GetParam().earlier_typelib) {
        EXPECT_EQ(m.file_bytes("C:\\P\\nptsplug.xpt"), "old typelib");
    }
    EXPECT_EQ(m.file_bytes("C:\\P\\nptsplug1.dll"), kPlugin);
    EXPECT_EQ(m.file_bytes("C:\\P\\nptsplug1.xpt"), kTypelib);
    EXPECT_THAT(m.temporary_files("C:\\P"), IsEmpty());
    // A held plug-in is signalled through the flag alone. The closing message gets no line for it,
    // unlike for a file that fails for another reason.
    EXPECT_THAT(m.reported, IsEmpty());
}

// Two cases load the plug-in as a module, with and without an earlier type library, and one holds
// it open. The last holds just the type library, which must have the same result: the plug-in
// itself could be replaced, but that would split the pair, so both files go in under the fallback
// names.
INSTANTIATE_TEST_SUITE_P(
    Table, HeldPlugin,
    ::testing::Values(
        HeldPluginCase{"loaded", [](PlacementMachine& m, const std::string& p) { m.load_as_module(p); }, true},
        HeldPluginCase{"loaded_no_typelib", [](PlacementMachine& m, const std::string& p) { m.load_as_module(p); },
                       false},
        HeldPluginCase{"open_without_delete_sharing",
                       [](PlacementMachine& m, const std::string& p) {
                           // Windows refuses to rename or delete a file while a handle is open
                           // that does not share deletion. Sharing read and write is not enough
                           // for the installer to move a new file into place.
                           m.hold_file(p, GENERIC_READ_, FILE_SHARE_READ_ | FILE_SHARE_WRITE_);
                       },
                       true},
        HeldPluginCase{"typelib_open_without_delete_sharing",
                       [](PlacementMachine& m, const std::string&) {
                           // The path passed in names the plug-in, so this case ignores it and
                           // spells out the type library.
                           m.hold_file("C:\\P\\nptsplug.xpt", GENERIC_READ_, FILE_SHARE_READ_);
                       },
                       true}),
    [](const auto& p) { return std::string(p.param.name); });

// A file that cannot be replaced for another reason (here: read-only) is no
// plug-in in use: no fallback pair, no M4, but a line in the closing
// message; and the folder keeps its earlier pair whole.
TEST(Placement, PairThatCannotBeReplacedIsReportedAndKeptWhole) {
    // Each file is blocked in turn, on a machine of its own. The type library goes first, so with
    // the plug-in blocked the step must not leave the new library beside the old plug-in.
    for (const char* blocked : {"nptsplug.dll", "nptsplug.xpt"}) {
        PlacementMachine m;
        m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", "C:\\P");
        m.put_file("C:\\P\\nptsplug.dll", "old");
        m.put_file("C:\\P\\nptsplug.xpt", "old typelib");
        m.set_read_only(std::string("C:\\P\\") + blocked);
        const RunFlags flags = m.place();
        EXPECT_FALSE(flags.plugin_in_use) << blocked;
        EXPECT_EQ(m.file_bytes("C:\\P\\nptsplug.dll"), "old") << blocked;
        EXPECT_EQ(m.file_bytes("C:\\P\\nptsplug.xpt"), "old typelib") << blocked;
        EXPECT_FALSE(m.has_file("C:\\P\\nptsplug1.dll")) << blocked;
        EXPECT_THAT(m.temporary_files("C:\\P"), IsEmpty()) << blocked;
        // Exactly one line, for the file that was blocked. 5 is the Windows code for access
        // denied.
        EXPECT_THAT(m.reported, ElementsAre(std::string("C:\\P\\") + blocked + " (5)"));
    }
}

TEST(Placement, LaterRunReplacesTheMainPairAndRemovesTheFallbackPair) {
    PlacementMachine m;
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", "C:\\P");
    // There is no main type library at the start, only the old plug-in. Nothing holds these files,
    // so the run can complete the main pair and clear away both fallback files.
    m.put_file("C:\\P\\nptsplug.dll", "old");
    m.put_file("C:\\P\\nptsplug1.dll", "fallback");
    m.put_file("C:\\P\\nptsplug1.xpt", "fallback");
    const RunFlags flags = m.place();
    EXPECT_FALSE(flags.plugin_in_use);
    EXPECT_TRUE(m.has_pair("C:\\P"));
    EXPECT_FALSE(m.has_file("C:\\P\\nptsplug1.dll"));
    EXPECT_FALSE(m.has_file("C:\\P\\nptsplug1.xpt"));
}

// The main pair can go in because nothing holds those names, yet the flag is still set: the
// fallback plug-in cannot be deleted, so an outdated copy stays in the folder. Its type library is
// not held and does go, which shows that the two deletions do not depend on each other.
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

// Keys left behind by removed browsers are common: such a folder is no
// plug-in in use, and not worth a word.
TEST(Placement, FolderThatNoLongerExistsIsPassedOverSilently) {
    PlacementMachine m;
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", "C:\\Gone\\plugins");
    const RunFlags flags = m.place();
    EXPECT_FALSE(flags.plugin_in_use);
    // The step must not create the missing folder in order to have somewhere to copy to.
    EXPECT_FALSE(m.has_folder("C:\\Gone"));
    EXPECT_TRUE(m.nothing_copied());
    EXPECT_THAT(m.reported, IsEmpty());
}

// Windows matches key names without regard to case; so does the walk.
TEST(Placement, SoughtKeysAreMatchedWithoutRegardToCase) {
    PlacementMachine m;
    for (const char* folder : {"C:\\Lower", "C:\\Upper", "C:\\NS"}) m.add_folder(folder);
    // This key lies directly below a product key and the next one below a version key, so the case
    // rule is checked at both depths. The third covers the Netscape key and the spelling of
    // "Software".
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\Mozilla Firefox 3.6\\extensions", "Plugins", "C:\\Lower");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\Mozilla Firefox\\3.6\\EXTENSIONS", "Plugins", "C:\\Upper");
    m.reg_set_sz(HKLM, "Software\\Netscape\\Netscape 7\\7.1\\main", "Plugins Directory", "C:\\NS");
    m.place();
    EXPECT_TRUE(m.has_pair("C:\\Lower"));
    EXPECT_TRUE(m.has_pair("C:\\Upper"));
    EXPECT_TRUE(m.has_pair("C:\\NS"));
    EXPECT_THAT(m.reported, IsEmpty());
}

// Once the sought key is found, the walk does not look further below it. The lower one also has
// three keys between it and the family's key (A, Extensions and X), one more than the product and
// version keys that the walk allows for.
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

// Both folders exist, so the choice comes from the order of preference between the two values and
// not from one of the folders being missing.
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

// The install folder takes the files directly; no "Plugins" part is added to it.
TEST(Placement, NetscapeMainWithOnlyInstallDirectoryUsesThatFolderItself) {
    PlacementMachine m;
    m.add_folder("C:\\NS");
    m.reg_set_sz(HKLM, "SOFTWARE\\Netscape\\Netscape 7\\7.1\\Main", "Install Directory", "C:\\NS");
    m.place();
    EXPECT_THAT(m.placed(), ElementsAre("C:\\NS\\nptsplug.xpt", "C:\\NS\\nptsplug.dll"));
}

// What counts is that the Mozilla key exists under HKLM, not that anything useful was found below
// it. The user's key is consulted only when the machine-wide one is absent.
TEST(Placement, HklmMozillaWithoutExtensionsDoesNotConsultHkcu) {
    PlacementMachine m;
    m.add_folder("C:\\User");
    m.reg_create_key(HKLM, "SOFTWARE\\Mozilla\\Mozilla Firefox\\1.5");
    m.reg_set_sz(HKCU, "SOFTWARE\\Mozilla\\Firefox\\Extensions", "Plugins", "C:\\User");
    m.place();
    EXPECT_TRUE(m.nothing_copied());
}

// The two families are handled separately: turning to HKCU for Mozilla does not stop Netscape from
// being read under HKLM in the same run.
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

// The turn to HKCU belongs to Mozilla alone, so a per-user Netscape key gets no copy even when its
// folder exists.
TEST(Placement, NetscapeIsNotLookedForUnderHkcu) {
    PlacementMachine m;
    m.add_folder("C:\\NS");
    m.reg_set_sz(HKCU, "SOFTWARE\\Netscape\\N\\Main", "Plugins Directory", "C:\\NS");
    m.place();
    EXPECT_TRUE(m.nothing_copied());
}

// The flag was true before the step began, so reading false here shows that it is reset before the
// early exit.
TEST(Placement, UnreadableSoftwareKeyEndsTheStep) {
    PlacementMachine m;
    m.add_folder("C:\\P");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", "C:\\P");
    m.reg_deny(HKLM, "SOFTWARE");
    const RunFlags flags = m.place();
    EXPECT_TRUE(m.nothing_copied());
    EXPECT_FALSE(flags.plugin_in_use);
}

// One denied product key costs only its own branch. The folder C:\P exists, so the missing copy
// can be put down to the key, while the sibling B is still walked.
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

// An Extensions key without a Plugins value neither ends the walk nor counts as a plug-in in use.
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
    // The name is "A" plus 1000 characters, 1001 in all, just one past the limit. Skipping it must
    // not end the enumeration, which is why B comes after it.
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A" + std::string(1000, 'x') + "\\Extensions", "Plugins", "C:\\P");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\B\\Extensions", "Plugins", "C:\\Q");  // enumerated after it
    m.place();
    EXPECT_FALSE(m.has_file("C:\\P\\nptsplug.dll"));
    EXPECT_TRUE(m.has_pair("C:\\Q"));
}

// The partner of the test above: exactly 1000 characters still fit, so the limit is inclusive.
TEST(PlacementBounds, SubkeyNameOf1000CharactersIsWalked) {
    PlacementMachine m;
    m.add_folder("C:\\P");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\" + std::string(1000, 'x') + "\\Extensions", "Plugins", "C:\\P");
    m.place();
    EXPECT_TRUE(m.has_pair("C:\\P"));
}

// The sought key is found at any depth below the family's key, as deep as
// the registry goes (512 levels); only the number of keys bounds the walk.
TEST(PlacementBounds, TheSoughtKeyIsFoundAtAnyDepth) {
    PlacementMachine m;
    std::string path = "SOFTWARE\\Mozilla";
    const std::vector<int> levels = {0, 1, 2, 3, 4, 10, 100, 510};
    for (int level = 0; level <= 510; ++level) {
        const std::string folder = "C:\\L" + std::to_string(level);
        if (std::count(levels.begin(), levels.end(), level)) {
            m.add_folder(folder);
            m.reg_set_sz(HKLM, path + "\\Extensions", "Plugins", folder);
        }
        path += "\\k";
    }
    m.place();
    for (int level : levels) EXPECT_TRUE(m.has_pair("C:\\L" + std::to_string(level))) << level;
    EXPECT_THAT(m.reported, IsEmpty());
}

// A fake registry may hold keys deeper than Windows allows (512 levels): the
// walk stops going down there, instead of running out of stack.
TEST(PlacementBounds, KeysDeeperThanTheRegistryHoldsAreNotWalked) {
    PlacementMachine m;
    std::string path = "SOFTWARE\\Mozilla";
    for (int level = 0; level < 4000; ++level) {
        if (level == 100 || level == 3000) {
            const std::string folder = "C:\\D" + std::to_string(level);
            m.add_folder(folder);
            m.reg_set_sz(HKLM, path + "\\Extensions", "Plugins", folder);
        }
        path += "\\k";
    }
    m.place();
    EXPECT_TRUE(m.has_pair("C:\\D100"));
    EXPECT_FALSE(m.has_pair("C:\\D3000"));
}

// A plug-in value longer than its buffer is named, by its key and value
// name, as too long: nothing is passed over without a word.
TEST(PlacementBounds, ValueLongerThanItsBufferIsReportedAsTooLong) {
    PlacementMachine m;
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\Firefox\\Extensions", "Plugins", "C:\\" + std::string(1209, 'p'));
    const RunFlags flags = m.place();
    EXPECT_TRUE(m.nothing_copied());
    EXPECT_FALSE(flags.plugin_in_use);
    EXPECT_THAT(m.reported,
                ElementsAre("HKEY_LOCAL_MACHINE\\SOFTWARE\\Mozilla\\Firefox\\Extensions\\Plugins (the path is too long)"));
}

// The longest value that fits is read whole (its terminator may be missing).
TEST(PlacementBounds, ValueOfExactlyItsBufferIsRead) {
    PlacementMachine m;
    const std::string folder = "C:\\" + std::string(200, 'f');
    m.add_folder(folder);
    const std::string value = folder + std::string(kFolderValueChars - folder.size(), ' ');
    m.reg_set_value(HKLM, "SOFTWARE\\Mozilla\\Firefox\\Extensions", "Plugins", REG_SZ_, FakePlatform::utf16_bytes(value));
    m.place();
    EXPECT_TRUE(m.has_pair(folder));
    EXPECT_THAT(m.reported, IsEmpty());
}

TEST(PlacementBounds, ValueLongerThanItsBufferGivesWayToTheNextValue) {
    PlacementMachine m;
    m.add_folder("C:\\NS");
    const std::string tooLong = "C:\\" + std::string(kFolderValueChars, 'p');
    m.reg_set_sz(HKLM, "SOFTWARE\\Netscape\\N\\Main", "Plugins Directory", tooLong);
    m.reg_set_sz(HKLM, "SOFTWARE\\Netscape\\N\\Main", "Install Directory", "C:\\NS");
    m.place();
    EXPECT_TRUE(m.has_pair("C:\\NS"));
}

TEST(PlacementBounds, FolderTooLongForTheFileNamesIsSkipped) {
    PlacementMachine m;
    // The fallback name is the longest and so decides: 246 + 14 characters make 260. The main
    // name, with 13, would still fit at 259, but the folder is refused as a whole, because the
    // fallback pair might be needed there.
    const std::string folder = "C:\\" + std::string(243, 'p');  // 246 + "\\nptsplug1.dll" passes 259
    m.add_folder(folder);
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", folder);
    const RunFlags flags = m.place();
    EXPECT_TRUE(m.nothing_copied());
    EXPECT_FALSE(flags.plugin_in_use);
    EXPECT_THAT(m.reported, ElementsAre(folder + " (the path is too long)"));
}

// An empty value must not turn into "\nptsplug.dll", which would point at the root of the current
// drive.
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
    m.reg_set_value(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", REG_SZ_, FakePlatform::utf16_bytes("C:\\P"));
    m.place();
    EXPECT_TRUE(m.has_pair("C:\\P"));
}

TEST(PlacementBounds, ExpandableFolderValueIsExpanded) {
    PlacementMachine m;
    m.add_folder("C:\\Program Files\\Netscape\\Plugins");
    // The type is REG_EXPAND_SZ, the usual one for values with variables. The next test stores the
    // same kind of text as a plain string and expects the same treatment.
    m.reg_set_sz(HKLM, "SOFTWARE\\Netscape\\N\\Main", "Plugins Directory", "%ProgramFiles%\\Netscape\\Plugins",
                 REG_EXPAND_SZ_);
    m.place();
    EXPECT_TRUE(m.has_pair("C:\\Program Files\\Netscape\\Plugins"));
}

TEST(PlacementBounds, PlainStringIsExpandedToo) {
    PlacementMachine m;
    m.add_folder("C:\\Program Files\\P");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", "%ProgramFiles%\\P");
    m.place();
    EXPECT_TRUE(m.has_pair("C:\\Program Files\\P"));
}

TEST(PlacementBounds, ExpansionThatGrowsPastMaxPathIsSkipped) {
    PlacementMachine m;
    // The stored text "C:\%LONG%" has 9 characters and passes a check on its own length. Expanded
    // it has 303, so the length must be checked after expansion.
    m.set_env("LONG", std::string(300, 'l'));
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", "C:\\%LONG%", REG_EXPAND_SZ_);
    m.place();
    EXPECT_TRUE(m.nothing_copied());
    // ASSERT ends the test here when the list is empty, because the next check reads its first
    // entry.
    ASSERT_EQ(m.reported.size(), 1u);
    EXPECT_THAT(m.reported[0], ::testing::EndsWith(" (the path is too long)"));
}

// A read-only main file also fails with 5 but is no plug-in in use, so the error number alone
// cannot settle the question. A loaded module has to be told apart from a file that is merely
// protected.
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

// Values that name no folder to place into are passed over silently (empty,
// not text, the Windows folder, a folder that does not exist); values that
// name one that cannot take the pair are reported with the reason. Neither
// is a plug-in in use, and nothing lands anywhere else.
struct SkipCase {
    const char* name;
    Dword type;
    std::string bytes;   // the value as stored
    std::string report;  // the line of the closing message; empty: none
};

std::ostream& operator<<(std::ostream& os, const SkipCase& c) { return os << c.name; }

class SkippedFolderValue : public ::testing::TestWithParam<SkipCase> {};

TEST_P(SkippedFolderValue, GetsNoCopyAndNoFallback) {
    PlacementMachine m;
    // The folder "rel" really exists below the current folder, so a value such as "rel" or "C:rel"
    // would find somewhere to copy to if it were resolved instead of refused.
    m.add_folder("C:\\Downloads\\rel");
    m.put_file("C:\\notafolder", "a file");
    m.reg_set_value(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", GetParam().type, GetParam().bytes);
    // The Windows folder is where the pair comes from. Comparing its list of files before and
    // after shows that nothing was added, such as a fallback pair, and nothing removed.
    const std::vector<std::string> windowsBefore = m.files_in(kWin);
    const RunFlags flags = m.place();
    EXPECT_TRUE(m.nothing_copied());
    EXPECT_FALSE(flags.plugin_in_use);
    EXPECT_EQ(m.files_in(kWin), windowsBefore);
    EXPECT_THAT(m.files_in("C:\\Downloads"), IsEmpty()) << "nothing lands in the current folder";
    EXPECT_THAT(m.files_in("C:\\Downloads\\rel"), IsEmpty());
    // An empty report in the table means that no line is expected, and not that an empty line is.
    if (GetParam().report.empty())
        EXPECT_THAT(m.reported, IsEmpty());
    else
        EXPECT_THAT(m.reported, ElementsAre(GetParam().report));
}

// A REG_SZ value as stored: UTF-16 with its terminator.
std::string sz(const std::string& utf8) { return FakePlatform::utf16_bytes(utf8 + std::string(1, '\0')); }

INSTANTIATE_TEST_SUITE_P(
    Table, SkippedFolderValue,
    ::testing::Values(
        SkipCase{"empty", REG_SZ_, sz(""), ""}, SkipCase{"blanks", REG_SZ_, sz("  \"  \" "), ""},
        SkipCase{"relative", REG_SZ_, sz("rel"), "rel (not a full path)"},
        SkipCase{"dword", REG_DWORD_, std::string("\x05\0\0\0", 4), ""},
        SkipCase{"binary", REG_BINARY_, sz("C:\\Downloads\\rel"), ""},
        SkipCase{"drive_relative", REG_SZ_, sz("C:rel"), "C:rel (not a full path)"},
        SkipCase{"rooted_without_drive", REG_SZ_, sz("\\Downloads\\rel"), "\\Downloads\\rel (not a full path)"},
        SkipCase{"unset_variable", REG_SZ_, sz("%NOT_SET%\\plugins"), "%NOT_SET%\\plugins (not a full path)"},
        SkipCase{"windows_folder", REG_SZ_, sz("C:\\WINDOWS"), ""},
        SkipCase{"windows_folder_other_case_and_backslash", REG_SZ_, sz("c:\\windows\\"), ""},
        SkipCase{"windows_folder_expanded", REG_EXPAND_SZ_, sz("%windir%"), ""},
        SkipCase{"missing_folder", REG_SZ_, sz("C:\\Removed Browser\\plugins"), ""},
        SkipCase{"missing_drive", REG_SZ_, sz("Q:\\plugins"), ""},
        SkipCase{"a_file", REG_SZ_, sz("C:\\notafolder"), "C:\\notafolder (not a folder)"},
        SkipCase{"unreachable_network_path", REG_SZ_, sz("\\\\nohost\\share\\plugins"),
                 "\\\\nohost\\share\\plugins (the network location cannot be reached)"},
        SkipCase{"question_mark", REG_SZ_, sz("C:\\Program Files\\?\\plugins"),
                 "C:\\Program Files\\?\\plugins (a character in it cannot be used)"},
        SkipCase{"device_path", REG_SZ_, sz("\\\\.\\C:\\devpath"), "\\\\.\\C:\\devpath (a device path, not a folder)"},
        SkipCase{"long_prefix_windows_folder", REG_SZ_, sz("\\\\?\\C:\\WINDOWS"), ""},
        SkipCase{"long_prefix_unreachable_network_path", REG_SZ_, sz("\\\\?\\UNC\\nohost\\share\\plugins"),
                 "\\\\?\\UNC\\nohost\\share\\plugins (the network location cannot be reached)"},
        SkipCase{"long_prefix_network_path_with_a_bad_character", REG_SZ_, sz("\\\\?\\UNC\\server\\share\\a?b"),
                 "\\\\?\\UNC\\server\\share\\a?b (a character in it cannot be used)"},
        SkipCase{"stray_quote", REG_SZ_, sz("C:\\Program \"Files\\plugins"),
                 "C:\\Program \"Files\\plugins (a character in it cannot be used)"},
        SkipCase{"too_long", REG_SZ_, sz("C:\\" + std::string(300, 'p')),
                 "C:\\" + std::string(MAX_PATH_ - 4, 'p') + " (the path is too long)"}),
    [](const auto& p) { return std::string(p.param.name); });

// Values written as people write paths still name their folder: quoted,
// with blanks around, %variables% in a plain string, forward slashes, long
// only by the blanks after it.
struct UsableCase {
    const char* name;
    Dword type;
    std::string text;
};

std::ostream& operator<<(std::ostream& os, const UsableCase& c) { return os << c.name; }

class UsableFolderValue : public ::testing::TestWithParam<UsableCase> {};

TEST_P(UsableFolderValue, GetsThePair) {
    PlacementMachine m;
    // The blank inside "Fire fox" must survive, so only blanks at the ends may be trimmed.
    const std::string folder = "C:\\Program Files\\Fire fox\\plugins";
    m.add_folder(folder);
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\Fire fox\\2.0\\Extensions", "Plugins", GetParam().text, GetParam().type);
    const RunFlags flags = m.place();
    EXPECT_TRUE(m.has_pair(folder));
    // Every spelling must lead to the same exact target strings, with the quotes, outer blanks,
    // forward slashes and trailing backslash gone.
    EXPECT_THAT(m.placed(), ElementsAre(folder + "\\nptsplug.xpt", folder + "\\nptsplug.dll"));
    EXPECT_FALSE(flags.plugin_in_use);
    EXPECT_THAT(m.reported, IsEmpty());
}

// "quoted_with_blanks" has blanks both outside and inside the quotes, so trimming once is not
// enough. The last case has 335 characters, 35 for the quoted path and 300 blanks. It is usable
// only if the length is judged after trimming, and if the read buffer is larger than a path.
INSTANTIATE_TEST_SUITE_P(
    Table, UsableFolderValue,
    ::testing::Values(
        UsableCase{"plain", REG_SZ_, "C:\\Program Files\\Fire fox\\plugins"},
        UsableCase{"quoted", REG_SZ_, "\"C:\\Program Files\\Fire fox\\plugins\""},
        UsableCase{"quoted_with_blanks", REG_SZ_, "  \" C:\\Program Files\\Fire fox\\plugins\\ \"\t"},
        UsableCase{"trailing_blanks", REG_SZ_, "C:\\Program Files\\Fire fox\\plugins   "},
        UsableCase{"variable_in_plain_string", REG_SZ_, "%ProgramFiles%\\Fire fox\\plugins"},
        UsableCase{"quoted_variable_expandable", REG_EXPAND_SZ_, "\"%ProgramFiles%\\Fire fox\\plugins\""},
        UsableCase{"forward_slashes", REG_SZ_, "C:/Program Files/Fire fox/plugins/"},
        UsableCase{"over_300_characters_with_blanks", REG_SZ_,
                   "\"C:\\Program Files\\Fire fox\\plugins\"" + std::string(300, ' ')}),
    [](const auto& p) { return std::string(p.param.name); });

// "\\?\UNC\server\share" names the network folder \\server\share.
TEST(Placement, LongUncPrefixNamesTheNetworkFolder) {
    PlacementMachine m;
    m.add_folder("\\\\server\\share\\plugins");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", "\\\\?\\UNC\\server\\share\\plugins");
    m.place();
    EXPECT_TRUE(m.has_pair("\\\\server\\share\\plugins"));
    EXPECT_THAT(m.reported, IsEmpty());
}

// The "\\?\" form names the folder it prefixes.
TEST(Placement, LongPathPrefixNamesTheFolderItPrefixes) {
    PlacementMachine m;
    m.add_folder("C:\\qpath");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", "\\\\?\\C:\\qpath");
    m.place();
    // The pair is looked for under the plain name, which shows that the prefix leads to the same
    // folder. The "\\.\" form, by contrast, is refused as a device path.
    EXPECT_TRUE(m.has_pair("C:\\qpath"));
    EXPECT_THAT(m.reported, IsEmpty());
}

TEST(Paths, AbsolutePathsNameTheirDriveOrShare) {
    for (const Char* path : {u"C:\\", u"c:\\x", u"\\\\server\\share", u"\\\\?\\C:\\x", u"\\\\?\\UNC\\server\\share"})
        EXPECT_TRUE(is_absolute_path(path)) << text(path);
    for (const Char* path : {u"", u"rel", u"C:", u"C:rel", u"\\rel", u"\\\\", u"\\\\\\x", u"1:\\x"})
        EXPECT_FALSE(is_absolute_path(path)) << text(path);
}

// ---- registry links -----------------------------------------------------------

// Link keys are not followed: a cycle ends, a link to another tree is not
// read, and the real keys beside the links are still walked.
struct LinkCase {
    const char* name;
    Key root;          // where the Mozilla key lives
    // Registry links store native paths such as "\Registry\Machine", not HKEY names, so the
    // targets in the test are built from this.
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
    // Both loops lead back to the Mozilla key that holds them, so a walk that followed them would
    // keep meeting the same keys at every level.
    m.reg_create_link(c.root, "SOFTWARE\\Mozilla\\Loop1", base + "\\SOFTWARE\\Mozilla");
    m.reg_create_link(c.root, "SOFTWARE\\Mozilla\\Loop2", base + "\\SOFTWARE\\Mozilla");
    m.reg_set_sz(c.root, "SOFTWARE\\Mozilla\\Mozilla Firefox\\Extensions", "Plugins", "C:\\Real");
    m.reg_set_sz(c.root, "SOFTWARE\\Elsewhere\\Extensions", "Plugins", "C:\\Elsewhere");
    m.reg_create_link(c.root, "SOFTWARE\\Mozilla\\Linked", base + "\\SOFTWARE\\Elsewhere");
    // Here the sought key is itself a link. Matching the name is not enough: its value must not be
    // read either.
    m.reg_create_link(c.root, "SOFTWARE\\Mozilla\\Thunderbird\\Extensions", base + "\\SOFTWARE\\Elsewhere\\Extensions");

    // The fake follows these links as Windows does.
    Key through{};
    // Opens a path through three links first, to prove that the fake would follow them. Otherwise
    // the test could pass merely because links lead nowhere. ASSERT is needed because the key is
    // closed next.
    ASSERT_EQ(m.RegOpenKeyExA(c.root, "SOFTWARE\\Mozilla\\Loop1\\Loop2\\Linked\\Extensions", 0, &through),
              Long(ERROR_SUCCESS_));
    // place() expects no key to be open at its end, so this one has to be closed before it runs.
    m.RegCloseKey(through);
    // Starts the count afresh, so that the limit below applies to place() alone.
    m.key_enumerations = 0;

    m.place();
    EXPECT_TRUE(m.has_pair("C:\\Real"));
    EXPECT_THAT(m.files_in("C:\\Elsewhere"), IsEmpty());
    EXPECT_LT(m.key_enumerations, 20);
}

// In the "hkcu" case no Mozilla key is created under HKLM, so the step turns to the user's tree
// and the rule is checked there too.
INSTANTIATE_TEST_SUITE_P(Table, RegistryLinks,
                         ::testing::Values(LinkCase{"hklm", HKLM, "\\Registry\\Machine"},
                                           LinkCase{"hkcu", HKCU, "\\Registry\\User\\S-1-5-21-1000"}),
                         [](const auto& p) { return std::string(p.param.name); });

// 10,000 decoy keys in the browsers' shape, and a tree below them as deep as
// the registry allows, do not hide a browser sorted after them: each key
// costs the walk at most two enumerations.
TEST(PlacementBounds, BrowserSortedAfterTenThousandDecoysIsFound) {
    PlacementMachine m;
    m.add_folder("C:\\Early");
    m.add_folder("C:\\Late");
    m.add_folder("C:\\NS");
    for (int i = 0; i < 100; ++i)
        for (int j = 0; j < 100; ++j) {
            char path[64];
            std::snprintf(path, sizeof path, "SOFTWARE\\Mozilla\\k%02d\\v%02d", i, j);
            m.reg_create_key(HKLM, path);
        }
    std::string deep = "SOFTWARE\\Mozilla\\k00\\v00";
    for (int level = 0; level < 510; ++level) deep += "\\d";
    m.reg_create_key(HKLM, deep);
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\k00\\v00\\Extensions", "Plugins", "C:\\Early");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\Zeta Browser\\2.0\\Extensions", "Plugins", "C:\\Late");
    m.reg_set_sz(HKLM, "SOFTWARE\\Netscape\\N\\Main", "Plugins Directory", "C:\\NS");
    m.place();
    EXPECT_TRUE(m.has_pair("C:\\Early"));
    EXPECT_TRUE(m.has_pair("C:\\Late"));
    EXPECT_TRUE(m.has_pair("C:\\NS"));
    EXPECT_LT(m.key_enumerations, 25000);
}

// The work stays bounded: a family key with more subkeys than the budget is
// enumerated only up to it; each family has a budget of its own.
TEST(PlacementBounds, KeysPastTheVisitBudgetAreNotWalked) {
    PlacementMachine m;
    m.add_folder("C:\\Early");
    m.add_folder("C:\\Late");
    m.add_folder("C:\\NS");
    // The six padded digits make the names sort in number order, so k000000 comes first and "Zeta"
    // comes after more keys than the budget covers.
    for (int i = 0; i < kMaxKeysVisited + 100; ++i) {
        char path[64];
        std::snprintf(path, sizeof path, "SOFTWARE\\Mozilla\\k%06d", i);
        m.reg_create_key(HKLM, path);
    }
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\k000000\\Extensions", "Plugins", "C:\\Early");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\Zeta\\Extensions", "Plugins", "C:\\Late");
    m.reg_set_sz(HKLM, "SOFTWARE\\Netscape\\N\\Main", "Plugins Directory", "C:\\NS");
    m.place();
    EXPECT_TRUE(m.has_pair("C:\\Early"));
    EXPECT_FALSE(m.has_file("C:\\Late\\nptsplug.dll"));
    EXPECT_TRUE(m.has_pair("C:\\NS")) << "each family has a budget of its own";
    // A search that was cut short is reported, with the family's key in place of a folder path, so
    // the unsearched browsers are not passed over in silence.
    EXPECT_THAT(m.reported, ElementsAre("HKEY_LOCAL_MACHINE\\SOFTWARE\\Mozilla (too many keys below it; the rest "
                                        "was not searched)"));
    // Two families, each with at most two calls for every key in its budget (one to list it, one
    // to meet the end of the list below it) and one more for the family's key.
    EXPECT_LE(m.key_enumerations, 2 * (2 * kMaxKeysVisited + 1));
}
