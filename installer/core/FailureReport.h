// What a run could not do, for its closing message: files that could not be
// written, plug-in folders that got no copy, registry keys where the search
// for plug-in folders stopped.
#pragma once

#include "PathText.h"
#include "Platform.h"

#include <cstddef>

namespace ri {

// More than kMaxReportedFailures are counted, not named.
inline constexpr int kMaxReportedFailures = 8;
struct WriteFailure {
    Char path[MAX_PATH_];
    Dword error;         // the Windows error, when reason is null
    const Char* reason;  // why, in words
    bool folder;         // a plug-in folder that got no copy, not a file
    bool key;            // a registry key where the search for plug-in folders stopped
};

// Room for the closing message: every failure named, and the lines around them.
inline constexpr std::size_t kReportTextSize = kMaxReportedFailures * (MAX_PATH_ + 48) + 512;

// The words for a Windows error, or null.
const Char* reason_in_words(Dword error);

class FailureReport {
public:
    explicit FailureReport(Platform& platform);

    // A file (neither folder nor key): notes whether an earlier file stays
    // there, and names a "folder" that is a file.
    void record(const Char* path, Dword error, const Char* reason = nullptr, bool folder = false, bool key = false);
    // Each file of the plug-in pair that could not be put into folder.
    void record_pair(const Char* folder, const Dword (&error)[2]);
    // The text of one message naming each failure and why.
    void compose(Char (&text)[kReportTextSize]) const;

    int count() const { return failure_count_; }
    const WriteFailure& at(int i) const { return failures_[i]; }  // i < kMaxReportedFailures

private:
    Platform& p_;
    WriteFailure failures_[kMaxReportedFailures] = {};
    int failure_count_ = 0;
    int more_files_ = 0;  // failures past kMaxReportedFailures
    int more_folders_ = 0;
    bool earlier_kept_ = false;  // a file that could not be written was there before
};

}  // namespace ri
