// The registry that the reader installer walks for browser plug-in folders,
// generated from the input: deep and wide trees, long names, every value
// type, denied keys, link keys and cycles, under HKLM and HKCU.
// Invariants: the walk (checking, then placing) ends within its budget of
// key enumerations; every key and handle it opened is closed; every file it
// copies or moves lands in the Windows folder or in an absolute folder that a
// plug-in value names (read as the installer reads it: blanks and one pair
// of quotes around it removed, variables expanded, '/' as '\'), never in
// the installer's current folder (unless a value names it) or anywhere else;
// and since no other process holds a file, no plug-in is "in use".
#include "FakePlatform.h"
#include "Installer.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using namespace ri;

namespace {

std::string upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

void check(bool ok, const char *what, const std::string &detail = {})
{
    if (ok)
        return;
    std::fprintf(stderr, "invariant broken: %s %s\n", what, detail.c_str());
    std::abort();
}

const char *const kNames[] = {"Extensions", "Main", "Plugins", "Mozilla Firefox", "Netscape 4.8",
                              "1.0 (en)", "Thunderbird", "a", ""};
const char *const kValueNames[] = {"Plugins", "Plugins Directory", "Install Directory", "SymbolicLinkValue",
                                   "PathToExe", ""};
const char *const kFolders[] = {"C:\\Program Files\\Browser\\plugins", "D:\\plugins\\", "\\\\server\\share\\plugins",
                                "rel", "plugins\\sub", "C:plugins", "\\rooted", "C:\\WINDOWS", "c:\\windows\\",
                                "%windir%", "%ProgramFiles%\\B\\plugins", "%undefined%\\x", "", "C:\\Downloads",
                                "C:\\a\\..\\..\\b", " \"C:\\Program Files\\Browser\\plugins\" ", "D:/plugins/",
                                "\"%ProgramFiles%\\B\\plugins", "C:\\a file", "\\\\nohost\\x\\plugins", "C:\\?\\plugins",
                                "D:\\plugins    "};

std::string name(FuzzedDataProvider &in)
{
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: return std::string(in.ConsumeIntegralInRange<size_t>(0, 1100), 'k'); // beyond the name limit too
    case 1: return in.ConsumeRandomLengthString(40);
    default: return in.PickValueInArray(kNames);
    }
}

std::string folderBytes(FuzzedDataProvider &in)
{
    std::string text = in.ConsumeBool() ? std::string(in.PickValueInArray(kFolders))
                                        : in.ConsumeRandomLengthString(300);
    if (in.ConsumeBool())
        text.push_back('\0'); // stored with or without its terminator
    return text;
}

// The absolute folders a plug-in value may name, as the installer would read
// them: every stored folder text and its expansion.
bool absolute(const std::string &path)
{
    return (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
            path[2] == '\\') ||
           (path.size() >= 2 && path[0] == '\\' && path[1] == '\\');
}

