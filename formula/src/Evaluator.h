#pragma once
// The stack machine that runs a program, and the operand helpers the function library uses:
// coercion of arguments, walking ranges and arrays, and the comparison order of values.
#include <type_traits>
#include <memory>
#include <span>

#include "Program.h"
#include "formula/EvalContext.h"

namespace formula::detail {

// A non-owning callable reference: the element visitors run per cell, so no allocation.
template <class Sig>
class FunctionRef;
template <class R, class... A>
class FunctionRef<R(A...)> {
 public:
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, FunctionRef>>>
  FunctionRef(F&& f)  // NOLINT: implicit by design
      : obj_(const_cast<void*>(static_cast<const void*>(&f))),
        call_([](void* o, A... a) -> R { return (*static_cast<std::remove_reference_t<F>*>(o))(a...); }) {}
  R operator()(A... a) const { return call_(obj_, a...); }

 private:
  void* obj_;
  R (*call_)(void*, A...);
};

using ValueVisitor = FunctionRef<bool(const Value&, bool)>;

struct Operand {
  enum class Form : std::uint8_t { Scalar, Range, Array, Missing };
  Form form = Form::Scalar;
  Value value;                                // Scalar
  const RefOperand* ref = nullptr;            // Range (a single cell is a 1x1 range)
  std::shared_ptr<const ArrayValue> array;    // Array

  std::int32_t rows() const;
  std::int32_t cols() const;
};

class CallArgs {
 public:
  CallArgs(std::span<Operand> args, const EvalContext& ctx, const Program& program)
      : args_(args), ctx_(ctx), program_(program) {}

  std::size_t size() const { return args_.size(); }
  const Operand& operand(std::size_t i) const { return args_[i]; }
  bool missing(std::size_t i) const { return i >= args_.size() || args_[i].form == Operand::Form::Missing; }

  // The argument as one value: a one-cell range reads its cell, a larger range is #VALUE!, an array
  // gives its first element, an omitted argument is empty.
  Value scalar(std::size_t i) const;
  // Element (r, c) of a range or array argument; a scalar argument is its own only element.
  Value element(std::size_t i, std::int32_t r, std::int32_t c) const;

  // Coercions of a scalar argument; on failure `error` holds the error value to answer.
  bool number(std::size_t i, double& out, Value& error) const;
  bool number(std::size_t i, double& out, Value& error, double whenMissing) const;
  bool text(std::size_t i, std::string& out, Value& error) const;
  bool boolean(std::size_t i, bool& out, Value& error) const;

  // Calls f(value, direct) for every value of the arguments from `first` on, cell by cell for
  // ranges and arrays; `direct` says whether the value was written as an argument itself. Stops
  // and answers false when f answers false.
  bool forEach(std::size_t first, ValueVisitor f) const;
  bool forEachIn(std::size_t i, ValueVisitor f) const;

  const EvalContext& context() const { return ctx_; }

 private:
  Value cell(const RefOperand& ref, std::int32_t r, std::int32_t c) const;

  std::span<Operand> args_;
  const EvalContext& ctx_;
  const Program& program_;
};

// Coercions of a single value, Excel style.
bool toNumber(const Value& v, double& out, Value& error);
bool toText(const Value& v, std::string& out, Value& error);
bool toBoolean(const Value& v, bool& out, Value& error);
// Spreadsheet order: numbers < text < booleans; text without regard to case; an empty value
// takes the other side's type. -1, 0 or 1. Neither may be an error.
int compareValues(const Value& a, const Value& b);
// Equality of two numbers as comparisons and subtraction see it (a few units in the last place).
bool approxEqual(double a, double b);
// A number result, #NUM! when it is not finite.
Value numberResult(double d);

Value run(const Program& program, std::span<const Value> literals, const EvalContext& ctx);

}  // namespace formula::detail
