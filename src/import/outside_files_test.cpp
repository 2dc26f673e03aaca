// Monthly-tax texts, cloud income statements, the pick list of the asset lists and
// monthly-tax texts, and the auxiliary tables' copy, on real folders: lines written from
// the layout table, damaged copies that name the file, line and field and write nothing.
#include "import/outside_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "dbf/table.h"
#include "import/import_test_support.h"
#include "rt/names.h"
#include "rt/text.h"
#include "workspace/declaration_test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::Fields;
using test::read_all;

// A monthly-tax line from its layout: every column ended by ";".
std::string leao_line(const Fields& fields) {
  // Columns not given stay empty but still get their ";", so MES "05" and VALOR "9" give "05;;;9;"
  // and the line is not taken as cut short. Column numbers start at 1, hence the less one.
  std::vector<std::string> cells(4);
  for (const auto& [name, value] : fields)
    for (const ColumnLayout& c : monthly_tax_layout().columns)
      if (c.name == name) cells[static_cast<std::size_t>(c.column - 1)] = value;
  std::string line;
  for (const std::string& c : cells) line += c + ";";
  return line;
}

// Sets up a folder of outside files beside the program's own and one registered taxpayer, ANA, in
// table 9. Tests write files into origin, close the work areas and run an import on them.
class OutsideFiles : public test::ImportTablesTest {
 protected:
  OutsideFiles() {
    fs::create_directories(origin);
    add(9, {{"CPF", Value(kAna)}, {"NOMECONTR", Value("ANA")}});
  }
  // Binary keeps "\r\n" and the Windows-1252 bytes as given. The stream is a temporary, so the
  // file is closed before the next statement reads it.
  void write(const std::string& name, const std::string& text) {
    std::ofstream(origin / name, std::ios::binary) << text;
  }
  // A pick list of one row, as the import window would hand it over. IMPRE is left at its default,
  // which the imports take as marked.
  static std::vector<PickRow> marked(const std::string& name, const std::string& cpf = kAna) {
    PickRow row;
    row.NOMEARQ = name;
    row.CPF = cpf;
    row.NOMECONTR = "ANA";
    return {row};
  }
  // The rows of folder table n of the taxpayer the tests import for.
  std::vector<std::map<std::string, Value>> rows_of(int n) {
    return ImportTablesTest::rows_of(n, kAna);
  }
  static constexpr const char* kAna = "11144477735";
  // Set before the constructor's body runs, which creates this folder.
  fs::path origin = root / "fora";
};

