// Detached Ed25519 signatures (libsodium): a downloaded build is accepted only when its
// 64-byte signature verifies under the program's release public key.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "sys/result.h"

namespace kv::sys {

using PublicKey = std::array<unsigned char, 32>;

// A public key from 64 hexadecimal digits; a failure for any other text.
Result<PublicKey> public_key_from_hex(std::string_view hex);

// Whether the signature (64 raw bytes) is the key's signature of the file's bytes. Any
// failure (file unreadable, signature of another length, wrong signature) is a failure.
Status verify_file_signature(const std::string& file, std::string_view signature,
                             const PublicKey& key);

}  // namespace kv::sys
