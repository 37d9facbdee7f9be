/*
 * Loads the export library with dlopen, binds every TarvexExports entry by its symbol name, and
 * wraps each export in a method that turns UTF-8 text into BSTR VARIANT arguments and results back
 * into UTF-8. open chooses a path and openFile does the loading, so open always ends in openFile
 * or an error. A file-scope flag allows one live TarvexLibrary at a time: the constructor sets it
 * and the destructor clears it. Text arguments and results live in TextArg and TextOut, which free
 * their strings after the call, and array results pass through lines, which copies each element
 * and hands the array back to FreeBasicArray.
 */
#include "workbook/TarvexLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <utility>

namespace workbook {
namespace {

// Used both as the file name in every candidate path and in the not-found message.
constexpr const char* kLibraryName = "libtarvex.so";

// The library holds one network per process; a second handle would share it unnoticed.
bool g_open = false;

// A text argument: a VT_BSTR VARIANT that frees its string.
class TextArg {
 public:
  // The released string now belongs to the VARIANT, and the destructor's VariantClear frees it.
  explicit TextArg(std::string_view text) {
    VariantInit(&v_);
    v_.vt = VT_BSTR;
    v_.bstrVal = automation::ToBstr(text).release();
  }
  // The number is passed as decimal text, so 12 becomes the BSTR "12". The temporary string
  // outlives the delegated constructor, which has already converted it.
  explicit TextArg(std::int32_t number) : TextArg(std::string_view(std::to_string(number))) {}
  ~TextArg() { VariantClear(&v_); }
  // A copy would hold the same BSTR and free it twice.
  TextArg(const TextArg&) = delete;
  TextArg& operator=(const TextArg&) = delete;
  VARIANT* get() { return &v_; }

 private:
  VARIANT v_;
};

// A text result: the library clears and fills it; its string is ours to free.
class TextOut {
 public:
  TextOut() { VariantInit(&v_); }
  ~TextOut() { VariantClear(&v_); }
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;
  VARIANT* get() { return &v_; }
  // Any type other than VT_BSTR, including a VT_EMPTY the library never filled, reads as an empty
  // string.
  std::string text() const { return v_.vt == VT_BSTR ? automation::ToUtf8(v_.bstrVal) : std::string(); }

