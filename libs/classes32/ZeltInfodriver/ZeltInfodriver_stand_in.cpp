#include "ZeltInfodriverStandIn.h"
#include "posix/stand_in.h"

namespace ZeltInfodriverLibrary::standIn {

bool setProcessAnsiCodePage(unsigned codePage) {
  return platform::posix::setProcessAnsiCodePage(codePage);
}

bool setThreadAnsiCodePage(unsigned codePage) {
  return platform::posix::setThreadAnsiCodePage(codePage);
}

bool setDriveRoot(char driveLetter, const char* directory) {
  if (!directory || *directory == '\0') return false;
  return platform::posix::setDriveRoot(driveLetter, directory);
}

std::string posixPath(const char* windowsPath) {
  return windowsPath ? platform::posix::posixPath(windowsPath) : std::string();
}

}  // namespace ZeltInfodriverLibrary::standIn
