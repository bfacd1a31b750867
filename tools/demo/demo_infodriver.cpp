#include "demo_infodriver.h"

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

}  // namespace

DemoInfodriver::DemoInfodriver(Report report) : report_(std::move(report)) {
  driver_.add_ConnectedEvent({this, &DemoInfodriver::connected});
  driver_.add_DisconnectedEvent({this, &DemoInfodriver::disconnected});
  driver_.add_SlotRequestEvent({this, &DemoInfodriver::slotRequest});
  driver_.add_ClientMessageEvent({this, &DemoInfodriver::clientMessage});
  driver_.add_RedundancyStateEvent({this, &DemoInfodriver::redundancyState});
}

DemoInfodriver::~DemoInfodriver() { driver_.Dispose(); }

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

// Every message is answered on the route it came by: to the same workstation and handle.
void DemoInfodriver::clientMessage(std::uint32_t ws, std::uint32_t device,
                                   const std::u16string& message, const std::u16string& handle,
                                   const std::u16string& reference) {
  report_("ClientMessageEvent ws=" + std::to_string(ws) + " device=" + std::to_string(device) +
          " message='" + printable(message) + "' handle=" + printable(handle) +
          " reference=" + printable(reference));
  driver_.clientMessage(ws, device, u"got " + message, handle, reference);
  ++clientMessagesAnswered;
}

void DemoInfodriver::redundancyState(std::uint32_t device, eRedundancyState state) {
  lastState = state;
  report_("RedundancyStateEvent device=" + std::to_string(device) + " state=" + stateName(state));
}

}  // namespace demo
