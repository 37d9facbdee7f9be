#pragma once
// The network the library creates: cells are registered with their spreadsheet Range objects so
// that fields follow their cells when rows or columns move, and the rules it makes keep their
// expressions as range expressions bound to their cell. Everything else is the base network's.
#include <string>

#include "automation/dispatch.h"
#include "network/TSTRuntimeNetwork.h"

namespace tarvex {

class TSTRuntimeRangeNetwork : public TSTRuntimeNetwork {
 public:
  TSTRuntimeRangeNetwork(EvaluateCallback evaluate, CompareCallback compare, OffsetCallback offset,
                         ExpandRangeCallback expandRange);

  // A field for `address` holding its own reference to `range`; nothing when the text is
  // already a key of the index (the range is then not taken).
  virtual void RegisterRangeField(const std::string& address, IDispatch* range);
  // The paste of the base network with the destination registered with its Range.
  virtual void PasteCell(const std::string& source, const std::string& destination, IDispatch* destinationRange,
                         const std::string& first, const std::string& second, bool move);
  using TSTRuntimeNetwork::PasteCell;

  // Re-reads every registered cell's address from its Range: cells whose Range is gone are
  // removed with their rules, moved cells are filed under their new address. Answers how many
  // moved. Safe during a cell walk (the walk goes on after the key it answered last).
  int RefreshMap();

 protected:
  std::unique_ptr<TSTRuntimeCalculator> NewCalculator(const std::string& address, std::string formula) override;
  std::unique_ptr<TSTRuntimeSetDefault> NewDefault(TSTField* target, std::string text) override;
  std::unique_ptr<TSTRuntimeSetImply> NewImplier(TSTField* target, TSTField* source, std::string guess) override;
};

}  // namespace tarvex
