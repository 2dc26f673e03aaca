// The authority files' capital gains, rural activity and monthly income on a real taxpayer
// folder: every record type of every file form read back from a line its layout wrote,
// fixture files of each kind posted into the year tables, damaged copies that stop with
// their file, line and field and change nothing, and an import killed in its save.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <functional>

#include "import/import_test_support.h"
#include "import/reader.h"
#include "rt/names.h"
#include "rt/number.h"
#include "workspace/copies.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::cents;
using test::Fields;
using test::line_of;

// A value of the field's kind that shows its own columns: digits ending in the field's
// first column, or a text naming the field.
// A text that shares its columns with a number is digits.
std::pair<std::string, Value> sample(const FieldLayout& f, int width, bool as_digits = false) {
  const int w = (f.last < 0 ? width + f.last : f.last) - f.first + 1;
  const long long base = 1 + f.first % 97;
  switch (f.kind) {
    case FieldKind::text:
    case FieldKind::dos_text: {
      const std::string text =
          as_digits ? PADL(std::to_string(base), w, '0') : LEFT(std::string(f.name), w);
      return {text, Value(PADR(text, w))};
    }
    case FieldKind::date: return {"28022023", Value(make_date(2023, 2, 28))};
    default: break;
  }
  const std::string digits =
      PADL(std::to_string(base % static_cast<long long>(std::pow(10, w))), w, '0');
  double n = static_cast<double>(base % static_cast<long long>(std::pow(10, w)));
  switch (f.kind) {
    case FieldKind::amount: n /= 100; break;
    case FieldKind::tenths: n /= 10; break;
    case FieldKind::ten_thousandths: n /= 1e4; break;
    case FieldKind::millionths: n /= 1e6; break;
    case FieldKind::hundred_millionths: n /= 1e8; break;
    default: break;
  }
  return {digits, Value(n)};
}

bool overlaps(const FieldLayout& a, const FieldLayout& b, int width) {
  const int al = a.last < 0 ? width + a.last : a.last;
  const int bl = b.last < 0 ? width + b.last : b.last;
  return &a != &b && a.first <= bl && b.first <= al;
}

// Every record type of every form: each field the layout table names, written into its
// columns, reads back as what was written; a field that shares columns with another is
// written on a line of its own.
TEST(AuthorityLayouts, EveryFieldOfEveryRecordReadsBackFromItsColumns) {
  const std::span<const RecordLayout> forms[] = {declaration_layouts(), companion_layouts(),
                                                 carne_leao_layouts(), cash_book_layouts()};
  for (const std::span<const RecordLayout> layouts : forms)
    for (const RecordLayout& layout : layouts) {
      int width = 2;
      for (const FieldLayout& f : layout.fields) width = std::max(width, f.last);
      for (const FieldLayout& f : layout.fields) {
        if (f.last < 0) continue;  // a text up to the line's end: the companion's own test
        Fields written;
        std::vector<const FieldLayout*> shown = {&f};
        bool shares_with_number = false;
        for (const FieldLayout& other : layout.fields)
          shares_with_number =
              shares_with_number || (overlaps(f, other, width) && other.kind != FieldKind::text &&
                                     other.kind != FieldKind::dos_text);
        const auto [text, expected] = sample(f, width, shares_with_number);
        written[std::string(f.name)] = text;
        // The fields that do not share its columns go on the same line.
        for (const FieldLayout& other : layout.fields) {
          if (&other == &f || other.last < 0) continue;
          bool clear = !overlaps(f, other, width);
          for (const FieldLayout* s : shown) clear = clear && !overlaps(*s, other, width);
          if (!clear) continue;
          shown.push_back(&other);
          written[std::string(other.name)] = sample(other, width).first;
        }
        const std::string line = line_of(&layout, written);
        auto record = read_record(line, layout);
        ASSERT_TRUE(record) << layout.type << " " << f.name << ": " << record.message();
        for (const FieldLayout* s : shown) {
          const Value want = s == &f ? expected : sample(*s, width).second;
          const Value got = record->get(s->name);
          if (want.is_number())
            EXPECT_NEAR(got.as_number(), want.as_number(), 1e-9) << layout.type << " " << s->name;
          else if (want.is_date())
            EXPECT_EQ(got.as_date(), want.as_date()) << layout.type << " " << s->name;
          else
            EXPECT_EQ(got.as_text(), want.as_text()) << layout.type << " " << s->name;
        }
      }
    }
}

