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
#include "import/picklist.h"
#include "import/reader.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "storage/catalogue.h"
#include "storage/config.h"
#include "storage/tables.h"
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
  // A negative end counts back from the line's width: with a width of 100, an end of -1 is column
  // 99. Both ends belong to the field, so columns 10 to 22 give 13.
  const int w = (f.last < 0 ? width + f.last : f.last) - f.first + 1;
  // The base lies between 1 and 97 and depends on the first column alone. A field from column 556
  // gets 556 % 97 + 1 = 72, so a reader that takes a neighbour's columns will usually find another
  // value.
  const long long base = 1 + f.first % 97;
  switch (f.kind) {
    case FieldKind::text:
    case FieldKind::dos_text: {
      // Where a number lies over the same columns, letters would stop that number from being read,
      // so the text becomes zero-padded digits. Otherwise the field's own name, cut to its width,
      // fills it.
      const std::string text =
          as_digits ? PADL(std::to_string(base), w, '0') : LEFT(std::string(f.name), w);
      // The expected value is padded to the full width because the test compares texts without
      // trimming them.
      return {text, Value(PADR(text, w))};
    }
    case FieldKind::digits: {
      const std::string text = PADL(std::to_string(base), w, '0');
      return {text, Value(text)};
    }
    case FieldKind::cpf:
    // The reader may check these numbers, so a counted value will not do here: both samples carry
    // valid check digits. A field wider than the number expects blanks after it.
    case FieldKind::document: {
      // A valid number of the field's width: a CNPJ in 14 columns, else a CPF.
      const std::string text = w >= 14 ? "12345678000195" : "52998224725";
      return {text, Value(PADR(text, w))};
    }
    case FieldKind::date: return {"28022023", Value(make_date(2023, 2, 28))};
    // The columns hold a day and month without a year. The expected date takes its year from
    // CANOANTER, two digits counted from 2000, so the test follows the fixture's base year.
    case FieldKind::day_month:
      return {"1506",
              Value(make_date(2000 + static_cast<int>(VAL(text_value(var::CANOANTER))), 6, 15))};
    default: break;
  }
  // The remainder keeps the value within the field's width: base 72 in a one-column field becomes
  // 2. The number below is reduced in the same way, so the digits written and the value expected
  // agree.
  const std::string digits =
      PADL(std::to_string(base % static_cast<long long>(std::pow(10, w))), w, '0');
  double n = static_cast<double>(base % static_cast<long long>(std::pow(10, w)));
  // The digits carry no decimal point, so the kind decides the scale. The same 72 is expected as
  // 0.72 from an amount, 7.2 from tenths and 0.0072 from ten-thousandths; a kind not named here
  // stays a whole number.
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

// Both ends count, so fields that meet in one column overlap. A field is told from itself by its
// address, so pass references into the layout's own list: a copy would count as overlapping its
// original.
bool overlaps(const FieldLayout& a, const FieldLayout& b, int width) {
  const int al = a.last < 0 ? width + a.last : a.last;
  const int bl = b.last < 0 ? width + b.last : b.last;
  return &a != &b && a.first <= bl && b.first <= al;
}

