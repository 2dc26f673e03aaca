// LCDPR files into the rural tables: every line read and checked first, then the
// taxpayer's properties, accounts and entries replaced in his working copies and saved.
#include "import/lcdpr_import.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string_view>
#include <utility>

#include "import/outside_post.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/docnum.h"
#include "storage/tables.h"
#include "workspace/copies.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using K = ColumnKind;

// Each field with the name the LCDPR's layout gives it.
constexpr ColumnLayout k0000[] = {{"CPF", 4, K::text, "CPF"},
                                  {"NOMECONTR", 5, K::plain, "Nome"},
                                  {"INICIO", 9, K::date, "Data inicial"},
                                  {"FIM", 10, K::date, "Data final"}};
// Column 1 is the record type itself (kTypeField's message calls it "campo 1"), so a record's own
// values start at column 2.
constexpr ColumnLayout k0010[] = {{"FORMA", 2, K::number, "Forma de apuração"}};
constexpr ColumnLayout k0030[] = {{"ENDERECO", 2, K::text, "Endereço"},
                                  {"NUMERO", 3, K::text, "Número"},
                                  {"COMPLEM", 4, K::text, "Complemento"},
                                  {"BAIRRO", 5, K::text, "Bairro"},
                                  {"UF", 6, K::text, "UF"},
                                  {"CODCID", 7, K::text, "Código do município"},
                                  {"CEP", 8, K::text, "CEP"}};
// Column 4 has no entry, so no step can ask the record for it by name. The numbers are places in
// the line: leaving a column out must not shift the ones after it.
constexpr ColumnLayout k0040[] = {{"I2R_00", 2, K::number, "Código do imóvel"},
                                  {"PAIS", 3, K::text, "País"},
                                  {"I2R_03", 5, K::text, "CAFIR"},
                                  {"CAEPF", 6, K::text, "CAEPF"},
                                  {"INSCR_ES", 7, K::text, "Inscrição estadual"},
                                  {"I2R_01", 8, K::plain, "Nome do imóvel"},
                                  {"I2R_06", 9, K::plain, "Endereço do imóvel"},
                                  {"NUM_IMR", 10, K::text, "Número do imóvel"},
                                  {"COMP_IMR", 11, K::text, "Complemento do imóvel"},
                                  {"DISTR_IMR", 12, K::text, "Bairro do imóvel"},
                                  {"UF_IMR", 13, K::text, "UF do imóvel"},
                                  {"CODM_IMR", 14, K::text, "Código do município do imóvel"},
                                  {"CEP_IMR", 15, K::number, "CEP do imóvel"},
                                  {"I2R_05", 16, K::number, "Tipo de exploração"},
                                  {"I2R_04", 17, K::cents, "Participação"}};
constexpr ColumnLayout k0045[] = {{"I2R_00", 2, K::number, "Código do imóvel"},
                                  {"TIPO_CONTR", 3, K::number, "Tipo de contraparte"},
                                  {"CPFPJ_CONT", 4, K::text, "CPF/CNPJ da contraparte"},
                                  {"NOME_CONTR", 5, K::plain, "Nome da contraparte"},
                                  {"PERC_CONTR", 6, K::cents, "Participação da contraparte"}};
// Column 3 is passed over here, as column 4 is in 0040. The bank number is read as a number and
// loses its leading zeros; account_record puts them back.
constexpr ColumnLayout k0050[] = {{"COD_CONTA", 2, K::number, "Código da conta"},
                                  {"NRO_BANCO", 4, K::number, "Banco"},
                                  {"NOM_BANCO", 5, K::plain, "Nome do banco"},
                                  {"NRO_AGENC", 6, K::number, "Agência"},
                                  {"NRO_CONTA", 7, K::number, "Número da conta"}};
// A line carries both ENTRADA and SAIDA; entry_record keeps one of them, chosen by TIPO.
constexpr ColumnLayout kQ100[] = {{"DT_LC", 2, K::date, "Data"},
                                  {"NROIMO", 3, K::number, "Código do imóvel"},
                                  {"COD_CONTA", 4, K::number, "Código da conta"},
                                  {"NUM_DOC", 5, K::text, "Número do documento"},
                                  {"TIPODOC", 6, K::number, "Tipo do documento"},
                                  {"DESCR", 7, K::text, "Histórico"},
                                  {"ID_PARTIC", 8, K::text, "CPF/CNPJ do participante"},
                                  {"TIPO", 9, K::number, "Tipo do lançamento"},
                                  {"ENTRADA", 10, K::cents, "Valor de entrada"},
                                  {"SAIDA", 11, K::cents, "Valor de saída"}};
