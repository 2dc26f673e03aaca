// The export driver with a stand-in for the authority's hash tool (a small script that
// records how it was called and writes, or does not write, the companion file): the copy
// into the taxpayer's folder, the second run, a failure that puts the earlier export back
// and leaves no folder, a stale companion, a tool that runs out of time, folders that
// cannot take the document, the questions before an export, the output-file messages,
// and the rebuild of the declaration index over a fixture folder of the authority's
// program with links and odd names in it.
#include "export/export.h"
#include "storage/output_file.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "dbf/workspace.h"
#include "export/doc_identification.h"
#include "export/document.h"
#include "export/hashtool.h"
#include "rt/date.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/locks.h"
#include "storage/tables.h"
#include "sys/process.h"
#include "sys/test_support.h"
#include "tax/tax_test_support.h"
#include "term/keys.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using sys::testing::read_text;
using sys::testing::write_text;
using testing::EnvSetting;
using testing::kTaxpayer;

const fs::path kFixtures = fs::path(KV_SOURCE_DIR) / "tests/export/fixtures";
const fs::path kExpected = fs::path(KV_SOURCE_DIR) / "tests/export/expected";

// Records "working folder|arguments" per call, then by the word in its "mode" file: ok
// writes the companion, never does not, second writes it from the second call on, slow
// outlives any time limit.
constexpr const char* kStandIn = R"(#!/bin/sh
here=$(dirname "$0")
echo "$(pwd)|$*" >> "$here/calls"
calls=$(wc -l < "$here/calls" | tr -d ' ')
mode=$(cat "$here/mode")
file="$3"
case "$mode" in
  never) echo "arquivo recusado"; exit 1 ;;
  second) [ "$calls" -ge 2 ] || exit 1 ;;
  slow) sleep 30 ;;
esac
echo "hash de $file"
: > "${file%.xml}.conf"
)";

class ExportDriver : public ::testing::Test, public testing::TaxFixture {
 protected:
  fs::path authority = root / "irpf";
  fs::path tool = root / "ferramenta";
  EnvSetting java_env{"KV_JAVA", (tool / "java").string()};
  EnvSetting jar_env{"KV_IHASH_JAR", (tool / "IHash.jar").string()};
  EnvSetting seconds_env{"KV_IHASH_SEGUNDOS", "20"};

  ExportDriver() {
    fs::create_directories(authority);
    fs::create_directories(tool);
    write_text((tool / "java").string(), kStandIn);
    ::chmod((tool / "java").c_str(), 0755);
    write_text((tool / "IHash.jar").string(), "stand-in jar");
    hash_tool("ok");
    auto& vars = RT().vars;
    vars.assign("LOCIRPF", Value(folder_text(authority)), Where::program);
    vars.assign("NOMECONTR", Value("MARIA DA SILVA"), Where::program);
    decl->put("NOMECONTR", Value("MARIA DA SILVA"));
  }

  void hash_tool(const std::string& mode) { write_text((tool / "mode").string(), mode); }
  std::vector<std::string> calls() const {
    std::vector<std::string> lines;
    std::istringstream in(read_text((tool / "calls").string()));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  fs::path cpf_folder() const { return authority / kTaxpayer; }
  fs::path document() const { return cpf_folder() / (std::string(kTaxpayer) + "-0000000000.xml"); }
  fs::path companion() const {
    return cpf_folder() / (std::string(kTaxpayer) + "-0000000000.conf");
  }
  fs::path backup() const { return cpf_folder() / (std::string(kTaxpayer) + "-0000000000.BKP"); }
  // The temporary document as GERAR leaves it.
  void temporary(const std::string& text) { write_text(native_path(temporary_document()), text); }
  void earlier_export(const std::string& xml, const std::string& conf) {
    fs::create_directories(cpf_folder());
    write_text(document().string(), xml);
    write_text(companion().string(), conf);
  }
  std::vector<std::string> files_in(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string hash_log() const { return read_text(hash_log_file()); }
};

// The driver's own check of a text written to a file.
void well_formed(const std::string& text) {
  sys::testing::TempFolder tmp;
  write_text(tmp / "doc.xml", text);
  const std::optional<std::string> fault = document_fault(tmp / "doc.xml");
  EXPECT_FALSE(fault.has_value()) << *fault;
}

constexpr const char* kDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<classe xmlns=\"urn:kv\">"
    "<copiaIdentificador cpf=\"123.456.789-09\"/></classe>";

TEST_F(ExportDriver, DocumentGoesIntoTheTaxpayersFolderWithItsCompanion) {
  temporary(kDocument);
  fs::create_directories(cpf_folder());
  write_text(backup().string(), "copia antiga");
  ASSERT_TRUE(DISQUETE()) << last_box();
  EXPECT_EQ(read_text(document().string()), kDocument);
  EXPECT_TRUE(fs::exists(companion()));
  EXPECT_FALSE(fs::exists(backup()));  // a backup of the authority's program goes
  // The tool ran once, in the jar's folder, on the document's full path.
  const auto runs = calls();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0],
            tool.string() + "|-jar " + (tool / "IHash.jar").string() + " " + document().string());
  EXPECT_NE(hash_log().find("terminou com o código 0, arquivo .conf criado"), std::string::npos)
      << hash_log();
  EXPECT_NE(hash_log().find("hash de " + document().string()), std::string::npos);
  EXPECT_EQ(files_in(cpf_folder()),
            (std::vector<std::string>{std::string(kTaxpayer) + "-0000000000.conf",
                                      std::string(kTaxpayer) + "-0000000000.xml"}));
}

TEST_F(ExportDriver, SecondRunThatMakesTheCompanionCountsAsSuccess) {
  hash_tool("second");
  temporary(kDocument);
  ASSERT_TRUE(DISQUETE()) << last_box();
  EXPECT_EQ(calls().size(), 2u);
  EXPECT_TRUE(fs::exists(companion()));
}

