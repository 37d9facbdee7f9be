#pragma once
// A workbook for the export tests, attached to libxlcall with XLCallAttachHost: it answers the four
// workbook functions (ModelerEvaluate with the formula engine on an empty sheet, ModelerCompare,
// ModelerOffset, ModelerExpandRange) on both the 8-bit and the wide road, allocates every result
// as a real host does and checks that each comes back once through xlFree.
#include <string>
#include <vector>

namespace tarvex_tests {

class TestWorkbookHost {
 public:
  TestWorkbookHost();   // attaches
  ~TestWorkbookHost();  // detaches
  TestWorkbookHost(const TestWorkbookHost&) = delete;
  TestWorkbookHost& operator=(const TestWorkbookHost&) = delete;

  // Every call received, as "Name(arg1|arg2|...)".
  const std::vector<std::string>& calls() const { return calls_; }
  // Results handed out and not yet freed.
  int outstanding() const { return outstanding_; }

  // What the host answers for a call (name without the counted-string length).
  std::string Answer(const std::string& name, const std::vector<std::string>& arguments, bool& isBoolean);
  void Record(const std::string& name, const std::vector<std::string>& arguments);
  void Allocated() { ++outstanding_; }
  void Freed() { --outstanding_; }

 private:
  std::vector<std::string> calls_;
  int outstanding_ = 0;
};

}  // namespace tarvex_tests
