// Table engine against SQLite on the same data, in one run: 100,000 rows (KV_BENCH_ROWS)
// of the declaration-totals structure (178 fields, 2631-byte rows) with three orders;
// bulk append, random seeks, a full ordered scan, updates of one field under a row lock
// (neither side forcing its writes to the disk, and a shorter pair where both force
// every change), and the pack of a table with a tenth of its rows deleted. SQLite gets a
// page cache as large as ours (three bags of 64 MiB) and memory mapping of the whole
// file; KV_BENCH_SQLITE_PLAIN=1 runs it with its default cache and no mapping instead.
// SQLite runs each pair twice: in WAL mode and with its rollback journal, the mode of a
// database shared by several machines over a network share, where WAL cannot work.
// A natural-order walk is measured against a plain chunked read of the same file, and the
// opening of the table with its orders against SQLite's opening of its database.
// Prints ours / the other side per pair.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/tiny.h"
#include "dbf/table.h"
#include "rt/date.h"

namespace {

using kv::Value;
using kv::dbf::FieldDef;
using kv::dbf::Mode;
using kv::dbf::Table;

int rows_from_environment() {
  const char* text = std::getenv("KV_BENCH_ROWS");
  const int rows = text ? std::atoi(text) : 0;
  return rows > 0 ? rows : bench::sized(100000, 500);
}
const int kRows = rows_from_environment();
const int kUpdates = std::min(20000, kRows / 5);
const int kFlushedUpdates = bench::sized(1000, 20);
bool plain_sqlite() {
  const char* text = std::getenv("KV_BENCH_SQLITE_PLAIN");
  return text && *text == '1';
}

// The declaration-totals table, field by field in file order.
std::vector<FieldDef> totals_structure(std::vector<std::string>& names) {
  std::vector<FieldDef> f;
  auto add = [&](std::string name, char type, int width = 0, int decimals = 0) {
    names.push_back(std::move(name));
    f.push_back({.name = {}, .type = type, .width = width, .decimals = decimals});
  };
  auto money = [&](std::string name) { add(std::move(name), 'N', 15, 2); };
  char buffer[16];
  add("CPF", 'C', 11);
  for (int k = 1; k <= 26; ++k) {
    std::snprintf(buffer, sizeof buffer, "I3_%02d", k);
    money(buffer);
    if (k <= 12) {
      std::snprintf(buffer, sizeof buffer, "I4_%02d", k);
      money(buffer);
    }
  }
  for (const char* n : {"I3_04GCPV", "I3_04UNIC", "I3_04REDU", "I3_04EXTR", "I3_04GCPVC",
                        "I3_04UNICC", "I3_04REDUC", "I3_04EXTRC"})
    money(n);
  add("DESPINST", 'C', 1);
  add("DESPALIM", 'N', 1);
  add("RELDEPEN", 'C', 20);
  add("INDSOBRE", 'C', 1);
  add("INDPES", 'C', 1);
  add("INDSFIM", 'C', 1);
  for (const char* suffix : {"", "2"}) {
    std::string s = suffix;
    add("CPFINVENT" + s, 'C', 11);
    add("NOMINVENT" + s, 'C', 40);
    add("ENDINVENT" + s, 'C', 70);
    add("DATAPARTI" + s, 'D');
    add("DATADECIS" + s, 'D');
    add("NROPROCES" + s, 'C', 25);
    add("VARACIVIL" + s, 'C', 4);
    add("COMARCA" + s, 'C', 25);
    add("UFPROCES" + s, 'C', 2);
  }
  add("ANOOBITO", 'N', 4);
  add("DECFINAL", 'C', 1);
  add("DECSAIDA", 'C', 1);
  add("DATASAIDA", 'D');
  for (const char* suffix : {"", "2"}) {
    std::string s = suffix;
    add("DECJUDI" + s, 'C', 1);
    add("DATALAVRA" + s, 'D');
    add("NOMECARTO" + s, 'C', 80);
    add("CNPJCARTO" + s, 'C', 14);
    add("MUNICARTO" + s, 'C', 30);
    add("LIVRCARTO" + s, 'N', 7);
    add("FOLHCARTO" + s, 'N', 7);
  }
  add("MORTE2", 'C', 1);
  add("INVCONJ", 'C', 1);
  add("MEEIRO", 'C', 1);
  for (int k = 1; k <= 51; ++k) {
    std::snprintf(buffer, sizeof buffer, "I13_%02d", k);
    money(buffer);
  }
  money("IR_EXTER");
  add("QTD_QUOTA", 'N', 1);
  for (const char* n : {"CARNEINSS", "CARNEDEPEN", "PREVIDENC"}) money(n);
  add("TIPO_PF", 'C', 1);
  for (const char* n :
       {"TOTTRABT", "TOTALUGT", "TOTOUTRT", "TOTTRABD", "TOTALUGD",  "TOTOUTRD", "EMPRUR",
        "AMORUR",   "OUTREC",   "VALFUTUR", "OUTRDES",  "PREJVEN",   "PREJVEN1", "PREJRUR",
        "PREJRVA",  "LUCRRVA",  "DESPNAO",  "EMPREST",  "DESPDECLA", "DESPADRAO"})
    money(n);
  add("INDALERTA", 'N', 2);
  for (const char* n : {"IMPOANTER", "CUSTOANT", "CUSTOANO", "ENTRADGP", "ISENTNAO"}) money(n);
  add("CAL_AUTO", 'N', 1);
  add("SO_REC", 'L');
  add("NOVREG", 'L');
  for (std::size_t i = 0; i < f.size(); ++i) f[i].name = names[i];
  return f;
}

const char* kKeys[] = {"CPF", "UPPER(NOMINVENT)", "DTOS(DATASAIDA)+CPF"};

std::string cpf_of_row(int i) {
  // A bijection of 0..kRows-1, so keys are unique and arrive out of order.
  long p = (static_cast<long>(i) * 7919 + 12345) % kRows;
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "9%010ld", p * 37);
  return buffer;
}

