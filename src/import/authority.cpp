// The authority declaration import: the files marked in the origin folder read whole,
// then each taxpayer's rows rebuilt in his working copies and written by the copy-out.
#include "import/authority.h"
#include "import/import_note.h"
#include "import/outside_post.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <span>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "import/age.h"
#include "import/posting.h"
#include "import/reader.h"
#include "rt/date.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/docnum.h"
#include "storage/folders.h"
#include "storage/holds.h"
#include "storage/structures.h"
#include "sys/path.h"
#include "tax/checker.h"
#include "toolkit/paths.h"
#include "workspace/copies.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

using imp::append_row;
using imp::empty_copy;
using imp::fail_copy;
using imp::fit;
using imp::item_of;
using imp::Post;
using imp::punctuated;

// The education cap of the year: a payment of education above it keeps the excess as
// not deductible.
constexpr double kEducationCap = 3561.50;

// The authority's program lists the altcoins of the coin table from the table's fifth on
// (its list has no ETH, XRP, BCH or LTC); its stablecoins are the table's.
constexpr std::size_t kAuthorityAltcoinsFrom = 4;

// The declaration records this import posts; the others are named in the outcome as
// not imported.
const std::set<std::string> kPosted = {
    "16", "17", "18", "19", "20", "21", "22", "23", "24", "25", "26", "27", "28", "30",
    "32", "34", "35", "38", "39", "40", "41", "42", "43", "44", "45", "46", "47", "48",
    "49", "50", "51", "52", "53", "54", "55", "56", "57", "58", "59", "60", "61", "62",
    "63", "64", "65", "66", "67", "68", "69", "70", "71", "72", "73", "74", "75", "80",
    "81", "83", "84", "85", "86", "87", "88", "89", "90", "91", "92", "T9"};

// The coin lists of the asset page (tables 91 and 92), read once an import; the lists of
// the authority's program when a table cannot be read.
struct Coins {
  std::vector<std::string> altcoins, stablecoins;
};
Coins& coins() {
  static Coins lists;
  return lists;
}
std::vector<std::string> coin_list(int table, std::span<const std::string_view> fallback) {
  std::vector<std::string> list;
  {
    CatalogueTable t(table, CatalogueTable::keep_if_open);
    if (t) {
      t->set_order(0);
      for (t->go_top(); !t->eof(); t->skip(1))
        if (!t->deleted() && !TRIM(t->get("DESCRICAO").as_text()).empty())
          list.push_back(TRIM(t->get("DESCRICAO").as_text()));
    }
  }
  if (list.empty())
    for (std::string_view entry : fallback) list.emplace_back(entry);
  return list;
}

// The first entry of the list that holds the code; blank for a blank code.
std::string coin(const std::vector<std::string>& list, const std::string& code) {
  const std::string c = ALLTRIM(code);
  if (c.empty()) return {};
  for (const std::string& entry : list)
    if (entry.find(c) != std::string::npos) return entry;
  return {};
}

// The companion receipt file: the declaration's name with the extension "REC", found
// among the folder's own names without regard to case.
std::string companion_of(const std::string& folder, const std::string& name) {
  const std::string wanted = UPPER(fs::path(name).stem().string() + ".REC");
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    const std::string n = e.path().filename().string();
    if (UPPER(n) == wanted && fs::is_regular_file(e.symlink_status(ec))) return e.path().string();
  }
  return {};
}

// Writes the rows in order over the copy's rows (in their item order), appending when
// they run out and deleting those left over.
bool overwrite_rows(dbf::Table& t, const std::string& cpf, std::string_view item_field,
                    const std::vector<dbf::RowWrite>& rows, std::vector<std::string>& notes) {
  t.clear_filter();
  std::vector<std::pair<double, std::int64_t>> existing;
  for (std::int64_t r = 1; r <= t.record_count(); ++r) {
    t.go_to(r);
    if (!t.deleted()) existing.emplace_back(t.get(item_field).as_number(), r);
  }
  std::stable_sort(existing.begin(), existing.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i < existing.size()) {
      t.go_to(existing[i].second);
      dbf::RowWrite blank;
      for (const dbf::Field& f : t.fields())
        if (f.name != "CPF") blank.set(f.name, blank_field({f.name, f.type, f.width, f.decimals}));
      if (!t.write(blank) || !t.write(rows[i])) return fail_copy(t, notes);
    } else if (!append_row(t, cpf, rows[i], notes)) {
      return false;
    }
  }
  for (std::size_t i = rows.size(); i < existing.size(); ++i) {
    t.go_to(existing[i].second);
    if (!t.delete_row()) return fail_copy(t, notes);
  }
  return true;
}

// The text of a code in a shipped code table (58 occupations by CDPRO, 59 natures by
// CODAT); blank when the code is not there.
std::string code_text(int number, const std::string& code, std::string_view field) {
  if (TRIM(code).empty()) return {};
  CatalogueTable table(number, CatalogueTable::keep_if_open);
  if (!table) return {};
  table->set_order(1);
  return seek_found(*table, Value(code)) ? table->get(field).as_text() : std::string();
}

// The bank table (55), read once an import at its first asset row that names a bank: each
// row's CNPJ, number and name, trimmed, in the table's natural order. An asset list of a
// declaration names a bank in many rows, and the table holds every bank.
struct Bank {
  std::string cnpj, number, name;
};
struct Banks {
  bool read = false;
  std::vector<Bank> rows;
};
Banks& banks() {
  static Banks table;
  return table;
}
const std::vector<Bank>& bank_rows() {
  Banks& b = banks();
  if (b.read) return b.rows;
  b.read = true;
  CatalogueTable table(55, CatalogueTable::keep_if_open);
  if (!table) return b.rows;
  dbf::Table& t = *table;
  t.set_order(0);
  for (t.go_top(); !t.eof(); t.skip(1))
    b.rows.push_back({TRIM(t.get("CNPJBAN").as_text()), TRIM(t.get("NUMBAN").as_text()),
                      TRIM(t.get("NOMEBAN").as_text())});
  return b.rows;
}

// The name of the bank whose CNPJ is the one given (punctuated), else of the bank numbered.
std::string bank_name(const std::string& cnpj, const std::string& number) {
  const std::string wanted = TRIM(number);
  std::string by_number;
  for (const Bank& bank : bank_rows()) {
    if (!cnpj.empty() && bank.cnpj == cnpj) return bank.name;
    if (by_number.empty() && !wanted.empty() && bank.number == wanted) by_number = bank.name;
  }
  return by_number;
}

double marker_or(int mode, double value) { return mode == 1 ? 0.01 : value; }

// Company income of the holder (21, kind "J") and of a dependant (32, kind "D").
dbf::RowWrite income_row(const Post& p, const AuthorityRecord& r, dbf::Table& t) {
  dbf::RowWrite row;
  const bool holder = r.type == "21";
  row.set("I1_1", Value(holder ? "J" : "D"));
  if (!holder) row.set("I1_8", Value(r.text("I1_8")));
  row.set("I1_3", Value(fit(t, "I1_3", punctuated(r.text("PAYER")))));
  row.set("I1_2", Value(fit(t, "I1_2", r.text("NAME"))));
  row.set("I1_4", Value(marker_or(p.mode, r.number("I1_4"))));
  if (p.mode == 2) {
    for (const char* f : {"I1_6", "I1_7", "I1_5", "I1_39"}) row.set(f, Value(r.number(f)));
    if (p.kind == 5) row.set("I1_39", Value(0));
    row.set("DT_LC", Value(r.date("DT_LC")));
  }
  return row;
}

dbf::RowWrite dependant_row(const AuthorityRecord& r, dbf::Table& t) {
  dbf::RowWrite row;
  row.set("NRODEPEN", Value(r.number("NUMBER")));
  row.set("CODIDEPEN", Value(r.number("CODIDEPEN")));
  row.set("NOMEDEPEN", Value(fit(t, "NOMEDEPEN", r.text("NOMEDEPEN"))));
  row.set("DATADEPEN", Value(r.date("DATADEPEN")));
  for (const char* f : {"CPFDEPEN", "NITDEPEN", "EMAIL_DEPE", "TEL_DEPEN"})
    row.set(f, Value(fit(t, f, r.text(f))));
  row.set("SAIUJUNT", Value(r.text("LEFT_HOME") == "1" ? "S" : " "));
  row.set("MORAJUNT", Value(r.text("LIVES_WITH") == "1" ? "S" : " "));
  return row;
}

