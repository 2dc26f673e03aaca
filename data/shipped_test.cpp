// Tests of the shipped code tables the build writes: every file exists with the structure
// the program reads and holds every row of its CSV source, texts arrive in code page 850,
// and the look-ups other parts depend on find what the authority's tables say.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "dbf/table.h"
#include "rt/text.h"
#include "storage/structures.h"

namespace kv {
namespace {

const std::filesystem::path kShipped = KV_SHIPPED_DIR;
const std::filesystem::path kData = KV_DATA_DIR;

std::unique_ptr<dbf::Table> open_shipped(std::string_view file) {
  dbf::Error error;
  auto t = dbf::Table::open((kShipped / file).string(), dbf::Mode::shared, error);
  EXPECT_TRUE(t) << file << ": " << utf8_from_cp850(error.message);
  return t;
}

// Records of a CSV file, the header excluded (quoted line breaks count as one record).
int csv_records(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  int records = 0;
  bool quoted = false;
  char c;
  while (in.get(c)) {
    if (c == '"') quoted = !quoted;
    if (c == '\n' && !quoted) ++records;
  }
  return records - 1;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

TEST(Shipped, EveryTableHasItsStructureAndEveryRowOfItsSource) {
  std::vector<TableDef> tables(shipped_tables().begin(), shipped_tables().end());
  tables.push_back(*table_structure(54));  // the consistency-check messages
  for (const auto& def : tables) {
    std::string file;
    for (char c : def.stem) file += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    file += ".DBF";
    ASSERT_TRUE(std::filesystem::exists(kShipped / file)) << file;
    auto t = open_shipped(file);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->field_count(), static_cast<int>(def.fields.size())) << file;
    for (int i = 0; i < t->field_count(); ++i) {
      const auto& got = t->field_info(i);
      const auto& want = def.fields[i];
      EXPECT_EQ(got.name, want.name) << file;
      EXPECT_EQ(got.type, want.type) << file << " " << want.name;
      if (want.type == 'C' || want.type == 'N') {
        EXPECT_EQ(got.width, want.width) << file << " " << want.name;
        EXPECT_EQ(got.decimals, want.decimals) << file << " " << want.name;
      }
    }
    EXPECT_EQ(t->record_size(), record_length(def)) << file;
    EXPECT_EQ(t->record_count(), csv_records(kData / (lower(def.stem) + ".csv"))) << file;
  }
  for (const auto& f : shipped_files()) EXPECT_TRUE(std::filesystem::exists(kShipped / f)) << f;
}

// The shipped table standing on its first row for which the test holds; nullptr, with
// the failure recorded under `what`, when the table does not open or no row holds.
std::unique_ptr<dbf::Table> shipped_row(std::string_view file,
                                        const std::function<bool(dbf::Table&)>& test,
                                        const std::string& what) {
  auto t = open_shipped(file);
  if (!t) return nullptr;
  for (t->go_top(); !t->eof(); t->skip())
    if (test(*t)) return t;
  ADD_FAILURE() << file << ": no row for " << what;
  return nullptr;
}

std::string text(dbf::Table& t, std::string_view field) { return RTRIM(t.get(field).as_text()); }

// The authority's municipality code of an address, by name and state, as the exports and
// the address rules look it up (names without accents are in the second list).
TEST(Shipped, MunicipalityCodeByNameAndState) {
  struct Case {
    const char* file;
    const char* name;  // UTF-8
    const char* state;
    const char* code;
    const char* city;  // the code of the statistics office, used by the LCDPR file
  };
  const Case cases[] = {
      {"TABMUNI.DBF", "São Paulo", "SP", "7107", "3550308"},
      {"TABMUNI.DBF", "Brasília", "DF", "9701", "5300108"},
      {"TABMUNI.DBF", "Bom Jesus", "PI", "1037", "2201903"},
      {"TABMUNI.DBF", "Bom Jesus", "SC", "0900", "4202537"},
      {"TAB_MUNI.DBF", "SAO PAULO", "SP", "7107", "3550308"},
      {"TAB_MUNI.DBF", "BOM JESUS", "RS", "8545", "4302303"},
  };
  for (const auto& c : cases) {
    // The key the callers index: UPPER(NOMEMUNI+UNIFED), the name padded to its field.
    auto t = shipped_row(
        c.file,
        [&](dbf::Table& row) {
          return UPPER(row.get("NOMEMUNI").as_text()) == UPPER(PADR(cp850(c.name), 30)) &&
                 row.get("UNIFED").as_text() == c.state;
        },
        std::string(c.name) + "/" + c.state);
    if (!t) continue;
    EXPECT_EQ(text(*t, "NROMUNI"), c.code) << c.name << "/" << c.state;
    EXPECT_EQ(text(*t, "CODCID"), c.city) << c.name << "/" << c.state;
  }
}

TEST(Shipped, LookUpsOtherPartsDependOn) {
  struct Case {
    const char* file;
    const char* key_field;
    const char* key;  // UTF-8, compared trimmed
    const char* field;
    const char* value;  // UTF-8, compared trimmed
  };
  const Case cases[] = {
      {"BANCOS.DBF", "NUMBAN", "001", "CNPJBAN", "00.000.000/0001-91"},
      {"BANCOS.DBF", "NUMBAN", "001", "DEBAUTO", "S"},
      {"BANCOS.DBF", "NUMBAN", "260", "DEBAUTO", "N"},
      {"BANCOS.DBF", "NUMBAN", "260", "DEPOSITO", "S"},
      {"TABPAIS.DBF", "CODPAIS", "105", "NOMPAIS", "Brasil"},
      {"CODBENS.DBF", "GRUBEM", "0201", "GRPBEM", "01"},
      {"CODBENS.DBF", "GRUBEM", "0101", "DESCGRUP", "Bens Imóveis"},
      {"OCUPACAO.DBF", "CDPRO", "229", "OCUPACAO",
       "Fonoaudiólogo, fisioterapeuta, terapeuta ocupacional e afins"},
      {"CODNATUR.DBF", "CODAT", "81", "DESCRAT", "Espólio"},
      {"TABLOGR.DBF", "NOMELOGRA", "PRACA", "NOMELOGRA", "PRACA"},
      {"TABEMBA.DBF", "CD_EX", "200", "NM_CIDADE", "Abidjã"},
      {"ECACIDAD.DBF", "CIDADE", " Estado - São Paulo", "CNPJ", "13.885.657/0001-25"},
      {"CONTAS.DBF", "CDCONTA", "5040", "CDSTATUS", "N"},
  };
  for (const auto& c : cases) {
    const std::string key = cp850(c.key);
    auto t = shipped_row(
        c.file, [&](dbf::Table& row) { return text(row, c.key_field) == key; }, c.key);
    if (!t) continue;
    EXPECT_EQ(text(*t, c.field), cp850(c.value)) << c.file << " " << c.key;
  }

  struct Number {
    const char* file;
    const char* key_field;
    const char* key;
    const char* field;
    double value;
  };
  const Number numbers[] = {
      {"UFIRM.DBF", "ANOMES", "202401", "TJM", 0.97},
      {"UFIRM.DBF", "ANOMES", "199501", "TJM", 3.37},
      {"CODBENS.DBF", "GRUBEM", "0201", "TIPO", 2},
      {"CODBENS.DBF", "GRUBEM", "0802", "TIPO", 8},
      {"CODBENS.DBF", "GRUBEM", "9999", "CODBEM", 9999},
      {"CONTAS.DBF", "CDCONTA", "5041", "PAGINA", 3},
      {"CONTAS.DBF", "CDCONTA", "5041", "LINHA", 4},
  };
  for (const auto& n : numbers) {
    auto t = shipped_row(
        n.file, [&](dbf::Table& row) { return text(row, n.key_field) == n.key; }, n.key);
    if (!t) continue;
    EXPECT_DOUBLE_EQ(t->get(n.field).as_number(), n.value) << n.file << " " << n.key;
  }

  // Numeric keys, compared with the numbers of the declaration's rows.
  struct Code {
    const char* file;
    const char* key_field;
    double key;
    const char* field;
    const char* starts_with;
  };
  const Code codes[] = {
      {"CODEPEN.DBF", "CODDEP", 11, "DESCRICAO", "Companheiro(a)"},
      {"CODDIVI.DBF", "CODDIV", 11, "DESCDIV", "Estabelecimento bancário"},
      {"DESPESA.DBF", "CODDES", 26, "DESCDOA", "Planos de saúde"},
      {"DESPESA.DBF", "CODDES", 39, "DESCDOA", "Doação ao Fundo da Criança"},
      {"CODABENS.DBF", "CODBEM", 16, "DESCBENS", "Tratores"},
      {"LISERRO.DBF", "CODERR", 83, "DESCRI", "Falta preencher"},
  };
  for (const auto& c : codes) {
    auto t = shipped_row(
        c.file, [&](dbf::Table& row) { return row.get(c.key_field).as_number() == c.key; },
        std::to_string(c.key));
    if (!t) continue;
    EXPECT_EQ(text(*t, c.field).rfind(cp850(c.starts_with), 0), 0u)
        << c.file << " " << c.key << ": " << utf8_from_cp850(text(*t, c.field));
  }
}

// An independent reader (python3-dbfread) sees the same municipality code in the file.
TEST(Shipped, MunicipalityReadByAnotherDbfReader) {
  if (std::system("/usr/bin/python3 -c 'import dbfread' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3-dbfread não está instalado: leitura independente não testada";
  const std::string command =
      "/usr/bin/python3 -c \"import dbfread,sys\n"
      "t = dbfread.DBF(sys.argv[1], char_decode_errors='strict')\n"
      "print([r['NROMUNI'] for r in t if r['NOMEMUNI'].strip() == 'São Paulo' and r['UNIFED'] == "
      "'SP'])\" " +
      (kShipped / "TABMUNI.DBF").string();
  // No encoding given: the reader takes Windows-1252 from the header's language byte.
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[256] = {};
  std::string out;
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_EQ(out, "['7107']\n");
}

}  // namespace
}  // namespace kv
