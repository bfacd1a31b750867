// Any bytes as a recording file: the parser must answer with a recording or with the line at
// fault, never crash or hang, and what it accepts must survive being written out again: the
// written recording reads back as the same events, and writes out as the same text.
//
// Input: the file's bytes as they stand.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <variant>

#include "recording.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

std::string written(const console::Recording& recording) {
  std::string text = "zelt-recording 1\n";
  for (const auto& event : recording.events) text += console::formatEvent(event) + "\n";
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  const auto parsed = console::parseRecording(in);
  if (const auto* fault = std::get_if<std::string>(&parsed)) {
    require(!fault->empty());
    return 0;
  }
  const auto& recording = std::get<console::Recording>(parsed);
  require(!recording.events.empty() &&
          recording.events.back().kind == console::RecordedEvent::Kind::end);
  // Times are written to a thousandth, so the events compare after one writing.
  const auto once = written(recording);
  std::istringstream again(once);
  const auto reread = console::parseRecording(again);
  const auto* back = std::get_if<console::Recording>(&reread);
  require(back && back->events.size() == recording.events.size());
  for (std::size_t i = 0; i < back->events.size(); ++i) {
    auto expected = recording.events[i];
    expected.timeMs = back->events[i].timeMs;
    require(back->events[i] == expected);
  }
  require(written(*back) == once);
  return 0;
}
