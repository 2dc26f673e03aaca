// One declaration held open over working copies in a scratch folder, for the benchmarks
// that recompute or check the same declaration again and again: the run-time set as the
// start-up leaves it, the copies of the tables asked for created empty and opened, and
// the taxpayer's rows added to them by the fixture built on it.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

#include "dbf/row_write.h"
#include "dbf/table.h"
#include "dbf/workspace.h"
#include "rt/runtime.h"
#include "rt/vars.h"
#include "storage/structures.h"
#include "toolkit/paths.h"
#include "workspace/declaration.h"

namespace bench {

class ScratchDeclaration {
 public:
  // `form` is the declaration's USAPADRAO ("S" simplified, "N" complete).
  ScratchDeclaration(const char* cpf, const char* form, std::initializer_list<int> tables)
      : cpf_(cpf) {
    using kv::Value;
    using kv::Where;
    kv::RT().areas = &areas_;
    auto& vars = kv::RT().vars;
    const std::filesystem::path work = scoped_.folder() / "trab";
    std::filesystem::create_directories(work);
    vars.assign("LOCTRAB", Value(work.string() + "\\"), Where::program);
    vars.assign("NUSU", Value("00"), Where::program);
    vars.assign("DDIADEBA", Value(kv::make_date(2024, 5, 10)), Where::program);
    vars.assign("CANOANTER", Value("23"), Where::program);
    decl_ = std::make_unique<kv::Declaration>(11);
    decl_->put("CPF", Value(cpf));
    decl_->put("USAPADRAO", Value(form));
    for (int table : tables) {
      kv::dbf::Error error;
      if (!kv::dbf::Table::create(kv::native_path(kv::copy_file(table) + ".DBF"),
                                  kv::table_structure(table)->fields, error))
        throw kv::RtError("create " + std::to_string(table));
      if (!decl_->open_copy(table)) throw kv::RtError("copy " + std::to_string(table));
    }
  }
  ~ScratchDeclaration() {
    decl_.reset();
    areas_.close_all();
    kv::RT().areas = nullptr;
  }
  ScratchDeclaration(const ScratchDeclaration&) = delete;
  ScratchDeclaration& operator=(const ScratchDeclaration&) = delete;

 protected:
  kv::Declaration& decl() { return *decl_; }

  // A row of the taxpayer in a working copy; the fixture stops at the first refusal.
  void row(int table, std::initializer_list<kv::dbf::RowWrite::Item> fields) {
    kv::dbf::RowWrite all{{"CPF", kv::Value(cpf_)}};
    for (const auto& item : fields) all.set(item.field, item.value);
    add_row(table, all);
  }
  void add_row(int table, const kv::dbf::RowWrite& fields) {
    kv::dbf::Table* t = decl_->copy(table);
    if (!t->append_blank() || !t->write(fields, kv::dbf::Commit::now))
      throw kv::RtError("row of " + std::to_string(table));
  }

 private:
  std::string cpf_;
  kv::ScopedRuntime scoped_;
  kv::dbf::Workspace areas_;
  std::unique_ptr<kv::Declaration> decl_;
};

}  // namespace bench
