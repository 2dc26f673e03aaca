// Zip archives through libzip. Writing: the archive is built under a hidden temporary
// name in the destination folder, read back completely (every entry's data passes the
// archive's checksum and has the size of its file) and renamed into place. Reading: the
// entries wanted are written to hidden temporary files beside their targets, each read to
// its end so that libzip checks its checksum, and renamed over the targets only when all
// of them arrived whole.
#include "sys/zip.h"

#include <zip.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "rt/text.h"
#include "sys/fs.h"
#include "sys/path.h"

namespace kv::sys {
namespace {

namespace fs = std::filesystem;

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipFileHandle = std::unique_ptr<zip_file_t, ZipFileCloser>;

Failure failure(std::string_view what, std::string_view path, std::string_view why = {}) {
  std::string text = cp1252(what) + " " + cp1252(path);
  if (!why.empty()) text += ": " + std::string(why);
  return Failure{text, 0};
}

std::string libzip_error(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

Result<ZipHandle> open_archive(const std::string& archive) {
  int code = 0;
  zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!z) return failure("Arquivo compactado ilegível:", archive, libzip_error(code));
  return ZipHandle(z);
}

// Reads entry `index` to its end into `out` (when given); libzip checks the checksum at
// the end of the data. Returns the bytes read, or a failure.
Result<std::uint64_t> read_entry(zip_t* z, zip_uint64_t index, ReplacingFile* out,
                                 const std::string& archive) {
  ZipFileHandle f(zip_fopen_index(z, index, 0));
  if (!f) return failure("Arquivo compactado danificado:", archive, zip_strerror(z));
  std::uint64_t total = 0;
  char buffer[65536];
  for (;;) {
    const zip_int64_t n = zip_fread(f.get(), buffer, sizeof buffer);
    if (n < 0)
      return failure("Arquivo compactado danificado:", archive, zip_file_strerror(f.get()));
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
    if (out && !out->write(std::string_view(buffer, static_cast<std::size_t>(n))))
      return failure("Erro ao gravar", out->target(), "disco cheio?");
  }
  return total;
}

// Every entry of the archive read back: the names and sizes must be exactly the files.
Status check_archive(const std::string& archive, const std::string& folder,
                     const std::vector<std::string>& names) {
  auto opened = open_archive(archive);
  if (!opened) return opened.failure();
  zip_t* z = opened.value().get();
  const zip_int64_t count = zip_get_num_entries(z, 0);
  if (count != static_cast<zip_int64_t>(names.size()))
    return failure("Conferência do arquivo compactado falhou:", archive, "número de arquivos");
  std::set<std::string> expected(names.begin(), names.end());
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
    if (!name || !expected.erase(name))
      return failure("Conferência do arquivo compactado falhou:", archive, "nome");
    auto read = read_entry(z, static_cast<zip_uint64_t>(i), nullptr, archive);
    if (!read) return read.failure();
    std::error_code ec;
    const auto size = fs::file_size(join(folder, name), ec);
    if (ec || size != read.value())
      return failure("Conferência do arquivo compactado falhou:", archive, name);
  }
  return {};
}

}  // namespace

bool plain_entry_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c < 32 || c == '/' || c == '\\' || c == ':') return false;
  return true;
}

Result<std::vector<ZipEntry>> zip_entries(const std::string& archive) {
  auto opened = open_archive(archive);
  if (!opened) return opened.failure();
  zip_t* z = opened.value().get();
  std::vector<ZipEntry> entries;
  const zip_int64_t count = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !st.name)
      return failure("Arquivo compactado danificado:", archive, zip_strerror(z));
    entries.push_back({st.name, (st.valid & ZIP_STAT_SIZE) ? st.size : 0});
  }
  return entries;
}

Status zip_files(const std::string& archive, const std::string& folder,
                 const std::vector<std::string>& names) {
  if (names.empty()) return failure("Nada a compactar em", folder);
  const std::string temporary = temporary_name_beside(archive);
  int code = 0;
  zip_t* z = zip_open(temporary.c_str(), ZIP_CREATE | ZIP_EXCL, &code);
  if (!z) return failure("Erro ao criar o arquivo", archive, libzip_error(code));
  for (const std::string& name : names) {
    zip_source_t* source = zip_source_file(z, join(folder, name).c_str(), 0, -1);
    const zip_int64_t index = source ? zip_file_add(z, name.c_str(), source, ZIP_FL_ENC_GUESS) : -1;
    if (index < 0) {
      const std::string why = zip_strerror(z);
      if (source) zip_source_free(source);
      zip_discard(z);
      return failure("Erro ao compactar o arquivo", join(folder, name), why);
    }
    zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
  }
  if (zip_close(z) != 0) {
    const std::string why = zip_strerror(z);
    zip_discard(z);
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return failure("Erro ao criar o arquivo", archive, why);
  }
  if (Status checked = check_archive(temporary, folder, names); !checked) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return checked;
  }
  if (::rename(temporary.c_str(), archive.c_str()) != 0) {
    const int err = errno;
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return failure("Erro ao criar o arquivo", archive, std::to_string(err));
  }
  return {};
}

Status unzip_files(const std::string& archive, const std::string& folder,
                   const std::vector<Extraction>& entries) {
  for (const Extraction& e : entries) {
    if (!plain_entry_name(e.entry))
      return failure("Nome recusado no arquivo compactado:", archive, cp1252(e.entry));
    if (!e.target.empty() && !plain_entry_name(e.target))
      return failure("Nome recusado no arquivo compactado:", archive, cp1252(e.target));
  }
  auto opened = open_archive(archive);
  if (!opened) return opened.failure();
  zip_t* z = opened.value().get();

  // The files written so far, each beside its target (ReplacingFile: nothing planted at a
  // name is written through); abandoned, with the ones not yet written, when one fails.
  std::vector<ReplacingFile> written;
  auto give_up = [&written](Failure why) {
    for (ReplacingFile& f : written) f.abandon();
    return Status(std::move(why));
  };
  for (const Extraction& e : entries) {
    const zip_int64_t index = zip_name_locate(z, e.entry.c_str(), 0);
    if (index < 0) return give_up(failure("Falta no arquivo compactado:", archive, e.entry));
    const std::string target = join(folder, e.target.empty() ? e.entry : e.target);
    auto begun = ReplacingFile::begin(target);
    if (!begun) return give_up(begun.failure());
    written.push_back(std::move(begun).value());
    auto read = read_entry(z, static_cast<zip_uint64_t>(index), &written.back(), archive);
    if (!read) return give_up(read.failure());
  }
  for (ReplacingFile& f : written) {
    if (Status done = f.commit(); !done) return give_up(done.failure());
  }
  return {};
}

}  // namespace kv::sys
