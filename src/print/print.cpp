// The print run of the terminal's print selection over the chosen taxpayers.
#include "print/print.h"

#include <algorithm>
#include <filesystem>
#include <tuple>

#include "print/device.h"
#include "print/folha.h"
#include "print/printer.h"
#include "print/report.h"
#include "print/run.h"
#include "print/sheet.h"
#include "rt/named.h"
#include "rt/text.h"
#include "sys/fs.h"
#include "term/keys.h"
#include "toolkit/form.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"
#include "toolkit/pending.h"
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

// The closing sections of a whole declaration, once after all copies, each from a new
// page: the capital-gain statements, the variable-income statement, all the warnings and
// notes and, for a taxpayer with rural activity, its pages. They belong to the reports
// of the statements and notes, reached through their registered printer. False when
// abandoned.
bool closing_sections() {
  std::vector<int> kinds = {6, 7, 9};
  if (text_value("TEMRURAL") == "S") kinds.push_back(14);
  for (int n : kinds) {
    if (page().qlin > 0) end_page();
    if (n == 9) put_value("NQUENOTA", Value(1));
    static_cast<void>(FOLHA(n));
    if (PAREIMP()) return false;
  }
  return true;
}

// The pages of the loaded taxpayer, NRO_VIAS copies of them, the abandon check between
// pages; one taxpayer's job ends with an eject when the last page holds something.
// False when abandoned.
bool print_pages(bool one_taxpayer) {
  const int kind = int_value("QUEIMP");
  int first = 0;
  int last = 0;
  if (kind == 1 || kind == 2) {
    std::tie(first, last) = page_range(int_value("QUEPAG"));
  } else if (kind == 15) {
    first = last = 16;  // the usage report of the taxpayer
  } else if (kind == 16) {
    first = last = 18;  // the declaration history
  } else {
    static_cast<void>(print_report_kind(kind));
    return !flag_value("CAN_IMP");
  }
  page().qlin = 0;
  const int copies = std::max(1, int_value("NRO_VIAS"));
  for (int copy = 0; copy < copies; ++copy)
    for (int n = first; n <= last; ++n) {
      // The capital-gain statements print in the closing sections of a whole declaration;
      // only a run that starts at them prints them as a page of their own.
      if (n == 6 && first != 6) continue;
      static_cast<void>(FOLHA(n));
      if (PAREIMP()) return false;
    }
  if ((kind == 1 || kind == 2) && first == 1 && last == 6 && !closing_sections()) return false;
  if (one_taxpayer && page().qlin > 0) print_device().eject();
  return true;
}

// A payment code typed into the named variable (1 to 99, not below `lowest`); false on Esc.
bool ask_code(std::string_view name, std::string_view prompt, int lowest) {
  for (;;) {
    MensOptions box;
    box.choices = std::string(name);
    box.picture = "@z 99";
    box.width = 2;
    box.title = "Selecione";
    put_value(name, Value(std::max(lowest, int_value(name, lowest))));
    const Value typed = MENS(4, cp1252(prompt), box);
    if (LASTKEY() == K_ESC || !typed.is_number()) return false;
    const int code = static_cast<int>(typed.as_number());
    if (code >= lowest && code <= 99) {
      put_value(name, Value(code));
      return true;
    }
    error_box(cp1252("Informe um código de ") + std::to_string(lowest) + " a 99.");
  }
}

