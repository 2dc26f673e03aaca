// The print run: names that become file names, the print groups, the loading of one
// taxpayer into the print working copies, his text copy and the batch over the chosen
// taxpayers.
#include "print/run.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <optional>
#include <utility>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "print/device.h"
#include "print/printer.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/folders.h"
#include "storage/tables.h"
#include "sys/fs.h"
#include "tax/prepare.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"
#include "toolkit/slots.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

bool allowed_char(unsigned char ch) {
  // Letters of the code page (accented ones included), digits, blank, "-" and "_".
  return std::isalnum(ch) || ch >= 0x80 || ch == ' ' || ch == '-' || ch == '_';
}

std::string trimmed(std::string_view s) { return ALLTRIM(std::string(s)); }

}  // namespace

std::string name_refusal(std::string_view typed) {
  const std::string name = trimmed(typed);
  if (name.empty()) return cp1252("Informe um nome.");
  if (name.find("..") != std::string::npos || name.find('/') != std::string::npos ||
      name.find('\\') != std::string::npos || name.find(':') != std::string::npos)
    return cp1252("Nome inválido: não use barras, dois pontos nem \"..\".");
  for (unsigned char ch : name)
    if (!allowed_char(ch))
      return cp1252("Nome inválido: use só letras, números, espaço, \"-\" e \"_\".");
  return {};
}

std::string group_file(std::string_view name) {
  return text_value(var::ARQDEF) + trimmed(name).substr(0, 20) + ".grp";
}

bool write_group(const std::string& path, const std::vector<std::string>& cpfs) {
  std::string text;
  for (const std::string& cpf : cpfs) text += '"' + PADR(cpf, 11) + "\"\r\n";
  return static_cast<bool>(sys::write_file_atomic(native_path(path), text));
}

bool read_group(const std::string& path, std::vector<std::string>& cpfs) {
  // Only a regular file is read (a folder or FIFO at the name is no group).
  const sys::Result<std::string> read = sys::read_file(native_path(path), 1u << 20);
  if (!read) return false;
  const std::string& bytes = read.value();
  cpfs.clear();
  // 15-byte records: the quote, the eleven digits, the quote, CR LF.
  for (std::size_t at = 0; at + 12 <= bytes.size(); at += 15) {
    const std::string cpf = trimmed(bytes.substr(at + 1, 11));
    if (!cpf.empty() && cpf.find('"') == std::string::npos) cpfs.push_back(cpf);
  }
  return true;
}

bool mark_group(const std::vector<std::string>& cpfs) {
  dbf::Table* master = open_master();
  if (!master || !master->lock_file()) return false;
  bool written = true;
  for (master->go_top(); !master->eof(); master->skip(1)) {
    const std::string cpf = trimmed(master->get("CPF").as_text());
    const bool in_group = std::find(cpfs.begin(), cpfs.end(), cpf) != cpfs.end();
    written = master->put("IMPRE", Value(in_group ? "S" : " ")) && written;
  }
  master->unlock();
  return written;
}

bool load_for_print(std::string_view cpf, BatchTables& tables, Notices& notices) {
  Declaration& d = declaration();
  d.close_copies();
  d.put("CPF", Value(std::string(cpf)));
  dbf::Table* master = open_master();
  if (!master || !seek_found(*master, Value(std::string(cpf)))) return false;
  d.put("NOMECONTR", master->get("NOMECONTR"));
  // The pages print the declaration as the export sends it: recomputed from its rows,
  // whatever wrote them, with the patrimonial variation the balance reads.
  return load_prepared(tables, notices);
}

std::string taxpayer_copy_name(std::string_view cpf, std::string_view name) {
  std::vector<std::string> words;
  std::string word;
  for (unsigned char ch : std::string(name) + " ") {
    if (ch == ' ') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else if (allowed_char(ch)) {
      word.push_back(static_cast<char>(ch));
    }
  }
  std::string out = trimmed(cpf);
  if (!words.empty()) out += words.front();
  if (words.size() > 1) out += " " + words.back();
  return out + ".TXT";
}

