// Tests of the look-up windows on the memory terminal: the taxpayer list with its office
// statistics, the searches by CPF and by name, the pick that fills the field, a field
// without a look-up, the details window that keeps the portal credentials masked until
// asked, the status look-up and the dependant-CPF check.
#include "lookups/lookups.h"

#include <gtest/gtest.h>

#include <set>

#include "dbf/workspace.h"
#include "desk/selection.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/locks.h"
#include "storage/secretstore.h"
#include "storage/settings_test_support.h"
#include "storage/structures.h"
#include "storage/tables.h"
#include "term/keys.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

using test::SettingsTest;

constexpr int kMarker = K_ALT_F12;  // a key nothing binds: takes a picture of the screen

struct Taxpayer {
  const char* cpf;
  const char* name;
  const char* receipt;
  const char* rural;
  const char* form;
};

class Lookups : public SettingsTest {
 protected:
  Lookups() {
    term.set_after_key_hook([this](int key) {
      if (key != kMarker) return key;
      screens.push_back(term.dump(area.top, area.left, area.bottom, area.right));
      return 0;
    });
  }
  void add_taxpayers(std::initializer_list<Taxpayer> people) {
    ASSERT_TRUE(ABERTURA(table::taxpayer_register));
    for (const Taxpayer& p : people) {
      ASSERT_TRUE(ADD_REC(5));
      dbf::Table& t = *areas.current();
      ASSERT_TRUE(t.put("CPF", Value(p.cpf)));
      ASSERT_TRUE(t.put("NOMECONTR", Value(p.name)));
      ASSERT_TRUE(t.put("RECIBOATU", Value(p.receipt)));
      ASSERT_TRUE(t.put("TEMRURAL", Value(p.rural)));
      ASSERT_TRUE(t.put("USAPADRAO", Value(p.form)));
      t.unlock();
    }
    areas.current()->go_top();
  }
  // What the screen shows at each marker key: the rows given, or all of them.
  term::Rect area{-1, 0, 25, 79};
  std::vector<std::string> screens;
};

TEST_F(Lookups, StatisticsFootersCountTheWholeFolder) {
  struct Case {
    TaxpayerStatistics stats;
    std::vector<std::string> footers;
  };
  const Case cases[] = {
      // An empty folder: zero counts and blank shares (a division by zero gives 0).
      {{0, 0, 0, 0, 0},
       {"   0 Decla.  0 Entregues", "      % Simples", "      % Compl", " ", "  0", "  0", "  0",
        "simp.   0 comp."}},
      {{4, 1, 2, 3, 1},
       {"   4 Decla.  1 Entregues", " 75.00% Simples", " 25.00% Compl", " ", "  1", "  2", "  3",
        "simp.   1 comp."}},
      {{1200, 999, 0, 400, 800},
       {"1200 Decla.999 Entregues", " 33.33% Simples", " 66.67% Compl", " ", "999", "  0", "400",
        "simp. 800 comp."}},
  };
  for (const Case& c : cases) EXPECT_EQ(statistics_footers(c.stats), c.footers) << c.stats.total;
}

TEST_F(Lookups, TaxpayerStatisticsIgnoreTheRuralFilter) {
  add_taxpayers({{"11111111111", "ANA", "123456789012", "S", "S"},
                 {"22222222222", "BRUNO", "", "N", "N"},
                 {"33333333333", "CARLA", "", "N", " "}});
  dbf::Table& master = *areas.at(table::taxpayer_register);
  ASSERT_TRUE(master.set_filter("TEMRURAL=='S'"));
  const TaxpayerStatistics s = taxpayer_statistics(master);
  EXPECT_EQ(s.total, 3);
  EXPECT_EQ(s.delivered, 1);
  EXPECT_EQ(s.rural, 1);
  EXPECT_EQ(s.simplified, 1);
  EXPECT_EQ(s.complete, 1);
  EXPECT_EQ(master.filter(), "TEMRURAL=='S'");
}

