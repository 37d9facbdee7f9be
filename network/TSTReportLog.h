#pragma once
// The report log: what rules did during recalculations, one tab-separated line per step.
// It records only while reporting is on.
#include <string>
#include <string_view>
#include <vector>

namespace tarvex {

class TSTReportLog {
 public:
  bool IsReporting() const { return reporting_; }
  void SetReporting(bool on) { reporting_ = on; }
  void Clear() { lines_.clear(); }
  const std::vector<std::string>& lines() const { return lines_; }

  // " " or "*" (success or not), address, tab, kind, tab, "{expression}" and a tab (or just a tab
  // when the expression is empty), "new(...)", tab, "old(...)", tab, a blank, the message.
  void AddLine(bool success, std::string_view address, std::string_view kind, std::string_view expression,
               std::string_view newValue, std::string_view oldValue, std::string_view message);

 private:
  bool reporting_ = false;
  std::vector<std::string> lines_;
};

}  // namespace tarvex
