// The output file of the exports (ABRE_DISCO and its writes) and the messages of a
// failed file operation (VEJAERRO).
#include "storage/output_file.h"

#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rt/number.h"
#include "rt/text.h"
#include "sys/fs.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"

namespace kv {
namespace {

// A file or folder of the program as the user reads it in a box.
std::string shown(std::string_view program_path) { return path_text(program_path); }

// Written beside its name and renamed over it when closed (sys::ReplacingFile): the
// folders it goes to are shared, so nothing planted there is ever written through.
struct OutputFile {
  std::optional<sys::ReplacingFile> file;
  std::string name;  // as the program named it
  int error = 0;     // errno of the last failed close
};
OutputFile& output() {
  static OutputFile out;
  return out;
}

}  // namespace

void link_refused(std::string_view program_path) {
  AVISOSN({box("Não foi possível gravar: é um link simbólico, recusado"), shown(program_path),
           box("O arquivo não foi gravado.")},
          AV_ERROR);
}

int system_error_code(int errno_value) {
  switch (errno_value) {
    case 0: return 0;
    case ENOENT:
    case ENOTDIR: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EISDIR:  // a folder standing at the file's name
    case EPERM:
    case EROFS:
    case EBUSY:
    case ETXTBSY: return 5;
    case ENOSPC:
    case EDQUOT: return 112;
    default: return errno_value;
  }
}

bool VEJAERRO(int code, std::string_view file) {
  if (code == 0) return true;
  std::vector<std::string> lines;
  switch (code) {
    case 2: lines.push_back(box("Erro! Arquivo ") + shown(file) + box(" não encontrado")); break;
    case 3: lines.push_back(box("Erro! Caminho não encontrado")); break;
    case 4:
      lines.push_back(box("Erro! Muitos arquivos abertos. Confira o Config e Autoexec."));
      break;
    case 5: lines.push_back(box("Erro! Acesso negado. Outro terminal usando? ")); break;
    case 112: lines.push_back(box("Erro! Disco cheio.")); break;
    default: lines.push_back("Erro nro: " + STR(code, 3)); break;
  }
  // Every message names the file, so the user knows which folder to look at.
  if (code != 2) lines.push_back(shown(file));
  AVISOSN(MessageText(lines), AV_ERROR);
  return false;
}

namespace {

bool open_output(std::string_view file, const std::string& linux_path, bool scratch) {
  OutputFile& out = output();
  out.file.reset();  // a file left open is given up, never half put in place
  out.name = std::string(file);
  auto begun = scratch ? sys::ReplacingFile::begin_in_place(linux_path)
                       : sys::ReplacingFile::begin(linux_path);
  if (begun) {
    out.file.emplace(std::move(begun).value());
    return true;
  }
  // A link planted at the name is refused by its own words; the rest as the system says.
  if (begun.failure().code == ELOOP) {
    link_refused(file);
    return false;
  }
  if (begun.failure().code == EISDIR) {
    AVISOSN({begun.message(), box("O arquivo não foi gravado.")}, AV_ERROR);
    return false;
  }
  VEJAERRO(system_error_code(begun.failure().code ? begun.failure().code : EACCES), file);
  return false;
}

}  // namespace

bool ABRE_DISCO(std::string_view file) { return open_output(file, native_path(file), false); }

bool ABRE_DISCO(std::string_view file, const std::string& linux_path) {
  return open_output(file, linux_path, false);
}

bool open_scratch_output(std::string_view file) {
  return open_output(file, native_path(file), true);
}

bool write_output(std::string_view bytes) {
  OutputFile& out = output();
  return out.file && out.file->write(bytes);
}

bool force_output_data() {
  OutputFile& out = output();
  return out.file && out.file->force_data();
}

bool close_output(bool forced) {
  return close_output(forced ? sys::ReplacingFile::Flush::forced
                             : sys::ReplacingFile::Flush::unforced);
}

bool close_output(sys::ReplacingFile::Flush flush) {
  OutputFile& out = output();
  if (!out.file) return false;
  const sys::Status done = out.file->commit(flush);
  out.file.reset();
  out.error = done ? 0 : done.failure().code;
  return static_cast<bool>(done);
}

int output_error() { return output().error; }

void discard_output() { output().file.reset(); }

std::optional<sys::ReplacingFile> take_output() {
  std::optional<sys::ReplacingFile> file = std::move(output().file);
  output().file.reset();
  return file;
}

bool output_is_open() { return output().file.has_value(); }

}  // namespace kv