class AuthorityFiles : public test::ImportFolderTest {
 protected:
  static std::string header(const char* year) {
    return line_of(kHeaderType, {{"KIND", "IRPF"}, {"EXERCICIO", year}, {"CODE", "2400"}});
  }
  std::string ident(const char* name = "ANA") const {
    return line_of("16", {{"CPF", kAna}, {"NOMECONTR", name}, {"UF", "SP"}});
  }
  static std::string gain(const char* type, const char* number, Fields fields) {
    fields["GAIN"] = number;
    return line_of(type, fields);
  }
  // Gains of each kind: a house sold in instalments with its acquirers, a cost and a
  // month received; a car; shares with three lots; dollars bought and sold.
  std::vector<std::string> gains(const char* year) const {
    return {header(year),
            ident(),
            gain("61", "001",
                 {{"SOLD", "1"},
                  {"CPFALIEN", kAna},
                  {"ESPC_BEM", "CASA NA PRAIA"},
                  {"NATURE", "2"},
                  {"DATA_ADQ", "01012010"},
                  {"CUS_ATUAL", cents(100000)},
                  {"DATA_ALI", "15032023"},
                  {"VEN_PRAZO", "1"},
                  {"VAL_ALI", cents(300000)},
                  {"VAL_CORR", cents(100000)},
                  {"GAN_TRIV", cents(50000)},
                  {"RECEIVED", cents(10000)},
                  {"VAL_RECOL", cents(2000)},
                  {"IMPPAGO", cents(7500)}}),
            gain("61", "002",
                 {{"SOLD", "1"},
                  {"ESPC_BEM", "TERRENO QUITADO"},
                  {"VEN_PRAZO", "1"},
                  {"DATA_PAR", "30112023"},
                  {"VAL_ALI", cents(1000)}}),
            gain("62", "003",
                 {{"ESPC_BEM", "JUROS DA APLICACAO"},
                  {"NATURE", "13"},
                  {"DATA_ALI", "10052023"},
                  {"VEN_PRAZO", "0"},
                  {"VAL_ALI", cents(5000)}}),
            gain("62", "006",
                 {{"ESPC_BEM", "ACOES NA BOLSA"},
                  {"NATURE", "0"},
                  {"VEN_PRAZO", "0"},
                  {"VAL_ALI", cents(700)}}),
            gain("63", "004",
                 {{"ESPC_BEM", "ACOES DA EMPRESA"},
                  {"PARTICIPATION", "F"},
                  {"NATURE", "12"},
                  {"DATA_ALI", "20062023"},
                  {"VEN_PRAZO", "1"},
                  {"VAL_ALI", cents(9000)}}),
            gain("64", "001", {{"CURRENCY", "2"}, {"DOLARVEN", "49500"}, {"CODEXTE", "249"}}),
            gain("65", "001", {{"DOCUMENT", "52998224725"}, {"NAME", "COMPRADOR UM"}}),
            gain("65", "001", {}),
            gain("66", "001",
                 {{"DATA_CUST", "01062015"}, {"VALOR_CUST", cents(2500)}, {"PER_RED", "5"}}),
            gain("71", "001",
                 {{"DAY", "10"}, {"MONTH", "4"}, {"REC_MES", cents(800)}, {"IMP_PAG", cents(12)}}),
            gain("73", "004", {{"TIPO_ACAO", "1"}, {"MOV_ACAO", "100"}}),
            gain("73", "004", {{"TIPO_ACAO", "1"}, {"MOV_ACAO", "50"}}),
            gain("73", "004", {{"TIPO_ACAO", "3"}, {"MOV_ACAO", "30"}}),
            gain("74", "005",
                 {{"CURRENCY", "DOLAR"},
                  {"TIPO_OPER", "1"},
                  {"SALDO_ACAO", "1000"},
                  {"VALOR_CUST", cents(5000)}}),
            gain("74", "005",
                 {{"CURRENCY", "DOLAR"},
                  {"TIPO_OPER", "3"},
                  {"MOVED", "400"},
                  {"VAL_ALI", cents(2100)},
                  {"CUS_ATUAL", cents(2000)},
                  {"NOME_ADQ", "CASA DE CAMBIO"}}),
            "T9"};
  }
  static std::string gain_line(const std::map<std::string, Value>& r) {
    return std::to_string(static_cast<int>(r.at("TIPO_BEM").as_number())) + " " +
           std::to_string(static_cast<int>(r.at("BEM_NRO").as_number())) + " " +
           TRIM(r.at("REFIRPF").as_text()) + " " + TRIM(r.at("ESPC_BEM").as_text()) + " | " +
           std::to_string(static_cast<int>(r.at("CODNATUR").as_number())) + " " +
           TRIM(r.at("NATUOPER").as_text());
  }
  static std::string cost_line(const std::map<std::string, Value>& r) {
    return std::to_string(static_cast<int>(r.at("BEM_NRO").as_number())) + " op" +
           std::to_string(static_cast<int>(r.at("TIPO_OPER").as_number())) + " mov " +
           std::to_string(static_cast<int>(r.at("MOV_ACAO").as_number())) + " saldo " +
           std::to_string(static_cast<int>(r.at("SALDO_ACAO").as_number())) + " " +
           TRIM(r.at("LOTE").as_text()) + " " + ALLTRIM(STR(r.at("VALOR_CUST").as_number(), 12, 2));
  }
};

