/*
 * Maps workbook cell addresses to registered fields and turns cell content and rule edits into
 * rules in one owning field collection. index_ is an ordered map from address text to field,
 * searched with the normalized form of each request. The network keeps lists of raw pointers per
 * rule kind, whose order gives each rule's position at an address, while the collection owns the
 * objects; removals take the pointer out of the list before the collection destroys the rule.
 * pageLocked_ hides the modeller's rules from counts, texts and the dump and sends formulas to
 * user defaults; workbook services arrive through the four callbacks.
 */
#include "network/TSTRuntimeNetwork.h"

#include <algorithm>
#include <ostream>
#include <unordered_map>

#include "rules/TSTRuntimeCalculator.h"
#include "rules/TSTRuntimeSetConstant.h"
#include "rules/TSTRuntimeSetDefault.h"
#include "rules/TSTRuntimeSetImply.h"
#include "support/AddressText.h"
#include "support/IndexError.h"
#include "support/ReferencePatterns.h"

namespace tarvex {
namespace {

template <class Rule>
bool IsAt(const Rule* rule, const std::string& address) {
  // A rule without a target is at no address; the match is on the field's stored address text,
  // character for character.
  return rule->Target() && rule->Target()->address() == address;
}

template <class Rule>
int CountAt(const std::vector<Rule*>& list, const std::string& address) {
  return static_cast<int>(std::count_if(list.begin(), list.end(), [&](const Rule* r) { return IsAt(r, address); }));
}

template <class Rule>
FoundRule<Rule> FindAt(const std::vector<Rule*>& list, const std::string& address, int position) {
  if (position < 0) return {};
  int seen = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!IsAt(list[i], address)) continue;
    if (seen++ == position) return {list[i], i};
  }
  return {};
}

template <class Rule>
bool Reads(const Rule* rule, const TSTField* field) {
  const auto& inputs = rule->inputs();
  return std::find(inputs.begin(), inputs.end(), field) != inputs.end();
}

// Keeps the collection's auto-recalculation off for a scope.
class AutoRecalculateOff {
 public:
  // Restores the value saved here, not simply true, also when the scope ends by an exception.
  explicit AutoRecalculateOff(TSTFieldCollection& collection)
      : collection_(collection), saved_(collection.autoRecalculate()) {
    collection_.SetAutoRecalculate(false);
  }
  ~AutoRecalculateOff() { collection_.SetAutoRecalculate(saved_); }

 private:
  TSTFieldCollection& collection_;
  bool saved_;
};

}  // namespace

TSTRuntimeNetwork::TSTRuntimeNetwork(EvaluateCallback evaluate, CompareCallback compare, OffsetCallback offset,
                                     ExpandRangeCallback expandRange)
    : callbacks_{evaluate, compare, offset, expandRange}, collection_(std::make_unique<TSTFieldCollection>()) {}

// The network's lists only point into the collection, so they are cleared first; resetting the
// collection last destroys the rules and then the fields.
TSTRuntimeNetwork::~TSTRuntimeNetwork() {
  calculators_.clear();
  designDefaults_.clear();
  userDefaults_.clear();
  constants_.clear();
  impliers_.clear();
  index_.clear();
  collection_.reset();
}

TSTFieldResolver TSTRuntimeNetwork::resolver() const {
  // Binds the static Resolve to this network; the const_cast is needed because the resolver
  // carries a plain void pointer.
  return TSTFieldResolver(&TSTRuntimeNetwork::Resolve, const_cast<TSTRuntimeNetwork*>(this));
}

TSTField* TSTRuntimeNetwork::Resolve(void* network, std::string_view reference, TSTFieldCollection& collection) {
  return static_cast<TSTRuntimeNetwork*>(network)->FindField(reference, collection);
}

TSTRuntimeField* TSTRuntimeNetwork::FindOwnField(std::string_view address) const {
  auto it = index_.find(NormalizedAddress(address));
  return it == index_.end() ? nullptr : it->second;
}

