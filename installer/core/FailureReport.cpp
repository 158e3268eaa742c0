#include "FailureReport.h"

#include "FilePlacement.h"
#include "Messages.h"

#include <cstring>

namespace ri {

const char* reason_in_words(Dword error) {
    switch (error) {
    case ERROR_DISK_FULL_:
    case ERROR_HANDLE_DISK_FULL_: return messages::kDiskFull;
    case ERROR_ACCESS_DENIED_: return messages::kAccessDenied;
    case ERROR_PATH_NOT_FOUND_:
    case ERROR_DIRECTORY_: return messages::kNoFolder;
    case ERROR_SHARING_VIOLATION_:
    case ERROR_LOCK_VIOLATION_: return messages::kInUse;
    case ERROR_INVALID_NAME_: return messages::kBadCharacter;
    case ERROR_BAD_NETPATH_: return messages::kUnreachable;
    case ERROR_CANT_RESOLVE_FILENAME_: return messages::kLinkLoop;
    default: return nullptr;
    }
}

FailureReport::FailureReport(Platform& platform, const CodePage& cp) : p_(platform), cp_(cp) {}

// A file that could not be written: was an earlier one kept there, and is
// its "folder" a file?
void FailureReport::record(const char* path, Dword error, const char* reason, bool folder, bool key) {
    if (!folder && !key) {
        const Dword attributes = p_.GetFileAttributesA(path);
        char parent[MAX_PATH_];
        if (attributes != INVALID_FILE_ATTRIBUTES_ && (attributes & FILE_ATTRIBUTE_DIRECTORY_) == 0) {
            earlier_kept_ = true;
        } else if (reason == nullptr && (error == ERROR_PATH_NOT_FOUND_ || error == ERROR_DIRECTORY_) &&
                   folder_of(parent, path, cp_)) {
            const Dword folderAttributes = p_.GetFileAttributesA(parent);
            if (folderAttributes != INVALID_FILE_ATTRIBUTES_ && (folderAttributes & FILE_ATTRIBUTE_DIRECTORY_) == 0)
                reason = messages::kFolderIsFile;
        }
    }
    if (failure_count_ < kMaxReportedFailures) {
        WriteFailure& f = failures_[failure_count_];
        std::size_t n = std::strlen(path);
        if (n >= MAX_PATH_) n = MAX_PATH_ - 1;
        std::memcpy(f.path, path, n);
        f.path[n] = '\0';
        f.error = error;
        f.reason = reason;
        f.folder = folder;
        f.key = key;
    } else {
        ++(folder || key ? more_folders_ : more_files_);
    }
    ++failure_count_;
}

// Each file of a pair that could not be put into folder.
void FailureReport::record_pair(const char* folder, const Dword (&error)[2]) {
    for (int i = 0; i < 2; ++i) {
        char path[MAX_PATH_];
        if (error[i] != 0 && join_path(path, folder, kPluginPair[i], cp_)) record(path, error[i]);
    }
}

// One message naming each file that could not be written and each plug-in
// folder that got no copy, and why.
void FailureReport::compose(char (&text)[kReportTextSize]) const {
    text[0] = '\0';
    std::size_t length = 0;
    append(text, sizeof text, length, messages::kIncomplete);
    const int named = failure_count_ < kMaxReportedFailures ? failure_count_ : kMaxReportedFailures;
    const char* const headers[3] = {messages::kFilesHeader, messages::kFoldersHeader, messages::kKeysHeader};
    for (int section = 0; section < 3; ++section) {
        const bool folders = section == 1;
        const int more = section == 0 ? more_files_ : section == 1 ? more_folders_ : 0;
        bool listed = false;
        for (int i = 0; i < named; ++i) {
            const WriteFailure& f = failures_[i];
            if ((f.key ? 2 : f.folder ? 1 : 0) != section) continue;
            if (!listed) append(text, sizeof text, length, headers[section]);
            listed = true;
            const char* reason = f.reason ? f.reason : reason_in_words(f.error);
            append(text, sizeof text, length, f.path);
            append(text, sizeof text, length, " (");
            if (reason)
                append(text, sizeof text, length, reason);
            else
                append(text, sizeof text, length, messages::kOtherError) &&
                    append_number(text, sizeof text, length, f.error);
            append(text, sizeof text, length, ")\n");
        }
        if (more > 0) {
            if (!listed) append(text, sizeof text, length, headers[section]);
            append(text, sizeof text, length, folders ? messages::kMoreFolders : messages::kMoreFiles);
        }
        if (listed || more > 0) append(text, sizeof text, length, "\n");
    }
    if (earlier_kept_) append(text, sizeof text, length, messages::kKeptFooter);
    append(text, sizeof text, length, messages::kRetryFooter);
}

}  // namespace ri
