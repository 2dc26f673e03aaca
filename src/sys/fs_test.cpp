// File-system facts and the file operations that must never leave a half-written file:
// atomic replacement, copying, listing with masks, folder creation level by level.
#include "sys/fs.h"

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "rt/text.h"
#include "sys/test_support.h"

namespace kv::sys {
namespace {

using testing::read_text;
using testing::TempFolder;
using testing::write_text;

std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Makes every write past `limit` bytes fail (EFBIG), as a full disk would.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit lower = old_;
    lower.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  sighandler_t old_handler_;
};

TEST(FileSystem, LocalFolderIsNotANetworkShare) {
  TempFolder tmp;
  auto info = file_system_of(tmp.path());
  ASSERT_TRUE(info.ok()) << info.message();
  EXPECT_FALSE(info->network) << info->type;
  EXPECT_FALSE(info->type.empty());

  auto missing = file_system_of(tmp / "missing");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.failure().code, ENOENT);

  auto space = free_space(tmp.path());
  ASSERT_TRUE(space.ok()) << space.message();
  EXPECT_GT(*space, 0u);
  EXPECT_FALSE(free_space(tmp / "missing").ok());
}

TEST(WriteFileAtomic, ReplacesContentAndKeepsPermissions) {
  TempFolder tmp;
  const std::string file = tmp / "IMP0124.DBF";
  ASSERT_TRUE(write_file_atomic(file, "primeira"));
  EXPECT_EQ(read_text(file), "primeira");
  ::chmod(file.c_str(), 0640);
  ASSERT_TRUE(write_file_atomic(file, std::string("segunda\0com nulo", 16)));
  EXPECT_EQ(read_text(file), std::string("segunda\0com nulo", 16));
  EXPECT_EQ(testing::mode_of(file), 0640u);
  ASSERT_TRUE(write_file_atomic(file, ""));
  EXPECT_EQ(read_text(file), "");
  EXPECT_EQ(entries(tmp.path()),
            (std::vector<std::string>{"IMP0124.DBF"}));  // nothing left beside it
}

TEST(WriteFileAtomic, AFailedWriteLeavesTheOldContent) {
  TempFolder tmp;
  const std::string file = tmp / "CONFIG.DBF";
  write_text(file, "conteudo antigo");
  {
    FileSizeLimit full_disk(64);
    Status s = write_file_atomic(file, std::string(4096, 'x'));
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.failure().code, EFBIG);
    EXPECT_NE(s.message().find("CONFIG.DBF"), std::string::npos) << s.message();
  }
  EXPECT_EQ(read_text(file), "conteudo antigo");
  EXPECT_EQ(entries(tmp.path()), (std::vector<std::string>{"CONFIG.DBF"}));

  struct Case {
    std::string path;
    int code;
  };
  std::filesystem::create_directory(tmp / "pasta");
  const Case errors[] = {{tmp / "missing/X.DBF", ENOENT}, {tmp / "pasta", EISDIR}};
  for (const auto& c : errors) {
    Status s = write_file_atomic(c.path, "x");
    EXPECT_FALSE(s.ok()) << c.path;
    EXPECT_EQ(s.failure().code, c.code) << c.path;
  }
  EXPECT_TRUE(std::filesystem::is_directory(tmp / "pasta"));
}

TEST(CopyFile, CopiesContentModeAndTime) {
  TempFolder tmp;
  const std::string from = tmp / "origem.dbf";
  std::string content;
  for (int i = 0; i < 200000; ++i) content += static_cast<char>(i % 251);
  write_text(from, content);
  ::chmod(from.c_str(), 0604);
  const timeval times[2] = {{1700000000, 0}, {1700000000, 0}};
  ::utimes(from.c_str(), times);

  const std::string to = tmp / "destino.dbf";
  write_text(to, "antigo");
  ASSERT_TRUE(copy_file(from, to));
  EXPECT_EQ(read_text(to), content);
  EXPECT_EQ(testing::mode_of(to), 0604u);
  EXPECT_EQ(std::filesystem::last_write_time(to), std::filesystem::last_write_time(from));
  EXPECT_EQ(entries(tmp.path()), (std::vector<std::string>{"destino.dbf", "origem.dbf"}));

  struct Case {
    std::string from, to;
    int code;
  };
  const Case errors[] = {
      {tmp / "missing.dbf", to, ENOENT},
      {tmp.path(), tmp / "x.dbf", EISDIR},
      {from, tmp / "missing/x.dbf", ENOENT},
      {tmp / "fila", tmp / "x.dbf", ENODEV},  // a FIFO with no writer: refused, not waited on
  };
  ASSERT_EQ(::mkfifo((tmp / "fila").c_str(), 0600), 0);
  for (const auto& c : errors) {
    Status s = copy_file(c.from, c.to);
    EXPECT_FALSE(s.ok()) << c.from << " -> " << c.to;
    EXPECT_EQ(s.failure().code, c.code) << c.from << " -> " << c.to;
  }
  EXPECT_EQ(read_text(to), content);  // a failed copy leaves the destination alone
}

