#include "send_commands.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "command_words.h"
#include "copy_data_record.h"
#include "host_messages.h"
#include "message_line.h"

namespace host {
namespace {

std::optional<unsigned long long> number(const std::string& word) {
  if (word.empty()) return std::nullopt;
  char* end = nullptr;
  const auto value = std::strtoull(word.c_str(), &end, 0);
  if (*end != '\0') return std::nullopt;
  return value;
}

std::optional<platform::MessageId> messageOf(const std::string& word) {
  if (const auto named = hostlink::messageNumber(word.c_str())) return named;
  if (const auto value = number(word)) return static_cast<platform::MessageId>(*value);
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

std::string wordOf(std::istringstream& words, const char* what) {
  std::string word;
  if (!(words >> word)) throw Rejection{std::string("missing ") + what};
  return word;
}

unsigned long long numberOf(const std::string& word, const char* what) {
  if (word.empty()) throw Rejection{std::string("missing ") + what};
  const auto value = number(word);
  if (!value) throw Rejection{"\"" + word + "\" is not a " + what};
  return *value;
}

Target readTarget(std::istringstream& words) {
  const auto handle = numberOf(wordOf(words, "window"), "window handle");
  const auto message = wordOf(words, "message");
  const auto id = messageOf(message);
  if (!id) throw Rejection{"\"" + message + "\" is neither a message of the protocol nor a number"};
  const auto parameter = numberOf(wordOf(words, "wParam"), "wParam");
  return Target{reinterpret_cast<platform::WindowHandle>(static_cast<std::uintptr_t>(handle)), *id,
                static_cast<platform::WParam>(parameter)};
}

// The rest of the line after the blank that ends the last word read.
std::string restOf(std::istringstream& words) {
  std::string rest;
  std::getline(words, rest);
  if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
  return rest;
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

CommandResult send(HostEmulator& host, const std::string& route, std::istringstream& words,
                   std::ostream& out) {
  if (route != "copydata" && route != "value" && route != "interface" && route != "direct" &&
      route != "post") {
    throw Rejection{"route must be copydata, value, interface, direct or post, not \"" + route +
                    "\""};
  }
  const auto [window, id, wParam] = readTarget(words);
  const auto rest = restOf(words);
  if (route == "copydata") {
    describeCopyData(out, id, host.sendByCopyData(window, id, wParam, rest));
  } else if (route == "interface") {
    const auto delivered = host.deliverThroughInterface(window, id, static_cast<int>(wParam), rest);
    describeDelivery(out, delivered);
    if (delivered.result) describeResult(out, id, *delivered.result);
  } else if (const auto value = numberOf(rest, route == "value" ? "value" : "lParam");
             route == "value") {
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

CommandResult sendRecord(HostEmulator& host, std::istringstream& words, std::ostream& out) {
  const auto target = readTarget(words);
  const auto size = numberOf(wordOf(words, "size"), "size");
  if (size > maxRecordSize) {
    throw Rejection{"size " + std::to_string(size) + " is out of range (0 to " +
                    std::to_string(maxRecordSize) + ")"};
  }
  auto bytes = restOf(words);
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
  std::istringstream words(line);
  std::string verb;
  words >> verb;
  if (verb == "record") return sendRecord(host, words, out);
  if (verb != "send") return std::nullopt;
  return send(host, wordOf(words, "route"), words, out);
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
