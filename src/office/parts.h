// Copying parts of one taxpayer's declaration to another taxpayer of the same folder
// (TRANF_PARTE's work): the 17 parts, each a table (or a few) and the rows of the part,
// renumbered after the destination's own rows when they are added to them, and the
// sharing of a final estate declaration's assets to its heirs (FAZ_BENS, AVAN_CPF). The
// tables a copy rewrites for the destination taxpayer go under one journal of this
// terminal, so a copy stopped between two tables is finished at the next start; nothing
// is written under a taxpayer another terminal holds, nor read from or written under a
// CPF that a CPF change left unfinished names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "office/foldertables.h"

namespace kv {

// The part's name in the dialog's title and its description in the confirmation (given
// whether the source has rural activity, for item 1, the whole declaration).
std::string part_name(int part);
std::string part_description(int part, bool rural);

struct PartRequest {
  std::string folder{};  // folder text
  std::string from{};    // source CPF
  std::string to{};      // destination CPF (the estate part has none)
  int part = 0;          // the item chosen in the menu of parts (1 to 17)
  bool add = true;       // "Sim - Acrecente os novos dados"; false removes the destination's first
  // Item 13 (the rural cash book) from a taxpayer without cash book: his twelve monthly
  // revenue and expense pairs.
  bool monthly_totals = false;
};

// What stops the copy before the confirmation (the system's messages, Windows-1252):
// the source or destination missing, no rural activity, not a final estate declaration.
std::string part_refusal(const PartRequest& request);
// Item 13 (the rural cash book): the source has no cash book but monthly totals of
// activity in Brazil (mode 1), and the question to copy those is asked.
bool only_monthly_totals(const PartRequest& request);

struct PartOutcome {
  bool copied = false;
  std::string nothing;  // "Sem Bens para copiar!" and the like, when the source has none
  Notices notices;
};
PartOutcome copy_part(const PartRequest& request);

// Finishes the part copy (or the estate sharing to one heir) that a stop of this terminal
// cut short: its journal in the program folder names every table's new rows, written
// again. True when there was none or it was finished; false with notices when a table is
// in use (the journal stays for the next start, and no other copy runs meanwhile). What
// it finished is told in `finished` when given.
[[nodiscard]] bool finish_interrupted_part_copy(Notices& notices, Finished* finished = nullptr);

// ---- the estate
struct Heir {
  std::string cpf;       // digits
  std::string cpf_text;  // CPFHERDE as the sharing stores it
  std::string name;
  bool registered = false;  // in the folder's register
  // Not registered in the folder: the first other folder of the terminal's list whose
  // register has him, where his inherited assets go; empty when he is in none.
  std::string elsewhere;
};
// The heirs of the estate's sharing (table 20), in the order of the sharing.
std::vector<Heir> estate_heirs(std::string_view folder, std::string_view estate_cpf);
// Creates the register row of an heir found nowhere (CPF and name only).
[[nodiscard]] sys::Status register_heir(std::string_view folder, const Heir& heir);
// FAZ_BENS for every heir registered in the folder or in another folder of the list (in
// his own folder's tables): his inherited assets (the share of each asset above 0 %) and
// the inheritance income row paid by the estate; replacing clears his assets and the
// estate's income rows first.
PartOutcome share_estate(std::string_view folder, std::string_view estate_cpf, bool add);

}  // namespace kv