// What the program reads whole: a regular file (through a link unless links are refused),
// up to the limit; any other kind at the path is refused with a message naming it and the
// reason, at once, never waiting on a FIFO nor throwing.
TEST(ReadFile, OnlyARegularFileIsRead) {
  TempFolder tmp;
  write_text(tmp / "texto.txt", "linha 1\nlinha 2\n");
  ASSERT_EQ(::symlink((tmp / "texto.txt").c_str(), (tmp / "link.txt").c_str()), 0);
  ASSERT_EQ(::mkfifo((tmp / "fila.txt").c_str(), 0600), 0);
  std::filesystem::create_directory(tmp / "pasta.txt");
  auto whole = read_file(tmp / "texto.txt");
  ASSERT_TRUE(whole) << whole.message();
  EXPECT_EQ(whole.value(), "linha 1\nlinha 2\n");
  auto head = read_file(tmp / "link.txt", 7);
  ASSERT_TRUE(head) << head.message();
  EXPECT_EQ(head.value(), "linha 1");
  struct Case {
    std::string path;
    Links links;
    int code;
    const char* reason;
  };
  const Case refused[] = {
      {tmp / "pasta.txt", Links::follow, EISDIR, "é uma pasta"},
      {tmp / "fila.txt", Links::follow, ENODEV, "não é um arquivo comum"},
      {"/dev/null", Links::follow, ENODEV, "não é um arquivo comum"},
      {tmp / "link.txt", Links::refuse, ELOOP, "é um link simbólico, recusado"},
      {tmp / "falta.txt", Links::follow, ENOENT, "arquivo ou pasta não encontrado"},
  };
  for (const Case& c : refused) {
    const auto read = read_file(c.path, UINT64_MAX, c.links);
    ASSERT_FALSE(read) << c.path;
    EXPECT_EQ(read.failure().code, c.code) << c.path;
    EXPECT_EQ(read.message(), cp1252("Não foi possível ler " + c.path + ": " + c.reason));
  }
}

// Links planted in a shared folder at the name a writer replaces: every writer of the
// program refuses them, names the file, and the file a link points at (or the place a
// dangling one names) is never written.
TEST(ReplacingFile, LinksPlantedAtTheNameAreRefused) {
  TempFolder tmp;
  const std::string victim = tmp / "alheio.txt";
  const std::string source = tmp / "origem.txt";
  write_text(source, "copia");
  const std::string nowhere = tmp / "criado-fora.txt";
  struct Case {
    const char* name;
    std::function<Status(const std::string&)> write;
  };
  const Case writers[] = {
      {"write_file_atomic", [](const std::string& p) { return write_file_atomic(p, "novo"); }},
      {"append_file_atomic",
       [](const std::string& p) { return append_file_atomic(p, "novo", 1000); }},
      {"copy_file", [&](const std::string& p) { return copy_file(source, p); }},
      {"ReplacingFile",
       [](const std::string& p) -> Status {
         auto f = ReplacingFile::begin(p);
         if (!f) return f.failure();
         ReplacingFile file = std::move(f).value();
         file.write("novo");
         return file.commit();
       }},
  };
  for (const Case& c : writers) {
    for (const std::string& target : {victim, nowhere}) {
      SCOPED_TRACE(std::string(c.name) + " -> " + target);
      write_text(victim, "conteudo alheio");
      std::filesystem::remove(nowhere);
      const std::string link = tmp / "NAO-DOS07.TXT";
      std::filesystem::remove(link);
      std::filesystem::create_symlink(target, link);
      const Status s = c.write(link);
      ASSERT_FALSE(s.ok());
      EXPECT_EQ(s.failure().code, ELOOP);
      EXPECT_NE(s.message().find("NAO-DOS07.TXT"), std::string::npos) << s.message();
      EXPECT_NE(utf8_from_cp1252(s.message()).find("link simbólico"), std::string::npos)
          << s.message();
      EXPECT_EQ(read_text(victim), "conteudo alheio");
      EXPECT_FALSE(std::filesystem::exists(nowhere));
      EXPECT_TRUE(std::filesystem::is_symlink(link));
    }
  }
  EXPECT_EQ(entries(tmp.path()),
            (std::vector<std::string>{"NAO-DOS07.TXT", "alheio.txt", "origem.txt"}));
}

