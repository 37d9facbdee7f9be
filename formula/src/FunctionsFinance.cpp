// Time value of money: annuities, net present value, internal rate of return.
#include "FunctionGroups.h"

namespace formula::detail {

namespace {

// Reads the numeric arguments [0, n) with defaults for the optional tail.
template <std::size_t N>
bool numbers(CallArgs& a, double (&out)[N], const double (&defaults)[N], Value& e) {
  // Stops at the first argument that fails to convert and leaves its error in `e`. A missing
  // optional argument takes its entry from `defaults`.
  for (std::size_t i = 0; i < N; ++i)
    if (!a.number(i, out[i], e, defaults[i])) return false;
  return true;
}

// Money paid out is negative, and type 1 moves each payment one period earlier. At a zero rate it
// is a plain sum: pv 100, pmt 10 and nper 5 give -150.
double fvOf(double rate, double nper, double pmt, double pv, double type) {
  if (rate == 0) return -(pv + pmt * nper);
  double g = std::pow(1 + rate, nper);
  return -(pv * g + pmt * (1 + rate * type) * (g - 1) / rate);
}

// The payment that carries pv to -fv over nper periods. At rate 0 it is -(pv + fv) / nper, so pv
// 1000 over 10 periods gives -100.
double pmtOf(double rate, double nper, double pv, double fv, double type) {
  if (rate == 0) return -(pv + fv) / nper;
  double g = std::pow(1 + rate, nper);
  return -(rate * (fv + pv * g)) / ((1 + rate * type) * (g - 1));
}

// Interest is the balance owed before payment `per`, times the rate. In period 1 that balance is
// pv, or nothing when payments come at the start. Later periods take the balance from fvOf over
// the earlier periods.
double ipmtOf(double rate, double per, double nper, double pv, double fv, double type) {
  double pmt = pmtOf(rate, nper, pv, fv, type);
  double interest;
  if (per == 1) interest = type != 0 ? 0 : -pv;
  else if (type != 0) interest = fvOf(rate, per - 2, pmt, pv, 1) - pmt;
  else interest = fvOf(rate, per - 1, pmt, pv, 0);
  return interest * rate;
}

Value fnPmt(CallArgs& a) {
  double v[5];
  Value e;
  if (!numbers(a, v, {0, 0, 0, 0, 0}, e)) return e;
  if (v[1] == 0) return errorValue(ErrorCode::Num);
  return numberResult(pmtOf(v[0], v[1], v[2], v[3], v[4] != 0));
}

Value fnPv(CallArgs& a) {
  double v[5];
  Value e;
  if (!numbers(a, v, {0, 0, 0, 0, 0}, e)) return e;
  double rate = v[0], nper = v[1], pmt = v[2], fv = v[3], type = v[4] != 0;
  // Solves the same annuity equation as fvOf for pv. At rate 0, PV(0,10,-100) is 1000.
  if (rate == 0) return numberResult(-(fv + pmt * nper));
  double g = std::pow(1 + rate, nper);
  return numberResult(-(fv + pmt * (1 + rate * type) * (g - 1) / rate) / g);
}

Value fnFv(CallArgs& a) {
  double v[5];
  Value e;
  if (!numbers(a, v, {0, 0, 0, 0, 0}, e)) return e;
  return numberResult(fvOf(v[0], v[1], v[2], v[3], v[4] != 0));
}

Value fnNper(CallArgs& a) {
  double v[5];
  Value e;
  if (!numbers(a, v, {0, 0, 0, 0, 0}, e)) return e;
  double rate = v[0], pmt = v[1], pv = v[2], fv = v[3], type = v[4] != 0;
  if (rate == 0) {
    if (pmt == 0) return errorValue(ErrorCode::Num);
    return numberResult(-(pv + fv) / pmt);
  }
  // Solves (1+rate)^n = num / den. The ratio must be positive and the rate above -1 for both
  // logarithms to exist.
  double num = pmt * (1 + rate * type) - fv * rate;
  double den = pmt * (1 + rate * type) + pv * rate;
  if (den == 0 || num / den <= 0 || rate <= -1) return errorValue(ErrorCode::Num);
  return numberResult(std::log(num / den) / std::log(1 + rate));
}

Value fnRate(CallArgs& a) {
  double v[6];
  Value e;
  if (!numbers(a, v, {0, 0, 0, 0, 0, 0.1}, e)) return e;
  // Newton's method starts from the sixth argument, default 0.1. f(r) is zero when the payments
  // carry pv to -fv.
  double nper = v[0], pmt = v[1], pv = v[2], fv = v[3], type = v[4] != 0, r = v[5];
  if (nper <= 0) return errorValue(ErrorCode::Num);
  // Newton's method on the annuity equation; the spreadsheet gives up after a few dozen steps.
  for (int i = 0; i < 100; ++i) {
    double f, df;
    // The general form divides by r, so near zero f and its derivative take their limits at r = 0.
    if (std::fabs(r) < 1e-10) {
      f = pv + pmt * nper + fv;
      df = pv * nper + pmt * nper * (nper - 1) / 2 + pmt * type * nper;
    } else {
      double g = std::pow(1 + r, nper);
      double dg = nper * std::pow(1 + r, nper - 1);
      f = pv * g + pmt * (1 + r * type) * (g - 1) / r + fv;
      df = pv * dg + pmt * type * (g - 1) / r + pmt * (1 + r * type) * (dg * r - (g - 1)) / (r * r);
    }
    if (df == 0 || !std::isfinite(f) || !std::isfinite(df)) return errorValue(ErrorCode::Num);
    double next = r - f / df;
    // A step to -1 or below would make 1 + r non-positive, so it is replaced by the midpoint of r
    // and -1.
    if (next <= -1) next = (r - 1) / 2;
    if (std::fabs(next - r) < 1e-12 * std::max(1.0, std::fabs(r))) return numberResult(next);
    r = next;
  }
  return errorValue(ErrorCode::Num);
}

Value fnNpv(CallArgs& a) {
  double rate = 0;
  Value e;
  if (!a.number(0, rate, e)) return e;
  std::vector<double> xs;
  if (!collectNumbers(a, 1, xs, e)) return e;
  // Checked after the arguments so their errors come first. The first flow is discounted one whole
  // period: NPV(0.1, 110) is 100.
  if (rate == -1) return errorValue(ErrorCode::Div0);
  double npv = 0, d = 1;
  for (double x : xs) {
    d *= 1 + rate;
    npv += x / d;
  }
  return numberResult(npv);
}

Value fnIrr(CallArgs& a) {
  std::vector<double> xs;
  Value e;
  // Direct values are coerced, while text and booleans in ranges are skipped. An error stops the
  // scan.
  bool ok = a.forEachIn(0, [&](const Value& v, bool direct) {
    if (v.isError()) return e = v, false;
    if (v.isNumber() || direct) {
      double d = 0;
      if (!toNumber(v, d, e)) return false;
      xs.push_back(d);
    }
    return true;
  });
  if (!ok) return e;
  double r = 0.1;
  if (!a.number(1, r, e, 0.1)) return e;
  bool pos = false, neg = false;
  for (double x : xs) pos |= x > 0, neg |= x < 0;
  // Without both an inflow and an outflow, NPV never crosses zero and no rate exists.
  if (!pos || !neg) return errorValue(ErrorCode::Num);
  for (int i = 0; i < 100; ++i) {
    // f is NPV at r with the first flow undiscounted (t = 0), and df is its derivative. For
    // example, {-100, 110} settles at r = 0.1.
    double f = 0, df = 0, d = 1;
    for (std::size_t t = 0; t < xs.size(); ++t) {
      f += xs[t] / d;
      df -= static_cast<double>(t) * xs[t] / (d * (1 + r));
      d *= 1 + r;
    }
    if (df == 0 || !std::isfinite(f)) return errorValue(ErrorCode::Num);
    double next = r - f / df;
    if (next <= -1) next = (r - 1) / 2;
    if (std::fabs(next - r) < 1e-12 * std::max(1.0, std::fabs(r))) return numberResult(next);
    r = next;
  }
  return errorValue(ErrorCode::Num);
}

Value fnIpmt(CallArgs& a) {
  double v[6];
  Value e;
  if (!numbers(a, v, {0, 0, 0, 0, 0, 0}, e)) return e;
  // The period is truncated and must lie within 1..nper. nper 0 is refused before pmtOf divides by
  // it.
  double per = std::trunc(v[1]);
  if (per < 1 || per > v[2] || v[2] == 0) return errorValue(ErrorCode::Num);
  return numberResult(ipmtOf(v[0], per, v[2], v[3], v[4], v[5] != 0));
}

Value fnPpmt(CallArgs& a) {
  double v[6];
  Value e;
  if (!numbers(a, v, {0, 0, 0, 0, 0, 0}, e)) return e;
  double per = std::trunc(v[1]);
  if (per < 1 || per > v[2] || v[2] == 0) return errorValue(ErrorCode::Num);
  double type = v[5] != 0;
  // The principal part is whatever of the payment is not interest.
  return numberResult(pmtOf(v[0], v[2], v[3], v[4], type) - ipmtOf(v[0], per, v[2], v[3], v[4], type));
}

}  // namespace

void addFinanceFunctions(std::vector<FunctionInfo>& t) {
  t.insert(t.end(), {
      {"PMT", 3, 5, fnPmt},
      {"PV", 3, 5, fnPv},
      {"FV", 3, 5, fnFv},
      {"NPER", 3, 5, fnNper},
      {"RATE", 3, 6, fnRate},
      {"NPV", 2, kVariadic, fnNpv},
      {"IRR", 1, 2, fnIrr},
      {"IPMT", 4, 6, fnIpmt},
      {"PPMT", 4, 6, fnPpmt},
  });
}

}  // namespace formula::detail
