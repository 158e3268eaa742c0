// Every file is written beside its target and then moved over it: a write
// that fails keeps the earlier file, leaves nothing behind, and is reported
// in one closing message.
#include "Machine.h"

#include <gmock/gmock.h>

using namespace ri;
using namespace ri::test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

namespace {

const Key HKLM = HKEY_LOCAL_MACHINE_;

// The message, spelt out here rather than assembled from the program's parts;
// kept: some of the files were there before.
std::string not_written(const std::vector<std::string>& lines, bool kept = true) {
    std::string text = "The QVX Reader could not be installed completely.\nThese files could not be written:\n\n";
    // Each line ends its own row and the return adds one more newline, so the list is followed by
    // a blank line whether or not the sentence about kept files comes next.
    for (const auto& line : lines) text += line + "\n";
    return text + "\n" + (kept ? "The files that were there before have been kept.\n" : "") +
           "Please correct the cause and run the installer again.";
}

// The earlier installation: every file the run writes or deletes.
const std::vector<std::pair<std::string, std::string>> kEarlier = {
    {"nptsplug.dll", "old plugin"},   {"nptsplug.xpt", "old typelib"}, {"tsplugin.ocx", "old control"},
    {"tsplugin3.ocx", "old fallback"}, {"tsplugin.exe", "old reader"},  {"ktbreader.exe", "old setup"},
};

// Puts files only. A test that also needs an installed version or a browser folder sets these up
// itself.
void put_earlier(Machine& m) {
    for (const auto& [name, bytes] : kEarlier) m.put_file(win(name), bytes);
}

std::vector<std::string> windows_files(const Machine& m) { return m.files_in(kWin); }

}  // namespace

struct FailCase {
    const char* name;
    // The target is passed in so that a case can hold, load or protect that very file; the two
    // disk cases ignore it. A plain function pointer accepts only lambdas that capture nothing.
    void (*fail)(Machine&, const std::string& target);
    Dword error;
};

std::ostream& operator<<(std::ostream& os, const FailCase& c) { return os << c.name; }

class FailedWrite : public ::testing::TestWithParam<FailCase> {};

TEST_P(FailedWrite, KeepsTheEarlierFileAndLeavesNothingBehind) {
    Machine m;
    m.put_file(win("a.ocx"), "old");
    GetParam().fail(m, win("a.ocx"));
    const std::vector<std::string> before = windows_files(m);
    Installer installer(m);
    Dword error = 0;
    EXPECT_EQ(installer.files().write_resource_file(u"IEINST", w(win("a.ocx")).c_str(), &error), WriteResult::NotCreated);
    EXPECT_EQ(error, GetParam().error);
    EXPECT_EQ(m.file_bytes(win("a.ocx")), "old");
    EXPECT_EQ(windows_files(m), before) << "no temporary file is left";
    EXPECT_EQ(m.open_installer_handles(), 0);
}

