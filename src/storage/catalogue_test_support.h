// Test fixture of the storage tests: a fresh Runtime over a temporary folder with the
// memory terminal on the Runtime's virtual clock, a work-area set, the program-wide
// values the catalogue reads, a program folder, a taxpayer folder and a shipped folder
// of our own, plus a small independent reader of DBF headers.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dbf/workspace.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "term/memory.h"
#include "term/terminal.h"
#include "toolkit/window.h"

namespace kv::testing {

namespace fs = std::filesystem;

// Sets an environment variable for the lifetime of the object.
class EnvSetting {
 public:
  EnvSetting(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    ::setenv(name, value.c_str(), 1);
  }
  ~EnvSetting() {
    if (had_) {
      ::setenv(name_, old_.c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  EnvSetting(const EnvSetting&) = delete;
  EnvSetting& operator=(const EnvSetting&) = delete;

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

struct StorageFixture {
  ScopedRuntime scoped;
  term::MemoryBackend device{scoped.clock()};
  term::Terminal term{device, scoped.clock()};
  dbf::Workspace areas;
  fs::path program = scoped.folder() / "prog";
  fs::path taxpayer = scoped.folder() / "pasta1";
  fs::path shipped = scoped.folder() / "shipped";
  EnvSetting shipped_env{"KV_SHIPPED", shipped.string()};
  EnvSetting key_env{"KV_KEYFILE", (scoped.folder() / "chave.key").string()};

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

  // A Linux folder as the program writes folder texts: ending in a backslash.
  static std::string folder_text(const fs::path& p) { return p.string() + "\\"; }

  // The text of the last message box (AVISOSN keeps it in CTEXT1).
  std::string last_box() const {
    const Value* v = RT().vars.find("CTEXT1");
    return v && v->is_text() ? utf8_from_cp1252(v->as_text()) : std::string();
  }
  void clear_box() { RT().vars.assign("CTEXT1", Value(""), Where::program); }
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
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