TEST_F(Lookups, TaxpayerListShowsTheRowsAndTheFooter) {
  add_taxpayers({{"11111111111", "ANA SOUZA", "123456789012", "S", "S"},
                 {"22222222222", "BRUNO LIMA", "", "N", "N"}});
  area = {2, 0, 17, 79};
  device.keys({kMarker, K_ESC});
  GERAL1();
  ASSERT_EQ(screens.size(), 1u);
  // A single line all round, the keys' title inside it.
  EXPECT_EQ(screens[0], R"(
┌──────────────────────────────────────────────────────────────────────────────┐
│ F1- Ordena pelo nome Nro F2 - Ordena pelo Número                             │
│Nome do Contribuinte F1 │CPF F2         │Estatus F3   │Estatus│Nro. Recibo    │
│══════════════════════════════════════════════════════════════════════════════│
│ANA SOUZA               │111.111.111-11 │             │       │1234567890-12  │
│BRUNO LIMA              │222.222.222-22 │             │       │          -    │
│                                                                              │
│                                                                              │
│                                                                              │
│                                                                              │
│                                                                              │
│                                                                              │
│                                                                              │
│────────────────────────┴───────────────┴─────────────┴───────┴───────────────│
│   2 Decla.  1 Entregues│ 50.00% Simples│ 50.00% Compl│       │  1            │
└──────────────────────────────────────────────────────────────────────────────┘)");
}

// A folder without taxpayers lists no row: no CPF punctuation nor receipt dash stands in
// for one.
TEST_F(Lookups, EmptyListShowsNoRow) {
  ASSERT_TRUE(ABERTURA(table::taxpayer_register));
  area = {6, 1, 6, 78};  // the first row under the headings
  device.keys({kMarker, K_ESC});
  GERAL1();
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0].find_first_of(".-0123456789"), std::string::npos) << screens[0];
}

TEST_F(Lookups, EndAndHomePanAcrossTheColumns) {
  add_taxpayers({{"11111111111", "ANA SOUZA", "", "N", "S"}});
  area = {4, 0, 4, 79};  // the headings, under the frame and the title
  device.keys({K_END, kMarker, K_HOME, kMarker, K_RIGHT, kMarker, K_ESC});
  GERAL1();
  ASSERT_EQ(screens.size(), 3u);
  EXPECT_NE(screens[0].find("Operador"), std::string::npos) << screens[0];  // the last column
  EXPECT_EQ(screens[0].find("Nome do Contribuinte"), std::string::npos);
  EXPECT_NE(screens[1].find("Nome do Contribuinte F1"), std::string::npos) << screens[1];
  EXPECT_EQ(screens[2].find("Nome do Contribuinte"), std::string::npos) << screens[2];
  EXPECT_NE(screens[2].find("│CPF F2"), std::string::npos) << screens[2];
}

// The list opens on the taxpayer the master stands on, with the taxpayers before him above
// him in the window, and the row he is on stands out in colour from the others.
TEST_F(Lookups, ListOpensOnTheTaxpayerTheMasterStandsOn) {
  add_taxpayers({{"11111111111", "ANA", "", "N", "S"},
                 {"22222222222", "BIA", "", "N", "S"},
                 {"33333333333", "CAIO", "", "N", "S"}});
  areas.at(table::taxpayer_register)->skip(2);
  area = {3, 1, 8, 25};
  std::vector<int> backgrounds;
  term.set_after_key_hook([&](int key) {
    if (key != kMarker) return key;
    screens.push_back(term.dump(area.top, area.left, area.bottom, area.right));
    for (int row = 6; row <= 8; ++row) backgrounds.push_back(term.cell(row, 2).attr & 0xF0);
    return 0;
  });
  device.keys({kMarker, K_ENTER});
  GERAL1();
  EXPECT_EQ(text_value(var::CPF), "33333333333");
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0], R"(
 F1- Ordena pelo nome Nro
