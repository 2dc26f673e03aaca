// Payroll income statements (table 63, FOLHAPG, in the program folder): the company's
// FOLHA.TXT imported into the table, a statement typed in, and every statement posted into
// the declarations of the folder (the company income row, the rows of allowances, other
// exempt and exclusively taxed income and accumulated income of the same payer, alimony
// and private pension payments). A statement posted again replaces the rows it wrote the
// first time instead of adding them twice.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "dbf/row_write.h"
#include "import/authority.h"
#include "import/delimited.h"

namespace kv {

// The columns of a FOLHA.TXT line: the fields of table 63 in their order.
const DelimitedLayout& payroll_layout();
// The layout shown to who makes the file: "Conteudo            Tipo tamanho", hyphens and
// one line per field (name padded to 21 characters, type, size).
std::vector<std::string> payroll_layout_lines();
// The pieces of a line in the delimited text form: commas between, texts in double quotes.
std::vector<std::string> split_quoted(std::string_view line);

// IMPORTA: the folder's "folha.txt" read whole, then table 63 emptied and filled with its
// lines. The count imported, or the failure ("Drive e/ou Pasta ... inexistente !!", the
// file not found, or the fault naming the line and field, with table 63 unchanged).
sys::Result<int> import_payroll_file(const std::string& folder);
// "Importado(s) nnnn contribuinte(s)".
std::string payroll_imported_text(int count);

// GRAVA_DADO: the statement typed into table 63: a statement of another payer is
// appended; otherwise the first row of its CPF is overwritten (appended when none).
sys::Status write_statement(const dbf::RowWrite& statement, bool other_payer);
// CPFCNPJ: the payer's number punctuated and checked; the punctuated form, or the lines
// of the refusal.
sys::Result<std::string> payer_number(std::string_view typed);

// What the taxpayer of a statement that is in no folder becomes.
enum class MissingChoice { include, include_all, skip, skip_all, abandon };
using MissingQuestion = std::function<MissingChoice(const std::vector<std::string>& lines)>;

struct TransferCounts {
  int read = 0, skipped = 0, invalid = 0, posted = 0, fresh = 0;
  bool abandoned = false;
  std::vector<std::string> notes;  // Windows-1252: statements not posted and why
};

// TRANSFERE: every statement of table 63 posted into the folder, or into the terminal's
// other folder that holds its taxpayer (counted as new there). `skip_registered` is
// asked once (" Encontrando um CPF igual" / " Sim - Salte o CPF" / " Não - É novo
// lançamento"): yes leaves a registered taxpayer's statement in table 63 untouched. A
// statement posted, refused as invalid or skipped as unregistered leaves the table; one
// that could not be posted (a lock, a save) stays for a later run, with its note.
// `stop`, asked before each statement, ends the run when it says yes.
TransferCounts transfer_payroll(const ImportQuestion& skip_registered,
                                const MissingQuestion& missing,
                                const std::function<bool()>& stop = {});
// The closing lines titled "Transferência".
std::vector<std::string> transfer_summary(const TransferCounts& counts);

}  // namespace kv
