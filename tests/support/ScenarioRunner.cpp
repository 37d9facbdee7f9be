/*
 * Reads a scenario file line by line, and each "scenario" line builds a fresh model from the
 * factory, so state never carries between scenarios. Common commands go to the ScenarioModel
 * virtuals; anything else goes to the model's own Command, and an unread line becomes a failure.
 * Expectations check field status and value, the setter order, a calculator's latest flag, or a
 * block of "> " lines. Failures collect as "path:line: [scenario] message". Rules read the shared
 * currentEvaluate through Evaluate, so the "evaluator" command changes how existing rules
 * evaluate.
 */
#include "tests/support/ScenarioRunner.h"

#include <fstream>
#include <map>
#include <sstream>

#include "network/TSTFieldCollection.h"
#include "rules/TSTRuntimeCalculator.h"
#include "rules/TSTRuntimeSetConstant.h"
#include "rules/TSTRuntimeSetDefault.h"
#include "support/AddressText.h"
#include "tests/support/TestSpreadsheet.h"

namespace tarvex::testing {
namespace {

// The evaluator is shared by every model. Rules hold Evaluate, which reads this at each call, so
// switching it affects rules that already exist.
EvaluateCallback currentEvaluate = RecordingEvaluate;

std::string Evaluate(const std::string& expression) { return currentEvaluate(expression); }

}  // namespace

// This gives other models the same switchable evaluator.
std::string ScenarioEvaluate(const std::string& expression) { return Evaluate(expression); }

void ScenarioModel::SetReporting(bool on) { Collection().SetReporting(on); }

namespace {

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

}  // namespace

// Skips wordsToSkip words separated by single spaces only and returns the rest from its first
// non-space, with inner spacing kept. For example, "const A1 two  words" with two words skipped
// gives "two  words". If there are fewer words, the result is empty.
std::string RestOfLine(const std::string& line, std::size_t wordsToSkip) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < wordsToSkip; ++i) {
    pos = line.find_first_not_of(' ', pos);
    pos = line.find(' ', pos);
    if (pos == std::string::npos) return {};
  }
  pos = line.find_first_not_of(' ', pos);
  return pos == std::string::npos ? std::string() : line.substr(pos);
}

namespace {

std::string Rest(const std::string& line, std::size_t wordsToSkip) { return RestOfLine(line, wordsToSkip); }

// The carriage return is stripped so that files with CRLF line ends compare the same.
std::string TrimRight(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.pop_back();
  return text;
}

// Puts each line on its own indented line for failure messages.
std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += "\n    " + l;
  return text;
}

// Fields are kept by address, and calculators by address in the order they were added, so "expect
// latest A1#n" can pick the nth one.
class CoreModel : public ScenarioModel {
 public:
  CoreModel() : resolver_(&CoreModel::Resolve, this) {}

  void Register(const std::string& address) override {
    // A repeated registration keeps the first field.
    if (fields_.count(address)) return;
    fields_[address] = collection_.AddField(std::make_unique<TSTRuntimeField>(&collection_, TSTFieldID(), address));
  }
  void Constant(const std::string& address, const std::string& text) override {
    collection_.AdoptSetter(std::make_unique<TSTRuntimeSetConstant>(&collection_, Field(address), text, 1));
  }
  void Calculator(const std::string& address, const std::string& expression) override {
    calculators_[address].push_back(collection_.AddCalculator(std::make_unique<TSTRuntimeCalculator>(
        &collection_, address, expression, resolver_, Evaluate, CompareValues)));
  }
  void DesignDefault(const std::string& address, const std::string& expression) override {
    collection_.AdoptSetter(
        std::make_unique<TSTRuntimeSetDefault>(&collection_, Field(address), expression, resolver_, Evaluate, 1));
  }
  // In this model a user default is just a design default with priority 1.
  void UserDefault(const std::string& address, const std::string& expression) override {
    DesignDefault(address, expression);
  }
  void RecalculateAll() override {
    // The report is cleared first, so a "log" block shows only this recalculation.
    collection_.ClearReport();
    collection_.Recalculate();
  }
  TSTField* Field(const std::string& address) override {
    auto it = fields_.find(address);
    return it == fields_.end() ? nullptr : it->second;
  }
  TSTFieldCollection& Collection() override { return collection_; }
  std::vector<const void*> CalculatorsAt(const std::string& address) override {
    // An unknown address gets an empty list through operator[].
    auto& list = calculators_[address];
    return {list.begin(), list.end()};
  }