Nome do Contribuinte F1 │
═════════════════════════
ANA                     │
BIA                     │
CAIO                    │)");
  ASSERT_EQ(backgrounds.size(), 3u);
  EXPECT_EQ(backgrounds[0], backgrounds[1]);
  EXPECT_NE(backgrounds[2], backgrounds[0]) << "the current row has the others' background";
}

// The master standing on a row the caller's filter hides: the list opens on its first row,
// never on the hidden one.
TEST_F(Lookups, ListOpensOnItsFirstRowWhenTheMastersRowIsHidden) {
  add_taxpayers({{"11111111111", "ANA", "", "N", "S"},
                 {"22222222222", "BIA", "", "S", "S"},
                 {"33333333333", "CAIO", "", "S", "S"}});
  dbf::Table& master = *areas.at(table::taxpayer_register);
  ASSERT_TRUE(master.set_filter("TEMRURAL == 'S'"));
  ASSERT_TRUE(master.go_to(1));  // ANA, outside the filter
  EXPECT_FALSE(master.visible());
  device.keys({K_ENTER});
  GERAL1();
  EXPECT_EQ(text_value(var::CPF), "22222222222");
}

TEST_F(Lookups, TypingSearchesByCpfOrByName) {
  add_taxpayers({{"11111111111", "MARIA", "", "N", "S"},
                 {"31111111111", "ZECA", "", "N", "S"},
                 {"55555555555", "ALICE", "", "N", "S"}});
  struct Case {
    int key;
    const char* cpf;
  };
  const Case cases[] = {{'3', "31111111111"},
                        {'m', "11111111111"},
                        {'a', "55555555555"},
                        {'9', "55555555555"}};  // beyond the last CPF: the last row
  for (const Case& c : cases) {
    RT().vars.assign("CPF", Value(std::string(11, ' ')));
    device.keys({c.key, K_ENTER});
    GERAL1();
    EXPECT_EQ(TRIM(text_value(var::CPF)), c.cpf) << char(c.key);
  }
}

TEST_F(Lookups, CodeListPicksIntoTheFieldsAndClosesItsTable) {
  ship_table("OCUPACAO");
  ASSERT_TRUE(ABERTURA(table::occupations));
  for (auto [code, name] :
       {std::pair{"110", "ADVOGADO"}, std::pair{"225", "MEDICO"}, std::pair{"310", "PROFESSOR"}}) {
    ASSERT_TRUE(ADD_REC(5));
    ASSERT_TRUE(areas.current()->put("CDPRO", Value(code)));
    ASSERT_TRUE(areas.current()->put("OCUPACAO", Value(name)));
    areas.current()->unlock();
  }
  areas.close(table::occupations);
  ASSERT_TRUE(ABERTURA(table::taxpayer_register));
  RT().vars.assign("QUALHLP", Value("M->CDPRO"));
  RT().vars.assign("CL_AREA", Value(9));
  RT().vars.assign("TEMHLP", Value(true));
  area = {7, 0, 19, 79};
  // In a code list a digit seeks in the second order, here the names: every name comes
  // after "2", so the list stands on its first name; Down moves to the second one.
  device.keys({'2', kMarker, K_DOWN, K_ENTER});
  GERAL();
  EXPECT_EQ(text_value(var::CDPRO), "225");
  EXPECT_EQ(TRIM(text_value(var::OCUPACAO)), "MEDICO");
  EXPECT_EQ(areas.at(table::occupations), nullptr);  // the code table is closed afterwards
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_NE(screens[0].find("│225│MEDICO"), std::string::npos) << screens[0];
  // The pick is painted on the page, at its row 20 from the origin of page NT.
  EXPECT_EQ(term.dump(20, 0, 20, 20), "\n     225 MEDICO");
}

