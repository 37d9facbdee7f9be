#include "formula/FormulaEngine.h"

#include <functional>
#include <new>
#include <vector>

#include "Compile.h"
#include "Evaluator.h"
#include "Program.h"
#include "formula/ValueText.h"

namespace formula {

namespace {

// Shapes longer than this are evaluated without caching, so one huge formula cannot hold a slot's
// worth of memory indefinitely.
constexpr std::size_t kMaxCachedKey = 4096;

std::size_t roundUpPowerOfTwo(std::size_t n) {
  std::size_t p = 2;
  while (p < n) p <<= 1;
  return p;
}

}  // namespace

struct FormulaEngine::Impl {
  struct Entry {
    std::string key;
    std::size_t hash = 0;
    std::uint64_t lastUse = 0;
    std::shared_ptr<const detail::Program> program;  // null: the slot is free
  };

  explicit Impl(std::size_t capacity) : entries(roundUpPowerOfTwo(capacity)) {}

  // Two-way set associative: a shape lives in one of two neighbouring slots; a miss replaces the
  // one used less recently.
  Entry* lookup(std::size_t hash) {
    std::size_t base = hash & (entries.size() - 2);
    for (std::size_t i = base; i < base + 2; ++i)
      if (entries[i].program && entries[i].hash == hash && entries[i].key == key) return &entries[i];
    return nullptr;
  }

  Entry& victim(std::size_t hash) {
    std::size_t base = hash & (entries.size() - 2);
    Entry& a = entries[base];
    Entry& b = entries[base + 1];
    return a.lastUse <= b.lastUse ? a : b;
  }

  Value evaluate(std::string_view text, const EvalContext& ctx) {
    std::string error;
    switch (detail::readFormula(text, lexed, error)) {
      case detail::ReadStatus::Blank: return Value();
      case detail::ReadStatus::Error: return detail::parseErrorValue(error);
      case detail::ReadStatus::Ok: break;
    }
    detail::takeLiterals(text, lexed.tokens, literals, &key);
    const detail::Program* program = nullptr;
    std::shared_ptr<const detail::Program> uncached;
    std::size_t hash = std::hash<std::string_view>{}(key);
    Entry* e = lookup(hash);
    if (!e) {
      auto p = std::make_shared<detail::Program>();
      // Parse errors are not cached: their messages point at characters of this very text.
      if (!detail::parseTokens(lexed.tokens, *p, error)) return detail::parseErrorValue(error);
      if (key.size() <= kMaxCachedKey) {
        Entry& v = victim(hash);
        if (v.program) ++evictions;
        else ++used;
        v.key = key;
        v.hash = hash;
        v.program = std::move(p);
        e = &v;
      } else {
        uncached = std::move(p);
        program = uncached.get();
      }
    }
    if (e) {
      e->lastUse = ++clock;
      program = e->program.get();
    }
    return detail::run(*program, literals, ctx);
  }

  std::vector<Entry> entries;
  std::uint64_t clock = 0;
  std::size_t used = 0, evictions = 0;
  // Scratch reused from one evaluation to the next.
  detail::LexResult lexed;
  std::vector<Value> literals;
  std::string key;
};

FormulaEngine::FormulaEngine(std::size_t cacheEntries) : impl_(std::make_unique<Impl>(cacheEntries)) {}
FormulaEngine::~FormulaEngine() = default;

Value FormulaEngine::evaluate(std::string_view text, const EvalContext& context) {
  try {
    return impl_->evaluate(text, context);
  } catch (const std::bad_alloc&) {
    return Value::err(ErrorCode::Value, "out of memory evaluating the formula");
  } catch (const std::exception& e) {
    return Value::err(ErrorCode::Value, std::string("evaluation failed: ") + e.what());
  } catch (...) {
    return Value::err(ErrorCode::Value, "evaluation failed");
  }
}

std::string FormulaEngine::evaluateToText(std::string_view text, const EvalContext& context) {
  return resultText(evaluate(text, context));
}

std::size_t FormulaEngine::cachedShapes() const { return impl_->used; }
std::size_t FormulaEngine::cacheCapacity() const { return impl_->entries.size(); }

}  // namespace formula
