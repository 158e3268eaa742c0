// The texts of the installer's messages.
#pragma once

namespace ri {

// The texts of the messages.
namespace messages {
inline constexpr const char* kInstallerCaption = "KTB Reader Installer";
inline constexpr const char* kM1Caption = "This software requires Internet Explorer";
inline constexpr const char* kM1Text =
    "To view Tessary Books inside a browser, the QVX Reader requires\n"
    "an up-to-date version of Internet Explorer (v4 or above).\n"
    "\n"
    "Please upgrade Internet Explorer and then re-install the Reader.";
inline constexpr const char* kM2Text = "Your QVX Reader is already up-to-date";
inline constexpr const char* kM3Text =
    "The Internet Explorer plugin is currently in use.\n"
    "The new plugin will not be available until you close all\n"
    "Internet Explorer sessions";
inline constexpr const char* kM4Text =
    "The Mozilla plugin is currently in use.\n"
    "The new plugin will not be available until you close all\n"
    "Mozilla (Netscape or Firefox) sessions";
inline constexpr const char* kAlreadyRunning =
    "The KTB Reader Installer is already running.\n"
    "Please wait until it has finished.";

// Shown last when something could not be installed: the first line, the
// files that could not be written and the plug-in folders that got no copy
// (one line each: "<path> (<reason>)"), then the footer.
inline constexpr const char* kIncomplete = "The QVX Reader could not be installed completely.\n";
inline constexpr const char* kFilesHeader = "These files could not be written:\n\n";
inline constexpr const char* kFoldersHeader = "The browser plug-in was not placed in these folders:\n\n";
inline constexpr const char* kKeysHeader = "The search for browser plug-in folders stopped at these registry keys:\n\n";
inline constexpr const char* kKeptFooter = "The files that were there before have been kept.\n";
inline constexpr const char* kRetryFooter = "Please correct the cause and run the installer again.";
inline constexpr const char* kMoreFiles = "and more files\n";
inline constexpr const char* kMoreFolders = "and more folders\n";
inline constexpr const char* kDiskFull = "the disk is full";
inline constexpr const char* kAccessDenied = "access denied";
inline constexpr const char* kNoFolder = "the folder does not exist";
inline constexpr const char* kInUse = "the file is in use";
inline constexpr const char* kOtherError = "Windows error ";  // then the number
inline constexpr const char* kNotFullPath = "not a full path";
inline constexpr const char* kTooLong = "the path is too long";
inline constexpr const char* kNotAFolder = "not a folder";
inline constexpr const char* kFolderIsFile = "its folder is a file, not a folder";
inline constexpr const char* kLinkLoop = "the path leads round a loop of links";
inline constexpr const char* kDevicePath = "a device path, not a folder";
inline constexpr const char* kSearchStopped = "too many keys below it; the rest was not searched";
inline constexpr const char* kBadCharacter = "a character in it cannot be used";
inline constexpr const char* kUnreachable = "the network location cannot be reached";
inline constexpr const char* kReaderFailed = "the reader could not install itself";
inline constexpr const char* kFolderInTheWay = "a folder of this name is in the way";

// The silent run's log in the user's temporary folder: each message's
// caption and text, then the exit code.
inline constexpr const char* kLogName = "readerinstaller.log";
inline constexpr const char* kLogExitCode = "Exit code ";
}  // namespace messages

}  // namespace ri
