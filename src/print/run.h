// The print run over the chosen taxpayers: loading each one into the print working
// copies, the progress box over the batch (stopped between two taxpayers), the text copy
// of each taxpayer kept beside the print file, and the named print groups.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/copies.h"

namespace kv {

// ---- names that become file names
// Why a typed name cannot become a file name, in Portuguese; "" when it can. A name keeps
// only letters, digits, blanks, "-" and "_"; a path separator or ".." is refused.
std::string name_refusal(std::string_view name);

// ---- print groups: ARQDEF + name + ".grp", one line per taxpayer: his CPF's eleven
// digits between double quotes, then CR LF.
std::string group_file(std::string_view name);
[[nodiscard]] bool write_group(const std::string& path, const std::vector<std::string>& cpfs);
// The CPFs of the group file, in its order; records whose CPF part is empty are skipped.
// False when the file cannot be read.
[[nodiscard]] bool read_group(const std::string& path, std::vector<std::string>& cpfs);
// Marks for printing (IMPRE "S") exactly the master's taxpayers named by the group and
// unmarks the others; false when the master cannot be opened or written.
[[nodiscard]] bool mark_group(const std::vector<std::string>& cpfs);

// ---- one taxpayer
// Loads the taxpayer of this CPF into the declaration's print working copies (the
// folder's tables kept open in `tables`) and prepares him as the export does
// (tax/prepare.h); false, the notices telling why, when he is not in the master or his
// tables could not be read.
[[nodiscard]] bool load_for_print(std::string_view cpf, BatchTables& tables, Notices& notices);

// The name of a taxpayer's text copy: his CPF, the first and the last word of his name
// ("11144477735JOSE SILVA.TXT"), the name's other characters reduced to what a file
// name keeps.
std::string taxpayer_copy_name(std::string_view cpf, std::string_view name);
// The per-taxpayer text copy (MOSCPF "S"): the print output is closed, PROV-DOS.TXT is
// appended to NAO-DOS.TXT and renamed after the taxpayer, and the print output reopens on
// PROV-DOS.TXT for the next one. False, with a box, when a file could not be written.
[[nodiscard]] bool IMP_NOMES(std::string_view cpf, std::string_view name);

// ---- the batch
struct RunOutcome {
  int printed = 0;
  bool stopped = false;  // the user stopped the batch between two taxpayers
};
// Prints each taxpayer of the list with print_one (false: he was not printed, the run
// goes on with the next), a progress box on the screen naming him; between two taxpayers
// the abandon check (PAREIMP) may stop the batch.
RunOutcome run_batch(const std::vector<std::string>& cpfs,
                     const std::function<bool(const std::string& cpf)>& print_one);

// The CPFs of the master for the print selection QUECON: 2 and 5 the marked ones
// (IMPRE "S"), 3 all; by_name orders them by name, else by CPF.
std::vector<std::string> master_cpfs(bool marked_only, bool by_name);

// ---- runs over several taxpayer folders (QUECON 4)
// A taxpayer of a run and the taxpayer folder holding him; an empty folder is the current
// one.
struct RunTaxpayer {
  std::string folder;
  std::string cpf;
};
// The taxpayers of the current folder, as a run takes them.
std::vector<RunTaxpayer> in_current_folder(const std::vector<std::string>& cpfs);
// Every taxpayer of every folder of the folder list (table 50) that still exists, folder
// by folder in the list's order, each folder's taxpayers by name or by CPF. A folder
// without a master has nobody; one whose master cannot be read is told and left out.
// The taxpayer folder current before comes back.
std::vector<RunTaxpayer> listed_folders_taxpayers(bool by_name);
// The taxpayers of a run folder by folder: each folder in turn becomes the taxpayer folder
// (its master reopened) and `each` gets the CPFs the run holds there, in the run's order.
// A folder whose master is missing or unreadable is left out (the unreadable one told).
// The taxpayer folder current before comes back.
void for_each_folder(const std::vector<RunTaxpayer>& taxpayers,
                     const std::function<void(const std::vector<std::string>& cpfs)>& each);
// run_batch over taxpayers that may lie in several folders, with one progress box over
// them all. Before the first taxpayer of another folder, that folder becomes the taxpayer
// folder (LOCARQ): the working copies and the folder tables of the batch are closed and
// its master reopened. When the run moved, the taxpayer folder current before the run
// comes back afterwards and its master is reopened there.
RunOutcome run_over_folders(
    const std::vector<RunTaxpayer>& taxpayers,
    const std::function<bool(const std::string& cpf, BatchTables& tables)>& print_one);

}  // namespace kv
