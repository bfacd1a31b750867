#include "conformance.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "host_messages.h"
#include "session.h"

namespace console::conformance {
namespace {

using namespace std::chrono_literals;
using namespace hostlink;
using Clock = std::chrono::steady_clock;

constexpr int slotLimit = 100;
// How long silence must last to count as a line dropped, and how long a driver may take to act
// on what it would do at once.
constexpr auto silence = 400ms;
constexpr auto promptly = 3s;

struct Failure {
  std::string detail;
};
struct Skip {
  std::string reason;
};

std::string literal(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

std::string hex(std::uintptr_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

// What every case uses: the lines it gives the interpreter, and the checks on what came back.
class Judge {
 public:
  Judge(host::HostThread& hostThread, Session& session, const SuiteSettings& settings)
      : hostThread(hostThread), session(session), settings(settings) {}

  std::string device() const { return std::to_string(settings.device); }
  std::string workstation() const { return std::to_string(settings.workstation); }
  std::string window() const { return hex(reinterpret_cast<std::uintptr_t>(client)); }

  // A line that acts on the host; anything but done ends the case as failed.
  Result act(const std::string& line) {
    std::ostringstream said;
    const auto result = session.run(line, said);
    if (result.outcome == Outcome::rejected) {
      throw Failure{"the host could not carry out \"" + line + "\": " + result.reason};
    }
    if (result.outcome == Outcome::failed) throw Failure{"\"" + line + "\": " + result.reason};
    return result;
  }
  long long answer(const std::string& line) {
    const auto result = act(line);
    if (!result.answer) throw Failure{"\"" + line + "\" got no answer from the driver"};
    return *result.answer;
  }
  void tell(const std::string& text, const std::string& route = "vek") {
    act("tell " + route + " " + device() + " " + text);
  }
  // A line to the driver as it stands, on the interface library's route.
  void deliver(const std::string& line) { act("message vek " + device() + " " + line); }

  std::optional<LogLine> await(const std::string& pattern, TraceLog::Field field,
                               std::chrono::milliseconds within) {
    const auto found =
        session.log().waitFor(std::regex(pattern), field, session.cursor(), Clock::now() + within);
    if (!found) return std::nullopt;
    session.setCursor(found->first + 1);
    return found->second;
  }
  std::optional<std::string> awaitMessage(const std::string& pattern,
                                          std::chrono::milliseconds within = promptly) {
    const auto found = await(pattern, TraceLog::Field::message, within);
    if (!found) return std::nullopt;
    return found->message;
  }
  bool awaitTrace(const std::string& pattern, std::chrono::milliseconds within = promptly) {
    return await(pattern, TraceLog::Field::text, within).has_value();
  }
  void expectTrace(const std::string& pattern, const std::string& expected) {
    const auto from = session.cursor();
    if (!awaitTrace(pattern)) {
      throw Failure{"expected " + expected + "; " + session.log().summary(from)};
    }
  }
  void expectQuiet(const std::string& pattern, const std::string& expected) {
    if (const auto found = await(pattern, TraceLog::Field::text, silence)) {
      throw Failure{"expected " + expected + ", but this arrived: " + found->text};
    }
  }
  // Nothing matching arrived from `from` on. The driver handles what it is sent in order, so
  // a check after a liveness probe has answered sees every effect of what came before it.
  void expectNoneSince(std::size_t from, const std::string& pattern, const std::string& expected) {
    const std::regex unwanted(pattern);
    for (const auto& line : session.log().since(from)) {
      if (std::regex_search(line.text, unwanted)) {
        throw Failure{"expected " + expected + ", but this arrived: " + line.text};
      }
    }
  }
  void expectPublished(int index, const std::string& value) {
    expectTrace("^received IDRV_SET_SLOT .*index=" + std::to_string(index) + "[ \"].*text=\"" +
                    literal(value) + "\"$",
                "IDRV_SET_SLOT index=" + std::to_string(index) + " with \"" + value + "\"");
  }

  // The driver's redundancy and driver state as it reports them: "tx ok".
  std::optional<std::string> askState() {
    tell("state");
    const auto reply = awaitMessage("'state \\w+ \\w+'");
    if (!reply) return std::nullopt;
    std::smatch parts;
    std::regex_search(*reply, parts, std::regex("'state (\\w+ \\w+)'"));
    return parts[1].str();
  }
  std::string state() {
    const auto reported = askState();
    if (!reported) throw Failure{"the driver answered 'state' before, but not now"};
    return *reported;
  }
  void expectState(const std::string& expected, const std::string& after) {
    const auto reported = state();
    if (reported != expected) {
      throw Failure{"after " + after + " expected the driver to report \"state " + expected +
                    "\", it reported \"state " + reported + "\""};
    }
  }
  std::pair<long long, long long> health() {
    const auto result = act("health " + device());
    if (result.answers.size() != 2) throw Failure{"the health query got no answers"};
    return {result.answers[0], result.answers[1]};
  }
  void expectHealth(long long ok, long long failed, const std::string& when) {
    const auto [okAnswer, failAnswer] = health();
    if (okAnswer != ok || failAnswer != failed) {
      throw Failure{"while " + when + " expected IDRV_QUERY_DRIVER_OK to answer " +
                    std::to_string(ok) + " and IDRV_QUERY_DRIVER_FAIL " + std::to_string(failed) +
                    "; they answered " + std::to_string(okAnswer) + " and " +
                    std::to_string(failAnswer)};
    }
  }

  // The driver still answers: through `say` when it cooperates, else its health queries.
  void probe(const std::string& after) {
    if (cooperative) {
      const auto token = "alive-" + std::to_string(++probes);
      const auto from = session.log().end();
      tell("say " + token);
      if (!awaitMessage("'" + token + "'")) {
        throw Failure{"after " + after + " expected the driver still to answer 'say " + token +
                      "'; " + session.log().summary(from)};
      }
      return;
    }
    const auto [ok, failed] = health();
    if (ok == failed) {
      throw Failure{"after " + after + " expected the driver still to answer its health " +
                    "queries with opposite values; both answered " + std::to_string(ok)};
    }
  }

  host::HostThread& hostThread;
  Session& session;
  const SuiteSettings& settings;
  platform::WindowHandle client = nullptr;
  bool cooperative = false;
  bool publishesRequests = false;
  int probes = 0;
};

struct Case {
  const char* name;
  const char* rule;
  // The cooperation commands the case needs, or null.
  const char* needs;
  std::function<std::string(Judge&)> run;  // a note for a passed case
};

// The received messages of the log, with their positions, as the host traced them.
std::vector<host::TraceEntry> received(Judge& judge) {
  std::vector<host::TraceEntry> entries;
  for (const auto& line : judge.session.log().since(0)) {
    if (line.entry.direction == host::Direction::received && line.text.rfind("received", 0) == 0) {
      entries.push_back(line.entry);
    }
  }
  return entries;
}

std::string names(const std::vector<platform::MessageId>& ids) {
  std::string text;
  for (const auto id : ids) text += (text.empty() ? "" : ", ") + std::string(messageName(id));
  return text.empty() ? "none" : text;
}

// The messages of connect after the registration, in the order they arrived.
std::vector<platform::MessageId> connectSequence(Judge& judge) {
  std::vector<platform::MessageId> sequence;
  bool registered = false;
  for (const auto& entry : received(judge)) {
    if ((entry.id == IDRV_REGISTER_WM || entry.id == IDRV_REGISTER_VEK) &&
        entry.lParam == judge.settings.device) {
      registered = true;
      sequence.clear();
    } else if (registered &&
               (entry.id == IDRV_GET_MAX_DEVICES || entry.id == IDRV_GET_MAX_INDEXES ||
                entry.id == IDRV_GET_MAX_SOURCES || entry.id == IDRV_GET_MAX_DATABASES ||
                entry.id == IDRV_GET_REDUNDANCY)) {
      sequence.push_back(entry.id);
    }
  }
  return sequence;
}

std::string registration(Judge& judge) {
  for (const auto& entry : received(judge)) {
    if ((entry.id != IDRV_REGISTER_WM && entry.id != IDRV_REGISTER_VEK) ||
        entry.lParam != judge.settings.device) {
      continue;
    }
    if (entry.wParam > 0xFFFF) {
      throw Failure{"expected the low 16 bits of the window in wParam, got " + hex(entry.wParam)};
    }
    return std::string("by ") + messageName(entry.id) + " from window " + hex(entry.wParam);
  }
  throw Failure{"expected IDRV_REGISTER_WM or IDRV_REGISTER_VEK with lParam " + judge.device() +
                "; the host received none"};
}

std::string limitQueries(Judge& judge) {
  const std::vector<platform::MessageId> limits = {IDRV_GET_MAX_DEVICES, IDRV_GET_MAX_INDEXES,
                                                   IDRV_GET_MAX_SOURCES, IDRV_GET_MAX_DATABASES};
  auto sequence = connectSequence(judge);
  if (sequence.size() > limits.size()) sequence.resize(limits.size());
  if (sequence != limits) {
    throw Failure{"expected " + names(limits) + " after the registration; observed " +
                  names(sequence)};
  }
  return {};
}

std::string redundancyQuery(Judge& judge) {
  const auto sequence = connectSequence(judge);
  if (sequence.size() < 5 || sequence[4] != IDRV_GET_REDUNDANCY) {
    throw Failure{"expected IDRV_GET_REDUNDANCY after the four limit queries; observed " +
                  names(sequence)};
  }
  if (!judge.cooperative) return "the state it took was not asked: the driver does not cooperate";
  judge.expectState("rx ok", "the host answered 1 to IDRV_GET_REDUNDANCY");
  return {};
}

std::string healthWhileOk(Judge& judge) {
  judge.expectHealth(1, 0, "ok");
  return {};
}

std::string txWhenOk(Judge& judge) {
  const auto answer = judge.answer("request tx " + judge.device());
  if (answer != 1) {
    throw Failure{"expected IDRV_REQUEST_TX to be answered 1 while ok; it was answered " +
                  std::to_string(answer)};
  }
  if (judge.cooperative) judge.expectState("tx ok", "IDRV_REQUEST_TX");
  return {};
}

std::string rxWhenOk(Judge& judge) {
  const auto answer = judge.answer("request rx " + judge.device());
  if (answer != 0) {
    throw Failure{"expected IDRV_SET_RX to be answered 0; it was answered " +
                  std::to_string(answer)};
  }
  if (judge.cooperative) judge.expectState("rx ok", "IDRV_SET_RX");
  return {};
}

void becomeFailed(Judge& judge) {
  judge.tell("fail");
  const auto reported = judge.state();
  if (reported.substr(reported.find(' ') + 1) != "fail") {
    throw Skip{"the driver did not act on 'fail': it reports \"state " + reported + "\""};
  }
}

// The driver acts on a command when its thread dispatches, but answers health queries and
// redundancy requests at once: its answer to `state` shows that it has acted.
void becomeOk(Judge& judge) {
  judge.tell("ok");
  const auto reported = judge.state();
  if (reported.substr(reported.find(' ') + 1) != "ok") {
    throw Failure{"after 'ok' expected the driver to report its state ok, it reported \"state " +
                  reported + "\""};
  }
}

std::string healthWhenFailed(Judge& judge) {
  becomeFailed(judge);
  judge.expectHealth(0, 1, "failed");
  becomeOk(judge);
  judge.expectHealth(1, 0, "ok again");
  return {};
}

std::string txWhenFailed(Judge& judge) {
  judge.answer("request rx " + judge.device());
  becomeFailed(judge);
  const auto answer = judge.answer("request tx " + judge.device());
  if (answer != 0) {
    throw Failure{"expected IDRV_REQUEST_TX to be refused with 0 while failed; it was answered " +
                  std::to_string(answer)};
  }
  judge.expectState("rx fail", "IDRV_REQUEST_TX refused");
  becomeOk(judge);
  return {};
}

std::string rxWhenFailed(Judge& judge) {
  judge.answer("request tx " + judge.device());
  becomeFailed(judge);
  const auto answer = judge.answer("request rx " + judge.device());
  if (answer != 0) {
    throw Failure{"expected IDRV_SET_RX to be answered 0 while failed; it was answered " +
                  std::to_string(answer)};
  }
  judge.expectState("rx fail", "IDRV_SET_RX");
  becomeOk(judge);
  return {};
}

// The device named is above 16 bits, so that only its low 16 bits may reach the host; the host
// answers with a value of its own, which the driver must be given as it is.
std::string redundancyMaster(Judge& judge) {
  constexpr std::uint32_t named = 0x10005;
  constexpr platform::MessageResult hostAnswer = 0x1234;
  auto answers = judge.hostThread.host().answers();
  const auto restore = answers;
  answers.redundancyMaster = hostAnswer;
  judge.hostThread.host().setAnswers(answers);
  const auto restored = [&] { judge.hostThread.host().setAnswers(restore); };
  try {
    judge.tell("master " + std::to_string(named));
    const auto request =
        judge.await("^received IDRV_SET_REDUNDANCY_MASTER ", TraceLog::Field::text, promptly);
    if (!request) {
      throw Skip{"the driver did not act on 'master " + std::to_string(named) +
                 "': no IDRV_SET_REDUNDANCY_MASTER arrived"};
    }
    const auto hostWindow = reinterpret_cast<std::uintptr_t>(
        judge.hostThread.host().deviceWindow(judge.settings.device));
    const auto lParam = (named & 0xFFFF) << 16 | (judge.settings.device & 0xFFFF);
    if (request->entry.wParam != hostWindow ||
        static_cast<std::uint32_t>(request->entry.lParam) != lParam) {
      throw Failure{"expected IDRV_SET_REDUNDANCY_MASTER with wParam " + hex(hostWindow) +
                    " (the host window) and lParam " + hex(lParam) + "; it came with wParam " +
                    hex(request->entry.wParam) + " and lParam " +
                    hex(static_cast<std::uint32_t>(request->entry.lParam))};
    }
    const auto expected = "master " + std::to_string(hostAnswer);
    if (!judge.awaitMessage("'" + expected + "'")) {
      throw Failure{"expected the driver to answer '" + expected +
                    "', the host's answer as setRedundancyMaster returns it"};
    }
  } catch (...) {
    restored();
    throw;
  }
  restored();
  return {};
}

std::string slotRequest(Judge& judge, const std::string& route, int index) {
  const auto value = "requested by " + route;
  const auto result =
      judge.act("slot " + route + " " + judge.device() + " " + std::to_string(index) + " " + value);
  if (!result.answer) throw Failure{"expected an IDRV_COPYDATA_REPLY; none came"};
  if (*result.answer != 1) {
    throw Failure{"expected the answer 1 (queued); the driver answered " +
                  std::to_string(*result.answer)};
  }
  if (!judge.awaitTrace("^received IDRV_SET_SLOT .*index=" + std::to_string(index) +
                        "[ \"].*text=\"" + literal(value) + "\"$")) {
    return "the driver did not publish the requested value (it may refuse requests)";
  }
  judge.publishesRequests = true;
  return "accepted and published";
}

// Each delivery's answer carries the mark the host gave it, so that an answer the driver's window
// made up, or kept from an earlier delivery, shows.
std::string libraryAnswers(Judge& judge) {
  const auto d = judge.device(), w = judge.workstation();
  for (const auto& line :
       {"slot vek " + d + " 16 through the library",
        "message vek " + d + " NS " + d + " " + w + " 'through the library' " + w + " console c",
        "slot vek " + d + " 18 through the library"}) {
    const auto delivered = judge.act(line).delivery;
    if (!delivered) throw Failure{"\"" + line + "\" made no delivery"};
    if (!delivered->result) {
      throw Failure{
          "expected IDRV_VEK_DELIVERY to return the interface library's answer, which "
          "carries the delivery's mark " +
          std::to_string(delivered->mark) + " in bits 16 to 30; for \"" + line + "\" it returned " +
          hex(static_cast<std::uintptr_t>(delivered->answer))};
    }
  }
  return {};
}

void needPublishedRequests(Judge& judge) {
  if (!judge.publishesRequests) {
    throw Skip{
        "the driver published none of the requested values, so what it received cannot "
        "be seen; a driver that accepts a request by publishing it is judged here"};
  }
}

std::string burst(Judge& judge) {
  needPublishedRequests(judge);
  if (judge.cooperative) judge.tell("hold 300");
  const auto from = judge.session.log().end();
  constexpr int requests = 20;
  std::vector<int> sent;
  for (int request = 0; request < requests; ++request) {
    const int index = 20 + 2 * request;
    judge.act(std::string("slot ") + (request % 2 ? "vek " : "wm ") + judge.device() + " " +
              std::to_string(index) + " burst " + std::to_string(request));
    sent.push_back(index);
  }
  std::vector<int> published;
  const auto deadline = Clock::now() + promptly + 300ms;
  for (auto at = from; published.size() < sent.size();) {
    const auto found =
        judge.session.log().waitFor(std::regex("^received IDRV_SET_SLOT .*text=\"burst \\d+\"$"),
                                    TraceLog::Field::text, at, deadline);
    if (!found) break;
    at = found->first + 1;
    published.push_back(static_cast<int>(found->second.entry.wParam & 0x7FFF));
  }
  if (published != sent) {
    std::string expected, observed;
    for (const int index : sent) expected += " " + std::to_string(index);
    for (const int index : published) observed += " " + std::to_string(index);
    // A driver that publishes requests only for some slots fails here without a fault in its
    // order: say so, or the author hunts for one.
    throw Failure{"expected the indexes" + expected + " published in this order; observed" +
                  (observed.empty() ? " none, though it published an earlier slot request: does "
                                      "it refuse requests for these slots?"
                                    : observed)};
  }
  return {};
}

std::string valueLength(Judge& judge) {
  needPublishedRequests(judge);
  const std::string longest(255, 'v'), tooLong(256, 'w');
  judge.act("slot vek " + judge.device() + " 6 " + longest);
  judge.expectPublished(6, longest);
  const auto from = judge.session.log().end();
  judge.act("slot vek " + judge.device() + " 8 " + tooLong);
  const auto refused = "^received IDRV_SET_SLOT .*index=8[ \"]";
  judge.expectQuiet(refused, "the value of 256 characters to be refused");
  judge.probe("a value of 256 characters");
  judge.expectNoneSince(from, refused, "the value of 256 characters to be refused");
  return {};
}

std::string published(Judge& judge) {
  judge.tell("publish 10 conform value");
  judge.expectPublished(10, "conform value");
  std::ostringstream said;
  const auto held = judge.session.run("expect slot " + judge.device() + " 10 conform value", said);
  if (held.outcome != Outcome::done) throw Failure{held.reason};
  return {};
}

std::string indexRange(Judge& judge) {
  const auto top = std::to_string(slotLimit);
  judge.tell("publish " + top + " top");
  judge.expectPublished(slotLimit, "top");
  const auto from = judge.session.log().end();
  const auto outside = "^received IDRV_SET_SLOT .*text=\"outside\"";
  for (const auto index : {slotLimit + 1, 0}) {
    judge.tell("publish " + std::to_string(index) + " outside");
    judge.expectQuiet(outside, "index " + std::to_string(index) + " to be refused");
  }
  judge.probe("indexes outside the range");
  judge.expectNoneSince(from, outside,
                        "indexes 0 and " + std::to_string(slotLimit + 1) + " to be refused");
  return {};
}

std::string clientMessage(Judge& judge, const std::string& route) {
  const auto text = "hello by " + route;
  judge.tell("say " + text, route);
  const auto reply = judge.awaitMessage("'" + literal(text) + "'");
  if (!reply) throw Failure{"expected the driver to answer 'say " + text + "'; it did not"};
  const auto expected = "NS " + judge.device() + " " + judge.workstation() + " '" + text + "' " +
                        judge.workstation() + " console c";
  if (*reply != expected) {
    throw Failure{"expected the answer \"" + expected + "\", got \"" + *reply + "\""};
  }
  return {};
}

// A known-good line first, then the bad one, which must have no effect, then a liveness probe.
void droppedLine(Judge& judge, const std::string& line, const std::string& marker,
                 const std::string& what) {
  judge.probe("nothing");
  const auto from = judge.session.log().end();
  const auto answered = "^received IDRV_CLIENT_MESSAGE_OUT .*" + literal(marker);
  judge.deliver(line);
  judge.expectQuiet(answered, what + " to be dropped");
  judge.probe(what);
  judge.expectNoneSince(from, answered, what + " to be dropped");
}

std::string otherWorkstation(Judge& judge) {
  const auto other =
      std::to_string(judge.settings.workstation == 65535 ? 65534 : judge.settings.workstation + 1);
  droppedLine(judge,
              "NS " + judge.device() + " " + other + " 'say other workstation' " +
                  judge.workstation() + " console c",
              "other workstation", "a line for workstation " + other);
  return {};
}

std::string otherDevice(Judge& judge) {
  const auto other = std::to_string(judge.settings.device + 1);
  droppedLine(judge,
              "NS " + other + " " + judge.workstation() + " 'say other device' " +
                  judge.workstation() + " console c",
              "other device", "a line for device " + other);
  return {};
}

std::string longMessage(Judge& judge) {
  const auto line = [&](const std::string& text) {
    return "NS " + judge.device() + " " + judge.workstation() + " 'say " + text + "' " +
           judge.workstation() + " console c";
  };
  const std::string fits(251, 'f'), tooLong(252, 'l');
  judge.deliver(line(fits));
  if (!judge.awaitMessage("'" + fits + "'")) {
    throw Failure{"expected the driver to answer a message text of 255 characters"};
  }
  droppedLine(judge, line(tooLong), tooLong, "a message text of 256 characters");
  return {};
}

// While the driver is told that the second window is its host's, the command to publish comes
// from there, wrapped in copy-data.
std::string hostWindowChange(Judge& judge) {
  std::unique_ptr<host::HostEmulator> second;
  judge.hostThread.run([&](host::HostEmulator&) {
    second = std::make_unique<host::HostEmulator>(std::set<int>{});
    second->trace().setListener(
        [&judge](const host::TraceEntry& entry) { judge.session.log().add(entry, "second "); });
  });
  const auto windowOf = [](const host::HostEmulator& host) {
    return hex(reinterpret_cast<std::uintptr_t>(host.window()));
  };
  const auto moveTo = [&](const std::string& window) {
    judge.act("send direct " + judge.window() + " IDRV_SET_HOST_WINDOW " + window + " 0");
  };
  const auto restore = [&] {
    moveTo(windowOf(judge.hostThread.host()));
    judge.hostThread.run([&](host::HostEmulator&) { second.reset(); });
  };
  try {
    moveTo(windowOf(*second));
    const auto line = "NS " + judge.device() + " " + judge.workstation() + " 'publish 12 moved' " +
                      judge.workstation() + " console c";
    judge.hostThread.run([&](host::HostEmulator&) {
      second->sendByCopyData(judge.client, IDRV_CLIENT_MESSAGE_IN, 0, line);
    });
    judge.expectTrace("^second received IDRV_SET_SLOT .*index=12[ \"].*text=\"moved\"",
                      "IDRV_SET_SLOT at the second host window");
  } catch (...) {
    restore();
    throw;
  }
  restore();
  judge.tell("publish 12 back");
  judge.expectPublished(12, "back");
  return {};
}

std::string disconnectNotice(Judge& judge) {
  judge.act("disconnect " + judge.device());
  judge.probe("IDRV_HOST_DISCONNECT");
  return {};
}

std::string strayReply(Judge& judge) {
  judge.act("send copydata " + judge.window() + " IDRV_COPYDATA_REPLY 1 stray");
  judge.expectQuiet("^received IDRV_COPYDATA_REPLY", "no answer to a stray IDRV_COPYDATA_REPLY");
  judge.probe("a stray IDRV_COPYDATA_REPLY");
  return {};
}

std::string unknownMessages(Judge& judge) {
  judge.act("send direct " + judge.window() + " 0x0c00 1 2");
  judge.act("send copydata " + judge.window() + " 0x0c01 0 unknown");
  judge.act("send value " + judge.window() + " 0x0c02 0 42");
  judge.probe("messages the protocol does not name");
  return {};
}

std::string unansweredHost(Judge& judge) {
  auto answers = judge.hostThread.host().answers();
  const auto restore = answers;
  answers.withholdCopyDataAnswers = true;
  judge.hostThread.host().setAnswers(answers);
  try {
    judge.tell("publish 14 unanswered");
    judge.expectPublished(14, "unanswered");
  } catch (...) {
    judge.hostThread.host().setAnswers(restore);
    throw;
  }
  judge.hostThread.host().setAnswers(restore);
  judge.probe("a copy-data message the host left unanswered");
  return {};
}

std::string malformedLines(Judge& judge) {
  const auto d = judge.device(), w = judge.workstation();
  judge.probe("nothing");
  const auto from = judge.session.log().end();
  for (const auto& line : {std::string("NS"), "NS " + d + " " + w + " 'say six' " + w + " console",
                           " NS " + d + " " + w + " 'say blank' " + w + " console c",
                           "NS " + d + " " + w + " 'say unended " + w + " console c",
                           "NS " + d + " x" + w + " 'say letters' " + w + " console c",
                           "NS " + d + " " + w + " 'say \x01\x7f\xff' " + w + " console c"}) {
    judge.deliver(line);
  }
  const auto answered = "^received IDRV_CLIENT_MESSAGE_OUT .*'(six|blank|unended|letters)";
  judge.expectQuiet(answered, "every malformed line to be dropped");
  judge.probe("malformed lines");
  judge.expectNoneSince(from, answered, "every malformed line to be dropped");
  return {};
}

std::string wellFormed(Judge& judge) {
  for (const auto& entry : received(judge)) {
    const auto low16 = static_cast<std::uint32_t>(entry.lParam) & 0xFFFF;
    if (entry.id == IDRV_UNREGISTER && entry.lParam != judge.settings.device) {
      throw Failure{"IDRV_UNREGISTER named device " + std::to_string(entry.lParam)};
    }
    if (entry.id == IDRV_SET_REDUNDANCY && (entry.wParam < 1 || entry.wParam > 3)) {
      throw Failure{"IDRV_SET_REDUNDANCY carried code " + std::to_string(entry.wParam)};
    }
    if (entry.id == IDRV_SEND_SLOT_RANGE && entry.wParam > (entry.lParam & 0xFFFF)) {
      throw Failure{"IDRV_SEND_SLOT_RANGE asked for a first index after its last"};
    }
    if (entry.id == IDRV_SET_REDUNDANCY_MASTER &&
        low16 != (static_cast<std::uint32_t>(judge.settings.device) & 0xFFFF)) {
      throw Failure{"IDRV_SET_REDUNDANCY_MASTER carried device " + std::to_string(low16) +
                    " in the low 16 bits of lParam"};
    }
  }
  return {};
}

std::string unregistration(Judge& judge) {
  judge.tell("bye");
  judge.expectTrace("^received IDRV_UNREGISTER .*lParam=" + judge.device() + "$",
                    "IDRV_UNREGISTER with lParam " + judge.device() + " within " +
                        std::to_string(std::chrono::seconds(promptly).count()) + " s of 'bye'");
  return {};
}

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {"registration",
       "The client registers its hidden message window with the host of its device: "
       "IDRV_REGISTER_WM or IDRV_REGISTER_VEK, wParam the low 16 bits of that window, lParam the "
       "device number.",
       nullptr, registration},
      {"limit queries",
       "After registering, connect asks the host's limits in this order: IDRV_GET_MAX_DEVICES, "
       "IDRV_GET_MAX_INDEXES, IDRV_GET_MAX_SOURCES, IDRV_GET_MAX_DATABASES.",
       nullptr, limitQueries},
      {"redundancy query",
       "After the limits, connect sends IDRV_GET_REDUNDANCY and takes the answer as its state: 1 "
       "rx, 2 or 3 tx, anything else unknown.",
       nullptr, redundancyQuery},
      {"health queries while ok",
       "IDRV_QUERY_DRIVER_OK answers 1 when the driver state is ok, else 0; "
       "IDRV_QUERY_DRIVER_FAIL answers the opposite.",
       nullptr, healthWhileOk},
      {"tx request obeyed when ok",
       "IDRV_REQUEST_TX while the driver state is ok: the client becomes tx and answers 1.",
       nullptr, txWhenOk},
      {"rx request obeyed", "IDRV_SET_RX is always obeyed: the client becomes rx and answers 0.",
       nullptr, rxWhenOk},
      {"health queries while failed",
       "Once the application has set the driver state to fail, IDRV_QUERY_DRIVER_OK answers 0 and "
       "IDRV_QUERY_DRIVER_FAIL 1.",
       "fail, ok, state", healthWhenFailed},
      {"tx request refused when failed",
       "IDRV_REQUEST_TX while the driver state is not ok is answered 0 and changes nothing.",
       "fail, ok, state", txWhenFailed},
      {"rx request obeyed when failed",
       "IDRV_SET_RX is obeyed whatever the driver state: the client becomes rx and answers 0.",
       "fail, ok, state", rxWhenFailed},
      {"redundancy master request",
       "setRedundancyMaster sends IDRV_SET_REDUNDANCY_MASTER to the host window: wParam that "
       "window, lParam the low 16 bits of the device named above the low 16 bits of the "
       "client's device; it returns the host's answer as it is.",
       "master, say", redundancyMaster},
      {"slot request by copy-data",
       "IDRV_SLOT_REQUEST is queued and answered 1 at once, here in the data word of an "
       "IDRV_COPYDATA_REPLY; the application gets the request when the thread dispatches.",
       nullptr, [](Judge& judge) { return slotRequest(judge, "wm", 2); }},
      {"slot request through the interface library",
       "IDRV_SLOT_REQUEST delivered through the interface library is queued and answered 1 at "
       "once.",
       nullptr, [](Judge& judge) { return slotRequest(judge, "vek", 4); }},
      {"the interface library's answer",
       "For IDRV_VEK_DELIVERY the window procedure returns the result of the interface "
       "library's receive operation, to which it hands the message: here each delivery's answer "
       "carries a mark of its own.",
       nullptr, libraryAnswers},
      {"slot requests in order under a burst",
       "Slot requests queued before one drain are each delivered once, in the order they "
       "arrived.",
       nullptr, burst},
      {"value length",
       "A slot value of 255 characters is published; one of 256 characters or more is refused.",
       nullptr, valueLength},
      {"published value",
       "IDRV_SET_SLOT carries the slot index in wParam and the value as its text; the host "
       "holds what was published.",
       "publish", published},
      {"slot index range",
       "Slot indexes run from 1 to the host's limit (IDRV_GET_MAX_INDEXES, answered 100 here); "
       "0 and indexes above the limit are refused.",
       "publish, say", indexRange},
      {"client message by copy-data",
       "A line NS <device> <workstation> '<text>' <ws> <handle> <reference> for the driver's "
       "device and workstation reaches the application; the driver's own lines have the same "
       "form, with its device and workstation and the client's workstation, handle and "
       "reference.",
       "say", [](Judge& judge) { return clientMessage(judge, "wm"); }},
      {"client message through the interface library",
       "The same line delivered through the interface library reaches the application, and the "
       "answer has the same form.",
       "say", [](Judge& judge) { return clientMessage(judge, "vek"); }},
      {"line for another workstation",
       "A line whose workstation number is not the driver's own is dropped without a callback.",
       "say", otherWorkstation},
      {"line for another device",
       "A line whose device number is not the driver's is dropped without a callback.", "say",
       otherDevice},
      {"message text length",
       "A message text of 255 characters is accepted; one of 256 or more is refused on receipt.",
       "say", longMessage},
      {"host-window change",
       "IDRV_SET_HOST_WINDOW names the host's window: what the client sends from then on goes "
       "there.",
       "publish", hostWindowChange},
      {"disconnect notice",
       "IDRV_HOST_DISCONNECT reports the link lost; the client survives it and still answers.",
       nullptr, disconnectNotice},
      {"stray reply",
       "An IDRV_COPYDATA_REPLY that answers nothing is stored as an answer, never delivered or "
       "answered; the client survives it.",
       nullptr, strayReply},
      {"unknown messages",
       "A message the protocol does not name goes to the default window procedure, sent "
       "directly or inside copy-data; the client survives it.",
       nullptr, unknownMessages},
      {"host that does not answer",
       "A host may leave a copy-data message unanswered; the client goes on.", "publish",
       unansweredHost},
      {"malformed lines",
       "A line of fewer than 7 tokens, one that begins with a blank or whose workstation is no "
       "number is rejected; the client survives each.",
       nullptr, malformedLines},
      {"well-formed messages",
       "What the client sends is the protocol's: IDRV_UNREGISTER names its device, "
       "IDRV_SET_REDUNDANCY carries code 1, 2 or 3, IDRV_SEND_SLOT_RANGE a first index not after "
       "the last, IDRV_SET_REDUNDANCY_MASTER the client's device in the low 16 bits of lParam.",
       nullptr, wellFormed},
      {"unregistration",
       "A client that ends sends IDRV_UNREGISTER with its device number while its window goes.",
       "bye", unregistration},
  };
  return table;
}

CaseResult judged(Judge& judge, const Case& which) {
  CaseResult result{which.name, which.rule, Verdict::passed, {}, {}};
  const auto started = Clock::now();
  try {
    if (which.needs && !judge.cooperative) {
      throw Skip{std::string("asks the driver to act on the cooperation commands ") + which.needs +
                 ", and the driver did not answer 'state'"};
    }
    if (!judge.session.hostResponsive()) {
      throw Failure{"not run: the host still waits for the driver's answer to an earlier send"};
    }
    result.detail = which.run(judge);
  } catch (const Failure& failure) {
    result.verdict = Verdict::failed;
    result.detail = failure.detail;
  } catch (const Skip& skip) {
    result.verdict = Verdict::skipped;
    result.detail = skip.reason;
  }
  result.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
  return result;
}

const char* verdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::passed:
      return "passed";
    case Verdict::failed:
      return "FAILED";
    case Verdict::skipped:
      return "skipped";
  }
  return "?";
}

