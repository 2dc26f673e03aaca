// The export of a batch: 1,000 declarations of a folder of 10,000 taxpayers, each loaded
// into its working copies (no page), recomputed, written as the authority's document
// (assembled, checked well-formed, copied into the authority's folder) and given its
// companion by a stand-in hash tool that returns at once, run while the next declaration
// is loaded, as the menu's batch sends run it. The three steps are timed
// apart, so the figure says where the time goes. Beside it, the menu's batch send of the
// same 1,000 (the progress box, the preparation's checks and the box of each declaration
// sent, answered by a key typed ahead): the program's own time on the menu's path.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "bench/office.h"
#include "bench/tiny.h"
#include "export/batch.h"
#include "export/export.h"
#include "rt/named.h"
#include "rt/runtime.h"
#include "storage/catalogue.h"
#include "storage/structures.h"
#include "sys/process.h"
#include "tax/calc.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/paths.h"
#include "workspace/copies.h"
#include "workspace/declaration.h"

namespace {

using kv::Value;
using Clock = std::chrono::steady_clock;

const int kFolder = bench::sized(10000, 40);
const int kDeclarations = bench::sized(1000, 4);
constexpr int kBatchMenuCode = 62;

// Seconds of each step; of the writing, also apart: the assembly run ahead while the
// transfer before ends (assemble_ahead, up to its end or its first box), the wait at the
// settle for the transfer before (the copy's forcing and the hash tool's run past this
// load and assembly), the rest of the assembly (GERAR) and the copy into the authority's
// folder handed to the work thread (DISQUETE).
struct Split {
  double load = 0, chain = 0, write = 0, ahead = 0, assembly = 0, settle = 0, copy = 0;
};

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The stand-in hash tool: writes the companion beside the document it is given.
std::filesystem::path stand_in_tool(const std::filesystem::path& folder) {
  const std::filesystem::path tool = folder / "ihash-stand-in.sh";
  std::ofstream(tool) << "#!/bin/sh\n: > \"${3%.xml}.conf\"\n";
  std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
  return tool;
}

// The municipality tables the program ships, in the program folder: the second one empty,
// the first with as many municipalities as the country has, so the look-up of each
// taxpayer's code seeks in a table of its real size.
void shipped_municipalities() {
  const std::string program = kv::native_path(kv::text_value("ARQDEF"));
  for (const auto& [stem, rows] : {std::pair{"TABMUNI", 5570}, std::pair{"TAB_MUNI", 0}}) {
    const std::string path = program + "/" + stem + ".DBF";
    kv::dbf::Error error;
    if (!kv::dbf::Table::create(path, kv::shipped_structure(stem)->fields, error))
      throw std::runtime_error(error.message);
    auto t = kv::dbf::Table::open(path, kv::dbf::Mode::exclusive, error);
    if (!t) throw std::runtime_error(error.message);
    for (int i = 0; i < rows; ++i)
      if (!t->append_blank() || !t->put("NOMEMUNI", Value("MUNICIPIO " + std::to_string(i))) ||
          !t->put("UNIFED", Value("SP")) || !t->put("NROMUNI", Value(kv::STRZERO(i, 4))))
        throw std::runtime_error(t->error().message);
    if (!t->commit()) throw std::runtime_error(t->error().message);
  }
}

bool one_declaration(int i, kv::BatchTables& tables, Split& split) {
  kv::Declaration d(kBatchMenuCode);
  const std::string cpf = bench::cpf_of(i);
  d.put("CPF", Value(cpf));
  kv::dbf::Table* master = kv::open_master();
  if (!master) return false;
  kv::seek_found(*master, Value(cpf));
  kv::Notices notices;
  auto start = Clock::now();
  if (!kv::load_declaration(1, tables, notices)) return false;
  split.load += seconds_since(start);
  start = Clock::now();
  (void)kv::recompute(kv::Change::whole);
  split.chain += seconds_since(start);
  // As the menu's batch sends: the document is assembled while the transfer before ends.
  start = Clock::now();
  kv::assemble_ahead();
  const double ahead = seconds_since(start);
  split.write += ahead;
  split.ahead += ahead;
  // In a batch's overlap, the transfer before ends here: its hash tool ran during this load.
  start = Clock::now();
  kv::settle_transfer();
  const double settled = seconds_since(start);
  split.write += settled;
  split.settle += settled;
  start = Clock::now();
  bool written = false;
  try {
    written = kv::GERAR();
    split.assembly += seconds_since(start);
    const auto copied = Clock::now();
    written = written && kv::DISQUETE();
    split.copy += seconds_since(copied);
  } catch (const std::exception&) {
    // A question or notice of the export waits for a key a batch without a user has not
    // got: show what it asked.
    std::fprintf(stderr, "%s\n", kv::RT().terminal->dump().c_str());
    throw;
  }
  split.write += seconds_since(start);
  kv::drop_document_ahead();
  d.close_copies();
  return written;
}

// The office of both benchmarks, with the municipality tables, and a fresh authority's
// folder (with the stand-in tool) for one benchmark's run.
bench::Office& office() {
  static bench::Office office(kFolder, true);
  static const bool shipped = (shipped_municipalities(), true);
  benchmark::DoNotOptimize(shipped);
  return office;
}

// The authority's folders of the runs, removed when the program ends: a run never starts
// right after the one before freed its thousands of files, whose inodes a file system
// without a journal (ext4) passes over, as recently freed, at every file it creates for a
// while after (the hash tool's companion file among them).
struct Folders {
  std::vector<std::filesystem::path> made;
  ~Folders() {
    std::error_code ec;
    for (const auto& folder : made) std::filesystem::remove_all(folder, ec);
  }
};
Folders& folders() {
  static Folders all;
  return all;
}

std::filesystem::path authority_folder(const char* which) {
  const std::filesystem::path authority =
      std::filesystem::temp_directory_path() /
      ("kv-export-bench-" + std::string(which) + "-" + std::to_string(getpid()) + "-" +
       std::to_string(folders().made.size()));
  std::filesystem::create_directories(authority);
  folders().made.push_back(authority);
  setenv("KV_JAVA", stand_in_tool(authority).c_str(), 1);
  setenv("KV_IHASH_JAR", (authority / "IHash.jar").c_str(), 1);
  kv::put_value("LOCIRPF", Value(authority.string() + "/"));
  return authority;
}

void BM_ExportBatch(benchmark::State& state) {
  office();
  const std::filesystem::path authority = authority_folder("driver");
  Split split;
  for (auto _ : state) {
    // As the menu's batch sends: the documents flushed to the disk once at the end.
    kv::ExportBatch batch;
    kv::BatchTables tables;
    // As the menu's batch sends: each hash tool runs while the next declaration loads.
    bool failed = false;
    kv::TransferOverlap overlap([&](bool sent) { failed = failed || !sent; });
    for (int n = 0; n < kDeclarations; ++n)
      if (!one_declaration(n * (kFolder / kDeclarations), tables, split)) {
        state.SkipWithError("an export failed");
        return;
      }
    const auto start = Clock::now();
    if (!batch.finish()) state.SkipWithError("the batch's flush failed");
    split.write += seconds_since(start);
    if (failed) state.SkipWithError("an export failed");
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["load_s"] = split.load / runs;
  state.counters["chain_s"] = split.chain / runs;
  state.counters["write_s"] = split.write / runs;
  state.counters["ahead_s"] = split.ahead / runs;
  state.counters["assembly_s"] = split.assembly / runs;
  state.counters["settle_s"] = split.settle / runs;
  state.counters["copy_s"] = split.copy / runs;
}
BENCHMARK(BM_ExportBatch)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3);

// The floor of the same 1,000 exports on this machine: only the steps every export must
// take on the disk and with the hash tool, for a document of the size the office's
// declarations give. Each document written over in the work folder, copied into the
// authority's folder under a scratch name, forced, renamed into its name, and the
// stand-in tool run on it and waited for, as the batch does; the folder forced at the
// end. Nothing is loaded, computed or assembled.
void BM_ExportFloor(benchmark::State& state) {
  office();
  const std::filesystem::path authority = authority_folder("floor");
  // One real export gives the document's bytes.
  std::string document;
  {
    kv::ExportBatch batch;
    kv::BatchTables tables;
    Split split;
    if (!one_declaration(0, tables, split) || !batch.finish()) {
      state.SkipWithError("the export of the sample failed");
      return;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(authority))
      if (entry.path().extension() == ".xml" || entry.path().extension() == ".XML") {
        std::ifstream in(entry.path(), std::ios::binary);
        document.assign(std::istreambuf_iterator<char>(in), {});
        break;
      }
  }
  if (document.empty()) {
    state.SkipWithError("the sample export wrote no document");
    return;
  }
  const std::filesystem::path work = authority / "work";
  const std::filesystem::path out = authority / "floor";
  std::filesystem::create_directories(work);
  std::filesystem::create_directories(out);
  const auto write_whole = [&](const std::string& path, bool forced) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    bool good =
        fd >= 0 &&
        ::write(fd, document.data(), document.size()) == static_cast<ssize_t>(document.size()) &&
        (!forced || ::fdatasync(fd) == 0);
    if (fd >= 0) good = ::close(fd) == 0 && good;
    return good;
  };
  const auto write_over = [&](const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    bool good =
        fd >= 0 &&
        ::write(fd, document.data(), document.size()) == static_cast<ssize_t>(document.size()) &&
        ::ftruncate(fd, static_cast<off_t>(document.size())) == 0;
    if (fd >= 0) good = ::close(fd) == 0 && good;
    return good;
  };
  const std::string tool = std::getenv("KV_JAVA");
  const std::string jar = std::getenv("KV_IHASH_JAR");
  kv::sys::RunOptions options;
  options.capture = true;
  options.time_limit_seconds = 60;
  for (auto _ : state) {
    for (int n = 0; n < kDeclarations; ++n) {
      const std::string name = (out / ("DOC" + std::to_string(n) + ".xml")).string();
      const std::string scratch = (out / (".kvtmp" + std::to_string(n))).string();
      // The work folder's document is written over in place, as the export writes it.
      const std::string draft = (work / "DOC.xml").string();
      if (!write_over(draft) || !write_whole(scratch, true) ||
          ::rename(scratch.c_str(), name.c_str()) != 0) {
        state.SkipWithError("a document could not be written");
        return;
      }
      const kv::sys::RunResult r = kv::sys::run_program({tool, "-jar", jar, name}, options);
      if (r.status != kv::sys::RunStatus::finished) {
        state.SkipWithError("the stand-in tool did not run");
        return;
      }
    }
    const int fd = ::open(out.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) state.SkipWithError("the folder could not be forced");
    if (fd >= 0) ::close(fd);
  }
  state.counters["document_bytes"] = static_cast<double>(document.size());
}
BENCHMARK(BM_ExportFloor)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3);

