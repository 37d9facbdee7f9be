#pragma once
// A set of fields with every rule that reads or sets them, their connectivity graph and the
// report log: the unit of recalculation. The collection owns fields, calculators and setters;
// everything else only points into it. A back solver works on a trial copy (`MakeTrialCopy`).
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "graph/ConnectivityGraph.h"
#include "network/TSTField.h"
#include "network/TSTFieldID.h"
#include "network/TSTReportLog.h"

namespace tarvex {

class TSTCalculator;
class TSTSetter;

class TSTFieldCollection {
 public:
  TSTFieldCollection();
  TSTFieldCollection(const TSTFieldCollection&) = delete;
  TSTFieldCollection& operator=(const TSTFieldCollection&) = delete;
  // Destroys calculators, then setters, then fields, then the graph and the log.
  virtual ~TSTFieldCollection();

  // A copy for trials: same fields (same ids and addresses, Clear and empty), every calculator
  // and every setter that agrees to be copied; the source's auto-recalculate flag; reporting off.
  static std::unique_ptr<TSTFieldCollection> MakeTrialCopy(const TSTFieldCollection& source);

  TSTField* AddField(std::unique_ptr<TSTField> field);
  void RemoveField(TSTField* field);
  TSTField* FindFieldById(const TSTFieldID& id) const;

  TSTCalculator* AddCalculator(std::unique_ptr<TSTCalculator> calculator);
  void RemoveCalculator(TSTCalculator* calculator);

  TSTSetter* AdoptSetter(std::unique_ptr<TSTSetter> setter);
  void RemoveSetter(TSTSetter* setter);
  void RemoveSettersOfField(TSTField* field);
  void RemoveConstantSetters(TSTField* field);
  // Adopts, recalculates when auto-recalculation is off (trials run with it off), and answers
  // whether `field` now holds a value.
  bool AdoptTrialSetter(TSTField* field, std::unique_ptr<TSTSetter> setter);
  // 1-based position in the setters list (the firing order of the last recalculation); 0 if absent.
  std::size_t SetterPosition(const TSTSetter* setter) const;

  void RebuildGraph();
  void ConnectFields(TSTField* from, TSTField* to);

  // Decides every field's value and status from scratch.
  void Recalculate();

  bool autoRecalculate() const { return autoRecalculate_; }
  void SetAutoRecalculate(bool on) { autoRecalculate_ = on; }

  bool IsReporting() const { return report_.IsReporting(); }
  void SetReporting(bool on) { report_.SetReporting(on); }
  void ClearReport() { report_.Clear(); }
  void AddReportLine(bool success, std::string_view address, std::string_view kind, std::string_view expression,
                     std::string_view newValue, std::string_view oldValue, std::string_view message) {
    report_.AddLine(success, address, kind, expression, newValue, oldValue, message);
  }
  const std::vector<std::string>& ReportLines() const { return report_.lines(); }

  // Calculators that set their target during the current setter attempt.
  void NoteFiredCalculator(TSTCalculator* calculator) { fired_.push_back(calculator); }
  const std::vector<TSTCalculator*>& firedCalculators() const { return fired_; }

  const std::vector<std::unique_ptr<TSTField>>& fields() const { return fields_; }
  const std::vector<std::unique_ptr<TSTSetter>>& setters() const { return setters_; }
  const std::vector<std::unique_ptr<TSTCalculator>>& calculators() const { return calculators_; }
  ConnectivityGraph& graph() { return *graph_; }
  const ConnectivityGraph& graph() const { return *graph_; }

  // "Setters(n):", the setters, "--------", "Fields(n):", ..., "FCalculators(n):", ..., "========".
  virtual void Print(std::ostream& out) const;

 private:
  void PutSettersInFiringOrder();
  bool FireAttempt(TSTSetter& setter);
  void RollBack();
  void ForgetFieldId(TSTField* field);

  // What the last firing order was made from. While only setters were appended since, and
  // neither the graph nor any calcs count can have changed, the earlier part of the list is still
  // in order and sorting starts where the new setters begin.
  std::size_t sortedCount_ = 0;
  std::uint64_t sortedGraphVersion_ = 0;
  std::uint64_t sortedCalcsVersion_ = 0;
  std::uint64_t calcsVersion_ = 0;
  bool settersOnlyAppended_ = false;

  std::uint32_t setterCounter_ = 0;
  bool autoRecalculate_ = true;
  std::vector<std::unique_ptr<TSTSetter>> setters_;
  std::vector<std::unique_ptr<TSTCalculator>> calculators_;
  std::vector<TSTCalculator*> fired_;
  std::vector<std::unique_ptr<TSTField>> fields_;
  TSTReportLog report_;
  std::unique_ptr<ConnectivityGraph> graph_;
  std::unordered_map<TSTFieldID, TSTField*, TSTFieldIDHash> byId_;
};

}  // namespace tarvex