bool IMP_NOMES(std::string_view cpf, std::string_view name) {
  if (text_value(var::MOSCPF) != "S") return true;
  if (!close_print_file()) return false;
  const std::string one = native_path(per_taxpayer_file_name());
  const std::string all = native_path(print_file_name());
  {
    const sys::Result<std::string> read = sys::read_file(one);
    if (!read && read.failure().code != ENOENT) {
      error_box({cp1252("Não foi possível ler o arquivo de impressão"), read.message()});
      return false;
    }
    const std::string text = read ? read.value() : std::string();
    // The whole file so far and this taxpayer's text replace it in one rename.
    if (const sys::Status appended = sys::append_file_atomic(all, text, UINT64_MAX); !appended) {
      error_box({cp1252("Não foi possível gravar o arquivo de impressão"), appended.message()});
      return false;
    }
  }
  std::error_code ec;
  const std::string copy = native_path(text_value(var::LOCTRAB) + taxpayer_copy_name(cpf, name));
  fs::rename(one, copy, ec);
  if (ec) {
    error_box({cp1252("Não foi possível criar a cópia "), cp850_to_cp1252(copy)});
    return false;
  }
  return PREP_IMP();
}

namespace {

// The progress box of a batch: which taxpayer of how many on its first row, his CPF on
// the second. MENS spreads one text over the rows of its box (a list of lines would be
// joined by CR LF and drawn as two glyphs), so the box is opened blank and each line is
// written on its own row.
void show_batch_progress(std::size_t n, std::size_t total, const std::string& cpf) {
  const std::string first =
      " Imprimindo " + std::to_string(n) + " de " + std::to_string(total) + " ";
  const std::string second = " CPF " + TRANSFORM(Value(cpf), "@R 999.999.999-99") + " ";
  const std::size_t width = std::max(first.size(), second.size());
  MensOptions box;
  box.lines = 2;
  box.column = Value("C");
  // The progress box is only opened here; it answers nothing.
  static_cast<void>(MENS(3, SPACE(static_cast<int>(2 * width)), box));
  ESCRLCOL(box.slot, 1, 1, PADR(first, static_cast<int>(width)));
  ESCRLCOL(box.slot, 2, 1, PADR(second, static_cast<int>(width)));
}

}  // namespace

RunOutcome run_batch(const std::vector<std::string>& cpfs,
                     const std::function<bool(const std::string& cpf)>& print_one) {
  RunOutcome outcome;
  put_value(var::CAN_IMP, Value(false));
  for (std::size_t i = 0; i < cpfs.size(); ++i) {
    if (i > 0 && PAREIMP()) {
      outcome.stopped = true;
      break;
    }
    show_batch_progress(i + 1, cpfs.size(), cpfs[i]);
    if (print_one(cpfs[i])) ++outcome.printed;
  }
  MENS();
  return outcome;
}

std::vector<std::string> master_cpfs(bool marked_only, bool by_name) {
  std::vector<std::pair<std::string, std::string>> rows;  // (order key, CPF)
  if (dbf::Table* master = open_master()) {
    for (master->go_top(); !master->eof(); master->skip(1)) {
      if (marked_only && trimmed(master->get("IMPRE").as_text()) != "S") continue;
      const std::string cpf = trimmed(master->get("CPF").as_text());
      if (cpf.empty()) continue;
      rows.emplace_back(by_name ? trimmed(master->get("NOMECONTR").as_text()) + cpf : cpf, cpf);
    }
  }
  std::sort(rows.begin(), rows.end());
  std::vector<std::string> out;
  for (auto& r : rows) out.push_back(std::move(r.second));
  return out;
}

