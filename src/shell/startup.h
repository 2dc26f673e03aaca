// Program start-up and exit: MAIN fills the program-wide settings record, opens the
// terminal's configuration, folders and shared tables, reminds of the backup and runs the
// main menu until the user leaves; INICIOSIS fixes the terminal number and the program
// folder; ROTSAIDA stores the terminal's settings and ends the program.
#pragma once

#include <string>
#include <string_view>

#include "rt/date.h"
#include "sys/process.h"

namespace kv {

namespace term {
class Terminal;
}

// Thrown by ROTSAIDA (and by the start-up's failure stops) to end the program; MAIN
// catches it and returns its status. Not an error: it carries no message.
struct ProgramExit {
  int status = 0;
};

// The program: runs after INITUI has set up the terminal and the main window, and returns
// the exit status once the program has ended (tables closed, screen cleared).
int MAIN(std::string_view terminal = {});

// The early start step: the terminal number (two digits) from the argument, replaced by
// the environment variable "TERMINAL" when set; the program folder from the variable
// "DIR2024" when it names an existing folder, else the current folder. Sets NUSU, DIRDEF,
// ROTADEF, ARQDEF, the slots 1-10 and the terminal's colours. The argument counts by its
// numeric value ("7a" gives "07"); a value outside 0 to 99 gives "" (the caller ends the
// program). A program folder in which no file can be written is named in one box and ends
// the program (ProgramExit, status 1).
std::string INICIOSIS(std::string_view terminal);

// The exit. Code 91 asks "Confirma saída do programa?" and returns true when the user
// declines; code 18 (and an accepted 91) stores the terminal's settings, closes every
// table, clears the screen and ends the program (ProgramExit).
bool ROTSAIDA(int code);

// How a program in the foreground (the error-log editor, a viewer) gets the terminal: the
// screen is suspended before it starts and resumed, drawn whole again, after it ends. The
// program's main registers it with the toolkit (set_foreground_hook).
sys::ForegroundHook screen_handover(term::Terminal& terminal);

// The backup reminder's interval in days for a day: 2 in the deadline's month, 5 in the
// other months of January to June of the exercise year, 0 (no reminder) otherwise.
int backup_interval(Date today);
// The reminder of start-up: asks when the days since the last full backup (NDIASEM)
// reach the interval; "Não" stores today as the last backup date.
void backup_reminder();

}  // namespace kv
