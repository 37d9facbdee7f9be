// Arithmetic, rounding, trigonometry and the statistical aggregates.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "FunctionGroups.h"

namespace formula::detail {

double roundToVisible(double x) {
  // %.14e prints one digit before the point and fourteen after. So a product landing just under
  // 267.5 reads back as 267.5. Zero, infinities and NaN return unchanged.
  if (x == 0 || !std::isfinite(x)) return x;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.14e", x);
  return std::strtod(buf, nullptr);
}

double roundDecimal(double x, int digits) {
  // More than 15 places return x unchanged. Below -308 places the result is 0.
  if (digits > 15 || !std::isfinite(x)) return x;
  if (digits < -308) return 0;
  // Negative digits divide by the scale: ROUND(1234,-2) takes y 12.34 and r 12, giving 1200.
  // floor(|y| + 0.5) rounds half away from zero, and the last line turns -0 into 0.
  double scale = std::pow(10.0, std::abs(digits));
  double y = roundToVisible(digits >= 0 ? x * scale : x / scale);
  double r = std::floor(std::fabs(y) + 0.5);
  if (y < 0) r = -r;
  double out = digits >= 0 ? r / scale : r * scale;
  return out == 0 ? 0 : out;
}

bool collectNumbers(const CallArgs& args, std::size_t first, std::vector<double>& out, Value& error) {
  bool ok = true;
  // Errors stop the walk and are reported. Direct arguments coerce through toNumber, which can
  // fail. Range and array cells add only numbers, so text and booleans there are skipped.
  args.forEach(first, [&](const Value& v, bool direct) {
    if (v.isError()) {
      error = v;
      return ok = false;
    }
    if (direct) {
      double d = 0;
      if (!toNumber(v, d, error)) return ok = false;
      out.push_back(d);
    } else if (v.isNumber()) {
      out.push_back(v.number);
    }
    return true;
  });
  return ok;
}

namespace {

using Unary = double (*)(double);

// One numeric argument in, one number out; `domain` refuses arguments with #NUM!.
template <Unary F>
Value unaryMath(CallArgs& a) {
  double x = 0;
  Value e;
  if (!a.number(0, x, e)) return e;
  return numberResult(F(x));
}

double absOf(double x) { return std::fabs(x); }
double expOf(double x) { return std::exp(x); }
double sinOf(double x) { return std::sin(x); }
double cosOf(double x) { return std::cos(x); }
double tanOf(double x) { return std::tan(x); }
double atanOf(double x) { return std::atan(x); }
double asinOf(double x) { return std::asin(x); }
double acosOf(double x) { return std::acos(x); }

Value fnSum(CallArgs& a) {
  double sum = 0;
  Value e;
  bool ok = true;
  // Follows the same rules as collectNumbers, summing as it goes instead of keeping a vector.
  a.forEach(0, [&](const Value& v, bool direct) {
    double d = 0;
    if (v.isError()) return ok = false, e = v, false;
    if (direct) {
      if (!toNumber(v, d, e)) return ok = false;
      sum += d;
    } else if (v.isNumber()) {
      sum += v.number;
    }
    return true;
  });
  if (!ok) return e;
  return numberResult(sum);
}

Value fnProduct(CallArgs& a) {
  std::vector<double> xs;
  Value e;
  if (!collectNumbers(a, 0, xs, e)) return e;
  // No numbers gives 0, not the empty product 1. MIN and MAX likewise give 0.
  if (xs.empty()) return Value::num(0);
  double p = 1;
  for (double x : xs) p *= x;
  return numberResult(p);
}

Value fnMin(CallArgs& a) {
  std::vector<double> xs;
  Value e;
  if (!collectNumbers(a, 0, xs, e)) return e;
  if (xs.empty()) return Value::num(0);
  return Value::num(*std::min_element(xs.begin(), xs.end()));
}

Value fnMax(CallArgs& a) {
  std::vector<double> xs;
  Value e;
  if (!collectNumbers(a, 0, xs, e)) return e;
  if (xs.empty()) return Value::num(0);
  return Value::num(*std::max_element(xs.begin(), xs.end()));
}

Value fnAverage(CallArgs& a) {
  std::vector<double> xs;
  Value e;
  if (!collectNumbers(a, 0, xs, e)) return e;
  // An average of nothing is #DIV/0!, while a median of nothing is #NUM!.
  if (xs.empty()) return errorValue(ErrorCode::Div0);
  double s = 0;
  for (double x : xs) s += x;
  return numberResult(s / static_cast<double>(xs.size()));
}

Value fnMedian(CallArgs& a) {
  std::vector<double> xs;
  Value e;
  if (!collectNumbers(a, 0, xs, e)) return e;
  if (xs.empty()) return errorValue(ErrorCode::Num);
  std::sort(xs.begin(), xs.end());
  std::size_t n = xs.size();
  // An odd count takes the middle value, and an even count averages the two middle ones: {1,2,3,4}
  // gives 2.5.
  return Value::num(n % 2 ? xs[n / 2] : (xs[n / 2 - 1] + xs[n / 2]) / 2);
}

Value variance(CallArgs& a, bool root) {
  std::vector<double> xs;
  Value e;
  if (!collectNumbers(a, 0, xs, e)) return e;
  // Sample variance divides by n - 1, so fewer than two numbers gives #DIV/0!. For {1,3}: mean 2,
  // sum of squares 2, variance 2, and STDEV about 1.414.
  if (xs.size() < 2) return errorValue(ErrorCode::Div0);
  double mean = 0;
  for (double x : xs) mean += x;
  mean /= static_cast<double>(xs.size());
  double ss = 0;
  for (double x : xs) ss += (x - mean) * (x - mean);
  double var = ss / static_cast<double>(xs.size() - 1);
  return numberResult(root ? std::sqrt(var) : var);
}
Value fnVar(CallArgs& a) { return variance(a, false); }
Value fnStdev(CallArgs& a) { return variance(a, true); }

Value fnCount(CallArgs& a) {
  double n = 0;
  // Never fails, since errors are simply not counted. Range cells count only as numbers, while
  // direct booleans and numeric text count too.
  a.forEach(0, [&](const Value& v, bool direct) {
    double d = 0;
    Value e;
    if (v.isNumber() || (direct && (v.isBoolean() || (v.isText() && toNumber(v, d, e))))) ++n;
    return true;
  });
  return Value::num(n);
}

Value fnCountA(CallArgs& a) {
  double n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Absent arguments are skipped. A direct argument always counts, and a range cell counts only
    // when not empty.
    if (a.operand(i).form == Operand::Form::Missing) continue;
    a.forEachIn(i, [&](const Value& v, bool direct) {
      if (direct || !v.isEmpty()) ++n;
      return true;
    });
  }
  return Value::num(n);
}

Value fnSumProduct(CallArgs& a) {
  // Every operand must match the first one's rows and columns, else #VALUE!. Non-numbers multiply
  // as 0 and errors are returned, so {1,2} with {3,4} gives 11.
  std::int32_t rows = a.operand(0).rows(), cols = a.operand(0).cols();
  for (std::size_t i = 1; i < a.size(); ++i)
    if (a.operand(i).rows() != rows || a.operand(i).cols() != cols) return errorValue(ErrorCode::Value);
  double sum = 0;
  for (std::int32_t r = 0; r < rows; ++r)
    for (std::int32_t c = 0; c < cols; ++c) {
      double p = 1;
      for (std::size_t i = 0; i < a.size(); ++i) {
        Value v = a.element(i, r, c);
        if (v.isError()) return v;
        p *= v.isNumber() ? v.number : 0;
      }
      sum += p;
    }
  return numberResult(sum);
}

Value fnAbs(CallArgs& a) { return unaryMath<absOf>(a); }

Value fnSign(CallArgs& a) {
  double x = 0;
  Value e;
  if (!a.number(0, x, e)) return e;
  return Value::num(x > 0 ? 1 : (x < 0 ? -1 : 0));
}

enum class RoundMode { Nearest, Up, Down };

template <RoundMode M>
Value roundFn(CallArgs& a) {
  double x = 0, d = 0;
  Value e;
  if (!a.number(0, x, e) || !a.number(1, d, e, 0)) return e;
  // Digits are truncated and clamped to ±400 before the cast, so huge values cannot overflow the
  // int.
  int digits = static_cast<int>(std::clamp(std::trunc(d), -400.0, 400.0));
  if constexpr (M == RoundMode::Nearest) {
    return numberResult(roundDecimal(x, digits));
  } else {
    if (digits > 15) return Value::num(x);
    double scale = std::pow(10.0, std::abs(digits));
    // Rounding y to 15 digits first means noise such as 11.000000000000002 does not ceil to 12. Up
    // moves away from zero and Down toward it: ROUNDUP(-1.21,1) takes y -12.1 and r 13, giving
    // -1.3.
    double y = roundToVisible(digits >= 0 ? x * scale : x / scale);
    double r = M == RoundMode::Up ? std::ceil(std::fabs(y)) : std::floor(std::fabs(y));
    if (y < 0) r = -r;
    double out = digits >= 0 ? r / scale : r * scale;
    return numberResult(out == 0 ? 0 : out);
  }
}

// With digits defaulting to 0, TRUNC(-2.7) is -2, where INT(-2.7) floors to -3.
Value fnTrunc(CallArgs& a) { return roundFn<RoundMode::Down>(a); }

Value fnInt(CallArgs& a) {
  double x = 0;
  Value e;
  if (!a.number(0, x, e)) return e;
  return numberResult(std::floor(x));
}

Value fnMod(CallArgs& a) {
  double x = 0, y = 0;
  Value e;
  if (!a.number(0, x, e) || !a.number(1, y, e)) return e;
  if (y == 0) return errorValue(ErrorCode::Div0);
  // Floor division gives the remainder the divisor's sign: MOD(-3,2) is 1. A remainder approxEqual
  // to y, left by rounding in the quotient, becomes 0.
  double q = std::floor(x / y);
  double r = x - y * q;
  if (r != 0 && approxEqual(r, y)) r = 0;
  return numberResult(r);
}

Value fnPower(CallArgs& a) {
  double x = 0, y = 0;
  Value e;
  if (!a.number(0, x, e) || !a.number(1, y, e)) return e;
  // 0^0 gives #NUM!, and zero to a negative power gives #DIV/0!.
  if (x == 0 && y == 0) return errorValue(ErrorCode::Num);
  if (x == 0 && y < 0) return errorValue(ErrorCode::Div0);
  return numberResult(std::pow(x, y));
}

Value fnSqrt(CallArgs& a) {
  double x = 0;
  Value e;
  if (!a.number(0, x, e)) return e;
  if (x < 0) return errorValue(ErrorCode::Num);
  return Value::num(std::sqrt(x));
}

Value fnExp(CallArgs& a) { return unaryMath<expOf>(a); }

Value logOf(CallArgs& a, double base) {
  double x = 0;
  Value e;
  if (!a.number(0, x, e)) return e;
  // Bases 10 and e use their own library functions. Otherwise a base of 0 or below gives #NUM!,
  // and base 1, whose logarithm is 0, gives #DIV/0!.
  if (x <= 0) return errorValue(ErrorCode::Num);
  if (base == 10) return Value::num(std::log10(x));
  if (base == std::numbers::e) return Value::num(std::log(x));
  if (base <= 0) return errorValue(ErrorCode::Num);
  if (base == 1) return errorValue(ErrorCode::Div0);
  return numberResult(std::log(x) / std::log(base));
}
Value fnLn(CallArgs& a) { return logOf(a, std::numbers::e); }
Value fnLog10(CallArgs& a) { return logOf(a, 10); }
Value fnLog(CallArgs& a) {
  double base = 10;
  Value e;
  // The base, default 10, is read before logOf reads x, so an error in the base is reported first.
  if (!a.number(1, base, e, 10)) return e;
  return logOf(a, base);
}

Value fnPi(CallArgs&) { return Value::num(std::numbers::pi); }

// Multiples of `s`; the quotient is taken as the user sees it, so FLOOR(0.3,0.1) is 0.3.
template <bool Ceiling>
Value multipleFn(CallArgs& a) {
  double x = 0, s = 0;
  Value e;
  if (!a.number(0, x, e) || !a.number(1, s, e)) return e;
  // A zero step gives 0 for CEILING and #DIV/0! for FLOOR. A positive x with a negative step gives
  // #NUM!.
  if (s == 0) return Ceiling ? Value::num(0) : errorValue(ErrorCode::Div0);
  if (x > 0 && s < 0) return errorValue(ErrorCode::Num);
  double q = x / s;
  // 0.3 / 0.1 computes as 2.9999999999999996. It snaps to 3, so FLOOR keeps three steps instead of
  // two.
  double nearest = std::round(q);
  if (approxEqual(q, nearest)) q = nearest;
  double m = (Ceiling ? std::ceil(q) : std::floor(q)) * s;
  return numberResult(m == 0 ? 0 : m);
}

Value fnSin(CallArgs& a) { return unaryMath<sinOf>(a); }
Value fnCos(CallArgs& a) { return unaryMath<cosOf>(a); }
Value fnTan(CallArgs& a) { return unaryMath<tanOf>(a); }
Value fnAtan(CallArgs& a) { return unaryMath<atanOf>(a); }

template <Unary F>
Value unitInterval(CallArgs& a) {
  double x = 0;
  Value e;
  if (!a.number(0, x, e)) return e;
  // ASIN and ACOS accept only [-1, 1]; anything outside gives #NUM!.
  if (x < -1 || x > 1) return errorValue(ErrorCode::Num);
  return Value::num(F(x));
}

Value fnAtan2(CallArgs& a) {
  double x = 0, y = 0;
  Value e;
  // Arguments come in x, y order and are swapped for std::atan2(y, x). Both zero gives #DIV/0!.
  if (!a.number(0, x, e) || !a.number(1, y, e)) return e;
  if (x == 0 && y == 0) return errorValue(ErrorCode::Div0);
  return Value::num(std::atan2(y, x));
}

double toDegrees(double x) { return x * 180 / std::numbers::pi; }
double toRadians(double x) { return x * std::numbers::pi / 180; }

}  // namespace

