#pragma once
// The spreadsheet's C API as the add-in calls it: operand records and the calling functions.
// Every call goes to the host attached with XLCallAttachHost (xlcall/host.h); with none attached
// every call answers xlretFailed. Layouts and values are a binary contract: never change them.
#include <cstddef>
#include <cstdint>

#define XLCALL_API __attribute__((visibility("default")))

// An operand. A string (xltypeStr) is counted: its first byte is the length 0 to 255, then the
// bytes follow; no terminator is required.
struct XLOPER {
  union {
    double num;
    char* str;
    std::uint16_t xbool;
    std::int16_t err;
    std::int16_t w;
  } val;
  std::uint16_t xltype;
};

// The wide operand, for texts that do not fit a counted 8-bit string: its string's first char16
// is the length (0 to 32767).
struct XLOPER12 {
  union {
    double num;
    char16_t* str;
    std::int32_t xbool;
    std::int32_t err;
    std::int32_t w;
    std::uint8_t reserved[24];
  } val;
  std::uint32_t xltype;
};

static_assert(sizeof(XLOPER) == 16 && offsetof(XLOPER, xltype) == 8);
static_assert(sizeof(XLOPER12) == 32 && offsetof(XLOPER12, xltype) == 24);

enum : std::uint32_t {
  xltypeNum = 1,
  xltypeStr = 2,
  xltypeBool = 4,
  xltypeErr = 16,
  xltypeMissing = 128,
  xltypeNil = 256,
  xltypeInt = 2048,
};

inline constexpr int xlUDF = 255;
inline constexpr int xlFree = 16384;

inline constexpr int xlretSuccess = 0;
inline constexpr int xlretAbort = 1;
inline constexpr int xlretInvXlfn = 2;
inline constexpr int xlretInvCount = 4;
inline constexpr int xlretInvXloper = 8;
inline constexpr int xlretFailed = 32;

// Most operands one call may carry: 30 for the 8-bit calls, 255 for the wide one.
inline constexpr int xlMaxOperands = 30;
inline constexpr int xlMaxOperands12 = 255;

inline constexpr std::size_t xlMaxStrLen = 255;
inline constexpr std::size_t xlMaxStrLen12 = 32767;

extern "C" {
// With a host attached, a count outside 0..xlMaxOperands (or operands missing for a positive
// count) answers xlretInvCount without reaching it.
XLCALL_API int Excel4v(int xlfn, XLOPER* result, int count, XLOPER* opers[]);
// The same with the operands (XLOPER*) as variable arguments.
XLCALL_API int Excel4(int xlfn, XLOPER* result, int count, ...);
XLCALL_API int Excel12v(int xlfn, XLOPER12* result, int count, XLOPER12* opers[]);
}
