// Taxpayer selection on the memory terminal: the questions of leaving the declaration
// window and what each answer leaves, the hold check (another terminal's warning, this
// terminal's recovery offer only for the taxpayer its marker names), F4 without a marker
// row, and a CPF found in no folder.
#include "desk/selection.h"

#include <gtest/gtest.h>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "desk/leave.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "shell/shell_test_support.h"
#include "storage/catalogue.h"
#include "storage/locks.h"
#include "storage/tables.h"
#include "term/keys.h"
#include "toolkit/paths.h"
#include "workspace/copies.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAna = "11144477735";
constexpr const char* kBruno = "52998224725";

class Selection : public test::ShellTest {
 protected:
  Selection() {
    ship_code_tables();
    put_value(var::OPTTRAN, Value(0));
    put_value(var::TEMP_SAL, Value(0));
    put_value(var::STATRAVA, Value(9));
    put_value(var::NOMEAG, Value("ANA USUARIA"));
  }
  void add_master(const char* cpf, const char* hold, const char* name = "CONTRIBUINTE") {
    ASSERT_TRUE(ABERTURA(table::taxpayer_register));
    ASSERT_TRUE(ADD_REC(5));
    dbf::Table& t = *areas.current();
    ASSERT_TRUE(t.put("CPF", Value(cpf)));
    ASSERT_TRUE(t.put("NOMECONTR", Value(name)));
    ASSERT_TRUE(t.put("NUSUAT", Value(hold)));
    t.unlock();
  }
  std::string hold_of(const char* cpf) {
    dbf::Table* t = areas.at(table::taxpayer_register);
    if (!t || !seek_found(*t, Value(cpf))) return "?";
    return t->get("NUSUAT").as_text();
  }
  // The recovery marker of terminal 00 naming a CPF (or no row with nullptr).
  void write_marker(const char* cpf) {
    const TableDef* def = table_structure(9);
    dbf::Error error;
    const std::string path = (taxpayer / "TMP_0900.DBF").string();
    ASSERT_TRUE(dbf::Table::create(path, def->fields, error)) << error.message;
    if (!cpf) return;
    auto t = dbf::Table::open(path, dbf::Mode::exclusive, error);
    ASSERT_TRUE(t && t->append_blank());
    ASSERT_TRUE(t->put("CPF", Value(cpf)));
    ASSERT_TRUE(t->commit());
  }
};