// The earlier export is set aside while the new one is tried, so its companion cannot
// pass for the new document's; after the failure it is back as it was.
TEST_F(ExportDriver, FailedRunPutsTheEarlierExportBack) {
  hash_tool("never");
  earlier_export("<classe>anterior</classe>", "conf anterior");
  temporary(kDocument);
  device.key(K_ENTER);
  EXPECT_FALSE(DISQUETE());
  EXPECT_TRUE(last_box().starts_with("A declaração não foi transferida")) << last_box();
  EXPECT_NE(last_box().find(authority.string()), std::string::npos) << last_box();
  EXPECT_EQ(calls().size(), 2u);  // the second run of the same command
  EXPECT_EQ(read_text(document().string()), "<classe>anterior</classe>");
  EXPECT_EQ(read_text(companion().string()), "conf anterior");
  EXPECT_EQ(files_in(cpf_folder()).size(), 2u);  // nothing set aside is left over
  EXPECT_NE(hash_log().find("terminou com o código 1, sem arquivo .conf"), std::string::npos);
  EXPECT_NE(hash_log().find("arquivo recusado"), std::string::npos);
}

// In an overlap DISQUETE leaves the tool running and returns at once; the settle then
// ends the transfer as DISQUETE alone would have: its outcome, the tool's second run, the
// earlier export forgotten or put back, the log, the box of a failure.
TEST_F(ExportDriver, AnOverlappedTransferEndsAtItsSettleAsAloneItWould) {
  struct Case {
    const char* mode;
    bool sent;
    std::size_t runs;
  };
  for (const Case& c : {Case{"ok", true, 1}, Case{"second", true, 2}, Case{"never", false, 2}}) {
    SCOPED_TRACE(c.mode);
    fs::remove_all(cpf_folder());
    fs::remove(tool / "calls");
    hash_tool(c.mode);
    earlier_export("<classe>anterior</classe>", "conf anterior");
    clear_box();
    std::vector<bool> outcomes;
    {
      TransferOverlap overlap([&](bool sent) { outcomes.push_back(sent); });
      temporary(kDocument);
      ASSERT_TRUE(DISQUETE()) << last_box();
      EXPECT_TRUE(transfer_pending());
      EXPECT_TRUE(outcomes.empty());
      EXPECT_EQ(last_box(), "");  // nothing told before the settle
      if (!c.sent) device.key(K_ENTER);
      settle_transfer();
      EXPECT_FALSE(transfer_pending());
      EXPECT_EQ(outcomes, std::vector<bool>{c.sent});
      settle_transfer();  // nothing more to settle
      EXPECT_EQ(outcomes.size(), 1u);
    }
    EXPECT_EQ(calls().size(), c.runs);
    EXPECT_TRUE(device.script_done());
    if (c.sent) {
      EXPECT_EQ(read_text(document().string()), kDocument);
      EXPECT_TRUE(fs::exists(companion()));
    } else {
      EXPECT_TRUE(last_box().starts_with("A declaração não foi transferida")) << last_box();
      EXPECT_EQ(read_text(document().string()), "<classe>anterior</classe>");
      EXPECT_EQ(read_text(companion().string()), "conf anterior");
    }
    EXPECT_EQ(files_in(cpf_folder()).size(), 2u);  // nothing set aside is left over
    EXPECT_NE(hash_log().find(c.sent ? "arquivo .conf criado" : "sem arquivo .conf"),
              std::string::npos);
  }
  // An overlap that ends with a transfer pending settles it; so does the next DISQUETE.
  hash_tool("ok");
  std::vector<bool> outcomes;
  {
    TransferOverlap overlap([&](bool sent) { outcomes.push_back(sent); });
    temporary(kDocument);
    ASSERT_TRUE(DISQUETE());
    temporary(kDocument);
    ASSERT_TRUE(DISQUETE());
    EXPECT_EQ(outcomes, std::vector<bool>{true});
  }
  EXPECT_EQ(outcomes, (std::vector<bool>{true, true}));
  EXPECT_FALSE(transfer_pending());

  // An overlap left by an exception still ends its transfer, without a box: the handler of
  // the exception has the screen next.
  hash_tool("never");
  earlier_export("<classe>anterior</classe>", "conf anterior");
  clear_box();
  outcomes.clear();
  try {
    TransferOverlap overlap([&](bool sent) { outcomes.push_back(sent); });
    temporary(kDocument);
    ASSERT_TRUE(DISQUETE());
    throw std::runtime_error("falha no lote");
  } catch (const std::runtime_error&) {}
  EXPECT_EQ(outcomes, std::vector<bool>{false});
  EXPECT_EQ(last_box(), "");
  EXPECT_EQ(read_text(document().string()), "<classe>anterior</classe>");
  EXPECT_EQ(read_text(companion().string()), "conf anterior");
  EXPECT_FALSE(transfer_pending());
}

// The well-formedness check runs beside the copy: a document it refuses is never put in
// place, alone or in a batch (whose copy is forced while the check runs), the tool never
// runs on it and the earlier export stays; a good one checked the same way goes in.
TEST_F(ExportDriver, ADocumentItsCheckRefusesIsNeverPutInPlace) {
  for (const bool in_batch : {false, true}) {
    SCOPED_TRACE(in_batch ? "in a batch" : "alone");
    earlier_export("<classe>anterior</classe>", "conf anterior");
    temporary("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<classe><a b=\"1\"></classe>");
    std::optional<ExportBatch> batch;
    if (in_batch) batch.emplace();
    start_document_check();
    device.key(K_ENTER);
    EXPECT_FALSE(DISQUETE());
    EXPECT_TRUE(last_box().starts_with("O documento da declaração gerado não é um XML válido"))
        << last_box();
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(read_text(document().string()), "<classe>anterior</classe>");
    EXPECT_EQ(read_text(companion().string()), "conf anterior");
    EXPECT_EQ(files_in(cpf_folder()).size(), 2u);  // no copy left beside them

    temporary(kDocument);
    start_document_check();
    ASSERT_TRUE(DISQUETE()) << last_box();
    EXPECT_EQ(read_text(document().string()), kDocument);
    if (batch) {
      EXPECT_TRUE(batch->finish());
    }
    fs::remove_all(cpf_folder());
    fs::remove(tool / "calls");
  }
}