// MES is read as text because only its first two characters are the month: "032023" is March.
// read_lcdpr checks them and month_totals_record uses them.
constexpr ColumnLayout kQ200[] = {{"MES", 2, K::text, "Mês"},
                                  {"ENTRADA", 3, K::cents, "Total de entradas"},
                                  {"SAIDA", 4, K::cents, "Total de saídas"}};
constexpr ColumnLayout k9999[] = {{"NOME_CONT", 2, K::text, "Nome do contador"},
                                  {"CPFCNPJ_CO", 3, K::text, "CPF/CNPJ do contador"},
                                  {"CRC_CONT", 4, K::text, "CRC do contador"},
                                  {"EMAIL_CONT", 5, K::text, "E-mail"},
                                  {"FONE_CONT", 6, K::text, "Telefone"}};

// The number in each row equals the highest column its field table names (17 for 0040, 11 for
// Q100), so a column added at the end of a table changes both. A new record type also needs a
// place in rank, or read_lcdpr refuses it as unknown, and a step in kLcdprSteps, or it is read and
// then passed over.
constexpr DelimitedLayout kLayouts[] = {
    {"0000", '|', 10, k0000}, {"0010", '|', 2, k0010}, {"0030", '|', 8, k0030},
    {"0040", '|', 17, k0040}, {"0045", '|', 6, k0045}, {"0050", '|', 7, k0050},
    {"Q100", '|', 11, kQ100}, {"Q200", '|', 4, kQ200}, {"9999", '|', 6, k9999},
};

// The place of a record type in the file's order: 0040 and 0045 share theirs.
int rank(std::string_view type) {
  static const std::map<std::string_view, int> ranks = {{"0000", 0}, {"0010", 1}, {"0030", 2},
                                                        {"0040", 3}, {"0045", 3}, {"0050", 4},
                                                        {"Q100", 5}, {"Q200", 6}, {"9999", 7}};
  // -1 marks an unknown type and is below every real rank; read_lcdpr tests for it before it
  // compares ranks.
  const auto at = ranks.find(type);
  return at == ranks.end() ? -1 : at->second;
}

// Only the message is used: it is the prefix of the faults about a line's type or place, as
// opposed to those about a column's value.
const sys::Failure kTypeField{cp1252("campo 1 (Tipo do registro): ")};

// The whole file read through the layouts, or the one fault that stops it.
sys::Result<std::vector<DelimitedRecord>> read_lcdpr(const std::string& path,
                                                     const std::string& name) {
  auto lines = file_lines(path, name);
  if (!lines) return sys::Failure{read_fault(lines.failure(), name, 2)};
  std::vector<DelimitedRecord> records;
  // -1 lets the first line pass the order check, since every known rank is 0 or more. After the
  // loop it also tells that no record was read.
  int previous = -1;
  int number = 0;
  // The first four records are fixed: 0000, 0010, 0030 and the first property.
  constexpr std::string_view kStart[] = {"0000", "0010", "0030", "0040"};
  for (const std::string& line : lines.value()) {
    ++number;
    // Only an empty last line is let through, the one a final line break may leave. An empty line
    // anywhere else has no type, gets rank -1 and is refused as an unknown record.
    if (line.empty() && number == static_cast<int>(lines->size())) break;
    const std::string type = LEFT(line, 4);
    const int r = rank(type);
    const DelimitedLayout* layout = lcdpr_layout(type);
    if (r < 0 || !layout)
      return delimited_fault(name, number, type,
                             kTypeField.message + cp1252("tipo de registro desconhecido"));
    if (number <= 4 && type != kStart[number - 1])
      return delimited_fault(
          name, number, type,
          kTypeField.message + cp1252("no lugar do registro ") + std::string(kStart[number - 1]));
    if (r < previous || previous == 7)
      return delimited_fault(name, number, type,
                             kTypeField.message + cp1252("fora da ordem (depois do registro ") +
                                 records.back().type + ")");
    previous = r;
    auto read = read_delimited(line, *layout);
    if (!read) return delimited_fault(name, number, type, read.message());
    DelimitedRecord record = std::move(read).value();
    // The record keeps its line number in the file, counted from 1.
    record.line = number;
    if (type == "Q200") {
      // The month is checked here, before anything is posted, because month_totals_record uses it
      // unchecked as an index (month - 1) and in field names. "132023" gives 13 and is refused,
      // and so is a column with fewer than two characters.
      const std::string month = LEFT(record.text("MES"), 2);
      if (month.size() != 2 || VAL(month) < 1 || VAL(month) > 12)
        return delimited_fault(name, number, type,
                               column_fault(kQ200[0], cp1252("mês impossível")).message);
    }
    records.push_back(std::move(record));
  }
  // Only a 9999 sets previous to 7, so this catches a file cut short and an empty one alike. It
  // also means that a successful result holds at least the header, which import_lcdpr_files takes
  // with front().
  if (previous != 7)
    return delimited_fault(name, number + 1, "9999",
                           kTypeField.message + cp1252("o arquivo termina sem o registro 9999"));
  return records;
}

