// The texts of the installer's messages.
#pragma once

#include "Platform.h"

namespace ri {

// The texts of the messages.
namespace messages {
inline constexpr const Char* kInstallerCaption = u"KTB Reader Installer";
inline constexpr const Char* kM1Caption = u"This software requires Internet Explorer";
inline constexpr const Char* kM1Text =
    u"To view Tessary Books inside a browser, the QVX Reader requires\n"
    u"an up-to-date version of Internet Explorer (v4 or above).\n"
    u"\n"
    u"Please upgrade Internet Explorer and then re-install the Reader.";
inline constexpr const Char* kM2Text = u"Your QVX Reader is already up-to-date";
inline constexpr const Char* kM3Text =
    u"The Internet Explorer plugin is currently in use.\n"
    u"The new plugin will not be available until you close all\n"
    u"Internet Explorer sessions";
inline constexpr const Char* kM4Text =
    u"The Mozilla plugin is currently in use.\n"
    u"The new plugin will not be available until you close all\n"
    u"Mozilla (Netscape or Firefox) sessions";
inline constexpr const Char* kAlreadyRunning =
    u"The KTB Reader Installer is already running.\n"
    u"Please wait until it has finished.";

// Shown last when something could not be installed: the first line, the
// files that could not be written and the plug-in folders that got no copy
// (one line each: "<path> (<reason>)"), then the footer.
inline constexpr const Char* kIncomplete = u"The QVX Reader could not be installed completely.\n";
inline constexpr const Char* kFilesHeader = u"These files could not be written:\n\n";
inline constexpr const Char* kFoldersHeader = u"The browser plug-in was not placed in these folders:\n\n";
inline constexpr const Char* kKeysHeader = u"The search for browser plug-in folders stopped at these registry keys:\n\n";
inline constexpr const Char* kKeptFooter = u"The files that were there before have been kept.\n";
inline constexpr const Char* kRetryFooter = u"Please correct the cause and run the installer again.";
inline constexpr const Char* kMoreFiles = u"and more files\n";
inline constexpr const Char* kMoreFolders = u"and more folders\n";
inline constexpr const Char* kDiskFull = u"the disk is full";
inline constexpr const Char* kAccessDenied = u"access denied";
inline constexpr const Char* kNoFolder = u"the folder does not exist";
inline constexpr const Char* kInUse = u"the file is in use";
inline constexpr const Char* kOtherError = u"Windows error ";  // then the number
inline constexpr const Char* kNotFullPath = u"not a full path";
inline constexpr const Char* kTooLong = u"the path is too long";
inline constexpr const Char* kNotAFolder = u"not a folder";
inline constexpr const Char* kFolderIsFile = u"its folder is a file, not a folder";
inline constexpr const Char* kLinkLoop = u"the path leads round a loop of links";
inline constexpr const Char* kDevicePath = u"a device path, not a folder";
inline constexpr const Char* kSearchStopped = u"too many keys below it; the rest was not searched";
inline constexpr const Char* kBadCharacter = u"a character in it cannot be used";
inline constexpr const Char* kUnreachable = u"the network location cannot be reached";
inline constexpr const Char* kReaderFailed = u"the reader could not install itself";
inline constexpr const Char* kFolderInTheWay = u"a folder of this name is in the way";

// The silent run's log in the user's temporary folder: each message's
// caption and text, then the exit code.
inline constexpr const Char* kLogName = u"readerinstaller.log";
inline constexpr const Char* kLogExitCode = u"Exit code ";
}  // namespace messages

}  // namespace ri