// Follows one text through a first posting, a second one beside a typed row, and then damaged and
// missing files, all on the same taxpayer, so each part builds on the rows left by the one before.
TEST_F(OutsideFiles, MonthlyTaxLinesBecomeIncomeFromIndividualsInTheirMonths) {
  // A byte-order mark before the first month; the value needs its two decimals.
  write("11144477735Leao.txt",
        "\xEF\xBB\xBF" +
            leao_line({{"MES", "03"},
                       {"I1_2", "JO\xC3O"},
                       {"I1_3", "52998224725"},
                       {"VALOR", "1.500,00"}}) +
            "\r\n" +
            leao_line(
                {{"MES", "04"}, {"I1_2", "MARIA"}, {"I1_3", "52998224725"}, {"VALOR", "1500"}}) +
            "\r\n99;\r\n" + leao_line({{"MES", "05"}, {"VALOR", "9"}}) + "\r\n");
  areas.close_all();
  const ImportOutcome o = import_monthly_tax_files(origin.string(), marked("11144477735Leao.txt"));
  ASSERT_EQ(o.converted, 1) << notes(o);
  // Two, not three: the line for month 05 stands after "99" and is not read.
  EXPECT_NE(notes(o).find("Feitos    2 lançamentos"), std::string::npos) << notes(o);
  const auto income = rows_of(2);
  ASSERT_EQ(income.size(), 2u);
  EXPECT_EQ(income[0].at("I1_1").as_text(), "F");
  EXPECT_EQ(income[0].at("I1_41").as_text(), "T");
  EXPECT_EQ(income[0].at("I1_11").as_text(), "S");
  // The file's accented letter is stored without its accent.
  EXPECT_EQ(TRIM(income[0].at("I1_2").as_text()), "JOAO");
  EXPECT_DOUBLE_EQ(income[0].at("I1_4").as_number(), 1500.0);
  // The value is in the total I1_4 and again in the field of its month, 03, while the field of
  // month 04 stays zero on this row.
  EXPECT_DOUBLE_EQ(income[0].at("I1_403").as_number(), 1500.0);
  EXPECT_DOUBLE_EQ(income[0].at("I1_404").as_number(), 0);
  // Without a comma the last two digits are the decimals: "1500" is 15.00, where "1.500,00" is
  // 1500.00.
  EXPECT_DOUBLE_EQ(income[1].at("I1_404").as_number(), 15.0);

  // Posted again, the text replaces its rows: the months are not counted twice. A row of
  // the same payer typed for several months stays.
  add(2, {{"CPF", Value(kAna)},
          {"I1_1", Value("F")},
          {"I1_41", Value("T")},
          {"I1_11", Value("S")},
          {"I1_3", Value("52998224725")},
          {"I1_4", Value(300.0)},
          {"I1_403", Value(100.0)},
          {"I1_405", Value(200.0)}});
  areas.close_all();
  const ImportOutcome again =
      import_monthly_tax_files(origin.string(), marked("11144477735Leao.txt"));
  ASSERT_EQ(again.converted, 1) << notes(again);
  const auto twice = rows_of(2);
  // The two rows of the text, replaced, and the typed one. The typed row has the same marks and
  // payer but values in March and May, so it is not taken for a posted row.
  ASSERT_EQ(twice.size(), 3u);
  double march = 0, april = 0;
  for (const auto& row : twice) {
    march += row.at("I1_403").as_number();
    april += row.at("I1_404").as_number();
  }
  // 1500 from the text and 100 typed. Had the first posting stayed, this would be 3100, and April
  // 30.
  EXPECT_DOUBLE_EQ(march, 1600.0);
  EXPECT_DOUBLE_EQ(april, 15.0);

  // Damaged copies stop the file with its line and field and write nothing.
  struct Case {
    // Names the case in a failed expectation, since all cases run in one loop.
    const char* what;
    std::string text;
    const char* expected;
  };
  const std::string good =
      leao_line({{"MES", "01"}, {"I1_2", "A"}, {"I1_3", "52998224725"}, {"VALOR", "100,00"}});
  // The first case has a letter O between the digits; the second ends before column 4; the third
  // passes the number check but not the range of 1 to 12. The last two fail before any line is
  // split into columns.
  const Case cases[] = {
      {"letter", good + "\r\n" + leao_line({{"MES", "02"}, {"VALOR", "1O0,00"}}) + "\r\n",
       "Arquivo 11144477735Leao.txt, linha 2, campo 4 (Valor): valor com"},
      {"cut", good + "\r\n02;B;529\r\n",
       "Arquivo 11144477735Leao.txt, linha 2, campo 4 (Valor): a linha "
       "termina antes dele"},
      {"month", good + "\r\n" + leao_line({{"MES", "13"}, {"VALOR", "1"}}) + "\r\n",
       "linha 2, campo 1 (Mês): mês impossível"},
      {"empty", "", "Arquivo vazio!"},
      {"no months", "ABC\r\n", "Arquivo com conteúdo fora do padrão"},
  };
  // Taken after the successful postings, so the comparison shows that a refused file leaves the
  // folder's tables exactly as they were.
  const auto before = folder_files();
  for (const Case& c : cases) {
    write("11144477735Leao.txt", c.text);
    areas.close_all();
    const ImportOutcome d =
        import_monthly_tax_files(origin.string(), marked("11144477735Leao.txt"));
    EXPECT_EQ(d.not_converted, 1) << c.what;
    EXPECT_NE(notes(d).find(c.expected), std::string::npos) << c.what << "\n" << notes(d);
    EXPECT_EQ(folder_files(), before) << c.what;
  }
  // A file gone since the folder was listed: the system's error in three characters.
  areas.close_all();
  // No file of this name was ever written, so the failure comes from the system. Code 2 is padded
  // to three characters, which gives the run of spaces in the expected text.
  const ImportOutcome gone =
      import_monthly_tax_files(origin.string(), marked("52998224725Leao.txt"));
  EXPECT_EQ(gone.not_converted, 1);
  EXPECT_NE(notes(gone).find("Erro de leitura do arquivo 52998224725Leao.txt. Erro do Dos   2 ("),
            std::string::npos)
      << notes(gone);
  EXPECT_EQ(folder_files(), before);
}

