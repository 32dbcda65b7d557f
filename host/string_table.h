// The host's string table: the texts its windows use, by number.
#pragma once

#include <QString>

namespace host {

enum StringId {
    kStrSetDateTime = 4,
    kStrSavePollFile = 98,
    kStrPollFilter = 99,
    kStrJan = 100,           // 100..111 "Jan".."Dec"
    kStrBaud300 = 112,       // 112..120 "300 bps".."57600 bps"
    kStrSend = 121,
    kStrRecv = 122,
    kStrInfo = 123,
    kStrStatusFirst = 124,   // 124..135 "<OK>".."<TIMEOUT>"
    kStrStopped = 136,
    kStrNotSupported = 137,
    kStrRun = 138,
    kStrReset = 139,
    kStrPolling = 140,
    kStrDelete = 141,
    kStrDnLoad = 142,
    kStrUpLoad = 143,
    kStrWelcome = 144,
    kStrConnect = 145,
    kStrSure = 147,
    kStrExit = 148,
    kStrNameExists = 150,
    kStrName = 151,
    kStrIsInUse = 153,
    kStrFileCreate = 154,
    kStrFileRead = 155,
    kStrFileWrite = 156,
    kStrOverwrite = 157,
    kStrNoDiskSpace = 158,
    kStrError = 159,
    kStrBytes = 160,
    kStrTerminalPlaceholder = 167,
    kStrOf = 168,
    kStrDeleting = 169,
    kStrDownloading = 171,
    kStrUploading = 172,
    kStrAbort = 173,
};

// The text of id, or an empty string for a number the table does not hold.
QString HostText(int id);

// The display text of a baud code "2".."A" (string 110 + its value), empty for another code.
QString BaudText(char code);

}  // namespace host
