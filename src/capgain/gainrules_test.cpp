// The capital-gain form's rules over a declaration with working copies: the numbering of
// a new gain, the property count, the description cleaning, and the field rules as case
// tables (value, accepted or refused, the message, the values left behind), with the
// answers of their questions typed on the test terminal.
#include "capgain/gainrules.h"

#include <gtest/gtest.h>

#include "capgain/gainscreens.h"
#include "dbf/table.h"
#include "fields/test_cell.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "storage/tables.h"
#include "tax/tax_test_support.h"
#include "term/keys.h"
#include "term/memory.h"

namespace kv::capgain {
namespace {

using kv::testing::kTaxpayer;
using kv::testing::TaxFixture;

// The day comes first here while make_date takes the year first, so d(10, 6, 2021) is 10 June
// 2021. The case tables below read as dates are typed on the form.
Date d(int day, int month, int year) { return make_date(year, month, day); }

// A case runs in a fixed order: open_gain puts a record into the working copy and loads the form
// values, the case then overrides single values, run calls the rule, and the checks read either
// the form values (tx, number_value) or the record (stored). A value set before open_gain is lost
// if open_gain sets it too.
struct GainRules : ::testing::Test, TaxFixture {
  GainRules() {
    areas.settings().hide_deleted = true;
    put_value(var::TIPO_BEM, Value(1));
    put_value(var::BEMBRASIL, Value("S"));
    put_value("LBUSCACEP", Value(false));
    set("DECFINAL", Value("N"));
    set("EXTERIOR", Value("N"));
    set("NOMECONTR", Value("JOANA DA SILVA"));
  }
  // A gain of the taxpayer, its row taken into the form values as the form opens it.
  void open_gain(TaxFixture::Fields fields) {
    // The gain number is 1 on every call, so a loop that opens a gain per case must zap the gains
    // copy before the next round. Otherwise find_gain could meet two records numbered 1.
    row(7, {{"BEM_NRO", Value(1)}, {"CPFALIEN", Value(kTaxpayer)}});
    dbf::Table* t = decl->copy(table::gains);
    // load_form reads the current row of the copy, so the row just added must be made current
    // before it is filled and loaded.
    t->go_bottom();
    ASSERT_TRUE(t->lock_row());
    for (const auto& [name, value] : fields) ASSERT_TRUE(t->put(name, value)) << name;
    t->unlock();
    // This has to follow the puts, since the form values are taken from the row as it stands now.
    // The record and the form start out equal, and a later put_value changes only the form side
    // until a rule writes it back.
    load_form(*t);
    put_value(var::TIPO_BEM, t->get("TIPO_BEM"));
    // The working values are not filled by load_form, so they are given a starting state here. The
    // working cost begins as the record's cost. NIMOV begins at 0, so a case that needs a property
    // count must put it after this call.
    put_value("VALOR_CUST", Value(t->get("CUS_ATUAL")));
    put_value("NIMOV", Value(0.0));
    put_value("PARLAN", Value("N"));
    put_value("REFEREN", Value(0.0));
    put_value("NMESMOANO", Value(false));
  }
  void cost(int number, double value, Date when) {
    // A cost row belongs to a gain only through BEM_NRO. Rows can therefore be added for a number
    // that has no gain record, as the cash purchase test does for gain 2.
    row(8, {{"BEM_NRO", Value(number)}, {"VALOR_CUST", Value(value)}, {"DATA_CUST", Value(when)}});
  }
  // Character values can carry padding blanks (a cleaned description is padded to 60), so they are
  // trimmed before being compared.
  std::string tx(const char* name) { return ALLTRIM(text_value(name)); }
  // Reads the record in the working copy and not the form values. A check through this function
  // shows that a rule really wrote the form back, or that a refused write left the record alone.
  GainRecord stored(int number = 1) {
    GainRecord g;
    EXPECT_TRUE(find_gain(*decl->copy(table::gains), number, g));
    return g;
  }
  // Runs a rule with the keys that answer its boxes; the last box's text afterwards.
  template <class Rule>
  bool run(const std::vector<int>& keys, Rule rule) {
    // Clearing first makes last_box speak for this rule alone. An empty text afterwards means that
    // the rule showed no box.
    clear_box();
    // The keys are queued before the rule starts, because the rule asks its questions and reads
    // the answers inside the single call below.
    for (int k : keys) device.key(k);
    const bool result = rule();
    // Keys left over mean that a box did not appear. Without this check a rule that silently
    // accepted would pass wherever only its result is compared.
    EXPECT_TRUE(device.script_done()) << "a box expected was not shown";
    return result;
  }
};

TEST(GainNumbers, SmallestFreeNumber) {
  struct Case {
    std::vector<int> used;
    int next;
  };
  std::vector<int> all;
  for (int n = 1; n <= kMostGains; ++n) all.push_back(n);
  const Case cases[] = {
      {{}, 1},
      {{1, 2, 4}, 3},
      {{0, 0, 2}, 1},  // variable-income lines (number 0) are passed over
      {all, 0},        // a 100th gain has no number
  };
  for (const Case& c : cases) {
    // Each case gets its own fixture, so numbers used by one case cannot take places in the next.
    TaxFixture f;
    for (int n : c.used) f.row(7, {{"BEM_NRO", Value(n)}, {"TIPO_BEM", Value(n == 0 ? 4 : 1)}});
    EXPECT_EQ(next_gain_number(*f.decl->copy(table::gains)), c.next) << c.used.size();
  }
}

TEST(GainProperties, OnlyRealEstateWithValuesInBothYearsCounts) {
  TaxFixture f;
  auto asset = [&](const char* group, const char* code, double before, double now) {
    // Group and code are read together as one number: "01" with "11" is 111, inside 101 to 199,
    // while "02" with "11" is 211 and falls outside.
    f.row(4, {{"GRPO", Value(group)},
              {"CODB", Value(code)},
              {"I7_3", Value(before)},
              {"I7_4", Value(now)}});
  };
  asset("01", "11", 100000, 100000);
  asset("01", "12", 50000, 60000);
  asset("01", "13", 80000, 0);      // sold during the year
  asset("02", "11", 30000, 30000);  // a movable asset
  // 111 and 112 count. 113 has the right code but ends the second year at 0, and 211 is no
  // property although both of its values are above 0.
  EXPECT_EQ(count_properties(*f.decl->copy(table::assets)), 2);
}

TEST(GainDescription, CleaningOfTheTypedText) {
  struct Case {
    const char* typed;
    const char* cleaned;
    bool changed;
  };
  // Sixteen words, so both limits could apply, but the length limit bites first. The twelve words
  // up to "doze" take 59 characters and the 60th is the blank after them, which RTRIM removes in
  // the check.
  const std::string long_words =
      "um dois tres quatro cinco seis sete oito nove dez onze doze treze "
      "catorze quinze dezesseis";
  const Case cases[] = {
      {"123 Casa, na rua 5", "Casa na rua 5", true},
      {"Casa na rua 5", "Casa na rua 5", false},
      {"  Apartamento  201 ", "Apartamento 201", true},
      // cut to 60 characters: still the beginning of the text, so no notice
      {long_words.c_str(), "um dois tres quatro cinco seis sete oito nove dez onze doze", false},
      {"", "", false},
      // the slashes of a date stay; other slashes are punctuation
      {"Casa comprada em 10/05/2015", "Casa comprada em 10/05/2015", false},
      {"Lote vendido 05/2023.", "Lote vendido 05/2023", false},
      {"Casa / terreno a/b", "Casa terreno ab", true},
  };
  for (const Case& c : cases) {
    const std::string cleaned = clean_description(c.typed);
    // The length is 60 even for an empty text, since the result is padded. That is why the text is
    // trimmed before the comparison on the next line.
    EXPECT_EQ(cleaned.size(), 60u);
    EXPECT_EQ(RTRIM(cleaned), c.cleaned) << c.typed;
    // What counts is whether the cleaned text begins the typed one, not whether they are equal.
    // "Lote vendido 05/2023." loses its final period and is still reported as unchanged, while the
    // doubled blank in "Apartamento  201" makes a difference in the middle and is reported.
    EXPECT_EQ(cleaning_changed(c.typed, cleaned), c.changed) << c.typed;
  }
  // A single word longer than the field is cut at 60 characters and not dropped.
  EXPECT_EQ(RTRIM(clean_description(std::string(80, 'a'))), std::string(60, 'a'));
}

TEST_F(GainRules, DescriptionShowsTheNoticeOnlyWhenEdited) {
  open_gain({{"TIPO_BEM", Value(1)}});
  // The Enter key closes the notice. The text is accepted all the same, and the cleaned form of it
  // is what lands in ESPC_BEM.
  EXPECT_TRUE(run({K_ENTER}, [] { return FILTRA_TEXTO(1, "123 Casa, na rua 5"); }));
  EXPECT_EQ(tx("ESPC_BEM"), "Casa na rua 5");
  EXPECT_NE(last_box().find("Texto editado"), std::string::npos);
  EXPECT_TRUE(run({}, [] { return FILTRA_TEXTO(1, "Casa na rua 5"); }));
  EXPECT_EQ(last_box(), "");
}

TEST_F(GainRules, AcquirerDocument) {
  struct Case {
    const char* typed;
    bool accepted;
    const char* kept;
  };
  const Case cases[] = {
      {"52998224725", true, "529.982.247-25"},
      {"529.982.247-25", true, "529.982.247-25"},
      {"11222333000181", true, "11.222.333/0001-81"},
      {"52998224700", false, nullptr},  // wrong check digits
      {"11222333000100", false, nullptr},
      {"", false, nullptr},
  };
  open_gain({{"TIPO_BEM", Value(1)}});
  for (const Case& c : cases) {
    // An accepted document shows no box and a refused one shows a message to be closed with Enter,
    // so the keys follow from the expected result. Typed with or without its punctuation, a
    // document is kept in the same punctuated form: 11 digits as a CPF, 14 as a CNPJ.
    const bool result = run(c.accepted ? std::vector<int>{} : std::vector<int>{K_ENTER},
                            [&] { return CHECACPF(c.typed, 1); });
    EXPECT_EQ(result, c.accepted) << c.typed;
    if (c.kept) {
      EXPECT_EQ(tx("CPFADQ"), c.kept) << c.typed;
    }
  }
  EXPECT_FALSE(run({K_ENTER}, [] { return VEJANON("123 Fulano"); }));
  EXPECT_NE(last_box().find("não deve ter números"), std::string::npos);
  EXPECT_TRUE(run({}, [] { return VEJANON("Fulano de Tal"); }));
}

TEST_F(GainRules, OperationCodes) {
  struct Case {
    int kind;
    const char* brazil;
    const char* final_estate;
    int code;
    bool accepted;
    // The code can differ from the one typed even when the rule accepts. In a final estate
    // declaration code 1 becomes 12. A refused code stays in CODNATUR as it was typed.
    int code_after;
    const char* text;     // NATUOPER afterwards ("" : not looked at)
    const char* message;  // part of the last box ("" : none)
  };
  const Case cases[] = {
      {1, "S", "N", 1, true, 1, "Venda", ""},
      {1, "S", "N", 11, true, 11, "Permuta com Recebime.de Torna", ""},
      {1, "S", "N", 12, false, 12, "", "somente em declaração final de espólio"},
      {1, "S", "N", 13, false, 13, "", "12 = Transmissao Causa Mortis"},
      {1, "S", "S", 1, true, 12, "Transmissao Causa Mortis", "somente código 12"},
      {2, "S", "N", 11, false, 11, "", "10 = Outros"},  // the empty place of the list
      {2, "N", "N", 15, true, 15, "Alienacao de Acoes em Balcao", ""},
      {2, "N", "N", 11, true, 11, "Resgate Aplicacao Financeira", ""},
      {3, "S", "N", 3, true, 3, "FII (Fundo Inves.Imobiliario)", ""},
      {3, "S", "N", 8, false, 8, "", " 7 = Outros"},
      {5, "S", "N", 12, true, 12, "Euro (Uniao Europeia)", ""},
      {5, "S", "N", 48, false, 48, "", "47 = Xelim (Austria)"},
  };
  for (const Case& c : cases) {
    open_gain({{"TIPO_BEM", Value(c.kind)}, {"BEMBRASIL", Value(c.brazil)}});
    // The list of codes depends on this value as well as on the kind. For kind 2, code 11 is
    // refused with "S", where its place in the list is empty, and accepted with "N" as a
    // redemption.
    put_value(var::BEMBRASIL, Value(c.brazil));
    set("DECFINAL", Value(c.final_estate));
    put_value("CODNATUR", Value(c.code));
    // Whether a box appears is taken from the expected message and not from the result, because
    // the final estate case shows a message and is still accepted.
    const bool boxed = *c.message != 0;
    const bool result = run(boxed ? std::vector<int>{K_ENTER} : std::vector<int>{},
                            [&] { return MOSTRANAT(c.code); });
    EXPECT_EQ(result, c.accepted) << c.kind << " " << c.code;
    EXPECT_EQ(int_value("CODNATUR"), c.code_after) << c.kind << " " << c.code;
    if (*c.text) {
      EXPECT_EQ(tx("NATUOPER"), c.text) << c.kind << " " << c.code;
    }
    if (boxed) {
      EXPECT_NE(last_box().find(c.message), std::string::npos) << last_box();
    }
    // The next round opens gain 1 again, so this one has to go first.
    ASSERT_TRUE(decl->copy(table::gains)->zap());
  }
  // A fund's class follows its code; an abroad redemption makes the taxpayer the acquirer.
  open_gain({{"TIPO_BEM", Value(3)}});
  set("DECFINAL", Value("N"));
  EXPECT_TRUE(MOSTRANAT(4));
  EXPECT_EQ(int_value("TIPOPART"), 2);
  ASSERT_TRUE(decl->copy(table::gains)->zap());
  open_gain({{"TIPO_BEM", Value(2)}, {"BEMBRASIL", Value("N")}});
  put_value(var::BEMBRASIL, Value("N"));
  EXPECT_TRUE(MOSTRANAT(13));
  EXPECT_EQ(tx("MAISDE1"), "N");
  // The acquirer is filled from the declaration itself: the document is the taxpayer's CPF with
  // its punctuation, and the name is the NOMECONTR set by the fixture's constructor.
  EXPECT_EQ(tx("CPFADQ"), "123.456.789-09");
  EXPECT_EQ(tx("NOME_ADQ"), "JOANA DA SILVA");
}

TEST_F(GainRules, SaleDate) {
  struct Case {
    Date bought;
    Date sale;
    std::vector<int> keys;
    bool accepted;
    // An empty text means that VENDAANT is not looked at. When the earlier-year question is
    // answered "N" the date is refused and VENDAANT is still expected to be "N", so the refusal
    // must not leave the gain marked as an earlier sale.
    const char* earlier;  // VENDAANT afterwards
    const char* message;
  };
  const Case cases[] = {
      {d(1, 2, 2010), d(10, 6, 2023), {}, true, "N", ""},
      // A sale before the purchase cannot be computed.
      {d(1, 8, 2023), d(10, 6, 2023), {K_ENTER}, false, "", "aquisição está posterior"},
      // A sale of an earlier year: "N" refuses it, "S" makes it an instalment sale.
      {d(1, 2, 2010), d(10, 6, 2021), {'N'}, false, "N", "vendido em outro exercício"},
      {d(1, 2, 2010), d(10, 6, 2021), {'S'}, true, "S", "vendido em outro exercício"},
      // After the base year the date must be confirmed.
      {d(1, 2, 2010), d(10, 2, 2024), {'N'}, false, "", "é válido até o ano base de 2023"},
      {d(1, 2, 2010), d(10, 2, 2024), {'S'}, true, "N", "Confirma a data?"},
      // Bought and sold in the same year: an acquisition in instalments.
      {d(1, 2, 2023), d(10, 6, 2023), {K_ENTER}, true, "N", "aquisição parcelada"},
  };
  for (const Case& c : cases) {
    // DATA_ALI is left out on purpose: the date under check reaches the rule as its argument, as
    // the field's new value.
    open_gain({{"TIPO_BEM", Value(1)},
               {"DATA_ADQ", Value(c.bought)},
               {"CUS_ATUAL", Value(1000)},
               {"VAL_ALI", Value(5000)}});
    const bool result = run(c.keys, [&] { return VEIND_VEN(c.sale); });
    EXPECT_EQ(result, c.accepted) << DTOC(c.sale);
    if (*c.earlier) {
      EXPECT_EQ(tx("VENDAANT"), c.earlier) << DTOC(c.sale);
    }
    if (*c.message) {
      EXPECT_NE(last_box(" ").find(c.message), std::string::npos) << last_box(" ");
    }
    if (c.accepted && YEAR(c.sale) == 2021) {
      EXPECT_EQ(tx("VEN_PRAZO"), "S");
    }
    // Two cases have a purchase in 2023, but the one bought in August and sold in June is refused.
    // The condition leaves only the purchase in February, which must turn into an acquisition in
    // instalments.
    if (YEAR(c.bought) == 2023 && c.accepted) {
      EXPECT_EQ(tx("PARCOMPRA"), "S");
    }
    ASSERT_TRUE(decl->copy(table::gains)->zap());
  }
}

TEST_F(GainRules, FinalEstateSaleTakesThePartitionDate) {
  set("DECFINAL", Value("S"));
  set("DECJUDI", Value("N"));
  set("DATALAVRA", Value(d(20, 5, 2023)));
  open_gain({{"TIPO_BEM", Value(1)}, {"DATA_ADQ", Value(d(1, 2, 2010))}});
  // The typed date, 1 March 2023, is accepted but not kept. The rule puts the partition date, 20
  // May 2023, in its place and sets CAUSA to "S".
  EXPECT_TRUE(run({K_ENTER}, [] { return VEIND_VEN(d(1, 3, 2023)); }));
  EXPECT_EQ(date_value("DATA_ALI"), d(20, 5, 2023));
  EXPECT_EQ(tx("CAUSA"), "S");
  EXPECT_NE(last_box(" ").find("Data da Lavratura da partilha no Cartório"), std::string::npos);
}

TEST_F(GainRules, OnlyPropertyAnswer) {
  struct Case {
    const char* answer;
    double sale;
    int properties;
    bool accepted;
    // "N" goes with the exemption and "S" with its absence. The limit is inclusive: a sale of
    // 440000 gives "N", one of 440000.01 gives "S". A sale of 30000 gives "S" too, although the
    // answer is the same.
    const char* usu_440;
    bool warned;
  };
  const Case cases[] = {
      {"N", 300000, 1, true, "S", false},
      {"S", 300000, 1, true, "N", false},
      {"S", 440000, 1, true, "N", false},
      {"S", 440000.01, 1, true, "S", false},
      {"S", 30000, 1, true, "S", false},
      {"S", 300000, 2, true, "N", true},  // two properties in the assets: warned
      {"X", 300000, 1, false, "", true},
  };
  for (const Case& c : cases) {
    open_gain({{"TIPO_BEM", Value(1)}, {"VAL_ALI", Value(c.sale)}, {"USU_440", Value("")}});
    // Put after open_gain, which resets NIMOV to 0. The rule takes the property count from this
    // value, so no asset rows are needed. A count of 2 only brings a warning: the answer "S" is
    // still accepted.
    put_value("NIMOV", Value(double(c.properties)));
    const bool result = run(c.warned ? std::vector<int>{K_ENTER} : std::vector<int>{},
                            [&] { return VER_UNIC(c.answer); });
    EXPECT_EQ(result, c.accepted) << c.answer << " " << c.sale;
    if (*c.usu_440) {
      EXPECT_EQ(tx("USU_440"), c.usu_440) << c.answer << " " << c.sale;
    }
    ASSERT_TRUE(decl->copy(table::gains)->zap());
  }
}

// The answer comes before the sale value on the form: the sale value's rule decides the
// exemption once the value is typed, in the same pass.
TEST_F(GainRules, OnlyPropertyDecidedWhenTheSaleValueIsTyped) {
  struct Case {
    const char* answer;
    double sale;
    const char* usu_440;
  };
  const Case cases[] = {
      {"S", 400000, "N"},
      {"S", 440000, "N"},
      {"S", 440000.01, "S"},
      {"N", 400000, "S"},
  };
  for (const Case& c : cases) {
    open_gain({{"TIPO_BEM", Value(1)},
               {"USU_440", Value("")},
               {"PEQ_VALOR", Value("N")},
               {"DATA_ADQ", Value(d(10, 5, 2015))},
               {"DATA_ALI", Value(d(12, 6, 2023))},
               {"CUS_ATUAL", Value(250000)}});
    EXPECT_TRUE(run({}, [&] { return VER_UNIC(c.answer); }));
    // Without a sale value the exemption cannot be settled yet, and the rule leaves "S". The final
    // value comes from CHECK_VAL below, so a change to either rule must keep this pair working in
    // that order.
    EXPECT_EQ(tx("USU_440"), "S") << "no sale value yet";
    put_value("VAL_ALI", Value(c.sale));
    EXPECT_TRUE(run({}, [] { return CHECK_VAL(); }));
    EXPECT_EQ(tx("USU_440"), c.usu_440) << c.answer << " " << c.sale;
    // The comparison works both ways: the stored tax must be 0 when the exemption applies and must
    // not be 0 otherwise. With a cost of 250000 every sale in the table has a gain, so a tax of 0
    // can come only from the exemption.
    EXPECT_EQ(stored().val_imposv == 0, *c.usu_440 == 'N') << c.answer << " " << c.sale;
    ASSERT_TRUE(decl->copy(table::gains)->zap());
    // Cost rows are tied to the gain number, and the next case uses number 1 again. Rows left here
    // would count as the cost of the next gain.
    ASSERT_TRUE(decl->copy(table::gain_costs)->zap());
  }
}

TEST_F(GainRules, SaleValueLimits) {
  struct Case {
    int kind;
    int participation;
    double sale;
    std::vector<int> keys;  // the answer to "is the month's total above the limit?"
    const char* small_after;
  };
  const Case cases[] = {
      {2, 0, 35000, {'N'}, "S"},  // within the limit, the month's total is not above it
      {2, 0, 35000, {'S'}, "N"}, {2, 0, 35000.01, {}, "N"},  // above the limit: no question
      {3, 1, 20000, {'N'}, "S"},                             // shares: 20000
      {3, 1, 20000.01, {}, "N"}, {3, 2, 30000, {'N'}, "S"},  // quotas: 35000
  };
  for (const Case& c : cases) {
    open_gain({{"TIPO_BEM", Value(c.kind)},
               {"TIPOPART", Value(c.participation)},
               {"VAL_ALI", Value(c.sale)},
               {"PEQ_VALOR", Value("N")},
               {"DATA_ADQ", Value(d(1, 2, 2020))},
               {"DATA_ALI", Value(d(5, 5, 2023))},
               {"CUS_ATUAL", Value(1000)},
               {"PARCOMPRA", Value(c.kind == 3 ? "S" : "N")}});
    // The result is not compared, because the case is about the question and the value it leaves.
    // One cent above the limit, as in 35000.01, the key list is empty and PEQ_VALOR must be "N"
    // without any answer.
    run(c.keys, [] { return CHECK_VAL(); });
    EXPECT_EQ(tx("PEQ_VALOR"), c.small_after) << c.kind << " " << c.sale;
    ASSERT_TRUE(decl->copy(table::gains)->zap());
    ASSERT_TRUE(decl->copy(table::gain_costs)->zap());
  }
}

TEST_F(GainRules, ReinvestedAmount) {
  struct Case {
    double value;
    bool accepted;
    // The percentage is taken over the sale value less the brokerage: 101000 - 1000 = 100000, so
    // 50000 gives 50 and 100000 gives exactly 100. One cent more is refused.
    double percent;
  };
  const Case cases[] = {
      {50000, true, 50},
      {100000, true, 100},
      {100000.01, false, 0},
      {-1, false, 0},
  };
  for (const Case& c : cases) {
    open_gain({{"TIPO_BEM", Value(1)},
               {"VAL_ALI", Value(101000)},
               {"VAL_CORR", Value(1000)},
               {"DATA_ADQ", Value(d(1, 2, 2020))},
               {"DATA_ALI", Value(d(5, 5, 2023))},
               {"CUS_ATUAL", Value(60000)},
               {"PERART31", Value(0)}});
    const bool result = run(c.accepted ? std::vector<int>{} : std::vector<int>{K_ENTER},
                            [&] { return CHECK_PARTE(c.value); });
    EXPECT_EQ(result, c.accepted) << c.value;
    if (c.accepted) {
      EXPECT_NEAR(number_value("PERART31"), c.percent, 1e-6) << c.value;
    } else {
      // A refused amount must leave the percentage at the 0 it had when the gain was opened.
      EXPECT_EQ(number_value("PERART31"), 0) << c.value;
    }
    if (c.value > 100000) {
      EXPECT_NE(last_box().find("menos a corretagem!"), std::string::npos);
    }
    ASSERT_TRUE(decl->copy(table::gains)->zap());
    ASSERT_TRUE(decl->copy(table::gain_costs)->zap());
  }
}

TEST_F(GainRules, EarlierSaleWindowKeepsNoBrokerageAboveTheSale) {
  open_gain({{"TIPO_BEM", Value(1)},
             {"VENDAANT", Value("S")},
             {"VEN_PRAZO", Value("S")},
             {"DATA_ADQ", Value(d(1, 2, 2015))},
             {"DATA_ALI", Value(d(5, 5, 2021))},
             {"VAL_ALI", Value(100000)},
             {"VAL_CORR", Value(1000)},
             {"CUS_ATUAL", Value(60000)},
             {"VAL_ANTE", Value(100000)},
             {"VAL_DIFE", Value(40000)}});
  // 2000 of earlier brokerage is refused (above the 1000 of the sale); Esc leaves it out.
  EXPECT_TRUE(
      run({'2', '0', '0', '0', K_ENTER, K_ENTER, K_ESC}, [] { return CALCINVER(40000, 2); }));
  EXPECT_NE(last_box().find("corretagem anterior não pode ser maior"), std::string::npos);
  // The keys type 2000, close the message with Enter and leave the window with Esc. The refused
  // brokerage must not stay in the form value, although the window itself was accepted.
  EXPECT_EQ(number_value("CORR_ANTE"), 0);
  EXPECT_TRUE(run({'8', '0', '0', K_ENTER}, [] { return CALCINVER(40000, 2); }));
  // The window of page 21 as it stood for the last key: what earlier years received and
  // the brokerage typed, below its title; no row of another property without a part.
  EXPECT_EQ(term::dump_frame(device.last_frame(), 15, 11, 19, 44), R"(
┌────────────────────────────────┐
│Valores de Anos Anteriores      │
│Recebido........      60.000,00 │
│Corretagem......         800,00 │
└────────────────────────────────┘)");
  EXPECT_EQ(number_value("CORR_ANTE"), 800);
  // The brokerage has to reach the record as well as the form value, so the window's rule must
  // write the form back after accepting.
  EXPECT_EQ(stored().corr_ante, 800);
}

TEST_F(GainRules, PercentageAboveHundredIsRefused) {
  // The limit itself is accepted. The rule needs only its argument, so no gain is opened here.
  EXPECT_TRUE(CHECK_PERCENT(100));
  EXPECT_FALSE(run({K_ENTER}, [] { return CHECK_PERCENT(100.5); }));
  EXPECT_NE(last_box().find("100%"), std::string::npos);
}

TEST_F(GainRules, CashPurchaseRemovesTheInstalmentRows) {
  open_gain({{"TIPO_BEM", Value(1)},
             {"PARCOMPRA", Value("S")},
             {"DATA_ADQ", Value(d(1, 2, 2015))},
             {"DATA_ALI", Value(d(5, 5, 2023))},
             {"VAL_ALI", Value(90000)}});
  cost(1, 10000, d(1, 2, 2015));
  cost(1, 20000, d(1, 3, 2015));
  cost(1, 30000, d(1, 4, 2015));
  cost(2, 5000, d(1, 4, 2016));  // another gain's row stays
  // Only the form value changes, as when the user types over the field. The record still holds "S"
  // when the rule runs.
  put_value("PARCOMPRA", Value("N"));
  // "N" to the question keeps the rows and the field.
  EXPECT_FALSE(run({'N'}, [] { return VE_LETRAN("PARCOMPRA"); }));
  // The message counts the rows of the open gain: three, and not the four in the table.
  EXPECT_NE(last_box().find(" 3 lançamentos de aquisição parcelada"), std::string::npos);
  EXPECT_EQ(cost_rows(*decl->copy(table::gain_costs), 1).size(), 3u);
  EXPECT_TRUE(run({'S'}, [] { return VE_LETRAN("PARCOMPRA"); }));
  const std::vector<CostRow> rows = cost_rows(*decl->copy(table::gain_costs), 1);
  ASSERT_EQ(rows.size(), 1u);
  // The row that stays is the first one, of 1 February 2015. The other instalments go, and the row
  // of gain 2 is not touched.
  EXPECT_EQ(rows[0].data_cust, d(1, 2, 2015));
  EXPECT_EQ(cost_rows(*decl->copy(table::gain_costs), 2).size(), 1u);
  // Anything but "S" is "N".
  put_value("VEN_PRAZO", Value("x"));
  EXPECT_TRUE(VE_LETRAN("VEN_PRAZO"));
  EXPECT_EQ(tx("VEN_PRAZO"), "N");
}

TEST_F(GainRules, RefusedValuesLeaveTheRecordAsItWas) {
  open_gain({{"TIPO_BEM", Value(2)},
             {"DATA_ADQ", Value(d(1, 2, 2020))},
             {"DATA_ALI", Value(d(5, 5, 2023))},
             {"VAL_ALI", Value(50000)},
             {"CUS_ATUAL", Value(30000)},
             {"PARCOMPRA", Value("N")}});
  // A cost no sane sale has: the record refuses it and keeps its values.
  put_value("CUS_ATUAL", Value(9e13));
  // A second change, good in itself, goes along with the refused cost. It shows that a write is
  // all or nothing: the sale value must stay at 50000 in the record too.
  put_value("VAL_ALI", Value(60000));
  EXPECT_FALSE(run({K_ENTER}, [] { return refresh_gain(); }));
  EXPECT_EQ(stored().cus_atual, 30000);
  EXPECT_EQ(stored().val_ali, 50000);
  // A good value goes in with its results.
  put_value("CUS_ATUAL", Value(40000));
  EXPECT_TRUE(refresh_gain());
  EXPECT_EQ(stored().cus_atual, 40000);
  // The 60000 put before the refusal is still in the form values, because a refused write does not
  // reset them. It goes in now with the corrected cost: 60000 - 40000 = 20000 of gain, and 15% of
  // that is the 3000 of tax.
  EXPECT_EQ(stored().val_ali, 60000);
  EXPECT_EQ(stored().gan_triv, 20000);
  EXPECT_EQ(stored().val_imposv, 3000);
}

TEST_F(GainRules, AssetItemLookUp) {
  // The street type is recognised through this table. "RUA DAS FLORES" can be split into RUAIMO
  // and ENDEIMO because "RUA" is one of its names.
  test::code_table_rows(*this, "TABLOGR", 65, {{{"NOMELOGRA", Value("RUA")}}});
  row(4, {{"I7_1", Value(3)},
          {"I7_2", Value("01 CASA, na rua das Flores")},
          {"I7_3", Value(0)},
          {"I7_4", Value(0)},
          {"ENDEIMO", Value("RUA DAS FLORES")},
          {"NUMIMO", Value("12")},
          {"UFIMO", Value("SP")},
          {"DATA_IMO", Value(d(3, 4, 2012))}});
  // Same item number and no description: an item can run over several rows. The first row has 0 in
  // both years, so the cost of 250000 must come from this one.
  row(4, {{"I7_1", Value(3)}, {"I7_3", Value(250000)}});  // the value on the next row
  open_gain({{"TIPO_BEM", Value(1)},
             {"PARCOMPRA", Value("N")},
             {"DATA_ALI", Value(d(5, 5, 2023))},
             {"VAL_ALI", Value(300000)}});
  EXPECT_FALSE(run({K_ENTER}, [] { return ACHA_BEM(7); }));
  EXPECT_EQ(last_box(), "Item não localizado");
  // Item 0 is accepted with a notice, while an item number that does not exist keeps the cursor in
  // the field.
  EXPECT_TRUE(run({K_ENTER}, [] { return ACHA_BEM(0); }));
  EXPECT_NE(last_box().find("Digitando 0"), std::string::npos);
  EXPECT_TRUE(run({}, [] { return ACHA_BEM(3); }));
  // The description goes through the same cleaning as a typed one: the leading "01" and the comma
  // are gone.
  EXPECT_EQ(tx("ESPC_BEM"), "CASA na rua das Flores");
  EXPECT_EQ(number_value("CUS_ATUAL"), 250000);
  EXPECT_EQ(tx("RUAIMO"), "RUA");
  EXPECT_EQ(tx("ENDEIMO"), "DAS FLORES");
  EXPECT_EQ(date_value("DATA_ADQ"), d(3, 4, 2012));
  // The look-up also leaves the gain's first cost row in place, with the cost and the acquisition
  // date taken from the asset, though no cost row was set up here.
  const std::vector<CostRow> rows = cost_rows(*decl->copy(table::gain_costs), 1);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].valor_cust, 250000);
  EXPECT_EQ(rows[0].data_cust, d(3, 4, 2012));
}

