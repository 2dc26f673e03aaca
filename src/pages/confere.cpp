// The consistency check from its callers: the check field of the balance page (2), the
// pending-items page and the automatic check (3), and the main menu's check of a chosen
// taxpayer (1, his declaration loaded by the selection). The checker records the findings;
// here the counts go to the status line and the verdict to a message box.
#include <string>
#include <utility>
#include <vector>

#include "dbf/table.h"
#include "grid/grid.h"
#include "pages/pages.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/tables.h"
#include "tax/checker.h"
#include "toolkit/messages.h"
#include "toolkit/tkstate.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

// The status line of the check: row 19 under the main menu's check, 22 inside the
// declaration; the three counts beside their captions.
void show_counts(int where, const std::string& caption, const tax::Counts* counts) {
  // The check on entering a page is silent: that page's own lines stay as they are.
  if (where == 3) return;
  term::Terminal& t = toolkit_terminal();
  const int row = where == 1 ? 19 : 22;
  t.write(row, 1, cp850(caption) + std::string(78 - caption.size(), ' '));
  if (caption.empty()) return;
  // The captions of the counts stand on the line from the start of the run.
  const std::pair<int, const char*> labels[] = {{37, "Erro"}, {46, "Perigo"}, {57, "Atenção"}};
  for (const auto& [column, label] : labels) t.write(row, column, cp850(label));
  if (!counts) return;
  t.write(row, 43, TRANSFORM(Value(counts->errors), "@ 99"));
  t.write(row, 54, TRANSFORM(Value(counts->dangers), "@ 99"));
  t.write(row, 66, TRANSFORM(Value(counts->attentions), "@ 99"));
}

// The main menu's check keeps the taxpayer's findings in the folder's table 11: his old
// findings there give way to the ones just recorded in the working copy.
bool keep_in_folder(const Declaration& d) {
  dbf::Table* copy = d.copy(table::findings);
  CatalogueTable folder(table::findings, CatalogueTable::exclusive);
  if (!copy || !folder) return false;
  if (sys::Status cleared = tax::clear_findings(*folder, d.cpf()); !cleared) {
    show_failure(cleared.failure());
    return false;
  }
  for (copy->go_top(); !copy->eof(); copy->skip()) {
    if (copy->get("CODERR").as_number() == 0) continue;
    dbf::RowWrite row;
    for (const char* f : {"CPF", "CODERR", "OBSERV", "PAGINA", "REGIS", "OPCIR", "COLUN"})
      row.set(f, copy->get(f));
    if (!folder->append([&] { return folder->write(row); })) {
      show_failure(folder->error());
      return false;
    }
  }
  if (!folder->commit()) {
    show_failure(folder->error());
    return false;
  }
  copy->go_top();
  return true;
}

}  // namespace

bool CONFERE(int where) {
  Declaration* d = open_declaration();
  if (!d || !d->copy(table::findings)) return false;
  tax::Messages messages;
  {
    CatalogueTable table(table::check_messages, CatalogueTable::keep_if_open);
    if (!table) return false;  // the opening told why
    messages = tax::Messages::from(*table);
  }
  if (messages.empty()) {
    // Findings without their texts would say nothing: the check does not run. On entering
    // the pending-items page it keeps quiet and the page lists the last check's findings;
    // asked for, it says why.
    if (where == 3) return false;
    error_box(
        cp1252("A tabela de mensagens da conferência (LISERRO) está vazia ou danificada: "
               "a declaração não foi conferida. Reinstale as tabelas do programa."));
    return false;
  }
  tax::Banks banks;
  {
    CatalogueTable table(table::banks, CatalogueTable::keep_if_open);
    if (!table) return false;  // the opening told why
    banks = tax::Banks::from(*table);
  }
  show_counts(where, "Conferindo !!", nullptr);
  // The progress line names each group of checks as the run reaches it.
  const auto progress = [where](std::string_view step) {
    if (where != 3) toolkit_terminal().write(where == 1 ? 19 : 22, 15, cp850(std::string(step)));
  };
  auto outcome = tax::check_declaration(where, messages, banks, progress);
  if (!outcome.ok()) {
    show_failure(outcome.failure());
    return false;
  }
  const tax::Counts& counts = outcome->counts;
  put_value(var::LTEMERR, Value(counts.any));
  show_counts(where, "Conferido.  Resultado =======>", &counts);
  if (!outcome->verdict.empty()) {
    std::vector<std::string> lines;
    for (const std::string& line : outcome->verdict) lines.push_back(cp1252(line));
    AVISOSN(MessageText(lines));
  }
  if (where == 1) {
    if (!keep_in_folder(*d)) return false;
    if (counts.kinds() > 0) EDITA(table::findings, 1);
    show_counts(where, "", nullptr);
  }
  return true;
}

}  // namespace kv
