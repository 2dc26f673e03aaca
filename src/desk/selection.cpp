// Taxpayer selection, hold and recovery: the cycle of the open declaration (DECLARA), the
// choice of the taxpayer by CPF or name with the hold warning, the recovery offer and the
// creation of a new taxpayer (GET_CODIGO), F4's recovery of the last taxpayer of this
// terminal (DIRETO) and the questions asked when the declaration window is left.
#include "desk/selection.h"

#include <filesystem>
#include <map>
#include <optional>

#include "capgain/gainrules.h"
#include "darf/screen.h"
#include "dbf/table.h"
#include "dbf/workspace.h"
#include "desk/cycle.h"
#include "desk/menus.h"
#include "desk/pageloop.h"
#include "export/batch.h"
#include "fields/postings.h"
#include "grid/grid.h"
#include "import/cut_import.h"
#include "import/receipts.h"
#include "lookups/lookups.h"
#include "office/cpfchange.h"
#include "pages/pages.h"
#include "print/print.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "screens/background.h"
#include "shell/corrections.h"
#include "storage/catalogue.h"
#include "storage/docnum.h"
#include "storage/folders.h"
#include "storage/holds.h"
#include "storage/locks.h"
#include "storage/recovery.h"
#include "storage/tables.h"
#include "sys/path.h"
#include "tax/calc.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/form.h"
#include "toolkit/get.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"
#include "toolkit/pending.h"
#include "toolkit/tkstate.h"
#include "toolkit/window.h"
#include "workspace/copies.h"
#include "workspace/declaration.h"
#include "workspace/recovery.h"

