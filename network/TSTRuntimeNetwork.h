#pragma once
// The model the workbook talks to: an index from cell address to field, one field collection
// that owns every field and rule, and beside it one list per rule kind, so that rules can be
// asked for by cell and position ("the second calculator of B7"). It decides what a stored cell
// content becomes and keeps its lists in step with the collection.
//
// Addresses are canonical (A1, AB12). Field lookups normalise their argument; the per-cell rule
// operations compare the given text exactly with their targets' addresses. A position counts the
// rules of one kind at one cell from 0; an index counts a whole list. While the page is locked,
// calculators and back solvers are hidden from the per-cell queries, the design-default queries
// answer for user defaults, new formulas become user defaults and the dump is empty.
#include <cstddef>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "network/TSTFieldCollection.h"
#include "rules/TSTFieldResolver.h"
#include "support/SpreadsheetCallbacks.h"

namespace tarvex {

class TSTRuntimeCalculator;
class TSTRuntimeSetConstant;
class TSTRuntimeSetDefault;
class TSTRuntimeSetImply;

// A rule found by cell and position, with its index in its whole list.
template <class Rule>
struct FoundRule {
  Rule* rule = nullptr;
  std::size_t index = 0;
  explicit operator bool() const { return rule != nullptr; }
};

struct ConstantSetterInfo {
  std::string text;
  std::string address;
};

struct ImplierInfo {
  std::string address;
  std::string source;
  std::string guess;
};

struct LatestCalculatorInfo {
  int position = 0;
  std::string text;
};

enum class DefaultList { Design, User };

class TSTRuntimeNetwork {
 public:
  TSTRuntimeNetwork(EvaluateCallback evaluate, CompareCallback compare, OffsetCallback offset,
                    ExpandRangeCallback expandRange);
  TSTRuntimeNetwork(const TSTRuntimeNetwork&) = delete;
  TSTRuntimeNetwork& operator=(const TSTRuntimeNetwork&) = delete;
  virtual ~TSTRuntimeNetwork();

  // Registration and cell contents.
  virtual void RegisterField(const std::string& address);
  virtual void UnregisterField(const std::string& address);
  virtual void RemoveFieldAndRules(TSTField* field);
  // What the content became: Clear (removed or no such cell), Set, Calced or Default.
  virtual TSTCode StoreCellContent(const std::string& address, const std::string& content);
  virtual void ClearConstant(const std::string& address);
  virtual std::string CellValue(const std::string& address) const;
  virtual bool CellNeedsUpdating(const std::string& address, const VARIANT& value);
  virtual TSTCode CellStatus(const std::string& address) const;
  // The field of `collection` for the registered cell at `address` (normalised), or none.
  virtual TSTField* FindField(std::string_view address, TSTFieldCollection& collection) const;
  virtual bool IsCellRegistered(std::string_view address) const;

  // Calculators at a cell.
  virtual int CountCalculators(const std::string& address) const;
  virtual std::string CalculatorText(const std::string& address, int position) const;
  virtual void RemoveCalculatorAt(const std::string& address, int position);
  virtual void EditCalculator(const std::string& address, int position, const std::string& text);
  virtual void RecalculateAll();
  virtual FoundRule<TSTRuntimeCalculator> FindCalculator(const std::string& address, int position) const;
  // The first calculator at the cell that computed its value in the last recalculation.
  virtual std::optional<LatestCalculatorInfo> LatestCalculator(const std::string& address) const;

  // Constant setters over the whole network.
  virtual void AddConstantSetter(const std::string& address, const std::string& text);
  virtual std::size_t CountConstantSetters() const;
  // Throws IndexError for an index at or past the end.
  virtual ConstantSetterInfo ConstantSetterAt(std::size_t index) const;

  // Back solvers.
  virtual void MakeImplier(const std::string& address, const std::string& source, const std::string& guess);
  virtual int CountImpliers(const std::string& address) const;
  // Throws IndexError for an index at or past the end.
  virtual ImplierInfo ImplierAt(std::size_t index) const;
  virtual void RemoveImplierAt(const std::string& address, int position);
  virtual FoundRule<TSTRuntimeSetImply> FindImplier(const std::string& address, int position) const;