 private:
  VARIANT v_;
};

// On a failed read the result is empty, and open then skips both candidates beside the executable.
std::string executableDirectory() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

}  // namespace

// The return after the switch covers a value outside the four enumerators.
std::string_view cellStatusName(CellStatus status) {
  switch (status) {
    case CellStatus::Clear: return "Clear";
    case CellStatus::Set: return "Set";
    case CellStatus::Calced: return "Calced";
    case CellStatus::Default: return "Default";
  }
  return "Clear";
}

// A set but empty MODELER_TARVEX counts as unset. A non-empty one is loaded with no fallback, even
// when loading it fails.
std::unique_ptr<TarvexLibrary> TarvexLibrary::open(std::string& error) {
  if (const char* chosen = std::getenv("MODELER_TARVEX"); chosen && *chosen)
    return openFile(chosen, error);
  std::vector<std::string> candidates;
  if (const std::string dir = executableDirectory(); !dir.empty()) {
    candidates.push_back(dir + "/" + kLibraryName);
    candidates.push_back(dir + "/../addin/" + kLibraryName);  // the build tree's layout
  }
#ifdef MODELER_TARVEX_BUILD_PATH
  candidates.push_back(MODELER_TARVEX_BUILD_PATH);
#endif
  // Collects, comma-separated, each candidate that did not exist; it stays empty when there were
  // no candidates at all.
  std::string looked;
  for (const std::string& candidate : candidates) {
    std::error_code ec;
    // The first existing candidate decides the outcome: if it fails to load, its error is returned
    // and later candidates are not tried.
    if (std::filesystem::exists(candidate, ec)) return openFile(candidate, error);
    looked += (looked.empty() ? "" : ", ") + candidate;
  }
  error = std::string("cannot find the export library ") + kLibraryName + " (looked for " + looked +
          "; set MODELER_TARVEX to its path)";
  return nullptr;
}

std::unique_ptr<TarvexLibrary> TarvexLibrary::openFile(const std::string& path, std::string& error) {
  if (g_open) {
    error = "the export library is open already (one model at a time)";
    return nullptr;
  }
  // RTLD_NOW resolves all of the library's symbols at load time, so a missing dependency fails
  // here rather than at a first call. RTLD_LOCAL keeps its symbols out of the global namespace.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    error = "cannot load the export library " + path + ": " + (why ? why : "unknown reason");
    return nullptr;
  }
  // Zero-initialized, so any slot not reached by the loop below stays null.
  TarvexExports exports{};
  struct Binding {
    const char* name;
    void** slot;
  };
// Stringizing the field name keeps the looked-up symbol and the slot it fills from ever
// disagreeing.
#define TARVEX_BIND(name) Binding{#name, reinterpret_cast<void**>(&exports.name)}
  const Binding bindings[] = {
      TARVEX_BIND(StoreCalc), TARVEX_BIND(StoreDefSetter), TARVEX_BIND(StoreUserDefSetter),
      TARVEX_BIND(NumCalcsAtCell), TARVEX_BIND(AdoptCalcAtCell), TARVEX_BIND(EditCalc),
      TARVEX_BIND(RemoveCalcFromCell), TARVEX_BIND(NumDefSettersAtCell), TARVEX_BIND(AdoptDefSetterAtCell),
      TARVEX_BIND(EditDefSetter), TARVEX_BIND(RemoveDefSetterFromCell), TARVEX_BIND(NumUserDefSettersAtCell),
      TARVEX_BIND(AdoptUserDefSetterAtCell), TARVEX_BIND(EditUserDefSetter),
      TARVEX_BIND(RemoveUserDefSetterFromCell), TARVEX_BIND(NumImpliersAtCell),
      TARVEX_BIND(Adopt2ImplierInNetwork), TARVEX_BIND(MakeImplier), TARVEX_BIND(EditImplySetter),
      TARVEX_BIND(RemoveImplierFromCell), TARVEX_BIND(NumSettersInNetwork),
      TARVEX_BIND(Adopt2SetterAndAddressInNetwork), TARVEX_BIND(RegisterACell), TARVEX_BIND(UnRegisterACell),
      TARVEX_BIND(DeleteACell), TARVEX_BIND(IsCellInRange), TARVEX_BIND(DoesCellNeedUpdating),
      TARVEX_BIND(ReCalculateAll), TARVEX_BIND(AdoptCellContents), TARVEX_BIND(AdoptLatestCalc),
      TARVEX_BIND(NextCellReset), TARVEX_BIND(AdoptNextCell), TARVEX_BIND(RefreshMap), TARVEX_BIND(PasteCells),
      TARVEX_BIND(AdoptOffsetFormula), TARVEX_BIND(SetReportingOn), TARVEX_BIND(IsReportingOn),
      TARVEX_BIND(AdoptReport), TARVEX_BIND(AdoptNetworkDump), TARVEX_BIND(SetPageLocked),
      TARVEX_BIND(IsPageLocked), TARVEX_BIND(AdoptDllVersion), TARVEX_BIND(FreeBasicArray),
  };
#undef TARVEX_BIND
  // One missing symbol aborts the whole load and closes the handle, so a constructed TarvexLibrary
  // never holds a null entry for a bound export. The flag is still clear, because the constructor
  // never ran.
  for (const Binding& binding : bindings) {
    *binding.slot = dlsym(handle, binding.name);
    if (!*binding.slot) {
      error = "the export library " + path + " lacks the export " + binding.name;
      dlclose(handle);
      return nullptr;
    }
  }
  // The constructor is private, so make_unique cannot reach it.
  return std::unique_ptr<TarvexLibrary>(new TarvexLibrary(handle, path, exports));
}

TarvexLibrary::TarvexLibrary(void* handle, std::string path, const TarvexExports& exports)
    : handle_(handle), path_(std::move(path)), exports_(exports) {
  // Set only after every export is bound, so a failed openFile leaves the flag clear.
  g_open = true;
}

TarvexLibrary::~TarvexLibrary() {
  // Clearing the flag after dlclose lets openFile load the library again.
  dlclose(handle_);
  g_open = false;
}

void TarvexLibrary::registerCell(std::string_view address, IDispatch* range) {
  TextArg a(address);
  exports_.RegisterACell(a.get(), range);
}

void TarvexLibrary::unregisterCell(std::string_view address) {
  TextArg a(address);
  exports_.UnRegisterACell(a.get());
}

void TarvexLibrary::deleteCell(std::string_view address) {
  TextArg a(address);
  exports_.DeleteACell(a.get());
}

bool TarvexLibrary::isRegistered(std::string_view address) {
  TextArg a(address);
  // Any nonzero answer counts as registered.
  return exports_.IsCellInRange(a.get()) != 0;
}

void TarvexLibrary::storeCalc(std::string_view address, std::string_view entry) {
  TextArg a(address), e(entry);
  exports_.StoreCalc(a.get(), e.get());
}