namespace kv {
namespace {

constexpr int kFrameTop = 16;
constexpr int kFrameLeft = 1;
// The name takes the 53 cells between the frame's inner divider and its right border.
constexpr int kNameColumn = kFrameLeft + 18;
constexpr std::string_view kCpfPicture = "@R 999.999.999-99";
constexpr std::string_view kSelectionKeys =
    "F1=Nome F2=CPF F3=Stat F4=Rec F5=Corr F6=Det F7=Pasta F8=ZUT F11=Pen";
// The print selection of one taxpayer has the three look-up lists for its keys.
constexpr std::string_view kPrintSelectionKeys =
    "ESC Sai - Ordenado por (F1=Nome F2=CPF F3=Status)";

// The key line under the taxpayer frame of the selections that have one (the declaration's
// and the print's), drawn with the frame and again after a look-up repainted it.
void write_key_line(int code) {
  if (code == 11) toolkit_terminal().write(20, 2, std::string(kSelectionKeys));
  if (code == 51) toolkit_terminal().write(20, 2, std::string(kPrintSelectionKeys));
}

dbf::Workspace& areas() { return work_areas(); }
Declaration& decl() { return declaration(); }
std::string chosen_cpf() { return PADR(decl().text(var::CPF), 11); }
int menu_code() { return decl().menu_code(); }

bool yes(const MessageText& text) { return AVISOSN(text, AV_YESNO).code == "S"; }

dbf::Table* master() { return areas().at(table::taxpayer_register); }

// The master row of the chosen CPF, current in the master table; false when absent.
bool seek_master() {
  dbf::Table* t = master();
  if (!t) return false;
  areas().select(table::taxpayer_register);
  t->clear_filter();
  t->set_order(1);
  return seek_found(*t, Value(chosen_cpf()));
}

// The terminals that hold the chosen taxpayer (storage/holds.h), none when his master row
// is not current.
std::vector<std::string> hold_of_master() {
  dbf::Table* t = master();
  return t && !t->eof() ? hold_terminals(*t) : std::vector<std::string>{};
}
std::string this_terminal() { return PADR(text_value(var::NUSU), 2); }

// The file of this terminal's recovery marker, and whether it is there.
std::string marker_file() {
  return sys::resolve_case(native_path(copy_file(table::taxpayer_register) + ".DBF"));
}

bool marker_present() {
  std::error_code ec;
  return std::filesystem::exists(marker_file(), ec);
}

// The CPF the recovery marker of this terminal names; nullopt when the marker cannot be
// opened exclusively, "" when it has no row.
std::optional<std::string> marker_cpf() {
  const std::string file = marker_file();
  if (!marker_present()) return std::nullopt;
  dbf::Error error;
  auto marker = dbf::Table::open(file, dbf::Mode::exclusive, error);
  if (!marker) return std::nullopt;
  marker->go_top();
  if (marker->eof()) return std::string();
  return TRIM(marker->get("CPF").as_text());
}

// The warning of a taxpayer other terminals hold. Going on is the user's choice, so the
// answer Enter gives is "Não". Going on is safe: the save of either terminal never writes
// over rows the other one saved meanwhile (see save_tables).
bool other_terminal_warning(const std::vector<std::string>& holders) {
  std::vector<std::string> lines;
  if (holders.size() == 1) {
    lines.push_back(cp1252("A declaração desse contribuinte está ou ficou aberta no terminal ") +
                    terminals_text(holders) + ".");
  } else {
    lines.push_back(cp1252("A declaração desse contribuinte está ou ficou aberta"));
    lines.push_back(cp1252("nos terminais ") + terminals_text(holders) + ".");
  }
  lines.push_back(
      cp1252("Se for alterada nos dois terminais, nenhum deles grava por cima do que o outro "
             "salvou depois de abri-la: o que não puder ser gravado fica guardado no terminal "
             "em que foi feito."));
  lines.push_back("Continua?");
  const MessageText text(std::move(lines));
  put_value(var::CTEXT1, Value(text.joined()));
  return toolkit_terminal().message_box(
             text.joined(), "Aviso",
             term::MB_YESNO | term::MB_ICONQUESTION | term::MB_DEFBUTTON2) == term::IDYES;
}

// What "Não" to a recovery keeps: the folder's rows, which a save cut short left part new
// and part old; the lines say which tables are which.
void tell_what_no_keeps(std::vector<std::string>& text, bool registered) {
  const CutSave cut = registered ? cut_save_of(chosen_cpf()) : CutSave{};
  if (cut.mixed()) {
    text.push_back(cp1252("O último salvamento parou no meio. Já estão gravadas na pasta:"));
    text.push_back("  " + tables_text(cut.written));
    text.push_back(cp1252("Ainda não: ") + tables_text(cut.pending));
    text.push_back(cp1252("Não: abre como está na pasta, parte salva e parte antiga,"));
    text.push_back(cp1252("e as cópias de trabalho deste terminal são refeitas."));
  } else if (registered) {
    text.push_back(cp1252("Não: abre com os dados gravados na pasta e as cópias de trabalho"));
    text.push_back(cp1252("deste terminal são refeitas."));
  } else {
    text.push_back(cp1252("Não: o que foi digitado nele se perde e a inclusão é perguntada."));
  }
}

// The recovery offer for the working copies this terminal left of the chosen taxpayer: its
// own hold of him, or (not registered) his creation here that no save reached. The
// marker vouches for the copies when it names him; a marker that does not (missing,
// unreadable, without his row) is told, and the copies are still offered when their rows
// are his, his identification then taken from the folder. Copies of another taxpayer are
// remade only when the user agrees. False when the user stops.
bool offer_recovery(bool registered) {
  Declaration& d = decl();
  const std::string cpf = TRIM(chosen_cpf());
  const sys::Status word = check_recovery_marker(marker_file(), cpf);
  const bool his = word || copies_are_of(cpf);
  if (!registered && !his) return true;  // nothing of him here: the creation is asked
  std::vector<std::string> text;
  if (word) {
    text.push_back(cp1252("A declaração desse contribuinte não terminou corretamente."));
  } else {
    text.push_back(cp1252("A declaração desse contribuinte não terminou corretamente, mas a"));
    text.push_back(cp1252("marca de recuperação deste terminal ") + word.failure().message + ".");
  }
  if (!his) {
    text.push_back(cp1252("As cópias de trabalho deste terminal não são desse contribuinte."));
    text.push_back(cp1252("Abre a declaração com os dados da pasta? (as cópias de trabalho"));
    text.push_back(cp1252("deste terminal serão refeitas)"));
    d.put("LRECUPERA", Value(false));
    discard_typeahead();
    return yes(text);
  }
  if (!word) text.push_back(cp1252("As cópias de trabalho deste terminal têm o trabalho dele."));
  if (!registered)
    text.push_back(cp1252("Ele foi incluído neste terminal e o programa parou antes de salvá-lo."));
  tell_what_no_keeps(text, registered);
  text.push_back(cp1252("Deseja recuperar as últimas informações trabalhadas?"));
  discard_typeahead();  // "Não" throws the work of the copies away
  const bool recover = yes(text);
  d.put("LRECUPERA", Value(recover));
  d.set_marker_remade(recover && !word);
  return true;
}

// The hold check of menu codes 11 and 13: a warning for the other terminals that hold him,
// the recovery offer for this terminal's own place in the hold. False when the user
// refused to go on.
bool check_hold() {
  const std::vector<std::string> hold = hold_of_master();
  const std::vector<std::string> others = hold_without(hold, this_terminal());
  if (!others.empty() && !other_terminal_warning(others)) return false;
  if (others.size() == hold.size() || decl().recovering()) return true;
  return offer_recovery(true);
}

void redraw_frame() {
  close_taxpayer_frame();
  draw_taxpayer_frame();
}

// The selection form on the taxpayer frame: CPF, or the name while the CPF is empty.
// True unless the user left with Esc (F4 counts as a choice).
bool read_selection_form(int column_offset) {
  Declaration& d = decl();
  redraw_frame();
  const int row = kFrameTop + 1;
  GetList gets;
  gets.push_back(Get::variable(row, kFrameLeft + column_offset + 1, "M->CPF", kCpfPicture));
  gets.back().valid = [](Get& g) {
    return VAL_CPF(g.edited_value().is_text() ? g.edited_value().as_text() : std::string(), true,
                   cpf_selection);
  };
  gets.push_back(Get::variable(row, kNameColumn, "M->NOMECONTR", "@!"));
  gets.back().when = [](Get&) { return TRIM(declaration().text(var::CPF)).empty(); };
  gets.back().valid = [](Get& g) {
    return BNOME2(g.edited_value().is_text() ? g.edited_value().as_text() : std::string());
  };
  // Neither a CPF nor a name given: the form starts again at the CPF; only Esc leaves.
  for (;;) {
    write_key_line(menu_code());
    READMODAL(gets);
    if (d.recovering()) return true;
    if (LASTKEY() == K_ESC) return false;
    if (!TRIM(d.text("CPF")).empty()) return true;
  }
}

// The hot keys of the selection form and of the declaration that DECLARA takes away from
// the main menu, with what they were bound to before.
class KeyBindings {
 public:
  void bind(int key, term::HotKey action) {
    term::HotKey previous = toolkit_terminal().set_key(key, std::move(action));
    if (!saved_.contains(key)) saved_[key] = std::move(previous);
  }
  void restore() {
    for (auto& [key, action] : saved_) toolkit_terminal().set_key(key, action);
    saved_.clear();
  }
  ~KeyBindings() { restore(); }

