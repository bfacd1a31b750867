// Round trips between two processes: a send to a window of another process of the session, alone
// and nested, and posts to it, against the floors of the means a session of processes could use,
// timed in the same run: shared memory with busy waiting, shared memory with spin-then-futex, a
// Unix-domain socket pair. Each figure comes with the spread of single trips (p50, p90, p99 in
// nanoseconds), since a waiter that spins shows its cost in the tail. The two processes run on
// cores of their own when two are allowed. The goals are judged on ratios taken in pairs of
// blocks, subject and floor in turns within one benchmark (cross_process_pairs.h), since the
// machine can move the pair of cores between a close and a far state from one benchmark to the
// next; the ratios of the benchmarks run one after the other are shown beside them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "allocation_counter.h"
#include "answer_check.h"
#include "bench_window.h"
#include "client_set_slot_client.h"
#include "core_pinning.h"
#include "cross_process_pairs.h"
#include "host_child_process.h"
#include "installed_libraries.h"
#include "process_ping_pong_floors.h"
#include "session.h"
#include "session_bench_peer.h"
#include "summary.h"
#include "tail_latency.h"
#include "thread_cpu_time.h"

namespace bench {
namespace {

using platform::LParam;
constexpr int postsPerBatch = 1000;

struct GapGoal {
  int microseconds;
  Goal goal;
};
const GapGoal idleGoals[] = {{100, atMost(0.15)}, {1000, atMost(0.03)}, {10000, atMost(0.01)}};

// A goal judged on a ratio taken in pairs, shown with how the ratio stands in each state of the
// machine's cores.
void comparePairs(const std::string& label, const std::string& benchmark, Goal goal) {
  compareInterleaved(label + ", in pairs", benchmark, goal);
  showCounter(label + ", in pairs, cores close", benchmark, closeRatioCounter);
  showCounter(label + ", in pairs, cores far", benchmark, farRatioCounter);
  showCounter(label + ", in pairs, share of blocks with cores close", benchmark, closeShareCounter);
  showCounter(label + ", in pairs, floor with cores close, ns", benchmark, closeFloorCounter);
  showCounter(label + ", in pairs, floor with cores far, ns", benchmark, farFloorCounter);
}

bool declareFigures() {
  const Goal sendGoal{.atMost = std::nullopt, .atMostWithTwoCores = 1.5};
  comparePairs("cross-process send against shared-memory spin-then-futex",
               "crossProcessSendInPairs", sendGoal);
  comparePairs("cross-process send against spin-then-futex with the request in a line of its own",
               "crossProcessSendAgainstRecordFloorInPairs", {});
  comparePairs("nested cross-process send against two spin-then-futex trips",
               "nestedCrossProcessSendInPairs", sendGoal);
  for (const char* suffix : {"/vek:0", "/vek:1"}) {
    comparePairs(std::string("cross-process setSlot against a nested cross-process send, ") +
                     (suffix[5] == '0' ? "copy-data" : "interface") + " route",
                 std::string("crossProcessSetSlotInPairs") + suffix, atMost(1.3));
  }
  comparePairs("cross-process post against a spin-then-futex trip", "crossProcessPostInPairs",
               atMost(2.0));
  comparePairs("nested cross-process WM_COPYDATA of a 512-byte block against a nested send",
               "nestedCopyDataSendInPairs", {});
  comparePairs("cross-process setSlot, copy-data route, against its nested WM_COPYDATA alone",
               "copyDataSetSlotAgainstItsExchangeInPairs", {});
  compareTimes("cross-process send against shared-memory spin-then-futex, one after the other",
               "crossProcessSend", "processSpinThenFutexPingPong");
  compareTimes("cross-process send against busy waiting", "crossProcessSend",
               "processBusyWaitPingPong");
  compareTimes("cross-process send against spin-then-futex with the request in a line of its own",
               "crossProcessSend", "processRecordSpinThenFutexPingPong");
  compareTimes("cross-process send against a socket pair", "crossProcessSend",
               "processSocketPairPingPong", atMost(1.0));
  compareTimes("nested cross-process send against two spin-then-futex trips, one after the other",
               "nestedCrossProcessSend", "twoProcessSpinThenFutexPingPongs");
  for (const char* suffix : {"/vek:0", "/vek:1"}) {
    compareTimes(std::string("cross-process setSlot against a nested cross-process send, ") +
                     (suffix[5] == '0' ? "copy-data" : "interface") + " route, one after the other",
                 std::string("crossProcessSetSlot") + suffix, "nestedCrossProcessSend");
  }
  compareTimes("cross-process post against a spin-then-futex trip, one after the other",
               "crossProcessPost", "processSpinThenFutexPingPong");
  showCounter("cross-process post, once warmed", "crossProcessPost", "allocationsPerMessage",
              atMost(0.0));
  showCounter("cross-process posts refused by a full queue, per post", "crossProcessPost",
              "refusedPerMessage");
  compareTimes("the session's work of one send on one thread against a spin-then-futex trip",
               "sessionWorkOfOneSend", "processSpinThenFutexPingPong");
  for (const char* piece :
       {"inboxLock", "checkAndSeal", "answerClaim", "livenessRead", "wakeFence"}) {
    compareTimes(std::string("a send's ") + piece + " on one thread against a spin-then-futex trip",
                 std::string("sessionPieceOfOneSend/") + piece, "processSpinThenFutexPingPong");
  }
  compareTimes("socket pair against shared-memory spin-then-futex", "processSocketPairPingPong",
               "processSpinThenFutexPingPong");
  compareTimes("spin-then-futex against busy waiting, across processes",
               "processSpinThenFutexPingPong", "processBusyWaitPingPong");
  for (const char* name : {"crossProcessSend", "nestedCrossProcessSend", "processBusyWaitPingPong",
                           "processSpinThenFutexPingPong", "processRecordSpinThenFutexPingPong",
                           "twoProcessSpinThenFutexPingPongs", "processSocketPairPingPong"}) {
    for (const char* counter : {"p50Ns", "p90Ns", "p99Ns"}) {
      showCounter(std::string(counter) + ", " + name, name, counter);
    }
  }
  for (const auto& [microseconds, goal] : idleGoals) {
    showCounter("message loop receiving posts from another process every " +
                    std::to_string(microseconds) + " us",
                "crossProcessPostsAtGap/" + std::to_string(microseconds), "cpuFraction", goal);
  }
  return true;
}

[[maybe_unused]] const bool figures = declareFigures();

class PinnedProcesses {
 public:
  explicit PinnedProcesses(pid_t child) : allowed_(startingCores()) {
    if (allowed_.size() < 2) return;
    pinTo(pthread_self(), allowed_[0]);
    cpu_set_t only;
    CPU_ZERO(&only);
    CPU_SET(allowed_[1], &only);
    sched_setaffinity(child, sizeof only, &only);
  }
  ~PinnedProcesses() {
    if (allowed_.size() < 2) return;
    cpu_set_t all;
    CPU_ZERO(&all);
    for (const int core : allowed_) CPU_SET(core, &all);
    pthread_setaffinity_np(pthread_self(), sizeof all, &all);
  }
  PinnedProcesses(const PinnedProcesses&) = delete;
  PinnedProcesses& operator=(const PinnedProcesses&) = delete;

