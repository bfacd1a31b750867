#include "session.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>
#include <utility>

#include "command_words.h"
#include "host_commands.h"

namespace console {
namespace {

using Clock = std::chrono::steady_clock;
using host::Rejection;

std::chrono::milliseconds durationOf(const std::string& text) {
  static const std::regex form(R"(^(\d+(?:\.\d+)?)(ms|s)$)");
  std::smatch parts;
  if (!std::regex_match(text, parts, form)) {
    throw Rejection{"a duration is a number with ms or s, e.g. 500ms or 2s, not \"" + text + "\""};
  }
  const double count = std::stod(parts[1]) * (parts[2] == "s" ? 1000 : 1);
  return std::chrono::milliseconds(static_cast<long long>(count));
}

std::regex patternOf(const std::string& text) {
  if (text.empty()) throw Rejection{"missing pattern"};
  try {
    return std::regex(text);
  } catch (const std::regex_error& error) {
    throw Rejection{"the pattern \"" + text + "\" is no regular expression: " + error.what()};
  }
}

std::string firstWord(const std::string& line) {
  std::string word;
  std::istringstream(line) >> word;
  return word;
}

}  // namespace

// Runs lines on the host's thread, one after the other, from a thread of its own, so that the
// session can stop waiting for a driver that never answers.
class Session::HostWorker {
 public:
  HostWorker(host::HostThread& hostThread, CommandSettings settings)
      : hostThread_(hostThread), settings_(settings), thread_([this] { work(); }) {}
  ~HostWorker() {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    changed_.notify_all();
    // A worker still inside a send waits for a driver that may never answer.
    if (stuck()) {
      thread_.detach();
    } else {
      thread_.join();
    }
  }

  // Nothing when the line has not come back in time.
  std::optional<std::pair<Result, std::string>> run(const std::string& line,
                                                    std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (busy_) return std::nullopt;
    job_ = line;
    busy_ = true;
    changed_.notify_all();
    if (!changed_.wait_for(lock, timeout, [&] { return !busy_; })) return std::nullopt;
    return std::pair(result_, said_);
  }
  bool stuck() const {
    std::lock_guard lock(mutex_);
    return busy_;
  }

 private:
  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return closing_ || (busy_ && job_); });
      if (!job_) return;
      const auto line = *std::exchange(job_, std::nullopt);
      lock.unlock();
      std::ostringstream said;
      Result result;
      hostThread_.run(
          [&](host::HostEmulator& host) { result = runCommand(host, line, said, settings_); });
      lock.lock();
      result_ = result;
      said_ = said.str();
      busy_ = false;
      changed_.notify_all();
    }
  }

  host::HostThread& hostThread_;
  const CommandSettings settings_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::string> job_;
  bool busy_ = false;
  bool closing_ = false;
  Result result_;
  std::string said_;
  std::thread thread_;
};

Session::Session(host::HostThread& hostThread, SessionSettings settings)
    : hostThread_(hostThread),
      settings_(std::move(settings)),
      worker_(std::make_unique<HostWorker>(hostThread, settings_.commands)) {
  auto& trace = hostThread_.host().trace();
  trace.setListener([this](const host::TraceEntry& entry) {
    log_.add(entry);
    if (settings_.traceLine) settings_.traceLine(host::describe(entry));
    if (settings_.traceEntry) settings_.traceEntry(entry);
  });
  // A driver may have connected before the session began.
  log_.prepend(trace.entries());
}

Session::~Session() {
  hostThread_.host().trace().setListener(nullptr);
  worker_.reset();
}

bool Session::hostResponsive() const { return !worker_->stuck(); }

Result Session::run(const std::string& line, std::ostream& out) {
  const auto name = firstWord(line);
  Result result;
  if (name == "wait" || name == "expect" || name == "sleep") {
    result = step(line, out);
  } else if (name == "help") {
    out << sessionHelp();
  } else if (!name.empty() && name[0] != '#') {
    result = onHost(line, out);
  }
  if (result.outcome == Outcome::rejected) ++rejected_;
  if (result.outcome == Outcome::failed) ++failed_;
  return result;
}

Result Session::onHost(const std::string& line, std::ostream& out) {
  cursor_ = log_.end();
  const auto done = worker_->run(line, settings_.sendTimeout);
  if (!done) {
    Result failed;
    failed.outcome = Outcome::failed;
    failed.reason = hostResponsive() ? "the host could not take the line"
                                     : "no answer from the driver within " +
                                           std::to_string(settings_.sendTimeout.count()) + " ms";
    out << "FAILED " << line << ": " << failed.reason << "\n";
    return failed;
  }
  const auto& [result, said] = *done;
  out << said;
  if (settings_.afterCommand) settings_.afterCommand();
  if (result.answer) lastAnswer_ = result.answer;
  if (result.outcome == Outcome::rejected) out << host::rejectionLine(line, result.reason) << "\n";
  return result;
}

