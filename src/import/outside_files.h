// The outside files the import window reads besides the authority's declarations: the
// monthly-tax texts (CPF + "Leao.txt", income received from individuals), the cloud
// income statements (XML), the pick list of the asset lists and monthly-tax texts of a
// folder, and the copy of last year's auxiliary tables.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "import/authority.h"
#include "import/delimited.h"
#include "import/picklist.h"

namespace kv {

// ---- pick list (BUSCAARQ): kind ".TXT" and ".XML" the asset lists ("Bens" + CPF), kind
// "LEAO.TXT" the monthly-tax texts (CPF + "Leao.txt"). Only files whose CPF is in the
// folder's register are listed; a failure carries the message for a folder with none.
sys::Result<std::vector<PickRow>> outside_pick_list(const std::string& folder,
                                                    std::string_view kind);

// ---- auxiliary tables: every "aux*.DBF" of the program folder copied from the same name
// in last year's installation folder (written beside the name and renamed over it).
sys::Status copy_auxiliary_tables(const std::string& last_installation,
                                  const std::string& program_folder);

// ---- monthly-tax texts (LE_LEAO): "mm;payer;payer's CPF;value;" lines up to one that
// begins with "99". Each line becomes an income row from an individual in its month; a
// text posted again replaces the rows it posted for those months and payers.
const DelimitedLayout& monthly_tax_layout();
ImportOutcome import_monthly_tax_files(const std::string& folder, const std::vector<PickRow>& rows);

// ---- cloud income statements (LE_XMLINFORME).
struct StatementHeader {
  std::string ano, exercicio, cnpj, company, cpf, name;
  std::vector<std::pair<std::string, double>> pairs;  // the fifteen Descr and Valor
};
// BUSCINFOR: the header and the pairs of a statement file, or the fault that stops it.
sys::Result<StatementHeader> read_income_statement(const std::string& path,
                                                   const std::string& name);
// The pick list of the statements ("*xml.XML") of a folder: each file's CPF (digits),
// name and year ("Informe " + year); a failure for a folder without one or a file that
// cannot be read.
sys::Result<std::vector<PickRow>> statement_pick_list(const std::string& folder);
// The marked rows' statements posted into the income rows and payments of their taxpayer,
// in the current folder or, when he is not there, in the terminal's other folder that
// holds him.
ImportOutcome import_income_statements(const std::string& folder, const std::vector<PickRow>& rows);

}  // namespace kv
