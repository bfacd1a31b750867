#include "window_classes.h"

#include <algorithm>
#include <cctype>

namespace platform::posix {

std::string WindowClasses::key(const char* name) {
  std::string lowered(name);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lowered;
}

bool WindowClasses::add(const char* name, WindowProcedure procedure, int windowExtraBytes) {
  if (!name || !*name || !procedure || windowExtraBytes < 0) return false;
  std::lock_guard lock(mutex_);
  return classes_.try_emplace(key(name), Entry{{name, procedure, windowExtraBytes}}).second;
}

bool WindowClasses::remove(const char* name) {
  if (!name) return false;
  std::lock_guard lock(mutex_);
  auto found = classes_.find(key(name));
  if (found == classes_.end() || found->second.windows > 0) return false;
  classes_.erase(found);
  return true;
}

std::optional<WindowClass> WindowClasses::attachWindow(const char* name) {
  if (!name) return std::nullopt;
  std::lock_guard lock(mutex_);
  auto found = classes_.find(key(name));
  if (found == classes_.end()) return std::nullopt;
  ++found->second.windows;
  return found->second.windowClass;
}

void WindowClasses::detachWindow(const std::string& name) {
  std::lock_guard lock(mutex_);
  auto found = classes_.find(key(name.c_str()));
  if (found != classes_.end()) --found->second.windows;
}

WindowClasses& windowClasses() {
  // Never destroyed: threads that end during process exit still detach their windows.
  static auto* classes = new WindowClasses;
  return *classes;
}

}  // namespace platform::posix
