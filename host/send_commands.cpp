#include "send_commands.h"

#include <cstdlib>
#include <sstream>

#include "copy_data_record.h"
#include "host_messages.h"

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

// The words every send command starts with.
struct Target {
  platform::WindowHandle window = nullptr;
  platform::MessageId id = 0;
  platform::WParam wParam = 0;
};

std::optional<Target> readTarget(std::istringstream& words) {
  std::string window, message, wParam;
  if (!(words >> window >> message >> wParam)) return std::nullopt;
  const auto handle = number(window);
  const auto id = messageOf(message);
  const auto parameter = number(wParam);
  if (!handle || !id || !parameter) return std::nullopt;
  return Target{reinterpret_cast<platform::WindowHandle>(static_cast<std::uintptr_t>(*handle)), *id,
                static_cast<platform::WParam>(*parameter)};
}

// The rest of the line after the blank that ends the last word read.
std::string restOf(std::istringstream& words) {
  std::string rest;
  std::getline(words, rest);
  if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
  return rest;
}

CommandResult send(HostEmulator& host, const std::string& route, std::istringstream& words) {
  const auto target = readTarget(words);
  if (!target) return CommandResult::rejected;
  const auto rest = restOf(words);
  const auto [window, id, wParam] = *target;
  if (route == "copydata") {
    host.sendByCopyData(window, id, wParam, rest);
  } else if (route == "interface") {
    host.sendThroughInterface(window, id, static_cast<int>(wParam), rest);
  } else if (const auto value = number(rest); value && route == "value") {
    host.sendValueByCopyData(window, id, wParam, static_cast<std::uint32_t>(*value));
  } else if (value && route == "direct") {
    host.sendToClient(window, id, wParam, static_cast<platform::LParam>(*value));
  } else if (value && route == "post") {
    host.postToClient(window, id, wParam, static_cast<platform::LParam>(*value));
  } else {
    return CommandResult::rejected;
  }
  return CommandResult::applied;
}

CommandResult sendRecord(HostEmulator& host, std::istringstream& words) {
  const auto target = readTarget(words);
  std::string size;
  if (!target || !(words >> size) || !number(size)) return CommandResult::rejected;
  auto bytes = restOf(words);
  bytes.resize(static_cast<std::size_t>(*number(size)), '\0');
  host.trace().add({Direction::sent, target->id, target->wParam & 0xFFFF, 0, bytes.c_str()});
  host.sendCopyDataRecord(target->window, hostlink::copyDataWord(target->id, target->wParam),
                          static_cast<std::uint32_t>(bytes.size()), bytes.data());
  return CommandResult::applied;
}

}  // namespace

std::optional<CommandResult> applySendCommand(HostEmulator& host, const std::string& line) {
  std::istringstream words(line);
  std::string verb, route;
  words >> verb;
  if (verb == "record") return sendRecord(host, words);
  if (verb != "send") return std::nullopt;
  if (!(words >> route)) return CommandResult::rejected;
  return send(host, route, words);
}

}  // namespace host
