// The agenda: each user's appointments in the shared agenda table (72) with a date, a
// time of 4 digits, a text and an alarm flag; the alarms of the day on the program's
// clock; the month calendar that chooses the day; the birthdays of the month taken from
// the taxpayer registers of every folder of the terminal's list.
#pragma once

#include <string>

#include "grid/cl5browse.h"
#include "rt/date.h"

namespace kv {

// The agenda window (menu code 14): a menu bar over its actions until Esc.
void AGENDE();
// The agenda's menu actions: (1,1) the day's appointments, (1,2) the birthdays of the
// month, (1,3) the calendar, (2,0) the day's appointments with their time, (3,0) the
// agenda user, (4,0) every appointment of the user, (5,0) deleting those before the day.
// Today's alarms are read again afterwards.
void MARCAEVENTO(int action, int sub);
// The agenda's "Sair": stores NOMEAG in the terminal's configuration row and closes the
// agenda window.
void FIMSISTEMA();

// Appends to AAGEN today's alarms of the terminal's user still to come, from the agenda
// table's current row to its end (the table must be open in area 72); the count of
// pending alarms, also left in NTEMAGEN.
int ENCHEAG();
// The alarm check: every pending alarm whose time has come is shown once and dropped.
bool VE_AGEN();

// The month calendar with its key loop; true when the day was chosen with Enter.
bool FOLHINHA();
// The calendar's frame (slot 3) at the row and column.
void MOSTELA4(int row, int col);
// Fills CALEND for the shown month and draws the title, the day cells and the colours.
void ENCHECAL();
// When the shown month or year is not the remembered one, takes them from DATCALEN and
// remembers them; true when they changed.
bool VE_SEMUDOU();
// Days of the month in the year ANOCALEN (February has 29 days in a year divisible by 4),
// also left in NRODIA.
int VE_MES(int month);
// The month's name padded to 9 characters, also left in NOM_MES (9 blanks outside 1-12).
std::string QUEMES(int month);
// Adds to the agenda the birthdays in MESCALEN of the taxpayers of every listed folder.
void NIVER_MES();
// The weekday's abbreviation: "Dom", "Seg", ..., "Sab"; "" for the empty date.
std::string QUE_DIA(Date date);

// The agenda's own keys on its grid screens (grid/cl5browse.h), registered at start-up:
// on the day's lists F1 the calendar and F2 the month's birthdays; on the list of every
// appointment F1 and F2 the order.
OwnKey agenda_day_keys(TableGrid& grid, int key);
OwnKey agenda_list_keys(TableGrid& grid, int key);

}  // namespace kv
