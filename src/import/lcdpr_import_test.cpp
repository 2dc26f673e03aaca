// The LCDPR import on a real taxpayer folder: every record type read back from a line
// written by its layout, the LCDPR export's own file imported and exported again to the
// same bytes, a property with two third parties, a taxpayer created on request, and
// damaged copies that name the file, line and field and leave every table as it was.
#include "import/lcdpr_import.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "dbf/table.h"
#include "export/lcdpr.h"
#include "fields/test_cell.h"
#include "import/import_test_support.h"
#include "import/outside_post.h"
#include "rt/names.h"
#include "rt/text.h"
#include "term/keys.h"
#include "workspace/copies.h"
#include "workspace/declaration_test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::Fields;
using test::read_all;

// A line of the record type written from its layout: each field given in its column, the
// others empty.
std::string lcdpr_line(std::string_view type, const Fields& fields) {
  // The layout says how many columns a whole line has, so a record with only a few fields named
  // still comes out at full length. A column is counted from 1 in the layout and from 0 in the
  // vector. A field named here must lie within the required columns, because the vector has no
  // others.
  const DelimitedLayout* layout = lcdpr_layout(type);
  EXPECT_NE(layout, nullptr) << type;
  std::vector<std::string> columns(static_cast<std::size_t>(layout->required));
  columns[0] = std::string(type);
  for (const auto& [name, value] : fields) {
    bool found = false;
    for (const ColumnLayout& c : layout->columns)
      if (c.name == name) {
        columns[static_cast<std::size_t>(c.column - 1)] = value;
        found = true;
      }
    // A name the layout lacks fails the test here. Otherwise the value would be dropped and the
    // line would still look valid.
    EXPECT_TRUE(found) << type << " " << name;
  }
  std::string line;
  // The bar goes before every column but the first, so the line has no bar at its end and empty
  // columns still count.
  for (std::size_t i = 0; i < columns.size(); ++i) line += (i ? "|" : "") + columns[i];
  return line;
}

TEST(LcdprLayout, EveryRecordTypeReadsBackWhatItsLayoutWrote) {
  struct Case {
    const char* type;
    Fields written;
    std::map<std::string, Value> read;
  };
  // The values show the conversions. Dates are day, month, year without separators. Amounts have
  // two implied decimals, so "0000000000000074971" is 749.71, "02550" is 25.5 and "150" is 1.5.
  // Accented capitals lose their accent ("JOS\xC9" gives "JOSE"). The CEP of 0030 stays text,
  // while CEP_IMR of 0040 is a number and loses its leading zero.
  const Case cases[] = {
      {"0000",
       {{"CPF", "12345678909"}, {"NOMECONTR", "JOS\xC9"}, {"FIM", "31122023"}},
       {{"CPF", Value("12345678909")},
        {"NOMECONTR", Value("JOSE")},
        {"FIM", Value(make_date(2023, 12, 31))}}},
      {"0010", {{"FORMA", "2"}}, {{"FORMA", Value(2)}}},
      {"0030", {{"ENDERECO", "RUA A"}, {"CEP", "13015100"}}, {{"CEP", Value("13015100")}}},
      {"0040",
       {{"I2R_00", "007"}, {"CEP_IMR", "01310100"}, {"I2R_04", "05000"}, {"I2R_01", "S\xCDTIO"}},
       {{"I2R_00", Value(7)},
        {"CEP_IMR", Value(1310100)},
        {"I2R_04", Value(50.0)},
        {"I2R_01", Value("SITIO")}}},
      {"0045",
       {{"TIPO_CONTR", "2"}, {"PERC_CONTR", "02550"}},
       {{"TIPO_CONTR", Value(2)}, {"PERC_CONTR", Value(25.5)}}},
      {"0050",
       {{"NRO_BANCO", "1"}, {"NRO_CONTA", "0000000000045678"}},
       {{"NRO_BANCO", Value(1)}, {"NRO_CONTA", Value(45678)}}},
      {"Q100",
       {{"DT_LC", "29022024"}, {"TIPO", "2"}, {"SAIDA", "0000000000000074971"}},
       {{"DT_LC", Value(make_date(2024, 2, 29))}, {"TIPO", Value(2)}, {"SAIDA", Value(749.71)}}},
      {"Q200", {{"MES", "032023"}, {"ENTRADA", "150"}}, {{"ENTRADA", Value(1.5)}}},
      {"9999", {{"CRC_CONT", "SP-1"}}, {{"CRC_CONT", Value("SP-1")}}},
  };
  for (const Case& c : cases) {
    auto record = read_delimited(lcdpr_line(c.type, c.written), *lcdpr_layout(c.type));
    // The loop below reads through the record, so a failed read has to end the test here.
    ASSERT_TRUE(record) << c.type << " " << record.message();
    for (const auto& [name, value] : c.read) {
      const Value got = record->get(name);
      if (value.is_number())
        EXPECT_DOUBLE_EQ(got.as_number(), value.as_number()) << c.type << name;
      else if (value.is_date())
        EXPECT_EQ(got.as_date(), value.as_date()) << c.type << name;
      else
        EXPECT_EQ(got.as_text(), value.as_text()) << c.type << name;
    }
  }
  // A line cut short names the first field it lacks; a letter in an amount its field.
  auto cut = read_delimited("Q100|15012023|001|001", *lcdpr_layout("Q100"));
  // The line holds four columns, so the fifth is the first one missing.
  ASSERT_FALSE(cut);
  // Messages come in CP1252 and the literals of this source are UTF-8, so a message is converted
  // before it is searched for accented text.
  EXPECT_NE(utf8_from_cp1252(cut.message()).find("campo 5 (Número do documento)"),
            std::string::npos)
      << utf8_from_cp1252(cut.message());
  // The columns before SAIDA are empty here, and the fault expected is still column 4: an empty
  // column is not itself an error in this record.
  auto letter = read_delimited(lcdpr_line("Q200", {{"SAIDA", "12X4"}}), *lcdpr_layout("Q200"));
  ASSERT_FALSE(letter);
  EXPECT_NE(utf8_from_cp1252(letter.message()).find("campo 4 (Total de saídas)"),
            std::string::npos);
}

