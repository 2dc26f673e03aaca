// The dependants' age check: who stays, who goes, who is asked about, and the boxes.
#include "import/age.h"

#include <gtest/gtest.h>

#include "rt/text.h"

namespace kv {
namespace {

TEST(DependantAge, ByCodeAndBirthYear) {
  struct Case {
    int code, birth;
    AgeCheck::Verdict verdict;
    const char* second_line;  // UTF-8, "" when kept
  };
  // Base year 2023: a child turns 22 in 2023 when born in 2001 and stays for that year.
  const Case cases[] = {
      {21, 2001, AgeCheck::keep, ""},
      {21, 2000, AgeCheck::ask, "O dependente completou 22 anos. A menos que ele seja  "},
      {24, 1990, AgeCheck::ask, "O dependente completou 22 anos. A menos que ele seja  "},
      {41, 2000, AgeCheck::leave_out, "O menor pobre completou 22 anos e não pode ficar"},
      {41, 2001, AgeCheck::keep, ""},
      {22, 1997, AgeCheck::leave_out, "O dependente completou 25 anos e não pode ficar"},
      {25, 1998, AgeCheck::keep, ""},
      {11, 1950, AgeCheck::keep, ""},  // a spouse has no age limit
      {21, 0, AgeCheck::keep, ""},     // no birth date: nothing to judge by
  };
  for (const Case& c : cases) {
    const AgeCheck check = dependant_age(c.code, c.birth, 2023, "MARIA DA SILVA");
    EXPECT_EQ(check.verdict, c.verdict) << c.code << " " << c.birth;
    if (c.verdict != AgeCheck::keep) {
      ASSERT_GE(check.lines.size(), 2u);
      EXPECT_EQ(check.lines[1], cp1252(c.second_line));
    }
  }
}

TEST(DependantAge, FirstLineNamesTheDependantCutToTheBox) {
  const std::string name(50, 'X');
  EXPECT_EQ(dependant_age(21, 1990, 2023, name).lines[0], "Dependente:  " + std::string(41, 'X'));
  EXPECT_EQ(dependant_age(41, 1990, 2023, name).lines[0], "Dependente: " + std::string(36, 'X'));
  EXPECT_EQ(dependant_age(22, 1990, 2023, name).lines[0], "Dependente: " + std::string(35, 'X'));
}

TEST(DependantAge, TheAnswerDecidesOnlyForAChild) {
  int asked = 0, told = 0;
  const auto answer = [&](bool yes) {
    return [&, yes](const std::vector<std::string>&, bool question) {
      ++(question ? asked : told);
      return yes;
    };
  };
  EXPECT_FALSE(VE_IDADE(21, 1990, 2023, "A", answer(true)));   // yes: taken out
  EXPECT_TRUE(VE_IDADE(21, 1990, 2023, "A", answer(false)));   // no: stays (disabled)
  EXPECT_FALSE(VE_IDADE(22, 1990, 2023, "A", answer(false)));  // out whatever is answered
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(told, 1);
}

}  // namespace
}  // namespace kv
