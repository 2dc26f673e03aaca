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

// The options of the chosen report (QUEIMP), asked once before a run, each answer left
// in the program-wide value the report reads: the declaration's page options (IMPTUDO,
// NOQUE, CSOPAG, NDESINI, NDESFIM), the letter (NOMCART, PEGA_CARTA), the notes and
// status range (NQUENOTA, QUESTAT, STAT_INIC, STAT_FINAL; the range only when `several`
// taxpayers are printed), the pre-printed DARF's offset (NDESLOC) and the user of the
// usage report (CNOMEUSU). False when the user gave up: the run ends.
bool ask_run_options(bool several);

// The letter to print or send (NOMCART), typed by its name: false when no name was
// given or no such letter file exists in the program folder.
bool PEGA_CARTA();

// Named print groups: mode 1 creates a group of the taxpayers the user marks in the
// marking grid, 2 marks the taxpayers of a group; false when the user gave up or it failed.
bool BUSGRUPO(int mode);

}  // namespace kv
