// Declaration printout: the print run over the chosen taxpayers with the print selection
// of the terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "print/run.h"

namespace kv {

// Prints the declaration of the taxpayer with this CPF with the terminal's print
// selection; false when nothing was printed.
[[nodiscard]] bool print_taxpayer(std::string_view cpf);

// The print selection for several taxpayers (QUECON 2 marked, 3 all, 4 every folder,
// 5 a named group): who, then the run. False when nothing was printed.
bool print_chosen_taxpayers();

// The run (FAZIMP) over these taxpayers of the current folder: the old print file goes,
// each one is loaded and his pages written (with his text copy when MOSCPF is "S"), the
// user may stop between two of them, and the job goes to the destination unless stopped.
// False when no taxpayer was printed.
bool FAZIMP(const std::vector<std::string>& cpfs);
// The same run over taxpayers that may lie in several folders (run_over_folders): one
// print job for them all, the taxpayer folder of before the run back afterwards.
bool print_run(const std::vector<RunTaxpayer>& taxpayers);

// The order of a run over all taxpayers, from the box "Ordem de Impressão": 1 by CPF,
// 2 by name, 0 when the user left.
int ask_run_order();

// Named print groups: mode 1 creates a group from the taxpayers marked in the master,
// 2 marks the taxpayers of a group; false when the user gave up or it failed.
bool BUSGRUPO(int mode);

}  // namespace kv