// Each test arranges rows with add, puts a file in the origin folder, calls run and then compares
// rows or the whole folder. The origin folder lies under the root of the base fixture and is kept
// apart from the year tables.
class LcdprImport : public test::ImportTablesTest {
 protected:
  // The previous year, 2023, is the year of the fixture file's entries, and the current one is 24.
  // Both forms of the previous year, the two-digit text and the number, have to agree.
  LcdprImport() {
    fs::create_directories(origin);
    put_value(var::CANOANTER, Value("23"));
    put_value(var::NANOANTER, Value(2023));
    put_value(var::CANOATUAL, Value("24"));
    test::code_table_rows(*this, "TABMUNI", 64,
                          {{{"NOMEMUNI", Value("CAMPINAS")},
                            {"UNIFED", Value("SP")},
                            {"NROMUNI", Value("6291")},
                            {"CODCID", Value("3509502")}}});
  }

  void write_file(const std::string& name, const std::string& text) {
    // Binary mode keeps the bytes as given, which the CR LF ends and the NUL case need. The stream
    // is a temporary, so the file is closed and complete when the statement ends.
    std::ofstream(origin / name, std::ios::binary) << text;
  }
  void write_lines(const std::string& name, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    write_file(name, text);
  }
  static std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    // Takes off the CR that getline leaves before the LF. The text must therefore have CR LF ends:
    // with a bare LF each line would lose its last real character.
    for (std::string l; std::getline(in, l);) out.push_back(l.substr(0, l.size() - 1));
    return out;
  }

  ImportOutcome run(const std::vector<std::string>& names, bool answer = false) {
    // The tables are closed before the import, so that it starts with no work area left open by
    // the arranging steps, and again after it, so that the checks do too.
    areas.close_all();
    std::vector<PickRow> rows;
    for (const std::string& n : names) {
      PickRow row;
      row.NOMEARQ = n;
      rows.push_back(row);
    }
    // Only the questions of the latest run are kept. An empty string after a run means that
    // nothing was asked.
    asked.clear();
    ImportOutcome o = import_lcdpr_files(origin.string(), rows, [&](const auto& lines) {
      for (const std::string& l : lines) asked += l;
      return answer;
    });
    areas.close_all();
    return o;
  }
  // The registered taxpayer of the export's fixture, with what the file does not carry.
  void register_jose() {
    add(9, {{"CPF", Value(kJose)},
            {"NOMECONTR", Value("JOSE DA SILVA   FILHO")},
            {"MUNICIPIO", Value("CAMPINAS")},
            {"DDDTEL", Value("19")},
            {"TELEFO", Value("32345678")},
            {"EMAIL", Value("jose@example.com")},
            {"ESTATUS", Value(2)}});
  }

  static constexpr const char* kJose = "12345678909";
  fs::path origin = root / "origem";
  std::string asked;
  const fs::path fixture = fs::path(KV_SOURCE_DIR) / "tests/export/expected/lcdpr_basico.txt";
};

