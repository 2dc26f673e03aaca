// Pages run on the memory terminal over a loaded taxpayer: the direct donation's refusals,
// the capital gains page whose list deletes a gain of its side, the exclusively-taxed page that only
// the page's keys leave, the cancel of a final estate declaration, the departure date the
// form insists on, and the summary page that a final estate declaration always shows in
// the complete form.
#include "pages/pages.h"

#include <gtest/gtest.h>

#include <functional>

#include "dbf/table.h"
#include "pages/bodies.h"
#include "pages/pages_test_support.h"
#include "rt/date.h"
#include "rt/names.h"
#include "rt/text.h"
#include "screens/golden_test_support.h"
#include "screens/pageforms.h"
#include "storage/tables.h"
#include "tax/gain_record.h"
#include "term/keys.h"
#include "toolkit/form.h"
#include "toolkit/get.h"

namespace kv {
namespace {

using test::PageRows;

int payment_rows(Declaration& d) {
  int n = 0;
  dbf::Table* t = d.copy(table::payments);
  for (t->go_top(); !t->eof(); t->skip(1)) ++n;
  return n;
}

TEST_F(PageRows, DirectDonationIsRefusedWithoutFormOrRoom) {
  struct Case {
    const char* form;  // USAPADRAO
    const char* message;
  };
  const Case cases[] = {
      {" ", "Marque o tipo de declaração na tela F7"},
      // No tax chain figure leaves room for a donation here: the limit is 0.
      {"S", "Não há valor disponível para a doação direta na declaração"},
  };
  Declaration d(11);
  load(d);
  for (const Case& c : cases) {
    for (int option : {44, 46}) {
      d.put("USAPADRAO", Value(c.form));
      d.put("OPCIR_1", Value(option));
      put_value(var::CTEXT1, Value(""));
      device.key(K_ENTER);  // the error box
      MTELA(4);
      GTELA(4);
      EXPECT_TRUE(device.script_done()) << option;
      EXPECT_NE(utf8_from_cp1252(text_value(var::CTEXT1)).find(c.message), std::string::npos)
          << option << ": " << text_value(var::CTEXT1);
      EXPECT_EQ(payment_rows(d), 0);
    }
  }
}

TEST_F(PageRows, CapitalGainsPageListsTheGainsOfItsSideAndEndsWithEsc) {
  Declaration d(11);
  load(d);
  dbf::Table* gains = d.copy(table::gains);
  ASSERT_NE(gains, nullptr);
  auto gain = [&](int number, const std::string& seller) {
    ASSERT_TRUE(gains->append_blank());
    ASSERT_TRUE(gains->put("BEM_NRO", Value(number)));
    ASSERT_TRUE(gains->put("TIPO_BEM", Value(1)));
    ASSERT_TRUE(gains->put("CPFALIEN", Value(seller)));
    gains->unlock();
  };
  gain(1, TRIM(d.cpf()));
  gain(2, "52998224725");  // a dependant's
  struct Case {
    int option;   // 81 the holder's real estate, 85 the dependants'
    int deleted;  // Del on the list's first row, confirmed, takes this gain
    int kept;
  };
  const Case cases[] = {{81, 1, 2}, {85, 2, 0}};
  for (const Case& c : cases) {
    d.put("OPCIR_1", Value(c.option));
    device.key(K_DEL);
    device.pause(200);  // the answer typed once the question shows
    device.keys({'S', K_ESC});
    MTELA(8);
    GTELA(8);
    EXPECT_TRUE(device.script_done()) << c.option;
    // The page ends as Esc ends it: the page loop goes back to the declaration.
    EXPECT_EQ(int_value(var::ULTTECLA), K_ESC) << c.option;
    EXPECT_EQ(gains->filter(), "") << c.option;
    capgain::GainRecord g;
    EXPECT_FALSE(capgain::find_gain(*gains, c.deleted, g)) << c.option;
    if (c.kept > 0) {
      EXPECT_TRUE(capgain::find_gain(*gains, c.kept, g)) << c.option;
    }
  }
}

TEST_F(PageRows, ExclusivelyTaxedIncomeOnlyLeavesByThePageKeys) {
  Declaration d(11);
  load(d);
  d.put("OPCIR_1", Value(32));
  d.put("I4_01", Value(2500.0));
  device.keys({'x', K_ENTER, K_DOWN, K_SH_TAB});
  MTELA(3);
  GTELA(3);
  EXPECT_TRUE(device.script_done());
  EXPECT_EQ(int_value(var::ULTTECLA), K_SH_TAB);
}

// An Esc that closes a dialog a field's rule opened is the dialog's: the form goes on to
// its end and the page's pass repeats; an Esc on the form itself ends it.
TEST_F(PageRows, EscInARulesDialogDoesNotEndThePage) {
  Declaration d(11);
  load(d);
  d.put("TESTDLG", Value(" "));
  set_field_rule("TEST_DIALOG", [](Get&) {
    GetList dialog{Get::variable(10, 10, "TESTDLG", "@!")};
    READ(dialog);
    return true;
  });
  const PageField form[] = {
      {.name = "TESTFORM", .row = 5, .col = 5, .picture = "@!", .rule = "TEST_DIALOG"}};
  device.keys({K_ENTER, K_ESC});
  EXPECT_EQ(read_page_form(3, form, Columns::screen), K_ENTER);
  EXPECT_TRUE(device.script_done());
  device.keys({K_ESC});
  EXPECT_EQ(read_page_form(3, form, Columns::screen), K_ESC);
  EXPECT_TRUE(device.script_done());
}

TEST_F(PageRows, ExemptIncomeShowsItsValuesAtTheirRows) {
  Declaration d(11);
  load(d);
  d.put("OPCIR_1", Value(31));
  d.put("I3_01", Value(1234.5));
  d.put("I3_20", Value(99.0));
  device.key(K_ESC);
  MTELA(3);
  // The values are painted before the form opens: look at them from the first key.
  int seen = 0;
  term.set_after_key_hook([&](int key) {
    if (seen++ == 0) {
      EXPECT_EQ(term.dump(1, 60, 1, 79), "\n   *       1.234,50│");
      EXPECT_EQ(term.dump(19, 60, 19, 79), "\n  **          99,00│");
    }
    return key;
  });
  GTELA(3);
  EXPECT_EQ(int_value(var::ULTTECLA), K_ESC);
}

TEST_F(PageRows, ZeroExecutorCpfCancelsTheFinalEstateDeclaration) {
  Declaration d(11);
  load(d);
  d.put("OPCIR_1", Value(57));
  d.put("DECFINAL", Value("S"));
  d.put("INDSOBRE", Value("N"));
  d.put("DECJUDI", Value("S"));
  d.put("CPFINVENT", Value("00000000000"));
  d.put("NOMINVENT", Value("INVENTARIANTE"));
  d.put("DATAPARTI", Value(make_date(2023, 5, 10)));
  d.put("DECSAIDA", Value("N"));
  device.key(K_PGDN);  // end the form
  device.pause(200);
  device.key('S');  // yes to the cancel question, once it shows
  MTELA(5);
  GTELA(5);
  EXPECT_TRUE(device.script_done());
  EXPECT_EQ(TRIM(d.text("DECFINAL")), "");
  EXPECT_EQ(TRIM(d.text("CPFINVENT")), "");
  EXPECT_EQ(TRIM(d.text("NOMINVENT")), "");
  EXPECT_TRUE(d.date("DATAPARTI").empty());
}

TEST_F(PageRows, FinalEstateByDeedNeedsTheDeedDate) {
  Declaration d(11);
  load(d);
  d.put("OPCIR_1", Value(57));
  d.put("DECFINAL", Value("S"));
  d.put("INDSOBRE", Value("N"));
  d.put("DECJUDI", Value("N"));
  d.put("CPFINVENT", Value("22233344405"));
  put_value(var::CTEXT1, Value(""));
  // Leaving the form, even by Esc, brings the message and the form back; only the exit
  // request (set here while the second form runs) leaves without the date.
  term.set_after_key_hook([&](int key) {
    if (key == K_F12) {
      put_value(var::LSAI, Value(true));
      return K_ESC;
    }
    return key;
  });
  device.keys({K_PGDN, K_ENTER, K_F12});
  MTELA(5);
  GTELA(5);
  EXPECT_TRUE(device.script_done());
  EXPECT_NE(
      utf8_from_cp1252(text_value(var::CTEXT1)).find("Informe a data da lavratura da partilha"),
      std::string::npos)
      << text_value(var::CTEXT1);
}

TEST_F(PageRows, DepartureFormAsksForTheDepartureDate) {
  Declaration d(11);
  load(d);
  d.put("OPCIR_1", Value(58));
  d.put("DECSAIDA", Value("S"));
  put_value(var::CTEXT1, Value(""));
  device.keys({K_PGDN, K_ENTER, K_ESC});
  MTELA(5);
  GTELA(5);
  EXPECT_TRUE(device.script_done());
  EXPECT_NE(utf8_from_cp1252(text_value(var::CTEXT1)).find("Informe a data de saída"),
            std::string::npos);
  EXPECT_EQ(int_value(var::ULTTECLA), K_ESC);
}

// Switching the form ends the form being read: the key after the answer's Enter is read on
// the complete summary.
TEST_F(PageRows, SummaryFormSwitchEndsTheForm) {
  Declaration d(11);
  load(d);
  d.put("USAPADRAO", Value("S"));
  std::vector<std::string> screens;
  term.set_after_key_hook([&](int key) {
    screens.push_back(term.dump(0, 0, 1, 79));
    return key;
  });
  device.keys({'S', K_ENTER, K_ESC});
  MTELA(7);
  GTELA(7);
  term.set_after_key_hook({});
  EXPECT_TRUE(device.script_done());
  ASSERT_EQ(screens.size(), 3u);
  EXPECT_NE(screens[1].find("Declaração Simplificada"), std::string::npos) << screens[1];
  EXPECT_NE(screens[2].find("RENDIME.TRIBUTÁVEIS"), std::string::npos) << screens[2];
  EXPECT_EQ(TRIM(d.text("USAPADRAO")), "N");
  EXPECT_EQ(int_value(var::ULTTECLA), K_ESC);
}

TEST_F(PageRows, FinalEstateSummaryIsAlwaysComplete) {
  Declaration d(11);
  load(d);
  d.put("DECFINAL", Value("S"));
  d.put("USAPADRAO", Value("S"));
  std::string screen;
  term.set_after_key_hook([&](int key) {
    if (screen.empty()) screen = term.dump(1, 0, 1, 79);
    return key;
  });
  device.key(K_ESC);
  MTELA(7);
  GTELA(7);
  EXPECT_EQ(TRIM(d.text("USAPADRAO")), "N");
  EXPECT_NE(screen.find("RENDIME.TRIBUTÁVEIS"), std::string::npos) << screen;
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

class IdentificationPage : public test::PageRows {
 protected:
  // Runs page 6 until its form asks for the first key, then leaves it with Esc; the
  // screen is kept as the form showed it.
  std::string run_page() {
    std::string screen;
    term.set_after_key_hook([&](int key) {
      if (screen.empty()) screen = term.dump();
      return key;
    });
    device.key(K_ESC);
    MTELA(6);
    GTELA(6);
    return screen;
  }
};

TEST_F(IdentificationPage, RuralMarkWithoutPropertiesIsDropped) {
  Declaration d(11);
  load(d);
  d.put("TEMRURAL", Value("S"));
  const std::string screen = run_page();
  EXPECT_EQ(TRIM(d.text("TEMRURAL")), "N");
  EXPECT_NE(screen.find("ZUTural N"), std::string::npos) << screen;
}

TEST_F(IdentificationPage, MobileIsMaskedUntilNoticesAreSwitchedOn) {
  Declaration d(11);
  load(d);
  d.put("NOVREG", Value(false));
  d.put("DDDFAX", Value("11"));
  d.put("TELCELU", Value("987654321"));
  const std::string screen = run_page();
  EXPECT_NE(screen.find("Celular(**)*****-****"), std::string::npos) << screen;
  EXPECT_EQ(TRIM(d.text("cEnvia")), "N");
  // Answering "S" shows the stored number and opens both fields.
  d.put("cEnvia", Value("S"));
  Get answer = Get::variable(18, 7, "cEnvia", "@!");
  answer.reset();
  ASSERT_TRUE(page::MOSOUNAO(answer));
  EXPECT_TRUE(d.flag("NOVREG"));
  EXPECT_EQ(term.dump(18, 17, 18, 29), "\n11 98765-4321");
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// Pages over one fixture declaration, as the form shows them when it asks for its first
// key, compared with their expected screens in tests/pages/golden.
TEST_F(PageRows, PagesOverAFixtureDeclaration) {
  struct Case {
    const char* name;
    int page;
    int option;
    std::function<void(Declaration&)> fill;
  };
  const Case cases[] = {
      {"v06_identification_brazil", 6, 61,
       [](Declaration& d) {
         d.put("NOMECONTR", Value("ANA PAULA DE SOUZA"));
         d.put("NASCIMENTO", Value(make_date(1975, 3, 9)));
         d.put("EBRASIL", Value("S"));
         d.put("EXTERIOR", Value("N"));
         d.put("MUNICIPIO", Value("CAMPINAS"));
         d.put("ENDERECO", Value("RUA DAS FLORES"));
         d.put("UF", Value("SP"));
       }},
      {"v06_identification_abroad_rectifying", 6, 61,
       [](Declaration& d) {
         d.put("NOMECONTR", Value("ANA PAULA DE SOUZA"));
         d.put("EBRASIL", Value("N"));
         d.put("EXTERIOR", Value("S"));
         d.put("MUNICIPIO", Value("LISBOA"));
         d.put("RETIFICA", Value("S"));
         d.put("NRETIF", Value(2));
       }},
      {"v03_exempt_values", 3, 31,
       [](Declaration& d) {
         d.put("I3_01", Value(1500.0));
         d.put("I3_09", Value(32000.5));
         d.put("I3_24", Value(33500.5));
       }},
      {"v07_simplified", 7, 71,
       [](Declaration& d) {
         // One company income row of the holder: the page shows what the chain makes of it.
         d.put("USAPADRAO", Value("S"));
         dbf::Table* income = d.copy(table::income);
         ASSERT_TRUE(income && income->append_blank());
         ASSERT_TRUE(income->put("CPF", Value(test::kCpf)) && income->put("I1_1", Value("J")) &&
                     income->put("I1_11", Value("S")) && income->put("I1_4", Value(85000.0)));
         income->unlock();
       }},
      {"v07_complete_departure", 7, 71,
       [](Declaration& d) {
         d.put("USAPADRAO", Value("S"));  // a departure declaration is always complete
         d.put("DECSAIDA", Value("S"));
         d.put("DATASAIDA", Value(make_date(2023, 8, 1)));
         dbf::Table* income = d.copy(table::income);
         ASSERT_TRUE(income && income->append_blank());
         ASSERT_TRUE(income->put("CPF", Value(test::kCpf)) && income->put("I1_1", Value("J")) &&
                     income->put("I1_11", Value("S")) && income->put("I1_4", Value(85000.0)));
         income->unlock();
       }},
      {"v10_balance_estate", 10, 72,
       [](Declaration& d) {
         d.put("DECFINAL", Value("S"));
         d.put("OUTREC", Value(1200.0));
         d.put("VAL_MIN", Value(150.0));
       }},
      {"v10_balance_deficit", 10, 72,
       [](Declaration& d) {
         // Uses over four times the receipts: the page shows the whole deficit ratio.
         d.put("OUTREC", Value(10000.0));
         d.put("OUTRDES", Value(42600.0));
       }},
      {"v01_holder_values", 1, 11,
       [](Declaration& d) {
         // Company income of the holder and of a dependant, with tax and social security
         // withheld: the tax cells stay inside the borders of the totals panel.
         dbf::Table* income = d.copy(table::income);
         const struct {
           const char* kind;
           double amount, tax, social;
         } rows[] = {{"J", 85000.0, 9876543.21, 9000.0}, {"D", 32000.0, 1500.0, 3520.5}};
         for (const auto& r : rows) {
           ASSERT_TRUE(income && income->append_blank());
           ASSERT_TRUE(income->put("CPF", Value(test::kCpf)) &&
                       income->put("I1_1", Value(r.kind)) && income->put("I1_4", Value(r.amount)) &&
                       income->put("I1_5", Value(r.tax)) && income->put("I1_6", Value(r.social)));
         }
         income->unlock();
       }},
      {"v05_assets_values", 5, 51,
       [](Declaration& d) {
         // Last year's declared total is 0 but this year's earlier column is not: the
         // declared cell shows a zero in the warning colour, in Brazilian notation.
         dbf::Table* assets = d.copy(table::assets);
         ASSERT_TRUE(assets && assets->append_blank());
         ASSERT_TRUE(assets->put("CPF", Value(test::kCpf)) && assets->put("I7_1", Value(1)) &&
                     assets->put("I7_2", Value("APARTAMENTO RUA DAS FLORES 100")) &&
                     assets->put("I7_3", Value(250000.0)) && assets->put("I7_4", Value(262500.75)));
         assets->unlock();
         // A debt partly paid in the year: its totals and the paid row below them.
         dbf::Table* debts = d.copy(table::debts);
         ASSERT_TRUE(debts && debts->append_blank());
         ASSERT_TRUE(debts->put("CPF", Value(test::kCpf)) && debts->put("I8_1", Value(1)) &&
                     debts->put("I8_2", Value("FINANCIAMENTO BANCO X")) &&
                     debts->put("I8_3", Value(120000.0)) && debts->put("I8_4", Value(95000.5)) &&
                     debts->put("I8_7", Value(31000.0)));
         debts->unlock();
       }},
      {"v11_office", 11, 62,
       [](Declaration& d) {
         d.put("EMPRESA", Value("ESCRITORIO CENTRAL"));
         d.put("SENGOV", Value("segredo-em-claro"));  // an old file's clear value is still masked
       }},
      {"v05_departure", 5, 58,
       [](Declaration& d) {
         d.put("DECSAIDA", Value("S"));
         d.put("NOMINVENT", Value("PROCURADOR DA SILVA"));
         d.put("DATASAIDA", Value(make_date(2023, 8, 1)));
       }},
      {"v05_estate_final_court", 5, 57,
       [](Declaration& d) {
         d.put("DECFINAL", Value("S"));
         d.put("INDSOBRE", Value("N"));
         d.put("DECJUDI", Value("S"));
         d.put("ANOOBITO", Value(2022));
         d.put("NOMINVENT", Value("INVENTARIANTE"));
         d.put("DATAPARTI", Value(make_date(2023, 5, 10)));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Declaration d(11);
    load(d);
    d.put("OPCIR_1", Value(c.option));
    c.fill(d);
    std::string screen;
    term.set_after_key_hook([&](int key) {
      if (screen.empty()) screen = term.dump(0, 0, term::kRows - 1, term::kCols - 1) + "\n";
      return key;
    });
    device.key(K_ESC);
    MTELA(c.page);
    GTELA(c.page);
    term.set_after_key_hook({});
    // The space the working copies take follows the table structures, not the page: it is
    // left out of the comparison.
    if (const size_t at = screen.find("Espa"); at != std::string::npos && c.page == 10) {
      const size_t from = screen.find(' ', at);
      const size_t to = screen.find(" Kb", from);
      if (from != std::string::npos && to != std::string::npos)
        screen.replace(from, to - from, " <bytes>");
    }
    test::expect_golden(c.name, screen);
    d.close_copies();
  }
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// Leaving the dependants page deletes the months of a dependant no longer registered.
TEST_F(PageRows, LeavingTheDependantsPageDropsOrphanMonths) {
  add(3,
      {{"CPF", Value(test::kCpf)}, {"CPFDEPEN", Value("22233344405")}, {"CODIDEPEN", Value(21)}});
  for (const char* who : {"", "22233344405", "55566677708"})
    add(12, {{"CPF", Value(test::kCpf)}, {"CPFDEPEN", Value(who)}});
  Declaration d(11);
  load(d);
  d.put("OPCIR_1", Value(41));
  device.key(K_ESC);  // leaves the dependants grid
  MTELA(4);
  GTELA(4);
  EXPECT_TRUE(device.script_done());
  std::vector<std::string> kept;
  dbf::Table* months = d.copy(table::carne_leao_months);
  for (months->go_top(); !months->eof(); months->skip(1))
    kept.push_back(TRIM(months->get("CPFDEPEN").as_text()));
  EXPECT_EQ(kept, (std::vector<std::string>{"", "22233344405"}));
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// The herd page shows the herd kept in the activity's rural record, and leaving it keeps
// what was typed there.
TEST_F(PageRows, HerdPageEditsTheActivitysRecord) {
  add(15, {{"CPF", Value(test::kCpf)}, {"ATV_BRASIL", Value("S")}, {"I7_1B", Value(40)}});
  Declaration d(11);
  load(d);
  d.put("CATVATUAL", Value("S"));
  d.put("OPCIR_1", Value(104));
  std::string screen;
  term.set_after_key_hook([&](int key) {
    if (screen.empty()) screen = term.dump(0, 0, term::kRows - 1, term::kCols - 1);
    return key;
  });
  // A new initial stock of cattle, then Esc.
  device.keys({'4', '5', K_ENTER, K_ESC});
  MTELA(15);
  GTELA(15);
  term.set_after_key_hook({});
  // Row 5 of the frame (origin row 5): the cattle, their initial stock of 40.
  EXPECT_NE(screen.find("Bovinos e Bufalinos        │     40"), std::string::npos) << screen;
  dbf::Table* rural = d.copy(table::rural_result);
  rural->go_top();
  ASSERT_FALSE(rural->eof());
  EXPECT_DOUBLE_EQ(rural->get("I7_1B").as_number(), 45);
  d.close_copies();
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// A donation to a city's fund is made to the fund the city's look-up found: its CNPJ, as
// the look-up leaves it, goes into the payment row. (The fixture's funds table is empty:
// a stand-in look-up finds the fund.)
TEST_F(PageRows, CityDonationTakesTheFundTheLookUpFound) {
  Declaration d(11);
  load(d);
  d.put("USAPADRAO", Value("N"));
  d.put("I13_21", Value(10000.0));  // the tax due leaves 3% of it for the children's funds
  d.put("OPCIR_1", Value(44));
  page::register_page_rules();
  const FieldRule lookup = *find_field_rule("VEEST_CITY");
  set_field_rule("VEEST_CITY", [](Get&) {
    put_value(var::CNJPDOA, Value("21.227.032/0001-02"));
    return true;
  });
  // "Municipal", the state, the city, the value offered (the room left), the confirmation.
  device.keys({K_RIGHT, K_RIGHT, K_ENTER, 'S', 'P', K_ENTER});
  for (char c : std::string("ADAMANTINA")) device.key(c);
  device.keys({K_ENTER, K_ENTER, K_ENTER});
  MTELA(4);
  GTELA(4);
  set_field_rule("VEEST_CITY", lookup);
  EXPECT_TRUE(device.script_done());
  const auto payments = rows(d, 6, {"I6_1", "I6_2", "I6_3", "I6_4"});
  ASSERT_EQ(payments.size(), 1u);
  EXPECT_EQ(TRIM(payments[0][0].as_text()), "ECA ADAMANTINA - SP");
  EXPECT_EQ(TRIM(payments[0][1].as_text()), "21.227.032/0001-02");
  EXPECT_EQ(payments[0][2].as_number(), 39);
  EXPECT_DOUBLE_EQ(payments[0][3].as_number(), 300.0);
  d.close_copies();
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// The assets and debts page shows the debts below the assets grid from its first key on.
TEST_F(PageRows, AssetsPageShowsTheDebtsBesideTheAssets) {
  add(5, {{"CPF", Value(test::kCpf)}, {"I8_1", Value(1)}, {"I8_2", Value("FINANCIAMENTO CASA")}});
  Declaration d(11);
  load(d);
  d.put("OPCIR_1", Value(51));
  std::string screen;
  term.set_after_key_hook([&](int key) {
    if (screen.empty()) screen = term.dump(0, 0, term::kRows - 1, term::kCols - 1);
    return key;
  });
  device.key(K_ESC);  // leaves the assets grid and the page
  MTELA(5);
  GTELA(5);
  term.set_after_key_hook({});
  EXPECT_TRUE(device.script_done());
  EXPECT_NE(screen.find("FINANCIAMENTO CASA"), std::string::npos) << screen;
  d.close_copies();
}

}  // namespace
}  // namespace kv
