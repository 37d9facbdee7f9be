/*
 * Runs a compiled program as a stack machine over Operand values, and supplies the coercions and
 * comparisons that the function library reaches through CallArgs. Literal, Const, Array and Ref
 * push operands. Ref pushes only a pointer into the program's refs, so cells are read from the
 * EvalContext only when an operator or function asks through scalar, element or forEachIn.
 * Operators on two scalars go through binaryScalar. When either side is a multi-cell range or an
 * array, they run element by element into a new shared ArrayValue, capped at kMaxArrayCells. A
 * Call hands the top argc operands to its function and replaces them with the one scalar result.
 */
#include "Evaluator.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "FunctionGroups.h"
#include "formula/CellAddress.h"
#include "formula/ValueText.h"

namespace formula::detail {

namespace {

// ASCII letters only; other bytes pass through unchanged.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Compares bytes after upper-casing, so "abc" equals "ABC". When one text is a prefix of the
// other, the shorter one is less, so "ab" < "abc".
int compareText(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(upper(a[i]));
    unsigned char y = static_cast<unsigned char>(upper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The cross-type order used by compareValues. Empty values never reach it, because compareValues
// handles them first.
int typeRank(const Value& v) {
  switch (v.kind) {
    case Value::Kind::Number: return 0;
    case Value::Kind::Text: return 1;
    case Value::Kind::Boolean: return 2;
    default: return 3;
  }
}

// A sum or difference that cancels to within rounding noise of its operands is exactly 0: what
// the user sees for 0.1+0.2-0.3.
double approxAdd(double a, double b) {
  // Only operands of opposite sign can cancel. For example, 0.30000000000000004 + (-0.3) passes
  // approxEqual and yields exactly 0 rather than about 5.55e-17.
  if (((a < 0 && b > 0) || (a > 0 && b < 0)) && approxEqual(a, -b)) return 0;
  return a + b;
}

// Both operands are coerced first, so text such as "2" counts, and the first operand that fails
// supplies the error. Results pass through numberResult, so an infinite or NaN result becomes
// #NUM!.
Value arithmetic(Op op, const Value& a, const Value& b) {
  double x = 0, y = 0;
  Value error;
  if (!toNumber(a, x, error)) return error;
  if (!toNumber(b, y, error)) return error;
  switch (op) {
    case Op::Add: return numberResult(approxAdd(x, y));
    case Op::Sub: return numberResult(approxAdd(x, -y));
    case Op::Mul: return numberResult(x * y);
    case Op::Div:
      if (y == 0) return Value::err(ErrorCode::Div0);
      return numberResult(x / y);
    default:  // Pow
      // 0^0 and 0 to a negative power are decided here, before pow runs.
      if (x == 0 && y == 0) return Value::err(ErrorCode::Num);
      if (x == 0 && y < 0) return Value::err(ErrorCode::Div0);
      return numberResult(std::pow(x, y));
  }
}

Value binaryScalar(Op op, const Value& a, const Value& b) {
  // The left operand's error wins when both sides are errors, so comparisons and concatenation
  // never see an error value.
  if (a.isError()) return a;
  if (b.isError()) return b;
  switch (op) {
    case Op::Concat: {
      std::string x, y;
      Value error;
      // The results are not checked because both operands are already known not to be errors, and
      // toText fails only on errors.
      toText(a, x, error);
      toText(b, y, error);
      if (x.size() + y.size() > kMaxTextLength) return Value::err(ErrorCode::Value, "text too long");
      x += y;
      return Value::str(std::move(x));
    }
    case Op::Eq: return Value::boolean(compareValues(a, b) == 0);
    case Op::Ne: return Value::boolean(compareValues(a, b) != 0);
    case Op::Lt: return Value::boolean(compareValues(a, b) < 0);
    case Op::Gt: return Value::boolean(compareValues(a, b) > 0);
    case Op::Le: return Value::boolean(compareValues(a, b) <= 0);
    case Op::Ge: return Value::boolean(compareValues(a, b) >= 0);
    default: return arithmetic(op, a, b);
  }
}

// Percent divides by 100. Text that is not numeric answers the #VALUE! from toNumber.
Value unaryScalar(Op op, const Value& a) {
  double x = 0;
  Value error;
  if (!toNumber(a, x, error)) return error;
  return op == Op::Neg ? Value::num(-x) : Value::num(x / 100);
}

// Element-by-element results larger than this are refused: a whole-sheet range times a number
// would otherwise try to hold billions of values.
constexpr std::int64_t kMaxArrayCells = 1 << 20;

Value tooLarge() { return Value::err(ErrorCode::Value, "range too large for element-wise evaluation"); }

// Holds references to the program, the literal slots and the context, so it lives only for one
// run(). The stack is reserved up front from the program's maxStack.
class Machine {
 public:
  Machine(const Program& p, std::span<const Value> literals, const EvalContext& ctx)
      : p_(p), literals_(literals), ctx_(ctx) {
    stack_.reserve(p.maxStack + 1);
  }

  Value run() {
    for (const Instr& in : p_.code) {
      switch (in.op) {
        // Literal reads the per-formula slot filled by takeLiterals, while Const reads a value
        // stored in the program itself. This is what lets one cached program serve many literal
        // values.
        case Op::Literal: pushScalar(literals_[in.arg]); break;
        case Op::Const: pushScalar(p_.consts[in.arg]); break;
        case Op::Array: {
          Operand& o = stack_.emplace_back();
          o.form = Operand::Form::Array;
          o.array = p_.arrays[in.arg];
          break;
        }
        case Op::Ref: {
          Operand& o = stack_.emplace_back();
          o.form = Operand::Form::Range;
          o.ref = &p_.refs[in.arg];
          break;
        }
        case Op::Missing: stack_.emplace_back().form = Operand::Form::Missing; break;
        case Op::Neg:
        case Op::Percent: unary(in.op); break;
        case Op::Call: {
          std::size_t argc = in.arg;
          // The arguments are the top argc operands, in written order, viewed in place without
          // copying.
          std::span<Operand> args(stack_.data() + stack_.size() - argc, argc);
          Value result;
          // An unknown name becomes #NAME! only when the call is evaluated, not when the formula
          // is read.
          if (in.fn == kUnknownFunction) {
            result = Value::err(ErrorCode::Name, "unknown function");
          } else {
            CallArgs call(args, ctx_, p_);
            result = functionAt(in.fn).impl(call);
          }
          // The arguments are popped only after the function returns, because `args` points into
          // the stack.
          stack_.resize(stack_.size() - argc);
          pushScalar(std::move(result));
          break;
        }
        default: binary(in.op); break;
      }
    }
    if (stack_.empty()) return Value::err(ErrorCode::Value, "empty formula");
    Value v = top(0);
    // An empty final value, such as =A1 with A1 empty, answers the number 0. A multi-cell range in
    // final position answers #VALUE! through top, and an array answers its first element.
    if (v.isEmpty()) return Value::num(0);
    return v;
  }

 private:
  void pushScalar(Value v) {
    Operand& o = stack_.emplace_back();
    o.value = std::move(v);
  }

  // The value of a stack operand in a scalar position.
  Value top(std::size_t fromTop) {
    Operand& o = stack_[stack_.size() - 1 - fromTop];
    CallArgs view(std::span<Operand>(&o, 1), ctx_, p_);
    return view.scalar(0);
  }

  // A 1x1 range counts as a scalar, but an Array always counts as multi, even with one element.
  bool isMulti(const Operand& o) const {
    return (o.form == Operand::Form::Range && !o.ref->isCell()) || o.form == Operand::Form::Array;
  }

  // A single row or column repeats across the other dimension. A 1x3 operand asked for r=1 reads
  // row 0, while a 2-row operand asked for row 2 of a 3-row result gives #N/A.
  Value elementOf(const Operand& o, std::int32_t r, std::int32_t c) {
    std::int32_t rows = o.rows(), cols = o.cols();
    if (rows == 1) r = 0;
    if (cols == 1) c = 0;
    if (r >= rows || c >= cols) return Value::err(ErrorCode::NA);
    CallArgs view(std::span<Operand>(const_cast<Operand*>(&o), 1), ctx_, p_);
    return view.element(0, r, c);
  }

  void unary(Op op) {
    Operand& o = stack_.back();
    if (!isMulti(o)) {
      Value v = top(0);
      // Resets the whole operand before storing the value, so a former Range or Array form does
      // not stay with its pointer.
      o = Operand();
      o.value = v.isError() ? std::move(v) : unaryScalar(op, v);
      return;
    }
    // The cell count is computed in 64 bits because each dimension can span a whole sheet.
    if (static_cast<std::int64_t>(o.rows()) * o.cols() > kMaxArrayCells) {
      o = Operand();
      o.value = tooLarge();
      return;
    }
    auto out = std::make_shared<ArrayValue>();
    out->rows = o.rows();
    out->cols = o.cols();
    for (std::int32_t r = 0; r < out->rows; ++r)
      for (std::int32_t c = 0; c < out->cols; ++c) {
        Value v = elementOf(o, r, c);
        out->cells.push_back(v.isError() ? std::move(v) : unaryScalar(op, v));
      }
    o = Operand();
    o.form = Operand::Form::Array;
    o.array = std::move(out);
  }

  void binary(Op op) {
    Operand& a = stack_[stack_.size() - 2];
    Operand& b = stack_.back();
    // top(1) is the left operand and top(0) the right. The pair collapses into one scalar in the
    // left operand's slot.
    if (!isMulti(a) && !isMulti(b)) {
      Value result = binaryScalar(op, top(1), top(0));
      stack_.pop_back();
      stack_.back() = Operand();
      stack_.back().value = std::move(result);
      return;
    }
    // Element by element; a single row or column stretches, cells outside the other are #N/A.
    auto out = std::make_shared<ArrayValue>();
    // A 2x1 range plus a 1x3 array gives a 2x3 result, in which each cell pairs row r of the first
    // operand with column c of the second.
    out->rows = std::max(a.rows(), b.rows());
    out->cols = std::max(a.cols(), b.cols());
    // The cap is checked before any cell is allocated, and the whole binary expression becomes a
    // single #VALUE!.
    if (static_cast<std::int64_t>(out->rows) * out->cols > kMaxArrayCells) {
      stack_.pop_back();
      stack_.back() = Operand();
      stack_.back().value = tooLarge();
      return;
    }
    out->cells.reserve(static_cast<std::size_t>(out->rows) * out->cols);
    for (std::int32_t r = 0; r < out->rows; ++r)
      for (std::int32_t c = 0; c < out->cols; ++c)
        out->cells.push_back(binaryScalar(op, elementOf(a, r, c), elementOf(b, r, c)));
    stack_.pop_back();
    stack_.back() = Operand();
    stack_.back().form = Operand::Form::Array;
    stack_.back().array = std::move(out);
  }

  const Program& p_;
  std::span<const Value> literals_;
  const EvalContext& ctx_;
  std::vector<Operand> stack_;
};

}  // namespace

std::int32_t Operand::rows() const {
  // Range bounds are inclusive, so rows 3..5 count 3 rows.
  if (form == Form::Range) return ref->row2 - ref->row1 + 1;
  if (form == Form::Array) return array->rows;
  return 1;
}

std::int32_t Operand::cols() const {
  if (form == Form::Range) return ref->col2 - ref->col1 + 1;
  if (form == Form::Array) return array->cols;
  return 1;
}

bool approxEqual(double a, double b) {
  // Exact equality is tested first, so 0 == 0 and equal infinities match. Otherwise a zero or
  // non-finite side never matches, and the gap must be under 2^-44 of both magnitudes.
  if (a == b) return true;
  if (a == 0 || b == 0 || !std::isfinite(a) || !std::isfinite(b)) return false;
  constexpr double kTolerance = 0x1p-44;
  double d = std::fabs(a - b);
  return d < std::fabs(a) * kTolerance && d < std::fabs(b) * kTolerance;
}

Value numberResult(double d) {
  if (!std::isfinite(d)) return Value::err(ErrorCode::Num);
  return Value::num(d);
}

// Empty counts as 0 and a boolean as its stored 0 or 1. Text converts only when parseNumericText
// accepts it; otherwise the result is #VALUE!.
bool toNumber(const Value& v, double& out, Value& error) {
  switch (v.kind) {
    case Value::Kind::Number:
    case Value::Kind::Boolean: out = v.number; return true;
    case Value::Kind::Empty: out = 0; return true;
    case Value::Kind::Text:
      if (parseNumericText(v.text, out)) return true;
      error = Value::err(ErrorCode::Value, "text is not a number");
      return false;
    case Value::Kind::Error: error = v; return false;
  }
  return false;
}

bool toText(const Value& v, std::string& out, Value& error) {
  switch (v.kind) {
    // Numbers use the General format, so 1/3 becomes text of at most 15 significant digits.
    case Value::Kind::Number: out = generalNumberText(v.number); return true;
    case Value::Kind::Boolean: out = v.boolValue() ? "TRUE" : "FALSE"; return true;
    case Value::Kind::Empty: out.clear(); return true;
    case Value::Kind::Text: out = v.text; return true;
    case Value::Kind::Error: error = v; return false;
  }
  return false;
}

bool toBoolean(const Value& v, bool& out, Value& error) {
  switch (v.kind) {
    case Value::Kind::Number:
    case Value::Kind::Boolean: out = v.number != 0; return true;
    case Value::Kind::Empty: out = false; return true;
    case Value::Kind::Text:
      // "true" and "True" are accepted like "TRUE", because compareText ignores case.
      if (compareText(v.text, "TRUE") == 0) return out = true, true;
      if (compareText(v.text, "FALSE") == 0) return out = false, true;
      error = Value::err(ErrorCode::Value, "text is not a logical value");
      return false;
    case Value::Kind::Error: error = v; return false;
  }
  return false;
}

int compareValues(const Value& a, const Value& b) {
  if (a.isEmpty() && b.isEmpty()) return 0;
  if (a.isEmpty()) {
    // Against text, empty acts as the empty text: it equals "" and is less than any other text.
    // Against a boolean it acts as FALSE, and otherwise as 0.
    if (b.isText()) return b.text.empty() ? 0 : -1;
    return compareValues(b.isBoolean() ? Value::boolean(false) : Value::num(0), b);
  }
  // The mirrored case flips the sign of the comparison.
  if (b.isEmpty()) return -compareValues(b, a);
  int ra = typeRank(a), rb = typeRank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  if (a.isText()) return compareText(a.text, b.text);
  // Numbers within approxEqual compare equal, so 0.1+0.2 = 0.3 is TRUE.
  if (approxEqual(a.number, b.number)) return 0;
  return a.number < b.number ? -1 : 1;
}

Value CallArgs::cell(const RefOperand& ref, std::int32_t r, std::int32_t c) const {
  // Cells past the sheet's last row or column read as empty without asking the host. A negative
  // sheet index stands for the formula's own sheet and is passed as an empty name.
  if (ref.row1 + r >= kMaxRows || ref.col1 + c >= kMaxColumns) return {};
  std::string_view sheet = ref.sheet < 0 ? std::string_view() : std::string_view(program_.sheets[ref.sheet]);
  return ctx_.cellValue(sheet, ref.row1 + r, ref.col1 + c);
}

Value CallArgs::scalar(std::size_t i) const {
  if (i >= args_.size()) return {};
  const Operand& o = args_[i];
  switch (o.form) {
    case Operand::Form::Scalar: return o.value;
    case Operand::Form::Missing: return {};
    // An array with no cells reads as the empty value.
    case Operand::Form::Array: return o.array->cells.empty() ? Value() : o.array->cells.front();
    case Operand::Form::Range:
      if (!o.ref->isCell()) return Value::err(ErrorCode::Value, "a range where one value is needed");
      return cell(*o.ref, 0, 0);
  }
  return {};
}

Value CallArgs::element(std::size_t i, std::int32_t r, std::int32_t c) const {
  const Operand& o = args_[i];
  switch (o.form) {
    case Operand::Form::Range: return cell(*o.ref, r, c);
    case Operand::Form::Array: return o.array->at(r, c);
    // Covers Scalar and Missing, which both read as one value.
    default: return scalar(i);
  }
}

bool CallArgs::number(std::size_t i, double& out, Value& error) const {
  return toNumber(scalar(i), out, error);
}

// whenMissing applies only to an omitted argument. An argument that is present but empty still
// coerces to 0.
bool CallArgs::number(std::size_t i, double& out, Value& error, double whenMissing) const {
  if (missing(i)) {
    out = whenMissing;
    return true;
  }
  return toNumber(scalar(i), out, error);
}

bool CallArgs::text(std::size_t i, std::string& out, Value& error) const {
  return toText(scalar(i), out, error);
}

bool CallArgs::boolean(std::size_t i, bool& out, Value& error) const {
  return toBoolean(scalar(i), out, error);
}

bool CallArgs::forEachIn(std::size_t i, ValueVisitor f) const {
  const Operand& o = args_[i];
  switch (o.form) {
    // `direct` is true only for Scalar and Missing arguments. Array elements and range cells come
    // with false; ranges are walked row by row and read through the context.
    case Operand::Form::Scalar: return f(o.value, true);
    case Operand::Form::Missing: return f(Value(), true);
    case Operand::Form::Array:
      for (const Value& v : o.array->cells)
        if (!f(v, false)) return false;
      return true;
    case Operand::Form::Range:
      for (std::int32_t r = 0; r <= o.ref->row2 - o.ref->row1; ++r)
        for (std::int32_t c = 0; c <= o.ref->col2 - o.ref->col1; ++c)
          if (!f(cell(*o.ref, r, c), false)) return false;
      return true;
  }
  return true;
}

bool CallArgs::forEach(std::size_t first, ValueVisitor f) const {
  for (std::size_t i = first; i < args_.size(); ++i)
    if (!forEachIn(i, f)) return false;
  return true;
}

// Builds a fresh Machine for each evaluation, so no stack state carries over between runs.
Value run(const Program& program, std::span<const Value> literals, const EvalContext& ctx) {
  return Machine(program, literals, ctx).run();
}

}  // namespace formula::detail
