// The update server's two replies, as any server or a man in the middle may
// send them: status, completeness, size and bytes.
// Invariants: an unusable reply (cut off, failed, not 2xx, over the size cap)
// is always an error; the detail text never changes the outcome; a version
// text that is not three characters, or holds no number, is an error, never
// "up to date"; three digits compare with the own version as a number; the
// outcome agrees with the number read.
#include "UpdateDecision.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace UpdateDecision;

namespace {

void check(bool ok, const char *what, const QString &text = {})
{
    if (ok)
        return;
    std::fprintf(stderr, "invariant broken: %s [%s]\n", what, text.toUtf8().constData());
    std::abort();
}

FetchedFile file(FuzzedDataProvider &in)
{
    FetchedFile f;
    f.complete = in.ConsumeIntegralInRange(0, 7) != 0;
    f.httpStatus = in.ConsumeBool() ? 200 : in.ConsumeIntegralInRange(0, 999);
    const size_t length = in.ConsumeBool() ? in.ConsumeIntegralInRange<size_t>(0, 8)
                                           : in.ConsumeIntegralInRange<size_t>(0, 70000);
    f.body = QByteArray::fromStdString(in.ConsumeBytesAsString(length));
    if (f.body.size() < qsizetype(length) && length > 64 * 1024) // a large reply of filler
        f.body.append(QByteArray(qsizetype(length) - f.body.size(), '3'));
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const FetchedFile version = file(in);
    const FetchedFile detail = file(in);
    const Outcome outcome = decide(version, detail);

    const auto fine = [](const FetchedFile &f) {
        return f.complete && f.httpStatus >= 200 && f.httpStatus <= 299 && f.body.size() <= maxReplySize;
    };
    check(usable(version) == fine(version) && usable(detail) == fine(detail), "usable() disagrees");
    if (!fine(version) || !fine(detail)) {
        check(outcome == Outcome::Error, "an unusable reply was not an error", text(version));
        return 0;
    }

    const QString newVersion = text(version);
    check(outcome == decide(newVersion), "the detail text changed the outcome", newVersion);
    if (newVersion.size() != 3) {
        check(outcome == Outcome::Error, "a version text of another length was not an error", newVersion);
        return 0;
    }
    bool found = false;
    const double number = leadingNumber(newVersion, &found);
    check(std::isfinite(number), "the number read is not finite", newVersion);
    if (!found) {
        check(outcome == Outcome::Error, "a version text without a number was not an error", newVersion);
        return 0;
    }
    check(outcome == (number > ownVersion ? Outcome::UpdateAvailable : Outcome::UpToDate),
          "the outcome disagrees with the number read", newVersion);

    bool digits = true;
    for (const QChar c : newVersion)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (digits)
        check(number == newVersion.toInt(), "three digits read as another number", newVersion);
    return 0;
}