TEST_F(ExportDriver, FailedFirstExportLeavesNoFolder) {
  hash_tool("never");
  temporary(kDocument);
  device.key(K_ENTER);
  EXPECT_FALSE(DISQUETE());
  EXPECT_FALSE(fs::exists(cpf_folder()));
}

// A companion without its document (left by a program that stopped half-way) is no
// export: it goes, and a run that makes none is a failure.
TEST_F(ExportDriver, StaleCompanionNeverMeansSuccess) {
  hash_tool("never");
  fs::create_directories(cpf_folder());
  write_text(companion().string(), "velho");
  temporary(kDocument);
  device.key(K_ENTER);
  EXPECT_FALSE(DISQUETE());
  EXPECT_FALSE(fs::exists(companion()));
  EXPECT_FALSE(fs::exists(document()));
}

TEST_F(ExportDriver, ToolThatRunsOutOfTimeIsEnded) {
  EnvSetting quick{"KV_IHASH_SEGUNDOS", "0.2"};
  hash_tool("slow");
  temporary(kDocument);
  device.key(K_ENTER);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(DISQUETE());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_NE(hash_log().find("interrompido depois de"), std::string::npos) << hash_log();
  EXPECT_FALSE(fs::exists(cpf_folder()));
}

TEST_F(ExportDriver, MissingJavaIsAFailureWithItsReason) {
  EnvSetting java{"KV_JAVA", "kv-no-such-java-anywhere"};
  temporary(kDocument);
  device.key(K_ENTER);
  EXPECT_FALSE(DISQUETE());
  EXPECT_NE(last_box().find("Verifique também se o JAVA está instalado"), std::string::npos);
  EXPECT_NE(hash_log().find("Programa não encontrado"), std::string::npos) << hash_log();
}

// Without the authority's jar no run makes a companion: the box names the jar and the
// folder it was looked for in, not Java, which is there.
TEST_F(ExportDriver, MissingJarIsNamedWithTheFolderItWasLookedFor) {
  fs::remove(tool / "IHash.jar");
  hash_tool("never");
  temporary(kDocument);
  device.key(K_ENTER);
  EXPECT_FALSE(DISQUETE());
  EXPECT_NE(last_box().find("Não foi encontrado o arquivo IHash.jar"), std::string::npos)
      << last_box();
  EXPECT_NE(last_box().find(tool.string()), std::string::npos) << last_box();
  EXPECT_EQ(last_box().find("JAVA"), std::string::npos) << last_box();
  EXPECT_FALSE(fs::exists(cpf_folder()));
}

// A batch's hand-overs each put their document in place only once it is written whole:
// a batch ended by kill -9 at any moment leaves at the document's name nothing (the
// earlier export set aside, which the next export brings back) or one of the versions
// exported, byte for byte, never a part of one; and a batch that ends flushes what it
// wrote and leaves every document in place with its companion.
TEST_F(ExportDriver, ABatchStoppedByKillLeavesOnlyWholeDocuments) {
  // Versions of four megabytes, each told apart by its first line.
  auto version = [](int n) {
    return std::string(kDocument).insert(40, "<!-- versao " + std::to_string(n) + " -->") +
           std::string(4 << 20, ' ');
  };
  // Stopped at moments after its first document was put in place.
  for (int stop_ms : {0, 5, 12, 20, 31, 45, 60}) {
    SCOPED_TRACE("stopped after " + std::to_string(stop_ms) + " ms");
    fs::remove_all(cpf_folder());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ExportBatch batch;
      for (int n = 0;; ++n) {
        temporary(version(n));
        if (!DISQUETE()) ::_exit(2);
      }
    }
    for (int wait = 0; wait < 2000 && !fs::exists(document()); ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(stop_ms));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the batch ended by itself: " << status;
    if (!fs::exists(document())) continue;  // stopped with the earlier export set aside
    const std::string text = read_text(document().string());
    const std::size_t mark = text.find("<!-- versao ");
    ASSERT_NE(mark, std::string::npos) << text.size() << " bytes at the document's name";
    const int n = std::atoi(text.c_str() + mark + 12);
    EXPECT_EQ(text, version(n)) << "version " << n << " is not whole";
  }
  // A batch that runs to its end.
  fs::remove_all(cpf_folder());
  {
    ExportBatch batch;
    for (int n = 0; n < 3; ++n) {
      temporary(version(n));
      ASSERT_TRUE(DISQUETE()) << last_box();
    }
    EXPECT_TRUE(batch.finish());
  }
  EXPECT_EQ(read_text(document().string()), version(2));
  EXPECT_EQ(files_in(cpf_folder()),
            (std::vector<std::string>{std::string(kTaxpayer) + "-0000000000.conf",
                                      std::string(kTaxpayer) + "-0000000000.xml"}));
}

// An export that ended half-way left the earlier one aside: the next export keeps it,
// and a failure of that one still leaves it in place.
TEST_F(ExportDriver, EarlierExportLeftAsideComesBack) {
  fs::create_directories(cpf_folder());
  write_text(document().string() + ".anterior", "<classe>anterior</classe>");
  write_text(companion().string() + ".anterior", "conf anterior");
  write_text(document().string(), "<classe>cort");  // the copy that was cut off
  hash_tool("never");
  temporary(kDocument);
  device.key(K_ENTER);
  EXPECT_FALSE(DISQUETE());
  EXPECT_EQ(read_text(document().string()), "<classe>anterior</classe>");
  EXPECT_EQ(read_text(companion().string()), "conf anterior");
  EXPECT_EQ(files_in(cpf_folder()).size(), 2u);
}

