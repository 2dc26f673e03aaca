// The two passes of the authority files' pick list over the origin folder.
#include "import/picklist.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "dbf/table.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "sys/fs.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// The file's lines, read as the authority's program wrote them (CR LF or LF).
std::vector<std::string> first_lines(const fs::path& path, int count, bool& readable) {
  std::vector<std::string> lines;
  // Only a regular file is read (a FIFO at the name would never end the read).
  const sys::Result<std::string> head = sys::read_file(path.string(), 64u << 10);
  readable = static_cast<bool>(head);
  std::istringstream in(head ? head.value() : std::string());
  std::string line;
  while (static_cast<int>(lines.size()) < count && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The name filter of the kind: the pre-filled, carnê-leão and cash-book exports are known
// by a text at a position of their names.
bool name_fits(const std::string& name, int kind) {
  const std::string upper = UPPER(name);
  const std::string this_year = text_value(var::CANOATUAL);
  const std::string last_year = text_value(var::CANOANTER);
  if (kind == 5 || kind == 6) return SUBSTR(upper, 13, 12) == "IRPF-PP-20" + last_year;
  if (kind == 10) return SUBSTR(upper, 28, 16) == "EXPORTA-IRPF20" + this_year;
  if (kind == 11)
    return SUBSTR(upper, 30, 16) == "EXPORTA-IRPF20" + this_year ||
           SUBSTR(upper, 30, 9) == "COPIA-SEG";
  return true;
}

std::string model_text(const std::string& name, int kind) {
  if (kind == 5 || kind == 6) return SUBSTR(name, 18, 2);
  if (kind == 10) return SUBSTR(name, 13, 9);
  if (kind == 11) return SUBSTR(name, 13, 11);
  return SUBSTR(name, 30, 5);
}

// The identification text of the header line the second pass compares with TIPO.
std::string ident_text(const std::string& line, int kind) {
  if (kind == 5 || kind == 6) return PADR(SUBSTR(line, 1, 11), 11);
  if (kind == 10) return PADR(SUBSTR(line, 1, 8), 8) + "    ";
  return PADR(SUBSTR(line, 1, 12), 12);
}

}  // namespace

sys::Result<std::vector<PickRow>> authority_pick_list(const std::string& folder, int kind) {
  // The files of the three extensions, in that order of extensions, each by name.
  std::vector<std::string> names;
  std::error_code ec;
  for (const char* ext : {".DBK", ".DEC", ".BAK"}) {
    std::vector<std::string> these;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
      if (UPPER(e.path().extension().string()) == ext && fs::is_regular_file(e.symlink_status(ec)))
        these.push_back(e.path().filename().string());
    std::sort(these.begin(), these.end());
    names.insert(names.end(), these.begin(), these.end());
  }
  if (names.empty())
    return sys::Failure{cp1252("O local escolhido não contém a informação pedida da Receita")};

  const std::string this_year = "20" + text_value(var::CANOATUAL);
  const std::string last_year = "20" + text_value(var::CANOANTER);
  std::vector<PickRow> rows;
  int total = 0;
  for (const std::string& name : names) {
    if (!name_fits(name, kind)) continue;
    ++total;
    bool readable = true;
    const std::vector<std::string> lines = first_lines(fs::path(folder) / name, 1, readable);
    if (!readable) return sys::Failure{cp1252("Erro de leitura ") + name};
    if (lines.empty()) continue;
    const std::string first = LEFT(lines[0], 80);
    std::string text, year, code;
    if (kind == 5 || kind == 6) {
      text = SUBSTR(first, 1, 11), year = SUBSTR(first, 20, 4), code = "Pre";
    } else if (kind == 10) {
      text = SUBSTR(first, 1, 8), year = SUBSTR(first, 11, 4), code = "Cleao";
    } else if (kind == 11) {
      text = SUBSTR(first, 1, 13);
      const bool export_file = SUBSTR(UPPER(name), 30, 7) == "EXPORTA";
      year = export_file ? SUBSTR(first, 11, 4) : SUBSTR(first, 74, 4);
      code = export_file ? "RURAL-EX" : "RURAL-BK";
    } else {
      text = SUBSTR(first, 1, 12), year = SUBSTR(first, 9, 4), code = SUBSTR(first, 17, 4);
    }
    const bool rural = kind == 11;
    std::string label = code == "2421"    ? "Final"
                        : code == "2420"  ? "Saida"
                        : code == "Pre"   ? "Pre"
                        : code == "Cleao" ? ""
                        : rural           ? code
                                          : LEFT(first, 5);
    label += model_text(name, kind);
    PickRow row;
    row.NOMEARQ = name;
    if (year == this_year || year == last_year) {
      row.ORIGEM = rural ? code + year : label + RIGHT(year, 2);
      // The general kinds' identification text ends with the four-digit year itself.
      row.TIPO = kind == 10 ? PADR(text, 8) + "    " : text;
    }
    rows.push_back(row);
  }
  if (std::none_of(rows.begin(), rows.end(), [](const PickRow& r) { return !r.TIPO.empty(); }))
    return sys::Failure{cp1252("Na pasta existem ") + std::to_string(total) +
                        cp1252(" declarações, mas não da seleção pedida")};

  // Second pass: the header names the file as the first pass saw it, and the
  // identification line names the taxpayer.
  std::vector<PickRow> kept;
  std::vector<std::string> rectified;  // CPFs of rectifying declarations
  for (PickRow& row : rows) {
    if (row.TIPO.empty()) continue;
    bool readable = true;
    const std::vector<std::string> lines = first_lines(fs::path(folder) / row.NOMEARQ, 4, readable);
    if (lines.empty() || ident_text(lines[0], kind) !=
                             PADR(row.TIPO, static_cast<int>(ident_text(lines[0], kind).size())))
      continue;
    std::size_t at = 0;
    const std::string& text = lines[0];
    if (LEFT(text, 12) != "01CLEAO2    " && LEFT(text, 2) != "01") ++at;
    if (kind == 5 || kind == 6) ++at;
    while (at < lines.size() && LEFT(lines[at], 2) == "01" && kind != 10 && kind != 11) ++at;
    if (at >= lines.size()) continue;
    const std::string& line = lines[at];
    const std::string type = LEFT(line, 2);
    if (type == "16") {
      row.CPF = SUBSTR(line, 3, 11), row.NOMECONTR = TRIM(SUBSTR(line, 14, 53));
      if (SUBSTR(line, 389, 1) == "S") rectified.push_back(row.CPF);
    } else if (type == "01" && kind == 10) {
      row.CPF = SUBSTR(line, 21, 11), row.NOMECONTR = TRIM(SUBSTR(line, 32, 53));
    } else if (type == "01" && kind == 11) {
      row.CPF = SUBSTR(line, 3, 11), row.NOMECONTR = TRIM(SUBSTR(line, 14, 53));
    } else {
      continue;
    }
    kept.push_back(row);
  }
  // A rectifying declaration replaces the original of the same taxpayer, wherever the
  // original stands in the folder's order.
  std::erase_if(kept, [&](const PickRow& r) {
    return SUBSTR(r.ORIGEM, 6, 5) == "ORIGI" &&
           std::find(rectified.begin(), rectified.end(), r.CPF) != rectified.end();
  });
  return kept;
}

sys::Status store_pick_list(const std::vector<PickRow>& rows) {
  CatalogueTable table(70, CatalogueTable::exclusive);
  if (!table) return sys::Failure{cp1252("A lista de nomes (LISNOME) não abriu")};
  dbf::Table& t = *table;
  if (!t.zap()) return sys::Failure{t.error().message};
  for (const PickRow& r : rows) {
    const dbf::RowWrite row{
        {"NOMEARQ", Value(PADR(r.NOMEARQ, 180))},    {"ORIGEM", Value(PADR(r.ORIGEM, 12))},
        {"TIPO", Value(PADR(r.TIPO, 12))},           {"CPF", Value(PADR(r.CPF, 11))},
        {"NOMECONTR", Value(PADR(r.NOMECONTR, 40))}, {"IMPRE", Value(PADR(r.IMPRE, 1))}};
    if (!t.append([&] { return t.write(row); })) return sys::Failure{t.error().message};
  }
  if (!t.commit()) return sys::Failure{t.error().message};
  return {};
}

sys::Result<std::vector<PickRow>> stored_pick_list() {
  CatalogueTable table(70, CatalogueTable::exclusive);
  if (!table) return sys::Failure{cp1252("A lista de nomes (LISNOME) não abriu")};
  dbf::Table& t = *table;
  t.set_order(0);
  std::vector<PickRow> rows;
  for (t.go_top(); !t.eof(); t.skip(1)) {
    if (t.deleted()) continue;
    rows.push_back(PickRow{.NOMEARQ = TRIM(t.get("NOMEARQ").as_text()),
                           .ORIGEM = TRIM(t.get("ORIGEM").as_text()),
                           .TIPO = TRIM(t.get("TIPO").as_text()),
                           .CPF = TRIM(t.get("CPF").as_text()),
                           .NOMECONTR = TRIM(t.get("NOMECONTR").as_text()),
                           .IMPRE = t.get("IMPRE").as_text()});
  }
  return rows;
}

}  // namespace kv
