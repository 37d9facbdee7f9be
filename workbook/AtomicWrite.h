#pragma once
// Writing a file so that it is never seen half-written: the content goes to a new temporary file
// in the same directory, which is then renamed over the target. A failed write removes the
// temporary file and leaves the target as it was. The target may never be the file a workbook was
// read from.
#include <functional>
#include <string>

namespace workbook {

// `write` fills the file at the temporary path it is given; it answers false with `error` set when
// it cannot. `input` (may be empty) is the path the data came from. Answers false with a message
// naming the target on any failure.
bool writeAtomically(const std::string& target, const std::string& input,
                     const std::function<bool(const std::string& temporary, std::string& error)>& write,
                     std::string& error);

}  // namespace workbook
