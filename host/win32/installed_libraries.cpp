#include "installed_libraries.h"

#include <windows.h>

#include <string>

namespace host {
namespace {

// The variants of the locator DLL live in folders below the executables' folder, which holds
// none itself; the DLL search path then decides which one LoadLibraryA finds.
std::string locatorFolder(LocatorVariant variant) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path);
  folder.erase(folder.find_last_of('\\') + 1);
  switch (variant) {
    case LocatorVariant::present:
      return folder + "locator\\present";
    case LocatorVariant::withoutExport:
      return folder + "locator\\without-export";
    case LocatorVariant::missing:
      return folder + "locator\\missing";
  }
  return folder;
}

}  // namespace

// ZELTIF32.dll is built beside the executables, where Windows finds it first.
void installHostLibraries() { useLocator(LocatorVariant::present); }

// The DLLs are what Windows loads anyway.
void useHostLibraryFiles() { installHostLibraries(); }

void useLocator(LocatorVariant variant) { SetDllDirectoryA(locatorFolder(variant).c_str()); }

}  // namespace host