std::string punctuated(const std::string& number) {
  const std::string digits = ALLTRIM(number);
  // A blank number stays empty and never reaches contaponto.
  if (digits.empty()) return {};
  return ALLTRIM(contaponto(digits).text);
}

// The names of the municipalities by their code (table 64).
std::map<std::string, std::string> municipalities() {
  std::map<std::string, std::string> names;
  CatalogueTable towns(64, CatalogueTable::keep_if_open);
  // Without the table the map is empty and the import goes on: GRAV_FAZEN then keeps the district
  // text the file gives.
  if (!towns) return names;
  dbf::Table& t = *towns;
  t.set_order(0);
  for (t.go_top(); !t.eof(); t.skip(1))
    names[ALLTRIM(t.get("CODCID").as_text())] = TRIM(t.get("NOMEMUNI").as_text());
  return names;
}

// ---- the taxpayer's rural rows rebuilt from the records (CONV_LCDPR), one step per
// record type

// His copies the file replaces, and what the records carry from one to the next.
struct LcdprPass {
  // Every step works on this one pass, in file order. A step that returns false ends the posting;
  // where it finds the fault itself, it first leaves a note saying why.
  Declaration& d;
  std::vector<std::string>& notes;
  std::string cpf = {};
  // The four tables are null until open_rural_copies has found them all. They come from the
  // declaration's copies, and the pass does not close them.
  dbf::Table* properties = nullptr;
  dbf::Table* book = nullptr;
  dbf::Table* accounts = nullptr;
  dbf::Table* rural = nullptr;
  std::map<std::string, std::string> towns = {};  // the municipalities' names by code
  // Kept whole and without third-party fields, so that each further 0045 can start from a clean
  // property row.
  dbf::RowWrite property = {};                    // the last property read, for its third parties
  int thirds = 0;                                 // the third parties of that property so far
  std::string activity = "S";                     // the activity of that property
  bool accounts_opened = false;
  // A working copy of REND_RURAL: changes made here reach the declaration only when finish_rural
  // puts the grid back.
  Array months = {};  // the rural pages' month grid (REND_RURAL)
};

// His rural copies opened and emptied, the rural values loaded when he had no activity.
bool open_rural_copies(LcdprPass& s) {
  Declaration& d = s.d;
  s.properties = d.copy(table::rural_properties);
  s.book = d.copy(table::rural_cash_book);
  s.accounts = d.copy(table::rural_bank_accounts);
  s.rural = d.copy(table::rural_result);
  // All four are checked before the first one is emptied, so a table that fails to open leaves the
  // others' rows as they were.
  if (!s.properties || !s.book || !s.accounts || !s.rural) {
    s.notes.push_back(cp1252("As tabelas da atividade rural do contribuinte não abriram"));
    return false;
  }
  // Read before the next line sets TEMRURAL to "S"; the other way round he would always seem to
  // have the activity and PRENCHEZUT would never run.
  const bool had_rural = TRIM(d.text("TEMRURAL")) == "S";
  d.put("TEMRURAL", Value("S"));
  if (!had_rural) {
    if (sys::Status loaded = PRENCHEZUT("S"); !loaded) {
      s.notes.push_back(loaded.message());
      return false;
    }
  }
  // The rural result is left out on purpose of the emptying: accountant_record must still find his
  // row in it. The first table that cannot be emptied stops the chain, and those after it keep
  // their rows.
  return empty_copy(*s.properties, s.notes) && empty_copy(*s.book, s.notes) &&
         empty_copy(*s.accounts, s.notes);
}