// The value of field f of row i, the same for both engines.
Value value_of(const FieldDef& f, int field, int i) {
  unsigned h = static_cast<unsigned>(i) * 2654435761u + static_cast<unsigned>(field) * 40503u;
  switch (f.type) {
    case 'N': {
      double limit = 1;
      for (int k = 0; k < f.width - f.decimals - 2; ++k) limit *= 10;
      double v = static_cast<double>(h % 1000000) / (f.decimals ? 100.0 : 1.0);
      while (v >= limit) v /= 10;
      return f.decimals ? Value(static_cast<double>(static_cast<long>(v * 100)) / 100)
                        : Value(static_cast<double>(static_cast<long>(v)));
    }
    case 'D':
      return Value(kv::make_date(1990 + static_cast<int>(h % 30), 1 + static_cast<int>(h % 12),
                                 1 + static_cast<int>(h % 28)));
    case 'L': return Value((h & 1) != 0);
    default: {
      if (field == 0) return Value(cpf_of_row(i));
      std::string s(static_cast<std::size_t>(std::min(f.width, 12)), ' ');
      for (std::size_t k = 0; k < s.size(); ++k)
        s[k] = static_cast<char>('A' + (h >> (k % 24)) % 26);
      return Value(s);
    }
  }
}

struct Context {
  std::string folder;
  std::vector<std::string> names;
  std::vector<FieldDef> fields;
  std::string ours_shared, ours_exclusive;
  std::vector<std::string> seek_keys;

  const std::string& ours(Mode mode) const {
    return mode == Mode::shared ? ours_shared : ours_exclusive;
  }
  std::string bag(const std::string& table, int n) const {
    return table.substr(0, table.size() - 4) + "_" + std::to_string(n) + ".cdx";
  }
};

// One SQLite database and the journal mode it runs in.
struct Sqlite {
  std::string path;
  bool wal = true;
};

std::unique_ptr<Table> open_ours(const Context& c, const std::string& path, Mode mode) {
  kv::dbf::Error error;
  auto t = Table::open(path, mode, error);
  if (!t) {
    std::fprintf(stderr, "%s\n", error.message.c_str());
    std::abort();
  }
  for (int n = 0; n < 3; ++n)
    if (!t->open_order(c.bag(path, n), kKeys[n])) {
      std::fprintf(stderr, "%s\n", t->error().message.c_str());
      std::abort();
    }
  if (!t->set_order(1)) std::abort();
  return t;
}

void check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
}

