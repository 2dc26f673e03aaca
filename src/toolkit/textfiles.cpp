// Text files (see textfiles.h): the line reader and whole files written at once.
#include "toolkit/textfiles.h"

#include <cerrno>
#include <string>

#include "rt/named.h"
#include "rt/text.h"
#include "sys/fs.h"
#include "toolkit/messages.h"
#include "toolkit/oserror.h"
#include "toolkit/paths.h"
#include "toolkit/tkstate.h"

namespace kv {

std::string LELINHA(int handle) {
  const auto& files = toolkit().files.files;
  std::FILE* file = handle >= 1 && static_cast<std::size_t>(handle) <= files.size()
                        ? files[static_cast<std::size_t>(handle - 1)]
                        : nullptr;
  std::string line;
  if (file != nullptr) {
    int c;
    while ((c = std::fgetc(file)) != EOF) {
      if (c == 0) break;  // a NUL byte ends the line and is not part of it
      line += static_cast<char>(c);
      if (c == '\n') break;
    }
  }
  put_value("CBUFFER", Value(line));
  return line;
}

// Both write beside the file and rename it into place (sys::write_file_atomic): a link
// planted at the name is refused and its target never written, and a write cut short
// leaves the file as it was.
bool GRAVATEXTO(std::string_view file, std::string_view text) {
  return static_cast<bool>(sys::write_file_atomic(native_path(file), text));
}

bool CRIAARQ(std::string_view file, std::string_view text) {
  const sys::Status written = sys::write_file_atomic(native_path(file), text);
  if (written) return true;
  const int code = written.failure().code;
  if (code == ENOSPC || code == EIO || code == EDQUOT) {
    AVISOSN(cp1252("Problemas na gravação."), AV_ERROR);
  } else {
    AVISOSN(MessageText{cp1252("Não foi possível criar o arquivo ") + path_text(file),
                        code == ELOOP ? cp1252("Há um link simbólico nesse nome: recusado.")
                                      : OSDESCRIPTION(code)},
            AV_ERROR);
  }
  return false;
}

}  // namespace kv
