// Controls that only the POSIX stand-in has: on Windows the system itself decides these.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform.h"

namespace platform::posix {

// Where a drive-letter path lives. "x:\dir\file.ini" becomes "<root of x>/dir/file.ini"; a path
// that starts with a backslash but names no drive is on drive c; a bare file name is looked up
// in the Windows directory, c:\windows, as Windows does for settings files. The root of a drive
// is /var/lib/zelt/drive_<letter> until set otherwise. A drive letter is a to z in either case:
// for anything else setDriveRoot changes nothing and returns false, and driveRoot is empty.
bool setDriveRoot(char driveLetter, const std::string& directory);
std::string driveRoot(char driveLetter);
// The POSIX path that a Windows path names under the mapping above. Paths with forward
// slashes only are taken as POSIX paths already.
std::string posixPath(const std::string& windowsPath);

// The ANSI code pages behind CP_ACP (process) and CP_THREAD_ACP (calling thread); 1252 at
// start. False, and nothing changed, for any but the ANSI code pages the stand-in converts:
// 1250, 1251, 1252 and UTF-8 (65001).
bool setProcessAnsiCodePage(unsigned codePage);
bool setThreadAnsiCodePage(unsigned codePage);

// The in-process stand-ins for DLLs. A module registered under a name is what loadModule
// finds by that name, without regard to case, until it is unregistered.
struct ModuleExports {
  std::map<std::string, void*> byName;
  std::map<unsigned short, void*> byOrdinal;
};
void registerModule(const std::string& name, ModuleExports exports);
void unregisterModule(const std::string& name);
// SetDllDirectoryA: the folder searched first for a shared library that no registered module
// answers for ("" for none).
void setModuleDirectory(const std::string& directory);

// The hidden top-level windows of a class (compared without regard to case) in every process of
// the session, newest first: FindWindowExA with a class name, as the host locator uses it.
std::vector<WindowHandle> topLevelWindowsOfClass(const std::string& className);

}  // namespace platform::posix