// synchronous: NORMAL (WAL commits written, the log forced only at checkpoints; with the
// rollback journal each commit forced, as the commit() that ends our append), OFF (never
// forced, as a row write of ours) or FULL (every commit forced, as our commit()).
sqlite3* open_sqlite(const Sqlite& side, const char* synchronous = "NORMAL") {
  sqlite3* db = nullptr;
  if (sqlite3_open(side.path.c_str(), &db) != SQLITE_OK) std::abort();
  std::string pragmas = std::string("PRAGMA journal_mode=") + (side.wal ? "WAL" : "DELETE") +
                        "; PRAGMA synchronous=" + synchronous + ";";
  // Our page cache: up to 16,384 pages of 4 KiB per bag, three bags.
  if (!plain_sqlite()) pragmas += "PRAGMA cache_size=-196608; PRAGMA mmap_size=68719476736;";
  check(sqlite3_exec(db, pragmas.c_str(), nullptr, nullptr, nullptr), db);
  return db;
}

// Each row filled at once (append: the row, its count and its entries written in one
// step) or, blank, the way an interactive append goes (append_blank, the puts, unlock).
enum class Fill { at_once, blank_first };

void append_ours(benchmark::State& state, Context& c, Mode mode, Fill fill = Fill::at_once) {
  const std::string& path = c.ours(mode);
  for (auto _ : state) {
    state.PauseTiming();
    kv::dbf::Error error;
    if (!Table::create(path, c.fields, error)) std::abort();
    auto t = open_ours(c, path, mode);
    state.ResumeTiming();
    for (int i = 0; i < kRows; ++i) {
      auto put_all = [&] {
        for (std::size_t f = 0; f < c.fields.size(); ++f)
          if (!t->put(static_cast<int>(f), value_of(c.fields[f], static_cast<int>(f), i)))
            return false;
        return true;
      };
      if (fill == Fill::at_once) {
        if (!t->append(put_all)) std::abort();
      } else {
        if (!t->append_blank() || !put_all()) std::abort();
        t->unlock();
      }
    }
    if (!t->commit()) std::abort();
  }
}

void append_sqlite(benchmark::State& state, Context& c, const Sqlite& side) {
  for (auto _ : state) {
    state.PauseTiming();
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
      std::filesystem::remove(side.path + suffix);
    sqlite3* db = open_sqlite(side);
    std::string create = "CREATE TABLE imp01 (", insert = "INSERT INTO imp01 VALUES (";
    for (std::size_t f = 0; f < c.fields.size(); ++f) {
      const char* type = c.fields[f].type == 'N'   ? "REAL"
                         : c.fields[f].type == 'L' ? "INTEGER"
                                                   : "TEXT";
      create += (f ? ", " : "") + c.names[f] + " " + type;
      insert += f ? ", ?" : "?";
    }
    check(sqlite3_exec(db, (create + ", deleted INTEGER)").c_str(), nullptr, nullptr, nullptr), db);
    check(sqlite3_exec(db,
                       "CREATE INDEX i1 ON imp01(cpf); CREATE INDEX i2 ON imp01(upper(nominvent));"
                       "CREATE INDEX i3 ON imp01(datasaida || cpf);",
                       nullptr, nullptr, nullptr),
          db);
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, (insert + ", 0)").c_str(), -1, &st, nullptr), db);
    state.ResumeTiming();
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    for (int i = 0; i < kRows; ++i) {
      for (std::size_t f = 0; f < c.fields.size(); ++f) {
        Value v = value_of(c.fields[f], static_cast<int>(f), i);
        int at = static_cast<int>(f) + 1;
        if (v.is_number())
          sqlite3_bind_double(st, at, v.as_number());
        else if (v.is_logical())
          sqlite3_bind_int(st, at, v.as_logical());
        else if (v.is_date()) {
          std::string s = kv::DTOS(v.as_date());
          sqlite3_bind_text(st, at, s.c_str(), 8, SQLITE_TRANSIENT);
        } else {
          sqlite3_bind_text(st, at, v.as_text().c_str(), static_cast<int>(v.as_text().size()),
                            SQLITE_TRANSIENT);
        }
      }
      check(sqlite3_step(st), db);
      sqlite3_reset(st);
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
}

void seek_ours(benchmark::State& state, Context& c, Mode mode) {
  auto t = open_ours(c, c.ours(mode), mode);
  int i13 = t->field_index("I13_01");
  for (auto _ : state) {
    double total = 0;
    for (const auto& key : c.seek_keys) {
      if (!t->seek(Value(key), false) || !t->found()) std::abort();
      total += t->field(i13).as_number();
    }
    benchmark::DoNotOptimize(total);
  }
}

