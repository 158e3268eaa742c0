// An install that could not replace one file, and the run after it: the
// first run keeps the earlier file and says which; once the cause is gone,
// running the installer again completes the install, and the run after
// that finds it up to date.
#include "Machine.h"

#include <gmock/gmock.h>

using namespace ri;
using namespace ri::test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

const std::string kBrowser = "C:\\Program Files\\Firefox\\plugins";

// The message, spelt out here rather than assembled from the program's parts.
std::string not_written(const std::string& line) {
    // The line comes with its reason already attached, as in a path followed by " (access
    // denied)". The text is compared whole, so the blank lines around it count too.
    return "The QVX Reader could not be installed completely.\nThese files could not be written:\n\n" + line +
           "\n\nThe files that were there before have been kept.\nPlease correct the cause and run the installer "
           "again.";
}

// Both halves are read as one value, so a folder holding a new plug-in beside an old typelib
// equals neither the old pair nor the new one.
std::pair<std::string, std::string> pair_in(const Machine& m, const std::string& folder) {
    return {m.file_bytes(folder + "\\nptsplug.dll"), m.file_bytes(folder + "\\nptsplug.xpt")};
}

}  // namespace

struct RetryCase {
    const char* name;
    std::string blocked;  // read-only in the first run
    bool reported;        // named in the first run's message
    bool reader_again;    // the retry starts the reader (else: it ends "already up-to-date")
};

// GoogleTest prints a failing parameter through this operator; without it the struct would show as
// raw bytes.
std::ostream& operator<<(std::ostream& os, const RetryCase& c) { return os << c.name; }

class Retry : public ::testing::TestWithParam<RetryCase> {};

TEST_P(Retry, CompletesAPartialInstall) {
    const RetryCase& c = GetParam();
    Machine m;
    m.components_act();
    m.earlier_install(5612);
    m.put_file(kBrowser + "\\nptsplug.dll", "old plugin");
    m.put_file(kBrowser + "\\nptsplug.xpt", "old typelib");
    m.reg_set_sz(HKEY_LOCAL_MACHINE_, "SOFTWARE\\Mozilla\\Mozilla Firefox\\2.0 (en-US)\\Extensions", "Plugins",
                 kBrowser);
    const std::string earlier = m.file_bytes(c.blocked);
    m.set_read_only(c.blocked);

    run_installer(m);
    EXPECT_EQ(m.file_bytes(c.blocked), earlier);
    const std::pair<std::string, std::string> oldPair{"old plugin", "old typelib"}, newPair{kPlugin, kTypelib};
    for (const std::string& folder : {kWin, kBrowser}) {
        EXPECT_TRUE(pair_in(m, folder) == oldPair || pair_in(m, folder) == newPair) << "the pair in " << folder;
        EXPECT_THAT(m.temporary_files(folder), IsEmpty());
    }
    if (c.reported) {
        EXPECT_THAT(m.message_texts(), ElementsAre(not_written(c.blocked + " (access denied)")));
    } else {
        EXPECT_THAT(m.messages, IsEmpty());
    }
    EXPECT_FALSE(m.installed_version_is_outdated()) << "the control registered itself";

    EXPECT_NE(m.exit_code, exit_code::kDone);

    m.set_read_only(c.blocked, false);
    m.messages.clear();
    run_installer(m);
    EXPECT_EQ(m.exit_code, exit_code::kDone);
    if (c.reader_again)
        EXPECT_THAT(m.messages, IsEmpty());
    else
        EXPECT_THAT(m.message_texts(), ElementsAre(text(messages::kM2Text))) << "Version 5613 was registered by the first run";
    EXPECT_EQ(pair_in(m, kWin), newPair);
    EXPECT_EQ(pair_in(m, kBrowser), newPair);
    EXPECT_EQ(m.file_bytes(win("tsplugin.ocx")), kControl);
    EXPECT_EQ(m.file_bytes(win("ktbreader.exe")), kStandalone);
    EXPECT_EQ(m.file_bytes(win("tsplugin.exe")), kStandalone) << "the carried reader installed itself";
    EXPECT_EQ(m.registered, win("tsplugin.ocx"));
    EXPECT_THAT(m.files_in(kWin), ::testing::UnorderedElementsAre("NPTSPLUG.DLL", "NPTSPLUG.XPT", "TSPLUGIN.OCX",
                                                                  "KTBREADER.EXE", "TSPLUGIN.EXE"));
    EXPECT_THAT(m.files_in(kBrowser), ::testing::UnorderedElementsAre("NPTSPLUG.DLL", "NPTSPLUG.XPT"));

    m.processes.clear();
    m.messages.clear();
    run_installer(m);
    EXPECT_THAT(m.message_texts(), ElementsAre(text(messages::kM2Text)));
    EXPECT_THAT(m.processes, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, Retry,
                         ::testing::Values(RetryCase{"plugin", win("nptsplug.dll"), true, false},
                                           RetryCase{"typelib", win("nptsplug.xpt"), true, false},
                                           RetryCase{"control", win("tsplugin.ocx"), true, false},
                                           RetryCase{"reader", win("ktbreader.exe"), true, true},
                                           RetryCase{"browser_plugin", kBrowser + "\\nptsplug.dll", true, false},
                                           RetryCase{"browser_typelib", kBrowser + "\\nptsplug.xpt", true, false}),
                         [](const auto& p) { return std::string(p.param.name); });
