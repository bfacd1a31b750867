#include "live_state.h"

#include <algorithm>
#include <sstream>

#include "host_messages.h"

namespace console {
namespace {

using namespace hostlink;

Redundancy redundancyOfCode(platform::MessageResult code) {
  switch (code) {
    case 1:
      return Redundancy::rx;
    case 2:
    case 3:
      return Redundancy::tx;
    default:
      return Redundancy::unknown;
  }
}

// The first decimal word after the command's name: "slot wm 12 4 x", "request tx 12",
// "health 12".
std::optional<int> deviceWordOf(const std::string& line) {
  std::istringstream words(line);
  std::string word;
  words >> word;
  while (words >> word) {
    if (!word.empty() &&
        std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
        word.size() < 10) {
      return std::stoi(word);
    }
  }
  return std::nullopt;
}

// The number after "<message name> answered " in a line the interpreter wrote.
std::optional<long long> answerOf(const std::vector<std::string>& lines, const char* message) {
  const std::string prefix = std::string(message) + " answered ";
  for (const auto& line : lines) {
    if (line.rfind(prefix, 0) == 0) return std::atoll(line.c_str() + prefix.size());
  }
  return std::nullopt;
}

// A second of the message rate and its count, in one word that a reader loads whole.
constexpr std::uint64_t bucketOf(std::int64_t second, std::uint64_t messages) {
  return static_cast<std::uint64_t>(second) << 32 | messages;
}
constexpr std::int64_t secondOf(std::uint64_t bucket) {
  return static_cast<std::int64_t>(bucket >> 32);
}
constexpr std::uint64_t messagesOf(std::uint64_t bucket) { return bucket & 0xFFFFFFFFu; }

}  // namespace

const char* nameOf(Redundancy redundancy) {
  switch (redundancy) {
    case Redundancy::rx:
      return "rx";
    case Redundancy::tx:
      return "tx";
    case Redundancy::unknown:
      break;
  }
  return "unknown";
}

const char* nameOf(Health health) {
  switch (health) {
    case Health::ok:
      return "ok";
    case Health::failed:
      return "failed";
    case Health::silent:
      return "silent";
    case Health::unknown:
      break;
  }
  return "unknown";
}

LiveState::LiveState(const host::HostEmulator& host, std::set<int> devices,
                     std::size_t feedCapacity)
    : host_(host), devices_(std::move(devices)), feed_(feedCapacity) {
  for (const int device : devices_) perDevice_[device];
}

double LiveState::nowMs() const {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_)
      .count();
}

void LiveState::traceAdded(const host::TraceEntry& entry) {
  const double time = nowMs();
  // Read before the lock: the host answers a redundancy query from what it was told.
  const bool query = entry.id == IDRV_GET_REDUNDANCY;
  const auto answeredRedundancy = query ? host_.answers().redundancy : 0;
  std::lock_guard writing(writing_);
  const int device = deviceOfWriting(entry);
  countWriting(time);
  feed_.append([&](FeedEvent& event) {
    event.timeMs = time;
    event.kind = FeedEvent::Kind::trace;
    event.device = device;
    event.entry = entry;
    event.index = 0;
  });
  auto* const per = perDevice(device);
  if (!per || entry.direction != host::Direction::received) return;
  if (entry.id == IDRV_SET_REDUNDANCY) per->redundancy = redundancyOfCode(entry.wParam);
  if (query) per->redundancy = redundancyOfCode(answeredRedundancy);
}

void LiveState::slotChanged(int device, int index, std::string_view value) {
  const double time = nowMs();
  std::lock_guard writing(writing_);
  feed_.append([&](FeedEvent& event) {
    event.timeMs = time;
    event.kind = FeedEvent::Kind::slot;
    event.device = device;
    event.entry.text.assign(value);
    event.index = index;
  });
  auto* const per = perDevice(device);
  if (!per) return;
  std::lock_guard lock(slotsLock_);
  auto& slot = per->slots[index];
  slot.value.assign(value);
  slot.changedMs = time;
  ++slot.changes;
}

void LiveState::commandStarted(const std::string& line) {
  const auto device = deviceWordOf(line);
  commandDevice_ = device && serves(*device) ? *device : 0;
}

