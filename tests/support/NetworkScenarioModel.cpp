// Scenario commands on a runtime network. Beyond the common ones (cells, const, calc, default,
// user, recalc, ...), where `const` adds a constant setter and `calc` stores a formula as the
// network decides (calculator or design default):
//   store A1 <content> [-> Status]       store a cell's content, optionally checking the answer
//   implier B1 A1 <guess>                make a back solver (target, source, guess)
//   lock on|off, unregister A1, delete A1, paste A1 A3 <rows> <columns> [move]
//   remove calculator|design|user|implier A1 <position>
//   edit calculator|design|user A1 <position> <text>; edit implier A1 <position> <source> <guess>
//   expect count calculators|design|user|impliers A1 <n>; expect count constants <n>
//   expect text calculator|design|user A1 <position> <text or "">
//   expect value A1 <text or "">        the value the workbook reads (empty while Clear)
//   expect cells A10 A2 B2              the walk over the registered cells
//   expect latestcalc A1 <position> <text> | none
//   expect implierat <index> <target> <source> <guess>; expect constantat <index> <text> <address>
//   expect indexerror constantat|implierat <index> <message>
//   expect dump                         block; identity tokens between braces read as {id}
#include <regex>
#include <sstream>

#include "network/TSTRuntimeNetwork.h"
#include "rules/TSTRuntimeCalculator.h"
#include "rules/TSTRuntimeSetImply.h"
#include "support/IndexError.h"
#include "tests/support/ScenarioRunner.h"
#include "tests/support/TestSpreadsheet.h"

namespace tarvex::testing {
namespace {

std::string Unquote(const std::string& text) { return text == "\"\"" ? std::string() : text; }

class NetworkModel : public ScenarioModel {
 public:
  NetworkModel() : network_(ScenarioEvaluate, CompareValues, OffsetReference, ExpandRangeText) {}

  void Register(const std::string& address) override { network_.RegisterField(address); }
  void Constant(const std::string& address, const std::string& text) override {
    network_.AddConstantSetter(address, text);
  }
  void Calculator(const std::string& address, const std::string& expression) override {
    network_.StoreCalculator(address, expression);
  }
  void DesignDefault(const std::string& address, const std::string& expression) override {
    network_.StoreDesignDefault(address, expression);
  }
  void UserDefault(const std::string& address, const std::string& expression) override {
    network_.StoreUserDefault(address, expression);
  }
  void RecalculateAll() override { network_.RecalculateAll(); }
  void SetReporting(bool on) override { network_.SetReporting(on); }
  TSTField* Field(const std::string& address) override { return network_.FindField(address, Collection()); }
  TSTFieldCollection& Collection() override { return network_.collection(); }
  std::vector<const void*> CalculatorsAt(const std::string& address) override {
    std::vector<const void*> found;
    for (int p = 0; auto f = network_.FindCalculator(address, p); ++p) found.push_back(static_cast<TSTCalculator*>(f.rule));
    return found;
  }

  bool BlockLines(const std::string& what, std::vector<std::string>& lines) override {
    if (what != "dump") return false;
    std::ostringstream out;
    network_.Dump(out);
    static const std::regex identity(R"(\{0x[0-9a-f]+\})");
    std::istringstream in(std::regex_replace(out.str(), identity, "{id}"));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return true;
  }