// The form of taxation (0010): the 20% option.
bool taxation_record(LcdprPass& s, const DelimitedRecord& r) {
  // Only form 2 turns the option on; any other number writes "N", replacing what the declaration
  // held.
  s.d.put("OPT_20", Value(r.number("FORMA") == 2 ? "S" : "N"));
  return true;
}

// The address (0030), only when his register has no street.
bool address_record(LcdprPass& s, const DelimitedRecord& r) {
  Declaration& d = s.d;
  // The address is taken whole or not at all: one street already in the register keeps its number,
  // district and CEP from being mixed with the file's.
  if (!TRIM(d.text("ENDERECO")).empty()) return true;
  const std::string street = ALLTRIM(r.text("ENDERECO"));
  // The first word goes to TIPOEND and the rest to ENDERECO: "RUA DAS FLORES" becomes "RUA" and
  // "DAS FLORES". The street is trimmed first, so the blank found is never a leading one.
  const std::size_t blank = street.find(' ');
  d.put("TIPOEND", Value(blank == std::string::npos ? street : street.substr(0, blank)));
  d.put("ENDERECO",
        Value(blank == std::string::npos ? std::string() : ALLTRIM(street.substr(blank + 1))));
  d.put("NUMERO", Value(r.text("NUMERO")));
  d.put("COMPLEM", Value(r.text("COMPLEM")));
  d.put("BAIRRO", Value(r.text("BAIRRO")));
  d.put("UF", Value(LEFT(r.text("UF"), 2)));
  d.put("CEP", Value(LEFT(r.text("CEP"), 8)));
  d.put("ATV_BRASIL", Value("S"));
  return true;
}

// GRAV_FAZEN: a property (0040) appended, its municipality named from the code table.
bool GRAV_FAZEN(LcdprPass& s, const DelimitedRecord& r) {
  // Any country other than "BR" makes the activity "N". The value outlives this record:
  // account_record uses it for the accounts that follow.
  s.activity = r.text("PAIS") == "BR" ? "S" : "N";
  std::string district = r.text("DISTR_IMR");
  // A code found in the table puts the municipality's name in DISTR_IMR in place of the file's
  // district; an unknown code leaves the file's text.
  if (const auto town = s.towns.find(ALLTRIM(r.text("CODM_IMR"))); town != s.towns.end())
    district = town->second;
  s.property = dbf::RowWrite{{"ATV_BRASIL", Value(s.activity)}, {"I2R_00", r.get("I2R_00")},
                             {"I2R_01", r.get("I2R_01")},       {"I2R_03", r.get("I2R_03")},
                             {"I2R_04", r.get("I2R_04")},       {"I2R_05", r.get("I2R_05")},
                             {"I2R_06", r.get("I2R_06")},       {"CAEPF", r.get("CAEPF")},
                             {"INSCR_ES", r.get("INSCR_ES")},   {"NUM_IMR", r.get("NUM_IMR")},
                             {"COMP_IMR", r.get("COMP_IMR")},   {"DISTR_IMR", Value(district)},
                             {"UF_IMR", r.get("UF_IMR")},       {"CODM_IMR", r.get("CODM_IMR")},
                             {"CEP_IMR", r.get("CEP_IMR")}};
  // The count starts again with each property, so its first 0045 fills the row appended just below
  // instead of adding another.
  s.thirds = 0;
  return append_copy_row(*s.properties, s.cpf, s.property, s.notes);
}

// A third party of the property (0045): each after the first gets a copy of the property
// row.
bool third_party_record(LcdprPass& s, const DelimitedRecord& r) {
  // The count is tested before it is raised. The first 0045 sees 0 and writes into the row
  // GRAV_FAZEN appended; the second sees 1, appends a fresh copy of the property and writes into
  // that. A property with three third parties ends as three rows, one with none as a single row.
  // The write names no row, so the table must still stand on the one last appended.
  if (s.thirds++ > 0 && !append_copy_row(*s.properties, s.cpf, s.property, s.notes)) return false;
  return write_copy_row(*s.properties,
                        dbf::RowWrite{{"TIPO_CONTR", r.get("TIPO_CONTR")},
                                      {"CPFPJ_CONT", Value(punctuated(r.text("CPFPJ_CONT")))},
                                      {"NOME_CONTR", r.get("NOME_CONTR")},
                                      {"PERC_CONTR", r.get("PERC_CONTR")}},
                        s.notes);
}