TEST_F(LcdprImport, TheExportsFileComesBackAsTheSameFile) {
  register_jose();
  // An old property, entry and account of his go; another taxpayer's rows stay.
  add(16, {{"CPF", Value(kJose)}, {"ATV_BRASIL", Value("S")}, {"I2R_00", Value(9)}});
  add(19, {{"CPF", Value(kJose)}, {"ATV_BRASIL", Value("S")}, {"DESCR", Value("VELHA")}});
  add(21, {{"CPF", Value(kJose)}, {"COD_CONTA", Value(7)}});
  add(16, {{"CPF", Value("11144477735")}, {"I2R_00", Value(1)}});
  write_file("LCDPR2024-12345678909.txt", read_all(fixture));
  const ImportOutcome o = run({"LCDPR2024-12345678909.txt"});
  ASSERT_EQ(o.converted, 1) << notes(o);
  // The CPF is already in the register, so the import has no reason to ask about creating it.
  EXPECT_TRUE(asked.empty()) << asked;

  const auto properties = rows_of(16, kJose);
  ASSERT_EQ(properties.size(), 2u);
  EXPECT_EQ(TRIM(properties[1].at("NOME_CONTR").as_text()), "PEDRO SOCIO");
  // The third party's number is expected in its punctuated form.
  EXPECT_EQ(TRIM(properties[1].at("CPFPJ_CONT").as_text()), "111.444.777-35");
  EXPECT_EQ(TRIM(properties[0].at("DISTR_IMR").as_text()), "CAMPINAS");
  EXPECT_EQ(rows_of(16, "11144477735").size(), 1u);
  EXPECT_EQ(rows_of(19, kJose).size(), 5u);
  const auto master = rows_of(9, kJose).at(0);
  // The address is split on the way in: the kind of street goes to TIPOEND and the rest to
  // ENDERECO.
  EXPECT_EQ(TRIM(master.at("TIPOEND").as_text()), "RUA");
  EXPECT_EQ(TRIM(master.at("ENDERECO").as_text()), "DAS FLORES");
  EXPECT_EQ(TRIM(master.at("TEMRURAL").as_text()), "S");
  EXPECT_EQ(TRIM(master.at("NUSUAT").as_text()), "") << "the hold is released";
  const auto rural = rows_of(15, kJose);
  ASSERT_EQ(rural.size(), 1u);
  EXPECT_DOUBLE_EQ(rural[0].at("I3_01OR").as_number(), 1500.0);
  // A value that shows lost cents: 0.29 * 100 is slightly under 29 in binary, so a conversion that
  // truncates instead of rounding would give 28.
  EXPECT_DOUBLE_EQ(rural[0].at("I3_12OR").as_number(), 0.29);
  EXPECT_DOUBLE_EQ(rural[0].at("TIPO_LANCA").as_number(), 2);
  EXPECT_EQ(TRIM(rural[0].at("NOME_CONT").as_text()), "MARIA CONTADORA");

  // The export of what was imported is the file that was imported.
  Declaration d(11);
  d.put("CPF", Value(kJose));
  Notices notices;
  ASSERT_TRUE(registered_taxpayer(kJose));  // the load reads the register's current row
  ASSERT_TRUE(load_declaration(1, notices));
  int moved = 0;
  // The keys are queued before the export starts, because the test cannot press any while
  // lcdpr_text is running.
  for (int i = 0; i < 3; ++i) device.key(K_ENTER);
  const std::string again = lcdpr_text(moved);
  EXPECT_FALSE(again.empty()) << last_box("|");
  release_hold();
  d.close_copies();
  EXPECT_EQ(lines_of(again), lines_of(read_all(fixture)));

  // The pick list finds the file and its taxpayer.
  auto pick = lcdpr_pick_list(origin.string());
  ASSERT_TRUE(pick) << pick.message();
  ASSERT_EQ(pick->size(), 1u);
  EXPECT_EQ(pick->at(0).CPF, kJose);
  // The year comes from the record "0000" and not from the name, which says 2024.
  EXPECT_EQ(pick->at(0).ORIGEM, "LCDPR 2023");
}