namespace {

// The master of the current taxpayer folder (LOCARQ), opened afresh: nullopt when the
// folder has none (nobody to print there), else whether it opened.
std::optional<sys::Status> reopen_master() {
  work_areas().close(table::taxpayer_register);
  if (!path_exists(catalogue_file(table::taxpayer_register) + ".DBF")) return std::nullopt;
  return open_catalogue_table(table::taxpayer_register);
}

void tell_unreadable(const std::string& folder, const sys::Status& status) {
  error_box({cp1252("Pasta ignorada: não foi possível ler seus contribuintes"),
             cp850_to_cp1252(folder), status.failure().message});
}

// The taxpayer folder a run found, brought back when the run is over, its master
// reopened there.
class FolderBack {
 public:
  FolderBack() : folder_(text_value(var::LOCARQ)) {}
  FolderBack(const FolderBack&) = delete;
  FolderBack& operator=(const FolderBack&) = delete;
  ~FolderBack() {
    if (!moved) return;
    work_areas().close(table::taxpayer_register);
    put_value(var::LOCARQ, Value(folder_));
    // A destructor cannot act on a refusal, and MUDADIR has told it in its box.
    static_cast<void>(MUDADIR(folder_));
  }
  bool moved = false;

 private:
  std::string folder_;
};

// Makes the folder the run's taxpayer folder and reopens its master there: nullopt when
// the folder has no master, else whether it opened.
std::optional<sys::Status> enter_folder(const std::string& folder, FolderBack& back) {
  back.moved = true;
  put_value(var::LOCARQ, Value(BAR_DIR(folder)));
  return reopen_master();
}

}  // namespace

std::vector<RunTaxpayer> in_current_folder(const std::vector<std::string>& cpfs) {
  std::vector<RunTaxpayer> out;
  out.reserve(cpfs.size());
  for (const std::string& cpf : cpfs) out.push_back({std::string(), cpf});
  return out;
}

std::vector<RunTaxpayer> listed_folders_taxpayers(bool by_name) {
  std::vector<RunTaxpayer> out;
  FolderBack back;
  for (const std::string& folder : existing_listed_folders()) {
    const std::optional<sys::Status> opened = enter_folder(folder, back);
    if (!opened) continue;
    if (!*opened) {
      tell_unreadable(folder, *opened);
      continue;
    }
    for (std::string& cpf : master_cpfs(false, by_name)) out.push_back({folder, std::move(cpf)});
  }
  return out;
}

void for_each_folder(const std::vector<RunTaxpayer>& taxpayers,
                     const std::function<void(const std::vector<std::string>& cpfs)>& each) {
  FolderBack back;
  for (std::size_t from = 0; from < taxpayers.size();) {
    const std::string& folder = taxpayers[from].folder;
    std::vector<std::string> cpfs;
    std::size_t to = from;
    for (; to < taxpayers.size() && taxpayers[to].folder == folder; ++to)
      cpfs.push_back(taxpayers[to].cpf);
    from = to;
    if (folder.empty()) {
      each(cpfs);
      continue;
    }
    const std::optional<sys::Status> opened = enter_folder(folder, back);
    if (!opened) continue;
    if (!*opened) {
      tell_unreadable(folder, *opened);
      continue;
    }
    each(cpfs);
  }
}

RunOutcome run_over_folders(
    const std::vector<RunTaxpayer>& taxpayers,
    const std::function<bool(const std::string& cpf, BatchTables& tables)>& print_one) {
  std::vector<std::string> cpfs;
  cpfs.reserve(taxpayers.size());
  for (const RunTaxpayer& t : taxpayers) cpfs.push_back(t.cpf);
  FolderBack back;
  std::optional<BatchTables> tables;
  tables.emplace();
  std::string folder;    // the folder the batch stands in ("" the current one)
  bool readable = true;  // whether that folder's master opened
  std::size_t next = 0;  // the entry run_batch hands over next
  RunOutcome outcome = run_batch(cpfs, [&](const std::string& cpf) {
    const RunTaxpayer& t = taxpayers[next++];
    if (t.folder != folder) {
      // Nothing of the previous folder stays open: its copies, its year tables and its
      // master.
      declaration().close_copies();
      tables.reset();
      tables.emplace();
      folder = t.folder;
      const std::optional<sys::Status> opened = enter_folder(folder, back);
      readable = opened && *opened;
      if (opened && !*opened) tell_unreadable(folder, *opened);
    }
    return readable && print_one(cpf, *tables);
  });
  declaration().close_copies();
  tables.reset();
  return outcome;
}

}  // namespace kv