// A bank account (0050), in the activity of the last property. The file leaves out the
// cash account, which the accounts always start with.
bool account_record(LcdprPass& s, const DelimitedRecord& r) {
  // std::exchange returns the old flag and sets it in one go, so the cash account (code 0, bank
  // "000") goes in once, before the first bank account of the file.
  if (!std::exchange(s.accounts_opened, true) &&
      !append_copy_row(*s.accounts, s.cpf,
                       dbf::RowWrite{{"ATV_BRASIL", Value(s.activity)},
                                     {"COD_CONTA", Value(0)},
                                     {"NRO_BANCO", Value("000")},
                                     {"NOM_BANCO", Value("Dinheiro")},
                                     {"PAIS_CTA", Value("BR")}},
                       s.notes))
    return false;
  // The bank number was read as a number and is written back as three digits: 1 becomes "001".
  return append_copy_row(*s.accounts, s.cpf,
                         dbf::RowWrite{{"ATV_BRASIL", Value(s.activity)},
                                       {"COD_CONTA", r.get("COD_CONTA")},
                                       {"NRO_BANCO", Value(STRZERO(r.number("NRO_BANCO"), 3))},
                                       {"NOM_BANCO", r.get("NOM_BANCO")},
                                       {"NRO_AGENC", r.get("NRO_AGENC")},
                                       {"NRO_CONTA", r.get("NRO_CONTA")},
                                       {"PAIS_CTA", Value("BR")}},
                         s.notes);
}

// A cash-book entry (Q100), a receipt or an expense.
bool entry_record(LcdprPass& s, const DelimitedRecord& r) {
  // TIPO 2 is posted as "D" with the value of SAIDA; every other type as "C" with that of ENTRADA.
  // A TIPO 2 line with 0 in ENTRADA and 150.00 in SAIDA gives "D" and 150.00. The column not
  // chosen is dropped.
  const bool expense = r.number("TIPO") == 2;
  return append_copy_row(*s.book, s.cpf,
                         dbf::RowWrite{{"ATV_BRASIL", Value("S")},
                                       {"DT_LC", r.get("DT_LC")},
                                       {"NROIMO", r.get("NROIMO")},
                                       {"COD_CONTA", r.get("COD_CONTA")},
                                       {"NUM_DOC", r.get("NUM_DOC")},
                                       {"TIPODOC", r.get("TIPODOC")},
                                       {"DESCR", r.get("DESCR")},
                                       {"ID_PARTIC", Value(punctuated(r.text("ID_PARTIC")))},
                                       {"TIPOCR", Value(expense ? "D" : "C")},
                                       {"VALOR", r.get(expense ? "SAIDA" : "ENTRADA")}},
                         s.notes);
}

// A month's totals (Q200), into the month's fields and the rural pages' month grid.
bool month_totals_record(LcdprPass& s, const DelimitedRecord& r) {
  // "052023" gives 5, and the fields written are I3_05OR and I3_05OD. read_lcdpr has already held
  // the month to 1 to 12. If a month comes twice, the later record replaces the earlier.
  const int month = static_cast<int>(VAL(LEFT(r.text("MES"), 2)));
  const std::string mm = STRZERO(month, 2);
  s.d.put("I3_" + mm + "OR", r.get("ENTRADA"));
  s.d.put("I3_" + mm + "OD", r.get("SAIDA"));
  // The grid is never made longer: a month beyond its last row goes to the fields above only.
  // Month 5 needs at least five rows and changes the one at index 4.
  if (static_cast<int>(s.months.size()) >= month) {
    const Value& row = s.months[static_cast<std::size_t>(month - 1)];
    // The row is copied, changed and put back, so cells after the second keep their values. A row
    // that is not an array yet becomes one of two cells.
    Array cells = row.is_array() ? *row.as_array() : Array(2);
    if (cells.size() < 2) cells.resize(2);
    cells[0] = r.get("ENTRADA");
    cells[1] = r.get("SAIDA");
    s.months[static_cast<std::size_t>(month - 1)] = Value::array(std::move(cells));
  }
  return true;
}