// The property's street type and municipality copied from the asset become the
// catalogues' names, as their fields' look-ups make them.
TEST_F(GainRules, AssetAddressPassesTheLookUps) {
  test::code_table_rows(*this, "TABLOGR", 65, {{{"NOMELOGRA", Value("AVENIDA")}}});
  test::code_table_rows(
      *this, "TABMUNI", 64,
      {{{"NOMEMUNI", Value("CAMPINAS")}, {"UNIFED", Value("SP")}, {"NROMUNI", Value("6291")}},
       {{"NOMEMUNI", Value("CAMPINAS DO SUL")},
        {"UNIFED", Value("RS")},
        {"NROMUNI", Value("8561")}}});
  // The asset has the street type as "AV" and the town in small letters, while the tables hold
  // full names in capitals. The plain "CAMPINAS" is listed only under SP, so the state decides
  // which row is taken.
  row(4, {{"I7_1", Value(2)},
          {"I7_2", Value("APARTAMENTO")},
          {"I7_3", Value(180000)},
          {"ENDEIMO", Value("AV BRASIL")},
          {"MUNICIMO", Value("campinas")},
          {"UFIMO", Value("RS")},
          {"DATA_IMO", Value(d(3, 4, 2012))}});
  open_gain({{"TIPO_BEM", Value(1)},
             {"PARCOMPRA", Value("N")},
             {"DATA_ALI", Value(d(5, 5, 2023))},
             {"VAL_ALI", Value(300000)}});
  EXPECT_TRUE(run({}, [] { return ACHA_BEM(2); }));
  EXPECT_EQ(tx("RUAIMO"), "AVENIDA");
  EXPECT_EQ(tx("ENDEIMO"), "BRASIL");
  // The town of that name in the property's state: the one of RS, not of SP.
  EXPECT_EQ(tx("MUNICIMO"), "CAMPINAS DO SUL");
  EXPECT_EQ(tx("UFIMO"), "RS");
}

