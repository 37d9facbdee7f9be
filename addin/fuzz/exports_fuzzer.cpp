// Random sequences of export calls with random texts (empty, addresses, formulas, texts over 253
// and over 32,767 bytes, lone surrogates, null BSTRs, non-string VARIANTs) and random indexes,
// against a workbook host that evaluates with the formula engine and a fake worksheet whose rows
// and columns move. Each input starts from an empty network: everything registered is unregistered
// again at its end, through the exports, so every Range reference must have come back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "addin/TarvexExports.h"
#include "automation/automation.h"
#include "automation_fakes/FakeSpreadsheet.h"
#include "formula/FormulaEngine.h"
#include "formula/ReferenceEdit.h"
#include "formula/ValueCompare.h"
#include "xlcall/host.h"

namespace {

// ---- the workbook host -------------------------------------------------------------------------

std::string Answer(const std::string& name, const std::vector<std::string>& args, bool& isBoolean) {
  // Static, so one engine serves the whole run, and every formula is evaluated against the same
  // EmptySheet.
  static formula::FormulaEngine engine;
  static const formula::EmptySheet sheet;
  isBoolean = false;
  if (name == "ModelerEvaluate" && args.size() == 1) return engine.evaluateToText(args[0], sheet);
  // Compare answers through isBoolean: nonempty text means true, so "1" and "" are only flags for
  // Narrow and Wide.
  if (name == "ModelerCompare" && args.size() == 2) {
    isBoolean = true;
    return formula::valueTextsEqual(args[0], args[1]) ? "1" : "";
  }
  // Shifts are taken modulo 100, so "250" moves by 50 and "-250" by -50, keeping every shift
  // within -99 to 99; atoi gives 0 for a text that is not a number.
  if (name == "ModelerOffset" && args.size() == 3)
    return formula::offsetReference(args[0], std::atoi(args[1].c_str()) % 100, std::atoi(args[2].c_str()) % 100);
  if (name == "ModelerExpandRange" && args.size() == 1) return formula::expandRange(args[0]);
  // Any other name, or a known name with the wrong number of arguments, answers the text #NAME?.
  return "#NAME?";
}

// Serves the host's 8-bit calls: strings are counted, with their length in the first byte, and
// results are malloc'd so that the xlFree call can release them.
int Narrow(int xlfn, XLOPER* result, int count, XLOPER** opers) {
  if (xlfn == xlFree) {
    if (opers[0]->xltype == xltypeStr) std::free(opers[0]->val.str);
    return xlretSuccess;
  }
  // Only xlUDF calls carrying at least the function name are served; anything else fails as an
  // invalid function.
  if (xlfn != xlUDF || count < 1) return xlretInvXlfn;
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) {
    // Every argument, the name included, must be a string, or the whole call fails.
    if (opers[i]->xltype != xltypeStr) return xlretInvXloper;
    texts.emplace_back(opers[i]->val.str + 1, static_cast<unsigned char>(opers[i]->val.str[0]));
  }
  // The first text is the function name; the rest are its arguments in order.
  const std::string name = texts.front();
  texts.erase(texts.begin());
  bool isBoolean = false;
  const std::string answer = Answer(name, texts, isBoolean);
  if (isBoolean) {
    result->xltype = xltypeBool;
    result->val.xbool = answer.empty() ? 0 : 1;
    return xlretSuccess;
  }
  // A counted 8-bit string holds at most 255 bytes, so a longer answer fails the call instead of
  // being cut.
  if (answer.size() > 255) return xlretInvXloper;
  auto* text = static_cast<char*>(std::malloc(answer.size() + 1));
  text[0] = static_cast<char>(answer.size());
  std::memcpy(text + 1, answer.data(), answer.size());
  result->xltype = xltypeStr;
  result->val.str = text;
  return xlretSuccess;
}