dbf::RowWrite payment_row(const Post& p, const AuthorityRecord& r, dbf::Table& t) {
  dbf::RowWrite row;
  const int code = static_cast<int>(r.number("CODE"));
  row.set("I6_3", Value(code));
  int person = 0;
  if (r.text("PERSON_TYPE") == "D") {
    const auto at = std::find(p.dependant_numbers.begin(), p.dependant_numbers.end(),
                              static_cast<int>(r.number("PERSON")));
    if (at != p.dependant_numbers.end())
      person = static_cast<int>(at - p.dependant_numbers.begin()) + 1;
  } else if (r.text("PERSON_TYPE") == "A") {
    // An alimony beneficiary: resolved once his record 35 is read.
    person = static_cast<int>(r.number("PERSON")) + 50;
  }
  row.set("I6_6", Value(person));
  row.set("I6_2", Value(fit(t, "I6_2", punctuated(r.text("NUMBER")))));
  row.set("I6_1", Value(fit(t, "I6_1", r.text("NAME"))));
  row.set("I6_9", Value(fit(t, "I6_9", r.text("I6_9"))));
  if (p.mode == 2) {
    const double paid = r.number("I6_4");
    double unrefunded = r.number("I6_5");
    // Education above the year's cap: the excess is what is not deductible.
    if (code < 3 && paid > kEducationCap) unrefunded = ROUND(paid - kEducationCap, 2);
    if (code == 37) unrefunded = r.number("UNREFUNDED_37");
    row.set("I6_4", Value(paid));
    row.set("I6_5", Value(unrefunded));
  }
  return row;
}

// An asset row, or none when last year's asset was sold (no value at its end).
std::optional<dbf::RowWrite> asset_row(const Post& p, const AuthorityRecord& r, dbf::Table& t) {
  double before = r.number("I7_3");
  double after = r.number("I7_4");
  const std::string group = ALLTRIM(r.text("GRPO"));
  const std::string code = ALLTRIM(r.text("CODB"));
  if (p.mode == 1) {
    if (after == 0) return std::nullopt;
    before = after;
    const int number = static_cast<int>(VAL(group) * 100 + VAL(code));
    if ((number >= 401 && number <= 509) || (number >= 601 && number <= 799)) after = 0.01;
  }
  dbf::RowWrite row;
  row.set("CODB", Value(code)).set("GRPO", Value(group));
  row.set("FLAG2", Value(r.text("FLAG") != "0"));
  row.set("I7_7", Value(r.text("ABROAD") == "0" ? " " : "S"));
  row.set("I7_8", Value(r.text("I7_8") == "000" ? "   " : r.text("I7_8")));
  row.set("I7_2", Value(fit(t, "I7_2", r.text("I7_2"))));
  row.set("I7_3", Value(before));
  row.set("I7_4", Value(after));
  if (p.mode == 1) row.set("I7_9", Value(before));
  for (const char* f :
       {"ENDEIMO", "NUMIMO",   "COMPIMO",  "BAIRIMO",  "CEPIMO",   "UFIMO",    "MUNICIMO",
        "MATRICU", "LIVRORG",  "CARTORIO", "RENAVAM",  "REG_AVI",  "REG_BAR",  "AGENCBAN",
        "DVBAN",   "CPF_CNPJ", "REG_IPTU", "NROBANCO", "CONTABAN", "REG_NIRF", "CODNEGO"})
    row.set(f, Value(fit(t, f, r.text(f))));
  row.set("REGISTRO", Value(r.text("REGISTERED") == "1" ? "S" : "N"));
  row.set("AREAIMO", Value(r.number("AREAIMO")));
  row.set("UNIDADE", Value(r.text("UNIT") == "0" ? "S" : "N"));
  row.set("I7_6", Value(r.number("I7_6")));
  row.set("DATA_IMO", Value(r.date("DATA_IMO")));
  if (r.text("OWNER") == "D") row.set("CPFDEP", Value(r.text("CPFDEP")));
  std::string aircraft = group == "01" && code == "16" ? r.text("AIRCRAFT") : r.text("REG_AVI");
  // An account's row names its bank in the registration field.
  if (TRIM(aircraft).empty() && !TRIM(r.text("CPF_CNPJ")).empty())
    aircraft = bank_name(punctuated(r.text("CPF_CNPJ")), r.text("NROBANCO"));
  row.set("REG_AVI", Value(fit(t, "REG_AVI", aircraft)));
  row.set("BOLSA", Value(r.text("EXCHANGE") == "1" ? "S" : " "));
  if (p.mode == 2) {
    row.set("AUTOCUSTO", Value(r.text("AUTOCUSTO") == "1" ? "S" : " "));
    row.set("CODALTC", Value(fit(t, "CODALTC", coin(coins().altcoins, r.text("ALTCOIN")))));
    row.set("CODSTAB", Value(fit(t, "CODSTAB", coin(coins().stablecoins, r.text("STABLECOIN")))));
  }
  return row;
}

std::optional<dbf::RowWrite> debt_row(const Post& p, const AuthorityRecord& r, dbf::Table& t) {
  dbf::RowWrite row;
  row.set("I8_5", Value(r.number("I8_5")));
  row.set("I8_2", Value(fit(t, "I8_2", r.text("I8_2"))));
  if (p.mode == 1) {
    const double now = r.number("I8_4");
    if (now == 0) return std::nullopt;
    row.set("I8_3", Value(now)).set("I8_4", Value(now)).set("I8_6", Value(now));
    row.set("I8_7", Value(0));
  } else {
    row.set("I8_3", Value(r.number("I8_3"))).set("I8_4", Value(r.number("I8_4")));
    row.set("I8_6", Value(r.number("I8_3"))).set("I8_7", Value(r.number("I8_7")));
  }
  return row;
}

// The item numbers of assets and debts: I7_0 (I8_0) 10, 20, 30 ... (the lines the save
// numbers them with, as every importer writes them); the item 1, 2, 3 ...,
// except that a row after a row without values continues it (item 0), and for assets the
// codes are written only on rows with an item number.
void number_items(std::vector<dbf::RowWrite>& rows, bool assets) {
  const std::string order = assets ? "I7_0" : "I8_0";
  const std::string item = assets ? "I7_1" : "I8_1";
  const std::string v1 = assets ? "I7_3" : "I8_3";
  const std::string v2 = assets ? "I7_4" : "I8_4";
  int next = 0;
  bool previous_has_values = true;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    double a = 0, b = 0;
    for (const auto& it : rows[i].items()) {
      if (it.field == v1) a = it.value.as_number();
      if (it.field == v2) b = it.value.as_number();
    }
    const bool continuation = assets && !previous_has_values;
    const int number = continuation ? 0 : ++next;
    if (continuation) {
      dbf::RowWrite kept;
      for (const auto& it : rows[i].items())
        if (it.field != "CODB" && it.field != "GRPO" && it.field != "FLAG2")
          kept.set(it.field, it.value);
      rows[i] = kept;
    }
    rows[i].set(order, Value(imp::line_number(i + 1))).set(item, Value(number));
    previous_has_values = a != 0 || b != 0;
  }
}

// Cumulative income (45 of the holder, 47 of a dependant), kind "A".
dbf::RowWrite cumulative_row(const AuthorityRecord& r, dbf::Table& t) {
  dbf::RowWrite row;
  const bool holder = r.type == "45";
  row.set("I1_1", Value("A")).set("I1_11", Value(holder ? "S" : "N"));
  if (!holder) row.set("I1_8", Value(r.text("I1_8")));
  row.set("I1_3", Value(fit(t, "I1_3", punctuated(r.text("PAYER")))));
  row.set("I1_2", Value(fit(t, "I1_2", r.text("NAME"))));
  for (const char* f :
       {"I1_4", "I1_6", "I1_12", "I1_5", "I1_21", "I1_20", "I1_17", "I1_25", "I1_42"})
    row.set(f, Value(r.number(f)));
  row.set("I1_36", Value(r.text("I1_36")));
  row.set("TIPOCR", Value(r.text("TAXED") == "0" ? "S" : "N"));
  return row;
}

// An alimony beneficiary (35): code 99 or 98, numbered after the dependants.
dbf::RowWrite beneficiary_row(const Post& p, const AuthorityRecord& r, dbf::Table& t) {
  dbf::RowWrite row;
  row.set("CODIDEPEN", Value(r.text("KIND") == "0" ? 99 : 98));
  row.set("NRODEPEN", Value(r.number("NUMBER") + static_cast<double>(p.dependant_numbers.size())));
  row.set("NOMEDEPEN", Value(fit(t, "NOMEDEPEN", r.text("NOMEDEPEN"))));
  row.set("DATADEPEN", Value(r.date("DATADEPEN")));
  row.set("CPFDEPEN", Value(r.text("CPFDEPEN"))).set("CPFRESPON", Value(r.text("CPFRESPON")));
  if (p.mode == 2) {
    const std::string process = r.text("PROCESS");
    row.set("ESCRPAL", Value(process == "A" || process == "C" ? "S" : " "));
    row.set("DEJUDAL", Value(process == "A" || process == "J" ? "S" : " "));
    for (const char* f : {"NROPRAL", "NROVAAL", "COMARAL", "UFJUDAL", "CARCNPJ", "CARTOAL",
                          "LIVROAL", "FOLHAAL", "CODMUAL", "MUNICAL", "UFCARAL"})
      row.set(f, Value(fit(t, f, r.text(f))));
    row.set("DTDJUAL", Value(r.date("DTDJUAL"))).set("DTLAVAL", Value(r.date("DTLAVAL")));
  }
  return row;
}

