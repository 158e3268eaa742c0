#pragma once

#include <QString>

#include <optional>

// The per-user switches of packview and the last page read of each eBook.
// Nothing is cached: every read goes to the store, every write is stored at
// once. On Windows the store is the registry key that VB-style program
// settings use; elsewhere an INI file "<config folder>/Corvane eBook
// Package.ini" with a [Settings] section.
namespace SettingsStore {

inline const QString application = QStringLiteral("Corvane eBook Package");
inline const QString section = QStringLiteral("Settings");

struct Key {
    const char *name;
    const char *defaultValue;
};

inline constexpr Key UrlBox{"UrlBox", "1"};
inline constexpr Key NewSearchWin{"NewSearchWin", "1"};
inline constexpr Key CompactMode{"CompactMode", "0"};
inline constexpr Key SplashScreen{"SplashScreen", "1"};
inline constexpr Key FirstRun{"FirstRun", "1"};
inline constexpr Key IntBrowser{"IntBrowser", "0"};
// Where the search box looks: 0 the web, 1 this package.
inline constexpr Key SearchScope{"SearchScope", "0"};
inline constexpr Key allKeys[] = {UrlBox, NewSearchWin, CompactMode, SplashScreen, FirstRun, IntBrowser, SearchScope};

// The stored text of `key`, or `defaultValue` when it is absent or the store
// cannot be read. A store that is not a plain file (a folder, a pipe, a
// device) is never opened.
QString GetSetting(const QString &key, const QString &defaultValue);
QString GetSetting(const Key &key);

// Whether `key` is on as packview uses it: a stored text other than a 0 or
// 1 counts as the key's default, so a window shows what takes effect.
bool isOn(const Key &key);

// Why a value could not be stored: the store's file and the reason.
struct SaveFailure {
    QString file;
    QString reason;
};

// Why the store is left alone (neither read nor written), when it is: a path
// that holds no plain file, a link to none, a file over 1 MB, one that
// cannot be read.
std::optional<SaveFailure> storeProblem();

// Stores `value`, or says why it could not. A file with lines the store
// cannot parse (lines of garbage, UTF-16) is read as far as it can be and
// rewritten, in UTF-8, with the known keys and last pages read it holds, so
// the write is never lost; a file that storeProblem() names is left as it is.
std::optional<SaveFailure> SaveSetting(const QString &key, const QString &value);
std::optional<SaveFailure> SaveSetting(const Key &key, const QString &value);

// The last page read of each eBook (1-based; 0 when none is stored), kept by
// the book's file name in a section of its own.
int lastPageRead(const QString &book);
void saveLastPageRead(const QString &book, int page);

// Readers compare the stored text as a decimal number with 0 and 1: "01" and
// "1.0" are On, "00" and "0.0" are Off; any other number, and a text that is
// no number, is Other, on which no reader acts.
enum class Switch { Off, On, Other };
Switch readSwitch(const QString &text);

} // namespace SettingsStore