// A file written beside its name reaches the name whole, at commit only; one abandoned
// (or dropped unfinished) leaves the earlier file as it was and nothing beside it.
// A log shared by the stations: appended to, created when missing; a link at its name
// (to a file, dangling) or a FIFO is refused, named, and nothing is written elsewhere.
TEST(AppendToLog, AppendsOnlyToAFileOfItsOwn) {
  TempFolder tmp;
  const std::string log = tmp / "error.log";
  ASSERT_TRUE(append_to_log(log, "um\n"));
  ASSERT_TRUE(append_to_log(log, "dois\n"));
  EXPECT_EQ(read_text(log), "um\ndois\n");
  write_text(tmp / "alheio.txt", "de outro");
  ASSERT_EQ(::symlink((tmp / "alheio.txt").c_str(), (tmp / "link.log").c_str()), 0);
  ASSERT_EQ(::symlink((tmp / "nada.txt").c_str(), (tmp / "solto.log").c_str()), 0);
  ASSERT_EQ(::mkfifo((tmp / "fila.log").c_str(), 0600), 0);
  std::filesystem::create_directory(tmp / "pasta.log");
  const std::pair<std::string, const char*> refused[] = {
      {tmp / "link.log", "é um link simbólico, recusado"},
      {tmp / "solto.log", "é um link simbólico, recusado"},
      {tmp / "fila.log", "não é um arquivo comum"},
      {tmp / "pasta.log", "é uma pasta"},
  };
  for (const auto& [path, reason] : refused) {
    const Status s = append_to_log(path, "x");
    ASSERT_FALSE(s) << path;
    EXPECT_EQ(s.message(), cp1252("Não foi possível gravar " + path + ": " + reason));
  }
  EXPECT_EQ(read_text(tmp / "alheio.txt"), "de outro");
  EXPECT_FALSE(std::filesystem::exists(tmp / "nada.txt"));
}

TEST(ReplacingFile, ReachesItsNameOnlyWhenCommitted) {
  TempFolder tmp;
  const std::string file = tmp / "Decla07.xml";
  write_text(file, "anterior");
  ::chmod(file.c_str(), 0640);
  {
    auto begun = ReplacingFile::begin(file);
    ASSERT_TRUE(begun) << begun.message();
    ReplacingFile f = std::move(begun).value();
    ASSERT_TRUE(f.write("<classe>"));
    EXPECT_EQ(read_text(file), "anterior");
    EXPECT_EQ(entries(tmp.path()).size(), 2u);  // the new file, hidden, beside it
    ASSERT_TRUE(f.write("</classe>"));
    ASSERT_TRUE(f.commit());
  }
  EXPECT_EQ(read_text(file), "<classe></classe>");
  EXPECT_EQ(testing::mode_of(file), 0640u);
  {
    auto begun = ReplacingFile::begin(file);
    ASSERT_TRUE(begun);
    ReplacingFile f = std::move(begun).value();
    ASSERT_TRUE(f.write("cortado"));
  }  // dropped unfinished
  {
    auto begun = ReplacingFile::begin(file);
    ASSERT_TRUE(begun);
    ReplacingFile f = std::move(begun).value();
    ASSERT_TRUE(f.write("desistido"));
    f.abandon();
  }
  EXPECT_EQ(read_text(file), "<classe></classe>");
  EXPECT_EQ(entries(tmp.path()), (std::vector<std::string>{"Decla07.xml"}));
}