// Without the CPF's eleven digits there is no folder to name: nothing is written.
TEST_F(ExportDriver, IncompleteCpfWritesNothing) {
  decl->put("CPF", Value("123"));
  device.key(K_ENTER);
  EXPECT_FALSE(PREPARA());
  EXPECT_TRUE(last_box().starts_with("CPF do contribuinte incompleto")) << last_box();
  EXPECT_FALSE(fs::exists(native_path(temporary_document())));
  EXPECT_TRUE(files_in(authority).empty());
}

// An authority folder that is missing, or where no folder can be made, is named in the
// message; nothing is written anywhere.
TEST_F(ExportDriver, FolderThatCannotBeCreatedIsNamed) {
  RT().vars.assign("LOCIRPF", Value(folder_text(root / "nao-existe" / "dados")), Where::program);
  temporary(kDocument);
  device.key(K_ENTER);
  EXPECT_FALSE(DISQUETE());
  EXPECT_TRUE(last_box().starts_with("Problemas ao criar a pasta indicada abaixo")) << last_box();
  EXPECT_NE(last_box().find((root / "nao-existe" / "dados" / kTaxpayer).string()),
            std::string::npos)
      << last_box();
  EXPECT_TRUE(calls().empty());
}

// Runs `body` as the unprivileged user "nobody" when the tests run as root (to whom every
// folder is writable), in a child process that hands back what `body` returns; the test's
// folders become that user's first. As any other user, in this process.
std::string as_unprivileged_user(const fs::path& folders,
                                 const std::function<std::string()>& body) {
  if (::geteuid() != 0) return body();
  const struct passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) return "no user \"nobody\" to run as";
  for (const auto& entry : fs::recursive_directory_iterator(folders))
    static_cast<void>(::lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid));
  static_cast<void>(::lchown(folders.c_str(), nobody->pw_uid, nobody->pw_gid));
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child < 0) return "no fork";
  if (child == 0) {
    ::close(pipe_ends[0]);
    std::string said;
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
        ::setuid(nobody->pw_uid) != 0 || ::geteuid() == 0)
      said = "could not become \"nobody\"";
    else
      said = body();
    static_cast<void>(::write(pipe_ends[1], said.data(), said.size()));
    ::_exit(0);  // nothing of the test's process is ended or flushed twice
  }
  ::close(pipe_ends[1]);
  std::string said;
  char chunk[4096];
  for (ssize_t n; (n = ::read(pipe_ends[0], chunk, sizeof chunk)) > 0;) said.append(chunk, n);
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return said;
}

TEST_F(ExportDriver, ReadOnlyFolderKeepsTheEarlierExport) {
  earlier_export("<classe>anterior</classe>", "conf anterior");
  ::chmod(cpf_folder().c_str(), 0555);
  temporary(kDocument);
  device.key(K_ENTER);
  // The box DISQUETE shows, when it fails; as root the check runs as another user.
  const std::string box = as_unprivileged_user(root, [&] {
    return DISQUETE() ? std::string("DISQUETE wrote into a read-only folder") : last_box();
  });
  ::chmod(cpf_folder().c_str(), 0755);
  EXPECT_TRUE(box.starts_with("Erro! Acesso negado.")) << box;
  EXPECT_NE(box.find(cpf_folder().string()), std::string::npos) << box;
  EXPECT_EQ(read_text(document().string()), "<classe>anterior</classe>");
  EXPECT_TRUE(calls().empty());
}

TEST_F(ExportDriver, OutputFileMessagesNameTheFile) {
  const struct {
    int code;
    const char* first_line;
  } kCases[] = {
      {2, "Erro! Arquivo "},
      {3, "Erro! Caminho não encontrado"},
      {4, "Erro! Muitos arquivos abertos. Confira o Config e Autoexec."},
      {5, "Erro! Acesso negado. Outro terminal usando? "},
      {112, "Erro! Disco cheio."},
      {87, "Erro nro:  87"},
  };
  const std::string file = (root / "saida.xml").string();
  for (const auto& c : kCases) {
    device.key(K_ENTER);
    EXPECT_FALSE(VEJAERRO(c.code, file));
    EXPECT_TRUE(last_box("|").starts_with(c.first_line)) << last_box("|");
    EXPECT_NE(last_box().find(file), std::string::npos) << c.code;
  }
  EXPECT_TRUE(VEJAERRO(0, file));
  // A file in a folder that is not there: "path not found", with the file named.
  device.key(K_ENTER);
  EXPECT_FALSE(ABRE_DISCO((root / "nada" / "saida.xml").string()));
  EXPECT_TRUE(last_box("|").starts_with("Erro! Caminho não encontrado|")) << last_box("|");
}