 private:
  std::vector<int> allowed_;
};

void pingPong(benchmark::State& state, ProcessPingPong::Means means, int trips = 1) {
  ProcessPingPong pingPong(means);
  const PinnedProcesses pinned(pingPong.child());
  std::int64_t value = 0;
  timeEachCall(state, [&] {
    for (int i = 0; i < trips; ++i) value = pingPong.roundTrip(value);
  });
  checkAnswers(state, value, trips);
}

}  // namespace

SessionPeer::SessionPeer() : process_(host::besideThisProgram("zelt_bench_session_peer"), {}) {
  window_ = reinterpret_cast<platform::WindowHandle>(
      std::strtoull(process_.readLine().c_str(), nullptr, 16));
}

namespace {

// The floor's trips, counted, so that an answer that went missing shows at the end.
class FloorTrips {
 public:
  explicit FloorTrips(int trips,
                      ProcessPingPong::Means means = ProcessPingPong::Means::sharedSpinThenFutex)
      : pingPong_(means), trips_(trips) {}
  void operator()() {
    for (int i = 0; i < trips_; ++i) value_ = pingPong_.roundTrip(value_);
    ++calls_;
  }
  // The child has slept through the other block: one trip that waits awake gets it spinning.
  void wake() { value_ = pingPong_.roundTripAwake(value_) - 1; }
  bool allAnswered() const { return value_ == calls_ * trips_; }
  pid_t child() const { return pingPong_.child(); }

