// Proof that the conformance suite judges: the demo's driver passes every case, and each driver
// broken on purpose fails exactly the cases of the rule it breaks. Each driver runs in a process
// of its own.
#include "conformance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "broken_drivers.h"
#include "driver_beside.h"
#include "own_configuration.h"

namespace console {
namespace {

using namespace std::chrono_literals;
using conformance::CaseResult;
using conformance::Verdict;

constexpr int device = 31;

class ConformanceTest : public ::testing::TestWithParam<testing::Variant> {
 protected:
  // Workstation 7, before the driver reads it; a driver process inherits it.
  ConformanceTest() {
    platform::setEnvironmentVariable("CC_ROOT", std::string("c:\\zelt"));
    platform::setEnvironmentVariable("CC_SYSTEM", std::string("test"));
    platform::setEnvironmentVariable("CC_WORKSTATION", std::string("7"));
    platform::setDebugOutputSink([](const std::string&) {});
    settings.device = device;
    settings.workstation = 7;
    settings.driverTimeout = 60s;
    settings.stepTimeout = 20s;
  }
  ~ConformanceTest() override { platform::setDebugOutputSink(nullptr); }

  support::testing::OwnConfiguration configuration;
  host::HostThread hostThread{{device}, conformance::hostAnswers()};
  conformance::SuiteSettings settings;
};

bool listed(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST_P(ConformanceTest, FailsExactlyTheCasesOfTheRuleItBreaks) {
  const auto& variant = GetParam();
  const auto results = testing::judgeVariant(variant.name, hostThread, settings);
  ASSERT_EQ(results.size(), conformance::caseNames().size());
  std::ostringstream table;
  conformance::printTable(table, results);
  for (const auto& result : results) {
    const auto expected = listed(variant.failing, result.name)   ? Verdict::failed
                          : listed(variant.skipped, result.name) ? Verdict::skipped
                                                                 : Verdict::passed;
    EXPECT_EQ(result.verdict, expected) << result.name << ": " << result.detail << "\n"
                                        << table.str();
    // A failure says what was expected and observed, a skip why.
    if (result.verdict != Verdict::passed) {
      EXPECT_FALSE(result.detail.empty()) << result.name;
    }
    if (result.verdict == Verdict::failed) {
      EXPECT_NE(result.detail.find(variant.failureSays), std::string::npos)
          << result.name << ": " << result.detail;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Drivers, ConformanceTest, ::testing::ValuesIn(testing::variants()),
                         [](const auto& info) {
                           auto name = info.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(ConformanceSuiteTest, WithoutADriverEveryCaseIsSkippedNonePassed) {
  support::testing::OwnConfiguration configuration;
  host::HostThread hostThread{{device}, conformance::hostAnswers()};
  conformance::SuiteSettings settings;
  settings.device = device;
  settings.workstation = 7;
  settings.driverTimeout = 100ms;
  const auto results = conformance::Suite(hostThread, settings).run();
  ASSERT_EQ(results.size(), conformance::caseNames().size());
  for (const auto& result : results) {
    EXPECT_EQ(result.verdict, Verdict::skipped) << result.name;
    EXPECT_EQ(result.detail, "no infodriver registered for device 31") << result.name;
    EXPECT_FALSE(result.rule.empty()) << result.name;
  }
  EXPECT_TRUE(conformance::nothingFailed(results));
  EXPECT_FALSE(conformance::anyJudged(results));
}

std::vector<CaseResult> mixedResults() {
  return {
      {"registration", "The client registers.", Verdict::passed, "", 12ms},
      {"tx <request>", "IDRV_REQUEST_TX & \"ok\"", Verdict::failed, "expected 1, got 0", 1500ms},
      {"unregistration", "IDRV_UNREGISTER", Verdict::skipped, "no 'bye'", 0ms}};
}

TEST(ConformanceReportTest, TheTableGivesEachVerdictAndTheTotals) {
  std::ostringstream table;
  conformance::printTable(table, mixedResults());
  EXPECT_EQ(table.str(),
            "  registration    passed  \n"
            "  tx <request>    FAILED  expected 1, got 0\n"
            "  unregistration  skipped no 'bye'\n"
            "1 passed, 1 failed, 1 skipped (a skip is not a pass)\n");
  EXPECT_FALSE(conformance::nothingFailed(mixedResults()));
  EXPECT_TRUE(conformance::anyJudged(mixedResults()));
}

TEST(ConformanceReportTest, JUnitMarksFailuresAndSkipsAndEscapesTheTexts) {
  std::ostringstream xml;
  conformance::writeJUnit(xml, mixedResults(), 12);
  const auto text = xml.str();
  for (const char* part : {
           "<testsuite name=\"infodriver conformance, device 12\" tests=\"3\" failures=\"1\" "
           "skipped=\"1\" errors=\"0\" time=\"1.512\">",
           "<testcase classname=\"conformance\" name=\"registration\" time=\"0.012\">\n"
           "    <system-out>The client registers.</system-out>",
           "<testcase classname=\"conformance\" name=\"tx &lt;request&gt;\" time=\"1.5\">\n"
           "    <failure message=\"expected 1, got 0\">IDRV_REQUEST_TX &amp; &quot;ok&quot;"
           "</failure>",
           "<skipped message=\"no 'bye'\"/>",
       }) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\nin\n" << text;
  }
  EXPECT_EQ(std::count(text.begin(), text.end(), '<') - std::count(text.begin(), text.end(), '>'),
            0);
}

}  // namespace
}  // namespace console