// The estate's and the departure's fields of the summary record (30, 38, 39).
void estate(const Post& p, const AuthorityRecord& r) {
  Declaration& d = p.d;
  const auto texts = [&](std::initializer_list<const char*> fields) {
    for (const char* f : fields) d.put(f, Value(fit(1, f, r.text(f))));
  };
  const auto flag = [&](const char* f, bool yes) { d.put(f, Value(yes ? "S" : "N")); };
  if (r.type == "30") {
    texts({"CPFINVENT", "NOMINVENT"});
    if (p.mode == 2) {
      flag("INDSOBRE", r.text("SHARING") != "0");
      flag("DECFINAL", false);
      flag("DECSAIDA", false);
    }
  } else if (r.type == "38") {
    d.put("ANOOBITO", Value(r.number("ANOOBITO")));
    texts({"CPFINVENT", "NOMINVENT", "NROPROCES", "VARACIVIL", "COMARCA", "CNPJCARTO", "NOMECARTO",
           "MUNICARTO", "UFPROCES"});
    flag("INDSOBRE", r.text("SHARING") != "0");
    if (r.text("JUDICIAL") == "J") flag("DECJUDI", true);
    for (const char* f : {"DATAPARTI", "DATADECIS", "DATALAVRA"}) d.put(f, Value(r.date(f)));
    d.put("LIVRCARTO", Value(r.number("LIVRCARTO")));
    d.put("FOLHCARTO", Value(r.number("FOLHCARTO")));
    const bool spouse_died = r.text("SPOUSE_DIED") == "1";
    flag("MORTE2", spouse_died);
    flag("INVCONJ", spouse_died && r.text("SPOUSE_INVENTORY") == "1");
    if (r.text("HALF_OWNER") == "1") flag("MEEIRO", true);
    if (r.text("SFIM") == "1") flag("INDSFIM", true);
    flag("DECFINAL", true);
    flag("DECSAIDA", false);
  } else {
    texts({"CPFINVENT", "NOMINVENT", "ENDINVENT"});
    d.put("DATASAIDA", Value(r.date("DATASAIDA")));
    d.put("DATADECIS", Value(r.date("DATADECIS")));
    flag("DECFINAL", false);
    flag("DECSAIDA", true);
  }
}

// The summary fields of the records taxed at source only (23).
void exclusive_income(Declaration& d, const AuthorityRecord& r) {
  static const std::map<std::string, const char*> fields = {
      {"03", "I3_02"},     {"05", "I3_04GCPV"}, {"06", "I3_04UNIC"}, {"07", "I3_04REDU"},
      {"08", "I3_04EXTR"}, {"23", "I3_21"},     {"24", "I3_22"},     {"25", "I3_23"}};
  if (const auto f = fields.find(r.text("CODE")); f != fields.end())
    d.put(f->second, Value(r.number("AMOUNT")));
}

// The register fields of record 16 into the values. `had_status`: the register record
// the taxpayer had in a folder, whose status is kept in this year's import; a taxpayer new
// to the folders starts at status 1 (the workspace's initial values are not his).
void identification(const Post& p, const AuthorityRecord& r, bool had_status) {
  Declaration& d = p.d;
  for (const char* f :
       {"TIPOEND",   "ENDERECO", "NUMERO", "COMPLEM", "BAIRRO",    "CEP",     "CODMUNI",
        "MUNICIPIO", "UF",       "CODEMB", "CODPAIS", "EMAIL",     "NIT_TIT", "CPFCONJU",
        "DDDTEL",    "TITULO",   "CDPRO",  "CODAT",   "NRORECIBO", "BANCO",   "AGENCIA",
        "DEBITAUT",  "REGPROF",  "DDDFAX", "TELCELU"})
    d.put(f, Value(fit(9, f, r.text(f))));
  const bool abroad = r.text("UF") == "EX";
  d.put("OCUPACAO", Value(fit(9, "OCUPACAO", code_text(58, r.text("CDPRO"), "OCUPACAO"))));
  d.put("DESCRAT", Value(fit(9, "DESCRAT", code_text(59, r.text("CODAT"), "DESCRAT"))));
  d.put("EBRASIL", Value(abroad ? "N" : "S"));
  d.put("EXTERIOR", Value(abroad ? "S" : "N"));
  d.put("NASCIMENTO", Value(r.date("NASCIMENTO")));
  d.put("QTD_QUOTA", Value(r.number("QTD_QUOTA")));
  d.put("USAPADRAO", Value(r.text("COMPLETE") == "S" ? "N" : "S"));
  for (const char* f : {"RETIFICA", "NOVOEND", "E_INVALIDO"})
    d.put(f, Value(p.mode == 2 ? r.text(f) : std::string("N")));
  d.put("PROCBRASIL", Value(fit(9, "PROCBRASIL", p.mode == 2 ? r.text("PROCBRASIL") : "")));
  if (p.mode == 2) {
    const std::string type = r.text("DECL_TYPE");
    if (type == "E") d.put("DECFINAL", Value("S"));
    if (type == "S") d.put("DECSAIDA", Value("S"));
  }
  const std::string phone = digits_of(r.text("TELEFO"));
  d.put("TELEFO", Value(phone.empty() ? SPACE(9) : PADL(STR(VAL(phone), 9, 0), 9)));
  d.put("TIPOCONTA", Value(VAL(r.text("TIPOCONTA"))));
  const std::string account = ALLTRIM(r.text("ACCOUNT"));
  const std::string digit = r.text("ACCOUNT_DIGIT");
  std::string contaco;
  if (!account.empty()) {
    contaco = ALLTRIM(r.text("BANCO")) == "104" ? r.text("ACCOUNT") + digit
                                                : PADL(STR(VAL(account), 13, 0), 13) + digit;
  }
  d.put("CONTACO", Value(fit(9, "CONTACO", contaco)));
  d.put("TEMRURAL", Value("N"));
  d.put("IMPRE", Value(" "));
  d.put("ORDEM", Value(0));
  if (!had_status || d.number("ESTATUS") == 0 || p.mode == 1) d.put("ESTATUS", Value(1));
  if (p.mode == 1) {
    for (const char* f : {"TAM_USO", "I9_2", "I9_3"}) d.put(f, Value(0));
    d.put("I9_4", Value("N"));
    d.put("I9_5", Value("N"));
  }
}

// ---- variable income (records 40 and 42 into table 7)

std::string month_field(int month) { return "REC_MES" + STRZERO(month, 2); }

// The months of one person's variable income, gathered record by record and written
// when the person changes and at the end.
struct Matrix {
  std::string person;  // blank for the holder, else the dependant's CPF
  double common[16][13] = {};
  double day_trade[15][13] = {};
  double carry_common = 0, carry_day_trade = 0;
  double fund_result[13] = {}, fund_tax[13] = {};
  bool any = false;
};

// LIMPMAT: a fresh matrix for the person.
void LIMPMAT(Matrix& m, const std::string& person) {
  m = Matrix{};
  m.person = person;
}

bool variable_row(Post& p, dbf::Table& t, const std::string& person, const char* day_trade,
                  int number, const double (&months)[13], bool january_only) {
  dbf::RowWrite row{{"TIPO_BEM", Value(4)},
                    {"CPF_DEPE", Value(PADR(person, 11))},
                    {"DAY_TRADE", Value(day_trade)},
                    {"RVAR_NRO", Value(number)}};
  for (int m = 1; m <= 12; ++m)
    if (!january_only || m == 1) row.set(month_field(m), Value(months[m]));
  return append_row(t, p.d.cpf(), row, p.notes);
}

bool any_month(const double (&months)[13]) {
  for (int m = 1; m <= 12; ++m)
    if (months[m] != 0) return true;
  return false;
}

// SALVARVATU: the person's common and day-trade rows with a month of value, and his
// January carry-overs when positive.
bool SALVARVATU(Post& p, dbf::Table& t, const Matrix& m) {
  for (int n = 1; n <= 15; ++n) {
    const int number = n == 14 ? 28 : n == 15 ? 24 : n;
    if (any_month(m.common[n]) && !variable_row(p, t, m.person, "1", number, m.common[n], false))
      return false;
  }
  for (int n = 1; n <= 14; ++n) {
    const int number = n == 14 ? 21 : n;
    if (any_month(m.day_trade[n]) &&
        !variable_row(p, t, m.person, "2", number, m.day_trade[n], false))
      return false;
  }
  double january[13] = {};
  if (m.carry_common > 0) {
    january[1] = m.carry_common;
    if (!variable_row(p, t, m.person, "1", 15, january, true)) return false;
  }
  if (m.carry_day_trade > 0) {
    january[1] = m.carry_day_trade;
    if (!variable_row(p, t, m.person, "2", 15, january, true)) return false;
  }
  return true;
}

// GRAVOF: the person's fund results (row 1) and tax paid (row 6).
bool GRAVOF(Post& p, dbf::Table& t, const Matrix& m) {
  return variable_row(p, t, m.person, "3", 1, m.fund_result, false) &&
         variable_row(p, t, m.person, "3", 6, m.fund_tax, false);
}

