// The one box that tells the user an option's work is not part of this version yet (an
// item whose provider is missing, such as a service no subsystem has registered): it never
// pretends to have done its work.
#pragma once

#include <string_view>

namespace kv {

// The information box "Opção ainda não disponível nesta versão: " + what (UTF-8).
void show_not_available(std::string_view what);

}  // namespace kv
