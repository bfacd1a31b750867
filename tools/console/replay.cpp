#include "replay.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "host_messages.h"

namespace console {
namespace {

using namespace hostlink;
using Clock = std::chrono::steady_clock;

bool carriesWindow(platform::MessageId id) {
  return id == IDRV_REGISTER_WM || id == IDRV_REGISTER_VEK || id == IDRV_SET_HOST_WINDOW ||
         id == IDRV_SET_REDUNDANCY_MASTER;
}

struct PlannedStep {
  double timeMs = 0;
  ReplayStep step;
  std::size_t messages = 0;  // of the expected lines, those that are messages
};

std::vector<PlannedStep> plan(const Recording& recording) {
  std::vector<PlannedStep> steps(1);
  std::vector<std::string> answers;
  const auto close = [&] {
    auto& last = steps.back();
    last.messages = last.step.expected.size();
    last.step.expected.insert(last.step.expected.end(), answers.begin(), answers.end());
    answers.clear();
  };
  for (const auto& event : recording.events) {
    switch (event.kind) {
      case RecordedEvent::Kind::command:
        close();
        steps.push_back({event.timeMs, ReplayStep{event.line, {}, {}}, 0});
        break;
      case RecordedEvent::Kind::answer:
        answers.push_back("answer " + event.line);
        break;
      case RecordedEvent::Kind::message:
        steps.back().step.expected.push_back(comparable(event.entry));
        break;
      case RecordedEvent::Kind::end:
        break;
    }
  }
  close();
  return steps;
}

std::vector<int> devicesRegisteredIn(const Recording& recording) {
  std::vector<int> devices;
  for (const auto& event : recording.events) {
    if (event.kind == RecordedEvent::Kind::command) break;
    const auto& entry = event.entry;
    if (event.kind == RecordedEvent::Kind::message &&
        entry.direction == host::Direction::received &&
        (entry.id == IDRV_REGISTER_WM || entry.id == IDRV_REGISTER_VEK)) {
      devices.push_back(static_cast<int>(entry.lParam));
    }
  }
  return devices;
}

template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!condition()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace

std::string comparable(const host::TraceEntry& entry) {
  if (!carriesWindow(entry.id)) return host::describe(entry);
  auto masked = entry;
  masked.wParam = 0;
  return host::describe(masked) + " (wParam: a window)";
}

void ReplayObserver::traceAdded(const host::TraceEntry& entry) {
  auto line = comparable(entry);
  std::lock_guard lock(mutex_);
  lines_.push_back(std::move(line));
}

std::vector<std::string> ReplayObserver::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(lines_, {});
}

std::size_t ReplayObserver::count() const {
  std::lock_guard lock(mutex_);
  return lines_.size();
}

bool ReplayReport::passed() const {
  return failure.empty() &&
         std::all_of(steps.begin(), steps.end(), [](const auto& step) { return step.matches(); });
}

ReplayReport replay(const Recording& recording, const host::HostEmulator& host,
                    ReplayObserver& observer, const CommandRunner& run,
                    const ReplayOptions& options) {
  ReplayReport report;
  for (const int device : devicesRegisteredIn(recording)) {
    if (!waitUntil([&] { return host.registration(device).has_value(); },
                   options.registrationTimeout)) {
      report.failure = "no driver registered for device " + std::to_string(device);
      return report;
    }
  }
  auto steps = plan(recording);
  waitUntil([&] { return observer.count() >= steps.front().messages; }, options.stepTimeout);
  // A step's observed lines are its messages, taken when the next step starts, then what its
  // command wrote.
  std::vector<std::vector<std::string>> answers(steps.size());
  const auto closeStep = [&](std::size_t index) {
    auto& observed = steps[index].step.observed;
    observed = observer.take();
    for (const auto& line : answers[index]) observed.push_back("answer " + line);
  };
  const auto start = Clock::now();
  const double firstCommandMs = steps.size() > 1 ? steps[1].timeMs : 0;
  for (std::size_t i = 1; i < steps.size(); ++i) {
    const auto offset = std::chrono::duration<double, std::milli>(steps[i].timeMs - firstCommandMs);
    std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(offset));
    closeStep(i - 1);
    answers[i] = run(steps[i].step.command).lines;
    const auto messages = steps[i].messages;
    waitUntil([&] { return observer.count() >= messages; }, options.stepTimeout);
  }
  closeStep(steps.size() - 1);
  for (auto& planned : steps) report.steps.push_back(std::move(planned.step));
  return report;
}

void printReport(const ReplayReport& report, std::ostream& out) {
  if (!report.failure.empty()) {
    out << "replay: cannot run: " << report.failure << "\n";
    return;
  }
  std::size_t differing = 0;
  for (std::size_t i = 0; i < report.steps.size(); ++i) {
    const auto& step = report.steps[i];
    const auto what = step.command.empty() ? std::string("the driver connects") : step.command;
    if (step.matches()) {
      out << "step " << i << " as recorded: " << what << "\n";
      continue;
    }
    ++differing;
    out << "step " << i << " differs: " << what << "\n";
    const auto length = std::max(step.expected.size(), step.observed.size());
    int shown = 0;
    for (std::size_t k = 0; k < length && shown < 5; ++k) {
      const auto expected = k < step.expected.size() ? step.expected[k] : "(nothing)";
      const auto observed = k < step.observed.size() ? step.observed[k] : "(nothing)";
      if (expected == observed) continue;
      ++shown;
      out << "  expected " << expected << "\n  observed " << observed << "\n";
    }
  }
  if (differing == 0) {
    out << "replay: every step as recorded\n";
  } else {
    out << "replay: " << differing << " of " << report.steps.size() << " steps differ\n";
  }
}

}  // namespace console
