// The standalone reader during an upgrade: the installed tsplugin.exe stays
// until the new reader has installed itself in its place, the reader's exit
// and tsplugin.exe are checked after it ends, and a reader that could not
// install itself leaves the earlier one and is named in the closing message.
#include "Machine.h"

#include <gmock/gmock.h>

using namespace ri;
using namespace ri::test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace {

std::string reader_not_installed(const std::string& reason, bool kept) {
    return "The QVX Reader could not be installed completely.\nThese files could not be written:\n\n" +
           win("tsplugin.exe") + " (" + reason + ")\n\n" +
           (kept ? "The files that were there before have been kept.\n" : "") +
           "Please correct the cause and run the installer again.";
}

// What the started reader does instead of installing itself.
void reader_fails(Machine& m, Dword exitCode, bool removesInstalled) {
    m.on_process_start = [exitCode, removesInstalled](FakePlatform& f, const FakePlatform::ProcessRecord& p) {
        if (p.application != win("ktbreader.exe")) return;
        if (removesInstalled) f.remove_file(win("tsplugin.exe"));
        f.processes.back().exit_code = exitCode;
    };
}

// Only the earlier reader on a disk with room for the files the installer
// writes, and not for the reader's own copy of itself.
void nearly_full(Machine& m) {
    for (const char* name : {"nptsplug.dll", "nptsplug.xpt", "tsplugin.ocx", "ktbreader.exe"}) m.remove_file(win(name));
    m.set_disk_free(kPlugin.size() + kTypelib.size() + kControl.size() + kStandalone.size() + kStandalone.size() - 1);
}

}  // namespace

struct FailedReaderCase {
    const char* name;
    void (*setup)(Machine&);
};

std::ostream& operator<<(std::ostream& os, const FailedReaderCase& c) { return os << c.name; }

class ReaderThatCannotInstallItself : public ::testing::TestWithParam<FailedReaderCase> {};

