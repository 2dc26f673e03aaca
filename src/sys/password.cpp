// Password digests through libsodium (argon2id with the interactive limits, fast enough
// for a start-up prompt) and the OFD lock of a shared lock file.
#include "sys/password.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "rt/text.h"

namespace kv::sys {

// Digest text carries its own salt and cost settings, so a later check needs only that text and
// the password. The lock is independent of it: acquire opens and locks a descriptor, then hands it
// to a FileLock, whose destructor gives it up.
Result<std::string> password_digest(std::string_view password) {
  // A repeated sodium_init returns 1, not an error, so only negative values fail.
  if (sodium_init() < 0) return Failure{cp1252("Erro ao iniciar a biblioteca de senhas"), 0};
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, password.data(), password.size(),
                            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                            crypto_pwhash_ALG_ARGON2ID13) != 0)
    return Failure{cp1252("Memória insuficiente para calcular a senha"), 0};
  return std::string(out);
}

bool password_matches(std::string_view digest, std::string_view password) {
  // crypto_pwhash_STRBYTES counts the closing NUL, so a digest must be shorter than that.
  if (sodium_init() < 0 || digest.empty() || digest.size() >= crypto_pwhash_STRBYTES) return false;
  // The verify call needs a NUL-terminated string, which a string_view does not promise.
  const std::string text(digest);
  return crypto_pwhash_str_verify(text.c_str(), password.data(), password.size()) == 0;
}

int digest_check_number(std::string_view digest) {
  unsigned char hash[8];
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(digest.data()),
                     digest.size(), nullptr, 0);
  std::uint64_t n = 0;
  // Folds the bytes with the first as the highest, whatever the machine's byte order: 1 then 2
  // gives 1 * 256 + 2 = 258.
  for (unsigned char b : hash) n = (n << 8) | b;
  return static_cast<int>(n % 100000);
}

Result<FileLock> FileLock::acquire(const std::string& lock_file, double seconds) {
  // A link planted at the lock's name is not followed (it would create or hold a file of
  // the planter's choosing).
  const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    // Saved first, since building the message could change errno.
    const int err = errno;
    return Failure{cp1252("Erro ao abrir ") + cp1252(lock_file) +
                       (err == ELOOP ? cp1252(" (é um link simbólico, recusado)") : ""),
                   err};
  }
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<long>(seconds * 1000));
  for (;;) {
    // The braces zero l_pid, which OFD locks require.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return FileLock(fd);
    const int err = errno;
    // Checked after the attempt, so even 0 seconds gets one try.
    if ((err != EAGAIN && err != EACCES) || std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      return Failure{cp1252("Arquivo em uso em outro terminal: ") + cp1252(lock_file), err};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// Closing drops the lock; a moved-from object holds -1 and closes nothing.
FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace kv::sys
