// A client of a host on its own thread, timed in turn with the floor of what a text-carrying call
// must do: two round trips of a 512-byte block between the same two threads, through a mailbox
// whose threads wait as the platform's do. The host and the floor's answerer share the second
// core.
#pragma once

#include <benchmark/benchmark.h>
#include <pthread.h>

#include <cstddef>
#include <optional>

#include "answer_check.h"
#include "client_set_slot_client.h"
#include "core_pinning.h"
#include "host_thread.h"
#include "interleaved.h"
#include "mailbox_ping_pong.h"

namespace bench {

class HostThreadBesideFloor {
 public:
  static constexpr std::size_t blockSize = 512;

  // `prepare` sets up the host before the client connects.
  template <typename Prepare>
  HostThreadBesideFloor(benchmark::State& state, Prepare prepare) : hostThread_({benchDevice}) {
    prepare(hostThread_.host());
    client_.emplace(state);
    hostThread_.run([&](host::HostEmulator&) { hostThreadId_ = pthread_self(); });
  }

  host::HostEmulator& host() { return hostThread_.host(); }

  // Each floor call first runs `beforeTrips`, the work the floor shares with the call.
  template <typename Call, typename BeforeTrips>
  void time(benchmark::State& state, Call call, BeforeTrips beforeTrips) {
    MailboxPingPong pingPong(MailboxPingPong::Waiting::likeThePlatform, blockSize);
    const PinnedPair pinnedHost(hostThreadId_);
    const PinnedPair pinnedAnswerer(pingPong.answerer());
    platform::LParam floored = 0;
    const auto calls = timeInterleaved(
        state, [&] { call(**client_); },
        [&] {
          beforeTrips();
          floored = pingPong.roundTrips(floored, 2);
        });
    checkAnswers(state, floored, 2, calls);
  }
  template <typename Call>
  void time(benchmark::State& state, Call call) {
    time(state, call, [] {});
  }

 private:
  host::HostThread hostThread_;
  std::optional<BenchClient> client_;
  pthread_t hostThreadId_{};
};

}  // namespace bench