// Every record type of every form: each field the layout table names, written into its
// columns, reads back as what was written; a field that shares columns with another is
// written on a line of its own.
TEST(AuthorityLayouts, EveryFieldOfEveryRecordReadsBackFromItsColumns) {
  // A new file form must be added to this list, or its records go untested.
  const std::span<const RecordLayout> forms[] = {declaration_layouts(), companion_layouts(),
                                                 carne_leao_layouts(), cash_book_layouts()};
  for (const std::span<const RecordLayout> layouts : forms)
    for (const RecordLayout& layout : layouts) {
      // The line reaches the rightmost fixed column of the record. Fields with a negative end do
      // not widen it, since their end is itself reckoned from this width.
      int width = 2;
      for (const FieldLayout& f : layout.fields) width = std::max(width, f.last);
      for (const FieldLayout& f : layout.fields) {
        if (f.last < 0) continue;  // a text up to the line's end: the companion's own test
        Fields written;
        // Holds the fields whose samples stand on this line, beginning with the one under test. It
        // decides which further fields still fit and, after reading, which ones are compared.
        std::vector<const FieldLayout*> shown = {&f};
        bool shares_with_number = false;
        // Any kind other than the two text kinds counts as a number here, including dates and
        // documents, as none of them could be read from the letters of a field name.
        for (const FieldLayout& other : layout.fields)
          shares_with_number =
              shares_with_number || (overlaps(f, other, width) && other.kind != FieldKind::text &&
                                     other.kind != FieldKind::dos_text);
        const auto [text, expected] = sample(f, width, shares_with_number);
        written[std::string(f.name)] = text;
        // The fields that do not share its columns go on the same line.
        for (const FieldLayout& other : layout.fields) {
          // Fields are taken in the layout's order, and one that touches a field already placed is
          // left out. It loses nothing: a fixed-width field has its own turn as the field under
          // test. Filling the rest of the line shows that neighbours do not leak into each other.
          if (&other == &f || other.last < 0) continue;
          bool clear = !overlaps(f, other, width);
          for (const FieldLayout* s : shown) clear = clear && !overlaps(*s, other, width);
          if (!clear) continue;
          shown.push_back(&other);
          written[std::string(other.name)] = sample(other, width).first;
        }
        // A field read only for some codes or types is written with the first of them.
        if (!f.when.empty() && f.values.front() != '!') {
          // The accepted values are parted by a bar, so "1|2" writes "1". This comes after the
          // filling loop on purpose: it replaces whatever sample the deciding field had been
          // given, without which the field under test would be left unread.
          const std::string_view values = f.values;
          written[std::string(f.when)] = std::string(values.substr(0, values.find('|')));
        }
        const std::string line = line_of(&layout, written);
        // The whole record is read, not one field, so a filler sample that its kind rejects fails
        // here too, with the reader's message.
        auto record = read_record(line, layout);
        ASSERT_TRUE(record) << layout.type << " " << f.name << ": " << record.message();
        // Without this check a field the reader skipped would pass unnoticed, because the loop
        // below leaves absent fields uncompared.
        EXPECT_TRUE(field_present(layout, f, line)) << layout.type << " " << f.name;
        // The deciding field is passed over because its sample was overwritten with a code. A
        // field that the written codes switch off must come back nil rather than as whatever lies
        // in its columns.
        for (const FieldLayout* s : shown) {
          // The deciding field written above, and the fields another value leaves unread.
          if ((!f.when.empty() && s->name == f.when) || !field_present(layout, *s, line)) {
            if (!field_present(layout, *s, line)) {
              EXPECT_TRUE(record->get(s->name).is_nil()) << layout.type << " " << s->name;
            }
            continue;
          }
          // The field under test may have been written as digits, so its expected value was kept
          // from then. The others were written with the default form, and calling sample again
          // gives the same value because it depends on its arguments and the base year alone.
          const Value want = s == &f ? expected : sample(*s, width).second;
          const Value got = record->get(s->name);
          // Scaled numbers are compared with a tolerance, since two ways of dividing by a power of
          // ten may differ in the last bit. Texts must match to the last blank.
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

// Builds the authority lines that the tests below share. A test usually puts old rows in with add,
// imports with run and the number of the import kind, then reads the tables back with rows_of. The
// files for exercise 2024 stand for this year and those for 2023 for last year.
class AuthorityFiles : public test::ImportFolderTest {
 protected:
  // The names of the folder's files that differ from those given.
  std::string changed(const std::map<std::string, std::string>& before) {
    // A new or altered file is listed by name and a vanished one with a minus before it; equal
    // folders give an empty text. The tests decide by comparing the maps, and this only explains a
    // failure.
    std::string names;
    const auto now = folder_files();
    for (const auto& [name, bytes] : now)
      if (!before.count(name) || before.at(name) != bytes) names += " " + name;
    for (const auto& [name, bytes] : before)
      if (!now.count(name)) names += " -" + name;
    return names;
  }
  // The exercise year in this line is what turns the same records into this year's or last year's
  // declaration, so the tests pass it in and leave the other lines alone.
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
  // Blank texts leave their separating spaces, which is why a row without reference and
  // description reads "4 0   | 0 ". The expected lists depend on these spaces.
  static std::string gain_line(const std::map<std::string, Value>& r) {
    return std::to_string(static_cast<int>(r.at("TIPO_BEM").as_number())) + " " +
           std::to_string(static_cast<int>(r.at("BEM_NRO").as_number())) + " " +
           TRIM(r.at("REFIRPF").as_text()) + " " + TRIM(r.at("ESPC_BEM").as_text()) + " | " +
           std::to_string(static_cast<int>(r.at("CODNATUR").as_number())) + " " +
           TRIM(r.at("NATUOPER").as_text());
  }
  // The lot's name is trimmed as well, so a row without one shows two spaces before its cost.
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
  // Three old rows with different fates: the gain of type 1 must be replaced, the row of type 4 is
  // variable income and must stay, and the cost row with 77 belongs to no variable-income line and
  // must go.
  add(7, {{"CPF", Value(kAna)}, {"TIPO_BEM", Value(1)}, {"ESPC_BEM", Value("VELHO")}});
  add(7, {{"CPF", Value(kAna)}, {"TIPO_BEM", Value(4)}, {"RVAR_NRO", Value(3)}});
  add(8, {{"CPF", Value(kAna)}, {"RVAR_NRO", Value(0)}, {"MOV_ACAO", Value(77)}});
  write_file("GANHOS.DEC", gains("2024"));
  const ImportOutcome o = run(2, {"GANHOS.DEC"});
  ASSERT_EQ(o.converted, 1) << notes(o);
  std::vector<std::string> got;
  const auto rows = rows_of(7, kAna);
  for (const auto& r : rows) got.push_back(gain_line(r));
  // The gains are numbered anew from 1 to 6 across all types, while the number in the file
  // survives as the reference: file number 006 becomes gain 4 and 004 becomes gain 5. The nature
  // codes are translated too, so 2 on the house is stored as 11 and 12 on the shares as 3.
  EXPECT_EQ(got, (std::vector<std::string>{
                     "4 0   | 0 ", "1 1 001 CASA NA PRAIA | 11 Permuta com Recebime.de Torna",
                     "1 2 002 TERRENO QUITADO | 0 ",
                     "2 3 003 JUROS DA APLICACAO | 13 Credito de Juros de Aplicacao",
                     "2 4 006 ACOES NA BOLSA | 14 Alienacao de Acoes em Bolsa",
                     "3 5 004 ACOES DA EMPRESA | 3 FII (Fundo Inves.Imobiliario)",
                     "5 6 005 DOLAR | 0 DOLAR"}));
  // Row 0 is the variable-income line that was kept, so the house comes second. The checks by
  // position further down rest on the order proved just above.
  const auto& house = rows[1];
  // The file gives the taxed gain in GAN_TRIV. Because VEN_PRAZO is 1, the import moves it to
  // GAN_TRIP and leaves the other field at zero.
  EXPECT_EQ(house.at("GAN_TRIP").as_number(), 50000) << "an instalment sale's taxed gain";
  EXPECT_EQ(house.at("GAN_TRIV").as_number(), 0);
  EXPECT_EQ(house.at("IMPPAGO").as_number(), 7500);
  EXPECT_EQ(house.at("VENDAANT").as_text(), "N");
  // A sale of 300,000 less 100,000 leaves 200,000, and the taxed 50,000 is 25 per cent of it.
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
  // An empty folder makes the next import start without any row of the earlier one, so what is
  // found afterwards can only come from the new run.
  fs::create_directories(taxpayer);
  add(9, {{"CPF", Value(kAna)}, {"NOMECONTR", Value("ANA")}});
  write_file("GANHOS.DEC", gains("2023"));
  EXPECT_EQ(run(2, {"GANHOS.DEC"}).present, 1) << "a declaration of last year for him";
  fs::remove_all(taxpayer);
  fs::create_directories(taxpayer);
  // Nobody was added to the register after the folder was emptied, so this kind must also work for
  // a taxpayer who is not there yet.
  ImportOutcome start = run(1, {"GANHOS.DEC"});
  ASSERT_EQ(start.converted, 1) << notes(start);
  got.clear();
  const auto carried = rows_of(7, kAna);
  for (const auto& r : carried) got.push_back(gain_line(r));
  // Three rows come over: 001 and 004, sold in instalments with no end date in the file, and the
  // dollars of 005. Gain 002 was paid off on 30/11/2023, and 003 and 006 were cash sales, so they
  // stay behind. The numbering closes the gaps and runs from 1 to 3, with the references
  // unchanged.
  EXPECT_EQ(got,
            (std::vector<std::string>{"1 1 001 CASA NA PRAIA | 11 Permuta com Recebime.de Torna",
                                      "3 2 004 ACOES DA EMPRESA | 3 FII (Fundo Inves.Imobiliario)",
                                      "5 3 005 DOLAR | 0 DOLAR"}));
  EXPECT_EQ(carried[0].at("IMPPAGO").as_number(), 0) << "last year's tax is not this year's";
  EXPECT_EQ(carried[0].at("REC_MES04").as_number(), 0) << "nor its months";
}

// The rural records: properties with their partners, the months' results, the herd,
// assets and debts of this year; last year's debts go on only while something is owed.
// The other taxpayers' properties keep their numbers.
TEST_F(AuthorityFiles, RuralRecordsGoIntoTheRuralTables) {
  // A row of somebody else in the same table, with a number that renumbering would change if the
  // import did not keep to its own taxpayer.
  add(16, {{"CPF", Value("52998224725")}, {"ATV_BRASIL", Value("S")}, {"I2R_00", Value(7)}});
  // Both years use the very same records, so any difference between the two halves of the test
  // comes from the header's year. The partners name property 3, its number in the file and not its
  // place.
  const auto rural = [&](const char* year) {
    return std::vector<std::string>{
        header(year),
        ident(),
        line_of("50", {{"ACTIVITY", "0"},
                       {"I2R_01", "SITIO BOA VISTA"},
                       {"I2R_02", "1255"},
                       {"I2R_00", "3"}}),
        line_of("50", {{"ACTIVITY", "1"}, {"I2R_01", "FAZENDA NO PARAGUAI"}, {"I2R_00", "8"}}),
        line_of("51", {{"ACTIVITY", "0"},
                       {"MONTH", "2"},
                       {"EXPENSES", cents(300)},
                       {"REVENUE", cents(1000)}}),
        line_of("52", {{"ACTIVITY", "0"},
                       {"I4R_04", cents(700)},
                       {"I4R_04_LAST", cents(55)},
                       {"I5_09", cents(40)},
                       {"OPTION_20", "1"}}),
        line_of("53", {{"ACTIVITY", "0"},
                       {"SPECIES", "1"},
                       {"INITIAL", "1000"},
                       {"ACQUIRED", "500"},
                       {"SOLD", "200"}}),
        line_of("54", {{"ACTIVITY", "0"},
                       {"CODIGO", "11"},
                       {"I8R_1", "TRATOR"},
                       {"I8R_5", cents(9000)},
                       {"I8R_2", cents(8000)}}),
        line_of("55", {{"ACTIVITY", "0"},
                       {"I9R_1", "CUSTEIO"},
                       {"VALUE1", cents(100)},
                       {"VALUE2", cents(50)}}),
        line_of("55", {{"ACTIVITY", "0"}, {"I9R_1", "QUITADA"}, {"VALUE1", cents(100)}}),
        line_of("56", {{"CODPAIS", "586"},
                       {"RECEXT", cents(1000)},
                       {"RESULT_BRL", cents(500)},
                       {"RESUS", cents(100)}}),
        line_of("57", {{"DOCUMENT", "52998224725"}, {"NAME", "SOCIO UM"}, {"PROPERTY", "3"}}),
        line_of("57", {{"DOCUMENT", ""}, {"NAME", "SOCIO DOIS"}, {"PROPERTY", "3"}}),
        "T9"};
  };
  // The rate must be set before the import, which stores it on the property abroad and converts
  // with it: 40 dollars at 5.0 are the 200 reais checked below.
  put_value(var::NVALDOLAR, Value(5.0));
  write_file("RURAL.DEC", rural("2024"));
  ImportOutcome o = run(4, {"RURAL.DEC"});
  ASSERT_EQ(o.converted, 1) << notes(o);
  const auto properties = rows_of(16, kAna);
  ASSERT_EQ(properties.size(), 2u);
  // The file's numbers 3 and 8 become 1 and 2.
  EXPECT_EQ(properties[0].at("I2R_00").as_number(), 1) << "numbered in their order";
  EXPECT_EQ(properties[1].at("I2R_00").as_number(), 2);
  // The area is written in tenths, so 1255 is 125.5.
  EXPECT_DOUBLE_EQ(properties[0].at("I2R_02").as_number(), 125.5);
  // Both partners point to property 3 and must land on the row now numbered 1, so the match has to
  // use the file's number. A partner without a document is written with zeros in its place, which
  // keeps the list in pairs.
  EXPECT_EQ(TRIM(properties[0].at("CPF_NOME").as_text()),
            "529.982.247-25,SOCIO UM,000.000.000-00,SOCIO DOIS,");
  EXPECT_EQ(TRIM(properties[1].at("CPF_NOME").as_text()), "");
  EXPECT_EQ(properties[1].at("CODPAIS").as_text(), "586");
  EXPECT_EQ(properties[1].at("VALUSE").as_number(), 5);
  EXPECT_EQ(properties[1].at("OPC20US").as_number(), 40);
  EXPECT_EQ(properties[1].at("OPC20RS").as_number(), 200);
  EXPECT_EQ(rows_of(16, "52998224725").at(0).at("I2R_00").as_number(), 7);
  const auto results = rows_of(15, kAna);
  // Asked before indexing. The count is a lower bound because this test looks at the Brazilian row
  // alone, which the check on ATV_BRASIL confirms to be the first.
  ASSERT_GE(results.size(), 1u);
  const auto& brazil = results[0];
  EXPECT_EQ(brazil.at("ATV_BRASIL").as_text(), "S");
  EXPECT_EQ(brazil.at("I3_02OR").as_number(), 1000);
  EXPECT_EQ(brazil.at("I3_02OD").as_number(), 300);
  EXPECT_EQ(brazil.at("I4R_04").as_number(), 700);
  EXPECT_EQ(brazil.at("OPT_20").as_text(), "S");
  // Heads of cattle come in hundredths: 1000, 500 and 200 in the file are 10, 5 and 2 in the
  // table.
  EXPECT_EQ(brazil.at("I7_1B").as_number(), 10);
  EXPECT_EQ(brazil.at("I7_2B").as_number(), 5);
  EXPECT_EQ(brazil.at("I7_5B").as_number(), 2);
  const auto master = rows_of(9, kAna).at(0);
  EXPECT_EQ(master.at("TEMRURAL").as_text(), "S");
  EXPECT_EQ(master.at("ZUT_EXTER").as_text(), "S");
  const auto assets = rows_of(17, kAna);
  ASSERT_EQ(assets.size(), 1u);
  // The asset was written with CODIGO 11 and is expected as 10. For this year's file its value is
  // the 8000 of I8R_2; the 9000 of I8R_5 is what last year's file must yield further down.
  EXPECT_EQ(assets[0].at("I8R_0").as_number(), 10);
  EXPECT_EQ(assets[0].at("I8R_2").as_number(), 8000);
  // This year's file keeps both debts, even the one with nothing left to pay.
  EXPECT_EQ(rows_of(18, kAna).size(), 2u);

  // Last year's: the herd's stock at the end, the asset at its value, the paid debt gone.
  fs::remove_all(taxpayer);
  fs::create_directories(taxpayer);
  write_file("RURAL.DEC", rural("2023"));
  // The kind is the same as for this year's file, so here the import tells the years apart by the
  // header.
  o = run(4, {"RURAL.DEC"});
  ASSERT_EQ(o.converted, 1) << notes(o);
  const auto debts = rows_of(18, kAna);
  // QUITADA has a VALUE1 but no VALUE2, so nothing is owed at the year's end and it is dropped.
  ASSERT_EQ(debts.size(), 1u);
  EXPECT_EQ(TRIM(debts[0].at("I9R_1").as_text()), "CUSTEIO");
  // The 50 still owed at the end of last year becomes this year's opening amount, and the closing
  // amount starts at zero.
  EXPECT_EQ(debts[0].at("I9R_2").as_number(), 50);
  EXPECT_EQ(debts[0].at("I9R_3").as_number(), 0);
  const auto last = rows_of(15, kAna).at(0);
  EXPECT_EQ(last.at("I7_1B").as_number(), 13) << "1000 + 500 - 200 hundredths";
  // The record holds both 700 and, in I4R_04_LAST, 55. Starting from last year's file takes the
  // second, while the import of this year's took the first.
  EXPECT_EQ(last.at("I4R_04").as_number(), 55);
  EXPECT_EQ(last.at("I3_02OR").as_number(), 0) << "last year's months stay out";
  EXPECT_EQ(rows_of(17, kAna).at(0).at("I8R_2").as_number(), 9000);
}

// The income of individuals: a dependant's months written at his December, the holder's
// at the end, month by month for rent, other income and the cash book, a row a year for
// income abroad, social security and tax paid; and the work income by payer.
TEST_F(AuthorityFiles, IncomeOfIndividualsIsWrittenMonthByMonth) {
  add(9, {{"CPF", Value(kAna)}, {"NOMECONTR", Value("ANA")}});
  // The two rows differ in I1_1: F marks an individual's income, which this import rewrites, and J
  // a company's, which it must leave alone.
  add(2, {{"CPF", Value(kAna)}, {"I1_1", Value("F")}, {"I1_2", Value("VELHO")}});
  add(2, {{"CPF", Value(kAna)}, {"I1_1", Value("J")}, {"I1_2", Value("EMPRESA")}});
  // An empty dependant makes it the holder's month. The tax is a tenth of the income abroad, so
  // 300 and 200 bring 30 and 20.
  const auto month = [](const char* m, double rent, double abroad, const char* dependant = "") {
    return line_of("22", {{"DEPENDANT", *dependant ? "S" : "N"},
                          {"DEPCPF", dependant},
                          {"MONTH", m},
                          {"RENT", cents(rent)},
                          {"ABROAD", cents(abroad)},
                          {"TAX", cents(abroad / 10)}});
  };
  // The months are out of order on purpose of the rule being tested: the dependant's December
  // stands between the holder's March and May, and the holder's May must still be added to his
  // earlier months. The dependant's amounts are zero and must produce no row.
  write_file("RENDA.DEC", {header("2024"), ident(), month("1", 1000, 0), month("3", 1000, 300),
                           month("12", 0, 0, "52998224725"), month("5", 0, 200),
                           line_of("49", {{"DEPCPF", "52998224725"},
                                          {"MONTH", "7"},
                                          {"PAYER", "39053344705"},
                                          {"BENEFICIARY", "39053344705"},
                                          {"AMOUNT", cents(450)}}),
                           "T9"});
  const ImportOutcome o = run(8, {"RENDA.DEC"});
  ASSERT_EQ(o.converted, 1) << notes(o);
  std::vector<std::string> got;
  for (const auto& r : rows_of(2, kAna))
    got.push_back(r.at("I1_1").as_text() + " " + TRIM(r.at("I1_2").as_text()) + " " +
                  ALLTRIM(STR(r.at("I1_4").as_number(), 12, 2)) + " " +
                  DTOC(r.at("DT_LC").as_date()) + " " + r.at("I1_11").as_text() +
                  TRIM(r.at("TIPOCR").as_text()) + TRIM(r.at("I1_41").as_text()));
  // Income abroad makes one row for the year, 300 + 200 = 500, dated in May, the later of its two
  // months; its tax of 30 + 20 = 50 does the same. Rent makes one row for each month that has any.
  // Months without an amount leave no trace.
  EXPECT_EQ(got, (std::vector<std::string>{
                     "J EMPRESA 0.00   /  /      ", "E Rendimentos do Exterior 500.00 01/05/2023 S",
                     "I Receita Federal 50.00 01/05/2023 S",
                     "F Rendimento de Alugueis em Janeiro 1000.00 01/01/2023 SCA",
                     "F Rendimento de Alugueis em Marco 1000.00 01/03/2023 SCA",
                     "F Trabalho em Julho 450.00 01/07/2023 NCT"}))
      << "the old row of an individual is replaced, the company's stays";
  const auto rows = rows_of(2, kAna);
  // The yearly row still keeps its months apart: the last two digits of the field are the month,
  // 03 for March and 05 for May.
  EXPECT_EQ(rows[1].at("I1_403").as_number(), 300);
  EXPECT_EQ(rows[1].at("I1_405").as_number(), 200);
  EXPECT_EQ(rows[5].at("I1_407").as_number(), 450);
  EXPECT_EQ(TRIM(rows[5].at("I1_40").as_text()), "") << "the beneficiary is the payer";
  // The work was the dependant's, so the row carries his number, and the N in the list above marks
  // it as not the holder's.
  EXPECT_EQ(rows[5].at("I1_8").as_text(), "52998224725");
  EXPECT_EQ(rows_of(1, kAna).at(0).at("CAL_AUTO").as_number(), 1);
  // Last year's file is refused by this import.
  write_file("VELHA.DEC", {header("2023"), ident(), month("1", 1, 0), "T9"});
  // Taken after the first import, so the comparison also proves that the refused file left that
  // import's rows in place.
  const auto before = folder_files();
  const ImportOutcome refused = run(8, {"VELHA.DEC"});
  EXPECT_EQ(refused.not_converted, 1);
  EXPECT_NE(notes(refused).find("Essa opção é valida só para o ANO 2024"), std::string::npos)
      << notes(refused);
  EXPECT_TRUE(folder_files() == before) << changed(before);
}

// The old carnê-leão export: the occupation, the months (income abroad month by month,
// the cash book a row a year) and the work income by payer, dated or not.
TEST_F(AuthorityFiles, CarneLeaoExportWritesItsMonthsAndPayers) {
  add(9, {{"CPF", Value(kAna)}, {"NOMECONTR", Value("ANA")}});
  // The first 20 columns are written by hand, as type, program mark and year, and the layout's
  // line follows from column 21. The literal and its blanks must therefore stay exactly 20
  // characters long.
  std::vector<std::string> lines = {
      "01CLEAO2    2024" + std::string(4, ' ') +
      SUBSTR(
          line_of(carne_leao_layout("01"),
                  {{"CPF", kAna}, {"NOMECONTR", "ANA"}, {"CDPRO", "225"}, {"REGPROF", "CRM 1234"}}),
          21)};
  for (int m = 1; m <= 12; ++m)
    lines.push_back(
        line_of(carne_leao_layout("02"), {{"ABROAD", m == 3 ? cents(900) : "0"},
                                          {"CASH_BOOK", cents(10)},
                                          {"SOCIAL_SECURITY", m == 1 ? cents(80) : "0"}}));
  lines.push_back(line_of(carne_leao_layout("03"),
                          {{"MONTH", "4"}, {"PAYER", "52998224725"}, {"AMOUNT", cents(150)}}));
  lines.push_back(line_of(carne_leao_layout("03D"), {{"DATE", "1506"},
                                                     {"PAYER", "39053344705"},
                                                     {"BENEFICIARY", "52998224725"},
                                                     {"AMOUNT", cents(250)}}));
  // The D in the third column marks the form that has a day and month in place of the month alone.
  lines.back()[2] = 'D';
  const std::string name = "123456789012345678901234567EXPORTA-IRPF2024-ANA.DEC";
  write_file(name, lines);
  const ImportOutcome o = run(10, {name});
  ASSERT_EQ(o.converted, 1) << notes(o);
  std::vector<std::string> got;
  for (const auto& r : rows_of(2, kAna))
    got.push_back(r.at("I1_1").as_text() + " " + TRIM(r.at("I1_2").as_text()) + " " +
                  ALLTRIM(STR(r.at("I1_4").as_number(), 12, 2)) + " " +
                  DTOC(r.at("DT_LC").as_date()) + " " + TRIM(r.at("I1_40").as_text()));
  // Twelve months of 10 make one cash-book row of 120 dated in December, while income abroad keeps
  // a row for its month here, unlike the declaration's yearly row. Work given by month is dated on
  // the first, and the line with 1506 on the 15th of June.
  EXPECT_EQ(got, (std::vector<std::string>{"L Despesas livro caixa 120.00 01/12/2023 ",
                                           "P INSS 80.00 01/01/2023 ",
                                           "E Rendimentos do Exterior em Marco 900.00 01/03/2023 ",
                                           "F Trabalho em Abril 150.00 01/04/2023 ",
                                           "F Trabalho em Junho 250.00 15/06/2023 52998224725"}));
  const auto master = rows_of(9, kAna).at(0);
  EXPECT_EQ(master.at("CDPRO").as_text(), "225");
  // No CODAT was written to the file, so this value is the import's own work.
  EXPECT_EQ(master.at("CODAT").as_text(), "11");
  EXPECT_EQ(TRIM(master.at("NOMECONTR").as_text()), "ANA") << "the register's name stays";
  // A taxpayer in no folder gets nothing.
  fs::remove_all(taxpayer);
  fs::create_directories(taxpayer);
  const ImportOutcome nowhere = run(10, {name});
  EXPECT_EQ(nowhere.not_converted, 1);
  EXPECT_NE(notes(nowhere).find("não foi localizado em nenhum das pastas"), std::string::npos);
  EXPECT_TRUE(rows_of(2, kAna).empty());
}

// The rural cash book's export: its entries with their invoices, the monthly totals and
// the properties of a taxpayer who had none.
TEST_F(AuthorityFiles, RuralCashBookExportWritesItsEntriesAndTotals) {
  add(9, {{"CPF", Value(kAna)}, {"NOMECONTR", Value("ANA")}});
  add(19, {{"CPF", Value(kAna)}, {"ATV_BRASIL", Value("S")}, {"DESCR", Value("VELHO")}});
  // The entries all fall in February 2023; the caller gives the day.
  const auto entry = [](const char* day, const char* type, const char* text, double value) {
    return line_of(cash_book_layout("03"), {{"DATE", std::string(day) + "022023"},
                                            {"TYPE", type},
                                            {"DESCR", text},
                                            {"VALOR", cents(value)}});
  };
  const std::string name = "12345678901234567890123456789EXPORTA-IRPF2024-RURAL.DEC";
  // Type 1 is income and 2 an expense, stored as C and D. The entry of type 9 must be skipped
  // without stopping the file.
  write_file(name, {"IRARURAL  2024",
                    line_of(cash_book_layout("01"), {{"CPF", kAna}, {"NOMECONTR", "ANA"}}),
                    entry("10", "1", "VENDA DE SOJA NF - 123 - COOP", 5000),
                    entry("11", "2", "ADUBO NF-77", 800), entry("12", "9", "IGNORADO", 1),
                    line_of(cash_book_layout("04"), {{"MONTH", "B"},
                                                     {"REVENUE", cents(5000)},
                                                     {"EXPENSES", cents(800)},
                                                     {"TOTAL_B", cents(30)},
                                                     {"TOTAL_C", cents(20)}}),
                    line_of(cash_book_layout("07"),
                            {{"INSCR_ES", "123456"}, {"I2R_01", "SITIO NOVO"}, {"UF_IMR", "MG"}})});
  const ImportOutcome o = run(11, {name});
  ASSERT_EQ(o.converted, 1) << notes(o);
  std::vector<std::string> got;
  for (const auto& r : rows_of(19, kAna))
    got.push_back(DTOC(r.at("DT_LC").as_date()) + " " + r.at("TIPOCR").as_text() + " " +
                  TRIM(r.at("DESCR").as_text()) + " | " +
                  std::to_string(static_cast<int>(r.at("TIPODOC").as_number())) + " " +
                  TRIM(r.at("NUM_DOC").as_text()));
  // The invoice is found inside the description and copied as it was typed, with or without blanks
  // round the hyphen: "NF - 123 - COOP" gives "NF - 123" and stops before the name. VELHO is gone,
  // since the export replaces the old entries.
  EXPECT_EQ(got,
            (std::vector<std::string>{"10/02/2023 C VENDA DE SOJA NF - 123 - COOP | 1 NF - 123",
                                      "11/02/2023 D ADUBO NF-77 | 1 NF-77"}));
  const auto result = rows_of(15, kAna).at(0);
  // The total's month is a letter, B for the second month, hence the fields with 02.
  EXPECT_EQ(result.at("I3_02OR").as_number(), 5000);
  EXPECT_EQ(result.at("I3_02OD").as_number(), 800);
  // The two totals arrive crossed: TOTAL_C, 20, goes to I5_09 and TOTAL_B, 30, to I5_10.
  EXPECT_EQ(result.at("I5_09").as_number(), 20);
  EXPECT_EQ(result.at("I5_10").as_number(), 30);
  EXPECT_EQ(result.at("TIPO_LANCA").as_number(), 1);
  const auto properties = rows_of(16, kAna);
  ASSERT_EQ(properties.size(), 1u);
  EXPECT_EQ(TRIM(properties[0].at("I2R_01").as_text()), "SITIO NOVO");
  EXPECT_EQ(properties[0].at("I2R_00").as_number(), 1);
  EXPECT_EQ(rows_of(9, kAna).at(0).at("TEMRURAL").as_text(), "S");
}

// Damaged copies of each form stop with the file, the line and the field, and leave every
// table of the folder as it was.
TEST_F(AuthorityFiles, DamagedFilesOfEachFormNameTheirFaultAndWriteNothing) {
  add(9, {{"CPF", Value(kAna)}, {"NOMECONTR", Value("ANA")}});
  add(7, {{"CPF", Value(kAna)}, {"TIPO_BEM", Value(1)}, {"ESPC_BEM", Value("VELHO")}});
  std::vector<std::string> letter = gains("2024");
  // Offsets count from 0 and the messages from 1: offset 560 is column 561, inside the amount's
  // columns 556 to 568.
  letter[2].replace(560, 1, "X");
  std::vector<std::string> bad_date = gains("2024");
  // Offset 409 is column 410, where the date begins. April has 30 days, so the digits are well
  // formed and the calendar alone rejects them.
  bad_date[2].replace(409, 8, "31042023");
  std::vector<std::string> cut = gains("2024");
  // The line ends at column 300, before the amount at 319 to 331 begins.
  cut[4] = cut[4].substr(0, 300);
  const std::string book = "12345678901234567890123456789EXPORTA-IRPF2024-RURAL.DEC";
  struct Case {
    int kind;
    std::string file;
    std::vector<std::string> lines;
    const char* expected;
  };
  const Case cases[] = {
      {2, "GANHOS.DEC", letter,
       "linha 3, registro 61, campo Valor da alienação (colunas 556-568): valor com caracteres"},
      {2, "GANHOS.DEC", bad_date,
       "linha 3, registro 61, campo Data de aquisição (colunas 410-417): data"},
      {2, "GANHOS.DEC", cut,
       "linha 5, registro 62, campo Valor da alienação (colunas 319-331): cortado"},
      {2, "GANHOS.DEC", {header("2024"), ident(), gains("2024")[2]}, "linha 4, registro T9"},
      {11,
       book,
       {"IRARURAL  2024", line_of(cash_book_layout("01"), {{"CPF", kAna}}),
        line_of(cash_book_layout("03"), {{"DATE", "30022023"}, {"TYPE", "1"}})},
       "linha 3, registro 03, campo Data (colunas 4-11): data impossível"},
      {11,
       book,
       {"IRARURAL  2024", line_of(cash_book_layout("01"), {{"CPF", kAna}}), "04B12"},
       "linha 3, registro 04, campo Receitas (colunas 4-16): cortado"},
  };
  // One snapshot serves all cases, so a change left behind by one of them would also fail those
  // after it.
  const auto before = folder_files();
  for (const Case& c : cases) {
    write_file(c.file, c.lines);
    const ImportOutcome o = run(c.kind, {c.file});
    EXPECT_EQ(o.converted, 0) << c.expected;
    EXPECT_NE(notes(o).find("Arquivo " + c.file + ", " + c.expected), std::string::npos)
        << c.expected << "\n"
        << notes(o);
    EXPECT_TRUE(folder_files() == before) << c.expected << changed(before);
  }
}

// A pre-filled declaration (two header lines of its own, last year's receipt in the
// identification, no pension of the income), the children's and elderly funds, a coin
// of the asset page's list, and the pick list kept in its table.
TEST_F(AuthorityFiles, PreFilledDeclarationWithFundsAndCoins) {
  Fields id = {{"CPF", kAna}, {"NOMECONTR", "ANA PRE"}, {"UF", "SP"}, {"RECIBOANT", "1234567890"}};
  const std::string name = "111444777351IRPF-PP-2023-ANA.DEC";
  // The padding puts the year at column 20 of the first line. Neither this line nor the second
  // follows the header layout of an ordinary declaration.
  write_file(
      name,
      {PADR("IRPFPRE0001", 19) + "2024 PRE-PREENCHIDA", "SEGUNDA LINHA", line_of("16", id),
       line_of("21", {{"PAYER", "12345678000195"},
                      {"NAME", "EMPRESA"},
                      {"I1_4", cents(1000)},
                      {"I1_39", cents(50)}}),
       line_of("27", {{"GRPO", "08"},
                      {"CODB", "02"},
                      {"I7_2", "MOEDA"},
                      {"I7_4", cents(10)},
                      {"ALTCOIN", "ETH"}}),
       line_of("91",
               {{"FUND", "E"}, {"UF", "SP"}, {"I6_4", cents(100)}, {"NUMBER", "12345678000195"}}),
       line_of("91",
               {{"FUND", "M"}, {"UF", "MG"}, {"MUNICIPALITY", "UBERABA"}, {"I6_4", cents(50)}}),
       line_of("92", {{"FUND", "N"}, {"I6_4", cents(30)}}), "T9"});
  // No register row was added beforehand: this kind creates the taxpayer from the identification.
  const ImportOutcome o = run(5, {name});
  ASSERT_EQ(o.converted, 1) << notes(o);
  const auto master = rows_of(9, kAna).at(0);
  EXPECT_EQ(TRIM(master.at("NOMECONTR").as_text()), "ANA PRE");
  EXPECT_EQ(master.at("RECIBOANT").as_text(), receipt_with_check_digits("1234567890"));
  const auto income = rows_of(2, kAna);
  ASSERT_EQ(income.size(), 1u);
  EXPECT_EQ(income[0].at("I1_4").as_number(), 1000);
  EXPECT_EQ(income[0].at("I1_39").as_number(), 0) << "no pension from a pre-filled one";
  EXPECT_EQ(TRIM(rows_of(4, kAna).at(0).at("CODALTC").as_text()), "ETH - Ether")
      << "the asset page's list of coins";
  std::vector<std::string> funds;
  // Each row shows the code, the fund, its document and the amount; a fund without a document
  // leaves two spaces.
  for (const auto& r : rows_of(6, kAna))
    funds.push_back(std::to_string(static_cast<int>(r.at("I6_3").as_number())) + " " +
                    TRIM(r.at("I6_1").as_text()) + " " + TRIM(r.at("I6_2").as_text()) + " " +
                    ALLTRIM(STR(r.at("I6_4").as_number(), 12, 2)));
  EXPECT_EQ(funds,
            (std::vector<std::string>{"39 ECA Estadual - SP 12.345.678/0001-95 100.00",
                                      "39 ECA UBERABA - MG  50.00", "49 Idoso Nacional  30.00"}));

  // The pick list of the pre-filled kind, kept in its table for the user's marks.
  auto list = authority_pick_list(origin.string(), 5);
  // The message is in code page 1252 and is converted so that a failure prints readably.
  ASSERT_TRUE(list) << utf8_from_cp1252(list.message());
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ(list->at(0).CPF, kAna);
  std::vector<PickRow> rows = *list;
  // The mark is changed before storing so that reading it back shows the table's own content and
  // not a list built again from the folder.
  rows[0].IMPRE = "N";
  ASSERT_TRUE(store_pick_list(rows));
  auto stored = stored_pick_list();
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->size(), 1u);
  EXPECT_EQ(stored->at(0).NOMEARQ, name);
  EXPECT_EQ(stored->at(0).ORIGEM, list->at(0).ORIGEM);
  EXPECT_EQ(stored->at(0).IMPRE, "N");
  ASSERT_TRUE(store_pick_list({}));
  EXPECT_TRUE(stored_pick_list()->empty()) << "emptied for each import";
}

// The receipts of a taxpayer who is not in the current folder go into his register in
// the folder of the terminal's list that holds him, and the current folder comes back.
TEST_F(AuthorityFiles, ReceiptsOfATaxpayerOfAnotherFolderGoIntoThatFolder) {
  const fs::path other = root / "pasta2";
  fs::create_directories(other);
  // The other folder's register is made by hand, since the fixture's add serves the current
  // folder. Unlocking and closing matter, because the import opens these tables itself.
  ASSERT_TRUE(ABREARQ("09", false, folder_text(other) + "IMP0924", "CPF"));
  ASSERT_TRUE(ADD_REC(5));
  ASSERT_TRUE(areas.current()->put("CPF", Value(kAna)));
  ASSERT_TRUE(areas.current()->put("NOMECONTR", Value("ANA DA OUTRA PASTA")));
  areas.current()->unlock();
  areas.close_all();
  ASSERT_TRUE(CONFIGURA("00"));
  ASSERT_TRUE(ABERTURA(table::taxpayer_folders));
  // Both folders are listed, the current one first, and neither is marked as selected, so the
  // search must go by the register's content. He has no row in the current folder.
  for (const fs::path& f : {taxpayer, other}) {
    ASSERT_TRUE(ADD_REC(5));
    ASSERT_TRUE(areas.current()->put("DIRETOR", Value(f.string())));
    ASSERT_TRUE(areas.current()->put("SELEC", Value("N")));
    areas.current()->unlock();
  }
  write_file(
      "ANA.DEC",
      {line_of(
           kHeaderType,
           {{"KIND", "IRPF"}, {"EXERCICIO", "2024"}, {"CODE", "2400"}, {"RECIBO_1", "1234567890"}}),
       ident(), "T9"});
  // The import has to move to the other folder to write there, so the path is kept to prove that
  // it moves back.
  const std::string current = text_value(var::LOCARQ);
  const ImportOutcome o =
      import_authority_files(origin.string(), 3, {PickRow{.NOMEARQ = "ANA.DEC"}}, no);
  ASSERT_EQ(o.converted, 1) << notes(o);
  EXPECT_EQ(text_value(var::LOCARQ), current) << "the current folder comes back";
  areas.close_all();
  ASSERT_TRUE(ABREARQ("09", false, folder_text(other) + "IMP0924", "CPF"));
  ASSERT_TRUE(seek_found(*areas.current(), Value(kAna)));
  EXPECT_EQ(areas.current()->get("RECIBOATU").as_text(), receipt_with_check_digits("1234567890"));
  // The file calls him ANA. The receipt is written but the name of the register must not be
  // replaced by the file's.
  EXPECT_EQ(TRIM(areas.current()->get("NOMECONTR").as_text()), "ANA DA OUTRA PASTA");
  areas.close_all();
  EXPECT_TRUE(rows_of(9, kAna).empty()) << "nobody new in the current folder";
}

// Called with a table's number during the save. SIGKILL cannot be caught, so no destructor or
// buffered write runs after it, as in a real crash. KV_KILL_AFTER must be set before the first
// call, which reads it once for the life of the process.
void kill_after_table(int table_written) {
  static const int at = std::atoi(std::getenv("KV_KILL_AFTER"));
  if (table_written == at) std::raise(SIGKILL);
}

// An import of gains or of the cash book killed in its save, after its tables were written
// (together, as one set) and before his register row: each table has his new rows, he is
// held for the recovery, and the working copies hold the whole import.
TEST_F(AuthorityFiles, AnImportKilledInItsSaveLeavesEachTableWholeAndHimForRecovery) {
  struct Case {
    int kind;
    std::string file;
    std::vector<std::string> lines;
    int written, other;               // the table the kill follows, another table of the same save
    std::size_t new_rows, copy_rows;  // his rows in the first, in the other's copy
  };
  const std::string book = "12345678901234567890123456789EXPORTA-IRPF2024-RURAL.DEC";
  // Gains brings six gains and seven cost rows, and the process dies after table 7. The cash
  // book's two entries fall in one result row, so table 15 has 1 row and table 19 has 2.
  const Case cases[] = {
      {2, "GANHOS.DEC", gains("2024"), 7, 8, 6, 7},
      {11,
       book,
       {"IRARURAL  2024", line_of(cash_book_layout("01"), {{"CPF", kAna}}),
        line_of(cash_book_layout("03"), {{"DATE", "10022023"}, {"TYPE", "1"}}),
        line_of(cash_book_layout("03"), {{"DATE", "11022023"}, {"TYPE", "2"}})},
       15,
       19,
       1,
       2},
  };
  for (const Case& c : cases) {
    fs::remove_all(taxpayer);
    fs::create_directories(taxpayer);
    // The working copies of the case before were left behind by its killed process, so they are
    // cleared along with the folder.
    fs::remove_all(work);
    fs::create_directories(work);
    add(9, {{"CPF", Value(kAna)}, {"NOMECONTR", Value("ANA")}, {"ESTATUS", Value(2)}});
    // The old rows make the later counts telling: had VELHO survived, there would be seven gains
    // and not six.
    if (c.kind == 2) {
      add(7, {{"CPF", Value(kAna)}, {"TIPO_BEM", Value(1)}, {"ESPC_BEM", Value("VELHO")}});
      add(8, {{"CPF", Value(kAna)}, {"RVAR_NRO", Value(0)}, {"MOV_ACAO", Value(9)}});
    } else {
      add(19, {{"CPF", Value(kAna)}, {"ATV_BRASIL", Value("S")}, {"DESCR", Value("VELHO")}});
    }
    write_file(c.file, c.lines);
    // Nothing may be open across the fork, or parent and child would share file positions and the
    // parent would hold tables the child must write.
    areas.close_all();
    ::setenv("KV_KILL_AFTER", std::to_string(c.written).c_str(), 1);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::alarm(60);
      // Set in the child alone, so the test process itself never runs the hook. The alarm ends a
      // child that hangs, and the exit code 5 tells of an import that reached its end without
      // being killed.
      set_save_stop_hook(kill_after_table);
      static_cast<void>(
          import_authority_files(origin.string(), c.kind, {PickRow{.NOMEARQ = c.file}}, no));
      ::_exit(5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that left by its exit code fails here, before the tables are looked at.
    ASSERT_TRUE(WIFSIGNALED(status)) << c.kind << " " << status;
    EXPECT_EQ(rows_of(9, kAna).at(0).at("NUSUAT").as_text(), "00") << c.kind;
    EXPECT_EQ(rows_of(c.written, kAna).size(), c.new_rows) << c.kind << " new rows";
    // The kill followed the first table, yet the second must already have its new rows: the tables
    // are put in place together.
    EXPECT_EQ(rows_of(c.other, kAna).size(), c.copy_rows) << c.kind << " the other table's rows";
    dbf::Error error;
    // The copy's name holds the table in two digits, then 00: table 8 is TMP_0800.DBF and table 19
    // is TMP_1900.DBF.
    auto copy = dbf::Table::open((work / ("TMP_" + STRZERO(c.other, 2) + "00.DBF")).string(),
                                 dbf::Mode::shared, error);
    ASSERT_TRUE(copy) << error.message;
    // Counts all rows without asking whose they are, so the copy must hold his rows and nobody
    // else's.
    std::size_t rows = 0;
    for (copy->go_top(); !copy->eof(); copy->skip(1)) ++rows;
    EXPECT_EQ(rows, c.copy_rows) << c.kind << " the copy holds the import";
  }
}

}  // namespace
}  // namespace kv
