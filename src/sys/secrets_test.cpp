// Protected secrets: round trips through the printable stored form, the key file made
// once with mode 0600 (also when several workstations start at the same moment), clear
// values of older files read as they are, and damaged values or another installation's
// key refused with a message instead of garbage.
#include "sys/secrets.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "sys/test_support.h"

namespace kv::sys {
namespace {

using testing::TempFolder;

// Exercises key files, stored values and side markers against real files in temporary folders.
// Most tests open a key through this helper, protect or hand-make a value, and check what reveal
// answers. A failed open is recorded with its message before the value is taken. One test forks
// processes to race for the creation of the key, and the last one sets environment variables to
// check where the key file is looked for.
Secrets open_key(const std::string& path) {
  auto opened = Secrets::open(path);
  if (!opened) ADD_FAILURE() << opened.message();
  return std::move(opened).value();
}

// The space (0x20) is excluded as well, since trailing blanks are stripped when a value is read
// back.
bool printable(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x21 || c > 0x7E) return false;
  return true;
}

// The folders do not exist beforehand, so the first open must make both levels. The second open
// must leave the file's text unchanged and be able to read what the first one protected.
TEST(Secrets, KeyFileIsCreatedOncePrivately) {
  TempFolder tmp;
  const std::string key = tmp / "config/kv2024/chave.key";
  const Secrets first = open_key(key);
  EXPECT_EQ(testing::mode_of(key), 0600u);
  EXPECT_EQ(testing::mode_of(tmp / "config/kv2024"), 0700u);
  const std::string text = testing::read_text(key);

  const std::string stored = first.protect("senha do e-CAC");
  const Secrets again = open_key(key);  // the next start reads the same key
  EXPECT_EQ(testing::read_text(key), text);
  auto plain = again.reveal(stored);
  ASSERT_TRUE(plain.ok()) << plain.message();
  EXPECT_EQ(*plain, "senha do e-CAC");
}

TEST(Secrets, RoundTripThroughThePrintableForm) {
  TempFolder tmp;
  const Secrets secrets = open_key(tmp / "chave.key");
  // Covers the shortest secret, a trailing blank that must survive because it lies inside the
  // cipher text, bytes above 0x7F, and an embedded NUL, which needs the explicit length of 11.
  const std::string values[] = {
      "x",
      "Senha#123",
      "ABC123DEF456",
      std::string(40, 'z'),
      "com espa\x87o no fim ",
      "\xC6\xC7\x87\x80",
      std::string("nulo\0dentro", 11),
  };
  for (const auto& plain : values) {
    const std::string stored = secrets.protect(plain);
    EXPECT_TRUE(is_protected(stored)) << plain;
    EXPECT_TRUE(printable(stored)) << stored;
    EXPECT_EQ(stored.size(), protected_length(plain.size())) << plain;
    // A very short secret such as "x" may turn up in the base64 text by chance, so only longer
    // ones are searched for.
    if (plain.size() >= 8) {
      EXPECT_EQ(stored.find(plain), std::string::npos) << "kept in the clear";
    }
    // Each call draws a new random nonce, so two results for one secret differ.
    EXPECT_NE(secrets.protect(plain), stored) << "the same secret must not give the same text";

    auto plain_back = secrets.reveal(stored);
    ASSERT_TRUE(plain_back.ok()) << plain_back.message();
    EXPECT_EQ(*plain_back, plain);
    auto from_field = secrets.reveal(stored + std::string(20, ' '));  // padded by a table field
    ASSERT_TRUE(from_field.ok()) << from_field.message();
    EXPECT_EQ(*from_field, plain);
  }
  EXPECT_EQ(secrets.protect(""), "");
  EXPECT_EQ(protected_length(0), 0u);
}

TEST(Secrets, ClearValuesOfOlderFilesAreReadAsTheyAre) {
  TempFolder tmp;
  const Secrets secrets = open_key(tmp / "chave.key");
  // Near misses of both markers are included: no leading dollar sign, "@S" without its colon, and
  // capitals in "$KV1$". Padded and blank values must come back with their blanks, as reveal trims
  // only for its own checks.
  const std::string values[] = {"minhasenha", "SENHA123       ", "", "               ", "kv1$nao",
                                "@S",         "$KV1$abc"};
  for (const auto& value : values) {
    EXPECT_FALSE(is_protected(value)) << value;
    auto plain = secrets.reveal(value);
    ASSERT_TRUE(plain.ok()) << value << ": " << plain.message();
    EXPECT_EQ(*plain, value);
  }
}

TEST(Secrets, DamagedValuesAreRefused) {
  TempFolder tmp;
  const Secrets secrets = open_key(tmp / "chave.key");
  const std::string stored = secrets.protect("123456");
  std::vector<std::string> damaged;
  // Starts after the five marker characters and changes one character in every seven, which
  // touches key id, nonce, cipher text and tag. The first change hits the key id, so that copy is
  // refused as another key's value.
  for (std::size_t i = 5; i < stored.size(); i += 7) {
    std::string copy = stored;
    // Picks a letter that differs from the present one, so the copy is certain to be changed.
    copy[i] = copy[i] == 'A' ? 'B' : 'A';
    damaged.push_back(copy);
  }
  damaged.push_back(stored.substr(0, stored.size() - 1));  // cut by a narrow field
  damaged.push_back(stored.substr(0, 30));
  // The marker alone decodes to an empty payload, which is below the 44-byte minimum.
  damaged.push_back("$kv1$");
  damaged.push_back("$kv1$n\xE3o*base64");
  // The added letters are valid base64, so decoding succeeds with 53 bytes instead of 50, and it
  // is the authentication that must refuse them.
  damaged.push_back(stored + "AAAA");
  for (const auto& value : damaged) {
    EXPECT_TRUE(is_protected(value)) << value;
    auto plain = secrets.reveal(value);
    EXPECT_FALSE(plain.ok()) << value;
    EXPECT_FALSE(plain.message().empty()) << value;
  }
}

// Two key files give two random keys. The message must name the other key, which shows that the
// key id was compared before decryption was tried.
TEST(Secrets, AnotherInstallationsKeyIsRefused) {
  TempFolder tmp;
  const Secrets ours = open_key(tmp / "nossa.key");
  const Secrets theirs = open_key(tmp / "outra.key");
  const std::string stored = theirs.protect("senha");
  auto plain = ours.reveal(stored);
  ASSERT_FALSE(plain.ok());
  EXPECT_NE(plain.message().find("outra chave"), std::string::npos) << plain.message();
}

TEST(Secrets, DamagedOrUnreadableKeyFileIsAnError) {
  TempFolder tmp;
  struct Case {
    const char* name;
    std::string content;
  };
  // An empty file and a foreign text lack the header; in the third, "AAAA" decodes to 3 bytes
  // where 32 are needed.
  const Case cases[] = {
      {"vazia.key", ""},
      {"lixo.key", "isto nao e uma chave\n"},
      {"curta.key", "KV2024-CHAVE-1 AAAA\n"},
  };
  for (const auto& c : cases) {
    testing::write_text(tmp / c.name, c.content);
    auto opened = Secrets::open(tmp / c.name);
    EXPECT_FALSE(opened.ok()) << c.name;
    EXPECT_NE(opened.message().find(c.name), std::string::npos) << opened.message();
    EXPECT_EQ(testing::read_text(tmp / c.name), c.content);  // never replaced by a new key
  }
  // A plain file stands where a folder is needed, so opening the key gives ENOTDIR and not ENOENT,
  // and no key is created.
  testing::write_text(tmp / "arquivo", "");
  EXPECT_FALSE(Secrets::open(tmp / "arquivo/chave.key").ok());
}

// Six processes open the same missing key file at about the same time, and each stores a value.
// One key opened afterwards must reveal all six, which fails if any process went on with a key of
// its own.
TEST(Secrets, WorkstationsStartingTogetherShareOneKey) {
  TempFolder tmp;
  const std::string key = tmp / "kv2024/chave.key";
  std::vector<pid_t> children;
  for (int i = 0; i < 6; ++i) {
    pid_t pid = ::fork();
    if (pid == 0) {
      auto opened = Secrets::open(key);
      // _exit ends the child without running destructors or the rest of the test program, so the
      // shared temporary folder stays for the parent. Status 2 reports a failed open.
      if (!opened) ::_exit(2);
      testing::write_text(tmp / ("valor" + std::to_string(i)),
                          opened->protect("senha " + std::to_string(i)));
      ::_exit(0);
    }
    children.push_back(pid);
  }
  // All children must have finished before their values are read and the folder is counted.
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const Secrets secrets = open_key(key);
  for (int i = 0; i < 6; ++i) {
    auto plain = secrets.reveal(testing::read_text(tmp / ("valor" + std::to_string(i))));
    ASSERT_TRUE(plain.ok()) << plain.message();
    EXPECT_EQ(*plain, "senha " + std::to_string(i));
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp / "kv2024"), {}),
            1);  // no leftovers
}

