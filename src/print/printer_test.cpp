// Finishing a job: job names, the trailing page break, the routes to the external
// program and the editor with exactly their arguments, a real IPP printer on the loopback
// receiving the PDF, a missing or refusing printer named in the box with the print file
// kept, the printer chooser with the terminal's row, the abandon check and the month range.
#include "print/printer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "dbf/table.h"
#include "print/cups.h"
#include "print/print_test_support.h"
#include "rt/named.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/catalogue_test_support.h"
#include "term/keys.h"
#include "toolkit/paths.h"

extern char** environ;

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::EnvSetting;

class PrinterLayer : public ::testing::Test, public testing::StorageFixture {
 protected:
  fs::path work = root / "trab";
  void SetUp() override {
    fs::create_directories(work);
    put_value("LOCTRAB", Value(folder_text(work)));
    put_value("CPF", Value("12345678901"));
    put_value("QUECON", Value(1));
    put_value("MOSCPF", Value("N"));
    put_value("MOSIMP", Value("N"));
    put_value("MOSTEL", Value("N"));
    put_value("NOMEIMP", Value("NAO DOS"));
  }
  std::string print_file() const { return (work / "NAO-DOS00.TXT").string(); }

  // A two-page job written through the device as a report writes it, ended by an eject.
  std::string write_job() {
    EXPECT_TRUE(PREP_IMP());
    PrintDevice& d = print_device();
    d.print_at(0, 0, cp850("Declaração de Ajuste Anual - Exercício 2024"));
    d.print_at(2, 4, "CPF 123.456.789-01");
    d.print_at(2, 60, "1.234,56");
    d.eject();
    d.print_at(1, 10, cp850("Página 2 ") + "\xC4\xC4 fim");
    d.eject();
    EXPECT_TRUE(close_print_file());
    return test::read_file(print_file());
  }

