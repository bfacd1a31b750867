#include "demo_infodriver.h"

#include <chrono>
#include <sstream>
#include <thread>

#include "platform.h"

namespace demo {

using namespace ZeltInfodriverLibrary;

std::string printable(const std::u16string& text) {
  std::string result;
  for (const char16_t unit : text) {
    result += unit >= 0x20 && unit < 0x7F ? static_cast<char>(unit) : '?';
  }
  return result;
}

namespace {

const char* stateName(eRedundancyState state) {
  switch (state) {
    case eRedundancyState::unknown:
      return "unknown";
    case eRedundancyState::rx:
      return "rx";
    case eRedundancyState::tx:
      return "tx";
  }
  return "?";
}

std::u16string widened(const std::string& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

DemoInfodriver::DemoInfodriver(Report report) : report_(std::move(report)) {
  driver_.add_ConnectedEvent({this, &DemoInfodriver::connected});
  driver_.add_DisconnectedEvent({this, &DemoInfodriver::disconnected});
  driver_.add_SlotRequestEvent({this, &DemoInfodriver::slotRequest});
  driver_.add_ClientMessageEvent({this, &DemoInfodriver::clientMessage});
  driver_.add_RedundancyStateEvent({this, &DemoInfodriver::redundancyState});
}

DemoInfodriver::~DemoInfodriver() { driver_.Dispose(); }

void DemoInfodriver::leaveIfAsked() {
  if (leaving_ != Leaving::asked) return;
  driver_.Dispose();
  leaving_ = Leaving::gone;
}

void DemoInfodriver::connected(std::uint32_t device) {
  ++connectedEvents;
  report_("ConnectedEvent device=" + std::to_string(device));
}

void DemoInfodriver::disconnected(std::uint32_t device) {
  ++disconnectedEvents;
  report_("DisconnectedEvent device=" + std::to_string(device));
}

// Every request is accepted: the value is published as asked.
void DemoInfodriver::slotRequest(std::uint32_t device, std::uint32_t index,
                                 const std::u16string& value) {
  report_("SlotRequestEvent device=" + std::to_string(device) + " index=" + std::to_string(index) +
          " value='" + printable(value) + "', accepted");
  if (!driver_.setSlot(index, value)) ++slotRequestsPublished;
}

// A cooperation command is carried out; any other message is answered on the route it came
// by: to the same workstation and handle.
void DemoInfodriver::clientMessage(std::uint32_t ws, std::uint32_t device,
                                   const std::u16string& message, const std::u16string& handle,
                                   const std::u16string& reference) {
  report_("ClientMessageEvent ws=" + std::to_string(ws) + " device=" + std::to_string(device) +
          " message='" + printable(message) + "' handle=" + printable(handle) +
          " reference=" + printable(reference));
  if (!cooperate(ws, device, message, handle, reference)) {
    reply(ws, device, u"got " + message, handle, reference);
  }
  ++clientMessagesAnswered;
}

void DemoInfodriver::reply(std::uint32_t ws, std::uint32_t device, const std::u16string& text,
                           const std::u16string& handle, const std::u16string& reference) {
  driver_.clientMessage(ws, device, text, handle, reference);
}

bool DemoInfodriver::cooperate(std::uint32_t ws, std::uint32_t device,
                               const std::u16string& message, const std::u16string& handle,
                               const std::u16string& reference) {
  const auto text = printable(message);
  std::istringstream words(text);
  std::string command;
  words >> command;
  // The text after the first `count` words and the blank after each.
  const auto after = [&](int count) {
    std::size_t at = 0;
    for (int word = 0; word < count; ++word) {
      at = message.find(u' ', at);
      if (at == std::u16string::npos) return std::u16string();
      ++at;
    }
    return message.substr(at);
  };
  if (command == "publish") {
    std::uint32_t index = 0;
    if (!(words >> index)) return false;
    driver_.setSlot(index, after(2));
  } else if (command == "say") {
    reply(ws, device, after(1), handle, reference);
  } else if (text == "fail" || text == "ok") {
    ok_ = text == "ok";
    driver_.setDriverState(ok_ ? eDriverState::ok : eDriverState::fail, false, false);
  } else if (text == "state") {
    reply(ws, device,
          widened(std::string("state ") + stateName(driver_.redundancyState()) +
                  (ok_ ? " ok" : " fail")),
          handle, reference);
  } else if (command == "master") {
    std::uint32_t master = 0;
    if (!(words >> master)) return false;
    reply(ws, device, widened("master " + std::to_string(driver_.setRedundancyMaster(master))),
          handle, reference);
  } else if (command == "hold") {
    std::uint32_t milliseconds = 0;
    if (!(words >> milliseconds)) return false;
    hold(milliseconds);
  } else if (text == "bye") {
    leaving_ = Leaving::asked;
  } else {
    return false;
  }
  return true;
}

// Peeking without removing handles the messages sent to the thread and leaves the posted ones,
// the driver's drain among them, where they are.
void DemoInfodriver::hold(std::uint32_t milliseconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  platform::Message message;
  while (std::chrono::steady_clock::now() < until) {
    platform::peekMessage(message, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void DemoInfodriver::redundancyState(std::uint32_t device, eRedundancyState state) {
  lastState = state;
  report_("RedundancyStateEvent device=" + std::to_string(device) + " state=" + stateName(state));
}

}  // namespace demo
