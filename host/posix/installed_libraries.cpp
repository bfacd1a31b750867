#include "installed_libraries.h"

#include "host_libraries.h"
#include "interface_exports.h"
#include "locator.h"
#include "posix/stand_in.h"

namespace host {

void installHostLibraries() {
  useLocator(LocatorVariant::present);
  platform::posix::registerModule(
      hostlink::interfaceLibraryName,
      platform::posix::ModuleExports{
          {},
          {{hostlink::interfaceReceiveOrdinal, reinterpret_cast<void*>(&zeltInterfaceReceive)},
           {hostlink::interfaceSendOrdinal, reinterpret_cast<void*>(&zeltInterfaceSend)}}});
}

// Without their entries in the table, loading by name finds libtramlox.so and libzeltif32.so:
// beside the program or the library, as installed, or where the build put them.
void useHostLibraryFiles() {
  platform::posix::unregisterModule(hostlink::locatorLibraryName);
  platform::posix::unregisterModule(hostlink::interfaceLibraryName);
  platform::posix::setModuleDirectory(ZELT_BUILD_PROGRAMS);
}

// The stand-in's module table plays the part of the DLL search path.
void useLocator(LocatorVariant variant) {
  using platform::posix::ModuleExports;
  switch (variant) {
    case LocatorVariant::present:
      platform::posix::registerModule(
          hostlink::locatorLibraryName,
          ModuleExports{{{hostlink::locatorExportName, reinterpret_cast<void*>(&infoHwnd)}}, {}});
      break;
    case LocatorVariant::withoutExport:
      platform::posix::registerModule(hostlink::locatorLibraryName, ModuleExports{});
      break;
    case LocatorVariant::missing:
      platform::posix::unregisterModule(hostlink::locatorLibraryName);
      break;
  }
}

}  // namespace host
