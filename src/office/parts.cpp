// The parts of a declaration and how each is copied. Every table a part touches is
// rewritten for the destination taxpayer as a whole set of rows (what he keeps of his own,
// then the copied rows), all of them under this terminal's part journal: a copy cut short
// is applied whole at the next start (finish_interrupted_part_copy).
#include "office/parts.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <system_error>

#include "dbf/table.h"
#include "office/transfer.h"
#include "rt/date.h"
#include "rt/money.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/text.h"
#include "storage/docnum.h"
#include "storage/folders.h"
#include "storage/holds.h"
#include "storage/journal.h"
#include "storage/journal_lines.h"
#include "storage/tables.h"
#include "sys/fs.h"
#include "toolkit/messages.h"

namespace kv {
namespace fs = std::filesystem;

namespace {

struct Part {
  int number;
  const char* name;
  const char* description;
  std::vector<int> tables;
};

const std::vector<Part>& parts() {
  static const std::vector<Part> all = {
      {1,
       " Toda a Declaração",
       "Copia completa da declaração",
       {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
      {2, " Declaração de Bens Tit ", "Cópia da declaração de bens como titular", {4}},
      {15, " Declaração de Bens Dep", "Cópia da declaração de bens como dependente", {4}},
      {3, "Declaração das Dívidas", "Cópia da declaração das dívidas", {5}},
      {4,
       " Livro Caixa da PF Tit",
       "Cópia do Livro caixa/Rendimentos recebido de P. Física como titular",
       {2}},
      {16,
       " Livro Caixa da PF Dep",
       "Cópia do Livro caixa/Rendimentos recebido de P. Física como dependente",
       {2}},
      {5,
       " Rendime. P.Jurídica",
       "Cópia dos rendimentos Recebido de P.J.,Isentos e Tributados como titular",
       {2}},
      {17,
       " Rendime. P.Jurídica",
       "Cópia dos rendimentos Recebido de P.J.,Isentos e Tributados como dependente",
       {2}},
      {6, " Pagamentos e doações ", "Cópia dos pagamentos e doações efetuados", {6}},
      {7, " Ganho de capital", "Cópia dos ganho de capital", {7, 8}},
      {8, " Renda Variável", "Cópia da Renda Variavel", {7, 8}},
      {9, " Bens do Espólio", "Cópia dos bens do espólio com seus percentuais de herança", {20}},
      {10, " Toda Atividade Rural", "Cópia completa da Atividade Rural", {15, 16, 17, 18, 19}},
      {11, " Bens da Atividade Rural", "Cópia da declaração de Bens da atividade Rural", {17}},
      {12, "Dívidas da Atividade Rural", "Cópia das dívidas da Atividade Rural", {18}},
      {13, " Livro Caixa Rural", "Cópia do Livro Caixa da atividade Rural", {19}},
      {14, " Imóveis Rurais", "Cópia dos imóveis rurais", {16}},
  };
  return all;
}

const Part* find_part(int number) {
  for (const Part& p : parts())
    if (p.number == number) return &p;
  return nullptr;
}

std::string text(const dbf::Table& t, std::string_view field) {
  return TRIM(t.get(field).as_text());
}
bool rural_part(int part) { return part >= 10 && part <= 14; }

// Whether a row of table n belongs to the part.
bool in_part(int part, int n, const dbf::Table& t) {
  if (n == 2 && (part == 4 || part == 16)) return text(t, "I1_1") == "L" || text(t, "I1_1") == "F";
  if (n == 2 && (part == 5 || part == 17)) return text(t, "I1_1") == "J";
  if (n == 7 && part == 7) return t.get("TIPO_BEM").as_number() < 4;
  if (n == 7 && part == 8) return t.get("TIPO_BEM").as_number() == 4;
  return true;
}

// The line and item fields renumbered when copied rows are added after the destination's.
struct Numbering {
  const char* line;
  const char* item;
};
const Numbering* numbering(int n) {
  static const std::map<int, Numbering> by_table = {{4, {"I7_0", "I7_1"}},
                                                    {5, {"I8_0", "I8_1"}},
                                                    {17, {"I8R_0", "ITEM"}},
                                                    {18, {"I9R_0", "ITEM"}}};
  auto it = by_table.find(n);
  return it == by_table.end() ? nullptr : &it->second;
}

dbf::RowWrite row_of(const dbf::Table& t) {
  dbf::RowWrite w(dbf::RowWrite::Absent::pass_over);
  for (int i = 0; i < t.field_count(); ++i) w.set(t.field_name(i), t.field(i));
  return w;
}

bool failed(dbf::Table& t, Notices& notices) {
  notices.push_back(as_failure(t.error()));
  return false;
}

// ---- the part journal
// A copy writes several tables for its destination taxpayer. Before any of them is
// touched, the new rows of each table for him go into this terminal's part journal folder
// (forced to the disk), and then the journal naming them, in one rename. Only then are the
// tables replaced one by one (each in its own journaled replacement) and the register row
// marked, and the journal goes after the last. A run stopped at any instant leaves no
// journal (nothing of the copy written yet) or a whole one, applied again at the next
// start: a replacement sets his rows to the stored ones, so applying it twice changes
// nothing more, and the destination ends with the whole part.
struct PartJournal {
  std::string folder;  // Linux folder
  std::string cpf;
  std::vector<int> tables{};
  bool rural = false;  // the register row gets the marks of the rural activity
  std::string zut{};
};

std::string journal_folder() {
  return folder_native(text_value(var::ARQDEF)) + "PARTE" + text_value(var::NUSU) + "/";
}
std::string journal_file() { return journal_folder() + "PARTE.JRN"; }
std::string stored_rows(int number) { return journal_folder() + "R" + STRZERO(number, 2) + ".DBF"; }

void clear_journal_folder() {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(journal_folder(), ec))
    if (entry.is_regular_file(ec)) fs::remove(entry.path(), ec);
}

std::string text_of(const PartJournal& j) {
  std::string out = "pasta=" + j.folder + "\ncpf=" + j.cpf + "\ntabelas=";
  for (std::size_t i = 0; i < j.tables.size(); ++i)
    out += (i ? "," : "") + std::to_string(j.tables[i]);
  out += "\nrural=" + std::string(j.rural ? "1" : "0") + "\nzut=" + j.zut + "\nfim\n";
  return out;
}

bool parse(const std::string& text, PartJournal& j) {
  const bool complete =
      read_journal_lines(text, [&](const std::string& key, const std::string& value) {
        if (key == "pasta") j.folder = value;
        if (key == "cpf") j.cpf = value;
        if (key == "rural") j.rural = value == "1";
        if (key == "zut") j.zut = value;
        if (key == "tabelas") {
          std::istringstream list(value);
          for (std::string n; std::getline(list, n, ',');)
            if (!n.empty() && n.find_first_not_of("0123456789") == std::string::npos)
              j.tables.push_back(std::stoi(n));
        }
      });
  return complete && !j.folder.empty() && !j.cpf.empty() && !j.tables.empty();
}

// Table n's new rows for the taxpayer stored in the journal folder, forced to the disk.
bool store_rows(const dbf::Table& table, int n, const std::string& cpf,
                const std::vector<dbf::RowWrite>& rows, Notices& notices) {
  std::vector<dbf::FieldDef> fields;
  for (const dbf::Field& f : table.fields())
    fields.push_back({f.name, f.type, f.width, f.decimals});
  dbf::Error error;
  std::error_code ec;
  fs::remove(stored_rows(n), ec);
  if (!dbf::Table::create(stored_rows(n), fields, error)) {
    notices.push_back(as_failure(error));
    return false;
  }
  auto stored = dbf::Table::open(stored_rows(n), dbf::Mode::exclusive, error);
  if (!stored) {
    notices.push_back(as_failure(error));
    return false;
  }
  for (const dbf::RowWrite& row : rows) {
    dbf::RowWrite w = row;
    w.set("CPF", Value(PADR(cpf, 11)));
    if (!stored->append([&] { return stored->write(w); })) return failed(*stored, notices);
  }
  if (!stored->commit()) return failed(*stored, notices);
  return true;
}

// Replaces the journal's tables (held, with the register) and marks the register row;
// the journal and its rows are removed at the end. False with notices when a table could
// not be written: the journal stays, to be applied again.
bool apply_journal(FolderTables& tables, const PartJournal& j, Notices& notices) {
  for (int n : j.tables) {
    dbf::Error error;
    auto stored = dbf::Table::open(stored_rows(n), dbf::Mode::exclusive, error);
    if (!stored) {
      notices.push_back(as_failure(error));
      return false;
    }
    dbf::Table& table = *tables.at(n);
    if (!replace_rows(table, PADR(j.cpf, 11), *stored, journal_path(table.path()), notices))
      return false;
  }
  // (A taxpayer deleted since has no register row to mark.)
  if (dbf::Table& master = *tables.at(table::taxpayer_register);
      j.rural && seek_taxpayer(master, j.cpf)) {
    if (!master.lock_row() ||
        !master.write(
            {{"TEMRURAL", Value("S")}, {"ATV_BRASIL", Value("S")}, {"ZUT_EXTER", Value(j.zut)}},
            dbf::Commit::now))
      return failed(master, notices);
    master.unlock();
  }
  std::error_code ec;
  fs::remove(journal_file(), ec);
  clear_journal_folder();
  fs::remove(journal_folder(), ec);
  return true;
}

// The taxpayer's rows of each table of `rows` become exactly the rows given, through the
// part journal (see above). The tables and the register are held by the caller.
bool rewrite_under_journal(FolderTables& tables, PartJournal j,
                           const std::map<int, std::vector<dbf::RowWrite>>& rows,
                           Notices& notices) {
  std::error_code ec;
  fs::create_directories(journal_folder(), ec);
  clear_journal_folder();
  j.tables.clear();
  for (const auto& [n, table_rows] : rows) {
    if (!store_rows(*tables.at(n), n, j.cpf, table_rows, notices)) return false;
    j.tables.push_back(n);
  }
  if (sys::Status written = sys::write_file_atomic(journal_file(), text_of(j)); !written.ok()) {
    notices.push_back(written.failure());
    return false;
  }
  return apply_journal(tables, j, notices);
}

// The rows of the taxpayer in the table, as writes, and whether each is of the part.
std::vector<std::pair<dbf::RowWrite, bool>> rows_with_part(dbf::Table& t, const std::string& cpf,
                                                           int part, int n) {
  std::vector<std::pair<dbf::RowWrite, bool>> rows;
  for (std::int64_t r : rows_of(t, cpf))
    if (t.go_to(r)) rows.emplace_back(row_of(t), in_part(part, n, t));
  return rows;
}

bool holds_rural(dbf::Table& master, const std::string& cpf) {
  return seek_taxpayer(master, cpf) && text(master, "TEMRURAL") == "S";
}

std::string nothing_to_copy(int part) {
  switch (part) {
    case 2:
    case 15: return "Sem Bens para copiar!";
    case 3: return "Sem Dívidas para copiar!";
    case 4:
    case 16: return "Sem Livro caixa para copiar!";
    case 5:
    case 17: return "Sem rendimentos para copiar!";
    case 6: return "Sem pagamentos para copiar!";
    case 7: return "Sem ganho de capital para copiar!";
    case 8: return "Sem renda variável para copiar!";
    case 11: return "Sem Bens da Atividade Rural para copiar!";
    case 12: return "Sem Dívidas da Atividade Rural para copiar!";
    case 14: return "Esse contribuinte não tem imóveis rurais!";
    default: return "";
  }
}

}  // namespace

std::string part_name(int part) {
  const Part* p = find_part(part);
  return p ? cp1252(p->name) : std::string();
}

std::string part_description(int part, bool rural) {
  if (part == 1)
    return cp1252(rural ? "Copia completa declaração incluindo a Ativ. Rural"
                        : "Copia completa da declaração") +
           cp1252(", exceto o cadastro");
  const Part* p = find_part(part);
  return p ? cp1252(p->description) : std::string();
}

std::string part_refusal(const PartRequest& q) {
  FolderTables tables(q.folder);
  Notices notices;
  dbf::Table* master = tables.open(9, true, false, notices);
  if (master == nullptr) return notices.empty() ? std::string() : notices.front().message;
  if (!seek_taxpayer(*master, q.from)) return {};  // the form's own message (two lines)
  if (rural_part(q.part) && !holds_rural(*master, q.from))
    return cp1252("O CPF original não tem Atividade Rural para ser copiado");
  if (q.part == 9) {
    dbf::Table* totals = tables.open(1, true, false, notices);
    const bool final_estate = totals && !rows_of(*totals, q.from).empty() &&
                              totals->go_to(rows_of(*totals, q.from).front()) &&
                              text(*totals, "DECFINAL") == "S";
    if (!final_estate) return cp1252("CPF Origem não e uma declaração final de espólio.");
  }
  return {};
}

bool only_monthly_totals(const PartRequest& q) {
  FolderTables tables(q.folder);
  Notices notices;
  dbf::Table* book = tables.open(19, true, false, notices);
  dbf::Table* result = tables.open(15, true, false, notices);
  if (!book || !result || !rows_of(*book, q.from).empty()) return false;
  for (std::int64_t r : rows_of(*result, q.from))
    if (result->go_to(r) && text(*result, "ATV_BRASIL") == "S" &&
        result->get("TIPO_LANCA").as_number() == 1)
      return true;
  return false;
}

PartOutcome copy_part(const PartRequest& q) {
  PartOutcome out;
  const Part* part = find_part(q.part);
  if (part == nullptr || q.part == 9) return out;
  if (!finish_interrupted_part_copy(out.notices)) return out;
  FolderTables tables(q.folder);
  std::vector<int> numbers = part->tables;
  if (q.part == 13) numbers.push_back(15);
  numbers.push_back(9);
  // A CPF change left unfinished has the rows of either taxpayer split between two CPFs.
  if (!free_of_cpf_change(q.from, out.notices) || !free_of_cpf_change(q.to, out.notices))
    return out;
  if (!hold_tables(tables, numbers, out.notices)) return out;
  dbf::Table& master = *tables.at(table::taxpayer_register);
  if (!seek_taxpayer(master, q.to)) return out;
  if (std::string held = held_by_terminal(master); !held.empty()) {
    out.notices.push_back({held});
    return out;
  }
  const bool rural = holds_rural(master, q.from);
  const std::string zut = seek_taxpayer(master, q.from) ? text(master, "ZUT_EXTER") : "";

  // What goes into each table: the destination's rows he keeps, then the copied ones.
  std::map<int, std::vector<dbf::RowWrite>> final_rows;
  int copied = 0;
  for (int n : part->tables) {
    if (q.part == 1 && n >= 15 && n <= 19 && !rural) continue;
    dbf::Table& t = *tables.at(n);
    std::vector<dbf::RowWrite> keep;
    int count = 0;
    // Adding to a table of one set per taxpayer replaces it.
    const bool add = q.add && !(q.part == 1 && one_set_table(n));
    for (auto& [row, of_part] : rows_with_part(t, q.to, q.part, n)) {
      if (of_part && !add) continue;
      keep.push_back(row);
      ++count;
    }
    const Numbering* number = add ? numbering(n) : nullptr;
    int line = 10 * (count + 1);
    std::vector<dbf::RowWrite> added;
    for (auto& [row, of_part] : rows_with_part(t, q.from, q.part, n)) {
      if (!of_part) continue;
      if (number) {
        row.set(number->line, Value(line)).set(number->item, Value(line / 10));
        line += 10;
      }
      if (q.part == 15) {
        std::string description =
            TRIM(row.items()[static_cast<std::size_t>(t.field_index("I7_2"))].value.as_text());
        row.set("CPFDEP", Value(q.from))
            .set("I7_2", Value(LEFT(description + ". Bem em nome do dependente CPF " +
                                        TRIM(cpf_form(q.from)),
                                    512)));
      }
      if (q.part == 16 || q.part == 17) row.set("I1_8", Value(q.from)).set("I1_11", Value("N"));
      if (q.part == 7) row.set("CPFALIEN", Value(q.to));
      if (q.part == 11 || q.part == 12) row.set("ATV_BRASIL", Value("S"));
      added.push_back(row);
    }
    copied += static_cast<int>(added.size());
    keep.insert(keep.end(), added.begin(), added.end());
    final_rows[n] = std::move(keep);
  }
  if (q.part == 13) {
    // The cash-book mode (or the monthly totals) goes into his activity in Brazil.
    dbf::Table& result = *tables.at(table::rural_result);
    dbf::RowWrite source_brazil(dbf::RowWrite::Absent::pass_over);
    bool source_found = false;
    for (std::int64_t r : rows_of(result, q.from))
      if (result.go_to(r) && text(result, "ATV_BRASIL") == "S") {
        source_brazil = row_of(result);
        source_found = true;
      }
    std::vector<dbf::RowWrite> mine;
    bool brazil = false;
    for (std::int64_t r : rows_of(result, q.to)) {
      if (!result.go_to(r)) continue;
      dbf::RowWrite row = row_of(result);
      if (text(result, "ATV_BRASIL") == "S" && source_found) {
        brazil = true;
        for (const auto& item : source_brazil.items()) {
          const bool month =
              item.field.size() == 7 && item.field.rfind("I3_", 0) == 0 && (item.field[5] == 'O');
          if ((q.monthly_totals && month) || item.field == "TIPO_LANCA")
            row.set(item.field, item.value);
        }
        if (q.monthly_totals) row.set("TIPO_LANCA", Value(1));
      }
      mine.push_back(row);
    }
    if (!brazil && source_found) {
      dbf::RowWrite row = source_brazil;
      if (q.monthly_totals) row.set("TIPO_LANCA", Value(1));
      mine.push_back(row);
    }
    if (q.monthly_totals) copied += 12;
    final_rows[15] = std::move(mine);
  }
  if (copied == 0) {
    out.nothing = cp1252(nothing_to_copy(q.part));
    return out;
  }
  PartJournal j{.folder = tables.folder(),
                .cpf = TRIM(q.to),
                .rural = rural_part(q.part) || (q.part == 1 && rural),
                .zut = zut};
  if (!rewrite_under_journal(tables, j, final_rows, out.notices)) return out;
  out.copied = true;
  return out;
}

bool finish_interrupted_part_copy(Notices& notices, Finished* finished) {
  bool set_aside = false;
  const std::optional<std::string> text =
      stopped_run_journal(journal_file(), "da cópia de parte interrompida", set_aside, notices);
  if (!text) return !set_aside;
  PartJournal j;
  if (!parse(*text, j)) {
    set_journal_aside(journal_file(), "da cópia de parte interrompida", notices);
    return false;
  }
  FolderTables tables(j.folder);
  std::vector<int> held = j.tables;
  held.push_back(9);
  if (!hold_tables(tables, held, notices)) return false;
  if (!apply_journal(tables, j, notices)) return false;
  if (finished != nullptr) {
    tables.close_all();
    const std::vector<std::string> who = taxpayer_lines(j.folder, {j.cpf}, 1);
    finished->push_back({cp1252("A cópia de parte da declaração para ") + who.front() +
                         cp1252(", interrompida, foi terminada.")});
  }
  return true;
}

// ---- the estate

namespace {

// The first other folder of the terminal's list whose register has the CPF ("" when none).
std::string folder_elsewhere(std::string_view folder, std::string_view cpf) {
  const std::string here = canonical_folder(folder);
  for (const std::string& other : existing_listed_folders()) {
    if (TRIM(other).empty() || canonical_folder(other) == here) continue;
    FolderTables tables(other);
    if (!tables.exists(9)) continue;
    Notices ignored;
    dbf::Table* master = tables.open(9, true, false, ignored);
    if (master != nullptr && seek_taxpayer(*master, cpf)) return other;
  }
  return {};
}

std::vector<Heir> heirs_of(dbf::Table& sharing, dbf::Table& master, std::string_view folder,
                           std::string_view estate_cpf) {
  std::vector<Heir> heirs;
  for (std::int64_t r : rows_of(sharing, estate_cpf)) {
    if (!sharing.go_to(r)) continue;
    const std::string stored = text(sharing, "CPFHERDE");
    const std::string cpf = digits_of(stored);
    if (cpf.empty() ||
        std::any_of(heirs.begin(), heirs.end(), [&](const Heir& h) { return h.cpf == cpf; }))
      continue;
    heirs.push_back({cpf, stored, text(sharing, "NOMEDEPEN"), false, {}});
  }
  for (Heir& h : heirs) {
    h.registered = seek_taxpayer(master, h.cpf);
    if (!h.registered) h.elsewhere = folder_elsewhere(folder, h.cpf);
  }
  return heirs;
}

// What the estate gives each heir: its sharing rows, name, CPF as the heirs' rows write it
// and the sharing's date.
struct Estate {
  std::string cpf, name, cpf_text;
  Date day;
  dbf::Table* sharing = nullptr;
};

// FAZ_BENS for one heir in the tables of his folder (assets, income and register held):
// false when a table could not be rewritten (the notices say why).
bool share_to_heir(const Estate& estate, const Heir& heir, FolderTables& tables, bool add,
                   PartOutcome& out) {
  dbf::Table& master = *tables.at(table::taxpayer_register);
  dbf::Table& assets = *tables.at(table::assets);
  dbf::Table& income = *tables.at(table::income);
  dbf::Table& sharing = *estate.sharing;
  if (!seek_taxpayer(master, heir.cpf) || !free_of_cpf_change(heir.cpf, out.notices)) return true;
  if (std::string held = held_by_terminal(master); !held.empty()) {
    out.notices.push_back({held});
    return true;
  }
  // His own assets first (cleared when replacing), the inherited ones after his last.
  std::vector<dbf::RowWrite> his_assets;
  int last_line = 0, last_item = 0;
  if (add) {
    for (std::int64_t r : rows_of(assets, heir.cpf)) {
      if (!assets.go_to(r)) continue;
      his_assets.push_back(row_of(assets));
      last_line = std::max(last_line, static_cast<int>(assets.get("I7_0").as_number()));
      last_item = std::max(last_item, static_cast<int>(assets.get("I7_1").as_number()));
    }
  }
  int line = last_line + 10, item = last_item + 1;
  double inherited = 0;
  int shared = 0;
  for (std::int64_t r : rows_of(sharing, estate.cpf)) {
    if (!sharing.go_to(r) || text(sharing, "CPFHERDE") != heir.cpf_text) continue;
    const double percent = sharing.get("PERCENT").as_number();
    if (percent <= 0) continue;
    const double value = ROUND(sharing.get("VALORBEM").as_number() * percent / 100, 2);
    if (value <= 0) continue;
    const std::string share = percent == 100 ? "" : STR(percent, 6, 2) + "% ";
    dbf::RowWrite row(dbf::RowWrite::Absent::pass_over);
    for (const char* field :
         {"I7_7",     "I7_8",     "ENDEIMO",  "NUMIMO",  "COMPIMO",  "BAIRIMO",  "CEPIMO",
          "MUNICIMO", "UFIMO",    "CODMIMO",  "MATRICU", "LIVRORG",  "CARTORIO", "AREAIMO",
          "UNIDADE",  "REGISTRO", "CPF_CNPJ", "RENAVAM", "REG_NIRF", "REG_IPTU", "REG_AVI",
          "REG_BAR",  "NROBANCO", "GRPO",     "CODB"})
      row.set(field, sharing.get(field));
    row.set("I7_0", Value(line))
        .set("I7_1", Value(item))
        .set("I7_2",
             Value(LEFT(share + text(sharing, "DESCRBEM") + ". Havido em " + DTOC(estate.day) +
                            " de heranca de " + estate.name + " " + estate.cpf_text,
                        512)))
        .set("I7_4", Value(value))
        .set("DATA_IMO", Value(estate.day));
    his_assets.push_back(row);
    inherited += value;
    line += 10;
    ++item;
    ++shared;
  }
  // His income rows paid by the estate are replaced (when replacing) and the inheritance
  // income row added.
  std::vector<dbf::RowWrite> his_income;
  for (std::int64_t r : rows_of(income, heir.cpf)) {
    if (!income.go_to(r)) continue;
    if (!add && text(income, "I1_3") == estate.cpf_text) continue;
    his_income.push_back(row_of(income));
  }
  if (shared > 0)
    his_income.push_back({{"I1_1", Value("J")},
                          {"I1_2", Value(LEFT(estate.name, 60))},
                          {"I1_3", Value(estate.cpf_text)},
                          {"I1_23", Value(ROUND(inherited, 2))}});
  const PartJournal j{.folder = tables.folder(), .cpf = heir.cpf};
  if (!rewrite_under_journal(tables, j, {{4, his_assets}, {2, his_income}}, out.notices))
    return false;
  if (shared > 0) out.copied = true;
  return true;
}

}  // namespace

std::vector<Heir> estate_heirs(std::string_view folder, std::string_view estate_cpf) {
  FolderTables tables(folder);
  Notices notices;
  dbf::Table* sharing = tables.open(20, true, false, notices);
  dbf::Table* master = tables.open(9, true, false, notices);
  if (!sharing || !master) return {};
  return heirs_of(*sharing, *master, folder, estate_cpf);
}

sys::Status register_heir(std::string_view folder, const Heir& heir) {
  FolderTables tables(folder);
  Notices notices;
  dbf::Table* master = tables.open(9, true, false, notices);
  if (master == nullptr) return sys::Failure{cp1252("Arquivo para cadastro em uso!")};
  const dbf::RowWrite row{{"CPF", Value(heir.cpf)}, {"NOMECONTR", Value(heir.name)}};
  if (!master->append([&] { return master->write(row); }) || !master->commit())
    return sys::Failure{cp1252("Arquivo para cadastro em uso!")};
  return {};
}

PartOutcome share_estate(std::string_view folder, std::string_view estate_cpf, bool add) {
  PartOutcome out;
  Estate estate;
  estate.cpf = TRIM(estate_cpf);
  if (!finish_interrupted_part_copy(out.notices)) return out;
  if (!free_of_cpf_change(estate.cpf, out.notices)) return out;
  FolderTables tables(folder);
  if (!hold_tables(tables, {1, 2, 4, 20, 9}, out.notices)) return out;
  dbf::Table& master = *tables.at(table::taxpayer_register);
  dbf::Table& totals = *tables.at(table::declaration_totals);
  estate.sharing = tables.at(table::heir_shares);
  if (rows_of(*estate.sharing, estate.cpf).empty()) {
    out.nothing = cp1252("Não foi encontrada a divisão dos bens! Confira.");
    return out;
  }
  estate.name = seek_taxpayer(master, estate.cpf) ? text(master, "NOMECONTR") : "";
  if (const auto rows = rows_of(totals, estate.cpf); !rows.empty() && totals.go_to(rows.front())) {
    const Value d = totals.get(text(totals, "DECJUDI") == "S" ? "DATAPARTI" : "DATALAVRA");
    if (d.is_date()) estate.day = d.as_date();
  }
  estate.cpf_text = TRIM(cpf_form(estate.cpf));
  for (const Heir& heir : heirs_of(*estate.sharing, master, folder, estate.cpf)) {
    if (heir.registered) {
      if (!share_to_heir(estate, heir, tables, add, out)) return out;
      continue;
    }
    if (heir.elsewhere.empty()) continue;
    // An heir of another folder gets his share in his own folder's tables, held for him.
    FolderTables his(heir.elsewhere);
    if (!hold_tables(his, {2, 4, 9}, out.notices)) continue;
    if (!share_to_heir(estate, heir, his, add, out)) return out;
  }
  return out;
}

}  // namespace kv
