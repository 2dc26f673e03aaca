// Test fixture of the shell: a fresh Runtime over a temporary folder, the memory terminal
// with the window layer started, a work-area set, a program folder, a taxpayer folder and
// a shipped folder of empty code tables, and the settings record filled as start-up
// leaves it, so single menu codes can run without the whole start-up.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "shell/settings.h"
#include "storage/structures.h"
#include "toolkit/test_support.h"

namespace kv::test {

namespace fs = std::filesystem;

// Sets (or, with nullptr, removes) an environment variable for the object's lifetime.
class EnvSetting {
 public:
  EnvSetting(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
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

class ShellTest : public ::testing::Test {
 protected:
  TestScreen screen;
  term::MemoryBackend& device = screen.device;
  term::Terminal& term = screen.term;
  dbf::Workspace areas;
  fs::path root = screen.runtime.folder();
  fs::path program = root / "prog";
  fs::path taxpayer = root / "pasta";
  fs::path shipped = root / "shipped";
  EnvSetting shipped_env{"KV_SHIPPED", shipped.c_str()};
  EnvSetting key_env{"KV_KEYFILE", (root / "chave.key").c_str()};
  EnvSetting terminal_env{"TERMINAL", nullptr};

  ShellTest() {
    for (const auto& folder : {program, taxpayer, shipped}) fs::create_directories(folder);
    RT().areas = &areas;
    set_start_values(DATE());
    put_value("NUSU", Value("00"));
    put_value("MOS_MENS", Value(false));
    put_value("ROTADEF", Value(program.string()));
    put_value("ARQDEF", Value(program.string() + "\\"));
    put_value("ROTADOANO", Value(taxpayer.string()));
    put_value("ROTA", Value(taxpayer.string()));
    put_value("LOCARQ", Value(taxpayer.string() + "\\"));
    put_value("DIRTRAB", Value(taxpayer.string()));
    put_value("LOCTRAB", Value(taxpayer.string() + "\\"));
    build_colour_strings();
    set_print_defaults();
    build_print_lists();
    for (auto name : {"QUEIMP", "QUEMOD", "QUEPAG", "QUECON", "OPTTRAN", "SOESTE", "OPCFIM"})
      put_value(name, Value(1));
    for (auto name : {"MOSIMP", "MOSTEL", "MOSCPF"}) put_value(name, Value("N"));
    put_value("NOMEIMP", Value("NAO DOS"));
  }
  ~ShellTest() override {
    areas.close_all();
    RT().areas = nullptr;
  }

  // The text of the last message box (AVISOSN keeps it in CTEXT1), as UTF-8 with its
  // lines joined by "|".
  std::string last_box() const {
    std::string text = utf8_from_cp1252(text_value("CTEXT1"));
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "|");
    return text;
  }
  void clear_box() { put_value("CTEXT1", Value("")); }

  // Empty shipped code tables of the installation, as the catalogue copies them into a
  // fresh program folder.
  void ship_code_tables() {
    for (const TableDef& def : shipped_tables()) {
      dbf::Error error;
      ASSERT_TRUE(dbf::Table::create((shipped / (UPPER(std::string(def.stem)) + ".DBF")).string(),
                                     def.fields, error))
          << error.message;
    }
  }
};

}  // namespace kv::test
