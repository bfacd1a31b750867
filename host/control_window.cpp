#include "control_window.h"

#include "control_messages.h"

namespace host {
namespace {

platform::MessageResult PLATFORM_CALLBACK controlProcedure(platform::WindowHandle window,
                                                           platform::MessageId id,
                                                           platform::WParam wParam,
                                                           platform::LParam lParam) {
  if (id != hostRunOnThread) return platform::defaultWindowProcedure(window, id, wParam, lParam);
  (*reinterpret_cast<const std::function<void()>*>(lParam))();
  return 1;
}

}  // namespace

platform::WindowHandle createControlWindow() {
  constexpr const char* className = "ZeltHostThreadControl";
  [[maybe_unused]] static const bool registered =
      platform::registerWindowClass(className, controlProcedure, 0);
  return platform::createWindow(className, platform::WindowKind::messageOnly, nullptr);
}

void runOnControlThread(platform::WindowHandle control, const std::function<void()>& action) {
  platform::sendMessage(control, hostRunOnThread, 0, reinterpret_cast<platform::LParam>(&action));
}

}  // namespace host
