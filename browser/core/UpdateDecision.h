#pragma once

#include "Version.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

// What the update check makes of the two fetched files. Pure functions, no
// network and no window, so tests and fuzzers reach them directly.
namespace UpdateDecision {

// The program's own version, written without points (3.2.1 is 321).
inline constexpr int ownVersion = PACKVIEW_VERSION_DIGITS;

// A reply larger than this is cut off and counts as failed.
inline constexpr qint64 maxReplySize = 64 * 1024;

// Why a transfer did not complete, as far as the user is told.
enum class Failure {
    None,     // a reply arrived (good or bad), or no transfer was made
    TimedOut, // the server took the connection but did not answer in time
    Refused,  // nothing took the connection
    Other,    // no reply for another reason (no network, unknown host...)
};

// One fetched file as the transfer left it.
struct FetchedFile {
    bool complete = false; // the transfer finished without error, time-out or cut-off
    int httpStatus = 0;    // 0 when no HTTP status arrived
    QByteArray body;
    Failure failure = Failure::None;
};

enum class Outcome { Error, UpdateAvailable, UpToDate };

// A reply whose text may be looked at: complete, status 2xx, within the size cap.
bool usable(const FetchedFile &file);

// The text a fetched file holds (UTF-8; invalid bytes become replacement characters).
QString text(const FetchedFile &file);

// The number that the leading characters of `text` form: blanks skipped, an
// optional sign, digits, an optional fraction; reading stops at the first
// character that cannot continue it. `found` tells whether any digit was read.
double leadingNumber(QStringView text, bool *found = nullptr);

// The decision over the version file's text: exactly three characters holding a
// leading number; greater than ownVersion is an update.
Outcome decide(QStringView newVersion);

// The whole decision over both replies: either one unusable is an error.
Outcome decide(const FetchedFile &version, const FetchedFile &detail);

// Why the check failed in transfer: the first file's failure, else the
// second's; None when both transfers completed.
Failure failure(const FetchedFile &version, const FetchedFile &detail);

} // namespace UpdateDecision
