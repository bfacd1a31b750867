#include <unistd.h>

#include <string>

#include "common/hooks.h"
#include "platform.h"

namespace platform {
namespace {

// A single write per line keeps lines from different threads from interleaving on stderr.
void writeLine(std::string line) {
  if (line.empty() || line.back() != '\n') line += '\n';
  const char* next = line.data();
  auto left = line.size();
  while (left > 0) {
    const auto written = ::write(STDERR_FILENO, next, left);
    if (written <= 0) return;
    next += written;
    left -= static_cast<std::size_t>(written);
  }
}

}  // namespace

void outputDebugString(const char* text) {
  if (!hooks::divertDebugOutput(text)) writeLine(text ? text : "");
}

void messageBox(const char* text, const char* caption) {
  if (hooks::divertMessageBox(text, caption)) return;
  writeLine(std::string(caption ? caption : "") + ": " + (text ? text : ""));
}

}  // namespace platform