 private:
  ProcessPingPong pingPong_;
  int trips_;
  std::int64_t value_ = 0;
  std::int64_t calls_ = 0;
};

class EchoSends {
 public:
  void operator()() {
    value_ = platform::sendMessage(peer_.window(), peerMessage::echo, 0, value_);
    ++calls_;
  }
  bool allAnswered() const { return value_ == calls_; }
  pid_t pid() const { return peer_.pid(); }

 private:
  SessionPeer peer_;
  LParam value_ = 0;
  LParam calls_ = 0;
};

// The peer sends back to a window of the waiting sender before it answers: two round trips, the
// inner one served by a thread blocked in its send.
class NestedSends {
 public:
  void operator()() {
    value_ = platform::sendMessage(peer_.window(), peerMessage::bounce, self_.asWParam(), value_);
    ++calls_;
  }
  bool allAnswered() const { return value_ == 2 * calls_; }
  pid_t pid() const { return peer_.pid(); }

 private:
  SessionPeer peer_;
  OwnedWindow self_;
  LParam value_ = 0;
  LParam calls_ = 0;
};

// What a copy-data exchange of the protocol costs the messaging alone: a WM_COPYDATA with a short
// text in a 512-byte block, which the peer sends straight back in one of its own before it
// answers, as the host does, with none of the client's or the host's work.
class NestedCopyDataSends {
 public:
  NestedCopyDataSends() { std::memcpy(block_, "on air", 7); }
  void operator()() {
    platform::CopyDataRecord record{peerMessage::copyDataBounce, sizeof block_, block_};
    answers_ += platform::sendMessage(peer_.window(), platform::message::copyData, self_.asWParam(),
                                      reinterpret_cast<LParam>(&record));
    ++calls_;
  }
  bool allAnswered() const { return answers_ == 2 * calls_; }
  pid_t pid() const { return peer_.pid(); }

 private:
  SessionPeer peer_;
  OwnedWindow self_;
  char block_[512] = {};
  LParam answers_ = 0;
  LParam calls_ = 0;
};

// Posts in batches; after every batch the poster waits until the peer has dispatched it, so that
// the queue never just fills.
class CountedPosts {
 public:
  CountedPosts() {
    for (int i = 0; i < postsPerBatch; ++i) post();
    awaitDispatched();
  }
  void operator()() {
    post();
    if (posted_ % postsPerBatch == 0) awaitDispatched();
  }
  void awaitDispatched() {
    while (dispatchedSoFar() < posted_) {
    }
  }
  bool noneMissing() { return dispatchedSoFar() == posted_; }
  std::int64_t refused() const { return refused_; }
  pid_t pid() const { return peer_.pid(); }

 private:
  void post() {
    while (!platform::postMessage(peer_.window(), peerMessage::counted, 0, 0)) ++refused_;
    ++posted_;
  }
  LParam dispatchedSoFar() {
    return platform::sendMessage(peer_.window(), peerMessage::countedSoFar, 0, 0);
  }

