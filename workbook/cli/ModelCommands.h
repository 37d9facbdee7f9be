#pragma once
// The commands of `modeler` that open a model: `run` (load, apply edits, recalculate, print) and
// `shell` (an interactive or scripted session over one model). Both answer an exit status: 0
// success, 1 a file or the library that cannot be used, 2 bad usage.
#include <iosfwd>
#include <span>
#include <string_view>

namespace workbook {

int runCommand(std::span<const std::string_view> args, std::istream& in, std::ostream& out, std::ostream& err);
int shellCommand(std::span<const std::string_view> args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace workbook
