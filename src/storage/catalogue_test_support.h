// Test fixture of the storage tests, and the base of the shell's: a fresh Runtime over a
// temporary folder with the memory terminal on the Runtime's virtual clock, a work-area
// set, the program-wide values the catalogue reads, a program folder, a taxpayer folder
// and a shipped folder of our own, plus a small independent reader of DBF headers.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/structures.h"
#include "sys/path.h"
#include "sys/test_support.h"
#include "term/memory.h"
#include "term/terminal.h"
#include "toolkit/window.h"

namespace kv::testing {

namespace fs = std::filesystem;

using EnvSetting = sys::testing::EnvGuard;

// Runs the test inside a folder, and goes back afterwards.
class CurrentFolder {
 public:
  explicit CurrentFolder(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~CurrentFolder() { fs::current_path(previous_); }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  fs::path previous_;
};

struct StorageFixture {
  ScopedRuntime scoped;
  term::MemoryBackend device{scoped.clock()};
  term::Terminal term{device, scoped.clock()};
  dbf::Workspace areas;
  fs::path root = scoped.folder();
  fs::path program = root / "prog";
  fs::path taxpayer = root / "pasta1";
  fs::path shipped = root / "shipped";
  EnvSetting shipped_env{"KV_SHIPPED", shipped.string()};
  EnvSetting key_env{"KV_KEYFILE", (root / "chave.key").string()};
  EnvSetting terminal_env{"TERMINAL", nullptr};

  StorageFixture() {
    fs::create_directories(program);
    fs::create_directories(taxpayer);
    fs::create_directories(shipped);
    RT().terminal = &term;
    RT().areas = &areas;
    WINDOWSETUP();  // the main window, as the program has it before any table opens
    auto& vars = RT().vars;
    vars.assign("CANOATUAL", Value("24"), Where::program);
    vars.assign("NUSU", Value("00"), Where::program);
    vars.assign("MOS_MENS", Value(false), Where::program);
    vars.assign("APELIDO", Value(""), Where::program);
    vars.assign("OPCIR_1", Value(1), Where::program);
    vars.assign("CPF", Value(std::string(11, ' ')), Where::program);
    vars.assign("NOMECONTR", Value(std::string(53, ' ')), Where::program);
    vars.assign("CTEXT1", Value(""), Where::program);
    vars.assign("ARQDEF", Value(folder_text(program)), Where::program);
    vars.assign("LOCARQ", Value(folder_text(taxpayer)), Where::program);
    vars.assign("ROTADOANO", Value(program.string()), Where::program);
    vars.assign("ROTA", Value(program.string()), Where::program);
  }
  ~StorageFixture() {
    areas.close_all();
    RT().terminal = nullptr;
    RT().areas = nullptr;
  }

  // A Linux folder as the program writes folder texts: ending in its separator.
  static std::string folder_text(const fs::path& p) { return p.string() + "/"; }

  // The text of the last message box (AVISOSN keeps it in CTEXT1) as UTF-8, its lines
  // joined by the given break.
  std::string last_box(std::string_view line_break = "\r\n") const {
    const Value* v = RT().vars.find("CTEXT1");
    std::string text = v && v->is_text() ? utf8_from_cp1252(v->as_text()) : std::string();
    if (line_break == "\r\n") return text;
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
      text.replace(at, 2, line_break);
    return text;
  }
  void clear_box() { RT().vars.assign("CTEXT1", Value(""), Where::program); }

  // An empty shipped code table of the installation in the shipped folder, as the
  // catalogue copies it into a fresh program folder; ship_code_tables: all of them.
  void ship_table(std::string_view stem) {
    const TableDef* def = shipped_structure(stem);
    ASSERT_NE(def, nullptr) << stem;
    dbf::Error error;
    ASSERT_TRUE(dbf::Table::create((shipped / (UPPER(std::string(stem)) + ".DBF")).string(),
                                   def->fields, error))
        << error.message;
  }
  void ship_code_tables() {
    for (const TableDef& def : shipped_tables()) ship_table(def.stem);
  }
};

// What an independent reader sees in a DBF header: counts, lengths and descriptors.
struct DbfField {
  std::string name;
  char type;
  int width;
  int decimals;
};
struct DbfHeader {
  int version = 0;
  std::uint32_t records = 0;
  int header_length = 0;
  int record_length = 0;
  std::vector<DbfField> fields;
};

inline DbfHeader read_dbf_header(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
  DbfHeader h;
  if (b.size() < 32) return h;
  h.version = b[0];
  h.records = b[4] | (b[5] << 8) | (b[6] << 16) | (std::uint32_t(b[7]) << 24);
  h.header_length = b[8] | (b[9] << 8);
  h.record_length = b[10] | (b[11] << 8);
  for (std::size_t at = 32; at + 32 <= b.size() && b[at] != 0x0D; at += 32) {
    DbfField f;
    for (int i = 0; i < 11 && b[at + i] != 0; ++i) f.name += static_cast<char>(b[at + i]);
    f.type = static_cast<char>(b[at + 11]);
    // Character fields wider than 255 keep the high byte of the width in the decimals byte.
    if (f.type == 'C') {
      f.width = b[at + 16] | (b[at + 17] << 8);
      f.decimals = 0;
    } else {
      f.width = b[at + 16];
      f.decimals = b[at + 17];
    }
    h.fields.push_back(f);
  }
  return h;
}

// The file of a folder whose name matches ignoring case, or an empty path.
inline fs::path find_file(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (UPPER(entry.path().filename().string()) == UPPER(name)) return entry.path();
  }
  return {};
}

}  // namespace kv::testing
