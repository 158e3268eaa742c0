#pragma once

#include <QString>

// The package's own pages: the page files in the program folder, the scheme
// that serves them, and the name the address box shows for each.
namespace PackagePages {

// The scheme the package's pages are served through ("pack:/d11314.dat").
inline constexpr char scheme[] = "pack";

struct Page {
    QString file; // in the program folder
    QString name; // what the address box shows
};

inline const Page pages[] = {
    {QStringLiteral("d11314.dat"), QStringLiteral("Main Page")},
    {QStringLiteral("d73251.dat"), QStringLiteral("eBook Downloads")},
    {QStringLiteral("d69923.dat"), QStringLiteral("Software Downloads")},
    {QStringLiteral("d17955.dat"), QStringLiteral("Reselling this Package")},
};

inline const QString &mainPageFile = pages[0].file;
inline const QString &ebookDownloadsFile = pages[1].file;
inline const QString &softwareDownloadsFile = pages[2].file;
inline const QString &resellingFile = pages[3].file;

} // namespace PackagePages