// Each list maps to its own Store export; the switch names every enumerator.
void TarvexLibrary::store(ExpressionList list, std::string_view address, std::string_view expression) {
  TextArg a(address), e(expression);
  switch (list) {
    case ExpressionList::Calculators: exports_.StoreCalc(a.get(), e.get()); break;
    case ExpressionList::DesignDefaults: exports_.StoreDefSetter(a.get(), e.get()); break;
    case ExpressionList::UserDefaults: exports_.StoreUserDefSetter(a.get(), e.get()); break;
  }
}

int TarvexLibrary::count(ExpressionList list, std::string_view address) {
  TextArg a(address);
  switch (list) {
    case ExpressionList::Calculators: return exports_.NumCalcsAtCell(a.get());
    case ExpressionList::DesignDefaults: return exports_.NumDefSettersAtCell(a.get());
    case ExpressionList::UserDefaults: return exports_.NumUserDefSettersAtCell(a.get());
  }
  // Reached only for a value outside the three enumerators.
  return 0;
}

// If the library leaves the result unfilled, for example for an index it does not have, the answer
// is an empty string.
std::string TarvexLibrary::at(ExpressionList list, std::string_view address, int index) {
  TextArg a(address);
  TextOut out;
  switch (list) {
    case ExpressionList::Calculators: exports_.AdoptCalcAtCell(a.get(), index, out.get()); break;
    case ExpressionList::DesignDefaults: exports_.AdoptDefSetterAtCell(a.get(), index, out.get()); break;
    case ExpressionList::UserDefaults: exports_.AdoptUserDefSetterAtCell(a.get(), index, out.get()); break;
  }
  return out.text();
}

void TarvexLibrary::edit(ExpressionList list, std::string_view address, int index, std::string_view expression) {
  TextArg a(address), e(expression);
  switch (list) {
    case ExpressionList::Calculators: exports_.EditCalc(a.get(), index, e.get()); break;
    case ExpressionList::DesignDefaults: exports_.EditDefSetter(a.get(), index, e.get()); break;
    case ExpressionList::UserDefaults: exports_.EditUserDefSetter(a.get(), index, e.get()); break;
  }
}

void TarvexLibrary::remove(ExpressionList list, std::string_view address, int index) {
  TextArg a(address);
  switch (list) {
    case ExpressionList::Calculators: exports_.RemoveCalcFromCell(a.get(), index); break;
    case ExpressionList::DesignDefaults: exports_.RemoveDefSetterFromCell(a.get(), index); break;
    case ExpressionList::UserDefaults: exports_.RemoveUserDefSetterFromCell(a.get(), index); break;
  }
}

void TarvexLibrary::makeImplier(std::string_view target, std::string_view source, std::string_view guess) {
  TextArg t(target), s(source), g(guess);
  exports_.MakeImplier(t.get(), s.get(), g.get());
}

int TarvexLibrary::implierCount(std::string_view target) {
  TextArg t(target);
  return exports_.NumImpliersAtCell(t.get());
}

// The export takes the index last, after both result VARIANTs, unlike the other indexed exports.
std::pair<std::string, std::string> TarvexLibrary::implierAt(std::string_view target, int index) {
  TextArg t(target);
  TextOut source, guess;
  exports_.Adopt2ImplierInNetwork(t.get(), source.get(), guess.get(), index);
  return {source.text(), guess.text()};
}

void TarvexLibrary::editImplier(std::string_view target, int index, std::string_view source,
                                std::string_view guess) {
  TextArg t(target), s(source), g(guess);
  exports_.EditImplySetter(t.get(), index, s.get(), g.get());
}

void TarvexLibrary::removeImplier(std::string_view target, int index) {
  TextArg t(target);
  exports_.RemoveImplierFromCell(t.get(), index);
}

// Comparing with VARIANT_FALSE makes any nonzero answer true, not only VARIANT_TRUE.
bool TarvexLibrary::needsUpdating(std::string_view address, std::string_view value) {
  TextArg a(address), v(value);
  return exports_.DoesCellNeedUpdating(a.get(), v.get()) != VARIANT_FALSE;
}

void TarvexLibrary::recalculateAll() { exports_.ReCalculateAll(); }

CellContents TarvexLibrary::contents(std::string_view address) {
  TextArg a(address);
  TextOut value;
  std::uint8_t isSet = 0, isCalced = 0, isDefault = 0;
  exports_.AdoptCellContents(a.get(), value.get(), &isSet, &isCalced, &isDefault);
  CellContents result;
  result.value = value.text();
  // The flags are ranked Set, then Calced, then Default, and all zero gives Clear. For example,
  // isSet 0, isCalced 1 and isDefault 1 yield Calced.
  result.status = isSet ? CellStatus::Set : isCalced ? CellStatus::Calced : isDefault ? CellStatus::Default : CellStatus::Clear;
  return result;
}

