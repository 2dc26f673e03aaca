// The print run of the terminal's print selection over the chosen taxpayers.
#include "print/print.h"

#include <algorithm>
#include <filesystem>
#include <tuple>

#include "dbf/table.h"
#include "grid/grid.h"
#include "print/device.h"
#include "print/folha.h"
#include "print/letters.h"
#include "print/office_reports.h"
#include "print/printer.h"
#include "print/report.h"
#include "print/run.h"
#include "print/sheet.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/tables.h"
#include "sys/fs.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/form.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"
#include "toolkit/pending.h"
#include "toolkit/tkstate.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// The dispatcher kinds of the declaration's page choice QUEPAG (kinds 1 and 2).
std::pair<int, int> page_range(int choice) {
  switch (choice) {
    case 1:
    case 2: return {1, 6};
    case 3:
    case 4: return {1, 4};
    case 5: return {1, 1};
    case 6: return {17, 17};
    case 7: return {2, 2};
    case 8: return {3, 3};
    case 9:
    case 10: return {4, 4};
    case 11: return {5, 5};
    default: return {1, 6};
  }
}

// The numbers (BEM_NRO) of the loaded taxpayer's capital gains, the records of his
// working copy of the gains whose kind TIPO_BEM is 1, 2 or 3 (real estate, movable
// assets, participations), in the order of that copy's key; the copy stays on its row.
std::vector<int> capital_gain_numbers() {
  std::vector<std::tuple<int, int, std::string>> keys;  // BEM_NRO, RVAR_NRO, DAY_TRADE
  dbf::Table* gains = declaration().copy(table::gains);
  if (!gains) return {};
  const std::int64_t at = gains->recno();
  for (gains->go_top(); !gains->eof(); gains->skip(1)) {
    const int kind = static_cast<int>(gains->get("TIPO_BEM").as_number());
    if (kind < 1 || kind > 3) continue;
    keys.emplace_back(static_cast<int>(gains->get("BEM_NRO").as_number()),
                      static_cast<int>(gains->get("RVAR_NRO").as_number()),
                      gains->get("DAY_TRADE").as_text());
  }
  gains->go_to(at);
  std::sort(keys.begin(), keys.end());
  std::vector<int> numbers;
  for (const auto& key : keys) numbers.push_back(std::get<0>(key));
  return numbers;
}

// The closing sections of a whole declaration, once after all copies, each from a new
// page: a statement for each capital gain the taxpayer has, the variable-income
// statement, all the warnings and notes and, for a taxpayer with rural activity, its
// pages. They belong to the reports of the statements and notes, reached through their
// registered printers. False when abandoned.
bool closing_sections() {
  for (int gain : capital_gain_numbers()) {
    if (page().qlin > 0) end_page();
    AVISO(cp850(
        PADR(" Imprimindo o demostrativo do ganho de Capital nro " + std::to_string(gain), 79)));
    // A statement that printed nothing adds nothing to the file; the next gain goes on.
    static_cast<void>(print_gain_statement(gain));
    if (PAREIMP()) return false;
  }
  std::vector<int> kinds = {7, 9};
  if (text_value(var::TEMRURAL) == "S") kinds.push_back(14);
  for (int n : kinds) {
    if (page().qlin > 0) end_page();
    if (n == 9) put_value("NQUENOTA", Value(1));
    // A kind that printed nothing adds nothing to the file; the next kind goes on.
    static_cast<void>(FOLHA(n));
    if (PAREIMP()) return false;
  }
  return true;
}

// The pages of the loaded taxpayer, NRO_VIAS copies of them, the abandon check between
// pages; one taxpayer's job ends with an eject when the last page holds something.
// False when abandoned.
bool print_pages(bool one_taxpayer) {
  const int kind = int_value(var::QUEIMP);
  int first = 0;
  int last = 0;
  if (kind == 1 || kind == 2) {
    std::tie(first, last) = page_range(int_value(var::QUEPAG));
  } else if (kind == 15) {
    first = last = 16;  // the usage report of the taxpayer
  } else if (kind == 16) {
    first = last = 18;  // the declaration history
  } else {
    // A report that printed nothing adds nothing to the file; the run ends as after it.
    static_cast<void>(print_report_kind(kind));
    return !flag_value(var::CAN_IMP);
  }
  page().qlin = 0;
  const int copies = std::max(1, int_value(var::NRO_VIAS));
  for (int copy = 0; copy < copies; ++copy)
    for (int n = first; n <= last; ++n) {
      // The capital-gain statements print in the closing sections of a whole declaration;
      // only a run that starts at them prints them as a page of their own.
      if (n == 6 && first != 6) continue;
      // A kind that printed nothing adds nothing to the file; the next kind goes on.
      static_cast<void>(FOLHA(n));
      if (PAREIMP()) return false;
    }
  if ((kind == 1 || kind == 2) && first == 1 && last == 6 && !closing_sections()) return false;
  if (one_taxpayer && page().qlin > 0) print_device().eject();
  return true;
}

