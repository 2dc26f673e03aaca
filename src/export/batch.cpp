// The batch sends of the main menu. Each declaration runs the path every batch takes: a
// declaration of the menu code (which holds nobody), the copy-in into the batch's scratch
// copies with the folder's tables kept open and the one preparation (tax/prepare.h), the
// export driver, and the copies closed again before the next taxpayer.
#include "export/batch.h"

#include <string>
#include <utility>
#include <vector>

#include "dbf/table.h"
#include "export/export.h"
#include "grid/grid.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/value_writers.h"
#include "tax/prepare.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/messages.h"
#include "toolkit/slots.h"
#include "toolkit/tkstate.h"
#include "workspace/copies.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

constexpr int kMarkedCode = 62;
constexpr int kPickGrid = 51;
constexpr int kProgressSlot = 10;

// The progress box over the menu: which declaration of how many, and how to stop.
void show_progress(int n, int total, const BatchTaxpayer& who) {
  MensOptions where;
  where.row = 10;
  where.column = Value("C");
  where.lines = 2;
  where.slot = kProgressSlot;
  MENS(3,
       cp850("Enviando para a Receita ") + std::to_string(n) + cp850(" de ") +
           std::to_string(total) + ": " + LEFT(ALLTRIM(who.name), 30) + "  " +
           cp850("(Esc interrompe entre duas declarações)"),
       where);
}

// Esc typed while a declaration was sent: the user is asked whether to stop, once the
// transfer before has ended and the progress box has gone. Another key waiting is left
// for the boxes it was typed for.
bool stop_asked() {
  term::Terminal& t = toolkit_terminal();
  if (t.next_key() != K_ESC) return false;
  settle_transfer();
  FECHAJAN(kProgressSlot);
  // The Esc is taken off the keyboard: the question that follows is its answer.
  static_cast<void>(t.inkey());
  return ask_afresh(cp1252("Abandona a transferência para a receita? "));
}

std::string notices_text(const Notices& notices) {
  std::string text;
  for (const sys::Failure& f : notices) {
    if (!text.empty()) text += " ";
    text += f.message;
  }
  return text;
}

}  // namespace

bool send_taxpayer(const BatchTaxpayer& who, int menu_code, BatchTables& tables, std::string& why,
                   const std::function<void()>& loaded) {
  why.clear();
  Declaration d(menu_code);
  d.put(var::CPF, Value(who.cpf));
  dbf::Table* master = open_master();
  if (master == nullptr) {
    why = cp1252("o cadastro da pasta não abriu");
    return false;
  }
  master->clear_filter();
  master->set_order(1);
  if (!seek_found(*master, Value(who.cpf))) {
    why = cp1252("não encontrado no cadastro da pasta");
    return false;
  }
  // A declaration open on another terminal may be half edited there: it is left alone.
  if (const std::string hold = ALLTRIM(master->get("NUSUAT").as_text());
      !hold.empty() && hold != ALLTRIM(text_value(var::NUSU))) {
    why = cp1252("aberto no terminal ") + hold;
    return false;
  }
  // What the recomputation has to tell is for the window; the export reads its results.
  Notices notices;
  if (!load_prepared(tables, notices)) {
    why = cp1252("não foi carregado: ") + notices_text(notices);
    return false;
  }
  // The document is assembled while the transfer before ends (export.h); one not taken
  // goes before the declaration closes, however this ends.
  struct DropAhead {
    ~DropAhead() { drop_document_ahead(); }
  } drop_ahead;
  assemble_ahead();
  if (loaded) loaded();
  d.put("CTEMPOI", Value(TIME()));
  const bool sent = PREPARA();
  drop_document_ahead();
  d.close_copies();
  return sent;
}

std::vector<BatchTaxpayer> batch_taxpayers(bool marked_only) {
  std::vector<BatchTaxpayer> list;
  dbf::Table* master = open_master();
  if (master == nullptr) return list;
  const std::int64_t here = master->recno();
  master->clear_filter();
  master->set_order(1);
  for (master->go_top(); !master->eof(); master->skip(1)) {
    if (marked_only && UPPER(ALLTRIM(master->get("IMPRE").as_text())) != "S") continue;
    list.push_back(
        {ALLTRIM(master->get("CPF").as_text()), ALLTRIM(master->get("NOMECONTR").as_text())});
  }
  master->go_to(here);
  return list;
}

BatchOutcome send_declarations(const std::vector<BatchTaxpayer>& taxpayers, int menu_code) {
  BatchOutcome outcome;
  {
    // The documents are flushed to the disk once, at the end (ExportBatch).
    ExportBatch batch;
    // The folder's year tables stay open from one declaration to the next.
    BatchTables tables;
    const int total = static_cast<int>(taxpayers.size());
    auto name_of = [](const BatchTaxpayer& who) {
      return cpf_picture(who.cpf) + " " + cp850_to_cp1252(who.name) + ": ";
    };
    // The declaration whose transfer is pending; its outcome comes when it is settled.
    std::string pending_name;
    TransferOverlap overlap([&](bool sent) {
      if (sent)
        ++outcome.sent;
      else
        outcome.notes.push_back(pending_name + cp1252("não foi transferido"));
    });
    // The transfer before (whose tool ran during this load) is settled, then the
    // progress box moves on: what the user sees comes in the order it always did.
    auto next_shown = [&](int i) {
      settle_transfer();
      FECHAJAN(kProgressSlot);
      show_progress(i + 1, total, taxpayers[static_cast<std::size_t>(i)]);
    };
    for (int i = 0; i < total; ++i) {
      if (i > 0 && stop_asked()) {
        outcome.stopped = true;
        break;
      }
      const BatchTaxpayer& who = taxpayers[static_cast<std::size_t>(i)];
      std::string why;
      bool shown = false;
      const bool sent = send_taxpayer(who, menu_code, tables, why, [&] {
        next_shown(i);
        shown = true;
      });
      if (!shown) next_shown(i);
      if (transfer_pending())
        pending_name = name_of(who);
      else if (sent)
        ++outcome.sent;
      else
        outcome.notes.push_back(name_of(who) + (why.empty() ? cp1252("não foi transferido") : why));
    }
    settle_transfer();
    FECHAJAN(kProgressSlot);
    static_cast<void>(batch.finish());  // a failure is shown
  }
  // The main menu goes on with the folder's master on its first row.
  if (dbf::Table* master = open_master()) master->go_top();
  return outcome;
}

void send_batch(int menu_code) {
  const bool marked = menu_code == kMarkedCode;
  if (marked) {
    if (open_master() == nullptr) return;
    MENS(0, cp1252("Selecione os contribuintes para enviar para a receita."));
    EDITA(kPickGrid);
    MENS();
  }
  const std::vector<BatchTaxpayer> taxpayers = batch_taxpayers(marked);
  if (taxpayers.empty()) {
    inform(marked ? cp1252("Nenhum contribuinte foi selecionado para enviar para a receita.")
                  : cp1252("Não há contribuintes nesta pasta para enviar para a receita."));
    return;
  }
  const BatchOutcome outcome = send_declarations(taxpayers, menu_code);
  std::vector<std::string> lines;
  lines.push_back(std::to_string(outcome.sent) + " de " + std::to_string(taxpayers.size()) +
                  cp1252(" declaração(ões) enviada(s) para o programa da Receita."));
  if (outcome.stopped) lines.push_back(cp1252("Envio interrompido pelo usuário."));
  if (!outcome.notes.empty()) lines.push_back(cp1252("Não enviadas:"));
  for (const std::string& note : outcome.notes) lines.push_back(note);
  inform(MessageText(std::move(lines)));
}

}  // namespace kv
