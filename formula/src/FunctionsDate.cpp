// Dates as serial numbers in the 1900 system: 1 is 1900-01-01, and 60 is the 29th of February
// 1900, a day that did not exist but that the spreadsheet's calendar has always counted.
#include <cstdint>

#include "FunctionGroups.h"

namespace formula::detail {

namespace {

constexpr double kMaxSerial = 2958465;  // 9999-12-31

// Counts days from a fixed epoch for a proleptic Gregorian date. The year is counted from March so
// the leap day falls last, and years group into 400-year eras. Only differences of its results are
// used here.
std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
  y -= m <= 2;
  std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  std::int64_t yoe = y - era * 400;
  std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t& y, std::int64_t& m, std::int64_t& d) {
  z += 719468;
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  std::int64_t doe = z - era * 146097;
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = yoe + era * 400 + (m <= 2);
}

// Serial of the first day of a month (month 1..12).
std::int64_t serialOfFirst(std::int64_t y, std::int64_t m) {
  // January 1900 gives days(1900-01-01) minus days(1899-12-31), which is 1. March 1900 subtracts
  // days(1899-12-30) instead and gives 61, which leaves serial 60 for the extra February day.
  std::int64_t days = daysFromCivil(y, m, 1);
  bool beforeMarch1900 = y < 1900 || (y == 1900 && m < 3);
  return days - daysFromCivil(1899, 12, beforeMarch1900 ? 31 : 30);
}

void normaliseMonth(std::int64_t& y, std::int64_t& m) {
  // Folds any month count into 1..12 with floor division, negative totals included: (2024, 14)
  // becomes (2025, 2) and (2024, 0) becomes (2023, 12).
  std::int64_t total = y * 12 + (m - 1);
  y = total >= 0 ? total / 12 : -((-total + 11) / 12);
  m = total - y * 12 + 1;
}

void dateOfSerial(std::int64_t s, std::int64_t& y, std::int64_t& m, std::int64_t& d) {
  // Uses the same bases as serialOfFirst, with serial 0 and serial 60 handled apart. For example,
  // 61 becomes 1900-03-01.
  if (s == 0) {
    y = 1900, m = 1, d = 0;
  } else if (s == 60) {
    y = 1900, m = 2, d = 29;
  } else {
    civilFromDays(daysFromCivil(1899, 12, s < 60 ? 31 : 30) + s, y, m, d);
  }
}

bool serialArg(CallArgs& a, std::size_t i, std::int64_t& out, Value& e) {
  double s = 0;
  if (!a.number(i, s, e)) return false;
  // Accepts up to one past the last serial, and the cast drops any fraction. datePart then rejects
  // the resulting kMaxSerial + 1.
  if (s < 0 || s > kMaxSerial + 1) return e = errorValue(ErrorCode::Num), false;
  out = static_cast<std::int64_t>(s);
  return true;
}

Value serialResult(std::int64_t s) {
  if (s < 0 || s > kMaxSerial) return errorValue(ErrorCode::Num);
  return Value::num(static_cast<double>(s));
}

Value fnDate(CallArgs& a) {
  double y = 0, m = 0, d = 0;
  Value e;
  if (!a.number(0, y, e) || !a.number(1, m, e) || !a.number(2, d, e)) return e;
  // A year below 1900 is an offset from 1900, so DATE(99,1,1) falls in 1999. Month and day may
  // overflow, or be zero or negative.
  y = std::trunc(y), m = std::trunc(m), d = std::trunc(d);
  if (y < 0 || y >= 10000 || std::fabs(m) > 1e6 || std::fabs(d) > 1e8) return errorValue(ErrorCode::Num);
  if (y < 1900) y += 1900;
  auto yy = static_cast<std::int64_t>(y), mm = static_cast<std::int64_t>(m);
  // Months roll into years first, then the day is added to the first of the month. So
  // DATE(2024,3,0) is the last day of February.
  normaliseMonth(yy, mm);
  if (yy < 1899) return errorValue(ErrorCode::Num);
  return serialResult(serialOfFirst(yy, mm) + static_cast<std::int64_t>(d) - 1);
}

// Part 0 gives the year, 1 the month and 2 the day. Serial 0 gives day 0 of January 1900.
template <int Part>
Value datePart(CallArgs& a) {
  std::int64_t s = 0, y = 0, m = 0, d = 0;
  Value e;
  if (!serialArg(a, 0, s, e)) return e;
  if (s > kMaxSerial) return errorValue(ErrorCode::Num);
  dateOfSerial(s, y, m, d);
  return Value::num(static_cast<double>(Part == 0 ? y : (Part == 1 ? m : d)));
}

template <bool EndOfMonth>
Value monthShift(CallArgs& a) {
  std::int64_t s = 0, y = 0, m = 0, d = 0;
  double months = 0;
  Value e;
  if (!serialArg(a, 0, s, e) || !a.number(1, months, e)) return e;
  if (std::fabs(months) > 1e6) return errorValue(ErrorCode::Num);
  dateOfSerial(s, y, m, d);
  m += static_cast<std::int64_t>(std::trunc(months));
  normaliseMonth(y, m);
  if (y < 1900) return errorValue(ErrorCode::Num);
  // The day is clamped to the target month's length, measured as the gap between two month firsts.
  // EDATE of 2024-01-31 plus one month gives 2024-02-29, and February 1900 counts 29 days.
  std::int64_t first = serialOfFirst(y, m);
  std::int64_t ny = y, nm = m + 1;
  normaliseMonth(ny, nm);
  std::int64_t daysInMonth = serialOfFirst(ny, nm) - first;
  if (EndOfMonth) return serialResult(first + daysInMonth - 1);
  return serialResult(first + std::min(d, daysInMonth) - 1);
}

}  // namespace

void addDateFunctions(std::vector<FunctionInfo>& t) {
  t.insert(t.end(), {
      {"DATE", 3, 3, fnDate},
      {"YEAR", 1, 1, datePart<0>},
      {"MONTH", 1, 1, datePart<1>},
      {"DAY", 1, 1, datePart<2>},
      {"EDATE", 2, 2, monthShift<false>},
      {"EOMONTH", 2, 2, monthShift<true>},
  });
}

}  // namespace formula::detail