// For a trial copy, the own field's id finds its counterpart there; null when the address is not
// registered or the copy lacks that id.
TSTField* TSTRuntimeNetwork::FindField(std::string_view address, TSTFieldCollection& collection) const {
  TSTRuntimeField* field = FindOwnField(address);
  if (!field || &collection == collection_.get()) return field;
  return collection.FindFieldById(field->id());
}

bool TSTRuntimeNetwork::IsCellRegistered(std::string_view address) const { return FindOwnField(address) != nullptr; }

bool TSTRuntimeNetwork::AddIndexedField(const std::string& address, std::unique_ptr<TSTRuntimeField> field) {
  // The check is on the exact text; on a duplicate the new field is destroyed unadded.
  if (index_.count(address)) return false;
  TSTRuntimeField* raw = field.get();
  collection_->AddField(std::move(field));
  index_.emplace(address, raw);
  return true;
}

void TSTRuntimeNetwork::RegisterField(const std::string& address) {
  if (index_.count(address)) return;
  // A new field draws a fresh identifier from the default TSTFieldID constructor.
  AddIndexedField(address, std::make_unique<TSTRuntimeField>(collection_.get(), TSTFieldID(), address));
}

void TSTRuntimeNetwork::UnregisterField(const std::string& address) {
  // The entry found by the normalised lookup is the one erased: erasing by the text as given
  // would leave a lower-case or $-written request's entry pointing at a destroyed field.
  auto it = index_.find(NormalizedAddress(address));
  if (it == index_.end()) return;
  // The entry is still needed here: its field is erased only after its rules and the field itself
  // are gone.
  RemoveFieldAndRules(it->second);
  index_.erase(it);
}

void TSTRuntimeNetwork::RemoveFieldAndRules(TSTField* field) {
  // Each list is walked back to front so erasing never skips an entry. Calculators and defaults go
  // when they target or read the field, constants when they target it, back solvers when it is
  // their target or source.
  for (std::size_t i = calculators_.size(); i-- > 0;) {
    TSTRuntimeCalculator* c = calculators_[i];
    if (c->Target() == field || Reads(c, field)) {
      calculators_.erase(calculators_.begin() + static_cast<std::ptrdiff_t>(i));
      collection_->RemoveCalculator(c);
    }
  }
  for (std::size_t i = constants_.size(); i-- > 0;) {
    TSTRuntimeSetConstant* s = constants_[i];
    if (s->Target() == field) {
      constants_.erase(constants_.begin() + static_cast<std::ptrdiff_t>(i));
      collection_->RemoveSetter(s);
    }
  }
  for (auto* list : {&designDefaults_, &userDefaults_}) {
    for (std::size_t i = list->size(); i-- > 0;) {
      TSTRuntimeSetDefault* s = (*list)[i];
      if (s->Target() == field || Reads(s, field)) {
        list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
        collection_->RemoveSetter(s);
      }
    }
  }
  for (std::size_t i = impliers_.size(); i-- > 0;) {
    TSTRuntimeSetImply* s = impliers_[i];
    if (s->Target() == field || s->source() == field) {
      impliers_.erase(impliers_.begin() + static_cast<std::ptrdiff_t>(i));
      collection_->RemoveSetter(s);
    }
  }
  // Last, because calculators leave their inputs' dependents lists as they are destroyed, so the
  // field must outlive them.
  collection_->RemoveField(field);
}

void TSTRuntimeNetwork::RemoveConstantsFromList(const TSTField* field) {
  // Only the network's list; the setters themselves stay in the collection.
  std::erase_if(constants_, [field](const TSTRuntimeSetConstant* s) { return s->Target() == field; });
}

