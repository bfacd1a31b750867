// The diagnostic lines, for applications that want to see them.
#include "ZeltInfodriver.h"
#include "platform.h"

namespace ZeltInfodriverLibrary {

void ZeltInfodriver::setDiagnosticSink(DiagnosticSink sink) {
  if (!sink) {
    platform::setDebugOutputSink(nullptr);
    return;
  }
  // The lines are written for the debugger output channel, most of them with their line feed.
  platform::setDebugOutputSink([sink = std::move(sink)](const std::string& text) {
    sink(!text.empty() && text.back() == '\n' ? text.substr(0, text.size() - 1) : text);
  });
}

}  // namespace ZeltInfodriverLibrary