TEST_F(LcdprImport, AnUnregisteredTaxpayerIsCreatedOnlyWhenAskedAndEachThirdPartyGetsItsRow) {
  add(9, {{"CPF", Value("11144477735")}, {"NOMECONTR", Value("OUTRO")}});
  std::vector<std::string> lines = lines_of(read_all(fixture));
  // A third party more for the second property.
  lines.insert(lines.begin() + 6, lcdpr_line("0045", {{"I2R_00", "002"},
                                                      {"TIPO_CONTR", "3"},
                                                      {"CPFPJ_CONT", "52998224725"},
                                                      {"NOME_CONTR", "ANA"},
                                                      {"PERC_CONTR", "01000"}}));
  write_lines("novo_lcdpr.txt", lines);
  // Taken after the rows and the file are in place, so any difference later comes from the import.
  const auto before = folder_files();
  ImportOutcome o = run({"novo_lcdpr.txt"}, false);
  EXPECT_EQ(o.converted, 0);
  EXPECT_EQ(o.not_converted, 1);
  EXPECT_EQ(utf8_from_cp1252(asked), "Não encontrado o CPF 123.456.789-09! Crie um cadastro novo?");
  EXPECT_EQ(folder_files(), before);

  // The same file again, now with the answer yes: the refused run must have left nothing that
  // hinders this one.
  o = run({"novo_lcdpr.txt"}, true);
  ASSERT_EQ(o.converted, 1) << notes(o);
  const auto master = rows_of(9, kJose);
  ASSERT_EQ(master.size(), 1u);
  EXPECT_EQ(TRIM(master[0].at("NOMECONTR").as_text()), "JOSE DA SILVA   FILHO");
  EXPECT_EQ(TRIM(master[0].at("CEP").as_text()), "13015100");
  const auto properties = rows_of(16, kJose);
  // One row for the first property and two for the second, which is repeated for each of its third
  // parties. The last row therefore has the property's own data (number 2, FAZENDA RIO CLARO)
  // beside ANA's share, "01000", which is 10.00.
  ASSERT_EQ(properties.size(), 3u);
  EXPECT_EQ(properties[2].at("I2R_00").as_number(), 2);
  EXPECT_EQ(TRIM(properties[2].at("I2R_01").as_text()), "FAZENDA RIO CLARO");
  EXPECT_EQ(TRIM(properties[1].at("NOME_CONTR").as_text()), "PEDRO SOCIO");
  EXPECT_EQ(TRIM(properties[2].at("NOME_CONTR").as_text()), "ANA");
  EXPECT_DOUBLE_EQ(properties[2].at("PERC_CONTR").as_number(), 10.0);
}

