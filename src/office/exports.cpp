// The office's delimited and XML exports: the writers of the three forms and the run of
// the menu items.
#include "office/exports.h"

#include <cctype>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "grid/grid.h"
#include "office/foldertables.h"
#include "office/forms.h"
#include "office/office.h"
#include "rt/date.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/row.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/locks.h"
#include "storage/output_file.h"
#include "storage/value_writers.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"
#include "toolkit/transliteration.h"

namespace kv {
using office_forms::choose;

namespace {

constexpr int kAssets = 4, kRegister = 9, kBuffer = 78;

// A value inside a field: tabs and line breaks become blanks, so a row stays one line and
// its fields stay where they are.
std::string one_line(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return text;
}

// Numbers, dates and logicals go out bare for either separator. Text is quoted for the comma form
// alone, with inner quotes doubled, so 5" PIPE becomes "5"" PIPE"; the tab form has no quoting and
// depends on one_line having removed tabs and line breaks.
std::string field_of(const dbf::Table& t, int i, char separator) {
  const dbf::Field& f = t.field_info(i);
  const Value v = t.field(i);
  switch (f.type) {
    case 'N': return ALLTRIM(STR(v.as_number(), f.width, f.decimals));
    case 'D': return TRIM(DTOS(v.as_date()));
    case 'L': return v.is_logical() && v.as_logical() ? "T" : "F";
    default: break;
  }
  std::string text = one_line(RTRIM(v.as_text()));
  if (separator != ',') return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string cpf_key(std::string_view cpf) { return TRIM(cpf); }

std::string text_of(const dbf::Table& t, std::string_view name) { return t.get(name).as_text(); }
double number_of(const dbf::Table& t, std::string_view name) { return t.get(name).as_number(); }

// Writes the bytes to the file named by a text of the program; false after the box.
bool write_file(const std::string& name, const std::string& bytes) {
  if (!ABRE_DISCO(name)) return false;
  // Closed even after a failed write: the close gives the file up and tells the error.
  const bool written = write_output(bytes);
  if (!close_output() || !written) {
    VEJAERRO(output_error() != 0 ? system_error_code(output_error()) : 112, name);
    return false;
  }
  return true;
}

// The money picture of the tab file: thousands point, decimal comma, blank when zero.
std::string money(double v) { return TRANSFORM(Value(v), "@Ez 99,999,999.99"); }

// The title row of the tab file (the vehicle and bank columns only with every asset).
dbf::RowWrite title_row(bool all) {
  // The titles travel as an ordinary first row of the buffer table, so delimited_text writes them
  // like the others. Both this and asset_row set text alone, under the same field names; a column
  // added to one needs its counterpart in the other.
  dbf::RowWrite r;
  const std::pair<const char*, const char*> titles[] = {{"CPF", "CPF"},
                                                        {"I7_1", "Ite"},
                                                        {"I7_2", "Descricao"},
                                                        {"I7_3", "Ano ANTERIOR"},
                                                        {"I7_4", "Ano BASE"},
                                                        {"GRPO", "Grupo"},
                                                        {"CODB", "Cod"},
                                                        {"ENDEIMO", "Endereco"},
                                                        {"NUMIMO", "Numero"},
                                                        {"COMPIMO", "Complemento"},
                                                        {"BAIRIMO", "Bairro"},
                                                        {"CEPIMO", "Cep"},
                                                        {"MUNICIMO", "Municipio"},
                                                        {"UFIMO", "UF"},
                                                        {"I7_8", "Cex"},
                                                        {"REG_IPTU", "IPTU"},
                                                        {"REG_NIRF", "NIRF"},
                                                        {"DATA_IMO", "Data aquis"},
                                                        {"AREAIMO", "Area imov."},
                                                        {"UNIDADE", "M"},
                                                        {"REGISTRO", "R"},
                                                        {"MATRICU", "Matricula"},
                                                        {"LIVRORG", "Registro"},
                                                        {"CARTORIO", "Cartorio"}};
  for (const auto& [field, title] : titles) r.set(field, Value(std::string(title)));
  // The seven extra columns stay unset for the property list, but they are still fields of the
  // buffer, so delimited_text writes their separators and the lines keep the same number of
  // columns.
  if (all) {
    const std::pair<const char*, const char*> more[] = {{"REG_AVI", "Reg. Aviao ou Nome Banco"},
                                                        {"RENAVAM", "Renavam"},
                                                        {"REG_BAR", "Registro Barcos"},
                                                        {"AGENCBAN", "Agen"},
                                                        {"CONTABAN", "Conta"},
                                                        {"DVBAN", "DG"},
                                                        {"CPF_CNPJ", "CNPJ ou CPF"}};
    for (const auto& [field, title] : more) r.set(field, Value(std::string(title)));
  }
  return r;
}

dbf::RowWrite asset_row(const dbf::Table& a, bool all) {
  dbf::RowWrite r;
  const auto keep = [&](const char* field) { r.set(field, Value(RTRIM(text_of(a, field)))); };
  r.set("CPF", Value(text_of(a, "CPF")));
  // Right-aligned in three positions: item 7 becomes two blanks and a 7. The tab form cuts only
  // trailing blanks, so the alignment reaches the file.
  r.set("I7_1", Value(STR(number_of(a, "I7_1"), 3)));
  r.set("I7_2", Value(RTRIM(text_of(a, "I7_2"))));
  r.set("I7_3", Value(money(number_of(a, "I7_3"))));
  r.set("I7_4", Value(money(number_of(a, "I7_4"))));
  for (const char* f :
       {"GRPO", "CODB", "ENDEIMO", "NUMIMO", "COMPIMO", "BAIRIMO", "CEPIMO", "MUNICIMO", "UFIMO",
        "I7_8", "REG_IPTU", "REG_NIRF", "UNIDADE", "REGISTRO", "MATRICU", "LIVRORG", "CARTORIO"})
    keep(f);
  r.set("DATA_IMO", Value(DTOC(a.get("DATA_IMO").as_date())));
  r.set("AREAIMO", Value(ALLTRIM(STR(number_of(a, "AREAIMO"), 10, 1))));
  if (all)
    for (const char* f :
         {"REG_AVI", "RENAVAM", "REG_BAR", "AGENCBAN", "CONTABAN", "DVBAN", "CPF_CNPJ"})
      keep(f);
  return r;
}

// The taxpayer's asset rows of the folder: the table with its CPF order, on his first row.
dbf::Table* assets_of(FolderTables& tables, std::string_view cpf) {
  // A folder without the asset table gives null without a box, as a taxpayer without assets does;
  // a table that exists and cannot be opened is told first.
  if (!tables.exists(kAssets)) return nullptr;
  Notices notices;
  dbf::Table* t = tables.open(kAssets, true, false, notices);
  if (t == nullptr) {
    office_forms::show_all(notices);
    return nullptr;
  }
  // The row reached is compared again after the seek, so a position at the end or on another CPF
  // counts as not found. The table is held by `tables`, so the caller keeps that object alive
  // while it uses the pointer.
  if (!t->seek(Value(cpf_key(cpf)), false) || t->eof() ||
      TRIM(t->get("CPF").as_text()) != cpf_key(cpf))
    return nullptr;
  return t;
}

std::string text_attr(const dbf::Table& t, std::string_view field) {
  return POEASPAS(text_of(t, field), 0, 1, 1);
}
std::string plain_attr(const dbf::Table& t, std::string_view field) {
  return POEASPAS(text_of(t, field), 0, 0, 1);
}
// Decided by the count of digits, whatever punctuation was stored: 111.111.111-11 has 11 and is
// formatted as a CPF, 14 make a CNPJ, and another count returns the stored text untouched.
std::string punctuated(std::string_view stored) {
  std::string digits;
  for (char c : stored)
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
  if (digits.size() == 14) return cnpj_picture(digits);
  if (digits.size() == 11) return cpf_picture(digits);
  return std::string(stored);
}

// A name for a file: plain letters, digits, blank, "-" and "_" only.
std::string file_safe(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // An accented letter by its plain one; any other byte outside ASCII is left out.
    const std::string plain = u < 0x80 ? std::string(1, c) : CONVCAR(std::string(1, c));
    // CONVCAR returns a string, so each of its characters is tested. From outside ASCII only
    // letters are let in; within ASCII, A&B S/A becomes AB SA.
    for (char p : plain)
      if ((u >= 0x80 && std::isalpha(static_cast<unsigned char>(p))) ||
          (u < 0x80 && (std::isalnum(u) || c == ' ' || c == '-' || c == '_')))
        out += p;
  }
  return out;
}

// Copies of the register's texts, so the list outlives the register, which export_per_taxpayer
// closes before it writes the files.
struct Marked {
  std::string cpf, name;
};

std::vector<Marked> marked_taxpayers(dbf::Table& reg) {
  std::vector<Marked> out;
  // The register's first order gives the list its order when it can; the rows marked are
  // the same in any order.
  static_cast<void>(reg.set_order(1));
  for (bool more = reg.go_top(); more && !reg.eof(); more = reg.skip())
    if (TRIM(reg.get("IMPRE").as_text()) == "S")
      out.push_back({TRIM(reg.get("CPF").as_text()), TRIM(reg.get("NOMECONTR").as_text())});
  return out;
}

// Chooses the taxpayers in the register (area 9): every one or those marked in grid 51.
bool choose_taxpayers(dbf::Table& reg, std::vector<Marked>& chosen) {
  // Both branches end in the same list: TOTAL writes S in IMPRE on every row, PARCIAL lets the
  // user mark rows in the grid, and marked_taxpayers then gathers the marked ones. Zero leaves the
  // register untouched.
  const int scope = choose("PARCIAL - Copia dos selecionados ;TOTAL   - Copia de todos da pasta ",
                           {"Parcial", "Total "});
  if (scope == 0) return false;
  if (scope == 2) {
    work_areas().select(kRegister);
    // The lock comes before IMPRE is rewritten on all rows, and is released before the result is
    // judged, so the failure path does not keep it.
    if (!FIL_LOCK(5)) return false;
    const bool ok = reg.each([&] { return reg.put("IMPRE", Value("S")); });
    reg.unlock();
    if (!ok) {
      show_failure(reg.error());
      return false;
    }
    chosen = marked_taxpayers(reg);
    if (chosen.empty()) {
      AVISOSN(cp1252("Sem contribuintes para transferência"), AV_ERROR);
      return false;
    }
    if (!ask({cp1252("Exporta os ") + STRZERO(static_cast<double>(chosen.size()), 3) +
                  cp1252(" contribuintes na pasta:"),
              text_value("ORIG"), cp1252("Para a pasta:"), text_value("DEST")}))
      return false;
  } else {
    // Grid 51 also serves the deletion, which sets 16 in this value before opening it; the value
    // must be in place before EDITA runs.
    put_value(var::OPCAO_1, Value(32));
    reg.go_top();
    work_areas().select(kRegister);
    EDITA(51);
    chosen = marked_taxpayers(reg);
  }
  if (chosen.empty()) {
    AVISOSN({cp1252("Nenhum contribuinte foi marcado para a transferência."),
             cp1252("Marque com S (sim) nos que deseja transferir.    ")},
            AV_ERROR);
    return false;
  }
  return true;
}

// Area 9 is lent to the origin folder's register just long enough to choose the taxpayers, then
// given back; the files are built afterwards from the list alone, each opening the asset table
// through FolderTables.
void export_per_taxpayer(bool xml) {
  if (!TRANOME(6)) return;
  const std::string origin = text_value("ORIG"), destination = text_value("DEST");
  dbf::Workspace& ws = work_areas();
  const bool register_was_open = ws.at(kRegister) != nullptr;
  ws.close(kRegister);
  // Each way out after the close above passes through this, the refusals and the normal path
  // alike. It first closes the origin's register, which may be holding the area.
  const auto reopen = [&] {
    ws.close(kRegister);
    // The register is opened again only as it was before the export; a refusal has been told.
    if (register_was_open) static_cast<void>(ABERTURA(kRegister));
  };
  if (!ABREARQ("09", true, BAR_DIR(origin) + "IMP09" + text_value(var::CANOATUAL), "CPF",
               "UPPER(NOMECONTR)")) {
    reopen();
    return;
  }
  dbf::Table& reg = *ws.at(kRegister);
  bool all = true;
  if (!xml) {
    const int which = choose(cp1252("Imoveis - Somente os Imoveis;Todos   - Todos os bens    "),
                             {cp1252("Imóveis"), "Todos "});
    if (which == 0) return reopen();
    all = which == 2;
  }
  std::vector<Marked> chosen;
  if (!choose_taxpayers(reg, chosen)) return reopen();
  // From here `reg` refers to a closed table and must not be used; `chosen` has what the loop
  // needs.
  reopen();
  for (const Marked& m : chosen) {
    if (office_forms::stop_asked(cp1252("Abandona a Criando ?"))) break;
    if (!has_assets(origin, m.cpf)) continue;
    // For CPF 11111111111 and the name ANA MARIA SOUZA the tab file is Bens11111111111ANA
    // SOUZA.txt in the destination. The CPF keeps apart taxpayers with the same short name.
    const std::string file =
        destination + "Bens" + file_safe(m.cpf) + short_name(m.name) + (xml ? ".xml" : ".txt");
    office_forms::progress(m.cpf + " " + m.name, path_text(file),
                           cp850("ESC - Interrompe a transferência"));
    const std::string text = xml ? assets_xml(origin, m.cpf) : assets_tab_text(origin, m.cpf, all);
    // An empty text is taken as a failed build, as has_assets has already found rows, so the whole
    // run stops instead of going on to the next taxpayer.
    if (text.empty() || !write_file(file, text)) break;
  }
  close_message_window();
}

}  // namespace

std::string delimited_text(dbf::Table& table, char separator) {
  std::string out;
  for (bool more = table.go_top(); more && !table.eof(); more = table.skip()) {
    // The separator goes before each field but the first one written, so leaving out a memo field,
    // even in the first column, leaves no stray separator.
    bool first = true;
    for (int i = 0; i < table.field_count(); ++i) {
      if (table.field_info(i).type == 'M') continue;
      if (!first) out += separator;
      first = false;
      out += field_of(table, i, separator);
    }
    out += "\r\n";
  }
  return utf8_from_cp850(out);
}

bool ENV_ARQ(std::string_view file_name, int mode) {
  if (mode != 1) return false;
  dbf::Table* t = work_areas().current();
  if (t == nullptr) return false;
  const std::string folder = text_value(var::LOCTRAB);
  if (!write_file(folder + std::string(file_name), delimited_text(*t, ','))) return false;
  AVISOSN(
      {cp1252("Criado arquivo ") + std::string(file_name) + cp1252(" na pasta"), path_text(folder)},
      AV_INFO);
  return true;
}

void GRV_BENS(dbf::Table& a, std::string& doc) {
  // A row with a blank description adds no element, yet the skip below still runs, so the caller's
  // loop moves on.
  if (!TRIM(text_of(a, "I7_2")).empty()) {
    const bool abroad = TRIM(text_of(a, "I7_7")) == "S";
    const int code = static_cast<int>(number_of(a, "I7_5"));
    // Already in quotes, like the other values given to put_attr here; it fills attributes that do
    // not apply to the row.
    const std::string none = "\"...\"";
    std::string e = "<item";
    put_attr(e, "CPF", POEASPAS(text_of(a, "CPF")));
    put_attr(e, "nItem", CONVNRO(number_of(a, "I7_1"), 0, 3));
    put_attr(e, "Discriminacao", text_attr(a, "I7_2"));
    put_attr(e, "ExercicioAnter", CONVNRO(number_of(a, "I7_3"), 0, 7));
    put_attr(e, "ExercicioAtual", CONVNRO(number_of(a, "I7_4"), 0, 7));
    put_attr(e, "Grupo", POEASPAS(text_of(a, "GRPO")));
    put_attr(e, "Codigo", POEASPAS(text_of(a, "CODB")));
    put_attr(e, "logradouro", text_attr(a, "ENDEIMO"));
    put_attr(e, "numero", text_attr(a, "NUMIMO"));
    put_attr(e, "complemento", text_attr(a, "COMPIMO"));
    put_attr(e, "bairro", text_attr(a, "BAIRIMO"));
    put_attr(e, "cep", plain_attr(a, "CEPIMO"));
    put_attr(e, "nomeMunicipio", text_attr(a, "MUNICIMO"));
    // This attribute and the next switch together: on a row marked abroad uf gets the placeholder
    // and Codpais comes from I7_8; otherwise uf comes from UFIMO and Codpais is the fixed 105.
    put_attr(e, "uf", abroad ? none : plain_attr(a, "UFIMO"));
    put_attr(e, "Codpais", abroad ? plain_attr(a, "I7_8") : std::string("\"105\""));
    put_attr(e, "NroIptu", text_attr(a, "REG_IPTU"));
    put_attr(e, "NIRF", text_attr(a, "REG_NIRF"));
    put_attr(e, "dataAquisicao", quoted_verbatim(DTOC(a.get("DATA_IMO").as_date())));
    put_attr(e, "areaTotal", CONVNRO(number_of(a, "AREAIMO")));
    put_attr(e, "Metros2", plain_attr(a, "UNIDADE"));
    put_attr(e, "Registrado", text_attr(a, "REGISTRO"));
    put_attr(e, "Matricula", text_attr(a, "MATRICU"));
    put_attr(e, "Registro", text_attr(a, "LIVRORG"));
    put_attr(e, "nomeCartorio", text_attr(a, "CARTORIO"));
    put_attr(e, "Renavam", text_attr(a, abroad ? "REG_AVI" : "RENAVAM"));
    put_attr(e, "RegBarco", text_attr(a, "REG_BAR"));
    // REG_AVI serves several attributes: with code 22 it goes to RegAviao and Banco gets the
    // placeholder, with another code the other way round; on a row marked abroad it also fills
    // Renavam.
    put_attr(e, "RegAviao", code == 22 ? text_attr(a, "REG_AVI") : none);
    put_attr(e, "Banco", code == 22 ? none : text_attr(a, "REG_AVI"));
    put_attr(e, "agencia", plain_attr(a, "AGENCBAN"));
    put_attr(e, "conta", plain_attr(a, "CONTABAN"));
    put_attr(e, "dvConta", plain_attr(a, "DVBAN"));
    put_attr(e, "CnpjCPF", POEASPAS(punctuated(TRIM(text_of(a, "CPF_CNPJ"))), 0, 0, 1));
    doc += e + "/>";
  }
  // A row that cannot be read is told and ends the walk (the table is left past its end),
  // so the caller's walk does not take the same row again.
  if (!a.skip()) {
    show_failure(a.error());
    a.go_to(a.record_count() + 1);
  }
}

// First and last word of the cleaned name: MARIA DA SILVA gives MARIA SILVA, a single word stays
// as it is, and a name with nothing usable gives an empty string.
std::string short_name(std::string_view name) {
  std::vector<std::string> words;
  const std::string plain = file_safe(name);
  std::size_t at = 0;
  while (at < plain.size()) {
    const std::size_t start = plain.find_first_not_of(' ', at);
    if (start == std::string::npos) break;
    const std::size_t end = plain.find(' ', start);
    words.push_back(
        plain.substr(start, end == std::string::npos ? std::string::npos : end - start));
    at = end == std::string::npos ? plain.size() : end;
  }
  if (words.empty()) return {};
  if (words.size() == 1) return words.front();
  return words.front() + " " + words.back();
}

bool has_assets(std::string_view folder, std::string_view cpf) {
  FolderTables tables(folder);
  return assets_of(tables, cpf) != nullptr;
}

std::string assets_tab_text(std::string_view folder, std::string_view cpf, bool all) {
  FolderTables tables(folder);
  dbf::Table* a = assets_of(tables, cpf);
  if (a == nullptr) return {};
  // Exclusive use, because zap empties the table; that clears the previous taxpayer's rows before
  // the title row goes in.
  CatalogueTable buffer(kBuffer, CatalogueTable::exclusive);
  if (!buffer) return {};
  if (!buffer->zap() || !append_filled(*buffer, title_row(all))) return {};
  const std::string key = cpf_key(cpf);
  // A row that cannot be read is told and ends the text, as the buffer's refusals do.
  bool moved = true;
  // In CPF order his rows stand together, so the walk ends at the first other CPF instead of
  // reading on to the end.
  for (; moved && !a->eof() && TRIM(a->get("CPF").as_text()) == key; moved = a->skip()) {
    // The property list leaves out rows whose I7_5 is above 20; 20 itself stays. The continue
    // still passes through the skip in the loop header.
    if (!all && number_of(*a, "I7_5") > 20) continue;
    if (!append_filled(*buffer, asset_row(*a, all))) return {};
  }
  if (!moved) {
    show_failure(a->error());
    return {};
  }
  // The title row first: the buffer in the order its rows were written.
  static_cast<void>(buffer->set_order(0));
  return delimited_text(*buffer, '\t');
}

std::string assets_xml(std::string_view folder, std::string_view cpf) {
  FolderTables tables(folder);
  dbf::Table* a = assets_of(tables, cpf);
  if (a == nullptr) return {};
  // NUSU is part of the name, so 02 gives TMP_0402.DBF and users with different values do not
  // share a copy.
  const std::string copy =
      native_path(text_value(var::LOCTRAB) + "TMP_04" + text_value(var::NUSU) + ".DBF");
  const std::string key = cpf_key(cpf);
  const int field = a->field_index("CPF");
  const dbf::Condition his = [field, key](const RowView& row) {
    return TRIM(row.field(field).as_text()) == key;
  };
  // GRV_BENS moves to the next row by itself and does not look at whose it is, so the copy holds
  // this taxpayer's rows alone and its end is the end of the list.
  if (!a->copy_to(copy, {}, his)) {
    show_failure(a->error());
    return {};
  }
  dbf::Error error;
  std::unique_ptr<dbf::Table> rows = dbf::Table::open(copy, dbf::Mode::exclusive, error);
  if (!rows) {
    show_failure(error);
    return {};
  }
  std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><bens>";
  // No step in the header: GRV_BENS advances the table, and a second skip here would lose every
  // other row.
  for (rows->go_top(); !rows->eof();) GRV_BENS(*rows, doc);
  doc += "</bens>";
  // Closed before the removal, since not every platform lets an open file be deleted; a failed
  // removal is ignored because the document is already built.
  rows.reset();
  std::error_code ignored;
  std::filesystem::remove(copy, ignored);
  return utf8_from_cp850(doc);
}

void EXPORTA(int kind, int sub) {
  // Kind 1 with another sub goes on to the list below and writes the whole table to Bens.txt; for
  // the other kinds sub has no effect.
  if (kind == 1 && (sub == 2 || sub == 3)) return export_per_taxpayer(sub == 3);
  struct Whole {
    int kind, table;
    const char* file;
  };
  static constexpr Whole kWhole[] = {
      {1, 4, "Bens.txt"},    {2, 5, "Divida.txt"},    {3, 6, "Pagos.txt"},   {4, 9, "Cadastro.txt"},
      {5, 17, "Bensru.txt"}, {6, 18, "Dividaru.txt"}, {7, 16, "Imoveis.txt"}};
  // Kind 5, for example, exports table 17 to Bensru.txt; a kind not listed ends the loop with
  // nothing done.
  for (const Whole& w : kWhole) {
    if (w.kind != kind) continue;
    CatalogueTable table(w.table, CatalogueTable::keep_if_open);
    if (!table) return;
    // ENV_ARQ works on the current area, so the table has to be selected before the call.
    table.select();
    // A file that could not be written has been told with its error; the box names one that was.
    static_cast<void>(ENV_ARQ(w.file, 1));
    return;
  }
}

}  // namespace kv