// A number from `lowest` to `highest` typed into the named variable in the box
// "Selecione"; `what` names it in the refusal. False on Esc.
bool ask_number(std::string_view name, std::string_view prompt, int lowest, int highest,
                std::string_view what, std::string_view title = "Selecione") {
  for (;;) {
    MensOptions box;
    box.choices = std::string(name);
    box.picture = "@z 99";
    box.width = 2;
    box.title = std::string(title);
    put_value(name, Value(std::clamp(int_value(name, lowest), lowest, highest)));
    const Value typed = MENS(4, cp850(prompt), box);
    if (LASTKEY() == K_ESC || !typed.is_number()) return false;
    const int number = static_cast<int>(typed.as_number());
    if (number >= lowest && number <= highest) {
      put_value(name, Value(number));
      return true;
    }
    error_box(cp1252("Informe ") + cp1252(what) + " de " + std::to_string(lowest) + " a " +
              std::to_string(highest) + ".");
  }
}

// A range of two numbers, the first in `first` (lowest to 99), the second in `last` (not
// below the first). False on Esc.
bool ask_range(std::string_view first, std::string_view first_prompt, std::string_view last,
               std::string_view last_prompt, int lowest, std::string_view what,
               std::string_view title = "Selecione") {
  return ask_number(first, first_prompt, lowest, 99, what, title) &&
         ask_number(last, last_prompt, int_value(first, lowest), 99, what, title);
}

// The options of the declaration printout the pages read: the company-income lines
// without amounts (IMPTUDO), the receipts or expenses of the income from individuals
// (NOQUE), the payments alone of a code range (CSOPAG "N", NDESINI, NDESFIM) and the
// assets of a range of groups or with pending findings (CSOPAG 2 or 3, NDESINI, NDESFIM).
bool ask_declaration_options() {
  const int kind = int_value(var::QUEIMP);
  const int choice = int_value(var::QUEPAG);
  put_value("IMPTUDO", Value("N"));
  if (kind == 2 && choice < 6)
    put_value(
        "IMPTUDO",
        Value(ask(cp1252("Imprime os rendimentos PJ (tela 1) mesmo sem valor?")) ? "S" : "N"));
  if (choice == 6) {
    const std::string answer = AVISOSN({cp1252("(1) - Imprime só as Receitas"),
                                        cp1252("(2) - Imprime só as despesas do L.Caixa"),
                                        cp1252("(3) - Imprime Receitas e as Despesas")},
                                       AV_123, {}, "Receitas/Despesas")
                                   .code;
    if (answer != "1" && answer != "2" && answer != "3") return false;
    put_value("NOQUE", Value(answer));
  }
  if (choice == 7) {
    const bool all = ask({cp1252(" Sim - Imprime os Isentos/Trib Exclus. e Pagamentos "),
                          cp1252(" Não - Imprime só Pagamentos podendo ser selecionado")});
    put_value("CSOPAG", Value(all ? "S" : "N"));
    if (!all && !ask_range("NDESINI", "Imprime os pagamentos do código ", "NDESFIM", "ao código ",
                           1, "um código"))
      return false;
  }
  if (choice == 8) {
    const Answer which =
        AVISOSN({" 1 - Todos os bens da declaracao ", " 2 - Alguns bens selecionados    ",
                 " 3 - Somente bens com Pendencias "},
                AV_123, {}, cp1252("Escolha o número abaixo"));
    if (which.button < 1 || which.button > 3) return false;
    put_value("CSOPAG", Value(which.button));
    if (which.button == 2 &&
        !ask_range("NDESINI", "Imprime os Bens do Grupo ", "NDESFIM", "ao Grupo ", 1, "um grupo"))
      return false;
  }
  return true;
}