TEST_F(Selection, LeavingTheWindowAsksAndLeavesItsState) {
  struct Case {
    const char* name;
    int request;
    bool protected_status;
    std::vector<int> answers;
    const char* first_question;  // its first line
    char leave;                  // CIGNORE afterwards
    bool leaving;                // LSAI
    double status;               // ESTATUS
  };
  const Case cases[] = {
      {"end, yes", 17, false, {'S'}, "Termina a Declaração?", 'S', true, 5},
      {"end, no", 17, false, {'N'}, "Termina a Declaração?", 'N', false, 5},
      {"end, cancel, confirmed", 17, false, {'C', 'S'}, "Termina a Declaração?", 'I', true, 5},
      {"end, cancel, declined", 17, false, {'C', 'N'}, "Termina a Declaração?", 'N', false, 5},
      {"without saving, yes",
       112,
       false,
       {'S'},
       "Sai da declação sem Salvar as alterações?",
       'I',
       true,
       5},
      {"without saving, no",
       112,
       false,
       {'N'},
       "Sai da declação sem Salvar as alterações?",
       'N',
       false,
       5},
      {"leave and save", 111, false, {}, "", 'S', true, 5},
      {"protected, status changed",
       111,
       true,
       {'S'},
       "Declaração com Status de proteção contra alteração.",
       'N',
       false,
       2},
      {"protected, kept",
       17,
       true,
       {'N'},
       "Declaração com Status de proteção contra alteração.",
       'I',
       true,
       9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Declaration d(11);
    d.put("ESTATUS", Value(c.protected_status ? 9 : 5));
    clear_box();
    // Each answer typed once its question is shown: keys typed before it are dropped.
    for (int key : c.answers) {
      device.pause(200);
      device.key(key);
    }
    SAI_DA_DEC(c.request);
    EXPECT_EQ(static_cast<char>(d.leave()), c.leave);
    EXPECT_EQ(d.leaving(), c.leaving);
    EXPECT_EQ(d.number("ESTATUS"), c.status);
    if (c.answers.size() == 1) {
      EXPECT_TRUE(last_box("|").starts_with(c.first_question)) << last_box("|");
    } else if (c.answers.empty()) {
      EXPECT_EQ(last_box(), "");
    }
    // The running page ends: Esc waits in the keyboard and the page loop sees a page key.
    EXPECT_EQ(term.inkey(), K_ESC);
    EXPECT_TRUE(flag_value(var::TECLAMUDA));
  }
}

// "Não", and Enter alone (the safe answer is the default), end the choice; the hold stays
// the other terminal's.
TEST_F(Selection, HoldOfAnotherTerminalWarnsAndNoEndsTheChoice) {
  add_master(kAna, "07");
  for (const int answer : {static_cast<int>('N'), K_ENTER}) {
    Declaration d(11);
    device.type(kAna);
    device.key(K_ENTER);
    device.key(answer);
    EXPECT_FALSE(GET_CODIGO("M->CPF", "@R 999.999.999-99", 1, 2, 1, 1)) << answer;
    EXPECT_EQ(last_box("|"),
              "A declaração desse contribuinte está ou ficou aberta no terminal 07.|"
              "Se for alterada nos dois terminais, nenhum deles grava por cima do que o "
              "outro salvou depois de abri-la: o que não puder ser gravado fica guardado "
              "no terminal em que foi feito.|Continua?");
    EXPECT_EQ(d.copy(table::declaration_totals), nullptr) << answer;  // nothing loaded
    EXPECT_EQ(hold_of(kAna), "07");
  }
}

// The recovery is offered when the marker names him, and when a marker that does not
// (missing, without his row, another taxpayer's) leaves copies that hold his rows: the
// marker's word is told either way. Copies of nobody or of another taxpayer are remade
// only when the user agrees.
TEST_F(Selection, RecoveryIsOfferedForTheCopiesOfTheTaxpayer) {
  struct Case {
    const char* name;
    const char* marker;  // CPF in this terminal's marker, "" a marker without a row,
                         // nullptr no marker file
    const char* copies;  // CPF of the one row of the copy of table 2, nullptr none
    bool offered;        // the recovery question (answered "S"), else the question to
                         // open from the folder (answered "S")
    std::string told;    // the start of the box shown
  };
  const char* kTold =
      "A declaração desse contribuinte não terminou corretamente, mas a|"
      "marca de recuperação deste terminal ";
  const std::string another = std::string(kTold) + "é de outro CPF (529.982.247-25).|";
  const std::string no_row = std::string(kTold) + "não tem linha.|";
  const std::string missing = std::string(kTold) + "não foi encontrada.|";
  const std::string his = "As cópias de trabalho deste terminal têm o trabalho dele.";
  const std::string not_his = "As cópias de trabalho deste terminal não são desse contribuinte.";
  const Case cases[] = {
      {"marker names him", kAna, kAna, true,
       "A declaração desse contribuinte não terminou corretamente.|Não: abre com os dados"},
      {"marker of another, copies of nobody", kBruno, nullptr, false, another + not_his},
      {"marker of another, copies of another", kBruno, kBruno, false, another + not_his},
      {"marker of another, copies his", kBruno, kAna, true, another + his},
      {"marker without a row, copies his", "", kAna, true, no_row + his},
      {"no marker, copies his", nullptr, kAna, true, missing + his},
      {"no marker, no copies", nullptr, nullptr, false, missing + not_his},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    areas.close_all();
    for (const auto& entry : fs::directory_iterator(taxpayer)) fs::remove(entry.path());
    add_master(kAna, "00");
    if (c.marker) write_marker(*c.marker ? c.marker : nullptr);
    // Every working copy exists when a marker does (the copy-in made them all).
    if (c.marker || c.copies)
      for (int n = 1; n <= 21; ++n)
        if (has_working_copy(n) && n != 9) {
          dbf::Error error;
          const std::string path = native_path(copy_file(n) + ".DBF");
          ASSERT_TRUE(dbf::Table::create(path, table_structure(n)->fields, error));
          if (n == 2 && c.copies) {
            auto t = dbf::Table::open(path, dbf::Mode::exclusive, error);
            ASSERT_TRUE(t && t->append_blank());
            ASSERT_TRUE(t->put("CPF", Value(c.copies)));
            ASSERT_TRUE(t->put("I1_4", Value(999)));
            ASSERT_TRUE(t->commit());
          }
        }
    Declaration d(11);
    clear_box();
    device.type(kAna);
    device.key(K_ENTER);
    device.pause(200);  // the answer typed once the question shows
    device.key('S');
    ASSERT_TRUE(GET_CODIGO("M->CPF", "@R 999.999.999-99", 1, 2, 1, 1));
    EXPECT_EQ(d.recovering(), c.offered);
    EXPECT_TRUE(last_box("|").starts_with(c.told)) << last_box("|");
    EXPECT_EQ(last_box("|").ends_with("Deseja recuperar as últimas informações trabalhadas?"),
              c.offered)
        << last_box("|");
    ASSERT_NE(d.copy(table::income), nullptr);
    // A recovery loads the copies' row; the folder (no rows) otherwise.
    d.copy(table::income)->go_top();
    EXPECT_EQ(!d.copy(table::income)->eof(), c.offered);
    if (c.offered) {
      // The marker names him again, whatever it said before.
      EXPECT_EQ(d.cpf(), kAna);
    }
  }
}

// This terminal's hold with a marker that cannot be read: the user is told and decides;
// declined, nothing is loaded and the marker and copies stay as they are.
TEST_F(Selection, AnUnreadableMarkerIsPutToTheUser) {
  for (const char answer : {'N', 'S'}) {
    SCOPED_TRACE(answer);
    areas.close_all();
    for (const auto& entry : fs::directory_iterator(taxpayer)) fs::remove(entry.path());
    add_master(kAna, "00");
    const std::string marker = native_path(copy_file(9) + ".DBF");
    { std::ofstream(marker) << "lixo"; }
    Declaration d(11);
    clear_box();
    device.type(kAna);
    device.key(K_ENTER);
    device.pause(200);  // the answer typed once the question shows
    device.key(answer);
    EXPECT_EQ(GET_CODIGO("M->CPF", "@R 999.999.999-99", 1, 2, 1, 1), answer == 'S');
    EXPECT_TRUE(last_box("|").starts_with(
        "A declaração desse contribuinte não terminou corretamente, mas a|"
        "marca de recuperação deste terminal não pode ser lida: "))
        << last_box("|");
    EXPECT_FALSE(d.recovering());
    EXPECT_EQ(d.copy(table::declaration_totals) != nullptr, answer == 'S');
    if (answer == 'N') {
      std::ifstream in(marker);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "lixo");
    }
  }
}