Result Session::step(const std::string& line, std::ostream& out) {
  Result result;
  try {
    host::CommandWords words(line);
    const auto verb = words.word("step");
    const auto what =
        verb == "expect" ? words.word("answer, slot or quiet") : words.word("duration");
    // A pattern or a value starts at its first character that is no blank.
    const auto rest = [&] {
      const auto text = words.rest();
      return text.substr(std::min(text.find_first_not_of(" \t"), text.size()));
    };
    const auto fail = [&](const std::string& reason) {
      result.outcome = Outcome::failed;
      result.reason = reason;
    };
    if (verb == "sleep") {
      const auto duration = durationOf(what);
      words.end();
      std::this_thread::sleep_for(duration);
    } else if (verb == "wait") {
      const auto deadline = Clock::now() + durationOf(what);
      const auto kind = words.word("driver, trace or message");
      if (kind == "driver") {
        const auto device = words.device();
        words.end();
        while (!hostThread_.host().registration(device) && Clock::now() < deadline) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!hostThread_.host().registration(device)) {
          fail("expected an infodriver of device " + std::to_string(device) + " to register; " +
               log_.summary(0));
        }
      } else if (kind == "trace" || kind == "message") {
        const auto patternText = rest();
        const auto pattern = patternOf(patternText);
        const auto field = kind == "trace" ? TraceLog::Field::text : TraceLog::Field::message;
        if (const auto found = log_.waitFor(pattern, field, cursor_, deadline)) {
          cursor_ = found->first + 1;
          result.matched = kind == "trace" ? found->second.text : found->second.message;
        } else {
          fail("expected a " + std::string(kind == "trace" ? "trace line" : "client message") +
               " matching \"" + patternText + "\"; " + log_.summary(cursor_));
        }
      } else {
        throw Rejection{"wait for driver, trace or message, not \"" + kind + "\""};
      }
    } else if (verb == "expect" && what == "answer") {
      const auto expected = words.number("number");
      words.end();
      if (lastAnswer_ != expected) {
        fail("expected the answer " + std::to_string(expected) + ", the driver " +
             (lastAnswer_ ? "answered " + std::to_string(*lastAnswer_) : "gave none"));
      }
    } else if (verb == "expect" && what == "slot") {
      const auto device = words.device();
      const auto index = static_cast<int>(words.number("slot index", INT_MIN, INT_MAX));
      const auto expected = rest();
      // The host traces a published value before it stores it: a turn on the host's thread
      // lets it finish with what it was handling.
      if (!worker_->run("", settings_.sendTimeout)) {
        throw Rejection{"the host is still waiting for a driver's answer"};
      }
      const auto held = hostThread_.host().slots().value(device, index);
      if (held != expected) {
        fail("expected slot " + std::to_string(device) + "/" + std::to_string(index) + " to be \"" +
             expected + "\", the host holds " + (held ? "\"" + *held + "\"" : "none"));
      }
    } else if (verb == "expect" && what == "quiet") {
      const auto deadline = Clock::now() + durationOf(words.word("duration"));
      const auto pattern = patternOf(rest());
      if (const auto found = log_.waitFor(pattern, TraceLog::Field::text, cursor_, deadline)) {
        fail("expected no trace line to match, but this arrived: " + found->second.text);
      }
    } else {
      throw Rejection{"expect answer, slot or quiet, not \"" + what + "\""};
    }
  } catch (const Rejection& rejection) {
    out << host::rejectionLine(line, rejection.reason) << "\n";
    result.outcome = Outcome::rejected;
    result.reason = rejection.reason;
    return result;
  }
  if (result.outcome == Outcome::failed) {
    out << "step FAILED " << line << "\n  " << result.reason << "\n";
  } else {
    ++held_;
    out << "step ok     " << line << "\n";
  }
  return result;
}

std::string sessionHelp() {
  return commandHelp() +
         "  wait <duration> driver <device>\n"
         "        until an infodriver has registered for the device, e.g. wait 10s driver 12\n"
         "  wait <duration> trace <pattern>\n"
         "        until a trace line matches the regular expression, e.g.\n"
         "        wait 2s trace received IDRV_SET_SLOT .*index=4 .*on air\n"
         "  wait <duration> message <pattern>\n"
         "        until the driver sends a client-message line that matches, e.g.\n"
         "        wait 2s message 'got hello'\n"
         "  expect answer <number>\n"
         "        the driver's answer to the last message sent to it, e.g. expect answer 1\n"
         "  expect slot <device> <index> <value>\n"
         "        the value the host holds for the slot, e.g. expect slot 12 4 on air\n"
         "  expect quiet <duration> <pattern>\n"
         "        no trace line matches for that long, e.g. expect quiet 300ms IDRV_SET_SLOT\n"
         "  sleep <duration>\n"
         "        e.g. sleep 500ms\n"
         "  A wait or quiet looks at what arrived since the last line that acted on the host.\n";
}

}  // namespace console
