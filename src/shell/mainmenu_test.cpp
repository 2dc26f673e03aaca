// Tests of the main menu: the tree's labels and codes (with the texts that follow the
// settings), that every item leads somewhere, and a choice made on the native menu bar
// reaching the dispatcher while the main window waits.
#include "shell/mainmenu.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "rt/named.h"
#include "rt/names.h"
#include "shell/dispatcher.h"
#include "shell/shell_test_support.h"
#include "term/keys.h"
#include "toolkit/menu.h"
#include "toolkit/pending.h"
#include "toolkit/window.h"

namespace kv {
namespace {

using test::ShellTest;

// The item at a path of labels ("&Opções|&Gravar os dados|..."), UTF-8 with the "&".
const MenuEntry* find_entry(const std::vector<MenuEntry>& entries, std::string_view path) {
  const std::size_t cut = path.find('|');
  const std::string head = cp1252(path.substr(0, cut));
  for (const MenuEntry& e : entries) {
    if (e.label != head) continue;
    if (cut == std::string_view::npos) return &e;
    return find_entry(e.items, path.substr(cut + 1));
  }
  return nullptr;
}

void walk(const std::vector<MenuEntry>& entries, const std::function<void(const MenuEntry&)>& f) {
  for (const MenuEntry& e : entries) {
    f(e);
    walk(e.items, f);
  }
}

class MainMenu : public ShellTest {};

TEST_F(MainMenu, ItemsCarryTheirCodesAndTheTextsOfTheSettings) {
  put_value(var::TEMP_SAL, Value(15));
  put_value("XDRIVE", Value("D"));
  put_value("QUERSEN", Value(true));
  put_value(var::NOMEIMP, Value("HP LaserJet"));
  const auto tree = main_menu_tree();
  struct Case {
    const char* path;
    int code, sub1, sub2;
  };
  const Case cases[] = {
      {"&Declaração|&Declaração (Alt I)", 11, 0, 0},
      {"&Declaração|e&Xclusão|Exclui &Declaração|Individual", 16, 1, 2},
      {"&Declaração|&Históricos Anteriores|Buscar ano 2023", 20, 0, 0},
      {"&Declaração|&Históricos Anteriores|Buscar ano 2019", 20, 4, 0},
      {"&Declaração|&Históricos Anteriores|Local do programa da Receita", 67, 0, 0},
      {"&Declaração|Atuali&za base dados", 19, 0, 0},
      {"&Declaração|&Terminar (Alt T)", 18, 0, 0},
      {"&Opções|&Gravar os dados|&Automático a cada 15 minutos", 26, 1, 0},
      {"&Opções|copia &Parte declaração| Rendime. P.Jurídica| CPF Original é Dependente", 31, 17,
       0},
      {"&Opções|e&Xporta Arquivo| declaração de Bens  | Separada por CPF (XML)", 32, 1, 3},
      {"&Opções|&Edita arquivos auxiliares|&Mostre ou Edita | Aux&Pag| Busca Pagamentos ", 39, 12,
       0},
      {"&Opções|&Edita arquivos auxiliares|&Retira CNPJ repetido|do Aux&Fon   ", 39, 6, 0},
      {"&Opções|&Preencher Cidades", 40, 2, 0},
      {"&Selecão|&1- O que imprimir|Etiquetas para CD  ", 41, 14, 0},
      {"&Selecão|&2 - Tipo de Folha|    Pimaco 8296   ", 42, 4, 0},
      {"&Selecão|&3 - Qual pagina|   Só a Malha fina    ", 43, 11, 0},
      {"&Selecão|&5 - Qual Impressora|HP LaserJet", 45, 1, 0},
      {"&Impressão|Número de Linhas na folha ", 54, 0, 0},
      {"&Envia p/ IRPF|Automático no fim da declaracao |NÃO - Não envia ao terminar uma declaração",
       65, 2, 0},
      {"&Cópia de Segurança|Compacta todos no D:", 72, 1, 0},
      {"&Cópia de Segurança|Fazer a cópia   |Do Dravenco 2024    |Todas Pastas  ", 71, 1, 2},
      {"&Fim", 91, 0, 0},
  };
  for (const Case& c : cases) {
    const MenuEntry* e = find_entry(tree, c.path);
    ASSERT_NE(e, nullptr) << c.path;
    EXPECT_EQ(e->code, c.code) << c.path;
    EXPECT_EQ(e->sub1, c.sub1) << c.path;
    EXPECT_EQ(e->sub2, c.sub2) << c.path;
  }
  // The password item tells what it will do, and the captions of the sheet kinds are
  // no choices.
  EXPECT_NE(find_entry(tree, "&Opções|&Senha|Retira a senha na entrada"), nullptr);
  const MenuEntry* darf = find_entry(tree, "&Selecão|&2 - Tipo de Folha|Impressão do Darf ");
  ASSERT_NE(darf, nullptr);
  EXPECT_TRUE(darf->caption());
}

TEST_F(MainMenu, EveryItemIsDispatchedOrSaysItIsNotAvailable) {
  walk(main_menu_tree(), [&](const MenuEntry& e) {
    if (e.separator || !e.items.empty() || e.caption()) return;
    if (!e.pending.empty() || e.action) return;
    EXPECT_TRUE(menu_code_handled(e.code, e.sub1))
        << utf8_from_cp1252(e.label) << " " << e.code << "/" << e.sub1;
  });
}

// The command id the menu bar gave the item at a path.
int item_id(std::string_view path) {
  auto main = LWindowMain::load();
  const std::vector<std::shared_ptr<LMenuItem>>* items = &main->oMenu->aItem();
  int id = 0;
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t cut = path.find('|', start);
    const std::string label = cp1252(path.substr(start, cut - start));
    const LMenuItem* found = nullptr;
    for (const auto& item : *items)
      if (item->cPrompt == label) found = item.get();
    if (!found) return 0;
    id = found->nSequence;
    items = &found->aItems;
    if (cut == std::string_view::npos) break;
    start = cut + 1;
  }
  return id;
}

TEST_F(MainMenu, AChoiceOnTheMenuBarRunsItsCodeAndTheWaitEndsWithEsc) {
  refresh_main_menu();
  const int id = item_id("&Impressão|Número de Linhas na folha ");
  ASSERT_GT(id, 1000);
  device.choose(id);
  device.type("70");
  device.keys({K_ENTER, K_ENTER, K_ESC});
  MENUCOMMAND(0);
  EXPECT_EQ(last_box("|"), "Número esta fora dos limites. Assumido 60");
  EXPECT_EQ(number_value("NROLINHAS"), 60);
  EXPECT_EQ(number_value(var::OPCAO_1), 54);
  // The bar is still there for the next wait, with the same items.
  EXPECT_EQ(item_id("&Impressão|Número de Linhas na folha "), id);
}

}  // namespace
}  // namespace kv
