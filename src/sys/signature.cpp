// Ed25519 verification of downloaded files through libsodium.
#include "sys/signature.h"

#include <sodium.h>

#include "rt/text.h"
#include "sys/fs.h"

namespace kv::sys {

// Checks Ed25519 signatures with libsodium over a header joined to a content. The hex reader
// accepts exactly 64 digits and yields the key that both checks take. The file variant reads the
// whole file into memory and hands the bytes to the other one, so a single place decides.
Result<PublicKey> public_key_from_hex(std::string_view hex) {
  PublicKey key{};
  std::size_t length = 0;
  if (hex.size() != 2 * key.size() ||
      sodium_hex2bin(key.data(), key.size(), hex.data(), hex.size(), nullptr, &length, nullptr) !=
          0 ||
      length != key.size())
    return Failure{cp1252("Chave pública inválida"), 0};
  return key;
}

Status verify_signature(std::string_view content, std::string_view header,
                        std::string_view signature, const PublicKey& key) {
  if (sodium_init() < 0) return Failure{cp1252("Erro ao iniciar a verificação de assinatura"), 0};
  // The library call takes only a pointer and reads 64 bytes from it, so the length must be
  // checked first.
  if (signature.size() != crypto_sign_BYTES)
    return Failure{cp1252("Assinatura do arquivo inválida"), 0};
  // Detached verification needs the message in one contiguous buffer, header first, in the order
  // it was signed.
  std::string bytes(header);
  bytes.append(content);
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  bytes.size(), key.data()) != 0)
    return Failure{cp1252("Assinatura do arquivo não confere"), 0};
  return {};
}

Status verify_file_signature(const std::string& file, std::string_view header,
                             std::string_view signature, const PublicKey& key) {
  // Only a regular file is verified: anything else at the name is refused, named.
  const Result<std::string> content = read_file(file);
  if (!content) return content.failure();
  return verify_signature(content.value(), header, signature, key);
}

}  // namespace kv::sys
