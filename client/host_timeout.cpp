// How long the client waits for the host. By default as long as the host takes, as the protocol's
// sends do; with a host time-out set, a send the host has not answered in time fails, and the
// host is taken for gone, as if its window had vanished: the client is no longer connected and
// sends nothing more to it until a connect finds a host again.
#include <algorithm>
#include <cstdio>

#include "ccInfodriver.h"
#include "diagnostic.h"
#include "host_messages.h"

void ccInfodriver::setHostTimeout(std::chrono::milliseconds timeout) {
  hostTimeout = std::max(timeout, std::chrono::milliseconds::zero());
}

std::optional<std::chrono::milliseconds> ccInfodriver::hostBound() const {
  if (hostTimeout == std::chrono::milliseconds::zero()) return std::nullopt;
  return hostTimeout;
}

std::optional<platform::MessageResult> ccInfodriver::sendToHostWindow(platform::MessageId id,
                                                                      platform::WParam wParam,
                                                                      platform::LParam lParam) {
  const auto bound = hostBound();
  if (!bound) return platform::sendMessage(hostWindow, id, wParam, lParam);
  const auto answer = platform::sendMessageTimeout(hostWindow, id, wParam, lParam, *bound);
  if (!answer) hostStoppedAnswering(id);
  return answer;
}

// The interface library's own send cannot be bounded, so the host is first asked a message every
// window answers: one that does not answer that in time is not handed to the library to wait on.
bool ccInfodriver::hostAnswersInTime(platform::MessageId forMessage) {
  const auto bound = hostBound();
  if (!bound || platform::sendMessageTimeout(hostWindow, platform::message::null, 0, 0, *bound)) {
    return true;
  }
  hostStoppedAnswering(forMessage);
  return false;
}

void ccInfodriver::hostStoppedAnswering(platform::MessageId id) {
  if (!hostWindow) return;
  char what[32];
  if (const auto name = hostlink::messageName(id)) {
    std::snprintf(what, sizeof what, "%s", name);
  } else {
    std::snprintf(what, sizeof what, "message 0x%04x", id);
  }
  char line[160];
  std::snprintf(line, sizeof line,
                "Host window 0x%x did not answer %s within %lld ms: taken for gone",
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(hostWindow)), what,
                static_cast<long long>(hostTimeout.count()));
  client::diagnose(line);
  hostWindow = nullptr;
  hostProcess = 0;
}