// The notes of the warnings-and-notes report (NQUENOTA) and, for a run over several
// taxpayers, the range of statuses printed (QUESTAT, STAT_INIC, STAT_FINAL; one
// taxpayer's run takes every status). False on Esc.
bool ask_notes_options(bool several) {
  const Answer which =
      AVISOSN({" 1 - Todos avisos e Notas pessoais", " 2 - Somente os Avisos            ",
               " 3 - Somente as Notas Pessoais    ", " 4 - Notas c/ coluna OK prenchida "},
              AV_CAPTIONS, {"1", "2", "3", "4"}, cp1252("Escolha o número abaixo"));
  if (which.button < 1 || which.button > 4) return false;
  put_value("NQUENOTA", Value(which.button));
  put_value("QUESTAT", Value("S"));
  put_value("STAT_INIC", Value(1));
  put_value("STAT_FINAL", Value(99));
  if (!several || ask({"Sim - Todos os Estatus", cp1252("Não - Uma faixa de Estatus")}))
    return true;
  put_value("QUESTAT", Value("N"));
  return ask_range("STAT_INIC", "Do estatus ", "STAT_FINAL", "ao ", 1, "um estatus",
                   "Faixa de Estatus");
}

// The user whose sessions the usage report lists (CNOMEUSU), blank for all of them.
// False on Esc.
bool ask_usage_user() {
  put_value("CNOMEUSU", Value(SPACE(22)));
  if (ask(cp1252("Relatório de todos usuários?"))) return true;
  MensOptions prompt;
  prompt.choices = "CNOMEUSU";
  prompt.picture = "@!";
  MENS(4, cp850("Informe o nome do Usuario:"), prompt);
  return LASTKEY() != K_ESC;
}

// The person in charge the income statements name (CNOMERES), asked when none is known
// yet. False on Esc.
bool ask_person_in_charge() {
  if (!ALLTRIM(text_value("CNOMERES")).empty()) return true;
  put_value("CNOMERES", Value(SPACE(40)));
  MensOptions prompt;
  prompt.choices = "CNOMERES";
  prompt.picture = "@!";
  prompt.column = Value("C");  // the prompt and its 40 columns fill most of the row
  MENS(4, cp850("Informe nome do Responsavel: "), prompt);
  return LASTKEY() != K_ESC;
}

// The vertical offset of the pre-printed DARF form (NDESLOC), in lines. False on Esc.
bool ask_darf_offset() {
  MensOptions prompt;
  prompt.choices = "NDESLOC";
  prompt.picture = "@z 99";
  prompt.width = 2;
  put_value(var::NDESLOC, Value(std::max(0, int_value(var::NDESLOC, 0))));
  const Value typed = MENS(4, cp850("Informe deslocamento vertical: "), prompt);
  if (LASTKEY() == K_ESC) return false;
  put_value(var::NDESLOC,
            Value(typed.is_number() ? std::max(0, static_cast<int>(typed.as_number())) : 0));
  return true;
}

// Whether the status (ESTATUS) of the taxpayer's master row lies in the range asked for
// the notes (STAT_INIC to STAT_FINAL). A taxpayer not in the master is left to the
// loading, which tells it.
bool in_status_range(const std::string& cpf) {
  dbf::Table* master = open_master();
  if (!master || !seek_found(*master, Value(cpf))) return true;
  const int status = static_cast<int>(master->get("ESTATUS").as_number());
  return status >= int_value("STAT_INIC", 1) && status <= int_value("STAT_FINAL", 99);
}

// A typed group name that can become a file name, or "" when the user gave up. The
// field refuses an empty name or one that cannot name a file, and keeps the user in it.
std::string ask_group_name() {
  put_value("NOMEGRUPO", Value(std::string(20, ' ')));
  MensOptions prompt;
  prompt.choices = "NOMEGRUPO";
  prompt.picture = "@s20";
  prompt.width = 20;
  prompt.rule = [] {
    const std::string refusal = name_refusal(text_value("NOMEGRUPO"));
    if (refusal.empty()) return true;
    error_box(refusal);
    return false;
  };
  // F1 lists the groups made before; the chosen one fills the input.
  term::Terminal& t = toolkit_terminal();
  term::HotKey before = t.set_key(K_F1, [](int) {
    if (const std::string chosen = ESCOL_CART(3); !chosen.empty())
      put_value("NOMEGRUPO", Value(PADR(chosen, 20)));
  });
  const Value answer = MENS(4, cp850("Informe nome do Grupo: "), prompt);
  t.set_key(K_F1, std::move(before));
  if (LASTKEY() == K_ESC) return {};
  return ALLTRIM(answer.as_text());
}

