// The install pass on the fake machine: version gate, browser check, skip
// rules, the reader control's fallback names and registration, the
// standalone reader, and the messages with their order and conditions.
#include "Machine.h"

#include <gmock/gmock.h>

using namespace ri;
using namespace ri::test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// ---- version gate --------------------------------------------------------

struct GateCase {
    const char* name;
    void (*setup)(Machine&);
    bool update_needed;
};

std::ostream& operator<<(std::ostream& os, const GateCase& c) { return os << c.name; }

class VersionGate : public ::testing::TestWithParam<GateCase> {};

TEST_P(VersionGate, DecidesWhetherTheReaderIsOutdated) {
    Machine m;
    GetParam().setup(m);
    Installer installer(m);
    installer.version_gate();
    EXPECT_EQ(installer.flags().update_needed, GetParam().update_needed);
    EXPECT_EQ(m.open_keys(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VersionGate,
    ::testing::Values(
        GateCase{"no_qvx_key", [](Machine&) {}, true},
        GateCase{"version_5612", [](Machine& m) { m.installed_version(5612); }, true},
        GateCase{"version_5613", [](Machine& m) { m.installed_version(5613); }, false},
        GateCase{"version_0", [](Machine& m) { m.installed_version(0); }, true},
        GateCase{"version_max_unsigned", [](Machine& m) { m.installed_version(0xFFFFFFFFu); }, false},
        GateCase{"version_missing",
                 [](Machine& m) { m.reg_create_key(HKEY_LOCAL_MACHINE_, "SOFTWARE\\Classes\\.qvx"); }, true},
        GateCase{"version_as_string",
                 [](Machine& m) { m.reg_set_sz(HKEY_LOCAL_MACHINE_, "SOFTWARE\\Classes\\.qvx", "Version", "5613"); },
                 true},
        GateCase{"version_binary_4_bytes",
                 [](Machine& m) {
                     m.reg_set_value(HKEY_LOCAL_MACHINE_, "SOFTWARE\\Classes\\.qvx", "Version", REG_BINARY_,
                                     std::string("\xED\x15\0\0", 4));
                 },
                 true},
        GateCase{"version_dword_2_bytes",
                 [](Machine& m) {
                     m.reg_set_value(HKEY_LOCAL_MACHINE_, "SOFTWARE\\Classes\\.qvx", "Version", REG_DWORD_,
                                     std::string("\xED\x15", 2));
                 },
                 true},
        GateCase{"version_dword_8_bytes",
                 [](Machine& m) {
                     m.reg_set_value(HKEY_LOCAL_MACHINE_, "SOFTWARE\\Classes\\.qvx", "Version", REG_DWORD_,
                                     std::string("\xED\x15\0\0\0\0\0\0", 8));
                 },
                 true},
        GateCase{"version_big_endian",
                 [](Machine& m) {
                     m.reg_set_value(HKEY_LOCAL_MACHINE_, "SOFTWARE\\Classes\\.qvx", "Version",
                                     REG_DWORD_BIG_ENDIAN_, std::string("\0\0\x15\xED", 4));
                 },
                 true},
        GateCase{"qvx_key_denied",
                 [](Machine& m) {
                     m.installed_version(5613);
                     m.reg_deny(HKEY_LOCAL_MACHINE_, "SOFTWARE\\Classes\\.qvx");
                 },
                 true},
        GateCase{"classes_key_denied",
                 [](Machine& m) {
                     m.installed_version(5613);
                     m.reg_deny(HKEY_LOCAL_MACHINE_, "SOFTWARE\\Classes");
                 },
                 true}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- whole runs ----------------------------------------------------------

TEST(Run, FreshInstallWritesRegistersAndStartsTheReader) {
    Machine m;
    const RunFlags flags = run_installer(m);
    EXPECT_TRUE(flags.update_needed);
    EXPECT_EQ(m.file_bytes(win("nptsplug.dll")), kPlugin);
    EXPECT_EQ(m.file_bytes(win("nptsplug.xpt")), kTypelib);
    EXPECT_EQ(m.file_bytes(win("tsplugin.ocx")), kControl);
    EXPECT_EQ(m.file_bytes(win("ktbreader.exe")), kStandalone);
    ASSERT_EQ(m.processes.size(), 2u);
    EXPECT_EQ(m.processes[0].application, kRegsvr32);
    EXPECT_EQ(m.processes[0].command_line, register_line(win("tsplugin.ocx")));
    EXPECT_FALSE(m.processes[0].waited);
    EXPECT_EQ(m.processes[1].application, win("ktbreader.exe"));
    EXPECT_EQ(m.processes[1].command_line, reader_line());
    EXPECT_TRUE(m.processes[1].waited);
    EXPECT_THAT(m.messages, IsEmpty());
}

TEST(Run, Version5612IsAFullInstall) {
    Machine m;
    m.up_to_date();
    m.installed_version(5612);
    run_installer(m);
    EXPECT_EQ(m.file_bytes(win("nptsplug.dll")), kPlugin);
    EXPECT_EQ(m.file_bytes(win("tsplugin.ocx")), kControl);
    EXPECT_FALSE(m.has_file(win("tsplugin.exe"))) << "the old standalone reader is deleted";
    EXPECT_THAT(m.command_lines(), ElementsAre(register_line(win("tsplugin.ocx")), reader_line()));
    EXPECT_THAT(m.messages, IsEmpty());
}

TEST(Run, UpToDateWithEverythingPresentShowsOnlyM2) {
    Machine m;
    m.up_to_date();
    run_installer(m);
    EXPECT_EQ(m.file_bytes(win("nptsplug.dll")), "old plugin");
    EXPECT_EQ(m.file_bytes(win("tsplugin.ocx")), "old control");
    EXPECT_EQ(m.file_bytes(win("tsplugin.exe")), "old reader");
    EXPECT_FALSE(m.has_file(win("nptsplug.xpt")));
    EXPECT_FALSE(m.has_file(win("ktbreader.exe")));
    EXPECT_THAT(m.processes, IsEmpty());
    ASSERT_EQ(m.messages.size(), 1u);
    EXPECT_EQ(m.messages[0].caption, messages::kInstallerCaption);
    EXPECT_EQ(m.messages[0].text, "Your QVX Reader is already up-to-date");
    EXPECT_EQ(m.messages[0].owner, NO_OWNER);
    EXPECT_EQ(m.messages[0].type, MB_OK_);
}

TEST(Run, UpToDateWithoutControlWritesAndRegistersItThenM2) {
    Machine m;
    m.up_to_date();
    m.remove_file(win("tsplugin.ocx"));
    run_installer(m);
    EXPECT_EQ(m.file_bytes(win("tsplugin.ocx")), kControl);
    EXPECT_EQ(m.file_bytes(win("nptsplug.dll")), "old plugin");
    EXPECT_THAT(m.command_lines(), ElementsAre(register_line(win("tsplugin.ocx"))));
    EXPECT_THAT(m.message_texts(), ElementsAre(messages::kM2Text));
}

TEST(Run, UpToDateWithoutPluginWritesThePairAndPlacesIt) {
    Machine m;
    m.up_to_date();
    m.remove_file(win("nptsplug.dll"));
    m.reg_set_sz(HKEY_LOCAL_MACHINE_, "SOFTWARE\\Mozilla\\Firefox\\Extensions", "Plugins", "C:\\FF\\plugins");
    m.add_folder("C:\\FF\\plugins");
    run_installer(m);
    EXPECT_EQ(m.file_bytes(win("nptsplug.dll")), kPlugin);
    EXPECT_EQ(m.file_bytes(win("nptsplug.xpt")), kTypelib);
    EXPECT_EQ(m.file_bytes("C:\\FF\\plugins\\nptsplug.dll"), kPlugin);
    EXPECT_EQ(m.file_bytes("C:\\FF\\plugins\\nptsplug.xpt"), kTypelib);
    EXPECT_EQ(m.file_bytes(win("tsplugin.ocx")), "old control") << "step 4 follows its own test";
    EXPECT_THAT(m.processes, IsEmpty());
    EXPECT_THAT(m.message_texts(), ElementsAre(messages::kM2Text));
}

TEST(Run, UpToDateWithoutStandaloneSkipsStepsThreeAndFour) {
    Machine m;
    m.up_to_date();
    m.remove_file(win("tsplugin.exe"));
    // Held but readable, so present: step 4 would give M3 if it ran.
    m.hold_file(win("tsplugin.ocx"), GENERIC_READ_, FILE_SHARE_READ_);
    run_installer(m);
    EXPECT_FALSE(m.has_file(win("nptsplug.xpt")));
    EXPECT_EQ(m.file_bytes(win("ktbreader.exe")), kStandalone);
    EXPECT_THAT(m.command_lines(), ElementsAre(reader_line()));
    EXPECT_THAT(m.messages, IsEmpty());
}

TEST(Run, NoWininetUpToDateShowsM1ThenM2) {
    Machine m;
    m.up_to_date();
    m.remove_file("C:\\WINDOWS\\system32\\wininet.dll");
    run_installer(m);
    ASSERT_EQ(m.messages.size(), 2u);
    EXPECT_EQ(m.messages[0].caption, "This software requires Internet Explorer");
    EXPECT_EQ(m.messages[0].text,
              "To view Tessary Books inside a browser, the QVX Reader requires\n"
              "an up-to-date version of Internet Explorer (v4 or above).\n\n"
              "Please upgrade Internet Explorer and then re-install the Reader.");
    EXPECT_EQ(m.messages[0].type, MB_OK_);
    EXPECT_EQ(m.messages[0].owner, NO_OWNER);
    EXPECT_EQ(m.messages[1].text, messages::kM2Text);
}

TEST(Run, NoWininetOutdatedSkipsPluginAndControlAndShowsNoInUseMessage) {
    Machine m;
    m.remove_file("C:\\WINDOWS\\system32\\wininet.dll");
    m.put_file(win("tsplugin.ocx"), "old control");
    m.hold_file(win("tsplugin.ocx"), GENERIC_READ_, 0);
    m.reg_set_sz(HKEY_LOCAL_MACHINE_, "SOFTWARE\\Mozilla\\Firefox\\Extensions", "Plugins", "C:\\missing");
    const RunFlags flags = run_installer(m);
    EXPECT_FALSE(m.has_file(win("nptsplug.dll")));
    EXPECT_EQ(m.file_bytes(win("tsplugin.ocx")), "old control");
    EXPECT_EQ(m.file_bytes(win("ktbreader.exe")), kStandalone);
    EXPECT_THAT(m.command_lines(), ElementsAre(reader_line()));
    EXPECT_THAT(m.message_texts(), ElementsAre(messages::kM1Text));
    EXPECT_FALSE(flags.control_in_use);
    EXPECT_FALSE(flags.plugin_in_use);
}

TEST(Run, WininetIsLoadedFromTheSystemFolderOnly) {
    Machine m;
    m.remove_file("C:\\WINDOWS\\system32\\wininet.dll");
    m.put_file("C:\\Downloads\\wininet.dll", "planted");  // the installer's own folder
    run_installer(m);
    EXPECT_THAT(m.library_requests, ElementsAre("C:\\WINDOWS\\system32\\wininet.dll"));
    EXPECT_THAT(m.message_texts(), ElementsAre(messages::kM1Text));
}

TEST(Run, InUseMessagesFollowTheStandaloneReaderM3BeforeM4) {
    Machine m;
    m.put_file(win("tsplugin.ocx"), "old control");
    m.hold_file(win("tsplugin.ocx"), GENERIC_READ_, 0);
    m.reg_set_sz(HKEY_LOCAL_MACHINE_, "SOFTWARE\\Mozilla\\Firefox\\Extensions", "Plugins", "C:\\FF");
    m.put_file("C:\\FF\\nptsplug.dll", "loaded plugin");
    m.hold_file("C:\\FF\\nptsplug.dll", GENERIC_READ_, FILE_SHARE_READ_);
    const RunFlags flags = run_installer(m);
    EXPECT_TRUE(flags.control_in_use);
    EXPECT_TRUE(flags.plugin_in_use);
    ASSERT_EQ(m.messages.size(), 2u);
    EXPECT_EQ(m.messages[0].text, messages::kM3Text);
    EXPECT_EQ(m.messages[1].text, messages::kM4Text);
    EXPECT_EQ(m.messages[0].caption, messages::kInstallerCaption);
    EXPECT_EQ(m.messages[1].caption, messages::kInstallerCaption);
    const auto& reader = m.processes.back();
    ASSERT_EQ(reader.application, win("ktbreader.exe"));
    EXPECT_GT(m.messages[0].shown_at, reader.ended_wait_at);
}

TEST(Run, OnlyM4WhenOnlyThePluginIsHeld) {
    Machine m;
    m.reg_set_sz(HKEY_LOCAL_MACHINE_, "SOFTWARE\\Mozilla\\Firefox\\Extensions", "Plugins", "C:\\FF");
    m.put_file("C:\\FF\\nptsplug.dll", "loaded plugin");
    m.load_as_module("C:\\FF\\nptsplug.dll");
    run_installer(m);
    EXPECT_THAT(m.message_texts(), ElementsAre(messages::kM4Text));
}

TEST(Run, MissingStandaloneStartsNothingButInUseMessagesFollow) {
    Machine m;
    m.remove_resource("STANDALONE");
    m.put_file(win("tsplugin.ocx"), "old control");
    m.hold_file(win("tsplugin.ocx"), GENERIC_READ_, 0);
    run_installer(m);
    EXPECT_FALSE(m.has_file(win("ktbreader.exe")));
    for (const auto& p : m.processes) EXPECT_EQ(p.application, kRegsvr32);
    EXPECT_THAT(m.message_texts(), ElementsAre(messages::kM3Text));
}

TEST(Run, MissingPluginResourcesWriteNothingButPlacementStillRuns) {
    Machine m;
    m.remove_resource("NETSCAPE");
    m.remove_resource("NSXPT");
    m.reg_set_sz(HKEY_LOCAL_MACHINE_, "SOFTWARE\\Mozilla\\Firefox\\Extensions", "Plugins", "C:\\FF");
    m.add_folder("C:\\FF");
    const RunFlags flags = run_installer(m);
    EXPECT_FALSE(m.has_file(win("nptsplug.dll")));
    EXPECT_TRUE(flags.plugin_in_use) << "the copy from a missing source fails";
    EXPECT_THAT(m.message_texts(), ElementsAre(messages::kM4Text));
}

TEST(Run, StandaloneThatLeavesTsPluginExeMakesTheNextRunUpToDate) {
    Machine m;
    m.on_process_start = [](FakePlatform& f, const FakePlatform::ProcessRecord& p) {
        if (p.application == win("ktbreader.exe")) f.put_file(win("tsplugin.exe"), "reader");
        if (p.command_line.rfind("regsvr32.exe /s ", 0) == 0)
            f.reg_set_dword(HKEY_LOCAL_MACHINE_, "SOFTWARE\\Classes\\.qvx", "Version", 5613);
    };
    run_installer(m);
    EXPECT_THAT(m.messages, IsEmpty());
    m.processes.clear();
    run_installer(m);
    EXPECT_THAT(m.processes, IsEmpty());
    EXPECT_THAT(m.message_texts(), ElementsAre(messages::kM2Text));
}

// ---- paths ---------------------------------------------------------------

TEST(Paths, AWindowsFolderWithABlankIsQuotedAndNamedByFullPath) {
    Machine m;
    m.set_env("windir", "C:\\My Windows");
    m.add_folder("C:\\My Windows");
    m.set_system_directory("C:\\My Windows\\system32");
    m.put_file("C:\\My Windows\\system32\\regsvr32.exe", "MZ");
    m.put_file("C:\\My Windows\\system32\\wininet.dll", "MZ");
    run_installer(m);
    ASSERT_EQ(m.processes.size(), 2u);
    EXPECT_EQ(m.processes[0].application, "C:\\My Windows\\system32\\regsvr32.exe");
    EXPECT_EQ(m.processes[0].command_line, "regsvr32.exe /s \"C:\\My Windows\\tsplugin.ocx\"");
    EXPECT_EQ(m.processes[1].application, "C:\\My Windows\\ktbreader.exe");
    EXPECT_EQ(m.processes[1].command_line, "\"C:\\My Windows\\ktbreader.exe\"");
}

TEST(Paths, WindirIsReadWithoutRegardToCase) {
    Machine m;
    m.unset_env("windir");
    m.set_env("WINDIR", "C:\\Other");
    m.add_folder("C:\\Other");
    Installer installer(m);
    EXPECT_STREQ(installer.windows_folder(), "C:\\Other");
}

TEST(Paths, UnsetWindirFallsBackToTheSystemsWindowsFolder) {
    Machine m;
    m.unset_env("windir");
    m.set_windows_directory("C:\\WINNT");
    m.add_folder("C:\\WINNT");
    run_installer(m);
    EXPECT_EQ(m.file_bytes("C:\\WINNT\\tsplugin.ocx"), kControl);
    EXPECT_EQ(m.file_bytes("C:\\WINNT\\ktbreader.exe"), kStandalone);
}

TEST(Paths, PathsOverMaxPathAreSkipped) {
    Machine m;
    // 246 characters: "\tsplugin.exe" fits in 259, "\tsplugin1.ocx" and "\ktbreader.exe" do not.
    const std::string folder = "C:\\" + std::string(243, 'w');
    ASSERT_EQ(folder.size(), 246u);
    m.set_env("windir", folder);
    m.add_folder(folder);
    run_installer(m);
    EXPECT_TRUE(m.has_file(folder + "\\nptsplug.dll"));
    EXPECT_TRUE(m.has_file(folder + "\\tsplugin.ocx"));
    EXPECT_FALSE(m.has_file(folder + "\\ktbreader.exe"));
    EXPECT_THAT(m.command_lines(), ElementsAre(register_line(folder + "\\tsplugin.ocx")));
}

TEST(Paths, WindirTooLongForABufferWritesNothing) {
    Machine m;
    m.set_env("windir", "C:\\" + std::string(300, 'w'));
    run_installer(m);
    EXPECT_THAT(m.processes, IsEmpty());
    EXPECT_THAT(m.messages, IsEmpty());
}

TEST(Paths, JoinPathAddsOneBackslashAndRefusesOverlongResults) {
    char out[MAX_PATH_];
    EXPECT_TRUE(join_path(out, "C:\\A", "f.dll"));
    EXPECT_STREQ(out, "C:\\A\\f.dll");
    EXPECT_TRUE(join_path(out, "C:\\", "f.dll"));
    EXPECT_STREQ(out, "C:\\f.dll");
    EXPECT_FALSE(join_path(out, "", "f.dll"));
    const std::string fits(259 - 6, 'a');  // + "\f.dll" = 259
    EXPECT_TRUE(join_path(out, fits.c_str(), "f.dll"));
    EXPECT_FALSE(join_path(out, (fits + "a").c_str(), "f.dll"));
    EXPECT_STREQ(out, "");
}