// The nature of occupation picked from its list is painted where the page shows it, cut to
// the page's field: the rows around it keep what they showed (no code left in the row of
// the embassy), and the long description of the list stops before the page's right border.
TEST_F(Lookups, NaturePickIsPaintedInItsFieldOnly) {
  ship_table("CODNATUR");
  ASSERT_TRUE(ABERTURA(table::occupation_natures));
  for (auto [code, name] :
       {std::pair{"11", "Profissional liberal ou autônomo sem vínculo de emprego"},
        std::pair{"61",
                  "Aposentado, militar da reserva ou reformado e pensionista de "
                  "previdência, exceto os abrangidos pelo código 62"}}) {
    ASSERT_TRUE(ADD_REC(5));
    ASSERT_TRUE(areas.current()->put("CODAT", Value(code)));
    ASSERT_TRUE(areas.current()->put("DESCRAT", Value(cp850(name))));
    areas.current()->unlock();
  }
  // The list opens on the row the table stands on: the last one added.
  const std::string embassy = "│Embaixada" + std::string(67, ' ') + "│";
  const std::string nature = "│Nat" + std::string(74, ' ') + "│";
  term.write(16, 0, cp850(embassy));
  term.write(19, 0, cp850(nature));
  RT().vars.assign("QUALHLP", Value("M->CODAT"));
  RT().vars.assign("CL_AREA", Value(59));
  RT().vars.assign("TEMHLP", Value(true));
  device.keys({K_ENTER});
  GERAL();
  EXPECT_EQ(text_value(var::CODAT), "61");
  EXPECT_EQ(text_value(var::DESCRAT),
            PADR("Aposentado, militar da reserva ou reformado e pensionista", 58));
  EXPECT_EQ(term.dump(16, 0, 16, 78), "\n" + embassy);
  EXPECT_EQ(term.dump(19, 0, 19, 78),
            "\n│Nat  61 Aposentado, militar da reserva ou reformado e pensionista            │");
}

// Every column of a list of a few columns is seen whole in its window: none is cut off at
// the right edge nor needs panning (the taxpayer list with its statistics and the lists of
// one wide column scroll by design).
TEST_F(Lookups, ListColumnsFitTheirWindow) {
  for (const Lookup& l : lookup_catalogue()) {
    if (l.columns.size() < 2 || l.footer == LookupFooter::taxpayer_statistics) continue;
    int needed = static_cast<int>(l.columns.size()) - 1;  // the separators
    for (const LookupColumn& c : l.columns) {
      const Picture p = parse_picture(c.picture);
      const int shown = p.scroll_width > 0 ? p.scroll_width : static_cast<int>(p.mask.size());
      needed += std::max(LEN(cp850(c.header)), shown);
    }
    EXPECT_LE(needed, l.window.right - l.window.left + 1) << l.fields.front();
    EXPECT_LE(l.window.right, 78) << l.fields.front() << ": the right border off the screen";
  }
}

TEST_F(Lookups, FieldWithoutALookupShowsNothing) {
  RT().vars.assign("QUALHLP", Value("M->NADA"));
  RT().vars.assign("TEMHLP", Value(true));
  const int presents = device.presents();
  EXPECT_TRUE(GERAL());
  EXPECT_EQ(number_value("PROG"), 0);
  EXPECT_FALSE(flag_value(var::TEMHLP));
  EXPECT_EQ(device.presents(), presents);
}

TEST_F(Lookups, CatalogueNamesEveryFieldOnce) {
  // Each field name serves one list per mode, so a pick can never reach the wrong table.
  std::set<std::pair<std::string, int>> seen;
  for (const Lookup& l : lookup_catalogue()) {
    for (const std::string& f : l.fields)
      EXPECT_TRUE(seen.insert({variable_key(f), l.mode}).second) << f;
  }
  EXPECT_EQ(find_lookup("m->cpf", 1)->mode, 1);
  EXPECT_EQ(find_lookup("M->CPF", 0)->footer, LookupFooter::taxpayer_statistics);
  EXPECT_EQ(find_lookup("i6_3")->table, 49);
  EXPECT_EQ(find_lookup("M->NADA"), nullptr);
}

