/*
 * Builds one function table on first use by running the six group adders in turn, along with a
 * name index into it. A lookup by upper-case name returns the entry and its table index, and that
 * index later fetches the same entry again by id.
 */
#include "Functions.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "FunctionGroups.h"

namespace formula::detail {

namespace {

struct Registry {
  std::vector<FunctionInfo> list;
  std::unordered_map<std::string_view, std::uint16_t> byName;

  Registry() {
    addMathFunctions(list);
    addLogicFunctions(list);
    addTextFunctions(list);
    addLookupFunctions(list);
    addFinanceFunctions(list);
    addDateFunctions(list);
    // An id is the entry's position in the table, so the adders' order fixes every id. emplace
    // keeps the first entry when a name repeats.
    for (std::size_t i = 0; i < list.size(); ++i) byName.emplace(list[i].name, static_cast<std::uint16_t>(i));
  }
};

const Registry& registry() {
  static const Registry r;
  return r;
}

}  // namespace

const FunctionInfo* findFunction(std::string_view upperName, std::uint16_t& id) {
  const Registry& r = registry();
  auto it = r.byName.find(upperName);
  if (it == r.byName.end()) return nullptr;
  id = it->second;
  return &r.list[it->second];
}

const FunctionInfo& functionAt(std::uint16_t id) { return registry().list[id]; }

}  // namespace formula::detail