TEST_F(GainRules, UndatedCostRowIsRefusedOnTheCostScreen) {
  struct Case {
    int kind;
    int column;
    Date date;
    double value;
    bool accepted;
  };
  const Case cases[] = {
      {1, 8, Date(), 1000, false},  // real estate: the cost column without a date
      {1, 8, d(1, 2, 2015), 1000, true},
      {1, 7, Date(), 0, true},     // the date column itself
      {1, 8, Date(), 0, true},     // nothing typed
      {3, 7, Date(), 500, false},  // a lot of shares
      {5, 6, Date(), 500, false},  // a purchase of currency
      {5, 6, d(2, 2, 2023), 500, true},
      {2, 1, Date(), 500, true},  // movable assets have no date column
  };
  for (const Case& c : cases) {
    // The rule works on its arguments alone, so no gain is opened. A value without a date is
    // refused where the kind has a date column. With a value of 0 the empty date passes, so the
    // user can leave a blank row.
    const bool result = run(c.accepted ? std::vector<int>{} : std::vector<int>{K_ENTER},
                            [&] { return cost_row_dated(c.kind, c.column, c.date, c.value); });
    EXPECT_EQ(result, c.accepted) << c.kind << " " << c.column;
  }
}

TEST_F(GainRules, DeletingAGainTakesItsRowsAndItsSaleDate) {
  set("ULTIMOV", Value(d(5, 5, 2023)));
  set("ULTRESI", Value(d(1, 1, 2020)));
  open_gain({{"TIPO_BEM", Value(1)}, {"DATA_ALI", Value(d(5, 5, 2023))}});
  // The second gain is added after open_gain, so the form values still show gain 1. delete_gain
  // goes by the number it is given.
  row(7, {{"BEM_NRO", Value(2)}, {"TIPO_BEM", Value(1)}});
  cost(1, 1000, d(1, 1, 2010));
  cost(1, 2000, d(1, 1, 2011));
  cost(2, 3000, d(1, 1, 2012));
  EXPECT_TRUE(delete_gain(1));
  GainRecord g;
  EXPECT_FALSE(find_gain(*decl->copy(table::gains), 1, g));
  EXPECT_TRUE(find_gain(*decl->copy(table::gains), 2, g));
  EXPECT_TRUE(cost_rows(*decl->copy(table::gain_costs), 1).empty());
  EXPECT_EQ(cost_rows(*decl->copy(table::gain_costs), 2).size(), 1u);
  // ULTIMOV held 5 May 2023, the sale date of the removed gain, and is cleared. ULTRESI holds
  // another date and must survive.
  EXPECT_TRUE(decl->date("ULTIMOV").empty());
  EXPECT_EQ(decl->date("ULTRESI"), d(1, 1, 2020));
  // The number is free again at once: the next gain takes 1, the smallest free number, and not 3.
  EXPECT_EQ(next_gain_number(*decl->copy(table::gains)), 1);
}

}  // namespace
}  // namespace kv::capgain
