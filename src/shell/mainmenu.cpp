// The main menu tree, one entry per item as the office sees it, turned into the main
// window's native menu bar; every item runs MENUSELECT with its code and the bar is then
// rebuilt, so the texts that show settings (password, autosave minutes, printer, drive,
// print selection) always tell the current values.
#include "shell/mainmenu.h"

#include <memory>

#include "import/window.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/text.h"
#include "shell/agenda.h"
#include "shell/colours.h"
#include "shell/dispatcher.h"
#include "shell/password.h"
#include "storage/settings.h"
#include "term/keys.h"
#include "toolkit/menu.h"
#include "toolkit/pending.h"
#include "toolkit/tkstate.h"
#include "toolkit/window.h"

namespace kv {
namespace {

// Builds a leaf that add_entries wires to run_menu_code with these three numbers. The label is a
// literal of this source and goes through cp1252, so text that is already native must go through
// native_item instead, or it would be converted twice. A sub code left out is 0, and 0 reaches
// MENUSELECT like any other value.
MenuEntry item(std::string_view label, int code, int sub1 = 0, int sub2 = 0) {
  return MenuEntry{.label = cp1252(label), .code = code, .sub1 = sub1, .sub2 = sub2};
}
// An item whose label is already native text (made from settings).
MenuEntry native_item(std::string label, int code, int sub1 = 0) {
  return MenuEntry{.label = std::move(label), .code = code, .sub1 = sub1};
}
// Builds a group that opens a submenu and runs nothing itself. The list is taken by value and
// moved in, so a caller that still needs its list passes it as it is, and one that has finished
// with it moves it.
MenuEntry sub(std::string_view label, std::vector<MenuEntry> items) {
  return MenuEntry{.label = cp1252(label), .items = std::move(items)};
}
// Builds a leaf that calls a function directly and carries no code, so MENUSELECT never sees it.
// The bar is still rebuilt afterwards, because add_entries puts the refresh behind the action.
MenuEntry run(std::string label, std::function<void()> action) {
  return MenuEntry{.label = cp1252(label), .action = std::move(action)};
}
// Has neither code, action nor items, which leaves it as a heading between the choices of a
// submenu.
MenuEntry caption(std::string_view label) { return MenuEntry{.label = cp1252(label)}; }
// The label stays empty; add_entries looks at the flag before anything else in the entry.
MenuEntry separator() { return MenuEntry{.separator = true}; }

// Builds the declaration group. The history items share code 20, and their first sub code says how
// far back to go: 0 for the previous year itself, 1 to 4 for the years before it, 5 for the last
// five together, 6 to look at the results.
std::vector<MenuEntry> declaration_menu() {
  const std::string previous = text_value(var::CANOANTER);
  std::vector<MenuEntry> history = {item("Buscar ano 20" + previous, 20, 0)};
  // The label and the sub code come from the same counter, so they cannot drift apart. With "24"
  // in CANOANTER the entries read 2023, 2022, 2021 and 2020 and carry 1, 2, 3 and 4. STRZERO keeps
  // two digits, so 9 becomes "09" behind the fixed "20".
  for (int back = 1; back <= 4; ++back)
    history.push_back(item("Buscar ano 20" + STRZERO(VAL(previous) - back, 2), 20, back));
  // The elements of a braced list are const, so each one is copied into the loop variable, and it
  // is that copy which is moved into the vector.
  for (MenuEntry e : {item("Buscar os últimos 5 anos", 20, 5), item("Observar resultados", 20, 6),
                      separator(), item("Local do programa da Receita", 67)})
    history.push_back(std::move(e));
  // The code decides what runs, not the place in the list: 20 stands before 19, and 18 comes last.
  // Items may be moved freely as long as each keeps its numbers.
  return {
      item("&Declaração (Alt I)", 11),
      item("&Lancamentos", 12),
      item("&Conferência", 13),
      // The cloud items are the import window's (its cloud client is a registered hook).
      sub("&Nimbora", {run("&Acesso a Nuvem", [] { SEL_ITEM(26, 2); }),
                       sub("&Cadastros na Nuvem",
                           {run("&Cadastro Gerenciador", [] { SEL_ITEM(26, 3); }),
                            run("&Cadastro de Clientes", [] { SEL_ITEM(26, 5); }),
                            run("&Senha inicial do Cliente", [] { SEL_ITEM(26, 6); })})}),
      item("&Agenda", 14),
      item("&Pastas", 15),
      sub("e&Xclusão",
          {sub("Exclui &Declaração", {item("Varios    ", 16, 1, 1), item("Individual", 16, 1, 2)}),
           item("Exclui somente o &ZUT", 16, 2, 1),
           item("&Recupera declaração Excluida recentemente", 16, 3)}),
      item("&Importação", 17),
      sub("&Históricos Anteriores", std::move(history)),
      separator(),
      item("Atuali&za base dados", 19),
      separator(),
      item("&Terminar (Alt T)", 18),
  };
}

// Builds the options group. The password verb and the autosave minutes are read here and baked
// into the labels, so a change to either shows only after the tree has been built again.
std::vector<MenuEntry> options_menu() {
  // Chooses only the verb, "Retira" when the flag is set and "Coloca" when it is not; the item
  // calls POE_TIRA_SEN(1) in both cases.
  const bool password = flag_value("QUERSEN");
  const std::string minutes = STR(number_value(var::TEMP_SAL), 2);
  std::vector<MenuEntry> colours;
  // Raised inside the lambda's capture, so each action keeps its own number: the first label calls
  // MODCOR(1), the seventh MODCOR(7). The order of the labels is therefore part of the meaning,
  // and a label put in the middle would shift the numbers after it.
  int role = 0;
  for (const char* label :
       {" &Texto              ", " &Contorno das telas ", " &Item Escolhido     ",
        " &Entr. de dados     ", " &Mensagens          ", " &Help e Avisos      ",
        " &Fundo Geral        "})
    colours.push_back(run(label, [role = ++role] { MODCOR(role); }));
  const std::vector<MenuEntry> owner_or_dependant = {item(" CPF Original é Titular ", 31, 2),
                                                     item(" CPF Original é Dependente", 31, 15)};
  // Sub codes here do not follow the order on screen. Under code 31 the dependant choices carry
  // 15, 16 and 17 beside the holder choices 2, 4 and 5, so numbering the items again by position
  // would make them run something else.
  return {
      item("&Local de trabalho", 21),
      sub("&Transfere declaração",
          {item("Seleção &Manual ", 22, 1), item("Seleção por &Status", 22, 2),
           item("Seleção por &Data/Hora", 22, 3)}),
      sub("&Senha", {run(std::string(password ? "Retira" : "Coloca") + " a senha na entrada",
                         [] { POE_TIRA_SEN(1); }),
                     run("Altera a senha atual", [] { POE_TIRA_SEN(2); })}),
      sub("&Mudar as cores", std::move(colours)),
      // The fee rates and the bank slips made from the fees, in one place: the rates first.
      sub("&Valores a Cobrar", {item("&Valores a Cobrar                 ", 25), separator(),
                                item("&Conta de cobrança (boletos)      ", 33, 1),
                                item("Boleto &Digitado                  ", 33, 2),
                                item("Boletos dos &Honorários combinados", 33, 3),
                                item("&Edita os Boletos                 ", 33, 4),
                                item("Arquivo de &Remessa dos boletos   ", 33, 5)}),
      sub("&Gravar os dados",
          {item("&Automático a cada " + minutes + " minutos", 26, 1),
           item("&Manual usando Alt W", 26, 2), item("&Somente no final ", 26, 3)}),
      sub("status da &Declaração",
          {item(" Alterar situação ", 27, 1), item(" Cadastrar status ", 27, 2),
           item(" Trava alteração  ", 27, 3)}),
      sub("&SELIC", {item("cadastro &SELIC", 28, 1), item("&Ultimos 12 meses", 28, 2)}),
      item("&Reindexar Dados", 29),
      item("Mudar C&PF", 30),
      sub("copia &Parte declaração",
          {item(" Toda a declaração  ", 31, 1), sub(" Declaração dos Bens ", owner_or_dependant),
           item(" Declaração das Dívidas", 31, 3),
           sub(" Livro Caixa P. Física ", {item(" CPF Original é Titular ", 31, 4),
                                           item(" CPF Original é Dependente", 31, 16)}),
           sub(" Rendime. P.Jurídica", {item(" CPF Original é Titular ", 31, 5),
                                        item(" CPF Original é Dependente", 31, 17)}),
           item(" Pagamentos         ", 31, 6), item(" Ganho de capital   ", 31, 7),
           item(" Renda Variavel     ", 31, 8), separator(), item(" Bens do Espólio    ", 31, 9),
           separator(), item(" Toda Atividade Rural", 31, 10),
           item(" Bens da A. Rural    ", 31, 11), item(" Dívidas da A. Rural ", 31, 12),
           item(" Livro Caixa Rural   ", 31, 13), item(" Imóveis Rurais      ", 31, 14)}),
      sub("e&Xporta Arquivo",
          {sub(" declaração de Bens  ", {item(" declaração Total (TXT)", 32, 1, 1),
                                         item(" Separada por CPF (TXT)", 32, 1, 2),
                                         item(" Separada por CPF (XML)", 32, 1, 3)}),
           item(" declaração de Dívidas ", 32, 2, 1), item(" Pagamentos       ", 32, 3, 1),
           item(" Cadastro         ", 32, 4, 1), separator(), item(" Bens Rurais      ", 32, 5, 1),
           item(" díVidas Rurais   ", 32, 6, 1), item(" Imóveis Rurais   ", 32, 7, 1)}),
      sub("&E-mail", {item("Configura Email ", 34, 1), item("Prepara o Email", 34, 2),
                      item("Envia o Email", 34, 3)}),
      sub("&Ajustes da Tela",
          {item("&Menus na declaração", 36, 1), item("&Fechando uma declaração", 36, 2)}),
      sub("&Edita arquivos auxiliares",
          {sub("&Mostre ou Edita ", {sub(" Aux&Banco ", {item(" Edita Aux&Banco ", 39, 1),
                                                         item(" Busca os Bancos ", 39, 11)}),
                                     sub(" Aux&Pag", {item(" Edita Aux&Pag ", 39, 7),
                                                      item(" Busca Pagamentos ", 39, 12)}),
                                     item(" Aux&Fon   ", 39, 5), item(" Corrige banco", 39, 8)}),
           sub("&Retira CNPJ repetido",
               {item("do Aux&Banco ", 39, 2), item("do Aux&Fon   ", 39, 6)}),
           item("&Trasnfere CNPJ  AuxFon->Auxbanco", 39, 3),
           item("&Transfere CNPJ  AuxBanco->AuxFon ", 39, 4)}),
      item("&Ver Atualização", 35),
      item("Retira R$0,01 tela F1", 37),
      sub("Enviar Celular e Email para IRPF",
          {item("Enviar Todos", 38, 1), item("Não Enviar ", 38, 2)}),
      item("Buscar CEP", 40, 1),
      item("&Preencher Cidades", 40, 2),
      item("&Lançar Rendimentos na F1", 40, 3),
  };
}

// Builds the print selection group. Several of its texts are whole labels read from settings,
// already native, and so they go through native_item.
std::vector<MenuEntry> selection_menu() {
  std::vector<MenuEntry> what;
  const char* kWhat[] = {"IRenda modo Receita", "IRenda modo  Dravenco  ", "Atividade Rural    ",
                         "Livro caixa Rural  ", "Darfes             ",     "Ganho de capital   ",
                         "Renda variável     ", "carta Personalizada",     "Avisos e N.Pessoais",
                         "Livro caixa Normal ", "Valores a cobrar   ",     "Cadastro           ",
                         "Comprovante rendime", "Etiquetas para CD  ",     "relatório Usuário  ",
                         "Histórico anterior "};
  // The position in the array gives the sub code, from 1 for the first label to 16 for the last.
  // The bound is written out, so it must change together with the array, and a new label belongs
  // at the end if the others are to keep their numbers.
  for (int i = 0; i < 16; ++i) what.push_back(item(kWhat[i], 41, i + 1));

  std::vector<MenuEntry> pages = {caption("Escolha para o IR  ")};
  // Page names come from a list that counts from 1, and the same index serves as sub code. They
  // are joined to plain spaces and not passed through cp1252, since the list holds native text.
  for (int i = 1; i <= 11; ++i)
    pages.push_back(native_item("   " + list_item(var::NOMEPAGR, i), 43, i));
  // These reuse numbers of the pages above: the first page, "Todas páginas" and "Folha única" all
  // arrive at MENUSELECT as 43, 1, 0. The arguments alone cannot tell which of them was clicked.
  for (MenuEntry e : {caption("Escolha para o ZUT  "), item("   Todas páginas ", 43, 1),
                      item("   só a página 1 ", 43, 2), item("   só a página 2 ", 43, 3),
                      caption("Outros Itens  "), item("   Folha única", 43, 1)})
    pages.push_back(std::move(e));

  // The sheet types under code 42 also start again at 1 below each heading. The printer name is
  // the one setting here converted from cp850; the ITEM texts are used as they are.
  return {
      sub("&1- O que imprimir", std::move(what)),
      sub("&2 - Tipo de Folha",
          {caption("Impressão do Imposto /Outros"), item("    na Folha avulsa  ", 42, 1),
           caption("Impressão do Darf "), item("    na Folha Avulsa       ", 42, 1),
           item("    no Sicalc Web Receita ", 42, 2), item("    no Papel pre-impresso ", 42, 3),
           caption("Impressão do cadastro "), item("    Em Etiquetas     ", 42, 1),
           item("    Na Folha avulsa  ", 42, 2), caption("Impressão das Etiquetas do CD"),
           item("    8 Eti. 116x37 ", 42, 1), item("    12 Eti. 90x24 ", 42, 2),
           item("    2*5 Eti.70x50 ", 42, 3), item("    Pimaco 8296   ", 42, 4)}),
      sub("&3 - Qual pagina", std::move(pages)),
      sub("&4 - Quem imprimir", {item("Individual       ", 44, 1), item("Vários           ", 44, 2),
                                 item("Todos            ", 44, 3), item("todas Pastas     ", 44, 4),
                                 item("Grupo selecionado", 44, 5)}),
      sub("&5 - Qual Impressora", {native_item(cp850_to_cp1252(text_value(var::NOMEIMP)), 45, 1)}),
      native_item(text_value("ITEM6A"), 46, 1),
      native_item(text_value("ITEM6B"), 46, 2),
      native_item(text_value("ITEM6C"), 46, 3),
      native_item(text_value("ITEM7"), 47, 1),
      item("Mostra a Selecao", 48, 1),
  };
}

std::vector<MenuEntry> backup_menu() {
  const std::string year = text_value(var::CANOATUAL);
  const std::string drive = text_value("XDRIVE");
  return {
      sub("Fazer a cópia   ",
          {sub("Do Dravenco 20" + year + "    ",
               {item("Só uma pasta  ", 71, 1, 1), item("Todas Pastas  ", 71, 1, 2)}),
           item("Da Receita 20" + year, 71, 2, 1)}),
      native_item("Compacta todos no " + drive + ":", 72, 1),
      sub("Compacta uma Pasta",
          {item("Do Dravenco 20" + year, 73, 1), item("Da Receita 20" + year, 73, 2)}),
      separator(),
      sub("Recuperar a cópia",
          {item("Do Dravenco 20" + year, 74, 1), item("Da Receita 20" + year, 74, 2)}),
      native_item("Descompacta todos do " + drive + ":", 75, 1),
      sub("Descompacta uma Pasta",
          {item("Do Dravenco 20" + year, 76, 1), item("Da Receita 20" + year, 76, 2)}),
      separator(),
      item("Informa o processador", 77),
  };
}

// Turns entries into native items in list order, calling itself for each submenu on the same menu
// object. The first matching test wins, so an entry that has items is a submenu even if it also
// holds a code or an action. The callbacks copy what they need, because the tree is usually a
// temporary that is gone before the first click.
void add_entries(LMenu& menu, const std::vector<MenuEntry>& entries) {
  for (const MenuEntry& e : entries) {
    if (e.separator) {
      menu.separator();
    } else if (!e.items.empty()) {
      // Entries added from here on land in this submenu until endMenu, so the two calls must stay
      // paired around the recursion. A group with an empty list does not get here and falls to the
      // tests below.
      menu.subMenu(e.label);
      add_entries(menu, e.items);
      menu.endMenu();
    } else if (e.caption()) {
      // A heading gets an empty callback and false as its last argument, so choosing it could run
      // nothing.
      menu.menuItem(
          e.label, [](LMenuItem&, LDialog*) {}, false);
    } else if (e.action) {
      menu.menuItem(e.label, [action = e.action](LMenuItem&, LDialog*) {
        // The refresh comes second so that the new labels show what the action has just changed.
        // It replaces the bar this very callback was started from.
        action();
        refresh_main_menu();
      });
    } else if (!e.pending.empty()) {
      // Only shows the notice with the entry's text; no setting changes, so the bar is left as it
      // is.
      menu.menuItem(e.label,
                    [what = e.pending](LMenuItem&, LDialog*) { show_not_available(what); });
    } else {
      // Captures the three numbers by value and not the entry, and leaves the rebuild to
      // run_menu_code.
      menu.menuItem(e.label, [code = e.code, s1 = e.sub1, s2 = e.sub2](LMenuItem&, LDialog*) {
        run_menu_code(code, s1, s2);
      });
    }
  }
}

// Replaces the bar of the main window with one made from the tree. Without a main window it does
// nothing, so a refresh asked for at such a time is simply dropped.
void install_menu(const std::vector<MenuEntry>& tree) {
  auto main = LWindowMain::load();
  if (!main) return;
  term::Terminal& t = toolkit_terminal();
  // The menu whose item is running stays alive until its action returns (LMenu::event
  // holds it); only its native bar is dropped here.
  const int old_bar = main->oMenu ? main->oMenu->nMenu() : 0;
  // The old bar's number has to be read before this, while main->oMenu still refers to the old
  // menu.
  auto menu = LMenu::New(main);
  add_entries(*menu, tree);
  menu->create();
  // Dropped only after the new bar has been created, so the replacement exists before the old one
  // goes. A number of 0 means there was no earlier bar to drop.
  if (old_bar > 0) t.destroy_menu(old_bar);
}

}  // namespace

// Reads the settings afresh on each call, so a tree kept from earlier may show old values. Two
// items appear in two places on purpose of reach, with the same numbers: 48, 1 here and in the
// selection group, 67 here and in the history submenu.
std::vector<MenuEntry> main_menu_tree() {
  return {
      sub("&Declaração", declaration_menu()),
      sub("&Opções", options_menu()),
      sub("&Selecão", selection_menu()),
      sub("&Impressão", {item("Imprime os itens selecionados", 51), item("Mostra a Selecao", 48, 1),
                         separator(), item("Imprime a última impressão NAO-DOS", 52),
                         item("Edita Cartas", 53), item("Número de Linhas na folha ", 54)}),
      sub("&Envia p/ IRPF",
          {item("Somente um contribuinte selecionado", 61), item("Todos Cpfs selecionados ", 62),
           item("Todos os CPFs da pasta atual", 63), separator(),
           sub("Envia ao terminar só a declaracão com status escolhido",
               {item("SIM - Envia para a receita só com o status indicado", 64, 1),
                item("NÃO - Não envia ao terminar com o status indicado", 64, 2)}),
           sub("Automático no fim da declaracao ",
               {item("SIM - Envia para a receita ao terminar a declaracão", 65, 1),
                item("NÃO - Não envia ao terminar uma declaração", 65, 2)}),
           item("Muda ou não Status ao enviar", 66), separator(),
           item("Local do programa da Receita", 67), item("Recupera Declaração do IRPF ", 68)}),
      sub("&Cópia de Segurança", backup_menu()),
      item("&Fim", 91),
  };
}

void refresh_main_menu() { install_menu(main_menu_tree()); }

// Runs one item by its numbers, then rebuilds the bar whatever the item did, since nothing here
// knows which settings it touched.
void run_menu_code(int code, int sub1, int sub2) {
  MENUSELECT(code, sub1, sub2);
  refresh_main_menu();
}

// Mode 1 empties the bar and returns at once; any other mode puts the full bar up and stays in the
// wait until Esc. The bar is left in place on return.
void MENUCOMMAND(int mode) {
  if (mode == 1) {
    // An empty tree still makes and creates a menu, one without entries, and that is what takes
    // the old items away.
    install_menu({});
    return;
  }
  refresh_main_menu();
  // The wait of the main window: menu clicks reach their items through the after-key
  // hook, Alt+I and Alt+T are hot keys, Esc leaves.
  term::Terminal& t = toolkit_terminal();
  for (;;) {
    const int key = t.inkey(0);
    // Today's alarms are looked at whenever the wait gives a key back.
    VE_AGEN();
    // Tested after the alarms, so they are looked at on Esc too, and before the hot keys, so Esc
    // is not offered to them.
    if (key == K_ESC) return;
    t.run_hot_key(key);
  }
}

}  // namespace kv