// The marking grid of a print run: the user marks (IMPRE "S") the taxpayers of the
// folder's master to print.
void mark_taxpayers() { EDITA(53); }

}  // namespace

bool BUSGRUPO(int mode) {
  for (;;) {
    const std::string name = ask_group_name();
    if (name.empty()) return false;
    const std::string file = group_file(name);
    std::error_code look;
    const bool exists = fs::exists(fs::symlink_status(native_path(file), look));
    if (mode == 1) {
      if (exists && !ask(cp1252("Grupo já existente! Recriar?"))) continue;
      // The group is the taxpayers the user marks now.
      mark_taxpayers();
      if (!write_group(file, master_cpfs(true, false))) {
        error_box({cp1252("Não foi possível gravar o grupo"), cp850_to_cp1252(file)});
        return false;
      }
      return true;
    }
    if (!exists) {
      error_box(cp1252("Grupo não encontrado!"));
      continue;
    }
    std::vector<std::string> cpfs;
    if (!read_group(file, cpfs)) {
      error_box({cp1252("Não foi possível ler o grupo"), cp850_to_cp1252(file)});
      return false;
    }
    if (!mark_group(cpfs)) {
      error_box(cp1252("Não foi possível marcar os contribuintes do grupo"));
      return false;
    }
    return true;
  }
}

bool PEGA_CARTA() {
  put_value(var::NOMCART, Value(SPACE(12)));
  MensOptions prompt;
  prompt.choices = "NOMCART";
  prompt.picture = "@!";
  prompt.title = "informe o nome";
  MENS(0, cp1252("Tecle F1 para ver as cartas disponíveis"));
  // F1 lists the letters to choose from; the chosen one fills the input.
  term::Terminal& t = toolkit_terminal();
  term::HotKey before = t.set_key(K_F1, [](int) {
    if (const std::string chosen = ESCOL_CART(2); !chosen.empty())
      put_value(var::NOMCART, Value(PADR(chosen, 12)));
  });
  const Value typed = MENS(4, cp850("Nome da Carta:"), prompt);
  t.set_key(K_F1, std::move(before));
  MENS();
  const std::string name = LASTKEY() == K_ESC ? std::string() : ALLTRIM(typed.as_text());
  if (name.empty()) return false;
  // A letter is a text file of the program folder named by up to 8 letters, digits, "-"
  // and "_"; its name may leave ".TXT" out. Nothing else names a file, and a link at the
  // name is no letter.
  const std::string base = UPPER(name).ends_with(".TXT") ? name.substr(0, name.size() - 4) : name;
  const std::string file = base + ".TXT";
  std::error_code look;
  if (!letter_name_refusal(UPPER(base)).empty() ||
      !fs::is_regular_file(fs::symlink_status(native_path(text_value(var::ARQDEF) + file), look))) {
    error_box(cp1252("Carta não encontrada!"));
    return false;
  }
  put_value(var::NOMCART, Value(file));
  return true;
}

bool ask_run_options(bool several) {
  switch (int_value(var::QUEIMP)) {
    case 1:
    case 2: return ask_declaration_options();
    // The cash books: the month range and the book's questions (the rural one also
    // asks for the summary of all months).
    case 4:
    case 10: return ESCOLHE_COMO(int_value(var::QUEIMP) == 4 ? 2 : 1);
    case 5: return int_value(var::QUEMOD) != 3 || ask_darf_offset();
    case 8: return PEGA_CARTA();
    case 9: return ask_notes_options(several);
    case 13: return payroll_statements_made() && ask_person_in_charge();
    case 15: return ask_usage_user();
    default: return true;
  }
}

