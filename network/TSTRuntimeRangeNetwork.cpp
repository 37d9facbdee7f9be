/*
 * Builds the range kinds of fields and rules for a network whose cells carry spreadsheet Range
 * objects. RefreshMap keeps the address index in step with cells that moved or vanished in the
 * workbook.
 */
#include "network/TSTRuntimeRangeNetwork.h"

#include <vector>

#include "network/TSTRuntimeRangeField.h"
#include "rules/TSTRangeExpression.h"
#include "rules/TSTRuntimeRangeCalculator.h"
#include "rules/TSTRuntimeRangeSetDefault.h"
#include "rules/TSTRuntimeRangeSetImply.h"

namespace tarvex {

TSTRuntimeRangeNetwork::TSTRuntimeRangeNetwork(EvaluateCallback evaluate, CompareCallback compare,
                                               OffsetCallback offset, ExpandRangeCallback expandRange)
    : TSTRuntimeNetwork(evaluate, compare, offset, expandRange) {}

void TSTRuntimeRangeNetwork::RegisterRangeField(const std::string& address, IDispatch* range) {
  // The exact text is checked first, so no field, and no extra Range reference, is made for an
  // address already registered.
  if (index().count(address)) return;
  AddIndexedField(address, std::make_unique<TSTRuntimeRangeField>(&collection(), TSTFieldID(), address, range));
}

void TSTRuntimeRangeNetwork::PasteCell(const std::string& source, const std::string& destination,
                                       IDispatch* destinationRange, const std::string& first,
                                       const std::string& second, bool move) {
  // The destination must be registered before rules are copied to it. If it already is,
  // destinationRange is not used.
  RegisterRangeField(destination, destinationRange);
  PasteRules(source, destination, first, second, move);
}

int TSTRuntimeRangeNetwork::RefreshMap() {
  // Range expressions are told first that cells may have moved, before any field re-reads its
  // address.
  TSTRangeExpression::NoteCellsMayHaveMoved();
  auto& entries = index();
  std::vector<TSTRuntimeField*> moved;
  for (auto it = entries.begin(); it != entries.end();) {
    TSTRuntimeField* field = it->second;
    field->RefreshAddress();
    if (!field->IsAttached()) {
      // The field and its rules leave the collection. The loop erases the index entry itself, and
      // erase returns the next iterator.
      RemoveFieldAndRules(field);
      it = entries.erase(it);
    } else if (field->moved()) {
      moved.push_back(field);
      field->SetMoved(false);
      // A moved field is taken out under its old key and re-keyed after the walk. If A2 moves to
      // A3 and A3 to A4, both are erased, then reinserted as A3 and A4 without clashing mid-walk.
      it = entries.erase(it);
    } else {
      ++it;
    }
  }
  for (TSTRuntimeField* field : moved) entries[field->address()] = field;
  // The answer counts only moved fields; removed ones are not counted.
  return static_cast<int>(moved.size());
}

std::unique_ptr<TSTRuntimeCalculator> TSTRuntimeRangeNetwork::NewCalculator(const std::string& address,
                                                                            std::string formula) {
  // The target is found by normalised address and is null for an unregistered cell.
  auto* target = static_cast<TSTRuntimeField*>(FindField(address, collection()));
  return std::make_unique<TSTRuntimeRangeCalculator>(&collection(), std::move(formula), resolver(),
                                                     callbacks().evaluate, callbacks().compare, target);
}

std::unique_ptr<TSTRuntimeSetDefault> TSTRuntimeRangeNetwork::NewDefault(TSTField* target, std::string text) {
  return std::make_unique<TSTRuntimeRangeSetDefault>(&collection(), static_cast<TSTRuntimeField*>(target),
                                                     std::move(text), resolver(), callbacks().evaluate);
}

std::unique_ptr<TSTRuntimeSetImply> TSTRuntimeRangeNetwork::NewImplier(TSTField* target, TSTField* source,
                                                                       std::string guess) {
  return std::make_unique<TSTRuntimeRangeSetImply>(&collection(), static_cast<TSTRuntimeField*>(target), source,
                                                   std::move(guess), resolver(), callbacks().evaluate, nullptr, 1);
}

}  // namespace tarvex