// The accountant (9999), into his Brazilian rural row.
bool accountant_record(LcdprPass& s, const DelimitedRecord& r) {
  // The key is the CPF followed by "S", the same mark ATV_BRASIL gives the activity in Brazil. The
  // row must exist already, since this step only fills it in; without it the posting fails, even
  // though 9999 is the file's last record.
  if (!seek_found(*s.rural, Value(s.cpf + "S"))) {
    s.notes.push_back(cp1252("A linha da atividade rural no Brasil não foi encontrada"));
    return false;
  }
  // The rural result is committed here because finish_rural commits only the three tables that
  // were rebuilt.
  return write_copy_row(*s.rural,
                        dbf::RowWrite{{"NOME_CONT", r.get("NOME_CONT")},
                                      {"CPFCNPJ_CO", Value(punctuated(r.text("CPFCNPJ_CO")))},
                                      {"CRC_CONT", r.get("CRC_CONT")},
                                      {"EMAIL_CONT", r.get("EMAIL_CONT")},
                                      {"FONE_CONT", r.get("FONE_CONT")}},
                        s.notes) &&
         s.rural->commit();
}

using LcdprStep = bool (*)(LcdprPass&, const DelimitedRecord&);

// The step of each record type; the header (0000) carries nothing to post.
constexpr std::pair<std::string_view, LcdprStep> kLcdprSteps[] = {
    {"0010", taxation_record},     {"0030", address_record},   {"0040", GRAV_FAZEN},
    {"0045", third_party_record},  {"0050", account_record},   {"Q100", entry_record},
    {"Q200", month_totals_record}, {"9999", accountant_record}};

// Null means the type has nothing to post, as with 0000; post_records passes over such a record
// without failing.
LcdprStep lcdpr_step(std::string_view type) {
  for (const auto& [t, step] : kLcdprSteps)
    if (t == type) return step;
  return nullptr;
}

// The month grid back into the values, the digital cash book as the entry mode, and the
// copies committed.
bool finish_rural(LcdprPass& s) {
  // The grid is moved out, so s.months must not be used after this.
  s.d.put("REND_RURAL", Value::array(std::move(s.months)));
  s.d.put("TIPO_LANCA", Value(2));
  for (dbf::Table* t : {s.properties, s.book, s.accounts})
    if (!t->commit()) {
      // The table's error text is in the DOS code page, while the notes are kept in Windows-1252.
      s.notes.push_back(cp850_to_cp1252(t->error().message));
      return false;
    }
  return true;
}

// The taxpayer's rural rows rebuilt from the records in his working copies.
bool post_records(Declaration& d, const std::vector<DelimitedRecord>& records,
                  std::vector<std::string>& notes) {
  LcdprPass s{.d = d, .notes = notes, .cpf = d.cpf()};
  // The copies are opened before the grid is read below, because opening them may load the rural
  // values through PRENCHEZUT, and a grid taken earlier could be out of date.
  if (!open_rural_copies(s)) return false;
  s.towns = municipalities();
  const Value grid = d.get("REND_RURAL");
  // If REND_RURAL holds no array the grid starts empty; the monthly totals then go to their fields
  // only.
  s.months = grid.is_array() ? *grid.as_array() : Array{};
  // The records run in file order, which the steps need: 0045 builds on the last 0040, and 0050 on
  // its activity. The first step to fail returns before finish_rural, so the rebuilt tables are
  // not committed and the grid is not put back.
  for (const DelimitedRecord& r : records)
    if (const LcdprStep step = lcdpr_step(r.type); step && !step(s, r)) return false;
  return finish_rural(s);
}

}  // namespace

std::span<const DelimitedLayout> lcdpr_layouts() { return kLayouts; }

// The pointer is into the constant table, so it stays valid for the whole run; null means the type
// is unknown.
const DelimitedLayout* lcdpr_layout(std::string_view type) {
  for (const DelimitedLayout& l : kLayouts)
    if (l.type == type) return &l;
  return nullptr;
}

