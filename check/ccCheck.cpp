#include "ccCheck.h"

#include <cinttypes>
#include <cstdio>

#include "platform.h"

// Identifies the component inside the built library. Nothing reads it: the attribute keeps the
// compiler from dropping it, and sharing the object file with the checks keeps it in every
// binary that links them, where a file of its own would be left out of the link.
[[gnu::used]] extern const char ccCheckSignature[] =
    "ZELT_SIG name=ccCheck,type=LIB,version=1.0.9.0,date=2026-12-18,author=ZeltInfodriver "
    "team,build=1";

namespace {

// The workstation messages show the number as the caller's signed value, so that -3 reads as
// -3. The longest possible line, with -2147483648, has 60 characters.
std::string workstationMessage(const char* text, std::uint32_t workstation) {
  char message[64];
  std::snprintf(message, sizeof message, "%s%" PRId32, text,
                static_cast<std::int32_t>(workstation));
  return message;
}

}  // namespace

ccCheck::ccCheck(const std::string& name) : name(name) {}

ccCheck::~ccCheck() = default;

void ccCheck::setDeviceLimit(std::uint32_t limit) { deviceLimit = limit; }

void ccCheck::setIndexLimit(std::uint32_t limit) { indexLimit = limit; }

void ccCheck::setSourceLimit(std::uint32_t limit) { sourceLimit = limit; }

void ccCheck::setDatabaseLimit(std::uint32_t limit) { databaseLimit = limit; }

bool ccCheck::checkDevice(std::uint32_t device) const {
  return refuseOutOfRange(device, deviceLimit, "Device Number of out range (less than 1)",
                          "Device Number of out range (> MAX_DEVICES)");
}

bool ccCheck::checkIndex(std::uint32_t index) const {
  return refuseOutOfRange(index, indexLimit, "Index Number of out range (less than 1)",
                          "Index Number of out range (> MAX_SLOTS)");
}

bool ccCheck::checkWorkstation(std::uint32_t workstation) const {
  // Every received client message checks two workstation numbers: the messages are formatted
  // only for a number that is refused.
  if (workstation != 0 && workstation <= MAX_WORKSTATIONS) return false;
  return refuseOutOfRange(
      workstation, MAX_WORKSTATIONS,
      workstationMessage("Workstation number invalid (< 1): ", workstation),
      workstationMessage("Workstation number invalid (> MAX_WORKSTATIONS): ", workstation));
}

bool ccCheck::refuseOutOfRange(std::uint32_t value, std::uint32_t bound, std::string_view belowOne,
                               std::string_view aboveBound) const {
  if (value != 0 && value <= bound) return false;
  report(value == 0 ? belowOne : aboveBound);
  return true;
}

bool ccCheck::checkStringLength(std::string_view text) const {
  if (text.size() < stringLimit) return false;
  report(std::string("Note: string exceeds maximum: ").append(text));
  return true;
}

void ccCheck::report(std::string_view message) const {
  std::string line;
  line.reserve(name.size() + message.size() + 3);
  line.append(name).append(": ").append(message).append("\n");
  platform::outputDebugString(line.c_str());
}
