/*
 * Forwards the add-in's C API calls to the single attached host table. While no host is attached,
 * calls answer xlretFailed; a count out of range answers xlretInvCount before the host is reached.
 */
#include <cstdarg>

#include "xlcall/host.h"

namespace {

// One host per process, as there is one spreadsheet. The add-in calls from one thread only.
XLCallHost g_host{};

// Null opers is allowed only with a zero count.
bool CountFits(int count, void* opers, int limit) {
  return count >= 0 && count <= limit && (count == 0 || opers);
}

}  // namespace

extern "C" {

void XLCallAttachHost(const XLCallHost* host) { g_host = host ? *host : XLCallHost{}; }

int Excel4v(int xlfn, XLOPER* result, int count, XLOPER* opers[]) {
  if (!g_host.excel4v) return xlretFailed;
  if (!CountFits(count, opers, xlMaxOperands)) return xlretInvCount;
  return g_host.excel4v(xlfn, result, count, opers);
}

int Excel4(int xlfn, XLOPER* result, int count, ...) {
  if (!g_host.excel4v) return xlretFailed;
  // Checked before the variable arguments are read, because opers has room for xlMaxOperands
  // pointers only.
  if (count < 0 || count > xlMaxOperands) return xlretInvCount;
  XLOPER* opers[xlMaxOperands];
  va_list args;
  va_start(args, count);
  for (int i = 0; i < count; ++i) opers[i] = va_arg(args, XLOPER*);
  va_end(args);
  // Excel4v checks the count again; opers is never null here, so that check passes.
  return Excel4v(xlfn, result, count, opers);
}

int Excel12v(int xlfn, XLOPER12* result, int count, XLOPER12* opers[]) {
  if (!g_host.excel12v) return xlretFailed;
  if (!CountFits(count, opers, xlMaxOperands12)) return xlretInvCount;
  return g_host.excel12v(xlfn, result, count, opers);
}

}  // extern "C"