 private:
  // The reference is normalised before lookup, so "$b$2" finds "B2". For a collection other than
  // the model's own, the field is looked up again by its id, and an unknown address gives nullptr.
  static TSTField* Resolve(void* self, std::string_view reference, TSTFieldCollection& collection) {
    auto* model = static_cast<CoreModel*>(self);
    TSTField* field = model->Field(NormalizedAddress(reference));
    if (!field || &collection == &model->collection_) return field;
    return collection.FindFieldById(field->id());
  }

  TSTFieldCollection collection_;
  TSTFieldResolver resolver_;
  std::map<std::string, TSTField*> fields_;
  std::map<std::string, std::vector<TSTCalculator*>> calculators_;
};

struct Runner {
  std::string path;
  ModelFactory factory;
  std::vector<std::string> failures;
  std::unique_ptr<ScenarioModel> model;
  std::string scenario;

  // For example, "x.scn:12: [name] message".
  void Fail(std::size_t line, const std::string& message) {
    failures.push_back(path + ":" + std::to_string(line) + ": [" + scenario + "] " + message);
  }

  TSTField* NeedField(std::size_t line, const std::string& address) {
    TSTField* field = model->Field(address);
    if (!field) Fail(line, "no field " + address);
    return field;
  }

  // Resets the evaluator, the recorded texts and the model, so each scenario starts from nothing.
  void Start(const std::string& name) {
    scenario = name;
    currentEvaluate = RecordingEvaluate;
    EvaluatedTexts().clear();
    model = factory();
  }

  void ExpectBlock(std::size_t line, const std::string& what, const std::vector<std::string>& expected) {
    std::vector<std::string> actual;
    // Tabs in log lines are shown as '|' and the lines are right-trimmed before the comparison.
    if (what == "log") {
      for (const auto& l : model->Collection().ReportLines()) {
        std::string shown = l;
        for (char& c : shown) {
          if (c == '\t') c = '|';
        }
        actual.push_back(TrimRight(shown));
      }
    } else if (what == "evaluated") {
      actual = EvaluatedTexts();
    } else if (model->BlockLines(what, actual)) {
      for (auto& l : actual) l = TrimRight(l);
    } else {
      Fail(line, "unknown block " + what);
      return;
    }
    std::vector<std::string> trimmed;
    for (const auto& e : expected) trimmed.push_back(TrimRight(e));
    // Expected "evaluated" lines are compared untrimmed, so trailing spaces in evaluated texts
    // count.
    if (what == "evaluated") trimmed = expected;
    if (what != "log" && what != "evaluated") {
      for (auto& l : trimmed) l = TrimRight(l);
    }
    if (actual != trimmed) Fail(line, "expected " + what + ":" + Join(trimmed) + "\n  actual:" + Join(actual));
  }