bool print_run(const std::vector<RunTaxpayer>& taxpayers) {
  put_value(var::CAN_IMP, Value(false));
  if (!taxpayers.empty() && !ask_run_options(int_value(var::QUECON) > 1)) return false;
  const SectionLineKept section_line;
  // The run starts the terminal's print file empty, replaced in one rename: removing it
  // first would leave its name free for anyone to take before the device creates it.
  if (const sys::Status emptied = sys::write_file_atomic(native_path(print_file_name()), "");
      !emptied) {
    show_failure(emptied.failure());
    return false;
  }
  std::error_code ec;
  if (!PREP_IMP()) return false;
  // The run's pages are written on a sheet of its own: every run starts its first page
  // from the same state, whatever an earlier one printed.
  const ReportScope job;
  // The fee list, the cadastre and the media labels list the folder's taxpayers
  // themselves: once a run.
  if (const int kind = int_value(var::QUEIMP); runs_once_per_run(kind)) {
    if (taxpayers.empty()) {
      // Nothing was printed: a file not written whole has said so, and the run ends with the
      // message below.
      static_cast<void>(close_print_file());
      inform(cp1252("Nenhum CPF selecionado para a impressão"));
      return false;
    }
    const bool printed = print_once_per_run(kind, taxpayers);
    // One taxpayer's cadastre entry ends its sheet; the labels of a strip do not.
    if (kind == 12 && int_value(var::QUEMOD) == 2 && int_value(var::QUECON) == 1 &&
        print_device().is_open() && page().qlin > 0)
      print_device().eject();
    if (print_device().is_open() && !close_print_file()) return false;
    if (!printed || flag_value(var::CAN_IMP)) return false;
    // A print file not sent stays in the work folder, and the sending has told why.
    static_cast<void>(IMP_TXT(kind));
    return true;
  }
  Declaration& d = declaration();
  bool told = false;  // the run ended with its own message
  const bool one = taxpayers.size() == 1;
  const RunOutcome outcome =
      run_over_folders(taxpayers, [&](const std::string& cpf, BatchTables& tables) {
        const int kind = int_value(var::QUEIMP);
        // The notes of a range of statuses leave out the taxpayers outside it.
        if (kind == 9 && text_value("QUESTAT") == "N" && !in_status_range(cpf)) return false;
        Notices notices;
        if (!load_for_print(cpf, tables, notices)) {
          show_failures(notices);
          return false;
        }
        const std::string name = d.text("NOMECONTR");
        // The rural reports of one taxpayer need his rural activity.
        if ((kind == 3 || kind == 4) && one && d.text("TEMRURAL") != "S") {
          told = true;
          inform(cp1252(kind == 3 ? "Contribuinte sem atividade rural"
                                  : "Sem atividade rural para o Livro caixa"));
          d.close_copies();
          return false;
        }
        const bool whole = print_pages(one);
        d.close_copies();
        if (print_device().is_open() && !IMP_NOMES(cpf, name)) return false;
        return whole;
      });
  d.close_copies();
  // A file not written whole has said so in its box; the run ends either way.
  if (print_device().is_open()) static_cast<void>(close_print_file());
  // With text copies on, the last one reopened PROV-DOS.TXT for a taxpayer that never came.
  if (text_value(var::MOSCPF) == "S") fs::remove(native_path(per_taxpayer_file_name()), ec);
  if (told) return false;
  if (outcome.printed == 0 && !outcome.stopped && !flag_value(var::CAN_IMP)) {
    inform(cp1252("Nenhum CPF selecionado para a impressão"));
    return false;
  }
  if (outcome.stopped || flag_value(var::CAN_IMP)) return outcome.printed > 0;
  // A print file not sent stays in the work folder, and the sending has told why.
  static_cast<void>(IMP_TXT(int_value(var::QUEIMP)));
  return outcome.printed > 0;
}

bool FAZIMP(const std::vector<std::string>& cpfs) { return print_run(in_current_folder(cpfs)); }

bool print_taxpayer(std::string_view cpf) { return FAZIMP({std::string(cpf)}); }

int ask_run_order() {
  return MSGALERT(cp1252("Ordem de Impressão"), {"CPF", "Nome"}, {}, cp1252("Ordem de Impressão"));
}

bool print_chosen_taxpayers() {
  switch (int_value(var::QUECON)) {
    case 2: mark_taxpayers(); return FAZIMP(master_cpfs(true, false));
    case 3:
    case 4: {
      const int order = ask_run_order();
      if (order == 0) return false;
      if (int_value(var::QUECON) == 3) return FAZIMP(master_cpfs(false, order == 2));
      return print_run(listed_folders_taxpayers(order == 2));
    }
    case 5: {
      const std::string answer =
          AVISOSN({cp1252("Sim = Criar um novo grupo "), cp1252("Não = Usar um Grupo criado"),
                   cp1252("Cancela = Sair dessa opção ")},
                  AV_YESNOCANCEL)
              .code;
      if (answer != "S" && answer != "N") return false;
      if (!BUSGRUPO(answer == "S" ? 1 : 2)) return false;
      return FAZIMP(master_cpfs(true, false));
    }
    default: return false;
  }
}

}  // namespace kv