// The records 40 (funds: 42) of the declaration, in their order: the holder's first.
bool variable_income(Post& p, dbf::Table& t, const std::vector<const AuthorityRecord*>& records,
                     bool funds) {
  // What the folder had of this is replaced.
  t.clear_filter();
  for (std::int64_t n = 1; n <= t.record_count(); ++n) {
    t.go_to(n);
    if (t.deleted()) continue;
    const bool mine =
        funds ? t.get("DAY_TRADE").as_text() == "3"
              : t.get("TIPO_BEM").as_number() == 4 && t.get("DAY_TRADE").as_text() != "3";
    if (mine && !t.delete_row()) return fail_copy(t, p.notes);
  }
  Matrix m;
  bool started = false;
  const auto flush = [&] {
    if (!started || p.mode != 2) return true;
    return funds ? (!m.any || GRAVOF(p, t, m)) : SALVARVATU(p, t, m);
  };
  for (const AuthorityRecord* r : records) {
    const std::string person =
        r->text("DEPENDANT") == "S" ? TRIM(r->text("DEPCPF")) : std::string();
    if (!started || person != m.person) {
      if (!flush()) return false;
      LIMPMAT(m, person);
      started = true;
    }
    const int month = static_cast<int>(r->number("MONTH"));
    if (month < 1 || month > 12) continue;
    if (funds) {
      if (p.mode == 1) {
        // Last year's December loss to be offset: every month of row 2 carries it.
        const double loss = r->number("DEC_LOSS");
        if (month == 12 && loss > 0) {
          double months[13];
          std::fill(std::begin(months), std::end(months), -loss);
          if (!variable_row(p, t, person, "3", 2, months, false)) return false;
        }
        continue;
      }
      m.fund_result[month] = r->number("RESULT");
      m.fund_tax[month] = r->number("TAX");
      m.any = true;
      if (month == 1 && r->number("CARRY") > 0) {
        double january[13] = {};
        january[1] = r->number("CARRY");
        if (!variable_row(p, t, person, "3", 2, january, true)) return false;
      }
      continue;
    }
    if (p.mode != 2) {
      // Last year's December: the losses left to offset (the file holds them unsigned)
      // become rows 15 whose twelve months carry them.
      if (month != 12) continue;
      for (const auto& [field, day_trade] : {std::pair{"DEC_LOSS_C", "1"}, {"DEC_LOSS_D", "2"}}) {
        const double loss = r->number(field);
        if (loss <= 0) continue;
        double months[13];
        std::fill(std::begin(months), std::end(months), loss);
        if (!variable_row(p, t, person, day_trade, 15, months, false)) return false;
      }
      continue;
    }
    for (int n = 1; n <= 15; ++n) m.common[n][month] = r->number("C" + std::to_string(n));
    for (int n = 1; n <= 14; ++n) m.day_trade[n][month] = r->number("D" + std::to_string(n));
    if (month == 1) {
      m.carry_common = r->number("CARRY_C");
      m.carry_day_trade = r->number("CARRY_D");
    }
  }
  return flush();
}

// ---- the records from 80 on (CONV_NOVOS)

// The kind and dependant of an income row of the later records.
struct Owner {
  std::string kind;  // "J" the holder, "D" a dependant
  std::string cpf;   // the dependant's
};
Owner owner_of(const AuthorityRecord& r) {
  if (r.text("WHO") == "T") return {"J", {}};
  return {"D", r.text("DEPCPF")};
}

dbf::RowWrite owner_row(const Owner& o, dbf::Table& t, const AuthorityRecord& r, bool payer) {
  dbf::RowWrite row;
  row.set("I1_1", Value(o.kind));
  if (o.kind == "D") row.set("I1_8", Value(o.cpf));
  if (payer) {
    row.set("I1_3", Value(fit(t, "I1_3", punctuated(r.text("PAYER")))));
    row.set("I1_2", Value(fit(t, "I1_2", r.text("NAME"))));
  }
  return row;
}

// The field of an exempt (84), illness (85) or exclusive (88) income goes on the row of
// the same payer and owner; a field that already holds a value, or no such row, gets a
// new row. Type 6 of record 88 looks only at rows whose I1_38 is still empty.
bool by_payer(Post& p, dbf::Table& t, const AuthorityRecord& r, const dbf::RowWrite& values,
              std::string_view field, bool only_empty_field) {
  const Owner o = owner_of(r);
  const std::string payer = fit(t, "I1_3", punctuated(r.text("PAYER")));
  const std::string cpf = p.d.cpf();
  for (std::int64_t n = 1; n <= t.record_count(); ++n) {
    t.go_to(n);
    if (t.deleted() || TRIM(t.get("I1_1").as_text()) != o.kind || t.get("I1_3").as_text() != payer)
      continue;
    if (o.kind == "D" && TRIM(t.get("I1_8").as_text()) != TRIM(o.cpf)) continue;
    if (only_empty_field && t.get(field).as_number() != 0) continue;
    if (t.get(field).as_number() != 0) break;
    if (!t.write(values)) return fail_copy(t, p.notes);
    return true;
  }
  dbf::RowWrite row = owner_row(o, t, r, true);
  for (const auto& it : values.items()) row.set(it.field, it.value);
  return append_row(t, cpf, row, p.notes);
}

bool later_record(Post& p, const AuthorityRecord& r, dbf::Table& income, dbf::Table& payments) {
  Declaration& d = p.d;
  const std::string& t = r.type;
  const std::string cpf = d.cpf();
  const int type = static_cast<int>(r.number("TYPE"));
  const double amount = marker_or(p.mode, r.number("AMOUNT"));
  if (t == "80" || t == "81") {
    if (p.mode != 2) return true;
    Owner o = t == "80" ? Owner{"J", {}} : Owner{"D", r.text("I1_8")};
    dbf::RowWrite row = owner_row(o, income, r, true);
    row.set("I1_19", Value(r.number("I1_19"))).set("I1_20", Value(r.number("I1_20")));
    return append_row(income, cpf, row, p.notes);
  }
  if (t == "83") {
    if (p.mode != 2) return true;
    static const std::map<int, std::pair<const char*, const char*>> kinds = {
        {19, {"I1_26", "Meacao do divorcio"}},
        {20, {"I1_27", "Ganho na Bolsa menos 20 mil no mes"}},
        {21, {"I1_28", "Ganho no ouro menos 20 mil no mes"}}};
    const auto k = kinds.find(type);
    if (k == kinds.end()) return true;
    dbf::RowWrite row = owner_row(owner_of(r), income, r, false);
    row.set("I1_2", Value(fit(income, "I1_2", k->second.second)));
    row.set(k->second.first, Value(r.number("AMOUNT")));
    return append_row(income, cpf, row, p.notes);
  }
  if (t == "84") {
    static const std::map<int, const char*> fields = {
        {1, "I1_29"},  {2, "I1_24"},  {4, "I1_30"},  {9, "I1_15"},  {10, "I1_17"}, {12, "I1_37"},
        {13, "I1_16"}, {14, "I1_23"}, {16, "I1_31"}, {17, "I1_13"}, {18, "I1_14"}, {28, "I1_44"}};
    const auto f = fields.find(type);
    if (f == fields.end() || (p.mode == 1 && (type == 4 || type == 14 || type == 16))) return true;
    dbf::RowWrite values{{f->second, Value(amount)}};
    if (type == 10 && p.mode == 2) values.set("I1_43", Value(r.number("AMOUNT2")));
    return by_payer(p, income, r, values, f->second, false);
  }
  if (t == "85") {
    dbf::RowWrite values{{"I1_18", Value(marker_or(p.mode, r.number("I1_18")))}};
    if (p.mode == 2)
      for (const char* f : {"I1_7", "I1_5", "I1_39", "I1_6"}) values.set(f, Value(r.number(f)));
    return by_payer(p, income, r, values, "I1_18", false);
  }
  if (t == "86" || t == "89") {
    if (p.mode != 2) return true;
    const char* field = t == "86" ? "I1_9" : "I1_34";
    dbf::RowWrite row = owner_row(owner_of(r), income, r, true);
    row.set(field, Value(r.number(field)));
    row.set("I1_35", Value(fit(income, "I1_35", r.text("I1_35"))));
    return append_row(income, cpf, row, p.notes);
  }
  if (t == "87") {
    if (p.mode != 2) return true;
    static const std::map<int, const char*> fields = {
        {5, "I3_04GCPV"}, {6, "I3_04UNIC"}, {7, "I3_04REDU"}};
    if (const auto f = fields.find(type); f != fields.end()) {
      d.put(f->second, Value(r.number("AMOUNT")));
      d.put(std::string(f->second) + "C", Value(r.number("AMOUNT2")));
    }
    return true;
  }
  if (t == "88") {
    static const std::map<int, const char*> fields = {{6, "I1_38"}, {10, "I1_32"}, {11, "I1_33"}};
    const auto f = fields.find(type);
    if (f == fields.end()) return true;
    return by_payer(p, income, r, dbf::RowWrite{{f->second, Value(amount)}}, f->second, type == 6);
  }
  if (t == "91" || t == "92") {
    if (p.mode != 2) return true;
    // The children's (91) and elderly (92) funds: national, state or municipal.
    const bool children = t == "91";
    const std::string fund = r.text("FUND");
    const std::string state = TRIM(r.text("UF"));
    const std::string prefix = children ? "ECA " : "Idoso ";
    const std::string name = fund == "E"   ? prefix + "Estadual - " + state
                             : fund == "N" ? prefix + "Nacional "
                             : fund == "M" ? prefix + TRIM(r.text("MUNICIPALITY")) + " - " + state
                                           : std::string();
    return append_row(
        payments, cpf,
        dbf::RowWrite{{"I6_3", Value(children ? 39 : 49)},
                      {"I6_2", Value(fit(payments, "I6_2", punctuated(r.text("NUMBER"))))},
                      {"I6_1", Value(fit(payments, "I6_1", name))},
                      {"I6_4", Value(r.number("I6_4"))},
                      {"I6_6", Value(0)}},
        p.notes);
  }
  if (t == "90") {
    if (p.mode != 2) return true;
    const int code = static_cast<int>(r.number("CODE"));
    return append_row(
        payments, cpf,
        dbf::RowWrite{{"I6_3", Value(code == 99 ? 49 : code)},
                      {"I6_2", Value(fit(payments, "I6_2", punctuated(r.text("NUMBER"))))},
                      {"I6_1", Value(fit(payments, "I6_1", r.text("NAME")))},
                      {"I6_4", Value(r.number("I6_4"))},
                      {"I6_5", Value(r.number("I6_5"))},
                      {"I6_6", Value(0)}},
        p.notes);
  }
  return true;
}

