// The exports that store, list, edit and remove rules, register cells, recalculate, walk the
// cells and copy rules. Each converts every text argument first, makes one network operation (or
// the short fixed sequence its name promises) and then converts the results back.
#include <optional>
#include <string>

#include "addin/CTarvexApp.h"
#include "addin/ExportText.h"
#include "addin/TarvexExports.h"
#include "network/TSTCode.h"
#include "support/IndexError.h"

using tarvex::TheApp;
using tarvex::exports::Guarded;
using tarvex::exports::HoldsString;
using tarvex::exports::StoreMissingText;
using tarvex::exports::StoreText;
using tarvex::exports::TextArgument;

namespace {

// Every export reaches the one network through the library's static application object.
tarvex::TSTRuntimeRangeNetwork& Network() { return TheApp().network(); }

// A null flag pointer is skipped, so callers may pass only the flags they want.
void SetByte(std::uint8_t* flag, bool on) {
  if (flag) *flag = on ? 1 : 0;
}

}  // namespace

extern "C" {

void StoreCalc(VARIANT* address, VARIANT* entry) {
  Guarded([&] {
    // A non-string entry stores nothing at all, whereas a non-string address still reads as the
    // empty cell name.
    if (!HoldsString(entry)) return;
    const std::string cell = TextArgument(address), content = TextArgument(entry);
    Network().StoreCellContent(cell, content);
  });
}

void StoreDefSetter(VARIANT* address, VARIANT* expression) {
  Guarded([&] {
    // As in StoreCalc, only a string expression is stored.
    if (!HoldsString(expression)) return;
    const std::string cell = TextArgument(address), text = TextArgument(expression);
    Network().StoreDesignDefault(cell, text);
  });
}

void StoreUserDefSetter(VARIANT* address, VARIANT* expression) {
  Guarded([&] {
    if (!HoldsString(expression)) return;
    const std::string cell = TextArgument(address), text = TextArgument(expression);
    Network().StoreUserDefault(cell, text);
  });
}

std::int32_t NumCalcsAtCell(VARIANT* address) {
  // Any exception from the network answers 0, the same answer as a cell with no calculators.
  return Guarded(0, [&] { return Network().CountCalculators(TextArgument(address)); });
}

void AdoptCalcAtCell(VARIANT* address, std::int32_t index, VARIANT* expression) {
  // The calculator's text replaces whatever `expression` held; if the network throws, `expression`
  // is left as it was.
  Guarded([&] { StoreText(expression, Network().CalculatorText(TextArgument(address), index)); });
}

void EditCalc(VARIANT* address, std::int32_t index, VARIANT* expression) {
  Guarded([&] {
    // Unlike the Store exports, a non-string expression is not skipped here: it reaches
    // EditCalculator as the empty text.
    const std::string cell = TextArgument(address), text = TextArgument(expression);
    Network().EditCalculator(cell, index, text);
  });
}

void RemoveCalcFromCell(VARIANT* address, std::int32_t index) {
  // Any exception from the removal is swallowed, and the caller gets no sign of it.
  Guarded([&] { Network().RemoveCalculatorAt(TextArgument(address), index); });
}

std::int32_t NumDefSettersAtCell(VARIANT* address) {
  return Guarded(0, [&] { return Network().CountDesignDefaults(TextArgument(address)); });
}

void AdoptDefSetterAtCell(VARIANT* address, std::int32_t index, VARIANT* expression) {
  Guarded([&] { StoreText(expression, Network().DesignDefaultText(TextArgument(address), index)); });
}

void EditDefSetter(VARIANT* address, std::int32_t index, VARIANT* expression) {
  Guarded([&] {
    const std::string cell = TextArgument(address), text = TextArgument(expression);
    Network().EditDesignDefault(cell, index, text);
  });
}

void RemoveDefSetterFromCell(VARIANT* address, std::int32_t index) {
  Guarded([&] { Network().RemoveDesignDefaultAt(TextArgument(address), index); });
}

std::int32_t NumUserDefSettersAtCell(VARIANT* address) {
  return Guarded(0, [&] { return Network().CountUserDefaults(TextArgument(address)); });
}

void AdoptUserDefSetterAtCell(VARIANT* address, std::int32_t index, VARIANT* expression) {
  Guarded([&] { StoreText(expression, Network().UserDefaultText(TextArgument(address), index)); });
}

void EditUserDefSetter(VARIANT* address, std::int32_t index, VARIANT* expression) {
  Guarded([&] {
    const std::string cell = TextArgument(address), text = TextArgument(expression);
    Network().EditUserDefault(cell, index, text);
  });
}

void RemoveUserDefSetterFromCell(VARIANT* address, std::int32_t index) {
  Guarded([&] { Network().RemoveUserDefaultAt(TextArgument(address), index); });
}

std::int32_t NumImpliersAtCell(VARIANT* target) {
  return Guarded(0, [&] { return Network().CountImpliers(TextArgument(target)); });
}

// The back solver is first found by its cell and position, then read by the index that the search
// returns.
void Adopt2ImplierInNetwork(VARIANT* target, VARIANT* source, VARIANT* guess, std::int32_t index) {
  Guarded([&] {
    std::optional<tarvex::ImplierInfo> info;
    try {
      // Only an IndexError is caught here; any other exception leaves both texts untouched and
      // ends the export through Guarded.
      if (auto found = Network().FindImplier(TextArgument(target), index)) info = Network().ImplierAt(found.index);
    } catch (const tarvex::IndexError&) {
      // A position with no back solver answers two empty texts below.
    }
    // Both texts are stored together, so the caller never gets a source without its guess.
    if (info) {
      StoreText(source, info->source);
      StoreText(guess, info->guess);
    } else {
      StoreMissingText(source);
      StoreMissingText(guess);
    }
  });
}

void MakeImplier(VARIANT* target, VARIANT* source, VARIANT* guess) {
  Guarded([&] {
    const std::string cell = TextArgument(target), from = TextArgument(source), start = TextArgument(guess);
    Network().MakeImplier(cell, from, start);
    // Making a back solver recalculates the whole network at once; EditImplySetter and
    // RemoveImplierFromCell make no such call.
    Network().RecalculateAll();
  });
}

void EditImplySetter(VARIANT* target, std::int32_t index, VARIANT* source, VARIANT* guess) {
  Guarded([&] {
    const std::string cell = TextArgument(target), from = TextArgument(source), start = TextArgument(guess);
    // EditImplier receives the cell and position; a non-string source or guess argument becomes
    // the empty text.
    Network().EditImplier(cell, index, from, start);
  });
}

void RemoveImplierFromCell(VARIANT* target, std::int32_t index) {
  Guarded([&] { Network().RemoveImplierAt(TextArgument(target), index); });
}

std::int32_t NumSettersInNetwork() {
  // The count is narrowed to 32 bits for the caller.
  return Guarded(0, [] { return static_cast<std::int32_t>(Network().CountConstantSetters()); });
}

void Adopt2SetterAndAddressInNetwork(VARIANT* value, VARIANT* address, std::int32_t index) {
  Guarded([&] {
    std::optional<tarvex::ConstantSetterInfo> info;
    try {
      // A negative index is never passed on; it answers two missing texts, just as an index past
      // the end does.
      if (index >= 0) info = Network().ConstantSetterAt(static_cast<std::size_t>(index));
    } catch (const tarvex::IndexError&) {
      // An index at or past the end answers two empty texts below.
    }
    if (info) {
      StoreText(value, info->text);
      StoreText(address, info->address);
    } else {
      StoreMissingText(value);
      StoreMissingText(address);
    }
  });
}

void RegisterACell(VARIANT* address, IDispatch* range) {
  Guarded([&] { Network().RegisterRangeField(TextArgument(address), range); });
}

void UnRegisterACell(VARIANT* address) {
  Guarded([&] { Network().UnregisterField(TextArgument(address)); });
}

void DeleteACell(VARIANT* address) {
  Guarded([&] { Network().DeleteCell(TextArgument(address)); });
}

std::int32_t IsCellInRange(VARIANT* address) {
  return Guarded(0, [&] { return Network().IsCellRegistered(TextArgument(address)) ? 1 : 0; });
}

VARIANT_BOOL DoesCellNeedUpdating(VARIANT* address, VARIANT* value) {
  return Guarded(VARIANT_FALSE, [&] {
    // A null value answers false without consulting the network.
    if (!value) return VARIANT_FALSE;
    return Network().CellNeedsUpdating(TextArgument(address), *value) ? VARIANT_TRUE : VARIANT_FALSE;
  });
}

void ReCalculateAll() {
  Guarded([] { Network().RecalculateAll(); });
}

void AdoptCellContents(VARIANT* address, VARIANT* value, std::uint8_t* isSet, std::uint8_t* isCalced,
                       std::uint8_t* isDefault) {
  Guarded([&] {
    const std::string cell = TextArgument(address);
    // Both reads happen before anything is stored, so a throw from either leaves the value and the
    // flags as they were.
    const std::string text = Network().CellValue(cell);
    const tarvex::TSTCode status = Network().CellStatus(cell);
    StoreText(value, text);
    // At most one flag is set; a status other than these three clears all of them.
    SetByte(isSet, status == tarvex::TSTCode::Set);
    SetByte(isCalced, status == tarvex::TSTCode::Calced);
    SetByte(isDefault, status == tarvex::TSTCode::Default);
  });
}

void AdoptLatestCalc(VARIANT* address, VARIANT* expression) {
  Guarded([&] {
    const auto latest = Network().LatestCalculator(TextArgument(address));
    // With no latest calculator the export stores an empty BSTR, not the null one that
    // StoreMissingText gives.
    StoreText(expression, latest ? std::string_view(latest->text) : std::string_view());
  });
}

void NextCellReset() {
  Guarded([] { Network().RestartCellEnumeration(); });
}

// Returns 1 with the next cell's address, or 0 with a null BSTR once no cell is left;
// NextCellReset rewinds the walk.
std::int32_t AdoptNextCell(VARIANT* address) {
  return Guarded(0, [&] {
    const auto next = Network().NextCell();
    if (!next) {
      StoreMissingText(address);
      return 0;
    }
    StoreText(address, *next);
    return 1;
  });
}

std::int32_t RefreshMap() {
  // The network's answer is passed back unchanged, or 0 when it throws.
  return Guarded(0, [] { return Network().RefreshMap(); });
}

void PasteCells(VARIANT* source, VARIANT* destination, IDispatch* destinationRange, VARIANT* first, VARIANT* second,
                std::int32_t move) {
  Guarded([&] {
    const std::string from = TextArgument(source), to = TextArgument(destination);
    const std::string rows = TextArgument(first), columns = TextArgument(second);
    // Only the low byte decides: a macro language's true (-1) and 1 both move.
    const bool moving = (static_cast<std::uint32_t>(move) & 0xFFu) != 0;
    // Example: a move of -1 has low byte 0xFF and a move of 1 has 0x01, so both move; 256 has low
    // byte 0 and copies.
    Network().PasteCell(from, to, destinationRange, rows, columns, moving);
  });
}

void AdoptOffsetFormula(VARIANT* result, VARIANT* formula, VARIANT* first, VARIANT* second) {
  Guarded([&] {
    const std::string text = TextArgument(formula), rows = TextArgument(first), columns = TextArgument(second);
    // The row and column offsets reach the network as texts, not numbers.
    StoreText(result, Network().OffsetFormula(text, rows, columns));
  });
}

}  // extern "C"