  SessionPeer peer_;
  LParam posted_ = 0;
  std::int64_t refused_ = 0;
};

// zelt-host in another process, on the same core as every other process of the benchmarks, with
// the host's own libraries. It prints no trace: two writes to a pipe per message would be timed,
// not the messaging.
class HostInAnotherProcess {
 public:
  explicit HostInAnotherProcess(benchmark::State& state)
      : process_("--quiet " + std::to_string(benchDevice)) {
    started_ = process_.readLine().rfind("window 0x", 0) == 0;
    if (!started_) state.SkipWithError("zelt-host did not start");
    drain_ = std::thread([this] {
      while (!process_.readLine().empty()) {
      }
    });
  }
  ~HostInAnotherProcess() {
    process_.write("quit");
    process_.closeInput();
    drain_.join();
  }
  HostInAnotherProcess(const HostInAnotherProcess&) = delete;
  HostInAnotherProcess& operator=(const HostInAnotherProcess&) = delete;
  bool started() const { return started_; }
  pid_t pid() const { return process_.pid(); }

 private:
  host::HostChildProcess process_;
  bool started_ = false;
  std::thread drain_;
};

// A client of this process publishing slot 1 to the host, on the benchmark's route, through the
// host's own libraries.
class SlotPublisher {
 public:
  explicit SlotPublisher(benchmark::State& state) : client_(withHostLibraries(state)) {}
  SlotPublisher(benchmark::State& state, cc::ipcType route)
      : client_(withHostLibraries(state), route) {}
  void operator()() { refused_ = client_->setSlot(1, value_.c_str(), false) || refused_; }
  void check(benchmark::State& state) {
    std::string held;
    if (refused_ || client_->slot(1, held) || held != value_) {
      state.SkipWithError("the host does not hold the published value");
    }
  }

 private:
  static benchmark::State& withHostLibraries(benchmark::State& state) {
    host::useHostLibraryFiles();
    return state;
  }

