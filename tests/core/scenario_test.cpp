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

INSTANTIATE_TEST_SUITE_P(Files, CoreScenarioTest,
                         ::testing::Values("recalculation.scn", "setters.scn", "substitution.scn"),
                         [](const auto& info) { return info.param.substr(0, info.param.find('.')); });

}  // namespace
}  // namespace tarvex::testing