TSTCode TSTRuntimeNetwork::StoreCellContent(const std::string& address, const std::string& content) {
  TSTRuntimeField* field = FindOwnField(address);
  // An unregistered address stores nothing and answers Clear.
  if (!field) return TSTCode::Clear;
  switch (ClassifyCellContent(content)) {
    case CellContentKind::None:
      ClearConstant(address);
      return TSTCode::Clear;
    case CellContentKind::Constant: {
      if (IsReporting()) {
        // With reporting on, the removal recalculates when auto-recalculation is on, so the old
        // constant's departure shows in the log.
        ClearConstant(address);
      } else {
        // The adoption below recalculates anyway; with nothing reported, a recalculation in
        // between would leave no trace, so the old constant goes without one.
        AutoRecalculateOff off(*collection_);
        ClearConstant(address);
      }
      auto setter = std::make_unique<TSTRuntimeSetConstant>(collection_.get(), field, content, 1);
      // Listed before adoption; adoption removes constants on this field, but ClearConstant has
      // already taken them off the list.
      constants_.push_back(setter.get());
      collection_->AdoptSetter(std::move(setter));
      return TSTCode::Set;
    }
    case CellContentKind::Formula:
      // While the page is locked a formula becomes a user default, never a calculator.
      if (pageLocked_) {
        StoreUserDefault(address, content);
        return TSTCode::Default;
      }
      return StoreCalculator(address, content);
  }
  // Reached only for a kind outside the switch.
  return TSTCode::Clear;
}

void TSTRuntimeNetwork::ClearConstant(const std::string& address) {
  TSTRuntimeField* field = FindOwnField(address);
  if (!field) return;
  // The list first, then the collection destroys the setters and recalculates when
  // auto-recalculation is on.
  RemoveConstantsFromList(field);
  collection_->RemoveConstantSetters(field);
}

std::string TSTRuntimeNetwork::CellValue(const std::string& address) const {
  const TSTRuntimeField* field = FindOwnField(address);
  // A Clear field answers empty whatever value text it still holds.
  if (!field || field->status() == TSTCode::Clear) return {};
  return field->value();
}

bool TSTRuntimeNetwork::CellNeedsUpdating(const std::string& address, const VARIANT& value) {
  TSTRuntimeField* field = FindOwnField(address);
  // False for an unregistered address.
  return field && field->ValueChanged(value);
}

TSTCode TSTRuntimeNetwork::CellStatus(const std::string& address) const {
  const TSTRuntimeField* field = FindOwnField(address);
  // An unregistered address answers the default code, Clear.
  return field ? field->status() : TSTCode();
}

int TSTRuntimeNetwork::CountCalculators(const std::string& address) const {
  // While locked, calculators count as none, so positions for CalculatorText and paste loops run
  // zero times.
  return pageLocked_ ? 0 : CountAt(calculators_, address);
}

std::string TSTRuntimeNetwork::CalculatorText(const std::string& address, int position) const {
  if (pageLocked_) return {};
  auto found = FindCalculator(address, position);
  return found ? found.rule->DisplayText() : std::string();
}

void TSTRuntimeNetwork::RemoveCalculatorAt(const std::string& address, int position) {
  auto found = FindCalculator(address, position);
  if (!found) return;
  calculators_.erase(calculators_.begin() + static_cast<std::ptrdiff_t>(found.index));
  collection_->RemoveCalculator(found.rule);
}

void TSTRuntimeNetwork::EditCalculator(const std::string& address, int position, const std::string& text) {
  auto found = FindCalculator(address, position);
  if (!found) return;
  // Reads the resolver so the new text's references bind to this network's fields.
  found.rule->Edit(text, resolver());
  // The calculator now reads other fields: its edges in the graph follow.
  collection_->RebuildGraph();
}

void TSTRuntimeNetwork::RecalculateAll() {
  // The log is emptied first so it holds only this recalculation.
  collection_->ClearReport();
  collection_->Recalculate();
}

FoundRule<TSTRuntimeCalculator> TSTRuntimeNetwork::FindCalculator(const std::string& address, int position) const {
  return FindAt(calculators_, address, position);
}

std::optional<LatestCalculatorInfo> TSTRuntimeNetwork::LatestCalculator(const std::string& address) const {
  if (pageLocked_) return std::nullopt;
  // Counts only calculators at this address, so the answer matches the position taken by
  // CalculatorText and the Find methods; the first flagged latest wins.
  int position = 0;
  for (const TSTRuntimeCalculator* c : calculators_) {
    if (!IsAt(c, address)) continue;
    if (c->latest()) return LatestCalculatorInfo{position, c->DisplayText()};
    ++position;
  }
  return std::nullopt;
}