// This year's gains of every kind, and last year's carried over only while their
// instalments go on; the variable-income lines of the folder stay.
TEST_F(AuthorityFiles, GainsOfEachKindGoIntoTheGainTables) {
  add(9, {{"CPF", Value(kAna)}, {"NOMECONTR", Value("ANA")}});
  add(7, {{"CPF", Value(kAna)}, {"TIPO_BEM", Value(1)}, {"ESPC_BEM", Value("VELHO")}});
  add(7, {{"CPF", Value(kAna)}, {"TIPO_BEM", Value(4)}, {"RVAR_NRO", Value(3)}});
  add(8, {{"CPF", Value(kAna)}, {"RVAR_NRO", Value(0)}, {"MOV_ACAO", Value(77)}});
  write_file("GANHOS.DEC", gains("2024"));
  const ImportOutcome o = run(2, {"GANHOS.DEC"});
  ASSERT_EQ(o.converted, 1) << notes(o);
  std::vector<std::string> got;
  const auto rows = rows_of(7, kAna);
  for (const auto& r : rows) got.push_back(gain_line(r));
  EXPECT_EQ(got, (std::vector<std::string>{
                     "4 0   | 0 ", "1 1 001 CASA NA PRAIA | 11 Permuta com Recebime.de Torna",
                     "1 2 002 TERRENO QUITADO | 0 ",
                     "2 3 003 JUROS DA APLICACAO | 13 Credito de Juros de Aplicacao",
                     "2 4 006 ACOES NA BOLSA | 14 Alienacao de Acoes em Bolsa",
                     "3 5 004 ACOES DA EMPRESA | 3 FII (Fundo Inves.Imobiliario)",
                     "5 6 005 DOLAR | 0 DOLAR"}));
  const auto& house = rows[1];
  EXPECT_EQ(house.at("GAN_TRIP").as_number(), 50000) << "an instalment sale's taxed gain";
  EXPECT_EQ(house.at("GAN_TRIV").as_number(), 0);
  EXPECT_EQ(house.at("IMPPAGO").as_number(), 7500);
  EXPECT_EQ(house.at("VENDAANT").as_text(), "N");
  EXPECT_DOUBLE_EQ(house.at("PER_TRI").as_number(), 25) << "50,000 of 200,000";
  EXPECT_DOUBLE_EQ(house.at("DOLARVEN").as_number(), 4.95);
  EXPECT_EQ(house.at("CODEXTE").as_text(), "249");
  EXPECT_EQ(TRIM(house.at("CPFNOME").as_text()), "529.982.247-25,COMPRADOR UM,111.444.777-35,ANA,");
  EXPECT_EQ(house.at("MAISDE1").as_text(), "S");
  EXPECT_EQ(house.at("REC_MES04").as_number(), 800);
  EXPECT_EQ(house.at("DIA_REC04").as_number(), 10);
  EXPECT_EQ(house.at("IMP_PAG04").as_number(), 12);
  EXPECT_EQ(rows[3].at("CPFADQ").as_text(), PADR("111.444.777-35", 18))
      << "interest: the taxpayer acquires";
  EXPECT_EQ(rows[3].at("DATA_PAR").as_date(), make_date(2023, 5, 10)) << "a cash sale ends then";
  EXPECT_EQ(rows[5].at("TIPOPART").as_number(), 3);
  EXPECT_EQ(rows[5].at("COD_OPER").as_number(), 2);
  EXPECT_EQ(rows[5].at("MOV_ACAO").as_number(), 180) << "the lots' balance";
  got.clear();
  for (const auto& r : rows_of(8, kAna)) got.push_back(cost_line(r));
  EXPECT_EQ(got,
            (std::vector<std::string>{
                "1 op0 mov 0 saldo 0  2500.00", "5 op2 mov 100 saldo 100 Acao P.Nominativa 0.00",
                "5 op2 mov 50 saldo 150 Acao P.Nominativa 0.00",
                "5 op2 mov 30 saldo 180 Quotas 0.00", "5 op3 mov 180 saldo 0  0.00",
                "6 op1 mov 1000 saldo 1000  5000.00", "6 op3 mov 400 saldo 0  0.00"}));

  // Last year's: only the house, whose instalments go on, is carried over.
  fs::remove_all(taxpayer);
  fs::create_directories(taxpayer);
  add(9, {{"CPF", Value(kAna)}, {"NOMECONTR", Value("ANA")}});
  write_file("GANHOS.DEC", gains("2023"));
  EXPECT_EQ(run(2, {"GANHOS.DEC"}).present, 1) << "a declaration of last year for him";
  fs::remove_all(taxpayer);
  fs::create_directories(taxpayer);
  ImportOutcome start = run(1, {"GANHOS.DEC"});
  ASSERT_EQ(start.converted, 1) << notes(start);
  got.clear();
  const auto carried = rows_of(7, kAna);
  for (const auto& r : carried) got.push_back(gain_line(r));
  EXPECT_EQ(got,
            (std::vector<std::string>{"1 1 001 CASA NA PRAIA | 11 Permuta com Recebime.de Torna",
                                      "3 2 004 ACOES DA EMPRESA | 3 FII (Fundo Inves.Imobiliario)",
                                      "5 3 005 DOLAR | 0 DOLAR"}));
  EXPECT_EQ(carried[0].at("IMPPAGO").as_number(), 0) << "last year's tax is not this year's";
  EXPECT_EQ(carried[0].at("REC_MES04").as_number(), 0) << "nor its months";
}

}  // namespace
}  // namespace kv
