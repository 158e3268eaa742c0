// The run after one that did not finish: killed half-way, or ended with a
// report. It completes the install, cleans up after the earlier run, and
// never calls "up to date" what the earlier run reported.
#include "Machine.h"

#include <gmock/gmock.h>

#include <cstdio>

using namespace ri;
using namespace ri::test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace {

const Key HKLM = HKEY_LOCAL_MACHINE_;
const std::string kBrowser = "C:\\Program Files\\Firefox\\plugins";

// An earlier reader and a browser with the earlier pair.
void earlier_with_browser(Machine& m, Dword version) {
    m.components_act();
    m.earlier_install(version);
    m.put_file(kBrowser + "\\nptsplug.dll", "old plugin");
    m.put_file(kBrowser + "\\nptsplug.xpt", "old typelib");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\Mozilla Firefox\\2.0\\Extensions", "Plugins", kBrowser);
}

}  // namespace

// Killed at its k-th file call, for every k: the next run completes the
// install and no file of the killed run is left anywhere. From an earlier
// reader (5612), and from one that has the version carried but other files
// (a run that is to complete an earlier one).
class Killed : public ::testing::TestWithParam<Dword> {};

TEST_P(Killed, AtAnyFileCallTheNextRunCompletesAndLeavesNothing) {
    int calls = 0;
    {
        Machine m;
        earlier_with_browser(m, GetParam());
        m.kill_at_file_call(1 << 30);
        run_installer(m);
        calls = m.file_calls();
    }
    ASSERT_GT(calls, 20);
    for (int k = 1; k <= calls; ++k) {
        SCOPED_TRACE("killed at file call " + std::to_string(k));
        Machine m;
        earlier_with_browser(m, GetParam());
        m.kill_at_file_call(k);
        {
            Installer killed(m);
            EXPECT_THROW(killed.run(), FakePlatform::Killed);
        }
        // Whenever the kill comes, the reader and the control that the
        // registry names are there, the earlier or the new one.
        EXPECT_TRUE(m.has_file(win("tsplugin.exe")));
        EXPECT_TRUE(m.has_file(win("tsplugin.ocx")));
        m.end_killed_process();
        m.messages.clear();

        run_installer(m);
        EXPECT_THAT(m.messages, IsEmpty());
        EXPECT_THAT(m.files_in(kWin), UnorderedElementsAre("NPTSPLUG.DLL", "NPTSPLUG.XPT", "TSPLUGIN.OCX",
                                                           "KTBREADER.EXE", "TSPLUGIN.EXE"));
        EXPECT_THAT(m.files_in(kBrowser), UnorderedElementsAre("NPTSPLUG.DLL", "NPTSPLUG.XPT"));
        EXPECT_EQ(m.file_bytes(kBrowser + "\\nptsplug.dll"), kPlugin);
        EXPECT_EQ(m.file_bytes(kBrowser + "\\nptsplug.xpt"), kTypelib);
        EXPECT_EQ(m.file_bytes(win("tsplugin.ocx")), kControl);
        EXPECT_EQ(m.file_bytes(win("tsplugin.exe")), kStandalone) << "the carried reader installed itself";
        EXPECT_EQ(m.registered, win("tsplugin.ocx"));
        if (::testing::Test::HasFailure()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, Killed, ::testing::Values(Dword{5612}, kCarriedVersion));

// Leftovers of a killed run are removed even when the next run finds the
// reader up to date, and that run still says so.
TEST(Leftovers, GoEvenWhenUpToDate) {
    Machine m;
    m.up_to_date();
    m.add_folder(kBrowser);
    m.put_file(kBrowser + "\\nptsplug.dll", kPlugin);
    m.put_file(kBrowser + "\\nptsplug.xpt", kTypelib);
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\Mozilla Firefox\\2.0\\Extensions", "Plugins", kBrowser);
    for (const char* name : {"~riNp.tmp", "~riOx.tmp", "~riNc.tmp", "~riNr.tmp"}) m.put_file(win(name), "left");
    for (const char* name : {"~riNq.tmp", "~riOy.tmp"}) m.put_file(kBrowser + "\\" + name, "left");
    m.put_file(win("other.tmp"), "not ours");
    run_installer(m);
    EXPECT_THAT(m.message_texts(), ElementsAre(text(messages::kM2Text)));
    EXPECT_THAT(m.files_in(kWin), UnorderedElementsAre("NPTSPLUG.DLL", "NPTSPLUG.XPT", "TSPLUGIN.OCX",
                                                       "KTBREADER.EXE", "TSPLUGIN.EXE", "OTHER.TMP"));
    EXPECT_THAT(m.files_in(kBrowser), UnorderedElementsAre("NPTSPLUG.DLL", "NPTSPLUG.XPT"));
}

// A plug-in folder named in a run's report is looked at again by the next
// run, which reports it again instead of "up to date".
struct ReportedCase {
    const char* name;
    std::string value;  // the plug-in folder value
    std::string line;   // its line in the report
};

std::ostream& operator<<(std::ostream& os, const ReportedCase& c) { return os << c.name; }

class ReportedFolder : public ::testing::TestWithParam<ReportedCase> {};

TEST_P(ReportedFolder, IsReportedAgainNotUpToDate) {
    Machine m;
    m.components_act();
    m.up_to_date();
    m.put_file("C:\\notafolder", "a file");
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\Mozilla Firefox\\2.0\\Extensions", "Plugins", GetParam().value);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        m.messages.clear();
        run_installer(m);
        ASSERT_EQ(m.messages.size(), 1u);
        EXPECT_THAT(m.messages[0].text, HasSubstr("The browser plug-in was not placed in these folders:\n\n" +
                                                  GetParam().line + "\n"));
        EXPECT_THAT(m.messages[0].text, ::testing::Not(HasSubstr("have been kept")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReportedFolder,
    ::testing::Values(ReportedCase{"a_file", "C:\\notafolder", "C:\\notafolder (not a folder)"},
                      ReportedCase{"outside_the_code_page", "C:\\Program Files\\???\\plugins",
                                   "C:\\Program Files\\???\\plugins (a character in it cannot be used)"},
                      ReportedCase{"relative", "plugins", "plugins (not a full path)"}),
    [](const auto& p) { return std::string(p.param.name); });

// The registry walk stops after its budget of keys: the report names the
// key where it stopped, and the next run does not call the install up to
// date.
TEST(WalkBudget, ReachedIsReportedAndNeverUpToDate) {
    Machine m;
    m.components_act();
    m.up_to_date();
    for (int i = 0; i < kMaxKeysVisited + 10; ++i) {
        char path[64];
        std::snprintf(path, sizeof path, "SOFTWARE\\Mozilla\\k%06d", i);
        m.reg_create_key(HKLM, path);
    }
    m.reg_set_sz(HKLM, "SOFTWARE\\Mozilla\\Zeta\\Extensions", "Plugins", "C:\\Late");
    m.add_folder("C:\\Late");
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        m.messages.clear();
        run_installer(m);
        EXPECT_THAT(m.message_texts(),
                    ElementsAre("The QVX Reader could not be installed completely.\n"
                                "The search for browser plug-in folders stopped at these registry keys:\n\n"
                                "HKEY_LOCAL_MACHINE\\SOFTWARE\\Mozilla (too many keys below it; the rest was not "
                                "searched)\n\n"
                                "Please correct the cause and run the installer again."));
    }
    EXPECT_FALSE(m.has_file("C:\\Late\\nptsplug.dll"));
}