  bool Command(const std::vector<std::string>& w, const std::string& line, std::string& error) override {
    line_ = line;
    const std::string& verb = w[0];
    if (verb == "store" && w.size() >= 2) {
      std::string content = RestOfLine(line_, 2);
      std::string expected;
      if (auto arrow = content.find(" -> "); arrow != std::string::npos) {
        expected = content.substr(arrow + 4);
        content.erase(arrow);
      }
      const TSTCode answer = network_.StoreCellContent(w[1], Unquote(content));
      if (!expected.empty() && answer.name() != expected) error = "store answered " + std::string(answer.name());
      return true;
    }
    if (verb == "implier" && w.size() >= 4) return network_.MakeImplier(w[1], w[2], RestOfLine(line_, 3)), true;
    if (verb == "lock" && w.size() == 2) return network_.SetPageLocked(w[1] == "on"), true;
    if (verb == "unregister" && w.size() == 2) return network_.UnregisterField(w[1]), true;
    if (verb == "delete" && w.size() == 2) return network_.DeleteCell(w[1]), true;
    if (verb == "paste" && w.size() >= 5) {
      return network_.PasteCell(w[1], w[2], w[3], w[4], w.size() > 5 && w[5] == "move"), true;
    }
    if (verb == "remove" && w.size() == 4) {
      const int p = std::stoi(w[3]);
      if (w[1] == "calculator") network_.RemoveCalculatorAt(w[2], p);
      else if (w[1] == "design") network_.RemoveDesignDefaultAt(w[2], p);
      else if (w[1] == "user") network_.RemoveUserDefaultAt(w[2], p);
      else if (w[1] == "implier") network_.RemoveImplierAt(w[2], p);
      else error = "cannot remove " + w[1];
      return true;
    }
    if (verb == "edit" && w.size() >= 5) {
      const int p = std::stoi(w[3]);
      const std::string text = RestOfLine(line_, 4);
      if (w[1] == "calculator") network_.EditCalculator(w[2], p, text);
      else if (w[1] == "design") network_.EditDesignDefault(w[2], p, text);
      else if (w[1] == "user") network_.EditUserDefault(w[2], p, text);
      else if (w[1] == "implier" && w.size() >= 6) network_.EditImplier(w[2], p, w[4], RestOfLine(line_, 5));
      else error = "cannot edit " + w[1];
      return true;
    }
    if (verb == "expect" && w.size() >= 3) return Expect(w, error);
    return false;
  }

 private:
  bool Expect(const std::vector<std::string>& w, std::string& error) {
    const std::string& what = w[1];
    auto check = [&](const std::string& actual, const std::string& expected) {
      if (actual != expected) error = what + " is \"" + actual + "\", expected \"" + expected + "\"";
      return true;
    };
    if (what == "count" && w[2] == "constants" && w.size() == 4) {
      return check(std::to_string(network_.CountConstantSetters()), w[3]);
    }
    if (what == "count" && w.size() == 5) {
      int n = -1;
      if (w[2] == "calculators") n = network_.CountCalculators(w[3]);
      if (w[2] == "design") n = network_.CountDesignDefaults(w[3]);
      if (w[2] == "user") n = network_.CountUserDefaults(w[3]);
      if (w[2] == "impliers") n = network_.CountImpliers(w[3]);
      return check(std::to_string(n), w[4]);
    }
    if (what == "text" && w.size() >= 5) {
      const int p = std::stoi(w[4]);
      const std::string expected = Unquote(RestOfLine(line_, 5));
      if (w[2] == "calculator") return check(network_.CalculatorText(w[3], p), expected);
      if (w[2] == "design") return check(network_.DesignDefaultText(w[3], p), expected);
      if (w[2] == "user") return check(network_.UserDefaultText(w[3], p), expected);
      return false;
    }
    if (what == "value") return check(network_.CellValue(w[2]), Unquote(RestOfLine(line_, 3)));
    if (what == "cells") {
      std::string actual;
      network_.RestartCellEnumeration();
      while (auto cell = network_.NextCell()) actual += *cell + " ";
      return check(actual, RestOfLine(line_, 2) + " ");
    }
    if (what == "latestcalc") {
      auto latest = network_.LatestCalculator(w[2]);
      return check(latest ? std::to_string(latest->position) + " " + latest->text : "none", RestOfLine(line_, 3));
    }
    if (what == "implierat" && w.size() >= 6) {
      auto info = network_.ImplierAt(std::stoul(w[2]));
      return check(info.address + " " + info.source + " " + info.guess, RestOfLine(line_, 3));
    }
    if (what == "constantat" && w.size() >= 5) {
      auto info = network_.ConstantSetterAt(std::stoul(w[2]));
      return check(info.text + " " + info.address, RestOfLine(line_, 3));
    }
    if (what == "indexerror" && w.size() >= 4) {
      try {
        if (w[2] == "constantat") network_.ConstantSetterAt(std::stoul(w[3]));
        else network_.ImplierAt(std::stoul(w[3]));
        error = "no index error";
      } catch (const IndexError& e) {
        check(e.what(), RestOfLine(line_, 4));
      }
      return true;
    }
    return false;
  }

  TSTRuntimeNetwork network_;
  std::string line_;  // the command being run, for texts with spaces
};

}  // namespace

std::unique_ptr<ScenarioModel> MakeNetworkModel() { return std::make_unique<NetworkModel>(); }

}  // namespace tarvex::testing
