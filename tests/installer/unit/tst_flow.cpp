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
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique within the table.
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything; all they need
    // comes through the machine.
    void (*setup)(Machine&);
    bool update_needed;
};

// Lets GoogleTest print the case's name in a failure instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const GateCase& c) { return os << c.name; }

class VersionGate : public ::testing::TestWithParam<GateCase> {};

// Only the gate runs, so the flag is its own decision and no later step can have changed it. The
// key count must be back at zero in every case, including those where a key is denied or the value
// is malformed.
TEST_P(VersionGate, DecidesWhetherTheReaderIsOutdated) {
    Machine m;
    GetParam().setup(m);
    Installer installer(m);
    installer.version_gate();
    EXPECT_EQ(installer.flags().update_needed, GetParam().update_needed);
    EXPECT_EQ(m.open_keys(), 0);
}

// 5612 and 5613 mark the border: a reader at the carried Version or above is not outdated. The
// largest unsigned value guards the comparison, since read as a signed number it would be -1 and
// count as outdated. A Version that is absent, unreadable, or of another type or size counts as no
// installed reader, even where its bytes spell 5613.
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
                     // These bytes are 5613 in little-endian order (0x15ED), so the type alone is
                     // what disqualifies them. The length is given because the string would
                     // otherwise end at the first null.
                     m.reg_set_value(HKEY_LOCAL_MACHINE_, "SOFTWARE\\Classes\\.qvx", "Version", REG_BINARY_,
                                     std::string("\xED\x15\0\0", 4));
                 },
                 true},
        GateCase{"version_dword_2_bytes",
                 [](Machine& m) {
                     // The type is right and the two bytes would read as 5613, but a DWORD must
                     // have exactly four.
                     m.reg_set_value(HKEY_LOCAL_MACHINE_, "SOFTWARE\\Classes\\.qvx", "Version", REG_DWORD_,
                                     std::string("\xED\x15", 2));
                 },
                 true},
        GateCase{"version_dword_8_bytes",
                 [](Machine& m) {
                     // The first four bytes are a valid 5613; the surplus ones are what make the
                     // value unacceptable.
                     m.reg_set_value(HKEY_LOCAL_MACHINE_, "SOFTWARE\\Classes\\.qvx", "Version", REG_DWORD_,
                                     std::string("\xED\x15\0\0\0\0\0\0", 8));
                 },
                 true},
        GateCase{"version_big_endian",
                 [](Machine& m) {
                     // The same number with its bytes in the order this type calls for; it is not
                     // converted but treated as no Version.
                     m.reg_set_value(HKEY_LOCAL_MACHINE_, "SOFTWARE\\Classes\\.qvx", "Version",
                                     REG_DWORD_BIG_ENDIAN_, std::string("\0\0\x15\xED", 4));
                 },
                 true},
        GateCase{"qvx_key_denied",
                 [](Machine& m) {
                     // The Version is set to the carried one first, so only the refused access can
                     // make the reader count as outdated.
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
    // The program is named by its full path here, while the command line starts with the bare
    // name; both are checked because they are passed separately.
    EXPECT_EQ(m.processes[0].application, kRegsvr32);
    EXPECT_EQ(m.processes[0].command_line, register_line(win("tsplugin.ocx")));
    EXPECT_EQ(m.processes[1].application, win("ktbreader.exe"));
    EXPECT_EQ(m.processes[1].command_line, reader_line());
    EXPECT_TRUE(m.processes[1].waited);
    // The reader is waited for without limit, unlike the registration, whose wait is bounded by
    // kRegistrationWaitMs.
    EXPECT_EQ(m.processes[1].wait_milliseconds, INFINITE_);
    // The registration runs beside the reader: the run waits for it (a
    // bounded time) only at its end, so that the next run finds it done.
    EXPECT_GT(m.processes[1].started_at, m.processes[0].started_at);
    EXPECT_GT(m.processes[0].ended_wait_at, m.processes[1].ended_wait_at);
    EXPECT_EQ(m.processes[0].wait_milliseconds, kRegistrationWaitMs);
    EXPECT_THAT(m.messages, IsEmpty());
}

// The installed reader stays until the new one has installed itself in its
// place, and no second name of it is left behind.
TEST(Run, Version5612IsAFullInstall) {
    Machine m;
    m.earlier_install(5612);
    run_installer(m);
    EXPECT_EQ(m.file_bytes(win("nptsplug.dll")), kPlugin);
    EXPECT_EQ(m.file_bytes(win("nptsplug.xpt")), kTypelib);
    EXPECT_EQ(m.file_bytes(win("tsplugin.ocx")), kControl);
    EXPECT_EQ(m.file_bytes(win("ktbreader.exe")), kStandalone);
    EXPECT_EQ(m.file_bytes(win("tsplugin.exe")), kStandalone) << "the new reader replaced the old one";
    EXPECT_THAT(m.files_in(kWin), ::testing::UnorderedElementsAre("NPTSPLUG.DLL", "NPTSPLUG.XPT", "TSPLUGIN.OCX",
                                                                  "KTBREADER.EXE", "TSPLUGIN.EXE"));
    EXPECT_THAT(m.command_lines(), ElementsAre(register_line(win("tsplugin.ocx")), reader_line()));
    EXPECT_THAT(m.messages, IsEmpty());
    EXPECT_EQ(m.exit_code, exit_code::kDone);
}

// A reader newer than the one carried is left alone, whatever its files
// hold: nothing written, deleted, registered or started, Version kept.
TEST(Run, NewerReaderIsLeftAloneAndUpToDate) {
    Machine m;
    m.components_act();
    m.earlier_install(6000);
    const std::string browser = "C:\\Program Files\\Firefox\\plugins";
    m.put_file(browser + "\\nptsplug.dll", "newer plugin");
    m.reg_set_sz(HKEY_LOCAL_MACHINE_, "SOFTWARE\\Mozilla\\Firefox\\Extensions", "Plugins", browser);
    const std::vector<std::string> before = m.files_in(kWin);
    run_installer(m);
    EXPECT_THAT(m.message_texts(), ElementsAre(text(messages::kM2Text)));
    EXPECT_THAT(m.processes, IsEmpty());
    EXPECT_TRUE(m.copies.empty() && m.moves.empty());
    EXPECT_EQ(m.files_in(kWin), before);
    EXPECT_EQ(m.file_bytes(win("tsplugin.ocx")), "old control");
    EXPECT_EQ(m.file_bytes(browser + "\\nptsplug.dll"), "newer plugin");
    EXPECT_FALSE(m.has_file(browser + "\\nptsplug.xpt"));
    Key qvx{};
    ASSERT_EQ(m.RegOpenKeyExA(HKEY_LOCAL_MACHINE_, "SOFTWARE\\Classes\\.qvx", 0, &qvx), Long(ERROR_SUCCESS_));
    unsigned char data[4] = {};
    Dword type = 0, size = sizeof data;
    ASSERT_EQ(m.RegQueryValueExA(qvx, "Version", &type, data, &size), Long(ERROR_SUCCESS_));
    m.RegCloseKey(qvx);
    EXPECT_EQ(data[0] | data[1] << 8, 6000);
}

TEST(Run, UpToDateWithEverythingPresentShowsOnlyM2) {
    Machine m;
    m.up_to_date();
    run_installer(m);
    EXPECT_EQ(m.file_bytes(win("tsplugin.exe")), "installed reader");
    EXPECT_THAT(m.copies, IsEmpty()) << "nothing written";
    EXPECT_THAT(m.moves, IsEmpty()) << "nothing written";
    EXPECT_THAT(m.files_in(kWin), ::testing::UnorderedElementsAre("NPTSPLUG.DLL", "NPTSPLUG.XPT", "TSPLUGIN.OCX",
                                                                  "KTBREADER.EXE", "TSPLUGIN.EXE"));
    EXPECT_THAT(m.processes, IsEmpty());
    ASSERT_EQ(m.messages.size(), 1u);
    EXPECT_EQ(m.messages[0].caption, text(messages::kInstallerCaption));
    EXPECT_EQ(m.messages[0].text, "Your QVX Reader is already up-to-date");
    EXPECT_EQ(m.messages[0].owner, NO_OWNER);
    EXPECT_EQ(m.messages[0].type, MB_OK_);
}

// At Version 5613 a missing control is written and registered, and the run
// still ends with "already up-to-date": the reader itself was.
TEST(Run, UpToDateWithoutControlWritesAndRegistersItThenSaysUpToDate) {
    Machine m;
    m.up_to_date();
    m.remove_file(win("tsplugin.ocx"));
    run_installer(m);
    EXPECT_EQ(m.file_bytes(win("tsplugin.ocx")), kControl);
    EXPECT_THAT(m.command_lines(), ElementsAre(register_line(win("tsplugin.ocx"))));
    EXPECT_THAT(m.message_texts(), ElementsAre(text(messages::kM2Text)));
    EXPECT_EQ(m.exit_code, exit_code::kDone);
}

// Version 5613 is up to date only when each file is the one carried: a file
// with other bytes (left by an install that could not replace it) is
// written again, and only its step runs. Unless the reader itself had to be
// started, the run ends with "already up-to-date".
struct StaleCase {
    const char* name;
    const char* file;
    std::vector<std::string> commands;  // what the run starts
    bool up_to_date;                    // M2 at the end
};

std::ostream& operator<<(std::ostream& os, const StaleCase& c) { return os << c.name; }

class StaleFileAtVersion5613 : public ::testing::TestWithParam<StaleCase> {};

TEST_P(StaleFileAtVersion5613, IsReplacedAndTheRunSaysNotUpToDate) {
    Machine m;
    m.up_to_date();
    m.put_file(win(GetParam().file), "earlier bytes");
    run_installer(m);
    EXPECT_EQ(m.file_bytes(win("nptsplug.dll")), kPlugin);
    EXPECT_EQ(m.file_bytes(win("nptsplug.xpt")), kTypelib);
    EXPECT_EQ(m.file_bytes(win("tsplugin.ocx")), kControl);
    EXPECT_EQ(m.file_bytes(win("ktbreader.exe")), kStandalone);
    EXPECT_EQ(m.command_lines(), GetParam().commands);
    EXPECT_EQ(m.message_texts(), GetParam().up_to_date ? std::vector<std::string>{text(messages::kM2Text)}
                                                       : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, StaleFileAtVersion5613,
    ::testing::Values(StaleCase{"plugin", "nptsplug.dll", {}, true}, StaleCase{"typelib", "nptsplug.xpt", {}, true},
                      StaleCase{"control", "tsplugin.ocx", {register_line(win("tsplugin.ocx"))}, true},
                      StaleCase{"standalone", "ktbreader.exe", {reader_line()}, false}),
    [](const auto& p) { return std::string(p.param.name); });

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
    EXPECT_THAT(m.processes, IsEmpty()) << "steps 4 and 5 follow their own tests";
    EXPECT_THAT(m.message_texts(), ElementsAre(text(messages::kM2Text)));
}

// The plug-in copies already placed count too: a plug-in folder without the
// carried pair (a browser installed later, a copy that failed) or with a
// fallback pair left beside it makes the run place the pair again.
TEST(Run, UpToDateButAPluginFolderWithoutThePairPlacesIt) {
    Machine m;
    m.up_to_date();
    m.reg_set_sz(HKEY_LOCAL_MACHINE_, "SOFTWARE\\Mozilla\\A\\Extensions", "Plugins", "C:\\A");
    m.reg_set_sz(HKEY_LOCAL_MACHINE_, "SOFTWARE\\Mozilla\\B\\Extensions", "Plugins", "C:\\B");
    m.put_file("C:\\A\\nptsplug.dll", kPlugin);
    m.put_file("C:\\A\\nptsplug.xpt", kTypelib);
    m.put_file("C:\\A\\nptsplug1.dll", "fallback");
    m.put_file("C:\\B\\nptsplug.dll", kPlugin);
    m.put_file("C:\\B\\nptsplug.xpt", "earlier typelib");
    run_installer(m);
    EXPECT_FALSE(m.has_file("C:\\A\\nptsplug1.dll"));
    EXPECT_EQ(m.file_bytes("C:\\B\\nptsplug.xpt"), kTypelib);
    EXPECT_THAT(m.processes, IsEmpty());
    EXPECT_THAT(m.message_texts(), ElementsAre(text(messages::kM2Text)));
    m.moves.clear();
    run_installer(m);
    EXPECT_THAT(m.moves, IsEmpty()) << "the next run finds nothing to do";
}

// ktbreader.exe is still there with the carried bytes. It is the missing tsplugin.exe alone that
// makes the run write the standalone reader again and start it.
TEST(Run, UpToDateWithoutStandaloneSkipsStepsThreeAndFour) {
    Machine m;
    m.up_to_date();
    m.remove_file(win("tsplugin.exe"));
    // Held but readable, so present: step 4 would give M3 if it ran.
    m.hold_file(win("tsplugin.ocx"), GENERIC_READ_, FILE_SHARE_READ_);
    run_installer(m);
    // Files reach their final names by a move, so the list of moves shows what was written.
    ASSERT_EQ(m.moves.size(), 1u) << "only the reader is written";
    EXPECT_EQ(m.moves[0].target, win("ktbreader.exe"));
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
    EXPECT_EQ(m.messages[1].text, text(messages::kM2Text));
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
    EXPECT_THAT(m.message_texts(), ElementsAre(text(messages::kM1Text)));
    EXPECT_FALSE(flags.control_in_use);
    EXPECT_FALSE(flags.plugin_in_use);
}

// wininet.dll (and what it imports) comes from the system folder only, with
// the search flags, or where the system lacks them, by its full path; a
// DLL planted in the installer's own folder is never loaded.
struct WininetCase {
    const char* name;
    // False stands for a system that refuses LOAD_LIBRARY_SEARCH_SYSTEM32 with
    // ERROR_INVALID_PARAMETER.
    bool search_flags;
    bool in_system_folder;
    // The exact requests in order. One that succeeds is recorded with the full path of the file
    // loaded, one that fails with the name that was asked for.
    std::vector<std::pair<std::string, Dword>> requests;  // name, LoadLibraryExA flags
};

std::ostream& operator<<(std::ostream& os, const WininetCase& c) { return os << c.name; }

class Wininet : public ::testing::TestWithParam<WininetCase> {};

TEST_P(Wininet, IsLoadedFromTheSystemFolderOnly) {
    const WininetCase& c = GetParam();
    Machine m;
    m.set_search_flags_supported(c.search_flags);
    if (!c.in_system_folder) m.remove_file("C:\\WINDOWS\\system32\\wininet.dll");
    m.put_file("C:\\Downloads\\wininet.dll", "planted");  // the installer's own folder
    run_installer(m);
    std::vector<std::pair<std::string, Dword>> requests;
    for (const auto& r : m.library_requests) {
        requests.emplace_back(r.name, r.flags);
        if (r.loaded) {
            EXPECT_EQ(r.name, "C:\\WINDOWS\\system32\\wininet.dll");
        }
    }
    EXPECT_EQ(requests, c.requests);
    if (c.in_system_folder) {
        EXPECT_THAT(m.messages, IsEmpty());
    } else {
        EXPECT_THAT(m.message_texts(), ElementsAre(text(messages::kM1Text)));
    }
}

// The first request when it fails, either because the DLL is missing or because the system refuses
// the flag.
const std::pair<std::string, Dword> kSearchSystem32{"wininet.dll", LOAD_LIBRARY_SEARCH_SYSTEM32_};
INSTANTIATE_TEST_SUITE_P(
    Table, Wininet,
    ::testing::Values(
        WininetCase{"present", true, true, {{"C:\\WINDOWS\\system32\\wininet.dll", LOAD_LIBRARY_SEARCH_SYSTEM32_}}},
        WininetCase{"missing", true, false, {kSearchSystem32}},
        WininetCase{"no_search_flags_present",
                    false,
                    true,
                    {kSearchSystem32, {"C:\\WINDOWS\\system32\\wininet.dll", 0}}},
        WininetCase{"no_search_flags_missing",
                    false,
                    false,
                    {kSearchSystem32, {"C:\\WINDOWS\\system32\\wininet.dll", 0}}}),
    [](const auto& p) { return std::string(p.param.name); });

// One installer at a time: a second one says so and changes nothing.
TEST(Run, SecondInstallerSaysTheFirstIsRunningAndDoesNothing) {
    Machine m;
    m.earlier_install(5612);
    m.hold_mutex(text(kInstanceMutex));
    run_installer(m);
    EXPECT_EQ(m.file_bytes(win("nptsplug.dll")), "old plugin");
    EXPECT_THAT(m.moves, IsEmpty());
    EXPECT_THAT(m.processes, IsEmpty());
    EXPECT_THAT(m.library_requests, IsEmpty());
    ASSERT_EQ(m.messages.size(), 1u);
    EXPECT_EQ(m.messages[0].caption, text(messages::kInstallerCaption));
    EXPECT_EQ(m.messages[0].text, "The KTB Reader Installer is already running.\nPlease wait until it has finished.");
}

TEST(Run, TheInstanceMutexIsReleasedAtTheEnd) {
    Machine m;
    Installer installer(m);
    installer.run();
    EXPECT_FALSE(m.has_mutex(text(kInstanceMutex)));
    EXPECT_EQ(m.open_installer_handles(), 0);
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
    EXPECT_EQ(m.messages[0].text, text(messages::kM3Text));
    EXPECT_EQ(m.messages[1].text, text(messages::kM4Text));
    EXPECT_EQ(m.messages[0].caption, text(messages::kInstallerCaption));
    EXPECT_EQ(m.messages[1].caption, text(messages::kInstallerCaption));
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
    EXPECT_THAT(m.message_texts(), ElementsAre(text(messages::kM4Text)));
}

TEST(Run, MissingStandaloneStartsNothingButInUseMessagesFollow) {
    Machine m;
    m.remove_resource("STANDALONE");
    m.put_file(win("tsplugin.ocx"), "old control");
    m.hold_file(win("tsplugin.ocx"), GENERIC_READ_, 0);
    run_installer(m);
    EXPECT_FALSE(m.has_file(win("ktbreader.exe")));
    for (const auto& p : m.processes) EXPECT_EQ(p.application, kRegsvr32);
    EXPECT_THAT(m.message_texts(), ElementsAre(text(messages::kM3Text)));
}

// Without the plug-in carried there is no pair to place, and a copy that
// cannot happen is not a plug-in in use.
TEST(Run, MissingPluginResourcesWriteAndPlaceNothing) {
    Machine m;
    m.remove_resource("NETSCAPE");
    m.remove_resource("NSXPT");
    m.reg_set_sz(HKEY_LOCAL_MACHINE_, "SOFTWARE\\Mozilla\\Firefox\\Extensions", "Plugins", "C:\\FF");
    // The folder exists, so finding it empty afterwards cannot be put down to a missing target.
    m.add_folder("C:\\FF");
    const RunFlags flags = run_installer(m);
    EXPECT_FALSE(m.has_file(win("nptsplug.dll")));
    EXPECT_THAT(m.files_in("C:\\FF"), IsEmpty());
    EXPECT_FALSE(flags.plugin_in_use);
    EXPECT_THAT(m.messages, IsEmpty());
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
    EXPECT_THAT(m.message_texts(), ElementsAre(text(messages::kM2Text)));
}

// ---- paths ---------------------------------------------------------------

TEST(Paths, AWindowsFolderWithABlankIsQuotedAndNamedByFullPath) {
    Machine m;
    m.set_env("windir", "C:\\My Windows");
    m.add_folder("C:\\My Windows");
    // The system folder moves along with the Windows folder, so regsvr32.exe and wininet.dll have
    // to be supplied there; otherwise the browser check would fail and no control would be
    // registered.
    m.set_system_directory("C:\\My Windows\\system32");
    m.put_file("C:\\My Windows\\system32\\regsvr32.exe", "MZ");
    m.put_file("C:\\My Windows\\system32\\wininet.dll", "MZ");
    run_installer(m);
    ASSERT_EQ(m.processes.size(), 2u);
    EXPECT_EQ(m.processes[0].application, "C:\\My Windows\\system32\\regsvr32.exe");
    EXPECT_EQ(m.processes[0].command_line, "regsvr32.exe /s \"C:\\My Windows\\tsplugin.ocx\"");
    EXPECT_EQ(m.processes[1].application, "C:\\My Windows\\ktbreader.exe");
    // Without the quotes the command line would break at the blank. The program's path is passed
    // on its own and therefore needs none.
    EXPECT_EQ(m.processes[1].command_line, "\"C:\\My Windows\\ktbreader.exe\"");
}

TEST(Paths, WindirIsReadWithoutRegardToCase) {
    Machine m;
    m.unset_env("windir");
    m.set_env("WINDIR", "C:\\Other");
    m.add_folder("C:\\Other");
    Installer installer(m);
    EXPECT_EQ(text(installer.windows_folder()), "C:\\Other");
}

// The fallback asks the system for its Windows folder, so the files must land in C:\WINNT and not
// in a fixed default.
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
    // Guards the sums the test rests on: 3 + 243 = 246, plus 13 for the control's name with its
    // backslash is 259, the longest that fits with the null in MAX_PATH. The reader's name takes
    // 14 and gives 260.
    ASSERT_EQ(folder.size(), 246u);
    m.set_env("windir", folder);
    m.add_folder(folder);
    run_installer(m);
    EXPECT_TRUE(m.has_file(folder + "\\nptsplug.dll"));
    EXPECT_TRUE(m.has_file(folder + "\\tsplugin.ocx"));
    EXPECT_FALSE(m.has_file(folder + "\\ktbreader.exe"));
    // The reader that could not be written is not started either, which leaves the registration as
    // the only command.
    EXPECT_THAT(m.command_lines(), ElementsAre(register_line(folder + "\\tsplugin.ocx")));
}

