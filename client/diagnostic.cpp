#include "diagnostic.h"

#include <string>

#include "platform.h"

namespace client {

void diagnose(const char* message) {
  const std::string line = std::string("ccInfodriver: ") + message + "\n";
  platform::outputDebugString(line.c_str());
}

}  // namespace client
