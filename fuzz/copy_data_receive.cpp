// Any copy-data record, as any process may send one: whatever its message number, size, pointer
// and bytes, the receiver reads and writes only what it owns, and its answer is well formed.
//
// Input: the data word (4 bytes), a shape byte (bit 0: null pointer, bit 1: the value form),
// for a null pointer the size it claims (2 bytes), then the bytes the record holds.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "copy_data_route.h"
#include "fuzz_input.h"
#include "host_messages.h"
#include "platform.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

thread_local bool deliveringText = false;

// The client's window as far as the route goes: the handler reads the text and may write all
// 512 bytes of the block, which the sanitizers watch.
platform::MessageResult PLATFORM_CALLBACK receiver(platform::WindowHandle window,
                                                   platform::MessageId id, platform::WParam wParam,
                                                   platform::LParam lParam) {
  if (id == platform::message::copyData) {
    const auto* record = reinterpret_cast<const platform::CopyDataRecord*>(lParam);
    deliveringText = record && !hostlink::isValueForm(*record);
    hostlink::copyDataReceive(window, reinterpret_cast<platform::WindowHandle>(wParam & 0xFFFF),
                              record);
    return 1;
  }
  if (id >= platform::message::user && deliveringText) {
    auto* block = reinterpret_cast<char*>(lParam);
    require(std::strlen(block) <= hostlink::textBlockSize);
    std::memset(block, 'w', hostlink::textBlockSize);
    return static_cast<platform::MessageResult>(wParam);
  }
  return platform::defaultWindowProcedure(window, id, wParam, lParam);
}

// The sender hears the answer: always a block of one of the two sizes, all of it readable.
platform::MessageResult PLATFORM_CALLBACK sender(platform::WindowHandle window,
                                                 platform::MessageId id, platform::WParam wParam,
                                                 platform::LParam lParam) {
  if (id != platform::message::copyData) {
    return platform::defaultWindowProcedure(window, id, wParam, lParam);
  }
  const auto& answer = *reinterpret_cast<const platform::CopyDataRecord*>(lParam);
  require(hostlink::copyDataMessage(answer) == hostlink::IDRV_COPYDATA_REPLY);
  require(answer.size == hostlink::textBlockSize || answer.size == hostlink::valueBlockSize);
  const auto* bytes = static_cast<const char*>(answer.bytes);
  return std::count(bytes, bytes + answer.size, 'w') >= 0 ? 1 : 0;
}

platform::WindowHandle windowOf(const char* className, platform::WindowProcedure procedure) {
  platform::registerWindowClass(className, procedure, 0);
  return platform::createWindow(className, platform::WindowKind::messageOnly, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    platform::setDebugOutputSink([](const std::string&) {});
    return true;
  }();
  (void)quiet;
  static const auto own = windowOf("FuzzCopyDataReceiver", receiver);
  static const auto peer = windowOf("FuzzCopyDataSender", sender);

  fuzz::Input input(data, size);
  const auto word = input.number<std::uint32_t>();
  const auto shape = input.number<std::uint8_t>();
  const bool nullPointer = shape & 1;
  const bool valueForm = shape & 2;
  const auto claimed = nullPointer ? input.number<std::uint16_t>() : 0;
  auto bytes = input.rest();
  if (valueForm) bytes.resize(hostlink::valueBlockSize);
  platform::CopyDataRecord record{word,
                                  nullPointer ? claimed : static_cast<std::uint32_t>(bytes.size()),
                                  nullPointer || bytes.empty() ? nullptr : bytes.data()};
  platform::sendMessage(own, platform::message::copyData, hostlink::windowNumber(peer),
                        reinterpret_cast<platform::LParam>(&record));
  return 0;
}
