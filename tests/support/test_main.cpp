// The entry point of every test binary: GoogleTest's own, except that a run in which no case
// ran to a verdict fails. A filter, a shard or a flag in the environment can leave every case
// out, and a run of nothing must never read as a run that passed. A binary whose every case
// skips fails as well: where it ran, it proved nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <random>
#include <string>

#include "platform.h"

namespace {

bool anyCaseRan() {
  const auto& unit = *::testing::UnitTest::GetInstance();
  return unit.successful_test_count() + unit.failed_test_count() > 0;
}

// Every test process keeps to a session of processes of its own, shared only with the processes
// it starts itself (which inherit it), never with another test run of the same user.
// (Windows has no such session: there the name means nothing.)
void useOwnSession() {
  const auto inherited = platform::environmentVariable("ZELT_SESSION");
  if (inherited && inherited->rfind("test-", 0) == 0) return;
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  const auto unique = std::random_device{}() ^ static_cast<unsigned>(now);
  platform::setEnvironmentVariable("ZELT_SESSION", "test-" + std::to_string(unique));
}

}  // namespace

int main(int argc, char** argv) {
  useOwnSession();
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  // Listing the cases runs none by design.
  if (GTEST_FLAG_GET(list_tests) || anyCaseRan()) return result;
  std::cerr << "No test case ran: a run of nothing fails.\n";
  return 1;
}