void LiveState::commandFinished(const std::string& line, const CommandReply& reply) {
  auto* const per = perDevice(commandDevice_.exchange(0));
  std::istringstream words(line);
  std::string name;
  words >> name;
  if (!per) return;
  // A tx request is obeyed only by a driver that answers 1; rx always is.
  if (name == "request") {
    if (const auto tx = answerOf(reply.lines, messageName(IDRV_REQUEST_TX)); tx && *tx) {
      per->redundancy = Redundancy::tx;
    }
    if (answerOf(reply.lines, messageName(IDRV_SET_RX))) per->redundancy = Redundancy::rx;
    return;
  }
  if (name != "health") return;
  const auto ok = answerOf(reply.lines, messageName(IDRV_QUERY_DRIVER_OK));
  const auto failed = answerOf(reply.lines, messageName(IDRV_QUERY_DRIVER_FAIL));
  if (!ok || !failed) return;
  per->health = *ok ? Health::ok : *failed ? Health::failed : Health::silent;
}

LiveState::PerDevice* LiveState::perDevice(int device) {
  const auto found = perDevice_.find(device);
  return found == perDevice_.end() ? nullptr : &found->second;
}

const LiveState::PerDevice* LiveState::perDevice(int device) const {
  const auto found = perDevice_.find(device);
  return found == perDevice_.end() ? nullptr : &found->second;
}

int LiveState::deviceOfWriting(const host::TraceEntry& entry) {
  const bool registering = entry.id == IDRV_REGISTER_WM || entry.id == IDRV_REGISTER_VEK;
  if (entry.direction == host::Direction::received &&
      (registering || entry.id == IDRV_UNREGISTER)) {
    const auto device = static_cast<int>(entry.lParam);
    if (registering && serves(device)) lastRegistered_ = device;
    return serves(device) ? device : 0;
  }
  const int commanded = commandDevice_;
  return commanded ? commanded : lastRegistered_;
}

void LiveState::countWriting(double timeMs) {
  const auto second = static_cast<std::int64_t>(timeMs / 1000);
  auto& bucket = rate_[static_cast<std::size_t>(second % rateSeconds)];
  const auto was = bucket.load(std::memory_order_relaxed);
  bucket.store(secondOf(was) == second ? was + 1 : bucketOf(second, 1), std::memory_order_relaxed);
}

std::vector<DeviceState> LiveState::deviceStates() const {
  std::vector<DeviceState> states;
  for (const int device : devices_) {
    DeviceState state{device, host_.registration(device)};
    const auto& per = perDevice_.at(device);
    state.redundancy = per.redundancy;
    state.health = per.health;
    {
      std::lock_guard lock(slotsLock_);
      state.slots = per.slots.size();
    }
    states.push_back(std::move(state));
  }
  return states;
}

SlotPage LiveState::slots(int device, int after, std::size_t limit) const {
  // Copied a few at a time, so that the host's thread, which takes the same lock for each slot
  // it records, waits at most for a few copies.
  constexpr std::size_t slotsPerHold = 16;
  SlotPage page;
  const auto* const per = perDevice(device);
  if (!per) return page;
  page.slots.reserve(std::min<std::size_t>(limit, 1024));
  bool more = true;
  while (more && page.slots.size() < limit) {
    std::lock_guard lock(slotsLock_);
    page.total = per->slots.size();
    auto slot = per->slots.upper_bound(page.slots.empty() ? after : page.slots.back().first);
    for (std::size_t copied = 0;
         slot != per->slots.end() && copied < slotsPerHold && page.slots.size() < limit;
         ++slot, ++copied) {
      page.slots.push_back(*slot);
    }
    more = slot != per->slots.end();
  }
  if (more && !page.slots.empty()) page.nextAfter = page.slots.back().first;
  return page;
}

FeedPage LiveState::eventsAfter(std::uint64_t sequence, std::size_t limit) const {
  return feed_.after(sequence, limit);
}

std::uint64_t LiveState::lastSequence() const { return feed_.lastSequence(); }

std::vector<std::uint64_t> LiveState::messageRate() const {
  const auto now = static_cast<std::int64_t>(nowMs() / 1000);
  std::vector<std::uint64_t> rate;
  for (auto second = now - rateSeconds + 1; second <= now; ++second) {
    if (second < 0) {
      rate.push_back(0);
      continue;
    }
    const auto bucket =
        rate_[static_cast<std::size_t>(second % rateSeconds)].load(std::memory_order_relaxed);
    rate.push_back(secondOf(bucket) == second ? messagesOf(bucket) : 0);
  }
  return rate;
}

}  // namespace console
