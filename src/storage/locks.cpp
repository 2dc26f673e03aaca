// Shared access between workstations: NETUSE, REC_LOCK, FIL_LOCK and ADD_REC with their
// retry loops, waiting messages and failure boxes, and the storage layer's notices.
// Every wait reads the keyboard between attempts (Esc gives up where the rule allows).
#include "storage/locks.h"

#include <functional>

#include "dbf/workspace.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "term/gate.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"
#include "toolkit/slots.h"

namespace kv {
namespace {

dbf::Table* current_table() {
  dbf::Table* t = work_areas().current();
  if (!t) throw RtError("Nenhuma tabela aberta na área " + std::to_string(work_areas().selected()));
  return t;
}

// The failure texts as the system shows them (the file lock's box differs by one letter).
constexpr std::string_view kRowLost =
    "ATENÇÃO! Registro não ficou disponível. Dado nÃo será gravado.";
constexpr std::string_view kFileLost =
    "ATENÇÃO! Registro não ficou disponÍvel. Dado não será gravado.";
constexpr std::string_view kAppendLost =
    "ATENÇÃO! Registro não ficou disponível. Dado não será gravado.";

// One retry loop of the half-second waits. forever: retry until granted (Esc ignored);
// otherwise until the seconds run out or Esc is pressed.
bool retry_half_seconds(double seconds, bool forever, const std::function<bool()>& attempt,
                        const std::function<bool()>& still_busy) {
  double remaining = seconds;
  while (forever || remaining > 0) {
    const int key = wait_key(0.5);
    if (!forever && key == K_ESC) return false;
    remaining -= 0.5;
    if (attempt()) return true;
    if (!still_busy()) return false;
  }
  return false;
}

}  // namespace

dbf::Fault open_with_retries(const std::string& native_file, std::string_view alias, bool exclusive,
                             double seconds) {
  dbf::Workspace& ws = work_areas();
  const auto mode = exclusive ? dbf::Mode::exclusive : dbf::Mode::shared;
  const bool forever = seconds <= 0;
  double remaining = seconds;
  while (forever || remaining > 0) {
    if (ws.use(native_file, alias, mode)) return dbf::Fault::none;
    if (!ws.neterr()) {
      show_failure(ws.error());
      return ws.error().fault == dbf::Fault::none ? dbf::Fault::io : ws.error().fault;
    }
    wait_key(1.0);  // a key press ends the wait early
    remaining -= 1;
  }
  return dbf::Fault::busy;
}

bool NETUSE(std::string_view file, bool exclusive, double seconds) {
  dbf::Workspace& ws = work_areas();
  const std::string alias = ALLTRIM(text_value(var::APELIDO));
  if (!alias.empty() && ws.current() && UPPER(ws.alias()) == UPPER(alias)) return true;
  std::string name(file);
  const std::size_t cut = name.find_last_of("\\/:");
  std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
  if (base.find('.') == std::string::npos) {
    name += ".DBF";
  } else {
    base.resize(base.find('.'));
  }
  if (!path_exists(name)) {
    inform(cp1252("Arquivo ") + path_text(name) + cp1252(" não existe!"));
    return false;
  }
  return open_with_retries(native_path(name), alias.empty() ? base : alias, exclusive, seconds) ==
         dbf::Fault::none;
}

bool REC_LOCK(double seconds) {
  term::before_use();  // a lock is shared state too (see write_row)
  dbf::Table* t = current_table();
  if (t->lock_row()) return true;
  bool ok = false;
  if (t->error().fault == dbf::Fault::busy && seconds > 0) {
    status_line(cp1252("Aguardando registro ficar disponivel no arquivo ") +
                cp850_to_cp1252(work_areas().alias()));
    ok = retry_half_seconds(
        seconds, false, [t] { return t->lock_row(); },
        [t] { return t->error().fault == dbf::Fault::busy; });
    status_line({});
  }
  if (ok) return true;
  // No lock of this table may outlive the refusal: a write that follows must be refused,
  // not land on a row locked earlier.
  if (t->row_locked()) t->unlock();
  error_box(cp1252(kRowLost));
  return false;
}

bool FIL_LOCK(double seconds) {
  dbf::Table* t = current_table();
  if (t->lock_file()) return true;
  bool ok = false;
  if (t->error().fault == dbf::Fault::busy) {
    status_line(cp1252("Aguardando arquivo ficar disponivel"));
    ok = retry_half_seconds(
        seconds, seconds <= 0, [t] { return t->lock_file(); },
        [t] { return t->error().fault == dbf::Fault::busy; });
    status_line({});
  }
  if (ok) return true;
  error_box(cp1252(kFileLost));
  return false;
}

bool ADD_REC(double seconds) {
  dbf::Workspace& ws = work_areas();
  dbf::Table* t = current_table();
  if (ws.append_blank()) return true;
  bool ok = false;
  if (ws.neterr()) {
    status_line(cp1252("Aguardando registro ficar disponível"));
    ok = retry_half_seconds(
        seconds, seconds <= 0, [&ws] { return ws.append_blank(); }, [&ws] { return ws.neterr(); });
    status_line({});
  }
  if (ok) return true;
  // The caller's field writes that follow must not go to the row that happens to be
  // current: the table is left at its end, where no row can be written.
  t->unlock();
  t->go_to(t->record_count() + 1);
  error_box(cp1252(kAppendLost));
  return false;
}

// ---- notices

void status_line(std::string_view text) {
  if (text.empty()) {
    MENS();
  } else {
    MENS(0, MessageText(text));
  }
}

// Action 3 in a slot of frame type 1: the progress notice while tables are checked.
void message_window(std::string_view text) { MENS(13, MessageText(text)); }

void close_message_window() { FECHAJAN(10); }

int wait_key(double seconds) {
  if (term::Terminal* terminal = RT().terminal) return terminal->inkey(seconds);
  RT().clock().sleep_ms(static_cast<std::int64_t>(seconds * 1000));
  return 0;
}

}  // namespace kv
