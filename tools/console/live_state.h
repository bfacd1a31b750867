// What the web view shows, kept up to date from the host's trace, its slot store and the
// commands run: per device its registration, redundancy and health, every slot with the time it
// last changed, the messages of the last minute per second, and a bounded feed of recent events
// that streams read at their own pace.
//
// The host's thread never waits for a reader and never wakes one: it appends to the feed
// (event_feed.h), counts the message in an atomic, and updates the slot table under a brief lock
// that readers hold for a few slots at a time. Readers poll. A stream that falls behind the
// feed's capacity is told how many events it missed.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "brief_lock.h"
#include "command_runner.h"
#include "event_feed.h"
#include "host_emulator.h"
#include "trace.h"

namespace console {

enum class Redundancy { unknown, rx, tx };
enum class Health { unknown, ok, failed, silent };

const char* nameOf(Redundancy redundancy);
const char* nameOf(Health health);

struct SlotValue {
  std::string value;
  double changedMs = 0;  // since the view started
  std::uint64_t changes = 0;
};

struct DeviceState {
  int device = 0;
  std::optional<host::Registration> registration;
  Redundancy redundancy = Redundancy::unknown;
  Health health = Health::unknown;
  std::size_t slots = 0;
};

struct SlotPage {
  std::size_t total = 0;  // slots of the device holding a value
  std::vector<std::pair<int, SlotValue>> slots;
  std::optional<int> nextAfter;  // the index to page on from, when there are more
};

class LiveState final : public CommandObserver {
 public:
  static constexpr std::size_t defaultFeedCapacity = 4096;
  static constexpr int rateSeconds = 60;

  LiveState(const host::HostEmulator& host, std::set<int> devices,
            std::size_t feedCapacity = defaultFeedCapacity);

  // From the host's trace and slot store listeners: on the host's thread, or on whichever thread
  // adds to its trace or slot store.
  void traceAdded(const host::TraceEntry& entry);
  void slotChanged(int device, int index, std::string_view value);
  // Around every command run, from the runner's caller: what the drivers send meanwhile is
  // theirs, and a health query's answers become the device's health.
  void commandStarted(const std::string& line) override;
  void commandFinished(const std::string& line, const CommandReply& reply) override;

  // Safe from any thread.
  const std::set<int>& devices() const { return devices_; }
  bool serves(int device) const { return devices_.count(device) > 0; }
  std::vector<DeviceState> deviceStates() const;
  // Up to `limit` slots of the device with an index above `after`, in index order.
  SlotPage slots(int device, int after, std::size_t limit) const;
  // The events after `sequence`, at most `limit` of them.
  FeedPage eventsAfter(std::uint64_t sequence, std::size_t limit) const;
  std::uint64_t lastSequence() const;
  // Messages per second for the last minute, oldest first; the last is the current second.
  std::vector<std::uint64_t> messageRate() const;
  double nowMs() const;

 private:
  struct PerDevice {
    std::atomic<Redundancy> redundancy{Redundancy::unknown};
    std::atomic<Health> health{Health::unknown};
    std::map<int, SlotValue> slots;  // under slotsLock_
  };
  // Which device a message of the trace belongs to: the protocol names it only in a
  // registration, so a driver's other messages go to the device of the command that made it
  // send them, else to the device that registered last.
  int deviceOfWriting(const host::TraceEntry& entry);
  void countWriting(double timeMs);
  PerDevice* perDevice(int device);
  const PerDevice* perDevice(int device) const;

  const host::HostEmulator& host_;
  const std::set<int> devices_;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  // Orders the writers, in practice only ever the host's thread; no reader takes it.
  BriefLock writing_;
  // Its entries are made once, in the constructor: only what they hold changes.
  std::map<int, PerDevice> perDevice_;
  mutable BriefLock slotsLock_;
  std::atomic<int> commandDevice_{0};
  int lastRegistered_ = 0;  // the writers'
  EventFeed feed_;
  // Per second of the last minute, the second (high half) and its count of messages (low half),
  // written by the writers alone and read whole.
  std::array<std::atomic<std::uint64_t>, rateSeconds> rate_{};
};

}  // namespace console