TEST_F(Lookups, DetailsKeepCredentialsMaskedUntilAsked) {
  add_taxpayers({{"11111111111", "ANA SOUZA", "", "N", "S"}});
  dbf::Table& master = *areas.at(table::taxpayer_register);
  auto code = store_secret(12, "COD998877");
  auto password = store_secret(15, "segredo#2024");
  ASSERT_TRUE(code && password);
  ASSERT_TRUE(master.lock_row());
  ASSERT_TRUE(master.put("CODACESSO", Value(*code)));
  ASSERT_TRUE(master.put("SENACESSO", Value(*password)));
  master.unlock();
  RT().vars.assign("CPF", Value("11111111111"));

  device.keys({kMarker, K_F2, kMarker, K_ESC});
  EXPECT_TRUE(MOS_DETAL(1));
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0].find("segredo#2024"), std::string::npos);
  EXPECT_EQ(screens[0].find("COD998877"), std::string::npos);
  EXPECT_NE(screens[0].find("Código de acesso: ********      Senha: ********"), std::string::npos)
      << screens[0];
  EXPECT_NE(screens[1].find("Código de acesso: COD998877     Senha: segredo#2024"),
            std::string::npos)
      << screens[1];

  // Without a key asking for them the window closes with the credentials never shown.
  screens.clear();
  device.keys({kMarker, K_ENTER});
  EXPECT_TRUE(MOS_DETAL(1));
  EXPECT_EQ(screens[0].find("segredo#2024"), std::string::npos);
}

// The details say what is filled: the parts of an address that exist, the area code beside
// the number with one blank, and nothing for an empty field with a picture.
TEST_F(Lookups, DetailsShowOnlyWhatIsFilled) {
  add_taxpayers({{"11111111111", "ANA SOUZA", "", "N", "S"}});
  dbf::Table& master = *areas.at(table::taxpayer_register);
  ASSERT_TRUE(master.lock_row());
  for (auto [field, value] : {std::pair{"TIPOEND", "RUA"}, std::pair{"ENDERECO", "DAS FLORES"},
                              std::pair{"DDDTEL", "11"}, std::pair{"TELEFO", "912345678"}})
    ASSERT_TRUE(master.put(field, Value(value)));
  master.unlock();
  RT().vars.assign("CPF", Value("11111111111"));
  device.keys({kMarker, K_ESC});
  EXPECT_TRUE(MOS_DETAL(1));
  ASSERT_EQ(screens.size(), 1u);
  for (const char* line : {"Endereço: RUA DAS FLORES  Novo: ", "Telefone: 11 91234-5678  Fax: ",
                           "Título:   Rural: N", "Banco:   Agência:   Conta: "})
    EXPECT_NE(screens[0].find(line), std::string::npos) << line << screens[0];
}

TEST_F(Lookups, MaskShowsWhetherACredentialIsStored) {
  EXPECT_EQ(masked_credential("", 12), std::string(12, ' '));
  EXPECT_EQ(masked_credential("x", 12), "********    ");
  EXPECT_EQ(masked_credential("muito-longa-senha", 15), "********       ");
}

TEST_F(Lookups, StatusDescriptionOrBlanks) {
  ASSERT_TRUE(ABERTURA(table::statuses));
  ASSERT_TRUE(ADD_REC(5));
  ASSERT_TRUE(areas.current()->put("COD", Value(2)));
  ASSERT_TRUE(areas.current()->put("DESCRICAO", Value("EM ANDAMENTO")));
  areas.current()->unlock();
  ASSERT_TRUE(ABERTURA(table::taxpayer_register));
  EXPECT_EQ(VE_STAT(2, 3).as_text(), "EM ANDAMENTO ");
  EXPECT_EQ(VE_STAT(7, 3).as_text(), std::string(13, ' '));
  EXPECT_EQ(areas.selected(), 9);  // mode 3 leaves the master selected
}

