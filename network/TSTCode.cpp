/*
 * Turns status codes into their names for output; operator<< goes through the virtual Print, so an
 * override of Print also changes what streaming writes.
 */
#include "network/TSTCode.h"

#include <ostream>

namespace tarvex {

std::string_view TSTCode::name() const {
  switch (value_) {
    case Clear: return "Clear";
    case Set: return "Set";
    case Calced: return "Calced";
    case Default: return "Default";
    default: return {};
  }
}

void TSTCode::Print(std::ostream& out) const { out << name(); }

std::ostream& operator<<(std::ostream& out, const TSTCode& code) {
  code.Print(out);
  return out;
}

}  // namespace tarvex
