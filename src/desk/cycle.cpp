// The load and save cycle of the declaration window: runs the workspace's copy-in and
// copy-out, shows their progress, asks while a folder table is busy, shows what they
// report, recomputes the declaration between the steps and offers the transfer to the
// authority's program after a final save.
#include "desk/cycle.h"
#include "pages/pages.h"

#include <string>

#include "export/export.h"
#include "lookups/lookups.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "screens/background.h"
#include "shell/dispatcher.h"
#include "storage/catalogue.h"
#include "storage/locks.h"
#include "tax/calc.h"
#include "tax/prepare.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"
#include "toolkit/tkstate.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

constexpr std::string_view kWaitText = "Aguardando outro Terminal carregar dados...";

// The screens of the copy-in and copy-out: the copy-in asks whether to wait for a busy
// table (no gives up); the copy-out waits with the notice, Esc giving up; each table's
// copy-out shows its window.
class ScreenWatch : public CycleWatch {
 public:
  bool wait_busy(int table, BusyWait how) override {
    if (how == BusyWait::ask) {
      const Answer a = AVISOSN({"Outro terminal esta usando o arquivo IMP" + STRZERO(table, 2) +
                                    text_value(var::CANOATUAL) + ".DBF",
                                "                Aguarde ?"},
                               AV_YESNO);
      if (a.code == "N") return false;
      wait_key(1);
      return true;
    }
    if (!notice_shown_) message_window(std::string(kWaitText));
    notice_shown_ = true;
    return wait_key(1) != K_ESC;
  }
  void busy_over() override {
    if (notice_shown_) close_message_window();
    notice_shown_ = false;
  }
  void copying_out(int table) override { message_window("Salvando IMP" + STRZERO(table, 2)); }
  void copied_out() override { close_message_window(); }

 private:
  bool notice_shown_ = false;
};

}  // namespace

// The declaration just saved is prepared as every way into the export prepares it (what
// the recomputation has to tell, the save has shown). A transfer that did not happen has
// told the user why; the declaration stays saved either way and the cycle goes on as
// after a transfer.
void hand_over() {
  static_cast<void>(prepare_declaration());
  static_cast<void>(PREPARA());
}

namespace {

// The year tables lost from the folder, asked about once before the copy-in writes
// anything: "Sim" creates them empty and the load goes on, "Não" (the default) leaves
// the folder as it is and the declaration is not opened.
bool settle_lost_tables() {
  const std::vector<int> lost = lost_year_tables();
  if (lost.empty()) return true;
  const MessageText text{
      cp1252("Na pasta ") + path_text(BAR_FORA(text_value(var::LOCARQ))) +
          cp1252(", que já tem contribuintes, não foram encontradas as tabelas:"),
      LEFT(year_table_names(lost), 220),
      cp1252(
          "Elas podem ter sido apagadas ou não copiadas: restaure-as de uma cópia de segurança."),
      cp1252("Criá-las vazias? Os dados delas ficarão em branco para todos os contribuintes.")};
  const bool create =
      toolkit_terminal().message_box(
          text.joined(), cp1252("Tabelas não encontradas"),
          term::MB_YESNO | term::MB_ICONQUESTION | term::MB_DEFBUTTON2) == term::IDYES;
  return create && create_lost_tables(lost);
}

}  // namespace

// The mode is always 1 and is not read (see the header): the fixed form keeps it.
bool INIC_VAR(int /*mode*/, int kind) {
  if (!settle_lost_tables()) return false;
  begin_load(kind);
  close_taxpayer_frame();
  MOSTR_PAG(kind);
  Notices notices;
  if (!load_identification(kind, notices)) {
    show_failures(notices);
    return false;
  }
  message_window(kind == 0 ? "Criando os dados." : "Reprocessando....");
  ScreenWatch watch;
  if (!load_copies(kind, &watch, notices)) {
    show_failures(notices);
    close_message_window();
    return false;
  }
  // The payee and asset-description tables the pages look up; when one cannot be opened
  // ABERTURA has said why, and the declaration goes on without that look-up.
  for (int lookup : {53, 52}) static_cast<void>(ABERTURA(lookup));
  if (!ok_or_shown(load_rural())) {
    close_message_window();
    return false;
  }
  // The recomputation comes after the rural rows are in the values, so the rural result
  // of a declaration opened and saved without its rural pages is the one due.
  BALANCO();
  close_message_window();
  take_hold();
  show_failures(declaration().take_notices());
  return true;
}

bool SALVATUDO(int mode) {
  Declaration& d = declaration();
  bool saved = true;
  {
    PlaceKeeper place;
    d.put("TAM_USO", Value(VETAMHO(0)));
    BALANCO();
    if (mode == 1) {
      message_window("Salvando Dados...");
    } else {
      MensOptions box;
      box.title = "Salvando";
      MENS(3, cp850("      Salvando as informaçoes"), box);
    }
    // The counters read the quotas the recomputation above has left.
    compute_summary_counters();
    ScreenWatch watch;
    Notices notices;
    saved = save_tables(mode, &watch, notices);
    show_failures(notices);
    if (mode == 1) {
      close_message_window();
    } else {
      MENS();
      close_message_window();
    }
    // Rows another terminal saved meanwhile were left as they are: the user is told which,
    // and where his own changes to them stay.
    if (const std::vector<std::string> others = d.take_other_saves(); !others.empty())
      AVISOSN(MessageText(others), AV_INFO);
    if (saved && mode == 1) {
      show_failures(d.take_notices());
      const int transfer = static_cast<int>(number_value(var::OPTTRAN));
      if ((transfer == 1 || (transfer == 2 && d.number("ESTATUS") == number_value(var::SOESTE))) &&
          AVISOSRF()) {
        d.put("CTEMPOI", Value(TIME()));
        message_window("Transferindo os dados para o programa da Receita....");
        hand_over();
        close_message_window();
      }
    }
  }
  if (!saved) {
    AVISOSN({cp1252("Os dados não foram salvos por completo."),
             cp1252("A declaração continua aberta para salvar de novo.")},
            AV_ERROR);
    return false;
  }
  if (mode == 1) d.close_copies();
  return true;
}

void SAL_DEC() {
  Declaration& d = declaration();
  if (d.protected_status()) {
    const Answer a = AVISOSN({cp1252("Declaração com Status de proteção contra alteração."),
                              cp1252("Configurado para não salvar qualquer modificação!"),
                              cp1252("Se desejar salvar mude o Status na tela F11"),
                              cp1252("Deseja alterar agora esse Status?")},
                             AV_YESNO);
    if (a.code != "S") return;
    d.put("ESTATUS", Value(2));
  }
  PlaceKeeper place;
  if (number_value(var::TEMP_SAL) < 98) {
    SALVATUDO(0);
    d.put("SEM_SALV", Value(TIME()));
  }
}

void BALANCO() { show_notices(recompute(Change::whole)); }

}  // namespace kv