TEST_F(Lookups, WrongDependantCpfIsRefused) {
  RT().vars.assign("CPFDEP", Value("12345678901"));
  device.keys({K_ENTER});  // the error box
  EXPECT_FALSE(VERCPFDEPE("M->CPFDEP"));
}

TEST_F(Lookups, F8KeepsOnlyRuralTaxpayersUntilPressedAgain) {
  add_taxpayers({{"11111111111", "ANA", "", "N", "S"}, {"22222222222", "BIA", "", "S", "S"}});
  device.keys({K_ENTER});  // the list opens on the first rural taxpayer
  SO_ZUT();
  EXPECT_EQ(text_value(var::CPF), "22222222222");
  EXPECT_EQ(areas.at(table::taxpayer_register)->filter(), "TEMRURAL=='S'");
  device.keys({K_ENTER});  // all of them again, from the top
  SO_ZUT();
  EXPECT_EQ(text_value(var::CPF), "11111111111");
  EXPECT_EQ(areas.at(table::taxpayer_register)->filter(), "");
}

TEST_F(Lookups, DependantCpfMustBeInTheRightList) {
  const TableDef* def = table_structure(3);
  dbf::Error error;
  const std::string file = (taxpayer / "TMP_0300.DBF").string();
  ASSERT_TRUE(dbf::Table::create(file, def->fields, error)) << error.message;
  areas.select(copy_area(table::dependants));
  ASSERT_TRUE(areas.use(file, "TMP_0300", dbf::Mode::exclusive));
  for (auto [cpf, code] : {std::pair{"11144477735", 21}, std::pair{"52998224725", 99}}) {
    ASSERT_TRUE(areas.current()->append_blank());
    ASSERT_TRUE(areas.current()->put("CPFDEPEN", Value(cpf)));
    ASSERT_TRUE(areas.current()->put("CODIDEPEN", Value(code)));
  }
  ASSERT_TRUE(areas.current()->set_filter("CODIDEPEN>0"));
  struct Case {
    const char* cpf;
    int kind;
    const char* message;  // "" when the CPF is in the list
  };
  const Case cases[] = {
      {"11144477735", 1, ""},
      {"52998224725", 2, ""},
      {"52998224725", 1, "CPF digitado não consta na relação dos dependentes"},
      {"11144477735", 2, "CPF digitado não consta na relação dos alimentandos"},
  };
  for (const Case& c : cases) {
    RT().vars.assign("CPFDEPEN", Value(std::string(11, ' ')));
    clear_box();
    if (*c.message) device.keys({K_ENTER, K_ESC});  // the box, then the list it opens
    EXPECT_TRUE(VE_RELDEP(c.cpf, "M->CPFDEPEN", c.kind));
    EXPECT_EQ(last_box(), c.message) << c.cpf << " " << c.kind;
    EXPECT_EQ(text_value(var::CPFDEPEN), *c.message ? std::string(11, ' ') : c.cpf);
    EXPECT_EQ(areas.at(copy_area(table::dependants))->filter(),
              "CODIDEPEN>0");  // the grid's own filter comes back
  }
}

