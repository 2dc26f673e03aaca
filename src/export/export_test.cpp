// The export driver with a stand-in for the authority's hash tool (a small script that
// records how it was called and writes, or does not write, the companion file): the copy
// into the taxpayer's folder, the second run, a failure that puts the earlier export back
// and leaves no folder, a stale companion, a tool that runs out of time, folders that
// cannot take the document, the questions before an export, the output-file messages,
// and the rebuild of the declaration index over a fixture folder of the authority's
// program with links and odd names in it.
#include "export/export.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dbf/workspace.h"
#include "export/document.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/locks.h"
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
  void temporary(const std::string& text) {
    write_text(native_path(temporary_document()), text);
  }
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
  std::string hash_log() const { return read_text((work / "ihash.log").string()); }
};

void pugi_check(const std::string& text) {
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
  EXPECT_TRUE(parsed) << parsed.description() << " at " << parsed.offset;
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
  EXPECT_EQ(runs[0], tool.string() + "|-jar " + (tool / "IHash.jar").string() + " " +
                         document().string());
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

TEST_F(ExportDriver, ReadOnlyFolderKeepsTheEarlierExport) {
  if (::geteuid() == 0) GTEST_SKIP() << "as root every folder is writable";
  earlier_export("<classe>anterior</classe>", "conf anterior");
  ::chmod(cpf_folder().c_str(), 0555);
  temporary(kDocument);
  device.key(K_ENTER);
  EXPECT_FALSE(DISQUETE());
  ::chmod(cpf_folder().c_str(), 0755);
  EXPECT_TRUE(last_box().starts_with("Erro! Acesso negado.")) << last_box();
  EXPECT_NE(last_box().find(cpf_folder().string()), std::string::npos) << last_box();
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
    EXPECT_FALSE(export_succeeded());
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
  pugi_check(index);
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
