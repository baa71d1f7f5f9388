// The exception classes that carry failures inside a component. At interface
// boundaries they become result codes (see exception_boundary.h).
//
// Every exception records where it was raised, a wide message and optionally
// the exception that caused it (owned). Each class can copy itself to the heap
// (Clone) and throw a copy of itself as its most-derived class (Rethrow), so
// an exception can be kept and re-raised without knowing its type.
#pragma once

#include <exception>
#include <memory>
#include <stdexcept>

#include "zun/rtl/result.h"
#include "zun/rtl/string.h"

namespace zun {

class Exception : public std::exception {
 public:
  Exception(const char* file, int line, wstring_t message = {});
  Exception(const Exception& other);
  Exception& operator=(const Exception& other);
  ~Exception() override;

  // Writes the description into `out` and answers it.
  virtual wstring_t& GetDescription(wstring_t& out) const;
  [[noreturn]] virtual void Rethrow() const = 0;
  // A heap copy of the most-derived class, owned by the caller.
  [[nodiscard]] virtual Exception* Clone() const = 0;

  const char* file() const noexcept { return file_; }
  int line() const noexcept { return line_; }
  const wstring_t& message() const noexcept { return message_; }
  const Exception* nested() const noexcept { return nested_.get(); }
  // Keeps a copy of `cause` as the nested exception.
  void SetNested(const Exception& cause) { nested_.reset(cause.Clone()); }

 private:
  const char* file_;
  int line_;
  wstring_t message_;
  std::unique_ptr<Exception> nested_;
};

// Supplies Rethrow and Clone for Derived.
template <class Derived, class Base>
class ExceptionBase : public Base {
 public:
  using Base::Base;

  [[noreturn]] void Rethrow() const override { throw static_cast<const Derived&>(*this); }
  [[nodiscard]] Exception* Clone() const override {
    return new Derived(static_cast<const Derived&>(*this));
  }
};

class RuntimeError : public ExceptionBase<RuntimeError, Exception> {
 public:
  using ExceptionBase::ExceptionBase;
  const char* what() const noexcept override { return "RuntimeError"; }
};

class CheckFailedException : public ExceptionBase<CheckFailedException, Exception> {
 public:
  using ExceptionBase::ExceptionBase;
  const char* what() const noexcept override { return "CheckFailedException"; }
};

class BadQueryInterfaceException : public ExceptionBase<BadQueryInterfaceException, Exception> {
 public:
  using ExceptionBase::ExceptionBase;
  const char* what() const noexcept override { return "BadQueryInterfaceException"; }
};

// The family that carries a failing result code.
class ResultCodeException : public ExceptionBase<ResultCodeException, Exception> {
 public:
  ResultCodeException(const char* file, int line, result_t result, wstring_t message = {})
      : ExceptionBase(file, line, std::move(message)), result_(result) {}

  result_t result() const noexcept { return result_; }
  const char* what() const noexcept override { return "ResultCodeException"; }
  // "message: 0x%08x (text)", without ": " when the message is empty.
  wstring_t& GetDescription(wstring_t& out) const override;

 private:
  result_t result_;
};

#define ZUN_DECLARE_RESULT_EXCEPTION(Name)                       \
  class Name : public ExceptionBase<Name, ResultCodeException> { \
   public:                                                       \
    using ExceptionBase::ExceptionBase;                          \
    const char* what() const noexcept override { return #Name; } \
  }

ZUN_DECLARE_RESULT_EXCEPTION(SystemException);
ZUN_DECLARE_RESULT_EXCEPTION(CheckResultFailedException);
ZUN_DECLARE_RESULT_EXCEPTION(InvalidResultException);
ZUN_DECLARE_RESULT_EXCEPTION(GetInterfaceException);
ZUN_DECLARE_RESULT_EXCEPTION(InvalidArgumentException);

#undef ZUN_DECLARE_RESULT_EXCEPTION

// Contract violations: interface boundaries know them apart; nothing in the
// module throws them.
namespace contract {
class RequireViolation : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};
class InvariantViolation : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};
class EnsureViolation : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};
}  // namespace contract

// "what - description. At file(line) "
wstring_t DisplayText(const Exception& e);
// The display texts of `e` and of each of its causes, narrowed to the
// process's multi-byte encoding and joined with ";"; a text that cannot be
// narrowed stands as "<Exception display text conversion error>".
string_t DisplayTextWithCauses(const Exception& e);

// Throws ResultCodeException-family `E` when `result` is a failure.
template <class E = CheckResultFailedException>
inline void ThrowIfFailed(result_t result, const char* file, int line) {
  if (Failed(result)) throw E(file, line, result);
}

}  // namespace zun

// Source paths in exceptions are relative to the source root.
#define ZUN_THROW_IF_FAILED(expr) ::zun::ThrowIfFailed((expr), ZUN_SOURCE_FILE, __LINE__)

#ifndef ZUN_SOURCE_FILE
#define ZUN_SOURCE_FILE __FILE__
#endif