TEST_F(Lookups, PendingFindingsLeaveTheDeclarationsCopyAlone) {
  add_taxpayers({{"11111111111", "ANA", "", "N", "S"}, {"22222222222", "BIA", "", "N", "S"}});
  ASSERT_TRUE(ABERTURA(table::findings));
  ASSERT_TRUE(ADD_REC(5));
  ASSERT_TRUE(areas.current()->put("CPF", Value("11111111111")));
  ASSERT_TRUE(areas.current()->put("CODERR", Value(7)));
  ASSERT_TRUE(areas.current()->put("OBSERV", Value("Falta a data de nascimento do dependente")));
  areas.current()->unlock();
  areas.close(table::findings);
  // The findings copy of a declaration left open by a crash on this terminal.
  const TableDef* def = table_structure(11);
  dbf::Error error;
  const std::string copy = (taxpayer / "TMP_1100.DBF").string();
  ASSERT_TRUE(dbf::Table::create(copy, def->fields, error));
  {
    auto t = dbf::Table::open(copy, dbf::Mode::exclusive, error);
    ASSERT_TRUE(t && t->append_blank());
    ASSERT_TRUE(t->put("NOTAS", Value("anotação da declaração interrompida")));
  }

  areas.at(table::taxpayer_register)->go_top();  // ANA has a finding: the findings grid is opened
  std::string seen;
  term.set_after_key_hook([&](int key) {
    if (key == K_ESC) seen = term.dump(3, 0, 15, 79);
    return key;
  });
  device.keys({K_ESC});
  MOS_PEND();
  term.set_after_key_hook({});
  EXPECT_NE(seen.find("Falta a data de nascimento do dependente"), std::string::npos) << seen;
  areas.at(table::taxpayer_register)->skip(1);  // BIA has none
  device.keys({K_ENTER});
  MOS_PEND();
  EXPECT_EQ(last_box("|"),
            "Não existem pendências nesse CPF|ou a declaração ainda não foi processada");

  auto t = dbf::Table::open(copy, dbf::Mode::exclusive, error);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->record_count(), 1);
  EXPECT_EQ(areas.selected(), 9);
}

// The bank list of an income row writes the bank's name and CNPJ into the row as one
// write: into a copy whose CNPJ field cannot take the text, the refusal is shown once and
// neither field is written.
TEST_F(Lookups, BankPickWritesTheIncomeRowWhollyOrNotAtAll) {
  ship_table("BANCOS");
  ASSERT_TRUE(ABERTURA(table::banks));
  ASSERT_TRUE(ADD_REC(5));
  ASSERT_TRUE(areas.current()->put("NUMBAN", Value("001")));
  ASSERT_TRUE(areas.current()->put("NOMEBAN", Value("BANCO DO BRASIL")));
  ASSERT_TRUE(areas.current()->put("CNPJBAN", Value("00.000.000/0001-91")));
  areas.current()->unlock();
  struct Case {
    char cnpj_type;
    const char* name;  // I1_2 afterwards
    bool refused;
  };
  const Case cases[] = {{'C', "BANCO DO BRASIL", false}, {'N', "", true}};
  for (const Case& c : cases) {
    const std::string file = (taxpayer / (std::string("TMP_02") + c.cnpj_type + ".DBF")).string();
    const dbf::FieldDef fields[] = {{"I1_2", 'C', 60}, {"I1_3", c.cnpj_type, 18}};
    dbf::Error error;
    ASSERT_TRUE(dbf::Table::create(file, fields, error)) << error.message;
    areas.select(copy_area(table::income));
    ASSERT_TRUE(areas.use(file, "TMP_0200", dbf::Mode::exclusive));
    ASSERT_TRUE(areas.current()->append_blank());
    RT().vars.assign("QUALHLP", Value("I1_2"));
    RT().vars.assign("CL_AREA", Value(22));
    RT().vars.assign("TEMHLP", Value(true));
    clear_box();
    if (c.refused) {
      device.keys({K_ENTER, K_ENTER});  // the pick, then the box of the refusal
    } else {
      device.keys({K_ENTER});
    }
    GERAL();
    dbf::Table& income = *areas.at(copy_area(table::income));
    EXPECT_EQ(TRIM(income.get("I1_2").as_text()), c.name) << c.cnpj_type;
    EXPECT_EQ(last_box().empty(), !c.refused) << last_box();
    if (!c.refused) {
      EXPECT_EQ(income.get("I1_3").as_text(), "00.000.000/0001-91");
    }
    areas.close(copy_area(table::income));
  }
}

}  // namespace
}  // namespace kv
