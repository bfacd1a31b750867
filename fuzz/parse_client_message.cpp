// Any line, for a client of any device on a machine of any workstation number: the parser
// touches nothing outside the line, and what it accepts meets every check it makes.
//
// Input: the client's device (2 bytes), this machine's workstation number (2 bytes), then the
// line, which ends at its first NUL as a C string would.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ccInfodriver.h"
#include "fuzz_input.h"
#include "platform.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

bool inRange(int value, std::uint32_t limit) {
  return value >= 1 && static_cast<std::uint32_t>(value) <= limit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    platform::setDebugOutputSink([](const std::string&) {});
    platform::setEnvironmentVariable("CC_ROOT", std::string("c:\\zelt"));
    platform::setEnvironmentVariable("CC_SYSTEM", std::string("fuzz"));
    return true;
  }();
  (void)quiet;
  fuzz::Input input(data, size);
  const int device = input.number<std::int16_t>();
  const int workstation = input.number<std::uint16_t>();
  const auto bytes = input.rest();
  const std::string line(bytes.begin(), bytes.end());

  platform::setEnvironmentVariable("CC_WORKSTATION", std::to_string(workstation));
  ccInfodriver client(nullptr, "ccInfodriver");
  // No host answers, but the client keeps the device it was asked to connect for.
  client.connect(device, cc::ipcType::none, 0);
  ccInfodriver::ClientMessageLine accepted;
  if (client.parseClientMessage(line.c_str(), accepted)) {
    require(accepted.device == device && inRange(device, 0x7FFFFFFF));
    require(inRange(accepted.ws, 0xFFFF));
    require(accepted.message.size() < 256 && accepted.handle.size() < 256 &&
            accepted.reference.size() < 256);
  }
  return 0;
}
