// Conditions, logical aggregates, value tests and conversions.
#include "FunctionGroups.h"
#include "formula/ValueText.h"

namespace formula::detail {

namespace {

Value fnIf(CallArgs& a) {
  bool c = false;
  Value e;
  // The condition's error is returned. A false condition with no third argument gives FALSE.
  if (!a.boolean(0, c, e)) return e;
  if (c) return a.scalar(1);
  if (a.size() < 3) return Value::boolean(false);
  return a.scalar(2);
}

enum class Logic { And, Or, Xor };

template <Logic L>
Value logicFn(CallArgs& a) {
  // Empty direct arguments are skipped, and other direct arguments coerce to booleans; a failed
  // coercion stops with its error. Range cells count only as numbers or booleans, nonzero being
  // true. XOR flips on each true value, so it is true for an odd count.
  bool any = false, result = L == Logic::And;
  Value e;
  bool ok = a.forEach(0, [&](const Value& v, bool direct) {
    if (v.isError()) return e = v, false;
    bool b = false;
    if (direct) {
      if (v.isEmpty()) return true;
      if (!toBoolean(v, b, e)) return false;
    } else if (v.isNumber() || v.isBoolean()) {
      b = v.number != 0;
    } else {
      return true;
    }
    any = true;
    if constexpr (L == Logic::And) result = result && b;
    else if constexpr (L == Logic::Or) result = result || b;
    else result = result != b;
    return true;
  });
  if (!ok) return e;
  // Nothing counted, as with AND over a range of only text, gives #VALUE!.
  if (!any) return errorValue(ErrorCode::Value);
  return Value::boolean(result);
}

Value fnNot(CallArgs& a) {
  bool b = false;
  Value e;
  if (!a.boolean(0, b, e)) return e;
  return Value::boolean(!b);
}

Value fnIfError(CallArgs& a) {
  Value v = a.scalar(0);
  return v.isError() ? a.scalar(1) : v;
}

Value fnIfNa(CallArgs& a) {
  Value v = a.scalar(0);
  return v.isError() && v.error == ErrorCode::NA ? a.scalar(1) : v;
}

Value fnChoose(CallArgs& a) {
  double i = 0;
  Value e;
  if (!a.number(0, i, e)) return e;
  i = std::trunc(i);
  // Argument 0 is the index itself, so valid indexes run 1..size-1. CHOOSE(2,"a","b") has three
  // arguments and gives "b", while 3 gives #VALUE!.
  if (i < 1 || i >= static_cast<double>(a.size())) return errorValue(ErrorCode::Value);
  return a.scalar(static_cast<std::size_t>(i));
}

Value fnTrue(CallArgs&) { return Value::boolean(true); }
Value fnFalse(CallArgs&) { return Value::boolean(false); }
Value fnNa(CallArgs&) { return errorValue(ErrorCode::NA); }

template <Value::Kind K>
Value isKind(CallArgs& a) { return Value::boolean(a.scalar(0).kind == K); }

Value fnIsNa(CallArgs& a) {
  Value v = a.scalar(0);
  return Value::boolean(v.isError() && v.error == ErrorCode::NA);
}

Value fnN(CallArgs& a) {
  // A range gives its top-left cell. Numbers and booleans keep their number, errors pass through,
  // and anything else is 0.
  Value v = a.operand(0).form == Operand::Form::Range ? a.element(0, 0, 0) : a.scalar(0);
  if (v.isError()) return v;
  if (v.isNumber() || v.isBoolean()) return Value::num(v.number);
  return Value::num(0);
}

Value fnValue(CallArgs& a) {
  Value v = a.scalar(0);
  // Empty reads as 0 and numeric text is parsed. Booleans and other text give #VALUE!.
  if (v.isError() || v.isNumber()) return v;
  if (v.isEmpty()) return Value::num(0);
  double d = 0;
  if (v.isText() && parseNumericText(v.text, d)) return Value::num(d);
  return errorValue(ErrorCode::Value);
}

}  // namespace

void addLogicFunctions(std::vector<FunctionInfo>& t) {
  t.insert(t.end(), {
      {"IF", 1, 3, fnIf},
      {"AND", 1, kVariadic, logicFn<Logic::And>},
      {"OR", 1, kVariadic, logicFn<Logic::Or>},
      {"XOR", 1, kVariadic, logicFn<Logic::Xor>},
      {"NOT", 1, 1, fnNot},
      {"IFERROR", 2, 2, fnIfError},
      {"IFNA", 2, 2, fnIfNa},
      {"CHOOSE", 2, kVariadic, fnChoose},
      {"TRUE", 0, 0, fnTrue},
      {"FALSE", 0, 0, fnFalse},
      {"ISNUMBER", 1, 1, isKind<Value::Kind::Number>},
      {"ISTEXT", 1, 1, isKind<Value::Kind::Text>},
      {"ISBLANK", 1, 1, isKind<Value::Kind::Empty>},
      {"ISERROR", 1, 1, isKind<Value::Kind::Error>},
      {"ISNA", 1, 1, fnIsNa},
      {"NA", 0, 0, fnNa},
      {"N", 1, 1, fnN},
      {"VALUE", 1, 1, fnValue},
  });
}

}  // namespace formula::detail