void TSTRuntimeNetwork::AddConstantSetter(const std::string& address, const std::string& text) {
  TSTRuntimeField* field = FindOwnField(address);
  if (!field) return;
  // The adoption destroys the field's previous constant; it leaves the list first.
  RemoveConstantsFromList(field);
  auto setter = std::make_unique<TSTRuntimeSetConstant>(collection_.get(), field, text, 1);
  constants_.push_back(setter.get());
  collection_->AdoptSetter(std::move(setter));
}

std::size_t TSTRuntimeNetwork::CountConstantSetters() const { return constants_.size(); }

ConstantSetterInfo TSTRuntimeNetwork::ConstantSetterAt(std::size_t index) const {
  // index runs over the whole constants list in adoption order, not per address.
  if (index >= constants_.size()) throw IndexError(index, constants_.size());
  const TSTRuntimeSetConstant* s = constants_[index];
  return {s->value(), s->Target()->address()};
}

std::unique_ptr<TSTRuntimeCalculator> TSTRuntimeNetwork::NewCalculator(const std::string& address,
                                                                       std::string formula) {
  // Only built; callers list it and hand it to the collection.
  return std::make_unique<TSTRuntimeCalculator>(collection_.get(), address, std::move(formula), resolver(),
                                                callbacks_.evaluate, callbacks_.compare);
}

std::unique_ptr<TSTRuntimeSetDefault> TSTRuntimeNetwork::NewDefault(TSTField* target, std::string text) {
  return std::make_unique<TSTRuntimeSetDefault>(collection_.get(), target, std::move(text), resolver(),
                                                callbacks_.evaluate, 1);
}

std::unique_ptr<TSTRuntimeSetImply> TSTRuntimeNetwork::NewImplier(TSTField* target, TSTField* source,
                                                                  std::string guess) {
  return std::make_unique<TSTRuntimeSetImply>(collection_.get(), target, source, std::move(guess), resolver(),
                                              callbacks_.evaluate, nullptr, 1);
}

void TSTRuntimeNetwork::MakeImplier(const std::string& address, const std::string& source, const std::string& guess) {
  TSTRuntimeField* target = FindOwnField(address);
  TSTRuntimeField* from = FindOwnField(source);
  // Both cells must be registered, or nothing is made.
  if (!target || !from) return;
  auto implier = NewImplier(target, from, guess);
  // The solver is attached before adoption, since adoption may recalculate at once.
  implier->SetSolver(MakeImplySolver());
  impliers_.push_back(implier.get());
  collection_->AdoptSetter(std::move(implier));
}

int TSTRuntimeNetwork::CountImpliers(const std::string& address) const {
  return pageLocked_ ? 0 : CountAt(impliers_, address);
}

ImplierInfo TSTRuntimeNetwork::ImplierAt(std::size_t index) const {
  // index is into the whole back solver list, in adoption order.
  if (index >= impliers_.size()) throw IndexError(index, impliers_.size());
  const TSTRuntimeSetImply* s = impliers_[index];
  return {s->Target()->address(), s->source()->address(), s->Guess()};
}

void TSTRuntimeNetwork::RemoveImplierAt(const std::string& address, int position) {
  auto found = FindImplier(address, position);
  if (!found) return;
  impliers_.erase(impliers_.begin() + static_cast<std::ptrdiff_t>(found.index));
  collection_->RemoveSetter(found.rule);
}

FoundRule<TSTRuntimeSetImply> TSTRuntimeNetwork::FindImplier(const std::string& address, int position) const {
  return FindAt(impliers_, address, position);
}

const std::vector<TSTRuntimeSetDefault*>& TSTRuntimeNetwork::DefaultsList(DefaultList list) const {
  // Any value other than Design selects the user list.
  return list == DefaultList::Design ? designDefaults_ : userDefaults_;
}

std::vector<TSTRuntimeSetDefault*>& TSTRuntimeNetwork::DefaultsList(DefaultList list) {
  return list == DefaultList::Design ? designDefaults_ : userDefaults_;
}

