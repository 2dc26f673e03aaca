// UI start-up: the command-line parameters by position and by name.
#include "toolkit/startui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rt/runtime.h"
#include "toolkit/test_support.h"

namespace kv {
namespace {

TEST(MainParams, ArgumentsBecomePrefixNameAndValue) {
  struct Case {
    const char* arg;
    const char* prefix;
    const char* name;
    const char* value;
  };
  const Case kCases[] = {
      {"05", "", "05", ""},
      {"--MSG_ONINIT", "--", "MSG_ONINIT", ""},
      {"--usuario=Ana Paula", "--", "USUARIO", "Ana Paula"},
      {"  /t:07  ", "/", "T", "07"},
      {"-x", "-", "X", ""},
      {"nome=valor", "", "NOME", "valor"},
      {"@lista", "@", "LISTA", ""},
      {"--a:b=c", "--", "A", "b=c"},  // the first ":" or "=" splits
      {"+ cor =azul", "+", "COR", "azul"},
  };
  std::vector<std::string> args;
  for (const auto& c : kCases) args.emplace_back(c.arg);
  // Inserted in the middle, so an entry made from it would shift all later ones and not just
  // change the count.
  args.insert(args.begin() + 2, "   ");  // empty arguments give no entry
  const auto params = parse_main_params(args);
  // The assertion stops the test on a mismatch, which keeps the loop below from indexing past
  // kCases.
  ASSERT_EQ(params.size(), std::size(kCases));
  for (std::size_t i = 0; i < params.size(); ++i) {
    EXPECT_EQ(params[i].prefix, kCases[i].prefix) << kCases[i].arg;
    EXPECT_EQ(params[i].name, kCases[i].name) << kCases[i].arg;
    EXPECT_EQ(params[i].value, kCases[i].value) << kCases[i].arg;
  }
}

TEST(MainParams, ValuesByPositionAndName) {
  ScopedRuntime rt;
  // The parameters are stored directly, without INITUI, so UISETUP does not run here. Two entries
  // share the name PASTA to show how the prefix tells them apart.
  ui_state().params = parse_main_params({"07", "--pasta=C:\\DADOS", "/pasta=D:\\X"});
  EXPECT_EQ(GETMAINVALUE(2), "C:\\DADOS");
  // One past the last of three entries gives an empty text.
  EXPECT_EQ(GETMAINVALUE(4), "");
  // The lookup ignores case and, without a prefix, returns the earlier of the two entries.
  EXPECT_EQ(GETMAINVALUE("Pasta"), "C:\\DADOS");
  EXPECT_EQ(GETMAINVALUE("PASTA", "/"), "D:\\X");
  // A matching name is not enough when the requested prefix differs.
  EXPECT_EQ(GETMAINVALUE("PASTA", "#"), "");
  EXPECT_EQ(GETMAINPARAM().size(), 3u);
}

}  // namespace
}  // namespace kv
