// What a script sees: the exit code of each kind of outcome, and the silent
// switch /S, which shows no message box and writes the messages to a log
// in the user's temporary folder instead.
#include "Machine.h"

#include <gmock/gmock.h>

using namespace ri;
using namespace ri::test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

const std::string kTemp = "C:\\Users\\user\\AppData\\Local\\Temp";
const std::string kLog = kTemp + "\\readerinstaller.log";

void firefox_folder(Machine& m, const std::string& folder) {
    m.reg_set_sz(HKEY_LOCAL_MACHINE_, "SOFTWARE\\Mozilla\\Firefox\\Extensions", "Plugins", folder);
}

}  // namespace

struct ExitCase {
    const char* name;
    void (*setup)(Machine&);
    Dword code;
};

std::ostream& operator<<(std::ostream& os, const ExitCase& c) { return os << c.name; }

class ExitCode : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitCode, NamesWhatCouldNotBeInstalled) {
    Machine m;
    m.components_act();
    GetParam().setup(m);
    run_installer(m);
    EXPECT_EQ(m.exit_code, GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExitCode,
    ::testing::Values(
        ExitCase{"fresh_install", [](Machine&) {}, exit_code::kDone},
        ExitCase{"up_to_date", [](Machine& m) { m.up_to_date(); }, exit_code::kDone},
        ExitCase{"newer_reader", [](Machine& m) { m.earlier_install(6000); }, exit_code::kDone},
        ExitCase{"already_running", [](Machine& m) { m.hold_mutex(text(kInstanceMutex)); }, exit_code::kAlreadyRunning},
        ExitCase{"plugin_folder_is_a_file",
                 [](Machine& m) {
                     m.put_file("C:\\notafolder", "a file");
                     firefox_folder(m, "C:\\notafolder");
                 },
                 exit_code::kPlugin},
        ExitCase{"plugin_in_windows_folder",
                 [](Machine& m) {
                     m.put_file(win("nptsplug.dll"), "old");
                     m.set_read_only(win("nptsplug.dll"));
                 },
                 exit_code::kPlugin},
        ExitCase{"control_read_only",
                 [](Machine& m) {
                     m.put_file(win("tsplugin.ocx"), "old");
                     m.set_read_only(win("tsplugin.ocx"));
                 },
                 exit_code::kControl},
        ExitCase{"reader_read_only",
                 [](Machine& m) {
                     m.put_file(win("ktbreader.exe"), "old");
                     m.set_read_only(win("ktbreader.exe"));
                 },
                 exit_code::kReader},
        ExitCase{"no_wininet", [](Machine& m) { m.remove_file("C:\\WINDOWS\\system32\\wininet.dll"); },
                 exit_code::kNoBrowser},
        ExitCase{"control_in_use",
                 [](Machine& m) {
                     m.put_file(win("tsplugin.ocx"), "loaded");
                     m.load_as_module(win("tsplugin.ocx"));
                 },
                 exit_code::kInUse},
        ExitCase{"windows_folder_missing",
                 [](Machine& m) { m.set_env("windir", "C:\\nowhere"); },
                 exit_code::kPlugin | exit_code::kControl | exit_code::kReader}),
    [](const auto& p) { return std::string(p.param.name); });

// Silent: the same outcome and exit code as with message boxes, none shown,
// and the log holds each message (caption, then text, CR LF line ends) and
// the exit code.
struct SilentCase {
    const char* name;
    void (*setup)(Machine&);
    std::string log;
};

std::ostream& operator<<(std::ostream& os, const SilentCase& c) { return os << c.name; }

class Silent : public ::testing::TestWithParam<SilentCase> {};

TEST_P(Silent, LogsWhatItWouldShow) {
    Machine shown, silent;
    for (Machine* m : {&shown, &silent}) {
        m->components_act();
        GetParam().setup(*m);
    }
    silent.put_file(kLog, "an earlier run's log, longer than this run's");
    run_installer(shown);
    run_installer(silent, true);
    EXPECT_THAT(silent.messages, IsEmpty());
    EXPECT_EQ(silent.exit_code, shown.exit_code);
    EXPECT_EQ(silent.files_in(kWin), shown.files_in(kWin));
    EXPECT_EQ(silent.command_lines(), shown.command_lines());
    EXPECT_EQ(silent.file_bytes(kLog), GetParam().log);
    std::string expected;
    for (const auto& message : shown.messages) expected += message.caption + "\n" + message.text + "\n\n";
    std::string logged = silent.file_bytes(kLog);
    for (std::size_t at; (at = logged.find("\r\n")) != std::string::npos;) logged.replace(at, 2, "\n");
    EXPECT_EQ(logged, expected + "Exit code " + std::to_string(shown.exit_code) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, Silent,
    ::testing::Values(
        SilentCase{"fresh_install", [](Machine&) {}, "Exit code 0\r\n"},
        SilentCase{"up_to_date", [](Machine& m) { m.up_to_date(); },
                   "KTB Reader Installer\r\nYour QVX Reader is already up-to-date\r\n\r\nExit code 0\r\n"},
        SilentCase{"already_running", [](Machine& m) { m.hold_mutex(text(kInstanceMutex)); },
                   "KTB Reader Installer\r\nThe KTB Reader Installer is already running.\r\n"
                   "Please wait until it has finished.\r\n\r\nExit code 1\r\n"},
        SilentCase{"control_read_only",
                   [](Machine& m) {
                       m.put_file(win("tsplugin.ocx"), "old");
                       m.set_read_only(win("tsplugin.ocx"));
                   },
                   "KTB Reader Installer\r\nThe QVX Reader could not be installed completely.\r\n"
                   "These files could not be written:\r\n\r\nC:\\WINDOWS\\tsplugin.ocx (access denied)\r\n\r\n"
                   "The files that were there before have been kept.\r\n"
                   "Please correct the cause and run the installer again.\r\n\r\nExit code 4\r\n"}),
    [](const auto& p) { return std::string(p.param.name); });

// A temporary folder that cannot take the log changes neither the install
// nor the exit code.
TEST(Silent, WithoutATemporaryFolderStillInstalls) {
    Machine m;
    m.set_temp_folder("C:\\missing\\");
    m.up_to_date();
    run_installer(m, true);
    EXPECT_THAT(m.messages, IsEmpty());
    EXPECT_EQ(m.exit_code, exit_code::kDone);
    EXPECT_FALSE(m.has_folder("C:\\missing"));
}

TEST(Silent, WithoutTheSwitchNoLogIsWritten) {
    Machine m;
    m.up_to_date();
    run_installer(m);
    EXPECT_FALSE(m.has_file(kLog));
    EXPECT_THAT(m.message_texts(), ElementsAre(text(messages::kM2Text)));
}

struct SwitchCase {
    const char* command_line;
    bool silent;
};

std::ostream& operator<<(std::ostream& os, const SwitchCase& c) { return os << c.command_line; }

class SilentSwitch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SilentSwitch, IsAWordAfterTheProgramsName) {
    EXPECT_EQ(has_silent_switch(w(GetParam().command_line).c_str()), GetParam().silent);
}

INSTANTIATE_TEST_SUITE_P(Table, SilentSwitch,
                         ::testing::Values(SwitchCase{"readerinstaller.exe", false},
                                           SwitchCase{"readerinstaller.exe /S", true},
                                           SwitchCase{"readerinstaller.exe /s", true},
                                           SwitchCase{"\"C:\\Down loads\\readerinstaller.exe\" /S", true},
                                           SwitchCase{"\"C:\\Down loads\\readerinstaller.exe\"", false},
                                           SwitchCase{"\"C:\\x /S\\readerinstaller.exe\"", false},
                                           SwitchCase{"C:\\x\\readerinstaller.exe\t/x  /S ", true},
                                           SwitchCase{"readerinstaller.exe /Silent", false},
                                           SwitchCase{"readerinstaller.exe /S/", false},
                                           SwitchCase{"readerinstaller.exe S", false},
                                           SwitchCase{"", false}));