// The register holds only ANA, so the other CPF's file matches by name but must not be listed.
TEST_F(OutsideFiles, ThePickListNamesOnlyRegisteredTaxpayersFiles) {
  write("Bens11144477735.TXT", "x");
  write("Bens52998224725.TXT", "x");
  // Written in small letters to show that the match on names does not depend on case.
  write("bens11144477735.xml", "x");
  write("11144477735LEAO.TXT", "x");
  areas.close_all();
  auto texts = outside_pick_list(origin.string(), ".TXT");
  ASSERT_TRUE(texts) << texts.message();
  // Of the two "Bens" texts one is not registered, and the monthly-tax text does not start with
  // "Bens", though it also ends in ".TXT".
  ASSERT_EQ(texts->size(), 1u);
  EXPECT_EQ(texts->at(0).NOMEARQ, "Bens11144477735.TXT");
  EXPECT_EQ(TRIM(texts->at(0).NOMECONTR), "ANA");
  EXPECT_EQ(texts->at(0).ORIGEM, "Arquivo.TXT");
  auto xml = outside_pick_list(origin.string(), ".XML");
  ASSERT_TRUE(xml);
  EXPECT_EQ(xml->at(0).CPF, kAna);
  auto leao = outside_pick_list(origin.string(), "LEAO.TXT");
  ASSERT_TRUE(leao);
  EXPECT_EQ(leao->at(0).ORIGEM, "ArquivoLEAO.TXT");
  // Leaves just the unregistered taxpayer's text, so the count in the message is 1 while the list
  // is empty.
  fs::remove(origin / "Bens11144477735.TXT");
  auto none = outside_pick_list(origin.string(), ".TXT");
  ASSERT_FALSE(none);
  EXPECT_EQ(utf8_from_cp1252(none.message()),
            "Encontrados    1 arquivos TXT mas nenhum dos CPF na pasta Indicada");
  // This folder was never created; it gets the same message as one without matching files.
  EXPECT_EQ(utf8_from_cp1252(outside_pick_list((root / "vazia").string(), ".XML").message()),
            "O local escolhido não contém os arquivos solicitados");
}