void TSTRuntimeNetwork::StoreDefault(DefaultList list, const std::string& address, const std::string& text) {
  TSTRuntimeField* field = FindOwnField(address);
  // Unlike constants, defaults accumulate: a new one never replaces an earlier one.
  if (!field) return;
  auto setter = NewDefault(field, text);
  DefaultsList(list).push_back(setter.get());
  collection_->AdoptSetter(std::move(setter));
}

void TSTRuntimeNetwork::StoreDesignDefault(const std::string& address, const std::string& text) {
  StoreDefault(DefaultList::Design, address, text);
}

void TSTRuntimeNetwork::StoreUserDefault(const std::string& address, const std::string& text) {
  StoreDefault(DefaultList::User, address, text);
}

int TSTRuntimeNetwork::CountDesignDefaults(const std::string& address) const {
  // While locked, design-default queries see the user defaults instead; the removal and edit below
  // act on the design list in both modes.
  return pageLocked_ ? CountUserDefaults(address) : CountAt(designDefaults_, address);
}

std::string TSTRuntimeNetwork::DesignDefaultText(const std::string& address, int position) const {
  if (pageLocked_) return UserDefaultText(address, position);
  auto found = FindDesignDefault(address, position);
  return found ? found.rule->DisplayText() : std::string();
}

void TSTRuntimeNetwork::RemoveDesignDefaultAt(const std::string& address, int position) {
  auto found = FindDesignDefault(address, position);
  if (!found) return;
  designDefaults_.erase(designDefaults_.begin() + static_cast<std::ptrdiff_t>(found.index));
  collection_->RemoveSetter(found.rule);
}

void TSTRuntimeNetwork::EditDesignDefault(const std::string& address, int position, const std::string& text) {
  if (auto found = FindDesignDefault(address, position)) found.rule->Edit(text, resolver());
}

FoundRule<TSTRuntimeSetDefault> TSTRuntimeNetwork::FindDesignDefault(const std::string& address,
                                                                     int position) const {
  return FindAt(designDefaults_, address, position);
}

void TSTRuntimeNetwork::RestartCellEnumeration() {
  // The next NextCell starts again from the first key.
  restartEnumeration_ = true;
  enumerationAtEnd_ = false;
}

std::optional<std::string> TSTRuntimeNetwork::NextCell() {
  if (enumerationAtEnd_) return std::nullopt;
  // The cursor is the last key answered, and upper_bound finds the next one even when that key was
  // unregistered meanwhile. Once the end is reached, answers stay empty until a restart, even if
  // cells are added.
  auto it = restartEnumeration_ ? index_.begin() : index_.upper_bound(enumerationKey_);
  restartEnumeration_ = false;
  if (it == index_.end()) {
    enumerationAtEnd_ = true;
    return std::nullopt;
  }
  enumerationKey_ = it->first;
  return it->first;
}

int TSTRuntimeNetwork::CountUserDefaults(const std::string& address) const { return CountAt(userDefaults_, address); }

std::string TSTRuntimeNetwork::UserDefaultText(const std::string& address, int position) const {
  auto found = FindUserDefault(address, position);
  return found ? found.rule->DisplayText() : std::string();
}

FoundRule<TSTRuntimeSetDefault> TSTRuntimeNetwork::FindUserDefault(const std::string& address, int position) const {
  return FindAt(userDefaults_, address, position);
}

std::string TSTRuntimeNetwork::OffsetFormula(const std::string& text, const std::string& first,
                                             const std::string& second) const {
  std::string result;
  // copied marks how much of text is already in result; from is where the next search starts.
  std::size_t copied = 0;
  std::size_t from = 0;
  while (auto match = FindCellReference(text, from)) {
    from = match->end();
    // A name followed by "(" is a function (LOG10), not a reference: shifting it would break
    // the formula.
    if (from < text.size() && text[from] == '(') continue;
    // The text between references is kept as is. Example: "A1*2" matches A1 at 0 with length 2;
    // result gets the callback's answer for A1, copied becomes 2, and "*2" is appended after the
    // loop.
    result.append(text, copied, match->start - copied);
    const std::string reference = text.substr(match->start, match->length);
    // Without an offset callback each reference is replaced by nothing.
    result += callbacks_.offset ? callbacks_.offset(reference, first, second) : std::string();
    copied = match->end();
  }
  result.append(text, copied, std::string::npos);
  return result;
}

