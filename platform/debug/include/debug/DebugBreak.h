#pragma once
// Stand-in for stopping in a debugger: a failure path calls DebugBreak() unconditionally; it traps
// only when a tracer is attached and otherwise returns at once, so nothing changes in production.
#include <string_view>

namespace platform {

// Whether the TracerPid line of a /proc/<pid>/status text names a tracer (is present and non-zero).
bool StatusShowsTracer(std::string_view statusText);
// Whether this process is being traced now.
bool DebuggerAttached();
// raise(SIGTRAP) when traced; otherwise nothing.
void DebugBreak();

}  // namespace platform