  // Design defaults.
  virtual void StoreDesignDefault(const std::string& address, const std::string& text);
  virtual void StoreUserDefault(const std::string& address, const std::string& text);
  virtual int CountDesignDefaults(const std::string& address) const;
  virtual std::string DesignDefaultText(const std::string& address, int position) const;
  virtual void RemoveDesignDefaultAt(const std::string& address, int position);
  virtual void EditDesignDefault(const std::string& address, int position, const std::string& text);
  virtual FoundRule<TSTRuntimeSetDefault> FindDesignDefault(const std::string& address, int position) const;

  // Walking the registered cells in index order (A10 before A2).
  virtual void RestartCellEnumeration();
  virtual std::optional<std::string> NextCell();

  // User defaults.
  virtual int CountUserDefaults(const std::string& address) const;
  virtual std::string UserDefaultText(const std::string& address, int position) const;
  virtual FoundRule<TSTRuntimeSetDefault> FindUserDefault(const std::string& address, int position) const;

  // Every cell reference of `text` rewritten through the Offset callback (names that call a
  // function, such as LOG10(, are left alone).
  virtual std::string OffsetFormula(const std::string& text, const std::string& first,
                                    const std::string& second) const;
  // Copies every rule of `source` to `destination` with offset references; `move` deletes the source's.
  virtual void PasteCell(const std::string& source, const std::string& destination, const std::string& first,
                         const std::string& second, bool move);

  virtual void SetReporting(bool on);
  virtual bool IsReporting() const;
  virtual const std::vector<std::string>& ReportLines() const;

  virtual void EditUserDefault(const std::string& address, int position, const std::string& text);
  virtual void RemoveUserDefaultAt(const std::string& address, int position);
  // Replaces the back solver in its list slot; in the collection the new one is the newest setter.
  virtual void EditImplier(const std::string& address, int position, const std::string& source,
                           const std::string& guess);
  // Removes every rule at the cell; the cell stays registered.
  virtual void DeleteCell(const std::string& address);

  virtual TSTCode StoreCalculator(const std::string& address, const std::string& formula);
  virtual void StoreDefault(DefaultList list, const std::string& address, const std::string& text);
  virtual void Dump(std::ostream& out) const;

  bool IsPageLocked() const { return pageLocked_; }
  void SetPageLocked(bool locked) { pageLocked_ = locked; }

  TSTFieldCollection& collection() { return *collection_; }
  const TSTFieldCollection& collection() const { return *collection_; }
  const SpreadsheetCallbacks& callbacks() const { return callbacks_; }
  TSTFieldResolver resolver() const;

 protected:
  // The rule kinds this network makes; the range network makes its range kinds.
  virtual std::unique_ptr<TSTRuntimeCalculator> NewCalculator(const std::string& address, std::string formula);
  virtual std::unique_ptr<TSTRuntimeSetDefault> NewDefault(TSTField* target, std::string text);
  virtual std::unique_ptr<TSTRuntimeSetImply> NewImplier(TSTField* target, TSTField* source, std::string guess);

  // Adds a field under `address` unless the text is already a key; answers whether it did.
  bool AddIndexedField(const std::string& address, std::unique_ptr<TSTRuntimeField> field);
  // The paste once the destination is registered.
  void PasteRules(const std::string& source, const std::string& destination, const std::string& first,
                  const std::string& second, bool move);
  // The address index, for walks over every registered cell (the map refresh).
  std::map<std::string, TSTRuntimeField*>& index() { return index_; }

 private:
  TSTRuntimeField* FindOwnField(std::string_view address) const;
  static TSTField* Resolve(void* network, std::string_view reference, TSTFieldCollection& collection);
  void RemoveConstantsFromList(const TSTField* field);
  const std::vector<TSTRuntimeSetDefault*>& DefaultsList(DefaultList list) const;
  std::vector<TSTRuntimeSetDefault*>& DefaultsList(DefaultList list);

  SpreadsheetCallbacks callbacks_;
  std::unique_ptr<TSTFieldCollection> collection_;
  std::map<std::string, TSTRuntimeField*> index_;
  // The walk remembers the last key it answered, so that the index may change during a walk.
  bool restartEnumeration_ = true;
  bool enumerationAtEnd_ = false;
  std::string enumerationKey_;
  bool pageLocked_ = false;
  std::vector<TSTRuntimeCalculator*> calculators_;
  std::vector<TSTRuntimeSetDefault*> designDefaults_;
  std::vector<TSTRuntimeSetDefault*> userDefaults_;
  std::vector<TSTRuntimeSetConstant*> constants_;
  std::vector<TSTRuntimeSetImply*> impliers_;
};

}  // namespace tarvex
