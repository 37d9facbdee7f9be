/*
 * Splits a rule's expression into literal fragments and reference fragments, where each reference
 * holds the worksheet Range of the cell it names. The fragments join back into a display text or
 * an evaluation text. Parse runs at construction and on ReplaceText. DisplayText reads the Ranges
 * on every call, while EvaluationText is cached and stamped with a shared refresh counter.
 */
#include "rules/TSTRangeExpression.h"

#include "network/TSTRuntimeRangeField.h"
#include "rangeaccess/RangeAccess.h"
#include "support/AddressText.h"
#include "support/ReferencePatterns.h"

namespace tarvex {
namespace {
// Counts map refreshes; starts at 1 so that 0 means "never made".
std::uint64_t cellsMayHaveMovedCount = 1;
}  // namespace

// Each expression compares its stamp with this counter, so one increment makes every cached
// evaluation text stale at once.
void TSTRangeExpression::NoteCellsMayHaveMoved() { ++cellsMayHaveMovedCount; }

TSTRangeExprFragRef::TSTRangeExprFragRef(bool onWorksheet, IDispatch* sheet, std::string_view reference) {
  // "$" before the letters makes the column absolute, "$" before the digits the row.
  columnAbsolute_ = !reference.empty() && reference.front() == '$';
  // Example: "$B$7" is absolute in column and row, "B$7" only in row, and "B7" in neither.
  const auto digits = reference.find_first_of("0123456789");
  rowAbsolute_ = digits != std::string_view::npos && digits > 0 && reference[digits - 1] == '$';
  if (!onWorksheet) {
    written_ = std::string(reference);
    return;
  }
  // release() hands the raw Range to this fragment, and the destructor Releases it. With a null
  // sheet the Range stays null and written_ stays empty, so both texts come out empty.
  if (sheet) range_ = rangeaccess::WorksheetRange(sheet, reference, reference).release();
}

TSTRangeExprFragRef::~TSTRangeExprFragRef() {
  if (range_) range_->Release();
}

std::string TSTRangeExprFragRef::DisplayText() const {
  if (!range_) return written_;
  return rangeaccess::ReadAddress(range_, rowAbsolute_, columnAbsolute_).text;
}

std::string TSTRangeExprFragRef::EvaluationText() const {
  if (!range_) return NormalizedAddress(written_);
  return rangeaccess::ReadAddress(range_, false, false).text;
}

TSTRangeExpression::TSTRangeExpression(std::string_view text, const TSTRuntimeField* cell) : cell_(cell) {
  Parse(text);
}

TSTRangeExpression::~TSTRangeExpression() = default;

void TSTRangeExpression::ReplaceText(std::string_view text) {
  fragments_.clear();
  // Resetting the stamp to 0 makes the next EvaluationText rebuild even when no refresh has
  // happened.
  evaluationTextMadeIn_ = 0;
  Parse(text);
}

void TSTRangeExpression::Parse(std::string_view text) {
  const auto* rangeField = dynamic_cast<const TSTRuntimeRangeField*>(cell_);
  const auto sheet = rangeaccess::ReadParent(rangeField ? rangeField->range() : nullptr);
  std::string literal;
  std::size_t from = 0;
  while (from < text.size()) {
    auto match = FindCellReference(text, from);
    if (!match) break;
    const std::size_t end = match->end();
    literal.append(text.substr(from, match->start - from));
    // Example: in "LOG10(A1)+B2", a match on LOG10 stays in the literal, which gives Lit "LOG10(",
    // Ref A1, Lit ")+", Ref B2.
    if (end < text.size() && (text[end] == '(' || text[end] == '!')) {
      literal.append(text.substr(match->start, match->length));
    } else {
      // The pending literal is pushed even when it is empty, so "A1+1" gives three fragments: "",
      // A1 and "+1".
      fragments_.push_back(std::make_unique<TSTRangeExprFragLit>(std::move(literal)));
      literal.clear();
      fragments_.push_back(std::make_unique<TSTRangeExprFragRef>(
          rangeField != nullptr, sheet.get(), text.substr(match->start, match->length)));
    }
    from = end;
  }
  literal.append(text.substr(std::min(from, text.size())));
  if (!literal.empty()) fragments_.push_back(std::make_unique<TSTRangeExprFragLit>(std::move(literal)));
}

std::string TSTRangeExpression::DisplayText() const {
  std::string text;
  for (const auto& f : fragments_) text += f->DisplayText();
  return text;
}

std::string TSTRangeExpression::EvaluationText() const {
  if (evaluationTextMadeIn_ != cellsMayHaveMovedCount) {
    evaluationText_.clear();
    for (const auto& f : fragments_) evaluationText_ += f->EvaluationText();
    evaluationTextMadeIn_ = cellsMayHaveMovedCount;
  }
  return evaluationText_;
}

}  // namespace tarvex