void seek_sqlite(benchmark::State& state, Context& c, const Sqlite& side) {
  sqlite3* db = open_sqlite(side);
  sqlite3_stmt* st = nullptr;
  check(sqlite3_prepare_v2(db, "SELECT i13_01 FROM imp01 WHERE cpf = ?", -1, &st, nullptr), db);
  for (auto _ : state) {
    double total = 0;
    for (const auto& key : c.seek_keys) {
      sqlite3_bind_text(st, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_STATIC);
      if (sqlite3_step(st) != SQLITE_ROW) std::abort();
      total += sqlite3_column_double(st, 0);
      sqlite3_reset(st);
    }
    benchmark::DoNotOptimize(total);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
}

// Opening the table with its three orders and seeking one key, as a station does before
// its first use of a table (each bag's header read and its leaves walked to check their
// count), kOpenings times; SQLite: opening the database with its settings and the first
// prepared seek, which reads its schema.
const int kOpenings = bench::sized(20, 2);

void opening_ours(benchmark::State& state, Context& c, Mode mode) {
  for (auto _ : state) {
    double total = 0;
    for (int i = 0; i < kOpenings; ++i) {
      auto t = open_ours(c, c.ours(mode), mode);
      if (!t->seek(Value(c.seek_keys[static_cast<std::size_t>(i)]), false) || !t->found())
        std::abort();
      total += t->field(t->field_index("I13_01")).as_number();
    }
    benchmark::DoNotOptimize(total);
  }
}

void opening_sqlite(benchmark::State& state, Context& c, const Sqlite& side) {
  for (auto _ : state) {
    double total = 0;
    for (int i = 0; i < kOpenings; ++i) {
      sqlite3* db = open_sqlite(side);
      sqlite3_stmt* st = nullptr;
      check(sqlite3_prepare_v2(db, "SELECT i13_01 FROM imp01 WHERE cpf = ?", -1, &st, nullptr), db);
      const std::string& key = c.seek_keys[static_cast<std::size_t>(i)];
      sqlite3_bind_text(st, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_STATIC);
      if (sqlite3_step(st) != SQLITE_ROW) std::abort();
      total += sqlite3_column_double(st, 0);
      sqlite3_finalize(st);
      sqlite3_close(db);
    }
    benchmark::DoNotOptimize(total);
  }
}

// The shared table of the append pair, appended now (before the timed loop, exclusively,
// each row filled at once) when no append ran before: the natural pair then runs alone, its repetitions
// interleaved with the read's.
void ensure_shared_table(Context& c) {
  if (std::filesystem::exists(c.ours_shared)) return;
  kv::dbf::Error error;
  if (!Table::create(c.ours_shared, c.fields, error)) std::abort();
  auto t = open_ours(c, c.ours_shared, Mode::exclusive);
  for (int i = 0; i < kRows; ++i)
    if (!t->append([&] {
          for (std::size_t f = 0; f < c.fields.size(); ++f)
            if (!t->put(static_cast<int>(f), value_of(c.fields[f], static_cast<int>(f), i)))
              return false;
          return true;
        }))
      std::abort();
  if (!t->commit()) std::abort();
}

// Every row in the order's sequence (the first order, or file order when natural), one
// field per row.
void walk_ours(benchmark::State& state, Context& c, Mode mode, bool natural) {
  auto t = open_ours(c, c.ours(mode), mode);
  if (natural && !t->set_order(0)) std::abort();
  int i13 = t->field_index("I13_01");
  for (auto _ : state) {
    double total = 0;
    int rows = 0;
    if (!t->go_top()) std::abort();
    while (!t->eof()) {
      total += t->field(i13).as_number();
      ++rows;
      if (!t->skip(1)) std::abort();
    }
    if (rows != kRows) std::abort();
    benchmark::DoNotOptimize(total);
  }
}

void scan_sqlite(benchmark::State& state, const Sqlite& side) {
  sqlite3* db = open_sqlite(side);
  sqlite3_stmt* st = nullptr;
  check(sqlite3_prepare_v2(db, "SELECT cpf, i13_01 FROM imp01 ORDER BY cpf", -1, &st, nullptr), db);
  for (auto _ : state) {
    double total = 0;
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      total += sqlite3_column_double(st, 1);
      ++rows;
    }
    sqlite3_reset(st);
    if (rows != kRows) std::abort();
    benchmark::DoNotOptimize(total);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
}

// flushed: each change is forced to the disk (commit) before the row lock goes.
// The value the u-th update writes: the pair that forces its changes writes other values
// than the pair before it, so every one of its updates changes the row.
double updated_value(int u, bool flushed) {
  return static_cast<double>(u) / 4 + (flushed ? 0.5 : 0);
}

void update_ours(benchmark::State& state, Context& c, bool flushed) {
  auto t = open_ours(c, c.ours_shared, Mode::shared);
  int i13 = t->field_index("I13_02");
  const int updates = flushed ? kFlushedUpdates : kUpdates;
  // What earlier pairs left unforced is forced first, untimed: each forced change then
  // pays for itself only.
  if (flushed && !t->commit()) std::abort();
  for (auto _ : state) {
    for (int u = 0; u < updates; ++u) {
      if (!t->seek(Value(c.seek_keys[static_cast<std::size_t>(u)]), false) || !t->lock_row())
        std::abort();
      if (!t->put(i13, Value(updated_value(u, flushed)))) std::abort();
      if (flushed && !t->commit()) std::abort();
      t->unlock();
    }
  }
}

void update_sqlite(benchmark::State& state, Context& c, const Sqlite& side, bool flushed) {
  sqlite3* db = open_sqlite(side, flushed ? "FULL" : "OFF");
  sqlite3_stmt* st = nullptr;
  check(sqlite3_prepare_v2(db, "UPDATE imp01 SET i13_02 = ? WHERE cpf = ?", -1, &st, nullptr), db);
  const int updates = flushed ? kFlushedUpdates : kUpdates;
  // With the rollback journal the pages the update pair wrote unforced are in the
  // database file: a forced commit that changes nothing forces them.
  if (flushed)
    check(sqlite3_exec(db,
                       side.wal ? "PRAGMA wal_checkpoint(TRUNCATE)"
                                : "BEGIN IMMEDIATE; UPDATE imp01 SET deleted = 0 WHERE rowid = 1; "
                                  "COMMIT",
                       nullptr, nullptr, nullptr),
          db);
  for (auto _ : state) {
    for (int u = 0; u < updates; ++u) {
      const auto& key = c.seek_keys[static_cast<std::size_t>(u)];
      sqlite3_bind_double(st, 1, updated_value(u, flushed));
      sqlite3_bind_text(st, 2, key.c_str(), static_cast<int>(key.size()), SQLITE_STATIC);
      check(sqlite3_step(st), db);
      sqlite3_reset(st);
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
}

void scan_ours(benchmark::State& state, Context& c, Mode mode) { walk_ours(state, c, mode, false); }

// Natural order: every row in file order, one field per row.
void natural_ours(benchmark::State& state, Context& c, Mode mode) {
  if (mode == Mode::shared) ensure_shared_table(c);
  walk_ours(state, c, mode, true);
}

// The same file read in 64 KiB chunks (as cat reads it), touching the field of each row.
void natural_read(benchmark::State& state, Context& c) {
  ensure_shared_table(c);
  auto t = open_ours(c, c.ours_shared, Mode::shared);
  const std::size_t header = static_cast<std::size_t>(t->header_size());
  const std::size_t record = static_cast<std::size_t>(t->record_size());
  const std::size_t offset =
      static_cast<std::size_t>(t->field_info(t->field_index("I13_01")).offset);
  t.reset();
  std::vector<char> buffer(64 << 10);
  for (auto _ : state) {
    FILE* f = std::fopen(c.ours_shared.c_str(), "rb");
    if (!f) std::abort();
    std::setvbuf(f, nullptr, _IONBF, 0);
    std::size_t at = 0, rows = 0, next = header + offset;  // next: the field of the next row
    unsigned sum = 0;
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0; at += n)
      for (; next < at + n; next += record, ++rows)
        sum += static_cast<unsigned char>(buffer[next - at]);
    std::fclose(f);
    if (rows < static_cast<std::size_t>(kRows)) std::abort();
    benchmark::DoNotOptimize(sum);
  }
}

void pack_ours(benchmark::State& state, Context& c) {
  for (auto _ : state) {
    state.PauseTiming();
    {
      auto t = open_ours(c, c.ours_exclusive, Mode::exclusive);
      for (std::int64_t r = 10; r <= t->record_count(); r += 10)
        if (!t->go_to(r) || !t->delete_row()) std::abort();
      if (!t->commit()) std::abort();
    }
    auto t = open_ours(c, c.ours_exclusive, Mode::exclusive);
    state.ResumeTiming();
    if (!t->pack()) std::abort();
  }
}

void pack_sqlite(benchmark::State& state, const Sqlite& side) {
  for (auto _ : state) {
    state.PauseTiming();
    sqlite3* db = open_sqlite(side);
    check(sqlite3_exec(db, "UPDATE imp01 SET deleted = 1 WHERE rowid % 10 = 0", nullptr, nullptr,
                       nullptr),
          db);
    state.ResumeTiming();
    check(
        sqlite3_exec(db, "DELETE FROM imp01 WHERE deleted = 1; VACUUM;", nullptr, nullptr, nullptr),
        db);
    sqlite3_close(db);
  }
}

// Prints the benchmarks as usual and, at the end, each of ours against SQLite: with
// repetitions, the ratio of each repetition to the same repetition of the other side
// (min / median / max), which with --benchmark_enable_random_interleaving were run
// among each other.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      std::string name = r.benchmark_name();
      seconds_[name.substr(0, name.find('/'))].push_back(r.GetAdjustedRealTime() / 1e9);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf(
        "\nours / the other side (SQLite in WAL mode, SQLite with its rollback journal; a "
        "chunked read for natural), real time; with repetitions min / median / max of the "
        "ratios of each repetition:\n");
    for (const auto& [base, times] : seconds_) {
      if (base.rfind("ours_", 0) != 0) continue;
      std::string op = base.substr(5);
      auto cut = op.find('_');  // append_blank_shared is an append too
      std::string plain = cut == std::string::npos ? op : op.substr(0, cut);
      std::string line;
      struct Side {
        std::string prefix;
        const char* label;
      };
      for (const Side& side : {Side{"sqlite_", "WAL"}, Side{"rollback_", "rollback journal"},
                               Side{"read_", "chunked read"}}) {
        auto other = seconds_.find(side.prefix + plain);
        if (other == seconds_.end()) continue;
        std::vector<double> ratios;
        for (std::size_t i = 0; i < times.size() && i < other->second.size(); ++i)
          if (other->second[i] > 0) ratios.push_back(times[i] / other->second[i]);
        if (ratios.empty()) continue;
        std::sort(ratios.begin(), ratios.end());
        char cell[96];
        if (ratios.size() == 1)
          std::snprintf(cell, sizeof cell, " %6.2f (%s)", ratios[0], side.label);
        else
          std::snprintf(cell, sizeof cell, " %.2f / %.2f / %.2f (%s)", ratios.front(),
                        ratios[ratios.size() / 2], ratios.back(), side.label);
        line += cell;
      }
      if (!line.empty()) std::printf("  %-22s%s\n", op.c_str(), line.c_str());
    }
  }

 private:
  std::map<std::string, std::vector<double>> seconds_;
};

