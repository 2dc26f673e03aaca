// Tests of the declaration window: the next-page rule as a table of cases, the refusals
// of the option dispatcher with their messages, the joint-declaration check of the
// spouse's page, what each menu style offers for the taxpayer's situation, and walks of
// the page loop with the page keys on the memory terminal, over pages that only follow the
// page protocol (the real pages are walked end to end in tests/workspace).
#include "desk/window.h"
#include "desk/converters.h"
#include "desk/cycle.h"
#include "desk/menus.h"
#include "desk/pageloop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "dbf/workspace.h"
#include "rt/named.h"
#include "rt/names.h"
#include "shell/shell_test_support.h"
#include "storage/structures.h"
#include "storage/tables.h"
#include "term/keys.h"
#include "toolkit/form.h"
#include "toolkit/menu.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

using test::ShellTest;

TEST(NextPage, FollowsTheKeyThatEndedThePage) {
  struct Case {
    const char* what;
    PageState state;
    int page;
    int code;
  };
  const PageState base{.page = 5, .code = 51};
  auto with = [&](std::function<void(PageState&)> change) {
    PageState s = base;
    change(s);
    return s;
  };
  const Case cases[] = {
      {"Esc stops", with([](PageState& s) { s.key = K_ESC; }), 0, 51},
      {"F1", with([](PageState& s) { s.key = K_F1; }), 1, 11},
      {"F4", with([](PageState& s) { s.key = K_F4; }), 4, 41},
      {"F9", with([](PageState& s) { s.key = K_F9; }), 9, 91},
      {"F10 balance", with([](PageState& s) { s.key = K_F10; }), 10, 72},
      {"F11 findings", with([](PageState& s) { s.key = K_F11; }), 11, 62},
      {"F12 without rural", with([](PageState& s) { s.key = K_F12; }), 7, 71},
      {"F12 with rural", with([](PageState& s) { s.key = K_F12, s.rural = true; }), 12, 101},
      {"Alt+F2 with rural", with([](PageState& s) { s.key = K_ALT_F2, s.rural = true; }), 12, 101},
      {"Alt+F7", with([](PageState& s) { s.key = K_ALT_F7; }), 4, 43},
      {"Alt+F3 in a declaration grid",
       with([](PageState& s) { s.key = K_ALT_F3, s.grid_screen = 5; }), 5, 56},
      // Back.
      {"back from 1", with([](PageState& s) { s.page = 1, s.code = 11, s.key = K_SH_TAB; }), 11,
       62},
      {"back on 1 from the accumulated income",
       with([](PageState& s) { s.page = 1, s.code = 12, s.key = K_SH_TAB; }), 1, 11},
      {"back on 1 from the dependants' accumulated income",
       with([](PageState& s) { s.page = 1, s.code = 14, s.key = K_PGUP; }), 1, 13},
      {"back from 2 to the accumulated income",
       with([](PageState& s) { s.page = 2, s.code = 21, s.key = K_SH_TAB; }), 1, 12},
      {"back on 3 from 32", with([](PageState& s) { s.page = 3, s.code = 32, s.key = K_PGUP; }), 3,
       31},
      {"back on 3 from 31", with([](PageState& s) { s.page = 3, s.code = 31, s.key = K_PGUP; }), 2,
       21},
      {"back from 22, debts enlarged", with([](PageState& s) {
         s.page = 22, s.code = 51, s.debts_zoomed = true, s.key = K_SH_TAB;
       }),
       22, 52},
      {"back from 22, code 51",
       with([](PageState& s) { s.page = 22, s.code = 51, s.key = K_SH_TAB; }), 4, 43},
      {"back from 22, code 55",
       with([](PageState& s) { s.page = 22, s.code = 55, s.key = K_SH_TAB; }), 22, 54},
      {"back from 22, code 54",
       with([](PageState& s) { s.page = 22, s.code = 54, s.key = K_SH_TAB; }), 4, 43},
      {"back from 23, code 53",
       with([](PageState& s) { s.page = 23, s.code = 53, s.key = K_PGUP; }), 23, 52},
      {"back from 23, code 52",
       with([](PageState& s) { s.page = 23, s.code = 52, s.key = K_PGUP; }), 4, 43},
      {"back from 8", with([](PageState& s) { s.page = 8, s.code = 81, s.key = K_PGUP; }), 7, 71},
      {"back from 10", with([](PageState& s) { s.page = 10, s.code = 72, s.key = K_PGUP; }), 7, 71},
      {"back from 5 lands on payments", with([](PageState& s) { s.key = K_SH_TAB; }), 4, 43},
      {"back from 7", with([](PageState& s) { s.page = 7, s.code = 71, s.key = K_SH_TAB; }), 6, 61},
      {"back from 12 to the office page",
       with([](PageState& s) { s.page = 12, s.code = 101, s.rural = true, s.key = K_SH_TAB; }), 11,
       62},
      {"back from 14 abroad skips 13", with([](PageState& s) {
         s.page = 14, s.code = 203, s.rural = true, s.abroad = true, s.key = K_SH_TAB;
       }),
       12, 201},
      {"back from 14 in Brazil",
       with([](PageState& s) { s.page = 14, s.code = 103, s.rural = true, s.key = K_SH_TAB; }), 13,
       102},
      // Forward.
      {"new taxpayer leaves 6 for 1",
       with([](PageState& s) { s.page = 6, s.code = 61, s.new_taxpayer = true, s.key = K_TAB; }), 1,
       11},
      {"6 to 7", with([](PageState& s) { s.page = 6, s.code = 61, s.key = K_TAB; }), 7, 71},
      {"1: company income to accumulated income",
       with([](PageState& s) { s.page = 1, s.code = 11, s.key = K_TAB; }), 1, 12},
      {"1: dependants' income to their accumulated income",
       with([](PageState& s) { s.page = 1, s.code = 13, s.key = K_PGDN; }), 1, 14},
      {"1: accumulated income to page 2",
       with([](PageState& s) { s.page = 1, s.code = 12, s.key = K_TAB; }), 2, 21},
      {"3: exempt to exclusive",
       with([](PageState& s) { s.page = 3, s.code = 31, s.key = K_PGDN; }), 3, 32},
      {"3: exclusive to dependants",
       with([](PageState& s) { s.page = 3, s.code = 32, s.key = K_PGDN; }), 4, 41},
      {"4: dependants to alimony",
       with([](PageState& s) { s.page = 4, s.code = 41, s.key = K_TAB; }), 4, 42},
      {"4: alimony to payments", with([](PageState& s) { s.page = 4, s.code = 42, s.key = K_TAB; }),
       4, 43},
      {"4: payments to assets", with([](PageState& s) { s.page = 4, s.code = 43, s.key = K_TAB; }),
       5, 51},
      {"7 to balance", with([](PageState& s) { s.page = 7, s.code = 71, s.key = K_TAB; }), 10, 72},
      {"9 to calculation", with([](PageState& s) { s.page = 9, s.code = 91, s.key = K_TAB; }), 7,
       71},
      {"10 to 11", with([](PageState& s) { s.page = 10, s.code = 72, s.key = K_TAB; }), 11, 62},
      {"11 back to 1, even with rural",
       with([](PageState& s) { s.page = 11, s.code = 62, s.rural = true, s.key = K_TAB; }), 1, 11},
      {"17 to 12",
       with([](PageState& s) { s.page = 17, s.code = 106, s.rural = true, s.key = K_PGDN; }), 12,
       101},
      {"12 abroad skips 13", with([](PageState& s) {
         s.page = 12, s.code = 201, s.rural = true, s.abroad = true, s.key = K_PGDN;
       }),
       14, 203},
      {"12 in Brazil",
       with([](PageState& s) { s.page = 12, s.code = 101, s.rural = true, s.key = K_PGDN; }), 13,
       102},
      {"22: assets to debts", with([](PageState& s) { s.page = 22, s.code = 54, s.key = K_TAB; }),
       22, 55},
      {"22: debts to identification",
       with([](PageState& s) { s.page = 22, s.code = 55, s.key = K_TAB; }), 6, 61},
      {"23: assets to debts", with([](PageState& s) { s.page = 23, s.code = 52, s.key = K_TAB; }),
       23, 53},
      {"23: debts to identification",
       with([](PageState& s) { s.page = 23, s.code = 53, s.key = K_TAB; }), 6, 61},
      // Enter and other keys.
      {"Enter: new taxpayer",
       with([](PageState& s) { s.page = 6, s.code = 61, s.new_taxpayer = true, s.key = K_ENTER; }),
       1, 11},
      {"Enter on 3", with([](PageState& s) { s.page = 3, s.code = 31, s.key = K_ENTER; }), 3, 32},
      {"Enter elsewhere stops", with([](PageState& s) { s.key = K_ENTER; }), 0, 51},
      {"other key on 2", with([](PageState& s) { s.page = 2, s.code = 21, s.key = 'x'; }), 3, 31},
      {"other key on 11 without rural",
       with([](PageState& s) { s.page = 11, s.code = 62, s.key = 'x'; }), 10, 72},
      {"other key on 8 stops", with([](PageState& s) { s.page = 8, s.code = 81, s.key = 'x'; }), 0,
       81},
      {"a page key chose", with([](PageState& s) {
         s.key = K_ALT_X, s.page_key_used = true, s.chosen_page = 23, s.chosen_code = 52;
       }),
       23, 52},
  };
  for (const Case& c : cases) {
    const PageMove m = next_page(c.state);
    EXPECT_EQ(m.page, c.page) << c.what;
    if (m.page != 0) {
      EXPECT_EQ(m.code, c.code) << c.what;
    }
  }
}

