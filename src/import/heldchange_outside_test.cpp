// The outside-file imports while a CPF change is left unfinished (its journal beside the
// program): the LCDPR file, the asset lists in text and XML, the monthly-tax text, the
// cloud income statement and the authority's monthly income of individuals, each of
// either CPF, are refused with the change's box before any question and write nothing;
// the payroll statements of either CPF stay in their table; all go in once the change has
// ended. The posting every outside import shares refuses the CPF too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "fields/test_cell.h"
#include "import/asset_list.h"
#include "import/import_test_support.h"
#include "import/lcdpr_import.h"
#include "import/outside_files.h"
#include "import/outside_post.h"
#include "import/payroll.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "storage/holds.h"
#include "sys/fs.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::cents;
using test::Fields;
using test::line_of;

// Digits alone, as the files hold it; the refusal box shows it as 070.680.938-68.
constexpr const char* kNew = "07068093868";

// A delimited line from the layout's columns: `width` cells between `between`, the named
// ones filled, texts in double quotes when `quoted` (numbers not given as zeros then).
std::string delimited_line(const DelimitedLayout& layout, const Fields& fields, int width,
                           std::string_view between, bool quoted = false) {
  std::vector<std::string> cells(static_cast<std::size_t>(width));
  for (const ColumnLayout& c : layout.columns) {
    // Columns beyond the width are left out, so a caller can write just the first fields of a
    // longer layout.
    if (c.column < 1 || c.column > width) continue;
    const bool text = c.kind == ColumnKind::text || c.kind == ColumnKind::plain;
    const auto given = fields.find(std::string(c.name));
    // A given value wins; a missing one is "0" for a numeric column of a quoted line and empty in
    // the other cases.
    std::string value = given != fields.end() ? given->second : quoted && !text ? "0" : "";
    // Layout columns count from 1, so column 3 fills cell 2. Quotes go round an empty text as
    // well, and a quote inside a value is not escaped.
    cells[static_cast<std::size_t>(c.column - 1)] = quoted && text ? "\"" + value + "\"" : value;
  }
  std::string line;
  // The separator goes between cells, not after the last; callers add it, and the line end, where
  // the format wants them.
  for (std::size_t i = 0; i < cells.size(); ++i) line += (i ? std::string(between) : "") + cells[i];
  return line;
}

