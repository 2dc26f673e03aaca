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
#include "storage/docnum.h"
#include "sys/fs.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kHead = 64u << 10;

// The file's lines, read as the authority's program wrote them (CR LF or LF); `cut` tells
// that the last line read is longer than the part of the file read (no line of a
// declaration is).
std::vector<std::string> first_lines(const fs::path& path, int count, bool& readable,
                                     bool* cut = nullptr) {
  std::vector<std::string> lines;
  // Only a regular file is read (a FIFO at the name would never end the read).
  const sys::Result<std::string> head = sys::read_file(path.string(), kHead);
  readable = static_cast<bool>(head);
  std::istringstream in(head ? head.value() : std::string());
  std::string line;
  while (static_cast<int>(lines.size()) < count && std::getline(in, line)) {
    if (cut) *cut = in.eof() && head && head->size() >= kHead;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Why a name of the folder is not a file to read, or "" for a plain file.
std::string not_plain(const fs::directory_entry& e) {
  std::error_code ec;
  const fs::file_status st = e.symlink_status(ec);
  if (ec) return cp1252("não pôde ser examinado");
  if (fs::is_regular_file(st)) return {};
  if (fs::is_symlink(st)) return cp1252("é um link, que não é seguido");
  if (fs::is_directory(st)) return cp1252("é uma pasta");
  if (fs::is_fifo(st)) return cp1252("é um FIFO (pipe), não um arquivo");
  return cp1252("não é um arquivo comum");
}

// A header or identification line's text that the pick list shows, or why it cannot be.
std::string bad_text(const std::string& text) {
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return cp1252("com bytes de controle");
  }
  return {};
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

sys::Result<std::vector<PickRow>> authority_pick_list(const std::string& folder, int kind,
                                                      std::vector<std::string>* passed_over) {
  std::vector<std::string> passed;
  const auto pass = [&](const std::string& name, const std::string& why) {
    passed.push_back(name + ": " + why);
  };
  // A failure names the files passed over, one a line.
  const auto failure = [&](std::string message) {
    if (passed_over) *passed_over = passed;
    for (const std::string& p : passed) message += "\r\n" + p;
    return sys::Failure{std::move(message)};
  };
  // The files of the three extensions, in that order of extensions, each by name.
  std::vector<std::string> names;
  std::error_code ec;
  for (const char* ext : {".DBK", ".DEC", ".BAK"}) {
    std::vector<std::string> these;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
      if (UPPER(e.path().extension().string()) != ext) continue;
      const std::string name = e.path().filename().string();
      if (const std::string why = not_plain(e); !why.empty()) {
        if (name_fits(name, kind)) pass(name, why);
        continue;
      }
      these.push_back(name);
    }
    std::sort(these.begin(), these.end());
    names.insert(names.end(), these.begin(), these.end());
  }
  if (names.empty())
    return failure(cp1252("O local escolhido não contém a informação pedida da Receita"));

  const std::string this_year = "20" + text_value(var::CANOATUAL);
  const std::string last_year = "20" + text_value(var::CANOANTER);
  std::vector<PickRow> rows;
  int total = 0;
  for (const std::string& name : names) {
    if (!name_fits(name, kind)) continue;
    ++total;
    bool readable = true, cut = false;
    const std::vector<std::string> lines = first_lines(fs::path(folder) / name, 1, readable, &cut);
    if (!readable) return failure(cp1252("Erro de leitura ") + name);
    if (lines.empty()) {
      pass(name, cp1252("arquivo vazio"));
      continue;
    }
    if (cut) {
      pass(name, cp1252("linha 1 com mais de ") + std::to_string(kHead) +
                     cp1252(" caracteres: não é um arquivo de declaração"));
      continue;
    }
    if (const std::string why = bad_text(LEFT(lines[0], 20)); !why.empty()) {
      pass(name, cp1252("linha 1, cabeçalho ") + why);
      continue;
    }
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
    } else {
      pass(name, cp1252("declaração do exercício ") + ALLTRIM(year) + cp1252(", nem de ") +
                     last_year + cp1252(" nem de ") + this_year);
    }
    rows.push_back(row);
  }
  if (std::none_of(rows.begin(), rows.end(), [](const PickRow& r) { return !r.TIPO.empty(); }))
    return failure(cp1252("Na pasta existem ") + std::to_string(total) +
                   cp1252(" declarações, mas não da seleção pedida"));

  // Second pass: the header names the file as the first pass saw it, and the
  // identification line names the taxpayer.
  std::vector<PickRow> kept;
  std::vector<std::string> rectified;  // CPFs of rectifying declarations
  for (PickRow& row : rows) {
    if (row.TIPO.empty()) continue;
    bool readable = true, cut = false;
    const std::vector<std::string> lines =
        first_lines(fs::path(folder) / row.NOMEARQ, 4, readable, &cut);
    if (lines.empty() || ident_text(lines[0], kind) !=
                             PADR(row.TIPO, static_cast<int>(ident_text(lines[0], kind).size()))) {
      pass(row.NOMEARQ, cp1252("o cabeçalho mudou durante a leitura da pasta"));
      continue;
    }
    std::size_t at = 0;
    const std::string& text = lines[0];
    if (LEFT(text, 12) != "01CLEAO2    " && LEFT(text, 2) != "01") ++at;
    if (kind == 5 || kind == 6) ++at;
    while (at < lines.size() && LEFT(lines[at], 2) == "01" && kind != 10 && kind != 11) ++at;
    const std::string where = cp1252(", linha ") + std::to_string(at + 1);
    if (at >= lines.size() || (at + 1 == lines.size() && cut)) {
      pass(row.NOMEARQ, cp1252("linha ") + std::to_string(at + 1) +
                            cp1252(", a identificação do contribuinte não foi encontrada"));
      continue;
    }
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
      pass(row.NOMEARQ, where.substr(2) +
                            cp1252(": esperada a identificação do contribuinte, "
                                   "encontrado o registro ") +
                            (bad_text(type).empty() ? type : std::string("?")));
      continue;
    }
    // The taxpayer named on the list must be one: his CPF and a readable name.
    const bool cpf_digits =
        row.CPF.size() == 11 &&
        std::all_of(row.CPF.begin(), row.CPF.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!cpf_digits || cpf_check_digits(row.CPF.substr(0, 9)) != row.CPF.substr(9)) {
      pass(row.NOMEARQ, where.substr(2) + cp1252(", CPF do contribuinte inválido: ") +
                            (bad_text(row.CPF).empty() ? row.CPF : std::string("?")));
      continue;
    }
    if (const std::string why = bad_text(row.NOMECONTR); !why.empty()) {
      pass(row.NOMEARQ, where.substr(2) + cp1252(", nome do contribuinte ") + why);
      continue;
    }
    kept.push_back(row);
  }
  if (passed_over) *passed_over = passed;
  if (kept.empty() && !passed.empty())
    return failure(cp1252("Nenhuma declaração da pasta pôde ser listada"));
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
  if (!t.zap()) return sys::Failure{cp850_to_cp1252(t.error().message)};
  for (const PickRow& r : rows) {
    const dbf::RowWrite row{
        {"NOMEARQ", Value(PADR(r.NOMEARQ, 180))},    {"ORIGEM", Value(PADR(r.ORIGEM, 12))},
        {"TIPO", Value(PADR(r.TIPO, 12))},           {"CPF", Value(PADR(r.CPF, 11))},
        {"NOMECONTR", Value(PADR(r.NOMECONTR, 40))}, {"IMPRE", Value(PADR(r.IMPRE, 1))}};
    if (!t.append([&] { return t.write(row); }))
      return sys::Failure{cp850_to_cp1252(t.error().message)};
  }
  if (!t.commit()) return sys::Failure{cp850_to_cp1252(t.error().message)};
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