// A scratch file written in place: the file of its own name is written over and cut to
// its new length, the same file; anything else at the name is replaced as begin()
// replaces it (a second name of the file keeps the old content, a planted link is
// refused and what it points at is untouched); a file given up is removed.
TEST(ReplacingFile, InPlaceWritesOverOnlyAFileOfItsOwn) {
  TempFolder tmp;
  const std::string file = tmp / "Decla07.xml";
  const auto inode = [](const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  };
  const auto write_in_place = [&](const std::string& text) {
    auto begun = ReplacingFile::begin_in_place(file);
    if (!begun) return begun.message();
    ReplacingFile f = std::move(begun).value();
    if (!f.write(text) || !f.commit(ReplacingFile::Flush::unforced)) return std::string("falhou");
    return std::string();
  };
  ASSERT_EQ(write_in_place("<classe>primeira versao longa</classe>"), "");  // made anew
  EXPECT_EQ(entries(tmp.path()), (std::vector<std::string>{"Decla07.xml"}));
  const auto first = inode(file);
  ASSERT_EQ(write_in_place("<classe/>"), "");
  EXPECT_EQ(read_text(file), "<classe/>") << "cut to its new length";
  EXPECT_EQ(inode(file), first) << "the same file, written over";

  // A second name of the file: the name gets a new file, the other keeps the old.
  const std::string other = tmp / "outro.txt";
  ASSERT_EQ(::link(file.c_str(), other.c_str()), 0);
  ASSERT_EQ(write_in_place("<classe>nova</classe>"), "");
  EXPECT_EQ(read_text(file), "<classe>nova</classe>");
  EXPECT_EQ(read_text(other), "<classe/>");
  EXPECT_NE(inode(file), first);

  // A link planted at the name is refused; what it points at stays as it was.
  ASSERT_EQ(::unlink(file.c_str()), 0);
  ASSERT_EQ(::symlink(other.c_str(), file.c_str()), 0);
  EXPECT_EQ(ReplacingFile::begin_in_place(file).failure().code, ELOOP);
  EXPECT_EQ(read_text(other), "<classe/>");
  ASSERT_EQ(::unlink(file.c_str()), 0);

  // Given up half-written: removed.
  ASSERT_EQ(write_in_place("<classe>de novo</classe>"), "");
  {
    auto begun = ReplacingFile::begin_in_place(file);
    ASSERT_TRUE(begun);
    ReplacingFile f = std::move(begun).value();
    ASSERT_TRUE(f.write("<cla"));
  }
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(entries(tmp.path()), (std::vector<std::string>{"outro.txt"}));
}

TEST(AppendFileAtomic, AppendsAndStartsOverPastItsLimit) {
  TempFolder tmp;
  const std::string log = tmp / "ihash07.log";
  ASSERT_TRUE(append_file_atomic(log, "um\n", 10));
  ASSERT_TRUE(append_file_atomic(log, "dois\n", 10));
  EXPECT_EQ(read_text(log), "um\ndois\n");
  ASSERT_TRUE(append_file_atomic(log, "tres\n", 5));  // 8 bytes already: starts over
  EXPECT_EQ(read_text(log), "tres\n");
  EXPECT_EQ(entries(tmp.path()), (std::vector<std::string>{"ihash07.log"}));
}

TEST(SubfolderNames, FoldersAndLinksToFoldersOnly) {
  TempFolder tmp;
  std::filesystem::create_directory(tmp / "Cliente A");
  std::filesystem::create_directory(tmp / ".oculta");
  write_text(tmp / "arquivo.dbf", "");
  std::filesystem::create_directory_symlink(tmp / "Cliente A", tmp / "atalho");
  std::filesystem::create_symlink(tmp / "arquivo.dbf", tmp / "atalho.dbf");
  std::filesystem::create_symlink(tmp / "sumiu", tmp / "quebrado");
  auto names = subfolder_names(tmp.path());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".oculta", "Cliente A", "atalho"}));
  EXPECT_TRUE(subfolder_names(tmp / "missing").empty());
}

TEST(ListFolder, MasksIgnoreCaseAndSkipFolders) {
  TempFolder tmp;
  for (const char* name : {"IMP0124.DBF", "imp0224.dbf", "IMP0124.CDX", "notas.txt",
                           "Jo\xC3\xA3o.TXT", ".IMP0924.DBF.kv0a1b2c3d"})
    write_text(tmp / name, "");
  std::filesystem::create_directory(tmp / "SUB.DBF");
  struct Case {
    const char* mask;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"*.DBF", {"IMP0124.DBF", "imp0224.dbf"}},
      {"*.dbf", {"IMP0124.DBF", "imp0224.dbf"}},
      {"IMP01*", {"IMP0124.CDX", "IMP0124.DBF"}},
      {"*.*", {"IMP0124.CDX", "IMP0124.DBF", "Jo\xC3\xA3o.TXT", "imp0224.dbf", "notas.txt"}},
      {"*.TXT", {"Jo\xC3\xA3o.TXT", "notas.txt"}},
      {"*.ZIP", {}},
  };
  for (const auto& c : cases) {
    auto listed = list_folder(tmp.path(), c.mask);
    ASSERT_TRUE(listed.ok()) << listed.message();
    EXPECT_EQ(*listed, c.names) << c.mask;
  }
  auto missing = list_folder(tmp / "missing", "*.*");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.failure().code, ENOENT);
}