std::string read_all(const fs::path& file) {
  // Binary mode keeps the line ends as they are. A file that does not open gives an empty text,
  // which the caller checks.
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string punctuated_cpf(const std::string& cpf) {
  // Expects 11 digits: 07068093868 becomes 070.680.938-68.
  return cpf.substr(0, 3) + "." + cpf.substr(3, 3) + "." + cpf.substr(6, 3) + "-" + cpf.substr(9);
}

// Starts each test with the change already held; end removes the journal and hold writes it back,
// so one test can pass through both states.
class HeldChangeOutside : public test::ImportFolderTest {
 protected:
  HeldChangeOutside() {
    // The base year 2023 and the current year 2024 match the years in the files the tests write.
    put_value(var::CANOANTER, Value("23"));
    put_value(var::NANOANTER, Value(2023));
    put_value("NANOATUAL", Value(2024));
    test::code_table_rows(*this, "TABMUNI", 64,
                          {{{"NOMEMUNI", Value("CAMPINAS")},
                            {"UNIFED", Value("SP")},
                            {"NROMUNI", Value("6291")},
                            {"CODCID", Value("3509502")}}});
    // Only the old CPF has a taxpayer row; the new one has none, which the first test checks again
    // at its end.
    add(9, {{"CPF", Value(kAna)}, {"NOMECONTR", Value("ANA")}, {"ESTATUS", Value(2)}});
    hold();
  }
  static std::string journal() { return cpf_change_journal("02"); }
  static void hold() {
    const CpfChange held{.folder = text_value(var::LOCARQ), .old_cpf = kAna, .new_cpf = kNew};
    EXPECT_TRUE(sys::write_file_atomic(journal(), cpf_change_journal_text(held)));
  }
  // Removing the journal is all that ends the change here; no table is touched.
  static void end() { fs::remove(journal()); }
  void write(const std::string& name, const std::string& text) {
    // Binary mode, so the line ends in the text reach the file unchanged.
    std::ofstream(origin / name, std::ios::binary) << text;
  }
  static std::vector<PickRow> picked(const std::string& name, const std::string& cpf) {
    return {PickRow{.NOMEARQ = name, .ORIGEM = "IRPF ORIGI24", .CPF = cpf, .NOMECONTR = "ANA"}};
  }
  // A question of the import: recorded, answered yes.
  ImportQuestion yes() {
    return [this](const std::vector<std::string>& lines) {
      // Kept as UTF-8 so that a failed comparison prints readably; the bar separates the lines.
      for (const std::string& l : lines) asked += utf8_from_cp1252(l) + "|";
      return true;
    };
  }
  // The start of the expected note, stopping before the folder's path, which differs from run to
  // run; the tests compare it as a prefix.
  static std::string box_note(const std::string& file) {
    return file + ": " +
           cp1252("A troca do CPF 111.444.777-35 para 070.680.938-68 não terminou (pasta ");
  }

  std::string asked;
};

// An import of the file it writes for the CPF: the file's name, and the run.
struct Import {
  const char* what;
  // Returns the name because not all files are named after the CPF: the income statement is
  // informe.xml for both.
  std::function<std::string(const std::string& cpf)> write;
  std::function<ImportOutcome(const std::string& name, const std::string& cpf)> run;
};

// Each import runs for both CPFs with the journal present, then once more for the old CPF without
// it. The second run differs only in the journal, so its success shows that the refusal came from
// the held change and not from a bad fixture.
TEST_F(HeldChangeOutside, EachImportRefusesEitherCpfUntilTheChangeEnds) {
  const std::string lcdpr =
      read_all(fs::path(KV_SOURCE_DIR) / "tests/export/expected/lcdpr_basico.txt");
  // Stops at once if the expected file could not be read, rather than failing later with an empty
  // import.
  ASSERT_FALSE(lcdpr.empty());
  const std::vector<Import> imports = {
      {"LCDPR",
       [&](const std::string& cpf) {
         // The export's own file, of the CPF instead of its taxpayer's.
         std::string text = lcdpr;
         // Replaces each occurrence of the sample CPF. The loop ends because the CPFs put in
         // differ from the one sought, and the equal length of 11 leaves the rest of the text in
         // place.
         for (std::size_t at; (at = text.find("12345678909")) != std::string::npos;)
           text.replace(at, 11, cpf);
         const std::string name = "LCDPR2024-" + cpf + ".txt";
         write(name, text);
         return name;
       },
       [&](const std::string& name, const std::string& cpf) {
         return import_lcdpr_files(origin.string(), picked(name, cpf), yes());
       }},
      {"bens em texto",
       [&](const std::string& cpf) {
         const std::string name = "Bens" + cpf + ".TXT";
         write(name, delimited_line(asset_text_layout(),
                                    {{"CPF", cpf}, {"I7_1", "1"}, {"I7_2", "CASA"}, {"I7_5", "11"}},
                                    30, "\t") +
                         "\r\n");
         return name;
       },
       [&](const std::string& name, const std::string& cpf) {
         return import_asset_texts(origin.string(), picked(name, cpf), 2);
       }},
      {"bens em XML",
       [&](const std::string& cpf) {
         const std::string name = "Bens" + cpf + ".xml";
         write(name, "<?xml version=\"1.0\"?>\n<bens>\n  <item CPF=\"" + cpf +
                         "\" nItem=\"1\" Discriminacao=\"CASA\" ExercicioAtual=\"10,00\"/>\n"
                         "</bens>\n");
         return name;
       },
       [&](const std::string& name, const std::string& cpf) {
         return import_asset_xmls(origin.string(), picked(name, cpf), yes());
       }},
      {"carnê-leão",
       [&](const std::string& cpf) {
         const std::string name = cpf + "Leao.txt";
         write(name,
               delimited_line(
                   monthly_tax_layout(),
                   {{"MES", "03"}, {"I1_2", "JOAO"}, {"I1_3", "52998224725"}, {"VALOR", "1500,00"}},
                   4, ";") +
                   ";\r\n99;\r\n");
         return name;
       },
       [&](const std::string& name, const std::string& cpf) {
         return import_monthly_tax_files(origin.string(), picked(name, cpf));
       }},
      {"informe de rendimentos",
       [&](const std::string& cpf) {
         std::string xml =
             "<?xml version=\"1.0\"?>\n<informe Ano=\"2023\" Exercicio=\"2024\" "
             "CNPJ=\"12.345.678/0001-95\" NomeEmpresarial=\"EMPRESA SA\" CPF=\"" +
             punctuated_cpf(cpf) + "\" NomeCompleto=\"ANA\">\n";
         // Fifteen lines are written, and only the first carries an amount.
         for (int n = 1; n <= 15; ++n)
           xml +=
               std::string("  <linha Descr=\"\" Valor=\"") + (n == 1 ? "5000000" : "0") + "\"/>\n";
         write("informe.xml", xml + "</informe>\n");
         return std::string("informe.xml");
       },
       [&](const std::string& name, const std::string& cpf) {
         return import_income_statements(origin.string(), picked(name, cpf));
       }},
      {"rendimentos de pessoa física",
       [&](const std::string& cpf) {
         const std::string name = cpf + "-IRPF-A-2024-2023-ORIGI.DEC";
         test::ImportFolderTest::write_file(name, {header("2024"), ident(cpf.c_str(), "ANA"),
                                                   line_of("22", {{"RENT", cents(1000)}}), "T9"});
         return name;
       },
       [&](const std::string& name, const std::string& cpf) {
         return import_authority_files(origin.string(), 8, picked(name, cpf), yes());
       }},
  };
  for (const Import& i : imports) {
    // Written again for each import, since the previous pass ended the change.
    hold();
    for (const std::string cpf : {kAna, kNew}) {
      const std::string name = i.write(cpf);
      // Taken after the input file is written, so that file does not count as a change made by the
      // import.
      const auto before = folder_files();
      asked.clear();
      const ImportOutcome o = i.run(name, cpf);
      // The tables are closed before the folder is read back for the comparison.
      areas.close_all();
      EXPECT_EQ(o.converted, 0) << i.what << " " << cpf;
      EXPECT_EQ(o.not_converted, 1) << i.what << " " << cpf;
      // An assertion that stops the test, because the next check reads the first note.
      ASSERT_EQ(o.notes.size(), 1u) << i.what << " " << cpf << "\n" << notes(o);
      EXPECT_EQ(o.notes[0].rfind(box_note(name), 0), 0u) << i.what << "\n" << notes(o);
      EXPECT_EQ(asked, "") << i.what << " " << cpf << ": nothing is asked of a held CPF";
      EXPECT_EQ(folder_files(), before) << i.what << " " << cpf;
    }
    end();
    const std::string name = i.write(kAna);
    const auto before = folder_files();
    const ImportOutcome o = i.run(name, kAna);
    areas.close_all();
    EXPECT_EQ(o.converted, 1) << i.what << "\n" << notes(o);
    // The folder must differ now, which guards against an import that reports success without
    // writing.
    EXPECT_NE(folder_files(), before) << i.what;
  }
  // Holds over all the imports together: none of them created a taxpayer for the new CPF.
  EXPECT_TRUE(rows_of(9, kNew).empty());
}

// The posting all of them share refuses a held CPF before it loads anything: the build
// is never run, the taxpayer never held.
TEST_F(HeldChangeOutside, TheSharedPostingRefusesAHeldCpf) {
  for (const char* cpf : {kAna, kNew}) {
    const auto before = folder_files();
    // Set by the build callback alone, so it tells whether the posting got as far as running it.
    bool built = false;
    std::vector<std::string> notes;
    EXPECT_FALSE(post_taxpayer(
        cpf, "ANA", [&](Declaration&, std::vector<std::string>&) { return built = true; }, notes));
    areas.close_all();
    EXPECT_FALSE(built) << cpf;
    ASSERT_EQ(notes.size(), 1u) << cpf;
    EXPECT_EQ(notes[0].rfind(cp1252("A troca do CPF 111.444.777-35 para 070.680.938-68 não "
                                    "terminou (pasta "),
                             0),
              0u)
        << utf8_from_cp1252(notes[0]);
    EXPECT_EQ(folder_files(), before) << cpf;
    // NUSUAT still blank shows that the old CPF's row was not marked as in use by the refused
    // posting.
    EXPECT_EQ(TRIM(rows_of(9, kAna).at(0).at("NUSUAT").as_text()), "") << cpf;
  }
}

// The payroll statements of either CPF stay in their table (nothing asked, none dropped
// by a "skip" that would have lost it) and are posted once the change has ended.
TEST_F(HeldChangeOutside, PayrollStatementsOfAHeldCpfStayForALaterRun) {
  const auto statement = [](const char* cpf) {
    // The width is the number of columns in the layout, so all fields are written, in quotes and
    // with zeros for the numbers not given.
    return delimited_line(payroll_layout(),
                          {{"CPF", cpf},
                           {"NOMECONTR", "ANA"},
                           {"NOMEFONTE", "EMPRESA SA"},
                           {"CNPJFONTE", "12345678000195"},
                           {"RENDIMENT", "1000"}},
                          static_cast<int>(payroll_layout().columns.size()), ",", true);
  };
  write("Folha.txt", statement(kAna) + "\r\n" + statement(kNew) + "\r\n");
  ASSERT_TRUE(import_payroll_file(origin.string()));
  // Counts the statements left in table 63 by walking it from the top. It closes the tables before
  // and after, so it can be called between transfers.
  const auto waiting = [&] {
    areas.close_all();
    EXPECT_TRUE(ABERTURA(63, true));
    int n = 0;
    for (areas.current()->go_top(); !areas.current()->eof(); areas.current()->skip(1)) ++n;
    areas.close_all();
    return n;
  };
  const auto transfer = [&](MissingChoice choice) {
    // The tables and the recorded questions are cleared first, so what is asked belongs to this
    // transfer alone.
    areas.close_all();
    asked.clear();
    TransferCounts c = transfer_payroll([](const auto&) { return false; },
                                        [&](const std::vector<std::string>& lines) {
                                          asked += utf8_from_cp1252(lines.at(0)) + "|";
                                          return choice;
                                        });
    areas.close_all();
    return c;
  };
  // Taken once the statements are already in their table, so the comparison below covers that
  // table too.
  const auto before = folder_files();
  // The answer that would drop statements is offered on purpose: with none skipped and two still
  // waiting, the refusal is shown to come before the question.
  const TransferCounts held = transfer(MissingChoice::skip_all);
  std::string said;
  for (const std::string& n : held.notes) said += utf8_from_cp1252(n) + "\n";
  EXPECT_EQ(held.posted, 0) << said;
  EXPECT_EQ(held.skipped, 0) << said;
  EXPECT_EQ(asked, "");
  EXPECT_EQ(waiting(), 2);
  EXPECT_EQ(folder_files(), before);
  // Both notes are wanted for each CPF: the reason for the refusal and the word that the statement
  // stays in the table.
  for (const char* cpf : {kAna, kNew}) {
    const std::string box =
        std::string(cpf) + ": A troca do CPF 111.444.777-35 para 070.680.938-68 não terminou";
    EXPECT_NE(said.find(box), std::string::npos) << said;
    EXPECT_NE(said.find(std::string(cpf) + ": comprovante não transferido; fica na tabela"),
              std::string::npos)
        << said;
  }

  end();
  // The same two statements go in without being imported again, and the table is empty afterwards,
  // with one row in table 2 for each CPF.
  const TransferCounts ended = transfer(MissingChoice::include_all);
  EXPECT_EQ(ended.posted, 2);
  EXPECT_EQ(waiting(), 0);
  EXPECT_EQ(rows_of(2, kAna).size(), 1u);
  EXPECT_EQ(rows_of(2, kNew).size(), 1u);
}

}  // namespace
}  // namespace kv
