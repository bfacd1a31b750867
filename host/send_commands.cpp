#include "send_commands.h"

#include <cstdio>

#include "command_words.h"
#include "copy_data_record.h"
#include "host_messages.h"
#include "message_line.h"

namespace host {
namespace {

// What the send commands take as a handle or a parameter: the bits of a word, in the forms of
// every command line (decimal, or hexadecimal after 0x).
unsigned long long bitsOf(CommandWords& words, const std::string& missing,
                          const std::string& what) {
  const auto word = words.word(missing);
  const auto value = bitsIn(word);
  if (!value) throw Rejection{"\"" + word + "\" is not a " + what};
  return *value;
}

std::optional<platform::MessageId> messageOf(const std::string& word) {
  if (const auto named = hostlink::messageNumber(word.c_str())) return named;
  if (const auto value = bitsIn(word)) return static_cast<platform::MessageId>(*value);
  return std::nullopt;
}

// A record is made whole in the host's memory before it is sent; more than this is no test of a
// driver's limits but of the host's.
constexpr unsigned long long maxRecordSize = 1 << 20;

// The words every send command starts with.
struct Target {
  platform::WindowHandle window = nullptr;
  platform::MessageId id = 0;
  platform::WParam wParam = 0;
};

Target readTarget(CommandWords& words) {
  const auto handle = bitsOf(words, "window", "window handle");
  const auto message = words.word("message");
  const auto id = messageOf(message);
  if (!id) throw Rejection{"\"" + message + "\" is neither a message of the protocol nor a number"};
  const auto parameter = bitsOf(words, "wParam", "wParam");
  return Target{reinterpret_cast<platform::WindowHandle>(static_cast<std::uintptr_t>(handle)), *id,
                static_cast<platform::WParam>(parameter)};
}

std::string nameOf(platform::MessageId id) { return messageNameOrNumber(id, "0x%04x"); }

void describeResult(std::ostream& out, platform::MessageId id, platform::MessageResult result) {
  out << nameOf(id) << " answered " << result << "\n";
}

void describeCopyData(std::ostream& out, platform::MessageId id,
                      const std::optional<CopyDataAnswer>& reply) {
  describeReply(out, id, reply);
  if (reply) describeResult(out, id, reply->result);
}

CommandResult send(HostEmulator& host, const std::string& route, CommandWords& words,
                   std::ostream& out) {
  const auto [window, id, wParam] = readTarget(words);
  if (route == "copydata") {
    describeCopyData(out, id, host.sendByCopyData(window, id, wParam, words.rest()));
    return CommandResult::applied;
  }
  if (route == "interface") {
    const auto delivered =
        host.deliverThroughInterface(window, id, static_cast<int>(wParam), words.rest());
    describeDelivery(out, delivered);
    if (delivered.result) describeResult(out, id, *delivered.result);
    return CommandResult::applied;
  }
  const auto what = route == "value" ? "value" : "lParam";
  const auto value = bitsOf(words, what, what);
  words.end();
  if (route == "value") {
    describeCopyData(
        out, id, host.sendValueByCopyData(window, id, wParam, static_cast<std::uint32_t>(value)));
  } else if (route == "direct") {
    describeResult(out, id,
                   host.sendToClient(window, id, wParam, static_cast<platform::LParam>(value)));
  } else {
    out << nameOf(id)
        << (host.postToClient(window, id, wParam, static_cast<platform::LParam>(value))
                ? " posted\n"
                : " not posted: no such window\n");
  }
  return CommandResult::applied;
}

CommandResult sendRecord(HostEmulator& host, CommandWords& words, std::ostream& out) {
  const auto target = readTarget(words);
  const auto size = bitsOf(words, "size", "size");
  if (size > maxRecordSize) {
    throw Rejection{"size " + std::to_string(size) + " is out of range (0 to " +
                    std::to_string(maxRecordSize) + ")"};
  }
  auto bytes = words.rest();
  bytes.resize(static_cast<std::size_t>(size), '\0');
  host.trace().add({Direction::sent, target.id, target.wParam & 0xFFFF, 0, bytes.c_str()});
  describeCopyData(
      out, target.id,
      host.sendCopyDataRecord(target.window, hostlink::copyDataWord(target.id, target.wParam),
                              static_cast<std::uint32_t>(bytes.size()), bytes.data()));
  return CommandResult::applied;
}

}  // namespace

std::optional<CommandResult> applySendCommand(HostEmulator& host, const std::string& line,
                                              std::ostream& out) {
  CommandWords words(line);
  const auto verb = words.word("command");
  if (verb == "record") return sendRecord(host, words, out);
  if (verb != "send") return std::nullopt;
  return send(host, words.choice("route", {"copydata", "value", "interface", "direct", "post"}),
              words, out);
}

void describeReply(std::ostream& out, platform::MessageId id,
                   const std::optional<CopyDataAnswer>& reply) {
  if (!reply) {
    out << "no IDRV_COPYDATA_REPLY came: the driver did not answer " << nameOf(id) << "\n";
    return;
  }
  out << "IDRV_COPYDATA_REPLY data word " << reply->result << ", text \"" << reply->text << "\"\n";
}

void describeDelivery(std::ostream& out, const InterfaceAnswer& delivered) {
  char answer[24];
  std::snprintf(answer, sizeof answer, "0x%llx", static_cast<unsigned long long>(delivered.answer));
  out << "IDRV_VEK_DELIVERY answered " << answer;
  if (!delivered.result) {
    out << ", not the interface library's answer to this delivery (mark " << delivered.mark
        << "): the driver's window answered on its own\n";
    return;
  }
  out << ", the interface library's answer to this delivery (mark " << delivered.mark << ")\n";
}

}  // namespace host
