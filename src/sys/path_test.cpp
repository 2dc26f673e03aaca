// The drive-letter mapping both ways, the current drive and folder, and the
// case-insensitive look-up of file names the system writes in capitals.
#include "sys/path.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "sys/test_support.h"

namespace kv::sys {
namespace {

using testing::TempFolder;

// C's root is given with a trailing slash and D's letter in lower case on purpose: the constructor
// strips the one and capitalises the other. Unstripped, to_program would look for its "/" one
// character too late and find nothing under C.
PathMap office_map() {
  return PathMap("/home/kv/kv2024", {{'C', "/srv/escritorio/"}, {'d', "/mnt/dados"}});
}

TEST(PathMap, ProgramTextToLinux) {
  struct Case {
    const char* program;
    const char* linux_path;
  };
  // "C:" and "C:\" differ by one slash because to_linux adds "/" to a bare root when the text is
  // longer than two characters. For a UNC name the leading backslashes are stripped before the
  // rest is joined under <base>/unc.
  const Case cases[] = {
      {R"(C:\DADOS\2024\IMP0124.DBF)", "/srv/escritorio/DADOS/2024/IMP0124.DBF"},
      {R"(c:\dados\)", "/srv/escritorio/dados/"},
      {R"(C:\)", "/srv/escritorio/"},
      {"C:", "/srv/escritorio"},
      {R"(D:\IRPF\X.DEC)", "/mnt/dados/IRPF/X.DEC"},
      {R"(E:\BACKUP\KV_ZIP24.zip)", "/home/kv/kv2024/e/BACKUP/KV_ZIP24.zip"},
      {R"(C:\\DADOS\\\X)", "/srv/escritorio/DADOS/X"},
      {R"(DADOS\IMP0124.DBF)", "DADOS/IMP0124.DBF"},
      {"IMP0124.DBF", "IMP0124.DBF"},
      {R"(/var/lib/kv\IMP0924.DBF)", "/var/lib/kv/IMP0924.DBF"},
      {R"(\\SERVIDOR\KV\IMP0924.DBF)", "/home/kv/kv2024/unc/SERVIDOR/KV/IMP0924.DBF"},
      {"C:\\JO\xC7O\\A\x87\xC6O.TXT",
       "/srv/escritorio/JO\xC3\x83O/A\xC3\xA7\xC3\xA3O.TXT"},  // CP850 -> UTF-8
      {"", ""},
  };
  const PathMap map = office_map();
  for (const auto& c : cases) EXPECT_EQ(map.to_linux(c.program), c.linux_path) << c.program;
}

TEST(PathMap, LinuxToProgramText) {
  struct Case {
    const char* linux_path;
    const char* program;
  };
  // A root matches when the path equals it or goes on with "/" right after it.
  // "/srv/escritorioX/a" starts with C's root, but the next character is "X", so no letter is
  // found and the text keeps its Linux form.
  const Case cases[] = {
      {"/srv/escritorio/DADOS/IMP0124.DBF", R"(C:\DADOS\IMP0124.DBF)"},
      {"/srv/escritorio", R"(C:\)"},
      {"/srv/escritorio/", R"(C:\)"},
      {"/srv/escritorioX/a", "/srv/escritorioX/a"},  // not under C:'s root
      {"/mnt/dados/sub/", R"(D:\sub\)"},
      {"/home/kv/kv2024/e/f", R"(E:\f)"},
      {"/etc/passwd", "/etc/passwd"},
      {"rel/x.txt", R"(rel\x.txt)"},
      {"/srv/escritorio/JO\xC3\x83O", "C:\\JO\xC7O"},  // UTF-8 -> CP850
  };
  const PathMap map = office_map();
  for (const auto& c : cases) EXPECT_EQ(map.to_program(c.linux_path), c.program) << c.linux_path;

  // A root inside another root: the longest one names the drive.
  const PathMap nested("/b", {{'C', "/srv/kv"}, {'D', "/srv/kv/d"}});
  // Both roots hold this path, and D wins with 9 characters against 7.
  EXPECT_EQ(nested.to_program("/srv/kv/d/x"), R"(D:\x)");
  // After D's 9 characters comes "x", not "/", which leaves C as the match.
  EXPECT_EQ(nested.to_program("/srv/kv/dx"), R"(C:\dx)");
}

// The texts must already be in the form to_program writes: capital drive letter, single
// backslashes, a backslash after the colon. "C:" would come back as "C:\", and "c:\dados\" as
// "C:\dados\".
TEST(PathMap, RoundTripsKeepTheSystemsText) {
  const char* texts[] = {
      R"(C:\DADOS\2024\)", R"(D:\IRPF\IRPF2024\APLICACAO\DADOS\)",
      R"(E:\X.DBF)",       R"(C:\)",
      "/opt/kv/x",         R"(TRAB\IMP0124.DBF)",
      "C:\\A\x87\xC6O\\",
  };
  const PathMap map = office_map();
  for (const char* text : texts) EXPECT_EQ(map.to_program(map.to_linux(text)), text) << text;
}

TEST(PathMap, CurrentDriveAndFolder) {
  TempFolder tmp;
  std::filesystem::create_directories(tmp / "c/DADOS/2024");
  std::filesystem::create_directories(tmp / "d");
  // getcwd gives a path with its symbolic links resolved, so the roots must be built from the
  // resolved path too. If the temporary folder lay behind a link, no root would match the current
  // folder.
  const std::string real = std::filesystem::canonical(tmp.path()).string();
  const PathMap map(real, {});
  {
    testing::CwdGuard here(tmp / "c/DADOS/2024");
    EXPECT_EQ(map.current_drive(), "C");
    EXPECT_EQ(map.current_folder(), R"(DADOS\2024)");
    // With no letter in the text, to_linux asks current_drive, which maps the working folder back
    // through to_program.
    EXPECT_EQ(map.to_linux(R"(\IMP0124.DBF)"),
              real + "/c/IMP0124.DBF");  // root of the current drive
  }
  {
    testing::CwdGuard here(tmp / "d");
    EXPECT_EQ(map.current_drive(), "D");
    // The folder reads "D:\" here, and nothing is left once its first three characters are cut.
    EXPECT_EQ(map.current_folder(), "");
    EXPECT_EQ(map.to_linux(R"(\X)"), real + "/d/X");
  }
  {
    testing::CwdGuard here("/");
    EXPECT_EQ(map.current_drive(), "");
    EXPECT_EQ(map.current_folder(), "");
    EXPECT_EQ(map.to_linux(R"(\X)"), real + "/c/X");  // no current drive: C:
  }
}

TEST(PathMap, SettingsFromTheEnvironment) {
  testing::EnvGuard root("KV_ROOT", "/escritorio/kv");
  testing::EnvGuard c("KV_DRIVE_C", "/srv/c");
  testing::EnvGuard d("KV_DRIVE_D", nullptr);
  const PathMap map = PathMap::from_environment();
  EXPECT_EQ(map.to_linux(R"(C:\DADOS)"), "/srv/c/DADOS");
  EXPECT_EQ(map.to_linux(R"(D:\DADOS)"), "/escritorio/kv/d/DADOS");
  // The free functions answer from the mapping held for the run, not from the local map. One read
  // earlier under other settings would give the old roots until reload_environment runs.
  EXPECT_EQ(to_native_path(R"(C:\X.DBF)"), "/srv/c/X.DBF");
  EXPECT_EQ(to_program_path("/escritorio/kv/z/Y"), R"(Z:\Y)");

  testing::EnvGuard no_root("KV_ROOT", nullptr);
  testing::EnvGuard home("HOME", "/home/contador");
  EXPECT_EQ(PathMap::from_environment().root('E'), "/home/contador/kv2024/e");
}

TEST(ResolveCase, FindsTheNameOnDiskWhateverItsCase) {
  TempFolder tmp;
  std::filesystem::create_directories(tmp / "Dados/Jo\xC3\xA3o");
  testing::write_text(tmp / "Dados/imp0124.dbf", "");
  testing::write_text(tmp / "Dados/Jo\xC3\xA3o/Notas.TXT", "");
  // These two names can stand side by side only on a case-sensitive file system. "U" (0x55) sorts
  // before "u" (0x75), so DUP.DBF is the entry kept for the folded name.
  testing::write_text(tmp / "Dados/Dup.dbf", "");
  testing::write_text(tmp / "Dados/DUP.DBF", "");
  struct Case {
    std::string asked;
    std::string found;
  };
  const Case cases[] = {
      {tmp / "DADOS/IMP0124.DBF", tmp / "Dados/imp0124.dbf"},
      {tmp / "dados/JO\xC3\x83O/notas.txt", tmp / "Dados/Jo\xC3\xA3o/Notas.TXT"},
      {tmp / "Dados/imp0124.dbf", tmp / "Dados/imp0124.dbf"},
      {tmp / "DADOS/NOVO.DBF", tmp / "Dados/NOVO.DBF"},  // to be created: the caller's name
      {tmp / "NADA/X.DBF", tmp / "NADA/X.DBF"},
      {tmp / "DADOS/", tmp / "Dados/"},
      {tmp / "dados/dup.dbf", tmp / "Dados/DUP.DBF"},  // two matches: the first in byte order
      {tmp / "dados/Dup.dbf", tmp / "Dados/Dup.dbf"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve_case(c.asked), c.found) << c.asked;
  {
    // The same answers from the listings a batch holds, asked twice over.
    const CaseLookupScope batch;
    // The first round fills the scope's listings and the second is answered from them. A name
    // missing from a held listing is reported missing without reading the folder again.
    for (int round = 0; round < 2; ++round)
      for (const auto& c : cases) EXPECT_EQ(resolve_case(c.asked), c.found) << c.asked;
  }

  testing::CwdGuard here(tmp.path());
  // A relative path starts from an empty folder, which is listed as "." but joined as nothing, so
  // the answer gains no "./" prefix.
  EXPECT_EQ(resolve_case("DADOS/IMP0124.DBF"), "Dados/imp0124.dbf");

  const PathMap map(tmp.path(), {{'C', tmp.path()}});
  EXPECT_EQ(map.locate(R"(C:\DADOS\IMP0124.DBF)"), tmp / "Dados/imp0124.dbf");
}

// Another station changing the folder while a batch holds its listing.
TEST(ResolveCase, ABatchSeesWhatAnotherProcessChangesMeanwhile) {
  TempFolder tmp;
  std::filesystem::create_directories(tmp / "Dados");
  testing::write_text(tmp / "Dados/imp0124.dbf", "");
  // std::system returns after the command has ended, so the change is on disk before the next
  // look-up. A failed ASSERT leaves just this lambda, not the test. In the calls below "/" binds
  // tighter than "+", so the quotes enclose whole paths.
  const auto elsewhere = [](const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  };
  {
    const CaseLookupScope batch;
    // DADOS does not exist as written, so this call lists the temporary folder and then Dados, and
    // the scope keeps both listings.
    EXPECT_EQ(resolve_case(tmp / "DADOS/IMP0124.DBF"), tmp / "Dados/imp0124.dbf");
    EXPECT_EQ(resolve_case(tmp / "DADOS/NOVO.DBF"), tmp / "Dados/NOVO.DBF");
    // Renamed by another process: the held entry is looked at again, the folder listed anew.
    elsewhere("mv '" + tmp / "Dados/imp0124.dbf" + "' '" + tmp / "Dados/Imp0124.Dbf" + "'");
    EXPECT_EQ(resolve_case(tmp / "DADOS/IMP0124.DBF"), tmp / "Dados/Imp0124.Dbf");
    // Created with the name asked for: found as it is written.
    elsewhere("touch '" + tmp / "Dados/NOVO.DBF" + "'");
    // resolve_case returns a path that exists before it consults any listing, so it does not
    // matter that the held one lacks this name.
    EXPECT_EQ(resolve_case(tmp / "Dados/NOVO.DBF"), tmp / "Dados/NOVO.DBF");
    // Removed: never given from the held listing.
    elsewhere("rm '" + tmp / "Dados/Imp0124.Dbf" + "'");
    // The held entry fails its lstat, so Dados is listed anew. That listing is kept although the
    // name is not in it, and the next look-up relies on it.
    EXPECT_EQ(resolve_case(tmp / "DADOS/IMP0124.DBF"), tmp / "Dados/IMP0124.DBF");
    // Created in another case during the batch: this batch keeps its listing...
    elsewhere("touch '" + tmp / "Dados/outro.dbf" + "'");
    // The listing taken just before has no such name, and a miss does not cause another listing,
    // so the caller's spelling comes back.
    EXPECT_EQ(resolve_case(tmp / "DADOS/OUTRO.DBF"), tmp / "Dados/OUTRO.DBF");
  }
  // ...and the next one sees it.
  EXPECT_EQ(resolve_case(tmp / "DADOS/OUTRO.DBF"), tmp / "Dados/outro.dbf");
  // A new scope starts with no listings, so this look-up reads the folder from disk.
  const CaseLookupScope next;
  EXPECT_EQ(resolve_case(tmp / "DADOS/OUTRO.DBF"), tmp / "Dados/outro.dbf");
}

TEST(Names, ProgramFolderTextsJoinWithTheirOwnSeparator) {
  struct Case {
    const char* folder;
    const char* name;
    const char* joined;
  };
  // A leading "/" decides for "/" first, then any "\" or ":" decides for "\", then a "/" further
  // in. A bare name gets "\". A separator already at the folder's end is kept as it is, even when
  // it is of the other kind.
  const Case cases[] = {
      {"/tmp/dados", "IMP0424.DBF", "/tmp/dados/IMP0424.DBF"},
      {"/tmp/dados/", "IMP0424.DBF", "/tmp/dados/IMP0424.DBF"},
      {"/tmp/dados\\", "IMP0424.DBF", "/tmp/dados\\IMP0424.DBF"},  // already ends in one
      {"C:\\DADOS", "IMP0424.DBF", "C:\\DADOS\\IMP0424.DBF"},
      {"C:\\DADOS\\", "\\IMP0424.DBF", "C:\\DADOS\\IMP0424.DBF"},
      {"C:", "X.DBF", "C:\\X.DBF"},
      {"dados/2024", "X.DBF", "dados/2024/X.DBF"},
      {"DADOS", "X.DBF", "DADOS\\X.DBF"},
      {"", "X.DBF", "X.DBF"},
  };
  for (const Case& c : cases) EXPECT_EQ(join_program(c.folder, c.name), c.joined) << c.folder;
}

TEST(Names, ShownPathsAreLinuxPathsAsWritten) {
  testing::EnvGuard drive("KV_DRIVE_C", "/srv/kv/c");
  struct Case {
    const char* program_path;
    const char* shown;
  };
  // Backslashes become "/" before trailing slashes are cut, so "dados\" loses its end too. The
  // cutting stops at one character, which keeps "/" whole.
  const Case cases[] = {
      {"/tmp/x/dados\\", "/tmp/x/dados"},
      {"/tmp/x/dados\\Define.dbf", "/tmp/x/dados/Define.dbf"},  // case kept
      {"/tmp/x/dados/", "/tmp/x/dados"},
      {"C:\\DADOS\\IMP0424.DBF", "/srv/kv/c/DADOS/IMP0424.DBF"},
      {"/", "/"},
  };
  for (const Case& c : cases) EXPECT_EQ(shown_path(c.program_path), c.shown) << c.program_path;
}

TEST(Names, JoinAndCaseInsensitiveEquality) {
  EXPECT_EQ(join("/a", "b"), "/a/b");
  EXPECT_EQ(join("/a/", "/b"), "/a/b");
  EXPECT_EQ(join("", "b"), "b");
  EXPECT_EQ(join("/", "etc"), "/etc");

  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  // Folding takes 0x20 from the second byte of an accented letter, so A3 becomes 83. B7 is left
  // out because it would become 97 and make the two signs equal. Trailing spaces count as part of
  // the name.
  const Case cases[] = {
      {"IMP0124.DBF", "imp0124.dbf", true},
      {"Jo\xC3\xA3o", "JO\xC3\x83O", true},
      {"A\xC3\xA7\xC3\xA3O", "a\xC3\x87\xC3\x83o", true},
      {"IMP0124.DBF", "IMP0124.DBT", false},
      {"\xC3\xB7", "\xC3\x97", false},  // division and multiplication signs are not a case pair
      {"a", "a ", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(names_equal_ignoring_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

}  // namespace
}  // namespace kv::sys