// ---- the declaration's records after the identification (CONV_DECL, CONV_NOVOS and the
// readers of the other parts)

// The working copies the declaration's records rebuild, and the taxpayer's CPF.
struct DeclarationCopies {
  std::string cpf;
  dbf::Table* income = nullptr;
  dbf::Table* people = nullptr;
  dbf::Table* assets = nullptr;
  dbf::Table* debts = nullptr;
  dbf::Table* payments = nullptr;
  dbf::Table* shares = nullptr;  // the heirs' shares; only records 59 need it
};

// What the pass over the records up to 59 gathers for the steps after it.
struct DeclarationPass {
  int base_year = 0;  // for the dependants' age
  std::vector<dbf::RowWrite> asset_rows, debt_rows, payment_rows;
  std::vector<std::pair<int, dbf::RowWrite>> beneficiaries;  // by the file's number
  std::vector<std::pair<std::string, std::string>> heirs;    // name and document, in order
  bool shares_cleared = false;
  std::set<std::string> left_out;
  std::map<int, std::string> dropped;  // dependants left out by age: file number, name
  // The records the readers of the other parts take, in file order.
  std::vector<const AuthorityRecord*> later, stocks, funds, individuals, work, rural, gains;
};

// The copies opened; the income, people and payments the file replaces emptied.
bool open_declaration_copies(Post& p, DeclarationCopies& c) {
  Declaration& d = p.d;
  c.cpf = d.cpf();
  c.income = d.copy(2);
  c.people = d.copy(3);
  c.assets = d.copy(4);
  c.debts = d.copy(5);
  c.payments = d.copy(6);
  if (!c.income || !c.people || !c.assets || !c.debts || !c.payments) {
    p.notes.push_back(cp1252("As cópias de trabalho não estão abertas"));
    return false;
  }
  if (!empty_copy(*c.income, p.notes) || !empty_copy(*c.people, p.notes) ||
      !empty_copy(*c.payments, p.notes))
    return false;
  c.shares = d.copy(20);
  return true;
}

// The base year the dependants' age is reckoned in.
int base_year() {
  const int year = static_cast<int>(number_value(var::NANOANTER));
  return year > 0 ? year : 2000 + static_cast<int>(VAL(text_value(var::CANOANTER)));
}

// A record another part's reader takes is set aside for it; false for any other.
bool set_aside(DeclarationPass& pass, const AuthorityRecord& r) {
  const std::string& t = r.type;
  if (t >= "80") {
    pass.later.push_back(&r);
  } else if (t >= "60" && t <= "75") {
    pass.gains.push_back(&r);
  } else if (t >= "50" && t <= "57") {
    pass.rural.push_back(&r);
  } else if (t == "22") {
    pass.individuals.push_back(&r);
  } else if (t == "49") {
    pass.work.push_back(&r);
  } else if (t == "40") {
    pass.stocks.push_back(&r);
  } else if (t == "42") {
    pass.funds.push_back(&r);
  } else {
    return false;
  }
  return true;
}

// A dependant (25). One too old for his code is left out (a child who may be disabled
// only when the user says so); the kept ones are numbered in turn, as the payments and
// the alimony beneficiaries that follow count them.
bool dependant_record(Post& p, DeclarationCopies& c, DeclarationPass& pass,
                      const AuthorityRecord& r) {
  const int number = static_cast<int>(r.number("NUMBER"));
  const auto answer = [&p](const std::vector<std::string>& lines, bool question) {
    if (question) return p.ask && p.ask(lines);
    // The name's line, then the text of the box as one sentence.
    std::string note;
    for (std::size_t i = 0; i < lines.size(); ++i)
      note += (i == 0 ? "" : i == 1 ? " - " : " ") + ALLTRIM(lines[i]);
    p.notes.push_back(p.file + ": " + note);
    return true;
  };
  if (!VE_IDADE(static_cast<int>(r.number("CODIDEPEN")), YEAR(r.date("DATADEPEN")), pass.base_year,
                r.text("NOMEDEPEN"), answer)) {
    pass.dropped[number] = ALLTRIM(r.text("NOMEDEPEN"));
    return true;
  }
  p.dependant_numbers.push_back(number);
  dbf::RowWrite row = dependant_row(r, *c.people);
  row.set("NRODEPEN", Value(static_cast<double>(p.dependant_numbers.size())));
  return append_row(*c.people, c.cpf, row, p.notes);
}

// A payment (26), kept for after the alimony beneficiaries; the payments of a dependant
// left out go with him.
void payment_record(Post& p, DeclarationCopies& c, DeclarationPass& pass,
                    const AuthorityRecord& r) {
  if (const auto gone = pass.dropped.find(static_cast<int>(r.number("PERSON")));
      r.text("PERSON_TYPE") == "D" && gone != pass.dropped.end()) {
    p.notes.push_back(p.file + ": " + cp1252("Pagamento a ") + ALLTRIM(r.text("NAME")) +
                      cp1252(" não importado: ") + gone->second);
    return;
  }
  pass.payment_rows.push_back(payment_row(p, r, *c.payments));
}

// The electoral donation (34), a payment of code 98.
void donation_record(DeclarationCopies& c, DeclarationPass& pass, const AuthorityRecord& r) {
  pass.payment_rows.push_back(
      dbf::RowWrite{{"I6_3", Value(98)},
                    {"I6_6", Value(0)},
                    {"I6_2", Value(fit(*c.payments, "I6_2", punctuated(r.text("NUMBER"))))},
                    {"I6_1", Value(fit(*c.payments, "I6_1", r.text("NAME")))},
                    {"I6_4", Value(r.number("I6_4"))}});
}

// An heir (58), code 100, remembered in order for the shares.
bool heir_record(Post& p, DeclarationCopies& c, DeclarationPass& pass, const AuthorityRecord& r) {
  const std::string name = fit(*c.people, "NOMEDEPEN", r.text("NAME"));
  const std::string document = fit(*c.people, "CPFHERDE", punctuated(r.text("DOCUMENT")));
  pass.heirs.emplace_back(name, document);
  return append_row(*c.people, c.cpf,
                    dbf::RowWrite{{"CODIDEPEN", Value(100)},
                                  {"NRODEPEN", Value(r.number("NUMBER"))},
                                  {"NOMEDEPEN", Value(name)},
                                  {"CPFHERDE", Value(document)}},
                    p.notes);
}

// An heir's share of an asset (59): the shares the copy had go before the first one.
bool heir_share_record(Post& p, DeclarationCopies& c, DeclarationPass& pass,
                       const AuthorityRecord& r) {
  if (!c.shares) {
    p.notes.push_back(cp1252("As cópias de trabalho não estão abertas"));
    return false;
  }
  if (!pass.shares_cleared && !empty_copy(*c.shares, p.notes)) return false;
  pass.shares_cleared = true;
  const std::size_t heir = static_cast<std::size_t>(r.number("HEIR"));
  dbf::RowWrite row{{"REFEREN", Value(r.number("REFEREN"))},
                    {"PERCENT", Value(r.number("PERCENT"))}};
  if (heir >= 1 && heir <= pass.heirs.size())
    row.set("NOMEDEPEN", Value(pass.heirs[heir - 1].first))
        .set("CPFHERDE", Value(pass.heirs[heir - 1].second));
  return append_row(*c.shares, c.cpf, row, p.notes);
}

