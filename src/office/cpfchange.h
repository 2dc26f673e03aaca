// Changing a taxpayer's CPF in every year table of a folder and in the program-folder
// tables that keep it (the history of earlier years, the bank slips, the payroll
// statements, the usage log, the corrections list). All of them are held before anything
// changes: one in use stops the change with its name, and nothing is changed. The change
// runs under a journal of this terminal, so a run cut short (a stop, a full disk) is
// finished at the next start or when the CPF change is chosen again; until then no
// service of any terminal reads or writes the rows of either CPF (storage/holds.h). A
// journal that would make the finish merge two declarations (the new CPF holding rows
// that are not the taxpayer's) is refused and set aside.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "office/foldertables.h"
#include "storage/holds.h"
#include "sys/result.h"

namespace kv {

// A capital gain of the taxpayer owned by a dependant (CPFALIEN is not his CPF): the
// change asks whose CPF it keeps.
struct DependantGain {
  std::int64_t row = 0;
  std::string owner;  // CPFALIEN as stored
};
std::vector<DependantGain> dependant_gains(std::string_view folder, std::string_view old_cpf);

// The checks of the form: either CPF under a change left unfinished, the new CPF already
// in the register, the old one missing (the messages of the form, Windows-1252); empty
// when the change can go.
std::string check_cpf_change(std::string_view folder, std::string_view old_cpf,
                             std::string_view new_cpf);

// The change; a failure names why. Then nothing was changed, unless the change was begun
// (unfinished_cpf_change() names it): it stays to be finished.
[[nodiscard]] sys::Status change_cpf(const CpfChange& change);

// The change this terminal began and did not finish, if any.
std::optional<CpfChange> unfinished_cpf_change();
// Runs it again to its end (the rows still under the old CPF follow the new one). Refused,
// with the journal set aside as its name + ".recusado", when the rows of the two CPFs are
// not those of the one taxpayer the change began with: both CPFs in the register, neither,
// or a year table whose rows of the two are not as many as when it began.
[[nodiscard]] sys::Status finish_cpf_change(const CpfChange& change);
// The box of a change left unfinished by `cause` (Windows-1252 lines): what it was, why,
// how it will be finished and that neither CPF opens until then.
std::vector<std::string> unfinished_cpf_change_box(const CpfChange& change,
                                                   const std::string& cause);
// Finishes a change this terminal left cut short, telling it in `finished`. False with
// notices when it could not (the journal stays for the next start).
[[nodiscard]] bool finish_interrupted_cpf_change(Notices& notices, Finished& finished);

// The program-folder tables that keep a taxpayer's CPF, with the field that holds it.
struct CpfKeeper {
  int table;
  const char* field;
};
const std::vector<CpfKeeper>& program_cpf_keepers();

}  // namespace kv