// Links planted at the names the export writes in the shared folders: the taxpayer's
// document in the authority's folder, its companion, the terminal's temporary document
// in the work folder and the declaration index. Each is refused with a box naming it,
// the export is not reported done, and the file the link points at keeps its bytes.
TEST_F(ExportDriver, LinksPlantedAtItsNamesAreRefused) {
  const fs::path victim = root / "alheio.txt";
  struct Case {
    const char* what;
    std::function<fs::path()> name;
    std::function<bool()> run;
  };
  const Case kCases[] = {
      {"document", [&] { return document(); }, [] { return DISQUETE(); }},
      {"companion", [&] { return companion(); }, [] { return DISQUETE(); }},
      {"temporary document", [] { return fs::path(native_path(temporary_document())); },
       [] { return GERAR(); }},
      {"index", [&] { return authority / "iddeclaracoes.xml"; }, [] { return RECUP_INDICE(0); }},
      {"index companion", [&] { return authority / "iddeclaracoes.conf"; },
       [] { return RECUP_INDICE(0); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(authority);
    fs::create_directories(cpf_folder());
    write_text(victim.string(), "conteudo alheio");
    if (c.name() != fs::path(native_path(temporary_document()))) temporary(kDocument);
    // The index needs a declaration to list: an earlier accepted export.
    if (std::string(c.what).starts_with("index")) earlier_export(kDocument, "conf");
    fs::remove(c.name());
    fs::create_symlink(victim, c.name());
    reset_export_work();
    clear_box();
    for (int i = 0; i < 4; ++i) device.key(K_ENTER);
    EXPECT_FALSE(c.run());
    EXPECT_EQ(read_text(victim.string()), "conteudo alheio");
    EXPECT_TRUE(fs::is_symlink(c.name()));
    EXPECT_NE(last_box().find(c.name().string()), std::string::npos) << last_box();
    EXPECT_NE(last_box().find("link simbólico"), std::string::npos) << last_box();
    if (c.name() == document()) {
      EXPECT_FALSE(fs::exists(companion()));
    }
    fs::remove(c.name());
  }
}

// The temporary document holds the whole declaration: readable by its owner only while it
// exists (an earlier one readable by all is made so when written over), and gone once the
// copy is in place, after one export, a failed one or a batch's end.
TEST_F(ExportDriver, TemporaryDocumentIsOwnerOnlyAndGoesOnceCopied) {
  const std::string scratch = native_path(temporary_document());
  auto bits = [&] {
    struct stat st {};
    return ::lstat(scratch.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
  };
  auto assembled = [&] {
    reset_export_work();
    return GERAR();
  };
  for (int i = 0; i < 8; ++i) device.key(K_ENTER);
  write_text(scratch, "<classe>antiga</classe>");
  ::chmod(scratch.c_str(), 0644);
  {
    ExportBatch batch;
    for (int n = 0; n < 2; ++n) {
      ASSERT_TRUE(assembled()) << last_box();
      EXPECT_EQ(bits(), 0600);
      ASSERT_TRUE(DISQUETE()) << last_box();
      EXPECT_EQ(bits(), 0600) << "a batch writes the one file over";
    }
    EXPECT_TRUE(batch.finish());
  }
  EXPECT_EQ(bits(), -1) << "the batch's end left it";
  ASSERT_TRUE(assembled()) << last_box();
  EXPECT_EQ(bits(), 0600);
  ASSERT_TRUE(DISQUETE()) << last_box();
  EXPECT_EQ(bits(), -1);
  EXPECT_TRUE(fs::exists(document()));
  hash_tool("never");
  ASSERT_TRUE(assembled()) << last_box();
  EXPECT_FALSE(DISQUETE());
  EXPECT_EQ(bits(), -1) << "a failed copy left it";
}

// The files the export writes beside their names never stay behind: the folders list
// only the finished files.
TEST_F(ExportDriver, NothingOfTheWritingIsLeftInTheFolders) {
  temporary(kDocument);
  ASSERT_TRUE(DISQUETE()) << last_box();
  EXPECT_EQ(files_in(cpf_folder()),
            (std::vector<std::string>{std::string(kTaxpayer) + "-0000000000.conf",
                                      std::string(kTaxpayer) + "-0000000000.xml"}));
  for (const auto& e : fs::directory_iterator(work))
    EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();
}

// The hash tool's log is the terminal's own: two stations that share the work folder
// write two logs.
TEST_F(ExportDriver, HashLogIsPerTerminal) {
  temporary(kDocument);
  ASSERT_TRUE(DISQUETE()) << last_box();
  EXPECT_EQ(fs::path(hash_log_file()).filename(), "ihash00.log");
  RT().vars.assign("NUSU", Value("07"), Where::program);
  temporary(kDocument);
  ASSERT_TRUE(DISQUETE()) << last_box();
  EXPECT_EQ(fs::path(hash_log_file()).filename(), "ihash07.log");
  EXPECT_EQ(fs::path(native_path(temporary_document())).filename(), "Decla07.xml");
  EXPECT_NE(read_text((work / "ihash00.log").string()).find("arquivo .conf criado"),
            std::string::npos);
  EXPECT_NE(read_text((work / "ihash07.log").string()).find("arquivo .conf criado"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(work / "ihash.log"));
  RT().vars.assign("NUSU", Value("00"), Where::program);
}

// The check before a document leaves the work folder is strict: what a lenient reader
// would let through (a bare "&", a byte that is not UTF-8, a cut-off end) is refused.
TEST(ExportDocumentCheck, OnlyWellFormedUtf8Passes) {
  const struct {
    const char* text;
    bool good;
  } kCases[] = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<classe a=\"A &amp; B\"/>", true},
      {"<classe a=\"Ação\"/>", true},
      {"<classe a=\"A & B\"/>", false},
      {"<classe a=\"x<y\"/>", false},
      {"<classe a=\"\xE7\"/>", false},  // a single-byte letter, not UTF-8
      {"<classe><item/>", false},
      {"<classe/><classe/>", false},
      {"<classe><a></classe></a>", false},
      {"<classe a=\"&naoexiste;\"/>", false},
      {"", false},
  };
  sys::testing::TempFolder tmp;
  for (const auto& c : kCases) {
    write_text(tmp / "doc.xml", c.text);
    EXPECT_EQ(!document_fault(tmp / "doc.xml").has_value(), c.good) << c.text;
  }
  EXPECT_TRUE(document_fault(tmp / "nao-existe.xml").has_value());
}

// The questions before an export: "N" writes nothing at all.
TEST_F(ExportDriver, DeclinedExportWritesNothing) {
  struct Case {
    const char* name;
    const char* value;
    Value v;
    Value back;
    const char* question;
  };
  const Case kCases[] = {
      {"negative cash balance", "SALDO", Value(-10.0), Value(0.0),
       "ATENÇÃO! Essa declaração NÃO DEVE"},
      {"already delivered", "RECIBOATU", Value("1234567890"), Value(""),
       "ATENÇÃO! Essa declaração já"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    decl->put(c.value, c.v);
    device.key('N');
    EXPECT_FALSE(PREPARA());
    EXPECT_TRUE(last_box().starts_with(c.question)) << last_box();
    decl->put(c.value, c.back);
    EXPECT_FALSE(fs::exists(native_path(temporary_document())));
    EXPECT_TRUE(files_in(authority).empty());
  }
}

// Without the authority's folder the export stops: silently when the final save started
// it, with a message from the transfer menu.
TEST_F(ExportDriver, EmptyAuthorityFolderStops) {
  RT().vars.assign("LOCIRPF", Value(""), Where::program);
  RT().vars.assign("OPCAO_1", Value(11), Where::program);
  clear_box();
  EXPECT_FALSE(PREPARA());
  EXPECT_EQ(last_box(), "");
  RT().vars.assign("OPCAO_1", Value(61), Where::program);
  device.key(K_ENTER);
  EXPECT_FALSE(PREPARA());
  EXPECT_EQ(last_box(), "Preencha em Env Receita o Local onde está o programa da receita");
}

// ---- the document's own pieces

TEST(ExportDocument, EmptyCapitalGainSection) {
  reset_export_work();
  SEMGANHO();
  const std::string zero = "=\"0,00\"";
  const std::string asset_totals =
      " totalImpostoDevidoAnoAtual" + zero + " totalImpostoDiferidoAnosAnteriores" + zero +
      " totalImpostoDiferidoAnosPosteriores" + zero + " totalImpostoPagoBrasil" + zero +
      " totalImpostoPagoExterior" + zero + " totalImpostoReferenteAlienacaoAnoAtual" + zero +
      " totalImpostoTotal" + zero + " totalRendIsentosNaoTributaveisBrasil" + zero +
      " totalRendIsentosNaoTributaveisExterior" + zero + " totalRendSujeitosTributacaoBrasil" +
      zero + " totalRendSujeitosTributacaoExterior" + zero + " totalValorIRF" + zero + "/>";
  const std::string empty_cpf_and_dates =
      " cpf=\"   .   .   -  \" dataFimPermanencia=\"  /  /    \" "
      "dataInicioPermanencia=\"  /  /    \"";
  const std::string general =
      empty_cpf_and_dates + " impostoDevidoAnoAtual" + zero + " impostoDiferidoAnosAnteriores" +
      zero + " impostoDiferidoAnosPosteriores" + zero + " impostoReferenteAlienacaoAnoAtual" +
      zero + " impostoTotal" + zero + " totalImpostoPago" + zero +
      " totalRendIsentosNaoTributaveis" + zero + " totalRendSujeitosTributacao" + zero +
      " valorIRF" + zero + "/>";
  const std::string expected =
      "<gcap><ids tipoItens=\"serpro.ppgd.irpf.gcap.IdDemonstrativoGCAP\"/>"
      "<bensImoveis tipoItens=\"serpro.ppgd.irpf.gcap.alienacao.AlienacaoBemImovel\"" +
      asset_totals + "<bensMoveis tipoItens=\"serpro.ppgd.irpf.gcap.alienacao.AlienacaoBemMovel\"" +
      asset_totals +
      "<pSocietarias tipoItens=\"serpro.ppgd.irpf.gcap.alienacao."
      "AlienacaoParticipacaoSocietaria\" totalImpostoDevidoAnoAtual" +
      zero + " totalImpostoDiferidoAnosAnteriores" + zero + " totalImpostoDiferidoAnosPosteriores" +
      zero + " totalImpostoPago" + zero + " totalImpostoReferenteAlienacaoAnoAtual" + zero +
      " totalImpostoTotal" + zero + " totalRendIsentosNaoTributaveis" + zero +
      " totalRendSujeitosTributacao" + zero + " totalValorIRF" + zero + "/>" +
      "<especie aliquotaMedia=\"0,000000\"" + empty_cpf_and_dates + " ganhoCapitalTotal" + zero +
      " impostoDevido" + zero + " tipoItens=\"serpro.ppgd.irpf.gcap.especie.MoedaAlienada\"/>" +
      "<consolidacoesBrasil tipoItens=\"serpro.ppgd.irpf.gcap.consolidacao.Consolidacao\"/>"
      "<consolidacoesExterior tipoItens=\"serpro.ppgd.irpf.gcap.consolidacao.Consolidacao\"/>"
      "<consolidacaoGeralBrasil" +
      general + " <consolidacaoGeralExterior" + general +
      "<consolidacaoGeralEspecie ganhoCapitalTotal" + zero + " impostoDevido" + zero +
      " tipoItens=\"serpro.ppgd.irpf.gcap.consolidacao.ConsolidacaoEspecie\"/></gcap>";
  EXPECT_EQ(export_work().TXTDECL, expected);
  well_formed(export_work().TXTDECL);
  reset_export_work();
}

// The buffer goes to the open document as UTF-8 and is emptied; with no document open
// (a section writer run alone) it stays buffered.
TEST_F(ExportDriver, FlushWritesTheBufferAsUtf8) {
  reset_export_work();
  export_work().TXTDECL = cp850("<a b=\"Ação\"/>");
  EXPECT_TRUE(flush_document());
  EXPECT_EQ(export_work().TXTDECL, cp850("<a b=\"Ação\"/>"));
  const std::string file = (root / "doc.xml").string();
  ASSERT_TRUE(ABRE_DISCO(file));
  EXPECT_TRUE(flush_document());
  EXPECT_TRUE(export_work().TXTDECL.empty());
  EXPECT_TRUE(close_output());
  EXPECT_EQ(read_text(file), "<a b=\"Ação\"/>");
  reset_export_work();
}

// ---- whole documents of fixture declarations

class WholeDocument : public ExportDriver {
 protected:
  // The identification writer is the first section that writes anything: until the
  // sections are built there is no document to compare.
  static bool sections_built() {
    reset_export_work();
    IDENTIF(kCopyIdentifier);
    const bool built = !export_work().TXTDECL.empty();
    reset_export_work();
    return built;
  }
  void SetUp() override {
    if (!sections_built()) GTEST_SKIP() << "the document's sections are not built in this tree";
  }
  void identification(const char* name, bool in_brazil) {
    const std::pair<const char*, Value> values[] = {
        {"NOMECONTR", Value(name)},
        {"TIPOEND", Value("RUA")},
        {"ENDERECO", Value(cp850("DAS ACÁCIAS"))},
        {"NUMERO", Value("120")},
        {"BAIRRO", Value("CENTRO")},
        {"CEP", Value(in_brazil ? "01001-000" : "")},
        {"MUNICIPIO", Value(in_brazil ? cp850("SÃO PAULO") : "")},
        {"UF", Value(in_brazil ? "SP" : "EX")},
        {"CODPAIS", Value(in_brazil ? "105" : "245")},
        {"EBRASIL", Value(in_brazil ? "S" : "N")},
        {"DDDTEL", Value("11")},
        {"TELEFO", Value("55550000")},
        {"NASCIMENTO", Value(make_date(1970, 3, 15))},
        {"OCUPACAO", Value("ENGENHEIRO")},
        {"CDPRO", Value("212")},
        {"CODAT", Value("11")},
        {"USAPADRAO", Value("N")},
    };
    for (const auto& [field, value] : values) decl->put(field, value);
  }
  // Exports the declaration with the stand-in tool and compares the document with the
  // expected one (KV_UPDATE_EXPECTED=1 writes it anew).
  void export_and_compare(const std::string& name) {
    for (int i = 0; i < 8; ++i) device.key(K_ENTER);  // the closing notice, and any finding
    decl->put("CTEMPOI", Value(TIME()));
    ASSERT_TRUE(PREPARA()) << last_box();
    const std::string text = read_text(document().string());
    EXPECT_FALSE(fs::exists(native_path(temporary_document())));
    EXPECT_TRUE(text.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<classe "));
    EXPECT_TRUE(text.ends_with("</classe>"));
    EXPECT_NE(text.find("<copiaIdentificador"), std::string::npos);
    well_formed(text);
    if (sys::find_program("xmllint")) {
      const sys::RunResult lint = sys::run_program({"xmllint", "--noout", document().string()});
      EXPECT_EQ(lint.status, sys::RunStatus::finished);
      EXPECT_EQ(lint.exit_code, 0) << "xmllint refuses " << name;
    }
    const fs::path expected = kExpected / (name + ".xml");
    if (std::getenv("KV_UPDATE_EXPECTED")) write_text(expected.string(), text);
    ASSERT_TRUE(fs::exists(expected)) << expected << ": run with KV_UPDATE_EXPECTED=1";
    EXPECT_EQ(text, read_text(expected.string()));
  }
};

TEST_F(WholeDocument, InBrazilWithDependantsIncomePaymentsAssetsAndDebts) {
  identification("MARIA DA SILVA & FILHOS", true);
  company_income(85000.0, 9500.55, 7800.0);
  dependant(21, cp850("JOÃO DA SILVA").c_str());
  payment(10, 3200.0);
  payment(26, 1500.0, 0, 1);
  row(4, {{"I7_1", Value(11)},
          {"I7_2", Value(cp850("APARTAMENTO NA RUA <B> Nº 5"))},
          {"I7_3", Value(250000.0)},
          {"I7_4", Value(250000.0)},
          {"MUNICIMO", Value("SAO PAULO")},
          {"UFIMO", Value("SP")}});
  row(5, {{"I8_1", Value(11)},
          {"I8_2", Value("FINANCIAMENTO")},
          {"I8_3", Value(90000.0)},
          {"I8_4", Value(80000.0)}});
  // A gain sold in the base year: the capital-gain section carries its item.
  RT().vars.assign("NANOANTER", Value(2023.0), Where::program);
  row(7, {{"TIPO_BEM", Value(1)},
          {"BEM_NRO", Value(1)},
          {"CPFALIEN", Value(kTaxpayer)},
          {"DATA_ALI", Value(make_date(2023, 6, 1))}});
  // The office status after the transfer, under the master row's lock.
  RT().vars.assign("ENV_STAT", Value(1), Where::program);
  RT().vars.assign("OPC_TRAN", Value(7), Where::program);
  ASSERT_TRUE(ABERTURA(table::taxpayer_register));
  ASSERT_TRUE(ADD_REC(5));
  ASSERT_TRUE(areas.current()->put("CPF", Value(kTaxpayer)));
  ASSERT_TRUE(areas.current()->put("ESTATUS", Value(2)));
  areas.current()->unlock();
  export_and_compare("declaracao-brasil");
  ASSERT_TRUE(ABERTURA(table::taxpayer_register));
  ASSERT_TRUE(seek_found(*areas.current(), Value(kTaxpayer)));
  EXPECT_EQ(areas.current()->get("ESTATUS").as_number(), 7);
  EXPECT_EQ(areas.current()->get("DENTREGA").as_date(), DATE());  // only after success
  EXPECT_NE(read_text(document().string()).find("<gcap><ids "), std::string::npos);
  EXPECT_NE(read_text(document().string()).find("<bensImoveis "), std::string::npos);
  EXPECT_EQ(export_work().NROGAN, 1);
}

TEST_F(WholeDocument, LivingAbroad) {
  identification("PEDRO ALVES", false);
  company_income(40000.0);
  export_and_compare("declaracao-exterior");
}

// Names that hold the markup's characters reach the document as typed (escaped); a value
// that had to lose a character the document does not take is named in the closing notice.
TEST_F(WholeDocument, ChangedValuesAreNamedToTheUser) {
  identification("ANA & <B> D'AVILA", true);
  decl->put("COMPLEM", Value("APTO #12"));
  decl->put("NOVREG", Value(true));
  decl->put("EMAIL", Value("ana&b@example.com"));
  for (int i = 0; i < 8; ++i) device.key(K_ENTER);
  decl->put("CTEMPOI", Value(TIME()));
  ASSERT_TRUE(PREPARA()) << last_box();
  const std::string text = read_text(document().string());
  EXPECT_NE(text.find(" nome=\"ANA &amp; &lt;B&gt; D'AVILA\""), std::string::npos);
  EXPECT_NE(text.find(" email=\"ana&amp;b@example.com\""), std::string::npos);
  EXPECT_NE(text.find(" complemento=\"APTO  12\""), std::string::npos);
  well_formed(text);
  EXPECT_EQ(last_box("|").substr(last_box("|").find("|Caracteres")),
            "|Caracteres não aceitos pela Receita trocados em:|complemento");
}

// ---- the declaration index

class DeclarationIndex : public ExportDriver {
 protected:
  // The fixture folder of the authority's program, copied, with what a repository cannot
  // hold added: links to folders and files outside it, and names that only look like
  // those of a CPF.
  void SetUp() override {
    fs::copy(kFixtures / "irpf", authority, fs::copy_options::recursive);
    outside = root / "fora";
    fs::create_directories(outside / "66666666666");
    write_text((outside / "66666666666" / "66666666666-0000000000.xml").string(), "<classe/>");
    fs::create_directory_symlink(outside / "66666666666", authority / "66666666666");
    write_text((outside / "solto.conf").string(), "");
    fs::create_symlink(outside / "solto.conf",
                       authority / "11111111111" / "11111111111-0000000001.conf");
    fs::create_directories(authority / "1234567890A");
    write_text((authority / "1234567890A" / "1234567890A-0000000000.xml").string(), "x");
    write_text((authority / "77777777777").string(), "um arquivo, não uma pasta");
  }
  fs::path outside;
};

TEST_F(DeclarationIndex, RebuiltFromTheFoldersWithTheirCompanions) {
  device.keys({'S', K_ENTER});
  ASSERT_TRUE(RECUP_INDICE(1)) << last_box();
  const std::string index = read_text((authority / "iddeclaracoes.xml").string());
  const fs::path expected = kExpected / "iddeclaracoes.xml";
  if (std::getenv("KV_UPDATE_EXPECTED")) write_text(expected.string(), index);
  EXPECT_EQ(index, read_text(expected.string()));
  EXPECT_TRUE(fs::exists(authority / "iddeclaracoes.conf"));
  EXPECT_EQ(last_box("|"),
            "    Do total de 5 pastas foram:|    Recuperadas 2 declarações|"
            "Não recuperadas 3 sendo:|   Pasta Vazia  2 sem arquivo CONF|"
            "   Arquivo XML  1 com defeito|  Em preenchimento 1 OK |  Já Transmitidas  1 OK ");
  // A folder whose declaration the authority's program never accepted is gone with its
  // files; one that still holds a file of another name stays with it.
  EXPECT_FALSE(fs::exists(authority / "33333333333"));
  EXPECT_EQ(files_in(authority / "88888888888"),
            (std::vector<std::string>{"88888888888-000000000X.xml"}));
  // Links are not followed, look-alike names not touched.
  EXPECT_TRUE(fs::exists(outside / "66666666666" / "66666666666-0000000000.xml"));
  EXPECT_TRUE(fs::is_symlink(authority / "66666666666"));
  EXPECT_TRUE(fs::exists(outside / "solto.conf"));
  EXPECT_TRUE(fs::exists(authority / "1234567890A" / "1234567890A-0000000000.xml"));
  EXPECT_TRUE(fs::is_regular_file(authority / "77777777777"));
  // The index is a document of its own, and the tool ran on it.
  well_formed(index);
}

// The namespace is the installation's setting, in the index and in the declaration alike;
// without it the placeholder.
TEST_F(DeclarationIndex, NamespaceFromTheSetting) {
  for (const char* uri : {"urn:escritorio:irpf&2024", ""}) {
    SCOPED_TRACE(uri);
    EnvSetting setting{"KV_IRPF_XMLNS", *uri ? uri : nullptr};
    const std::string expected =
        *uri ? "urn:escritorio:irpf&amp;2024" : std::string(kDefaultDeclarationNamespace);
    device.keys({K_ENTER, K_ENTER});
    ASSERT_TRUE(RECUP_INDICE(0)) << last_box();
    const std::string index = read_text((authority / "iddeclaracoes.xml").string());
    EXPECT_NE(index.find("<classe xmlns=\"" + expected + "\" classeJava="), std::string::npos)
        << index;
    well_formed(index);
    reset_export_work();
    MANDA_JAVA();
    EXPECT_TRUE(export_work().TXTDECL.starts_with("<classe xmlns=\"" + expected + "\" classeJava="))
        << export_work().TXTDECL.substr(0, 120);
    reset_export_work();
  }
}

TEST_F(DeclarationIndex, FailedHashRunKeepsTheEarlierIndex) {
  write_text((authority / "iddeclaracoes.xml").string(), "<classe>antigo</classe>");
  write_text((authority / "iddeclaracoes.conf").string(), "antigo");
  hash_tool("never");
  device.key(K_ENTER);
  EXPECT_FALSE(RECUP_INDICE(0));
  EXPECT_TRUE(last_box().starts_with("Confira a versão do Java!")) << last_box();
  EXPECT_EQ(read_text((authority / "iddeclaracoes.xml").string()), "<classe>antigo</classe>");
  EXPECT_EQ(read_text((authority / "iddeclaracoes.conf").string()), "antigo");
}

TEST_F(ExportDriver, IndexOfAnEmptyFolderHasNothingToRecover) {
  device.key(K_ENTER);
  EXPECT_FALSE(RECUP_INDICE(0));
  EXPECT_TRUE(last_box().starts_with("Não existem arquivos para serem recuperados!"));
  EXPECT_FALSE(fs::exists(authority / "iddeclaracoes.xml"));
  device.key('N');
  EXPECT_FALSE(RECUP_INDICE(1));  // declined: not even listed
}

}  // namespace
}  // namespace kv
