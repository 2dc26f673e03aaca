// Protection of the secrets the office keeps (taxpayers' portal passwords and access
// codes, the e-mail and cloud passwords): encrypted and authenticated with a key of the
// installation kept in a key file of mode 0600, outside the taxpayer folders. The
// protected form is printable, so it fits text fields of tables; values found in the
// clear in older files are read as they are and protected at the next save.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sys/result.h"

namespace kv::sys {

// Key file: KV_KEYFILE when set, else $XDG_CONFIG_HOME/kv2024/chave.key, else
// ~/.config/kv2024/chave.key. Workstations that share one office's data must use the
// same key file (point KV_KEYFILE at it, or copy it), or they cannot read each other's
// protected values.
std::string default_key_file();

class Secrets {
 public:
  // Reads the key file, creating it (and its folder, mode 0700) with a new random key
  // when it does not exist.
  static Result<Secrets> open(const std::string& key_file);

  Secrets(const Secrets&) = delete;
  Secrets& operator=(const Secrets&) = delete;
  Secrets(Secrets&& other) noexcept;
  Secrets& operator=(Secrets&& other) noexcept;
  ~Secrets();

  // The protected form of a secret; an empty text stays empty (no secret kept).
  std::string protect(std::string_view plain) const;

  // The secret behind a stored value. A value in the protected form (trailing blanks of
  // a table field ignored) is decrypted; any other value is returned as it is. A value
  // protected under another key, or damaged, is a failure with a clear message.
  Result<std::string> reveal(std::string_view stored) const;

 private:
  Secrets() = default;
  std::array<unsigned char, 32> key_{};
  std::array<unsigned char, 4> key_id_{};
};

// True when the value (trailing blanks ignored) is in the protected form.
bool is_protected(std::string_view stored);

// Length of the protected form of a secret of plain_len bytes.
std::size_t protected_length(std::size_t plain_len);

// When the protected form is wider than a table field, the caller keeps it in a side
// table under a number and stores this marker ("@S:" + the number) in the field instead;
// reveal refuses a marker, so it is never taken for the secret itself.
std::string side_marker(std::uint64_t id);
// The number of a marker (trailing blanks ignored), or nothing for any other value.
std::optional<std::uint64_t> side_marker_id(std::string_view field);

}  // namespace kv::sys
