// The print device over the terminal's print file: the positioning rules, the page and
// pitch bytes, and the opening of the file under its system name.
#include "print/device.h"

#include <algorithm>
#include <cerrno>

#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "rt/value.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"

namespace kv {

namespace {

// Bytes kept before they go to the file: a whole declaration, so writing one costs a few
// system calls.
constexpr std::size_t kFlushAt = 1 << 16;

// The device's words and the file, with the reason the system layer gave (a link at the
// name, a full disk) after them.
sys::Failure file_failure(std::string_view what, const std::string& path, int code,
                          const std::string& reason) {
  const std::size_t colon = reason.rfind(": ");
  return {
      cp1252(std::string(what)) + path + (colon == std::string::npos ? "" : reason.substr(colon)),
      code};
}

}  // namespace

PrintDevice::~PrintDevice() {
  // A job left open (an exception on its way up) still leaves what it wrote in the file.
  if (open_) static_cast<void>(close());
}

sys::Status PrintDevice::open(const std::string& linux_path) {
  // A job left open is closed first; what it wrote stays in its file.
  if (open_) static_cast<void>(close());
  auto begun = sys::ReplacingFile::begin(linux_path);
  if (!begun)
    return file_failure("Não foi possível criar o arquivo de impressão ", linux_path,
                        begun.failure().code, begun.message());
  file_.emplace(std::move(begun).value());
  path_ = linux_path;
  bytes_.clear();
  open_ = true;
  in_memory_ = false;
  write_failed_ = false;
  row_ = col_ = page_ = 0;
  placed_.clear();
  return {};
}

void PrintDevice::make_private() {
  if (file_) file_->set_mode(0600);
}

void PrintDevice::open_in_memory() {
  // A job left open is closed first; what it wrote stays in its file.
  if (open_) static_cast<void>(close());
  path_.clear();
  bytes_.clear();
  open_ = true;
  in_memory_ = true;
  write_failed_ = false;
  row_ = col_ = page_ = 0;
  placed_.clear();
}

bool PrintDevice::flush() {
  if (!file_ || bytes_.empty()) return true;
  if (!file_->write(bytes_)) write_failed_ = true;
  bytes_.clear();
  return !write_failed_;
}

sys::Status PrintDevice::close() {
  if (!open_) return {};
  open_ = false;
  if (in_memory_) return {};
  flush();
  const sys::Status done = file_->commit();
  file_.reset();
  if (!done)
    return file_failure("Erro ao gravar o arquivo de impressão ", path_, done.failure().code,
                        done.message());
  return {};
}

void PrintDevice::put(std::string_view text) {
  if (!open_) return;
  bytes_.append(text);
  if (!in_memory_ && bytes_.size() >= kFlushAt) flush();
}

void PrintDevice::print_at(int row, int col, std::string_view text) {
  row = std::max(row, 0);
  col = std::max(col, 0);
  if (row != row_) {
    if (row < row_) {
      put("\x0C\r");
      row_ = 0;
      ++page_;
    }
    for (; row_ < row; ++row_) put("\r\n");
    col_ = 0;
  } else if (col < col_) {
    put("\r");
    col_ = 0;
  }
  if (col > col_) put(std::string(static_cast<std::size_t>(col - col_), ' '));
  col_ = col;
  if (keep_placed_) placed_.push_back({page_, row, col, std::string(text)});
  put(text);
  col_ += static_cast<int>(text.size());
}

void PrintDevice::eject() {
  put("\x0C\r");
  row_ = col_ = 0;
  ++page_;
}

void PrintDevice::reset_position(int row, int col) {
  row_ = std::max(row, 0);
  col_ = std::max(col, 0);
}

PrintDevice& print_device() {
  static PrintDevice device;
  return device;
}

std::string print_file_name() {
  return text_value(var::LOCTRAB) + "NAO-DOS" + text_value(var::NUSU) + ".TXT";
}
std::string per_taxpayer_file_name() {
  return text_value(var::LOCTRAB) + "PROV-DOS" + text_value(var::NUSU) + ".TXT";
}

bool PREP_IMP() {
  const std::string name =
      text_value(var::MOSCPF) == "S" ? per_taxpayer_file_name() : print_file_name();
  put_value("ARQ_IMP", Value(name));
  if (auto opened = print_device().open(native_path(name)); !opened) {
    show_failure(opened.failure());
    return false;
  }
  return true;
}

bool close_print_file() {
  if (auto closed = print_device().close(); !closed) {
    show_failure(closed.failure());
    return false;
  }
  return true;
}

void MUDAIMP(int n) {
  PrintDevice& d = print_device();
  d.print_at(d.row(), d.col(), std::string(1, n == 1 ? kCondensedPitch : kNormalPitch));
}

}  // namespace kv
