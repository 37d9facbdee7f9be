// Text functions and TEXT's number formats. Positions and lengths count UTF-8 characters.
#include <cstdio>

#include "FunctionGroups.h"
#include "formula/ValueText.h"

namespace formula::detail {

// Counts every byte that is not a UTF-8 continuation byte (top bits 10), so each ASCII byte and
// each multi-byte lead byte adds one; a two-byte character followed by one ASCII digit counts as
// 2.
std::size_t utf8Length(std::string_view s) {
  std::size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// Returns the byte offset where character number `index` (0-based) begins, counting lead bytes as
// in utf8Length; an index at or past the character count gives s.size(), so callers can use the
// result as an end bound without checking. In "aXb" where X takes two bytes, index 2 gives byte 3.
std::size_t utf8Offset(std::string_view s, std::size_t index) {
  std::size_t i = 0;
  for (; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (index == 0) return i;
      --index;
    }
  }
  return s.size();
}

namespace {

// These map only ASCII letters; bytes of 0x80 and above pass through unchanged, so UPPER and LOWER
// never alter or split a multi-byte UTF-8 sequence.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Length cap for results that can grow past the inputs; over kMaxTextLength bytes it yields
// #VALUE! with a message instead of the text.
Value textResult(std::string s) {
  if (s.size() > kMaxTextLength) return Value::err(ErrorCode::Value, "text too long");
  return Value::str(std::move(s));
}

// A count argument (LEFT's length, MID's start): truncated; false when negative or absurd.
bool countArg(CallArgs& a, std::size_t i, double whenMissing, std::size_t& out, Value& e) {
  double d = 0;
  // `whenMissing` is what the argument reads as when it is omitted: LEFT and RIGHT pass 1, so
  // LEFT("abc") gives "a".
  if (!a.number(i, d, e, whenMissing)) return false;
  // Truncation toward zero turns -0.5 into -0, which is not below zero, so a count of -0.5 is
  // accepted as 0.
  d = std::trunc(d);
  if (d < 0) return e = errorValue(ErrorCode::Value), false;
  // Clamping before the cast keeps huge doubles from overflowing size_t; every clamped count still
  // exceeds any text kMaxTextLength allows, so it acts as "the whole rest".
  out = d > 1e9 ? static_cast<std::size_t>(1e9) : static_cast<std::size_t>(d);
  return true;
}

Value fnLen(CallArgs& a) {
  std::string s;
  Value e;
  if (!a.text(0, s, e)) return e;
  // The result counts characters, not bytes.
  return Value::num(static_cast<double>(utf8Length(s)));
}

template <bool Left>
Value sideFn(CallArgs& a) {
  std::string s;
  std::size_t n = 0;
  Value e;
  if (!a.text(0, s, e) || !countArg(a, 1, 1, n, e)) return e;
  std::size_t len = utf8Length(s);
  // A count at or past the length, including the clamped 1e9, returns the whole text.
  if (n >= len) return Value::str(std::move(s));
  if (Left) return Value::str(s.substr(0, utf8Offset(s, n)));
  // RIGHT keeps the last n characters by starting at character len - n: "hello" with n = 2 starts
  // at character 3 and gives "lo".
  return Value::str(s.substr(utf8Offset(s, len - n)));
}

Value fnMid(CallArgs& a) {
  std::string s;
  double start = 0;
  std::size_t n = 0;
  Value e;
  // The start is read without a default, unlike the length; MID's registration demands all three
  // arguments.
  if (!a.text(0, s, e) || !a.number(1, start, e) || !countArg(a, 2, 0, n, e)) return e;
  start = std::trunc(start);
  if (start < 1) return errorValue(ErrorCode::Value);
  std::size_t len = utf8Length(s);
  // A start just past the last character, or any larger one, yields empty text rather than an
  // error; this test also keeps the size_t casts below within range.
  if (start > static_cast<double>(len)) return Value::str({});
  std::size_t from = utf8Offset(s, static_cast<std::size_t>(start) - 1);
  // The end character index is clamped to the length: "hello" with start 4 and n 10 takes
  // characters 3 to min(5, 13) = 5, giving "lo".
  std::size_t to = utf8Offset(s, std::min(len, static_cast<std::size_t>(start) - 1 + n));
  return Value::str(s.substr(from, to - from));
}

template <char (*F)(char)>
Value mapFn(CallArgs& a) {
  std::string s;
  Value e;
  if (!a.text(0, s, e)) return e;
  for (char& c : s) c = F(c);
  return Value::str(std::move(s));
}

// A letter is capitalised when the byte before it is not a letter and lowered otherwise, so
// "o'neil x" becomes "O'Neil X". Non-ASCII bytes count as letters but are never changed, so an
// ASCII letter after a multi-byte character stays lower case.
Value fnProper(CallArgs& a) {
  std::string s;
  Value e;
  if (!a.text(0, s, e)) return e;
  bool afterLetter = false;
  for (char& c : s) {
    bool letter = isAsciiLetter(c) || (static_cast<unsigned char>(c) & 0x80);
    if (isAsciiLetter(c)) c = afterLetter ? lower(c) : upper(c);
    afterLetter = letter;
  }
  return Value::str(std::move(s));
}

Value fnTrim(CallArgs& a) {
  std::string s;
  Value e;
  if (!a.text(0, s, e)) return e;
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    // Only the space character is squeezed; a space is skipped at the start and after another
    // space, so "  a   b " becomes "a b " here and loses its single trailing space below.
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out.push_back(c);
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return Value::str(std::move(out));
}

Value fnConcatenate(CallArgs& a) {
  std::string out, s;
  Value e;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Each argument is converted by a.text, one text per argument.
    if (!a.text(i, s, e)) return e;
    out += s;
    // Checking after each append stops the result growing past the limit.
    if (out.size() > kMaxTextLength) return errorValue(ErrorCode::Value);
  }
  return Value::str(std::move(out));
}

Value fnConcat(CallArgs& a) {
  std::string out, s;
  Value e;
  // Values come through a.forEach starting at argument 0; returning false from the lambda stops
  // the walk, and e then holds the failure from toText or the length check. The lambda ignores its
  // bool parameter.
  bool ok = a.forEach(0, [&](const Value& v, bool) {
    if (!toText(v, s, e)) return false;
    out += s;
    if (out.size() > kMaxTextLength) return e = errorValue(ErrorCode::Value), false;
    return true;
  });
  if (!ok) return e;
  return Value::str(std::move(out));
}

Value fnRept(CallArgs& a) {
  std::string s;
  std::size_t n = 0;
  Value e;
  if (!a.text(0, s, e) || !countArg(a, 1, 0, n, e)) return e;
  // Dividing the limit by the piece length tests n * size against kMaxTextLength without the
  // multiplication overflowing; for empty text the test is skipped because every repetition is
  // empty.
  if (!s.empty() && n > kMaxTextLength / s.size()) return errorValue(ErrorCode::Value);
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return Value::str(std::move(out));
}

Value fnExact(CallArgs& a) {
  std::string x, y;
  Value e;
  if (!a.text(0, x, e) || !a.text(1, y, e)) return e;
  // Plain byte comparison, so case and accents both matter.
  return Value::boolean(x == y);
}

template <bool Search>
Value findFn(CallArgs& a) {
  std::string needle, hay;
  double start = 1;
  Value e;
  // FIND compares bytes; SEARCH uses wildcardMatch. The start position defaults to 1 and is a
  // 1-based character index into the searched text.
  if (!a.text(0, needle, e) || !a.text(1, hay, e) || !a.number(2, start, e, 1)) return e;
  start = std::trunc(start);
  std::size_t len = utf8Length(hay);
  // One past the last character is allowed only so that an empty needle can return it: FIND("",
  // "abc", 4) gives 4.
  if (start < 1 || start > static_cast<double>(len) + 1) return errorValue(ErrorCode::Value);
  if (needle.empty()) return Value::num(start);
  if (start > static_cast<double>(len)) return errorValue(ErrorCode::Value);
  std::size_t from = utf8Offset(hay, static_cast<std::size_t>(start) - 1);
  std::size_t at = std::string::npos;
  if (!Search) {
    at = hay.find(needle, from);
  } else {
    // The first position where the pattern matches a prefix of the rest.
    std::string pattern = needle + "*";
    for (std::size_t i = from; i < hay.size(); ++i) {
      // Matches may begin only on a lead byte, so SEARCH never reports a position inside a
      // multi-byte character.
      if ((static_cast<unsigned char>(hay[i]) & 0xC0) == 0x80) continue;
      if (wildcardMatch(pattern, std::string_view(hay).substr(i))) {
        at = i;
        break;
      }
    }
  }
  if (at == std::string::npos) return errorValue(ErrorCode::Value);
  // Converts the byte offset of the match back to a 1-based character position.
  return Value::num(static_cast<double>(utf8Length(std::string_view(hay).substr(0, at)) + 1));
}

Value fnSubstitute(CallArgs& a) {
  std::string s, from, to;
  double instance = 0;
  Value e;
  if (!a.text(0, s, e) || !a.text(1, from, e) || !a.text(2, to, e) || !a.number(3, instance, e, 0)) return e;
  // Distinguishes an omitted instance (all occurrences, stored as 0) from an explicit one, so an
  // explicit 0 or negative instance is #VALUE!.
  if (!a.missing(3)) {
    instance = std::trunc(instance);
    if (instance < 1) return errorValue(ErrorCode::Value);
  }
  // An empty search text would let find return the same position forever, since pos would never
  // advance; the text comes back unchanged instead.
  if (from.empty()) return Value::str(std::move(s));
  std::string out;
  std::size_t pos = 0, count = 0;
  while (true) {
    // Matches are found left to right and never overlap: SUBSTITUTE("aaa", "a", "b", 2) counts
    // three matches and replaces only the second, giving "aba".
    std::size_t at = s.find(from, pos);
    if (at == std::string::npos) break;
    ++count;
    out.append(s, pos, at - pos);
    if (instance == 0 || static_cast<double>(count) == instance) out += to;
    else out += from;
    pos = at + from.size();
    // Checked inside the loop so growth stops early; textResult checks again once the tail is
    // appended.
    if (out.size() > kMaxTextLength) return errorValue(ErrorCode::Value);
  }
  out.append(s, pos);
  return textResult(std::move(out));
}

// TEXT with the number formats models use: digit placeholders 0 and #, a thousands comma,
// decimals, percent, scientific (0.00E+00), quoted or plain literal characters, and General.
bool formatNumber(double x, std::string_view fmt, std::string& out) {
  // The upper-cased copy only serves the case-insensitive test for General.
  std::string upperFmt;
  for (char c : fmt) upperFmt.push_back(upper(c));
  if (upperFmt == "GENERAL" || fmt.empty()) {
    // An empty format gives empty text whatever the number.
    out = fmt.empty() ? std::string() : generalNumberText(x);
    return true;
  }
  // Split into literal prefix, the number pattern, literal suffix.
  std::string prefix, suffix, pattern;
  // inNumber is set while placeholders are being read and numberDone after the first literal that
  // follows them; from then on the number branch is closed, so later '0' or '#' become literal
  // suffix text.
  bool inNumber = false, numberDone = false;
  int percents = 0;
  for (std::size_t i = 0; i < fmt.size(); ++i) {
    char c = fmt[i];
    // Literal text goes to the prefix until a placeholder appears and to the suffix after it.
    std::string* lit = inNumber || numberDone ? &suffix : &prefix;
    if (c == '"') {
      std::size_t j = fmt.find('"', i + 1);
      // An unmatched quote makes the whole format unsupported.
      if (j == std::string_view::npos) return false;
      *lit += fmt.substr(i + 1, j - i - 1);
      if (inNumber) numberDone = true, inNumber = false;
      i = j;
    } else if (c == '\\' && i + 1 < fmt.size()) {
      *lit += fmt[++i];
      if (inNumber) numberDone = true, inNumber = false;
    } else if (!numberDone && (c == '0' || c == '#' || ((c == ',' || c == '.') && (inNumber || c == '.')) ||
                               ((c == 'E' || c == 'e') && inNumber && i + 1 < fmt.size() &&
                                (fmt[i + 1] == '+' || fmt[i + 1] == '-')))) {
      // A ',' only continues a number already started, '.' may start one, and 'E' counts only
      // inside a number and directly before a sign.
      inNumber = true;
      pattern.push_back(upper(c));
      // The sign after 'E' is kept in the pattern, where it later decides whether '+' is printed.
      if (c == 'E' || c == 'e') pattern.push_back(fmt[++i]);
    } else if (c == '%') {
      // Each '%' scales the value by 100 and stays in the output as a literal: "0.0%" turns 0.123
      // into "12.3%".
      ++percents;
      *lit += '%';
      if (inNumber) numberDone = true, inNumber = false;
    } else if (isAsciiLetter(c)) {
      // Any other ASCII letter, including an 'E' not followed by a sign, rejects the format.
      return false;  // date, time and other sections we do not format
    } else {
      *lit += c;
      if (inNumber) numberDone = true, inNumber = false;
    }
  }
  for (int i = 0; i < percents; ++i) x *= 100;
  if (pattern.empty()) {
    // A format without placeholders prints only its literal text and drops the number.
    out = prefix + suffix;
    return true;
  }
  std::size_t ePos = pattern.find('E');
  std::string mantissa = pattern.substr(0, ePos);
  std::size_t dot = mantissa.find('.');
  std::string intPart = mantissa.substr(0, dot);
  std::string fracPart = dot == std::string::npos ? "" : mantissa.substr(dot + 1);
  // For "#,##0.0#" this gives grouping on, minInt 1 (zeros before the point), fracMin 1 and
  // fracMax 2 (zeros, and zeros plus '#', after it).
  bool grouping = intPart.find(',') != std::string::npos;
  int minInt = 0, fracMin = 0, fracMax = 0;
  for (char c : intPart)
    if (c == '0') ++minInt;
  for (char c : fracPart) {
    if (c == '0') ++fracMin, ++fracMax;
    else if (c == '#') ++fracMax;
  }
  bool negative = x < 0;
  double ax = std::fabs(x);
  std::string digits;
  int exponent = 0;
  // The mantissa keeps one integer digit. If rounding carries it to 10, the exponent moves up:
  // 9.99 with "0.0E+00" rounds to 10.0 and becomes 1.0E+01. Zero keeps exponent 0.
  if (ePos != std::string::npos) {
    if (ax != 0) {
      exponent = static_cast<int>(std::floor(std::log10(ax)));
      double m = roundDecimal(ax / std::pow(10.0, exponent), fracMax);
      if (m >= 10) m /= 10, ++exponent;
      ax = m;
    }
  } else {
    ax = roundDecimal(ax, fracMax);
  }
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", fracMax, ax);
  std::string num = buf;
  std::string ip = num.substr(0, num.find('.'));
  std::string fp = fracMax > 0 ? num.substr(num.find('.') + 1) : "";
  while (static_cast<int>(fp.size()) > fracMin && !fp.empty() && fp.back() == '0') fp.pop_back();
  // Without a required integer digit, a lone zero disappears: 0.5 with "#.00" gives ".50".
  if (ip == "0" && minInt == 0) ip.clear();
  while (static_cast<int>(ip.size()) < minInt) ip.insert(ip.begin(), '0');
  // Commas go before every group of three digits counted from the right: 1234567 becomes
  // "1,234,567".
  if (grouping && ip.size() > 3) {
    std::string g;
    for (std::size_t i = 0; i < ip.size(); ++i) {
      if (i > 0 && (ip.size() - i) % 3 == 0) g.push_back(',');
      g.push_back(ip[i]);
    }
    ip = g;
  }
  digits = ip;
  if (!fp.empty() || (dot != std::string::npos && fracMax > 0 && fracMin > 0)) digits += "." + fp;
  else if (dot != std::string::npos && fracMin == 0 && fracMax == 0) digits += ".";
  if (ePos != std::string::npos) {
    std::string ex = pattern.substr(ePos + 2);
    int expDigits = 0;
    for (char c : ex)
      if (c == '0') ++expDigits;
    std::string e = std::to_string(std::abs(exponent));
    while (static_cast<int>(e.size()) < expDigits) e.insert(e.begin(), '0');
    digits += "E";
    // '-' is printed for a negative exponent, '+' only when the pattern said E+: 12345 with
    // "0.00E+00" gives "1.23E+04".
    digits += exponent < 0 ? "-" : (pattern[ePos + 1] == '+' ? "+" : "");
    digits += e;
  }
  // The minus sign appears only when some nonzero digit is shown, so -0.001 with "0.00" prints
  // "0.00"; it goes before the literal prefix.
  bool zero = digits.find_first_of("123456789") == std::string::npos;
  out = (negative && !zero ? "-" : "") + prefix + digits + suffix;
  return true;
}

Value fnText(CallArgs& a) {
  Value v = a.scalar(0);
  std::string fmt;
  Value e;
  // An error in the value passes through unchanged, ahead of any problem with the format.
  if (v.isError()) return v;
  if (!a.text(1, fmt, e)) return e;
  double x = 0;
  if (v.isText()) {
    // Text that does not parse as a number is returned as it was, with the format ignored.
    if (!parseNumericText(v.text, x)) return v;
  } else if (v.isBoolean()) {
    // Booleans become TRUE or FALSE whatever the format says.
    return Value::str(v.boolValue() ? "TRUE" : "FALSE");
  } else {
    x = v.number;
  }
  std::string out;
  if (!formatNumber(x, fmt, out)) return Value::err(ErrorCode::Value, "unsupported number format");
  return textResult(std::move(out));
}

}  // namespace

// Each entry gives the name, the minimum and maximum argument counts (kVariadic meaning no
// maximum) and the handler; the parser checks call arity against these counts.
void addTextFunctions(std::vector<FunctionInfo>& t) {
  t.insert(t.end(), {
      {"LEN", 1, 1, fnLen},
      {"LEFT", 1, 2, sideFn<true>},
      {"RIGHT", 1, 2, sideFn<false>},
      {"MID", 3, 3, fnMid},
      {"UPPER", 1, 1, mapFn<upper>},
      {"LOWER", 1, 1, mapFn<lower>},
      {"PROPER", 1, 1, fnProper},
      {"TRIM", 1, 1, fnTrim},
      {"CONCATENATE", 1, kVariadic, fnConcatenate},
      {"CONCAT", 1, kVariadic, fnConcat},
      {"REPT", 2, 2, fnRept},
      {"EXACT", 2, 2, fnExact},
      {"FIND", 2, 3, findFn<false>},
      {"SEARCH", 2, 3, findFn<true>},
      {"SUBSTITUTE", 3, 4, fnSubstitute},
      {"TEXT", 2, 2, fnText},
  });
}

}  // namespace formula::detail
