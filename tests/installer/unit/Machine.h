// A fake Windows machine with the installer's four payload resources, and
// helpers shared by the installer's unit tests.
#pragma once

#include "FakePlatform.h"
#include "FakeText.h"
#include "Installer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ri::test {

inline const std::string kWin = "C:\\WINDOWS";
inline const std::string kRegsvr32 = "C:\\WINDOWS\\system32\\regsvr32.exe";
inline const std::string kControl = "IEINST bytes";
inline const std::string kPlugin = "NETSCAPE bytes";
inline const std::string kTypelib = "NSXPT bytes";
inline const std::string kStandalone = "STANDALONE bytes";

inline std::string win(const std::string& name) { return kWin + "\\" + name; }

// The installer's UTF-16 text as the fake records it (UTF-8), and back.
inline std::string text(const Char* utf16) { return fake::u8(utf16); }
inline std::u16string w(const std::string& utf8) { return fake::u16(utf8); }

class Machine : public FakePlatform {
public:
    Machine() {
        set_resource("IEINST", kControl);
        set_resource("NETSCAPE", kPlugin);
        set_resource("NSXPT", kTypelib);
        set_resource("STANDALONE", kStandalone);
        on_process_start = [](FakePlatform& f, const ProcessRecord& p) { reader_acts(f, p); };
    }
    // The standalone reader installs itself as tsplugin.exe beside it (as a
    // copy within the disk's free space) and ends with 0, or with 1 when it
    // could not.
    static void reader_acts(FakePlatform& f, const ProcessRecord& p) {
        const std::string name = "\\KTBREADER.EXE";
        const std::string& app = p.application;
        if (app.size() < name.size() || fake::upper(app.substr(app.size() - name.size())) != name) return;
        const std::string folder = app.substr(0, app.size() - name.size());
        f.processes.back().exit_code = f.child_copy(app, folder + "\\tsplugin.exe") ? 0 : 1;
    }
    void installed_version(Dword version) {
        reg_set_dword(HKEY_LOCAL_MACHINE_, "SOFTWARE\\Classes\\.qvx", "Version", version);
    }
    // Everything installed and up to date: the carried files in the Windows
    // folder and Version 5613; the run only shows M2.
    void up_to_date() {
        installed_version(5613);
        put_file(win("nptsplug.dll"), kPlugin);
        put_file(win("nptsplug.xpt"), kTypelib);
        put_file(win("tsplugin.ocx"), kControl);
        put_file(win("ktbreader.exe"), kStandalone);
        put_file(win("tsplugin.exe"), "installed reader");
    }
    // An earlier reader: every file the run writes, with other bytes.
    void earlier_install(Dword version) {
        installed_version(version);
        put_file(win("nptsplug.dll"), "old plugin");
        put_file(win("nptsplug.xpt"), "old typelib");
        put_file(win("tsplugin.ocx"), "old control");
        put_file(win("ktbreader.exe"), "old setup");
        put_file(win("tsplugin.exe"), "old reader");
    }
    // The carried components act as they do on Windows: registering the
    // control records Version 5613 and its file, the standalone reader
    // installs itself as tsplugin.exe.
    void components_act() {
        on_process_start = [this](FakePlatform& f, const ProcessRecord& p) {
            const std::string reg = "regsvr32.exe /s \"";
            if (p.command_line.rfind(reg, 0) == 0) {
                registered = p.command_line.substr(reg.size(), p.command_line.size() - reg.size() - 1);
                f.reg_set_dword(HKEY_LOCAL_MACHINE_, "SOFTWARE\\Classes\\.qvx", "Version", 5613);
            }
            reader_acts(f, p);
        };
    }
    std::string registered;  // the control file registered last (components_act)
    Dword exit_code = ~Dword{0};  // of the last run_installer
    bool installed_version_is_outdated() {
        Installer probe(*this);
        probe.version_gate();
        return probe.flags().update_needed;
    }
    std::vector<std::string> message_texts() const {
        std::vector<std::string> texts;
        for (const auto& m : messages) texts.push_back(m.text);
        return texts;
    }
    // Files and folders left with a temporary name (GetTempFileNameA's .tmp).
    std::vector<std::string> temporary_files(const std::string& folder) const {
        std::vector<std::string> left;
        for (const auto& name : files_in(folder))
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".TMP") == 0) left.push_back(name);
        return left;
    }
    std::vector<std::string> command_lines() const {
        std::vector<std::string> lines;
        for (const auto& p : processes) lines.push_back(p.command_line);
        return lines;
    }
};

// Runs the whole pass and checks that every key and handle that the
// installer opened is closed again.
inline RunFlags run_installer(Machine& machine, bool silent = false) {
    Installer installer(machine, silent);
    machine.exit_code = installer.run();
    EXPECT_EQ(machine.open_keys(), 0) << "a registry key was left open";
    EXPECT_EQ(machine.open_installer_handles(), 0) << "a handle was left open";
    return installer.flags();
}

inline std::string register_line(const std::string& path) { return "regsvr32.exe /s \"" + path + "\""; }
inline std::string unregister_line(const std::string& path) { return "regsvr32.exe /u /s \"" + path + "\""; }
inline std::string reader_line() { return "\"" + win("ktbreader.exe") + "\""; }

}  // namespace ri::test