  BenchClient client_;
  const std::string value_ = "on air";
  bool refused_ = false;
};

void crossProcessSend(benchmark::State& state) {
  EchoSends send;
  const PinnedProcesses pinned(send.pid());
  timeEachCall(state, send);
  if (!send.allAnswered()) state.SkipWithError("an answer went missing");
}
BENCHMARK(crossProcessSend)->UseRealTime();

void nestedCrossProcessSend(benchmark::State& state) {
  NestedSends send;
  const PinnedProcesses pinned(send.pid());
  timeEachCall(state, send);
  if (!send.allAnswered()) state.SkipWithError("an answer went missing");
}
BENCHMARK(nestedCrossProcessSend)->UseRealTime();

void crossProcessPost(benchmark::State& state) {
  CountedPosts posts;
  const PinnedProcesses pinned(posts.pid());
  const auto allocationsBefore = threadAllocationCount();
  for (auto _ : state) posts();
  posts.awaitDispatched();
  state.counters["allocationsPerMessage"] =
      static_cast<double>(threadAllocationCount() - allocationsBefore) /
      static_cast<double>(state.iterations());
  state.counters["refusedPerMessage"] =
      static_cast<double>(posts.refused()) / static_cast<double>(state.iterations());
  if (!posts.noneMissing()) state.SkipWithError("a post went missing");
}
BENCHMARK(crossProcessPost)->UseRealTime();

// The receiver's processor time while it waits in its message loop for posts that another
// process makes at steady gaps, as a fraction of the wall time.
void crossProcessPostsAtGap(benchmark::State& state) {
  OwnedWindow self;
  char handle[32];
  std::snprintf(handle, sizeof handle, "%lx", static_cast<unsigned long>(self.asWParam()));
  host::ChildProcess source(host::besideThisProgram("zelt_bench_session_peer"),
                            {"post", handle, std::to_string(state.range(0))});
  std::chrono::nanoseconds cpu{0};
  std::chrono::nanoseconds wall{0};
  platform::Message message;
  for (auto _ : state) {
    const auto cpuBefore = threadCpuTime();
    const auto wallBefore = std::chrono::steady_clock::now();
    platform::getMessage(message);
    platform::dispatchMessage(message);
    wall += std::chrono::steady_clock::now() - wallBefore;
    cpu += threadCpuTime() - cpuBefore;
  }
  source.closeInput();
  source.wait();
  while (platform::peekMessage(message, true)) {
  }
  state.counters["cpuFraction"] =
      static_cast<double>(cpu.count()) / static_cast<double>(wall.count());
}
BENCHMARK(crossProcessPostsAtGap)->Arg(100)->Arg(1000)->Arg(10000)->UseRealTime();

void crossProcessSetSlot(benchmark::State& state) {
  HostInAnotherProcess hostProcess(state);
  if (!hostProcess.started()) return;
  const PinnedProcesses pinned(hostProcess.pid());
  SlotPublisher publish(state);
  for (auto _ : state) publish();
  publish.check(state);
}
BENCHMARK(crossProcessSetSlot)->Apply(bothRoutes)->UseRealTime();

// The pairs: subject and floor in alternating blocks, every process of both on the second core.
// The borders between the states lie between the floors' figures with the cores close and far.
constexpr double farTrip = 250;
constexpr double farNestedSend = 700;

// Pins the subject's and the floor's other processes, each to the second core, and times their
// blocks in pairs.
template <typename SubjectBlock, typename FloorBlock>
void inPinnedPairs(benchmark::State& state, pid_t subjectPeer, pid_t floorPeer, double farFrom,
                   SubjectBlock subject, FloorBlock floor) {
  const PinnedProcesses pinnedSubject(subjectPeer);
  const PinnedProcesses pinnedFloor(floorPeer);
  timeInPairs(state, farFrom, subject, floor);
}

// A block of the floor's trips, which first wakes the floor's child.
auto tripsOf(FloorTrips& floor) {
  return [&floor] {
    floor.wake();
    return CallBlocks::meanCall(floor);
  };
}

// A block of calls of a side that is timed call after call.
template <typename Calls>
auto callsOf(Calls& calls) {
  return [&calls] { return CallBlocks::meanCall(calls); };
}

void crossProcessSendInPairs(benchmark::State& state) {
  EchoSends send;
  FloorTrips floor(1);
  inPinnedPairs(state, send.pid(), floor.child(), farTrip, callsOf(send), tripsOf(floor));
  if (!send.allAnswered() || !floor.allAnswered()) state.SkipWithError("an answer went missing");
}
BENCHMARK(crossProcessSendInPairs)->UseRealTime();

// The least an inbox that publishes whole records behind a tail must cost: the request in a line
// of its own beside the word handed over, as a send's record beside the door's tail.
void crossProcessSendAgainstRecordFloorInPairs(benchmark::State& state) {
  EchoSends send;
  FloorTrips floor(1, ProcessPingPong::Means::sharedRecordSpinThenFutex);
  inPinnedPairs(state, send.pid(), floor.child(), farTrip, callsOf(send), tripsOf(floor));
  if (!send.allAnswered() || !floor.allAnswered()) state.SkipWithError("an answer went missing");
}
BENCHMARK(crossProcessSendAgainstRecordFloorInPairs)->UseRealTime();

void nestedCrossProcessSendInPairs(benchmark::State& state) {
  NestedSends send;
  FloorTrips floor(2);
  inPinnedPairs(state, send.pid(), floor.child(), 2 * farTrip, callsOf(send), tripsOf(floor));
  if (!send.allAnswered() || !floor.allAnswered()) state.SkipWithError("an answer went missing");
}
BENCHMARK(nestedCrossProcessSendInPairs)->UseRealTime();

// A post's share of its batch's wait counts in its time.
void crossProcessPostInPairs(benchmark::State& state) {
  CountedPosts posts;
  FloorTrips floor(1);
  inPinnedPairs(
      state, posts.pid(), floor.child(), farTrip,
      [&] { return CallBlocks::meanCall(posts, [&] { posts.awaitDispatched(); }); },
      tripsOf(floor));
  if (!posts.noneMissing() || !floor.allAnswered()) state.SkipWithError("a post went missing");
}
BENCHMARK(crossProcessPostInPairs)->UseRealTime();

void crossProcessSetSlotInPairs(benchmark::State& state) {
  HostInAnotherProcess hostProcess(state);
  if (!hostProcess.started()) return;
  NestedSends send;
  SlotPublisher publish(state);
  inPinnedPairs(state, hostProcess.pid(), send.pid(), farNestedSend, callsOf(publish),
                callsOf(send));
  publish.check(state);
  if (!send.allAnswered()) state.SkipWithError("an answer went missing");
}
BENCHMARK(crossProcessSetSlotInPairs)->Apply(bothRoutes)->UseRealTime();

// Where the copy-data route's time goes: its blocks' bytes, against a nested send of numbers
// alone, and the client's and the host's work, against the same exchange with neither.
void nestedCopyDataSendInPairs(benchmark::State& state) {
  NestedCopyDataSends copyData;
  NestedSends send;
  inPinnedPairs(state, copyData.pid(), send.pid(), farNestedSend, callsOf(copyData), callsOf(send));
  if (!copyData.allAnswered() || !send.allAnswered()) {
    state.SkipWithError("an answer went missing");
  }
}
BENCHMARK(nestedCopyDataSendInPairs)->UseRealTime();

void copyDataSetSlotAgainstItsExchangeInPairs(benchmark::State& state) {
  HostInAnotherProcess hostProcess(state);
  if (!hostProcess.started()) return;
  NestedCopyDataSends copyData;
  SlotPublisher publish(state, cc::ipcType::wm);
  inPinnedPairs(state, hostProcess.pid(), copyData.pid(), farNestedSend, callsOf(publish),
                callsOf(copyData));
  publish.check(state);
  if (!copyData.allAnswered()) state.SkipWithError("an answer went missing");
}
BENCHMARK(copyDataSetSlotAgainstItsExchangeInPairs)->UseRealTime();

// This thread's own slot of the process's session, for the session's work timed on one thread.
struct OwnSessionSlot {
  explicit OwnSessionSlot(benchmark::State& state)
      : shared(platform::posix::session::Session::process()),
        index(shared ? shared->attachThread() : std::nullopt) {
    if (!index) state.SkipWithError("no session to work in");
  }
  ~OwnSessionSlot() {
    if (index) shared->releaseThread(*index);
  }
  OwnSessionSlot(const OwnSessionSlot&) = delete;
  OwnSessionSlot& operator=(const OwnSessionSlot&) = delete;
  explicit operator bool() const { return index.has_value(); }
  platform::posix::session::ThreadSlot& slot() const { return shared->slot(*index); }
  std::uint32_t generation() const { return slot().generation.load(); }
  platform::posix::session::AnswerCell& outermostCell() const { return slot().answerCell(0); }

