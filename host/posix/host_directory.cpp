#include "host_directory.h"

#include <algorithm>
#include <mutex>

#include "control_messages.h"

namespace host {
namespace {

struct Directory {
  std::mutex mutex;
  std::vector<platform::WindowHandle> windows;
};

Directory& directory() {
  static auto* instance = new Directory;
  return *instance;
}

}  // namespace

void announceHostWindow(platform::WindowHandle window) {
  std::lock_guard lock(directory().mutex);
  directory().windows.push_back(window);
}

void withdrawHostWindow(platform::WindowHandle window) {
  std::lock_guard lock(directory().mutex);
  std::erase(directory().windows, window);
}

std::vector<platform::WindowHandle> hostWindows() {
  std::lock_guard lock(directory().mutex);
  return directory().windows;
}

bool servesDevice(platform::WindowHandle window, int device) {
  return platform::sendMessage(window, hostServesDevice, static_cast<platform::WParam>(device),
                               0) == 1;
}

}  // namespace host