TEST_F(Selection, RecoveryKeyWithoutMarkerOrItsRowSaysSo) {
  add_master(kAna, "00");
  Declaration d(11);
  device.key(K_ENTER);  // no marker file at all on this terminal
  EXPECT_FALSE(DIRETO());
  EXPECT_EQ(last_box(), "Impossível recuperar o último CPF.");
  EXPECT_FALSE(d.recovering());

  write_marker(nullptr);
  clear_box();
  device.key(K_ENTER);
  EXPECT_FALSE(DIRETO());
  EXPECT_EQ(last_box(), "Impossível recuperar o último CPF.");
  EXPECT_FALSE(d.recovering());

  write_marker(kAna);
  EXPECT_TRUE(DIRETO());
  EXPECT_TRUE(d.recovering());
  EXPECT_EQ(d.cpf(), kAna);
}

TEST_F(Selection, ACpfInNoFolderEndsTheChoice) {
  struct Case {
    int code;
    std::vector<int> answers;
    const char* box;
  };
  const Case cases[] = {
      {12,
       {K_ENTER},
       "O contribuinte não foi localizado em nenhum das pastas |indicadas. Confira o CPF e/ou a "
       "lista das pastas   "},
      {11,
       {'N'},
       " Esse Contribuinte não está cadastrado  |em nenhuma das Pastas indicadas. Inclui?"},
  };
  ASSERT_TRUE(ABERTURA(0));  // the folder list the search walks
  add_master(kBruno, "  ");
  for (const Case& c : cases) {
    Declaration d(c.code);
    clear_box();
    device.type(kAna);
    device.key(K_ENTER);
    for (int key : c.answers) device.key(key);
    EXPECT_FALSE(GET_CODIGO("M->CPF", "@R 999.999.999-99", 1, 2, 1, 1)) << c.code;
    EXPECT_EQ(last_box("|"), c.box) << c.code;
    EXPECT_EQ(d.copy(table::declaration_totals), nullptr) << c.code;
  }
}