TEST_F(LcdprImport, ADamagedFileNamesItsFaultAndWritesNothing) {
  register_jose();
  add(16, {{"CPF", Value(kJose)}, {"ATV_BRASIL", Value("S")}, {"I2R_00", Value(9)}});
  add(19, {{"CPF", Value(kJose)}, {"ATV_BRASIL", Value("S")}, {"DESCR", Value("VELHA")}});
  const std::vector<std::string> whole = lines_of(read_all(fixture));
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    const char* expected;
  };
  std::vector<std::string> cut_mid = {whole.begin(), whole.begin() + 9};
  // Thirty characters end the ninth line before its eighth column, so the fault is a missing field
  // and not the missing rest of the file.
  cut_mid[8] = cut_mid[8].substr(0, 30);
  std::vector<std::string> no_end = {whole.begin(), whole.end() - 1};
  std::vector<std::string> letter = whole;
  letter[12] = "Q200|012023|00000000000001500X0|0|0|P";
  std::vector<std::string> bad_date = whole;
  // The date starts after the five characters of "Q100|". It is eight good digits, but February
  // has no day 31, so only a calendar check can refuse it.
  bad_date[7].replace(5, 8, "31022023");
  std::vector<std::string> order = whole;
  std::swap(order[6], order[7]);
  std::vector<std::string> start = whole;
  start.erase(start.begin() + 1);
  // A NUL in an entry's description (a broken transfer) is refused, not dropped.
  std::vector<std::string> nul = whole;
  // The line is split so that the NUL falls inside the seventh column whatever the lengths of the
  // columns before it.
  std::vector<std::string> entry = split_columns(nul[7], '|');
  // The form with a count and a character is needed: a "\0" literal taken as a C string would be
  // empty and insert nothing.
  entry[6].insert(entry[6].size() / 2, 1, '\0');
  nul[7].clear();
  for (std::size_t i = 0; i < entry.size(); ++i) nul[7] += (i ? "|" : "") + entry[i];
  const Case cases[] = {
      {"cut mid-line", cut_mid,
       "linha 9, registro Q100, campo 8 (CPF/CNPJ do participante): a linha termina antes dele"},
      {"no 9999", no_end, "linha 25, registro 9999"},
      {"letter", letter,
       "linha 13, registro Q200, campo 3 (Total de entradas): valor com caracteres"},
      {"bad date", bad_date, "linha 8, registro Q100, campo 2 (Data): data impossível"},
      {"order", order, "linha 8, registro 0050, campo 1 (Tipo do registro): fora da ordem"},
      {"start", start,
       "linha 2, registro 0030, campo 1 (Tipo do registro): no lugar do registro 0010"},
      {"NUL", nul,
       "linha 8, registro Q100, campo 7 (Histórico): texto com o byte 0x00, que não é um "
       "caractere"},
  };
  // One snapshot serves all the cases, so each also proves that those before it wrote nothing. The
  // damaged copies are written to the origin folder after it, so folder_files must not cover that
  // folder.
  const auto before = folder_files();
  for (const Case& c : cases) {
    write_lines("DANIFICADO_LCDPR.txt", c.lines);
    const ImportOutcome o = run({"DANIFICADO_LCDPR.txt"});
    EXPECT_EQ(o.converted, 0) << c.what;
    EXPECT_EQ(o.not_converted, 1) << c.what;
    EXPECT_NE(notes(o).find(std::string("Arquivo DANIFICADO_LCDPR.txt, ") + c.expected),
              std::string::npos)
        << c.what << "\n"
        << notes(o);
    EXPECT_EQ(folder_files(), before) << c.what;
  }
  // Names are names inside the origin folder.
  fs::create_directories(root / "fora");
  // The file itself is whole, so the path in its name is the only ground for refusing it.
  std::ofstream(root / "fora" / "LCDPR.txt") << read_all(fixture);
  const ImportOutcome o = run({"../fora/LCDPR.txt"});
  EXPECT_EQ(o.not_converted, 1) << notes(o);
  EXPECT_EQ(folder_files(), before);
}

TEST_F(LcdprImport, AFileThatCannotBeOpenedSaysTheSystemsErrorNumber) {
  register_jose();
  write_file("LCDPR.txt", read_all(fixture));
  const auto before = folder_files();
  // Gone since the folder was listed: the system's error 2.
  ImportOutcome o = run({"LCDPR_sumiu.txt"});
  EXPECT_EQ(o.not_converted, 1);
  EXPECT_NE(notes(o).find("Erro de leitura do arquivo LCDPR_sumiu.txt. Erro do Dos  2 "
                          "(arquivo ou pasta não encontrado)"),
            std::string::npos)
      << notes(o);
  // No descriptor left for it: error 4, too many open files.
  rlimit limits{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limits), 0);
  // dup returns the lowest free descriptor. As the limit is one more than the highest number
  // allowed, setting it to that value leaves none: if 5 is the lowest free, only 0 to 4 are
  // allowed and all are in use.
  const int lowest = ::dup(0);
  ASSERT_GE(lowest, 0);
  ::close(lowest);
  areas.close_all();
  rlimit tight = limits;
  // Only the soft limit goes down. The hard one stays, so the process may raise the soft one again
  // without privileges.
  tight.rlim_cur = static_cast<rlim_t>(lowest);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  PickRow row;
  row.NOMEARQ = "LCDPR.txt";
  o = import_lcdpr_files(origin.string(), {row}, [](const auto&) { return false; });
  // Restored before any check, because reading the folder needs descriptors too.
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limits), 0);
  EXPECT_EQ(o.not_converted, 1);
  EXPECT_NE(notes(o).find("Erro de leitura do arquivo LCDPR.txt. Erro do Dos  4 ("),
            std::string::npos)
      << notes(o);
  EXPECT_EQ(folder_files(), before);

  // The number in the width each reader gives it; a path not found has none.
  struct Case {
    // The width pads the number on the left: 2 in width 3 gives two blanks before it, besides the
    // one after "Dos".
    int error, width;
    const char* expected;
  };
  const Case cases[] = {
      {EACCES, 2, "Erro de leitura do arquivo X.txt. Erro do Dos  5 (acesso negado)"},
      {EBUSY, 3, "Erro de leitura do arquivo X.txt. Erro do Dos  32 (em uso)"},
      {ENOENT, 3, "Erro de leitura do arquivo X.txt. Erro do Dos   2 (sumiu)"},
      {ENOTDIR, 2, "Erro de leitura do arquivo X.txt (pasta não encontrada)"},
  };
  for (const Case& c : cases) {
    const std::string why = c.error == EACCES   ? "acesso negado"
                            : c.error == EBUSY  ? "em uso"
                            : c.error == ENOENT ? "sumiu"
                                                : cp1252("pasta não encontrada");
    // The failure's text carries the full path before the reason. The expected messages keep the
    // reason alone and name the file as given to read_fault.
    const sys::Failure f{cp1252("Não foi possível ler /a/X.txt: ") + why, c.error};
    EXPECT_EQ(utf8_from_cp1252(read_fault(f, "X.txt", c.width)), c.expected) << c.error;
  }
}

