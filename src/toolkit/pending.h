// Options of the menus whose subsystem is not part of this version yet: one table of the
// menu codes concerned with what each one does, and the one box that tells the user so.
// When a subsystem arrives, its rows leave the table and the dispatcher calls it.
#pragma once

#include <span>
#include <string_view>

namespace kv {

struct PendingOption {
  int code;
  int sub1_from;          // the sub-codes concerned, from
  int sub1_to;            // to (0 to kEverySub: every sub-code of the code)
  std::string_view what;  // UTF-8, e.g. "a agenda e o calendário"
};
inline constexpr int kEverySub = 99;

std::span<const PendingOption> pending_options();
// The row for a menu code and sub-code, or nullptr when the option is built.
const PendingOption* find_pending(int code, int sub1);
// The information box "Opção ainda não disponível nesta versão: " + what (UTF-8).
void show_not_available(std::string_view what);

}  // namespace kv
