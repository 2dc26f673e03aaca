// Text files (see textfiles.h): the line reader and whole files written at once.
#include "toolkit/textfiles.h"

#include <cerrno>
#include <string>

#include "rt/named.h"
#include "rt/text.h"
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

bool GRAVATEXTO(std::string_view file, std::string_view text) {
  std::FILE* f = std::fopen(native_path(file).c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  const bool flushed = std::fflush(f) == 0 && std::ferror(f) == 0;
  const bool closed = std::fclose(f) == 0;
  return written && flushed && closed;
}

bool CRIAARQ(std::string_view file, std::string_view text) {
  errno = 0;
  std::FILE* f = std::fopen(native_path(file).c_str(), "wb");
  if (f == nullptr) {
    AVISOSN(MessageText{cp1252("Não foi possível criar o arquivo ") + path_text(file),
                        OSDESCRIPTION(errno)},
            AV_ERROR);
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    AVISOSN(cp1252("Problemas na gravação."), AV_ERROR);
    return false;
  }
  return true;
}

}  // namespace kv