  // A program standing in for the external ones: it writes each argument on a line.
  std::string recorder() {
    const fs::path script = root / "record.sh";
    std::ofstream(script) << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                          << (root / "args.txt").string() << "\"\n";
    return "/bin/sh " + script.string();
  }
  std::vector<std::string> recorded() {
    std::vector<std::string> lines;
    std::ifstream in(root / "args.txt");
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
};

TEST_F(PrinterLayer, JobNames) {
  struct Case {
    int kind;  // -1: no argument
    const char* name;
  };
  const Case cases[] = {{-1, "12345678901"},           {1, "Decla-24-12345678901"},
                        {3, "ARural-24-12345678901"},  {4, "LCaixa-24-12345678901"},
                        {10, "LCaixa-24-12345678901"}, {9, "Anota-24-12345678901"},
                        {5, "Darf-24-12345678901"},    {16, "Decla-24-12345678901"}};
  for (const Case& c : cases)
    EXPECT_EQ(c.kind < 0 ? job_name() : job_name(c.kind), c.name) << c.kind;
}

TEST_F(PrinterLayer, ReadStreamDropsTheLastPageBreakOnly) {
  struct Case {
    std::string before;
    bool ok;
    std::string after;
  };
  const Case cases[] = {
      {"abc\x0C\r", true, "abc \r"},
      {"a\x0C\rb", true, "a\x0C\rb"},
      {"\x0C\r", true, " \r"},
      {"x", true, "x"},
      {"", false, ""},
  };
  const std::string file = (work / "R.TXT").string();
  for (const Case& c : cases) {
    std::ofstream(file, std::ios::binary) << c.before;
    EXPECT_EQ(READSTREAM(file), c.ok) << c.before;
    EXPECT_EQ(test::read_file(file), c.after);
  }
  EXPECT_FALSE(READSTREAM((work / "MISSING.TXT").string()));
}

TEST_F(PrinterLayer, CommandsOfTheProgramDestinations) {
  struct Case {
    const char* show;    // MOSTEL
    const char* choose;  // MOSIMP
    std::vector<std::string> tail;
  };
  const Case cases[] = {
      {"S", "S", {"96", "pre/sel"}}, {"S", "N", {"96", "pre"}},     {"N", "N", {"96"}},
      {"N", "S", {"96", "sel"}},     {"X", "N", {"96", "pre/sel"}},
  };
  {
    EnvSetting viewer{"KV_VISUALIZADOR", "\"/opt/vel isto/velisto\" -q"};
    for (const Case& c : cases) {
      put_value("MOSTEL", Value(c.show));
      put_value("MOSIMP", Value(c.choose));
      std::vector<std::string> want{"/opt/vel isto/velisto", "-q", "/t/NAO-DOS.TXT"};
      want.insert(want.end(), c.tail.begin(), c.tail.end());
      EXPECT_EQ(external_program_command("/t/NAO-DOS.TXT", "/t/NAO-DOS.PDF"), want)
          << c.show << c.choose;
    }
  }
  EnvSetting no_viewer{"KV_VISUALIZADOR", nullptr};
  EXPECT_EQ(external_program_command("/t/NAO-DOS.TXT", "/t/NAO-DOS.PDF"),
            (std::vector<std::string>{"xdg-open", "/t/NAO-DOS.PDF"}));

  EnvSetting editor{"EDITOR", "ed -s"};
  {
    EnvSetting own{"KV_EDITOR", "vim -n"};
    EXPECT_EQ(editor_command("/t/A.TXT"), (std::vector<std::string>{"vim", "-n", "/t/A.TXT"}));
  }
  EnvSetting own{"KV_EDITOR", nullptr};
  EXPECT_EQ(editor_command("/t/A.TXT"), (std::vector<std::string>{"ed", "-s", "/t/A.TXT"}));
  EnvSetting none{"EDITOR", nullptr};
  EXPECT_EQ(editor_command("/t/A.TXT"), (std::vector<std::string>{"nano", "/t/A.TXT"}));
}

TEST_F(PrinterLayer, ExternalProgramGetsThePrintFileAndAKeptCopy) {
  EnvSetting viewer{"KV_VISUALIZADOR", recorder()};
  put_value("MOSIMP", Value("S"));
  const std::string written = write_job();
  ASSERT_TRUE(IMP_TXT(4));
  EXPECT_EQ(recorded(), (std::vector<std::string>{print_file(), "96", "sel"}));
  // The last eject's form feed is a blank now, and the copy is kept under the job's name.
  std::string expected = written;
  expected[expected.size() - 2] = ' ';
  EXPECT_EQ(test::read_file(print_file()), expected);
  EXPECT_EQ(test::read_file((work / "LCaixa-24-12345678901.txt").string()), expected);
}

TEST_F(PrinterLayer, AKeptCopyStaysInTheWorkFolder) {
  EnvSetting viewer{"KV_VISUALIZADOR", recorder()};
  write_job();
  // A job name with separators and dots still names a file of the work folder.
  ASSERT_TRUE(IMP_TXT("Darf 01/2024 ../Ana"));
  EXPECT_TRUE(fs::exists(work / "Darf 01-2024 ---Ana.txt"));
  EXPECT_EQ(std::distance(fs::directory_iterator(work), fs::directory_iterator()), 2);
}

TEST_F(PrinterLayer, TheExternalProgramChosenBeforePrintingGetsTheFileWithoutACopy) {
  EnvSetting server{"CUPS_SERVER", "127.0.0.1:9"};  // no printer installed
  EnvSetting viewer{"KV_VISUALIZADOR", recorder()};
  put_value("NOMEIMP", Value("Laser"));
  put_value("MOSIMP", Value("S"));
  write_job();
  // The box that there is no printer, then the chooser on "Sem Impressora": up to "NAO DOS".
  device.keys({K_ENTER, K_UP, K_ENTER});
  ASSERT_TRUE(IMP_TXT(1));
  EXPECT_EQ(recorded(), (std::vector<std::string>{print_file(), "96", "sel"}));
  EXPECT_FALSE(fs::exists(work / "Decla-24-12345678901.txt"));
  EXPECT_EQ(text_value("NOMEIMP"), "NAO DOS");
  EXPECT_TRUE(device.script_done());
}

TEST_F(PrinterLayer, NoPrinterOpensTheEditorOnThePrintFile) {
  EnvSetting editor{"KV_EDITOR", recorder()};
  put_value("NOMEIMP", Value(" Sem Impressora "));
  write_job();
  ASSERT_TRUE(IMP_TXT());
  EXPECT_EQ(recorded(), (std::vector<std::string>{print_file()}));
  EXPECT_FALSE(fs::exists(work / "12345678901.txt"));  // no kept copy on this route
}

TEST_F(PrinterLayer, NothingToPrint) {
  for (const char* content : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
    clear_box();
    fs::remove(print_file());
    if (content) std::ofstream(print_file()) << content;
    device.key(K_ENTER);
    EXPECT_FALSE(IMP_TXT());
    EXPECT_EQ(last_box(), "Nada para imprimir!!");
  }
  // Several taxpayers: silently.
  put_value("QUECON", Value(2));
  clear_box();
  EXPECT_FALSE(IMP_TXT());
  EXPECT_EQ(last_box(), "");
}

TEST_F(PrinterLayer, AMissingPrinterIsNamedAndThePrintFileStays) {
  EnvSetting server{"CUPS_SERVER", "127.0.0.1:9"};  // nothing listens there
  put_value("NOMEIMP", Value("Laser-do-Escritorio"));
  const std::string written = write_job();
  device.key(K_ENTER);
  EXPECT_FALSE(IMP_TXT());
  const std::string box = last_box("\n");
  EXPECT_NE(box.find("Verifique se a Impressora está ligada."), std::string::npos) << box;
  EXPECT_NE(box.find("Laser-do-Escritorio"), std::string::npos) << box;
  EXPECT_NE(box.find(print_file()), std::string::npos) << box;
  EXPECT_TRUE(fs::exists(print_file()));
  EXPECT_EQ(test::read_file(print_file()).size(), written.size());
}

// An IPP Everywhere printer of its own on the loopback, keeping the documents it gets in a
// folder of the test. It announces itself over D-Bus, so a private bus is started first.
class LoopbackPrinter {
 public:
  LoopbackPrinter(const fs::path& folder, std::string_view formats) : spool_(folder / "spool") {
    fs::create_directories(spool_);
    const std::string bus = "unix:path=" + (folder / "bus").string();
    bus_ = spawn({"dbus-daemon", "--session", "--nofork", "--address=" + bus}, {});
    for (int i = 0; i < 100 && !fs::exists(folder / "bus"); ++i) pause();
    // A free port can be taken by another program before the printer binds it: the printer
    // then ends at once (while the port may answer for another printer), and another port
    // is tried. On a busy machine the printer may take many seconds to listen.
    for (int attempt = 0; attempt < 5; ++attempt) {
      port_ = free_port();
      printer_ = spawn({"ippeveprinter", "-p", std::to_string(port_), "-d", spool_.string(), "-k",
                        "-f", std::string(formats), "-r", "off", "-n", "localhost", "KV Teste"},
                       {"DBUS_SYSTEM_BUS_ADDRESS=" + bus});
      for (int i = 0; i < 600 && !ended() && !listening(); ++i) pause();
      if (!ended() && listening()) {
        for (int i = 0; i < 3 && !ended(); ++i) pause();
        if (!ended()) return;
      }
      if (!ended()) kill(printer_, SIGTERM);
      if (printer_ > 0) waitpid(printer_, nullptr, 0);
      printer_ = -1;
    }
  }
  ~LoopbackPrinter() {
    for (pid_t pid : {printer_, bus_})
      if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
      }
  }
  LoopbackPrinter(const LoopbackPrinter&) = delete;
  LoopbackPrinter& operator=(const LoopbackPrinter&) = delete;

