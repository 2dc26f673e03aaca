// The asset grid over 99 and 999 rows (the most its four-digit line number, ten a row,
// allows), side by side: opening it (columns built and the first window drawn), paging down through
// every row, ordering it by group and code with the renumbering that follows, and the
// redraw after one keystroke (Down, Right).
// The keystroke figures should be the same for both sizes: a redraw touches only the rows
// shown.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/tiny.h"
#include "dbf/table.h"
#include "grid/catalogue.h"
#include "grid/cl5browse.h"
#include "grid/rows.h"
#include "rt/runtime.h"
#include "storage/structures.h"
#include "term/memory.h"
#include "term/terminal.h"
#include "toolkit/browse.h"

namespace {

namespace fs = std::filesystem;
using kv::Value;

// A runtime with the memory terminal and an asset table of `rows` rows.
class Fixture {
 public:
  explicit Fixture(int rows) : device_(scoped_.clock()), term_(device_, scoped_.clock()) {
    kv::RT().terminal = &term_;
    const kv::TableDef* def = kv::table_structure(4);
    path_ = (scoped_.folder() / ("ASSETS" + std::to_string(rows) + ".DBF")).string();
    kv::dbf::Error error;
    if (!kv::dbf::Table::create(path_, def->fields, error)) throw std::runtime_error(error.message);
    table_ = kv::dbf::Table::open(path_, kv::dbf::Mode::exclusive, error);
    if (!table_) throw std::runtime_error(error.message);
    for (int i = 1; i <= rows; ++i) {
      const kv::dbf::RowWrite row{
          {"CPF", Value("11122233396")},
          {"I7_0", Value(i * 10)},
          {"I7_1", Value(i % 1000)},
          {"I7_2", Value("BEM NUMERO " + std::to_string(i) + " DESCRITO POR EXTENSO")},
          {"I7_3", Value(1000.0 + i)},
          {"I7_4", Value(2000.0 + i)},
          {"GRPO", Value(std::to_string(10 + i % 89))},
          {"CODB", Value(std::to_string(10 + (i * 7) % 89))}};
      if (!table_->append_blank() || !table_->write(row)) failed();
    }
    table_->unlock();
    if (!table_->commit() ||
        !table_->create_order(scoped_.folder() / "ASSETS.cdx", "CPF+STR(I7_0,4)"))
      failed();
    screen_ = *kv::grid::grid_screen(5, 0, {});
  }
  ~Fixture() { kv::RT().terminal = nullptr; }
  kv::dbf::Table& table() { return *table_; }
  // A refused write of the set-up or of a measured step ends the benchmark with its reason.
  [[noreturn]] void failed() const { throw std::runtime_error(table_->error().message); }
  const kv::grid::GridScreen& screen() const { return screen_; }
  std::string bag() const { return (scoped_.folder() / "ORDER.cdx").string(); }

 private:
  kv::ScopedRuntime scoped_;
  kv::term::MemoryBackend device_;
  kv::term::Terminal term_;
  std::string path_;
  std::unique_ptr<kv::dbf::Table> table_;
  kv::grid::GridScreen screen_;
};

Fixture& fixture(int rows) {
  static std::map<int, std::unique_ptr<Fixture>> made;
  auto& f = made[rows];
  if (!f) f = std::make_unique<Fixture>(rows);
  return *f;
}

void Open(benchmark::State& state) {
  Fixture& f = fixture(bench::sized(int(state.range(0)), int(state.range(0)) / 10));
  for (auto _ : state) {
    kv::TableGrid grid(f.screen(), f.table());
    f.table().go_top();
    grid.browse().stabilize();
  }
}

void PageDownThrough(benchmark::State& state) {
  Fixture& f = fixture(bench::sized(int(state.range(0)), int(state.range(0)) / 10));
  kv::TableGrid grid(f.screen(), f.table());
  int pages = 0;
  for (auto _ : state) {
    grid.browse().go_top();
    grid.browse().stabilize();
    while (true) {
      grid.browse().page_down();
      if (grid.browse().hit_bottom()) break;
      grid.browse().stabilize();
      ++pages;
    }
  }
  state.counters["pages"] = double(pages) / double(state.iterations());
}

void SortByGroup(benchmark::State& state) {
  Fixture& f = fixture(bench::sized(int(state.range(0)), int(state.range(0)) / 10));
  for (auto _ : state) {
    if (!f.table().create_order(f.bag(), "GRPO+CODB") || !kv::grid::renumber_assets(f.table()))
      f.failed();
  }
}

// One keystroke in the middle of the table: the move and the redraw it causes.
void Keystroke(benchmark::State& state) {
  Fixture& f = fixture(bench::sized(int(state.range(0)), int(state.range(0)) / 10));
  kv::TableGrid grid(f.screen(), f.table());
  kv::Browse& b = grid.browse();
  f.table().go_to(f.table().record_count() / 2);
  b.stabilize();
  bool down = true;
  for (auto _ : state) {
    if (down)
      b.down();
    else
      b.up();
    down = !down;
    b.stabilize();
    b.right();
    b.stabilize();
    b.left();
    b.stabilize();
  }
}

BENCHMARK(Open)->Arg(99)->Arg(999)->Unit(benchmark::kMicrosecond);
BENCHMARK(PageDownThrough)->Arg(99)->Arg(999)->Unit(benchmark::kMillisecond);
BENCHMARK(SortByGroup)->Arg(99)->Arg(999)->Unit(benchmark::kMillisecond);
BENCHMARK(Keystroke)->Arg(99)->Arg(999)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
