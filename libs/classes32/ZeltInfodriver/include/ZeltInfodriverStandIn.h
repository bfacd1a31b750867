// ZeltInfodriverStandIn: Linux only. On Linux the library runs over a stand-in for the Windows
// services it uses, and some choices that Windows makes for every program are the
// application's there: the ANSI code pages its texts are converted by, and where the files
// named by Windows paths (the control system's settings files, such as c:\zelt_config.ini)
// lie. Call these before the library reads or converts anything that depends on them, from any
// thread.
#pragma once

#include <string>

#include "ZeltInfodriverExport.h"

namespace ZeltInfodriverLibrary::standIn {

// The process's ANSI code page, CP_ACP, by which the texts of events are converted, and the
// calling thread's, CP_THREAD_ACP, by which the texts given to the library on that thread are:
// 1250, 1251, 1252 or 65001 (UTF-8). Both are 1252 until set; each thread starts with 1252.
// False, and nothing changed, for any other number.
ZELTINFODRIVER_EXPORT bool setProcessAnsiCodePage(unsigned codePage);
ZELTINFODRIVER_EXPORT bool setThreadAnsiCodePage(unsigned codePage);

// The directory that drive `driveLetter` (a to z, either case) stands for: "x:\dir\file.ini" is
// "<directory>/dir/file.ini". Until set, the directory of drive x is /var/lib/zelt/drive_x.
// False, and nothing changed, for any other letter or a null or empty directory.
ZELTINFODRIVER_EXPORT bool setDriveRoot(char driveLetter, const char* directory);

// The file that a Windows path names, as the library opens it: below the drive's directory each
// part of the path names what exists there without regard to case, and a part that does not
// exist keeps the spelling given; a path with forward slashes only is taken as it is. Empty for
// a null path.
ZELTINFODRIVER_EXPORT std::string posixPath(const char* windowsPath);

}  // namespace ZeltInfodriverLibrary::standIn
