/*
 * Builds one report line from a step's parts and appends it, only while reporting is on; otherwise
 * the call does nothing and allocates nothing.
 */
#include "network/TSTReportLog.h"

namespace tarvex {

void TSTReportLog::AddLine(bool success, std::string_view address, std::string_view kind,
                           std::string_view expression, std::string_view newValue, std::string_view oldValue,
                           std::string_view message) {
  if (!reporting_) return;
  std::string line;
  // The parts' lengths plus 20 for the fixed markers and tabs.
  line.reserve(address.size() + kind.size() + expression.size() + newValue.size() + oldValue.size() +
               message.size() + 20);
  line += success ? ' ' : '*';
  line += address;
  line += '\t';
  line += kind;
  line += '\t';
  if (!expression.empty()) {
    line += '{';
    line += expression;
    line += "}\t";
  } else {
    line += '\t';
  }
  line += "new(";
  line += newValue;
  line += ")\told(";
  line += oldValue;
  line += ")\t ";
  line += message;
  lines_.push_back(std::move(line));
}

}  // namespace tarvex
