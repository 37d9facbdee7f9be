#pragma once
// The `modeler` command line: a subcommand table and its usage message. Streams are passed in so
// that tests drive the program as it runs. Exit statuses: 0 success, 1 failure (a file that cannot
// be read or written), 2 bad usage.
#include <iosfwd>
#include <span>
#include <string_view>

namespace workbook {

inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// `args` excludes the program name.
int runModeler(std::span<const std::string_view> args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace workbook
