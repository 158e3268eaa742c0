// The reader control: the delete loop, the fallback names when tsplugin.ocx
// cannot be created, what is unregistered and registered, and the resource
// writer's removal of partial files.
#include "Machine.h"

#include <gmock/gmock.h>

using namespace ri;
using namespace ri::test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

std::string control_name(int n) { return n == 0 ? "tsplugin.ocx" : "tsplugin" + std::to_string(n) + ".ocx"; }

}  // namespace

// tsplugin.ocx and the first fallback names held open by Internet Explorer:
// each failed name is unregistered (waited for), the first free one is
// written and registered (not waited for); M3 after the reader.
class HeldControlNames : public ::testing::TestWithParam<int> {};

TEST_P(HeldControlNames, FallsBackToTheFirstNameThatCanBeCreated) {
    const int held = GetParam();
    Machine m;
    for (int n = 0; n < held; ++n) {
        m.put_file(win(control_name(n)), "loaded");
        m.hold_file(win(control_name(n)), GENERIC_READ_, 0);
    }
    Installer installer(m);
    installer.version_gate();
    installer.reader_control();
    EXPECT_TRUE(installer.flags().control_in_use);

    std::vector<std::string> expected;
    for (int n = 0; n < held; ++n) expected.push_back(unregister_line(win(control_name(n))));
    const std::string target = win(control_name(held < 10 ? held : 9));
    expected.push_back(register_line(target));
    EXPECT_THAT(m.command_lines(), ElementsAreArray(expected));
    for (std::size_t i = 0; i + 1 < m.processes.size(); ++i) EXPECT_TRUE(m.processes[i].waited) << i;
    EXPECT_FALSE(m.processes.back().waited);
    for (int n = 0; n < held && n < 10; ++n) EXPECT_EQ(m.file_bytes(win(control_name(n))), "loaded");
    if (held < 10) {
        EXPECT_EQ(m.file_bytes(target), kControl);
    }
    EXPECT_EQ(m.open_keys(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, HeldControlNames, ::testing::Values(1, 2, 5, 9, 10),
                         [](const auto& p) { return "held_" + std::to_string(p.param); });

TEST(Control, NoNameCanBeCreatedRegistersTsPlugin9) {
    Machine m;
    for (int n = 0; n < 10; ++n) {
        m.put_file(win(control_name(n)), "loaded");
        m.hold_file(win(control_name(n)), GENERIC_READ_, 0);
    }
    run_installer(m);
    ASSERT_GE(m.processes.size(), 2u);
    EXPECT_EQ(m.processes[m.processes.size() - 2].command_line, register_line(win("tsplugin9.ocx")));
    EXPECT_THAT(m.message_texts(), ElementsAre(text(messages::kM3Text)));
}

TEST(Control, LeftoverFallbackFromAnEarlierRunIsDeleted) {
    Machine m;
    m.put_file(win("tsplugin3.ocx"), "leftover");
    m.put_file(win("tsplugin.ocx"), "old");
    run_installer(m);
    EXPECT_FALSE(m.has_file(win("tsplugin3.ocx")));
    EXPECT_EQ(m.file_bytes(win("tsplugin.ocx")), kControl);
    EXPECT_THAT(m.message_texts(), IsEmpty());
}

// How another process holds the old tsplugin.ocx decides "in use": a loaded
// module (deletion fails with 5) and an open handle (32) are; a file that
// may not be deleted (read-only, also 5) is not.
struct HoldCase {
    const char* name;
    void (*hold)(Machine&, const std::string& path);
    bool in_use;
};

std::ostream& operator<<(std::ostream& os, const HoldCase& c) { return os << c.name; }

class OldControlHeld : public ::testing::TestWithParam<HoldCase> {};

TEST_P(OldControlHeld, InUseOnlyWhenAnotherProcessHasIt) {
    Machine m;
    m.put_file(win("tsplugin.ocx"), "old");
    GetParam().hold(m, win("tsplugin.ocx"));
    const RunFlags flags = run_installer(m);
    EXPECT_EQ(flags.control_in_use, GetParam().in_use);
    EXPECT_EQ(m.file_bytes(win("tsplugin.ocx")), "old");
    EXPECT_EQ(m.file_bytes(win("tsplugin1.ocx")), kControl);
    EXPECT_THAT(m.command_lines(), ElementsAre(unregister_line(win("tsplugin.ocx")),
                                               register_line(win("tsplugin1.ocx")), reader_line()));
    // Not held, yet not replaceable: the user is told once, with the cause.
    if (GetParam().in_use)
        EXPECT_THAT(m.message_texts(), ElementsAre(text(messages::kM3Text)));
    else
        EXPECT_THAT(m.message_texts(),
                    ElementsAre("The QVX Reader could not be installed completely.\n"
                                "These files could not be written:\n\nC:\\WINDOWS\\tsplugin.ocx (access denied)\n\n"
                                "The files that were there before have been kept.\n"
                                "Please correct the cause and run the installer again."));
}

INSTANTIATE_TEST_SUITE_P(
    Table, OldControlHeld,
    ::testing::Values(
        HoldCase{"loaded_module", [](Machine& m, const std::string& p) { m.load_as_module(p); }, true},
        HoldCase{"open_without_sharing", [](Machine& m, const std::string& p) { m.hold_file(p, GENERIC_READ_, 0); },
                 true},
        HoldCase{"open_sharing_read_write",
                 [](Machine& m, const std::string& p) {
                     m.hold_file(p, GENERIC_READ_, FILE_SHARE_READ_ | FILE_SHARE_WRITE_);
                 },
                 true},
        HoldCase{"read_only", [](Machine& m, const std::string& p) { m.set_read_only(p); }, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Control, MissingControlResourceRegistersTsPluginOcx) {
    Machine m;
    m.remove_resource("IEINST");
    m.put_file(win("tsplugin.ocx"), "old");
    run_installer(m);
    EXPECT_FALSE(m.has_file(win("tsplugin.ocx"))) << "deleted and not rewritten";
    EXPECT_THAT(m.command_lines(), ElementsAre(register_line(win("tsplugin.ocx")), reader_line()));
}

TEST(Control, UpToDateWithTheCarriedControlPresentDoesNothing) {
    Machine m;
    m.installed_version(kCarriedVersion);
    m.put_file(win("tsplugin.ocx"), kControl);
    m.put_file(win("tsplugin2.ocx"), "leftover");
    Installer installer(m);
    installer.version_gate();
    installer.reader_control();
    EXPECT_TRUE(m.has_file(win("tsplugin2.ocx")));
    EXPECT_THAT(m.processes, IsEmpty());
}

// A control under the main name that is not the one carried (left by a run
// that had to use a fallback name) is replaced even at the installed Version
// carried, and the fallback name is removed again.
TEST(Control, UpToDateWithAnEarlierControlReplacesIt) {
    Machine m;
    m.installed_version(kCarriedVersion);
    m.put_file(win("tsplugin.ocx"), "old");
    m.put_file(win("tsplugin1.ocx"), kControl);
    Installer installer(m);
    installer.version_gate();
    installer.reader_control();
    EXPECT_EQ(m.file_bytes(win("tsplugin.ocx")), kControl);
    EXPECT_FALSE(m.has_file(win("tsplugin1.ocx")));
    EXPECT_THAT(m.command_lines(), ElementsAre(register_line(win("tsplugin.ocx"))));
}

// ---- write_resource_file -------------------------------------------------

TEST(WriteResourceFile, WritesTheWholeResource) {
    Machine m;
    Installer installer(m);
    EXPECT_EQ(installer.files().write_resource_file(u"NSXPT", w(win("x.xpt")).c_str()), WriteResult::Written);
    EXPECT_EQ(m.file_bytes(win("x.xpt")), kTypelib);
    EXPECT_EQ(m.open_installer_handles(), 0);
}

TEST(WriteResourceFile, MissingResourceCreatesNothing) {
    Machine m;
    Installer installer(m);
    EXPECT_EQ(installer.files().write_resource_file(u"NOPE", w(win("x.bin")).c_str()), WriteResult::NoResource);
    EXPECT_FALSE(m.has_file(win("x.bin")));
}

TEST(FileExists, FileHeldWithoutSharingCountsAsAbsent) {
    Machine m;
    m.put_file(win("a.dll"), "x");
    Installer installer(m);
    EXPECT_TRUE(installer.files().file_exists(w(win("a.dll")).c_str()));
    const Handle held = m.hold_file(win("a.dll"), GENERIC_READ_, 0);
    EXPECT_FALSE(installer.files().file_exists(w(win("a.dll")).c_str()));
    m.release_file(held);
    EXPECT_FALSE(installer.files().file_exists(w(win("b.dll")).c_str()));
    EXPECT_FALSE(installer.files().file_exists(u"C:\\WINDOWS"));
    EXPECT_EQ(m.open_installer_handles(), 0);
}
