// The process's registered window classes. Names are unique per process and compared without
// regard to case, as Windows compares class names.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform.h"

namespace platform::posix {

struct WindowClass {
  std::string name;  // as registered, for GetClassNameA
  WindowProcedure procedure = nullptr;
  int windowExtraBytes = 0;
};

class WindowClasses {
 public:
  bool add(const char* name, WindowProcedure procedure, int windowExtraBytes);
  // Fails while windows of the class exist.
  bool remove(const char* name);
  // Looks the class up for a new window and counts that window.
  std::optional<WindowClass> attachWindow(const char* name);
  void detachWindow(const std::string& name);

 private:
  struct Entry {
    WindowClass windowClass;
    int windows = 0;
  };
  static std::string key(const char* name);

  std::mutex mutex_;
  std::map<std::string, Entry> classes_;
};

WindowClasses& windowClasses();

}  // namespace platform::posix