TEST(MaskMatches, WildcardsAsWindowsHasThem) {
  struct Case {
    const char* mask;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*.DBF", "x.dbf", true},
      {"*.DBF", "x.dbfx", false},
      {"*.DBF", ".DBF", true},
      {"IMP??24.DBF", "IMP0124.DBF", true},
      {"IMP??24.DBF", "IMP124.DBF", false},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},
      {"a*c", "abcbc", true},
      {"*.*", "SEMPONTO", true},
      {"*", "qualquer", true},
      {"?.txt", "\xC3\xA9.txt", true},  // "?" takes one letter, however many bytes it has
      {"??.txt", "\xC3\xA9.txt", false},
      {"JO\xC3\x83O*", "jo\xC3\xA3o.txt", true},
      {"KV_ZIP24.zip", "kv_zip24.ZIP", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(mask_matches(c.mask, c.name), c.matches) << c.mask << " ~ " << c.name;
}

// The check of a folder in a child process that first mounts the folder read-only over
// itself in a mount namespace of its own (the parent's view is untouched): the message of
// the failure, "ok" when the folder could be written, or "" when the system refused the
// mount (no privilege for mount namespaces here).
std::string check_in_read_only_mount(const std::string& folder) {
  int out[2];
  if (::pipe(out) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    std::string said;
    if (::unshare(CLONE_NEWNS) == 0 &&
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
        ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0) {
      const Status s = check_folder_writable(folder);
      said = s ? "ok" : s.message();
    }
    const ssize_t written = ::write(out[1], said.data(), said.size());
    ::_exit(written == static_cast<ssize_t>(said.size()) ? 0 : 1);
  }
  ::close(out[1]);
  std::string said;
  char buffer[512];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return said;
}

// A folder the program cannot write in is told apart before any file is opened there, by
// a file actually created in it: a read-only mount refuses even the superuser, whom the
// folder's permissions do not stop.
TEST(CheckFolderWritable, AReadOnlyFolderIsNamedOnce) {
  TempFolder tmp;
  EXPECT_TRUE(check_folder_writable(tmp.path())) << "a folder of ours";
  EXPECT_TRUE(entries(tmp.path()).empty()) << "the check left a file behind";

  const Status missing = check_folder_writable(tmp / "nao-existe");
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.message(),
            cp1252("A pasta ") + (tmp / "nao-existe") +
                cp1252(" não pode ser gravada: arquivo ou pasta não encontrado"));

  const std::string mounted = check_in_read_only_mount(tmp.path());
  if (!mounted.empty()) {
    EXPECT_EQ(mounted, cp1252("A pasta ") + tmp.path() +
                           cp1252(" não pode ser gravada: disco protegido contra gravação"));
  }
  if (::geteuid() != 0) {
    ::chmod(tmp.path().c_str(), 0555);
    const Status s = check_folder_writable(tmp.path());
    ::chmod(tmp.path().c_str(), 0755);
    EXPECT_FALSE(s);
    EXPECT_EQ(s.message(),
              cp1252("A pasta ") + tmp.path() + cp1252(" não pode ser gravada: acesso negado"));
  } else if (mounted.empty()) {
    GTEST_SKIP() << "run as the superuser without the right to mount: no folder here refuses "
                    "writes, only the missing folder was checked";
  }
}

TEST(MakeFolders, CreatesEachMissingLevel) {
  TempFolder tmp;
  std::filesystem::create_directory(tmp / "A");
  ASSERT_TRUE(make_folders(tmp / "A/B/C"));
  EXPECT_TRUE(std::filesystem::is_directory(tmp / "A/B/C"));
  EXPECT_TRUE(make_folders(tmp / "A/B/C"));  // already there
  EXPECT_TRUE(make_folders(tmp / "A/B/C/"));

  write_text(tmp / "A/ARQ", "");
  Status s = make_folders(tmp / "A/ARQ/D");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.failure().code, ENOTDIR);
  EXPECT_NE(s.message().find("A/ARQ"), std::string::npos) << s.message();
  EXPECT_EQ(s.message().find("A/ARQ/D"), std::string::npos)
      << s.message();  // names the level that failed
}

}  // namespace
}  // namespace kv::sys