// One record up to 59 into the values, the copies or the pass.
bool declaration_record(Post& p, DeclarationCopies& c, DeclarationPass& pass,
                        const AuthorityRecord& r) {
  Declaration& d = p.d;
  const std::string& t = r.type;
  if (!kPosted.count(t)) {
    pass.left_out.insert(t);
    return true;
  }
  if (set_aside(pass, r)) return true;
  if (t == "17" && p.mode == 2) {
    d.put("I13_31", Value(r.number("I13_31")));
    d.put("I13_33", Value(r.number("I13_33")));
  } else if (t == "19" && p.mode == 2) {
    d.put("CGCPAGADOR", Value(fit(9, "CGCPAGADOR", punctuated(r.text("CGCPAGADOR")))));
    for (const char* f : {"I13_32", "I13_31", "I13_33"}) d.put(f, Value(r.number(f)));
  } else if (t == "21" || t == "32") {
    return append_row(*c.income, c.cpf, income_row(p, r, *c.income), p.notes);
  } else if (t == "23" && p.mode == 2) {
    exclusive_income(d, r);
  } else if (t == "25") {
    return dependant_record(p, c, pass, r);
  } else if (t == "26") {
    payment_record(p, c, pass, r);
  } else if (t == "27") {
    if (auto row = asset_row(p, r, *c.assets)) pass.asset_rows.push_back(std::move(*row));
  } else if (t == "28") {
    if (auto row = debt_row(p, r, *c.debts)) pass.debt_rows.push_back(std::move(*row));
  } else if (t == "30" || t == "38" || t == "39") {
    estate(p, r);
  } else if (t == "34" && p.mode == 2) {
    donation_record(c, pass, r);
  } else if (t == "35") {
    dbf::RowWrite row = beneficiary_row(p, r, *c.people);
    pass.beneficiaries.emplace_back(static_cast<int>(r.number("NUMBER")), row);
    return append_row(*c.people, c.cpf, row, p.notes);
  } else if ((t == "45" || t == "47") && p.mode == 2) {
    return append_row(*c.income, c.cpf, cumulative_row(r, *c.income), p.notes);
  } else if (t == "58" && p.mode == 2) {
    return heir_record(p, c, pass, r);
  } else if (t == "59" && p.mode == 2) {
    return heir_share_record(p, c, pass, r);
  }
  return true;
}

// CONV_DECL: the records from `from` up to the trailer.
bool CONV_DECL(Post& p, DeclarationCopies& c, DeclarationPass& pass,
               const std::vector<AuthorityRecord>& records, std::size_t from) {
  for (std::size_t i = from; i < records.size(); ++i) {
    if (records[i].type == "T9") break;
    if (!declaration_record(p, c, pass, records[i])) return false;
  }
  return true;
}

// The payments appended once the alimony beneficiaries are known: a payment to one takes
// his row's number and his name.
bool append_payments(Post& p, DeclarationCopies& c, DeclarationPass& pass) {
  for (dbf::RowWrite& row : pass.payment_rows) {
    const int person = static_cast<int>(item_of(row, "I6_6").as_number());
    if (person <= 50) continue;
    row.set("I6_6", Value(0));
    for (const auto& [number, beneficiary] : pass.beneficiaries)
      if (number == person - 50)
        row.set("I6_6", item_of(beneficiary, "NRODEPEN"))
            .set("I6_1", item_of(beneficiary, "NOMEDEPEN"));
  }
  for (const dbf::RowWrite& row : pass.payment_rows)
    if (!append_row(*c.payments, c.cpf, row, p.notes)) return false;
  return true;
}

// CONV_NOVOS: the records from 80 on.
bool CONV_NOVOS(Post& p, DeclarationCopies& c, const DeclarationPass& pass) {
  for (const AuthorityRecord* r : pass.later)
    if (!later_record(p, *r, *c.income, *c.payments)) return false;
  return true;
}

// The records set aside for the readers of the other parts: the income of individuals
// (22), the work income by payer (49), the rural activity (50 to 57), the capital gains
// (60 to 75), then the variable income (40) and the funds (42).
bool other_parts(Post& p, const DeclarationPass& pass) {
  if ((!pass.individuals.empty() && !imp::BUSCA_RENPF(p, pass.individuals, 0)) ||
      !imp::BUSCA_RENLC(p, pass.work) || (!pass.rural.empty() && !imp::CONV_RURAL(p, pass.rural)) ||
      (!pass.gains.empty() && !imp::CONV_GANHO(p, pass.gains)))
    return false;
  dbf::Table* lines = p.d.copy(7);
  if (!lines) {
    p.notes.push_back(cp1252("As cópias de trabalho não estão abertas"));
    return false;
  }
  return (pass.stocks.empty() || variable_income(p, *lines, pass.stocks, false)) &&
         (pass.funds.empty() || variable_income(p, *lines, pass.funds, true)) &&
         lines->write_pending();
}

// The assets and debts numbered and written: last year's are added to what the folder
// has; this year's replace the taxpayer's rows in their order.
bool write_assets_and_debts(Post& p, DeclarationCopies& c, DeclarationPass& pass) {
  number_items(pass.asset_rows, true);
  number_items(pass.debt_rows, false);
  if (p.mode == 1) {
    for (const auto& row : pass.asset_rows)
      if (!append_row(*c.assets, c.cpf, row, p.notes)) return false;
    for (const auto& row : pass.debt_rows)
      if (!append_row(*c.debts, c.cpf, row, p.notes)) return false;
    return true;
  }
  return overwrite_rows(*c.assets, c.cpf, "I7_0", pass.asset_rows, p.notes) &&
         overwrite_rows(*c.debts, c.cpf, "I8_0", pass.debt_rows, p.notes);
}

// The copies written, the summary's DESPNAO 0, and the record types not posted named.
// The copies go to the disk with the save's journals (save_under_note), all at once.
bool finish_declaration(Post& p, DeclarationCopies& c, const DeclarationPass& pass) {
  for (dbf::Table* t : {c.income, c.people, c.assets, c.debts, c.payments, c.shares})
    if (t && !t->write_pending()) return fail_copy(*t, p.notes);
  p.d.put("DESPNAO", Value(0));
  if (!pass.left_out.empty()) {
    std::string list;
    for (const std::string& t : pass.left_out) list += (list.empty() ? "" : ", ") + t;
    p.notes.push_back(cp1252("Registros do arquivo que a importação não lê: ") + list);
  }
  return true;
}

// The declaration records after the identification into the values and the copies.
bool declaration_records(Post& p, const std::vector<AuthorityRecord>& records, std::size_t from) {
  DeclarationCopies c;
  if (!open_declaration_copies(p, c)) return false;
  DeclarationPass pass;
  pass.base_year = base_year();
  return CONV_DECL(p, c, pass, records, from) && append_payments(p, c, pass) &&
         CONV_NOVOS(p, c, pass) && other_parts(p, pass) && write_assets_and_debts(p, c, pass) &&
         finish_declaration(p, c, pass);
}

// The personal notes and register fields of the receipt companion.
bool companion_records(Post& p, const std::vector<AuthorityRecord>& records) {
  Declaration& d = p.d;
  dbf::Table* notes = d.copy(11);
  if (!notes) {
    p.notes.push_back(cp1252("As cópias de trabalho não estão abertas"));
    return false;
  }
  // The notices become personal notes (NOTAS, as the receipt search writes them); one the
  // taxpayer had before this import is not added again, so a second import adds none,
  // while the pieces of one long message are all written.
  std::set<std::string> existing;
  notes->clear_filter();
  for (std::int64_t r = 1; r <= notes->record_count(); ++r) {
    notes->go_to(r);
    if (!notes->deleted()) existing.insert(notes->get("NOTAS").as_text());
  }
  const auto note = [&](const std::string& text) {
    const std::string held = fit(*notes, "NOTAS", LEFT(text, 75));
    if (existing.count(held)) return true;
    dbf::RowWrite row{{"CODERR", Value(0)}, {"NOTAS", Value(held)}};
    return append_row(*notes, d.cpf(), row, p.notes);
  };
  const int exercise = static_cast<int>(VAL(text_value(var::CANOATUAL))) + 2000;
  for (const AuthorityRecord& r : records) {
    if (r.type == "RC") {
      d.put("DENTREGA",
            Value(make_date(static_cast<int>(r.number("YEAR")), static_cast<int>(r.number("MONTH")),
                            static_cast<int>(r.number("DAY")))));
    } else if (r.type == "NC" && VAL(r.text("FINES")) > 0) {
      const std::string amount =
          ALLTRIM(TRANSFORM(Value(VAL(digits_of(r.text("AMOUNT"))) / 100), "@Ez 999,999,999.99"));
      if (!note("Existe multa de R$ " + amount + " datado de " + r.text("DAY") + "/" +
                r.text("MONTH") + "/" + r.text("YEAR") + " com " + r.text("LATE_MONTHS") +
                " meses de atraso"))
        return false;
    } else if (r.type == "VC") {
      const int count = static_cast<int>(r.number("NRETIF"));
      d.put("RETIFICA", Value(count > 0 ? "S" : " "));
      d.put("NRETIF", Value(count));
      const std::string pending = r.text("PENDING");
      for (int n = 1; n <= 5; ++n)
        if (pending[static_cast<std::size_t>(n - 1)] == '1' &&
            !note("Existe pendencia na declaracao de " + PADL(std::to_string(exercise - n), 10)))
          return false;
      const std::string day = r.text("DAY") + "/" + r.text("MONTH") + "/" + r.text("YEAR");
      if (r.text("DEBT") == "1" && !note("Existe Debito pendente na Receita Federal em " + day))
        return false;
      if (r.text("REFUND") == "1" &&
          !note("Existe Saldo de Restituicao na Receita nao resgatado em " + day))
        return false;
    } else if (r.type == "MC") {
      const std::string text = TRIM(r.text("TEXT"));
      for (std::size_t at = 0; at < text.size(); at += 75)
        if (!note(text.substr(at, 75))) return false;
    } else if (r.type == "TC") {
      break;
    }
  }
  if (!notes->write_pending()) return fail_copy(*notes, p.notes);
  return true;
}

