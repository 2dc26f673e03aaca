// Asset lists as text and as XML: read whole into items, then the file's taxpayer's asset
// rows rewritten through his working copy.
#include "import/asset_list.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

#include "import/outside_post.h"
#include "import/xml_scan.h"
#include "rt/number.h"
#include "rt/text.h"
#include "storage/docnum.h"
#include "storage/tables.h"
#include "sys/fs.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

using K = ColumnKind;

// Each column with the name the list's layout gives it.
constexpr ColumnLayout kTextColumns[] = {{"CPF", 1, K::text, "CPF"},
                                         {"I7_1", 2, K::decimal, "Item"},
                                         {"I7_2", 3, K::text, "Discriminação"},
                                         {"I7_3", 4, K::loose, "Situação em 31/12 do ano anterior"},
                                         {"I7_4", 5, K::loose, "Situação em 31/12 do ano-base"},
                                         {"I7_5", 6, K::decimal, "Código do bem"},
                                         {"ENDEIMO", 7, K::text, "Logradouro"},
                                         {"NUMIMO", 8, K::text, "Número"},
                                         {"COMPIMO", 9, K::text, "Complemento"},
                                         {"BAIRIMO", 10, K::text, "Bairro"},
                                         {"CEPIMO", 11, K::text, "CEP"},
                                         {"MUNICIMO", 12, K::text, "Município"},
                                         {"UFIMO", 13, K::text, "UF"},
                                         {"I7_8", 14, K::text, "País"},
                                         {"REG_IPTU", 15, K::text, "Inscrição municipal (IPTU)"},
                                         {"REG_NIRF", 16, K::text, "NIRF"},
                                         {"DATA_IMO", 17, K::slashed, "Data de aquisição"},
                                         {"AREAIMO", 18, K::decimal, "Área total"},
                                         {"UNIDADE", 19, K::text, "Unidade da área"},
                                         {"REGISTRO", 20, K::text, "Registrado em cartório"},
                                         {"MATRICU", 21, K::text, "Matrícula"},
                                         {"LIVRORG", 22, K::text, "Registro (livro e folha)"},
                                         {"CARTORIO", 23, K::text, "Nome do cartório"},
                                         {"RENAVAM", 24, K::text, "RENAVAM"},
                                         {"REG_BAR", 25, K::text, "Registro de embarcação"},
                                         {"REG_AVI", 26, K::text, "Registro de aeronave ou banco"},
                                         {"AGENCBAN", 27, K::text, "Agência"},
                                         {"CONTABAN", 28, K::text, "Conta"},
                                         {"DVBAN", 29, K::text, "Dígito verificador da conta"},
                                         {"CPF_CNPJ", 30, K::text, "CPF/CNPJ"}};
// Lines with at least 23 columns are accepted, so columns 24 to 30 (RENAVAM to CPF_CNPJ) may be
// missing at the end of a line. The tab given here is for read_columns; read_text splits its lines
// with a tab of its own, and the two must agree.
constexpr DelimitedLayout kTextLayout{"", '\t', 23, kTextColumns};

// Amounts of the XML list are in Brazilian notation ("1.234,56"): kind decimal after the
// thousands' dots are dropped.
constexpr AssetAttribute kXml[] = {
    {"CPF", {"CPF", 1, K::text, "CPF"}},
    {"nItem", {"I7_1", 2, K::decimal, "Item"}},
    {"Discriminacao", {"I7_2", 3, K::text, "Discriminação"}},
    {"ExercicioAnter", {"I7_3", 4, K::decimal, "Situação em 31/12 do ano anterior"}},
    {"ExercicioAtual", {"I7_4", 5, K::decimal, "Situação em 31/12 do ano-base"}},
    {"codigo", {"I7_5", 6, K::decimal, "Código do bem"}},
    {"logradouro", {"ENDEIMO", 7, K::text, "Logradouro"}},
    {"numero", {"NUMIMO", 8, K::text, "Número"}},
    {"complemento", {"COMPIMO", 9, K::text, "Complemento"}},
    {"bairro", {"BAIRIMO", 10, K::text, "Bairro"}},
    {"cep", {"CEPIMO", 11, K::text, "CEP"}},
    {"nomeMunicipio", {"MUNICIMO", 12, K::text, "Município"}},
    {"uf", {"UFIMO", 13, K::text, "UF"}},
    {"Codpais", {"I7_8", 14, K::text, "País"}},
    {"NroIptu", {"REG_IPTU", 15, K::text, "Inscrição municipal (IPTU)"}},
    {"NIRF", {"REG_NIRF", 16, K::text, "NIRF"}},
    {"dataAquisicao", {"DATA_IMO", 17, K::slashed, "Data de aquisição"}},
    {"areaTotal", {"AREAIMO", 18, K::decimal, "Área total"}},
    {"Metros2", {"UNIDADE", 19, K::text, "Unidade da área"}},
    {"Registrado", {"REGISTRO", 20, K::text, "Registrado em cartório"}},
    {"Matricula", {"MATRICU", 21, K::text, "Matrícula"}},
    {"Registro", {"LIVRORG", 22, K::text, "Registro (livro e folha)"}},
    {"nomeCartorio", {"CARTORIO", 23, K::text, "Nome do cartório"}},
    {"Renavam", {"RENAVAM", 24, K::text, "RENAVAM"}},
    {"RegBarco", {"REG_BAR", 25, K::text, "Registro de embarcação"}},
    {"RegAviao", {"REG_AVI", 26, K::text, "Registro de aeronave"}},
    {"Banco", {"BANCO", 27, K::text, "Banco"}},
    {"agencia", {"AGENCBAN", 28, K::text, "Agência"}},
    {"conta", {"CONTABAN", 29, K::text, "Conta"}},
    {"dvConta", {"DVBAN", 30, K::text, "Dígito verificador da conta"}},
    {"CnpjCPF", {"CPF_CNPJ", 31, K::text, "CPF/CNPJ"}},
};

