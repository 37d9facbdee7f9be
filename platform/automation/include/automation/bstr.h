#pragma once
// BSTR: a UTF-16 string whose pointer addresses the first character. The uint32 byte length
// (terminator not counted) sits in the 4 bytes before it and a 0 char16 follows the text, so a
// BSTR can carry embedded zeros. A null BSTR is the empty string. Every BSTR is allocated and
// freed by this library, whichever side of an interface holds it.
#include <cstdint>

#include "automation/types.h"

using BSTR = OLECHAR*;

extern "C" {
// Copies a zero-terminated string; null gives null.
AUTOMATION_API BSTR SysAllocString(const OLECHAR* text);
// Copies `length` characters (embedded zeros kept); null `text` gives a zero-filled string.
// Null when the length cannot be represented or memory runs out.
AUTOMATION_API BSTR SysAllocStringLen(const OLECHAR* text, std::uint32_t length);
AUTOMATION_API void SysFreeString(BSTR text);  // null allowed
AUTOMATION_API std::uint32_t SysStringLen(BSTR text);      // characters; 0 for null
AUTOMATION_API std::uint32_t SysStringByteLen(BSTR text);  // bytes; 0 for null
}