// An earlier reader (5612): whatever way the new reader fails, the earlier
// tsplugin.exe is there after the run, the message says so, and each run
// after it tries and says so again (never "up to date").
TEST_P(ReaderThatCannotInstallItself, KeepsTheEarlierReaderAndSaysSo) {
    Machine m;
    m.earlier_install(5612);
    GetParam().setup(m);
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        m.messages.clear();
        m.processes.clear();
        run_installer(m);
        EXPECT_EQ(m.file_bytes(win("tsplugin.exe")), "old reader");
        EXPECT_THAT(m.message_texts(), ElementsAre(reader_not_installed(text(messages::kReaderFailed), true)));
        EXPECT_EQ(m.exit_code, exit_code::kReader);
        ASSERT_FALSE(m.processes.empty());
        EXPECT_EQ(m.processes.back().command_line, reader_line()) << "the reader is started again";
        EXPECT_THAT(m.temporary_files(kWin), IsEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReaderThatCannotInstallItself,
    ::testing::Values(
        // Room for every file the installer writes, not for the reader's own copy.
        FailedReaderCase{"disk_full", [](Machine& m) { nearly_full(m); }},
        FailedReaderCase{"disk_full_no_hard_links",
                         [](Machine& m) {
                             m.set_hard_links(false);
                             nearly_full(m);
                         }},
        FailedReaderCase{"exit_code_1", [](Machine& m) { reader_fails(m, 1, false); }},
        FailedReaderCase{"removes_it_and_fails", [](Machine& m) { reader_fails(m, 3, true); }},
        FailedReaderCase{"removes_it_and_ends_with_0", [](Machine& m) { reader_fails(m, 0, true); }},
        FailedReaderCase{"no_hard_links_removes_it_and_fails",
                         [](Machine& m) {
                             m.set_hard_links(false);
                             reader_fails(m, 1, true);
                         }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Reader, WithoutAnEarlierReaderAFailureClaimsNothingKept) {
    Machine m;
    reader_fails(m, 1, false);
    run_installer(m);
    EXPECT_FALSE(m.has_file(win("tsplugin.exe")));
    EXPECT_THAT(m.message_texts(), ElementsAre(reader_not_installed(text(messages::kReaderFailed), false)));
    EXPECT_EQ(m.exit_code, exit_code::kReader);
}

// A folder called tsplugin.exe: the reader cannot install itself, and every
// run says why instead of silently starting the reader again.
TEST(Reader, AFolderNamedTsPluginExeIsNamedEveryRun) {
    Machine m;
    m.components_act();
    m.add_folder(win("tsplugin.exe"));
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        m.messages.clear();
        run_installer(m);
        EXPECT_TRUE(m.has_folder(win("tsplugin.exe")));
        EXPECT_THAT(m.message_texts(), ElementsAre(reader_not_installed(text(messages::kFolderInTheWay), false)));
        EXPECT_EQ(m.exit_code, exit_code::kReader);
    }
}

// The reader's install with and without hard links: the new reader in place,
// no second name of the earlier one left.
class ReaderReplaced : public ::testing::TestWithParam<bool> {};

TEST_P(ReaderReplaced, LeavesOnlyTheNewReader) {
    Machine m;
    m.set_hard_links(GetParam());
    m.earlier_install(5612);
    run_installer(m);
    EXPECT_EQ(m.file_bytes(win("tsplugin.exe")), kStandalone);
    EXPECT_THAT(m.files_in(kWin), UnorderedElementsAre("NPTSPLUG.DLL", "NPTSPLUG.XPT", "TSPLUGIN.OCX",
                                                       "KTBREADER.EXE", "TSPLUGIN.EXE"));
    EXPECT_THAT(m.messages, IsEmpty());
    EXPECT_EQ(m.exit_code, exit_code::kDone);
}

INSTANTIATE_TEST_SUITE_P(HardLinks, ReaderReplaced, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "linked" : "moved_aside"; });

// Killed while the reader ran, with the earlier reader moved aside (no hard
// links): the next run puts it back before anything else and starts the
// reader again, even though every file is already the one carried.
TEST(Reader, AKilledRunsKeptReaderComesBackAndTheReaderRunsAgain) {
    Machine m;
    m.set_hard_links(false);
    m.earlier_install(5612);
    m.on_process_start = [](FakePlatform& f, const FakePlatform::ProcessRecord& p) {
        f.reg_set_dword(HKEY_LOCAL_MACHINE_, "SOFTWARE\\Classes\\.qvx", "Version", 5613);
        if (p.application == win("ktbreader.exe")) {
            EXPECT_FALSE(f.has_file(win("tsplugin.exe"))) << "moved aside while the reader runs";
            f.kill_at_file_call(1);
        }
    };
    {
        Installer killed(m);
        EXPECT_THROW(killed.run(), FakePlatform::Killed);
    }
    m.end_killed_process();
    m.set_hard_links(true);  // the earlier reader stays in place while the next run's reader runs
    m.processes.clear();
    bool sawEarlier = false;
    m.on_process_start = [&sawEarlier](FakePlatform& f, const FakePlatform::ProcessRecord& p) {
        if (p.application != win("ktbreader.exe")) return;
        sawEarlier = f.file_bytes(win("tsplugin.exe")) == "old reader";
        Machine::reader_acts(f, p);
    };
    run_installer(m);
    EXPECT_TRUE(sawEarlier) << "the earlier reader was back before the reader started";
    EXPECT_THAT(m.command_lines(), ElementsAre(reader_line()));
    EXPECT_EQ(m.file_bytes(win("tsplugin.exe")), kStandalone);
    EXPECT_THAT(m.files_in(kWin), UnorderedElementsAre("NPTSPLUG.DLL", "NPTSPLUG.XPT", "TSPLUGIN.OCX",
                                                       "KTBREADER.EXE", "TSPLUGIN.EXE"));
    EXPECT_THAT(m.messages, IsEmpty());
}

// The control goes in by one replacing move: its earlier file is never
// deleted first, so there is no moment without tsplugin.ocx.
TEST(Control, TheEarlierControlIsReplacedNotDeleted) {
    Machine m;
    m.earlier_install(5612);
    m.put_file(win("tsplugin2.ocx"), "earlier fallback");
    run_installer(m);
    EXPECT_EQ(m.file_bytes(win("tsplugin.ocx")), kControl);
    EXPECT_FALSE(m.has_file(win("tsplugin2.ocx"))) << "the fallback name goes once the control is in place";
    EXPECT_THAT(m.deletes, ::testing::Not(::testing::Contains(win("tsplugin.ocx"))));
    EXPECT_THAT(m.deletes, ::testing::Not(::testing::Contains(win("tsplugin.exe"))));
}
