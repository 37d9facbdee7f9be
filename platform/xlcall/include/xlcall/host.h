#pragma once
// The host side of the C API: the program that plays the spreadsheet attaches its entry points
// here; every Excel4/Excel4v/Excel12v call of the add-in then reaches them. The table is copied, so
// the caller need not keep it alive. Results the host allocates come back to it as xlFree calls.
#include "xlcall/xlcall.h"

struct XLCallHost {
  int (*excel4v)(int xlfn, XLOPER* result, int count, XLOPER** opers);
  int (*excel12v)(int xlfn, XLOPER12* result, int count, XLOPER12** opers);
};

extern "C" {
// Null detaches; so does attaching while a host is attached, replacing it.
XLCALL_API void XLCallAttachHost(const XLCallHost* host);
}