  bool ready() { return printer_ > 0 && listening(); }
  std::string uri() const { return "ipp://localhost:" + std::to_string(port_) + "/ipp/print"; }
  // The documents kept once there are `count` of them, waited for a while.
  std::vector<fs::path> documents(std::size_t count) {
    std::vector<fs::path> found;
    for (int i = 0; i < 300 && found.size() < count; ++i) {
      found.clear();
      for (const auto& e : fs::recursive_directory_iterator(spool_))
        if (e.path().extension() == ".pdf") found.push_back(e.path());
      if (found.size() < count) pause();
    }
    return found;
  }
  // The first document kept, waited for a while.
  fs::path document() {
    for (int i = 0; i < 100; ++i) {
      for (const auto& e : fs::recursive_directory_iterator(spool_))
        if (e.path().extension() == ".pdf") return e.path();
      pause();
    }
    return {};
  }

 private:
  static void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }
  static pid_t spawn(const std::vector<std::string>& args,
                     const std::vector<std::string>& extra_env) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env_text(extra_env);
    for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }
  static int free_port() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
  }
  // Whether our printer has ended (it is then reaped).
  bool ended() {
    if (printer_ > 0 && waitpid(printer_, nullptr, WNOHANG) == printer_) printer_ = -1;
    return printer_ <= 0;
  }
  bool listening() const {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port_));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
  }

  fs::path spool_;
  pid_t bus_ = -1;
  pid_t printer_ = -1;
  int port_ = 0;
};

// Two stations that share the work folder print at once: each writes its own print file
// and renders its own PDF, named with its terminal number.
TEST_F(PrinterLayer, EachTerminalHasItsOwnPrintFileAndPdf) {
  put_value("NOMEIMP", Value("impressora-que-nao-existe"));
  for (const char* terminal : {"01", "02"}) {
    put_value("NUSU", Value(terminal));
    ASSERT_TRUE(PREP_IMP());
    print_device().print_at(0, 0, std::string("Terminal ") + terminal);
    ASSERT_TRUE(close_print_file());
  }
  for (const char* terminal : {"01", "02"}) {
    put_value("NUSU", Value(terminal));
    const std::string own = (work / (std::string("NAO-DOS") + terminal + ".TXT")).string();
    EXPECT_EQ(native_path(print_file_name()), own);
    EXPECT_EQ(test::read_file(own), std::string("Terminal ") + terminal);
    device.key(K_ENTER);
    EXPECT_FALSE(IMP_TXT(1));  // no such printer: the PDF stays for a look
    const fs::path pdf = work / (std::string("NAO-DOS") + terminal + ".PDF");
    ASSERT_TRUE(fs::exists(pdf)) << last_box();
    EXPECT_EQ(test::pdf_pages(pdf.string())[0],
              std::vector<std::string>{std::string("Terminal ") + terminal});
  }
  EXPECT_FALSE(fs::exists(work / "NAO-DOS.TXT"));
  EXPECT_FALSE(fs::exists(work / "NAO-DOS.PDF"));
  put_value("NUSU", Value("00"));
}