TEST(Paths, WindirTooLongForABufferWritesNothing) {
    Machine m;
    // 303 characters, more than any path buffer holds. This is not treated like an unset variable:
    // a fallback to the system's folder would have started the registration and the reader.
    m.set_env("windir", "C:\\" + std::string(300, 'w'));
    run_installer(m);
    EXPECT_THAT(m.processes, IsEmpty());
    EXPECT_THAT(m.messages, IsEmpty());
}

TEST(Paths, JoinPathAddsOneBackslashAndRefusesOverlongResults) {
    Char out[MAX_PATH_];
    EXPECT_TRUE(join_path(out, u"C:\\A", u"f.dll"));
    EXPECT_EQ(text(out), "C:\\A\\f.dll");
    EXPECT_TRUE(join_path(out, u"C:\\", u"f.dll"));
    EXPECT_EQ(text(out), "C:\\f.dll");
    EXPECT_FALSE(join_path(out, u"", u"f.dll"));
    const std::u16string fits(259 - 6, u'a');  // + "\f.dll" = 259
    EXPECT_TRUE(join_path(out, fits.c_str(), u"f.dll"));
    EXPECT_FALSE(join_path(out, (fits + u"a").c_str(), u"f.dll"));
    EXPECT_EQ(text(out), "");
}
