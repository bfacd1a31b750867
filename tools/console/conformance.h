// The conformance suite: the console acts as the host of one device, waits for an infodriver of
// any origin to register, and judges it against the protocol's host-side rules, one named case
// per rule. Each case ends passed, failed (with what was expected and what arrived) or skipped
// (with why); a skip is never a pass.
//
// Some cases need the driver to act, and ask it through client messages whose text is a
// command (docs/console.md): publish <index> <value>, say <text>, fail, ok, state,
// master <device>, hold <ms>, bye. A driver that does not answer `state` is judged on the other
// cases only.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host_thread.h"

namespace console::conformance {

enum class Verdict { passed, failed, skipped };

struct CaseResult {
  std::string name;
  std::string rule;  // in the protocol's own words
  Verdict verdict = Verdict::skipped;
  std::string detail;  // failed: expected and observed; skipped: why
  std::chrono::milliseconds took{0};
};

struct SuiteSettings {
  int device = 0;
  // The driver's workstation number, to which the suite addresses its lines.
  int workstation = 0;
  std::chrono::milliseconds driverTimeout{60000};
  std::chrono::milliseconds stepTimeout{10000};
  // Each case's verdict as it ends, and what the suite is waiting for.
  std::function<void(const std::string& line)> progress;
  // As SessionSettings::afterCommand.
  std::function<void()> afterCommand;
};

// What the host answers while it judges: the slot limit the range cases test, rx as the
// initial redundancy state. The host thread is made with these before a driver can connect.
host::Answers hostAnswers();

// Listens to the host's trace from its construction on, so that it is made before a driver
// may connect: the first cases judge the connection itself.
class Suite {
 public:
  Suite(host::HostThread& hostThread, SuiteSettings settings);
  ~Suite();
  Suite(const Suite&) = delete;
  Suite& operator=(const Suite&) = delete;

  // Runs every case, in order, on the calling thread (not the host's). When no driver
  // registers in time, every case is skipped.
  std::vector<CaseResult> run();

 private:
  struct Parts;
  host::HostThread& hostThread_;
  const SuiteSettings settings_;
  std::unique_ptr<Parts> parts_;
};

// Every case's name, in the order they run.
std::vector<std::string> caseNames();

// One row per case, then the totals.
void printTable(std::ostream& out, const std::vector<CaseResult>& results);
void writeJUnit(std::ostream& out, const std::vector<CaseResult>& results, int device);
bool nothingFailed(const std::vector<CaseResult>& results);
// Whether any case passed or failed: with none, no driver was there to judge.
bool anyJudged(const std::vector<CaseResult>& results);

}  // namespace console::conformance