// A valid CPF moves the form on to the name field, which must fit inside the frame.
TEST_F(Selection, TheTaxpayerFrameStaysWholeAfterTheCpf) {
  ASSERT_TRUE(ABERTURA(0));
  add_master(kBruno, "  ", cp850("BRUNO DA CONCEIÇÃO").c_str());
  Declaration d(11);
  device.type(kAna);
  device.key(K_ENTER);
  device.key('N');
  EXPECT_FALSE(GET_CODIGO("M->CPF", "@R 999.999.999-99", 1, 2, 1, 1));
  EXPECT_EQ(term.dump(16, 0, 18, 72), R"(
 ┌─ C P F ────────┬─ Nome ──────────────────────────────────────────────┐
 │  111.444.777-35│                                                     │
 ├────────────────┴─────────────────────────────────────────────────────┤)");

  // A name typed with the CPF left empty is shown from the divider on.
  Declaration other(11);
  device.key(K_ENTER);
  device.type("BRUNO");
  device.key(K_ENTER);
  EXPECT_TRUE(GET_CODIGO("M->CPF", "@R 999.999.999-99", 1, 2, 1, 1));
  EXPECT_EQ(other.cpf(), kBruno);
  EXPECT_EQ(term.dump(17, 0, 17, 72),
            "\n │  529.982.247-25│BRUNO DA CONCEIÇÃO                                   │");
}

TEST_F(Selection, AFolderThatVanishedEndsTheCycleWithAMessage) {
  fs::remove_all(taxpayer);
  put_value(var::OPCAO_1, Value(11));
  for (int i = 0; i < 5; ++i) device.key(K_ENTER);
  EXPECT_FALSE(DECLARA());
  EXPECT_NE(last_box().find("IMP0924.DBF"), std::string::npos) << last_box();
  EXPECT_EQ(open_declaration(), nullptr);
  EXPECT_FALSE(flag_value(var::LESTOUNADECL));
}

TEST_F(Selection, AWrongCheckDigitKeepsTheCpfInput) {
  add_master(kAna, "  ");
  Declaration d(11);
  device.type("11144477736");  // the last digit should be 5
  device.key(K_ENTER);
  device.key(K_ENTER);  // the error box
  device.key(K_ESC);    // the form, still on the CPF
  EXPECT_FALSE(GET_CODIGO("M->CPF", "@R 999.999.999-99", 1, 2, 1, 1));
  EXPECT_NE(last_box(), "");
  EXPECT_EQ(d.copy(table::declaration_totals), nullptr);
  EXPECT_EQ(hold_of(kAna), "  ");
}

TEST_F(Selection, NameLookUpTakesTheTaxpayerTheNameOrderFinds) {
  add_master(kBruno, "  ");
  add_master(kAna, "  ", "ANA MARIA");
  struct Case {
    const char* typed;
    const char* cpf;
  };
  const Case cases[] = {{"ANA MARIA", kAna}, {"ana", kAna}, {"CONTRIB", kBruno}};
  for (const Case& c : cases) {
    Declaration d(11);
    EXPECT_TRUE(BNOME2(c.typed));
    EXPECT_EQ(d.cpf(), c.cpf) << c.typed;
    EXPECT_EQ(areas.at(table::taxpayer_register)->order(), 1) << c.typed;  // back to the CPF order
  }
}

TEST_F(Selection, TheSendingBatchLoadsTheTaxpayerItStandsOn) {
  add_master(kAna, "  ");
  add_master(kBruno, "  ");
  put_value(var::ULT_CPF, Value(kAna));
  ASSERT_TRUE(seek_found(*areas.at(table::taxpayer_register), Value(kBruno)));
  put_value(var::OPCAO_1, Value(63));
  for (int i = 0; i < 3; ++i) device.key(K_ENTER);  // the export's notice
  EXPECT_TRUE(DECLARA());
  dbf::Error error;
  // Loaded into the scratch copies of the sending, as every way into the export loads him.
  auto marker = dbf::Table::open((taxpayer / "TMB_0900.DBF").string(), dbf::Mode::exclusive, error);
  ASSERT_TRUE(marker);
  marker->go_top();
  ASSERT_FALSE(marker->eof());
  EXPECT_EQ(marker->get("CPF").as_text(), kBruno);
  EXPECT_EQ(hold_of(kBruno), "  ");  // sending holds nobody
}

}  // namespace
}  // namespace kv