// The checker's asset pass over the imported assets (completeness marks, the bank and
// crypto rules, the dependants' assets): its marks and findings go out with the save.
bool check_assets(Post& p) {
  tax::Messages messages;
  {
    CatalogueTable table(54, CatalogueTable::keep_if_open);
    if (!table) {
      p.notes.push_back(cp1252("A tabela de mensagens da conferência (LISERRO) não abriu"));
      return false;
    }
    messages = tax::Messages::from(*table);
  }
  dbf::Table* assets = p.d.copy(4);
  dbf::Table* findings = p.d.copy(11);
  if (!assets || !findings) return false;
  assets->clear_filter();
  assets->go_top();
  tax::RunState state = tax::dependants_state();
  tax::TableRecorder recorder(*findings, p.d.cpf(), messages);
  tax::CONFER_BEM(1, recorder, state);
  if (!recorder.failure()) {
    p.notes.push_back(recorder.failure().message());
    return false;
  }
  if (!assets->write_pending()) return fail_copy(*assets, p.notes);
  if (!findings->write_pending()) return fail_copy(*findings, p.notes);
  return true;
}

enum class Conversion { converted, refused, present };

// Folds the copy-out's notices into the outcome's notes.
void take(std::vector<std::string>& notes, const Notices& notices) {
  for (const sys::Failure& f : notices) notes.push_back(f.message);
}

// The records of the types from `first` to `last` of a declaration, in file order.
std::vector<const AuthorityRecord*> of_types(const std::vector<AuthorityRecord>& records,
                                             std::string_view first, std::string_view last) {
  std::vector<const AuthorityRecord*> out;
  for (const AuthorityRecord& r : records)
    if (r.type >= first && r.type <= last) out.push_back(&r);
  return out;
}

// ---- one file (FAZCONV), step by step

// The file being posted, as its header and identification give it.
struct FileFacts {
  int kind = 0;
  int mode = 0;           // 1 last year's declaration as the start of this one, 2 this year's
  std::string name = {};  // the file's name in the origin folder
  std::string cpf = {};
  std::string taxpayer = {};  // his name as the file gives it
  bool prefilled() const { return kind == 5 || kind == 6; }
  bool exported() const { return kind == 10 || kind == 11; }
};

// The mode of the import from the header's exercise; 0 after a note for a file of
// another exercise. The pre-filled declaration and the exports are this year's.
int file_mode(const FileFacts& f, const AuthorityRecord& header, std::vector<std::string>& notes) {
  const std::string year = std::to_string(static_cast<int>(header.number("EXERCICIO")));
  const std::string this_year = "20" + text_value(var::CANOATUAL);
  const std::string last_year = "20" + text_value(var::CANOANTER);
  const int mode = f.prefilled() || f.exported() ? 2
                   : year == last_year           ? 1
                   : year == this_year           ? 2
                                                 : 0;
  if (mode == 0)
    notes.push_back(f.name + cp1252(": declaração do exercício ") + year + cp1252(", nem de ") +
                    last_year + cp1252(" nem de ") + this_year);
  return mode;
}

// Where the identification is: an export's first line of type "01", else the record 16
// after the header lines; nothing after a note when the file has none.
std::optional<std::size_t> identification_at(const FileFacts& f,
                                             const std::vector<AuthorityRecord>& records,
                                             std::vector<std::string>& notes) {
  std::size_t at = f.prefilled() ? 2 : 1;  // after the header lines
  if (f.exported()) {
    at = 0;
    while (at < records.size() && records[at].type != "01") ++at;
    if (at < records.size()) return at;
  } else {
    while (at < records.size() && records[at].type == "01") ++at;
    if (at < records.size() && records[at].type == "16") return at;
  }
  notes.push_back(f.name + ": " + cp1252("Leiaute diferente do esperado.Não é possível converter"));
  return std::nullopt;
}

// What a single-kind import takes must be in the file before anything is loaded; false
// after a note.
bool has_what_kind_takes(const FileFacts& f, const std::vector<AuthorityRecord>& records,
                         std::vector<std::string>& notes) {
  const auto none_of = [&](std::string_view first, std::string_view last, const char* message) {
    if (!of_types(records, first, last).empty()) return false;
    notes.push_back(f.name + ": " + cp1252(message));
    return true;
  };
  if ((f.kind == 2 && none_of("60", "75", "Esse contribuinte não tem ganho de capital")) ||
      (f.kind == 4 && none_of("50", "57", "Esse contribuinte não tem Atividade Rural")) ||
      (f.kind == 8 && of_types(records, "22", "22").empty() &&
       none_of("49", "49", "Esse contribuinte não tem Rendimento de Pessoa Física")))
    return false;
  if (f.kind == 8 && f.mode == 1) {
    notes.push_back(f.name + ": " + cp1252("Essa opção é valida só para o ANO 20") +
                    text_value(var::CANOATUAL));
    return false;
  }
  return true;
}

// The companion of a receipts import of this year's file, read whole before anything is
// written too (none when the folder has no companion); false after a note.
bool read_companion(const FileFacts& f, const std::string& folder,
                    std::vector<AuthorityRecord>& companion, std::vector<std::string>& notes) {
  if (f.kind != 3 || f.mode != 2) return true;
  const std::string rec = companion_of(folder, f.name);
  if (rec.empty()) return true;
  auto read = read_authority_file(rec, fs::path(rec).filename().string(), FileForm::companion);
  if (!read) {
    notes.push_back(read.message());
    return false;
  }
  companion = std::move(read).value();
  return true;
}

// The taxpayer's register row: in this folder, or for the receipts, the exports and this
// year's gains in another folder of the terminal, which `elsewhere` keeps current. Nothing
// when the file goes on (`registered` says whether he has a row); else how the file ends,
// after a note.
std::optional<Conversion> find_register(const FileFacts& f, const ImportQuestion& ask,
                                        FolderReturn& elsewhere, bool& registered,
                                        std::vector<std::string>& notes) {
  const std::string& name = f.name;
  if (!free_of_cpf_change(f.cpf, name, notes)) return Conversion::refused;
  dbf::Table* master = open_master();
  if (!master) {
    notes.push_back(name + cp1252(": o cadastro da pasta não abriu"));
    return Conversion::refused;
  }
  master->clear_filter();
  master->set_order(1);
  registered = seek_found(*master, Value(f.cpf));
  if (registered && (f.kind == 1 || f.kind == 2) && f.mode == 1) {
    notes.push_back(name + ": " + f.taxpayer + cp1252(" já está na pasta"));
    return Conversion::present;
  }
  if (!registered && f.kind == 2 && f.mode == 1) {
    notes.push_back(name + ": " + f.taxpayer +
                    cp1252(" não está na pasta: os ganhos do ano anterior só entram com a "
                           "declaração"));
    return Conversion::refused;
  }
  if (!registered && (f.kind == 2 || f.kind == 3 || f.exported())) {
    registered = elsewhere.find(f.cpf);
    if (registered) master = open_master();
  }
  if (!registered || !master) {
    const char* what = f.kind == 3 ? "número do recibo" : "livro caixa";
    if (f.kind == 3 || f.exported()) {
      notes.push_back(name + ": " + cp1252("O contribuinte ") + f.taxpayer +
                      cp1252(" não foi localizado em nenhum das pastas logo não será possível "
                             "gravar o ") +
                      cp1252(what));
      return Conversion::refused;
    }
    if (f.kind == 2 && !ask({cp1252("O contribuinte não foi localizado em nenhum das pastas "),
                             cp1252("indicadas. Cria assim mesmo com um cadastro incompleto?   ")}))
      return Conversion::refused;
    if (!master) {
      notes.push_back(name + cp1252(": o cadastro da pasta não abriu"));
      return Conversion::refused;
    }
  }
  // A declaration open on another terminal may be half edited there: it is left alone.
  if (registered) {
    if (const std::string hold = ALLTRIM(master->get("NUSUAT").as_text());
        !hold.empty() && hold != ALLTRIM(text_value(var::NUSU))) {
      notes.push_back(name + ": " + f.taxpayer + cp1252(" está aberto no terminal ") + hold);
      return Conversion::refused;
    }
  }
  return std::nullopt;
}

// The taxpayer loaded into this terminal's working copies and held (a new one when he
// has no register row); false after the load's notices.
bool load_taxpayer(Declaration& d, const FileFacts& f, bool registered, Notices& notices,
                   std::vector<std::string>& notes, dbf::ScratchFiles& copy_files) {
  d.keep_copy_files(&copy_files);
  d.put("CPF", Value(f.cpf));
  if (load_declaration(registered ? 1 : 0, notices, CopyOut::together)) return true;
  take(notes, notices);
  d.close_copies();
  return false;
}

