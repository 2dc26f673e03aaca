// One-way password digests (libsodium's argon2id, salted, in its standard text form) and
// the exclusive lock of a small shared file, so that a value every workstation reads is
// replaced by one workstation at a time.
#pragma once

#include <string>
#include <string_view>

#include "sys/result.h"

namespace kv::sys {

// The digest text of a password ("$argon2id$v=19$m=...,t=...,p=1$salt$hash"); a fresh
// salt every time, so two digests of one password differ.
Result<std::string> password_digest(std::string_view password);
// Whether the password is the one behind the digest; false for anything that is not a
// digest of ours.
bool password_matches(std::string_view digest, std::string_view password);
// A number of five digits taken from a digest text: the same digest always gives the same
// number; it tells nothing about the password.
int digest_check_number(std::string_view digest);

// An exclusive lock on a lock file (created when missing), held until the object goes.
// Taken with retries for up to `seconds`; between processes and machines (OFD locks).
class FileLock {
 public:
  static Result<FileLock> acquire(const std::string& lock_file, double seconds);
  FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileLock& operator=(FileLock&&) = delete;
  FileLock(const FileLock&) = delete;
  ~FileLock();

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace kv::sys