TEST(SideMarker, StandsInForAValueKeptElsewhere) {
  EXPECT_EQ(side_marker(42), "@S:42");
  struct Case {
    const char* field;
    std::optional<std::uint64_t> id;
  };
  // Trailing blanks are ignored, but a blank before the number, a letter in it or no digits at all
  // means that the field is no marker.
  const Case cases[] = {
      {"@S:42", 42},           {"@S:7              ", 7}, {"@S:", std::nullopt},
      {"@S:x1", std::nullopt}, {"@S: 1", std::nullopt},   {"senha", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(side_marker_id(c.field), c.id) << c.field;

  TempFolder tmp;
  const Secrets secrets = open_key(tmp / "chave.key");
  EXPECT_FALSE(secrets.reveal(side_marker(42)).ok());  // a marker is never taken for the secret
  // A six-digit number gives 9 characters, well within the 19.
  EXPECT_LE(side_marker(999999).size(), 19u);          // fits the narrowest password field
}

// Checks the order of precedence: KV_KEYFILE is taken whole, while the other two settings only
// supply the folder above kv2024/chave.key.
TEST(Secrets, DefaultKeyFileFollowsTheSettings) {
  {
    testing::EnvGuard file("KV_KEYFILE", "/etc/kv2024/escritorio.key");
    EXPECT_EQ(default_key_file(), "/etc/kv2024/escritorio.key");
  }
  testing::EnvGuard file("KV_KEYFILE", nullptr);
  testing::EnvGuard home("HOME", "/home/contador");
  {
    testing::EnvGuard config("XDG_CONFIG_HOME", "/home/contador/.cfg");
    EXPECT_EQ(default_key_file(), "/home/contador/.cfg/kv2024/chave.key");
  }
  testing::EnvGuard config("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(default_key_file(), "/home/contador/.config/kv2024/chave.key");
}

}  // namespace
}  // namespace kv::sys