// Links planted in the work folder at the print file, at its PDF and at the kept copy of
// the external program's route: each is refused with a box naming it and the file it
// points at keeps its bytes.
TEST_F(PrinterLayer, LinksPlantedAtThePrintFilesAreRefused) {
  const fs::path victim = root / "alheio.txt";
  struct Case {
    const char* what;
    fs::path link;
    const char* destination;
    std::function<bool()> run;
  };
  const Case cases[] = {
      {"print file", work / "NAO-DOS00.TXT", "NAO DOS", [] { return PREP_IMP(); }},
      {"PDF", work / "NAO-DOS00.PDF", "impressora-que-nao-existe", [] { return IMP_TXT(1); }},
      {"kept copy", work / "Decla-24-12345678901.txt", "NAO DOS",
       [] {
         static_cast<void>(IMP_TXT(1));
         return false;
       }},
  };
  EnvSetting viewer{"KV_VISUALIZADOR", recorder()};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put_value("NOMEIMP", Value(c.destination));
    std::ofstream(victim, std::ios::binary) << "conteudo alheio";
    if (c.link != work / "NAO-DOS00.TXT") write_job();
    fs::remove(c.link);
    fs::create_symlink(victim, c.link);
    clear_box();
    for (int i = 0; i < 3; ++i) device.key(K_ENTER);
    EXPECT_FALSE(c.run());
    EXPECT_EQ(test::read_file(victim.string()), "conteudo alheio");
    EXPECT_TRUE(fs::is_symlink(c.link));
    const std::string box = last_box("\n");
    EXPECT_NE(box.find(c.link.string()), std::string::npos) << box;
    EXPECT_NE(box.find("link simbólico"), std::string::npos) << box;
    fs::remove(c.link);
  }
}

TEST_F(PrinterLayer, AnIppPrinterReceivesThePdfOfThePrintFile) {
  LoopbackPrinter printer(root, "application/pdf");
  ASSERT_TRUE(printer.ready());
  put_value("NOMEIMP", Value(printer.uri()));
  // The text is shown in the editor first, then printed.
  EnvSetting editor{"KV_EDITOR", recorder()};
  put_value("MOSTEL", Value("S"));
  write_job();
  ASSERT_TRUE(IMP_TXT(1)) << last_box();
  EXPECT_EQ(recorded(), (std::vector<std::string>{print_file()}));
  const fs::path got = printer.document();
  ASSERT_FALSE(got.empty());
  // The printer keeps the job under its name, in lower case.
  EXPECT_NE(got.filename().string().find("decla-24-12345678901"), std::string::npos) << got;
  const std::string sent = test::read_file(print_file());
  EXPECT_EQ(test::pdf_page_count(got.string()), 2);
  EXPECT_EQ(test::pdf_pages(got.string()), test::print_file_pages(sent));
  EXPECT_EQ(test::pdf_pages(got.string())[1], std::vector<std::string>{"Página 2 ── fim"});
}

// A printer reached at its address prints one job at a time and answers "busy" meanwhile:
// the second of two quick printouts waits its turn instead of being refused.
TEST_F(PrinterLayer, ABusyPrinterGetsTheNextJobWhenItIsFree) {
  LoopbackPrinter printer(root, "application/pdf");
  ASSERT_TRUE(printer.ready());
  put_value("NOMEIMP", Value(printer.uri()));
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    write_job();
    ASSERT_TRUE(IMP_TXT(1)) << last_box();
  }
  EXPECT_EQ(printer.documents(2).size(), 2u);
}

TEST_F(PrinterLayer, APrinterThatRefusesTheDocumentIsNamed) {
  LoopbackPrinter printer(root, "image/pwg-raster");
  ASSERT_TRUE(printer.ready());
  put_value("NOMEIMP", Value(printer.uri()));
  write_job();
  device.key(K_ENTER);
  EXPECT_FALSE(IMP_TXT(1));
  const std::string box = last_box("\n");
  EXPECT_NE(box.find("Não foi possível Iniciar a Impressão"), std::string::npos) << box;
  EXPECT_NE(box.find(printer.uri()), std::string::npos) << box;
  EXPECT_TRUE(fs::exists(print_file()));
}

}  // namespace
}  // namespace kv
