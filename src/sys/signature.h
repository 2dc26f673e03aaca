// Detached Ed25519 signatures (libsodium): a downloaded build is accepted only when its
// 64-byte signature of a header naming it and of its bytes verifies under the program's
// release public key.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "sys/result.h"

namespace kv::sys {

using PublicKey = std::array<unsigned char, 32>;

// A public key from 64 hexadecimal digits; a failure for any other text.
Result<PublicKey> public_key_from_hex(std::string_view hex);

// Whether the signature (64 raw bytes) is the key's signature of the header followed by
// the file's bytes. The header names what the file is meant to be (a version and a file
// name), so a signed file is accepted only as what its signer called it. Any failure
// (file unreadable, signature of another length, wrong signature) is a failure.
Status verify_file_signature(const std::string& file, std::string_view header,
                             std::string_view signature, const PublicKey& key);
// The same over bytes already read, so that what is verified is what gets written.
Status verify_signature(std::string_view bytes, std::string_view header, std::string_view signature,
                        const PublicKey& key);

}  // namespace kv::sys
