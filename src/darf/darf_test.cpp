// Tests of the DARF computation: the carnê-leão DARF of a month from the person's months
// (messages for a month with nothing to pay or already paid), the grid's corrected
// column and the DARF of the same month and payment date agreeing to the cent, the
// quota's interest and its non-existent quota, the late-filing fine as the principal,
// the donations, the field checks and the issuing of several months.
#include "darf/darf.h"

#include <gtest/gtest.h>

#include "rt/named.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "storage/structures.h"
#include "storage/tables.h"
#include "tax/calc.h"
#include "tax/tax_test_support.h"

namespace kv::darf {
namespace {

struct DarfTest : testing::TaxFixture, ::testing::Test {
  DarfTest() {
    scoped.clock().set(make_date(2023, 7, 3), 10 * 3600 * 1000);
    set("NANOANTER", Value(2023));
    selic({{"202306", 1.07},
           {"202307", 1.07},
           {"202308", 1.14},
           {"202309", 0.97},
           {"202310", 1.00},
           {"202311", 0.92},
           {"202312", 0.89}});
    job() = Job{};
  }
  void selic(std::initializer_list<std::pair<const char*, double>> rows) {
    const TableDef* def = shipped_structure("UFIRM");
    ASSERT_NE(def, nullptr);
    dbf::Error error;
    const std::string file = (program / "UFIRM.DBF").string();
    ASSERT_TRUE(dbf::Table::create(file, def->fields, error)) << error.message;
    auto t = dbf::Table::open(file, dbf::Mode::exclusive, error);
    ASSERT_TRUE(t) << error.message;
    for (const auto& [month, rate] : rows) {
      ASSERT_TRUE(t->append_blank());
      ASSERT_TRUE(t->put("ANOMES", Value(month)));
      ASSERT_TRUE(t->put("TJM", Value(rate)));
      ASSERT_TRUE(t->put("SIMB_MOED", Value("R$")));
    }
    ASSERT_TRUE(t->commit());
  }
  // The holder's carnê-leão month: due and paid.
  void month(int m, double due, double paid) {
    dbf::Table* t = decl->copy(table::carne_leao_months);
    t->go_top();
    if (t->eof()) {
      row(12, {});
      t->go_top();
    }
    ASSERT_TRUE(t->put(family_name("I2_", "6", m), Value(due)));
    ASSERT_TRUE(t->put(family_name("I2_", "5", m), Value(paid)));
  }
  static std::string lines(const Told& told) {
    std::string out;
    for (const Notice& n : told)
      for (const std::string& l : n.lines) out += l + "|";
    return out;
  }
};

TEST_F(DarfTest, CarneLeaoMonthPrincipalAndMessages) {
  month(3, 500, 120);
  month(4, 300, 300);
  month(5, 0, 0);
  Job j;
  j.kind = carne_leao;
  j.payment = make_date(2023, 4, 28);
  Told told;
  ASSERT_TRUE(BUS_IMPO(j, 3, Ask::screen, told)) << lines(told);
  EXPECT_DOUBLE_EQ(j.principal, 380);
  EXPECT_EQ(DTOC(j.due), "28/04/2023");  // 30/04 a Sunday
  EXPECT_EQ(DTOC(j.next_business), "02/05/2023");
  EXPECT_EQ(j.code, "0190");
  EXPECT_FALSE(VEATRASO(j));
  EXPECT_DOUBLE_EQ(j.amounts.total, 380);
  told.clear();
  EXPECT_FALSE(BUS_IMPO(j, 4, Ask::screen, told));
  EXPECT_EQ(lines(told), "O Carnê Leão desse mês já está lançado como pago.|");
  told.clear();
  EXPECT_FALSE(BUS_IMPO(j, 5, Ask::screen, told));
  EXPECT_EQ(lines(told), "Não há carnê Leão a pagar nesse mês.|");
}

// The corrected column of the month grid and the DARF of the same month and payment
// date are one computation: they agree to the cent, on time, a few days late and months
// late.
TEST_F(DarfTest, GridColumnAndDarfAgree) {
  Array rows;
  for (int m = 1; m <= 13; ++m) {
    Array r(9, Value(std::string(11, ' ')));
    rows.push_back(Value::array(std::move(r)));
  }
  set("REC_MENSAL", Value::array(std::move(rows)));
  auto cell = [](int r, int c) -> Value& {
    return (*(*array_value("REC_MENSAL"))[std::size_t(r - 1)].as_array())[std::size_t(c - 1)];
  };
  cell(5, 7) = Value(TRANSFORM(Value(1234.56), "@Ez 9999,999.99"));
  cell(5, 6) = Value(TRANSFORM(Value(234.50), "@Ez 9999,999.99"));
  month(5, 1234.56, 234.50);
  for (Date paid : {make_date(2023, 6, 30), make_date(2023, 7, 10), make_date(2023, 11, 30)}) {
    set("DF_PAGTO", Value(paid));
    CORR_DARF();
    Job j;
    j.kind = carne_leao;
    j.payment = paid;
    Told told;
    ASSERT_TRUE(BUS_IMPO(j, 5, Ask::silent, told)) << lines(told);
    EXPECT_EQ(STR(CAR_TO_VAL(cell(5, 8)), 12, 2), STR(j.amounts.total, 12, 2)) << DTOC(paid);
  }
  // Paid 30/11: 20 % fine, 1 % + July to October (1.07 + 1.14 + 0.97 + 1.00).
  Job j;
  j.kind = carne_leao;
  j.payment = make_date(2023, 11, 30);
  Told told;
  ASSERT_TRUE(BUS_IMPO(j, 5, Ask::silent, told));
  EXPECT_DOUBLE_EQ(j.amounts.fine_percent, 20);
  EXPECT_DOUBLE_EQ(j.amounts.interest_percent, 5.18);
  EXPECT_DOUBLE_EQ(j.amounts.fine, 200.01);
  EXPECT_DOUBLE_EQ(j.amounts.interest, 51.80);
  EXPECT_DOUBLE_EQ(j.amounts.total, 1251.87);
}

TEST_F(DarfTest, QuotasAndTheLateFilingFine) {
  set("QTD_QUOTA", Value(3));
  set("I13_37", Value(1000.0));
  Job j;
  j.kind = quota;
  j.payment = make_date(2024, 7, 31);
  Told told;
  EXPECT_FALSE(BUS_IMPO(j, 4, Ask::screen, told));
  EXPECT_EQ(lines(told), "Essa quota não existe !!|");
  told.clear();
  j.kind = filing_fine;
  set("I13_23", Value(1000.0));
  ASSERT_TRUE(BUS_IMPO(j, 1, Ask::screen, told));
  EXPECT_DOUBLE_EQ(j.principal, 165.74);  // 2 months: 20.00, below the minimum
  EXPECT_DOUBLE_EQ(j.amounts.total, 165.74);
  EXPECT_DOUBLE_EQ(j.amounts.fine, 0);
}

// A quota paid ahead of its due date carries the SELIC of the months before its payment
// month and 1 % in it, like the quota that falls due in that month; a payment past the
// table's last month is told, not computed short without a word.
TEST_F(DarfTest, AQuotaPaidEarlyAndAPaymentPastTheTable) {
  scoped.clock().set(make_date(2024, 10, 1), 10 * 3600 * 1000);
  selic({{"202405", 0.83}, {"202406", 0.79}, {"202407", 0.91}, {"202408", 0.87}, {"202409", 0.84}});
  set("QTD_QUOTA", Value(8));
  set("I13_37", Value(1000.0));
  Job j;
  j.kind = quota;
  j.payment = make_date(2024, 9, 30);
  Told told;
  ASSERT_TRUE(BUS_IMPO(j, 8, Ask::screen, told)) << lines(told);
  EXPECT_EQ(DTOC(j.due), "30/12/2024");
  EXPECT_DOUBLE_EQ(j.amounts.interest_percent, 3.57);  // June, July, August and 1 %
  EXPECT_DOUBLE_EQ(j.principal, 1000.0);
  EXPECT_DOUBLE_EQ(j.amounts.interest, 35.70);
  EXPECT_EQ(lines(told), "");
  // Paid on its due date, December, the table lacks October and November: told.
  j.payment = make_date(2024, 12, 30);
  told.clear();
  CALCJU(j, told);
  EXPECT_EQ(lines(told),
            "Atenção! O cadastro da Selic está desatualizado.|A tabela vai até 09/2024: faltam as "
            "taxas até 11/2024.|Atualize, senão o valor do Juros estará errado!|");
}

TEST_F(DarfTest, DonationsOnePerEntryAndTheirDeadline) {
  row(6, {{"I6_1", Value("FUNDO DA CRIANCA")},
          {"I6_2", Value("11.222.333/0001-81")},
          {"I6_3", Value(39)},
          {"I6_4", Value(300.0)},
          {"I6_5", Value(50.0)}});
  row(6, {{"I6_1", Value("FUNDO B")}, {"I6_3", Value(39)}, {"I6_4", Value(80.0)}});
  Job j;
  j.kind = eca;
  j.payment = make_date(2024, 5, 10);
  Told told;
  ASSERT_TRUE(BUS_IMPO(j, 1, Ask::screen, told)) << lines(told);
  EXPECT_EQ(j.count, 2);
  EXPECT_DOUBLE_EQ(j.principal, 250);
  const std::vector<Slip> slips = FAZ_DARF(j, 1, 1, told);
  ASSERT_EQ(slips.size(), 2u);
  EXPECT_DOUBLE_EQ(slips[1].principal, 80);
  EXPECT_EQ(slips[0].copies, 2);
  j.kind = elderly;
  told.clear();
  EXPECT_FALSE(BUS_IMPO(j, 1, Ask::screen, told));
  EXPECT_EQ(lines(told), "Não existe doação para o Idoso nesse CPF!|");
  j.kind = eca;
  j.payment = make_date(2024, 6, 3);
  told.clear();
  EXPECT_FALSE(BUS_IMPO(j, 1, Ask::screen, told));
  EXPECT_NE(
      lines(told).find("O pagamento do Darf de doação para o ECA só é permitido|até 31/05/2024"),
      std::string::npos);
}

TEST_F(DarfTest, FieldChecks) {
  Job j;
  j.due = make_date(2023, 7, 31);
  struct Case {
    Date typed;
    const char* refusal;  // "" none
    Date taken;
  } cases[] = {
      {Date{}, "Data de pagamento inválida.|", Date{}},
      {make_date(2023, 6, 30), "O dia p/ pagamento não pode ser anterior a hoje.|", Date{}},
      {make_date(2023, 7, 8),
       "O dia lançado para pagamento é um Sabado|será alterado para "
       "próximo dia útil!|",
       make_date(2023, 7, 10)},
      {make_date(2023, 7, 9),
       "O dia lançado para pagamento é um Domingo|será alterado para "
       "próximo dia útil!|",
       make_date(2023, 7, 10)},
      {make_date(2023, 7, 12), "", make_date(2023, 7, 12)},
  };
  for (const Case& c : cases) {
    j.payment = {};
    const auto refusal = VALI_DATA(j, 2, c.typed);
    EXPECT_EQ(refusal ? lines({*refusal}) : "", c.refusal) << DTOC(c.typed);
    EXPECT_EQ(DTOC(j.payment), DTOC(c.taken));
  }
  // A due date on a Friday before a holiday: a payment the next business day is late,
  // one in between is refused.
  j.due = make_date(2023, 11, 14);  // 15/11 is a holiday
  const auto between = VALI_DATA(j, 2, make_date(2023, 11, 15));
  ASSERT_TRUE(between);
  EXPECT_EQ(lines({*between}), "O dia p/ pagamento deve ser maior ou igual a 16/11/2023|");
  EXPECT_TRUE(VE_MPG2(3, 5));
  EXPECT_FALSE(VE_MPG2(5, 3));
  EXPECT_FALSE(VE_MPAG(13));
  EXPECT_FALSE(CONF_QUOT(3, 2));
  EXPECT_TRUE(check_amount(0));
  EXPECT_TRUE(check_amount(1e10));
  EXPECT_FALSE(check_amount(9999999999.99));
}

TEST_F(DarfTest, SeveralMonthsStartAtTheFirstWithTaxAndSkipPaidOnes) {
  month(2, 0, 0);
  month(3, 100, 0);
  month(4, 50, 50);
  month(5, 70, 20);
  Job j;
  j.kind = carne_leao;
  j.quantity = 2;
  j.first = 2;
  j.last = 5;
  j.payment = make_date(2023, 7, 31);
  Told told;
  ASSERT_TRUE(BUS_IMPO(j, 2, Ask::screen, told)) << lines(told);
  EXPECT_EQ(j.first, 3);
  EXPECT_EQ(j.count, 3);
  const std::vector<Slip> slips = FAZ_DARF(j, 1, 1, told);
  ASSERT_EQ(slips.size(), 2u);
  EXPECT_EQ(slips[0].number, 3);
  EXPECT_EQ(slips[1].number, 5);
  EXPECT_DOUBLE_EQ(slips[1].principal, 50);
  EXPECT_EQ(
      FAZONOME(
          Job{.kind = carne_leao, .period = make_date(2023, 3, 31), .name = "JOSE DA SILVA SAURO"}),
      "Darf CLeao - 31-03-2023 - JOSE SAURO");
}

// Kind 4: month n of the holder's computed stock-market statement; without any
// variable-income line the taxpayer is told so.
TEST_F(DarfTest, VariableIncomeMonth) {
  Job j;
  j.kind = variable;
  j.payment = make_date(2023, 7, 31);
  Told told;
  EXPECT_FALSE(BUS_IMPO(j, 3, Ask::screen, told));
  EXPECT_EQ(lines(told), "Esse contribuinte não tem Ganho em Renda Variável|");
  // A result of 10,000.00 in March on the first market line: 15 % = 1,500.00 to pay.
  row(7, {{"TIPO_BEM", Value(4)},
          {"DAY_TRADE", Value("1")},
          {"RVAR_NRO", Value(1)},
          {"REC_MES03", Value(10000.0)}});
  told.clear();
  ASSERT_TRUE(BUS_IMPO(j, 3, Ask::screen, told)) << lines(told);
  EXPECT_DOUBLE_EQ(j.income, 10000);
  EXPECT_DOUBLE_EQ(j.principal, 1500);
  EXPECT_EQ(j.code, "6015");
  EXPECT_EQ(DTOC(j.due), "28/04/2023");
  told.clear();
  EXPECT_FALSE(BUS_IMPO(j, 4, Ask::screen, told));
  EXPECT_EQ(lines(told), "Não há Ganho em Renda Variável a pagar nesse mês.|");
}

// Kind 10: the office's quota dates and dollar rate, all written or none.
TEST_F(DarfTest, OfficeDueDatesAndDollarRate) {
  std::array<Date, 8> dates;
  for (int i = 0; i < 8; ++i) dates[std::size_t(i)] = make_date(2024, 5 + i, 28);
  Told told;
  dates[2] = Date{};
  EXPECT_FALSE(save_due_dates(dates, 4.95, told));
  EXPECT_EQ(lines(told), "Data de vencimento da 3ª quota inválida.|");
  dates[2] = make_date(2024, 7, 29);
  told.clear();
  EXPECT_FALSE(save_due_dates(dates, 0, told));
  EXPECT_EQ(lines(told), "Cotação do dólar inválida.|");
  told.clear();
  ASSERT_TRUE(save_due_dates(dates, 4.9512, told)) << lines(told);
  areas.close_all();
  dbf::Error error;
  auto office = dbf::Table::open((program / "DEFINE.DBF").string(), dbf::Mode::shared, error);
  ASSERT_TRUE(office) << error.message;
  office->go_top();
  EXPECT_EQ(DTOC(office->get("VCTO3").as_date()), "29/07/2024");
  EXPECT_EQ(DTOC(office->get("VCTO8").as_date()), "28/12/2024");
  EXPECT_DOUBLE_EQ(office->get("VAL_DOLAR").as_number(), 4.9512);
  // The DARF of the third quota falls due on the new date.
  EXPECT_EQ(DTOC(quota_due_date(3)), "29/07/2024");
}

// Capital gains: the gain asked by number (none, of nobody in the declaration, of a
// dependant), the first month to pay of an instalment sale and of another sale, the
// principal and due date of a month; foreign cash sums each gain's due minus paid.
TEST_F(DarfTest, CapitalGainAndForeignCash) {
  row(3, {{"NOMEDEPEN", Value("ANA SILVA")}, {"CPFDEPEN", Value("52998224725")}});
  // 1: instalment sale, months 2 (paid in full) and 4 (due 300, paid 100).
  row(7, {{"BEM_NRO", Value(1)},
          {"TIPO_BEM", Value(1)},
          {"VEN_PRAZO", Value("S")},
          {"DATA_ALI", Value(make_date(2023, 2, 10))},
          {"VAL_TRI02", Value(1000.0)},
          {"IMP_DEV02", Value(150.0)},
          {"IMP_PAG02", Value(150.0)},
          {"VAL_TRI04", Value(2000.0)},
          {"IMP_DEV04", Value(300.0)},
          {"IMP_PAG04", Value(100.0)}});
  // 2: a movable asset abroad sold in June by the dependant.
  row(7, {{"BEM_NRO", Value(2)},
          {"TIPO_BEM", Value(2)},
          {"BEMBRASIL", Value("N")},
          {"CPF_DEPE", Value("52998224725")},
          {"DATA_ALI", Value(make_date(2023, 6, 5))},
          {"VAL_TRIBU", Value(8000.0)},
          {"VAL_IMPOSV", Value(1200.0)}});
  // 3: a gain registered with a CPF nobody in the declaration has.
  row(7, {{"BEM_NRO", Value(3)},
          {"TIPO_BEM", Value(1)},
          {"CPF_DEPE", Value("39053344705")},
          {"DATA_ALI", Value(make_date(2023, 3, 1))},
          {"VAL_IMPOSV", Value(10.0)}});
  // Foreign cash: two gains, one overpaid (counts as nothing).
  row(7, {{"BEM_NRO", Value(4)},
          {"TIPO_BEM", Value(5)},
          {"VAL_IMPOSV", Value(90.0)},
          {"IMPPAGO", Value(20.0)}});
  row(7, {{"BEM_NRO", Value(5)},
          {"TIPO_BEM", Value(5)},
          {"VAL_IMPOSV", Value(10.0)},
          {"IMPPAGO", Value(50.0)}});

  struct Case {
    int number;
    GainStep step;
    const char* told;
    int first;
    bool holder;
  } cases[] = {
      {9, GainStep::ask_again, "Não existe ganho com esse número|", 0, true},
      {3, GainStep::end, "Ganho registrado com CPF não encontrado!|", 0, true},
      {1, GainStep::ok, "", 4, true},
      {2, GainStep::ok, "", 6, false},
  };
  for (const Case& c : cases) {
    Job j;
    j.kind = capital_gain;
    Told told;
    EXPECT_EQ(choose_gain(j, c.number, told), c.step) << c.number;
    EXPECT_EQ(lines(told), c.told) << c.number;
    if (c.step != GainStep::ok) continue;
    EXPECT_EQ(j.first, c.first) << c.number;
    EXPECT_EQ(j.holder, c.holder) << c.number;
  }
  Job j;
  j.kind = capital_gain;
  j.payment = make_date(2023, 5, 31);
  Told told;
  ASSERT_EQ(choose_gain(j, 1, told), GainStep::ok);
  ASSERT_TRUE(BUS_IMPO(j, 4, Ask::screen, told)) << lines(told);
  EXPECT_DOUBLE_EQ(j.principal, 200);
  EXPECT_EQ(j.code, "4600");
  EXPECT_EQ(DTOC(j.due), "31/05/2023");
  EXPECT_EQ(DTOC(j.period), "10/02/2023");
  EXPECT_FALSE(BUS_IMPO(j, 2, Ask::screen, told));
  EXPECT_EQ(lines(told), "O Imposto desse Ganho de Capital já está lançado como pago.|");
  told.clear();
  ASSERT_EQ(choose_gain(j, 2, told), GainStep::ok);
  ASSERT_TRUE(BUS_IMPO(j, 6, Ask::screen, told)) << lines(told);
  EXPECT_DOUBLE_EQ(j.principal, 1200);
  EXPECT_TRUE(j.gain_abroad);
  const std::vector<Slip> slips = FAZ_DARF(j, 1, 1, told);
  ASSERT_EQ(slips.size(), 1u);
  EXPECT_EQ(slips[0].code, "8523");
  EXPECT_EQ(slips[0].lines[0], "Ganho em Movel no Exterior");
  EXPECT_EQ(slips[0].lines[4], "GCAP nro 02 em Junho    /2023");

  Job cash;
  cash.kind = foreign_cash;
  cash.payment = make_date(2024, 5, 10);
  told.clear();
  ASSERT_TRUE(BUS_IMPO(cash, 1, Ask::screen, told)) << lines(told);
  EXPECT_DOUBLE_EQ(cash.principal, 70);
  EXPECT_EQ(cash.code, "8960");
  EXPECT_EQ(DTOC(cash.due), "31/05/2024");
}

// A quota's due date changed on the DARF screen becomes the quota's date for the session
// (and for the office when its record can be written); other kinds keep the office's.
TEST_F(DarfTest, ChangedQuotaDueDate) {
  const Date before = quota_due_date(2);
  Job j;
  j.kind = quota;
  j.first = 2;
  const Date typed = make_date(2024, 7, 1);
  const auto told = VALI_DATA(j, 1, typed);
  EXPECT_FALSE(told && told->error);
  EXPECT_EQ(DTOC(quota_due_date(2)), "01/07/2024");
  EXPECT_EQ(DTOC(j.next_business), "02/07/2024");
  EXPECT_NE(DTOC(before), DTOC(typed));
  Job other;
  other.kind = carne_leao;
  other.first = 3;
  const Date third = quota_due_date(3);
  EXPECT_FALSE(VALI_DATA(other, 1, make_date(2024, 8, 1)));
  EXPECT_EQ(DTOC(quota_due_date(3)), DTOC(third));
  EXPECT_EQ(DTOC(quota_due_date(2)), "01/07/2024");
  // A donation is paid by its deadline or not at all.
  Job gift;
  gift.kind = elderly;
  gift.due = make_date(2024, 5, 31);
  const auto late_gift = VALI_DATA(gift, 2, make_date(2024, 6, 3));
  ASSERT_TRUE(late_gift);
  EXPECT_TRUE(late_gift->error);
  EXPECT_EQ(lines({*late_gift}),
            "O pagamento do Darf de doação para o Idoso só é permitido|até 31/05/2024.|");
  EXPECT_FALSE(VALI_DATA(gift, 2, make_date(2024, 5, 29)));
  const auto impossible = VALI_DATA(other, 1, Date{});
  ASSERT_TRUE(impossible);
  EXPECT_TRUE(impossible->error);
}

}  // namespace
}  // namespace kv::darf
