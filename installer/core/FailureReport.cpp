#include "FailureReport.h"

#include "FilePlacement.h"
#include "Messages.h"


namespace ri {

const Char* reason_in_words(Dword error) {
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

FailureReport::FailureReport(Platform& platform) : p_(platform) {}

// A file that could not be written: was an earlier one kept there, and is
// its "folder" a file?
void FailureReport::record(const Char* path, Dword error, const Char* reason, bool folder, bool key) {
    if (!folder && !key) {
        const Dword attributes = p_.GetFileAttributesW(path);
        Char parent[MAX_PATH_];
        if (attributes != INVALID_FILE_ATTRIBUTES_ && (attributes & FILE_ATTRIBUTE_DIRECTORY_) == 0) {
            earlier_kept_ = true;
        } else if (reason == nullptr && (error == ERROR_PATH_NOT_FOUND_ || error == ERROR_DIRECTORY_) &&
                   folder_of(parent, path)) {
            const Dword folderAttributes = p_.GetFileAttributesW(parent);
            if (folderAttributes != INVALID_FILE_ATTRIBUTES_ && (folderAttributes & FILE_ATTRIBUTE_DIRECTORY_) == 0)
                reason = messages::kFolderIsFile;
        }
    }
    if (failure_count_ < kMaxReportedFailures) {
        WriteFailure& f = failures_[failure_count_];
        std::size_t n = text_length(path);
        if (n >= MAX_PATH_) n = MAX_PATH_ - 1;
        for (std::size_t i = 0; i < n; ++i) f.path[i] = path[i];
        f.path[n] = u'\0';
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
void FailureReport::record_pair(const Char* folder, const Dword (&error)[2]) {
    for (int i = 0; i < 2; ++i) {
        Char path[MAX_PATH_];
        if (error[i] != 0 && join_path(path, folder, kPluginPair[i])) record(path, error[i]);
    }
}

// One message naming each file that could not be written and each plug-in
// folder that got no copy, and why.
void FailureReport::compose(Char (&text)[kReportTextSize]) const {
    text[0] = u'\0';
    std::size_t length = 0;
    append(text, kReportTextSize, length, messages::kIncomplete);
    const int named = failure_count_ < kMaxReportedFailures ? failure_count_ : kMaxReportedFailures;
    const Char* const headers[3] = {messages::kFilesHeader, messages::kFoldersHeader, messages::kKeysHeader};
    for (int section = 0; section < 3; ++section) {
        const bool folders = section == 1;
        const int more = section == 0 ? more_files_ : section == 1 ? more_folders_ : 0;
        bool listed = false;
        for (int i = 0; i < named; ++i) {
            const WriteFailure& f = failures_[i];
            if ((f.key ? 2 : f.folder ? 1 : 0) != section) continue;
            if (!listed) append(text, kReportTextSize, length, headers[section]);
            listed = true;
            const Char* reason = f.reason ? f.reason : reason_in_words(f.error);
            append(text, kReportTextSize, length, f.path);
            append(text, kReportTextSize, length, u" (");
            if (reason)
                append(text, kReportTextSize, length, reason);
            else
                append(text, kReportTextSize, length, messages::kOtherError) &&
                    append_number(text, kReportTextSize, length, f.error);
            append(text, kReportTextSize, length, u")\n");
        }
        if (more > 0) {
            if (!listed) append(text, kReportTextSize, length, headers[section]);
            append(text, kReportTextSize, length, folders ? messages::kMoreFolders : messages::kMoreFiles);
        }
        if (listed || more > 0) append(text, kReportTextSize, length, u"\n");
    }
    if (earlier_kept_) append(text, kReportTextSize, length, messages::kKeptFooter);
    append(text, kReportTextSize, length, messages::kRetryFooter);
}

}  // namespace ri
