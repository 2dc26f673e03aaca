// Secrets kept by the office, encrypted with XChaCha20-Poly1305 (libsodium) under the
// installation's key. Stored form: "$kv1$" + base64 (URL alphabet, no padding) of
// key id (4) | nonce (24) | cipher text with its tag; the marker and key id are
// authenticated too, so a value protected under another key is told apart from a damaged one.
#include "sys/secrets.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "rt/text.h"
#include "sys/fs.h"
#include "sys/path.h"

namespace kv::sys {
namespace {

// Turns short secrets into printable text and back under one 32-byte key read from a key file.
// Secrets::open loads that key, creating the file first when it is missing, and derives a short
// key id from it. protect and reveal then share the layout fixed by the constants here, so a
// change to any of them makes values already stored unreadable. Side markers are a second kind of
// stored text, which reveal recognises and refuses before it looks for protected values.
constexpr std::string_view kMarker = "$kv1$";
constexpr std::string_view kSideMarker = "@S:";
constexpr std::string_view kKeyFileHeader = "KV2024-CHAVE-1 ";
constexpr std::size_t kKeyIdSize = 4;
constexpr std::size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr int kBase64 = sodium_base64_VARIANT_URLSAFE_NO_PADDING;

// Table fields pad with blanks, and NUL bytes are dropped as well. Neither occurs in the URL
// base64 alphabet, so trimming cannot eat into a protected value.
std::string_view trim_right(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  return text;
}

std::string to_base64(const unsigned char* data, std::size_t size) {
  // The encoded length that libsodium reports counts a terminating NUL, which the resize below
  // drops again.
  std::string out(sodium_base64_encoded_len(size, kBase64), '\0');
  sodium_bin2base64(out.data(), out.size(), data, size, kBase64);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::optional<std::vector<unsigned char>> from_base64(std::string_view text) {
  // Decoded data is shorter than its text; the extra byte keeps the buffer non-empty for empty
  // input, which decodes to an empty vector.
  std::vector<unsigned char> out(text.size() + 1);
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium stops at the first foreign character and still reports
  // success, so the end must be compared with the end of the text to refuse trailing rubbish.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        kBase64) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(length);
  return out;
}

Failure key_failure(const std::string& what, const std::string& path, int err = 0) {
  return Failure{what + ": " + cp1252(path), err};
}

// Creates the missing levels of the key's folder, readable by the owner only.
Status make_private_folders(const std::string& folder) {
  std::size_t pos = 0;
  for (;;) {
    // Searching from pos + 1 skips a leading slash: "/home/a/.config" gives "/home", "/home/a" and
    // then the whole path. Levels that already exist answer EEXIST and keep their mode.
    pos = folder.find('/', pos + 1);
    std::string level = folder.substr(0, pos);
    if (!level.empty() && ::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST)
      return key_failure(cp1252("Não foi possível criar a pasta da chave"), level, errno);
    if (pos == std::string::npos) return {};
  }
}

// The failure carries only errno, without a message, because open must tell a missing file
// (ENOENT) from other errors before it words one.
Result<std::string> read_key_text(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Failure{"", errno};
  std::string text;
  char buffer[256];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
      // A key file is 59 bytes long, so reading stops soon after 4096; a text that long then fails
      // the 32-byte check in open.
      if (text.size() > 4096) break;
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(fd);
  return text;
}

// The 32 key bytes become 43 base64 characters after the 15-character header, followed by a
// newline that open strips.
std::string key_file_text(const std::array<unsigned char, 32>& key) {
  return std::string(kKeyFileHeader) + to_base64(key.data(), key.size()) + "\n";
}

// Writes a new key so that no other process ever sees a half-written key file: the key
// goes into a private file beside it, which is then linked to the final name; if another
// workstation created the key first, its key is kept and ours is dropped.
Status create_key_file(const std::string& path) {
  std::string folder = path.substr(0, path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
  if (!folder.empty()) {
    if (Status made = make_private_folders(folder); !made) return made;
  }
  std::array<unsigned char, 32> key{};
  crypto_aead_xchacha20poly1305_ietf_keygen(key.data());
  const std::string text = key_file_text(key);
  sodium_memzero(key.data(), key.size());

  // Returns 0 or an errno. O_EXCL makes an existing name fail with EEXIST before anything is
  // written, and that file is left alone; only a file made here is unlinked on error. The fchmod
  // sets the mode whatever the umask is.
  auto write_new = [&](const std::string& name) -> int {
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    ::fchmod(fd, 0600);
    int err = 0;
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
      err = errno ? errno : EIO;
    // The data must be on disk before the file gets its final name, or a crash could leave that
    // name on an empty key file.
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    ::close(fd);
    if (err != 0) ::unlink(name.c_str());
    return err;
  };

  std::array<unsigned char, 6> random{};
  randombytes_buf(random.data(), random.size());
  // Six random bytes give eight characters, and the URL alphabet has no slash, so the name stays
  // in the same folder, as a hard link within one file system needs.
  const std::string temp = path + ".novo-" + to_base64(random.data(), random.size());
  if (int err = write_new(temp); err != 0)
    return key_failure(cp1252("Não foi possível criar o arquivo de chave"), path, err);
  // Unlike rename, link fails with EEXIST instead of replacing the target, so a key that is
  // already in use is never overwritten.
  int err = ::link(temp.c_str(), path.c_str()) == 0 ? 0 : errno;
  ::unlink(temp.c_str());
  if (err == 0 || err == EEXIST) return {};
  // File systems without hard links: create the key file itself, exclusively.
  if (err == EPERM || err == EOPNOTSUPP || err == ENOSYS) {
    int direct = write_new(path);
    if (direct == 0 || direct == EEXIST) return {};
    err = direct;
  }
  return key_failure(cp1252("Não foi possível criar o arquivo de chave"), path, err);
}

}  // namespace

std::string default_key_file() {
  // An empty KV_KEYFILE counts as unset, and a relative XDG_CONFIG_HOME is ignored.
  if (const char* file = std::getenv("KV_KEYFILE"); file && *file) return file;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
    return join(join(config, "kv2024"), "chave.key");
  return join(join(home_folder(), ".config/kv2024"), "chave.key");
}

Result<Secrets> Secrets::open(const std::string& key_file) {
  // sodium_init returns 1 when the library is already initialised, so only negative values are
  // errors.
  if (sodium_init() < 0) return Failure{cp1252("Biblioteca de criptografia indisponível"), 0};
  auto text = read_key_text(key_file);
  // Only a missing file leads to a new key. After any other error a new key would cut the office
  // off from its stored values.
  if (!text && text.failure().code == ENOENT) {
    if (Status created = create_key_file(key_file); !created) return created.failure();
    // The key is read back from the file because another process may have created it first, and
    // that key is the one to use.
    text = read_key_text(key_file);
  }
  if (!text)
    return key_failure(cp1252("Não foi possível ler o arquivo de chave"), key_file,
                       text.failure().code);

  std::string_view body = text.value();
  while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.remove_suffix(1);
  std::optional<std::vector<unsigned char>> raw;
  if (body.substr(0, kKeyFileHeader.size()) == kKeyFileHeader)
    raw = from_base64(body.substr(kKeyFileHeader.size()));
  // A damaged file is reported and left as it is; it is not replaced by a new key.
  if (!raw || raw->size() != 32) return key_failure("Arquivo de chave danificado", key_file);

  Secrets secrets;
  std::copy(raw->begin(), raw->end(), secrets.key_.begin());
  sodium_memzero(raw->data(), raw->size());
  unsigned char id[16];
  static constexpr unsigned char kIdContext[] = "kv2024 key id";
  // The id is a keyed hash of a fixed text, so it names the key without showing its bytes. 16
  // bytes is the shortest output this function gives, hence the cut to 4 afterwards. Another
  // context text would change the ids, and every stored value would seem to belong to another key.
  crypto_generichash(id, sizeof id, kIdContext, sizeof kIdContext - 1, secrets.key_.data(),
                     secrets.key_.size());
  std::copy(id, id + kKeyIdSize, secrets.key_id_.begin());
  return Result<Secrets>(std::move(secrets));
}

// std::array has no cheaper move than a copy, so the source's key is wiped by hand; a moved-from
// object must not protect or reveal any more.
Secrets::Secrets(Secrets&& other) noexcept : key_(other.key_), key_id_(other.key_id_) {
  sodium_memzero(other.key_.data(), other.key_.size());
}

Secrets& Secrets::operator=(Secrets&& other) noexcept {
  if (this != &other) {
    key_ = other.key_;
    key_id_ = other.key_id_;
    sodium_memzero(other.key_.data(), other.key_.size());
  }
  return *this;
}

Secrets::~Secrets() { sodium_memzero(key_.data(), key_.size()); }

std::string Secrets::protect(std::string_view plain) const {
  if (plain.empty()) return {};
  // Sized for all parts at once, so the cipher text is written straight into place at offset 28. A
  // 6-byte secret takes 4 + 24 + 6 + 16 = 50 bytes.
  std::vector<unsigned char> payload(kKeyIdSize + kNonceSize + plain.size() + kTagSize);
  std::copy(key_id_.begin(), key_id_.end(), payload.begin());
  unsigned char* nonce = payload.data() + kKeyIdSize;
  // The nonce must differ for each encryption under the same key; 24 random bytes do that without
  // a stored counter.
  randombytes_buf(nonce, kNonceSize);
  std::vector<unsigned char> ad(kMarker.begin(), kMarker.end());
  ad.insert(ad.end(), key_id_.begin(), key_id_.end());
  unsigned long long cipher_length = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(
      nonce + kNonceSize, &cipher_length, reinterpret_cast<const unsigned char*>(plain.data()),
      plain.size(), ad.data(), ad.size(), nullptr, nonce, key_.data());
  return std::string(kMarker) + to_base64(payload.data(), payload.size());
}

// Sorts the value by its prefix: a side marker fails, text without the protected marker comes back
// untrimmed, and the rest is decoded, matched by key id and decrypted.
Result<std::string> Secrets::reveal(std::string_view stored) const {
  std::string_view text = trim_right(stored);
  if (side_marker_id(text))
    return Failure{"Senha guardada fora do campo: leia-a da tabela de senhas", 0};
  if (text.substr(0, kMarker.size()) != kMarker) return std::string(stored);

  const Failure damaged{cp1252("Senha protegida danificada: não é possível lê-la"), 0};
  auto payload = from_base64(text.substr(kMarker.size()));
  // At least 44 bytes are required, so the subtractions that give the cipher and plain lengths
  // below cannot wrap around.
  if (!payload || payload->size() < kKeyIdSize + kNonceSize + kTagSize) return damaged;
  // Compared before decrypting, since a failed decryption alone could not tell a wrong key from
  // damage.
  if (!std::equal(key_id_.begin(), key_id_.end(), payload->begin()))
    return Failure{cp1252("Senha protegida com outra chave de instalação: confira o arquivo de "
                          "chave (KV_KEYFILE)"),
                   0};

  // Must be built from the same bytes in the same order as in protect, or authentication fails.
  std::vector<unsigned char> ad(kMarker.begin(), kMarker.end());
  ad.insert(ad.end(), key_id_.begin(), key_id_.end());
  const unsigned char* nonce = payload->data() + kKeyIdSize;
  const unsigned char* cipher = nonce + kNonceSize;
  const std::size_t cipher_length = payload->size() - kKeyIdSize - kNonceSize;
  std::string plain(cipher_length - kTagSize, '\0');
  unsigned long long plain_length = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()),
                                                 &plain_length, nullptr, cipher, cipher_length,
                                                 ad.data(), ad.size(), nonce, key_.data()) != 0)
    return damaged;
  plain.resize(plain_length);
  return plain;
}

// Looks at the prefix only, so a damaged value counts as protected too.
bool is_protected(std::string_view stored) {
  return trim_right(stored).substr(0, kMarker.size()) == kMarker;
}

std::size_t protected_length(std::size_t plain_len) {
  if (plain_len == 0) return 0;
  const std::size_t bytes = kKeyIdSize + kNonceSize + plain_len + kTagSize;
  // Unpadded base64 needs bytes * 4 / 3 characters, rounded up. For a 6-byte secret, 50 bytes give
  // (200 + 2) / 3 = 67, and with the marker 72.
  return kMarker.size() + (bytes * 4 + 2) / 3;
}

std::string side_marker(std::uint64_t id) { return std::string(kSideMarker) + std::to_string(id); }

std::optional<std::uint64_t> side_marker_id(std::string_view field) {
  std::string_view text = trim_right(field);
  if (text.substr(0, kSideMarker.size()) != kSideMarker) return std::nullopt;
  text.remove_prefix(kSideMarker.size());
  // Nineteen digits reach at most 9999999999999999999, which is below 2^64, so the sum in the loop
  // cannot overflow.
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t id = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    id = id * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return id;
}

}  // namespace kv::sys