std::string xmlEscaped(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        // XML 1.0 has no place for the other control characters.
        escaped += static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t' ? '?' : c;
    }
  }
  return escaped;
}

}  // namespace

host::Answers hostAnswers() {
  host::Answers answers;
  answers.maxIndexes = slotLimit;
  answers.redundancy = 1;
  return answers;
}

struct Suite::Parts {
  Parts(host::HostThread& hostThread, const SuiteSettings& settings)
      : session(hostThread, sessionSettings(settings)), judge(hostThread, session, settings) {}
  static SessionSettings sessionSettings(const SuiteSettings& settings) {
    SessionSettings sessionSettings;
    sessionSettings.commands.workstation = settings.workstation;
    sessionSettings.sendTimeout = settings.stepTimeout;
    sessionSettings.afterCommand = settings.afterCommand;
    return sessionSettings;
  }
  Session session;
  Judge judge;
};

Suite::Suite(host::HostThread& hostThread, SuiteSettings settings)
    : hostThread_(hostThread),
      settings_(std::move(settings)),
      parts_(std::make_unique<Parts>(hostThread, settings_)) {}

Suite::~Suite() = default;

std::vector<CaseResult> Suite::run() {
  const auto say = [&](const std::string& line) {
    if (settings_.progress) settings_.progress(line);
  };
  auto& session = parts_->session;
  auto& judge = parts_->judge;
  say("waiting for an infodriver of device " + judge.device() + " to register");
  std::ostringstream said;
  const auto registered = session.run(
      "wait " + std::to_string(settings_.driverTimeout.count()) + "ms driver " + judge.device(),
      said);
  std::vector<CaseResult> results;
  if (registered.outcome != Outcome::done) {
    for (const auto& which : cases()) {
      results.push_back({which.name,
                         which.rule,
                         Verdict::skipped,
                         "no infodriver registered for device " + judge.device(),
                         {}});
    }
    return results;
  }
  judge.client = hostThread_.host().registration(settings_.device)->clientWindow;
  // connect ends with the redundancy query; the cases begin after it.
  session.setCursor(0);
  judge.awaitTrace("^received IDRV_GET_REDUNDANCY");
  judge.cooperative = judge.askState().has_value();
  say(judge.cooperative ? "the driver answers 'state': every case runs"
                        : "the driver does not answer 'state': cases that need it are skipped");
  for (const auto& which : cases()) {
    results.push_back(judged(judge, which));
    const auto& result = results.back();
    say(std::string(verdictName(result.verdict)) + " " + result.name +
        (result.detail.empty() ? "" : ": " + result.detail));
  }
  return results;
}