std::string folderOf(const std::string &path)
{
    const auto slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Upper case, without trailing separators: "c:\\Plugins\\" and "C:\\PLUGINS" name one folder.
std::string trimmed(std::string path)
{
    while (!path.empty() && path.back() == '\\')
        path.pop_back();
    return upper(path);
}

std::string without_blanks(std::string text)
{
    text.erase(0, text.find_first_not_of(" \t"));
    text.erase(text.find_last_not_of(" \t") + 1);
    return text;
}

// The folder that a value's text names.
std::string named_folder(FakePlatform &machine, std::string text)
{
    text = without_blanks(text);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = without_blanks(text.substr(1, text.size() - 2));
    char expanded[4096];
    const Dword n = machine.ExpandEnvironmentStringsA(text.c_str(), expanded, sizeof expanded);
    if (n > 0 && n <= sizeof expanded)
        text = expanded;
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    FakePlatform machine;
    machine.set_resource("NETSCAPE", "plugin");
    machine.set_resource("NSXPT", "typelib");
    machine.put_file("C:\\WINDOWS\\nptsplug.dll", "plugin");
    machine.put_file("C:\\WINDOWS\\nptsplug.xpt", "typelib");
    machine.add_folder("C:\\Program Files\\Browser\\plugins");
    machine.add_folder("D:\\plugins");
    machine.add_folder("\\\\server\\share\\plugins");
    machine.put_file("C:\\a file", "not a folder");

    std::set<std::string> allowed{trimmed("C:\\WINDOWS")};
    std::vector<std::pair<Key, std::string>> keys; // every key made so far, for links and values
    const Key roots[] = {HKEY_LOCAL_MACHINE_, HKEY_CURRENT_USER_};
    const char *const natives[] = {"\\Registry\\Machine", "\\Registry\\User\\S-1-5-21-1000"};

    for (int op = 0; op < 400 && in.remaining_bytes() > 0; ++op) {
        const int r = in.ConsumeIntegralInRange(0, 1);
        const Key root = roots[r];
        std::string base = in.ConsumeBool() ? "SOFTWARE\\Mozilla" : "SOFTWARE\\Netscape";
        if (!keys.empty() && in.ConsumeBool())
            base = keys[in.ConsumeIntegralInRange<size_t>(0, keys.size() - 1)].second;
        switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0: { // a chain of keys, possibly deep
            std::string path = base;
            const int depth = in.ConsumeIntegralInRange(1, 80);
            for (int i = 0; i < depth; ++i)
                path += "\\" + (in.ConsumeBool() ? std::string("d") : name(in));
            machine.reg_create_key(root, path);
            keys.emplace_back(root, path);
            break;
        }
        case 1: { // many siblings
            const int width = in.ConsumeIntegralInRange(1, 300);
            for (int i = 0; i < width; ++i)
                machine.reg_create_key(root, base + "\\w" + std::to_string(i));
            keys.emplace_back(root, base + "\\w0");
            break;
        }
        case 2: { // a value of any type
            const std::string path = base + "\\" + in.PickValueInArray(kNames);
            const std::string value = in.PickValueInArray(kValueNames);
            const Dword type = in.ConsumeIntegralInRange<Dword>(0, 11);
            const std::string bytes = folderBytes(in);
            machine.reg_set_value(root, path, value, type, bytes);
            keys.emplace_back(root, path);
            const std::string text = bytes.substr(0, bytes.find('\0'));
            allowed.insert(trimmed(named_folder(machine, text)));
            break;
        }
        case 3: { // a link key, often to an ancestor
            std::string target = std::string(natives[in.ConsumeIntegralInRange(0, 1)]) + "\\" +
                                 (in.ConsumeBool() ? base : in.ConsumeRandomLengthString(60));
            machine.reg_create_link(root, base + "\\" + name(in), target);
            break;
        }
        case 4:
            machine.reg_deny(root, base + "\\" + name(in));
            break;
        default:
            machine.reg_create_key(root, base + "\\" + name(in));
            break;
        }
    }

    Installer installer(machine);
    installer.browser_plugins_current();
    const int checkingEnumerations = machine.key_enumerations;
    check(machine.open_keys() == 0, "the checking walk left a registry key open");
    check(machine.open_installer_handles() == 0, "the checking walk left a handle open");
    check(machine.copies.empty() && machine.moves.empty(), "the checking walk wrote a file");
    machine.key_enumerations = 0;
    installer.place_browser_plugins();

    // Each family enumerates at most its budget of subkeys, plus one ending
    // call for every key it opened.
    for (const int enumerations : {checkingEnumerations, machine.key_enumerations})
        check(enumerations <= 2 * (2 * kMaxKeysVisited + 1), "the walk exceeded its budget:",
              std::to_string(enumerations));
    check(!installer.flags().plugin_in_use, "a plug-in taken as in use although no process holds one");
    check(machine.open_keys() == 0, "a registry key was left open");
    check(machine.open_installer_handles() == 0, "a handle was left open");
    for (const auto *records : {&machine.copies, &machine.moves}) {
        for (const auto &record : *records) {
            check(absolute(record.target), "a relative target:", record.target);
            check(allowed.count(trimmed(folderOf(record.target))) == 1, "a target outside the named folders:",
                  record.target);
        }
    }
    return 0;
}
