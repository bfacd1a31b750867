// The entry point of every test binary: GoogleTest's own, except that a run in which no case
// ran to a verdict fails. A filter, a shard or a flag in the environment can leave every case
// out, and a run of nothing must never read as a run that passed. A binary whose every case
// skips fails as well: where it ran, it proved nothing.
#include <gtest/gtest.h>

#include <iostream>

namespace {

bool anyCaseRan() {
  const auto& unit = *::testing::UnitTest::GetInstance();
  return unit.successful_test_count() + unit.failed_test_count() > 0;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  // Listing the cases runs none by design.
  if (GTEST_FLAG_GET(list_tests) || anyCaseRan()) return result;
  std::cerr << "No test case ran: a run of nothing fails.\n";
  return 1;
}