TEST_F(LcdprImport, ATaxpayerOpenElsewhereIsLeftAloneAndSaid) {
  register_jose();
  areas.close_all();
  ASSERT_TRUE(ABERTURA(folder_area(9), true));
  // No search is needed: José's is the only row of the register, so it is the current one after
  // opening.
  ASSERT_TRUE(areas.current()->put("NUSUAT", Value("07")));
  areas.close_all();
  write_file("LCDPR.txt", read_all(fixture));
  const auto before = folder_files();
  const ImportOutcome o = run({"LCDPR.txt"});
  EXPECT_EQ(o.not_converted, 1);
  EXPECT_NE(notes(o).find("está aberto no terminal 07"), std::string::npos) << notes(o);
  EXPECT_EQ(folder_files(), before);
}

void kill_after_properties(int table) {
  // SIGKILL cannot be caught, so no destructor or cleanup runs and the files stay as they were at
  // that moment.
  if (table == 16) ::raise(SIGKILL);
}

TEST_F(LcdprImport, AnImportKilledInItsSaveLeavesEachTableWholeAndTheTaxpayerForRecovery) {
  register_jose();
  add(16, {{"CPF", Value(kJose)}, {"ATV_BRASIL", Value("S")}, {"I2R_00", Value(9)}});
  add(19, {{"CPF", Value(kJose)}, {"ATV_BRASIL", Value("S")}, {"DESCR", Value("VELHA")}});
  write_file("LCDPR.txt", read_all(fixture));
  // Closed before the fork, as the child would otherwise share the open files and their positions
  // with the parent.
  areas.close_all();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(60);
    // Set in the child alone, so the parent's own saves are not stopped. If the hook never fires,
    // the child leaves by _exit(5) and the check for a signal fails.
    set_save_stop_hook(kill_after_properties);
    PickRow row;
    row.NOMEARQ = "LCDPR.txt";
    static_cast<void>(import_lcdpr_files(origin.string(), {row},
                                         [](const std::vector<std::string>&) { return false; }));
    ::_exit(5);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(rows_of(9, kJose).at(0).at("NUSUAT").as_text(), "00") << "held for the recovery";
  // Two rows are the file's properties; the old state had one.
  EXPECT_EQ(rows_of(16, kJose).size(), 2u) << "the properties are the new ones";
  const auto book = rows_of(19, kJose);
  ASSERT_EQ(book.size(), 1u) << "the cash book is still the old one";
  EXPECT_EQ(TRIM(book[0].at("DESCR").as_text()), "VELHA");
  // The working copy the recovery loads holds the whole import.
  dbf::Error error;
  auto copy = dbf::Table::open((work / "TMP_1900.DBF").string(), dbf::Mode::shared, error);
  ASSERT_TRUE(copy) << error.message;
  int rows = 0;
  for (copy->go_top(); !copy->eof(); copy->skip(1)) ++rows;
  // All five entries of the file are in the copy although the table itself still has the old one,
  // so a recovery can finish the save from it.
  EXPECT_EQ(rows, 5);
}

}  // namespace
}  // namespace kv