void BM_MenuBatchExport(benchmark::State& state) {
  bench::Office& o = office();
  const std::filesystem::path authority = authority_folder("menu");
  std::vector<kv::BatchTaxpayer> list;
  const std::vector<kv::BatchTaxpayer> all = kv::batch_taxpayers(false);
  for (int n = 0; n < kDeclarations; ++n)
    list.push_back(all.at(static_cast<std::size_t>(n * (kFolder / kDeclarations))));
  for (auto _ : state) {
    state.PauseTiming();
    // The office's declarations pay more than they receive: each one first asks whether
    // to go on with its cash problem (S), then tells that it was sent (Enter).
    for (int n = 0; n < kDeclarations; ++n) o.device().keys({'S', kv::K_ENTER});
    state.ResumeTiming();
    kv::BatchOutcome outcome;
    try {
      outcome = kv::send_declarations(list, kBatchMenuCode);
    } catch (const std::exception&) {
      // A box more than the keys typed ahead: show what it asked.
      std::fprintf(stderr, "%s\n", kv::RT().terminal->dump().c_str());
      throw;
    }
    if (outcome.sent != kDeclarations || !o.device().script_done()) {
      std::fprintf(stderr, "%d sent; %s\n", outcome.sent,
                   outcome.notes.empty() ? "" : outcome.notes.front().c_str());
      state.SkipWithError("the menu's batch send did not send every declaration");
      return;
    }
  }
}
BENCHMARK(BM_MenuBatchExport)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
