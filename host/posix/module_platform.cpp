// The messaging of the host's shared libraries on Linux: the operations of the process that
// loaded the library, handed over when it was loaded (see platform/posix/module_services.h).
// Until then, and in a process that hands over nothing, nothing is reached.
#include <algorithm>
#include <vector>

#include "platform.h"
#include "posix/module_services.h"
#include "posix/stand_in.h"

namespace {

const platform::posix::ModuleServices* services = nullptr;

}  // namespace

extern "C" void zelt_module_bind(const platform::posix::ModuleServices* given) {
  if (given && given->size >= sizeof(platform::posix::ModuleServices)) services = given;
}

namespace platform {

bool registerWindowClass(const char* className, WindowProcedure procedure, int windowExtraBytes,
                         ModuleHandle instance) {
  return services &&
         services->registerWindowClass(className, procedure, windowExtraBytes, instance);
}

WindowHandle createWindow(const char* className, WindowKind kind, void* creationParameter) {
  return services ? services->createWindow(className, kind, creationParameter) : nullptr;
}

bool isWindow(WindowHandle window) { return services && services->isWindow(window); }

MessageResult PLATFORM_CALLBACK defaultWindowProcedure(WindowHandle window, MessageId id,
                                                       WParam wParam, LParam lParam) {
  return services ? services->defaultWindowProcedure(window, id, wParam, lParam) : 0;
}

MessageResult sendMessage(WindowHandle window, MessageId id, WParam wParam, LParam lParam) {
  return services ? services->sendMessage(window, id, wParam, lParam) : 0;
}

namespace posix {
std::vector<WindowHandle> topLevelWindowsOfClass(const std::string& className) {
  if (!services) return {};
  std::vector<WindowHandle> windows(16);
  for (;;) {
    const auto count = services->topLevelWindowsOfClass(className.c_str(), windows.data(),
                                                        static_cast<int>(windows.size()));
    if (count <= static_cast<int>(windows.size())) {
      windows.resize(static_cast<std::size_t>(std::max(0, count)));
      return windows;
    }
    windows.resize(static_cast<std::size_t>(count));
  }
}
}  // namespace posix

}  // namespace platform
