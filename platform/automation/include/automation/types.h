/*
 * Fixed-width scalar aliases, result codes and the IID record shared by the whole automation
 * library. A result code is a signed 32-bit value whose failures have the top bit set, so
 * SUCCEEDED and FAILED come down to a sign test. The static_asserts at the end pin the widths that
 * callers in other languages depend on.
 */
#pragma once
// Scalar types, result codes and interface identifiers of the automation stand-in. Values and
// widths are a binary contract with callers in other languages (ctypes, dlopen): never change them.
#include <cstdint>

// Gives the exported functions default ELF visibility, so they stay visible from the shared
// library even when the build hides symbols by default.
#define AUTOMATION_API __attribute__((visibility("default")))

using HRESULT = std::int32_t;
using VARIANT_BOOL = std::int16_t;
using DISPID = std::int32_t;
using LCID = std::uint32_t;
using OLECHAR = char16_t;
using VARTYPE = std::uint16_t;
using SCODE = HRESULT;

// True is -1, with all 16 bits set, not 1.
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = static_cast<HRESULT>(0x80020004u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
inline constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008u);
inline constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009u);
inline constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000Au);
inline constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000Bu);
inline constexpr HRESULT DISP_E_ARRAYISLOCKED = static_cast<HRESULT>(0x8002000Du);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);

// Only the sign counts: S_FALSE (1) is a success, and each E_ and DISP_E_ code here is cast from a
// value with the top bit set, so it is negative and a failure.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// 16-byte interface and class identifier.
struct IID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
  // Compares all four fields member by member, so two identifiers are equal only when all 16 bytes
  // match.
  friend constexpr bool operator==(const IID&, const IID&) = default;
};
using GUID = IID;
using CLSID = IID;
using REFIID = const IID&;

inline constexpr IID IID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

static_assert(sizeof(IID) == 16);
static_assert(sizeof(VARIANT_BOOL) == 2 && sizeof(OLECHAR) == 2);