sys::Result<std::vector<PickRow>> lcdpr_pick_list(const std::string& folder) {
  std::vector<std::string> names;
  int texts = 0;
  // With an error code the iterator does not throw on a folder it cannot open: the loop runs zero
  // times and the refusal for a folder without text files follows.
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    // symlink_status does not follow links, so a link to a text file is passed over, as folders
    // are.
    if (!fs::is_regular_file(e.symlink_status(ec))) continue;
    const std::string n = e.path().filename().string();
    if (UPPER(fs::path(n).extension().string()) != ".TXT") continue;
    // Counted before the name is tested, so the two refusals below can tell a folder with no .TXT
    // at all from one whose .TXT files lack LCDPR in their names.
    ++texts;
    if (UPPER(n).find("LCDPR") != std::string::npos) names.push_back(n);
  }
  if (texts == 0)
    return sys::Failure{cp1252("O local escolhido não contém os arquivos solicitados")};
  if (names.empty())
    return sys::Failure{cp1252("Embora tenham ") + STR(texts, 3) +
                        cp1252(" aquivos .TXT nessa pasta não tem nenhuma com a palavra LCDPR "
                               "no nome!")};
  // Directory iteration has no fixed order; sorting gives the same list each time.
  std::sort(names.begin(), names.end());
  std::vector<PickRow> rows;
  for (const std::string& n : names) {
    PickRow row;
    row.NOMEARQ = n;
    // A file that cannot be opened ends the whole import before anything is picked.
    auto lines = file_lines((fs::path(folder) / n).string(), n);
    if (!lines) return sys::Failure{read_fault(lines.failure(), n, 2)};
    // A file that is empty or does not start with 0000 is still listed, by its name alone;
    // read_lcdpr refuses it if it is picked.
    if (!lines->empty() && LEFT(lines->front(), 4) == "0000") {
      const std::string& first = lines->front();
      // These are fixed places in the header: "0000|" fills columns 1 to 5, "LCDPR|" 6 to 11, a
      // four-character field and its bar 12 to 16, so the CPF takes 17 to 27 and the name starts
      // at 29, after the bar.
      row.CPF = SUBSTR(first, 17, 11);
      const std::string rest = SUBSTR(first, 29);
      row.NOMECONTR = rest.substr(0, rest.find('|'));
      const std::size_t last = first.rfind('|');
      // The last field is the final date, ddmmyyyy, so its year starts five places after the last
      // bar: with the bar at index 60 the date takes 61 to 68 and the year 65 to 68, giving for
      // example "LCDPR 2023". The min keeps substr from throwing when the line ends sooner; the
      // year is then empty.
      row.ORIGEM = SUBSTR(first, 6, 5) + " " + first.substr(std::min(first.size(), last + 5), 4);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

ImportOutcome import_lcdpr_files(const std::string& folder, const std::vector<PickRow>& rows,
                                 const ImportQuestion& ask) {
  ImportOutcome outcome;
  for (const PickRow& row : rows) {
    if (TRIM(row.IMPRE) != "S") continue;
    const std::string& name = row.NOMEARQ;
    const sys::Result<std::string> path = origin_file(folder, name);
    // A path failure with a system code is worded by read_fault, like a failed read; one without a
    // code already carries its own message and is passed on as it is.
    auto records = path ? read_lcdpr(path.value(), name)
                   : path.failure().code
                       ? sys::Result<std::vector<DelimitedRecord>>(
                             sys::Failure{read_fault(path.failure(), name, 2)})
                       : sys::Result<std::vector<DelimitedRecord>>(path.failure());
    // A refused file is noted and counted, and the next one is tried: one bad file does not stop
    // the others.
    if (!records) {
      outcome.notes.push_back(records.message());
      ++outcome.not_converted;
      continue;
    }
    const DelimitedRecord& header = records->front();
    const std::string cpf = ALLTRIM(header.text("CPF"));
    if (!file_free_of_cpf_change(outcome, name, cpf)) continue;
    // The question is asked only for a CPF not in the register. A no leaves this file out, with a
    // note, and goes on to the next.
    if (!registered_taxpayer(cpf) && !ask({cp1252("Não encontrado o CPF ") + punctuated(cpf) +
                                           cp1252("! Crie um cadastro novo?")})) {
      outcome.notes.push_back(name + cp1252(": o CPF ") + punctuated(cpf) +
                              cp1252(" não está no cadastro da pasta"));
      ++outcome.not_converted;
      continue;
    }
    // The callback holds the records by reference, so it has to run before this turn of the loop
    // ends.
    post_file_taxpayer(outcome, name, cpf, header.text("NOMECONTR"),
                       [&](Declaration& d, std::vector<std::string>& n) {
                         return post_records(d, records.value(), n);
                       });
  }
  return outcome;
}

}  // namespace kv
