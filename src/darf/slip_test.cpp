// Tests of the DARF slips: the texts of each kind (the carnê-leão partly paid, the small
// quota, the late-filing fine, the donation's reference and fund kind), the three print
// layouts against the expected print files kept under tests/darf/expected/, the
// paper-adjustment pause, the refusal of a slip that cannot be printed whole and the
// values the authority's page takes.
#include "darf/slip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "print/device.h"
#include "rt/named.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "storage/structures.h"
#include "storage/tables.h"
#include "tax/tax_test_support.h"

namespace kv::darf {
namespace {

namespace fs = std::filesystem;

const fs::path kExpected = fs::path(KV_SOURCE_DIR) / "tests/darf/expected";

// The print file of a layout compared with the expected one byte for byte (with
// KV_UPDATE_EXPECTED set the expected file is written instead, to be read and kept).
void expect_print_file(const std::string& bytes, const std::string& name) {
  const fs::path file = kExpected / name;
  if (std::getenv("KV_UPDATE_EXPECTED")) {
    std::ofstream(file, std::ios::binary) << bytes;
    return;
  }
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in) << file;
  const std::string expected((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, expected) << name;
}

struct SlipTest : testing::TaxFixture, ::testing::Test {
  SlipTest() {
    scoped.clock().set(make_date(2023, 7, 3), 10 * 3600 * 1000);
    set("NANOANTER", Value(2023));
    set("CPF", Value("11144477735"));
    job() = Job{};
    print_device().open_in_memory();
    // The SELIC rates of the months the late slips cross.
    const TableDef* def = shipped_structure("UFIRM");
    dbf::Error error;
    const std::string file = (program / "UFIRM.DBF").string();
    EXPECT_TRUE(def && dbf::Table::create(file, def->fields, error)) << error.message;
    auto t = dbf::Table::open(file, dbf::Mode::exclusive, error);
    for (const auto& [month, rate] :
         {std::pair{"202303", 1.17}, {"202304", 0.92}, {"202305", 1.12}}) {
      EXPECT_TRUE(t && t->append_blank());
      EXPECT_TRUE(t->put("ANOMES", Value(month)) && t->put("TJM", Value(rate)) &&
                  t->put("SIMB_MOED", Value("R$")));
    }
    EXPECT_TRUE(t->commit());
  }
  ~SlipTest() override { static_cast<void>(print_device().close()); }
  void month(int m, double due, double paid) {
    dbf::Table* t = decl->copy(table::carne_leao_months);
    t->go_top();
    if (t->eof()) {
      row(12, {});
      t->go_top();
    }
    ASSERT_TRUE(t->put(family_name("I2_", "1", m), Value(4000.0)));
    ASSERT_TRUE(t->put(family_name("I2_", "4", m), Value(189.59)));
    ASSERT_TRUE(t->put(family_name("I2_", "6", m), Value(due)));
    ASSERT_TRUE(t->put(family_name("I2_", "5", m), Value(paid)));
  }
  // A quota slip as FAZ_DARF gives it.
  static Slip quota_slip(int n, double principal, bool several, bool together) {
    Slip s;
    s.kind = quota;
    s.number = n;
    s.code = "0211";
    s.period = make_date(2023, 12, 31);
    s.due = make_date(2024, 5, 31);
    s.first_due = make_date(2024, 5, 31);
    s.payment = make_date(2024, 5, 20);
    s.payer = "11144477735";
    s.name = "JOSÉ DA SILVA";
    s.phone = "912345678";
    s.principal = s.total = principal;
    s.several = several;
    s.together = together;
    s.lines = {"", "Imposto devido... R$" + TRANSFORM(Value(principal), "@EZ 9999,999,999.99"), "",
               "", "Pagto. da quota " + std::to_string(n) + " de 5 do IRPF/2024"};
    return s;
  }
};

TEST_F(SlipTest, TextsOfEachKind) {
  set("QTD_QUOTA", Value(5));
  struct Case {
    const char* what;
    int kind, n;
    double due, paid, principal;
    std::array<const char*, 5> lines;
    const char* code;
  } cases[] = {
      {"carnê-leão nothing paid",
       carne_leao,
       3,
       500,
       0,
       500,
       {"Rendimentos... R$        4.000,00", "Livro Caixa... R$                ",
        "Deducoes...... R$          189,59", "Imposto....... R$          500,00",
        "Carne Leao do mes de Marco    /2023"},
       "0190"},
      {"carnê-leão partly paid",
       carne_leao,
       3,
       500,
       120,
       380,
       {"", "Valor Devido.. R$          500,00", "V. Recolhido.. R$          120,00",
        "Diferenca..... R$          380,00", "Diferenca no C.Leao de Marco  /2023"},
       "0190"},
      {"a quota below 10",
       quota,
       2,
       0,
       0,
       9.5,
       {"                                   ", "Imposto devido... R$           9,50",
        "VALOR INFERIOR R$ 10,00 - NAO PAGAR", "SOME C/OUTROS DARFS DO MESMO CODIGO",
        "Pagto. da quota 2 de 5 do IRPF/2024"},
       "0211"},
      {"variable income partly paid",
       variable,
       11,
       80,
       30,
       50,
       {"Base de calculo R$         900,00", "Imposto.........R$          80,00",
        "V. Recolhido....R$          30,00", "Diferenca ......R$          50,00",
        "Pago menor R.Variavel Novembro/2023"},
       "6015"},
  };
  for (const Case& c : cases) {
    Job j;
    j.kind = c.kind;
    j.tax_due = c.due;
    j.tax_paid = c.paid;
    j.principal = c.principal;
    j.income = c.kind == variable ? 900 : 4000;
    j.deductions = 189.59;
    PREENCHE(j, c.n);
    for (std::size_t i = 0; i < 5; ++i)
      EXPECT_EQ(j.lines[i], c.lines[i]) << c.what << " line " << i + 1;
    EXPECT_EQ(j.code, c.code) << c.what;
  }
}

TEST_F(SlipTest, FilingFineAndDonationTexts) {
  Job fine;
  fine.kind = filing_fine;
  fine.tax_due = 1000;
  fine.principal = 165.74;
  fine.filing = {.fine = 165.74, .before_limits = 20, .days = 40, .months = 2};
  PREENCHE(fine, 1);
  EXPECT_EQ(fine.lines[0], "Multa maxima atraso          200,00");
  EXPECT_EQ(fine.lines[2], "02 meses de atraso=           20,00");
  EXPECT_EQ(fine.lines[3], "Valor da multa......         165,74");
  EXPECT_EQ(DTOC(fine.period), "31/12/2023");

  Job gift;
  gift.kind = eca;
  gift.donations = {{"FUNDO ESTADUAL DA CRIANCA - MG", "18.715.615/0001-60", 100}};
  gift.principal = 100;
  PREENCHE(gift, 1);
  EXPECT_EQ(gift.code, "3351");
  // The reference: the CNPJ's fourteen digits and the fund's two check digits.
  ASSERT_EQ(gift.reference.size(), 16u);
  EXPECT_EQ(gift.reference.substr(0, 14), "18715615000160");
  EXPECT_EQ(TRIM(gift.lines[1]), "Fundo Estadual - MG");
  EXPECT_EQ(gift.lines[4], "Declaracao Ajuste Anual");
}

TEST_F(SlipTest, FundKindOfTheBeneficiary) {
  struct Case {
    const char* name;
    bool elderly;
    const char* kind;
    const char* city;
  } cases[] = {
      {"Fundo Nacional da Crianca", false, "Fundo Nacional", ""},
      // The state's two letters after the first " - ", wherever the name puts it.
      {"Fundo Estadual do Idoso - RS", true, "Fundo Estadual - RS", ""},
      {"Estadual - SP", false, "Fundo Estadual - SP", ""},
      {"FM Campinas - SP", false, "Fundo Municipal", "Campinas - SP"},
      {"FMDPI Sao Jose - SC", true, "Fundo Municipal", "Sao Jose - SC"},
      {"FM Lugar sem estado", false, "Fundo Municipal", ""},
  };
  for (const Case& c : cases) {
    const FundKind fk = fund_kind(c.name, c.elderly);
    EXPECT_EQ(fk.kind, c.kind) << c.name;
    EXPECT_EQ(fk.city, c.city) << c.name;
  }
}

// The plain sheet: a late carnê-leão DARF of a taxpayer in its two copies, from the
// months as the screen would compute them, then a quota 3 of 5 issued with its own date
// and without interest (the SELIC reminder) and a quota of 9.50 (not to be paid).
TEST_F(SlipTest, PlainSheetLayout) {
  month(3, 500, 120);
  set("NOMECONTR", Value("JOSE DA SILVA"));
  Job j;
  j.kind = carne_leao;
  j.first = j.last = 3;
  j.payer = "11144477735";
  j.name = "JOSÉ DA SILVA";
  j.phone = "912345678";
  j.payment = make_date(2023, 5, 15);
  Told told;
  const std::vector<Slip> slips = FAZ_DARF(j, 1, plain_sheet, told);
  ASSERT_EQ(slips.size(), 1u);
  const Slip& s = slips[0];
  EXPECT_EQ(s.lines[4], "Diferenca no C.Leao de Marco  /2023");
  EXPECT_EQ(DTOC(s.due), "28/04/2023");
  EXPECT_GT(s.fine, 0);
  SlipPlace place;
  const LayoutOptions options{.sheet = plain_sheet};
  for (int copy = 1; copy <= s.copies; ++copy) IMPRDARF(s, s.payment, copy, options, place);
  IMPRDARF(quota_slip(3, 1200, true, false), make_date(2024, 5, 20), 1, options, place);
  IMPRDARF(quota_slip(2, 9.5, true, false), make_date(2024, 5, 20), 1, options, place);
  const std::string bytes = print_device().bytes();
  expect_print_file(bytes, "darf_folha_avulsa.txt");
  EXPECT_NE(bytes.find("|DESDE QUE COLOQUE NO VALOR DOS     |"), std::string::npos);
  EXPECT_NE(bytes.find("|VALOR INFERIOR R$ 10,00 - NAO PAGAR|"), std::string::npos);
  // Every line of the frame stays within the 80 columns of the sheet.
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    std::string line = bytes.substr(start, end - start);
    if (const auto cr = line.rfind('\r'); cr != std::string::npos) line = line.substr(cr + 1);
    if (const auto ff = line.rfind('\x0C'); ff != std::string::npos) line = line.substr(ff + 1);
    EXPECT_LE(line.size(), 80u) << line;
  }
  // A principal of zero prints nothing.
  const std::size_t before = print_device().bytes().size();
  IMPRDARF(quota_slip(4, 0, true, false), make_date(2024, 5, 20), 1, options, place);
  EXPECT_EQ(print_device().bytes().size(), before);
}

// The values only: the small quota's two lines at column 40; the interest and the total of
// a quota among several not paid together are left blank.
TEST_F(SlipTest, ValuesOnlyLayoutAndItsPauses) {
  put_value("FEZ_TES", Value("N"));
  SlipPlace place;
  const LayoutOptions options{.sheet = web_form};
  IMPRDARF(quota_slip(1, 9.5, false, false), make_date(2024, 5, 20), 1, options, place);
  IMPRDARF(quota_slip(2, 1200, true, false), make_date(2024, 5, 20), 1, options, place);
  const std::string bytes = print_device().bytes();
  expect_print_file(bytes, "darf_valores.txt");
  EXPECT_NE(bytes.find(std::string(40 - 0, ' ') + "VALOR INFERIOR A R$ 10,00 - NAO PAGAR"),
            std::string::npos);

  // The pauses: asked at each pause while the answer is yes, then no more.
  print_device().open_in_memory();
  put_value("FEZ_TES", Value("S"));
  int asked = 0;
  const LayoutOptions pausing{.sheet = web_form, .pause = [&asked] { return ++asked < 3; }};
  IMPRDARF(quota_slip(1, 1200, false, false), make_date(2024, 5, 20), 1, pausing, place);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(text_value("FEZ_TES"), "N");
  IMPRDARF(quota_slip(1, 1200, false, false), make_date(2024, 5, 20), 1, pausing, place);
  EXPECT_EQ(asked, 3);
}

// The pre-printed form, moved down by the offset: two copies of a late carnê-leão DARF.
TEST_F(SlipTest, PrePrintedLayout) {
  month(3, 500, 0);
  Job j;
  j.kind = carne_leao;
  j.first = j.last = 3;
  j.payer = "11144477735";
  j.name = "JOSÉ DA SILVA";
  j.payment = make_date(2023, 5, 15);
  Told told;
  const std::vector<Slip> slips = FAZ_DARF(j, 1, pre_printed, told);
  ASSERT_EQ(slips.size(), 1u);
  SlipPlace place;
  const LayoutOptions options{.sheet = pre_printed, .offset = 3};
  for (int copy = 1; copy <= slips[0].copies; ++copy)
    IMPRDARF(slips[0], slips[0].payment, copy, options, place);
  const std::string bytes = print_device().bytes();
  expect_print_file(bytes, "darf_pre_impresso.txt");
  // Copy 1 begins on line 13 (the offset 3 and the form's 10).
  EXPECT_EQ(bytes.substr(0, 13 * 2), [] {
    std::string s;
    for (int i = 0; i < 13; ++i) s += "\r\n";
    return s;
  }());
}

TEST_F(SlipTest, SlipsThatCannotBePrintedWhole) {
  struct Case {
    const char* what;
    double principal;
    Date due, payment;
    bool refused;
  } cases[] = {
      {"a sound slip", 100, make_date(2023, 7, 31), make_date(2023, 7, 20), false},
      {"zero", 0, make_date(2023, 7, 31), make_date(2023, 7, 20), true},
      {"above the field", 1e10, make_date(2023, 7, 31), make_date(2023, 7, 20), true},
      {"no due date", 100, Date{}, make_date(2023, 7, 20), true},
      {"no payment date", 100, make_date(2023, 7, 31), Date{}, true},
  };
  for (const Case& c : cases) {
    Slip s = quota_slip(1, c.principal, false, false);
    s.due = c.due;
    s.payment = c.payment;
    EXPECT_EQ(slip_refusal(s).has_value(), c.refused) << c.what;
  }
}

TEST_F(SlipTest, ValuesForTheAuthoritysPage) {
  struct Case {
    const char* what;
    const char* code;
    int gain_kind;
    bool final_estate, departure;
    const char* page_code;
  } cases[] = {
      {"quota", "0211", 0, false, false, "0211 - 01"},
      {"quota, departure", "0211", 0, false, true, "0211 - 03"},
      {"quota, final estate", "0211", 0, true, false, "0211 - 02"},
      {"real estate", "4600", 1, false, false, "4600 - 02"},
      {"movable", "4600", 2, false, false, "4600 - 03"},
      {"shares", "4600", 3, false, false, "4600 - 04"},
      {"gain, final estate", "4600", 1, true, false, "4600 - 05"},
      {"movable abroad", "8523", 2, false, false, "8523 - 01"},
      {"carnê-leão", "0190", 0, false, false, "0190"},
  };
  for (const Case& c : cases) {
    Slip s = quota_slip(2, 1234567.8, true, false);
    s.code = c.code;
    s.gain_kind = c.gain_kind;
    s.fine = 12.3;
    s.interest = 0.05;
    s.reference = "  12345  ";
    const WebFacts facts{.birth = make_date(1970, 2, 9),
                         .final_estate = c.final_estate,
                         .departure = c.departure,
                         .quotas = 5,
                         .consolidation = make_date(2024, 5, 31)};
    const WebPrepared w = web_slip_of(s, facts);
    ASSERT_TRUE(w.slip) << c.what;
    EXPECT_EQ(w.slip->code, c.page_code) << c.what;
    EXPECT_EQ(w.slip->cpf, "111.444.777-35");
    EXPECT_EQ(w.slip->birth_date, "09/02/1970");
    EXPECT_EQ(w.slip->principal, "1234567,80");
    EXPECT_EQ(w.slip->fine, "12,30");
    EXPECT_EQ(w.slip->interest, "0,05");
    EXPECT_EQ(w.slip->period, "12/2023");
    EXPECT_EQ(w.slip->due_date, "31/05/2024");
    EXPECT_EQ(w.slip->reference, "12345");
    EXPECT_EQ(w.slip->consolidation_date, "31/05/2024");
    EXPECT_EQ(w.slip->observation, "Pagto. da quota 2 de 5 do IRPF/2024");
  }
  Slip gift = quota_slip(1, 100, false, false);
  for (const char* code : {"3351", "9090"}) {
    gift.code = code;
    const WebPrepared w = web_slip_of(gift, {});
    EXPECT_FALSE(w.slip) << code;
    EXPECT_EQ(w.refusal, "O código para doação para o ECA ou IDOSO somente no IRPF");
  }
  // A free DARF paid by a company: the page still gets the taxpayer's CPF.
  Slip company = quota_slip(1, 100, false, false);
  company.kind = free_form;
  company.code = "1234";
  company.payer = "11222333000181";
  const WebPrepared by_company = web_slip_of(company, {.holder_cpf = "52998224725"});
  ASSERT_TRUE(by_company.slip);
  EXPECT_EQ(by_company.slip->cpf, "529.982.247-25");
  EXPECT_EQ(by_company.slip->code, "1234");
  EXPECT_EQ(by_company.slip->quota, 0);
  // One quota only, paid as quota 1: the page's single-quota choice.
  Slip single = quota_slip(1, 100, false, false);
  const WebPrepared w = web_slip_of(single, {.quotas = 1, .first_quota_paid = true});
  ASSERT_TRUE(w.slip);
  EXPECT_TRUE(w.slip->single_quota_paid);
  EXPECT_EQ(w.slip->quota, 1);
}

}  // namespace
}  // namespace kv::darf