// One asset as read from either list, before anything is posted. The fields are keyed by the
// table's field names, not by the XML attribute names, so asset_row serves both lists. The
// transparent comparator lets number and text look up a string_view without building a string.
struct AssetItem {
  int line = 0;
  int position = 0;  // the item's place in the file, from 1
  std::string cpf;
  std::map<std::string, Value, std::less<>> fields;
  // A field that is absent or not numeric counts as 0. That is why an XML item without "codigo"
  // ends up with code 0 and why a blank amount is written as zero.
  double number(std::string_view f) const {
    const auto at = fields.find(f);
    return at != fields.end() && at->second.is_number() ? at->second.as_number() : 0;
  }
  // The same rule for texts: an absent or non-text field gives an empty string, and blanks at both
  // ends are cut, so the comparisons in asset_row can be exact.
  std::string text(std::string_view f) const {
    const auto at = fields.find(f);
    return at != fields.end() && at->second.is_text() ? ALLTRIM(at->second.as_text())
                                                      : std::string();
  }
};

// Only the ASCII digits are kept, in their order: "111.444.777-35" gives "11144477735", and a text
// without digits gives "".
std::string digits_of(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

// The CPF of an item as 11 digits with leading zeros.
std::string eleven(const std::string& s) {
  // Longer input keeps its last 11 digits, shorter input is filled on the left: "191" becomes
  // "00000000191". Empty input becomes eleven zeros, the value read_text takes as the end of the
  // list. Both sides of the comparison in own_items pass through here, so punctuation and lost
  // zeros do not matter.
  const std::string d = digits_of(s);
  return d.size() >= 11 ? d.substr(d.size() - 11) : std::string(11 - d.size(), '0') + d;
}

// The fields of the asset row an item writes (every kind of asset with `all`).
dbf::RowWrite asset_row(const AssetItem& item, bool all) {
  // I7_0 is not among the fields set here: an overwritten row keeps its place in the taxpayer's
  // list, and post_items adds the number for an appended row.
  dbf::RowWrite row;
  for (std::string_view f :
       {"I7_2", "ENDEIMO", "NUMIMO", "COMPIMO", "BAIRIMO", "MUNICIMO", "REG_IPTU", "REG_NIRF",
        "UNIDADE", "REGISTRO", "MATRICU", "LIVRORG", "CARTORIO"})
    row.set(f, Value(item.text(f)));
  row.set("I7_1", Value(item.number("I7_1")));
  row.set("I7_3", Value(item.number("I7_3")));
  // The previous year's value goes into two fields, I7_3 and I7_9, which must stay equal after an
  // import.
  row.set("I7_9", Value(item.number("I7_3")));
  row.set("I7_4", Value(item.number("I7_4")));
  row.set("I7_5", Value(item.number("I7_5")));
  const std::string cep = digits_of(item.text("CEPIMO"));
  // A CEP that lost its leading zeros gets them back: "1310100" has 7 digits, so one zero is added
  // and "01310100" is written. The min keeps the unsigned subtraction from wrapping when there are
  // more than 8 digits. An empty CEP stays empty instead of turning into eight zeros.
  row.set("CEPIMO",
          Value(cep.empty() ? std::string()
                            : std::string(8 - std::min<std::size_t>(8, cep.size()), '0') + cep));
  row.set("UFIMO", Value(UPPER(item.text("UFIMO"))));
  const std::string country = item.text("I7_8");
  row.set("I7_8", Value(country));
  // I7_7 is derived from the country and is not read from the list: no country or "105" gives a
  // blank, while another code such as "249" gives "S".
  row.set("I7_7", Value(country.empty() || country == "105" ? " " : "S"));
  const auto date = item.fields.find("DATA_IMO");
  // The date is copied as the reader produced it; an item without the field gets an empty date,
  // which overwrites whatever the row held.
  row.set("DATA_IMO", date != item.fields.end() ? date->second : Value(Date{}));
  row.set("AREAIMO", Value(item.number("AREAIMO")));
  // With sub-code 1 these fields are not in the write at all, which differs from setting them to
  // blank.
  if (all) {
    for (std::string_view f : {"RENAVAM", "REG_BAR", "REG_AVI", "AGENCBAN", "CONTABAN", "DVBAN"})
      row.set(f, Value(item.text(f)));
    const std::string party = item.text("CPF_CNPJ");
    // For code 51 a text of exactly 14 characters goes in as it was read; in the other cases only
    // the digits remain, so "111.444.777-35" under code 11 is stored as "11144477735".
    row.set("CPF_CNPJ",
            Value(item.number("I7_5") == 51 && party.size() == 14 ? party : digits_of(party)));
  }
  return row;
}

// The items into the taxpayer's asset copy: sub-code 2 overwrites his rows in their order
// and appends the rest; sub-code 1 overwrites the row of the same item number.
bool post_items(Declaration& d, const std::vector<AssetItem>& items, int sub_code,
                std::vector<std::string>& notes) {
  dbf::Table* assets = d.copy(table::assets);
  if (!assets) {
    notes.push_back(cp1252("A tabela de bens do contribuinte não abriu"));
    return false;
  }
  // Pairs of I7_0 and record position. The table has to be moved to each record first, because get
  // reads the current one.
  std::vector<std::pair<double, std::int64_t>> rows;
  for (std::int64_t r : copy_rows(*assets)) {
    assets->go_to(r);
    rows.emplace_back(assets->get("I7_0").as_number(), r);
  }
  // Sub-code 2 fills the rows in this order, so it decides which asset replaces which. The stable
  // sort leaves rows with equal numbers in the order copy_rows gave them.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::size_t next = 0;
  double count = static_cast<double>(rows.size());
  for (const AssetItem& item : items) {
    const dbf::RowWrite row = asset_row(item, sub_code != 1);
    // 0 means that no row was found and the item is appended.
    std::int64_t target = 0;
    if (sub_code == 1) {
      // The whole list is walked without a break, so when several rows carry the item number the
      // last of them is overwritten. Rows appended in this run are not in the list: two items with
      // the same new number give two rows.
      for (const auto& [number, r] : rows) {
        assets->go_to(r);
        if (assets->get("I7_1").as_number() == item.number("I7_1")) target = r;
      }
    } else if (next < rows.size()) {
      // Each of his rows is used once, in order. With three rows and two items the third row is
      // left as it was; with five items the last two fall through to the append.
      target = rows[next++].second;
    }
    if (target) {
      assets->go_to(target);
      if (!write_copy_row(*assets, row, notes)) return false;
      continue;
    }
    dbf::RowWrite fresh = row;
    fresh.set("I7_0", Value(imp::line_number(static_cast<std::size_t>(
                          sub_code == 1 ? ++count : static_cast<double>(item.position)))));
    if (!append_copy_row(*assets, d.cpf(), fresh, notes)) return false;
  }
  // A failed commit makes the whole posting fail, and the table's message is converted because the
  // notes are kept in Windows-1252.
  if (!assets->commit()) {
    notes.push_back(cp850_to_cp1252(assets->error().message));
    return false;
  }
  return true;
}

// LE_TXT's reading: lines until an empty one or an all-zero CPF.
sys::Result<std::vector<AssetItem>> read_text(const std::string& path, const std::string& name) {
  // A single faulty line returns a failure for the whole list, and the items read before it are
  // dropped with it, so a list is never handed on in part.
  auto lines = file_lines(path, name);
  if (!lines) return lines.failure();
  if (lines->empty()) return sys::Failure{cp1252("Arquivo ") + name + cp1252(" vazio!")};
  std::vector<AssetItem> items;
  int number = 0;
  for (const std::string& line : lines.value()) {
    ++number;
    // What follows the first empty line is not looked at, not even for faults. A list that starts
    // with an empty line therefore gives no items and no error.
    if (line.empty()) break;
    std::vector<std::string> pieces = split_columns(line, '\t');
    if (pieces.size() < 2)
      return delimited_fault(name, number, kTextLayout.type,
                             cp1252("Texto em formato não previsto"));
    // A cell holding just a comma is removed, and the cells after it move one column to the left:
    // "A", ",", "B" is read as "A", "B". This must come before read_columns, which finds the
    // fields by their column.
    pieces.erase(std::remove(pieces.begin(), pieces.end(), std::string(",")), pieces.end());
    auto read = read_columns(pieces, kTextLayout);
    if (!read) return delimited_fault(name, number, kTextLayout.type, read.message());
    AssetItem item;
    item.line = number;
    // The loop ends at the first line that gives no item, so the line number is also the item's
    // place, counted from 1.
    item.position = number;
    item.cpf = eleven(read->text("CPF"));
    // A line with an empty CPF column ends the list as well, since eleven turns it into zeros. The
    // test comes after read_columns, so the closing line must still have the layout's columns.
    if (item.cpf == std::string(11, '0')) break;
    for (const auto& [field, value] : read->fields) item.fields[std::string(field)] = value;
    items.push_back(std::move(item));
  }
  return items;
}

// The first attribute of an item whose name is damaged (a byte that no attribute name
// holds), shown with its bad bytes as "?"; "" when every name is whole. A damaged name
// would leave its field blank without a word.
std::string damaged_attribute(std::string_view body) {
  // The search is for an equals sign directly followed by a quote, and the name is what stands
  // before it.
  for (std::size_t at = body.find("=\""); at != std::string_view::npos;
       at = body.find("=\"", at + 2)) {
    std::size_t start = at;
    // The walk back stops at a blank, a line break or a quote. The quote matters when two
    // attributes touch, as in A="1"B="2": the second name is then "B" and not the value before it.
    while (start > 0 && body[start - 1] != ' ' && body[start - 1] != '\t' &&
           body[start - 1] != '\n' && body[start - 1] != '\r' && body[start - 1] != '"')
      --start;
    const std::string_view attribute = body.substr(start, at - start);
    // An empty name counts as damaged: in CPF ="1" the blank cuts the name off from its sign, and
    // "(sem nome)" is reported.
    bool whole = !attribute.empty();
    std::string shown;
    for (char c : attribute) {
      const bool ok =
          (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
      whole = whole && ok;
      shown += ok ? c : '?';
    }
    if (!whole) return shown.empty() ? std::string("(sem nome)") : shown;
    // The value is passed over: a name is looked for after its closing quote.
    const std::size_t close = body.find('"', at + 2);
    if (close == std::string_view::npos) break;
    // The loop goes on at at + 2, which is the character after the closing quote. In A="1" the
    // sign is at 1 and the closing quote at 4, so the search resumes at 5, and an equals sign
    // inside a value is not taken for an attribute.
    at = close - 1;
  }
  return {};
}

// The text is walked element by element with PEGADADOS and each element attribute by attribute
// with PEGAINFO. As in read_text, the first fault refuses the whole list.
sys::Result<std::vector<AssetItem>> read_xml(const std::string& path, const std::string& name) {
  // Only a regular file is read: a folder or FIFO at the name is refused by name.
  const sys::Result<std::string> read = sys::read_file(path);
  if (!read)
    return sys::Failure{cp1252("Erro de leitura do arquivo ") + name + ": " + read.message()};
  const std::string& text = read.value();
  std::vector<AssetItem> items;
  std::size_t from = 0;
  while (true) {
    const XmlElement e = PEGADADOS(text, from, "item", true);
    if (!e.found) break;
    const int line = line_at(text, e.start);
    if (!e.closed)
      return delimited_fault(name, line, "item", cp1252("o elemento não tem sua marca de fim"));
    // The next search starts behind this element; without this step the loop would find the same
    // one again and not end.
    from = e.end;
    AssetItem item;
    item.line = line;
    item.position = static_cast<int>(items.size()) + 1;
    // PEGAINFO moves this view forward past each attribute it finds and leaves it alone when the
    // attribute is absent. The order of kXml is thus part of the reading: an attribute standing
    // before one already read is reported as absent.
    std::string_view rest = e.body;
    if (const std::string bad = damaged_attribute(rest); !bad.empty())
      return delimited_fault(name, line, "item", cp1252("atributo com o nome danificado: ") + bad);
    for (const AssetAttribute& a : kXml) {
      std::string raw = PEGAINFO(a.attribute, rest);
      const bool absent = raw == "0" && a.field.kind == K::text;
      // "0" is PEGAINFO's answer for an absent attribute, so a text column treats it as blank.
      // "..." is blank too, except in the description and the country, where it is kept as read.
      if (absent || (raw == "..." && a.attribute != "Discriminacao" && a.attribute != "Codpais"))
        raw.clear();
      if (raw == "0" && a.field.kind == K::slashed) raw.clear();
      // "1.500,00" becomes "1500,00" before read_value sees it. An absent amount stays "0" and is
      // read as zero.
      if (a.field.kind == K::decimal)
        raw.erase(std::remove(raw.begin(), raw.end(), '.'), raw.end());
      auto v = read_value(a.field, raw);
      if (!v)
        return delimited_fault(name, line, "item",
                               cp1252("atributo ") + std::string(a.attribute) + ", " + v.message());
      item.fields[std::string(a.field.name)] = std::move(v).value();
    }
    // The aircraft's registration for code 22, else the bank's name.
    item.fields["REG_AVI"] =
        Value(item.number("I7_5") == 22 ? item.text("REG_AVI") : item.text("BANCO"));
    // An item without a CPF gets eleven zeros here. Unlike in the text list this does not end the
    // reading; own_items reports the item as another CPF's.
    item.cpf = eleven(item.text("CPF"));
    items.push_back(std::move(item));
  }
  return items;
}

// The items of the file's own taxpayer; the others are reported.
std::vector<AssetItem> own_items(const std::vector<AssetItem>& items, const std::string& cpf,
                                 const std::string& name, std::vector<std::string>& notes) {
  std::vector<AssetItem> own;
  for (const AssetItem& item : items) {
    if (item.cpf == cpf) {
      own.push_back(item);
      continue;
    }
    notes.push_back(
        name + cp1252(", linha ") + std::to_string(item.line) + cp1252(": o bem é do CPF ") +
        item.cpf + cp1252(", não do contribuinte do arquivo (") + cpf + cp1252("); não importado"));
  }
  return own;
}

// For each marked file the order is read, check, ask, post: a taxpayer's tables are only written
// once his whole list has been read without a fault. A file that fails is noted and counted, and
// the loop goes on with the next one.
ImportOutcome import_assets(const std::string& folder, const std::vector<PickRow>& rows, bool xml,
                            int sub_code, const ImportQuestion& ask) {
  ImportOutcome outcome;
  for (const PickRow& row : rows) {
    if (TRIM(row.IMPRE) != "S") continue;
    const std::string& name = row.NOMEARQ;
    const sys::Result<std::string> path = origin_file(folder, name);
    // A path that could not be resolved is turned into the same kind of failure as a bad list, so
    // one branch below handles both.
    auto items = !path ? sys::Result<std::vector<AssetItem>>(path.failure())
                 : xml ? read_xml(path.value(), name)
                       : read_text(path.value(), name);
    if (!items) {
      outcome.notes.push_back(items.message());
      ++outcome.not_converted;
      continue;
    }
    const std::string cpf = eleven(row.CPF);
    if (!file_free_of_cpf_change(outcome, name, cpf)) continue;
    const std::vector<AssetItem> own = own_items(items.value(), cpf, name, outcome.notes);
    // The question is put only for an XML list whose taxpayer has no row in table 4. A no counts
    // the file as not converted and leaves before anything is posted.
    if (xml && !has_rows(4, cpf) &&
        !ask({cp1252("Declaração de Bens do CPF ") + ALLTRIM(contaponto(cpf).text),
              cp1252("não encontrada! Cria uma nova?")})) {
      ++outcome.not_converted;
      continue;
    }
    post_file_taxpayer(outcome, name, cpf, row.NOMECONTR,
                       [&](Declaration& d, std::vector<std::string>& n) {
                         // An XML list is posted by order and with every kind of asset, whatever
                         // sub-code came in.
                         return post_items(d, own, xml ? 2 : sub_code, n);
                       });
  }
  return outcome;
}

}  // namespace

const DelimitedLayout& asset_text_layout() { return kTextLayout; }
std::span<const AssetAttribute> asset_xml_attributes() { return kXml; }

ImportOutcome import_asset_texts(const std::string& folder, const std::vector<PickRow>& rows,
                                 int sub_code) {
  // The answer given here is never asked for, because import_assets puts its question for XML
  // lists only.
  return import_assets(folder, rows, false, sub_code, [](const auto&) { return true; });
}

ImportOutcome import_asset_xmls(const std::string& folder, const std::vector<PickRow>& rows,
                                const ImportQuestion& ask) {
  return import_assets(folder, rows, true, 2, ask);
}

}  // namespace kv
