#pragma once
// Recalculation scenarios as data. A scenario file holds scenarios of this form:
//
//   scenario a default feeds a calculator
//   cells A1 B1                 register fields
//   default A1 =5               design default   (also: user A1 =7, const A1 5, calc B1 =A1*2)
//   reporting on                report log on or off (also: auto on|off, evaluator record|throw)
//   recalc                      empty the log and recalculate
//   expect B1 10 Calced         value and status (the value may be left out)
//   expect latest B1 yes        latest flag of the first calculator at B1 (B1#2: the third)
//   expect order A1 B1          targets of the setters in firing order
//   expect log                  the report log, whole, one "> " line each, "|" standing for a tab
//   >  B1|Calculator|{=A1*2}|new(10)|old()|  on clear field
//   expect evaluated            the texts handed to evaluate since the last recalc, in order
//   > ="5"*2
//
// Lines starting with # are comments. Trailing blanks of log lines are not compared.
#include <memory>
#include <string>
#include <vector>

namespace tarvex {
class TSTField;
class TSTFieldCollection;
}  // namespace tarvex

namespace tarvex::testing {

// What a scenario acts on; each model kind maps the rule commands onto its own operations.
class ScenarioModel {
 public:
  virtual ~ScenarioModel() = default;
  virtual void Register(const std::string& address) = 0;
  virtual void Constant(const std::string& address, const std::string& text) = 0;
  virtual void Calculator(const std::string& address, const std::string& expression) = 0;
  virtual void DesignDefault(const std::string& address, const std::string& expression) = 0;
  virtual void UserDefault(const std::string& address, const std::string& expression) = 0;
  virtual void RecalculateAll() = 0;
  virtual void SetReporting(bool on);
  virtual TSTField* Field(const std::string& address) = 0;
  virtual TSTFieldCollection& Collection() = 0;
  // Calculators at the cell, in creation order.
  virtual std::vector<const void*> CalculatorsAt(const std::string& address) = 0;
  // Further commands a model kind understands; answers false when the command is not its own,
  // and sets `error` when it is but failed.
  virtual bool Command(const std::vector<std::string>& words, const std::string& line, std::string& error) {
    (void)words, (void)line, (void)error;
    return false;
  }
  // The actual lines of a block expectation ("expect dump") a model kind offers; false if none.
  virtual bool BlockLines(const std::string& what, std::vector<std::string>& lines) {
    (void)what, (void)lines;
    return false;
  }
};

// The evaluate callback scenarios use: records, and answers as the test spreadsheet, unless a
// scenario switched it to throwing ("evaluator throw").
std::string ScenarioEvaluate(const std::string& expression);

// The text after the first `skip` words of a line.
std::string RestOfLine(const std::string& line, std::size_t skip);

using ModelFactory = std::unique_ptr<ScenarioModel> (*)();

// Runs every scenario of the file on a fresh model each; answers one message per failed
// expectation ("file:line: ..."), none when all held.
std::vector<std::string> RunScenarioFile(const std::string& path, ModelFactory factory);

// Fields in an address map, rules made directly on the collection.
std::unique_ptr<ScenarioModel> MakeCoreModel();
// A runtime network with the test spreadsheet's callbacks; see NetworkScenarioModel.cpp for the
// commands it adds.
std::unique_ptr<ScenarioModel> MakeNetworkModel();


}  // namespace tarvex::testing