std::string TarvexLibrary::latestCalc(std::string_view address) {
  TextArg a(address);
  TextOut out;
  exports_.AdoptLatestCalc(a.get(), out.get());
  return out.text();
}

// NextCellReset restarts the library's walk, and AdoptNextCell returns zero once it is finished. A
// fresh TextOut on each pass frees every address string as soon as it has been copied.
std::vector<std::string> TarvexLibrary::cells() {
  std::vector<std::string> result;
  exports_.NextCellReset();
  for (;;) {
    TextOut address;
    if (!exports_.AdoptNextCell(address.get())) break;
    result.push_back(address.text());
  }
  return result;
}

void TarvexLibrary::walkChangedValues(
    bool all, const std::function<void(const std::string& address, const std::string& value)>& changed) {
  // One pair of TextOuts serves the whole walk, since the library clears and fills them on each
  // call. The status flags are read and then ignored.
  exports_.NextCellReset();
  TextOut address, value;
  std::uint8_t isSet = 0, isCalced = 0, isDefault = 0;
  while (exports_.AdoptNextCell(address.get())) {
    exports_.AdoptCellContents(address.get(), value.get(), &isSet, &isCalced, &isDefault);
    const bool differs = exports_.DoesCellNeedUpdating(address.get(), value.get()) != VARIANT_FALSE;
    // The texts are converted only for cells that are passed on.
    if (differs || all) changed(address.text(), value.text());
  }
}

int TarvexLibrary::refreshMap() { return exports_.RefreshMap(); }

void TarvexLibrary::paste(std::string_view source, std::string_view destination, IDispatch* range,
                          std::int32_t rows, std::int32_t columns, bool move) {
  // Rows and columns travel as text VARIANTs, as the export table asks, and move travels as 1 or
  // 0.
  TextArg s(source), d(destination), r(rows), c(columns);
  exports_.PasteCells(s.get(), d.get(), range, r.get(), c.get(), move ? 1 : 0);
}

// Each flag is sent as VARIANT_TRUE (-1) or VARIANT_FALSE (0). The two queries treat any nonzero
// answer as true.
void TarvexLibrary::setReporting(bool on) { exports_.SetReportingOn(on ? VARIANT_TRUE : VARIANT_FALSE); }
bool TarvexLibrary::reporting() { return exports_.IsReportingOn() != 0; }
void TarvexLibrary::setPageLocked(bool locked) { exports_.SetPageLocked(locked ? VARIANT_TRUE : VARIANT_FALSE); }
bool TarvexLibrary::pageLocked() { return exports_.IsPageLocked() != 0; }

// A null array gives an empty result without calling FreeBasicArray. The starting bounds 0 and -1
// make the loop run zero times if either bound query fails.
std::vector<std::string> TarvexLibrary::lines(SAFEARRAY* array) {
  std::vector<std::string> result;
  if (!array) return result;
  std::int32_t low = 0, high = -1;
  SafeArrayGetLBound(array, 1, &low);
  SafeArrayGetUBound(array, 1, &high);
  for (std::int32_t i = low; i <= high; ++i) {
    VARIANT element;
    VariantInit(&element);
    // An element that cannot be fetched or is not text becomes an empty string, so result
    // positions still match array indexes. VariantClear frees each fetched copy.
    if (SUCCEEDED(SafeArrayGetElement(array, &i, &element)) && element.vt == VT_BSTR)
      result.push_back(automation::ToUtf8(element.bstrVal));
    else
      result.emplace_back();
    VariantClear(&element);
  }
  // The array is freed through the library that allocated it, by way of this local copy of the
  // pointer; the caller's pointer is left as it was.
  exports_.FreeBasicArray(&array);
  return result;
}

std::vector<std::string> TarvexLibrary::report() {
  SAFEARRAY* array = nullptr;
  // The export's return value is not used; a null array yields no lines.
  exports_.AdoptReport(&array);
  return lines(array);
}

std::vector<std::string> TarvexLibrary::dump() {
  SAFEARRAY* array = nullptr;
  exports_.AdoptNetworkDump(&array);
  // Up to two trailing empty strings are dropped, and no more: ["a","b","",""] becomes ["a","b"],
  // and ["a","","",""] becomes ["a",""].
  std::vector<std::string> result = lines(array);
  // The array ends with two empty elements that stand for the text's closing line feeds.
  for (int i = 0; i < 2 && !result.empty() && result.back().empty(); ++i) result.pop_back();
  return result;
}

std::string TarvexLibrary::version() {
  TextOut out;
  // If the library leaves the VARIANT unfilled, the version reads as an empty string.
  exports_.AdoptDllVersion(out.get());
  return out.text();
}

}  // namespace workbook