void TSTRuntimeNetwork::PasteCell(const std::string& source, const std::string& destination,
                                  const std::string& first, const std::string& second, bool move) {
  // A no-op when the destination is already registered.
  RegisterField(destination);
  PasteRules(source, destination, first, second, move);
}

void TSTRuntimeNetwork::PasteRules(const std::string& source, const std::string& destination,
                                   const std::string& first, const std::string& second, bool move) {
  // Moving a cell onto itself would copy its rules and then delete them all: it changes nothing.
  if (move && NormalizedAddress(source) == NormalizedAddress(destination)) return;
  // Counts are taken before copying, so when source and destination are the same cell each rule is
  // copied once instead of the loop chasing its own additions.
  const int calculators = CountCalculators(source);
  for (int p = 0; p < calculators; ++p) {
    StoreCalculator(destination, OffsetFormula(CalculatorText(source, p), first, second));
  }
  const int designDefaults = CountDesignDefaults(source);
  for (int p = 0; p < designDefaults; ++p) {
    StoreDesignDefault(destination, OffsetFormula(DesignDefaultText(source, p), first, second));
  }
  const int userDefaults = CountUserDefaults(source);
  for (int p = 0; p < userDefaults; ++p) {
    StoreUserDefault(destination, OffsetFormula(UserDefaultText(source, p), first, second));
  }
  const int impliers = CountImpliers(source);
  for (int p = 0; p < impliers; ++p) {
    auto found = FindImplier(source, p);
    // Stops when fewer back solvers are found than were counted.
    if (!found) break;
    const std::string from = OffsetFormula(found.rule->source()->address(), first, second);
    const std::string guess = OffsetFormula(found.rule->Guess(), first, second);
    MakeImplier(destination, from, guess);
  }
  const std::size_t constants = CountConstantSetters();
  // The list can change under the loop, since AddConstantSetter removes the destination's
  // constants and appends one, so the bound also checks the live size. The address match is on the
  // exact text.
  for (std::size_t i = 0; i < constants && i < constants_.size(); ++i) {
    const ConstantSetterInfo info = ConstantSetterAt(i);
    if (info.address == source) AddConstantSetter(destination, OffsetFormula(info.text, first, second));
  }
  // Deleting comes after every copy, so the source's rules are read before they go.
  if (move) DeleteCell(source);
}

void TSTRuntimeNetwork::SetReporting(bool on) {
  // While the page is locked the request is ignored.
  if (!pageLocked_) collection_->SetReporting(on);
}

bool TSTRuntimeNetwork::IsReporting() const { return collection_->IsReporting(); }

const std::vector<std::string>& TSTRuntimeNetwork::ReportLines() const { return collection_->ReportLines(); }

void TSTRuntimeNetwork::EditUserDefault(const std::string& address, int position, const std::string& text) {
  if (auto found = FindUserDefault(address, position)) found.rule->Edit(text, resolver());
}

void TSTRuntimeNetwork::RemoveUserDefaultAt(const std::string& address, int position) {
  auto found = FindUserDefault(address, position);
  if (!found) return;
  userDefaults_.erase(userDefaults_.begin() + static_cast<std::ptrdiff_t>(found.index));
  collection_->RemoveSetter(found.rule);
}

void TSTRuntimeNetwork::EditImplier(const std::string& address, int position, const std::string& source,
                                   const std::string& guess) {
  auto found = FindImplier(address, position);
  if (!found) return;
  const std::size_t slot = found.index;
  collection_->RemoveSetter(found.rule);
  // Emptied so the list holds no pointer to the destroyed back solver while MakeImplier runs.
  impliers_[slot] = nullptr;
  MakeImplier(address, source, guess);
  // The newest entry (the new back solver, or when none was made the last one) fills the slot.
  impliers_[slot] = impliers_.back();
  // The new back solver keeps the old one's position.
  impliers_.pop_back();
}