// The options of the declaration printout the pages read, asked before the run: the
// company-income lines without amounts (IMPTUDO), the receipts or expenses of the income
// from individuals (NOQUE) and, for the payments page, the payments alone of a code range
// (CSOPAG, NDESINI, NDESFIM). False when the user gave up.
bool ask_printout_options() {
  const int kind = int_value("QUEIMP");
  if (kind != 1 && kind != 2) return true;
  const int choice = int_value("QUEPAG");
  put_value("IMPTUDO", Value("N"));
  if (kind == 2 && choice < 6)
    put_value("IMPTUDO", Value(ask(cp1252("Imprime os rendimentos PJ (tela 1) mesmo sem valor?")) ? "S" : "N"));
  if (choice == 6) {
    const std::string answer = AVISOSN({cp1252("(1) - Imprime só as Receitas"), cp1252("(2) - Imprime só as despesas do L.Caixa"),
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
    if (!all) {
      if (!ask_code("NDESINI", "Imprime os pagamentos do código ", 1)) return false;
      if (!ask_code("NDESFIM", "ao código ", int_value("NDESINI", 1))) return false;
    }
  }
  return true;
}

// A typed group name that can become a file name, or "" when the user gave up.
std::string ask_group_name() {
  for (;;) {
    put_value("NOMEGRUPO", Value(std::string(20, ' ')));
    MensOptions prompt;
    prompt.choices = "NOMEGRUPO";
    prompt.picture = "@s20";
    prompt.width = 20;
    const Value answer = MENS(4, cp1252("Informe nome do Grupo: "), prompt);
    const std::string name = ALLTRIM(answer.as_text());
    if (name.empty()) return {};
    if (const std::string refusal = name_refusal(name); !refusal.empty()) {
      error_box(refusal);
      continue;
    }
    return name;
  }
}

}  // namespace

bool BUSGRUPO(int mode) {
  for (;;) {
    const std::string name = ask_group_name();
    if (name.empty()) return false;
    const std::string file = group_file(name);
    const bool exists = fs::exists(native_path(file));
    if (mode == 1) {
      if (exists && !ask(cp1252("Grupo já existente! Recriar?"))) continue;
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

bool print_run(const std::vector<RunTaxpayer>& taxpayers) {
  reset_report_notices();
  put_value("CAN_IMP", Value(false));
  if (!taxpayers.empty() && !ask_printout_options()) return false;
  // The run starts the terminal's print file empty, replaced in one rename: removing it
  // first would leave its name free for anyone to take before the device creates it.
  if (const sys::Status emptied = sys::write_file_atomic(native_path(print_file_name()), "");
      !emptied) {
    show_failure(emptied.failure());
    return false;
  }
  std::error_code ec;
  if (!PREP_IMP()) return false;
  Declaration& d = declaration();
  bool told = false;  // the run ended with its own message
  const bool one = taxpayers.size() == 1;
  const RunOutcome outcome = run_over_folders(taxpayers, [&](const std::string& cpf, BatchTables& tables) {
    Notices notices;
    if (!load_for_print(cpf, tables, notices)) {
      show_failures(notices);
      return false;
    }
    const std::string name = d.text("NOMECONTR");
    // The rural reports of one taxpayer need his rural activity.
    const int kind = int_value("QUEIMP");
    if ((kind == 3 || kind == 4) && one && d.text("TEMRURAL") != "S") {
      told = true;
      inform(cp1252(kind == 3 ? "Contribuinte sem atividade rural" : "Sem atividade rural para o Livro caixa"));
      d.close_copies();
      return false;
    }
    const bool whole = print_pages(one);
    d.close_copies();
    if (print_device().is_open() && !IMP_NOMES(cpf, name)) return false;
    return whole;
  });
  d.close_copies();
  if (print_device().is_open()) static_cast<void>(close_print_file());
  // With text copies on, the last one reopened PROV-DOS.TXT for a taxpayer that never came.
  if (text_value("MOSCPF") == "S") fs::remove(native_path(per_taxpayer_file_name()), ec);
  if (told) return false;
  if (outcome.printed == 0 && !outcome.stopped && !flag_value("CAN_IMP")) {
    inform(cp1252("Nenhum CPF selecionado para a impressão"));
    return false;
  }
  if (outcome.stopped || flag_value("CAN_IMP")) return outcome.printed > 0;
  static_cast<void>(IMP_TXT(int_value("QUEIMP")));
  return outcome.printed > 0;
}

bool FAZIMP(const std::vector<std::string>& cpfs) { return print_run(in_current_folder(cpfs)); }

bool print_taxpayer(std::string_view cpf) { return FAZIMP({std::string(cpf)}); }

int ask_run_order() {
  return MSGALERT(cp1252("Ordem de Impressão"), {"CPF", "Nome"}, {}, cp1252("Ordem de Impressão"));
}

bool print_chosen_taxpayers() {
  switch (int_value("QUECON")) {
    case 2: return FAZIMP(master_cpfs(true, false));
    case 3:
    case 4: {
      const int order = ask_run_order();
      if (order == 0) return false;
      if (int_value("QUECON") == 3) return FAZIMP(master_cpfs(false, order == 2));
      return print_run(listed_folders_taxpayers(order == 2));
    }
    case 5: {
      const std::string answer = AVISOSN({cp1252("Sim = Criar um novo grupo "), cp1252("Não = Usar um Grupo criado"),
                                          cp1252("Cancela = Sair dessa opção ")},
                                         AV_YESNOCANCEL).code;
      if (answer != "S" && answer != "N") return false;
      if (!BUSGRUPO(answer == "S" ? 1 : 2)) return false;
      return FAZIMP(master_cpfs(true, false));
    }
    default: return false;
  }
}

}  // namespace kv