  // Accepts "latest A1#n yes|no" (n defaults to 0), "order" followed by addresses, or a field
  // address, optional value words and a final status such as "expect A1 12 Calced". A value of ""
  // means empty.
  void Expect(std::size_t line, const std::vector<std::string>& w) {
    if (w[1] == "latest") {
      const std::string at = w[2];
      std::string address = at;
      std::size_t position = 0;
      if (auto hash = at.find('#'); hash != std::string::npos) {
        address = at.substr(0, hash);
        position = std::stoul(at.substr(hash + 1));
      }
      auto calcs = model->CalculatorsAt(address);
      if (position >= calcs.size()) return Fail(line, "no calculator " + at);
      const bool latest = static_cast<const TSTCalculator*>(calcs[position])->latest();
      if (latest != (w[3] == "yes")) Fail(line, "latest of " + at + " is " + (latest ? "yes" : "no"));
      return;
    }
    if (w[1] == "order") {
      std::string actual, expected;
      // Each target address is followed by a space on both sides of the comparison.
      for (const auto& s : model->Collection().setters()) actual += s->Target()->address() + " ";
      for (std::size_t i = 2; i < w.size(); ++i) expected += w[i] + " ";
      if (actual != expected) Fail(line, "setter order is " + actual + ", expected " + expected);
      return;
    }
    TSTField* field = NeedField(line, w[1]);
    if (!field) return;
    const std::string status = w.back();
    if (std::string(field->status().name()) != status) {
      Fail(line, w[1] + " is " + std::string(field->status().name()) + " (" + field->value() + "), expected " + status);
    }
    if (w.size() > 3) {
      std::string value;
      // The value words are joined with single spaces, so runs of spaces in the file collapse.
      for (std::size_t i = 2; i + 1 < w.size(); ++i) value += (i > 2 ? " " : "") + w[i];
      if (value == "\"\"") value.clear();
      if (field->value() != value) Fail(line, w[1] + " holds " + field->value() + ", expected " + value);
    }
  }

  void Run() {
    std::ifstream in(path);
    if (!in) {
      failures.push_back("cannot open " + path);
      return;
    }
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string& text = lines[i];
      const std::size_t number = i + 1;
      auto w = Words(text);
      // Blank lines and lines whose first word starts with '#' are skipped.
      if (w.empty() || w[0][0] == '#') continue;
      if (w[0] == "scenario") {
        Start(Rest(text, 1));
        continue;
      }
      // A command before the first scenario has no model to run on.
      if (!model) {
        Fail(number, "command before the first scenario");
        continue;
      }
      std::string error;
      if (w[0] == "cells") {
        for (std::size_t k = 1; k < w.size(); ++k) model->Register(w[k]);
      } else if (w[0] == "const" && w.size() >= 3) {
        // "const" needs an existing field, but "calc" does not check for one.
        if (NeedField(number, w[1])) model->Constant(w[1], Rest(text, 2));
      } else if (w[0] == "calc" && w.size() >= 3) {
        model->Calculator(w[1], Rest(text, 2));
      } else if ((w[0] == "default" || w[0] == "user") && w.size() >= 3) {
        if (!NeedField(number, w[1])) continue;
        if (w[0] == "default") model->DesignDefault(w[1], Rest(text, 2));
        else model->UserDefault(w[1], Rest(text, 2));
      } else if (w[0] == "reporting" && w.size() == 2) {
        model->SetReporting(w[1] == "on");
      } else if (w[0] == "auto" && w.size() == 2) {
        model->Collection().SetAutoRecalculate(w[1] == "on");
      } else if (w[0] == "evaluator" && w.size() == 2) {
        currentEvaluate = w[1] == "throw" ? ThrowingEvaluate : RecordingEvaluate;
      } else if (w[0] == "recalc") {
        EvaluatedTexts().clear();
        model->RecalculateAll();
      } else if (w[0] == "expect" && w.size() >= 3 && model->Command(w, text, error)) {
        if (!error.empty()) Fail(number, error);
      } else if (w[0] == "expect" && w.size() == 2) {
        std::vector<std::string> block;
        while (i + 1 < lines.size() && lines[i + 1].rfind("> ", 0) == 0) block.push_back(lines[++i].substr(2));
        ExpectBlock(number, w[1], block);
      } else if (w[0] == "expect" && w.size() >= 3) {
        Expect(number, w);
      } else if (model->Command(w, text, error)) {
        if (!error.empty()) Fail(number, error);
      } else {
        Fail(number, "cannot read: " + text);
      }
    }
    // The recording evaluator is restored so that a "throw" setting does not reach the next file
    // run.
    currentEvaluate = RecordingEvaluate;
  }
};

}  // namespace

// An empty result means every expectation in the file held.
std::vector<std::string> RunScenarioFile(const std::string& path, ModelFactory factory) {
  Runner runner{path, factory, {}, nullptr, {}};
  runner.Run();
  return runner.failures;
}

std::unique_ptr<ScenarioModel> MakeCoreModel() { return std::make_unique<CoreModel>(); }

}  // namespace tarvex::testing