TEST_F(OutsideFiles, ACloudIncomeStatementIsPostedIntoThePayersRow) {
  // The import compares this year with the statement's Exercicio, so "2024" is accepted and "2023"
  // refused further down.
  put_value("NANOATUAL", Value(2024));
  // A payer's row with the statement's CNPJ but no name: the values must land in it, and its blank
  // I1_2 must be filled.
  add(2, {{"CPF", Value(kAna)}, {"I1_1", Value("J")}, {"I1_3", Value("12.345.678/0001-95")}});
  const auto statement = [](const char* exercise, const char* first_value) {
    std::string xml = "<?xml version=\"1.0\"?>&#xD;&#xA;<informe Ano=\"2023\" Exercicio=\"" +
                      std::string(exercise) +
                      "\" CNPJ=\"12.345.678/0001-95\" NomeEmpresarial=\"EMPRESA SA\" "
                      "CPF=\"111.444.777-35\" NomeCompleto=\"ANA\">\n";
    for (int n = 1; n <= 15; ++n) {
      // Pair 1 goes to the payer's row, pair 3 to a payment and pair 8 to I1_9 with its
      // description. The other pairs are zero and must write nothing.
      const std::string value = n == 1 ? first_value : n == 3 ? "12000" : n == 8 ? "5050" : "0";
      xml += "  <linha Descr=\"" + std::string(n == 8 ? "BOLSA EST\xC1GIO" : "") + "\" Valor=\"" +
             value + "\"/>\n";
    }
    return xml + "</informe>\n";
  };
  write("informe.xml", statement("2024", "5000000"));
  areas.close_all();
  const ImportOutcome o = import_income_statements(origin.string(), marked("informe.xml"));
  ASSERT_EQ(o.converted, 1) << notes(o);
  EXPECT_NE(notes(o).find("Não foi possível lançar o CNPJ da previdência complementar"),
            std::string::npos);
  const auto income = rows_of(2);
  // Still one row: the payer was found by CNPJ, and pair 8 fitted in the same row because its
  // I1_35 was blank.
  ASSERT_EQ(income.size(), 1u);
  // The last two digits are decimals here too: "5000000" is 50000.00, "5050" is 50.50 and "12000",
  // the payment below, is 120.00.
  EXPECT_DOUBLE_EQ(income[0].at("I1_4").as_number(), 50000.0);
  EXPECT_DOUBLE_EQ(income[0].at("I1_9").as_number(), 50.5);
  EXPECT_EQ(TRIM(income[0].at("I1_35").as_text()), "BOLSA ESTAGIO");
  EXPECT_EQ(TRIM(income[0].at("I1_2").as_text()), "EMPRESA SA");
  const auto payments = rows_of(6);
  ASSERT_EQ(payments.size(), 1u);
  // Pair 3 goes to the payment code 36. None was there, so the row is new and the note about the
  // CNPJ was given.
  EXPECT_DOUBLE_EQ(payments[0].at("I6_3").as_number(), 36);
  EXPECT_DOUBLE_EQ(payments[0].at("I6_4").as_number(), 120.0);

  // Another exercise, a letter in a value: refused, nothing written.
  const auto before = folder_files();
  write("informe.xml", statement("2023", "5000000"));
  areas.close_all();
  ImportOutcome refused = import_income_statements(origin.string(), marked("informe.xml"));
  EXPECT_NE(notes(refused).find("O Informe de Rendimentos não é desse exercício!"),
            std::string::npos);
  write("informe.xml", statement("2024", "50X0"));
  areas.close_all();
  refused = import_income_statements(origin.string(), marked("informe.xml"));
  // The fault names the file's line, the pair and the field. The line is that of the first pair,
  // after the heading.
  EXPECT_NE(
      notes(refused).find("Arquivo informe.xml, linha 2, registro Valor, par 1, campo 1 (Valor)"),
      std::string::npos)
      << notes(refused);
  // Covers both refusals, the wrong exercise and the bad value.
  EXPECT_EQ(folder_files(), before);
}

// The same name in both folders is replaced; a name only in the program folder makes the copy
// fail.
TEST_F(OutsideFiles, TheAuxiliaryTablesComeFromLastYearsInstallation) {
  const fs::path last = root / "kv2023";
  fs::create_directories(last);
  std::ofstream(program / "AUXBANCO.DBF") << "novo";
  std::ofstream(last / "AUXBANCO.DBF") << "do ano passado";
  ASSERT_TRUE(copy_auxiliary_tables(last.string(), program.string()));
  EXPECT_EQ(read_all(program / "AUXBANCO.DBF"), "do ano passado");
  std::ofstream(program / "AUXCIDAD.DBF") << "fica";
  // AUXBANCO.DBF sorts first and is copied again before AUXCIDAD.DBF is found missing in last
  // year's folder.
  const sys::Status missing = copy_auxiliary_tables(last.string(), program.string());
  ASSERT_FALSE(missing);
  EXPECT_NE(utf8_from_cp1252(missing.message()).find("AUXCIDAD.DBF não encontrado!"),
            std::string::npos);
  // The failure comes before anything is written for this name, so the program's own table keeps
  // its content.
  EXPECT_EQ(read_all(program / "AUXCIDAD.DBF"), "fica");
}

}  // namespace
}  // namespace kv
