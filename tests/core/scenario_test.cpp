/*
 * Runs each scenario file through RunScenarioFile with a model factory and reports every returned
 * failure as its own non-fatal test failure, so one bad expectation does not hide the others. The
 * core model runs three files, and the network model runs the same three plus two of its own. Each
 * file becomes one parameterised test, named by the file name up to its first dot.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ScenarioRunner.h"

namespace tarvex::testing {
namespace {

class CoreScenarioTest : public ::testing::TestWithParam<std::string> {};

TEST_P(CoreScenarioTest, AllExpectationsHold) {
  for (const auto& failure : RunScenarioFile(std::string(SCENARIO_DIR) + "/" + GetParam(), MakeCoreModel)) {
    ADD_FAILURE() << failure;
  }
}

// Cuts the name at the first dot, so "recalculation.scn" yields the test name "recalculation";
// GoogleTest rejects parameter names that contain dots.
auto FileName = [](const auto& info) { return info.param.substr(0, info.param.find('.')); };

INSTANTIATE_TEST_SUITE_P(Files, CoreScenarioTest,
                         ::testing::Values("recalculation.scn", "setters.scn", "substitution.scn"), FileName);

// The network runs the core scenarios too (its `calc` stores a formula, its `const` adds a
// constant setter), and its own.
class NetworkScenarioTest : public ::testing::TestWithParam<std::string> {};

TEST_P(NetworkScenarioTest, AllExpectationsHold) {
  for (const auto& failure : RunScenarioFile(std::string(SCENARIO_DIR) + "/" + GetParam(), MakeNetworkModel)) {
    ADD_FAILURE() << failure;
  }
}

// The first three files are shared with the core suite, so a change to them must keep both models
// passing.
INSTANTIATE_TEST_SUITE_P(Files, NetworkScenarioTest,
                         ::testing::Values("recalculation.scn", "setters.scn", "substitution.scn", "network.scn",
                                           "implier.scn"),
                         FileName);

}  // namespace
}  // namespace tarvex::testing