// The UTF-16 counterpart of Narrow: arguments are decoded from counted char16_t strings, and the
// answer is encoded back.
int Wide(int xlfn, XLOPER12* result, int count, XLOPER12** opers) {
  if (xlfn == xlFree) {
    if (opers[0]->xltype == xltypeStr) std::free(opers[0]->val.str);
    return xlretSuccess;
  }
  if (xlfn != xlUDF || count < 1) return xlretInvXlfn;
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) {
    if (opers[i]->xltype != xltypeStr) return xlretInvXloper;
    texts.push_back(automation::ToUtf8(std::u16string_view(opers[i]->val.str + 1, opers[i]->val.str[0])));
  }
  const std::string name = texts.front();
  texts.erase(texts.begin());
  bool isBoolean = false;
  const std::string answer = Answer(name, texts, isBoolean);
  if (isBoolean) {
    result->xltype = xltypeBool;
    result->val.xbool = answer.empty() ? 0 : 1;
    return xlretSuccess;
  }
  std::u16string wide = automation::ToUtf16(answer);
  // Longer answers are cut to xlMaxStrLen12 units so that their count fits the first unit.
  if (wide.size() > xlMaxStrLen12) wide.resize(xlMaxStrLen12);
  auto* text = static_cast<char16_t*>(std::malloc((wide.size() + 1) * sizeof(char16_t)));
  text[0] = static_cast<char16_t>(wide.size());
  std::memcpy(text + 1, wide.data(), wide.size() * sizeof(char16_t));
  result->xltype = xltypeStr;
  result->val.str = text;
  return xlretSuccess;
}