// The whole process of a natural walk of a table (--scan PATH): opened shared, every row
// in file order, one field per row, as bench/quiet_run.sh times it against cat.
int scan_whole(const char* path) {
  kv::dbf::Error error;
  auto t = Table::open(path, Mode::shared, error);
  if (!t) {
    std::fprintf(stderr, "%s\n", error.message.c_str());
    return 1;
  }
  const int field = t->field_index("I13_01");
  double total = 0;
  long rows = 0;
  if (!t->go_top()) return 1;
  while (!t->eof()) {
    total += t->field(field).as_number();
    ++rows;
    if (!t->skip(1)) return 1;
  }
  std::printf("%ld rows, %.2f\n", rows, total);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--scan") return scan_whole(argv[2]);
  Context c;
  // KV_BENCH_KEEP: the folder to work in, kept at the end (bench/quiet_run.sh scans its
  // table again as a whole process).
  const char* keep = std::getenv("KV_BENCH_KEEP");
  std::string base = (std::filesystem::temp_directory_path() / "kvbench-XXXXXX").string();
  std::vector<char> name(base.begin(), base.end());
  name.push_back('\0');
  if (keep && *keep) {
    std::filesystem::create_directories(keep);
    c.folder = keep;
  } else if (!mkdtemp(name.data())) {
    return 1;
  } else {
    c.folder = name.data();
  }
  c.fields = totals_structure(c.names);
  int record = 1;
  for (const auto& f : c.fields) record += f.type == 'D' ? 8 : f.type == 'L' ? 1 : f.width;
  if (c.fields.size() != 178 || record != 2631) {
    std::fprintf(stderr, "structure: %zu fields, %d bytes (178 and 2631 expected)\n",
                 c.fields.size(), record);
    return 1;
  }
  c.ours_shared = c.folder + "/shared.dbf";
  c.ours_exclusive = c.folder + "/exclusive.dbf";
  const Sqlite wal{.path = c.folder + "/imp01.sqlite", .wal = true};
  const Sqlite rollback{.path = c.folder + "/rollback.sqlite", .wal = false};
  std::mt19937 random(2024);
  for (int i = 0; i < kRows; ++i)
    c.seek_keys.push_back(cpf_of_row(static_cast<int>(random() % kRows)));

  auto reg = [&](const char* label, auto fn) {
    benchmark::RegisterBenchmark(label, fn)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  };
  reg("ours_append_shared", [&](benchmark::State& s) { append_ours(s, c, Mode::shared); });
  reg("ours_append_exclusive", [&](benchmark::State& s) { append_ours(s, c, Mode::exclusive); });
  reg("ours_append_blank_shared",
      [&](benchmark::State& s) { append_ours(s, c, Mode::shared, Fill::blank_first); });
  reg("sqlite_append", [&](benchmark::State& s) { append_sqlite(s, c, wal); });
  reg("rollback_append", [&](benchmark::State& s) { append_sqlite(s, c, rollback); });
  reg("ours_seek_shared", [&](benchmark::State& s) { seek_ours(s, c, Mode::shared); });
  reg("ours_seek_exclusive", [&](benchmark::State& s) { seek_ours(s, c, Mode::exclusive); });
  reg("sqlite_seek", [&](benchmark::State& s) { seek_sqlite(s, c, wal); });
  reg("rollback_seek", [&](benchmark::State& s) { seek_sqlite(s, c, rollback); });
  reg("ours_open_shared", [&](benchmark::State& s) { opening_ours(s, c, Mode::shared); });
  reg("sqlite_open", [&](benchmark::State& s) { opening_sqlite(s, c, wal); });
  reg("rollback_open", [&](benchmark::State& s) { opening_sqlite(s, c, rollback); });
  reg("ours_scan_shared", [&](benchmark::State& s) { scan_ours(s, c, Mode::shared); });
  reg("ours_scan_exclusive", [&](benchmark::State& s) { scan_ours(s, c, Mode::exclusive); });
  reg("sqlite_scan", [&](benchmark::State& s) { scan_sqlite(s, wal); });
  reg("rollback_scan", [&](benchmark::State& s) { scan_sqlite(s, rollback); });
  reg("ours_update_shared", [&](benchmark::State& s) { update_ours(s, c, false); });
  reg("sqlite_update", [&](benchmark::State& s) { update_sqlite(s, c, wal, false); });
  reg("rollback_update", [&](benchmark::State& s) { update_sqlite(s, c, rollback, false); });
  reg("ours_flushedupdate_shared", [&](benchmark::State& s) { update_ours(s, c, true); });
  reg("sqlite_flushedupdate", [&](benchmark::State& s) { update_sqlite(s, c, wal, true); });
  reg("rollback_flushedupdate", [&](benchmark::State& s) { update_sqlite(s, c, rollback, true); });
  reg("ours_natural_shared", [&](benchmark::State& s) { natural_ours(s, c, Mode::shared); });
  reg("ours_natural_exclusive", [&](benchmark::State& s) { natural_ours(s, c, Mode::exclusive); });
  reg("read_natural", [&](benchmark::State& s) { natural_read(s, c); });
  reg("ours_pack_exclusive", [&](benchmark::State& s) { pack_ours(s, c); });
  reg("sqlite_pack", [&](benchmark::State& s) { pack_sqlite(s, wal); });
  reg("rollback_pack", [&](benchmark::State& s) { pack_sqlite(s, rollback); });

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::error_code ignored;
  if (!keep || !*keep) std::filesystem::remove_all(c.folder, ignored);
  return 0;
}
