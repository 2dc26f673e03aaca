// The start-up password on the memory terminal: what matches (case and blanks around do
// not count), the digest kept instead of the text, the refusals of a change (same
// password, repetition that differs) and a change another terminal made meanwhile.
#include "shell/password.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "rt/named.h"
#include "shell/shell_test_support.h"
#include "sys/password.h"
#include "term/keys.h"

namespace kv {
namespace {

using test::ShellTest;

class Password : public ShellTest {
 protected:
  void type(std::string_view text) {
    device.type(text);
    device.key(K_ENTER);
  }
  void set_password(std::string_view text) {
    type(text);
    type(text);
    ASSERT_TRUE(CONSENH(1, 5, 58));
  }
};

TEST_F(Password, TypedFormsMatchTheStoredOne) {
  set_password("Abc12");
  const std::string digest = installation_digest().value();
  EXPECT_EQ(digest.rfind("$argon2id$", 0), 0u) << digest;
  struct Case {
    const char* typed;
    bool matches;
  };
  const Case cases[] = {
      {"abc12", true},   {" ABC12 ", true}, {"aBc12", true},   {"abc1", false},
      {"abc123", false}, {"", false},       {"ab c12", false},
  };
  for (const Case& c : cases) EXPECT_EQ(password_is(digest, c.typed), c.matches) << c.typed;
  EXPECT_EQ(number_value("ULT_SENIR"), sys::digest_check_number(digest));
}

TEST_F(Password, InputTakesSixCharactersWithoutEcho) {
  device.type("1234567");
  device.key(K_ENTER);
  const auto typed = read_password(21, 30);
  ASSERT_TRUE(typed);
  EXPECT_EQ(*typed, "123456");
  EXPECT_EQ(term.dump(21, 30, 21, 40), "\n");
  EXPECT_FALSE(device.beeps().empty());
}

TEST_F(Password, NewPasswordEqualToTheCurrentOneIsRefused) {
  set_password("abc");
  const std::optional<std::string> before = installation_digest();
  type("ABC");          // current
  type("abc");          // new: refused
  type(" Abc ");        // again: refused, the change ends
  device.key(K_ENTER);  // "ATENÇÃO! A senha anterior foi mantida"
  EXPECT_FALSE(CONSENH(0, 5, 58));
  EXPECT_NE(last_box().find("A senha anterior foi mantida"), std::string::npos);
  EXPECT_EQ(installation_digest(), before);
}

TEST_F(Password, RepetitionMustAgree) {
  set_password("abc");
  const std::optional<std::string> before = installation_digest();
  type("abc");
  type("novo");
  type("nova");
  type("noov");
  device.key(K_ENTER);
  EXPECT_FALSE(CONSENH(0, 5, 58));
  EXPECT_EQ(installation_digest(), before);
  type("abc");
  type("novo");
  type("nova");
  type("NOVO");
  EXPECT_TRUE(CONSENH(0, 5, 58));
  EXPECT_TRUE(password_is(installation_digest().value(), "novo"));
}

TEST_F(Password, SwitchingOffNeedsTheCurrentPasswordAndOnDoesNot) {
  set_password("abc");
  put_value("QUERSEN", Value(false));
  device.key(K_ENTER);  // "Na próxima entrada será pedida a senha"
  POE_TIRA_SEN(1);
  EXPECT_TRUE(flag_value("QUERSEN"));

  type("xyz");
  device.key(K_ENTER);  // "Senha inválida!"
  POE_TIRA_SEN(1);
  EXPECT_TRUE(flag_value("QUERSEN"));
  type("abc");
  POE_TIRA_SEN(1);
  EXPECT_FALSE(flag_value("QUERSEN"));
}

TEST_F(Password, ChangeMadeMeanwhileOnAnotherTerminalWins) {
  set_password("abc");
  // While this terminal types the new password twice, another one stores its own.
  type("abc");
  type("novo");
  device.type("novo");
  int enters = 0;
  term.set_after_key_hook([this, &enters](int key) {
    if (key == K_ENTER && ++enters == 3) {
      auto other = sys::password_digest("OUTRA");
      std::ofstream(program / "SENHA.KV") << other.value() << "\n";
    }
    return key;
  });
  device.key(K_ENTER);
  device.key(K_ENTER);  // the error box
  EXPECT_FALSE(CONSENH(0, 5, 58));
  EXPECT_NE(last_box().find("alterada em outro terminal"), std::string::npos) << last_box();
  EXPECT_TRUE(password_is(installation_digest().value(), "outra"));
}

// Something other than a file at the digest's name (a folder, a FIFO another user made):
// start-up tells it by name and does not let anyone in, a change is refused and writes
// nothing, and nothing waits on the FIFO or throws.
TEST_F(Password, ANonFileAtTheDigestsNameIsToldAndLetsNobodyIn) {
  for (const bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "FIFO" : "folder");
    const std::filesystem::path digest = program / "SENHA.KV";
    std::filesystem::remove_all(digest);
    if (fifo) {
      ASSERT_EQ(::mkfifo(digest.c_str(), 0600), 0);
    } else {
      std::filesystem::create_directory(digest);
    }
    put_value("QUERSEN", Value(true));
    clear_box();
    device.key(K_ENTER);  // the box naming the file
    EXPECT_FALSE(startup_password());
    EXPECT_NE(last_box().find("SENHA.KV"), std::string::npos) << last_box();
    EXPECT_NE(last_box().find(fifo ? "não é um arquivo comum" : "é uma pasta"), std::string::npos)
        << last_box();
    device.key(K_ENTER);
    EXPECT_FALSE(CONSENH(1, 5, 58));
    EXPECT_EQ(std::filesystem::symlink_status(digest).type(),
              fifo ? std::filesystem::file_type::fifo : std::filesystem::file_type::directory);
    EXPECT_TRUE(device.script_done());
  }
}

}  // namespace
}  // namespace kv
