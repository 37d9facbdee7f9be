#pragma once
// A rule's expression held as literal text and live references: each reference is the
// spreadsheet's Range object of the cell it names, resolved on the rule cell's worksheet, so the
// texts follow the cells when rows or columns move.
//
// Two texts come out: the display text (dollar signs where the expression had them, at the
// cells' current positions, read from the Range objects each time it is asked for) and the
// evaluation text (no dollar signs, the canonical form the value substitution looks for). The
// evaluation text is made at every firing of the rule, so it is kept and made again only after
// cells may have moved: after a map refresh (`NoteCellsMayHaveMoved`), which is the workbook's
// signal that rows or columns changed and when the fields' own addresses follow too. A name directly followed by "(" (a function such as LOG10) or by
// "!" (a sheet name) stays literal text: read as a cell, it would move with the rows or vanish.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "automation/dispatch.h"

namespace tarvex {

class TSTRuntimeField;

class TSTRangeExprFrag {
 public:
  virtual ~TSTRangeExprFrag() = default;
  virtual std::string DisplayText() const = 0;
  virtual std::string EvaluationText() const { return DisplayText(); }
};

class TSTRangeExprFragLit : public TSTRangeExprFrag {
 public:
  explicit TSTRangeExprFragLit(std::string text) : text_(std::move(text)) {}
  std::string DisplayText() const override { return text_; }

 private:
  std::string text_;
};

class TSTRangeExprFragRef : public TSTRangeExprFrag {
 public:
  // Resolves `reference` on `sheet` when the rule's cell is on a worksheet (a null sheet then
  // means it could not be read: no Range, empty texts). A cell registered without a Range has
  // no worksheet; its references are kept as written.
  TSTRangeExprFragRef(bool onWorksheet, IDispatch* sheet, std::string_view reference);
  ~TSTRangeExprFragRef() override;
  TSTRangeExprFragRef(const TSTRangeExprFragRef&) = delete;
  TSTRangeExprFragRef& operator=(const TSTRangeExprFragRef&) = delete;

  std::string DisplayText() const override;
  std::string EvaluationText() const override;

 private:
  IDispatch* range_ = nullptr;
  bool columnAbsolute_ = false;
  bool rowAbsolute_ = false;
  std::string written_;  // only for a cell without a worksheet
};

class TSTRangeExpression {
 public:
  // Every kept evaluation text is made again on its next use.
  static void NoteCellsMayHaveMoved();

  // `cell` is the field of the rule that owns the expression; its Range gives the worksheet.
  TSTRangeExpression(std::string_view text, const TSTRuntimeField* cell);
  virtual ~TSTRangeExpression();
  TSTRangeExpression(const TSTRangeExpression&) = delete;
  TSTRangeExpression& operator=(const TSTRangeExpression&) = delete;

  void ReplaceText(std::string_view text);
  virtual std::string DisplayText() const;
  virtual std::string EvaluationText() const;
  std::size_t FragmentCount() const { return fragments_.size(); }

 private:
  void Parse(std::string_view text);

  const TSTRuntimeField* cell_;
  std::vector<std::unique_ptr<TSTRangeExprFrag>> fragments_;
  mutable std::string evaluationText_;
  mutable std::uint64_t evaluationTextMadeIn_ = 0;  // 0: not made yet
};

}  // namespace tarvex
