// Variable scopes, family names and scatter/gather between a row and the variables.
#include "rt/vars.h"

#include <gtest/gtest.h>

#include "rt/test_row.h"

namespace kv {
namespace {

// Checks the rules that users of the variables rely on: name folding, the scope an assignment or
// declaration lands in, when a scope's names disappear, and which fields gather writes. The tests
// share no object; those that need variables build their own, which start with just the program
// scope. Within a test the expected values depend on the order of pushes, assignments and pops.
TEST(Variables, NamesAreCaseInsensitive) {
  Variables v;
  v.assign("canoatual", Value("24"));
  EXPECT_EQ(v.get("CANOATUAL").as_text(), "24");
  EXPECT_EQ(v.get("CanoAtual").as_text(), "24");
  EXPECT_THROW(v.get("NAO_EXISTE"), RtError);
  EXPECT_FALSE(v.exists("NAO_EXISTE"));
}

// Field rules and look-ups name their variable with the memory-variable alias.
TEST(Variables, MemvarKeyDropsTheAlias) {
  // "M-X" starts with an M but has no arrow, so it stays whole. A name of blanks gives an empty
  // key, not an error.
  const std::pair<const char*, const char*> cases[] = {{"M->CIDDOA", "CIDDOA"},
                                                       {"m->ciddoa", "CIDDOA"},
                                                       {"MEMVAR->UfDoa", "UFDOA"},
                                                       {"  M->VALDOA  ", "VALDOA"},
                                                       {"CIDDOA", "CIDDOA"},
                                                       {"M-X", "M-X"},
                                                       {"", ""},
                                                       {"   ", ""}};
  for (const auto& [name, key] : cases) EXPECT_EQ(memvar_key(name), key) << '"' << name << '"';
  Variables v;
  v.assign("CIDDOA", Value("CAMPINAS"));
  EXPECT_EQ(v.get(memvar_key("M->CIDDOA")).as_text(), "CAMPINAS");
}

TEST(Variables, DeclarationScopeOverProgramScope) {
  Variables v;
  v.assign("LOCARQ", Value("/dados/"), Where::program);
  v.push("declaracao");
  v.declare("I13_01", Value(10.0));
  // An existing name is updated where it lives, even from an inner scope.
  v.assign("LOCARQ", Value("/outro/"));
  // A new name goes where the caller says.
  v.assign("NOVO_PUBLICO", Value(1), Where::program);
  v.assign("NOVO_LOCAL", Value(2), Where::innermost);
  // The two are I13_01 and NOVO_LOCAL: LOCARQ was updated in the program scope and NOVO_PUBLICO
  // was created there.
  EXPECT_EQ(v.innermost().size(), 2u);
  // An inner declaration hides the outer one until the scope ends.
  v.declare("LOCARQ", Value("/sombra/"));
  EXPECT_EQ(v.get("LOCARQ").as_text(), "/sombra/");
  v.pop();
  // The hiding value went with its scope. What remains was assigned from inside, which shows that
  // assign reached the outer variable.
  EXPECT_EQ(v.get("LOCARQ").as_text(), "/outro/");
  EXPECT_TRUE(v.exists("NOVO_PUBLICO"));
  EXPECT_FALSE(v.exists("NOVO_LOCAL"));
  EXPECT_FALSE(v.exists("I13_01"));
  // The depth is back to 1 here, so one more pop would take the program scope.
  EXPECT_THROW(v.pop(), RtError);
}

TEST(Variables, ScopeReferencesSurviveFurtherPushes) {
  Variables v;
  Scope& program = v.program();
  Scope& first = v.push("declaracao");
  // Both references are taken before 100 more scopes are added; a container that moves its
  // elements as it grows would leave them dangling.
  for (int i = 0; i < 100; ++i) v.push("impressao " + std::to_string(i));
  first.set("X", Value(1));
  program.set("Y", Value(2));
  EXPECT_EQ(v.get("X").as_number(), 1.0);
  EXPECT_EQ(v.get("Y").as_number(), 2.0);
}

TEST(Variables, ScopeFrameDropsWhatWasPushedInside) {
  Variables v;
  {
    ScopeFrame frame(v, "impressao");
    v.declare("X", Value(1));
    v.push("left open");
    // The program scope, the frame's and the one left open make three. The frame noted depth 1, so
    // its destructor pops twice.
    EXPECT_EQ(v.depth(), 3u);
  }
  EXPECT_EQ(v.depth(), 1u);
  EXPECT_FALSE(v.exists("X"));
}

TEST(Variables, FamilyNames) {
  EXPECT_EQ(family_name("I13_", 1), "I13_01");
  EXPECT_EQ(family_name("I13_", 51), "I13_51");
  // The column is joined as it stands and the number alone is padded: "7" and 1 give "701".
  EXPECT_EQ(family_name("I2_", "7", 1), "I2_701");
  EXPECT_EQ(family_name("I2_", "1", 13), "I2_113");
  EXPECT_EQ(family_name("X", 5, 3), "X005");
}

TEST(Variables, ScatterAndGather) {
  testing::MemoryRow row{
      {"CPF", Value("12345678901")}, {"I13_01", Value(100.0)}, {"DT_LC", Value(Date{})}};
  Variables v;
  v.push("declaracao");
  scatter(row, v);
  EXPECT_EQ(v.get("cpf").as_text(), "12345678901");
  EXPECT_EQ(v.get("I13_01").as_number(), 100.0);
  v.assign("I13_01", Value(250.5));
  v.program().set("DT_LC", Value(make_date(2024, 5, 31)));  // hidden by the scattered one
  testing::MemoryRow target{{"CPF", Value("")}, {"I13_01", Value(0.0)}, {"OUTRO", Value("x")}};
  // CPF and I13_01 have variables; OUTRO has none, so it is not counted and keeps "x".
  EXPECT_EQ(gather(target, v), 2);
  EXPECT_EQ(target.get("CPF").as_text(), "12345678901");
  EXPECT_EQ(target.get("I13_01").as_number(), 250.5);
  EXPECT_EQ(target.get("OUTRO").as_text(), "x");
}

}  // namespace
}  // namespace kv