void TSTRuntimeNetwork::DeleteCell(const std::string& address) {
  // The constant goes in both modes; the field stays registered.
  ClearConstant(address);
  // The rule lists are walked directly rather than through the per-cell counts, which hide
  // rules while the page is locked. In the locked (user) mode only what the user owns goes: the
  // constant and the user defaults; the modeller's calculators, back solvers and design defaults
  // stay.
  auto removeAll = [&](auto& list, auto remove) {
    // Back to front, and each rule leaves the list before the collection destroys it.
    for (std::size_t i = list.size(); i-- > 0;) {
      if (IsAt(list[i], address)) {
        auto* rule = list[i];
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        remove(rule);
      }
    }
  };
  auto removeCalculator = [&](TSTRuntimeCalculator* c) { collection_->RemoveCalculator(c); };
  auto removeSetter = [&](TSTSetter* s) { collection_->RemoveSetter(s); };
  if (!pageLocked_) {
    removeAll(calculators_, removeCalculator);
    removeAll(impliers_, removeSetter);
    removeAll(designDefaults_, removeSetter);
  }
  removeAll(userDefaults_, removeSetter);
}

TSTCode TSTRuntimeNetwork::StoreCalculator(const std::string& address, const std::string& formula) {
  // An unregistered address stores nothing and answers Clear.
  if (!FindOwnField(address)) return TSTCode::Clear;
  // Every range reference spelled out by the workbook. The search goes on after each inserted
  // text, so an answer that holds a range itself cannot make it loop.
  std::string expanded = formula;
  std::size_t from = 0;
  while (auto match = FindRangeReference(expanded, from)) {
    const std::string replacement = callbacks_.expandRange
                                        ? callbacks_.expandRange(expanded.substr(match->start, match->length))
                                        : std::string();
    expanded.replace(match->start, match->length, replacement);
    // Example: "SUM(A1:A3)" whose range the callback spells "A1,A2,A3" continues the search after
    // that text. Without a callback the range text is removed.
    from = match->start + replacement.size();
  }
  // A calculator only when some reference names a registered cell; otherwise a design default.
  std::string working = expanded;
  std::size_t searchFrom = 0;
  while (auto match = FindCellReference(working, searchFrom)) {
    // The first reference that names a registered cell decides; the calculator gets the expanded
    // text, not the working copy.
    if (FindOwnField(std::string_view(working).substr(match->start, match->length))) {
      auto calculator = NewCalculator(address, expanded);
      calculators_.push_back(calculator.get());
      collection_->AddCalculator(std::move(calculator));
      return TSTCode::Calced;
    }
    // An unregistered reference is cut from the working copy only, and the search resumes at the
    // restart point found after the cut.
    working.erase(match->start, match->length);
    searchFrom = CellReferenceSearchRestart(working, match->start);
  }
  // No registered reference at all (also for a formula without references) gives a design default.
  StoreDesignDefault(address, expanded);
  return TSTCode::Default;
}

void TSTRuntimeNetwork::Dump(std::ostream& out) const {
  // While locked, nothing is written.
  if (pageLocked_) return;
  std::unordered_map<const TSTSetter*, std::size_t> positions;
  const auto& setters = collection_->setters();
  // Built once so each lookup is a hash find; numbers are the same 1-based firing positions
  // SetterPosition answers, 0 for a setter the collection does not hold.
  for (std::size_t i = 0; i < setters.size(); ++i) positions.emplace(setters[i].get(), i + 1);
  auto position = [&](const TSTSetter* s) {
    auto it = positions.find(s);
    return it == positions.end() ? std::size_t{0} : it->second;
  };
  out << "Calculators\n";
  for (std::size_t i = 0; i < calculators_.size(); ++i) {
    out << '[' << i << ']';
    calculators_[i]->Print(out);
    out << '\n';
  }
  auto setterSection = [&](const char* heading, const auto& list) {
    out << heading << '\n';
    for (std::size_t i = 0; i < list.size(); ++i) {
      out << '[' << i << ']';
      list[i]->Print(out);
      out << ": #" << position(list[i]) << '\n';
    }
  };
  setterSection("Setters", constants_);
  setterSection("Default Setters", designDefaults_);
  // User defaults are not listed.
  setterSection("Impliers", impliers_);
}

}  // namespace tarvex