// ---- reading the input -------------------------------------------------------------------------

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // Indexes lean to edge values: -1, INT32_MAX, INT32_MIN, 1 and 2 each come from one residue in
  // eight, and 0 from the remaining three.
  std::int32_t Index() {
    switch (Byte() % 8) {
      case 0: return -1;
      case 1: return INT32_MAX;
      case 2: return INT32_MIN;
      case 3: return 1;
      case 4: return 2;
      default: return 0;
    }
  }
  // Two input bytes make each unit; the loop stops once the input runs out, so the result may be
  // shorter than count.
  std::u16string Units(std::size_t count) {
    std::u16string units;
    for (std::size_t i = 0; i < count && !empty(); ++i) units.push_back(static_cast<char16_t>(Byte() | (Byte() << 8)));
    return units;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A few fixed addresses, so that ranges, stored rules and references keep meeting the same cells.
constexpr const char* kCells[] = {"A1", "A2", "A10", "B1", "B2", "B3", "C3", "AB12"};
constexpr const char* kFormulas[] = {"=A1+B2*2", "=SUM(A1:B3)", "=B1/0", "=$A$1&\"x\"", "=LOG10(A2)",
                                     "=IF(A1>1,B2,C3)", "7", "=Sheet1!B2+1", "=A1:B2", "=\"t\""};

// Past the end of the input Byte() is 0, so this gives A1.
const char* Cell(Input& in) { return kCells[in.Byte() % std::size(kCells)]; }

// A VARIANT the fuzzer owns; cleared when it goes.
struct Arg {
  VARIANT v;
  Arg() { VariantInit(&v); }
  ~Arg() { VariantClear(&v); }
  Arg(const Arg&) = delete;
  Arg& operator=(const Arg&) = delete;
  // Overloaded so that &arg passes the inner VARIANT straight to the exports, which take VARIANT*.
  VARIANT* operator&() { return &v; }
  // Clears first, so the previous BSTR is released before the new one is attached.
  void SetUnits(const std::u16string& units) {
    VariantClear(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(units.data(), static_cast<std::uint32_t>(units.size()));
  }
  void SetText(const std::string& text) { SetUnits(automation::ToUtf16(text)); }
};

// Ten kinds of text, one for each residue of a byte.
void FillText(Input& in, Arg& arg) {
  switch (in.Byte() % 10) {
    case 0: arg.SetText(""); break;
    case 1: case 2: arg.SetText(Cell(in)); break;
    case 3: arg.SetText(kFormulas[in.Byte() % std::size(kFormulas)]); break;
    case 4: arg.SetUnits(in.Units(in.Byte() % 24)); break;  // anything, lone surrogates included
    // The formula is 258 to 513 bytes, past the 253-byte limit of counted 8-bit strings, so the
    // bridge must send it as UTF-16.
    case 5: arg.SetText("=" + std::string(254 + in.Byte(), '1') + "+A1"); break;
    // 32,768 to 33,023 bytes, longer than any text the UTF-16 path carries.
    case 6: arg.SetText(std::string(32768 + in.Byte(), 'B')); break;
    // A high surrogate followed by a low one forms a pair, but the final high surrogate is left
    // unpaired.
    case 7: arg.SetUnits(u"=\xD800" + std::u16string(1, static_cast<char16_t>(0xDC00 + in.Byte())) + u"\xDBFF"); break;
    case 8:  // a null BSTR
      VariantClear(&arg.v);
      arg.v.vt = VT_BSTR;
      break;
    default:  // not a string at all
      VariantClear(&arg.v);
      arg.v.vt = VT_R8;
      arg.v.dblVal = in.Byte();
      break;
  }
}

// Everything registered goes again, so that the next input starts from an empty network.
void ResetNetwork() {
  // Unlocks the page and turns reports off, then rewinds the walk so that AdoptNextCell starts
  // from the first registered cell.
  SetPageLocked(VARIANT_FALSE);
  SetReportingOn(VARIANT_FALSE);
  NextCellReset();
  // Every address is gathered before any is unregistered, so the walk never reads a set it is
  // changing.
  std::vector<std::string> cells;
  Arg address;
  while (AdoptNextCell(&address)) cells.push_back(automation::ToUtf8(address.v.bstrVal));
  for (const std::string& cell : cells) {
    Arg arg;
    arg.SetText(cell);
    UnRegisterACell(&arg);
  }
  // Rewinds again, leaving the walk at its start for the next input.
  NextCellReset();
  ReCalculateAll();  // empties the report log
}

// At most 48 steps per input. Each step refills a, b and c and draws one index, and a byte then
// picks among 28 actions, so arguments often have the wrong kind for the call they meet.
void Run(Input& in, automation_fakes::FakeWorksheet& sheet) {
  Arg a, b, c, d, out1, out2;
  for (int step = 0; step < 48 && !in.empty(); ++step) {
    FillText(in, a);
    FillText(in, b);
    FillText(in, c);
    const std::int32_t index = in.Index();
    switch (in.Byte() % 28) {
      // The only case that makes a a real address, paired with a new range on the sheet at that
      // address.
      case 0: case 1: {
        const char* cell = Cell(in);
        a.SetText(cell);
        RegisterACell(&a, &sheet.AddRange(cell));
        break;
      }
      case 2: UnRegisterACell(&a); break;
      case 3: case 4: StoreCalc(&a, &b); break;
      case 5: StoreDefSetter(&a, &b); break;
      case 6: StoreUserDefSetter(&a, &b); break;
      case 7:
        // Counts are called only to exercise them; their results are dropped.
        NumCalcsAtCell(&a), NumDefSettersAtCell(&a), NumUserDefSettersAtCell(&a), NumImpliersAtCell(&a);
        AdoptCalcAtCell(&a, index, &out1);
        AdoptDefSetterAtCell(&a, index, &out1);
        AdoptUserDefSetterAtCell(&a, index, &out2);
        break;
      case 8: EditCalc(&a, index, &b); break;
      case 9: EditDefSetter(&a, index, &b), EditUserDefSetter(&a, index, &c); break;
      case 10: RemoveCalcFromCell(&a, index), RemoveDefSetterFromCell(&a, index); break;
      case 11: RemoveUserDefSetterFromCell(&a, index), RemoveImplierFromCell(&a, index); break;
      case 12: MakeImplier(&a, &b, &c); break;
      case 13: EditImplySetter(&a, index, &b, &c); break;
      case 14: Adopt2ImplierInNetwork(&a, &out1, &out2, index); break;
      case 15: NumSettersInNetwork(), Adopt2SetterAndAddressInNetwork(&out1, &out2, index); break;
      case 16: DeleteACell(&a); break;
      case 17: IsCellInRange(&a), DoesCellNeedUpdating(&a, &b); break;
      case 18: ReCalculateAll(); break;
      case 19: {
        std::uint8_t set = 0, calced = 0, isDefault = 0;
        AdoptCellContents(&a, &out1, &set, &calced, &isDefault);
        AdoptLatestCalc(&a, &out2);
        break;
      }
      // Rewinds and then reads the first cell; case 21 reads the next cell without rewinding.
      case 20: NextCellReset(); [[fallthrough]];
      case 21: AdoptNextCell(&out1); break;
      case 22: RefreshMap(); break;
      case 23: {
        // Row or column 1 to 4, one or two at a time, so registered ranges move or vanish under
        // the network.
        const std::int32_t at = 1 + in.Byte() % 4, count = 1 + in.Byte() % 2;
        switch (in.Byte() % 4) {
          case 0: sheet.InsertRows(at, count); break;
          case 1: sheet.DeleteRows(at, count); break;
          case 2: sheet.InsertColumns(at, count); break;
          default: sheet.DeleteColumns(at, count); break;
        }
        break;
      }
      case 24: {
        const char* destination = Cell(in);
        // b becomes the destination address with a new range there; c and d go in as the two
        // offsets, and index as the move flag.
        b.SetText(destination);
        FillText(in, d);
        PasteCells(&a, &b, &sheet.AddRange(destination), &c, &d, index);
        break;
      }
      case 25: AdoptOffsetFormula(&out1, &a, &b, &c); break;
      case 26: {
        // index is cast straight to VARIANT_BOOL, so values other than VARIANT_TRUE and
        // VARIANT_FALSE also reach the flag.
        SetReportingOn(static_cast<VARIANT_BOOL>(index));
        SAFEARRAY* lines = nullptr;
        AdoptReport(&lines);
        // Each array goes back through FreeBasicArray before lines is used again.
        FreeBasicArray(&lines);
        AdoptNetworkDump(&lines);
        FreeBasicArray(&lines);
        break;
      }
      default: {
        SetPageLocked(static_cast<VARIANT_BOOL>(in.Byte() % 2));
        IsPageLocked(), IsReportingOn();
        AdoptDllVersion(&out1);
        // The version text is released through the library's own FreeVariantString.
        FreeVariantString(&out1);
        Test();
        // The dialog calls get edge-case colours and weights from index, and with no display they
        // return at once.
        std::int32_t colour = index, size = 10, weight = index;
        VARIANT_BOOL bold = 0, italic = 1, underline = 0, strike = 0;
        ChooseAColor(&colour);
        AdoptAndChooseAFont(&a, &size, &bold, &italic, &colour, &underline, &strike, &weight);
        break;
      }
    }
  }
}

// Sheets whose ranges the network still holds (two live ranges filed under one address, which a
// refresh then resolves to one field) are kept, never freed under the network: not even at exit,
// when the library's application object releases its Ranges after this file's statics are gone.
auto& keptSheets = *new std::vector<std::unique_ptr<automation_fakes::FakeWorksheet>>();

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The dialogs must answer at once, never wait for a user.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  // Both entries route to Answer, so the bridge's 8-bit and UTF-16 paths meet the same host.
  static const XLCallHost host{Narrow, Wide};
  XLCallAttachHost(&host);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A new sheet for each input; the network's Ranges point into it.
  auto sheet = std::make_unique<automation_fakes::FakeWorksheet>();
  Input in(data, size);
  Run(in, *sheet);
  // Runs even after a short input, so that the next input starts from an empty network.
  ResetNetwork();
  // A sheet that is not balanced is moved into keptSheets instead of being destroyed.
  if (!sheet->Balanced()) keptSheets.push_back(std::move(sheet));
  return 0;
}
