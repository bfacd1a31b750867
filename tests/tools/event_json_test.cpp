// An event as the stream and /api/events write it: exactly what the JSON library writes for the
// same object, keys in the same order, whatever bytes the host's texts hold.
#include "event_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "host_messages.h"

namespace console {
namespace {

using nlohmann::json;
using namespace std::string_literals;

// The default time has a fraction; the cases that pass 0 and 2000 cover whole numbers, which the
// library writes as 0.0 and 2000.0.
FeedEvent traceEvent(host::TraceEntry entry, double timeMs = 1312.4) {
  FeedEvent event;
  event.sequence = 7;
  event.timeMs = timeMs;
  event.kind = FeedEvent::Kind::trace;
  event.device = 12;
  event.entry = std::move(entry);
  return event;
}

FeedEvent slotEvent(std::string value, double timeMs = 1312.5) {
  FeedEvent event;
  event.sequence = 8;
  event.timeMs = timeMs;
  event.kind = FeedEvent::Kind::slot;
  event.device = 12;
  event.index = 5;
  // A slot's value travels in the same field as a trace entry's text.
  event.entry.text = std::move(value);
  return event;
}

// What the library writes for the event, built from its parts.
std::string libraryJson(const FeedEvent& event) {
  // This json type keeps its keys sorted, so the order of the assignments does not matter, and
  // appendEventJson must write the keys alphabetically.
  json out{{"seq", event.sequence}, {"time", event.timeMs}, {"device", event.device}};
  if (event.kind == FeedEvent::Kind::slot) {
    out["kind"] = "slot";
    out["index"] = event.index;
    out["value"] = event.entry.text;
  } else {
    const auto& entry = event.entry;
    const char* name = hostlink::messageName(entry.id);
    out["kind"] = "trace";
    out["direction"] = entry.direction == host::Direction::received ? "received" : "sent";
    // An id without a name is given by its decimal number: 0x400 becomes "message 1024".
    out["message"] = name ? std::string(name) : "message " + std::to_string(entry.id);
    out["wParam"] = entry.wParam;
    out["lParam"] = entry.lParam;
    out["text"] = entry.text;
    out["line"] = host::describe(entry);
  }
  // Written on one line, with valid UTF-8 left as it is. Invalid bytes become U+FFFD; by default
  // dump would throw on them.
  return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

TEST(EventJsonTest, WritesWhatTheJsonLibraryWrites) {
  using host::Direction;
  // The s suffix on the control-character text keeps its nul byte and what follows; as a plain
  // literal it would end at the nul. Other texts cover quotes, backslashes and broken UTF-8.
  const std::vector<FeedEvent> cases = {
      traceEvent({Direction::received, hostlink::IDRV_SET_SLOT, 5, 0, "on air"}),
      traceEvent({Direction::sent, hostlink::IDRV_SLOT_REQUEST, 0x7FFFFFFF, -1, ""}, 0),
      traceEvent({Direction::received, 0x400, 3, 12, "no name"}, 2000),
      traceEvent({Direction::received, hostlink::IDRV_CLIENT_MESSAGE_OUT, 0, 0,
                  "NS 7 12 'quoted \"twice\"' 0 back\\slash"}),
      traceEvent(
          {Direction::received, hostlink::IDRV_SET_SLOT, 1, 0, "tab\tnew\nline\x01nul\0end\x7f"s}),
      slotEvent("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xba"),  // UTF-8 of 2, 3 and 4 bytes
      slotEvent(
          "latin-1 caf\xe9, cut \xe2\x82, lone \x80, overlong \xc0\xaf, surrogate \xed\xa0\x80"),
      slotEvent("c:\\zelt\\config"),
      slotEvent("say \"on\""),
      slotEvent("", 0.25),
      slotEvent(std::string(255, 'x'), 86400000.5),
  };
  for (const auto& event : cases) {
    // Starting from a bracket shows that the event is appended and that what was there stays.
    std::string written = "[";
    appendEventJson(written, event);
    EXPECT_EQ(written, "[" + libraryJson(event)) << event.entry;
  }
}

}  // namespace
}  // namespace console
