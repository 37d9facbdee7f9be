// Lookups in ranges and arrays, and the criteria functions (SUMIF, COUNTIF).
#include <optional>

#include "FunctionGroups.h"
#include "formula/ValueText.h"

namespace formula::detail {

// Compares bytes, folding only ASCII a–z to upper case. A '*' records a backtrack point: the
// pattern just after it and the text where it began. On a mismatch the star absorbs one more text
// byte and matching resumes. A '~' before *, ? or ~ makes that character literal; otherwise '~'
// matches itself.
bool wildcardMatch(std::string_view p, std::string_view s) {
  auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
  // Iterative matcher with one backtrack point for the last '*': linear in practice, no recursion.
  std::size_t pi = 0, si = 0, starP = std::string_view::npos, starS = 0;
  while (si < s.size()) {
    if (pi < p.size() && p[pi] == '*') {
      starP = ++pi;
      starS = si;
      continue;
    }
    if (pi < p.size()) {
      char pc = p[pi];
      std::size_t step = 1;
      bool literal = false;
      if (pc == '~' && pi + 1 < p.size() && (p[pi + 1] == '*' || p[pi + 1] == '?' || p[pi + 1] == '~')) {
        pc = p[pi + 1];
        step = 2;
        literal = true;
      }
      if ((!literal && pc == '?') || up(pc) == up(s[si])) {
        pi += step;
        ++si;
        continue;
      }
    }
    // Matching "a*c" against "abbc": each 'b' fails against 'c', so the star absorbs both, and 'c'
    // then matches the last byte.
    if (starP == std::string_view::npos) return false;
    pi = starP;
    si = ++starS;
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

namespace {

bool hasWildcard(std::string_view s) { return s.find_first_of("*?~") != std::string_view::npos; }

// Equality as exact lookups see it: same type, text without regard to case, with wildcards.
bool lookupEqual(const Value& want, const Value& have) {
  // Wildcards apply only when both sides are text. Otherwise the kinds must agree, so the number 1
  // never equals the text "1".
  if (want.isText() && have.isText()) {
    if (hasWildcard(want.text)) return wildcardMatch(want.text, have.text);
  }
  if (want.kind != have.kind) return false;
  return compareValues(want, have) == 0;
}

// Position (from 0) of `want` in a vector of values, MATCH style; nullopt when not found.
std::optional<std::size_t> findPosition(const Value& want, const std::vector<Value>& xs, int mode) {
  if (mode == 0) {
    for (std::size_t i = 0; i < xs.size(); ++i)
      if (lookupEqual(want, xs[i])) return i;
    return std::nullopt;
  }
  // Sorted search: the last entry of the same type that does not pass the value.
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const Value& v = xs[i];
    if (v.kind != want.kind) continue;
    int c = compareValues(v, want);
    if (mode > 0 ? c <= 0 : c >= 0) found = i;
    else break;
  }
  return found;
}

// Copies row `index` of operand i (when row is true) or column `index` into a vector of cells.
std::vector<Value> line(const CallArgs& a, std::size_t i, bool row, std::int32_t index) {
  const Operand& o = a.operand(i);
  std::vector<Value> out;
  std::int32_t n = row ? o.cols() : o.rows();
  out.reserve(static_cast<std::size_t>(n));
  for (std::int32_t k = 0; k < n; ++k) out.push_back(row ? a.element(i, index, k) : a.element(i, k, index));
  return out;
}

bool isArea(const Operand& o) { return o.form == Operand::Form::Range || o.form == Operand::Form::Array; }

Value fnMatch(CallArgs& a) {
  Value want = a.scalar(0);
  if (want.isError()) return want;
  double mode = 1;
  Value e;
  if (!a.number(2, mode, e, 1)) return e;
  const Operand& o = a.operand(1);
  // Only a single row or column is searched, and other shapes give #N/A. The result counts from 1.
  if (o.rows() != 1 && o.cols() != 1) return errorValue(ErrorCode::NA);
  std::vector<Value> xs = line(a, 1, o.rows() == 1, 0);
  // Mode defaults to 1: positive means sorted ascending, negative means sorted descending, and
  // zero means exact.
  auto pos = findPosition(want, xs, mode > 0 ? 1 : (mode < 0 ? -1 : 0));
  if (!pos) return errorValue(ErrorCode::NA);
  return Value::num(static_cast<double>(*pos + 1));
}

template <bool Vertical>
Value lookupFn(CallArgs& a) {
  Value want = a.scalar(0);
  if (want.isError()) return want;
  double index = 0;
  bool approximate = true;
  Value e;
  if (!a.number(2, index, e)) return e;
  // The fourth argument, approximate match, is read only when given and defaults to TRUE.
  if (!a.missing(3) && !a.boolean(3, approximate, e)) return e;
  if (!isArea(a.operand(1))) return errorValue(ErrorCode::NA);
  index = std::trunc(index);
  const Operand& o = a.operand(1);
  double limit = Vertical ? o.cols() : o.rows();
  // An index below 1 gives #VALUE!. An index past the width (VLOOKUP) or height (HLOOKUP) gives
  // #REF!.
  if (index < 1) return errorValue(ErrorCode::Value);
  if (index > limit) return errorValue(ErrorCode::Ref);
  // Keys come from the first column for VLOOKUP and the first row for HLOOKUP. The result sits at
  // the found key and the 1-based index.
  std::vector<Value> keys = line(a, 1, !Vertical, 0);
  auto pos = findPosition(want, keys, approximate ? 1 : 0);
  if (!pos) return errorValue(ErrorCode::NA);
  auto k = static_cast<std::int32_t>(*pos), j = static_cast<std::int32_t>(index) - 1;
  return Vertical ? a.element(1, k, j) : a.element(1, j, k);
}

Value fnIndex(CallArgs& a) {
  const Operand& o = a.operand(0);
  double r = 0, c = 0;
  Value e;
  if (!a.number(1, r, e, 0) || !a.number(2, c, e, 0)) return e;
  r = std::trunc(r);
  c = std::trunc(c);
  if (r < 0 || c < 0) return errorValue(ErrorCode::Value);
  // One index into a single row counts along the row.
  if (a.missing(2) && o.rows() == 1 && o.cols() > 1) std::swap(r, c), r = r == 0 ? 1 : r;
  // INDEX({a,b,c},2) has r 2 and c 0; these swap to r 0 and c 2, r becomes 1, and the result is b.
  // A zero on a single row or column becomes 1; any other zero gives #VALUE!.
  if (r == 0 && o.rows() == 1) r = 1;
  if (c == 0 && o.cols() == 1) c = 1;
  if (r == 0 || c == 0) return errorValue(ErrorCode::Value);
  if (r > o.rows() || c > o.cols()) return errorValue(ErrorCode::Ref);
  Value v = a.element(0, static_cast<std::int32_t>(r) - 1, static_cast<std::int32_t>(c) - 1);
  return v;
}

// A criterion of SUMIF/COUNTIF: an operator and an operand.
class Criterion {
 public:
  // A non-text criterion is the value to match, with empty read as 0. Text is split into a leading
  // operator and an operand, trying two-character operators first so "<=5" is not read as "<" with
  // "=5". A numeric operand becomes a number and a boolean word becomes a boolean; the rest stays
  // text, possibly empty.
  explicit Criterion(const Value& c) {
    if (!c.isText()) {
      operand_ = c.isEmpty() ? Value::num(0) : c;
      return;
    }
    std::string_view s = c.text;
    if (s.starts_with("<=")) op_ = Le, s.remove_prefix(2);
    else if (s.starts_with(">=")) op_ = Ge, s.remove_prefix(2);
    else if (s.starts_with("<>")) op_ = Ne, s.remove_prefix(2);
    else if (s.starts_with("<")) op_ = Lt, s.remove_prefix(1);
    else if (s.starts_with(">")) op_ = Gt, s.remove_prefix(1);
    else if (s.starts_with("=")) op_ = Eq, s.remove_prefix(1);
    double d = 0;
    Value e;
    if (parseNumericText(s, d)) operand_ = Value::num(d);
    else if (Value t = Value::str(std::string(s)); toBooleanWord(s, d)) operand_ = Value::boolean(d != 0);
    else operand_ = std::move(t);
  }

  bool matches(const Value& v) const {
    // An empty text operand matches blank cells and empty text, "<>" matches the rest, and
    // ordering operators match nothing.
    if (operand_.isText() && operand_.text.empty()) {
      bool blank = v.isEmpty() || (v.isText() && v.text.empty());
      if (op_ == Eq) return blank;
      if (op_ == Ne) return !blank;
      return false;
    }
    // An error cell matches only "<>", and not when the operand is that same error.
    if (v.isError()) return op_ == Ne && !(operand_.isError() && v.error == operand_.error);
    if (op_ == Eq || op_ == Ne) {
      bool eq = false;
      if (operand_.isText() && v.isText()) eq = wildcardMatch(operand_.text, v.text);
      else if (operand_.isNumber() && v.isText()) {
        double d = 0;
        eq = parseNumericText(v.text, d) && approxEqual(d, operand_.number);
      } else eq = v.kind == operand_.kind && compareValues(v, operand_) == 0;
      return op_ == Eq ? eq : !eq;
    }
    // Ordering needs the same kind, so text cells never satisfy ">5".
    if (v.kind != operand_.kind) return false;
    int c = compareValues(v, operand_);
    switch (op_) {
      case Lt: return c < 0;
      case Gt: return c > 0;
      case Le: return c <= 0;
      default: return c >= 0;
    }
  }

 private:
  static bool toBooleanWord(std::string_view s, double& out) {
    Value e;
    bool b = false;
    if (s.empty() || !toBoolean(Value::str(std::string(s)), b, e)) return false;
    out = b ? 1 : 0;
    return true;
  }
  enum OpKind { Eq, Ne, Lt, Gt, Le, Ge } op_ = Eq;
  Value operand_;
};

template <bool Sum>
Value criteriaFn(CallArgs& a) {
  if (!isArea(a.operand(0))) return errorValue(ErrorCode::Value);
  Value crit = a.scalar(1);
  if (crit.isError()) return crit;
  Criterion criterion(crit);
  const Operand& range = a.operand(0);
  // Without a third argument, index 0 makes SUMIF add the criteria range itself.
  std::size_t sumArg = Sum && !a.missing(2) ? 2 : 0;
  if (Sum && sumArg && !isArea(a.operand(2))) return errorValue(ErrorCode::Value);
  double total = 0;
  // Walks the criteria range's shape. A matched cell is counted, or it takes the sum range's cell
  // at the same offset, where an error is returned and non-numbers are ignored.
  for (std::int32_t r = 0; r < range.rows(); ++r)
    for (std::int32_t c = 0; c < range.cols(); ++c) {
      if (!criterion.matches(a.element(0, r, c))) continue;
      if constexpr (!Sum) {
        total += 1;
      } else {
        const Operand& s = a.operand(sumArg);
        // The sum range takes the criteria range's shape from its own first cell.
        if (s.form == Operand::Form::Array && (r >= s.rows() || c >= s.cols())) continue;
        Value v = a.element(sumArg, r, c);
        if (v.isError()) return v;
        if (v.isNumber()) total += v.number;
      }
    }
  return numberResult(total);
}

}  // namespace

void addLookupFunctions(std::vector<FunctionInfo>& t) {
  t.insert(t.end(), {
      {"INDEX", 2, 3, fnIndex},
      {"MATCH", 2, 3, fnMatch},
      {"VLOOKUP", 3, 4, lookupFn<true>},
      {"HLOOKUP", 3, 4, lookupFn<false>},
      {"SUMIF", 2, 3, criteriaFn<true>},
      {"COUNTIF", 2, 2, criteriaFn<false>},
  });
}

}  // namespace formula::detail
