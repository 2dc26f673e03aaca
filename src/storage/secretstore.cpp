// The secrets side table: protected values too wide for their field live in SEGREDO
// (program folder, one row per value, keyed by a number) and the field holds the marker
// "@S:" + that number. Clear values of older files are still read as they are.
#include "storage/secretstore.h"

#include <random>

#include "dbf/workspace.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/locks.h"
#include "sys/secrets.h"

namespace kv {
namespace {

// VALOR holds the protected form of a secret of up to 256 bytes.
constexpr dbf::FieldDef kSecretFields[] = {
    {"ID", 'N', 10, 0},
    {"VALOR", 'C', 420, 0},
};
constexpr TableDef kSecretDef{kSecretTable, "SEGREDO", kSecretFields};
constexpr std::size_t kLongestSecret = 256;

sys::Failure failure(std::string_view text_utf8) { return sys::Failure{cp1252(text_utf8), 0}; }

// Opens the side table for the duration of one operation and puts back the work area
// the caller had selected, since callers are in the middle of writing another table.
class SideTable {
 public:
  SideTable() : ws_(work_areas()), previous_(ws_.selected()) {
    ok_ = ABERTURA(kSecretTable);
    table_ = ok_ ? ws_.current() : nullptr;
  }
  ~SideTable() {
    ws_.close(kSecretTable);
    ws_.select(previous_);
  }
  SideTable(const SideTable&) = delete;
  SideTable& operator=(const SideTable&) = delete;

  dbf::Table* table() const { return table_; }
  bool seek(std::uint64_t id) { return seek_found(*table_, Value(static_cast<double>(id))); }

 private:
  dbf::Workspace& ws_;
  int previous_;
  bool ok_ = false;
  dbf::Table* table_ = nullptr;
};

// A number for a new side row whose marker fits the field; 0 when no marker fits.
std::uint64_t new_id(SideTable& side, int width) {
  const int digits = std::min(9, width - 3);
  if (digits < 1) return 0;
  std::uint64_t limit = 1;
  for (int i = 0; i < digits; ++i) limit *= 10;
  std::random_device device;
  std::uniform_int_distribution<std::uint64_t> pick(1, limit - 1);
  for (int attempt = 0; attempt < 64; ++attempt) {
    const std::uint64_t id = pick(device);
    if (!side.seek(id)) return id;
  }
  return 0;
}

void drop_side_row(std::string_view previous) {
  const auto id = sys::side_marker_id(previous);
  if (!id) return;
  SideTable side;
  if (side.table() && side.seek(*id) && REC_LOCK(5)) {
    side.table()->delete_row();
    side.table()->unlock();
  }
}

}  // namespace

const TableDef& secret_table_structure() { return kSecretDef; }

sys::Result<std::string> store_secret(int width, std::string_view plain,
                                      std::string_view previous) {
  if (plain.empty()) {
    drop_side_row(previous);
    return std::string();
  }
  if (plain.size() > kLongestSecret) return failure("Senha longa demais para ser guardada");
  auto secrets = sys::Secrets::open(sys::default_key_file());
  if (!secrets) return secrets.failure();
  std::string stored = secrets->protect(plain);
  if (static_cast<int>(stored.size()) <= width) {
    drop_side_row(previous);
    return stored;
  }

  SideTable side;
  if (!side.table()) return failure("Tabela de senhas SEGREDO não está disponível");
  dbf::Table& t = *side.table();
  std::uint64_t id = 0;
  bool locked = false;
  if (const auto old = sys::side_marker_id(previous); old && side.seek(*old)) {
    id = *old;
    locked = REC_LOCK(5);
  } else {
    id = new_id(side, width);
    if (id == 0) return failure("Campo estreito demais para guardar a senha");
    locked = ADD_REC(5) && t.put("ID", Value(static_cast<double>(id)));
  }
  if (!locked) return failure("Senha não gravada: tabela de senhas ocupada");
  const bool written = t.put("VALOR", Value(stored)) && t.commit();
  t.unlock();
  if (!written) return sys::Failure{cp850_to_cp1252(t.error().message), 0};
  return sys::side_marker(id);
}

sys::Result<std::string> load_secret(std::string_view field) {
  std::string stored(field);
  if (const auto id = sys::side_marker_id(field)) {
    SideTable side;
    if (!side.table()) return failure("Tabela de senhas SEGREDO não está disponível");
    if (!side.seek(*id)) return failure("Senha guardada não encontrada na tabela de senhas");
    stored = side.table()->get("VALOR").as_text();
  }
  if (!sys::is_protected(stored)) return stored;
  auto secrets = sys::Secrets::open(sys::default_key_file());
  if (!secrets) return secrets.failure();
  return secrets->reveal(stored);
}

}  // namespace kv
