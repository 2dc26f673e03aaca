// The batch sends of the main menu: the declarations of the taxpayers marked in the pick
// grid (menu code 62) or of every taxpayer of the folder (63), each loaded, recomputed and
// handed over to the authority's program with no page on screen, through the same
// declaration core and export driver as the window. A progress box counts them, Esc
// between two declarations offers to stop, and the end tells how many were sent and why
// the others were not.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "workspace/copies.h"

namespace kv {

// One taxpayer of a batch, as his master row gives him.
struct BatchTaxpayer {
  std::string cpf;
  std::string name;  // NOMECONTR, as the table engine gives it (code page 850)
};

// What a batch did: how many were handed over, and a note (Windows-1252) for each one
// that was not.
struct BatchOutcome {
  int sent = 0;
  bool stopped = false;  // the user stopped it between two declarations
  std::vector<std::string> notes;
};

// The taxpayers of the folder's master table in its CPF order; only the marked ones
// (IMPRE "S") when marked_only. Empty when the master cannot be opened (shown).
std::vector<BatchTaxpayer> batch_taxpayers(bool marked_only);

// One taxpayer through the sending core, for the menu code given (61, 62, 63): loaded and
// prepared as every export prepares a declaration (tax/prepare.h), then handed over. True
// when the driver handed him over. Otherwise `why` (Windows-1252) says why he was not
// loaded (held by another terminal, not in the master, a table that could not be read);
// empty when the driver itself refused or failed, which it has shown. `loaded`, when
// given, is called once he is loaded, before the driver starts. In a TransferOverlap
// (export.h) true may mean that his transfer is pending (transfer_pending()).
bool send_taxpayer(const BatchTaxpayer& who, int menu_code, BatchTables& tables, std::string& why,
                   const std::function<void()>& loaded = {});

// Loads, recomputes and hands over each taxpayer in turn for the menu code given (62 or
// 63), with the progress box; a taxpayer held by another terminal, or whose load fails,
// is skipped with a note. Shows nothing at the end (send_batch does). The hash tool of
// one declaration runs while the next is loaded; the first is settled (its message or box
// shown) before the progress box moves on to the next.
BatchOutcome send_declarations(const std::vector<BatchTaxpayer>& taxpayers, int menu_code);

// Menu codes 62 (the pick grid first) and 63: the whole batch with its closing summary.
void send_batch(int menu_code);

}  // namespace kv
