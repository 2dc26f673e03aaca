// Signatures of downloads: a signature verifies only for the header it was made with
// (the version and file name the signer gave) followed by the very bytes it signed.
#include "sys/signature.h"

#include <sodium.h>

#include <gtest/gtest.h>

#include "sys/test_support.h"

namespace kv::sys {
namespace {

using testing::TempFolder;
using testing::write_text;

// Makes a fresh key pair, writes a small file and checks which signatures are accepted for it. A
// single valid signature, over the header followed by the bytes, must pass. Every other case signs
// a slightly different message with the same key, so a refusal can only come from the message.
TEST(Signature, BindsTheHeaderAndTheBytes) {
  ASSERT_GE(sodium_init(), 0);
  unsigned char public_key[crypto_sign_PUBLICKEYBYTES];
  unsigned char secret_key[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(public_key, secret_key);
  PublicKey key;
  std::copy(std::begin(public_key), std::end(public_key), key.begin());
  // Returns the 64 raw signature bytes as a string of explicit length, since they may contain NUL.
  auto sign = [&](const std::string& message) {
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), secret_key);
    return std::string(reinterpret_cast<char*>(signature), sizeof signature);
  };

  TempFolder folder;
  const std::string file = folder / "KV2024-312.tar.gz";
  const std::string bytes = "the build's bytes";
  write_text(file, bytes);
  const std::string header = "versao 3.1.2\narquivo KV2024-312.tar.gz\n";
  EXPECT_TRUE(verify_file_signature(file, header, sign(header + bytes), key));

  struct Case {
    const char* what;
    std::string signed_message;
  };
  const Case refused[] = {
      {"the bytes alone", bytes},
      {"another version", "versao 3.1.1\narquivo KV2024-312.tar.gz\n" + bytes},
      {"another file", "versao 3.1.2\narquivo KV2024-311.tar.gz\n" + bytes},
      {"other bytes", header + bytes + "x"},
  };
  for (const Case& c : refused) {
    const Status s = verify_file_signature(file, header, sign(c.signed_message), key);
    EXPECT_FALSE(s) << c.what;
    // The exact message shows that the check itself failed, and not the reading of the file or the
    // length of the signature.
    EXPECT_EQ(s.message(), "Assinatura do arquivo n\xe3o confere") << c.what;
  }
  EXPECT_FALSE(verify_file_signature(file, header, "short", key));
  // The signature is valid here, so the missing file alone must cause the failure.
  EXPECT_FALSE(verify_file_signature(folder / "missing", header, sign(header + bytes), key));
}

}  // namespace
}  // namespace kv::sys
