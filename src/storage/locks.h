// Shared access between workstations: opening a table with retries (NETUSE), record and
// file locks (REC_LOCK, FIL_LOCK) and appends (ADD_REC), each with its waiting message on
// the status bar, its Esc rule and its failure box. The waits run on the terminal's key
// wait, so the program's clock (virtual in tests) measures them.
#pragma once

#include <string>
#include <string_view>

#include "dbf/types.h"

namespace kv {

// NETUSE(file, exclusive, seconds): opens the file (".DBF" added when the name has no
// dot) in the current work area under the alias APELIDO or the file's base name; while
// another station holds it, waits one second (a key ends the wait early) and tries again,
// until the seconds run out, or forever with 0 seconds.
[[nodiscard]] bool NETUSE(std::string_view file, bool exclusive, double seconds);

// REC_LOCK: locks the current row, retrying every half second while the seconds last
// (Esc gives up; 0 seconds fails after the first refusal).
[[nodiscard]] bool REC_LOCK(double seconds = 2);
// FIL_LOCK: locks the current table; with 0 seconds it waits until the lock is granted
// and Esc does not end the wait.
[[nodiscard]] bool FIL_LOCK(double seconds = 0);
// ADD_REC: appends a blank row to the current table, locked; 0 seconds waits until it
// succeeds. A failed append leaves the table at its end (no row current), so a write that
// follows is refused instead of landing on another row.
[[nodiscard]] bool ADD_REC(double seconds = 0);

// The opening behind NETUSE and ABREARQ: native_file is the Linux path of an existing
// table. Retries busy refusals as NETUSE does; any other failure is shown at once (the
// engine's message) and returned.
[[nodiscard]] dbf::Fault open_with_retries(const std::string& native_file, std::string_view alias,
                                           bool exclusive, double seconds);

// ---- notices of the storage layer on the status bar (Windows-1252) and in the message
// window (cells, CP850); boxes are the toolkit's (ask, inform, error_box, show_failure).
void status_line(std::string_view text);  // empty: clears the status bar
void message_window(std::string_view text);
void close_message_window();
// Waits up to `seconds` (> 0) for a key on the terminal; 0 when none came.
int wait_key(double seconds);

}  // namespace kv
