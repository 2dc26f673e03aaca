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
#include "toolkit/messages.h"

namespace kv {
namespace {

// VALOR holds the protected form of a secret of up to 256 bytes.
constexpr dbf::FieldDef kSecretFields[] = {
    {"ID", 'N', 10, 0},
    {"VALOR", 'C', 420, 0},
};
constexpr TableDef kSecretDef{table::secrets, "SEGREDO", kSecretFields};
constexpr std::size_t kLongestSecret = 256;

sys::Failure failure(std::string_view text_utf8) { return sys::Failure{cp1252(text_utf8), 0}; }

// The side table is opened for one operation at a time (CatalogueTable puts back the work
// area the caller had selected, since callers are in the middle of writing another table).
bool seek_id(dbf::Table& side, std::uint64_t id) {
  return seek_found(side, Value(static_cast<double>(id)));
}

// A number for a new side row whose marker fits the field; 0 when no marker fits.
std::uint64_t new_id(dbf::Table& side, int width) {
  const int digits = std::min(9, width - 3);
  if (digits < 1) return 0;
  std::uint64_t limit = 1;
  for (int i = 0; i < digits; ++i) limit *= 10;
  std::random_device device;
  std::uniform_int_distribution<std::uint64_t> pick(1, limit - 1);
  for (int attempt = 0; attempt < 64; ++attempt) {
    const std::uint64_t id = pick(device);
    if (!seek_id(side, id)) return id;
  }
  return 0;
}

void drop_side_row(std::string_view previous) {
  const auto id = sys::side_marker_id(previous);
  if (!id) return;
  CatalogueTable side(table::secrets);
  if (side && seek_id(*side, *id) && REC_LOCK(5)) {
    // A side row that cannot be deleted is shown; it stays unreferenced, naming no field.
    if (!side->delete_row()) show_failure(side->error());
    side->unlock();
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

  CatalogueTable side(table::secrets);
  if (!side) return failure("Tabela de senhas SEGREDO não está disponível");
  dbf::Table& t = *side;
  std::uint64_t id = 0;
  bool locked = false;
  dbf::RowWrite row;
  if (const auto old = sys::side_marker_id(previous); old && seek_id(t, *old)) {
    id = *old;
    locked = REC_LOCK(5);
  } else {
    id = new_id(t, width);
    if (id == 0) return failure("Campo estreito demais para guardar a senha");
    locked = ADD_REC(5);
    row.set("ID", Value(static_cast<double>(id)));
  }
  if (!locked) return failure("Senha não gravada: tabela de senhas ocupada");
  const bool written = t.write(row.set("VALOR", Value(stored)), dbf::Commit::now);
  t.unlock();
  if (!written) return as_failure(t.error());
  return sys::side_marker(id);
}

sys::Result<std::string> load_secret(std::string_view field) {
  std::string stored(field);
  if (const auto id = sys::side_marker_id(field)) {
    CatalogueTable side(table::secrets);
    if (!side) return failure("Tabela de senhas SEGREDO não está disponível");
    if (!seek_id(*side, *id)) return failure("Senha guardada não encontrada na tabela de senhas");
    stored = side->get("VALOR").as_text();
  }
  if (!sys::is_protected(stored)) return stored;
  auto secrets = sys::Secrets::open(sys::default_key_file());
  if (!secrets) return secrets.failure();
  return secrets->reveal(stored);
}

}  // namespace kv