  platform::posix::session::Session* const shared;
  const std::optional<std::uint32_t> index;
};

// The session's own work for one send, with no other core involved: the record written into an
// inbox under its lock, sealed and checked, taken, and answered into the sender's cell, all on
// this thread. With the cores close a trip between them costs less than this.
void sessionWorkOfOneSend(benchmark::State& state) {
  namespace session = platform::posix::session;
  const OwnSessionSlot own(state);
  if (!own) return;
  auto& slot = own.slot();
  const auto generation = own.generation();
  auto& cell = own.outermostCell();
  session::InboxRecord record{};
  record.length = session::recordLength(0);
  record.kind = session::RecordKind::send;
  record.senderSlot = static_cast<std::uint16_t>(*own.index);
  session::InboxRecord taken{};
  std::vector<unsigned char> bytes;
  std::int64_t answered = 0;
  for (auto _ : state) {
    record.token = session::armedToken(cell);
    own.shared->write(*own.index, generation, record, nullptr);
    if (own.shared->take(slot, taken, bytes)) own.shared->answer(taken, 1);
    if (session::answeredIn(cell, record.token)) answered += cell.result.load();
  }
  if (answered != static_cast<std::int64_t>(state.iterations())) {
    state.SkipWithError("an answer went missing");
  }
}
BENCHMARK(sessionWorkOfOneSend);

// The pieces of that work that the session's failure rules call for, each alone: the robust inbox
// lock (a writer killed mid-write), the check word and seal (garbage), the claim of the answer's
// token (late answers), the look at the receiver's life lock (a receiver killed); and the fence
// before the look whether the other side sleeps, which the spin-then-futex floor pays too.
enum class Piece { inboxLock, checkAndSeal, answerClaim, livenessRead, wakeFence };

void sessionPieceOfOneSend(benchmark::State& state, Piece piece) {
  namespace session = platform::posix::session;
  const OwnSessionSlot own(state);
  if (!own) return;
  auto& slot = own.slot();
  const auto generation = own.generation();
  auto& cell = own.outermostCell();
  std::uint64_t words[session::checkedWords] = {};
  std::uint32_t place = 0;
  std::int64_t done = 0;
  for (auto _ : state) {
    switch (piece) {
      case Piece::inboxLock:
        done += pthread_mutex_lock(&slot.inbox) == 0;
        pthread_mutex_unlock(&slot.inbox);
        break;
      case Piece::checkAndSeal: {
        words[6] = static_cast<std::uint64_t>(done);
        const auto seal = session::sealFor(place, generation);
        const auto check = session::recordCheck(words, seal);
        std::memcpy(slot.ring + place + offsetof(session::InboxRecord, check), &check,
                    sizeof check);
        session::sealAt(slot, place).store(seal, std::memory_order_release);
        place = (place + session::recordAlign) % session::inboxBytes;
        ++done;
        break;
      }
      case Piece::answerClaim: {
        const auto token = session::armedToken(cell);
        done += session::claimAnswer(cell, token, done + 1, done);
        break;
      }
      case Piece::livenessRead:
        done += own.shared->isLive(*own.index, generation);
        break;
      case Piece::wakeFence:
        session::sealAt(slot, 0).exchange(0, std::memory_order_seq_cst);
        done += slot.door.wake.sleeping.load(std::memory_order_seq_cst) == 0;
        break;
    }
  }
  if (done != static_cast<std::int64_t>(state.iterations())) state.SkipWithError("a piece failed");
}
BENCHMARK_CAPTURE(sessionPieceOfOneSend, inboxLock, Piece::inboxLock);
BENCHMARK_CAPTURE(sessionPieceOfOneSend, checkAndSeal, Piece::checkAndSeal);
BENCHMARK_CAPTURE(sessionPieceOfOneSend, answerClaim, Piece::answerClaim);
BENCHMARK_CAPTURE(sessionPieceOfOneSend, livenessRead, Piece::livenessRead);
BENCHMARK_CAPTURE(sessionPieceOfOneSend, wakeFence, Piece::wakeFence);

void processBusyWaitPingPong(benchmark::State& state) {
  pingPong(state, ProcessPingPong::Means::sharedBusyWait);
}
BENCHMARK(processBusyWaitPingPong)->UseRealTime();

void processSpinThenFutexPingPong(benchmark::State& state) {
  pingPong(state, ProcessPingPong::Means::sharedSpinThenFutex);
}
BENCHMARK(processSpinThenFutexPingPong)->UseRealTime();

void processRecordSpinThenFutexPingPong(benchmark::State& state) {
  pingPong(state, ProcessPingPong::Means::sharedRecordSpinThenFutex);
}
BENCHMARK(processRecordSpinThenFutexPingPong)->UseRealTime();

void twoProcessSpinThenFutexPingPongs(benchmark::State& state) {
  pingPong(state, ProcessPingPong::Means::sharedSpinThenFutex, 2);
}
BENCHMARK(twoProcessSpinThenFutexPingPongs)->UseRealTime();

void processSocketPairPingPong(benchmark::State& state) {
  pingPong(state, ProcessPingPong::Means::socketPair);
}
BENCHMARK(processSocketPairPingPong)->UseRealTime();

}  // namespace
}  // namespace bench