std::vector<std::string> caseNames() {
  std::vector<std::string> names;
  for (const auto& which : cases()) names.emplace_back(which.name);
  return names;
}

void printTable(std::ostream& out, const std::vector<CaseResult>& results) {
  int counts[3] = {};
  std::size_t width = 4;
  for (const auto& result : results) width = std::max(width, result.name.size());
  for (const auto& result : results) {
    ++counts[static_cast<int>(result.verdict)];
    out << "  " << result.name << std::string(width + 2 - result.name.size(), ' ')
        << verdictName(result.verdict)
        << std::string(8 - std::strlen(verdictName(result.verdict)), ' ') << result.detail << "\n";
  }
  out << counts[0] << " passed, " << counts[1] << " failed, " << counts[2]
      << " skipped (a skip is not a pass)\n";
}

void writeJUnit(std::ostream& out, const std::vector<CaseResult>& results, int device) {
  int failures = 0, skipped = 0;
  double seconds = 0;
  for (const auto& result : results) {
    failures += result.verdict == Verdict::failed;
    skipped += result.verdict == Verdict::skipped;
    seconds += static_cast<double>(result.took.count()) / 1000;
  }
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<testsuites>\n<testsuite name=\"infodriver conformance, device " << device
      << "\" tests=\"" << results.size() << "\" failures=\"" << failures << "\" skipped=\""
      << skipped << "\" errors=\"0\" time=\"" << seconds << "\">\n";
  for (const auto& result : results) {
    out << "  <testcase classname=\"conformance\" name=\"" << xmlEscaped(result.name)
        << "\" time=\"" << static_cast<double>(result.took.count()) / 1000 << "\">\n";
    if (result.verdict == Verdict::failed) {
      out << "    <failure message=\"" << xmlEscaped(result.detail) << "\">"
          << xmlEscaped(result.rule) << "</failure>\n";
    } else if (result.verdict == Verdict::skipped) {
      out << "    <skipped message=\"" << xmlEscaped(result.detail) << "\"/>\n";
    }
    out << "    <system-out>" << xmlEscaped(result.rule) << "</system-out>\n  </testcase>\n";
  }
  out << "</testsuite>\n</testsuites>\n";
}

bool nothingFailed(const std::vector<CaseResult>& results) {
  for (const auto& result : results) {
    if (result.verdict == Verdict::failed) return false;
  }
  return true;
}

bool anyJudged(const std::vector<CaseResult>& results) {
  for (const auto& result : results) {
    if (result.verdict != Verdict::skipped) return true;
  }
  return false;
}

}  // namespace console::conformance