// The first two cases fail while the new file is being written, the other three when it is to take
// the target's place. A short write has to come back as ERROR_DISK_FULL_, the same code as a full
// disk.
INSTANTIATE_TEST_SUITE_P(
    Table, FailedWrite,
    ::testing::Values(
        FailCase{"disk_full", [](Machine& m, const std::string&) { m.set_disk_free(3); }, ERROR_DISK_FULL_},
        FailCase{"short_write", [](Machine& m, const std::string&) { m.set_short_writes(true); }, ERROR_DISK_FULL_},
        FailCase{"target_open_without_delete_sharing",
                 [](Machine& m, const std::string& target) {
                     // Sharing allows reading and writing but not deleting, and replacing a file
                     // by a move needs delete sharing from whoever has it open.
                     m.hold_file(target, GENERIC_READ_, FILE_SHARE_READ_ | FILE_SHARE_WRITE_);
                 },
                 ERROR_SHARING_VIOLATION_},
        FailCase{"target_loaded", [](Machine& m, const std::string& target) { m.load_as_module(target); }, ERROR_ACCESS_DENIED_},
        FailCase{"target_read_only", [](Machine& m, const std::string& target) { m.set_read_only(target); },
                 ERROR_ACCESS_DENIED_}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(WriteResourceFile, ReplacesTheEarlierFileThroughANewFileInItsFolder) {
    Machine m;
    m.put_file(win("a.ocx"), "old");
    Installer installer(m);
    EXPECT_EQ(installer.files().write_resource_file(u"IEINST", w(win("a.ocx")).c_str()), WriteResult::Written);
    EXPECT_EQ(m.file_bytes(win("a.ocx")), kControl);
    ASSERT_EQ(m.moves.size(), 1u);
    EXPECT_EQ(m.moves[0].target, win("a.ocx"));
    EXPECT_EQ(m.moves[0].source.rfind(kWin + "\\", 0), 0u) << "written in the same folder: " << m.moves[0].source;
    EXPECT_THAT(windows_files(m), UnorderedElementsAreArray({"A.OCX"}));
}

// The full disk of the review: an earlier installation at Version 5612 and
// no room for any new file.
TEST(FullDisk, EarlierInstallationSurvivesAndOneMessageSaysWhy) {
    Machine m;
    m.installed_version(5612);
    put_earlier(m);
    m.add_folder("C:\\Firefox\\plugins");
    m.put_file("C:\\Firefox\\plugins\\nptsplug.dll", "old plugin");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\Firefox\\Extensions", "Plugins", "C:\\Firefox\\plugins");
    m.set_disk_free(0);
    const RunFlags flags = run_installer(m);

    // Covers tsplugin3.ocx and tsplugin.exe as well. They get no line in the message, but must not
    // be deleted when their replacements could not be written.
    for (const auto& [name, bytes] : kEarlier) EXPECT_EQ(m.file_bytes(win(name)), bytes) << name;
    // With the six names checked above, an equal count leaves no room for an extra file.
    EXPECT_EQ(windows_files(m).size(), kEarlier.size()) << "no temporary file is left";
    EXPECT_EQ(m.file_bytes("C:\\Firefox\\plugins\\nptsplug.dll"), "old plugin");
    EXPECT_THAT(m.processes, IsEmpty()) << "nothing unregistered, registered or started";
    EXPECT_FALSE(flags.plugin_in_use);
    EXPECT_FALSE(flags.control_in_use);
    // Four lines for the Windows folder and none for the browser's: its plug-in is not attempted
    // once the pair it would be copied from has failed.
    EXPECT_THAT(m.message_texts(), ElementsAre(not_written({
                                       "C:\\WINDOWS\\nptsplug.dll (the disk is full)",
                                       "C:\\WINDOWS\\nptsplug.xpt (the disk is full)",
                                       "C:\\WINDOWS\\tsplugin.ocx (the disk is full)",
                                       "C:\\WINDOWS\\ktbreader.exe (the disk is full)",
                                   })));
}

// The version alone would give the M2 message. The missing control makes the run try to write that
// one file, and the failure takes the place of M2.
TEST(FullDisk, UpToDateReaderMissingItsControlReportsInsteadOfM2) {
    Machine m;
    m.up_to_date();
    m.remove_file(win("tsplugin.ocx"));
    m.set_disk_free(0);
    run_installer(m);
    EXPECT_THAT(m.message_texts(),
                ElementsAre(not_written({"C:\\WINDOWS\\tsplugin.ocx (the disk is full)"}, false)))
        << "no earlier control was there to keep";
}

TEST(FullDisk, PluginFoldersOnAFullDiskAreReportedNotTakenAsInUse) {
    Machine m;
    m.up_to_date();
    std::vector<std::string> lines;
    for (int i = 0; i < 10; ++i) {
        const std::string folder = "C:\\P" + std::to_string(i);
        m.put_file(folder + "\\nptsplug.dll", "old");
        m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\B" + std::to_string(i) + "\\Extensions", "Plugins", folder);
        // Built in the order the folders are visited, plug-in before typelib, because the message
        // is compared as one text. Lines stop at kMaxReportedFailures, and "and more files" stands
        // for the rest.
        for (const char* name : {"\\nptsplug.dll", "\\nptsplug.xpt"})
            if (lines.size() < kMaxReportedFailures) lines.push_back(folder + name + " (the disk is full)");
    }
    lines.push_back("and more files");
    m.set_disk_free(0);
    Installer installer(m);
    // The steps are called one by one so that the installer's report can be read afterwards. The
    // reader step comes last because it shows the closing message, which must already hold the
    // failures from the folders.
    installer.version_gate();
    installer.place_browser_plugins();
    installer.standalone_reader();
    EXPECT_FALSE(installer.flags().plugin_in_use);
    // Ten folders with two files each give 20 failures; the count includes those the message no
    // longer lists.
    EXPECT_EQ(installer.report().count(), 20);
    EXPECT_EQ(m.file_bytes("C:\\P9\\nptsplug.dll"), "old");
    EXPECT_FALSE(m.has_file("C:\\P9\\nptsplug1.dll"));
    EXPECT_THAT(m.message_texts(), ElementsAre(not_written(lines)));
}

// A Windows folder that does not exist, or is a file: the message says so in
// words, and claims no earlier files kept where there were none.
struct WindowsFolderCase {
    const char* name;
    bool is_file;
    const char* reason;
};

std::ostream& operator<<(std::ostream& os, const WindowsFolderCase& c) { return os << c.name; }

class UnusableWindowsFolder : public ::testing::TestWithParam<WindowsFolderCase> {};

// The run takes its target folder from windir, so pointing that at C:\nowhere makes all four
// writes fail. Nothing may be started, and the sentence about kept files must be absent.
TEST_P(UnusableWindowsFolder, IsNamedInWords) {
    Machine m;
    if (GetParam().is_file) m.put_file("C:\\nowhere", "a file");
    m.set_env("windir", "C:\\nowhere");
    const RunFlags flags = run_installer(m);
    EXPECT_FALSE(flags.plugin_in_use);
    EXPECT_THAT(m.processes, IsEmpty());
    std::vector<std::string> lines;
    for (const char* name : {"nptsplug.dll", "nptsplug.xpt", "tsplugin.ocx", "ktbreader.exe"})
        lines.push_back(std::string("C:\\nowhere\\") + name + " (" + GetParam().reason + ")");
    EXPECT_THAT(m.message_texts(), ElementsAre(not_written(lines, false)));
}

INSTANTIATE_TEST_SUITE_P(Table, UnusableWindowsFolder,
                         ::testing::Values(WindowsFolderCase{"missing", false, "the folder does not exist"},
                                           WindowsFolderCase{"a_file", true, "its folder is a file, not a folder"}),
                         [](const auto& p) { return std::string(p.param.name); });

// The pair in the Windows folder goes in whole or not at all, and a pair
// that could not be written is not copied on to the browsers.
TEST(FailedWrite, PluginPairThatCannotBeWrittenStaysWholeAndIsNotSpread) {
    // Blocking the typelib is the harder half: the plug-in could be replaced on its own, yet it
    // must stay old to match.
    for (const char* blocked : {"nptsplug.dll", "nptsplug.xpt"}) {
        Machine m;
        m.earlier_install(5612);
        m.put_file("C:\\FF\\nptsplug.dll", "old plugin");
        m.put_file("C:\\FF\\nptsplug.xpt", "old typelib");
        m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\Firefox\\2.0\\Extensions", "Plugins", "C:\\FF");
        m.set_read_only(win(blocked));
        run_installer(m);
        // C:\FF is writable, so its old pair shows that the copy was held back, not that it
        // failed.
        for (const std::string& folder : {kWin, std::string("C:\\FF")}) {
            EXPECT_EQ(m.file_bytes(folder + "\\nptsplug.dll"), "old plugin") << blocked << " " << folder;
            EXPECT_EQ(m.file_bytes(folder + "\\nptsplug.xpt"), "old typelib") << blocked << " " << folder;
            EXPECT_THAT(m.temporary_files(folder), IsEmpty()) << blocked;
        }
        // Only the blocked file is named; its partner and the browser's copies, though also left
        // old, get no line.
        EXPECT_THAT(m.message_texts(), ElementsAre(not_written({win(blocked) + " (access denied)"})));
    }
}

TEST(FailedWrite, ReaderThatCannotBeReplacedIsNotStarted) {
    Machine m;
    m.put_file(win("ktbreader.exe"), "old");
    // Sharing for reading only makes the replacement fail with "the file is in use", where a
    // read-only file gives "access denied".
    m.hold_file(win("ktbreader.exe"), GENERIC_READ_, FILE_SHARE_READ_);
    Installer installer(m);
    installer.standalone_reader();
    EXPECT_EQ(m.file_bytes(win("ktbreader.exe")), "old");
    EXPECT_THAT(m.processes, IsEmpty()) << "a reader that could not be written is not started";
    EXPECT_THAT(m.message_texts(), ElementsAre(not_written({"C:\\WINDOWS\\ktbreader.exe (the file is in use)"})));
}