 private:
  std::map<int, term::HotKey> saved_;
};

KeyBindings& selection_bindings() { return RT().state<KeyBindings>(); }

// The master row at the end of a cycle: when and (ORDEM 0) its place in the sending order.
// False when the stamp was refused (write_row has shown why).
bool stamp_master_end() {
  Declaration& d = decl();
  d.put("DATAFIM", Value(DATE()));
  d.put("HORAFIM", Value(TIME()));
  dbf::Table* opened = open_master();
  if (!opened) return true;
  dbf::Table& t = *opened;
  t.set_order(1);
  if (TRIM(text_value(var::NUSU)).empty() || !seek_found(t, Value(chosen_cpf())) || !REC_LOCK(5))
    return true;
  const bool stamped =
      write_row(t, {{"DATAFIM", Value(DATE())}, {"HORAFIM", Value(TIME())}, {"ORDEM", Value(0)}});
  t.unlock();
  return stamped;
}

// Leaving without saving (or when the rural rows cannot be read) frees the taxpayer when
// this terminal holds him; the failure to write the hold is shown.
void release_own_hold() {
  release_hold();
  show_failures(decl().take_notices());
}

// The printout of the chosen taxpayer. A printout that did not happen has told the user
// why; the choice stands either way, so the selection goes on as after a printout. The
// "Darfes" report (5) loads the taxpayer's declaration for the DARF screens and frees him
// afterwards.
void print_chosen() {
  constexpr int kDarfReport = 5;
  if (int_value(var::QUEIMP) == kDarfReport) {
    if (!ask_run_options(false)) return;
    if (INIC_VAR(1, 1)) {
      static_cast<void>(darf::PREP_DARF(true));
      release_own_hold();
    }
    return;
  }
  static_cast<void>(print_taxpayer(chosen_cpf()));
}

// The declaration window over the whole screen until LSAI; how the declaration is left.
Leave run_window(int first_menu) {
  Declaration& d = decl();
  CHAMA_SET();
  const std::string title = text_value(var::LOCARQ) +
                            " CPF:" + TRANSFORM(Value(chosen_cpf()), kCpfPicture) + " - " +
                            TRIM(d.text("NOMECONTR"));
  // The pages draw their templates in the taxpayer frame's slot: the frame is given back
  // first, so no page takes its cells for what lies under it and leaves them on the main
  // window after the declaration (it is drawn again when the window closes).
  close_taxpayer_frame();
  LDLGSHOW(0, 0, 24, 79, cp850_to_cp1252(title));
  put_value(var::LESTOUNADECL, Value(true));
  d.set_leave(Leave::stay);
  d.set_leaving(false);
  const Leave how = declaration_menu_loop(first_menu);
  MENS();  // the page keys named between pages leave the status line with the window
  toolkit_terminal().scroll(term::Rect{});
  LIMPA_SET();
  LDLGCLOSE();
  // The main menu's codes are refused while the window is open, not in the selection
  // the cycle may go back to.
  put_value(var::LESTOUNADECL, Value(false));
  redraw_frame();
  return how;
}

// The gains the gain form never finished (the program stopped while one was typed, or an
// earlier "Não" here kept it): each is put to the user as the form puts a gain left early.
// "Sim" removes it, as the form does; "Não" keeps it as typed, still marked, to be finished
// on the capital-gain page.
void ask_unfinished_gains() {
  dbf::Table* gains = decl().copy(table::gains);
  if (!gains || gains->field_index("NEW") < 0) return;
  std::vector<std::pair<int, std::string>> unfinished;
  for (gains->go_top(); !gains->eof(); gains->skip(1))
    if (gains->get("NEW").is_logical() && gains->get("NEW").as_logical() &&
        gains->get("TIPO_BEM").as_number() != 4)
      unfinished.emplace_back(static_cast<int>(gains->get("BEM_NRO").as_number()),
                              TRIM(gains->get("ESPC_BEM").as_text()));
  gains->go_top();
  bool removed = false;
  for (const auto& [number, what] : unfinished) {
    std::string named = cp1252("O ganho de capital ") + std::to_string(number);
    if (!what.empty()) named += " - " + cp850_to_cp1252(LEFT(what, 45));
    discard_typeahead();  // "Sim" deletes the gain
    if (yes({named, cp1252("não foi terminado: o programa parou enquanto ele era digitado."),
             cp1252("Sim: o ganho é excluído, como no formulário."),
             cp1252("Não: ele fica como foi digitado, para ser terminado na página"),
             cp1252("dos ganhos de capital."), cp1252("Termina esse ganho incompleto?")}))
      removed = capgain::delete_gain(number) || removed;
  }
  // What the recomputation has to tell is told by the load's, which follows.
  if (removed) static_cast<void>(recompute(Change::gain_records));
}

// The declaration window of menu code 11, then the save or the discard. Returns whether
// the cycle goes back to the selection.
bool work_in_declaration() {
  Declaration& d = decl();
  // The copy-in has put the totals row of the copy of table 1 into the values and
  // recomputed them; they are not read again from the row, which would take back what the
  // recomputation settled and told (a final estate's quotas set to one).
  if (TRIM(d.text("TEMRURAL")) == "N") {
    d.put("I13_07", Value(0));
  } else if (!ok_or_shown(PRENCHEZUT("S")) ||
             (TRIM(d.text("ZUT_EXTER")) == "S" && !ok_or_shown(PRENCHEZUT("N")))) {
    // The rural rows could not be read into the values: the declaration is left as it is
    // on disk, nothing of it changed.
    release_own_hold();
    d.close_copies();
    return false;
  }
  NRODP();
  ask_unfinished_gains();
  // The totals row holds what the last save computed; the rows are what the declaration
  // says. Rows written by an import, a restore or another program would otherwise show
  // stale totals on the summary page, so the declaration is computed again over them.
  BALANCO();
  int first_menu = TRIM(d.text("RESP")) == "S" ? 6 : 1;
  for (;;) {
    if (run_window(first_menu) == Leave::discard) {
      release_own_hold();
      d.close_copies();
      return false;
    }
    if (SALVATUDO(1)) break;
    // A save that did not write every table goes back to the declaration, not to the
    // selection: choosing another taxpayer there would overwrite the working copies,
    // the only whole copy of this declaration now.
    first_menu = 1;
  }
  if (static_cast<int>(number_value(var::OPCFIM)) == 1) return false;
  // Each saved declaration stamps its own register row before the selection comes back:
  // the end of the cycle stamps only the taxpayer chosen last, and one saved before him
  // would keep an old closing time (its printout, the transfer by closing time). A
  // refused stamp has been told by the write; the declaration stays saved.
  static_cast<void>(stamp_master_end());
  redraw_frame();
  return true;
}

}  // namespace

// ---- look-ups of the form

bool BNOME2(std::string_view name) {
  Declaration& d = decl();
  dbf::Table* t = master();
  if (!t || TRIM(name).empty()) return true;
  areas().select(table::taxpayer_register);
  t->set_order(2);
  t->seek(Value(UPPER(TRIM(name))), true);
  if (!t->found()) {
    if (t->eof()) t->go_bottom();
    GERAL(1);
    // The list left with Esc takes nobody: the name stays open for typing.
    if (LASTKEY() == K_ESC) {
      t->set_order(1);
      return false;
    }
  }
  if (!t->eof()) {
    d.put("CPF", t->get("CPF"));
    d.put("NOMECONTR", t->get("NOMECONTR"));
  }
  t->set_order(1);
  return true;
}

bool DIRETO() {
  Declaration& d = decl();
  d.put("CPF", Value(SPACE(11)));
  const std::optional<std::string> named = marker_cpf();
  // No marker on this terminal (nothing was ever opened here, or its work files were
  // deleted) and a marker without a row both leave nothing to recover: the user is told
  // so rather than the key seeming to do nothing.
  if (!named || named->empty()) {
    AVISOSN(cp1252("Impossível recuperar o último CPF."), AV_ERROR);
    return false;
  }
  d.put("CPF", Value(PADR(*named, 11)));
  d.put("LRECUPERA", Value(true));
  READKILL();
  return true;
}

void bind_selection_keys(int code) {
  KeyBindings& keys = selection_bindings();
  // A look-up may repaint the taxpayer frame; the key line comes back after it.
  auto with_key_line = [code](void (*action)()) {
    return [code, action](int) {
      action();
      write_key_line(code);
    };
  };
  keys.bind(K_F1, with_key_line([] { GERAL5(); }));
  keys.bind(K_F2, with_key_line([] { GERAL1(); }));
  keys.bind(K_F3, with_key_line([] { GERAL4(); }));
  keys.bind(K_F7, with_key_line([] { MOS_DIR(1); }));
  keys.bind(K_F8, with_key_line([] { SO_ZUT(); }));
  if (code == 11) {
    keys.bind(K_F4, [](int) { DIRETO(); });
    keys.bind(K_F5, with_key_line([] { IMPCORRIG(); }));
    keys.bind(K_F6, with_key_line([] { MOS_DETAL(1); }));
    keys.bind(K_F11, with_key_line([] { MOS_PEND(); }));
  }
}

void unbind_selection_keys() { selection_bindings().restore(); }

// ---- the choice

// The variable, the picture, the number without effect and the look-up kind are not read:
// the form always asks for the CPF with its own picture and look-up. They stay because
// GET_CODIGO's six-argument form is a fixed name of the system.
bool GET_CODIGO(std::string_view /*variable*/, std::string_view /*picture*/, int /*unused*/,
                int column_offset, int copy_mode, int /*lookup_kind*/) {
  Declaration& d = decl();
  const int code = menu_code();
  d.set_marker_remade(false);
  if (!read_selection_form(column_offset)) return false;
  // A CPF change that did not finish holds both of its CPFs: his rows are split between
  // them until it ends.
  if (const std::vector<std::string> held = cpf_change_refusal(chosen_cpf()); !held.empty()) {
    AVISOSN(held, AV_ERROR);
    return false;
  }

  const bool found = seek_master();
  if (found || d.recovering()) {
    if (code == 11 || code == 13) {
      if (!check_hold()) return false;
      if (!INIC_VAR(copy_mode, 1)) return false;
    } else if (code == 51) {
      print_chosen();
    }
    d.put("RESP", Value("N"));
    return true;
  }
  if (code == 12 || code == 13 || code == 16 || code == 51 || code == 61) {
    if (!BUSCA_OUTRO("CPF", 1, 1)) {
      AVISOSN({cp1252("O contribuinte não foi localizado em nenhum das pastas "),
               cp1252("indicadas. Confira o CPF e/ou a lista das pastas   ")},
              AV_ERROR);
      return false;
    }
    redraw_frame();
    // The sending (61) loads him itself, from the folder that is current now.
    if (code == 12 || code == 13) return INIC_VAR(copy_mode, 1);
    if (code == 51) print_chosen();
    return true;
  }
  if (code == 11) {
    if (!BUSCA_OUTRO("CPF", 1, 1)) {
      // A taxpayer created on this terminal in a run that stopped before his first save
      // has only his working copies: they are offered before he is created anew.
      if (!offer_recovery(false)) return false;
      d.put("PVEZ", Value(true));
      d.put("RESP", Value("S"));
      if (d.recovering()) return INIC_VAR(copy_mode, 1);
      if (!yes({cp1252(" Esse Contribuinte não está cadastrado  "),
                cp1252("em nenhuma das Pastas indicadas. Inclui?")}))
        return false;
      return INIC_VAR(copy_mode, 0);
    }
    redraw_frame();
    seek_master();
    if (const std::vector<std::string> others = hold_without(hold_of_master(), this_terminal());
        !others.empty() && !other_terminal_warning(others))
      return false;
    d.put("RESP", Value("N"));
    return INIC_VAR(copy_mode, 1);
  }
  return true;
}

// ---- the cycle

namespace {

// The month of the latest SELIC rate (table 51), which the late-payment interest counts to.
void take_selic_month(Declaration& d) {
  if (CatalogueTable selic(table::selic_rates); selic) {
    selic->set_order(0);
    selic->go_bottom();
    if (!selic->eof()) d.put("ANOMES", selic->get("ANOMES"));
  }
}

// The print selection (51): for one taxpayer (QUECON 1) it chooses him and prints him;
// for several the print run asks whom; the cycle ends there.
bool print_selection(Declaration& d) {
  if (int_value(var::QUECON) > 1) {
    // The "Darfes" report of several taxpayers is the DARF job's own run.
    if (ABERTURA(table::taxpayer_register))
      static_cast<void>(int_value(var::QUEIMP) == 5 ? darf::DARF_VARIOS()
                                                    : print_chosen_taxpayers());
  } else if (ABERTURA(table::taxpayer_register)) {
    bind_selection_keys(51);
    GET_CODIGO("M->CPF", kCpfPicture, 1, 2, 1, 1);
    unbind_selection_keys();
  }
  d.close_copies();
  return true;
}

// One taxpayer sent through the sending core (export/batch.h), as every way into the
// export sends him: loaded and prepared from the folder's rows, then handed over. False
// when he could not be loaded (why is shown); a hand-over that failed has told the user.
bool send_through_core(const std::string& cpf, const std::string& name, int code) {
  BatchTables tables;
  std::string why;
  if (send_taxpayer({ALLTRIM(cpf), ALLTRIM(name)}, code, tables, why) || why.empty()) return true;
  AVISOSN({cp1252("A declaração não foi transferida para o programa da receita!"),
           cp1252("Contribuinte ") + why},
          AV_ERROR);
  return false;
}

// One taxpayer of the sending batch of the main menu (62, 63): the one whose master row it
// stands on. False when he could not be loaded.
bool send_batch_row(int code) {
  dbf::Table* reg = master();
  if (!reg || reg->eof()) return false;
  return send_through_core(reg->get("CPF").as_text(), reg->get("NOMECONTR").as_text(), code);
}

// The delivered declarations of the folder (master table current) that still lack their
// receipt get it looked for; the master stays on the row it stood on at each step.
void look_for_receipts() {
  dbf::Workspace& ws = areas();
  dbf::Table& reg = *ws.current();
  for (reg.go_top(); !reg.eof(); reg.skip(1)) {
    if (!EMPTY(reg.get("DENTREGA")) && TRIM(reg.get("RECIBOATU").as_text()).empty()) {
      const std::int64_t at = reg.recno();
      // A delivered declaration whose receipt is not found yet stays without it; the
      // next cycle looks for it again.
      static_cast<void>(BUSCAREC(reg.get("CPF").as_text(), 1, 2));
      ws.select(table::taxpayer_register);
      reg.go_to(at);
    }
  }
}

// The selection form once; true when a taxpayer was chosen (and, for the codes that edit,
// loaded), his CPF then the terminal's last one.
bool choose_taxpayer(int code, Declaration& d) {
  if (!open_master()) return false;
  seek_master();
  d.put("TEM_USO", Value(0));
  d.put("LRECUPERA", Value(false));
  d.put("PVEZ", Value(false));
  bind_selection_keys(code);
  const bool chosen = GET_CODIGO("M->CPF", kCpfPicture, 1, 2, 1, 1);
  unbind_selection_keys();
  if (chosen) put_value(var::ULT_CPF, Value(chosen_cpf()));
  return chosen;
}

// The postings (12), the consistency check (13) or the look (16) of the chosen taxpayer.
void check_or_post(int code, Declaration& d) {
  close_taxpayer_frame();
  if (code == 12) {
    // The postings belong to the chosen taxpayer: his CPF and the name of his row.
    if (seek_master()) d.put("NOMECONTR", master()->get("NOMECONTR"));
    d.put("CPF", Value(chosen_cpf()));
    LANCAMEN();
  }
  if (code == 13) CONFERE(1);
  d.close_copies();
}

// Sending one declaration (61): the chosen taxpayer, as the batch sends take each of
// theirs. False when he could not be loaded.
bool send_chosen(Declaration& d) {
  FECHA_PROV();
  d.close_copies();
  return send_through_core(chosen_cpf(), d.text("NOMECONTR"), 61);
}

// What the cycle does after a choice.
enum class AfterChoice : char { choose_again, end, failed };

AfterChoice work_on_choice(int code, Declaration& d) {
  switch (code) {
    case 12:
    case 13:
    case 16: check_or_post(code, d); return AfterChoice::end;
    case 61: return send_chosen(d) ? AfterChoice::end : AfterChoice::failed;
    case 11: return work_in_declaration() ? AfterChoice::choose_again : AfterChoice::end;
    default: return AfterChoice::end;
  }
}

// The end of a cycle that went through the selection: the master row stamped, the page
// keys and the copies released, the background back for the top-bar style. False when
// the stamp was refused.
bool end_cycle(Declaration& d) {
  put_value(var::LESTOUNADECL, Value(false));
  const bool stamped = stamp_master_end();
  LIMPA_SET();
  d.close_copies();
  if (TRIM(text_value(var::OPCIRPF)) != "J") {
    toolkit_terminal().scroll(term::Rect{});
    draw_background_frame();
  }
  return stamped;
}

}  // namespace

bool DECLARA() {
  const int code = static_cast<int>(number_value(var::OPCAO_1));
  // An import this terminal left cut inside a taxpayer is settled before anyone is
  // chosen (and before this cycle's declaration exists: running it again loads its own).
  if (code == 11) settle_cut_import();
  Declaration d(code);
  KeyBindings menu_keys;
  menu_keys.bind(K_ALT_I, {});
  menu_keys.bind(K_ALT_T, {});
  take_selic_month(d);
  FECHA_PROV();
  if (code == 51) return print_selection(d);
  if (code == 62 || code == 63) return send_batch_row(code);

  if (!ABERTURA(table::taxpayer_register)) return false;
  {
    Notices notices;
    finish_interrupted_saves(notices);
    show_failures(notices);
  }
  if (code == 11) look_for_receipts();
  d.put("CPF", Value(PADR(TRIM(text_value(var::ULT_CPF)), 11)));

  bool result = true;
  for (;;) {
    if (!choose_taxpayer(code, d)) break;
    const AfterChoice next = work_on_choice(code, d);
    if (next == AfterChoice::failed) result = false;
    if (next != AfterChoice::choose_again) break;
  }
  const bool ended = end_cycle(d);
  return result && ended;
}

// The taxpayer selection of the deletion of one taxpayer (menu code 16): his CPF, empty
// when the selection was left without a choice.
std::string choose_taxpayer_to_delete() {
  put_value(var::OPCAO_1, Value(16));
  Declaration d(16);
  // As in DECLARA: the main menu's keys are put back as they were when the choice ends.
  KeyBindings menu_keys;
  menu_keys.bind(K_ALT_I, {});
  menu_keys.bind(K_ALT_T, {});
  FECHA_PROV();
  if (!ABERTURA(table::taxpayer_register)) return {};
  d.put("CPF", Value(PADR(TRIM(text_value(var::ULT_CPF)), 11)));
  draw_taxpayer_frame();
  const std::string cpf = choose_taxpayer(16, d) ? TRIM(chosen_cpf()) : std::string();
  close_taxpayer_frame();
  // A refused stamp has been told by the write; the chosen CPF is handed back either way.
  static_cast<void>(end_cycle(d));
  return cpf;
}

// ---- selection-screen keys

namespace {
constexpr std::string_view kRuralFilter = "TEMRURAL=='S'";
}  // namespace

// The mode is not read (the folder dialog has one form); MOS_DIR's one-argument form is a
// fixed name of the system, so it stays.
bool MOS_DIR(int /*mode*/) {
  // The selection draws its key line again after the key.
  LDLGSHOW(2, 16, 18, 73, "Pastas");
  EDITA(40);
  LDLGCLOSE();
  // A folder chosen in the list is the current one now: the frame names it.
  show_current_folder();
  return true;
}

void SO_ZUT() {
  dbf::Workspace* ws = RT().areas;
  dbf::Table* master = ws ? ws->at(table::taxpayer_register) : nullptr;
  if (master == nullptr) return;
  if (master->filter() == kRuralFilter) {
    master->clear_filter();
  } else if (!master->set_filter(kRuralFilter)) {
    // A register without the rural mark cannot be filtered on it: the list stays as it was.
    show_failure(master->error());
    return;
  }
  master->go_top();
  ws->select(table::taxpayer_register);
  GERAL1();
}

}  // namespace kv