void addMathFunctions(std::vector<FunctionInfo>& t) {
  t.insert(t.end(), {
      {"SUM", 1, kVariadic, fnSum},
      {"SUMPRODUCT", 1, kVariadic, fnSumProduct},
      {"PRODUCT", 1, kVariadic, fnProduct},
      {"MIN", 1, kVariadic, fnMin},
      {"MAX", 1, kVariadic, fnMax},
      {"AVERAGE", 1, kVariadic, fnAverage},
      {"COUNT", 1, kVariadic, fnCount},
      {"COUNTA", 1, kVariadic, fnCountA},
      {"MEDIAN", 1, kVariadic, fnMedian},
      {"STDEV", 1, kVariadic, fnStdev},
      {"VAR", 1, kVariadic, fnVar},
      {"ABS", 1, 1, fnAbs},
      {"SIGN", 1, 1, fnSign},
      {"ROUND", 2, 2, roundFn<RoundMode::Nearest>},
      {"ROUNDUP", 2, 2, roundFn<RoundMode::Up>},
      {"ROUNDDOWN", 2, 2, roundFn<RoundMode::Down>},
      {"INT", 1, 1, fnInt},
      {"TRUNC", 1, 2, fnTrunc},
      {"MOD", 2, 2, fnMod},
      {"POWER", 2, 2, fnPower},
      {"SQRT", 1, 1, fnSqrt},
      {"EXP", 1, 1, fnExp},
      {"LN", 1, 1, fnLn},
      {"LOG", 1, 2, fnLog},
      {"LOG10", 1, 1, fnLog10},
      {"PI", 0, 0, fnPi},
      {"CEILING", 2, 2, multipleFn<true>},
      {"FLOOR", 2, 2, multipleFn<false>},
      {"SIN", 1, 1, fnSin},
      {"COS", 1, 1, fnCos},
      {"TAN", 1, 1, fnTan},
      {"ASIN", 1, 1, unitInterval<asinOf>},
      {"ACOS", 1, 1, unitInterval<acosOf>},
      {"ATAN", 1, 1, fnAtan},
      {"ATAN2", 2, 2, fnAtan2},
      {"DEGREES", 1, 1, unaryMath<toDegrees>},
      {"RADIANS", 1, 1, unaryMath<toRadians>},
  });
}

}  // namespace formula::detail
