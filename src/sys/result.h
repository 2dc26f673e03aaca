// Result of a system call that can fail: the value, or a failure with a message in
// Portuguese (Windows-1252, ready for a message box) and the errno behind it when there
// is one. Callers show the message and go on; nothing here throws.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace kv::sys {

struct Failure {
  std::string message;  // Portuguese, Windows-1252
  int code = 0;         // errno, or 0 when the failure is not an OS error
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Failure failure) : failure_(std::move(failure)) {}

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }

  const T& value() const& { return *value_; }
  T& value() & { return *value_; }
  T&& value() && { return std::move(*value_); }
  const T& operator*() const& { return *value_; }
  const T* operator->() const { return &*value_; }

  const Failure& failure() const { return failure_; }
  const std::string& message() const { return failure_.message; }

 private:
  std::optional<T> value_;
  Failure failure_;
};

// A result without a value: success, or a failure.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Failure failure) : failed_(true), failure_(std::move(failure)) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const Failure& failure() const { return failure_; }
  const std::string& message() const { return failure_.message; }

 private:
  bool failed_ = false;
  Failure failure_;
};

}  // namespace kv::sys
