// The program-wide settings record: the named values that start-up fills and that live
// until exit (years and dates, colour strings, print defaults and option lists, screen
// state and the working values other subsystems start from). They are variables of the
// run-time's program scope, under the names every subsystem reads and writes.
#pragma once

#include <string>
#include <string_view>

#include "rt/date.h"
#include "rt/value.h"

namespace kv {

// Year values of this edition and the dates derived from them.
inline constexpr std::string_view kYear = "24";  // CANOATUAL
inline constexpr int kExerciseYear = 2024;       // NANOATUAL

// The values set before any table opens: cloud token, version labels, years, deadlines,
// today and the calendar start, the install folder, the default colour roles, MATCAR, the
// screen origins and every working value with its initial value.
void set_start_values(Date today);
// DIA, MESCALEN, ANOCALEN, CARDIA, CARMES, CARANO, POSCALEN, DIAINIC from a day.
void set_calendar_values(Date day);
// CORNORM, CORLIMP, CORSELE, INVISIVEL, CORMENU, CORATEN, COR_AZUL from the colour roles.
void build_colour_strings();
// The print defaults the terminal starts with (pitch bytes, lines, copies, margins...).
void set_print_defaults();
// The option lists of the print selection (ALISTIMP, MODO1OP, ... AQUEIT3).
void build_print_lists();

}  // namespace kv