TEST(NextPage, NewTaxpayerGoesToIncomeOnlyOnce) {
  PageState s{.page = 6, .code = 61, .key = K_TAB, .new_taxpayer = true};
  EXPECT_TRUE(next_page(s).first_pass_done);
  s.new_taxpayer = false;
  EXPECT_FALSE(next_page(s).first_pass_done);
  EXPECT_EQ(next_page(s).page, 7);
}

// Every option code of a menu tree, in order.
std::vector<int> codes_of(const std::vector<DeclMenuItem>& tree) {
  std::vector<int> out;
  for (const DeclMenuItem& i : tree) {
    if (!i.items.empty()) {
      auto inner = codes_of(i.items);
      out.insert(out.end(), inner.begin(), inner.end());
    } else if (!i.separator) {
      out.push_back(i.code);
    }
  }
  return out;
}
bool has(const std::vector<int>& codes, int code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

TEST(DeclarationMenus, OfferWhatTheTaxpayerNeeds) {
  struct Case {
    const char* what;
    DeclMenuFlags flags;
    std::vector<int> present;
    std::vector<int> absent;
  };
  const Case cases[] = {
      {"holder alone",
       {},
       {11, 12, 21, 31, 61, 71, 81, 82, 91, 111, 112, 120, 123},
       {13, 14, 22, 85, 94, 101, 201, 107}},
      {"with dependants", {.dependants = true}, {13, 14, 22, 85, 86, 88, 94, 96}, {101}},
      {"rural in Brazil", {.rural = true}, {101, 102, 106}, {201, 206, 107, 108, 109}},
      {"rural abroad too, cash book",
       {.rural = true, .abroad = true, .cash_book = true},
       {101, 106, 107, 108, 109, 201, 203, 206},
       {202}},
  };
  for (const Case& c : cases) {
    const auto native = codes_of(native_menu_tree(c.flags));
    auto bar = codes_of(top_bar_tree(c.flags));
    // The top bar names the movable-asset locations in its ids.
    for (int& code : bar)
      code = code == 821 || code == 822 ? 82 : code == 861 || code == 862 ? 86 : code;
    for (int code : c.present) {
      EXPECT_TRUE(has(native, code)) << c.what << " native " << code;
      if (code != 112) {
        EXPECT_TRUE(has(bar, code)) << c.what << " bar " << code;
      }
    }
    for (int code : c.absent) {
      EXPECT_FALSE(has(native, code)) << c.what << " native " << code;
      // The top bar always lists the dependants' income; the dispatcher refuses it.
      if (code != 13 && code != 14 && code != 22) {
        EXPECT_FALSE(has(bar, code)) << c.what << " bar " << code;
      }
    }
  }
  // Without dependants the native menu ends the declaration from the income menu.
  EXPECT_TRUE(has(codes_of(native_menu_tree({})), 17));
  EXPECT_FALSE(has(codes_of(native_menu_tree({.dependants = true})), 17));
}

class DeclarationWindow : public ShellTest {
 protected:
  DeclarationWindow() {
    RT().vars.assign("OPCIRPF", Value("J"), Where::program);
    RT().vars.assign("TEMP_SAL", Value(99), Where::program);
    decl.put("TEMRURAL", Value("N"));
    decl.put("TELA", Value(0));
    decl.put("LSAI", Value(false));
  }
  // An empty dependants copy (work area 23), selected, as the window's copy-in leaves it.
  void open_dependants_copy() {
    const TableDef* def = table_structure(3);
    ASSERT_NE(def, nullptr);
    dbf::Error error;
    const std::string file = (taxpayer / "TMP_0300.DBF").string();
    ASSERT_TRUE(dbf::Table::create(file, def->fields, error)) << error.message;
    areas.select(copy_area(table::dependants));
    ASSERT_TRUE(areas.use(file, "TMP_0300", dbf::Mode::exclusive));
  }
  // The text of the message boxes shown while `run` runs, one Enter answering each.
  std::string boxes_of(int count, const std::function<void()>& run) {
    for (int i = 0; i < count; ++i) device.key(K_ENTER);
    clear_box();
    run();
    return last_box("|");
  }
  Declaration decl{11};
};

TEST_F(DeclarationWindow, RefusedOptionsSayWhyAndOpenNoPage) {
  struct Case {
    int code;
    std::vector<std::pair<const char*, Value>> values;
    const char* message;
  };
  const Case cases[] = {
      {101,
       {},
       "Esse contribuinte não esta selecionado que tenha necessidade da Atividade Rural. Se for o "
       "caso vá na tela de identificação e marque essa condição."},
      {13, {}, "Sem dependentes para usar essa opção"},
      {94, {}, "Sem dependentes para usar essa opção"},
      {44, {{"USAPADRAO", Value("S")}}, "Para fazer doação direta só na Declaração Completa."},
      {46, {{"USAPADRAO", Value(" ")}}, "Defina o tipo de declaração na tela F7"},
      {45, {{"DECFINAL", Value("N")}}, "Herdeiros só em declaração final de espólio"},
      {57,
       {{"DECSAIDA", Value("S")}},
       "Essa declaração está marcada como uma  |Declaração de saída definitiva do país | e não "
       "pode, portanto, ser uma de Espólio"},
      {58,
       {{"DECFINAL", Value("S")}},
       "Essa declaração está marcada como uma  |Declaração final de espólio | e não pode, "
       "portanto, ser uma de Saída definitiva"},
      {107,
       {{"TEMRURAL", Value("S")}, {"TIPO_LANCA", Value(0)}},
       "Esse cadastro só é necessário para o|Livro Caixa Digital do Produtor Rural (LCDPR)"},
      {109,
       {{"TEMRURAL", Value("S")}, {"TIPO_LANCA", Value(0)}},
       "Esse arquivo só é gerado para quem usa o|Livro Caixa Digital do Produtor Rural (LCDPR)"},
  };
  for (const Case& c : cases) {
    decl.put("TEMRURAL", Value("N"));
    for (const auto& [name, value] : c.values) decl.put(name, value);
    decl.put("TELA", Value(0));
    EXPECT_EQ(boxes_of(1, [&] { MENUCOMUM(c.code); }), c.message) << c.code;
    EXPECT_EQ(number_value(var::TELA), 0) << c.code;
  }
}

TEST_F(DeclarationWindow, MenuChoiceIsRefusedDuringACapitalGain) {
  decl.put("NOGANHO", Value("S"));
  EXPECT_EQ(boxes_of(1, [] { MENUOPC(61, Value(0)); }),
            "Termine o ganho de capital para mudar de tela");
  EXPECT_EQ(number_value(var::TELA), 0);
}

TEST_F(DeclarationWindow, JointDeclarationHasNoSpousePage) {
  // A dependants copy with the spouse (code 11) under another CPF than CPFCONJU.
  ASSERT_NO_FATAL_FAILURE(open_dependants_copy());
  ASSERT_TRUE(areas.current()->append_blank());
  ASSERT_TRUE(areas.current()->put("CODIDEPEN", Value(11)));
  ASSERT_TRUE(areas.current()->put("CPFDEPEN", Value("22222222222")));
  decl.put("CPFCONJU", Value("33333333333"));
  decl.put("I9_4", Value("S"));
  decl.put("I13_2C", Value(1500.0));

  EXPECT_EQ(boxes_of(2, [] { MENUCOMUM(56); }),
            "Essa declaração é uma declaração em conjunto!|Os valores dos rendimentos devem ser "
            "lançados|nos campos reservados para os dependentes");
  EXPECT_EQ(text_value(var::I9_4), "N");
  EXPECT_EQ(text_value(var::I9_5), "N");
  EXPECT_EQ(number_value(var::I13_2C), 0);
  EXPECT_EQ(number_value(var::TELA), 0);
  EXPECT_TRUE(device.script_done());  // both boxes were shown: the CPF warning first
}

TEST_F(DeclarationWindow, MenusBuiltAfterADependantIsTypedOfferHisItems) {
  ASSERT_NO_FATAL_FAILURE(open_dependants_copy());
  auto gain_codes = [] {
    std::vector<int> bar = codes_of(top_bar_tree(current_menu_flags()));
    for (int& code : bar) code = code == 861 || code == 862 ? 86 : code;
    return std::pair{codes_of(native_menu_tree(current_menu_flags())), bar};
  };
  {
    const auto [native, bar] = gain_codes();
    EXPECT_FALSE(has(native, 13));
    EXPECT_FALSE(has(bar, 85));
  }
  // A dependant typed on page 4, no menu choice since: the next menus count him.
  ASSERT_TRUE(areas.current()->append_blank());
  ASSERT_TRUE(areas.current()->put("CODIDEPEN", Value(21)));
  ASSERT_TRUE(areas.current()->put("NOMEDEPEN", Value("FILHO")));
  decl.put("QTD_DEP", Value(0));
  const auto [native, bar] = gain_codes();
  for (int code : {13, 14, 22, 85, 86, 87, 88, 94, 95, 96}) {
    EXPECT_TRUE(has(native, code)) << "native " << code;
  }
  for (int code : {85, 86, 87, 88, 94, 95, 96}) EXPECT_TRUE(has(bar, code)) << "bar " << code;
  EXPECT_EQ(number_value(var::QTD_DEP), 1);
}

// A page that only follows the page protocol, as the page loop sees every page: it notes
// which page and option code it was run with and what the top row showed, then waits for
// a key. A page key (run through its binding) ends it with the page that key chose; Esc,
// Tab, Shift+Tab, PgUp, PgDn and Enter end it on that key; any other key is ignored.
struct ProtocolPages {
  struct Visit {
    int page;
    int code;
    std::string top_row;
  };
  std::vector<Visit> visits;
  PageRunner before;
  int running = 0;  // pages running now, one inside another
  int deepest = 0;

  explicit ProtocolPages(term::Terminal& term) {
    before = set_page_runner([this, &term](int page) {
      visits.push_back(
          {page, static_cast<int>(number_value(var::OPCIR_1)), term.dump(0, 0, 0, 79)});
      deepest = std::max(deepest, ++running);
      struct Ended {
        int& running;
        ~Ended() { --running; }
      } ended{running};
      RT().vars.assign("ULTTECLA", Value(0));
      const auto end_on = [](int key) {
        return PageEnd{.key = key,
                       .page_chosen = flag_value(var::TECLAMUDA),
                       .page = static_cast<int>(number_value(var::TELA)),
                       .code = static_cast<int>(number_value(var::OPCIR_1))};
      };
      for (;;) {
        const int key = term.inkey(0);
        if (SETKEYEVAL(key)) {
          if (flag_value(var::TECLAMUDA) || flag_value(var::LSAI))
            return end_on(static_cast<int>(number_value(var::ULTTECLA)));
          continue;
        }
        switch (key) {
          case K_ESC:
          case K_TAB:
          case K_SH_TAB:
          case K_PGUP:
          case K_PGDN:
          case K_ENTER: return end_on(key);
          default: break;
        }
      }
    });
  }
  ~ProtocolPages() { set_page_runner(std::move(before)); }
  std::vector<std::pair<int, int>> walked() const {
    std::vector<std::pair<int, int>> out;
    for (const Visit& v : visits) out.emplace_back(v.page, v.code);
    return out;
  }
};

TEST_F(DeclarationWindow, PageKeysWalkThePages) {
  decl.put("PVEZ", Value(true));
  decl.put("OPCIR_1", Value(61));
  CHAMA_SET();
  ProtocolPages pages(term);
  device.keys({K_TAB,     // the new taxpayer's identification goes on to page 1
               'x',       // not a key that ends a page
               K_PGDN,    // 1 -> its accumulated income
               K_PGDN,    // -> 2
               K_SH_TAB,  // 2 -> the accumulated income
               K_F5,      // page key: assets and debts
               K_F12,     // no rural activity: the calculation page
               K_TAB,     // 7 -> 10
               K_ALT_F7,  // page key: payments
               K_TAB,     // payments -> assets
               K_ESC});
  GIRO(6);
  LIMPA_SET();
  EXPECT_EQ(pages.walked(), (std::vector<std::pair<int, int>>{{6, 61},
                                                              {1, 11},
                                                              {1, 12},
                                                              {2, 21},
                                                              {1, 12},
                                                              {5, 51},
                                                              {7, 71},
                                                              {10, 72},
                                                              {4, 43},
                                                              {5, 51}}));
  // The accumulated income was shown as what it is: the holder's RRA rows.
  EXPECT_EQ(text_value(var::I1_1), "A");
  EXPECT_FALSE(flag_value("PVEZ"));
  EXPECT_EQ(number_value(var::TELANT), 5);
  EXPECT_TRUE(device.script_done());
}

// A menu choice made while a page waits for a key takes that page's place: the page ends
// and the page loop goes on with the choice, instead of running it inside the page that
// waits. Nothing is left open underneath, so the leave key still leaves, and the choice's
// presets wait until the page that showed the old values has ended.
TEST_F(DeclarationWindow, MenuChoiceWhileAPageRunsTakesItsPlace) {
  CHAMA_SET();
  ProtocolPages pages(term);
  // Clicks on the menu bar run their item inside the key wait of the page, from the hook
  // that follows every key: these keys stand for the clicks.
  std::string kind_while_page_ran;
  term.set_after_key_hook([&](int key) {
    switch (key) {
      case K_CTRL_F1: MENUOPC(58, Value(0)); return 0;    // saída Definitiva
      case K_CTRL_F2: MENUOPC(57, Value("N")); return 0;  // Espólio-Partilha
      case K_CTRL_F3:
        MENUOPC(12, Value(0));  // the accumulated income
        kind_while_page_ran = text_value(var::I1_1);
        return 0;
      default: return key;
    }
  });
  decl.put("I1_1", Value("J"));
  decl.put("OPCIR_1", Value(52));
  decl.put("ZOOM_BEM2", Value(true));
  device.keys({K_CTRL_F1, K_CTRL_F2, K_CTRL_F3, K_ALT_T});
  GIRO(23);
  term.set_after_key_hook({});
  LIMPA_SET();
  EXPECT_EQ(pages.walked(),
            (std::vector<std::pair<int, int>>{{23, 52}, {5, 58}, {5, 57}, {1, 12}}));
  EXPECT_EQ(pages.deepest, 1);
  EXPECT_EQ(kind_while_page_ran, "J");
  EXPECT_EQ(text_value(var::I1_1), "A");
  EXPECT_TRUE(flag_value(var::LSAI));
  EXPECT_EQ(decl.leave(), Leave::save);
}

// The rural key goes by the rural mark as the page that ends with it left it: the
// identification page may mark the activity, or clear it, just before the key.
TEST_F(DeclarationWindow, RuralKeyGoesByTheMarkThePageLeft) {
  struct Case {
    const char* what;
    const char* mark_before;
    const char* mark_typed;
    int key;
    std::vector<std::pair<int, int>> walked;
  };
  const Case cases[] = {
      {"marked, then F12", "N", "S", K_F12, {{6, 61}, {12, 101}}},
      {"marked, then Alt+F2", "N", "S", K_ALT_F2, {{6, 61}, {12, 101}}},
      {"cleared, then F12", "S", "N", K_F12, {{6, 61}, {7, 71}}},
      {"cleared, then Alt+F2", "S", "N", K_ALT_F2, {{6, 61}, {7, 71}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    decl.put("TEMRURAL", Value(c.mark_before));
    decl.put("OPCIR_1", Value(61));
    decl.put("LSAI", Value(false));
    CHAMA_SET();
    ProtocolPages pages(term);
    // The key stands for the answer typed into the page's rural field.
    term.set_after_key_hook([&](int key) {
      if (key != K_CTRL_F1) return key;
      decl.put("TEMRURAL", Value(c.mark_typed));
      return 0;
    });
    device.keys({K_CTRL_F1, c.key, K_ESC});
    // Without a box: a rural page without rural activity would tell so.
    EXPECT_EQ(boxes_of(0, [] { GIRO(6); }), "");
    term.set_after_key_hook({});
    LIMPA_SET();
    EXPECT_EQ(pages.walked(), c.walked);
    EXPECT_TRUE(device.script_done());
  }
}

TEST_F(DeclarationWindow, BalancePageIsNeverThePageBefore) {
  CHAMA_SET();
  ProtocolPages pages(term);
  device.keys({K_TAB, K_ESC});  // 7 -> 10, then the balance page is left
  decl.put("OPCIR_1", Value(71));
  GIRO(7);
  LIMPA_SET();
  EXPECT_EQ(pages.walked(), (std::vector<std::pair<int, int>>{{7, 71}, {10, 72}}));
  EXPECT_EQ(number_value(var::TELANT), 7);
}

TEST_F(DeclarationWindow, TopBarRunsTheChosenPage) {
  RT().vars.assign("OPCIRPF", Value("N"), Where::program);
  RT().vars.assign("STATRAVA", Value(99), Where::program);
  CHAMA_SET();
  ProtocolPages pages(term);
  constexpr int kMarker = K_ALT_F12;
  std::vector<std::string> screens;
  std::string bottom_row;
  decl.put("CPF", Value("52998224725"));
  decl.put("NOMECONTR", Value("ANA PAULA"));
  term.set_after_key_hook([&](int key) {
    if (key != kMarker) return key;
    screens.push_back(term.dump(0, 0, 5, 79));
    bottom_row = term.dump(24, 0, 24, 79);
    return 0;
  });
  // F1 is the shortcut of the holder's income; Esc ends the page, the next one closes the
  // pull-down the bar opens with, Esc on the bar asks to end the declaration and Enter
  // answers yes once the question shows (an Enter typed before it would be dropped).
  device.keys({kMarker, K_F1, K_ESC, K_ESC, K_ESC});
  device.pause(200);
  device.key(K_ENTER);
  declaration_menu_loop(1);
  LIMPA_SET();
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0].substr(0, screens[0].find('\n', 1)),
            "\n p.Jur  p.Fis  isEnto  dePendente  Bem  Iden.  Cálculo  Ganho  Ajuda  sAi");
  // The bar takes the top row: the declaration's title stands on the bottom row.
  EXPECT_NE(bottom_row.find("CPF:529.982.247-25 - ANA PAULA"), std::string::npos) << bottom_row;
  ASSERT_EQ(pages.walked(), (std::vector<std::pair<int, int>>{{1, 11}}));
  // While a page runs the top row shows the page keys.
  EXPECT_NE(pages.visits[0].top_row.find(
                "1=PJ 2=PF 3=Ise 4=Pgto 5=Bem 6=Iden 7=Cal 8=GCap 9=RVar 10=Balan"),
            std::string::npos)
      << pages.visits[0].top_row;
  EXPECT_TRUE(flag_value(var::LSAI));
  EXPECT_EQ(text_value(var::I1_1), "J");
  EXPECT_EQ(text_value(var::I1_11), "S");
}

TEST_F(DeclarationWindow, CashBookAccountantRefusesAWrongCpfAndEscUndoes) {
  decl.put("TEMRURAL", Value("S"));
  decl.put("TIPO_LANCA", Value(2));
  decl.put("NOME_CONT", Value(PADR("JOSE CONTADOR", 50)));
  decl.put("CPFCNPJ_CO", Value(std::string(18, ' ')));
  device.keys({K_CTRL_Y});  // the name emptied
  device.type("MARIA");
  device.keys({K_ENTER});
  device.type("12345678901");              // a CPF with wrong check digits
  device.keys({K_ENTER, K_ENTER, K_ESC});  // refused: the box, then Esc leaves the form
  clear_box();
  MENUCOMUM(108);
  EXPECT_NE(last_box().find("CPF"), std::string::npos) << last_box();
  EXPECT_EQ(TRIM(text_value("NOME_CONT")), "JOSE CONTADOR");
  EXPECT_TRUE(device.script_done());
}

TEST_F(DeclarationWindow, AssetGridKeysSwitchBetweenThePlainAndTheEnlargedList) {
  struct Case {
    bool enlarged;  // Alt+Z (true) or Alt+X
    int page;
    int grid;
    bool changes;
    int next_page;
    int next_code;
  };
  const Case cases[] = {
      {true, 5, 5, true, 22, 54},                               // asset grid: enlarged assets
      {true, 5, 31, true, 22, 55},                              // debt grid: enlarged debts
      {false, 5, 30, true, 23, 52},                             // only the assets
      {false, 5, 6, true, 23, 53},                              // only the debts
      {true, 22, 5, true, 5, 51},                               // back to page 5
      {false, 23, 6, true, 5, 51},  {true, 5, 0, false, 0, 0},  // no grid on the page
      {true, 7, 5, false, 0, 0},                                // not an asset page
  };
  for (const Case& c : cases) {
    decl.put("TELA", Value(c.page));
    decl.put("OPC", Value(c.grid));
    decl.put("OPCIR_1", Value(0));
    EXPECT_EQ(c.enlarged ? MUDATEL12() : MUDATEL14(), c.changes) << c.page << "/" << c.grid;
    if (!c.changes) continue;
    EXPECT_EQ(number_value(var::TELA), c.next_page) << c.page << "/" << c.grid;
    EXPECT_EQ(number_value(var::OPCIR_1), c.next_code) << c.page << "/" << c.grid;
  }
}

// At the native bar a page key starts its page: one pressed before the bar is shown
// (F2) and one pressed at the bar (F5; F12 without rural activity goes to the calculation
// page). Esc leaves each page for the bar, and Alt+T leaves the declaration saving it.
TEST_F(DeclarationWindow, PageKeysAtTheNativeBarStartTheirPages) {
  RT().vars.assign("STATRAVA", Value(99), Where::program);
  CHAMA_SET();
  ProtocolPages pages(term);
  device.keys({K_F2, K_ESC, K_F5, K_ESC, K_F12, K_ESC, K_ALT_T});
  EXPECT_EQ(declaration_menu_loop(1), Leave::save);
  LIMPA_SET();
  EXPECT_EQ(pages.walked(), (std::vector<std::pair<int, int>>{{2, 21}, {5, 51}, {7, 71}}));
  EXPECT_TRUE(device.script_done());
}

TEST_F(DeclarationWindow, StayingInTheDeclarationAsksOnce) {
  RT().vars.assign("STATRAVA", Value(99), Where::program);
  CHAMA_SET();
  // The id of the native item that ends the declaration.
  MENU_IRJAN();
  std::function<int(const std::vector<std::shared_ptr<LMenuItem>>&)> find_end =
      [&](const std::vector<std::shared_ptr<LMenuItem>>& items) {
        for (const auto& i : items) {
          if (i->cPrompt == cp1252("&Fim da declaração")) return i->nSequence;
          if (int id = find_end(i->aItems)) return id;
        }
        return 0;
      };
  const int end_item = find_end(LMENULAST()->aItem());
  ASSERT_GT(end_item, 1000);
  // The end item asks; "Não" stays, and the Esc the request pushed for a page does not
  // ask again. Then Alt+T leaves saving without a question.
  device.choose(end_item);
  device.pause(200);  // the answer typed once the question shows
  device.keys({'n', K_ALT_T});
  clear_box();
  // The window says how it ended: left with a save.
  EXPECT_EQ(declaration_menu_loop(1), Leave::save);
  LIMPA_SET();
  EXPECT_TRUE(flag_value(var::LSAI));
  EXPECT_EQ(TRIM(text_value("CIGNORE")), "S");
  EXPECT_NE(last_box().find("Termina a Declaração?"), std::string::npos) << last_box();
  EXPECT_TRUE(device.script_done());
}

TEST_F(DeclarationWindow, DollarConverterUsesTheMonthsRate) {
  // March of the base year: 5.2237 reais per dollar.
  struct Case {
    int mode;
    double amount;
    int month;
    const char* result;
    double value;
  };
  const Case cases[] = {
      {1, 5223.70, 3, "VAL_DOLAR", 1000.00},  // reais typed: the dollars follow
      {2, 100.00, 1, "VAL_REAIS", 531.77},    // dollars typed, January at 5.3177
      {1, 10.00, 12, "VAL_DOLAR", 2.05},      // rounded to cents
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(ATUAVAL(c.mode, c.amount, c.month));
    EXPECT_DOUBLE_EQ(number_value(c.result), c.value) << c.mode << " " << c.month;
  }
  EXPECT_FALSE(ATUAVAL(0, 0, 13));  // a month outside 1 to 12 is refused
  EXPECT_TRUE(ATUAVAL(0, 0, 12));
}

TEST_F(DeclarationWindow, ConverterFormGivesTheReaisBack) {
  decl.put("OPC", Value(12));
  // Esc returns the amount in reais unchanged.
  device.keys({K_ESC});
  EXPECT_DOUBLE_EQ(MUDATEL13(3, 250.0), 250.0);
  // Dollars typed in the second input give the reais at the month's rate.
  device.keys({K_DOWN});
  device.type("100");
  device.keys({K_ENTER, K_ENTER});
  EXPECT_DOUBLE_EQ(MUDATEL13(1, 0.0), 531.77);
  // A month above 12 leaves the amount as it is, without a form.
  EXPECT_DOUBLE_EQ(MUDATEL13(13, 77.0), 77.0);
}

}  // namespace
}  // namespace kv
