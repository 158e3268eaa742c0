#include "Version.h"
#include "cli/CommandLine.h"

#include <QCoreApplication>

#include <climits>
#include <csignal>
#include <cstdio>
#include <string>

#include <dlfcn.h>
#include <unistd.h>

namespace {

// The module and the window libraries it brings look up their symbols among
// themselves first: searched through the program's own libraries (Qt Core
// and those it needs) first, each of the window libraries' thousands of
// symbols costs a miss in every one of them, a fifth of the module's opening.
// The sanitizers' interceptors sit in the program and must be found first.
#ifdef CORVANE_SANITIZED
constexpr int kOwnScopeFirst = 0;
#else
constexpr int kOwnScopeFirst = RTLD_DEEPBIND;
#endif

// The windows live in modules/pagewright-windows.so in the program's folder,
// so that the command line loads no window toolkit: it is opened only to show
// them.
int runWindows(int argc, char **argv)
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string folder = length > 0 ? std::string(self, std::size_t(length)) : std::string(argv[0]);
    const std::size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string("./") : folder.substr(0, slash + 1);
    const std::string module = folder + "modules/pagewright-windows.so";
    void *handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL | kOwnScopeFirst);
    if (!handle) {
        std::fprintf(stderr, "pagewright: the windows could not be opened: %s\n", dlerror());
        return 1;
    }
    using Entry = int (*)(int *, char **);
    const auto entry = reinterpret_cast<Entry>(dlsym(handle, "pagewright_windows_main"));
    if (!entry) {
        std::fprintf(stderr, "pagewright: %s holds no windows: %s\n", module.c_str(), dlerror());
        return 1;
    }
    return entry(&argc, argv);
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef SIGXFSZ
    // A write past the file-size limit then fails with EFBIG, which the page
    // writer reports, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    QCoreApplication::setApplicationName(QStringLiteral("Pagewright"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PAGEWRIGHT_VERSION));

    // Any argument means the command line: no windows, no display needed.
    if (argc > 1) {
        QCoreApplication app(argc, argv);
        return pagewright::runCommandLine(QCoreApplication::arguments());
    }
    return runWindows(argc, argv);
}