// His name and the receipt numbers: this year's three of the header, last year's of the
// header or of the pre-filled declaration's identification.
void put_name_and_receipts(Declaration& d, const FileFacts& f, bool registered,
                           const AuthorityRecord& header, const AuthorityRecord& ident) {
  // The receipts and the exports leave the register's name as it is.
  if ((!f.exported() && f.kind != 3) || !registered)
    d.put("NOMECONTR", Value(fit(9, "NOMECONTR", f.taxpayer)));
  d.put("CPF", Value(f.cpf));
  const auto receipt = [&](const char* field) {
    return receipt_with_check_digits(header.text(field));
  };
  if (f.prefilled()) {
    d.put("RECIBOANT", Value(receipt_with_check_digits(ident.text("RECIBOANT"))));
  } else if (!f.exported() && f.mode == 2) {
    d.put("RECIBOATU", Value(receipt("RECIBO_1")));
    d.put("NRORECIBO", Value(receipt("RECIBO_2")));
    d.put("RECIBOANT", Value(receipt("RECIBO_3")));
  } else if (!f.exported()) {
    d.put("RECIBOANT", Value(receipt("RECIBO_1")));
  }
}

// The whole declaration (kinds 1 and 5): the summary record's marks, the identification
// into the register, the records after it, and the checker's pass over the assets.
bool whole_declaration(Post& p, const AuthorityRecord& header, const AuthorityRecord& ident,
                       const std::vector<AuthorityRecord>& records, std::size_t at,
                       bool registered) {
  Declaration& d = p.d;
  dbf::Table* totals = d.copy(1);
  const bool had_totals = totals && (totals->go_top(), !totals->eof());
  if (!had_totals) {
    d.put("INDALERTA", Value(10));
    d.put("SO_REC", Value(true));
  }
  const std::string declaration_kind = header.text("KIND");
  if (declaration_kind == "ESPL") d.put("DECFINAL", Value("S"));
  if (declaration_kind == "SAID") d.put("DECSAIDA", Value("S"));
  identification(p, ident, registered);
  return declaration_records(p, records, at + 1) && check_assets(p);
}

// The income of individuals (kind 8): it replaces the monthly income rows the folder had.
bool individuals_income(Post& p, const std::vector<AuthorityRecord>& records) {
  dbf::Table* income = imp::copy_or_note(p, 2);
  bool built = income && imp::delete_rows(*income, p.notes, [](dbf::Table& t) {
                 const std::string k = TRIM(t.get("I1_1").as_text());
                 return k == "F" || k == "L" || k == "I" || k == "E" || k == "P";
               });
  built = built && imp::BUSCA_RENPF(p, of_types(records, "22", "22"), 1) &&
          imp::BUSCA_RENLC(p, of_types(records, "49", "49"));
  p.d.put("CAL_AUTO", Value(1));
  return built;
}

// His rows of the kind rebuilt in the working copies; false after a note.
bool build_rows(Post& p, const AuthorityRecord& header, const AuthorityRecord& ident,
                const std::vector<AuthorityRecord>& records, std::size_t at,
                const std::vector<AuthorityRecord>& companion, bool registered) {
  switch (p.kind) {
    case 1:
    case 5: return whole_declaration(p, header, ident, records, at, registered);
    case 2: return imp::CONV_GANHO(p, of_types(records, "60", "75"));
    case 3: return companion_records(p, companion);
    case 4: return imp::CONV_RURAL(p, of_types(records, "50", "57"));
    case 8: return individuals_income(p, records);
    case 10: return imp::CONV_LEAO(p, records);
    case 11: return imp::LCXRURAL(p, records);
    default: return true;  // kind 6 takes the register only
  }
}

// The save runs under this terminal's import note, so that a stop in it is settled at the
// next start (import/cut_import.h). False when the rows were not built or the note or the
// save failed.
bool save_under_note(const ImportNote& note, bool built, Notices& notices,
                     std::vector<std::string>& notes) {
  const bool noted = built && begin_import_note(note, notes);
  if (noted && !save_tables(2, nullptr, notices, CopyOut::together)) built = false;
  if (!noted) built = false;
  take(notes, notices);
  if (noted) end_import_note(note, built, notes);
  return built;
}

// FAZCONV for one file already read: the taxpayer loaded, his rows rebuilt, saved.
Conversion post_file(int kind, const std::string& folder, const std::string& name,
                     const std::vector<AuthorityRecord>& records, const ImportQuestion& ask,
                     std::vector<std::string>& notes, dbf::ScratchFiles& copy_files) {
  const AuthorityRecord& header = records.front();
  FileFacts f{.kind = kind, .name = name};
  f.mode = file_mode(f, header, notes);
  if (f.mode == 0) return Conversion::refused;
  const std::optional<std::size_t> at = identification_at(f, records, notes);
  if (!at) return Conversion::refused;
  const AuthorityRecord& ident = records[*at];
  f.cpf = ident.text("CPF");
  f.taxpayer = ALLTRIM(ident.text("NOMECONTR"));
  std::vector<AuthorityRecord> companion;
  if (!has_what_kind_takes(f, records, notes) || !read_companion(f, folder, companion, notes))
    return Conversion::refused;
  FolderReturn elsewhere;
  bool registered = false;
  if (const std::optional<Conversion> ended = find_register(f, ask, elsewhere, registered, notes))
    return *ended;

  // The taxpayer is held from his load to the end of his save: a save cut short leaves
  // him held by this terminal, offered for recovery with the copies written here. The
  // copies are forced with the save's journals, and the year tables written together.
  Declaration d(11);
  Notices notices;
  if (!load_taxpayer(d, f, registered, notices, notes, copy_files)) return Conversion::refused;
  put_name_and_receipts(d, f, registered, header, ident);
  Post p{d, f.mode, notes, {}, {}, kind, name, ask};
  const bool built = build_rows(p, header, ident, records, *at, companion, registered);
  const ImportNote note{text_value(var::LOCARQ), f.cpf, registered, kind, folder, name, f.taxpayer};
  if (!save_under_note(note, built, notices, notes)) {
    // Nothing of his reached a table unless the save had begun; one that began and
    // failed leaves him held for the recovery.
    if (d.held()) release_hold();
    d.close_copies();
    notes.push_back(name + cp1252(": não convertido"));
    return Conversion::refused;
  }
  d.close_copies();
  return Conversion::converted;
}

}  // namespace

std::string receipt_with_check_digits(const std::string& ten_digits) {
  const std::string base = ALLTRIM(ten_digits);
  if (base.empty()) return SPACE(12);
  const std::string first = MODULO_11(base, '0');
  const std::string second = MODULO_11(base + first, '0');
  return PADR(base + first + second, 12);
}

ImportOutcome import_authority_files(const std::string& folder, int kind,
                                     const std::vector<PickRow>& rows, const ImportQuestion& ask,
                                     dbf::ScratchFiles* copy_files) {
  ImportOutcome outcome;
  dbf::ScratchFiles own_files;
  dbf::ScratchFiles& files = copy_files ? *copy_files : own_files;
  coins() = {coin_list(91, altcoin_names().subspan(kAuthorityAltcoinsFrom)),
             coin_list(92, stablecoin_names())};
  banks() = {};
  for (const PickRow& row : rows) {
    if (TRIM(row.IMPRE) != "S") continue;
    const std::string& name = row.NOMEARQ;
    // Each file is one batch: its posting resolves the same table and journal names many
    // times over, each folder is listed once for it.
    const sys::CaseLookupScope lookups;
    if (kind < 1 || kind > 11 || kind == 7 || kind == 9) {
      outcome.notes.push_back(name + cp1252(": não há importação dos arquivos da Receita desse "
                                            "tipo"));
      ++outcome.not_converted;
      continue;
    }
    const std::string label = LEFT(row.ORIGEM, std::max(0, LEN(row.ORIGEM) - 2));
    if ((LEFT(label, 5) == "Saida" || LEFT(label, 5) == "Final") &&
        !ask({cp1252("Essa foi uma declaração ") + label + ".",
              cp1252("Deseja converte-la para uma retificação?")})) {
      ++outcome.not_converted;
      continue;
    }
    const sys::Result<std::string> path = origin_file(folder, name);
    if (!path) {
      outcome.notes.push_back(path.message());
      ++outcome.not_converted;
      continue;
    }
    const FileForm form = kind == 5 || kind == 6 ? FileForm::prefilled
                          : kind == 10           ? FileForm::carne_leao
                          : kind == 11           ? FileForm::cash_book
                                                 : FileForm::declaration;
    auto read = read_authority_file(path.value(), name, form);
    if (!read) {
      outcome.notes.push_back(read.message());
      ++outcome.not_converted;
      continue;
    }
    if (read->empty()) {
      outcome.notes.push_back(name + cp1252(": o arquivo está vazio"));
      ++outcome.not_converted;
      continue;
    }
    switch (post_file(kind, folder, name, read.value(), ask, outcome.notes, files)) {
      case Conversion::converted: ++outcome.converted; break;
      case Conversion::refused: ++outcome.not_converted; break;
      case Conversion::present: ++outcome.present; break;
    }
  }
  return outcome;
}

}  // namespace kv
